#include "osak_sync.h"

#include "clock_hooks.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <thread>

using nuvtest::MonotonicMs;

namespace {

struct CondFixture : testing::Test {
    void SetUp() override
    {
        ASSERT_EQ(OSAK_PthreadCondInit(&cond, nullptr), 0);
        ASSERT_EQ(pthread_mutex_init(&mutex, nullptr), 0);
    }
    void TearDown() override
    {
        EXPECT_EQ(OSAK_PthreadCondDestroy(&cond), 0);
        pthread_mutex_destroy(&mutex);
    }
    pthread_cond_t cond;
    pthread_mutex_t mutex;
};

TEST_F(CondFixture, TimedWaitTimesOutWith110)
{
    pthread_mutex_lock(&mutex);
    int64_t start = MonotonicMs();
    EXPECT_EQ(OSAK_PthreadCondTimedWait(&cond, &mutex, 250000), 110);
    EXPECT_GE(MonotonicMs() - start, 250);
    pthread_mutex_unlock(&mutex);
}

TEST_F(CondFixture, SignalAndBroadcastWakeWaiters)
{
    bool flag = false;
    int woken = 0;
    auto waiter = [&] {
        pthread_mutex_lock(&mutex);
        while (!flag) {
            if (OSAK_PthreadCondTimedWait(&cond, &mutex, 20000000) != 0) {
                break;
            }
        }
        woken += flag ? 1 : 0;
        pthread_mutex_unlock(&mutex);
    };
    std::thread a(waiter);
    std::thread b(waiter);
    pthread_mutex_lock(&mutex);
    flag = true;
    EXPECT_EQ(OSAK_PthreadCondBroadcast(&cond), 0);
    pthread_mutex_unlock(&mutex);
    a.join();
    b.join();
    EXPECT_EQ(woken, 2);

    flag = false;
    std::thread c([&] {
        pthread_mutex_lock(&mutex);
        while (!flag) {
            OSAK_PthreadCondWait(&cond, &mutex);
        }
        pthread_mutex_unlock(&mutex);
    });
    pthread_mutex_lock(&mutex);
    flag = true;
    EXPECT_EQ(OSAK_PthreadCondSignal(&cond), 0);
    pthread_mutex_unlock(&mutex);
    c.join();
}

// The monotonic clock reads just before a whole second, and the time-out brings the
// nanoseconds to exactly one second: the deadline must carry into the seconds (a deadline of
// 1000000000 ns is refused by the system) and the wait end normally with 110.
TEST_F(CondFixture, DeadlineCarriesAnExactSecond)
{
    nuvtest::ClockHooksScope hooks;
    nuvtest::ClockHooks::monoPinnedNsec = 999000000;
    pthread_mutex_lock(&mutex);
    EXPECT_EQ(OSAK_PthreadCondTimedWait(&cond, &mutex, 1000), 110);
    pthread_mutex_unlock(&mutex);
}

// The wall clock steps back an hour: a deadline taken from it would lie in the kernel's past.
TEST_F(CondFixture, TimedWaitIgnoresWallClockSteps)
{
    nuvtest::ClockHooksScope hooks;
    nuvtest::ClockHooks::realtimeShiftSec = -3600;
    pthread_mutex_lock(&mutex);
    int64_t start = MonotonicMs();
    EXPECT_EQ(OSAK_PthreadCondTimedWait(&cond, &mutex, 200000), 110);
    EXPECT_GE(MonotonicMs() - start, 200);
    pthread_mutex_unlock(&mutex);
}

TEST_F(CondFixture, RefusedArguments)
{
    EXPECT_EQ(OSAK_PthreadCondTimedWait(nullptr, &mutex, 10), -1);
    EXPECT_EQ(OSAK_PthreadCondTimedWait(&cond, nullptr, 10), -1);
    EXPECT_EQ(OSAK_PthreadCondTimedWait(&cond, &mutex, 0), -1);
    EXPECT_EQ(OSAK_PthreadCondWait(nullptr, &mutex), -1);
    EXPECT_EQ(OSAK_PthreadCondWait(&cond, nullptr), -1);
    EXPECT_EQ(OSAK_PthreadCondSignal(nullptr), -1);
    EXPECT_EQ(OSAK_PthreadCondBroadcast(nullptr), -1);
    EXPECT_EQ(OSAK_PthreadCondInit(nullptr, nullptr), -1);
    EXPECT_EQ(OSAK_PthreadCondDestroy(nullptr), -1);
}

TEST(Cond, InitWithAttributes)
{
    pthread_condattr_t attr;
    ASSERT_EQ(pthread_condattr_init(&attr), 0);
    ASSERT_EQ(pthread_condattr_setclock(&attr, CLOCK_MONOTONIC), 0);
    pthread_cond_t cond;
    pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
    ASSERT_EQ(OSAK_PthreadCondInit(&cond, &attr), 0);
    pthread_mutex_lock(&mutex);
    EXPECT_EQ(OSAK_PthreadCondTimedWait(&cond, &mutex, 1000), 110);
    pthread_mutex_unlock(&mutex);
    EXPECT_EQ(OSAK_PthreadCondDestroy(&cond), 0);
    pthread_condattr_destroy(&attr);
}

}  // namespace
