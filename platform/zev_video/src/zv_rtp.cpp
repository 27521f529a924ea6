#include "zv_rtp.h"

#include "zev_video.h"

#include <cstring>

namespace zv {
namespace {

// One element (1 + 12 bytes) padded to 16: four words after the 4-byte extension header.
constexpr size_t kExtWords = (1 + ZEV_V_HARQ_ELEMENT_BYTES + 3) / 4;

}  // namespace

size_t RtpHeaderSize(uint8_t extId)
{
    return extId >= 1 && extId <= 14 ? 12 + 4 + 4 * kExtWords : 12;
}

size_t WriteRtpHeader(uint8_t *out, const RtpPacket &pkt, uint8_t extId)
{
    const bool ext = extId >= 1 && extId <= 14;
    out[0] = static_cast<uint8_t>(0x80 | (ext ? 0x10 : 0));
    out[1] = static_cast<uint8_t>((pkt.marker ? 0x80 : 0) | (pkt.payloadType & 0x7F));
    PutBe16(out + 2, pkt.seq);
    PutBe32(out + 4, pkt.timestamp);
    PutBe32(out + 8, pkt.ssrc);
    if (!ext) {
        return 12;
    }
    uint8_t *e = out + 12;
    e[0] = 0xBE;
    e[1] = 0xDE;
    PutBe16(e + 2, static_cast<uint16_t>(kExtWords));
    memset(e + 4, 0, 4 * kExtWords);
    e[4] = static_cast<uint8_t>((extId << 4) | (ZEV_V_HARQ_ELEMENT_BYTES - 1));
    return 12 + 4 + 4 * kExtWords;
}

bool ParseRtp(const uint8_t *data, size_t len, RtpPacket *pkt)
{
    if (data == nullptr || len < 12 || (data[0] >> 6) != 2) {
        return false;
    }
    size_t pos = 12 + 4 * static_cast<size_t>(data[0] & 0x0F);
    if (pos > len) {
        return false;
    }
    if (data[0] & 0x10) {
        if (pos + 4 > len) {
            return false;
        }
        size_t words = GetBe16(data + pos + 2);
        pos += 4 + 4 * words;
        if (pos > len) {
            return false;
        }
    }
    size_t end = len;
    if (data[0] & 0x20) {
        size_t pad = data[len - 1];
        if (pad == 0 || pad > end - pos) {
            return false;
        }
        end -= pad;
    }
    pkt->marker = (data[1] & 0x80) != 0;
    pkt->payloadType = data[1] & 0x7F;
    pkt->seq = GetBe16(data + 2);
    pkt->timestamp = GetBe32(data + 4);
    pkt->ssrc = GetBe32(data + 8);
    pkt->payload = data + pos;
    pkt->payloadLen = end - pos;
    return true;
}

}  // namespace zv
