// A file the engine writes as a device: the speaker's WAV, a channel's taps (two WAVs and a
// JSON-lines event log). Each is opened, written and finished on a file thread of its own (the
// device group of file_threads.h): the tick and the engine's callers hand it samples or text
// under the engine's lock and never wait on the disk, so a file whose storage stops answering
// holds up only itself.
#ifndef ZEV_AUDIO_DEVICE_FILE_H
#define ZEV_AUDIO_DEVICE_FILE_H

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

namespace zev {

// How far behind the engine a device file may fall (a slow or stalled disk) before what does
// not fit is lost: seconds of samples, bytes of text.
constexpr size_t kDeviceQueueSeconds = 5;
constexpr size_t kDeviceQueueTextBytes = 1 << 20;

class DeviceFile {
public:
    // A mono 16-bit WAV at `rate`: a regular file, made when it is missing and emptied when it is
    // there (WavWriter::Open), its header written when it is finished.
    static std::unique_ptr<DeviceFile> Wav(const std::string &path, int32_t rate);
    // A text file appended to: a regular file, made when it is missing.
    static std::unique_ptr<DeviceFile> Text(const std::string &path);
    // Finishes the file without waiting: its thread writes what is queued (a WAV's header last)
    // and closes it whenever the file answers; the engine's stop waits for that, bounded.
    ~DeviceFile();
    DeviceFile(const DeviceFile &) = delete;
    DeviceFile &operator=(const DeviceFile &) = delete;

    // Finishes the file and waits until its thread has written it whole (a WAV's header last)
    // and closed it, at most until `until`: true when it did. A file that does not answer in
    // time is left to its thread, as the destructor leaves it.
    static bool Finish(std::unique_ptr<DeviceFile> file,
                       std::chrono::steady_clock::time_point until);

    enum class Opened { kYes, kRefused, kLate };
    // Waits at most kFileWaitMs for the open: kRefused for what is not a regular file or cannot
    // be made, kLate when the file did not answer in time.
    Opened WaitOpen();
    // After kLate, for a start that gives the file up: when the file answers at last, its
    // thread leaves it as it was (the next start may be writing it by then).
    void Abandon();
    // Queued for the thread; takes only the file's own lock. A file that falls more than
    // kDeviceQueueSeconds (kDeviceQueueTextBytes) behind loses what does not fit, which its
    // thread reports to the device's log. Nothing is written to a file whose open was refused.
    void Write(const int16_t *pcm, size_t count);
    void Write(const std::string &text);
    int32_t Rate() const { return rate_; }
    uint64_t Samples() const { return samples_; }  // handed to Write

    struct State;

private:
    // Starts the file's thread: a WAV at `rate`, or text for 0.
    static std::unique_ptr<DeviceFile> Start(const std::string &path, int32_t rate,
                                             std::shared_ptr<State> st);
    DeviceFile(std::shared_ptr<State> state, int32_t rate);
    std::shared_ptr<State> state_;
    int32_t rate_;
    uint64_t samples_ = 0;
};

}  // namespace zev

#endif
