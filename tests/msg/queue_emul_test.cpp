// The bus's own queues and segment: type selection, limits, waits and removal.
#include <errno.h>

#include <chrono>
#include <future>

#include "msg_test_util.h"

namespace {

using msgtest::Eventually;

// A message as the queue calls take it: an 8-byte type, then the bytes.
struct Msg {
    int64_t type;
    char text[32];
};

Msg Make(int64_t type, const char *text)
{
    Msg m = {};
    m.type = type;
    snprintf(m.text, sizeof(m.text), "%s", text);
    return m;
}

int Send(int id, int64_t type, const char *text)
{
    Msg m = Make(type, text);
    return OSAK_MsgSnd(id, &m, static_cast<uint32_t>(strlen(text) + 1), 0);
}

// Removes every queue a test made, whatever happened.
class Queues {
public:
    ~Queues()
    {
        for (int id : ids) {
            OSAK_MsgCtl(id, OSAK_IPC_RMID, nullptr);
        }
    }
    int Make()
    {
        int id = OSAK_MsgGet(0, 0x3FF);
        if (id > 0) {
            ids.push_back(id);
        }
        return id;
    }
    std::vector<int> ids;
};

int64_t ElapsedMs(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 t0)
        .count();
}

TEST(QueueEmulation, ThirtyTwoQueuesAtMost)
{
    Queues q;
    for (int i = 0; i < MSG_QUEUE_MAX; ++i) {
        ASSERT_GT(q.Make(), 0) << i;
    }
    errno = 0;
    EXPECT_EQ(OSAK_MsgGet(0, 0x3FF), -1);
    EXPECT_EQ(errno, ENOSPC);
    EXPECT_EQ(g_msg_curnum, static_cast<uint32_t>(MSG_QUEUE_MAX));
}

TEST(QueueEmulation, KeyedQueues)
{
    const int32_t key = 4242;
    EXPECT_EQ(OSAK_MsgGet(key, 0), -1) << "no queue of the key and no IPC_CREAT";
    int id = OSAK_MsgGet(key, OSAK_IPC_CREAT);
    ASSERT_GT(id, 0);
    EXPECT_EQ(OSAK_MsgGet(key, OSAK_IPC_CREAT), id);
    EXPECT_EQ(OSAK_MsgGet(key, OSAK_IPC_CREAT | OSAK_IPC_EXCL), -1);
    EXPECT_EQ(MSG_FindSameKey(key), static_cast<uint32_t>(id));
    EXPECT_EQ(OSAK_MsgGet(-1, OSAK_IPC_CREAT), -1);
    EXPECT_EQ(OSAK_MsgCtl(id, OSAK_IPC_RMID, nullptr), 0);
    EXPECT_EQ(MSG_FindSameKey(key), 0u);
}

TEST(QueueEmulation, LowestTypeFirstThenOldest)
{
    Queues q;
    int id = q.Make();
    for (auto [type, text] :
         {std::pair<int, const char *>{7, "seven"}, {3, "three-a"}, {2, "two"}, {3, "three-b"}}) {
        ASSERT_EQ(Send(id, type, text), 0);
    }
    const char *expected[] = {"two", "three-a", "three-b"};
    for (const char *text : expected) {
        Msg m = {};
        EXPECT_EQ(OSAK_MsgRcv(id, &m, sizeof(m.text), -5, 0, OSAK_IPC_NOWAIT),
                  static_cast<int>(strlen(text) + 1));
        EXPECT_STREQ(m.text, text);
    }
    Msg m = {};
    EXPECT_EQ(OSAK_MsgRcv(id, &m, sizeof(m.text), -5, 0, OSAK_IPC_NOWAIT), -1) << "7 is above 5";
    EXPECT_EQ(OSAK_MsgRcv(id, &m, sizeof(m.text), 7, 0, OSAK_IPC_NOWAIT), 6);
    EXPECT_EQ(m.type, 7);
}

TEST(QueueEmulation, ByteLimitRefusesAndKeepsTheQueue)
{
    Queues q;
    int id = q.Make();
    MSG_S_QueueStat st = {};
    st.ullLimit = 10;
    ASSERT_EQ(OSAK_MsgCtl(id, OSAK_IPC_SET, &st), 0);
    EXPECT_EQ(Send(id, 1, "12345"), 0);  // 6 bytes
    errno = 0;
    EXPECT_EQ(Send(id, 1, "1234"), -1);  // 5 more would make 11
    EXPECT_EQ(errno, EAGAIN) << "full for now";
    errno = 0;
    EXPECT_EQ(Send(id, 1, "1234567890"), -1);  // 11: more than the queue ever holds
    EXPECT_EQ(errno, EMSGSIZE);
    ASSERT_EQ(OSAK_MsgCtl(id, OSAK_IPC_STAT, &st), 0);
    EXPECT_EQ(st.ullBytes, 6u);
    EXPECT_EQ(st.ullMsgs, 1u);
    EXPECT_EQ(st.ullLimit, 10u);
    EXPECT_EQ(st.iPid, 0);
}

TEST(QueueEmulation, ShortBufferTakesWhatFitsAndTellsTheSize)
{
    Queues q;
    int id = q.Make();
    ASSERT_EQ(Send(id, 9, "abcdefghij"), 0);
    Msg m = {};
    EXPECT_EQ(OSAK_MsgRcv(id, &m, 4, 9, 0, OSAK_IPC_NOWAIT), 11);
    EXPECT_EQ(std::string(m.text, 5), std::string("abcd\0", 5));
}

// Failing receives: the result, the error number, and how long they took.
TEST(QueueEmulation, ReceivesThatFindNothing)
{
    Queues q;
    int id = q.Make();
    struct Case {
        const char *what;
        int32_t selector;
        uint32_t timeoutMs;
        int flags;
        int err;
        int64_t minMs;
    } cases[] = {
        {"non-waiting, exact type", 6, 0, OSAK_IPC_NOWAIT, ENOMSG, 0},
        {"non-waiting, lowest type", -5, 0, OSAK_IPC_NOWAIT, ENOMSG, 0},
        {"time-out of 100 ms", 6, 100, 0, ETIMEDOUT, 100},
        {"selector 0", 0, 0, OSAK_IPC_NOWAIT, EINVAL, 0},
        {"selector below -5", -6, 0, OSAK_IPC_NOWAIT, EINVAL, 0},
    };
    for (const Case &c : cases) {
        Msg m = {};
        errno = 0;
        auto t0 = std::chrono::steady_clock::now();
        EXPECT_EQ(OSAK_MsgRcv(id, &m, sizeof(m.text), c.selector, c.timeoutMs, c.flags), -1)
            << c.what;
        int64_t ms = ElapsedMs(t0);
        EXPECT_EQ(errno, c.err) << c.what;
        EXPECT_GE(ms, c.minMs) << c.what;
        EXPECT_LT(ms, c.minMs + 2000) << c.what;
    }
    errno = 0;
    Msg m = {};
    EXPECT_EQ(OSAK_MsgRcv(0x7FFF, &m, sizeof(m.text), 1, 0, OSAK_IPC_NOWAIT), -1);
    EXPECT_EQ(errno, EINVAL) << "unknown queue";
    EXPECT_EQ(OSAK_MsgSnd(0x7FFF, &m, 1, 0), -1);
    EXPECT_EQ(OSAK_MsgSnd(id, nullptr, 1, 0), -1);
    EXPECT_EQ(OSAK_MsgRcv(id, nullptr, 1, 1, 0, OSAK_IPC_NOWAIT), -1);
    EXPECT_EQ(OSAK_MsgCtl(id, 3, nullptr), -1);
    EXPECT_EQ(OSAK_MsgCtl(id, OSAK_IPC_STAT, nullptr), -1);
}

// A blocked dispatch-style receive (lowest type not above 5) wakes for every type it can take,
// priority 0 and type 5 included.
TEST(QueueEmulation, LowestTypeReceiverWakesForEveryTypeItTakes)
{
    Queues q;
    int id = q.Make();
    for (int64_t type : {0, 1, 2, 4, 5}) {
        std::atomic<pid_t> tid{0};
        auto got = std::async(std::launch::async, [id, &tid] {
            tid.store(msgtest::ThreadId());
            Msg m = {};
            int n = OSAK_MsgRcv(id, &m, sizeof(m.text), -5, 0, 0);
            return n > 0 ? m.type : -100;
        });
        // The receiver blocks first: the send must wake it.
        ASSERT_TRUE(msgtest::WaitAsleep(tid));
        ASSERT_EQ(Send(id, type, "x"), 0);
        ASSERT_EQ(got.wait_for(std::chrono::seconds(10)), std::future_status::ready)
            << "receiver not woken by type " << type;
        EXPECT_EQ(got.get(), type);
    }
}

// Removing a queue ends the receives waiting inside it, and later calls find no queue.
TEST(QueueEmulation, RemovalEndsWaitingReceives)
{
    int id = OSAK_MsgGet(0, 0x3FF);
    ASSERT_GT(id, 0);
    std::atomic<pid_t> tids[2] = {{0}, {0}};
    auto waiter = [id](int32_t selector, std::atomic<pid_t> *tid) {
        return std::async(std::launch::async, [id, selector, tid] {
            tid->store(msgtest::ThreadId());
            Msg m = {};
            int n = OSAK_MsgRcv(id, &m, sizeof(m.text), selector, 0, 0);
            return std::make_pair(n, errno);
        });
    };
    auto a = waiter(-5, &tids[0]);
    auto b = waiter(9, &tids[1]);
    ASSERT_TRUE(msgtest::WaitAsleep(tids[0]));
    ASSERT_TRUE(msgtest::WaitAsleep(tids[1]));
    ASSERT_EQ(OSAK_MsgCtl(id, OSAK_IPC_RMID, nullptr), 0);
    for (auto *f : {&a, &b}) {
        ASSERT_EQ(f->wait_for(std::chrono::seconds(10)), std::future_status::ready);
        auto [n, err] = f->get();
        EXPECT_EQ(n, -1);
        EXPECT_EQ(err, EIDRM);
    }
    EXPECT_TRUE(Eventually([] { return g_msg_curnum == 0; }));
    Msg m = {};
    errno = EINTR;  // a stale value must not survive a failure
    EXPECT_EQ(OSAK_MsgRcv(id, &m, sizeof(m.text), -5, 0, 0), -1);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(g_msg_list, nullptr) << "the registry goes with its last queue";
}

TEST(QueueEmulation, QueueIdsStartAtTwoAndGrow)
{
    Queues q;
    int a = q.Make();
    int b = q.Make();
    EXPECT_GE(a, 2);
    EXPECT_GT(b, a);
    EXPECT_LE(b, static_cast<int>(MSG_QUEUE_ID_WRAP));
}

// The segment: created by the first get, its block made by the first attach.
TEST(SegmentEmulation, LifeOfTheSegment)
{
    ASSERT_EQ(nuv_MSG_ShmInit(), 0);
    EXPECT_EQ(nuv_MSG_ShmGet(-1, 100, 0), -1);
    EXPECT_EQ(nuv_MSG_ShmGet(MSG_SHM_KEY, 0, 0x3FF), MSG_SHM_KEY);
    EXPECT_EQ(nuv_MSG_ShmAt(MSG_SHM_KEY, nullptr, 0), nullptr) << "size 0";
    EXPECT_EQ(nuv_MSG_ShmGet(MSG_SHM_KEY, 64, 0x3FF), MSG_SHM_KEY) << "size counts only at first";
    EXPECT_EQ(nuv_MSG_ShmAt(MSG_SHM_KEY, nullptr, 0), nullptr);
    EXPECT_EQ(g_stShareMem.ulState, 1u);

    ASSERT_EQ(nuv_MSG_ShmInit(), 0);
    EXPECT_EQ(g_stShareMem.ulState, 0u);
    EXPECT_EQ(g_stShareMem.iKey, -1);
    ASSERT_EQ(nuv_MSG_ShmGet(MSG_SHM_KEY, 64, 0x3FF), MSG_SHM_KEY);
    EXPECT_EQ(nuv_MSG_ShmGet(MSG_SHM_KEY + 1, 64, 0x3FF), -1) << "another key";
    void *a = nuv_MSG_ShmAt(MSG_SHM_KEY, nullptr, 0);
    void *b = nuv_MSG_ShmAt(MSG_SHM_KEY, nullptr, 0);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_EQ(nuv_MSG_ShmAt(MSG_SHM_KEY + 1, nullptr, 0), nullptr);
    EXPECT_EQ(g_stShareMem.ulAttach, 2u);
    EXPECT_EQ(nuv_MSG_ShmDt(a), 0);
    EXPECT_EQ(nuv_MSG_ShmDt(b), 0);
    EXPECT_EQ(nuv_MSG_ShmDt(b), 1) << "no attach left";
    EXPECT_EQ(nuv_MSG_ShmCtl(MSG_SHM_KEY, OSAK_IPC_SET, nullptr), 1);
    EXPECT_EQ(nuv_MSG_ShmCtl(MSG_SHM_KEY + 1, OSAK_IPC_RMID, nullptr), 1);
    EXPECT_EQ(nuv_MSG_ShmCtl(MSG_SHM_KEY, OSAK_IPC_RMID, nullptr), 0);
    EXPECT_EQ(g_stShareMem.pBlock, nullptr);
    EXPECT_EQ(nuv_MSG_ShmCtl(MSG_SHM_KEY, OSAK_IPC_RMID, nullptr), 1) << "nothing left";
}

// A segment removed while attached, as a monitor stopped before its modules: the record is free
// for a new segment at once, and the old block lasts (ASan checks the writes) until its last
// detach, which frees it; only then is it no longer known.
TEST(SegmentEmulation, ARemovedSegmentLastsUntilItsLastDetach)
{
    ASSERT_EQ(nuv_MSG_ShmInit(), 0);
    ASSERT_EQ(nuv_MSG_ShmGet(MSG_SHM_KEY, 64, 0x3FF), MSG_SHM_KEY);
    auto *old = static_cast<uint8_t *>(nuv_MSG_ShmAt(MSG_SHM_KEY, nullptr, 0));
    ASSERT_NE(old, nullptr);
    ASSERT_EQ(nuv_MSG_ShmAt(MSG_SHM_KEY, nullptr, 0), old);
    EXPECT_EQ(nuv_MSG_ShmCtl(MSG_SHM_KEY, OSAK_IPC_RMID, nullptr), 0);
    EXPECT_EQ(g_stShareMem.ulState, 0u);
    EXPECT_EQ(g_stShareMem.pBlock, nullptr);
    memset(old, 0x5A, 64);

    ASSERT_EQ(nuv_MSG_ShmGet(MSG_SHM_KEY, 32, 0x3FF), MSG_SHM_KEY);
    auto *next = static_cast<uint8_t *>(nuv_MSG_ShmAt(MSG_SHM_KEY, nullptr, 0));
    ASSERT_NE(next, nullptr);
    EXPECT_NE(next, old);
    EXPECT_EQ(nuv_MSG_ShmDt(old), 0);
    memset(old, 0xA5, 64);  // one attach left
    EXPECT_EQ(nuv_MSG_ShmDt(old), 0);
    EXPECT_EQ(nuv_MSG_ShmDt(old), 1) << "freed with its last detach";
    EXPECT_EQ(g_stShareMem.ulAttach, 1u) << "the new segment's count is its own";
    EXPECT_EQ(nuv_MSG_ShmDt(next), 0);
    EXPECT_EQ(nuv_MSG_ShmCtl(MSG_SHM_KEY, OSAK_IPC_RMID, nullptr), 0);
    EXPECT_EQ(nuv_MSG_ShmDt(next), 1);
}

}  // namespace
