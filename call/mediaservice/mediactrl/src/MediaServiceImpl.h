#ifndef MEDIA_SERVICE_IMPL_H_
#define MEDIA_SERVICE_IMPL_H_

/* The media service: every exported entry point of the media API lands in one of its
 * operations. It owns the session manager, the configuration, the three parameter templates,
 * audio control and the two video control objects; the service global owns it and never
 * destroys it.
 *
 * Result convention: u32 (or int where stated), 0 success, 0xFFFFFFFF (-1) a missing object
 * or argument, any other value passed on unchanged from a service library or a control
 * object, several such results ORed. */

#include <stdint.h>

#include <string>

#include "IMediaService.h"
#include "MediaMsg.h"
#include "media_service_types.h"
#include "msg_types.h"

class CAudio;
class CVideo;
class CMediaAudioParams;
class CMediaVideoParams;
class CMediaLogSwitch;
class CMediaServiceConfig;
class CMediaSessionManager;
struct tagMediaserviceNtfStruct;

/* The service notify callback that the event entries hand every event to. */
typedef void (*MEDIA_PFN_SERVICE_NOTIFY)(tagMediaserviceNtfStruct *pstNtf);
/* A host frame callback: width, height, frame data, length. */
typedef void (*MEDIA_PFN_FRAME_CALLBACK)(uint32_t uiWidth, uint32_t uiHeight, char *pcData,
                                         uint32_t uiDataLen);

class CMediaService : public IMediaService {
public:
    CMediaService();

    int CreateSession(unsigned int &uiSessionId) override;
    void DeleteSession(unsigned int uiSessionId) override;
    int SetMixingAudio(unsigned int uiSessionId, unsigned int uiMixing) override;
    int GetMixingAudio(unsigned int uiSessionId) override;
    int SendKeyFrame(unsigned int uiSessionId, int iValue) override;
    int RecvTmmbr(unsigned int uiSessionId, int iStreamKind, unsigned int uiBandwidth) override;
    /* Releases what the constructor made; it never runs in the system. */
    virtual ~CMediaService();
    virtual int ReleaseRTPIndex(unsigned int uiSessionId);
    virtual int SetZentaAuxMTU(unsigned int uiSessionId, unsigned int uiMtu);
    virtual void StartAntiLossCaps(unsigned int uiSessionId, unsigned int uiMethod,
                                   unsigned int uiStreamType, _MEDIA_DIRECTION_E enDirection);
    virtual int GetAudioCodec(unsigned int uiSessionId, unsigned int uiSize, char *pszCodec);
    virtual int GetCurIPAddr(unsigned int uiSessionId, unsigned int uiSize, char *pszLocal,
                             char *pszRemote);

    CMediaService(const CMediaService &) = delete;
    CMediaService &operator=(const CMediaService &) = delete;

    /* The start: binds the enabled service libraries, switches their logs, starts audio and,
     * with video enabled, video control, then the two message threads. 0, -1 without the
     * control objects, else the OR of the starts of audio, video and the message threads. Run
     * under the service mutex. */
    uint32_t MediaServiceInit(const _MediaInit *pstInit);
    /* The stop: the message threads, then the service libraries' own stop and their unload.
     * A medium whose message thread could not be stopped keeps its library bound. The OR of
     * the results, or -1 without the control objects. Run under the service mutex. */
    uint32_t MediaServiceUnInit();

    /* The service's log sink and the log settings handed to the service libraries at the next
     * start (MediaServiceLogSwitch.cpp). 0 or -1. */
    int OnLogSwitch(const CMediaLogSwitch *pstSwitch);
    int OnSupportLogSwitch(const CMediaLogSwitch *pstSwitch);
    void OnLogUpdateParams(int iLevel, int iSizeKB);

    CMediaServiceConfig *GetConfigPtr() const { return m_pConfig; }
    CAudio *GetAudioPtr() const { return m_pAudio; }
    CVideo *GetVideoPtr() const { return m_pVideo; }
    CVideo *GetDataPtr() const { return m_pData; }
    CMediaSessionManager *GetSessionManager() const { return m_pSessionManager; }
    /* The id of the session whose main video handle (audio channel handle, engine audio
     * channel id) this is; 0 for none or no manager (MediaNotifyRoute.cpp for audio). */
    uint32_t GetSessionIdByVideoHandle(void *pHandle) const;
    uint32_t GetSessionIdByAudioHandle(void *pHandle) const;
    uint32_t GetSessionIdByAudioChannelId(uint32_t ulChannelId) const;

    /* The post-to-thread hook given to audio and video control: the handler and a copy of the
     * caller's block go to sub-id ulSubId ("nuv_media_v" for sub-id 2, else "nuv_media").
     * 0 posted, 1 not. */
    static uint32_t MediaSendAsynMsgToSelfCallBack(uint32_t ulMsgId, MEDIA_PFN_POSTED pfnHandler,
                                                   uint32_t ulParam2, uint32_t ulParam3,
                                                   const void *pvBlock, uint32_t ulBlockLen,
                                                   uint32_t ulSubId);
    /* The bus handler of sub-id 0 of both media modules: ignores what reaches it. */
    static uint32_t ProcessOSAKMsg(MSG_S_Block *pstMsg);

    /* The event entries the service libraries call on their own threads
     * (MediaEventEntry.cpp). Event 20 goes back to the medium's message thread; every other
     * event goes to the service notify callback. 1 for a null user value, else 0. */
    static int OnAudioCallBack(void *hHandle, uint32_t uiEventId, void *pUserData, void *pData,
                               uint32_t uiDataLen);
    static int OnVideoCallBack(void *hHandle, uint32_t uiEventId, void *pUserData, void *pData,
                               uint32_t uiDataLen);
    static int OnDataCallBack(void *hHandle, uint32_t uiEventId, void *pUserData, void *pData,
                              uint32_t uiDataLen);
    void SetNotifyCallback(MEDIA_PFN_SERVICE_NOTIFY pfnNotify) const;

    /* The frame relays handed to the video service, and their host slots
     * (MediaFrameRelay.cpp). */
    void SetExRenderFrameCallBack(MEDIA_PFN_FRAME_CALLBACK pfnLocal,
                                  MEDIA_PFN_FRAME_CALLBACK pfnRemote,
                                  MEDIA_PFN_FRAME_CALLBACK pfnData) const;
    static void OnLocalFrameCallBack(uint32_t uiWidth, uint32_t uiHeight, char *pcData,
                                     uint32_t uiDataLen);
    static void OnRemoteFrameCallBack(uint32_t uiWidth, uint32_t uiHeight, char *pcData,
                                      uint32_t uiDataLen);
    static void OnDataFrameCallBack(uint32_t uiWidth, uint32_t uiHeight, char *pcData,
                                    uint32_t uiDataLen);

private:
    /* The failure of an operation whose work is not built yet. */
    int Unavailable(const char *pszOperation) const;

    CMediaSessionManager *m_pSessionManager;
    CMediaServiceConfig *m_pConfig;
    CMediaAudioParams *m_pAudioParams; /* service templates, copied into each new session */
    CMediaVideoParams *m_pVideoParams;
    CMediaVideoParams *m_pDataParams;
    CAudio *m_pAudio;
    CVideo *m_pVideo;               /* main video, kind 0 */
    CVideo *m_pData;                /* data video, kind 1 */
    std::string m_strEngineLogPath; /* the engines' log folder, set by OnSupportLogSwitch */
};

#endif
