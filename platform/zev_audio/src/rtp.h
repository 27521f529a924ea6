// RTP fixed header (RFC 3550 section 5.1):
//
//    0                   1                   2                   3
//    0 1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9 0 1
//   +-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+
//   |V=2|P|X|  CC   |M|     PT      |       sequence number         |
//   +-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+
//   |                           timestamp                           |
//   +-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+
//   |           synchronization source (SSRC) identifier            |
//   +=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+
//   |            contributing source (CSRC) identifiers             |
//   |                             ....                              |
//   +-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+
//   | defined by profile (16)       |  extension length in words    |  (X = 1)
//   +-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+
//   | payload ... | padding ... | padding count (P = 1, last byte)  |
#ifndef ZEV_AUDIO_RTP_H
#define ZEV_AUDIO_RTP_H

#include <cstddef>
#include <cstdint>

namespace zev {

constexpr size_t kRtpHeaderLen = 12;

struct RtpPacket {
    bool bMarker = false;
    uint8_t ucPayloadType = 0;
    uint16_t usSeq = 0;
    uint32_t uiTimestamp = 0;
    uint32_t uiSsrc = 0;
    size_t headerLen = 0;  // fixed header, CSRCs and extension
    const uint8_t *pPayload = nullptr;
    size_t payloadLen = 0;  // without padding
};

// Checks version 2 and every length (CSRC list, extension, padding) before reading it.
bool ParseRtp(const uint8_t *data, size_t len, RtpPacket *out);

// Writes the 12-byte fixed header (no CSRC, no extension, no padding).
void WriteRtpHeader(uint8_t *out, bool marker, uint8_t pt, uint16_t seq, uint32_t ts,
                    uint32_t ssrc);

uint16_t Get16(const uint8_t *p);
uint32_t Get32(const uint8_t *p);
void Put16(uint8_t *p, uint16_t v);
void Put32(uint8_t *p, uint32_t v);

}  // namespace zev

#endif
