// The call frame of the media API, and the start and the stop of the layer.
#include "MediaApiFrame.h"

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>

#include "MediaCallBack.h"
#include "MediaHangUps.h"
#include "MediaHostCall.h"
#include "MediaMsg.h"
#include "MediaServiceImpl.h"
#include "nuv_media_api.h"
#include "osak_msg.h"
#include "rtc_media_global.h"

namespace {

/* 1 from the end of a start attempt to the end of the stop. Read and written under the
 * service mutex, like g_bStopping (set while MEDIA_Uninit waits and stops) and g_bStopPending
 * (set by a stop that could not end everything: the layer stays marked started, answers as
 * stopped, and the next MEDIA_Uninit completes the stop). */
uint32_t g_bInitial = 0;
bool g_bStopping = false;
bool g_bStopPending = false;

/* Serialises MEDIA_Init and MEDIA_Uninit: two starts at once start once, and a stop does not
 * overlap a start. Always taken before the service mutex. */
std::mutex g_lifecycleMutex;

/* The tested calls past their test, by function (names are the functions' own static texts),
 * and whether a call may pass now: started and not stopping (the same state as above, kept
 * under this mutex for the gate of the bare functions, which takes no service mutex). */
std::mutex g_flightMutex;
std::condition_variable g_flightDrained;
std::map<const char *, uint32_t> g_mapInFlight;
bool g_bServing = false;

void SetServing(bool bServing)
{
    std::lock_guard<std::mutex> lock(g_flightMutex);
    g_bServing = bServing;
}

void EnterFlight(const char *pszFunction)
{
    ++g_mapInFlight[pszFunction];
}

void LeaveFlight(const char *pszFunction)
{
    std::lock_guard<std::mutex> lock(g_flightMutex);
    auto it = g_mapInFlight.find(pszFunction);
    if (it != g_mapInFlight.end() && --it->second == 0) {
        g_mapInFlight.erase(it);
    }
    if (g_mapInFlight.empty()) {
        g_flightDrained.notify_all();
    }
}

/* "MEDIA_OpenChannel x1, ..." of the calls still running. Called with g_flightMutex held. */
std::string InFlightNames()
{
    std::string strNames;
    for (const auto &entry : g_mapInFlight) {
        strNames += (strNames.empty() ? "" : ", ") + std::string(entry.first) + " x" +
                    std::to_string(entry.second);
    }
    return strNames;
}

/* How long MEDIA_Uninit waits for the tested calls running in the services. */
constexpr std::chrono::milliseconds kDrainTimeout{3000};

/* A line written in the name of the API function that opened the frame. */
void LogAs(const char *pszFunction, int iLine, tagE_LOG_LEVEL level, const char *pszText)
{
    CMediaServiceGlobal *pGlobal = GetMediaServiceGlobal();
    LogOutputFunc pfnHost = pGlobal->g_pfnLogOutput.load(std::memory_order_relaxed);
    if (pGlobal->g_logMode.load(std::memory_order_relaxed) == 1 && pfnHost != nullptr) {
        const _LogBasicInfo stInfo = {"%s", MEDIASERVICE_MODULE, pszFunction, iLine,
                                      MediaHostLevel(level)};
        WriteLog(pfnHost, &stInfo, pszText);
    } else if (Logrid *pLogger = pGlobal->g_Logrid.load(std::memory_order_acquire)) {
        pLogger->TraceOut(MEDIASERVICE_MODULE, pszFunction, MEDIAAPI_FILE, iLine, level, "%s",
                          pszText);
    }
}

/* Waits (bounded) until no call runs in the services; false with the names of those still
 * running. */
bool WaitCallsDrained(std::string *pstrRunning)
{
    std::unique_lock<std::mutex> lock(g_flightMutex);
    if (!g_mapInFlight.empty()) {
        uint32_t uiCalls = 0;
        for (const auto &entry : g_mapInFlight) {
            uiCalls += entry.second;
        }
        MEDIAAPI_LOG(E_LOG_INFO, "wait for %u calls running in the services", uiCalls);
    }
    if (g_flightDrained.wait_for(lock, kDrainTimeout, [] { return g_mapInFlight.empty(); })) {
        return true;
    }
    *pstrRunning = InFlightNames();
    return false;
}

CMediaService *Service()
{
    return GetMediaServiceGlobal()->m_pMediaService;
}

/* A process that ends with the layer started (its host returned from main, or called exit):
 * the layer stops before the objects its threads use are destroyed. Registered by the first
 * start, after the static objects that the stop uses, so it runs before their destruction.
 * Not from a media thread, which the stop joins, nor while another thread starts or stops. */
void StopAtExit()
{
    if (CMediaMsg::IsMainAudioThread() || CMediaMsg::IsMainVideoThread()) {
        return;
    }
    {
        std::unique_lock<std::mutex> lifecycle(g_lifecycleMutex, std::try_to_lock);
        if (!lifecycle.owns_lock()) {
            return;
        }
    }
    (void)MEDIA_Uninit();
}

void StopAtExitOnce()
{
    static std::once_flag s_registered;
    std::call_once(s_registered, [] {
        if (std::atexit(StopAtExit) != 0) {
            MEDIAAPI_LOG(E_LOG_WARNING, "no stop at exit: the host stops the layer");
        }
    });
}

}  // namespace

MediaMutex &MediaApiMutex()
{
    return GetMediaServiceGlobal()->m_Mutex;
}

bool MediaApiRefusedInCallback(const char *pszFunction)
{
    if (!MediaHostCallInside()) {
        return false;
    }
    MEDIAAPI_LOG(E_LOG_ERROR,
                 "%s refused in the host callback (thread %s): it waits for the layer's threads; "
                 "call it from a host thread",
                 pszFunction, MediaThreadNameNow().ac);
    return true;
}

MediaTracedFrame::MediaTracedFrame(const char *pszFunction, int iLine)
    : m_Trace(GetMediaServiceGlobal(), MEDIASERVICE_MODULE, pszFunction, MEDIAAPI_FILE, iLine)
{
}

MediaLockedFrame::MediaLockedFrame(const char *pszFunction, int iLine, bool bTrace)
    : m_Trace(bTrace ? std::optional<MediaTracedFrame>(std::in_place, pszFunction, iLine)
                     : std::nullopt),
      m_Lock(MediaApiMutex())
{
}

MediaStartGate::MediaStartGate(const char *pszFunction, int iLine, const char *pszNotInit)
    : m_pszFunction(pszFunction), m_bLocked(true), m_bStarted(false)
{
    MediaApiMutex().Lock();
    if (g_bInitial == 0 || g_bStopping || g_bStopPending) {
        if (pszNotInit != nullptr) {
            LogAs(pszFunction, iLine, E_LOG_ERROR, pszNotInit);
        }
        Release();
        return;
    }
    m_bStarted = true;
    std::lock_guard<std::mutex> lock(g_flightMutex);
    EnterFlight(pszFunction);
}

MediaStartGate::~MediaStartGate()
{
    Release();
    if (m_bStarted) {
        LeaveFlight(m_pszFunction);
    }
}

MediaServiceGate::MediaServiceGate(const char *pszFunction, int iLine)
    : m_pszFunction(pszFunction), m_bStarted(false)
{
    {
        std::lock_guard<std::mutex> lock(g_flightMutex);
        if (g_bServing) {
            m_bStarted = true;
            EnterFlight(pszFunction);
            return;
        }
    }
    LogAs(pszFunction, iLine, E_LOG_ERROR, kMediaNotInit);
}

MediaServiceGate::~MediaServiceGate()
{
    if (m_bStarted) {
        LeaveFlight(m_pszFunction);
    }
}

void MediaStartGate::Release()
{
    if (m_bLocked) {
        m_bLocked = false;
        MediaApiMutex().Unlock();
    }
}

MediaCheckedFrame::MediaCheckedFrame(const char *pszFunction, int iLine, const char *pszNotInit,
                                     bool bTrace)
    : m_Trace(bTrace ? std::optional<MediaTracedFrame>(std::in_place, pszFunction, iLine)
                     : std::nullopt),
      m_Gate(pszFunction, iLine, pszNotInit)
{
    m_Gate.Release();
}

MediaHeldFrame::MediaHeldFrame(const char *pszFunction, int iLine, const char *pszNotInit)
    : m_Trace(pszFunction, iLine), m_Gate(pszFunction, iLine, pszNotInit)
{
}

// Frame: relock, its test inverted (a started layer answers 0 at once).
int MEDIA_Init(const _MediaInit *pstMediaInit)
{
    MEDIA_TRACED_FRAME();
    // Inside the host callback the layer runs: its answer, without waiting for a stop or a
    // start under way on another thread (a stop joins this very thread).
    if (MediaHostCallInside()) {
        MediaLocker lock(MediaApiMutex());
        if (g_bInitial != 0 && !g_bStopping && !g_bStopPending) {
            return MEDIA_RET_OK;
        }
        MEDIAAPI_LOG(E_LOG_ERROR, "MEDIA_Init refused in the host callback (thread %s)",
                     MediaThreadNameNow().ac);
        return MEDIA_RET_FAIL;
    }
    std::lock_guard<std::mutex> lifecycle(g_lifecycleMutex);
    {
        MediaLocker lock(MediaApiMutex());
        if (g_bStopPending) {
            MEDIAAPI_LOG(E_LOG_ERROR, "the last MEDIA_Uninit did not complete: MEDIA_Uninit first");
            return MEDIA_RET_FAIL;
        }
        if (g_bInitial != 0) {
            return MEDIA_RET_OK;
        }
    }
    if (pstMediaInit == nullptr) {
        MEDIAAPI_LOG(E_LOG_ERROR, "pstMediaInit is null!");
        return MEDIA_RET_NULL_PARAM;
    }
    MediaLocker lock(MediaApiMutex());
    int iResult = MEDIA_RET_OK;
    if (Service()->MediaServiceInit(pstMediaInit) != 0) {
        MEDIAAPI_LOG(E_LOG_ERROR, "MediaServiceInit fail");
        // The media threads' modules need the bus: the usual first mistake of a new host.
        if (OSAK_MSGP_IsRuning() != 1) {
            MEDIAAPI_LOG(E_LOG_ERROR,
                         "the message bus monitor is not running: run OSAK_MSGP_Main "
                         "on a thread of its own before MEDIA_Init");
        }
        iResult = MEDIA_RET_FAIL;
    }
    MediaPlayFileListClear();
    // Also after a failure: what did start stays usable, and MEDIA_Uninit stops it.
    g_bInitial = 1;
    SetServing(true);
    StopAtExitOnce();
    return iResult;
}

// Frame: its own. The stop runs without the service mutex: the threads it joins may be
// raising an event whose host callback hands it back under that mutex. A stop that cannot end
// what runs answers 1, with a line naming it, and leaves the layer for the next MEDIA_Uninit
// to complete. Inside the host callback, or on a thread of the layer, the stop would join the
// calling thread: refused with 1, the layer running on.
int MEDIA_Uninit(void)
{
    MEDIA_TRACED_FRAME();
    if (MediaHostCallInside() || CMediaMsg::IsMainAudioThread() || CMediaMsg::IsMainVideoThread() ||
        CMediaHangUps::OnThread()) {
        MEDIAAPI_LOG(E_LOG_ERROR,
                     "MEDIA_Uninit refused in the host callback (thread %s): the stop joins the "
                     "layer's threads; stop the layer from a host thread",
                     MediaThreadNameNow().ac);
        return MEDIA_RET_FAIL;
    }
    std::lock_guard<std::mutex> lifecycle(g_lifecycleMutex);
    {
        MediaLocker lock(MediaApiMutex());
        if (g_bInitial == 0) {
            // The stop of the RTC media layer used alone (its start, SetMediaGlobalConfigs).
            if (RtcMediaLayerStop()) {
                MEDIAAPI_LOG(E_LOG_INFO, "RTC media layer stopped");
                return MEDIA_RET_OK;
            }
            MEDIAAPI_LOG(E_LOG_ERROR, "media has not init!");
            return MEDIA_RET_OK;
        }
        g_bStopping = true;
        SetServing(false);
    }
    std::string strRunning;
    if (!WaitCallsDrained(&strRunning)) {
        // A call still runs in a service: stopping would unbind its library under it. The
        // layer stays started; the host may stop again.
        MEDIAAPI_LOG(E_LOG_ERROR, "calls still running in the services (%s): stop abandoned",
                     strRunning.c_str());
        MediaLocker lock(MediaApiMutex());
        g_bStopping = false;
        SetServing(!g_bStopPending);
        return MEDIA_RET_FAIL;
    }
    const uint32_t ulStopped = Service()->MediaServiceUnInit();
    if (ulStopped == 0) {
        // An RTC media layer started beside the service shared its threads and engines: the
        // service stopped them; the layer counts as stopped too.
        (void)RtcMediaLayerStop();
    }
    MediaLocker lock(MediaApiMutex());
    g_bStopping = false;
    if (ulStopped != 0) {
        // The service named what did not end (a media thread, a service that did not stop, the
        // hang-up thread): the layer answers as stopped, and the next stop finishes the job.
        g_bStopPending = true;
        MEDIAAPI_LOG(E_LOG_ERROR, "MediaServiceUnInit fail: MEDIA_Uninit again completes the stop");
        return MEDIA_RET_FAIL;
    }
    g_bInitial = 0;
    g_bStopPending = false;
    return MEDIA_RET_OK;
}
