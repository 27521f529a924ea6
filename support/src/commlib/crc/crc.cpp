// CRC-16/XMODEM and the reflected CRC-32 without pre- or post-inversion.

#include "commlib_crc.h"

#include "crc_tables.h"

namespace {

constexpr commlib::Crc16Table aCrc16_tab = commlib::MakeCrc16Table();
constexpr commlib::Crc32Slices aCrc32_slices = commlib::MakeCrc32Slices();

uint16_t Crc16Update(uint16_t usCrc, const uint8_t *p, uint32_t ulLen)
{
    uint32_t c = usCrc;
    for (uint32_t i = 0; i < ulLen; i++) {
        c = ((c << 8) ^ aCrc16_tab.v[((c >> 8) ^ p[i]) & 0xFFu]) & 0xFFFFu;
    }
    return static_cast<uint16_t>(c);
}

uint32_t Crc32Byte(uint32_t c, uint8_t b)
{
    return aCrc32_slices.v[0][(c ^ b) & 0xFFu] ^ (c >> 8);
}

uint32_t LoadLe32(const uint8_t *p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

// Byte-wise this is crc = tab[(crc ^ b) & 0xFF] ^ (crc >> 8); eight bytes at a time it folds
// the running value into the first four and looks each of the eight bytes up in the slice
// that carries it to the end of the block.
uint32_t Crc32Update(uint32_t c, const uint8_t *p, uint32_t ulLen)
{
    const auto &t = aCrc32_slices.v;
    while (ulLen >= 8) {
        uint32_t lo = LoadLe32(p) ^ c;
        uint32_t hi = LoadLe32(p + 4);
        c = t[7][lo & 0xFFu] ^ t[6][(lo >> 8) & 0xFFu] ^ t[5][(lo >> 16) & 0xFFu] ^ t[4][lo >> 24] ^
            t[3][hi & 0xFFu] ^ t[2][(hi >> 8) & 0xFFu] ^ t[1][(hi >> 16) & 0xFFu] ^ t[0][hi >> 24];
        p += 8;
        ulLen -= 8;
    }
    while (ulLen-- > 0) {
        c = Crc32Byte(c, *p++);
    }
    return c;
}

}  // namespace

extern "C" {

uint32_t OSAK_CRC_16(const uint8_t *pucData, uint32_t ulLen, uint16_t *pusCrc)
{
    return OSAK_CRC_Accumulate_16(0, pucData, ulLen, pusCrc);
}

uint32_t OSAK_CRC_Accumulate_16(uint16_t usCrc, const uint8_t *pucData, uint32_t ulLen, uint16_t *pusCrc)
{
    if (pucData == nullptr || pusCrc == nullptr) {
        return OSAK_ERR_CRC16_INVALID_PARA;
    }
    *pusCrc = Crc16Update(usCrc, pucData, ulLen);
    return 0;
}

uint32_t OSAK_CRC_32(const uint8_t *pucData, uint32_t ulLen, uint32_t *pulCrc)
{
    return OSAK_CRC_Accumulate_32(0, pucData, ulLen, pulCrc);
}

uint32_t OSAK_CRC_Accumulate_32(uint32_t ulCrc, const uint8_t *pucData, uint32_t ulLen, uint32_t *pulCrc)
{
    if (pucData == nullptr || pulCrc == nullptr) {
        return OSAK_ERR_CRC_INVALID_PARA;
    }
    *pulCrc = Crc32Update(ulCrc, pucData, ulLen);
    return 0;
}

}  // extern "C"
