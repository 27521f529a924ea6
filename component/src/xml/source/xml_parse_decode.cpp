/* Decoding spans of the text into strings, and splitting qualified names.
 *
 * Within a span:
 *   "<![CDATA[" ... "]]>"   the content, verbatim (the section must end inside the span)
 *   &amp; &lt; &gt; &apos; &quot;           & < > ' "
 *   &#DDDD;  &#xHHHH;       the character in UTF-8 (x lower case, digits of either case);
 *                           only characters an XML document may hold, never above 0x10FFFF
 *   any other '&'           an error
 *   any other byte          copied unchanged (no encoding is assumed or checked)
 */

#include "xml_parse_internal.h"

namespace {

struct xmlEntity {
    const char *text;
    size_t len;
    char value;
};

const xmlEntity kEntities[] = {
    {XML_LIT("&amp;"), '&'},   {XML_LIT("&lt;"), '<'},   {XML_LIT("&gt;"), '>'},
    {XML_LIT("&apos;"), '\''}, {XML_LIT("&quot;"), '"'},
};

constexpr uint32_t kMaxCodePoint = 0x10FFFF;

int xmlHexDigit(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

/* &#...; at p (p[0] '&', p[1] '#'): the code point and the reference's length, 0 on error. */
size_t xmlCharRef(const char *p, const char *end, uint32_t *cp)
{
    const char *q = p + 2;
    uint32_t base = 10;
    if (q < end && *q == 'x') {
        base = 16;
        q++;
    }
    const char *digits = q;
    uint32_t v = 0;
    while (q < end && *q != ';') {
        int d = (base == 16) ? xmlHexDigit(*q) : ((*q >= '0' && *q <= '9') ? *q - '0' : -1);
        if (d < 0) {
            return 0;
        }
        v = v * base + static_cast<uint32_t>(d);
        if (v > kMaxCodePoint) {
            return 0;
        }
        q++;
    }
    if (q >= end || q == digits || !xmlIsXmlChar(v)) {
        return 0;
    }
    *cp = v;
    return static_cast<size_t>(q - p) + 1;
}

/* Decodes the reference at p into w; returns the reference's length, 0 on error. */
size_t xmlDecodeRef(const char *p, const char *end, char **w)
{
    if (end - p >= 2 && p[1] == '#') {
        uint32_t cp = 0;
        size_t len = xmlCharRef(p, end, &cp);
        if (len != 0) {
            *w += xmlUtf8Encode(cp, *w);
        }
        return len;
    }
    for (const xmlEntity &e : kEntities) {
        if (xmlStartsWith(p, end, e.text, e.len)) {
            *(*w)++ = e.value;
            return e.len;
        }
    }
    return 0;
}

/* Whether any byte of the eight in v is '&' or '<' (the classic test for a zero byte, on v
 * with each of the two values cleared out in turn). */
inline bool xmlHasSpecial8(uint64_t v)
{
    constexpr uint64_t kOnes = 0x0101010101010101ull;
    constexpr uint64_t kHigh = 0x8080808080808080ull;
    uint64_t amp = v ^ (kOnes * '&');
    uint64_t lt = v ^ (kOnes * '<');
    return (((amp - kOnes) & ~amp) | ((lt - kOnes) & ~lt)) & kHigh;
}

/* Copies the bytes from p up to the first '&' or '<' (or end) to *w; returns where it stopped.
 * Eight bytes at a time while eight remain: w never runs ahead of p's offset in the span, so
 * the string of span length + 1 bytes always has room. */
inline const char *xmlCopyPlain(const char *p, const char *end, char **w)
{
    char *o = *w;
    while (end - p >= 8) {
        uint64_t v;
        memcpy(&v, p, sizeof(v));
        if (xmlHasSpecial8(v)) {
            break;
        }
        memcpy(o, &v, sizeof(v));
        p += 8;
        o += 8;
    }
    while (p < end && *p != '&' && *p != '<') {
        *o++ = *p++;
    }
    *w = o;
    return p;
}

/* Copies the span into w; false on a bad reference or a CDATA section that does not end. */
bool xmlDecodeSpan(const char *p, const char *end, char *w, size_t *outLen)
{
    char *const start = w;
    for (;;) {
        p = xmlCopyPlain(p, end, &w);
        if (p == end) {
            break;
        }
        if (*p == '&') {
            size_t len = xmlDecodeRef(p, end, &w);
            if (len == 0) {
                return false;
            }
            p += len;
        } else if (xmlStartsWith(p, end, XML_LIT(XML_CDSTART))) {
            const char *body = p + sizeof(XML_CDSTART) - 1;
            const char *close = xmlFind(body, end, XML_LIT(XML_CDEND));
            if (close == nullptr) {
                return false;
            }
            memcpy(w, body, static_cast<size_t>(close - body));
            w += close - body;
            p = close + sizeof(XML_CDEND) - 1;
        } else {
            *w++ = *p++;
        }
    }
    *outLen = static_cast<size_t>(w - start);
    return true;
}

} /* namespace */

unsigned int Parser_CopyBufToString(XML_HMEM hMemBlock, const char *pcBuf, size_t ulBufLen,
                                    char **ppszDst)
{
    return Parser_CopySpan(hMemBlock, pcBuf, ulBufLen, pcBuf + ulBufLen, ppszDst);
}

unsigned int Parser_CopySpanDecode(XML_HMEM hMemBlock, const char *pcBuf, size_t ulBufLen, char *s,
                                   char **ppszDst)
{
    size_t len = 0;
    if (!xmlDecodeSpan(pcBuf, pcBuf + ulBufLen, s, &len)) {
        xmlMemRelease(hMemBlock, s);
        return WQX_E_ERR_XML_PARSE_FAIL;
    }
    if (len == 0) {
        xmlMemRelease(hMemBlock, s); /* empty strings are never stored */
        return WQX_E_ERR_XML_OK;
    }
    s[len] = '\0';
    *ppszDst = s;
    return WQX_E_ERR_XML_OK;
}

unsigned int Parser_SplitNamespace(XML_HMEM hMemBlock, const char *pcBuf, size_t ulLen,
                                   const char *pcReadEnd, char **ppszNs, char **ppszName)
{
    if (ulLen == 0) {
        return WQX_E_ERR_XML_OK;
    }
    const char *colon = static_cast<const char *>(memchr(pcBuf, ':', ulLen));
    if (colon == nullptr) {
        return Parser_CopySpan(hMemBlock, pcBuf, ulLen, pcReadEnd, ppszName);
    }
    if (colon == pcBuf || colon == pcBuf + ulLen - 1) {
        return WQX_E_ERR_XML_PARSE_FAIL;
    }
    unsigned int rc =
        Parser_CopySpan(hMemBlock, pcBuf, static_cast<size_t>(colon - pcBuf), pcReadEnd, ppszNs);
    if (rc != WQX_E_ERR_XML_OK) {
        return rc;
    }
    rc = Parser_CopySpan(hMemBlock, colon + 1, static_cast<size_t>(pcBuf + ulLen - colon - 1),
                         pcReadEnd, ppszName);
    if (rc != WQX_E_ERR_XML_OK) {
        xmlMemRelease(hMemBlock, *ppszNs);
        *ppszNs = nullptr;
    }
    return rc;
}

/* The stored name was decoded when the start tag was read: the prefix is copied as it stands
 * (decoding it again would turn "&amp;" in a name into '&'), and the local name moves to the
 * front of the same string. */
unsigned int Parser_SplitNameInPlace(NODEPTR pstNode)
{
    char *name = pstNode->szNodeName;
    if (name == nullptr) {
        return WQX_E_ERR_XML_OK;
    }
    size_t len = strlen(name);
    char *colon = static_cast<char *>(memchr(name, ':', len));
    if (colon == nullptr) {
        return WQX_E_ERR_XML_OK;
    }
    if (colon == name || colon == name + len - 1) {
        return WQX_E_ERR_XML_PARSE_FAIL;
    }
    char *ns = xmlMemStrndup(pstNode->hMemBlock, name, static_cast<size_t>(colon - name));
    if (ns == nullptr) {
        return WQX_E_ERR_XML_MALLOC_FAIL;
    }
    xmlMemRelease(pstNode->hMemBlock, pstNode->szNodeNs);
    pstNode->szNodeNs = ns;
    nuv_memmove_s(name, len + 1, colon + 1, static_cast<size_t>(name + len - colon));
    return WQX_E_ERR_XML_OK;
}
