// Audio control's channel life cycle against the probe services: the pre-open record, the
// handle calls, and closes that wait for their own completion, bounded, never on the audio
// thread; what audio control does with the audio service not bound.
#include <atomic>
#include <chrono>
#include <thread>

#include "MediaAudioParams.h"
#include "audio_ctl_fixture.h"

namespace {

using audioctl::AudioCtlTest;
using audioctl::Bytes;
using audioctl::kHandle;
using mediatest::kErr;
using svcprobe::CallRecord;

class AudioLifecycleTest : public AudioCtlTest {};

TEST_F(AudioLifecycleTest, PreOpenAsksTheRangesPortsAndWritesTheBoundPortsBack)
{
    void *const kPreHandle = reinterpret_cast<void *>(uintptr_t{0x1234});
    struct Row {
        uint16_t start, end;
        bool relay;  // the relay's local address and handle word
        int32_t range;
    } const rows[] = {{5000, 4990, false, 20}, {5000, 5000, false, 1}, {5000, 5009, true, 10}};
    for (const Row &r : rows) {
        SCOPED_TRACE(std::to_string(r.start) + ".." + std::to_string(r.end));
        svcprobe::Reset();
        svcprobe::CopyRecord("MMAPreOpen", 1);
        svcprobe::SetOutput("MMAPreOpen", 1, offsetof(tagMMAPREOPENPARAMS, usPort),
                            Bytes(uint16_t{5006}));
        svcprobe::SetOutput("MMAPreOpen", 0, 0, Bytes(kPreHandle));
        CMediaAudioParams params;
        params.m_Trans.m_bUseLocalAddr2 = r.relay ? 1 : 0;
        CMediaTransAddr &addr = r.relay ? params.m_Trans.m_LocalAddr2 : params.m_Trans.m_LocalAddr;
        addr.m_strIp = "10.20.30.40";
        addr.m_uiAddrExt = 9;
        addr.m_usPortRangeStart = r.start;
        addr.m_usPortRangeEnd = r.end;
        params.m_uiCallId = 77;
        params.m_uiPreOpenParam = 5;
        mediatest::LogCapture log;
        EXPECT_EQ(Audio()->PreOpen(&params), 0);

        std::vector<CallRecord> calls = svcprobe::CallsOf("MMAPreOpen");
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].tid, msgtest::ThreadId());
        tagMMAPREOPENPARAMS sent = calls[0].Copy<tagMMAPREOPENPARAMS>(1);
        EXPECT_STREQ(sent.acLocalIp, "10.20.30.40");
        EXPECT_EQ(sent.usPort, r.start);
        EXPECT_EQ(sent.ulAddrExt, 9ul);
        EXPECT_EQ(sent.ulFixed, 127ul);
        EXPECT_EQ(sent.iRange, r.range);
        EXPECT_EQ(sent.ulCallId, 77ul);
        EXPECT_EQ(sent.ulPreOpenParam, 5ul);

        EXPECT_EQ(addr.m_usRtpPort, 5006);
        EXPECT_EQ(addr.m_usRtcpPort, 5007);
        EXPECT_EQ(r.relay ? params.m_hPreOpenMmaAlt : params.m_hPreOpenMma, kPreHandle);
        EXPECT_EQ(r.relay ? params.m_hPreOpenMma : params.m_hPreOpenMmaAlt, nullptr);
        EXPECT_EQ(log.With(r.relay ? "zobq audio start" : "local audio start").size(), 1u);
        EXPECT_TRUE(log.With("10.20.30.40").empty()) << log.Dump();
        EXPECT_EQ(log.With("ip address: 10.**.**.40").size(), 1u) << log.Dump();
    }
}

TEST_F(AudioLifecycleTest, PreOpenWithNothingToReserveOrAFailure)
{
    CMediaAudioParams params;
    params.m_Trans.m_LocalAddr.m_strIp = "10.20.30.40";
    mediatest::LogCapture log;
    // A range that starts at 0 reserves nothing and is no failure.
    EXPECT_EQ(Audio()->PreOpen(&params), 0);
    EXPECT_TRUE(log.Once("Input param invalid, audio start port:0", kErr));
    EXPECT_TRUE(svcprobe::CallsOf("MMAPreOpen").empty());

    params.m_Trans.m_LocalAddr.m_usPortRangeStart = 5000;
    svcprobe::SetResult("MMAPreOpen", 1);
    EXPECT_EQ(Audio()->PreOpen(&params), -1);
    EXPECT_TRUE(log.Once("---MMAPreOpen fail, mmaResult:1.", kErr));
    EXPECT_EQ(params.m_Trans.m_LocalAddr.m_usRtpPort, 0);

    params.m_Trans.m_LocalAddr.m_strIp.clear();
    EXPECT_EQ(Audio()->PreOpen(&params), -1);
    EXPECT_TRUE(log.Once("ip address empty!", kErr));
    EXPECT_EQ(Audio()->PreOpen(nullptr), -1);
    EXPECT_EQ(svcprobe::CallsOf("MMAPreOpen").size(), 1u);
}

TEST_F(AudioLifecycleTest, HandleCalls)
{
    // A handle comes back only with result 0 and a handle written.
    struct Row {
        int64_t result;
        bool writes;
        int expected;
    } const rows[] = {{0, true, 0}, {0, false, -1}, {5, true, -1}};
    for (const Row &r : rows) {
        svcprobe::Reset();
        svcprobe::SetResult("MMAOpenChannel", r.result);
        if (r.writes) {
            svcprobe::SetOutput("MMAOpenChannel", 0, 0, Bytes(kHandle));
        }
        mediatest::LogCapture log;
        void *handle = nullptr;
        EXPECT_EQ(Audio()->OpenAudioHandle(&handle), r.expected);
        EXPECT_EQ(log.With("Open Channel Error").size(), r.expected == 0 ? 0u : 1u);
    }

    // The word is cleared whatever MMACloseChannel answers; the channel goes on the audio
    // thread, behind what was queued for it.
    svcprobe::Reset();
    svcprobe::SetResult("MMACloseChannel", 3);
    mediatest::LogCapture log;
    void *handle = kHandle;
    EXPECT_EQ(Audio()->CloseAudioHandle(&handle), 0);
    EXPECT_EQ(handle, nullptr);
    EXPECT_TRUE(log.Once("MMACloseChannel fail!", mediatest::kWar));
    EXPECT_EQ(Audio()->CloseAudioHandle(&handle), -1);
    std::vector<CallRecord> closes = svcprobe::CallsOf("MMACloseChannel");
    ASSERT_EQ(closes.size(), 1u);
    EXPECT_EQ(closes[0].Arg<void *>(0), kHandle);
    EXPECT_NE(closes[0].tid, msgtest::ThreadId());

    svcprobe::SetResult("MMAPostClose", 2);
    svcprobe::SetResult("MMAReleaseIndex", 6);
    EXPECT_EQ(Audio()->PostClose(), 2);
    EXPECT_EQ(Audio()->ReleaseIndex(5), 6);
    EXPECT_TRUE(svcprobe::CallsOf("MMAReleaseIndex").at(0).args.empty());
}

// A close returns once the audio thread has run MMAClose for it.
TEST_F(AudioLifecycleTest, CloseReturnsAfterItsCloseRan)
{
    svcprobe::Hold("MMAClose");
    uint32_t flag = g_uiAudioCloseFlag.load();
    std::atomic<bool> returned{false};
    int result = 99;
    mediatest::LogCapture log;
    std::thread closer([&] {
        void *handle = kHandle;
        result = Audio()->Close(&handle, 0x30003);
        returned = true;
    });
    ASSERT_TRUE(svcprobe::WaitHeld("MMAClose"));
    EXPECT_FALSE(returned.load());
    svcprobe::Release("MMAClose");
    closer.join();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(g_uiAudioCloseFlag.load(), flag == 1 ? 0u : 1u);
    CallRecord call = svcprobe::CallsOf("MMAClose").at(0);
    EXPECT_EQ(call.tid, audioTid_);
    EXPECT_EQ(call.Arg<void *>(0), kHandle);
    EXPECT_EQ(call.Arg<unsigned long>(1), 0x30003ul);
    EXPECT_EQ(log.With("wait for close begin").size(), 1u);
    EXPECT_EQ(log.With("wait for close end (").size(), 1u) << log.Dump();

    void *none = nullptr;
    EXPECT_EQ(Audio()->Close(&none, 3), -1);
    EXPECT_EQ(Audio()->Close(nullptr, 3), -1);
}

// Closes of four threads at once: each returns after its own close, not after another's.
TEST_F(AudioLifecycleTest, OverlappingClosesEachWaitForTheirOwn)
{
    std::atomic<int> entered{0};
    // The second close is held until the test lets it go; the first runs through.
    svcprobe::OnCall("MMAClose", [&entered] {
        if (++entered == 2) {
            svcprobe::Hold("MMAClose");
        }
    });
    std::atomic<int> returned{0};
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (uintptr_t t = 1; t <= 4; ++t) {
        threads.emplace_back([t, &returned, &wrong] {
            void *handle = reinterpret_cast<void *>(t);
            int result = Audio()->Close(&handle, 3);
            bool ran = false;
            for (const CallRecord &c : svcprobe::CallsOf("MMAClose")) {
                ran = ran || c.Arg<void *>(0) == handle;
            }
            wrong += result == 0 && ran ? 0 : 1;
            ++returned;
        });
    }
    ASSERT_TRUE(svcprobe::WaitHeld("MMAClose"));
    ASSERT_TRUE(nuvtest::Eventually([&returned] { return returned.load() == 1; }));
    // The three others wait for their own closes, not for the first one's.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(returned.load(), 1);
    svcprobe::Release("MMAClose");
    for (std::thread &t : threads) {
        t.join();
    }
    EXPECT_EQ(returned.load(), 4);
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(svcprobe::CallsOf("MMAClose").size(), 4u);
}

// A close whose handler does not come back within the bound fails; the late completion is
// dropped and the next close works.
TEST_F(AudioLifecycleTest, ACloseHeldPastTheBoundFails)
{
    Audio()->m_uiCloseBoundMs = 200;
    svcprobe::Hold("MMAClose");
    mediatest::LogCapture log;
    void *handle = kHandle;
    auto begin = std::chrono::steady_clock::now();
    EXPECT_EQ(Audio()->Close(&handle, 3), -1);
    auto waited = std::chrono::steady_clock::now() - begin;
    EXPECT_GE(waited, std::chrono::milliseconds(200));
    EXPECT_LT(waited, std::chrono::milliseconds(5000));
    EXPECT_TRUE(log.Once("wait for close timeout (200 ms)", kErr));
    EXPECT_EQ(handle, kHandle);

    svcprobe::Release("MMAClose");
    EXPECT_EQ(Audio()->Close(&handle, 3), 0);
    EXPECT_EQ(svcprobe::CallsOf("MMAClose").size(), 2u);
}

// On the audio thread a close would wait for itself: it is refused at once.
TEST_F(AudioLifecycleTest, ACloseOnTheAudioThreadIsRefused)
{
    std::atomic<int> result{99};
    std::atomic<int> runs{0};
    svcprobe::OnCall("MMASetAudioFec", [&result, &runs] {
        void *handle = kHandle;
        result = Audio()->Close(&handle, 3);
        ++runs;
    });
    mediatest::LogCapture log;
    ASSERT_EQ(Audio()->SetFec(kHandle, 1), 0);
    ASSERT_TRUE(nuvtest::Eventually([&runs] { return runs.load() == 1; }));
    EXPECT_EQ(result.load(), -1);
    EXPECT_TRUE(log.Once("close refused on the audio thread", kErr));
    EXPECT_TRUE(svcprobe::CallsOf("MMAClose").empty());
    // The thread goes on serving.
    ASSERT_EQ(Audio()->SetFec(kHandle, 2), 0);
    EXPECT_TRUE(nuvtest::Eventually([&runs] { return runs.load() == 2; }));
}

// With the audio service not bound: what each operation gives, and a close still ends.
class AudioUnboundTest : public svctest::ServiceTest {};

TEST_F(AudioUnboundTest, OperationsSkipTheServiceAndACloseStillEnds)
{
    ASSERT_EQ(Start(svctest::MakeInit(0, 0)), 0u);
    CAudio *audio = svctest::Service()->GetAudioPtr();
    mediatest::LogCapture log;
    uint32_t flag = g_uiAudioCloseFlag.load();
    void *handle = kHandle;
    EXPECT_EQ(audio->Close(&handle, 0x30003), 0);
    EXPECT_EQ(g_uiAudioCloseFlag.load(), flag == 1 ? 0u : 1u);
    // Started without audio: every skip of the audio service is an ordinary case, said at info
    // level (an error only where audio was asked for and its library did not bind).
    EXPECT_TRUE(log.Once("function: [MMAClose] not found", 6));

    CMediaAudioParams params;
    params.m_Trans.m_LocalAddr.m_strIp = "10.20.30.40";
    params.m_Trans.m_LocalAddr.m_usPortRangeStart = 5000;
    EXPECT_EQ(audio->PreOpen(&params), 0);
    EXPECT_EQ(params.m_Trans.m_LocalAddr.m_usRtpPort, 5000);
    EXPECT_EQ(params.m_Trans.m_LocalAddr.m_usRtcpPort, 5001);
    void *opened = nullptr;
    EXPECT_EQ(audio->OpenAudioHandle(&opened), -1);
    EXPECT_EQ(audio->CloseAudioHandle(&handle), 0);
    EXPECT_EQ(handle, nullptr);
    uint32_t channel = 99;
    EXPECT_EQ(audio->GetChannel(kHandle, &channel), 0);
    EXPECT_EQ(channel, 0u);
    CMediaAudioVolume mute;
    EXPECT_EQ(audio->ModifyVolume(nullptr, &mute), 0);
    EXPECT_EQ(audio->PostClose(), 0);
    EXPECT_EQ(audio->GetAudioPktRedNumInPxt(kHandle), 0);
    EXPECT_EQ(audio->SetFec(kHandle, 2), 0);
    EXPECT_TRUE(nuvtest::Eventually(
        [&log] { return !log.With("function: [MMASetAudioFec] not found").empty(); }));
    for (const char *name : {"MMAPreOpen", "MMAOpenChannel", "MMACloseChannel", "MMAGetChannel",
                             "MMASetGlobalMute", "MMAPostClose", "MMAGetAudioPktRedNumInPxt"}) {
        EXPECT_EQ(log.With(std::string("function: [") + name + "] not found").size(), 1u) << name;
    }
}

}  // namespace
