#ifndef NUV_UTF8_H_
#define NUV_UTF8_H_

/* UTF-8 in its six-byte form (code points up to 0x7FFFFFFF) and wide text (wchar_t arrays of
 * 32-bit code points ending in 0).
 *
 * Two families:
 *   - utf8_to_unicode, unicode_to_utf8, utf8Str_to_unicodeStr, unicodeStr_to_utf8Str and the
 *     two length functions decode by the lead byte alone and do not validate the continuation
 *     bytes; they never read past a terminator, even inside a cut sequence.
 *   - NUV_Utf8ToUnicodeW, NUV_Utf8ToUnicodeA and NUV_UnicodeToUtf8 validate: stray
 *     continuation bytes and overlong forms are dropped byte by byte.
 * Every returned text is a new buffer released with NUV_StrMemFree (or OSAK_MemFreeD). */

#include <stdint.h>
#include <wchar.h>

#include "osak_export.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Decodes the sequence at pcText into *piCode; returns its length (1..6), 0 for a null
 * pointer. A sequence cut short by the terminator counts as its lead byte alone (length 1,
 * code point = the byte), as does any byte that cannot start a sequence. */
NUV_OSAK_API int utf8_to_unicode(const char *pcText, int32_t *piCode);
/* Encodes 1..6 bytes (no terminator); returns the position after them, null for null. */
NUV_OSAK_API char *unicode_to_utf8(uint32_t uiCode, char *pcOut);
/* Weighted character count for sizing buffers: 1 per ASCII or two-byte sequence, 2 per three-
 * or four-byte sequence, 1 per other byte. 0 for null. */
NUV_OSAK_API uint32_t get_unicode_strlen(const char *pcText);
NUV_OSAK_API wchar_t *utf8Str_to_unicodeStr(const char *pcText);
/* UTF-8 bytes needed for a wide text, without the terminator; 0 for null. */
NUV_OSAK_API uint32_t get_utf8_strlen(const wchar_t *pwcText);
NUV_OSAK_API char *unicodeStr_to_utf8Str(const wchar_t *pwcText);

NUV_OSAK_API wchar_t *NUV_Utf8ToUnicodeW(const char *pcText);
/* Each code point as its non-zero bytes, least significant first (Latin-1 for U+00..U+FF). */
NUV_OSAK_API char *NUV_Utf8ToUnicodeA(const char *pcText);
NUV_OSAK_API char *NUV_UnicodeToUtf8(const wchar_t *pwcText);
NUV_OSAK_API void NUV_StrMemFree(void *pBuf);
/* For a buffer of exactly uiLen bytes filled without a terminator: writes a terminator at the
 * start of the last sequence and returns 1. Returns 0 (buffer untouched) when a 0 byte comes
 * first; 1 for a null buffer or length 0. */
NUV_OSAK_API int NUV_Utf8Check(char *pcBuf, uint32_t uiLen);

/* Text in the process's local encoding. Where that encoding is UTF-8 (or the plain C locale,
 * whose file names are bytes) the result is a copy; else the text is converted through
 * the locale's multibyte functions. Null for null input, no memory, or a text the locale
 * cannot represent. */
NUV_OSAK_API char *NUV_Utf8ToLocale(const char *pcText);
NUV_OSAK_API char *NUV_LocaleToUtf8(const char *pcText);
NUV_OSAK_API char *NUV_UnicodeToLocale(const wchar_t *pwcText);
NUV_OSAK_API wchar_t *NUV_LocaleToUnicodeW(const char *pcText);

#ifdef __cplusplus
}
#endif

#endif
