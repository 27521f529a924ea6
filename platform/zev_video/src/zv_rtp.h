#ifndef ZV_RTP_H_
#define ZV_RTP_H_

// RTP fixed header (RFC 3550, 5.1), with the one-byte header extension of RFC 8285:
//
//   0                   1                   2                   3
//   0 1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9 0 1
//  +-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+
//  |V=2|P|X|  CC   |M|     PT      |       sequence number         |
//  |                           timestamp                           |
//  |           synchronization source (SSRC) identifier            |
//  |            contributing source (CSRC) identifiers: CC words   |
//  |       0xBE    |    0xDE       |   extension length (words)    |  X = 1
//  |  ID   |  L-1  |     data (L bytes) ...    | padding to a word |
//  +-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+
//  |        payload ...                        | padding (P = 1)   |

#include <cstddef>
#include <cstdint>

namespace zv {

struct RtpPacket {
    bool marker = false;
    uint8_t payloadType = 0;
    uint16_t seq = 0;
    uint32_t timestamp = 0;
    uint32_t ssrc = 0;
    const uint8_t *payload = nullptr;  // set by ParseRtp
    size_t payloadLen = 0;
};

// Bytes of the header that WriteRtpHeader makes: 12, plus 20 with an extension id 1..14.
size_t RtpHeaderSize(uint8_t extId);
// Writes the header; with extId 1..14 it carries one element of that id with
// ZEV_V_HARQ_ELEMENT_BYTES zero bytes for the sender to stamp.
size_t WriteRtpHeader(uint8_t *out, const RtpPacket &pkt, uint8_t extId);
// Checks version 2 and every length (CSRCs, extension, padding) before it reads them.
bool ParseRtp(const uint8_t *data, size_t len, RtpPacket *pkt);

inline uint32_t GetBe32(const uint8_t *p)
{
    return (static_cast<uint32_t>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
}
inline uint16_t GetBe16(const uint8_t *p)
{
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
}
inline void PutBe32(uint8_t *p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v >> 24);
    p[1] = static_cast<uint8_t>(v >> 16);
    p[2] = static_cast<uint8_t>(v >> 8);
    p[3] = static_cast<uint8_t>(v);
}
inline void PutBe16(uint8_t *p, uint16_t v)
{
    p[0] = static_cast<uint8_t>(v >> 8);
    p[1] = static_cast<uint8_t>(v);
}

}  // namespace zv

#endif
