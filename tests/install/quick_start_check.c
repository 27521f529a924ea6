/* Linked with the README's quick start and -Wl,--wrap=MEDIA_Init,--wrap=MEDIA_Uninit: says what
 * the start and the stop answered, and how many threads the process had just before the start and
 * just after the stop. With NUV_QUICK_START_LOGS naming a folder, the layer's logs (its own, the
 * services' and the engines') are written there, from the start on, at every level. */
#include <dirent.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "nuv_media_api.h"

int __real_MEDIA_Init(const _MediaInit *pstMediaInit);
int __real_MEDIA_Uninit(void);

static int g_iThreadsBefore = -1;

/* The entries of /proc/self/task, one per thread. */
static int CountThreads(void)
{
    DIR *dir = opendir("/proc/self/task");
    if (dir == NULL) {
        return -1;
    }
    int n = 0;
    for (struct dirent *e; (e = readdir(dir)) != NULL;) {
        n += e->d_name[0] != '.';
    }
    closedir(dir);
    return n;
}

/* Every log of the layer into the folder, debug lines included. */
static void LogInto(const char *pszFolder)
{
    tagMEDIA_MEDIA_LOG_SET stLogs;
    memset(&stLogs, 0, sizeof(stLogs));
    snprintf(stLogs.acLogPath, sizeof(stLogs.acLogPath), "%s", pszFolder);
    stLogs.iAudioLogLevel = 3;
    stLogs.iAudioMaxSize = 10;
    stLogs.iVideoLogLevel = 3;
    stLogs.iVideoMaxSize = 10;
    stLogs.cLogLevel = 3;
    printf("MEDIA_SetMediaLog %d\n", MEDIA_SetMediaLog(&stLogs));
}

int __wrap_MEDIA_Init(const _MediaInit *pstMediaInit)
{
    const char *pszLogs = getenv("NUV_QUICK_START_LOGS");
    if (pszLogs != NULL) {
        LogInto(pszLogs);
    }
    g_iThreadsBefore = CountThreads();
    int iResult = __real_MEDIA_Init(pstMediaInit);
    printf("MEDIA_Init %d\n", iResult);
    return iResult;
}

/* A joined thread may still show in /proc for a moment after the join returns: the count is
 * read again for up to 2 s until it is back (polled: the kernel gives no other signal). */
static int ThreadsAfterStop(void)
{
    int n = CountThreads();
    for (int i = 0; i < 200 && n != g_iThreadsBefore; i++) {
        struct timespec pause = {0, 10 * 1000 * 1000};
        nanosleep(&pause, NULL);
        n = CountThreads();
    }
    return n;
}

int __wrap_MEDIA_Uninit(void)
{
    int iResult = __real_MEDIA_Uninit();
    const int iAfter = ThreadsAfterStop();
    printf("MEDIA_Uninit %d, threads before MEDIA_Init %d, after MEDIA_Uninit %d\n", iResult,
           g_iThreadsBefore, iAfter);
    return iResult;
}
