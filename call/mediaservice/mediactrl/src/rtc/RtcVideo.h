#ifndef RTC_VIDEO_H_
#define RTC_VIDEO_H_

/* Helpers of the RTC media layer's video files. */

#include <stdint.h>
#include <string.h>

#include "nuv_os_adapter.h"

/* Texts of the layer's records are copied into at most 255 bytes, the terminator included. */
constexpr size_t kRtcVideoPathCopy = 255;

/* The low 32 bits of a handle, for the log lines that print handles with %x. */
inline unsigned RtcHex(const void *p)
{
    return static_cast<unsigned>(reinterpret_cast<uintptr_t>(p));
}

/* Copies the text of a record's field of N bytes into a field of the layer: a text without a
 * terminator within its field, or longer than kRtcVideoPathCopy allows, leaves it empty. */
template <size_t N, size_t M>
void RtcCopyPath(char (&acDst)[M], const char (&acSrc)[N])
{
    static_assert(M > kRtcVideoPathCopy, "destination field");
    if (strnlen(acSrc, N) == N) {
        acDst[0] = '\0';
        return;
    }
    (void)nuv_strcpy_s(acDst, kRtcVideoPathCopy, acSrc);
}

#endif
