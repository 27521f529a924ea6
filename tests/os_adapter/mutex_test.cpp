#include "osak_sync.h"
#include "osak_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <thread>
#include <vector>

TEST(Mutex, RecordLayout)
{
    EXPECT_EQ(sizeof(OSAK_S_Mutex), 72u);
    EXPECT_EQ(offsetof(OSAK_S_Mutex, uiInitTag1), 64u);
    EXPECT_EQ(offsetof(OSAK_S_Mutex, uiInitTag2), 68u);
    OSAK_S_Mutex m = OSAK_MUTEX_INITIALIZER;
    EXPECT_EQ(m.uiInitTag1, 0xABBABEEFu);
    EXPECT_EQ(m.uiInitTag2, 0xCDDCCDCFu);
    for (unsigned char b : m.unLock.aucArea) {
        EXPECT_EQ(b, 0);
    }
}

TEST(Mutex, StaticRecordIsSetUpByFirstLockOnly)
{
    for (bool useTry : {false, true}) {
        OSAK_S_Mutex m = OSAK_MUTEX_INITIALIZER;
        EXPECT_EQ(useTry ? OSAK_MutexTryLock(&m) : OSAK_MutexLock(&m), 0);
        EXPECT_EQ(m.uiInitTag1, 0xFFFFFFFFu);
        EXPECT_EQ(m.uiInitTag2, 0xFFFFFFFFu);
        EXPECT_EQ(OSAK_MutexUnLock(&m), 0);
        // A second lock finds the tags done and does not initialise the mutex again; a
        // default mutex held by us reports busy to a try from another thread.
        EXPECT_EQ(OSAK_MutexLock(&m), 0);
        int other = -1;
        std::thread t([&] { other = OSAK_MutexTryLock(&m); });
        t.join();
        EXPECT_EQ(other, EBUSY);
        EXPECT_EQ(OSAK_MutexUnLock(&m), 0);
        EXPECT_EQ(OSAK_MutexDestroy(&m), 0);
    }
}

TEST(Mutex, ExplicitRecordsKeepTheirTags)
{
    OSAK_S_Mutex m;
    m.uiInitTag1 = 0x11111111u;
    m.uiInitTag2 = 0x22222222u;
    ASSERT_EQ(OSAK_MutexInit(&m, nullptr), 0);
    EXPECT_EQ(OSAK_MutexLock(&m), 0);
    EXPECT_EQ(OSAK_MutexUnLock(&m), 0);
    EXPECT_EQ(m.uiInitTag1, 0x11111111u);
    EXPECT_EQ(m.uiInitTag2, 0x22222222u);
    EXPECT_EQ(OSAK_MutexDestroy(&m), 0);
}

TEST(Mutex, RecursiveMayBeRetakenByItsOwner)
{
    OSAK_S_Mutex m;
    ASSERT_EQ(OSAK_MutexInitRecursive(&m), 0);
    EXPECT_EQ(OSAK_MutexLock(&m), 0);
    EXPECT_EQ(OSAK_MutexLock(&m), 0);
    EXPECT_EQ(OSAK_MutexTryLock(&m), 0);
    int other = -1;
    std::thread t([&] { other = OSAK_MutexTryLock(&m); });
    t.join();
    EXPECT_EQ(other, EBUSY);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(OSAK_MutexUnLock(&m), 0);
    }
    EXPECT_EQ(OSAK_MutexDestroy(&m), 0);
}

TEST(Mutex, NullRecordsAreRefused)
{
    EXPECT_EQ(OSAK_MutexInit(nullptr, nullptr), -1);
    EXPECT_EQ(OSAK_MutexInitRecursive(nullptr), -1);
    EXPECT_EQ(OSAK_MutexDestroy(nullptr), -1);
    EXPECT_EQ(OSAK_MutexLock(nullptr), -1);
    EXPECT_EQ(OSAK_MutexTryLock(nullptr), -1);
    EXPECT_EQ(OSAK_MutexUnLock(nullptr), -1);
}

// Many threads take a fresh static record at the same moment: the lazy set-up must happen
// exactly once, and the lock must then give mutual exclusion.
TEST(Mutex, ConcurrentFirstLockOfStaticRecord)
{
    for (int round = 0; round < 20; ++round) {
        OSAK_S_Mutex shared = OSAK_MUTEX_INITIALIZER;
        std::atomic<int> ready{0};
        int counter = 0;
        constexpr int kThreads = 8;
        constexpr int kIncrements = 200;
        std::vector<std::thread> threads;
        for (int i = 0; i < kThreads; ++i) {
            threads.emplace_back([&] {
                ++ready;
                while (ready.load() < kThreads) {
                }
                for (int k = 0; k < kIncrements; ++k) {
                    ASSERT_EQ(OSAK_MutexLock(&shared), 0);
                    ++counter;
                    ASSERT_EQ(OSAK_MutexUnLock(&shared), 0);
                }
            });
        }
        for (auto &t : threads) {
            t.join();
        }
        EXPECT_EQ(counter, kThreads * kIncrements);
        EXPECT_EQ(OSAK_MutexDestroy(&shared), 0);
    }
}

TEST(RWLock, ReadersShareWritersExclude)
{
    pthread_rwlock_t lock;
    ASSERT_EQ(NUV_Pthread_RWLock_Init(&lock, nullptr), 0);
    ASSERT_EQ(NUV_Pthread_RWLock_RDLock(&lock), 0);
    int tryRead = -1;
    int tryWrite = -1;
    std::thread t([&] {
        tryRead = NUV_Pthread_RWLock_TryRDLock(&lock);
        if (tryRead == 0) {
            NUV_Pthread_RWLock_UnLock(&lock);
        }
        tryWrite = NUV_Pthread_RWLock_TryWRLock(&lock);
    });
    t.join();
    EXPECT_EQ(tryRead, 0);
    EXPECT_EQ(tryWrite, EBUSY);
    EXPECT_EQ(NUV_Pthread_RWLock_UnLock(&lock), 0);

    ASSERT_EQ(NUV_Pthread_RWLock_WRLock(&lock), 0);
    std::thread t2([&] { tryRead = NUV_Pthread_RWLock_TryRDLock(&lock); });
    t2.join();
    EXPECT_EQ(tryRead, EBUSY);
    EXPECT_EQ(NUV_Pthread_RWLock_UnLock(&lock), 0);
    EXPECT_EQ(NUV_Pthread_RWLock_TryWRLock(&lock), 0);
    EXPECT_EQ(NUV_Pthread_RWLock_UnLock(&lock), 0);
    EXPECT_EQ(NUV_Pthread_RWLock_Destroy(&lock), 0);
    EXPECT_EQ(NUV_Pthread_RWLock_RDLock(nullptr), EINVAL);
}
