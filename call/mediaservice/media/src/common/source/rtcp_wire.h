#ifndef RTCP_WIRE_H_
#define RTCP_WIRE_H_

// Reading the common RTCP header, shared by the splitter and the merge (RFC 3550 6.4):
//
//  0                   1                   2                   3
//  0 1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9 0 1
// +-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+
// |V=2|P| RC/FMT  |      PT       |   length (32-bit words - 1)   |
// +-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+
//
// The retransmission request (ARQ) is not standard: either its first byte is 1 and the next
// three are "ARQ", or it is a version-2 packet of type 207. Bytes 4-5 hold its whole length in
// bytes, bytes 40-43 the SSRC it concerns (both big-endian):
//
// +---------------+---------------+---------------+---------------+
// |  1 (or V=2..) |  'A' (or 207) |  'R'          |  'Q'          |
// |        length in bytes        |     ... (carried as is) ...   |
// |                         ... bytes 8-39 ...                    |
// |                         SSRC (40-43)                          |
// |                              ...                              |

#include <stdint.h>
#include <string.h>

#include "nuv_byte_order.h"

namespace rtcpwire {

constexpr uint32_t kHeader = 4;
constexpr uint32_t kArqLengthEnd = 6;  // bytes needed to read an ARQ's length
constexpr uint32_t kArqSsrcAt = 40;
constexpr uint32_t kArqMin = 44;
constexpr uint32_t kFciEntry = 8;
constexpr uint32_t kFbFixed = 12;  // header, sender SSRC, media SSRC
constexpr uint32_t kSrBase = 28;   // header, sender SSRC, sender info
constexpr uint32_t kRrBase = 8;    // header, sender SSRC
constexpr uint32_t kReportBlock = 24;

// The largest mantissa (17 bits) of a TMMBR/TMMBN bit rate.
constexpr uint32_t kFciMantissaMax = 0x1FFFF;

inline void SetLengthField(uint8_t *pkt, uint32_t bytes)
{
    nuv_put_be16(pkt + 2, static_cast<uint16_t>(bytes / 4 - 1));
}

// Length of a standard packet from its header, (field + 1) x 4.
inline uint32_t StdLength(const uint8_t *pkt)
{
    return (nuv_get_be16(pkt + 2) + 1u) * 4;
}

// A first byte that may start a packet: 1 (an ARQ) or one with its top bit set.
inline bool IsPacketStart(uint8_t b)
{
    return b == 1 || (b & 0x80) != 0;
}

// First byte 1 followed by "ARQ" (the caller has checked that 4 bytes are there).
inline bool IsTextArq(const uint8_t *pkt)
{
    return pkt[0] == 1 && memcmp(pkt + 1, "ARQ", 3) == 0;
}

inline uint8_t Fmt(const uint8_t *pkt)
{
    return pkt[0] & 0x1F;
}

}  // namespace rtcpwire

#endif
