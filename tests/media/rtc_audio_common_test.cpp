// The history of failed engine calls: its text, its five slots used in turn, and several
// threads recording at once.
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "rtc_audio_fixture.h"

namespace {

using rtctest::ErrorSlots;
using rtctest::RtcAudioTest;

void Record(const std::string &name)
{
    CRTCAudioCommon::ZEVApiCallError(-1, name.c_str());
}

size_t Count(const std::string &text, const std::string &part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++n;
    }
    return n;
}

TEST_F(RtcAudioTest, AFailureIsRecordedWithTheEnginesOwnCode)
{
    CRTCAudioCommon::ZEVApiCallError(0, "ZEV_Nothing");
    EXPECT_EQ(rtctest::ErrorHistory(), "");
    EXPECT_EQ(CRTCAudioCommon::s_bNotifyWhenCallZEVApiErr, 0u);

    ASSERT_EQ(ZevAudioSim_FailNext("ZEV_SetNRStatus", ZEV_ERR_BAD_VALUE), 0);
    EXPECT_EQ(ZEV_SetNRStatus(1), ZEV_ERR_BAD_VALUE);
    CRTCAudioCommon::ZEVApiCallError(-7, "ZEV_SetNRStatus");
    EXPECT_TRUE(std::regex_match(
        ErrorSlots()[0],
        std::regex(
            R"(<\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}> err>>ZEV_SetNRStatus:ret\(9004\)\r)")))
        << ErrorSlots()[0];
    EXPECT_EQ(CRTCAudioCommon::s_bNotifyWhenCallZEVApiErr, 1u);
    CRTCAudioCommon::ZEVApiCallError(0, "ZEV_Nothing");
    EXPECT_EQ(CRTCAudioCommon::s_bNotifyWhenCallZEVApiErr, 1u);
}

// Texts go to slot 0 until one no longer fits; each later slot is emptied when the history
// reaches it, so the fifth change writes slot 0 afresh (it used to be appended to what it held,
// or, not fitting, to empty it and lose the text).
TEST_F(RtcAudioTest, TheHistoryUsesItsFiveSlotsInTurn)
{
    Record("short1");
    Record("short2");
    EXPECT_EQ(Count(ErrorSlots()[0], "err>>short"), 2u);
    const std::string longName(1990, 'x');  // one such text fills a slot
    for (int i = 0; i < 5; ++i) {
        Record(std::to_string(i) + longName);
    }
    std::vector<std::string> slots = ErrorSlots();
    EXPECT_EQ(CRTCAudioCommon::s_uiZEVApiErrIndex, 5u);
    EXPECT_EQ(Count(slots[0], "err>>"), 1u);
    EXPECT_NE(slots[0].find("err>>4x"), std::string::npos);
    for (int slot = 1; slot < 5; ++slot) {
        EXPECT_EQ(Count(slots[slot], "err>>"), 1u) << slot;
        EXPECT_NE(slots[slot].find("err>>" + std::to_string(slot - 1) + "x"), std::string::npos)
            << slot;
    }
}

// Host threads and the audio thread record at once; no text is lost or torn.
TEST_F(RtcAudioTest, ThreadsRecordAtOnce)
{
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < 8; ++i) {
                Record("ZEV_Thread" + std::to_string(t));
            }
        });
    }
    for (std::thread &t : threads) {
        t.join();
    }
    const std::string all = rtctest::ErrorHistory();
    for (int t = 0; t < 4; ++t) {
        EXPECT_EQ(Count(all, "err>>ZEV_Thread" + std::to_string(t) + ":ret("), 8u) << t;
    }
}

}  // namespace
