// Audio control: the life of one audio channel. Pre-open, handle, post-close and index calls go
// to the audio service on the caller's thread; open, start, stop and close are posted to the
// audio thread, and a close waits until its handler has run there.
#include <string.h>

#include <algorithm>

#include "MediaAudio.h"
#include "MediaAudioParams.h"
#include "MediaAudioPost.h"
#include "MediaCloseWait.h"
#include "MediaHandleWord.h"
#include "MediaPreOpen.h"
#include "MediaServiceLog.h"
#include "Media_callfunc_audio.h"
#include "nuv_os_adapter.h"

std::atomic<uint32_t> g_uiAudioCloseFlag{0};

namespace {

// Built with the library (not at the first close): it outlives the stop that runs at exit.
CMediaCloseWait g_audioCloseWaits;

}  // namespace

CMediaCloseWait &CAudio::CloseWaits()
{
    return g_audioCloseWaits;
}

int CAudio::PreOpen(CMediaAudioParams *pParams) const
{
    if (pParams == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "%s PTR is Null.", "params");
        return -1;
    }
    tagMMAPREOPENPARAMS stPreOpen;
    memset(&stPreOpen, 0, sizeof(stPreOpen));
    void *hPreOpen = nullptr;
    // The relay's local address when the session has an open channel already.
    bool bAlt = pParams->m_Trans.m_bUseLocalAddr2 != 0;
    MEDIASERVICE_LOG(E_LOG_INFO, "%s", bAlt ? "zobq audio start" : "local audio start");
    CMediaTransAddr &rAddr = bAlt ? pParams->m_Trans.m_LocalAddr2 : pParams->m_Trans.m_LocalAddr;
    if (rAddr.m_strIp.empty()) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "ip address empty!");
        return -1;
    }
    if (rAddr.m_usPortRangeStart == 0) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "Input param invalid, audio start port:%d",
                         rAddr.m_usPortRangeStart);
        return 0;
    }
    MEDIASERVICE_LOG(E_LOG_INFO, "ip address: %s", MaskedAddr(rAddr.m_strIp.c_str()).ac);

    (void)nuv_strcpy_s(stPreOpen.acLocalIp, sizeof(stPreOpen.acLocalIp), rAddr.m_strIp.c_str());
    stPreOpen.usPort = rAddr.m_usPortRangeStart;
    stPreOpen.ulAddrExt = rAddr.m_uiAddrExt;
    stPreOpen.ulFixed = kPreOpenFixed;
    stPreOpen.iRange = PreOpenPortCount(rAddr);
    stPreOpen.ulCallId = pParams->m_uiCallId;
    stPreOpen.ulPreOpenParam = pParams->m_uiPreOpenParam;

    auto pfnPreOpen = pfnMMAPreOpen;
    if (pfnPreOpen == nullptr) {
        MEDIASERVICE_LOG_NOT_FOUND("MMAPreOpen");
    } else {
        uint32_t ulResult = pfnPreOpen(&hPreOpen, &stPreOpen);
        if (ulResult != 0) {
            MEDIASERVICE_LOG(E_LOG_ERROR, "---MMAPreOpen fail, mmaResult:%u.\n", ulResult);
            return -1;
        }
    }
    (bAlt ? pParams->m_hPreOpenMmaAlt : pParams->m_hPreOpenMma) = hPreOpen;
    PreOpenWriteBack(&rAddr, stPreOpen.usPort, stPreOpen.acLocalIp);
    MEDIASERVICE_LOG(E_LOG_INFO, "audio rtp port:%d, rtcp port:%d, m_pHandle:%p, addr:%s",
                     rAddr.m_usRtpPort, rAddr.m_usRtcpPort, pParams->m_hPreOpenMma,
                     MaskedAddr(rAddr.m_strIp.c_str()).ac);
    return 0;
}

int CAudio::OpenAudioHandle(void **phHandle) const
{
    MEDIASERVICE_LOG(E_LOG_DEBUG, "call MMAOpenChannel");
    if (phHandle == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "%s PTR is Null.", "pHandle");
        return -1;
    }
    uint32_t ulResult = 0;
    auto pfnOpenChannel = pfnMMAOpenChannel;
    if (pfnOpenChannel == nullptr) {
        MEDIASERVICE_LOG_NOT_FOUND("MMAOpenChannel");
    } else {
        ulResult = pfnOpenChannel(phHandle);
    }
    // Unbound, no handle comes back: that is a failure too.
    if (ulResult != 0 || *phHandle == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "Open Channel Error");
        return -1;
    }
    return 0;
}

int CAudio::Open(void **phHandle, CMediaAudioParams *pParams, uint32_t uiSwitch) const
{
    if (phHandle == nullptr || *phHandle == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "%s PTR is Null.", "*pHandle");
        return -1;
    }
    if (pParams == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "%s PTR is Null.", "params");
        return -1;
    }
    tagMMAOPENPARAMS stParams;
    InitMMAOpenParamsRecord(&stParams);
    pParams->Copy(&stParams, pParams);
    return AudioPostRecord(&CAudio::audOpenChan, uiSwitch, 0, *phHandle, &stParams,
                           sizeof(stParams), "malloc pBodyBuf fail");
}

int CAudio::Start(void *hHandle, uint32_t uiSwitch,
                  const tagMEDIA_S_UP_AUDIO_STREAM_INFO *pstInfo) const
{
    if (pstInfo == nullptr) {
        return AudioPostHandle(&CAudio::audStartChan, hHandle, uiSwitch, 0);
    }
    // The stream count and the SSRC: the service reads these 8 bytes.
    tagMMASTREAMINFO stInfo;
    memcpy(&stInfo, pstInfo, sizeof(stInfo));
    return AudioPostRecord(&CAudio::audStartChan, uiSwitch, 1, hHandle, &stInfo, sizeof(stInfo),
                           "malloc pBodyBuf fail");
}

int CAudio::Stop(void *hHandle, uint32_t uiSwitch) const
{
    return AudioPostHandle(&CAudio::audStopChan, hHandle, uiSwitch, 0);
}

int CAudio::Close(void **phHandle, uint32_t uiSwitch) const
{
    MEDIASERVICE_TRACE("Close");
    if (phHandle == nullptr || *phHandle == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "%s PTR is Null.", "*pHandle");
        return -1;
    }
    // The close would run on this thread only after the wait for it.
    if (CMediaMsg::IsMainAudioThread()) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "close refused on the audio thread");
        return -1;
    }
    // A close wait near the top of the range holds the bound there rather than wrapping it.
    uint32_t ulBoundMs = m_uiCloseBoundMs.load();
    ulBoundMs += std::min(m_uiCloseWaitMs.load(), UINT32_MAX - ulBoundMs);
    return CloseWaits().PostAndWait(&CAudio::AudioAsynMsgCall, &CAudio::audCloseChn, *phHandle,
                                    uiSwitch, ulBoundMs, "err>audio Asyn msg send fail!",
                                    &CMediaMsg::IsAudioThreadAlive);
}

int CAudio::CloseAudioHandle(void **phHandle) const
{
    if (phHandle == nullptr || *phHandle == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "%s PTR is Null.", "*pHandle");
        return -1;
    }
    MEDIASERVICE_LOG(E_LOG_DEBUG, "call MMACloseChannel");
    // The channel is freed on the audio thread, behind whatever work another host thread queued
    // there for it: that work runs before the free, and work queued later finds it gone.
    // Without an audio thread to queue on, nothing else runs for it and it goes here.
    if (CMediaMsg::IsMainAudioThread() ||
        !MediaQueuedClose(&CAudio::AudioAsynMsgCall, &CAudio::audCloseHandle, *phHandle,
                          CloseWaits(), m_uiCloseBoundMs.load(), &CMediaMsg::IsAudioThreadAlive)) {
        auto pfnCloseChannel = pfnMMACloseChannel;
        if (pfnCloseChannel == nullptr) {
            MEDIASERVICE_LOG_NOT_FOUND("MMACloseChannel");
        } else if (pfnCloseChannel(*phHandle) != 0) {
            MEDIASERVICE_LOG(E_LOG_WARNING, "MMACloseChannel fail!");
        }
    }
    MediaHandleSet(phHandle, nullptr);
    return 0;
}

int CAudio::PostClose() const
{
    auto pfnPostClose = pfnMMAPostClose;
    if (pfnPostClose == nullptr) {
        MEDIASERVICE_LOG_NOT_FOUND("MMAPostClose");
        return 0;
    }
    return static_cast<int>(pfnPostClose());
}

int CAudio::ReleaseIndex(uint32_t) const
{
    auto pfnRelease = pfnMMAReleaseIndex;
    if (pfnRelease == nullptr) {
        MEDIASERVICE_LOG_NOT_FOUND("MMAReleaseIndex");
        return 0;
    }
    return static_cast<int>(pfnRelease());
}
