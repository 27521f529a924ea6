#ifndef MEDIA_VIDEO_H_
#define MEDIA_VIDEO_H_

/* Video control: the two objects (main video, kind 0; auxiliary video, kind 1) through which
 * the service and the sessions reach the video service library (the pfnMMV pointers of
 * Media_callfunc_video.h). Stream work runs on the video message thread ("nuv_media_v"
 * sub-id 2) through the post-to-thread hook, shared by both objects. A call through a pointer
 * that is not bound is skipped with "function: [%s] not found" and counts as success.
 *
 * The virtual operations are in the order of the class's table. Those of the stream, record,
 * render, device, codec, capability, tunnel and multi-stream work are not built yet: until
 * they are, each logs that it is not available and fails. */

#include <pthread.h>
#include <stdint.h>

#include <string>

#include "MediaMsg.h"
#include "media_mutex.h"
#include "mmv_records.h"
#include "msg_types.h"
#include "svc_strategy_records.h"

class CMediaVideoParams;
class CMediaVideoRecordParams;
class CMediaVideoRender;
class CMediaVideoCodec;
class CMediaVideoDeviceCapsList;
class CMediaVideoCaptureCaps;
class CMediaVideoCodecCapsList;
class CMediaVideoCodecCaps;
class CMediaVideoCaptureInfo;

class CVideo {
public:
    CVideo();
    /* Neither stops the keep-alive thread nor calls the video service. */
    virtual ~CVideo();

    CVideo(const CVideo &) = delete;
    CVideo &operator=(const CVideo &) = delete;

    /* Starts the video service (MMVInit with the log path); the main object then registers
     * the service's video event entry (MMVSetCallback) and both register the frame relays
     * (MMVSetExRenderCallBack). 0, the failure of MMVInit, or that of MMVSetCallback. */
    virtual uint32_t Init();
    /* MMVExit; 0 when it is not bound. */
    virtual uint32_t Finish();
    /* Keeps level and size, then MMVSetLog; 0 when it is not bound. */
    virtual uint32_t OpenLog(uint32_t uiLevel, uint32_t uiSize);

    virtual uint32_t GetDeviceNum(uint32_t &uiCount);
    virtual int GetDeviceCaps(CMediaVideoDeviceCapsList &rCapsList);
    virtual int SetDeviceCaps(uint16_t usIndex, const CMediaVideoCaptureCaps &rCaps);
    virtual int GetCodecsCaps(CMediaVideoCodecCapsList &rCapsList);
    virtual int SetCodecsCaps(uint16_t usIndex, const CMediaVideoCodecCaps &rCaps);

    virtual uint32_t PxtInitSubTunnel();
    virtual uint32_t PxtUninitSubTunnel();
    virtual uint32_t PxtBindSubTunnel(uint32_t uiStreamKind, int iBind, uint32_t uiDataConf);

    virtual int PreOpen(CMediaVideoParams *pParams);
    virtual uint32_t PostClose();
    virtual int OpenVideoHandle(void **phHandle);
    virtual int CloseVideoHandle(void **phHandle);
    virtual int Open(void **phHandle, CMediaVideoParams *pParams);
    virtual int Open(void **phHandle, CMediaVideoParams *pParams, uint32_t uiFlags);
    virtual int OpenStream(void **phHandle, CMediaVideoParams *pParams);
    virtual int Close(void **phHandle, uint32_t uiFlags);
    virtual int CloseStream(void **phHandle);
    virtual int Start(void *hHandle, uint32_t uiValue);
    virtual int Stop(void *hHandle, uint32_t uiFlags);

    virtual int StartRecord(void *hHandle, CMediaVideoRecordParams *pRecord);
    virtual int StopRecord(void *hHandle);
    virtual int RecordEx(tagMMVRECORDEXPARAMS *pstRecord, void *hHandle);
    virtual int PauseRecord(void *hHandle, uint32_t uiPause);
    virtual int VideoControl(void *hHandle, uint32_t uiValue1, uint32_t uiValue2,
                             uint32_t uiValue3);

    virtual int ModifyRender(void *hHandle, CMediaVideoRender *pRender, uint32_t uiRender,
                             uint32_t uiFlags);
    virtual int ModifyDevice(void *hHandle, uint32_t uiScreen, uint32_t uiCamera,
                             uint32_t uiRotation, const std::string &strPicture,
                             uint32_t uiDeviceId);
    virtual int ModifyCodec(void *hHandle, CMediaVideoCodec *pCodec, uint32_t uiValue);
    virtual uint32_t SetKwtOrPxtTunnel(uint32_t uiMode);
    virtual int SetModifyArsMaxBR(void *hHandle, uint32_t uiBitRate);
    virtual int GetCaptureCaps(CMediaVideoCaptureInfo &rCaptureInfo);
    virtual int SetIpcHandle(uint32_t uiValue);
    virtual int UpdateCodec(void *hHandle, CMediaVideoParams *pParams, uint32_t uiValue);
    virtual int SetZentaAuxMTU(void *hHandle, uint32_t uiMtu);
    virtual int SetVideoEncResizeMode(void *hHandle, uint32_t uiMode);

    virtual int AddSvcRender(void *hHandle, tagMEDIA_S_SVC_WIN_INFO *pstWinInfo);
    virtual int SetAllSvcRenders(void *hHandle, tagMEDIA_S_SVC_WIN_INFO *pstWinInfo,
                                 uint32_t uiCount);
    virtual int UpdateSvcRender(void *hHandle, tagMEDIA_S_SVC_WIN_INFO *pstWinInfo);
    virtual int RemoveSvcRender(void *hHandle, tagMEDIA_S_SVC_WIN_INFO *pstWinInfo);

    void SetLogPath(const std::string &strLogPath);
    void SetKeepAliveInterval(uint32_t uiSeconds);
    /* 0 main video, 1 auxiliary video. */
    void SetKind(uint32_t uiKind);

    /* Posts the network-adaptation switch to the video thread (MMVEnableNetAte there). */
    void EnableNetAte(uint32_t uiSwitch);

    /* The post-to-thread hook of every posted operation of both objects. */
    static void SetVideoITMSGCallback(MEDIA_PFN_SEND_TO_SELF pfnHook);
    /* Posts a handler of this class (message 141 to sub-id 2). 0 posted, 1 not posted. */
    static uint32_t VideoAsynMsgCall(MEDIA_PFN_POSTED pfnHandler, uint32_t ulParam2,
                                     uint32_t ulParam3, const void *pvBlock, uint32_t ulBlockLen);
    /* The bus handler of "nuv_media_v" sub-id 2. */
    static uint32_t ProcessOSAKMsg(MSG_S_Block *pstMsg);
    /* True for the handlers of this class: a message 141 may name only these. */
    static bool IsPostedHandler(MEDIA_PFN_POSTED pfnHandler);

    /* Posted handlers, run on the video thread. */
    static void vidEnableNetAte(uint32_t ulSwitch, uint32_t ulUnused, void *pvBlock);

    std::string m_strLogPath;
    uint32_t m_uiLogLevel;
    uint32_t m_uiLogSize;
    pthread_t m_hKeepAliveThread;   /* 0 when no keep-alive thread runs */
    uint32_t m_uiKeepAliveStop;     /* 1 tells the keep-alive thread to leave */
    uint32_t m_uiKeepAliveInterval; /* seconds; 0 no keep-alive thread */
    MediaMutex m_Mutex;             /* serialises the closes of this object */
    uint32_t m_uiKind;

private:
    /* The failure of an operation that is not built yet. */
    int Unavailable(const char *pszOperation) const;
};

#endif
