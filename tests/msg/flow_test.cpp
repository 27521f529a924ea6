// Asynchronous messages: packets and fragments, long messages between threads, priorities,
// the MID-0 fallback, broadcasts and raw thread messages.
#include <algorithm>
#include <map>
#include <set>

#include "msg_test_util.h"

namespace {

using msgtest::BusTest;
using msgtest::Counter;
using msgtest::Module;

// What a handler saw, kept for the test thread.
struct Seen {
    uint32_t mid;
    uint32_t length;
    uint32_t checksum;
    std::string src;
    std::string dst;
    uint32_t srcThread;
    std::thread::id thread;
    std::string payload;
};

class Recorder {
public:
    static Recorder &Get()
    {
        static Recorder r;
        return r;
    }
    static uint32_t Handler(MSG_S_Block *b)
    {
        Get().Add(b);
        return 0;
    }
    void Add(const MSG_S_Block *b)
    {
        const uint8_t *p = MSG_BLOCK_DATA(b);
        std::lock_guard<std::mutex> lock(m_mutex);
        m_seen.push_back(
            {b->ulMID, b->ulLength, msgtest::Checksum(p, b->ulLength), b->acSrcApp, b->acDstApp,
             b->ulSrcThread, std::this_thread::get_id(),
             std::string(reinterpret_cast<const char *>(p), std::min(b->ulLength, 64u))});
        m_count.Add();
    }
    std::vector<Seen> Take()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<Seen> v;
        v.swap(m_seen);
        return v;
    }
    bool WaitFor(int n) { return m_count.WaitFor(n); }
    void Reset()
    {
        Take();
        m_count.Add(-m_count.Get());
    }

private:
    std::mutex m_mutex;
    std::vector<Seen> m_seen;
    Counter m_count;
};

class FlowTest : public BusTest {
protected:
    void SetUp() override
    {
        BusTest::SetUp();
        Recorder::Get().Reset();
    }
};

uint32_t Send(const std::vector<uint8_t> &v, const char *src, const char *dst, uint32_t mid,
              uint32_t priority = 3)
{
    return OSAK_MSG_AsynSend(v.data(), static_cast<uint32_t>(v.size()), src, 0, dst, mid, priority,
                             nullptr);
}

// Sends, trying again while the destination's queue is full.
uint32_t SendRetrying(const std::vector<uint8_t> &v, const char *src, const char *dst, uint32_t mid,
                      uint32_t priority)
{
    uint32_t r;
    msgtest::Eventually(
        [&] { return (r = Send(v, src, dst, mid, priority)) != OSAK_MSG_ERR_SEND; });
    return r;
}

// Messages of every size class at every priority between modules on two threads.
TEST_F(FlowTest, MessagesOfAnyLengthBetweenThreads)
{
    Module tx("tx");
    Module rx("rx");
    ASSERT_EQ(tx.Result(), 0u);
    ASSERT_EQ(rx.Result(), 0u);
    ASSERT_EQ(OSAK_MSG_RegisterMIDByName("rx", 5, Recorder::Handler), 0u);
    msgtest::Dispatcher dispatch("rx");
    std::multiset<std::pair<uint32_t, uint32_t>> sent;
    uint32_t seed = 0;
    for (uint32_t size : {1u, 4095u, 4096u, 4097u, 8192u, 10000u}) {
        for (uint32_t priority : {0u, 2u, 3u, 4u}) {
            std::vector<uint8_t> v = msgtest::Pattern(size, ++seed);
            ASSERT_EQ(SendRetrying(v, "tx", "rx", 5, priority), 0u) << size << " " << priority;
            sent.insert({size, msgtest::Checksum(v.data(), v.size())});
        }
    }
    ASSERT_TRUE(Recorder::Get().WaitFor(static_cast<int>(sent.size())));
    std::multiset<std::pair<uint32_t, uint32_t>> got;
    for (const Seen &s : Recorder::Get().Take()) {
        got.insert({s.length, s.checksum});
        EXPECT_NE(s.thread, std::this_thread::get_id());
        EXPECT_EQ(s.src, "tx");
        EXPECT_EQ(s.dst, "rx");
        EXPECT_EQ(s.mid, 5u);
    }
    EXPECT_EQ(got, sent);
    dispatch.Stop();
    EXPECT_EQ(dispatch.Errors(), 0);
}

// How a payload is cut: fragments of 4096 bytes, fragments left counted from each fragment.
TEST_F(FlowTest, PayloadIsCutIntoFragments)
{
    Module tx("tx");
    Module raw("raw");
    ASSERT_EQ(raw.Result(), 0u);
    int32_t queue = msg_findProc(msg_GetShm(), "raw")->iQueueID;
    struct Fragment {
        uint32_t left, offset, bytes;
    };
    struct Case {
        uint32_t length;
        std::vector<Fragment> fragments;
    } cases[] = {
        {1, {{0, 0, 1}}},
        {4095, {{0, 0, 4095}}},
        {4096, {{1, 0, 4096}}},
        {4097, {{1, 0, 4096}, {0, 4096, 1}}},
        {8192, {{2, 0, 4096}, {1, 4096, 4096}}},
        {10000, {{2, 0, 4096}, {1, 4096, 4096}, {0, 8192, 1808}}},
    };
    for (const Case &c : cases) {
        std::vector<uint8_t> v = msgtest::Pattern(c.length, c.length);
        ASSERT_EQ(Send(v, "tx", "raw", 3, 2), 0u);
        uint32_t id = 0;
        for (const Fragment &f : c.fragments) {
            MSG_S_Packet p = {};
            int n = OSAK_MsgRcv(queue, &p, MSG_PACKET_DATA_MAX, -5, 0, OSAK_IPC_NOWAIT);
            ASSERT_EQ(n, static_cast<int>(56 + f.bytes)) << c.length;
            EXPECT_EQ(p.llType, 2);
            EXPECT_EQ(p.ulFragLeft, f.left) << c.length;
            EXPECT_EQ(p.ulFragOffset, f.offset) << c.length;
            EXPECT_EQ(p.stBlock.ulLength, c.length);
            EXPECT_EQ(memcmp(p.aucData, v.data() + f.offset, f.bytes), 0);
            if (id == 0) {
                id = p.ulMsgID;
            }
            EXPECT_EQ(p.ulMsgID, id) << "every fragment carries the message's id";
        }
        MSG_S_Packet p = {};
        EXPECT_EQ(OSAK_MsgRcv(queue, &p, MSG_PACKET_DATA_MAX, -5, 0, OSAK_IPC_NOWAIT), -1);
    }
}

// The lowest priority type waiting is dispatched first.
TEST_F(FlowTest, LowestTypeIsDispatchedFirst)
{
    Module rx("rx");
    ASSERT_EQ(OSAK_MSG_RegisterMIDByName("rx", 1, Recorder::Handler), 0u);
    for (uint32_t priority : {4u, 3u, 0u, 2u, 3u}) {
        std::vector<uint8_t> v(1, static_cast<uint8_t>('0' + priority));
        ASSERT_EQ(Send(v, "rx", "rx", 1, priority), 0u);
    }
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(OSAK_MSG_GetAndDispatchByName("rx", 1), 0u);
    }
    EXPECT_EQ(OSAK_MSG_GetAndDispatchByName("rx", 1), OSAK_MSG_ERR_NO_MSG);
    std::string order;
    for (const Seen &s : Recorder::Get().Take()) {
        order += s.payload;
    }
    EXPECT_EQ(order, "02334");
}

TEST_F(FlowTest, UnregisteredMidFallsBackToMidZero)
{
    Module rx("rx");
    ASSERT_EQ(OSAK_MSG_RegisterMIDByName("rx", 1, Recorder::Handler), 0u);
    std::vector<uint8_t> v = msgtest::Pattern(10, 1);
    ASSERT_EQ(Send(v, "rx", "rx", 9), 0u);
    EXPECT_EQ(OSAK_MSG_GetAndDispatchByName("rx", 1), OSAK_MSG_ERR_NO_HANDLER) << "no MID 0 yet";
    ASSERT_EQ(OSAK_MSG_RegisterMIDByName("rx", 0, Recorder::Handler), 0u);
    ASSERT_EQ(Send(v, "rx", "rx", 9), 0u);
    EXPECT_EQ(OSAK_MSG_GetAndDispatchByName("rx", 1), 0u);
    std::vector<Seen> seen = Recorder::Get().Take();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].mid, 9u) << "MID 0's handler gets the message as sent";
}

// A broadcast reaches every module with a queue, the sender and the monitor included.
TEST_F(FlowTest, BroadcastReachesEveryModuleWithAQueue)
{
    Module b1("b1");
    Module b2("b2");
    Module b3("b3", 0, 0);
    ASSERT_EQ(b3.Result(), 0u);
    for (const char *name : {"b1", "b2", "b3", "msg"}) {
        ASSERT_EQ(OSAK_MSG_RegisterMIDByName(name, 7, Recorder::Handler), 0u) << name;
    }
    std::vector<uint8_t> v = {0xEE, 0xEE, 0xEE, 0xEE};  // not a command of the monitor
    ASSERT_EQ(Send(v, "b1", "broadcast", 7), 0u);
    EXPECT_EQ(OSAK_MSG_GetAndDispatchByName("b1", 1), 0u);
    EXPECT_EQ(OSAK_MSG_GetAndDispatchByName("b2", 1), 0u);
    ASSERT_TRUE(Recorder::Get().WaitFor(3));  // the monitor's thread dispatches its own copy
    std::set<std::string> receivers;
    for (const Seen &s : Recorder::Get().Take()) {
        receivers.insert(s.dst);
        EXPECT_EQ(s.src, "b1");
    }
    EXPECT_EQ(receivers, (std::set<std::string>{"b1", "b2", "msg"}));
    EXPECT_EQ(OSAK_MSG_UnRegMIDByName("b3", 7), 0u);
}

TEST_F(FlowTest, SendArgumentsAreChecked)
{
    Module a("a");
    uint8_t byte = 1;
    struct Case {
        const char *what;
        uint32_t got;
        uint32_t want;
    } cases[] = {
        {"priority 1", OSAK_MSG_AsynSend(&byte, 1, "a", 0, "a", 0, 1, nullptr), OSAK_MSG_ERR_PARA},
        {"priority 5", OSAK_MSG_AsynSend(&byte, 1, "a", 0, "a", 0, 5, nullptr), OSAK_MSG_ERR_PARA},
        {"length 0", OSAK_MSG_AsynSend(&byte, 0, "a", 0, "a", 0, 3, nullptr), OSAK_MSG_ERR_PARA},
        {"null payload", OSAK_MSG_AsynSend(nullptr, 1, "a", 0, "a", 0, 3, nullptr),
         OSAK_MSG_ERR_NULL},
        {"null destination", OSAK_MSG_AsynSend(&byte, 1, "a", 0, nullptr, 0, 3, nullptr),
         OSAK_MSG_ERR_NULL},
        {"long destination", OSAK_MSG_AsynSend(&byte, 1, "a", 0, "abcdefghijkl", 0, 3, nullptr),
         OSAK_MSG_ERR_PARA},
        {"source MID", OSAK_MSG_AsynSend(&byte, 1, "a", 0x10000, "a", 0, 3, nullptr),
         OSAK_MSG_ERR_PARA},
        {"destination MID", OSAK_MSG_AsynSend(&byte, 1, "a", 0, "a", 0x10000, 3, nullptr),
         OSAK_MSG_ERR_PARA},
        {"unknown destination", OSAK_MSG_AsynSend(&byte, 1, "a", 0, "nobody", 0, 3, nullptr),
         OSAK_MSG_ERR_NO_DEST},
        {"Ex form", OSAK_MSG_AsynSendEx(&byte, 1, "a", 0, "a", 0, 5, nullptr), OSAK_MSG_ERR_PARA},
        {"synchronous to broadcast",
         OSAK_MSG_SynSend(&byte, 1, "a", 0, "broadcast", 0, 10, nullptr), OSAK_MSG_ERR_NO_DEST},
        {"raw too long", OSAK_MSG_AsynSendThreadMessage(&byte, 65, "a", 0, "a", 0, 3, 0, 1),
         OSAK_MSG_ERR_PARA},
        {"raw to no queue", OSAK_MSG_AsynSendThreadMessage(&byte, 1, "a", 0, "a", 0, 3, 0, 0x7FFF),
         OSAK_MSG_ERR_SEND},
        {"free null", OSAK_MSG_SynRespFree(nullptr), OSAK_MSG_ERR_NULL},
        {"answer null", OSAK_MSG_SendResp(nullptr, &byte, 1, 3), OSAK_MSG_ERR_NULL},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.got, c.want) << c.what;
    }
    // A source that is not a module of this process sends from the module created first.
    EXPECT_EQ(OSAK_MSG_AsynSend(&byte, 1, "elsewhere", 0, "a", 0, 3, nullptr), 0u);
    EXPECT_EQ(OSAK_MSG_GetAndDispatchByName("a", 1), OSAK_MSG_ERR_NO_HANDLER);
}

// A raw thread message goes straight into a queue and runs the receiver's MID.
TEST_F(FlowTest, RawThreadMessage)
{
    Module rx("rx");
    ASSERT_EQ(OSAK_MSG_RegisterMIDByName("rx", 3, Recorder::Handler), 0u);
    int32_t queue = msg_findProc(msg_GetShm(), "rx")->iQueueID;
    const char text[] = "raw message";
    ASSERT_EQ(OSAK_MSG_AsynSendThreadMessage(text, sizeof(text), "x", 0, "y", 3, 2, 0, queue), 0u);
    ASSERT_EQ(OSAK_MSG_AsynSendThreadMessage(text, sizeof(text), "rx", 0, "rx", 3, 2, 1, 0), 0u);
    EXPECT_EQ(OSAK_MSG_GetAndDispatchByName("rx", 1), 0u);
    EXPECT_EQ(OSAK_MSG_GetAndDispatchByName("rx", 1), 0u);
    std::vector<Seen> seen = Recorder::Get().Take();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].src, "");
    EXPECT_EQ(seen[0].payload, std::string(text, sizeof(text)));
    EXPECT_EQ(seen[1].src, "rx");
}

// An answer to an asynchronous message reaches the sender's MID 0 with the sender's thread
// value as its MID.
TEST_F(FlowTest, AnswerToAnAsynchronousMessage)
{
    Module a("a");
    Module b("b");
    ASSERT_EQ(OSAK_MSG_RegisterMIDByName(
                  "b", 2,
                  [](MSG_S_Block *m) {
                      const char reply[] = "reply";
                      EXPECT_EQ(OSAK_MSG_SendResp(m, reply, sizeof(reply), 1), OSAK_MSG_ERR_PARA);
                      EXPECT_EQ(OSAK_MSG_SendResp(m, reply, sizeof(reply), 2), 0u);
                      EXPECT_EQ(OSAK_MSG_SendResp(m, reply, sizeof(reply), 2), 0u)
                          << "async: again";
                      return 0u;
                  }),
              0u);
    ASSERT_EQ(OSAK_MSG_RegisterMIDByName("a", 0, Recorder::Handler), 0u);
    std::vector<uint8_t> v = msgtest::Pattern(20, 3);
    ASSERT_EQ(Send(v, "a", "b", 2), 0u);
    ASSERT_EQ(OSAK_MSG_GetAndDispatchByName("b", 1), 0u);
    EXPECT_EQ(OSAK_MSG_GetAndDispatchByName("a", 1), 0u);
    EXPECT_EQ(OSAK_MSG_GetAndDispatchByName("a", 1), 0u);
    std::vector<Seen> seen = Recorder::Get().Take();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].src, "b");
    EXPECT_EQ(seen[0].mid, seen[0].srcThread) << "sent from the thread that answered";
    EXPECT_EQ(seen[0].payload, std::string("reply", 6));
}

}  // namespace

namespace {

// The packets of one message, as a module's queue holds them.
std::vector<MSG_S_Packet> Packets(const char *holder, const std::vector<uint8_t> &v,
                                  uint32_t priority)
{
    EXPECT_EQ(Send(v, "tx", holder, 5, priority), 0u);
    int32_t queue = msg_findProc(msg_GetShm(), holder)->iQueueID;
    std::vector<MSG_S_Packet> packets;
    MSG_S_Packet p;
    while (OSAK_MsgRcv(queue, &p, MSG_PACKET_DATA_MAX, -5, 0, OSAK_IPC_NOWAIT) > 0) {
        snprintf(p.stBlock.acDstApp, MSG_NAME_LEN, "rx");
        packets.push_back(p);
    }
    return packets;
}

void Put(const char *module, const MSG_S_Packet &p)
{
    uint32_t bytes = p.ulFragLeft != 0 ? MSG_FRAG_SIZE : (p.stBlock.ulLength & 0xFFF);
    ASSERT_EQ(OSAK_MsgSnd(msg_findProc(msg_GetShm(), module)->iQueueID, &p, 56 + bytes, 0), 0);
}

// A long message whose first fragment was taken, then overtaken by the sender's next long
// message at a lower priority type, still arrives whole.
TEST_F(FlowTest, LongMessageOvertakenByALowerType)
{
    Module tx("tx");
    Module hold("hold");
    Module rx("rx");
    ASSERT_EQ(OSAK_MSG_RegisterMIDByName("rx", 5, Recorder::Handler), 0u);
    std::vector<uint8_t> first = msgtest::Pattern(10000, 1);
    std::vector<uint8_t> second = msgtest::Pattern(9000, 2);
    std::vector<MSG_S_Packet> late = Packets("hold", first, 4);
    std::vector<MSG_S_Packet> early = Packets("hold", second, 0);
    ASSERT_EQ(late.size(), 3u);
    ASSERT_EQ(early.size(), 3u);

    Put("rx", late[0]);
    EXPECT_EQ(OSAK_MSG_GetAndDispatchByName("rx", 1), OSAK_MSG_ERR_NO_MSG) << "one fragment taken";
    for (const MSG_S_Packet &p : {late[1], late[2], early[0], early[1], early[2]}) {
        Put("rx", p);
    }
    EXPECT_EQ(OSAK_MSG_GetAndDispatchByName("rx", 1), 0u);
    EXPECT_EQ(OSAK_MSG_GetAndDispatchByName("rx", 1), 0u);
    std::vector<Seen> seen = Recorder::Get().Take();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].checksum, msgtest::Checksum(second.data(), second.size()));
    EXPECT_EQ(seen[1].checksum, msgtest::Checksum(first.data(), first.size()));
}

}  // namespace
