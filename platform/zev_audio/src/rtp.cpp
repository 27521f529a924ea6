#include "rtp.h"

namespace zev {

uint16_t Get16(const uint8_t *p)
{
    return static_cast<uint16_t>(p[0] << 8 | p[1]);
}

uint32_t Get32(const uint8_t *p)
{
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
           static_cast<uint32_t>(p[2]) << 8 | p[3];
}

void Put16(uint8_t *p, uint16_t v)
{
    p[0] = static_cast<uint8_t>(v >> 8);
    p[1] = static_cast<uint8_t>(v);
}

void Put32(uint8_t *p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v >> 24);
    p[1] = static_cast<uint8_t>(v >> 16);
    p[2] = static_cast<uint8_t>(v >> 8);
    p[3] = static_cast<uint8_t>(v);
}

bool ParseRtp(const uint8_t *data, size_t len, RtpPacket *out)
{
    if (data == nullptr || len < kRtpHeaderLen || (data[0] >> 6) != 2) {
        return false;
    }
    bool padding = (data[0] & 0x20) != 0;
    bool extension = (data[0] & 0x10) != 0;
    size_t csrcCount = data[0] & 0x0F;
    size_t at = kRtpHeaderLen + 4 * csrcCount;
    if (at > len) {
        return false;
    }
    if (extension) {
        if (len - at < 4) {
            return false;
        }
        size_t words = Get16(data + at + 2);
        at += 4;
        if (words * 4 > len - at) {
            return false;
        }
        at += words * 4;
    }
    size_t end = len;
    if (padding) {
        size_t pad = data[len - 1];
        // The count includes itself, so it is at least 1 and lies within the payload.
        if (pad == 0 || pad > len - at) {
            return false;
        }
        end -= pad;
    }
    out->bMarker = (data[1] & 0x80) != 0;
    out->ucPayloadType = data[1] & 0x7F;
    out->usSeq = Get16(data + 2);
    out->uiTimestamp = Get32(data + 4);
    out->uiSsrc = Get32(data + 8);
    out->headerLen = at;
    out->pPayload = data + at;
    out->payloadLen = end - at;
    return true;
}

void WriteRtpHeader(uint8_t *out, bool marker, uint8_t pt, uint16_t seq, uint32_t ts, uint32_t ssrc)
{
    out[0] = 0x80;
    out[1] = static_cast<uint8_t>((marker ? 0x80 : 0) | (pt & 0x7F));
    Put16(out + 2, seq);
    Put32(out + 4, ts);
    Put32(out + 8, ssrc);
}

}  // namespace zev
