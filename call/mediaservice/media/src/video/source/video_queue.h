#ifndef VIDEO_QUEUE_H_
#define VIDEO_QUEUE_H_

/* The command queue of the video service: SVC commands are copied into small messages and run
 * one at a time, in posting order, by one process-wide worker thread.
 *
 * Every instance that opens a stream takes a share of the queue (VideoQueueInit) and gives it
 * back at its channel close (VideoQueueThreadStop); the queue, its wake-up semaphore and the
 * worker exist while at least one share is held. A message owns its payload from the moment it
 * is posted: the worker releases it after the deal callback, and a refused post or a stop
 * releases what it could not hand over. */

#include <pthread.h>
#include <stdint.h>

#include "zev_svc_video_export.h"

/* Message types. */
#define VIDEO_QUEUE_MSG_SVC_UP_STREAM 1u
#define VIDEO_QUEUE_MSG_SVC_BITRATE 2u
#define VIDEO_QUEUE_MSG_SVC_DOWN_TMMBR 3u

/* One command, copied by value into the queue. 32-bit: 12 bytes. */
typedef struct tagVIDEOQUEUEMSG {
    uint32_t uiMsgType; /* VIDEO_QUEUE_MSG_* */
    void *hMMV;         /* the instance the command is for */
    void *pParam;       /* payload from OSAK_MemMallocD, or null; released after the deal
                           callback unless that set it to null */
} tagVIDEOQUEUEMSG;

/* The worker and its queue. 32-bit: 20 bytes. */
typedef struct tagVIDEOQUEUECB {
    pthread_t hThread;
    uint32_t uiQueueId;
    uint32_t uiTimeOut; /* ms, of every queue read and write */
    uint32_t bIsThreadRun;
    uint8_t *pucRecvBuf; /* 4096 bytes, the worker's */
} tagVIDEOQUEUECB;

#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(tagVIDEOQUEUEMSG) == 12, "tagVIDEOQUEUEMSG");
static_assert(sizeof(tagVIDEOQUEUECB) == 20, "tagVIDEOQUEUECB");
#endif

typedef void (*VIDEO_QUEUE_DEAL_FN)(tagVIDEOQUEUEMSG *pstMsg);
typedef void (*VIDEO_QUEUE_EXIT_FN)(void);

#ifdef __cplusplus
extern "C" {
#endif

/* The worker's state. Its fields change under the queue's own lock; read them through
 * VideoQueueIsRunning. */
ZEV_SVC_VIDEO_API extern tagVIDEOQUEUECB g_stVideoQueueCB;

#ifdef __cplusplus
}
#endif

/* Takes a share of the queue, making queue, semaphore and worker when none exists: 0, or 1 when
 * they cannot be made (nothing is left behind). */
uint32_t VideoQueueInit(void);
/* The callbacks of the worker: one call per message, and one as it ends (on its thread). */
void VideoQueueSetCallBack(VIDEO_QUEUE_DEAL_FN pfnDeal, VIDEO_QUEUE_EXIT_FN pfnExit);
/* Posts a command: 0 when queued, 1 when refused (no worker, a wrong length, or the queue full
 * for its time-out); a refused command's payload is released. A post made while the worker is
 * starting waits for it, at most 2 s. */
uint32_t VideoQueueSendMsgToDeal(tagVIDEOQUEUEMSG *pstMsg, uint32_t uiLen);
/* Gives a share back. The last one stops the worker (after the message it is handling), then
 * releases the messages still queued and removes queue, semaphore and buffer. */
void VideoQueueThreadStop(void);
/* Stops the worker whatever the shares (service exit). */
void VideoQueueStopAll(void);
/* 1 while the worker accepts messages. */
uint32_t VideoQueueIsRunning(void);

#endif
