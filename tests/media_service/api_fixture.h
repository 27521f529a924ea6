#ifndef API_FIXTURE_H_
#define API_FIXTURE_H_

// The media API over the service fixture: each test starts with the layer stopped, no host
// callbacks and an empty play-file list, and stops the layer at its end. ApiHost is a host of
// the notification callbacks that keeps what it receives and hands every raw audio or video
// event back through MEDIA_DoAudioCallBack or MEDIA_DoVideoCallBack before it returns.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "MediaCallBack.h"
#include "nuv_media_api.h"
#include "service_fixture.h"

namespace apitest {

class ApiTest : public svctest::ServiceTest {
protected:
    void SetUp() override
    {
        ServiceTest::SetUp();
        Media_setNotifyCallback(nullptr, 0, nullptr);
        Media_setNotifyCallback(nullptr, 1, nullptr);
        MediaPlayFileListClear();
    }
    void TearDown() override
    {
        EXPECT_EQ(MEDIA_Uninit(), MEDIA_RET_OK);
        Media_setNotifyCallback(nullptr, 0, nullptr);
        Media_setNotifyCallback(nullptr, 1, nullptr);
        ServiceTest::TearDown();
    }
};

class ApiHost {
public:
    struct Got {
        uint32_t type;
        uint32_t sessionId;
        uint32_t rawEvent;  // raw types: the event id
    };

    static void Callback(void *user, _CallBackParams *params)
    {
        static_cast<ApiHost *>(user)->Take(*params);
    }

    std::vector<Got> OfType(uint32_t type)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        std::vector<Got> found;
        for (const Got &g : got_) {
            if (g.type == type) {
                found.push_back(g);
            }
        }
        return found;
    }
    size_t Count()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return got_.size();
    }
    bool WaitType(uint32_t type, size_t n, int ms = 10000)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        return cv_.wait_for(lock, std::chrono::milliseconds(ms), [&] {
            size_t k = 0;
            for (const Got &g : got_) {
                k += g.type == type;
            }
            return k >= n;
        });
    }

private:
    void Take(const _CallBackParams &params)
    {
        const bool raw =
            params.uiType == MEDIA_NTF_AUDIO_EVENT || params.uiType == MEDIA_NTF_VIDEO_EVENT;
        const auto event = MediaNtfRead<tagMEDIA_NTF_RAW_EVENT>(params);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            got_.push_back({params.uiType, params.uiSessionId, raw ? event.uiEventId : 0});
        }
        cv_.notify_all();
        if (params.uiType == MEDIA_NTF_AUDIO_EVENT) {
            (void)MEDIA_DoAudioCallBack(event.pHandle, event.uiEventId, event.pEventData);
        } else if (params.uiType == MEDIA_NTF_VIDEO_EVENT) {
            (void)MEDIA_DoVideoCallBack(event.pHandle, event.uiEventId, event.pEventData);
        }
    }

    std::mutex mutex_;
    std::condition_variable cv_;
    std::vector<Got> got_;
};

}  // namespace apitest

#endif
