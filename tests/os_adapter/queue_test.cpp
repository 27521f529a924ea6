// Bounded message queues: arguments, full and empty boundaries, time-outs, ids, deletion
// under waiting threads, and many writers and readers losing or duplicating nothing.
#include <sched.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <future>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "nuv_os_adapter.h"
#include "test_support.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

const std::chrono::seconds kBound(20);  // upper bound of every wait in these tests

// Waiting until every thread sleeps lets the step after it meet them blocked inside the queue.
using nuvtest::AllAsleep;
using nuvtest::ThreadId;

uint32_t Create(uint32_t maxCount, uint32_t maxSize, const char *name = "test queue")
{
    uint32_t id = 0;
    EXPECT_EQ(NUV_QueueCreate(name, maxCount, &id, 0, maxSize), 0u);
    return id;
}

uint32_t WriteText(uint32_t id, const std::string &text, uint32_t timeoutMs)
{
    return NUV_QueueWrite(id, text.data(), static_cast<uint32_t>(text.size()), timeoutMs);
}

std::string ReadText(uint32_t id, uint32_t timeoutMs, uint32_t bufLen = 256)
{
    std::vector<char> buf(bufLen);
    uint32_t n = NUV_QueueRead(id, timeoutMs, buf.data(), bufLen);
    if (n > bufLen) {
        return "code " + std::to_string(n);
    }
    return std::string(buf.data(), n);
}

TEST(QueueCreate, ArgumentsAreCheckedInOrder)
{
    uint32_t id = 0;
    struct Case {
        const char *what;
        const char *name;
        uint32_t maxCount;
        uint32_t *idOut;
        uint32_t mode;
        uint32_t maxSize;
        uint32_t code;
    };
    const Case cases[] = {
        {"mode first", nullptr, 0, nullptr, 2, 0, 0x20050007},
        {"size before name", nullptr, 4, nullptr, 1, 0, 0x20050006},
        {"count 0", "q", 0, &id, 0, 16, 0x20050006},
        {"size equal to a code", "q", 4, &id, 0, 0x20050006, 0x20050006},
        {"name before id", nullptr, 4, nullptr, 0, 16, 0x20050008},
        {"null id", "q", 4, nullptr, 0, 16, 0x20050009},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(NUV_QueueCreate(c.name, c.maxCount, c.idOut, c.mode, c.maxSize), c.code)
            << c.what;
    }
    // The largest size below the codes, mode 1 and a name longer than its field are fine.
    std::string longName(100, 'n');
    ASSERT_EQ(NUV_QueueCreate(longName.c_str(), 1, &id, 1, 0x20050005), 0u);
    EXPECT_EQ(NUV_QueueDelete(id), 0u);
}

TEST(QueueCreate, IdsIncreaseAndAreNeverReused)
{
    uint32_t a = Create(2, 8);
    uint32_t b = Create(2, 8);
    EXPECT_EQ(b, a + 1);
    EXPECT_EQ(NUV_QueueDelete(a), 0u);
    EXPECT_EQ(NUV_QueueDelete(b), 0u);
    uint32_t c = Create(2, 8);
    EXPECT_EQ(c, b + 1);
    EXPECT_EQ(NUV_QueueDelete(c), 0u);
}

// Runs in a child process so that the ids used up stay there.
TEST(QueueCreate, AllIdsIssuedGivesTheIdCode)
{
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        alarm(120);  // bounds the child even if the loop never ends
        uint32_t id = 0;
        uint32_t last = 0;
        uint32_t ret = 0;
        while ((ret = NUV_QueueCreate("ids", 1, &id, 0, 1)) == 0) {
            if (id <= last || NUV_QueueDelete(id) != 0) {
                _exit(1);
            }
            last = id;
        }
        if (ret != 0x20050009 || last != 0xFFFE) {
            _exit(2);
        }
        _exit(NUV_QueueCreate("ids", 1, &id, 0, 1) == 0x20050009 ? 0 : 3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(QueueUse, UnknownIdsAndBadArguments)
{
    uint32_t id = Create(2, 8);
    char buf[8];
    const uint32_t none = 0xFFFFF;  // beyond every id ever issued
    struct Case {
        const char *what;
        uint32_t got;
        uint32_t code;
    };
    const Case cases[] = {
        {"write null", NUV_QueueWrite(id, nullptr, 4, 10), 0x20050029},
        {"write null before id", NUV_QueueWrite(none, nullptr, 4, 10), 0x20050029},
        {"write unknown", NUV_QueueWrite(none, "abcd", 4, 10), 0x20050028},
        {"write 0 bytes", NUV_QueueWrite(id, "abcd", 0, 10), 0x2005002A},
        {"write max + 1", NUV_QueueWrite(id, "abcdefghi", 9, 10), 0x2005002A},
        {"read length 0 first", NUV_QueueRead(none, 10, nullptr, 0), 0x20050016},
        {"read null", NUV_QueueRead(id, 10, nullptr, 8), 0x20050015},
        {"read unknown", NUV_QueueRead(none, 10, buf, 8), 0x20050014},
        {"count unknown", NUV_QueueGetMsgNum(none), 0x20050054},
        {"delete unknown", NUV_QueueDelete(none), 0x20050050},
        {"count", NUV_QueueGetMsgNum(id), 0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.got, c.code) << c.what;
    }
    EXPECT_EQ(NUV_QueueWrite(id, "abcdefgh", 8, 10), 0u);
    EXPECT_EQ(NUV_QueueDelete(id), 0u);
    EXPECT_EQ(NUV_QueueDelete(id), 0x20050050u);
    EXPECT_EQ(NUV_QueueGetMsgNum(id), 0x20050054u);
    EXPECT_EQ(NUV_QueueWrite(id, "abcd", 4, 10), 0x20050028u);
    EXPECT_EQ(NUV_QueueRead(id, 10, buf, 8), 0x20050014u);
}

TEST(QueueUse, FullQueueTimesOutThenTakesTheNextWrite)
{
    uint32_t id = Create(2, 16);
    EXPECT_EQ(WriteText(id, "one", 50), 0u);
    EXPECT_EQ(WriteText(id, "two", 0), 0u);
    EXPECT_EQ(NUV_QueueGetMsgNum(id), 2u);

    auto start = Clock::now();
    EXPECT_EQ(WriteText(id, "three", 50), 0x20050065u);
    auto waited = Clock::now() - start;
    EXPECT_GE(waited, milliseconds(50));
    EXPECT_LT(waited, kBound);
    EXPECT_EQ(NUV_QueueGetMsgNum(id), 2u);  // a write that timed out stored nothing

    EXPECT_EQ(ReadText(id, 10), "one");
    start = Clock::now();
    EXPECT_EQ(WriteText(id, "three", 5000), 0u);
    EXPECT_LT(Clock::now() - start, milliseconds(2500));
    EXPECT_EQ(ReadText(id, 10), "two");
    EXPECT_EQ(ReadText(id, 10), "three");
    EXPECT_EQ(NUV_QueueGetMsgNum(id), 0u);
    EXPECT_EQ(NUV_QueueDelete(id), 0u);
}

TEST(QueueUse, EmptyQueueReadWaitsTheWholeTimeOut)
{
    uint32_t id = Create(2, 16);
    // 1250 ms carries the milliseconds past a whole second into the deadline's seconds.
    for (uint32_t timeoutMs : {20u, 1250u}) {
        auto start = Clock::now();
        char buf[16];
        EXPECT_EQ(NUV_QueueRead(id, timeoutMs, buf, sizeof(buf)), 0x20050018u);
        auto waited = Clock::now() - start;
        EXPECT_GE(waited, milliseconds(timeoutMs)) << timeoutMs;
        EXPECT_LT(waited, kBound);
    }
    EXPECT_EQ(NUV_QueueDelete(id), 0u);
}

TEST(QueueUse, ShortBufferDropsTheRestOfTheMessage)
{
    uint32_t id = Create(4, 300);
    std::string big(300, 'a');
    for (size_t i = 0; i < big.size(); ++i) {
        big[i] = static_cast<char>('a' + i % 26);
    }
    ASSERT_EQ(WriteText(id, big, 10), 0u);
    ASSERT_EQ(WriteText(id, "next", 10), 0u);
    EXPECT_EQ(ReadText(id, 10, 100), big.substr(0, 100));
    EXPECT_EQ(ReadText(id, 10, 100), "next");
    EXPECT_EQ(NUV_QueueDelete(id), 0u);
}

TEST(QueueUse, DeleteReleasesPendingMessages)
{
    uint32_t id = Create(8, 64);
    for (int i = 0; i < 8; ++i) {
        ASSERT_EQ(WriteText(id, "pending message " + std::to_string(i), 10), 0u);
    }
    // LeakSanitizer reports any message not released.
    EXPECT_EQ(NUV_QueueDelete(id), 0u);
}

TEST(QueueWait, BlockedWriterProceedsWhenAReaderTakesAMessage)
{
    uint32_t id = Create(1, 16);
    ASSERT_EQ(WriteText(id, "first", 10), 0u);
    std::vector<std::atomic<pid_t>> tids(1);
    auto writer = std::async(std::launch::async, [&] {
        tids[0] = ThreadId();
        return WriteText(id, "second", 0);  // no time-out
    });
    EXPECT_TRUE(AllAsleep(tids));
    EXPECT_EQ(NUV_QueueGetMsgNum(id), 1u);
    EXPECT_EQ(ReadText(id, 10), "first");
    if (writer.wait_for(kBound) != std::future_status::ready) {
        NUV_QueueDelete(id);  // releases the writer before failing
        FAIL() << "writer still blocked";
    }
    EXPECT_EQ(writer.get(), 0u);
    EXPECT_EQ(ReadText(id, 10), "second");
    EXPECT_EQ(NUV_QueueDelete(id), 0u);
}

TEST(QueueWait, BlockedReaderGetsTheNextMessage)
{
    uint32_t id = Create(4, 16);
    std::vector<std::atomic<pid_t>> tids(1);
    auto reader = std::async(std::launch::async, [&] {
        tids[0] = ThreadId();
        return ReadText(id, 0);
    });
    EXPECT_TRUE(AllAsleep(tids));
    ASSERT_EQ(WriteText(id, "wake", 10), 0u);
    if (reader.wait_for(kBound) != std::future_status::ready) {
        NUV_QueueDelete(id);
        FAIL() << "reader still blocked";
    }
    EXPECT_EQ(reader.get(), "wake");
    EXPECT_EQ(NUV_QueueDelete(id), 0u);
}

// Deleting a queue wakes every thread blocked on it with its operation's "no queue" code;
// none of them touches the queue after it is gone (AddressSanitizer and ThreadSanitizer
// watch for that).
TEST(QueueWait, DeleteWakesEveryWaiter)
{
    for (int round = 0; round < 3; ++round) {
        uint32_t empty = Create(2, 16);
        uint32_t full = Create(1, 16);
        ASSERT_EQ(WriteText(full, "fills it", 10), 0u);

        const int kEach = 3;
        std::vector<std::atomic<pid_t>> tids(2 * kEach + 1);
        std::vector<std::future<uint32_t>> results;
        char bufs[kEach + 1][16];
        for (int i = 0; i < kEach; ++i) {
            results.push_back(std::async(std::launch::async, [&, i] {
                tids[i] = ThreadId();
                return NUV_QueueRead(empty, 0, bufs[i], sizeof(bufs[i]));
            }));
            results.push_back(std::async(std::launch::async, [&, i] {
                tids[kEach + i] = ThreadId();
                return WriteText(full, "blocked", 0);
            }));
        }
        // One reader with a long time-out: deletion ends its wait early.
        results.push_back(std::async(std::launch::async, [&] {
            tids[2 * kEach] = ThreadId();
            return NUV_QueueRead(empty, 60000, bufs[kEach], sizeof(bufs[kEach]));
        }));
        EXPECT_TRUE(AllAsleep(tids));

        auto start = Clock::now();
        EXPECT_EQ(NUV_QueueDelete(empty), 0u);
        EXPECT_EQ(NUV_QueueDelete(full), 0u);
        for (size_t i = 0; i < results.size(); ++i) {
            ASSERT_EQ(results[i].wait_for(kBound), std::future_status::ready) << i;
            uint32_t code = results[i].get();
            bool isWriter = i < 2 * kEach && i % 2 == 1;
            EXPECT_EQ(code, isWriter ? 0x20050028u : 0x20050014u) << i;
        }
        EXPECT_LT(Clock::now() - start, milliseconds(30000));
    }
}

// Threads that create, use and delete queues at once: the first create and the last delete
// of the process race with every other call.
TEST(QueueRegistry, CreateAndDeleteRaceFreely)
{
    const int kThreads = 8;
    const int kRounds = 100;
    std::vector<std::vector<uint32_t>> ids(kThreads);
    std::atomic<int> failures{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            while (!go.load()) {
                sched_yield();
            }
            for (int r = 0; r < kRounds; ++r) {
                uint32_t id = 0;
                if (NUV_QueueCreate("race", 2, &id, 0, 16) != 0) {
                    ++failures;
                    continue;
                }
                ids[t].push_back(id);
                char buf[16];
                bool ok = WriteText(id, "x", 1000) == 0 && NUV_QueueGetMsgNum(id) == 1 &&
                          NUV_QueueRead(id, 1000, buf, sizeof(buf)) == 1 &&
                          NUV_QueueDelete(id) == 0;
                if (!ok) {
                    ++failures;
                }
            }
        });
    }
    go = true;
    for (std::thread &t : threads) {
        t.join();
    }
    EXPECT_EQ(failures.load(), 0);
    std::set<uint32_t> unique;
    for (const auto &v : ids) {
        unique.insert(v.begin(), v.end());
    }
    EXPECT_EQ(unique.size(), static_cast<size_t>(kThreads * kRounds));
}

TEST(QueueRegistry, TwoDeletesOfOneQueueSucceedOnce)
{
    for (int round = 0; round < 100; ++round) {
        uint32_t id = Create(2, 8);
        ASSERT_EQ(WriteText(id, "x", 10), 0u);
        std::atomic<bool> go{false};
        auto del = [&] {
            while (!go.load()) {
                sched_yield();
            }
            return NUV_QueueDelete(id);
        };
        auto a = std::async(std::launch::async, del);
        auto b = std::async(std::launch::async, del);
        go = true;
        std::set<uint32_t> got = {a.get(), b.get()};
        EXPECT_EQ(got, (std::set<uint32_t>{0u, 0x20050050u}));
    }
}

// Message layout of the stress test: writer (1 byte), sequence number (4 bytes), then
// bytes that depend on both, 8..64 bytes in all.
size_t MessageSize(uint32_t writer, uint32_t seq)
{
    return 8 + (seq * 7 + writer) % 57;
}

uint8_t PayloadByte(uint32_t writer, uint32_t seq, size_t i)
{
    return static_cast<uint8_t>(writer * 31 + seq * 17 + i * 13);
}

uint64_t Checksum(const uint8_t *p, size_t n)
{
    uint64_t sum = 0;
    for (size_t i = 0; i < n; ++i) {
        sum = sum * 131 + p[i];
    }
    return sum;
}

TEST(QueueStress, ManyWritersAndReadersLoseAndDuplicateNothing)
{
    const uint32_t kWriters = 4;
    const uint32_t kReaders = 4;
    const uint32_t kPerWriter = 5000;
    const uint32_t kTotal = kWriters * kPerWriter;
    uint32_t id = Create(8, 64);

    std::atomic<uint64_t> sentSum{0};
    std::atomic<uint64_t> readSum{0};
    std::atomic<uint32_t> readCount{0};
    std::atomic<uint32_t> errors{0};
    std::vector<std::atomic<uint8_t>> seen(kTotal);
    auto deadline = Clock::now() + std::chrono::seconds(90);

    std::vector<std::thread> threads;
    for (uint32_t w = 0; w < kWriters; ++w) {
        threads.emplace_back([&, w] {
            uint8_t msg[64];
            for (uint32_t seq = 0; seq < kPerWriter; ++seq) {
                size_t n = MessageSize(w, seq);
                msg[0] = static_cast<uint8_t>(w);
                memcpy(msg + 1, &seq, 4);
                for (size_t i = 5; i < n; ++i) {
                    msg[i] = PayloadByte(w, seq, i);
                }
                // Both the unlimited and the timed wait are exercised.
                uint32_t timeout = seq % 2 == 0 ? 0 : 30000;
                if (NUV_QueueWrite(id, msg, static_cast<uint32_t>(n), timeout) != 0) {
                    ++errors;
                }
                sentSum += Checksum(msg, n);
            }
        });
    }
    for (uint32_t r = 0; r < kReaders; ++r) {
        threads.emplace_back([&] {
            std::array<int64_t, kWriters> lastSeq;
            lastSeq.fill(-1);
            uint8_t buf[64];
            while (readCount.load() < kTotal && Clock::now() < deadline) {
                uint32_t n = NUV_QueueRead(id, 50, buf, sizeof(buf));
                if (n == 0x20050018) {
                    continue;
                }
                uint32_t w = buf[0];
                uint32_t seq = 0;
                memcpy(&seq, buf + 1, 4);
                bool ok = n >= 8 && n <= 64 && w < kWriters && seq < kPerWriter &&
                          n == MessageSize(w, seq) && static_cast<int64_t>(seq) > lastSeq[w];
                for (size_t i = 5; ok && i < n; ++i) {
                    ok = buf[i] == PayloadByte(w, seq, i);
                }
                if (!ok) {
                    ++errors;
                    ++readCount;
                    continue;
                }
                lastSeq[w] = seq;  // one writer's messages come out in the order written
                seen[w * kPerWriter + seq]++;
                readSum += Checksum(buf, n);
                ++readCount;
            }
        });
    }
    for (std::thread &t : threads) {
        t.join();
    }
    EXPECT_EQ(errors.load(), 0u);
    EXPECT_EQ(readCount.load(), kTotal);
    EXPECT_EQ(readSum.load(), sentSum.load());
    uint32_t once = 0;
    for (auto &s : seen) {
        once += s.load() == 1 ? 1 : 0;
    }
    EXPECT_EQ(once, kTotal);
    EXPECT_EQ(NUV_QueueGetMsgNum(id), 0u);
    EXPECT_EQ(NUV_QueueDelete(id), 0u);
}

}  // namespace
