// The bus as the media layer uses it: two message threads each owning a module, posted work
// run on them in order, synchronous queries answered on the caller's thread while the media
// thread is busy, and the exit message that ends each loop.
#include <future>
#include <map>

#include "msg_test_util.h"

namespace {

using msgtest::BusTest;

// The media message: id, two zero words, a free word, three (type, length, value)
// parameters, a data header, then the data.
constexpr uint32_t kHead = 60;
constexpr uint32_t kAsynAudio = 138;
constexpr uint32_t kGetChannel = 31;
constexpr uint32_t kExit = 146;

using PostedFn = void (*)(uint32_t, uint32_t, void *);

std::vector<uint8_t> MediaMsg(uint32_t id, uint32_t p2, uint32_t p3, const void *data,
                              uint32_t length)
{
    std::vector<uint8_t> m(kHead + length, 0);
    auto put = [&m](uint32_t offset, uint32_t v) { memcpy(&m[offset], &v, 4); };
    put(0, id);
    put(16, 1);
    put(20, 4);
    put(28, 2);
    put(32, 4);
    put(36, p2);
    put(40, 3);
    put(44, 4);
    put(48, p3);
    put(52, 4);
    put(56, length);
    if (length != 0) {
        memcpy(&m[kHead], data, length);
    }
    return m;
}

uint32_t Word(const MSG_S_Block *b, uint32_t offset)
{
    uint32_t v;
    memcpy(&v, MSG_BLOCK_DATA(b) + offset, 4);
    return v;
}

// The thread whose control handler took the exit message last.
thread_local std::thread::id g_exitSeen;

uint32_t ServiceHandler(MSG_S_Block *)
{
    return 0;  // sub-id 0 ignores what reaches it
}

// The control handler: runs posted functions, answers the channel query.
uint32_t ControlHandler(MSG_S_Block *b)
{
    switch (Word(b, 0)) {
    case kAsynAudio: {
        PostedFn fn;
        memcpy(&fn, MSG_BLOCK_DATA(b) + kHead, sizeof(fn));
        fn(Word(b, 36), Word(b, 48), MSG_BLOCK_DATA(b) + kHead + sizeof(fn));
        return 0;
    }
    case kGetChannel: {
        std::vector<uint8_t> reply = MediaMsg(kGetChannel, 0, 0, nullptr, 0);
        uint32_t result = 0;
        uint32_t channel = Word(b, kHead) + 1000;
        memcpy(&reply[12], &result, 4);
        memcpy(&reply[24], &channel, 4);
        OSAK_MSG_SendResp(b, reply.data(), static_cast<uint32_t>(reply.size()), 3);
        return 0;
    }
    case kExit:
        g_exitSeen = std::this_thread::get_id();
        return 0;
    default:
        return 0;
    }
}

class MediaThread {
public:
    MediaThread(const char *module, uint32_t control) : m_module(module), m_control(control)
    {
        m_thread = std::thread([this] { Body(); });
    }
    ~MediaThread() { Finish(); }

    bool Running() const { return m_run.load(); }
    std::thread::id Id() const { return m_thread.get_id(); }
    // Ends the loop by the exit message alone, so that the test sees what the bus dispatched
    // before it.
    uint32_t Finish()
    {
        if (!m_thread.joinable()) {
            return 0;
        }
        std::vector<uint8_t> exit = MediaMsg(kExit, 0, 0, nullptr, 0);
        uint32_t r = OSAK_MSG_AsynSend(exit.data(), kHead, m_module, m_control, m_module, m_control,
                                       3, nullptr);
        m_thread.join();
        return r;
    }

private:
    void Body()
    {
        if (OSAK_MSG_Init(m_module, 0xFFFF, 1024) != 0) {
            return;
        }
        if (OSAK_MSG_RegisterMIDByName(m_module, 0, ServiceHandler) != 0 ||
            OSAK_MSG_RegisterMIDByName(m_module, m_control, ControlHandler) != 0) {
            OSAK_MSG_DestroyByName(m_module);
            return;
        }
        m_run.store(true);
        while (g_exitSeen != std::this_thread::get_id()) {
            uint32_t r = OSAK_MSG_GetAndDispatchByName(m_module, 0);
            if (r != 0 && r != OSAK_MSG_ERR_NO_MSG && r != static_cast<uint32_t>(-1)) {
                ADD_FAILURE() << "dispatch failed: " << std::hex << r;
                break;
            }
        }
        m_run.store(false);
        EXPECT_EQ(OSAK_MSG_UnRegMIDByName(m_module, m_control), 0u);
        EXPECT_EQ(OSAK_MSG_UnRegMIDByName(m_module, 0), 0u);
        EXPECT_EQ(OSAK_MSG_DestroyByName(m_module), 0u);
    }

    const char *m_module;
    uint32_t m_control;
    std::atomic<bool> m_run{false};
    std::thread m_thread;
};

// What posted functions did, in the order the media thread ran them.
struct Ran {
    std::mutex mutex;
    std::vector<std::pair<uint32_t, uint32_t>> calls;  // (host, sequence)
    std::vector<std::thread::id> threads;
} g_ran;

void Record(uint32_t host, uint32_t seq, void *block)
{
    static_cast<void>(block);
    std::lock_guard<std::mutex> lock(g_ran.mutex);
    g_ran.calls.emplace_back(host, seq);
    g_ran.threads.push_back(std::this_thread::get_id());
}

std::promise<void> *g_busyEntered = nullptr;
std::shared_future<void> *g_busyRelease = nullptr;

void Busy(uint32_t, uint32_t, void *)
{
    g_busyEntered->set_value();
    g_busyRelease->wait();
}

// Posts fn as the service's send-to-self hook does: the function, then the argument block.
uint32_t Post(const char *module, uint32_t control, PostedFn fn, uint32_t p2, uint32_t p3)
{
    uint8_t block[sizeof(fn) + 8 + 4] = {};
    memcpy(block, &fn, sizeof(fn));
    std::vector<uint8_t> m = MediaMsg(kAsynAudio, p2, p3, block, sizeof(block));
    return OSAK_MSG_AsynSend(m.data(), static_cast<uint32_t>(m.size()), module, 0, module, control,
                             3, nullptr);
}

TEST_F(BusTest, MediaThreadsAsTheMediaLayerRunsThem)
{
    MediaThread audio("nuv_media", 1);
    MediaThread video("nuv_media_v", 2);
    ASSERT_TRUE(msgtest::Eventually([&] { return audio.Running() && video.Running(); }, 5000));

    // Work posted by two host threads runs on the audio thread, in each host's order.
    constexpr uint32_t kPerHost = 200;
    std::vector<std::thread> hosts;
    for (uint32_t host = 0; host < 2; ++host) {
        hosts.emplace_back([host] {
            for (uint32_t seq = 0; seq < kPerHost; ++seq) {
                EXPECT_EQ(Post("nuv_media", 1, Record, host, seq), 0u);
            }
        });
    }
    for (std::thread &t : hosts) {
        t.join();
    }

    // A channel query while the audio thread is busy is answered on the caller's thread.
    std::promise<void> entered;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    g_busyEntered = &entered;
    g_busyRelease = &released;
    ASSERT_EQ(Post("nuv_media", 1, Busy, 0, 0), 0u);
    ASSERT_EQ(entered.get_future().wait_for(std::chrono::seconds(20)), std::future_status::ready);
    uint32_t handle = 7;
    std::vector<uint8_t> query = MediaMsg(kGetChannel, 0, 0, &handle, 4);
    MSG_S_Block *resp = nullptr;
    ASSERT_EQ(OSAK_MSG_SynSend(query.data(), static_cast<uint32_t>(query.size()), "nuv_media", 0,
                               "nuv_media", 1, 6000, &resp),
              0u);
    ASSERT_NE(resp, nullptr);
    EXPECT_EQ(Word(resp, 0), kGetChannel);
    EXPECT_EQ(Word(resp, 24), 1007u);
    EXPECT_EQ(OSAK_MSG_SynRespFree(resp), 0u);

    // Work queued behind the busy call runs before the exit message ends the loop.
    for (uint32_t seq = 0; seq < 5; ++seq) {
        ASSERT_EQ(Post("nuv_media", 1, Record, 9, seq), 0u);
    }
    release.set_value();
    std::thread::id audioId = audio.Id();
    EXPECT_EQ(audio.Finish(), 0u);
    EXPECT_EQ(video.Finish(), 0u);

    std::map<uint32_t, uint32_t> next;
    for (size_t i = 0; i < g_ran.calls.size(); ++i) {
        auto [host, seq] = g_ran.calls[i];
        EXPECT_EQ(seq, next[host]) << "host " << host;
        next[host] = seq + 1;
        EXPECT_EQ(g_ran.threads[i], audioId);
    }
    EXPECT_EQ(next[0], kPerHost);
    EXPECT_EQ(next[1], kPerHost);
    EXPECT_EQ(next[9], 5u);

    // The modules are gone: posts fail.
    EXPECT_EQ(Post("nuv_media", 1, Record, 0, 0), OSAK_MSG_ERR_NO_MODULE);
}

}  // namespace
