// Service libraries that lack the last name of their binding order: nothing stays bound, one
// line names the missing function, and the next load opens the library again.
#include "service_fixture.h"

namespace {

using mediatest::kErr;
using svctest::ServiceTest;

struct Row {
    const char *lacking;
    int (*load)();
    std::vector<void *> (*table)();
};

std::vector<void *> AudioPointers()
{
#define ROW(name) reinterpret_cast<void *>(pfn##name),
    return {MEDIA_AUDIO_BIND_LIST(ROW)};
#undef ROW
}

std::vector<void *> VideoPointers()
{
#define ROW(name) reinterpret_cast<void *>(pfn##name),
    return {MEDIA_VIDEO_BIND_LIST(ROW)};
#undef ROW
}

const Row kRows[] = {
    {"MMAUpdateLocalAddr", MediaLoadAudio, AudioPointers},
    {"MMVUpdateLocalAddr", MediaLoadVideo, VideoPointers},
};

TEST(BindLacking, ALibraryWithoutTheLastNameBindsNothing)
{
    for (const Row &r : kRows) {
        SCOPED_TRACE(r.lacking);
        for (int attempt = 0; attempt < 2; ++attempt) {
            mediatest::LogCapture log;
            EXPECT_EQ(r.load(), 1);
            EXPECT_TRUE(
                log.Once(std::string("can not get address of function ") + r.lacking, kErr));
            std::vector<mediatest::LogLine> errors;
            for (const auto &l : log.Get()) {
                if (l.level == kErr) {
                    errors.push_back(l);
                }
            }
            EXPECT_EQ(errors.size(), 1u) << log.Dump();
            EXPECT_TRUE(log.With("already load").empty()) << "attempt " << attempt;
            for (void *p : r.table()) {
                EXPECT_EQ(p, nullptr);
            }
        }
    }
}

// Such libraries leave the start succeeding with every step skipped.
class StartLacking : public ServiceTest {};

TEST_F(StartLacking, TheStartGoesOnUnbound)
{
    mediatest::LogCapture log;
    EXPECT_EQ(Start(svctest::MakeInit(1, 1)), 0u);
    EXPECT_TRUE(svcprobe::Calls().empty());
    for (const char *name : {"MMALogSwitch", "MMAInit", "MMASetCallback", "MMVLogSwitch", "MMVInit",
                             "MMVSetCallback", "MMVSetExRenderCallBack"}) {
        EXPECT_EQ(log.With(std::string("function: [") + name + "] not found").size(), 1u) << name;
    }
    EXPECT_EQ(svctest::TasksNamed(svctest::kAudioThreadName).size(), 1u);
    EXPECT_EQ(Stop(), 0u);
}

}  // namespace
