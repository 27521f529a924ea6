#ifndef MMA_RECORDS_H_
#define MMA_RECORDS_H_

/* The records that cross the boundary between libZEV_Media and the audio service
 * libZEV_SVC_Audio, the audio service's callback and its event ids.
 *
 * Both libraries compile these declarations, so both agree on one layout per build. Fields
 * keep the order and widths of the records' definitions; a field that holds a pointer, a
 * handle or a callback is pointer-sized, so a 32-bit build has the byte layout given in the
 * comments and a 64-bit build differs only where such a field widens. `unsigned long`
 * fields are pointer-sized words as well. Text fields are NUL-terminated within their
 * array. */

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

/* Channel and global event callback: (channel handle or null for events of the whole
 * service, event id, user value, payload, payload length). The payload lives on the
 * raiser's stack for the duration of the call. */
typedef int (*MMA_PFN_CALLBACK)(void *hMma, uint32_t uiEventId, void *pUserData, void *pData,
                                uint32_t uiDataLen);

/* Host log function handed to the audio log switch; the same form as the logging library's
 * LogOutputFunc. */
typedef void (*MMA_PFN_LOG_OUTPUT)(unsigned int uiLevel, const char *pszTag, const char *pszFormat,
                                   ...);

/* Events raised through MMA_PFN_CALLBACK. */
typedef enum _EN_MMA_EVENT {
    MMA_PLAY_END = 0,
    MMA_FIRST_PACKET = 1,
    MMA_IN_VOLUME_CHANGE = 2,
    MMA_OUT_VOLUME_CHANGE = 3,
    MMA_INDEVICE_CHANGE = 4,
    MMA_OUTDEVICE_CHANGE = 5,
    MMA_RECORD_START = 6,
    MMA_MICROPHONE_LEVEL = 7,
    MMA_DEVICE_STATUS_CHANGE = 8,
    MMA_SPEAKER_LEVEL = 9,
    MMA_NET_QUALITY = 10,
    MMA_NET_INFO = 11,
    MMA_MOS = 12,
    MMA_EARPIECE_MODE = 13,
    MMA_ERROR_START_SEND_ERROR = 14,
    MMA_ERROR_START_RECV_ERROR = 15,
    MMA_CODEC_INFO = 16,
    MMA_CONF_STATUS = 17,
    MMA_ZEV_NTF = 20,
    MMA_QOS_NOTIFY = 24,
    MMA_QOS_INFO = 25,
    MMA_ERROR_SET_JITBUF_ERROR = 28,
    MMA_HOWL_STATUS = 33,
    MMA_PLAYOUT_START = 35,
    MMA_DOTDATA_REPORT = 36,
    MMA_CALL_ZEV_INTERFACE_ERR_NOTIFY = 37,
    MMA_MIC_ALREADY_USE = 38,
    MMA_AUDIO_MEDIA_TRACE_ERROR = 40,
    MMA_CALL_HAS_ZEV_INTERFACE_ERR = 41,
    MMA_SPK_MUTE_CHANGE = 64,
    MMA_MIC_MUTE_CHANGE = 65,
    MMA_VM_TC_VERSION = 66,
    MMA_TC_DISCONNECT = 67,
    MMA_TC_CONNECT = 68,
    MMA_MUTICAST_FIRST_PACKET = 69,
    MMA_MUTICAST_TIMEOUT = 70,
    MMA_ZEV_AUDIO_THREAD_INFO = 71
} _EN_MMA_EVENT;

/* Direction switch of a channel's open, start, stop, close and recording. */
#define MMA_SWITCH_RECV 0x3u
#define MMA_SWITCH_SEND 0x30000u
#define MMA_SWITCH_BOTH 0x30003u

/* ---- Open parameters and their parts ------------------------------------------------- */

/* ulDeviceMask bits. */
#define MMA_DEVICE_MASK_IN_DEVICE 0x1u
#define MMA_DEVICE_MASK_PLAY_FILE 0x2u
#define MMA_DEVICE_MASK_OUT_DEVICE 0x1000u
#define MMA_DEVICE_MASK_RECORD_FILE 0x2000u
#define MMA_DEVICE_MASK_OPTION 0x80000000u

/* Device selection; also travels alone for device changes. 32-bit: 544 bytes. */
typedef struct tagMMADEVICE {
    unsigned long ulDeviceMask;  /* MMA_DEVICE_MASK_* */
    uint32_t uiInDeviceId;       /* capture device index */
    char szPlayFile[256];        /* file that stands in for the microphone; empty stops it */
    unsigned long ulInReserved;  /* carried, not read */
    uint32_t uiOutDeviceId;      /* playback device index */
    char szRecordFile[256];      /* file to record the call into; empty stops recording */
    unsigned long ulOutReserved; /* carried, not read */
    unsigned long ulClockRate;   /* only logged by the service */
    uint16_t usReserved1;
    uint16_t usReserved2;
    uint32_t uiOption; /* 0x4 AEC, 0x8 noise reduction (mode in bits 8-15), 0x40 AGC, ALT value
                          from bit 20; for recording 0x40000 local side, 0x80000 remote side */
} tagMMADEVICE;

/* One coding direction. 340 bytes. */
typedef struct tagMMACODEC {
    char acCodecName[32];   /* as the service's codec table knows it, e.g. "opus" */
    uint32_t uiPayloadType; /* RTP payload type */
    uint32_t bVad;
    uint32_t uiSampleRate; /* kHz */
    uint32_t uiBandWidth;  /* kbit/s */
    uint32_t uiPacketTime; /* ms */
    uint32_t ui2833Pt;     /* telephone-event payload type; 255 none */
    uint32_t uiCodecParam;
    uint32_t enBrMode;
    uint32_t bFormatType; /* AAC-LD from here to ulConfig2 */
    uint32_t bMuxConfigPresent;
    uint8_t aucStreamMuxConfig[128];
    uint32_t ulStreamMuxConfig;
    uint8_t aucConfig2[128];
    uint32_t ulConfig2;
    uint32_t bIsPositiveSeq;
} tagMMACODEC;

/* The channel's addresses. 32-bit: 156 bytes. */
typedef struct tagMMATRANS {
    /* One word under two names: 1 when the channel is opened with SRTP, so that what arrives
     * is dropped until its SRTP receive is enabled; 0 for a channel in clear. */
    NUV_UNNAMED_UNION
    {
        unsigned long ulReserved;
        unsigned long bSrtp;
    };
    char acLocalIp[40];
    unsigned long ulLocalAddrExt;
    uint16_t usLocalPort;
    char acRemoteIp[40];
    unsigned long ulRemoteAddrExt;
    uint16_t usRemotePort;
    uint16_t usRemoteRtcpPort;
    char acExtIp[40]; /* client address of the UDP audio relay */
    unsigned long ulExtAddrExt;
    uint16_t usExtPort;
    int32_t iQos; /* audio QoS setting, -1 when none */
    uint32_t uiTransParam2;
} tagMMATRANS;

/* ulVolumeMask bits. */
#define MMA_VOLUME_MASK_MIC_VOLUME 0x1u
#define MMA_VOLUME_MASK_MIC_GAIN 0x2u
#define MMA_VOLUME_MASK_SPK_VOLUME 0x1000u
#define MMA_VOLUME_MASK_SPK_GAIN 0x2000u
#define MMA_VOLUME_MASK_MUTE 0x80000000u

/* ulMuteOption bits. */
#define MMA_MUTE_MIC 0x1u
#define MMA_MUTE_SPK 0x10000u

/* A volume change; also part of the open parameters. 32-bit: 24 bytes. */
typedef struct tagMMAVOLUME {
    unsigned long ulVolumeMask; /* MMA_VOLUME_MASK_* */
    uint32_t uiMicVolume;       /* 0..100 */
    uint32_t uiSpkVolume;
    uint32_t uiMicGain; /* tenths: 10 = unity, at most 100 */
    uint32_t uiSpkGain;
    unsigned long ulMuteOption; /* MMA_MUTE_* */
} tagMMAVOLUME;

/* Everything MMAOpen needs. 32-bit: 1500 bytes. */
typedef struct tagMMAOPENPARAMS {
    tagMMADEVICE stDevice;
    tagMMACODEC stEncoder; /* used when the open switch has both send bits */
    tagMMACODEC stDecoder; /* used when the open switch has both receive bits */
    tagMMATRANS stTrans;
    tagMMAVOLUME stVolume;
    void *hPreOpenMma;    /* handle word of the pre-open of the first local address */
    void *hPreOpenMmaAlt; /* the same for the alternative local address */
    uint32_t uiReserved;
    uint32_t uiCallId;
    uint32_t uiNetAteSwitch;
    uint8_t ucRedundancyPT; /* 255 none; 96..127 turn redundancy on */
    uint32_t uiRedundantLevel;
    uint32_t uiTunnelA;
    uint32_t uiTunnelB;
    int32_t iMaxCodecBitrate; /* network adaptation, used when one of the codec bit rates */
    int32_t iMinCodecBitrate; /* or frame rates is not 0 */
    int32_t iMaxIPBitrate;
    int32_t iMaxFramerate;
    int32_t iMinFramerate;
    int32_t iRedDepth;
    int32_t iMaxRedDepth;
    int32_t iEnableThreshold;
    int32_t iLongSolvePercent;
    uint32_t uiRtpTimeStampFormat;
    uint32_t uiKeepAlivePeriod; /* seconds; 0 none */
    MMA_PFN_CALLBACK pfnCallback;
    void *pUserData;
    uint32_t uiSsrcSendStart;
    uint32_t uiSsrcSendEnd;
} tagMMAOPENPARAMS;

/* ---- Start-up, start, pre-open -------------------------------------------------------- */

/* Given to MMAInit. 32-bit: 172 bytes. */
typedef struct tagMMAINITPARAMS {
    char *pszLogPath;     /* 256-byte buffer; empty or null: no path */
    char *pszUserId;      /* null when the user id is empty */
    uint32_t uiSystemVqe; /* system voice-quality switch */
    char acVersion[128];  /* out: the engine version text */
    char acDeviceName[32];
} tagMMAINITPARAMS;

/* Up-stream information of MMAStart. 8 bytes. */
typedef struct tagMMASTREAMINFO {
    uint32_t uiStreamNum; /* streams to send; 0 nothing to send */
    uint32_t uiSsrc;      /* SSRC of the sent stream */
} tagMMASTREAMINFO;

/* Given to MMAPreOpen. 32-bit: 64 bytes. */
typedef struct tagMMAPREOPENPARAMS {
    char acLocalIp[40];
    uint16_t usPort;              /* in: first port to try; out: the RTP port bound */
    unsigned long ulAddrExt;      /* extra word of the local address; not read */
    unsigned long ulFixed;        /* 127; not read */
    int32_t iRange;               /* ports that may be tried; made even */
    unsigned long ulCallId;       /* not read */
    unsigned long ulPreOpenParam; /* not read */
} tagMMAPREOPENPARAMS;

/* ---- SRTP ------------------------------------------------------------------------------- */

/* One direction's SRTP parameters; the same layout in every build. 100 bytes. */
typedef struct tagMMASRTPPARAMS {
    uint32_t uiCipherType;
    uint32_t uiKeyLen; /* bytes of key material in aucKey */
    uint32_t uiAuthType;
    uint32_t uiAuthKeyLen;
    uint32_t uiAuthTagLen;
    uint32_t uiSecServices;
    uint8_t aucKey[64];
    int32_t iMkiLen;
    int32_t iMkiValue; /* low 8 bits used */
    uint32_t bIsChanged;
} tagMMASRTPPARAMS;

/* ---- Capabilities and channel update ------------------------------------------------------ */

/* One codec of the engine, filled by MMAGetCodecCaps. 32-bit: 188 bytes. */
typedef struct tagMMACODECCAPS {
    uint8_t ucByte0;      /* 3 */
    uint8_t ucByte1;      /* 1 */
    uint16_t usWord2;     /* 4096 */
    char acMediaType[16]; /* "audio" */
    char acCodecName[16];
    char acDescription[128];
    uint32_t uiPayloadType;
    uint32_t uiFramesPerPacket;
    uint32_t uiPacketTime;  /* ms */
    uint32_t uiPacketTime2; /* ms */
    unsigned long ulValue;  /* 120 */
    uint32_t uiLastWord;    /* 3 */
} tagMMACODECCAPS;

/* ulFieldMask bits of tagMMACHANPARAMS. */
#define MMA_CHAN_MASK_CODEC 0x3u
#define MMA_CHAN_MASK_PACKET_TIME 0x4u
#define MMA_CHAN_MASK_SAMPLE_RATE 0x8u
#define MMA_CHAN_MASK_VAD 0x40u
#define MMA_CHAN_MASK_2833PT 0x100u

/* Codec change of an open channel (MMAUpdateChanParams). 32-bit: 64 bytes. */
typedef struct tagMMACHANPARAMS {
    unsigned long ulFieldMask; /* MMA_CHAN_MASK_* */
    char acCodecName[32];
    uint32_t uiPayloadType;
    uint32_t uiPacketTime; /* ms */
    uint32_t uiSampleRate; /* Hz */
    uint32_t uiReserved1;
    int32_t iVadFlag;
    uint32_t uiReserved2;
    uint32_t ui2833Pt;
} tagMMACHANPARAMS;

/* One audio device, filled by MMAGetDeviceCaps. 144 bytes. */
typedef struct tagMMADEVICECAPS {
    char acDeviceName[128];
    uint32_t auiReserved[3]; /* zeroed by the caller, not written */
    uint32_t uiDeviceIndex;  /* zeroed by the caller, not written */
} tagMMADEVICECAPS;

/* One decoder the channel must accept (MMASetAllDecParams). 344 bytes. */
typedef struct tagMMADECCAP {
    uint32_t uiProtocolType;
    char acCodecName[32];
    uint32_t uiPayloadType;
    uint32_t uiSampleRate; /* kHz */
    uint32_t uiBandWidth;  /* kbit/s */
    uint32_t uiPacketTime; /* ms */
    uint32_t bUse2833;
    uint32_t bIsPositiveSeq;
    uint32_t ui2833Pt;
    uint32_t enBrMode;
    uint32_t uiCodecParam;
    uint32_t bFormatType;
    uint32_t bMuxConfigPresent;
    uint8_t aucConfig2[128];
    uint32_t ulConfig2;
    uint8_t aucStreamMuxConfig[128];
    uint32_t ulStreamMuxConfig;
} tagMMADECCAP;

/* ---- Recording and file play -------------------------------------------------------- */

/* Channel recording (MMARecordStart); zeroed before it is filled. 308 bytes. */
typedef struct tagMMARECORDPARAMS {
    char acFileName[256];
    uint32_t uiSwitch;    /* MMA_SWITCH_*: the recorded direction */
    uint32_t uiMixing;    /* the session's mixing flag; not read */
    uint32_t uiReserved;  /* not read */
    uint32_t uiBandWidth; /* bandwidth word of the encoder; not read */
    char acCodecName[32];
    uint32_t uiSampleRate; /* Hz */
} tagMMARECORDPARAMS;

/* Conference recording request (MMARecordEx); zeroed before it is filled. 32-bit: 56
 * bytes. */
typedef struct _RECORD_PARAMS_EX {
    char acCodecName[32]; /* at most 30 characters */
    uint32_t uiSampleRate;
    uint32_t auiReserved[2];
    uint32_t uiAction;      /* 1 start, 2 stop */
    uintptr_t ulRecordFunc; /* record callback */
    uint32_t uiRecordUserWord;
} _RECORD_PARAMS_EX;

/* A file to play (MMAPlayFile, MMAPlayFileEx); the same layout in every build. 316 bytes. */
typedef struct tagMMAPLAYFILE {
    uint32_t uiReserved1;
    uint32_t uiPlayParam; /* clock rate in Hz of a codec file; 0 is taken as 8000 */
    int32_t iLoop;        /* play count; -1 endless */
    uint32_t uiFormat;    /* 0..2 */
    uint32_t uiPlayMode;  /* 1: the engine's extended player */
    float fVolume;        /* volume scale; 1.0 unchanged */
    uint32_t uiReserved2;
    char acFileName[256];
    char acCodecName[32]; /* codec of a codec file; empty means "opus" */
} tagMMAPLAYFILE;

/* ---- Event payloads ------------------------------------------------------------------- */

/* Event MMA_ZEV_NTF (20), handed back through MMADoZevNotify. 68 bytes. */
typedef struct tagMMAZEVNOTIFY {
    uint32_t uiNotifyType; /* engine notification type, 8 */
    uint8_t aucData[64];   /* first word: the engine channel; the rest zero */
} tagMMAZEVNOTIFY;

/* Event MMA_CODEC_INFO (16). 36 bytes. */
typedef struct tagMMACODECINFO {
    uint32_t uiDirection; /* 1 send, 2 receive */
    char acCodecName[32];
} tagMMACODECINFO;

/* Event MMA_AUDIO_MEDIA_TRACE_ERROR (40) of a recording that failed: on the channel recorded
 * (its handle and user value), or global for the microphone alone. 8 bytes. The event without
 * data names no recording. */
typedef struct tagMMARECORDFAILURE {
    int32_t iChannel;   /* the engine channel recorded; -1 the microphone */
    uint32_t uiFailure; /* MMA_RECORD_FAILED_START or MMA_RECORD_FAILED_WRITE */
} tagMMARECORDFAILURE;
#define MMA_RECORD_FAILED_START 1 /* a channel's recording did not start (MMARecordStart) */
#define MMA_RECORD_FAILED_WRITE 2 /* the file took no more (engine notification 32) */

/* Event MMA_CALL_ZEV_INTERFACE_ERR_NOTIFY (37): one slot of the engine error ring. 2052
 * bytes. */
typedef struct tagMMAERRORTEXT {
    uint32_t uiReserved; /* 0 */
    char acErrText[2048];
} tagMMAERRORTEXT;

/* Event MMA_NET_INFO (11): 35 words of link figures. The first nine come from the engine's
 * channel statistics and are replaced by the RTCP report figures when those are read. 140
 * bytes. */
typedef struct tagMMANETINFO {
    uint32_t auiLink[9];
    uint32_t uiRecvRate; /* kbit/s */
    uint32_t uiSendRate; /* kbit/s */
    uint32_t uiPacketsLost;
    uint32_t uiRecvPayloadType;
    uint32_t uiRecvBitRate; /* kbit/s */
    uint32_t uiReserved1;   /* 1 */
    uint32_t uiReserved2;   /* 1 */
    char acSendCodecName[32];
    char acRecvCodecName[32];
    uint32_t uiBytesSent;
    uint32_t uiBytesRecv;
    uint32_t uiStat36; /* the engine statistic at byte 36 */
} tagMMANETINFO;

/* Events MMA_QOS_NOTIFY (24) and MMA_QOS_INFO (25): one QoS sample of 49 words. 196
 * bytes. */
typedef struct tagMMAQOSREPORT {
    float fMos;
    uint32_t uiDelay;
    uint32_t uiLoss;
    uint32_t uiNetLoss;
    uint32_t uiJitter;
    uint32_t uiRtpLoss;
    uint32_t auiStat6[3];
    uint32_t uiPeakFigure; /* the figure whose running maximum the session keeps */
    float fEndCall;
    uint32_t uiLoss2;
    uint32_t auiStat12[3];
    uint32_t auiEndCall[15];
    uint32_t bEndCall; /* the end-of-call figures are present */
    uint32_t auiEndCallBlock[11];
    float fMosThreshold;
    uint32_t uiLostThreshold;
    uint32_t uiNetLostThreshold;
    uint32_t uiJitterThreshold;
    uint32_t uiDelayThreshold;
    uint32_t uiAbnormalSamples; /* QoS time / 5 */
    uint32_t uiReserved;
} tagMMAQOSREPORT;

/* Event MMA_DOTDATA_REPORT (36): detailed channel statistics. A name ucStatN, usStatN or
 * uiStatN is the engine channel statistic at byte N, cut to the field's width. 288 bytes. */
typedef struct tagMMADOTDATAREPORT {
    uint8_t ucStat132;
    uint8_t ucStat144;
    uint8_t ucMicScale;    /* microphone device volume scale x 100 */
    uint8_t ucReserved3;   /* 0xFF */
    uint8_t aucStat156[6]; /* statistics at 156, 168, 180, 192, 204, 216 */
    uint8_t aucReserved10[6];
    uint64_t ullPacketsSent;
    uint64_t ullBytesSent;
    uint8_t ucSendPacketRate;
    uint8_t ucSendBitRate;
    uint8_t ucStat394;
    uint8_t ucStat400;
    uint8_t aucReserved36[4];
    uint64_t ullPacketsRecv;
    uint64_t ullBytesRecv;
    uint8_t ucRecvPacketRate;
    uint8_t ucRecvBitRate;
    uint8_t ucLossPercent;
    uint8_t ucStat46;
    uint32_t uiPacketsLost;
    uint16_t usStat40;
    uint16_t usReserved66;
    uint32_t uiStat84;
    uint16_t usStat50;
    uint16_t usReserved74;
    uint32_t uiStat56;
    uint32_t uiStat72;
    uint16_t usStat10;
    uint16_t usReserved86;
    uint32_t uiMos10; /* MOS x 10, 0xFFFFFFFF above 5 */
    uint16_t usStat264;
    uint16_t usStat268;
    uint32_t uiStat0;
    uint8_t ucStat48;
    uint8_t aucReserved101[3];
    uint32_t uiStat464;
    uint32_t uiStat468;
    uint8_t aucReserved112[12];
    uint8_t aucReserved124[3]; /* 0xFF */
    uint8_t aucReserved127[41];
    uint32_t uiStat384;
    uint32_t uiStat388;
    uint32_t uiStat392;
    uint8_t aucStat280[40];
    uint8_t aucStat340[36];
    uint32_t uiStat328;
    uint32_t uiStat332;
    uint32_t uiStat336;
    uint8_t aucReserved268[16];
    uint32_t uiReserved284;
} tagMMADOTDATAREPORT;

/* Events MMA_MUTICAST_FIRST_PACKET (69) and MMA_MUTICAST_TIMEOUT (70). 24 bytes. */
typedef struct tagMMAMUTICASTNOTIFY {
    char acIp[16]; /* at most 15 characters, zero-filled */
    uint16_t usPort;
    uint16_t usReserved;
    uint32_t uiAddrKind;
} tagMMAMUTICASTNOTIFY;

/* ---- Service-wide settings ------------------------------------------------------------ */

/* QoS notification setting as the session builds it (MMASetQosInfo). 28 bytes. */
typedef struct _SET_QOS_INFO {
    int32_t bNotifyQos;
    uint32_t uiQosTime; /* seconds */
    float fMosVal;
    uint32_t uiLostVal;
    uint32_t uiNetLostVal;
    uint32_t uiDelayVal;
    uint32_t uiJitterVal;
} _SET_QOS_INFO;

/* The service's own copy of the QoS setting; delay and jitter in the other order. 28
 * bytes. */
typedef struct tagMMAQOSINFO {
    uint32_t bIsNofityQos;
    uint32_t ulQosTime;
    float fMosVal;
    uint32_t ulLostVal;
    uint32_t ulNetLostVal;
    uint32_t ulJitterVal;
    uint32_t ulDelayVal;
} tagMMAQOSINFO;

/* Jitter-buffer setting of the media API, given to MMASetJitBufParams. 12 bytes. */
typedef struct tagMEDIA_S_JITBUF_PARAMS {
    uint32_t uiMaxJitterBuf;
    uint32_t uiMinJitterBuf;
    uint32_t uiPeakJitterInter;
} tagMEDIA_S_JITBUF_PARAMS;

/* The service's stored jitter-buffer setting (g_stAudioJitBufParams), minimum first: it is
 * copied from a tagMEDIA_S_JITBUF_PARAMS field by field. 12 bytes. */
typedef struct tagMMAJITBUFPARAMS {
    uint32_t uiMinJitterBuf;
    uint32_t uiMaxJitterBuf;
    uint32_t uiPeakJitterInter;
} tagMMAJITBUFPARAMS;

/* Packet repeat counts of channels that run through a tunnel. 8 bytes. */
typedef struct tagMedia_S_AUDIO_PKT_RED_NUM_PXT {
    uint32_t uiOpusPktRedNum;
    uint32_t uiOtherCodecPktRedNum;
} tagMedia_S_AUDIO_PKT_RED_NUM_PXT;

/* Multicast codec setting. 28 bytes. */
typedef struct tagMMAMUTICASTINFO {
    char acCodecName[16]; /* at most 15 characters */
    uint32_t uiPayloadType;
    uint32_t uiPacketTime; /* ms */
    uint32_t uiSampleRate; /* Hz */
} tagMMAMUTICASTINFO;

/* Channel statistics snapshot (MMAGetChannelStatis); the service writes the named members
 * and leaves the reserved bytes as the caller had them. 364 bytes. */
typedef struct tagMMASTATISTIC {
    uint8_t aucReserved0[140];
    uint32_t uiStat48; /* byte 48 of the engine statistics, widened */
    uint32_t uiReserved144;
    uint32_t uiStat56;
    uint32_t uiStat72;
    uint8_t aucReserved156[124];
    float fMos;
    uint32_t uiStat0;
    uint32_t uiStat8; /* 16 bits at byte 8, widened */
    uint32_t uiRecvRate;
    uint32_t uiSendSampleRate;
    char acCodecName[32];
    char acCodecName2[32];
} tagMMASTATISTIC;

/* ---- Equaliser, echo cancellation, recycle status ------------------------------------ */

/* One sampling rate of the equaliser record, per field over the ten bands. 92 bytes. */
typedef struct tagAUDIOEQRATE {
    int32_t iValue1;
    uint32_t auiBandWord[10];
    int16_t asBandHalf1[10];
    int16_t asBandHalf2[10];
    int32_t iValue2;
    int32_t iValue3;
} tagAUDIOEQRATE;

/* The equaliser record (MMASet/GetUp/DownEqParams). 280 bytes. */
typedef struct tagAUDIOEQCONFIG {
    uint32_t uiSecondWord;
    tagAUDIOEQRATE stRate8k;
    tagAUDIOEQRATE stRate16k;
    tagAUDIOEQRATE stRate48k;
} tagAUDIOEQCONFIG;

/* Echo-cancellation setting (MMASetAecParams). 8 bytes. */
typedef struct tagMMAAECPARAMS {
    uint8_t ucCngMode;
    uint8_t ucPureDelay;
    uint16_t usNearAllPassEnergy;
    uint8_t ucNearCleanSupEnergy;
    uint8_t ucMode;
    uint8_t ucSampleRate;
} tagMMAAECPARAMS;

/* Recycle status record. 8 bytes. */
typedef struct tagMMARECYCLESTATUS {
    uint32_t uiStatus;
    uint16_t usValue1;
    uint16_t usValue2;
} tagMMARECYCLESTATUS;

/* ---- Layout checks ---------------------------------------------------------------------- */

/* Records without pointer-sized fields: one layout in every build. */
static_assert(sizeof(tagMMACODEC) == 340, "tagMMACODEC");
static_assert(sizeof(tagMMASTREAMINFO) == 8, "tagMMASTREAMINFO");
static_assert(sizeof(tagMMASRTPPARAMS) == 100, "tagMMASRTPPARAMS");
static_assert(offsetof(tagMMASRTPPARAMS, aucKey) == 24, "tagMMASRTPPARAMS.aucKey");
static_assert(offsetof(tagMMASRTPPARAMS, bIsChanged) == 96, "tagMMASRTPPARAMS.bIsChanged");
static_assert(sizeof(tagMMADEVICECAPS) == 144, "tagMMADEVICECAPS");
static_assert(sizeof(tagMMADECCAP) == 344, "tagMMADECCAP");
static_assert(sizeof(tagMMARECORDPARAMS) == 308, "tagMMARECORDPARAMS");
static_assert(offsetof(tagMMARECORDPARAMS, uiSwitch) == 256, "tagMMARECORDPARAMS.uiSwitch");
static_assert(offsetof(tagMMARECORDPARAMS, uiMixing) == 260, "tagMMARECORDPARAMS.uiMixing");
static_assert(offsetof(tagMMARECORDPARAMS, uiBandWidth) == 268, "tagMMARECORDPARAMS.uiBandWidth");
static_assert(offsetof(tagMMARECORDPARAMS, acCodecName) == 272, "tagMMARECORDPARAMS.acCodecName");
static_assert(offsetof(tagMMARECORDPARAMS, uiSampleRate) == 304, "tagMMARECORDPARAMS.uiSampleRate");
static_assert(sizeof(tagMMAPLAYFILE) == 316, "tagMMAPLAYFILE");
static_assert(sizeof(tagMMAZEVNOTIFY) == 68, "tagMMAZEVNOTIFY");
static_assert(sizeof(tagMMACODECINFO) == 36, "tagMMACODECINFO");
static_assert(offsetof(tagMMACODECINFO, acCodecName) == 4, "tagMMACODECINFO.acCodecName");
static_assert(sizeof(tagMMAERRORTEXT) == 2052, "tagMMAERRORTEXT");
static_assert(sizeof(tagMMARECORDFAILURE) == 8, "tagMMARECORDFAILURE");
static_assert(sizeof(tagMMANETINFO) == 140, "tagMMANETINFO");
static_assert(offsetof(tagMMANETINFO, acSendCodecName) == 64, "tagMMANETINFO.acSendCodecName");
static_assert(offsetof(tagMMANETINFO, acRecvCodecName) == 96, "tagMMANETINFO.acRecvCodecName");
static_assert(offsetof(tagMMANETINFO, uiBytesSent) == 128, "tagMMANETINFO.uiBytesSent");
static_assert(sizeof(tagMMAQOSREPORT) == 196, "tagMMAQOSREPORT");
static_assert(offsetof(tagMMAQOSREPORT, fEndCall) == 40, "tagMMAQOSREPORT.fEndCall");
static_assert(offsetof(tagMMAQOSREPORT, auiEndCall) == 60, "tagMMAQOSREPORT.auiEndCall");
static_assert(offsetof(tagMMAQOSREPORT, bEndCall) == 120, "tagMMAQOSREPORT.bEndCall");
static_assert(offsetof(tagMMAQOSREPORT, fMosThreshold) == 168, "tagMMAQOSREPORT.fMosThreshold");
static_assert(offsetof(tagMMAQOSREPORT, uiAbnormalSamples) == 188,
              "tagMMAQOSREPORT.uiAbnormalSamples");
static_assert(sizeof(tagMMADOTDATAREPORT) == 288, "tagMMADOTDATAREPORT");
static_assert(offsetof(tagMMADOTDATAREPORT, aucStat156) == 4, "tagMMADOTDATAREPORT.aucStat156");
static_assert(offsetof(tagMMADOTDATAREPORT, ullPacketsSent) == 16,
              "tagMMADOTDATAREPORT.ullPacketsSent");
static_assert(offsetof(tagMMADOTDATAREPORT, ullBytesSent) == 24,
              "tagMMADOTDATAREPORT.ullBytesSent");
static_assert(offsetof(tagMMADOTDATAREPORT, ucSendPacketRate) == 32,
              "tagMMADOTDATAREPORT.ucSendPacketRate");
static_assert(offsetof(tagMMADOTDATAREPORT, ullPacketsRecv) == 40,
              "tagMMADOTDATAREPORT.ullPacketsRecv");
static_assert(offsetof(tagMMADOTDATAREPORT, ullBytesRecv) == 48,
              "tagMMADOTDATAREPORT.ullBytesRecv");
static_assert(offsetof(tagMMADOTDATAREPORT, ucRecvPacketRate) == 56,
              "tagMMADOTDATAREPORT.ucRecvPacketRate");
static_assert(offsetof(tagMMADOTDATAREPORT, uiPacketsLost) == 60,
              "tagMMADOTDATAREPORT.uiPacketsLost");
static_assert(offsetof(tagMMADOTDATAREPORT, usStat40) == 64, "tagMMADOTDATAREPORT.usStat40");
static_assert(offsetof(tagMMADOTDATAREPORT, uiStat84) == 68, "tagMMADOTDATAREPORT.uiStat84");
static_assert(offsetof(tagMMADOTDATAREPORT, usStat50) == 72, "tagMMADOTDATAREPORT.usStat50");
static_assert(offsetof(tagMMADOTDATAREPORT, uiStat56) == 76, "tagMMADOTDATAREPORT.uiStat56");
static_assert(offsetof(tagMMADOTDATAREPORT, uiStat72) == 80, "tagMMADOTDATAREPORT.uiStat72");
static_assert(offsetof(tagMMADOTDATAREPORT, usStat10) == 84, "tagMMADOTDATAREPORT.usStat10");
static_assert(offsetof(tagMMADOTDATAREPORT, uiMos10) == 88, "tagMMADOTDATAREPORT.uiMos10");
static_assert(offsetof(tagMMADOTDATAREPORT, usStat264) == 92, "tagMMADOTDATAREPORT.usStat264");
static_assert(offsetof(tagMMADOTDATAREPORT, uiStat0) == 96, "tagMMADOTDATAREPORT.uiStat0");
static_assert(offsetof(tagMMADOTDATAREPORT, ucStat48) == 100, "tagMMADOTDATAREPORT.ucStat48");
static_assert(offsetof(tagMMADOTDATAREPORT, uiStat464) == 104, "tagMMADOTDATAREPORT.uiStat464");
static_assert(offsetof(tagMMADOTDATAREPORT, aucReserved112) == 112,
              "tagMMADOTDATAREPORT.aucReserved112");
static_assert(offsetof(tagMMADOTDATAREPORT, aucReserved124) == 124,
              "tagMMADOTDATAREPORT.aucReserved124");
static_assert(offsetof(tagMMADOTDATAREPORT, uiStat384) == 168, "tagMMADOTDATAREPORT.uiStat384");
static_assert(offsetof(tagMMADOTDATAREPORT, uiStat392) == 176, "tagMMADOTDATAREPORT.uiStat392");
static_assert(offsetof(tagMMADOTDATAREPORT, aucStat280) == 180, "tagMMADOTDATAREPORT.aucStat280");
static_assert(offsetof(tagMMADOTDATAREPORT, aucStat340) == 220, "tagMMADOTDATAREPORT.aucStat340");
static_assert(offsetof(tagMMADOTDATAREPORT, uiStat328) == 256, "tagMMADOTDATAREPORT.uiStat328");
static_assert(offsetof(tagMMADOTDATAREPORT, aucReserved268) == 268,
              "tagMMADOTDATAREPORT.aucReserved268");
static_assert(sizeof(tagMMAMUTICASTNOTIFY) == 24, "tagMMAMUTICASTNOTIFY");
static_assert(offsetof(tagMMAMUTICASTNOTIFY, usPort) == 16, "tagMMAMUTICASTNOTIFY.usPort");
static_assert(offsetof(tagMMAMUTICASTNOTIFY, uiAddrKind) == 20, "tagMMAMUTICASTNOTIFY.uiAddrKind");
static_assert(sizeof(_SET_QOS_INFO) == 28, "_SET_QOS_INFO");
static_assert(sizeof(tagMMAQOSINFO) == 28, "tagMMAQOSINFO");
static_assert(sizeof(tagMEDIA_S_JITBUF_PARAMS) == 12, "tagMEDIA_S_JITBUF_PARAMS");
static_assert(sizeof(tagMMAJITBUFPARAMS) == 12, "tagMMAJITBUFPARAMS");
static_assert(sizeof(tagMedia_S_AUDIO_PKT_RED_NUM_PXT) == 8, "tagMedia_S_AUDIO_PKT_RED_NUM_PXT");
static_assert(sizeof(tagMMAMUTICASTINFO) == 28, "tagMMAMUTICASTINFO");
static_assert(sizeof(tagMMASTATISTIC) == 364, "tagMMASTATISTIC");
static_assert(offsetof(tagMMASTATISTIC, uiStat48) == 140, "tagMMASTATISTIC.uiStat48");
static_assert(offsetof(tagMMASTATISTIC, uiStat56) == 148, "tagMMASTATISTIC.uiStat56");
static_assert(offsetof(tagMMASTATISTIC, fMos) == 280, "tagMMASTATISTIC.fMos");
static_assert(sizeof(tagAUDIOEQCONFIG) == 280, "tagAUDIOEQCONFIG");
static_assert(sizeof(tagMMAAECPARAMS) == 8, "tagMMAAECPARAMS");
static_assert(sizeof(tagMMARECYCLESTATUS) == 8, "tagMMARECYCLESTATUS");
static_assert(offsetof(tagMMARECYCLESTATUS, usValue2) == 6, "tagMMARECYCLESTATUS.usValue2");

/* Records with pointer-sized fields: the byte layout of the 32-bit build, and the 64-bit
 * build where only those fields widen. */
#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(tagMMADEVICE) == 544, "tagMMADEVICE");
static_assert(offsetof(tagMMADEVICE, szRecordFile) == 272, "tagMMADEVICE.szRecordFile");
static_assert(offsetof(tagMMADEVICE, uiOption) == 540, "tagMMADEVICE.uiOption");
static_assert(sizeof(tagMMATRANS) == 156, "tagMMATRANS");
static_assert(sizeof(tagMMAVOLUME) == 24, "tagMMAVOLUME");
static_assert(sizeof(tagMMAOPENPARAMS) == 1500, "tagMMAOPENPARAMS");
static_assert(offsetof(tagMMAOPENPARAMS, hPreOpenMma) == 1404, "tagMMAOPENPARAMS.hPreOpenMma");
static_assert(offsetof(tagMMAOPENPARAMS, pfnCallback) == 1484, "tagMMAOPENPARAMS.pfnCallback");
static_assert(sizeof(tagMMAINITPARAMS) == 172, "tagMMAINITPARAMS");
static_assert(sizeof(tagMMAPREOPENPARAMS) == 64, "tagMMAPREOPENPARAMS");
static_assert(offsetof(tagMMAPREOPENPARAMS, iRange) == 52, "tagMMAPREOPENPARAMS.iRange");
static_assert(sizeof(tagMMACODECCAPS) == 188, "tagMMACODECCAPS");
static_assert(offsetof(tagMMACODECCAPS, uiPayloadType) == 164, "tagMMACODECCAPS.uiPayloadType");
static_assert(sizeof(tagMMACHANPARAMS) == 64, "tagMMACHANPARAMS");
static_assert(sizeof(_RECORD_PARAMS_EX) == 56, "_RECORD_PARAMS_EX");
static_assert(offsetof(_RECORD_PARAMS_EX, uiSampleRate) == 32, "_RECORD_PARAMS_EX.uiSampleRate");
static_assert(offsetof(_RECORD_PARAMS_EX, uiAction) == 44, "_RECORD_PARAMS_EX.uiAction");
static_assert(offsetof(_RECORD_PARAMS_EX, ulRecordFunc) == 48, "_RECORD_PARAMS_EX.ulRecordFunc");
static_assert(offsetof(_RECORD_PARAMS_EX, uiRecordUserWord) == 52,
              "_RECORD_PARAMS_EX.uiRecordUserWord");
#elif UINTPTR_MAX == 0xFFFFFFFFFFFFFFFFu
static_assert(sizeof(tagMMADEVICE) == 568, "tagMMADEVICE");
static_assert(sizeof(tagMMATRANS) == 184, "tagMMATRANS");
static_assert(sizeof(tagMMAVOLUME) == 32, "tagMMAVOLUME");
static_assert(sizeof(tagMMAOPENPARAMS) == 1576, "tagMMAOPENPARAMS");
static_assert(sizeof(tagMMAINITPARAMS) == 184, "tagMMAINITPARAMS");
static_assert(sizeof(tagMMAPREOPENPARAMS) == 88, "tagMMAPREOPENPARAMS");
static_assert(sizeof(tagMMACODECCAPS) == 200, "tagMMACODECCAPS");
static_assert(sizeof(tagMMACHANPARAMS) == 72, "tagMMACHANPARAMS");
static_assert(sizeof(_RECORD_PARAMS_EX) == 64, "_RECORD_PARAMS_EX");
#endif

#ifdef __cplusplus
}
#endif

#endif
