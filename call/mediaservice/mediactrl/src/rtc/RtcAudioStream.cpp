// The RTC media layer's audio streams: one engine channel each, a receive (down) or a send (up)
// stream. Every failed engine call is recorded and logged; none stops the steps after it, except
// a codec the channel cannot take: a channel that neither sends nor plays is deleted again.
#include <string.h>

#include <mutex>

#include "RtcAudioEngine.h"
#include "RtcMediaLog.h"
#include "nuv_os_adapter.h"
#include "rtc_media.h"

std::shared_ptr<CRTCAudioCoder> CRTCAudioStream::m_pRtcAudioCoder;

namespace {

// Opens on the audio thread replace the current coder while host threads create streams.
std::mutex g_coderMutex;

constexpr int32_t kKindOpus = 3;
constexpr size_t kCodecNameBound = 30;

// The steps shared by both kinds of stream.

void CreateChannel(int32_t *piChannel)
{
    if (*piChannel != -1) {
        return;
    }
    int32_t ret = ZEV_CreateChannel(piChannel);
    if (ret != 0) {
        CRTCAudioCommon::ZEVApiCallError(ret, "ZEV_CreateChannel");
        RTCMEDIA_LOG(E_LOG_ERROR, "ZEV_CreateChannel err");
        return;
    }
    RTCMEDIA_LOG(E_LOG_INFO, "ZEV_CreateChannel ok(channel:%d)", *piChannel);
}

void SetTransport(int32_t iChannel, ZEV_PFN_SEND_TRANSPORT pfnSend, void *pStream)
{
    int32_t ret = ZEV_SetSendTransport(iChannel, pfnSend, pStream);
    if (ret != 0) {
        CRTCAudioCommon::ZEVApiCallError(ret, "ZEV_SetSendTransport");
        RTCMEDIA_LOG(E_LOG_ERROR, "ZEV_SetSendTransport err");
    }
}

void EnableRtcp(int32_t iChannel)
{
    int32_t ret = ZEV_EnableRTCP(iChannel, 1);
    if (ret != 0) {
        CRTCAudioCommon::ZEVApiCallError(ret, "ZEV_EnableRTCP");
        RTCMEDIA_LOG(E_LOG_ERROR, "ZEV_EnableRTCP err");
    }
}

// A call with the channel alone; a failure is recorded and logged.
void ChannelCall(int32_t (*pfnCall)(int32_t iChannel), const char *pszName, int32_t iChannel)
{
    int32_t ret = pfnCall(iChannel);
    if (ret != 0) {
        CRTCAudioCommon::ZEVApiCallError(ret, pszName);
        RTCMEDIA_LOG(E_LOG_ERROR, "err>%s error! channel:%d", pszName, iChannel);
    }
}

// One teardown call; bMkiOnly steps run only when the stream uses an SRTP MKI.
struct CloseStep {
    int32_t (*pfnCall)(int32_t iChannel);
    const char *pszName;
    bool bMkiOnly;
};
constexpr CloseStep kRecvClose[] = {
    {ZEV_StopListen, "ZEV_StopListen", false},
    {ZEV_StopPlayout, "ZEV_StopPlayout", false},
    {ZEV_DisableSRTPReceive, "ZEV_DisableSRTPReceive", false},
    {ZEV_DisableSRTPRecvMKI, "ZEV_DisableSRTPRecvMKI", true},
    {ZEV_DeleteChannel, "ZEV_DeleteChannel", false},
};
constexpr CloseStep kSendClose[] = {
    {ZEV_StopSend, "ZEV_StopSend", false},
    {ZEV_DisableSRTPSend, "ZEV_DisableSRTPSend", false},
    {ZEV_DisableSRTPSendMKI, "ZEV_DisableSRTPSendMKI", true},
    {ZEV_DeleteChannel, "ZEV_DeleteChannel", false},
};

// Deletes a channel made for a stream that is refused; it was never started.
void DropChannel(int32_t *piChannel)
{
    if (*piChannel == -1) {
        return;
    }
    ChannelCall(ZEV_DeleteChannel, "ZEV_DeleteChannel", *piChannel);
    *piChannel = -1;
}

template <size_t N>
void CloseChannel(const CloseStep (&steps)[N], int32_t iChannel, uint32_t bSrtpMki)
{
    for (const CloseStep &step : steps) {
        if (!step.bMkiOnly || bSrtpMki != 0) {
            ChannelCall(step.pfnCall, step.pszName, iChannel);
        }
    }
}

// A coder that can set a codec: one of the layer's two codecs (a coder without a name would
// match the engine's first codec).
bool CanSetCodec(const CRTCAudioCoder *pCoder, const char *pszWhich)
{
    if (pCoder == nullptr) {
        RTCMEDIA_LOG(E_LOG_ERROR, "%s is null.", pszWhich);
        return false;
    }
    if (pCoder->m_szCodecName[0] == '\0') {
        RTCMEDIA_LOG(E_LOG_ERROR, "%s has no codec: its protocol type is not supported", pszWhich);
        return false;
    }
    return true;
}

// The channel's codec record: the engine's default for the coder's codec, overwritten with the
// coder's settings.
void BuildCodecRecord(const CRTCAudioCoder &coder,
                      int32_t (*pfnLookup)(const char *, _ZEV_CODEC_PARAMS_STRU *,
                                           _ZEV_ENCODE_MODE_STRU *),
                      const char *pszLookup, _ZEV_CODEC_PARAMS_STRU *pstCodec,
                      _ZEV_ENCODE_MODE_STRU *pstMode)
{
    memset(pstCodec, 0, sizeof(*pstCodec));
    memset(pstMode, 0, sizeof(*pstMode));
    if (pfnLookup(coder.m_szCodecName, pstCodec, pstMode) != 0) {
        RTCMEDIA_LOG(E_LOG_WARNING, "%s[%s] Get Info failed!", pszLookup, coder.m_szCodecName);
    }
    memset(pstCodec->cCodecName, 0, sizeof(pstCodec->cCodecName));
    (void)nuv_strncpy_s(pstCodec->cCodecName, kCodecNameBound, coder.m_szCodecName,
                        kCodecNameBound - 1);
    pstCodec->iPayloadType = static_cast<int32_t>(coder.m_uiPayloadType);
    pstCodec->iSampleFreq = static_cast<int32_t>(coder.m_uiSampleRate);
    pstCodec->iChannels = 1;
    pstCodec->iRate = static_cast<int32_t>(coder.m_uiBitRate);
    pstCodec->eComplexity = 0;
    pstCodec->cFecFlag = 0;
    CRTCAudioCoder::GetCodecPacketSize(coder.m_iCodecType, coder.m_uiPacketTime,
                                       coder.m_uiSampleRate, pstCodec);
}

void SetTimeStampFormat(int32_t iChannel)
{
    CRTCAudioCommon::ZEVApiCallError(ZEV_SetRTPTimeStampFormat(iChannel, 0),
                                     "ZEV_SetRTPTimeStampFormat");
}

// Network adaptation words 1 to 9 by the send codec's sample rate; kKeep leaves the engine's.
constexpr int32_t kKeep = -1;
struct NetAteRow {
    uint32_t uiSampleRate;
    int32_t aiWord[9];
};
constexpr NetAteRow kNetAteRows[] = {
    {16000, {30000, 10000, 120000, kKeep, kKeep, kKeep, 10, kKeep, kKeep}},
    {24000, {31000, 22000, 160000, 1440, 480, kKeep, 10, 950, 40}},
    {48000, {64000, 32000, 280000, 2880, 960, kKeep, 10, 950, 40}},
};

}  // namespace

// ---- Base ----------------------------------------------------------------------------------

CRTCAudioStream::CRTCAudioStream() = default;

CRTCAudioStream::~CRTCAudioStream() = default;

int32_t CRTCAudioStream::OpenStream(const tagMEDIA_STREAM_PARAMS *pstParams)
{
    // A refused stream record leaves the current coder in place.
    if (pstParams == nullptr || RtcAudioStreamRefused(pstParams)) {
        return -1;
    }
    auto pCoder = std::make_shared<CRTCAudioCoder>(pstParams);
    std::lock_guard<std::mutex> lock(g_coderMutex);
    // The previous coder lives on while streams made with it exist.
    m_pRtcAudioCoder = std::move(pCoder);
    return 0;
}

std::shared_ptr<CRTCAudioCoder> CRTCAudioStream::GetCurrentCoder()
{
    std::lock_guard<std::mutex> lock(g_coderMutex);
    return m_pRtcAudioCoder;
}

// ---- Receive -------------------------------------------------------------------------------

CRTCAudioDownStream::CRTCAudioDownStream()
    : m_iChannelId(-1), m_pDecoder(GetCurrentCoder()), m_bSrtpMki(0)
{
}

CRTCAudioDownStream::~CRTCAudioDownStream() = default;

int32_t CRTCAudioDownStream::UpdateStream()
{
    if (!CanSetCodec(m_pDecoder.get(), "m_pDecoder")) {
        return -1;
    }
    CreateCannel();
    if (SetDecoderCodec() != 0 && m_iChannelId != -1) {
        DropChannel(&m_iChannelId);
        return -1;
    }
    SetSendTransport();
    EnableRTCP();
    // Started as a send stream is, so that the close stops what was started.
    StartRecv();
    return 0;
}

int32_t CRTCAudioDownStream::CloseStream()
{
    CloseChannel(kRecvClose, m_iChannelId, m_bSrtpMki);
    return 0;
}

int32_t CRTCAudioDownStream::GetChannelId()
{
    return m_iChannelId;
}

void CRTCAudioDownStream::CreateCannel()
{
    CreateChannel(&m_iChannelId);
}

void CRTCAudioDownStream::SetSendTransport()
{
    SetTransport(m_iChannelId, AudioDecoderSendProc, this);
}

void CRTCAudioDownStream::EnableRTCP()
{
    EnableRtcp(m_iChannelId);
}

int32_t CRTCAudioDownStream::SetDecoderCodec()
{
    if (!CanSetCodec(m_pDecoder.get(), "m_pDecoder")) {
        return -1;
    }
    _ZEV_CODEC_PARAMS_STRU stCodec;
    _ZEV_ENCODE_MODE_STRU stMode;
    BuildCodecRecord(*m_pDecoder, GetDefaultEnCodecInfo, "GetDefaultEnCodecInfo", &stCodec,
                     &stMode);
    int32_t ret = ZEV_SetRecvPayloadType(m_iChannelId, &stCodec);
    if (ret != 0) {
        RTCMEDIA_LOG(E_LOG_ERROR, "err ZEV_SetRecvPayloadType:%d", ret);
        return -1;
    }
    return 0;
}

void CRTCAudioDownStream::StartRecv()
{
    ChannelCall(ZEV_StartListen, "ZEV_StartListen", m_iChannelId);
    ChannelCall(ZEV_StartPlayout, "ZEV_StartPlayout", m_iChannelId);
}

// No real-time audio packet of this layer reaches the network.
void CRTCAudioDownStream::AudioDecoderSendProc(void *, int32_t, const void *, int32_t,
                                               _ZEV_PACK_TYPE_ENUM)
{
}

// ---- Send ----------------------------------------------------------------------------------

CRTCAudioUpStream::CRTCAudioUpStream()
    : m_iChannelId(-1), m_pEncoder(GetCurrentCoder()), m_bSrtpMki(0)
{
}

CRTCAudioUpStream::~CRTCAudioUpStream() = default;

int32_t CRTCAudioUpStream::UpdateStream()
{
    if (!CanSetCodec(m_pEncoder.get(), "m_pEncoder")) {
        return -1;
    }
    CreateCannel();
    SetSendTransport();
    if (SetEncoderCodec() != 0 && m_iChannelId != -1) {
        DropChannel(&m_iChannelId);
        return -1;
    }
    SetRedundantInfo();
    EnableRTCP();
    StartSend();
    return 0;
}

int32_t CRTCAudioUpStream::CloseStream()
{
    CloseChannel(kSendClose, m_iChannelId, m_bSrtpMki);
    return 0;
}

int32_t CRTCAudioUpStream::GetChannelId()
{
    return m_iChannelId;
}

void CRTCAudioUpStream::CreateCannel()
{
    CreateChannel(&m_iChannelId);
}

void CRTCAudioUpStream::SetSendTransport()
{
    SetTransport(m_iChannelId, AudioEncoderSendProc, this);
}

void CRTCAudioUpStream::EnableRTCP()
{
    EnableRtcp(m_iChannelId);
}

int32_t CRTCAudioUpStream::SetEncoderCodec()
{
    if (!CanSetCodec(m_pEncoder.get(), "m_pEncoder")) {
        return -1;
    }
    const bool bOpus = m_pEncoder->m_iCodecType == kKindOpus;
    if (bOpus) {
        SetTimeStampFormat(m_iChannelId);
    }
    _ZEV_CODEC_PARAMS_STRU stCodec;
    _ZEV_ENCODE_MODE_STRU stMode;
    BuildCodecRecord(*m_pEncoder, GetDefaultDeCodecInfo, "GetDefaultDeCodecInfo", &stCodec,
                     &stMode);
    if (bOpus) {
        SetTimeStampFormat(m_iChannelId);
    }
    const int32_t ret = ZEV_SetSendCodec(m_iChannelId, &stCodec, &stMode);
    CRTCAudioCommon::ZEVApiCallError(ret, "ZEV_SetSendCodec");
    if (ret != 0) {
        RTCMEDIA_LOG(E_LOG_ERROR, "err ZEV_SetSendCodec:%d", ret);
        return -1;
    }
    return 0;
}

void CRTCAudioUpStream::SetRedundantInfo()
{
    if (m_pEncoder == nullptr) {
        return;
    }
    _ZEV_NETATE_PARAMS_STRU stNetAte;
    memset(&stNetAte, 0, sizeof(stNetAte));
    int32_t ret = ZEV_GetNetATEParams(m_iChannelId, &stNetAte);
    if (ret != 0) {
        CRTCAudioCommon::ZEVApiCallError(ret, "ZEV_GetNetATEParams");
        RTCMEDIA_LOG(E_LOG_ERROR, "---ZEV_GetNetATEParams Failed!");
        return;
    }
    int32_t aiWord[10];
    static_assert(sizeof(aiWord) == sizeof(stNetAte), "ten words");
    memcpy(aiWord, &stNetAte, sizeof(aiWord));
    aiWord[0] = 1;
    for (const NetAteRow &row : kNetAteRows) {
        if (row.uiSampleRate != m_pEncoder->m_uiSampleRate) {
            continue;
        }
        for (size_t i = 0; i < 9; ++i) {
            if (row.aiWord[i] != kKeep) {
                aiWord[i + 1] = row.aiWord[i];
            }
        }
    }
    memcpy(&stNetAte, aiWord, sizeof(aiWord));
    ret = ZEV_SetNetATEParams(m_iChannelId, &stNetAte);
    if (ret != 0) {
        CRTCAudioCommon::ZEVApiCallError(ret, "ZEV_SetNetATEParams");
        RTCMEDIA_LOG(E_LOG_ERROR, "---ZEV_SetNetATEParams Failed!");
    }
}

void CRTCAudioUpStream::StartSend()
{
    ChannelCall(ZEV_StartSend, "ZEV_StartSend", m_iChannelId);
}

// No real-time audio packet of this layer reaches the network.
void CRTCAudioUpStream::AudioEncoderSendProc(void *, int32_t, const void *, int32_t,
                                             _ZEV_PACK_TYPE_ENUM)
{
}
