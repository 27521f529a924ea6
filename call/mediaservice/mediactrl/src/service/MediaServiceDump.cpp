// The debug dump of the configuration and of one session's channels and real-time figures,
// and the session statistics handed to the host.
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>

#include "MediaAudioParams.h"
#include "MediaCapsQuery.h"
#include "MediaRequestAudio.h"
#include "MediaRequestVideo.h"
#include "MediaServiceConfig.h"
#include "MediaServiceImpl.h"
#include "MediaServiceLog.h"
#include "MediaSessionImpl.h"
#include "MediaSessionManager.h"
#include "MediaVideoParams.h"
#include "nuv_safe.h"
#include "osak_mem.h"

namespace {

/* A text built piece by piece in the caller's buffer. A piece goes in whole or not at all; the
 * first piece that does not fit ends the text, so it always ends at a piece boundary, is
 * terminated, and its length is what was written. */
class CDumpText {
public:
    CDumpText(char *pcBuf, unsigned int uiLen, unsigned int uiSize)
        : m_pcBuf(pcBuf), m_uiLen(uiLen), m_uiSize(uiSize), m_bEnded(uiLen >= uiSize)
    {
    }

    void Add(const char *pszFormat, ...) NUV_PRINTF_LIKE(2, 3)
    {
        if (m_bEnded) {
            return;
        }
        va_list ap;
        va_start(ap, pszFormat);
        const int iWritten = nuv_vsprintf_s(m_pcBuf + m_uiLen, m_uiSize - m_uiLen, pszFormat, ap);
        va_end(ap);
        if (iWritten < 0) {
            m_bEnded = true;
            return;
        }
        m_uiLen += static_cast<unsigned int>(iWritten);
        m_bEnded = m_uiLen >= m_uiSize;
    }
    unsigned int Length() const { return m_uiLen; }

private:
    char *m_pcBuf;
    unsigned int m_uiLen;
    unsigned int m_uiSize;
    bool m_bEnded;
};

/* A record's text field of N bytes as a terminated text of at most N - 1 characters. */
template <size_t N>
struct tagFieldText {
    explicit tagFieldText(const char *pcField, size_t uiMax = N - 1)
    {
        const size_t uiLen = strnlen(pcField, uiMax);
        memcpy(acText, pcField, uiLen);
        acText[uiLen] = '\0';
    }
    char acText[N];
};

/* A channel part's head and its address line, from its entry's local and remote address: one
 * piece. */
template <class Entry>
void AddAddrLine(CDumpText &rText, const char *pszHead, const Entry &rEntry)
{
    const _MEDIA_NET_ADDR_S &rLocal = rEntry.stLocalAddr;
    const _MEDIA_NET_ADDR_S &rRemote = rEntry.stRemoteAddr;
    const tagFieldText<sizeof(rLocal.unAddrIP) + 1> local(rLocal.unAddrIP.addrIpV6,
                                                          sizeof(rLocal.unAddrIP));
    const tagFieldText<sizeof(rRemote.unAddrIP) + 1> remote(rRemote.unAddrIP.addrIpV6,
                                                            sizeof(rRemote.unAddrIP));
    rText.Add("%stype:%s, localPort:%u, ipaddr:%s, remotePort:%u, ipaddr:%s\r\n", pszHead,
              rLocal.enAddrType == 2 ? "ipv4" : "ipv6", rLocal.usRtpPort, local.acText,
              rRemote.usRtpPort, remote.acText);
}

void AddAudioHalf(CDumpText &rText, const char *pszHalf, const tagMEDIA_CHAN_PARAMS &rEntry)
{
    const tagMEDIA_AUDIO_CHAN_PARAMS &rAudio = rEntry.stAudio;
    const tagFieldText<sizeof(rAudio.acCodecName)> name(rAudio.acCodecName);
    rText.Add(
        "=====%s=====\r\nbEncrypted:%u, bandWidth:%u, codecName:%s, codecType:%d, pt:%u\r\n"
        "packetTime:%u, sampleRate:%u, bUse2833:%u, 2833pt:%u\r\n"
        "AACLD: enBrMode:%d, bFormatType:%u, ulStreamMuxConfig:%u, "
        "aucStreamMuxConfig[0]:%x, bMuxConfigPresent:%u\r\n",
        pszHalf, rEntry.bSecs | rEntry.bSrtp, rEntry.bandwidth, name.acText,
        static_cast<int>(rAudio.enProtocolType), rAudio.ulPayloadType, rAudio.ulPacketTime,
        rAudio.ulSampleRate, rAudio.bUse2833, rAudio.ui2833PTValue,
        static_cast<int>(rAudio.enBrMode), rAudio.bFormatType, rAudio.ulStreamMuxConfig,
        rAudio.aucStreamMuxConfig[0], rAudio.bMuxConfigPresent);
}

/* The encoder half of the video part. */
void AddVideoEncoder(CDumpText &rText, const tagMEDIA_VIDEO_CHAN_INFO &rEntry)
{
    rText.Add(
        "=====Encoder=====\r\nbEncrypted:%u, bandWidth:%u, encryptBandWidth:%u, "
        "codecType:%d, pt:%u, h264profile:%u, h264level:%u\r\nframewidth::%u, "
        "frameheight:%u, framerate:%u, packetmode:%u\r\n",
        rEntry.bSrtp, rEntry.bandwidth, rEntry.uiSrtpBitRate,
        static_cast<int>(rEntry.enProtocolType), rEntry.ulPayloadType, rEntry.ucProfile,
        rEntry.usLevel, rEntry.uiWidth, rEntry.uiHeight, rEntry.uiFrameRate, rEntry.uiPacketMode);
}

/* The encoder half of the auxiliary part, with its format capability word. The channel
 * information has no such word: its auxiliary entries are never filled, and the word is 0. */
void AddAuxEncoder(CDumpText &rText, const tagMEDIA_VIDEO_CHAN_INFO &rEntry)
{
    const unsigned int uiAuxEncFormatCap = 0;
    rText.Add(
        "=====Encoder=====\r\nbEncrypted:%u, bandWidth:%u, encryptBandWidth:%u, "
        "codecType:%d, pt:%u, h264profile:%u, h264level:%u\r\nframewidth::%u, "
        "frameheight:%u, framerate:%u, packetmode:%u, uiAuxEncFormatCap:0x%x\r\n",
        rEntry.bSrtp, rEntry.bandwidth, rEntry.uiSrtpBitRate,
        static_cast<int>(rEntry.enProtocolType), rEntry.ulPayloadType, rEntry.ucProfile,
        rEntry.usLevel, rEntry.uiWidth, rEntry.uiHeight, rEntry.uiFrameRate, rEntry.uiPacketMode,
        uiAuxEncFormatCap);
}

void AddVideoDecoder(CDumpText &rText, const tagMEDIA_VIDEO_CHAN_INFO &rEntry)
{
    rText.Add(
        "=====Decoder=====\r\nbEncrypted:%u, bandWidth:%u, codecType:%d, pt:%u, "
        "h264profile:%u, h264level:%u\r\nframewidth::%u, frameheight:%u, framerate:%u, "
        "packetmode:%u, decodePtNum:%u\r\n",
        rEntry.bSrtp, rEntry.bandwidth, static_cast<int>(rEntry.enProtocolType),
        rEntry.ulPayloadType, rEntry.ucProfile, rEntry.usLevel, rEntry.uiWidth, rEntry.uiHeight,
        rEntry.uiFrameRate, rEntry.uiPacketMode, rEntry.usDecPtNum);
    const unsigned int uiNum =
        rEntry.usDecPtNum < MEDIA_DEC_PT_NUM ? rEntry.usDecPtNum : MEDIA_DEC_PT_NUM;
    for (unsigned int i = 0; i < uiNum; ++i) {
        rText.Add("index:%u, pt:%u, profile:%u\r\n", i, rEntry.astDecPt[i].usPayloadType,
                  rEntry.astDecPt[i].usProfile);
    }
}

void AddAudioRealTime(CDumpText &rText, const char *pszHead, const tagMEDIA_REALTIME_AUDIO &rAudio)
{
    rText.Add("%suiBitRate:%u, uiLost:%u, uiLostPkts:%u, uiDelay:%u, uiJitter:%u, fMos:%f\r\n",
              pszHead, rAudio.auiStat[0], rAudio.auiStat[1], rAudio.auiStat[3], rAudio.auiStat[4],
              rAudio.auiStat[5], static_cast<double>(rAudio.fMos));
}

void AddVideoRealTime(CDumpText &rText, const char *pszHead, const tagMEDIA_REALTIME_VIDEO &rVideo)
{
    const tagMEDIA_REALTIME_STREAM &rStream = rVideo.stStream;
    const tagFieldText<sizeof(rStream.acFrameSize) + 1> size(rStream.acFrameSize,
                                                             sizeof(rStream.acFrameSize));
    const tagFieldText<sizeof(rStream.acProfile) + 1> profile(rStream.acProfile,
                                                              sizeof(rStream.acProfile));
    rText.Add(
        "%sacFramesize:%s, acProfile:%s, uiWidth:%u, uiHeight:%u, uiFramerate:%u, "
        "uiBitrate:%u, uiLost:%u, uiDelay:%u, uiJitter:%u, uiPktLossNum:%u\r\n",
        pszHead, size.acText, profile.acText, rStream.uiWidth, rStream.uiHeight,
        rStream.uiFrameRate, rStream.uiBitRate, rStream.uiLossRate, rStream.uiDelay,
        rStream.uiJitter, rStream.uiReserved1);
}

/* A zero-filled working record filled by a session query, freed with its scope. */
template <class T>
class CWorkRecord {
public:
    CWorkRecord() : m_pst(static_cast<T *>(OSAK_MemMallocS(sizeof(T), 0, __LINE__, __FILE__))) {}
    /* False, with its line, when the record could not be had or the query failed. */
    bool Fill(CMediaSession *pSession, int (CMediaSession::*pfnQuery)(T *), const char *pszQuery)
    {
        if (m_pst == nullptr) {
            MEDIASERVICE_LOG(E_LOG_ERROR, "Memory alloc fialed!");
            return false;
        }
        if ((pSession->*pfnQuery)(m_pst) != 0) {
            MEDIASERVICE_LOG(E_LOG_ERROR, "%s fail, ssd:%u", pszQuery, pSession->m_ulSessionId);
            return false;
        }
        return true;
    }
    ~CWorkRecord() { OSAK_MemFreeD(m_pst, __LINE__, __FILE__); }
    CWorkRecord(const CWorkRecord &) = delete;
    CWorkRecord &operator=(const CWorkRecord &) = delete;
    T *Get() const { return m_pst; }

private:
    T *m_pst;
};

/* The channel text of a session, added to rText (nothing when its record cannot be had). */
void AddChanParam(CDumpText &rText, CMediaSession *pSession)
{
    CWorkRecord<tagMEDIA_CHAN_INFO> info;
    if (!info.Fill(pSession, &CMediaSession::GetChannelInfo, "GetChannelInfo")) {
        return;
    }
    const tagMEDIA_CHAN_INFO &rInfo = *info.Get();
    // The auxiliary entries follow the video ones; nothing fills them.
    tagMEDIA_VIDEO_CHAN_INFO astAux[2];
    static_assert(sizeof(astAux) == sizeof(rInfo.aucReserved), "the auxiliary entries");
    memcpy(astAux, rInfo.aucReserved, sizeof(astAux));

    rText.Add("\r\n--------------------Session--------------------\r\nssd:%u, callId:0x%x\r\n",
              pSession->m_ulSessionId, pSession->m_pAudioParams->m_uiCallId);
    AddAddrLine(rText, "\r\n--------------------Audio--------------------\r\n=====ip addr=====\r\n",
                rInfo.stAudioSend.stAudio);
    AddAudioHalf(rText, "Encoder", rInfo.stAudioSend);
    AddAudioHalf(rText, "Decoder", rInfo.stAudioRecv);
    AddAddrLine(rText, "\r\n--------------------Video--------------------\r\n=====ip addr=====\r\n",
                rInfo.stVideoSend);
    AddVideoEncoder(rText, rInfo.stVideoSend);
    AddVideoDecoder(rText, rInfo.stVideoRecv);
    AddAddrLine(rText, "\r\n--------------------Aux--------------------\r\n=====ip addr=====\r\n",
                astAux[0]);
    AddAuxEncoder(rText, astAux[0]);
    AddVideoDecoder(rText, astAux[1]);
}

/* The real-time text of a session, added to rText (nothing when its record cannot be had). */
void AddChanRealTime(CDumpText &rText, CMediaSession *pSession)
{
    CWorkRecord<tagMEDIA_REALTIME_INFO> info;
    if (!info.Fill(pSession, &CMediaSession::GetRealTimeInfo, "GetRealTimeInfo")) {
        return;
    }
    const tagMEDIA_REALTIME_INFO &rInfo = *info.Get();
    tagMEDIA_REALTIME_VIDEO astAux[2];
    static_assert(sizeof(astAux) == sizeof(rInfo.aucReserved), "the auxiliary entries");
    memcpy(astAux, rInfo.aucReserved, sizeof(astAux));

    rText.Add("\r\n\r\n--------------------RealTimeInfo--------------------\r\n");
    AddAudioRealTime(rText,
                     "--------------------Audio--------------------\r\n=====Encoder=====\r\n",
                     rInfo.stAudioSend);
    AddAudioRealTime(rText, "=====Decoder=====\r\n", rInfo.stAudioRecv);
    AddVideoRealTime(rText,
                     "\r\n--------------------Video--------------------\r\n=====Encoder=====\r\n",
                     rInfo.stVideoSend);
    AddVideoRealTime(rText, "=====Decoder=====\r\n", rInfo.stVideoRecv);
    AddVideoRealTime(rText,
                     "\r\n--------------------Aux--------------------\r\n=====Encoder=====\r\n",
                     astAux[0]);
    AddVideoRealTime(rText, "=====Decoder=====\r\n", astAux[1]);
}

}  // namespace

int CMediaService::ExecDebugCommand(NUV_DEBUG_COMMAND enCmd, int iArgc, char **ppArgv, char *pcBuf,
                                    unsigned int *puiLen) const
{
    if (pcBuf == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "pCmdBuff NULL !");
        return -1;
    }
    if (puiLen == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "puiLen NULL !");
        return -1;
    }
    unsigned int uiLen = 0;
    switch (enCmd) {
    case DEBUG_CMD_GLOBAL_CFG:
        uiLen = GetGlobalCfg(pcBuf, *puiLen);
        break;
    case DEBUG_CMD_MEDIA_CHAN_INFO:
        uiLen = GetMediaChanAllInfo(iArgc, ppArgv, pcBuf, *puiLen);
        break;
    default:
        MEDIASERVICE_LOG(E_LOG_ERROR, "Command not support, cmd:%d", static_cast<int>(enCmd));
        return -1;
    }
    *puiLen = uiLen;
    if (uiLen == 0) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "Out buf len is 0, cmd:%d", static_cast<int>(enCmd));
        return -1;
    }
    return 0;
}

unsigned int CMediaService::GetGlobalCfg(char *pcBuf, unsigned int uiSize) const
{
    CMediaServiceConfig config;
    {
        MediaLocker lock(ServiceMutex());
        config = *m_pConfig;
    }
    CDumpText text(pcBuf, 0, uiSize);
    text.Add("=====session config=====\r\n");
    text.Add(
        "\r\n=====Audio config=====\r\nStartPort:%u, EndPort:%u, Qos:%u, Mostime:%u, "
        "NetAteLevel:%u, bSystemVqe:%u\r\n",
        config.m_usAudioStartPort, config.m_usAudioEndPort, config.m_uiQos, config.m_uiMosTime,
        config.m_uiNetAteLevel, config.m_bSystemVqe);
    text.Add("\r\n=====Video config=====\r\nStartPort:%u, EndPort:%u, keyFrameInterval:%u \r\n",
             config.m_usVideoStartPort, config.m_usVideoEndPort, config.m_uiVideoKeyInterval);
    text.Add("\r\n=====Aux config=====\r\nStartPort:%u, EndPort:%u,keyFrameInterval:%u \r\n",
             config.m_usAuxStartPort, config.m_usAuxEndPort, config.m_uiAuxKeyInterval);
    text.Add("\r\n=====Rdc config=====\r\nStartPort:%u, EndPort:%u\r\n", config.m_usRdcStartPort,
             config.m_usRdcEndPort);
    return text.Length();
}

unsigned int CMediaService::GetMediaChanAllInfo(int iArgc, char **ppArgv, char *pcBuf,
                                                unsigned int uiSize) const
{
    if (iArgc != 0 && (ppArgv == nullptr || ppArgv[0] == nullptr)) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "argc:%d without argv", iArgc);
        return 0;
    }
    const unsigned int uiIndex = iArgc != 0 ? static_cast<unsigned int>(atoi(ppArgv[0])) : 1;
    CMediaSessionRef session;
    if (m_pSessionManager != nullptr) {
        // Found and held in one step: the session cannot go between the two.
        MediaLocker lock(m_pSessionManager->m_Mutex);
        session = m_pSessionManager->AcquireSessionByPtr(GetSessionByIndex(uiIndex));
    }
    if (!session) {
        MEDIASERVICE_LOG(E_LOG_WARNING, "ssD invalid, uiIndex:%u", uiIndex);
        CDumpText text(pcBuf, 0, uiSize);
        text.Add("No media chan exist !");
        return text.Length();
    }
    // One text for both parts: a channel piece that does not fit ends it.
    CDumpText text(pcBuf, 0, uiSize);
    AddChanParam(text, session.Get());
    if (text.Length() == 0) {
        MEDIASERVICE_LOG(E_LOG_WARNING, "GetChanParam fail, uiIndex:%u", uiIndex);
        return 0;
    }
    AddChanRealTime(text, session.Get());
    return text.Length();
}

unsigned int CMediaService::GetChanParam(CMediaSession *pSession, char *pcBuf, unsigned int uiLen,
                                         unsigned int uiSize) const
{
    CDumpText text(pcBuf, uiLen, uiSize);
    AddChanParam(text, pSession);
    return text.Length();
}

unsigned int CMediaService::GetChanRealTimeInfo(CMediaSession *pSession, char *pcBuf,
                                                unsigned int uiLen, unsigned int uiSize) const
{
    CDumpText text(pcBuf, uiLen, uiSize);
    AddChanRealTime(text, pSession);
    return text.Length();
}

int CMediaService::GetSessStatistic(CSessStatistic *pSessStatis) const
{
    if (pSessStatis == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "pSessStatis is null!");
        return -1;
    }
    if (m_pSessionManager == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "m_pSessionManager is null!");
        return -1;
    }
    CMediaSessionRef session = m_pSessionManager->AcquireSessionById(pSessStatis->m_uiSessionId);
    if (!session) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "pSsn is null!");
        return -1;
    }
    // Under the session's lock: the saves write these words and texts on event threads.
    MediaLocker lock(session->m_Mutex);
    const CMediaAudioParams *pParams = session->GetAudioParamsPtr();
    if (pParams == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "pAudioParams is null!");
        return -1;
    }
    // The real-time words: encoder 0 to 6 and decoder 7 to 13 (bit rate, lost, third value,
    // lost packets, delay, jitter, MOS), then three further words.
    const uint32_t *puiWord = pParams->m_RTInfo.m_auiValue;
    CSessStatistic &r = *pSessStatis;
    r.m_uiLink4 = puiWord[1];
    r.m_uiLink5 = puiWord[2];
    r.m_uiLink6 = puiWord[4];
    r.m_uiLink7 = puiWord[5];
    r.m_uiReserved1 = 0;
    memcpy(&r.m_fMos, &puiWord[6], sizeof(r.m_fMos));
    r.m_uiPacketsLost = puiWord[3];
    r.m_uiLink0 = puiWord[8];
    r.m_uiLink1 = puiWord[9];
    r.m_uiLink2 = puiWord[11];
    r.m_uiLink3 = puiWord[12];
    r.m_uiPacketsLost2 = puiWord[10];
    r.m_uiBytesSent = puiWord[14];
    r.m_uiBytesRecv = puiWord[15];
    r.m_uiStat36 = puiWord[16];
    r.m_uiLink8 = puiWord[0];
    r.m_uiRecvRate = puiWord[7];
    r.m_uiReserved2 = 0;
    r.m_strSendCodecName = session->AudioCodecReported(true);
    r.m_strRecvCodecName = session->AudioCodecReported(false);
    r.m_bSrtp = pParams->m_Trans.m_bSrtp;
    r.m_strRemoteIp = pParams->m_Trans.m_RemoteAddr.m_strIp;
    return 0;
}

namespace {

/* The three 64-bit counters kept as six words, low word first. */
uint64_t Counter(const uint32_t *puiWords, size_t uiIndex)
{
    return static_cast<uint64_t>(puiWords[2 * uiIndex]) |
           static_cast<uint64_t>(puiWords[2 * uiIndex + 1]) << 32;
}

}  // namespace

int CMediaService::GetSessVideoStatistic(unsigned int bIsData,
                                         CSessVideoStatistic *pStatistic) const
{
    if (pStatistic == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "pStatistic is null!");
        return -1;
    }
    if (pStatistic->m_uiSessionId == 0) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "GetVideoStatistic fail, m_uiSsD is invalid!");
        return -1;
    }
    CMediaSessionRef session = AcquireSession(pStatistic->m_uiSessionId);
    if (!session) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "pSsn is NULL!");
        return -1;
    }
    MediaLocker lock(session->m_Mutex);
    const CMediaVideoParams *pParams =
        bIsData == 1 ? session->GetDataParamsPtr() : session->GetVideoParamsPtr();
    if (pParams == nullptr) {
        MEDIASERVICE_LOG(E_LOG_DEBUG, "GetStatisticInfo, get none params! bIsData = [%u]", bIsData);
        return 0;
    }
    const CMediaVideoRTInfo &rRt = pParams->m_RTInfo;
    CSessVideoStatistic &r = *pStatistic;
    r.m_strEncCodecName = pParams->m_Encoder.m_strCodecName;
    r.m_strDecCodecName = pParams->m_Decoder.m_strCodecName;
    r.m_strSendFrameSize = rRt.m_acEncFrameSize;
    r.m_strRecvFrameSize = rRt.m_acDecFrameSize;
    r.m_uiSendFrameRate = rRt.m_auiEnc[2];
    r.m_uiRecvFrameRate = rRt.m_auiDec[2];
    r.m_uiSendBitRate = rRt.m_auiEnc[3];
    r.m_uiRecvBitRate = rRt.m_auiDec[3];
    r.m_strSendProfile = rRt.m_acEncProfile;
    r.m_strRecvProfile = rRt.m_acDecProfile;
    r.m_uiSendLossRate = rRt.m_auiEnc[4];
    r.m_uiSendDelay = rRt.m_auiEnc[5];
    r.m_uiSendJitter = rRt.m_auiEnc[6];
    r.m_ullChr1 = Counter(rRt.m_auiTail, 0);
    r.m_uiRecvLossRate = rRt.m_auiDec[5];
    r.m_uiRecvDelay = rRt.m_auiDec[6];
    r.m_uiRecvJitter = rRt.m_auiDec[7];
    r.m_ullChr2 = Counter(rRt.m_auiTail, 1);
    r.m_ullChr3 = Counter(rRt.m_auiTail, 2);
    r.m_bEncrypted = pParams->m_Trans.m_bEncrypted;
    r.m_strRemoteIp = pParams->m_Trans.m_RemoteAddr.m_strIp;
    return 0;
}

int CMediaService::GetSessSvcVideoStatistic(unsigned int uiSessionId,
                                            _SessVideoStatistic *pstStatistic) const
{
    if (pstStatistic == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "pstStatistic is null!");
        return -1;
    }
    if (uiSessionId == 0) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "GetVideoStatistic fail, m_uiSsD is invalid!");
        return -1;
    }
    CMediaSessionRef session = AcquireSession(uiSessionId);
    if (!session) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "pSsn is NULL!");
        return -1;
    }
    MediaLocker lock(session->m_Mutex);
    const CMediaVideoParams *pParams = session->GetVideoParamsPtr();
    if (pParams == nullptr) {
        MEDIASERVICE_LOG(E_LOG_DEBUG, "GetStatisticInfo, get none params!");
        return 0;
    }
    static_assert(MMV_SVC_DOWN_STREAM_NUM == MEDIA_SVC_STREAM_NUM, "one entry per slot");
    for (size_t k = 0; k < MEDIA_SVC_STREAM_NUM; ++k) {
        tagMediaSvcStatSlot stSlot;
        memcpy(&stSlot, pParams->m_aucSvcStatistic[k], sizeof(stSlot));
        _SessVideoStatisticEntry &e = pstStatistic->astSvc[k];
        MediaCopyField(e.acEncCodecName, pParams->m_Encoder.m_strCodecName);
        MediaCopyField(e.acDecCodecName, pParams->m_Decoder.m_strCodecName);
        MediaCopyField(e.acSendFrameSize, MediaFieldText(stSlot.acSendFrameSize));
        MediaCopyField(e.acRecvFrameSize, MediaFieldText(stSlot.acRecvFrameSize));
        MediaCopyField(e.acSendProfile, MediaFieldText(stSlot.acSendProfile));
        MediaCopyField(e.acRecvProfile, MediaFieldText(stSlot.acRecvProfile));
        e.uiSendWidth = stSlot.Word(9);
        e.uiSendHeight = stSlot.Word(10);
        e.uiSendFrameRate = stSlot.Word(11);
        e.uiSendBitRate = stSlot.Word(12);
        e.uiSendLossRate = stSlot.Word(13);
        e.uiSendDelay = stSlot.Word(14);
        e.uiSendJitter = stSlot.Word(15);
        e.uiRecvWidth = stSlot.Word(27);
        e.uiRecvHeight = stSlot.Word(28);
        e.uiRecvFrameRate = stSlot.Word(29);
        e.uiRecvBitRate = stSlot.Word(30);
        e.uiRecvLossRate = stSlot.Word(32);
        e.uiRecvDelay = stSlot.Word(33);
        e.uiRecvJitter = stSlot.Word(34);
        e.uiSsrc = stSlot.Word(40);
        e.bEncrypted = pParams->m_Trans.m_bEncrypted;
        for (uint32_t c = 0; c < 3; ++c) {
            e.aullChr[c] = static_cast<uint64_t>(stSlot.Word(42 + 2 * c)) |
                           static_cast<uint64_t>(stSlot.Word(43 + 2 * c)) << 32;
        }
    }
    MediaCopyField(pstStatistic->acRemoteIp, pParams->m_Trans.m_RemoteAddr.m_strIp);
    return 0;
}
