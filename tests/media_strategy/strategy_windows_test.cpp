// The down-stream windows through the facade: render assignments handed on, the windows
// that show a stream kept, and the receive bandwidth split again when the streams shown or
// the layout change.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "strategy_fixture.h"

namespace {

using mediatest::kErr;
using strategytest::FacadeTest;

struct Wnd {
    uint32_t render, ssrc, w, h;
};

tagSTRATEGY_DOWND_STREAM_WND_TBL Windows(const std::vector<Wnd> &wnds, uint32_t count)
{
    tagSTRATEGY_DOWND_STREAM_WND_TBL t = {};
    for (size_t i = 0; i < wnds.size() && i < STRATEGY_MAX_WND_NUM; ++i) {
        t.astWnd[i].ulRender = wnds[i].render;
        t.astWnd[i].ulSsrc = wnds[i].ssrc;
        t.astWnd[i].ulWidth = wnds[i].w;
        t.astWnd[i].ulHeight = wnds[i].h;
        t.astWnd[i].bSharpness = 1;
    }
    t.ulNum = count;
    return t;
}

struct Step {
    std::vector<Wnd> wnds;  // empty with a count of 0: a refused set
    uint32_t count;         // the count handed in; kBudget: a receive bandwidth instead
    uint32_t budget;
    uint32_t result;
    std::vector<std::string> calls;
};
constexpr uint32_t kBudget = 0xFFFFFFFF;

class DownStream : public FacadeTest {};

TEST_F(DownStream, WindowUpdatesAndRedistribution)
{
    const std::vector<Step> steps = {
        // Both windows are handed on; only the one with a stream is kept, and the stored
        // channel bandwidth (none handed in yet) is split over it.
        {{{1, 0, 640, 360}, {2, 7, 640, 360}},
         2,
         0,
         0,
         {"windows 0@1:640x360 7@2:640x360", "recv 7:4096"}},
        // Same stream, another size, one width throughout: kept, no new split.
        {{{1, 0, 640, 360}, {2, 7, 320, 180}}, 2, 0, 0, {"windows 0@1:640x360 7@2:320x180"}},
        {{}, kBudget, 1000, 0, {"recv 7:1000"}},
        // A new stream: split again with the last receive bandwidth.
        {{{2, 7, 320, 180}, {3, 8, 320, 180}},
         2,
         0,
         0,
         {"windows 7@2:320x180 8@3:320x180", "recv 7:500 8:500"}},
        // The same streams, one window now wider: big-watch mode, split again.
        {{{2, 7, 960, 540}, {3, 8, 320, 180}},
         2,
         0,
         0,
         {"windows 7@2:960x540 8@3:320x180", "recv 7:870 8:130"}},
        // Nothing changed, or only the order: no new split.
        {{{2, 7, 960, 540}, {3, 8, 320, 180}}, 2, 0, 0, {"windows 7@2:960x540 8@3:320x180"}},
        {{{3, 8, 320, 180}, {2, 7, 960, 540}}, 2, 0, 0, {"windows 8@3:320x180 7@2:960x540"}},
        // Back to one width: the mode changes again.
        {{{3, 8, 640, 360}, {2, 7, 640, 360}},
         2,
         0,
         0,
         {"windows 8@3:640x360 7@2:640x360", "recv 8:500 7:500"}},
        // Refused: more than 24 windows, and none.
        {std::vector<Wnd>(25, {1, 9, 320, 180}), 25, 0, 1, {}},
        {{}, 0, 0, 1, {}},
        // Every window empty: the stored set empties too, so there is nobody to split for.
        {{{1, 0, 640, 360}}, 1, 0, 0, {"windows 0@1:640x360"}},
    };
    Take();
    for (size_t i = 0; i < steps.size(); ++i) {
        const Step &s = steps[i];
        SCOPED_TRACE("step " + std::to_string(i));
        uint32_t result;
        if (s.count == kBudget) {
            result = facade_->StrategySetAllDownStreamBitrate(s.budget);
        } else {
            tagSTRATEGY_DOWND_STREAM_WND_TBL t = Windows(s.wnds, s.count);
            result = facade_->StrategySetAllDownStream(&t);
        }
        EXPECT_EQ(result, s.result);
        EXPECT_EQ(Take(), s.calls);
    }
    EXPECT_EQ(g_stSvcStrategyState.stWatchWndTable.ulNum, 0u);
    EXPECT_EQ(g_stSvcStrategyState.ulVideoTmmbr, 1000u);
}

TEST_F(DownStream, RefusalsAndTheirLines)
{
    mediatest::LogCapture log;
    EXPECT_EQ(facade_->StrategySetAllDownStream(nullptr), 1u);
    EXPECT_TRUE(log.Once("pstSvcDownStream is null", kErr));
    EXPECT_EQ(SvcStrategySetAllSvcDownStream(nullptr, 1), 1u);
    EXPECT_TRUE(log.Once("param is null!", kErr));
    tagSTRATEGY_DOWND_STREAM_WND_TBL t = Windows({{1, 2, 3, 4}}, 25);
    EXPECT_EQ(facade_->StrategySetAllDownStream(&t), 1u);
    EXPECT_TRUE(log.Once("window count over flow!", kErr));
    t.ulNum = 0;
    EXPECT_EQ(facade_->StrategySetAllDownStream(&t), 1u);
    EXPECT_TRUE(log.Once("mem malloc failed!", kErr));
    EXPECT_EQ(SvcStrategyUpdataSvcVideoWnd(nullptr, 1), 1u);
    EXPECT_TRUE(log.Once("pstSvcVideownd is null", kErr));
    EXPECT_TRUE(Take().empty());
}

TEST(DownStreamSets, ModeAndChangeOfTheShownStreams)
{
    struct {
        std::vector<Wnd> a, b;
        uint32_t changed;  // a -> b
        uint32_t bigA;     // mode of a
    } const cases[] = {
        {{}, {}, 0, 0},
        {{{1, 5, 640, 360}}, {}, 1, 0},
        {{{1, 5, 640, 360}}, {{1, 5, 960, 540}}, 0, 0},
        {{{1, 5, 640, 360}, {2, 6, 640, 360}}, {{1, 6, 1, 1}, {2, 5, 1, 1}}, 0, 0},
        {{{1, 5, 960, 540}, {2, 6, 640, 360}}, {{1, 5, 1, 1}, {2, 7, 1, 1}}, 1, 1},
        {{{1, 5, 640, 360}, {2, 6, 640, 360}, {3, 7, 320, 180}}, {{1, 5, 1, 1}}, 1, 1},
    };
    for (const auto &c : cases) {
        tagSTRATEGY_DOWND_STREAM_WND_TBL a = Windows(c.a, static_cast<uint32_t>(c.a.size()));
        tagSTRATEGY_DOWND_STREAM_WND_TBL b = Windows(c.b, static_cast<uint32_t>(c.b.size()));
        EXPECT_EQ(SvcStrategyIsChosingSsrcChanged(&a, &b), c.changed) << c.a.size() << c.b.size();
        EXPECT_EQ(SvcStrategyIsBigWatchMode(&a), c.bigA) << c.a.size();
    }
    EXPECT_EQ(SvcStrategyIsBigWatchMode(nullptr), 0u);
}

TEST_F(DownStream, ShareStatusSwitchesTheShareItemOn)
{
    int anything = 3;
    EXPECT_EQ(facade_->StrategyUpdateShareStatus(&anything), 0u);
    tagCupAdapterParams share = {};
    CpuAdapterStrategyGetAdapterParams(CPUADAPTER_ITEM_SHARE, &share);
    EXPECT_EQ(share.bEnable, 1u);
    EXPECT_EQ(share.usLevelBegin, 3);
    EXPECT_EQ(share.usLevel2, 2);
    EXPECT_EQ(share.usLevel1, 1);
    EXPECT_EQ(facade_->StrategyUpdateShareStatus(nullptr), 0u);
    EXPECT_TRUE(Take().empty());
}

}  // namespace
