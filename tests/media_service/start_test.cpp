// The start of the media service against the probe service libraries: the order of its calls,
// their arguments and threads, its result, and the start's edge cases.
#include <array>
#include <functional>
#include <thread>

#include "nuv_test_files.h"
#include "service_fixture.h"

namespace {

using svcprobe::CallRecord;
using svctest::ServiceTest;

constexpr uint32_t kLogSize = 2048;
constexpr uint32_t kLogCount = 3;
constexpr int32_t kLogLevel = 1;

class StartTest : public ServiceTest {
protected:
    // The host's log switches before the start: the service log to a file in dir, and the
    // engines' log settings.
    void SwitchLogs(const std::string &dir)
    {
        CMediaLogSwitch log;
        log.m_uiSwitch = 1;
        log.m_uiMaxSizeKB = kLogSize;
        log.m_uiFileCount = kLogCount;
        log.m_iLevel = kLogLevel;
        log.m_strLogDir = dir;
        log.m_strLogFile = dir + "ZEV_Media.log";
        ASSERT_EQ(svctest::Service()->OnLogSwitch(&log), 0);
        log.m_iAudioLogLevel = 2;
        log.m_iAudioMaxSize = 100;
        log.m_iAudioTrace = 1;
        log.m_iVideoLogLevel = 3;
        log.m_iVideoMaxSize = 200;
        ASSERT_EQ(svctest::Service()->OnSupportLogSwitch(&log), 0);
    }
    static std::vector<std::string> NamesWith(const std::string &prefix)
    {
        std::vector<std::string> found;
        for (const std::string &n : svcprobe::Names()) {
            if (n.compare(0, prefix.size(), prefix) == 0) {
                found.push_back(n);
            }
        }
        return found;
    }
};

// The log switch record as MMALogSwitch and MMVLogSwitch receive it.
void ExpectLogSwitch(const CallRecord &c, int on, const std::string &dir, int size, int count,
                     int level, int pause)
{
    EXPECT_EQ(c.Arg<int>(0), on) << c.name;
    using DirText = std::array<char, 256>;
    EXPECT_EQ(std::string(c.Copy<DirText>(1).data()), dir) << c.name;
    EXPECT_EQ(c.Arg<int>(2), size) << c.name;
    EXPECT_EQ(c.Arg<int>(3), count) << c.name;
    EXPECT_EQ(c.Arg<int>(4), level) << c.name;
    EXPECT_EQ(c.Arg<int>(5), pause) << c.name;
    EXPECT_EQ(c.Arg<void *>(6), nullptr) << c.name;
    EXPECT_EQ(c.Arg<int>(7), 0) << c.name;  // mode
}

TEST_F(StartTest, CallsTheServicesInOrderThenEnablesNetAteOnTheVideoThread)
{
    nuvtest::ScratchDir dir;
    std::string logDir = dir.Path() + "/";
    SwitchLogs(logDir);
    for (const char *name : {"MMALogSwitch", "MMVLogSwitch"}) {
        svcprobe::CopyRecord(name, 1);
    }
    svcprobe::CopyRecord("MMAInit", 0);
    const char kVersion[] = "ZEV 5.2.1";
    svcprobe::SetOutput("MMAInit", 0, offsetof(tagMMAINITPARAMS, acVersion),
                        std::vector<uint8_t>(kVersion, kVersion + sizeof(kVersion)));

    ASSERT_EQ(Start(svctest::MakeInit(1, 1, "user-7", "dev-9")), 0u);
    ASSERT_TRUE(svcprobe::WaitCalls("MMVEnableNetAte", 1));

    CAudio *audio = svctest::Service()->GetAudioPtr();
    CVideo *video = svctest::Service()->GetVideoPtr();
    pid_t self = msgtest::ThreadId();
    std::vector<pid_t> audioThread = svctest::TasksNamed(svctest::kAudioThreadName);
    ASSERT_EQ(audioThread.size(), 1u);
    struct Step {
        const char *name;
        std::function<void(const CallRecord &)> check;
    } const steps[] = {
        {"MMALogSwitch",
         [&](const CallRecord &c) {
             ExpectLogSwitch(c, 1, logDir, kLogSize, kLogCount, kLogLevel, -1);
         }},
        {"MMASetLog",
         [](const CallRecord &c) {
             EXPECT_EQ(c.Arg<uint32_t>(0), 2u);
             EXPECT_EQ(c.Arg<uint32_t>(1), 100u);
         }},
        {"MMATraceSample",
         [](const CallRecord &c) {
             EXPECT_EQ(c.Arg<uint32_t>(0), 1u);
             EXPECT_EQ(c.Arg<uint32_t>(1), 0u);
         }},
        {"MMAInit",
         [](const CallRecord &c) {
             auto init = c.Copy<tagMMAINITPARAMS>(0);
             EXPECT_NE(init.pszLogPath, nullptr);
             EXPECT_NE(init.pszUserId, nullptr);
             EXPECT_STREQ(init.acDeviceName, "dev-9");
             EXPECT_EQ(init.uiSystemVqe, 0u);
         }},
        {"MMASetCallback",
         [&](const CallRecord &c) {
             EXPECT_EQ(c.Arg<MMA_PFN_CALLBACK>(0), &CMediaService::OnAudioCallBack);
             EXPECT_EQ(c.Arg<void *>(1), audio);
         }},
        {"MMVLogSwitch",
         [&](const CallRecord &c) {
             ExpectLogSwitch(c, 1, logDir, kLogSize, kLogCount, kLogLevel, -1);
         }},
        {"MMVSetLog",
         [](const CallRecord &c) {
             EXPECT_EQ(c.Arg<uint32_t>(0), 3u);
             EXPECT_EQ(c.Arg<uint32_t>(1), 200u);
         }},
        {"MMVInit", [](const CallRecord &) {}},
        {"MMVSetCallback",
         [&](const CallRecord &c) {
             EXPECT_EQ(c.Arg<MMV_PFN_CALLBACK>(0), &CMediaService::OnVideoCallBack);
             EXPECT_EQ(c.Arg<void *>(1), video);
         }},
        {"MMVSetExRenderCallBack",
         [](const CallRecord &c) {
             EXPECT_EQ(c.Arg<MMV_PFN_FRAME_CALLBACK>(0), &CMediaService::OnLocalFrameCallBack);
             EXPECT_EQ(c.Arg<MMV_PFN_FRAME_CALLBACK>(1), &CMediaService::OnRemoteFrameCallBack);
             EXPECT_EQ(c.Arg<MMV_PFN_FRAME_CALLBACK>(2), &CMediaService::OnDataFrameCallBack);
         }},
        {"MMVEnableNetAte", [&](const CallRecord &c) { EXPECT_EQ(c.Arg<int>(0), 1); }},
    };
    std::vector<CallRecord> calls = svcprobe::Calls();
    ASSERT_EQ(calls.size(), std::size(steps)) << ::testing::PrintToString(svcprobe::Names());
    for (size_t i = 0; i < calls.size(); ++i) {
        SCOPED_TRACE(steps[i].name);
        EXPECT_EQ(calls[i].name, steps[i].name);
        steps[i].check(calls[i]);
        bool onVideoThread = i + 1 == calls.size();
        if (onVideoThread) {
            EXPECT_NE(calls[i].tid, self);
            EXPECT_NE(calls[i].tid, audioThread[0]);
            EXPECT_TRUE(svctest::TaskExists(calls[i].tid));
        } else {
            EXPECT_EQ(calls[i].tid, self);
        }
    }
    EXPECT_EQ(audio->m_strZevVersion, kVersion);
    // The audio hook is registered: a post reaches the audio thread.
    EXPECT_EQ(CAudio::AudioAsynMsgCall(nullptr, 0, 0, nullptr, 0), 0u);
}

// The texts of the start record are only valid during MMAInit: the call is held to read them.
TEST_F(StartTest, MMAInitGetsTheTextsOrNullAndEmptyBuffers)
{
    struct Row {
        const char *what;
        std::string logDir, user, device;
    } const rows[] = {
        {"filled", "/data/log/", "user-7", "device-name-of-31-characters!!!"},
        {"empty", "", "", ""},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        svcprobe::Reset();
        CMediaLogSwitch log;
        log.m_strLogDir = r.logDir;
        ASSERT_EQ(svctest::Service()->OnSupportLogSwitch(&log), 0);
        svcprobe::Hold("MMAInit");
        std::thread starter(
            [&] { Start(svctest::MakeInit(1, 0, r.user.c_str(), r.device.c_str())); });
        ASSERT_TRUE(svcprobe::WaitHeld("MMAInit"));
        auto *init = svcprobe::CallsOf("MMAInit").at(0).Arg<tagMMAINITPARAMS *>(0);
        ASSERT_NE(init, nullptr);
        ASSERT_NE(init->pszLogPath, nullptr);
        EXPECT_EQ(std::string(init->pszLogPath, 256),
                  r.logDir + std::string(256 - r.logDir.size(), '\0'));
        if (r.user.empty()) {
            EXPECT_EQ(init->pszUserId, nullptr);
        } else {
            EXPECT_STREQ(init->pszUserId, r.user.c_str());
        }
        EXPECT_EQ(std::string(init->acDeviceName, 32),
                  r.device + std::string(32 - r.device.size(), '\0'));
        EXPECT_EQ(init->acVersion[0], '\0');
        svcprobe::Release("MMAInit");
        starter.join();
        EXPECT_EQ(Stop(), 0u);
    }
}

// The start's cases: which service calls each makes, with its result always 0.
TEST_F(StartTest, EdgeCasesMakeTheirCallsAndSucceed)
{
    const std::vector<std::string> kAudio = {"MMALogSwitch", "MMATraceSample", "MMAInit",
                                             "MMASetCallback"};
    const std::vector<std::string> kVideo = {"MMVLogSwitch", "MMVInit", "MMVSetCallback",
                                             "MMVSetExRenderCallBack", "MMVEnableNetAte"};
    struct Row {
        const char *what;
        uint32_t audio, video;
        bool videoBoundEarlier;
        std::vector<std::string> audioCalls, videoCalls;
        std::vector<const char *> lines;
    } const rows[] = {
        {"no log switch before the start",
         1,
         1,
         false,
         kAudio,
         kVideo,
         {"g_ZEVLogParams iAudioLogLevel or iAudioMaxSize is invalid!",
          "g_ZEVLogParams iVideoLogLevel or iVideoMaxSize is invalid!"}},
        {"audio disabled",
         0,
         1,
         false,
         {},
         kVideo,
         {"function: [MMALogSwitch] not found", "function: [MMATraceSample] not found",
          "function: [MMAInit] not found", "function: [MMASetCallback] not found",
          "MMAInit succeeded"}},
        {"video disabled", 1, 0, false, kAudio, {}, {}},
        {"video bound earlier", 1, 1, true, kAudio, kVideo, {"already load Video lib"}},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        svcprobe::Reset();
        svctest::ResetServiceState();
        svcprobe::CopyRecord("MMALogSwitch", 1);
        if (r.videoBoundEarlier) {
            ASSERT_EQ(MediaLoadVideo(), 0);
        }
        mediatest::LogCapture log;
        ASSERT_EQ(Start(svctest::MakeInit(r.audio, r.video)), 0u);
        if (!r.videoCalls.empty()) {
            ASSERT_TRUE(svcprobe::WaitCalls("MMVEnableNetAte", 1));
        }
        EXPECT_EQ(NamesWith("MMA"), r.audioCalls);
        EXPECT_EQ(NamesWith("MMV"), r.videoCalls);
        for (const char *line : r.lines) {
            EXPECT_EQ(log.With(line).size(), 1u) << line << log.Dump();
        }
        // Both threads run whatever was enabled.
        EXPECT_TRUE(CMediaMsg::IsAudioThreadAlive());
        EXPECT_TRUE(CMediaMsg::IsVideoThreadAlive());
        if (r.audio != 0) {
            // Nothing switched the service log on: the services get a switched-off record.
            ExpectLogSwitch(svcprobe::CallsOf("MMALogSwitch").at(0), 0, "", 0, 0, 0, 0);
        }
        if (r.video == 0) {
            // Video control got no hook: its posts fail at once.
            EXPECT_EQ(CVideo::VideoAsynMsgCall(&CVideo::vidEnableNetAte, 1, 0, nullptr, 0), 1u);
            EXPECT_EQ(log.With("g_pfnVideoSendMsgToSelfCallBack is NULL").size(), 1u);
            EXPECT_EQ(pfnMMVInit, nullptr);
        }
        EXPECT_EQ(Stop(), 0u);
    }
}

// The result is made of the two starts (and the threads'); the log steps only warn.
TEST_F(StartTest, ResultOrsTheStartsOfAudioAndVideo)
{
    struct Row {
        std::vector<std::pair<const char *, int64_t>> results;
        uint32_t expected;
        std::vector<const char *> lines;
    } const rows[] = {
        {{{"MMAInit", 1}}, 1, {"MMAInit failed"}},
        {{{"MMASetCallback", 2}}, 2, {"MMASetCallback err"}},
        {{{"MMAInit", 1}, {"MMASetCallback", 2}}, 1, {"MMAInit failed", "MMASetCallback err"}},
        // A failed MMVInit is the video start's result even when the callback registers.
        {{{"MMVInit", 8}}, 8, {"MMVInit failed:8"}},
        {{{"MMVSetCallback", 4}}, 4, {"MMVSetCallback return failed.[4]."}},
        {{{"MMVInit", 8}, {"MMVSetCallback", 4}}, 8, {"MMVInit failed:8"}},
        {{{"MMAInit", 1}, {"MMVInit", 8}}, 9, {}},
        {{{"MMALogSwitch", -1},
          {"MMASetLog", 1},
          {"MMATraceSample", 1},
          {"MMVLogSwitch", 3},
          {"MMVSetLog", 1}},
         0,
         {"MMALogSwitch fail", "MMASetLog fail", "MMATraceSample fail", "MMVLogSwitch fail",
          "MMVSetLog fail"}},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(::testing::PrintToString(r.expected));
        svcprobe::Reset();
        g_ZEVLogParams = {1, 10, 0, 1, 10};
        for (const auto &result : r.results) {
            svcprobe::SetResult(result.first, result.second);
        }
        mediatest::LogCapture log;
        EXPECT_EQ(Start(svctest::MakeInit(1, 1)), r.expected);
        for (const char *line : r.lines) {
            EXPECT_EQ(log.With(line).size(), 1u) << line << log.Dump();
        }
        EXPECT_EQ(Stop(), 0u);
    }
}

// The engines' log settings reach the services only at the next start.
TEST_F(StartTest, SupportLogSwitchAfterTheStartWaitsForTheNextStart)
{
    ASSERT_EQ(Start(svctest::MakeInit(1, 0)), 0u);
    CMediaLogSwitch log;
    log.m_iAudioLogLevel = 3;
    log.m_iAudioMaxSize = 64;
    ASSERT_EQ(svctest::Service()->OnSupportLogSwitch(&log), 0);
    EXPECT_TRUE(svcprobe::CallsOf("MMASetLog").empty());
    ASSERT_EQ(Stop(), 0u);
    ASSERT_EQ(Start(svctest::MakeInit(1, 0)), 0u);
    std::vector<CallRecord> setLog = svcprobe::CallsOf("MMASetLog");
    ASSERT_EQ(setLog.size(), 1u);
    EXPECT_EQ(setLog[0].Arg<uint32_t>(0), 3u);
    EXPECT_EQ(setLog[0].Arg<uint32_t>(1), 64u);
}

}  // namespace
