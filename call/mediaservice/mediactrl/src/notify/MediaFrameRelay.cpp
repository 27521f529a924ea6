// The frame relays that the video service calls once per rendered frame: each only loads its
// host slot and calls it (marked as a host callback), with no copy, lock or log line.
#include <atomic>

#include "MediaHostCall.h"
#include "MediaServiceImpl.h"
#include "MediaServiceLog.h"

namespace {
/* The host's frame callbacks; null at load, set by SetExRenderFrameCallBack. */
std::atomic<MEDIA_PFN_FRAME_CALLBACK> g_pfnLocalFrame{nullptr};
std::atomic<MEDIA_PFN_FRAME_CALLBACK> g_pfnRemoteFrame{nullptr};
std::atomic<MEDIA_PFN_FRAME_CALLBACK> g_pfnDataFrame{nullptr};

void Relay(const std::atomic<MEDIA_PFN_FRAME_CALLBACK> &slot, uint32_t uiWidth, uint32_t uiHeight,
           char *pcData, uint32_t uiDataLen)
{
    MEDIA_PFN_FRAME_CALLBACK pfnFrame = slot.load(std::memory_order_acquire);
    if (pfnFrame != nullptr) {
        MediaHostCallScope scope;
        pfnFrame(uiWidth, uiHeight, pcData, uiDataLen);
    }
}
}  // namespace

void CMediaService::SetExRenderFrameCallBack(MEDIA_PFN_FRAME_CALLBACK pfnLocal,
                                             MEDIA_PFN_FRAME_CALLBACK pfnRemote,
                                             MEDIA_PFN_FRAME_CALLBACK pfnData) const
{
    MEDIASERVICE_LOG(E_LOG_INFO, "local:%p remote:%p data:%p", reinterpret_cast<void *>(pfnLocal),
                     reinterpret_cast<void *>(pfnRemote), reinterpret_cast<void *>(pfnData));
    g_pfnLocalFrame.store(pfnLocal, std::memory_order_release);
    g_pfnRemoteFrame.store(pfnRemote, std::memory_order_release);
    g_pfnDataFrame.store(pfnData, std::memory_order_release);
}

void CMediaService::OnLocalFrameCallBack(uint32_t uiWidth, uint32_t uiHeight, char *pcData,
                                         uint32_t uiDataLen)
{
    Relay(g_pfnLocalFrame, uiWidth, uiHeight, pcData, uiDataLen);
}

void CMediaService::OnRemoteFrameCallBack(uint32_t uiWidth, uint32_t uiHeight, char *pcData,
                                          uint32_t uiDataLen)
{
    Relay(g_pfnRemoteFrame, uiWidth, uiHeight, pcData, uiDataLen);
}

void CMediaService::OnDataFrameCallBack(uint32_t uiWidth, uint32_t uiHeight, char *pcData,
                                        uint32_t uiDataLen)
{
    Relay(g_pfnDataFrame, uiWidth, uiHeight, pcData, uiDataLen);
}
