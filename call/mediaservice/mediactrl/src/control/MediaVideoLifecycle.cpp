// Video control: the life of one video stream. Pre-open, handle and post-close calls go to the
// video service on the caller's thread; the stream's open and close are posted to the video
// thread, and a close waits until its handler has run there.
#include <string.h>

#include "MediaCloseWait.h"
#include "MediaHandleWord.h"
#include "MediaPost.h"
#include "MediaPreOpen.h"
#include "MediaServiceLog.h"
#include "MediaVideo.h"
#include "MediaVideoParams.h"
#include "Media_callfunc_video.h"
#include "nuv_os_adapter.h"

std::atomic<uint32_t> g_uiVideoCloseFlag{0};

namespace {

constexpr MEDIA_PFN_ASYN_CALL kPost = &CVideo::VideoAsynMsgCall;

// Built with the library (not at the first close): it outlives the stop that runs at exit.
CMediaCloseWait g_videoCloseWaits;

/* The flag of Stop and Close that stops the encoder: the auxiliary object then keeps the path
 * open with keep-alive packets. */
constexpr uint32_t kEncoderStopFlag = 4;

bool NoHandleIn(void **phHandle)
{
    if (phHandle != nullptr && *phHandle != nullptr) {
        return false;
    }
    MEDIASERVICE_LOG(E_LOG_ERROR, "%s PTR is Null.", "*pHandle");
    return true;
}

}  // namespace

CMediaCloseWait &CVideo::CloseWaits()
{
    return g_videoCloseWaits;
}

int CVideo::PreOpen(CMediaVideoParams *pParams)
{
    if (pParams == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "Input param is null");
        return -1;
    }
    CMediaTransAddr &rAddr = pParams->m_Trans.m_LocalAddr;
    if (rAddr.m_strIp.empty()) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "ip addr empty!");
        return -1;
    }
    if (rAddr.m_usPortRangeStart == 0) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "Input param invalid, video port : %d",
                         rAddr.m_usPortRangeStart);
        return 0;
    }
    tagMMVPREOPENPARAMS stPreOpen;
    memset(&stPreOpen, 0, sizeof(stPreOpen));
    (void)nuv_strcpy_s(stPreOpen.acLocalIp, sizeof(stPreOpen.acLocalIp), rAddr.m_strIp.c_str());
    stPreOpen.usPort = rAddr.m_usPortRangeStart;
    stPreOpen.uiAddrExt = rAddr.m_uiAddrExt;
    stPreOpen.uiFixed = kPreOpenFixed;
    stPreOpen.uiPortRange = PreOpenPortCount(rAddr);
    stPreOpen.bMainVdieo = pParams->m_uiStreamKind == 0 ? 1 : 0;
    MEDIASERVICE_LOG(E_LOG_INFO, "ip address: %s", MaskedAddr(rAddr.m_strIp.c_str()).ac);

    auto pfnPreOpen = pfnMMVPreOpen;
    if (pfnPreOpen == nullptr) {
        MEDIASERVICE_LOG_NOT_FOUND("MMVPreOpen");
    } else {
        uint32_t ulResult = pfnPreOpen(&stPreOpen);
        if (ulResult != 0) {
            MEDIASERVICE_LOG(E_LOG_ERROR, "---MMVPreOpen fail, mmvResult:%u.\n", ulResult);
            return -1;
        }
    }
    PreOpenWriteBack(&rAddr, stPreOpen.usPort, stPreOpen.acLocalIp);
    MEDIASERVICE_LOG(E_LOG_INFO, "video rtp port:%d, rtcp port:%d, addr:%s", rAddr.m_usRtpPort,
                     rAddr.m_usRtcpPort, MaskedAddr(rAddr.m_strIp.c_str()).ac);
    return 0;
}

uint32_t CVideo::PostClose()
{
    vidStopRTPKeepAliveThread();
    return MediaServiceCall(pfnMMVPostClose, "MMVPostClose", 0);
}

int CVideo::OpenVideoHandle(void **phHandle)
{
    MEDIASERVICE_LOG(E_LOG_INFO, "call MMVOpenChannel");
    if (phHandle == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "%s PTR is Null.", "pHandle");
        return -1;
    }
    // Unbound, no handle comes back unless the variable held one.
    uint32_t ulResult = MediaServiceCall(pfnMMVOpenChannel, "MMVOpenChannel", 0, phHandle);
    if (ulResult != 0 || *phHandle == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "Open Channel Error");
        return -1;
    }
    return 0;
}

int CVideo::CloseVideoHandle(void **phHandle)
{
    if (NoHandleIn(phHandle)) {
        return -1;
    }
    MEDIASERVICE_LOG(E_LOG_DEBUG, "call MMVCloseChannel");
    // The channel is freed on the video thread, behind whatever work another host thread queued
    // there for it (a camera change, a window table, an up-stream update): that work runs before
    // the free, and work queued later finds the channel gone. Without a video thread to queue
    // on, nothing else runs for it and it goes here.
    if (CMediaMsg::IsMainVideoThread() ||
        !MediaQueuedClose(kPost, &CVideo::vidCloseHandle, *phHandle, CloseWaits(),
                          m_uiCloseBoundMs.load(), &CMediaMsg::IsVideoThreadAlive)) {
        if (MediaServiceCall(pfnMMVCloseChannel, "MMVCloseChannel", 0, *phHandle) != 0) {
            MEDIASERVICE_LOG(E_LOG_WARNING, "warn>MMVCloseChannel fail!");
        }
    }
    MediaHandleSet(phHandle, nullptr);
    return 0;
}

int CVideo::Open(void **phHandle, CMediaVideoParams *pParams)
{
    return Open(phHandle, pParams, 0xFFFFFFFFu);
}

int CVideo::Open(void **, CMediaVideoParams *, uint32_t)
{
    return 0;
}

int CVideo::OpenStream(void **phHandle, CMediaVideoParams *pParams)
{
    if (pParams == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "%s PTR is Null.", "pParams");
        return -1;
    }
    tagMMVOPENPARAMS stParams;
    InitMMVOpenParamsRecord(&stParams);
    pParams->Copy(&stParams, pParams);
    if (NoHandleIn(phHandle)) {
        return -1;
    }
    MEDIASERVICE_LOG(E_LOG_INFO, "Open Video Channel handle:%p", static_cast<void *>(phHandle));
    return MediaPostRecord(kPost, &CVideo::vidOpenStream, 0, 0, *phHandle, &stParams,
                           sizeof(stParams), "malloc pBodyBuf fail");
}

int CVideo::Start(void *hHandle, uint32_t uiValue)
{
    return MediaPostHandle(kPost, &CVideo::vidStartChan, hHandle, uiValue, 0);
}

int CVideo::Stop(void *hHandle, uint32_t uiFlags)
{
    int iResult = MediaPostHandle(kPost, &CVideo::vidStopChan, hHandle, uiFlags, 0);
    if ((uiFlags & kEncoderStopFlag) != 0 && m_uiKind != 0) {
        MEDIASERVICE_LOG(E_LOG_INFO, "Video Encoder stop !");
        vidStartRTPKeepAliveThread();
    }
    return iResult;
}

int CVideo::PostCloseAndWait(void **phHandle, MEDIA_PFN_POSTED pfnHandler, uint32_t uiFlags)
{
    // The close would run on this thread only after the wait for it; and the thread must not
    // wait for the mutex of a close that waits for it.
    if (CMediaMsg::IsMainVideoThread()) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "close refused on the video thread");
        return -1;
    }
    MediaLocker lock(m_Mutex);
    MEDIASERVICE_LOG(E_LOG_INFO, "enter m_pMediaVideoMutex!");
    if (NoHandleIn(phHandle)) {
        return -1;
    }
    return CloseWaits().PostAndWait(kPost, pfnHandler, *phHandle, uiFlags, m_uiCloseBoundMs.load(),
                                    "err>video Asyn msg send fail!",
                                    &CMediaMsg::IsVideoThreadAlive);
}

int CVideo::CloseStream(void **phHandle, uint32_t uiSrtpOff)
{
    MEDIASERVICE_TRACE("CloseStream");
    return PostCloseAndWait(phHandle, &CVideo::vidCloseStream, uiSrtpOff);
}

int CVideo::Close(void **phHandle, uint32_t uiFlags)
{
    MEDIASERVICE_TRACE("Close");
    if (PostCloseAndWait(phHandle, &CVideo::vidCloseChn, uiFlags) != 0) {
        return -1;
    }
    if ((uiFlags & kEncoderStopFlag) != 0 && m_uiKind != 0) {
        MEDIASERVICE_LOG(E_LOG_INFO, "Video Encoder close !");
        vidStartRTPKeepAliveThread();
    }
    return 0;
}
