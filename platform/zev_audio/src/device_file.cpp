#include "device_file.h"

#include <android/log.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <vector>

#include "devices.h"
#include "file_threads.h"
#include "wav.h"

namespace zev {

// Shared by the engine's side and the file's thread, which may outlive it.
struct DeviceFile::State {
    std::mutex mu;
    std::condition_variable changed;
    // From the engine's side.
    std::vector<int16_t> pcm;
    std::string text;
    size_t maxPcm = 0;
    uint64_t lost = 0;  // samples or bytes that did not fit since the thread last looked
    bool finish = false;
    // From the thread.
    bool opened = false, openOk = false;
    // Let go by the engine before the open answered (a start refused for a file that did not
    // answer in time): the file, when it answers, is left as it was.
    bool abandoned = false;
    bool finished = false;  // written, its header too, and closed
};

namespace {

// Samples or text queued by the engine, written whenever the file answers.
void Run(const std::shared_ptr<DeviceFile::State> &st, const std::string &path, int32_t rate)
{
    FileGate(FileGroup::kDevice);
    WavWriter wav;
    FILE *text = nullptr;
    auto wanted = [&st] {
        std::lock_guard<std::mutex> lock(st->mu);
        return !st->abandoned;
    };
    const bool ok = rate > 0 ? wav.Open(path, rate, 16, wanted)
                             : wanted() && (text = OpenAppendRegular(path)) != nullptr;
    std::unique_lock<std::mutex> lock(st->mu);
    st->opened = true;
    st->openOk = ok;
    st->changed.notify_all();
    std::vector<int16_t> pcm;
    std::string chars;
    for (;;) {
        st->changed.wait(lock, [&] { return !st->pcm.empty() || !st->text.empty() || st->finish; });
        if (st->pcm.empty() && st->text.empty()) {
            break;  // finishing, and everything queued is written
        }
        pcm.clear();
        chars.clear();
        pcm.swap(st->pcm);
        chars.swap(st->text);
        const uint64_t lost = st->lost;
        st->lost = 0;
        st->changed.notify_all();  // room again for a paced writer
        lock.unlock();
        if (lost > 0 && ok) {
            __android_log_print(ANDROID_LOG_ERROR, "ZEV-Audio",
                                "device file %s fell behind: %llu %s lost", path.c_str(),
                                static_cast<unsigned long long>(lost),
                                rate > 0 ? "samples" : "bytes");
        }
        FileGate(FileGroup::kDevice);
        if (ok && !pcm.empty()) {
            wav.Write(pcm.data(), pcm.size());
        }
        if (text != nullptr && !chars.empty()) {
            fwrite(chars.data(), 1, chars.size(), text);
            fflush(text);
        }
        lock.lock();
    }
    lock.unlock();
    FileGate(FileGroup::kDevice);
    (void)wav.Close();  // the header, with every sample the file took
    if (text != nullptr) {
        fclose(text);
    }
    lock.lock();
    st->finished = true;
    st->changed.notify_all();
}

}  // namespace

std::unique_ptr<DeviceFile> DeviceFile::Start(const std::string &path, int32_t rate,
                                              std::shared_ptr<State> st)
{
    StartFileThread([st, path, rate] { Run(st, path, rate); }, FileGroup::kDevice);
    return std::unique_ptr<DeviceFile>(new DeviceFile(st, rate));
}

DeviceFile::DeviceFile(std::shared_ptr<State> state, int32_t rate)
    : state_(std::move(state)), rate_(rate)
{
}

std::unique_ptr<DeviceFile> DeviceFile::Wav(const std::string &path, int32_t rate)
{
    auto st = std::make_shared<State>();
    st->maxPcm = static_cast<size_t>(rate) * kDeviceQueueSeconds;
    return Start(path, rate, st);
}

std::unique_ptr<DeviceFile> DeviceFile::Text(const std::string &path)
{
    return Start(path, 0, std::make_shared<State>());
}

DeviceFile::~DeviceFile()
{
    {
        std::lock_guard<std::mutex> lock(state_->mu);
        state_->finish = true;
    }
    state_->changed.notify_all();
}

void DeviceFile::Abandon()
{
    std::lock_guard<std::mutex> lock(state_->mu);
    state_->abandoned = !state_->opened;
}

bool DeviceFile::Finish(std::unique_ptr<DeviceFile> file,
                        std::chrono::steady_clock::time_point until)
{
    if (!file) {
        return true;
    }
    std::shared_ptr<State> st = file->state_;
    file.reset();  // asks the thread to finish
    std::unique_lock<std::mutex> lock(st->mu);
    return st->changed.wait_until(lock, until, [&] { return st->finished; });
}

DeviceFile::Opened DeviceFile::WaitOpen()
{
    State &st = *state_;
    std::unique_lock<std::mutex> lock(st.mu);
    if (!st.changed.wait_for(lock, std::chrono::milliseconds(kFileWaitMs),
                             [&] { return st.opened; })) {
        return Opened::kLate;
    }
    return st.openOk ? Opened::kYes : Opened::kRefused;
}

void DeviceFile::Write(const int16_t *pcm, size_t count)
{
    samples_ += count;
    State &st = *state_;
    {
        std::unique_lock<std::mutex> lock(st.mu);
        AwaitFileRoom(lock, st.changed, FileGroup::kDevice, [&] {
            return !(st.opened && !st.openOk) && !st.pcm.empty() &&
                   st.pcm.size() + count > st.maxPcm;
        });
        if (st.opened && !st.openOk) {
            return;  // left out
        }
        size_t room = st.maxPcm > st.pcm.size() ? st.maxPcm - st.pcm.size() : 0;
        if (count > room) {
            st.lost += count - room;
            count = room;
        }
        st.pcm.insert(st.pcm.end(), pcm, pcm + count);
    }
    st.changed.notify_all();
}

void DeviceFile::Write(const std::string &text)
{
    State &st = *state_;
    {
        std::lock_guard<std::mutex> lock(st.mu);
        if (st.opened && !st.openOk) {
            return;
        }
        size_t room =
            kDeviceQueueTextBytes > st.text.size() ? kDeviceQueueTextBytes - st.text.size() : 0;
        if (text.size() > room) {
            st.lost += text.size();  // a line is kept whole or lost whole
            return;
        }
        st.text += text;
    }
    st.changed.notify_all();
}

}  // namespace zev
