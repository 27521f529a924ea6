#ifndef SERVICE_CALL_FIXTURE_H_
#define SERVICE_CALL_FIXTURE_H_

// Calls of the service's own sessions over the build's audio and video services and the engine
// stand-ins: G.722 audio to the far end of the audio service tests at 127.0.0.2, and an H.264
// camera stream to a far end at 127.0.0.2 (a socket pair of the test's, or the video service
// tests' peer program). Whatever a test opened is closed by the sessions' deletion.

#include <string.h>
#include <unistd.h>

#include <memory>

#include "g722_loopback_params.h"
#include "service_session_fixture.h"
#include "session_audio_call.h"
#include "socket_util.h"
#include "video_stream_fixture.h"
#include "zev_video_sim.h"

namespace svccall {

// An H.264 640x360 camera stream record to 127.0.0.2:farPort, sending from the four SSRCs from
// ssrcStart.
inline tagMEDIA_STREAM_PARAMS H264StreamTo(uint16_t farPort, uint32_t ssrcStart)
{
    tagMEDIA_STREAM_PARAMS req;
    memset(&req, 0, sizeof(req));
    req.enMediaType = MEDIA_CHANNEL_VIDEO;
    req.bandwidth = 1000;
    tagMEDIA_VIDEO_STREAM_PARAMS &v = req.stVideo;
    v.enProtocolType = 0;  // H.264
    v.ulPayloadType = 106;
    v.ucProfile = 66;
    v.uiWidth = 640;
    v.uiHeight = 360;
    v.uiFrameRate = 15;
    v.uiMaxBitRate = 1000;
    v.ucPacketMode = 1;
    v.astDecPt[0] = {0, 106, 66, 0, 0, 0, 0};
    v.astDecPt[1] = {0, 107, 100, 0, 0, 0, 0};
    v.usDecPtNum = 2;
    v.uiSsrcSendStart = ssrcStart;
    v.uiSsrcSendEnd = ssrcStart + 3;
    v.stRemoteAddr.enAddrType = 2;
    strcpy(v.stRemoteAddr.unAddrIP.addrIpV4, "127.0.0.2");
    v.stRemoteAddr.usRtpPort = farPort;
    return req;
}

class ServiceCallTest : public svcsession::ServiceSessionTest {
protected:
    void SetUp() override
    {
        ServiceSessionTest::SetUp();
        ASSERT_EQ(Start(svctest::MakeInit(1, 1)), 0u);
        ASSERT_NE(pfnMMAInit, nullptr);
        ASSERT_NE(pfnMMVInit, nullptr);
    }
    void TearDown() override
    {
        peer_.reset();
        ServiceSessionTest::TearDown();
        if (window_ != nullptr) {
            ZevVideoSim_DestroyWindow(window_);
        }
        for (int fd : {rtp_, rtcp_}) {
            if (fd >= 0) {
                close(fd);
            }
        }
    }
    // The local RTP port the session binds for the medium on 127.0.0.1; 0 when refused.
    static uint16_t LocalPort(uint32_t id, _MEDIA_CHANNEL_TYPE_E type)
    {
        _MEDIA_NET_ADDR_S addr;
        memset(&addr, 0, sizeof(addr));
        addr.enAddrType = 2;
        strcpy(addr.unAddrIP.addrIpV4, "127.0.0.1");
        return Svc()->GetLocalAddr(id, type, &addr) == 0 ? addr.usRtpPort : 0;
    }
    // A session with G.722 audio (no SRTP) to the far end at 127.0.0.2, started both ways;
    // telephone events go with payload type dtmfPt when it is not 0.
    uint32_t AudioCall(tagMEDIA_CHAN_PARAMS *pChan, uint32_t dtmfPt = 0)
    {
        const uint32_t id = NewSession();
        mediatest::SetG722Loopback(Session(id)->GetAudioParamsPtr());  // a free local range
        audioPort_ = LocalPort(id, MEDIA_CHANNEL_AUDIO);
        EXPECT_NE(audioPort_, 0);
        peer_ = sessioncall::FarEnd(audioPort_, &peerPort_);
        EXPECT_TRUE(peer_);
        *pChan = sessioncall::SrtpG722To(peerPort_);
        pChan->bSrtp = 0;
        memcpy(pChan->stAudio.acCodecName, "G722", 4);
        pChan->stAudio.bUse2833 = dtmfPt != 0 ? 1 : 0;
        pChan->stAudio.ui2833PTValue = dtmfPt;
        EXPECT_EQ(Svc()->OpenChannel(id, pChan), 0);
        EXPECT_EQ(Svc()->StartChannel(id, MEDIA_CHANNEL_AUDIO, MEDIA_DIR_BOTH), 0);
        return id;
    }
    // The engine channel of the session's audio, once the posted open has made it.
    static int32_t AudioChannel(uint32_t id) { return svctest::AudioChannelOf(id); }
    // The session's camera and codecs for an H.264 stream, its video pair bound on 127.0.0.1
    // (videoPort_) and its local preview in window_.
    void ReserveVideo(uint32_t id)
    {
        CMediaVideoParams *params = Session(id)->GetVideoParamsPtr();
        CMediaTransAddr &local = params->m_Trans.m_LocalAddr;
        local.m_usPortRangeStart =
            transport_test::FreeEvenBlock(static_cast<uint16_t>(28000 + getpid() % 600 * 20), 20);
        local.m_usPortRangeEnd = static_cast<uint16_t>(local.m_usPortRangeStart + 19);
        videoPort_ = LocalPort(id, MEDIA_CHANNEL_VIDEO);
        ASSERT_NE(videoPort_, 0);
        params->m_Device.m_uiFlag = MMV_DEVICE_CAMERA;
        videostream::SetH264(&params->m_Encoder);
        videostream::SetH264(&params->m_Decoder);
        window_ = ZevVideoSim_CreateWindow(640, 360);
        params->m_LocalRender.m_hRender = window_;
        params->m_LocalRender.m_ShowRect = CMediaVideoRect(0, 0, 640, 360);
    }
    // The reserved session's stream to 127.0.0.2:farPort, sending from the four SSRCs from
    // ssrcStart.
    void OpenVideo(uint32_t id, tagMEDIA_STREAM_PARAMS *pReq, uint16_t farPort, uint32_t ssrcStart)
    {
        *pReq = H264StreamTo(farPort, ssrcStart);
        ASSERT_EQ(Svc()->OpenStream(Session(id)->m_ulSessionId, pReq), 0);
    }
    // An H.264 camera stream of the session to a far-end pair at 127.0.0.2 (rtp_, rtcp_).
    void VideoStream(uint32_t id, tagMEDIA_STREAM_PARAMS *pReq)
    {
        ASSERT_NO_FATAL_FAILURE(ReserveVideo(id));
        farPort_ = transport_test::BoundUdpPair("127.0.0.2", 31000, &rtp_, &rtcp_);
        ASSERT_GE(rtcp_, 0);
        ASSERT_NO_FATAL_FAILURE(OpenVideo(id, pReq, farPort_, videostream::kSsrcStart));
    }

    std::unique_ptr<audiopeer::Peer> peer_;
    uint16_t audioPort_ = 0, peerPort_ = 0, videoPort_ = 0, farPort_ = 0;
    int rtp_ = -1, rtcp_ = -1;
    void *window_ = nullptr;
};

}  // namespace svccall

#endif
