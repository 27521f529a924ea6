#ifndef SAFOR_CHECK_H_
#define SAFOR_CHECK_H_

#include "safor.h"

#include <cstddef>
#include <cstdint>

namespace safor {

// A capacity is usable when it is not 0 and not so big that it must be a negative size in
// disguise. Counted in elements of T.
template <typename T>
inline bool CapacityOk(size_t destMax)
{
    return destMax != 0 && destMax <= SAFOR_MAX_SIZE / sizeof(T);
}

// True when [a, a + na) and [b, b + nb) share a byte.
inline bool Overlaps(const void *a, size_t na, const void *b, size_t nb)
{
    uintptr_t x = reinterpret_cast<uintptr_t>(a);
    uintptr_t y = reinterpret_cast<uintptr_t>(b);
    return x < y + nb && y < x + na;
}

// Length of a text, reading at most max elements (max when no terminator was met).
template <typename C>
inline size_t BoundedLen(const C *s, size_t max)
{
    size_t n = 0;
    while (n < max && s[n] != 0) {
        ++n;
    }
    return n;
}

}  // namespace safor

#endif
