// Wall clock, monotonic clock and time-zone access.
#include "osak_time.h"

#include <stdlib.h>

static_assert(sizeof(time_t) >= sizeof(void *), "OSAK_GetTime returns a record address as time_t");

extern "C" uint64_t OSAK_GetSystemTime(void)
{
    timeval tv{};
    gettimeofday(&tv, nullptr);
    if (tv.tv_sec < 0 || tv.tv_usec < 0) {
        return 0;
    }
    uint64_t seconds = static_cast<uint32_t>(tv.tv_sec);
    return seconds * 1000u + static_cast<uint64_t>(tv.tv_usec) / 1000u;
}

extern "C" uint32_t OSAK_GetSysTimeSec(void)
{
    timeval tv{};
    gettimeofday(&tv, nullptr);
    return static_cast<uint32_t>(tv.tv_sec);
}

extern "C" uint32_t OSAK_GetSysRunTime(void)
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // 32-bit arithmetic on purpose: readings wrap every 2^32 ms and differences taken as
    // uint32_t stay right across the wrap.
    return static_cast<uint32_t>(ts.tv_sec) * 1000u + static_cast<uint32_t>(ts.tv_nsec / 1000000);
}

extern "C" uint32_t OSAK_GetSysRunTimeSec(void)
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint32_t>(ts.tv_sec);
}

extern "C" time_t OSAK_GetTime(struct tm *pstTm)
{
    time_t now = time(nullptr);
    if (pstTm == nullptr) {
        return now;
    }
    gmtime_r(&now, pstTm);
    return static_cast<time_t>(reinterpret_cast<intptr_t>(pstTm));
}

extern "C" int OSAK_GetTimeOfDay(struct timeval *pstTime, struct timezone *pstZone)
{
    if (pstTime == nullptr) {
        return 0;
    }
    return gettimeofday(pstTime, pstZone);
}

extern "C" int OSAK_GetTimeEx(OSAK_S_TimeEx *pstTime)
{
    if (pstTime == nullptr) {
        return -1;
    }
    timeval tv{};
    gettimeofday(&tv, nullptr);
    time_t seconds = tv.tv_sec;
    struct tm utc {};
    if (gmtime_r(&seconds, &utc) == nullptr) {
        return -1;
    }
    pstTime->iMilliSec = static_cast<int32_t>(tv.tv_usec / 1000);
    pstTime->iSec = utc.tm_sec;
    pstTime->iMin = utc.tm_min;
    pstTime->iHour = utc.tm_hour;
    pstTime->iDay = utc.tm_mday;
    pstTime->iMon = utc.tm_mon;
    pstTime->iYear = utc.tm_year;
    return 0;
}

extern "C" int OSAK_GetTimezone(void)
{
    timeval tv{};
    struct timezone tz {};
    gettimeofday(&tv, &tz);
    return tz.tz_minuteswest;
}

extern "C" int OSAK_SetTimezone(int iMinutesWest)
{
    timeval tv{};
    struct timezone tz {};
    if (gettimeofday(&tv, &tz) != 0) {
        return -1;
    }
    tz.tz_minuteswest = iMinutesWest;
    return settimeofday(&tv, &tz);
}

extern "C" long OSAK_Random(void)
{
    return random();
}
