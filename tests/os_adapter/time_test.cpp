#include "osak_time.h"

#include "clock_hooks.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

using nuvtest::Calendar;

TEST(Calendar, ValidationCases)
{
    struct Case {
        int sec, min, hour, mday, mon, year;
        int valid;
    };
    const Case cases[] = {
        {0, 0, 0, 29, 2, 2023, 0},   {0, 0, 0, 29, 2, 2024, 1},       {0, 0, 0, 29, 2, -1, 1},
        {-1, -1, 24, -1, -1, -1, 0}, {0, 0, 0, 31, -1, -1, 1},        {0, 0, 0, 1, 1, 1969, 0},
        {0, 0, 0, 1, 1, 1970, 1},    {59, 59, 23, 31, 12, 2400, 1},   {60, 0, 0, 1, 1, 2000, 0},
        {0, 60, 0, 1, 1, 2000, 0},   {0, 0, 0, 0, 1, 2000, 0},        {0, 0, 0, 32, 1, 2000, 0},
        {0, 0, 0, 1, 0, 2000, 0},    {0, 0, 0, 1, 13, 2000, 0},       {0, 0, 0, 31, 4, 2000, 0},
        {0, 0, 0, 30, 4, 2000, 1},   {0, 0, 0, 29, 2, 1900 + 200, 0}, {-1, -1, -1, -1, -1, -1, 1},
        {-2, 0, 0, 1, 1, 2000, 0},   {0, 0, -1, 31, 12, -1, 1},
    };
    for (const Case &c : cases) {
        struct tm t = Calendar(c.sec, c.min, c.hour, c.mday, c.mon, c.year);
        EXPECT_EQ(ZUL_IsSysTimeValid(&t), c.valid) << c.sec << " " << c.min << " " << c.hour << " "
                                                   << c.mday << " " << c.mon << " " << c.year;
    }
    EXPECT_EQ(ZUL_IsSysTimeValid(nullptr), 0);
}

TEST(Calendar, MaxDateCases)
{
    EXPECT_EQ(Max_date(1900, 2), 28);
    EXPECT_EQ(Max_date(2000, 2), 29);
    EXPECT_EQ(Max_date(2023, 13), 31);
    EXPECT_EQ(Max_date(-1, 2), 29);
    EXPECT_EQ(Max_date(2023, 0), 31);
    EXPECT_EQ(Max_date(2023, -1), 31);
}

// Every month of 1970..2400 against Python's calendar: Max_date gives its length, and
// ZUL_IsSysTimeValid accepts the last day and refuses the day after.
TEST(Calendar, MatchesPythonCalendar1970To2400)
{
    std::string table = nuvtest::RunPython(
        "import calendar\n"
        "for y in range(1970, 2401):\n"
        "    for m in range(1, 13):\n"
        "        print(y, m, calendar.monthrange(y, m)[1])\n");
    std::istringstream in(table);
    int year, month, days;
    int rows = 0;
    while (in >> year >> month >> days) {
        ++rows;
        ASSERT_EQ(Max_date(year, month), days) << year << "-" << month;
        struct tm last = Calendar(59, 59, 23, days, month, year);
        struct tm after = Calendar(0, 0, 0, days + 1, month, year);
        ASSERT_EQ(ZUL_IsSysTimeValid(&last), 1) << year << "-" << month;
        ASSERT_EQ(ZUL_IsSysTimeValid(&after), 0) << year << "-" << month;
    }
    EXPECT_EQ(rows, (2400 - 1970 + 1) * 12);
}

TEST(Clock, WallClockReadings)
{
    // time() reads the kernel's coarse clock, up to a tick behind gettimeofday: OSAK_GetTime is
    // held to time() read around it.
    const time_t tBefore = time(nullptr);
    timeval before;
    gettimeofday(&before, nullptr);
    uint64_t ms = OSAK_GetSystemTime();
    uint32_t sec = OSAK_GetSysTimeSec();
    time_t t = OSAK_GetTime(nullptr);
    timeval after;
    gettimeofday(&after, nullptr);
    const time_t tAfter = time(nullptr);
    uint64_t lo = static_cast<uint64_t>(before.tv_sec) * 1000 + before.tv_usec / 1000;
    uint64_t hi = static_cast<uint64_t>(after.tv_sec) * 1000 + after.tv_usec / 1000;
    EXPECT_GE(ms, lo);
    EXPECT_LE(ms, hi);
    EXPECT_GE(sec, static_cast<uint32_t>(before.tv_sec));
    EXPECT_LE(sec, static_cast<uint32_t>(after.tv_sec));
    EXPECT_GE(t, tBefore);
    EXPECT_LE(t, tAfter);
}

TEST(Clock, GetTimeFillsUtcRecordAndReturnsItsAddress)
{
    struct tm rec;
    time_t before = time(nullptr);
    time_t r = OSAK_GetTime(&rec);
    EXPECT_EQ(r, static_cast<time_t>(reinterpret_cast<intptr_t>(&rec)));
    time_t back = timegm(&rec);
    EXPECT_GE(back, before);
    EXPECT_LE(back, time(nullptr));

    OSAK_S_TimeEx ex;
    ASSERT_EQ(OSAK_GetTimeEx(&ex), 0);
    struct tm check = {};
    check.tm_sec = ex.iSec;
    check.tm_min = ex.iMin;
    check.tm_hour = ex.iHour;
    check.tm_mday = ex.iDay;
    check.tm_mon = ex.iMon;
    check.tm_year = ex.iYear;
    time_t exSeconds = timegm(&check);
    EXPECT_GE(exSeconds, before);
    EXPECT_LE(exSeconds, time(nullptr));
    EXPECT_GE(ex.iMilliSec, 0);
    EXPECT_LE(ex.iMilliSec, 999);
    EXPECT_EQ(OSAK_GetTimeEx(nullptr), -1);

    timeval tv{};
    EXPECT_EQ(OSAK_GetTimeOfDay(nullptr, nullptr), 0);
    EXPECT_EQ(OSAK_GetTimeOfDay(&tv, nullptr), 0);
    EXPECT_GE(tv.tv_sec, before);
}

// Readings taken on either side of the 32-bit wrap still subtract to the elapsed time.
TEST(Clock, RunTimeWrapsIn32Bits)
{
    nuvtest::ClockHooksScope hooks;
    nuvtest::ClockHooks::monoFixed = true;
    nuvtest::ClockHooks::monoSec = 4294967;  // 4294967200 ms, 96 ms before the wrap
    nuvtest::ClockHooks::monoNsec = 200000000;
    uint32_t first = OSAK_GetSysRunTime();
    EXPECT_EQ(first, 4294967200u);
    EXPECT_EQ(OSAK_GetSysRunTimeSec(), 4294967u);
    nuvtest::ClockHooks::monoNsec = 500000000;
    uint32_t second = OSAK_GetSysRunTime();
    EXPECT_EQ(second, 204u);
    EXPECT_EQ(second - first, 300u);
}

TEST(Clock, RunTimeFollowsTheMonotonicClock)
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    uint32_t expected = static_cast<uint32_t>(ts.tv_sec) * 1000u + ts.tv_nsec / 1000000;
    uint32_t got = OSAK_GetSysRunTime();
    EXPECT_LT(got - expected, 1000u);
    EXPECT_LE(OSAK_GetSysRunTimeSec() - static_cast<uint32_t>(ts.tv_sec), 1u);
}

TEST(Clock, SetSysTimeSetsTheLocalCalendarSecond)
{
    nuvtest::ClockHooksScope hooks;
    struct tm c = Calendar(30, 15, 10, 29, 2, 2024);
    ASSERT_EQ(OSAK_SetSysTime(&c), 0);
    ASSERT_EQ(nuvtest::ClockHooks::setCalls.load(), 1);
    struct tm expected = Calendar(30, 15, 10, 29, 1, 124);
    EXPECT_EQ(nuvtest::ClockHooks::lastTime.tv_sec, mktime(&expected));
    EXPECT_EQ(nuvtest::ClockHooks::lastTime.tv_usec, 0);
    // The caller's record is left as it was.
    EXPECT_EQ(c.tm_year, 2024);
    EXPECT_EQ(c.tm_mon, 2);
}

TEST(Clock, SetSysTimeRefusals)
{
    nuvtest::ClockHooksScope hooks;
    struct tm invalid = Calendar(0, 0, 0, 29, 2, 2023);
    struct tm anyDay = Calendar(0, 0, 0, -1, 2, 2024);
    struct tm anyYear = Calendar(0, 0, 0, 1, 2, -1);
    EXPECT_EQ(OSAK_SetSysTime(nullptr), -1);
    EXPECT_EQ(OSAK_SetSysTime(&invalid), -1);
    EXPECT_EQ(OSAK_SetSysTime(&anyDay), -1);
    EXPECT_EQ(OSAK_SetSysTime(&anyYear), -1);
    EXPECT_EQ(nuvtest::ClockHooks::setCalls.load(), 0);
}

TEST(Clock, TimezoneIsReadAndWrittenThroughTheSystemZone)
{
    nuvtest::ClockHooksScope hooks;
    timeval tv;
    struct timezone tz;
    gettimeofday(&tv, &tz);
    EXPECT_EQ(OSAK_GetTimezone(), tz.tz_minuteswest);
    EXPECT_EQ(OSAK_SetTimezone(-120), 0);
    EXPECT_EQ(nuvtest::ClockHooks::setCalls.load(), 1);
    EXPECT_TRUE(nuvtest::ClockHooks::lastHadZone);
    EXPECT_EQ(nuvtest::ClockHooks::lastMinutesWest, -120);
    EXPECT_TRUE(nuvtest::ClockHooks::lastHadTime);
    EXPECT_GE(nuvtest::ClockHooks::lastTime.tv_sec, tv.tv_sec);
}

TEST(Clock, BrokenDownConversions)
{
    setenv("TZ", "UTC", 1);
    tzset();
    const time_t t = 1709201730;  // 2024-02-29 10:15:30 UTC
    struct tm *shared = OSAK_GmTime(&t);
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(shared->tm_mday, 29);
    ASSERT_NE(OSAK_LocalTime(&t), nullptr);
    EXPECT_EQ(OSAK_LocalTime(&t)->tm_hour, 10);
    struct tm mine;
    EXPECT_EQ(OSAK_GmTime_S(&mine, &t), 0);
    EXPECT_EQ(mine.tm_min, 15);
    EXPECT_EQ(OSAK_LocalTime_S(&mine, &t), 0);
    EXPECT_EQ(mine.tm_sec, 30);
    EXPECT_EQ(OSAK_MkTime(&mine), t);

    char text[26];
    EXPECT_EQ(OSAK_AscTime_S(&mine, text), 0);
    EXPECT_STREQ(text, "Thu Feb 29 10:15:30 2024\n");
    EXPECT_EQ(OSAK_CTime_S(&t, text), 0);
    EXPECT_STREQ(text, "Thu Feb 29 10:15:30 2024\n");
    EXPECT_STREQ(OSAK_AscTime(&mine), "Thu Feb 29 10:15:30 2024\n");
    EXPECT_STREQ(OSAK_CTime(&t), "Thu Feb 29 10:15:30 2024\n");

    char buf[32];
    EXPECT_EQ(OSAK_StrFtime(buf, sizeof(buf), "%Y-%m-%d", &mine), 10u);
    EXPECT_STREQ(buf, "2024-02-29");

    EXPECT_EQ(OSAK_GmTime(nullptr), nullptr);
    EXPECT_EQ(OSAK_LocalTime(nullptr), nullptr);
    EXPECT_EQ(OSAK_GmTime_S(nullptr, &t), -1);
    EXPECT_EQ(OSAK_GmTime_S(&mine, nullptr), -1);
    EXPECT_EQ(OSAK_LocalTime_S(nullptr, &t), -1);
    EXPECT_EQ(OSAK_AscTime(nullptr), nullptr);
    EXPECT_EQ(OSAK_CTime(nullptr), nullptr);
    EXPECT_EQ(OSAK_AscTime_S(nullptr, text), -1);
    EXPECT_EQ(OSAK_AscTime_S(&mine, nullptr), -1);
    EXPECT_EQ(OSAK_CTime_S(&t, nullptr), -1);
    EXPECT_EQ(OSAK_MkTime(nullptr), 0);
    EXPECT_EQ(OSAK_StrFtime(nullptr, 8, "%Y", &mine), 0u);
    EXPECT_EQ(OSAK_StrFtime(buf, sizeof(buf), "", &mine), 0u);
    EXPECT_EQ(OSAK_StrFtime(buf, sizeof(buf), "%Y", nullptr), 0u);
}

TEST(Clock, RandomFollowsTheSystemSequence)
{
    srandom(7);
    long a = OSAK_Random();
    long b = OSAK_Random();
    srandom(7);
    EXPECT_EQ(random(), a);
    EXPECT_EQ(random(), b);
}
