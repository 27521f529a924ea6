// Video control's stream life cycle against the probe services: the pre-open record, the handle
// calls, and closes of both objects that wait for their own completion, bounded, never on the
// video thread; what video control does with the video service not bound.
#include <atomic>
#include <chrono>
#include <thread>

#include "MediaVideoParams.h"
#include "video_ctl_fixture.h"

namespace {

using ctltest::Bytes;
using mediatest::kErr;
using svcprobe::CallRecord;
using videoctl::kHandle;
using videoctl::PostLog;
using videoctl::VideoCtlTest;

class VideoLifecycleTest : public VideoCtlTest {};

TEST_F(VideoLifecycleTest, PreOpenAsksTheRangesPortsAndWritesTheBoundPortsBack)
{
    struct Row {
        uint16_t start, end;
        uint32_t kind;  // the stream-kind word: 0 main video
        int32_t range;
        uint32_t mainVideo;
    } const rows[] = {{5000, 4990, 0, 20, 1}, {5000, 5000, 1, 1, 0}, {5000, 5009, 2, 10, 0}};
    for (const Row &r : rows) {
        SCOPED_TRACE(std::to_string(r.start) + ".." + std::to_string(r.end));
        svcprobe::Reset();
        svcprobe::CopyRecord("MMVPreOpen", 0);
        // The service moves the port.
        svcprobe::SetOutput("MMVPreOpen", 0, offsetof(tagMMVPREOPENPARAMS, usPort),
                            Bytes(uint16_t{5006}));
        CMediaVideoParams params;
        CMediaTransAddr &addr = params.m_Trans.m_LocalAddr;
        addr.m_strIp = "10.20.30.40";
        addr.m_uiAddrExt = 9;
        addr.m_usPortRangeStart = r.start;
        addr.m_usPortRangeEnd = r.end;
        params.m_uiStreamKind = r.kind;
        mediatest::LogCapture log;
        EXPECT_EQ(Main()->PreOpen(&params), 0);

        std::vector<CallRecord> calls = svcprobe::CallsOf("MMVPreOpen");
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].tid, msgtest::ThreadId());
        tagMMVPREOPENPARAMS want;
        memset(&want, 0, sizeof(want));
        strcpy(want.acLocalIp, "10.20.30.40");
        want.usPort = r.start;
        want.uiAddrExt = 9;
        want.uiFixed = 127;
        want.uiPortRange = r.range;
        want.bMainVdieo = r.mainVideo;
        EXPECT_EQ(calls[0].copies.at(0), Bytes(want));

        EXPECT_EQ(addr.m_usRtpPort, 5006);
        EXPECT_EQ(addr.m_usRtcpPort, 5007);
        EXPECT_EQ(addr.m_strIp, "10.20.30.40");
        EXPECT_TRUE(log.With("10.20.30.40").empty()) << log.Dump();
        EXPECT_EQ(log.With("ip address: 10.**.**.40").size(), 1u) << log.Dump();
    }
}

TEST_F(VideoLifecycleTest, PreOpenWithNothingToReserveOrAFailure)
{
    CMediaVideoParams params;
    params.m_Trans.m_LocalAddr.m_strIp = "10.20.30.40";
    mediatest::LogCapture log;
    // A range that starts at 0 reserves nothing and is no failure.
    EXPECT_EQ(Main()->PreOpen(&params), 0);
    EXPECT_TRUE(log.Once("Input param invalid, video port : 0", kErr));
    EXPECT_TRUE(svcprobe::CallsOf("MMVPreOpen").empty());

    params.m_Trans.m_LocalAddr.m_usPortRangeStart = 5000;
    svcprobe::SetResult("MMVPreOpen", 1);
    EXPECT_EQ(Main()->PreOpen(&params), -1);
    EXPECT_TRUE(log.Once("---MMVPreOpen fail, mmvResult:1.", kErr));
    EXPECT_EQ(params.m_Trans.m_LocalAddr.m_usRtpPort, 0);

    params.m_Trans.m_LocalAddr.m_strIp.clear();
    EXPECT_EQ(Main()->PreOpen(&params), -1);
    EXPECT_TRUE(log.Once("ip addr empty!", kErr));
    EXPECT_EQ(Main()->PreOpen(nullptr), -1);
    EXPECT_EQ(svcprobe::CallsOf("MMVPreOpen").size(), 1u);
}

TEST_F(VideoLifecycleTest, HandleCallsAndTheCallsThatDoNothing)
{
    // A handle comes back only with result 0 and a handle written.
    struct Row {
        int64_t result;
        bool writes;
        int expected;
    } const rows[] = {{0, true, 0}, {0, false, -1}, {5, true, -1}};
    for (const Row &r : rows) {
        svcprobe::Reset();
        svcprobe::SetResult("MMVOpenChannel", r.result);
        if (r.writes) {
            svcprobe::SetOutput("MMVOpenChannel", 0, 0, Bytes(kHandle));
        }
        mediatest::LogCapture log;
        void *handle = nullptr;
        EXPECT_EQ(Data()->OpenVideoHandle(&handle), r.expected);
        EXPECT_EQ(log.With("Open Channel Error").size(), r.expected == 0 ? 0u : 1u);
    }

    // The variable is cleared whatever MMVCloseChannel answers; the channel goes on the video
    // thread, behind what was queued for it.
    svcprobe::Reset();
    svcprobe::SetResult("MMVCloseChannel", 3);
    mediatest::LogCapture log;
    void *handle = kHandle;
    EXPECT_EQ(Main()->CloseVideoHandle(&handle), 0);
    EXPECT_EQ(handle, nullptr);
    EXPECT_TRUE(log.Once("warn>MMVCloseChannel fail!", mediatest::kWar));
    EXPECT_EQ(Main()->CloseVideoHandle(&handle), -1);
    EXPECT_EQ(svcprobe::CallsOf("MMVCloseChannel").at(0).Arg<void *>(0), kHandle);
    EXPECT_NE(svcprobe::CallsOf("MMVCloseChannel").at(0).tid, msgtest::ThreadId());

    svcprobe::SetResult("MMVPostClose", 2);
    EXPECT_EQ(Main()->PostClose(), 2u);

    // Both opens do nothing.
    CMediaVideoParams params;
    handle = kHandle;
    const size_t posts = PostLog::Get().Posts().size();
    EXPECT_EQ(Main()->Open(&handle, &params), 0);
    EXPECT_EQ(Main()->Open(&handle, &params, 3), 0);
    EXPECT_EQ(PostLog::Get().Posts().size(), posts);
}

// A close returns once the video thread has run its handler: the stream close MMVCloseStream,
// the channel close nothing but the signal, queued behind a held setting.
TEST_F(VideoLifecycleTest, EachCloseReturnsAfterItsHandlerRan)
{
    struct Row {
        const char *what;
        std::function<int(void **)> close;
        MEDIA_PFN_POSTED handler;
        uint32_t flags;
    } const rows[] = {
        {"CloseStream", [](void **h) { return Main()->CloseStream(h); }, &CVideo::vidCloseStream,
         0},
        {"Close", [](void **h) { return Data()->Close(h, 3); }, &CVideo::vidCloseChn, 3},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        svcprobe::Reset();
        PostLog::Get().Clear();
        svcprobe::Hold("MMVSetFaceBeauty");
        ASSERT_EQ(Main()->SetFaceBeauty(kHandle, 1), 0);
        ASSERT_TRUE(svcprobe::WaitHeld("MMVSetFaceBeauty"));
        uint32_t flag = g_uiVideoCloseFlag.load();
        std::atomic<bool> returned{false};
        int result = 99;
        mediatest::LogCapture log;
        std::thread closer([&] {
            void *handle = kHandle;
            result = r.close(&handle);
            returned = true;
        });
        ASSERT_TRUE(nuvtest::Eventually([] { return PostLog::Get().Posts().size() == 2; }));
        EXPECT_FALSE(returned.load());
        svcprobe::Release("MMVSetFaceBeauty");
        closer.join();
        EXPECT_EQ(result, 0);
        EXPECT_EQ(g_uiVideoCloseFlag.load(), flag == 1 ? 0u : 1u);
        const ctltest::Posted close = PostLog::Get().Posts().at(1);
        EXPECT_EQ(close.handler, r.handler);
        EXPECT_EQ(close.p2, r.flags);
        EXPECT_NE(close.p3, 0u);  // its ticket
        EXPECT_EQ(close.block, Bytes(kHandle));
        EXPECT_EQ(svcprobe::CallsOf("MMVCloseStream").size(),
                  r.handler == &CVideo::vidCloseStream ? 1u : 0u);
        EXPECT_EQ(log.With("wait for close begin").size(), 1u);
        EXPECT_EQ(log.With("wait for close end (").size(), 1u) << log.Dump();
    }
    void *none = nullptr;
    EXPECT_EQ(Main()->CloseStream(&none), -1);
    EXPECT_EQ(Data()->Close(nullptr, 3), -1);
}

// The main and the auxiliary object close at once on two threads, round after round: each close
// returns with its own handler run, none hangs.
TEST_F(VideoLifecycleTest, ClosesOfBothObjectsAtOnceEachWaitForTheirOwn)
{
    constexpr int kRounds = 50;
    std::atomic<int> wrong{0};
    for (int round = 0; round < kRounds; ++round) {
        std::thread main([&wrong, round] {
            void *h = reinterpret_cast<void *>(uintptr_t(0x1000 + round));
            wrong += Main()->CloseStream(&h) == 0 ? 0 : 1;
            // Its stream close ran before it returned.
            bool ran = false;
            for (const CallRecord &c : svcprobe::CallsOf("MMVCloseStream")) {
                ran = ran || c.Arg<void *>(0) == h;
            }
            wrong += ran ? 0 : 1;
        });
        std::thread data([&wrong, round] {
            void *h = reinterpret_cast<void *>(uintptr_t(0x2000 + round));
            wrong += Data()->Close(&h, 0) == 0 ? 0 : 1;
        });
        main.join();
        data.join();
    }
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(svcprobe::CallsOf("MMVCloseStream").size(), static_cast<size_t>(kRounds));
}

// A close whose handler does not come back within the bound fails; the late completion is
// dropped and the next close works.
TEST_F(VideoLifecycleTest, ACloseHeldPastTheBoundFails)
{
    Main()->m_uiCloseBoundMs = 200;
    svcprobe::Hold("MMVCloseStream");
    mediatest::LogCapture log;
    void *handle = kHandle;
    auto begin = std::chrono::steady_clock::now();
    EXPECT_EQ(Main()->CloseStream(&handle), -1);
    auto waited = std::chrono::steady_clock::now() - begin;
    EXPECT_GE(waited, std::chrono::milliseconds(200));
    EXPECT_LT(waited, std::chrono::milliseconds(15000));
    EXPECT_TRUE(log.Once("wait for close timeout (200 ms)", kErr));
    EXPECT_EQ(handle, kHandle);

    svcprobe::Release("MMVCloseStream");
    EXPECT_EQ(Main()->CloseStream(&handle), 0);
    EXPECT_EQ(svcprobe::CallsOf("MMVCloseStream").size(), 2u);
}

// On the video thread a close would wait for itself: it is refused at once.
TEST_F(VideoLifecycleTest, ACloseOnTheVideoThreadIsRefused)
{
    std::atomic<int> results{0};
    std::atomic<int> runs{0};
    svcprobe::OnCall("MMVSetFaceBeauty", [&results, &runs] {
        void *handle = kHandle;
        results += Main()->CloseStream(&handle) == -1 ? 1 : 0;
        results += Data()->Close(&handle, 4) == -1 ? 1 : 0;
        ++runs;
    });
    mediatest::LogCapture log;
    ASSERT_EQ(Main()->SetFaceBeauty(kHandle, 1), 0);
    ASSERT_TRUE(nuvtest::Eventually([&runs] { return runs.load() == 1; }));
    EXPECT_EQ(results.load(), 2);
    EXPECT_EQ(log.With("close refused on the video thread").size(), 2u);
    EXPECT_TRUE(svcprobe::CallsOf("MMVCloseStream").empty());
    // The thread goes on serving.
    ASSERT_EQ(Main()->SetFaceBeauty(kHandle, 2), 0);
    EXPECT_TRUE(nuvtest::Eventually([&runs] { return runs.load() == 2; }));
}

// With the video service not bound (the threads and the hook remain): what each operation
// gives, and a close still ends.
TEST_F(VideoLifecycleTest, OperationsSkipAnUnboundServiceAndACloseStillEnds)
{
    // No call into the library may be under way when it is closed.
    ASSERT_TRUE(DrainVideo());
    MediaunLoadVideo();
    mediatest::LogCapture log;
    uint32_t flag = g_uiVideoCloseFlag.load();
    void *handle = kHandle;
    EXPECT_EQ(Main()->CloseStream(&handle), 0);
    EXPECT_EQ(g_uiVideoCloseFlag.load(), flag == 1 ? 0u : 1u);
    EXPECT_TRUE(log.Once("function: [MMVCloseStream] not found", kErr));

    CMediaVideoParams params;
    params.m_Trans.m_LocalAddr.m_strIp = "10.20.30.40";
    params.m_Trans.m_LocalAddr.m_usPortRangeStart = 5000;
    EXPECT_EQ(Main()->PreOpen(&params), 0);
    EXPECT_EQ(params.m_Trans.m_LocalAddr.m_usRtpPort, 5000);
    EXPECT_EQ(params.m_Trans.m_LocalAddr.m_usRtcpPort, 5001);
    void *opened = nullptr;
    EXPECT_EQ(Main()->OpenVideoHandle(&opened), -1);
    EXPECT_EQ(Main()->CloseVideoHandle(&handle), 0);
    EXPECT_EQ(handle, nullptr);
    EXPECT_EQ(Main()->PostClose(), 0u);
    EXPECT_EQ(Main()->SetFaceBeauty(kHandle, 2), 0);
    EXPECT_TRUE(nuvtest::Eventually(
        [&log] { return !log.With("function: [MMVSetFaceBeauty] not found").empty(); }));
    for (const char *name : {"MMVPreOpen", "MMVOpenChannel", "MMVCloseChannel", "MMVPostClose"}) {
        EXPECT_EQ(log.With(std::string("function: [") + name + "] not found").size(), 1u) << name;
    }
    EXPECT_TRUE(svcprobe::Calls().empty());
}

}  // namespace
