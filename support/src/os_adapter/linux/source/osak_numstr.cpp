// Conversions between numbers and texts.
#include "osak_string.h"

#include "nuv_safe.h"

#include <errno.h>
#include <limits.h>
#include <stdlib.h>

extern "C" long OSAK_Strtol(const char *pcText, char **ppcEnd, int iBase)
{
    if (pcText == nullptr) {
        return 0;
    }
    return strtol(pcText, ppcEnd, iBase);
}

extern "C" unsigned long OSAK_Strtoul(const char *pcText, char **ppcEnd, int iBase)
{
    if (pcText == nullptr) {
        return 0;
    }
    return strtoul(pcText, ppcEnd, iBase);
}

extern "C" int OSAK_StrToInt32(const char *pcText, int32_t *piValue)
{
    if (pcText == nullptr || piValue == nullptr) {
        errno = 0;
        return 1;
    }
    errno = 0;
    char *end = nullptr;
    long value = strtol(pcText, &end, 0);
    // long is 64 bits wide on 64-bit targets: a value that fits there but not in 32 bits is
    // out of range just as it is on 32-bit targets.
    bool outOfRange = errno == ERANGE || value < INT32_MIN || value > INT32_MAX;
    if (value < INT32_MIN) {
        value = INT32_MIN;
    } else if (value > INT32_MAX) {
        value = INT32_MAX;
    }
    *piValue = static_cast<int32_t>(value);
    if (end == pcText || outOfRange) {
        errno = 0;
        return 1;
    }
    return 0;
}

extern "C" int OSAK_StrToInt(const char *pcText)
{
    return pcText == nullptr ? 0 : atoi(pcText);
}

extern "C" float OSAK_StrToFloat(const char *pcText)
{
    return pcText == nullptr ? 0.0f : static_cast<float>(atof(pcText));
}

extern "C" char *OSAK_IntToStr(int iValue, char *pcBuf)
{
    if (pcBuf != nullptr) {
        (void)nuv_sprintf_s(pcBuf, OSAK_INT_STR_SIZE, "%d", iValue);
    }
    return pcBuf;
}

extern "C" char *OSAK_FloatToStr(float fValue, char *pcBuf)
{
    if (pcBuf != nullptr) {
        (void)nuv_sprintf_s(pcBuf, OSAK_FLOAT_STR_SIZE, "%f", static_cast<double>(fValue));
    }
    return pcBuf;
}

extern "C" int OSAK_Ultostr(char *pcBuf, uint32_t uiSize, uint32_t uiValue, uint32_t uiBase)
{
    if (pcBuf == nullptr || uiSize == 0) {
        return -1;
    }
    const char *format = uiBase == 16 ? "%x" : (uiBase == 8 ? "%o" : "%u");
    uint32_t n = uiSize < 12 ? uiSize : 12;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    int result = nuv_snprintf_s(pcBuf, n, n - 1, format, uiValue);
#pragma GCC diagnostic pop
    if (result < 0 || static_cast<uint32_t>(result) > n) {
        return -1;
    }
    return result;
}
