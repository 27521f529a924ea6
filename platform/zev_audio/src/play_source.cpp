#include "play_source.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <condition_variable>
#include <deque>
#include <mutex>

#include "file_threads.h"
#include "wav.h"
#include "zev_audio.h"

namespace zev {

namespace {

constexpr size_t kPlayBlock = 4096;  // samples read from a long file at a time

}  // namespace

// Shared by the play and its file thread, which may outlive the play.
struct PlaySource::Stream {
    std::mutex mu;
    std::condition_variable changed;
    // The open, from the thread.
    bool opened = false, ok = false, isWhole = false;
    int32_t rate = 0;
    std::vector<int16_t> whole;  // a short file, handed over once
    // A long file: read ahead, up to kPlayAhead samples.
    std::deque<int16_t> ahead;
    bool ended = false;  // the last play's last sample is in `ahead`
    bool stop = false;   // the play is gone
};

namespace {

bool OpenPlayFile(WavReader *file, const std::string &path, int32_t format)
{
    if (format != 1) {
        return file->OpenRaw(path, format == 0 ? 8000 : 16000);
    }
    // A rate outside the engine's would make every tick read the file's own samples for 10 ms
    // at that rate (21 million at 2^31 - 1 Hz).
    return file->Open(path) && file->Channels() == 1 && file->Rate() >= kMinPlayRate &&
           file->Rate() <= kMaxPlayRate;
}

void ReadPlay(const std::shared_ptr<PlaySource::Stream> &st, const std::string &path,
              int32_t format, int32_t loop)
{
    FileGate();
    WavReader file;
    const bool ok = OpenPlayFile(&file, path, format);
    const bool whole = ok && file.Samples() <= kPlayWholeSamples;
    std::vector<int16_t> first;
    if (ok) {
        first.resize(whole ? static_cast<size_t>(file.Samples()) : kPlayBlock);
        FileGate();
        first.resize(file.Read(0, first.data(), first.size()));
    }
    uint64_t pos = first.size();
    {
        std::lock_guard<std::mutex> lock(st->mu);
        st->opened = true;
        st->ok = ok;
        st->isWhole = whole;
        st->rate = file.Rate();
        if (whole) {
            st->whole.swap(first);
        } else {
            st->ahead.assign(first.begin(), first.end());
        }
    }
    st->changed.notify_all();
    if (!ok || whole) {
        return;
    }
    int32_t loopsLeft = loop;
    std::vector<int16_t> block(kPlayBlock);
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(st->mu);
            st->changed.wait(
                lock, [&] { return st->stop || st->ahead.size() + kPlayBlock <= kPlayAhead; });
            if (st->stop) {
                return;
            }
        }
        FileGate();
        const size_t n = file.Read(pos, block.data(), block.size());
        if (n == 0) {
            // The end of the file (or of what is left of it, when it shrank).
            if (loopsLeft == 0 || pos == 0) {
                std::lock_guard<std::mutex> lock(st->mu);
                st->ended = true;
                return;
            }
            if (loopsLeft > 0) {
                --loopsLeft;
            }
            pos = 0;
            continue;
        }
        pos += n;
        std::lock_guard<std::mutex> lock(st->mu);
        st->ahead.insert(st->ahead.end(), block.begin(),
                         block.begin() + static_cast<std::ptrdiff_t>(n));
    }
}

}  // namespace

int32_t PlaySource::Open(const std::string &path, int32_t format, int32_t loop,
                         std::unique_ptr<PlaySource> *pOut)
{
    auto st = std::make_shared<Stream>();
    StartFileThread([st, path, format, loop] { ReadPlay(st, path, format, loop); });
    std::unique_lock<std::mutex> lock(st->mu);
    if (!st->changed.wait_for(lock, std::chrono::milliseconds(kFileWaitMs),
                              [&] { return st->opened; })) {
        // The file did not answer: refused; the thread ends when it does.
        st->stop = true;
        return ZEV_ERR_FILE;
    }
    if (!st->ok) {
        return ZEV_ERR_FILE;
    }
    std::unique_ptr<PlaySource> source(new PlaySource());
    source->rate_ = st->rate;
    if (st->isWhole) {
        source->whole_.swap(st->whole);
        source->loopsLeft_ = loop;
    } else {
        source->stream_ = st;
    }
    *pOut = std::move(source);
    return ZEV_OK;
}

PlaySource::~PlaySource()
{
    if (stream_) {
        {
            std::lock_guard<std::mutex> lock(stream_->mu);
            stream_->stop = true;
        }
        stream_->changed.notify_all();
    }
}

size_t PlaySource::Take(int16_t *out, size_t count, bool *pEnded)
{
    if (stream_) {
        Stream &st = *stream_;
        size_t n = 0;
        {
            std::lock_guard<std::mutex> lock(st.mu);
            n = std::min(count, st.ahead.size());
            std::copy_n(st.ahead.begin(), n, out);
            st.ahead.erase(st.ahead.begin(), st.ahead.begin() + static_cast<std::ptrdiff_t>(n));
            *pEnded = st.ahead.empty() && st.ended;
        }
        st.changed.notify_all();
        return n;
    }
    // A short file from memory: a turn of the loop reads nothing, and however short the file,
    // a block takes a few copies (the turns already laid out are copied on, doubling).
    const size_t size = whole_.size();
    *pEnded = size == 0;
    if (size == 0 || count == 0) {
        return 0;
    }
    if (pos_ == size) {
        if (loopsLeft_ == 0) {
            *pEnded = true;
            return 0;
        }
        if (loopsLeft_ > 0) {
            --loopsLeft_;
        }
        pos_ = 0;
    }
    // What is left of the play: this turn's rest and every further turn.
    const uint64_t left =
        loopsLeft_ < 0 ? UINT64_MAX : (size - pos_) + static_cast<uint64_t>(loopsLeft_) * size;
    const size_t n = static_cast<size_t>(std::min<uint64_t>(count, left));
    const size_t first = std::min(n, size - pos_);
    std::copy_n(whole_.begin() + static_cast<std::ptrdiff_t>(pos_), first, out);
    size_t filled = first;
    if (filled < n) {
        const size_t turn = std::min(size, n - filled);
        std::copy_n(whole_.begin(), turn, out + filled);
        filled += turn;
    }
    // out[first, filled) holds whole turns from the file's start: copied on, they stay whole.
    while (filled < n) {
        const size_t chunk = std::min(filled - first, n - filled);
        std::copy_n(out + first, chunk, out + filled);
        filled += chunk;
    }
    // The place reached: the end of a turn stays there until more is asked for (the play ends
    // there when no turn is left).
    const uint64_t reached = pos_ + n;
    uint64_t wraps = reached / size;
    if (reached % size == 0) {
        --wraps;
        pos_ = size;
    } else {
        pos_ = static_cast<size_t>(reached % size);
    }
    if (loopsLeft_ > 0) {
        loopsLeft_ -= static_cast<int32_t>(wraps);
    }
    *pEnded = pos_ == size && loopsLeft_ == 0;
    return n;
}

}  // namespace zev
