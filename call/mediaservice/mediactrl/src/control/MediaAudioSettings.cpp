// Audio control: the settings of a running channel. Most are posted to the audio thread, where
// a handler calls one audio service function; a few run on the caller's thread.
#include <string.h>

#include <vector>

#include "MediaAudio.h"
#include "MediaAudioCall.h"
#include "MediaAudioParams.h"
#include "MediaAudioPost.h"
#include "MediaServiceLog.h"
#include "MediaSharedParams.h"
#include "Media_callfunc_audio.h"
#include "nuv_os_adapter.h"

namespace {

/* The two texts of a failed heap block. */
constexpr char kBodyMallocFailed[] = "pBodyBuf malloc failed";
constexpr char kMallocBodyFail[] = "malloc pBodyBuf fail";

/* Address texts the service takes: 39 characters and the terminator. */
constexpr size_t kAddrTextMax = 39;

using mediaservice::IsNull;

/* Copies at most `max` characters of a host text that need not be terminated. */
template <size_t N>
void CopyHostText(char (&acOut)[N], const char *pcIn, size_t max)
{
    size_t n = strnlen(pcIn, max < N ? max : N - 1);
    memcpy(acOut, pcIn, n);
    acOut[n] = '\0';
}

/* One decoder entry from the host's channel record. */
void FillDecCap(tagMMADECCAP *pstEntry, const tagMEDIA_CHAN_PARAMS &rChan)
{
    const tagMEDIA_AUDIO_CHAN_PARAMS &rAudio = rChan.stAudio;
    memset(pstEntry, 0, sizeof(*pstEntry));
    pstEntry->uiProtocolType = rAudio.enProtocolType;
    CopyHostText(pstEntry->acCodecName, rAudio.acCodecName, sizeof(rAudio.acCodecName));
    pstEntry->uiPayloadType = rAudio.ulPayloadType;
    pstEntry->uiSampleRate = rAudio.ulSampleRate;
    pstEntry->uiBandWidth = rChan.bandwidth;
    pstEntry->uiPacketTime = rAudio.ulPacketTime;
    pstEntry->bUse2833 = rAudio.bUse2833;
    pstEntry->bIsPositiveSeq = rAudio.bIsPositiveSeq;
    pstEntry->ui2833Pt = rAudio.ui2833PTValue;
    pstEntry->enBrMode = rAudio.enBrMode;
    pstEntry->uiCodecParam = rAudio.uiCodecParam;
    pstEntry->bFormatType = rAudio.bFormatType;
    pstEntry->bMuxConfigPresent = rAudio.bMuxConfigPresent;
    memcpy(pstEntry->aucConfig2, rAudio.aucConfig2, sizeof(pstEntry->aucConfig2));
    pstEntry->ulConfig2 = rAudio.ulConfig2;
    memcpy(pstEntry->aucStreamMuxConfig, rAudio.aucStreamMuxConfig,
           sizeof(pstEntry->aucStreamMuxConfig));
    pstEntry->ulStreamMuxConfig = rAudio.ulStreamMuxConfig;
}

}  // namespace

int CAudio::PauseRecord(void *hHandle, uint32_t uiValue) const
{
    return AudioPostHandle(&CAudio::audPauseRec, hHandle, uiValue, 0);
}

int CAudio::ReDial(void *hHandle, uint32_t uiDigit, uint32_t uiMode) const
{
    return AudioPostHandle(&CAudio::audStartDTMF, hHandle, uiDigit, uiMode == 1 ? 1 : 0);
}

int CAudio::SetAudioDownANR(void *hHandle, uint32_t uiSwitch) const
{
    MEDIASERVICE_LOG(E_LOG_INFO, "SetAudioDownANR start, bOpenDownAnr = %u", uiSwitch);
    return AudioPostHandle(&CAudio::audSetAudioDownANR, hHandle, uiSwitch, 0);
}

int CAudio::ShareBGM(void *hHandle, uint32_t uiSwitch) const
{
    MEDIASERVICE_LOG(E_LOG_INFO, "ShareBGM start, bOpen = %u", uiSwitch);
    return AudioPostHandle(&CAudio::audShareBGM, hHandle, uiSwitch, 0);
}

int CAudio::SetMixingAudio(void *hHandle, uint32_t uiValue) const
{
    return AudioPostHandle(&CAudio::audSetMixing, hHandle, uiValue, 0);
}

int CAudio::SetConfDownMute(void *hHandle, uint32_t uiValue) const
{
    return AudioPostHandle(&CAudio::audSetConfMute, hHandle, uiValue, 0);
}

int CAudio::MutePacket(void *hHandle, uint32_t uiValue) const
{
    MEDIASERVICE_TRACE("MutePacket");
    return AudioPostHandle(&CAudio::audMutePacket, hHandle, uiValue, 0);
}

int CAudio::SetSrtpSend(void *hHandle, const tagMMASRTPPARAMS *pstSrtp) const
{
    MEDIASERVICE_TRACE("SetSrtpSend");
    if (IsNull(pstSrtp, "pstSrtp")) {
        return -1;
    }
    return AudioPostRecord(&CAudio::audEnableSRTPSend, 0, 0, hHandle, pstSrtp, sizeof(*pstSrtp),
                           kBodyMallocFailed);
}

int CAudio::SetSrtpRecv(void *hHandle, const tagMMASRTPPARAMS *pstSrtp) const
{
    MEDIASERVICE_TRACE("SetSrtpRecv");
    if (IsNull(pstSrtp, "pstSrtp")) {
        return -1;
    }
    return AudioPostRecord(&CAudio::audEnableSRTPRecv, 0, 0, hHandle, pstSrtp, sizeof(*pstSrtp),
                           kBodyMallocFailed);
}

int CAudio::SetRtpSend(void *hHandle) const
{
    MEDIASERVICE_TRACE("SetRtpSend");
    return AudioPostHandle(&CAudio::audDisableSRTPSend, hHandle, 0, 0);
}

int CAudio::SetRtpRecv(void *hHandle) const
{
    MEDIASERVICE_TRACE("SetRtpRecv");
    return AudioPostHandle(&CAudio::audDisableSRTPRecv, hHandle, 0, 0);
}

int CAudio::StartRecord(void *hHandle, const tagMMARECORDPARAMS *pstRecord) const
{
    MEDIASERVICE_TRACE("StartRecord");
    if (IsNull(pstRecord, "pstRecord")) {
        return -1;
    }
    return AudioPostRecord(&CAudio::audStartRec, 0, 0, hHandle, pstRecord, sizeof(*pstRecord),
                           kBodyMallocFailed);
}

int CAudio::StopRecord(void *hHandle) const
{
    MEDIASERVICE_TRACE("StopRecord");
    return AudioPostHandle(&CAudio::audStopRec, hHandle, 0, 0);
}

int CAudio::ModifyDevice(void *hHandle, const CMediaAudioDevice *pDevice) const
{
    MEDIASERVICE_TRACE("ModifyDevice");
    if (IsNull(pDevice, "pDevice")) {
        return -1;
    }
    tagMMADEVICE stDevice;
    InitMMADeviceRecord(&stDevice);
    pDevice->Copy(&stDevice, pDevice);
    MEDIASERVICE_LOG(E_LOG_INFO, "%s", hHandle != nullptr ? "session modify" : "global modify");
    MEDIA_PFN_POSTED pfnHandler =
        hHandle != nullptr ? &CAudio::audModifyDevice : &CAudio::audModifyGlobalDevice;
    return AudioPostRecord(pfnHandler, 0, 0, hHandle, &stDevice, sizeof(stDevice),
                           kBodyMallocFailed);
}

int CAudio::ModifyVolume(void *hHandle, const CMediaAudioVolume *pVolume) const
{
    MEDIASERVICE_TRACE("ModifyVolume");
    if (IsNull(pVolume, "pVolume")) {
        return -1;
    }
    if (hHandle != nullptr) {
        tagMMAVOLUME stVolume;
        InitMMAVolumeRecord(&stVolume);
        pVolume->Copy(&stVolume, pVolume);
        return AudioPostRecord(&CAudio::audModifyVolume, 0, 0, hHandle, &stVolume, sizeof(stVolume),
                               kBodyMallocFailed);
    }
    // The device-wide mute, at once on this thread.
    int iResult = 0;
    auto pfnGlobalMute = pfnMMASetGlobalMute;
    if (pfnGlobalMute == nullptr) {
        MEDIASERVICE_LOG_NOT_FOUND("MMASetGlobalMute");
    } else {
        const CMediaAudioCodecOption &rMute = pVolume->m_MuteOption;
        uint32_t ulResult = pfnGlobalMute(rMute.m_uiDvi, rMute.m_uiDvo, rMute.m_uiMuteParam);
        if (ulResult != 0) {
            MEDIASERVICE_LOG(E_LOG_ERROR, "MMASetGlobalMute faild mmaResult=%u", ulResult);
            iResult = -1;
        }
    }
    MEDIASERVICE_LOG(E_LOG_INFO, "MMASetGlobalMute start ");
    return iResult;
}

int CAudio::SetInputRoute(uint32_t uiRoute) const
{
    MEDIASERVICE_TRACE("SetInputRoute");
    return AudioPostValues(&CAudio::audSetInputRoute, uiRoute, 0);
}

int CAudio::SetOutputRoute(uint32_t uiRoute) const
{
    MEDIASERVICE_TRACE("SetOutputRoute");
    return AudioPostValues(&CAudio::audSetOutputRoute, uiRoute, 0);
}

int CAudio::SetChannelUpMix(void *hHandle, uint32_t uiValue) const
{
    MEDIASERVICE_TRACE("SetChannelUpMix");
    return AudioPostHandle(&CAudio::audSetChnUpMix, hHandle, uiValue, 0);
}

int CAudio::SetChannelDownMix(void *hHandle, uint32_t uiValue) const
{
    MEDIASERVICE_TRACE("SetChannelDownMix");
    return AudioPostHandle(&CAudio::audSetChnDownMix, hHandle, uiValue, 0);
}

int CAudio::SetOutSoundChannel(uint32_t uiChannel) const
{
    MEDIASERVICE_TRACE("SetOutSoundChannel");
    return AudioPostValues(&CAudio::audSetOutSoundChannel, uiChannel, 0);
}

int CAudio::SetRemoteIpAddr(void *hHandle, const CIpAddr &rAddr) const
{
    MEDIASERVICE_TRACE("SetRemoteIpAddr");
    // The record holds 39 characters; a longer text would reach the service emptied.
    if (rAddr.m_strIpAddr.size() > kAddrTextMax) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "remote address too long: %u characters",
                         static_cast<unsigned>(rAddr.m_strIpAddr.size()));
        return -1;
    }
    tagMMATRANS stTrans;
    memset(&stTrans, 0, sizeof(stTrans));
    memcpy(stTrans.acRemoteIp, rAddr.m_strIpAddr.c_str(), rAddr.m_strIpAddr.size());
    stTrans.usRemotePort = rAddr.m_usRtpPort;
    stTrans.usRemoteRtcpPort = rAddr.m_usRtcpPort;
    return AudioPostRecord(&CAudio::audSetRemoteIPAddr, 0, 0, hHandle, &stTrans, sizeof(stTrans),
                           kMallocBodyFail);
}

int CAudio::SetAllDecParams(void *hHandle, uint32_t uiCount,
                            const tagMEDIA_CHAN_PARAMS *pstChanParam) const
{
    MEDIASERVICE_TRACE("SetAllDecParams");
    if (IsNull(pstChanParam, "pstChanParam")) {
        return -1;
    }
    // Checked before any size is computed from the host's count.
    if (uiCount > kMaxDecParams) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "decoder count %u above %u", uiCount, kMaxDecParams);
        return -1;
    }
    std::vector<tagMMADECCAP> astEntries(uiCount);
    for (uint32_t i = 0; i < uiCount; ++i) {
        FillDecCap(&astEntries[i], pstChanParam[i]);
    }
    return AudioPostRecord(&CAudio::audSetAllDecParams, uiCount, 0, hHandle, astEntries.data(),
                           uiCount * sizeof(tagMMADECCAP), kMallocBodyFail);
}

int CAudio::SetLocalAudioLoop(void *hHandle, uint32_t uiValue) const
{
    MEDIASERVICE_TRACE("SetLocalAudioLoop");
    return AudioPostHandle(&CAudio::audSetLocalLoop, hHandle, uiValue, 0);
}

int CAudio::SetRemoteAudioLoop(void *hHandle, uint32_t uiValue) const
{
    MEDIASERVICE_TRACE("SetRemoteAudioLoop");
    return AudioPostHandle(&CAudio::audSetRemoteLoop, hHandle, uiValue, 0);
}

int CAudio::SetFec(void *hHandle, uint32_t uiValue) const
{
    MEDIASERVICE_TRACE("SetFec");
    return AudioPostHandle(&CAudio::audSetFec, hHandle, uiValue, 0);
}

int CAudio::SetVad(void *hHandle, uint32_t uiValue) const
{
    MEDIASERVICE_TRACE("SetVad");
    return AudioPostHandle(&CAudio::audSetVad, hHandle, uiValue, 0);
}

int CAudio::UpdateLogParams(uint32_t uiLevel, uint32_t uiSize) const
{
    MEDIASERVICE_TRACE("UpdateLogParams");
    return AudioPostValues(&CAudio::audUpdateLogParams, uiLevel, uiSize);
}

int CAudio::UpdateZevLogParams(uint32_t uiLevel, uint32_t uiSize) const
{
    MEDIASERVICE_TRACE("UpdateZevLogParams");
    return AudioPostValues(&CAudio::audUpdateZevLogParams, uiLevel, uiSize);
}

int CAudio::ResetOutputDevice(void *hHandle) const
{
    MEDIASERVICE_TRACE("ResetOutputDevice");
    if (IsNull(hHandle, "handle")) {
        return -1;
    }
    return AudioPostRecord(&CAudio::audResetOutputDevice, 0, 0, hHandle, nullptr, 0,
                           kMallocBodyFail);
}

int CAudio::UpdateLocalAddr(const char *pszAddr, int iLength) const
{
    MEDIASERVICE_TRACE("UpdateLocalAddr");
    if (LocalAddrRefused(pszAddr, iLength)) {
        return -1;
    }
    // The text and its terminator.
    uint32_t ulLen = static_cast<uint32_t>(iLength) + 1;
    auto *pcBlock = static_cast<char *>(OSAK_MemMallocD(ulLen, __LINE__, __FILE__));
    if (pcBlock == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "%s", kMallocBodyFail);
        return -1;
    }
    memcpy(pcBlock, pszAddr, static_cast<size_t>(iLength));
    pcBlock[iLength] = '\0';
    uint32_t ulPosted = AudioAsynMsgCall(&CAudio::audUpdateLocalAddr,
                                         static_cast<uint32_t>(iLength), 0, pcBlock, ulLen);
    OSAK_MemFreeD(pcBlock, __LINE__, __FILE__);
    return ulPosted == 0 ? 0 : -1;
}

int CAudio::RecordEx(_RECORD_PARAMS_EX *pstRecord) const
{
    MEDIASERVICE_TRACE("RecordEx");
    if (IsNull(pstRecord, "pstRecord")) {
        return -1;
    }
    uint32_t ulResult = MMA_CALL(0, MMARecordEx, pstRecord);
    if (ulResult != 0) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "MMAExecFunc failed, operation: %u", pstRecord->uiAction);
    }
    return static_cast<int>(ulResult);
}

int CAudio::SetJitBuf_Params(const tagMEDIA_S_JITBUF_PARAMS *pstParams) const
{
    if (IsNull(pstParams, "pstParams")) {
        return -1;
    }
    tagMEDIA_S_JITBUF_PARAMS stParams;
    stParams.uiMaxJitterBuf = pstParams->uiMaxJitterBuf;
    stParams.uiMinJitterBuf = pstParams->uiMinJitterBuf;
    stParams.uiPeakJitterInter = pstParams->uiPeakJitterInter;
    return static_cast<int>(MMA_CALL(0, MMASetJitBufParams, &stParams));
}

int CAudio::GetAudioPktRedNumInPxt(void *hHandle) const
{
    return static_cast<int>(MMA_CALL(0, MMAGetAudioPktRedNumInPxt, hHandle));
}

int CAudio::GetRecvRtpNum(void *hHandle, unsigned long *pulCount) const
{
    return static_cast<int>(MMA_CALL(0, MMAGetRecvRtpNum, hHandle, pulCount));
}
