#ifndef RTC_MEDIA_FIXTURE_H_
#define RTC_MEDIA_FIXTURE_H_

// The RTC media object over both engine stand-ins, with the bus monitor and the media message
// threads. Each test starts with an empty registry (counter 0) and the video engine not started
// by the layer; the teardown deletes the objects left, stops the threads and ends both engines.

#include <vector>

#include "rtc_audio_fixture.h"
#include "zev_svc_srtp.h"
#include "zev_video_sim.h"

namespace rtcmtest {

inline CMediaManager &Registry()
{
    return *CMediaGlobal::GetMediaGlobalVar()->m_pMediaManager;
}

inline ZEV_VIDEO_SIM_ENGINE VideoEngine()
{
    ZEV_VIDEO_SIM_ENGINE e{};
    EXPECT_EQ(ZevVideoSim_GetEngine(&e), ZEV_V_OK);
    return e;
}

// Stops the video engine and puts the layer's video start back as it is at load (the SRTP table
// that the start made is released).
inline void ResetVideoLayer()
{
    if (CRTCVideo::s_bVideoLoaded.exchange(0) != 0) {
        ZEV_SvcSrtpLockUninit();
        ZEV_SvcSrtpUninit();
    }
    ZEV_V_Engine_Exit();
}

// A video stream record: bandwidth (kbit/s), first send SSRC and payload types.
inline tagMEDIA_STREAM_PARAMS VideoStream(uint32_t bandwidth, uint32_t ssrc,
                                          uint16_t payloadCount = 1)
{
    tagMEDIA_STREAM_PARAMS p;
    memset(&p, 0, sizeof(p));
    p.enMediaType = MEDIA_CHANNEL_VIDEO;
    p.bandwidth = bandwidth;
    p.stVideo.uiSsrcSendStart = ssrc;
    p.stVideo.uiSsrcSendEnd = ssrc + 10;
    p.stVideo.usDecPtNum = payloadCount;
    for (uint16_t i = 0; i < MEDIA_DEC_PT_NUM; ++i) {
        p.stVideo.astDecPt[i].uiCodecType = i % 3;
        p.stVideo.astDecPt[i].usPayloadType = static_cast<uint16_t>(96 + i);
    }
    return p;
}

class RtcMediaTest : public rtctest::RtcAudioThreadsTest {
protected:
    void SetUp() override
    {
        rtctest::RtcAudioThreadsTest::SetUp();
        ASSERT_TRUE(Registry().m_mapMedia.empty());
        Registry().m_uiMediaId = 0;
        ResetVideoLayer();
    }
    void TearDown() override
    {
        std::vector<uint32_t> ids;
        for (const auto &entry : Registry().m_mapMedia) {
            ids.push_back(entry.first);
        }
        for (uint32_t id : ids) {
            EXPECT_EQ(CMedia::DeleteMediaObject(id), 0);
        }
        rtctest::RtcAudioThreadsTest::TearDown();
        for (const std::string &name : armed_) {
            ZevVideoSim_FailNext(name.c_str(), 0);
        }
        ResetVideoLayer();
        ZevVideoSim_SetCameras(nullptr);
    }
    // Starts the video engine through the layer.
    static void LoadVideo()
    {
        const tagRTCVINITPARAMS init = {"", 0, 0};
        ASSERT_EQ(CRTCVideo::LoadVideo(&init), 0);
    }
    // A media object of the registry.
    static CMedia *Create()
    {
        uint32_t id = 0;
        EXPECT_EQ(CMedia::CreateMediaObject(id), 0);
        return CMedia::GetMediaObjectById(id);
    }
    void FailNext(const std::string &name, int32_t code = ZEV_V_ERR_STATE)
    {
        armed_.push_back(name);
        ZevVideoSim_FailNext(name.c_str(), code);
    }
    // Posts message 142 naming no object to the video thread; its handler logs "pVideo is
    // null!" once every message posted before it has run.
    static void DrainVideo(const mediatest::LogCapture &log)
    {
        size_t before = log.With("pVideo is null!").size();
        unsigned char body[sizeof(void *) + sizeof(tagMEDIA_STREAM_PARAMS)] = {};
        ASSERT_EQ(rtctest::MediaMsg().MediaMsgAsynSend(
                      MEDIA_MSG_ASYN_VIDEO_OPENSTREAM, 0, 0, 0, 0, body, sizeof(body),
                      MEDIA_MSG_MODULE_VIDEO, MEDIA_MSG_SUBID_SERVICE, MEDIA_MSG_MODULE_VIDEO,
                      MEDIA_MSG_SUBID_VIDEO, MEDIA_MSG_PRIORITY),
                  0);
        ASSERT_TRUE(
            nuvtest::Eventually([&] { return log.With("pVideo is null!").size() > before; }));
    }

    mediatest::LogCapture log_;

private:
    std::vector<std::string> armed_;
};

}  // namespace rtcmtest

#endif
