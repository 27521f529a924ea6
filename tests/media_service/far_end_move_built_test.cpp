// A far end that moves mid-call (a re-INVITE names a new address): the session's audio channel,
// or its video stream, opened again toward the new address, from a host thread and from inside
// the notification callback on the receive thread, sends there and receives from there, and the
// old far end neither gets nor gives anything more. The audio channel's update toward it,
// refused inside the callback, keeps the call where it was until a host thread makes it. The audio far ends are the audio service
// tests' peers; the video far ends socket pairs of the test's that send the layer's stream back.
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "api_call_legs.h"
#include "media_log_capture.h"
#include "mma_records.h"
#include "video_far_end.h"
#include "zev_video_sim.h"

namespace {

using apicall::Call;

// Where the call that moves the far end is made: a second open from a host thread or from
// inside the callback on the receive thread, or the audio channel's update from a host thread,
// also after the same update was refused inside the callback.
enum class MoveFrom { kHostThread, kReceiveCallback, kUpdateChannel, kUpdateAfterCallback };

std::string MoveFromName(const ::testing::TestParamInfo<MoveFrom> &info)
{
    static const char *const kNames[] = {"HostThread", "ReceiveCallback", "UpdateChannel",
                                         "UpdateAfterCallback"};
    return kNames[static_cast<int>(info.param)];
}

// Which notification the armed call is made in: its thread's name and the notification.
using FarMoveWhere = std::function<bool(const std::string &thread, const _CallBackParams &)>;

// The host's notification callback: the first notification that `where` takes runs the armed
// call there, once, and keeps its answer.
class FarMoveHost {
public:
    ~FarMoveHost() { Off(); }
    void Off() { (void)MEDIA_SetNotifyCallback(nullptr, nullptr); }
    void Arm(FarMoveWhere where, std::function<int()> call)
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            where_ = std::move(where);
            call_ = std::move(call);
            done_ = false;
        }
        ASSERT_EQ(MEDIA_SetNotifyCallback(&FarMoveHost::Callback, this), 0);
    }
    // The armed call's answer, or -100 when it was not made within ms.
    int Answer(int ms)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        return cv_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return done_; }) ? answer_
                                                                                        : -100;
    }

private:
    static void Callback(void *user, _CallBackParams *params)
    {
        static_cast<FarMoveHost *>(user)->Take(*params);
    }
    void Take(const _CallBackParams &params)
    {
        char name[16] = {0};
        (void)pthread_getname_np(pthread_self(), name, sizeof(name));
        std::function<int()> call;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (!call_ || !where_(name, params)) {
                return;
            }
            call.swap(call_);
        }
        const int answer = call();
        std::lock_guard<std::mutex> lock(mutex_);
        answer_ = answer;
        done_ = true;
        cv_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable cv_;
    FarMoveWhere where_;
    std::function<int()> call_;
    bool done_ = false;
    int answer_ = -100;
};

// ---- Audio --------------------------------------------------------------------------------

class AudioFarEndMoveTest : public apicall::CallLegTest,
                            public ::testing::WithParamInterface<MoveFrom> {
protected:
    void TearDown() override
    {
        host_.Off();
        apicall::CallLegTest::TearDown();
    }

    std::atomic<int> updated_{-100};
    FarMoveHost host_;
};

// The raw event of the first packet the channel received (word 0 of its data; 1 is the first
// packet it sent).
bool FirstPacketReceived(const std::string &, const _CallBackParams &params)
{
    if (params.uiType != MEDIA_NTF_AUDIO_EVENT) {
        return false;
    }
    const tagMEDIA_NTF_RAW_EVENT ev = MediaNtfRead<tagMEDIA_NTF_RAW_EVENT>(params);
    uint32_t side = 1;
    if (ev.uiEventId == MMA_FIRST_PACKET && ev.pEventData != nullptr) {
        memcpy(&side, ev.pEventData, sizeof(side));
    }
    return ev.uiEventId == MMA_FIRST_PACKET && side == 0;
}

// The RTP a far end sends reaches the channel as one stream of its SSRC: `count` packets
// received in all so far (the channel's count goes on over a new source).
bool Heard(int32_t channel, uint32_t ssrc, uint32_t count)
{
    return nuvtest::Eventually(
        [&] {
            const _ZEV_CHANNEL_STATISTICS_STRU s = sessioncall::Stats(channel);
            return s.uiRemoteSsrc == ssrc && s.uiPacketsReceived == count;
        },
        3000);
}

TEST_P(AudioFarEndMoveTest, ASecondOpenTowardAnotherFarEndMovesBothWays)
{
    mediatest::LogCapture log;
    Call call;
    ASSERT_NO_FATAL_FAILURE(PrepareCall(&call));
    uint16_t movedPort = 0;
    std::unique_ptr<audiopeer::Peer> moved = apicall::Elsewhere(call.localPort, &movedPort);
    ASSERT_TRUE(moved);
    moved->Target("127.0.0.1", call.localPort);
    const tagMEDIA_CHAN_PARAMS first = apicall::PlainG722To("127.0.0.2", call.farPort);
    const tagMEDIA_CHAN_PARAMS there = apicall::PlainG722To("127.0.0.3", movedPort);
    const uint32_t id = call.id;
    if (GetParam() == MoveFrom::kReceiveCallback) {
        // The channel's first packet from the first far end, raised on its receive thread.
        // The update would restart the channel, which the callback's thread cannot wait for:
        // refused, and nothing of it applied. The second open moves the channel.
        host_.Arm(FirstPacketReceived, [this, id, there] {
            updated_ = MEDIA_UpdateChannel(id, &there);
            return MEDIA_OpenChannel(id, &there);
        });
    } else if (GetParam() == MoveFrom::kUpdateAfterCallback) {
        host_.Arm(FirstPacketReceived, [id, there] { return MEDIA_UpdateChannel(id, &there); });
    }
    ASSERT_EQ(MEDIA_OpenChannel(id, &first), 0);
    call.channel = Channel(id);
    ASSERT_EQ(MEDIA_StartChannel(id, MEDIA_CHANNEL_AUDIO, MEDIA_DIR_BOTH), 0);
    switch (GetParam()) {
    case MoveFrom::kHostThread:
        apicall::ExpectFlows(call, "toward the first far end");
        ASSERT_EQ(MEDIA_OpenChannel(id, &there), 0);
        break;
    case MoveFrom::kReceiveCallback:
        (void)call.far->SendG722(audiopeer::Tones(60), 9, 0x1000u);
        ASSERT_EQ(host_.Answer(3000), 0) << "the open in the callback";
        EXPECT_EQ(updated_.load(), -1) << "the update in the callback";
        break;
    case MoveFrom::kUpdateChannel:
        apicall::ExpectFlows(call, "toward the first far end");
        ASSERT_EQ(MEDIA_UpdateChannel(id, &there), 0);
        break;
    case MoveFrom::kUpdateAfterCallback: {
        // Refused whole inside the callback: -1 with its line, the session keeps the far end
        // it had and the call runs on toward it; the host's update from its own thread then
        // finds the change still to make, and makes it.
        (void)call.far->SendG722(audiopeer::Tones(60), 9, 0x1000u);
        ASSERT_EQ(host_.Answer(3000), -1) << "the update in the callback";
        EXPECT_FALSE(log.With("UpdateChannel refused in the host callback").empty()) << log.Dump();
        char local[40] = {0};
        char remote[40] = {0};
        ASSERT_EQ(MEDIA_GetCurIPAddr(id, sizeof(remote), local, remote), MEDIA_RET_OK);
        EXPECT_STREQ(remote, "127.0.0.2") << "the refused update's far end was kept";
        apicall::ExpectFlows(call, "toward the first far end, the update refused");
        EXPECT_TRUE(moved->Arrivals().empty()) << "the far end that moved got the call";
        ASSERT_EQ(MEDIA_UpdateChannel(id, &there), 0);
        break;
    }
    }

    // Sending moved: the far end that moved gets the call, the first one nothing more.
    const size_t out = apicall::Authenticated(*moved);
    EXPECT_TRUE(nuvtest::Eventually([&] { return apicall::Authenticated(*moved) >= out + 3; }))
        << "nothing reached the far end that moved";
    apicall::ExpectSilent(*call.far, call.farPort);
    call.channel = Channel(id);  // the update's restart made another engine channel
    // Receiving moved with it: the far end that moved is heard; the first one, sending before
    // it, is not (its SSRC would start the stream over). Where the engine channel stayed, the
    // moved far end's SSRC takes the stream over once the first one's has been quiet for half a
    // second: it sends that long, and its stream counts from its first packet on.
    const _ZEV_CHANNEL_STATISTICS_STRU stayed = sessioncall::Stats(call.channel);
    const int ms = stayed.uiRemoteSsrc != 0 ? 600 : 100;
    const uint32_t before = stayed.uiPacketsReceived;
    (void)moved->SendG722(audiopeer::Tones(ms), 9, 0x3000u);
    const uint32_t sent = static_cast<uint32_t>(ms / 20);
    EXPECT_TRUE(Heard(call.channel, 0x3000u, before + sent))
        << "the far end that moved is not heard";
    (void)call.far->SendG722(audiopeer::Tones(100), 9, 0x2000u);
    (void)moved->SendG722(audiopeer::Tones(100), 9, 0x3000u);
    EXPECT_TRUE(Heard(call.channel, 0x3000u, before + sent + 5))
        << "the first far end is still heard";
    CloseAndDelete(id);
}

INSTANTIATE_TEST_SUITE_P(Move, AudioFarEndMoveTest,
                         ::testing::Values(MoveFrom::kHostThread, MoveFrom::kReceiveCallback,
                                           MoveFrom::kUpdateChannel,
                                           MoveFrom::kUpdateAfterCallback),
                         MoveFromName);

// ---- Video --------------------------------------------------------------------------------

using apicall::VideoFarEnd;

class VideoFarEndMoveTest : public apicall::ApiVideoTest,
                            public ::testing::WithParamInterface<MoveFrom> {
protected:
    void TearDown() override
    {
        host_.Off();
        apicall::ApiVideoTest::TearDown();
        if (remote_ != nullptr) {
            ZevVideoSim_DestroyWindow(remote_);
        }
    }
    // The camera stream toward far at addr, with the far end's watch of it.
    static tagMEDIA_STREAM_PARAMS StreamTo(const char *addr, const VideoFarEnd &far)
    {
        tagMEDIA_STREAM_PARAMS stream = svccall::H264StreamTo(far.Port(), kFirstSsrc);
        strcpy(stream.stVideo.stRemoteAddr.unAddrIP.addrIpV4, addr);
        stream.stVideo.stRemoteAddr.usRtcpPort = static_cast<uint16_t>(far.Port() + 1);
        return stream;
    }
    // Pictures shown in the remote window: three more within 3 s.
    bool Shows() const
    {
        ZEV_VIDEO_SIM_WINDOW shown;
        if (ZevVideoSim_GetWindow(remote_, &shown, nullptr, 0) != ZEV_V_OK) {
            return false;
        }
        return ZevVideoSim_WaitWindowFrames(remote_, shown.uiFrames + 3, 3000) == ZEV_V_OK;
    }

    FarMoveHost host_;
    void *remote_ = nullptr;
};

TEST_P(VideoFarEndMoveTest, AStreamOpenedAgainTowardAFarEndThatMovedMovesBothWays)
{
    ASSERT_NO_FATAL_FAILURE(VideoRange());
    VideoFarEnd first("127.0.0.2", static_cast<uint16_t>(farPort_ + 2));
    VideoFarEnd moved("127.0.0.3", static_cast<uint16_t>(farPort_ + 2));
    ASSERT_TRUE(first.Ok());
    ASSERT_TRUE(moved.Ok());
    uint32_t id = 0;
    ASSERT_NO_FATAL_FAILURE(VideoSession(&id));
    const uint16_t local = LocalAddrOf(id, MEDIA_CHANNEL_VIDEO);
    const tagMEDIA_STREAM_PARAMS there = StreamTo("127.0.0.3", moved);
    // The stream's pictures come back into the remote window.
    remote_ = ZevVideoSim_CreateWindow(640, 360);
    ASSERT_NE(remote_, nullptr);
    const tagMEDIA_STREAM_PARAMS stream = StreamTo("127.0.0.2", first);
    ASSERT_EQ(MEDIA_OpenStream(id, &stream), 0);
    ASSERT_NO_FATAL_FAILURE(Watch(id));
    ASSERT_TRUE(first.Receives(5000)) << "the stream sends nothing";
    tagMEDIA_S_DOWN_STREAM_INFO windows = videostream::Windows(remote_, kFirstSsrc);
    tagMEDIA_S_SVC_STREAM down = {1, MEDIA_CHANNEL_VIDEO, &windows};
    ASSERT_EQ(MEDIA_UpdateStream(id, &down), 0);
    if (GetParam() == MoveFrom::kReceiveCallback) {
        // The first picture of the far end, announced on the receive thread.
        host_.Arm([](const std::string &thread,
                     const _CallBackParams &) { return thread.rfind("VideoDecoderRec", 0) == 0; },
                  [id, there] { return MEDIA_OpenStream(id, &there); });
    }
    first.ReflectTo(local);
    if (GetParam() == MoveFrom::kHostThread) {
        EXPECT_TRUE(Shows()) << "the first far end's pictures do not show";
        ASSERT_EQ(MEDIA_OpenStream(id, &there), 0);
    } else {
        ASSERT_EQ(host_.Answer(5000), 0) << "the open in the callback";
    }
    first.ReflectTo(0);
    moved.ReflectTo(local);

    // Sending moved, and receiving with it: the far end that moved gets the stream and its
    // pictures show; its reports reach the stream's decoder; the first far end gets nothing.
    EXPECT_TRUE(moved.Receives()) << "nothing reached the far end that moved";
    EXPECT_TRUE(Shows()) << "the pictures of the far end that moved do not show";
    first.ExpectSilent();
    ZEV_V_HANDLE decoder = nullptr;
    ASSERT_EQ(ZevVideoSim_FindDecoder(kFirstSsrc, &decoder), ZEV_V_OK);
    ZEV_VIDEO_SIM_DECODER before{};
    ASSERT_EQ(ZevVideoSim_GetDecoder(decoder, &before), ZEV_V_OK);
    moved.SendSenderReport(kFirstSsrc, local);
    EXPECT_TRUE(nuvtest::Eventually(
        [&] {
            ZEV_VIDEO_SIM_DECODER now{};
            return ZevVideoSim_GetDecoder(decoder, &now) == ZEV_V_OK &&
                   now.uiRtcpPackets > before.uiRtcpPackets;
        },
        3000))
        << "the report of the far end that moved did not reach the decoder";
    EXPECT_EQ(MEDIA_CloseStream(id, MEDIA_CHANNEL_VIDEO), 0);
    EXPECT_EQ(MEDIA_DeleteSession(id), 0);
}

INSTANTIATE_TEST_SUITE_P(Move, VideoFarEndMoveTest,
                         ::testing::Values(MoveFrom::kHostThread, MoveFrom::kReceiveCallback),
                         MoveFromName);

}  // namespace
