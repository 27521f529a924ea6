#ifndef NOTIFY_HOST_H_
#define NOTIFY_HOST_H_

// A host of the notification road: it registers its callback, keeps every notification it
// receives (with a copy of the blocks a notification points to, taken during the call, while
// they live) and hands each raw audio or video event back through the media API
// (MEDIA_DoAudioCallBack, MEDIA_DoVideoCallBack) before its callback returns.

#include <condition_variable>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "MediaCallBack.h"
#include "MediaServiceGlobal.h"
#include "MediaServiceImpl.h"
#include "media_mutex.h"
#include "nuv_media_api.h"
#include "msg_test_util.h"
#include "nuv_test_files.h"

namespace notifytest {

struct Received {
    _CallBackParams record;
    pid_t tid;
    std::vector<uint8_t> block;        // 112: the dot-data block; 90: the entries; raw: the data
    std::vector<_DeviceInfo> inputs;   // type 23: the inputs; type 26: the cameras
    std::vector<_DeviceInfo> outputs;  // type 23: the outputs
    // The raw event a processed record came from: its medium (1, 2) and id, and its data.
    uint32_t rawMedium = 0;
    uint32_t rawEvent = 0;
    void *rawHandle = nullptr;
    std::vector<uint8_t> rawData;
};

class Host {
public:
    // Normal (flag 0) or extended (flag 1) callback; either installs the routing as the service
    // notify callback. Lengths of the event data are taken from the raw records.
    void Register(uint32_t flag = 0)
    {
        Media_setNotifyCallback(&Host::Callback, flag, this);
        GetMediaServiceGlobal()->m_pMediaService->SetNotifyCallback(&Media_NotifyCallback);
    }
    static void Unregister()
    {
        Media_setNotifyCallback(nullptr, 0, nullptr);
        Media_setNotifyCallback(nullptr, 1, nullptr);
        GetMediaServiceGlobal()->m_pMediaService->SetNotifyCallback(nullptr);
    }

    static void Callback(void *user, _CallBackParams *params)
    {
        static_cast<Host *>(user)->Take(*params);
    }

    std::vector<Received> Got()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return got_;
    }
    std::vector<Received> OfType(uint32_t type)
    {
        std::vector<Received> out;
        for (const Received &r : Got()) {
            if (r.record.uiType == type) {
                out.push_back(r);
            }
        }
        return out;
    }
    // Waits until `n` notifications of the type arrived (at most `ms`).
    bool WaitType(uint32_t type, size_t n, int ms)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        return cv_.wait_for(lock, std::chrono::milliseconds(ms), [&] {
            size_t k = 0;
            for (const Received &r : got_) {
                k += r.record.uiType == type;
            }
            return k >= n;
        });
    }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        got_.clear();
    }

    bool handBack = true;

private:
    void Take(const _CallBackParams &params)
    {
        Received r;
        r.record = params;
        r.tid = msgtest::ThreadId();
        r.rawMedium = Context().medium;
        r.rawEvent = Context().event;
        r.rawHandle = Context().handle;
        r.rawData = Context().data;
        CopyBlocks(params, r);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            got_.push_back(r);
        }
        cv_.notify_all();
        if (handBack &&
            (params.uiType == MEDIA_NTF_AUDIO_EVENT || params.uiType == MEDIA_NTF_VIDEO_EVENT)) {
            HandBack(MediaNtfRead<tagMEDIA_NTF_RAW_EVENT>(params));
        }
    }
    static void CopyBlocks(const _CallBackParams &params, Received &r)
    {
        if (params.uiType == MEDIA_NTF_DOTDATA_REPORT) {
            auto dot = MediaNtfRead<tagMEDIA_NTF_DOTDATA>(params);
            const auto *p = static_cast<const uint8_t *>(dot.pData);
            r.block.assign(p, p + dot.uiDataLen);
        } else if (params.uiType == MEDIA_NTF_AUDIO_DEVICE_LIST) {
            auto dev = MediaNtfRead<tagMEDIA_NTF_AUDIO_DEVICES>(params);
            r.inputs.assign(dev.pstInput, dev.pstInput + (dev.pstInput ? dev.ucInputNum : 0));
            r.outputs.assign(dev.pstOutput, dev.pstOutput + (dev.pstOutput ? dev.ucOutputNum : 0));
        } else if (params.uiType == MEDIA_NTF_ZEV_AUDIO_THREAD_INFO) {
            auto info = MediaNtfRead<tagMEDIA_NTF_ZEV_THREAD_INFO>(params);
            const auto *p = reinterpret_cast<const uint8_t *>(info.pstEntry);
            r.block.assign(p, p + (p ? info.uiCount * sizeof(tagMEDIA_NTF_THREAD_ENTRY) : 0));
        } else if (params.uiType == MEDIA_NTF_AUDIO_EVENT ||
                   params.uiType == MEDIA_NTF_VIDEO_EVENT) {
            auto raw = MediaNtfRead<tagMEDIA_NTF_RAW_EVENT>(params);
            const auto *p = static_cast<const uint8_t *>(raw.pEventData);
            r.block.assign(p, p + (p ? raw.uiDataLen : 0));
        } else if (params.uiType == MEDIA_NTF_VIDEO_DEVICE_CHANGE) {
            auto dev = MediaNtfRead<tagMEDIA_NTF_VIDEO_DEVICES>(params);
            r.inputs.assign(dev.pstCapture,
                            dev.pstCapture + (dev.pstCapture ? dev.ucCaptureNum : 0));
        }
    }
    // The raw event's fields go back; the processed notification comes back into Take on this
    // thread, under the service mutex, remembered with the event it came from.
    void HandBack(const tagMEDIA_NTF_RAW_EVENT &raw)
    {
        const bool audio = raw.uiType == MEDIA_NTF_AUDIO_EVENT;
        RawContext &context = Context();
        context.medium = audio ? 1 : 2;
        context.event = raw.uiEventId;
        context.handle = raw.pHandle;
        const auto *p = static_cast<const uint8_t *>(raw.pEventData);
        context.data.assign(p, p + (p != nullptr ? raw.uiDataLen : 0));
        if (audio) {
            (void)MEDIA_DoAudioCallBack(raw.pHandle, raw.uiEventId, raw.pEventData);
        } else {
            (void)MEDIA_DoVideoCallBack(raw.pHandle, raw.uiEventId, raw.pEventData);
        }
        context = RawContext();
    }
    // The event being handed back on this thread.
    struct RawContext {
        uint32_t medium = 0;
        uint32_t event = 0;
        void *handle = nullptr;
        std::vector<uint8_t> data;
    };
    static RawContext &Context()
    {
        static thread_local RawContext context;
        return context;
    }

    std::mutex mutex_;
    std::condition_variable cv_;
    std::vector<Received> got_;
};

// Writes each processed record with the raw event it came from, for notify_records.py:
// u32 medium, u32 event, u32 the session id of the event's handle, u32 data length, the data,
// the 2064-byte record, u32 block length, the block.
template <class SessionOf>
void WriteRecords(const std::string &path, const std::vector<Received> &got, SessionOf sessionOf)
{
    std::ofstream out(path, std::ios::binary);
    auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char *>(&v), sizeof(v)); };
    for (const Received &r : got) {
        if (r.rawMedium == 0) {
            continue;
        }
        u32(r.rawMedium);
        u32(r.rawEvent);
        u32(sessionOf(r.rawHandle));
        u32(static_cast<uint32_t>(r.rawData.size()));
        out.write(reinterpret_cast<const char *>(r.rawData.data()), r.rawData.size());
        out.write(reinterpret_cast<const char *>(&r.record), sizeof(r.record));
        u32(static_cast<uint32_t>(r.block.size()));
        out.write(reinterpret_cast<const char *>(r.block.data()), r.block.size());
    }
}

// Runs notify_records.py over the processed records: the types it checked, in order, on one
// line; a failure (with what differs) when a record is not as its event says.
template <class SessionOf>
std::string CheckRecords(const std::vector<Received> &got, SessionOf sessionOf)
{
    nuvtest::ScratchDir dir;
    const std::string path = dir.Path() + "/records.bin";
    WriteRecords(path, got, sessionOf);
    int status = -1;
    std::string out = nuvtest::RunCommand(std::string(NUV_PYTHON3) + " " + NOTIFY_RECORDS_PY + " " +
                                              path + " " + std::to_string(sizeof(void *)) + " 2>&1",
                                          &status);
    EXPECT_EQ(status, 0) << out;
    return out;
}

}  // namespace notifytest

#endif
