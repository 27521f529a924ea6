// Answers that come when their request no longer waits: after its time-out, or to a request to
// the own module after it returned. They are taken away as they come, so that the requester's
// queue never fills with answers nobody waits for, and the requests after them work as on a
// fresh module, from the thread that sent the late ones and from any other.
#include <algorithm>
#include <future>

#include "msg_test_util.h"

namespace {

using msgtest::BusTest;
using msgtest::Module;

constexpr uint32_t kAnswerLength = 600;

// The handler of "srv" MID 1 answers kAnswerLength bytes that start with the request's tag. While
// tickets are being handed out it answers only once it holds one: the test hands one out after
// each request timed out, so that every answer it gives then is late.
struct Answerer {
    std::mutex mutex;
    std::condition_variable cond;
    bool ticketed = false;
    int tickets = 0;
    std::vector<uint32_t> results;  // of the answers given, in order
    msgtest::Counter done;
} g_answerer;

std::vector<uint8_t> TaggedAnswer(uint32_t tag)
{
    std::vector<uint8_t> v = msgtest::Pattern(kAnswerLength, tag);
    memcpy(v.data(), &tag, sizeof(tag));
    return v;
}

uint32_t AnswerWithTicket(MSG_S_Block *m)
{
    uint32_t tag;
    memcpy(&tag, MSG_BLOCK_DATA(m), sizeof(tag));
    {
        std::unique_lock<std::mutex> lock(g_answerer.mutex);
        if (g_answerer.ticketed) {
            g_answerer.cond.wait_for(lock, std::chrono::seconds(20),
                                     [] { return g_answerer.tickets > 0; });
            g_answerer.tickets--;
        }
    }
    std::vector<uint8_t> answer = TaggedAnswer(tag);
    uint32_t r = OSAK_MSG_SendResp(m, answer.data(), kAnswerLength, 0);
    {
        std::lock_guard<std::mutex> lock(g_answerer.mutex);
        g_answerer.results.push_back(r);
    }
    g_answerer.done.Add();
    return 0;
}

void HandOutTicket()
{
    std::lock_guard<std::mutex> lock(g_answerer.mutex);
    g_answerer.tickets++;
    g_answerer.cond.notify_all();
}

MSG_S_QueueStat QueueOf(const char *name)
{
    MSG_S_QueueStat st = {};
    EXPECT_EQ(OSAK_MsgCtl(msg_findProc(msg_GetShm(), name)->iQueueID, OSAK_IPC_STAT, &st), 0);
    return st;
}

// n requests from "req" to "srv" with tags from the first on, each answered at once: the
// results that were not 0 with the request's own answer, as text (empty when all were).
std::string FastRequests(uint32_t first, int n)
{
    std::string wrong;
    for (uint32_t tag = first; tag < first + static_cast<uint32_t>(n); ++tag) {
        MSG_S_Block *resp = nullptr;
        uint32_t r = OSAK_MSG_SynSend(&tag, sizeof(tag), "req", 0, "srv", 1, 5000, &resp);
        std::vector<uint8_t> want = TaggedAnswer(tag);
        if (r != 0 || resp == nullptr ||
            msgtest::PayloadOf(resp) != std::string(want.begin(), want.end())) {
            char line[64];
            snprintf(line, sizeof(line), " tag %u: %08x%s;", tag, r,
                     resp == nullptr ? " no answer" : "");
            wrong += line;
        }
        if (resp != nullptr) {
            OSAK_MSG_SynRespFree(resp);
        }
    }
    return wrong;
}

// Requests with a short time-out to a handler held until each has timed out: every answer and
// acknowledgement comes late. None stays in the requester's queue, whatever its size, and the
// requests after them, from the same thread and from a new one, each get their own answer.
TEST_F(BusTest, LateAnswersNeverFillTheRequestersQueue)
{
    struct Case {
        uint32_t queueBytes;
        int late;  // more than the queue holds of such answers
    } cases[] = {{4000, 10}, {0xFFFF, 120}};
    msgtest::LogCapture log;  // a line for each time-out
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.late) + " late answers, a queue of " +
                     std::to_string(c.queueBytes) + " bytes");
        Module req("req", c.queueBytes, 1024);
        Module srv("srv");
        ASSERT_EQ(req.Result(), 0u);
        ASSERT_EQ(OSAK_MSG_RegisterMIDByName("srv", 1, AnswerWithTicket), 0u);
        msgtest::Dispatcher dispatch("srv");
        {
            std::lock_guard<std::mutex> lock(g_answerer.mutex);
            g_answerer.ticketed = true;
            g_answerer.tickets = 0;
            g_answerer.results.clear();
        }
        const int answered = g_answerer.done.Get();
        for (uint32_t tag = 1; tag <= static_cast<uint32_t>(c.late); ++tag) {
            MSG_S_Block *resp = reinterpret_cast<MSG_S_Block *>(1);
            ASSERT_EQ(OSAK_MSG_SynSend(&tag, sizeof(tag), "req", 0, "srv", 1, 1, &resp),
                      OSAK_MSG_ERR_TIMEOUT);
            EXPECT_EQ(resp, nullptr);
            HandOutTicket();
        }
        ASSERT_TRUE(g_answerer.done.WaitFor(answered + c.late));
        {
            std::lock_guard<std::mutex> lock(g_answerer.mutex);
            g_answerer.ticketed = false;
            EXPECT_EQ(std::count(g_answerer.results.begin(), g_answerer.results.end(), 0u), c.late)
                << "a late answer is taken away as if sent";
        }
        MSG_S_QueueStat st = QueueOf("req");
        EXPECT_EQ(st.ullMsgs, 0u) << "no late answer nor acknowledgement stays";
        EXPECT_EQ(st.ullBytes, 0u);

        EXPECT_EQ(FastRequests(1000, 20), "") << "from the thread of the late ones";
        EXPECT_EQ(std::async(std::launch::async, [] { return FastRequests(2000, 5); }).get(), "")
            << "from a new thread";
        st = QueueOf("req");
        EXPECT_EQ(st.ullMsgs, 0u);
        dispatch.Stop();
        EXPECT_EQ(dispatch.Errors(), 0) << "every acknowledgement taken, or taken away";
    }
}

// A request to the own module whose handler answers on a clone: in time, before the request
// returns, or after it did. The request gets the answer given in time; nothing of either stays
// in the module's queue (a request to the own module takes no acknowledgement, and a clone's
// answer brings one), and later requests answer as before.
TEST_F(BusTest, AnswersOnACloneLeaveNothingInTheOwnModulesQueue)
{
    Module own("own", 4000, 1024);
    ASSERT_EQ(own.Result(), 0u);
    static MSG_S_Block *s_clone;
    static bool s_inTime;
    ASSERT_EQ(OSAK_MSG_RegisterMIDByName(
                  "own", 1,
                  [](MSG_S_Block *m) {
                      uint32_t tag;
                      memcpy(&tag, MSG_BLOCK_DATA(m), sizeof(tag));
                      EXPECT_EQ(OSAK_MSG_CloneCtxt(m, &s_clone), 0u);
                      if (s_inTime) {
                          std::vector<uint8_t> a = TaggedAnswer(tag);
                          EXPECT_EQ(OSAK_MSG_SendResp(s_clone, a.data(), kAnswerLength, 0), 0u);
                      }
                      return 0u;
                  }),
              0u);
    for (int round = 0; round < 10; ++round) {
        for (bool inTime : {true, false}) {
            SCOPED_TRACE(inTime ? "answered in time" : "answered after the request returned");
            s_inTime = inTime;
            uint32_t tag = 10 + round;
            MSG_S_Block *resp = nullptr;
            ASSERT_EQ(OSAK_MSG_SynSend(&tag, sizeof(tag), "own", 0, "own", 1, 1000, &resp), 0u);
            if (inTime) {
                ASSERT_NE(resp, nullptr);
                std::vector<uint8_t> want = TaggedAnswer(tag);
                EXPECT_EQ(msgtest::PayloadOf(resp), std::string(want.begin(), want.end()));
                EXPECT_EQ(OSAK_MSG_SynRespFree(resp), 0u);
            } else {
                EXPECT_EQ(resp, nullptr);
                std::vector<uint8_t> a = TaggedAnswer(tag);
                EXPECT_EQ(OSAK_MSG_SendResp(s_clone, a.data(), kAnswerLength, 0), 0u);
            }
            EXPECT_EQ(OSAK_MSG_ReleaseCtxt(s_clone), 0u);
            MSG_S_QueueStat st = QueueOf("own");
            ASSERT_EQ(st.ullMsgs, 0u) << "round " << round;
        }
    }
}

}  // namespace
