/* Escaping values and checking names for the serializer.
 *
 * Every '&' is written as "&amp;": values hold decoded text (the parser decodes references),
 * so text that merely looks like a reference must stay text when read back.
 *
 *   byte                    text                     attribute value
 *   &  <  >  "  '           &amp; &lt; &gt; &quot; &apos;  (both)
 *   CR                      &#13;                    &#13;     (readers turn raw CR into LF)
 *   LF  TAB                 &#10; &#9; while only    &#10; &#9; (readers turn them into
 *                           whitespace precedes       spaces)
 *                           (the parser drops leading
 *                           line breaks and tabs)
 *   other C0 controls       refused                  refused
 *   UTF-8 sequences         copied when well-formed and allowed in XML, else refused
 *
 * Names are written only when they are XML names that read back as they were: a prefix holds
 * no ':', and the qualified name neither begins nor ends with one.
 */

#include <string.h>

#include "xml_transform_internal.h"

namespace {

const char *xmlEntityFor(unsigned char c)
{
    switch (c) {
    case '&':
        return "&amp;";
    case '<':
        return "&lt;";
    case '>':
        return "&gt;";
    case '"':
        return "&quot;";
    case '\'':
        return "&apos;";
    case '\r':
        return "&#13;";
    case '\n':
        return "&#10;";
    case '\t':
        return "&#9;";
    default:
        return nullptr;
    }
}

/* 1: copied as is; 2: written through xmlEntityFor (LF and TAB only in some places);
 * 0: a byte no document may hold. Bytes from 0x80 are checked as UTF-8 sequences. */
struct xmlByteClassTable {
    unsigned char cls[256];
    constexpr xmlByteClassTable() : cls()
    {
        for (int c = 0x20; c < 0x100; c++) {
            cls[c] = 1;
        }
        const char special[] = "&<>\"'\r\n\t";
        for (size_t i = 0; i + 1 < sizeof(special); i++) {
            cls[static_cast<unsigned char>(special[i])] = 2;
        }
    }
};
constexpr xmlByteClassTable kByteClass;

} /* namespace */

unsigned int xmlCopyWithEscape(xmlTextOut *out, const char *pszData, XML_ESCAPE_CONTEXT enContext)
{
    /* One walk to the value's NUL (which no class lets a run pass); a UTF-8 sequence is read no
     * further than its first byte that is not a continuation byte, so never past the NUL. */
    constexpr size_t kLongestSequence = 4;
    const auto *p = reinterpret_cast<const unsigned char *>(pszData);
    const unsigned char *run = p;
    bool leadingWhite = (enContext == eESCAPE_TEXT);
    while (*p != '\0') {
        /* Plain printable ASCII is copied in runs. */
        if (!leadingWhite) {
            while (*p < 0x80 && kByteClass.cls[*p] == 1) {
                p++;
            }
            if (*p == '\0') {
                break;
            }
        }
        unsigned char c = *p;
        unsigned char cls = kByteClass.cls[c];
        size_t step = 1;
        const char *entity = nullptr;
        if (c >= 0x80) {
            uint32_t cp = 0;
            step = xmlUtf8Decode(p, kLongestSequence, &cp);
            if (step == 0 || !xmlIsXmlChar(cp)) {
                return WQX_E_ERR_XML_INVALID_ARG;
            }
        } else if (cls == 0) {
            return WQX_E_ERR_XML_INVALID_ARG;
        } else if (cls == 2) {
            bool keepRaw = (c == '\n' || c == '\t') && !leadingWhite && enContext == eESCAPE_TEXT;
            entity = keepRaw ? nullptr : xmlEntityFor(c);
        }
        if (leadingWhite && c != ' ' && c != '\n' && c != '\t' && c != '\r') {
            leadingWhite = false;
        }
        if (entity != nullptr) {
            xmlPut(out, reinterpret_cast<const char *>(run), static_cast<size_t>(p - run));
            xmlPut(out, entity, strlen(entity));
            run = p + step;
        }
        p += step;
    }
    xmlPut(out, reinterpret_cast<const char *>(run), static_cast<size_t>(p - run));
    return WQX_E_ERR_XML_OK;
}

unsigned int xmlPutQName(xmlTextOut *out, const NODE *pstNode, int bBeforeGt, int bCheck)
{
    const char *name = pstNode->szNodeName;
    const char *ns = pstNode->szNodeNs;
    size_t len = 0;
    size_t nsLen = 0;
    if (bCheck) {
        len = name != nullptr ? xmlXmlNameLength(name, 1) : 0;
        nsLen = ns != nullptr ? xmlXmlNameLength(ns, 0) : 0;
        /* A qualified name is read back split at its first ':', which may be neither its first
         * nor its last character. */
        if (len == 0 || (ns != nullptr && nsLen == 0) || name[len - 1] == ':' ||
            (ns == nullptr && name[0] == ':')) {
            return WQX_E_ERR_XML_INVALID_ARG;
        }
    } else {
        len = strlen(name);
        nsLen = ns != nullptr ? strlen(ns) : 0;
    }
    if (ns != nullptr) {
        xmlPut(out, ns, nsLen);
        XML_PUT_LIT(out, ":");
    }
    xmlPut(out, name, len);
    if (bBeforeGt && name[len - 1] == '-') {
        XML_PUT_LIT(out, " ");
    }
    return WQX_E_ERR_XML_OK;
}
