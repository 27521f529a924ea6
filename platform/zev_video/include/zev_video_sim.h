#ifndef ZEV_VIDEO_SIM_H_
#define ZEV_VIDEO_SIM_H_

/*
 * Test control of the video engine stand-in: in-memory windows, message injection, failure
 * injection, and read access to every object's stored records and counters. Tests and the
 * service's tests use it; the product never calls it.
 *
 * Pictures: every picture the engine makes (camera pictures, decoded pictures, the default
 * picture) is I420 and carries its frame number in bytes 0..3 and its picture CRC in bytes
 * 4..7 (both little-endian). The picture CRC is the CRC-32 (IEEE 802.3, as zlib's crc32) of
 * the whole picture with bytes 4..7 read as zero. A window counts a picture whose stamp does not
 * hold as a CRC failure.
 */

#include "zev_video.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct {
    uint32_t uiWidth; /* as created */
    uint32_t uiHeight;
    uint32_t uiFrames;          /* pictures shown */
    uint32_t uiLastFrameNumber; /* stamp of the last picture */
    uint32_t uiCrcFailures;     /* pictures whose stamp did not hold */
    uint32_t uiPicWidth;        /* last picture */
    uint32_t uiPicHeight;
    uint32_t uiPicLength;
    uint32_t uiPicCrc;         /* picture CRC of the last picture */
    ZEV_V_HANDLE hSource;      /* capture or decoder of the last picture */
    ZEV_V_HANDLE hRender;      /* render drawing into the window, null when none */
    uint32_t bStarted;         /* that render is started */
    uint32_t bStartImageShown; /* the start image shows: render started, no picture yet */
    uint32_t uiStartImageLength;
    uint32_t uiStartImageCrc; /* CRC-32 of the start image bytes */
    uint32_t uiDisplayMode;
    uint32_t uiRotation; /* degrees */
    uint32_t bMirror;
    uint32_t uiOrientation;
    uint32_t uiFrameRate;
} ZEV_VIDEO_SIM_WINDOW;

typedef struct {
    uint32_t bInited;
    ZEV_V_INIT_PARAMS stInit; /* as given to Init, then SetParams */
    uint32_t uiSetParamsCalls;
    uint32_t uiAppState;
    int32_t iNetAteMode;
    ZEV_V_BWE_PARAMS stBwe;
    uint32_t uiBweCalls;
    void *pJavaVM;
    void *pContext;
    uint32_t uiUseIndexCalls;
    uint32_t uiMsgRegistrations;
    uint32_t uiObjects; /* captures, encoders, decoders and renders alive */
} ZEV_VIDEO_SIM_ENGINE;

typedef struct {
    uint32_t uiKind;
    int32_t iCamera; /* camera index, -1 for an InputData capture */
    uint32_t bStarted;
    ZEV_V_CAPTURE_PARAMS stParams;
    ZEV_V_CAPTURE_PROCESS_PARAMS stProcess;
    uint32_t uiChrParam;
    uint32_t uiFramesMade; /* camera pictures made */
    uint32_t uiInputs;     /* InputData pictures taken */
    uint32_t uiInputsRejected;
    uint32_t uiEncoders; /* connected */
    uint32_t bHook;      /* hook 1 registered */
    uint32_t uiStarts;   /* successful ZEV_V_Capture_Start calls */
    uint32_t uiStops;    /* successful ZEV_V_Capture_Stop calls */
} ZEV_VIDEO_SIM_CAPTURE;

typedef struct {
    uint32_t uiRole;
    uint32_t uiChannelMode;
    uint32_t bStarted;
    ZEV_V_ENCODER_PARAMS stParams;
    ZEV_V_H264_PARAMS stH264;
    ZEV_V_PREPROCESS_PARAMS stPreProcess;
    uint32_t uiQualityMode;
    ZEV_V_QUALITY_PARAMS stQuality;
    uint32_t bEnableArs;
    ZEV_V_ARS_PARAMS stArs;
    uint32_t uiArq;
    ZEV_V_FEC_PARAMS stFec;
    uint32_t uiFirResponseInterval;
    ZEV_V_RTCP_PARAMS stRtcp;
    ZEV_V_LOCAL_SSRC stSsrc;
    ZEV_V_CODER_CHR_PARAMS stChr;
    uint32_t uiHarqId;
    uint32_t bStopRtcp;
    uint32_t uiNextSeq;
    ZEV_V_HANDLE hDecoder; /* connected */
    uint32_t bPacketCallback;
    uint32_t bUnsentCallback;
    uint32_t uiFrames;
    uint32_t uiKeyFrames;
    uint32_t uiRtpPackets;
    uint32_t uiRtcpPackets;
    uint32_t uiFirsSent;
    uint32_t uiUnsentPackets;
    uint32_t uiRateBps;     /* rate of the last frame */
    uint32_t uiTmmbrBps;    /* last TMMBR for the stream, 0 none */
    uint32_t uiAssignedBps; /* cap of SetAssignedTMMBR, 0 none */
} ZEV_VIDEO_SIM_ENCODER;

typedef struct {
    uint32_t uiRole;
    uint32_t uiChannelMode;
    uint32_t bStarted;
    ZEV_V_DECODER_PARAMS stParams;
    uint32_t uiParamsCalls;
    ZEV_V_JB_PARAMS stJb;
    uint32_t uiArq;
    uint32_t uiFirMethod;
    uint32_t bPxtEnable;
    ZEV_V_PXT_PARAMS stPxt;
    ZEV_V_CODER_CHR_PARAMS stChr;
    uint32_t uiHarqId;
    ZEV_V_HANDLE hEncoder; /* connected */
    uint32_t bHook;        /* hook 7 registered */
    uint32_t uiRemoteSsrc; /* SSRC of the RTP taken */
    uint32_t uiFrames;
    uint32_t uiBadFrames;
    uint32_t uiDroppedFrames;
    uint32_t uiLostPackets;
    uint32_t uiRtpPackets;
    uint32_t uiRtcpPackets;
    uint32_t uiBadPackets;       /* refused as malformed */
    uint32_t uiLastEstimateKbps; /* last message 620 */
    uint32_t uiIgnoredPackets;   /* RTP without payload or of a payload type not given to it */
    uint32_t uiRestarts;         /* times the stream's sender started over with far-off numbering */
} ZEV_VIDEO_SIM_DECODER;

typedef struct {
    void *hWindow;
    ZEV_V_HANDLE hStream;
    uint32_t uiFlags;
    uint32_t bStarted;
    ZEV_V_RENDER_PARAMS stParams;
    uint32_t uiOrientation;
    uint32_t uiStartImageLength;
} ZEV_VIDEO_SIM_RENDER;

typedef struct {
    uint32_t uiFormat;
    uint32_t uiWidth;
    uint32_t uiHeight;
    uint32_t uiLength;
    uint32_t uiCrc; /* CRC-32 of the bytes given */
} ZEV_VIDEO_SIM_INPUT;

/* Windows. A window lives until it is destroyed; renders keep drawing into nothing after. */
ZEV_V_API void *ZevVideoSim_CreateWindow(uint32_t uiWidth, uint32_t uiHeight);
ZEV_V_API int32_t ZevVideoSim_DestroyWindow(void *hWindow);
/* Copies the window's state and, when pucPicture is not null and uiSize holds it, its last
   picture. */
ZEV_V_API int32_t ZevVideoSim_GetWindow(void *hWindow, ZEV_VIDEO_SIM_WINDOW *pstInfo,
                                        uint8_t *pucPicture, uint32_t uiSize);
/* Waits until the window has shown at least uiFrames pictures; ZEV_V_ERR_STATE on time-out. */
ZEV_V_API int32_t ZevVideoSim_WaitWindowFrames(void *hWindow, uint32_t uiFrames,
                                               uint32_t uiTimeoutMs);

/* Raises a message as the engine would: from hObject (null: engine-wide) with a copy of the
   data (100: a ZEV_V_CAMERA_INFO; the others: a uint32_t). */
ZEV_V_API int32_t ZevVideoSim_InjectMessage(uint32_t uiMsgId, ZEV_V_HANDLE hObject,
                                            const void *pData, uint32_t uiLength);
/* The next call of the named engine function (for example "ZEV_V_Capture_Start") returns
   iCode without doing anything; iCode 0 disarms it. */
ZEV_V_API int32_t ZevVideoSim_FailNext(const char *pcFunction, int32_t iCode);
/* ZEV_V_Engine_GetInitParams and ZEV_V_Capture_GetParams answer ZEV_V_PARTIAL (with their
   record filled) while this is on. */
ZEV_V_API int32_t ZevVideoSim_SetPartialAnswer(const char *pcFunction, uint32_t bOn);

ZEV_V_API int32_t ZevVideoSim_GetEngine(ZEV_VIDEO_SIM_ENGINE *pstInfo);
ZEV_V_API int32_t ZevVideoSim_GetCapture(ZEV_V_HANDLE hCapture, ZEV_VIDEO_SIM_CAPTURE *pstInfo);
ZEV_V_API int32_t ZevVideoSim_GetEncoder(ZEV_V_HANDLE hEncoder, ZEV_VIDEO_SIM_ENCODER *pstInfo);
ZEV_V_API int32_t ZevVideoSim_GetDecoder(ZEV_V_HANDLE hDecoder, ZEV_VIDEO_SIM_DECODER *pstInfo);
ZEV_V_API int32_t ZevVideoSim_GetRender(ZEV_V_HANDLE hRender, ZEV_VIDEO_SIM_RENDER *pstInfo);
/* The media encoder whose local media SSRC is uiSsrc; ZEV_V_ERR_HANDLE when none. */
ZEV_V_API int32_t ZevVideoSim_FindEncoder(uint32_t uiSsrc, ZEV_V_HANDLE *phEncoder);
/* The media decoder taking the RTP of SSRC uiSsrc (its first packet taken); ZEV_V_ERR_HANDLE
   when none. */
ZEV_V_API int32_t ZevVideoSim_FindDecoder(uint32_t uiSsrc, ZEV_V_HANDLE *phDecoder);

/* The codec list that Engine_GetCodecCount and EnumCodec report; null with a count of 0
   restores the default (software H.264 encoder and decoder, hardware H.264 encoder 1001 with
   two encoders and two layers, hardware decoder 2001, software H.265 decoder 2030). */
ZEV_V_API int32_t ZevVideoSim_SetCodecList(const ZEV_V_CODEC_INFO *pstCodecs, uint32_t uiCount);
/* The camera list, in the syntax of the ZEV_VIDEO_CAMERAS variable:
     camera;camera...   with camera = name|id|orientation|WxH@fps,WxH@fps...
   An empty text means no camera; null restores the variable's list or the default two. */
ZEV_V_API int32_t ZevVideoSim_SetCameras(const char *pcCameras);

/* The last picture InputData took on the capture, as given. */
ZEV_V_API int32_t ZevVideoSim_GetLastInput(ZEV_V_HANDLE hCapture, ZEV_VIDEO_SIM_INPUT *pstInfo,
                                           uint8_t *pucData, uint32_t uiSize);
/* Makes the encoder hand this RTCP compound to its packet callback. */
ZEV_V_API int32_t ZevVideoSim_EmitRtcp(ZEV_V_HANDLE hEncoder, const uint8_t *pucPkt,
                                       uint32_t uiLen);
/* Encoders made from now on number their first RTP packet uiSeq (0..65535) instead of a random
   number; any larger value restores the random start. */
ZEV_V_API int32_t ZevVideoSim_SetFirstSequence(uint32_t uiSeq);
/* Caps every decoder's receive-bandwidth estimate (message 620); 0 removes the cap. */
ZEV_V_API int32_t ZevVideoSim_SetBandwidthCap(uint32_t uiKbps);
/* 0 when the picture's stamp holds; *puiNumber gets its frame number. */
ZEV_V_API int32_t ZevVideoSim_CheckPicture(const uint8_t *pucPicture, uint32_t uiLength,
                                           uint32_t *puiNumber);

#ifdef __cplusplus
}
#endif

#endif
