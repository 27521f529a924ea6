// The codec settings of the RTC media layer's audio streams: the coder filled from a stream
// record, the packet size rule, and the lookup of the engine's default codec record.
#include <string.h>

#include "MediaAudioCodecPlan.h"
#include "RtcAudioEngine.h"
#include "RtcMediaLog.h"
#include "nuv_os_adapter.h"
#include "rtc_media.h"
#include "zev_codec_rate.h"
#include "zev_opus.h"

namespace {

// The layer's two codecs: the host's protocol type, the engine's codec name and the coder's
// codec kind.
struct CodecRow {
    uint32_t uiProtocolType;
    const char *pszName;
    int32_t iKind;
};
constexpr CodecRow kCodecRows[] = {
    {12, "AAC_LD", 8},
    {14, "opus", 3},
};

constexpr int32_t kKindOpus = 3;
constexpr int32_t kKindAacLd = 8;
constexpr uint32_t kDefaultPacketTime = 20;
constexpr int32_t kAacLdPacketSize = 160;

const CodecRow *RowOfProtocol(uint32_t uiProtocolType)
{
    for (const CodecRow &row : kCodecRows) {
        if (row.uiProtocolType == uiProtocolType) {
            return &row;
        }
    }
    return nullptr;
}

const CodecRow *RowOfName(const char *pszName)
{
    for (const CodecRow &row : kCodecRows) {
        if (strcmp(row.pszName, pszName) == 0) {
            return &row;
        }
    }
    return nullptr;
}

// The Opus bit rate for a bandwidth (kbit/s) at a sample rate (Hz), by the layer's own Opus
// plug-in: the bandwidth within the rate's range, its default for 0.
uint32_t OpusRate(uint32_t uiSampleRate, uint32_t uiBandwidth)
{
    const _ZEV_CODEC_FUNCS_STRU *pstTable = nullptr;
    ZEV_OPUS_GetAddr(&pstTable);
    return ZevCodecRateAt(pstTable, uiSampleRate, ZevBandwidthBitRate(uiBandwidth),
                          ZEV_CODEC_RATES_SPAN);
}

// The lookup behind GetDefaultEnCodecInfo and GetDefaultDeCodecInfo; pszSelf names the caller in
// its log lines.
int32_t LookupDefaultCodecInfo(const char *pszSelf, const char *pszName,
                               _ZEV_CODEC_PARAMS_STRU *pstCodec, _ZEV_ENCODE_MODE_STRU *pstMode)
{
    if (pszName == nullptr || pstCodec == nullptr || pstMode == nullptr) {
        RTCMEDIA_LOG(E_LOG_ERROR, "err>%s pCodecName is NULL!", pszSelf);
        return 1;
    }
    int32_t iCount = 0;
    int32_t ret = ZEV_GetNofCodecs(&iCount);
    if (ret != 0) {
        RtcAudioCodecCountFailed(ret);
        return 1;
    }
    for (int32_t i = 0; i < iCount; ++i) {
        _ZEV_CODEC_PARAMS_STRU stCodec;
        _ZEV_ENCODE_MODE_STRU stMode;
        memset(&stCodec, 0, sizeof(stCodec));
        memset(&stMode, 0, sizeof(stMode));
        ret = ZEV_GetCodecInfor(i, &stCodec, &stMode);
        if (ret != 0) {
            CRTCAudioCommon::ZEVApiCallError(ret, "ZEV_GetCodecInfor");
            continue;
        }
        stCodec.cCodecName[sizeof(stCodec.cCodecName) - 1] = '\0';
        if (strstr(stCodec.cCodecName, pszName) != nullptr) {
            *pstCodec = stCodec;
            *pstMode = stMode;
            return 0;
        }
    }
    RTCMEDIA_LOG(E_LOG_INFO, "%s: No info for (%s) !", pszSelf, pszName);
    return 1;
}

}  // namespace

bool RtcAudioStreamRefused(const tagMEDIA_STREAM_PARAMS *pstParams)
{
    const tagMEDIA_AUDIO_STREAM_PARAMS &a = pstParams->stAudio;
    const CodecRow *row = RowOfProtocol(a.enProtocolType);
    const char *pszName = row != nullptr ? row->pszName : "";
    const char *pszWhy = nullptr;
    _ZEV_CODEC_PARAMS_STRU stCodec;
    _ZEV_ENCODE_MODE_STRU stMode;
    // The engine's list is asked once it runs; before, the stream's announcement refuses a
    // codec it lacks.
    const bool bStarted = (CRTCAudio::s_bRTCAudioInited.load() & kRtcAudioStarted) != 0;
    if (row == nullptr) {
        pszWhy = "the layer codes Opus and AAC-LD only";
    } else if (bStarted && GetDefaultEnCodecInfo(pszName, &stCodec, &stMode) != 0) {
        pszWhy = "the audio engine has no such codec";
    } else {
        pszWhy = MediaAudioCodecRefusal(a.enProtocolType, MediaAudioRateKhz(a.ulSampleRate),
                                        a.ulPacketTime, a.ulPayloadType);
    }
    if (pszWhy == nullptr) {
        return false;
    }
    RTCMEDIA_LOG(E_LOG_ERROR,
                 "err>Open stream refused: codec type %u (%s) at %u, %u ms, payload type %u: %s",
                 a.enProtocolType, pszName, a.ulSampleRate, a.ulPacketTime, a.ulPayloadType,
                 pszWhy);
    return true;
}

int32_t GetDefaultEnCodecInfo(const char *pszName, _ZEV_CODEC_PARAMS_STRU *pstCodec,
                              _ZEV_ENCODE_MODE_STRU *pstMode)
{
    return LookupDefaultCodecInfo("GetDefaultEnCodecInfo", pszName, pstCodec, pstMode);
}

int32_t GetDefaultDeCodecInfo(const char *pszName, _ZEV_CODEC_PARAMS_STRU *pstCodec,
                              _ZEV_ENCODE_MODE_STRU *pstMode)
{
    return LookupDefaultCodecInfo("GetDefaultDeCodecInfo", pszName, pstCodec, pstMode);
}

CRTCAudioCoder::CRTCAudioCoder(const tagMEDIA_STREAM_PARAMS *pstParams)
    : m_iCodecType(0),
      m_szCodecName(),
      m_uiPayloadType(0),
      m_uiSampleRate(0),
      m_uiBitRate(0),
      m_uiPacketTime(0)
{
    InitParam(pstParams);
}

CRTCAudioCoder::~CRTCAudioCoder() = default;

void CRTCAudioCoder::InitParam(const tagMEDIA_STREAM_PARAMS *pstParams)
{
    if (pstParams == nullptr) {
        return;
    }
    const tagMEDIA_AUDIO_STREAM_PARAMS &a = pstParams->stAudio;
    m_uiPayloadType = a.ulPayloadType;
    m_uiSampleRate = MediaAudioRateKhz(a.ulSampleRate) * 1000u;
    m_uiPacketTime = a.ulPacketTime != 0 ? a.ulPacketTime : kDefaultPacketTime;
    GetAudioCodecName(a.enProtocolType, m_szCodecName, sizeof(m_szCodecName));
    const CodecRow *row = RowOfName(m_szCodecName);
    m_iCodecType = row != nullptr ? row->iKind : 0;
    m_uiBitRate = m_iCodecType == kKindOpus ? OpusRate(m_uiSampleRate, pstParams->bandwidth)
                                            : ZevBandwidthBitRate(pstParams->bandwidth);
    RTCMEDIA_LOG(E_LOG_INFO, "CodecName: %s pt:%u bitrate:%u uiSampleRate:%u", m_szCodecName,
                 m_uiPayloadType, m_uiBitRate, m_uiSampleRate);
}

void CRTCAudioCoder::GetAudioCodecName(uint32_t uiProtocolType, char *pszName,
                                       uint32_t uiSize) const
{
    const CodecRow *row = RowOfProtocol(uiProtocolType);
    if (pszName != nullptr && row != nullptr) {
        (void)nuv_strcpy_s(pszName, uiSize, row->pszName);
    }
}

void CRTCAudioCoder::GetCodecPacketSize(int32_t iCodecType, uint32_t uiPacketTime,
                                        uint32_t uiSampleRate, _ZEV_CODEC_PARAMS_STRU *pstCodec)
{
    if (pstCodec == nullptr) {
        return;
    }
    // Unsigned 32-bit arithmetic; divisions truncate.
    if (iCodecType == kKindOpus) {
        const bool bWhole = uiSampleRate != 0 && uiSampleRate % 20 == 0;
        pstCodec->iPacketSize = static_cast<int32_t>(bWhole ? uiPacketTime * uiSampleRate / 1000
                                                            : uiSampleRate * 20 / 1000);
    } else if (iCodecType == kKindAacLd) {
        pstCodec->iPacketSize = kAacLdPacketSize;
    } else {
        const bool bWhole = uiPacketTime != 0 && uiPacketTime % 20 == 0;
        pstCodec->iPacketSize = static_cast<int32_t>(bWhole ? uiPacketTime * 8 : 160);
    }
}
