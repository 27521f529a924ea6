// Signals, processes, shared-memory stubs and memory mapping. Processes are only ever
// signalled when they are this test's own children.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include "nuv_os_adapter.h"

namespace {

// Waits for the child; children bound themselves with alarm() so this always returns.
int WaitChild(pid_t child)
{
    int status = 0;
    if (OSAK_Waitpid(child, &status, 0) != child) {
        return -1;
    }
    return status;
}

TEST(SignalSets, NullSetsAreRefused)
{
    EXPECT_EQ(OSAK_SigEmptySet(nullptr), -1);
    EXPECT_EQ(OSAK_SigFillSet(nullptr), -1);
    EXPECT_EQ(OSAK_SigAddSet(nullptr, SIGUSR1), -1);
    EXPECT_EQ(OSAK_SigDelSet(nullptr, SIGUSR1), -1);
    EXPECT_EQ(OSAK_SigIsMember(nullptr, SIGUSR1), -1);
    EXPECT_EQ(OSAK_SigProcmask(SIG_BLOCK, nullptr, nullptr), -1);
    EXPECT_EQ(OSAK_PthreadSigmask(SIG_BLOCK, nullptr, nullptr), -1);
    EXPECT_EQ(OSAK_SigPending(nullptr), -1);
    EXPECT_EQ(OSAK_SigSuspend(nullptr), -1);
    int sig = 0;
    EXPECT_EQ(OSAK_SigWait(nullptr, &sig), -1);
}

TEST(SignalSets, MembersAddAndRemove)
{
    sigset_t set;
    ASSERT_EQ(OSAK_SigEmptySet(&set), 0);
    EXPECT_EQ(OSAK_SigIsMember(&set, SIGUSR1), 0);
    ASSERT_EQ(OSAK_SigAddSet(&set, SIGUSR1), 0);
    EXPECT_EQ(OSAK_SigIsMember(&set, SIGUSR1), 1);
    EXPECT_EQ(OSAK_SigIsMember(&set, SIGTERM), 0);
    ASSERT_EQ(OSAK_SigDelSet(&set, SIGUSR1), 0);
    EXPECT_EQ(OSAK_SigIsMember(&set, SIGUSR1), 0);
    ASSERT_EQ(OSAK_SigFillSet(&set), 0);
    EXPECT_EQ(OSAK_SigIsMember(&set, SIGTERM), 1);
    EXPECT_EQ(OSAK_SigAddSet(&set, 100000), -1);
}

// A blocked signal sent to this thread waits as pending until sigwait takes it.
TEST(Signals, BlockedSignalIsPendingThenWaitedFor)
{
    sigset_t set;
    sigset_t old;
    OSAK_SigEmptySet(&set);
    OSAK_SigAddSet(&set, SIGUSR1);
    ASSERT_EQ(OSAK_PthreadSigmask(SIG_BLOCK, &set, &old), 0);
    ASSERT_EQ(OSAK_PthreadKill(pthread_self(), SIGUSR1), 0);
    sigset_t pending;
    ASSERT_EQ(OSAK_SigPending(&pending), 0);
    EXPECT_EQ(OSAK_SigIsMember(&pending, SIGUSR1), 1);
    int sig = 0;
    EXPECT_EQ(OSAK_SigWait(&set, &sig), 0);
    EXPECT_EQ(sig, SIGUSR1);
    ASSERT_EQ(OSAK_SigPending(&pending), 0);
    EXPECT_EQ(OSAK_SigIsMember(&pending, SIGUSR1), 0);
    EXPECT_EQ(OSAK_SigProcmask(SIG_SETMASK, &old, nullptr), 0);
}

volatile sig_atomic_t g_caught = 0;

void OnSignal(int sig)
{
    g_caught = sig;
}

TEST(Signals, HandlersAreInstalled)
{
    g_caught = 0;
    ASSERT_EQ(OSAK_Signal(SIGUSR1, OnSignal), 0);
    ASSERT_EQ(raise(SIGUSR1), 0);
    EXPECT_EQ(g_caught, SIGUSR1);
    // SIGKILL cannot be caught; the result is 0 all the same.
    EXPECT_EQ(OSAK_Signal(SIGKILL, OnSignal), 0);

    struct sigaction act = {};
    struct sigaction old = {};
    act.sa_handler = SIG_DFL;
    ASSERT_EQ(OSAK_SigAction(SIGUSR1, &act, &old), 0);
    EXPECT_EQ(old.sa_handler, OnSignal);
}

TEST(Signals, UnsupportedWaitsReturnAtOnce)
{
    sigset_t set;
    OSAK_SigEmptySet(&set);
    siginfo_t info;
    timespec ts = {10, 0};
    EXPECT_EQ(OSAK_SigWaitInfo(&set, &info), 0);
    EXPECT_EQ(OSAK_SigTimedWait(&set, &info, &ts), 0);
    EXPECT_EQ(OSAK_SigWaitInfo(nullptr, &info), -1);
    EXPECT_EQ(OSAK_SigWaitInfo(&set, nullptr), -1);
    EXPECT_EQ(OSAK_SigTimedWait(nullptr, &info, &ts), -1);
    EXPECT_EQ(OSAK_SigTimedWait(&set, nullptr, &ts), -1);
}

TEST(Processes, ExecRunsAProgramAndWaitGivesItsStatus)
{
    struct Case {
        const char *name;
        int (*exec)(char *const argv[]);
    };
    const Case cases[] = {
        {"Execv", [](char *const argv[]) { return OSAK_Execv("/bin/sh", argv); }},
        {"Execvp", [](char *const argv[]) { return OSAK_Execvp("sh", argv); }},
    };
    for (const Case &c : cases) {
        pid_t child = OSAK_Fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            char arg0[] = "sh";
            char arg1[] = "-c";
            char arg2[] = "exit 7";
            char *argv[] = {arg0, arg1, arg2, nullptr};
            c.exec(argv);
            _exit(100);
        }
        int status = WaitChild(child);
        ASSERT_TRUE(WIFEXITED(status)) << c.name;
        EXPECT_EQ(WEXITSTATUS(status), 7) << c.name;
    }

    pid_t child = OSAK_Fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        char arg0[] = "none";
        char *argv[] = {arg0, nullptr};
        _exit(OSAK_Execv("/nonexistent/program", argv) == -1 ? 42 : 43);
    }
    int status = 0;
    ASSERT_EQ(OSAK_Wait(&status), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 42);
    EXPECT_EQ(OSAK_CreateProcess("/bin/true", nullptr), 0);
}

TEST(Processes, KillAndSigQueueReachOurChild)
{
    struct Case {
        const char *name;
        int sig;
        int (*send)(pid_t pid, int sig);
    };
    const Case cases[] = {
        {"Kill", SIGTERM, [](pid_t pid, int sig) { return OSAK_Kill(pid, sig); }},
        {"SigQueue", SIGINT,
         [](pid_t pid, int sig) {
             union sigval value;
             value.sival_int = 5;
             return OSAK_SigQueue(pid, sig, value);
         }},
    };
    for (const Case &c : cases) {
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        pid_t child = OSAK_Fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            alarm(30);  // bounds the child if the signal never comes
            signal(c.sig, SIG_DFL);
            char one = 1;
            (void)!write(ready[1], &one, 1);
            for (;;) {
                pause();
            }
        }
        close(ready[1]);
        char one = 0;
        ASSERT_EQ(read(ready[0], &one, 1), 1);  // the child has set its handler
        close(ready[0]);
        EXPECT_EQ(c.send(child, c.sig), 0) << c.name;
        int status = WaitChild(child);
        ASSERT_TRUE(WIFSIGNALED(status)) << c.name;
        EXPECT_EQ(WTERMSIG(status), c.sig) << c.name;
    }
}

// _exit skips exit handlers and leaves stdio buffers unwritten.
TEST(Processes, ExitEndsAtOnceWithoutFlushing)
{
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    pid_t child = OSAK_Fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(out[0]);
        FILE *f = fdopen(out[1], "w");
        if (f != nullptr) {
            fputs("buffered, never flushed", f);
        }
        OSAK_Exit(3);
    }
    close(out[1]);
    char buf[64];
    EXPECT_EQ(read(out[0], buf, sizeof(buf)), 0);
    close(out[0]);
    int status = WaitChild(child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 3);
}

TEST(SharedMemory, StubsAlwaysFail)
{
    EXPECT_EQ(OSAK_Ftok("/tmp", 1), -1);
    EXPECT_EQ(OSAK_Ftok(nullptr, 0), -1);
    EXPECT_EQ(OSAK_ShmGet(1234, 4096, 0600), -1);
    EXPECT_EQ(OSAK_ShmAt(1, nullptr, 0), nullptr);
    int x = 0;
    EXPECT_EQ(OSAK_ShmDt(&x), -1);
    EXPECT_EQ(OSAK_ShmCtl(1, 0, nullptr), -1);
    EXPECT_EQ(OSAK_ShmOpen("/nuv", O_RDWR, 0600), -1);
    EXPECT_EQ(OSAK_ShmUnLink("/nuv"), -1);
}

TEST(Mapping, AnonymousAndFileMappings)
{
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    void *anon =
        OSAK_MMap(nullptr, page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(anon, MAP_FAILED);
    memset(anon, 0x5A, page);
    EXPECT_EQ(static_cast<unsigned char *>(anon)[page - 1], 0x5A);
    EXPECT_EQ(OSAK_MUnMap(anon, page), 0);

    // The second page of a file, through the offset.
    FILE *f = tmpfile();
    ASSERT_NE(f, nullptr);
    std::string data(2 * page, 'a');
    data.replace(page, 6, "second");
    ASSERT_EQ(fwrite(data.data(), 1, data.size(), f), data.size());
    fflush(f);
    void *file =
        OSAK_MMapWin(nullptr, page, PROT_READ, MAP_SHARED, fileno(f), static_cast<int>(page));
    ASSERT_NE(file, MAP_FAILED);
    EXPECT_EQ(memcmp(file, "second", 6), 0);
    EXPECT_EQ(OSAK_MUnMapWin(file, page), 0);
    fclose(f);

    EXPECT_EQ(OSAK_MMap(nullptr, page, PROT_READ, MAP_SHARED, -1, 0), MAP_FAILED);
    EXPECT_EQ(OSAK_MUnMap(nullptr, page), -1);
    EXPECT_EQ(OSAK_MUnMapWin(nullptr, page), -1);
}

}  // namespace
