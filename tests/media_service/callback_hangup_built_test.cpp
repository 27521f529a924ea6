// A host hangs up where its events reach it: MEDIA_DeleteSession called inside the
// notification callback on each of the layer's threads (the audio message thread, a channel's
// receive and statistics threads, the engine's thread) returns at once, the call's close is
// carried out right after the callback returns, nothing of the call leaves after it, and the
// next call toward another far address flows both ways; MEDIA_Uninit there is refused and the
// layer runs on. Two host threads deleting, closing and opening one session at once hang it
// up once. The far ends are the audio service tests' peers with their own libsrtp2 sessions.
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "api_call_legs.h"
#include "media_log_capture.h"
#include "process_counts.h"
#include "zev_audio_sim.h"

namespace {

using apicall::Call;
using apicall::CallLegTest;
using apicall::ExpectFlows;
using apicall::ExpectSilent;
using apicall::LocalAddr;
using apicall::PlainG722To;
using proccount::Named;
using proccount::ThreadNames;

enum class Act { kDelete, kUninit, kClose };

// The host's notification callback acting once: on the first notification that reaches it on
// a thread whose name begins with the one armed, it deletes the session or stops the layer,
// and notes what the call answered and how long it took. With handBack it hands raw events
// back, as a host does, and acts in the processed notification (service mutex held).
class ActingHost {
public:
    void Register() { ASSERT_EQ(MEDIA_SetNotifyCallback(&ActingHost::Callback, this), 0); }
    void Arm(const std::string &thread, Act act, uint32_t id, bool handBack,
             std::function<void()> before = nullptr)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        thread_ = thread;
        act_ = act;
        id_ = id;
        handBack_ = handBack;
        before_ = std::move(before);
        done_ = false;
        armed_ = true;
    }
    bool WaitDone(int ms)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        return cv_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return done_; });
    }
    int result = -100;
    long long elapsedMs = -1;

private:
    static void Callback(void *user, _CallBackParams *params)
    {
        static_cast<ActingHost *>(user)->Take(*params);
    }
    void Take(const _CallBackParams &params)
    {
        const bool raw =
            params.uiType == MEDIA_NTF_AUDIO_EVENT || params.uiType == MEDIA_NTF_VIDEO_EVENT;
        char name[16] = {0};
        (void)pthread_getname_np(pthread_self(), name, sizeof(name));
        Act act = Act::kDelete;
        uint32_t id = 0;
        bool handBackNow = false;
        std::function<void()> before;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (!armed_ || std::string(name).rfind(thread_, 0) != 0) {
                return;
            }
            if (raw && handBack_) {
                handBackNow = true;
            } else {
                armed_ = false;
                act = act_;
                id = id_;
                before = std::move(before_);
            }
        }
        if (handBackNow) {
            // The processed notification comes back into Take on this thread.
            const tagMEDIA_NTF_RAW_EVENT ev = MediaNtfRead<tagMEDIA_NTF_RAW_EVENT>(params);
            if (params.uiType == MEDIA_NTF_AUDIO_EVENT) {
                (void)MEDIA_DoAudioCallBack(ev.pHandle, ev.uiEventId, ev.pEventData);
            } else {
                (void)MEDIA_DoVideoCallBack(ev.pHandle, ev.uiEventId, ev.pEventData);
            }
            return;
        }
        if (before) {
            before();
        }
        const auto start = std::chrono::steady_clock::now();
        const int answer = act == Act::kDelete ? MEDIA_DeleteSession(id)
                           : act == Act::kUninit
                               ? MEDIA_Uninit()
                               : MEDIA_CloseChannel(id, MEDIA_CHANNEL_AUDIO, MEDIA_DIR_BOTH);
        const auto took = std::chrono::steady_clock::now() - start;
        std::lock_guard<std::mutex> lock(mutex_);
        result = answer;
        elapsedMs = std::chrono::duration_cast<std::chrono::milliseconds>(took).count();
        done_ = true;
        cv_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable cv_;
    bool armed_ = false;
    bool done_ = false;
    std::string thread_;
    Act act_ = Act::kDelete;
    uint32_t id_ = 0;
    bool handBack_ = false;
    std::function<void()> before_;
};

// The layer's threads that run the host's callback, and what makes each raise an event.
enum class On { kMessage, kReceive, kStatistics, kEngine };

struct Row {
    On on;
    Act act;
    bool handBack;
};

const char *ThreadOf(On on)
{
    switch (on) {
    case On::kMessage:
        return "MediaMainProces";  // the audio message thread, named "MediaMainProcess"
    case On::kReceive:
        return "AudioDecoderRec";
    case On::kStatistics:
        return "AudioInspectThr";
    case On::kEngine:
        return "ZevAudioEngine";
    }
    return "";
}

std::string RowName(const ::testing::TestParamInfo<Row> &info)
{
    static const char *const kOn[] = {"Message", "Receive", "Statistics", "Engine"};
    static const char *const kAct[] = {"Delete", "Uninit", "Close"};
    return std::string(kOn[static_cast<int>(info.param.on)]) +
           kAct[static_cast<int>(info.param.act)] + (info.param.handBack ? "HandedBack" : "");
}

void PrintTo(const Row &row, std::ostream *os)
{
    *os << ThreadOf(row.on) << ", act " << static_cast<int>(row.act)
        << (row.handBack ? ", handed back" : "");
}

class CallbackHangUpTest : public CallLegTest, public ::testing::WithParamInterface<Row> {
protected:
    void TearDown() override
    {
        (void)MEDIA_SetDotdataCollectDuration(0);
        CallLegTest::TearDown();
    }
    // Opens the call's channel with its keys, the open made by the audio thread.
    static void OpenOnly(Call *c, uint8_t seed)
    {
        const audiopeer::SrtpSetup out = audiopeer::KeyOf(seed, 10, 0);
        const audiopeer::SrtpSetup in = audiopeer::KeyOf(static_cast<uint8_t>(seed + 1), 10, 0);
        const _MEDIA_CRYPTO_PARAMS sendKey = sessioncall::HostKey(out);
        const _MEDIA_CRYPTO_PARAMS recvKey = sessioncall::HostKey(in);
        ASSERT_EQ(MEDIA_SetCryptoInfo(c->id, MEDIA_CHANNEL_AUDIO, MEDIA_DIR_SEND, 0, &sendKey), 0);
        ASSERT_EQ(MEDIA_SetCryptoInfo(c->id, MEDIA_CHANNEL_AUDIO, MEDIA_DIR_RECV, 0, &recvKey), 0);
        ASSERT_TRUE(c->far->UnprotectRecv(out));
        ASSERT_TRUE(c->far->ProtectSend(in, 0x1000u + seed));
        const tagMEDIA_CHAN_PARAMS chan = sessioncall::SrtpG722To(c->farPort);
        ASSERT_EQ(MEDIA_OpenChannel(c->id, &chan), 0);
        c->channel = Channel(c->id);
    }

    ActingHost host_;
};

// The call's channel thread counts now and before the call.
void ExpectChannelThreadsGone(const std::vector<std::string> &before)
{
    for (const char *name : {"AudioDecoderRec", "AudioInspectThr"}) {
        EXPECT_TRUE(nuvtest::Eventually(
            [&] { return Named(ThreadNames(), name) == Named(before, name); }, 2000))
            << name;
    }
}

TEST_P(CallbackHangUpTest, InsideTheCallbackOnEachLayerThread)
{
    const Row row = GetParam();
    mediatest::LogCapture log;
    ASSERT_NO_FATAL_FAILURE(host_.Register());
    if (row.on == On::kStatistics) {
        // The statistics thread's dot-data report, once a second.
        ASSERT_EQ(MEDIA_SetDotdataCollectDuration(1), 0);
    }
    const std::vector<std::string> before = ThreadNames();
    Call call;
    ASSERT_NO_FATAL_FAILURE(PrepareCall(&call));
    ASSERT_NO_FATAL_FAILURE(OpenOnly(&call, 21));
    // The message thread raises the channel's codec and playout events as it starts it.
    if (row.on == On::kMessage) {
        host_.Arm(ThreadOf(row.on), row.act, call.id, row.handBack);
    }
    ASSERT_EQ(MEDIA_StartChannel(call.id, MEDIA_CHANNEL_AUDIO, MEDIA_DIR_BOTH), 0);
    if (row.on != On::kMessage) {
        ASSERT_TRUE(
            nuvtest::Eventually([&] { return apicall::Authenticated(*call.far) >= 3; }, 5000));
        host_.Arm(ThreadOf(row.on), row.act, call.id, row.handBack);
    }
    if (row.on == On::kReceive) {
        // The channel's first packet.
        (void)call.far->SendG722(audiopeer::Tones(100), 9, 0x1000u);
    } else if (row.on == On::kEngine) {
        const int32_t route = 1;
        ASSERT_EQ(ZevAudioSim_RaiseNotify(ZEV_AUDIO_ROUTE_NOTIFY, &route, sizeof(route)), 0);
    }
    ASSERT_TRUE(host_.WaitDone(3000)) << "no notification on " << ThreadOf(row.on);
    EXPECT_LT(host_.elapsedMs, 1000) << "the call blocked the callback";

    if (row.act != Act::kDelete) {
        // The stop answers 1, a close -1 (it would wait for the media threads); refused whole,
        // the layer and the call run on, and a session can be made.
        EXPECT_EQ(host_.result, row.act == Act::kUninit ? MEDIA_RET_FAIL : -1);
        EXPECT_FALSE(log.With(row.act == Act::kUninit ? "MEDIA_Uninit refused"
                                                      : "refused in the host callback")
                         .empty())
            << log.Dump();
        ExpectFlows(call, "the call refused");
        uint32_t other = 0;
        EXPECT_EQ(MEDIA_CreateSession(&other), 0);
        EXPECT_EQ(MEDIA_DeleteSession(other), 0);
        CloseAndDelete(call.id);
        return;
    }
    EXPECT_EQ(host_.result, MEDIA_RET_OK);
    // Carried out right after the callback returned: the engine channel goes, the channel's
    // threads end, and nothing more of the call reaches its far end.
    EXPECT_TRUE(nuvtest::Eventually(
        [&] { return sessioncall::ChannelState(call.channel).iExists == 0; }, 1000))
        << "the call's channel is still there";
    ExpectChannelThreadsGone(before);
    ExpectSilent(*call.far, call.farPort);
    EXPECT_TRUE(log.With("MMACloseChannel fail").empty()) << log.Dump();
    // The pair is free: the next call, toward another far address, flows both ways.
    Call next;
    ASSERT_NO_FATAL_FAILURE(StartCall(&next, 31));
    EXPECT_NE(next.farPort, call.farPort);
    ExpectFlows(next, "the next call");
    CloseAndDelete(next.id);
}

INSTANTIATE_TEST_SUITE_P(Threads, CallbackHangUpTest,
                         ::testing::Values(Row{On::kMessage, Act::kDelete, false},
                                           Row{On::kReceive, Act::kDelete, false},
                                           Row{On::kStatistics, Act::kDelete, false},
                                           Row{On::kEngine, Act::kDelete, false},
                                           Row{On::kReceive, Act::kDelete, true},
                                           Row{On::kStatistics, Act::kDelete, true},
                                           Row{On::kMessage, Act::kUninit, false},
                                           Row{On::kReceive, Act::kUninit, false},
                                           Row{On::kStatistics, Act::kUninit, false},
                                           Row{On::kEngine, Act::kUninit, false},
                                           Row{On::kReceive, Act::kClose, false}),
                         RowName);

class SessionThreadsTest : public CallLegTest {
protected:
    ActingHost host_;
};

// A host thread closes the channel (its close joins the channel's receive thread) while the
// callback on that very thread stops the channel and deletes the session: the stop is refused
// at once (the session is the closing thread's), the delete returns at once, the close ends as
// soon as the callback returns, and the deletion follows.
TEST_F(SessionThreadsTest, ACallbackDeletesWhileAHostThreadClosesItsThread)
{
    mediatest::LogCapture log;
    ASSERT_NO_FATAL_FAILURE(host_.Register());
    const std::vector<std::string> before = ThreadNames();
    Call call;
    ASSERT_NO_FATAL_FAILURE(StartCall(&call, 41));
    std::atomic<int> closed{-100};
    std::thread closer;
    std::mutex m;
    std::condition_variable cv;
    bool waiting = false;
    log.OnLine("wait for close begin", [&] {
        std::lock_guard<std::mutex> lock(m);
        waiting = true;
        cv.notify_all();
    });
    // In the callback: the host thread's close starts and waits for this thread, then the
    // callback deletes the session.
    int stopped = -100;
    std::chrono::steady_clock::duration stopTook{};
    host_.Arm("AudioDecoderRec", Act::kDelete, call.id, false, [&] {
        closer = std::thread(
            [&] { closed = MEDIA_CloseChannel(call.id, MEDIA_CHANNEL_AUDIO, MEDIA_DIR_BOTH); });
        std::unique_lock<std::mutex> lock(m);
        EXPECT_TRUE(cv.wait_for(lock, std::chrono::seconds(2), [&] { return waiting; }));
        lock.unlock();
        // The session is the closing thread's: a call on it from here is refused at once.
        const auto start = std::chrono::steady_clock::now();
        stopped = MEDIA_StopChannel(call.id, MEDIA_CHANNEL_AUDIO, MEDIA_DIR_BOTH);
        stopTook = std::chrono::steady_clock::now() - start;
    });
    (void)call.far->SendG722(audiopeer::Tones(100), 9, 0x1000u);
    ASSERT_TRUE(host_.WaitDone(5000));
    EXPECT_LT(host_.elapsedMs, 1000);
    EXPECT_EQ(host_.result, MEDIA_RET_OK);
    closer.join();
    EXPECT_EQ(closed.load(), 0);
    EXPECT_EQ(stopped, -1);
    EXPECT_LT(stopTook, std::chrono::seconds(1));
    EXPECT_TRUE(log.With("wait for close timeout").empty()) << log.Dump();
    ExpectChannelThreadsGone(before);
    ExpectSilent(*call.far, call.farPort);
    Call next;
    ASSERT_NO_FATAL_FAILURE(StartCall(&next, 51));
    ExpectFlows(next, "the next call");
    CloseAndDelete(next.id);
}

// What a second host thread does to a call at the moment the first deletes it.
enum class Other { kDelete, kClose, kOpen };

// Two host threads on one session at once, 40 times deleting, 10 times each deleting while the
// other closes or opens: the deletion hangs the call up once (the channel closed and freed once), whatever the other thread's call met, and
// afterwards no channel thread is left and the next call flows. ThreadSanitizer watches the
// session's state.
TEST_F(SessionThreadsTest, TwoHostThreadsOnOneSessionHangItUpOnce)
{
    mediatest::LogCapture log;
    const std::vector<std::string> before = ThreadNames();
    uint16_t farPort = 0;
    std::unique_ptr<audiopeer::Peer> far = sessioncall::FarEnd(range_.usEndPort, &farPort);
    ASSERT_TRUE(far);
    const tagMEDIA_CHAN_PARAMS chan = PlainG722To("127.0.0.2", farPort);
    // Forty double deletions; ten of each other pairing.
    for (Other other : {Other::kDelete, Other::kClose, Other::kOpen}) {
        for (int round = 0; round < (other == Other::kDelete ? 40 : 10); ++round) {
            SCOPED_TRACE(static_cast<int>(other) * 100 + round);
            uint32_t id = 0;
            ASSERT_EQ(MEDIA_CreateSession(&id), 0);
            ASSERT_NE(LocalAddr(id).usRtpPort, 0);
            if (other != Other::kOpen) {
                ASSERT_EQ(MEDIA_OpenChannel(id, &chan), 0);
                ASSERT_EQ(MEDIA_StartChannel(id, MEDIA_CHANNEL_AUDIO, MEDIA_DIR_BOTH), 0);
            }
            apicall::StartLine line;
            int second = -100;
            std::thread t([&] {
                line.Arrive();
                switch (other) {
                case Other::kDelete:
                    second = MEDIA_DeleteSession(id);
                    break;
                case Other::kClose:
                    second = MEDIA_CloseChannel(id, MEDIA_CHANNEL_AUDIO, MEDIA_DIR_BOTH);
                    break;
                case Other::kOpen:
                    second = MEDIA_OpenChannel(id, &chan);
                    if (second == 0) {
                        second = MEDIA_StartChannel(id, MEDIA_CHANNEL_AUDIO, MEDIA_DIR_BOTH);
                    }
                    break;
                }
            });
            line.Arrive();
            EXPECT_EQ(MEDIA_DeleteSession(id), 0);
            t.join();
            // A second delete answers 0; a close or an open meeting the deletion -1.
            if (other == Other::kDelete) {
                EXPECT_EQ(second, 0);
            } else {
                EXPECT_TRUE(second == 0 || second == -1) << second;
            }
            EXPECT_EQ(MEDIA_OpenChannel(id, &chan), -1) << "the session outlived its deletion";
        }
    }
    ExpectChannelThreadsGone(before);
    EXPECT_TRUE(log.With("MMACloseChannel fail").empty()) << log.Dump();
    EXPECT_TRUE(log.With("wait for close timeout").empty()) << log.Dump();
    Call next;
    ASSERT_NO_FATAL_FAILURE(StartCall(&next, 61));
    ExpectFlows(next, "the next call");
    CloseAndDelete(next.id);
}

// Two host threads open one session's channel at the same moment, 40 times: the second open
// is an open of the channel the first made (no second channel, no handle written twice); one
// close and the deletion then leave no channel thread behind, nothing reaches the far end, and
// the next call's channel receives every packet its far end sends (a channel thread left
// behind would read the pair's socket too).
TEST_F(SessionThreadsTest, TwoThreadsOpeningOneChannelOpenOne)
{
    const std::vector<std::string> before = ThreadNames();
    uint16_t farPort = 0;
    std::unique_ptr<audiopeer::Peer> far = sessioncall::FarEnd(range_.usEndPort, &farPort);
    ASSERT_TRUE(far);
    const tagMEDIA_CHAN_PARAMS chan = PlainG722To("127.0.0.2", farPort);
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        uint32_t id = 0;
        ASSERT_EQ(MEDIA_CreateSession(&id), 0);
        ASSERT_NE(LocalAddr(id).usRtpPort, 0);
        apicall::StartLine line;
        int second = -100;
        std::thread t([&] {
            line.Arrive();
            second = MEDIA_OpenChannel(id, &chan);
        });
        line.Arrive();
        EXPECT_EQ(MEDIA_OpenChannel(id, &chan), 0);
        t.join();
        EXPECT_EQ(second, 0);
        EXPECT_EQ(MEDIA_CloseChannel(id, MEDIA_CHANNEL_AUDIO, MEDIA_DIR_BOTH), 0);
        EXPECT_EQ(MEDIA_DeleteSession(id), 0);
    }
    ExpectChannelThreadsGone(before);
    ExpectSilent(*far, farPort);
    Call next;
    ASSERT_NO_FATAL_FAILURE(StartCall(&next, 71));
    const uint32_t received = sessioncall::Stats(next.channel).uiPacketsReceived;
    (void)next.far->SendG722(audiopeer::Tones(200), 9, 0x1000u);
    EXPECT_TRUE(nuvtest::Eventually(
        [&] { return sessioncall::Stats(next.channel).uiPacketsReceived >= received + 10; }, 2000))
        << sessioncall::Stats(next.channel).uiPacketsReceived - received << " of 10 received";
    CloseAndDelete(next.id);
}

}  // namespace
