// The timer thread's clock: the elapsed real-time clock of the Android alarm device when it
// exists, else CLOCK_BOOTTIME (which keeps counting while the device sleeps), else the
// monotonic clock of OSAK_GetSysRunTime. All readings are wrapping u32 milliseconds.

#include "tmr_clock.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/select.h>
#include <time.h>
#include <unistd.h>

#include <atomic>

#include "nuv_os_adapter.h"

namespace {

// ANDROID_ALARM_GET_TIME(ANDROID_ALARM_ELAPSED_REALTIME): fills a seconds and nanoseconds
// record. The buffer is sized for the 16 bytes the request code announces.
constexpr unsigned long kAlarmGetElapsedRealtime = 0x40106134UL;

std::atomic<int> s_alarmFd{-1};
// Set once the device is known to be absent, so that a tick does not pay two failing opens.
std::atomic<bool> s_alarmAbsent{false};

bool AlarmNowMs(uint32_t *pulMs)
{
    if (s_alarmAbsent.load(std::memory_order_relaxed)) {
        return false;
    }
    int fd = s_alarmFd.load(std::memory_order_acquire);
    if (fd == -1) {
        fd = open("/dev/alarm", O_RDONLY | O_CLOEXEC);
        if (fd == -1) {
            if (errno == ENOENT || errno == ENODEV || errno == ENXIO) {
                s_alarmAbsent.store(true, std::memory_order_relaxed);
            }
            return false;
        }
        int expected = -1;
        if (!s_alarmFd.compare_exchange_strong(expected, fd)) {
            close(fd);
            fd = expected;
        }
    }
    union {
        struct timespec stTs;
        unsigned char aucRaw[16];
    } uTime = {};
    if (ioctl(fd, kAlarmGetElapsedRealtime, &uTime) != 0) {
        return false;
    }
    *pulMs = static_cast<uint32_t>(uTime.stTs.tv_sec) * 1000u +
             static_cast<uint32_t>(uTime.stTs.tv_nsec / 1000000);
    return true;
}

uint32_t SystemTickMs(void)
{
    uint32_t ulMs = 0;
    if (AlarmNowMs(&ulMs)) {
        return ulMs;
    }
    struct timespec stTs;
    if (clock_gettime(CLOCK_BOOTTIME, &stTs) == 0) {
        return static_cast<uint32_t>(stTs.tv_sec) * 1000u +
               static_cast<uint32_t>(stTs.tv_nsec / 1000000);
    }
    return OSAK_GetSysRunTime();
}

void SystemSleepUs(uint32_t ulUs)
{
    struct timeval stTv;
    stTv.tv_sec = static_cast<time_t>(ulUs / 1000000u);
    stTv.tv_usec = static_cast<suseconds_t>(ulUs % 1000000u);
    // An interrupted sleep is short; the drift correction of the tick loop accounts for it.
    (void)select(0, nullptr, nullptr, nullptr, &stTv);
}

uint32_t SystemWallSec(void)
{
    return OSAK_GetSysTimeSec();
}

const TmrClock s_stSystemClock = {SystemTickMs, SystemSleepUs, SystemWallSec};
std::atomic<const TmrClock *> s_pstClock{&s_stSystemClock};

}  // namespace

void tmr_SetClock(const TmrClock *pstClock)
{
    s_pstClock.store(pstClock != nullptr ? pstClock : &s_stSystemClock, std::memory_order_release);
}

uint32_t tmr_NowMs(void)
{
    return s_pstClock.load(std::memory_order_acquire)->pfnTickMs();
}

void tmr_SleepUs(uint32_t ulUs)
{
    s_pstClock.load(std::memory_order_acquire)->pfnSleepUs(ulUs);
}

uint32_t tmr_WallSec(void)
{
    return s_pstClock.load(std::memory_order_acquire)->pfnWallSec();
}
