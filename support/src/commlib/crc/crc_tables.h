#ifndef COMMLIB_CRC_TABLES_H_
#define COMMLIB_CRC_TABLES_H_

// The CRC tables, computed by the compiler from their polynomials.

#include <stdint.h>

namespace commlib {

// aCrc16_tab: MSB-first table of the polynomial 0x1021.
struct Crc16Table {
    uint16_t v[256];
};

constexpr Crc16Table MakeCrc16Table()
{
    Crc16Table t{};
    for (uint32_t i = 0; i < 256; i++) {
        uint32_t c = i << 8;
        for (int k = 0; k < 8; k++) {
            c = (c & 0x8000u) != 0 ? (c << 1) ^ 0x1021u : c << 1;
        }
        t.v[i] = static_cast<uint16_t>(c);
    }
    return t;
}

// aCrc32_tab is slice 0: the LSB-first (reflected) table of 0x04C11DB7, i.e. of 0xEDB88320.
// Slice k advances a byte that lies k further bytes ahead, so sixteen bytes can be folded in
// one step with the same result as sixteen single-byte steps.
constexpr int kCrc32Slices = 16;

struct Crc32Slices {
    uint32_t v[kCrc32Slices][256];
};

constexpr Crc32Slices MakeCrc32Slices()
{
    Crc32Slices t{};
    for (uint32_t i = 0; i < 256; i++) {
        uint32_t c = i;
        for (int k = 0; k < 8; k++) {
            c = (c & 1u) != 0 ? (c >> 1) ^ 0xEDB88320u : c >> 1;
        }
        t.v[0][i] = c;
    }
    for (uint32_t i = 0; i < 256; i++) {
        for (int s = 1; s < kCrc32Slices; s++) {
            uint32_t prev = t.v[s - 1][i];
            t.v[s][i] = (prev >> 8) ^ t.v[0][prev & 0xFFu];
        }
    }
    return t;
}

}  // namespace commlib

#endif
