// The facade: its type gate and errors, and the lifetime of the shared state across facades.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "StrategyCall.h"
#include "strategy_fixture.h"

namespace {

using mediatest::kErr;
using mediatest::kInf;
using strategytest::Recorder;
using strategytest::Requests;

class Lifetime : public ::testing::Test {
protected:
    void SetUp() override
    {
        strategytest::SetDefaultParams();
        strategytest::ResetCpuAdapterParams();
        ASSERT_EQ(g_bSvcStrategyInit, 0u);
    }
    void TearDown() override
    {
        EXPECT_EQ(g_bSvcStrategyInit, 0u) << "every facade is gone";
        strategytest::ResetCpuAdapterParams();
    }
    // A grant change raises callbacks only while layers are chosen: choose one first.
    static void ChooseALayer(Strategy &s)
    {
        tagSTRATEGY_S_UP_STREAM_INFO set = Requests({{1, 1280, 720, 0}});
        s.StrategySetAllUpStream(&set);
    }
};

TEST_F(Lifetime, FirstFacadeStartsLastEndsAndOthersKeepWorking)
{
    static_assert(sizeof(Strategy) == 1, "a facade holds no data");
    mediatest::LogCapture log;
    Recorder rec;
    auto first = std::make_unique<Strategy>();
    EXPECT_TRUE(log.Once("SvcStrategyInit OK", kInf));
    ASSERT_EQ(first->Strategy_RegisterCallBack(&rec, &Recorder::Callback), 0u);
    {
        Strategy second;  // another session
        EXPECT_TRUE(log.Once("already inited ", kErr));
        Strategy copy(second);
        EXPECT_EQ(log.With("already inited ").size(), 2u);
    }
    // The others going away ends nothing: the first facade and its callback still work.
    EXPECT_EQ(g_bSvcStrategyInit, 1u);
    EXPECT_TRUE(log.With("SvcStrategyInit-Uninit OK").empty());
    ChooseALayer(*first);
    EXPECT_FALSE(rec.OfType(STRATEGY_CB_UPDATE_UP_STREAM).empty());
    rec.calls.clear();
    EXPECT_EQ(first->StrategySetAllUpStreamBitrate(500), 0u);
    EXPECT_EQ(rec.OfType(STRATEGY_CB_UPDATE_UP_STREAM_BITRATE).size(), 1u);

    first.reset();
    EXPECT_TRUE(log.Once("SvcStrategyInit-Uninit OK", kInf));
    EXPECT_EQ(g_bSvcStrategyInit, 0u);
    EXPECT_EQ(g_stSvcStrategyState.ulRemoteTmmbr, 0u) << "the state is cleared";
    EXPECT_EQ(g_stSvcStrategyState.pfnCallBack, nullptr);

    // With no facade the plain functions refuse; a new facade starts an empty state.
    log.Clear();
    EXPECT_EQ(SvcStrategyRecvRemoteTmmbrProcess(600), 1u);
    EXPECT_EQ(SvcStrategy_RegisterCallBack(&rec, &Recorder::Callback), 1u);
    EXPECT_EQ(log.With("g_bSvcStrategyInit is false").size(), 2u);
    Strategy third;
    EXPECT_EQ(g_bSvcStrategyInit, 1u);
    EXPECT_EQ(g_stSvcStrategyState.pfnCallBack, nullptr);
    EXPECT_EQ(g_stSvcStrategyState.stChoicedResolutionTable.ulNum, 0u);
}

TEST_F(Lifetime, CallbackRegisteredThroughAFacadeGoesWithIt)
{
    Recorder stays, goes;
    Strategy session;
    ASSERT_EQ(session.Strategy_RegisterCallBack(&stays, &Recorder::Callback), 0u);
    {
        Strategy media;  // an RTC media object that registers last
        ASSERT_EQ(media.Strategy_RegisterCallBack(&goes, &Recorder::Callback), 0u);
        ChooseALayer(session);
        EXPECT_FALSE(goes.calls.empty()) << "the last registration wins";
        EXPECT_TRUE(stays.calls.empty());
    }
    // Its callback is withdrawn with it; the strategy goes on without a callback.
    goes.calls.clear();
    EXPECT_EQ(g_stSvcStrategyState.pfnCallBack, nullptr);
    EXPECT_EQ(session.StrategySetAllUpStreamBitrate(700), 0u);
    EXPECT_TRUE(goes.calls.empty());
    EXPECT_EQ(g_stSvcStrategyState.ulRemoteTmmbr, 700u);
    // A facade that registered earlier and is not the last registrant withdraws nothing.
    ASSERT_EQ(session.Strategy_RegisterCallBack(&stays, &Recorder::Callback), 0u);
    {
        Strategy other;
    }
    EXPECT_EQ(g_stSvcStrategyState.pObj, &stays);
    // A callback registered through the plain function after the facade's stays when that
    // facade goes.
    Recorder direct;
    {
        Strategy media;
        ASSERT_EQ(media.Strategy_RegisterCallBack(&goes, &Recorder::Callback), 0u);
        ASSERT_EQ(SvcStrategy_RegisterCallBack(&direct, &Recorder::Callback), 0u);
    }
    EXPECT_EQ(g_stSvcStrategyState.pObj, &direct);
}

// An owner of a facade, as a media session is: it registers itself as the callback object.
struct Owner {
    Strategy facade;
    std::vector<uint32_t> seen;
    static void Callback(void *pObj, uint32_t type, tagSTRATEGY_CB_MSG_INFO *)
    {
        static_cast<Owner *>(pObj)->seen.push_back(type);
    }
};

TEST_F(Lifetime, DestroyedRegistrantIsNeverCalled)
{
    auto survivor = std::make_unique<Owner>();
    auto gone = std::make_unique<Owner>();
    ASSERT_EQ(gone->facade.Strategy_RegisterCallBack(gone.get(), &Owner::Callback), 0u);
    ChooseALayer(survivor->facade);
    EXPECT_FALSE(gone->seen.empty());
    gone.reset();  // its memory is released: a callback into it would be caught here
    ChooseALayer(survivor->facade);
    EXPECT_EQ(survivor->facade.StrategySetAllUpStreamBitrate(800), 0u);
    tagSTRATEGY_S_UP_STREAM_INFO set = Requests({{1, 640, 360, 0}});
    EXPECT_EQ(survivor->facade.StrategySetAllUpStream(&set), 0u);
    EXPECT_TRUE(survivor->seen.empty());
}

// The state carries one call at a time. While a call's stream runs, a repeat of its request is
// refused as ever; another facade's identical request (a consult call while the held call's state
// is there) and the same facade's once its stream has ended (the held call resumed) are taken
// afresh: the layers go to the encoders and the watchers are answered. The grant, the windows
// and the receive bandwidth of the call that ended go with it.
TEST_F(Lifetime, TheStateCarriesOneCallAtATime)
{
    Recorder rec;
    Strategy held, consult;
    ASSERT_EQ(held.Strategy_RegisterCallBack(&rec, &Recorder::Callback), 0u);
    auto takes = [&](Strategy &s) {
        rec.calls.clear();
        tagSTRATEGY_S_UP_STREAM_INFO set = Requests({{1, 640, 360, 800}});
        return s.StrategySetAllUpStream(&set) == 0 &&
               rec.OfType(STRATEGY_CB_UPDATE_UP_STREAM).size() == 1 &&
               rec.OfType(STRATEGY_CB_RESP_CUR_UP_STREAM).size() == 1;
    };
    auto forgotten = [] {
        const tagSVCSTRATEGY_STATE &st = g_stSvcStrategyState;
        return st.stWatchReqTable.ulNum == 0 && st.stChoicedResolutionTable.ulNum == 0 &&
               st.stWatchWndTable.ulNum == 0 && st.ulRemoteTmmbr == 0 && st.ulVideoTmmbr == 0;
    };
    tagSTRATEGY_DOWND_STREAM_WND_TBL wnds = {};
    wnds.ulNum = 1;
    wnds.astWnd[0] = {1, 7, 640, 360, 0, 0, 0};

    EXPECT_TRUE(takes(held));
    EXPECT_FALSE(takes(held)) << "a repeat while the call's stream runs";
    EXPECT_EQ(held.StrategySetAllDownStream(&wnds), 0u);
    EXPECT_EQ(held.StrategySetAllUpStreamBitrate(600), 0u);
    EXPECT_TRUE(takes(consult)) << "the consult call's request is its own";
    EXPECT_EQ(g_stSvcStrategyState.ulRemoteTmmbr, 0u)
        << "the held call's grant is not the consult's";
    EXPECT_EQ(g_stSvcStrategyState.stWatchWndTable.ulNum, 0u);
    EXPECT_FALSE(takes(consult));
    StrategyEndCall(&held);  // the state carries the consult call: nothing changes
    EXPECT_FALSE(takes(consult));
    EXPECT_EQ(consult.StrategySetAllUpStreamBitrate(700), 0u);
    StrategyEndCall(&consult);
    EXPECT_TRUE(forgotten());
    EXPECT_TRUE(takes(held)) << "the held call resumed";
    EXPECT_TRUE(takes(consult));
    StrategyEndCall(&consult);
    EXPECT_TRUE(takes(consult)) << "the same call's stream reopened";
    {
        Strategy gone;
        EXPECT_TRUE(takes(gone));
    }
    EXPECT_TRUE(forgotten()) << "a facade takes its call along";
}

TEST_F(Lifetime, FacadeErrorsAndTheTypeGate)
{
    Strategy s;
    mediatest::LogCapture log;
    EXPECT_EQ(s.StrategySetParams(nullptr), 1u);
    EXPECT_TRUE(log.Once("pstStrategyParams is null", kErr));
    EXPECT_EQ(s.StrategyGetParams(nullptr), 1u);
    EXPECT_TRUE(log.Once("pstStrategyParams is false", kErr));
    // A null callback: the address line first, then the error.
    EXPECT_EQ(s.Strategy_RegisterCallBack(nullptr, nullptr), 1u);
    ASSERT_GE(log.Get().size(), 2u);
    EXPECT_NE(log.Get()[log.Get().size() - 2].text.find("pfnCallBack:0"), std::string::npos);
    EXPECT_EQ(log.Get().back().level, kErr);
    EXPECT_NE(log.Get().back().text.find("pfnCallBack is null"), std::string::npos);

    // Bandwidth 0 keeps the stored one; the type is never stored, so the gate is always open.
    tagSTRATEGY_SET_CONFIG_PARAMS set = {};
    set.enStrategyType = 3;
    EXPECT_EQ(s.StrategySetParams(&set), 0u);
    EXPECT_EQ(s.StrategyGetStragyType(), 0u);
    EXPECT_EQ(s.StrategySetAllUpStreamBitrate(900), 0u);
    EXPECT_EQ(g_stSvcStrategyState.ulRemoteTmmbr, 900u);
    EXPECT_EQ(s.StrategySetAllDownStreamBitrate(950), 1u) << "no windows to split for";
    EXPECT_EQ(g_stSvcStrategyState.ulVideoTmmbr, 950u);

    // The export of the active table through the facade.
    tagSTRATEGY_GET_CONFIG_PARAMS table = {};
    set.enPFrameType = 1;
    s.StrategySetParams(&set);
    EXPECT_EQ(s.StrategyGetParams(&table), 0u);
    EXPECT_EQ(table.usNum, 6);
    EXPECT_EQ(table.astRow[0].usWidth, 960);
    EXPECT_EQ(table.astRow[0].ucMaxFrameRate, 15);
    EXPECT_EQ(table.astRow[0].usMaxBitRate, 1073);
    EXPECT_EQ(table.astRow[0].ucMinFrameRate, 10);
    EXPECT_EQ(table.astRow[0].usMinBitRate, 650);
    strategytest::TableSnapshot restore;
    g_stSvcResolutionTableCfg[STRATEGY_TABLE_MOBILE_SW].ulRowNum = 0;
    EXPECT_EQ(s.StrategyGetParams(&table), 1u);
    EXPECT_TRUE(log.Once("get tbl err", kErr));
}

TEST_F(Lifetime, StartAndEndOnTheirOwn)
{
    mediatest::LogCapture log;
    EXPECT_EQ(SvcStrategyInit(), 0u);
    EXPECT_EQ(SvcStrategyInit(), 1u);
    EXPECT_TRUE(log.Once("already inited ", kErr));
    // The start registers the result handler with the CPU adapter.
    unsigned short out = 0xAAAA;
    EXPECT_EQ(CpuAdapterStrategyReportResult(CPUADAPTER_ITEM_VIDEO, CPUADAPTER_RESULT_RAISE, &out),
              0u);
    EXPECT_EQ(out, 0);
    EXPECT_EQ(SvcStrategyUnInit(), 0u);
    EXPECT_EQ(SvcStrategyUnInit(), 0u);
    EXPECT_EQ(log.With("SvcStrategyInit-Uninit OK").size(), 2u);
}

}  // namespace
