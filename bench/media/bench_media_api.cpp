// The call frame of the media API: MEDIA_GetVersion (entry trace, the start test under the
// service mutex, the count of calls running) beside CAudio::GetVersion, which it calls, on the
// same buffers, with the service log off. The difference is what the frame adds to a call.
// It runs over the build's audio service and engine stand-in.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "MediaAudio.h"
#include "MediaServiceGlobal.h"
#include "MediaServiceImpl.h"
#include "media_bench_start.h"
#include "nuv_media_api.h"

namespace {

char g_version[128];
char g_tcVersion[128];

void BM_MediaGetVersion(benchmark::State &state)
{
    for (auto _ : state) {
        benchmark::DoNotOptimize(MEDIA_GetVersion(g_version, 128, g_tcVersion, 128));
    }
}

void BM_AudioGetVersion(benchmark::State &state)
{
    const CAudio &audio = *GetMediaServiceGlobal()->m_pMediaService->GetAudioPtr();
    for (auto _ : state) {
        benchmark::DoNotOptimize(audio.GetVersion(g_version, 128, g_tcVersion, 128));
    }
}

BENCHMARK(BM_MediaGetVersion);
BENCHMARK(BM_AudioGetVersion);

}  // namespace

int main(int argc, char **argv)
{
    if (!nuvbench::WithLibraryPath(argv, MEDIA_LIBRARY_DIR)) {
        return 1;
    }
    nuvbench::BusMonitor monitor;
    _MediaInit init = {};
    init.uiAudioEnable = 1;
    int result = 1;
    if (MEDIA_Init(&init) != MEDIA_RET_OK ||
        MEDIA_GetVersion(g_version, 128, g_tcVersion, 128) != MEDIA_RET_OK) {
        fprintf(stderr, "the service did not start with the audio service of the build\n");
    } else {
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        result = 0;
    }
    (void)MEDIA_Uninit();
    return result;
}
