// One 1280x720 picture through the video engine at 2 Mbit/s and 30 fps: InputData, encoder,
// RTP packets through the packet callback into a decoder, the decoded picture into a window.
// Peer: a plain copy plus zlib's crc32 of the same 1382400 bytes. Target: the engine path
// within twice the peer's time. The time per picture times 30 is the engine's CPU share of one
// such stream, which video benchmarks can subtract.

#include <benchmark/benchmark.h>
#include <string.h>
#include <zlib.h>

#include <random>
#include <vector>

#include "zev_video.h"
#include "zev_video_sim.h"

namespace {

constexpr uint32_t kWidth = 1280;
constexpr uint32_t kHeight = 720;
constexpr size_t kBytes = kWidth * kHeight * 3 / 2;

const std::vector<uint8_t> &Picture()
{
    static std::vector<uint8_t> pic = [] {
        std::vector<uint8_t> p(kBytes);
        std::mt19937 rng(7);
        for (auto &b : p) {
            b = static_cast<uint8_t>(rng());
        }
        return p;
    }();
    return pic;
}

void BM_CopyAndZlibCrc(benchmark::State &state)
{
    const std::vector<uint8_t> &pic = Picture();
    std::vector<uint8_t> dst(kBytes);
    for (auto _ : state) {
        memcpy(dst.data(), pic.data(), kBytes);
        uLong crc = crc32(0L, dst.data(), static_cast<uInt>(kBytes));
        benchmark::DoNotOptimize(crc);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBytes);
}
BENCHMARK(BM_CopyAndZlibCrc);

ZEV_V_HANDLE g_dec = nullptr;

int ToDecoder(uint64_t, int rtcp, const uint8_t *p, uint32_t n)
{
    ZEV_V_Decoder_InputPacket(g_dec, p, n, rtcp != 0 ? 1 : 0);
    return 0;
}

// state.range(0): 0 pictures of the caller (I420 given to InputData), 1 the engine's own
// pattern pictures (the default picture), as a camera makes them.
void BM_EnginePath(benchmark::State &state)
{
    ZEV_V_INIT_PARAMS ip{};
    ZEV_V_Engine_Init(&ip);
    ZEV_V_HANDLE cap = nullptr, enc = nullptr, fb = nullptr, render = nullptr;
    ZEV_V_Capture_Create(&cap, nullptr, ZEV_V_CAMERA1_SURFACETEXTURE);
    ZEV_V_CAPTURE_PARAMS cp{kWidth, kHeight, 30, 0, 0};
    ZEV_V_Capture_SetParams(cap, &cp);
    ZEV_V_Encoder_Create(&enc, 1, ZEV_V_ROLE_MEDIA);
    ZEV_V_ENCODER_PARAMS ep{};
    ep.uiPayloadType = 106;
    ep.uiBitRate = 2000;
    ep.uiMtu = 1200;
    ZEV_V_Encoder_SetParams(enc, &ep);
    ZEV_V_LOCAL_SSRC s{0, 0x1234, 0x1234};
    ZEV_V_Encoder_SetLocalSSRC(enc, &s);
    ZEV_V_Encoder_SetPktCallBack(enc, ToDecoder, 0, nullptr);
    ZEV_V_Decoder_Create(&g_dec, 1, ZEV_V_ROLE_MEDIA);
    ZEV_V_Encoder_Create(&fb, 1, ZEV_V_ROLE_RTCP);
    ZEV_V_Encoder_Connect(fb, g_dec);
    void *win = ZevVideoSim_CreateWindow(kWidth, kHeight);
    ZEV_V_Render_Create(&render, win, 0);
    ZEV_V_Render_AddStream(render, g_dec);
    ZEV_V_Render_Start(render);
    ZEV_V_Decoder_Start(g_dec);
    ZEV_V_Encoder_Start(fb);
    ZEV_V_Encoder_Start(enc);
    ZEV_V_Capture_Connect(cap, enc);
    ZEV_V_Capture_Start(cap);
    ZEV_V_FRAME frame{};
    if (state.range(0) == 0) {
        frame = {ZEV_V_FORMAT_I420, kWidth, kHeight, Picture().data(), kBytes};
    }
    for (auto _ : state) {
        ZEV_V_Capture_InputData(cap, &frame);
    }
    ZEV_VIDEO_SIM_WINDOW w;
    ZevVideoSim_GetWindow(win, &w, nullptr, 0);
    if (w.uiFrames != state.iterations() || w.uiCrcFailures != 0) {
        state.SkipWithError("a picture did not reach the window whole");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBytes);
    state.counters["cpu_per_stream_30fps_%"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 30 * 100,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    ZEV_V_Engine_Exit();
    ZevVideoSim_DestroyWindow(win);
}
BENCHMARK(BM_EnginePath)->Arg(0)->Arg(1);

}  // namespace
