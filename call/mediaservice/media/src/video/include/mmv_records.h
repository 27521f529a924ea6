#ifndef MMV_RECORDS_H_
#define MMV_RECORDS_H_

/* The records that cross the boundary between libZEV_Media and the video service
 * libZEV_SVC_Video, the video service's callbacks and its event ids.
 *
 * Both libraries compile these declarations, so both agree on one layout per build. Fields
 * keep the order and widths of the records' definitions; a field that holds a pointer, a
 * handle or a callback is pointer-sized, so a 32-bit build has the byte layout given in the
 * comments and a 64-bit build differs only where such a field widens. Text fields are
 * NUL-terminated within their array. */

#include <assert.h>
#include <stddef.h>
#include <stdint.h>

/* The record checks below in C before C11, whose <assert.h> has no static_assert: the
 * compilers of the targets (gcc, clang) take _Static_assert in every C mode, marked as an
 * extension there so that -pedantic stays quiet. */
#if !defined(__cplusplus) && !defined(static_assert) && \
    (!defined(__STDC_VERSION__) || __STDC_VERSION__ < 201112L)
#ifdef __GNUC__
#define static_assert(cond, what) __extension__ _Static_assert(cond, what)
#else
#define static_assert _Static_assert
#endif
#endif
/* Records whose word has two names (the older and the newer) hold an unnamed union: C11 and
 * C++ have them, gcc and clang take them in earlier C modes as an extension. */
#ifndef NUV_UNNAMED_UNION
#if !defined(__cplusplus) && defined(__GNUC__) && \
    (!defined(__STDC_VERSION__) || __STDC_VERSION__ < 201112L)
#define NUV_UNNAMED_UNION __extension__ union
#else
#define NUV_UNNAMED_UNION union
#endif
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Stream and global event callback: (stream handle or null for events of the whole service,
 * event id, user value, payload, payload length). The payload lives on the raiser's stack
 * for the duration of the call. */
typedef int (*MMV_PFN_CALLBACK)(void *hMmv, uint32_t uiEventId, void *pUserData, void *pData,
                                uint32_t uiDataLen);

/* External-render frame callbacks (local, remote, data): one rendered frame. */
typedef void (*MMV_PFN_FRAME_CALLBACK)(uint32_t uiWidth, uint32_t uiHeight, char *pcData,
                                       uint32_t uiDataLen);

/* Decoded frame of an SVC down stream. */
typedef void (*MMV_PFN_SVC_FRAME_CALLBACK)(void *pUserData, uint32_t uiWidth, uint32_t uiHeight,
                                           char *pcData, uint32_t uiDataLen);

/* Called on the command-queue worker's way out (detaches it from the Java VM). */
typedef void (*MMV_PFN_DETACH_THREAD_CALLBACK)(void);

/* Frame source of a data capture device. */
typedef void (*MMV_PFN_DATA_CALLBACK)(const void *pvParam1, const void *pvParam2);

/* Host log function handed to the video log switch; the same form as the logging library's
 * LogOutputFunc. */
typedef void (*MMV_PFN_LOG_OUTPUT)(unsigned int uiLevel, const char *pszTag, const char *pszFormat,
                                   ...);

/* Events raised through MMV_PFN_CALLBACK. */
typedef enum _EN_MMV_EVENT {
    LOCAL_OPEN_MSG = 0,
    LOCAL_CLOSE_MSG = 1,
    LOCAL_START_MSG = 2,
    LOCAL_STOP_MSG = 3,
    REMOTE_OPEN_MSG = 4,
    REMOTE_CLOSE_MSG = 5,
    REMOTE_START_MSG = 6,
    REMOTE_STOP_MSG = 7,
    MMV_FRAMESIZE_CHANGE = 8,
    MMV_DEVICE_CHANGE = 9,
    MMV_NEED_I_FRAME = 10,
    MMV_ERROR_START_SEND_ERROR = 11,
    MMV_ERROR_START_RECV_ERROR = 12,
    MMV_NET_QUALITY = 13,
    MMV_NET_INFO = 14,
    MMV_CODEC_INFO = 15,
    MMV_IDR_REQUEST = 16,
    MMV_IDR_REQUEST_RESET = 17,
    MMV_NEED_REFRESH_CAMERA_VIEW = 18,
    MMV_DECODE_SUCCESS = 19,
    MMV_NEED_REFRESH_CAMERA_VIEW_PREVIEW = 21,
    MMV_VIDEO_RT_PARAM = 22,
    MMV_RECV_FLOWCTRL_REQ = 23,
    MMV_RECV_FLOWCTRL_IND = 24,
    MMV_RECV_REINVITE_REQ = 25,
    MMV_SEND_FLOWCTRL_REQ = 26,
    MMV_IDR_NORES_COUNT = 27,
    MMV_TMMBR_INFO = 28,
    MMV_RECV_SVC_TMMBR = 31,
    MMV_LOCAL_TMMBR_INFO = 32,
    MMV_SVC_RT_PARAM = 34,
    MMV_CAPTURE_FIRST_FRAME = 35,
    MMV_SVC_LOOP_DEC_INFO = 36,
    MMV_SVC_LOOP_STOP = 37,
    MMV_VIDEO_DOTDATA_PROCESS = 38,
    MMV_VIDEO_MEDIA_TRACE_ERROR = 39,
    MMV_CALL_ZEV_INTERFACE_ERR_NOTIFY = 40,
    MMV_CALL_HAS_ZEV_INTERFACE_ERR = 41
} _EN_MMV_EVENT;

/* Capacities of the multi-stream tables. */
#define MMV_SVC_STREAM_NUM 16
#define MMV_SVC_CFG_ITEM_NUM 16
#define MMV_SVC_TMMBR_PAIR_NUM 24
#define MMV_SVC_DOWN_STREAM_NUM 24
#define MMV_MAX_SVC_UP_STREAM_NUM 4

/* Table sizes of tagMMVCODEC. */
#define MMV_CODEC_PT_NUM 18
#define MMV_CODEC_TABLE1_NUM 7
#define MMV_CODEC_TABLE2_NUM 4

/* ---- Open parameters and their parts ------------------------------------------------- */

/* A rectangle. 16 bytes. */
typedef struct tagMMVRECT {
    uint32_t uiX;
    uint32_t uiY;
    uint32_t uiWidth;
    uint32_t uiHeight;
} tagMMVRECT;

/* uiFlag of tagMMVDEVICE. */
#define MMV_DEVICE_CAMERA 1u
#define MMV_DEVICE_PICTURE 4u
#define MMV_DEVICE_DATA 16u

/* The capture source. 32-bit: 792 bytes. */
typedef struct tagMMVDEVICE {
    uint32_t uiFlag;        /* MMV_DEVICE_* */
    uint32_t uiCaptureId;   /* camera index; for a data source the capture function value */
    uint32_t uiVideoOrient; /* capture rotation */
    uint32_t uiDataParam;
    MMV_PFN_DATA_CALLBACK pfnDataCallBack;
    char acFileInName[256]; /* picture file; "empty" selects the empty source */
    uint32_t uiUniDeviceId;
    char szCameraName[256];
    char szCameraID[256];
} tagMMVDEVICE;

typedef struct tagMMVCODECTABLE1 {
    uint32_t auiValue[4];
} tagMMVCODECTABLE1;

typedef struct tagMMVCODECTABLE2 {
    uint32_t auiValue[6];
} tagMMVCODECTABLE2;

/* One coding direction. 672 bytes. */
typedef struct tagMMVCODEC {
    uint32_t uiReserved;
    char acCodecName[32]; /* "H263", "H264" or "H265" */
    uint32_t uiPayloadType;
    uint16_t ausPt[MMV_CODEC_PT_NUM];
    uint16_t usPtNum; /* entries used in the six payload-type tables */
    uint16_t ausPtCodecType[MMV_CODEC_PT_NUM];
    uint16_t ausPtProfile[MMV_CODEC_PT_NUM];
    uint32_t auiPtParam1[MMV_CODEC_PT_NUM];
    uint32_t auiPtParam2[MMV_CODEC_PT_NUM];
    uint32_t auiPtParam3[MMV_CODEC_PT_NUM];
    uint32_t uiFrameWidth;
    uint32_t uiFrameHeight;
    uint32_t uiEncWidth;
    uint32_t uiEncHeight;
    uint32_t uiEncFrameRate;
    uint32_t uiBitRate;
    uint32_t uiMinBitRate;
    uint32_t uiMaxBitRate;
    uint32_t uiReserved2;
    uint16_t usFrameRate;
    uint32_t uiStreamOption;
    uint16_t usKeyInterval;
    uint16_t usProfile;
    uint32_t uiExt1;
    uint32_t uiExt2;
    uint32_t uiExt3;
    uint32_t uiLevel;
    uint8_t ucPacketMode;
    uint32_t uiExt4;
    uint32_t bHasTable1;
    uint32_t uiTable1Num; /* entries used in astTable1 */
    uint32_t uiExt5;
    uint32_t uiExt6;
    uint32_t uiExt7;
    tagMMVCODECTABLE1 astTable1[MMV_CODEC_TABLE1_NUM];
    uint32_t uiTable2Num; /* entries used in astTable2 */
    tagMMVCODECTABLE2 astTable2[MMV_CODEC_TABLE2_NUM];
} tagMMVCODEC;

/* The stream's transport. 124 bytes. */
typedef struct tagMMVTRANS {
    uint32_t uiReserved;
    uint32_t uiIpType; /* 23 IPv6, else 2 */
    char acLocalIp[40];
    char acRemoteIp[40];
    uint16_t usLocalPort;
    uint16_t usRemotePort;
    uint16_t usRemoteRtcpPort;
    uint32_t uiLocalAddrExt;
    uint32_t uiRemoteAddrExt;
    uint32_t bUseRtcpFir;
    /* One word under two names: 1 when the stream is opened with SRTP, so that what arrives is
     * dropped until its SRTP receive is enabled; 0 for a stream in clear. */
    NUV_UNNAMED_UNION
    {
        uint32_t uiReserved2;
        uint32_t bSrtp;
    };
    uint32_t uiMtu;
    uint32_t bUseRtcpPli;
    uint32_t bSupportNack;
} tagMMVTRANS;

/* uiFlag bits of tagMMVRENDER: the settings the receiver applies. */
#define MMV_RENDER_WINDOW 0x1u
#define MMV_RENDER_DISPLAY_TYPE 0x2u
#define MMV_RENDER_MIRROR 0x4u
#define MMV_RENDER_ROTATE 0x8u
#define MMV_RENDER_START_IMAGE 0x10u
#define MMV_RENDER_ORIENTATION 0x20u

/* One render. 32-bit: 312 bytes. */
typedef struct tagMMVRENDER {
    uint32_t uiFlag; /* MMV_RENDER_* */
    void *hRender;   /* window */
    tagMMVRECT stShowRect;
    tagMMVRECT stSrcRect;
    char acStartImage[256];
    uint32_t uiDisplayType; /* 0 NONE, 1 PAD, 2 CROP, 3 ORIG, 4 ENCPAD, 5 ENCCROP, 6 ADAPT */
    uint32_t uiMirrorType;
    uint32_t uiRotateType;
    uint32_t uiOrientation;
} tagMMVRENDER;

/* On-screen text, carried whole. 60 bytes. */
typedef struct tagMMVOSDPARAMS {
    uint32_t bEnable;
    uint32_t auiOsdParam[5];
    char acOsdString[32];
    uint32_t uiOsdSet;
} tagMMVOSDPARAMS;

/* Everything a stream needs at open. */
typedef struct tagMMVOPENPARAMS {
    tagMMVDEVICE stDevice;
    tagMMVCODEC stEncoder;
    tagMMVCODEC stDecoder;
    tagMMVTRANS stTrans;
    tagMMVRENDER stLocalRender;
    tagMMVRENDER stRemoteRender;
    uint32_t uiReserved1;
    MMV_PFN_CALLBACK pfnCallBack;
    void *pUserData;
    MMV_PFN_CALLBACK pfnSessionCallBack;
    void *pSessionUserData;
    uint32_t uiVersion; /* 1 */
    uint32_t uiBweSwitch1;
    uint32_t uiBweSwitch2;
    uint32_t bTmmbrEnabled;
    uint32_t uiRtpHdrExtId;
    uint8_t aucReserved[56];
    tagMMVOSDPARAMS stOsdParams;
    uint32_t uiReserved3;
    uint32_t uiKeepAliveInterval; /* seconds */
    uint32_t uiSsrcSendStart;
    uint32_t uiSsrcSendEnd;
} tagMMVOPENPARAMS;

/* A snapshot request. 32-bit: 24 bytes. */
typedef struct tagMMVSNAPPARAMS {
    const char *pszPath; /* the source object's text, not a copy */
    uint32_t uiFormat;
    tagMMVRECT stRect;
} tagMMVSNAPPARAMS;

/* A recording request (MMVRecord). 336 bytes. */
typedef struct tagMMVRECORDPARAMS {
    char acPath[256];
    char acName[32];
    uint32_t uiRecordType;
    uint32_t uiRecordFlag;
    uint32_t uiRecordFormat;
    tagMMVRECT stRect1;
    tagMMVRECT stRect2;
    uint32_t uiReserved;
} tagMMVRECORDPARAMS;

/* Extended recording request (MMVRecordEx); zeroed before it is filled. 32-bit: 284
 * bytes. */
typedef struct tagMMVRECORDEXPARAMS {
    char acFileName[256];
    uint32_t uiRecordMode; /* 2 or 1 */
    uint32_t uiWithAudio;  /* 1: the channel's audio goes into the record */
    uint32_t uiFileSize;
    uint32_t uiAction; /* 1 start, 0 stop */
    uint32_t uiStreamRecord;
    void *hMmv;                   /* the video stream handle; null without a stream */
    uintptr_t *pulRecordCallBack; /* where the record callback value is returned */
} tagMMVRECORDEXPARAMS;

/* ---- Multi-stream (SVC) tables ---------------------------------------------------------- */

/* One encoder setting of an up stream. 12 bytes. */
typedef struct tagMMVSVCCFGITEM {
    uint16_t usHeight;
    uint16_t usWidth;
    uint16_t usMinFrameRate;
    uint16_t usMaxFrameRate;
    uint16_t usMaxDataRate; /* kbit/s */
    uint16_t usMinDataRate; /* kbit/s */
} tagMMVSVCCFGITEM;

/* One up stream. 212 bytes. */
typedef struct tagMMVSVCSTREAMENTRY {
    uint32_t enResolutionType; /* orders the entries by size; 2 = medium */
    uint32_t uiSsrc;
    uint16_t usHeight;
    uint16_t usWidth;
    uint16_t usBandWidth; /* kbit/s */
    uint16_t usFrameRate;
    uint32_t uiCfgNum; /* items in use */
    tagMMVSVCCFGITEM astCfg[MMV_SVC_CFG_ITEM_NUM];
} tagMMVSVCSTREAMENTRY;

/* The up streams to send (MMVUpdateSvcUpStream). 3408 bytes. */
typedef struct tagMMVSVCRESOLUTIONTABLE {
    uint32_t uiSsrcStart;
    uint32_t uiSsrcEnd;
    uint32_t uiNum; /* entries in use; the service uses at most 4 */
    tagMMVSVCSTREAMENTRY astStream[MMV_SVC_STREAM_NUM];
    uint32_t bNoKeepAlive; /* 1: do not start the keep-alive sender when no up stream is left */
} tagMMVSVCRESOLUTIONTABLE;

typedef struct tagMMVSVCTMMBRPAIR {
    uint32_t uiSsrc;
    uint32_t uiBitRate; /* kbit/s */
} tagMMVSVCTMMBRPAIR;

/* Bit rates per SSRC (MMVUpdateSvcBitRate, MMVSvcSendDownStreamTmmbr). 196 bytes. */
typedef struct tagMMVSVCTMMBRTABLE {
    uint32_t uiNum; /* pairs in use */
    tagMMVSVCTMMBRPAIR astPair[MMV_SVC_TMMBR_PAIR_NUM];
} tagMMVSVCTMMBRTABLE;

/* One down stream's remote render. 32-bit: 20 bytes. */
typedef struct tagMMVSVCRENDER {
    void *hWindow; /* the host's render window */
    uint32_t uiSsrc;
    uint32_t uiWidth;
    uint32_t uiHeight;
    uint32_t uiRenderAttr; /* passed on unchanged */
} tagMMVSVCRENDER;

/* ---- Start-up, capabilities, pre-open, SRTP ------------------------------------------------ */

/* Given to MMVInit. 32-bit: 12 bytes. */
typedef struct tagMMVINITPARAMS {
    char *pszLogPath; /* 256-byte buffer with the log path */
    uint32_t uiLogLevel;
    uint32_t uiLogSize;
} tagMMVINITPARAMS;

/* One offered codec (MMVGetCodecCaps). 24 bytes. */
typedef struct tagMMVCODECCAPS {
    char acCodecName[16]; /* "H264" or "H263" */
    uint32_t uiPayloadType;
    uint16_t usHdEncoder; /* hardware encoder present */
    uint16_t usHdDecoder; /* hardware decoder present */
} tagMMVCODECCAPS;

/* One camera (MMVGetCaptureCaps). 264 bytes. */
typedef struct tagMMVCAPTURECAPS {
    char acDeviceName[256];
    uint32_t uiDeviceId;
    uint32_t uiOrientation;
} tagMMVCAPTURECAPS;

/* One capture capability (MMVEnumCaptureCaps). 12 bytes. */
typedef struct _tagMMVCAPS {
    uint32_t uiWidth;
    uint32_t uiHeight;
    uint32_t uiFrameRate;
} _tagMMVCAPS;

/* A camera and its number of capture capabilities (MMVGetCaptureCapsCount). 1288 bytes. */
typedef struct tagMMVCAPTUREINFO {
    uint32_t uiCaptureId; /* set by the caller */
    char acCameraName[256];
    char acCameraId[1024];
    uint32_t uiCapsNum; /* at most 60 */
} tagMMVCAPTUREINFO;

/* Given to MMVPreOpen. 68 bytes. */
typedef struct tagMMVPREOPENPARAMS {
    char acLocalIp[40];
    uint16_t usPort; /* in: first port to try; out: the RTP port bound */
    uint16_t usReserved;
    uint32_t uiAddrExt;  /* extra word of the local address; not read */
    uint32_t uiFixed;    /* 127; not read */
    int32_t uiPortRange; /* ports that may be tried; made even */
    uint32_t uiReserved;
    uint32_t bMainVdieo; /* 1 main video, 0 auxiliary video */
    uint32_t uiReserved2;
} tagMMVPREOPENPARAMS;

/* One direction's SRTP parameters; the same layout in every build. 100 bytes. */
typedef struct tagMMVSRTPPARAMS {
    uint32_t uiCipherType;
    uint32_t uiKeyLen;
    uint32_t uiAuthType;
    uint32_t uiAuthKeyLen;
    uint32_t uiAuthTagLen;
    uint32_t uiSecServices;
    uint8_t aucKey[64]; /* at most the first 32 bytes are used */
    uint32_t uiMkiLen;
    uint32_t uiMkiValue; /* low byte used */
    uint32_t bIsChanged; /* recreate the sessions of a direction that is already on */
} tagMMVSRTPPARAMS;

/* ---- Event payloads ------------------------------------------------------------------------ */

/* One slot of event MMV_SVC_RT_PARAM: the send side of up stream i and the receive side of
 * down stream i. 200 bytes. */
typedef struct tagMMVSVCRTENTRY {
    char acSendFramesize[32];
    char acSendProfile[4];
    uint32_t uiSendWidth;
    uint32_t uiSendHeight;
    uint32_t uiSendFramerate;
    uint32_t uiSendBitrate; /* bit/s */
    uint32_t uiSendLost;    /* percent */
    uint32_t uiSendDelay;
    uint32_t uiSendJitter;
    uint32_t uiSendReserved;
    uint16_t usSendProfileId;
    char acRecvFramesize[32];
    char acRecvProfile[4];
    uint32_t uiRecvWidth;
    uint32_t uiRecvHeight;
    uint32_t uiRecvFramerate;
    uint32_t uiRecvBitrate; /* bit/s */
    uint32_t uiRecvReserved;
    uint32_t uiRecvLost; /* percent */
    uint32_t uiRecvDelay;
    uint32_t uiRecvJitter;
    uint16_t usRecvProfileId;
    uint32_t auiRecvReserved[3];
    uint32_t uiReserved;
    uint32_t uiSsrc; /* SSRC of down stream i */
    uint64_t aullChr[3];
    uint32_t uiReserved2;
} tagMMVSVCRTENTRY;

/* Event MMV_SVC_RT_PARAM (34). 4800 bytes. */
typedef struct tagMMVSVCRTPARAM {
    tagMMVSVCRTENTRY astEntry[MMV_SVC_DOWN_STREAM_NUM];
} tagMMVSVCRTPARAM;

/* Event MMV_NET_INFO (14): the figures of slot 0. 24 bytes. */
typedef struct tagMMVNETINFO {
    uint32_t uiRecvLost;
    uint32_t uiRecvDelay;
    uint32_t uiRecvJitter;
    uint32_t uiSendLost;
    uint32_t uiSendDelay;
    uint32_t uiSendJitter;
} tagMMVNETINFO;

/* One up stream of the dot-data report. 264 bytes. */
typedef struct tagMMVDOTUPSTREAM {
    uint32_t uiSsrc;
    uint32_t uiSendRoc;
    uint32_t auiEncChr[52]; /* the encoder's character statistics as the engine returns them */
    uint16_t usSendLost;    /* percent */
    uint16_t usReserved218;
    uint32_t uiSendStat2;
    uint32_t uiSendStat3;
    uint32_t uiSendJitter;
    int32_t iSendDelay;
    uint16_t usSendStat6;
    uint16_t usReserved238;
    uint32_t uiSendFrameRate;
    uint32_t uiEncStat5;
    uint32_t uiEncStat6;
    uint32_t uiEncBitRate; /* kbit/s */
    uint16_t ausEncStat8[3];
    uint16_t usReserved262;
} tagMMVDOTUPSTREAM;

/* One down stream of the dot-data report. 280 bytes. */
typedef struct tagMMVDOTDOWNSTREAM {
    uint32_t uiSsrc;
    uint32_t uiRecvRoc;
    uint32_t auiDecChr[62]; /* the decoder's character statistics as the engine returns them */
    uint16_t usRecvFrameRate;
    uint16_t usRecvFrameRate2;
    uint32_t uiRecvBitRate; /* kbit/s */
    uint32_t uiRecvStat7;
    uint16_t usRecvLost; /* percent */
    uint16_t usRecvStat9;
    uint32_t uiRecvStat10;
    uint32_t uiRecvDelay;
} tagMMVDOTDOWNSTREAM;

/* Event MMV_VIDEO_DOTDATA_PROCESS (38). 7832 bytes. */
typedef struct tagMMVDOTDATAREPORT {
    uint32_t auiCaptureChr[10]; /* the capture's character statistics */
    uint32_t uiUpStreamNum;
    uint32_t uiReserved44;
    tagMMVDOTUPSTREAM astUpStream[MMV_MAX_SVC_UP_STREAM_NUM];
    uint32_t uiDownStreamNum;
    uint32_t uiReserved1108;
    tagMMVDOTDOWNSTREAM astDownStream[MMV_SVC_DOWN_STREAM_NUM];
} tagMMVDOTDATAREPORT;

/* Event MMV_CALL_ZEV_INTERFACE_ERR_NOTIFY (40): one slot of the engine error ring. 2052
 * bytes. */
typedef struct tagMMVERRORTEXT {
    uint32_t uiReserved; /* 0 */
    char acErrText[2048];
} tagMMVERRORTEXT;

/* ---- Coder actions and decode successes --------------------------------------------------- */

/* The kind of video coder a coder action names. */
typedef enum _EN_MMV_MEDIATYPE {
    MMV_MEDIATYPE_VIDEO = 1, /* the main video */
    MMV_MEDIATYPE_DATA = 2,  /* the auxiliary (data) video */
    MMV_MEDIATYPE_KIND3 = 3,
    MMV_MEDIATYPE_KIND4 = 4
} _EN_MMV_MEDIATYPE;

/* A coder action. 20 bytes. */
typedef struct tagMMVCODECINFO {
    uint32_t uiMediaType; /* _EN_MMV_MEDIATYPE */
    uint32_t uiParam1;
    uint32_t uiParam2;
    uint32_t uiParam3;
    uint32_t uiParam4;
} tagMMVCODECINFO;

/* A decode success. 16 bytes. */
typedef struct tagMMVDECODECSUCCINFO {
    uint32_t uiParam0;
    uint32_t uiParam1;
    uint32_t uiParam2;
    uint32_t uiParam3;
} tagMMVDECODECSUCCINFO;

/* ---- Camera snapshots --------------------------------------------------------------------- */

/* The snapshot request of mmvTakePicInit. 32-bit: 272 bytes. */
typedef struct tagMMVPICTUREREQ {
    void *hMmv; /* may be null */
    uint32_t uiCaptureId;
    uint32_t uiWidth;
    uint32_t uiHeight;
    char acPath[256]; /* UTF-8 */
} tagMMVPICTUREREQ;

/* The caller-owned snapshot context. 32-bit: 372 bytes. */
typedef struct tagMMVPICTURECTX {
    uint32_t uiCaptureId;
    uint32_t uiWidth;
    uint32_t uiHeight;
    char acPath[256];
    char acErrInfo[64];
    void *pstMmv;   /* the instance whose capture may be reused; null = none */
    void *hCapture; /* engine capture used for the snapshot */
    uint32_t uiCapWidth;
    uint32_t uiCapHeight;
    uint32_t uiCapFrameRate;
    uint32_t uiOldWidth;
    uint32_t uiOldHeight;
    uint32_t uiOldFrameRate;
    uint32_t uiPicWidth;
    uint32_t uiPicHeight;
} tagMMVPICTURECTX;

/* ---- Layout checks -------------------------------------------------------------------------- */

/* Records without pointer-sized fields: one layout in every build. */
static_assert(sizeof(tagMMVRECT) == 16, "tagMMVRECT");
static_assert(sizeof(tagMMVCODEC) == 672, "tagMMVCODEC");
static_assert(offsetof(tagMMVCODEC, astTable2) == 576, "tagMMVCODEC.astTable2");
static_assert(sizeof(tagMMVTRANS) == 124, "tagMMVTRANS");
static_assert(sizeof(tagMMVOSDPARAMS) == 60, "tagMMVOSDPARAMS");
static_assert(sizeof(tagMMVRECORDPARAMS) == 336, "tagMMVRECORDPARAMS");
static_assert(sizeof(tagMMVSVCCFGITEM) == 12, "tagMMVSVCCFGITEM");
static_assert(sizeof(tagMMVSVCSTREAMENTRY) == 212, "tagMMVSVCSTREAMENTRY");
static_assert(sizeof(tagMMVSVCRESOLUTIONTABLE) == 3408, "tagMMVSVCRESOLUTIONTABLE");
static_assert(offsetof(tagMMVSVCRESOLUTIONTABLE, bNoKeepAlive) == 3404,
              "tagMMVSVCRESOLUTIONTABLE.bNoKeepAlive");
static_assert(sizeof(tagMMVSVCTMMBRTABLE) == 196, "tagMMVSVCTMMBRTABLE");
static_assert(sizeof(tagMMVCODECCAPS) == 24, "tagMMVCODECCAPS");
static_assert(sizeof(tagMMVCAPTURECAPS) == 264, "tagMMVCAPTURECAPS");
static_assert(sizeof(_tagMMVCAPS) == 12, "_tagMMVCAPS");
static_assert(sizeof(tagMMVCAPTUREINFO) == 1288, "tagMMVCAPTUREINFO");
static_assert(sizeof(tagMMVPREOPENPARAMS) == 68, "tagMMVPREOPENPARAMS");
static_assert(offsetof(tagMMVPREOPENPARAMS, uiPortRange) == 52, "tagMMVPREOPENPARAMS.uiPortRange");
static_assert(offsetof(tagMMVPREOPENPARAMS, bMainVdieo) == 60, "tagMMVPREOPENPARAMS.bMainVdieo");
static_assert(sizeof(tagMMVSRTPPARAMS) == 100, "tagMMVSRTPPARAMS");
static_assert(sizeof(tagMMVSVCRTENTRY) == 200, "tagMMVSVCRTENTRY");
static_assert(offsetof(tagMMVSVCRTENTRY, acRecvFramesize) == 70,
              "tagMMVSVCRTENTRY.acRecvFramesize");
static_assert(offsetof(tagMMVSVCRTENTRY, uiRecvWidth) == 108, "tagMMVSVCRTENTRY.uiRecvWidth");
static_assert(offsetof(tagMMVSVCRTENTRY, uiSsrc) == 160, "tagMMVSVCRTENTRY.uiSsrc");
static_assert(offsetof(tagMMVSVCRTENTRY, aullChr) == 168, "tagMMVSVCRTENTRY.aullChr");
static_assert(sizeof(tagMMVSVCRTPARAM) == 4800, "tagMMVSVCRTPARAM");
static_assert(sizeof(tagMMVNETINFO) == 24, "tagMMVNETINFO");
static_assert(sizeof(tagMMVDOTUPSTREAM) == 264, "tagMMVDOTUPSTREAM");
static_assert(offsetof(tagMMVDOTUPSTREAM, usSendLost) == 216, "tagMMVDOTUPSTREAM.usSendLost");
static_assert(offsetof(tagMMVDOTUPSTREAM, uiSendStat2) == 220, "tagMMVDOTUPSTREAM.uiSendStat2");
static_assert(offsetof(tagMMVDOTUPSTREAM, uiSendJitter) == 228, "tagMMVDOTUPSTREAM.uiSendJitter");
static_assert(offsetof(tagMMVDOTUPSTREAM, iSendDelay) == 232, "tagMMVDOTUPSTREAM.iSendDelay");
static_assert(offsetof(tagMMVDOTUPSTREAM, usSendStat6) == 236, "tagMMVDOTUPSTREAM.usSendStat6");
static_assert(offsetof(tagMMVDOTUPSTREAM, uiSendFrameRate) == 240,
              "tagMMVDOTUPSTREAM.uiSendFrameRate");
static_assert(offsetof(tagMMVDOTUPSTREAM, uiEncStat5) == 244, "tagMMVDOTUPSTREAM.uiEncStat5");
static_assert(offsetof(tagMMVDOTUPSTREAM, uiEncBitRate) == 252, "tagMMVDOTUPSTREAM.uiEncBitRate");
static_assert(offsetof(tagMMVDOTUPSTREAM, ausEncStat8) == 256, "tagMMVDOTUPSTREAM.ausEncStat8");
static_assert(sizeof(tagMMVDOTDOWNSTREAM) == 280, "tagMMVDOTDOWNSTREAM");
static_assert(offsetof(tagMMVDOTDOWNSTREAM, usRecvFrameRate) == 256,
              "tagMMVDOTDOWNSTREAM.usRecvFrameRate");
static_assert(offsetof(tagMMVDOTDOWNSTREAM, uiRecvBitRate) == 260,
              "tagMMVDOTDOWNSTREAM.uiRecvBitRate");
static_assert(offsetof(tagMMVDOTDOWNSTREAM, usRecvLost) == 268, "tagMMVDOTDOWNSTREAM.usRecvLost");
static_assert(offsetof(tagMMVDOTDOWNSTREAM, uiRecvDelay) == 276, "tagMMVDOTDOWNSTREAM.uiRecvDelay");
static_assert(sizeof(tagMMVDOTDATAREPORT) == 7832, "tagMMVDOTDATAREPORT");
static_assert(offsetof(tagMMVDOTDATAREPORT, uiUpStreamNum) == 40,
              "tagMMVDOTDATAREPORT.uiUpStreamNum");
static_assert(offsetof(tagMMVDOTDATAREPORT, astUpStream) == 48, "tagMMVDOTDATAREPORT.astUpStream");
static_assert(offsetof(tagMMVDOTDATAREPORT, uiDownStreamNum) == 1104,
              "tagMMVDOTDATAREPORT.uiDownStreamNum");
static_assert(offsetof(tagMMVDOTDATAREPORT, astDownStream) == 1112,
              "tagMMVDOTDATAREPORT.astDownStream");
static_assert(sizeof(tagMMVERRORTEXT) == 2052, "tagMMVERRORTEXT");
static_assert(sizeof(tagMMVCODECINFO) == 20, "tagMMVCODECINFO");
static_assert(sizeof(tagMMVDECODECSUCCINFO) == 16, "tagMMVDECODECSUCCINFO");

/* Records with pointer-sized fields: the byte layout of the 32-bit build, and the 64-bit
 * build where only those fields widen. */
#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(tagMMVDEVICE) == 792, "tagMMVDEVICE");
static_assert(sizeof(tagMMVRENDER) == 312, "tagMMVRENDER");
static_assert(sizeof(tagMMVSNAPPARAMS) == 24, "tagMMVSNAPPARAMS");
static_assert(sizeof(tagMMVRECORDEXPARAMS) == 284, "tagMMVRECORDEXPARAMS");
static_assert(offsetof(tagMMVRECORDEXPARAMS, uiRecordMode) == 256,
              "tagMMVRECORDEXPARAMS.uiRecordMode");
static_assert(offsetof(tagMMVRECORDEXPARAMS, uiAction) == 268, "tagMMVRECORDEXPARAMS.uiAction");
static_assert(offsetof(tagMMVRECORDEXPARAMS, hMmv) == 276, "tagMMVRECORDEXPARAMS.hMmv");
static_assert(offsetof(tagMMVRECORDEXPARAMS, pulRecordCallBack) == 280,
              "tagMMVRECORDEXPARAMS.pulRecordCallBack");
static_assert(sizeof(tagMMVSVCRENDER) == 20, "tagMMVSVCRENDER");
static_assert(sizeof(tagMMVINITPARAMS) == 12, "tagMMVINITPARAMS");
static_assert(sizeof(tagMMVPICTUREREQ) == 272, "tagMMVPICTUREREQ");
static_assert(sizeof(tagMMVPICTURECTX) == 372, "tagMMVPICTURECTX");
static_assert(offsetof(tagMMVPICTURECTX, pstMmv) == 332, "tagMMVPICTURECTX.pstMmv");
static_assert(offsetof(tagMMVPICTURECTX, hCapture) == 336, "tagMMVPICTURECTX.hCapture");
static_assert(offsetof(tagMMVPICTURECTX, uiCapWidth) == 340, "tagMMVPICTURECTX.uiCapWidth");
#elif UINTPTR_MAX == 0xFFFFFFFFFFFFFFFFu
static_assert(sizeof(tagMMVDEVICE) == 800, "tagMMVDEVICE");
static_assert(sizeof(tagMMVRENDER) == 320, "tagMMVRENDER");
static_assert(sizeof(tagMMVSNAPPARAMS) == 32, "tagMMVSNAPPARAMS");
static_assert(sizeof(tagMMVRECORDEXPARAMS) == 296, "tagMMVRECORDEXPARAMS");
static_assert(sizeof(tagMMVSVCRENDER) == 24, "tagMMVSVCRENDER");
static_assert(sizeof(tagMMVINITPARAMS) == 16, "tagMMVINITPARAMS");
static_assert(sizeof(tagMMVPICTUREREQ) == 280, "tagMMVPICTUREREQ");
static_assert(sizeof(tagMMVPICTURECTX) == 384, "tagMMVPICTURECTX");
static_assert(offsetof(tagMMVPICTURECTX, pstMmv) == 336, "tagMMVPICTURECTX.pstMmv");
static_assert(offsetof(tagMMVPICTURECTX, hCapture) == 344, "tagMMVPICTURECTX.hCapture");
static_assert(offsetof(tagMMVPICTURECTX, uiCapWidth) == 352, "tagMMVPICTURECTX.uiCapWidth");
#endif

#ifdef __cplusplus
}
#endif

#endif
