// IPv4 and IPv6 address texts with an optional port.
//
//   IPv4:  field "." field "." field "." field [ ":" port ]
//          field  = decimal digits (leading zeros stay decimal) | "0x" hex digits; <= 255
//          port  = strtoul-style number, hexadecimal after "0x"; <= 65535
//
//   IPv6:  [ "[" ] seq1 [ "::" seq2 ] [ ":" ipv4 ] [ "]" ] [ ":" port ]
//          seq   = 1..8 groups of 1..4 hex digits separated by single ":"
//          The forms accepted are exactly those of the steps in ParseIpv6 below; among
//          them a dotted IPv4 tail must follow "::x:", ":::" or a first sequence ending in
//          ".", and whatever follows the "]" or the port is not examined.
//
// Every read looks at cur_bp_rem_len first; the parsers never allocate.

#include "commlib_ip_parse.h"

#include <limits.h>
#include <string.h>

namespace {

// ZUL_CHARset: class mask per character; 0x04 decimal digit, 0x80 hexadecimal digit.
constexpr uint32_t kClassDigit = 0x04;
constexpr uint32_t kClassHex = 0x80;

struct CharSet {
    uint32_t v[256];
};

constexpr CharSet MakeCharSet()
{
    CharSet t{};
    for (int c = '0'; c <= '9'; c++) {
        t.v[c] = kClassDigit | kClassHex;
    }
    for (int c = 'a'; c <= 'f'; c++) {
        t.v[c] = kClassHex;
        t.v[c - 'a' + 'A'] = kClassHex;
    }
    return t;
}

constexpr CharSet ZUL_CHARset = MakeCharSet();

bool IsDigit(char c)
{
    return (ZUL_CHARset.v[static_cast<uint8_t>(c)] & kClassDigit) != 0;
}

bool IsHex(char c)
{
    return (ZUL_CHARset.v[static_cast<uint8_t>(c)] & kClassHex) != 0;
}

bool IsSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// The character k places ahead, or 0 past the end of the text.
char Peek(const Parse_Ipv4v6_S_BUF *b, int k)
{
    return k < b->cur_bp_rem_len ? b->cur_bp[k] : '\0';
}

bool AtEnd(const Parse_Ipv4v6_S_BUF *b)
{
    return Peek(b, 0) == '\0';
}

void Advance(Parse_Ipv4v6_S_BUF *b, int n)
{
    b->cur_bp += n;
    b->cur_bp_rem_len -= n;
}

Parse_Ipv4v6_S_BUF MakeBuf(char *pcText)
{
    size_t n = strlen(pcText);
    return Parse_Ipv4v6_S_BUF{pcText, n > INT_MAX ? INT_MAX : static_cast<int>(n)};
}

int DigitValue(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'z') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'Z') {
        return c - 'A' + 10;
    }
    return 99;
}

bool HasHexPrefix(const Parse_Ipv4v6_S_BUF *b)
{
    return Peek(b, 0) == '0' && (Peek(b, 1) == 'x' || Peek(b, 1) == 'X');
}

// At a ":", true when a dotted IPv4 tail starts behind it: a hex digit other than "0", then
// a character that is neither "." nor ":", then "." at once or after one more non-":".
bool StartsIpv4Tail(const Parse_Ipv4v6_S_BUF *b)
{
    if (b->cur_bp_rem_len < 5 || Peek(b, 0) != ':') {
        return false;
    }
    char c1 = Peek(b, 1);
    char c2 = Peek(b, 2);
    char c3 = Peek(b, 3);
    if (!IsHex(c1) || c1 == '0' || c2 == '.' || c2 == ':') {
        return false;
    }
    return c3 == '.' || (c3 != ':' && Peek(b, 4) == '.');
}

// A dotted IPv4 address, without a port, from the read position to the end of the text;
// its bytes go to pucOut in the order written.
uint32_t ReadIpv4Tail(Parse_Ipv4v6_S_BUF *b, uint8_t *pucOut)
{
    uint32_t ulAddr = 0;
    uint16_t usPort = 0;
    if (OSAK_Parse_IPV4(b->cur_bp, &ulAddr, &usPort) != 0) {
        return OSAK_ERR_PARSE_IPV4V6_INVALID;
    }
    uint8_t aucMem[4];
    memcpy(aucMem, &ulAddr, 4);
    for (int i = 0; i < 4; i++) {
        pucOut[i] = aucMem[3 - i];
    }
    Advance(b, b->cur_bp_rem_len);
    return 0;
}

}  // namespace

extern "C" {

uint32_t core_td_convert_hex(char c, uint8_t *pucOut)
{
    if (pucOut == nullptr) {
        return 1;
    }
    if (!IsHex(c)) {
        *pucOut = 0xFF;
        return 1;
    }
    *pucOut = static_cast<uint8_t>(DigitValue(c));
    return 0;
}

// strtoul's reading: white space, a sign, for base 16 a "0x" prefix when a hex digit follows
// it, then digits. A port or field above 65535 is refused rather than cut to 16 bits (which
// would turn 65537.0.0.1 into 1.0.0.1 and port 70000 into 4464); so is a negative value
// other than -0, which strtoul would wrap around.
uint32_t core_td_u16(uint16_t *pusOut, int iBase, Parse_Ipv4v6_S_BUF *pstBuf)
{
    if (pusOut == nullptr || pstBuf == nullptr || pstBuf->cur_bp == nullptr || iBase < 2 ||
        iBase > 36) {
        return OSAK_ERR_PARSE_IPV4V6_INVALID_PARA;
    }
    Parse_Ipv4v6_S_BUF b = *pstBuf;
    while (IsSpace(Peek(&b, 0))) {
        Advance(&b, 1);
    }
    bool bNegative = false;
    if (Peek(&b, 0) == '+' || Peek(&b, 0) == '-') {
        bNegative = Peek(&b, 0) == '-';
        Advance(&b, 1);
    }
    if (iBase == 16 && HasHexPrefix(&b) && IsHex(Peek(&b, 2))) {
        Advance(&b, 2);
    }
    uint32_t ulValue = 0;
    int iDigits = 0;
    for (int d = DigitValue(Peek(&b, 0)); d < iBase; d = DigitValue(Peek(&b, 0))) {
        if (ulValue <= 0xFFFFu) {
            ulValue = ulValue * static_cast<uint32_t>(iBase) + static_cast<uint32_t>(d);
        }
        iDigits++;
        Advance(&b, 1);
    }
    if (iDigits == 0 || ulValue > 0xFFFFu || (bNegative && ulValue != 0)) {
        return OSAK_ERR_PARSE_IPV4V6_INVALID;
    }
    *pusOut = static_cast<uint16_t>(ulValue);
    *pstBuf = b;
    return 0;
}

uint32_t core_td_hex4(uint16_t *pusOut, Parse_Ipv4v6_S_BUF *pstBuf)
{
    if (pusOut == nullptr || pstBuf == nullptr || pstBuf->cur_bp == nullptr) {
        return OSAK_ERR_PARSE_IPV4V6_INVALID_PARA;
    }
    uint32_t ulValue = 0;
    int n = 0;
    while (n < 4 && IsHex(Peek(pstBuf, n))) {
        ulValue = ulValue * 16 + static_cast<uint32_t>(DigitValue(Peek(pstBuf, n)));
        n++;
    }
    char cEnd = Peek(pstBuf, n);
    if (n == 0 || (cEnd != '.' && cEnd != ':' && cEnd != ']' && cEnd != '\0')) {
        return OSAK_ERR_PARSE_IPV4V6_INVALID;
    }
    *pusOut = static_cast<uint16_t>(ulValue);
    Advance(pstBuf, n);
    return 0;
}

uint32_t core_td_hexseq(uint8_t *pucOut, uint32_t *pulLen, Parse_Ipv4v6_S_BUF *pstBuf)
{
    if (pucOut == nullptr || pulLen == nullptr || pstBuf == nullptr || pstBuf->cur_bp == nullptr) {
        return OSAK_ERR_PARSE_IPV4V6_INVALID_PARA;
    }
    uint32_t n = 0;
    for (;;) {
        uint16_t usGroup = 0;
        uint32_t ulRet = core_td_hex4(&usGroup, pstBuf);
        if (ulRet != 0) {
            return ulRet;
        }
        pucOut[n] = static_cast<uint8_t>(usGroup >> 8);
        pucOut[n + 1] = static_cast<uint8_t>(usGroup);
        n += 2;
        // Stop after eight groups, in front of "::", "]", "." or the end, and in front of
        // the ":" of a dotted IPv4 tail.
        if (n == 16 || Peek(pstBuf, 0) != ':' || !IsHex(Peek(pstBuf, 1)) ||
            StartsIpv4Tail(pstBuf)) {
            break;
        }
        Advance(pstBuf, 1);
    }
    *pulLen = n;
    return 0;
}

uint32_t OSAK_Parse_IPV4(char *pcText, uint32_t *pulAddr, uint16_t *pusPort)
{
    if (pcText == nullptr || pulAddr == nullptr || pusPort == nullptr) {
        return OSAK_ERR_PARSE_IPV4V6_INVALID_PARA;
    }
    *pulAddr = 0;
    *pusPort = 0;
    Parse_Ipv4v6_S_BUF b = MakeBuf(pcText);
    Parse_S_IP4Address stAddr{};
    for (int i = 0; i < 4; i++) {
        if (i > 0) {
            if (Peek(&b, 0) != '.') {
                return OSAK_ERR_PARSE_IPV4V6_INVALID;
            }
            Advance(&b, 1);
        }
        bool bHex = HasHexPrefix(&b);
        if (bHex ? !IsHex(Peek(&b, 2)) : !IsDigit(Peek(&b, 0))) {
            return OSAK_ERR_PARSE_IPV4V6_INVALID;
        }
        uint16_t usField = 0;
        if (core_td_u16(&usField, bHex ? 16 : 10, &b) != 0 || usField > 255) {
            return OSAK_ERR_PARSE_IPV4V6_INVALID;
        }
        // Bytes in reverse order of the text: d, c, b, a.
        stAddr.address.value[3 - i] = static_cast<uint8_t>(usField);
    }
    stAddr.address.length = 4;
    if (Peek(&b, 0) == ':') {
        Advance(&b, 1);
        if (core_td_u16(&stAddr.portNumber, HasHexPrefix(&b) ? 16 : 10, &b) != 0) {
            return OSAK_ERR_PARSE_IPV4V6_INVALID;
        }
        stAddr.bit_mask = 1;
    }
    if (!AtEnd(&b)) {
        return OSAK_ERR_PARSE_IPV4V6_INVALID;
    }
    memcpy(pulAddr, stAddr.address.value, 4);
    *pusPort = stAddr.portNumber;
    return stAddr.bit_mask != 0 ? OSAK_OK_HAVE_PORT : 0;
}

// The groups after "::" are placed right-aligned (before bytes 12..15 when an IPv4 tail
// follows). Placements that would overwrite the groups in front of "::" are refused: the
// two sequences together cannot hold more than the address.
uint32_t OSAK_Parse_IPV6(char *pcText, uint8_t *pucAddr, uint16_t *pusPort)
{
    if (pcText == nullptr || pucAddr == nullptr || pusPort == nullptr) {
        return OSAK_ERR_PARSE_IPV4V6_INVALID_PARA;
    }
    Parse_Ipv4v6_S_BUF b = MakeBuf(pcText);
    Parse_S_IP6Address stAddr{};
    bool bTail = false;
    if (Peek(&b, 0) == '[') {
        Advance(&b, 1);
    }
    uint32_t ulFirst = 0;
    if (IsHex(Peek(&b, 0)) && core_td_hexseq(stAddr.address.value, &ulFirst, &b) != 0) {
        return OSAK_ERR_PARSE_IPV4V6_INVALID;
    }
    if (ulFirst < 16) {
        char c0 = Peek(&b, 0);
        char c1 = Peek(&b, 1);
        char c2 = Peek(&b, 2);
        if (c0 == ':' && c1 == ':' && IsHex(c2)) {
            Advance(&b, 2);
            uint8_t aucSecond[16];
            uint32_t ulSecond = 0;
            if (core_td_hexseq(aucSecond, &ulSecond, &b) != 0) {
                return OSAK_ERR_PARSE_IPV4V6_INVALID;
            }
            uint32_t ulEnd = 16;
            if (Peek(&b, 0) == ':') {
                Advance(&b, 1);
                if (ulFirst + ulSecond > 12 || ReadIpv4Tail(&b, &stAddr.address.value[12]) != 0) {
                    return OSAK_ERR_PARSE_IPV4V6_INVALID;
                }
                bTail = true;
                ulEnd = 12;
            } else if (!AtEnd(&b) && Peek(&b, 0) != ']') {
                return OSAK_ERR_PARSE_IPV4V6_INVALID;
            }
            if (ulFirst + ulSecond > ulEnd) {
                return OSAK_ERR_PARSE_IPV4V6_INVALID;
            }
            memcpy(&stAddr.address.value[ulEnd - ulSecond], aucSecond, ulSecond);
        } else if ((c0 == ':' && c1 == ':' && c2 == ':') || (c0 == '.' && IsHex(c1))) {
            Advance(&b, c0 == ':' ? 3 : 1);
            if (ulFirst > 12 || ReadIpv4Tail(&b, &stAddr.address.value[12]) != 0) {
                return OSAK_ERR_PARSE_IPV4V6_INVALID;
            }
            bTail = true;
        } else if (c0 == ':' && c1 == ':' && (c2 == '\0' || c2 == ']')) {
            Advance(&b, 2);
        } else {
            return OSAK_ERR_PARSE_IPV4V6_INVALID;
        }
    }
    if (!bTail && Peek(&b, 0) == ']') {
        Advance(&b, 1);
    }
    if (!bTail && Peek(&b, 0) == ':') {
        Advance(&b, 1);
        if (core_td_u16(&stAddr.portNumber, 10, &b) != 0) {
            return OSAK_ERR_PARSE_IPV4V6_INVALID;
        }
        stAddr.bit_mask = 1;
    }
    memcpy(pucAddr, stAddr.address.value, 16);
    *pusPort = stAddr.portNumber;
    return 0;
}

}  // extern "C"
