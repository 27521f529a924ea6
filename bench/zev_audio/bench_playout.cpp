// The playout on every network profile (playout_traces.h) beside speexdsp's adaptive jitter
// buffer on the same arrival traces: per profile the mean and 95th-percentile delay of the speech
// heard, the share of talk concealed, the speech passed over or dropped and the time scaled. Each
// profile is one benchmark run once for each player, its figures the counters; the program ends
// with the table RECEIVE.md carries.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <speex/speex_jitter.h>

#include "playout_traces.h"
#include "zev_audio.h"
#include "zev_audio_sim.h"
#include "zev_g722.h"

// spandsp's headers redefine some math functions: standard headers first.
#include <spandsp.h>

namespace {

using zevbench::Codec;
using zevbench::Heard;
using zevbench::Pcm;
using zevbench::Profile;
using zevbench::Result;
using zevbench::Trace;

const Pcm &Speech()
{
    static const Pcm pcm = zevbench::MakeSpeech(std::string(NUV_BINARY_DIR) + "/bench", 200);
    return pcm;
}

// The usual loop of speexdsp's jitter buffer at 20 ms ticks: a packet asked for whenever less
// than a tick's audio is decoded, the decoded audio left over told before each tick; a missing
// packet or an insertion plays silence (the buffer has no concealment of its own). G.722 is
// decoded by the engine's decoder, as the reference is.
Heard PlayThroughSpeex(const Trace &t, Codec codec)
{
    const auto step = static_cast<size_t>(t.rate / 50);
    JitterBuffer *jb = jitter_buffer_init(static_cast<int>(step));
    std::unique_ptr<zevbench::G722Decoder> g722;
    if (codec == Codec::kG722) {
        g722 = std::make_unique<zevbench::G722Decoder>();
    }
    Heard out;
    out.pcm.resize(step / 2, 0);  // the first 20 ms tick is heard from 20 ms
    Pcm fifo;
    std::vector<char> buf(2048);
    size_t next = 0, stall = 0, move = 0;
    int64_t now = 0, due = 20;
    const auto deliver = [&] {
        for (; next < t.packets.size() && t.packets[next].arrivalMs <= now; ++next) {
            const zevbench::Packet &k = t.packets[next];
            if (k.arrivalMs < 0) {
                continue;
            }
            JitterBufferPacket p;
            std::memset(&p, 0, sizeof(p));
            p.data = const_cast<char *>(reinterpret_cast<const char *>(k.payload.data()));
            p.len = static_cast<spx_uint32_t>(k.payload.size());
            p.timestamp = static_cast<spx_uint32_t>(k.first);
            p.span = static_cast<spx_uint32_t>(k.samples);
            p.sequence = k.seq;
            jitter_buffer_put(jb, &p);
        }
    };
    while (due <= t.endMs) {
        if (stall < t.stalls.size() && t.stalls[stall].atMs <= now) {
            now += t.stalls[stall++].ms;
            deliver();
        }
        if (move < t.movesAtMs.size() && t.movesAtMs[move] <= now) {
            // A receiver made again: what it held goes.
            ++move;
            jitter_buffer_reset(jb);
            fifo.clear();
        }
        now = std::max(now, due);
        due += 20;
        deliver();
        while (fifo.size() < step) {
            JitterBufferPacket p;
            std::memset(&p, 0, sizeof(p));
            p.data = buf.data();
            p.len = static_cast<spx_uint32_t>(buf.size());
            spx_int32_t offset = 0;
            const int r = jitter_buffer_get(jb, &p, static_cast<spx_int32_t>(step), &offset);
            if (r != JITTER_BUFFER_OK) {
                fifo.resize(fifo.size() + step, 0);
                continue;
            }
            const auto *codes = reinterpret_cast<const uint8_t *>(p.data);
            if (g722 != nullptr) {
                g722->Decode(codes, p.len, fifo);
            } else {
                for (size_t i = 0; i < p.len; ++i) {
                    fifo.push_back(ulaw_to_linear(codes[i]));
                }
            }
        }
        out.pcm.insert(out.pcm.end(), fifo.begin(), fifo.begin() + static_cast<ptrdiff_t>(step));
        fifo.erase(fifo.begin(), fifo.begin() + static_cast<ptrdiff_t>(step));
        jitter_buffer_remaining_span(jb, static_cast<spx_uint32_t>(fifo.size()));
        jitter_buffer_tick(jb);
    }
    jitter_buffer_destroy(jb);
    return out;
}

struct Row {
    std::string name;
    Result ours, peer;
    bool ran = false;
};
std::vector<Row> g_rows;

void Report(benchmark::State &state, const Result &r)
{
    state.counters["delay_mean_ms"] = r.meanDelayMs;
    state.counters["delay_p95_ms"] = r.p95DelayMs;
    state.counters["concealed_pct"] = 100 * r.concealedShare;
    state.counters["passed_pct"] = 100 * r.passedShare;
    state.counters["scaled_ms"] = r.scaledMs;
}

void BmProfile(benchmark::State &state, size_t index, bool peer)
{
    const Profile p = zevbench::Profiles(false)[index];
    const Trace t = zevbench::MakeTrace(p, Speech());
    Result r;
    for (auto _ : state) {
        const Heard h =
            peer ? PlayThroughSpeex(t, p.codec) : zevbench::PlayThroughEngine(t, p.codec);
        r = zevbench::Measure(t, h);
    }
    Report(state, r);
    Row &row = g_rows[index];
    (peer ? row.peer : row.ours) = r;
    row.ran = true;
}

std::string Figures(const Result &r)
{
    char s[96];
    std::snprintf(s, sizeof(s), "%.0f / %.0f | %.1f | %.1f", r.meanDelayMs, r.p95DelayMs,
                  100 * r.concealedShare, 100 * r.passedShare);
    return s;
}

}  // namespace

int main(int argc, char **argv)
{
    const std::vector<Profile> profiles = zevbench::Profiles(false);
    for (size_t i = 0; i < profiles.size(); ++i) {
        const std::string name = profiles[i].name + " " + zevbench::CodecName(profiles[i].codec);
        g_rows.push_back({name, {}, {}});
        for (bool peer : {false, true}) {
            benchmark::RegisterBenchmark(((peer ? "speexdsp/" : "playout/") + name).c_str(),
                                         [i, peer](benchmark::State &s) { BmProfile(s, i, peer); })
                ->Iterations(1)
                ->Unit(benchmark::kMillisecond);
        }
    }
    benchmark::Initialize(&argc, argv);
    _ZEV_INITPARAMS_STRU init;
    std::memset(&init, 0, sizeof(init));
    init.uiVersion = 6;
    init.apfnCodec[3] = ZEV_G722_GetAddr;
    ZevAudioSim_SetManualClock(1);
    if (ZEV_Init(&init) != 0) {
        std::fprintf(stderr, "the engine does not start\n");
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    ZEV_Terminate();
    std::printf(
        "\n| profile | playout: delay mean / p95 ms | concealed %% | passed %% | scaled ms "
        "| speexdsp: delay mean / p95 ms | concealed %% | passed %% |\n"
        "|---|---|---|---|---|---|---|---|\n");
    for (const Row &r : g_rows) {
        if (!r.ran) {
            continue;
        }
        std::printf("| %s | %s | %u | %s |\n", r.name.c_str(), Figures(r.ours).c_str(),
                    r.ours.scaledMs, Figures(r.peer).c_str());
    }
    benchmark::Shutdown();
    return 0;
}
