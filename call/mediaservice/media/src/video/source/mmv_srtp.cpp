// SRTP of a video stream, per direction: the host's parameters become the engine SRTP record of
// the multi-stream SRTP table, which holds the sessions of every stream of that direction.
//
// A direction that was asked for and has no session (its creation failed, or an update dropped
// the old ones first) stays on: its packets are dropped rather than sent or taken in clear, until
// an enable succeeds or the direction is disabled.

#include <cstring>

#include "mmv_service.h"
#include "mmv_stream.h"

namespace {

// Engine values of the fields the record maps; anything else becomes 0 (none).
constexpr uint32_t kCipherAesCm128 = 1;
constexpr uint32_t kAuthHmacSha1 = 3;
// Replay window of the sources that send media (camera, picture, data); others keep libsrtp's.
constexpr uint32_t kReplayWindow = 4096;
constexpr uint32_t kKeyMaterialEnd = 1;  // the word after the 32 bytes of key material

uint32_t *DirectionFlag(tagMMVINSTANCE *pstMmv, uint32_t bSend)
{
    return bSend != 0 ? &pstMmv->bSrtpSendEnable : &pstMmv->bSrtpRecvEnable;
}

}  // namespace

void MmvSrtpRecvAtOpen(tagMMVINSTANCE *pstMmv, uint32_t bSrtp)
{
    const uint32_t state = MmvFlagGet(&pstMmv->bSrtpRecvEnable);
    if (bSrtp != 0 && state == MMV_SRTP_OFF) {
        MmvFlagSet(&pstMmv->bSrtpRecvEnable, MMV_SRTP_PENDING);
    } else if (bSrtp == 0 && state == MMV_SRTP_PENDING) {
        MmvFlagSet(&pstMmv->bSrtpRecvEnable, MMV_SRTP_OFF);
    }
}

void MmvFillSrtpParams(_ZEV_V_SRTP_PARAMS *pstOut, const tagMMVSRTPPARAMS *pstIn,
                       uint32_t enCaptureType)
{
    memset(pstOut, 0, sizeof(*pstOut));
    pstOut->uiCipherType = pstIn->uiCipherType == kCipherAesCm128 ? kCipherAesCm128 : 0;
    pstOut->uiCipherKeyLen = pstIn->uiKeyLen;
    pstOut->uiAuthType = pstIn->uiAuthType == kAuthHmacSha1 ? kAuthHmacSha1 : 0;
    pstOut->uiAuthKeyLen = pstIn->uiAuthKeyLen;
    pstOut->uiAuthTagLen = pstIn->uiAuthTagLen;
    // The key length is the host's word: at most the 32 bytes of key material are copied. A longer
    // length stays in the record, where the SRTP table refuses it.
    size_t keyBytes = pstIn->uiKeyLen < SRTP_KEY_COPY ? pstIn->uiKeyLen : SRTP_KEY_COPY;
    memcpy(pstOut->aucKey, pstIn->aucKey, keyBytes);
    memcpy(pstOut->aucKey + SRTP_KEY_COPY, &kKeyMaterialEnd, sizeof(kKeyMaterialEnd));
    // The MKI carries the value big-endian in its whole length (RFC 3711 3.1, RFC 4568 "|1:4"),
    // as the far end reads it. A length above 16 is left for the SRTP table to refuse.
    pstOut->uiMkiLen = pstIn->uiMkiLen;
    if (pstIn->uiMkiLen <= sizeof(pstOut->aucMki)) {
        uint32_t value = pstIn->uiMkiValue;
        for (uint32_t i = pstIn->uiMkiLen; i > 0 && value != 0; i--) {
            pstOut->aucMki[i - 1] = static_cast<uint8_t>(value);
            value >>= 8;
        }
    }
    const bool media = enCaptureType == MMV_CAPTURE_CAMERA ||
                       enCaptureType == MMV_CAPTURE_PICTURE || enCaptureType == MMV_CAPTURE_DATA;
    pstOut->uiWindowSize = media ? kReplayWindow : 0;
}

extern "C" {

ZEV_SVC_VIDEO_API uint32_t mmvEnableSvcSrtp(tagMMVINSTANCE *pstMmv,
                                            const _ZEV_V_SRTP_PARAMS *pstParams, uint32_t bSend,
                                            uint32_t bUpdate)
{
    MMV_LOG_INFO("Enter, bSend:%d", bSend);
    if (pstMmv == nullptr || pstParams == nullptr) {
        return 1;
    }
    uint32_t *flag = DirectionFlag(pstMmv, bSend);
    uint32_t state = MmvFlagGet(flag);
    if (state == MMV_SRTP_ON && bUpdate == 0) {
        MMV_LOG_INFO("Leave");
        return 0;
    }
    // Pending has no sessions of its own to drop.
    if (state != MMV_SRTP_OFF && state != MMV_SRTP_PENDING) {
        MMV_LOG_INFO("ZEV_DisableSvcSrtp: bisend=%d", bSend);
        ZEV_DisableSvcSrtp(static_cast<int>(bSend));
    }
    int ret = ZEV_EnableSvcSrtp(pstParams, static_cast<int>(bSend));
    if (ret != 0) {
        MMV_LOG_ERR("err>ZEV_EnableSvcSrtp:ret(%u)", static_cast<uint32_t>(ret));
        // SRTP was asked for: the direction stays on, so nothing leaves or enters in clear.
        MmvFlagSet(flag, MMV_SRTP_ON_NO_SESSION);
        return 1;
    }
    MmvFlagSet(flag, MMV_SRTP_ON);
    MMV_LOG_INFO("Leave");
    return 0;
}

ZEV_SVC_VIDEO_API uint32_t mmvDisableSvcSrtp(tagMMVINSTANCE *pstMmv, uint32_t bSend)
{
    MMV_LOG_INFO("Enter, bSend:%d", bSend);
    if (pstMmv == nullptr) {
        return 1;
    }
    int ret = ZEV_DisableSvcSrtp(static_cast<int>(bSend));
    if (ret != 0) {
        MMV_LOG_ERR("err>ZEV_DisableSvcSrtp:ret(%u)", static_cast<uint32_t>(ret));
        return 1;
    }
    MmvFlagSet(DirectionFlag(pstMmv, bSend), MMV_SRTP_OFF);
    MMV_LOG_INFO("Leave");
    return 0;
}

ZEV_SVC_VIDEO_API uint32_t MMVEnableSrtpInfo(void *hMmv, tagMMVSRTPPARAMS *pstSrtpParams,
                                             uint32_t bIsSend)
{
    if (g_bMmvInited.load() == 0) {
        MMV_LOG_ERR("mmv is uninit!");
        return 2;
    }
    if (hMmv == nullptr || pstSrtpParams == nullptr) {
        MMV_LOG_ERR("hMmv or pstSrtpParams is null!");
        return 4;
    }
    MMV_LOG_INFO("MMVEnableSrtpInfo(%p,%p) bIsSend(%d) updateflag(%d)", hMmv,
                 static_cast<void *>(pstSrtpParams), bIsSend, pstSrtpParams->bIsChanged);
    if (CheckInstance(hMmv) == 0) {
        MMV_LOG_ERR("can not find the instance!");
        return 1;
    }
    auto *pstMmv = static_cast<tagMMVINSTANCE *>(hMmv);
    auto *record = static_cast<_ZEV_V_SRTP_PARAMS *>(
        OSAK_MemMallocS(sizeof(_ZEV_V_SRTP_PARAMS), 0, __LINE__, __FILE__));
    if (record == nullptr) {
        MMV_LOG_ERR("err>OSAK_MemMallocSetNull ZEV_V_SRTP_PARAMS err.");
        return 1;
    }
    MmvFillSrtpParams(record, pstSrtpParams, MmvCaptureType(pstMmv));
    uint32_t ret = mmvEnableSvcSrtp(pstMmv, record, bIsSend, pstSrtpParams->bIsChanged);
    // The record holds the master key: it is wiped before it goes back to the heap.
    nuv_memset_s(record, sizeof(*record), 0, sizeof(*record));
    OSAK_MemFreeD(record, __LINE__, __FILE__);
    MMV_LOG_INFO("RETURN");
    return ret;
}

static uint32_t DisableDirection(void *hMmv, uint32_t bSend)
{
    if (g_bMmvInited.load() == 0) {
        MMV_LOG_ERR("mmv is uninit!");
        return 2;
    }
    if (hMmv == nullptr) {
        MMV_LOG_ERR("hMmv is null!");
        return 4;
    }
    if (CheckInstance(hMmv) == 0) {
        MMV_LOG_ERR("can not find the instance!");
        return 1;
    }
    // A failed disable keeps the direction on; the host is told 0 all the same.
    mmvDisableSvcSrtp(static_cast<tagMMVINSTANCE *>(hMmv), bSend);
    MMV_LOG_INFO("RETURN");
    return 0;
}

ZEV_SVC_VIDEO_API uint32_t MMVDisableSrtpSend(void *hMmv)
{
    MMV_LOG_INFO("MMVDisableSrtpSend(%p)", hMmv);
    return DisableDirection(hMmv, 1);
}

ZEV_SVC_VIDEO_API uint32_t MMVDisableSrtpRecv(void *hMmv)
{
    MMV_LOG_INFO("MMVDisableSrtpRecv(%p)", hMmv);
    return DisableDirection(hMmv, 0);
}

}  // extern "C"
