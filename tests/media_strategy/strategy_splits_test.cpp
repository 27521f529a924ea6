// The send split over the chosen layers and the receive split over the watched windows, read
// from the callbacks they raise and from the chosen layers.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "strategy_fixture.h"

namespace {

using mediatest::kErr;
using mediatest::kInf;
using strategytest::Entry;
using strategytest::Rates;
using strategytest::StrategyTest;

using Size = std::pair<uint16_t, uint16_t>;  // width, height

std::string Name(const std::vector<Size> &sizes, uint32_t budget)
{
    std::string s = std::to_string(budget) + " over";
    for (const Size &z : sizes) {
        s += " " + std::to_string(z.first) + "x" + std::to_string(z.second);
    }
    return s;
}

class SendSplit : public StrategyTest {
protected:
    // The layers become the chosen ones, each watched by one request of its SSRC; then the
    // peer grants the budget. Returns the shares of callback 1.
    std::vector<uint32_t> Grant(const std::vector<Size> &layers, uint32_t budget)
    {
        tagSTRATEGY_RECV_WATCH_RESOLUTION_TABLE &chosen =
            g_stSvcStrategyState.stChoicedResolutionTable;
        tagSTRATEGY_RECV_WATCH_RESOLUTION_TABLE &req = g_stSvcStrategyState.stWatchReqTable;
        chosen = {};
        req = {};
        for (size_t i = 0; i < layers.size(); ++i) {
            uint32_t ssrc = 100 + static_cast<uint32_t>(i);
            chosen.astSet[chosen.ulNum++] = Entry(ssrc, layers[i].first, layers[i].second, 1);
            req.astSet[req.ulNum++] = Entry(ssrc, layers[i].first, layers[i].second);
        }
        // Something else was granted before, so this grant is a change.
        g_stSvcStrategyState.ulRemoteTmmbr = budget + 1;
        rec_.calls.clear();
        EXPECT_EQ(SvcStrategyRecvRemoteTmmbrProcess(budget), 0u);
        EXPECT_EQ(g_stSvcStrategyState.ulRemoteTmmbr, budget);
        std::vector<uint32_t> want = {STRATEGY_CB_UPDATE_UP_STREAM_BITRATE,
                                      STRATEGY_CB_RESP_CUR_UP_STREAM};
        EXPECT_EQ(rec_.Types(), want);
        std::vector<strategytest::CbCall> split = rec_.OfType(STRATEGY_CB_UPDATE_UP_STREAM_BITRATE);
        if (split.size() != 1) {
            return {};
        }
        EXPECT_EQ(split[0].param, 1u) << "a grant is answered with a TMMBN";
        const tagSTATEGY_RESOLUTION_DATARATE_TBL &t =
            split[0].As<tagSTATEGY_RESOLUTION_DATARATE_TBL>();
        std::vector<uint32_t> shares = Rates(t);
        for (size_t i = 0; i < shares.size(); ++i) {
            EXPECT_EQ(t.astItem[i].ulSsrc, 100 + i);
            EXPECT_EQ(chosen.astSet[i].usBandWidth, shares[i]) << "written into the chosen layer";
        }
        // The answer: per request its layer with the new rate, status 1 for a rate of 0.
        const tagSTRATEGY_S_UP_STREAM_INFO &rsp =
            rec_.Last(STRATEGY_CB_RESP_CUR_UP_STREAM)->As<tagSTRATEGY_S_UP_STREAM_INFO>();
        EXPECT_EQ(rsp.aucSeqNo[0], 0);
        EXPECT_EQ(rsp.stTable.ulNum, shares.size());
        for (size_t i = 0; i < shares.size() && i < rsp.stTable.ulNum; ++i) {
            EXPECT_EQ(rsp.stTable.astSet[i].ulSsrc, 100 + i);
            EXPECT_EQ(rsp.stTable.astSet[i].usBandWidth, shares[i]);
            EXPECT_EQ(rsp.stTable.astSet[i].usStatus, shares[i] == 0 ? 1 : 0);
        }
        return shares;
    }
};

TEST_F(SendSplit, SharesOverTheChosenLayers)
{
    const Size k960{960, 540}, k800{800, 450}, k640{640, 360}, k480{480, 270}, k320{320, 180},
        k160{160, 90}, kOdd{500, 500};
    struct {
        uint32_t pframe;
        uint32_t budget;
        std::vector<Size> layers;
        std::vector<uint32_t> shares;
    } const cases[] = {
        // Both at their maximums is within the budget; the larger is above its mid rate.
        {1, 1000, {k960, k480}, {705, 295}},
        // The larger is raised to 679; the smaller pays 165 down to 130, the rest comes off the
        // larger.
        {1, 800, {k960, k480}, {670, 130}},
        // The larger cannot be paid for and is switched off; its rest goes to the smaller,
        // which gets the last 5 from the spread.
        {1, 300, {k960, k480}, {0, 300}},
        // Single and reference P frames: the minimum of a class is its smallest size's maximum.
        {0, 1000, {k960, k480}, {752, 248}},
        {2, 700, {k960, k480}, {0, 700}},
        {2, 2000, {k960, k480}, {1540, 460}},
        // Four layers.
        {1, 1500, {k960, k640, k320, k160}, {725, 490, 195, 90}},
        {1, 1000, {k960, k640, k320, k160}, {521, 285, 130, 64}},
        // Everything at its maximum leaves 1718 to spread in proportion to the maximums.
        {1, 3000, {k800, k480, k320, k160}, {1642, 690, 456, 210}},
        // A size the table does not have has range 0-0.
        {1, 1000, {k960, kOdd}, {1000, 0}},
        {1, 1000, {kOdd}, {0}},
        // Budgets at the ends; shares are 16-bit, so a budget above 65535 counts as 65535.
        {1, 0, {k960, k480}, {0, 0}},
        {1, 65535, {k960, k480}, {51402, 14132}},
        {1, 70000, {k960, k480}, {51402, 14132}},
        {1, 0xFFFFFFFF, {k960, k480}, {51402, 14132}},
        // The spread is computed in single precision: 1268 x (195 / 1268) comes out just below
        // 195, so 1 kbit/s of the 2536 stays unassigned.
        {1, 2536, {k960, k320}, {2146, 389}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.pframe) + ": " + Name(c.layers, c.budget));
        strategytest::SetParams(4096, c.pframe);
        EXPECT_EQ(Grant(c.layers, c.budget), c.shares);
    }
}

TEST_F(SendSplit, TableThreeWhenTheDeviceHasHdEncoders)
{
    rec_.hdEncoders = 3;
    // There 1280x720 ranges 470-1400 (its class runs down to 800x450) and 640x360 195-490.
    EXPECT_EQ(Grant({{1280, 720}, {640, 360}}, 1500), (std::vector<uint32_t>{1010, 490}));
    EXPECT_EQ(Grant({{1280, 720}, {640, 360}}, 1200), (std::vector<uint32_t>{935, 265}));
}

TEST_F(SendSplit, GrantsThatChangeNothingOrHaveNoLayers)
{
    mediatest::LogCapture log;
    g_stSvcStrategyState.stChoicedResolutionTable = strategytest::Table({Entry(5, 960, 540)});
    EXPECT_EQ(SvcStrategyRecvRemoteTmmbrProcess(500), 0u);
    EXPECT_EQ(rec_.Types().size(), 2u);
    rec_.calls.clear();
    log.Clear();
    EXPECT_EQ(SvcStrategyRecvRemoteTmmbrProcess(500), 0u);
    EXPECT_TRUE(rec_.calls.empty());
    EXPECT_TRUE(log.Once("svc remote video tmmbr not changed:500", kInf));

    g_stSvcStrategyState.stChoicedResolutionTable = {};
    EXPECT_EQ(SvcStrategyRecvRemoteTmmbrProcess(600), 0u);
    EXPECT_TRUE(rec_.calls.empty());
    EXPECT_TRUE(log.Once("pstChoicedResolutionTable tableNum is 0", kInf));
    EXPECT_EQ(g_stSvcStrategyState.ulRemoteTmmbr, 600u);

    g_bSvcStrategyInit = 0;
    EXPECT_EQ(SvcStrategyRecvRemoteTmmbrProcess(700), 1u);
    EXPECT_TRUE(log.Once("g_bSvcStrategyInit is false", kErr));
    EXPECT_EQ(g_stSvcStrategyState.ulRemoteTmmbr, 600u);
}

TEST_F(SendSplit, ChannelBandwidthIsTheBudgetUntilAGrantArrives)
{
    mediatest::LogCapture log;
    tagSTRATEGY_RECV_WATCH_RESOLUTION_TABLE layers =
        strategytest::Table({Entry(1, 960, 540), Entry(2, 480, 270)});
    // 4032 and up: no split of its own.
    EXPECT_EQ(SvcStrategySetResolutionBandwidth(&layers), 0u);
    EXPECT_TRUE(rec_.OfType(STRATEGY_CB_UPDATE_UP_STREAM_BITRATE).empty());
    EXPECT_TRUE(log.Once("no need reset encoder bandwidth: ChannelBandwidth(4096)", kInf));

    strategytest::SetParams(800, 1);
    EXPECT_EQ(SvcStrategySetResolutionBandwidth(&layers), 0u);
    ASSERT_EQ(rec_.OfType(STRATEGY_CB_UPDATE_UP_STREAM_BITRATE).size(), 1u);
    const strategytest::CbCall &split = *rec_.Last(STRATEGY_CB_UPDATE_UP_STREAM_BITRATE);
    EXPECT_EQ(split.param, 0u) << "no TMMBN for a split of the channel bandwidth";
    EXPECT_EQ(Rates(split.As<tagSTATEGY_RESOLUTION_DATARATE_TBL>()),
              (std::vector<uint32_t>{670, 130}));
    EXPECT_EQ(layers.astSet[0].usBandWidth, 670);
    EXPECT_TRUE(log.Once("ChannelBandwidth(800), RemoteTMMBR(0)->CurrentBandwidth(800)", kInf));

    // A grant, once there is one, wins over the channel bandwidth.
    g_stSvcStrategyState.ulRemoteTmmbr = 1000;
    strategytest::SetParams(5000, 1);
    rec_.calls.clear();
    SvcStrategySetResolutionBandwidth(&layers);
    EXPECT_EQ(Rates(rec_.Last(STRATEGY_CB_UPDATE_UP_STREAM_BITRATE)
                        ->As<tagSTATEGY_RESOLUTION_DATARATE_TBL>()),
              (std::vector<uint32_t>{705, 295}));

    log.Clear();
    EXPECT_EQ(SvcStrategySetResolutionBandwidth(nullptr), 1u);
    EXPECT_TRUE(log.Once("pstChoicedSvcResolutionTable is null", kInf));
    tagSTRATEGY_RECV_WATCH_RESOLUTION_TABLE none = {};
    EXPECT_EQ(SvcStrategyUpdateResolutionBandwidth(1000, 0, &none), 1u);
    EXPECT_TRUE(log.Once("pstResolutionBwSet malloc error", kErr));
}

TEST_F(SendSplit, TheSplitStepsOnTheirOwn)
{
    tagSVCSTRATEGY_RESOLUTION_BANDWIDTH_INFO set[3] = {};
    mediatest::LogCapture log;
    EXPECT_EQ(SvcStrategyAdjustInitialResolutionBandwidth(3, set), 0u);
    EXPECT_TRUE(log.Once("i:3 == ulResolutionBwSetSize", kInf));
    EXPECT_EQ(SvcStrategyAdjustInitialResolutionBandwidth(3, nullptr), 1u);
    EXPECT_TRUE(log.Once("pstResolutionBwSet is NULL", kErr));
    EXPECT_EQ(SvcStrategyReassignRemainBandwidth(100, 3, nullptr), 1u);
    EXPECT_TRUE(log.Once("pstResolutionBwSet is null", kInf));

    // Shares above the budget are left as they are.
    set[0] = {1, 540, 960, 285, 1073, 900};
    EXPECT_EQ(SvcStrategyReassignRemainBandwidth(800, 1, set), 0u);
    EXPECT_EQ(set[0].usBandWidth, 900);
    EXPECT_EQ(SvcStrategyReassignRemainBandwidth(1000, 1, set), 0u);
    EXPECT_EQ(set[0].usBandWidth, 1000);

    // The range of a size: the maximum of its row, the minimum of the end of its class run.
    const tagSVCSTRATEGY_GET_RESOLUTION_MAX_MIN_BNADWIDTH query = {
        6, STRATEGY_PFRAME_BIG_LITTLE, g_stSvcMobileSWVideoResolutionTable};
    struct {
        uint16_t w, h, min, max;
    } const ranges[] = {{960, 540, 285, 1073}, {800, 450, 285, 702}, {640, 360, 285, 490},
                        {480, 270, 130, 295},  {320, 180, 130, 195}, {160, 90, 64, 90},
                        {360, 640, 285, 490},  {1280, 720, 0, 0}};
    for (const auto &r : ranges) {
        tagSVCSTRATEGY_RESOLUTION_BANDWIDTH_INFO rec = {};
        rec.usWidth = r.w;
        rec.usHeight = r.h;
        SvcStrategyGetResolutionMaxMinDatarate(&query, &rec);
        EXPECT_EQ(rec.usMinBitRate, r.min) << r.w << "x" << r.h;
        EXPECT_EQ(rec.usMaxBitRate, r.max) << r.w << "x" << r.h;
    }
}

class RecvSplit : public StrategyTest {
protected:
    // The windows become the stored ones, SSRCs 200 up; returns the shares of callback 5.
    std::vector<uint32_t> Split(const std::vector<Size> &windows, uint32_t budget)
    {
        tagSVCSTRATEGY_REQUEST_WATCH_WND_TABLE &wnd = g_stSvcStrategyState.stWatchWndTable;
        wnd = {};
        for (size_t i = 0; i < windows.size(); ++i) {
            tagSTRATEGY_DOWN_STREAM_WND &w = wnd.astWnd[wnd.ulNum++];
            w.ulRender = 0x1000 + i;
            w.ulSsrc = 200 + static_cast<uint32_t>(i);
            w.ulWidth = windows[i].first;
            w.ulHeight = windows[i].second;
        }
        rec_.calls.clear();
        EXPECT_EQ(SvcStrategyDistributeVideoTmmbr(budget), 0u);
        EXPECT_EQ(g_stSvcStrategyState.ulVideoTmmbr, budget);
        std::vector<strategytest::CbCall> sent =
            rec_.OfType(STRATEGY_CB_UPDATE_DOWN_STREAM_BITRATE);
        EXPECT_EQ(sent.size(), 1u);
        if (sent.size() != 1) {
            return {};
        }
        const tagSTATEGY_RESOLUTION_DATARATE_TBL &t =
            sent[0].As<tagSTATEGY_RESOLUTION_DATARATE_TBL>();
        for (uint32_t i = 0; i < t.ulNum; ++i) {
            EXPECT_EQ(t.astItem[i].ulSsrc, 200 + i);
        }
        return Rates(t);
    }
};

TEST_F(RecvSplit, SharesOverTheWatchedWindows)
{
    const Size k960{960, 540}, k640{640, 360}, k480{480, 270}, k320{320, 180}, k160{160, 90},
        kOdd{500, 500};
    const std::vector<Size> bigWatch = {k960, k320, k320};
    struct {
        uint32_t pframe;
        uint32_t budget;
        std::vector<Size> windows;
        std::vector<uint32_t> shares;
    } const cases[] = {
        // Big-watch mode: 960x540 ranges 285-1073, the small ones 130-195.
        {1, 1500, bigWatch, {1110, 195, 195}},  // all at their maximums, the rest to the big one
        {1, 1400, bigWatch, {1073, 163, 163}},  // big at its maximum, the rest shared
        {1, 1000, bigWatch, {740, 130, 130}},   // small ones at their minimums
        {1, 500, bigWatch, {285, 107, 107}},    // big at its minimum, small ones from the rest
        // What the small ones cannot use (15 kbit/s) goes to the big one, not lost.
        {1, 300, bigWatch, {300, 0, 0}},
        {1, 100, bigWatch, {100, 0, 0}},
        {1, 0, bigWatch, {0, 0, 0}},
        {1, 414, bigWatch, {285, 64, 64}},
        {1, 412, bigWatch, {285, 127, 0}},  // 127 serves one small stream of at least 64
        // The big window need not come first.
        {1, 1500, {k320, k960, k320}, {195, 1110, 195}},
        // Single and reference P frames: the small ones range 150-150 and 210-210.
        {0, 1000, bigWatch, {700, 150, 150}},
        {2, 1000, bigWatch, {580, 210, 210}},
        // Four windows.
        {1, 1200, {k960, k480, k320, k160}, {876, 130, 130, 64}},
        {1, 1500, {k960, k480, k320, k160}, {1073, 164, 164, 98}},
        // Equal mode: shares of at least 64, or everything to the first window.
        {1, 1000, {k640, k640}, {500, 500}},
        {1, 100, {k640, k640}, {100, 0}},
        {1, 200, {k320, k320, k320, k320}, {66, 66, 66, 0}},
        {1, 50, {k320}, {50}},
        // A size the table does not have has range 0-0.
        {1, 1000, {k960, kOdd}, {1000, 0}},
        {1, 1000, {kOdd, kOdd}, {500, 500}},
        // Budgets above 65535 count as 65535 instead of wrapping (70000 would be 4464, 65536
        // would be 0).
        {1, 65535, bigWatch, {65145, 195, 195}},
        {1, 65536, bigWatch, {65145, 195, 195}},
        {1, 70000, bigWatch, {65145, 195, 195}},
        {1, 70000, {k640, k640}, {32767, 32767}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.pframe) + ": " + Name(c.windows, c.budget));
        strategytest::SetParams(4096, c.pframe);
        EXPECT_EQ(Split(c.windows, c.budget), c.shares);
    }
}

TEST_F(RecvSplit, NoWindowsOrNoStateSplitNothing)
{
    mediatest::LogCapture log;
    EXPECT_EQ(SvcStrategyDistributeVideoTmmbr(900), 1u);
    EXPECT_TRUE(log.Once("request watch number is 0", kErr));
    EXPECT_EQ(g_stSvcStrategyState.ulVideoTmmbr, 900u) << "stored all the same";
    g_bSvcStrategyInit = 0;
    EXPECT_EQ(SvcStrategyDistributeVideoTmmbr(800), 1u);
    EXPECT_TRUE(log.Once("g_bSvcStrategyInit is false", kErr));
    EXPECT_EQ(g_stSvcStrategyState.ulVideoTmmbr, 900u);
    EXPECT_TRUE(rec_.calls.empty());
    EXPECT_EQ(SvcStrategySendTmmbr(nullptr), 1u);
    EXPECT_TRUE(log.Once("invalid input param, pstBasicCall:", kErr));
}

TEST(LittleStreams, HowManySmallStreamsABudgetServes)
{
    struct {
        uint16_t budget, count, perStream, served;
    } const cases[] = {
        {1000, 2, 500, 2}, {128, 2, 64, 2}, {127, 2, 127, 1},     {100, 2, 100, 1}, {63, 1, 63, 0},
        {200, 4, 66, 3},   {0, 3, 0, 0},    {65535, 1, 65535, 1}, {500, 0, 0, 0},
    };
    for (const auto &c : cases) {
        uint16_t per = 0xAAAA, served = 0xAAAA;
        SvcStrategyGetSvcAvalibleLittleStreamCount(c.budget, c.count, &per, &served);
        EXPECT_EQ(per, c.perStream) << c.budget << "/" << c.count;
        EXPECT_EQ(served, c.served) << c.budget << "/" << c.count;
    }
    mediatest::LogCapture log;
    uint16_t per = 0, served = 0;
    SvcStrategyGetSvcAvalibleLittleStreamCount(10, 0, &per, &served);
    EXPECT_TRUE(log.Once("count is 0", kErr));
    SvcStrategyGetSvcAvalibleLittleStreamCount(10, 1, nullptr, &served);
    EXPECT_TRUE(log.Once("pusPerStream or pusServed is null", kErr));
}

// Random layers and windows of the built-in tables under random budgets: no split hands out
// more than its budget, and small streams get at least 64 kbit/s unless none can be served.
TEST_F(StrategyTest, SplitsNeverExceedTheirBudget)
{
    std::mt19937 rng(20240613);
    for (int run = 0; run < 400; ++run) {
        const uint32_t pframe = rng() % 3;
        rec_.hdEncoders = rng() % 2 == 0 ? 0 : 3;
        strategytest::SetParams(4096, pframe);
        const tagSTRATEGY_CONFIGED_RESOLUTION_DATARATE_TBL *rows =
            rec_.hdEncoders > 2 ? g_stSvcMobileHDVideoResolutionTable
                                : g_stSvcMobileSWVideoResolutionTable;
        const uint32_t rowNum = rec_.hdEncoders > 2 ? 8 : 6;
        uint32_t budget = rng() % 4 == 0 ? rng() % 80000 : rng() % 3000;
        SCOPED_TRACE("run " + std::to_string(run) + " budget " + std::to_string(budget));

        // Send: 1 to 4 layers, largest first as the layer choice leaves them.
        std::vector<uint32_t> picks;
        for (uint32_t n = 1 + rng() % 4; n > 0; --n) {
            picks.push_back(rng() % rowNum);
        }
        std::sort(picks.begin(), picks.end());
        tagSTRATEGY_RECV_WATCH_RESOLUTION_TABLE layers = {};
        for (uint32_t r : picks) {
            layers.astSet[layers.ulNum] =
                Entry(10 + layers.ulNum, rows[r].usWidth, rows[r].usHeight);
            ++layers.ulNum;
        }
        rec_.calls.clear();
        SvcStrategyUpdateResolutionBandwidth(budget, 0, &layers);
        uint64_t sum = 0;
        for (uint32_t share : Rates(rec_.Last(STRATEGY_CB_UPDATE_UP_STREAM_BITRATE)
                                        ->As<tagSTATEGY_RESOLUTION_DATARATE_TBL>())) {
            sum += share;
        }
        EXPECT_LE(sum, budget) << "send";

        // Receive: 1 to 6 windows.
        tagSVCSTRATEGY_REQUEST_WATCH_WND_TABLE &wnd = g_stSvcStrategyState.stWatchWndTable;
        wnd = {};
        bool equal = true;
        for (uint32_t n = 1 + rng() % 6; n > 0; --n) {
            const tagSTRATEGY_CONFIGED_RESOLUTION_DATARATE_TBL &row = rows[rng() % rowNum];
            tagSTRATEGY_DOWN_STREAM_WND &w = wnd.astWnd[wnd.ulNum++];
            w.ulSsrc = 50 + wnd.ulNum;
            w.ulWidth = row.usWidth;
            w.ulHeight = row.usHeight;
            equal = equal && w.ulWidth == wnd.astWnd[0].ulWidth;
        }
        rec_.calls.clear();
        SvcStrategyDistributeVideoTmmbr(budget);
        std::vector<uint32_t> shares = Rates(rec_.Last(STRATEGY_CB_UPDATE_DOWN_STREAM_BITRATE)
                                                 ->As<tagSTATEGY_RESOLUTION_DATARATE_TBL>());
        ASSERT_EQ(shares.size(), wnd.ulNum);
        sum = 0;
        uint32_t nonZero = 0;
        bool small = false;
        for (uint32_t s : shares) {
            sum += s;
            nonZero += s != 0 ? 1 : 0;
            small = small || (s != 0 && s < 64);
        }
        EXPECT_LE(sum, budget) << "receive";
        if (equal && small) {
            // Only when no stream could be served, and then all of it went to the first.
            EXPECT_EQ(nonZero, 1u);
            EXPECT_EQ(shares[0], std::min<uint32_t>(budget, 0xFFFF));
        }
    }
}

}  // namespace
