// Several sessions' threads drive the strategy at once while the callback calls the facade
// again from inside: the one recursive lock serialises them without deadlock; what a callback
// hands out runs once the lock is let go (run under ThreadSanitizer by scripts/test --tsan).
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "StrategyUnlocked.h"
#include "nuv_test_files.h"
#include "strategy_fixture.h"

namespace {

using strategytest::Requests;

// The callback's owner: it answers the table lookups and, on an answer to the watchers or a
// new split, reads the facade again from inside the callback.
struct ReentrantOwner {
    Strategy facade;
    uint32_t calls = 0;  // written under the strategy's lock only
    uint32_t reentered = 0;

    static void Callback(void *pObj, uint32_t type, tagSTRATEGY_CB_MSG_INFO *pstMsg)
    {
        ReentrantOwner *self = static_cast<ReentrantOwner *>(pObj);
        ++self->calls;
        if (type == STRATEGY_CB_GET_HD_ENCODER_MAX_COUNT) {
            *static_cast<uint32_t *>(pstMsg->pvData) = 3;
        } else if (type == STRATEGY_CB_RESP_CUR_UP_STREAM ||
                   type == STRATEGY_CB_UPDATE_DOWN_STREAM_BITRATE) {
            tagSTRATEGY_GET_CONFIG_PARAMS table = {};
            self->facade.StrategyGetParams(&table);
            self->facade.StrategyGetStragyType();
            ++self->reentered;
        }
    }
};

TEST(StrategyThreads, FourThreadsAndAReentrantCallback)
{
    strategytest::SetDefaultParams();
    strategytest::ResetCpuAdapterParams();
    ASSERT_EQ(g_bSvcStrategyInit, 0u);
    auto owner = std::make_unique<ReentrantOwner>();
    ASSERT_EQ(owner->facade.Strategy_RegisterCallBack(owner.get(), &ReentrantOwner::Callback), 0u);

    constexpr int kRounds = 150;
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    // Watch requests that change every round.
    threads.emplace_back([&] {
        Strategy s;
        while (!go) {
            std::this_thread::yield();
        }
        for (int i = 0; i < kRounds; ++i) {
            tagSTRATEGY_S_UP_STREAM_INFO set =
                Requests({{1, 1280, 720, 0}, {2, 640, 360, static_cast<uint16_t>(300 + i % 7)}});
            s.StrategySetAllUpStream(&set);
        }
    });
    // Grants.
    threads.emplace_back([&] {
        Strategy s;
        while (!go) {
            std::this_thread::yield();
        }
        for (int i = 0; i < kRounds; ++i) {
            s.StrategySetAllUpStreamBitrate(600 + 100 * (i % 10));
        }
    });
    // Windows and receive bandwidth.
    threads.emplace_back([&] {
        Strategy s;
        while (!go) {
            std::this_thread::yield();
        }
        for (int i = 0; i < kRounds; ++i) {
            tagSTRATEGY_DOWND_STREAM_WND_TBL wnds = {};
            wnds.ulNum = 2;
            wnds.astWnd[0] = {1, 10, static_cast<uint32_t>(i % 2 == 0 ? 960 : 320), 540, 0, 0, 0};
            wnds.astWnd[1] = {2, 11, 320, 180, 0, 0, 0};
            s.StrategySetAllDownStream(&wnds);
            s.StrategySetAllDownStreamBitrate(1000 + 10 * i);
        }
    });
    // CPU results, share status, parameters, and facades that come and go.
    threads.emplace_back([&] {
        while (!go) {
            std::this_thread::yield();
        }
        for (int i = 0; i < kRounds; ++i) {
            Strategy s;
            unsigned short out = 0;
            CpuAdapterStrategyReportResult(
                CPUADAPTER_ITEM_VIDEO,
                i % 3 == 2 ? CPUADAPTER_RESULT_RAISE : CPUADAPTER_RESULT_LOWER, &out);
            s.StrategyUpdateShareStatus(nullptr);
            tagSTRATEGY_SET_CONFIG_PARAMS p = {};
            p.ulBandWidth = i % 2 == 0 ? 4096 : 2000;
            p.enPFrameType = STRATEGY_PFRAME_BIG_LITTLE;
            s.StrategySetParams(&p);
        }
    });
    go = true;
    for (std::thread &t : threads) {
        t.join();
    }
    EXPECT_EQ(g_bSvcStrategyInit, 1u) << "the owner's facade still holds the strategy";
    EXPECT_GT(owner->calls, 0u);
    EXPECT_GT(owner->reentered, 0u);
    owner.reset();
    EXPECT_EQ(g_bSvcStrategyInit, 0u);
    strategytest::SetDefaultParams();
    strategytest::ResetCpuAdapterParams();
}

// An owner whose callback hands its answer to the watchers out of the strategy, as a session
// notifies its host: the work runs on the same thread before the facade operation returns, but
// after the lock is let go, so that another thread's facade operation (a session made
// meanwhile) goes through while it runs.
struct HandingOutOwner {
    Strategy facade;
    bool inCallback = false;
    bool ranInCallback = false;
    bool ran = false;
    bool otherInTime = false;
    std::atomic<bool> otherDone{false};
    std::thread other;  // joined once the facade operation has returned

    static void Callback(void *pObj, uint32_t type, tagSTRATEGY_CB_MSG_INFO *pstMsg)
    {
        HandingOutOwner *self = static_cast<HandingOutOwner *>(pObj);
        if (type == STRATEGY_CB_GET_HD_ENCODER_MAX_COUNT) {
            *static_cast<uint32_t *>(pstMsg->pvData) = 3;
        } else if (type == STRATEGY_CB_RESP_CUR_UP_STREAM) {
            self->inCallback = true;
            StrategyRunUnlocked([self] { self->HandOut(); });
            self->inCallback = false;
        }
    }
    void HandOut()
    {
        ranInCallback = inCallback;
        ran = true;
        other = std::thread([this] {
            Strategy made;
            (void)made.StrategyGetStragyType();
            otherDone = true;
        });
        otherInTime = nuvtest::Eventually([this] { return otherDone.load(); }, 2000);
    }
};

TEST(StrategyThreads, WhatACallbackHandsOutRunsWithoutTheLock)
{
    strategytest::SetDefaultParams();
    strategytest::ResetCpuAdapterParams();
    auto owner = std::make_unique<HandingOutOwner>();
    ASSERT_EQ(owner->facade.Strategy_RegisterCallBack(owner.get(), &HandingOutOwner::Callback), 0u);
    tagSTRATEGY_S_UP_STREAM_INFO set = Requests({{1, 640, 360, 0}});
    EXPECT_EQ(owner->facade.StrategySetAllUpStream(&set), 0u);
    if (owner->other.joinable()) {
        owner->other.join();
    }
    EXPECT_TRUE(owner->ran) << "no answer to the watchers";
    EXPECT_FALSE(owner->ranInCallback);
    EXPECT_TRUE(owner->otherInTime) << "another thread waited for the strategy's lock";
    owner.reset();
    strategytest::SetDefaultParams();
    strategytest::ResetCpuAdapterParams();
}

}  // namespace
