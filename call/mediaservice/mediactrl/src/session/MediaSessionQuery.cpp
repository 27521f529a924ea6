// The session's queries (real-time figures, channel information, the TMMBR bandwidth) and its
// per-session settings, passed to the audio and video control objects with the session's
// engine handles.
#include <string.h>

#include "MediaAudio.h"
#include "MediaPairLedger.h"
#include "MediaPreOpen.h"
#include "MediaServiceLog.h"
#include "MediaSessionImpl.h"
#include "MediaVideo.h"

namespace {

constexpr uint32_t kRfc2429 = 2429;
constexpr uint32_t kH263StaticPt = 34;

float Bits(uint32_t uiWord)
{
    float f;
    memcpy(&f, &uiWord, sizeof(f));
    return f;
}

template <size_t N, size_t M>
void CopyText(char (&acDst)[N], const char (&acSrc)[M])
{
    MediaSessionCopyText(acDst, N, acSrc, M);
}

// Width, height, frame rate, bit rate, loss, delay and jitter, in the record's order.
template <class Entry>
void FillFigures(Entry *pEntry, const uint32_t (&auiFigures)[7])
{
    pEntry->uiWidth = auiFigures[0];
    pEntry->uiHeight = auiFigures[1];
    pEntry->uiFrameRate = auiFigures[2];
    pEntry->uiBitRate = auiFigures[3];
    pEntry->uiLossRate = auiFigures[4];
    pEntry->uiDelay = auiFigures[5];
    pEntry->uiJitter = auiFigures[6];
}

}  // namespace

int CMediaSession::GetRealTimeInfo(tagMEDIA_REALTIME_INFO *pstInfo)
{
    if (pstInfo == nullptr) {
        return 0;
    }
    MediaLocker lock(m_Mutex);
    GetAudioRealTimeInfo(pstInfo);
    GetVideoRealTimeInfo(pstInfo);
    return 0;
}

void CMediaSession::GetAudioRealTimeInfo(tagMEDIA_REALTIME_INFO *pstInfo)
{
    const uint32_t *b = m_pAudioParams->m_RTInfo.m_auiValue;
    tagMEDIA_REALTIME_AUDIO &rSend = pstInfo->stAudioSend;
    rSend.auiStat[0] = b[0];
    rSend.auiStat[1] = b[1];
    rSend.auiStat[3] = b[3];
    rSend.auiStat[4] = b[4];
    rSend.auiStat[5] = b[5];
    rSend.fMos = Bits(b[6]);
    tagMEDIA_REALTIME_AUDIO &rRecv = pstInfo->stAudioRecv;
    for (size_t i = 0; i < 6; ++i) {
        rRecv.auiStat[i] = b[7 + i];
    }
    rRecv.fMos = Bits(b[13]);
}

void CMediaSession::GetVideoRealTimeInfo(tagMEDIA_REALTIME_INFO *pstInfo)
{
    tagMEDIA_REALTIME_VIDEO &rSend = pstInfo->stVideoSend;
    tagMEDIA_REALTIME_VIDEO &rRecv = pstInfo->stVideoRecv;
    if (m_pVideoParams->m_Encoder.m_uiExt4 == 0 && m_pVideoParams->m_Decoder.m_uiExt4 == 0) {
        const CMediaVideoRTInfo &rt = m_pVideoParams->m_RTInfo;
        tagMEDIA_REALTIME_STREAM &s = rSend.stStream;
        CopyText(s.acFrameSize, rt.m_acEncFrameSize);
        CopyText(s.acProfile, rt.m_acEncProfile);
        FillFigures(&s, rt.m_auiEnc);
        s.uiReserved1 = 0;
        tagMEDIA_REALTIME_STREAM &r = rRecv.stStream;
        CopyText(r.acFrameSize, rt.m_acDecFrameSize);
        CopyText(r.acProfile, rt.m_acDecProfile);
        r.uiWidth = rt.m_auiDec[0];
        r.uiHeight = rt.m_auiDec[1];
        r.uiFrameRate = rt.m_auiDec[2];
        r.uiBitRate = rt.m_auiDec[3];
        r.uiLossRate = rt.m_auiDec[5];
        r.uiDelay = rt.m_auiDec[6];
        r.uiJitter = rt.m_auiDec[7];
        r.uiReserved1 = rt.m_auiDec[4];
        r.uiReserved2 = rt.m_auiTail[6];
        return;
    }
    for (size_t k = 0; k < MEDIA_SVC_STREAM_NUM; ++k) {
        tagMediaSvcStatSlot slot;
        memcpy(&slot, m_pVideoParams->m_aucSvcStatistic[k], sizeof(slot));
        tagMEDIA_REALTIME_SLOT &s = rSend.astSlot[k];
        s.uiSsrc = slot.Word(39);
        const uint32_t auiSend[7] = {slot.Word(9),  slot.Word(10), slot.Word(11), slot.Word(12),
                                     slot.Word(13), slot.Word(14), slot.Word(15)};
        FillFigures(&s, auiSend);
        s.uiReserved1 = 0;
        tagMEDIA_REALTIME_SLOT &r = rRecv.astSlot[k];
        r.uiSsrc = slot.Word(40);
        r.uiWidth = slot.Word(27);
        r.uiHeight = slot.Word(28);
        r.uiFrameRate = slot.Word(29);
        r.uiBitRate = slot.Word(30);
        r.uiLossRate = slot.Word(32);
        r.uiDelay = slot.Word(33);
        r.uiJitter = slot.Word(34);
        r.uiReserved1 = slot.Word(31);
        r.uiReserved2 = slot.Word(48);
    }
}

int CMediaSession::GetChannelInfo(tagMEDIA_CHAN_INFO *pstInfo)
{
    if (pstInfo == nullptr) {
        return 0;
    }
    MediaLocker lock(m_Mutex);
    GetAudioChannelInfo(pstInfo);
    GetVideoChannelInfo(pstInfo);
    return 0;
}

void CMediaSession::GetAudioChannelInfo(tagMEDIA_CHAN_INFO *pstInfo)
{
    const CMediaAudioTrans &rTrans = m_pAudioParams->m_Trans;
    const struct {
        tagMEDIA_CHAN_PARAMS *pEntry;
        uint32_t enDir;
        const CMediaAudioCodec *pCodec;
    } entries[] = {{&pstInfo->stAudioSend, MEDIA_DIR_SEND, &m_pAudioParams->m_Encoder},
                   {&pstInfo->stAudioRecv, MEDIA_DIR_RECV, &m_pAudioParams->m_Decoder}};
    for (const auto &e : entries) {
        tagMEDIA_CHAN_PARAMS &c = *e.pEntry;
        const CMediaAudioCodec &rCodec = *e.pCodec;
        c.enMediaType = MEDIA_CHANNEL_AUDIO;
        c.enMediaDir = e.enDir;
        c.bSecs = rTrans.m_bSecs;
        c.bSrtp = rTrans.m_bSrtp;
        c.bandwidth = rCodec.m_uiBitRate;
        tagMEDIA_AUDIO_CHAN_PARAMS &a = c.stAudio;
        a.enProtocolType = static_cast<uint32_t>(rCodec.m_enCodecType);
        a.ulPayloadType = rCodec.m_uiPt;
        a.ulSampleRate = rCodec.m_uiSampleRate;
        a.uiCodecParam = rCodec.m_uiCodecParam;
        MediaSessionCopyText(a.acCodecName, sizeof(a.acCodecName), rCodec.m_strCodecName.c_str(),
                             rCodec.m_strCodecName.size() + 1);
        ConverCMediaTransAddrToNetAddr(rTrans.m_RemoteAddr, &a.stRemoteAddr);
        ConverCMediaTransAddrToNetAddr(rTrans.m_LocalAddr, &a.stLocalAddr);
        a.enBrMode = static_cast<uint32_t>(rCodec.m_enBrMode);
        a.bFormatType = rCodec.m_bFormatType;
        a.ulConfig2 = rCodec.m_ulConfig2;
        memcpy(a.aucConfig2, rCodec.m_aucConfig2, sizeof(a.aucConfig2));
        a.bMuxConfigPresent = rCodec.m_bMuxConfigPresent;
        a.ulStreamMuxConfig = rCodec.m_ulStreamMuxConfig;
        memcpy(a.aucStreamMuxConfig, rCodec.m_aucStreamMuxConfig, sizeof(a.aucStreamMuxConfig));
    }
}

void CMediaSession::GetVideoChannelInfo(tagMEDIA_CHAN_INFO *pstInfo)
{
    const CMediaVideoParams &p = *m_pVideoParams;
    const CMediaVideoTrans &rTrans = p.m_Trans;
    const struct {
        tagMEDIA_VIDEO_CHAN_INFO *pEntry;
        bool bSend;
        const CMediaVideoCodec *pCodec;
    } entries[] = {{&pstInfo->stVideoSend, true, &p.m_Encoder},
                   {&pstInfo->stVideoRecv, false, &p.m_Decoder}};
    for (const auto &e : entries) {
        tagMEDIA_VIDEO_CHAN_INFO &v = *e.pEntry;
        const CMediaVideoCodec &c = *e.pCodec;
        v.enMediaType = MEDIA_CHANNEL_VIDEO;
        v.enMediaDir = e.bSend ? MEDIA_DIR_SEND : MEDIA_DIR_RECV;
        v.bSrtp = rTrans.m_bEncrypted;
        v.bandwidth = c.m_uiBandWidth;
        v.enProtocolType = static_cast<uint32_t>(c.m_enProtocol);
        v.ulPayloadType = c.m_uiPayloadType;
        v.ucProfile = static_cast<uint8_t>(c.m_usProfile);
        v.usLevel = c.m_usLevel;
        v.uiWidth = c.m_uiFrameWidth;
        v.uiHeight = c.m_uiFrameHeight;
        v.uiMinBitRate = c.m_uiMinBitRate;
        v.uiMaxBitRate = c.m_uiMaxBitRate;
        v.uiFrameRate = c.m_uiFrameRate;
        v.bUseRtcpFir = rTrans.m_bUseRtcpFir;
        v.bUseRtcpPli = rTrans.m_bUseRtcpPli;
        v.bSupportNack = rTrans.m_bUseRtcpNack;
        ConverCMediaTransAddrToNetAddr(rTrans.m_RemoteAddr, &v.stRemoteAddr);
        ConverCMediaTransAddrToNetAddr(rTrans.m_LocalAddr, &v.stLocalAddr);
        if (e.bSend) {
            v.uiSrtpBitRate = c.m_uiEncryptBandWidth;
            v.uiFrameRateMode = c.m_uiStreamOption;
        } else {
            const uint16_t usNum = c.m_usPtNum < MEDIA_DEC_PT_NUM ? c.m_usPtNum : MEDIA_DEC_PT_NUM;
            for (uint16_t i = 0; i < usNum; ++i) {
                tagMEDIA_VIDEO_DEC_PT &d = v.astDecPt[i];
                d.uiCodecType = c.m_ausPtCodecType[i];
                d.usPayloadType = c.m_ausPt[i];
                d.usProfile = c.m_ausPtProfile[i];
                d.uiParam1 = c.m_auiPtParam1[i];
                d.uiParam2 = c.m_auiPtParam2[i];
                d.uiParam3 = c.m_auiPtParam3[i];
            }
            v.usDecPtNum = usNum;
        }
        v.uiTable2Num = c.m_uiTable2Num;
        const bool bTable2 = e.bSend ? c.m_uiTable2Num != 0 : p.m_bTmmbrEnabled != 0;
        static_assert(sizeof(c.m_astTable2) >= sizeof(v.aucTable2), "second table");
        if (bTable2) {
            memcpy(v.aucTable2, c.m_astTable2, sizeof(v.aucTable2));
        } else {
            memset(v.aucTable2, 0, sizeof(v.aucTable2));
        }
        v.uiPacketMode = c.m_uiPacketMode;
        if (c.m_enProtocol == VIDEO_PROTOCOL_H263 && c.m_uiPayloadType != kH263StaticPt) {
            v.uiH263Format = kRfc2429;
        }
        v.uiReserved9 = 0;
        v.uiSvcSwitch = c.m_uiExt4;
        if (c.m_uiExt4 != 0) {
            v.uiTable1Num = c.m_uiTable1Num;
            const uint32_t uiRows = c.m_uiTable1Num < MEDIA_SVC_TABLE_ROW_NUM
                                        ? c.m_uiTable1Num
                                        : MEDIA_SVC_TABLE_ROW_NUM;
            for (uint32_t i = 0; i < uiRows; ++i) {
                memcpy(v.auiTable1[i], c.m_astTable1[i].auiValue, sizeof(v.auiTable1[i]));
            }
        }
        v.uiBweSwitch1 = p.m_uiBweSwitch1;
        v.uiBweSwitch2 = p.m_uiBweSwitch2;
        v.bTmmbrEnabled = p.m_bTmmbrEnabled;
    }
}

int CMediaSession::GetVideoTmmbrBuffer(uint32_t *puiVideoTmmbrBWBuffer)
{
    if (puiVideoTmmbrBWBuffer == nullptr || m_pVideoParams == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "puiVideoTmmbrBWBuffer or m_pVideoParams is null!");
        return 1;
    }
    MediaLocker lock(m_Mutex);
    *puiVideoTmmbrBWBuffer = m_pVideoParams->m_uiTmmbrBandWidth;
    return 0;
}

int CMediaSession::SetMixingAudio(uint32_t uiMixing)
{
    // Kept for the next audio open when no channel is there yet.
    m_uiMixingAudio = uiMixing;
    CAudio *pAudio = MediaSessionAudio();
    if (pAudio == nullptr || MediaHandleNow(m_pAudioHandle) == nullptr) {
        return -1;
    }
    return pAudio->SetMixingAudio(MediaHandleNow(m_pAudioHandle), uiMixing);
}

uint32_t CMediaSession::GetMixingAudio()
{
    return m_uiMixingAudio;
}

void CMediaSession::SetPreviewType(uint32_t uiPreviewType)
{
    MEDIASERVICE_LOG(E_LOG_INFO, "[preview]SetPreviewType,change from %x to %x", m_uiPreviewType,
                     uiPreviewType);
    m_uiPreviewType = uiPreviewType;
    m_uiAudioPreviewState = (uiPreviewType & 0x1u) != 0 ? 2 : 1;
    m_uiVideoPreviewState = (uiPreviewType & 0x2u) != 0 ? 2 : 1;
    m_uiDataPreviewState = (uiPreviewType & 0x4u) != 0 ? 2 : 1;
}

int CMediaSession::SetAudioDownANR(uint32_t uiSwitch)
{
    CAudio *pAudio = MediaSessionAudio();
    if (pAudio == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "pAudio is null");
        return 1;
    }
    const int iRet = pAudio->SetAudioDownANR(MediaHandleNow(m_pAudioHandle), uiSwitch);
    if (iRet != 0) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "pAudio SetAudioDownANR failed! iRet:%d", iRet);
    }
    return iRet;
}

int CMediaSession::ShareBGM(uint32_t uiSwitch)
{
    CAudio *pAudio = MediaSessionAudio();
    if (pAudio == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "pAudio is null");
        return 1;
    }
    const int iRet = pAudio->ShareBGM(MediaHandleNow(m_pAudioHandle), uiSwitch);
    if (iRet != 0) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "pAudio ShareBGM failed! iRet:%d", iRet);
    }
    return iRet;
}

int CMediaSession::ResetOutputDevice()
{
    if (MediaHandleNow(m_pAudioHandle) == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "MediaHandleNow(m_pAudioHandle) is null!");
        return -1;
    }
    CAudio *pAudio = MediaSessionAudio();
    if (pAudio == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "pAudio is null!");
        return -1;
    }
    const int iRet = pAudio->ResetOutputDevice(MediaHandleNow(m_pAudioHandle));
    if (iRet != 0) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "pAudio ResetOutputDevice failed! iRet:%d", iRet);
    }
    return iRet;
}

int CMediaSession::SetTmmbr(_MEDIA_CHANNEL_TYPE_E enMediaType, uint32_t uiBandWidth)
{
    if (enMediaType != MEDIA_CHANNEL_VIDEO) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "enMediaType not support, enMediaType : %d",
                         static_cast<int>(enMediaType));
        return 0;
    }
    CVideo *pVideo = MediaSessionVideo();
    if (pVideo == nullptr || MediaHandleNow(m_pVideoHandle) == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "pVideo is null or pVideoHandle is null");
        return 1;
    }
    if (uiBandWidth == 0) {
        return 0;
    }
    const int iRet = pVideo->SetTmmbr(MediaHandleNow(m_pVideoHandle), uiBandWidth);
    if (iRet != 0) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "pVideo SetTmmbr failed! iRet:%d", iRet);
    }
    return iRet;
}

int CMediaSession::SetCabacEncoderEx(uint32_t bSilde, uint32_t uiSwitch)
{
    CVideo *pVideo = bSilde != 0 ? MediaSessionData() : MediaSessionVideo();
    void *pHandle = bSilde != 0 ? MediaHandleNow(m_pDataHandle) : MediaHandleNow(m_pVideoHandle);
    if (pVideo == nullptr || pHandle == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "pVideo(%p) or pVideoHandle(%p)  is NULL",
                         static_cast<void *>(pVideo), pHandle);
        return -1;
    }
    const int iRet = pVideo->SetCabacEnableEx(pHandle, uiSwitch);
    if (iRet != 0) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "SetCabacEnableEx failed! iRet:%d", iRet);
    }
    return iRet;
}

int CMediaSession::SetFaceBeauty(uint32_t uiLevel)
{
    if (MediaHandleNow(m_pVideoHandle) == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "MediaHandleNow(m_pVideoHandle) is null!");
        return -1;
    }
    CVideo *pVideo = MediaSessionVideo();
    if (pVideo == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "pVideo is NULL");
        return -1;
    }
    const int iRet = pVideo->SetFaceBeauty(MediaHandleNow(m_pVideoHandle), uiLevel);
    if (iRet != 0) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "SetFaceBeauty failed! iRet:%d", iRet);
    }
    return iRet;
}

int CMediaSession::UpdateLocalAddr(const char *pszLocalAddr, int iLength)
{
    char acAddr[64] = "";
    if (pszLocalAddr != nullptr && iLength > 0) {
        MediaSessionCopyText(acAddr, sizeof(acAddr), pszLocalAddr, static_cast<size_t>(iLength));
    }
    MEDIASERVICE_LOG(E_LOG_INFO, "CMediaSession UpdateLocalAddr, localAddr:%s",
                     MaskedAddr(acAddr).ac);
    // Each open medium's move is judged before any is handed on: a move that cannot be made
    // for one leaves both pairs, and the call, where they are.
    if ((MediaHandleNow(m_pAudioHandle) != nullptr &&
         !MediaAudioPairLedger().MayReaddress(m_ulSessionId, acAddr)) ||
        (MediaHandleNow(m_pVideoHandle) != nullptr &&
         !MediaVideoPairLedger().MayReaddress(m_ulSessionId, acAddr))) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "UpdateLocalAddr refused: the call stays on its pairs");
        return -1;
    }
    // The pair moves for every session that uses it: its ledger follows, so that a consult's
    // pre-open is judged against the new address.
    if (MediaHandleNow(m_pAudioHandle) != nullptr) {
        CAudio *pAudio = MediaSessionAudio();
        const int iRet = MediaAudioPairLedger().Readdress(m_ulSessionId, acAddr, [&] {
            return pAudio != nullptr ? pAudio->UpdateLocalAddr(pszLocalAddr, iLength) : -1;
        });
        if (iRet != 0) {
            MEDIASERVICE_LOG(E_LOG_ERROR, "UpdateLocalAddr failed! iRet:%d", iRet);
            return iRet;
        }
        TakeMovedAddr(acAddr, &m_pAudioParams->m_Trans.m_LocalAddr);
    }
    if (MediaHandleNow(m_pVideoHandle) != nullptr) {
        CVideo *pVideo = MediaSessionVideo();
        const int iRet = MediaVideoPairLedger().Readdress(m_ulSessionId, acAddr, [&] {
            return pVideo != nullptr ? pVideo->UpdateLocalAddr(MediaHandleNow(m_pVideoHandle),
                                                               pszLocalAddr, iLength)
                                     : -1;
        });
        if (iRet != 0) {
            MEDIASERVICE_LOG(E_LOG_ERROR, "UpdateLocalAddr failed! iRet:%d", iRet);
            return iRet;
        }
        TakeMovedAddr(acAddr, &m_pVideoParams->m_Trans.m_LocalAddr);
    }
    return 0;
}

void CMediaSession::TakeMovedAddr(const char *pszLocalAddr, CMediaTransAddr *pAddr)
{
    // The pair keeps its port: the medium's address is the new one, as its channel information
    // and its next pre-open say. (The statistics queries read it on other threads.)
    MediaLocker lock(m_Mutex);
    pAddr->m_strIp = pszLocalAddr;
}
