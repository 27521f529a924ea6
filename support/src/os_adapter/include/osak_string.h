#ifndef OSAK_STRING_H_
#define OSAK_STRING_H_

/* Text helpers: comparison, search, number conversion and case. */

#include <stdint.h>

#include "osak_export.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Buffer sizes OSAK_IntToStr and OSAK_FloatToStr need: every int ("-2147483648") and every
 * float in "%f" form (up to 39 digits, sign, point and 6 decimals) with its terminator. */
#define OSAK_INT_STR_SIZE 12
#define OSAK_FLOAT_STR_SIZE 48

/* Length; 0 for null. */
NUV_OSAK_API uint32_t OSAK_StrLen(const char *pcText);
/* Comparisons; a null text sorts before any text. The i-forms ignore letter case. */
NUV_OSAK_API int OSAK_StrCmp(const char *pcA, const char *pcB);
NUV_OSAK_API int OSAK_StrNCmp(const char *pcA, const char *pcB, uint32_t uiCount);
NUV_OSAK_API int OSAK_StriCmp(const char *pcA, const char *pcB);
NUV_OSAK_API int OSAK_StriNCmp(const char *pcA, const char *pcB, uint32_t uiCount);
NUV_OSAK_API char *OSAK_StrStr(const char *pcText, const char *pcPattern);
NUV_OSAK_API char *OSAK_StrChr(const char *pcText, int iChar);
NUV_OSAK_API char *OSAK_StrrChr(const char *pcText, int iChar);
/* A copy from the system allocator (free with free or OSAK_MemFreeD). */
NUV_OSAK_API char *OSAK_StrDup(const char *pcText);
NUV_OSAK_API long OSAK_Strtol(const char *pcText, char **ppcEnd, int iBase);
NUV_OSAK_API unsigned long OSAK_Strtoul(const char *pcText, char **ppcEnd, int iBase);
/* strtol with base 0 (decimal, 0x hex, 0 octal): 0 with the value stored when at least one
 * character was converted and the value fits in 32 bits; else the thread's error number is
 * set to 0 and 1 returned. */
NUV_OSAK_API int OSAK_StrToInt32(const char *pcText, int32_t *piValue);
NUV_OSAK_API int OSAK_StrToInt(const char *pcText);
NUV_OSAK_API float OSAK_StrToFloat(const char *pcText);
/* "%d" into a buffer of OSAK_INT_STR_SIZE bytes; returns the buffer. */
NUV_OSAK_API char *OSAK_IntToStr(int iValue, char *pcBuf);
/* "%f" into a buffer of OSAK_FLOAT_STR_SIZE bytes; returns the buffer. */
NUV_OSAK_API char *OSAK_FloatToStr(float fValue, char *pcBuf);
/* Unsigned value in base 16 (%x), 8 (%o) or else 10 into at most min(size, 12) bytes: the
 * characters written, or -1 for size 0, a failure or a cut text. */
NUV_OSAK_API int OSAK_Ultostr(char *pcBuf, uint32_t uiSize, uint32_t uiValue, uint32_t uiBase);
NUV_OSAK_API char OSAK_CharToLower(char cChar);
NUV_OSAK_API char OSAK_CharToUpper(char cChar);
/* In place; returns the text, null for null. */
NUV_OSAK_API char *OSAK_StrToLower(char *pcText);
NUV_OSAK_API char *OSAK_StrToUper(char *pcText);
/* New text of the given texts joined, up to the first null or empty one (the list must end
 * with a null). Release with OSAK_MemFreeD; null when out of memory. */
NUV_OSAK_API char *OSAK_StrConcat(const char *pcFirst, ...);
NUV_OSAK_API char *OSAK_StrTok_S(char *pcText, const char *pcDelim, char **ppcContext);

#ifdef __cplusplus
}
#endif

#endif
