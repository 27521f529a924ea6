// The session's codec work: the host's codec types to names, payload types and sample rates
// and back, the codec copies from the host's records, and the change checks.
#include <string.h>

#include <string>

#include "MediaAudio.h"
#include "MediaAudioCodecPlan.h"
#include "MediaServiceLog.h"
#include "MediaSessionImpl.h"

namespace {

constexpr uint32_t kNone = 0xFFFFFFFFu; /* the caller's value stays */

struct AudioCodecRow {
    const char *pszName;
    uint32_t uiPt;
    uint32_t uiSampleRate; /* kHz */
};

// By the host's audio codec type (_ENUM_AUIDO_RPOTOCOL_TYPE). G.723.1 keeps a sample rate of
// 0, as the service expects. Type 5 (G.722.2) carries the name the audio service and its
// plug-in know, "AMR-WB".
const AudioCodecRow kAudioCodecs[] = {
    {"PCMU", 0, 8},        {"PCMA", 8, 8},           {"G719", 88, 48},
    {"G722", 9, 16},       {"G722_1", kNone, kNone}, {"AMR-WB", kNone, 16},
    {"G7231", 4, 0},       {"G728", 15, 8},          {"G729", 18, 8},
    {"G729", 18, 8},       {"AMR", kNone, 8},        {"QZA_LD", kNone, kNone},
    {"AAC_LD", kNone, 48}, {"iLBC", kNone, 8},       {"opus", kNone, kNone},
};
constexpr uint32_t kAudioCodecNum = sizeof(kAudioCodecs) / sizeof(kAudioCodecs[0]);

// Names that map back to a type without being the table's name for it.
struct AudioCodecAlias {
    const char *pszName;
    uint32_t enType;
};
const AudioCodecAlias kAudioAliases[] = {{"G722_2", AUDIO_PROTOCOL_AMR_WB}};

const char *const kVideoCodecNames[] = {"H264", "H263", "H265"};
constexpr uint32_t kH263Pt = 34;
constexpr uint32_t kRfc2429 = 2429;

constexpr uint32_t kDefaultPacketTime = 20;

bool BothGiven(const void *pOld, const void *pNew)
{
    if (pOld == nullptr || pNew == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "pOld : %p, pNew : %p !", pOld, pNew);
        return false;
    }
    return true;
}

// The AAC-LD settings, which both audio records carry in the same shape.
template <class Record>
void CopyAacLd(const Record &rstCodec, CMediaAudioCodec *pCodec)
{
    pCodec->m_bFormatType = rstCodec.bFormatType;
    pCodec->m_bMuxConfigPresent = rstCodec.bMuxConfigPresent;
    memcpy(pCodec->m_aucStreamMuxConfig, rstCodec.aucStreamMuxConfig,
           sizeof(pCodec->m_aucStreamMuxConfig));
    memcpy(pCodec->m_aucConfig2, rstCodec.aucConfig2, sizeof(pCodec->m_aucConfig2));
    pCodec->m_ulStreamMuxConfig = rstCodec.ulStreamMuxConfig;
    pCodec->m_ulConfig2 = rstCodec.ulConfig2;
}

// What both audio records give a codec: type, name and the table's values, the bit rate, the
// codec word and bit-rate mode, the packet time and the AAC-LD settings.
template <class Record>
void CopyAudioCodecCommon(CMediaSession &rSession, const Record &rstCodec, uint32_t uiBitRate,
                          CMediaAudioCodec *pCodec)
{
    uint32_t uiPt = rstCodec.ulPayloadType;
    uint32_t uiSampleRate = MediaAudioRateKhz(rstCodec.ulSampleRate);
    std::string strName = pCodec->m_strCodecName;
    rSession.GetAudioCodecName_Pt_SampleRate(rstCodec.enProtocolType, &uiPt, &uiSampleRate,
                                             strName);
    uiSampleRate = MediaAudioCodecRateKhz(rstCodec.enProtocolType, uiSampleRate);
    pCodec->m_enCodecType = static_cast<int32_t>(rstCodec.enProtocolType);
    pCodec->m_strCodecName = strName;
    pCodec->m_uiPt = uiPt;
    pCodec->m_uiSampleRate = uiSampleRate;
    pCodec->m_uiBitRate = uiBitRate;
    pCodec->m_uiCodecParam = rstCodec.uiCodecParam;
    pCodec->m_enBrMode = static_cast<int32_t>(rstCodec.enBrMode);
    pCodec->m_uiPacketTime =
        rstCodec.ulPacketTime != 0 ? rstCodec.ulPacketTime : kDefaultPacketTime;
    if (rstCodec.enProtocolType == AUDIO_PROTOCOL_AAC_LD) {
        CopyAacLd(rstCodec, pCodec);
    }
}

// A request's audio codec that the audio service cannot run as it asks, logged with pszOp.
template <class Record>
bool CodecRefused(CMediaSession &rSession, const Record &rstCodec, const char *pszOp)
{
    uint32_t uiPt = rstCodec.ulPayloadType;
    uint32_t uiRate = MediaAudioRateKhz(rstCodec.ulSampleRate);
    std::string strName;
    rSession.GetAudioCodecName_Pt_SampleRate(rstCodec.enProtocolType, &uiPt, &uiRate, strName);
    // The record's payload type: above 127 it is refused whether or not the codec has its own.
    const char *pszWhy = MediaAudioCodecRefusal(rstCodec.enProtocolType, uiRate,
                                                rstCodec.ulPacketTime, rstCodec.ulPayloadType);
    CAudio *pAudio = MediaSessionAudio();
    if (pszWhy == nullptr && pAudio != nullptr && pAudio->CodecListed(strName) == 0) {
        pszWhy = "the audio engine has no such codec";
    }
    if (pszWhy == nullptr) {
        return false;
    }
    MEDIASERVICE_LOG(E_LOG_ERROR,
                     "%s refused: codec type %u (%s) at %u kHz, %u ms, payload type %u: %s", pszOp,
                     rstCodec.enProtocolType, strName.c_str(), uiRate, rstCodec.ulPacketTime,
                     rstCodec.ulPayloadType, pszWhy);
    return true;
}

// The video codec fields both coders take from the stream record.
void CopyVideoCodecCommon(CMediaSession &rSession, const tagMEDIA_VIDEO_STREAM_PARAMS &rstVideo,
                          uint32_t uiBitRate, CMediaVideoCodec *pCodec)
{
    uint32_t uiPt = rstVideo.ulPayloadType;
    std::string strName = pCodec->m_strCodecName;
    rSession.GetVideoCodecNameAndPt(rstVideo.enProtocolType, &uiPt, kRfc2429, strName);
    pCodec->m_strCodecName = strName;
    pCodec->m_uiPayloadType = uiPt;
    pCodec->m_enProtocol = static_cast<_ENUM_VIDEO_RPOTOCOL_TYPE>(rstVideo.enProtocolType);
    pCodec->m_uiMinBitRate = rstVideo.uiMinBitRate;
    pCodec->m_uiMaxBitRate = rstVideo.uiMaxBitRate;
    pCodec->m_uiPacketMode = rstVideo.ucPacketMode;
    pCodec->m_usProfile = rstVideo.ucProfile;
    pCodec->m_uiExt4 = rstVideo.uiSvcSwitch; /* the multi-stream switch */
    pCodec->m_uiBandWidth = uiBitRate;
}

// A compared field of a video codec, named in its first-difference line.
struct VideoField {
    const char *pszName;
    uint32_t (*pfnGet)(const CMediaVideoCodec &);
    bool bSigned; /* logged as a signed value */
};

const VideoField kFrameFields[] = {
    {"FrameWidth", [](const CMediaVideoCodec &c) { return c.m_uiFrameWidth; }, false},
    {"FrameHeight", [](const CMediaVideoCodec &c) { return c.m_uiFrameHeight; }, false},
    {"MinLimitFrameSize",
     [](const CMediaVideoCodec &c) { return static_cast<uint32_t>(c.m_usReserved); }, false},
    {"DataRate", [](const CMediaVideoCodec &c) { return c.m_uiBandWidth; }, false},
    {"MinDataRate", [](const CMediaVideoCodec &c) { return c.m_uiMinBitRate; }, false},
    {"MaxDataRate", [](const CMediaVideoCodec &c) { return c.m_uiMaxBitRate; }, false},
    {"MaxbwBandwidth", [](const CMediaVideoCodec &c) { return c.m_uiEncryptBandWidth; }, false},
    {"FrameRate", [](const CMediaVideoCodec &c) { return c.m_uiFrameRate; }, false},
    {"MinFrameRate", [](const CMediaVideoCodec &c) { return c.m_uiStreamOption; }, false},
    {"ProfileLevel", [](const CMediaVideoCodec &c) { return static_cast<uint32_t>(c.m_usLevel); },
     false},
};

const VideoField kKeyFields[] = {
    {"protocol type",
     [](const CMediaVideoCodec &c) { return static_cast<uint32_t>(c.m_enProtocol); }, true},
    {"payload type", [](const CMediaVideoCodec &c) { return c.m_uiPayloadType; }, false},
    {"profile", [](const CMediaVideoCodec &c) { return static_cast<uint32_t>(c.m_usProfile); },
     false},
    {"packet mode", [](const CMediaVideoCodec &c) { return c.m_uiPacketMode; }, false},
};

// 1 at the first field that differs, logged with its old and new value.
template <size_t N>
uint32_t FirstDifference(const VideoField (&astFields)[N], const CMediaVideoCodec &rOld,
                         const CMediaVideoCodec &rNew)
{
    for (const VideoField &f : astFields) {
        const uint32_t uiOld = f.pfnGet(rOld);
        const uint32_t uiNew = f.pfnGet(rNew);
        if (uiOld == uiNew) {
            continue;
        }
        // A log statement keeps its format per call site: the name is an argument.
        if (f.bSigned) {
            MEDIASERVICE_LOG(E_LOG_DEBUG, "%s change: old[%d], new[%d]", f.pszName,
                             static_cast<int>(uiOld), static_cast<int>(uiNew));
        } else {
            MEDIASERVICE_LOG(E_LOG_DEBUG, "%s change: old[%u], new[%u]", f.pszName, uiOld, uiNew);
        }
        return 1;
    }
    return 0;
}

}  // namespace

void CMediaSession::GetAudioCodecName_Pt_SampleRate(uint32_t enType, uint32_t *puiPt,
                                                    uint32_t *puiSampleRate, std::string &strName)
{
    if (enType >= kAudioCodecNum) {
        return;
    }
    const AudioCodecRow &row = kAudioCodecs[enType];
    strName = row.pszName;
    if (row.uiPt != kNone && puiPt != nullptr) {
        *puiPt = row.uiPt;
    }
    if (row.uiSampleRate != kNone && puiSampleRate != nullptr) {
        *puiSampleRate = row.uiSampleRate;
    }
}

uint32_t CMediaSession::GetAudioProtoTypeByName(const std::string &strName)
{
    for (uint32_t i = 0; i < kAudioCodecNum; ++i) {
        if (strName == kAudioCodecs[i].pszName) {
            return i;
        }
    }
    for (const AudioCodecAlias &alias : kAudioAliases) {
        if (strName == alias.pszName) {
            return alias.enType;
        }
    }
    MEDIASERVICE_LOG(E_LOG_ERROR, "unknown audio protocol type!");
    return AUDIO_PROTOCOL_UNKNOWN;
}

void CMediaSession::GetVideoCodecNameAndPt(uint32_t enType, uint32_t *puiPt, uint32_t uiFormat,
                                           std::string &strName)
{
    if (enType >= sizeof(kVideoCodecNames) / sizeof(kVideoCodecNames[0])) {
        return;
    }
    strName = kVideoCodecNames[enType];
    if (enType == VIDEO_PROTOCOL_H263 && uiFormat != kRfc2429 && puiPt != nullptr) {
        *puiPt = kH263Pt;
    }
}

void CMediaSession::CopyAudioCodecParams(const tagMEDIA_AUDIO_CHAN_PARAMS *pstCodec,
                                         uint32_t uiBitRate, CMediaAudioCodec *pCodec)
{
    if (!BothGiven(pstCodec, pCodec)) {
        return;
    }
    CopyAudioCodecCommon(*this, *pstCodec, uiBitRate, pCodec);
    // G.729's VAD/DTX: the type gives the default (G729 on, G729A off); a flag the host gave
    // with MEDIA_SetAudioCaps decides for both types.
    if (pstCodec->enProtocolType == AUDIO_PROTOCOL_G729A ||
        pstCodec->enProtocolType == AUDIO_PROTOCOL_G729) {
        const int32_t iHostVad = m_pAudioParams != nullptr ? m_pAudioParams->m_iHostVad : -1;
        pCodec->m_bVad = iHostVad >= 0 ? static_cast<uint32_t>(iHostVad)
                         : pstCodec->enProtocolType == AUDIO_PROTOCOL_G729 ? 1u
                                                                           : 0u;
    }
    if (pstCodec->enProtocolType == AUDIO_PROTOCOL_G722_1) {
        pCodec->m_bIsPositiveSeq = pstCodec->bIsPositiveSeq;
    }
    MEDIASERVICE_LOG(E_LOG_INFO,
                     "CodecName: %s pt:%u bitrate:%u uiSampleRate:%u bUse2833: %u "
                     "bIsPositiveSeq: %u",
                     pCodec->m_strCodecName.c_str(), pCodec->m_uiPt, pCodec->m_uiBitRate,
                     pCodec->m_uiSampleRate, pstCodec->bUse2833, pCodec->m_bIsPositiveSeq);
    pCodec->m_bUse2833 = pstCodec->bUse2833;
    if (pstCodec->bUse2833 == 1) {
        pCodec->m_ui2833Pt = pstCodec->ui2833PTValue;
        MEDIASERVICE_LOG(E_LOG_INFO, "ui2833PTValue: %u", pCodec->m_ui2833Pt);
    }
}

void CMediaSession::CopyAudioCodecParams(const tagMEDIA_AUDIO_STREAM_PARAMS *pstCodec,
                                         uint32_t uiBitRate, CMediaAudioCodec *pCodec)
{
    if (!BothGiven(pstCodec, pCodec)) {
        return;
    }
    CopyAudioCodecCommon(*this, *pstCodec, uiBitRate, pCodec);
    MEDIASERVICE_LOG(E_LOG_INFO, "CodecName: %s pt:%u bitrate:%u uiSampleRate:%u ",
                     pCodec->m_strCodecName.c_str(), pCodec->m_uiPt, pCodec->m_uiBitRate,
                     pCodec->m_uiSampleRate);
}

bool CMediaSession::AudioCodecRefused(const tagMEDIA_AUDIO_CHAN_PARAMS &rstCodec, const char *pszOp)
{
    return CodecRefused(*this, rstCodec, pszOp);
}

bool CMediaSession::AudioCodecRefused(const tagMEDIA_AUDIO_STREAM_PARAMS &rstCodec,
                                      const char *pszOp)
{
    return CodecRefused(*this, rstCodec, pszOp);
}

std::string CMediaSession::AudioCodecReported(bool bSend)
{
    MediaLocker lock(m_Mutex);
    if (bSend) {
        return m_pAudioParams->m_bEncoderOpen != 0 ? m_strSendCodecOnWire
                                                   : m_pAudioParams->m_Encoder.m_strCodecName;
    }
    return m_pAudioParams->m_bDecoderOpen != 0 ? m_strRecvCodecOnWire
                                               : m_pAudioParams->m_Decoder.m_strCodecName;
}

void CMediaSession::CopyVideoEncoderParams(const tagMEDIA_VIDEO_STREAM_PARAMS *pstVideo,
                                           uint32_t uiBitRate, CMediaVideoCodec *pEncoder)
{
    if (!BothGiven(pstVideo, pEncoder)) {
        return;
    }
    CopyVideoCodecCommon(*this, *pstVideo, uiBitRate, pEncoder);
    pEncoder->m_uiFrameWidth = pstVideo->uiWidth;
    pEncoder->m_uiFrameHeight = pstVideo->uiHeight;
    pEncoder->m_uiFrameRate = pstVideo->uiFrameRate;
    pEncoder->m_uiStreamOption = pstVideo->uiFrameRateMode; /* the minimum frame rate word */
    pEncoder->m_uiExt6 = pstVideo->uiEncParam;
}

void CMediaSession::CopyVideoDecoderParams(const tagMEDIA_VIDEO_STREAM_PARAMS *pstVideo,
                                           uint32_t uiBitRate, CMediaVideoCodec *pDecoder)
{
    if (!BothGiven(pstVideo, pDecoder)) {
        return;
    }
    CopyVideoCodecCommon(*this, *pstVideo, uiBitRate, pDecoder);
    // The host's count is not trusted: the lists hold MEDIA_DEC_PT_NUM entries.
    uint16_t usPtNum = pstVideo->usDecPtNum;
    if (usPtNum > MEDIA_DEC_PT_NUM) {
        MEDIASERVICE_LOG(E_LOG_WARNING, "usDecPtNum %u cut to %u", static_cast<uint32_t>(usPtNum),
                         static_cast<uint32_t>(MEDIA_DEC_PT_NUM));
        usPtNum = MEDIA_DEC_PT_NUM;
    }
    pDecoder->m_usPtNum = usPtNum;
    MEDIASERVICE_LOG(E_LOG_INFO, "pVideoDeCoder->m_usPtNum %u", static_cast<uint32_t>(usPtNum));
    for (uint16_t i = 0; i < usPtNum; ++i) {
        const tagMEDIA_VIDEO_DEC_PT &stPt = pstVideo->astDecPt[i];
        pDecoder->m_ausPtCodecType[i] = static_cast<uint16_t>(stPt.uiCodecType);
        pDecoder->m_ausPt[i] = stPt.usPayloadType;
        pDecoder->m_ausPtProfile[i] = stPt.usProfile;
        pDecoder->m_auiPtParam1[i] = stPt.uiParam1;
        pDecoder->m_auiPtParam2[i] = stPt.uiParam2;
        pDecoder->m_auiPtParam3[i] = stPt.uiParam3;
    }
}

uint32_t CMediaSession::IsAudioCodecChange(const CMediaAudioCodec *pOld,
                                           const CMediaAudioCodec *pNew)
{
    if (!BothGiven(pOld, pNew)) {
        return 0;
    }
    // The bit rate and bIsPositiveSeq are not compared.
    const bool bSame = pOld->m_enCodecType == pNew->m_enCodecType && pOld->m_uiPt == pNew->m_uiPt &&
                       pOld->m_uiSampleRate == pNew->m_uiSampleRate &&
                       pOld->m_uiPacketTime == pNew->m_uiPacketTime &&
                       pOld->m_bVad == pNew->m_bVad && pOld->m_bUse2833 == pNew->m_bUse2833 &&
                       pOld->m_ui2833Pt == pNew->m_ui2833Pt;
    return bSame ? 0 : 1;
}

uint32_t CMediaSession::IsSessionAudioCodecParamChange(const CMediaAudioParams *pOld,
                                                       const CMediaAudioParams *pNew)
{
    if (!BothGiven(pOld, pNew)) {
        return 0;
    }
    if (IsAudioCodecChange(&pOld->m_Encoder, &pNew->m_Encoder) != 0) {
        MEDIASERVICE_LOG(E_LOG_INFO, "Auido encoder change !");
        return 1;
    }
    if (IsAudioCodecChange(&pOld->m_Decoder, &pNew->m_Decoder) != 0) {
        MEDIASERVICE_LOG(E_LOG_INFO, "Auido decoder change !");
        return 1;
    }
    return 0;
}

uint32_t CMediaSession::IsVideoCodecFrameChange(const CMediaVideoCodec *pOld,
                                                const CMediaVideoCodec *pNew)
{
    if (!BothGiven(pOld, pNew)) {
        return 0;
    }
    return FirstDifference(kFrameFields, *pOld, *pNew);
}

uint32_t CMediaSession::IsVideoCodecKeyParamsChange(const CMediaVideoCodec *pOld,
                                                    const CMediaVideoCodec *pNew)
{
    if (!BothGiven(pOld, pNew)) {
        return 0;
    }
    return FirstDifference(kKeyFields, *pOld, *pNew);
}
