/* The scanner: whitespace, comments, processing instructions, the prolog and tokens.
 *
 * Every read is bounded by the end of the text (pcEnd); the text is never written. */

#include "xml_parse_internal.h"

namespace {

/* Characters that end a text token: quote, '<', '=', '>', whitespace, double quote. "]]>",
 * "-->" and "/>" end it too; their first characters are marked 2 and checked in full. */
struct xmlDelimTable {
    unsigned char cls[256];
    constexpr xmlDelimTable() : cls()
    {
        const char single[] = "'<=>\r \"\t\n";
        for (size_t i = 0; i + 1 < sizeof(single); i++) {
            cls[static_cast<unsigned char>(single[i])] = 1;
        }
        cls[static_cast<unsigned char>(']')] = 2;
        cls[static_cast<unsigned char>('-')] = 2;
        cls[static_cast<unsigned char>('/')] = 2;
    }
};
constexpr xmlDelimTable kDelim;

bool Parser_IsToken(const char *s, const char *end)
{
    switch (kDelim.cls[static_cast<unsigned char>(*s)]) {
    case 0:
        return false;
    case 1:
        return true;
    default:
        return xmlStartsWith(s, end, XML_LIT("]]>")) || xmlStartsWith(s, end, XML_LIT("-->")) ||
               xmlStartsWith(s, end, XML_LIT("/>"));
    }
}

void xmlSetToken(XML_S_PARSER *p, const char *start, size_t len, XML_TOKEN kind)
{
    p->pcTokenBuf = start;
    p->ulTokenLen = static_cast<uint32_t>(len);
    p->pcCurPtr = start + len;
    p->eToken = kind;
    p->bGotToken = 1;
}

/* A text token runs to the next delimiter; a CDATA section inside it is taken whole. */
int xmlTextToken(XML_S_PARSER *p, const char *start)
{
    const char *end = p->pcEnd;
    const char *q = start;
    while (q < end) {
        if (*q == '<' && xmlStartsWith(q, end, XML_LIT(XML_CDSTART))) {
            q = xmlCdataEnd(q, end);
            if (q == nullptr) {
                return -1;
            }
            continue;
        }
        if (Parser_IsToken(q, end)) {
            break;
        }
        q++;
    }
    xmlSetToken(p, start, static_cast<size_t>(q - start), eTOKEN_TEXT);
    return 1;
}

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

void Parser_skipWhiteSpaces(XML_S_PARSER *p)
{
    const char *q = p->pcCurPtr;
    while (q < p->pcEnd && xmlIsWhite(*q)) {
        q++;
    }
    p->pcCurPtr = q;
}

/* "<!--" ... "-->": the text may not end in '-' (so "--->" fails), except for the empty
 * comment "<!---->". "<?" ... "?>": anything up to the first "?>". */
int Parser_skipMisc(XML_S_PARSER *p)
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

int Parser_getNextToken(XML_S_PARSER *p)
{
    if (!Parser_skipMisc(p)) {
        return -1;
    }
    const char *c = p->pcCurPtr;
    const char *end = p->pcEnd;
    if (c >= end) {
        return 0;
    }
    switch (*c) {
    case '\'':
        xmlSetToken(p, c, 1, eTOKEN_QUOTE);
        return 1;
    case '"':
        xmlSetToken(p, c, 1, eTOKEN_DQUOTE);
        return 1;
    case '=':
        xmlSetToken(p, c, 1, eTOKEN_EQUALS);
        return 1;
    case '>':
        xmlSetToken(p, c, 1, eTOKEN_GT);
        return 1;
    case '<':
        if (xmlStartsWith(c, end, XML_LIT(XML_CDSTART))) {
            return xmlTextToken(p, c);
        }
        if (c + 1 < end && c[1] == '/') {
            xmlSetToken(p, c, 2, eTOKEN_ENDTAG);
        } else {
            xmlSetToken(p, c, 1, eTOKEN_LT);
        }
        return 1;
    case '/':
        if (c + 1 < end && c[1] == '>') {
            xmlSetToken(p, c, 2, eTOKEN_EMPTYEND);
            return 1;
        }
        /* An empty token here: the caller takes it as the start of element text. */
        p->pcTokenBuf = c;
        p->ulTokenLen = 0;
        p->eToken = eTOKEN_NONE;
        p->bGotToken = 1;
        return 0;
    default:
        return xmlTextToken(p, c);
    }
}
