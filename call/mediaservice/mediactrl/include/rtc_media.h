#ifndef RTC_MEDIA_H_
#define RTC_MEDIA_H_

#ifndef __cplusplus
#error "rtc_media.h is a C++ header"
#endif

/* The RTC media layer of libZEV_Media: the classes through which a host drives the audio engine
 * (libZEV-Audio) and the video engine (libZEV-Video) directly, beside the MEDIA_ functions.
 *
 * Results are 0 for success and -1 for failure unless an operation says otherwise; the count
 * and name queries of CRTCAudio answer 2 while the engine has not started.
 *
 * One audio engine runs per process. RTCLoadAudio starts it, unless the audio service runs it
 * already (MEDIA_Init came first): the layer then shares the service's engine, leaves its
 * notification callback in place and never stops it. The engine refuses a MEDIA_Init after
 * RTCLoadAudio, so a host that uses both calls MEDIA_Init first.
 *
 * A stream open requested on another thread than the media audio thread ("nuv_media") is
 * posted there as message 139 (message 140 carries an _AudioCaps for the streams); a posted
 * message runs only for an object that still exists when the thread gets to it.
 *
 * No packet of this layer reaches the network. It has no socket pair of its own and none a host
 * can give it (the calls that open the pairs stay inside the library): a video stream's empty
 * packets go nowhere (CRTCVideo::SendEmptyPacket logs that once per object), an audio stream's
 * send transport drops what the engine hands it, and a down stream's engine hooks only log. A
 * call's RTP and RTCP go through the MEDIA_ functions (nuv_media_api.h): MEDIA_GetLocalAddr
 * binds each medium's pair and the opens send toward the far end. */

#include <pthread.h>
#include <stddef.h>
#include <stdint.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>

#include "media_mutex.h"
#include "media_service_types.h"
#include "zev_audio.h"
#include "zev_media_export.h"
#include "zev_video.h"

struct tagMSG_S_Block;
struct tagOSAK_S_Sem;

/* ---- Global settings ---------------------------------------------------------------------- */

/* The host's log settings (SetMediaLogParams). 300 bytes on every target. */
typedef struct _tagMediaFullLogInfo {
    char szLogPath[256];     /* log folder, zero-terminated; may be empty */
    uint32_t iAudioLogLevel; /* audio engine log level, 0 to 12 */
    uint32_t iAudioMaxSize;  /* audio engine log size in KiB */
    int8_t iAudioTrace;      /* audio engine trace switch (widened with its sign) */
    uint8_t aucReserved1[3];
    uint32_t iVideoLogLevel; /* video engine log level */
    uint32_t iVideoMaxSize;  /* video engine log size in MiB */
    uint32_t uiLogSwitch;    /* 0 closes the "RTCMedia" log; otherwise opens or updates it */
    uint32_t auiReserved2[2];
    uint8_t ucLogLevel; /* print level of the "RTCMedia" log, 0 to 3 (above 3: 0) */
    uint8_t aucReserved3[3];
    uint32_t uiLogMaxSizeKB; /* size limit of the log file */
    uint32_t uiLogFileCount; /* log files kept */
} _tagMediaFullLogInfo;

/* An event of the audio engine as the layer hands it on: event id (_EN_MMA_EVENT), a handle
 * (null), the event's data and its length. The data lives for the call only. */
typedef void (*RTC_PFN_AUDIO_EVENT)(uint32_t uiEventId, void *pHandle, void *pData,
                                    uint32_t uiLength);

/* The audio engine's start record of the layer. 572 bytes on armhf, 576 on 64-bit builds. */
typedef struct tagRTC_AUDIO_INITPARAMS {
    uint32_t uiReserved1;
    char szDeviceName[32];
    uint32_t iAudioLogLevel; /* engine log level */
    uint32_t iAudioMaxSize;  /* engine log size in KiB */
    int32_t iAudioTrace;     /* engine trace switch */
    uint32_t auiReserved2[2];
    char szEngineLogPath[256]; /* log folder, ending in "/" when not empty */
    uint8_t aucReserved3[256];
    RTC_PFN_AUDIO_EVENT pfnEventCallback; /* the layer's audio event callback */
} tagRTC_AUDIO_INITPARAMS;

/* The video engine's start record of the layer. */
typedef struct tagRTCVINITPARAMS {
    const char *pcLogPath; /* log folder */
    uint32_t iVideoLogLevel;
    uint32_t iVideoMaxSize; /* MiB */
} tagRTCVINITPARAMS;

/* What the host callback would be given; no event of the layer reaches it so far. */
typedef struct _RtcCallBackParams _RtcCallBackParams;

typedef void (*RTC_PFN_MEDIA_CALLBACK)(void *pUser, _RtcCallBackParams *pstParams);

/* The host's notification callback and the engines' event entries. */
class ZEV_MEDIA_API CRTCMediaCallback {
public:
    /* The one instance, made on the first call. */
    static CRTCMediaCallback *GetMediaCallBackInstance();
    static void SetMediaCallback(RTC_PFN_MEDIA_CALLBACK pfnCallback, void *pUser);
    /* The audio engine's entry (the start record's event callback) and the video objects'.
     * Both take every event and do nothing with it. */
    static void OnAudioCallBack(uint32_t uiEventId, void *pHandle, void *pData, uint32_t uiLength);
    static void OnVideoCallBack(uint32_t uiEventId, void *pHandle, void *pData, uint32_t uiLength);

    static RTC_PFN_MEDIA_CALLBACK s_pfnMediaCallback;
    static void *s_pUserData;
};

class CRTCVideo;
class CRTCAudio;
class Strategy;

/* The RTC media object of one call: a video object, an audio object and an adaptation-strategy
 * facade, made in that order and released in that order. The host gets it by id from the
 * registry (CreateMediaObject, GetMediaObjectById) and uses the pointer without a lock:
 * deleting an object while another thread uses it is the host's to avoid. The layer's own
 * by-id calls (MediaSetAudioCaps) hold the object while they use it: DeleteMediaObject waits
 * for them (at most 5 s; an object still in use then is deleted by a later delete, of any id,
 * or by MEDIA_Uninit). */
class ZEV_MEDIA_API CMedia {
public:
    CMedia();
    virtual ~CMedia();

    CMedia(const CMedia &) = delete;
    CMedia &operator=(const CMedia &) = delete;

    /* Opens, updates or (uiLogSwitch 0) closes the "rtc_media.log" of the folder given, and
     * keeps the engines' log settings for the layer's start. 0 when the log is open and the
     * settings are kept; -1 otherwise, also after a close. Calls are serialised; a statement
     * that runs meanwhile on another thread finishes on the logger it found. */
    static int32_t SetMediaLogParams(_tagMediaFullLogInfo *pstLogInfo);

    /* Starts the layer: the audio engine (uiAudioEnable), the video engine (uiVideoEnable) and,
     * in every case, the media message threads. Set the log parameters first. */
    static void SetMediaGlobalConfigs(_MediaInit *pstMediaInit);
    /* Registry. Ids run from 1 to 0xFFFFFFFE and start over at 1, skipping ids in use; 0 and
     * 0xFFFFFFFF are never handed out. CreateMediaObject: 0 with the id written, -1.
     * DeleteMediaObject: 0 also for an unknown or zero id. */
    static int32_t CreateMediaObject(uint32_t &uiMediaId);
    static int32_t DeleteMediaObject(uint32_t uiMediaId);
    static CMedia *GetMediaObjectById(uint32_t uiMediaId);
    /* Capabilities. MediaSetAudioCaps: media id 0 (the record's first word) applies the
     * settings to the audio engine as a whole; -1 for a null record or an unknown id. */
    static int32_t MediaGetAudioCaps(_AudioCapsInfo *pstAudioCapsInfo);
    static int32_t MediaGetVideoCaps(_VideoCapsInfo *pstVideoCapsInfo);
    static int32_t MediaSetAudioCaps(const _AudioCaps *pstAudioCaps);

    /* Media type 1 opens the video stream (it stays open until the object is deleted), 0 an
     * audio stream; other types do nothing (0). */
    int32_t OpenStream(const tagMEDIA_STREAM_PARAMS *pstChanParam);
    /* Applies a video down-stream window table (direction 1); every other update does nothing.
     * 0, or -1 for a null record or a null window table. */
    int32_t UpdateStream(tagMEDIA_S_SVC_STREAM *pstMediaStream);
    /* Closes the audio streams (type 0); other types do nothing (0). */
    int32_t CloseStream(_MEDIA_CHANNEL_TYPE_E enMediaType);
    int32_t SetVideoCaptureInfo(const struct tagMEDIA_VIDEO_CAPTURE_INFO *pstCaptureInfo);
    int32_t SetVideoLclRenderInfo(const struct tagMEDIA_VIDEO_RENDER_INFO *pstRenderInfo);
    /* A copy of the active resolution table. */
    int32_t GetVideoResolutionTable(tagVideoResolutionTbl *pstStrategyParams);
    int32_t MediaSetAudioCapsByMediaId(const _AudioCaps *pstAudioCaps);

    CRTCVideo *m_pVideo;
    CRTCAudio *m_pAudio;
    Strategy *m_pStrategy;
};

/* The registry of media objects, made by CMediaGlobal's constructor and kept to the process's
 * end. It owns the registered objects. */
class ZEV_MEDIA_API CMediaManager {
public:
    CMediaManager();
    /* Deletes the objects still registered. */
    ~CMediaManager();

    CMediaManager(const CMediaManager &) = delete;
    CMediaManager &operator=(const CMediaManager &) = delete;

    /* Registers *ppMedia (made first when null) under the next free id and returns the id;
     * 0 when no id is free (the object is then deleted and *ppMedia cleared). */
    uint32_t CreatMedia(CMedia **ppMedia);
    void DeleteMedia(uint32_t uiMediaId);
    CMedia *GetMediaById(uint32_t uiMediaId);

    std::map<uint32_t, CMedia *> m_mapMedia;
    uint32_t m_uiMediaId; /* the last id handed out */
    MediaMutex m_Mutex;
};

/* ---- Audio -------------------------------------------------------------------------------- */

class CRTCAudioStreamMgr;

/* The audio half of the layer. The engine, the settings and the error history are process-wide
 * (static); each object has its streams. */
class ZEV_MEDIA_API CRTCAudio {
public:
    CRTCAudio();
    /* Closes and deletes the object's streams. Waits for a posted operation of this object that
     * runs meanwhile on the audio thread; one that has not started yet is dropped. */
    virtual ~CRTCAudio();

    CRTCAudio(const CRTCAudio &) = delete;
    CRTCAudio &operator=(const CRTCAudio &) = delete;

    /* Engine. All return 0; a failed start leaves the layer not started. */
    static int32_t RTCLoadAudio(const tagRTC_AUDIO_INITPARAMS *pstInitParams);
    static int32_t RTCAudioInit(const tagRTC_AUDIO_INITPARAMS *pstInitParams);
    static int32_t RTCAudioSetZEVLog(uint32_t uiLevel, uint32_t uiSizeKB);
    static int32_t RTCAudioSetZEVTrace(int32_t iSwitch);

    /* Capabilities. Device types: 1 input (microphone), 0x1000 output (speaker). The lists
     * written into _AudioCapsInfo belong to the caller: device lists are released with
     * OSAK_MemFreeD, the codec list with delete[]. */
    static int32_t RTCAudioGetNumCodecs(uint32_t *puiNumCodecs);
    static void RTCAudioGetCodecsCaps(_AudioCapsInfo *pstInfo);
    static int32_t RTCAudioGetNumOfDevices(unsigned long ulType, uint32_t *puiNumOfDevices);
    static int32_t RTCAudioGetDeviceName(uint32_t uiType, uint32_t uiIndex, char *pszDeviceName,
                                         uint32_t uiSize);
    static void RTCAudioGetDeviceCapsByType(uint32_t uiType, _AudioCapsInfo *pstInfo);
    static int32_t RTCAudioGetAudioCaps(_AudioCapsInfo *pstInfo);

    /* Settings of the engine as a whole (session id 0) or of channel 0 (local volume). */
    static int32_t RTCAudioSetGlobalAudioCaps(const _AudioCaps *pstCaps);
    static int32_t RTCAudioModifyDevice(const _AudioCaps *pstCaps);
    static void RTCAudioModifyDeviceOption(const _AudioCaps *pstCaps);
    /* Does nothing: choosing a device changes nothing in the engine. */
    static int32_t RTCAudioModifyDeviceName(char *pszInputName, char *pszOutputName);
    static int32_t RTCAudioSetGlobalVolumeInfo(const _AudioCaps *pstCaps);
    static void RTCAudioSetLocalVolumeInfo(const _AudioCaps *pstCaps);
    static int32_t RTCAudioSetAudioRoute(int32_t iRoute);

    /* The handler of messages 139 (open a stream) and 140 (apply an _AudioCaps) on the audio
     * thread: the message data is the target object's address, then a copy of the record. */
    static void ProcessOSAKMsg(tagMSG_S_Block *pstMsg);

    /* Streams of this object. An open requested on another thread than the audio thread is
     * posted there: 0 once posted, -1 when it could not be. An open whose codec the layer
     * cannot run (a protocol type other than 14, Opus, and 12, AAC-LD, which the engine does
     * not carry; Opus at a rate other than 8, 12, 16, 24 and 48 kHz, or in packets other than
     * 20, 40 or 60 ms) is refused at once (-1, a line, the current coder kept). The record's
     * sample rate is in kHz (8000 or more: Hz); its bandwidth (kbit/s) is Opus's bit rate
     * within the range its table gives at that rate (0: the table's default). An
     * announcement (update) takes
     * effect after the opens this object posted before it: it waits for them (at most 5 s;
     * -1 when one is still queued then). It answers -1, with a log line and no channel left,
     * for a null record and for a stream whose codec the engine cannot take (no current
     * coder, a protocol type other than 12 and 14, a codec or rate the engine refuses). */
    int32_t RTCAudioOpenStream(const tagMEDIA_STREAM_PARAMS *pstChanParam);
    int32_t RTCAudioUpdateStream(tagMEDIA_S_SVC_STREAM *pstMediaStream);
    int32_t RTCAudioCloseStream();
    int32_t RTCAudioSetAudioCaps(const _AudioCaps *pstCaps);
    /* Posts message uiMsgId to sub-id uiSubId of "nuv_media" with this object's address and a
     * copy of the data. 0 posted, -1 not. */
    int32_t AudioSendAsynMsg(uint32_t uiMsgId, uint32_t uiParam2, uint32_t uiParam3,
                             const unsigned char *pucData, uint32_t uiLength, uint32_t uiSubId);

    /* The layer's audio event callback, from the start record. */
    static std::atomic<RTC_PFN_AUDIO_EVENT> s_CallBack;
    /* Bit 0: the engine has started. Bit 1: it is the audio service's, shared. */
    static std::atomic<uint32_t> s_bRTCAudioInited;
    /* The engine's codec count (2 until the start reads it). */
    static std::atomic<int32_t> s_iCodecCount;
    /* The microphone and speaker scales saved by a global mute. */
    static float s_fCurrentMicScale;
    static float s_fCurrentSpkScale;

private:
    CRTCAudioStreamMgr *m_pStreamMgr;
    /* Opens posted to the audio thread that have not run yet, under m_OpenMutex. */
    std::mutex m_OpenMutex;
    std::condition_variable m_OpenCond;
    uint32_t m_uiOpensQueued;
};

/* ---- Audio streams ------------------------------------------------------------------------ */

/* The codec settings of a stream record, shared by the streams made while it was current. */
class ZEV_MEDIA_API CRTCAudioCoder {
public:
    explicit CRTCAudioCoder(const tagMEDIA_STREAM_PARAMS *pstParams);
    ~CRTCAudioCoder();

    void InitParam(const tagMEDIA_STREAM_PARAMS *pstParams);
    /* Protocol type 12 gives "AAC_LD", 14 "opus"; any other writes nothing. */
    void GetAudioCodecName(uint32_t uiProtocolType, char *pszName, uint32_t uiSize) const;
    static void GetCodecPacketSize(int32_t iCodecType, uint32_t uiPacketTime, uint32_t uiSampleRate,
                                   _ZEV_CODEC_PARAMS_STRU *pstCodec);

    int32_t m_iCodecType; /* 3 Opus, 8 AAC-LD, 0 none */
    char m_szCodecName[32];
    uint32_t m_uiPayloadType;
    uint32_t m_uiSampleRate; /* Hz */
    uint32_t m_uiBitRate;    /* bit/s: Opus's from the record's bandwidth (kbit/s) */
    uint32_t m_uiPacketTime; /* ms */
};

/* One engine channel of a media object, per SSRC. */
class ZEV_MEDIA_API CRTCAudioStream {
public:
    CRTCAudioStream();
    virtual ~CRTCAudioStream();

    CRTCAudioStream(const CRTCAudioStream &) = delete;
    CRTCAudioStream &operator=(const CRTCAudioStream &) = delete;

    /* Sets the channel up and starts it: 0, or -1 when the engine cannot take the stream's codec
     * (no coder, a coder without codec, a codec or rate refused); no channel is left then. A
     * channel the engine could not create keeps the stream without one (0). */
    virtual int32_t UpdateStream() = 0;
    /* Stops and deletes the channel. */
    virtual int32_t CloseStream() = 0;
    virtual int32_t GetChannelId() = 0;

    /* Makes a coder of the record the current one, which the streams created afterwards take;
     * -1, the current coder kept, for a record CRTCAudio::RTCAudioOpenStream refuses. */
    static int32_t OpenStream(const tagMEDIA_STREAM_PARAMS *pstParams);
    /* The current coder (read and replaced under a lock of its own). */
    static std::shared_ptr<CRTCAudioCoder> GetCurrentCoder();

    static std::shared_ptr<CRTCAudioCoder> m_pRtcAudioCoder;
};

/* A receive channel. */
class ZEV_MEDIA_API CRTCAudioDownStream : public CRTCAudioStream {
public:
    CRTCAudioDownStream();
    ~CRTCAudioDownStream() override;

    int32_t UpdateStream() override;
    int32_t CloseStream() override;
    int32_t GetChannelId() override;

    void CreateCannel();
    void SetSendTransport();
    void EnableRTCP();
    /* 0 when the channel took the coder's codec, -1 otherwise. */
    int32_t SetDecoderCodec();
    void StartRecv();
    /* The channel's send transport: drops every packet. */
    static void AudioDecoderSendProc(void *pUser, int32_t iChannel, const void *pData,
                                     int32_t iLength, _ZEV_PACK_TYPE_ENUM enKind);

    int32_t m_iChannelId; /* -1 until created */
    std::shared_ptr<CRTCAudioCoder> m_pDecoder;
    uint32_t m_bSrtpMki; /* set: the close also disables the receive MKI */
};

/* A send channel. */
class ZEV_MEDIA_API CRTCAudioUpStream : public CRTCAudioStream {
public:
    CRTCAudioUpStream();
    ~CRTCAudioUpStream() override;

    int32_t UpdateStream() override;
    int32_t CloseStream() override;
    int32_t GetChannelId() override;

    void CreateCannel();
    void SetSendTransport();
    void EnableRTCP();
    /* 0 when the channel took the coder's codec, -1 otherwise. */
    int32_t SetEncoderCodec();
    void SetRedundantInfo();
    void StartSend();
    /* The channel's send transport: drops every packet. */
    static void AudioEncoderSendProc(void *pUser, int32_t iChannel, const void *pData,
                                     int32_t iLength, _ZEV_PACK_TYPE_ENUM enKind);

    int32_t m_iChannelId; /* -1 until created */
    std::shared_ptr<CRTCAudioCoder> m_pEncoder;
    uint32_t m_bSrtpMki; /* set: the close also disables the send MKI */
};

/* The streams of one media object by SSRC, and its last _AudioCaps. Its operations are
 * serialised by a lock of its own (the audio thread may apply settings meanwhile). */
class ZEV_MEDIA_API CRTCAudioStreamMgr {
public:
    CRTCAudioStreamMgr();
    /* Closes and deletes the streams left. */
    ~CRTCAudioStreamMgr();

    CRTCAudioStreamMgr(const CRTCAudioStreamMgr &) = delete;
    CRTCAudioStreamMgr &operator=(const CRTCAudioStreamMgr &) = delete;

    int32_t RTCAudioOpenStream(const tagMEDIA_STREAM_PARAMS *pstParams);
    int32_t RTCAudioUpdateStream(tagMEDIA_S_SVC_STREAM *pstMediaStream);
    /* Saves the record and applies its gains to every stream in SSRC order; -1 for a null
     * record or a stream without channel (the streams after it keep their gains). */
    int32_t RTCAudioSetAudioCaps(const _AudioCaps *pstCaps);
    /* Applies the saved gains to the stream of that SSRC; -1 when there is none. */
    int32_t RTCAudioSetAudioCaps(uint32_t uiSsrc);
    void RTCAudioSetAudioCapsEx(const _AudioCaps *pstCaps, int32_t iChannel);
    void RTCAudioSaveAudioCaps(const _AudioCaps *pstCaps);
    int32_t RTCAudioCloseStream();

    std::map<uint32_t, CRTCAudioStream *> m_mapStream; /* owned */
    _AudioCaps m_stAudioCaps;

private:
    std::recursive_mutex m_Mutex;
};

/* The engine's default codec record and encode mode for a codec whose name contains pszName:
 * 0 found, 1 not. The two names are the same lookup (each logs under its own name). */
ZEV_MEDIA_API int32_t GetDefaultEnCodecInfo(const char *pszName, _ZEV_CODEC_PARAMS_STRU *pstCodec,
                                            _ZEV_ENCODE_MODE_STRU *pstMode);
ZEV_MEDIA_API int32_t GetDefaultDeCodecInfo(const char *pszName, _ZEV_CODEC_PARAMS_STRU *pstCodec,
                                            _ZEV_ENCODE_MODE_STRU *pstMode);

/* The engine's start record from the layer's: version 6, the log folder as log and trace path,
 * the device name, and only the layer's Opus plug-in in codec slot 2. Returns 0. */
ZEV_MEDIA_API int32_t RTCAudioZEVParamsInit(_ZEV_INITPARAMS_STRU *pstZevParams,
                                            const tagRTC_AUDIO_INITPARAMS *pstInitParams);
/* The engine's notification callback: types 15, 18, 28 and 32 become events 8, 13, 38 and 40
 * of the layer's audio event callback, on the engine's thread. */
ZEV_MEDIA_API void RTCAudioNotifyFromZev(const _ZEV_NOTIFY_CALLBACK_STRU *pstNotify);
/* The engine's codec at an index ("OPUS16K" named "opus"). Returns 0. */
ZEV_MEDIA_API int32_t RTCAudioGetCodecCapsInfo(uint32_t uiIndex, _ZEV_CODEC_PARAMS_STRU *pstCodec);

/* ---- Audio common ------------------------------------------------------------------------- */

#define RTC_ZEV_ERR_SLOT_NUM 5
#define RTC_ZEV_ERR_SLOT_SIZE 2048

/* The history of failed engine calls: five text slots used in turn. */
class ZEV_MEDIA_API CRTCAudioCommon {
public:
    CRTCAudioCommon();
    ~CRTCAudioCommon();

    /* Records "<time> err>>name:ret(code)" with the engine's last error code; a result of 0
     * records nothing. Safe on any thread. */
    static void ZEVApiCallError(int32_t iResult, const char *pszName);

    static char s_ucZEVApiErrInfo[RTC_ZEV_ERR_SLOT_NUM][RTC_ZEV_ERR_SLOT_SIZE];
    static uint32_t s_uiZEVApiErrIndex;         /* running slot number; the slot is this mod 5 */
    static uint32_t s_bNotifyWhenCallZEVApiErr; /* 1 from the first recorded failure on */
};

/* ---- Video capture and render ------------------------------------------------------------ */

/* The capture source of the layer. Other values are kept and passed on as they are. */
enum tagMEDIA_VIDEO_CAPTURE_TYPE : uint32_t {
    MEDIA_VIDEO_CAPTURE_CAMERA = 0,
    MEDIA_VIDEO_CAPTURE_PICTURE = 1,
};

/* Capture settings (CMedia::SetVideoCaptureInfo). 276 bytes on every target. */
typedef struct tagMEDIA_VIDEO_CAPTURE_INFO {
    uint32_t uiParamMask; /* 0x1 index and id, 0x2 path, 0x4 rotation, 0x8 type */
    uint32_t uiCaptureId; /* camera index */
    uint32_t uiDeviceId;  /* camera device id, as GetCameraInfo reports it */
    uint8_t ucRotation;   /* 0..3: 0, 90, 180, 270 degrees; other values are degrees */
    char acPicturePath[256];
    tagMEDIA_VIDEO_CAPTURE_TYPE enCaptureType;
} tagMEDIA_VIDEO_CAPTURE_INFO;

/* Local render settings (CMedia::SetVideoLclRenderInfo). 268 bytes on armhf, 280 on 64-bit
 * builds (the window handle is pointer-sized). */
typedef struct tagMEDIA_VIDEO_RENDER_INFO {
    uint32_t uiParamMask; /* 0x1 window, 0x4 display mode, 0x8 start image, 0x10 mirror,
                             0x20 rotation, 0x40 device orientation */
    void *hWindow;
    uint8_t ucDisplayMode;
    uint8_t ucMirrorType; /* 0 none, 1 x mirror, 2 y mirror */
    uint8_t ucRotation;   /* 1..3: 90, 180, 270 degrees; others 0 */
    char acStartImage[256];
    uint8_t ucDevOrientation;
} tagMEDIA_VIDEO_RENDER_INFO;

/* The wanted capture size and rate. */
typedef struct tagCAPTURE_CAPABILITY {
    uint32_t uiWidth;
    uint32_t uiHeight;
    uint32_t uiFrameRate;
} tagCAPTURE_CAPABILITY;

/* What the picture reader found in a BMP file. */
typedef struct tagCAPTURE_BMP_INFO {
    uint32_t uiWidth;
    uint32_t uiHeight;
    uint32_t uiBitCount;
} tagCAPTURE_BMP_INFO;

/* Render settings of a remote stream. 20 bytes on armhf, 32 on 64-bit builds. */
typedef struct tagRTCV_RENDER_PARAM {
    uint32_t uiRenderType;
    void *hWindow;
    uint32_t uiDisplayMode;
    uint32_t uiMirrorType;
    uint32_t uiRotation;
} tagRTCV_RENDER_PARAM;

/* The local video source of a video object: one engine capture of a camera or of a picture
 * file. Driven from one thread (the video object's); a picture capture runs a feeder thread
 * ("RTCVActiveCapture") from StartCapture to StopCapture, which hands the picture to the engine
 * every 500 ms. While it runs, the settings may change on the driving thread: the feeder reads
 * the handle, the stop flag and the type atomically and the path under m_FeederMutex. Every
 * wait for the feeder's end is bounded (5 s, as a delete's): a feeder that has not ended by
 * then is logged and stays recorded, and the capture is not closed under it.
 *
 * The camera queries (GetCameraCount, GetCameraInfo, GetCameraCapability) and the picture
 * reader (VideoBmpReader, ReverseRGB888) are members too. */
class ZEV_MEDIA_API CRTCVideoCapture {
public:
    CRTCVideoCapture();
    /* Ends a feeder that still runs (the owner disables the capture first, which ends it); one
     * that has not ended within the bound is logged and waited for before the object goes. */
    ~CRTCVideoCapture();

    CRTCVideoCapture(const CRTCVideoCapture &) = delete;
    CRTCVideoCapture &operator=(const CRTCVideoCapture &) = delete;

    void SetCaptureCapability(tagCAPTURE_CAPABILITY *pstCaptureCap);
    int32_t SetCaptureInfo(const tagMEDIA_VIDEO_CAPTURE_INFO *pstCaptureInfo);
    int32_t GetCaptureInfo(tagMEDIA_VIDEO_CAPTURE_INFO *pstCaptureInfo);
    /* 1 when the new settings need a close and reopen, else 0. */
    int32_t ShouldCaptureRestart(const tagMEDIA_VIDEO_CAPTURE_INFO *pstCaptureInfo);

    int32_t EnableCapture();
    int32_t DisableCapture();
    /* Always 0: a failed open shows as a failed StartCapture. */
    int32_t OpenCapture();
    /* A camera that cannot be created turns the object into a picture capture (with no
     * engine capture until the next open). */
    int32_t OpenCameraCapture(ZEV_V_CAMERA_INFO *pstCameraInfo);
    int32_t OpenPictureCapture();
    int32_t StartCapture();
    /* Stops the engine capture and ends the feeder thread, whatever the type is by now: the
     * engine's result (0 for a camera), or -1 when the feeder has not ended within the bound. */
    int32_t StopCapture();
    /* Asks the feeder to end and waits for it at most uiWaitMs; joins it once it has ended.
     * True when no feeder is left. */
    bool EndFeeder(uint32_t uiWaitMs);
    int32_t CloseCapture();
    /* Applies the capability clamped (96..1920 x 96..1200, at most 20 fps); a running capture
     * that must grow is stopped and started again around it. */
    int32_t SetCaptureParam(ZEV_V_CAMERA_CAPABILITY *pstCapability);
    int32_t ConnectEncoder(ZEV_V_HANDLE hEncChannel);
    /* Register no frame hook: the engine call names none. */
    int32_t RegisterCaptureOutputCallback();
    int32_t DeRegisterCaptureOutputCallback();
    void PrintCaptureType(tagMEDIA_VIDEO_CAPTURE_TYPE enCaptureType);
    /* 500 ms for a picture capture, 33 ms for any other type. */
    void GetActiveCaptureTimeInterval(unsigned *puiInterval);
    /* The feeder thread's entry; the argument is the capture object. */
    static void *RTCVActiveCapture(void *pArg);

    /* The engine's camera count (its result; 0 is success). */
    static int32_t GetCameraCount(unsigned *puiCount);
    /* One camera: index, name, device id (see nuv_video_capture.h) and orientation. */
    static int32_t GetCameraInfo(uint32_t uiCameraId, _DeviceInfo *pDeviceInfo);
    /* The camera capability closest to the wanted size and rate: 1 written, 0 none. */
    int32_t GetCameraCapability(ZEV_V_CAMERA_CAPABILITY *pstCapability);

    /* Reads a bottom-up 24-bit BMP file (1..1920 x 1..1200; pixels from bfOffBits, rows padded
     * to 4 bytes): 0 with the info filled and, given a destination of at least
     * width x height x 3 bytes, the rows top-down unpadded in stored (B, G, R) order; -1 for a
     * file it refuses (the info is filled once width, height and bit count pass). */
    int32_t VideoBmpReader(const char *pcPath, uint8_t *pucDst, uint32_t uiDstLen,
                           tagCAPTURE_BMP_INFO *pstBmpInfo);
    /* Copies bottom-up rows of width x 3 bytes top-down; nothing for a null buffer, a zero side
     * or a destination shorter than width x height x 3. */
    void ReverseRGB888(uint8_t *pucDst, uint32_t uiDstLen, const uint8_t *pucSrc, uint32_t uiWidth,
                       uint32_t uiHeight);

    std::atomic<ZEV_V_HANDLE> m_hCapture;
    std::atomic<tagMEDIA_VIDEO_CAPTURE_TYPE> m_enCaptureType;
    uint32_t m_bCaptureStarted;
    uint32_t m_uiCaptureId;
    uint32_t m_uiDeviceId;
    uint32_t m_uiWidth;
    uint32_t m_uiHeight;
    uint32_t m_uiFrameRate;
    char m_acPicturePath[256]; /* written under m_FeederMutex */
    uint32_t m_uiRotation;
    ZEV_V_CAMERA_CAPABILITY m_stCapability;
    pthread_t m_hCaptureThread; /* 0 when no feeder runs */
    std::atomic<uint32_t> m_bStopThread;

private:
    /* Feeds the picture until the stop flag is set. */
    void FeedPicture();
    /* Waits one interval or until the stop flag is set; false on a stop. */
    bool WaitInterval(unsigned uiIntervalMs);
    /* The feeder's last act: the object is the joiner's from then on. */
    void MarkFeederEnded();

    std::mutex m_FeederMutex;
    std::condition_variable m_StopCv;
    bool m_bFeederEnded; /* under m_FeederMutex, announced through m_StopCv */
};

/* Shows one stream (a capture or a decoder) in one host window. Driven from one thread; takes
 * no lock. */
class ZEV_MEDIA_API CRTCVideoRender {
public:
    CRTCVideoRender();
    ~CRTCVideoRender();

    CRTCVideoRender(const CRTCVideoRender &) = delete;
    CRTCVideoRender &operator=(const CRTCVideoRender &) = delete;

    /* (Re)creates, attaches, configures and starts the render. 0 also when the render cannot
     * be created (none then exists); -1 when it cannot be attached or configured (it is
     * deleted); the engine's result when it cannot be started (it stays created). */
    int32_t EnableRender(void *hStream);
    /* Always 0; a render whose deletion fails is kept for the next call. */
    int32_t DisableRender(void *hStream);
    int32_t SetRenderInfo(const tagMEDIA_VIDEO_RENDER_INFO *pstRenderInfo);
    int32_t GetRenderInfo(tagMEDIA_VIDEO_RENDER_INFO *pstRenderInfo);
    /* 1 when the window differs from the current one, else 0. */
    int32_t ShouldRenderRestart(const tagMEDIA_VIDEO_RENDER_INFO *pstRenderInfo);
    /* 0, or 1 for a null record. */
    int32_t RTCSetVideoRenderParams(const tagRTCV_RENDER_PARAM *pstParam);
    void *getWindowHandle();
    /* Hands the start-image file to the engine: -1 without a render, a path or a readable
     * regular file of 1 to RTCV_MAX_START_IMAGE bytes. */
    int32_t SetStartImage();
    int32_t SetRenderParams();

    uint32_t m_uiRenderType;
    ZEV_V_HANDLE m_hRender;
    void *m_hWindow;
    uint32_t m_uiDisplayMode;
    uint32_t m_uiMirrorType;
    uint32_t m_uiRotation;
    uint32_t m_uiDevOrientation;
    char m_acStartImage[256];
    uint32_t m_bRenderStarted;
};

/* The largest start-image file: a BMP file of the largest picture the engine takes from the
 * layer (1920 x 1200) at 32 bits a pixel behind the longest standard header (138 bytes). */
#define RTCV_MAX_START_IMAGE (138u + 1920u * 1200u * 4u)

/* ---- Video object and down streams ------------------------------------------------------- */

#define RTCV_DOWN_STREAM_NUM 24 /* down-stream slots of a video object */
#define RTCV_PAYLOAD_NUM 18     /* payload types a video object keeps */

/* The hooks a down stream hands to the engine, in this order: the feedback encoder's packet
 * callback, the decoder's message callback, the local TMMBR registration (called once while the
 * coders are made; 0 success) and the decoder output hook. */
typedef struct tagRTCV_CALLBACK_FUNC {
    ZEV_V_PFN_PACKET pfnVideoSendProc;
    ZEV_V_PFN_MSG pfnNotifyFromZev;
    int32_t (*pfnRegisterLocalTmmbr)(void);
    ZEV_V_PFN_HOOK pfnSVCFrameCallback;
} tagRTCV_CALLBACK_FUNC;

/* One window of the host's table as a down stream takes it. 36 bytes on armhf, 40 on 64-bit
 * builds (the window handle is pointer-sized). */
typedef struct tagRTCV_DOWN_STREAM_PARAM {
    uint32_t uiSsrc;
    uint32_t uiWidth;
    uint32_t uiHeight;
    uint32_t uiSharpness;
    void *hWindow;
    uint32_t uiDisplayMode;
    uint32_t uiRotation; /* rotation code */
    uint32_t uiMirrorType;
    uint32_t uiMainUpStreamSsrc; /* local SSRC of the feedback encoder */
} tagRTCV_DOWN_STREAM_PARAM;

/* The video object's event callback (CRTCMediaCallback::OnVideoCallBack); nothing calls it. */
typedef void (*RTC_PFN_VIDEO_EVENT)(uint32_t uiEventId, void *pHandle, void *pData,
                                    uint32_t uiLength);

/* One remote stream of a video object, by SSRC (0: a free slot): an engine decoder, a feedback
 * encoder connected to it and a render into the host's window. Driven from the video thread. */
class ZEV_MEDIA_API CRTCVideoDownStream {
public:
    CRTCVideoDownStream();
    /* Releases the engine objects, then the render. */
    virtual ~CRTCVideoDownStream();

    CRTCVideoDownStream(const CRTCVideoDownStream &) = delete;
    CRTCVideoDownStream &operator=(const CRTCVideoDownStream &) = delete;

    /* 0, or 1 for a null record. */
    int32_t RTCSetDownStreamCallBackFunc(const tagRTCV_CALLBACK_FUNC *in_pfnCallBackFunc);
    /* Makes the coders of a new SSRC (a failed creation is undone and frees the slot), then
     * places the render in the window. 0 success, 1 failure. */
    int32_t RTCAddDownStream(const tagRTCV_DOWN_STREAM_PARAM *in_pDownStreamParam,
                             uint16_t usPayloadNum, const uint16_t *pusPayloadType);
    uint32_t GetSsrc();
    uint32_t IsDecStart();
    CRTCVideoRender *GetVideoRender();
    /* Does nothing (0): a later table refreshes a stream through RTCAddDownStream. */
    int32_t RTCUpdateDownStream();
    /* Releases the stream and frees the slot. 0. */
    int32_t RTCRemoveDownStream();
    int32_t CreateDownStreamCoder(int32_t iMainUpStreamSsrc, uint16_t usPayloadNum,
                                  const uint16_t *pusPayloadType);
    int32_t CreateRTPDecoder();
    int32_t EngineEncoderConnect(ZEV_V_HANDLE hEncChannel, ZEV_V_HANDLE hDecChannel);
    int32_t DecoderSetRtcpParams(ZEV_V_HANDLE hDecChannel);
    /* 1 success, 0 failure. The kinds (0: codec 2000, 2: 2030) are the caller's; null means
     * all 0. */
    int32_t SetRemoteVideoParams(uint16_t usPayloadNum, const uint16_t *pusPayloadType,
                                 const uint16_t *pusPayloadKind = nullptr);
    int32_t RegisterSVCZevMsgCallback();
    int32_t DeRegisterSVCZevMsgCallback();
    int32_t DeRegisterSVCFrameCallbak();
    /* Stops, disconnects and deletes the engine objects (each step tried) and frees the slot. */
    void ReleaseDownStreamCoder();

    uint32_t m_uiSsrc;
    uint32_t m_uiWidth;
    uint32_t m_uiHeight;
    ZEV_V_HANDLE m_hEncChannel;
    uint32_t m_bEncStarted;
    uint32_t m_bConnected;
    ZEV_V_HANDLE m_hDecChannel;
    uint32_t m_bDecStarted;
    CRTCVideoRender *m_pRender;
    uint32_t m_bRenderEnabled;
    tagRTCV_CALLBACK_FUNC m_stCallBackFunc;
};

/* Kept beside the down stream; nothing uses it. */
class ZEV_MEDIA_API RTCVideoUpStream {
public:
    RTCVideoUpStream();
    virtual ~RTCVideoUpStream();
};

/* The hooks every down stream is given: each logs one line and does nothing else. */
ZEV_MEDIA_API int VideoSendProc_Fun(uint64_t ullUser, int iIsRtcp, const uint8_t *pucPkt,
                                    uint32_t uiLen);
ZEV_MEDIA_API void NotifyFromZev_Fun(uint64_t ullUser, uint32_t uiMsgId, void *pData);
ZEV_MEDIA_API int32_t RegisterLocalTmmbrCallback_Fun(void);
ZEV_MEDIA_API void SVCFrameCallback_Fun(uint64_t ullUser, uint32_t uiHookId,
                                        const ZEV_V_HOOK_FRAME *pstFrame);
/* The engine-wide message callback of the layer (messages 100 and 102); does nothing. */
ZEV_MEDIA_API void RTCVideoEngineMsgCallback(uint64_t ullUser, uint32_t uiMsgId, void *pData);

/* The video half of a media object: the local capture and render, the stream's empty packets
 * and 24 down-stream slots.
 *
 * The engine is the process's one: LoadVideo starts it (the video service may have started it
 * already; the engine takes a second start) and never stops it. Once the video service has
 * stopped it, the object's engine calls fail and are logged.
 *
 * OpenStream, SetCaptureInfo, SetLclRenderInfo and SetAllRemoteRenders run on the video
 * message thread ("nuv_media_v"): called on another thread they post messages 142 to 145 there
 * and return 0 once posted, -1 when the post fails. A posted message runs only for an object
 * that still exists, under the lock that the destructor takes. */
class ZEV_MEDIA_API CRTCVideo {
public:
    CRTCVideo();
    /* Waits for a posted operation of this object that runs meanwhile, ends the object's
     * threads (EndThreads; a thread that has not ended within the bound is logged and waited
     * for), releases the down streams, the local render and the capture. */
    virtual ~CRTCVideo();

    CRTCVideo(const CRTCVideo &) = delete;
    CRTCVideo &operator=(const CRTCVideo &) = delete;

    /* Starts the video engine once per process: 0, or -1 (already loaded, null record, socket
     * table, engine start). */
    static int32_t LoadVideo(const tagRTCVINITPARAMS *pstInitParams);
    /* The engine's start record as LoadVideo builds it. */
    static void RTCSetLogParams(const tagRTCVINITPARAMS *pstInitParams,
                                ZEV_V_INIT_PARAMS *pstZevParams);
    /* Writes the cameras that can be described into the report's device part, an array that
     * the caller releases with delete[]; no camera leaves the report untouched. 0, or -1. */
    static int32_t GetVideoCaps(_VideoCapsInfo *pstVideoCapsInfo);

    void SetCallback(RTC_PFN_VIDEO_EVENT pfnCallback, void *pUser);
    int32_t OpenStream(const tagMEDIA_STREAM_PARAMS *pstChanParam);
    int32_t SetCaptureInfo(const tagMEDIA_VIDEO_CAPTURE_INFO *pstCaptureInfo);
    int32_t SetLclRenderInfo(const tagMEDIA_VIDEO_RENDER_INFO *pstRenderInfo);
    /* Frees the slots of SSRCs the table no longer names, refreshes the others and adds every
     * new window in a free slot. 0, -1 for a null table or more than 24 windows, or 1 when an
     * add failed (the first failure; the other windows are still added). */
    int32_t SetAllRemoteRenders(const tagMEDIA_S_DOWN_STREAM_INFO *pstDownStream);
    /* Bandwidth 0 sets nothing (0); otherwise the engine's result. */
    int32_t SetBWEParam(uint32_t uiBandwidth);
    int32_t VideoSendAsynMsg(uint32_t uiMsgId, uint32_t uiParam2, uint32_t uiParam3,
                             const unsigned char *pucData, uint32_t uiLength, uint32_t uiSubId);
    /* The handler of messages 142 to 145 on the video thread. */
    static void ProcessOSAKMsg(tagMSG_S_Block *pstMsg);
    uint32_t IsExistInSvcDownStream(uint32_t uiSsrc, uint32_t &uiIndex);
    uint32_t IsExistInWindows(uint32_t uiSsrc, const tagMEDIA_S_DOWN_STREAM_INFO *pstDownStream);
    /* Sends the empty RTP packet (12 bytes) on the layer's video RTP socket and its 8-byte form
     * on the RTCP socket. The layer opens no such pair (above): nothing leaves, and the first
     * failed send of the object is logged ("err>SendEmptyPacket(ssrc N): rtp -1, rtcp -1"). */
    void SendEmptyPacket(uint32_t uiSsrc);
    /* Whether the empty-packet thread sends on this tick, and the next counter: every tick of
     * the first phase (counter 0 to 600), then every 20th. */
    static bool EmptyPacketDue(uint32_t *puiCounter, uint32_t *pbFirstPhase);
    void StartEmptyPacketSendThread();
    /* Sets the stop flag, ends the thread's wait and joins it (bounded as EndThreads). */
    void StopEmptyPacketSendThread();
    void StartRTCPPacketSendThread();
    /* Joins the RTCP thread and releases its semaphore (bounded as EndThreads). */
    void StopRTCPPacketSendThread();
    /* Asks the object's threads (empty packets, RTCP, the capture's feeder) to end and waits for
     * them at most uiWaitMs in all; joins those that have ended. True when none is left; one
     * that has not ended is logged and stays recorded for a later call. A stream opened later
     * starts them again. */
    bool EndThreads(uint32_t uiWaitMs);
    /* Takes the object out of the posted work: waits for a message of it that runs meanwhile;
     * later ones are dropped. Its deletion does this first. */
    void DropPostedWork();
    /* EndThreads for every video object that takes posted work, under the lock those messages
     * run under (the layer's stop: objects the host has not deleted). */
    static void EndAllThreads(uint32_t uiWaitMs);
    void StartQosMonitorThread();
    void StopQosMonitorThread();
    static void *EmptyPacketSendThreadProcess(void *pArg);
    static void *RTCPPacketSendThreadProcess(void *pArg);

    /* 1 once LoadVideo has started the engine. */
    static std::atomic<uint32_t> s_bVideoLoaded;

    std::atomic<uint32_t> m_uiEmptyPktSsrc;
    uint16_t m_ausPayloadType[RTCV_PAYLOAD_NUM];
    uint16_t m_ausPayloadKind[RTCV_PAYLOAD_NUM];
    uint16_t m_usPayloadNum;
    RTC_PFN_VIDEO_EVENT m_pfnCallback;
    void *m_pUser;
    CRTCVideoCapture *m_pCapture;
    CRTCVideoRender *m_pLclRender;
    pthread_t m_hEmptyPktSendThread;
    std::atomic<uint32_t> m_bEmptyPktStop;
    pthread_t m_hRtcpPktSendThread;
    std::atomic<uint32_t> m_bRtcpPktStop;
    tagOSAK_S_Sem *m_hRtcpPktSendThreadSem;
    CRTCVideoDownStream *m_apDownStream[RTCV_DOWN_STREAM_NUM];

private:
    /* Runs the stream, capture, render and window operations on the video thread. */
    int32_t DoOpenStream(const tagMEDIA_STREAM_PARAMS *pstChanParam);
    int32_t DoSetCaptureInfo(const tagMEDIA_VIDEO_CAPTURE_INFO *pstCaptureInfo);
    int32_t DoSetLclRenderInfo(const tagMEDIA_VIDEO_RENDER_INFO *pstRenderInfo);
    int32_t DoSetAllRemoteRenders(const tagMEDIA_S_DOWN_STREAM_INFO *pstDownStream);
    /* Posts the record, or says why it could not. */
    int32_t Post(uint32_t uiMsgId, const char *pcName, const void *pvRecord, uint32_t uiLength);
    /* Waits one empty-packet tick; false once a stop is asked for. */
    bool WaitTick();
    /* A thread's last act: sets its flag under m_StopMutex and tells the joiner. */
    void MarkThreadEnded(bool *pbEnded);
    bool EndEmptyPacketThread(std::chrono::steady_clock::time_point deadline);
    bool EndRtcpThread(std::chrono::steady_clock::time_point deadline);

    std::mutex m_StopMutex;
    std::condition_variable m_StopCv;
    std::atomic<uint32_t> m_bSendFailLogged;
    bool m_bEmptyPktEnded; /* under m_StopMutex, announced through m_StopCv */
    bool m_bRtcpPktEnded;  /* likewise */
};

/* ---- Layout ------------------------------------------------------------------------------- */

static_assert(sizeof(_tagMediaFullLogInfo) == 300, "_tagMediaFullLogInfo");
static_assert(offsetof(_tagMediaFullLogInfo, iAudioTrace) == 264, "iAudioTrace");
static_assert(offsetof(_tagMediaFullLogInfo, uiLogSwitch) == 276, "uiLogSwitch");
static_assert(offsetof(_tagMediaFullLogInfo, ucLogLevel) == 288, "ucLogLevel");
static_assert(offsetof(_tagMediaFullLogInfo, uiLogFileCount) == 296, "uiLogFileCount");
static_assert(offsetof(tagRTC_AUDIO_INITPARAMS, iAudioTrace) == 44, "iAudioTrace");
static_assert(offsetof(tagRTC_AUDIO_INITPARAMS, szEngineLogPath) == 56, "szEngineLogPath");
static_assert(offsetof(tagRTC_AUDIO_INITPARAMS, pfnEventCallback) == 568, "pfnEventCallback");
static_assert(sizeof(tagRTC_AUDIO_INITPARAMS) == (sizeof(void *) == 8 ? 576 : 572),
              "tagRTC_AUDIO_INITPARAMS");
/* The engine's codec record and encode mode as the layer exchanges them. */
static_assert(offsetof(_ZEV_CODEC_PARAMS_STRU, iPayloadType) == 32, "iPayloadType");
static_assert(offsetof(_ZEV_CODEC_PARAMS_STRU, iSampleFreq) == 36, "iSampleFreq");
static_assert(offsetof(_ZEV_CODEC_PARAMS_STRU, iChannels) == 40, "iChannels");
static_assert(offsetof(_ZEV_CODEC_PARAMS_STRU, iRate) == 44, "iRate");
static_assert(offsetof(_ZEV_CODEC_PARAMS_STRU, iPacketSize) == 48, "iPacketSize");
static_assert(offsetof(_ZEV_CODEC_PARAMS_STRU, eComplexity) == 52, "eComplexity");
static_assert(offsetof(_ZEV_CODEC_PARAMS_STRU, cFecFlag) == 56, "cFecFlag");
static_assert(offsetof(_ZEV_CODEC_PARAMS_STRU, cLossPercent) == 57, "cLossPercent");
static_assert(sizeof(_ZEV_CODEC_PARAMS_STRU) == 60, "_ZEV_CODEC_PARAMS_STRU");
static_assert(sizeof(_ZEV_ENCODE_MODE_STRU) == 8, "_ZEV_ENCODE_MODE_STRU");
/* The video records. */
static_assert(sizeof(tagMEDIA_VIDEO_CAPTURE_INFO) == 276, "tagMEDIA_VIDEO_CAPTURE_INFO");
static_assert(offsetof(tagMEDIA_VIDEO_CAPTURE_INFO, ucRotation) == 12, "ucRotation");
static_assert(offsetof(tagMEDIA_VIDEO_CAPTURE_INFO, acPicturePath) == 13, "acPicturePath");
static_assert(offsetof(tagMEDIA_VIDEO_CAPTURE_INFO, enCaptureType) == 272, "enCaptureType");
static_assert(sizeof(tagCAPTURE_CAPABILITY) == 12, "tagCAPTURE_CAPABILITY");
static_assert(sizeof(tagCAPTURE_BMP_INFO) == 12, "tagCAPTURE_BMP_INFO");
#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(tagMEDIA_VIDEO_RENDER_INFO) == 268, "tagMEDIA_VIDEO_RENDER_INFO");
static_assert(offsetof(tagMEDIA_VIDEO_RENDER_INFO, ucDisplayMode) == 8, "ucDisplayMode");
static_assert(offsetof(tagMEDIA_VIDEO_RENDER_INFO, acStartImage) == 11, "acStartImage");
static_assert(offsetof(tagMEDIA_VIDEO_RENDER_INFO, ucDevOrientation) == 267, "ucDevOrientation");
static_assert(sizeof(tagRTCV_RENDER_PARAM) == 20, "tagRTCV_RENDER_PARAM");
static_assert(sizeof(tagRTCV_DOWN_STREAM_PARAM) == 36, "tagRTCV_DOWN_STREAM_PARAM");
#else
static_assert(sizeof(tagMEDIA_VIDEO_RENDER_INFO) == 280, "tagMEDIA_VIDEO_RENDER_INFO");
static_assert(offsetof(tagMEDIA_VIDEO_RENDER_INFO, ucDisplayMode) == 16, "ucDisplayMode");
static_assert(offsetof(tagMEDIA_VIDEO_RENDER_INFO, ucDevOrientation) == 275, "ucDevOrientation");
static_assert(sizeof(tagRTCV_RENDER_PARAM) == 32, "tagRTCV_RENDER_PARAM");
static_assert(sizeof(tagRTCV_DOWN_STREAM_PARAM) == 40, "tagRTCV_DOWN_STREAM_PARAM");
#endif

#endif
