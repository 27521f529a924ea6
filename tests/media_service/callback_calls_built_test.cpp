// What a host may call inside its notification callback besides a hang-up, and what the layer
// keeps around it: a session made on a host thread while a deletion asked for in the callback
// is under way comes after that deletion; MEDIA_Init there answers at once, also while a host
// thread stops the layer (the stop joins the callback's thread); the audio preview's start and
// end there are refused, and the layer, the preview and the next preview run on. The calls are
// made over the build's services and engine stand-ins; the far ends are the audio service tests'
// peers.
#include <dlfcn.h>
#include <string.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "api_call_legs.h"
#include "callback_host.h"
#include "media_log_capture.h"
#include "process_counts.h"
#include "zev_audio_sim.h"

namespace {

// The size of the block of a posted request of the layer's that cannot be allocated next (0:
// none).
std::atomic<uint32_t> g_failPostOfSize{0};

}  // namespace

// Stands in front of the OS adapter's allocator for this program (libZEV_Media's objects are
// linked into it, so their calls come here first).
extern "C" void *OSAK_MemMallocD(uint32_t uiSize, uint32_t uiLine, const char *pcFile)
{
    using Fn = void *(*)(uint32_t, uint32_t, const char *);
    static Fn real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "OSAK_MemMallocD"));
    uint32_t want = uiSize;
    if (uiSize != 0 && g_failPostOfSize.load() != 0 && pcFile != nullptr &&
        strstr(pcFile, "MediaPost") != nullptr &&
        g_failPostOfSize.compare_exchange_strong(want, 0)) {
        return nullptr;
    }
    return real(uiSize, uiLine, pcFile);
}

namespace {

using apicall::Call;
using callbackhost::Act;
using callbackhost::ActingHost;
using callbackhost::NamedThread;

// One thread's word to another, waited for within a bound.
class Flag {
public:
    void Set()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        set_ = true;
        cv_.notify_all();
    }
    bool IsSet()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return set_;
    }
    bool Wait(int ms)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        return cv_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return set_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    bool set_ = false;
};

// The position among the captured lines of the first that holds `part` followed by no digit
// (a session id whole), or -1.
long LineOf(const std::vector<mediatest::LogLine> &lines, const std::string &part)
{
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string &text = lines[i].text;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
            const size_t end = at + part.size();
            if (end == text.size() || text[end] < '0' || text[end] > '9') {
                return static_cast<long>(i);
            }
        }
    }
    return -1;
}

class CallbackCallsTest : public apicall::CallLegTest {
protected:
    // A session with its channel toward a far end at 127.0.0.2 open (plain G.722), not started.
    static void OpenCall(Call *c)
    {
        ASSERT_NO_FATAL_FAILURE(PrepareCall(c));
        const tagMEDIA_CHAN_PARAMS chan = apicall::PlainG722To("127.0.0.2", c->farPort);
        ASSERT_EQ(MEDIA_OpenChannel(c->id, &chan), 0);
        c->channel = Channel(c->id);
    }

    // A preview of the microphone through the speaker: G.722 looped through its own port.
    static tagMEDIA_S_AUDIO_PREVIEW Preview()
    {
        tagMEDIA_S_AUDIO_PREVIEW preview;
        memset(&preview, 0, sizeof(preview));
        strcpy(preview.acCodecName, "G722");
        preview.uiPayloadType = 9;
        return preview;
    }
    // Whether the preview's channel (engine channel) receives ten more packets.
    static bool Loops(int32_t channel)
    {
        const uint32_t before = sessioncall::Stats(channel).uiPacketsReceived;
        return nuvtest::Eventually(
            [&] { return sessioncall::Stats(channel).uiPacketsReceived >= before + 10; }, 3000);
    }
    // The engine's channels that exist.
    static size_t EngineChannels()
    {
        size_t n = 0;
        for (int32_t c = 0; c < 64; ++c) {
            n += sessioncall::ChannelState(c).iExists != 0 ? 1 : 0;
        }
        return n;
    }
    // A notification on the audio engine's thread (an audio route change).
    static void RaiseOnTheEngine()
    {
        const int32_t route = 1;
        ASSERT_EQ(ZevAudioSim_RaiseNotify(ZEV_AUDIO_ROUTE_NOTIFY, &route, sizeof(route)), 0);
    }

    ActingHost host_;
};

// The callback on the audio message thread deletes the call's session and stays there until
// released, so the deletion's close, which waits for that thread, cannot end meanwhile. A host
// thread makes a session then: it comes after the deletion. When the creation returns the
// call's engine channel is gone, and the deletion's line comes before the creation's.
TEST_F(CallbackCallsTest, ASessionMadeMeanwhileComesAfterTheCallbacksDeletion)
{
    mediatest::LogCapture log;
    ASSERT_NO_FATAL_FAILURE(host_.Register());
    Call call;
    ASSERT_NO_FATAL_FAILURE(OpenCall(&call));
    Flag deleted;
    Flag released;
    Flag waiting;
    host_.AfterAct([&] {
        deleted.Set();
        EXPECT_TRUE(released.Wait(10000));
    });
    // The message thread raises the channel's codec and playout events as it starts it.
    host_.Arm("MediaMainProces", Act::kDelete, call.id, false);
    log.OnLine("waits for the hang-ups from the host callback", [&] { waiting.Set(); });
    ASSERT_EQ(MEDIA_StartChannel(call.id, MEDIA_CHANNEL_AUDIO, MEDIA_DIR_BOTH), 0);
    ASSERT_TRUE(deleted.Wait(5000)) << "no notification on the audio message thread";

    uint32_t made = 0;
    int answer = -100;
    int channelThen = -1;
    Flag returned;
    std::thread creator([&] {
        answer = MEDIA_CreateSession(&made);
        channelThen = sessioncall::ChannelState(call.channel).iExists;
        returned.Set();
    });
    // Released once the creation has returned, or waits for the deletion.
    const bool met = nuvtest::Eventually([&] { return returned.IsSet() || waiting.IsSet(); }, 5000);
    released.Set();
    creator.join();
    ASSERT_TRUE(host_.WaitDone(5000));
    EXPECT_TRUE(met);
    EXPECT_EQ(host_.result, MEDIA_RET_OK);
    ASSERT_EQ(answer, MEDIA_RET_OK);
    EXPECT_EQ(channelThen, 0) << "the session was made while the deleted call's channel was there";
    // The deletion's line and the creation's, in the order they came.
    const std::string deletion = "deleteSession ssd " + std::to_string(call.id);
    ASSERT_TRUE(nuvtest::Eventually([&] { return LineOf(log.Get(), deletion) >= 0; }, 3000))
        << "the deletion did not end" << log.Dump();
    const std::vector<mediatest::LogLine> lines = log.Get();
    const long creation = LineOf(lines, "SsD:" + std::to_string(made));
    ASSERT_GE(creation, 0) << log.Dump();
    EXPECT_LT(LineOf(lines, deletion), creation)
        << "the session was made before the deletion was done";
    EXPECT_EQ(MEDIA_DeleteSession(made), 0);
}

// MEDIA_Init inside the callback (on the audio message thread) answers at once: 0 while the
// layer runs, and 1 while a host thread stops it, without waiting for the stop, which joins the
// callback's thread. The stop then completes (0), and a host thread starts the layer again.
TEST_F(CallbackCallsTest, InitInTheCallbackAnswersAtOnceAlsoWhileAHostThreadStops)
{
    mediatest::LogCapture log;
    ASSERT_NO_FATAL_FAILURE(host_.Register());
    Call call;
    ASSERT_NO_FATAL_FAILURE(OpenCall(&call));
    const _MediaInit init = svctest::MakeInit(1, 0);
    Flag inCallback;
    Flag stopping;
    int whileRunning = -100;
    host_.ArmCall(NamedThread("MediaMainProces"), [&] {
        whileRunning = MEDIA_Init(&init);
        inCallback.Set();
        EXPECT_TRUE(stopping.Wait(5000)) << "the stop did not begin";
        return MEDIA_Init(&init);
    });
    // The service's stop has begun: the layer is marked stopping, its lifecycle taken.
    log.OnLine("MediaServiceUnInit", [&] { stopping.Set(); });
    ASSERT_EQ(MEDIA_StartChannel(call.id, MEDIA_CHANNEL_AUDIO, MEDIA_DIR_BOTH), 0);
    ASSERT_TRUE(inCallback.Wait(5000)) << "no notification on the audio message thread";
    int stopped = -100;
    std::thread stopper([&] { stopped = MEDIA_Uninit(); });
    const bool done = host_.WaitDone(30000);
    stopper.join();
    EXPECT_TRUE(done);
    EXPECT_EQ(whileRunning, MEDIA_RET_OK);
    EXPECT_EQ(host_.result, MEDIA_RET_FAIL);
    EXPECT_FALSE(log.With("MEDIA_Init refused in the host callback").empty()) << log.Dump();
    EXPECT_EQ(stopped, MEDIA_RET_OK) << "the stop and the callback waited for each other";
    if (stopped != MEDIA_RET_OK) {
        (void)MEDIA_Uninit();  // completes the stop
    }
    ASSERT_EQ(MEDIA_Init(&init), MEDIA_RET_OK);
    uint32_t next = 0;
    EXPECT_EQ(MEDIA_CreateSession(&next), MEDIA_RET_OK);
    EXPECT_EQ(MEDIA_DeleteSession(next), 0);
}

// What a preview call inside the callback meets: no preview (MEDIA_AudioPreview, whose start
// would fail once its channel is opened), or a preview running (MEDIA_EndAudioPreview).
enum class PreviewCall { kStartThatFails, kEnd };

// MEDIA_AudioPreview and MEDIA_EndAudioPreview inside the callback (on the audio engine's
// thread) answer 1 with a line naming the call: the start closes its channel again when it
// cannot start it, and the end closes it, and a close is not waited for there. Refused whole,
// nothing is left behind: no preview is made there (no engine channel, no channel thread), and
// one running loops on until a host thread ends it; the next preview from a host thread starts,
// loops and is the only channel of the engine.
TEST_F(CallbackCallsTest, PreviewStartAndEndInTheCallbackAreRefused)
{
    mediatest::LogCapture log;
    ASSERT_NO_FATAL_FAILURE(host_.Register());
    for (const PreviewCall call : {PreviewCall::kStartThatFails, PreviewCall::kEnd}) {
        const bool start = call == PreviewCall::kStartThatFails;
        SCOPED_TRACE(start ? "MEDIA_AudioPreview" : "MEDIA_EndAudioPreview");
        log.Clear();
        const size_t threadsBefore = proccount::Named(proccount::ThreadNames(), "AudioDecoderRec");
        tagMEDIA_S_AUDIO_PREVIEW running = Preview();
        int32_t channel = -1;
        if (!start) {
            ASSERT_EQ(MEDIA_AudioPreview(&running), MEDIA_RET_OK);
            channel = Channel(running.uiPreviewId);
            ASSERT_TRUE(Loops(channel));
        }
        tagMEDIA_S_AUDIO_PREVIEW inside = Preview();
        const uint32_t id = running.uiPreviewId;
        host_.ArmCall(NamedThread("ZevAudioEngine"), [&inside, id, start] {
            if (!start) {
                return MEDIA_EndAudioPreview(id);
            }
            // The start's post (the channel's handle and its stream record) cannot be made.
            g_failPostOfSize = static_cast<uint32_t>(sizeof(void *) + 2 * sizeof(uint32_t));
            const int answer = MEDIA_AudioPreview(&inside);
            g_failPostOfSize = 0;
            return answer;
        });
        ASSERT_NO_FATAL_FAILURE(RaiseOnTheEngine());
        ASSERT_TRUE(host_.WaitDone(3000)) << "no notification on the engine's thread";
        EXPECT_EQ(host_.result, MEDIA_RET_FAIL);
        EXPECT_LT(host_.elapsedMs, 1000);
        EXPECT_FALSE(log.With(start ? "MEDIA_AudioPreview refused in the host callback"
                                    : "MEDIA_EndAudioPreview refused in the host callback")
                         .empty())
            << log.Dump();
        EXPECT_EQ(inside.uiPreviewId, 0u);
        if (!start) {
            EXPECT_TRUE(Loops(channel)) << "the preview stopped";
            EXPECT_EQ(MEDIA_EndAudioPreview(id), MEDIA_RET_OK);
            EXPECT_TRUE(nuvtest::Eventually(
                [&] { return sessioncall::ChannelState(channel).iExists == 0; }, 3000))
                << "the preview's channel is still there";
        }
        // From a host thread the next preview starts and loops; its open was posted after
        // anything the callback's call posted, so the engine has run that too: the next
        // preview's channel is the engine's only one, with its own receive thread alone.
        tagMEDIA_S_AUDIO_PREVIEW next = Preview();
        ASSERT_EQ(MEDIA_AudioPreview(&next), MEDIA_RET_OK) << log.Dump();
        const int32_t nextChannel = Channel(next.uiPreviewId);
        EXPECT_TRUE(Loops(nextChannel)) << "the next preview does not loop";
        EXPECT_EQ(EngineChannels(), 1u) << "a channel was left behind";
        EXPECT_EQ(proccount::Named(proccount::ThreadNames(), "AudioDecoderRec"), threadsBefore + 1);
        EXPECT_EQ(MEDIA_EndAudioPreview(next.uiPreviewId), MEDIA_RET_OK);
        EXPECT_TRUE(nuvtest::Eventually(
            [&] { return sessioncall::ChannelState(nextChannel).iExists == 0; }, 3000));
    }
}

}  // namespace
