// The codec settings of the RTC media layer's audio streams: the coder filled from a stream
// record, the packet size rule, and the lookup of the engine's default codec record.
#include <string.h>

#include "RtcAudioEngine.h"
#include "RtcMediaLog.h"
#include "nuv_os_adapter.h"
#include "rtc_media.h"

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

const CodecRow *RowOfName(const char *pszName)
{
    for (const CodecRow &row : kCodecRows) {
        if (strcmp(row.pszName, pszName) == 0) {
            return &row;
        }
    }
    return nullptr;
}

// The Opus bit rate the layer asks for at a sample rate.
int32_t OpusRate(uint32_t uiSampleRate)
{
    return uiSampleRate == 48000 ? 48000 : uiSampleRate == 24000 ? 31000 : 30000;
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
    m_uiSampleRate = a.ulSampleRate;
    m_uiBitRate = pstParams->bandwidth;
    m_uiPacketTime = a.ulPacketTime != 0 ? a.ulPacketTime : kDefaultPacketTime;
    GetAudioCodecName(a.enProtocolType, m_szCodecName, sizeof(m_szCodecName));
    const CodecRow *row = RowOfName(m_szCodecName);
    m_iCodecType = row != nullptr ? row->iKind : 0;
    RTCMEDIA_LOG(E_LOG_INFO, "CodecName: %s pt:%u bitrate:%u uiSampleRate:%u", m_szCodecName,
                 m_uiPayloadType, m_uiBitRate, m_uiSampleRate);
}

void CRTCAudioCoder::GetAudioCodecName(uint32_t uiProtocolType, char *pszName,
                                       uint32_t uiSize) const
{
    if (pszName == nullptr) {
        return;
    }
    for (const CodecRow &row : kCodecRows) {
        if (row.uiProtocolType == uiProtocolType) {
            (void)nuv_strcpy_s(pszName, uiSize, row.pszName);
            return;
        }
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
        pstCodec->iRate = OpusRate(uiSampleRate);
    } else if (iCodecType == kKindAacLd) {
        pstCodec->iPacketSize = kAacLdPacketSize;
    } else {
        const bool bWhole = uiPacketTime != 0 && uiPacketTime % 20 == 0;
        pstCodec->iPacketSize = static_cast<int32_t>(bWhole ? uiPacketTime * 8 : 160);
    }
}
