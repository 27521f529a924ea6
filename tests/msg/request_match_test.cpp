// A thread's requests and their answers: the answers of one thread's requests share their
// queue types, and each request takes its own by message id. A request made by a handler
// inside another request of the thread leaves the outer one's answer for it; a request's
// time-out is one deadline from its start, whatever arrives meanwhile; a requester whose own
// module is destroyed while it waits ends at once as a module not created.
#include <chrono>
#include <future>

#include "msg_test_util.h"

// Its own namespace: the test files compile several to a unit.
namespace requestmatch {
namespace {

using msgtest::BusTest;
using msgtest::Module;
using Clock = std::chrono::steady_clock;

constexpr uint32_t kOuterMid = 1;
constexpr uint32_t kInnerMid = 2;
constexpr uint32_t kOuterTag = 0x0111;
constexpr uint32_t kInnerTag = 0x0222;

uint32_t TagOf(const MSG_S_Block *m)
{
    uint32_t tag = 0;
    memcpy(&tag, MSG_BLOCK_DATA(m), sizeof(tag));
    return tag;
}

using msgtest::QueuedIn;

// "own", whose MID 1 handles the outer requests, and another module, whose MID 2 handles the
// inner ones, for the scope.
class TwoModules {
public:
    TwoModules(const char *other, OSAK_MSG_ProcFun outer, OSAK_MSG_ProcFun inner)
        : m_own("own"), m_other(other)
    {
        EXPECT_EQ(m_own.Result(), 0u);
        EXPECT_EQ(m_other.Result(), 0u);
        EXPECT_EQ(OSAK_MSG_RegisterMIDByName("own", kOuterMid, outer), 0u);
        EXPECT_EQ(OSAK_MSG_RegisterMIDByName(other, kInnerMid, inner), 0u);
    }

private:
    Module m_own;
    Module m_other;
};

// The outer handler answers its request (on the context, or on a clone), then makes a request
// of its own to the inner target; what the inner request returned and the tag of its answer
// are kept.
struct Nested {
    bool onClone = false;
    const char *innerTarget = "own";
    uint32_t innerResult = 1;
    uint32_t innerTag = 0;
} g_nested;

uint32_t AnswerInner(MSG_S_Block *m)
{
    uint32_t tag = kInnerTag;
    EXPECT_EQ(OSAK_MSG_SendResp(m, &tag, sizeof(tag), 0), 0u);
    return 0;
}

uint32_t AnswerThenAsk(MSG_S_Block *m)
{
    uint32_t tag = kOuterTag;
    if (g_nested.onClone) {
        MSG_S_Block *clone = nullptr;
        EXPECT_EQ(OSAK_MSG_CloneCtxt(m, &clone), 0u);
        EXPECT_EQ(OSAK_MSG_SendResp(clone, &tag, sizeof(tag), 0), 0u);
        EXPECT_EQ(OSAK_MSG_ReleaseCtxt(clone), 0u);
    } else {
        EXPECT_EQ(OSAK_MSG_SendResp(m, &tag, sizeof(tag), 0), 0u);
    }
    uint32_t word = 0;
    MSG_S_Block *resp = nullptr;
    g_nested.innerResult = OSAK_MSG_SynSend(&word, sizeof(word), "own", 0, g_nested.innerTarget,
                                            kInnerMid, 5000, &resp);
    g_nested.innerTag = resp != nullptr ? TagOf(resp) : 0;
    if (resp != nullptr) {
        OSAK_MSG_SynRespFree(resp);
    }
    return 0;
}

// A request to the own module, whose handler runs on the requesting thread, answers and then
// asks the own module or another one's thread: each request gets its own answer, and nothing
// is left in the queue.
TEST_F(BusTest, RequestInsideAHandlerLeavesTheOuterAnswer)
{
    TwoModules modules("srv", AnswerThenAsk, AnswerInner);
    ASSERT_EQ(OSAK_MSG_RegisterMIDByName("own", kInnerMid, AnswerInner), 0u);
    msgtest::Dispatcher dispatch("srv");
    struct Case {
        const char *what;
        bool onClone;
        const char *innerTarget;
    } cases[] = {
        {"answered, then a request to the own module", false, "own"},
        {"answered, then a request through another module's queue", false, "srv"},
        {"answered on a clone, then a request to the own module", true, "own"},
        {"answered on a clone, then a request through another module's queue", true, "srv"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        g_nested = Nested{c.onClone, c.innerTarget, 1, 0};
        uint32_t word = 0;
        MSG_S_Block *resp = nullptr;
        ASSERT_EQ(OSAK_MSG_SynSend(&word, sizeof(word), "own", 0, "own", kOuterMid, 5000, &resp),
                  0u);
        EXPECT_EQ(g_nested.innerResult, 0u);
        EXPECT_EQ(g_nested.innerTag, kInnerTag) << "the inner request's own answer";
        ASSERT_NE(resp, nullptr) << "the outer answer stayed for the outer request";
        EXPECT_EQ(TagOf(resp), kOuterTag);
        EXPECT_EQ(OSAK_MSG_SynRespFree(resp), 0u);
        EXPECT_EQ(QueuedIn("own"), 0u) << "no answer left behind";
    }
}

// A gate that a handler waits at (bounded), opened by the test.
struct Gate {
    std::mutex mutex;
    std::condition_variable cond;
    bool open = false;
    void Wait()
    {
        std::unique_lock<std::mutex> lock(mutex);
        cond.wait_for(lock, std::chrono::seconds(10), [this] { return open; });
    }
    void Open()
    {
        std::lock_guard<std::mutex> lock(mutex);
        open = true;
        cond.notify_all();
    }
};

Gate g_slowGate;
msgtest::Counter g_slowEntered;

// Answers once the gate opens: a handler that takes longer than the request waits.
uint32_t AnswerLate(MSG_S_Block *m)
{
    g_slowEntered.Add();
    g_slowGate.Wait();
    uint32_t tag = kInnerTag;
    OSAK_MSG_SendResp(m, &tag, sizeof(tag), 0);
    return 0;
}

// Set by the outer handler: how long its 100 ms request to the slow handler took, and what it
// returned.
std::atomic<int64_t> g_innerMs{-1};
std::atomic<uint32_t> g_innerResult{0};

// The outer handler keeps a clone of its request, whose acknowledgement another thread sends
// again and again while the handler's own request waits: acknowledgements of the thread's
// outer request keep coming into the queue the inner request waits in.
MSG_S_Block *g_outerClone = nullptr;
msgtest::Counter g_cloned;
std::atomic<bool> g_innerDone{false};

uint32_t AskTheSlowOne(MSG_S_Block *m)
{
    EXPECT_EQ(OSAK_MSG_CloneCtxt(m, &g_outerClone), 0u);
    g_cloned.Add();
    uint32_t word = 0;
    const auto start = Clock::now();
    g_innerResult.store(
        OSAK_MSG_SynSend(&word, sizeof(word), "own", 0, "slow", kInnerMid, 100, nullptr));
    g_innerMs.store(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
    g_innerDone.store(true);
    return 0;
}

TEST_F(BusTest, TimeOutIsADeadlineWhateverArrivesMeanwhile)
{
    TwoModules modules("slow", AskTheSlowOne, AnswerLate);
    auto slowDispatch =
        std::async(std::launch::async, [] { return OSAK_MSG_GetAndDispatchByName("slow", 0); });
    // The stream: an acknowledgement of the outer request every 2 ms until the inner request
    // ended, or for 3 s at most.
    std::thread stream([] {
        if (!g_cloned.WaitFor(1)) {
            return;
        }
        const auto end = Clock::now() + std::chrono::seconds(3);
        while (!g_innerDone.load() && Clock::now() < end) {
            Msg_SynAck(g_outerClone, 0);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    uint32_t word = 0;
    EXPECT_EQ(OSAK_MSG_SynSend(&word, sizeof(word), "own", 0, "own", kOuterMid, 5000, nullptr), 0u);
    stream.join();
    EXPECT_EQ(g_innerResult.load(), OSAK_MSG_ERR_TIMEOUT);
    // 100 ms and a tick, judged loosely for a loaded machine: well under the stream's 3 s.
    EXPECT_LT(g_innerMs.load(), 1500) << "the time-out restarted";
    EXPECT_GE(g_innerMs.load(), 90);
    EXPECT_EQ(OSAK_MSG_ReleaseCtxt(g_outerClone), 0u);
    EXPECT_TRUE(g_slowEntered.WaitFor(1));
    g_slowGate.Open();
    ASSERT_EQ(slowDispatch.wait_for(msgtest::kHang), std::future_status::ready);
    EXPECT_EQ(slowDispatch.get(), 0u);
    EXPECT_EQ(QueuedIn("own"), 0u) << "the late answer and the acknowledgements taken away";
}

// A request waits in the queue of "srv", which nobody dispatches, while its requester's own
// module is destroyed: it ends at once with 0x8016801A, whatever its time-out.
TEST_F(BusTest, RequesterDestroyedWhileItWaitsEndsAtOnce)
{
    Module srv("srv");
    ASSERT_EQ(srv.Result(), 0u);
    for (uint32_t timeOut : {0u, 3000u}) {
        SCOPED_TRACE("time-out " + std::to_string(timeOut));
        ASSERT_EQ(OSAK_MSG_Init("req", 0xFFFF, 64), 0u);
        std::promise<Clock::time_point> destroyed;
        auto request = std::async(std::launch::async, [timeOut] {
            uint32_t word = 0;
            MSG_S_Block *resp = reinterpret_cast<MSG_S_Block *>(1);
            uint32_t r = OSAK_MSG_SynSend(&word, sizeof(word), "req", 0, "srv", 1, timeOut, &resp);
            EXPECT_EQ(resp, nullptr);
            return std::make_pair(r, Clock::now());
        });
        ASSERT_TRUE(msgtest::Eventually([] { return QueuedIn("srv") == 1; }));
        const auto start = Clock::now();
        ASSERT_EQ(OSAK_MSG_DestroyByName("req"), 0u);
        ASSERT_EQ(request.wait_for(msgtest::kHang), std::future_status::ready);
        auto ended = request.get();
        EXPECT_EQ(ended.first, OSAK_MSG_ERR_NOT_INIT) << std::hex << ended.first;
        EXPECT_LT(
            std::chrono::duration_cast<std::chrono::milliseconds>(ended.second - start).count(),
            2000)
            << "ended by the destruction, not by a time-out";
        // The request left in the queue is dropped by the next dispatch (its requester gone).
        OSAK_MSG_GetAndDispatchByName("srv", 1);
    }
}

}  // namespace
}  // namespace requestmatch
