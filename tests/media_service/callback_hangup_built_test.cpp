// A host hangs up where its events reach it: MEDIA_DeleteSession called inside the
// notification callback on each of the layer's threads (the audio message thread, a channel's
// receive and statistics threads, the engine's thread; the video message thread, a stream's
// receive and statistics threads, the video command-queue worker, the video engine's camera
// thread, and a host thread whose own call raises a notification) returns at once, the call's
// close is carried out right after the callback returns, nothing of the call leaves after it,
// and the next call toward another far address flows both ways; MEDIA_Uninit and the closes
// there are refused and the layer runs on. Two host threads deleting, closing and opening one
// session at once hang it up once. The audio far ends are the audio service tests' peers with
// their own libsrtp2 sessions; the video far ends sockets of the test's.
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <iterator>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "MediaMsg.h"
#include "api_call_legs.h"
#include "callback_host.h"
#include "media_log_capture.h"
#include "process_counts.h"
#include "video_far_end.h"
#include "zev_audio_sim.h"
#include "zev_video_sim.h"

namespace {

using apicall::Call;
using apicall::CallLegTest;
using apicall::ExpectFlows;
using apicall::ExpectSilent;
using apicall::LocalAddr;
using apicall::PlainG722To;
using callbackhost::Act;
using callbackhost::ActingHost;
using callbackhost::Arrival;
using callbackhost::NamedThread;
using callbackhost::Where;
using proccount::Named;
using proccount::ThreadNames;

// The layer's threads that run the host's callback, and what makes each raise an event: the
// audio message thread, a channel's receive and statistics threads and the audio engine's
// thread; the video message thread, a stream's receive and statistics threads, the video
// command-queue worker (an engine failure of its work), the video engine's capture thread (the
// local frame callback), and a host thread whose own call raises a notification
// (MEDIA_UpdateStream's answer to a watch request, type 116).
enum class On {
    kMessage,
    kReceive,
    kStatistics,
    kEngine,
    kVideoMessage,
    kVideoReceive,
    kVideoStatistics,
    kVideoQueue,
    kVideoCapture,
    kHostCall
};

struct Row {
    On on;
    Act act;
    bool handBack;
    bool withAudio = false;  // the session has an audio channel beside its video stream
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
    case On::kVideoMessage:
        return "the video message thread";
    case On::kVideoReceive:
        return "VideoDecoderRec";  // "VideoDecoderRecvThread"
    case On::kVideoStatistics:
        return "VideoInspectThr";  // "VideoInspectThread"
    case On::kVideoQueue:
        return "VideoQueueMsgTh";  // the command-queue worker, "VideoQueueMsgThreadDeal"
    case On::kVideoCapture:
        return "the video engine's capture thread";
    case On::kHostCall:
        return "a host thread in MEDIA_UpdateStream";
    }
    return "";
}

// Where the row's callback acts.
Where WhereOf(On on)
{
    switch (on) {
    case On::kVideoMessage:
        return [](const Arrival &a) { return a.videoMessage; };
    case On::kVideoCapture:
        return [](const Arrival &a) { return a.frame; };
    case On::kHostCall:
        return [](const Arrival &a) { return a.type == MEDIA_NTF_RESP_UP_STREAM; };
    default:
        return NamedThread(ThreadOf(on));
    }
}

std::string RowName(const ::testing::TestParamInfo<Row> &info)
{
    static const char *const kOn[] = {
        "Message",      "Receive",         "Statistics", "Engine",       "VideoMessage",
        "VideoReceive", "VideoStatistics", "VideoQueue", "VideoCapture", "HostCall"};
    static const char *const kAct[] = {"Delete", "Uninit", "Close", "CloseStream"};
    return std::string(kOn[static_cast<int>(info.param.on)]) +
           kAct[static_cast<int>(info.param.act)] + (info.param.withAudio ? "WithAudio" : "") +
           (info.param.handBack ? "HandedBack" : "");
}

void PrintTo(const Row &row, std::ostream *os)
{
    *os << ThreadOf(row.on) << ", act " << static_cast<int>(row.act)
        << (row.withAudio ? ", with audio" : "") << (row.handBack ? ", handed back" : "");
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

// A far end of a video stream at 127.0.0.2.
class VideoFar : public apicall::VideoFarEnd {
public:
    explicit VideoFar(uint16_t from) : VideoFarEnd("127.0.0.2", from) {}
};

// The process's threads are again those it had before the call (the hang-up thread aside,
// which the first deletion in a callback starts and the stop ends); those left are named.
void ExpectThreadsAsBefore(std::vector<std::string> before)
{
    const auto sorted = [](std::vector<std::string> v) {
        v.erase(std::remove(v.begin(), v.end(), "MediaHangUp"), v.end());
        std::sort(v.begin(), v.end());
        return v;
    };
    before = sorted(before);
    std::vector<std::string> now;
    const bool same = nuvtest::Eventually(
        [&] {
            now = sorted(ThreadNames());
            return now == before;
        },
        3000);
    std::vector<std::string> left;
    std::set_difference(now.begin(), now.end(), before.begin(), before.end(),
                        std::back_inserter(left));
    std::string names;
    for (const std::string &name : left) {
        names += " " + name;
    }
    EXPECT_TRUE(same) << now.size() << " threads, " << before.size() << " before; left:" << names;
}

// Calls with video of sessions of the layer, made with MEDIA_ calls only, toward far ends of
// the test's own.
class VideoCallTest : public apicall::CallLegsOf<apicall::ApiVideoTest> {
protected:
    // An engine step of the worker's setup of an up stream whose failure the stream goes on
    // without.
    static constexpr const char *kFailingStep = "ZEV_V_Encoder_SetChrParams";

    void TearDown() override
    {
        if (other_.joinable()) {
            other_.join();
        }
        (void)ZevVideoSim_FailNext(kFailingStep, 0);
        CallLegsOf::TearDown();
        if (window2_ != nullptr) {
            ZevVideoSim_DestroyWindow(window2_);
        }
    }
    // A session with its video prepared on 127.0.0.1 (its audio too when withAudio, into c),
    // the camera previewed in window_, or, without a window, its frames to the host's local
    // frame callback; the local video port.
    void VideoCall(Call *c, bool withAudio, bool localWindow, uint16_t *pLocal)
    {
        if (withAudio) {
            ASSERT_NO_FATAL_FAILURE(PrepareCall(c));
        } else {
            ASSERT_EQ(MEDIA_CreateSession(&c->id), 0);
        }
        *pLocal = LocalAddrOf(c->id, MEDIA_CHANNEL_VIDEO);
        ASSERT_NE(*pLocal, 0);
        if (localWindow) {
            ASSERT_EQ(Camera(c->id, 0, window_), 0);
        } else {
            _VideoCaps camera;
            memset(&camera, 0, sizeof(camera));
            camera.uiSessionId = c->id;
            camera.uiParamMask = 0x1;
            camera.stVideoDevice.uiParamMask = 0x1;
            ASSERT_EQ(MEDIA_SetVideoCaps(&camera), 0);
        }
    }
    // The camera stream to the far end; with the far end's watch of it, sending.
    void StreamTo(uint32_t id, VideoFar &far, bool watched = true)
    {
        tagMEDIA_STREAM_PARAMS stream = svccall::H264StreamTo(far.Port(), kFirstSsrc);
        ASSERT_EQ(MEDIA_OpenStream(id, &stream), 0);
        if (watched) {
            ASSERT_NO_FATAL_FAILURE(Watch(id));
            ASSERT_TRUE(far.Receives(5000)) << "the stream sends nothing";
        }
    }
    // The far end sends the stream back and the session shows it in window2_.
    void ReceiveBack(uint32_t id, VideoFar &far, uint16_t local)
    {
        if (window2_ == nullptr) {
            window2_ = ZevVideoSim_CreateWindow(640, 360);
            ASSERT_NE(window2_, nullptr);
        }
        tagMEDIA_S_DOWN_STREAM_INFO windows = videostream::Windows(window2_, kFirstSsrc);
        tagMEDIA_S_SVC_STREAM down = {1, MEDIA_CHANNEL_VIDEO, &windows};
        ASSERT_EQ(MEDIA_UpdateStream(id, &down), 0);
        far.ReflectTo(local);
    }
    // The stream's video goes both ways now: its far end receives, and the pictures it sends
    // back show.
    void ExpectVideoFlows(uint32_t id, VideoFar &far, uint16_t local)
    {
        EXPECT_TRUE(far.Receives()) << "nothing more reached the far end";
        ASSERT_NO_FATAL_FAILURE(ReceiveBack(id, far, local));
        ZEV_VIDEO_SIM_WINDOW shown;
        ASSERT_EQ(ZevVideoSim_GetWindow(window2_, &shown, nullptr, 0), ZEV_V_OK);
        EXPECT_EQ(ZevVideoSim_WaitWindowFrames(window2_, shown.uiFrames + 3, 3000), ZEV_V_OK)
            << "the far end's pictures do not show";
    }

    // After its call the callback stays a while: meanwhile another host thread makes a session
    // and deletes it, which needs no lock the callback's thread may hold. Whether it did so
    // within a bound a loaded machine keeps.
    void OtherHostThreadWhileInTheCallback()
    {
        host_.AfterAct([this] {
            other_ = std::thread([this] {
                uint32_t id = 0;
                if (MEDIA_CreateSession(&id) == 0) {
                    (void)MEDIA_DeleteSession(id);
                }
                otherDone_ = true;
            });
            otherInTime_ = nuvtest::Eventually([this] { return otherDone_.load(); }, 2000);
        });
    }

    ActingHost host_;
    void *window2_ = nullptr;
    std::thread other_;
    std::atomic<bool> otherDone_{false};
    std::atomic<bool> otherInTime_{true};
};

class VideoCallbackHangUpTest : public VideoCallTest, public ::testing::WithParamInterface<Row> {};

TEST_P(VideoCallbackHangUpTest, InsideTheCallbackOnEachVideoThread)
{
    const Row row = GetParam();
    mediatest::LogCapture log;
    ASSERT_NO_FATAL_FAILURE(host_.Register());
    ASSERT_NO_FATAL_FAILURE(VideoRange());
    VideoFar far(static_cast<uint16_t>(farPort_ + 2));
    ASSERT_TRUE(far.Ok());
    Call call;
    uint16_t local = 0;
    ASSERT_NO_FATAL_FAILURE(VideoCall(&call, row.withAudio, row.on != On::kVideoCapture, &local));
    const std::vector<std::string> before = ThreadNames();  // the far ends' threads among them
    if (row.on == On::kVideoCapture) {
        host_.RegisterFrames();
    }
    if (row.withAudio) {
        ASSERT_NO_FATAL_FAILURE(OpenAndStart(&call, 21));
    }
    // Watched in the trigger: the watch answer, or the worker's setup of the up stream.
    const bool watchLater = row.on == On::kHostCall || row.on == On::kVideoQueue;
    ASSERT_NO_FATAL_FAILURE(StreamTo(call.id, far, !watchLater));
    // Not after a deletion, which a host thread's new session waits for (that is the callback's
    // own close).
    if (row.act != Act::kDelete) {
        OtherHostThreadWhileInTheCallback();
    }
    host_.Arm(WhereOf(row.on), row.act, call.id, row.handBack);
    switch (row.on) {
    case On::kVideoMessage:  // the camera change's view refreshes
        ASSERT_EQ(Camera(call.id, 1, window_), 0);
        break;
    case On::kVideoReceive:  // the first picture of the far end's stream, and its size
        ASSERT_NO_FATAL_FAILURE(ReceiveBack(call.id, far, local));
        break;
    case On::kHostCall:  // the answer to the watch request, on this thread
        ASSERT_NO_FATAL_FAILURE(Watch(call.id));
        break;
    case On::kVideoQueue:  // the first engine failure since the last close (event 41)
        ASSERT_EQ(ZevVideoSim_FailNext(kFailingStep, -1), ZEV_V_OK);
        ASSERT_NO_FATAL_FAILURE(Watch(call.id));
        break;
    default:  // the statistics, once a second; the camera's frames
        break;
    }
    ASSERT_TRUE(host_.WaitDone(5000)) << "no callback on " << ThreadOf(row.on);
    EXPECT_LT(host_.elapsedMs, 1000) << "the call blocked the callback";
    EXPECT_TRUE(otherInTime_) << "a host thread's MEDIA_CreateSession waited for the callback";

    if (row.act != Act::kDelete) {
        // The stop answers 1, a close -1 (it would wait for the media threads); refused whole,
        // the layer and the call run on, and a session can be made.
        EXPECT_EQ(host_.result, row.act == Act::kUninit ? MEDIA_RET_FAIL : -1);
        EXPECT_FALSE(log.With(row.act == Act::kUninit ? "MEDIA_Uninit refused"
                                                      : "refused in the host callback")
                         .empty())
            << log.Dump();
        EXPECT_TRUE(far.Receives()) << "the stream stopped";
        uint32_t other = 0;
        EXPECT_EQ(MEDIA_CreateSession(&other), 0);
        EXPECT_EQ(MEDIA_DeleteSession(other), 0);
        EXPECT_EQ(MEDIA_CloseStream(call.id, MEDIA_CHANNEL_VIDEO), 0);
        EXPECT_EQ(MEDIA_DeleteSession(call.id), 0);
        return;
    }
    EXPECT_EQ(host_.result, MEDIA_RET_OK);
    // A session made now comes after the deletion, as after a host thread's.
    uint32_t made = 0;
    ASSERT_EQ(MEDIA_CreateSession(&made), 0);
    EXPECT_FALSE(log.With("deleteSession ssd " + std::to_string(call.id)).empty())
        << "a session was made before the deletion was done";
    EXPECT_EQ(MEDIA_DeleteSession(made), 0);
    // Carried out right after the callback returned: the stream's engine objects go (and the
    // call's audio channel), its threads end, and nothing more of the call reaches its far
    // ends.
    ZEV_V_HANDLE encoder = nullptr;
    EXPECT_TRUE(nuvtest::Eventually(
        [&] { return ZevVideoSim_FindEncoder(kFirstSsrc, &encoder) == ZEV_V_ERR_HANDLE; }, 3000))
        << "the stream's encoder is still there";
    if (row.withAudio) {
        EXPECT_TRUE(nuvtest::Eventually(
            [&] { return sessioncall::ChannelState(call.channel).iExists == 0; }, 3000))
            << "the call's channel is still there";
    }
    ExpectThreadsAsBefore(before);
    far.ExpectSilent();
    if (row.withAudio) {
        apicall::ExpectSilent(*call.far, call.farPort);
    }
    EXPECT_TRUE(log.With("wait for close timeout").empty()) << log.Dump();
    // The pairs are free: the next call, toward other far ends, flows both ways.
    VideoFar nextFar(static_cast<uint16_t>(far.Port() + 2));
    ASSERT_TRUE(nextFar.Ok());
    Call next;
    uint16_t nextLocal = 0;
    ASSERT_NO_FATAL_FAILURE(VideoCall(&next, row.withAudio, true, &nextLocal));
    if (row.withAudio) {
        ASSERT_NO_FATAL_FAILURE(OpenAndStart(&next, 31));
        EXPECT_NE(next.farPort, call.farPort);
        ExpectFlows(next, "the next call");
    }
    ASSERT_NO_FATAL_FAILURE(StreamTo(next.id, nextFar));
    ExpectVideoFlows(next.id, nextFar, nextLocal);
    EXPECT_EQ(MEDIA_CloseStream(next.id, MEDIA_CHANNEL_VIDEO), 0);
    if (row.withAudio) {
        EXPECT_EQ(MEDIA_CloseChannel(next.id, MEDIA_CHANNEL_AUDIO, MEDIA_DIR_BOTH), 0);
    }
    EXPECT_EQ(MEDIA_DeleteSession(next.id), 0);
}

// Each video thread that runs the host's callback: a session with a video stream deleted, one
// with audio and video deleted, the stop and the stream's close; on the stream's threads the
// deletion also from the processed notification of a raw event handed back.
std::vector<Row> VideoRows()
{
    std::vector<Row> rows;
    for (On on : {On::kVideoMessage, On::kVideoReceive, On::kVideoStatistics, On::kVideoQueue,
                  On::kVideoCapture, On::kHostCall}) {
        rows.push_back({on, Act::kDelete, false});
        rows.push_back({on, Act::kDelete, false, true});
        rows.push_back({on, Act::kUninit, false});
        rows.push_back({on, Act::kCloseStream, false});
    }
    rows.push_back({On::kVideoReceive, Act::kDelete, true});
    rows.push_back({On::kVideoStatistics, Act::kDelete, true});
    return rows;
}

INSTANTIATE_TEST_SUITE_P(Threads, VideoCallbackHangUpTest, ::testing::ValuesIn(VideoRows()),
                         RowName);

// A host thread closes the stream (the close joins the stream's statistics thread) while the
// callback on that very thread tries to open the stream again and deletes the session: the open
// is refused at once (the session is the closing thread's), the delete returns at once, the
// close ends as soon as the callback returns, and the deletion follows.
TEST_F(VideoCallTest, ACallbackDeletesWhileAHostThreadClosesItsStream)
{
    mediatest::LogCapture log;
    ASSERT_NO_FATAL_FAILURE(host_.Register());
    ASSERT_NO_FATAL_FAILURE(VideoRange());
    VideoFar far(static_cast<uint16_t>(farPort_ + 2));
    ASSERT_TRUE(far.Ok());
    Call call;
    uint16_t local = 0;
    ASSERT_NO_FATAL_FAILURE(VideoCall(&call, false, true, &local));
    const std::vector<std::string> before = ThreadNames();
    ASSERT_NO_FATAL_FAILURE(StreamTo(call.id, far));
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
    int reopened = -100;
    std::chrono::steady_clock::duration reopenTook{};
    host_.Arm("VideoInspectThr", Act::kDelete, call.id, false, [&] {
        const size_t seen = host_.Arrivals();
        closer = std::thread([&] { closed = MEDIA_CloseStream(call.id, MEDIA_CHANNEL_VIDEO); });
        std::unique_lock<std::mutex> lock(m);
        EXPECT_TRUE(cv.wait_for(lock, std::chrono::seconds(2), [&] { return waiting; }));
        lock.unlock();
        // The close has stopped the camera (its view refresh reaches the host on the video
        // thread) and goes on to join this thread.
        EXPECT_TRUE(host_.WaitArrival([](const Arrival &a) { return a.videoMessage; }, seen, 2000));
        const tagMEDIA_STREAM_PARAMS stream = svccall::H264StreamTo(far.Port(), kFirstSsrc);
        const auto start = std::chrono::steady_clock::now();
        reopened = MEDIA_OpenStream(call.id, &stream);
        reopenTook = std::chrono::steady_clock::now() - start;
    });
    const bool done = host_.WaitDone(5000);
    EXPECT_TRUE(done) << "the callback did not return";
    if (!done) {
        (void)host_.WaitDone(60000);  // its variables are this frame's
    }
    if (closer.joinable()) {
        closer.join();
    }
    ASSERT_TRUE(done);
    EXPECT_LT(host_.elapsedMs, 1000);
    EXPECT_EQ(host_.result, MEDIA_RET_OK);
    EXPECT_EQ(closed.load(), 0);
    EXPECT_EQ(reopened, -1);
    EXPECT_LT(reopenTook, std::chrono::seconds(1));
    EXPECT_TRUE(log.With("wait for close timeout").empty()) << log.Dump();
    ExpectThreadsAsBefore(before);
    far.ExpectSilent();
    VideoFar nextFar(static_cast<uint16_t>(far.Port() + 2));
    ASSERT_TRUE(nextFar.Ok());
    Call next;
    uint16_t nextLocal = 0;
    ASSERT_NO_FATAL_FAILURE(VideoCall(&next, false, true, &nextLocal));
    ASSERT_NO_FATAL_FAILURE(StreamTo(next.id, nextFar));
    ExpectVideoFlows(next.id, nextFar, nextLocal);
    EXPECT_EQ(MEDIA_CloseStream(next.id, MEDIA_CHANNEL_VIDEO), 0);
    EXPECT_EQ(MEDIA_DeleteSession(next.id), 0);
}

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

// Who deletes the session while its channel's receive thread is held in the host callback.
enum class DeletedBy { kTheCallback, kAHostThread };

// A session operation and what it answers for a session whose deletion is under way.
struct OpOnDeleted {
    const char *name;
    int (*call)(uint32_t id);
    int answer;
};

const OpOnDeleted kOpsOnDeleted[] = {
    {"MEDIA_GetLocalAddr",
     [](uint32_t id) {
         _MEDIA_NET_ADDR_S local;
         memset(&local, 0, sizeof(local));
         local.enAddrType = 2;
         strcpy(local.unAddrIP.addrIpV4, "127.0.0.1");
         return MEDIA_GetLocalAddr(id, MEDIA_CHANNEL_AUDIO, &local);
     },
     -1},
    {"MEDIA_SetCryptoInfo",
     [](uint32_t id) {
         const _MEDIA_CRYPTO_PARAMS key = sessioncall::HostKey(audiopeer::KeyOf(7, 10, 0));
         return MEDIA_SetCryptoInfo(id, MEDIA_CHANNEL_AUDIO, MEDIA_DIR_SEND, 0, &key);
     },
     -1},
    {"MEDIA_OpenChannel",
     [](uint32_t id) {
         const tagMEDIA_CHAN_PARAMS chan = PlainG722To("127.0.0.2", 40000);
         return MEDIA_OpenChannel(id, &chan);
     },
     -1},
    {"MEDIA_UpdateChannel",
     [](uint32_t id) {
         const tagMEDIA_CHAN_PARAMS chan = PlainG722To("127.0.0.2", 40002);
         return MEDIA_UpdateChannel(id, &chan);
     },
     -1},
    {"MEDIA_StartChannel",
     [](uint32_t id) { return MEDIA_StartChannel(id, MEDIA_CHANNEL_AUDIO, MEDIA_DIR_BOTH); }, -1},
    {"MEDIA_StopChannel",
     [](uint32_t id) { return MEDIA_StopChannel(id, MEDIA_CHANNEL_AUDIO, MEDIA_DIR_BOTH); }, -1},
    {"MEDIA_UpdateLocalAddr", [](uint32_t id) { return MEDIA_UpdateLocalAddr(id, "127.0.0.5", 9); },
     MEDIA_RET_FAIL},
    {"MEDIA_CloseChannel",
     [](uint32_t id) { return MEDIA_CloseChannel(id, MEDIA_CHANNEL_AUDIO, MEDIA_DIR_BOTH); }, -1},
};

// A session's deletion under way, made in the host callback (carried out once it returns) or by
// a host thread whose close waits for the callback's thread: while the callback is held, every
// operation of the session's channel answers its refusal, without waiting for the deletion to
// end (the callback is let go only after the last of them has answered); afterwards the
// deletion completes.
TEST_F(SessionThreadsTest, ACallOnASessionBeingDeletedAnswersAtOnce)
{
    mediatest::LogCapture log;
    ASSERT_NO_FATAL_FAILURE(host_.Register());
    const std::vector<std::string> before = ThreadNames();
    uint8_t seed = 80;
    for (const DeletedBy by : {DeletedBy::kTheCallback, DeletedBy::kAHostThread}) {
        SCOPED_TRACE(by == DeletedBy::kTheCallback ? "deleted in the callback"
                                                   : "deleted by a host thread");
        Call call;
        ASSERT_NO_FATAL_FAILURE(StartCall(&call, seed));
        seed = static_cast<uint8_t>(seed + 2);
        std::mutex m;
        std::condition_variable cv;
        bool held = false;
        bool underWay = false;
        bool released = false;
        bool answered = false;
        const auto hold = [&] {
            std::unique_lock<std::mutex> lock(m);
            held = true;
            cv.notify_all();
            (void)cv.wait_for(lock, std::chrono::seconds(30), [&] { return released; });
        };
        const auto mark = [&](bool *flag) {
            std::lock_guard<std::mutex> lock(m);
            *flag = true;
            cv.notify_all();
        };
        std::thread deleter;
        std::atomic<int> deleted{-100};
        if (by == DeletedBy::kTheCallback) {
            // The callback deletes, then stays until released.
            host_.AfterAct(hold);
            host_.Arm("AudioDecoderRec", Act::kDelete, call.id, false);
        } else {
            // The callback stays until released; meanwhile a host thread deletes, and its
            // hang-up waits for the close of the channel whose thread the callback holds. (Let
            // go, the callback's own deletion finds the session claimed and answers 0.)
            log.OnLine("wait for close begin", [&] { mark(&underWay); });
            host_.Arm("AudioDecoderRec", Act::kDelete, call.id, false, hold);
        }
        (void)call.far->SendG722(audiopeer::Tones(100), 9, 0x1000u);
        {
            std::unique_lock<std::mutex> lock(m);
            EXPECT_TRUE(cv.wait_for(lock, std::chrono::seconds(5), [&] { return held; }));
        }
        if (by == DeletedBy::kAHostThread) {
            deleter = std::thread([&] { deleted = MEDIA_DeleteSession(call.id); });
            std::unique_lock<std::mutex> lock(m);
            EXPECT_TRUE(cv.wait_for(lock, std::chrono::seconds(5), [&] { return underWay; }));
        } else {
            underWay = true;  // the callback's deletion has answered
        }
        int results[sizeof(kOpsOnDeleted) / sizeof(kOpsOnDeleted[0])];
        // Whether the deletion was still under way when the last call answered and no call
        // waited for it: the session registered, its close still waiting (not given up: that
        // bound would end the wait a call made for the deletion), a host thread's deletion not
        // returned, and no call gave up waiting for the hang-up thread.
        bool underWayThen = false;
        const char *const kGaveUp = "hang-ups from the host callback still under way";
        const size_t timeouts = log.With("wait for close timeout").size();
        const size_t gaveUp = log.With(kGaveUp).size();
        std::thread caller([&] {
            for (size_t i = 0; i < sizeof(kOpsOnDeleted) / sizeof(kOpsOnDeleted[0]); ++i) {
                results[i] = kOpsOnDeleted[i].call(call.id);
            }
            underWayThen = svctest::Service()->GetSessionById(call.id) != nullptr &&
                           log.With("wait for close timeout").size() == timeouts &&
                           deleted == -100 && log.With(kGaveUp).size() == gaveUp;
            mark(&answered);
        });
        {
            std::unique_lock<std::mutex> lock(m);
            EXPECT_TRUE(cv.wait_for(lock, std::chrono::seconds(20), [&] { return answered; }));
            released = true;
            cv.notify_all();
        }
        caller.join();
        if (deleter.joinable()) {
            deleter.join();
        }
        EXPECT_TRUE(underWayThen) << "a call waited for the deletion to end";
        for (size_t i = 0; i < sizeof(kOpsOnDeleted) / sizeof(kOpsOnDeleted[0]); ++i) {
            EXPECT_EQ(results[i], kOpsOnDeleted[i].answer) << kOpsOnDeleted[i].name;
        }
        EXPECT_TRUE(host_.WaitDone(5000));
        EXPECT_EQ(host_.result, MEDIA_RET_OK);
        if (by == DeletedBy::kAHostThread) {
            EXPECT_EQ(deleted, 0);
        }
        host_.AfterAct(nullptr);
        log.OnLine("", nullptr);  // its action is this round's
        // The deletion completes: the channel goes and nothing more reaches the far end.
        EXPECT_TRUE(nuvtest::Eventually(
            [&] { return sessioncall::ChannelState(call.channel).iExists == 0; }, 3000))
            << "the call's channel is still there";
        ExpectSilent(*call.far, call.farPort);
    }
    ExpectChannelThreadsGone(before);
    EXPECT_TRUE(log.With("wait for close timeout").empty()) << log.Dump();
    Call next;
    ASSERT_NO_FATAL_FAILURE(StartCall(&next, 91));
    ExpectFlows(next, "the next call");
    CloseAndDelete(next.id);
}

// A call already waiting for the session (a host thread's close holds it, waiting for the
// channel's receive thread, which is in the host callback) when the callback deletes the
// session: the waiting call is refused as soon as the deletion claims the session, while the
// close still waits; once the callback returns, the close ends and the deletion follows.
TEST_F(SessionThreadsTest, ACallWaitingForTheSessionIsRefusedWhenItsDeletionComes)
{
    mediatest::LogCapture log;
    ASSERT_NO_FATAL_FAILURE(host_.Register());
    const std::vector<std::string> before = ThreadNames();
    Call call;
    ASSERT_NO_FATAL_FAILURE(StartCall(&call, 95));
    std::mutex m;
    std::condition_variable cv;
    bool held = false;
    bool closing = false;
    bool waiting = false;
    bool released = false;
    bool answered = false;
    const auto mark = [&](bool *flag) {
        std::lock_guard<std::mutex> lock(m);
        *flag = true;
        cv.notify_all();
    };
    const auto waitFor = [&](bool *flag, int seconds) {
        std::unique_lock<std::mutex> lock(m);
        return cv.wait_for(lock, std::chrono::seconds(seconds), [&] { return *flag; });
    };
    // The callback waits for the waiting call before it deletes, then stays until released.
    host_.AfterAct([&] { (void)waitFor(&released, 30); });
    host_.Arm("AudioDecoderRec", Act::kDelete, call.id, false, [&] {
        mark(&held);
        (void)waitFor(&waiting, 10);
    });
    log.OnLine("wait for close begin", [&] { mark(&closing); });
    (void)call.far->SendG722(audiopeer::Tones(100), 9, 0x1000u);
    EXPECT_TRUE(waitFor(&held, 5));
    std::atomic<int> closed{-100};
    std::thread closer(
        [&] { closed = MEDIA_CloseChannel(call.id, MEDIA_CHANNEL_AUDIO, MEDIA_DIR_BOTH); });
    EXPECT_TRUE(waitFor(&closing, 5));
    log.OnLine("StartChannel waits for another call", [&] { mark(&waiting); });
    int started = -100;
    bool underWayThen = false;
    std::thread starter([&] {
        started = MEDIA_StartChannel(call.id, MEDIA_CHANNEL_AUDIO, MEDIA_DIR_BOTH);
        underWayThen = closed == -100 && log.With("wait for close timeout").empty();
        mark(&answered);
    });
    EXPECT_TRUE(waitFor(&answered, 20));
    mark(&released);
    starter.join();
    closer.join();
    log.OnLine("", nullptr);
    EXPECT_EQ(started, -1);
    EXPECT_TRUE(underWayThen) << "the waiting call waited for the close to end";
    EXPECT_FALSE(log.With("StartChannel refused: the session is being deleted").empty())
        << log.Dump();
    EXPECT_EQ(closed.load(), 0);
    EXPECT_TRUE(host_.WaitDone(5000));
    EXPECT_EQ(host_.result, MEDIA_RET_OK);
    EXPECT_TRUE(nuvtest::Eventually(
        [&] { return sessioncall::ChannelState(call.channel).iExists == 0; }, 3000));
    ExpectChannelThreadsGone(before);
    ExpectSilent(*call.far, call.farPort);
    EXPECT_TRUE(log.With("wait for close timeout").empty()) << log.Dump();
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
