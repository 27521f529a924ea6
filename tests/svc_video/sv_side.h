#ifndef SV_SIDE_H_
#define SV_SIDE_H_
// One side of a call between two processes, each with its own video service: a camera stream
// from a pre-opened pair at one loopback address to the other side's pair, sending one up stream,
// the other side's up stream shown on a stand-in window. The test program and the peer program
// it starts open their sides with the same code.

#include <cstdio>
#include <cstring>

#include "mmv_api.h"
#include "mmv_instance.h"
#include "mmv_records.h"
#include "sv_side_params.h"
#include "sv_test.h"
#include "zev_video_sim.h"

namespace svtest {

// Pre-opens the video pair at addr on the first free even block from `from`; its port, 0 when
// none is free.
inline uint16_t PreOpenAt(const char *addr, uint16_t from)
{
    for (uint32_t base = from; base + 20 < 65000; base += 40) {
        tagMMVPREOPENPARAMS pre{};
        snprintf(pre.acLocalIp, sizeof(pre.acLocalIp), "%s", addr);
        pre.usPort = static_cast<uint16_t>(base);
        pre.uiPortRange = 20;
        if (MMVPreOpen(&pre) == 0) {
            return pre.usPort;
        }
    }
    return 0;
}

struct SideParams {
    const char *localIp;
    uint16_t localPort;
    const char *remoteIp;
    uint16_t remotePort;
    // Sent by this side: the range's first SSRC goes to the keep-alive packets and to the up
    // stream, so the far side's stream decoder is handed the keep-alives too.
    uint32_t ssrcStart;
    uint32_t farSsrc;  // the other side's up stream, shown on `window`
    void *window;
};

// Opens the channel and its stream, which sends keep-alives until it has an up stream; 0 on
// success, else the step that failed (1 or 2). The channel is left in *phMmv from the first step
// on.
inline uint32_t OpenSideStream(const SideParams &s, void **phMmv)
{
    *phMmv = nullptr;
    if (MMVOpenChannel(phMmv) != 0) {
        return 1;
    }
    tagMMVOPENPARAMS p{};
    p.stDevice.uiFlag = MMV_DEVICE_CAMERA;
    snprintf(p.stEncoder.acCodecName, sizeof(p.stEncoder.acCodecName), "H264");
    p.stEncoder.uiEncWidth = kSideWidth;
    p.stEncoder.uiEncHeight = kSideHeight;
    p.stEncoder.uiEncFrameRate = 15;
    p.stEncoder.usKeyInterval = 15;
    p.stEncoder.uiPayloadType = kSidePayloadType;
    snprintf(p.stDecoder.acCodecName, sizeof(p.stDecoder.acCodecName), "H264");
    p.stDecoder.uiBitRate = 1000;
    p.stDecoder.usPtNum = 1;
    p.stDecoder.ausPt[0] = kSidePayloadType;
    p.stDecoder.ausPtCodecType[0] = 0;  // H.264
    snprintf(p.stTrans.acLocalIp, sizeof(p.stTrans.acLocalIp), "%s", s.localIp);
    snprintf(p.stTrans.acRemoteIp, sizeof(p.stTrans.acRemoteIp), "%s", s.remoteIp);
    p.stTrans.usLocalPort = s.localPort;
    p.stTrans.usRemotePort = s.remotePort;
    p.stTrans.uiMtu = 1200;
    p.pfnCallBack = EventLog::Callback;
    p.pfnSessionCallBack = EventLog::Callback;
    p.uiKeepAliveInterval = 5;
    p.uiSsrcSendStart = s.ssrcStart;
    p.uiSsrcSendEnd = s.ssrcStart + 0xFF;
    if (MMVOpenStream(*phMmv, &p) != 0) {
        return 2;
    }
    return 0;
}

// Gives the open stream its up stream and remote render; 0 on success, else the step that failed
// (3 or 4).
inline uint32_t StartSideStreams(const SideParams &s, void *hMmv)
{
    tagMMVSVCRESOLUTIONTABLE up = UpTable({UpEntry(0, s.ssrcStart, kSideWidth, kSideHeight)}, 1);
    up.uiSsrcStart = s.ssrcStart;
    up.uiSsrcEnd = s.ssrcStart + 0xFF;
    if (MMVUpdateSvcUpStream(hMmv, &up) != 0) {
        return 3;
    }
    tagMMVSVCRENDER render = {s.window, s.farSsrc, kSideWidth, kSideHeight, 0};
    if (MMVSetAllSvcRemoteRenders(hMmv, &render, 1) != 0) {
        return 4;
    }
    return 0;
}

// Both: 0 on success, else the step that failed (1 to 4).
inline uint32_t OpenSide(const SideParams &s, void **phMmv)
{
    const uint32_t step = OpenSideStream(s, phMmv);
    return step != 0 ? step : StartSideStreams(s, *phMmv);
}

}  // namespace svtest

#endif
