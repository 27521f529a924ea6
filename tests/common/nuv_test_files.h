#ifndef NUV_TEST_FILES_H_
#define NUV_TEST_FILES_H_

// Files, scratch folders, shell commands, counters and bounded waits for the test programs of
// every library.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace nuvtest {

// Every bounded wait of the tests ends after this long, loaded machine or not.
constexpr int kBoundMs = 20000;

// A counter that threads bump and tests wait on.
class Counter {
public:
    void Add(int n = 1)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_count += n;
        m_cond.notify_all();
    }
    int Get()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_count;
    }
    // True when the count reached n within the bound.
    bool WaitFor(int n, int timeoutMs = kBoundMs)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_cond.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                               [&] { return m_count >= n; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cond;
    int m_count = 0;
};

// Polls a condition that another thread makes true; false when the bound passes first.
inline bool Eventually(const std::function<bool()> &cond, int timeoutMs = kBoundMs)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!cond()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        std::this_thread::yield();
    }
    return true;
}

// A fresh folder under the system's temporary folder, removed with its content at the end.
// A death test's child that leaves through exit() destroys neither its locals nor its fixture:
// the folders its process made go at its exit all the same, after the exit handlers of the
// libraries it started (registered later, they run first). A forked child leaves its parent's.
class ScratchDir {
public:
    ScratchDir()
    {
        std::string templ = std::string(P_tmpdir) + "/nuv_test_XXXXXX";
        char *made = mkdtemp(&templ[0]);
        EXPECT_NE(made, nullptr);
        path_ = made != nullptr ? templ : "";
        if (!path_.empty()) {
            std::lock_guard<std::mutex> lock(Left().mutex);
            Left().paths[path_] = getpid();
        }
    }
    ~ScratchDir()
    {
        std::error_code ec;
        if (!path_.empty()) {
            std::filesystem::remove_all(path_, ec);
            std::lock_guard<std::mutex> lock(Left().mutex);
            Left().paths.erase(path_);
        }
    }
    ScratchDir(const ScratchDir &) = delete;
    ScratchDir &operator=(const ScratchDir &) = delete;

    const std::string &Path() const { return path_; }
    std::string operator/(const std::string &leaf) const { return path_ + "/" + leaf; }

private:
    // The folders not yet removed and the process that made each; never destroyed, since the
    // exit handler that reads it runs after the static objects' destructors.
    struct Folders {
        std::mutex mutex;
        std::map<std::string, pid_t> paths;
    };
    static Folders &Left()
    {
        static Folders *folders = [] {
            auto *made = new Folders;
            atexit(RemoveLeft);
            return made;
        }();
        return *folders;
    }
    static void RemoveLeft()
    {
        Folders &folders = Left();
        // A forked child may have been made while another thread held the lock.
        std::unique_lock<std::mutex> lock(folders.mutex, std::try_to_lock);
        if (!lock.owns_lock()) {
            return;
        }
        for (const auto &[path, maker] : folders.paths) {
            if (maker == getpid()) {
                std::error_code ec;
                std::filesystem::remove_all(path, ec);
            }
        }
    }

    std::string path_;
};

// The whole file as bytes; empty when it cannot be read.
inline std::string ReadFile(const std::string &path)
{
    std::string data;
    FILE *f = fopen(path.c_str(), "rb");
    if (f == nullptr) {
        return data;
    }
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof(buf), f)) > 0) {
        data.append(buf, n);
    }
    fclose(f);
    return data;
}

// Replaces the file's content with the bytes given; fails the test when it cannot.
inline void WriteFile(const std::string &path, const std::string &data)
{
    FILE *f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    EXPECT_EQ(fwrite(data.data(), 1, data.size(), f), data.size()) << path;
    EXPECT_EQ(fclose(f), 0) << path;
}

// Runs a shell command and returns what it wrote to standard output (bytes). *pStatus, when
// given, receives the command's status from pclose, or -1 when it could not be started.
inline std::string RunCommand(const std::string &command, int *pStatus = nullptr)
{
    std::string out;
    FILE *p = popen(command.c_str(), "r");
    if (p == nullptr) {
        if (pStatus != nullptr) {
            *pStatus = -1;
        }
        return out;
    }
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof(buf), p)) > 0) {
        out.append(buf, n);
    }
    int status = pclose(p);
    if (pStatus != nullptr) {
        *pStatus = status;
    }
    return out;
}

// The names a shared library defines in its dynamic symbol table (`nm -D --defined-only`),
// which is what callers link against. *pStatus, when given, receives nm's status.
inline std::set<std::string> DynamicSymbols(const std::string &library, int *pStatus = nullptr)
{
    std::istringstream lines(RunCommand("nm -D --defined-only '" + library + "'", pStatus));
    std::set<std::string> names;
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string addr, type, name;
        if (!(fields >> addr >> type >> name)) {
            continue;
        }
#if defined(__clang__)
        // clang's sanitizer build leaves some standard-library templates out of line (weak, in
        // namespace std) where g++ inlines them; g++'s builds hold every export list exactly.
        if (type == "W" && (name.rfind("_ZSt", 0) == 0 || name.rfind("_ZNSt", 0) == 0 ||
                            name.rfind("_ZNKSt", 0) == 0)) {
            continue;
        }
#endif
        names.insert(name);
    }
    return names;
}

// Compiles a source for 32-bit ARM as C and as C++ (syntax only), so that the layout
// assertions of the headers it includes are checked for armhf; skips the test when the cross
// compiler is not installed.
inline void ExpectCompilesForArmhf(const std::string &includeDir, const std::string &source,
                                   const std::string &moreIncludeDir = "")
{
    int found = -1;
    RunCommand("command -v arm-linux-gnueabihf-g++ >/dev/null 2>&1", &found);
    if (found != 0) {
        GTEST_SKIP() << "no arm-linux-gnueabihf-g++";
    }
    for (const char *language : {"c", "c++"}) {
        std::string cmd = "arm-linux-gnueabihf-g++ -fsyntax-only -Wall -Wextra -x " +
                          std::string(language) + " -I'" + includeDir + "'" +
                          (moreIncludeDir.empty() ? "" : " -I'" + moreIncludeDir + "'") + " '" +
                          source + "' 2>&1";
        int status = -1;
        std::string out = RunCommand(cmd, &status);
        EXPECT_EQ(status, 0) << cmd << "\n" << out;
    }
}

// A cross build runs its programs through the user-mode emulator (NUV_EMULATOR, empty in a
// native build). A program of ours that a test starts goes through it too; the machine's own
// tools (python3, tshark, nm) do not.
inline std::string OwnProgramCommand(const std::string &program)
{
    const std::string emulator = NUV_EMULATOR;
    return emulator.empty() ? program : emulator + " " + program;
}

// The argument list that starts a program of ours with posix_spawn or execv: the emulator
// first when there is one. The pointers live as long as the strings given.
inline std::vector<char *> OwnProgramArgv(std::vector<std::string> &args)
{
    static std::string emulator = NUV_EMULATOR;
    std::vector<char *> argv;
    if (!emulator.empty()) {
        argv.push_back(&emulator[0]);
    }
    for (std::string &a : args) {
        argv.push_back(&a[0]);
    }
    argv.push_back(nullptr);
    return argv;
}

// Death tests from here on start their child as a new run of the program (the "threadsafe"
// style: the layer's threads make a bare fork unsafe), through the emulator when there is one:
// GoogleTest execs the program itself, which the machine cannot run in a cross build.
inline void ThreadsafeDeathTests()
{
    ::testing::GTEST_FLAG(death_test_style) = "threadsafe";
    const std::string emulator = NUV_EMULATOR;
    if (!emulator.empty()) {
        std::vector<std::string> args = ::testing::internal::GetArgvs();
        args.insert(args.begin(), emulator);
        ::testing::internal::SetInjectableArgvs(args);
    }
}

// A user who may write a file shared with a group but does not own it: uid and gid 1000, with
// the supplementary group 3000.
constexpr uid_t kOtherUid = 1000;
constexpr gid_t kOtherGid = 1000;
constexpr gid_t kSharedGid = 3000;

// Runs body in a child process (of a root test) that has become that user, bounded by an
// alarm; the child's wait status (its exit status is body's result, 2 when it could not become
// the user), or -1 when no child could be made.
inline int RunAsOtherUser(const std::function<int()> &body)
{
    const pid_t child = fork();
    if (child < 0) {
        return -1;
    }
    if (child == 0) {
        alarm(60);
        const gid_t groups[] = {kSharedGid};
        if (setgroups(1, groups) != 0 || setgid(kOtherGid) != 0 || setuid(kOtherUid) != 0) {
            _exit(2);
        }
        _exit(body());
    }
    int status = -1;
    return waitpid(child, &status, 0) == child ? status : -1;
}

// True when the run says the tests run under user-mode emulation (NUV_EMULATED=1).
inline bool Emulated()
{
    const char *v = getenv("NUV_EMULATED");
    return v != nullptr && strcmp(v, "1") == 0;
}

}  // namespace nuvtest

// Skips, under ThreadSanitizer, a test whose forked child starts threads (the layer's file
// writers do): ThreadSanitizer ends such a child when the test process had threads of its own
// at the fork. The other builds run it.
#if defined(__SANITIZE_THREAD__)
#define NUV_SKIP_THREADS_IN_A_FORKED_CHILD()                                                    \
    GTEST_SKIP() << "not under ThreadSanitizer: a child forked from a threaded process cannot " \
                    "start threads there"
#else
#define NUV_SKIP_THREADS_IN_A_FORKED_CHILD() \
    do {                                     \
    } while (0)
#endif

// Skips a test that user-mode emulation cannot honour, naming what the emulator changes.
#define NUV_SKIP_WHEN_EMULATED(reason)                                   \
    do {                                                                 \
        if (nuvtest::Emulated()) {                                       \
            GTEST_SKIP() << "not under user-mode emulation: " << reason; \
        }                                                                \
    } while (0)

#endif
