// The layer choice for remote watch requests, through the facade: each case is a sequence of
// steps (a request set, a grant, a CPU adapter result) with the callbacks each step raises, in
// order, as text (strategytest::Describe).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "strategy_fixture.h"

namespace {

using mediatest::kErr;
using mediatest::kInf;
using mediatest::kWar;
using strategytest::FacadeTest;
using strategytest::Req;
using strategytest::Requests;

enum Act { kSet, kGrant, kVideoLower, kVideoRaise, kShareRaise, kShareLower };

struct Step {
    Act act;
    std::vector<Req> reqs;  // kSet
    uint32_t value;         // kGrant: kbit/s
    uint32_t result;        // the facade's result, or the CPU result's out value
    std::vector<std::string> calls;
};

struct Case {
    const char *name;
    uint32_t bandwidth;
    uint32_t hdEncoders;
    std::vector<Step> steps;
};

// Rows of the mobile tables with big-little P frames.
const std::string k540 = "960x540 650-1073", k450 = "800x450 470-702", k360 = "640x360 285-490",
                  k270 = "480x270 195-295", k180 = "320x180 130-195", k90 = "160x90 64-90",
                  kHd720 = "1280x720 940-1400", kHd630 = "1120x630 825-1268",
                  kHd270 = "480x270 195-293";
const std::string kLayer960 = "layers 1:960x540 c3 1073k 15fps [" + k540 + ", " + k450 + ", " +
                              k360 + ", " + k270 + ", " + k180 + "]";
const std::string kAnswer960 = "answer 1:960x540/1073/0";
const std::string kLayer480 = "layers 1:480x270 c2 295k 15fps [" + k270 + ", " + k180 + "]";
const std::string kAnswer480 = "answer 1:480x270/295/0";
const std::vector<Req> k720 = {{1, 1280, 720, 0}};

const std::vector<Case> kCases = {
    {"1280x720 is served at 960x540 with five rows, no split at 4096",
     4096,
     0,
     {{kSet, k720, 0, 0, {kAnswer960, kLayer960}}}},
    {"a grant of 300 serves 640x360 and drops the larger request of the same class",
     4096,
     0,
     {{kSet,
       {{1, 640, 360, 300}, {2, 1280, 720, 0}},
       0,
       0,
       {"answer 1:640x360/300/0 2:0x0/0/1",
        "layers 1:640x360 c3 300k 15fps [" + k360 + ", " + k270 + ", " + k180 + "]"}}}},
    {"portrait requests count as landscape and are stored as given",
     4096,
     0,
     {{kSet, {{1, 720, 1280, 0}}, 0, 0, {kAnswer960, kLayer960}},
      {kSet, {{1, 720, 1280, 0}}, 0, 1, {}},  // a repeat: refused, nothing raised
      {kSet, k720, 0, 0, {}}}},               // not a repeat, but the same layers
    {"withdrawal closes every encoder; an empty set twice is a repeat",
     4096,
     0,
     {{kSet, k720, 0, 0, {kAnswer960, kLayer960}},
      {kSet, {}, 0, 0, {"layers"}},
      {kSet, {}, 0, 1, {}},
      // The ladder stays; with no requests a level step chooses nothing.
      {kVideoLower, {}, 0, 2, {}}}},
    {"requests that fit no row leave no layers",
     4096,
     0,
     {{kSet, k720, 0, 0, {kAnswer960, kLayer960}},
      {kSet,
       {{1, 100, 50, 0}, {2, 640, 360, 50}},
       0,
       0,
       {"answer 1:0x0/0/1 2:0x0/0/1", "layers"}}}},
    {"a channel of 60 allows no row: one empty layer, split at 60",
     60,
     0,
     {{kSet, k720, 0, 0, {"rates tmmbn=0 1:0", "answer 1:0x0/0/1", "layers 1:0x0 c5 0k 0fps []"}}}},
    {"the CPU ladder down to the camera",
     4096,
     0,
     {{kSet, k720, 0, 0, {kAnswer960, kLayer960}},
      {kVideoLower, {}, 0, 2, {kAnswer480, kLayer480}},
      {kVideoLower,
       {},
       0,
       1,
       {"answer 1:160x90/90/0", "layers 1:160x90 c0 90k 15fps [" + k90 + "]"}},
      {kVideoLower, {}, 0, 0, {"camera 0"}},
      {kVideoLower, {}, 0, 0, {"camera 0"}},
      {kVideoRaise, {}, 0, 2, {kAnswer480, kLayer480}}}},
    {"a raise at the top level while sending the top size does nothing",
     4096,
     0,
     {{kSet, k720, 0, 0, {kAnswer960, kLayer960}},
      {kVideoRaise, {}, 0, 0, {}},
      {kVideoLower, {}, 0, 2, {kAnswer480, kLayer480}},
      {kVideoRaise, {}, 0, 3, {kAnswer960, kLayer960}}}},
    {"a raise at the top level while sending less chooses again",
     4096,
     0,
     {{kSet,
       {{1, 640, 360, 300}, {2, 1280, 720, 0}},
       0,
       0,
       {"answer 1:640x360/300/0 2:0x0/0/1",
        "layers 1:640x360 c3 300k 15fps [" + k360 + ", " + k270 + ", " + k180 + "]"}},
      {kVideoRaise, {}, 0, 3, {}}}},
    {"share results go to the host",
     4096,
     0,
     {{kShareRaise, {}, 0, 7, {"share raise=1"}}, {kShareLower, {}, 0, 7, {"share raise=0"}}}},
    {"table 3 when the device has three HD encoders",
     4096,
     3,
     {{kSet,
       k720,
       0,
       0,
       {"answer 1:1280x720/1400/0", "layers 1:1280x720 c3 1400k 15fps [" + kHd720 + ", " + kHd630 +
                                        ", " + k540 + ", " + k450 + ", " + k360 + ", " + kHd270 +
                                        ", " + k180 + "]"}}}},
    {"four classes, four layers, then a grant split over them",
     4096,
     3,
     {{kSet,
       {{1, 1280, 720, 0}, {2, 640, 360, 0}, {3, 320, 180, 0}, {4, 160, 90, 0}},
       0,
       0,
       {"answer 1:1280x720/1400/0 2:640x360/490/0 3:320x180/195/0 4:160x90/90/0",
        "layers 1:1280x720 c3 1400k 15fps [" + kHd720 + ", " + kHd630 + ", " + k540 + ", " + k450 +
            "] 2:640x360 c2 490k 15fps [" + k360 + ", " + kHd270 + "] 3:320x180 c1 195k 15fps [" +
            k180 + "] 4:160x90 c0 90k 15fps [" + k90 + "]"}},
      {kGrant,
       {},
       1500,
       0,
       {"rates tmmbn=1 1:935 2:280 3:195 4:90",
        "answer 1:1280x720/935/0 2:640x360/280/0 3:320x180/195/0 4:160x90/90/0"}},
      {kGrant, {}, 1500, 0, {}}}},
    {"a request moved down to the next class, and a grant below every minimum",
     4096,
     0,
     {{kSet,
       {{1, 1280, 720, 0}, {2, 960, 540, 2000}},
       0,
       0,
       {"answer 1:960x540/1073/0 2:480x270/295/0",
        "layers 1:960x540 c3 1073k 15fps [" + k540 + ", " + k450 + ", " + k360 +
            "] 2:480x270 c2 295k 15fps [" + k270 + ", " + k180 + "]"}},
      {kGrant, {}, 100, 0, {"rates tmmbn=1 1:0 2:100", "answer 1:960x540/0/1 2:480x270/100/0"}}}},
};

class LayerChoice : public FacadeTest {
protected:
    void Run(const Case &c)
    {
        strategytest::SetParams(c.bandwidth, STRATEGY_PFRAME_BIG_LITTLE);
        rec_.hdEncoders = c.hdEncoders;
        rec_.cpuAnswer[0] = 7;
        rec_.cpuAnswer[1] = 640;
        rec_.cpuAnswer[2] = 360;
        Take();
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const Step &s = c.steps[i];
            SCOPED_TRACE("step " + std::to_string(i));
            uint32_t result = 0;
            unsigned short out = 0xAAAA;
            switch (s.act) {
            case kSet: {
                tagSTRATEGY_S_UP_STREAM_INFO set = Requests(s.reqs);
                result = facade_->StrategySetAllUpStream(&set);
                break;
            }
            case kGrant:
                result = facade_->StrategySetAllUpStreamBitrate(s.value);
                break;
            case kVideoLower:
            case kVideoRaise:
            case kShareRaise:
            case kShareLower: {
                uint32_t item = s.act == kShareRaise || s.act == kShareLower
                                    ? CPUADAPTER_ITEM_SHARE
                                    : CPUADAPTER_ITEM_VIDEO;
                uint32_t raise = s.act == kVideoRaise || s.act == kShareRaise
                                     ? CPUADAPTER_RESULT_RAISE
                                     : CPUADAPTER_RESULT_LOWER;
                EXPECT_EQ(CpuAdapterStrategyReportResult(item, raise, &out), 0u);
                result = out;
                break;
            }
            }
            EXPECT_EQ(result, s.result);
            EXPECT_EQ(Take(), s.calls);
        }
    }
};

TEST_F(LayerChoice, Cases)
{
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        Run(c);
    }
}

TEST_F(LayerChoice, SixteenRequestsAreTakenAndSeventeenRefused)
{
    std::vector<Req> reqs;
    std::string answer = "answer 1:960x540/1073/0";
    for (uint32_t s = 1; s <= 15; ++s) {
        reqs.push_back({s, 1280, 720, 0});
        if (s > 1) {
            answer += " " + std::to_string(s) + ":0x0/0/1";
        }
    }
    reqs.push_back({16, 320, 180, 0});
    answer += " 16:320x180/195/0";
    const std::string layers = "layers 1:960x540 c3 1073k 15fps [" + k540 + ", " + k450 + ", " +
                               k360 + ", " + k270 + "] 16:320x180 c2 195k 15fps [" + k180 + "]";
    tagSTRATEGY_S_UP_STREAM_INFO set = Requests(reqs, "seq-16");
    EXPECT_EQ(facade_->StrategySetAllUpStream(&set), 0u);
    EXPECT_EQ(Take(), (std::vector<std::string>{answer, layers}));
    EXPECT_EQ(g_stSvcStrategyState.stWatchReqTable.ulNum, 16u);

    // A seventeenth request would run past every table: the set is refused whole.
    reqs.push_back({17, 640, 360, 0});
    tagSTRATEGY_S_UP_STREAM_INFO big = Requests(reqs);
    ASSERT_EQ(big.stTable.ulNum, 17u);
    mediatest::LogCapture log;
    EXPECT_EQ(facade_->StrategySetAllUpStream(&big), 1u);
    EXPECT_TRUE(log.Once("watch request count 17 over flow!", kErr));
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(g_stSvcStrategyState.stWatchReqTable.ulNum, 16u);
    EXPECT_EQ(SvcStrategyIsSetRepeatUpStream(&set), 1u) << "the sixteen are still stored";

    // The plain functions read at most 16 entries whatever the count says.
    tagSTRATEGY_RECV_WATCH_RESOLUTION_TABLE table = set.stTable;
    table.ulNum = 0xFFFF;
    SvcStrategySortDesc(&table);
    SvcStrategyChangeResolution(&table);
    EXPECT_EQ(SvcStrategyJudgeSsrcExist(16, &table), 1u);
    EXPECT_EQ(table.astSet[0].usHeight, 720);
}

TEST_F(LayerChoice, AnswerCarriesTheSequenceNumberUpTo127Characters)
{
    tagSTRATEGY_S_UP_STREAM_INFO set = Requests(k720);
    std::memset(set.aucSeqNo, 'q', sizeof(set.aucSeqNo));  // no terminator
    mediatest::LogCapture log;
    EXPECT_EQ(facade_->StrategySetAllUpStream(&set), 0u);
    const strategytest::CbCall *answer = rec_.Last(STRATEGY_CB_RESP_CUR_UP_STREAM);
    ASSERT_NE(answer, nullptr);
    const auto &rsp = answer->As<tagSTRATEGY_S_UP_STREAM_INFO>();
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(rsp.aucSeqNo)), std::string(127, 'q'));
    EXPECT_TRUE(log.Once("[svcwatch-req]SeqNo:" + std::string(127, 'q') + ",num:1", kInf));
    // The layer set carries the stored send range (an end of 0 reads as all ones).
    const auto &layers =
        rec_.Last(STRATEGY_CB_UPDATE_UP_STREAM)->As<tagSTRATEGY_UP_STREAM_MEDIA_INFO>();
    EXPECT_EQ(layers.ulSsrcStart, 0u);
    EXPECT_EQ(layers.ulSsrcEnd, 0xFFFFFFFFu);
}

TEST_F(LayerChoice, RefusalsAndTheirLines)
{
    mediatest::LogCapture log;
    EXPECT_EQ(facade_->StrategySetAllUpStream(nullptr), 1u);
    EXPECT_TRUE(log.Once("pstSvcReqTable is null", kErr));
    EXPECT_EQ(SvcStrategySetAllSvcUpStream(nullptr), 1u);
    EXPECT_TRUE(log.Once("pstSvcReqTable error", kErr));
    EXPECT_EQ(SvcStrategyIsSetRepeatUpStream(nullptr), 0u);
    EXPECT_TRUE(log.Once("params error!", kErr));
    EXPECT_EQ(SvcStrategyUpdataSvcUpStream(nullptr, 1, 1), 1u);
    EXPECT_TRUE(log.Once("pstSvcReqTable is Null", kErr));
    tagSTRATEGY_RECV_WATCH_RESOLUTION_TABLE t = {};
    EXPECT_EQ(SvcStrategyOnChosingResolutionReq(&t, nullptr, nullptr), 1u);
    EXPECT_TRUE(log.Once("pstSvcResolutionTableReq or pstDstRsluTable is null!", kErr));
    EXPECT_EQ(SvcStrategyJudgeResolutionExist(nullptr, 1, 1), 0u);
    EXPECT_TRUE(log.Once("pstReferencedTable is null", kErr));
    unsigned short out = 0;
    EXPECT_EQ(SvcStrategyUpdataMaxUpVideo(0, nullptr), 1u);
    SvcStrategyUpdataMaxUpStreamByCpuAdapterCb(nullptr, CPUADAPTER_ITEM_SHARE, 1, nullptr);
    EXPECT_EQ(log.With("usOpeResult is null").size(), 2u);

    // Without a ladder a CPU result moves nothing and asks for nothing, even a lowering.
    EXPECT_EQ(CpuAdapterStrategyReportResult(CPUADAPTER_ITEM_VIDEO, CPUADAPTER_RESULT_LOWER, &out),
              0u);
    EXPECT_EQ(out, 0);
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(log.With("[CPU]no cpu level table").size(), 1u);
    EXPECT_EQ(log.With("[CPU]no cpu level table")[0].level, kWar);
}

TEST_F(LayerChoice, TheStepsOnTheirOwn)
{
    using strategytest::Entry;
    using strategytest::Table;
    // Step 3: the smallest size is the base; a second request of a served class moves down.
    tagSTRATEGY_RECV_WATCH_RESOLUTION_TABLE work = Table({Entry(1, 960, 540), Entry(2, 960, 540)});
    work.astSet[0].enResolutionType = work.astSet[1].enResolutionType = 3;
    work.astSet[0].usBandWidth = work.astSet[1].usBandWidth = 1073;
    EXPECT_EQ(SvcStrategyGetDestResolutionTable(&work), 0u);
    ASSERT_EQ(work.ulNum, 2u);
    EXPECT_EQ(work.astSet[0].ulSsrc, 1u);
    EXPECT_EQ(work.astSet[1].ulSsrc, 2u);
    EXPECT_EQ(work.astSet[1].usWidth, 480);
    EXPECT_EQ(work.astSet[1].usBandWidth, 295);

    // Step 4 at 1100: the largest row allowed is 800x450; layers at or above it collapse.
    strategytest::SetParams(1100, STRATEGY_PFRAME_BIG_LITTLE);
    work = Table({Entry(1, 960, 540, 1073), Entry(2, 800, 450, 702), Entry(3, 320, 180, 195)});
    work.astSet[1].usStatus = 1;
    EXPECT_EQ(SvcStrategyAdjustChoicedResolutionByBandwidth(&work), 0u);
    ASSERT_EQ(work.ulNum, 2u);
    EXPECT_EQ(work.astSet[0].ulSsrc, 2u);
    EXPECT_EQ(work.astSet[0].usWidth, 800);
    EXPECT_EQ(work.astSet[0].usBandWidth, 702);
    EXPECT_EQ(work.astSet[0].usStatus, 1);
    EXPECT_EQ(work.astSet[1].ulSsrc, 3u);

    // Sorting keeps equal heights in their order.
    work = Table({Entry(1, 320, 180), Entry(2, 960, 540), Entry(3, 321, 180), Entry(4, 960, 540)});
    SvcStrategySortDesc(&work);
    EXPECT_EQ(work.astSet[0].ulSsrc, 2u);
    EXPECT_EQ(work.astSet[1].ulSsrc, 4u);
    EXPECT_EQ(work.astSet[2].ulSsrc, 1u);
    EXPECT_EQ(work.astSet[3].ulSsrc, 3u);
    tagSTRATEGY_RECV_WATCH_RESOLUTION_SET *found = nullptr;
    work.astSet[2].enResolutionType = 1;
    EXPECT_EQ(
        SvcStrategyJudgeResolutionTypeExist_EX(&g_stSvcPCVideoResolutionTable[6], &work, &found),
        1u);
    EXPECT_EQ(found, &work.astSet[2]);
    EXPECT_EQ(SvcStrategyJudgeResolutionTypeExist(&work, 3), 0u);
}

}  // namespace
