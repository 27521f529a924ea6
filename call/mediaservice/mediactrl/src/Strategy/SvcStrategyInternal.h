#ifndef SVC_STRATEGY_INTERNAL_H_
#define SVC_STRATEGY_INTERNAL_H_

/* What the strategy's sources share and the library does not export: the process-wide state,
 * the callback raiser and a few small rules. */

#include <stdint.h>

#include "MediaServiceLog.h"
#include "svc_cpu_control.h"
#include "svc_strategy.h"

/* The stored down-stream windows have the layout of the host's window table. */
typedef tagSTRATEGY_DOWND_STREAM_WND_TBL tagSVCSTRATEGY_REQUEST_WATCH_WND_TABLE;

/* The process-wide state: zero at load, cleared as a whole when the strategy ends. */
struct tagSVCSTRATEGY_STATE {
    uint32_t ulRemoteTmmbr; /* send bandwidth the peer granted last; 0 none */
    uint32_t ulVideoTmmbr;  /* receive bandwidth split last */
    tagSTRATEGY_RECV_WATCH_RESOLUTION_TABLE stChoicedResolutionTable; /* layers chosen */
    tagSTRATEGY_RECV_WATCH_RESOLUTION_TABLE stWatchReqTable;          /* last request set */
    tagSVCSTRATEGY_REQUEST_WATCH_WND_TABLE stWatchWndTable;           /* windows showing */
    void *pObj;
    STRATEGY_PFN_CALLBACK pfnCallBack;
    tagSVCSTRATEGY_CPU_ADAPTER_RESOLUTION_TABLE stCpuLevelTable;
};

/* 1 while the state is initialised. */
extern uint32_t g_bSvcStrategyInit;
extern tagSVCSTRATEGY_STATE g_stSvcStrategyState;

/* The one lock of the strategy, held for the object's life: for every facade operation and for
 * CPU adapter results. Recursive, so that a callback may call the facade again. The work a
 * callback hands to StrategyRunUnlocked (StrategyUnlocked.h) runs when the thread's outermost
 * hold ends, after the lock is let go. */
class SvcStrategyLock {
public:
    SvcStrategyLock();
    ~SvcStrategyLock();
    SvcStrategyLock(const SvcStrategyLock &) = delete;
    SvcStrategyLock &operator=(const SvcStrategyLock &) = delete;
};

/* Forgets what one call fed the state: the peer's grant, the receive bandwidth, the chosen
 * layers, the watch requests and the windows. The callback, the CPU levels, the parameters and
 * the tables stay. */
void SvcStrategyForgetCall(void);

/* Calls the registered callback, when there is one, on this thread. */
void SvcStrategyRaiseCallBack(uint32_t ulCbType, uint32_t ulParam, void *pvData);

/* The stored parameters (no table asked for); false when they cannot be read. */
bool SvcStrategyReadParams(tagSTRATEGY_SET_CONFIG_PARAMS *pstParams);

/* Rows a built-in table has room for (0 for an unknown type). */
uint32_t SvcStrategyTableCapacity(uint32_t ulTableType);

/* Entries of a table that may be read: its count, at most its capacity. */
inline uint32_t SvcStrategyTableCount(const tagSTRATEGY_RECV_WATCH_RESOLUTION_TABLE &stTable)
{
    return stTable.ulNum < STRATEGY_MAX_WATCH_NUM ? stTable.ulNum : STRATEGY_MAX_WATCH_NUM;
}
inline uint32_t SvcStrategyWndCount(const tagSTRATEGY_DOWND_STREAM_WND_TBL &stTable)
{
    uint32_t ulNum = stTable.ulNum & 0xFFFFu;
    return ulNum < STRATEGY_MAX_WND_NUM ? ulNum : STRATEGY_MAX_WND_NUM;
}

/* The first entry that satisfies the test among those that may be read, or null. */
template <typename Table, typename Test>
inline auto SvcStrategyFindEntry(Table *pstTable, Test test) -> decltype(&pstTable->astSet[0])
{
    if (pstTable == nullptr) {
        return nullptr;
    }
    for (uint32_t i = 0; i < SvcStrategyTableCount(*pstTable); ++i) {
        if (test(pstTable->astSet[i])) {
            return &pstTable->astSet[i];
        }
    }
    return nullptr;
}

/* Shares are 16-bit: a larger budget counts as 65535. */
inline uint32_t SvcStrategyClampBandwidth(uint32_t ulBandWidth)
{
    return ulBandWidth > 0xFFFFu ? 0xFFFFu : ulBandWidth;
}

/* Pointers and function addresses appear in log lines as %u words. */
template <typename T>
inline unsigned int SvcStrategyLogAddr(T pAddr)
{
    return static_cast<unsigned int>(reinterpret_cast<uintptr_t>(pAddr));
}

/* Fills the host's copy of the active table: 0; 1 null; 2 parameters unreadable; 3 no active
 * table or no rows. The facade reports each. */
enum SvcStrategyExportResult {
    SVC_EXPORT_OK = 0,
    SVC_EXPORT_NULL = 1,
    SVC_EXPORT_NO_PARAMS = 2,
    SVC_EXPORT_NO_TABLE = 3
};
SvcStrategyExportResult SvcStrategyExportResolutionTable(tagSTRATEGY_GET_CONFIG_PARAMS *pstOut);

/* Hands a CPU adapter result to the registered result callback, as a running detection
 * would; 1 when none is registered. */
uint32_t CpuAdapterStrategyReportResult(uint32_t enItem, uint32_t enResult,
                                        unsigned short *pusOpeResult);

/* The processor statistics file the CPU controller samples; null puts back /proc/stat. */
void SvcCpuSetStatPath(const char *pcPath);
/* Reads the processor description below the given roots of /proc and /sys. */
void SvcCpuInfoRead(CPUINFO_T *pstInfo, const char *pcProcRoot, const char *pcSysRoot);
/* The performance level of a processor description. */
uint32_t SvcCpuPerformanceLevelOf(const CPUINFO_T *pstInfo);

#endif
