// The per-packet stamp of outgoing video RTP: a one-byte header-extension element carrying a
// flag, a packet counter and the running byte total, read by the receiving side's diagnostics.

#include "nuv_mask_keyword.h"

namespace {

constexpr unsigned kRtpFixedHeader = 12;
constexpr unsigned kExtHeader = 4;
constexpr unsigned kMinStampData = 11;  // flag, counter (2), spare (4), total (4)

// Process-wide and unlocked: the one caller, the video service's encoder packet callback, stamps
// under its send lock (g_hSvcSendLock), which every capture's encoders share.
bool g_bStampSeeded = false;
uint16_t g_usStampCounter = 0;
uint32_t g_uiStampTotal = 0;

}  // namespace

extern "C" {

/* RTP header with a one-byte header extension (RFC 3550 5.1 and 5.3.1, RFC 8285 4.2):
 *
 *  0                   1                   2                   3
 *  0 1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9 0 1
 * +-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+
 * |V=2|P|X|  CC   |M|     PT      |       sequence number         |
 * |                           timestamp                           |
 * |                             SSRC                              |
 * |                 CSRC list (CC words)                          |
 * |      0xBE     |      0xDE     |     length (32-bit words)     |
 * |  ID   |  L    |  data (L + 1 bytes) ...   |  0 (padding) ...  |
 *
 * Our element, L >= 10, by byte of the element (its ID/L byte is byte 0):
 *   byte 1 bit 0 = stamped, bytes 2-3 = packet counter, bytes 8-11 = running byte total.
 * A zero byte between elements is padding and stands for itself alone.
 */
NUV_TRANSPORT_API void ZEV_ProcessRtpHeader(void *pPacket, unsigned int uiLength, int iId)
{
    if (!g_bStampSeeded) {
        g_usStampCounter = getRandom();
        g_bStampSeeded = true;
    }
    auto *pkt = static_cast<uint8_t *>(pPacket);
    if (pkt == nullptr || uiLength < kRtpFixedHeader || (pkt[0] & 0x10) == 0) {
        return;
    }
    unsigned ext = kRtpFixedHeader + 4u * (pkt[0] & 0x0Fu);
    if (ext + kExtHeader > uiLength || pkt[ext] != 0xBE || pkt[ext + 1] != 0xDE) {
        return;
    }
    unsigned pos = ext + kExtHeader;
    unsigned end = pos + 4u * (static_cast<unsigned>(pkt[ext + 2]) << 8 | pkt[ext + 3]);
    if (end > uiLength) {
        return;
    }
    while (pos < end) {
        uint8_t head = pkt[pos];
        if (head == 0) {
            pos++;
            continue;
        }
        unsigned dataLen = (head & 0x0Fu) + 1;
        uint8_t *elem = pkt + pos;
        pos += 1 + dataLen;
        if (pos > end) {
            return;
        }
        if ((head >> 4) != iId || dataLen < kMinStampData) {
            continue;
        }
        elem[1] |= 0x01;
        assignUWord16ToBuf(elem + 2, g_usStampCounter);
        g_usStampCounter++;
        g_uiStampTotal += uiLength;
        assignUWord32ToBuf(elem + 8, g_uiStampTotal);
    }
}

}  // extern "C"
