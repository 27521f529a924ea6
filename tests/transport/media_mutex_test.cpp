// MediaMutex and MediaLocker: recursion, release on scope exit, fresh locks for copies and a
// destructor that waits for the holder.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "../os_adapter/test_support.h"
#include "media_mutex.h"

namespace {

// True when another thread can take and release the mutex within the bound.
bool FreeForOthers(MediaMutex &m)
{
    auto taken = std::async(std::launch::async, [&m] {
        m.Lock();
        m.Unlock();
    });
    return taken.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
}

TEST(MediaMutexTest, LockedTwiceOnOneThreadIsFreeAfterTwoUnlocks)
{
    MediaMutex m;
    m.Lock();
    m.Lock();
    m.Unlock();
    m.Unlock();
    EXPECT_TRUE(FreeForOthers(m));
}

TEST(MediaMutexTest, NestedLockersReleaseOnEveryExit)
{
    MediaMutex m;
    auto nested = [&m](int depth, auto &self) -> int {
        MediaLocker lock(m);
        if (depth == 0) {
            return 0;  // early return through three lockers
        }
        return self(depth - 1, self) + 1;
    };
    EXPECT_EQ(nested(2, nested), 2);
    EXPECT_TRUE(FreeForOthers(m));
}

TEST(MediaMutexTest, CopyHasItsOwnLock)
{
    MediaMutex original;
    MediaLocker held(original);
    MediaMutex copy(original);
    EXPECT_TRUE(FreeForOthers(copy));
}

TEST(MediaMutexTest, DestructorWaitsForTheHolder)
{
    auto *m = new MediaMutex;
    std::promise<void> held;
    std::promise<void> release;
    std::atomic<bool> released{false};
    std::thread holder([&] {
        m->Lock();
        held.set_value();
        release.get_future().wait();
        released = true;
        m->Unlock();
    });
    held.get_future().wait();

    std::atomic<pid_t> destroyerTid{0};
    std::atomic<bool> destroyed{false};
    std::atomic<bool> releasedFirst{false};
    std::thread destroyer([&] {
        destroyerTid = nuvtest::ThreadId();
        delete m;
        releasedFirst = released.load();
        destroyed = true;
    });
    // The destroyer must be blocked inside the destructor before the holder lets go.
    std::vector<std::atomic<pid_t>> tids(1);
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (destroyerTid.load() == 0 && std::chrono::steady_clock::now() < end) {
        std::this_thread::yield();
    }
    tids[0] = destroyerTid.load();
    ASSERT_TRUE(nuvtest::AllAsleep(tids));
    EXPECT_FALSE(destroyed.load());

    release.set_value();
    holder.join();
    destroyer.join();
    EXPECT_TRUE(destroyed.load());
    EXPECT_TRUE(releasedFirst.load());
}

}  // namespace
