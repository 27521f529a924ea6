// Many senders into one module: nothing lost, doubled or reordered per sender, full queues
// refused and retried; source thread values of live threads never shared; a receive on a
// removed queue ends.
#include <errno.h>

#include <future>
#include <set>

#include "msg_test_util.h"

namespace {

using msgtest::BusTest;
using msgtest::Module;

constexpr int kSenders = 16;
constexpr uint32_t kLongEvery = 10;  // every tenth message is cut into two fragments
constexpr uint32_t kLongBytes = 5000;
constexpr uint32_t kShortBytes = 24;

struct Header {
    uint32_t sender;
    uint32_t seq;
    uint32_t checksum;  // of the bytes after the header
};

struct Tally {
    uint32_t next[kSenders] = {};
    uint64_t received = 0;
    uint64_t outOfOrder = 0;
    uint64_t corrupt = 0;
    msgtest::Counter done;
} g_tally;

uint32_t CheckMessage(MSG_S_Block *m)
{
    Header h;
    if (m->ulLength < sizeof(h)) {
        g_tally.corrupt++;
        return 0;
    }
    memcpy(&h, MSG_BLOCK_DATA(m), sizeof(h));
    const uint8_t *rest = MSG_BLOCK_DATA(m) + sizeof(h);
    if (h.sender >= kSenders || msgtest::Checksum(rest, m->ulLength - sizeof(h)) != h.checksum) {
        g_tally.corrupt++;
        return 0;
    }
    if (h.seq != g_tally.next[h.sender]) {
        g_tally.outOfOrder++;
    }
    g_tally.next[h.sender] = h.seq + 1;
    g_tally.received++;
    g_tally.done.Add();
    return 0;
}

TEST_F(BusTest, SixteenSendersIntoOneModule)
{
    // Fewer under the sanitizers and emulators, which slow every message many times over.
#if defined(__SANITIZE_ADDRESS__)
    const uint32_t perSender = msgtest::Slow() ? 5000 : 50000;
#else
    const uint32_t perSender = msgtest::Slow() ? 5000 : 100000;
#endif
    Module tx("tx", 0, 0);
    Module rx("rx", 0xFFFF, 1024);
    ASSERT_EQ(tx.Result(), 0u);
    ASSERT_EQ(rx.Result(), 0u);
    ASSERT_EQ(OSAK_MSG_RegisterMIDByName("rx", 1, CheckMessage), 0u);
    msgtest::Dispatcher dispatch("rx");

    std::atomic<uint64_t> refused{0};
    std::atomic<uint64_t> failed{0};
    std::vector<std::thread> senders;
    for (int s = 0; s < kSenders; ++s) {
        senders.emplace_back([s, perSender, &refused, &failed] {
            std::vector<uint8_t> buf(kLongBytes);
            for (uint32_t seq = 0; seq < perSender; ++seq) {
                uint32_t length = seq % kLongEvery == kLongEvery - 1 ? kLongBytes : kShortBytes;
                Header h = {static_cast<uint32_t>(s), seq, 0};
                for (uint32_t i = sizeof(h); i < length; ++i) {
                    buf[i] = static_cast<uint8_t>(seq * 7 + i + s);
                }
                h.checksum = msgtest::Checksum(buf.data() + sizeof(h), length - sizeof(h));
                memcpy(buf.data(), &h, sizeof(h));
                for (;;) {
                    uint32_t r =
                        OSAK_MSG_AsynSend(buf.data(), length, "tx", 0, "rx", 1, 3, nullptr);
                    if (r == 0) {
                        break;
                    }
                    if (r != OSAK_MSG_ERR_SEND) {
                        failed++;
                        break;
                    }
                    refused++;
                    // The queue is full: give the receiver the processor for a moment.
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
            }
        });
    }
    for (std::thread &t : senders) {
        t.join();
    }
    const int total = static_cast<int>(perSender) * kSenders;
    ASSERT_TRUE(g_tally.done.WaitFor(total, 120000));
    dispatch.Stop();
    EXPECT_EQ(failed.load(), 0u);
    EXPECT_EQ(g_tally.received, static_cast<uint64_t>(total));
    EXPECT_EQ(g_tally.outOfOrder, 0u);
    EXPECT_EQ(g_tally.corrupt, 0u);
    for (int s = 0; s < kSenders; ++s) {
        EXPECT_EQ(g_tally.next[s], perSender) << s;
    }
    EXPECT_EQ(dispatch.Errors(), 0);
    printf("queue-full refusals retried: %llu\n", static_cast<unsigned long long>(refused.load()));
}

// Every live thread has a source value of its own.
TEST_F(BusTest, LiveThreadsHaveTheirOwnSourceValues)
{
    constexpr int kThreads = 64;
    Module rx("rx");
    static std::mutex s_mutex;
    static std::vector<uint32_t> s_values;
    ASSERT_EQ(OSAK_MSG_RegisterMIDByName("rx", 1,
                                         [](MSG_S_Block *m) {
                                             std::lock_guard<std::mutex> lock(s_mutex);
                                             s_values.push_back(m->ulSrcThread);
                                             return 0u;
                                         }),
              0u);
    // All threads stay alive until every one has sent.
    msgtest::Counter sent;
    std::atomic<bool> release{false};
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&] {
            uint32_t word = 0;
            EXPECT_EQ(OSAK_MSG_AsynSend(&word, 4, "rx", 0, "rx", 1, 3, nullptr), 0u);
            sent.Add();
            msgtest::Eventually([&] { return release.load(); });
        });
    }
    ASSERT_TRUE(sent.WaitFor(kThreads));
    release.store(true);
    for (std::thread &t : threads) {
        t.join();
    }
    uint32_t word = 0;
    ASSERT_EQ(OSAK_MSG_AsynSend(&word, 4, "rx", 0, "rx", 1, 3, nullptr), 0u);
    for (int i = 0; i <= kThreads; ++i) {
        ASSERT_EQ(OSAK_MSG_GetAndDispatchByName("rx", 1), 0u);
    }
    std::set<uint32_t> distinct(s_values.begin(), s_values.end());
    EXPECT_EQ(distinct.size(), static_cast<size_t>(kThreads + 1));
    for (uint32_t v : s_values) {
        EXPECT_LT(v, 65535u);
    }
    EXPECT_EQ(s_values.back(), static_cast<uint32_t>(static_cast<uint64_t>(pthread_self()) % 65535))
        << "a thread whose value is free keeps its handle modulo 65535";
}

// A receive on a queue that the monitor removed ends with a receive failure, whatever error
// number the thread had before; a receive waiting in the queue ends as well.
TEST_F(BusTest, ReceiveOnARemovedQueueEnds)
{
    for (bool waitFirst : {false, true}) {
        Module gone("gone");
        ASSERT_EQ(gone.Result(), 0u);
        int32_t queue = msg_findProc(msg_GetShm(), "gone")->iQueueID;
        if (!waitFirst) {
            ASSERT_EQ(OSAK_MsgCtl(queue, OSAK_IPC_RMID, nullptr), 0);
        }
        std::atomic<pid_t> tid{0};
        auto receive = std::async(std::launch::async, [&tid, waitFirst] {
            tid.store(msgtest::ThreadId());
            if (!waitFirst) {
                errno = EINTR;  // left over from an earlier call
            }
            return OSAK_MSG_GetAndDispatchByName("gone", 0);
        });
        if (waitFirst) {
            ASSERT_TRUE(msgtest::WaitAsleep(tid));
            ASSERT_EQ(OSAK_MsgCtl(queue, OSAK_IPC_RMID, nullptr), 0);
        }
        ASSERT_EQ(receive.wait_for(std::chrono::seconds(10)), std::future_status::ready)
            << (waitFirst ? "waiting receive" : "later receive") << " did not end";
        EXPECT_EQ(receive.get(), OSAK_MSG_ERR_RECV);
    }
}

}  // namespace
