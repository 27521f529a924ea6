// Bounded copy, concatenation and splitting of texts, narrow and wide.
#include "safor_check.h"

#include <cstdint>
#include <cstring>

namespace {

using safor::BoundedLen;
using safor::CapacityOk;

constexpr size_t kNoCount = SIZE_MAX;

// The checks every copy and concatenation makes first: 0 when the call may go on, else the
// error, with a writable destination emptied.
template <typename C>
int CheckTextArgs(C *dest, size_t destMax, const C *src)
{
    if (dest == nullptr) {
        return SAFOR_EINVAL;
    }
    if (!CapacityOk<C>(destMax)) {
        return SAFOR_ERANGE;
    }
    if (src == nullptr) {
        dest[0] = 0;
        return SAFOR_EINVAL;
    }
    return 0;
}

// Copies at most count elements of src (all of it for kNoCount) and a terminator.
// The source is read no further than the capacity, so an unterminated source is safe too.
template <typename C>
int CopyText(C *dest, size_t destMax, const C *src, size_t count)
{
    int err = CheckTextArgs(dest, destMax, src);
    if (err != 0) {
        return err;
    }
    size_t n = BoundedLen(src, count < destMax ? count : destMax);
    if (n >= destMax) {
        dest[0] = 0;
        return SAFOR_ERANGE;
    }
    if (safor::Overlaps(dest, (n + 1) * sizeof(C), src, (n + 1) * sizeof(C)) && dest != src) {
        dest[0] = 0;
        return SAFOR_EINVAL;
    }
    memmove(dest, src, n * sizeof(C));
    dest[n] = 0;
    return 0;
}

template <typename C>
int AppendText(C *dest, size_t destMax, const C *src, size_t count)
{
    int err = CheckTextArgs(dest, destMax, src);
    if (err != 0) {
        return err;
    }
    size_t used = BoundedLen(dest, destMax);
    if (used == destMax) {
        // The destination holds no terminator within its capacity: not a text.
        dest[0] = 0;
        return SAFOR_EINVAL;
    }
    size_t room = destMax - used;  // includes the place of the terminator
    size_t n = BoundedLen(src, count < room ? count : room);
    if (n >= room) {
        dest[0] = 0;
        return SAFOR_ERANGE;
    }
    if (safor::Overlaps(dest, destMax * sizeof(C), src, (n + 1) * sizeof(C))) {
        dest[0] = 0;
        return SAFOR_EINVAL;
    }
    memcpy(dest + used, src, n * sizeof(C));
    dest[used + n] = 0;
    return 0;
}

template <typename C>
bool IsDelimiter(C c, const C *delim)
{
    for (; *delim != 0; ++delim) {
        if (*delim == c) {
            return true;
        }
    }
    return false;
}

template <typename C>
C *NextToken(C *str, const C *delim, C **context)
{
    if (delim == nullptr || context == nullptr) {
        return nullptr;
    }
    C *s = str != nullptr ? str : *context;
    if (s == nullptr) {
        return nullptr;
    }
    while (*s != 0 && IsDelimiter(*s, delim)) {
        ++s;
    }
    if (*s == 0) {
        *context = s;
        return nullptr;
    }
    C *token = s;
    while (*s != 0 && !IsDelimiter(*s, delim)) {
        ++s;
    }
    if (*s != 0) {
        *s++ = 0;
    }
    *context = s;
    return token;
}

}  // namespace

extern "C" int strcpy_s(char *dest, size_t destMax, const char *src)
{
    return CopyText(dest, destMax, src, kNoCount);
}

extern "C" int strncpy_s(char *dest, size_t destMax, const char *src, size_t count)
{
    return CopyText(dest, destMax, src, count);
}

extern "C" int strcat_s(char *dest, size_t destMax, const char *src)
{
    return AppendText(dest, destMax, src, kNoCount);
}

extern "C" int strncat_s(char *dest, size_t destMax, const char *src, size_t count)
{
    return AppendText(dest, destMax, src, count);
}

extern "C" int wcscpy_s(wchar_t *dest, size_t destMax, const wchar_t *src)
{
    return CopyText(dest, destMax, src, kNoCount);
}

extern "C" int wcsncpy_s(wchar_t *dest, size_t destMax, const wchar_t *src, size_t count)
{
    return CopyText(dest, destMax, src, count);
}

extern "C" int wcscat_s(wchar_t *dest, size_t destMax, const wchar_t *src)
{
    return AppendText(dest, destMax, src, kNoCount);
}

extern "C" int wcsncat_s(wchar_t *dest, size_t destMax, const wchar_t *src, size_t count)
{
    return AppendText(dest, destMax, src, count);
}

extern "C" char *strtok_s(char *str, const char *delim, char **context)
{
    return NextToken(str, delim, context);
}

extern "C" wchar_t *wcstok_s(wchar_t *str, const wchar_t *delim, wchar_t **context)
{
    return NextToken(str, delim, context);
}
