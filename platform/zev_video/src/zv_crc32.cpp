#include "zv_crc32.h"

#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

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

#if defined(__x86_64__)
// Folding with carry-less multiplication (the method of Intel's paper "Fast CRC Computation
// for Generic Polynomials Using PCLMULQDQ"): four 128-bit lanes are folded forward 512 bits at
// a time, then into one lane, then reduced to 32 bits by Barrett's method. The constants are
// powers of x modulo the reflected polynomial:
//   k1 = x^(4*128+32) mod P << 1, k2 = x^(4*128-32) mod P << 1 (fold by 512 bits),
//   k3 = x^(128+32) mod P << 1,   k4 = x^(128-32) mod P << 1   (fold by 128 bits),
//   k5 = x^64 mod P << 1 (96 to 64 bits), P' = 0x1DB710641, mu = x^64 / P (reflected).
#define ZV_PCLMUL __attribute__((target("pclmul,sse4.1")))

ZV_PCLMUL inline __m128i Load(const uint8_t *p)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
}

// x times the two halves of k, added to the next 128 bits.
ZV_PCLMUL inline __m128i Fold(__m128i x, __m128i k, __m128i next)
{
    __m128i lo = _mm_clmulepi64_si128(x, k, 0x00);
    __m128i hi = _mm_clmulepi64_si128(x, k, 0x11);
    return _mm_xor_si128(_mm_xor_si128(hi, lo), next);
}

// Takes the inverted register, len >= 64 and a multiple of 16; returns the inverted register.
ZV_PCLMUL uint32_t FoldPclmul(uint32_t c, const uint8_t *buf, size_t len)
{
    const __m128i k1k2 = _mm_set_epi64x(0x01c6e41596, 0x0154442bd4);
    const __m128i k3k4 = _mm_set_epi64x(0x00ccaa009e, 0x01751997d0);
    const __m128i k5 = _mm_set_epi64x(0, 0x0163cd6124);
    const __m128i poly = _mm_set_epi64x(0x01f7011641, 0x01db710641);
    const __m128i low32 = _mm_setr_epi32(~0, 0, ~0, 0);
    __m128i x1 = _mm_xor_si128(Load(buf), _mm_cvtsi32_si128(static_cast<int>(c)));
    __m128i x2 = Load(buf + 16);
    __m128i x3 = Load(buf + 32);
    __m128i x4 = Load(buf + 48);
    buf += 64;
    len -= 64;
    while (len >= 64) {
        x1 = Fold(x1, k1k2, Load(buf));
        x2 = Fold(x2, k1k2, Load(buf + 16));
        x3 = Fold(x3, k1k2, Load(buf + 32));
        x4 = Fold(x4, k1k2, Load(buf + 48));
        buf += 64;
        len -= 64;
    }
    x1 = Fold(x1, k3k4, x2);
    x1 = Fold(x1, k3k4, x3);
    x1 = Fold(x1, k3k4, x4);
    while (len >= 16) {
        x1 = Fold(x1, k3k4, Load(buf));
        buf += 16;
        len -= 16;
    }
    // 128 to 64 bits.
    __m128i t = _mm_clmulepi64_si128(x1, k3k4, 0x10);
    x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), t);
    // 64 to 32 bits.
    t = _mm_srli_si128(x1, 4);
    x1 = _mm_clmulepi64_si128(_mm_and_si128(x1, low32), k5, 0x00);
    x1 = _mm_xor_si128(x1, t);
    // Barrett reduction.
    t = _mm_clmulepi64_si128(_mm_and_si128(x1, low32), poly, 0x10);
    t = _mm_clmulepi64_si128(_mm_and_si128(t, low32), poly, 0x00);
    x1 = _mm_xor_si128(x1, t);
    return static_cast<uint32_t>(_mm_extract_epi32(x1, 1));
}

bool HavePclmul()
{
    static const bool have = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
    return have;
}
#endif

}  // namespace

uint32_t Crc32Update(uint32_t crc, const uint8_t *data, size_t len)
{
    const Tables &tb = Table();
    uint32_t c = ~crc;
#if defined(__x86_64__)
    if (len >= 64 && HavePclmul()) {
        const size_t bulk = len & ~static_cast<size_t>(15);
        c = FoldPclmul(c, data, bulk);
        data += bulk;
        len -= bulk;
    }
#endif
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
