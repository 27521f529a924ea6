// What the send path reads of an encoder's packets before it sends them: the SSRC word, whether
// an RTCP compound carries TMMBR or TMMBN (queued for the RTCP send thread) and the target of a
// full intra request in it, and whether a compound names SSRC 0 in its first report block
// (dropped). Every read is inside the packet and inside the length its header gives.

#include <cstring>

#include "mmv_log.h"
#include "mmv_send.h"
#include "nuv_byte_order.h"

namespace {

/* RTCP common header (RFC 3550 6.4.1) and the feedback header (RFC 4585 6.1):
 *
 *  0                   1                   2                   3
 *  0 1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9 0 1
 * +-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+
 * |V=2|P| RC/FMT  |      PT       |   length (32-bit words - 1)   |
 * |                 SSRC of packet sender                         |
 * |       SR: NTP, RTP time, counts (20 bytes) | RR: report blocks |
 * |       FB: SSRC of media source; FCI (FIR: SSRC at 12..15)      |
 *
 * The first report block's SSRC is the word at 28..31 of a sender report and 8..11 of a
 * receiver report. The engine's own retransmission request starts with byte 1, "ARQ".
 */
constexpr uint32_t kRtcpHeader = 4;
constexpr uint32_t kSrFirstBlockSsrc = 28;
constexpr uint32_t kRrFirstBlockSsrc = 8;
constexpr uint32_t kFirTargetSsrc = 12;
constexpr uint8_t kEngineArq = 1;

// The length of the packet at p as its header gives it, or 0 when the header is not all there.
uint32_t HeaderLength(const uint8_t *p, uint32_t remain)
{
    if (remain < kRtcpHeader) {
        return 0;
    }
    return nuv_get_be16(p + 2) * 4u + 4u;
}

// True when a packet at p starts something the walks look into: not the engine's request, and
// RTP version bits 2 or 3.
bool Walkable(const uint8_t *p)
{
    return p[0] != kEngineArq && p[0] >= 0x80;
}

// The word at `at` of the packet, when both the packet's own length and what is left hold it.
bool WordInPacket(const uint8_t *p, uint32_t remain, uint32_t at, uint32_t *puiWord)
{
    uint32_t len = HeaderLength(p, remain);
    if (len < at + 4 || remain < at + 4) {
        return false;
    }
    *puiWord = nuv_get_be32(p + at);
    return true;
}

// Parses one SR, RR, SDES or PSFB packet for its length only: a single scratch item is room
// enough, since nothing is kept. 0 and the length, or 1.
int ParseForLength(uint8_t type, const uint8_t *p, uint32_t remain, uint32_t *puiConsumed)
{
    static thread_local _RTCP_BLOCK scratch;
    uint8_t count = 0;
    *puiConsumed = 0;
    switch (type) {
    case RTCP_SR:
        return ZEV_ParseSRPacket(p, puiConsumed, &scratch, &count, 1, remain);
    case RTCP_RR:
        return ZEV_ParseRRPacket(p, puiConsumed, &scratch, &count, 1, remain);
    case RTCP_SDES:
        return ZEV_ParseSDESPacket(p, puiConsumed, &scratch, &count, remain);
    case RTCP_PSFB:
        return ZEV_ParsePSFBPacket(p, puiConsumed, &scratch, &count, 1, remain);
    default:
        return 1;
    }
}

}  // namespace

void CheckErrorPacket(const uint8_t *pucPkt, uint32_t uiLen, uint32_t *pbError)
{
    if (pucPkt == nullptr || pbError == nullptr) {
        return;
    }
    uint32_t off = 0;
    while (off < uiLen) {
        const uint8_t *p = pucPkt + off;
        const uint32_t remain = uiLen - off;
        if (!Walkable(p) || remain < 2) {
            return;
        }
        const uint8_t type = p[1];
        uint32_t firstBlock = 1;
        const uint32_t blocks = p[0] & 0x1Fu;
        switch (type) {
        case RTCP_SR:
        case RTCP_RR:
            // Only a report that has a block is tested, inside its own length.
            if (blocks > 0 &&
                WordInPacket(p, remain, type == RTCP_SR ? kSrFirstBlockSsrc : kRrFirstBlockSsrc,
                             &firstBlock) &&
                firstBlock == 0) {
                *pbError = 1;
                return;
            }
            break;
        case RTCP_SDES:
        case RTCP_PSFB:
            break;
        default:
            return;
        }
        uint32_t consumed = 0;
        if (ParseForLength(type, p, remain, &consumed) != 0 || consumed == 0) {
            return;
        }
        off += consumed;
    }
}

uint32_t CheckTmmbrPacket(const uint8_t *pucPkt, uint32_t uiLen, uint32_t *puiFirSsrc)
{
    if (pucPkt == nullptr) {
        return 0;
    }
    uint32_t off = 0;
    while (off < uiLen) {
        const uint8_t *p = pucPkt + off;
        const uint32_t remain = uiLen - off;
        if (!Walkable(p) || remain < 2) {
            return 0;
        }
        const uint8_t type = p[1];
        const uint8_t fmt = p[0] & 0x1Fu;
        if (type == RTCP_RTPFB) {
            return fmt == RTCP_FMT_TMMBR || fmt == RTCP_FMT_TMMBN ? 1 : 0;
        }
        if (type == RTCP_PSFB && fmt == RTCP_FMT_FIR && puiFirSsrc != nullptr) {
            uint32_t target = 0;
            if (WordInPacket(p, remain, kFirTargetSsrc, &target)) {
                *puiFirSsrc = target;
            }
            return 0;
        }
        if (type != RTCP_SR && type != RTCP_RR && type != RTCP_SDES && type != RTCP_PSFB) {
            return 0;
        }
        uint32_t consumed = 0;
        if (ParseForLength(type, p, remain, &consumed) != 0 || consumed == 0) {
            if (type == RTCP_PSFB) {
                MMV_LOG_INFO("ZEV_ParseSRPacket RecvPacketLen : %u, type : %u, ssrc: %u", consumed,
                             type, remain >= 8 ? nuv_get_be32(p + 4) : 0u);
            } else {
                MMV_LOG_INFO("ZEV_ParseSRPacket RecvPacketLen : %u, type : %u", consumed, type);
            }
            return 0;
        }
        off += consumed;
    }
    return 0;
}

uint32_t VideoGetSsrc(const uint8_t *pucPkt, uint32_t uiLen, int iIsRtcp)
{
    if (pucPkt == nullptr) {
        MMV_LOG_ERR("pucPktBuf(%p) is null ssrc is 0", static_cast<const void *>(pucPkt));
        return 0;
    }
    if (iIsRtcp == 0 && uiLen < 12) {
        MMV_LOG_ERR("RTP uiPktLen(%u) < 12 ssrc is 0", uiLen);
        return 0;
    }
    if (iIsRtcp != 0 && uiLen < 8) {
        MMV_LOG_ERR("RTCP uiPktLen(%u) < 8 ssrc is 0", uiLen);
        return 0;
    }
    uint32_t word = 0;
    memcpy(&word, pucPkt + (iIsRtcp == 0 ? 8 : 4), sizeof(word));
    return word;
}
