// SRTP of a channel, per direction: the caller's crypto record turned into the engine's setting,
// with the MKI when one was negotiated.

#include <string.h>

#include "mma_channel.h"
#include "mma_error_ring.h"
#include "mma_log.h"
#include "mma_service.h"
#include "osak_mem.h"

namespace {

constexpr uint32_t kMaxKeyBytes = sizeof(static_cast<ZEV_SRTP_SETTING_STRU *>(nullptr)->aucKey);

int32_t Logged(int32_t iResult, const char *pszName, int32_t iChannel)
{
    MMACallZevInterfaceError(iResult, pszName);
    MMA_LOG_INFO("%s channel(%d) ret(%d)", pszName, static_cast<int>(iChannel),
                 static_cast<int>(iResult));
    return iResult;
}

void FillSetting(ZEV_SRTP_SETTING_STRU *pstOut, const tagMMASRTPPARAMS &in)
{
    pstOut->uiCipherType = in.uiCipherType == 1 ? 1 : 0;
    pstOut->uiCipherKeyLen = in.uiKeyLen;
    pstOut->uiAuthType = in.uiAuthType == 3 ? 3 : 0;
    pstOut->uiAuthKeyLen = in.uiAuthKeyLen;
    pstOut->uiRtpAuthTagLen = in.uiAuthTagLen;
    pstOut->uiRtcpAuthTagLen = in.uiAuthTagLen;
    uint32_t services = (in.uiCipherType == 1 ? 2u : 0u) + (in.uiAuthType == 3 ? 1u : 0u);
    pstOut->uiRtpSecServ = services;
    pstOut->uiRtcpSecServ = services;
    memcpy(pstOut->aucKey, in.aucKey, in.uiKeyLen);
}

// Enables one direction; true when the engine took the setting and, with an MKI, the MKI.
bool EnableDirection(tagMMAINSTANCE *pstMma, const ZEV_SRTP_SETTING_STRU &setting,
                     const ZEV_SRTP_MKI_STRU &mki, bool bMki, bool bSend)
{
    int32_t channel = pstMma->iChannel.load();
    int32_t ret =
        bSend ? Logged(ZEV_EnableSRTPSend(channel, &setting), "ZEV_EnableSRTPSend", channel)
              : Logged(ZEV_EnableSRTPReceive(channel, &setting), "ZEV_EnableSRTPReceive", channel);
    (bSend ? pstMma->bSendMki : pstMma->bRecvMki) = bMki ? 1 : 0;
    if (bMki && ret == 0) {
        ret = bSend
                  ? Logged(ZEV_EnableSRTPSendMKI(channel, &mki), "ZEV_EnableSRTPSendMKI", channel)
                  : Logged(ZEV_EnableSRTPRecvMKI(channel, &mki), "ZEV_EnableSRTPRecvMKI", channel);
    }
    return ret == 0;
}

}  // namespace

uint32_t EnableSrtpProcess(tagMMAINSTANCE *pstMma, const tagMMASRTPPARAMS *pstSrtpParams,
                           uint32_t bIsSend)
{
    if (pstMma == nullptr || pstSrtpParams == nullptr) {
        MMA_LOG_ERR("pstMma or pstSrtpParams is null!");
        return MMA_ERR_PARAM;
    }
    MMA_LOG_INFO("EnableSrtpProcess(%p, %p) bIsSend(%d) bIsChanged(%d)",
                 static_cast<void *>(pstMma), static_cast<const void *>(pstSrtpParams),
                 static_cast<int>(bIsSend), static_cast<int>(pstSrtpParams->bIsChanged));
    if (pstSrtpParams->uiKeyLen > kMaxKeyBytes) {
        MMA_LOG_ERR("err>key length %u is above %u", pstSrtpParams->uiKeyLen, kMaxKeyBytes);
        return MMA_ERR_PARAM;
    }
    ZEV_SRTP_SETTING_STRU *setting = static_cast<ZEV_SRTP_SETTING_STRU *>(
        OSAK_MemMallocS(sizeof(ZEV_SRTP_SETTING_STRU), 0, __LINE__, __FILE__));
    if (setting == nullptr) {
        MMA_LOG_ERR("err>OSAK_MemMallocSetNull ZEV_SRTP_SETTING_STRU fail.");
        return MMA_FAIL;
    }
    FillSetting(setting, *pstSrtpParams);
    bool useMki = pstSrtpParams->iMkiLen >= 1 && pstSrtpParams->iMkiValue >= 1;
    ZEV_SRTP_MKI_STRU mki = {static_cast<uint32_t>(useMki ? pstSrtpParams->iMkiLen : 0),
                             static_cast<uint8_t>(pstSrtpParams->iMkiValue & 0xFF)};
    uint32_t &on = bIsSend != 0 ? pstMma->bSrtpSendOn : pstMma->bSrtpRecvOn;
    uint32_t ret = MMA_OK;
    if (on == 0 || pstSrtpParams->bIsChanged != 0) {
        // A direction counts as on only once the engine took it, so a repeat retries a refusal.
        on = EnableDirection(pstMma, *setting, mki, useMki, bIsSend != 0) ? 1 : 0;
        ret = on != 0 ? MMA_OK : MMA_FAIL;
    }
    if (bIsSend == 0 && on != 0) {
        pstMma->bSrtpRecvPending.store(0);
    }
    // The key leaves no copy behind.
    volatile uint8_t *wipe = reinterpret_cast<volatile uint8_t *>(setting);
    for (size_t i = 0; i < sizeof(*setting); ++i) {
        wipe[i] = 0;
    }
    OSAK_MemFreeD(setting, __LINE__, __FILE__);
    return ret;
}

uint32_t DisableSrtpProcess(tagMMAINSTANCE *pstMma, uint32_t bIsSend)
{
    if (pstMma == nullptr) {
        MMA_LOG_ERR("pstMma is null!");
        return MMA_ERR_PARAM;
    }
    MMA_LOG_INFO("DisableSrtpProcess(%p)", static_cast<void *>(pstMma));
    MMA_LOG_INFO("bIsSend: %d.", static_cast<int>(bIsSend));
    int32_t channel = pstMma->iChannel.load();
    if (bIsSend != 0) {
        (void)Logged(ZEV_DisableSRTPSend(channel), "ZEV_DisableSRTPSend", channel);
        if (pstMma->bSendMki != 0) {
            (void)Logged(ZEV_DisableSRTPSendMKI(channel), "ZEV_DisableSRTPSendMKI", channel);
        }
        pstMma->bSrtpSendOn = 0;
    } else {
        // A channel opened with SRTP takes nothing in clear once its SRTP receive is off: the
        // close turns it off before it ends the receive thread, and the peer's protected packets
        // read in between would reach the engine as they came (its report as a malformed one).
        // The drop is raised first, and a packet that read the flag before waits for: then
        // the engine's receive goes off.
        pstMma->bSrtpRecvPending.store(pstMma->bRecvSrtpAsked);
        if (pstMma->bRecvSrtpAsked != 0) {
            MMAWaitRecvPasses(pstMma);
        }
        (void)Logged(ZEV_DisableSRTPReceive(channel), "ZEV_DisableSRTPReceive", channel);
        if (pstMma->bRecvMki != 0) {
            (void)Logged(ZEV_DisableSRTPRecvMKI(channel), "ZEV_DisableSRTPRecvMKI", channel);
        }
        pstMma->bSrtpRecvOn = 0;
    }
    return MMA_OK;
}

namespace {

uint32_t CheckSrtpCall(void *hMma, bool bRecordNull, const char *pszNullText)
{
    if (!MMAIsInited()) {
        MMA_LOG_ERR("mma is uninit!");
        return MMA_ERR_UNINIT;
    }
    if (hMma == nullptr || bRecordNull) {
        MMA_LOG_ERR("%s", pszNullText);
        return MMA_ERR_PARAM;
    }
    if (CheckInstance(hMma) == 0) {
        MMA_LOG_ERR("can not find the instance!");
        return MMA_FAIL;
    }
    return MMA_OK;
}

}  // namespace

extern "C" {

uint32_t MMAEnableSrtpInfo(void *hMma, tagMMASRTPPARAMS *pstSrtpParams, uint32_t bIsSend)
{
    MMA_LOG_INFO("MMAEnableSrtpInfo(%p, %p) bIsSend is %d", hMma,
                 static_cast<void *>(pstSrtpParams), static_cast<int>(bIsSend));
    uint32_t ret =
        CheckSrtpCall(hMma, pstSrtpParams == nullptr, "pstMma or pstSrtpParams is null!");
    if (ret != MMA_OK) {
        return ret;
    }
    ret =
        EnableSrtpProcess(static_cast<tagMMAINSTANCE *>(hMma), pstSrtpParams, bIsSend != 0 ? 1 : 0);
    if (ret != MMA_OK) {
        MMA_LOG_ERR("err>EnableSrtpProcess fail(%d).", static_cast<int>(ret));
    }
    return ret;
}

uint32_t MMADisableSrtpSend(void *hMma)
{
    uint32_t ret = CheckSrtpCall(hMma, false, "hMma is null!");
    return ret != MMA_OK ? ret : DisableSrtpProcess(static_cast<tagMMAINSTANCE *>(hMma), 1);
}

uint32_t MMADisableSrtpRecv(void *hMma)
{
    uint32_t ret = CheckSrtpCall(hMma, false, "hMma is null!");
    return ret != MMA_OK ? ret : DisableSrtpProcess(static_cast<tagMMAINSTANCE *>(hMma), 0);
}

uint32_t MMAEnableSecsInfo(void *hMma, uint8_t ucActualPT, void *pstSecsParams, uint32_t bIsSend)
{
    MMA_LOG_INFO("MMAEnableSecsInfo(%p, %p) ucActualPT is %d bIsSend is %d", hMma, pstSecsParams,
                 static_cast<int>(ucActualPT), static_cast<int>(bIsSend));
    return MMA_OK;
}

}  // extern "C"
