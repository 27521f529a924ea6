// Bounded set, copy and move of memory areas.
#include "safor_check.h"

#include <cstring>

namespace {

using safor::CapacityOk;

// Shared by the copy and move functions of both element widths. A refused call clears the
// whole destination so that no half-copied record is mistaken for a good one.
template <typename T>
int CopyElements(T *dest, size_t destMax, const T *src, size_t count, bool mayOverlap)
{
    if (dest == nullptr) {
        return SAFOR_EINVAL;
    }
    if (!CapacityOk<T>(destMax)) {
        return SAFOR_ERANGE;
    }
    if (src == nullptr) {
        memset(dest, 0, destMax * sizeof(T));
        return SAFOR_EINVAL;
    }
    if (count > destMax) {
        memset(dest, 0, destMax * sizeof(T));
        return SAFOR_ERANGE;
    }
    if (count == 0) {
        return 0;
    }
    if (!mayOverlap && safor::Overlaps(dest, count * sizeof(T), src, count * sizeof(T))) {
        memset(dest, 0, destMax * sizeof(T));
        return SAFOR_EINVAL;
    }
    memmove(dest, src, count * sizeof(T));
    return 0;
}

}  // namespace

extern "C" int memset_s(void *dest, size_t destMax, int c, size_t count)
{
    if (dest == nullptr) {
        return SAFOR_EINVAL;
    }
    if (!CapacityOk<char>(destMax)) {
        return SAFOR_ERANGE;
    }
    if (count > destMax) {
        // The caller asked to clear more than it owns: clear what it owns and say so.
        memset(dest, c, destMax);
        return SAFOR_ERANGE;
    }
    memset(dest, c, count);
    return 0;
}

extern "C" int memcpy_s(void *dest, size_t destMax, const void *src, size_t count)
{
    return CopyElements(static_cast<unsigned char *>(dest), destMax,
                        static_cast<const unsigned char *>(src), count, false);
}

extern "C" int memmove_s(void *dest, size_t destMax, const void *src, size_t count)
{
    return CopyElements(static_cast<unsigned char *>(dest), destMax,
                        static_cast<const unsigned char *>(src), count, true);
}

extern "C" int wmemcpy_s(wchar_t *dest, size_t destMax, const wchar_t *src, size_t count)
{
    return CopyElements(dest, destMax, src, count, false);
}

extern "C" int wmemmove_s(wchar_t *dest, size_t destMax, const wchar_t *src, size_t count)
{
    return CopyElements(dest, destMax, src, count, true);
}
