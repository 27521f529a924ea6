// Statistics from /proc, checked against the process's own task folder, sysinfo and a
// thread that keeps one processor busy.
#include <dirent.h>
#include <sys/prctl.h>
#include <sys/sysinfo.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "nuv_os_adapter.h"
#include "test_support.h"

namespace {

// Gives the process a name of its own for the test's duration. The name in /proc/<pid>/stat
// is the main thread's, and gtest runs the tests on the main thread. Other copies of this
// test program may run at the same time, so the name carries the process id.
class ProcessName {
public:
    explicit ProcessName(const std::string &name)
    {
        prctl(PR_GET_NAME, saved_, 0, 0, 0);
        prctl(PR_SET_NAME, name.c_str(), 0, 0, 0);
    }
    ~ProcessName() { prctl(PR_SET_NAME, saved_, 0, 0, 0); }

private:
    char saved_[17] = {};
};

std::string UniqueName(const char *prefix)
{
    return prefix + std::to_string(getpid());
}

std::set<uint32_t> TaskIds()
{
    std::set<uint32_t> ids;
    DIR *dir = opendir("/proc/self/task");
    if (dir == nullptr) {
        return ids;
    }
    while (dirent *e = readdir(dir)) {
        if (e->d_name[0] >= '0' && e->d_name[0] <= '9') {
            ids.insert(static_cast<uint32_t>(std::stoul(e->d_name)));
        }
    }
    closedir(dir);
    return ids;
}

// Threads that wait until released; they hold the thread count steady. The constructor
// returns once all of them sleep: each start wakes the threads already waiting, which then
// run for a moment before they sleep again.
class IdleThreads {
public:
    explicit IdleThreads(int count) : tids_(static_cast<size_t>(count))
    {
        for (int i = 0; i < count; ++i) {
            threads_.emplace_back([this, i] {
                std::unique_lock<std::mutex> lock(mutex_);
                ++started_;
                cv_.notify_all();
                tids_[static_cast<size_t>(i)] = nuvtest::ThreadId();
                cv_.wait(lock, [this] { return release_; });
            });
        }
        {
            std::unique_lock<std::mutex> lock(mutex_);
            cv_.wait(lock, [&] { return started_ == count; });
        }
        (void)nuvtest::AllAsleep(tids_);
    }
    ~IdleThreads()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            release_ = true;
        }
        cv_.notify_all();
        for (std::thread &t : threads_) {
            t.join();
        }
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    int started_ = 0;
    bool release_ = false;
    std::vector<std::atomic<pid_t>> tids_;
    std::vector<std::thread> threads_;
};

// One thread spinning until the object goes out of scope.
class BusyThread {
public:
    BusyThread()
        : thread_([this] {
              volatile uint64_t sink = 0;
              while (!stop_.load(std::memory_order_relaxed)) {
                  sink = sink + 1;
              }
          })
    {
    }
    ~BusyThread()
    {
        stop_ = true;
        thread_.join();
    }

private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// CPU time of this whole process, in microseconds.
int64_t ProcessCpuUs()
{
    timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

int ProcessorCount()
{
    // The "cpuN" lines of /proc/stat: the processors the totals are summed over.
    FILE *f = fopen("/proc/stat", "r");
    int count = 0;
    char line[512];
    while (f != nullptr && fgets(line, sizeof(line), f) != nullptr) {
        if (strncmp(line, "cpu", 3) == 0 && line[3] >= '0' && line[3] <= '9') {
            ++count;
        }
    }
    if (f != nullptr) {
        fclose(f);
    }
    return count > 0 ? count : 1;
}

uint32_t SumForName(const OSAK_S_ProcStat *list, uint32_t count, const std::string &name,
                    int *found)
{
    uint32_t sum = 0;
    *found = 0;
    for (uint32_t i = 0; i < count; ++i) {
        if (name == list[i].acName) {
            sum += list[i].uiValue;
            ++*found;
        }
    }
    return sum;
}

TEST(ProcThreads, ListMatchesTheTaskFolder)
{
    NUV_SKIP_WHEN_EMULATED("/proc shows the emulator's own threads and names");
    ProcessName name(UniqueName("nuvthr"));
    IdleThreads idle(3);
    // The sanitizers may start threads of their own; the list is compared with the task
    // folder read around the call, retried if the two readings differ.
    for (int attempt = 0; attempt < 5; ++attempt) {
        std::set<uint32_t> before = TaskIds();
        uint32_t count = 0;
        OSAK_S_ThreadStat *list = nullptr;
        ASSERT_EQ(OSAK_OS_GetProcThread(UniqueName("nuvthr").c_str(), &count, &list), 0u);
        std::set<uint32_t> after = TaskIds();
        if (before != after) {
            OSAK_MemFreeD(list, __LINE__, __FILE__);
            continue;
        }
        ASSERT_NE(list, nullptr);
        EXPECT_GE(before.size(), 4u);
        EXPECT_EQ(count, before.size());
        EXPECT_EQ(list[0].uiId, static_cast<uint32_t>(getpid()));
        EXPECT_EQ(list[0].iState, OSAK_THREAD_RUNNING);  // this thread, reading /proc
        std::set<uint32_t> listed;
        int sleeping = 0;
        for (uint32_t i = 0; i < count; ++i) {
            listed.insert(list[i].uiId);
            sleeping += list[i].iState == OSAK_THREAD_SLEEPING ? 1 : 0;
        }
        EXPECT_EQ(listed, before);
        EXPECT_GE(sleeping, 3);
        OSAK_MemFreeD(list, __LINE__, __FILE__);
        return;
    }
    FAIL() << "the thread count never held still";
}

TEST(ProcThreads, LongNameMatchesOnTheFifteenCharactersKept)
{
    NUV_SKIP_WHEN_EMULATED("/proc shows the emulator's own threads and names");
    // The first 15 characters carry the process id, so they are this process's own.
    std::string full = UniqueName("nl") + std::string(20, 'x');
    full.resize(20);
    ProcessName name(full.substr(0, 15));
    uint32_t count = 0;
    OSAK_S_ThreadStat *list = nullptr;
    ASSERT_EQ(OSAK_OS_GetProcThread(full.c_str(), &count, &list), 0u);
    ASSERT_GE(count, 1u);
    EXPECT_EQ(list[0].uiId, static_cast<uint32_t>(getpid()));
    OSAK_MemFreeD(list, __LINE__, __FILE__);

    // A shorter name is not a prefix match.
    EXPECT_EQ(OSAK_OS_GetProcThread(full.substr(0, 10).c_str(), &count, &list), 2u);
}

TEST(ProcThreads, UnknownNameAndNullArguments)
{
    std::string missing = "nuvnone" + std::to_string(getpid());
    uint32_t count = 0;
    OSAK_S_ThreadStat *list = nullptr;
    ::testing::internal::CaptureStdout();
    uint32_t ret = OSAK_OS_GetProcThread(missing.c_str(), &count, &list);
    fflush(stdout);
    std::string printed = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(ret, 2u);
    EXPECT_EQ(printed, "Can not find this process: ," + missing + " \n");
    EXPECT_EQ(list, nullptr);

    EXPECT_EQ(OSAK_OS_GetProcThread(nullptr, &count, &list), 3u);
    EXPECT_EQ(OSAK_OS_GetProcThread("x", nullptr, &list), 3u);
    EXPECT_EQ(OSAK_OS_GetProcThread("x", &count, nullptr), 3u);
}

TEST(ProcCpu, BusyThreadRaisesTheRates)
{
    NUV_SKIP_WHEN_EMULATED("/proc shows the emulator's own process name and threads");
    ProcessName name(UniqueName("nuvcpu"));
    const int cpus = ProcessorCount();

    uint32_t count = 0;
    OSAK_S_ProcStat *list = nullptr;
    ASSERT_EQ(OSAK_OS_GetCPUBusyRate(&count, &list), 0u);
    int found = 0;
    uint32_t idleRate = SumForName(list, count, UniqueName("nuvcpu"), &found);
    EXPECT_EQ(found, 1);
    for (uint32_t i = 0; i < count; ++i) {
        EXPECT_LE(list[i].uiValue, 10000u) << list[i].acName;
    }
    OSAK_MemFreeD(list, __LINE__, __FILE__);

    // One spinning thread is worth up to 10000 / processors for this process; on a loaded
    // machine it gets less. The kernel's own clock of this process's CPU time over the same
    // second says how much it got: the rate must match that, within half either way and a
    // clock tick of the /proc counters.
    BusyThread busy;
    list = nullptr;
    int64_t cpuUs = ProcessCpuUs();
    int64_t wallUs = nuvtest::MonotonicUs();
    ASSERT_EQ(OSAK_OS_GetCPUBusyRate(&count, &list), 0u);
    cpuUs = ProcessCpuUs() - cpuUs;
    wallUs = nuvtest::MonotonicUs() - wallUs;
    uint32_t busyRate = SumForName(list, count, UniqueName("nuvcpu"), &found);
    EXPECT_EQ(found, 1);
    OSAK_MemFreeD(list, __LINE__, __FILE__);
    const int64_t used = cpuUs * 10000 / (wallUs * cpus);
    const int64_t tick = 10000 / (sysconf(_SC_CLK_TCK) * cpus) + 1;
    EXPECT_GT(busyRate, idleRate);
    EXPECT_GE(int64_t{busyRate}, used / 2 - tick) << "CPU used: " << used;
    EXPECT_LE(int64_t{busyRate}, used * 3 / 2 + tick) << "CPU used: " << used;

    uint32_t all = 0;
    cpuUs = ProcessCpuUs();
    ASSERT_EQ(OSAK_OS_GetCPUBusyRateAll(&all), 0u);
    cpuUs = ProcessCpuUs() - cpuUs;
    EXPECT_GE(int64_t{all}, cpuUs * 10000 / (wallUs * cpus) / 2 - tick);
    EXPECT_LE(all, 10000u);
}

TEST(ProcCpu, NullArguments)
{
    uint32_t count = 0;
    OSAK_S_ProcStat *list = nullptr;
    EXPECT_EQ(OSAK_OS_GetCPUBusyRateAll(nullptr), 3u);
    EXPECT_EQ(OSAK_OS_GetCPUBusyRate(nullptr, &list), 3u);
    EXPECT_EQ(OSAK_OS_GetCPUBusyRate(&count, nullptr), 3u);
}

TEST(ProcMem, TotalsAgreeWithSysinfoAndListTheProcess)
{
    NUV_SKIP_WHEN_EMULATED(
        "/proc shows the emulator's own memory and name, and its sysinfo "
        "cuts the totals to 32 bits");
    ProcessName name(UniqueName("nuvmem"));
    uint32_t total = 0;
    uint32_t free = 0;
    uint32_t count = 0;
    OSAK_S_ProcStat *list = nullptr;
    ASSERT_EQ(OSAK_OS_GetMEMAllocRate(&total, &free, &count, &list), 0u);
    struct sysinfo si;
    ASSERT_EQ(sysinfo(&si), 0);
    EXPECT_EQ(static_cast<uint64_t>(total),
              static_cast<uint64_t>(si.totalram) * si.mem_unit / 1024);
    EXPECT_GT(free, 0u);
    EXPECT_LE(free, total);
    ASSERT_NE(list, nullptr);
    int found = 0;
    uint32_t figure = SumForName(list, count, UniqueName("nuvmem"), &found);
    EXPECT_EQ(found, 1);
    EXPECT_GT(figure, 0u);
    OSAK_MemFreeD(list, __LINE__, __FILE__);
}

TEST(ProcMem, ListStillHeldIsRefused)
{
    uint32_t total = 0;
    uint32_t free = 0;
    uint32_t count = 0;
    OSAK_S_ProcStat held = {};
    OSAK_S_ProcStat *list = &held;
    ::testing::internal::CaptureStdout();
    uint32_t ret = OSAK_OS_GetMEMAllocRate(&total, &free, &count, &list);
    fflush(stdout);
    std::string printed = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(ret, 3u);
    EXPECT_EQ(list, &held);
    EXPECT_EQ(printed, "(null),(null) \n");
    list = nullptr;
    EXPECT_EQ(OSAK_OS_GetMEMAllocRate(nullptr, &free, &count, &list), 3u);
    EXPECT_EQ(OSAK_OS_GetMEMAllocRate(&total, nullptr, &count, &list), 3u);
    EXPECT_EQ(OSAK_OS_GetMEMAllocRate(&total, &free, nullptr, &list), 3u);
    EXPECT_EQ(OSAK_OS_GetMEMAllocRate(&total, &free, &count, nullptr), 3u);
}

}  // namespace
