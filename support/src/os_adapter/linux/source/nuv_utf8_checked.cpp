// Validating UTF-8 conversions. Every sequence is checked byte by byte against the encoding
// table; stray continuation bytes, bytes 0xFE and 0xFF, and overlong forms are dropped one
// byte at a time, and decoding carries on after them.
#include "nuv_utf8.h"

#include "nuv_utf8_internal.h"
#include "osak_mem.h"

#include <string.h>
#include <wchar.h>

namespace {

const char kFile[] = "nuv_utf8_checked.cpp";

// One row per sequence length:
//   lead byte & mask == value  selects the row,
//   largest, smallest          bound the code points that length may carry (below smallest
//                              is an overlong form).
struct Row {
    uint32_t mask;
    uint32_t value;
    uint32_t largest;
    uint32_t smallest;
};

const Row kTable[] = {
    {0x80, 0x00, 0x7F, 0},
    {0xE0, 0xC0, 0x7FF, 0x80},
    {0xF0, 0xE0, 0xFFFF, 0x800},
    {0xF8, 0xF0, 0x1FFFFF, 0x10000},
    {0xFC, 0xF8, 0x3FFFFFF, 0x200000},
    {0xFE, 0xFC, 0x7FFFFFFF, 0x4000000},
};
constexpr int kRows = sizeof(kTable) / sizeof(kTable[0]);

// Decodes one sequence at p. Returns its length and the code point, or 0 when invalid.
// A terminator is never a continuation byte, so nothing past it is read.
int DecodeOne(const unsigned char *p, uint32_t *code)
{
    uint32_t lead = p[0];
    uint32_t value = lead;
    for (int row = 0; row < kRows; ++row) {
        const Row &r = kTable[row];
        if ((lead & r.mask) == r.value) {
            value &= r.largest;
            if (value < r.smallest) {
                return 0;
            }
            *code = value;
            return row + 1;
        }
        if (row + 1 == kRows) {
            break;
        }
        uint32_t next = p[row + 1];
        if (next < 0x80 || next > 0xBF) {
            return 0;
        }
        value = (value << 6) | (next & 0x3F);
    }
    return 0;
}

}  // namespace

extern "C" wchar_t *NUV_Utf8ToUnicodeW(const char *pcText)
{
    if (pcText == nullptr) {
        return nullptr;
    }
    wchar_t *out = nuv_utf8::AllocWideForBytes(strlen(pcText), __LINE__, kFile);
    if (out == nullptr) {
        return nullptr;
    }
    const unsigned char *p = reinterpret_cast<const unsigned char *>(pcText);
    size_t n = 0;
    while (*p != 0) {
        uint32_t code = 0;
        int len = DecodeOne(p, &code);
        if (len == 0) {
            ++p;
            continue;
        }
        out[n++] = static_cast<wchar_t>(code);
        p += len;
    }
    out[n] = 0;
    return out;
}

extern "C" char *NUV_Utf8ToUnicodeA(const char *pcText)
{
    wchar_t *wide = NUV_Utf8ToUnicodeW(pcText);
    if (wide == nullptr) {
        return nullptr;
    }
    size_t count = wcslen(wide);
    // At most four non-zero bytes per code point.
    if (count >= (UINT32_MAX - 1) / 4) {
        OSAK_MemFreeD(wide, __LINE__, kFile);
        return nullptr;
    }
    char *out = static_cast<char *>(
        OSAK_MemMallocS(static_cast<uint32_t>(count * 4 + 1), 0, __LINE__, kFile));
    if (out != nullptr) {
        size_t used = 0;
        for (size_t i = 0; i < count; ++i) {
            for (uint32_t v = static_cast<uint32_t>(wide[i]); v != 0; v >>= 8) {
                if ((v & 0xFF) != 0) {
                    out[used++] = static_cast<char>(v & 0xFF);
                }
            }
        }
        out[used] = '\0';
    }
    OSAK_MemFreeD(wide, __LINE__, kFile);
    return out;
}

extern "C" char *NUV_UnicodeToUtf8(const wchar_t *pwcText)
{
    if (pwcText == nullptr) {
        return nullptr;
    }
    size_t count = wcslen(pwcText);
    if (count >= (UINT32_MAX - 1) / 6) {
        return nullptr;
    }
    char *out = static_cast<char *>(
        OSAK_MemMallocS(static_cast<uint32_t>(count * 6 + 1), 0, __LINE__, kFile));
    if (out == nullptr) {
        return nullptr;
    }
    char *end = out;
    for (size_t i = 0; i < count; ++i) {
        uint32_t code = static_cast<uint32_t>(pwcText[i]);
        // Up to 0x7FFFFFFF every code point has its form; the plain encoder writes it.
        if (code <= 0x7FFFFFFF) {
            end = unicode_to_utf8(code, end);
        }
    }
    *end = '\0';
    return out;
}

extern "C" void NUV_StrMemFree(void *pBuf)
{
    OSAK_MemFreeD(pBuf, __LINE__, kFile);
}
