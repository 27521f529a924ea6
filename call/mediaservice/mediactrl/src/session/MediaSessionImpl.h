#ifndef MEDIA_SESSION_IMPL_H_
#define MEDIA_SESSION_IMPL_H_

/* One media session: one call leg with an audio channel, a main video stream and a data
 * (auxiliary video) stream. It owns the parameters of the three, keeps their engine handles,
 * transport options, preview state, statistics and QoS history, and one adaptation facade.
 * The session manager creates, owns and deletes sessions (MediaSessionManager.h).
 *
 * Construction, destruction, copying, the parameter setters and the accessors take no lock;
 * m_Mutex guards the statistics saves, their readers and the request copies of the open and
 * update paths; m_OpLock makes the channel and stream operations of several host threads take
 * effect one after the other (MediaSessionLock.h). The session is large (six QoS
 * histories of 65535 entries): it lives on the heap. */

#include <stddef.h>
#include <stdint.h>

#include <atomic>
#include <string>

#include "MediaAudioParams.h"
#include "MediaHandleWord.h"
#include "MediaSessionLock.h"
#include "MediaVideoParams.h"
#include "media_mutex.h"
#include "media_service_types.h"
#include "strategy.h"

/* Entries of each QoS history. */
#define MEDIA_QOS_HISTORY_NUM 65535

/* The host's audio FEC setting of a session (m_uiAudioFec). */
constexpr uint32_t kAudioFecUnset = 0;
constexpr uint32_t kAudioFecOn = 1;
constexpr uint32_t kAudioFecOff = 2;

/* The end-of-call QoS snapshot taken from the last QoS sample that carries one. */
struct tagMEDIA_END_CALL_QOS {
    uint32_t auiSample[9];
    float fMos;
    uint32_t auiFigures[6];
    uint32_t uiPresent; /* a snapshot was taken */
    uint32_t auiBlock[11];
};

/* The audio switch word of a channel direction (_MEDIA_DIRECTION_E): 0 receive 0x3, 1 send
 * 0x30000, 2 both 0x30003, any other 0. */
uint32_t MediaAudioDirSwitch(uint32_t enDir);

/* An address a channel or stream may use: a text other than "0.0.0.0" and an RTP port. */
bool MediaTransAddrUsable(const CMediaTransAddr &rAddr);
/* True, with an error line, when SRTP is asked for (bSrtp) without suite 1 or 2, or without a
 * key of the suite's length for a side that opens (bSend, bRecv): that side's media could not
 * be protected and would not go out. */
bool MediaSrtpLacksKeys(uint32_t bSrtp, const CMediaSrtpInfo &rInfo, bool bSend, bool bRecv);

class CAudio;
class CVideo;
/* The service's audio, main video and data video control objects; null without a service. */
CAudio *MediaSessionAudio();
CVideo *MediaSessionVideo();
CVideo *MediaSessionData();

/* Copies the text of a field of srcSize bytes (terminated or not) into a field of dstSize
 * bytes: at most dstSize - 1 characters and a terminator; nothing is read or written outside
 * either field. */
void MediaSessionCopyText(char *pDst, size_t dstSize, const char *pSrc, size_t srcSize);

class CMediaSession {
public:
    CMediaSession();
    /* Logs, clears the handles without closing anything, runs the audio and video post-close
     * and the sub-tunnel ends, and releases the parameters and the facade. */
    virtual ~CMediaSession();

    virtual void *GetAudioHandle();
    virtual void SetAudioHandle(void *pHandle);
    virtual CMediaAudioParams *GetAudioParamsPtr();
    /* The setters replace the parameters by a copy of the given object; a null object is
     * logged and the current parameters stay. The audio copy starts unmuted. */
    virtual void SetAudioParams(const CMediaAudioParams *pAudioParams);
    virtual void *GetVideoHandle();
    virtual void SetVideoHandle(void *pHandle);
    virtual CMediaVideoParams *GetVideoParamsPtr();
    virtual void SetVideoParams(const CMediaVideoParams *pVideoParams);
    virtual void *GetDataHandle();
    virtual void SetDataHandle(void *pHandle);
    virtual CMediaVideoParams *GetDataParamsPtr();
    virtual void SetDataParams(const CMediaVideoParams *pDataParams);
    virtual uint32_t GetAudioTransOption();
    /* Direction 0 receive 0x3, 1 send 0x30000, 2 both 0x30003, any other 0. */
    virtual void SetAudioTransOption(_MEDIA_DIRECTION_E enDir);
    virtual uint32_t GetVideoTransOption();
    /* Direction 0 receive 2, 1 send 1, 2 both 3, any other 0. */
    virtual void SetVideoTransOption(_MEDIA_DIRECTION_E enDir);

    /* A copy gets new parameters equal to the source's and a facade of its own; ids, handles,
     * options, preview and QoS state are the defaults (copy) or stay (assignment). */
    CMediaSession(const CMediaSession &rSession);
    CMediaSession &operator=(const CMediaSession &rSession);

    /* Address checks and conversions between the host's records and the parameters
     * (MediaSessionConvert.cpp). Host texts are read within their fields. */
    uint32_t CheckIpAddrParam(const _MEDIA_NET_ADDR_S *pstAddr);
    uint32_t IsIpAddrChange(const CMediaTransAddr *pMediaTransAddr,
                            const _MEDIA_NET_ADDR_S *pstAddr);
    void ConverNetAddrToCMediaTransAddr(const _MEDIA_NET_ADDR_S *pstAddr,
                                        CMediaTransAddr &rMediaTransAddr);
    void ConverCMediaTransAddrToNetAddr(const CMediaTransAddr &rMediaTransAddr,
                                        _MEDIA_NET_ADDR_S *pstAddr);
    void ConvertAudioDirectionToSwitch(uint32_t enDir, uint32_t &uiSwitch);
    void ConvertAudioStreamDirectionToSwitch(uint32_t enDir, uint32_t &uiSwitch);
    /* 0 when the remote address is refused (the rest is copied before it); 1 otherwise. */
    uint32_t CopyAudioTransParamsEx(const tagMEDIA_STREAM_PARAMS *pstStream,
                                    CMediaAudioTrans *pTrans);
    void CopyAudioTransParams(const tagMEDIA_CHAN_PARAMS *pstChan, CMediaAudioTrans *pTrans);
    uint32_t CopyVideoTransParams(const tagMEDIA_STREAM_PARAMS *pstStream,
                                  CMediaVideoParams *pVideoParams);
    /* Coder-state words A (m_uiReserved1) and B (m_uiReserved2): channel direction 0 writes B,
     * 1 A, 2 both; stream direction 0 writes B, 1 A; others nothing. */
    void SetAudioCoderState(uint32_t enChanDir, uint32_t uiValue, CMediaAudioParams *pAudioParams);
    void SetAudioCoderStateEx(uint32_t enStreamDir, uint32_t uiValue,
                              CMediaAudioParams *pAudioParams);
    /* Audio: 1 always; video and data: 0; other types 0 with an error line. */
    uint32_t IsNeedRestartChannel(const tagMEDIA_CHAN_PARAMS *pstChan);
    uint32_t IsNeedRestartVideoChannel(const tagMEDIA_CHAN_PARAMS *pstChan);
    uint32_t IsNeedRestartSecondVideoChannel(const tagMEDIA_CHAN_PARAMS *pstChan);

    /* Codec names, copies and change checks (MediaSessionCodec.cpp). */
    void GetAudioCodecName_Pt_SampleRate(uint32_t enType, uint32_t *puiPt, uint32_t *puiSampleRate,
                                         std::string &strName);
    uint32_t GetAudioProtoTypeByName(const std::string &strName);
    void GetVideoCodecNameAndPt(uint32_t enType, uint32_t *puiPt, uint32_t uiFormat,
                                std::string &strName);
    void CopyAudioCodecParams(const tagMEDIA_AUDIO_CHAN_PARAMS *pstCodec, uint32_t uiBitRate,
                              CMediaAudioCodec *pCodec);
    void CopyAudioCodecParams(const tagMEDIA_AUDIO_STREAM_PARAMS *pstCodec, uint32_t uiBitRate,
                              CMediaAudioCodec *pCodec);
    /* True, with a line naming pszOp and the reason, when the audio service cannot run the
     * codec of a request's audio part as it asks (MediaAudioCodecPlan.h, and the service's
     * codec list when it gives one): the request is then refused before anything is taken. */
    bool AudioCodecRefused(const tagMEDIA_AUDIO_CHAN_PARAMS &rstCodec, const char *pszOp);
    bool AudioCodecRefused(const tagMEDIA_AUDIO_STREAM_PARAMS &rstCodec, const char *pszOp);
    /* True, with a line "<pszOp> refused: <why>", when the session would not run the channel
     * record (MediaSessionChanCheck.cpp): its codec (AudioCodecRefused), a direction that names
     * no side, telephone events on the audio's payload type or above 127, a far end it names
     * that cannot be sent to ("0.0.0.0", port 0). bOpens: the request opens the channel (an
     * open, an update that restarts it), which also needs a far end, a local address, the keys
     * when it asks for SRTP, and the pair's far end when another session's call runs on it.
     * Checked before the request takes anything. */
    bool AudioChannelRefused(const tagMEDIA_CHAN_PARAMS &rstChan, const char *pszOp, bool bOpens);
    /* Whether an update with this record restarts the open channel: it names a far end other
     * than the one the session has. */
    bool AudioUpdateRestarts(const tagMEDIA_CHAN_PARAMS &rstChan);
    /* The codec name a side reports (bSend: the encoder's): the one it opened with while it is
     * open, else the one stored for its next open. */
    std::string AudioCodecReported(bool bSend);
    void CopyVideoEncoderParams(const tagMEDIA_VIDEO_STREAM_PARAMS *pstVideo, uint32_t uiBitRate,
                                CMediaVideoCodec *pEncoder);
    /* At most MEDIA_DEC_PT_NUM payload-type entries are taken; a larger count is cut and
     * logged. */
    void CopyVideoDecoderParams(const tagMEDIA_VIDEO_STREAM_PARAMS *pstVideo, uint32_t uiBitRate,
                                CMediaVideoCodec *pDecoder);
    uint32_t IsAudioCodecChange(const CMediaAudioCodec *pOld, const CMediaAudioCodec *pNew);
    uint32_t IsSessionAudioCodecParamChange(const CMediaAudioParams *pOld,
                                            const CMediaAudioParams *pNew);
    uint32_t IsVideoCodecFrameChange(const CMediaVideoCodec *pOld, const CMediaVideoCodec *pNew);
    uint32_t IsVideoCodecKeyParamsChange(const CMediaVideoCodec *pOld,
                                         const CMediaVideoCodec *pNew);

    /* SRTP keys (MediaSessionSrtp.cpp). CMediaSrtpInfo's send side is the local copy, its
     * receive side the remote copy; each side's params are {MKI length, MKI value, changed}.
     * SetCryptoInfo: 0 stored; 1 refused (medium other than audio and video, crypto type
     * other than 2, suite other than 1 and 2, key length 0 or above 64), nothing stored. */
    uint32_t SetCryptoInfo(uint32_t enMediaType, uint32_t enDir, uint8_t ucUnused,
                           const _MEDIA_CRYPTO_PARAMS *pstCrypto);
    uint32_t SetAudioCryptoInfo(uint32_t enDir, uint8_t ucUnused,
                                const _MEDIA_CRYPTO_PARAMS *pstCrypto);
    uint32_t SetVideoCryptoInfo(uint32_t enDir, uint8_t ucUnused,
                                const _MEDIA_CRYPTO_PARAMS *pstCrypto);
    void CopySrtpCryptoInfo(const _MEDIA_CRYPTO_PARAMS *pstCrypto, uint32_t enDir,
                            uint32_t enMediaType, CMediaSrtpInfo *pInfo);
    /* Direction 2 compares each side with its own copy. */
    uint32_t IsSrtpCryptoInfoChange(const _MEDIA_CRYPTO_PARAMS *pstCrypto, uint32_t enDir,
                                    const CMediaSrtpInfo *pInfo);
    uint32_t IsNeedToUpdCryptoFlag(uint32_t uiChanged, uint32_t bIsCryptoEnabled);
    uint32_t IsMediaChanSrtpInfoChanged(uint32_t enMediaType, uint32_t enDir);
    void getAudioSrtpParamsSuite(tagMMASRTPPARAMS *pstSrtp);
    void GetVideoSrtpParamsSuite(tagMMVSRTPPARAMS *pstSrtp);
    bool setAudioSrtpParams();
    uint32_t SetVideoSrtpParams(uint32_t bSilde);
    void DisableAudioSrtp(uint32_t uiSwitch);
    /* The sides of uiSwitch (0x30000 send, 3 receive) whose SRTP DisableAudioSrtp turns off. */
    uint32_t AudioSrtpSidesOn(uint32_t uiSwitch) const;
    uint32_t ClearVideoSrtpParams(uint32_t bSilde);

    /* The audio channel (MediaSessionAudioChan.cpp). Results: 0, -1 (no control object,
     * parameters or handle, or a refused transport), or the failing call's. The opened-media
     * mask's audio bit follows the handle. */
    int OpenAudio(uint32_t uiSwitch);
    /* A start of the send side without a record sends {1, the send SSRC range start}. */
    int StartAudio(uint32_t uiSwitch, const tagMEDIA_S_UP_AUDIO_STREAM_INFO *pstInfo);
    int StopAudio(uint32_t uiSwitch);
    int CloseAudio(uint32_t uiSwitch);
    /* Stop, close, open and start of an open channel, each after the one before it worked;
     * the first failure. Without a channel nothing runs (0): the next open takes the settings. */
    /* Stops, closes and opens the sides of uiSwitch, then starts those of uiStart. */
    int RestartAudio(uint32_t uiSwitch, uint32_t uiStart);
    int MutePacket(uint32_t uiValue);
    /* The host's audio in-band FEC (bOn: both ways; off: neither): kept for every later open
     * of the session's channel, and posted to an open one at once. */
    void SetAudioFec(bool bOn);

    /* The main video stream (MediaSessionVideoStream.cpp). The video bit of the opened-media
     * mask follows the handle. OpenVideoStream goes on after a failed OpenVideo and gives its
     * result (or -1 when the processor level cannot be set); CloseVideoStream frees the handle
     * also after a failed stream close and gives the first failure. */
    int OpenVideoStream(const tagMEDIA_STREAM_PARAMS *pstStream);
    int OpenVideo();
    int CloseVideoStream();

    /* The hang-up: stops and closes the audio channel and the video stream the session still
     * has open (MediaSessionImpl.cpp). The deletion runs it before the session goes, and the
     * stop of the layer for every session. */
    void HangUp();
    /* The first deletion of the session claims its hang-up (true for that one): from then on
     * its channel and stream operations are refused, and a later deletion closes nothing. A
     * deletion asked for inside the host callback claims it for the hang-up thread, and gives
     * it back when that thread cannot take it. */
    bool ClaimHangUp();
    void UnclaimHangUp();
    bool HangUpClaimed() const;
    /* A close (pszOp) asked for inside a host callback (MediaHostCall.h) waits for the media
     * threads, which may have to join the calling thread or run after it: refused, with a line
     * naming the thread. True when refused. */
    bool CloseRefusedInCallback(const char *pszOp) const;

    /* The adaptation strategy's link (MediaSessionStrategy.cpp). */
    uint32_t MediaSessionRegisterStragyCb();
    /* The strategy's callback; pObj is the session, reached through its manager's reference. */
    static void MediaSessionStrategyCbProcess(void *pObj, uint32_t ulCbType,
                                              tagSTRATEGY_CB_MSG_INFO *pstMsg);
    uint32_t MediaSessionSetStrategyParams(const tagMEDIA_STREAM_PARAMS *pstChanParam);
    int MediaSessionGetVideoResolutionTable(tagVideoResolutionTbl *pstStrategyParams);
    /* More than MEDIA_UP_STREAM_NUM requests are refused with 1. */
    uint32_t MediaSessionSetAllUpStream(const tagMEDIA_S_UP_STREAM_INFO *pstSvcReqTable);
    uint32_t MediaSessionSetAllDownStream(tagMEDIA_S_DOWN_STREAM_INFO *pstSvcDownStream);
    void MediaSessionSetAllUpStreamBitrate(uint32_t ulBitrate);
    void MediaSessionSetAllDownStreamBitrate(uint32_t ulBitrate);
    int MediaSessionRegisterStrategyCallback(MEDIA_PFN_STRATEGY_CALLBACK pfnCallBack);
    /* The video service's second callback: events 31 and 32 carry bandwidths. */
    static int MediaSessionProcessVideoCb(void *hHandle, uint32_t uiEventId, void *pUserData,
                                          void *pvParam, uint32_t uiDataLen);
    int MediaSessionSetCPULevel();

    /* Addresses and tunnels (MediaSessionAddr.cpp). */
    int GetLocalAddr(uint32_t enMediaType, _MEDIA_NET_ADDR_S *pstAddr);
    int SetAudioRemoteAddr();
    int SetPxtTunnelForDataconf(uint32_t enAction);

    /* Channel and stream requests (MediaSessionRequests.cpp). A medium an operation does not
     * support gives 1 for open, start and update, 0 for close and stop. */
    int OpenChannel(const tagMEDIA_CHAN_PARAMS *pstChan);
    int CloseChannel(uint32_t enMediaType, uint32_t enDir);
    int StartChannel(uint32_t enMediaType, uint32_t enDir);
    int StopChannel(uint32_t enMediaType, uint32_t enDir, uint32_t uiUnused);
    int UpdateChannel(const tagMEDIA_CHAN_PARAMS *pstChan);
    int OpenAudioChannel(const tagMEDIA_CHAN_PARAMS *pstChan);
    int CloseAudioChannel(uint32_t enDir);
    int StartAudioChannel(uint32_t enDir);
    int StopAudioChannel(uint32_t enDir);
    /* -1 when the relay port changed while no channel is open; else the restart's failure. */
    int UpdateAudioChannel(const tagMEDIA_CHAN_PARAMS *pstChan);
    int OpenAudioStream(const tagMEDIA_STREAM_PARAMS *pstStream);
    int CloseAudioStream();
    int UpdataAudioStream(const tagMEDIA_S_SVC_STREAM *pstSvc);
    /* Audio (0) and main video (1); others 1 for open, 0 for close. */
    int OpenStream(const tagMEDIA_STREAM_PARAMS *pstStream);
    int CloseStream(uint32_t enMediaType);

    /* QoS history (MediaSessionQos.cpp). The series keep the newest MEDIA_QOS_HISTORY_NUM
     * samples as a ring (sample i at i % MEDIA_QOS_HISTORY_NUM); m_ulQosNum counts every
     * sample of the call. Averages are summed in 64 bits over at most the samples the ring
     * still holds. The seven figures: MOS, loss, network loss, jitter, delay, second loss
     * figure, covered seconds (5 per sample). */
    void SessionSaveQosInfoParam(const void *pvParam);
    void SessionCountQosParam(uint32_t uiNum, uint32_t uiEnd, float &fMos, uint32_t &uiLost,
                              uint32_t &uiNetLost, uint32_t &uiJitter, uint32_t &uiDelay,
                              uint32_t &uiRtpLost, uint32_t &uiTime);
    void SessionGetQosParam(float &fMos, uint32_t &uiLost, uint32_t &uiNetLost, uint32_t &uiJitter,
                            uint32_t &uiDelay, uint32_t &uiRtpLost, uint32_t &uiTime);
    /* -1 when no abnormal-period length is known or it exceeds the samples; else 0, with
     * *puiNotify 1 when an abnormal period has just ended (its averages in the outputs). */
    int SessionGetQosInfoParam(uint32_t *puiNotify, float &fMos, uint32_t &uiLost,
                               uint32_t &uiNetLost, uint32_t &uiJitter, uint32_t &uiDelay,
                               uint32_t &uiRtpLost, uint32_t &uiTime);
    void SessionCheckQosNotifyByEndcall(float &fMos, uint32_t &uiLost, uint32_t &uiNetLost,
                                        uint32_t &uiJitter, uint32_t &uiDelay, uint32_t &uiRtpLost,
                                        uint32_t &uiTime, uint32_t *puiNeedNotify);
    /* Whole-call averages into p1-p6 and p12; with an end-of-call snapshot the rest from it
     * (p18 receives the 44-byte block, p19 the peak). */
    void SessionGetQosParamByEndcall(float &p1, uint32_t &p2, uint32_t &p3, uint32_t &p4,
                                     uint32_t &p5, uint32_t &p6, uint32_t &p7, uint32_t &p8,
                                     uint32_t &p9, uint32_t &p10, float &p11, uint32_t &p12,
                                     uint32_t &p13, uint32_t &p14, uint32_t &p15, uint32_t &p16,
                                     uint32_t &p17, void *p18, uint32_t &p19);

    /* Queries and per-session settings (MediaSessionQuery.cpp). */
    int GetRealTimeInfo(tagMEDIA_REALTIME_INFO *pstInfo);
    void GetAudioRealTimeInfo(tagMEDIA_REALTIME_INFO *pstInfo);
    void GetVideoRealTimeInfo(tagMEDIA_REALTIME_INFO *pstInfo);
    int GetChannelInfo(tagMEDIA_CHAN_INFO *pstInfo);
    void GetAudioChannelInfo(tagMEDIA_CHAN_INFO *pstInfo);
    void GetVideoChannelInfo(tagMEDIA_CHAN_INFO *pstInfo);
    int GetVideoTmmbrBuffer(uint32_t *puiVideoTmmbrBWBuffer);
    int SetMixingAudio(uint32_t uiMixing);
    uint32_t GetMixingAudio();
    void SetPreviewType(uint32_t uiPreviewType);
    int SetAudioDownANR(uint32_t uiSwitch);
    int ShareBGM(uint32_t uiSwitch);
    int ResetOutputDevice();
    int SetTmmbr(_MEDIA_CHANNEL_TYPE_E enMediaType, uint32_t uiBandWidth);
    int SetCabacEncoderEx(uint32_t bSilde, uint32_t uiSwitch);
    int SetFaceBeauty(uint32_t uiLevel);
    int UpdateLocalAddr(const char *pszLocalAddr, int iLength);

    /* Saves of the services' statistics events (MediaSessionSaves.cpp); each takes the event
     * record and writes under m_Mutex. Texts are read and written within their fields. */
    void SessionSaveNetParam(const void *pvParam);
    void SessionSaveMosParam(const void *pvParam);
    void SessionSaveCodecParam(const void *pvParam);
    void SessionSaveAudioParams(const void *pvParam);
    void SessionSaveVideoRTParam(const void *pvParam);
    void SessionSaveSecondVideoRTParam(const void *pvParam);
    void SessionSaveSvcVideoRTParam(const void *pvParam);
    void SessionSaveVideoTmmbrBandWidth(const void *pvParam);
    void SessionModifyVideoMaxSendBr(uint32_t uiBitRate);

    CMediaVideoParams *m_pVideoParams; /* owned; never null */
    uint32_t m_ulSessionId;            /* given by the session manager; 0 until then */
    Strategy *m_pStrategy;             /* owned */
    std::string m_strAudioCodecName;
    float m_fMos;
    uint32_t m_uiNetInfo0;
    uint32_t m_uiNetInfo2;
    uint32_t m_uiNetInfo3;
    float m_fQosMos;
    uint32_t m_iQosLost;
    uint32_t m_iQosNetLost;
    uint32_t m_iQosJitter;
    uint32_t m_iQosDelay;
    uint32_t m_ulQosNum;
    uint32_t m_ulListabnormityTime;
    uint32_t m_uiQosPeak;
    float m_fMosHistory[MEDIA_QOS_HISTORY_NUM];
    uint32_t m_uiMosAbnormalCount;
    uint32_t m_uiLostHistory[MEDIA_QOS_HISTORY_NUM];
    uint32_t m_uiLostAbnormalCount;
    uint32_t m_uiNetLostHistory[MEDIA_QOS_HISTORY_NUM];
    uint32_t m_uiNetLostAbnormalCount;
    uint32_t m_uiJitterHistory[MEDIA_QOS_HISTORY_NUM];
    uint32_t m_uiJitterAbnormalCount;
    uint32_t m_uiDelayHistory[MEDIA_QOS_HISTORY_NUM];
    uint32_t m_uiDelayAbnormalCount;
    uint32_t m_uiRtpLostHistory[MEDIA_QOS_HISTORY_NUM];
    uint32_t m_uiRtpLostAbnormalCount;
    tagMEDIA_END_CALL_QOS m_stEndCallQos;
    void *m_pAudioHandle;
    void *m_pVideoHandle;
    void *m_pDataHandle;
    CMediaAudioParams *m_pAudioParams; /* owned; never null */
    CMediaVideoParams *m_pDataParams;  /* owned; never null */
    uint32_t m_uiAudioPreviewState;    /* 0 none, 1 off, 2 requested, 3 running */
    uint32_t m_uiVideoPreviewState;
    uint32_t m_uiDataPreviewState;
    uint32_t m_uiAudioTransOption; /* 0x3, 0x30000, 0x30003 or 0 */
    uint32_t m_uiVideoTransOption; /* 1 send, 2 receive, 3 both, 0 none */
    uint32_t m_uiDataTransOption;  /* as the video one; nothing sets it */
    uint32_t m_uiMixingAudio;
    uint32_t m_uiRecordType; /* the last recording's type; 0 at construction */
    /* ENUM_MEDIA_TYPE bits of the media open; written under m_OpLock, read by the manager for
     * other sessions. */
    std::atomic<uint32_t> m_uiOpenedMediaMask;
    uint32_t m_uiPreviewType;
    /* The host's audio FEC: kAudioFecUnset until MEDIA_StartAntiLossCaps (the service's own
     * default then), else on or off. */
    std::atomic<uint32_t> m_uiAudioFec;
    /* The codec names each audio side opened with (under m_Mutex), and the send side's codec
     * type: the settings for the running channel are judged by it, not by a codec an update
     * only stored. */
    std::string m_strSendCodecOnWire;
    std::string m_strRecvCodecOnWire;
    int32_t m_iSendCodecTypeOnWire = -1;
    /* The sides of the audio channel the host started and has not stopped or closed since
     * (switch bits 0x3 receive, 0x30000 send): an address change restarts them as they were. */
    std::atomic<uint32_t> m_uiAudioStartedSides{0};
    MediaMutex m_Mutex;
    MEDIA_PFN_STRATEGY_CALLBACK m_pfnStrategyCallBack;
    /* Serialises the channel and stream operations (MediaSessionLock.h); taken through the
     * manager's AcquireSessionForOp. */
    CMediaSessionLock m_OpLock;
    std::atomic<bool> m_bHangUpClaimed;

private:
    /* Construction step 1: every member but the owned objects at its initial value. */
    void InitMembers();
    /* Parameters (audio, video, data) and the facade, made in construction order. */
    void CreateOwned();
    void DeleteOwned();
    /* The medium's address after the host's address change moved its pair there. */
    void TakeMovedAddr(const char *pszLocalAddr, CMediaTransAddr *pAddr);
};

#endif
