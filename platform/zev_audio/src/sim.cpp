// Test control: stored settings and counters, raised notifications, armed failures and the
// hand-driven clock.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <map>
#include <string>

#include "engine.h"
#include "file_threads.h"
#include "zev_audio_sim.h"

namespace zev {
namespace {

std::mutex g_failMu;
std::map<std::string, int32_t> g_failNext;
std::atomic<int> g_armed{0};

// A hold armed by ZevAudioSim_HoldNext: the function's name, and whether a call waits in it.
std::string g_holdName;
bool g_holding = false;
bool g_released = false;
std::condition_variable g_holdCv;
constexpr int kHoldMaxMs = 10000;

// The next call of the armed function waits here, before it does anything, until released.
void HoldIfArmed(std::unique_lock<std::mutex> &lock, const char *pszName)
{
    if (g_holdName.empty() || g_holdName != pszName) {
        return;
    }
    g_holdName.clear();
    g_armed.fetch_sub(1);
    g_holding = true;
    g_released = false;
    g_holdCv.notify_all();
    g_holdCv.wait_for(lock, std::chrono::milliseconds(kHoldMaxMs), [] { return g_released; });
    g_holding = false;
    g_holdCv.notify_all();
}

}  // namespace

bool SimShouldFail(const char *pszName, int32_t *piCode)
{
    if (g_armed.load(std::memory_order_relaxed) == 0) {
        return false;
    }
    std::unique_lock<std::mutex> lock(g_failMu);
    HoldIfArmed(lock, pszName);
    auto it = g_failNext.find(pszName);
    if (it == g_failNext.end()) {
        return false;
    }
    *piCode = it->second;
    g_failNext.erase(it);
    g_armed.store(static_cast<int>(g_failNext.size()) + (g_holdName.empty() ? 0 : 1));
    return true;
}

}  // namespace zev

using namespace zev;

extern "C" {

int32_t ZevAudioSim_GetEngineState(ZEV_SIM_ENGINE_STATE *pstState)
{
    if (pstState == nullptr) {
        return ZEV_ERR_NULL_ARG;
    }
    Engine &e = E();
    std::lock_guard<std::mutex> lock(e.mu);
    ZEV_SIM_ENGINE_STATE s;
    std::memset(&s, 0, sizeof(s));
    s.iInitialised = e.bInitialised ? 1 : 0;
    s.iLogStatus = e.iLogStatus;
    s.iLogLevel = e.iLogLevel;
    s.uiLogSizeBytes = e.uiLogSize;
    s.stTrace = e.stTrace;
    s.ulTicks = e.ulTicks;
    s.ulMicSamples = e.devices.mic.Position();
    s.ulSpeakerSamples = e.devices.speaker ? e.devices.speaker->Samples() : 0;
    s.uiNotifications = e.uiNotifications;
    FillSimEngineState(e, &s);
    *pstState = s;
    return ZEV_OK;
}

int32_t ZevAudioSim_GetLastPlay(ZEV_SIM_PLAY_STATE *pstPlay)
{
    if (pstPlay == nullptr) {
        return ZEV_ERR_NULL_ARG;
    }
    Engine &e = E();
    std::lock_guard<std::mutex> lock(e.mu);
    *pstPlay = e.stLastPlay;
    return ZEV_OK;
}

int32_t ZevAudioSim_GetInitRecord(_ZEV_INITPARAMS_STRU *pstParams)
{
    if (pstParams == nullptr) {
        return ZEV_ERR_NULL_ARG;
    }
    Engine &e = E();
    std::lock_guard<std::mutex> lock(e.mu);
    *pstParams = e.stInitParams;
    return ZEV_OK;
}

int32_t ZevAudioSim_GetChannelState(int32_t iChannel, ZEV_SIM_CHANNEL_STATE *pstState)
{
    if (pstState == nullptr) {
        return ZEV_ERR_NULL_ARG;
    }
    Engine &e = E();
    std::lock_guard<std::mutex> lock(e.mu);
    ZEV_SIM_CHANNEL_STATE s;
    std::memset(&s, 0, sizeof(s));
    Channel *ch = e.bInitialised ? FindChannel(e, iChannel) : nullptr;
    if (ch == nullptr) {
        *pstState = s;
        return ZEV_ERR_BAD_CHANNEL;
    }
    s.iExists = 1;
    s.iSending = ch->bSending;
    s.iListening = ch->bListening;
    s.iPlaying = ch->bPlaying;
    s.iRtcpEnabled = ch->bRtcp;
    s.iDtmfPayloadType = ch->iDtmfPt;
    s.iRedundancyPayloadType = ch->iRedPt;
    s.stNetAte = ch->stNetAte;
    s.iTimeStampFormat = ch->iTsFormat;
    s.iAmrEncFormat = ch->iAmrEncFormat;
    s.iAmrDecFormat = ch->iAmrDecFormat;
    s.iJitterMode = ch->iJitterMode;
    s.stJitter = ch->stJitter;
    s.stSendCodec = ch->stSendCodec;
    s.stSendMode = ch->stSendMode;
    s.stRecvCodec = ch->stRecvCodec;
    s.uiSendClockRate = ch->uiSendClock;
    s.uiSsrc = ch->uiSsrc;
    FillSimChannelState(e, *ch, &s);
    *pstState = s;
    return ZEV_OK;
}

int32_t ZevAudioSim_RaiseNotify(uint32_t uiType, const void *pData, int32_t iLength)
{
    if (iLength < 0 || iLength > 256 || (iLength > 0 && pData == nullptr)) {
        return ZEV_ERR_BAD_VALUE;
    }
    Engine &e = E();
    std::lock_guard<std::mutex> lock(e.mu);
    if (!e.bInitialised) {
        return ZEV_ERR_NOT_INIT;
    }
    QueueNotify(e, uiType, pData, static_cast<size_t>(iLength));
    return ZEV_OK;
}

int32_t ZevAudioSim_FailNext(const char *pszFunction, int32_t iCode)
{
    if (pszFunction == nullptr) {
        return ZEV_ERR_NULL_ARG;
    }
    std::lock_guard<std::mutex> lock(g_failMu);
    if (*pszFunction == '\0') {
        g_failNext.clear();
    } else {
        g_failNext[pszFunction] = iCode;
    }
    g_armed.store(static_cast<int>(g_failNext.size()) + (g_holdName.empty() ? 0 : 1));
    return ZEV_OK;
}

int32_t ZevAudioSim_HoldNext(const char *pszFunction)
{
    if (pszFunction == nullptr) {
        return ZEV_ERR_NULL_ARG;
    }
    std::lock_guard<std::mutex> lock(g_failMu);
    g_holdName = pszFunction;
    g_armed.store(static_cast<int>(g_failNext.size()) + (g_holdName.empty() ? 0 : 1));
    return ZEV_OK;
}

int32_t ZevAudioSim_Held(void)
{
    std::lock_guard<std::mutex> lock(g_failMu);
    return g_holding ? 1 : 0;
}

int32_t ZevAudioSim_ReleaseHeld(void)
{
    std::lock_guard<std::mutex> lock(g_failMu);
    if (!g_holdName.empty()) {
        g_holdName.clear();
        g_armed.store(static_cast<int>(g_failNext.size()));
    }
    g_released = true;
    g_holdCv.notify_all();
    return ZEV_OK;
}

int32_t ZevAudioSim_SetSendSequence(int32_t iChannel, uint16_t usSeq)
{
    Engine &e = E();
    std::lock_guard<std::mutex> lock(e.mu);
    Channel *ch = e.bInitialised ? FindChannel(e, iChannel) : nullptr;
    if (ch == nullptr) {
        return ZEV_ERR_BAD_CHANNEL;
    }
    ch->usSeq = usSeq;
    return ZEV_OK;
}

int32_t ZevAudioSim_SetManualClock(int32_t iManual)
{
    Engine &e = E();
    std::lock_guard<std::mutex> lock(e.mu);
    if (e.bInitialised) {
        return ZEV_ERR_STATE;
    }
    e.bManualClock = iManual != 0;
    PaceFiles(e.bManualClock);  // the files' threads keep up with the hand-driven clock
    return ZEV_OK;
}

int32_t ZevAudioSim_Step(int32_t iTicks)
{
    Engine &e = E();
    for (int32_t i = 0; i < iTicks; ++i) {
        std::unique_lock<std::mutex> lock(e.mu);
        if (!e.bInitialised || !e.bManualClock) {
            return ZEV_ERR_STATE;
        }
        // As the engine thread: it sleeps until the tick's deadline, unless the clock is
        // already past it (a stall), and the tick runs at the present.
        e.ulHandUs = std::max(e.ulHandUs, e.ulDueUs);
        e.ulTickDueUs = e.ulDueUs;
        e.ulDueUs += kTickMs * 1000;
        e.ulClockUs = e.ulHandUs;
        SetOnEngineThread(true);
        RunTickLocked(e);
        Deliver(e, lock);
        SetOnEngineThread(false);
    }
    return ZEV_OK;
}

int32_t ZevAudioSim_Stall(int32_t iMs)
{
    Engine &e = E();
    std::lock_guard<std::mutex> lock(e.mu);
    if (iMs < 0) {
        return ZEV_ERR_BAD_VALUE;
    }
    if (!e.bInitialised || !e.bManualClock) {
        return ZEV_ERR_STATE;
    }
    e.ulHandUs += static_cast<uint64_t>(iMs) * 1000;
    return ZEV_OK;
}

int32_t ZevAudioSim_WaitTicks(int32_t iTicks, int32_t iTimeoutMs)
{
    Engine &e = E();
    std::unique_lock<std::mutex> lock(e.mu);
    if (!e.bInitialised || e.bManualClock) {
        return ZEV_ERR_STATE;
    }
    uint64_t target = e.ulTicks + static_cast<uint64_t>(iTicks < 0 ? 0 : iTicks);
    bool done = e.tickDone.wait_for(lock, std::chrono::milliseconds(iTimeoutMs),
                                    [&] { return !e.bInitialised || e.ulTicks >= target; });
    return done && e.bInitialised ? ZEV_OK : ZEV_ERR_STATE;
}

int32_t ZevAudioSim_HoldFiles(int32_t iHold)
{
    HoldFiles(iHold != 0);
    return ZEV_OK;
}

int32_t ZevAudioSim_FilesHeld(void)
{
    return FilesWaiting();
}

int32_t ZevAudioSim_WaitFileThreads(int32_t iTimeoutMs)
{
    return WaitFileThreads(iTimeoutMs) ? ZEV_OK : ZEV_ERR_STATE;
}

int32_t ZevAudioSim_HoldDeviceFiles(int32_t iHold)
{
    HoldFiles(iHold != 0, FileGroup::kDevice);
    return ZEV_OK;
}

int32_t ZevAudioSim_DeviceFilesHeld(void)
{
    return FilesWaiting(FileGroup::kDevice);
}

}  // extern "C"
