#ifndef MSG_TEST_UTIL_H_
#define MSG_TEST_UTIL_H_

// Helpers of the bus tests: a monitor on its own thread, modules and dispatch threads that end
// with their scope, captured log lines, payload patterns and checksums.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "msg_internal.h"
#include "nuv_msg.h"
#include "nuv_test_files.h"

namespace msgtest {

using nuvtest::Counter;
using nuvtest::Eventually;

constexpr uint32_t kDefaultConfig[MSG_CFG_NUM] = {16, 16, 12, 16, 32, 16384, 1024, 16, 10, 60000};

// Under ThreadSanitizer or an emulator the long runs take fewer rounds.
inline bool Slow()
{
#if defined(__SANITIZE_THREAD__)
    return true;
#else
    const char *e = getenv("NUV_EMULATED");
    return e != nullptr && e[0] == '1';
#endif
}

inline pid_t ThreadId()
{
    return static_cast<pid_t>(syscall(SYS_gettid));
}

// Waits until the thread whose kernel id will be stored in tid sleeps in a wait (its state in
// /proc is 'S'); false when the bound passes first.
inline bool WaitAsleep(const std::atomic<pid_t> &tid)
{
    return Eventually([&tid] {
        pid_t t = tid.load();
        if (t == 0) {
            return false;
        }
        std::string stat = nuvtest::ReadFile("/proc/self/task/" + std::to_string(t) + "/stat");
        size_t close = stat.rfind(')');
        return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'S';
    });
}

// The bus's log lines, captured while a LogCapture lives.
struct LogLine {
    uint32_t level;
    uint32_t code;
    std::string text;
};
class LogCapture {
public:
    // Starts empty: the lines of an earlier capture in the process are dropped.
    LogCapture()
    {
        {
            std::lock_guard<std::mutex> lock(Mutex());
            Store().clear();
        }
        OSAK_MSG_RegMsgLog(&LogCapture::Hook);
    }
    ~LogCapture() { OSAK_MSG_RegMsgLog(nullptr); }
    static std::vector<LogLine> Lines()
    {
        std::lock_guard<std::mutex> lock(Mutex());
        return Store();
    }
    static bool Has(uint32_t code, const std::string &text)
    {
        for (const LogLine &l : Lines()) {
            if (l.code == code && l.text == text) {
                return true;
            }
        }
        return false;
    }

private:
    static std::mutex &Mutex()
    {
        static std::mutex m;
        return m;
    }
    static std::vector<LogLine> &Store()
    {
        static std::vector<LogLine> lines;
        return lines;
    }
    static void Hook(uint32_t level, uint32_t code, const char *, uint32_t, const char *text)
    {
        std::lock_guard<std::mutex> lock(Mutex());
        Store().push_back({level, code, text});
    }
};

// The monitor, running OSAK_MSGP_Main on a thread of its own from construction to destruction.
class Monitor {
public:
    Monitor()
    {
        m_thread = std::thread([this] { m_result = OSAK_MSGP_Main(); });
        m_running = Eventually([] { return OSAK_MSGP_IsRuning() == 1; });
    }
    ~Monitor() { Stop(); }
    Monitor(const Monitor &) = delete;
    Monitor &operator=(const Monitor &) = delete;

    bool Running() const { return m_running; }
    void Stop()
    {
        if (!m_thread.joinable()) {
            return;
        }
        if (m_running) {
            EXPECT_EQ(OSAK_MSGP_Uninit(), 0u);
        }
        m_thread.join();
        EXPECT_EQ(m_result.load(), 0u);
    }

private:
    std::thread m_thread;
    std::atomic<uint32_t> m_result{0};
    bool m_running = false;
};

// A module of this process for the scope.
class Module {
public:
    explicit Module(const char *name, uint32_t bytes = 0xFFFF, uint32_t count = 1024) : m_name(name)
    {
        m_result = OSAK_MSG_Init(name, bytes, count);
    }
    ~Module()
    {
        if (m_result == 0) {
            EXPECT_EQ(OSAK_MSG_DestroyByName(m_name.c_str()), 0u) << m_name;
        }
    }
    Module(const Module &) = delete;
    Module &operator=(const Module &) = delete;

    uint32_t Result() const { return m_result; }
    const char *Name() const { return m_name.c_str(); }

private:
    std::string m_name;
    uint32_t m_result;
};

// A thread that dispatches a module's messages, as a media thread does, until stopped: it
// registers kWakeMid, and the stop posts one message there so that the blocking receive ends.
constexpr uint32_t kWakeMid = 0xFFFF;
class Dispatcher {
public:
    explicit Dispatcher(const char *name) : m_name(name)
    {
        EXPECT_EQ(OSAK_MSG_RegisterMIDByName(name, kWakeMid, &Dispatcher::Wake), 0u);
        m_thread = std::thread([this] {
            while (!m_stop.load()) {
                uint32_t r = OSAK_MSG_GetAndDispatchByName(m_name.c_str(), 0);
                if (r != 0 && r != OSAK_MSG_ERR_NO_MSG) {
                    m_errors.fetch_add(1);
                }
            }
        });
    }
    ~Dispatcher() { Stop(); }
    Dispatcher(const Dispatcher &) = delete;
    Dispatcher &operator=(const Dispatcher &) = delete;

    void Stop()
    {
        if (!m_thread.joinable()) {
            return;
        }
        m_stop.store(true);
        uint32_t word = 0;
        EXPECT_EQ(OSAK_MSG_AsynSend(&word, sizeof(word), m_name.c_str(), 0, m_name.c_str(),
                                    kWakeMid, 4, nullptr),
                  0u);
        m_thread.join();
        OSAK_MSG_UnRegMIDByName(m_name.c_str(), kWakeMid);
    }
    int Errors() const { return m_errors.load(); }

private:
    static uint32_t Wake(MSG_S_Block *) { return 0; }
    std::string m_name;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_errors{0};
};

// How long a request that should end is waited for before the test ends it.
constexpr auto kHang = std::chrono::seconds(10);

// Waits for a request that should end. When it does not, destroys the requesting module, whose
// queue goes with it, which ends the wait, and fails: false.
template <class T>
bool EndsOrIsEnded(std::future<T> &request, const char *requester)
{
    if (request.wait_for(kHang) == std::future_status::ready) {
        return true;
    }
    ADD_FAILURE() << "the request still waits";
    OSAK_MSG_DestroyByName(requester);
    request.wait();
    return false;
}

// A fixture with a running monitor; checks that every queue and the area are gone after it.
class BusTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_monitor.reset(new Monitor);
        ASSERT_TRUE(m_monitor->Running());
    }
    void TearDown() override
    {
        m_monitor.reset();
        EXPECT_EQ(__atomic_load_n(&g_msg_curnum, __ATOMIC_ACQUIRE), 0u);
        EXPECT_EQ(g_stShareMem.ulState, 0u);
        EXPECT_EQ(g_stShareMem.pBlock, nullptr);
        OSAK_MSGSetMaxConfigArray(kDefaultConfig);
    }
    // Stops the monitor and starts it again with another configuration.
    void Restart(const uint32_t *config)
    {
        m_monitor.reset();
        ASSERT_EQ(OSAK_MSGSetMaxConfigArray(config), 0u);
        m_monitor.reset(new Monitor);
        ASSERT_TRUE(m_monitor->Running());
    }
    std::unique_ptr<Monitor> m_monitor;
};

// The MID slot of a module's entry that holds the MID, or -1.
inline int EntryMid(const char *name, uint32_t mid)
{
    MSG_S_ShmHead *shm = msg_GetShm();
    MSG_S_AppEntry *entry = msg_findProc(shm, name);
    if (entry == nullptr) {
        return -1;
    }
    const uint32_t *mids =
        reinterpret_cast<const uint32_t *>(reinterpret_cast<uint8_t *>(shm) + entry->ulMidOffset);
    for (uint32_t k = 0; k < entry->ulMidNum; ++k) {
        if (mids[k] == mid) {
            return static_cast<int>(k);
        }
    }
    return -1;
}

// Messages waiting in the queue of a module (0 when it has none).
inline uint64_t QueuedIn(const char *name)
{
    MSG_S_AppEntry *entry = msg_findProc(msg_GetShm(), name);
    MSG_S_QueueStat st = {};
    if (entry == nullptr || OSAK_MsgCtl(entry->iQueueID, OSAK_IPC_STAT, &st) != 0) {
        return 0;
    }
    return st.ullMsgs;
}

// A payload whose bytes depend on a seed and their position.
inline std::vector<uint8_t> Pattern(size_t n, uint32_t seed)
{
    std::vector<uint8_t> v(n);
    uint32_t x = seed * 2654435761u + 1;
    for (size_t i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345u;
        v[i] = static_cast<uint8_t>(x >> 16);
    }
    return v;
}

// FNV-1a over the bytes.
inline uint32_t Checksum(const uint8_t *p, size_t n)
{
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < n; ++i) {
        h = (h ^ p[i]) * 16777619u;
    }
    return h;
}

inline std::string PayloadOf(const MSG_S_Block *b)
{
    return std::string(reinterpret_cast<const char *>(MSG_BLOCK_DATA(b)), b->ulLength);
}

}  // namespace msgtest

#endif
