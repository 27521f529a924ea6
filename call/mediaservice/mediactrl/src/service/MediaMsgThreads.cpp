// The two media message threads: start, the dispatch loop, and the stop.
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "MediaAudio.h"
#include "MediaMsg.h"
#include "MediaServiceImpl.h"
#include "MediaVideo.h"
#include "RtcMediaLog.h"
#include "nuv_msg.h"
#include "nuv_os_adapter.h"

namespace {

constexpr uint32_t kModuleBytes = 0xFFFF;
constexpr uint32_t kModuleCount = 1024;
constexpr uint32_t kStartPolls = 500; /* of 10 ms */
constexpr int kPollMs = 10;
/* How long the stop of one thread may take: posting its exit message (a full queue is tried
 * again), then waiting for the thread to end. */
constexpr std::chrono::milliseconds kStopBound(5000);

/* One media thread. The handle and its flags are guarded by the mutex; the running flag and
 * the thread id are read without a lock (Init polls the flag, IsMain*Thread read the id). */
struct MediaThread {
    MediaThread(const char *pszModuleName, uint32_t ulMid, const char *pszName)
        : pszModule(pszModuleName), ulControlMid(ulMid), pszHandleName(pszName)
    {
    }

    const char *pszModule;
    uint32_t ulControlMid;
    const char *pszHandleName; /* as the join failure names it */
    std::mutex mutex;
    std::condition_variable cond;
    pthread_t handle{};
    bool bCreated = false; /* a handle that has not been joined */
    bool bEnded = false;   /* the thread function has returned or is about to */
    uint32_t ulStartResult = 0;
    std::atomic<uint32_t> ulRun{0};       /* 1 while the thread dispatches */
    std::atomic<pthread_t> ulThreadId{0}; /* recorded when the flag is set */
};

// The threads' state lives as long as the process: a thread that a host never stopped may
// still use it while the process exits.
MediaThread &AudioThread()
{
    static MediaThread *s_pThread =
        new MediaThread(MEDIA_MSG_MODULE_AUDIO, MEDIA_MSG_SUBID_AUDIO, "g_stMainMediaThread");
    return *s_pThread;
}

MediaThread &VideoThread()
{
    static MediaThread *s_pThread =
        new MediaThread(MEDIA_MSG_MODULE_VIDEO, MEDIA_MSG_SUBID_VIDEO, "g_stMainVideoThread");
    return *s_pThread;
}

/* Serialises Init and Finish: the service and the RTC media layer may call them at once. */
std::mutex &StartStopMutex()
{
    static std::mutex *s_pMutex = new std::mutex;
    return *s_pMutex;
}

/* Set by a control handler on the thread that dispatches the exit message. */
thread_local bool t_bExitDispatched = false;

void MarkEnded(MediaThread &thread, uint32_t ulStartResult)
{
    thread.ulRun.store(0);
    thread.ulThreadId.store(0);
    std::lock_guard<std::mutex> lock(thread.mutex);
    thread.ulStartResult = ulStartResult;
    thread.bEnded = true;
    thread.cond.notify_all();
}

uint32_t RegisterMsgProc()
{
    uint32_t ulResult = OSAK_MSG_RegisterMIDByName(MEDIA_MSG_MODULE_AUDIO, MEDIA_MSG_SUBID_SERVICE,
                                                   &CMediaService::ProcessOSAKMsg);
    if (ulResult != 0) {
        RTCMEDIA_LOG(E_LOG_ERROR, "OSAK_MSG_RegisterMIDByName err(service)");
        return ulResult;
    }
    ulResult = OSAK_MSG_RegisterMIDByName(MEDIA_MSG_MODULE_AUDIO, MEDIA_MSG_SUBID_AUDIO,
                                          &CAudio::ProcessOSAKMsg);
    if (ulResult != 0) {
        RTCMEDIA_LOG(E_LOG_ERROR, "OSAK_MSG_RegisterMIDByName err(audio)");
    }
    return ulResult;
}

uint32_t RegisterMainVideoMsgProc()
{
    uint32_t ulResult = OSAK_MSG_RegisterMIDByName(MEDIA_MSG_MODULE_VIDEO, MEDIA_MSG_SUBID_SERVICE,
                                                   &CMediaService::ProcessOSAKMsg);
    if (ulResult != 0) {
        RTCMEDIA_LOG(E_LOG_ERROR, "OSAK_MSG_RegisterMIDByName err(service)");
        return ulResult;
    }
    RTCMEDIA_LOG(E_LOG_INFO, "OSAK_MSG_RegisterMIDByName ok(service)");
    ulResult = OSAK_MSG_RegisterMIDByName(MEDIA_MSG_MODULE_VIDEO, MEDIA_MSG_SUBID_VIDEO,
                                          &CVideo::ProcessOSAKMsg);
    if (ulResult != 0) {
        RTCMEDIA_LOG(E_LOG_ERROR, "OSAK_MSG_RegisterMIDByName err(video)");
        return ulResult;
    }
    RTCMEDIA_LOG(E_LOG_INFO, "OSAK_MSG_RegisterMIDByName ok(video)");
    return 0;
}

void UnRegisterMsgProc()
{
    if (OSAK_MSG_UnRegMIDByName(MEDIA_MSG_MODULE_AUDIO, MEDIA_MSG_SUBID_AUDIO) != 0) {
        RTCMEDIA_LOG(E_LOG_ERROR, "OSAK_MSG_UnRegMIDByName err(audio)");
        return;
    }
    if (OSAK_MSG_UnRegMIDByName(MEDIA_MSG_MODULE_AUDIO, MEDIA_MSG_SUBID_SERVICE) != 0) {
        RTCMEDIA_LOG(E_LOG_ERROR, "OSAK_MSG_UnRegMIDByName err(service)");
    }
}

void UnRegisterMainVideoMsgProc()
{
    if (OSAK_MSG_UnRegMIDByName(MEDIA_MSG_MODULE_VIDEO, MEDIA_MSG_SUBID_VIDEO) != 0) {
        RTCMEDIA_LOG(E_LOG_ERROR, "OSAK_MSG_UnRegMIDByName err(Video)");
        return;
    }
    RTCMEDIA_LOG(E_LOG_INFO, "OSAK_MSG_UnRegMIDByName ok(Video)");
    if (OSAK_MSG_UnRegMIDByName(MEDIA_MSG_MODULE_VIDEO, MEDIA_MSG_SUBID_SERVICE) != 0) {
        RTCMEDIA_LOG(E_LOG_ERROR, "OSAK_MSG_UnRegMIDByName err(service)");
        return;
    }
    RTCMEDIA_LOG(E_LOG_INFO, "OSAK_MSG_UnRegMIDByName ok(service)");
}

/* Dispatches the module's messages until the exit message has been dispatched or the bus
 * fails for good. 0 (a message) and "no message" go on; -1 (an acknowledgement that could not
 * be sent) is logged and goes on; any other result is logged and ends the loop. */
void DispatchLoop(const char *pszModule)
{
    t_bExitDispatched = false;
    for (;;) {
        uint32_t ulResult = OSAK_MSG_GetAndDispatchByName(pszModule, 0);
        if (t_bExitDispatched) {
            return;
        }
        if (ulResult == 0 || ulResult == OSAK_MSG_ERR_NO_MSG) {
            continue;
        }
        int iErr = OSAK_GetLastErr();
        RTCMEDIA_LOG(E_LOG_ERROR,
                     "OSAK_MSG_GetAndDispatchByName fail: 0x%x, Error code=%d, Error str = %s",
                     ulResult, iErr, OSAK_StrError(iErr));
        if (ulResult != 0xFFFFFFFFu) {
            return;
        }
    }
}

/* What tells the two threads apart. */
struct AudioThreadKind {
    static MediaThread &Thread() { return AudioThread(); }
    static constexpr char kName[] = "MediaMainProcess";
    static uint32_t Register() { return RegisterMsgProc(); }
    static void Unregister() { UnRegisterMsgProc(); }
    static constexpr char kRegisterErr[] = "RegisterMsgProc err:%d";
    static constexpr char kRegisterOk[] = "RegisterMsgProc ok";
    static void QueueMade() {}
};

/* The video thread sets no name of its own. */
struct VideoThreadKind {
    static MediaThread &Thread() { return VideoThread(); }
    static constexpr char kName[] = "";
    static uint32_t Register() { return RegisterMainVideoMsgProc(); }
    static void Unregister() { UnRegisterMainVideoMsgProc(); }
    static constexpr char kRegisterErr[] = "RegisterMainVideoMsgProc err:%d";
    static constexpr char kRegisterOk[] = "RegisterMainVideoMsgProc ok";
    /* What was counted as waiting in the last queue went with it. */
    static void QueueMade() { CVideo::ForgetPosted(); }
};

/* A media thread: creates its module and registers its handlers, dispatches until it has
 * dispatched its exit message, then unregisters and destroys the module. -1 when the module or
 * the handlers cannot be set up, else 0. */
template <class Kind>
void *MediaThreadBody(void *)
{
    MediaThread &thread = Kind::Thread();
    if (Kind::kName[0] != '\0') {
        OSAK_PthreadSetName(Kind::kName);
    }
    uint32_t ulResult = OSAK_MSG_Init(thread.pszModule, kModuleBytes, kModuleCount);
    if (ulResult != 0) {
        RTCMEDIA_LOG(E_LOG_ERROR, "OSAK_MSG_Init err:%u", ulResult);
        MarkEnded(thread, ulResult);
        return reinterpret_cast<void *>(static_cast<intptr_t>(-1));
    }
    RTCMEDIA_LOG(E_LOG_INFO, "OSAK_MSG_Init ok");
    Kind::QueueMade();
    ulResult = Kind::Register();
    if (ulResult != 0) {
        RTCMEDIA_LOG(E_LOG_ERROR, Kind::kRegisterErr, static_cast<int>(ulResult));
        OSAK_MSG_DestroyByName(thread.pszModule);
        MarkEnded(thread, ulResult);
        return reinterpret_cast<void *>(static_cast<intptr_t>(-1));
    }
    RTCMEDIA_LOG(E_LOG_DEBUG, "%s", Kind::kRegisterOk);
    thread.ulThreadId.store(NUV_GetPthreadSelf(nullptr));
    thread.ulRun.store(1);

    DispatchLoop(thread.pszModule);

    thread.ulRun.store(0);
    Kind::Unregister();
    OSAK_MSG_DestroyByName(thread.pszModule);
    RTCMEDIA_LOG(E_LOG_DEBUG, "Leave");
    MarkEnded(thread, 0);
    return nullptr;
}

/* Joins a thread that has ended and forgets its handle, so that it can be started again. */
void ReapEnded(MediaThread &thread)
{
    pthread_t handle;
    {
        std::lock_guard<std::mutex> lock(thread.mutex);
        if (!thread.bCreated || !thread.bEnded) {
            return;
        }
        handle = thread.handle;
    }
    int iResult = OSAK_PthreadJoin(handle, nullptr);
    if (iResult != 0) {
        RTCMEDIA_LOG(E_LOG_ERROR, "OSAK_PthreadJoin %s failed:0x%x!", thread.pszHandleName,
                     static_cast<unsigned>(iResult));
    }
    std::lock_guard<std::mutex> lock(thread.mutex);
    thread.bCreated = false;
}

int StartThread(MediaThread &thread, OSAK_PthreadFun pfnEntry)
{
    std::lock_guard<std::mutex> lock(thread.mutex);
    if (thread.bCreated) {
        return 0;
    }
    thread.bEnded = false;
    thread.ulStartResult = 0;
    int iResult = OSAK_PthreadCreate(&thread.handle, nullptr, pfnEntry, nullptr);
    thread.bCreated = iResult == 0;
    return iResult;
}

enum class ThreadEnd { kNone, kAtStart, kLater };

/* Whether the thread has ended: at its start (bus or registration failure, the code in
 * *pulResult) or later (a leftover of a stop that outlived its bound). */
ThreadEnd EndOf(MediaThread &thread, uint32_t *pulResult)
{
    std::lock_guard<std::mutex> lock(thread.mutex);
    if (!thread.bCreated || !thread.bEnded) {
        return ThreadEnd::kNone;
    }
    *pulResult = thread.ulStartResult;
    return thread.ulStartResult != 0 ? ThreadEnd::kAtStart : ThreadEnd::kLater;
}

bool Created(MediaThread &thread)
{
    std::lock_guard<std::mutex> lock(thread.mutex);
    return thread.bCreated;
}

/* Stops one thread: its exit message goes behind whatever is queued, and the thread ends when
 * it has dispatched it. Within the bound a refused post (a full queue, or a module still being
 * created) is tried again every 10 ms. A thread that has not ended when the bound runs out is
 * left as it is, still recorded. */
int StopThread(const CMediaMsg &msg, MediaThread &thread)
{
    uint32_t ulWasRunning = thread.ulRun.exchange(0);
    if (!Created(thread)) {
        return 0;
    }
    auto deadline = std::chrono::steady_clock::now() + kStopBound;
    // The host has stopped the bus (OSAK_MSGP_Uninit, its monitor's thread joined): the queue
    // the exit message would go to went with it, so nothing is posted. The thread leaves by
    // itself once it finds its queue gone, when its call returns; it is waited for within the
    // same bound, so that it never runs on into the process's exit.
    if (OSAK_MSGP_IsRuning() != 1) {
        std::unique_lock<std::mutex> lock(thread.mutex);
        if (!thread.cond.wait_until(lock, deadline, [&thread] { return thread.bEnded; })) {
            RTCMEDIA_LOG(E_LOG_ERROR, "%s cannot be stopped: the message bus has stopped",
                         thread.pszHandleName);
            return 1;
        }
        lock.unlock();
        ReapEnded(thread);
        return 0;
    }
    for (;;) {
        int iResult = msg.MediaMsgAsynSend(MEDIA_MSG_EXIT_MEDIAMSG, 0, 0, 0, 0, nullptr, 0,
                                           thread.pszModule, thread.ulControlMid, thread.pszModule,
                                           thread.ulControlMid, MEDIA_MSG_PRIORITY);
        if (iResult == 0) {
            break;
        }
        {
            std::lock_guard<std::mutex> lock(thread.mutex);
            if (thread.bEnded) {
                break;
            }
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            RTCMEDIA_LOG(E_LOG_ERROR, "MediaMsgAsynSend MEDIA_MSG_EXIT_MEDIAMSG failed: %d",
                         iResult);
            // No exit message is queued: the thread goes on dispatching.
            uint32_t ulNow = 0;
            thread.ulRun.compare_exchange_strong(ulNow, ulWasRunning);
            return iResult;
        }
        OSAK_SleepMs(kPollMs);
    }
    {
        std::unique_lock<std::mutex> lock(thread.mutex);
        if (!thread.cond.wait_until(lock, deadline, [&thread] { return thread.bEnded; })) {
            RTCMEDIA_LOG(E_LOG_ERROR, "%s did not end within %d ms: it is left running",
                         thread.pszHandleName, static_cast<int>(kStopBound.count()));
            return 1;
        }
    }
    ReapEnded(thread);
    return 0;
}

pthread_t ThreadIdOf(MediaThread &thread)
{
    return thread.ulThreadId.load();
}

}  // namespace

int CMediaMsg::Init()
{
    std::lock_guard<std::mutex> lock(StartStopMutex());
    struct {
        MediaThread &thread;
        OSAK_PthreadFun pfnEntry;
    } const astThreads[] = {{AudioThread(), &MediaThreadBody<AudioThreadKind>},
                            {VideoThread(), &MediaThreadBody<VideoThreadKind>}};
    for (const auto &t : astThreads) {
        ReapEnded(t.thread);
    }
    if (Created(AudioThread()) && Created(VideoThread())) {
        return 0;
    }
    for (const auto &t : astThreads) {
        int iResult = StartThread(t.thread, t.pfnEntry);
        if (iResult != 0) {
            RTCMEDIA_LOG(E_LOG_ERROR, "OSAK_PthreadCreate %s failed: %d", t.thread.pszModule,
                         iResult);
            return iResult;
        }
    }

    // Polls until both threads dispatch; after a thread has failed its start, until the other
    // has either come up or failed too, so that no thread is left half-started.
    uint32_t ulFailure = 0;
    for (uint32_t i = 0;; ++i) {
        if (ulFailure == 0 && AudioThread().ulRun.load() == 1 && VideoThread().ulRun.load() == 1) {
            RTCMEDIA_LOG(E_LOG_INFO, "wait meidiamain msg init finish count: %u", i);
            return 0;
        }
        bool bStarting = false;
        for (const auto &t : astThreads) {
            uint32_t ulResult = 0;
            ThreadEnd enEnd = EndOf(t.thread, &ulResult);
            if (enEnd == ThreadEnd::kAtStart && ulFailure == 0) {
                ulFailure = ulResult;
            } else if (enEnd == ThreadEnd::kLater) {
                ReapEnded(t.thread);
                (void)StartThread(t.thread, t.pfnEntry);
                bStarting = true;
            } else if (enEnd == ThreadEnd::kNone && t.thread.ulRun.load() != 1) {
                bStarting = true;
            }
        }
        if ((ulFailure != 0 && !bStarting) || i == kStartPolls) {
            break;
        }
        OSAK_SleepMs(kPollMs);
    }
    if (ulFailure != 0) {
        // A thread that could not create its module or register its handlers has ended:
        // forget it, so that the next start tries again.
        RTCMEDIA_LOG(E_LOG_ERROR, "media msg thread init failed: 0x%x", ulFailure);
        for (const auto &t : astThreads) {
            ReapEnded(t.thread);
        }
        return static_cast<int>(ulFailure);
    }
    RTCMEDIA_LOG(E_LOG_WARNING, "media msg thread init extra 5s!");
    return 1;
}

int CMediaMsg::Finish()
{
    std::lock_guard<std::mutex> lock(StartStopMutex());
    int iAudio = StopThread(*this, AudioThread());
    int iVideo = StopThread(*this, VideoThread());
    return iAudio != 0 ? iAudio : iVideo;
}

bool CMediaMsg::IsMainAudioThread()
{
    pthread_t self = NUV_GetPthreadSelf(nullptr);
    pthread_t main = ThreadIdOf(AudioThread());
    RTCMEDIA_LOG(E_LOG_INFO, "IsMainAudioThread self : %p g_ulMainAudioThreadId :%p",
                 reinterpret_cast<void *>(self), reinterpret_cast<void *>(main));
    return main != 0 && pthread_equal(self, main) != 0;
}

bool CMediaMsg::IsMainVideoThread()
{
    pthread_t self = NUV_GetPthreadSelf(nullptr);
    pthread_t main = ThreadIdOf(VideoThread());
    RTCMEDIA_LOG(E_LOG_INFO, "IsMainVideoThread self : %p g_ulMainVideoThreadId :%p",
                 reinterpret_cast<void *>(self), reinterpret_cast<void *>(main));
    return main != 0 && pthread_equal(self, main) != 0;
}

bool CMediaMsg::IsAudioThreadAlive()
{
    return Created(AudioThread());
}

bool CMediaMsg::IsVideoThreadAlive()
{
    return Created(VideoThread());
}

void CMediaMsg::NoteExitMessage()
{
    t_bExitDispatched = true;
}
