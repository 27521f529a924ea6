/* The audio engine libZEV-Audio: channels, codecs, RTP and RTCP, devices, statistics and the
 * engine's notifications.
 *
 * Every function returns 0 for success and a non-zero code of _ZEV_ERROR_ENUM for a failure;
 * the calling thread's last code is then also kept for ZEV_GetLastError. Channels are int32
 * numbers handed out by ZEV_CreateChannel.
 *
 * Codecs are hosted only through the plug-in tables of zev_codec_plugin.h, handed to ZEV_Init in
 * the start record; "PCMU" (payload type 0) and "PCMA" (8) are built in.
 *
 * The engine owns no sockets: every RTP and RTCP packet it makes goes to the channel's send
 * transport callback, and received packets come in through ZEV_PacketRecvEX. Notifications and
 * send callbacks run on the engine thread, never on the caller's.
 *
 * Records keep the field order and sizes that the audio service and the RTC media layer expect;
 * pointer fields are pointer-sized, so on 64-bit only those widen.
 */
#ifndef ZEV_AUDIO_H
#define ZEV_AUDIO_H

#include <stddef.h>
#include <stdint.h>

#include "zev_codec_plugin.h"

#define ZEV_AUDIO_API __attribute__((visibility("default")))

#ifdef __cplusplus
extern "C" {
#endif

/* Failure codes (also what ZEV_GetLastError reports). */
typedef enum _ZEV_ERROR_ENUM {
    ZEV_OK = 0,
    ZEV_ERR_NOT_INIT = 9001,      /* ZEV_Init has not succeeded */
    ZEV_ERR_NULL_ARG = 9002,      /* a pointer argument is null */
    ZEV_ERR_BAD_CHANNEL = 9003,   /* no such channel */
    ZEV_ERR_BAD_VALUE = 9004,     /* a value out of range */
    ZEV_ERR_NOT_SUPPORTED = 9005, /* the engine does not offer this */
    ZEV_ERR_NO_MEMORY = 9006,
    ZEV_ERR_CODEC = 9007,       /* the codec refused its settings or failed */
    ZEV_ERR_STATE = 9008,       /* not allowed in the current state */
    ZEV_ERR_BAD_PACKET = 9009,  /* a received packet is malformed */
    ZEV_ERR_FILE = 9010,        /* a file cannot be read or written */
    ZEV_ERR_NO_RESOURCE = 9011, /* too many channels, plays or recordings */
    ZEV_ERR_CRYPTO = 9012       /* SRTP refused a packet or a setting */
} _ZEV_ERROR_ENUM;

#define ZEV_MAX_CODEC_SLOTS 10
#define ZEV_PATH_LEN 260
#define ZEV_DEVICE_NAME_LEN 32

/* Start record of ZEV_Init. Slot 0 is normally null; the audio service fills slots 1 to 6 with
 * iLBC, Opus, G.722, G.729, AMR and AMR-WB. Every non-null slot is called in slot order. */
typedef struct _ZEV_INITPARAMS_STRU {
    uint32_t uiVersion;                                   /* 0: always 6 */
    char szLibPath[ZEV_PATH_LEN];                         /* 4: not used */
    char szLogPath[ZEV_PATH_LEN];                         /* 264: log folder */
    char szDeviceName[ZEV_DEVICE_NAME_LEN];               /* 524 */
    char szTracePath[ZEV_PATH_LEN];                       /* 556 */
    ZEV_PFN_CODEC_GETADDR apfnCodec[ZEV_MAX_CODEC_SLOTS]; /* 816: codec plug-in entries */
} _ZEV_INITPARAMS_STRU;

/* Notification types that the engine raises itself or that stand for device events. */
typedef enum _ZEV_NOTIFY_TYPE_ENUM {
    ZEV_MIC_MUTE_NOTIFY = 5,
    ZEV_SPK_MUTE_NOTIFY = 6,
    ZEV_PLAY_PCM_END_NOTIFY = 7,    /* data: int32 play index */
    ZEV_PLAY_REMOTE_END_NOTIFY = 8, /* data: int32 channel */
    ZEV_DTMF_RECV_NOTIFY = 10,      /* data: _ZEV_DTMF_NOTIFY_STRU */
    ZEV_AUDIO_DEV_PLUGIN_NOTIFY = 15,
    ZEV_AUDIO_ROUTE_NOTIFY = 18, /* data: int32 route */
    ZEV_MIC_ALREADYUSE_NOTIFY = 28,
    ZEV_RECV_PT_CHANGE_NOTIFY = 29, /* data: uint32 channel << 16 | payload type */
    ZEV_VQE_HOWL_UP_FLAG_NOTIFY = 30,
    ZEV_MEDIA_TRACE_ERROR_NOTIFY = 32
} _ZEV_NOTIFY_TYPE_ENUM;

/* One notification; pData lives for the duration of the callback only. */
typedef struct _ZEV_NOTIFY_CALLBACK_STRU {
    uint32_t uiNotifyType;
    void *pData;
} _ZEV_NOTIFY_CALLBACK_STRU;

typedef void (*ZEV_PFN_NOTIFY_CALLBACK)(const _ZEV_NOTIFY_CALLBACK_STRU *pstNotify);

/* Data of notification 10: one received DTMF digit. */
typedef struct _ZEV_DTMF_NOTIFY_STRU {
    int32_t iChannel;  /* word 0 */
    int32_t iDigit;    /* word 1: event code 0..15 (0-9, 10 '*', 11 '#', 12-15 'A'-'D') */
    int32_t iVolume;   /* word 2: -dBm0 of the event */
    int32_t iDuration; /* word 3: ms */
    int32_t iEvent;    /* word 4: RFC 4733 event code */
    int32_t iOutBand;  /* word 5: 1 telephone event, 0 in-band tone */
} _ZEV_DTMF_NOTIFY_STRU;

/* Engine codec record (60 bytes). */
typedef struct _ZEV_CODEC_PARAMS_STRU {
    char cCodecName[32];
    int32_t iPayloadType;
    int32_t iSampleFreq; /* Hz */
    int32_t iChannels;
    int32_t iRate;       /* bit/s */
    int32_t iPacketSize; /* samples per packet */
    int32_t eComplexity;
    int8_t cFecFlag; /* not 0: in-band FEC on */
    int8_t cLossPercent;
    uint8_t aucReserved[2];
} _ZEV_CODEC_PARAMS_STRU;

typedef struct _ZEV_ENCODE_MODE_STRU {
    int32_t iVadFlag;
    int32_t iHpfFlag;
} _ZEV_ENCODE_MODE_STRU;

/* Network adaptation record (40 bytes): stored per channel and read back. */
typedef struct _ZEV_NETATE_PARAMS_STRU {
    int32_t iEnable;
    int32_t iMaxCodecBitrate;
    int32_t iMinCodecBitrate;
    int32_t iMaxIPBitrate;
    int32_t iMaxFramerate;
    int32_t iMinFramerate;
    int32_t iRedDepth;
    int32_t iMaxRedDepth;
    int32_t iLongSolvePercent;
    int32_t iEnableThreshold;
} _ZEV_NETATE_PARAMS_STRU;

/* Jitter buffer bounds in ms (mode 1 uses them; mode 0 and a zero bound keep 60 ms). */
typedef struct _ZEV_JITTER_BUF_PARAMS_STRU {
    uint32_t uiMinJitterBuf;
    uint32_t uiMaxJitterBuf;
    uint32_t uiPeakJitterInter;
} _ZEV_JITTER_BUF_PARAMS_STRU;

/* Kind of a packet at the send transport and at ZEV_PacketRecvEX. */
typedef enum _ZEV_PACK_TYPE_ENUM { ZEV_PACK_RTP = 0, ZEV_PACK_RTCP = 1 } _ZEV_PACK_TYPE_ENUM;

/* Send transport: context given to ZEV_SetSendTransport, the channel, the packet, its length and
 * its kind. Called on the engine thread. */
typedef void (*ZEV_PFN_SEND_TRANSPORT)(void *pContext, int32_t iChannel, const void *pData,
                                       int32_t iLength, _ZEV_PACK_TYPE_ENUM enKind);

/* Channel statistics (492 bytes). Counters run from channel creation; percentages are 0..100. */
typedef struct _ZEV_CHANNEL_STATISTICS_STRU {
    uint32_t uiLocalSsrc;           /* 0 */
    uint32_t uiRemoteSsrc;          /* 4 */
    uint16_t usBufferDelayMs;       /* 8: audio waiting in the jitter buffer and for playout */
    uint16_t usTargetDelayMs;       /* 10: the jitter buffer's delay */
    uint32_t uiPacketsSent;         /* 12: RTP */
    uint32_t uiBytesSent;           /* 16: RTP payload octets */
    uint32_t uiPacketsReceived;     /* 20: RTP packets of the stream */
    uint32_t uiBytesReceived;       /* 24: their payload octets */
    uint32_t uiPacketsLost;         /* 28: cumulative, expected - received */
    uint32_t uiPacketsExpected;     /* 32 */
    uint32_t uiPacketsDiscarded;    /* 36: late, duplicate, of another payload type or source */
    uint32_t uiConcealedFrames;     /* 40 */
    uint8_t ucRemoteLossPercent;    /* 44: the remote's last report on our stream */
    uint8_t ucRemoteMaxLossPercent; /* 45 */
    uint8_t ucCumLossPercent;       /* 46: cumulative loss of the received stream */
    uint8_t ucMaxLossPercent;       /* 47: highest interval loss */
    uint8_t ucLossPercent;          /* 48: loss in the last report interval */
    uint8_t ucRemoteCumLossPercent; /* 49 */
    uint16_t usMaxJitterMs;         /* 50 */
    uint32_t uiJitterTs;            /* 52: interarrival jitter in timestamp units */
    uint32_t uiRoundTripMs;         /* 56 */
    uint32_t uiMaxRoundTripMs;      /* 60 */
    uint32_t uiLatePackets;         /* 64 */
    uint32_t uiDuplicatePackets;    /* 68 */
    uint32_t uiJitterMs;            /* 72: interarrival jitter of the received stream */
    uint32_t uiRemoteJitterMs;      /* 76: jitter the remote reports on our stream */
    uint32_t uiRtcpSent;            /* 80: compound packets */
    uint32_t uiRtcpReceived;        /* 84 */
    uint32_t uiDecodedFrames;       /* 88 */
    uint32_t uiEncodedFrames;       /* 92 */
    uint32_t uiForeignSsrcPackets;  /* 96: of a source that did not take the stream over */
    uint32_t uiComfortNoiseFrames;  /* 100: the codec's comfort noise played through silence */
    uint32_t uiDrainedMs;           /* 104: audio dropped to bring the delay back down */
    uint32_t uiStreamRestarts;      /* 108: new sources and sequences taken */
    uint32_t uiTimeCompressedMs;    /* 112: delay taken out of speech by time compression */
    uint32_t uiTimeExpandedMs;      /* 116: delay put back by time expansion and silence */
    uint32_t uiReserved120;         /* 120 */
    uint32_t uiSendBitRate;         /* 124: send codec, bit/s */
    uint32_t uiSendSampleRate;      /* 128 */
    uint32_t uiSendPayloadType;     /* 132 */
    uint32_t uiRecvBitRate;         /* 136 */
    uint32_t uiRecvSampleRate;      /* 140 */
    uint32_t uiRecvPayloadType;     /* 144 */
    uint32_t uiSendPacketMs;        /* 148 */
    uint32_t uiRecvPacketMs;        /* 152 */
    uint32_t uiInputLevel;          /* 156: 0..100 over the last 100 ms */
    uint32_t uiInputLevelPeak;      /* 160 */
    uint32_t uiInputScale100;       /* 164: channel input scale * 100 */
    uint32_t uiOutputLevel;         /* 168 */
    uint32_t uiOutputLevelPeak;     /* 172 */
    uint32_t uiOutputScale100;      /* 176 */
    uint32_t uiNrMode;              /* 180 */
    uint32_t uiEcMode;              /* 184 */
    uint32_t uiAgcMode;             /* 188 */
    uint32_t uiMuted;               /* 192 */
    uint32_t uiPeakBufferDelayMs;   /* 196 */
    uint32_t uiMinBufferDelayMs;    /* 200 */
    uint32_t uiForeignPtPackets;    /* 204 */
    uint32_t uiPtSwitches;          /* 208: notifications 29 raised */
    uint32_t uiUnderruns;           /* 212: playout found the buffer empty */
    uint32_t uiTooLatePackets;      /* 216: later than the buffer can hold */
    uint32_t auiLossBurst[11];      /* 220: runs of 1..10 and of 11 or more lost packets */
    uint32_t uiDtmfSent;            /* 264: events */
    uint32_t uiDtmfReceived;        /* 268 */
    uint32_t uiRtcpInvalid;         /* 272: malformed RTCP refused */
    uint32_t uiRtpInvalid;          /* 276: malformed RTP refused, payloads the decoder refused */
    char szSendCodec[40];           /* 280 */
    uint32_t uiRecordedSamples;     /* 320 */
    uint32_t uiRemotePlaySamples;   /* 324 */
    uint32_t uiSrtpAuthFailures;    /* 328 */
    uint32_t uiSrtpMkiMismatches;   /* 332 */
    uint32_t uiCryptoHookRefused;   /* 336 */
    char szRecvCodec[36];           /* 340 */
    uint32_t uiSrtpProtected;       /* 376 */
    uint32_t uiSrtpUnprotected;     /* 380 */
    uint32_t uiSrSent;              /* 384 */
    uint32_t uiRrSent;              /* 388 */
    uint8_t ucMosLevel;             /* 392: 1..5 */
    uint8_t ucReserved393;
    uint8_t ucMosX10; /* 394: MOS * 10 */
    uint8_t ucReserved395;
    uint32_t uiReserved396;
    uint8_t aucLossHistory[5]; /* 400: loss percent of the last five report intervals */
    uint8_t aucReserved405[3];
    uint32_t auiReserved408[14];
    uint32_t uiSendMs; /* 464: time spent sending */
    uint32_t uiRecvMs; /* 468: time spent listening */
    uint32_t auiReserved472[5];
} _ZEV_CHANNEL_STATISTICS_STRU;

/* One RTCP report (32 bytes). ZEV_GetRemoteRtcpReports fills three: 1 the remote's report block
 * on our stream, 2 the remote's sender summary, 3 our report block on its stream. In report 2,
 * uiCumulativeLost is the sender's packet count, uiExtHighestSeq its octet count, uiLastSr the
 * middle 32 bits of its NTP time and uiDelaySinceLastSr the ms since it arrived. */
typedef struct _ZEV_RTCP_REPORT_STRU {
    uint32_t uiSsrc;        /* 0: the reported stream's source */
    uint8_t ucFractionLost; /* 4: RFC 3550 fraction lost, /256 */
    uint8_t aucReserved[3];
    uint32_t uiCumulativeLost;   /* 8 */
    uint32_t uiExtHighestSeq;    /* 12 */
    uint32_t uiJitterMs;         /* 16 */
    uint32_t uiLastSr;           /* 20: LSR as on the wire */
    uint32_t uiDelaySinceLastSr; /* 24: DLSR, 1/65536 s */
    uint32_t uiRoundTripMs;      /* 28 */
} _ZEV_RTCP_REPORT_STRU;

/* Sample-trace points (340 bytes): word n not 0 switches trace point n on. */
typedef struct _ZEV_SAMPLE_TRACE_STRU {
    uint32_t auiPoint[85];
} _ZEV_SAMPLE_TRACE_STRU;

/* SRTP settings of one direction. Cipher 1 is AES counter mode with 30, 38 or 46 bytes of key
 * and salt (AES-128, -192, -256); authentication 3 is HMAC-SHA1 with the given tag length (10 or
 * 4 bytes). Security services: 2 confidentiality, 1 authentication, 3 both, 0 none. */
typedef struct ZEV_SRTP_SETTING_STRU {
    uint32_t uiCipherType;
    uint32_t uiCipherKeyLen;
    uint32_t uiAuthType;
    uint32_t uiAuthKeyLen;
    uint32_t uiRtpAuthTagLen;
    uint32_t uiRtcpAuthTagLen;
    uint32_t uiRtpSecServ;
    uint32_t uiRtcpSecServ;
    uint8_t aucKey[64]; /* master key followed by the master salt */
} ZEV_SRTP_SETTING_STRU;

/* MKI of one direction: uiMkiLen bytes (1 to 4) carrying ucMkiValue big-endian. */
typedef struct ZEV_SRTP_MKI_STRU {
    uint32_t uiMkiLen;
    uint8_t ucMkiValue;
} ZEV_SRTP_MKI_STRU;

/* A file or a recording sink. */
typedef enum _ZEV_FILE_KIND_ENUM {
    ZEV_FILE_BY_NAME = 2,
    ZEV_FILE_CALLBACK = 3
} _ZEV_FILE_KIND_ENUM;

typedef struct _ZEV_FILE_PARAMS_STRU {
    uint32_t uiKind; /* _ZEV_FILE_KIND_ENUM */
    /* kind 2: the file name; kind 3: the address of a ZEV_PFN_RECORD_CALLBACK */
    const void *pData;
    uint32_t uiReserved;
} _ZEV_FILE_PARAMS_STRU;

/* Recording sink of kind 3: one block of 16-bit mono PCM at the recording's rate. */
typedef void (*ZEV_PFN_RECORD_CALLBACK)(int32_t iChannel, const int16_t *psPcm, int32_t iSamples,
                                        int32_t iSampleRate);

/* Chip hooks: a value the hook ignores, input, input length, output, output length (in: room of
 * the output, out: bytes written). A result other than 0, or an output longer than the room,
 * drops the packet. */
typedef int (*ZEV_PFN_DATA_CRYPT)(void *pReserved, int8_t *pcIn, int32_t iInLen, int8_t *pcOut,
                                  int32_t *piOutLen);

/* Engine. */
ZEV_AUDIO_API int32_t ZEV_Init(const _ZEV_INITPARAMS_STRU *pstParams);
ZEV_AUDIO_API int32_t ZEV_Terminate(void);
ZEV_AUDIO_API int32_t ZEV_GetVersion(char *pszVersion, uint32_t uiLength);
ZEV_AUDIO_API int32_t ZEV_GetNofCodecs(int32_t *piCount);
ZEV_AUDIO_API int32_t ZEV_GetCodecInfor(int32_t iIndex, _ZEV_CODEC_PARAMS_STRU *pstCodec,
                                        _ZEV_ENCODE_MODE_STRU *pstMode);
ZEV_AUDIO_API int32_t ZEV_NotifyCallBack_Register(ZEV_PFN_NOTIFY_CALLBACK pfnCallback);
#ifdef __cplusplus
ZEV_AUDIO_API int32_t ZEV_GetLastError(int32_t *piCode = nullptr);
#else
ZEV_AUDIO_API int32_t ZEV_GetLastError(int32_t *piCode);
#endif
ZEV_AUDIO_API int32_t ZEV_SetLogStatus(int32_t iStatus);
ZEV_AUDIO_API int32_t ZEV_SetLogFile(int32_t iLevel, uint32_t uiSizeBytes);
ZEV_AUDIO_API int32_t ZEV_SetSampleTracePoint(const _ZEV_SAMPLE_TRACE_STRU *pstTrace);

/* Channels. */
ZEV_AUDIO_API int32_t ZEV_CreateChannel(int32_t *piChannel);
ZEV_AUDIO_API int32_t ZEV_DeleteChannel(int32_t iChannel);
ZEV_AUDIO_API int32_t ZEV_SetSendTransport(int32_t iChannel, ZEV_PFN_SEND_TRANSPORT pfnSend,
                                           void *pContext);
ZEV_AUDIO_API int32_t ZEV_PacketRecvEX(int32_t iChannel, const void *pData, int32_t iLength,
                                       int32_t iKind);
ZEV_AUDIO_API int32_t ZEV_EnableRTCP(int32_t iChannel, int32_t iEnable);
ZEV_AUDIO_API int32_t ZEV_StartListen(int32_t iChannel);
ZEV_AUDIO_API int32_t ZEV_StopListen(int32_t iChannel);
ZEV_AUDIO_API int32_t ZEV_StartPlayout(int32_t iChannel);
ZEV_AUDIO_API int32_t ZEV_StopPlayout(int32_t iChannel);
ZEV_AUDIO_API int32_t ZEV_StartSend(int32_t iChannel);
ZEV_AUDIO_API int32_t ZEV_StopSend(int32_t iChannel);
ZEV_AUDIO_API int32_t ZEV_SetJitterBufParams(int32_t iChannel, int32_t iMode,
                                             const _ZEV_JITTER_BUF_PARAMS_STRU *pstParams);

/* Codecs of a channel. */
ZEV_AUDIO_API int32_t ZEV_SetSendCodec(int32_t iChannel, const _ZEV_CODEC_PARAMS_STRU *pstCodec,
                                       const _ZEV_ENCODE_MODE_STRU *pstMode);
ZEV_AUDIO_API int32_t ZEV_SetRecvPayloadType(int32_t iChannel,
                                             const _ZEV_CODEC_PARAMS_STRU *pstCodec);
ZEV_AUDIO_API int32_t ZEV_GetRecvCodec(int32_t iChannel, _ZEV_CODEC_PARAMS_STRU *pstCodec);
/* One telephone-event payload type per channel, for sending and receiving (0..127); -1 switches
 * telephone events off (a channel has none until it is given a type). */
ZEV_AUDIO_API int32_t ZEV_SetDTMFPayloadType(int32_t iChannel, int32_t iPayloadType);
ZEV_AUDIO_API int32_t ZEV_SetRedundancyPT(int32_t iChannel, int32_t iPayloadType);
ZEV_AUDIO_API int32_t ZEV_GetNetATEParams(int32_t iChannel, _ZEV_NETATE_PARAMS_STRU *pstParams);
ZEV_AUDIO_API int32_t ZEV_SetNetATEParams(int32_t iChannel,
                                          const _ZEV_NETATE_PARAMS_STRU *pstParams);
/* 0: RTP clock of RFC 7587 for Opus (48000); 1: the codec's sample rate. */
ZEV_AUDIO_API int32_t ZEV_SetRTPTimeStampFormat(int32_t iChannel, int32_t iFormat);
/* AMR payload format: 0 bandwidth-efficient, 1 octet-aligned. */
ZEV_AUDIO_API int32_t ZEV_SetAMR_enc_format(int32_t iChannel, int32_t iFormat);
ZEV_AUDIO_API int32_t ZEV_SetAMR_dec_format(int32_t iChannel, int32_t iFormat);

/* Statistics. */
ZEV_AUDIO_API int32_t ZEV_GetChannelStatistics(int32_t iChannel,
                                               _ZEV_CHANNEL_STATISTICS_STRU *pstStats);
ZEV_AUDIO_API int32_t ZEV_GetRemoteRtcpReports(int32_t iChannel, _ZEV_RTCP_REPORT_STRU *pstReport1,
                                               _ZEV_RTCP_REPORT_STRU *pstReport2,
                                               _ZEV_RTCP_REPORT_STRU *pstReport3);
ZEV_AUDIO_API int32_t ZEV_GetVQMResult(int32_t iChannel, float *pfMos);

/* Volume, mute, processing, route and levels. Scales: 1.0 unchanged, 0.0 silent, at most 10. */
ZEV_AUDIO_API int32_t ZEV_GetChannelOutputVolumeScale(int32_t iChannel, float *pfScale);
ZEV_AUDIO_API int32_t ZEV_SetChannelOutputVolumeScale(int32_t iChannel, float fScale);
ZEV_AUDIO_API int32_t ZEV_SetChannelInputVolumeScale(int32_t iChannel, float fScale);
ZEV_AUDIO_API int32_t ZEV_SetChannelMute(int32_t iChannel, int32_t iMute);
ZEV_AUDIO_API int32_t ZEV_SetNRStatus(int32_t iMode); /* 0..4 */
ZEV_AUDIO_API int32_t ZEV_SetECStatus(int32_t iMode);
ZEV_AUDIO_API int32_t ZEV_SetAGCStatus(int32_t iMode);
ZEV_AUDIO_API int32_t ZEV_GetMicVolumeScale(float *pfScale);
ZEV_AUDIO_API int32_t ZEV_SetMicVolumeScale(float fScale);
ZEV_AUDIO_API int32_t ZEV_GetSpeakerVolumeScale(float *pfScale);
ZEV_AUDIO_API int32_t ZEV_SetSpeakerVolumeScale(float fScale);
ZEV_AUDIO_API int32_t ZEV_SetSpeakerVolume(uint32_t uiVolume); /* 0..100 */
ZEV_AUDIO_API int32_t ZEV_GetSpeakerVolume(uint8_t *pucVolume);
ZEV_AUDIO_API int32_t ZEV_EnableHowlingCheck(int32_t iType, int32_t iEnable);
ZEV_AUDIO_API int32_t ZEV_SetDownNRStatus(int32_t iEnable);
ZEV_AUDIO_API int32_t ZEV_SetConferenceStatus(int32_t iChannel, uint32_t uiStatus);
ZEV_AUDIO_API int32_t ZEV_SetAudioRoute(int32_t iRoute);
ZEV_AUDIO_API int32_t ZEV_GetAudioRoute(int32_t *piRoute);
ZEV_AUDIO_API int32_t ZEV_SetEnableAudioRouteManager(int32_t iEnable);
ZEV_AUDIO_API int32_t ZEV_GetInputLevel(uint32_t *puiLevel);  /* 0..100, last 100 ms */
ZEV_AUDIO_API int32_t ZEV_GetOutputLevel(uint32_t *puiLevel); /* 0..100, last 100 ms */
ZEV_AUDIO_API int32_t ZEV_GetConnectDevType(uint32_t *puiType);
ZEV_AUDIO_API int32_t ZEV_SetOpenSLESMode(uint32_t uiMode);

/* SRTP and SRTCP per channel and direction. */
ZEV_AUDIO_API int32_t ZEV_EnableSRTPSend(int32_t iChannel, const ZEV_SRTP_SETTING_STRU *pstSetting);
ZEV_AUDIO_API int32_t ZEV_EnableSRTPReceive(int32_t iChannel,
                                            const ZEV_SRTP_SETTING_STRU *pstSetting);
ZEV_AUDIO_API int32_t ZEV_EnableSRTPSendMKI(int32_t iChannel, const ZEV_SRTP_MKI_STRU *pstMki);
ZEV_AUDIO_API int32_t ZEV_EnableSRTPRecvMKI(int32_t iChannel, const ZEV_SRTP_MKI_STRU *pstMki);
ZEV_AUDIO_API int32_t ZEV_DisableSRTPSend(int32_t iChannel);
ZEV_AUDIO_API int32_t ZEV_DisableSRTPReceive(int32_t iChannel);
ZEV_AUDIO_API int32_t ZEV_DisableSRTPSendMKI(int32_t iChannel);
ZEV_AUDIO_API int32_t ZEV_DisableSRTPRecvMKI(int32_t iChannel);

/* Recording. Mode 0 the sent side, 1 the received side, 2 both mixed. The codec record gives the
 * rate (iSampleFreq) and "L8" for 8-bit samples; anything else records 16-bit PCM. */
ZEV_AUDIO_API int32_t ZEV_StartRecording(int32_t iChannel, const _ZEV_FILE_PARAMS_STRU *pstFile,
                                         const _ZEV_CODEC_PARAMS_STRU *pstCodec, int32_t iMode);
ZEV_AUDIO_API int32_t ZEV_StopRecording(int32_t iChannel);
ZEV_AUDIO_API int32_t ZEV_PauseRecording(int32_t iChannel, uint32_t uiPause);
ZEV_AUDIO_API int32_t ZEV_StartRecordingMicrophone(const _ZEV_FILE_PARAMS_STRU *pstFile,
                                                   const _ZEV_CODEC_PARAMS_STRU *pstCodec);
ZEV_AUDIO_API int32_t ZEV_StopRecordingMicrophone(void);

/* File play. Formats: 0 raw 16-bit PCM at 8000 Hz, 1 WAV, 2 raw 16-bit PCM at 16000 Hz. Loop:
 * -1 endless, n >= 0 plays n + 1 times. Play indexes start at 1. */
ZEV_AUDIO_API int32_t ZEV_PlayPCM(int32_t *piPlayIndex, const _ZEV_FILE_PARAMS_STRU *pstFile,
                                  int32_t iLoop, int32_t iFormat, float fScale);
ZEV_AUDIO_API int32_t ZEV_PlayPCM_EX(int32_t *piPlayIndex, const _ZEV_FILE_PARAMS_STRU *pstFile,
                                     int32_t iLoop, int32_t iFormat, int32_t iReserved,
                                     float fScale);
ZEV_AUDIO_API int32_t ZEV_PlayPCMToRemote(int32_t iChannel, const _ZEV_FILE_PARAMS_STRU *pstFile,
                                          int32_t iLoop, int32_t iReserved, int32_t iFormat,
                                          float fScale);
ZEV_AUDIO_API int32_t ZEV_StopPlayingFile(int32_t iPlayIndex);
ZEV_AUDIO_API int32_t ZEV_StopPlayingFileToRemote(int32_t iChannel);

/* DTMF: digit 0..15 (0-9, 10 '*', 11 '#', 12-15 'A'-'D'). iOutBand 1 (what the audio service
 * passes for its mode 1) sends RFC 4733 telephone events with the channel's DTMF payload type;
 * 0 mixes the tone pair into the channel's microphone signal. */
ZEV_AUDIO_API int32_t ZEV_SendDTMF(int32_t iChannel, int32_t iDigit, int32_t iOutBand);

/* Chip hooks: every sent payload passes the encrypt hook before SRTP, every received payload
 * the decrypt hook after SRTP. Unregistering waits until no call into the hook is running. */
ZEV_AUDIO_API int32_t ZEV_RegDateEncrypt(int32_t iReserved, ZEV_PFN_DATA_CRYPT pfnHook);
ZEV_AUDIO_API int32_t ZEV_RegDateDecrypt(int32_t iReserved, ZEV_PFN_DATA_CRYPT pfnHook);
ZEV_AUDIO_API int32_t ZEV_UnRegDateEncrypt(void);
ZEV_AUDIO_API int32_t ZEV_UnRegDateDecrypt(void);

#ifdef __cplusplus
} /* extern "C" */

static_assert(sizeof(_ZEV_INITPARAMS_STRU) == (sizeof(void *) == 8 ? 896 : 856),
              "start record size");
static_assert(offsetof(_ZEV_INITPARAMS_STRU, szLogPath) == 264, "log path at 264");
static_assert(offsetof(_ZEV_INITPARAMS_STRU, szDeviceName) == 524, "device name at 524");
static_assert(offsetof(_ZEV_INITPARAMS_STRU, szTracePath) == 556, "trace path at 556");
static_assert(offsetof(_ZEV_INITPARAMS_STRU, apfnCodec) == 816, "codec slots at 816");
static_assert(sizeof(_ZEV_CODEC_PARAMS_STRU) == 60, "codec record");
static_assert(offsetof(_ZEV_CODEC_PARAMS_STRU, cFecFlag) == 56, "FEC flag at 56");
static_assert(sizeof(_ZEV_ENCODE_MODE_STRU) == 8, "encode mode");
static_assert(sizeof(_ZEV_NETATE_PARAMS_STRU) == 40, "adaptation record");
static_assert(sizeof(_ZEV_JITTER_BUF_PARAMS_STRU) == 12, "jitter record");
static_assert(sizeof(_ZEV_CHANNEL_STATISTICS_STRU) == 492, "statistics record");
static_assert(offsetof(_ZEV_CHANNEL_STATISTICS_STRU, uiPacketsSent) == 12, "stat 12");
static_assert(offsetof(_ZEV_CHANNEL_STATISTICS_STRU, uiPacketsLost) == 28, "stat 28");
static_assert(offsetof(_ZEV_CHANNEL_STATISTICS_STRU, uiPacketsDiscarded) == 36, "stat 36");
static_assert(offsetof(_ZEV_CHANNEL_STATISTICS_STRU, ucRemoteLossPercent) == 44, "stat 44");
static_assert(offsetof(_ZEV_CHANNEL_STATISTICS_STRU, ucLossPercent) == 48, "stat 48");
static_assert(offsetof(_ZEV_CHANNEL_STATISTICS_STRU, usMaxJitterMs) == 50, "stat 50");
static_assert(offsetof(_ZEV_CHANNEL_STATISTICS_STRU, uiRoundTripMs) == 56, "stat 56");
static_assert(offsetof(_ZEV_CHANNEL_STATISTICS_STRU, uiJitterMs) == 72, "stat 72");
static_assert(offsetof(_ZEV_CHANNEL_STATISTICS_STRU, uiSendBitRate) == 124, "stat 124");
static_assert(offsetof(_ZEV_CHANNEL_STATISTICS_STRU, uiRecvPayloadType) == 144, "stat 144");
static_assert(offsetof(_ZEV_CHANNEL_STATISTICS_STRU, uiInputLevel) == 156, "stat 156");
static_assert(offsetof(_ZEV_CHANNEL_STATISTICS_STRU, uiTooLatePackets) == 216, "stat 216");
static_assert(offsetof(_ZEV_CHANNEL_STATISTICS_STRU, auiLossBurst) == 220, "stat 220");
static_assert(offsetof(_ZEV_CHANNEL_STATISTICS_STRU, uiDtmfSent) == 264, "stat 264");
static_assert(offsetof(_ZEV_CHANNEL_STATISTICS_STRU, szSendCodec) == 280, "stat 280");
static_assert(offsetof(_ZEV_CHANNEL_STATISTICS_STRU, uiSrtpAuthFailures) == 328, "stat 328");
static_assert(offsetof(_ZEV_CHANNEL_STATISTICS_STRU, szRecvCodec) == 340, "stat 340");
static_assert(offsetof(_ZEV_CHANNEL_STATISTICS_STRU, uiSrSent) == 384, "stat 384");
static_assert(offsetof(_ZEV_CHANNEL_STATISTICS_STRU, ucMosLevel) == 392, "stat 392");
static_assert(offsetof(_ZEV_CHANNEL_STATISTICS_STRU, ucMosX10) == 394, "stat 394");
static_assert(offsetof(_ZEV_CHANNEL_STATISTICS_STRU, aucLossHistory) == 400, "stat 400");
static_assert(offsetof(_ZEV_CHANNEL_STATISTICS_STRU, uiSendMs) == 464, "stat 464");
static_assert(sizeof(_ZEV_RTCP_REPORT_STRU) == 32, "report record");
static_assert(offsetof(_ZEV_RTCP_REPORT_STRU, ucFractionLost) == 4, "fraction lost at 4");
static_assert(offsetof(_ZEV_RTCP_REPORT_STRU, uiJitterMs) == 16, "jitter at 16");
static_assert(offsetof(_ZEV_RTCP_REPORT_STRU, uiRoundTripMs) == 28, "round trip at 28");
static_assert(sizeof(_ZEV_SAMPLE_TRACE_STRU) == 340, "sample-trace record");
static_assert(sizeof(ZEV_SRTP_SETTING_STRU) == 96, "SRTP setting");
static_assert(sizeof(_ZEV_DTMF_NOTIFY_STRU) == 24, "DTMF notification");
#endif

#endif /* ZEV_AUDIO_H */
