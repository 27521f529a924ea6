#ifndef NUV_SAFE_H_
#define NUV_SAFE_H_

/* Bounded memory, string, formatting and scanning functions. Each nuv_ function forwards its
 * arguments unchanged to the libsafor function of the same name without the prefix (the
 * variadic ones to its argument-list form) and returns its result:
 *   - copy, move, set, concatenate: 0, else a non-zero error number (22 bad argument,
 *     34 range); nothing is written past the capacity and a refused text leaves the
 *     destination empty;
 *   - formatted output: characters written without the terminator, or negative on error or
 *     truncation; nuv_snprintf_s writes at most the given count of characters;
 *   - scanning: the number of fields assigned; %s, %c and %[ take the destination and its
 *     capacity in elements (unsigned int). */

#include <stdarg.h>
#include <stddef.h>
#include <stdio.h>
#include <wchar.h>

#include "osak_export.h"

#ifdef __cplusplus
extern "C" {
#endif

#define NUV_PRINTF_LIKE(f, a) __attribute__((format(printf, f, a)))

NUV_OSAK_API int nuv_memset_s(void *dest, size_t destMax, int c, size_t count);
NUV_OSAK_API int nuv_memcpy_s(void *dest, size_t destMax, const void *src, size_t count);
NUV_OSAK_API int nuv_wmemcpy_s(wchar_t *dest, size_t destMax, const wchar_t *src, size_t count);
NUV_OSAK_API int nuv_memmove_s(void *dest, size_t destMax, const void *src, size_t count);
NUV_OSAK_API int nuv_wmemmove_s(wchar_t *dest, size_t destMax, const wchar_t *src, size_t count);

NUV_OSAK_API int nuv_strcpy_s(char *dest, size_t destMax, const char *src);
NUV_OSAK_API int nuv_wcscpy_s(wchar_t *dest, size_t destMax, const wchar_t *src);
NUV_OSAK_API int nuv_strncpy_s(char *dest, size_t destMax, const char *src, size_t count);
NUV_OSAK_API int nuv_wcsncpy_s(wchar_t *dest, size_t destMax, const wchar_t *src, size_t count);
NUV_OSAK_API int nuv_strcat_s(char *dest, size_t destMax, const char *src);
NUV_OSAK_API int nuv_wcscat_s(wchar_t *dest, size_t destMax, const wchar_t *src);
NUV_OSAK_API int nuv_strncat_s(char *dest, size_t destMax, const char *src, size_t count);
NUV_OSAK_API int nuv_wcsncat_s(wchar_t *dest, size_t destMax, const wchar_t *src, size_t count);

/* str null continues from *context; returns the next token or null. */
NUV_OSAK_API char *nuv_strtok_s(char *str, const char *delim, char **context);
NUV_OSAK_API wchar_t *nuv_wcstok_s(wchar_t *str, const wchar_t *delim, wchar_t **context);

NUV_OSAK_API int nuv_sprintf_s(char *dest, size_t destMax, const char *format, ...)
    NUV_PRINTF_LIKE(3, 4);
NUV_OSAK_API int nuv_swprintf_s(wchar_t *dest, size_t destMax, const wchar_t *format, ...);
NUV_OSAK_API int nuv_vsprintf_s(char *dest, size_t destMax, const char *format, va_list ap)
    NUV_PRINTF_LIKE(3, 0);
NUV_OSAK_API int nuv_vswprintf_s(wchar_t *dest, size_t destMax, const wchar_t *format, va_list ap);
NUV_OSAK_API int nuv_snprintf_s(char *dest, size_t destMax, size_t count, const char *format, ...)
    NUV_PRINTF_LIKE(4, 5);
NUV_OSAK_API int nuv_vsnprintf_s(char *dest, size_t destMax, size_t count, const char *format,
                                 va_list ap) NUV_PRINTF_LIKE(4, 0);

NUV_OSAK_API int nuv_scanf_s(const char *format, ...);
NUV_OSAK_API int nuv_wscanf_s(const wchar_t *format, ...);
NUV_OSAK_API int nuv_vscanf_s(const char *format, va_list ap);
NUV_OSAK_API int nuv_vwscanf_s(const wchar_t *format, va_list ap);
NUV_OSAK_API int nuv_fscanf_s(FILE *stream, const char *format, ...);
NUV_OSAK_API int nuv_fwscanf_s(FILE *stream, const wchar_t *format, ...);
NUV_OSAK_API int nuv_vfscanf_s(FILE *stream, const char *format, va_list ap);
NUV_OSAK_API int nuv_vfwscanf_s(FILE *stream, const wchar_t *format, va_list ap);
NUV_OSAK_API int nuv_sscanf_s(const char *buffer, const char *format, ...);
NUV_OSAK_API int nuv_swscanf_s(const wchar_t *buffer, const wchar_t *format, ...);
NUV_OSAK_API int nuv_vsscanf_s(const char *buffer, const char *format, va_list ap);
NUV_OSAK_API int nuv_vswscanf_s(const wchar_t *buffer, const wchar_t *format, va_list ap);

NUV_OSAK_API char *nuv_gets_s(char *buffer, size_t destMax);
NUV_OSAK_API const char *nuv_getQzSaforVersion(void);

/* Twins kept for the unit-test builds of callers; they do exactly what their namesakes do. */
NUV_OSAK_API int nuv_sprintf_s_forLLT(char *dest, size_t destMax, const char *format, ...)
    NUV_PRINTF_LIKE(3, 4);
NUV_OSAK_API int nuv_swprintf_s_forLLT(wchar_t *dest, size_t destMax, const wchar_t *format, ...);
NUV_OSAK_API int nuv_snprintf_s_forLLT(char *dest, size_t destMax, size_t count, const char *format,
                                       ...) NUV_PRINTF_LIKE(4, 5);
NUV_OSAK_API int nuv_scanf_s_forLLT(const char *format, ...);
NUV_OSAK_API int nuv_wscanf_s_forLLT(const wchar_t *format, ...);
NUV_OSAK_API int nuv_fscanf_s_forLLT(FILE *stream, const char *format, ...);
NUV_OSAK_API int nuv_fwscanf_s_forLLT(FILE *stream, const wchar_t *format, ...);
NUV_OSAK_API int nuv_sscanf_s_forLLT(const char *buffer, const char *format, ...);
NUV_OSAK_API int nuv_swscanf_s_forLLT(const wchar_t *buffer, const wchar_t *format, ...);

/* Bounded case conversion of at most srcMax characters of src into dest:
 * 22 when a pointer is null or a size 0; 34 (dest emptied) when dest cannot hold the text and
 * its terminator; else 0. */
NUV_OSAK_API int nuv_strToLower_s(char *dest, size_t destMax, const char *src, size_t srcMax);
NUV_OSAK_API int nuv_strToUpper_s(char *dest, size_t destMax, const char *src, size_t srcMax);

#ifdef __cplusplus
}
#endif

#endif
