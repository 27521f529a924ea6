#ifndef MSG_TYPES_H_
#define MSG_TYPES_H_

/* The bus's data model: configuration, the shared area and its records, the packet and the
 * message context, the per-module context, the monitor's payloads and the result codes.
 *
 * Everything inside the shared area refers to other parts of it by byte offsets from the
 * start of the area, never by pointers, and holds only 32-bit words, 12-byte names, 72-byte
 * OSAK_S_Mutex locks and one 8-byte thread handle per listen group: the area has the same
 * layout on every target. */

#include <stddef.h>
#include <stdint.h>

#include "msg_export.h"
#include "osak_sync.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Names and limits ----------------------------------------------------------------- */

#define MSG_NAME_LEN 12     /* 11 characters and the terminator */
#define MSG_MAX_MID 0xFFFFu /* module ids 0..0xFFFF */
#define MSG_SHM_KEY 19881229
#define MSG_FRAG_SIZE 4096u                              /* payload bytes per packet */
#define MSG_PACKET_HEAD 64u                              /* type, ids, offsets and context header */
#define MSG_PACKET_MAX (MSG_PACKET_HEAD + MSG_FRAG_SIZE) /* 4160 */
#define MSG_PACKET_DATA_MAX (MSG_PACKET_MAX - 8u)        /* 4152: a queue message after its type */
#define MSG_THREAD_VALUES 65535u                         /* source thread values are 0..65534 */

#define MSG_MONITOR_NAME "msg"
#define MSG_BROADCAST_NAME "broadcast"
#define MSG_CLI_NAME "cli"
#define MSG_QUIT_SENDER_NAME "tmp_mc"

/* Queue message types. Asynchronous messages use their priority (0, 2, 3, 4); the dispatch
 * loop takes the lowest type not above 5, so responses and acknowledgements of a thread with
 * source value t (types 4t + 6 and 4t + 7) wait in the queue for that thread. */
#define MSG_TYPE_SYNC 1
#define MSG_TYPE_COMMAND 2
#define MSG_TYPE_DISPATCH_MAX 5
#define MSG_TYPE_RESP(t) ((int64_t)(t)*4 + 6)
#define MSG_TYPE_ACK(t) ((int64_t)(t)*4 + 7)

/* ---- Configuration (g_msg_Config) ----------------------------------------------------- */

enum {
    MSG_CFG_APP_NUM = 0,       /* application entries, the monitor's included (16) */
    MSG_CFG_MID_NUM = 1,       /* MID slots per application (16) */
    MSG_CFG_MC_NUM = 2,        /* multicast groups (12) */
    MSG_CFG_TRACE_NUM = 3,     /* trace records and trace slots per application (16) */
    MSG_CFG_STAT_NUM = 4,      /* statistics records (32) */
    MSG_CFG_MSGP_BYTES = 5,    /* byte limit of the monitor's queue (16384) */
    MSG_CFG_MSGP_COUNT = 6,    /* message count recorded for the monitor's queue (1024) */
    MSG_CFG_LISTEN_NUM = 7,    /* listen groups (16) */
    MSG_CFG_LISTEN_MEMBER = 8, /* member names per listen group (10) */
    MSG_CFG_WATCH_PERIOD = 9,  /* queue-block watch period in ms, at least 15000 (60000) */
    MSG_CFG_NUM = 10
};

/* ---- Result codes --------------------------------------------------------------------- */

#define OSAK_MSG_OK 0u
#define OSAK_MSG_ERR_MALLOC 0x80168001u       /* memory exhausted */
#define OSAK_MSG_ERR_NULL 0x80168002u         /* null argument, unknown context module, no area */
#define OSAK_MSG_ERR_PARA 0x80168003u         /* bad name, MID, priority or length */
#define OSAK_MSG_ERR_NO_DEST 0x80168004u      /* destination not found */
#define OSAK_MSG_ERR_TIMEOUT 0x80168005u      /* no acknowledgement in time */
#define OSAK_MSG_ERR_SHM_GET 0x80168006u      /* shared area cannot be obtained */
#define OSAK_MSG_ERR_SHM_AT 0x80168007u       /* shared area cannot be attached (no monitor) */
#define OSAK_MSG_ERR_SHM_DT 0x80168008u       /* shared area detach failed */
#define OSAK_MSG_ERR_QUE_CREATE 0x8016800Bu   /* queue not created (in time) */
#define OSAK_MSG_ERR_SEND 0x8016800Cu         /* sending to a queue failed */
#define OSAK_MSG_ERR_RECV 0x8016800Du         /* receiving from a queue failed */
#define OSAK_MSG_ERR_QUE_CTL 0x8016800Eu      /* queue size or status failed */
#define OSAK_MSG_ERR_QUE_DEL 0x8016800Fu      /* queue removal failed */
#define OSAK_MSG_ERR_GROUP_EXIST 0x80168015u  /* group name in use */
#define OSAK_MSG_ERR_GROUP_NONE 0x80168016u   /* multicast group not found */
#define OSAK_MSG_ERR_GROUP_FULL 0x80168017u   /* no free group record */
#define OSAK_MSG_ERR_NOT_MEMBER 0x80168018u   /* MID not in the multicast group */
#define OSAK_MSG_ERR_MC_SEND 0x80168019u      /* multicast copy not sent */
#define OSAK_MSG_ERR_NOT_INIT 0x8016801Au     /* module not created, or no module */
#define OSAK_MSG_ERR_EXIST 0x8016801Du        /* already exists */
#define OSAK_MSG_ERR_NO_TRACE_FUN 0x8016801Eu /* trace copy without a trace callback */
#define OSAK_MSG_ERR_SEND_MEMBER 0x8016801Fu  /* member, acknowledgement or monitor send failed */
#define OSAK_MSG_ERR_NO_HANDLER 0x80168020u   /* no handler for the MID nor for MID 0 */
#define OSAK_MSG_ERR_LISTEN_GROUP 0x80168022u /* listen group not found, or none */
#define OSAK_MSG_ERR_NO_MSG 0x80168023u       /* nothing waiting (non-blocking receive) */
#define OSAK_MSG_ERR_FRAGMENT 0x80168024u     /* fragment out of order */
#define OSAK_MSG_ERR_MID_NOT_REG 0x80168025u  /* the module has not registered the MID */
#define OSAK_MSG_ERR_MONITOR_QUE 0x80168027u  /* monitor queue unknown, destruction unconfirmed */
#define OSAK_MSG_ERR_CTXT_MODULE 0x80168028u  /* module of a context not found */
#define OSAK_MSG_ERR_MID_NONE 0x80168029u     /* MID not found */
#define OSAK_MSG_ERR_STAT_NONE 0x8016802Au    /* the MID has no statistics record */
#define OSAK_MSG_ERR_TRACE_FREE 0x8016802Bu   /* trace record not in use */
#define OSAK_MSG_ERR_APP_NONE 0x8016802Cu     /* application not found, or table full */
#define OSAK_MSG_ERR_INIT_DATA 0x8016802Du    /* per-module data not set up */
#define OSAK_MSG_ERR_MID_FULL 0x8016802Eu     /* no free MID slot */
#define OSAK_MSG_ERR_STAT_FULL 0x8016802Fu    /* no free statistics record */
#define OSAK_MSG_ERR_TRACE_FULL 0x80168030u   /* no free trace record */
#define OSAK_MSG_ERR_EXTRA_FULL 0x80168031u   /* reserved-name region full */
#define OSAK_MSG_ERR_NO_MODULE 0x80168034u    /* module not found by name */
#define OSAK_MSG_ERR_IS_CLONE 0x80168035u     /* the context is a clone */
#define OSAK_MSG_ERR_CLONED 0x80168036u       /* the context has been cloned */
#define OSAK_MSG_ERR_ANSWERED 0x80168037u     /* the context has been answered */
#define OSAK_MSG_ERR_NOT_CLONE 0x80168038u    /* the context is not a clone */
#define OSAK_MSG_ERR_RESP_DENIED 0x80168039u  /* answering not allowed */
#define OSAK_MSG_ERR_CLONE_LIST 0x8016803Au   /* clone list not created */
#define OSAK_MSG_ERR_WATCH_TIMER 0x8016803Bu  /* queue-block watch timer not started */
/* A remote synchronous request whose dispatch failed returns the dispatch result ORed with
 * this base. */
#define OSAK_MSG_ERR_BASE 0x80168000u

/* ---- Message context ------------------------------------------------------------------ */

/* Context flags. */
#define MSG_FLAG_TRACE 0x1u          /* a trace copy */
#define MSG_FLAG_SYNC 0x2u           /* a synchronous request (or its response) */
#define MSG_FLAG_ACK 0x4u            /* an acknowledgement */
#define MSG_FLAG_KEEP_ID 0x8u        /* keep the caller's message id (responses) */
#define MSG_FLAG_CLONE 0x1000000u    /* this context is a clone */
#define MSG_FLAG_CLONED 0x2000000u   /* answering moved to a clone */
#define MSG_FLAG_ANSWERED 0x4000000u /* answered */
/* The handler's answer to a synchronous request could not be sent (OSAK_MSG_SendResp failed):
 * the low byte of the code it got is kept in MSG_FLAG_REFUSED_CODE, and the request returns
 * that code (OSAK_MSG_ERR_BASE | the byte) rather than 0 without a response. */
#define MSG_FLAG_ANSWER_REFUSED 0x8000000u
#define MSG_FLAG_REFUSED_CODE 0xFF0000u

/* The message context a handler receives and a synchronous request returns as its response.
 * The payload (ulLength bytes, complete) follows the 40 header bytes; the context itself sits
 * 24 bytes into a buffer laid out like a packet. */
typedef struct tagMSG_S_Block {
    uint32_t ulFlags;
    char acSrcApp[MSG_NAME_LEN];
    uint32_t ulSrcThread; /* the sender's source thread value */
    char acDstApp[MSG_NAME_LEN];
    uint32_t ulMID;    /* destination MID; in a response, the requester's thread value */
    uint32_t ulLength; /* whole payload length */
} MSG_S_Block;

#define MSG_BLOCK_DATA(pstBlock) ((uint8_t *)(pstBlock) + sizeof(MSG_S_Block))

/* A handler: the context and its payload belong to the bus and live for the call only. The
 * result is not used. */
typedef uint32_t (*OSAK_MSG_ProcFun)(struct tagMSG_S_Block *pstMsg);

/* ---- Packet (queue message) ----------------------------------------------------------- */

/*  0        8        12           16            20           24              64
 *  +--------+--------+------------+-------------+------------+---------------+-------------+
 *  | type   | msg id | frags left | frag offset | mc offset  | context (40)  | payload (n) |
 *  +--------+--------+------------+-------------+------------+---------------+-------------+
 * The type is 8 bytes on every target. A queue send counts the bytes after the type:
 * 56 + n, n = 4096 while fragments are left, else length & 0xFFF. Fragments left is the
 * remaining payload from this fragment on divided by 4096, so a payload that is a multiple of
 * 4096 ends with a full fragment that still says 1. */
typedef struct tagMSG_S_Packet {
    int64_t llType;
    uint32_t ulMsgID;
    uint32_t ulFragLeft;
    uint32_t ulFragOffset;
    uint32_t ulMCOffset; /* the receiver's row of a multicast bitmap, else 0 */
    MSG_S_Block stBlock;
    uint8_t aucData[MSG_FRAG_SIZE];
} MSG_S_Packet;

/* ---- Shared area ---------------------------------------------------------------------- */

/* Header of the area (144 bytes). Region offsets are from the start of the area. */
typedef struct tagMSG_S_ShmHead {
    uint32_t ulTotalLen;
    uint32_t ulAppNum;          /* C0 */
    uint32_t ulAppOffset;       /* always 144 */
    uint32_t ulMidNum;          /* C1 */
    uint32_t ulExtraOffset;     /* extra-application region (its lock first) */
    uint32_t ulMCNum;           /* C2 */
    uint32_t ulMCOffset;        /* multicast region (its lock first) */
    uint32_t ulTraceNum;        /* C3 */
    uint32_t ulTraceSlotOffset; /* trace slots, C3 words per application */
    uint32_t ulTraceOffset;     /* trace records */
    uint32_t ulStatNum;         /* C4 */
    uint32_t ulStatOffset;      /* statistics records */
    uint32_t ulMidOffset;       /* per application: C1 statistics offsets, then C1 MIDs */
    uint32_t ulLastMsgID;       /* last message id handed out */
    uint32_t ulListenOffset;    /* listen-group region (its lock first) */
    uint32_t ulListenNum;       /* C7 */
    uint32_t ulListenMember;    /* C8 */
    uint32_t ulUnused;
    OSAK_S_Mutex stLock; /* guards ulLastMsgID */
} MSG_S_ShmHead;

/* Application entry flags. */
#define MSG_APP_TRACED 0x1u
#define MSG_APP_STAT 0x2u
#define MSG_MID_FREE 0xFFFFFFFFu

/* One module known to the monitor (56 bytes); a free entry has an empty name. */
typedef struct tagMSG_S_AppEntry {
    char acName[MSG_NAME_LEN];
    uint32_t ulFlags;
    int32_t iQueueID; /* -1: no queue */
    uint32_t ulMidNum;
    uint32_t ulByteLimit;
    uint32_t ulMsgCount;
    uint32_t ulTraceSlotOffset;
    uint32_t ulStatOffset;          /* C1 words: statistics record of each MID slot, 0 = none */
    uint32_t ulMidOffset;           /* C1 words: the MID of each slot, MSG_MID_FREE = free */
    char acGroupName[MSG_NAME_LEN]; /* listen group, empty = none */
} MSG_S_AppEntry;

/* Statistics counters, in record order. */
enum {
    MSG_STAT_SYN_SEND = 0,
    MSG_STAT_SYN_SEND_FAIL,
    MSG_STAT_SYN_HANDLE,
    MSG_STAT_SYN_HANDLE_FAIL,
    MSG_STAT_ASYN_SEND,
    MSG_STAT_ASYN_SEND_FAIL,
    MSG_STAT_ASYN_HANDLE,
    MSG_STAT_ASYN_HANDLE_FAIL,
    MSG_STAT_BROADCAST,
    MSG_STAT_BROADCAST_FAIL,
    MSG_STAT_MULTICAST,
    MSG_STAT_MULTICAST_FAIL,
    MSG_STAT_NUM
};

typedef struct tagMSG_S_StatRecord {
    uint32_t ulAppOffset; /* owner's entry, 0 = free */
    uint32_t ulMID;
    uint32_t aulCount[MSG_STAT_NUM]; /* plain 32-bit counters that wrap */
} MSG_S_StatRecord;

#define MSG_ANY_MID (-1)

typedef struct tagMSG_S_TraceRecord {
    uint32_t ulIndex;
    uint32_t ulTracerOffset;     /* tracer's entry, 0 = free */
    char acSrcApp[MSG_NAME_LEN]; /* empty = any */
    int32_t iSrcMID;             /* -1 = any */
    char acDstApp[MSG_NAME_LEN];
    int32_t iDstMID;
} MSG_S_TraceRecord;

typedef struct tagMSG_S_MCGroup {
    char acName[MSG_NAME_LEN]; /* empty = free */
    uint32_t ulBitmapOffset;   /* C0 rows of W words: bit k of a row = MID slot k */
} MSG_S_MCGroup;

typedef struct tagMSG_S_ExtraApp {
    char acName[MSG_NAME_LEN]; /* reserved name, empty = free */
    int32_t iQueueID;          /* kept across the module's destruction, -1 = none */
    uint32_t ulUnused;
} MSG_S_ExtraApp;

/* Listen group: 32 bytes, then C8 member names. */
typedef struct tagMSG_S_ListenGroup {
    char acName[MSG_NAME_LEN]; /* empty = free */
    uint32_t ulUnused;
    /* Handle of the dispatching thread (8 bytes, low word first), 0 = none. Two words: a
     * record starts on a 4-byte boundary when C8 is odd. */
    uint32_t aulThread[2];
    uint32_t ulMemberNum;
    int32_t iQueueID; /* the group module's queue */
    /* char acMember[C8][MSG_NAME_LEN] follows */
} MSG_S_ListenGroup;

/* ---- Monitor payloads ----------------------------------------------------------------- */

enum {
    MSG_INIT = 0,
    MSG_DESTROY = 2,
    MSG_CLI_STARTSTAT = 4,
    MSG_CLI_STOPSTAT = 6,
    MSG_CLI_CLEARSTAT = 8,
    MSG_CLI_SHOWSTAT = 10,
    MSG_CLI_SETTRACE = 12,
    MSG_CLI_RESETTRACE = 14,
    MSG_CLI_CLEARTRACE = 16,
    MSG_CLI_SHOWTRACE = 18,
    MSG_CLI_SHOWQUEUE = 20,
    MSG_SYS_QUIT = 0x10000,
    MSG_SYS_DESTROY = 0x20000,
    MSG_SYS_SHOWAPP = 0x20002,
    MSG_APP_ADD = 0x20004,
    MSG_APP_DEL = 0x20006,
    MSG_APP_DEL_KEEP = 0x20008
};
#define MSG_REPLY_CODE(cmd) ((cmd) + 1u) /* MSG_APP_DEL_KEEP answers MSG_APP_DEL + 1 */

/* A request to "msg", MID 0 (24 bytes; the reserve commands append their names, the trace
 * command its filters). */
typedef struct tagMSG_S_Command {
    uint32_t ulCmd;
    char acName[MSG_NAME_LEN];
    uint32_t ulArg1; /* byte limit, a count of names, or a trace index */
    uint32_t ulArg2; /* message count, or a MID */
} MSG_S_Command;

/* MSG_CLI_SETTRACE (64 bytes). */
typedef struct tagMSG_S_TraceCommand {
    uint32_t ulCmd;
    char acTracer[MSG_NAME_LEN];
    uint32_t aulUnused[4];
    char acSrcApp[MSG_NAME_LEN];
    int32_t iSrcMID;
    char acDstApp[MSG_NAME_LEN];
    int32_t iDstMID;
} MSG_S_TraceCommand;

/* Head of every reply (24 bytes); listing records follow it. */
typedef struct tagMSG_S_ReplyHead {
    uint32_t ulCode; /* the command + 1 */
    uint32_t aulZero[3];
    int32_t iStatus; /* -1 on failure, else 0 or the number of records */
    uint32_t ulResult;
} MSG_S_ReplyHead;

typedef struct tagMSG_S_StatItem {
    char acName[MSG_NAME_LEN];
    uint32_t ulMID;
    uint32_t aulCount[MSG_STAT_NUM];
} MSG_S_StatItem;

typedef struct tagMSG_S_TraceItem {
    uint32_t ulIndex;
    char acTracer[MSG_NAME_LEN];
    char acSrcApp[MSG_NAME_LEN];
    int32_t iSrcMID;
    char acDstApp[MSG_NAME_LEN];
    int32_t iDstMID;
} MSG_S_TraceItem;

typedef struct tagMSG_S_QueueItem {
    char acName[MSG_NAME_LEN];
    uint32_t ulByteLimit;
    uint32_t ulMsgCount;
    uint32_t ulBytes;
    uint32_t ulMsgs;
} MSG_S_QueueItem;

/* ---- Per-module context --------------------------------------------------------------- */

typedef struct tagMSG_S_ModuleHead {
    uint32_t ulRefCount; /* 0 = not created */
    uint32_t ulPid;
    OSAK_S_Mutex stLock; /* guards the MID words and the handler array */
    uint32_t ulMidNum;   /* registered MIDs */
    MSG_S_ShmHead *pstShm;
    MSG_S_AppEntry *pstAppTable;
    MSG_S_AppEntry *pstApp;
    OSAK_MSG_ProcFun *ppfnProc; /* one per MID slot, parallel to the entry's MID words */
    OSAK_MSG_ProcFun pfnTrace;
    void *pCloneList; /* DLinkList_S_Head of saved packet headers */
} MSG_S_ModuleHead;

/* ---- Layout checks -------------------------------------------------------------------- */

#ifdef __cplusplus
static_assert(sizeof(MSG_S_Block) == 40, "context header is 40 bytes");
static_assert(offsetof(MSG_S_Packet, ulMsgID) == 8, "message id at 8");
static_assert(offsetof(MSG_S_Packet, stBlock) == 24, "context at 24");
static_assert(offsetof(MSG_S_Packet, aucData) == MSG_PACKET_HEAD, "packet header is 64 bytes");
static_assert(sizeof(MSG_S_Packet) == MSG_PACKET_MAX, "a full packet is 4160 bytes");
static_assert(sizeof(MSG_S_ShmHead) == 144, "area header is 144 bytes");
static_assert(offsetof(MSG_S_ShmHead, stLock) == 72, "header lock at 72");
static_assert(sizeof(MSG_S_AppEntry) == 56, "application entry is 56 bytes");
static_assert(sizeof(MSG_S_StatRecord) == 56, "statistics record is 56 bytes");
static_assert(sizeof(MSG_S_TraceRecord) == 40, "trace record is 40 bytes");
static_assert(sizeof(MSG_S_MCGroup) == 16, "multicast group header is 16 bytes");
static_assert(sizeof(MSG_S_ExtraApp) == 20, "extra-application entry is 20 bytes");
static_assert(sizeof(MSG_S_ListenGroup) == 32, "listen-group record head is 32 bytes");
static_assert(offsetof(MSG_S_ListenGroup, aulThread) == 16, "dispatching thread at 16");
static_assert(sizeof(MSG_S_Command) == 24, "command payload is 24 bytes");
static_assert(sizeof(MSG_S_TraceCommand) == 64, "trace command is 64 bytes");
static_assert(sizeof(MSG_S_ReplyHead) == 24, "reply head is 24 bytes");
static_assert(sizeof(MSG_S_StatItem) == 64, "statistics listing record is 64 bytes");
static_assert(sizeof(MSG_S_TraceItem) == 48, "trace listing record is 48 bytes");
static_assert(sizeof(MSG_S_QueueItem) == 28, "queue listing record is 28 bytes");
#endif

#ifdef __cplusplus
}
#endif

#endif
