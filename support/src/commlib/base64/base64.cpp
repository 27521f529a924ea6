// Base64 encoder and decoder with output buffers of their own.
//
// Encoding: every 3 bytes, read as one 24-bit big-endian value, give 4 characters of the
// alphabet, one per 6 bits from the top; a last group of 2 bytes gives 3 characters and "=",
// of 1 byte 2 characters and "==". No line breaks.
//
//   byte    |   b0          |   b1          |   b2          |
//   bits    |7 6 5 4 3 2 1 0|7 6 5 4 3 2 1 0|7 6 5 4 3 2 1 0|
//   sextet  |    s0     |    s1     |    s2     |    s3     |
//
// Decoding is lenient on layout and strict on content: CR, LF, "=" and zero bytes are skipped
// wherever they stand, "-" and "_" (the URL-safe alphabet) count as "+" and "/", and any other
// character outside the alphabet refuses the whole text.

#include "commlib_base64.h"

#include <string.h>

#include "base64_size.h"
#include "nuv_os_adapter.h"

namespace {

// cb64: the alphabet of RFC 4648.
constexpr char cb64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Two characters for each 12-bit value, so that one lookup serves half a group.
struct PairTable {
    char v[4096][2];
};

constexpr PairTable MakePairTable()
{
    PairTable t{};
    for (int i = 0; i < 4096; i++) {
        t.v[i][0] = cb64[i >> 6];
        t.v[i][1] = cb64[i & 0x3F];
    }
    return t;
}

constexpr PairTable kPairs = MakePairTable();

// What the decoder makes of each byte: its sextet, or one of these two marks.
constexpr uint8_t kSkip = 0x40;
constexpr uint8_t kBad = 0x80;

struct DecodeTable {
    uint8_t v[256];
};

constexpr DecodeTable MakeDecodeTable()
{
    DecodeTable t{};
    for (int i = 0; i < 256; i++) {
        t.v[i] = kBad;
    }
    for (int i = 0; i < 64; i++) {
        t.v[static_cast<uint8_t>(cb64[i])] = static_cast<uint8_t>(i);
    }
    t.v[static_cast<uint8_t>('-')] = 62;
    t.v[static_cast<uint8_t>('_')] = 63;
    t.v[static_cast<uint8_t>('=')] = kSkip;
    t.v[static_cast<uint8_t>('\r')] = kSkip;
    t.v[static_cast<uint8_t>('\n')] = kSkip;
    t.v[0] = kSkip;
    return t;
}

constexpr DecodeTable kDecode = MakeDecodeTable();

// The same map for the fast path, one table per position in a quantum: the sextet already
// shifted to its place in the 24-bit group, or kGroupBreak for any character that is not a
// sextet (skipped or refused: the careful path decides). ORing the four entries of a quantum
// gives its three bytes, or a value above 24 bits when any of its characters needs care.
constexpr uint32_t kGroupBreak = 1u << 24;

struct GroupTable {
    uint32_t v[4][256];
};

constexpr GroupTable MakeGroupTable()
{
    GroupTable t{};
    for (int pos = 0; pos < 4; pos++) {
        for (int c = 0; c < 256; c++) {
            uint8_t v = kDecode.v[c];
            t.v[pos][c] = (v & (kSkip | kBad)) != 0 ? kGroupBreak
                                                    : static_cast<uint32_t>(v) << (18 - 6 * pos);
        }
    }
    return t;
}

constexpr GroupTable kGroup = MakeGroupTable();

// Decodes whole quanta of four sextet characters from in while they last; stops before the
// first quantum that holds any other character. Returns the characters consumed.
uint32_t DecodeGroups(const uint8_t *in, uint32_t ulLen, uint8_t **ppOut)
{
    uint8_t *o = *ppOut;
    uint32_t i = 0;
    for (; ulLen - i >= 4; i += 4) {
        uint32_t g = kGroup.v[0][in[i]] | kGroup.v[1][in[i + 1]] | kGroup.v[2][in[i + 2]] |
                     kGroup.v[3][in[i + 3]];
        if (g >= kGroupBreak) {
            break;
        }
        o[0] = static_cast<uint8_t>(g >> 16);
        o[1] = static_cast<uint8_t>(g >> 8);
        o[2] = static_cast<uint8_t>(g);
        o += 3;
    }
    *ppOut = o;
    return i;
}

inline void PutPair(uint8_t *out, uint32_t v12)
{
    out[0] = static_cast<uint8_t>(kPairs.v[v12][0]);
    out[1] = static_cast<uint8_t>(kPairs.v[v12][1]);
}

uint32_t EncodeBody(const uint8_t *in, uint32_t ulLen, uint8_t *out)
{
    uint8_t *o = out;
    uint32_t i = 0;
    for (; i + 3 <= ulLen; i += 3) {
        uint32_t v =
            static_cast<uint32_t>(in[i]) << 16 | static_cast<uint32_t>(in[i + 1]) << 8 | in[i + 2];
        PutPair(o, v >> 12);
        PutPair(o + 2, v & 0xFFFu);
        o += 4;
    }
    uint32_t ulRest = ulLen - i;
    if (ulRest != 0) {
        uint32_t v = static_cast<uint32_t>(in[i]) << 16;
        if (ulRest == 2) {
            v |= static_cast<uint32_t>(in[i + 1]) << 8;
        }
        PutPair(o, v >> 12);
        o[2] = ulRest == 2 ? static_cast<uint8_t>(cb64[(v >> 6) & 0x3F]) : '=';
        o[3] = '=';
        o += 4;
    }
    *o = 0;
    return static_cast<uint32_t>(o - out);
}

}  // namespace

extern "C" {

int32_t WQX_BASE64Encode(uint8_t *pucInput, const int32_t iLen, uint8_t **ppucOutput)
{
    if (ppucOutput == nullptr) {
        return 0;
    }
    *ppucOutput = nullptr;
    if (!commlib::Base64EncodeFits(iLen)) {
        return 0;
    }
    auto *pucOut = static_cast<uint8_t *>(OSAK_MemMallocD(
        static_cast<uint32_t>(commlib::Base64EncodeCapacity(static_cast<uint64_t>(iLen))), __LINE__,
        __FILE__));
    if (pucOut == nullptr) {
        return 0;
    }
    if (pucInput == nullptr || iLen == 0) {
        OSAK_MemFreeD(pucOut, __LINE__, __FILE__);
        return 0;
    }
    *ppucOutput = pucOut;
    return static_cast<int32_t>(EncodeBody(pucInput, static_cast<uint32_t>(iLen), pucOut));
}

int32_t WQX_BASE64Decode(uint8_t *pucInput, const int32_t iLen, uint8_t **ppucOutput)
{
    if (ppucOutput == nullptr) {
        return 0;
    }
    *ppucOutput = nullptr;
    if (pucInput == nullptr || iLen <= 0) {
        return 0;
    }
    auto *pucOut = static_cast<uint8_t *>(OSAK_MemMallocD(
        static_cast<uint32_t>(commlib::Base64DecodeCapacity(static_cast<uint64_t>(iLen))), __LINE__,
        __FILE__));
    if (pucOut == nullptr) {
        return 0;
    }
    uint8_t *o = pucOut;
    uint32_t ulQuantum = 0;  // sextets gathered, high first
    int iCount = 0;          // significant characters in the quantum
    const auto ulLen = static_cast<uint32_t>(iLen);
    for (uint32_t i = 0; i < ulLen; i++) {
        if (iCount == 0) {
            // Between quanta: runs of plain quanta go four characters at a time.
            i += DecodeGroups(pucInput + i, ulLen - i, &o);
            if (i == ulLen) {
                break;
            }
        }
        uint8_t v = kDecode.v[pucInput[i]];
        if (v == kSkip) {
            continue;
        }
        if (v == kBad) {
            OSAK_MemFreeD(pucOut, __LINE__, __FILE__);
            return 0;
        }
        ulQuantum = ulQuantum << 6 | v;
        if (++iCount == 4) {
            o[0] = static_cast<uint8_t>(ulQuantum >> 16);
            o[1] = static_cast<uint8_t>(ulQuantum >> 8);
            o[2] = static_cast<uint8_t>(ulQuantum);
            o += 3;
            ulQuantum = 0;
            iCount = 0;
        }
    }
    // A quantum of n significant characters gives n - 1 bytes; the missing sextets are zero.
    if (iCount > 1) {
        ulQuantum <<= 6 * (4 - iCount);
        o[0] = static_cast<uint8_t>(ulQuantum >> 16);
        if (iCount == 3) {
            o[1] = static_cast<uint8_t>(ulQuantum >> 8);
        }
        o += iCount - 1;
    }
    *o = 0;
    *ppucOutput = pucOut;
    return static_cast<int32_t>(o - pucOut);
}

void WQX_BASE64Free(uint8_t **ppucBuffer)
{
    if (ppucBuffer == nullptr) {
        return;
    }
    OSAK_MemFreeSetNullD(reinterpret_cast<void **>(ppucBuffer), __LINE__, __FILE__);
}

}  // extern "C"
