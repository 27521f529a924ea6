// Play files of the audio engine: the first byte chooses the format (raw at 8000 Hz, WAV, raw at
// 16000 Hz), the loop count and how many ticks to play; the rest is the file. The file is read
// through the engine's own path: its header and samples by the play's file thread when the play
// starts, then taken tick by tick.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "zev_audio.h"
#include "zev_audio_sim.h"

namespace {

// The play file, in a folder of its own that goes when the process ends.
struct PlayFile {
    PlayFile()
    {
        ZevAudioSim_SetManualClock(1);
        _ZEV_INITPARAMS_STRU init;
        std::memset(&init, 0, sizeof(init));
        init.uiVersion = 6;
        ZEV_Init(&init);
        char templ[] = "/tmp/fuzz_zev_audio_wav_XXXXXX";
        if (mkdtemp(templ) != nullptr) {
            dir = templ;
        }
        path = (dir.empty() ? std::string("/tmp/fuzz_zev_audio_wav") : dir + "/play");
    }
    ~PlayFile()
    {
        unlink(path.c_str());
        if (!dir.empty()) {
            rmdir(dir.c_str());
        }
    }
    std::string dir, path;
};

const std::string &PlayPath()
{
    static const PlayFile file;
    return file.path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string &path = PlayPath();
    if (size < 1) {
        return 0;
    }
    static const int32_t kFormats[4] = {0, 1, 2, 1};
    const int32_t format = kFormats[data[0] & 3];
    const int32_t loop = ((data[0] >> 2) & 3) - 1;  // -1 endless .. 2
    const int32_t ticks = data[0] >> 4;
    FILE *f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) {
        return 0;
    }
    std::fwrite(data + 1, 1, size - 1, f);
    std::fclose(f);
    _ZEV_FILE_PARAMS_STRU file = {ZEV_FILE_BY_NAME, path.c_str(), 0};
    int32_t index = 0;
    if (ZEV_PlayPCM(&index, &file, loop, format, 1.0f) == 0) {
        ZevAudioSim_Step(ticks);
        ZEV_StopPlayingFile(index);
    }
    return 0;
}
