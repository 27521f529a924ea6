// The engine's process-wide state: one lock, the channels, the codec list, the devices, the
// engine thread and the queues of what leaves the lock (packets, notifications).
#ifndef ZEV_AUDIO_ENGINE_H
#define ZEV_AUDIO_ENGINE_H

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "channel.h"
#include "codec_host.h"
#include "devices.h"
#include "zev_audio.h"
#include "zev_audio_sim.h"

namespace zev {

constexpr int kTickMs = 10;
constexpr int kMaxChannels = 64;

// A packet made under the lock, handed to the send transport after it is released.
struct OutPacket {
    ZEV_PFN_SEND_TRANSPORT pfnSend = nullptr;
    void *pContext = nullptr;
    int32_t iChannel = -1;
    _ZEV_PACK_TYPE_ENUM enKind = ZEV_PACK_RTP;
    std::vector<uint8_t> data;
};

struct PendingNotify {
    uint32_t uiType = 0;
    std::vector<uint8_t> data;  // empty: a null data pointer
};

struct Engine {
    std::mutex mu;  // guards everything below but the atomics
    bool bInitialised = false;
    bool bManualClock = false;
    CodecHost codecs;
    std::map<int32_t, std::unique_ptr<Channel>> channels;
    Devices devices;

    int32_t iLogStatus = 0;
    int32_t iLogLevel = 0;
    uint32_t uiLogSize = 0;
    _ZEV_SAMPLE_TRACE_STRU stTrace{};

    uint64_t ulTicks = 0;
    uint64_t ulClockUs = 0;  // engine time since ZEV_Init
    int64_t llStartRealUs = 0;
    uint32_t uiNotifications = 0;

    std::vector<OutPacket> outbox;        // filled under the lock
    std::vector<PendingNotify> notifies;  // raised by any thread, delivered by the engine thread

    std::thread worker;
    std::atomic<bool> bStop{false};
    std::condition_variable tickDone;  // with mu: WaitTicks
    std::atomic<ZEV_PFN_NOTIFY_CALLBACK> pfnNotify{nullptr};
};

Engine &E();

// Sets the calling thread's last error and returns the code.
int32_t Fail(int32_t iCode);
int32_t Ok();

// True when the test control armed a failure for this function; *piCode is its code.
bool SimShouldFail(const char *pszName, int32_t *piCode);

// Engine time in microseconds (the hand-driven clock in manual mode).
uint64_t NowUs(const Engine &e);
// NTP time of now as 64-bit fixed point (seconds << 32 | fraction).
uint64_t NtpNow(const Engine &e);

// Queues a notification for the engine thread (caller holds mu).
void QueueNotify(Engine &e, uint32_t uiType, const void *pData, size_t len);

// One 10 ms tick: devices, channels, RTCP (media.cpp). Caller holds mu.
void RunTickLocked(Engine &e);
// Hands out what the tick queued: packets then notifications. Caller does not hold mu.
void Deliver(Engine &e, std::unique_lock<std::mutex> &lock);

// The channel or null (caller holds mu).
Channel *FindChannel(Engine &e, int32_t iChannel);

// True on the thread that runs ticks and callbacks (the engine thread, or ZevAudioSim_Step's
// caller while it steps).
bool OnEngineThread();
void SetOnEngineThread(bool on);

// The test control's view of the settings kept by the device and processing functions.
void FillSimEngineState(Engine &e, ZEV_SIM_ENGINE_STATE *s);
void FillSimChannelState(Engine &e, Channel &ch, ZEV_SIM_CHANNEL_STATE *s);

// Appends one line to the channel's tap event log: "event" and extra JSON fields.
void TapEvent(Engine &e, Channel &ch, const char *pszEvent, const std::string &extra = "");

}  // namespace zev

// Checks that every exported function makes first: an armed test failure.
#define ZEV_SIM_CHECK(name)                        \
    do {                                           \
        int32_t simCode_ = 0;                      \
        if (zev::SimShouldFail(name, &simCode_)) { \
            return zev::Fail(simCode_);            \
        }                                          \
    } while (0)

#endif
