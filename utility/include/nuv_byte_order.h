#ifndef NUV_BYTE_ORDER_H_
#define NUV_BYTE_ORDER_H_

// Big-endian (network order) fields of packets: the RTP, RTCP and keep-alive code reads and
// writes its 16- and 32-bit fields through these, whatever the host's own order. The caller has
// checked that the 2 or 4 bytes lie within the packet.

#include <stdint.h>

inline uint16_t nuv_get_be16(const uint8_t *pucBuf)
{
    return static_cast<uint16_t>(pucBuf[0] << 8 | pucBuf[1]);
}

inline uint32_t nuv_get_be32(const uint8_t *pucBuf)
{
    return static_cast<uint32_t>(pucBuf[0]) << 24 | static_cast<uint32_t>(pucBuf[1]) << 16 |
           static_cast<uint32_t>(pucBuf[2]) << 8 | pucBuf[3];
}

inline void nuv_put_be16(uint8_t *pucBuf, uint16_t usValue)
{
    pucBuf[0] = static_cast<uint8_t>(usValue >> 8);
    pucBuf[1] = static_cast<uint8_t>(usValue);
}

inline void nuv_put_be32(uint8_t *pucBuf, uint32_t uiValue)
{
    pucBuf[0] = static_cast<uint8_t>(uiValue >> 24);
    pucBuf[1] = static_cast<uint8_t>(uiValue >> 16);
    pucBuf[2] = static_cast<uint8_t>(uiValue >> 8);
    pucBuf[3] = static_cast<uint8_t>(uiValue);
}

#endif
