// A conference as the media session drives the strategy: three remote watchers (with and
// without granted bandwidths), four windows of remote streams, then a trace of grants,
// receive bandwidths, changed requests, a repeated set and CPU results. After every step the
// callbacks of that step are checked against what must always hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "strategy_fixture.h"

namespace {

using strategytest::CbCall;
using strategytest::FacadeTest;
using strategytest::Req;
using strategytest::Requests;

class Conference : public FacadeTest {
protected:
    static constexpr uint32_t kChannel = 1500;  // allows 1120x630 at most

    void SetUp() override
    {
        FacadeTest::SetUp();
        rec_.hdEncoders = 3;  // four resolution classes
        tagSTRATEGY_SET_CONFIG_PARAMS p = {};
        p.ulBandWidth = kChannel;
        p.enPFrameType = STRATEGY_PFRAME_BIG_LITTLE;
        p.ulSsrcStart = 0x1000;
        p.ulSsrcEnd = 0x10FF;
        ASSERT_EQ(facade_->StrategySetParams(&p), 0u);
        Take();
    }

    uint32_t Cap() const
    {
        const auto &levels = g_stSvcStrategyState.stCpuLevelTable;
        return levels.usCurLevel == 0 ? 0 : levels.astLevel[levels.usCurLevel - 1].usWidth;
    }

    // What must hold for the callbacks of one step.
    void Check(uint32_t sendBudget, uint32_t recvBudget)
    {
        for (const CbCall &c : rec_.calls) {
            if (c.type == STRATEGY_CB_UPDATE_UP_STREAM_BITRATE ||
                c.type == STRATEGY_CB_UPDATE_DOWN_STREAM_BITRATE) {
                uint64_t sum = 0;
                for (uint32_t r : strategytest::Rates(c.As<tagSTATEGY_RESOLUTION_DATARATE_TBL>())) {
                    sum += r;
                }
                bool send = c.type == STRATEGY_CB_UPDATE_UP_STREAM_BITRATE;
                EXPECT_LE(sum, send ? sendBudget : recvBudget) << strategytest::Describe(c);
            } else if (c.type == STRATEGY_CB_UPDATE_UP_STREAM) {
                const auto &t = c.As<tagSTRATEGY_UP_STREAM_MEDIA_INFO>();
                EXPECT_EQ(t.ulSsrcStart, 0x1000u);
                EXPECT_EQ(t.ulSsrcEnd, 0x10FFu);
                for (uint32_t i = 0; i < t.ulNum; ++i) {
                    const tagSTRATEGY_UP_STREAM_ITEM &e = t.astStream[i];
                    if (Cap() != 0) {
                        EXPECT_LE(e.usWidth, Cap()) << strategytest::Describe(c);
                    }
                    EXPECT_LE(e.usWidth, 1120) << strategytest::Describe(c);
                    EXPECT_LE(e.usBandWidth, kChannel);
                    if (i > 0) {
                        EXPECT_GE(t.astStream[i - 1].usHeight, e.usHeight)
                            << strategytest::Describe(c);
                    }
                }
            } else if (c.type == STRATEGY_CB_RESP_CUR_UP_STREAM) {
                const auto &t = c.As<tagSTRATEGY_S_UP_STREAM_INFO>().stTable;
                const auto &chosen = g_stSvcStrategyState.stChoicedResolutionTable;
                for (uint32_t i = 0; i < t.ulNum; ++i) {
                    const tagSTRATEGY_RECV_WATCH_RESOLUTION_SET &e = t.astSet[i];
                    bool served = SvcStrategyJudgeSsrcExist(e.ulSsrc, &chosen) != 0;
                    EXPECT_EQ(e.usStatus, (!served || e.usBandWidth == 0) ? 1 : 0)
                        << strategytest::Describe(c);
                    if (!served) {
                        EXPECT_EQ(e.usWidth, 0);
                    }
                }
            }
        }
    }

    std::vector<uint32_t> SendShares() const
    {
        const CbCall *c = rec_.Last(STRATEGY_CB_UPDATE_UP_STREAM_BITRATE);
        return c == nullptr ? std::vector<uint32_t>()
                            : strategytest::Rates(c->As<tagSTATEGY_RESOLUTION_DATARATE_TBL>());
    }

    // Callbacks of the last step other than table lookups.
    size_t Raised() const { return rec_.Types().size(); }
};

TEST_F(Conference, TraceKeepsEveryShareWithinItsBudget)
{
    uint32_t send = kChannel;  // no grant yet: the channel bandwidth
    uint32_t recv = 4096;  // no receive bandwidth yet: the stored channel bandwidth... until set
    auto step = [&](const std::string &what, const std::function<uint32_t()> &act, uint32_t want) {
        SCOPED_TRACE(what);
        rec_.calls.clear();
        EXPECT_EQ(act(), want);
        Check(send, recv);
    };

    // Watchers: A wants 1280x720 and grants nothing, B wants 640x360 with 600, C 320x180.
    tagSTRATEGY_S_UP_STREAM_INFO watch =
        Requests({{0xA, 1280, 720, 0}, {0xB, 640, 360, 600}, {0xC, 320, 180, 0}}, "w1");
    step(
        "first requests", [&] { return facade_->StrategySetAllUpStream(&watch); }, 0);
    ASSERT_EQ(g_stSvcStrategyState.stChoicedResolutionTable.ulNum, 3u);
    EXPECT_EQ(g_stSvcStrategyState.stChoicedResolutionTable.astSet[0].usWidth, 1120);

    // Four windows: one large among three small.
    tagSTRATEGY_DOWND_STREAM_WND_TBL wnds = {};
    const uint32_t sizes[4][2] = {{960, 540}, {320, 180}, {320, 180}, {320, 180}};
    for (uint32_t i = 0; i < 4; ++i) {
        wnds.astWnd[i] = {0x100 + i, 100 + i, sizes[i][0], sizes[i][1], 0, 0, 0};
    }
    wnds.ulNum = 4;
    recv = kChannel;  // the first split uses the stored channel bandwidth
    step(
        "windows", [&] { return facade_->StrategySetAllDownStream(&wnds); }, 0);
    EXPECT_EQ(rec_.OfType(STRATEGY_CB_UPDATE_DOWN_STREAM_BITRATE).size(), 1u);
    step(
        "same windows", [&] { return facade_->StrategySetAllDownStream(&wnds); }, 0);
    EXPECT_TRUE(rec_.OfType(STRATEGY_CB_UPDATE_DOWN_STREAM_BITRATE).empty());

    std::vector<uint32_t> before;
    for (uint32_t grant : {2000u, 1400u, 600u, 1400u, 2000u}) {
        send = grant;
        step(
            "grant " + std::to_string(grant),
            [&] { return facade_->StrategySetAllUpStreamBitrate(grant); }, 0);
        EXPECT_EQ(rec_.OfType(STRATEGY_CB_UPDATE_UP_STREAM_BITRATE).size(), 1u);
        EXPECT_EQ(rec_.Last(STRATEGY_CB_UPDATE_UP_STREAM_BITRATE)->param, 1u);
        EXPECT_EQ(rec_.OfType(STRATEGY_CB_RESP_CUR_UP_STREAM).size(), 1u);
        if (grant == 2000 && before.empty()) {
            before = SendShares();
        }
    }
    EXPECT_EQ(SendShares(), before) << "same layers, same grant: same shares after the dip";
    step(
        "same grant", [&] { return facade_->StrategySetAllUpStreamBitrate(2000); }, 0);
    EXPECT_EQ(Raised(), 0u);

    for (uint32_t b : {3000u, 900u, 3000u}) {
        recv = b;
        step(
            "receive " + std::to_string(b),
            [&] { return facade_->StrategySetAllDownStreamBitrate(b); }, 0);
        EXPECT_EQ(rec_.OfType(STRATEGY_CB_UPDATE_DOWN_STREAM_BITRATE).size(), 1u);
    }

    // The watchers change their grants; then the same set again.
    watch = Requests({{0xA, 1280, 720, 900}, {0xB, 640, 360, 300}, {0xC, 320, 180, 0}}, "w2");
    step(
        "changed grants", [&] { return facade_->StrategySetAllUpStream(&watch); }, 0);
    tagSTRATEGY_S_UP_STREAM_INFO again = watch;
    step(
        "repeated set", [&] { return facade_->StrategySetAllUpStream(&again); }, 1);
    EXPECT_EQ(Raised(), 0u);

    // CPU results: lower, lower, raise; the cap follows the level.
    const uint32_t caps[] = {640, 320, 640};
    const uint32_t results[] = {CPUADAPTER_RESULT_LOWER, CPUADAPTER_RESULT_LOWER,
                                CPUADAPTER_RESULT_RAISE};
    for (int i = 0; i < 3; ++i) {
        unsigned short out = 0;
        step(
            "cpu result " + std::to_string(i),
            [&] { return CpuAdapterStrategyReportResult(CPUADAPTER_ITEM_VIDEO, results[i], &out); },
            0);
        EXPECT_EQ(Cap(), caps[i]);
        EXPECT_EQ(out, g_stSvcStrategyState.stCpuLevelTable.usCurLevel);
        for (uint32_t l = 0; l < g_stSvcStrategyState.stChoicedResolutionTable.ulNum; ++l) {
            EXPECT_LE(g_stSvcStrategyState.stChoicedResolutionTable.astSet[l].usWidth, caps[i]);
        }
    }
    // Withdrawn: every encoder closed, nobody answered.
    tagSTRATEGY_S_UP_STREAM_INFO none = Requests({});
    step(
        "withdrawal", [&] { return facade_->StrategySetAllUpStream(&none); }, 0);
    EXPECT_EQ(rec_.Types(), std::vector<uint32_t>{STRATEGY_CB_UPDATE_UP_STREAM});
}

}  // namespace
