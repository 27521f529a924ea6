#include "osak_sync.h"
#include "osak_thread.h"

#include "clock_hooks.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <fcntl.h>
#include <string>
#include <thread>
#include <vector>

using nuvtest::MonotonicMs;

TEST(Semaphore, RecordLayoutAndTags)
{
    EXPECT_EQ(offsetof(OSAK_S_Sem, uiTag), 0u);
    EXPECT_GE(sizeof(OSAK_S_Sem), 36u);
    OSAK_S_Sem s;
    s.uiTag = 0;
    ASSERT_EQ(OSAK_SemInit(&s, 0, 0), 0);
    EXPECT_EQ(s.uiTag, 0x03213102u);
    EXPECT_EQ(OSAK_SemPost(&s), 0);
    EXPECT_EQ(OSAK_SemTryWait(&s), 0);
    EXPECT_EQ(OSAK_SemTryWait(&s), -1);
    EXPECT_EQ(errno, EAGAIN);
    EXPECT_EQ(OSAK_SemDestroy(&s), 0);
    EXPECT_EQ(s.uiTag, 0xFFFFFFFFu);

    OSAK_S_Sem w;
    ASSERT_EQ(OSAK_SemInitWin(&w, 0, 2), 0);
    EXPECT_EQ(w.uiTag, 0x03213102u);
    EXPECT_EQ(OSAK_SemWait(&w), 0);
    EXPECT_EQ(OSAK_SemPostWin(&w), 0);
    EXPECT_EQ(OSAK_SemWaitTimeOut(&w, 0), 0);
    EXPECT_EQ(OSAK_SemWaitTimeOut(&w, 0), 0);
    EXPECT_EQ(OSAK_SemWaitTimeOut(&w, 0), -1);
    EXPECT_EQ(OSAK_SemDestroy(&w), 0);
}

TEST(Semaphore, InitTagsEvenWhenTheSystemRefuses)
{
    OSAK_S_Sem s;
    s.uiTag = 0;
    // A value above SEM_VALUE_MAX is refused by the system.
    EXPECT_EQ(OSAK_SemInit(&s, 0, 0xFFFFFFFFu), -1);
    EXPECT_EQ(s.uiTag, 0x03213102u);
}

TEST(Semaphore, NullArgumentsAreRefused)
{
    timespec deadline{};
    EXPECT_EQ(OSAK_SemInit(nullptr, 0, 0), -1);
    EXPECT_EQ(OSAK_SemInitWin(nullptr, 0, 0), -1);
    EXPECT_EQ(OSAK_SemDestroy(nullptr), -1);
    EXPECT_EQ(OSAK_SemWait(nullptr), -1);
    EXPECT_EQ(OSAK_SemTryWait(nullptr), -1);
    EXPECT_EQ(OSAK_SemPost(nullptr), -1);
    EXPECT_EQ(OSAK_SemPostWin(nullptr), -1);
    EXPECT_EQ(OSAK_SemTimedWait(nullptr, &deadline), -1);
    EXPECT_EQ(OSAK_SemWaitTimeOut(nullptr, 10), -1);
    EXPECT_EQ(OSAK_SemClose(nullptr), -1);
    EXPECT_EQ(OSAK_SemUnLink(nullptr), -1);
    EXPECT_EQ(OSAK_SemUnLink(""), -1);
    EXPECT_EQ(OSAK_SemOpen(nullptr, O_CREAT, 0600, 0), nullptr);
    EXPECT_EQ(OSAK_SemOpen("", O_CREAT, 0600, 0), nullptr);

    OSAK_S_Sem s;
    ASSERT_EQ(OSAK_SemInit(&s, 0, 0), 0);
    EXPECT_EQ(OSAK_SemTimedWait(&s, nullptr), -1);
    // An unnamed record is not closed, a named one not destroyed.
    EXPECT_EQ(OSAK_SemClose(&s), -1);
    EXPECT_EQ(OSAK_SemDestroy(&s), 0);
}

// A time-out is waited in full and not a moment less, whatever its millisecond part.
TEST(Semaphore, WaitTimeOutWaitsTheFullTime)
{
    OSAK_S_Sem s;
    ASSERT_EQ(OSAK_SemInit(&s, 0, 0), 0);
    for (uint32_t timeout : {1u, 999u, 1500u}) {
        int64_t start = MonotonicMs();
        EXPECT_EQ(OSAK_SemWaitTimeOut(&s, timeout), -1);
        EXPECT_EQ(errno, ETIMEDOUT);
        int64_t waited = MonotonicMs() - start;
        EXPECT_GE(waited, static_cast<int64_t>(timeout)) << "time-out " << timeout;
        EXPECT_LT(waited, static_cast<int64_t>(timeout) + 5000) << "time-out " << timeout;
    }
    EXPECT_EQ(OSAK_SemDestroy(&s), 0);
}

TEST(Semaphore, WaitTimeOutReturnsWhenPosted)
{
    OSAK_S_Sem s;
    ASSERT_EQ(OSAK_SemInit(&s, 0, 0), 0);
    std::vector<std::atomic<pid_t>> waiter(1);
    int result = -2;
    int64_t returnedMs = 0;
    std::thread t([&] {
        waiter[0] = nuvtest::ThreadId();
        result = OSAK_SemWaitTimeOut(&s, 20000);
        returnedMs = MonotonicMs();
    });
    // Posted only once the waiter sleeps in its wait: the wait must end with the post, long
    // before the time-out.
    bool asleep = nuvtest::AllAsleep(waiter);
    int64_t postedMs = MonotonicMs();
    EXPECT_EQ(OSAK_SemPost(&s), 0);
    t.join();
    EXPECT_TRUE(asleep);
    EXPECT_EQ(result, 0);
    EXPECT_LT(returnedMs - postedMs, 10000);
    EXPECT_EQ(OSAK_SemDestroy(&s), 0);
}

// The wall clock steps back an hour while a thread waits 300 ms: a wait timed on the wall
// clock would end at once (its deadline already past by the kernel's clock) - ours does not.
TEST(Semaphore, WaitTimeOutIgnoresWallClockSteps)
{
    nuvtest::ClockHooksScope hooks;
    OSAK_S_Sem s;
    ASSERT_EQ(OSAK_SemInit(&s, 0, 0), 0);
    nuvtest::ClockHooks::realtimeShiftSec = -3600;
    int64_t start = MonotonicMs();
    EXPECT_EQ(OSAK_SemWaitTimeOut(&s, 300), -1);
    EXPECT_GE(MonotonicMs() - start, 300);
    EXPECT_EQ(OSAK_SemDestroy(&s), 0);
}

TEST(Semaphore, TimedWaitTakesARealTimeDeadline)
{
    OSAK_S_Sem s;
    ASSERT_EQ(OSAK_SemInit(&s, 0, 1), 0);
    timespec deadline;
    clock_gettime(CLOCK_REALTIME, &deadline);
    deadline.tv_sec += 5;
    EXPECT_EQ(OSAK_SemTimedWait(&s, &deadline), 0);
    clock_gettime(CLOCK_REALTIME, &deadline);
    deadline.tv_nsec = 0;  // already past
    EXPECT_EQ(OSAK_SemTimedWait(&s, &deadline), -1);
    EXPECT_EQ(errno, ETIMEDOUT);
    EXPECT_EQ(OSAK_SemDestroy(&s), 0);
}

// Two threads play ping-pong over two named semaphores, each thread opening the names into
// records of its own.
TEST(Semaphore, NamedAcrossTwoThreads)
{
    std::string ping = "/nuv_osak_ping_" + std::to_string(getpid());
    std::string pong = "/nuv_osak_pong_" + std::to_string(getpid());
    OSAK_SemUnLink(ping.c_str());
    OSAK_SemUnLink(pong.c_str());
    OSAK_S_Sem *myPing = OSAK_SemOpen(ping.c_str(), O_CREAT | O_EXCL, 0600, 0);
    OSAK_S_Sem *myPong = OSAK_SemOpenWin(pong.c_str(), O_CREAT | O_EXCL, 0600, 0);
    ASSERT_NE(myPing, nullptr);
    ASSERT_NE(myPong, nullptr);
    EXPECT_EQ(myPing->uiTag, 0x20131230u);
    EXPECT_NE(myPing->unSem.pstNamed, nullptr);

    int theirResult = -1;
    std::thread other([&] {
        OSAK_S_Sem *theirPing = OSAK_SemOpen(ping.c_str(), 0, 0, 0);
        OSAK_S_Sem *theirPong = OSAK_SemOpenWin(pong.c_str(), 0, 0, 0);
        if (theirPing == nullptr || theirPong == nullptr) {
            return;
        }
        theirResult = OSAK_SemPost(theirPing);
        theirResult |= OSAK_SemWaitTimeOut(theirPong, 20000);
        theirResult |= OSAK_SemPostWin(theirPing);
        theirResult |= OSAK_SemClose(theirPing) | OSAK_SemClose(theirPong);
    });
    EXPECT_EQ(OSAK_SemWaitTimeOut(myPing, 20000), 0);
    EXPECT_EQ(OSAK_SemPost(myPong), 0);
    EXPECT_EQ(OSAK_SemWait(myPing), 0);
    other.join();
    EXPECT_EQ(theirResult, 0);
    EXPECT_EQ(OSAK_SemTryWait(myPing), -1);
    EXPECT_EQ(OSAK_SemDestroy(myPing), -1);
    EXPECT_EQ(OSAK_SemClose(myPing), 0);
    EXPECT_EQ(OSAK_SemClose(myPong), 0);
    EXPECT_EQ(OSAK_SemUnLink(ping.c_str()), 0);
    EXPECT_EQ(OSAK_SemUnLink(pong.c_str()), 0);
    // Without O_CREAT a name that does not exist cannot be opened.
    EXPECT_EQ(OSAK_SemOpen(ping.c_str(), 0, 0, 0), nullptr);
    EXPECT_EQ(OSAK_SemUnLink(ping.c_str()), -1);
}
