#ifndef SERVICE_BUILT_FIXTURE_H_
#define SERVICE_BUILT_FIXTURE_H_

// The service started with audio and video over the build's service libraries and the engine
// stand-ins, with the real-call helpers its tests share: a G.722 audio call to the far end at
// 127.0.0.2 and an H.264 camera stream to a far-end pair there.

#include <string.h>
#include <unistd.h>

#include <memory>

#include "g722_loopback_params.h"
#include "service_session_fixture.h"
#include "session_audio_call.h"
#include "socket_util.h"
#include "video_stream_fixture.h"
#include "zev_audio_sim.h"
#include "zev_video_sim.h"

namespace svcbuilt {

class BuiltServiceTest : public svcsession::ServiceSessionTest {
protected:
    void SetUp() override
    {
        ServiceSessionTest::SetUp();
        ASSERT_EQ(Start(svctest::MakeInit(1, 1)), 0u);
        ASSERT_NE(pfnMMAInit, nullptr);
        ASSERT_NE(pfnMMVInit, nullptr);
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
    // A session with G.722 audio (no SRTP) to the far end at 127.0.0.2, started both ways.
    uint32_t AudioCall(tagMEDIA_CHAN_PARAMS *pChan)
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
        EXPECT_EQ(Svc()->OpenChannel(id, pChan), 0);
        EXPECT_EQ(Svc()->StartChannel(id, MEDIA_CHANNEL_AUDIO, MEDIA_DIR_BOTH), 0);
        return id;
    }
    // An H.264 camera stream of the session to a far-end pair at 127.0.0.2.
    void VideoStream(uint32_t id, tagMEDIA_STREAM_PARAMS *pReq)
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
        farPort_ = transport_test::BoundUdpPair("127.0.0.2", 31000, &rtp_, &rtcp_);
        ASSERT_GE(rtcp_, 0);
        memset(pReq, 0, sizeof(*pReq));
        pReq->enMediaType = MEDIA_CHANNEL_VIDEO;
        pReq->bandwidth = 1000;
        tagMEDIA_VIDEO_STREAM_PARAMS &v = pReq->stVideo;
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
        v.uiSsrcSendStart = videostream::kSsrcStart;
        v.uiSsrcSendEnd = videostream::kSsrcStart + 3;
        v.stRemoteAddr.enAddrType = 2;
        strcpy(v.stRemoteAddr.unAddrIP.addrIpV4, "127.0.0.2");
        v.stRemoteAddr.usRtpPort = farPort_;
        ASSERT_EQ(Svc()->OpenStream(Session(id)->m_ulSessionId, pReq), 0);
    }

    std::unique_ptr<audiopeer::Peer> peer_;
    uint16_t audioPort_ = 0, peerPort_ = 0, videoPort_ = 0, farPort_ = 0;
    int rtp_ = -1, rtcp_ = -1;
    void *window_ = nullptr;
};

}  // namespace svcbuilt

#endif
