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

#include <functional>
#include <string>

#include "IMediaService.h"
#include "MediaMsg.h"
#include "media_mutex.h"
#include "media_service_types.h"
#include "nuv_media_api.h"
#include "mmv_records.h"
#include "msg_types.h"

class CAudio;
class CVideo;
class CMediaAudioParams;
class CMediaAudioVolume;
class CMediaVideoParams;
class CMediaLogSwitch;
class CMediaServiceConfig;
class CMediaSession;
class CMediaSessionManager;
class CMediaSessionRef;
class CGetAudioCaps;
class CGetVideoCaps;
class CGetDataCaps;
class CSetAudioCaps;
class CSetDataCaps;
class CSetVideoCaps;
class CGetDeviceStatus;
class CMediaParserVolume;
class CReDial;
class CSetAudioRoute;
class CSetPxtTunnel;
class CStartPlayFile;
class CStopPlayFile;
class CStartAudioPreview;
class CStopAudioPreview;
class CStartVideoPreview;
class CStopVideoPreview;
class CStartRecord;
class CStopRecord;
class CGetDataOperation;
class CVideoControl;
class CSessStatistic;
class CSessVideoStatistic;
struct tagMediaserviceNtfStruct;

/* The socket type of the media socket table for a host firewall mode: 1 (PXT) 2, 2 (KWT) 3,
 * any other 0. */
uint32_t FirewallModeConvert2MediaSockType(uint32_t uiFirewallMode);

/* The service notify callback that the event entries hand every event to. */
typedef void (*MEDIA_PFN_SERVICE_NOTIFY)(tagMediaserviceNtfStruct *pstNtf);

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
    /* The session's encoder codec name, and its local and remote audio IP texts, copied into
     * buffers of uiSize bytes: 0, or -1 (a null buffer, an unknown session, or a text that
     * does not fit: the buffer is then left empty). */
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

    /* Sessions (MediaServiceSessions.cpp). CreateSession copies the templates that the
     * configuration's enable words select into a new session, then registers it and writes its
     * id: no other thread sees it half made. CreatSession registers *ppSession (null: a new one) without templates; 0 without a
     * manager. The raw lookups give pointers that a delete on another thread may free: the
     * service's own operations hold a reference instead (AcquireSession). */
    unsigned int CreatSession(CMediaSession **ppSession);
    /* Stops and closes what a session still has open, as a deletion does first. Run without
     * the service mutex: the closes wait for the media threads, which may be raising an event
     * that the host hands back under that mutex. */
    void HangUpSession(unsigned int uiSessionId);
    /* The stop of the layer: every session is hung up and deleted while the media threads and
     * the services still run (its channels closed, its pairs let go). A session id from before
     * the stop is unknown afterwards. Run without the service mutex, as HangUpSession. */
    void DeleteAllSessions();
    /* A deletion's hang-up, under the session's operation lock, from a host thread or the
     * hang-up thread (bClaimed: the deletion asked for in the callback that claimed it). True
     * when the deletion goes on to unregister the session (also for an unknown id, whose lines
     * the unregistration writes); false when another deletion has it, which this one waits for
     * (bounded) before it returns. Run without the service mutex. */
    bool HangUpForDeletion(unsigned int uiSessionId, bool bClaimed);
    /* A deletion asked for inside the host's callback: claims the session's hang-up and hands
     * pfnDelete to the hang-up thread (MediaHangUps.h). 0 (also for an unknown session or one
     * whose deletion is under way, with a line); 1 when the thread cannot take it. */
    int DeferDeletion(unsigned int uiSessionId, std::function<void()> pfnDelete);
    /* The two steps of the manager's deletion (MediaSessionManager.h). */
    CMediaSession *UnregisterSession(unsigned int uiSessionId);
    void DestroySession(CMediaSession *pSession, unsigned int uiSessionId);
    /* A host thread about to pre-open or open waits (at most 3 s) for the deletions handed to
     * the hang-up thread, whose calls still hold the socket pairs; nothing on the hang-up
     * thread or inside a host callback. */
    static void WaitDeferredHangUps();
    CMediaSession *GetSessionById(unsigned int uiSessionId) const;
    CMediaSession *GetSessionByIndex(unsigned int uiIndex) const;
    /* The session's engine handle into *ppHandle: 0, or -1 (unknown session, handle not set,
     * *ppHandle untouched). */
    int GetAudioHandleBySessionID(unsigned int uiSessionId, void **ppHandle) const;
    int GetVideoHandleBySessionID(unsigned int uiSessionId, void **ppHandle) const;
    int GetDataHandleBySessionID(unsigned int uiSessionId, void **ppHandle) const;
    /* The templates, refreshed from the configuration (ports, QoS, option block, MTUs). The
     * refresh and every use of a template run under the service mutex (recursive): a caller
     * holds it for as long as it uses the pointer. */
    CMediaAudioParams *GetAudioParamsPtr();
    CMediaVideoParams *GetVideoParamsPtr();
    CMediaVideoParams *GetDataParamsPtr();

    /* Configuration and capability queries (MediaServiceCaps.cpp). The queries return 0 or -1
     * (a null request or a missing control object); a failed list is reported in the
     * request's result word: the AND of the device and the codec query. */
    int MediaServiceConfig(const CMediaServiceConfig *pConfig);
    void SetConfig(const CMediaServiceConfig *pConfig);
    int GetAudioCaps(CGetAudioCaps *pGetAudioCaps);
    int GetVideoCaps(CGetVideoCaps *pGetVideoCaps) const;
    int GetDataCaps(CGetDataCaps *pGetDataCaps) const;
    /* The request merges itself into the session's audio parameters (the template's for
     * session 0), then a device change goes to audio control (service-wide without an open
     * channel) and a volume change to the session's open channel, or for session 0 its mutes
     * to the whole service at once. -1 null request, 6 unknown session, else the last audio
     * control result (MediaServiceCapsSet.cpp). SetDataCaps only traces. */
    int SetAudioCaps(CSetAudioCaps *pSetAudioCaps);
    /* Compare (source and renders, against the session's parameters before the merge), merge
     * (the camera choice into the template too when configured), then post the render and
     * source changes to the session's open stream. -1 for a null request, else 0; an unknown
     * session sets the request's result to 6. */
    int SetVideoCaps(CSetVideoCaps *pSetVideoCaps);
    int SetDataCaps(CSetDataCaps *pSetDataCaps) const;
    int GetAudioDeviceNum(unsigned int uiDeviceType, unsigned int &ruiCount) const;
    int GetVideoDeviceNum(unsigned int &ruiCount) const;
    /* Clears both render windows of the session's video parameters, or of the video template
     * for id 0 or an unknown id. */
    void ReleaseRender(unsigned int uiSessionId);

    /* Channel and stream operations (MediaServiceChannels.cpp): the session's result, or for
     * an unknown id -1 (IsMediaChanSrtpInfoChanged, IsNeedRestartChannel: 0; GetRecvRtpNum:
     * 1). OpenChannel and OpenStream set the session's preview type from the request first;
     * a null request gives -1. */
    int GetLocalAddr(unsigned int uiSessionId, _MEDIA_CHANNEL_TYPE_E enType,
                     _MEDIA_NET_ADDR_S *pstAddr) const;
    int SetCryptoInfo(unsigned int uiSessionId, _MEDIA_CHANNEL_TYPE_E enType,
                      _MEDIA_DIRECTION_E enDir, unsigned char ucValue,
                      const _MEDIA_CRYPTO_PARAMS *pstCrypto) const;
    int OpenChannel(unsigned int uiSessionId, const tagMEDIA_CHAN_PARAMS *pstChan) const;
    int OpenStream(unsigned int uiSessionId, const tagMEDIA_STREAM_PARAMS *pstStream) const;
    int CloseVideoStream(unsigned int uiSessionId) const;
    int UpdateAudioStream(unsigned int uiSessionId, const tagMEDIA_S_SVC_STREAM *pstSvc) const;
    int StartChannel(unsigned int uiSessionId, _MEDIA_CHANNEL_TYPE_E enType,
                     _MEDIA_DIRECTION_E enDir) const;
    int StopChannel(unsigned int uiSessionId, _MEDIA_CHANNEL_TYPE_E enType,
                    _MEDIA_DIRECTION_E enDir, unsigned int uiValue) const;
    int IsMediaChanSrtpInfoChanged(unsigned int uiSessionId, _MEDIA_CHANNEL_TYPE_E enType,
                                   _MEDIA_DIRECTION_E enDir) const;
    int IsNeedRestartChannel(unsigned int uiSessionId, const tagMEDIA_CHAN_PARAMS *pstChan) const;
    int UpdateChannel(unsigned int uiSessionId, const tagMEDIA_CHAN_PARAMS *pstChan) const;
    int UpdateZentaAuxCodec(unsigned int uiSessionId, unsigned int uiValue1, unsigned int uiValue2,
                            unsigned int uiValue3) const;
    /* The received RTP packets of the session's audio and video: 1 for an unknown session or
     * a missing handle (the audio count may be written before the video handle is found
     * missing), else the first failing query's result. */
    int GetRecvRtpNum(unsigned int uiSessionId, unsigned long *pulAudio,
                      unsigned long *pulVideo) const;
    int GetChannelInfo(unsigned int uiSessionId, tagMEDIA_CHAN_INFO *pstInfo) const;
    int GetRealTimeInfo(unsigned int uiSessionId, tagMEDIA_REALTIME_INFO *pstInfo) const;

    /* Bandwidth, strategy, loss protection and other session controls
     * (MediaServiceControls.cpp). The forwarding ones return the session's result and log
     * their failure text when it is non-zero; an unknown id gives -1. The strategy callback is
     * only stored: the strategy's events reach the host through the notifications. */
    int SetTmmbr(unsigned int uiSessionId, _MEDIA_CHANNEL_TYPE_E enType,
                 unsigned int uiBandwidth) const;
    int GetVideoTmmbrBuffer(unsigned int uiSessionId, unsigned int *puiBuffer) const;
    int ResetOutputDevice(unsigned int uiSessionId) const;
    /* Logs each watch request (at most the record's 16) before the strategy sees them. */
    int MediaServiceSetAllUpStream(unsigned int uiSessionId,
                                   const tagMEDIA_S_UP_STREAM_INFO *pstSvcReqTable) const;
    int MediaServiceSetAllDownStream(unsigned int uiSessionId,
                                     tagMEDIA_S_DOWN_STREAM_INFO *pstSvcDownStream) const;
    int MediaServiceRegisterStrategyCallback(unsigned int uiSessionId,
                                             MEDIA_PFN_STRATEGY_CALLBACK pfnCallback) const;
    int MediaServiceGetVideoResolutionTable(unsigned int uiSessionId,
                                            tagVideoResolutionTbl *pstStrategyParams) const;
    int SetPxtTunnelForDataconf(unsigned int uiSessionId, unsigned int uiAction) const;
    int SetCabacEnableEx(unsigned int uiSessionId, unsigned int uiEnable, unsigned int uiAux) const;
    /* Id 0 with a main video object: the device-wide setting, no session needed. */
    int SetFaceBeauty(unsigned int uiSessionId, unsigned int uiLevel) const;
    int UpdateLocalAddr(unsigned int uiSessionId, const char *pszAddr, int iLength) const;
    /* Re-applies the session's video encoder settings; 0 once the handle is there. */
    int ResetVideoParamByData(unsigned int uiSessionId) const;

    /* Audio device, volume and processing operations (MediaServiceAudioOps.cpp): -1 for a
     * null request, a missing control object or an unknown session, else the audio call's
     * result (a posted call's 0 means posted). The volume setters store the value in the audio
     * template whatever the device answers, so that later sessions start with it. */
    int GetSpeakerVolume(CMediaParserVolume *pMediaVolume) const;
    int SetSpeakerVolume(const CMediaParserVolume *pMediaVolume);
    /* Selector (m_uiGetVolume) 0: the input level; else the volume. */
    int GetMicroPhoneVolume(CMediaParserVolume *pMediaVolume) const;
    int SetMicroPhoneVolume(const CMediaParserVolume *pMediaVolume);
    int SetAudioRoute(const CSetAudioRoute *pSetAudioRoute) const;
    int SetEnableAudioRoute(unsigned int uiSwitch) const;
    /* The request's status is written on every path past the checks (0 on failure). */
    int GetDeviceStatus(CGetDeviceStatus *pGetDeviceStatus) const;
    int StartPlayFile(CStartPlayFile *pPlayFile) const;
    int StopPlayFile(CStopPlayFile *pStopPlayFile) const;
    int SetConfMute(unsigned int uiSessionId, unsigned int uiMute) const;
    /* An unknown session also sets the request's result to 6. */
    int ReDial(CReDial *pReDial) const;
    int SetAudioDownANR(unsigned int uiSessionId, unsigned int uiSwitch) const;
    int ShareBGM(unsigned int uiSessionId, unsigned int uiSwitch) const;
    /* The socket types of both firewall modes to audio and main video: 0 only when both take
     * them. */
    int SetPxtTunnel(const CSetPxtTunnel *pSetPxt) const;
    /* The first failure of audio and main video. */
    int SetEnableSendECPkt(unsigned int uiSwitch) const;
    int SetSendEmptyAudioPktEnable(unsigned int uiSwitch) const;
    int SetAudioEnableChipEncrypt(unsigned int uiSwitch) const;

    /* Audio preview (MediaServicePreview.cpp): a private session with a copy of the audio
     * template, the request's devices and codec, sending from its first local port to itself
     * ("127.0.0.1"), opened and started both ways. 0 (the preview was asked of the audio
     * thread), -1 (null request, no session), or the failing open's or start's result; the
     * request's session id is 0 after every failure past the creation. The stop: 0 (also for
     * id 0), -1 null request, 6 unknown session. The video preview entry points give -1. */
    int StartAudioPreview(CStartAudioPreview *pStartAudioPreview);
    int StopAudioPreview(const CStopAudioPreview *pStopAudioPreview);
    int StartVideoPreview(const CStartVideoPreview *pStartVideoPreview) const;
    int StopVideoPreview(const CStopVideoPreview *pStopVideoPreview) const;

    /* Recording (MediaServiceRecord.cpp). Without a session: type 0 the microphone, 4 the
     * video service's record without a stream; with one: 1 to 3 its audio channel (send,
     * receive, both), 5 and 6 its video stream, 7 and 8 video with the channel's audio. A
     * session keeps the type of its last start (also a refused one); its stop follows that
     * type. Results: 0; -1 null request (or a session stop of a type that records nothing:
     * the result field is then untouched); 3 invalid type or no conference callback; 6
     * unknown session; 7 missing handle or audio parameters; 8 empty file name; 9 refused by
     * a service (a video record started with the audio part is stopped again). The result
     * field: 0 or -1. */
    int StartRecord(CStartRecord *pStartRecord) const;
    int StopRecord(CStopRecord *pStopRecord) const;
    /* The session's recording is stopped first (not for a send-only channel close, nor for
     * id 0), then the close goes to the session; -1 for an unknown session. */
    int CloseChannel(unsigned int uiSessionId, _MEDIA_CHANNEL_TYPE_E enType,
                     _MEDIA_DIRECTION_E enDir) const;
    int CloseStream(unsigned int uiSessionId, _MEDIA_CHANNEL_TYPE_E enType) const;

    /* Video and data controls (MediaServiceVideoOps.cpp): one call on the main video object
     * with the session's video handle where one is needed, its result passed on. A missing
     * main video gives 0 for SetBackgrounded, SetReqIdrUpdateDataWin, TakePicture,
     * SetMainVideoLinkedInfo and SetMainVideoEncResizeMode and -1 for the others; a missing
     * session or handle gives 1 for SetMainVideoLinkedInfo and -1 for the others. TakePicture
     * with id 0 goes on with a null handle. */
    int SetBackgrounded(int iFlag) const;
    int SetVideoAppState(unsigned int uiState) const;
    int SetVideoCabacEnable(unsigned int uiSwitch) const;
    int SetReqIdrUpdateDataWin(unsigned int uiSwitch) const;
    int TakePicture(unsigned int uiSessionId, unsigned int uiValue1, unsigned int uiValue2,
                    unsigned int uiValue3, const char *pszPath) const;
    int SetMainVideoLinkedInfo(unsigned int uiSessionId, void *pvInfo, unsigned int uiLength);
    int SetNeedRemainFrame(unsigned int uiSessionId, unsigned int uiValue1,
                           unsigned int uiValue2) const;
    int SetMainVideoEncResizeMode(unsigned int uiSessionId, unsigned int uiMode) const;
    /* The capture index of the session's video parameters (the template's for id 0) into
     * *puiIndex: 0, or -1 (unknown session, null output). */
    int GetVideoIndex(unsigned int uiSessionId, unsigned int *puiIndex);
    /* Switch 1 clears the remote render window of the session's data parameters (taking
     * effect at the next open); other switches do nothing. 0, or -1 with the request's result
     * 7 (id 0) or 6 (unknown session). */
    int DataOperate(CGetDataOperation *pDataOperation) const;
    int VideoControl(const CVideoControl *pVideoControl) const;
    /* 0 for a session with a data stream (nothing else happens); -1 without a session or
     * without a data stream. */
    int DataControl(const CVideoControl *pVideoControl) const;
    int SetVideoClarityFluencyPolicy(_MEDIA_CHANNEL_TYPE_E enType, unsigned int uiPolicy) const;

    /* Statistics and the debug dump (MediaServiceDump.cpp). ExecDebugCommand reads the
     * buffer's size from *puiLen and writes the text's length there: pieces are added while
     * they fit whole, so the text ends at a piece boundary. 0, or -1 (null buffer or length,
     * unknown command (length untouched), nothing written). */
    int ExecDebugCommand(NUV_DEBUG_COMMAND enCmd, int iArgc, char **ppArgv, char *pcBuf,
                         unsigned int *puiLen) const;
    unsigned int GetGlobalCfg(char *pcBuf, unsigned int uiSize) const;
    unsigned int GetMediaChanAllInfo(int iArgc, char **ppArgv, char *pcBuf,
                                     unsigned int uiSize) const;
    /* The channel text and the real-time text of a session, appended at uiLen; the new
     * length (uiLen when the session's record cannot be had). */
    unsigned int GetChanParam(CMediaSession *pSession, char *pcBuf, unsigned int uiLen,
                              unsigned int uiSize) const;
    unsigned int GetChanRealTimeInfo(CMediaSession *pSession, char *pcBuf, unsigned int uiLen,
                                     unsigned int uiSize) const;
    int GetSessStatistic(CSessStatistic *pSessStatis) const;
    int GetSessVideoStatistic(unsigned int bIsData, CSessVideoStatistic *pStatistic) const;
    int GetSessSvcVideoStatistic(unsigned int uiSessionId, _SessVideoStatistic *pstStatistic) const;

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

    /* The other direct callbacks (MediaHostRelay.cpp): process-wide slots, null at load, set
     * by the host's thread and read by the relays on any thread without a lock. Each relay
     * returns 0 and does nothing while its slot is unset; a host failure is only logged. No
     * service library registers them. */
    void SetCoderHandleActionCallback(MEDIA_PFN_CODER_ACTION_CALLBACK pfnCallback) const;
    void SetDecoderSuccCallback(MEDIA_PFN_DEC_SUCC_CALLBACK pfnCallback) const;
    void SetZentaIFrameCallBack(MEDIA_PFN_ZENTA_IFRAME_CALLBACK pfnCallback) const;
    void SetZentaSecCapsCallBack(MEDIA_PFN_ZENTA_PAIR_CALLBACK pfnCallback) const;
    void SetZentaMtuCallBack(MEDIA_PFN_ZENTA_PAIR_CALLBACK pfnCallback) const;
    void SetTakePictureCallBack(MEDIA_PFN_PICTURE_CALLBACK pfnCallback) const;
    static int OnCoderHandleActionCallback(uint32_t ulValue, tagMMVCODECINFO *pstInfo);
    static int OnDecoderSuccCallback(uint32_t ulValue, tagMMVDECODECSUCCINFO *pstInfo);
    static int OnZentaIFrameCallBack(uint32_t ulValue);
    static int OnZentaSecCapsCallBack(uint32_t ulValue1, uint32_t ulValue2);
    static int OnZentaMtuCallBack(uint32_t ulValue1, uint32_t ulValue2);
    static void OnTakePictureCallBack(uint32_t ulValue1, uint32_t ulValue2, uint32_t ulValue3,
                                      char *pcData);
    /* Words 0 (channel type) and 4 (second code) of the host record for a coder's media type:
     * 1 (1, 0), 2 (2, 1), 3 (3, 4), 4 (2, 3), any other (5, 4) with a log line. */
    static void ConvertMediaType2ChannelType(_tagMediaCoderInfo *pstInfo,
                                             _EN_MMV_MEDIATYPE enMediaType);

private:
    /* A volume setter: the device call, then the template's field := the value under the
     * service mutex, whatever the device answered. */
    int StoreVolume(const CMediaParserVolume *pMediaVolume,
                    int (CAudio::*pfnSet)(uint32_t, uint32_t) const,
                    uint16_t CMediaAudioVolume::*pusTemplate);
    /* A reference to the session with this id; empty, with the manager's log line (or "The
     * m_pSessionManager is not founded" without a manager), when there is none. */
    CMediaSessionRef AcquireSession(unsigned int uiSessionId) const;
    /* The same for a channel or stream operation (pszOp): the reference holds the session's
     * operation lock, so that the operations of several host threads on one session take
     * effect one after the other; empty with a line when the session is unknown, being
     * deleted, or busy (MediaSessionManager.h). */
    CMediaSessionRef AcquireSessionOp(unsigned int uiSessionId, const char *pszOp) const;
    /* The same for a pre-open or an open, after the wait for the deletions in the host callback
     * (WaitDeferredHangUps); a session whose own deletion is under way is refused at once,
     * without that wait. */
    CMediaSessionRef AcquireSessionOpAfterHangUps(unsigned int uiSessionId,
                                                  const char *pszOp) const;
    /* The video parameters of the session with this id (referenced by rSession), or the video
     * template's for id 0 and, with bTemplateOnUnknown, for an unknown id; else null. Logs
     * where they come from. Run under the service mutex. */
    CMediaVideoParams *VideoParamsOf(unsigned int uiSessionId, bool bTemplateOnUnknown,
                                     CMediaSessionRef &rSession);
    /* The service mutex of the service global, which guards the templates. Take it before a
     * session reference: a delete that holds it waits for the references. */
    static MediaMutex &ServiceMutex();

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
