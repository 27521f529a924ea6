// G.711 companding by segment: the sample's magnitude selects one of eight segments, whose
// number and four mantissa bits form the code (inverted as the recommendation says).
#include "g711.h"

namespace zev {
namespace {

constexpr int kUlawBias = 0x84;
constexpr int kUlawClip = 32635;

}  // namespace

uint8_t LinearToUlaw(int16_t sample)
{
    int v = sample;
    int sign = 0;
    if (v < 0) {
        v = -v;
        sign = 0x80;
    }
    if (v > kUlawClip) {
        v = kUlawClip;
    }
    v += kUlawBias;
    // The biased value has its top bit in position seg + 7.
    int seg = 0;
    for (int t = v >> 7; t > 1 && seg < 7; t >>= 1) {
        ++seg;
    }
    int mantissa = (v >> (seg + 3)) & 0x0F;
    return static_cast<uint8_t>(~(sign | (seg << 4) | mantissa));
}

int16_t UlawToLinear(uint8_t code)
{
    int c = ~code & 0xFF;
    int seg = (c >> 4) & 0x07;
    int v = (((c & 0x0F) << 3) + kUlawBias) << seg;
    v -= kUlawBias;
    return static_cast<int16_t>((c & 0x80) ? -v : v);
}

uint8_t LinearToAlaw(int16_t sample)
{
    int v = sample >> 3;  // 13-bit magnitude
    int mask;
    if (v >= 0) {
        mask = 0xD5;
    } else {
        mask = 0x55;
        v = -v - 1;
    }
    int seg = 0;
    for (int t = v >> 4; t > 1 && seg < 8; t >>= 1) {
        ++seg;
    }
    uint8_t code;
    if (seg >= 8) {
        code = 0x7F;
    } else {
        int mantissa = (seg < 2) ? (v >> 1) & 0x0F : (v >> seg) & 0x0F;
        code = static_cast<uint8_t>((seg << 4) | mantissa);
    }
    return static_cast<uint8_t>(code ^ mask);
}

int16_t AlawToLinear(uint8_t code)
{
    int c = code ^ 0x55;
    int seg = (c & 0x70) >> 4;
    int v = (c & 0x0F) << 4;
    if (seg == 0) {
        v += 8;
    } else {
        v = (v + 0x108) << (seg - 1);
    }
    return static_cast<int16_t>((c & 0x80) ? v : -v);
}

}  // namespace zev
