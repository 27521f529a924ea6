// Calendar checks, setting the wall clock, and the broken-down time conversions.
#include "osak_time.h"

namespace {

constexpr int kAny = -1;

bool IsLeapYear(int year)
{
    return year % 400 == 0 || (year % 4 == 0 && year % 100 != 0);
}

bool AnyOr(int value, int low, int high)
{
    return value == kAny || (value >= low && value <= high);
}

}  // namespace

extern "C" int Max_date(int iYear, int iMonth)
{
    switch (iMonth) {
    case 4:
    case 6:
    case 9:
    case 11:
        return 30;
    case 2:
        return (iYear == kAny || IsLeapYear(iYear)) ? 29 : 28;
    default:
        return 31;
    }
}

extern "C" int ZUL_IsSysTimeValid(const struct tm *pstCalendar)
{
    if (pstCalendar == nullptr) {
        return 0;
    }
    const struct tm &c = *pstCalendar;
    if (c.tm_year != kAny && c.tm_year < 1970) {
        return 0;
    }
    if (!AnyOr(c.tm_mday, 1, 31) || !AnyOr(c.tm_mon, 1, 12)) {
        return 0;
    }
    if (!AnyOr(c.tm_hour, 0, 23) || !AnyOr(c.tm_min, 0, 59) || !AnyOr(c.tm_sec, 0, 59)) {
        return 0;
    }
    if (c.tm_mday != kAny && c.tm_mday > Max_date(c.tm_year, c.tm_mon)) {
        return 0;
    }
    return 1;
}

extern "C" int OSAK_SetSysTime(const struct tm *pstCalendar)
{
    if (ZUL_IsSysTimeValid(pstCalendar) == 0) {
        return -1;
    }
    struct tm t = *pstCalendar;
    // "Any" is a pattern for timers; the clock needs a definite moment.
    if (t.tm_sec == kAny || t.tm_min == kAny || t.tm_hour == kAny || t.tm_mday == kAny ||
        t.tm_mon == kAny || t.tm_year == kAny) {
        return -1;
    }
    t.tm_year -= 1900;
    t.tm_mon -= 1;
    time_t seconds = mktime(&t);
    if (seconds == static_cast<time_t>(-1)) {
        return -1;
    }
    timeval tv{};
    tv.tv_sec = seconds;
    tv.tv_usec = 0;
    return settimeofday(&tv, nullptr) == 0 ? 0 : -1;
}

extern "C" struct tm *OSAK_LocalTime(const time_t *pTime)
{
    return pTime == nullptr ? nullptr : localtime(pTime);
}

extern "C" struct tm *OSAK_GmTime(const time_t *pTime)
{
    return pTime == nullptr ? nullptr : gmtime(pTime);
}

extern "C" int OSAK_LocalTime_S(struct tm *pstTm, const time_t *pTime)
{
    if (pstTm == nullptr || pTime == nullptr) {
        return -1;
    }
    return localtime_r(pTime, pstTm) == nullptr ? -1 : 0;
}

extern "C" int OSAK_GmTime_S(struct tm *pstTm, const time_t *pTime)
{
    if (pstTm == nullptr || pTime == nullptr) {
        return -1;
    }
    return gmtime_r(pTime, pstTm) == nullptr ? -1 : 0;
}

extern "C" char *OSAK_AscTime(const struct tm *pstTm)
{
    return pstTm == nullptr ? nullptr : asctime(pstTm);
}

extern "C" char *OSAK_CTime(const time_t *pTime)
{
    return pTime == nullptr ? nullptr : ctime(pTime);
}

extern "C" int OSAK_AscTime_S(const struct tm *pstTm, char *pcBuf)
{
    if (pstTm == nullptr || pcBuf == nullptr) {
        return -1;
    }
    return asctime_r(pstTm, pcBuf) == nullptr ? -1 : 0;
}

extern "C" int OSAK_CTime_S(const time_t *pTime, char *pcBuf)
{
    if (pTime == nullptr || pcBuf == nullptr) {
        return -1;
    }
    return ctime_r(pTime, pcBuf) == nullptr ? -1 : 0;
}

extern "C" time_t OSAK_MkTime(struct tm *pstTm)
{
    return pstTm == nullptr ? 0 : mktime(pstTm);
}

extern "C" size_t OSAK_StrFtime(char *pcBuf, size_t size, const char *pcFormat,
                                const struct tm *pstTm)
{
    if (pcBuf == nullptr || pstTm == nullptr || pcFormat == nullptr || pcFormat[0] == '\0') {
        return 0;
    }
    return strftime(pcBuf, size, pcFormat, pstTm);
}
