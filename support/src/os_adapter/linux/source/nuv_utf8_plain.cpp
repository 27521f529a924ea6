// UTF-8 by the lead byte alone: the quick family that sizes and converts without validating.
// It accepts the six-byte form (code points up to 0x7FFFFFFF) and never reads past a
// terminator, even when the last sequence of a text is cut short.
#include "nuv_utf8.h"

#include "nuv_utf8_internal.h"
#include "osak_mem.h"

#include <string.h>

namespace {

const char kFile[] = "nuv_utf8_plain.cpp";

// Value bits of a lead byte by sequence length (index 1..6).
const unsigned char kLeadBits[7] = {0, 0xFF, 0x1F, 0x0F, 0x07, 0x03, 0x01};
// Marker bits of a lead byte by sequence length.
const unsigned char kLeadMark[7] = {0, 0x00, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC};

int LengthOfCode(uint32_t code)
{
    if (code <= 0x7F) {
        return 1;
    }
    if (code <= 0x7FF) {
        return 2;
    }
    if (code <= 0xFFFF) {
        return 3;
    }
    if (code <= 0x1FFFFF) {
        return 4;
    }
    if (code <= 0x3FFFFFF) {
        return 5;
    }
    return 6;
}

}  // namespace

extern "C" int utf8_to_unicode(const char *pcText, int32_t *piCode)
{
    if (pcText == nullptr || piCode == nullptr) {
        return 0;
    }
    const unsigned char *p = reinterpret_cast<const unsigned char *>(pcText);
    int len = nuv_utf8::LengthOfLead(p[0]);
    uint32_t value = p[0] & kLeadBits[len];
    for (int i = 1; i < len; ++i) {
        if (p[i] == 0) {
            // Cut short by the terminator: the lead byte stands alone.
            *piCode = p[0];
            return 1;
        }
        value = (value << 6) | (p[i] & 0x3Fu);
    }
    *piCode = static_cast<int32_t>(value);
    return len;
}

extern "C" char *unicode_to_utf8(uint32_t uiCode, char *pcOut)
{
    if (pcOut == nullptr) {
        return nullptr;
    }
    int len = LengthOfCode(uiCode);
    unsigned char *out = reinterpret_cast<unsigned char *>(pcOut);
    if (len == 1) {
        out[0] = static_cast<unsigned char>(uiCode);
        return pcOut + 1;
    }
    out[0] = static_cast<unsigned char>(kLeadMark[len] | (uiCode >> (6 * (len - 1))));
    for (int i = 1; i < len; ++i) {
        out[i] = static_cast<unsigned char>(0x80u | ((uiCode >> (6 * (len - 1 - i))) & 0x3Fu));
    }
    return pcOut + len;
}

extern "C" uint32_t get_unicode_strlen(const char *pcText)
{
    if (pcText == nullptr) {
        return 0;
    }
    const unsigned char *p = reinterpret_cast<const unsigned char *>(pcText);
    uint32_t count = 0;
    while (*p != 0) {
        unsigned char b = *p++;
        int skip = 0;
        if (b >= 0xC0 && b <= 0xDF) {
            count += 1;
            skip = 1;
        } else if (b >= 0xE0 && b <= 0xEF) {
            count += 2;
            skip = 2;
        } else if (b >= 0xF0 && b <= 0xF7) {
            count += 2;
            skip = 3;
        } else {
            count += 1;
        }
        for (; skip > 0 && *p != 0; --skip) {
            ++p;
        }
    }
    return count;
}

extern "C" wchar_t *utf8Str_to_unicodeStr(const char *pcText)
{
    if (pcText == nullptr || pcText[0] == '\0' || get_unicode_strlen(pcText) == 0) {
        return nullptr;
    }
    // Sized by bytes: a text whose last sequence is cut decodes to more code points than its
    // weighted count, never to more than its bytes.
    wchar_t *out = nuv_utf8::AllocWideForBytes(strlen(pcText), __LINE__, kFile);
    if (out == nullptr) {
        return nullptr;
    }
    size_t n = 0;
    for (const char *p = pcText; *p != '\0';) {
        int32_t code = 0;
        p += utf8_to_unicode(p, &code);
        out[n++] = static_cast<wchar_t>(code);
    }
    out[n] = 0;
    return out;
}

extern "C" uint32_t get_utf8_strlen(const wchar_t *pwcText)
{
    if (pwcText == nullptr) {
        return 0;
    }
    uint32_t total = 0;
    for (const wchar_t *p = pwcText; *p != 0; ++p) {
        total += static_cast<uint32_t>(LengthOfCode(static_cast<uint32_t>(*p)));
    }
    return total;
}

extern "C" char *unicodeStr_to_utf8Str(const wchar_t *pwcText)
{
    if (pwcText == nullptr || pwcText[0] == 0) {
        return nullptr;
    }
    uint64_t size = static_cast<uint64_t>(get_utf8_strlen(pwcText)) + 1;
    if (size > UINT32_MAX) {
        return nullptr;
    }
    char *out =
        static_cast<char *>(OSAK_MemMallocS(static_cast<uint32_t>(size), 0, __LINE__, kFile));
    if (out == nullptr) {
        return nullptr;
    }
    size_t used = 0;
    for (const wchar_t *p = pwcText; *p != 0; ++p) {
        char scratch[8];
        char *end = unicode_to_utf8(static_cast<uint32_t>(*p), scratch);
        size_t n = static_cast<size_t>(end - scratch);
        if (n == 0 || used + n + 1 > size) {
            break;
        }
        memcpy(out + used, scratch, n);
        used += n;
    }
    out[used] = '\0';
    return out;
}
