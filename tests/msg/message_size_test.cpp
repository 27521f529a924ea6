// Messages against the byte limit of their destination's queue: one that the queue can never
// hold is refused at once as invalid and leaves nothing in it; one that does not fit for the
// moment is refused as full, leaves nothing either, and goes once the receiver has drained the
// queue.
#include "msg_test_util.h"

namespace {

using msgtest::BusTest;
using msgtest::Module;

constexpr uint32_t kRxLimit = 20000;

// What a message takes in a queue: each fragment of up to 4096 bytes has a 56-byte header.
uint64_t BytesInQueue(uint32_t length)
{
    return length + 56ull * ((length + MSG_FRAG_SIZE - 1) / MSG_FRAG_SIZE);
}

MSG_S_QueueStat StatOf(const char *name)
{
    MSG_S_QueueStat st = {};
    EXPECT_EQ(OSAK_MsgCtl(msg_findProc(msg_GetShm(), name)->iQueueID, OSAK_IPC_STAT, &st), 0);
    return st;
}

// The messages "rx" handled: length and checksum.
std::vector<std::pair<uint32_t, uint32_t>> g_handled;

uint32_t Note(MSG_S_Block *m)
{
    g_handled.push_back({m->ulLength, msgtest::Checksum(MSG_BLOCK_DATA(m), m->ulLength)});
    return 0;
}

class MessageSize : public BusTest {
protected:
    void SetUp() override
    {
        BusTest::SetUp();
        g_handled.clear();
        m_tx.reset(new Module("tx"));
        m_rx.reset(new Module("rx", kRxLimit, 1024));
        ASSERT_EQ(m_rx->Result(), 0u);
        ASSERT_EQ(OSAK_MSG_RegisterMIDByName("rx", 1, Note), 0u);
    }
    void TearDown() override
    {
        m_rx.reset();
        m_tx.reset();
        BusTest::TearDown();
    }
    static uint32_t Post(const std::vector<uint8_t> &v)
    {
        return OSAK_MSG_AsynSend(v.data(), static_cast<uint32_t>(v.size()), "tx", 0, "rx", 1, 3,
                                 nullptr);
    }
    static uint32_t Request(const std::vector<uint8_t> &v)
    {
        return OSAK_MSG_SynSend(v.data(), static_cast<uint32_t>(v.size()), "tx", 0, "rx", 1, 0,
                                nullptr);
    }
    // Dispatches "rx" until it has handled n messages or its queue is empty.
    static void Drain(size_t n)
    {
        while (g_handled.size() < n && OSAK_MSG_GetAndDispatchByName("rx", 1) == 0) {
        }
    }
    std::unique_ptr<Module> m_tx, m_rx;
};

// On an empty queue: accepted up to the largest message its limit holds, refused as invalid
// beyond, the request as the message.
TEST_F(MessageSize, LongerThanTheQueueEverHoldsIsRefusedAtOnce)
{
    msgtest::LogCapture log;
    const uint32_t largest = 19720;
    ASSERT_EQ(BytesInQueue(largest), kRxLimit);
    struct Case {
        uint32_t length;
        bool fits;
    } cases[] = {
        {1, true},      {19000, true},     {largest, true}, {largest + 1, false},
        {19900, false}, {kRxLimit, false}, {100000, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.length);
        std::vector<uint8_t> v = msgtest::Pattern(c.length, c.length);
        if (!c.fits) {
            EXPECT_EQ(Post(v), OSAK_MSG_ERR_PARA);
            EXPECT_EQ(Request(v), OSAK_MSG_ERR_PARA) << "whatever its time-out";
            MSG_S_QueueStat st = StatOf("rx");
            EXPECT_EQ(st.ullMsgs, 0u) << "nothing left in the queue";
            EXPECT_EQ(st.ullBytes, 0u);
            continue;
        }
        g_handled.clear();
        ASSERT_EQ(Post(v), 0u);
        EXPECT_EQ(StatOf("rx").ullBytes, BytesInQueue(c.length));
        Drain(1);
        ASSERT_EQ(g_handled.size(), 1u);
        EXPECT_EQ(g_handled[0].first, c.length);
        EXPECT_EQ(g_handled[0].second, msgtest::Checksum(v.data(), v.size()));
        EXPECT_EQ(StatOf("rx").ullMsgs, 0u);
    }
    EXPECT_TRUE(log.Has(OSAK_MSG_ERR_PARA, "invalid message length"));
}

// Ten short messages leave room for two fragments of a 10000-byte message but not its third:
// it is refused as full, none of its fragments is left behind, and it goes once they are read.
TEST_F(MessageSize, FullForTheMomentIsRefusedUntilTheReceiverDrains)
{
    std::vector<uint8_t> shortOne(1000);
    std::vector<uint8_t> longOne = msgtest::Pattern(10000, 7);
    for (int i = 0; i < 10; ++i) {
        ASSERT_EQ(Post(shortOne), 0u) << i;
    }
    const uint64_t held = StatOf("rx").ullBytes;
    ASSERT_GT(kRxLimit - held, 2 * BytesInQueue(MSG_FRAG_SIZE));
    ASSERT_LT(kRxLimit - held, BytesInQueue(10000));
    EXPECT_EQ(Post(longOne), OSAK_MSG_ERR_SEND);
    EXPECT_EQ(Request(longOne), OSAK_MSG_ERR_SEND);
    EXPECT_EQ(StatOf("rx").ullBytes, held) << "no fragment left behind";

    Drain(10);
    ASSERT_EQ(g_handled.size(), 10u);
    ASSERT_EQ(Post(longOne), 0u);
    Drain(11);
    ASSERT_EQ(g_handled.size(), 11u);
    EXPECT_EQ(g_handled[10].first, 10000u);
    EXPECT_EQ(g_handled[10].second, msgtest::Checksum(longOne.data(), longOne.size()));
    EXPECT_EQ(StatOf("rx").ullMsgs, 0u);
}

// The answer the handler of MID 2 gives (none when its length is 0), on a clone of the request
// that it then releases when g_answerOnClone, and what its OSAK_MSG_SendResp returned; each
// run of the handler counts in g_answered once it is done.
uint32_t g_answerLength = 0;
bool g_answerOnClone = false;
uint32_t g_answerResult = 0;
msgtest::Counter g_answered;

uint32_t AnswerOfLength(MSG_S_Block *m)
{
    // Read before the answer: the request may have ended, and the test gone on, after it.
    const uint32_t length = g_answerLength;
    const bool onClone = g_answerOnClone;
    MSG_S_Block *answered = m;
    uint32_t result = 1;
    if (!onClone || OSAK_MSG_CloneCtxt(m, &answered) == 0) {
        if (length != 0) {
            std::vector<uint8_t> answer = msgtest::Pattern(length, 3);
            result = OSAK_MSG_SendResp(answered, answer.data(), length, 0);
        }
        if (onClone) {
            OSAK_MSG_ReleaseCtxt(answered);
        }
    }
    g_answerResult = result;
    g_answered.Add();
    return 0;
}

// An answer the requester's queue cannot take (never, or not now) is refused to its handler,
// and the request returns that refusal: never 0 without a response, which means "the handler
// sent nothing". "rx" requests, through "tx"'s queue or from itself (its handler run directly).
TEST_F(MessageSize, RefusedAnswerReachesTheRequesterAsItsRefusal)
{
    ASSERT_EQ(OSAK_MSG_RegisterMIDByName("tx", 2, AnswerOfLength), 0u);
    ASSERT_EQ(OSAK_MSG_RegisterMIDByName("rx", 2, AnswerOfLength), 0u);
    msgtest::Dispatcher txDispatch("tx");
    std::vector<uint8_t> shortOne(1000);
    struct Case {
        const char *what;
        const char *to;
        uint32_t length;
        int fill;  // messages of 1000 bytes put into "rx" first
        uint32_t result;
    } cases[] = {
        {"fits", "tx", 19000, 0, 0},
        {"never fits", "tx", 19721, 0, OSAK_MSG_ERR_PARA},
        {"never fits, from itself", "rx", 30000, 0, OSAK_MSG_ERR_PARA},
        {"not now", "tx", 10000, 10, OSAK_MSG_ERR_SEND},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        for (int i = 0; i < c.fill; ++i) {
            ASSERT_EQ(OSAK_MSG_AsynSend(shortOne.data(), 1000, "tx", 0, "rx", 1, 3, nullptr), 0u);
        }
        g_answerLength = c.length;
        g_answerResult = 1;
        uint32_t word = 0;
        MSG_S_Block *resp = reinterpret_cast<MSG_S_Block *>(1);
        EXPECT_EQ(OSAK_MSG_SynSend(&word, sizeof(word), "rx", 0, c.to, 2, 10000, &resp), c.result)
            << std::hex << g_answerResult;
        EXPECT_EQ(g_answerResult, c.result) << "what the handler was told";
        if (c.result == 0) {
            ASSERT_NE(resp, nullptr);
            EXPECT_EQ(resp->ulLength, c.length);
            EXPECT_EQ(OSAK_MSG_SynRespFree(resp), 0u);
        } else {
            EXPECT_EQ(resp, nullptr);
        }
        Drain(static_cast<size_t>(c.fill));
        g_handled.clear();
        EXPECT_EQ(StatOf("rx").ullMsgs, 0u) << "nothing of the answer left";
    }
    txDispatch.Stop();
    EXPECT_EQ(txDispatch.Errors(), 0);
}

// The acknowledgement of a request goes into the requester's queue however full that is: the
// requester waits for it, with no limit at time-out 0. An answer that fills "rx"'s queue to
// its last byte, and one refused or never given while the queue is full, each end the request
// with what happened, on the request's own context and on a clone; nothing is left behind.
TEST_F(MessageSize, RequestEndsWhateverRoomItsAcknowledgementFinds)
{
    ASSERT_EQ(OSAK_MSG_RegisterMIDByName("tx", 2, AnswerOfLength), 0u);
    msgtest::Dispatcher txDispatch("tx");
    const uint32_t largest = 19720;  // fills the queue: no room for 60 bytes more
    const uint32_t fill = 19700;     // a message that leaves 20 bytes
    ASSERT_LT(kRxLimit - BytesInQueue(fill), 60u);
    struct Case {
        const char *what;
        uint32_t length;  // of the answer; 0: none
        bool onClone;
        uint32_t fill;  // a message of that length put into "rx" first; 0: none
        uint32_t result;
    } cases[] = {
        {"answer fills the queue", largest, false, 0, 0},
        {"answer on a clone fills the queue", largest, true, 0, 0},
        {"no answer, the queue full", 0, false, fill, 0},
        {"clone released unanswered, the queue full", 0, true, fill, 0},
        {"answer refused, the queue full", 1000, false, fill, OSAK_MSG_ERR_SEND},
        {"answer on a clone refused, the queue full", 1000, true, fill, OSAK_MSG_ERR_SEND},
    };
    int answered = g_answered.Get();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        g_handled.clear();
        if (c.fill != 0) {
            ASSERT_EQ(Post(std::vector<uint8_t>(c.fill)), 0u);
        }
        g_answerLength = c.length;
        g_answerOnClone = c.onClone;
        auto request = std::async(std::launch::async, [] {
            uint32_t word = 0;
            MSG_S_Block *resp = reinterpret_cast<MSG_S_Block *>(1);
            uint32_t r = OSAK_MSG_SynSend(&word, sizeof(word), "rx", 0, "tx", 2, 0, &resp);
            return std::make_pair(r, resp);
        });
        ASSERT_TRUE(msgtest::EndsOrIsEnded(request, "rx"));
        auto [result, resp] = request.get();
        EXPECT_EQ(result, c.result) << std::hex << result;
        ASSERT_TRUE(g_answered.WaitFor(++answered)) << "the handler returns";
        if (c.length != 0) {
            // Answering a clone sends its acknowledgement, whose result the handler is told.
            EXPECT_EQ(g_answerResult, c.onClone ? 0u : c.result) << "what the handler was told";
        }
        if (c.result == 0 && c.length != 0) {
            ASSERT_NE(resp, nullptr);
            std::vector<uint8_t> answer = msgtest::Pattern(c.length, 3);
            EXPECT_EQ(msgtest::Checksum(MSG_BLOCK_DATA(resp), resp->ulLength),
                      msgtest::Checksum(answer.data(), answer.size()));
            EXPECT_EQ(OSAK_MSG_SynRespFree(resp), 0u);
        } else {
            EXPECT_EQ(resp, nullptr);
        }
        Drain(c.fill != 0 ? 1 : 0);
        EXPECT_EQ(g_handled.size(), c.fill != 0 ? 1u : 0u);
        MSG_S_QueueStat st = StatOf("rx");
        EXPECT_EQ(st.ullMsgs, 0u) << "nothing of the answer nor of its acknowledgement left";
        EXPECT_EQ(st.ullBytes, 0u);
    }
    g_answerOnClone = false;
    txDispatch.Stop();
    EXPECT_EQ(txDispatch.Errors(), 0) << "every acknowledgement sent";
}

}  // namespace
