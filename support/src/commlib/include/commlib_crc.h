#ifndef COMMLIB_CRC_H_
#define COMMLIB_CRC_H_

/* CRC-16 (polynomial 0x1021, MSB first, start 0, no final XOR: CRC-16/XMODEM) and CRC-32
 * (reflected polynomial 0xEDB88320, start 0, no final XOR). The Accumulate forms continue
 * from a running value, so CRC(a + b) = Accumulate(CRC(a), b).
 * Note the CRC-32 here is NOT the IEEE 802.3 / zlib value: that one starts from all ones and
 * inverts the result (zlib's crc32(0, p, n) == ~OSAK_CRC_Accumulate_32(0xFFFFFFFF, p, n)). */

#include <stdint.h>

#include "commlib_export.h"

#ifdef __cplusplus
extern "C" {
#endif

enum osakCRC16_ErrCode { OSAK_ERR_CRC16_INVALID_PARA = 10, OSAK_ERR_CRC16_BUTT = 100 };

enum osakCRC_ErrCode { OSAK_ERR_CRC_INVALID_PARA = 10, OSAK_ERR_CRC_BUTT = 100 };

/* A null data pointer is refused even for length 0; the result is then left untouched. */
NUV_COMMLIB_API uint32_t OSAK_CRC_16(const uint8_t *pucData, uint32_t ulLen, uint16_t *pusCrc);
NUV_COMMLIB_API uint32_t OSAK_CRC_Accumulate_16(uint16_t usCrc, const uint8_t *pucData,
                                                uint32_t ulLen, uint16_t *pusCrc);
NUV_COMMLIB_API uint32_t OSAK_CRC_32(const uint8_t *pucData, uint32_t ulLen, uint32_t *pulCrc);
NUV_COMMLIB_API uint32_t OSAK_CRC_Accumulate_32(uint32_t ulCrc, const uint8_t *pucData,
                                                uint32_t ulLen, uint32_t *pulCrc);

#ifdef __cplusplus
}
#endif

#endif
