// Synchronous requests whose destination goes away while they wait: they end at once with
// "destination not found", whatever their time-out, and an answer that still comes afterwards
// is never taken for a later request's.
#include <algorithm>
#include <future>
#include <map>

#include "msg_test_util.h"

namespace {

using msgtest::BusTest;
using msgtest::Module;
using Clock = std::chrono::steady_clock;

// How soon after its destination went a request must end: generous for a loaded machine, yet
// well inside the 3000 ms time-out it is tried with.
constexpr auto kSoon = std::chrono::milliseconds(2000);
using msgtest::EndsOrIsEnded;
using msgtest::kHang;

using msgtest::QueuedIn;

// A request from "req" to "peer", whose module nobody dispatches, and "peer" destroyed before,
// while or after the request is put into its queue.
TEST_F(BusTest, RequestEndsAtOnceWhenItsDestinationIsDestroyed)
{
    enum When { kBefore, kWhile, kAfter };
    const char *const kWhen[] = {"before", "while", "after"};
    for (uint32_t timeoutMs : {0u, 3000u}) {
        for (When when : {kBefore, kWhile, kAfter}) {
            SCOPED_TRACE(std::string("time-out ") + std::to_string(timeoutMs) + " ms, destroyed " +
                         kWhen[when] + " the request is queued");
            ASSERT_EQ(OSAK_MSG_Init("req", 0xFFFF, 64), 0u);
            ASSERT_EQ(OSAK_MSG_Init("peer", 0xFFFF, 64), 0u);
            std::atomic<bool> go{false};
            Clock::time_point sent;
            auto request = std::async(std::launch::async, [&go, &sent, timeoutMs] {
                msgtest::Eventually([&go] { return go.load(); });
                sent = Clock::now();
                uint32_t word = 1;
                uint32_t r =
                    OSAK_MSG_SynSend(&word, sizeof(word), "req", 0, "peer", 1, timeoutMs, nullptr);
                return std::make_pair(r, Clock::now());
            });
            Clock::time_point destroyed;
            auto destroy = [&destroyed] {
                destroyed = Clock::now();
                EXPECT_EQ(OSAK_MSG_DestroyByName("peer"), 0u);
            };
            if (when == kBefore) {
                destroy();
            }
            go.store(true);
            if (when == kAfter) {
                // Not ASSERT: the destruction below also ends a request that never got queued.
                EXPECT_TRUE(msgtest::Eventually([] { return QueuedIn("peer") == 1; }));
            }
            if (when != kBefore) {
                destroy();
            }
            EndsOrIsEnded(request, "req");
            auto [result, ended] = request.get();
            if (timeoutMs != 0 && destroyed - sent >= std::chrono::milliseconds(timeoutMs)) {
                // The machine held the test back past the time-out before the destruction.
                EXPECT_TRUE(result == OSAK_MSG_ERR_TIMEOUT || result == OSAK_MSG_ERR_NO_DEST)
                    << std::hex << result;
            } else {
                EXPECT_EQ(result, OSAK_MSG_ERR_NO_DEST) << std::hex << result;
                auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                    ended - std::max(sent, destroyed));
                EXPECT_LT(ms.count(), kSoon.count()) << "ms after the destination went";
            }
            OSAK_MSG_DestroyByName("req");
        }
    }
}

// A module that has no queue, made without one or its queue removed under it, is no
// destination a message or a request can reach, now or by trying again.
TEST_F(BusTest, ModuleWithoutAQueueIsNoDestination)
{
    Module tx("tx");
    for (bool made : {true, false}) {
        SCOPED_TRACE(made ? "made without a queue" : "its queue removed");
        Module peer("peer", made ? 0 : 0xFFFF, made ? 0 : 64);
        ASSERT_EQ(peer.Result(), 0u);
        if (!made) {
            ASSERT_EQ(
                OSAK_MsgCtl(msg_findProc(msg_GetShm(), "peer")->iQueueID, OSAK_IPC_RMID, nullptr),
                0);
        }
        uint32_t word = 0;
        EXPECT_EQ(OSAK_MSG_AsynSend(&word, sizeof(word), "tx", 0, "peer", 1, 3, nullptr),
                  OSAK_MSG_ERR_NO_DEST);
        EXPECT_EQ(OSAK_MSG_SynSend(&word, sizeof(word), "tx", 0, "peer", 1, 0, nullptr),
                  OSAK_MSG_ERR_NO_DEST);
    }
}

// A handler held until the test opens its gate, and the test waiting until it is held.
class Gate {
public:
    void Reset()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_entered = false;
        m_open = false;
    }
    // In the handler: says it is there and waits (bounded) until the gate opens.
    void Enter()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_entered = true;
        m_cond.notify_all();
        m_cond.wait_for(lock, std::chrono::seconds(20), [this] { return m_open; });
    }
    bool WaitEntered()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_cond.wait_for(lock, std::chrono::seconds(20), [this] { return m_entered; });
    }
    void Open()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_open = true;
        m_cond.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cond;
    bool m_entered = false;
    bool m_open = false;
};

// The handler of "peer" holds its request until the gate opens, then answers; what its
// OSAK_MSG_SendResp returned is kept. With g_openOnClone it answers on a clone.
Gate g_gate;
std::atomic<uint32_t> g_openAnswerResult{0};
std::atomic<bool> g_openOnClone{false};

uint32_t AnswerWhenOpen(MSG_S_Block *m)
{
    MSG_S_Block *clone = nullptr;
    if (g_openOnClone.load()) {
        EXPECT_EQ(OSAK_MSG_CloneCtxt(m, &clone), 0u);
    }
    g_gate.Enter();
    uint32_t tag = 1;
    g_openAnswerResult.store(OSAK_MSG_SendResp(clone != nullptr ? clone : m, &tag, sizeof(tag), 0));
    if (clone != nullptr) {
        // Its module has left the list: the clone goes with the module's data.
        EXPECT_EQ(OSAK_MSG_ReleaseCtxt(clone), OSAK_MSG_ERR_CTXT_MODULE);
    }
    return 0;
}

uint32_t AnswerAtOnce(MSG_S_Block *m)
{
    uint32_t tag = 2;
    EXPECT_EQ(OSAK_MSG_SendResp(m, &tag, sizeof(tag), 0), 0u);
    return 0;
}

// "peer" is destroyed while its handler holds the request: the request ends at once. The
// answer the handler still gives once its module is gone, on the context or on a clone, is
// refused as one of a module not created, its acknowledgement is taken away as it comes, and
// the requester's next request takes its own answer.
TEST_F(BusTest, AnswerOfADestroyedDestinationIsNotTakenForTheNextRequests)
{
    for (bool onClone : {false, true}) {
        SCOPED_TRACE(onClone ? "answered on a clone" : "answered on the context");
        g_openOnClone.store(onClone);
        g_gate.Reset();
        Module req("req");
        Module next("next");
        ASSERT_EQ(OSAK_MSG_Init("peer", 0xFFFF, 64), 0u);
        ASSERT_EQ(OSAK_MSG_RegisterMIDByName("peer", 1, AnswerWhenOpen), 0u);
        ASSERT_EQ(OSAK_MSG_RegisterMIDByName("next", 1, AnswerAtOnce), 0u);
        msgtest::Dispatcher nextDispatch("next");
        auto dispatch =
            std::async(std::launch::async, [] { return OSAK_MSG_GetAndDispatchByName("peer", 0); });
        auto destroy = std::async(std::launch::async, [] {
            g_gate.WaitEntered();
            return OSAK_MSG_DestroyByName("peer");
        });

        uint32_t word = 0;
        MSG_S_Block *resp = reinterpret_cast<MSG_S_Block *>(1);
        // A time-out that the test can wait out, should the request not end.
        EXPECT_EQ(OSAK_MSG_SynSend(&word, sizeof(word), "req", 0, "peer", 1, 10000, &resp),
                  OSAK_MSG_ERR_NO_DEST);
        EXPECT_EQ(resp, nullptr);
        // The handler answers once its module has left this process's list.
        g_openAnswerResult.store(0);
        EXPECT_TRUE(
            msgtest::Eventually([] { return MSG_GetModuleListStructByName("peer") == nullptr; }));
        g_gate.Open();
        ASSERT_EQ(dispatch.wait_for(kHang), std::future_status::ready);
        EXPECT_EQ(dispatch.get(), 0u) << "acknowledged";
        EXPECT_EQ(g_openAnswerResult.load(), OSAK_MSG_ERR_NOT_INIT) << "what the handler was told";
        ASSERT_EQ(destroy.wait_for(kHang), std::future_status::ready);
        EXPECT_EQ(destroy.get(), 0u);
        EXPECT_EQ(QueuedIn("req"), 0u) << "neither the late answer nor its acknowledgement";

        ASSERT_EQ(OSAK_MSG_SynSend(&word, sizeof(word), "req", 0, "next", 1, 10000, &resp), 0u);
        ASSERT_NE(resp, nullptr);
        uint32_t tag = 0;
        memcpy(&tag, MSG_BLOCK_DATA(resp), sizeof(tag));
        EXPECT_EQ(tag, 2u) << "this request's own answer";
        EXPECT_EQ(OSAK_MSG_SynRespFree(resp), 0u);
        EXPECT_EQ(QueuedIn("req"), 0u);
    }
}

// A request to a member of a listen group waits in the group's queue: it ends at once when
// the group goes, though the member stays.
TEST_F(BusTest, RequestThroughAListenGroupEndsWhenTheGroupGoes)
{
    Module req("req");
    Module member("member");
    const char *members[] = {"member"};
    ASSERT_EQ(OSAK_MSG_RegListenGroup(1, members, "grp", 0xFFFF, 64), 0u);
    auto request = std::async(std::launch::async, [] {
        uint32_t word = 0;
        return OSAK_MSG_SynSend(&word, sizeof(word), "req", 0, "member", 1, 0, nullptr);
    });
    ASSERT_TRUE(msgtest::Eventually([] { return QueuedIn("grp") == 1; }));
    ASSERT_EQ(OSAK_MSG_UnregListenGroup("grp"), 0u);
    EndsOrIsEnded(request, "req");
    EXPECT_EQ(request.get(), OSAK_MSG_ERR_NO_DEST);
}

// The monitor's own thread held in a handler of ours until released: a module's destruction
// then waits for it with the module's references gone and its queue still there.
Gate g_hold;

uint32_t HoldMonitor(MSG_S_Block *)
{
    g_hold.Enter();
    return 0;
}

uint32_t Nothing(MSG_S_Block *)
{
    return 0;
}

uint32_t RefsOf(const char *name)
{
    MSG_S_ModuleHead *head = MSG_GetModuleHeadByName(name);
    return head != nullptr ? __atomic_load_n(&head->ulRefCount, __ATOMIC_ACQUIRE) : 0;
}

// A request that reaches its destination while the destination is being destroyed (its last
// reference gone, its queue not yet removed) finds it gone: "destination not found", never
// "null argument". Through the queue its dispatch thread still waits on, and directly from the
// thread that dispatches the destination's listen group.
TEST_F(BusTest, RequestToAModuleBeingDestroyedFindsItGone)
{
    ASSERT_EQ(OSAK_MSG_RegisterMIDByName("msg", 7, HoldMonitor), 0u);
    for (bool direct : {false, true}) {
        SCOPED_TRACE(direct ? "directly, from the listen group's thread" : "through its queue");
        g_hold.Reset();
        Module req("req");
        ASSERT_EQ(OSAK_MSG_Init("peer", 0xFFFF, 64), 0u);
        ASSERT_EQ(OSAK_MSG_RegisterMIDByName("peer", 1, Nothing), 0u);
        const char *members[] = {"peer"};
        std::future<uint32_t> dispatch;
        if (direct) {
            ASSERT_EQ(OSAK_MSG_RegListenGroup(1, members, "grp", 0xFFFF, 64), 0u);
            // This thread becomes the group's dispatching thread.
            ASSERT_EQ(OSAK_MSG_GetAndDispatchGroup("grp", 1), OSAK_MSG_ERR_NO_MSG);
        } else {
            std::atomic<pid_t> tid{0};
            dispatch = std::async(std::launch::async, [&tid] {
                tid.store(msgtest::ThreadId());
                return OSAK_MSG_GetAndDispatchByName("peer", 0);
            });
            ASSERT_TRUE(msgtest::WaitAsleep(tid));
        }
        uint32_t word = 0;
        ASSERT_EQ(OSAK_MSG_SynSend(&word, sizeof(word), "req", 0, "peer", 1, 3000, nullptr), 0u)
            << "before";
        if (!direct) {
            ASSERT_EQ(dispatch.get(), 0u);
            std::atomic<pid_t> tid{0};
            dispatch = std::async(std::launch::async, [&tid] {
                tid.store(msgtest::ThreadId());
                return OSAK_MSG_GetAndDispatchByName("peer", 0);
            });
            ASSERT_TRUE(msgtest::WaitAsleep(tid));
        }

        ASSERT_EQ(OSAK_MSG_AsynSend(&word, sizeof(word), "req", 0, "msg", 7, 0, nullptr), 0u);
        ASSERT_TRUE(g_hold.WaitEntered());
        auto destroy =
            std::async(std::launch::async, [] { return OSAK_MSG_DestroyByName("peer"); });
        EXPECT_TRUE(msgtest::Eventually([] { return RefsOf("peer") == 0; }));
        EXPECT_EQ(OSAK_MSG_SynSend(&word, sizeof(word), "req", 0, "peer", 1, 3000, nullptr),
                  OSAK_MSG_ERR_NO_DEST)
            << "while it is destroyed";
        g_hold.Open();
        EXPECT_EQ(destroy.get(), 0u);
        if (direct) {
            EXPECT_EQ(OSAK_MSG_UnregListenGroup("grp"), 0u);
        } else {
            dispatch.get();  // ended by its queue's removal
        }
    }
}

// The handler of "peer" holds its request until the gate opens, then answers; what its
// OSAK_MSG_SendResp returned is kept, and it counts in g_goneAnswered once it is done.
uint32_t g_goneAnswerResult = 0;
msgtest::Counter g_goneAnswered;

uint32_t AnswerWhenOpenNoted(MSG_S_Block *m)
{
    g_gate.Enter();
    uint32_t tag = 3;
    g_goneAnswerResult = OSAK_MSG_SendResp(m, &tag, sizeof(tag), 0);
    g_goneAnswered.Add();
    return 0;
}

// A handler that answers while its module is being destroyed (its last reference gone, its
// queue still there, the monitor held up): its answer is refused as one from a module not
// created, and the request ends as one whose destination is gone, through the queue and
// directly from the listen group's thread. A request of the module to itself ends as the
// requesting module's own not created.
TEST_F(BusTest, AnswerGivenWhileTheDestinationIsDestroyedEndsTheRequestAsGone)
{
    ASSERT_EQ(OSAK_MSG_RegisterMIDByName("msg", 7, HoldMonitor), 0u);
    enum Path { kQueue, kGroup, kOwn };
    struct Case {
        const char *what;
        Path path;
        uint32_t result;
    } cases[] = {
        {"through its queue", kQueue, OSAK_MSG_ERR_NO_DEST},
        {"directly, from the listen group's thread", kGroup, OSAK_MSG_ERR_NO_DEST},
        {"to the own module", kOwn, OSAK_MSG_ERR_NOT_INIT},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        g_hold.Reset();
        g_gate.Reset();
        Module req("req");
        ASSERT_EQ(OSAK_MSG_Init("peer", 0xFFFF, 64), 0u);
        ASSERT_EQ(OSAK_MSG_RegisterMIDByName("peer", 1, AnswerWhenOpenNoted), 0u);
        std::future<uint32_t> dispatch;
        if (c.path == kQueue) {
            dispatch = std::async(std::launch::async,
                                  [] { return OSAK_MSG_GetAndDispatchByName("peer", 0); });
        } else if (c.path == kGroup) {
            const char *members[] = {"peer"};
            ASSERT_EQ(OSAK_MSG_RegListenGroup(1, members, "grp", 0xFFFF, 64), 0u);
            ASSERT_EQ(OSAK_MSG_GetAndDispatchGroup("grp", 1), OSAK_MSG_ERR_NO_MSG);
        }
        const int answered = g_goneAnswered.Get();
        // Once the handler holds the request: the destruction, held up by the monitor with
        // the module's references gone; then the answer; then the rest of the destruction.
        auto destroy = std::async(std::launch::async, [answered] {
            EXPECT_TRUE(g_gate.WaitEntered());
            uint32_t word = 0;
            EXPECT_EQ(OSAK_MSG_AsynSend(&word, sizeof(word), "req", 0, "msg", 7, 0, nullptr), 0u);
            EXPECT_TRUE(g_hold.WaitEntered());
            auto destroyed =
                std::async(std::launch::async, [] { return OSAK_MSG_DestroyByName("peer"); });
            EXPECT_TRUE(msgtest::Eventually([] { return RefsOf("peer") == 0; }));
            g_gate.Open();
            EXPECT_TRUE(g_goneAnswered.WaitFor(answered + 1));
            g_hold.Open();
            return destroyed.get();
        });
        uint32_t word = 0;
        MSG_S_Block *resp = reinterpret_cast<MSG_S_Block *>(1);
        EXPECT_EQ(OSAK_MSG_SynSend(&word, sizeof(word), c.path == kOwn ? "peer" : "req", 0, "peer",
                                   1, 10000, &resp),
                  c.result)
            << std::hex << c.result;
        EXPECT_EQ(resp, nullptr);
        ASSERT_EQ(destroy.wait_for(kHang), std::future_status::ready);
        EXPECT_EQ(destroy.get(), 0u);
        EXPECT_EQ(g_goneAnswerResult, OSAK_MSG_ERR_NOT_INIT) << "what the handler was told";
        if (c.path == kQueue) {
            EXPECT_EQ(dispatch.get(), 0u) << "acknowledged";
        } else if (c.path == kGroup) {
            EXPECT_EQ(OSAK_MSG_UnregListenGroup("grp"), 0u);
        }
    }
}

std::atomic<uint32_t> g_churnHandled{0};

uint32_t CountHandled(MSG_S_Block *m)
{
    g_churnHandled.fetch_add(1);
    uint32_t tag = 4;
    OSAK_MSG_SendResp(m, &tag, sizeof(tag), 0);
    return 0;
}

void Quiet(uint32_t, uint32_t, const char *, uint32_t, const char *) {}

// "peer" is made, serves a few requests and is destroyed again, round after round, while
// sixteen requesters send to it: each request is handled (0, with the handler's answer) or
// finds no destination, whatever moment of the module's life it meets, its answer's included.
// In every other round a thread of its own dispatches "peer" and the module is destroyed under
// it; messages of the test's own keep the monitor busy before each destruction, which waits
// for them with the module's queue still there.
TEST_F(BusTest, RequestsToAModuleMadeAndDestroyedInALoopAreHandledOrFindItGone)
{
    Module req("req");
    ASSERT_EQ(req.Result(), 0u);
    OSAK_MSG_RegMsgLog(Quiet);  // a line for each request that finds no destination
    ASSERT_EQ(OSAK_MSG_RegisterMIDByName("msg", 7, Nothing), 0u);
    std::atomic<bool> stop{false};
    std::atomic<int> started{0};
    std::atomic<uint64_t> handled{0}, gone{0};
    std::mutex mutex;
    std::map<uint32_t, uint64_t> results;
    std::vector<std::thread> threads;
    const int kRequesters = 16;
    const uint32_t kNoAnswer = 1;  // counted for 0 without the handler's answer
    for (int s = 0; s < kRequesters; ++s) {
        threads.emplace_back([&] {
            started.fetch_add(1);
            std::map<uint32_t, uint64_t> mine;
            while (!stop.load()) {
                uint32_t word = 1;
                MSG_S_Block *resp = nullptr;
                uint32_t r =
                    OSAK_MSG_SynSend(&word, sizeof(word), "req", 0, "peer", 1, 3000, &resp);
                if (r == 0 && resp == nullptr) {
                    r = kNoAnswer;
                }
                OSAK_MSG_SynRespFree(resp);
                ++mine[r];
                if (r == 0) {
                    handled.fetch_add(1);
                } else if (r == OSAK_MSG_ERR_NO_DEST) {
                    gone.fetch_add(1);
                }
            }
            std::lock_guard<std::mutex> lock(mutex);
            for (const auto &kv : mine) {
                results[kv.first] += kv.second;
            }
        });
    }
    // Rounds for half a second once the requesters run, and on (within the bound) until both
    // answers have come: on a loaded machine the requesters may start late or seldom run.
    EXPECT_TRUE(msgtest::Eventually([&] { return started.load() == kRequesters; }));
    const auto end = Clock::now() + std::chrono::milliseconds(500);
    const auto bound = Clock::now() + std::chrono::milliseconds(nuvtest::kBoundMs);
    auto more = [&] {
        auto now = Clock::now();
        return now < end || ((handled.load() == 0 || gone.load() == 0) && now < bound);
    };
    uint32_t rounds = 0;
    while (more()) {
        ++rounds;
        const auto roundEnd = std::max(end, Clock::now() + std::chrono::milliseconds(50));
        ASSERT_EQ(OSAK_MSG_Init("peer", 0xFFFF, 64), 0u);
        ASSERT_EQ(OSAK_MSG_RegisterMIDByName("peer", 1, CountHandled), 0u);
        // Messages the monitor takes before the destruction below.
        auto busyMonitor = [] {
            for (int i = 0; i < 200; ++i) {
                uint32_t word = 0;
                OSAK_MSG_AsynSend(&word, sizeof(word), "req", 0, "msg", 7, 0, nullptr);
            }
        };
        const uint32_t before = g_churnHandled.load();
        auto served = [before] { return g_churnHandled.load() >= before + 5; };
        if (rounds % 2 == 0) {
            std::thread dispatcher([] {
                for (;;) {
                    uint32_t r = OSAK_MSG_GetAndDispatchByName("peer", 0);
                    if (r != 0 && r != OSAK_MSG_ERR_NO_MSG && r != static_cast<uint32_t>(-1)) {
                        return;
                    }
                }
            });
            msgtest::Eventually(served, 50);
            busyMonitor();
            ASSERT_EQ(OSAK_MSG_DestroyByName("peer"), 0u);
            dispatcher.join();
        } else {
            while (!served() && Clock::now() < roundEnd) {
                OSAK_MSG_GetAndDispatchByName("peer", 1);
            }
            busyMonitor();
            ASSERT_EQ(OSAK_MSG_DestroyByName("peer"), 0u);
        }
    }
    stop.store(true);
    for (std::thread &t : threads) {
        t.join();
    }
    OSAK_MSG_RegMsgLog(nullptr);
    std::string got;
    for (const auto &kv : results) {
        char line[64];
        snprintf(line, sizeof(line), " %08x: %llu", kv.first,
                 static_cast<unsigned long long>(kv.second));
        got += line;
    }
    SCOPED_TRACE(std::to_string(rounds) + " rounds," + got);
    EXPECT_GT(results[0], 0u);
    EXPECT_GT(results[OSAK_MSG_ERR_NO_DEST], 0u);
    results.erase(0);
    results.erase(OSAK_MSG_ERR_NO_DEST);
    EXPECT_TRUE(results.empty()) << "other answers";
}

}  // namespace
