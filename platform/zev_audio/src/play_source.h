// The samples of a play file, read on a file thread of its own. A short file is read once,
// whole, into memory, and a loop plays it from there; a long one is read ahead of the play a
// block at a time, within a bound. Either way the engine's tick takes samples from memory and
// never waits on the file: what the file has not delivered in time is played as silence.
#ifndef ZEV_AUDIO_PLAY_SOURCE_H
#define ZEV_AUDIO_PLAY_SOURCE_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zev {

// The rates of the files the engine plays (and converts to its devices' and coders' rates): a
// tick then reads at most six times the samples it plays.
constexpr int32_t kMinPlayRate = 8000;
constexpr int32_t kMaxPlayRate = 48000;

// A file of at most this many samples is held in memory whole (512 KB: 5.4 s at 48000 Hz, 32 s
// at 8000 Hz); a longer one keeps at most kPlayAhead samples read ahead.
constexpr size_t kPlayWholeSamples = 256 * 1024;
constexpr size_t kPlayAhead = 64 * 1024;

class PlaySource {
public:
    // Starts the file's thread, which opens the file and reads its header (format 0 raw 16-bit
    // PCM at 8000 Hz, 1 a mono WAV at kMinPlayRate..kMaxPlayRate Hz, 2 raw 16-bit PCM at 16000
    // Hz), then
    // the whole file or its first block, and waits at most kFileWaitMs for that. ZEV_ERR_FILE
    // when the file is not such a file, not a regular file (a pipe, a device), or did not answer
    // in time. `loop`: further plays after the first, -1 endless.
    static int32_t Open(const std::string &path, int32_t format, int32_t loop,
                        std::unique_ptr<PlaySource> *pOut);
    // Stops the thread of a long file (without waiting for it).
    ~PlaySource();
    PlaySource(const PlaySource &) = delete;
    PlaySource &operator=(const PlaySource &) = delete;

    int32_t Rate() const { return rate_; }
    // Up to `count` of the play's next samples (looping as asked) into `out`; the number taken.
    // *pEnded once the last play has ended with them. Fewer without the end: the file has not
    // been read that far yet.
    size_t Take(int16_t *out, size_t count, bool *pEnded);

    struct Stream;

private:
    PlaySource() = default;

    int32_t rate_ = 0;
    // A short file: all of it, and the play's place in it.
    std::vector<int16_t> whole_;
    size_t pos_ = 0;
    int32_t loopsLeft_ = 0;
    // A long file: what its thread has read ahead.
    std::shared_ptr<Stream> stream_;
};

}  // namespace zev

#endif
