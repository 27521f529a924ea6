// MD5 message digest, RFC 1321. Blocks are transformed straight from the caller's input
// whenever no incomplete block is pending; only the tail of an update is copied.

#include "commlib_md5.h"

#include <string.h>

static_assert(sizeof(MD5_S_CTX) == 88, "context layout");

namespace {

// 0x80 then zeros: the padding that ends every message.
const uint8_t PADDING[64] = {0x80};

inline uint32_t Rotl(uint32_t x, int s)
{
    return (x << s) | (x >> (32 - s));
}

// The four auxiliary functions, in forms with one operation fewer than the RFC's text
// (same truth tables).
inline uint32_t F(uint32_t x, uint32_t y, uint32_t z)
{
    return z ^ (x & (y ^ z));
}

inline uint32_t G(uint32_t x, uint32_t y, uint32_t z)
{
    return y ^ (z & (x ^ y));
}

inline uint32_t H(uint32_t x, uint32_t y, uint32_t z)
{
    return x ^ y ^ z;
}

inline uint32_t I(uint32_t x, uint32_t y, uint32_t z)
{
    return y ^ (x | ~z);
}

template <uint32_t (*Fn)(uint32_t, uint32_t, uint32_t)>
inline void Step(uint32_t &a, uint32_t b, uint32_t c, uint32_t d, uint32_t x, int s, uint32_t t)
{
    a = b + Rotl(a + Fn(b, c, d) + x + t, s);
}

inline uint32_t LoadLe32(const uint8_t *p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

inline void StoreLe32(uint8_t *p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

// One 64-byte block; the step constants are the RFC's T[i] = floor(2^32 * |sin(i)|).
void Transform(uint32_t state[4], const uint8_t *block)
{
    uint32_t x[16];
    for (int i = 0; i < 16; i++) {
        x[i] = LoadLe32(block + 4 * i);
    }
    uint32_t a = state[0];
    uint32_t b = state[1];
    uint32_t c = state[2];
    uint32_t d = state[3];

    // Round 1
    Step<F>(a, b, c, d, x[0], 7, 0xd76aa478);
    Step<F>(d, a, b, c, x[1], 12, 0xe8c7b756);
    Step<F>(c, d, a, b, x[2], 17, 0x242070db);
    Step<F>(b, c, d, a, x[3], 22, 0xc1bdceee);
    Step<F>(a, b, c, d, x[4], 7, 0xf57c0faf);
    Step<F>(d, a, b, c, x[5], 12, 0x4787c62a);
    Step<F>(c, d, a, b, x[6], 17, 0xa8304613);
    Step<F>(b, c, d, a, x[7], 22, 0xfd469501);
    Step<F>(a, b, c, d, x[8], 7, 0x698098d8);
    Step<F>(d, a, b, c, x[9], 12, 0x8b44f7af);
    Step<F>(c, d, a, b, x[10], 17, 0xffff5bb1);
    Step<F>(b, c, d, a, x[11], 22, 0x895cd7be);
    Step<F>(a, b, c, d, x[12], 7, 0x6b901122);
    Step<F>(d, a, b, c, x[13], 12, 0xfd987193);
    Step<F>(c, d, a, b, x[14], 17, 0xa679438e);
    Step<F>(b, c, d, a, x[15], 22, 0x49b40821);

    // Round 2
    Step<G>(a, b, c, d, x[1], 5, 0xf61e2562);
    Step<G>(d, a, b, c, x[6], 9, 0xc040b340);
    Step<G>(c, d, a, b, x[11], 14, 0x265e5a51);
    Step<G>(b, c, d, a, x[0], 20, 0xe9b6c7aa);
    Step<G>(a, b, c, d, x[5], 5, 0xd62f105d);
    Step<G>(d, a, b, c, x[10], 9, 0x02441453);
    Step<G>(c, d, a, b, x[15], 14, 0xd8a1e681);
    Step<G>(b, c, d, a, x[4], 20, 0xe7d3fbc8);
    Step<G>(a, b, c, d, x[9], 5, 0x21e1cde6);
    Step<G>(d, a, b, c, x[14], 9, 0xc33707d6);
    Step<G>(c, d, a, b, x[3], 14, 0xf4d50d87);
    Step<G>(b, c, d, a, x[8], 20, 0x455a14ed);
    Step<G>(a, b, c, d, x[13], 5, 0xa9e3e905);
    Step<G>(d, a, b, c, x[2], 9, 0xfcefa3f8);
    Step<G>(c, d, a, b, x[7], 14, 0x676f02d9);
    Step<G>(b, c, d, a, x[12], 20, 0x8d2a4c8a);

    // Round 3
    Step<H>(a, b, c, d, x[5], 4, 0xfffa3942);
    Step<H>(d, a, b, c, x[8], 11, 0x8771f681);
    Step<H>(c, d, a, b, x[11], 16, 0x6d9d6122);
    Step<H>(b, c, d, a, x[14], 23, 0xfde5380c);
    Step<H>(a, b, c, d, x[1], 4, 0xa4beea44);
    Step<H>(d, a, b, c, x[4], 11, 0x4bdecfa9);
    Step<H>(c, d, a, b, x[7], 16, 0xf6bb4b60);
    Step<H>(b, c, d, a, x[10], 23, 0xbebfbc70);
    Step<H>(a, b, c, d, x[13], 4, 0x289b7ec6);
    Step<H>(d, a, b, c, x[0], 11, 0xeaa127fa);
    Step<H>(c, d, a, b, x[3], 16, 0xd4ef3085);
    Step<H>(b, c, d, a, x[6], 23, 0x04881d05);
    Step<H>(a, b, c, d, x[9], 4, 0xd9d4d039);
    Step<H>(d, a, b, c, x[12], 11, 0xe6db99e5);
    Step<H>(c, d, a, b, x[15], 16, 0x1fa27cf8);
    Step<H>(b, c, d, a, x[2], 23, 0xc4ac5665);

    // Round 4
    Step<I>(a, b, c, d, x[0], 6, 0xf4292244);
    Step<I>(d, a, b, c, x[7], 10, 0x432aff97);
    Step<I>(c, d, a, b, x[14], 15, 0xab9423a7);
    Step<I>(b, c, d, a, x[5], 21, 0xfc93a039);
    Step<I>(a, b, c, d, x[12], 6, 0x655b59c3);
    Step<I>(d, a, b, c, x[3], 10, 0x8f0ccc92);
    Step<I>(c, d, a, b, x[10], 15, 0xffeff47d);
    Step<I>(b, c, d, a, x[1], 21, 0x85845dd1);
    Step<I>(a, b, c, d, x[8], 6, 0x6fa87e4f);
    Step<I>(d, a, b, c, x[15], 10, 0xfe2ce6e0);
    Step<I>(c, d, a, b, x[6], 15, 0xa3014314);
    Step<I>(b, c, d, a, x[13], 21, 0x4e0811a1);
    Step<I>(a, b, c, d, x[4], 6, 0xf7537e82);
    Step<I>(d, a, b, c, x[11], 10, 0xbd3af235);
    Step<I>(c, d, a, b, x[2], 15, 0x2ad7d2bb);
    Step<I>(b, c, d, a, x[9], 21, 0xeb86d391);

    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

}  // namespace

extern "C" {

void OSAK_MD5_Init(MD5_S_CTX *pstCtx)
{
    if (pstCtx == nullptr) {
        return;
    }
    pstCtx->count[0] = 0;
    pstCtx->count[1] = 0;
    pstCtx->state[0] = 0x67452301;
    pstCtx->state[1] = 0xefcdab89;
    pstCtx->state[2] = 0x98badcfe;
    pstCtx->state[3] = 0x10325476;
}

void OSAK_MD5_Update(MD5_S_CTX *pstCtx, const uint8_t *pucInput, unsigned int uiLen)
{
    if (pstCtx == nullptr || pucInput == nullptr || uiLen == 0) {
        return;
    }
    uint32_t ulPending = (pstCtx->count[0] >> 3) & 0x3Fu;
    // 64-bit bit count kept as two words, low first.
    uint64_t ullBits = (static_cast<uint64_t>(pstCtx->count[1]) << 32 | pstCtx->count[0]) +
                       (static_cast<uint64_t>(uiLen) << 3);
    pstCtx->count[0] = static_cast<uint32_t>(ullBits);
    pstCtx->count[1] = static_cast<uint32_t>(ullBits >> 32);

    uint32_t ulRoom = 64 - ulPending;
    uint32_t i = 0;
    if (uiLen >= ulRoom) {
        memcpy(&pstCtx->buffer[ulPending], pucInput, ulRoom);
        Transform(pstCtx->state, pstCtx->buffer);
        // Compared as what is left: i + 63 would wrap for lengths within 64 of 2^32.
        for (i = ulRoom; uiLen - i >= 64; i += 64) {
            Transform(pstCtx->state, &pucInput[i]);
        }
        ulPending = 0;
    }
    memcpy(&pstCtx->buffer[ulPending], &pucInput[i], uiLen - i);
}

void OSAK_MD5_Final(uint8_t aucDigest[16], MD5_S_CTX *pstCtx)
{
    if (aucDigest == nullptr || pstCtx == nullptr) {
        return;
    }
    uint8_t aucBits[8];
    StoreLe32(aucBits, pstCtx->count[0]);
    StoreLe32(aucBits + 4, pstCtx->count[1]);
    // Pad to 56 bytes modulo 64, then the 64-bit length.
    uint32_t ulPending = (pstCtx->count[0] >> 3) & 0x3Fu;
    uint32_t ulPadLen = ulPending < 56 ? 56 - ulPending : 120 - ulPending;
    OSAK_MD5_Update(pstCtx, PADDING, ulPadLen);
    OSAK_MD5_Update(pstCtx, aucBits, 8);
    for (int k = 0; k < 4; k++) {
        StoreLe32(aucDigest + 4 * k, pstCtx->state[k]);
    }
    // Nothing of the message may stay behind in the context.
    memset(pstCtx, 0, sizeof(*pstCtx));
}

}  // extern "C"
