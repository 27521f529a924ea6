// Video control's keep-alive thread: its schedule computed tick by tick without waiting, and the
// thread itself against the probe services: who starts it, that there is only ever one per
// object, and that PostClose, the destructor and the service stop end it.
#include <vector>

#include "video_ctl_fixture.h"

namespace {

using mediatest::kErr;
using videoctl::kHandle;
using videoctl::kKeepAliveName;
using videoctl::VideoCtlTest;

// The ticks that send within the first n: tick 0 and every 20th up to 600, then every
// interval x 20 ticks (at least one), counting from 600.
std::vector<uint64_t> Expected(uint64_t period, uint64_t n)
{
    std::vector<uint64_t> ticks;
    for (uint64_t t = 0; t <= 600; t += 20) {
        ticks.push_back(t);
    }
    for (uint64_t t = 600 + period; t < n; t += period) {
        ticks.push_back(t);
    }
    return ticks;
}

TEST(VideoKeepAliveSchedule, DenseForThirtySecondsThenEveryInterval)
{
    constexpr uint64_t kTicks = 40000;
    struct Row {
        uint32_t interval;
        uint64_t period;
    } const rows[] = {
        {1, 20},
        {5, 100},
        // 2^29 s: (interval x 1000) / 50 is 0 in 32 bits; the period is held at the largest u32.
        {1u << 29, 0xFFFFFFFFu},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.interval);
        const uint32_t period = CVideo::KeepAlivePeriod(r.interval);
        EXPECT_EQ(period, r.period);
        std::vector<uint64_t> sent;
        for (uint64_t t = 0; t < kTicks; ++t) {
            if (CVideo::KeepAliveDue(t, period)) {
                sent.push_back(t);
            }
        }
        EXPECT_EQ(sent, Expected(r.period, kTicks));
    }
    // The dense phase sends 31 packets; the steady count runs from 1 to the largest u32 and
    // starts again at 1, whatever the period.
    EXPECT_EQ(Expected(20, 620).size(), 31u);
    EXPECT_EQ(CVideo::KeepAlivePeriod(0), 1u);
    const uint64_t wrapped = 600 + 0xFFFFFFFFull;  // the count's largest value
    EXPECT_TRUE(CVideo::KeepAliveDue(wrapped, 0xFFFFFFFFu));
    EXPECT_FALSE(CVideo::KeepAliveDue(wrapped + 1, 0xFFFFFFFFu));
    EXPECT_TRUE(CVideo::KeepAliveDue(wrapped + 7, 7));
    EXPECT_TRUE(CVideo::KeepAliveDue(wrapped, 1));
}

class VideoKeepAliveTest : public VideoCtlTest {
protected:
    static size_t Threads() { return svctest::TasksNamed(kKeepAliveName).size(); }
    static bool ThreadsBecome(size_t n)
    {
        // A joined thread may stay listed for a moment after the join returned.
        return nuvtest::Eventually([n] { return Threads() == n; });
    }
};

// Only the auxiliary object with an interval starts the thread, from Stop or Close with flags 4;
// a second start keeps the one thread; PostClose ends it.
TEST_F(VideoKeepAliveTest, StartedOnceByTheAuxiliaryObjectAndEndedByPostClose)
{
    void *h = kHandle;
    Data()->SetKeepAliveInterval(0);
    EXPECT_EQ(Data()->Stop(kHandle, 4), 0);
    Main()->SetKeepAliveInterval(1);
    EXPECT_EQ(Main()->Stop(kHandle, 4), 0);
    EXPECT_EQ(Main()->Close(&h, 4), 0);
    Data()->SetKeepAliveInterval(1);
    EXPECT_EQ(Data()->Stop(kHandle, 3), 0);
    ASSERT_TRUE(DrainVideo());
    EXPECT_EQ(Threads(), 0u);
    EXPECT_TRUE(svcprobe::CallsOf("MMVSendEmptyPacket").empty());

    mediatest::LogCapture log;
    EXPECT_EQ(Data()->Close(&h, 4), 0);
    EXPECT_TRUE(log.Once("Video Encoder close !", mediatest::kInf));
    ASSERT_TRUE(ThreadsBecome(1));
    EXPECT_EQ(Data()->Stop(kHandle, 4), 0);
    EXPECT_TRUE(log.Once("Video Encoder stop !", mediatest::kInf));
    ASSERT_TRUE(svcprobe::WaitCalls("MMVSendEmptyPacket", 1));
    svcprobe::CallRecord first = svcprobe::CallsOf("MMVSendEmptyPacket").at(0);
    EXPECT_EQ(first.Arg<uint32_t>(0), 0u);
    EXPECT_NE(first.tid, videoTid_);
    EXPECT_EQ(Threads(), 1u);

    EXPECT_EQ(Data()->PostClose(), 0u);
    EXPECT_TRUE(ThreadsBecome(0));
    EXPECT_EQ(svcprobe::CallsOf("MMVPostClose").size(), 1u);
    // Stopping again, with no thread, only sets the stop flag.
    Data()->vidStopRTPKeepAliveThread();
    EXPECT_EQ(Data()->m_uiKeepAliveStop.load(), 1u);
}

// An object going away ends its thread rather than leave it reading freed memory.
TEST_F(VideoKeepAliveTest, TheDestructorEndsTheThread)
{
    {
        CVideo video;
        video.SetKind(1);
        video.SetKeepAliveInterval(1);
        EXPECT_EQ(video.Stop(kHandle, 4), 0);
        ASSERT_TRUE(ThreadsBecome(1));
    }
    EXPECT_TRUE(ThreadsBecome(0));
}

// A thread the host left running is ended by the service stop before the video service exits
// and is unbound: no keep-alive call may be under way in a library that goes away.
TEST_F(VideoKeepAliveTest, TheServiceStopEndsTheThreadBeforeTheServiceExits)
{
    Data()->SetKeepAliveInterval(1);
    EXPECT_EQ(Data()->Stop(kHandle, 4), 0);
    ASSERT_TRUE(svcprobe::WaitCalls("MMVSendEmptyPacket", 1));
    pthread_t atExit = Data()->m_hKeepAliveThread;
    ASSERT_NE(atExit, 0u);
    svcprobe::OnCall("MMVExit", [&atExit] { atExit = Data()->m_hKeepAliveThread; });
    ASSERT_EQ(Stop(), 0u);
    EXPECT_EQ(svcprobe::CallsOf("MMVExit").size(), 1u);
    EXPECT_EQ(atExit, 0u);
    EXPECT_TRUE(ThreadsBecome(0));
}

// Unbound, each due packet is one not-found line, and the thread runs on.
TEST_F(VideoKeepAliveTest, UnboundEachDuePacketLogsItsAbsence)
{
    // No call into the library may be under way when it is closed.
    ASSERT_TRUE(DrainVideo());
    MediaunLoadVideo();
    mediatest::LogCapture log;
    Data()->SetKeepAliveInterval(1);
    EXPECT_EQ(Data()->Stop(kHandle, 4), 0);
    EXPECT_TRUE(nuvtest::Eventually(
        [&log] { return !log.With("function: [MMVSendEmptyPacket] not found").empty(); }));
    EXPECT_EQ(log.With("function: [MMVSendEmptyPacket] not found").at(0).level, kErr);
    EXPECT_EQ(Threads(), 1u);
    EXPECT_EQ(Data()->PostClose(), 0u);
    EXPECT_TRUE(ThreadsBecome(0));
}

}  // namespace
