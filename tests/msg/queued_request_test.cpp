// Synchronous requests through a queue: the destination's own thread dispatches, the
// acknowledgement carries the result, the response follows; time-outs, late answers, clones.
#include <future>

#include "msg_test_util.h"

namespace {

using msgtest::BusTest;
using msgtest::Module;

// What the server's handler does, by the first word of the request.
enum Mode : uint32_t { kSilent, kShort, kLong, kSlow, kClone };

struct Server {
    std::mutex mutex;
    std::condition_variable cond;
    bool release = false;          // lets a slow request answer
    MSG_S_Block *clone = nullptr;  // the clone of a kClone request
    std::thread::id thread;
} g_server;

std::vector<uint8_t> Answer(uint32_t tag, uint32_t length)
{
    std::vector<uint8_t> v = msgtest::Pattern(length, tag);
    memcpy(v.data(), &tag, sizeof(tag));
    return v;
}

uint32_t ServerHandler(MSG_S_Block *m)
{
    uint32_t words[2];
    memcpy(words, MSG_BLOCK_DATA(m), sizeof(words));
    g_server.thread = std::this_thread::get_id();
    std::vector<uint8_t> reply;
    switch (words[0]) {
    case kShort:
        reply = Answer(words[1], 32);
        break;
    case kLong:
        reply = Answer(words[1], 8192);
        break;
    case kSlow: {
        std::unique_lock<std::mutex> lock(g_server.mutex);
        g_server.cond.wait_for(lock, std::chrono::seconds(20), [] { return g_server.release; });
        reply = Answer(words[1], 32);
        break;
    }
    case kClone: {
        MSG_S_Block *clone = nullptr;
        EXPECT_EQ(OSAK_MSG_CloneCtxt(m, &clone), 0u);
        EXPECT_EQ(OSAK_MSG_CloneCtxt(m, &clone), OSAK_MSG_ERR_CLONED);
        EXPECT_EQ(OSAK_MSG_SendResp(m, words, 4, 0), OSAK_MSG_ERR_RESP_DENIED);
        std::lock_guard<std::mutex> lock(g_server.mutex);
        g_server.clone = clone;
        g_server.cond.notify_all();
        return 0;
    }
    default:
        return 0;
    }
    EXPECT_EQ(OSAK_MSG_SendResp(m, reply.data(), static_cast<uint32_t>(reply.size()), 0), 0u);
    return 0;
}

class QueuedRequest : public BusTest {
protected:
    void SetUp() override
    {
        BusTest::SetUp();
        g_server.release = false;
        g_server.clone = nullptr;
        m_req.reset(new Module("req"));
        m_srv.reset(new Module("srv"));
        ASSERT_EQ(m_req->Result(), 0u);
        ASSERT_EQ(m_srv->Result(), 0u);
        ASSERT_EQ(OSAK_MSG_RegisterMIDByName("srv", 1, ServerHandler), 0u);
        m_dispatch.reset(new msgtest::Dispatcher("srv"));
    }
    void TearDown() override
    {
        m_dispatch.reset();
        m_srv.reset();
        m_req.reset();
        BusTest::TearDown();
    }
    // A request from "req" to "srv".
    static uint32_t Request(Mode mode, uint32_t tag, uint32_t mid, uint32_t timeoutMs,
                            MSG_S_Block **resp)
    {
        uint32_t words[2] = {mode, tag};
        return OSAK_MSG_SynSend(words, sizeof(words), "req", 0, "srv", mid, timeoutMs, resp);
    }
    std::unique_ptr<Module> m_req, m_srv;
    std::unique_ptr<msgtest::Dispatcher> m_dispatch;
};

TEST_F(QueuedRequest, AnsweredOnTheDestinationsThread)
{
    struct Case {
        const char *what;
        Mode mode;
        uint32_t mid;
        uint32_t result;
        uint32_t length;  // of the response, 0 for none
    } cases[] = {
        {"answered", kShort, 1, 0, 32},
        {"not answered", kSilent, 1, 0, 0},
        {"no handler", kShort, 2, OSAK_MSG_ERR_NO_HANDLER, 0},
        {"8192 bytes in two fragments", kLong, 1, 0, 8192},
    };
    uint32_t tag = 100;
    for (const Case &c : cases) {
        MSG_S_Block *resp = reinterpret_cast<MSG_S_Block *>(1);
        EXPECT_EQ(Request(c.mode, ++tag, c.mid, 5000, &resp), c.result) << c.what;
        if (c.length == 0) {
            EXPECT_EQ(resp, nullptr) << c.what;
            continue;
        }
        ASSERT_NE(resp, nullptr) << c.what;
        std::vector<uint8_t> want = Answer(tag, c.length);
        EXPECT_EQ(msgtest::PayloadOf(resp), std::string(want.begin(), want.end())) << c.what;
        EXPECT_NE(g_server.thread, std::this_thread::get_id());
        EXPECT_EQ(OSAK_MSG_SynRespFree(resp), 0u);
    }
    // Nothing of these requests is left in the requester's queue.
    EXPECT_EQ(OSAK_MSG_GetAndDispatchByName("req", 1), OSAK_MSG_ERR_NO_MSG);
    MSG_S_QueueStat st;
    ASSERT_EQ(OSAK_MsgCtl(msg_findProc(msg_GetShm(), "req")->iQueueID, OSAK_IPC_STAT, &st), 0);
    EXPECT_EQ(st.ullMsgs, 0u);
}

TEST_F(QueuedRequest, LateAnswerIsDiscardedByTheNextRequest)
{
    msgtest::LogCapture log;
    MSG_S_Block *resp = nullptr;
    EXPECT_EQ(Request(kSlow, 7, 1, 200, &resp), OSAK_MSG_ERR_TIMEOUT);
    EXPECT_EQ(resp, nullptr);
    EXPECT_TRUE(log.Has(OSAK_MSG_ERR_RECV, "OSAK_MSG_SynSend: ulRestTime 0, blocked recv timeout"));
    {
        std::lock_guard<std::mutex> lock(g_server.mutex);
        g_server.release = true;
        g_server.cond.notify_all();
    }
    // The late answer and acknowledgement reach the queue before or while this request waits.
    ASSERT_EQ(Request(kShort, 8, 1, 5000, &resp), 0u);
    ASSERT_NE(resp, nullptr);
    uint32_t tag;
    memcpy(&tag, MSG_BLOCK_DATA(resp), sizeof(tag));
    EXPECT_EQ(tag, 8u) << "the answer of this request, not the late one";
    EXPECT_EQ(OSAK_MSG_SynRespFree(resp), 0u);
}

// A clone answered later from another thread: the requester gets the answer, then the
// acknowledgement, and the clone is released afterwards.
TEST_F(QueuedRequest, ClonedContextAnsweredLater)
{
    for (bool answer : {true, false}) {
        g_server.clone = nullptr;
        auto requester = std::async(std::launch::async, [] {
            MSG_S_Block *resp = nullptr;
            uint32_t r = Request(kClone, 5, 1, 10000, &resp);
            std::string payload = resp != nullptr ? msgtest::PayloadOf(resp) : "";
            if (resp != nullptr) {
                OSAK_MSG_SynRespFree(resp);
            }
            return std::make_pair(r, payload);
        });
        MSG_S_Block *clone;
        {
            std::unique_lock<std::mutex> lock(g_server.mutex);
            ASSERT_TRUE(g_server.cond.wait_for(lock, std::chrono::seconds(20),
                                               [] { return g_server.clone != nullptr; }));
            clone = g_server.clone;
        }
        EXPECT_EQ(clone->ulFlags & MSG_FLAG_CLONE, MSG_FLAG_CLONE);
        EXPECT_EQ(OSAK_MSG_CloneCtxt(clone, &g_server.clone), OSAK_MSG_ERR_IS_CLONE);
        std::vector<uint8_t> later = Answer(55, 40);
        if (answer) {
            EXPECT_EQ(OSAK_MSG_SendResp(clone, later.data(), 40, 0), 0u);
            EXPECT_EQ(OSAK_MSG_SendResp(clone, later.data(), 40, 0), OSAK_MSG_ERR_RESP_DENIED);
        } else {
            // Released unanswered: the release sends the acknowledgement.
            EXPECT_EQ(OSAK_MSG_ReleaseCtxt(clone), 0u);
        }
        ASSERT_EQ(requester.wait_for(std::chrono::seconds(20)), std::future_status::ready);
        auto [r, payload] = requester.get();
        EXPECT_EQ(r, 0u);
        EXPECT_EQ(payload, answer ? std::string(later.begin(), later.end()) : "");
        if (answer) {
            EXPECT_EQ(OSAK_MSG_ReleaseCtxt(clone), 0u) << "answered: released without a word";
        }
    }
}

// What cannot be cloned or released.
TEST_F(BusTest, CloneAndReleaseRefusals)
{
    Module m("own");
    static std::vector<std::pair<const char *, uint32_t>> s_got;
    ASSERT_EQ(OSAK_MSG_RegisterMIDByName(
                  "own", 1,
                  [](MSG_S_Block *ctx) {
                      MSG_S_Block *clone = nullptr;
                      s_got = {
                          {"clone null", OSAK_MSG_CloneCtxt(nullptr, &clone)},
                          {"clone into null", OSAK_MSG_CloneCtxt(ctx, nullptr)},
                          {"release null", OSAK_MSG_ReleaseCtxt(nullptr)},
                          {"release a received context", OSAK_MSG_ReleaseCtxt(ctx)},
                          {"answer", OSAK_MSG_SendResp(ctx, "x", 1, 0)},
                          {"clone an answered context", OSAK_MSG_CloneCtxt(ctx, &clone)},
                      };
                      return 0u;
                  }),
              0u);
    uint32_t word = 0;
    MSG_S_Block *resp = nullptr;
    ASSERT_EQ(OSAK_MSG_SynSend(&word, 4, "own", 0, "own", 1, 1000, &resp), 0u);
    EXPECT_EQ(OSAK_MSG_SynRespFree(resp), 0u);
    std::vector<std::pair<const char *, uint32_t>> want = {
        {"clone null", OSAK_MSG_ERR_NULL},
        {"clone into null", OSAK_MSG_ERR_NULL},
        {"release null", OSAK_MSG_ERR_NULL},
        {"release a received context", OSAK_MSG_ERR_NOT_CLONE},
        {"answer", 0},
        {"clone an answered context", OSAK_MSG_ERR_ANSWERED},
    };
    ASSERT_EQ(s_got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(s_got[i].second, want[i].second) << want[i].first;
    }
}

// Reassembly rooms and pairs expire after 60 s without use, across the clock's wrap.
TEST(Reassembly, ExpiryAfterSixtySeconds)
{
    struct Case {
        uint32_t used, now, expired;
    } cases[] = {
        {1000, 61000, 0},
        {1000, 61001, 1},
        {0xFFFFF000u, 0xFFFFF000u + 60000, 0},
        {0xFFFFF000u, 60000, 1},  // the 32-bit millisecond clock wrapped
    };
    for (const Case &c : cases) {
        MSG_S_ProcNode pair = {};
        MSG_S_RoomNode room = {};
        pair.ulTime = c.used;
        room.ulTime = c.used;
        EXPECT_EQ(msg_checkProcNode(&pair, c.now), c.expired) << c.used << " " << c.now;
        EXPECT_EQ(msg_checkRoomNode(&room, c.now), c.expired) << c.used << " " << c.now;
    }
}

// A packet that is not a fragment is handed over in place, so a length past its own data is
// refused rather than read beyond the receive buffer.
TEST(Reassembly, WholePacketLongerThanItsDataIsRefused)
{
    MSG_S_Packet packet = {};
    MSG_S_Block *whole = nullptr;
    for (uint32_t length : {0u, 1u, MSG_FRAG_SIZE}) {
        packet.stBlock.ulLength = length;
        EXPECT_EQ(msg_RebuildMsg(&packet, &whole), 0u) << length;
        EXPECT_EQ(whole, &packet.stBlock) << length;
    }
    for (uint32_t length : {MSG_FRAG_SIZE + 1, 0x80000000u, 0xFFFFFFFFu}) {
        packet.stBlock.ulLength = length;
        EXPECT_EQ(msg_RebuildMsg(&packet, &whole), OSAK_MSG_ERR_FRAGMENT) << length;
        EXPECT_EQ(whole, nullptr) << length;
    }
}

}  // namespace
