#ifndef RTC_AUDIO_FIXTURE_H_
#define RTC_AUDIO_FIXTURE_H_

// The RTC media layer's audio over the audio engine stand-in (read through zev_audio_sim.h).
// Each test starts as a freshly loaded library would: engine stopped, layer not started, no
// current coder, an empty error history; RtcAudioThreadsTest adds the bus monitor and the
// media message threads.

#include <gtest/gtest.h>
#include <pthread.h>
#include <string.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "MediaMsg.h"
#include "MediaServiceGlobal.h"
#include "MediaServiceImpl.h"
#include "media_log_capture.h"
#include "msg_test_util.h"
#include "nuv_test_files.h"
#include "rtc_media.h"
#include "rtc_media_global.h"
#include "zev_audio_sim.h"

namespace rtctest {

// Protocol types of the stream record the layer knows.
constexpr uint32_t kAacLd = 12;
constexpr uint32_t kOpus = 14;
constexpr uint32_t kUp = 0;
constexpr uint32_t kDown = 1;

inline std::string ThreadName()
{
    char name[16] = {};
    pthread_getname_np(pthread_self(), name, sizeof(name));
    return name;
}

// What reached the layer's audio event callback.
struct Event {
    uint32_t id;
    bool hasData;
    uint32_t word;
    uint32_t length;
    std::string thread;
};

class Events {
public:
    static void Callback(uint32_t id, void *, void *data, uint32_t length)
    {
        Event e{id, data != nullptr, 0, length, ThreadName()};
        if (data != nullptr && length >= sizeof(e.word)) {
            memcpy(&e.word, data, sizeof(e.word));
        }
        std::lock_guard<std::mutex> lock(Mutex());
        List().push_back(e);
    }
    static std::vector<Event> Get()
    {
        std::lock_guard<std::mutex> lock(Mutex());
        return List();
    }
    static void Clear()
    {
        std::lock_guard<std::mutex> lock(Mutex());
        List().clear();
    }

private:
    static std::mutex &Mutex()
    {
        static std::mutex m;
        return m;
    }
    static std::vector<Event> &List()
    {
        static std::vector<Event> list;
        return list;
    }
};

inline tagRTC_AUDIO_INITPARAMS InitParams(const std::string &folder = "",
                                          const std::string &device = "", uint32_t level = 0,
                                          uint32_t sizeKB = 0, int32_t trace = 0)
{
    tagRTC_AUDIO_INITPARAMS p;
    memset(&p, 0, sizeof(p));
    snprintf(p.szDeviceName, sizeof(p.szDeviceName), "%s", device.c_str());
    snprintf(p.szEngineLogPath, sizeof(p.szEngineLogPath), "%s", folder.c_str());
    p.iAudioLogLevel = level;
    p.iAudioMaxSize = sizeKB;
    p.iAudioTrace = trace;
    p.pfnEventCallback = &Events::Callback;
    return p;
}

inline tagMEDIA_STREAM_PARAMS StreamParams(uint32_t protocol, uint32_t rate,
                                           uint32_t packetTime = 0, uint32_t pt = 112,
                                           uint32_t bitRate = 32000)
{
    tagMEDIA_STREAM_PARAMS p;
    memset(&p, 0, sizeof(p));
    p.bandwidth = bitRate;
    p.stAudio.enProtocolType = protocol;
    p.stAudio.ulPayloadType = pt;
    p.stAudio.ulPacketTime = packetTime;
    p.stAudio.ulSampleRate = rate;
    return p;
}

// Announces a stream of the object: direction and SSRC.
inline int32_t Announce(CRTCAudio &audio, uint32_t dir, uint32_t ssrc)
{
    tagMEDIA_S_UP_AUDIO_STREAM_INFO info = {1, ssrc};
    tagMEDIA_S_SVC_STREAM stream;
    memset(&stream, 0, sizeof(stream));
    stream.enDir = dir;
    stream.pStreamInfo = &info;
    return audio.RTCAudioUpdateStream(&stream);
}

inline ZEV_SIM_CHANNEL_STATE Channel(int32_t channel)
{
    ZEV_SIM_CHANNEL_STATE s;
    memset(&s, 0, sizeof(s));
    (void)ZevAudioSim_GetChannelState(channel, &s);
    return s;
}

inline ZEV_SIM_ENGINE_STATE Engine()
{
    ZEV_SIM_ENGINE_STATE s;
    memset(&s, 0, sizeof(s));
    EXPECT_EQ(ZevAudioSim_GetEngineState(&s), 0);
    return s;
}

// The channels of the engine, by number.
inline std::vector<int32_t> Channels()
{
    std::vector<int32_t> found;
    for (int32_t c = 0; c < 256; ++c) {
        if (Channel(c).iExists != 0) {
            found.push_back(c);
        }
    }
    return found;
}

// The error history, slot after slot.
inline std::vector<std::string> ErrorSlots()
{
    std::vector<std::string> slots;
    for (const auto &slot : CRTCAudioCommon::s_ucZEVApiErrInfo) {
        slots.emplace_back(slot, strnlen(slot, sizeof(slot)));
    }
    return slots;
}

inline std::string ErrorHistory()
{
    std::string all;
    for (const std::string &s : ErrorSlots()) {
        all += s;
    }
    return all;
}

inline CMediaMsg &MediaMsg()
{
    return *CMediaGlobal::GetMediaGlobalVar()->m_pMediaMsg;
}

// The media service's start and stop under the service mutex, standing for MEDIA_Init (with the
// services given) and MEDIA_Uninit.
inline uint32_t StartMediaService(uint32_t audio, uint32_t video)
{
    MediaLocker lock(GetMediaServiceGlobal()->m_Mutex);
    _MediaInit init;
    memset(&init, 0, sizeof(init));
    init.uiAudioEnable = audio;
    init.uiVideoEnable = video;
    return GetMediaServiceGlobal()->m_pMediaService->MediaServiceInit(&init);
}

inline uint32_t StopMediaService()
{
    MediaLocker lock(GetMediaServiceGlobal()->m_Mutex);
    return GetMediaServiceGlobal()->m_pMediaService->MediaServiceUnInit();
}

// Stops the engine and puts the layer's process-wide state back as it is at load.
inline void ResetLayer()
{
    ZevAudioSim_FailNext("", 0);
    if (Engine().iInitialised != 0) {
        EXPECT_EQ(ZEV_Terminate(), 0);
    }
    CRTCAudio::s_bRTCAudioInited = 0;
    CRTCAudio::s_CallBack = nullptr;
    CRTCAudio::s_iCodecCount = 2;
    CRTCAudio::s_fCurrentMicScale = 1.0f;
    CRTCAudio::s_fCurrentSpkScale = 1.0f;
    CRTCAudioStream::m_pRtcAudioCoder.reset();
    memset(CRTCAudioCommon::s_ucZEVApiErrInfo, 0, sizeof(CRTCAudioCommon::s_ucZEVApiErrInfo));
    CRTCAudioCommon::s_uiZEVApiErrIndex = 0;
    CRTCAudioCommon::s_bNotifyWhenCallZEVApiErr = 0;
    Events::Clear();
}

class RtcAudioTest : public ::testing::Test {
protected:
    void SetUp() override { ResetLayer(); }
    void TearDown() override { ResetLayer(); }
    // Starts the engine through the layer.
    void Start(const tagRTC_AUDIO_INITPARAMS &params = InitParams())
    {
        ASSERT_EQ(CRTCAudio::RTCLoadAudio(&params), 0);
        ASSERT_EQ(CRTCAudio::s_bRTCAudioInited.load(), 1u) << ErrorHistory();
    }
};

// With the bus monitor and the two media message threads, started through the layer's own
// message-thread object.
class RtcAudioThreadsTest : public RtcAudioTest {
protected:
    void SetUp() override
    {
        RtcAudioTest::SetUp();
        monitor_ = std::make_unique<msgtest::Monitor>();
        ASSERT_TRUE(monitor_->Running());
        ASSERT_EQ(MediaMsg().Init(), 0);
    }
    void TearDown() override
    {
        EXPECT_EQ(MediaMsg().Finish(), 0);
        monitor_.reset();
        RtcAudioTest::TearDown();
    }
    // Posts message 139 naming no object to the audio thread; its handler logs "pAudio is
    // null!" once every message posted before it has run.
    static void PostMarker()
    {
        unsigned char body[sizeof(void *) + sizeof(tagMEDIA_STREAM_PARAMS)] = {};
        ASSERT_EQ(MediaMsg().MediaMsgAsynSend(MEDIA_MSG_ASYN_AUDIO_OPENSTREAM, 0, 0, 0, 0, body,
                                              sizeof(body), MEDIA_MSG_MODULE_AUDIO,
                                              MEDIA_MSG_SUBID_SERVICE, MEDIA_MSG_MODULE_AUDIO,
                                              MEDIA_MSG_SUBID_AUDIO, MEDIA_MSG_PRIORITY),
                  0);
    }
    // Posts a marker and waits until the audio thread has handled it.
    static void Drain(const mediatest::LogCapture &log)
    {
        size_t before = log.With("pAudio is null!").size();
        PostMarker();
        ASSERT_TRUE(
            nuvtest::Eventually([&] { return log.With("pAudio is null!").size() > before; }));
    }

    std::unique_ptr<msgtest::Monitor> monitor_;
};

}  // namespace rtctest

#endif
