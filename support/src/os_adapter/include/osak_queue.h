#ifndef OSAK_QUEUE_H_
#define OSAK_QUEUE_H_

/* Bounded message queues between the threads of one process. A writer copies a message in,
 * a reader takes the oldest one out; a full queue blocks writers and an empty one readers,
 * each for at most the time-out in milliseconds (0 waits without limit). Queues are known by
 * ids 1..0xFFFE, issued in increasing order and never reused in the life of the process. */

#include <stdint.h>

#include "osak_export.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Result codes. Every code is above any message size a queue accepts, so a reader tells a
 * length from a code by value. */
#define NUV_QUEUE_ERR_CREATE_LIMIT 0x20050006u  /* maximum size or count 0, or size too large */
#define NUV_QUEUE_ERR_CREATE_MODE 0x20050007u   /* mode above 1 */
#define NUV_QUEUE_ERR_CREATE_NAME 0x20050008u   /* null name */
#define NUV_QUEUE_ERR_CREATE_ID 0x20050009u     /* null id pointer, or every id issued */
#define NUV_QUEUE_ERR_NO_MEMORY 0x2005000Bu     /* create, write */
#define NUV_QUEUE_ERR_CREATE_SYNC 0x2005000Cu   /* a lock or a condition could not be made */
#define NUV_QUEUE_ERR_READ_NO_QUEUE 0x20050014u /* also when the queue is deleted meanwhile */
#define NUV_QUEUE_ERR_READ_BUFFER 0x20050015u   /* null buffer */
#define NUV_QUEUE_ERR_READ_LENGTH 0x20050016u   /* buffer length 0 */
#define NUV_QUEUE_ERR_READ_TIMEOUT 0x20050018u
#define NUV_QUEUE_ERR_WRITE_NO_QUEUE 0x20050028u /* also when the queue is deleted meanwhile */
#define NUV_QUEUE_ERR_WRITE_MESSAGE 0x20050029u  /* null message */
#define NUV_QUEUE_ERR_WRITE_SIZE 0x2005002Au     /* size 0 or above the queue's maximum */
#define NUV_QUEUE_ERR_DELETE_NO_QUEUE 0x20050050u
/* 0x20050051, "queue gone between lookup and removal", is not returned: delete finds and
 * unlinks a queue in one step, so a second delete of the same id gets 0x20050050. */
#define NUV_QUEUE_ERR_DELETE_GONE 0x20050051u
#define NUV_QUEUE_ERR_COUNT_NO_QUEUE 0x20050054u
#define NUV_QUEUE_ERR_WRITE_TIMEOUT 0x20050065u

/* Largest maximum message size a queue accepts: lengths must stay below the codes. */
#define NUV_QUEUE_MAX_MSG_SIZE (NUV_QUEUE_ERR_CREATE_LIMIT - 1u)

/* Mode 0 or 1 is recorded and has no effect. The name is informational; its first 31
 * characters are kept. */
NUV_OSAK_API uint32_t NUV_QueueCreate(const char *pcName, uint32_t uiMaxMsgNum, uint32_t *puiId,
                                      uint32_t uiMode, uint32_t uiMaxMsgSize);
/* Pending messages are released. Threads blocked on the queue wake up and get their
 * operation's "no queue" code. */
NUV_OSAK_API uint32_t NUV_QueueDelete(uint32_t uiId);
NUV_OSAK_API uint32_t NUV_QueueWrite(uint32_t uiId, const void *pMsg, uint32_t uiSize,
                                     uint32_t uiTimeoutMs);
/* Returns the number of bytes copied (1 or more); the rest of a longer message is dropped. */
NUV_OSAK_API uint32_t NUV_QueueRead(uint32_t uiId, uint32_t uiTimeoutMs, void *pBuf,
                                    uint32_t uiBufLen);
NUV_OSAK_API uint32_t NUV_QueueGetMsgNum(uint32_t uiId);

#ifdef __cplusplus
}
#endif

#endif
