#ifndef ZEV_VIDEO_H_
#define ZEV_VIDEO_H_

/*
 * libZEV-Video: the video engine that the video service and the RTC media layer drive.
 *
 * This build is a stand-in that does real, observable work with a synthetic picture code:
 * cameras make I420 pictures of a pattern, encoders turn each picture into one coded frame of
 * exactly the bytes its bit rate allows and hand it on as RTP packets (and RTCP) through their
 * packet callback, decoders reassemble and check those frames and draw the decoded pictures
 * into windows that live in memory (see zev_video_sim.h).
 *
 * Results: 0 for success, else one of the ZEV_V_ERR_ codes. ZEV_V_PARTIAL (0xF0000006) is an
 * answer that still delivered its record; callers treat it as success.
 *
 * Handles are opaque; every call checks that a handle names a live object of the right family
 * before it touches it. Records are copied during the call that takes them.
 *
 * Threads: a started camera capture runs a thread of its own, and one engine clock thread runs
 * the once-a-second work (sender and receiver reports, bandwidth reports). Callbacks run on
 * those threads or on the thread that called InputData, InputPacket or ForceKeyFrame. Stopping
 * or deleting an encoder, decoder or capture, and removing a message callback or a hook, return
 * only once no callback of that object or registration is still running on another thread.
 */

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define ZEV_V_API __attribute__((visibility("default")))

typedef void *ZEV_V_HANDLE;

/* Result codes. */
#define ZEV_V_OK 0
#define ZEV_V_ERR_PARAM ((int32_t)0xF0000001)        /* null or out-of-range argument */
#define ZEV_V_ERR_HANDLE ((int32_t)0xF0000002)       /* not a live object of this family */
#define ZEV_V_ERR_STATE ((int32_t)0xF0000003)        /* not possible in the object's state */
#define ZEV_V_ERR_NOMEM ((int32_t)0xF0000004)        /* out of memory */
#define ZEV_V_ERR_UNSUPPORTED ((int32_t)0xF0000005)  /* unknown attribute, format or value */
#define ZEV_V_PARTIAL ((int32_t)0xF0000006)          /* answered; counts as success */
#define ZEV_V_ERR_NOT_INIT ((int32_t)0xF0000007)     /* the engine is not initialised */
#define ZEV_V_ERR_SHORT_BUFFER ((int32_t)0xF0000008) /* the caller's buffer is too small */
#define ZEV_V_ERR_BAD_DATA ((int32_t)0xF0000009)     /* malformed packet or frame */

/* Message ids of ZEV_V_Engine_SetMsgCallback, with the record their data points to. */
#define ZEV_V_MSG_CAMERA_CHANGED 100      /* ZEV_V_CAMERA_INFO of the camera */
#define ZEV_V_MSG_MEDIATRACE_ERRROR 102   /* uint32_t error code */
#define ZEV_V_MSG_DECODE_SIZE_CHANGED 400 /* uint32_t width | height << 16 */
#define ZEV_V_MSG_IDR_REQUEST 401         /* uint32_t SSRC of the stream that needs a key frame */
#define ZEV_V_MSG_IDR_RECIEVE 404         /* uint32_t SSRC whose key frame arrived on request */
#define ZEV_V_MSG_TMMBR_INFO 408          /* uint32_t value */
#define ZEV_V_MSG_FLOWCTRL_REQ 409        /* uint32_t rate */
#define ZEV_V_MSG_RECORD_ERROR 600        /* uint32_t error code */
#define ZEV_V_MSG_RECORD_ERROR2 609       /* uint32_t error code */
#define ZEV_V_MSG_BITRATE_REPORT 620      /* uint32_t receive-bandwidth estimate in kbit/s */

/* Hook ids of ZEV_V_DFX_SetHookCallback. */
#define ZEV_V_HOOK_CAPTURE_OUTPUT 1
#define ZEV_V_HOOK_DECODER_OUTPUT 7

/* Capture kinds of ZEV_V_Capture_Create. */
#define ZEV_V_CAMERA1_SURFACETEXTURE 102
#define ZEV_V_CAMERA_NAMED 201

/* Pixel formats of ZEV_V_FRAME, and the snapshot and start-image format. */
#define ZEV_V_FORMAT_I420 100
#define ZEV_V_FORMAT_RGB24 201
#define ZEV_V_FORMAT_BMP 300

/* Roles given to ZEV_V_Encoder_Create and ZEV_V_Decoder_Create as third argument. */
#define ZEV_V_ROLE_MEDIA 0 /* encoder: pictures to RTP; decoder: RTP to pictures */
#define ZEV_V_ROLE_RTCP 2  /* encoder: RTCP feedback only; decoder: RTCP only */

/* Attributes of the SetHighExtAttribute calls, with the size of their value. */
#define ZEV_V_ENCODER_RTPHEADEXT_HARQ_ID 101 /* uint8_t one-byte extension id 1..14 (0: off) */
#define ZEV_V_ENCODER_RTP_SEQ_EXT 104        /* uint16_t sequence number of the next packet */
#define ZEV_V_ENCODER_STOP_SEND_RTCP 106     /* uint32_t non-zero: no periodic RTCP */
#define ZEV_V_DECODER_RTPHEADEXT_HARQ_ID 101 /* uint8_t one-byte extension id 1..14 (0: off) */
#define ZEV_V_RENDER_DEV_ORITATION 101       /* uint32_t device orientation */

/* Data bytes of the one-byte header-extension element that every RTP packet of an encoder
   carries while ZEV_V_ENCODER_RTPHEADEXT_HARQ_ID is set; the service stamps them. */
#define ZEV_V_HARQ_ELEMENT_BYTES 12

/* Engine start and log record (Init, SetParams, GetInitParams). */
typedef struct {
    uint32_t uiLogLevel;
    uint32_t uiLogSize; /* bytes */
    char acLogPath[236];
    uint32_t auiReserved[2];
    uint32_t uiSetting; /* the callers pass 95 */
    uint32_t bEnableAutoTestLog;
} ZEV_V_INIT_PARAMS;

/* One codec of ZEV_V_Engine_EnumCodec. Type 1001: hardware H.264 encoder; 2001 and 2002:
   hardware H.264 decoders; 1000 and 2000: software H.264 encoder and decoder; 2030: H.265
   decoder. */
typedef struct {
    uint32_t uiType;
    uint32_t uiMaxWidth;
    uint32_t uiMaxHeight;
    uint32_t uiMaxFrameRate;
    uint32_t uiHdEncoderCount;
    uint32_t uiHierarchicalLayers;
} ZEV_V_CODEC_INFO;

/* A camera, as ZEV_V_Engine_EnumCamera fills it and as message 100 carries it. */
typedef struct _ZEV_V_CAMERA_INFO {
    char szCameraName[256];
    char szCameraID[1024];
} ZEV_V_CAMERA_INFO;

/* One capture mode of a camera. */
typedef struct _ZEV_V_CAMERA_CAPABILITY {
    uint32_t uiWidth;
    uint32_t uiHeight;
    uint32_t uiFrameRate;
    uint32_t uiType;
} ZEV_V_CAMERA_CAPABILITY;

/* Bandwidth estimation (kbit/s). */
typedef struct {
    uint32_t uiMode; /* 1: tunnel mode */
    uint32_t uiBitRate;
    uint32_t uiMinBitRate;
    uint32_t uiMaxBitRate;
    uint32_t uiReserved;
} ZEV_V_BWE_PARAMS;

/* Capture parameters (SetParams, GetParams). */
typedef struct {
    uint32_t uiWidth;
    uint32_t uiHeight;
    uint32_t uiFrameRate;
    uint32_t uiRotation; /* degrees */
    uint32_t uiSource;
} ZEV_V_CAPTURE_PARAMS;

typedef struct {
    uint32_t bDenoise;
    uint32_t auiReserved[2];
    uint32_t uiFaceBeauty;
    uint32_t uiReserved;
} ZEV_V_CAPTURE_PROCESS_PARAMS;

/* A picture handed to ZEV_V_Capture_InputData. An all-zero record asks for the default
   picture. */
typedef struct {
    uint32_t uiFormat; /* ZEV_V_FORMAT_I420 or ZEV_V_FORMAT_RGB24 */
    uint32_t uiWidth;
    uint32_t uiHeight;
    const uint8_t *pucData;
    uint32_t uiLength; /* I420: w * h * 3 / 2 (even w, h); RGB24: w * h * 3 */
} ZEV_V_FRAME;

/* Snapshot: uiFormat ZEV_V_FORMAT_BMP writes a whole 24-bit BMP file image into pucBuffer, of
   the capture's current size. A picture at least 3 pixels wide carries a stamp in the first 8
   bytes of its top row (the last row of the file): the frame number, then the CRC-32 (as
   zlib's crc32) of the whole file with those 4 CRC bytes read as zero, both little-endian. */
typedef struct {
    uint32_t uiFormat;
    uint32_t uiWidth;  /* out */
    uint32_t uiHeight; /* out */
    uint8_t *pucBuffer;
    uint32_t uiLength; /* in: buffer size; out: bytes written */
} ZEV_V_SNAPSHOT;

/* Frame record of the hook callbacks. The data lives for the call only. */
typedef struct {
    uint32_t uiKind; /* ZEV_V_FORMAT_I420 */
    uint32_t uiWidth;
    uint32_t uiHeight;
    const uint8_t *pucData;
    uint32_t uiLength;
} ZEV_V_HOOK_FRAME;

/* One layer of the encoder parameters. */
typedef struct {
    uint32_t uiWidth;
    uint32_t uiHeight;
    uint32_t uiMinFrameRate;
    uint32_t uiMaxFrameRate;
} ZEV_V_ENCODER_LAYER;

/* Encoder parameters (204 bytes). Rates in kbit/s. */
typedef struct {
    uint32_t uiMode;                 /* 0x00 */
    uint32_t uiProfileMode;          /* 0x04 */
    uint32_t uiReserved0;            /* 0x08 */
    uint32_t uiCodecType;            /* 0x0C: 1000 software, 1001 hardware */
    uint32_t uiPayloadType;          /* 0x10 */
    uint32_t uiRcMode;               /* 0x14 */
    uint32_t uiLayerMode;            /* 0x18 */
    uint32_t uiLayerCount;           /* 0x1C */
    ZEV_V_ENCODER_LAYER astLayer[7]; /* 0x20 */
    uint32_t auiReserved2[4];        /* 0x90 */
    uint32_t uiKeyInterval;          /* 0xA0: frames between key frames; 0 and 0xFFFFFFFF: none */
    uint32_t uiWidth;                /* 0xA4: 0 takes the picture's width */
    uint32_t uiHeight;               /* 0xA8 */
    float fFrameRate;                /* 0xAC: 0 takes every picture */
    uint32_t uiReserved1;            /* 0xB0 */
    uint32_t uiBitRate;              /* 0xB4: 0 means 512 */
    uint32_t uiMaxBitRate;           /* 0xB8 */
    uint32_t uiSendBitRate;          /* 0xBC */
    uint32_t uiMtu;                  /* 0xC0: bytes of one RTP packet; 0 means 1200 */
    uint32_t bHarq;                  /* 0xC4 */
    uint32_t uiQpLimit;              /* 0xC8 */
} ZEV_V_ENCODER_PARAMS;

/* H.264 parameters (44 bytes). */
typedef struct {
    uint32_t uiPacketMode;
    uint32_t auiWord1to5[5];
    uint32_t uiScalePNum; /* 0x18 */
    uint32_t auiWord7to10[4];
} ZEV_V_H264_PARAMS;

typedef struct {
    uint16_t usMinBitRate;
    uint16_t usMaxBitRate;
} ZEV_V_QUALITY_PAIR;

/* Quality pairs (30 bytes). */
typedef struct {
    uint16_t usCount;
    ZEV_V_QUALITY_PAIR astPair[7];
} ZEV_V_QUALITY_PARAMS;

/* Adaptive rate (36 bytes). Rates in kbit/s. */
typedef struct {
    uint32_t bCtrlResolution;
    uint32_t bMotiondetect;
    uint32_t bCtrlFrameRate;
    uint32_t bCtrlFec;
    uint32_t bDataShaping;
    uint32_t uiMaxBitRate;
    uint32_t uiMinBitRate;
    uint32_t uiMaxFrameRate;
    uint32_t uiMinFrameRate;
} ZEV_V_ARS_PARAMS;

typedef struct {
    float fRedundancy;
    uint32_t bEnable;
} ZEV_V_FEC_PARAMS;

typedef struct {
    uint32_t auiWord[3];
} ZEV_V_PREPROCESS_PARAMS;

/* Characteristic settings of encoders and decoders. */
typedef struct {
    uint32_t auiWord[3];
} ZEV_V_CODER_CHR_PARAMS;

typedef struct {
    uint32_t uiRtcpMode;
    uint32_t bEnableTmmbr;
    uint8_t ucReserved;
} ZEV_V_RTCP_PARAMS;

/* SSRCs of an encoder: a media encoder sends RTP and reports with uiSenderSsrc; a feedback
   encoder reports on the stream uiMediaSsrc with uiSenderSsrc as its own SSRC. */
typedef struct {
    uint8_t ucReserved;
    uint32_t uiMediaSsrc;
    uint32_t uiSenderSsrc;
} ZEV_V_LOCAL_SSRC;

/* Decoder parameters (twelve words). */
typedef struct {
    uint32_t uiReserved0;
    uint32_t uiMode;
    uint32_t uiCodecType; /* 2000 H.264, 2030 H.265 */
    uint32_t uiPayloadType;
    uint32_t uiWidth;
    uint32_t uiHeight;
    uint32_t uiTMMBRBitRate;
    uint32_t uiTMMBRMinBitRate;
    uint32_t uiTMMBRMaxBitRate;
    uint32_t uiWord10;
    uint32_t uiWord11;
    uint32_t eAntiPktLoss;
} ZEV_V_DECODER_PARAMS;

typedef struct {
    uint32_t uiFrameBuildDelay;
    uint32_t uiReserved;
} ZEV_V_PXT_PARAMS;

typedef struct {
    uint32_t uiMinJbDepth;
    uint32_t uiMaxJbDepth;
} ZEV_V_JB_PARAMS;

/* Render parameters. */
typedef struct {
    uint32_t eDisplayMode;
    uint32_t eRotateAngle; /* degrees */
    uint32_t uiReserved;
    uint32_t bMirror;
    uint32_t uiFrameRate;
} ZEV_V_RENDER_PARAMS;

/* Start image: the bytes are copied during ZEV_V_Render_SetStartImage. */
typedef struct {
    uint32_t uiFormat; /* ZEV_V_FORMAT_BMP */
    uint32_t auiReserved[2];
    const uint8_t *pucData;
    uint32_t uiLength;
} ZEV_V_START_IMAGE;

/*
 * Statistics. Words are counted from 1 in the comments, as the video service reads them.
 */
typedef struct {
    uint32_t uiWidth;         /* 1 encoded width */
    uint32_t uiHeight;        /* 2 encoded height */
    uint32_t uiFrameRate;     /* 3 frames sent in the last second */
    uint32_t uiBitRate;       /* 4 kbit/s sent in the last second (coded bytes) */
    uint32_t uiFrames;        /* 5 frames encoded */
    uint32_t uiKeyFrames;     /* 6 key frames encoded */
    uint32_t uiPackets;       /* 7 RTP packets handed to the callback */
    float fTargetBitRate;     /* 8 kbit/s the rate control aims at */
    float fAverageFrameBytes; /* 9 */
    float fEncodeMs;          /* 10 milliseconds per frame */
    uint32_t uiDroppedFrames; /* 11 frames skipped by the frame-rate limit */
    uint32_t uiKeyRequests;   /* 12 FIR, PLI and ForceKeyFrame requests */
} ZEV_V_ENCODER_STAT;

typedef struct {
    float fFrameRate;           /* 1 decoded frames in the last second */
    uint32_t uiWidth;           /* 2 */
    uint32_t uiHeight;          /* 3 */
    uint32_t uiBitRate;         /* 4 kbit/s received in the last second (RTP bytes) */
    float fLossRate;            /* 5 percent of packets lost in the last second */
    uint32_t uiDelay;           /* 6 ms from the last sender report to its answer, 0 unknown */
    uint32_t uiFrames;          /* 7 pictures decoded */
    uint32_t uiJitter;          /* 8 interarrival jitter, RTP units */
    float fAverageFrames;       /* 9 bytes per decoded frame */
    uint32_t uiLostPackets;     /* 10 packets lost (sequence gaps) */
    uint32_t uiPackets;         /* 11 RTP packets taken */
    uint32_t uiBadFrames;       /* 12 frames with a bad magic, size or CRC */
    uint32_t uiDroppedFrames;   /* 13 frames not shown: incomplete, or waiting for a key frame */
    uint32_t uiKeyRequests;     /* 14 FIRs sent */
    uint32_t uiLastFrameNumber; /* 15 */
    uint32_t uiRtcpPackets;     /* 16 RTCP compounds taken */
} ZEV_V_DECODER_RECV_STAT;

/* What the far end reported about the connected encoder's stream. */
typedef struct {
    float fLossRate;           /* 1 percent, from the last report block */
    uint32_t uiCumulativeLost; /* 2 */
    uint32_t uiHighestSeq;     /* 3 extended highest sequence number */
    uint32_t uiJitter;         /* 4 interarrival jitter, RTP units */
    uint32_t uiDelay;          /* 5 round-trip time in ms, 0 unknown */
    uint32_t uiTmmbrKbps;      /* 6 last TMMBR for the stream, kbit/s (0 none) */
    uint32_t uiKeyRequests;    /* 7 FIR and PLI received */
    uint32_t uiReports;        /* 8 report blocks received */
    uint32_t uiTmmbnCount;     /* 9 TMMBN received */
    uint32_t uiAssignedKbps;   /* 10 last ZEV_V_Decoder_SetAssignedTMMBR value */
} ZEV_V_DECODER_SEND_STAT;

/* Characteristic statistics: counters handed on unchanged by the service. */
typedef struct {
    uint32_t uiFramesCaptured;
    uint32_t uiFramesInput;
    uint32_t uiWidth;
    uint32_t uiHeight;
    uint32_t uiFrameRate;
    uint32_t uiInputRejected;
    uint32_t auiReserved[4];
} ZEV_V_CAPTURE_CHR_STAT; /* 40 bytes */

typedef struct {
    uint32_t uiFrames;
    uint32_t uiKeyFrames;
    uint32_t uiPackets;
    uint32_t uiRtcpPackets;
    uint32_t auiReserved[16];
    uint64_t ullBytes;
    uint64_t ullRtcpBytes;
    uint64_t aullReserved[14];
} ZEV_V_ENCODER_CHR_STAT; /* 208 bytes */

typedef struct {
    uint32_t uiFrames;      /* 0 */
    uint32_t uiLostPackets; /* 4 */
    uint32_t uiBadFrames;   /* 8 */
    uint32_t uiPackets;     /* 12 */
    uint32_t auiReserved[16];
    uint64_t ullBytes; /* 80 */
    uint64_t aullReserved1[3];
    uint64_t ullFrameBytes; /* 112 */
    uint64_t aullReserved2[16];
} ZEV_V_DECODER_CHR_STAT; /* 248 bytes */

/* Callbacks. */
typedef void (*ZEV_V_PFN_MSG)(uint64_t ullUser, uint32_t uiMsgId, void *pData);
typedef int (*ZEV_V_PFN_PACKET)(uint64_t ullUser, int iIsRtcp, const uint8_t *pucPkt,
                                uint32_t uiLen);
typedef int (*ZEV_V_PFN_UNSENT)(uint64_t ullUser, const uint8_t *pucPkt, uint32_t uiLen);
typedef void (*ZEV_V_PFN_HOOK)(uint64_t ullUser, uint32_t uiHookId,
                               const ZEV_V_HOOK_FRAME *pstFrame);

/* ---- Engine ---- */
ZEV_V_API int32_t ZEV_V_Engine_Init(const ZEV_V_INIT_PARAMS *pstParams);
ZEV_V_API int32_t ZEV_V_Engine_Exit(void);
ZEV_V_API int32_t ZEV_V_Engine_GetVersion(char *pcVersion, uint32_t uiSize);
ZEV_V_API int32_t ZEV_V_Engine_GetInitParams(ZEV_V_INIT_PARAMS *pstParams);
ZEV_V_API int32_t ZEV_V_Engine_SetParams(const ZEV_V_INIT_PARAMS *pstParams);
/* Registrations are keyed by (user value, message id, object); a null callback removes one.
   A message raised by an object reaches the registrations of that object and those made with
   a null object. */
ZEV_V_API int32_t ZEV_V_Engine_SetMsgCallback(uint64_t ullUser, uint32_t uiMsgId,
                                              ZEV_V_HANDLE hObject, ZEV_V_PFN_MSG pfnCallback);
ZEV_V_API int32_t ZEV_V_Engine_SetNetATEMode(int32_t iMode);
ZEV_V_API int32_t ZEV_V_Engine_SetAppState(uint32_t uiState);
ZEV_V_API int32_t ZEV_V_Engine_SetBWEParam(const ZEV_V_BWE_PARAMS *pstParams);
ZEV_V_API int32_t ZEV_V_Engine_SetAndroidObjects(void *pJavaVM, void *pContext);
ZEV_V_API int32_t ZEV_V_Engine_GetCodecCount(uint32_t *puiCount);
ZEV_V_API int32_t ZEV_V_Engine_EnumCodec(uint32_t uiIndex, ZEV_V_CODEC_INFO *pstCodec);
ZEV_V_API int32_t ZEV_V_Engine_GetCameraCount(uint32_t *puiCount);
ZEV_V_API int32_t ZEV_V_Engine_EnumCamera(uint32_t uiIndex, ZEV_V_CAMERA_INFO *pstCamera);
ZEV_V_API int32_t ZEV_V_Engine_GetCapabilityCount(const ZEV_V_CAMERA_INFO *pstCamera,
                                                  uint32_t *puiCount);
ZEV_V_API int32_t ZEV_V_Engine_EnumCapability(const ZEV_V_CAMERA_INFO *pstCamera, uint32_t uiIndex,
                                              ZEV_V_CAMERA_CAPABILITY *pstCap);
ZEV_V_API int32_t ZEV_V_Engine_GetOrientation(const ZEV_V_CAMERA_INFO *pstCamera,
                                              uint32_t *puiOrientation);

/* ---- Capture ---- */
/* A null camera makes a capture that takes pictures from InputData only. A camera is found by
   its id text, else by its name. */
ZEV_V_API int32_t ZEV_V_Capture_Create(ZEV_V_HANDLE *phCapture, const ZEV_V_CAMERA_INFO *pstCamera,
                                       uint32_t uiKind);
ZEV_V_API int32_t ZEV_V_Capture_Delete(ZEV_V_HANDLE hCapture);
ZEV_V_API int32_t ZEV_V_Capture_Connect(ZEV_V_HANDLE hCapture, ZEV_V_HANDLE hEncoder);
ZEV_V_API int32_t ZEV_V_Capture_Disconnect(ZEV_V_HANDLE hCapture, ZEV_V_HANDLE hEncoder);
ZEV_V_API int32_t ZEV_V_Capture_Start(ZEV_V_HANDLE hCapture);
ZEV_V_API int32_t ZEV_V_Capture_Stop(ZEV_V_HANDLE hCapture);
ZEV_V_API int32_t ZEV_V_Capture_SetParams(ZEV_V_HANDLE hCapture,
                                          const ZEV_V_CAPTURE_PARAMS *pstParams);
ZEV_V_API int32_t ZEV_V_Capture_GetParams(ZEV_V_HANDLE hCapture, ZEV_V_CAPTURE_PARAMS *pstParams);
ZEV_V_API int32_t ZEV_V_Capture_SetProcessParams(ZEV_V_HANDLE hCapture,
                                                 const ZEV_V_CAPTURE_PROCESS_PARAMS *pstParams);
ZEV_V_API int32_t ZEV_V_Capture_InputData(ZEV_V_HANDLE hCapture, const ZEV_V_FRAME *pstFrame);
ZEV_V_API int32_t ZEV_V_Capture_GetSnapshot(ZEV_V_HANDLE hCapture, ZEV_V_SNAPSHOT *pstSnapshot);
ZEV_V_API int32_t ZEV_V_Capture_SetChrParams(ZEV_V_HANDLE hCapture, uint32_t uiChrParam);
ZEV_V_API int32_t ZEV_V_Capture_GetChrStatistics(ZEV_V_HANDLE hCapture,
                                                 ZEV_V_CAPTURE_CHR_STAT *pstStat);

/* ---- Encoder ---- */
ZEV_V_API int32_t ZEV_V_Encoder_Create(ZEV_V_HANDLE *phEncoder, uint32_t uiChannelMode,
                                       uint32_t uiRole);
ZEV_V_API int32_t ZEV_V_Encoder_Delete(ZEV_V_HANDLE hEncoder);
/* Pairs an encoder with the decoder that takes the RTCP about its stream (media encoder) or
   whose stream it reports on (feedback encoder). */
ZEV_V_API int32_t ZEV_V_Encoder_Connect(ZEV_V_HANDLE hEncoder, ZEV_V_HANDLE hDecoder);
ZEV_V_API int32_t ZEV_V_Encoder_Disconnect(ZEV_V_HANDLE hEncoder);
ZEV_V_API int32_t ZEV_V_Encoder_Start(ZEV_V_HANDLE hEncoder);
ZEV_V_API int32_t ZEV_V_Encoder_Stop(ZEV_V_HANDLE hEncoder);
ZEV_V_API int32_t ZEV_V_Encoder_SetParams(ZEV_V_HANDLE hEncoder,
                                          const ZEV_V_ENCODER_PARAMS *pstParams);
ZEV_V_API int32_t ZEV_V_Encoder_SetH264Params(ZEV_V_HANDLE hEncoder,
                                              const ZEV_V_H264_PARAMS *pstParams);
ZEV_V_API int32_t ZEV_V_Encoder_GetH264Params(ZEV_V_HANDLE hEncoder, ZEV_V_H264_PARAMS *pstParams);
ZEV_V_API int32_t ZEV_V_Encoder_SetPreProcessParams(ZEV_V_HANDLE hEncoder,
                                                    const ZEV_V_PREPROCESS_PARAMS *pstParams);
ZEV_V_API int32_t ZEV_V_Encoder_SetQulityModeParams(ZEV_V_HANDLE hEncoder, uint32_t uiMode,
                                                    const ZEV_V_QUALITY_PARAMS *pstParams);
ZEV_V_API int32_t ZEV_V_Encoder_SetArsParams(ZEV_V_HANDLE hEncoder, uint32_t bEnableArs,
                                             const ZEV_V_ARS_PARAMS *pstParams);
ZEV_V_API int32_t ZEV_V_Encoder_SetArqParams(ZEV_V_HANDLE hEncoder, uint32_t uiValue);
ZEV_V_API int32_t ZEV_V_Encoder_SetFecParams(ZEV_V_HANDLE hEncoder,
                                             const ZEV_V_FEC_PARAMS *pstParams);
ZEV_V_API int32_t ZEV_V_Encoder_SetFirResponseInterval(ZEV_V_HANDLE hEncoder, uint32_t uiMs);
ZEV_V_API int32_t ZEV_V_Encoder_SetRtcpParams(ZEV_V_HANDLE hEncoder,
                                              const ZEV_V_RTCP_PARAMS *pstParams);
ZEV_V_API int32_t ZEV_V_Encoder_SetLocalSSRC(ZEV_V_HANDLE hEncoder,
                                             const ZEV_V_LOCAL_SSRC *pstSsrc);
/* The value's size must match the attribute (see the ZEV_V_ENCODER_ attributes). */
ZEV_V_API int32_t ZEV_V_Encoder_SetHighExtAttribute(ZEV_V_HANDLE hEncoder, uint32_t uiAttribute,
                                                    const void *pValue, uint32_t uiSize);
/* pfnPacketAgain is null or the same function as pfnPacket (both positions of the callback). */
ZEV_V_API int32_t ZEV_V_Encoder_SetPktCallBack(ZEV_V_HANDLE hEncoder, ZEV_V_PFN_PACKET pfnPacket,
                                               uint64_t ullUser, ZEV_V_PFN_PACKET pfnPacketAgain);
/* Gets each packet that the packet callback refused (non-zero answer). */
ZEV_V_API int32_t ZEV_V_Encoder_SetUnsentPktCallBack(ZEV_V_HANDLE hEncoder,
                                                     ZEV_V_PFN_UNSENT pfnUnsent, uint64_t ullUser);
ZEV_V_API int32_t ZEV_V_Encoder_ForceKeyFrame(ZEV_V_HANDLE hEncoder);
ZEV_V_API int32_t ZEV_V_Encoder_GetStatistics(ZEV_V_HANDLE hEncoder, ZEV_V_ENCODER_STAT *pstStat);
ZEV_V_API int32_t ZEV_V_Encoder_SetChrParams(ZEV_V_HANDLE hEncoder,
                                             const ZEV_V_CODER_CHR_PARAMS *pstParams);
ZEV_V_API int32_t ZEV_V_Encoder_GetChrStatistics(ZEV_V_HANDLE hEncoder,
                                                 ZEV_V_ENCODER_CHR_STAT *pstStat);

/* ---- Decoder ---- */
ZEV_V_API int32_t ZEV_V_Decoder_Create(ZEV_V_HANDLE *phDecoder, uint32_t uiChannelMode,
                                       uint32_t uiRole);
ZEV_V_API int32_t ZEV_V_Decoder_Delete(ZEV_V_HANDLE hDecoder);
ZEV_V_API int32_t ZEV_V_Decoder_Start(ZEV_V_HANDLE hDecoder);
ZEV_V_API int32_t ZEV_V_Decoder_Stop(ZEV_V_HANDLE hDecoder);
/* One call per payload type (0..127) the decoder is to take; RTP of another type, and RTP without
   payload, is ignored (answered ZEV_V_OK). A decoder given none takes every type. */
ZEV_V_API int32_t ZEV_V_Decoder_SetParams(ZEV_V_HANDLE hDecoder,
                                          const ZEV_V_DECODER_PARAMS *pstParams);
ZEV_V_API int32_t ZEV_V_Decoder_SetJBParam(ZEV_V_HANDLE hDecoder, const ZEV_V_JB_PARAMS *pstParams);
ZEV_V_API int32_t ZEV_V_Decoder_SetArqParams(ZEV_V_HANDLE hDecoder, uint32_t uiValue);
ZEV_V_API int32_t ZEV_V_Decoder_SetFirParams(ZEV_V_HANDLE hDecoder, uint32_t uiMethod);
/* Caps the connected encoder's rate; in units of 1024 bit/s, 0 removes the cap. */
ZEV_V_API int32_t ZEV_V_Decoder_SetAssignedTMMBR(ZEV_V_HANDLE hDecoder, uint32_t uiBitRate);
ZEV_V_API int32_t ZEV_V_Decoder_SetHighExtAttribute(ZEV_V_HANDLE hDecoder, uint32_t uiAttribute,
                                                    const void *pValue, uint32_t uiSize);
ZEV_V_API int32_t ZEV_V_Decoder_SetPXTParam(ZEV_V_HANDLE hDecoder, uint32_t bEnable,
                                            const ZEV_V_PXT_PARAMS *pstParams);
ZEV_V_API int32_t ZEV_V_Decoder_SetChrParams(ZEV_V_HANDLE hDecoder,
                                             const ZEV_V_CODER_CHR_PARAMS *pstParams);
/* iIsRtcp 0: one RTP packet; 1: one RTCP compound. */
ZEV_V_API int32_t ZEV_V_Decoder_InputPacket(ZEV_V_HANDLE hDecoder, const uint8_t *pucPkt,
                                            uint32_t uiLen, uint32_t uiIsRtcp);
ZEV_V_API int32_t ZEV_V_Decoder_GetRecvStatistics(ZEV_V_HANDLE hDecoder,
                                                  ZEV_V_DECODER_RECV_STAT *pstStat);
ZEV_V_API int32_t ZEV_V_Decoder_GetSendStatistics(ZEV_V_HANDLE hDecoder,
                                                  ZEV_V_DECODER_SEND_STAT *pstStat);
ZEV_V_API int32_t ZEV_V_Decoder_GetChrStatistics(ZEV_V_HANDLE hDecoder,
                                                 ZEV_V_DECODER_CHR_STAT *pstStat);
/* Writes the profile of the stream (66 baseline) into *puiProfile. */
ZEV_V_API int32_t ZEV_V_Decoder_GetVideoProfileInfo(ZEV_V_HANDLE hDecoder, uint32_t *puiProfile);

/* ---- Render ---- */
/* hWindow must be a window the platform knows (here: one of ZevVideoSim_CreateWindow). */
ZEV_V_API int32_t ZEV_V_Render_Create(ZEV_V_HANDLE *phRender, void *hWindow, uint32_t uiFlags);
ZEV_V_API int32_t ZEV_V_Render_Delete(ZEV_V_HANDLE hRender);
/* hStream: a capture or a decoder. */
ZEV_V_API int32_t ZEV_V_Render_AddStream(ZEV_V_HANDLE hRender, ZEV_V_HANDLE hStream);
ZEV_V_API int32_t ZEV_V_Render_RemoveStream(ZEV_V_HANDLE hRender);
ZEV_V_API int32_t ZEV_V_Render_Start(ZEV_V_HANDLE hRender);
ZEV_V_API int32_t ZEV_V_Render_Stop(ZEV_V_HANDLE hRender);
ZEV_V_API int32_t ZEV_V_Render_SetParams(ZEV_V_HANDLE hRender,
                                         const ZEV_V_RENDER_PARAMS *pstParams);
ZEV_V_API int32_t ZEV_V_Render_SetStartImage(ZEV_V_HANDLE hRender,
                                             const ZEV_V_START_IMAGE *pstImage);
ZEV_V_API int32_t ZEV_V_Render_SetHighExtAttribute(ZEV_V_HANDLE hRender, uint32_t uiAttribute,
                                                   const void *pValue, uint32_t uiSize);
ZEV_V_API int32_t ZEV_V_Render_UseIndex(void);

/* ---- Diagnostics ---- */
/* Registers (or, with null functions, removes) hook uiHookId of a capture (1) or decoder (7).
   pfnHookAgain is null or the same function as pfnHook. */
ZEV_V_API int32_t ZEV_V_DFX_SetHookCallback(ZEV_V_HANDLE hObject, ZEV_V_PFN_HOOK pfnHook,
                                            uint64_t ullUser, uint32_t uiHookId,
                                            ZEV_V_PFN_HOOK pfnHookAgain);

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
#define ZEV_V_STATIC_ASSERT static_assert
#elif defined(__GNUC__)
#define ZEV_V_STATIC_ASSERT __extension__ _Static_assert /* quiet under -pedantic before C11 */
#else
#define ZEV_V_STATIC_ASSERT _Static_assert
#endif
ZEV_V_STATIC_ASSERT(sizeof(ZEV_V_INIT_PARAMS) == 260, "engine start record");
ZEV_V_STATIC_ASSERT(sizeof(ZEV_V_CODEC_INFO) == 24, "codec record");
ZEV_V_STATIC_ASSERT(sizeof(ZEV_V_CAMERA_INFO) == 1280, "camera record");
ZEV_V_STATIC_ASSERT(sizeof(ZEV_V_CAMERA_CAPABILITY) == 16, "capability record");
ZEV_V_STATIC_ASSERT(sizeof(ZEV_V_BWE_PARAMS) == 20, "bandwidth estimation record");
ZEV_V_STATIC_ASSERT(sizeof(ZEV_V_CAPTURE_PARAMS) == 20, "capture parameters");
ZEV_V_STATIC_ASSERT(sizeof(ZEV_V_CAPTURE_PROCESS_PARAMS) == 20, "capture processing");
ZEV_V_STATIC_ASSERT(sizeof(ZEV_V_ENCODER_PARAMS) == 204, "encoder parameters");
ZEV_V_STATIC_ASSERT(sizeof(ZEV_V_H264_PARAMS) == 44, "H.264 parameters");
ZEV_V_STATIC_ASSERT(sizeof(ZEV_V_QUALITY_PARAMS) == 30, "quality pairs");
ZEV_V_STATIC_ASSERT(sizeof(ZEV_V_ARS_PARAMS) == 36, "adaptive rate record");
ZEV_V_STATIC_ASSERT(sizeof(ZEV_V_FEC_PARAMS) == 8, "FEC record");
ZEV_V_STATIC_ASSERT(sizeof(ZEV_V_RTCP_PARAMS) == 12, "RTCP record");
ZEV_V_STATIC_ASSERT(sizeof(ZEV_V_LOCAL_SSRC) == 12, "local SSRC record");
ZEV_V_STATIC_ASSERT(sizeof(ZEV_V_DECODER_PARAMS) == 48, "decoder parameters");
ZEV_V_STATIC_ASSERT(sizeof(ZEV_V_RENDER_PARAMS) == 20, "render parameters");
ZEV_V_STATIC_ASSERT(sizeof(ZEV_V_CAPTURE_CHR_STAT) == 40, "capture characteristics");
ZEV_V_STATIC_ASSERT(sizeof(ZEV_V_ENCODER_CHR_STAT) == 208, "encoder characteristics");
ZEV_V_STATIC_ASSERT(sizeof(ZEV_V_DECODER_CHR_STAT) == 248, "decoder characteristics");
#if UINTPTR_MAX == 0xFFFFFFFFu
ZEV_V_STATIC_ASSERT(sizeof(ZEV_V_FRAME) == 20, "input frame record");
ZEV_V_STATIC_ASSERT(sizeof(ZEV_V_SNAPSHOT) == 20, "snapshot record");
ZEV_V_STATIC_ASSERT(sizeof(ZEV_V_HOOK_FRAME) == 20, "hook frame record");
ZEV_V_STATIC_ASSERT(sizeof(ZEV_V_START_IMAGE) == 20, "start image record");
#else
ZEV_V_STATIC_ASSERT(sizeof(ZEV_V_FRAME) == 32, "input frame record");
ZEV_V_STATIC_ASSERT(sizeof(ZEV_V_SNAPSHOT) == 32, "snapshot record");
ZEV_V_STATIC_ASSERT(sizeof(ZEV_V_HOOK_FRAME) == 32, "hook frame record");
ZEV_V_STATIC_ASSERT(sizeof(ZEV_V_START_IMAGE) == 32, "start image record");
#endif

#endif
