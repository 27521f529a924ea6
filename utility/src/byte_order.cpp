// Byte order helpers of the RTCP, SRTP and keep-alive code, and the 16-bit random seed.

#include "nuv_mask_keyword.h"

#include "nuv_byte_order.h"

#include <stdlib.h>

std::atomic<int> g_byteEndianType{0};

extern "C" {

int MVcheckCPUendian(void)
{
    return 0;
}

uint32_t MVhtonl(uint32_t uiValue)
{
    return __builtin_bswap32(uiValue);
}

uint32_t MVntohl(uint32_t uiValue)
{
    return __builtin_bswap32(uiValue);
}

uint16_t MVhtons(uint16_t usValue)
{
    return __builtin_bswap16(usValue);
}

uint16_t MVntohs(uint16_t usValue)
{
    return __builtin_bswap16(usValue);
}

void assignUWord16ToBuf(uint8_t *pucBuf, uint16_t usValue)
{
    nuv_put_be16(pucBuf, usValue);
}

void assignUWord32ToBuf(uint8_t *pucBuf, uint32_t uiValue)
{
    nuv_put_be32(pucBuf, uiValue);
}

uint16_t getRandom(void)
{
    return static_cast<uint16_t>(lrand48() & 0xFFFF);
}

void ByteStreamSwap(void *pBuf, int iLength)
{
    int type = g_byteEndianType.load(std::memory_order_relaxed);
    if (type != 0 && type != 1) {
        return;
    }
    if (type == 0) {
        g_byteEndianType.store(1, std::memory_order_relaxed);
    }
    if (pBuf == nullptr) {
        return;
    }
    auto *p = static_cast<uint8_t *>(pBuf);
    for (int i = 0, j = iLength - 1; i < j; i++, j--) {
        uint8_t t = p[i];
        p[i] = p[j];
        p[j] = t;
    }
}

}  // extern "C"
