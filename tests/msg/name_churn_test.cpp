// One module name created and destroyed from two threads at once, as a host that restarts a
// module on one thread while another tears it down: the creations and destructions of the
// name take turns, so none builds into a node that another frees, or frees one twice, and the
// name is never left wedged. With requesters beside them that use the name as a source and
// as a destination, directly and through its queue, each call answers one of the codes of a
// module that is there, being made or going away.
#include <algorithm>
#include <map>

#include "msg_test_util.h"

// Its own namespace: the test files compile several to a unit.
namespace namechurn {
namespace {

using msgtest::BusTest;
using msgtest::Module;

constexpr const char *kName = "churn";
constexpr uint32_t kMid = 1;

uint32_t AnswerAtOnce(MSG_S_Block *m)
{
    uint32_t word = 7;
    OSAK_MSG_SendResp(m, &word, sizeof(word), 0);
    return 0;
}

// Results of the requesters' calls, by code.
struct Results {
    std::mutex mutex;
    std::map<uint32_t, int> byCode;
    void Add(uint32_t code)
    {
        std::lock_guard<std::mutex> lock(mutex);
        byCode[code]++;
    }
};

// A requester's round: a request from its own module to the name (through the name's queue,
// which nobody dispatches, so it waits until the queue goes or for 20 ms), a request of the
// name to itself (the handler runs here), a message from the name to itself.
void Request(const char *own, Results *sync, Results *direct, Results *async)
{
    uint32_t word = 1;
    MSG_S_Block *resp = nullptr;
    sync->Add(OSAK_MSG_SynSend(&word, sizeof(word), own, 0, kName, kMid, 20, &resp));
    if (resp != nullptr) {
        OSAK_MSG_SynRespFree(resp);
    }
    resp = nullptr;
    direct->Add(OSAK_MSG_SynSend(&word, sizeof(word), kName, 0, kName, kMid, 20, &resp));
    if (resp != nullptr) {
        OSAK_MSG_SynRespFree(resp);
    }
    async->Add(OSAK_MSG_AsynSend(&word, sizeof(word), kName, 0, kName, kMid, 3, nullptr));
}

std::string Unexpected(const Results &r, std::initializer_list<uint32_t> allowed)
{
    std::string out;
    for (const auto &c : r.byCode) {
        if (std::find(allowed.begin(), allowed.end(), c.first) == allowed.end()) {
            char line[48];
            snprintf(line, sizeof(line), " %08x x%d", c.first, c.second);
            out += line;
        }
    }
    return out;
}

TEST_F(BusTest, OneNameCreatedAndDestroyedFromTwoThreadsAtOnce)
{
    // Rounds of each creating thread: 10,000 in all.
    const int rounds = 5000;
    for (int requesters : {0, msgtest::Slow() ? 4 : 8}) {
        SCOPED_TRACE(std::to_string(requesters) + " requesters");
        std::vector<std::unique_ptr<Module>> own;
        for (int i = 0; i < requesters; ++i) {
            own.emplace_back(new Module(("rq" + std::to_string(i)).c_str(), 0xFFFF, 1024));
            ASSERT_EQ(own.back()->Result(), 0u);
        }
        std::atomic<bool> done{false};
        Results sync, direct, async;
        std::vector<std::thread> threads;
        for (int i = 0; i < requesters; ++i) {
            threads.emplace_back([&, i] {
                while (!done.load()) {
                    Request(own[i]->Name(), &sync, &direct, &async);
                }
            });
        }
        std::atomic<int> initFailed{0};
        std::atomic<int> destroyFailed{0};
        std::atomic<uint32_t> firstFailure{0};
        auto churn = [&] {
            for (int r = 0; r < rounds; ++r) {
                uint32_t init = OSAK_MSG_Init(kName, 0xFFFF, 64);
                if (init != 0) {
                    initFailed.fetch_add(1);
                    uint32_t none = 0;
                    firstFailure.compare_exchange_strong(none, init);
                    continue;
                }
                // Its own reference keeps the module: the handler goes in.
                if (OSAK_MSG_RegisterMIDByName(kName, kMid, AnswerAtOnce) != 0) {
                    initFailed.fetch_add(1);
                }
                uint32_t destroy = OSAK_MSG_DestroyByName(kName);
                if (destroy != 0) {
                    destroyFailed.fetch_add(1);
                    uint32_t none = 0;
                    firstFailure.compare_exchange_strong(none, destroy);
                }
            }
        };
        std::thread a(churn);
        std::thread b(churn);
        a.join();
        b.join();
        done.store(true);
        for (std::thread &t : threads) {
            t.join();
        }
        EXPECT_EQ(initFailed.load(), 0) << std::hex << firstFailure.load();
        EXPECT_EQ(destroyFailed.load(), 0) << std::hex << firstFailure.load();
        EXPECT_EQ(MSG_GetModuleListStructByName(kName), nullptr) << "every reference dropped";
        EXPECT_EQ(msg_findProc(msg_GetShm(), kName), nullptr) << "the entry went with it";
        // Nothing wedged: the name is made and destroyed as a fresh one.
        EXPECT_EQ(OSAK_MSG_Init(kName, 0xFFFF, 64), 0u);
        EXPECT_EQ(OSAK_MSG_DestroyByName(kName), 0u);

        // Through the queue: handled is not possible (nobody dispatches), so the request
        // times out or finds its destination gone.
        EXPECT_EQ(Unexpected(sync, {OSAK_MSG_ERR_TIMEOUT, OSAK_MSG_ERR_NO_DEST}), "");
        // The name as its own source: not there, being made or destroyed, no handler yet, or
        // handled; its answer refused while the queue goes.
        EXPECT_EQ(Unexpected(direct, {0, OSAK_MSG_ERR_NO_MODULE, OSAK_MSG_ERR_NOT_INIT,
                                      OSAK_MSG_ERR_BASE | OSAK_MSG_ERR_NO_HANDLER}),
                  "");
        // A message of the name to itself: sent, no module or queue, not created.
        EXPECT_EQ(Unexpected(async, {0, OSAK_MSG_ERR_NO_MODULE, OSAK_MSG_ERR_NOT_INIT,
                                     OSAK_MSG_ERR_NO_DEST, OSAK_MSG_ERR_SEND}),
                  "");
    }
}

}  // namespace
}  // namespace namechurn
