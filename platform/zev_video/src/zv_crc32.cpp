#include "zv_crc32.h"

#include <cstring>

namespace zv {
namespace {

// Eight tables of 256 entries: table k gives the CRC of a byte followed by k zero bytes, so the
// loop consumes eight bytes per step ("slicing by eight").
struct Tables {
    uint32_t t[8][256];
    Tables()
    {
        for (uint32_t i = 0; i < 256; i++) {
            uint32_t c = i;
            for (int k = 0; k < 8; k++) {
                c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
            }
            t[0][i] = c;
        }
        for (uint32_t i = 0; i < 256; i++) {
            for (int k = 1; k < 8; k++) {
                t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
            }
        }
    }
};

const Tables &Table()
{
    static const Tables tables;
    return tables;
}

}  // namespace

uint32_t Crc32Update(uint32_t crc, const uint8_t *data, size_t len)
{
    const Tables &tb = Table();
    uint32_t c = ~crc;
    while (len > 0 && (reinterpret_cast<uintptr_t>(data) & 7) != 0) {
        c = (c >> 8) ^ tb.t[0][(c ^ *data++) & 0xFF];
        len--;
    }
    while (len >= 8) {
        uint32_t lo;
        uint32_t hi;
        memcpy(&lo, data, 4);
        memcpy(&hi, data + 4, 4);
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
        lo = __builtin_bswap32(lo);
        hi = __builtin_bswap32(hi);
#endif
        lo ^= c;
        c = tb.t[7][lo & 0xFF] ^ tb.t[6][(lo >> 8) & 0xFF] ^ tb.t[5][(lo >> 16) & 0xFF] ^
            tb.t[4][lo >> 24] ^ tb.t[3][hi & 0xFF] ^ tb.t[2][(hi >> 8) & 0xFF] ^
            tb.t[1][(hi >> 16) & 0xFF] ^ tb.t[0][hi >> 24];
        data += 8;
        len -= 8;
    }
    while (len > 0) {
        c = (c >> 8) ^ tb.t[0][(c ^ *data++) & 0xFF];
        len--;
    }
    return ~c;
}

}  // namespace zv
