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
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// Byte-wise this is crc = tab[(crc ^ b) & 0xFF] ^ (crc >> 8); sixteen bytes at a time it
// folds the running value into the first four and looks each byte up in the slice that
// carries it to the end of the block.
uint32_t Crc32Update(uint32_t c, const uint8_t *p, uint32_t ulLen)
{
    const auto &t = aCrc32_slices.v;
    while (ulLen >= 16) {
        uint32_t w0 = LoadLe32(p) ^ c;
        uint32_t w1 = LoadLe32(p + 4);
        uint32_t w2 = LoadLe32(p + 8);
        uint32_t w3 = LoadLe32(p + 12);
        c = t[15][w0 & 0xFFu] ^ t[14][(w0 >> 8) & 0xFFu] ^ t[13][(w0 >> 16) & 0xFFu] ^
            t[12][w0 >> 24] ^ t[11][w1 & 0xFFu] ^ t[10][(w1 >> 8) & 0xFFu] ^
            t[9][(w1 >> 16) & 0xFFu] ^ t[8][w1 >> 24] ^ t[7][w2 & 0xFFu] ^ t[6][(w2 >> 8) & 0xFFu] ^
            t[5][(w2 >> 16) & 0xFFu] ^ t[4][w2 >> 24] ^ t[3][w3 & 0xFFu] ^ t[2][(w3 >> 8) & 0xFFu] ^
            t[1][(w3 >> 16) & 0xFFu] ^ t[0][w3 >> 24];
        p += 16;
        ulLen -= 16;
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

uint32_t OSAK_CRC_Accumulate_16(uint16_t usCrc, const uint8_t *pucData, uint32_t ulLen,
                                uint16_t *pusCrc)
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

uint32_t OSAK_CRC_Accumulate_32(uint32_t ulCrc, const uint8_t *pucData, uint32_t ulLen,
                                uint32_t *pulCrc)
{
    if (pucData == nullptr || pulCrc == nullptr) {
        return OSAK_ERR_CRC_INVALID_PARA;
    }
    *pulCrc = Crc32Update(ulCrc, pucData, ulLen);
    return 0;
}

}  // extern "C"
