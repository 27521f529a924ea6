/* UTF-8 and the character classes of XML 1.0 (fifth edition): which characters a document
 * may hold and which may form names. */

#include "xml_internal.h"

namespace {

struct xmlRange {
    uint32_t lo;
    uint32_t hi;
};

/* NameStartChar without ':' (handled apart, since prefixes may not hold it). */
const xmlRange kNameStart[] = {
    {'A', 'Z'},       {'_', '_'},       {'a', 'z'},       {0xC0, 0xD6},     {0xD8, 0xF6},
    {0xF8, 0x2FF},    {0x370, 0x37D},   {0x37F, 0x1FFF},  {0x200C, 0x200D}, {0x2070, 0x218F},
    {0x2C00, 0x2FEF}, {0x3001, 0xD7FF}, {0xF900, 0xFDCF}, {0xFDF0, 0xFFFD}, {0x10000, 0xEFFFF},
};

/* NameChar beyond NameStartChar. */
const xmlRange kNameMore[] = {
    {'-', '-'}, {'.', '.'}, {'0', '9'}, {0xB7, 0xB7}, {0x300, 0x36F}, {0x203F, 0x2040},
};

template <size_t N>
bool xmlInRanges(const xmlRange (&table)[N], uint32_t c)
{
    for (const xmlRange &r : table) {
        if (c >= r.lo && c <= r.hi) {
            return true;
        }
    }
    return false;
}

bool xmlIsContinuation(unsigned char b)
{
    return (b & 0xC0) == 0x80;
}

} /* namespace */

/*   bytes  first        second       code points
 *   1      00..7F                    U+0000..U+007F
 *   2      C2..DF       80..BF       U+0080..U+07FF
 *   3      E0           A0..BF       U+0800..U+0FFF
 *          E1..EC,EE,EF 80..BF       U+1000..U+FFFF except surrogates
 *          ED           80..9F       U+D000..U+D7FF
 *   4      F0           90..BF       U+10000..U+3FFFF
 *          F1..F3       80..BF       U+40000..U+FFFFF
 *          F4           80..8F       U+100000..U+10FFFF
 * (third and fourth bytes 80..BF) */
size_t xmlUtf8Decode(const unsigned char *s, size_t n, uint32_t *cp)
{
    if (n == 0) {
        return 0;
    }
    unsigned char b0 = s[0];
    if (b0 < 0x80) {
        *cp = b0;
        return 1;
    }
    size_t len;
    unsigned char lo = 0x80;
    unsigned char hi = 0xBF;
    uint32_t c;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2;
        c = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3;
        c = b0 & 0x0F;
        lo = (b0 == 0xE0) ? 0xA0 : 0x80;
        hi = (b0 == 0xED) ? 0x9F : 0xBF;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4;
        c = b0 & 0x07;
        lo = (b0 == 0xF0) ? 0x90 : 0x80;
        hi = (b0 == 0xF4) ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (n < len || s[1] < lo || s[1] > hi) {
        return 0;
    }
    for (size_t i = 1; i < len; i++) {
        if (!xmlIsContinuation(s[i])) {
            return 0;
        }
        c = (c << 6) | (s[i] & 0x3F);
    }
    *cp = c;
    return len;
}

size_t xmlUtf8Encode(uint32_t cp, char *out)
{
    auto *o = reinterpret_cast<unsigned char *>(out);
    if (cp < 0x80) {
        o[0] = static_cast<unsigned char>(cp);
        return 1;
    }
    if (cp < 0x800) {
        o[0] = static_cast<unsigned char>(0xC0 | (cp >> 6));
        o[1] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
        return 2;
    }
    if (cp < 0x10000) {
        o[0] = static_cast<unsigned char>(0xE0 | (cp >> 12));
        o[1] = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
        o[2] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
        return 3;
    }
    o[0] = static_cast<unsigned char>(0xF0 | (cp >> 18));
    o[1] = static_cast<unsigned char>(0x80 | ((cp >> 12) & 0x3F));
    o[2] = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
    o[3] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
    return 4;
}

/* ASCII name characters: 1 may start a name, 2 may follow. */
struct xmlAsciiNameTable {
    unsigned char cls[128];
    constexpr xmlAsciiNameTable() : cls()
    {
        for (int c = 'a'; c <= 'z'; c++) {
            cls[c] = 1;
            cls[c - 'a' + 'A'] = 1;
        }
        cls[static_cast<int>('_')] = 1;
        for (int c = '0'; c <= '9'; c++) {
            cls[c] = 2;
        }
        cls[static_cast<int>('-')] = 2;
        cls[static_cast<int>('.')] = 2;
    }
};
constexpr xmlAsciiNameTable kAsciiName;

size_t xmlXmlNameLength(const char *s, int bColonOk)
{
    const auto *p = reinterpret_cast<const unsigned char *>(s);
    /* Plain ASCII names are the rule: checked byte by byte from a table. */
    size_t ascii = 0;
    for (; p[ascii] != '\0' && p[ascii] < 0x80; ascii++) {
        unsigned char c = p[ascii];
        unsigned char cls = (c == ':') ? (bColonOk ? 1 : 0) : kAsciiName.cls[c];
        if (cls == 0 || (ascii == 0 && cls != 1)) {
            return 0;
        }
    }
    if (p[ascii] == '\0') {
        return ascii;
    }
    size_t left = ascii;
    while (p[left] != '\0') {
        left++;
    }
    const size_t length = left;
    bool first = (ascii == 0);
    p += ascii;
    left -= ascii;
    while (left != 0) {
        uint32_t c = 0;
        size_t len = xmlUtf8Decode(p, left, &c);
        if (len == 0) {
            return 0;
        }
        bool ok = (c == ':')
                      ? bColonOk != 0
                      : (xmlInRanges(kNameStart, c) || (!first && xmlInRanges(kNameMore, c)));
        if (!ok) {
            return 0;
        }
        first = false;
        p += len;
        left -= len;
    }
    return length;
}
