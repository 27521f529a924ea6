#ifndef COMMLIB_BASE64_SIZE_H_
#define COMMLIB_BASE64_SIZE_H_

// Buffer sizes of the base64 functions, in 64 bits: in 32-bit signed arithmetic 4 x length
// overflows from a length of 512 MiB on, and 3 x length from 683 MiB on.

#include <stdint.h>

namespace commlib {

// Characters the encoder writes for n bytes (before the terminating zero).
constexpr uint64_t Base64EncodedChars(uint64_t n)
{
    return (n + 2) / 3 * 4;
}

// The encoder's buffer: (4 x n) / 3 + 5 bytes, room for the characters and the zero.
constexpr uint64_t Base64EncodeCapacity(uint64_t n)
{
    return n * 4 / 3 + 5;
}

// The decoder's buffer: (3 x n) / 4 + 4 bytes, room for the bytes and the zero.
constexpr uint64_t Base64DecodeCapacity(uint64_t n)
{
    return n * 3 / 4 + 4;
}

// The encoder returns its character count as an int32: longer inputs are refused.
constexpr bool Base64EncodeFits(int64_t n)
{
    return n >= 0 && Base64EncodedChars(static_cast<uint64_t>(n)) <= INT32_MAX;
}

}  // namespace commlib

#endif
