// The variadic scan forms, each gathering its arguments for the argument-list form.
#include "safor.h"

extern "C" int scanf_s(const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    int n = vscanf_s(format, ap);
    va_end(ap);
    return n;
}

extern "C" int fscanf_s(FILE *stream, const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    int n = vfscanf_s(stream, format, ap);
    va_end(ap);
    return n;
}

extern "C" int sscanf_s(const char *buffer, const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    int n = vsscanf_s(buffer, format, ap);
    va_end(ap);
    return n;
}

extern "C" int wscanf_s(const wchar_t *format, ...)
{
    va_list ap;
    va_start(ap, format);
    int n = vwscanf_s(format, ap);
    va_end(ap);
    return n;
}

extern "C" int fwscanf_s(FILE *stream, const wchar_t *format, ...)
{
    va_list ap;
    va_start(ap, format);
    int n = vfwscanf_s(stream, format, ap);
    va_end(ap);
    return n;
}

extern "C" int swscanf_s(const wchar_t *buffer, const wchar_t *format, ...)
{
    va_list ap;
    va_start(ap, format);
    int n = vswscanf_s(buffer, format, ap);
    va_end(ap);
    return n;
}
