// The host's direct callbacks besides the frames: coder actions, decode successes, the three
// signals of the auxiliary stream and a picture taken. The slots are atomic words, written by
// the host's thread and loaded once per relay on the calling service thread, without a lock.
#include <atomic>

#include "MediaHostCall.h"
#include "MediaServiceImpl.h"
#include "MediaServiceLog.h"

namespace {
std::atomic<MEDIA_PFN_CODER_ACTION_CALLBACK> g_pfnCoderHandleActionCallback{nullptr};
std::atomic<MEDIA_PFN_DEC_SUCC_CALLBACK> g_pfnDecoderSuccCallback{nullptr};
std::atomic<MEDIA_PFN_ZENTA_IFRAME_CALLBACK> g_pfnZentaIFrameCallBack{nullptr};
std::atomic<MEDIA_PFN_ZENTA_PAIR_CALLBACK> g_pfnZentaSecCapsCallBack{nullptr};
std::atomic<MEDIA_PFN_ZENTA_PAIR_CALLBACK> g_pfnZentaMtuCallBack{nullptr};
std::atomic<MEDIA_PFN_PICTURE_CALLBACK> g_pfnTakePictureCallBack{nullptr};

/* Calls a host callback loaded from its slot, when set, and logs its failure; always 0. */
template <class Fn, class... Args>
int CallHost(Fn pfnCallback, const char *pszSlot, Args... args)
{
    if (pfnCallback == nullptr) {
        return 0;
    }
    MediaHostCallScope scope;
    int iRet = pfnCallback(args...);
    if (iRet != 0) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "%s fail, iRet : %d", pszSlot, iRet);
    }
    return 0;
}
}  // namespace

void CMediaService::SetCoderHandleActionCallback(MEDIA_PFN_CODER_ACTION_CALLBACK pfnCallback) const
{
    g_pfnCoderHandleActionCallback.store(pfnCallback, std::memory_order_release);
}

void CMediaService::SetDecoderSuccCallback(MEDIA_PFN_DEC_SUCC_CALLBACK pfnCallback) const
{
    g_pfnDecoderSuccCallback.store(pfnCallback, std::memory_order_release);
}

void CMediaService::SetZentaIFrameCallBack(MEDIA_PFN_ZENTA_IFRAME_CALLBACK pfnCallback) const
{
    g_pfnZentaIFrameCallBack.store(pfnCallback, std::memory_order_release);
}

void CMediaService::SetZentaSecCapsCallBack(MEDIA_PFN_ZENTA_PAIR_CALLBACK pfnCallback) const
{
    g_pfnZentaSecCapsCallBack.store(pfnCallback, std::memory_order_release);
}

void CMediaService::SetZentaMtuCallBack(MEDIA_PFN_ZENTA_PAIR_CALLBACK pfnCallback) const
{
    g_pfnZentaMtuCallBack.store(pfnCallback, std::memory_order_release);
}

void CMediaService::SetTakePictureCallBack(MEDIA_PFN_PICTURE_CALLBACK pfnCallback) const
{
    g_pfnTakePictureCallBack.store(pfnCallback, std::memory_order_release);
}

void CMediaService::ConvertMediaType2ChannelType(_tagMediaCoderInfo *pstInfo,
                                                 _EN_MMV_MEDIATYPE enMediaType)
{
    switch (enMediaType) {
    case MMV_MEDIATYPE_VIDEO:
        pstInfo->uiChannelType = 1;
        pstInfo->uiCoderCode = 0;
        break;
    case MMV_MEDIATYPE_DATA:
        pstInfo->uiChannelType = 2;
        pstInfo->uiCoderCode = 1;
        break;
    case MMV_MEDIATYPE_KIND3:
        pstInfo->uiChannelType = 3;
        pstInfo->uiCoderCode = 4;
        break;
    case MMV_MEDIATYPE_KIND4:
        pstInfo->uiChannelType = 2;
        pstInfo->uiCoderCode = 3;
        break;
    default:
        MEDIASERVICE_LOG(E_LOG_ERROR, "unsupport media type:%d", static_cast<int>(enMediaType));
        pstInfo->uiChannelType = 5;
        pstInfo->uiCoderCode = 4;
        break;
    }
}

/* A null record is dropped like an unset slot. */
int CMediaService::OnCoderHandleActionCallback(uint32_t ulValue, tagMMVCODECINFO *pstInfo)
{
    MEDIA_PFN_CODER_ACTION_CALLBACK pfnCoder =
        g_pfnCoderHandleActionCallback.load(std::memory_order_acquire);
    if (pfnCoder == nullptr || pstInfo == nullptr) {
        return 0;
    }
    _tagMediaCoderInfo stInfo = {};
    ConvertMediaType2ChannelType(&stInfo, static_cast<_EN_MMV_MEDIATYPE>(pstInfo->uiMediaType));
    stInfo.uiParam1 = pstInfo->uiParam1;
    stInfo.uiParam2 = pstInfo->uiParam2;
    stInfo.uiParam3 = pstInfo->uiParam3;
    stInfo.uiParam4 = pstInfo->uiParam4;
    return CallHost(pfnCoder, "g_pfnCoderHandleActionCallback", ulValue, &stInfo);
}

int CMediaService::OnDecoderSuccCallback(uint32_t ulValue, tagMMVDECODECSUCCINFO *pstInfo)
{
    MEDIA_PFN_DEC_SUCC_CALLBACK pfnDecSucc =
        g_pfnDecoderSuccCallback.load(std::memory_order_acquire);
    if (pfnDecSucc == nullptr || pstInfo == nullptr) {
        return 0;
    }
    _tagMediaDecSuccInfo stInfo = {pstInfo->uiParam0, pstInfo->uiParam1, pstInfo->uiParam2,
                                   pstInfo->uiParam3};
    return CallHost(pfnDecSucc, "g_pfnDecoderSuccCallback", ulValue, &stInfo);
}

int CMediaService::OnZentaIFrameCallBack(uint32_t ulValue)
{
    return CallHost(g_pfnZentaIFrameCallBack.load(std::memory_order_acquire),
                    "g_pfnZentaIFrameCallBack", ulValue);
}

int CMediaService::OnZentaSecCapsCallBack(uint32_t ulValue1, uint32_t ulValue2)
{
    return CallHost(g_pfnZentaSecCapsCallBack.load(std::memory_order_acquire),
                    "g_pfnZentaSecCapsCallBack", ulValue1, ulValue2);
}

int CMediaService::OnZentaMtuCallBack(uint32_t ulValue1, uint32_t ulValue2)
{
    return CallHost(g_pfnZentaMtuCallBack.load(std::memory_order_acquire), "g_pfnZentaMtuCallBack",
                    ulValue1, ulValue2);
}
void CMediaService::OnTakePictureCallBack(uint32_t ulValue1, uint32_t ulValue2, uint32_t ulValue3,
                                          char *pcData)
{
    MEDIA_PFN_PICTURE_CALLBACK pfnPicture =
        g_pfnTakePictureCallBack.load(std::memory_order_acquire);
    if (pfnPicture != nullptr) {
        pfnPicture(ulValue1, ulValue2, ulValue3, pcData);
    }
}
