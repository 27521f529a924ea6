#ifndef XML_ALLOC_SIZE_H_
#define XML_ALLOC_SIZE_H_

/* Byte counts of the library's allocations. Every sum (n + 1) and product (n * k) is formed in
 * 64 bits and handed to an allocation hook only when it fits the hook's size type and size_t:
 * on a 32-bit target unsigned long has 32 bits, and a capacity of 0xFFFFFFFF plus its
 * terminating zero would wrap to a request of 0 bytes. A count that does not fit is refused
 * as a failed allocation. The size type is a parameter so that the 32-bit rule is checked on
 * every build. */

#include <stdint.h>

#include <limits>

/* ullBytes as a SizeT; false when it does not fit SizeT or size_t. */
template <typename SizeT>
inline bool xmlAllocBytes(uint64_t ullBytes, SizeT *pBytes)
{
    if (ullBytes > static_cast<uint64_t>(std::numeric_limits<SizeT>::max()) ||
        ullBytes > static_cast<uint64_t>(SIZE_MAX)) {
        return false;
    }
    *pBytes = static_cast<SizeT>(ullBytes);
    return true;
}

/* ullCount x ullEach + ullExtra, false when it overflows even 64 bits. */
inline bool xmlBytesOf(uint64_t ullCount, uint64_t ullEach, uint64_t ullExtra, uint64_t *pBytes)
{
    uint64_t ullProduct = 0;
    return !__builtin_mul_overflow(ullCount, ullEach, &ullProduct) &&
           !__builtin_add_overflow(ullProduct, ullExtra, pBytes);
}

#endif
