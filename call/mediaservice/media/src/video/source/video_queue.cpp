// The command queue of the video service: one bounded queue of the OS adapter, a semaphore
// posted once per message, and one worker thread that hands each message to the deal callback.
//
// The instances that open streams share the queue: each holds a share, and the last share
// given back stops the worker. The queue's state lives under one lock of its own, which no
// callback runs under; posters wait on it, bounded, for a worker that is starting.

#include "video_queue.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "mmv_service.h"

extern "C" {
ZEV_SVC_VIDEO_API tagVIDEOQUEUECB g_stVideoQueueCB;
}

namespace {

constexpr char kQueueName[] = "VideoQueueThreadX";
constexpr char kWorkerName[] = "VideoQueueMsgThreadDeal";
constexpr uint32_t kQueueDepth = 20;
constexpr uint32_t kQueueMsgMax = 4096;
constexpr uint32_t kQueueTimeoutMs = 100;
constexpr uint32_t kQueueMode = 0;
// Bounds the wait of a post for a starting worker, and of a stop for the posts inside their
// write (each of which ends within the queue's time-out).
constexpr auto kWaitBound = std::chrono::milliseconds(2000);
constexpr uint32_t kDrainReadMs = 1;

enum class State {
    kAbsent,    // no queue, semaphore or worker
    kStarting,  // made; the worker has not taken its buffer yet
    kRunning,   // the worker accepts messages
    kFailed,    // the worker could not get its buffer and ended
    kStopping,  // a stop is joining the worker
};

struct QueueCtl {
    std::mutex mu;
    std::condition_variable cv;  // state and poster-count changes
    State enState = State::kAbsent;
    uint32_t uiShares = 0;
    uint32_t uiPosting = 0;  // posts inside NUV_QueueWrite
    OSAK_S_Sem *pstSem = nullptr;
    VIDEO_QUEUE_DEAL_FN pfnDeal = nullptr;
    VIDEO_QUEUE_EXIT_FN pfnExit = nullptr;
};

QueueCtl &Ctl()
{
    static QueueCtl ctl;
    return ctl;
}

std::atomic<MMV_PFN_DETACH_THREAD_CALLBACK> g_pfnDetachThread{nullptr};

void FreePayload(tagVIDEOQUEUEMSG *pstMsg)
{
    if (pstMsg->pParam != nullptr) {
        OSAK_MemFreeSetNullD(&pstMsg->pParam, __LINE__, __FILE__);
    }
}

OSAK_S_Sem *MakeSem()
{
    MMV_LOG_INFO("Video queue init sem");
    auto *sem = static_cast<OSAK_S_Sem *>(OSAK_MemMallocD(sizeof(OSAK_S_Sem), __LINE__, __FILE__));
    if (sem == nullptr) {
        MMV_LOG_ERR("Allocate SemMsgQueue Memory memory failed!");
        return nullptr;
    }
    if (OSAK_SemInit(sem, 0, 0) != 0) {
        MMV_LOG_ERR("Initialize  semaphore failed!");
        OSAK_MemFreeD(sem, __LINE__, __FILE__);
        return nullptr;
    }
    return sem;
}

void FreeSem(OSAK_S_Sem **ppstSem)
{
    OSAK_SemDestroy(*ppstSem);
    OSAK_MemFreeSetNullD(ppstSem, __LINE__, __FILE__);
}

void *VideoQueueMsgThreadDeal(void *)
{
    OSAK_PthreadSetName(kWorkerName);
    MMV_LOG_INFO("VideoQueueMsgThread enter ");
    QueueCtl &ctl = Ctl();
    auto *buf = static_cast<uint8_t *>(OSAK_MemMallocS(kQueueMsgMax, 0, __LINE__, __FILE__));
    OSAK_S_Sem *sem = nullptr;
    uint32_t id = 0;
    uint32_t timeout = 0;
    {
        std::lock_guard<std::mutex> lock(ctl.mu);
        if (buf == nullptr) {
            MMV_LOG_ERR("OSAK_MemMallocSetNull failed ");
            ctl.enState = State::kFailed;
            ctl.cv.notify_all();
            return nullptr;
        }
        g_stVideoQueueCB.pucRecvBuf = buf;
        if (ctl.enState == State::kStarting) {
            ctl.enState = State::kRunning;
            g_stVideoQueueCB.bIsThreadRun = 1;
        }
        sem = ctl.pstSem;
        id = g_stVideoQueueCB.uiQueueId;
        timeout = g_stVideoQueueCB.uiTimeOut;
        ctl.cv.notify_all();
    }
    for (;;) {
        OSAK_SemWait(sem);
        bool run;
        {
            std::lock_guard<std::mutex> lock(ctl.mu);
            run = ctl.enState == State::kRunning;
        }
        if (!run) {
            MMV_LOG_INFO("g_stVideoQueueCB exit");
            break;
        }
        uint32_t got = NUV_QueueRead(id, timeout, buf, kQueueMsgMax);
        if (got == sizeof(tagVIDEOQUEUEMSG)) {
            auto *msg = reinterpret_cast<tagVIDEOQUEUEMSG *>(buf);
            VIDEO_QUEUE_DEAL_FN deal;
            {
                std::lock_guard<std::mutex> lock(ctl.mu);
                deal = ctl.pfnDeal;
            }
            if (deal != nullptr) {
                deal(msg);
            }
            FreePayload(msg);
        } else {
            MMV_LOG_INFO("g_stVideoQueueCB is running");
        }
        {
            std::lock_guard<std::mutex> lock(ctl.mu);
            run = ctl.enState == State::kRunning;
        }
        if (!run) {
            break;
        }
    }
    VIDEO_QUEUE_EXIT_FN onExit;
    {
        std::lock_guard<std::mutex> lock(ctl.mu);
        onExit = ctl.pfnExit;
    }
    if (onExit != nullptr) {
        onExit();
    }
    MMV_LOG_INFO("VideoQueueMsgThread leave ");
    return nullptr;
}

// Releases the payloads of the messages still queued. Called once no worker and no poster uses
// the queue.
void DrainQueue(uint32_t uiId)
{
    uint32_t pending = NUV_QueueGetMsgNum(uiId);
    for (uint32_t i = 0; i < pending && pending <= kQueueDepth; i++) {
        tagVIDEOQUEUEMSG msg;
        if (NUV_QueueRead(uiId, kDrainReadMs, &msg, sizeof(msg)) == sizeof(msg)) {
            FreePayload(&msg);
        }
    }
}

void StopWorker(bool bAll)
{
    QueueCtl &ctl = Ctl();
    pthread_t worker;
    uint32_t id;
    {
        std::lock_guard<std::mutex> lock(ctl.mu);
        if (ctl.enState == State::kAbsent || ctl.enState == State::kStopping) {
            return;
        }
        if (!bAll && ctl.uiShares > 1) {
            ctl.uiShares--;
            MMV_LOG_INFO("video queue kept for %u more", ctl.uiShares);
            return;
        }
        worker = g_stVideoQueueCB.hThread;
        if (pthread_equal(worker, OSAK_PthreadSelf()) != 0) {
            // The worker cannot wait for itself to end.
            MMV_LOG_ERR("video queue stopped from its own worker, refused");
            return;
        }
        ctl.uiShares = 0;
        ctl.pfnDeal = nullptr;
        ctl.enState = State::kStopping;
        g_stVideoQueueCB.bIsThreadRun = 0;
        MMV_LOG_INFO("g_stVideoQueueCB.bIsThreadRun False");
        OSAK_SemPost(ctl.pstSem);
        MMV_LOG_INFO("VideoQueueSemPost OK");
        id = g_stVideoQueueCB.uiQueueId;
        ctl.cv.notify_all();
    }
    OSAK_PthreadJoin(worker, nullptr);
    MMV_LOG_INFO("OSAK_PthreadJoin OK");

    std::unique_lock<std::mutex> lock(ctl.mu);
    ctl.cv.wait_for(lock, kWaitBound, [&ctl] { return ctl.uiPosting == 0; });
    DrainQueue(id);
    FreeSem(&ctl.pstSem);
    MMV_LOG_INFO("VideoQueueSemDestroy OK");
    NUV_QueueDelete(id);
    MMV_LOG_INFO("NUV_QueueDelete OK");
    OSAK_MemFreeSetNullD(&g_stVideoQueueCB.pucRecvBuf, __LINE__, __FILE__);
    g_stVideoQueueCB.uiQueueId = 0;
    MMV_LOG_INFO("VideoQueueThreadStop OK");
    ctl.enState = State::kAbsent;
    ctl.cv.notify_all();
}

}  // namespace

uint32_t VideoQueueInit(void)
{
    QueueCtl &ctl = Ctl();
    std::unique_lock<std::mutex> lock(ctl.mu);
    ctl.cv.wait_for(lock, kWaitBound, [&ctl] { return ctl.enState != State::kStopping; });
    if (ctl.enState == State::kStarting || ctl.enState == State::kRunning) {
        ctl.uiShares++;
        MMV_LOG_INFO("VideoQueueInit OK, shared by %u", ctl.uiShares);
        return 0;
    }
    if (ctl.enState != State::kAbsent) {
        MMV_LOG_ERR("video queue not usable");
        return 1;
    }
    uint32_t id = 0;
    uint32_t ret = NUV_QueueCreate(kQueueName, kQueueDepth, &id, kQueueMode, kQueueMsgMax);
    if (ret != 0) {
        MMV_LOG_ERR("therad  create msg queue failed ! ");
        return 1;
    }
    ctl.pstSem = MakeSem();
    if (ctl.pstSem == nullptr) {
        MMV_LOG_ERR("VideoQueueSemInit fail");
        NUV_QueueDelete(id);
        return 1;
    }
    g_stVideoQueueCB.uiQueueId = id;
    g_stVideoQueueCB.bIsThreadRun = 0;
    g_stVideoQueueCB.uiTimeOut = kQueueTimeoutMs;
    ctl.enState = State::kStarting;
    if (OSAK_PthreadCreate(&g_stVideoQueueCB.hThread, nullptr, VideoQueueMsgThreadDeal, nullptr) !=
        0) {
        MMV_LOG_ERR("VideoQueue OSAK_PthreadCreate");
        ctl.enState = State::kAbsent;
        FreeSem(&ctl.pstSem);
        NUV_QueueDelete(id);
        g_stVideoQueueCB.uiQueueId = 0;
        return 1;
    }
    ctl.uiShares = 1;
    MMV_LOG_INFO("VideoQueueInit OK");
    return 0;
}

void VideoQueueSetCallBack(VIDEO_QUEUE_DEAL_FN pfnDeal, VIDEO_QUEUE_EXIT_FN pfnExit)
{
    QueueCtl &ctl = Ctl();
    std::lock_guard<std::mutex> lock(ctl.mu);
    ctl.pfnDeal = pfnDeal;
    ctl.pfnExit = pfnExit;
}

uint32_t VideoQueueSendMsgToDeal(tagVIDEOQUEUEMSG *pstMsg, uint32_t uiLen)
{
    if (pstMsg == nullptr) {
        MMV_LOG_ERR("Write que Error![0x%x]", NUV_QUEUE_ERR_WRITE_MESSAGE);
        return 1;
    }
    if (uiLen != sizeof(tagVIDEOQUEUEMSG)) {
        MMV_LOG_ERR("Write que Error![0x%x]", NUV_QUEUE_ERR_WRITE_SIZE);
        FreePayload(pstMsg);
        return 1;
    }
    QueueCtl &ctl = Ctl();
    uint32_t id;
    uint32_t timeout;
    {
        std::unique_lock<std::mutex> lock(ctl.mu);
        ctl.cv.wait_for(lock, kWaitBound, [&ctl] { return ctl.enState != State::kStarting; });
        if (ctl.enState != State::kRunning) {
            lock.unlock();
            MMV_LOG_ERR("Write que Error![0x%x]", NUV_QUEUE_ERR_WRITE_NO_QUEUE);
            FreePayload(pstMsg);
            return 1;
        }
        ctl.uiPosting++;
        id = g_stVideoQueueCB.uiQueueId;
        timeout = g_stVideoQueueCB.uiTimeOut;
    }
    uint32_t ret = NUV_QueueWrite(id, pstMsg, uiLen, timeout);
    {
        std::lock_guard<std::mutex> lock(ctl.mu);
        if (ret == 0) {
            OSAK_SemPost(ctl.pstSem);
        }
        ctl.uiPosting--;
        ctl.cv.notify_all();
    }
    if (ret != 0) {
        MMV_LOG_ERR("Write que Error![0x%x]", ret);
        FreePayload(pstMsg);
        return 1;
    }
    return 0;
}

void VideoQueueThreadStop(void)
{
    StopWorker(false);
}

void VideoQueueStopAll(void)
{
    StopWorker(true);
}

uint32_t VideoQueueIsRunning(void)
{
    QueueCtl &ctl = Ctl();
    std::lock_guard<std::mutex> lock(ctl.mu);
    return ctl.enState == State::kRunning ? 1 : 0;
}

extern "C" {

ZEV_SVC_VIDEO_API void MMVSetDetachThreadCallback(MMV_PFN_DETACH_THREAD_CALLBACK pfnDetach)
{
    g_pfnDetachThread.store(pfnDetach);
}

ZEV_SVC_VIDEO_API void VideoNotifySVCThreadExit(void)
{
    MMV_PFN_DETACH_THREAD_CALLBACK pfnDetach = g_pfnDetachThread.load();
    if (pfnDetach != nullptr) {
        MMV_LOG_INFO("VideoNotifySVCThreadExit");
        pfnDetach();
    }
}

}  // extern "C"
