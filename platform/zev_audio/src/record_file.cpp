#include "record_file.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "file_threads.h"
#include "wav.h"
#include "zev_audio.h"

namespace zev {

namespace {

// How far behind the tick a file may fall (a slow disk) before what does not fit is lost.
constexpr size_t kQueueSeconds = 5;

enum class End { kNone, kFinish, kAbandon };

}  // namespace

// Shared by the recording and its file thread, which may outlive the recording.
struct RecordFile::State {
    std::mutex mu;
    std::condition_variable changed;
    // From the engine's side.
    std::vector<int16_t> queue;
    size_t maxQueued = 0;
    End end = End::kNone;
    bool started = false;  // the engine took the recording (Start)
    // From the thread.
    bool opened = false, openOk = false, done = false, closedOk = false;
    std::atomic<bool> failed{false};
};

namespace {

void WriteFile(const std::shared_ptr<RecordFile::State> &st, const std::string &path, int32_t rate,
               int32_t bits)
{
    FileGate();
    WavWriter wav;
    const bool ok = wav.OpenRecording(path, rate, bits);
    std::unique_lock<std::mutex> lock(st->mu);
    // Decided under the lock, against the start's wait running out: either the start sees the
    // file open, or the thread sees the start abandoned.
    const bool abandoned = st->end == End::kAbandon;
    st->opened = true;
    st->openOk = ok && !abandoned;
    st->changed.notify_all();
    if (ok && !abandoned) {
        // A file that was there is changed only once the engine took the recording: a start
        // it refuses leaves the file as it was.
        st->changed.wait(lock, [&] { return st->started || st->end != End::kNone; });
        if (!st->started) {
            st->end = End::kAbandon;  // ended before the engine took it
        } else {
            lock.unlock();
            FileGate();
            if (!wav.Claim()) {
                st->failed.store(true);
            }
            lock.lock();
        }
    }
    std::vector<int16_t> block;
    while (ok) {
        st->changed.notify_all();
        st->changed.wait(lock, [&] { return !st->queue.empty() || st->end != End::kNone; });
        if (st->end == End::kAbandon) {
            lock.unlock();
            wav.Discard();
            lock.lock();
            break;
        }
        if (st->queue.empty()) {
            // Finishing, and everything queued is written: the header, then the close.
            lock.unlock();
            FileGate();
            const bool closed = wav.Close();
            lock.lock();
            st->closedOk = closed && !st->failed.load();
            break;
        }
        block.clear();
        block.swap(st->queue);
        lock.unlock();
        FileGate();
        wav.Write(block.data(), block.size());
        if (wav.Failed()) {
            st->failed.store(true);
        }
        lock.lock();
    }
    st->done = true;
    st->changed.notify_all();
}

}  // namespace

RecordFile::RecordFile(std::shared_ptr<State> state) : state_(std::move(state)) {}

RecordFile::~RecordFile()
{
    Finish();
}

int32_t RecordFile::Open(const std::string &path, int32_t rate, int32_t bits,
                         std::unique_ptr<RecordFile> *pOut)
{
    auto st = std::make_shared<State>();
    st->maxQueued = static_cast<size_t>(rate) * kQueueSeconds;
    StartFileThread([st, path, rate, bits] { WriteFile(st, path, rate, bits); });
    std::unique_lock<std::mutex> lock(st->mu);
    if (!st->changed.wait_for(lock, std::chrono::milliseconds(kFileWaitMs),
                              [&] { return st->opened; })) {
        // The file did not answer: refused; when it does, the thread removes what it made.
        st->end = End::kAbandon;
        st->changed.notify_all();
        return ZEV_ERR_FILE;
    }
    if (!st->openOk) {
        return ZEV_ERR_FILE;
    }
    pOut->reset(new RecordFile(st));
    return ZEV_OK;
}

void RecordFile::Write(const int16_t *pcm, size_t count)
{
    State &st = *state_;
    {
        std::unique_lock<std::mutex> lock(st.mu);
        AwaitFileRoom(lock, st.changed, FileGroup::kHost, [&] {
            return st.end == End::kNone && !st.done && !st.queue.empty() &&
                   st.queue.size() + count > st.maxQueued;
        });
        if (st.end != End::kNone) {
            return;
        }
        size_t room = st.maxQueued > st.queue.size() ? st.maxQueued - st.queue.size() : 0;
        if (count > room) {
            st.failed.store(true);
            count = room;
        }
        st.queue.insert(st.queue.end(), pcm, pcm + count);
    }
    st.changed.notify_all();
}

bool RecordFile::Failed() const
{
    return state_->failed.load();
}

int32_t RecordFile::Close()
{
    Finish();
    State &st = *state_;
    std::unique_lock<std::mutex> lock(st.mu);
    if (!st.changed.wait_for(lock, std::chrono::milliseconds(kFileWaitMs),
                             [&] { return st.done; })) {
        return ZEV_ERR_FILE;
    }
    return st.closedOk ? ZEV_OK : ZEV_ERR_FILE;
}

void RecordFile::Finish()
{
    State &st = *state_;
    {
        std::lock_guard<std::mutex> lock(st.mu);
        if (st.end == End::kNone) {
            st.end = End::kFinish;
        }
    }
    st.changed.notify_all();
}

void RecordFile::Start()
{
    State &st = *state_;
    {
        std::lock_guard<std::mutex> lock(st.mu);
        st.started = true;
    }
    st.changed.notify_all();
}

void RecordFile::Abandon()
{
    State &st = *state_;
    {
        std::lock_guard<std::mutex> lock(st.mu);
        st.end = End::kAbandon;
    }
    st.changed.notify_all();
}

}  // namespace zev
