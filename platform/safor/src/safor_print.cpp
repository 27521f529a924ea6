// Bounded formatted output. The formatting itself is the C library's; what is ours is that
// nothing is written past the capacity and that a text that does not fit is refused.
#include "safor_check.h"

#include <cstdio>
#include <cwchar>

namespace {

using safor::CapacityOk;

}  // namespace

extern "C" int vsprintf_s(char *dest, size_t destMax, const char *format, va_list ap)
{
    if (dest == nullptr || !CapacityOk<char>(destMax)) {
        return -1;
    }
    if (format == nullptr) {
        dest[0] = 0;
        return -1;
    }
    int n = vsnprintf(dest, destMax, format, ap);
    if (n < 0 || static_cast<size_t>(n) >= destMax) {
        dest[0] = 0;
        return -1;
    }
    return n;
}

extern "C" int vsnprintf_s(char *dest, size_t destMax, size_t count, const char *format, va_list ap)
{
    if (count >= destMax) {
        // The count cannot widen the capacity: a text that does not fit is refused.
        return vsprintf_s(dest, destMax, format, ap);
    }
    if (dest == nullptr || !CapacityOk<char>(destMax)) {
        return -1;
    }
    if (format == nullptr) {
        dest[0] = 0;
        return -1;
    }
    int n = vsnprintf(dest, count + 1, format, ap);
    if (n < 0) {
        dest[0] = 0;
        return -1;
    }
    // A longer text keeps its first count characters; the caller learns of the cut by -1.
    return static_cast<size_t>(n) > count ? -1 : n;
}

extern "C" int vswprintf_s(wchar_t *dest, size_t destMax, const wchar_t *format, va_list ap)
{
    if (dest == nullptr || !CapacityOk<wchar_t>(destMax)) {
        return -1;
    }
    if (format == nullptr) {
        dest[0] = 0;
        return -1;
    }
    int n = vswprintf(dest, destMax, format, ap);
    if (n < 0 || static_cast<size_t>(n) >= destMax) {
        dest[0] = 0;
        return -1;
    }
    return n;
}

extern "C" int sprintf_s(char *dest, size_t destMax, const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    int n = vsprintf_s(dest, destMax, format, ap);
    va_end(ap);
    return n;
}

extern "C" int snprintf_s(char *dest, size_t destMax, size_t count, const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    int n = vsnprintf_s(dest, destMax, count, format, ap);
    va_end(ap);
    return n;
}

extern "C" int swprintf_s(wchar_t *dest, size_t destMax, const wchar_t *format, ...)
{
    va_list ap;
    va_start(ap, format);
    int n = vswprintf_s(dest, destMax, format, ap);
    va_end(ap);
    return n;
}
