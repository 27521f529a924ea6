// The keep-alive and marker packets of the audio service, and the SSRC of a sent packet.

#include "mma_packets.h"

#include <string.h>

#include "mma_log.h"
#include "nuv_byte_order.h"
#include "rtc_media_socket.h"

namespace {

int SocketOf(MmaPacketKind enKind)
{
    return enKind == kMmaRtcp ? RTC_MEDIA_AUDIO_RTCP : RTC_MEDIA_AUDIO_RTP;
}

}  // namespace

//  Empty RTP packet (12 bytes), RTP socket:
//   0                   1                   2                   3
//   0 1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9 0 1
//  +-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+
//  |V=2|P|X|  CC   |M|  PT = 120   |       sequence number 0       |
//  +-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+
//  |                          timestamp 0                          |
//  +-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+
//  |                             SSRC                              |
//  +-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+
void MMABuildEmptyRtp(uint8_t (&aucOut)[kMmaEmptyRtpBytes], uint32_t uiSsrc)
{
    memset(aucOut, 0, sizeof(aucOut));
    aucOut[0] = 0x80;
    aucOut[1] = 0x78;
    nuv_put_be32(&aucOut[8], uiSsrc);
}

//  Its RTCP-side companion (8 bytes), RTCP socket: 0x80 0x78, two zero bytes, the SSRC.
void MMABuildEmptyRtcp(uint8_t (&aucOut)[kMmaEmptyRtcpBytes], uint32_t uiSsrc)
{
    memset(aucOut, 0, sizeof(aucOut));
    aucOut[0] = 0x80;
    aucOut[1] = 0x78;
    nuv_put_be32(&aucOut[4], uiSsrc);
}

//  Marker packet (12 bytes) ahead of a media packet on its socket:
//  0x40 0x61, six zero bytes, then the SSRC of the packet that follows, in wire order.
void MMABuildMarker(uint8_t (&aucOut)[kMmaMarkerBytes], uint32_t uiWireSsrc)
{
    memset(aucOut, 0, sizeof(aucOut));
    aucOut[0] = 0x40;
    aucOut[1] = 0x61;
    memcpy(&aucOut[8], &uiWireSsrc, sizeof(uiWireSsrc));
}

void MMASendEmptyPacket(uint32_t uiSsrc)
{
    uint8_t rtp[kMmaEmptyRtpBytes];
    uint8_t rtcp[kMmaEmptyRtcpBytes];
    MMABuildEmptyRtp(rtp, uiSsrc);
    MMABuildEmptyRtcp(rtcp, uiSsrc);
    (void)RtcMediaSendTo(RTC_MEDIA_AUDIO_RTP, rtp, sizeof(rtp));
    (void)RtcMediaSendTo(RTC_MEDIA_AUDIO_RTCP, rtcp, sizeof(rtcp));
    MMA_LOG_DBG("MMASendEmptyPacket uiSsrc=%d", static_cast<int>(uiSsrc));
}

void MMASendMarkerPacket(MmaPacketKind enKind, uint32_t uiWireSsrc)
{
    uint8_t marker[kMmaMarkerBytes];
    MMABuildMarker(marker, uiWireSsrc);
    (void)RtcMediaSendTo(SocketOf(enKind), marker, sizeof(marker));
}

uint32_t AudioGetSsrc(const void *pPacket, uint32_t uiLength, uint32_t uiKind)
{
    if (pPacket == nullptr) {
        MMA_LOG_ERR("pucPktBuf is  null ssrc is 0!");
        return 0;
    }
    const uint8_t *p = static_cast<const uint8_t *>(pPacket);
    uint32_t ssrc = 0;
    if (uiKind == kMmaRtp) {
        if (uiLength < 12) {
            MMA_LOG_ERR("RTP uiPktLen(%d) < 12 ssrc is 0", static_cast<int>(uiLength));
            return 0;
        }
        memcpy(&ssrc, p + 8, sizeof(ssrc));
    } else if (uiKind == kMmaRtcp) {
        if (uiLength < 8) {
            MMA_LOG_ERR("RTCP uiPktLen(%d) < 8 ssrc is 0", static_cast<int>(uiLength));
            return 0;
        }
        memcpy(&ssrc, p + 4, sizeof(ssrc));
    }
    return ssrc;
}
