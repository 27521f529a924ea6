// EC marker packets: a 12-byte packet sent just before a packet of the send path so that a
// monitoring point on the path can tell the streams apart, switched by the host.

#include <cstring>

#include "mmv_api.h"
#include "mmv_log.h"
#include "mmv_send.h"
#include "rtc_media_socket.h"

std::atomic<uint32_t> g_uiEnableECPkt{0};

/* EC marker, sent alone:
 *
 *  0x40 0x61 | six bytes 0 | SSRC of the following packet, bytes as they stand in it
 */
void VideoSendEcPacket(int iSocketKind, uint32_t uiSsrcWord)
{
    if (g_uiEnableECPkt.load(std::memory_order_relaxed) == 0) {
        return;
    }
    uint8_t marker[12] = {0x40, 0x61};
    memcpy(marker + 8, &uiSsrcWord, sizeof(uiSsrcWord));
    RtcMediaSendTo(iSocketKind, marker, sizeof(marker));
}

extern "C" ZEV_SVC_VIDEO_API uint32_t MMVSetEnableECPkt(uint32_t uiOption)
{
    MMV_LOG_INFO("MMVSetEnableECPkt(%u)", uiOption);
    g_uiEnableECPkt.store(uiOption);
    return 0;
}
