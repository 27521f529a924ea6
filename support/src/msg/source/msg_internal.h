#ifndef MSG_INTERNAL_H_
#define MSG_INTERNAL_H_

/* The bus's exported internal operations: the pieces that the public operations are built
 * from, for tools and tests. Hosts use osak_msg.h. */

#include <pthread.h>
#include <stdint.h>

#include "msg_emul.h"
#include "msg_export.h"
#include "msg_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Module list ---------------------------------------------------------------------- */

/* A node of the process's module list (circular, newest at the front). */
typedef struct tagMSG_S_ModuleList {
    struct tagMSG_S_ModuleList *pstNext;
    struct tagMSG_S_ModuleList *pstPrev;
    char acName[MSG_NAME_LEN];
    MSG_S_ModuleHead stHead;
    uint32_t ulUsers; /* callers using stHead outside the list lock; freed at 0 */
} MSG_S_ModuleList;

/* A new node for the name with a copy of the context, at the front; null on failure. */
NUV_MSG_API MSG_S_ModuleList *MSG_AddModuleHead(const char *pcAppName,
                                                const MSG_S_ModuleHead *pstHead);
/* Unlinks and frees a node (once no caller uses it). */
NUV_MSG_API void MSG_DelModuleHead(MSG_S_ModuleList *pstNode);
NUV_MSG_API MSG_S_ModuleList *MSG_GetModuleListStructByName(const char *pcAppName);
NUV_MSG_API MSG_S_ModuleHead *MSG_GetModuleHeadByName(const char *pcAppName);
/* Context of the module created first, or null. */
NUV_MSG_API MSG_S_ModuleHead *MSG_GetFirstModuleHead(void);
/* Name of the module created most recently, or null. */
NUV_MSG_API const char *MSG_GetFirstModuleName(void);
/* Index of the module's entry in the application table; 0 when unknown. */
NUV_MSG_API uint32_t MSG_GetMyProcIndex(const MSG_S_ModuleHead *pstHead);
/* Sets up a context for an entry of the area: lock, pointers, clone list, handler array. */
NUV_MSG_API uint32_t MSG_InitDataByName(MSG_S_ModuleHead *pstHead, MSG_S_ShmHead *pstShm,
                                        MSG_S_AppEntry *pstApp);
/* Attaches the shared area. */
NUV_MSG_API uint32_t MSG_GetShmHead(MSG_S_ShmHead **ppstShmHead);

/* ---- Sending -------------------------------------------------------------------------- */

/* The common send routine: packets of type llType with the context flags ulFlags.
 * pulMsgID, when given, receives the new message id, or (with MSG_FLAG_KEEP_ID) gives it. */
NUV_MSG_API uint32_t MSG_send(const void *pMsg, uint32_t ulLength, const char *pcSrcApp,
                              uint32_t ulSrcMID, const char *pcDstApp, uint32_t ulDstMID,
                              int64_t llType, uint32_t ulFlags, uint32_t *pulMsgID);
/* Runs a synchronous request's handler on the calling thread; the message id through
 * pulMsgID. */
NUV_MSG_API uint32_t msg_DirectCallBack(const void *pMsg, uint32_t ulLength, const char *pcSrcApp,
                                        const char *pcDstApp, uint32_t ulDstMID, uint32_t ulThread,
                                        uint32_t *pulMsgID);
/* The next message id (1, 2, ...); 0 when no module exists. */
NUV_MSG_API uint32_t msg_getMsgID(void);

/* ---- Receiving and dispatch ----------------------------------------------------------- */

/* Reassembly state: per (source, destination) pair the messages under way, per
 * (source thread, MID) one room. Unused pairs and rooms expire after 60 s. */
typedef struct tagMSG_S_RoomNode {
    struct tagMSG_S_RoomNode *pstNext;
    uint32_t ulSrcThread;
    uint32_t ulMID;
    uint32_t ulTime;    /* OSAK_GetSysRunTime of the last use */
    uint32_t ulMissing; /* bytes of the message still to come: up to its whole 32-bit length */
    uint8_t *pucBuf;    /* length + 64 bytes laid out as a packet */
    uint32_t ulBufSize;
    MSG_S_Packet *pstPacket;
} MSG_S_RoomNode;

typedef struct tagMSG_S_ProcNode {
    struct tagMSG_S_ProcNode *pstNext;
    MSG_S_RoomNode *pstRooms;
    uint32_t ulTime;
    char acSrcApp[MSG_NAME_LEN];
    char acDstApp[MSG_NAME_LEN];
} MSG_S_ProcNode;

#define MSG_REASSEMBLY_EXPIRY_MS 60000u

NUV_MSG_API uint32_t msg_GetAndDispatchByName(const char *pcAppName, uint32_t ulNoWait,
                                              uint32_t ulGroup);
/* Places a received packet. 0 with *ppstBlock set when the message is complete (the packet
 * itself, or a reassembly buffer), 0 with null while fragments are missing, or a code. */
NUV_MSG_API uint32_t msg_RebuildMsg(MSG_S_Packet *pstPacket, MSG_S_Block **ppstBlock);
/* The pair's room for the packet (made when missing); null without memory. Reassembly lock
 * held. */
NUV_MSG_API MSG_S_RoomNode *msg_getRoom(MSG_S_ProcNode *pstPair, const MSG_S_Packet *pstPacket,
                                        uint32_t ulNow);
/* 1 when the pair or room has not been used for more than 60 s at ulNow, else 0. */
NUV_MSG_API uint32_t msg_checkProcNode(const MSG_S_ProcNode *pstPair, uint32_t ulNow);
NUV_MSG_API uint32_t msg_checkRoomNode(const MSG_S_RoomNode *pstRoom, uint32_t ulNow);
NUV_MSG_API uint32_t msg_DispatchByQue(MSG_S_Block *pstMsg, MSG_S_ModuleHead *pstModule);
NUV_MSG_API MSG_S_StatRecord *msg_getStatByQue(MSG_S_ModuleHead *pstModule, uint32_t ulMID);
NUV_MSG_API MSG_S_AppEntry *msg_findProc(MSG_S_ShmHead *pstShm, const char *pcAppName);
NUV_MSG_API uint32_t Msg_SynAck(MSG_S_Block *pstMsg, uint32_t ulResult);
NUV_MSG_API uint32_t Msg_InitCtxtByQue(MSG_S_ModuleHead *pstModule);
NUV_MSG_API void Msg_DeinitCtxtByQue(MSG_S_ModuleHead *pstModule);
NUV_MSG_API uint32_t msg_CtxtNodeCmp(const void *pCondition, void *pItem);
NUV_MSG_API void msg_CtxtNodeFree(void *pItem);
NUV_MSG_API uint32_t msg_updateThreadId(const char *pcGroupName);
/* One receive of the lowest waiting type not above 5 into a 4160-byte packet buffer. */
NUV_MSG_API uint32_t msg_RecvByPrioByQue(MSG_S_ModuleHead *pstModule, MSG_S_Packet *pstPacket,
                                         uint32_t ulNoWait);
NUV_MSG_API uint32_t msg_IsSameThread(const char *pcAppName);
NUV_MSG_API uint32_t msg_IsSameGroup(const char *pcAppName1, const char *pcAppName2);

/* ---- Groups, traces and the area ------------------------------------------------------ */

/* The area of the monitor when it runs in this process, else of the module created first. */
NUV_MSG_API MSG_S_ShmHead *msg_GetShm(void);
NUV_MSG_API MSG_S_MCGroup *MSG_FindMCGroup(MSG_S_ShmHead *pstShm, const char *pcGroupName);
/* Sends one fragment to every member module of the group. */
NUV_MSG_API uint32_t MSG_MCSend(MSG_S_ShmHead *pstShm, MSG_S_MCGroup *pstGroup,
                                MSG_S_Packet *pstPacket, uint32_t ulSize);
NUV_MSG_API MSG_S_ListenGroup *MSG_FindListenGroup(MSG_S_ShmHead *pstShm, const char *pcGroupName);
NUV_MSG_API uint32_t MSG_GetGroupName(const char *pcAppName, char *pcGroupName);
NUV_MSG_API uint32_t Msg_FindGroupName(MSG_S_ShmHead *pstShm, const char *pcAppName,
                                       char *pcGroupName);
NUV_MSG_API uint32_t msg_FillGroupName(MSG_S_ShmHead *pstShm, const char *pcAppName,
                                       const char *pcGroupName);
/* Dispatching thread of the module's listen group, 0 when none. */
NUV_MSG_API uint64_t msg_getGroupThreadID(const char *pcAppName);
#define MSG_TRACER_MAX 32
/* Collects the tracers of a message into ppstTracers (room for MSG_TRACER_MAX); the count. */
NUV_MSG_API uint32_t msg_getTracerByQue(MSG_S_ShmHead *pstShm, MSG_S_AppEntry *pstSrc,
                                        const char *pcSrcApp, uint32_t ulSrcMID,
                                        const char *pcDstApp, uint32_t ulDstMID,
                                        MSG_S_AppEntry **ppstTracers);

/* ---- Monitor -------------------------------------------------------------------------- */

/* One record of the queue-block watch. */
typedef struct tagMSG_S_QMonitor {
    int32_t iQueueID; /* -1 = free */
    uint64_t ullRcvTime;
    uint32_t ulMsgs;
    char acName[MSG_NAME_LEN];
} MSG_S_QMonitor;

NUV_MSG_API uint32_t MSGP_Init(void);
NUV_MSG_API void MSGP_InitShmHead(MSG_S_ShmHead *pstShm);
NUV_MSG_API uint32_t MSGP_GetSharedMemLen(void);
NUV_MSG_API MSG_S_ShmHead *MSGP_GetShareHead(uint32_t ulSize);
NUV_MSG_API uint32_t MSGP_ReleaseShareHead(MSG_S_ShmHead *pstShm);
NUV_MSG_API uint32_t MSG_MsgProc(MSG_S_Block *pstMsg);
NUV_MSG_API uint32_t MSG_InitMsgProc(MSG_S_Block *pstMsg);
NUV_MSG_API uint32_t MSG_DestroyMsgProc(MSG_S_Block *pstMsg);
NUV_MSG_API uint32_t MSG_SysShowAppMsgProc(MSG_S_Block *pstMsg);
NUV_MSG_API uint32_t MSG_AppAddMsgProc(MSG_S_Block *pstMsg);
NUV_MSG_API uint32_t MSG_AppDelMsgProc(MSG_S_Block *pstMsg);
NUV_MSG_API uint32_t MSG_CliStartStatMsgProc(MSG_S_Block *pstMsg);
NUV_MSG_API uint32_t MSG_CliStopStatMsgProc(MSG_S_Block *pstMsg);
NUV_MSG_API uint32_t MSG_CliClearStatMsgProc(MSG_S_Block *pstMsg);
NUV_MSG_API uint32_t MSG_CliShowStatMsgProc(MSG_S_Block *pstMsg);
NUV_MSG_API uint32_t MSG_CliSetTraceMsgProc(MSG_S_Block *pstMsg);
NUV_MSG_API uint32_t MSG_CliResetTraceMsgProc(MSG_S_Block *pstMsg);
NUV_MSG_API uint32_t MSG_CliClearTraceMsgProc(MSG_S_Block *pstMsg);
NUV_MSG_API uint32_t MSG_CliShowTraceMsgProc(MSG_S_Block *pstMsg);
NUV_MSG_API uint32_t MSG_CliShowQueueMsgProc(MSG_S_Block *pstMsg);
/* Writes into the entry the name of the listen group that lists it as a member. */
NUV_MSG_API void msg_locateListGroup(MSG_S_ShmHead *pstShm, MSG_S_AppEntry *pstApp);
NUV_MSG_API MSG_S_AppEntry *Msg_FindProcData(const char *pcAppName);
NUV_MSG_API uint32_t msg_MonitorMsgQInit(void);
NUV_MSG_API void msg_MonitorDestory(void);
NUV_MSG_API uint32_t msg_MonitorDelMsgQ(int32_t iQueueID);
NUV_MSG_API uint32_t msg_MonitorCheckMsgQBlock(MSG_S_QMonitor *pstRecord);
/* One check of every watched queue (the watch timer's callback). */
NUV_MSG_API void msg_MonitorTimerProcess(void *pUserData);

#ifdef __cplusplus
}
#endif

#endif
