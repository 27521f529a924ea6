#ifndef OSAK_MSG_H_
#define OSAK_MSG_H_

/* The message bus: named modules (1 to 11 characters) with numbered sub-modules (MIDs,
 * 0..0xFFFF) exchanging asynchronous messages and synchronous requests of any length.
 *
 * The host runs the monitor, OSAK_MSGP_Main, on a thread of its own before any module is
 * created and stops it with OSAK_MSGP_Uninit after every module is destroyed. A module's
 * messages are dispatched on the thread that calls OSAK_MSG_GetAndDispatchByName for it; a
 * synchronous request to the sender's own module runs the handler on the requesting thread.
 *
 * Results are OSAK_MSG_ERR_ codes (msg_types.h), 0 for success. */

#include <stdarg.h>
#include <stdint.h>

#include "msg_emul.h"
#include "msg_export.h"
#include "msg_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Hooks ---------------------------------------------------------------------------- */

/* Log line sink: level (4 failure, 3 minor or the operation goes on), code, source file,
 * line, text. */
typedef void (*OSAK_MSG_LogFun)(uint32_t ulLevel, uint32_t ulCode, const char *pcFile,
                                uint32_t ulLine, const char *pcText);
typedef void (*OSAK_MSG_ExcDebugExFun)(uint64_t ullArg1, uint64_t ullArg2, uint64_t ullArg3,
                                       uint64_t ullArg4, va_list args);
typedef const char *(*OSAK_MSG_ExcGetFileDirFun)(void);
typedef void (*OSAK_MSG_ShowModInfoFun)(void);
/* Report of a blocked queue: its id, the module's name, its status. */
typedef void (*OSAK_MSG_QBlockFun)(uint32_t ulQueueID, const char *pcAppName,
                                   MSG_S_QueueStat *pstStat);

NUV_MSG_API extern OSAK_MSG_LogFun g_pfnMsgLogFunc;
NUV_MSG_API extern OSAK_MSG_ExcDebugExFun g_pfnExcDebugExFunc;
NUV_MSG_API extern OSAK_MSG_ExcGetFileDirFun g_pfnExcGetFileDirFunc;
NUV_MSG_API extern OSAK_MSG_ShowModInfoFun g_pfnMsgShowModInfoFunc; /* used by nothing */

/* Constants read by nothing in the system. */
NUV_MSG_API extern uint32_t g_ulExcFileNum;    /* 10 */
NUV_MSG_API extern uint32_t g_ulExcFlashSpace; /* 0x100000 */
NUV_MSG_API extern const char *g_pcExcFileTag; /* "blackboxlog" */

/* ---- Configuration and the monitor's state --------------------------------------------- */

/* Sizes of the shared area, taken when the monitor starts (see MSG_CFG_). */
NUV_MSG_API extern uint32_t g_msg_Config[MSG_CFG_NUM];
/* The monitor's module context (not in the module list). */
NUV_MSG_API extern MSG_S_ModuleHead g_msg_ModuleHead;
NUV_MSG_API extern int32_t g_msg_ShmID;
NUV_MSG_API extern uint32_t g_msg_QuitFlag;
NUV_MSG_API extern uint32_t g_msg_msgp_runing; /* 1 while the command loop runs */

/* Copies ten values into g_msg_Config; 1 for null or while the monitor runs, else 0. */
NUV_MSG_API uint32_t OSAK_MSGSetMaxConfigArray(const uint32_t *pulConfig);

/* ---- Modules -------------------------------------------------------------------------- */

/* Creates the module or adds a reference. A byte limit or count of 0 gives no queue. Without
 * a running monitor fails at once (OSAK_MSG_ERR_SHM_AT); waits up to 10 s for the monitor.
 * Creations and destructions of one name (from any number of threads) take turns: one that
 * finds another under way waits for it to end (a name being destroyed is then created anew),
 * and gives up after 30 s with OSAK_MSG_ERR_EXIST. */
NUV_MSG_API uint32_t OSAK_MSG_Init(const char *pcAppName, uint32_t ulMaxBytes, uint32_t ulMaxMsgs);
/* As OSAK_MSG_Init, and stores the module's queue id when piQueueID is given. */
NUV_MSG_API uint32_t OSAK_MSG_InitEx(const char *pcAppName, uint32_t ulMaxBytes, uint32_t ulMaxMsgs,
                                     int32_t *piQueueID);
/* Removes a stale entry of the name through the monitor, then OSAK_MSG_Init. */
NUV_MSG_API uint32_t OSAK_MSG_ForciblyInit(const char *pcAppName, uint32_t ulMaxBytes,
                                           uint32_t ulMaxMsgs);
/* Drops one reference; the last one destroys the module (waits up to 10 s for the monitor, and
 * up to 10 s more for the calls still using the module). Takes its turn with the name's other
 * creations and destructions as OSAK_MSG_Init does, and gives up after 30 s with
 * OSAK_MSG_ERR_NOT_INIT. An unknown name, OSAK_MSG_ERR_NO_MODULE. */
NUV_MSG_API uint32_t OSAK_MSG_DestroyByName(const char *pcAppName);
NUV_MSG_API uint32_t OSAK_MSG_Destroy(void);
/* Registers or replaces the handler of a MID. Slot 0 is kept for MID 0, the fallback. */
NUV_MSG_API uint32_t OSAK_MSG_RegisterMIDByName(const char *pcAppName, uint32_t ulMID,
                                                OSAK_MSG_ProcFun pfnProc);
NUV_MSG_API uint32_t OSAK_MSG_RegisterMID(uint32_t ulMID, OSAK_MSG_ProcFun pfnProc);
NUV_MSG_API uint32_t OSAK_MSG_UnRegMIDByName(const char *pcAppName, uint32_t ulMID);
NUV_MSG_API uint32_t OSAK_MSG_UnRegMID(uint32_t ulMID);
/* The process's first module name ("msg" where the monitor runs) into 12 bytes. */
NUV_MSG_API uint32_t OSAK_MSG_GetAppName(char *pcAppName);

/* ---- Sending -------------------------------------------------------------------------- */

/* Priority 0, 2, 3 or 4. The destination is a module, a multicast group or "broadcast". The
 * payload is copied; pReserved is ignored. */
NUV_MSG_API uint32_t OSAK_MSG_AsynSend(const void *pMsg, uint32_t ulLength, const char *pcSrcApp,
                                       uint32_t ulSrcMID, const char *pcDstApp, uint32_t ulDstMID,
                                       uint32_t ulPriority, void *pReserved);
NUV_MSG_API uint32_t OSAK_MSG_AsynSendEx(const void *pMsg, uint32_t ulLength, const char *pcSrcApp,
                                         uint32_t ulSrcMID, const char *pcDstApp, uint32_t ulDstMID,
                                         uint32_t ulPriority, void *pReserved);
/* Module flag not 0: OSAK_MSG_AsynSend. 0: a packet of at most 64 payload bytes with empty
 * names straight into the queue iQueueID. */
NUV_MSG_API uint32_t OSAK_MSG_AsynSendThreadMessage(const void *pMsg, uint32_t ulLength,
                                                    const char *pcSrcApp, uint32_t ulSrcMID,
                                                    const char *pcDstApp, uint32_t ulDstMID,
                                                    uint32_t ulPriority, uint32_t ulModuleFlag,
                                                    int32_t iQueueID);
/* A synchronous request. To the sender's own module (or a listen group this thread
 * dispatches) the handler runs at once on this thread; otherwise the request waits up to
 * ulTimeOutMs for the acknowledgement (0: no limit), a deadline counted from the start
 * whatever else comes into the queue meanwhile. The response, if the handler sent one,
 * comes back through ppstResp (release it with OSAK_MSG_SynRespFree), else null: 0 with a null
 * response means the handler sent none. The module going away:
 * - the requesting module: none of that name in this process, OSAK_MSG_ERR_NO_MODULE; its
 *   last reference gone (being destroyed) when the request starts, or while it waits for its
 *   answer, OSAK_MSG_ERR_NOT_INIT (at once, whatever the time-out);
 * - another module as the destination: destroyed, or being destroyed, before its handler takes
 *   the request or while the handler answers, OSAK_MSG_ERR_NO_DEST on every path (through its
 *   queue or its listen group's, or directly); the handler's own OSAK_MSG_SendResp returns
 *   OSAK_MSG_ERR_NOT_INIT then;
 * - the requesting module as its own destination: OSAK_MSG_ERR_NOT_INIT whenever in the
 *   request its destruction began, as when it began before.
 * An answer the handler could not send for another reason gives the code its
 * OSAK_MSG_SendResp returned, with no response: OSAK_MSG_ERR_PARA when it is longer than the
 * requester's queue can ever hold, OSAK_MSG_ERR_SEND when that queue was full for the moment.
 * A request that reached a handler
 * always ends with one of these, whatever room the requester's queue has left: its
 * acknowledgement goes in beyond the queue's byte limit, so an answer that fills the queue to
 * its last byte still comes back (0 with the response). The requester's queue takes a
 * request's answers only while the request waits for them: an answer that comes later (after
 * the time-out, after the destination went, or on a clone after a request to the own module
 * returned) is taken away as it comes, so that late answers never fill the queue, and the
 * next requests, from any thread, work as on a fresh module. A request takes only its own
 * answers (by message id): one that a handler makes while it serves another request of the
 * same thread leaves the outer request's answer for it. */
NUV_MSG_API uint32_t OSAK_MSG_SynSend(const void *pMsg, uint32_t ulLength, const char *pcSrcApp,
                                      uint32_t ulSrcMID, const char *pcDstApp, uint32_t ulDstMID,
                                      uint32_t ulTimeOutMs, MSG_S_Block **ppstResp);
/* Answers a received context: the response of a synchronous request (priority ignored), or
 * an asynchronous reply to the sender's MID-0 handler. A synchronous answer that cannot be
 * sent is refused here and its code reaches the requester (see OSAK_MSG_SynSend). One that
 * comes after its request stopped waiting is taken away, and 0 returned, as if it had been
 * put into the requester's queue. A synchronous answer from a module whose destruction began,
 * or that is gone, is refused with OSAK_MSG_ERR_NOT_INIT at every moment (on a clone too,
 * whose acknowledgement still goes). */
NUV_MSG_API uint32_t OSAK_MSG_SendResp(MSG_S_Block *pstMsg, const void *pData, uint32_t ulLength,
                                       uint32_t ulPriority);
NUV_MSG_API uint32_t OSAK_MSG_SynRespFree(MSG_S_Block *pstResp);

/* ---- Receiving ------------------------------------------------------------------------ */

/* Takes one message (waiting unless ulNoWait is 1), reassembles it and runs its handler on
 * this thread. OSAK_MSG_ERR_NO_MSG when nothing waits; -1 when an acknowledgement could not
 * be sent (the requester's queue gone, or memory exhausted). */
NUV_MSG_API uint32_t OSAK_MSG_GetAndDispatchByName(const char *pcAppName, uint32_t ulNoWait);
NUV_MSG_API uint32_t OSAK_MSG_GetAndDispatch(uint32_t ulNoWait);
NUV_MSG_API uint32_t OSAK_MSG_GetAndDispatchGroup(const char *pcGroupName, uint32_t ulNoWait);
/* Keeps a received context for a later answer; release the clone when done. */
NUV_MSG_API uint32_t OSAK_MSG_CloneCtxt(MSG_S_Block *pstMsg, MSG_S_Block **ppstClone);
NUV_MSG_API uint32_t OSAK_MSG_ReleaseCtxt(MSG_S_Block *pstClone);

/* ---- Groups and traces ---------------------------------------------------------------- */

NUV_MSG_API uint32_t OSAK_MSG_GroupCreate(const char *pcGroupName);
NUV_MSG_API uint32_t OSAK_MSG_GroupDestroy(const char *pcGroupName);
/* Operation 0 join, 1 leave, other: query (0 member, OSAK_MSG_ERR_NOT_MEMBER not). */
NUV_MSG_API uint32_t OSAK_MSG_UserDoByName(const char *pcAppName, const char *pcGroupName,
                                           uint32_t ulMID, uint32_t ulOperation);
NUV_MSG_API uint32_t OSAK_MSG_UserDo(const char *pcGroupName, uint32_t ulMID, uint32_t ulOperation);
/* A listen group: every message to a member goes to the group's queue, dispatched by the
 * thread in OSAK_MSG_GetAndDispatchGroup. At most C8 members. */
NUV_MSG_API uint32_t OSAK_MSG_RegListenGroup(int32_t iMemberNum, const char *const *ppcMembers,
                                             const char *pcGroupName, uint32_t ulMaxBytes,
                                             uint32_t ulMaxMsgs);
NUV_MSG_API uint32_t OSAK_MSG_UnregListenGroup(const char *pcGroupName);
NUV_MSG_API uint32_t OSAK_MSG_RegisterTraceByName(const char *pcAppName, OSAK_MSG_ProcFun pfnTrace);
NUV_MSG_API uint32_t OSAK_MSG_RegisterTrace(OSAK_MSG_ProcFun pfnTrace);
NUV_MSG_API uint32_t OSAK_MSG_UnRegTraceByName(const char *pcAppName);
NUV_MSG_API uint32_t OSAK_MSG_UnRegTrace(void);

/* ---- Log, debug and directory hooks --------------------------------------------------- */

/* To the hook, else "msglog(level)[file:line]:ret:0x..., info:text" on standard error. */
NUV_MSG_API void OSAK_MSG_Log(uint32_t ulLevel, uint32_t ulCode, const char *pcFile,
                              uint32_t ulLine, const char *pcText);
NUV_MSG_API uint32_t OSAK_MSG_RegMsgLog(OSAK_MSG_LogFun pfnLog);
NUV_MSG_API void EXC_DebugEx(uint64_t ullArg1, uint64_t ullArg2, uint64_t ullArg3, uint64_t ullArg4,
                             ...);
NUV_MSG_API uint32_t OSAK_MSG_RegExcDebugEx(OSAK_MSG_ExcDebugExFun pfnDebug);
/* The hook's directory, else "./nuv". */
NUV_MSG_API const char *OSAK_EXC_GetFileDir(void);
NUV_MSG_API uint32_t OSAK_MSG_RegExcGetFileDir(OSAK_MSG_ExcGetFileDirFun pfnGetDir);

/* ---- Monitor -------------------------------------------------------------------------- */

/* Runs the monitor on the calling thread until OSAK_MSGP_Uninit; 0, or its start failure. */
NUV_MSG_API uint32_t OSAK_MSGP_Main(void);
/* Asks the monitor to quit (OSAK_MSG_ERR_SHM_AT when none runs). */
NUV_MSG_API uint32_t OSAK_MSGP_Uninit(void);
NUV_MSG_API uint32_t OSAK_MSGP_IsRuning(void);
/* Reports a blocked queue to the hook, else a warning line on standard error. */
NUV_MSG_API void OSAK_MSG_MsgQBlock(uint32_t ulQueueID, const char *pcAppName,
                                    MSG_S_QueueStat *pstStat);
NUV_MSG_API uint32_t OSAK_MSG_RegMsgQBlock(OSAK_MSG_QBlockFun pfnHook);

#ifdef __cplusplus
}
#endif

#endif
