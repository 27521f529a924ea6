// Text comparison, search, copying, case and splitting.
#include "osak_string.h"

#include "nuv_safe.h"
#include "osak_mem.h"

#include <ctype.h>
#include <stdarg.h>
#include <string.h>
#include <strings.h>

namespace {

const char kFile[] = "osak_string.cpp";

// Orders a null text before every text, so that a stray null never crashes a comparison.
bool NullOrder(const char *a, const char *b, int *result)
{
    if (a != nullptr && b != nullptr) {
        return false;
    }
    *result = (a == nullptr ? 0 : 1) - (b == nullptr ? 0 : 1);
    return true;
}

}  // namespace

extern "C" uint32_t OSAK_StrLen(const char *pcText)
{
    return pcText == nullptr ? 0 : static_cast<uint32_t>(strlen(pcText));
}

extern "C" int OSAK_StrCmp(const char *pcA, const char *pcB)
{
    int r;
    return NullOrder(pcA, pcB, &r) ? r : strcmp(pcA, pcB);
}

extern "C" int OSAK_StrNCmp(const char *pcA, const char *pcB, uint32_t uiCount)
{
    int r;
    return NullOrder(pcA, pcB, &r) ? r : strncmp(pcA, pcB, uiCount);
}

extern "C" int OSAK_StriCmp(const char *pcA, const char *pcB)
{
    int r;
    return NullOrder(pcA, pcB, &r) ? r : strcasecmp(pcA, pcB);
}

extern "C" int OSAK_StriNCmp(const char *pcA, const char *pcB, uint32_t uiCount)
{
    int r;
    return NullOrder(pcA, pcB, &r) ? r : strncasecmp(pcA, pcB, uiCount);
}

extern "C" char *OSAK_StrStr(const char *pcText, const char *pcPattern)
{
    if (pcText == nullptr || pcPattern == nullptr) {
        return nullptr;
    }
    return const_cast<char *>(strstr(pcText, pcPattern));
}

extern "C" char *OSAK_StrChr(const char *pcText, int iChar)
{
    if (pcText == nullptr) {
        return nullptr;
    }
    return const_cast<char *>(strchr(pcText, static_cast<char>(iChar)));
}

extern "C" char *OSAK_StrrChr(const char *pcText, int iChar)
{
    if (pcText == nullptr) {
        return nullptr;
    }
    return const_cast<char *>(strrchr(pcText, static_cast<char>(iChar)));
}

extern "C" char *OSAK_StrDup(const char *pcText)
{
    return pcText == nullptr ? nullptr : strdup(pcText);
}

extern "C" char OSAK_CharToLower(char cChar)
{
    return static_cast<char>(tolower(static_cast<unsigned char>(cChar)));
}

extern "C" char OSAK_CharToUpper(char cChar)
{
    return static_cast<char>(toupper(static_cast<unsigned char>(cChar)));
}

extern "C" char *OSAK_StrToLower(char *pcText)
{
    if (pcText == nullptr) {
        return nullptr;
    }
    for (char *p = pcText; *p != '\0'; ++p) {
        *p = OSAK_CharToLower(*p);
    }
    return pcText;
}

extern "C" char *OSAK_StrToUper(char *pcText)
{
    if (pcText == nullptr) {
        return nullptr;
    }
    for (char *p = pcText; *p != '\0'; ++p) {
        *p = OSAK_CharToUpper(*p);
    }
    return pcText;
}

extern "C" char *OSAK_StrConcat(const char *pcFirst, ...)
{
    // The list ends at the first null or empty text after the first one.
    size_t total = OSAK_StrLen(pcFirst);
    va_list ap;
    va_start(ap, pcFirst);
    for (const char *t = va_arg(ap, const char *); t != nullptr && t[0] != '\0';
         t = va_arg(ap, const char *)) {
        total += strlen(t);
    }
    va_end(ap);
    if (total + 1 > UINT32_MAX) {
        return nullptr;
    }
    uint32_t size = static_cast<uint32_t>(total + 1);
    char *buf = static_cast<char *>(OSAK_MemMallocS(size, 0, __LINE__, kFile));
    if (buf == nullptr) {
        return nullptr;
    }
    bool failed = pcFirst != nullptr && nuv_strcat_s(buf, size, pcFirst) != 0;
    va_start(ap, pcFirst);
    for (const char *t = va_arg(ap, const char *); !failed && t != nullptr && t[0] != '\0';
         t = va_arg(ap, const char *)) {
        failed = nuv_strcat_s(buf, size, t) != 0;
    }
    va_end(ap);
    if (failed) {
        OSAK_MemFreeD(buf, __LINE__, kFile);
        return nullptr;
    }
    return buf;
}

extern "C" char *OSAK_StrTok_S(char *pcText, const char *pcDelim, char **ppcContext)
{
    return nuv_strtok_s(pcText, pcDelim, ppcContext);
}
