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

// A block for a recording callback, handed over outside the lock.
struct RecordOut {
    ZEV_PFN_RECORD_CALLBACK pfn = nullptr;
    int32_t iChannel = -1;
    int32_t iRate = 0;
    std::vector<int16_t> pcm;
};

// What a channel deleted while it had a send transport leaves for the channel its caller makes
// again for the same call: the audio service restarts a channel (stop, delete, create, start)
// when the host moves the far end, with a channel handle of its own each time. The next channel
// that starts listening or sending within kHandoverUs with the same send transport function and
// codecs, before it sent or heard anything, carries the call on: its RTP stream goes on (SSRC,
// CNAME, sequence, and timestamps that ran on with the time between), so that the far end hears
// the same sender, and when its first source is the one the deleted channel heard, the delay
// playout had learned of the path stays. A stream the deleted channel protected with SRTP keeps
// its SRTP session here (laid aside when the service turned SRTP off before the deletion): the
// new channel takes it up under the same key and suite, and its roll-over and SRTCP index count
// on. A new context under the same key would count them from 0 again, the same keystream twice;
// so under another suite, or when the stream's session is gone, the stream does not go on.
struct Handover {
    ZEV_PFN_SEND_TRANSPORT pfnSend = nullptr;
    bool bHaveSendCodec = false, bHaveRecvCodec = false;
    _ZEV_CODEC_PARAMS_STRU stSendCodec{}, stRecvCodec{};
    uint64_t ulAtUs = 0;
    SrtpCarry srtp;  // the stream's SRTP session and past; freed (its key wiped) with the record
    uint32_t uiSsrc = 0;
    uint16_t usSeq = 0;
    uint32_t uiTimestamp = 0;
    uint32_t uiSendClock = 8000;
    std::string cname;
    uint32_t uiHeardSsrc = 0;  // 0: the deleted channel heard no source
    Playout playout;
    PlayoutCarry carry;  // the audio its playout still held
};
constexpr uint64_t kHandoverUs = 2000000;
constexpr size_t kMostHandovers = 8;

struct Engine {
    std::mutex mu;  // guards everything below but the atomics
    bool bInitialised = false;
    bool bStarting = false;  // ZEV_Init reads the devices' files, outside the lock
    bool bManualClock = false;
    CodecHost codecs;
    _ZEV_INITPARAMS_STRU stInitParams{};  // the start record of the last ZEV_Init
    std::map<int32_t, std::unique_ptr<Channel>> channels;
    std::vector<Handover> handovers;  // the oldest first
    Devices devices;

    int32_t iLogStatus = 0;
    int32_t iLogLevel = 0;
    uint32_t uiLogSize = 0;
    _ZEV_SAMPLE_TRACE_STRU stTrace{};

    // Device and voice-processing settings (engine-wide).
    float fMicScale = 1.0f;
    float fSpeakerScale = 1.0f;
    uint32_t uiSpeakerVolume = 100;
    int32_t iNrMode = 0, iEcMode = 0, iAgcMode = 0;
    int32_t iHowlingType = 0, iHowlingCheck = 0, iDownNr = 0;
    int32_t iRoute = 0, iRouteManager = 0;
    uint32_t uiOpenSlesMode = 0;
    uint32_t uiDeviceType = 0;
    int32_t iInputLevelOverride = -1, iOutputLevelOverride = -1;
    uint32_t auiInputLevels[10] = {}, auiOutputLevels[10] = {};  // the last 100 ms, per tick

    std::map<int32_t, std::unique_ptr<FilePlay>> plays;  // to the speaker, by index
    int32_t iNextPlay = 1;
    ZEV_SIM_PLAY_STATE stLastPlay = {};  // the arguments of the last play started
    std::unique_ptr<Recorder> micRecorder;
    std::vector<RecordOut> recordOut;

    uint64_t ulTicks = 0;
    // Engine time since ZEV_Init: the present when the last tick ran or a packet was taken.
    uint64_t ulClockUs = 0;
    // The manual clock: the present (ZevAudioSim_Stall moves it with no tick) and the next
    // tick's deadline, which a stalled engine is past for the ticks it missed.
    uint64_t ulHandUs = 0;
    uint64_t ulDueUs = 0;
    // The deadline of the tick running (engine time): behind the present while the engine
    // catches up on ticks a stall made it miss, whose audio the speaker takes in their places.
    uint64_t ulTickDueUs = 0;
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

// Engine time in microseconds (the hand-driven clock in manual mode) of the tick running or the
// packet being taken.
uint64_t NowUs(const Engine &e);
// The present on the engine's clock: the monotonic clock, or the hand-driven one.
uint64_t PresentUs(const Engine &e);
// NTP time of now as 64-bit fixed point (seconds << 32 | fraction).
uint64_t NtpNow(const Engine &e);

// Frees what deleted channels left that is past kHandoverUs, and SRTP sessions laid aside as
// long (each tick, caller holds mu): no key outlives the handover.
void ExpireHandovers(Engine &e);
// Sends the channel's stream under a new SSRC when its SRTP context counts from 0 a stream whose
// earlier context may have had the same key (caller holds mu).
void KeepKeystreamNew(Engine &e, Channel &ch);

// Queues a notification for the engine thread (caller holds mu).
void QueueNotify(Engine &e, uint32_t uiType, const void *pData, size_t len);

// Queues a packet of the channel for its send transport.
OutPacket &NewOut(Engine &e, Channel &ch, _ZEV_PACK_TYPE_ENUM kind);
// Chip hook (RTP payloads) and SRTP on the packet queued last; false when it was dropped.
bool SealOutgoing(Engine &e, Channel &ch, bool rtcp);

// Per-tick parts of the device functions (devices_tick.cpp): the microphone block as the
// channels get it, a channel's send signal, its recording, the speaker's plays and scales.
void ShapeMicrophone(Engine &e);
void ShapeSendBlock(Engine &e, Channel &ch, std::vector<int16_t> *block, int32_t rate);
void SendDtmfEvents(Engine &e, Channel &ch);
void RecordChannel(Engine &e, Channel &ch);
void FinishSpeaker(Engine &e, bool *played);
// A received telephone event (recv.cpp calls it for the channel's DTMF payload type).
void TakeDtmfEvent(Engine &e, Channel &ch, uint32_t ts, const uint8_t *payload, size_t len);

// The chip hooks (hooks.cpp): ZEV_ERR_CRYPTO when a hook refuses the buffer. `out` gets the
// result; with no hook registered it is the input.
int32_t EncryptPayload(Engine &e, const uint8_t *in, size_t len, std::vector<uint8_t> *out);
int32_t DecryptPayload(Engine &e, const uint8_t *in, size_t len, std::vector<uint8_t> *out);
// Whether a hook is registered (a packet without one skips the hook path and its copy).
bool HookRegistered(bool encrypt);
uint32_t HookCalls();
uint32_t HookRefused();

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

// Samples the channel's decoder gave, to its decoder tap (every one, played or dropped).
void TapDecoded(Engine &e, Channel &ch, const int16_t *pcm, size_t n);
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
