// WAV files: reading a PCM file as a stream (header first, samples as they are asked for), and
// writing one whose sizes are set when it is closed.
#ifndef ZEV_AUDIO_WAV_H
#define ZEV_AUDIO_WAV_H

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zev {

// A PCM file open for reading: a WAV (format 1, 8 or 16 bits) or raw 16-bit samples. Open reads
// the chunks up to "data" only; samples are read where they are asked for, so what it holds in
// memory does not grow with the file.
class WavReader {
public:
    WavReader() = default;
    ~WavReader() { Close(); }
    WavReader(const WavReader &) = delete;
    WavReader &operator=(const WavReader &) = delete;

    // Every chunk length is checked against the file before it is used; a data chunk longer
    // than the file counts as far as the file goes. False when the file is missing or not such
    // a WAV. Only a regular file is read, and the open never waits for a writer: a pipe, a
    // device or a folder is refused at once.
    bool Open(const std::string &path);
    // Raw little-endian 16-bit mono samples at `rate`, the whole file.
    bool OpenRaw(const std::string &path, int32_t rate);
    void Close();

    int32_t Rate() const { return rate_; }
    int32_t Channels() const { return channels_; }
    int32_t Bits() const { return bits_; }
    uint64_t Samples() const { return samples_; }  // all channels, interleaved
    // Reads up to `count` samples from sample `at` on, widened to 16 bits; the number read
    // (fewer at the end, or when the file has shrunk since it was opened).
    size_t Read(uint64_t at, int16_t *out, size_t count);
    // Why the last Open or OpenRaw failed: "cannot be opened", "is not a regular file" or "is
    // not a PCM WAV".
    const char *Problem() const { return problem_; }

private:
    // Opens the file afresh; *pSize its size in bytes.
    bool OpenFile(const std::string &path, uint64_t *pSize);

    const char *problem_ = "";
    int fd_ = -1;
    int32_t rate_ = 0, channels_ = 0, bits_ = 16;
    uint64_t dataAt_ = 0;  // byte offset of the first sample
    uint64_t samples_ = 0;
    std::vector<uint8_t> bytes_;
};

class WavWriter {
public:
    WavWriter() = default;
    ~WavWriter() { (void)Close(); }
    WavWriter(const WavWriter &) = delete;
    WavWriter &operator=(const WavWriter &) = delete;
    // Takes over the other's file (finishing its own first); the other is left closed.
    WavWriter &operator=(WavWriter &&other);

    // bits 16 or 8 (unsigned, as WAV keeps 8-bit samples); mono. The header's place is written
    // at once: false when the file cannot be made or not even that fits. Only a regular file is
    // taken (made when it is missing, emptied when it is there), opened without waiting for the
    // reader of a pipe: a pipe, a device or a folder is refused at once. `wanted`, when given,
    // is asked once the open has answered and before the file is emptied: false leaves the file
    // as it was and refuses the open (a start that gave up on a file that answered late).
    bool Open(const std::string &path, int32_t rate, int32_t bits = 16,
              const std::function<bool()> &wanted = {});
    // The file of a recording a host names: only a regular file (made when it is missing),
    // opened without waiting for a reader, so a pipe, a device or a folder is refused at once.
    // A file this call made gets its header's place at once (no room: removed again, false).
    // A file that was there is only opened: nothing of it changes until Claim, so a start
    // refused or abandoned after this call leaves it as it was.
    bool OpenRecording(const std::string &path, int32_t rate, int32_t bits);
    // The recording has started: a file that was there gets its header's place and loses what
    // it held behind it. False when that failed (the recording then writes nothing more).
    bool Claim();
    // Closes the file without finishing it and removes it when OpenRecording made it: a start
    // refused after the file was opened. A file that was there and not claimed is unchanged.
    void Discard();
    bool IsOpen() const { return fd_ >= 0; }
    int32_t Rate() const { return rate_; }
    // Once a write has failed (a full disk), nothing more is written: the file keeps what
    // reached it.
    void Write(const int16_t *pcm, size_t count);
    bool Failed() const { return failed_; }
    uint64_t Samples() const { return samples_; }  // handed to Write
    // Writes what is pending, then the header with the samples that reached the file, and
    // closes it. False when any write, the header or the close failed.
    bool Close();

private:
    bool Flush();

    // Takes the open descriptor and writes the header's place; false (descriptor closed) when
    // it does not fit.
    bool Begin(int fd, int32_t rate, int32_t bits);
    // Takes the open descriptor, nothing written yet.
    void Adopt(int fd, int32_t rate, int32_t bits);

    int fd_ = -1;
    std::string path_;     // the recording's file
    bool made_ = false;    // OpenRecording made it
    bool claimed_ = true;  // false for a file that was there until Claim: not to be written
    int32_t rate_ = 0;
    int32_t bits_ = 16;
    uint64_t samples_ = 0;
    uint64_t written_ = 0;  // bytes of samples the file took
    bool failed_ = false;
    std::vector<uint8_t> pending_;
};

}  // namespace zev

#endif
