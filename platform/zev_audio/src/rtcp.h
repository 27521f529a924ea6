// RTCP compound packets (RFC 3550 section 6): sender and receiver reports with their report
// blocks, and SDES with a CNAME item.
//
// Common header of every packet in a compound:
//    0                   1                   2                   3
//    0 1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9 0 1
//   +-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+
//   |V=2|P|    RC   |   PT=SR=200   |  length (32-bit words - 1)    |
//   +-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+
//   |                         SSRC of sender                        |
//   +=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+
// SR only: NTP timestamp (64), RTP timestamp, sender's packet count, sender's octet count.
// Then RC report blocks of 24 bytes:
//   | SSRC of source | fraction lost (8) | cumulative lost (24) | extended highest sequence |
//   | interarrival jitter | last SR (LSR) | delay since last SR (DLSR) |
// RR (201) is the same without the sender information. SDES (202): SC chunks of an SSRC and
// items {type, length, text} ended by a zero byte and padded to 32 bits.
#ifndef ZEV_AUDIO_RTCP_H
#define ZEV_AUDIO_RTCP_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zev {

struct ReportBlock {
    uint32_t uiSsrc = 0;
    uint8_t ucFractionLost = 0;
    int32_t iCumulativeLost = 0;  // 24-bit signed on the wire
    uint32_t uiExtHighestSeq = 0;
    uint32_t uiJitter = 0;  // timestamp units
    uint32_t uiLsr = 0;
    uint32_t uiDlsr = 0;
};

struct SenderInfo {
    uint64_t ulNtp = 0;
    uint32_t uiRtpTimestamp = 0;
    uint32_t uiPacketCount = 0;
    uint32_t uiOctetCount = 0;
};

struct RtcpCompound {
    uint32_t uiSenderSsrc = 0;  // of the first SR or RR
    bool bHasSr = false;
    SenderInfo sr;
    std::vector<ReportBlock> blocks;
};

// Checks every packet's version, length and report count against the buffer; the compound
// must begin with an SR or an RR. False when anything does not fit.
bool ParseRtcp(const uint8_t *data, size_t len, RtcpCompound *out);

// An SR (with sender information) or an RR, with at most one report block, then an SDES packet
// with the CNAME.
void BuildRtcp(uint32_t ssrc, const SenderInfo *sr, const ReportBlock *block,
               const std::string &cname, std::vector<uint8_t> *out);

}  // namespace zev

#endif
