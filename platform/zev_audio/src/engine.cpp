// Engine start and stop, the engine thread, last errors, notifications, version and log
// settings, and the codec list queries.
#include "engine.h"

#include "file_threads.h"

#include <android/log.h>
#include <pthread.h>
#include <time.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace zev {
namespace {

const char kVersion[] = "ZEV-Audio 1.0.0 (stand-in engine)";
const char kLogTag[] = "ZEV-Audio";

thread_local int32_t t_lastError = ZEV_OK;
thread_local bool t_onEngineThread = false;

// Seconds from 1900 (NTP) to 1970 (Unix).
constexpr uint64_t kNtpUnixOffset = 2208988800ULL;

uint64_t MonotonicUs()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000000ULL + static_cast<uint64_t>(ts.tv_nsec) / 1000;
}

int64_t RealUs()
{
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000LL + ts.tv_nsec / 1000;
}

uint64_t g_monoStartUs = 0;

// A fresh engine: unit scales, full volume, processing off, the device type of
// ZEV_AUDIO_DEVICE_TYPE (0 by default).
void ResetDeviceSettings(Engine &e)
{
    e.fMicScale = e.fSpeakerScale = 1.0f;
    e.uiSpeakerVolume = 100;
    e.iNrMode = e.iEcMode = e.iAgcMode = 0;
    e.iHowlingType = e.iHowlingCheck = e.iDownNr = 0;
    e.iRoute = e.iRouteManager = 0;
    e.uiOpenSlesMode = 0;
    e.iInputLevelOverride = e.iOutputLevelOverride = -1;
    std::fill(std::begin(e.auiInputLevels), std::end(e.auiInputLevels), 0u);
    std::fill(std::begin(e.auiOutputLevels), std::end(e.auiOutputLevels), 0u);
    const char *type = std::getenv("ZEV_AUDIO_DEVICE_TYPE");
    e.uiDeviceType = type != nullptr ? static_cast<uint32_t>(std::strtoul(type, nullptr, 10)) : 0;
    e.iNextPlay = 1;
    e.stLastPlay = {};
}

// The engine thread: a tick every 10 ms on absolute CLOCK_MONOTONIC deadlines, so that the
// work of one tick does not shift the next.
void EngineLoop(Engine *e)
{
    pthread_setname_np(pthread_self(), "ZevAudioEngine");
    SetOnEngineThread(true);
    timespec next;
    clock_gettime(CLOCK_MONOTONIC, &next);
    std::unique_lock<std::mutex> lock(e->mu, std::defer_lock);
    while (!e->bStop.load()) {
        next.tv_nsec += kTickMs * 1000000L;
        if (next.tv_nsec >= 1000000000L) {
            next.tv_nsec -= 1000000000L;
            ++next.tv_sec;
        }
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr) == EINTR) {
        }
        lock.lock();
        e->ulClockUs = PresentUs(*e);
        const uint64_t due = static_cast<uint64_t>(next.tv_sec) * 1000000 +
                             static_cast<uint64_t>(next.tv_nsec) / 1000;
        e->ulTickDueUs = std::min(e->ulClockUs, due > g_monoStartUs ? due - g_monoStartUs : 0);
        RunTickLocked(*e);
        Deliver(*e, lock);
    }
}

}  // namespace

Engine &E()
{
    static Engine *engine = new Engine();  // lives to the end of the process
    return *engine;
}

bool OnEngineThread()
{
    return t_onEngineThread;
}

void SetOnEngineThread(bool on)
{
    t_onEngineThread = on;
}

int32_t Fail(int32_t iCode)
{
    t_lastError = iCode;
    return iCode;
}

int32_t Ok()
{
    return ZEV_OK;
}

uint64_t NowUs(const Engine &e)
{
    return e.ulClockUs;
}

uint64_t PresentUs(const Engine &e)
{
    return e.bManualClock ? e.ulHandUs : MonotonicUs() - g_monoStartUs;
}

uint64_t NtpNow(const Engine &e)
{
    int64_t us = e.llStartRealUs + static_cast<int64_t>(e.ulClockUs);
    uint64_t sec = static_cast<uint64_t>(us / 1000000) + kNtpUnixOffset;
    uint64_t frac = (static_cast<uint64_t>(us % 1000000) << 32) / 1000000;
    return sec << 32 | frac;
}

void QueueNotify(Engine &e, uint32_t uiType, const void *pData, size_t len)
{
    PendingNotify n;
    n.uiType = uiType;
    if (pData != nullptr && len > 0) {
        const uint8_t *p = static_cast<const uint8_t *>(pData);
        n.data.assign(p, p + len);
    }
    e.notifies.push_back(std::move(n));
}

Channel *FindChannel(Engine &e, int32_t iChannel)
{
    auto it = e.channels.find(iChannel);
    return it == e.channels.end() ? nullptr : it->second.get();
}

void Deliver(Engine &e, std::unique_lock<std::mutex> &lock)
{
    std::vector<OutPacket> packets;
    packets.swap(e.outbox);
    std::vector<PendingNotify> notes;
    notes.swap(e.notifies);
    std::vector<RecordOut> records;
    records.swap(e.recordOut);
    ++e.ulTicks;
    e.tickDone.notify_all();
    lock.unlock();
    // Outside the lock: the transport may hand packets straight back to ZEV_PacketRecvEX.
    for (OutPacket &p : packets) {
        if (p.pfnSend != nullptr) {
            p.pfnSend(p.pContext, p.iChannel, p.data.data(), static_cast<int32_t>(p.data.size()),
                      p.enKind);
        }
    }
    for (RecordOut &r : records) {
        r.pfn(r.iChannel, r.pcm.data(), static_cast<int32_t>(r.pcm.size()), r.iRate);
    }
    ZEV_PFN_NOTIFY_CALLBACK cb = e.pfnNotify.load();
    for (PendingNotify &n : notes) {
        if (cb != nullptr) {
            _ZEV_NOTIFY_CALLBACK_STRU rec = {n.uiType, n.data.empty() ? nullptr : n.data.data()};
            cb(&rec);
        }
    }
    lock.lock();
    // Counted once the callback has returned: a reader that sees the count sees the delivery.
    e.uiNotifications += static_cast<uint32_t>(notes.size());
    // Give the buffers back so that later ticks reuse their capacity.
    if (e.outbox.empty()) {
        packets.clear();
        e.outbox.swap(packets);
    }
    lock.unlock();
}

}  // namespace zev

using namespace zev;

extern "C" {

int32_t ZEV_Init(const _ZEV_INITPARAMS_STRU *pstParams)
{
    ZEV_SIM_CHECK("ZEV_Init");
    if (pstParams == nullptr) {
        return Fail(ZEV_ERR_NULL_ARG);
    }
    Engine &e = E();
    {
        std::lock_guard<std::mutex> lock(e.mu);
        if (e.bInitialised || e.bStarting) {
            return Fail(ZEV_ERR_STATE);
        }
        e.bStarting = true;
    }
    // The devices' files are read and made outside the lock: a slow disk holds up this start
    // alone, never the engine's other callers.
    Devices devices;
    std::string why;
    const bool usable = ConfigureDevices(&devices, &why);
    if (!usable) {
        // The refused start's own file threads (a speaker it made and let go): joined if they
        // ended, else let go, so that none waits unjoined for the next start or the process end.
        (void)JoinFileThreads(0);
    }
    std::lock_guard<std::mutex> lock(e.mu);
    e.bStarting = false;
    if (!usable) {
        // The device's log, as the engine on a handset would say it (standard error here).
        __android_log_print(ANDROID_LOG_ERROR, kLogTag, "ZEV_Init refused: %s", why.c_str());
        return Fail(ZEV_ERR_FILE);
    }
    e.devices = std::move(devices);
    e.codecs.Load(*pstParams);
    e.stInitParams = *pstParams;
    ResetDeviceSettings(e);
    e.ulTicks = 0;
    e.ulClockUs = 0;
    e.ulHandUs = 0;
    e.ulDueUs = kTickMs * 1000;
    e.ulTickDueUs = 0;
    e.llStartRealUs = RealUs();
    g_monoStartUs = MonotonicUs();
    e.uiNotifications = 0;
    e.bStop.store(false);
    e.bInitialised = true;
    if (!e.bManualClock) {
        e.worker = std::thread(EngineLoop, &e);
    }
    return Ok();
}

int32_t ZEV_Terminate(void)
{
    ZEV_SIM_CHECK("ZEV_Terminate");
    Engine &e = E();
    {
        std::lock_guard<std::mutex> lock(e.mu);
        if (!e.bInitialised) {
            return Fail(ZEV_ERR_NOT_INIT);
        }
        if (OnEngineThread()) {
            return Fail(ZEV_ERR_STATE);  // a callback cannot join the thread it runs on
        }
        e.bStop.store(true);
    }
    if (e.worker.joinable()) {
        e.worker.join();
    }
    std::unique_ptr<DeviceFile> speaker;  // finished outside the lock
    {
        std::lock_guard<std::mutex> lock(e.mu);
        e.channels.clear();
        e.handovers.clear();
        e.plays.clear();
        e.micRecorder.reset();
        e.recordOut.clear();
        speaker = std::move(e.devices.speaker);
        e.codecs.Clear();
        e.outbox.clear();
        e.notifies.clear();
        e.pfnNotify.store(nullptr);
        e.bInitialised = false;
        e.tickDone.notify_all();
    }
    speaker.reset();
    // Outside the lock: the recordings', the speaker's and the taps' files are finished (their
    // headers written) on their own threads, which a file that does not answer may hold up for a
    // bounded while.
    (void)JoinFileThreads(kFileThreadsStopMs);
    return Ok();
}

int32_t ZEV_GetVersion(char *pszVersion, uint32_t uiLength)
{
    ZEV_SIM_CHECK("ZEV_GetVersion");
    if (pszVersion == nullptr) {
        return Fail(ZEV_ERR_NULL_ARG);
    }
    if (uiLength < sizeof(kVersion)) {
        return Fail(ZEV_ERR_BAD_VALUE);
    }
    std::memcpy(pszVersion, kVersion, sizeof(kVersion));
    return Ok();
}

int32_t ZEV_GetNofCodecs(int32_t *piCount)
{
    ZEV_SIM_CHECK("ZEV_GetNofCodecs");
    if (piCount == nullptr) {
        return Fail(ZEV_ERR_NULL_ARG);
    }
    Engine &e = E();
    std::lock_guard<std::mutex> lock(e.mu);
    if (!e.bInitialised) {
        return Fail(ZEV_ERR_NOT_INIT);
    }
    *piCount = e.codecs.Count();
    return Ok();
}

int32_t ZEV_GetCodecInfor(int32_t iIndex, _ZEV_CODEC_PARAMS_STRU *pstCodec,
                          _ZEV_ENCODE_MODE_STRU *pstMode)
{
    ZEV_SIM_CHECK("ZEV_GetCodecInfor");
    if (pstCodec == nullptr || pstMode == nullptr) {
        return Fail(ZEV_ERR_NULL_ARG);
    }
    Engine &e = E();
    std::lock_guard<std::mutex> lock(e.mu);
    if (!e.bInitialised) {
        return Fail(ZEV_ERR_NOT_INIT);
    }
    const CodecEntry *c = e.codecs.At(iIndex);
    if (c == nullptr) {
        return Fail(ZEV_ERR_BAD_VALUE);
    }
    std::memset(pstCodec, 0, sizeof(*pstCodec));
    std::memcpy(pstCodec->cCodecName, c->name.c_str(),
                std::min(c->name.size(), sizeof(pstCodec->cCodecName) - 1));
    pstCodec->iPayloadType = c->iPayloadType;
    pstCodec->iSampleFreq = c->iSampleRate;
    pstCodec->iChannels = 1;
    pstCodec->iRate = c->iBitRate;
    pstCodec->iPacketSize = c->iPacketSize;
    pstMode->iVadFlag = c->iVad;
    pstMode->iHpfFlag = 0;
    return Ok();
}

int32_t ZEV_NotifyCallBack_Register(ZEV_PFN_NOTIFY_CALLBACK pfnCallback)
{
    ZEV_SIM_CHECK("ZEV_NotifyCallBack_Register");
    Engine &e = E();
    std::lock_guard<std::mutex> lock(e.mu);
    if (!e.bInitialised) {
        return Fail(ZEV_ERR_NOT_INIT);
    }
    e.pfnNotify.store(pfnCallback);
    return Ok();
}

int32_t ZEV_GetLastError(int32_t *piCode)
{
    if (piCode != nullptr) {
        *piCode = t_lastError;
    }
    return t_lastError;
}

int32_t ZEV_SetLogStatus(int32_t iStatus)
{
    ZEV_SIM_CHECK("ZEV_SetLogStatus");
    Engine &e = E();
    std::lock_guard<std::mutex> lock(e.mu);
    e.iLogStatus = iStatus;
    return Ok();
}

int32_t ZEV_SetLogFile(int32_t iLevel, uint32_t uiSizeBytes)
{
    ZEV_SIM_CHECK("ZEV_SetLogFile");
    Engine &e = E();
    std::lock_guard<std::mutex> lock(e.mu);
    e.iLogLevel = iLevel;
    e.uiLogSize = uiSizeBytes;
    return Ok();
}

int32_t ZEV_SetSampleTracePoint(const _ZEV_SAMPLE_TRACE_STRU *pstTrace)
{
    ZEV_SIM_CHECK("ZEV_SetSampleTracePoint");
    if (pstTrace == nullptr) {
        return Fail(ZEV_ERR_NULL_ARG);
    }
    Engine &e = E();
    std::lock_guard<std::mutex> lock(e.mu);
    e.stTrace = *pstTrace;
    return Ok();
}

}  // extern "C"
