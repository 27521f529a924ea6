#include "zv_coded.h"

#include "zv_crc32.h"
#include "zv_picture.h"
#include "zv_rtp.h"

#include <cstring>

namespace zv {
namespace {

const uint8_t kMagic[4] = {'Z', 'V', 'F', '1'};

uint32_t FrameCrc(const uint8_t *data, size_t len)
{
    static const uint8_t zeros[4] = {0, 0, 0, 0};
    uint32_t crc = Crc32Update(0, data, 28);
    crc = Crc32Update(crc, zeros, 4);
    return Crc32Update(crc, data + kCodedHeaderBytes, len - kCodedHeaderBytes);
}

}  // namespace

void WriteCodedFrame(uint8_t *out, size_t len, const CodedHeader &hdr)
{
    memcpy(out, kMagic, 4);
    PutBe32(out + 4, hdr.number);
    PutBe16(out + 8, static_cast<uint16_t>(hdr.width));
    PutBe16(out + 10, static_cast<uint16_t>(hdr.height));
    out[12] = static_cast<uint8_t>((hdr.key ? 1 : 0) | (hdr.canonical ? 2 : 0));
    out[13] = out[14] = out[15] = 0;
    PutBe32(out + 16, hdr.rtpTime);
    PutBe32(out + 20, hdr.rateKbps);
    PutBe32(out + 24, hdr.pictureCrc);
    uint8_t v = static_cast<uint8_t>(7 * kCodedHeaderBytes + hdr.number);
    for (size_t i = kCodedHeaderBytes; i < len; i++, v = static_cast<uint8_t>(v + 7)) {
        out[i] = v;
    }
    PutBe32(out + 28, FrameCrc(out, len));
}

bool ParseCodedFrame(const uint8_t *data, size_t len, CodedHeader *hdr)
{
    if (data == nullptr || len < kCodedHeaderBytes || memcmp(data, kMagic, 4) != 0) {
        return false;
    }
    if ((data[12] & ~3) != 0 || data[13] != 0 || data[14] != 0 || data[15] != 0) {
        return false;
    }
    hdr->number = GetBe32(data + 4);
    hdr->width = GetBe16(data + 8);
    hdr->height = GetBe16(data + 10);
    hdr->key = (data[12] & 1) != 0;
    hdr->canonical = (data[12] & 2) != 0;
    hdr->rtpTime = GetBe32(data + 16);
    hdr->rateKbps = GetBe32(data + 20);
    hdr->pictureCrc = GetBe32(data + 24);
    if (hdr->width == 0 || hdr->height == 0 || hdr->width > kMaxSide || hdr->height > kMaxSide) {
        return false;
    }
    return GetBe32(data + 28) == FrameCrc(data, len);
}

}  // namespace zv
