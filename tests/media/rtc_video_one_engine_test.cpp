// One video engine per process: the RTC media layer beside the media service with the build's
// video service library, started before or after the layer. MediaServiceInit and
// MediaServiceUnInit under the service mutex stand for MEDIA_Init and MEDIA_Uninit.
#include "rtc_media_fixture.h"

namespace {

using mediatest::kErr;
using rtcmtest::RtcMediaTest;
using rtcmtest::VideoEngine;
using rtcmtest::VideoStream;

class RtcVideoOneEngineTest : public RtcMediaTest {
protected:
    void TearDown() override
    {
        if (started_) {
            EXPECT_EQ(StopService(), 0u);
        }
        RtcMediaTest::TearDown();
    }
    uint32_t StartService()
    {
        started_ = true;
        return rtctest::StartMediaService(0, 1);
    }
    uint32_t StopService()
    {
        started_ = false;
        return rtctest::StopMediaService();
    }
    // An object with its stream open and one window.
    CMedia *OpenWithWindow(uint32_t ssrc)
    {
        CMedia *media = Create();
        const tagMEDIA_STREAM_PARAMS stream = VideoStream(512, 7, 1);
        EXPECT_EQ(media->OpenStream(&stream), 0);
        tagMEDIA_S_DOWN_STREAM_INFO table;
        memset(&table, 0, sizeof(table));
        table.ulNum = 1;
        table.astWnd[0] = {0, ssrc, 160, 120, 0, 0, 0};
        tagMEDIA_S_SVC_STREAM update = {1, 1, &table};
        EXPECT_EQ(media->UpdateStream(&update), 0);
        DrainVideo(log_);
        return media;
    }
    uint32_t Decoders(CMedia *media)
    {
        uint32_t n = 0;
        for (CRTCVideoDownStream *s : media->m_pVideo->m_apDownStream) {
            n += s->m_hDecChannel != nullptr;
        }
        return n;
    }

    bool started_ = false;
};

// MEDIA_Init first: the layer's start is the engine's second, which it takes; the service's
// registrations stay. After MEDIA_Uninit the layer's engine calls fail and are logged.
TEST_F(RtcVideoOneEngineTest, TheLayerSharesTheServicesEngine)
{
    ASSERT_EQ(StartService(), 0u);
    ASSERT_EQ(VideoEngine().bInited, 1u);
    const uint32_t serviceRegistrations = VideoEngine().uiMsgRegistrations;
    LoadVideo();
    EXPECT_EQ(VideoEngine().uiMsgRegistrations, serviceRegistrations + 2);
    CMedia *media = OpenWithWindow(21);
    EXPECT_EQ(Decoders(media), 1u);
    EXPECT_EQ(media->m_pVideo->m_pCapture->m_bCaptureStarted, 1u);

    // MEDIA_Uninit stops the engine and the message threads: a post fails (-1) until the
    // threads run again.
    EXPECT_EQ(StopService(), 0u);
    EXPECT_EQ(VideoEngine().bInited, 0u);
    log_.Clear();
    tagMEDIA_S_DOWN_STREAM_INFO table;
    memset(&table, 0, sizeof(table));
    table.ulNum = 1;
    table.astWnd[0] = {0, 22, 160, 120, 0, 0, 0};
    EXPECT_EQ(media->m_pVideo->SetAllRemoteRenders(&table), -1);
    ASSERT_EQ(rtctest::MediaMsg().Init(), 0);
    EXPECT_EQ(media->m_pVideo->SetAllRemoteRenders(&table), 0);
    DrainVideo(log_);
    EXPECT_FALSE(log_.With("err>>ZEV_V_Encoder_Create").empty()) << log_.Dump();
    EXPECT_EQ(Decoders(media), 0u);
}

// The layer first: the service's start is the engine's second; stopping the service ends the
// engine under the layer's objects, whose deletion then only logs.
TEST_F(RtcVideoOneEngineTest, AServiceStartedAfterTheLayer)
{
    LoadVideo();
    CMedia *media = OpenWithWindow(31);
    ASSERT_EQ(Decoders(media), 1u);
    EXPECT_EQ(StartService(), 0u);
    EXPECT_EQ(VideoEngine().bInited, 1u);
    CMedia *second = OpenWithWindow(32);
    EXPECT_EQ(Decoders(second), 1u);
    EXPECT_EQ(StopService(), 0u);
    ASSERT_EQ(rtctest::MediaMsg().Init(), 0);
    log_.Clear();
    EXPECT_EQ(CMedia::DeleteMediaObject(1), 0);
    EXPECT_FALSE(log_.With("err>ZEV_V_Decoder_Delete").empty()) << log_.Dump();
}

}  // namespace
