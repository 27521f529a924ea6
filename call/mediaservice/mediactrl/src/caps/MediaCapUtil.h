#ifndef MEDIA_CAP_UTIL_H_
#define MEDIA_CAP_UTIL_H_

/* Small rules shared by the capability comparisons. */

#include <stdint.h>

#include "MediaServiceLog.h"

/* Logs a null argument by its name and returns from the calling function with the value that
 * follows (nothing for a function without a result). */
#define MEDIA_CAP_RETURN_IF_NULL(ptr, ...)                          \
    do {                                                            \
        if ((ptr) == nullptr) {                                     \
            MEDIASERVICE_LOG(E_LOG_ERROR, "%s PTR is Null.", #ptr); \
            return __VA_ARGS__;                                     \
        }                                                           \
    } while (0)

template <typename T>
constexpr T MediaCapMin(T a, T b)
{
    return b < a ? b : a;
}

template <typename T>
constexpr T MediaCapMax(T a, T b)
{
    return a < b ? b : a;
}

/* 1 when both values are non-zero, else 0. */
template <typename T>
constexpr uint8_t MediaCapBoth(T local, T remote)
{
    return (local != 0 && remote != 0) ? 1 : 0;
}

/* 1 when both values are exactly 1. */
template <typename T>
constexpr bool MediaCapBothOne(T local, T remote)
{
    return local == 1 && remote == 1;
}

/* bOption1 to bOption4 of any record that has them: 1 when both sides have the option. */
template <typename R>
inline void MediaCapBothOptions4(R &common, const R &remote, const R &local)
{
    common.bOption1 = MediaCapBoth(local.bOption1, remote.bOption1);
    common.bOption2 = MediaCapBoth(local.bOption2, remote.bOption2);
    common.bOption3 = MediaCapBoth(local.bOption3, remote.bOption3);
    common.bOption4 = MediaCapBoth(local.bOption4, remote.bOption4);
}

#endif
