#ifndef MEDIA_VIDEO_H_
#define MEDIA_VIDEO_H_

/* Video control: the two objects (main video, kind 0; auxiliary video, kind 1) through which
 * the service and the sessions reach the video service library (the pfnMMV pointers of
 * Media_callfunc_video.h). Stream work runs on the video message thread ("nuv_media_v"
 * sub-id 2) through the post-to-thread hook, shared by both objects. A call through a pointer
 * that is not bound is skipped with "function: [%s] not found" and counts as success.
 *
 * The virtual operations are in the order of the class's table. Queries and device-wide
 * settings go straight to the video service on the caller's thread and give its result (0 when
 * the function is not bound); stream work and the multi-stream (SVC) tables are posted. */

#include <pthread.h>
#include <stdint.h>

#include <atomic>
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
class CMediaCloseWait;
class CIpAddr;
struct tagMEDIA_S_ENCODER_MAX_CAP;

/* Toggled by the video thread after every posted close of either object (1 becomes 0, any
 * other value 1). */
extern std::atomic<uint32_t> g_uiVideoCloseFlag;

class CVideo {
public:
    CVideo();
    /* Stops and joins the keep-alive thread; calls nothing of the video service. */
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

    /* MMVGetCaptureCount. */
    virtual uint32_t GetDeviceNum(uint32_t &uiCount);
    /* The cameras: the list cleared, then one entry per camera the service describes, counted;
     * a camera that fails is skipped. 0, or the failure of GetDeviceNum. */
    virtual int GetDeviceCaps(CMediaVideoDeviceCapsList &rCapsList);
    /* Both setters do nothing and give 0. */
    virtual int SetDeviceCaps(uint16_t usIndex, const CMediaVideoCaptureCaps &rCaps);
    /* The codecs: the list cleared, its count the service's (at most 65535), one entry per
     * codec whatever its query gave. The failure of MMVGetCodecsCount, else the result of the
     * last codec's query (0 for none). */
    virtual int GetCodecsCaps(CMediaVideoCodecCapsList &rCapsList);
    virtual int SetCodecsCaps(uint16_t usIndex, const CMediaVideoCodecCaps &rCaps);

    virtual uint32_t PxtInitSubTunnel();
    virtual uint32_t PxtUninitSubTunnel();
    virtual uint32_t PxtBindSubTunnel(uint32_t uiStreamKind, int iBind, uint32_t uiDataConf);

    /* ---- Stream life cycle. A handle is the video service's instance pointer, kept by the
     * caller in a variable. Results: 0 success, -1 failure; a posted operation fails when its
     * request could not be posted. */

    /* Reserves the video socket pair on the transport's local address and writes the bound
     * ports back. A port-range start of 0 reserves nothing and gives 0. */
    virtual int PreOpen(CMediaVideoParams *pParams);
    /* Stops the keep-alive thread, then MMVPostClose. */
    virtual uint32_t PostClose();
    virtual int OpenVideoHandle(void **phHandle);
    /* MMVCloseChannel; the variable is cleared and 0 returned also when that fails. */
    virtual int CloseVideoHandle(void **phHandle);
    /* Both do nothing. */
    virtual int Open(void **phHandle, CMediaVideoParams *pParams);
    virtual int Open(void **phHandle, CMediaVideoParams *pParams, uint32_t uiFlags);
    /* Posts MMVOpenStream with the parameters' open record. */
    virtual int OpenStream(void **phHandle, CMediaVideoParams *pParams);
    /* Post a close and wait until the video thread ran it, at most m_uiCloseBoundMs. Refused
     * on the video thread, which would wait for itself. The handle variable is left as it is.
     * Close runs no service function; on the auxiliary object, flags with 4 then start the
     * keep-alive thread. */
    virtual int Close(void **phHandle, uint32_t uiFlags);
    /* Sides whose SRTP the close switches off once the service has closed the stream, in its
     * handler: switched off before, the stream sent its last frames and reports in clear
     * until the close ran. */
    static constexpr uint32_t kCloseSrtpSendOff = 0x1u;
    static constexpr uint32_t kCloseSrtpRecvOff = 0x2u;
    virtual int CloseStream(void **phHandle, uint32_t uiSrtpOff = 0);
    /* Post handlers that do nothing; Stop with flags 4 on the auxiliary object starts the
     * keep-alive thread. */
    virtual int Start(void *hHandle, uint32_t uiValue);
    virtual int Stop(void *hHandle, uint32_t uiFlags);

    /* StartRecord, StopRecord, PauseRecord and the settings below them (but RecordEx,
     * VideoControl, SetKwtOrPxtTunnel, GetCaptureCaps, SetIpcHandle and UpdateCodec) are posted
     * like the non-virtual settings further down. */
    virtual int StartRecord(void *hHandle, CMediaVideoRecordParams *pRecord);
    virtual int StopRecord(void *hHandle);
    /* The handle goes into the record's last word; the request (message 110 with the record's
     * address) is answered on this thread by MMVRecordEx with the record and the handle the
     * caller put into it. 0 when the service answered 0 (or is not bound), else -1. */
    virtual int RecordEx(tagMMVRECORDEXPARAMS *pstRecord, void *hHandle);
    virtual int PauseRecord(void *hHandle, uint32_t uiPause);
    /* Traced only; 0. */
    virtual int VideoControl(void *hHandle, uint32_t uiValue1, uint32_t uiValue2,
                             uint32_t uiValue3);

    /* The flags replace the render's mask; a null handle or render is refused. */
    virtual int ModifyRender(void *hHandle, CMediaVideoRender *pRender, uint32_t uiRender,
                             uint32_t uiFlags);
    /* A screen source, else a picture file (its path at most 255 characters), else the
     * camera with its rotation; a null handle is refused. */
    virtual int ModifyDevice(void *hHandle, uint32_t uiScreen, uint32_t uiCamera,
                             uint32_t uiRotation, const std::string &strPicture,
                             uint32_t uiDeviceId);
    /* Nothing happens on the video thread; a null handle is refused. */
    virtual int ModifyCodec(void *hHandle, CMediaVideoCodec *pCodec, uint32_t uiValue);
    /* MMVInitTunnel, which takes no mode. */
    virtual uint32_t SetKwtOrPxtTunnel(uint32_t uiMode);
    /* A null handle is refused. */
    virtual int SetModifyArsMaxBR(void *hHandle, uint32_t uiBitRate);
    /* Each camera's capture capabilities inserted under its index, in the service's order; a
     * camera whose description fails is left out. 0, or -1 when the camera count fails. */
    virtual int GetCaptureCaps(CMediaVideoCaptureInfo &rCaptureInfo);
    /* Logs the value; 0. */
    virtual int SetIpcHandle(uint32_t uiValue);
    /* Traced only; 0. */
    virtual int UpdateCodec(void *hHandle, CMediaVideoParams *pParams, uint32_t uiValue);
    /* These two do nothing on the video thread; a null handle is refused. */
    virtual int SetZentaAuxMTU(void *hHandle, uint32_t uiMtu);
    virtual int SetVideoEncResizeMode(void *hHandle, uint32_t uiMode);

    /* ---- Multi-stream (SVC) work: the strategy's records converted field by field into the
     * video service's and posted to the video thread. A render takes the window and the SSRC
     * in the service's order and the sharpness flag as its fifth word. 0 once posted; -1 for a
     * null handle or record, or a request that could not be posted. */

    /* Post one render; nothing happens on the video thread. */
    virtual int AddSvcRender(void *hHandle, tagMEDIA_S_SVC_WIN_INFO *pstWinInfo);
    /* The whole set of down-stream windows (MMVSetAllSvcRemoteRenders). A count of 0, or above
     * what one message carries (kMaxSvcRenders), posts nothing and gives -1. */
    virtual int SetAllSvcRenders(void *hHandle, tagMEDIA_S_SVC_WIN_INFO *pstWinInfo,
                                 uint32_t uiCount);
    virtual int UpdateSvcRender(void *hHandle, tagMEDIA_S_SVC_WIN_INFO *pstWinInfo);
    /* Posts nothing; 0 for a handle. */
    virtual int RemoveSvcRender(void *hHandle, tagMEDIA_S_SVC_WIN_INFO *pstWinInfo);
    /* The up streams to send (MMVUpdateSvcUpStream): at most 16 entries of at most 16 items,
     * larger counts cut (logged once); everything else zero, bNoKeepAlive too. */
    int UpdateSvcUpStream(void *hHandle, const tagMEDIA_S_SVC_RESOLUTION_TABLE *pstTable) const;
    /* The bit rates granted to the up streams (MMVUpdateSvcBitRate); uiValue travels as
     * parameter 2. At most 24 pairs, a larger count cut (logged). */
    int UpdateSvcBitRate(void *hHandle, const tagMEDIA_S_SVC_TMMBR_TABLE *pstTable,
                         uint32_t uiValue) const;
    /* The bit rates to request of the down streams (MMVSvcSendDownStreamTmmbr), as above. */
    int SvcDownStreamTmmbrSendReq(void *hHandle, const tagMEDIA_S_SVC_TMMBR_TABLE *pstTable) const;
    /* Posts the handle with the bit rate; nothing happens on the video thread. */
    int SetTmmbr(void *hHandle, uint32_t uiBitRate) const;

    void SetLogPath(const std::string &strLogPath);
    void SetKeepAliveInterval(uint32_t uiSeconds);
    /* 0 main video, 1 auxiliary video. */
    void SetKind(uint32_t uiKind);

    /* ---- Settings posted to the video thread. 0 once posted, -1 when the request could not
     * be posted or an argument is refused. Handles are passed on unchecked unless said. */
    int SetSrtpSend(void *hHandle, const tagMMVSRTPPARAMS *pstSrtp) const;
    int SetSrtpRecv(void *hHandle, const tagMMVSRTPPARAMS *pstSrtp) const;
    int SetRtpSend(void *hHandle) const;
    int SetRtpRecv(void *hHandle) const;
    /* A null handle is refused; nothing happens on the video thread. */
    int SetCabacEnableEx(void *hHandle, uint32_t uiSwitch) const;
    int SetFaceBeauty(void *hHandle, uint32_t uiLevel) const;
    /* A null handle is refused; nothing happens on the video thread. */
    int RecvTmmbr(void *hHandle, uint32_t uiBitRate) const;
    /* Nothing happens on the video thread. */
    int SetRemoteIpAddr(void *hHandle, const CIpAddr &rAddr) const;
    /* Posts the request in the shape of tagMMVPICTUREREQ; nothing happens on the video
     * thread. */
    int TakePicture(void *hHandle, uint32_t uiCaptureId, uint32_t uiWidth, uint32_t uiHeight,
                    const char *pszPath) const;
    /* The first iLength characters of the text (0 to 39, and no more than it holds). */
    int UpdateLocalAddr(void *hHandle, const char *pszAddr, int iLength) const;
    /* Posts the network-adaptation switch to the video thread (MMVEnableNetAte there). */
    void EnableNetAte(uint32_t uiSwitch) const;
    void UpdateLogParams(int iLevel, int iSize) const;
    void UpdateZevLogParams(int iLevel, int iSize) const;

    /* ---- Direct calls on the caller's thread: the service function's result as it came (0
     * when it is not bound). Those marked traced only reach no function and give 0. */
    uint32_t GetRecvRtpNum(void *hHandle, unsigned long *pulCount) const;
    /* Traced only. */
    int SendKeyFrame(void *hHandle) const;
    uint32_t SetEnableAutoTest(uint32_t uiSwitch) const;
    uint32_t SetBackgrounded(int iState) const;
    uint32_t SetDotdataCollectDuration(uint32_t uiDuration) const;
    uint32_t GetHdEncoderMaxCount(uint32_t *puiCount) const;
    /* Traced only. */
    int SetEncoderMaxCap(void *hHandle, const tagMEDIA_S_ENCODER_MAX_CAP *pstCap) const;
    /* Traced only. */
    int SetReqIdrUpdateDataWin(uint32_t uiValue) const;
    /* Traced only. */
    int SetLinkedInfo(void *hHandle, void *pvInfo, uint32_t uiValue) const;
    uint32_t SetVideoSendECPkt(uint32_t uiSwitch) const;
    uint32_t SetVideoAppState(uint32_t uiState) const;
    /* Traced only. */
    int SetNeedRemainFrame(void *hHandle, uint32_t uiValue1, uint32_t uiValue2) const;
    /* Traced only. */
    int SetCabacEnable(uint32_t uiSwitch) const;
    uint32_t SetCPULevel(uint32_t uiLevel) const;
    /* The Java VM and the application object the host hands over. */
    uint32_t SetAndroidObjectsForVideo(void *pJavaVM, void *pAppObject) const;

    /* The post-to-thread hook of every posted operation of both objects. */
    static void SetVideoITMSGCallback(MEDIA_PFN_SEND_TO_SELF pfnHook);
    /* Posts a handler of this class (message 141 to sub-id 2). 0 posted, 1 not posted. */
    static uint32_t VideoAsynMsgCall(MEDIA_PFN_POSTED pfnHandler, uint32_t ulParam2,
                                     uint32_t ulParam3, const void *pvBlock, uint32_t ulBlockLen);
    /* The bus handler of "nuv_media_v" sub-id 2. */
    static uint32_t ProcessOSAKMsg(MSG_S_Block *pstMsg);
    /* True for the handlers of this class: a message 141 may name only these. */
    static bool IsPostedHandler(MEDIA_PFN_POSTED pfnHandler);

    /* ---- Keep-alive thread (auxiliary object): while the encoder is stopped it has the video
     * service send an empty packet (MMVSendEmptyPacket, SSRC 0) at tick 0 and every 20 ticks of
     * 50 ms up to tick 600, then every interval. */
    /* Starts the thread unless one runs or no interval is set. */
    void vidStartRTPKeepAliveThread();
    /* Sets the stop flag and joins a running thread. */
    void vidStopRTPKeepAliveThread();
    static void *vidEmptySendThreadProcess(void *pvParam);
    /* Ticks between packets after the first 30 s: interval x 20, at least 1, at most the
     * largest u32. */
    static uint32_t KeepAlivePeriod(uint32_t uiIntervalSec);
    /* Whether tick t (counted from the thread's start) sends a packet. */
    static bool KeepAliveDue(uint64_t ullTick, uint32_t uiPeriod);

    /* ---- Posted handlers, run on the video thread: (parameter 2, parameter 3, the caller's
     * block: the handle word, then a record, as the posting operation built it). */
    static void vidOpenStream(uint32_t ulUnused1, uint32_t ulUnused2, void *pvBlock);
    /* Parameter 3 is the waiting close's ticket. */
    static void vidCloseStream(uint32_t ulSrtpOff, uint32_t ulTicket, void *pvBlock);
    static void vidCloseChn(uint32_t ulFlags, uint32_t ulTicket, void *pvBlock);
    /* Frees the channel (MMVCloseChannel) for CloseVideoHandle; parameter 3 is its ticket. */
    static void vidCloseHandle(uint32_t ulUnused, uint32_t ulTicket, void *pvBlock);
    static void vidStartChan(uint32_t ulValue, uint32_t ulUnused, void *pvBlock);
    static void vidStopChan(uint32_t ulFlags, uint32_t ulUnused, void *pvBlock);
    static void vidModifyDevice(uint32_t ulUnused1, uint32_t ulUnused2, void *pvBlock);
    static void vidModifyRender(uint32_t ulRender, uint32_t ulUnused, void *pvBlock);
    static void vidModifyCodec(uint32_t ulValue, uint32_t ulUnused, void *pvBlock);
    static void vidStartRec(uint32_t ulUnused1, uint32_t ulUnused2, void *pvBlock);
    static void vidStopRec(uint32_t ulUnused1, uint32_t ulUnused2, void *pvBlock);
    static void vidPauseRec(uint32_t ulPause, uint32_t ulUnused, void *pvBlock);
    static void vidEnableSRTPSend(uint32_t ulUnused1, uint32_t ulUnused2, void *pvBlock);
    static void vidEnableSRTPRecv(uint32_t ulUnused1, uint32_t ulUnused2, void *pvBlock);
    static void vidDisableSRTPSend(uint32_t ulUnused1, uint32_t ulUnused2, void *pvBlock);
    static void vidDisableSRTPRecv(uint32_t ulUnused1, uint32_t ulUnused2, void *pvBlock);
    static void vidSetModifyArsMaxBR(uint32_t ulBitRate, uint32_t ulUnused, void *pvBlock);
    static void vidSetFaceBeauty(uint32_t ulLevel, uint32_t ulUnused, void *pvBlock);
    /* The block is the handle and the address text, parameter 2 the text's length. */
    static void vidUpdateLocalAddr(uint32_t ulLength, uint32_t ulUnused, void *pvBlock);
    static void vidEnableNetAte(uint32_t ulSwitch, uint32_t ulUnused, void *pvBlock);
    static void vidUpdateLogParams(uint32_t ulLevel, uint32_t ulSize, void *pvBlock);
    static void vidUpdateZevLogParams(uint32_t ulLevel, uint32_t ulSize, void *pvBlock);
    /* Parameter 2 is the number of renders behind the handle. */
    static void vidSetAllSvcRender(uint32_t ulCount, uint32_t ulUnused, void *pvBlock);
    static void vidUpdateSvcUpStream(uint32_t ulUnused1, uint32_t ulUnused2, void *pvBlock);
    static void vidUpdateSvcBitRate(uint32_t ulValue, uint32_t ulUnused, void *pvBlock);
    static void vidSendSvcDownTmmbr(uint32_t ulUnused1, uint32_t ulUnused2, void *pvBlock);
    /* These do nothing on the video thread. */
    static void vidSetTmmbr(uint32_t ulBitRate, uint32_t ulUnused, void *pvBlock);
    static void vidAddSvcRender(uint32_t ulUnused1, uint32_t ulUnused2, void *pvBlock);
    static void vidUpdateSvcRender(uint32_t ulUnused1, uint32_t ulUnused2, void *pvBlock);
    static void vidSetCabacEncode(uint32_t ulSwitch, uint32_t ulUnused, void *pvBlock);
    static void vidRecvTmmbr(uint32_t ulBitRate, uint32_t ulUnused, void *pvBlock);
    static void vidSetRemoteIPAddr(uint32_t ulUnused1, uint32_t ulUnused2, void *pvBlock);
    static void vidSetZentaAuxMTUValue(uint32_t ulMtu, uint32_t ulUnused, void *pvBlock);
    static void vidSetVideoResizeMode(uint32_t ulMode, uint32_t ulUnused, void *pvBlock);
    static void vidTakePicture(uint32_t ulUnused1, uint32_t ulUnused2, void *pvBlock);
    /* Nothing posts these. */
    static void vidOpenChan(uint32_t ulUnused1, uint32_t ulUnused2, void *pvBlock);
    static void vidSendKeyFrame(uint32_t ulUnused1, uint32_t ulUnused2, void *pvBlock);
    static void vidControlModule(uint32_t ulUnused1, uint32_t ulUnused2, void *pvBlock);
    static void vidUpdateChanParams(uint32_t ulUnused1, uint32_t ulUnused2, void *pvBlock);
    static void vidRemoveSvcRender(uint32_t ulUnused1, uint32_t ulUnused2, void *pvBlock);

    /* Renders one message holds behind the handler and the handle. */
    static constexpr uint32_t kMaxSvcRenders =
        (MEDIA_MSG_DATA_MAX - sizeof(MEDIA_PFN_POSTED) - 4 - sizeof(void *)) /
        sizeof(tagMMVSVCRENDER);

    std::string m_strLogPath;
    uint32_t m_uiLogLevel;
    uint32_t m_uiLogSize;
    pthread_t m_hKeepAliveThread;                /* 0 when no keep-alive thread runs */
    std::atomic<uint32_t> m_uiKeepAliveStop;     /* 1 tells the keep-alive thread to leave */
    std::atomic<uint32_t> m_uiKeepAliveInterval; /* seconds; 0 no keep-alive thread */
    /* Serialises the closes of this object, and the start and stop of its keep-alive thread. */
    MediaMutex m_Mutex;
    uint32_t m_uiKind;
    /* A close waits this long for the video thread: above the service's bounded joins of a
     * stream's threads. */
    std::atomic<uint32_t> m_uiCloseBoundMs;

private:
    /* Posts a close handler with a ticket of its own and waits for it. */
    int PostCloseAndWait(void **phHandle, MEDIA_PFN_POSTED pfnHandler, uint32_t uiFlags);
    /* The pending closes of both objects: a close waits for its ticket, the handler marks it
     * done. */
    static CMediaCloseWait &CloseWaits();
};

#endif
