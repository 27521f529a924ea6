#ifndef XML_PARSE_INTERNAL_H_
#define XML_PARSE_INTERNAL_H_

/* The parser's record and the pieces shared by its sources (xml_parse*.cpp). */

#include <string.h>

#include "xml_internal.h"

typedef enum tagPARSER_STATE {
    eELEMENT = 0,      /* between elements */
    eELEMENTVALUE = 1, /* right after the '>' of a start tag: text or children may follow */
    eATTRIBUTE = 2,    /* inside a start tag, attributes pending */
    eCONTENT = 3       /* not used */
} PARSER_STATE;

/* Kind of the last token read. */
typedef enum tagXML_TOKEN {
    eTOKEN_NONE = 0,
    eTOKEN_QUOTE,    /* ' */
    eTOKEN_DQUOTE,   /* " */
    eTOKEN_EQUALS,   /* = */
    eTOKEN_GT,       /* > */
    eTOKEN_LT,       /* < (not a CDATA start) */
    eTOKEN_ENDTAG,   /* </ */
    eTOKEN_EMPTYEND, /* /> */
    eTOKEN_TEXT      /* anything else, up to the next delimiter; CDATA sections taken whole */
} XML_TOKEN;

/* Duplicate check of the attributes of the start tag being read: a list walk for the first
 * few, a hash set beyond, so that a tag with very many attributes costs linear time. */
typedef struct tagXML_ATTR_SET {
    NODEPTR *ppSlots;
    uint32_t ulCap;
    uint32_t ulCount;
    NODEPTR pstTail; /* last attribute of the current element */
} XML_ATTR_SET;

typedef struct tagXML_S_PARSER {
    XML_HMEM hMemBlock;        /* session of the document, 0 for a heap document */
    const char *pcDataBuffer;  /* start of the text */
    const char *pcCurPtr;      /* read position */
    const char *pcTokenBuf;    /* start of the last token */
    int32_t bGotToken;         /* a token has been read at least once */
    int32_t bFreeBuf;          /* 1: the text is the caller's; 0: the parser releases it */
    uint32_t ulTokenLen;       /* length of the last token */
    NODEPTR pstPreNode;        /* the element added last, or the element closed last */
    NODEPTR pstCurNode;        /* the spare record the next start tag fills */
    uint32_t ulNodeCloseFlags; /* bit 0: pstPreNode is an open element (no other bit is read) */
    PARSER_STATE eState;
    /* Beside the fields above: */
    const char *pcEnd; /* end of the text: its first NUL */
    XML_TOKEN eToken;  /* kind of the last token */
    NODEPTR pstRoot;   /* the root record: the document element once filled */
    XML_ATTR_SET stAttrSet;
} XML_S_PARSER;

/* Markup the scanner recognises. */
#define XML_CDSTART "<![CDATA["
#define XML_CDEND "]]>"

/* ---- scanning (xml_parse_scan) -------------------------------------------------------------
 * The text ends at its first NUL (pcEnd points at it), so a loop that stops at a NUL needs no
 * second test against pcEnd. */
static inline int xmlIsWhite(char c)
{
    /* line feed, tab, carriage return and space: one test against a mask of the four */
    constexpr uint64_t kWhite = (1ull << '\n') | (1ull << '\t') | (1ull << '\r') | (1ull << ' ');
    auto u = static_cast<unsigned char>(c);
    return u <= ' ' && ((kWhite >> u) & 1u) != 0;
}
/* What ends a text token: a quote, '<', '=', '>', whitespace or a double quote (class 1), the
 * end of the text (its NUL, class 1), and "]]>", "-->" and "/>" (their first characters are
 * class 2 and checked in full). '<' (class 3) first gets the chance to start a CDATA section,
 * which the token takes whole. */
struct xmlDelimTable {
    unsigned char cls[256];
    constexpr xmlDelimTable() : cls()
    {
        const char single[] = "'=>\r \"\t\n";
        for (size_t i = 0; i + 1 < sizeof(single); i++) {
            cls[static_cast<unsigned char>(single[i])] = 1;
        }
        cls[0] = 1;
        cls[static_cast<unsigned char>(']')] = 2;
        cls[static_cast<unsigned char>('-')] = 2;
        cls[static_cast<unsigned char>('/')] = 2;
        cls[static_cast<unsigned char>('<')] = 3;
    }
};
inline constexpr xmlDelimTable kDelim;

/* Whether the text at s (bounded by end) begins with the literal. */
static inline int xmlStartsWith(const char *s, const char *end, const char *lit, size_t len)
{
    return static_cast<size_t>(end - s) >= len && memcmp(s, lit, len) == 0;
}
/* First occurrence of the literal in [s, end), or NULL. */
const char *xmlFind(const char *s, const char *end, const char *lit, size_t len);
/* The CDATA section whose "<![CDATA[" starts at s: the first byte after its "]]>", or NULL
 * when it does not end before end. */
static inline const char *xmlCdataEnd(const char *s, const char *end)
{
    const char *close = xmlFind(s + sizeof(XML_CDSTART) - 1, end, XML_LIT(XML_CDEND));
    return close != nullptr ? close + sizeof(XML_CDEND) - 1 : nullptr;
}
static inline void Parser_skipWhiteSpaces(XML_S_PARSER *p)
{
    const char *q = p->pcCurPtr;
    while (xmlIsWhite(*q)) {
        q++;
    }
    p->pcCurPtr = q;
}
/* Parser_skipMisc once a comment or processing instruction may start at the read position. */
int Parser_skipMiscAt(XML_S_PARSER *p);
/* Moves past comments and processing instructions (and the whitespace around them);
 * 0 for one that does not end. */
static inline int Parser_skipMisc(XML_S_PARSER *p)
{
    Parser_skipWhiteSpaces(p);
    const char *c = p->pcCurPtr;
    if (c[0] == '<' && (c[1] == '!' || c[1] == '?')) {
        return Parser_skipMiscAt(p);
    }
    return 1;
}
/* The XML declaration, comments, processing instructions and one document type. */
int Parser_skipProlog(XML_S_PARSER *p);
static inline void xmlSetToken(XML_S_PARSER *p, const char *start, size_t len, XML_TOKEN kind)
{
    p->pcTokenBuf = start;
    p->ulTokenLen = static_cast<uint32_t>(len);
    p->pcCurPtr = start + len;
    p->eToken = kind;
    p->bGotToken = 1;
}
/* A text token from start: 1, or -1 for a CDATA section inside it that does not end. */
int xmlTextToken(XML_S_PARSER *p, const char *start);
/* The tokens of one character: a quote, a double quote, '=' and '>'. */
static inline XML_TOKEN xmlOneCharToken(char c)
{
    switch (c) {
    case '\'':
        return eTOKEN_QUOTE;
    case '"':
        return eTOKEN_DQUOTE;
    case '=':
        return eTOKEN_EQUALS;
    case '>':
        return eTOKEN_GT;
    default:
        return eTOKEN_NONE;
    }
}
/* 1: a token was read; 0: no token (end of text, or a '/' that starts element text);
 * -1: an unterminated comment, processing instruction or CDATA section. */
static inline int Parser_getNextToken(XML_S_PARSER *p)
{
    if (!Parser_skipMisc(p)) {
        return -1;
    }
    const char *c = p->pcCurPtr;
    if (c >= p->pcEnd) {
        return 0;
    }
    const XML_TOKEN one = xmlOneCharToken(*c);
    if (one != eTOKEN_NONE) {
        xmlSetToken(p, c, 1, one);
        return 1;
    }
    switch (*c) {
    case '<':
        if (c[1] == '/') {
            xmlSetToken(p, c, 2, eTOKEN_ENDTAG);
            return 1;
        }
        if (c[1] == '!' && xmlStartsWith(c, p->pcEnd, XML_LIT(XML_CDSTART))) {
            return xmlTextToken(p, c);
        }
        xmlSetToken(p, c, 1, eTOKEN_LT);
        return 1;
    case '/':
        if (c[1] == '>') {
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

/* ---- decoding (xml_parse_decode) ------------------------------------------------------------- */
/* Decodes a span (references, CDATA sections) into a new string in the document's memory.
 * A span of length 0, or one that decodes to nothing, leaves *ppszDst NULL. */
unsigned int Parser_CopyBufToString(XML_HMEM hMemBlock, const char *pcBuf, size_t ulBufLen,
                                    char **ppszDst);
/* The decoding of Parser_CopyBufToString into the string s of span length + 1 bytes taken for
 * it (released on failure or when the span decodes to nothing). */
unsigned int Parser_CopySpanDecode(XML_HMEM hMemBlock, const char *pcBuf, size_t ulBufLen, char *s,
                                   char **ppszDst);

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
/* The high bit of every byte of v that is '&' or '<' (exact below the lowest such byte, which
 * is all that is read of it). */
static inline uint64_t xmlSpecialBits8(uint64_t v)
{
    constexpr uint64_t kOnes = 0x0101010101010101ull;
    constexpr uint64_t kHigh = 0x8080808080808080ull;
    uint64_t amp = v ^ (kOnes * '&');
    uint64_t lt = v ^ (kOnes * '<');
    return (((amp - kOnes) & ~amp) | ((lt - kOnes) & ~lt)) & kHigh;
}

/* Most spans hold neither '&' nor '<' and are copied as they are, eight bytes at a time: the
 * last word is tested only in the span's bytes and moved as the span's last eight bytes (or
 * fewer for a short span). Needs the whole last word readable; false leaves the decoding to
 * Parser_CopySpanDecode (s may then hold some of the bytes). */
static inline bool xmlCopyPlainWords(const char *pcBuf, size_t n, const char *pcReadEnd, char *s)
{
    if (static_cast<size_t>(pcReadEnd - pcBuf) < ((n + 7) & ~size_t{7})) {
        return false;
    }
    uint64_t w;
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        memcpy(&w, pcBuf + i, 8);
        if (xmlSpecialBits8(w) != 0) {
            return false;
        }
        memcpy(s + i, &w, 8);
    }
    if (i < n) {
        memcpy(&w, pcBuf + i, 8);
        if ((xmlSpecialBits8(w) & ((uint64_t{1} << (8 * (n - i))) - 1)) != 0) {
            return false;
        }
        if (n >= 8) {
            memcpy(&w, pcBuf + n - 8, 8);
            memcpy(s + n - 8, &w, 8);
        } else if (n >= 4) {
            uint32_t head;
            uint32_t tail;
            memcpy(&head, pcBuf, 4);
            memcpy(&tail, pcBuf + n - 4, 4);
            memcpy(s, &head, 4);
            memcpy(s + n - 4, &tail, 4);
        } else {
            s[0] = pcBuf[0];
            s[n / 2] = pcBuf[n / 2];
            s[n - 1] = pcBuf[n - 1];
        }
    }
    s[n] = '\0';
    return true;
}
#else
static inline bool xmlCopyPlainWords(const char *, size_t, const char *, char *)
{
    return false;
}
#endif

/* Parser_CopyBufToString for a span of the text: every byte before pcReadEnd may be read (the
 * text's NUL included), so that plain spans are tested and moved a word at a time. */
static inline unsigned int Parser_CopySpan(XML_HMEM hMemBlock, const char *pcBuf, size_t ulBufLen,
                                           const char *pcReadEnd, char **ppszDst)
{
    if (pcBuf == nullptr || ppszDst == nullptr) {
        return WQX_E_ERR_XML_INVALID_ARG;
    }
    if (ulBufLen == 0) {
        return WQX_E_ERR_XML_OK;
    }
    /* Decoding never lengthens the text, so span + 1 bytes always hold the result. */
    char *s = xmlMemAllocText(hMemBlock, static_cast<uint64_t>(ulBufLen) + 1);
    if (s == nullptr) {
        return WQX_E_ERR_XML_MALLOC_FAIL;
    }
    if (xmlCopyPlainWords(pcBuf, ulBufLen, pcReadEnd, s)) {
        *ppszDst = s;
        return WQX_E_ERR_XML_OK;
    }
    return Parser_CopySpanDecode(hMemBlock, pcBuf, ulBufLen, s, ppszDst);
}
/* Splits a raw qualified name of the text into decoded prefix and local name. */
unsigned int Parser_SplitNamespace(XML_HMEM hMemBlock, const char *pcBuf, size_t ulLen,
                                   const char *pcReadEnd, char **ppszNs, char **ppszName);
/* Splits an element's stored (already decoded) qualified name in place. */
unsigned int Parser_SplitNameInPlace(NODEPTR pstNode);

/* ---- files (xml_parse_file) -------------------------------------------------------------------- */
unsigned int Parser_readFileOrBuffer(XML_S_PARSER *p, const char *pszFile);

#endif
