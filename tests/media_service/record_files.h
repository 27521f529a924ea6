#ifndef RECORD_FILES_H_
#define RECORD_FILES_H_

// What the recording tests read back: the audio engine stand-in's taps of a channel
// (ZEV_AUDIO_TAP_DIR) and soxi's view of a recorded file.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>

#include "audio_peer.h"
#include "nuv_test_files.h"

namespace recfiles {

// The engine's tap of a channel: "encoder_in" or "decoder_out" at 16000 Hz.
inline audiopeer::Pcm Tap(const nuvtest::ScratchDir &dir, int32_t channel, const char *leaf)
{
    audiopeer::Pcm pcm;
    EXPECT_TRUE(audiopeer::ReadWav(
        dir / ("ch" + std::to_string(channel) + "_" + leaf + "_16000.wav"), &pcm))
        << leaf;
    return pcm;
}

// What soxi says of a file: its rate and its length in samples.
inline std::pair<int, long> Soxi(const std::string &path)
{
    int status = -1;
    const std::string rate = nuvtest::RunCommand("soxi -r '" + path + "'", &status);
    EXPECT_EQ(status, 0) << path;
    const std::string samples = nuvtest::RunCommand("soxi -s '" + path + "'", &status);
    return {std::atoi(rate.c_str()), std::atol(samples.c_str())};
}

}  // namespace recfiles

#endif
