// Bounded formatted output. The formatting itself is the C library's; what is ours is that
// nothing is written past the capacity and that a text that does not fit is refused.
#include "safor_check.h"

#include <cstdio>
#include <cwchar>

namespace {

using safor::CapacityOk;

// The checks every bounded print makes first: a buffer with a sane capacity, then a format (a
// missing one empties the buffer). False when the print must give -1.
template <typename C>
bool ReadyToPrint(C *dest, size_t destMax, const C *format)
{
    if (dest == nullptr || !CapacityOk<C>(destMax)) {
        return false;
    }
    if (format == nullptr) {
        dest[0] = 0;
        return false;
    }
    return true;
}

// Prints the whole text or nothing: a text that does not fit leaves the buffer empty.
template <typename C>
int PrintWhole(C *dest, size_t destMax, const C *format, va_list ap,
               int (*print)(C *, size_t, const C *, va_list))
{
    if (!ReadyToPrint(dest, destMax, format)) {
        return -1;
    }
    int n = print(dest, destMax, format, ap);
    if (n < 0 || static_cast<size_t>(n) >= destMax) {
        dest[0] = 0;
        return -1;
    }
    return n;
}

}  // namespace

extern "C" int vsprintf_s(char *dest, size_t destMax, const char *format, va_list ap)
{
    return PrintWhole(dest, destMax, format, ap, vsnprintf);
}

extern "C" int vsnprintf_s(char *dest, size_t destMax, size_t count, const char *format, va_list ap)
{
    if (count >= destMax) {
        // The count cannot widen the capacity: a text that does not fit is refused.
        return vsprintf_s(dest, destMax, format, ap);
    }
    if (!ReadyToPrint(dest, destMax, format)) {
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
    return PrintWhole(dest, destMax, format, ap, vswprintf);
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
