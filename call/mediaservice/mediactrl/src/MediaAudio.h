#ifndef MEDIA_AUDIO_H_
#define MEDIA_AUDIO_H_

/* Audio control: the one object through which the service, the sessions and the media API
 * reach the audio service library (the pfnMMA pointers of Media_callfunc_audio.h). Channel
 * work runs on the audio message thread ("nuv_media" sub-id 1): a posting operation packs its
 * arguments behind one of this class's posted handlers and hands them to the post-to-thread
 * hook. A call through a pointer that is not bound is skipped with "function: [%s] not found"
 * and counts as success. */

#include <stdint.h>

#include <string>

#include "MediaMsg.h"
#include "msg_types.h"

class CAudio {
public:
    CAudio();
    virtual ~CAudio();

    CAudio(const CAudio &) = delete;
    CAudio &operator=(const CAudio &) = delete;

    void SetSystemVqe(uint32_t uiSystemVqe);
    void SetDeviceName(const std::string &strDeviceName);
    void SetLogPath(const std::string &strLogPath);
    /* Keeps level and size, then MMASetLog. */
    uint32_t OpenLog(uint32_t uiLevel, uint32_t uiSize);
    /* MMATraceSample. */
    uint32_t SetTrace(uint32_t uiEnable, uint32_t uiValue);
    /* Starts the audio service (MMAInit with the log path, device name and user id), keeps the
     * engine version it reports and registers the service's audio event entry with this object
     * as user value (MMASetCallback). 0, or the first failing service result. */
    int Init(const std::string &strUserId);
    /* MMAExit; 0 when it is not bound. */
    int Finish() const;

    /* The post-to-thread hook of every posted operation; set once by the start. */
    static void SetAudioITMSGCallback(MEDIA_PFN_SEND_TO_SELF pfnHook);
    /* Posts a handler of this class with its values and block to the audio thread (message
     * 138 to sub-id 1). 0 posted; 1 not posted (no hook, or the hook failed). */
    static uint32_t AudioAsynMsgCall(MEDIA_PFN_POSTED pfnHandler, uint32_t ulParam2,
                                     uint32_t ulParam3, const void *pvBlock, uint32_t ulBlockLen);
    /* The bus handler of "nuv_media" sub-id 1. */
    static uint32_t ProcessOSAKMsg(MSG_S_Block *pstMsg);
    /* True for the handlers of this class: a message 138 may name only these. */
    static bool IsPostedHandler(MEDIA_PFN_POSTED pfnHandler);
    /* The engine channel of an audio channel, asked of the audio service through message 31
     * (answered on the calling thread). 0, or -1 on any failure. */
    int GetChannel(void *hMma, uint32_t *puiChannel) const;

    uint32_t m_uiSystemVqe;
    std::string m_strLogPath;
    uint32_t m_uiLogLevel;
    uint32_t m_uiLogSize;
    std::string m_strZevVersion; /* the engine version MMAInit reported */
    std::string m_strDeviceName;
};

#endif
