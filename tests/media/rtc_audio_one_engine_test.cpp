// One audio engine per process: the RTC media layer beside the media service with the build's
// audio service library. The service's start and stop (MediaServiceInit and MediaServiceUnInit
// under the service mutex) stand for MEDIA_Init and MEDIA_Uninit.
#include <mutex>
#include <vector>

#include "MediaAudio.h"
#include "MediaAudioParams.h"
#include "MediaServiceGlobal.h"
#include "MediaServiceImpl.h"
#include "MediaServiceNotify.h"
#include "Media_callfunc_audio.h"
#include "g722_loopback_params.h"
#include "rtc_audio_fixture.h"

namespace {

using rtctest::Announce;
using rtctest::Channel;
using rtctest::Engine;
using rtctest::ErrorHistory;
using rtctest::Events;
using rtctest::kOpus;
using rtctest::kUp;
using rtctest::RtcAudioTest;

constexpr uint32_t kBoth = 0x30003;

CMediaService *Service()
{
    return GetMediaServiceGlobal()->m_pMediaService;
}

// The events the service hands to its notify callback.
std::mutex g_serviceEventsMutex;
std::vector<uint32_t> g_serviceEvents;

void ServiceNotify(tagMediaserviceNtfStruct *ntf)
{
    std::lock_guard<std::mutex> lock(g_serviceEventsMutex);
    g_serviceEvents.push_back(ntf->eventId);
}

size_t ServiceEventCount(uint32_t id)
{
    std::lock_guard<std::mutex> lock(g_serviceEventsMutex);
    size_t n = 0;
    for (uint32_t e : g_serviceEvents) {
        n += e == id;
    }
    return n;
}

class RtcOneEngineTest : public RtcAudioTest {
protected:
    void SetUp() override
    {
        RtcAudioTest::SetUp();
        monitor_ = std::make_unique<msgtest::Monitor>();
        ASSERT_TRUE(monitor_->Running());
        Service()->SetNotifyCallback(ServiceNotify);
        std::lock_guard<std::mutex> lock(g_serviceEventsMutex);
        g_serviceEvents.clear();
    }
    void TearDown() override
    {
        CloseServiceChannel();
        if (started_) {
            StopService();
        }
        MediaunLoadAudio();
        Service()->SetNotifyCallback(nullptr);
        monitor_.reset();
        RtcAudioTest::TearDown();
    }
    uint32_t StartService()
    {
        started_ = true;
        return rtctest::StartMediaService(1, 0);
    }
    uint32_t StopService()
    {
        started_ = false;
        return rtctest::StopMediaService();
    }
    // A channel of the audio service (G.722 on 127.0.0.1), its engine channel number.
    int32_t OpenServiceChannel()
    {
        CAudio *audio = Service()->GetAudioPtr();
        mediatest::SetG722Loopback(&params_);
        params_.m_Trans.m_RemoteAddr = params_.m_Trans.m_LocalAddr;
        EXPECT_EQ(audio->PreOpen(&params_), 0);
        EXPECT_EQ(audio->OpenAudioHandle(&handle_), 0);
        EXPECT_EQ(audio->Open(&handle_, &params_, kBoth), 0);
        uint32_t channel = 0;
        EXPECT_TRUE(nuvtest::Eventually([&] {
            return audio->GetChannel(handle_, &channel) == 0 &&
                   Channel(static_cast<int32_t>(channel)).iExists != 0;
        }));
        return static_cast<int32_t>(channel);
    }
    void CloseServiceChannel()
    {
        if (handle_ == nullptr) {
            return;
        }
        CAudio *audio = Service()->GetAudioPtr();
        EXPECT_EQ(audio->Close(&handle_, kBoth), 0);
        EXPECT_EQ(audio->CloseAudioHandle(&handle_), 0);
        EXPECT_EQ(audio->PostClose(), 0);
    }

    std::unique_ptr<msgtest::Monitor> monitor_;
    bool started_ = false;
    CMediaAudioParams params_;
    void *handle_ = nullptr;
};

// MEDIA_Init first: the layer shares the service's engine, with its codecs and its notification
// callback, and stops nothing; after MEDIA_Uninit its calls fail and are recorded.
TEST_F(RtcOneEngineTest, TheLayerSharesTheServicesEngine)
{
    ASSERT_EQ(StartService(), 0u);
    ASSERT_EQ(Engine().iInitialised, 1);
    tagRTC_AUDIO_INITPARAMS params = rtctest::InitParams();
    EXPECT_EQ(CRTCAudio::RTCLoadAudio(&params), 0);
    EXPECT_EQ(CRTCAudio::s_bRTCAudioInited.load(), 3u);
    EXPECT_EQ(ErrorHistory(), "");

    // The service's codecs (G.722 among them), not only the layer's Opus.
    int32_t engineCount = 0;
    ASSERT_EQ(ZEV_GetNofCodecs(&engineCount), 0);
    uint32_t count = 0;
    EXPECT_EQ(CRTCAudio::RTCAudioGetNumCodecs(&count), 0);
    EXPECT_EQ(count, static_cast<uint32_t>(engineCount));
    _AudioCapsInfo info;
    memset(&info, 0, sizeof(info));
    CRTCAudio::RTCAudioGetCodecsCaps(&info);
    bool g722 = false;
    for (uint32_t i = 0; i < info.uiCodecNum; ++i) {
        g722 = g722 || strcmp(info.pstCodec[i].acCodecName, "G722") == 0;
    }
    EXPECT_TRUE(g722);
    delete[] info.pstCodec;

    // The engine keeps the service's callback.
    const uint32_t plugged = 1;
    ASSERT_EQ(ZevAudioSim_RaiseNotify(ZEV_AUDIO_DEV_PLUGIN_NOTIFY, &plugged, sizeof(plugged)), 0);
    EXPECT_TRUE(nuvtest::Eventually([] { return ServiceEventCount(8) == 1; }));
    EXPECT_TRUE(Events::Get().empty());

    // An RTC stream beside a service channel; closing it leaves the service's.
    const int32_t serviceChannel = OpenServiceChannel();
    const tagMEDIA_STREAM_PARAMS stream = rtctest::StreamParams(kOpus, 48000);
    ASSERT_EQ(CRTCAudioStream::OpenStream(&stream), 0);
    CRTCAudio audio;
    EXPECT_EQ(Announce(audio, kUp, 1), 0);
    std::vector<int32_t> channels = rtctest::Channels();
    ASSERT_EQ(channels.size(), 2u);
    const int32_t rtcChannel = channels[0] == serviceChannel ? channels[1] : channels[0];
    EXPECT_EQ(Channel(rtcChannel).iSending, 1);
    EXPECT_STREQ(Channel(rtcChannel).stSendCodec.cCodecName, "opus");
    EXPECT_EQ(audio.RTCAudioCloseStream(), 0);
    EXPECT_EQ(rtctest::Channels(), std::vector<int32_t>{serviceChannel});
    CloseServiceChannel();
    EXPECT_EQ(Announce(audio, kUp, 2), 0);
    EXPECT_EQ(ErrorHistory(), "");

    // MEDIA_Uninit stops the engine: the layer's calls fail, are recorded, and the layer then
    // counts as not started.
    EXPECT_EQ(StopService(), 0u);
    EXPECT_EQ(Engine().iInitialised, 0);
    count = 0;
    EXPECT_EQ(CRTCAudio::RTCAudioGetNumCodecs(&count), 0);
    EXPECT_EQ(CRTCAudio::RTCAudioGetNumCodecs(&count), 2);
    EXPECT_EQ(Announce(audio, kUp, 3), 0);
    EXPECT_EQ(audio.RTCAudioCloseStream(), 0);
    const std::string history = ErrorHistory();
    for (const char *call : {"ZEV_GetNofCodecs:ret(9001)", "ZEV_CreateChannel:ret(9001)",
                             "ZEV_StopSend:ret(9001)", "ZEV_DeleteChannel:ret(9001)"}) {
        EXPECT_NE(history.find(call), std::string::npos) << call << "\n" << history;
    }
}

// The layer first: the service's start is refused by the engine, and the layer keeps its engine,
// its callback and its streams, also through the service's stop.
TEST_F(RtcOneEngineTest, AServiceStartedAfterTheLayerIsRefused)
{
    Start();
    const uint32_t result = StartService();
    EXPECT_NE(result, 0u);
    EXPECT_EQ(CRTCAudio::s_bRTCAudioInited.load(), 1u);

    const tagMEDIA_STREAM_PARAMS stream = rtctest::StreamParams(kOpus, 16000);
    ASSERT_EQ(CRTCAudioStream::OpenStream(&stream), 0);
    CRTCAudio audio;
    EXPECT_EQ(Announce(audio, kUp, 1), 0);
    EXPECT_EQ(StopService(), 0u);
    EXPECT_EQ(Engine().iInitialised, 1);
    EXPECT_EQ(Channel(rtctest::Channels().at(0)).iSending, 1);
    const uint32_t plugged = 1;
    ASSERT_EQ(ZevAudioSim_RaiseNotify(ZEV_AUDIO_DEV_PLUGIN_NOTIFY, &plugged, sizeof(plugged)), 0);
    EXPECT_TRUE(nuvtest::Eventually([] { return Events::Get().size() == 1; }));
    EXPECT_EQ(ServiceEventCount(8), 0u);
    EXPECT_EQ(ErrorHistory(), "");
}

}  // namespace
