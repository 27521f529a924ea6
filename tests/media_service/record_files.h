#ifndef RECORD_FILES_H_
#define RECORD_FILES_H_

// What the recording tests read back: the audio engine stand-in's taps of a channel
// (ZEV_AUDIO_TAP_DIR) and soxi's view of a recorded file; and a small disk to fill.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>

#include "audio_peer.h"
#include "nuv_test_files.h"

namespace recfiles {

// The engine's tap of a channel: "encoder_in", "decoder_out" or "played" at 16000 Hz.
inline audiopeer::Pcm Tap(const nuvtest::ScratchDir &dir, int32_t channel, const char *leaf)
{
    audiopeer::Pcm pcm;
    EXPECT_TRUE(audiopeer::ReadWav(
        dir / ("ch" + std::to_string(channel) + "_" + leaf + "_16000.wav"), &pcm))
        << leaf;
    return pcm;
}

// What a channel played: the engine's tap of it at 16000 Hz (the decoder's output less what
// playout dropped or passed, with the stretches it scaled in time as they played).
inline audiopeer::Pcm Played(const nuvtest::ScratchDir &dir, int32_t channel)
{
    return Tap(dir, channel, "played");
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

// A file system of 64 KB, mounted for the test (root only), filled to `room` bytes of free space.
class SmallFileSystem {
public:
    SmallFileSystem(const std::string &dir, size_t room) : dir_(dir)
    {
        int status = -1;
        const std::string out = nuvtest::RunCommand(
            "mkdir -p '" + dir + "' && mount -t tmpfs -o size=64k tmpfs '" + dir + "' 2>&1",
            &status);
        mounted_ = status == 0;
        EXPECT_TRUE(mounted_) << out;
        nuvtest::WriteFile(dir + "/fill", std::string(64 * 1024 - room, 'x'));
    }
    ~SmallFileSystem()
    {
        if (mounted_) {
            (void)nuvtest::RunCommand("umount '" + dir_ + "'");
        }
    }
    bool Mounted() const { return mounted_; }

private:
    std::string dir_;
    bool mounted_ = false;
};

}  // namespace recfiles

#endif
