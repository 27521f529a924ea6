// A channel setting posted through audio control (CAudio::SetFec) until its handler has run on
// the audio thread and reached the audio service (the probe service library's MMASetAudioFec,
// which counts it), one at a time and 10,000 in a row; beside the same block (handler address,
// channel handle, zero word) handed through a mutex and condition-variable queue to a worker
// that runs the handler.
//
// The probe libraries are found through LD_LIBRARY_PATH, read when a program starts: the
// program starts itself again with it set.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include "MediaAudio.h"
#include "MediaServiceGlobal.h"
#include "MediaServiceImpl.h"
#include "Media_callfunc_audio.h"
#include "baseline_queue.h"
#include "media_bench_start.h"
#include "nuv_msg.h"
#include "probe_journal.h"

namespace {

// The audio thread's bus module holds 65,535 bytes: 481 of these messages (a 56-byte packet
// header, the 60-byte media header, the handler address, the handle and the zero word).
constexpr size_t kQueueMessages = 481;
std::atomic<uint64_t> g_ran{0};

void WaitRan(uint64_t n)
{
    while (g_ran.load(std::memory_order_acquire) < n) {
        std::this_thread::yield();
    }
}

void CountOne()
{
    g_ran.fetch_add(1, std::memory_order_release);
}

// Counts the probe service's MMASetAudioFec calls, as the peer's handler counts its own. With
// bJournal the probe also records every call in its journal, as it does for the tests: a lock,
// allocations and map lookups per call that are the test stand-in's work, not the layer's.
void CountCalls(bool bJournal = false)
{
    svcprobe::Reset();
    g_ran.store(0);
    if (bJournal) {
        svcprobe::OnCall("MMASetAudioFec", CountOne);
    } else {
        svcprobe::CountOnly("MMASetAudioFec", CountOne);
    }
}

void *const kHandle = reinterpret_cast<void *>(uintptr_t{0x1000});

void PostedSetFec(benchmark::State &state, bool bJournal)
{
    const int batch = static_cast<int>(state.range(0));
    const CAudio &audio = *GetMediaServiceGlobal()->m_pMediaService->GetAudioPtr();
    uint64_t done = 0;
    CountCalls(bJournal);
    for (auto _ : state) {
        // A journal keeps every call: it is emptied now and then, between posts.
        if (done >= 10000) {
            CountCalls(bJournal);
            done = 0;
        }
        for (int i = 0; i < batch; ++i) {
            // A full queue refuses the post: the audio thread is behind, so let it run.
            while (audio.SetFec(kHandle, 2) != 0) {
                std::this_thread::sleep_for(std::chrono::microseconds(100));
            }
        }
        done += static_cast<uint64_t>(batch);
        WaitRan(done);
    }
    state.SetItemsProcessed(state.iterations() * batch);
}

void BM_PostedSetFec(benchmark::State &state)
{
    PostedSetFec(state, false);
}

// The same with the probe's journal at work in every call.
void BM_PostedSetFecJournaled(benchmark::State &state)
{
    PostedSetFec(state, true);
}

// The bus part of the same path: media messages that the audio thread's handler only looks at
// (message 139), then one posted setting to learn that they have all been dispatched.
void BM_BusMessages(benchmark::State &state)
{
    const int batch = static_cast<int>(state.range(0));
    const CMediaMsg &msg = *GetMediaServiceGlobal()->m_pMediaMsg;
    const CAudio &audio = *GetMediaServiceGlobal()->m_pMediaService->GetAudioPtr();
    const uint8_t data[20] = {};
    uint64_t done = 0;
    CountCalls();
    for (auto _ : state) {
        for (int i = 0; i < batch; ++i) {
            while (msg.MediaMsgAsynSend(MEDIA_MSG_ASYN_AUDIO_OPENSTREAM, 0, 0, 2, 0, data,
                                        sizeof(data), MEDIA_MSG_MODULE_AUDIO, 0,
                                        MEDIA_MSG_MODULE_AUDIO, MEDIA_MSG_SUBID_AUDIO, 3) != 0) {
                std::this_thread::sleep_for(std::chrono::microseconds(100));
            }
        }
        while (audio.SetFec(kHandle, 2) != 0) {
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        WaitRan(++done);
    }
    state.SetItemsProcessed(state.iterations() * batch);
}

// The handler the worker runs: it counts, as the probe does.
void RunBlock(uint32_t, uint32_t, void *)
{
    g_ran.fetch_add(1, std::memory_order_release);
}

struct Block {
    MEDIA_PFN_POSTED handler;
    void *handle;
    uint32_t zero;
};

void BM_BaselineQueueHandler(benchmark::State &state)
{
    const int batch = static_cast<int>(state.range(0));
    nuvbench::BaselineQueue queue(kQueueMessages);
    std::thread worker([&] {
        Block b;
        while (queue.Read(&b, sizeof(b)) == sizeof(b) && b.handler != nullptr) {
            b.handler(2, 0, &b.handle);
        }
    });
    const Block block = {&RunBlock, kHandle, 0};
    uint64_t done = 0;
    g_ran.store(0);
    for (auto _ : state) {
        for (int i = 0; i < batch; ++i) {
            queue.Write(&block, sizeof(block));
        }
        done += static_cast<uint64_t>(batch);
        WaitRan(done);
    }
    const Block end = {nullptr, nullptr, 0};
    queue.Write(&end, sizeof(end));
    worker.join();
    state.SetItemsProcessed(state.iterations() * batch);
}

BENCHMARK(BM_PostedSetFec)->Arg(1)->Arg(10000)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_PostedSetFecJournaled)->Arg(10000)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_BusMessages)->Arg(10000)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_BaselineQueueHandler)->Arg(1)->Arg(10000)->UseRealTime()->MinTime(1.0);

}  // namespace

int main(int argc, char **argv)
{
    if (!nuvbench::WithLibraryPath(argv, MEDIA_PROBE_FULL_DIR)) {
        return 1;
    }
    nuvbench::BusMonitor monitor;
    CMediaServiceGlobal *global = GetMediaServiceGlobal();
    _MediaInit init = {};
    init.uiAudioEnable = 1;
    uint32_t started;
    {
        MediaLocker lock(global->m_Mutex);
        started = global->m_pMediaService->MediaServiceInit(&init);
    }
    int result = 1;
    if (started != 0 || pfnMMASetAudioFec == nullptr) {
        fprintf(stderr, "the service did not start with the probe audio service (%u)\n", started);
    } else {
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        result = 0;
    }
    {
        MediaLocker lock(global->m_Mutex);
        (void)global->m_pMediaService->MediaServiceUnInit();
    }
    return result;
}
