// Synchronous requests to the sender's own module: the handler runs on the requesting thread,
// its answer comes back at once, whatever the module's own thread is doing.
#include "msg_test_util.h"

namespace {

using msgtest::BusTest;
using msgtest::Module;

// What the handler of MID 1 does with a request.
enum class AnswerKind { None, Short, Long, Twice };

struct Handled {
    std::thread::id thread;
    uint32_t flags = 0;
    uint32_t second = 0;  // result of a second answer
};

AnswerKind g_answer = AnswerKind::None;
Handled g_handled;

uint32_t ControlHandler(MSG_S_Block *m)
{
    g_handled.thread = std::this_thread::get_id();
    g_handled.flags = m->ulFlags;
    std::vector<uint8_t> reply;
    switch (g_answer) {
    case AnswerKind::None:
        return 0;
    case AnswerKind::Short:
        reply = msgtest::Pattern(20, m->ulLength);
        break;
    case AnswerKind::Long:
    case AnswerKind::Twice:
        reply = msgtest::Pattern(8192, m->ulLength);
        break;
    }
    EXPECT_EQ(OSAK_MSG_SendResp(m, reply.data(), static_cast<uint32_t>(reply.size()), 0), 0u);
    if (g_answer == AnswerKind::Twice) {
        g_handled.second = OSAK_MSG_SendResp(m, reply.data(), 4, 0);
    }
    return 0;
}

TEST_F(BusTest, RequestToOwnModuleRunsOnTheCallersThread)
{
    Module media("nuv_media");
    ASSERT_EQ(media.Result(), 0u);
    ASSERT_EQ(OSAK_MSG_RegisterMIDByName("nuv_media", 1, ControlHandler), 0u);
    // The module's own thread dispatches meanwhile, as the media thread does.
    msgtest::Dispatcher dispatch("nuv_media");

    struct Case {
        AnswerKind answer;
        uint32_t result;
        uint32_t replyLength;  // 0: no response
    } cases[] = {
        {AnswerKind::None, 0, 0},
        {AnswerKind::Short, 0, 20},
        {AnswerKind::Long, 0, 8192},
        {AnswerKind::Twice, 0, 8192},
    };
    for (const Case &c : cases) {
        g_answer = c.answer;
        g_handled = Handled{};
        std::vector<uint8_t> request = msgtest::Pattern(60, 31);
        MSG_S_Block *resp = reinterpret_cast<MSG_S_Block *>(1);
        uint32_t r =
            OSAK_MSG_SynSend(request.data(), 60, "nuv_media", 0, "nuv_media", 1, 6000, &resp);
        EXPECT_EQ(r, c.result);
        EXPECT_EQ(g_handled.thread, std::this_thread::get_id());
        EXPECT_EQ(g_handled.flags & MSG_FLAG_SYNC, MSG_FLAG_SYNC);
        if (c.replyLength == 0) {
            EXPECT_EQ(resp, nullptr);
            continue;
        }
        ASSERT_NE(resp, nullptr);
        EXPECT_EQ(resp->ulLength, c.replyLength);
        std::vector<uint8_t> want = msgtest::Pattern(c.replyLength, 60);
        EXPECT_EQ(memcmp(MSG_BLOCK_DATA(resp), want.data(), c.replyLength), 0);
        EXPECT_STREQ(resp->acSrcApp, "nuv_media");
        EXPECT_EQ(resp->ulMID, resp->ulSrcThread) << "addressed to the requesting thread";
        EXPECT_EQ(OSAK_MSG_SynRespFree(resp), 0u);
        if (c.answer == AnswerKind::Twice) {
            EXPECT_EQ(g_handled.second, OSAK_MSG_ERR_RESP_DENIED);
        }
    }

    // Without a handler for the MID or for MID 0.
    uint32_t word = 0;
    MSG_S_Block *resp = nullptr;
    EXPECT_EQ(OSAK_MSG_SynSend(&word, 4, "nuv_media", 0, "nuv_media", 2, 6000, &resp),
              OSAK_MSG_ERR_NO_HANDLER);
    EXPECT_EQ(resp, nullptr);
    // A response is freed by the bus when the caller does not want it.
    g_answer = AnswerKind::Long;
    EXPECT_EQ(OSAK_MSG_SynSend(&word, 4, "nuv_media", 0, "nuv_media", 1, 6000, nullptr), 0u);
    dispatch.Stop();
    EXPECT_EQ(dispatch.Errors(), 0);
}

TEST_F(BusTest, RequestArgumentsAreChecked)
{
    Module a("a");
    uint32_t word = 0;
    MSG_S_Block *resp = reinterpret_cast<MSG_S_Block *>(1);
    struct Case {
        const char *what;
        uint32_t got;
        uint32_t want;
    } cases[] = {
        {"unknown source", OSAK_MSG_SynSend(&word, 4, "nobody", 0, "a", 1, 10, &resp),
         OSAK_MSG_ERR_NO_MODULE},
        {"null source", OSAK_MSG_SynSend(&word, 4, nullptr, 0, "a", 1, 10, &resp),
         OSAK_MSG_ERR_NO_MODULE},
        {"null payload", OSAK_MSG_SynSend(nullptr, 4, "a", 0, "a", 1, 10, &resp),
         OSAK_MSG_ERR_NULL},
        {"length 0", OSAK_MSG_SynSend(&word, 0, "a", 0, "a", 1, 10, &resp), OSAK_MSG_ERR_PARA},
        {"unknown destination", OSAK_MSG_SynSend(&word, 4, "a", 0, "nobody", 1, 10, &resp),
         OSAK_MSG_ERR_NO_DEST},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.got, c.want) << c.what;
        EXPECT_EQ(resp, nullptr) << c.what;
    }
}

}  // namespace
