// Messages per second through the bus between modules on two threads, beside a bounded
// std::mutex + std::condition_variable queue between the same two threads; synchronous requests
// per second, to the own module (the handler runs on the caller's thread) and through a
// queue to another thread, beside a request and response over two such queues; modules
// created and destroyed through the monitor.
#include <benchmark/benchmark.h>

#include <atomic>
#include <thread>
#include <vector>

#include "baseline_queue.h"
#include "nuv_msg.h"

namespace {

const int kBatch = 20000;     // messages per benchmark iteration
const uint32_t kDepth = 20;   // messages either queue holds
const uint32_t kWakeMid = 9;  // stops the receiving thread

std::atomic<uint64_t> g_received{0};

uint32_t CountOne(MSG_S_Block *)
{
    g_received.fetch_add(1, std::memory_order_relaxed);
    return 0;
}

uint32_t Ignore(MSG_S_Block *)
{
    return 0;
}

// The bus with its monitor, two modules and the receiver's dispatch thread.
class Bus {
public:
    explicit Bus(uint32_t size)
    {
        m_monitor = std::thread([] { OSAK_MSGP_Main(); });
        while (OSAK_MSGP_IsRuning() == 0) {
            std::this_thread::yield();
        }
        // Room for kDepth messages of this size, packet headers included.
        uint32_t packets = size / 4096 + 1;
        m_ok = OSAK_MSG_Init("tx", 0, 0) == 0 &&
               OSAK_MSG_Init("rx", kDepth * (size + packets * 56), 1024) == 0 &&
               OSAK_MSG_RegisterMIDByName("rx", 1, CountOne) == 0 &&
               OSAK_MSG_RegisterMIDByName("rx", kWakeMid, Ignore) == 0;
        m_receiver = std::thread([this] {
            while (!m_stop.load()) {
                OSAK_MSG_GetAndDispatchByName("rx", 0);
            }
        });
    }
    ~Bus()
    {
        m_stop.store(true);
        uint32_t word = 0;
        OSAK_MSG_AsynSend(&word, 4, "rx", 0, "rx", kWakeMid, 3, nullptr);
        m_receiver.join();
        OSAK_MSG_DestroyByName("rx");
        OSAK_MSG_DestroyByName("tx");
        OSAK_MSGP_Uninit();
        m_monitor.join();
    }
    bool Ok() const { return m_ok; }

private:
    std::thread m_monitor;
    std::thread m_receiver;
    std::atomic<bool> m_stop{false};
    bool m_ok = false;
};

void BM_BusAsynSend(benchmark::State &state)
{
    const uint32_t size = static_cast<uint32_t>(state.range(0));
    Bus bus(size);
    if (!bus.Ok()) {
        state.SkipWithError("bus not set up");
        return;
    }
    std::vector<char> msg(size, 'm');
    for (auto _ : state) {
        uint64_t start = g_received.load();
        for (int i = 0; i < kBatch; ++i) {
            // A full queue refuses at once; the sender tries again.
            while (OSAK_MSG_AsynSend(msg.data(), size, "tx", 0, "rx", 1, 3, nullptr) ==
                   OSAK_MSG_ERR_SEND) {
                std::this_thread::yield();
            }
        }
        while (g_received.load() - start < static_cast<uint64_t>(kBatch)) {
            std::this_thread::yield();
        }
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

void BM_MutexCondvarQueue(benchmark::State &state)
{
    nuvbench::RunBaseline(state, kDepth, kBatch);
}

// Answers a request with 64 bytes.
uint32_t Answer(MSG_S_Block *m)
{
    char reply[64] = {};
    OSAK_MSG_SendResp(m, reply, sizeof(reply), 0);
    return 0;
}

// Requests from "tx" to the module whose MID 1 answers them.
void Request(benchmark::State &state, const char *dst)
{
    Bus bus(64);
    if (!bus.Ok() || OSAK_MSG_Init("tx", 0xFFFF, 64) != 0 ||
        OSAK_MSG_RegisterMIDByName(dst, 1, Answer) != 0) {
        state.SkipWithError("bus not set up");
        return;
    }
    char request[64] = {};
    for (auto _ : state) {
        MSG_S_Block *resp = nullptr;
        if (OSAK_MSG_SynSend(request, sizeof(request), "tx", 0, dst, 1, 6000, &resp) != 0 ||
            resp == nullptr) {
            state.SkipWithError("request failed");
            return;
        }
        OSAK_MSG_SynRespFree(resp);
    }
    state.SetItemsProcessed(state.iterations());
    OSAK_MSG_DestroyByName("tx");
}

// To the sender's own module: no thread changes.
void BM_BusSynSendDirect(benchmark::State &state)
{
    Request(state, "tx");
}

// Through the queue of a module that another thread dispatches.
void BM_BusSynSendQueued(benchmark::State &state)
{
    Request(state, "rx");
}

// The peer: a request to a server thread and its response, over two mutex and
// condition-variable queues.
void BM_MutexCondvarRequestResponse(benchmark::State &state)
{
    nuvbench::BaselineQueue requests(kDepth);
    nuvbench::BaselineQueue responses(kDepth);
    std::atomic<bool> stop{false};
    std::thread server([&] {
        char buf[64];
        for (;;) {
            requests.Read(buf, sizeof(buf));
            if (stop.load()) {
                return;
            }
            responses.Write(buf, sizeof(buf));
        }
    });
    char msg[64] = {};
    char buf[64];
    for (auto _ : state) {
        requests.Write(msg, sizeof(msg));
        benchmark::DoNotOptimize(responses.Read(buf, sizeof(buf)));
    }
    stop.store(true);
    requests.Write(msg, sizeof(msg));
    server.join();
    state.SetItemsProcessed(state.iterations());
}

// A module created and destroyed again, round after round: two commands to the monitor's
// thread and their answers, as a request and response (the peer above) is twice.
void BM_BusModuleCreateDestroy(benchmark::State &state)
{
    Bus bus(64);
    if (!bus.Ok()) {
        state.SkipWithError("bus not set up");
        return;
    }
    for (auto _ : state) {
        if (OSAK_MSG_Init("made", 0xFFFF, 64) != 0 || OSAK_MSG_DestroyByName("made") != 0) {
            state.SkipWithError("module not made");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_BusAsynSend)->Arg(64)->Arg(4096)->Arg(10000)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_MutexCondvarQueue)->Arg(64)->Arg(4096)->Arg(10000)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_BusSynSendDirect)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_BusSynSendQueued)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_MutexCondvarRequestResponse)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_BusModuleCreateDestroy)->UseRealTime()->MinTime(1.0);

}  // namespace

BENCHMARK_MAIN();
