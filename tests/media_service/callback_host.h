#ifndef CALLBACK_HOST_H_
#define CALLBACK_HOST_H_

// The callback tests' host: its notification callback (and local frame callback) acts once on
// the first call that reaches it where it is armed, on one of the layer's threads.

#include <gtest/gtest.h>
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "MediaCallBack.h"
#include "MediaMsg.h"
#include "media_service_types.h"
#include "nuv_media_api.h"

namespace callbackhost {

// What the callback does: delete the session, stop the layer, close the session's channel or
// stream, or make a call the test gives (kCall).
enum class Act { kDelete, kUninit, kClose, kCloseStream, kCall };

// Where a host callback runs when it is called: the thread's kernel name, whether it is the
// video message thread ("nuv_media_v", which has no name of its own), and what called: a
// notification of its type, or the local frame callback (type 0).
struct Arrival {
    std::string thread;
    bool videoMessage = false;
    bool frame = false;
    uint32_t type = 0;
};
using Where = std::function<bool(const Arrival &)>;

inline Where NamedThread(const std::string &prefix)
{
    return [prefix](const Arrival &a) { return !a.frame && a.thread.rfind(prefix, 0) == 0; };
}

// The host's callbacks acting once: on the first call that reaches them where armed, they delete
// the session, stop the layer, close the session's channel or stream or make the test's call,
// and note what the call answered and how long it took. With handBack they hand raw events back, as a host does, and
// act in the processed notification (service mutex held). Every notification's arrival is kept
// for WaitArrival.
class ActingHost {
public:
    ~ActingHost()
    {
        if (s_pFrameHost == this) {
            MEDIA_SetExRenderFrameCallBack(nullptr, nullptr, nullptr);
            s_pFrameHost = nullptr;
        }
    }
    void Register() { ASSERT_EQ(MEDIA_SetNotifyCallback(&ActingHost::Callback, this), 0); }
    // The local frame callback too (one acting host at a time has it).
    void RegisterFrames()
    {
        s_pFrameHost = this;
        MEDIA_SetExRenderFrameCallBack(&ActingHost::LocalFrame, nullptr, nullptr);
    }
    // What the callback does after it acted, before it returns (for the next Arm only).
    void AfterAct(std::function<void()> after)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        after_ = std::move(after);
    }
    void Arm(Where where, Act act, uint32_t id, bool handBack,
             std::function<void()> before = nullptr)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        where_ = std::move(where);
        act_ = act;
        id_ = id;
        handBack_ = handBack;
        before_ = std::move(before);
        done_ = false;
        armed_ = true;
    }
    void Arm(const std::string &thread, Act act, uint32_t id, bool handBack,
             std::function<void()> before = nullptr)
    {
        Arm(NamedThread(thread), act, id, handBack, std::move(before));
    }
    // Makes `call` where armed, once (no event handed back); its answer is the result.
    void ArmCall(Where where, std::function<int()> call)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        where_ = std::move(where);
        act_ = Act::kCall;
        call_ = std::move(call);
        handBack_ = false;
        before_ = nullptr;
        done_ = false;
        armed_ = true;
    }
    bool WaitDone(int ms)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        return cv_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return done_; });
    }
    // The notifications that have arrived so far.
    size_t Arrivals()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return arrivals_.size();
    }
    // Whether a notification that `where` takes arrives after the first `from`, within ms.
    bool WaitArrival(const Where &where, size_t from, int ms)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        return cv_.wait_for(lock, std::chrono::milliseconds(ms), [&] {
            return std::any_of(arrivals_.begin() + static_cast<std::ptrdiff_t>(from),
                               arrivals_.end(), where);
        });
    }
    int result = -100;
    long long elapsedMs = -1;

private:
    static void Callback(void *user, _CallBackParams *params)
    {
        static_cast<ActingHost *>(user)->Take(Here(params->uiType, false), params);
    }
    static void LocalFrame(uint32_t, uint32_t, char *, uint32_t)
    {
        if (ActingHost *host = s_pFrameHost) {
            host->Take(Here(0, true), nullptr);
        }
    }
    static Arrival Here(uint32_t type, bool frame)
    {
        char name[16] = {0};
        (void)pthread_getname_np(pthread_self(), name, sizeof(name));
        Arrival a;
        a.thread = name;
        a.videoMessage = CMediaMsg::IsMainVideoThread();
        a.frame = frame;
        a.type = type;
        return a;
    }
    void Take(const Arrival &here, const _CallBackParams *params)
    {
        const bool raw = params != nullptr && (params->uiType == MEDIA_NTF_AUDIO_EVENT ||
                                               params->uiType == MEDIA_NTF_VIDEO_EVENT);
        Act act = Act::kDelete;
        uint32_t id = 0;
        bool handBackNow = false;
        std::function<void()> before;
        std::function<void()> after;
        std::function<int()> call;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (!here.frame) {
                arrivals_.push_back(here);
                cv_.notify_all();
            }
            if (!armed_ || !where_(here)) {
                return;
            }
            if (raw && handBack_) {
                handBackNow = true;
            } else {
                armed_ = false;
                act = act_;
                id = id_;
                before = std::move(before_);
                after = std::move(after_);
                call = std::move(call_);
            }
        }
        if (handBackNow) {
            // The processed notification comes back into Take on this thread.
            const tagMEDIA_NTF_RAW_EVENT ev = MediaNtfRead<tagMEDIA_NTF_RAW_EVENT>(*params);
            if (params->uiType == MEDIA_NTF_AUDIO_EVENT) {
                (void)MEDIA_DoAudioCallBack(ev.pHandle, ev.uiEventId, ev.pEventData);
            } else {
                (void)MEDIA_DoVideoCallBack(ev.pHandle, ev.uiEventId, ev.pEventData);
            }
            return;
        }
        if (before) {
            before();
        }
        const auto start = std::chrono::steady_clock::now();
        int answer = -100;
        switch (act) {
        case Act::kDelete:
            answer = MEDIA_DeleteSession(id);
            break;
        case Act::kUninit:
            answer = MEDIA_Uninit();
            break;
        case Act::kClose:
            answer = MEDIA_CloseChannel(id, MEDIA_CHANNEL_AUDIO, MEDIA_DIR_BOTH);
            break;
        case Act::kCloseStream:
            answer = MEDIA_CloseStream(id, MEDIA_CHANNEL_VIDEO);
            break;
        case Act::kCall:
            answer = call ? call() : -100;
            break;
        }
        const auto took = std::chrono::steady_clock::now() - start;
        if (after) {
            after();
        }
        std::lock_guard<std::mutex> lock(mutex_);
        result = answer;
        elapsedMs = std::chrono::duration_cast<std::chrono::milliseconds>(took).count();
        done_ = true;
        cv_.notify_all();
    }

    static std::atomic<ActingHost *> s_pFrameHost;
    std::mutex mutex_;
    std::condition_variable cv_;
    bool armed_ = false;
    bool done_ = false;
    Where where_;
    Act act_ = Act::kDelete;
    uint32_t id_ = 0;
    bool handBack_ = false;
    std::function<void()> before_;
    std::function<void()> after_;
    std::function<int()> call_;
    std::vector<Arrival> arrivals_;
};

inline std::atomic<ActingHost *> ActingHost::s_pFrameHost{nullptr};

}  // namespace callbackhost

#endif
