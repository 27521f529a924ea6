// WAV files: reading a PCM file whole, and writing one whose sizes are set when it is closed.
#ifndef ZEV_AUDIO_WAV_H
#define ZEV_AUDIO_WAV_H

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace zev {

struct WavData {
    int32_t iRate = 0;
    int32_t iChannels = 0;
    int32_t iBits = 0;
    std::vector<int16_t> samples;  // interleaved, widened to 16 bits
};

// Reads a PCM WAV file (format 1, 8 or 16 bits). Every chunk length is checked against the
// file before it is used. False when the file is missing or not such a WAV.
bool ReadWav(const std::string &path, WavData *out);

class WavWriter {
public:
    WavWriter() = default;
    ~WavWriter() { Close(); }
    WavWriter(const WavWriter &) = delete;
    WavWriter &operator=(const WavWriter &) = delete;

    // bits 16 or 8 (unsigned, as WAV keeps 8-bit samples); mono.
    bool Open(const std::string &path, int32_t rate, int32_t bits = 16);
    bool IsOpen() const { return file_ != nullptr; }
    int32_t Rate() const { return rate_; }
    void Write(const int16_t *pcm, size_t count);
    uint64_t Samples() const { return samples_; }
    // Writes the final sizes and closes the file.
    void Close();

private:
    FILE *file_ = nullptr;
    int32_t rate_ = 0;
    int32_t bits_ = 16;
    uint64_t samples_ = 0;
    std::vector<uint8_t> buf_;
};

}  // namespace zev

#endif
