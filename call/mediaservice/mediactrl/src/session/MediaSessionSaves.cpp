// The session's saves of the audio and video services' statistics events: net information,
// MOS, codec names and bit rates, the video real-time records (single and multi-stream) and the
// TMMBR bandwidths, with the video send limit taken from the audio figures. Every save writes
// under m_Mutex, where the queries read.
#include <string.h>

#include "MediaAudio.h"
#include "MediaServiceLog.h"
#include "MediaSessionImpl.h"
#include "MediaVideo.h"

namespace {

// Words of the audio service's net information (140 bytes).
constexpr size_t kNetWords = 35;
constexpr size_t kNetDecNameAt = 96;
constexpr size_t kNameField = 32;

// The 200-byte video real-time record, by byte.
constexpr size_t kRtSize = 200;
constexpr size_t kRtEncText = 0;
constexpr size_t kRtEncProfile = 32;
constexpr size_t kRtEncWords = 36;
constexpr size_t kRtDecPt = 64;
constexpr size_t kRtDecProfileId = 68;
constexpr size_t kRtDecText = 70;
constexpr size_t kRtDecProfile = 102;
constexpr size_t kRtDecWords = 108;
constexpr size_t kRtDecProtocol = 140;
constexpr size_t kRtDecWidth = 144;
constexpr size_t kRtDecHeight = 148;
constexpr size_t kRtDecFrameRate = 152;
constexpr size_t kRtTailWords = 168;
constexpr size_t kProfileField = 4;

template <class T>
T At(const uint8_t *pucRecord, size_t offset)
{
    T value;
    memcpy(&value, pucRecord + offset, sizeof(value));
    return value;
}

template <size_t N>
void CopyText(char (&acDst)[N], const uint8_t *pucRecord, size_t offset, size_t field)
{
    MediaSessionCopyText(acDst, N, reinterpret_cast<const char *>(pucRecord + offset), field);
}

}  // namespace

void MediaSessionCopyText(char *pDst, size_t dstSize, const char *pSrc, size_t srcSize)
{
    if (dstSize == 0) {
        return;
    }
    const size_t len = strnlen(pSrc, srcSize < dstSize - 1 ? srcSize : dstSize - 1);
    memcpy(pDst, pSrc, len);
    pDst[len] = '\0';
}

void CMediaSession::SessionSaveNetParam(const void *pvParam)
{
    if (pvParam == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "pvParam is NULL");
        return;
    }
    uint32_t w[kNetWords];
    memcpy(w, pvParam, sizeof(w));
    char acDecName[kNameField];
    CopyText(acDecName, static_cast<const uint8_t *>(pvParam), kNetDecNameAt, kNameField);

    MediaLocker lock(m_Mutex);
    m_uiNetInfo0 = w[0];
    m_uiNetInfo2 = w[2];
    m_uiNetInfo3 = w[3];
    // b6 and b13 hold the MOS (SessionSaveMosParam).
    uint32_t *b = m_pAudioParams->m_RTInfo.m_auiValue;
    b[0] = w[8];
    b[1] = w[4];
    b[2] = w[5];
    b[3] = w[11];
    b[4] = w[6];
    b[5] = w[7];
    b[7] = w[9];
    b[8] = w[0];
    b[9] = w[1];
    b[10] = w[11];
    b[11] = w[2];
    b[12] = w[3];
    b[14] = w[32];
    b[15] = w[33];
    b[16] = w[34];

    // What audio really sends: each packet goes out once per tunnel copy.
    CMediaAudioCodec &rEncoder = m_pAudioParams->m_Encoder;
    uint32_t uiSent = w[10];
    CAudio *pAudio = MediaSessionAudio();
    if (pAudio != nullptr && MediaHandleNow(m_pAudioHandle) != nullptr) {
        const int iCopies = pAudio->GetAudioPktRedNumInPxt(MediaHandleNow(m_pAudioHandle));
        if (iCopies != 0) {
            uiSent = static_cast<uint32_t>(iCopies) * w[10];
        }
    }
    SessionModifyVideoMaxSendBr(uiSent > rEncoder.m_uiBitRate ? uiSent - rEncoder.m_uiBitRate : 0);

    CMediaAudioCodec &rDecoder = m_pAudioParams->m_Decoder;
    rEncoder.m_uiNetFlag = w[14];
    rDecoder.m_uiNetFlag = w[15];
    const uint32_t uiPt = w[12];
    const uint32_t uiBitRate = w[13];
    if (uiPt != rDecoder.m_uiPt ||
        (uiPt == 9 && rDecoder.m_uiPt == 9 && uiBitRate != rDecoder.m_uiBitRate)) {
        MEDIASERVICE_LOG(E_LOG_INFO, "decpt:[%u]-->[%u] bandwidth:[%u]-->[%u]", rDecoder.m_uiPt,
                         uiPt, rDecoder.m_uiBitRate, uiBitRate);
        rDecoder.m_uiPt = uiPt;
        rDecoder.m_strCodecName = acDecName;
        rDecoder.m_uiBitRate = uiBitRate;
        rDecoder.m_enCodecType = static_cast<int32_t>(GetAudioProtoTypeByName(acDecName));
    }
}

void CMediaSession::SessionModifyVideoMaxSendBr(uint32_t uiBitRate)
{
    CVideo *pVideo = MediaSessionVideo();
    if (pVideo == nullptr || MediaHandleNow(m_pVideoHandle) == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "params is null, pVideo:%p, pVideoHandle:%p",
                         static_cast<void *>(pVideo), MediaHandleNow(m_pVideoHandle));
        return;
    }
    if (pVideo->SetModifyArsMaxBR(MediaHandleNow(m_pVideoHandle), uiBitRate) != 0) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "SessionModifyVideoMaxSendBr fail");
    }
}

void CMediaSession::SessionSaveMosParam(const void *pvParam)
{
    if (pvParam == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "pvParam is NULL");
        return;
    }
    uint32_t uiBits;
    memcpy(&uiBits, pvParam, sizeof(uiBits));
    MediaLocker lock(m_Mutex);
    memcpy(&m_fMos, &uiBits, sizeof(m_fMos));
    m_pAudioParams->m_RTInfo.m_auiValue[6] = uiBits;
    m_pAudioParams->m_RTInfo.m_auiValue[13] = uiBits;
}

void CMediaSession::SessionSaveCodecParam(const void *pvParam)
{
    if (pvParam == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "pvParam is NULL");
        return;
    }
    // The raiser's record is only read: at most 31 characters of bytes 4 to 35.
    char acName[kNameField];
    CopyText(acName, static_cast<const uint8_t *>(pvParam), 4, kNameField);
    MediaLocker lock(m_Mutex);
    m_strAudioCodecName = acName;
}

void CMediaSession::SessionSaveAudioParams(const void *pvParam)
{
    if (pvParam == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "pvParam is NULL");
        return;
    }
    uint32_t uiBitRate;
    memcpy(&uiBitRate, pvParam, sizeof(uiBitRate));
    MediaLocker lock(m_Mutex);
    m_pAudioParams->m_Encoder.m_uiBitRate = uiBitRate;
}

namespace {

// The real-time block and the decoder of one video from a 200-byte record; the main video
// also keeps the record's last words. True when the decoder changed.
struct RtDecoderChange {
    uint32_t uiOldProfile, uiOldFrameRate, uiOldPt;
    int iOldProtocol;
};

bool SaveVideoRT(const uint8_t *r, bool bMain, CMediaVideoParams *pParams, RtDecoderChange *pOld)
{
    CMediaVideoRTInfo &rt = pParams->m_RTInfo;
    CopyText(rt.m_acEncFrameSize, r, kRtEncText, kNameField);
    CopyText(rt.m_acEncProfile, r, kRtEncProfile, kProfileField);
    memcpy(rt.m_auiEnc, r + kRtEncWords, sizeof(rt.m_auiEnc));
    CopyText(rt.m_acDecFrameSize, r, kRtDecText, kNameField);
    CopyText(rt.m_acDecProfile, r, kRtDecProfile, kProfileField);
    memcpy(rt.m_auiDec, r + kRtDecWords, sizeof(rt.m_auiDec));
    if (bMain) {
        memcpy(rt.m_auiTail, r + kRtTailWords, sizeof(rt.m_auiTail));
    }
    CMediaVideoCodec &rDec = pParams->m_Decoder;
    const uint32_t uiPt = At<uint32_t>(r, kRtDecPt);
    if (uiPt == 0 || uiPt == rDec.m_uiPayloadType) {
        return false;
    }
    pOld->uiOldProfile = rDec.m_usProfile;
    pOld->uiOldFrameRate = rDec.m_uiFrameRate;
    pOld->uiOldPt = rDec.m_uiPayloadType;
    pOld->iOldProtocol = static_cast<int>(rDec.m_enProtocol);
    rDec.m_uiPayloadType = uiPt;
    rDec.m_usProfile = At<uint16_t>(r, kRtDecProfileId);
    rDec.m_enProtocol = static_cast<_ENUM_VIDEO_RPOTOCOL_TYPE>(At<uint16_t>(r, kRtDecProtocol));
    rDec.m_uiFrameWidth = At<uint32_t>(r, kRtDecWidth);
    rDec.m_uiFrameHeight = At<uint32_t>(r, kRtDecHeight);
    rDec.m_uiFrameRate = At<uint32_t>(r, kRtDecFrameRate);
    return true;
}

}  // namespace

void CMediaSession::SessionSaveVideoRTParam(const void *pvParam)
{
    if (pvParam == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "pvParam is NULL");
        return;
    }
    MediaLocker lock(m_Mutex);
    if (m_pVideoParams->m_Encoder.m_uiExt4 != 0) {
        MEDIASERVICE_LOG(E_LOG_INFO, "changed to SVC, so return!");
        return;
    }
    RtDecoderChange old;
    if (SaveVideoRT(static_cast<const uint8_t *>(pvParam), true, m_pVideoParams, &old)) {
        const CMediaVideoCodec &d = m_pVideoParams->m_Decoder;
        MEDIASERVICE_LOG(E_LOG_INFO,
                         "sessid[%u]: decoder profile[%u]->[%u] framesize->[%u] X [%u] framerate "
                         "[%u]->[%u] decpt is [%u]->[%u] decprotocol is [%d]->[%d]!",
                         m_ulSessionId, old.uiOldProfile, static_cast<uint32_t>(d.m_usProfile),
                         d.m_uiFrameWidth, d.m_uiFrameHeight, old.uiOldFrameRate, d.m_uiFrameRate,
                         old.uiOldPt, d.m_uiPayloadType, old.iOldProtocol,
                         static_cast<int>(d.m_enProtocol));
    }
}

void CMediaSession::SessionSaveSecondVideoRTParam(const void *pvParam)
{
    if (pvParam == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "pvParam is NULL");
        return;
    }
    MediaLocker lock(m_Mutex);
    RtDecoderChange old;
    if (SaveVideoRT(static_cast<const uint8_t *>(pvParam), false, m_pDataParams, &old)) {
        const CMediaVideoCodec &d = m_pDataParams->m_Decoder;
        MEDIASERVICE_LOG(E_LOG_INFO,
                         "sessid[%u]: aux decoder profile[%u]->[%u] framesize->[%u] X [%u] "
                         "framerate [%u]->[%u] decpt is [%u]->[%u] decprotocol is [%d]->[%d]!",
                         m_ulSessionId, old.uiOldProfile, static_cast<uint32_t>(d.m_usProfile),
                         d.m_uiFrameWidth, d.m_uiFrameHeight, old.uiOldFrameRate, d.m_uiFrameRate,
                         old.uiOldPt, d.m_uiPayloadType, old.iOldProtocol,
                         static_cast<int>(d.m_enProtocol));
    }
}

void CMediaSession::SessionSaveSvcVideoRTParam(const void *pvParam)
{
    if (pvParam == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "pvParam is NULL");
        return;
    }
    MediaLocker lock(m_Mutex);
    if (m_pVideoParams->m_Encoder.m_uiExt4 == 0) {
        return;
    }
    for (size_t k = 0; k < MMV_SVC_DOWN_STREAM_NUM; ++k) {
        const uint8_t *r = static_cast<const uint8_t *>(pvParam) + k * kRtSize;
        tagMediaSvcStatSlot slot;
        memset(&slot, 0, sizeof(slot));
        CopyText(slot.acSendFrameSize, r, kRtEncText, kNameField);
        CopyText(slot.acRecvFrameSize, r, kRtDecText, kNameField);
        CopyText(slot.acSendProfile, r, kRtEncProfile, kProfileField);
        CopyText(slot.acRecvProfile, r, kRtDecProfile, kProfileField);
        for (size_t i = 0; i < sizeof(slot.kRecordWord); ++i) {
            slot.auiWord[i] = At<uint32_t>(r, 4u * slot.kRecordWord[i]);
        }
        memcpy(m_pVideoParams->m_aucSvcStatistic[k], &slot, sizeof(slot));
    }
}

void CMediaSession::SessionSaveVideoTmmbrBandWidth(const void *pvParam)
{
    if (pvParam == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "pvParam is null!");
        return;
    }
    uint32_t w[3];
    memcpy(w, pvParam, sizeof(w));
    MediaLocker lock(m_Mutex);
    CMediaVideoParams *pParams = w[0] == 3 || w[0] == 4 ? m_pVideoParams : m_pDataParams;
    pParams->m_uiTmmbrBandWidth = w[2];
}
