#ifndef CTL_POST_LOG_H_
#define CTL_POST_LOG_H_

// What the tests of audio and video control share: a hook that records every post before
// handing it to the service's own, and the bytes of the records and arguments they compare.

#include <gtest/gtest.h>
#include <string.h>
#include <sys/types.h>

#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "MediaServiceImpl.h"
#include "media_log_capture.h"
#include "probe_journal.h"

namespace ctltest {

// A handle above 32 bits shows that the whole pointer travels.
inline void *const kHandle =
    reinterpret_cast<void *>(static_cast<uintptr_t>(0x5A5A5A5A5A5A5A5Aull));

// One post as the hook saw it.
struct Posted {
    uint32_t msgId;
    MEDIA_PFN_POSTED handler;
    uint32_t p2, p3;
    bool nullBlock;
    std::vector<uint8_t> block;
    uint32_t subId;
};

class PostLog {
public:
    static PostLog &Get()
    {
        static PostLog log;
        return log;
    }
    static uint32_t Hook(uint32_t id, MEDIA_PFN_POSTED handler, uint32_t p2, uint32_t p3,
                         const void *block, uint32_t len, uint32_t subId)
    {
        Posted p{id, handler, p2, p3, block == nullptr, {}, subId};
        if (block != nullptr) {
            const auto *b = static_cast<const uint8_t *>(block);
            p.block.assign(b, b + len);
        }
        {
            std::lock_guard<std::mutex> lock(Get().mutex_);
            Get().posts_.push_back(p);
        }
        return CMediaService::MediaSendAsynMsgToSelfCallBack(id, handler, p2, p3, block, len,
                                                             subId);
    }
    std::vector<Posted> Posts()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return posts_;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        posts_.clear();
    }

private:
    std::mutex mutex_;
    std::vector<Posted> posts_;
};

// The bytes of a value, as a probe records an argument.
template <class T>
std::vector<uint8_t> Bytes(const T &value)
{
    const auto *p = reinterpret_cast<const uint8_t *>(&value);
    return std::vector<uint8_t>(p, p + sizeof(T));
}

inline std::vector<uint8_t> Cat(std::vector<uint8_t> a, const std::vector<uint8_t> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A record whose every byte differs from its neighbours, so a shifted copy shows.
template <class T>
T Pattern(uint8_t seed)
{
    T value;
    auto *p = reinterpret_cast<uint8_t *>(&value);
    for (size_t i = 0; i < sizeof(T); ++i) {
        p[i] = static_cast<uint8_t>(seed + i * 7);
    }
    return value;
}

// An expected argument; nullopt is not compared (an address of the handler's own copy).
using Arg = std::optional<std::vector<uint8_t>>;
template <class T>
Arg A(const T &value)
{
    return Bytes(value);
}
inline const Arg kAny = std::nullopt;

// A case of a posting operation (see the audio and video tables) as the hook saw its one post:
// message, handler, parameters and block (a case without a block posts none).
template <class Case>
void ExpectPosted(const Case &c, const Posted &p, uint32_t msgId, uint32_t subId)
{
    EXPECT_EQ(p.msgId, msgId);
    EXPECT_EQ(p.subId, subId);
    EXPECT_EQ(p.handler, c.handler);
    EXPECT_EQ(p.p2, c.p2);
    EXPECT_EQ(p.p3, c.p3);
    if (c.block.has_value()) {
        EXPECT_FALSE(p.nullBlock);
        EXPECT_EQ(p.block, *c.block);
    } else {
        EXPECT_TRUE(p.nullBlock);
    }
}

// The call the case reached, on the media thread: its arguments and the records they point to.
template <class Case>
void ExpectReached(const Case &c, const svcprobe::CallRecord &call, pid_t tid)
{
    EXPECT_EQ(call.name, c.function);
    EXPECT_EQ(call.tid, tid);
    ASSERT_EQ(call.args.size(), c.args.size());
    for (size_t i = 0; i < c.args.size(); ++i) {
        if (c.args[i].has_value()) {
            EXPECT_EQ(call.args[i], *c.args[i]) << "argument " << i;
        }
    }
    for (const auto &r : c.records) {
        EXPECT_EQ(call.copies.at(r.first), r.second) << "record of argument " << r.first;
    }
}

// A fixture whose tests start with an empty journal: the start's calls are not their own.
template <class Base>
class FreshJournal : public Base {
protected:
    void SetUp() override
    {
        Base::SetUp();
        svcprobe::Reset();
    }
};

// Whether the method's trace wrote its entry line once.
inline bool EnteredOnce(const mediatest::LogCapture &log, const std::string &method)
{
    const std::string tail = "Enter " + method;
    size_t n = 0;
    for (const mediatest::LogLine &l : log.With(tail)) {
        n += l.text.size() >= tail.size() &&
             l.text.compare(l.text.size() - tail.size(), tail.size(), tail) == 0;
    }
    return n == 1;
}

}  // namespace ctltest

#endif
