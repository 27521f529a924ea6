#ifndef OSAK_TIME_H_
#define OSAK_TIME_H_

/* Clocks, calendar conversions and calendar checks.
 *
 * Elapsed time: OSAK_GetSysRunTime (monotonic, 32-bit milliseconds that wrap after about 49.7
 * days; subtract readings as uint32_t). Time stamps: OSAK_GetSystemTime (wall clock, 64-bit
 * milliseconds since 1970).
 *
 * Calendar record (OSAK_SetSysTime, ZUL_IsSysTimeValid, absolute timers): a struct tm whose
 * month counts 1..12 and whose year is the full year; in the first six fields -1 means "any". */

#include <stdint.h>
#include <sys/time.h>
#include <time.h>

#include "osak_export.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Filled by OSAK_GetTimeEx, all UTC. */
typedef struct tagOSAK_S_TimeEx {
    int32_t iMilliSec; /* 0..999 */
    int32_t iSec;
    int32_t iMin;
    int32_t iHour;
    int32_t iDay;  /* day of month */
    int32_t iMon;  /* 0..11 */
    int32_t iYear; /* years since 1900 */
} OSAK_S_TimeEx;

/* Wall-clock milliseconds since the epoch; 0 when the clock reads negative. */
NUV_OSAK_API uint64_t OSAK_GetSystemTime(void);
NUV_OSAK_API uint32_t OSAK_GetSysTimeSec(void);
NUV_OSAK_API uint32_t OSAK_GetSysRunTime(void);
NUV_OSAK_API uint32_t OSAK_GetSysRunTimeSec(void);
/* Without a record: the calendar time in seconds. With one: fills it with the current UTC
 * time and returns the record's address (time_t holds a pointer on every target). */
NUV_OSAK_API time_t OSAK_GetTime(struct tm *pstTm);
/* 0 without calling the system when pstTime is null. (struct timezone is named here for a
 * strict ISO C build, whose <sys/time.h> leaves it undeclared.) */
struct timezone;
NUV_OSAK_API int OSAK_GetTimeOfDay(struct timeval *pstTime, struct timezone *pstZone);
NUV_OSAK_API int OSAK_GetTimeEx(OSAK_S_TimeEx *pstTime);
/* Minutes west of Greenwich of the system time zone. */
NUV_OSAK_API int OSAK_GetTimezone(void);
NUV_OSAK_API int OSAK_SetTimezone(int iMinutesWest);
/* Sets the wall clock to a calendar record in local time; -1 for a record that
 * ZUL_IsSysTimeValid refuses or that has an "any" field, or when the setting fails. */
NUV_OSAK_API int OSAK_SetSysTime(const struct tm *pstCalendar);
/* 1 when the calendar record is valid, else 0. */
NUV_OSAK_API int ZUL_IsSysTimeValid(const struct tm *pstCalendar);
/* Days of a month (1..12) of a year; 31 for any other month value; February of year -1 has 29. */
NUV_OSAK_API int Max_date(int iYear, int iMonth);

NUV_OSAK_API struct tm *OSAK_LocalTime(const time_t *pTime);
NUV_OSAK_API struct tm *OSAK_GmTime(const time_t *pTime);
/* 0 on success, -1 on failure or a null pointer. */
NUV_OSAK_API int OSAK_LocalTime_S(struct tm *pstTm, const time_t *pTime);
NUV_OSAK_API int OSAK_GmTime_S(struct tm *pstTm, const time_t *pTime);
NUV_OSAK_API char *OSAK_AscTime(const struct tm *pstTm);
NUV_OSAK_API char *OSAK_CTime(const time_t *pTime);
/* The text (26 bytes with its terminator) into pcBuf; 0 or -1. */
NUV_OSAK_API int OSAK_AscTime_S(const struct tm *pstTm, char *pcBuf);
NUV_OSAK_API int OSAK_CTime_S(const time_t *pTime, char *pcBuf);
NUV_OSAK_API time_t OSAK_MkTime(struct tm *pstTm);
NUV_OSAK_API size_t OSAK_StrFtime(char *pcBuf, size_t size, const char *pcFormat,
                                  const struct tm *pstTm);
NUV_OSAK_API long OSAK_Random(void);

#ifdef __cplusplus
}
#endif

#endif
