#ifndef MEDIA_MSG_H_
#define MEDIA_MSG_H_

/* The two media message threads and the media message they carry over the message bus.
 *
 * The audio thread, named "MediaMainProcess", owns bus module "nuv_media": sub-id 0 the
 * service (CMediaService::ProcessOSAKMsg), sub-id 1 audio control (CAudio::ProcessOSAKMsg,
 * which hands messages 139 and 140 to the RTC media layer's CRTCAudio::ProcessOSAKMsg).
 * The video thread owns "nuv_media_v": sub-id 0 the service, sub-id 2 video control
 * (CVideo::ProcessOSAKMsg, which hands messages 142 to 145 to CRTCVideo::ProcessOSAKMsg).
 * Posted work runs on these threads one message after the other, in the order the bus
 * received it. A synchronous request from sub-id 0 to the control sub-id
 * of the same module runs its handler on the requesting thread.
 *
 * CMediaMsg has no data of its own: the threads' state is static and shared by every object
 * (the service's and the RTC media layer's), so whichever start comes first starts them. */

#include <stddef.h>
#include <stdint.h>

#include "msg_types.h"

/* Media message ids. */
enum {
    MEDIA_MSG_AUDIO_DO_ZEV_NTF = 23,       /* audio engine event 20, back to MMADoZevNotify */
    MEDIA_MSG_AUDIO_GET_CHN = 31,          /* engine channel of an audio channel (synchronous) */
    MEDIA_MSG_VIDEO_DO_ZEV_NTF = 107,      /* video engine event 20, back to MMVDoZevNotify */
    MEDIA_MSG_VIDEO_RECORD_EX = 110,       /* extended video record request (synchronous) */
    MEDIA_MSG_ASYN_AUDIO = 138,            /* run a posted audio handler */
    MEDIA_MSG_ASYN_AUDIO_OPENSTREAM = 139, /* open an RTC audio stream (CRTCAudio) */
    MEDIA_MSG_ASYN_AUDIO_SET_CAPS = 140,   /* apply an _AudioCaps to RTC audio streams */
    MEDIA_MSG_ASYN_VIDEO = 141,            /* run a posted video handler */
    MEDIA_MSG_ASYN_VIDEO_OPENSTREAM = 142,
    MEDIA_MSG_ASYN_VIDEO_SET_CAPTUREINFO = 143,
    MEDIA_MSG_ASYN_VIDEO_SET_LCLRENDERINFO = 144,
    MEDIA_MSG_ASYN_VIDEO_DOWNSTREAM = 145,
    MEDIA_MSG_EXIT_MEDIAMSG = 146 /* leave the message loop */
};

#define MEDIA_MSG_MODULE_AUDIO "nuv_media"
#define MEDIA_MSG_MODULE_VIDEO "nuv_media_v"
#define MEDIA_MSG_SUBID_SERVICE 0u
#define MEDIA_MSG_SUBID_AUDIO 1u
#define MEDIA_MSG_SUBID_VIDEO 2u
#define MEDIA_MSG_PRIORITY 3u
#define MEDIA_MSG_SYN_TIMEOUT_MS 6000u

#define MEDIA_MSG_SIZE_MAX 10240u /* a whole media message, header included */
#define MEDIA_MSG_HEAD_SIZE 60u
#define MEDIA_MSG_DATA_MAX (MEDIA_MSG_SIZE_MAX - MEDIA_MSG_HEAD_SIZE)

/* The media message, u32 words in the machine's byte order:
 *
 *   0        4        8        12          16       20       24       28 .. 48
 *   +--------+--------+--------+-----------+--------+--------+--------+-------------------+
 *   | msg id |   0    |   0    | free word | type 1 | len 4  | value  | parameters 2 and 3 |
 *   +--------+--------+--------+-----------+--------+--------+--------+-------------------+
 *   52           56            60
 *   +------------+-------------+------------------------+
 *   | data type 4| data length | data (up to 10180)     |
 *   +------------+-------------+------------------------+
 *
 * The free word is the send's second argument; in a response, the responder's result. */
typedef struct tagMEDIA_MSG_PARAM {
    uint32_t ulType; /* 1, 2, 3 */
    uint32_t ulLen;  /* 4 */
    uint32_t ulValue;
} tagMEDIA_MSG_PARAM;

typedef struct tag_MEDIA_MSG {
    uint32_t ulMsgId;
    uint32_t ulReserved1;
    uint32_t ulReserved2;
    uint32_t ulFreeWord;
    tagMEDIA_MSG_PARAM astParam[3];
    uint32_t ulDataType; /* 4 */
    uint32_t ulDataLen;
    uint8_t aucData[MEDIA_MSG_DATA_MAX];
} tag_MEDIA_MSG;

static_assert(offsetof(tag_MEDIA_MSG, ulFreeWord) == 12, "tag_MEDIA_MSG.ulFreeWord");
static_assert(offsetof(tag_MEDIA_MSG, astParam) == 16, "tag_MEDIA_MSG.astParam");
static_assert(offsetof(tag_MEDIA_MSG, ulDataLen) == 56, "tag_MEDIA_MSG.ulDataLen");
static_assert(offsetof(tag_MEDIA_MSG, aucData) == MEDIA_MSG_HEAD_SIZE, "tag_MEDIA_MSG.aucData");
static_assert(sizeof(tag_MEDIA_MSG) == MEDIA_MSG_SIZE_MAX, "tag_MEDIA_MSG");

/* A handler posted to a media thread (messages 138 and 141): parameter 2, parameter 3 and the
 * caller's block inside the delivered message, valid for the call only. The message data is
 * the handler's address, a copy of the caller's block, then 4 zero bytes. */
typedef void (*MEDIA_PFN_POSTED)(uint32_t ulParam2, uint32_t ulParam3, void *pvBlock);

/* The post-to-thread hook that audio and video control are given at start: message id, posted
 * handler, parameters 2 and 3, the caller's block and its length, destination sub-id. 0 when
 * posted, else 1. */
typedef uint32_t (*MEDIA_PFN_SEND_TO_SELF)(uint32_t ulMsgId, MEDIA_PFN_POSTED pfnHandler,
                                           uint32_t ulParam2, uint32_t ulParam3,
                                           const void *pvBlock, uint32_t ulBlockLen,
                                           uint32_t ulSubId);

class CMediaMsg {
public:
    CMediaMsg() = default;
    virtual ~CMediaMsg();

    CMediaMsg(const CMediaMsg &) = delete;
    CMediaMsg &operator=(const CMediaMsg &) = delete;

    /* Starts the threads that do not run yet and waits (500 times 10 ms at most) until both
     * dispatch. 0 when both run; otherwise the bus result that ended a thread's start, or 1
     * when the wait ran out. A thread that failed to start is joined and forgotten, so the
     * next Init starts it again. */
    int Init();
    /* Stops and joins both threads: each ends once it has dispatched its exit message, so
     * work posted before Finish still runs. The stop of each thread is bounded (5 s); a thread
     * that cannot be stopped in time is left as it is and reported (IsAudioThreadAlive,
     * IsVideoThreadAlive). 0, or the failure of the first thread that did not stop. */
    int Finish();

    /* True on the thread that dispatches "nuv_media" ("nuv_media_v"). */
    static bool IsMainAudioThread();
    static bool IsMainVideoThread();
    /* True while a thread exists that has not been joined. */
    static bool IsAudioThreadAlive();
    static bool IsVideoThreadAlive();

    /* Sends a media message. A null data pointer means no data. 0 sent; -1 the message would
     * exceed 10240 bytes; 1 no memory; otherwise the bus result. */
    int MediaMsgAsynSend(uint32_t ulMsgId, uint32_t ulFreeWord, uint32_t ulParam1,
                         uint32_t ulParam2, uint32_t ulParam3, const void *pvData,
                         uint32_t ulDataLen, const char *pcSrcApp, uint32_t ulSrcMid,
                         const char *pcDstApp, uint32_t ulDstMid, uint32_t ulPriority) const;
    /* Posts a handler to the thread of pcModule (message 138 or 141, from sub-id 0 to ulSubId,
     * priority 3): the data is the handler's address, a copy of the block (none for a null
     * pointer) and 4 zero bytes. Results as MediaMsgAsynSend's; a lack of memory is not
     * logged here, but left to the caller. */
    int MediaMsgPostHandler(uint32_t ulMsgId, MEDIA_PFN_POSTED pfnHandler, uint32_t ulParam2,
                            uint32_t ulParam3, const void *pvBlock, uint32_t ulBlockLen,
                            const char *pcModule, uint32_t ulSubId) const;
    /* A synchronous request. 0 with *ppstResp set; 0xFFFFFFFF too large or no out pointer;
     * 1 no memory, or no response; otherwise the bus error (a response may still be set, and
     * must then be released too). The response is the bus's context; MediaMsgOf gives its
     * media message. Release it with MediaMsgSynRespFree. */
    uint32_t MediaMsgSynSend(uint32_t ulMsgId, uint32_t ulFreeWord, uint32_t ulParam1,
                             uint32_t ulParam2, uint32_t ulParam3, const void *pvData,
                             uint32_t ulDataLen, const char *pcSrcApp, uint32_t ulSrcMid,
                             const char *pcDstApp, uint32_t ulDstMid, uint32_t ulTimeOutMs,
                             MSG_S_Block **ppstResp) const;
    uint32_t MediaMsgSynRespFree(MSG_S_Block *pstResp) const;
    /* Answers the context a handler was given with a media message; nothing is sent when the
     * message would be too large or no memory is left. */
    void MediaMsgSendResp(MSG_S_Block *pstRequest, uint32_t ulMsgId, uint32_t ulFreeWord,
                          uint32_t ulParam1, uint32_t ulParam2, uint32_t ulParam3,
                          const void *pvData, uint32_t ulDataLen, uint32_t ulPriority) const;

    /* The media message a context carries; null for a null context, a payload shorter than
     * the header or a data length that runs past the payload. */
    static tag_MEDIA_MSG *MediaMsgOf(MSG_S_Block *pstMsg);
    /* The handler named by message 138 or 141; null when the data holds none. */
    static MEDIA_PFN_POSTED PostedHandlerOf(const tag_MEDIA_MSG *pstMsg);
    /* The caller's block behind the handler in message 138 or 141. */
    static void *PostedBlockOf(tag_MEDIA_MSG *pstMsg);
    /* Called by a control handler when the exit message reaches it: the loop that dispatched
     * it ends after this message. */
    static void NoteExitMessage();
};

#endif
