#ifndef SESSION_VIDEO_FIXTURE_H_
#define SESSION_VIDEO_FIXTURE_H_

// Sessions of the service with their main video over the build's video service and engine
// stand-in: the video pair pre-opened on 127.0.0.1 (the camera, H.264, the local preview in the
// first window) and a stream request to the far end's sockets at 127.0.0.2.

#include <string.h>
#include <unistd.h>

#include "MediaSessionImpl.h"
#include "MediaSessionManager.h"
#include "video_stream_fixture.h"

namespace sessionvideo {

class SessionVideoTest : public videostream::VideoStreamTest {
protected:
    CMediaSession *NewSession(uint32_t *pId)
    {
        CMediaSession *s = nullptr;
        *pId = svctest::Service()->GetSessionManager()->CreatSession(&s);
        CMediaVideoParams *params = s->GetVideoParamsPtr();
        CMediaTransAddr &local = params->m_Trans.m_LocalAddr;
        // A block of its own, away from the other programs' (they run at the same time).
        local.m_usPortRangeStart =
            transport_test::FreeEvenBlock(static_cast<uint16_t>(28000 + getpid() % 600 * 20), 20);
        local.m_usPortRangeEnd = static_cast<uint16_t>(local.m_usPortRangeStart + 19);
        _MEDIA_NET_ADDR_S addr;
        memset(&addr, 0, sizeof(addr));
        addr.enAddrType = 2;
        strcpy(addr.unAddrIP.addrIpV4, "127.0.0.1");
        EXPECT_EQ(s->GetLocalAddr(MEDIA_CHANNEL_VIDEO, &addr), 0);
        params->m_Device.m_uiFlag = MMV_DEVICE_CAMERA;
        videostream::SetH264(&params->m_Encoder);
        videostream::SetH264(&params->m_Decoder);
        params->m_Trans.m_uiMtu = 1200;
        params->m_LocalRender.m_hRender = window_;
        params->m_LocalRender.m_ShowRect = CMediaVideoRect(0, 0, 640, 360);
        return s;
    }
    tagMEDIA_STREAM_PARAMS Request() const
    {
        tagMEDIA_STREAM_PARAMS req;
        memset(&req, 0, sizeof(req));
        req.enMediaType = MEDIA_CHANNEL_VIDEO;
        req.bandwidth = 1000;
        req.stVideo.enProtocolType = 0;  // H.264
        req.stVideo.ulPayloadType = 106;
        req.stVideo.uiWidth = 640;
        req.stVideo.uiHeight = 360;
        req.stVideo.uiFrameRate = 15;
        req.stVideo.uiMaxBitRate = 1000;
        req.stVideo.astDecPt[0].usPayloadType = 106;
        req.stVideo.usDecPtNum = 1;
        req.stVideo.uiSsrcSendStart = videostream::kSsrcStart;
        req.stVideo.uiSsrcSendEnd = videostream::kSsrcStart + 3;
        req.stVideo.stRemoteAddr.enAddrType = 2;
        strcpy(req.stVideo.stRemoteAddr.unAddrIP.addrIpV4, "127.0.0.2");
        req.stVideo.stRemoteAddr.usRtpPort = farPort_;
        return req;
    }
    // One window of the stand-in watching the far end's stream `ssrc`.
    static tagMEDIA_S_DOWN_STREAM_INFO Windows(void *window, uint32_t ssrc)
    {
        tagMEDIA_S_DOWN_STREAM_INFO windows;
        memset(&windows, 0, sizeof(windows));
        windows.ulNum = 1;
        windows.astWnd[0].ulRender = reinterpret_cast<uintptr_t>(window);
        windows.astWnd[0].ulSsrc = ssrc;
        windows.astWnd[0].ulWidth = 640;
        windows.astWnd[0].ulHeight = 360;
        return windows;
    }
};

}  // namespace sessionvideo

#endif
