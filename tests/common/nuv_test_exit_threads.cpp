// Linked into every test program (nuv_add_gtest): after the last test's teardown the process must
// be down to its main thread. LeakSanitizer stops every thread when the process exits, and a
// thread still starting or ending then makes it crash on a loaded machine after every test
// passed; a thread of the layer still running at that point means a teardown that did not
// join what it started.
//
// The timer thread is the one thread the layer starts for the whole process and leaves to the
// process to stop (the bus monitor, the video service and the first timer start it; no library
// stops it, as other users' timers run on it): here the program stops it, as a host does at its
// end, through OSAK_StopTimerTask when the program has the OS adapter loaded.
//
// Under the user-mode emulator the process also lists the emulator's own threads: there the
// threads listed before the first test are the ones that may stay. Under ThreadSanitizer its own
// thread may stay too.

#include "nuv_test_exit_threads.h"

#include <dlfcn.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "nuv_test_files.h"
#include "process_counts.h"

namespace {

// How long a thread the teardown joined may still be listed (process_counts.h).
constexpr int kSettleMs = 5000;

bool (*g_foreign)(const std::string &) = nullptr;

class ExitThreads : public ::testing::Environment {
public:
    ExitThreads() : m_before(proccount::ThreadNames()) {}

    void TearDown() override
    {
        using StopTimerTask = int (*)();
        if (auto stop =
                reinterpret_cast<StopTimerTask>(dlsym(RTLD_DEFAULT, "OSAK_StopTimerTask"))) {
            stop();
        }
        // Natively only the main thread may stay; under the emulator, what was there at the start.
        std::vector<std::string> allowed =
            nuvtest::Emulated() ? m_before : std::vector<std::string>{MainThreadName()};
#if defined(__SANITIZE_THREAD__)
        // ThreadSanitizer's own thread, started with the first thread and named as the main one.
        allowed.push_back(MainThreadName());
#endif
        std::vector<std::string> left;
        proccount::ThreadsSettle(
            [&](const std::vector<std::string> &names) {
                left = Unexpected(names, allowed);
                return left.empty();
            },
            nullptr, kSettleMs);
        if (!left.empty()) {
            std::string list;
            for (const std::string &name : left) {
                list += " \"" + name + "\"";
            }
            ADD_FAILURE() << "threads left after the last test's teardown:" << list
                          << " (a test's teardown must join the threads it started)";
        }
    }

private:
    static std::string MainThreadName()
    {
        const std::string comm =
            nuvtest::ReadFile("/proc/self/task/" + std::to_string(getpid()) + "/comm");
        return comm.substr(0, comm.find('\n'));
    }

    // The names beyond the allowed ones and the foreign ones.
    static std::vector<std::string> Unexpected(const std::vector<std::string> &names,
                                               std::vector<std::string> allowed)
    {
        std::vector<std::string> left;
        for (const std::string &name : names) {
            auto it = std::find(allowed.begin(), allowed.end(), name);
            if (it != allowed.end()) {
                allowed.erase(it);
            } else if (g_foreign == nullptr || !g_foreign(name)) {
                left.push_back(name);
            }
        }
        return left;
    }

    const std::vector<std::string> m_before;
};

::testing::Environment *const g_exitThreads = ::testing::AddGlobalTestEnvironment(new ExitThreads);

}  // namespace

void nuvtest::LeaveOutThreadsAtExit(bool (*foreign)(const std::string &name))
{
    g_foreign = foreign;
}
