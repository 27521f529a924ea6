#include "osak_sync.h"
#include "osak_thread.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include "nuv_test_files.h"

namespace {

// Joins a thread, giving up after the bound so that a thread that fails to end fails the test
// instead of hanging it.
int JoinWithin(pthread_t thread, void **result, int seconds)
{
    timespec deadline;
    clock_gettime(CLOCK_REALTIME, &deadline);
    deadline.tv_sec += seconds;
    return pthread_timedjoin_np(thread, result, &deadline);
}

void *Double(void *arg)
{
    long v = reinterpret_cast<long>(arg);
    return reinterpret_cast<void *>(v * 2);
}

struct Blocker {
    OSAK_S_Sem started;
    OSAK_S_Sem never;
    bool passed = false;  // set only if the thread got past its wait
};

// Waits on a semaphore that nobody posts: only cancellation ends this thread.
void *BlockForever(void *arg)
{
    Blocker *b = static_cast<Blocker *>(arg);
    OSAK_SemPost(&b->started);
    OSAK_SemWait(&b->never);
    b->passed = true;
    return arg;
}

// Starts a thread that blocks forever (through the adapter, or directly when bForeign),
// cancels it, and expects it to end with a null result without getting past its wait.
void ExpectCancelEndsBlockedThread(bool bForeign)
{
    Blocker b;
    ASSERT_EQ(OSAK_SemInit(&b.started, 0, 0), 0);
    ASSERT_EQ(OSAK_SemInit(&b.never, 0, 0), 0);
    pthread_t t;
    if (bForeign) {
        ASSERT_EQ(pthread_create(&t, nullptr, BlockForever, &b), 0);
    } else {
        ASSERT_EQ(OSAK_PthreadCreate(&t, nullptr, BlockForever, &b), 0);
    }
    ASSERT_EQ(OSAK_SemWaitTimeOut(&b.started, 30000), 0);
    EXPECT_EQ(OSAK_PthreadCancel(t), 0);
    void *result = reinterpret_cast<void *>(1);
    ASSERT_EQ(JoinWithin(t, &result, 30), 0);
    EXPECT_EQ(result, nullptr);
    EXPECT_FALSE(b.passed);
    OSAK_SemDestroy(&b.started);
    OSAK_SemDestroy(&b.never);
}

void *ExitWithNull(void *arg)
{
    bool *passed = static_cast<bool *>(arg);
    OSAK_PthreadExit(nullptr);
    *passed = true;  // never reached
    return arg;
}

void *ExitWithValue(void *)
{
    OSAK_PthreadExit(reinterpret_cast<void *>(0x1234));
}

void *ReportName(void *arg)
{
    char *name = static_cast<char *>(arg);
    OSAK_PthreadSetName("nuv-worker");
    prctl(PR_GET_NAME, reinterpret_cast<unsigned long>(name), 0, 0, 0);
    return nullptr;
}

void *ReportSelf(void *arg)
{
    pthread_t *out = static_cast<pthread_t *>(arg);
    pthread_t viaPointer{};
    pthread_t returned = NUV_GetPthreadSelf(&viaPointer);
    out[0] = OSAK_PthreadSelf();
    out[1] = nuv_PthreadSelf();
    out[2] = returned;
    out[3] = viaPointer;
    return nullptr;
}

}  // namespace

TEST(Thread, CreateRunsEntryWithItsArgument)
{
    pthread_t t;
    ASSERT_EQ(OSAK_PthreadCreate(&t, nullptr, Double, reinterpret_cast<void *>(21)), 0);
    void *result = nullptr;
    ASSERT_EQ(JoinWithin(t, &result, 30), 0);
    EXPECT_EQ(reinterpret_cast<long>(result), 42);

    pthread_attr_t attr;
    ASSERT_EQ(OSAK_PthreadAttrInit(&attr), 0);
    ASSERT_EQ(OSAK_PthreadCreateID(&t, reinterpret_cast<void *>(0x99), &attr, Double,
                                   reinterpret_cast<void *>(5)),
              0);
    ASSERT_EQ(JoinWithin(t, &result, 30), 0);
    EXPECT_EQ(reinterpret_cast<long>(result), 10);
    EXPECT_EQ(OSAK_PthreadAttrDestroy(&attr), 0);
}

TEST(Thread, CreateRefusesNullHandleOrEntry)
{
    pthread_t t{};
    EXPECT_EQ(OSAK_PthreadCreate(nullptr, nullptr, Double, nullptr), -1);
    EXPECT_EQ(OSAK_PthreadCreate(&t, nullptr, nullptr, nullptr), -1);
    EXPECT_EQ(OSAK_PthreadCreateID(nullptr, nullptr, nullptr, Double, nullptr), -1);
    EXPECT_EQ(OSAK_Pthread_FuncAddSignal(nullptr), reinterpret_cast<void *>(-1L));
}

// The system cannot give a thread a stack of half the address space: its error number comes
// back, and the start block the thread never saw is released (LeakSanitizer checks).
TEST(Thread, CreateFailurePassesTheSystemResult)
{
    NUV_SKIP_WHEN_EMULATED("the emulator gives a thread a stack of half the address space");
    pthread_attr_t attr;
    ASSERT_EQ(pthread_attr_init(&attr), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attr, (SIZE_MAX / 2) & ~static_cast<size_t>(0xFFFFF)), 0);
    pthread_t t{};
    EXPECT_EQ(OSAK_PthreadCreate(&t, &attr, Double, nullptr), EAGAIN);
    pthread_attr_destroy(&attr);
}

TEST(Thread, CancelEndsABlockedThreadWithNullResult)
{
    ExpectCancelEndsBlockedThread(false);
}

// A thread the adapter did not start has no landing place of its own; once the handler is in
// place the signal still ends it with a null result.
TEST(Thread, CancelEndsAForeignThread)
{
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "ends the thread with pthread_exit inside the handler, which "
                    "ThreadSanitizer reports as signal-unsafe";
#endif
    ExpectCancelEndsBlockedThread(true);
}

TEST(Thread, ExitEndsTheThreadEvenWithNullResult)
{
    bool passed = false;
    pthread_t t;
    ASSERT_EQ(OSAK_PthreadCreate(&t, nullptr, ExitWithNull, &passed), 0);
    void *result = reinterpret_cast<void *>(1);
    ASSERT_EQ(JoinWithin(t, &result, 30), 0);
    EXPECT_EQ(result, nullptr);
    EXPECT_FALSE(passed);

    ASSERT_EQ(OSAK_PthreadCreate(&t, nullptr, ExitWithValue, nullptr), 0);
    ASSERT_EQ(JoinWithin(t, &result, 30), 0);
    EXPECT_EQ(result, reinterpret_cast<void *>(0x1234));
}

// The cancellation handler, called in a thread the adapter started, ends the thread for the
// cancellation signal only; for any other it returns and the thread runs on to its own result.
TEST(Thread, ExitActionIgnoresOtherSignals)
{
    struct Run {
        int signal;
        bool ends;
        bool past = false;  // set when the thread got past the handler
    };
    Run runs[] = {
        {0, false}, {SIGUSR1, false}, {SIGTERM, false}, {SIGALRM, false}, {SIGUSR2, true}};
    for (Run &run : runs) {
        pthread_t t;
        ASSERT_EQ(OSAK_PthreadCreate(
                      &t, nullptr,
                      [](void *arg) -> void * {
                          Run *r = static_cast<Run *>(arg);
                          OSAK_Pthread_ExitAction(r->signal);
                          r->past = true;
                          return arg;
                      },
                      &run),
                  0);
        void *result = reinterpret_cast<void *>(1);
        ASSERT_EQ(JoinWithin(t, &result, 30), 0) << run.signal;
        EXPECT_EQ(result, run.ends ? nullptr : &run) << run.signal;
        EXPECT_EQ(run.past, !run.ends) << run.signal;
    }
}

TEST(Thread, DetachedThreadRunsToItsEnd)
{
    OSAK_S_Sem done;
    ASSERT_EQ(OSAK_SemInit(&done, 0, 0), 0);
    pthread_t t;
    ASSERT_EQ(OSAK_PthreadCreate(
                  &t, nullptr,
                  [](void *arg) -> void * {
                      OSAK_PthreadDetach(OSAK_PthreadSelf());
                      OSAK_SemPost(static_cast<OSAK_S_Sem *>(arg));
                      return nullptr;
                  },
                  &done),
              0);
    EXPECT_EQ(OSAK_SemWaitTimeOut(&done, 30000), 0);
    OSAK_SemDestroy(&done);
}

TEST(Thread, NameAndIdentity)
{
    char name[32] = {0};
    pthread_t t;
    ASSERT_EQ(OSAK_PthreadCreate(&t, nullptr, ReportName, name), 0);
    ASSERT_EQ(JoinWithin(t, nullptr, 30), 0);
    EXPECT_STREQ(name, "nuv-worker");
    EXPECT_EQ(OSAK_PthreadSetName(nullptr), -1);

    pthread_t seen[4];
    ASSERT_EQ(OSAK_PthreadCreate(&t, nullptr, ReportSelf, seen), 0);
    ASSERT_EQ(JoinWithin(t, nullptr, 30), 0);
    for (pthread_t s : seen) {
        EXPECT_TRUE(pthread_equal(s, t));
    }
    EXPECT_TRUE(pthread_equal(NUV_GetPthreadSelf(nullptr), pthread_self()));
    EXPECT_EQ(OSAK_GetPID(), getpid());
}

TEST(Thread, CancelStateAndTypeAreNotSupported)
{
    int old = 0;
    testing::internal::CaptureStdout();
    EXPECT_EQ(OSAK_PthreadSetCancelState(0, &old), -1);
    EXPECT_EQ(OSAK_PthreadSetCancelType(0, &old), -1);
    EXPECT_EQ(OSAK_PthreadSetCancelState(0, nullptr), -1);
    EXPECT_EQ(OSAK_PthreadSetCancelType(0, nullptr), -1);
    fflush(stdout);
    std::string out = testing::internal::GetCapturedStdout();
    // One note per call that passed an out pointer: "[file][line]Waiting for solution...".
    size_t first = out.find("]Waiting for solution...\n");
    ASSERT_NE(first, std::string::npos) << out;
    EXPECT_NE(out.find("]Waiting for solution...\n", first + 1), std::string::npos) << out;
    EXPECT_EQ(out.rfind("[osak_thread.cpp][", 0), 0u) << out;
    size_t lines = 0;
    for (char c : out) {
        lines += c == '\n' ? 1 : 0;
    }
    EXPECT_EQ(lines, 2u);
}

TEST(ThreadAttr, SupportedOperationsReachTheAttributes)
{
    pthread_attr_t attr;
    ASSERT_EQ(OSAK_PthreadAttrInit(&attr), 0);
    EXPECT_EQ(OSAK_PthreadAttrSetdetachstate(&attr, PTHREAD_CREATE_DETACHED), 0);
    int state = 0;
    pthread_attr_getdetachstate(&attr, &state);
    EXPECT_EQ(state, PTHREAD_CREATE_DETACHED);

    EXPECT_EQ(OSAK_PthreadAttrSetSchedpolicy(&attr, SCHED_RR), 0);
    int policy = -1;
    EXPECT_EQ(OSAK_PthreadAttrGetSchedpolicy(&attr, &policy), 0);
    EXPECT_EQ(policy, SCHED_RR);

    sched_param in{};
    in.sched_priority = OSAK_SchedGetPriorityMin(SCHED_RR);
    EXPECT_EQ(OSAK_PthreadAttrSetSchedparam(&attr, &in), 0);
    sched_param out{};
    EXPECT_EQ(OSAK_PthreadAttrGetSchedparam(&attr, &out), 0);
    EXPECT_EQ(out.sched_priority, in.sched_priority);

    EXPECT_EQ(OSAK_PthreadAttrSetscope(&attr, PTHREAD_SCOPE_SYSTEM), 0);
    EXPECT_EQ(OSAK_PthreadAttrSetStacksize(&attr, 256 * 1024), 0);
    size_t stack = 0;
    EXPECT_EQ(OSAK_PthreadAttrGetStacksize(&attr, &stack), 0);
    EXPECT_EQ(stack, 256u * 1024u);
    EXPECT_EQ(OSAK_PthreadAttrSetStacksize(&attr, 1), EINVAL);

    EXPECT_EQ(OSAK_SchedGetPriorityMax(SCHED_FIFO), sched_get_priority_max(SCHED_FIFO));
    EXPECT_EQ(OSAK_SchedGetPriorityMin(SCHED_FIFO), sched_get_priority_min(SCHED_FIFO));
    EXPECT_EQ(OSAK_SchedGetPriorityMax(12345), -1);
    EXPECT_EQ(OSAK_PthreadAttrDestroy(&attr), 0);
}

TEST(ThreadAttr, NullAndUnsupportedOperations)
{
    pthread_attr_t attr;
    ASSERT_EQ(pthread_attr_init(&attr), 0);
    int v = 7;
    size_t size = 0;
    sched_param p{};
    void *addr = nullptr;
    EXPECT_EQ(OSAK_PthreadAttrInit(nullptr), -1);
    EXPECT_EQ(OSAK_PthreadAttrDestroy(nullptr), -1);
    EXPECT_EQ(OSAK_PthreadAttrSetdetachstate(nullptr, 0), -1);
    EXPECT_EQ(OSAK_PthreadAttrGetSchedpolicy(nullptr, &v), -1);
    EXPECT_EQ(OSAK_PthreadAttrGetSchedpolicy(&attr, nullptr), -1);
    EXPECT_EQ(OSAK_PthreadAttrSetSchedpolicy(nullptr, SCHED_OTHER), -1);
    EXPECT_EQ(OSAK_PthreadAttrGetSchedparam(nullptr, &p), -1);
    EXPECT_EQ(OSAK_PthreadAttrGetSchedparam(&attr, nullptr), -1);
    EXPECT_EQ(OSAK_PthreadAttrSetSchedparam(nullptr, &p), -1);
    EXPECT_EQ(OSAK_PthreadAttrSetSchedparam(&attr, nullptr), -1);
    EXPECT_EQ(OSAK_PthreadAttrSetscope(nullptr, 0), -1);
    EXPECT_EQ(OSAK_PthreadAttrGetStacksize(nullptr, &size), -1);
    EXPECT_EQ(OSAK_PthreadAttrGetStacksize(&attr, nullptr), -1);
    EXPECT_EQ(OSAK_PthreadAttrSetStacksize(nullptr, 65536), -1);

    // Inherit-scheduling: accepted but never applied; nothing is written.
    EXPECT_EQ(OSAK_PthreadAttrGetInheritsched(&attr, &v), 0);
    EXPECT_EQ(v, 7);
    EXPECT_EQ(OSAK_PthreadAttrGetInheritsched(nullptr, &v), -1);
    EXPECT_EQ(OSAK_PthreadAttrGetInheritsched(&attr, nullptr), -1);
    EXPECT_EQ(OSAK_PthreadAttrSetInheritsched(&attr, PTHREAD_EXPLICIT_SCHED), 0);
    EXPECT_EQ(OSAK_PthreadAttrSetInheritsched(nullptr, 0), -1);
    EXPECT_EQ(OSAK_PthreadAttrGetStackAddr(&attr, &addr), -1);
    EXPECT_EQ(OSAK_PthreadAttrSetStackAddr(&attr, &v), -1);
    pthread_attr_destroy(&attr);
}

TEST(Priority, ProcessPriorityQueriesAndChanges)
{
    errno = 0;
    int now = OSAK_GetPriority(PRIO_PROCESS, 0);
    ASSERT_EQ(errno, 0);
    EXPECT_EQ(NUV_GetPriority(PRIO_PROCESS, 0), now);
    // Raising the nice value is always allowed; set it back where privilege allows.
    EXPECT_EQ(OSAK_SetPriority(PRIO_PROCESS, 0, now), 0);
    EXPECT_EQ(NUV_SetPriority(PRIO_PROCESS, 0, now), 0);
    EXPECT_EQ(OSAK_SetPriority(12345, 0, 0), -1);
    EXPECT_EQ(NUV_GetPriority(12345, 0), -1);
}

TEST(Sleep, SleepFunctionsReturnAfterSleeping)
{
    timespec a, b;
    clock_gettime(CLOCK_MONOTONIC, &a);
    EXPECT_EQ(OSAK_SleepMs(20), 0);
    EXPECT_EQ(OSAK_USleep(5000), 0);
    EXPECT_EQ(OSAK_Sleep(0), 0u);
    clock_gettime(CLOCK_MONOTONIC, &b);
    int64_t ms = (b.tv_sec - a.tv_sec) * 1000 + (b.tv_nsec - a.tv_nsec) / 1000000;
    EXPECT_GE(ms, 25);
}
