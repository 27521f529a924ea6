// Strict validation of an image, line by line.
//
//   section line:  "[" name "]" [white] [";" comment]      "[" in the first column, the
//                  name not blank and without "[", the ";" preceded by a space
//   key line:      key "=" [value] [comment]                the key without blanks inside
//                  value   = item *("," blank+ item)
//                  item    = '"' text '"' (no unescaped quote inside) | text without "," ";"
//                  comment = ";" text, the ";" preceded by a space or tab
// A key line before the first section is a format error.

#include <string.h>

#include "ini_internal.h"

using namespace commlib::ini;

namespace {

bool AtLineEnd(const char *p)
{
    return *p == '\0' || IsLineEnd(*p);
}

// A ";" that starts a comment must follow a space or tab.
uint32_t CommentResult(const char *pcSemi)
{
    return IsBlank(pcSemi[-1]) ? 0 : OSAK_ERR_INI_COMMENT;
}

// One item from p; on success p is left on the ",", ";" or line end after it.
uint32_t CheckItem(const char **pp)
{
    const char *p = *pp;
    if (*p == '"') {
        const char *q = p + 1;
        while (*q != '\0' && !(*q == '"' && q[-1] != '\\')) {
            q++;
        }
        if (*q != '"') {
            return OSAK_ERR_INI_KEY_VALUE;
        }
        p = SkipBlanks(q + 1);
        if (!AtLineEnd(p) && *p != ',' && *p != ';') {
            return OSAK_ERR_INI_KEY_VALUE;
        }
        *pp = p;
        return 0;
    }
    const char *b = p;
    while (!AtLineEnd(p) && *p != ',' && *p != ';') {
        p++;
    }
    if (*p == ',' && TrimEnd(b, p).n == 0) {
        return OSAK_ERR_INI_KEY_VALUE;
    }
    *pp = p;
    return 0;
}

uint32_t CheckValue(const char *p)
{
    if (*p == ';') {
        return CommentResult(p);
    }
    for (;;) {
        uint32_t ulRet = CheckItem(&p);
        if (ulRet != 0) {
            return ulRet;
        }
        if (*p == ';') {
            return CommentResult(p);
        }
        if (*p != ',') {
            return 0;
        }
        // A comma needs a blank after it and then a further item.
        p++;
        if (!IsBlank(*p)) {
            return OSAK_ERR_INI_KEY_VALUE;
        }
        p = SkipBlanks(p);
        if (AtLineEnd(p) || *p == ',' || *p == ';') {
            return OSAK_ERR_INI_KEY_VALUE;
        }
    }
}

}  // namespace

extern "C" {

uint32_t IniCheckSectionLine(const char *pcLine)
{
    if (pcLine == nullptr || pcLine[0] != '[') {
        return OSAK_ERR_INI_SECTION;
    }
    const char *pcClose = strchr(pcLine, ']');
    if (pcClose == nullptr) {
        return OSAK_ERR_INI_SECTION;
    }
    const char *b = pcLine + 1;
    if (TrimEnd(SkipBlanks(b), pcClose).n == 0 ||
        memchr(b, '[', static_cast<size_t>(pcClose - b)) != nullptr) {
        return OSAK_ERR_INI_SECTION;
    }
    const char *p = pcClose + 1;
    while (IsWhite(*p)) {
        p++;
    }
    if (*p == '\0' || (*p == ';' && p[-1] == ' ')) {
        return 0;
    }
    return OSAK_ERR_INI_SECTION;
}

uint32_t IniCheckKeyLine(const char *pcLine)
{
    if (pcLine == nullptr) {
        return OSAK_ERR_INI_INPUT_PARA_ERR;
    }
    const char *pcEq = strchr(pcLine, '=');
    if (pcEq == nullptr) {
        return OSAK_ERR_INI_LINE_UNKNOWN;
    }
    Span stKey = TrimEnd(SkipBlanks(pcLine), pcEq);
    if (stKey.n == 0 || memchr(stKey.p, ' ', stKey.n) != nullptr ||
        memchr(stKey.p, '\t', stKey.n) != nullptr) {
        return OSAK_ERR_INI_KEY_NAME;
    }
    const char *pcValue = SkipBlanks(pcEq + 1);
    if (pcValue[strspn(pcValue, " \t\r\n")] == '\0') {
        return 0;
    }
    return CheckValue(pcValue);
}

uint32_t OSAK_IniCheckFile(OsakIniFileStruct *pstIni, uint32_t *pulLineNo)
{
    if (pulLineNo == nullptr) {
        return OSAK_ERR_INI_INPUT_PARA_ERR;
    }
    uint32_t ulRet = CheckImage(pstIni);
    if (ulRet != 0) {
        return ulRet;
    }
    bool bSection = false;
    for (uint32_t i = 0; i < pstIni->ulLineNum; i++) {
        *pulLineNo = i + 1;
        const char *pcLine = pstIni->pStrLine[i];
        if (pcLine == nullptr) {
            continue;
        }
        switch (LineType(pcLine)) {
        case INI_COMENT_LINE:
        case INI_BLANK_LINE:
            continue;
        case INI_SECTION_LINE:
            bSection = true;
            ulRet = IniCheckSectionLine(pcLine);
            break;
        case INI_ERROR_LINE:
            ulRet = OSAK_ERR_INI_INPUT_PARA_ERR;
            break;
        default:
            ulRet = bSection ? IniCheckKeyLine(pcLine)
                             : static_cast<uint32_t>(OSAK_ERR_INI_FILE_FORMAT);
            break;
        }
        if (ulRet != 0) {
            return ulRet;
        }
    }
    return 0;
}

}  // extern "C"
