// The nuv_ names of the bounded functions: each forwards unchanged to libsafor.
#include "nuv_safe.h"

#include <safor.h>

extern "C" {

int nuv_memset_s(void *dest, size_t destMax, int c, size_t count)
{
    return memset_s(dest, destMax, c, count);
}

int nuv_memcpy_s(void *dest, size_t destMax, const void *src, size_t count)
{
    return memcpy_s(dest, destMax, src, count);
}

int nuv_wmemcpy_s(wchar_t *dest, size_t destMax, const wchar_t *src, size_t count)
{
    return wmemcpy_s(dest, destMax, src, count);
}

int nuv_memmove_s(void *dest, size_t destMax, const void *src, size_t count)
{
    return memmove_s(dest, destMax, src, count);
}

int nuv_wmemmove_s(wchar_t *dest, size_t destMax, const wchar_t *src, size_t count)
{
    return wmemmove_s(dest, destMax, src, count);
}

int nuv_strcpy_s(char *dest, size_t destMax, const char *src)
{
    return strcpy_s(dest, destMax, src);
}

int nuv_wcscpy_s(wchar_t *dest, size_t destMax, const wchar_t *src)
{
    return wcscpy_s(dest, destMax, src);
}

int nuv_strncpy_s(char *dest, size_t destMax, const char *src, size_t count)
{
    return strncpy_s(dest, destMax, src, count);
}

int nuv_wcsncpy_s(wchar_t *dest, size_t destMax, const wchar_t *src, size_t count)
{
    return wcsncpy_s(dest, destMax, src, count);
}

int nuv_strcat_s(char *dest, size_t destMax, const char *src)
{
    return strcat_s(dest, destMax, src);
}

int nuv_wcscat_s(wchar_t *dest, size_t destMax, const wchar_t *src)
{
    return wcscat_s(dest, destMax, src);
}

int nuv_strncat_s(char *dest, size_t destMax, const char *src, size_t count)
{
    return strncat_s(dest, destMax, src, count);
}

int nuv_wcsncat_s(wchar_t *dest, size_t destMax, const wchar_t *src, size_t count)
{
    return wcsncat_s(dest, destMax, src, count);
}

char *nuv_strtok_s(char *str, const char *delim, char **context)
{
    return strtok_s(str, delim, context);
}

wchar_t *nuv_wcstok_s(wchar_t *str, const wchar_t *delim, wchar_t **context)
{
    return wcstok_s(str, delim, context);
}

int nuv_vsprintf_s(char *dest, size_t destMax, const char *format, va_list ap)
{
    return vsprintf_s(dest, destMax, format, ap);
}

int nuv_vswprintf_s(wchar_t *dest, size_t destMax, const wchar_t *format, va_list ap)
{
    return vswprintf_s(dest, destMax, format, ap);
}

int nuv_vsnprintf_s(char *dest, size_t destMax, size_t count, const char *format, va_list ap)
{
    return vsnprintf_s(dest, destMax, count, format, ap);
}

int nuv_vscanf_s(const char *format, va_list ap)
{
    return vscanf_s(format, ap);
}

int nuv_vwscanf_s(const wchar_t *format, va_list ap)
{
    return vwscanf_s(format, ap);
}

int nuv_vfscanf_s(FILE *stream, const char *format, va_list ap)
{
    return vfscanf_s(stream, format, ap);
}

int nuv_vfwscanf_s(FILE *stream, const wchar_t *format, va_list ap)
{
    return vfwscanf_s(stream, format, ap);
}

int nuv_vsscanf_s(const char *buffer, const char *format, va_list ap)
{
    return vsscanf_s(buffer, format, ap);
}

int nuv_vswscanf_s(const wchar_t *buffer, const wchar_t *format, va_list ap)
{
    return vswscanf_s(buffer, format, ap);
}

char *nuv_gets_s(char *buffer, size_t destMax)
{
    return gets_s(buffer, destMax);
}

const char *nuv_getQzSaforVersion(void)
{
    return getQzSaforVersion();
}

}  // extern "C"
