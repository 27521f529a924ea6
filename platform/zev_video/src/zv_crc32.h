#ifndef ZV_CRC32_H_
#define ZV_CRC32_H_

// CRC-32 of IEEE 802.3 (reflected polynomial 0xEDB88320, preset and final inversion of all
// bits), the check value of pictures and coded frames. Crc32Update continues a CRC: start with
// 0, feed the bytes in any number of pieces.

#include <cstddef>
#include <cstdint>

namespace zv {

uint32_t Crc32Update(uint32_t crc, const uint8_t *data, size_t len);

inline uint32_t Crc32(const uint8_t *data, size_t len)
{
    return Crc32Update(0, data, len);
}

}  // namespace zv

#endif
