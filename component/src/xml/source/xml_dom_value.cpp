/* Typed values: numbers and booleans are stored as text and converted on the way in and out.
 *
 * Reading accepts exactly one optional sign (signed types only), then decimal digits to the
 * end of the text: no spaces, no other characters. Leading zeros are skipped and not counted;
 * up to 24 significant digits are read as three groups of 8 so that range checks need no
 * overflowing arithmetic. */

#include <string.h>

#include "xml_internal.h"

namespace {

constexpr size_t kValueText = 32; /* formatted value: at most 31 characters and the NUL */
constexpr uint32_t kGroup = 100000000u;
constexpr int kGroupDigits = 8;
constexpr int kMaxDigits = 24;

struct xmlDigits {
    uint32_t lo; /* last 8 significant digits */
    uint32_t mi; /* the 8 before them */
    uint32_t hi; /* the rest */
};

uint32_t xmlGroupValue(const char *p, int n)
{
    uint32_t v = 0;
    for (int i = 0; i < n; i++) {
        v = v * 10 + static_cast<uint32_t>(p[i] - '0');
    }
    return v;
}

/* Reads [0]*digits at *ppStr. Returns the number of characters read (leading zeros included)
 * and moves *ppStr past them; -1 for more than 24 significant digits. */
int xmlParseUInt(const char **ppStr, xmlDigits *d)
{
    const char *p = *ppStr;
    int read = 0;
    while (*p == '0') {
        p++;
        read++;
    }
    const char *start = p;
    while (*p >= '0' && *p <= '9') {
        p++;
    }
    int n = static_cast<int>(p - start);
    if (n > kMaxDigits) {
        return -1;
    }
    int loN = n < kGroupDigits ? n : kGroupDigits;
    int miN = n - loN < kGroupDigits ? n - loN : kGroupDigits;
    int hiN = n - loN - miN;
    d->hi = xmlGroupValue(start, hiN);
    d->mi = xmlGroupValue(start + hiN, miN);
    d->lo = xmlGroupValue(start + hiN + miN, loN);
    *ppStr = p;
    return read + n;
}

bool xmlIsSignedType(uint32_t type)
{
    return type == WQX_XML_E_TYPE_INT || type == WQX_XML_E_TYPE_SHORT ||
           type == WQX_XML_E_TYPE_BYTE;
}

/* Whether the magnitude fits the type; a negative value may reach one further. */
bool xmlInRange(uint32_t type, const xmlDigits &d, bool neg)
{
    uint32_t extra = neg ? 1 : 0;
    switch (type) {
    case WQX_XML_E_TYPE_INT:
        return d.hi == 0 && (d.mi <= 20 || (d.mi == 21 && d.lo <= 47483647u + extra));
    case WQX_XML_E_TYPE_UINT:
        return d.hi == 0 && (d.mi <= 41 || (d.mi == 42 && d.lo <= 94967295u));
    case WQX_XML_E_TYPE_SHORT:
        return d.hi == 0 && d.mi == 0 && d.lo <= 32767u + extra;
    case WQX_XML_E_TYPE_USHORT:
        return d.hi == 0 && d.mi == 0 && d.lo <= 65535u;
    case WQX_XML_E_TYPE_BYTE:
        return d.hi == 0 && d.mi == 0 && d.lo <= 127u + extra;
    case WQX_XML_E_TYPE_UBYTE:
        return d.hi == 0 && d.mi == 0 && d.lo <= 255u;
    default:
        return false;
    }
}

/* The caller's value may sit at any address: it is copied in and out byte-wise. */
template <typename T>
void xmlStoreAs(int64_t v, void *pValue)
{
    T x = static_cast<T>(v);
    memcpy(pValue, &x, sizeof(x));
}

template <typename T>
int64_t xmlLoadAs(const void *pValue)
{
    T x;
    memcpy(&x, pValue, sizeof(x));
    return x;
}

void xmlStoreInteger(uint32_t type, int64_t v, void *pValue)
{
    switch (type) {
    case WQX_XML_E_TYPE_INT:
        return xmlStoreAs<int32_t>(v, pValue);
    case WQX_XML_E_TYPE_UINT:
        return xmlStoreAs<uint32_t>(v, pValue);
    case WQX_XML_E_TYPE_SHORT:
        return xmlStoreAs<int16_t>(v, pValue);
    case WQX_XML_E_TYPE_USHORT:
        return xmlStoreAs<uint16_t>(v, pValue);
    case WQX_XML_E_TYPE_BYTE:
        return xmlStoreAs<int8_t>(v, pValue);
    default:
        return xmlStoreAs<uint8_t>(v, pValue);
    }
}

int64_t xmlLoadInteger(uint32_t type, const void *pValue)
{
    switch (type) {
    case WQX_XML_E_TYPE_INT:
        return xmlLoadAs<int32_t>(pValue);
    case WQX_XML_E_TYPE_UINT:
        return xmlLoadAs<uint32_t>(pValue);
    case WQX_XML_E_TYPE_SHORT:
        return xmlLoadAs<int16_t>(pValue);
    case WQX_XML_E_TYPE_USHORT:
        return xmlLoadAs<uint16_t>(pValue);
    case WQX_XML_E_TYPE_BYTE:
        return xmlLoadAs<int8_t>(pValue);
    default:
        return xmlLoadAs<uint8_t>(pValue);
    }
}

unsigned int xmlGetValueEx(NODEPTR pNode, uint32_t type, void *pValue)
{
    const char *s = pNode->szNodeValue;
    if (s == nullptr) {
        return WQX_E_ERR_XML_INVALID_ARG;
    }
    if (type == WQX_XML_E_TYPE_BOOLEAN) {
        int32_t b;
        if (strcmp(s, "1") == 0 || strcmp(s, "true") == 0) {
            b = 1;
        } else if (strcmp(s, "0") == 0 || strcmp(s, "false") == 0) {
            b = 0;
        } else {
            return WQX_E_ERR_XML_INVALID_ARG;
        }
        memcpy(pValue, &b, sizeof(b));
        return WQX_E_ERR_XML_OK;
    }
    bool neg = false;
    if (xmlIsSignedType(type) && (*s == '+' || *s == '-')) {
        neg = (*s == '-');
        s++;
    }
    xmlDigits d = {0, 0, 0};
    if (xmlParseUInt(&s, &d) <= 0 || *s != '\0' || !xmlInRange(type, d, neg)) {
        return WQX_E_ERR_XML_INVALID_ARG;
    }
    int64_t v = static_cast<int64_t>(d.lo) + static_cast<int64_t>(d.mi) * kGroup;
    xmlStoreInteger(type, neg ? -v : v, pValue);
    return WQX_E_ERR_XML_OK;
}

void xmlFormatValue(uint32_t type, const void *pValue, char *buf)
{
    if (type == WQX_XML_E_TYPE_BOOLEAN) {
        int32_t b;
        memcpy(&b, pValue, sizeof(b));
        nuv_snprintf_s(buf, kValueText, kValueText - 1, "%s", b != 0 ? "true" : "false");
        return;
    }
    nuv_snprintf_s(buf, kValueText, kValueText - 1, "%lld",
                   static_cast<long long>(xmlLoadInteger(type, pValue)));
}

/* The old value goes first: when the copy is refused the node is left without a value. */
unsigned int xmlSetValueEx(NODEPTR pNode, uint32_t type, const void *pValue)
{
    if (pNode == nullptr || pValue == nullptr || type > WQX_XML_E_TYPE_UBYTE) {
        return WQX_E_ERR_XML_INVALID_ARG;
    }
    char text[kValueText] = {0};
    xmlFormatValue(type, pValue, text);
    if (XML_VALUE_OWNED(pNode)) {
        xmlMemRelease(pNode->hMemBlock, pNode->szNodeValue);
    }
    pNode->szNodeValue = nullptr;
    XML_VALUE_OWNED(pNode) = 0;
    char *copy = xmlMemStrdup(pNode->hMemBlock, text);
    if (copy == nullptr) {
        return WQX_E_ERR_XML_MALLOC_FAIL;
    }
    pNode->szNodeValue = copy;
    XML_VALUE_OWNED(pNode) = 1;
    return WQX_E_ERR_XML_OK;
}

} /* namespace */

extern "C" {

NUV_XML_API unsigned int WQX_XML_SetNodeValueEx(NODEPTR pNode, WQX_XML_E_TYPE enType,
                                                const void *pValue)
{
    return xmlSetValueEx(pNode, static_cast<uint32_t>(enType), pValue);
}

NUV_XML_API unsigned int WQX_XML_GetNodeValueEx(NODEPTR pNode, WQX_XML_E_TYPE enType, void *pValue)
{
    uint32_t type = static_cast<uint32_t>(enType);
    if (type > WQX_XML_E_TYPE_UBYTE || pValue == nullptr || pNode == nullptr) {
        return WQX_E_ERR_XML_INVALID_ARG;
    }
    return xmlGetValueEx(pNode, type, pValue);
}

NUV_XML_API unsigned int WQX_XML_SetAttrValueEx(NODEPTR pNode, const char *pszNs,
                                                const char *pszAttrname, WQX_XML_E_TYPE enType,
                                                const void *pValue)
{
    if (pNode == nullptr || pszAttrname == nullptr || pValue == nullptr || pszAttrname[0] == '\0' ||
        xmlIsAttr(pNode)) {
        return WQX_E_ERR_XML_INVALID_ARG;
    }
    uint32_t type = static_cast<uint32_t>(enType);
    NODEPTR a = xmlGetAttr(pNode, pszNs, pszAttrname);
    if (a != nullptr) {
        return xmlSetValueEx(a, type, pValue);
    }
    NODEPTR root = xmlGetRoot(pNode);
    if (root == nullptr) {
        return WQX_E_ERR_XML_INVALID_ARG;
    }
    NODEPTR attr = xmlNewAttr(pNode, pszNs, pszAttrname, nullptr);
    if (attr == nullptr) {
        return WQX_E_ERR_XML_MALLOC_FAIL;
    }
    unsigned int rc = xmlSetValueEx(attr, type, pValue);
    if (rc != WQX_E_ERR_XML_OK) {
        XML_FreeSingleAttrNode(attr);
        return rc;
    }
    return xmlAttachAttr(attr, pNode, root);
}

NUV_XML_API unsigned int WQX_XML_GetAttrValueEx(NODEPTR pNode, const char *pszNs,
                                                const char *pszAttrname, WQX_XML_E_TYPE enType,
                                                void *pValue)
{
    if (pNode == nullptr || pszAttrname == nullptr || pValue == nullptr) {
        return WQX_E_ERR_XML_INVALID_ARG;
    }
    NODEPTR a = xmlGetAttr(pNode, pszNs, pszAttrname);
    if (a == nullptr) {
        return WQX_E_ERR_XML_NOT_FOUND;
    }
    uint32_t type = static_cast<uint32_t>(enType);
    if (type > WQX_XML_E_TYPE_UBYTE) {
        return WQX_E_ERR_XML_INVALID_ARG;
    }
    return xmlGetValueEx(a, type, pValue);
}

} /* extern "C" */
