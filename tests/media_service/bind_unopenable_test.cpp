// Service libraries that cannot be opened: the load fails with one line and tries again next
// time, and the start goes on with every service step skipped.
#include "service_fixture.h"

namespace {

using mediatest::kErr;
using svctest::ServiceTest;

TEST(BindUnopenable, TheLoadFailsWithOneLineAndTriesAgain)
{
    struct Row {
        int (*load)();
        const char *line;
    } const rows[] = {
        {MediaLoadAudio, "load audio lib libZEV_SVC_Audio.so fail :"},
        {MediaLoadVideo, "load Video lib libZEV_SVC_Video.so fail: "},
    };
    for (const Row &r : rows) {
        for (int attempt = 0; attempt < 2; ++attempt) {
            mediatest::LogCapture log;
            EXPECT_EQ(r.load(), 1);
            EXPECT_TRUE(log.Once(r.line, kErr));
            EXPECT_EQ(log.Get().size(), 1u) << log.Dump();
        }
    }
    EXPECT_EQ(pfnMMAInit, nullptr);
    EXPECT_EQ(pfnMMVInit, nullptr);
}

class StartUnopenable : public ServiceTest {};

TEST_F(StartUnopenable, TheStartAndTheStopGoOnWithNothingBound)
{
    mediatest::LogCapture log;
    EXPECT_EQ(Start(svctest::MakeInit(1, 1)), 0u);
    for (const char *name :
         {"MMALogSwitch", "MMATraceSample", "MMAInit", "MMASetCallback", "MMVLogSwitch", "MMVInit",
          "MMVSetCallback", "MMVSetExRenderCallBack"}) {
        EXPECT_EQ(log.With(std::string("function: [") + name + "] not found").size(), 1u) << name;
    }
    EXPECT_TRUE(log.Once("MMAInit succeeded", mediatest::kInf));
    EXPECT_TRUE(log.Once("MMVInit succeeded", mediatest::kInf));
    ASSERT_TRUE(nuvtest::Eventually(
        [&log] { return !log.With("function: [MMVEnableNetAte] not found").empty(); }));
    EXPECT_TRUE(CMediaMsg::IsAudioThreadAlive());
    EXPECT_TRUE(CMediaMsg::IsVideoThreadAlive());
    EXPECT_EQ(Stop(), 0u);
    EXPECT_FALSE(CMediaMsg::IsVideoThreadAlive());
    EXPECT_EQ(log.With("function: [MMAExit] not found").size(), 1u);
    EXPECT_EQ(log.With("function: [MMVExit] not found").size(), 1u);
}

}  // namespace
