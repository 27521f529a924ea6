// Audio channel instances: the handles of MMAOpenChannel and MMACloseChannel and the
// process-wide instance list that every channel function searches.
//
// The list has a lock of its own. It covers a search and the use of its result, so that a
// close on one thread cannot free an instance that an engine notification on another thread
// is reading; it is never held while a host callback runs. Lock order: the list lock before an
// instance's mutex.

#include "mma_instance.h"

#include <chrono>
#include <condition_variable>
#include <new>
#include <vector>

#include "mma_channel.h"
#include "mma_log.h"
#include "mma_packets.h"
#include "mma_service.h"
#include "mma_settings.h"
#include "osak_mem.h"

namespace {

std::mutex g_listMutex;
MmaListNode *g_pstListHead = nullptr;

// How long a close waits for the timer thread to take a running keep-alive timer out of its
// wheel before the instance that the timer's callback reads is freed.
constexpr std::chrono::milliseconds kTimerStopBound(2000);

struct TimerStopWait {
    std::mutex mu;
    std::condition_variable cv;
    bool done = false;
};

void OnTimerStopped(void *pArg)
{
    TimerStopWait *w = static_cast<TimerStopWait *>(pArg);
    std::lock_guard<std::mutex> lock(w->mu);
    w->done = true;
    w->cv.notify_all();
}

void ReleaseTimer(tagMMAINSTANCE *pstMma)
{
    if (pstMma->hKeepAliveTimer == nullptr) {
        return;
    }
    if (pstMma->bKeepAliveTimerOn.load() != 0) {
        TimerStopWait wait;
        if (OSAK_StopRelTimer_Safe(pstMma->hKeepAliveTimer, OnTimerStopped, &wait) == 0) {
            std::unique_lock<std::mutex> lock(wait.mu);
            if (!wait.cv.wait_for(lock, kTimerStopBound, [&wait] { return wait.done; })) {
                MMA_LOG_ERR("keep alive timer not stopped in time");
            }
        }
        pstMma->bKeepAliveTimerOn.store(0);
    }
    (void)OSAK_FreeRelTimer(pstMma->hKeepAliveTimer);
    pstMma->hKeepAliveTimer = nullptr;
}

// Releases what the instance owns and the instance itself.
void FreeInstance(tagMMAINSTANCE *pstMma)
{
    // Threads left by a one-sided close read the instance: they end first.
    MMAStopChannelThreads(pstMma);
    mmaStopRTPKeepAliveThread(pstMma);
    ReleaseTimer(pstMma);
    {
        std::lock_guard<std::mutex> lock(pstMma->mu);
        if (pstMma->pstDecCaps != nullptr) {
            OSAK_MemFreeSetNullD(&pstMma->pstDecCaps, __LINE__, __FILE__);
        }
        pstMma->uiDecCapsNum = 0;
    }
    pstMma->~tagMMAINSTANCE();
    OSAK_MemFreeD(pstMma, __LINE__, __FILE__);
}

// Unlinks the node that holds the handle; false when no node does.
bool Unlink(const void *hMma)
{
    MmaListNode *found = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_listMutex);
        for (MmaListNode **link = &g_pstListHead; *link != nullptr; link = &(*link)->pNext) {
            if ((*link)->pstMma == hMma) {
                found = *link;
                *link = found->pNext;
                break;
            }
        }
    }
    if (found == nullptr) {
        return false;
    }
    OSAK_MemFreeD(found, __LINE__, __FILE__);
    return true;
}

}  // namespace

std::mutex &MMAListMutex()
{
    return g_listMutex;
}

MmaListNode *MMAListHead()
{
    return g_pstListHead;
}

uint32_t CheckInstance(void *hMma)
{
    if (hMma == nullptr) {
        MMA_LOG_ERR("pstMma is null!");
        return 0;
    }
    return MMAWithListedInstance(hMma, [](tagMMAINSTANCE *) {}) ? 1 : 0;
}

uint32_t MMACheckChannel(void *hMma, bool bInitCheck, uint32_t uiNullResult,
                         const char *pszNullText, const void *pArg)
{
    if (bInitCheck && !MMAIsInited()) {
        MMA_LOG_ERR("mma is uninit!");
        return MMA_ERR_UNINIT;
    }
    if (hMma == nullptr || pArg == nullptr) {
        MMA_LOG_ERR("%s", pszNullText);
        return uiNullResult;
    }
    if (CheckInstance(hMma) == 0) {
        MMA_LOG_ERR("can not find the instance!");
        return MMA_FAIL;
    }
    return MMA_OK;
}

MmaChannelCallback MMAChannelCallbackOf(tagMMAINSTANCE *pstMma)
{
    std::lock_guard<std::mutex> lock(pstMma->mu);
    return {pstMma, pstMma->pfnCallback, pstMma->pUserData};
}

void MMARaiseCopiedEvent(const MmaChannelCallback &stCallback, uint32_t uiEvent, void *pData,
                         uint32_t uiLength)
{
    if (stCallback.pfnCallback != nullptr) {
        stCallback.pfnCallback(stCallback.hMma, uiEvent, stCallback.pUserData, pData, uiLength);
    }
}

bool MMAFindChannelCallback(int32_t iChannel, MmaChannelCallback *pstOut)
{
    return MMAWithChannelInstance(
        iChannel, [pstOut](tagMMAINSTANCE *pstMma) { *pstOut = MMAChannelCallbackOf(pstMma); });
}

bool MMAAnyEngineChannel()
{
    std::lock_guard<std::mutex> lock(g_listMutex);
    for (MmaListNode *n = g_pstListHead; n != nullptr; n = n->pNext) {
        if (n->pstMma->iChannel.load() != -1) {
            return true;
        }
    }
    return false;
}

void MMACloseAllChannels()
{
    // A vector of the service's own type: one of void * would be an instantiation the library
    // exports.
    std::vector<tagMMAINSTANCE *> open;
    {
        std::lock_guard<std::mutex> lock(g_listMutex);
        for (MmaListNode *n = g_pstListHead; n != nullptr; n = n->pNext) {
            open.push_back(n->pstMma);
        }
    }
    // The media threads have ended: nothing else closes or frees these meanwhile. The handles
    // stay valid, and listed, until MMACloseChannel frees them.
    for (tagMMAINSTANCE *pstMma : open) {
        MMA_LOG_WARN("channel %p still open at the stop: closed", static_cast<void *>(pstMma));
        (void)MMAClose(pstMma, MMA_SWITCH_SEND | MMA_SWITCH_RECV);
        ReleaseTimer(pstMma);
    }
}

void MMARaiseChannelEvent(tagMMAINSTANCE *pstMma, uint32_t uiEvent, void *pData, uint32_t uiLength)
{
    MMARaiseCopiedEvent(MMAChannelCallbackOf(pstMma), uiEvent, pData, uiLength);
}

void AudioKeepAliveTimerProc(void *pContext)
{
    if (pContext == nullptr) {
        return;
    }
    tagMMAINSTANCE *pstMma = static_cast<tagMMAINSTANCE *>(pContext);
    if (MMAGetEnableECPkt() != 0) {
        uint32_t rtpSsrc = pstMma->uiRtpSsrc.load();
        if (rtpSsrc != 0) {
            MMASendMarkerPacket(kMmaRtp, rtpSsrc);
        }
        uint32_t rtcpSsrc = pstMma->uiRtcpSsrc.load();
        if (rtcpSsrc != 0) {
            MMASendMarkerPacket(kMmaRtcp, rtcpSsrc);
        }
    }
    MMASendEmptyPacket(pstMma->uiSsrcSendStart.load());
}

extern "C" {

uint32_t MMAOpenChannel(void **phMma)
{
    MMA_LOG_INFO("MMAOpenChannel enter, Mma:%p", static_cast<void *>(phMma));
    if (!MMAIsInited()) {
        MMA_LOG_ERR("mma is uninit!");
        return MMA_ERR_UNINIT;
    }
    if (phMma == nullptr) {
        return MMA_ERR_PARAM;
    }
    *phMma = nullptr;
    void *block = OSAK_MemMallocS(sizeof(tagMMAINSTANCE), 0, __LINE__, __FILE__);
    if (block == nullptr) {
        MMA_LOG_ERR("err OSAK_MemMallocSetNull(MMA)");
        return MMA_ERR_NO_MEMORY;
    }
    // The members start as the instance record gives them: no engine channel, nothing
    // started, the first received packet still to come.
    tagMMAINSTANCE *pstMma = new (block) tagMMAINSTANCE();
    pstMma->hKeepAliveTimer =
        OSAK_CreateRelTimerM(AudioKeepAliveTimerProc, OSAK_RELTM_PERIODIC, __LINE__, __FILE__);
    *phMma = pstMma;

    MmaListNode *node =
        static_cast<MmaListNode *>(OSAK_MemMallocS(sizeof(MmaListNode), 0, __LINE__, __FILE__));
    if (node == nullptr) {
        MMA_LOG_ERR(" malloc error");
        FreeInstance(pstMma);
        *phMma = nullptr;  // the handle would name freed memory
        return MMA_FAIL;
    }
    node->pstMma = pstMma;
    std::lock_guard<std::mutex> lock(g_listMutex);
    node->pNext = g_pstListHead;
    g_pstListHead = node;
    return MMA_OK;
}

uint32_t MMACloseChannel(void *hMma)
{
    if (hMma == nullptr) {
        MMA_LOG_ERR("handle is null");
        return MMA_ERR_NULL_HANDLE;
    }
    // Only a listed instance is freed: a stale or foreign handle is refused, not freed twice.
    if (!Unlink(hMma)) {
        MMA_LOG_ERR("can not find the instance!");
        return MMA_FAIL;
    }
    FreeInstance(static_cast<tagMMAINSTANCE *>(hMma));
    return MMA_OK;
}

uint32_t MMAReleaseIndex(void)
{
    return MMA_OK;
}

uint32_t MMAGetIndex(void)
{
    return MMA_OK;
}

}  // extern "C"
