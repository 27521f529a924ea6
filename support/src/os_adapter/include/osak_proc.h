#ifndef OSAK_PROC_H_
#define OSAK_PROC_H_

/* CPU, memory and thread statistics read from /proc, for the host's diagnostics. Every list
 * is allocated with OSAK_MemMallocD and released by the caller with OSAK_MemFreeD. Rates are
 * in hundredths of a percent (0..10000). The two CPU functions block for one second while
 * they measure. */

#include <stdint.h>

#include "osak_export.h"

#ifdef __cplusplus
extern "C" {
#endif

#define OSAK_PROC_OK 0u
#define OSAK_PROC_ERR_NOT_FOUND 1u /* allocation failure or nothing found */
#define OSAK_PROC_ERR_FILE 2u      /* a /proc file missing or malformed */
#define OSAK_PROC_ERR_PARAM 3u     /* a null argument */

/* One process: its name from /proc/<pid>/stat (at most 17 characters, terminated) and a
 * value, the CPU rate or the memory figure. */
typedef struct tagOSAK_S_ProcStat {
    char acName[20];
    uint32_t uiValue;
} OSAK_S_ProcStat;

/* Thread states. */
#define OSAK_THREAD_RUNNING 0  /* R */
#define OSAK_THREAD_SLEEPING 1 /* S */
#define OSAK_THREAD_DISK 2     /* D */
#define OSAK_THREAD_OTHER 3    /* any other letter */
#define OSAK_THREAD_STOPPED 4  /* T */
#define OSAK_THREAD_PAGING 5   /* W */

typedef struct tagOSAK_S_ThreadStat {
    uint32_t uiId;
    int32_t iState;
} OSAK_S_ThreadStat;

/* Busy share of all processors over one second. */
NUV_OSAK_API uint32_t OSAK_OS_GetCPUBusyRateAll(uint32_t *puiRate);
/* Busy share of every process over one second. */
NUV_OSAK_API uint32_t OSAK_OS_GetCPUBusyRate(uint32_t *puiCount, OSAK_S_ProcStat **ppstList);
/* Memory total and free in kB from /proc/meminfo, and per process the virtual size in bytes
 * plus the resident pages, cut to 32 bits. *ppstList must be null on entry. */
NUV_OSAK_API uint32_t OSAK_OS_GetMEMAllocRate(uint32_t *puiTotal, uint32_t *puiFree,
                                              uint32_t *puiCount, OSAK_S_ProcStat **ppstList);
/* Threads of the process with this name (a name longer than 15 characters matches on its
 * first 15, as the kernel keeps them); the process itself comes first. */
NUV_OSAK_API uint32_t OSAK_OS_GetProcThread(const char *pcName, uint32_t *puiCount,
                                            OSAK_S_ThreadStat **ppstList);

#ifdef __cplusplus
}
#endif

#endif
