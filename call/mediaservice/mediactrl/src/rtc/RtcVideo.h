#ifndef RTC_VIDEO_H_
#define RTC_VIDEO_H_

/* Helpers of the RTC media layer's video files. */

#include <pthread.h>
#include <stdint.h>
#include <string.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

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

/* The deadline of a wait of uiWaitMs from now. */
inline std::chrono::steady_clock::time_point RtcDeadline(uint32_t uiWaitMs)
{
    return std::chrono::steady_clock::now() + std::chrono::milliseconds(uiWaitMs);
}

/* Milliseconds left until the deadline (0 once it has passed). */
uint32_t RtcMsLeft(std::chrono::steady_clock::time_point deadline);

/* Waits, until the deadline, for a thread of the layer that sets bEnded (under `mutex`,
 * announced through `cv`) as its last act, and joins it. False when it has not ended by then:
 * an error line names it, and it stays recorded in *phThread for a later call, since it may
 * still use what its owner holds. True at once when *phThread is 0. The caller has asked the
 * thread to stop. */
bool RtcEndThread(pthread_t *phThread, std::mutex &mutex, std::condition_variable &cv,
                  const bool &bEnded, std::chrono::steady_clock::time_point deadline,
                  const char *pcName);

#endif
