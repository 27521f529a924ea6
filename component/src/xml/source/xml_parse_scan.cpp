/* The scanner: whitespace, comments, processing instructions, the prolog and tokens.
 *
 * Every read is bounded by the end of the text (pcEnd); the text is never written. */

#include "xml_parse_internal.h"

namespace {

/* The document type declaration is skipped by counting angle brackets; text between double
 * quotes does not count. Single quotes are not special. */
int xmlSkipDoctype(XML_S_PARSER *p)
{
    int depth = 1;
    for (const char *q = p->pcCurPtr + 1; q < p->pcEnd; q++) {
        if (*q == '<') {
            depth++;
        } else if (*q == '>') {
            if (--depth == 0) {
                p->pcCurPtr = q + 1;
                return 1;
            }
        } else if (*q == '"') {
            q = static_cast<const char *>(
                memchr(q + 1, '"', static_cast<size_t>(p->pcEnd - q - 1)));
            if (q == nullptr) {
                return 0;
            }
        }
    }
    return 0;
}

} /* namespace */

const char *xmlFind(const char *s, const char *end, const char *lit, size_t len)
{
    while (s < end && static_cast<size_t>(end - s) >= len) {
        const char *hit =
            static_cast<const char *>(memchr(s, lit[0], static_cast<size_t>(end - s) - len + 1));
        if (hit == nullptr) {
            return nullptr;
        }
        if (memcmp(hit, lit, len) == 0) {
            return hit;
        }
        s = hit + 1;
    }
    return nullptr;
}

/* "<!--" ... "-->": the text may not end in '-' (so "--->" fails), except for the empty
 * comment "<!---->". "<?" ... "?>": anything up to the first "?>". */
int Parser_skipMiscAt(XML_S_PARSER *p)
{
    for (;;) {
        Parser_skipWhiteSpaces(p);
        const char *c = p->pcCurPtr;
        if (xmlStartsWith(c, p->pcEnd, XML_LIT("<!--"))) {
            const char *body = c + 4;
            const char *close = xmlFind(body, p->pcEnd, XML_LIT("-->"));
            if (close == nullptr || (close != body && close[-1] == '-')) {
                return 0;
            }
            p->pcCurPtr = close + 3;
            continue;
        }
        if (xmlStartsWith(c, p->pcEnd, XML_LIT("<?"))) {
            const char *close = xmlFind(c + 2, p->pcEnd, XML_LIT("?>"));
            if (close == nullptr) {
                return 0;
            }
            p->pcCurPtr = close + 2;
            continue;
        }
        return 1;
    }
}

int Parser_skipProlog(XML_S_PARSER *p)
{
    Parser_skipWhiteSpaces(p);
    if (xmlStartsWith(p->pcCurPtr, p->pcEnd, XML_LIT("<?xml "))) {
        const char *close = xmlFind(p->pcCurPtr, p->pcEnd, XML_LIT("?>"));
        if (close == nullptr) {
            return 0;
        }
        p->pcCurPtr = close + 2;
    }
    if (!Parser_skipMisc(p)) {
        return 0;
    }
    if (xmlStartsWith(p->pcCurPtr, p->pcEnd, XML_LIT("<!DOCTYPE")) && !xmlSkipDoctype(p)) {
        return 0;
    }
    if (!Parser_skipMisc(p)) {
        return 0;
    }
    return p->pcCurPtr < p->pcEnd;
}

/* A text token runs to the next delimiter; a CDATA section inside it is taken whole. */
int xmlTextToken(XML_S_PARSER *p, const char *start)
{
    const char *end = p->pcEnd;
    const char *q = start;
    for (;;) {
        unsigned char cls;
        while ((cls = kDelim.cls[static_cast<unsigned char>(*q)]) == 0) {
            q++;
        }
        if (cls == 1) {
            break;
        }
        if (cls == 3) {
            if (!xmlStartsWith(q, end, XML_LIT(XML_CDSTART))) {
                break;
            }
            q = xmlCdataEnd(q, end);
            if (q == nullptr) {
                return -1;
            }
            continue;
        }
        if (xmlStartsWith(q, end, XML_LIT("]]>")) || xmlStartsWith(q, end, XML_LIT("-->")) ||
            xmlStartsWith(q, end, XML_LIT("/>"))) {
            break;
        }
        q++;
    }
    xmlSetToken(p, start, static_cast<size_t>(q - start), eTOKEN_TEXT);
    return 1;
}
