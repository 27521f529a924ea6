// The process's one microphone and one speaker, both files, and the channels' tap files.
//
// ZEV_AUDIO_MIC: a mono 16-bit WAV at 8000 to 48000 Hz of at most kMaxMicSeconds (read whole
//   at ZEV_Init, played from its first sample when the first send starts, silence after its
//   end), "tone:<Hz>:<dBFS>" (a sine at 16000 Hz) or "silence" (the default).
// ZEV_AUDIO_SPEAKER: a WAV written at ZEV_AUDIO_SPEAKER_RATE (16000 by default) with every
//   playing channel mixed, from the first tick on which a channel plays audio until
//   ZEV_Terminate.
// ZEV_AUDIO_TAP_DIR: a folder; per channel the PCM given to the encoder, the decoded PCM and a
//   JSON-lines event log. All three are read at ZEV_Init.
// Every file is a regular file, opened without waiting for the other end of a pipe: a pipe, a
// device or a folder in a file's place is refused at once (the microphone and the speaker refuse
// the start, a tap file is left out), so that no file holds up the start, the engine's lock or
// its stop. The speaker and the taps are opened and written on file threads of their own
// (DeviceFile): a file whose storage stops answering holds up neither the tick nor the stop.
#ifndef ZEV_AUDIO_DEVICES_H
#define ZEV_AUDIO_DEVICES_H

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "device_file.h"
#include "wav.h"

namespace zev {

// Linear interpolation between two rates with the position carried from block to block; equal
// rates copy the samples unchanged.
class Resampler {
public:
    void Convert(const int16_t *in, size_t inCount, int32_t inRate, int32_t outRate,
                 std::vector<int16_t> *out);
    void Reset() { pos_ = 0.0, last_ = 0; }

private:
    double pos_ = 0.0;  // position of the next output sample, in input samples after last_
    int16_t last_ = 0;
};

// The rates a microphone file may have: what the engine's interpolation converts to every coder
// rate. Far outside them a tick would read millions of samples (2^31 - 1 Hz) or none (1 Hz).
constexpr int32_t kMinMicRate = 8000;
constexpr int32_t kMaxMicRate = 48000;
// The longest microphone file, read whole into memory: ten minutes (57.6 MB at 48000 Hz).
constexpr int64_t kMaxMicSeconds = 600;

class Microphone {
public:
    // From the environment; false with a reason when ZEV_AUDIO_MIC names an unusable file.
    bool Configure(const char *source, std::string *why);
    int32_t Rate() const { return rate_; }
    // The next 10 ms block: Rate() / 100 samples, one more now and then at a rate that is not a
    // multiple of 100 (110.25 on average at 11025 Hz).
    void Read(std::vector<int16_t> *block);
    uint64_t Position() const { return pos_; }

private:
    enum class Kind { kSilence, kTone, kFile } kind_ = Kind::kSilence;
    int32_t rate_ = 16000;
    double toneHz_ = 0.0, toneAmp_ = 0.0;
    std::vector<int16_t> file_;
    uint64_t pos_ = 0;
    uint64_t blocks_ = 0;  // blocks read
};

struct Devices {
    Microphone mic;
    bool bMicStarted = false;       // the first send has started
    std::vector<int16_t> micBlock;  // this tick's block

    std::string speakerPath;
    int32_t iSpeakerRate = 16000;
    std::unique_ptr<DeviceFile> speaker;  // null without a speaker file
    bool bSpeakerStarted = false;
    std::vector<int32_t> mix;  // this tick's sum at the speaker rate

    std::string tapDir;
};

// Reads the three variables and the microphone's file, and makes the speaker's file (waiting at
// most kFileWaitMs for it to open); false with the reason when one is unusable (the engine then
// refuses to start). Called outside the engine's lock, on a Devices of the caller's.
bool ConfigureDevices(Devices *d, std::string *why);

// A regular file opened for appending (made when it is missing), without waiting for the reader
// of a pipe; null for anything else (a tap's event log).
FILE *OpenAppendRegular(const std::string &path);

// Level 0..100 of a block: its peak on a logarithmic scale over 60 dB.
uint32_t Level(const int16_t *pcm, size_t count);

}  // namespace zev

#endif
