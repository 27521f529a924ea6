// Relative timers: stop, free and restart from any thread and from inside callbacks, handle
// validation, the limits on live timers, and self-freeing timers.

#include <pthread.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "tmr_test_util.h"

namespace tmrtest {
namespace {

using RelTimerStopTest = TimerTest;

struct SelfStopper {
    OSAK_RelTimerHandle h = nullptr;
    std::atomic<int> fires{0};
    std::atomic<int> stopResult{-1};
    Counter done;
};

void StopSelfOnThird(void *user)
{
    SelfStopper *s = static_cast<SelfStopper *>(user);
    if (s->fires.fetch_add(1) + 1 == 3) {
        s->stopResult = OSAK_StopRelTimer_Safe(s->h, AddOne, &s->done);
    }
}

TEST_F(RelTimerStopTest, StopFromInsideTheCallback)
{
    SelfStopper s;
    s.h = OSAK_CreateRelTimerM(StopSelfOnThird, OSAK_RELTM_PERIODIC, __LINE__, __FILE__);
    ASSERT_NE(s.h, nullptr);
    ASSERT_EQ(OSAK_StartRelTimer(s.h, 20, &s), 0);
    ASSERT_TRUE(s.done.WaitFor(1));
    EXPECT_EQ(s.stopResult.load(), 0);
    WaitForSentinel(100);
    EXPECT_EQ(s.fires.load(), 3);
    EXPECT_EQ(OSAK_FreeRelTimer(s.h), 0);
}

struct Blocker {
    Counter entered;
    Counter gate;
    std::atomic<int> fires{0};
    std::atomic<bool> callbackReturned{false};
    std::atomic<bool> returnedBeforeDone{false};
    Counter done;
};

void BlockInCallback(void *user)
{
    Blocker *b = static_cast<Blocker *>(user);
    b->fires++;
    b->entered.Add();
    b->gate.WaitFor(1);
    b->callbackReturned = true;
}

void DoneAfterCallback(void *user)
{
    Blocker *b = static_cast<Blocker *>(user);
    b->returnedBeforeDone = b->callbackReturned.load();
    b->done.Add();
}

TEST_F(RelTimerStopTest, StopFromAnotherThreadWhileTheCallbackRuns)
{
    Blocker b;
    OSAK_RelTimerHandle h =
        OSAK_CreateRelTimerM(BlockInCallback, OSAK_RELTM_PERIODIC, __LINE__, __FILE__);
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(OSAK_StartRelTimer(h, 10, &b), 0);
    ASSERT_TRUE(b.entered.WaitFor(1));
    // The stop returns at once; its completion waits for the running callback and for the
    // timer to leave the wheel, and nothing fires after it.
    EXPECT_EQ(OSAK_StopRelTimer_Safe(h, DoneAfterCallback, &b), 0);
    EXPECT_EQ(b.done.Get(), 0);
    b.gate.Add();
    ASSERT_TRUE(b.done.WaitFor(1));
    EXPECT_TRUE(b.returnedBeforeDone.load());
    int firesAtDone = b.fires.load();
    WaitForSentinel(50);
    EXPECT_EQ(b.fires.load(), firesAtDone);
    // Free after stop; the handle is refused from then on.
    EXPECT_EQ(OSAK_FreeRelTimer(h), 0);
    EXPECT_EQ(OSAK_FreeRelTimer(h), 22);
    EXPECT_EQ(OSAK_StartRelTimer(h, 10, &b), 22);
    EXPECT_EQ(OSAK_GetLastErr(), 22);
}

struct Chain {
    OSAK_RelTimerHandle first = nullptr;
    OSAK_RelTimerHandle second = nullptr;
    std::atomic<int> freeResult{-1};
    std::atomic<int> startResult{-1};
    Counter secondFired;
};

void ChainOn(void *user)
{
    // A completion callback that uses the timer API (runs inside the deferred-call run).
    Chain *c = static_cast<Chain *>(user);
    c->freeResult = OSAK_FreeRelTimer(c->first);
    c->startResult = OSAK_StartRelTimer(c->second, 10, &c->secondFired);
}

TEST_F(RelTimerStopTest, CompletionCallbackMayUseTheTimerApi)
{
    Chain c;
    c.first = OSAK_CreateRelTimerM(AddOne, OSAK_RELTM_PERIODIC, __LINE__, __FILE__);
    c.second = OSAK_CreateRelTimerM(AddOne, OSAK_RELTM_ONESHOT, __LINE__, __FILE__);
    ASSERT_NE(c.first, nullptr);
    ASSERT_NE(c.second, nullptr);
    Counter firstFired;
    ASSERT_EQ(OSAK_StartRelTimer(c.first, 10, &firstFired), 0);
    ASSERT_TRUE(firstFired.WaitFor(1));
    ASSERT_EQ(OSAK_StopRelTimer_Safe(c.first, ChainOn, &c), 0);
    ASSERT_TRUE(c.secondFired.WaitFor(1));
    EXPECT_EQ(c.freeResult.load(), 0);
    EXPECT_EQ(c.startResult.load(), 0);
    EXPECT_EQ(OSAK_FreeRelTimer(c.second), 0);
}

TEST_F(RelTimerStopTest, StopExHandsBackTheUserData)
{
    int user = 0;
    OSAK_RelTimerHandle h = OSAK_CreateRelTimerM(AddOne, OSAK_RELTM_ONESHOT, __LINE__, __FILE__);
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(OSAK_StartRelTimer(h, 60000, &user), 0);
    WaitForSentinel(10);  // the start has been applied
    void *back = nullptr;
    EXPECT_EQ(OSAK_StopRelTimer_SafeEx(h, nullptr, nullptr, nullptr), 22);
    EXPECT_EQ(OSAK_StopRelTimer_SafeEx(h, nullptr, nullptr, &back), 0);
    EXPECT_EQ(back, &user);
    EXPECT_EQ(OSAK_FreeRelTimer(h), 0);
}

TEST_F(RelTimerStopTest, InvalidHandlesAreRefused)
{
    OSAK_RelTimerHandle live = OSAK_CreateRelTimerM(AddOne, OSAK_RELTM_ONESHOT, __LINE__, __FILE__);
    OSAK_RelTimerHandle freed =
        OSAK_CreateRelTimerM(AddOne, OSAK_RELTM_ONESHOT, __LINE__, __FILE__);
    ASSERT_NE(live, nullptr);
    ASSERT_NE(freed, nullptr);
    ASSERT_EQ(OSAK_FreeRelTimer(freed), 0);
    uintptr_t outside = 0;
    struct Case {
        const char *what;
        OSAK_RelTimerHandle h;
    };
    const Case cases[] = {
        {"null", nullptr},
        {"outside the table", &outside},
        {"inside a slot", reinterpret_cast<char *>(live) + 1},
        {"past the table", g_szRelTimer + ulMaxReltmNum},
        {"freed", freed},
        {"free slot", g_szRelTimer + ulMaxReltmNum - 1},
    };
    Counter c;
    void *back = nullptr;
    for (const Case &k : cases) {
        OSAK_SetLastErr(0);
        EXPECT_EQ(OSAK_StartRelTimer(k.h, 10, &c), 22) << k.what;
        EXPECT_EQ(OSAK_GetLastErr(), 22) << k.what;
        EXPECT_EQ(OSAK_StopRelTimer_Safe(k.h, nullptr, nullptr), 22) << k.what;
        EXPECT_EQ(OSAK_StopRelTimer_SafeEx(k.h, nullptr, nullptr, &back), 22) << k.what;
        EXPECT_EQ(OSAK_FreeRelTimer(k.h), 22) << k.what;
    }
    EXPECT_EQ(OSAK_CreateRelTimerM(nullptr, 0, __LINE__, __FILE__), nullptr);
    EXPECT_EQ(OSAK_FreeRelTimer(live), 0);
}

TEST_F(RelTimerStopTest, LiveTimerLimit)
{
    // The table size is taken at start; changes while the thread runs are ignored.
    RelLimit limit(3);
    OSAK_RelTimerHandle h[3];
    for (OSAK_RelTimerHandle &t : h) {
        t = OSAK_CreateRelTimerM(AddOne, OSAK_RELTM_ONESHOT, __LINE__, __FILE__);
        ASSERT_NE(t, nullptr);
    }
    OSAK_TMRSetMaxReltmNum(500);
    EXPECT_EQ(ulMaxReltmNum, 3u);
    EXPECT_EQ(OSAK_CreateRelTimerM(AddOne, OSAK_RELTM_ONESHOT, __LINE__, __FILE__), nullptr);
    EXPECT_EQ(OSAK_StartRelTimer_Simple(10, AddOne, nullptr), 12);
    EXPECT_EQ(OSAK_FreeRelTimer(h[1]), 0);
    OSAK_RelTimerHandle again =
        OSAK_CreateRelTimerM(AddOne, OSAK_RELTM_ONESHOT, __LINE__, __FILE__);
    EXPECT_NE(again, nullptr);
    // Stopping the service releases every timer; its handles are refused afterwards.
    EXPECT_EQ(OSAK_StopTimerTask(), 0);
    EXPECT_EQ(g_reltmNum, 0);
    EXPECT_EQ(OSAK_FreeRelTimer(h[0]), 22);
}

struct SameTick {
    OSAK_RelTimerHandle victim = nullptr;
    OSAK_RelTimerHandle newcomer = nullptr;
    std::atomic<int> victimFires{0};
    Counter firstDone;
};
SameTick *g_sameTick = nullptr;

void VictimFired(void *)
{
    g_sameTick->victimFires++;
}
void FreeVictimAndReuseItsSlot(void *)
{
    SameTick *t = g_sameTick;
    EXPECT_EQ(OSAK_FreeRelTimer(t->victim), 0);
    // The table has two slots: the newcomer takes the one just freed.
    t->newcomer = OSAK_CreateRelTimerM(VictimFired, OSAK_RELTM_ONESHOT, __LINE__, __FILE__);
    EXPECT_EQ(t->newcomer, t->victim);
    t->firstDone.Add();
}

TEST_F(RelTimerStopTest, TimerFreedEarlierInTheSameTickDoesNotFire)
{
    // Both timers expire in the same tick, the first one's callback frees the second (and a new
    // timer takes its slot): the second must not run, although its node is still in the wheel.
    for (uint8_t mode : {OSAK_RELTM_PERIODIC, OSAK_RELTM_ONESHOT}) {
        RelLimit limit(2);
        static SameTick s_tick;  // outlives a callback racing the end of the test
        s_tick.victimFires = 0;
        g_sameTick = &s_tick;
        OSAK_RelTimerHandle first =
            OSAK_CreateRelTimerM(FreeVictimAndReuseItsSlot, OSAK_RELTM_ONESHOT, __LINE__, __FILE__);
        s_tick.victim = OSAK_CreateRelTimerM(VictimFired, mode, __LINE__, __FILE__);
        ASSERT_NE(first, nullptr);
        ASSERT_NE(s_tick.victim, nullptr);
        int before = s_tick.firstDone.Get();
        ASSERT_EQ(OSAK_StartRelTimer(first, 30, nullptr), 0);
        ASSERT_EQ(OSAK_StartRelTimer(s_tick.victim, 30, nullptr), 0);
        ASSERT_TRUE(s_tick.firstDone.WaitFor(before + 1));
        ASSERT_EQ(OSAK_FreeRelTimer(first), 0);
        WaitForSentinel(50);
        EXPECT_EQ(s_tick.victimFires.load(), 0) << "mode " << int{mode};
        EXPECT_EQ(OSAK_FreeRelTimer(s_tick.newcomer), 0);
    }
}

struct Churn {
    std::atomic<bool> stop{false};
    std::atomic<int> unexpected{0};
};

TEST_F(RelTimerStopTest, CallsRacingStopsAndRestartsAreRefusedCleanly)
{
    // Threads keep making, arming and freeing timers while the service is stopped and started
    // again under them: each call succeeds or is refused (null, 22, -1, 12), none crashes, and
    // nothing is left behind.
    Churn churn;
    auto worker = [&churn] {
        while (!churn.stop.load()) {
            OSAK_RelTimerHandle h =
                OSAK_CreateRelTimerM([](void *) {}, OSAK_RELTM_PERIODIC, __LINE__, __FILE__);
            if (h == nullptr) {
                continue;
            }
            int results[] = {OSAK_StartRelTimer(h, 10, nullptr),
                             OSAK_StopRelTimer_Safe(h, nullptr, nullptr), OSAK_FreeRelTimer(h)};
            for (int r : results) {
                if (r != 0 && r != 22) {
                    churn.unexpected++;
                }
            }
            // Self-freeing timers live until they fire: leave room for the sentinel.
            if (__atomic_load_n(&g_reltmNum, __ATOMIC_RELAXED) > 500) {
                continue;
            }
            // -1 while stopping; 12 (no slot) once stopped under it.
            int r = OSAK_StartRelTimer_Simple(
                10, [](void *) {}, nullptr);
            if (r != 0 && r != -1 && r != 12 && r != 22) {
                churn.unexpected++;
            }
        }
    };
    std::thread a(worker);
    std::thread b(worker);
    for (int i = 0; i < 20; ++i) {
        OSAK_StartTimerTask(nullptr, nullptr);
        WaitForSentinel(10);
        OSAK_StopTimerTask();
    }
    churn.stop = true;
    a.join();
    b.join();
    EXPECT_EQ(churn.unexpected.load(), 0);
    OSAK_StopTimerTask();
    EXPECT_EQ(g_reltmNum, 0);
}

TEST_F(RelTimerStopTest, SimpleTimersFreeThemselves)
{
    int32_t before = g_reltmNum;
    Counter fired;
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(OSAK_StartRelTimer_Simple(20 + 10 * i, AddOne, &fired), 0);
    }
    ASSERT_TRUE(fired.WaitFor(3));
    WaitForSentinel(30);
    EXPECT_EQ(__atomic_load_n(&g_reltmNum, __ATOMIC_RELAXED), before);
    EXPECT_EQ(fired.Get(), 3);
}

struct ThreadSeen {
    std::atomic<bool> onTimerThread{false};
    char name[32] = {0};
    Counter done;
};

void RecordThread(void *user)
{
    ThreadSeen *s = static_cast<ThreadSeen *>(user);
    s->onTimerThread = pthread_equal(pthread_self(), petimer_getTreadId()) != 0;
    pthread_getname_np(pthread_self(), s->name, sizeof(s->name));
    s->done.Add();
}

TEST_F(RelTimerStopTest, CallbacksRunOnTheTimerThread)
{
    ThreadSeen seen;
    OSAK_RelTimerHandle h =
        OSAK_CreateRelTimerM(RecordThread, OSAK_RELTM_ONESHOT, __LINE__, __FILE__);
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(OSAK_StartRelTimer(h, 10, &seen), 0);
    ASSERT_TRUE(seen.done.WaitFor(1));
    EXPECT_TRUE(seen.onTimerThread.load());
    EXPECT_STREQ(seen.name, "NUV_TIMER_TASK");
    EXPECT_EQ(OSAK_FreeRelTimer(h), 0);
}

TEST_F(RelTimerStopTest, ManyThreadsStartStopAndFreeAtOnce)
{
    // Concurrent callers only validate and post; the wheel stays consistent and every timer is
    // released by the end.
    const int kThreads = 4;
    const int kRounds = 200;
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    Counter fired;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            for (int r = 0; r < kRounds; ++r) {
                OSAK_RelTimerHandle h = OSAK_CreateRelTimerM(AddOne, r % 3, __LINE__, __FILE__);
                if (h == nullptr) {
                    failures++;
                    continue;
                }
                // A self-freeing timer may fire and be gone if this thread is held up.
                bool bMayBeGone = r % 3 == OSAK_RELTM_ONESHOT_FREE;
                if (OSAK_StartRelTimer(h, 10 + r % 40, &fired) != 0) {
                    failures++;
                }
                int ret = OSAK_StopRelTimer_Safe(h, nullptr, nullptr);
                if (ret != 0 && !(bMayBeGone && ret == 22)) {
                    failures++;
                }
                ret = OSAK_FreeRelTimer(h);
                if (ret != 0 && !(bMayBeGone && ret == 22)) {
                    failures++;
                }
            }
        });
    }
    for (std::thread &t : threads) {
        t.join();
    }
    EXPECT_EQ(failures.load(), 0);
    WaitForSentinel(60);
    EXPECT_EQ(__atomic_load_n(&g_reltmNum, __ATOMIC_RELAXED), 0);
}

}  // namespace
}  // namespace tmrtest
