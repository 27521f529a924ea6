// The threads that open, read and write the files a host names for plays and recordings. Each
// file has a thread of its own, so a file that does not answer (a pipe, a mount that hangs, a
// disk that crawls) holds up only its own play or recording: never the engine's lock, its tick
// or the engine's other callers.
#ifndef ZEV_AUDIO_FILE_THREADS_H
#define ZEV_AUDIO_FILE_THREADS_H

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace zev {

// How long a start waits for its file to open (and a play's first samples to be read), and a
// recording's stop for its file to be finished. A file that takes longer is refused, or its
// stop answers a failure; its thread finishes the work whenever the file answers.
constexpr int kFileWaitMs = 500;
// How long the engine's stop waits for the file threads still running.
constexpr int kFileThreadsStopMs = 1000;

// The two kinds of file thread: those of the files a host names (plays and recordings) and those
// of the engine's own files (the speaker and the taps). Each kind has its own hold for tests.
enum class FileGroup { kHost, kDevice };

// Starts `body` on a file thread of its own. The thread owns what `body` holds; the engine's
// stop joins it.
void StartFileThread(std::function<void()> body, FileGroup group = FileGroup::kHost);

// Joins the file threads that have ended and waits at most `timeoutMs` for the others. A thread
// whose file has not answered by then is let go (it ends when the file answers, or with the
// process): false.
bool JoinFileThreads(int timeoutMs);

// Waits at most `timeoutMs` for every file thread of plays and recordings to end and joins those
// that did; the others run on. True when none runs any more (the test control's
// ZevAudioSim_WaitFileThreads).
bool WaitFileThreads(int timeoutMs);

// A file thread calls it before each open, read and write of its file: it waits while the test
// control holds the files of its group, as a mount that does not answer would
// (ZevAudioSim_HoldFiles, ZevAudioSim_HoldDeviceFiles).
void FileGate(FileGroup group = FileGroup::kHost);
void HoldFiles(bool bHold, FileGroup group = FileGroup::kHost);
// How many file threads of the group wait at the hold now.
int FilesWaiting(FileGroup group = FileGroup::kHost);
bool FilesHeld(FileGroup group);

// Under the test control's hand-driven clock the engine's time is not the disk's: a test runs
// minutes of ticks in a moment, and a file thread that shares a loaded processor with it falls
// its whole bound behind in engine time while it writes as fast as ever. With the files paced
// (the hand-driven clock) a file that has fallen its bound behind holds its writer until its
// thread has taken what it holds, so that nothing is lost: at most kPacedWaitMs of real time,
// and not while the test control holds the files of its group (a mount that does not answer,
// whose loss the tests judge).
constexpr int kPacedWaitMs = 5000;
void PaceFiles(bool bPaced);
bool FilesPaced();
// Waits under `lock`, as above, while `full()`; `changed` is what the file thread signals when it
// takes the queue.
template <class Full>
void AwaitFileRoom(std::unique_lock<std::mutex> &lock, std::condition_variable &changed,
                   FileGroup group, Full full)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPacedWaitMs);
    while (full() && FilesPaced() && !FilesHeld(group) &&
           std::chrono::steady_clock::now() < until) {
        changed.wait_for(lock, std::chrono::milliseconds(10));
    }
}

}  // namespace zev

#endif
