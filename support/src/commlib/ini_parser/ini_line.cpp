// The kinds of INI lines and how each is split into its fields.
//
//   comment   [blanks] (";" | "#") text
//   blank     [blanks] line-end
//   section   [blanks] "[" name "]" [ anything " ;" comment ]
//   key       [blanks] key "=" [value] [" ;" comment]        (any other line holding "=")
//
// The inline comment of a key line starts at the first " ;" after the value start, except
// that a ";" not preceded by a space means there is no comment at all, and a " ;" followed
// later on the line by an unescaped double quote is inside a quoted text and skipped.

#include <string.h>
#include <strings.h>

#include "ini_internal.h"
#include "nuv_os_adapter.h"

namespace commlib {
namespace ini {

const char *SkipBlanks(const char *p)
{
    while (IsBlank(*p)) {
        p++;
    }
    return p;
}

Span TrimEnd(const char *b, const char *e)
{
    while (e > b && IsWhite(e[-1])) {
        e--;
    }
    return Span{b, static_cast<size_t>(e - b)};
}

uint32_t LineType(const char *pcLine)
{
    if (pcLine == nullptr || pcLine[0] == '\0') {
        return INI_ERROR_LINE;
    }
    const char *p = SkipBlanks(pcLine);
    switch (*p) {
    case ';':
    case '#':
        return INI_COMENT_LINE;
    case '\r':
    case '\n':
    case '\0':
        return INI_BLANK_LINE;
    case '[':
        return INI_SECTION_LINE;
    default:
        return strchr(p, '=') != nullptr ? INI_KEYVALUE_LINE : INI_INVALID_LINE;
    }
}

uint32_t BodyLineResult(uint32_t ulType)
{
    switch (ulType) {
    case INI_COMENT_LINE:
    case INI_BLANK_LINE:
    case INI_KEYVALUE_LINE:
        return 0;
    case INI_ERROR_LINE:
        return OSAK_ERR_INI_INPUT_PARA_ERR;
    default:
        return OSAK_ERR_INI_LINE_UNKNOWN;
    }
}

namespace {

// The comment text after its ";" (or "#"): leading blanks and trailing white space dropped.
Span CommentAfter(const char *pcMark)
{
    const char *b = SkipBlanks(pcMark + 1);
    return TrimEnd(b, b + strlen(b));
}

// The next double quote after p that is not preceded by a backslash, or null.
const char *NextUnescapedQuote(const char *p)
{
    for (const char *q = strchr(p, '"'); q != nullptr; q = strchr(q + 1, '"')) {
        if (q[-1] != '\\') {
            return q;
        }
    }
    return nullptr;
}

// The ";" that starts the inline comment of a value starting at pcValue, or null.
const char *FindInlineComment(const char *pcLine, const char *pcValue)
{
    const char *pcFrom = pcValue;
    for (;;) {
        const char *pcSemi = strchr(pcFrom, ';');
        if (pcSemi == nullptr || pcSemi == pcLine || pcSemi[-1] != ' ') {
            return nullptr;
        }
        const char *pcQuote = NextUnescapedQuote(pcSemi + 1);
        if (pcQuote == nullptr) {
            return pcSemi;
        }
        pcFrom = pcQuote + 1;
    }
}

}  // namespace

uint32_t ParseSection(const char *pcLine, SectionFields *pst)
{
    const char *pcOpen = strchr(pcLine, '[');
    const char *pcClose = pcOpen != nullptr ? strchr(pcOpen + 1, ']') : nullptr;
    if (pcClose == nullptr) {
        return OSAK_ERR_INI_SECTION;
    }
    const char *b = SkipBlanks(pcOpen + 1);
    pst->name = TrimEnd(b < pcClose ? b : pcClose, pcClose);
    if (pst->name.n == 0) {
        return OSAK_ERR_INI_SECTION;
    }
    pst->hasComment = false;
    const char *pcRest = pcClose + 1;
    if (pcRest[strspn(pcRest, " \r\n")] == '\0') {
        return 0;
    }
    const char *pcMark = strstr(pcRest, " ;");
    if (pcMark == nullptr) {
        return OSAK_ERR_INI_LINE_UNKNOWN;
    }
    pst->comment = CommentAfter(pcMark + 1);
    pst->hasComment = true;
    return 0;
}

uint32_t ParseKey(const char *pcLine, KeyFields *pst)
{
    const char *pcStart = SkipBlanks(pcLine);
    const char *pcEq = strchr(pcStart, '=');
    if (pcEq == nullptr) {
        return OSAK_ERR_INI_LINE_UNKNOWN;
    }
    pst->key = TrimEnd(pcStart, pcEq);
    if (pst->key.n == 0) {
        return OSAK_ERR_INI_KEY_NAME;
    }
    const char *pcValue = SkipBlanks(pcEq + 1);
    const char *pcSemi = FindInlineComment(pcLine, pcValue);
    const char *pcValueEnd = pcValue + strlen(pcValue);
    pst->hasComment = pcSemi != nullptr;
    if (pcSemi != nullptr) {
        pst->comment = CommentAfter(pcSemi);
        // The value ends before the space in front of the ";" (nothing when the comment
        // follows the "=" directly).
        pcValueEnd = pcSemi - 1 > pcValue ? pcSemi - 1 : pcValue;
    }
    pst->value = TrimEnd(pcValue, pcValueEnd);
    pst->hasValue = pst->value.n != 0;
    return 0;
}

bool SpanEqualsNoCase(Span s, const char *pcName)
{
    return strlen(pcName) == s.n && strncasecmp(s.p, pcName, s.n) == 0;
}

void *AllocBytes(uint64_t ullBytes, bool bZero)
{
    if (!FitsAllocator(ullBytes)) {
        return nullptr;
    }
    uint32_t ulBytes = static_cast<uint32_t>(ullBytes);
    return bZero ? OSAK_MemMallocS(ulBytes, 0, __LINE__, __FILE__)
                 : OSAK_MemMallocD(ulBytes, __LINE__, __FILE__);
}

char *CopySpan(Span s)
{
    auto *pc = static_cast<char *>(AllocBytes(static_cast<uint64_t>(s.n) + 1, false));
    if (pc == nullptr) {
        return nullptr;
    }
    if (s.n != 0) {
        memcpy(pc, s.p, s.n);
    }
    pc[s.n] = '\0';
    return pc;
}

uint32_t SpanToBuffer(Span s, char *pcOut, uint32_t ulSize)
{
    if (pcOut == nullptr) {
        return 0;
    }
    if (s.n + 1 > ulSize) {
        if (ulSize != 0) {
            pcOut[0] = '\0';
        }
        return OSAK_ERR_INI_EXCEED_BUF_SIZE;
    }
    if (s.n != 0) {
        memcpy(pcOut, s.p, s.n);
    }
    pcOut[s.n] = '\0';
    return 0;
}

}  // namespace ini
}  // namespace commlib

using namespace commlib::ini;

extern "C" {

uint32_t INI_StrLen(const char *pcText)
{
    return pcText == nullptr ? 0 : static_cast<uint32_t>(strlen(pcText));
}

char *IniSkimBeginSpace(char *pcBegin, char *pcEnd)
{
    if (pcBegin == nullptr || pcEnd == nullptr) {
        return pcBegin;
    }
    while (pcBegin < pcEnd && IsBlank(*pcBegin)) {
        pcBegin++;
    }
    return pcBegin;
}

char *IniSkimEndSpaceAndEnd(char *pcBegin, char *pcEnd)
{
    if (pcBegin == nullptr || pcEnd == nullptr) {
        return pcEnd;
    }
    while (pcEnd > pcBegin && IsWhite(pcEnd[-1])) {
        pcEnd--;
    }
    return pcEnd;
}

uint32_t IniGetLineType(const char *pcLine)
{
    return LineType(pcLine);
}

uint32_t IniParseCommentLine(const char *pcLine, char *pcComment, uint32_t ulCommentSize)
{
    if (pcLine == nullptr) {
        return OSAK_ERR_INI_INPUT_PARA_ERR;
    }
    if (LineType(pcLine) != INI_COMENT_LINE) {
        return OSAK_ERR_INI_LINE_UNKNOWN;
    }
    return SpanToBuffer(CommentAfter(SkipBlanks(pcLine)), pcComment, ulCommentSize);
}

uint32_t IniParseSectionLine(const char *pcLine, char *pcName, uint32_t ulNameSize, char *pcComment,
                             uint32_t ulCommentSize)
{
    if (pcLine == nullptr) {
        return OSAK_ERR_INI_INPUT_PARA_ERR;
    }
    SectionFields st;
    uint32_t ulRet = ParseSection(pcLine, &st);
    if (ulRet != 0) {
        return ulRet;
    }
    ulRet = SpanToBuffer(st.name, pcName, ulNameSize);
    if (ulRet == 0) {
        ulRet = SpanToBuffer(st.comment, pcComment, ulCommentSize);
    }
    return ulRet;
}

uint32_t IniParseKeyLine(const char *pcLine, char *pcKey, uint32_t ulKeySize, char *pcValue,
                         uint32_t ulValueSize, uint32_t *pulHasValue, char *pcComment,
                         uint32_t ulCommentSize)
{
    if (pcLine == nullptr) {
        return OSAK_ERR_INI_INPUT_PARA_ERR;
    }
    KeyFields st;
    uint32_t ulRet = ParseKey(pcLine, &st);
    if (ulRet != 0) {
        return ulRet;
    }
    if (pulHasValue != nullptr) {
        *pulHasValue = st.hasValue ? 1 : 0;
    }
    ulRet = SpanToBuffer(st.key, pcKey, ulKeySize);
    if (ulRet == 0) {
        ulRet = SpanToBuffer(st.value, pcValue, ulValueSize);
    }
    if (ulRet == 0) {
        ulRet = SpanToBuffer(st.comment, pcComment, ulCommentSize);
    }
    return ulRet;
}

}  // extern "C"
