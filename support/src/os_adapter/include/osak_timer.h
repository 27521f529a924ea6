#ifndef OSAK_TIMER_H_
#define OSAK_TIMER_H_

/*
 * The timer service: one thread, "NUV_TIMER_TASK", ticks every 10 ms and runs every relative
 * and absolute timer of the process, every tick hook and every deferred call.
 *
 * Only the timer thread touches the timer lists. A call made on any other thread validates its
 * handle under a short index lock and posts a deferred call that the timer thread applies at
 * the start of its next tick, so a call returns before its effect: after OSAK_StopRelTimer_Safe
 * the timer may still fire once in the current tick. The completion callback of a safe stop
 * marks the moment the timer is out of the wheel; wait for it before releasing the user data.
 *
 * Timer operations return 0, 22 (bad handle or argument) or 12 (out of memory) and set the
 * thread's error number to the same value. Timer groups return their own codes 0x20160032 to
 * 0x20160048.
 */

#include <pthread.h>
#include <stdint.h>
#include <time.h>

#include "osak_export.h"
#include "osak_sync.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Callbacks and handles ------------------------------------------------------------ */

/* Callback of a relative or absolute timer; runs on the timer thread with the user data given
 * to the last start. Keep it short: one that takes over 100 ms is reported to the debug hook. */
typedef void (*OSAK_TimerFun)(void *pUserData);

/* Completion callback of a safe stop; runs on the timer thread once the timer left the wheel. */
typedef void (*OSAK_TimerDoneFun)(void *pArg);

/* Address of a timer's slot in the handle table; opaque to callers. */
typedef void *OSAK_RelTimerHandle;
typedef void *OSAK_AbsTimerHandle;

/* Relative timer modes (one byte). Bit 0 or bit 1 set: not re-armed; bit 1 set: freed after
 * firing. */
typedef uint8_t OSAK_E_RelTimerMode;
enum {
    OSAK_RELTM_PERIODIC = 0,    /* re-armed at every expiry */
    OSAK_RELTM_ONESHOT = 1,     /* fires once, stays allocated and can be started again */
    OSAK_RELTM_ONESHOT_FREE = 2 /* fires once and is then freed */
};

/* Absolute timer modes: the same bit meanings as the relative ones. */
enum { OSAK_ABSTM_PERIODIC = 0, OSAK_ABSTM_ONESHOT = 1, OSAK_ABSTM_ONESHOT_FREE = 2 };

/* Debug text sink and thread registration hook of the timer service. */
typedef void (*OSAK_TimerDebugFun)(const char *pcText);
typedef int (*OSAK_SysCtrlRegTaskTidFun)(const char *pcName, unsigned long ulTid);

/* Tick hook: called on the timer thread with the ticks counted since its last call. */
typedef void (*OSAK_TickHookFun)(int64_t llTicks);

/* ---- Records --------------------------------------------------------------------------- */

/* Deferred-call list: a circular doubly linked list, empty when both links point at the head. */
typedef void (*OSAK_TaskletFun)(void *pArg);
typedef struct tagOSAK_S_TaskletLink {
    struct tagOSAK_S_TaskletLink *pstNext;
    struct tagOSAK_S_TaskletLink *pstPrev;
} OSAK_S_TaskletLink;
typedef struct tagOSAK_S_Tasklet {
    OSAK_S_TaskletLink stLink;
    OSAK_TaskletFun pfnFunc;
    void *pArg;
} OSAK_S_Tasklet;
typedef struct tagOSAK_S_TaskletList {
    OSAK_S_TaskletLink stHead;
    OSAK_S_Mutex stMutex;
} OSAK_S_TaskletList;

/* One record of the operation history. iTime counts 10 ms units. */
enum { OSAK_OPREC_NONE = 0, OSAK_OPREC_CREATE = 1, OSAK_OPREC_DELETE = 2 };
#define OSAK_OPERATE_HISTORY_LEN 512
typedef struct tagOSAK_S_OperateRec {
    int32_t iOperate;
    int32_t iTime;
    int32_t iTid;
    char szTName[32];
    uint32_t ulParam1;
    uint32_t ulParam2;
} OSAK_S_OperateRec;
typedef struct tagOSAK_S_OperateHistory {
    OSAK_S_OperateRec astRec[OSAK_OPERATE_HISTORY_LEN];
    int32_t iNext;
} OSAK_S_OperateHistory;

/* A timer group: periodic member timers sharing one callback, called with (index, value). */
typedef void (*OSAK_GrpTimerFun)(uint32_t ulIndex, uint32_t ulValue);
typedef struct tagOSAK_S_RelTimerGrpMember {
    uint32_t ulValue;
    uint32_t ulIndex;
    uint32_t ulMode;   /* 0 or 1, recorded; member timers are periodic */
    int32_t lDuration; /* ms */
    OSAK_GrpTimerFun pfnCallback;
    OSAK_RelTimerHandle hTimer; /* null when none */
    uint32_t ulRunning;
} OSAK_S_RelTimerGrpMember;
typedef struct tagOSAK_S_RelTimerGrp {
    uint32_t ulCount;
    uint32_t ulValid; /* 1 while the group exists */
    OSAK_GrpTimerFun pfnCallback;
    OSAK_S_RelTimerGrpMember *pstMembers;
} OSAK_S_RelTimerGrp;

/* ---- Limits and hooks (exported variables) -------------------------------------------- */

/* Sizes of the absolute and relative handle tables, taken when the timer thread starts; 2000 at
 * load. No more than 2000 timers of each kind are ever live. */
NUV_OSAK_API extern uint32_t ulMaxAbstmNum;
NUV_OSAK_API extern uint32_t ulMaxReltmNum;

/* Set them through OSAK_TimerRegDebugTrace and OSAK_SYSCTRL_RegSysCtrlRegTaskTid. */
NUV_OSAK_API extern OSAK_TimerDebugFun g_pfnTimerDebug;
NUV_OSAK_API extern OSAK_SysCtrlRegTaskTidFun g_pfnSysCtrlRegTaskTidFunc;

/* Handle tables and live counts. A used slot holds its node's address, a free slot the address
 * of the next free slot (0 for the last). Read them only for diagnostics. */
NUV_OSAK_API extern uintptr_t *g_szRelTimer;
NUV_OSAK_API extern uintptr_t *g_szAbsTimer;
NUV_OSAK_API extern int32_t g_reltmNum;
NUV_OSAK_API extern int32_t g_abstmNum;

/* ---- Timer thread --------------------------------------------------------------------- */

/* Starts the timer thread unless it runs; -1 while it is stopping, else 0 or the number of the
 * failing start step (1 lock, 12 memory, 22 hook, or the thread creation result). Creating the
 * first timer starts it too. */
NUV_OSAK_API int OSAK_StartTimerTask(pthread_t *pTid, const pthread_attr_t *pstAttr);

/* Stops and joins the timer thread; every timer and handle is released. -1 when no thread runs,
 * a stop is under way, or when called on the timer thread itself. */
NUV_OSAK_API int OSAK_StopTimerTask(void);

NUV_OSAK_API int petimer_start(pthread_t *pTid, const pthread_attr_t *pstAttr);
NUV_OSAK_API int petimer_stop(pthread_t tid);
NUV_OSAK_API uint32_t petimer_isQuiting(void);
NUV_OSAK_API void petimer_setQuitingFlag(uint32_t ulValue, uint32_t ulWithLocks);
NUV_OSAK_API pthread_t petimer_getTreadId(void);
NUV_OSAK_API void petimer_setTreadId(pthread_t tid);

/* Tick hooks run on the timer thread, newest first, every llPeriod ticks. A hook must not
 * register or deregister hooks (22). */
NUV_OSAK_API int petimer_register_tickhook(OSAK_TickHookFun pfnHook, int64_t llPeriod);
NUV_OSAK_API int petimer_deregister_tickhook(OSAK_TickHookFun pfnHook);

/* Change the table sizes; ignored while the timer thread runs. */
NUV_OSAK_API void OSAK_TMRSetMaxAbstmNum(uint32_t ulMax);
NUV_OSAK_API void OSAK_TMRSetMaxReltmNum(uint32_t ulMax);

NUV_OSAK_API void OSAK_TimerRegDebugTrace(OSAK_TimerDebugFun pfnDebug);
NUV_OSAK_API void osak_timer_debug(const char *pcFormat, ...) __attribute__((format(printf, 1, 2)));
NUV_OSAK_API int OSAK_SYSCTRL_RegSysCtrlRegTaskTid(OSAK_SysCtrlRegTaskTidFun pfnReg);
NUV_OSAK_API int OSAK_SysCtrlRegTaskTid(const char *pcName, unsigned long ulTid);

/* ---- Deferred calls ------------------------------------------------------------------- */

/* Posted work runs in posting order; invokefirst puts work before everything posted. A call
 * runs outside the list lock, so it may post again (it then runs in the next run). */
NUV_OSAK_API int tsklet_init(OSAK_S_TaskletList *pstList);
NUV_OSAK_API int tsklet_invokelater(OSAK_S_TaskletList *pstList, OSAK_TaskletFun pfnFunc,
                                    void *pArg);
NUV_OSAK_API int tsklet_invokefirst(OSAK_S_TaskletList *pstList, OSAK_TaskletFun pfnFunc,
                                    void *pArg);
NUV_OSAK_API int tsklet_invokeall(OSAK_S_TaskletList *pstList);
NUV_OSAK_API int tsklet_delinit(OSAK_S_TaskletList *pstList);

/* ---- Operation history ---------------------------------------------------------------- */

NUV_OSAK_API extern OSAK_S_OperateHistory s_stOperateHistory;
NUV_OSAK_API int OSAK_InitOperateHistory(void);
NUV_OSAK_API void OSAK_AddOperateRec(const OSAK_S_OperateRec *pstRec);
NUV_OSAK_API int OSAK_DumpOperateHistory(char *pcBuf, uint32_t ulSize);

/* ---- Relative timers ------------------------------------------------------------------ */

/* A stopped timer, or null (quitting, no start, 2000 live, no memory, null callback). */
NUV_OSAK_API OSAK_RelTimerHandle OSAK_CreateRelTimerM(OSAK_TimerFun pfnCallback, uint32_t ulMode,
                                                      uint32_t ulLine, const char *pcFile);
NUV_OSAK_API OSAK_RelTimerHandle petimer_create_reltimer(OSAK_TimerFun pfnCallback,
                                                         uint32_t ulMode);

/* (Re)arms the timer for ulMs milliseconds, rounded to the nearest 10 ms tick (at least one). */
NUV_OSAK_API int OSAK_StartRelTimer(OSAK_RelTimerHandle hTimer, uint32_t ulMs, void *pUserData);
NUV_OSAK_API int petimer_start_reltimer(OSAK_RelTimerHandle hTimer, uint32_t ulMs, void *pUserData);

/* Takes the timer out of the wheel on the timer thread, then calls pfnDone(pArg) there. */
NUV_OSAK_API int OSAK_StopRelTimer_Safe(OSAK_RelTimerHandle hTimer, OSAK_TimerDoneFun pfnDone,
                                        void *pArg);
NUV_OSAK_API int petimer_stop_reltimer_safe(OSAK_RelTimerHandle hTimer, OSAK_TimerDoneFun pfnDone,
                                            void *pArg);

/* As OSAK_StopRelTimer_Safe; also hands back the timer's user data (22 for a null ppUserData). */
NUV_OSAK_API int OSAK_StopRelTimer_SafeEx(OSAK_RelTimerHandle hTimer, OSAK_TimerDoneFun pfnDone,
                                          void *pArg, void **ppUserData);
NUV_OSAK_API int petimer_stop_reltimer_safeEx(OSAK_RelTimerHandle hTimer, OSAK_TimerDoneFun pfnDone,
                                              void *pArg, void **ppUserData);

/* The handle is refused from now on; the timer leaves the wheel at the next tick. */
NUV_OSAK_API int OSAK_FreeRelTimer(OSAK_RelTimerHandle hTimer);
NUV_OSAK_API int petimer_free_reltimer(OSAK_RelTimerHandle hTimer);

/* A one-shot timer that frees itself after firing; -1 while the service is stopping. */
NUV_OSAK_API int OSAK_StartRelTimer_Simple(uint32_t ulMs, OSAK_TimerFun pfnCallback,
                                           void *pUserData);
NUV_OSAK_API int petimer_start_reltimer_simple(uint32_t ulMs, OSAK_TimerFun pfnCallback,
                                               void *pUserData);

NUV_OSAK_API int reltmr_post_tasklet(void);
NUV_OSAK_API int reltmr_idxLock(void);
NUV_OSAK_API int reltmr_idxUnLock(void);
NUV_OSAK_API int init_reltm(void);
NUV_OSAK_API int init_RelIndex(void);
NUV_OSAK_API int delinit_reltm(void);

/* ---- Timer groups --------------------------------------------------------------------- */

NUV_OSAK_API uint32_t OSAK_InitReltimerGrp(OSAK_S_RelTimerGrp **ppstGrp, uint32_t ulCount,
                                           OSAK_GrpTimerFun pfnCallback);
NUV_OSAK_API uint32_t OSAK_StartRelTimerofGrp(OSAK_S_RelTimerGrp *pstGrp, uint32_t ulIndex,
                                              int32_t lMs, uint32_t ulValue, uint8_t ucMode);
NUV_OSAK_API uint32_t OSAK_StopRelTimerofGrp(OSAK_S_RelTimerGrp *pstGrp, uint32_t ulIndex);
NUV_OSAK_API uint32_t OSAK_FreeRelTimerGrp(OSAK_S_RelTimerGrp *pstGrp);
NUV_OSAK_API void OSAK_TimeoutFuncOfGrp(void *pMember);

/* ---- Absolute timers ------------------------------------------------------------------ */

/* A stopped calendar timer, or null. */
NUV_OSAK_API OSAK_AbsTimerHandle OSAK_CreateAbsTimerM(OSAK_TimerFun pfnCallback, int32_t lMode);
NUV_OSAK_API OSAK_AbsTimerHandle petimer_create_abstimer(OSAK_TimerFun pfnCallback, int32_t lMode);

/* Fires when local time matches the pattern: second, minute, hour, day of month, month 1..12
 * and full year, each -1 for "any"; the other fields are ignored. Examined once a second. */
NUV_OSAK_API int OSAK_StartAbsTimer(OSAK_AbsTimerHandle hTimer, const struct tm *pstPattern,
                                    void *pUserData);
/* The same with the pattern already converted (month 0..11, years since 1900). */
NUV_OSAK_API int petimer_start_abstimer(OSAK_AbsTimerHandle hTimer, const struct tm *pstPattern,
                                        void *pUserData);

NUV_OSAK_API int OSAK_StopAbsTimer_Safe(OSAK_AbsTimerHandle hTimer, OSAK_TimerDoneFun pfnDone,
                                        void *pArg);
NUV_OSAK_API int petimer_stop_abstimer_safe(OSAK_AbsTimerHandle hTimer, OSAK_TimerDoneFun pfnDone,
                                            void *pArg);
NUV_OSAK_API int OSAK_StopAbsTimer_SafeEx(OSAK_AbsTimerHandle hTimer, OSAK_TimerDoneFun pfnDone,
                                          void *pArg, void **ppUserData);
NUV_OSAK_API int petimer_stop_abstimer_safeEx(OSAK_AbsTimerHandle hTimer, OSAK_TimerDoneFun pfnDone,
                                              void *pArg, void **ppUserData);
NUV_OSAK_API int OSAK_FreeAbsTimer(OSAK_AbsTimerHandle hTimer, void *pUnused);
NUV_OSAK_API int petimer_free_abstimer(OSAK_AbsTimerHandle hTimer, void *pUnused);
NUV_OSAK_API int petimer_relAbsIndex(uintptr_t *pSlot);

NUV_OSAK_API int abstmr_post_tasklet(void);
NUV_OSAK_API int init_abstm(void);
NUV_OSAK_API int init_AbsIndex(void);
NUV_OSAK_API int delinit_abstm(void);
NUV_OSAK_API int delinit_AbsIndex(void);

#ifdef __cplusplus
}
#endif

#endif
