#ifndef SESSION_VIDEO_FIXTURE_H_
#define SESSION_VIDEO_FIXTURE_H_

// Sessions of the service with their main video over the build's video service and engine
// stand-in: the video pair pre-opened on 127.0.0.1 (the camera, H.264, the local preview in the
// first window) and a stream request to the far end's sockets at 127.0.0.2; watch requests,
// the host's watch responses and the stand-in encoders of the up streams.

#include <string.h>
#include <unistd.h>

#include <mutex>
#include <vector>

#include "MediaSessionImpl.h"
#include "MediaSessionManager.h"
#include "video_stream_fixture.h"

namespace sessionvideo {

// The watch responses (notification 116) the host's video callback received.
class Responses {
public:
    static int HostVideoCallback(void *, uint32_t uiEventId, void *, void *pData, uint32_t)
    {
        if (uiEventId == 116) {
            _CallBackParams rec;
            memcpy(&rec, pData, sizeof(rec));
            tagMEDIA_S_UP_STREAM_INFO answer;
            memcpy(&answer, rec.aucPayload, sizeof(answer));
            std::lock_guard<std::mutex> lock(Mutex());
            Got().push_back(answer);
        }
        return 0;
    }
    static void Clear()
    {
        std::lock_guard<std::mutex> lock(Mutex());
        Got().clear();
    }
    static size_t Count()
    {
        std::lock_guard<std::mutex> lock(Mutex());
        return Got().size();
    }
    // The last watch response, or one with no rows.
    static tagMEDIA_S_UP_STREAM_INFO Last()
    {
        std::lock_guard<std::mutex> lock(Mutex());
        tagMEDIA_S_UP_STREAM_INFO none;
        memset(&none, 0, sizeof(none));
        return Got().empty() ? none : Got().back();
    }

private:
    static std::mutex &Mutex()
    {
        static std::mutex m;
        return m;
    }
    static std::vector<tagMEDIA_S_UP_STREAM_INFO> &Got()
    {
        static std::vector<tagMEDIA_S_UP_STREAM_INFO> got;
        return got;
    }
};

inline ZEV_VIDEO_SIM_ENCODER EncoderOf(uint32_t ssrc)
{
    ZEV_VIDEO_SIM_ENCODER e;
    memset(&e, 0, sizeof(e));
    ZEV_V_HANDLE h = nullptr;
    if (ZevVideoSim_FindEncoder(ssrc, &h) == ZEV_V_OK) {
        (void)ZevVideoSim_GetEncoder(h, &e);
    }
    return e;
}

// Whether every row's encoder runs with the row's SSRC and, with `capped`, is capped to the
// row's rate.
inline bool EncodersFollow(const tagMEDIA_S_UP_STREAM_INFO &answer, bool capped)
{
    for (uint32_t i = 0; i < answer.ulNum; ++i) {
        const ZEV_VIDEO_SIM_ENCODER e = EncoderOf(answer.astRow[i].ulSsrc);
        if (e.bStarted == 0 ||
            (capped && e.uiAssignedBps != answer.astRow[i].usBandWidth * 1024u)) {
            return false;
        }
    }
    return true;
}

// Watch rows for the first n (at most 3) SSRCs of the stream's range: 640x360, 320x180,
// 160x90.
inline tagMEDIA_S_UP_STREAM_INFO WatchRows(uint32_t n)
{
    static const uint16_t kSizes[3][2] = {{640, 360}, {320, 180}, {160, 90}};
    tagMEDIA_S_UP_STREAM_INFO watch;
    memset(&watch, 0, sizeof(watch));
    watch.ulNum = n;
    for (uint32_t i = 0; i < n; ++i) {
        watch.astRow[i] = {videostream::kSsrcStart + i, kSizes[i][1], kSizes[i][0], 0, 0};
    }
    return watch;
}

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
        return videostream::Windows(window, ssrc);
    }
};

}  // namespace sessionvideo

#endif
