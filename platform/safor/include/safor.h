#ifndef SAFOR_H_
#define SAFOR_H_

/*
 * libsafor: bounds-checked memory, string, formatting and scanning functions.
 *
 * Every function takes the capacity of its destination (destMax, in elements: bytes for the
 * narrow forms, wchar_t for the wide forms) and never writes past it.
 *
 * Results of the copy, move, set and concatenate functions: 0 on success, else
 *   SAFOR_EINVAL (22) for a bad argument (null pointer, overlapping areas), or
 *   SAFOR_ERANGE (34) for a range error (capacity 0 or above SAFOR_MAX_SIZE, a count above the
 *   capacity, a text that does not fit).
 * A refused string call leaves the destination empty (first element 0) whenever the
 * destination and its capacity are usable; a refused memory copy clears the destination.
 *
 * Formatted output returns the number of characters written without the terminator, or -1 on
 * error or truncation (the destination is then empty, except for vsnprintf_s with a count below
 * the capacity, which keeps the first count characters).
 *
 * The scan functions return the number of fields assigned, or EOF (-1) when the input ends
 * before the first conversion or the arguments are bad. %s, %c and %[ take two arguments: the
 * destination and its capacity in elements as an unsigned int. A field that does not fit empties
 * the destination and ends the scan.
 */

#include <stdarg.h>
#include <stddef.h>
#include <stdio.h>
#include <wchar.h>

#ifdef __cplusplus
extern "C" {
#endif

#define SAFOR_API __attribute__((visibility("default")))

#define SAFOR_EINVAL 22
#define SAFOR_ERANGE 34
/* Largest capacity accepted, in bytes; bigger values are taken for negative sizes cast to
 * size_t and refused. */
#define SAFOR_MAX_SIZE 0x7FFFFFFFUL

SAFOR_API int memset_s(void *dest, size_t destMax, int c, size_t count);
SAFOR_API int memcpy_s(void *dest, size_t destMax, const void *src, size_t count);
SAFOR_API int memmove_s(void *dest, size_t destMax, const void *src, size_t count);
SAFOR_API int wmemcpy_s(wchar_t *dest, size_t destMax, const wchar_t *src, size_t count);
SAFOR_API int wmemmove_s(wchar_t *dest, size_t destMax, const wchar_t *src, size_t count);

SAFOR_API int strcpy_s(char *dest, size_t destMax, const char *src);
SAFOR_API int strncpy_s(char *dest, size_t destMax, const char *src, size_t count);
SAFOR_API int strcat_s(char *dest, size_t destMax, const char *src);
SAFOR_API int strncat_s(char *dest, size_t destMax, const char *src, size_t count);
SAFOR_API int wcscpy_s(wchar_t *dest, size_t destMax, const wchar_t *src);
SAFOR_API int wcsncpy_s(wchar_t *dest, size_t destMax, const wchar_t *src, size_t count);
SAFOR_API int wcscat_s(wchar_t *dest, size_t destMax, const wchar_t *src);
SAFOR_API int wcsncat_s(wchar_t *dest, size_t destMax, const wchar_t *src, size_t count);

/* Splits a text in place; str null continues from *context. Returns the next token or null. */
SAFOR_API char *strtok_s(char *str, const char *delim, char **context);
SAFOR_API wchar_t *wcstok_s(wchar_t *str, const wchar_t *delim, wchar_t **context);

SAFOR_API int vsprintf_s(char *dest, size_t destMax, const char *format, va_list ap);
SAFOR_API int sprintf_s(char *dest, size_t destMax, const char *format, ...)
    __attribute__((format(printf, 3, 4)));
/* Writes at most count characters; with count below destMax a longer text is cut to count
 * characters and -1 returned. */
SAFOR_API int vsnprintf_s(char *dest, size_t destMax, size_t count, const char *format, va_list ap);
SAFOR_API int snprintf_s(char *dest, size_t destMax, size_t count, const char *format, ...)
    __attribute__((format(printf, 4, 5)));
SAFOR_API int vswprintf_s(wchar_t *dest, size_t destMax, const wchar_t *format, va_list ap);
SAFOR_API int swprintf_s(wchar_t *dest, size_t destMax, const wchar_t *format, ...);

SAFOR_API int vscanf_s(const char *format, va_list ap);
SAFOR_API int vfscanf_s(FILE *stream, const char *format, va_list ap);
SAFOR_API int vsscanf_s(const char *buffer, const char *format, va_list ap);
SAFOR_API int vwscanf_s(const wchar_t *format, va_list ap);
SAFOR_API int vfwscanf_s(FILE *stream, const wchar_t *format, va_list ap);
SAFOR_API int vswscanf_s(const wchar_t *buffer, const wchar_t *format, va_list ap);
SAFOR_API int scanf_s(const char *format, ...);
SAFOR_API int fscanf_s(FILE *stream, const char *format, ...);
SAFOR_API int sscanf_s(const char *buffer, const char *format, ...);
SAFOR_API int wscanf_s(const wchar_t *format, ...);
SAFOR_API int fwscanf_s(FILE *stream, const wchar_t *format, ...);
SAFOR_API int swscanf_s(const wchar_t *buffer, const wchar_t *format, ...);

/* Reads one line of standard input without its line end. A line that does not fit is
 * discarded up to its end, the buffer emptied and null returned; null at end of input. */
SAFOR_API char *gets_s(char *buffer, size_t destMax);

/* Version text of the library, e.g. "safor 1.0". */
SAFOR_API const char *getQzSaforVersion(void);

#ifdef __cplusplus
}
#endif

#endif
