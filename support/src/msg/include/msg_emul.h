#ifndef MSG_EMUL_H_
#define MSG_EMUL_H_

/* The bus's own message queues and shared-memory segment, in the shape of System V's
 * msgget/msgsnd/msgrcv/msgctl and shmget/shmat/shmdt/shmctl but inside one process: queues
 * are heap lists found by id, the segment is one heap block handed out by reference.
 *
 * Queue calls return -1 on failure with the thread's error number set: EINVAL for a bad
 * argument or an unknown id, EIDRM for a queue being removed, EAGAIN for a full queue, ENOMSG
 * for a non-waiting receive that finds nothing, ETIMEDOUT when a receive's time-out passes,
 * EINTR when a signal interrupted its wait, ENOSPC when no queue can be made, ENOMEM. */

#include <stdint.h>

#include "msg_export.h"
#include "osak_sync.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Flags and commands (System V's values). */
#define OSAK_IPC_CREAT 0x200
#define OSAK_IPC_EXCL 0x400
#define OSAK_IPC_NOWAIT 0x800
#define OSAK_MSG_NOERROR 0x1000 /* accepted; receives always cut silently */
#define OSAK_IPC_RMID 0
#define OSAK_IPC_SET 1
#define OSAK_IPC_STAT 2

#define MSG_QUEUE_MAX 32          /* queues alive at once */
#define MSG_QUEUE_BYTES 10000000u /* byte limit of a new queue */
#define MSG_QUEUE_ID_WRAP 0xFFFEu /* ids run 2..0xFFFE, then the free ones of 1..32 */
#define MSG_QUEUE_LOW_TYPES 6     /* types 0..5 counted apart */

/* One stored message: the low 32 bits of its type and a copy of the bytes behind the type.
 * The node and the copy are one block: the message as sent (its 8-byte type, then pData)
 * follows the node, so the bus's own receiver can use a packet in place. */
typedef struct tagMSG_S_QueueNode {
    struct tagMSG_S_QueueNode *pstNext;
    struct tagMSG_S_QueueNode *pstPrev;
    int32_t iType;
    uint32_t ulSize;
    void *pData;
} MSG_S_QueueNode;

/* A receive waiting in a queue, and a request awaiting its answers in it (private to the bus). */
struct tagMSG_S_QueueWaiter;
struct tagMSG_S_QueueAwait;

typedef struct tagMSG_S_Queue {
    struct tagMSG_S_Queue *pstNext;
    struct tagMSG_S_Queue *pstPrev;
    int32_t iKey; /* 0 = private */
    uint32_t ulId;
    MSG_S_QueueNode *pstFirst; /* oldest first */
    MSG_S_QueueNode *pstLast;
    OSAK_S_Mutex stLock;
    uint32_t ulUsers;  /* calls inside an operation on the queue (atomic; raised under the
                          registry lock), and in bit 31 the delete mark */
    uint32_t ulDelete; /* 1: remove when the last user leaves (the mark, for diagnostics) */
    uint32_t ulBytes;
    uint32_t ulMsgs;
    uint32_t ulLimit;
    uint64_t ullRcvTime; /* stamp of the last receive; changes with every receive */
    /* The receives waiting in the queue (queue lock), oldest first. A send wakes those whose
     * selector takes its type, each on a condition variable of its own. */
    struct tagMSG_S_QueueWaiter *pstWaiters;
    /* Messages held per type 0..5 and below 0: a lowest-type receive finds its type without
     * walking a long queue. */
    uint32_t aulTypeCount[MSG_QUEUE_LOW_TYPES];
    uint32_t ulBelowZero;
    /* The bus's synchronous requests that await their answers in the queue (queue lock): the
     * answers of others are taken away as they come. */
    struct tagMSG_S_QueueAwait *pstAwaits;
} MSG_S_Queue;

/* Status read and written by OSAK_MsgCtl. */
typedef struct tagMSG_S_QueueStat {
    uint64_t ullRcvTime;
    uint64_t ullBytes;
    uint64_t ullMsgs;
    uint64_t ullLimit;
    int32_t iPid; /* not kept: 0 */
} MSG_S_QueueStat;

/* The segment record. */
typedef struct tagMSG_S_ShareMem {
    uint32_t ulState; /* 0 free, 1 created */
    int32_t iKey;     /* -1 when free */
    uint32_t ulAttach;
    uint32_t ulSize;
    void *pBlock;
    OSAK_S_Mutex stLock;
} MSG_S_ShareMem;

/* Registry: head of the queue list (a sentinel, present while queues exist), queue count and
 * id source. Read them for diagnostics only. */
NUV_MSG_API extern MSG_S_Queue *g_msg_list;
NUV_MSG_API extern uint32_t g_msg_curnum;
NUV_MSG_API extern uint32_t g_msg_msgid;
NUV_MSG_API extern MSG_S_ShareMem g_stShareMem;

/* Key 0 makes a new queue; another key finds its queue, or makes one with OSAK_IPC_CREAT
 * (refused when OSAK_IPC_EXCL is set too). The queue id, or -1. */
NUV_MSG_API int OSAK_MsgGet(int32_t iKey, int iFlags);
/* pMsg: an 8-byte type, then ulSize bytes. Never waits: a full queue fails at once. */
NUV_MSG_API int OSAK_MsgSnd(int iQueueID, const void *pMsg, uint32_t ulSize, int iFlags);
/* Selector 1.. the oldest message of that type; -1..-5 the lowest type not above |selector|
 * (oldest among equals). Waits without limit for time-out 0 and flags 0, not at all with
 * OSAK_IPC_NOWAIT, else up to the time-out (ms). Copies at most ulCapacity bytes behind the
 * buffer's type and returns the message's stored size, or -1. */
NUV_MSG_API int OSAK_MsgRcv(int iQueueID, void *pBuf, uint32_t ulCapacity, int32_t iType,
                            uint32_t ulTimeOutMs, int iFlags);
/* OSAK_IPC_RMID removes the queue once no call is inside it (waking its receivers);
 * OSAK_IPC_SET sets the byte limit; OSAK_IPC_STAT reads the status. */
NUV_MSG_API int OSAK_MsgCtl(int iQueueID, int iCmd, MSG_S_QueueStat *pstStat);

/* Segment: resets the record (0, or the lock's failure). */
NUV_MSG_API int nuv_MSG_ShmInit(void);
/* The key, or -1; the size counts only when the record is created. */
NUV_MSG_API int nuv_MSG_ShmGet(int32_t iKey, uint32_t ulSize, int iFlags);
/* The block (made at the first attach), or null. */
NUV_MSG_API void *nuv_MSG_ShmAt(int iShmID, const void *pAddr, int iFlags);
NUV_MSG_API int nuv_MSG_ShmDt(const void *pBlock);
/* OSAK_IPC_RMID frees the block and the record; 0, or 1. */
NUV_MSG_API int nuv_MSG_ShmCtl(int iShmID, int iCmd, void *pBuf);

/* Internals. The queue-level getters run with the queue's lock held; MSG_ModeDelete with the
 * registry's. */
NUV_MSG_API uint32_t MSG_FindSameKey(int32_t iKey);
NUV_MSG_API int MSG_AddQueueToList(int32_t iKey);
NUV_MSG_API uint32_t MSG_PrdcID(void);
NUV_MSG_API MSG_S_Queue *MSG_OpenSameID(uint32_t ulId);
NUV_MSG_API void MSG_CloseSameID(MSG_S_Queue *pstQueue);
NUV_MSG_API int MSG_AddMsgToQueue(MSG_S_Queue *pstQueue, const void *pMsg, uint32_t ulSize);
NUV_MSG_API int MSG_GetSmTypMsgFromQue(MSG_S_Queue *pstQueue, void *pBuf, uint32_t ulCapacity,
                                       int32_t iType);
NUV_MSG_API int MSG_GetMinTypMsgFromQue(MSG_S_Queue *pstQueue, void *pBuf, uint32_t ulCapacity,
                                        int32_t iMaxType);
NUV_MSG_API int MSG_GetZroTypMsgFromQue(MSG_S_Queue *pstQueue, void *pBuf, uint32_t ulCapacity);
NUV_MSG_API void MSG_ModeDelete(MSG_S_Queue *pstQueue);

#ifdef __cplusplus
}
#endif

#endif
