#ifndef MEDIA_SERVICE_TYPES_H_
#define MEDIA_SERVICE_TYPES_H_

/* The host records of the media API: what the host gives and reads back through the MEDIA_
 * functions. The API passes them through unchanged; the service and the sessions read and
 * write them. Plain records in host byte order with one layout on every target, except those
 * holding a pointer (tagMEDIA_S_SVC_STREAM, the audio capability report _AudioCapsInfo and its
 * _AudioDeviceInfo, the strategy's window table that the host knows as
 * tagMEDIA_S_DOWN_STREAM_INFO, and the flat records of the notifications that carry a
 * pointer), which widen on 64-bit builds. Fields named Reserved
 * are neither read nor written: they keep what the host put there. */

#include <assert.h>
#include <stddef.h>
#include <stdint.h>

/* Also gives the record checks below their static_assert in C before C11. */
#include "svc_strategy_records.h"

/* Capacities of the host records. The host's counts and texts are not trusted: a reader takes
 * at most this many entries whatever count the record holds, and reads a text no further than
 * its field even when the host left out the terminator. */
#define MEDIA_DEC_PT_NUM 18       /* decoder payload-type entries of a video stream */
#define MEDIA_UP_STREAM_NUM 16    /* watch requests of an up-stream table */
#define MEDIA_SEQ_NO_LEN 132      /* bytes of its sequence text, the terminator included */
#define MEDIA_SVC_STREAM_NUM 24   /* multi-stream slots of the real-time and statistics records */
#define MEDIA_SVC_TABLE_ROW_NUM 7 /* multi-stream table rows in the channel information */

#ifdef __cplusplus
extern "C" {
#endif

/* The start record given to MEDIA_Init. 176 bytes on every target. */
typedef struct _MediaInit {
    uint32_t uiAudioEnable; /* non-zero: load the audio service library */
    uint32_t uiVideoEnable; /* non-zero: load and start video */
    uint32_t uiExtSwitch1;  /* copied into the configuration; sessions then get the data template */
    uint32_t uiExtSwitch2;  /* copied into the configuration, not interpreted */
    char acUserID[128];     /* zero-terminated */
    char acDeviceName[32];  /* zero-terminated */
} _MediaInit;

/* Directions of a channel. */
typedef enum _MEDIA_DIRECTION_E {
    MEDIA_DIR_RECV = 0, /* receive side (decoder) */
    MEDIA_DIR_SEND = 1, /* send side (encoder) */
    MEDIA_DIR_BOTH = 2
} _MEDIA_DIRECTION_E;

/* Bandwidth limit mode of the RTP send path. Its values are the audio service's own: the media
 * layer passes every 32-bit value on unchanged, which the two bounds make valid. */
typedef enum _MEDIA_BWLIMITMODE_E {
    MEDIA_BWLIMITMODE_MIN = INT32_MIN,
    MEDIA_BWLIMITMODE_MAX = INT32_MAX
} _MEDIA_BWLIMITMODE_E;
#ifdef __cplusplus
static_assert(sizeof(_MEDIA_BWLIMITMODE_E) == 4, "_MEDIA_BWLIMITMODE_E");
#endif

/* Address types (enAddrType of _MEDIA_NET_ADDR_S). They are this API's numbers, not the socket
 * families: 23 is not Linux's AF_INET6 (10). Any other type reads no address text. */
#define MEDIA_ADDR_IPV4 2
#define MEDIA_ADDR_IPV6 23

/* An address with its ports. 52 bytes on every target. */
typedef struct _MEDIA_NET_ADDR_S {
    uint32_t enAddrType; /* MEDIA_ADDR_IPV4 or MEDIA_ADDR_IPV6 */
    NUV_UNNAMED_UNION
    {
        char addrIpV4[16];
        char addrIpV6[40];
    }
    unAddrIP;            /* the address text, read by the address type */
    uint32_t uiAddrExt;  /* extra word of an IPv6 address */
    uint16_t usRtpPort;  /* a far end's: 0 refuses its channel (-1) */
    uint16_t usRtcpPort; /* a far end's RTCP is taken from it (0: usRtpPort + 1); the layer
                            sends its own RTCP to usRtpPort + 1 */
} _MEDIA_NET_ADDR_S;

/* The codec part of the audio channel record, from its byte 32 to its end. The reserved bytes
 * are not read; they keep what the host put there. */
typedef struct tagMEDIA_AUDIO_CHAN_PARAMS {
    uint32_t enProtocolType; /* _ENUM_AUIDO_RPOTOCOL_TYPE */
    uint32_t ulPayloadType;  /* RTP payload type, where the codec has none of its own (below) */
    uint32_t ulPacketTime;   /* ms; 0 means 20 */
    uint32_t ulSampleRate;   /* kHz, the codec's sampling rate (not its RTP clock), where the
                                codec has none of its own (below); 8000 or more is Hz */
    uint32_t uiCodecParam;
    char acCodecName[12]; /* not read by an open: the name follows enProtocolType */
    _MEDIA_NET_ADDR_S stRemoteAddr;
    _MEDIA_NET_ADDR_S stLocalAddr;      /* not read: the medium's pre-open gave it */
    _MEDIA_NET_ADDR_S stZOBQClientAddr; /* client address of the UDP audio relay; type 0: none */
    uint32_t bUse2833;                  /* 1: RFC 4733 events with payload type ui2833PTValue */
    uint32_t ui2833PTValue;             /* 0 to 127, not the audio's own payload type (refused) */
    uint8_t aucReserved1[16];
    uint32_t bIsPositiveSeq;
    uint32_t enBrMode;
    uint8_t bFormatType; /* AAC-LD from here to aucStreamMuxConfig */
    uint8_t aucReserved2[15];
    uint32_t ulConfig2;
    uint8_t aucConfig2[128];
    uint8_t aucReserved3[2];
    uint8_t bMuxConfigPresent;
    uint8_t aucReserved4[5];
    uint32_t ulStreamMuxConfig;
    uint8_t aucStreamMuxConfig[128];
    uint8_t aucReserved5[152];
    uint32_t uiNetAteSwitch;
    uint32_t bRedundancy;
    uint32_t uiRedundancyPT; /* low byte kept; not the audio's or the events' (refused) */
    uint32_t uiRedundantLevel;
    uint32_t uiTunnelA;
    uint32_t uiTunnelB;
    uint16_t usRtpTimeStampFormat;
    uint8_t aucReserved6[306];
} tagMEDIA_AUDIO_CHAN_PARAMS;

/* The audio channel record of a channel open or update, and one decoder of the list of
 * MEDIA_SetAllDecParams. 1024 bytes on every target. */
typedef struct tagMEDIA_CHAN_PARAMS {
    uint32_t enMediaType; /* MEDIA_CHANNEL_AUDIO (0; not MEDIA_TYPE_AUDIO): another answers 1 */
    uint32_t enMediaDir;  /* _MEDIA_DIRECTION_E: the sides opened */
    uint32_t uiReserved1;
    uint32_t bSecs;     /* kept and reported in the channel information only */
    uint32_t bSrtp;     /* 1: SRTP with the keys MEDIA_SetCryptoInfo gave before the open */
    uint32_t bandwidth; /* kbit/s, the codec's bit rate where it has a choice (below) */
    uint32_t auiReserved2[2];
    tagMEDIA_AUDIO_CHAN_PARAMS stAudio;
} tagMEDIA_CHAN_PARAMS;

/* The audio up stream of a multi-stream update; the first 8 bytes are read. */
typedef struct tagMEDIA_S_UP_AUDIO_STREAM_INFO {
    uint32_t uiStreamNum; /* streams to send */
    uint32_t uiSsrc;      /* SSRC of the sent stream */
} tagMEDIA_S_UP_AUDIO_STREAM_INFO;

/* Directions of a stream (the audio stream record and the multi-stream update). */
typedef enum _MEDIA_STREAM_DIR_E {
    MEDIA_STREAM_DIR_UP = 0,  /* sending */
    MEDIA_STREAM_DIR_DOWN = 1 /* receiving */
} _MEDIA_STREAM_DIR_E;

/* Media of a session as the handle and open-media queries name them; also the bits of a
 * session's open-media mask. */
typedef enum ENUM_MEDIA_TYPE {
    MEDIA_TYPE_AUDIO = 1,
    MEDIA_TYPE_VIDEO = 2,
    MEDIA_TYPE_DATA = 4
} ENUM_MEDIA_TYPE;

/* The host's audio codec types (enProtocolType of the channel and stream records). A codec
 * with a payload type or a sampling rate (kHz) of its own below takes it whatever the record's
 * ulPayloadType or ulSampleRate says; where none is given, the record's value is taken (Opus:
 * 8, 12, 16, 24 or 48 kHz, 0 for 16, its RTP clock 48000 whatever the rate). G.722 samples at
 * 16 kHz and clocks its RTP at 8000 (RFC 3551). A sampling rate of 8000 or more is taken as Hz
 * (48000 for 48), in the stream records of the RTC layer too. A default is the value it stands
 * for: Opus at 0 runs at 16 kHz, its packet time and bit rate those of 16 kHz.
 * The audio engine codes PCMU, PCMA, G722, AMR_WB, G729, G729A, AMR, OPUS, and ILBC when the
 * build has its codec: an open or update with another type, or with a rate, packet time or
 * payload type below that the codec does not carry, is refused (-1, an error line, nothing
 * taken; a running channel keeps its codec).
 * Payload types: 0 to 127 for every codec, those with a static type of their own too (RTP
 * carries 7 bits): a ulPayloadType above 127 is refused whatever the type; within 0 to 127, a
 * codec with its own type sends and takes that one.
 * Packet times (ulPacketTime, ms; 0 is 20), whole frames of the codec:
 *   PCMU, PCMA, G722, G729, G729A  10 to 180 in steps of 10 (a frame is 10 ms);
 *   AMR, AMR_WB                     20 to 240 in steps of 20 (one to twelve frames a payload);
 *   OPUS                            20, 40 or 60 (one to three 20 ms frames);
 *   ILBC                            20 or 30 (its two modes).
 * The bandwidth (kbit/s) picks the bit rate where a codec has a choice:
 *   AMR     its highest mode at or below it: 4.75, 5.15, 5.9, 6.7, 7.4, 7.95, 10.2 or 12.2; the
 *           lowest below them all; 0 12.2;
 *   AMR_WB  likewise of 6.6, 8.85, 12.65, 14.25, 15.85, 18.25, 19.85, 23.05 and 23.85; 0 23.85;
 *   OPUS    the bandwidth held within the range at its rate: 8 kHz 6 to 12, 12 kHz 6 to 15,
 *           16 kHz 7 to 30, 24 kHz 22 to 31, 48 kHz 32 to 64 kbit/s; 0 the top of the range;
 *   the others run at their one rate whatever the bandwidth: PCMU, PCMA and G722 64, G729 and
 *   G729A 8, ILBC 15.2 or 13.33 by its packet time of 20 or 30 ms.
 * AMR and AMR_WB travel in RFC 4867's bandwidth-efficient format only, both ways, one channel,
 * without CRC or interleaving: a far end that sends octet-aligned payloads (octet-align=1 in its
 * SDP) is not understood (its packets play as silence). Offer and answer octet-align=0, or
 * leave it out.
 * A codec the engine still refuses at an open (this one or a second open of a running channel)
 * comes as notification 18 MEDIA_NTF_ERROR_INFO for each side that does not run as asked, with
 * the session's id; the open answered 0 once posted. */
typedef enum _ENUM_AUIDO_RPOTOCOL_TYPE {
    AUDIO_PROTOCOL_PCMU = 0,   /* payload type 0, 8 kHz */
    AUDIO_PROTOCOL_PCMA = 1,   /* 8, 8 kHz */
    AUDIO_PROTOCOL_G719 = 2,   /* 88, 48 kHz */
    AUDIO_PROTOCOL_G722 = 3,   /* 9, 16 kHz */
    AUDIO_PROTOCOL_G722_1 = 4, /* the record's payload type and rate */
    AUDIO_PROTOCOL_AMR_WB = 5, /* G.722.2: 16 kHz */
    AUDIO_PROTOCOL_G7231 = 6,  /* 4, rate 0 */
    AUDIO_PROTOCOL_G728 = 7,   /* 15, 8 kHz */
    AUDIO_PROTOCOL_G729 = 8,   /* VAD on unless a flag says (bVadFlag): 18, 8 kHz */
    AUDIO_PROTOCOL_G729A = 9,  /* VAD off unless a flag says: 18, 8 kHz */
    AUDIO_PROTOCOL_AMR = 10,   /* 8 kHz */
    AUDIO_PROTOCOL_QZA_LD = 11,
    AUDIO_PROTOCOL_AAC_LD = 12, /* 48 kHz */
    AUDIO_PROTOCOL_ILBC = 13,   /* 8 kHz */
    AUDIO_PROTOCOL_OPUS = 14,
    AUDIO_PROTOCOL_UNKNOWN = 15
} _ENUM_AUIDO_RPOTOCOL_TYPE;

/* Types of the channels and streams of a session. */
typedef enum _MEDIA_CHANNEL_TYPE_E {
    MEDIA_CHANNEL_AUDIO = 0,
    MEDIA_CHANNEL_VIDEO = 1,
    MEDIA_CHANNEL_DATA = 2,      /* the auxiliary (data) video */
    MEDIA_CHANNEL_ZOBQ_AUDIO = 4 /* audio through the UDP relay; local addresses only */
} _MEDIA_CHANNEL_TYPE_E;

/* The audio part of a stream record, from its byte 16. */
typedef struct tagMEDIA_AUDIO_STREAM_PARAMS {
    uint32_t enProtocolType; /* the host's audio codec type, as in the channel record */
    uint32_t ulPayloadType;
    uint32_t ulPacketTime; /* ms; 0 means 20 */
    uint32_t ulSampleRate; /* kHz (8000 or more: Hz) */
    uint32_t uiCodecParam;
    uint32_t uiSsrcSendStart;
    uint32_t uiSsrcSendEnd;
    _MEDIA_NET_ADDR_S stRemoteAddr;
    uint8_t aucReserved1[52];
    uint32_t bRedundancy;
    uint32_t uiRedundancyPT; /* low byte kept */
    uint32_t uiRedundantLevel;
    uint32_t enBrMode;
    uint8_t bFormatType; /* AAC-LD from here to aucStreamMuxConfig */
    uint8_t aucReserved2[15];
    uint32_t ulConfig2;
    uint8_t aucConfig2[128];
    uint8_t aucReserved3[2];
    uint8_t bMuxConfigPresent;
    uint8_t aucReserved4[5];
    uint32_t ulStreamMuxConfig;
    uint8_t aucStreamMuxConfig[128];
    uint8_t aucReserved5[236];
} tagMEDIA_AUDIO_STREAM_PARAMS;

/* A decoder payload-type entry of a video stream, and of the receive entry of the channel
 * information. 24 bytes. */
typedef struct tagMEDIA_VIDEO_DEC_PT {
    uint32_t uiCodecType; /* kept as 16 bits */
    uint16_t usPayloadType;
    uint16_t usProfile;
    uint32_t uiReserved;
    uint32_t uiParam1;
    uint32_t uiParam2;
    uint32_t uiParam3;
} tagMEDIA_VIDEO_DEC_PT;

/* Video codec types (enProtocolType of the video stream record and channel information). */
#define MEDIA_VIDEO_PROTOCOL_H264 0
#define MEDIA_VIDEO_PROTOCOL_H263 1
#define MEDIA_VIDEO_PROTOCOL_H265 2

/* The video part of a stream record, from its byte 16. */
typedef struct tagMEDIA_VIDEO_STREAM_PARAMS {
    uint32_t enProtocolType; /* MEDIA_VIDEO_PROTOCOL_... */
    uint32_t ulPayloadType;
    uint8_t ucProfile;
    uint8_t aucReserved1[3];
    uint32_t uiWidth;  /* encoder frame and capture width, pixels */
    uint32_t uiHeight; /* encoder frame and capture height, pixels */
    uint32_t uiMinBitRate;
    uint32_t uiMaxBitRate;
    uint32_t uiFrameRate; /* encoder and capture frame rate, frames a second */
    uint32_t uiFrameRateMode;
    uint32_t ucPacketMode; /* a whole word despite its name */
    uint32_t uiCaptureRotation;
    _MEDIA_NET_ADDR_S stRemoteAddr;
    uint8_t aucReserved2[52];
    tagMEDIA_VIDEO_DEC_PT astDecPt[MEDIA_DEC_PT_NUM];
    uint16_t usDecPtNum; /* entries used in astDecPt; read as at most MEDIA_DEC_PT_NUM */
    uint16_t usReserved3;
    uint32_t uiSvcSwitch; /* multi-stream switch of both coders and the strategy */
    uint32_t uiEncParam;
    uint32_t bTmmbrEnabled;
    uint32_t uiRtpHdrExtId;
    uint8_t aucReserved4[64];
    uint32_t uiSsrcSendStart;
    uint32_t uiSsrcSendEnd;
} tagMEDIA_VIDEO_STREAM_PARAMS;

/* The stream record of MEDIA_OpenStream. 688 bytes on every target. */
typedef struct tagMEDIA_STREAM_PARAMS {
    uint32_t enMediaType; /* MEDIA_CHANNEL_AUDIO or MEDIA_CHANNEL_VIDEO: the part from byte 16 */
    uint32_t bSrtp;       /* 1: SRTP with the keys MEDIA_SetCryptoInfo gave before the open */
    uint32_t bPreview;    /* non-zero: preview type 2, and a video stream skips the strategy */
    uint32_t bandwidth;   /* kbit/s; audio: as the channel record's */
    NUV_UNNAMED_UNION
    {
        tagMEDIA_AUDIO_STREAM_PARAMS stAudio;
        tagMEDIA_VIDEO_STREAM_PARAMS stVideo;
    };
} tagMEDIA_STREAM_PARAMS;

/* One watch request of the remote side. 12 bytes. */
typedef struct tagMEDIA_S_UP_STREAM_ROW {
    uint32_t ulSsrc; /* the up stream asked for */
    uint16_t usHeight;
    uint16_t usWidth;
    uint16_t usBandWidth; /* kbit/s */
    uint16_t usStatus;    /* in the watch response: 0 sent, 1 not sent */
} tagMEDIA_S_UP_STREAM_ROW;

/* The remote side's watch requests for the video up streams; the watch response has the same
 * layout. 328 bytes on every target. */
typedef struct tagMEDIA_S_UP_STREAM_INFO {
    char acSeqNo[MEDIA_SEQ_NO_LEN]; /* the request's sequence text, terminated within the field
                                       (MEDIA_UpdateStream answers 3 otherwise) */
    uint32_t ulNum;                 /* rows used, at most MEDIA_UP_STREAM_NUM (3 above) */
    tagMEDIA_S_UP_STREAM_ROW astRow[MEDIA_UP_STREAM_NUM];
} tagMEDIA_S_UP_STREAM_INFO;

/* The host's strategy callback (user pointer, a _CallBackParams record). */
typedef void (*MEDIA_PFN_STRATEGY_CALLBACK)(void *pUser, void *pstParams);

/* The down-stream windows of MEDIA_UpdateStream: the strategy's own window table, handed to it
 * in place (its rules: nuv_media_api.h, "Conference video"). */
typedef tagSTRATEGY_DOWND_STREAM_WND_TBL tagMEDIA_S_DOWN_STREAM_INFO;

/* One row of the active resolution table as the host reads it. 12 bytes. */
typedef struct tagVideoResolutionRow {
    uint16_t usWidth;
    uint16_t usHeight;
    uint8_t ucMaxFrameRate;
    uint16_t usMaxBandwidth; /* kbit/s */
    uint8_t ucMinFrameRate;
    uint16_t usMinBandwidth; /* kbit/s */
} tagVideoResolutionRow;

/* The active resolution table as the host reads it: a byte copy of the strategy's exported
 * table (tagSTRATEGY_GET_CONFIG_PARAMS), whose layout it has. 194 bytes. */
typedef struct tagVideoResolutionTbl {
    uint16_t usNum; /* rows filled */
    tagVideoResolutionRow astRow[STRATEGY_MAX_ROW_NUM];
} tagVideoResolutionTbl;

/* The multi-stream update of MEDIA_UpdateStream. 12 bytes on armhf, 16 on 64-bit builds. */
typedef struct tagMEDIA_S_SVC_STREAM {
    uint32_t enDir;       /* _MEDIA_STREAM_DIR_E: MEDIA_STREAM_DIR_UP or MEDIA_STREAM_DIR_DOWN */
    uint32_t enMediaType; /* MEDIA_CHANNEL_AUDIO or MEDIA_CHANNEL_VIDEO */
    void *pStreamInfo;    /* audio: tagMEDIA_S_UP_AUDIO_STREAM_INFO; video up:
                             tagMEDIA_S_UP_STREAM_INFO; video down: tagMEDIA_S_DOWN_STREAM_INFO */
} tagMEDIA_S_SVC_STREAM;

/* enCryptoType of _MEDIA_CRYPTO_PARAMS: SRTP, the only type taken. */
#define MEDIA_CRYPTO_TYPE_SRTP 2
/* uiCryptoSuite: the SDES suites of RFC 4568, each with a 16-byte master key and a 14-byte
 * master salt, key first (uiKeyLen 30). */
#define MEDIA_CRYPTO_SUITE_AES_CM_128_HMAC_SHA1_80 1
#define MEDIA_CRYPTO_SUITE_AES_CM_128_HMAC_SHA1_32 2

/* SRTP keys of MEDIA_SetCryptoInfo. 84 bytes on every target. */
typedef struct _MEDIA_CRYPTO_PARAMS {
    uint32_t enCryptoType;  /* MEDIA_CRYPTO_TYPE_SRTP */
    uint32_t uiCryptoSuite; /* MEDIA_CRYPTO_SUITE_... */
    uint8_t aucKey[64];     /* master key, then master salt */
    uint32_t uiKeyLen;      /* bytes in aucKey, 1 to 64; 30 for both suites */
    uint32_t uiMkiLen;      /* bytes of the MKI on the wire; 0 none */
    uint32_t uiMkiValue;
} _MEDIA_CRYPTO_PARAMS;

/* A video entry of the channel information. 1024 bytes. */
typedef struct tagMEDIA_VIDEO_CHAN_INFO {
    uint32_t enMediaType; /* 1 */
    uint32_t enMediaDir;  /* 1 send, 0 receive */
    uint32_t auiReserved1[2];
    uint32_t bSrtp; /* the video transport is encrypted */
    uint32_t bandwidth;
    uint32_t uiSrtpBitRate; /* send entry: bit rate of the encrypted stream */
    uint32_t auiReserved2[2];
    uint32_t enProtocolType;
    uint32_t ulPayloadType;
    uint32_t uiReserved3;
    uint8_t ucProfile;
    uint8_t ucReserved4;
    uint16_t usLevel;
    uint32_t uiWidth;
    uint32_t uiHeight;
    uint32_t uiMinBitRate;
    uint32_t uiMaxBitRate;
    uint32_t uiFrameRate;
    uint32_t uiFrameRateMode; /* send entry only */
    uint32_t bUseRtcpFir;
    uint32_t bUseRtcpPli;
    uint32_t bSupportNack;
    uint32_t auiReserved5[2];
    _MEDIA_NET_ADDR_S stRemoteAddr;
    _MEDIA_NET_ADDR_S stLocalAddr;
    tagMEDIA_VIDEO_DEC_PT astDecPt[MEDIA_DEC_PT_NUM]; /* receive entry only */
    uint16_t usDecPtNum;                              /* receive entry only */
    uint16_t usReserved6;
    uint32_t uiTable2Num;
    uint8_t aucTable2[128]; /* the first bytes of the coder's second table */
    uint32_t uiPacketMode;
    uint8_t aucReserved7[40];
    uint32_t uiH263Format; /* 2429 (RFC 2429) for H.263 outside payload type 34 */
    uint8_t aucReserved8[12];
    uint32_t uiReserved9; /* written 0 */
    uint32_t auiReserved10[2];
    uint32_t uiSvcSwitch;
    uint32_t uiTable1Num;                           /* the coder's, not cut */
    uint32_t auiTable1[MEDIA_SVC_TABLE_ROW_NUM][4]; /* while uiSvcSwitch is on */
    uint32_t uiBweSwitch1;
    uint32_t uiBweSwitch2;
    uint8_t aucReserved11[20];
    uint32_t bTmmbrEnabled;
    uint8_t aucReserved12[32];
} tagMEDIA_VIDEO_CHAN_INFO;

/* The channel information of MEDIA_GetChannelInfo. 6144 bytes on every target. */
typedef struct tagMEDIA_CHAN_INFO {
    tagMEDIA_CHAN_PARAMS stAudioSend; /* from the audio encoder */
    tagMEDIA_CHAN_PARAMS stAudioRecv; /* from the audio decoder */
    tagMEDIA_VIDEO_CHAN_INFO stVideoSend;
    tagMEDIA_VIDEO_CHAN_INFO stVideoRecv;
    uint8_t aucReserved[2048]; /* two further entries, not written */
} tagMEDIA_CHAN_INFO;

/* An audio entry of the real-time figures. "NI n" is the u32 at byte n of the audio service's
 * last net information record, as _SessAudioStatistic (nuv_media_api.h) names them and with the
 * same units: saved only from raw audio events 11 (and 12, the MOS) handed back, 0 before.
 *   send entry     auiStat 0 NI 32 (audio waiting to be played, ms), 1 NI 16 (loss of the far
 *                  end's stream here, percent), 2 not written, 3 NI 44 (packets lost), 4 NI 24
 *                  (round trip, ms), 5 NI 28 (the far end's stream's jitter, ms)
 *   receive entry  auiStat 0 NI 36 (receive rate, kbit/s), 1 and 2 NI 0 and NI 4 (loss of our
 *                  stream at the far end, percent), 3 NI 44, 4 NI 8 (round trip, ms), 5 NI 12
 *                  (our stream's jitter there, ms)
 * 972 bytes. */
typedef struct tagMEDIA_REALTIME_AUDIO {
    uint32_t auiReserved1[3];
    uint32_t auiStat[6];
    float fMos; /* the session's last MOS, 1 to 5 (0 before the first) */
    uint8_t aucReserved2[932];
} tagMEDIA_REALTIME_AUDIO;

/* The one video stream of an entry when no coder has its multi-stream switch on. */
typedef struct tagMEDIA_REALTIME_STREAM {
    char acFrameSize[32];
    char acProfile[4];
    uint32_t uiWidth;
    uint32_t uiHeight;
    uint32_t uiFrameRate;
    uint32_t uiBitRate;
    uint32_t uiLossRate; /* percent */
    uint32_t uiDelay;
    uint32_t uiJitter;
    uint32_t uiReserved1; /* send entry 0 */
    uint32_t uiReserved2;
} tagMEDIA_REALTIME_STREAM;

/* One multi-stream slot of a video entry. 40 bytes. */
typedef struct tagMEDIA_REALTIME_SLOT {
    uint32_t uiSsrc; /* receive entry: of the down stream; send entry 0 */
    uint32_t uiWidth;
    uint32_t uiHeight;
    uint32_t uiFrameRate;
    uint32_t uiBitRate;
    uint32_t uiLossRate; /* percent */
    uint32_t uiDelay;
    uint32_t uiJitter;
    uint32_t uiReserved1; /* send entry 0 */
    uint32_t uiReserved2;
} tagMEDIA_REALTIME_SLOT;

/* A video entry of the real-time figures. 972 bytes. */
typedef struct tagMEDIA_REALTIME_VIDEO {
    uint32_t auiReserved[3];
    NUV_UNNAMED_UNION
    {
        tagMEDIA_REALTIME_STREAM stStream;
        tagMEDIA_REALTIME_SLOT astSlot[MEDIA_SVC_STREAM_NUM];
    };
} tagMEDIA_REALTIME_VIDEO;

/* The real-time figures of MEDIA_GetRealTimeInfo, in the order of the channel information.
 * 5832 bytes on every target. */
typedef struct tagMEDIA_REALTIME_INFO {
    tagMEDIA_REALTIME_AUDIO stAudioSend;
    tagMEDIA_REALTIME_AUDIO stAudioRecv;
    tagMEDIA_REALTIME_VIDEO stVideoSend;
    tagMEDIA_REALTIME_VIDEO stVideoRecv;
    uint8_t aucReserved[2 * 972]; /* two further entries, not written */
} tagMEDIA_REALTIME_INFO;

/* One entry of the video statistics. 200 bytes. */
typedef struct _SessVideoStatisticEntry {
    char acEncCodecName[31];
    char acDecCodecName[31];
    char acSendFrameSize[16];
    char acRecvFrameSize[16];
    uint8_t aucReserved[2];
    uint32_t uiSendFrameRate;
    uint32_t uiRecvFrameRate;
    uint32_t uiSendBitRate; /* bit/s */
    uint32_t uiRecvBitRate;
    char acSendProfile[8];
    char acRecvProfile[8];
    uint32_t uiSendLossRate; /* percent */
    uint32_t uiSendDelay;
    uint32_t uiSendJitter;
    uint32_t uiRecvLossRate;
    uint32_t uiRecvDelay;
    uint32_t uiRecvJitter;
    uint32_t bEncrypted;
    uint32_t uiSsrc; /* multi-stream entries only, to uiRecvWidth */
    uint32_t uiSendHeight;
    uint32_t uiSendWidth;
    uint32_t uiRecvHeight;
    uint32_t uiRecvWidth;
    uint64_t aullChr[3]; /* the three character-statistics counters */
} _SessVideoStatisticEntry;

/* The video statistics of MEDIA_GetSessVideoStatistic and MEDIA_GetSessSvcVideoStatistic.
 * 5280 bytes on every target. */
typedef struct _SessVideoStatistic {
    _SessVideoStatisticEntry stMain;
    _SessVideoStatisticEntry stData; /* the auxiliary video */
    _SessVideoStatisticEntry astSvc[MEDIA_SVC_STREAM_NUM];
    char acRemoteIp[40];     /* of the main video */
    char acDataRemoteIp[40]; /* of the auxiliary video */
} _SessVideoStatistic;

/* ---- Audio settings and capability report ------------------------------------------------ */

/* Audio devices and options. 288 bytes on every target. */
typedef struct tagMEDIA_S_AUDIO_DEVICE {
    int32_t iCapturerIndex;  /* microphone (mask 0x1) */
    char strInfileName[256]; /* a file standing in for the microphone (mask 0x2) */
    int32_t iPlaybackIndex;  /* speaker (mask 0x4) */
    uint32_t uiReserved;     /* not read */
    int32_t iOptionAnc;      /* noise reduction (mask 0x8, as the next three) */
    int32_t iOptionAec;      /* echo cancellation, 1 on */
    int32_t iOptionAgc;      /* gain control, 1 on */
    int32_t iOptionAlt;      /* ALT */
    uint32_t uiParamMask;    /* which fields are given */
} tagMEDIA_S_AUDIO_DEVICE;

/* Gains, mute and voice activity detection. 32 bytes on every target. */
typedef struct tagMEDIA_S_AUDIO_PARAMS {
    int32_t iInGain;      /* tenths: 10 is scale 1.0 (mask 0x1) */
    int32_t iOutGain;     /* tenths (mask 0x2) */
    int32_t iDvi;         /* microphone mute, 1 mute (mask 0x4 with uiDvMask 0x1) */
    int32_t iDvo;         /* speaker mute, 1 mute (mask 0x4 with uiDvMask 0x2) */
    uint32_t uiDvMask;    /* which of iDvi, iDvo are given */
    uint32_t uiReserved;  /* not read */
    uint32_t uiParamMask; /* fields given: 0x1, 0x2, 0x4, 0x10 */
    uint32_t bVadFlag;    /* voice activity detection (mask 0x10), G.729's Annex B only: with
                             it on, silence goes as SID frames and then nothing. G729 opens
                             with it on, G729A off, until a flag is given: then the flag, for
                             either type, at the session's next open (session id 0: of every
                             session made after); a running G.729 send side takes it at once.
                             On with G729A sends SID frames: only toward a far end that takes
                             Annex B. Without effect on the other codecs, which send every
                             packet */
} tagMEDIA_S_AUDIO_PARAMS;

/* The audio settings of MEDIA_SetAudioCaps. 340 bytes on every target. */
typedef struct _AudioCaps {
    uint32_t uiSessionId; /* session to change; 0 the template (the RTC layer: the engine) */
    uint8_t ucAudioRoute; /* mask 0x4 */
    uint8_t aucReserved[3];
    tagMEDIA_S_AUDIO_DEVICE stAudioDevice; /* mask 0x1 */
    tagMEDIA_S_AUDIO_PARAMS stAudioParams; /* mask 0x2 */
    uint16_t usStartPort;                  /* first audio port range */
    uint16_t usEndPort;
    uint32_t uiReserved;  /* not read */
    uint32_t uiParamMask; /* 0x1 the device part, 0x2 the params part, 0x4 the route */
} _AudioCaps;

/* One device of a capability report. 268 bytes on every target. An audio entry has its
 * index and name only. */
typedef struct _DeviceInfo {
    uint8_t ucCaptureIndex; /* the position in the list */
    uint8_t aucReserved[3];
    uint32_t uiOrientation; /* cameras */
    char strName[256];      /* at most 254 characters */
    uint32_t uiDeviceID;    /* cameras */
} _DeviceInfo;

/* One codec of an audio capability report. 44 bytes on every target. */
typedef struct _AudioCodecInfo {
    char acCodecName[30]; /* at most 29 characters */
    uint8_t aucReserved1[2];
    uint32_t uiPayloadType; /* the low 8 bits of the codec's payload type */
    uint32_t auiReserved2[2];
} _AudioCodecInfo;

/* The audio devices of a capability report. 12 bytes on armhf, 24 on 64-bit builds. */
typedef struct _AudioDeviceInfo {
    uint8_t uiInputNum;  /* entries in pstInput */
    uint8_t uiOutputNum; /* entries in pstOutput */
    _DeviceInfo *pstInput;
    _DeviceInfo *pstOutput;
} _AudioDeviceInfo;

/* The audio capability report of MEDIA_GetAudioCaps. 184 bytes on armhf, 208 on 64-bit
 * builds. The lists are allocated by the call and belong to the caller afterwards. */
typedef struct _AudioCapsInfo {
    uint32_t uiSessionId; /* in: the session whose gains are reported; 0 the template */
    char acVersion[128];  /* audio engine version text */
    _AudioDeviceInfo stDeviceInfo;
    uint8_t uiCodecNum; /* entries in pstCodec */
    uint32_t uiInGain;
    uint32_t uiOutGain;
    uint32_t auiReserved1[3];
    uint8_t uiMinVolume; /* 0 */
    uint8_t uiMaxVolume; /* 100 */
    int8_t iMinPitch;    /* -10 */
    int8_t iMaxPitch;    /* 10 */
    uint32_t auiReserved2[2];
    _AudioCodecInfo *pstCodec;
} _AudioCapsInfo;

/* The cameras of a video capability report. 12 bytes on armhf, 16 on 64-bit builds. */
typedef struct _VideoDeviceInfo {
    uint32_t uiReserved;
    uint8_t ucCaptureNum; /* entries in pstCapture */
    _DeviceInfo *pstCapture;
} _VideoDeviceInfo;

/* The video capability report of MEDIA_GetVideoCaps. 212 bytes on armhf, 224 on 64-bit
 * builds. The camera list is allocated by the call and belongs to the caller afterwards. */
typedef struct _VideoCapsInfo {
    uint32_t uiSessionId; /* in: the session whose resolution table is reported; 0 none */
    _VideoDeviceInfo stDeviceInfo;
    tagVideoResolutionTbl stResolution;
} _VideoCapsInfo;

/* The kinds of memory MEDIA_ReleaseMem gives back. */
typedef enum _MEDIA_FREE_TYPE_E {
    ENUM_FREE_AUDIO_CAPS = 1,   /* the lists of an _AudioCapsInfo */
    ENUM_FREE_VIDEO_CAPS = 2,   /* the camera list of a _VideoCapsInfo */
    ENUM_FREE_DATA_CAPS = 3,    /* the codec list of a _DataCapsInfo */
    ENUM_FREE_CAPTURE_INFO = 4, /* the entries of a _CaptureCapsInfo */
} _MEDIA_FREE_TYPE_E;

/* Second-video codecs as a host may hand them to MEDIA_ReleaseMem (no call fills one). The
 * list must come from the layer's allocator (OSAK_MemMallocS). 12 bytes on armhf, 16 on
 * 64-bit builds. */
typedef struct _DataCapsInfo {
    uint32_t uiSessionId;
    uint32_t uiCodecNum;
    void *pstVideoCodec;
} _DataCapsInfo;

/* One capture entry of a _CaptureCapsInfo: its data block in the last word. 268 bytes on
 * armhf, 272 on 64-bit builds. */
typedef struct _CaptureCapsEntry {
    uint32_t auiWords[66];
    void *pData;
} _CaptureCapsEntry;

/* Capture entries as a host may hand them to MEDIA_ReleaseMem (no call fills one); the array
 * and each entry's block must come from the layer's allocator. 8 bytes on armhf, 16 on 64-bit
 * builds. */
typedef struct _CaptureCapsInfo {
    uint32_t uiNum;
    _CaptureCapsEntry *pstEntry;
} _CaptureCapsInfo;

/* ---- Video settings ---------------------------------------------------------------------- */

/* A window and how to draw into it. 276 bytes on armhf, 280 on 64-bit builds. */
typedef struct tagMEDIA_S_VIDEO_RENDER {
    void *pRender;  /* window (mask 0x1) */
    uint16_t usTop; /* the rectangle is only logged */
    uint16_t usLeft;
    uint16_t usWidth;
    uint16_t usHeight;
    uint8_t ucDisplayType;  /* mask 0x4 */
    uint8_t ucMirrorType;   /* mask 0x10 */
    uint8_t ucRotateType;   /* mask 0x20 */
    char acStartImage[256]; /* start image path (mask 0x8), terminated within the field */
    uint8_t ucOrientation;  /* render orientation (mask 0x40) */
    uint32_t uiParamMask;   /* which fields are given */
} tagMEDIA_S_VIDEO_RENDER;

/* Camera, picture file and local window. 1132 bytes on armhf, 1144 on 64-bit builds. */
typedef struct tagMEDIA_S_VIDEO_DEVICE {
    uint32_t uiParamMask; /* 0x1 camera, 0x2 picture file, 0x4 rotation, 0x10 local render,
                             0x40 data source, 0x80 orientation types */
    int32_t iCaptureIdx;
    char strInfileName[256]; /* picture file, terminated within the field */
    uint8_t ucCaptureRotation;
    uint32_t uiCaptureFunc; /* data-source capture function, 0 none */
    uint8_t ucOrientType;
    uint8_t ucPortrait;
    uint8_t ucLandscape;
    uint8_t ucSeascape;
    tagMEDIA_S_VIDEO_RENDER stLocalRender;
    uint8_t aucReserved1[60];
    uint32_t uiUniDeviceID; /* unified device id of the camera */
    uint8_t aucReserved2[516];
} tagMEDIA_S_VIDEO_DEVICE;

/* The main video port range. 8 bytes. */
typedef struct tagMEDIA_S_VIDEO_TRANS {
    uint16_t usStartPort;
    uint16_t usEndPort;
    uint32_t uiParamMask; /* 0x1: the port range is given */
} tagMEDIA_S_VIDEO_TRANS;

/* The video settings of MEDIA_SetVideoCaps. 1148 bytes on armhf, 1168 on 64-bit builds. */
typedef struct _VideoCaps {
    uint32_t uiSessionId; /* session to change; 0 the service-wide template */
    tagMEDIA_S_VIDEO_DEVICE stVideoDevice;
    tagMEDIA_S_VIDEO_TRANS stVideoTrans;
    uint32_t uiParamMask; /* 0x1 the device part, 0x2 the transport part (without 0x1) */
} _VideoCaps;

/* ---- Preview, file playback, DTMF and recording ------------------------------------------ */

/* A local audio loop. 356 bytes on every target. */
typedef struct tagMEDIA_S_AUDIO_PREVIEW {
    uint32_t uiPreviewId;             /* out, on success */
    tagMEDIA_S_AUDIO_DEVICE stDevice; /* microphone 0x1, speaker 0x4, ANC and AEC 0x8 */
    char acCodecName[32];             /* terminated within the field */
    uint32_t uiPayloadType;
    uint32_t uiInGain;  /* codec mask 0x1 */
    uint32_t uiOutGain; /* codec mask 0x2 */
    uint32_t uiDvi;     /* codec mask 0x4, with uiDvo */
    uint32_t uiDvo;
    uint32_t auiReserved[2];
    uint32_t uiCodecMask;
} tagMEDIA_S_AUDIO_PREVIEW;

/* A camera preview (the service runs none). 552 bytes on armhf, 560 on 64-bit builds. */
typedef struct tagMEDIA_S_VIDEO_PREVIEW {
    uint32_t uiPreviewId;             /* out */
    int32_t iCaptureIdx;              /* mask 0x1 */
    char acInFileName[256];           /* mask 0x2, terminated within the field */
    uint8_t ucCaptureRotation;        /* mask 0x4 */
    uint32_t uiCaptureFunc;           /* mask 0x8, 0 none */
    tagMEDIA_S_VIDEO_RENDER stRender; /* mask 0x10 */
    uint32_t uiParamMask;
} tagMEDIA_S_VIDEO_PREVIEW;

/* A file played through the audio service. 328 bytes on every target. */
typedef struct tagMEDIA_S_PLAY_FILE {
    uint32_t playmode; /* 1 the extended play mode */
    uint32_t tcFileValue;
    uint32_t handle;    /* out */
    char fileName[256]; /* terminated within the field */
    uint32_t loops;
    int32_t iFileFormat;
    int32_t iMediaType;
    float fVolumeScale;
    char codecName[32]; /* terminated within the field */
    int32_t clockRate;
    int32_t iForceLocalPlay;
    uint32_t bOpenMedia; /* 1: the end of the file goes to the extended callback */
} tagMEDIA_S_PLAY_FILE;

/* A DTMF digit on a session's audio. 12 bytes. */
typedef struct tagMEDIA_S_REDIAL {
    uint32_t uiSessionId;
    uint32_t uiDigit;
    int32_t iMode;
} tagMEDIA_S_REDIAL;

/* A recording. 304 bytes on every target. */
typedef struct tagMEDIA_S_RECORD {
    uint32_t uiSessionId; /* 0 records without a session */
    uint8_t ucRecordType; /* without a session 0 audio, 4 video; with one 1 to 3 audio,
                               5 and 6 video, 7 and 8 both */
    uint8_t ucCaptureIndex;
    uint16_t usFileSize; /* 0 keeps 100 */
    uint32_t uiSampleFreq;
    uint32_t uiBitRate;
    char acFileName[256]; /* terminated within the field */
    char acCodecName[32]; /* terminated within the field; empty keeps the default */
} tagMEDIA_S_RECORD;

/* ---- Host notifications ------------------------------------------------------------------ */

/* The notification types (uiType of _CallBackParams). */
typedef enum _MEDIA_NOTIFY_TYPE_E {
    MEDIA_NTF_AUDIO_FIRST_PACKET = 1,
    MEDIA_NTF_VIDEO_OPERATION = 3,
    MEDIA_NTF_AUDIO_PLAY_END = 4,
    MEDIA_NTF_AUDIO_IN_VOLUME_CHANGE = 5,
    MEDIA_NTF_AUDIO_OUT_VOLUME_CHANGE = 6,
    MEDIA_NTF_AUDIO_NET_QUALITY = 7,
    MEDIA_NTF_AUDIO_NET_INFO = 8,
    MEDIA_NTF_AUDIO_MOS = 9,
    MEDIA_NTF_VIDEO_NET_INFO = 10,
    MEDIA_NTF_VIDEO_NET_QUALITY = 11,
    MEDIA_NTF_VIDEO_FRAMESIZE_CHANGE = 12,
    MEDIA_NTF_MICROPHONE_LEVEL = 13,
    MEDIA_NTF_SPEAKER_LEVEL = 14,
    MEDIA_NTF_AUDIO_EARPIECE_MODE = 15,
    MEDIA_NTF_AUDIO_RECORD_START = 16,
    MEDIA_NTF_ERROR_INFO = 18,
    MEDIA_NTF_CODEC_INFO = 19,
    MEDIA_NTF_DEVICE_STATUS_CHANGE = 20,
    MEDIA_NTF_AUDIO_CONF_STATUS = 21,
    MEDIA_NTF_AUDIO_EVENT_18 = 22,
    MEDIA_NTF_AUDIO_DEVICE_LIST = 23,
    MEDIA_NTF_AUDIO_INDEVICE_CHANGE = 24,
    MEDIA_NTF_AUDIO_OUTDEVICE_CHANGE = 25,
    MEDIA_NTF_VIDEO_DEVICE_CHANGE = 26,
    MEDIA_NTF_REFRESH_VIEW = 32,
    MEDIA_NTF_VIDEO_DECODE_SUCCESS = 33,
    MEDIA_NTF_IDR_REQUEST = 35,
    MEDIA_NTF_AUDIO_EVENT_21 = 36,
    MEDIA_NTF_AUDIO_EVENT_22 = 37,
    MEDIA_NTF_AUDIO_EVENT_23 = 38,
    MEDIA_NTF_RECV_FLOWCTRL_REQ = 40,
    MEDIA_NTF_RECV_FLOWCTRL_IND = 41,
    MEDIA_NTF_AUDIO_DECODE_BANDWIDTH = 42,
    MEDIA_NTF_REINVITE = 43,
    MEDIA_NTF_SEND_FLOWCTRL = 44,
    MEDIA_NTF_NORES_IDR_COUNT = 45,
    MEDIA_NTF_VIDEO_TMMBR_INFO = 46,
    MEDIA_NTF_AUDIO_HOWL_STATUS = 47,
    MEDIA_NTF_AUDIO_PLAYOUT_START = 48,
    MEDIA_NTF_VIDEO_LOCAL_TMMBR_INFO = 49,
    MEDIA_NTF_CAPTURE_FIRST_FRAME = 50,
    MEDIA_NTF_SVC_LOOP_DEC_INFO = 51,
    MEDIA_NTF_SVC_LOOP_STOP = 52,
    MEDIA_NTF_MIC_ALREADY_USE = 53,
    MEDIA_NTF_SPK_MUTE_CHANGE = 70,
    MEDIA_NTF_MIC_MUTE_CHANGE = 71,
    MEDIA_NTF_VM_TC_VERSION = 72,
    MEDIA_NTF_TC_DISCONNECT = 73,
    MEDIA_NTF_TC_CONNECT = 74,
    MEDIA_NTF_MUTICAST_FIRST_PACKET = 80,
    MEDIA_NTF_MUTICAST_TIMEOUT = 81,
    MEDIA_NTF_ZEV_AUDIO_THREAD_INFO = 90,
    MEDIA_NTF_AUDIO_EVENT = 100, /* raw audio event: tagMEDIA_NTF_RAW_EVENT */
    MEDIA_NTF_VIDEO_EVENT = 101, /* raw video event */
    MEDIA_NTF_DATA_EVENT = 102,  /* raw data event */
    MEDIA_NTF_AUDIO_STATISTIC_QOS = 103,
    MEDIA_NTF_AUDIO_STATISTIC_LOACL_QOS = 104,
    MEDIA_NTF_AUDIO_EVENT_26 = 105,
    MEDIA_NTF_AUDIO_EVENT_27 = 106,
    MEDIA_NTF_AUDIO_EVENT_29 = 107,
    MEDIA_NTF_AUDIO_EVENT_30 = 108,
    MEDIA_NTF_AUDIO_EVENT_31 = 109,
    MEDIA_NTF_AUDIO_EVENT_32 = 110,
    MEDIA_NTF_DOTDATA_REPORT = 112, /* tagMEDIA_NTF_DOTDATA */
    MEDIA_NTF_SVC_RECV_TMMBR = 113,
    MEDIA_NTF_ZEV_ERR = 114,
    MEDIA_NTF_HAS_ZEV_INTERFACE_ERR = 115,
    MEDIA_NTF_RESP_UP_STREAM = 116,
    MEDIA_NTF_SWITCH_LOCAL_CAMERA = 117
} _MEDIA_NOTIFY_TYPE_E;

/* A host notification: the notification type, the session id (some types put another word
 * there), then the payload; bytes a notification does not set are 0. 2064 bytes on every
 * target. The types whose record holds a pointer are read through their own flat records
 * below, laid over the whole notification from its byte 0. */
#define MEDIA_CALLBACK_PARAMS_LEN 2064
typedef struct _CallBackParams {
    uint32_t uiType;
    uint32_t uiSessionId;
    NUV_UNNAMED_UNION
    {
        uint8_t aucPayload[MEDIA_CALLBACK_PARAMS_LEN - 8];
        void *pvAlign; /* aligns the record for the flat records' pointers */
    };
} _CallBackParams;

/* Coded words of the notifications' payloads (the layout of each type: nuv_media_api.h,
 * "Notifications"). */
#define MEDIA_NTF_FIRST_PACKET_RECEIVED 0 /* type 1, the word at byte 8 */
#define MEDIA_NTF_FIRST_PACKET_SENT 1
#define MEDIA_NTF_MEDIUM_AUDIO 1 /* types 18 and 19, byte 8 */
#define MEDIA_NTF_MEDIUM_VIDEO 2
#define MEDIA_NTF_SIDE_SEND 1 /* types 18 and 19, byte 9 */
#define MEDIA_NTF_SIDE_RECV 2
#define MEDIA_NTF_SIDE_TRACE 3   /* type 18 only: the engine's media trace reported an error */
#define MEDIA_NTF_ENGINE_AUDIO 0 /* types 114 and 115, the word at byte 8; 112, uiMedium */
#define MEDIA_NTF_ENGINE_VIDEO 1

/* The host's notification callback: its user value and the notification, which lives for
 * the call. */
typedef void (*MEDIA_PFN_NOTIFY_CALLBACK)(void *pUser, _CallBackParams *pstParams);

/* Types 100, 101, 102: an engine event as it arrived. pEventData is the raising service's and
 * is valid only until the host callback returns: the host hands the event back before that to
 * have it processed, with the three fields marked, as they are: type 100 to
 * MEDIA_DoAudioCallBack(pHandle, uiEventId, pEventData), 101 to MEDIA_DoVideoCallBack. 24 bytes
 * on armhf, 48 on 64-bit builds. */
typedef struct tagMEDIA_NTF_RAW_EVENT {
    uint32_t uiType;
    void *pHandle; /* handed back: the channel or stream; null for events of the whole service */
    uint32_t uiEventId; /* handed back: the service's event number (audio 11 net information, 12
                           MOS, 25 QoS sample, ...) */
    void *pUserData;    /* the value the service callback was registered with; not handed back */
    void *pEventData;   /* handed back: the event's record, or null */
    uint32_t uiDataLen; /* its length in bytes */
} tagMEDIA_NTF_RAW_EVENT;

/* Type 23: the audio devices after a device change. Each list is a block of _DeviceInfo
 * entries (index and name) that lives until the host callback returns; null when empty. 16
 * bytes on armhf, 24 on 64-bit builds. */
typedef struct tagMEDIA_NTF_AUDIO_DEVICES {
    uint32_t uiType;
    uint8_t ucInputNum;
    uint8_t ucOutputNum;
    uint8_t aucReserved[2];
    _DeviceInfo *pstInput;
    _DeviceInfo *pstOutput;
} tagMEDIA_NTF_AUDIO_DEVICES;

/* Type 26: the cameras after a capture device change; the block lives until the host callback
 * returns. 20 bytes on armhf, 32 on 64-bit builds. */
typedef struct tagMEDIA_NTF_VIDEO_DEVICES {
    uint32_t uiType;
    uint32_t uiSessionId;
    uint8_t ucCaptureNum;
    uint8_t aucReserved[3];
    _DeviceInfo *pstCapture;
    uint32_t bIsDeviceLost;
} tagMEDIA_NTF_VIDEO_DEVICES;

/* Type 112: a dot-data report, every MEDIA_SetDotdataCollectDuration seconds, in a block that
 * the next report of the same medium overwrites: read it during the call. 20 bytes on armhf, 32
 * on 64-bit builds. */
typedef struct tagMEDIA_NTF_DOTDATA {
    uint32_t uiType;
    uint32_t uiSessionId;
    uint32_t uiMedium; /* 0 audio, 1 video */
    void *pData;       /* audio: tagMMADOTDATAREPORT (mma_records.h, 288 bytes); video:
                          tagMMVDOTDATAREPORT (mmv_records.h, 7832 bytes) */
    uint32_t uiDataLen;
} tagMEDIA_NTF_DOTDATA;

/* ---- Service configuration (MEDIA_Config) --------------------------------------------------- */

/* Each part takes only the groups its uiParamMask selects. Values are stored as given, without
 * range checks. No pointers: one layout on every target. */

/* The groups of each part (its uiParamMask), and the parts (_MediaConfig.uiParamMask). */
#define MEDIA_AUDIO_CONFIG_PORTS 0x01u         /* usStartPort, usEndPort */
#define MEDIA_AUDIO_CONFIG_MOS_TIME 0x02u      /* uiMosTime */
#define MEDIA_AUDIO_CONFIG_QOS 0x04u           /* uiQos */
#define MEDIA_AUDIO_CONFIG_NETATE_LEVEL 0x08u  /* uiNetAteLevel */
#define MEDIA_AUDIO_CONFIG_QOS_NOTIFY 0x10u    /* uiAudioWord1 to uiAudioWord6 */
#define MEDIA_AUDIO_CONFIG_PORTS2 0x20u        /* usStartPort2, usEndPort2 */
#define MEDIA_AUDIO_CONFIG_NETATE_PARAMS 0x40u /* aiNetAteParams */
#define MEDIA_VIDEO_CONFIG_PORTS 0x01u         /* usStartPort, usEndPort */
#define MEDIA_VIDEO_CONFIG_KEYFRAME 0x02u      /* uiKeyFrameInterval */
#define MEDIA_VIDEO_CONFIG_MTU 0x04u           /* uiVideoMtu */
#define MEDIA_VIDEO_CONFIG_ROTATE_MODE 0x08u   /* uiRotateMode */
#define MEDIA_VIDEO_CONFIG_SHARE_CAMERA 0x10u  /* uiShareCamera */
#define MEDIA_CONFIG_AUDIO 0x1u                /* stAudioConfig */
#define MEDIA_CONFIG_VIDEO 0x2u                /* stVideoConfig */
#define MEDIA_CONFIG_KEEPALIVE 0x4u            /* uiKeepAliveInterval */

/* Audio part. 84 bytes. The six audio words set the QoS notification (type 103) of the
 * channels opened afterwards: word 1 on (non-zero) and word 2 the length of an abnormal period
 * in seconds (rounded up to a multiple of 5), both set or both 0 (one alone sets nothing); then
 * what makes a period abnormal: word 3 the MOS (a float's bits), word 4 the loss and the far
 * end's loss (percent), word 5 the delay (ms), word 6 the jitter (ms). */
typedef struct _AudioConfig {
    uint16_t usStartPort; /* first audio port range (MEDIA_AUDIO_CONFIG_PORTS) */
    uint16_t usEndPort;
    uint16_t usStartPort2; /* second audio port range (MEDIA_AUDIO_CONFIG_PORTS2) */
    uint16_t usEndPort2;
    uint32_t uiMosTime;     /* stored (0 as 1) and dumped only: the MOS interval is
                               MEDIA_SetMosTime's (MEDIA_AUDIO_CONFIG_MOS_TIME) */
    uint32_t uiQos;         /* MEDIA_AUDIO_CONFIG_QOS */
    uint32_t uiNetAteLevel; /* network adaptation level (MEDIA_AUDIO_CONFIG_NETATE_LEVEL) */
    uint32_t uiAudioWord1;  /* the six audio words (MEDIA_AUDIO_CONFIG_QOS_NOTIFY), above */
    uint32_t uiAudioWord2;
    uint32_t uiAudioWord3;
    uint32_t uiAudioWord4;
    uint32_t uiAudioWord5;
    uint32_t uiAudioWord6;
    uint32_t uiParamMask;
    /* Network adaptation (mask 0x40): maximum and minimum codec bit rate, maximum IP bit rate,
     * maximum and minimum frame rate, redundancy depth and its maximum, enable threshold,
     * long-solve percent. */
    int32_t aiNetAteParams[9];
} _AudioConfig;

/* Main video part. 24 bytes. */
typedef struct _VideoConfig {
    uint16_t usStartPort; /* main video port range (MEDIA_VIDEO_CONFIG_PORTS) */
    uint16_t usEndPort;
    uint32_t uiKeyFrameInterval; /* MEDIA_VIDEO_CONFIG_KEYFRAME */
    uint32_t uiVideoMtu;         /* bytes (MEDIA_VIDEO_CONFIG_MTU) */
    uint32_t uiRotateMode;       /* not 0: the capture rotation stays as the host set it (0x08) */
    uint32_t uiParamMask;
    uint32_t uiShareCamera; /* a session's camera also into the template (0x10) */
} _VideoConfig;

/* The configuration record of MEDIA_Config. 116 bytes. */
typedef struct _MediaConfig {
    _AudioConfig stAudioConfig;   /* MEDIA_CONFIG_AUDIO */
    _VideoConfig stVideoConfig;   /* MEDIA_CONFIG_VIDEO */
    uint32_t uiKeepAliveInterval; /* video keep-alive interval in seconds (0x4) */
    uint32_t uiParamMask;
} _MediaConfig;

/* The remote-desktop port range. 4 bytes. */
typedef struct _AppConfig {
    uint16_t usStartPort;
    uint16_t usEndPort;
} _AppConfig;

/* The second video's configuration: nothing reads it. 4 bytes. */
typedef struct _SecondVideoConfig {
    uint32_t uiReserved;
} _SecondVideoConfig;

/* Commands of MEDIA_ExecDebugCommand. */
typedef enum NUV_DEBUG_COMMAND {
    DEBUG_CMD_GLOBAL_CFG = 0x30000,     /* the configuration text */
    DEBUG_CMD_MEDIA_CHAN_INFO = 0x30001 /* the channel and real-time text of one session */
} NUV_DEBUG_COMMAND;

#ifdef __cplusplus
}
#endif

/* ---- Layout ----------------------------------------------------------------------------- */

#define MEDIA_RECORD_AT(type, member, offset) \
    static_assert(offsetof(type, member) == (offset), #type "." #member)

static_assert(sizeof(_MediaInit) == 176, "_MediaInit");
MEDIA_RECORD_AT(_MediaInit, uiExtSwitch1, 8);
MEDIA_RECORD_AT(_MediaInit, uiExtSwitch2, 12);
MEDIA_RECORD_AT(_MediaInit, acUserID, 16);
MEDIA_RECORD_AT(_MediaInit, acDeviceName, 144);

static_assert(sizeof(_MEDIA_NET_ADDR_S) == 52, "_MEDIA_NET_ADDR_S");
MEDIA_RECORD_AT(_MEDIA_NET_ADDR_S, unAddrIP, 4);
MEDIA_RECORD_AT(_MEDIA_NET_ADDR_S, uiAddrExt, 44);
MEDIA_RECORD_AT(_MEDIA_NET_ADDR_S, usRtpPort, 48);
MEDIA_RECORD_AT(_MEDIA_NET_ADDR_S, usRtcpPort, 50);

static_assert(sizeof(tagMEDIA_CHAN_PARAMS) == 1024, "tagMEDIA_CHAN_PARAMS");
MEDIA_RECORD_AT(tagMEDIA_CHAN_PARAMS, enMediaDir, 4);
MEDIA_RECORD_AT(tagMEDIA_CHAN_PARAMS, bSecs, 12);
MEDIA_RECORD_AT(tagMEDIA_CHAN_PARAMS, bSrtp, 16);
MEDIA_RECORD_AT(tagMEDIA_CHAN_PARAMS, bandwidth, 20);
MEDIA_RECORD_AT(tagMEDIA_CHAN_PARAMS, stAudio, 32);
MEDIA_RECORD_AT(tagMEDIA_CHAN_PARAMS, stAudio.ulPayloadType, 36);
MEDIA_RECORD_AT(tagMEDIA_CHAN_PARAMS, stAudio.ulPacketTime, 40);
MEDIA_RECORD_AT(tagMEDIA_CHAN_PARAMS, stAudio.ulSampleRate, 44);
MEDIA_RECORD_AT(tagMEDIA_CHAN_PARAMS, stAudio.uiCodecParam, 48);
MEDIA_RECORD_AT(tagMEDIA_CHAN_PARAMS, stAudio.acCodecName, 52);
MEDIA_RECORD_AT(tagMEDIA_CHAN_PARAMS, stAudio.stRemoteAddr, 64);
MEDIA_RECORD_AT(tagMEDIA_CHAN_PARAMS, stAudio.stLocalAddr, 116);
MEDIA_RECORD_AT(tagMEDIA_CHAN_PARAMS, stAudio.stZOBQClientAddr, 168);
MEDIA_RECORD_AT(tagMEDIA_CHAN_PARAMS, stAudio.bUse2833, 220);
MEDIA_RECORD_AT(tagMEDIA_CHAN_PARAMS, stAudio.ui2833PTValue, 224);
MEDIA_RECORD_AT(tagMEDIA_CHAN_PARAMS, stAudio.bIsPositiveSeq, 244);
MEDIA_RECORD_AT(tagMEDIA_CHAN_PARAMS, stAudio.enBrMode, 248);
MEDIA_RECORD_AT(tagMEDIA_CHAN_PARAMS, stAudio.bFormatType, 252);
MEDIA_RECORD_AT(tagMEDIA_CHAN_PARAMS, stAudio.ulConfig2, 268);
MEDIA_RECORD_AT(tagMEDIA_CHAN_PARAMS, stAudio.aucConfig2, 272);
MEDIA_RECORD_AT(tagMEDIA_CHAN_PARAMS, stAudio.bMuxConfigPresent, 402);
MEDIA_RECORD_AT(tagMEDIA_CHAN_PARAMS, stAudio.ulStreamMuxConfig, 408);
MEDIA_RECORD_AT(tagMEDIA_CHAN_PARAMS, stAudio.aucStreamMuxConfig, 412);
MEDIA_RECORD_AT(tagMEDIA_CHAN_PARAMS, stAudio.uiNetAteSwitch, 692);
MEDIA_RECORD_AT(tagMEDIA_CHAN_PARAMS, stAudio.bRedundancy, 696);
MEDIA_RECORD_AT(tagMEDIA_CHAN_PARAMS, stAudio.uiRedundancyPT, 700);
MEDIA_RECORD_AT(tagMEDIA_CHAN_PARAMS, stAudio.uiRedundantLevel, 704);
MEDIA_RECORD_AT(tagMEDIA_CHAN_PARAMS, stAudio.uiTunnelA, 708);
MEDIA_RECORD_AT(tagMEDIA_CHAN_PARAMS, stAudio.uiTunnelB, 712);
MEDIA_RECORD_AT(tagMEDIA_CHAN_PARAMS, stAudio.usRtpTimeStampFormat, 716);

static_assert(sizeof(tagMEDIA_STREAM_PARAMS) == 688, "tagMEDIA_STREAM_PARAMS");
MEDIA_RECORD_AT(tagMEDIA_STREAM_PARAMS, bSrtp, 4);
MEDIA_RECORD_AT(tagMEDIA_STREAM_PARAMS, bPreview, 8);
MEDIA_RECORD_AT(tagMEDIA_STREAM_PARAMS, bandwidth, 12);
MEDIA_RECORD_AT(tagMEDIA_STREAM_PARAMS, stAudio, 16);
MEDIA_RECORD_AT(tagMEDIA_STREAM_PARAMS, stAudio.ulPayloadType, 20);
MEDIA_RECORD_AT(tagMEDIA_STREAM_PARAMS, stAudio.ulPacketTime, 24);
MEDIA_RECORD_AT(tagMEDIA_STREAM_PARAMS, stAudio.ulSampleRate, 28);
MEDIA_RECORD_AT(tagMEDIA_STREAM_PARAMS, stAudio.uiCodecParam, 32);
MEDIA_RECORD_AT(tagMEDIA_STREAM_PARAMS, stAudio.uiSsrcSendStart, 36);
MEDIA_RECORD_AT(tagMEDIA_STREAM_PARAMS, stAudio.uiSsrcSendEnd, 40);
MEDIA_RECORD_AT(tagMEDIA_STREAM_PARAMS, stAudio.stRemoteAddr, 44);
MEDIA_RECORD_AT(tagMEDIA_STREAM_PARAMS, stAudio.bRedundancy, 148);
MEDIA_RECORD_AT(tagMEDIA_STREAM_PARAMS, stAudio.uiRedundancyPT, 152);
MEDIA_RECORD_AT(tagMEDIA_STREAM_PARAMS, stAudio.uiRedundantLevel, 156);
MEDIA_RECORD_AT(tagMEDIA_STREAM_PARAMS, stAudio.enBrMode, 160);
MEDIA_RECORD_AT(tagMEDIA_STREAM_PARAMS, stAudio.bFormatType, 164);
MEDIA_RECORD_AT(tagMEDIA_STREAM_PARAMS, stAudio.ulConfig2, 180);
MEDIA_RECORD_AT(tagMEDIA_STREAM_PARAMS, stAudio.aucConfig2, 184);
MEDIA_RECORD_AT(tagMEDIA_STREAM_PARAMS, stAudio.bMuxConfigPresent, 314);
MEDIA_RECORD_AT(tagMEDIA_STREAM_PARAMS, stAudio.ulStreamMuxConfig, 320);
MEDIA_RECORD_AT(tagMEDIA_STREAM_PARAMS, stAudio.aucStreamMuxConfig, 324);
MEDIA_RECORD_AT(tagMEDIA_STREAM_PARAMS, stVideo, 16);
MEDIA_RECORD_AT(tagMEDIA_STREAM_PARAMS, stVideo.ulPayloadType, 20);
MEDIA_RECORD_AT(tagMEDIA_STREAM_PARAMS, stVideo.ucProfile, 24);
MEDIA_RECORD_AT(tagMEDIA_STREAM_PARAMS, stVideo.uiWidth, 28);
MEDIA_RECORD_AT(tagMEDIA_STREAM_PARAMS, stVideo.uiHeight, 32);
MEDIA_RECORD_AT(tagMEDIA_STREAM_PARAMS, stVideo.uiMinBitRate, 36);
MEDIA_RECORD_AT(tagMEDIA_STREAM_PARAMS, stVideo.uiMaxBitRate, 40);
MEDIA_RECORD_AT(tagMEDIA_STREAM_PARAMS, stVideo.uiFrameRate, 44);
MEDIA_RECORD_AT(tagMEDIA_STREAM_PARAMS, stVideo.uiFrameRateMode, 48);
MEDIA_RECORD_AT(tagMEDIA_STREAM_PARAMS, stVideo.ucPacketMode, 52);
MEDIA_RECORD_AT(tagMEDIA_STREAM_PARAMS, stVideo.uiCaptureRotation, 56);
MEDIA_RECORD_AT(tagMEDIA_STREAM_PARAMS, stVideo.stRemoteAddr, 60);
MEDIA_RECORD_AT(tagMEDIA_STREAM_PARAMS, stVideo.astDecPt, 164);
MEDIA_RECORD_AT(tagMEDIA_STREAM_PARAMS, stVideo.usDecPtNum, 596);
MEDIA_RECORD_AT(tagMEDIA_STREAM_PARAMS, stVideo.uiSvcSwitch, 600);
MEDIA_RECORD_AT(tagMEDIA_STREAM_PARAMS, stVideo.uiEncParam, 604);
MEDIA_RECORD_AT(tagMEDIA_STREAM_PARAMS, stVideo.bTmmbrEnabled, 608);
MEDIA_RECORD_AT(tagMEDIA_STREAM_PARAMS, stVideo.uiRtpHdrExtId, 612);
MEDIA_RECORD_AT(tagMEDIA_STREAM_PARAMS, stVideo.uiSsrcSendStart, 680);
MEDIA_RECORD_AT(tagMEDIA_STREAM_PARAMS, stVideo.uiSsrcSendEnd, 684);

static_assert(sizeof(tagMEDIA_VIDEO_DEC_PT) == 24, "tagMEDIA_VIDEO_DEC_PT");
MEDIA_RECORD_AT(tagMEDIA_VIDEO_DEC_PT, usPayloadType, 4);
MEDIA_RECORD_AT(tagMEDIA_VIDEO_DEC_PT, usProfile, 6);
MEDIA_RECORD_AT(tagMEDIA_VIDEO_DEC_PT, uiParam1, 12);

static_assert(sizeof(tagMEDIA_S_UP_AUDIO_STREAM_INFO) == 8, "tagMEDIA_S_UP_AUDIO_STREAM_INFO");

static_assert(sizeof(tagMEDIA_S_UP_STREAM_INFO) == 328, "tagMEDIA_S_UP_STREAM_INFO");
MEDIA_RECORD_AT(tagMEDIA_S_UP_STREAM_INFO, ulNum, 132);
MEDIA_RECORD_AT(tagMEDIA_S_UP_STREAM_INFO, astRow, 136);
static_assert(sizeof(tagMEDIA_S_UP_STREAM_ROW) == 12, "tagMEDIA_S_UP_STREAM_ROW");
MEDIA_RECORD_AT(tagMEDIA_S_UP_STREAM_ROW, usHeight, 4);
MEDIA_RECORD_AT(tagMEDIA_S_UP_STREAM_ROW, usWidth, 6);
MEDIA_RECORD_AT(tagMEDIA_S_UP_STREAM_ROW, usBandWidth, 8);
MEDIA_RECORD_AT(tagMEDIA_S_UP_STREAM_ROW, usStatus, 10);
/* The sessions copy the rows into the strategy's request table, which holds as many. */
static_assert(MEDIA_UP_STREAM_NUM == STRATEGY_MAX_WATCH_NUM, "MEDIA_UP_STREAM_NUM");

static_assert(sizeof(_MEDIA_CRYPTO_PARAMS) == 84, "_MEDIA_CRYPTO_PARAMS");
MEDIA_RECORD_AT(_MEDIA_CRYPTO_PARAMS, uiCryptoSuite, 4);
MEDIA_RECORD_AT(_MEDIA_CRYPTO_PARAMS, aucKey, 8);
MEDIA_RECORD_AT(_MEDIA_CRYPTO_PARAMS, uiKeyLen, 72);
MEDIA_RECORD_AT(_MEDIA_CRYPTO_PARAMS, uiMkiLen, 76);
MEDIA_RECORD_AT(_MEDIA_CRYPTO_PARAMS, uiMkiValue, 80);

static_assert(sizeof(tagMEDIA_CHAN_INFO) == 6144, "tagMEDIA_CHAN_INFO");
MEDIA_RECORD_AT(tagMEDIA_CHAN_INFO, stAudioRecv, 1024);
MEDIA_RECORD_AT(tagMEDIA_CHAN_INFO, stVideoSend, 2048);
MEDIA_RECORD_AT(tagMEDIA_CHAN_INFO, stVideoRecv, 3072);
MEDIA_RECORD_AT(tagMEDIA_CHAN_INFO, aucReserved, 4096);
static_assert(sizeof(tagMEDIA_VIDEO_CHAN_INFO) == 1024, "tagMEDIA_VIDEO_CHAN_INFO");
MEDIA_RECORD_AT(tagMEDIA_VIDEO_CHAN_INFO, enMediaDir, 4);
MEDIA_RECORD_AT(tagMEDIA_VIDEO_CHAN_INFO, bSrtp, 16);
MEDIA_RECORD_AT(tagMEDIA_VIDEO_CHAN_INFO, bandwidth, 20);
MEDIA_RECORD_AT(tagMEDIA_VIDEO_CHAN_INFO, uiSrtpBitRate, 24);
MEDIA_RECORD_AT(tagMEDIA_VIDEO_CHAN_INFO, enProtocolType, 36);
MEDIA_RECORD_AT(tagMEDIA_VIDEO_CHAN_INFO, ulPayloadType, 40);
MEDIA_RECORD_AT(tagMEDIA_VIDEO_CHAN_INFO, ucProfile, 48);
MEDIA_RECORD_AT(tagMEDIA_VIDEO_CHAN_INFO, usLevel, 50);
MEDIA_RECORD_AT(tagMEDIA_VIDEO_CHAN_INFO, uiWidth, 52);
MEDIA_RECORD_AT(tagMEDIA_VIDEO_CHAN_INFO, uiHeight, 56);
MEDIA_RECORD_AT(tagMEDIA_VIDEO_CHAN_INFO, uiMinBitRate, 60);
MEDIA_RECORD_AT(tagMEDIA_VIDEO_CHAN_INFO, uiMaxBitRate, 64);
MEDIA_RECORD_AT(tagMEDIA_VIDEO_CHAN_INFO, uiFrameRate, 68);
MEDIA_RECORD_AT(tagMEDIA_VIDEO_CHAN_INFO, uiFrameRateMode, 72);
MEDIA_RECORD_AT(tagMEDIA_VIDEO_CHAN_INFO, bUseRtcpFir, 76);
MEDIA_RECORD_AT(tagMEDIA_VIDEO_CHAN_INFO, bUseRtcpPli, 80);
MEDIA_RECORD_AT(tagMEDIA_VIDEO_CHAN_INFO, bSupportNack, 84);
MEDIA_RECORD_AT(tagMEDIA_VIDEO_CHAN_INFO, stRemoteAddr, 96);
MEDIA_RECORD_AT(tagMEDIA_VIDEO_CHAN_INFO, stLocalAddr, 148);
MEDIA_RECORD_AT(tagMEDIA_VIDEO_CHAN_INFO, astDecPt, 200);
MEDIA_RECORD_AT(tagMEDIA_VIDEO_CHAN_INFO, usDecPtNum, 632);
MEDIA_RECORD_AT(tagMEDIA_VIDEO_CHAN_INFO, uiTable2Num, 636);
MEDIA_RECORD_AT(tagMEDIA_VIDEO_CHAN_INFO, aucTable2, 640);
MEDIA_RECORD_AT(tagMEDIA_VIDEO_CHAN_INFO, uiPacketMode, 768);
MEDIA_RECORD_AT(tagMEDIA_VIDEO_CHAN_INFO, uiH263Format, 812);
MEDIA_RECORD_AT(tagMEDIA_VIDEO_CHAN_INFO, uiReserved9, 828);
MEDIA_RECORD_AT(tagMEDIA_VIDEO_CHAN_INFO, uiSvcSwitch, 840);
MEDIA_RECORD_AT(tagMEDIA_VIDEO_CHAN_INFO, uiTable1Num, 844);
MEDIA_RECORD_AT(tagMEDIA_VIDEO_CHAN_INFO, auiTable1, 848);
MEDIA_RECORD_AT(tagMEDIA_VIDEO_CHAN_INFO, uiBweSwitch1, 960);
MEDIA_RECORD_AT(tagMEDIA_VIDEO_CHAN_INFO, uiBweSwitch2, 964);
MEDIA_RECORD_AT(tagMEDIA_VIDEO_CHAN_INFO, bTmmbrEnabled, 988);

static_assert(sizeof(tagMEDIA_REALTIME_INFO) == 5832, "tagMEDIA_REALTIME_INFO");
MEDIA_RECORD_AT(tagMEDIA_REALTIME_INFO, stAudioRecv, 972);
MEDIA_RECORD_AT(tagMEDIA_REALTIME_INFO, stVideoSend, 1944);
MEDIA_RECORD_AT(tagMEDIA_REALTIME_INFO, stVideoRecv, 2916);
MEDIA_RECORD_AT(tagMEDIA_REALTIME_INFO, aucReserved, 3888);
static_assert(sizeof(tagMEDIA_REALTIME_AUDIO) == 972, "tagMEDIA_REALTIME_AUDIO");
MEDIA_RECORD_AT(tagMEDIA_REALTIME_AUDIO, auiStat, 12);
MEDIA_RECORD_AT(tagMEDIA_REALTIME_AUDIO, fMos, 36);
static_assert(sizeof(tagMEDIA_REALTIME_VIDEO) == 972, "tagMEDIA_REALTIME_VIDEO");
MEDIA_RECORD_AT(tagMEDIA_REALTIME_VIDEO, stStream.acProfile, 44);
MEDIA_RECORD_AT(tagMEDIA_REALTIME_VIDEO, stStream.uiWidth, 48);
MEDIA_RECORD_AT(tagMEDIA_REALTIME_VIDEO, stStream.uiHeight, 52);
MEDIA_RECORD_AT(tagMEDIA_REALTIME_VIDEO, stStream.uiFrameRate, 56);
MEDIA_RECORD_AT(tagMEDIA_REALTIME_VIDEO, stStream.uiBitRate, 60);
MEDIA_RECORD_AT(tagMEDIA_REALTIME_VIDEO, stStream.uiLossRate, 64);
MEDIA_RECORD_AT(tagMEDIA_REALTIME_VIDEO, stStream.uiDelay, 68);
MEDIA_RECORD_AT(tagMEDIA_REALTIME_VIDEO, stStream.uiJitter, 72);
MEDIA_RECORD_AT(tagMEDIA_REALTIME_VIDEO, stStream.uiReserved1, 76);
MEDIA_RECORD_AT(tagMEDIA_REALTIME_VIDEO, stStream.uiReserved2, 80);
MEDIA_RECORD_AT(tagMEDIA_REALTIME_VIDEO, astSlot, 12);
static_assert(sizeof(tagMEDIA_REALTIME_SLOT) == 40, "tagMEDIA_REALTIME_SLOT");

static_assert(sizeof(_SessVideoStatistic) == 5280, "_SessVideoStatistic");
MEDIA_RECORD_AT(_SessVideoStatistic, stData, 200);
MEDIA_RECORD_AT(_SessVideoStatistic, astSvc, 400);
MEDIA_RECORD_AT(_SessVideoStatistic, acRemoteIp, 5200);
MEDIA_RECORD_AT(_SessVideoStatistic, acDataRemoteIp, 5240);
static_assert(sizeof(_SessVideoStatisticEntry) == 200, "_SessVideoStatisticEntry");
MEDIA_RECORD_AT(_SessVideoStatisticEntry, acDecCodecName, 31);
MEDIA_RECORD_AT(_SessVideoStatisticEntry, acSendFrameSize, 62);
MEDIA_RECORD_AT(_SessVideoStatisticEntry, acRecvFrameSize, 78);
MEDIA_RECORD_AT(_SessVideoStatisticEntry, uiSendFrameRate, 96);
MEDIA_RECORD_AT(_SessVideoStatisticEntry, uiRecvFrameRate, 100);
MEDIA_RECORD_AT(_SessVideoStatisticEntry, uiSendBitRate, 104);
MEDIA_RECORD_AT(_SessVideoStatisticEntry, uiRecvBitRate, 108);
MEDIA_RECORD_AT(_SessVideoStatisticEntry, acSendProfile, 112);
MEDIA_RECORD_AT(_SessVideoStatisticEntry, acRecvProfile, 120);
MEDIA_RECORD_AT(_SessVideoStatisticEntry, uiSendLossRate, 128);
MEDIA_RECORD_AT(_SessVideoStatisticEntry, uiSendDelay, 132);
MEDIA_RECORD_AT(_SessVideoStatisticEntry, uiSendJitter, 136);
MEDIA_RECORD_AT(_SessVideoStatisticEntry, uiRecvLossRate, 140);
MEDIA_RECORD_AT(_SessVideoStatisticEntry, uiRecvDelay, 144);
MEDIA_RECORD_AT(_SessVideoStatisticEntry, uiRecvJitter, 148);
MEDIA_RECORD_AT(_SessVideoStatisticEntry, bEncrypted, 152);
MEDIA_RECORD_AT(_SessVideoStatisticEntry, uiSsrc, 156);
MEDIA_RECORD_AT(_SessVideoStatisticEntry, uiSendHeight, 160);
MEDIA_RECORD_AT(_SessVideoStatisticEntry, uiSendWidth, 164);
MEDIA_RECORD_AT(_SessVideoStatisticEntry, uiRecvHeight, 168);
MEDIA_RECORD_AT(_SessVideoStatisticEntry, uiRecvWidth, 172);
MEDIA_RECORD_AT(_SessVideoStatisticEntry, aullChr, 176);

MEDIA_RECORD_AT(tagMEDIA_S_SVC_STREAM, enMediaType, 4);
MEDIA_RECORD_AT(tagMEDIA_S_SVC_STREAM, pStreamInfo, 8);
static_assert(sizeof(tagVideoResolutionTbl) == 194, "tagVideoResolutionTbl");
static_assert(sizeof(tagVideoResolutionTbl) == sizeof(tagSTRATEGY_GET_CONFIG_PARAMS),
              "tagVideoResolutionTbl is a copy of the strategy's table");
MEDIA_RECORD_AT(tagVideoResolutionTbl, astRow, offsetof(tagSTRATEGY_GET_CONFIG_PARAMS, astRow));
MEDIA_RECORD_AT(tagVideoResolutionRow, ucMaxFrameRate, 4);
MEDIA_RECORD_AT(tagVideoResolutionRow, usMaxBandwidth,
                offsetof(tagSTRATEGY_GET_CONFIG_ROW, usMaxBitRate));
MEDIA_RECORD_AT(tagVideoResolutionRow, ucMinFrameRate, 8);
MEDIA_RECORD_AT(tagVideoResolutionRow, usMinBandwidth,
                offsetof(tagSTRATEGY_GET_CONFIG_ROW, usMinBitRate));
static_assert(sizeof(tagVideoResolutionRow) == sizeof(tagSTRATEGY_GET_CONFIG_ROW),
              "tagVideoResolutionRow");
static_assert(sizeof(_CallBackParams) == MEDIA_CALLBACK_PARAMS_LEN, "_CallBackParams");
MEDIA_RECORD_AT(_CallBackParams, uiSessionId, 4);
MEDIA_RECORD_AT(_CallBackParams, aucPayload, 8);
MEDIA_RECORD_AT(tagMEDIA_NTF_AUDIO_DEVICES, ucInputNum, 4);
MEDIA_RECORD_AT(tagMEDIA_NTF_AUDIO_DEVICES, ucOutputNum, 5);
MEDIA_RECORD_AT(tagMEDIA_NTF_AUDIO_DEVICES, pstInput, 8);
MEDIA_RECORD_AT(tagMEDIA_NTF_VIDEO_DEVICES, uiSessionId, 4);
MEDIA_RECORD_AT(tagMEDIA_NTF_VIDEO_DEVICES, ucCaptureNum, 8);
MEDIA_RECORD_AT(tagMEDIA_NTF_DOTDATA, uiSessionId, 4);
MEDIA_RECORD_AT(tagMEDIA_NTF_DOTDATA, uiMedium, 8);
#if UINTPTR_MAX == 0xFFFFFFFFu
MEDIA_RECORD_AT(tagMEDIA_NTF_RAW_EVENT, pHandle, 4);
MEDIA_RECORD_AT(tagMEDIA_NTF_RAW_EVENT, uiEventId, 8);
MEDIA_RECORD_AT(tagMEDIA_NTF_RAW_EVENT, pUserData, 12);
MEDIA_RECORD_AT(tagMEDIA_NTF_RAW_EVENT, pEventData, 16);
MEDIA_RECORD_AT(tagMEDIA_NTF_RAW_EVENT, uiDataLen, 20);
MEDIA_RECORD_AT(tagMEDIA_NTF_AUDIO_DEVICES, pstOutput, 12);
MEDIA_RECORD_AT(tagMEDIA_NTF_VIDEO_DEVICES, pstCapture, 12);
MEDIA_RECORD_AT(tagMEDIA_NTF_VIDEO_DEVICES, bIsDeviceLost, 16);
MEDIA_RECORD_AT(tagMEDIA_NTF_DOTDATA, pData, 12);
MEDIA_RECORD_AT(tagMEDIA_NTF_DOTDATA, uiDataLen, 16);
#elif UINTPTR_MAX == 0xFFFFFFFFFFFFFFFFu
MEDIA_RECORD_AT(tagMEDIA_NTF_RAW_EVENT, pHandle, 8);
MEDIA_RECORD_AT(tagMEDIA_NTF_RAW_EVENT, uiEventId, 16);
MEDIA_RECORD_AT(tagMEDIA_NTF_RAW_EVENT, pUserData, 24);
MEDIA_RECORD_AT(tagMEDIA_NTF_RAW_EVENT, pEventData, 32);
MEDIA_RECORD_AT(tagMEDIA_NTF_RAW_EVENT, uiDataLen, 40);
MEDIA_RECORD_AT(tagMEDIA_NTF_AUDIO_DEVICES, pstOutput, 16);
MEDIA_RECORD_AT(tagMEDIA_NTF_VIDEO_DEVICES, pstCapture, 16);
MEDIA_RECORD_AT(tagMEDIA_NTF_VIDEO_DEVICES, bIsDeviceLost, 24);
MEDIA_RECORD_AT(tagMEDIA_NTF_DOTDATA, pData, 16);
MEDIA_RECORD_AT(tagMEDIA_NTF_DOTDATA, uiDataLen, 24);
#endif
#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(tagMEDIA_S_SVC_STREAM) == 12, "tagMEDIA_S_SVC_STREAM");
static_assert(sizeof(tagMEDIA_S_DOWN_STREAM_INFO) == 676, "tagMEDIA_S_DOWN_STREAM_INFO");
#elif UINTPTR_MAX == 0xFFFFFFFFFFFFFFFFu
static_assert(sizeof(tagMEDIA_S_SVC_STREAM) == 16, "tagMEDIA_S_SVC_STREAM");
static_assert(sizeof(tagMEDIA_S_DOWN_STREAM_INFO) == 776, "tagMEDIA_S_DOWN_STREAM_INFO");
#endif

static_assert(sizeof(tagMEDIA_S_AUDIO_DEVICE) == 288, "tagMEDIA_S_AUDIO_DEVICE");
MEDIA_RECORD_AT(tagMEDIA_S_AUDIO_DEVICE, strInfileName, 4);
MEDIA_RECORD_AT(tagMEDIA_S_AUDIO_DEVICE, iPlaybackIndex, 260);
MEDIA_RECORD_AT(tagMEDIA_S_AUDIO_DEVICE, iOptionAnc, 268);
MEDIA_RECORD_AT(tagMEDIA_S_AUDIO_DEVICE, iOptionAec, 272);
MEDIA_RECORD_AT(tagMEDIA_S_AUDIO_DEVICE, iOptionAgc, 276);
MEDIA_RECORD_AT(tagMEDIA_S_AUDIO_DEVICE, uiParamMask, 284);
static_assert(sizeof(tagMEDIA_S_AUDIO_PARAMS) == 32, "tagMEDIA_S_AUDIO_PARAMS");
MEDIA_RECORD_AT(tagMEDIA_S_AUDIO_PARAMS, uiDvMask, 16);
MEDIA_RECORD_AT(tagMEDIA_S_AUDIO_PARAMS, uiParamMask, 24);
MEDIA_RECORD_AT(tagMEDIA_S_AUDIO_PARAMS, bVadFlag, 28);
static_assert(sizeof(_AudioCaps) == 340, "_AudioCaps");
MEDIA_RECORD_AT(_AudioCaps, ucAudioRoute, 4);
MEDIA_RECORD_AT(_AudioCaps, stAudioDevice, 8);
MEDIA_RECORD_AT(_AudioCaps, stAudioParams, 296);
MEDIA_RECORD_AT(_AudioCaps, usStartPort, 328);
MEDIA_RECORD_AT(_AudioCaps, usEndPort, 330);
MEDIA_RECORD_AT(_AudioCaps, uiParamMask, 336);
static_assert(sizeof(_DeviceInfo) == 268, "_DeviceInfo");
MEDIA_RECORD_AT(_DeviceInfo, uiOrientation, 4);
MEDIA_RECORD_AT(_DeviceInfo, strName, 8);
MEDIA_RECORD_AT(_DeviceInfo, uiDeviceID, 264);
static_assert(sizeof(_AudioCodecInfo) == 44, "_AudioCodecInfo");
MEDIA_RECORD_AT(_AudioCodecInfo, uiPayloadType, 32);
MEDIA_RECORD_AT(_AudioCapsInfo, acVersion, 4);
MEDIA_RECORD_AT(_VideoDeviceInfo, ucCaptureNum, 4);
static_assert(sizeof(_AudioConfig) == 84, "_AudioConfig");
MEDIA_RECORD_AT(_AudioConfig, uiMosTime, 8);
MEDIA_RECORD_AT(_AudioConfig, uiParamMask, 44);
MEDIA_RECORD_AT(_AudioConfig, aiNetAteParams, 48);
static_assert(sizeof(_VideoConfig) == 24, "_VideoConfig");
MEDIA_RECORD_AT(_VideoConfig, uiParamMask, 16);
static_assert(sizeof(_MediaConfig) == 116, "_MediaConfig");
MEDIA_RECORD_AT(_MediaConfig, stVideoConfig, 84);
MEDIA_RECORD_AT(_MediaConfig, uiKeepAliveInterval, 108);
MEDIA_RECORD_AT(_MediaConfig, uiParamMask, 112);
static_assert(sizeof(_AppConfig) == 4, "_AppConfig");
static_assert(sizeof(_SecondVideoConfig) == 4, "_SecondVideoConfig");
#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(_AudioDeviceInfo) == 12, "_AudioDeviceInfo");
MEDIA_RECORD_AT(_AudioDeviceInfo, pstOutput, 8);
static_assert(sizeof(_AudioCapsInfo) == 184, "_AudioCapsInfo");
MEDIA_RECORD_AT(_AudioCapsInfo, stDeviceInfo, 132);
MEDIA_RECORD_AT(_AudioCapsInfo, uiCodecNum, 144);
MEDIA_RECORD_AT(_AudioCapsInfo, uiInGain, 148);
MEDIA_RECORD_AT(_AudioCapsInfo, uiMinVolume, 168);
MEDIA_RECORD_AT(_AudioCapsInfo, iMaxPitch, 171);
MEDIA_RECORD_AT(_AudioCapsInfo, pstCodec, 180);
static_assert(sizeof(_VideoDeviceInfo) == 12, "_VideoDeviceInfo");
MEDIA_RECORD_AT(_VideoDeviceInfo, pstCapture, 8);
static_assert(sizeof(_VideoCapsInfo) == 212, "_VideoCapsInfo");
MEDIA_RECORD_AT(_VideoCapsInfo, stResolution, 16);
#elif UINTPTR_MAX == 0xFFFFFFFFFFFFFFFFu
static_assert(sizeof(_AudioDeviceInfo) == 24, "_AudioDeviceInfo");
MEDIA_RECORD_AT(_AudioDeviceInfo, pstOutput, 16);
static_assert(sizeof(_AudioCapsInfo) == 208, "_AudioCapsInfo");
MEDIA_RECORD_AT(_AudioCapsInfo, stDeviceInfo, 136);
MEDIA_RECORD_AT(_AudioCapsInfo, uiCodecNum, 160);
MEDIA_RECORD_AT(_AudioCapsInfo, uiInGain, 164);
MEDIA_RECORD_AT(_AudioCapsInfo, uiMinVolume, 184);
MEDIA_RECORD_AT(_AudioCapsInfo, iMaxPitch, 187);
MEDIA_RECORD_AT(_AudioCapsInfo, pstCodec, 200);
static_assert(sizeof(_VideoDeviceInfo) == 16, "_VideoDeviceInfo");
MEDIA_RECORD_AT(_VideoDeviceInfo, pstCapture, 8);
static_assert(sizeof(_VideoCapsInfo) == 224, "_VideoCapsInfo");
MEDIA_RECORD_AT(_VideoCapsInfo, stResolution, 24);
#endif
static_assert(sizeof(tagMEDIA_S_VIDEO_TRANS) == 8, "tagMEDIA_S_VIDEO_TRANS");
MEDIA_RECORD_AT(tagMEDIA_S_VIDEO_DEVICE, iCaptureIdx, 4);
MEDIA_RECORD_AT(tagMEDIA_S_VIDEO_DEVICE, ucCaptureRotation, 264);
MEDIA_RECORD_AT(tagMEDIA_S_VIDEO_DEVICE, uiCaptureFunc, 268);
MEDIA_RECORD_AT(tagMEDIA_S_VIDEO_DEVICE, ucSeascape, 275);
static_assert(sizeof(tagMEDIA_S_AUDIO_PREVIEW) == 356, "tagMEDIA_S_AUDIO_PREVIEW");
MEDIA_RECORD_AT(tagMEDIA_S_AUDIO_PREVIEW, acCodecName, 292);
MEDIA_RECORD_AT(tagMEDIA_S_AUDIO_PREVIEW, uiDvo, 340);
MEDIA_RECORD_AT(tagMEDIA_S_AUDIO_PREVIEW, uiCodecMask, 352);
MEDIA_RECORD_AT(tagMEDIA_S_VIDEO_PREVIEW, ucCaptureRotation, 264);
MEDIA_RECORD_AT(tagMEDIA_S_VIDEO_PREVIEW, stRender, 272);
static_assert(sizeof(tagMEDIA_S_PLAY_FILE) == 328, "tagMEDIA_S_PLAY_FILE");
MEDIA_RECORD_AT(tagMEDIA_S_PLAY_FILE, fileName, 12);
MEDIA_RECORD_AT(tagMEDIA_S_PLAY_FILE, loops, 268);
MEDIA_RECORD_AT(tagMEDIA_S_PLAY_FILE, codecName, 284);
MEDIA_RECORD_AT(tagMEDIA_S_PLAY_FILE, bOpenMedia, 324);
static_assert(sizeof(tagMEDIA_S_REDIAL) == 12, "tagMEDIA_S_REDIAL");
static_assert(sizeof(tagMEDIA_S_RECORD) == 304, "tagMEDIA_S_RECORD");
MEDIA_RECORD_AT(tagMEDIA_S_RECORD, usFileSize, 6);
MEDIA_RECORD_AT(tagMEDIA_S_RECORD, acFileName, 16);
MEDIA_RECORD_AT(tagMEDIA_S_RECORD, acCodecName, 272);
#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(tagMEDIA_S_VIDEO_RENDER) == 276, "tagMEDIA_S_VIDEO_RENDER");
MEDIA_RECORD_AT(tagMEDIA_S_VIDEO_RENDER, ucDisplayType, 12);
MEDIA_RECORD_AT(tagMEDIA_S_VIDEO_RENDER, acStartImage, 15);
MEDIA_RECORD_AT(tagMEDIA_S_VIDEO_RENDER, ucOrientation, 271);
MEDIA_RECORD_AT(tagMEDIA_S_VIDEO_RENDER, uiParamMask, 272);
static_assert(sizeof(tagMEDIA_S_VIDEO_DEVICE) == 1132, "tagMEDIA_S_VIDEO_DEVICE");
MEDIA_RECORD_AT(tagMEDIA_S_VIDEO_DEVICE, stLocalRender, 276);
MEDIA_RECORD_AT(tagMEDIA_S_VIDEO_DEVICE, uiUniDeviceID, 612);
static_assert(sizeof(_VideoCaps) == 1148, "_VideoCaps");
MEDIA_RECORD_AT(_VideoCaps, stVideoTrans, 1136);
static_assert(sizeof(tagMEDIA_S_VIDEO_PREVIEW) == 552, "tagMEDIA_S_VIDEO_PREVIEW");
static_assert(sizeof(_DataCapsInfo) == 12, "_DataCapsInfo");
static_assert(sizeof(_CaptureCapsEntry) == 268, "_CaptureCapsEntry");
static_assert(sizeof(_CaptureCapsInfo) == 8, "_CaptureCapsInfo");
#elif UINTPTR_MAX == 0xFFFFFFFFFFFFFFFFu
static_assert(sizeof(tagMEDIA_S_VIDEO_RENDER) == 280, "tagMEDIA_S_VIDEO_RENDER");
MEDIA_RECORD_AT(tagMEDIA_S_VIDEO_RENDER, ucDisplayType, 16);
MEDIA_RECORD_AT(tagMEDIA_S_VIDEO_RENDER, acStartImage, 19);
MEDIA_RECORD_AT(tagMEDIA_S_VIDEO_RENDER, ucOrientation, 275);
MEDIA_RECORD_AT(tagMEDIA_S_VIDEO_RENDER, uiParamMask, 276);
static_assert(sizeof(tagMEDIA_S_VIDEO_DEVICE) == 1144, "tagMEDIA_S_VIDEO_DEVICE");
MEDIA_RECORD_AT(tagMEDIA_S_VIDEO_DEVICE, stLocalRender, 280);
MEDIA_RECORD_AT(tagMEDIA_S_VIDEO_DEVICE, uiUniDeviceID, 620);
static_assert(sizeof(_VideoCaps) == 1168, "_VideoCaps");
MEDIA_RECORD_AT(_VideoCaps, stVideoTrans, 1152);
static_assert(sizeof(tagMEDIA_S_VIDEO_PREVIEW) == 560, "tagMEDIA_S_VIDEO_PREVIEW");
static_assert(sizeof(_DataCapsInfo) == 16, "_DataCapsInfo");
static_assert(sizeof(_CaptureCapsEntry) == 272, "_CaptureCapsEntry");
static_assert(sizeof(_CaptureCapsInfo) == 16, "_CaptureCapsInfo");
#endif

#undef MEDIA_RECORD_AT

/* ---- Direct host callbacks: coder actions and decode successes ------------------------------ */

/* A coder action of a video coder as the host receives it. 24 bytes. */
typedef struct _tagMediaCoderInfo {
    uint32_t uiChannelType; /* 1, 2, 3 as the coder's media type gives, 5 for an unknown one */
    uint32_t uiParam1;      /* the coder record's words 1 to 3, unchanged */
    uint32_t uiParam2;
    uint32_t uiParam3;
    uint32_t uiCoderCode; /* the second code of the media type: 0, 1, 4, 3; 4 for an unknown one */
    uint32_t uiParam4;    /* the coder record's word 4 */
} _tagMediaCoderInfo;

/* A decode success as the video service reports it, copied unchanged. 16 bytes. */
typedef struct _tagMediaDecSuccInfo {
    uint32_t uiParam0;
    uint32_t uiParam1;
    uint32_t uiParam2;
    uint32_t uiParam3;
} _tagMediaDecSuccInfo;

/* ---- Notifications whose payload holds a pointer (laid over _CallBackParams) ----------------- */

/* Type 3: an operation on a stream of the main video. 20 bytes on armhf, 32 on 64-bit builds. */
typedef struct tagMEDIA_NTF_VIDEO_OPERATION {
    uint32_t uiType;
    uint32_t uiSessionId;
    uint8_t ucOperation; /* 1 open, 2 close, 4 start, 8 stop */
    uint8_t aucReserved1[3];
    void *hRender;  /* the render window of that side */
    uint8_t ucSide; /* 1 local, 2 remote */
    uint8_t aucReserved2[3];
} tagMEDIA_NTF_VIDEO_OPERATION;

/* One thread of the audio engine in a type-90 notification. 12 bytes. */
typedef struct tagMEDIA_NTF_THREAD_ENTRY {
    uint32_t auiValue[3];
} tagMEDIA_NTF_THREAD_ENTRY;

/* Type 90: the audio engine's threads. The block of uiCount entries lives until the host
 * callback returns; null when the count is 0 or the block could not be had (count 0 then). 12
 * bytes on armhf, 16 on 64-bit builds. */
typedef struct tagMEDIA_NTF_ZEV_THREAD_INFO {
    uint32_t uiType;
    uint32_t uiCount;
    tagMEDIA_NTF_THREAD_ENTRY *pstEntry;
} tagMEDIA_NTF_ZEV_THREAD_INFO;

static_assert(sizeof(_tagMediaCoderInfo) == 24, "_tagMediaCoderInfo");
static_assert(offsetof(_tagMediaCoderInfo, uiCoderCode) == 16, "_tagMediaCoderInfo.uiCoderCode");
static_assert(sizeof(_tagMediaDecSuccInfo) == 16, "_tagMediaDecSuccInfo");
static_assert(sizeof(tagMEDIA_NTF_THREAD_ENTRY) == 12, "tagMEDIA_NTF_THREAD_ENTRY");
static_assert(offsetof(tagMEDIA_NTF_VIDEO_OPERATION, ucOperation) == 8,
              "tagMEDIA_NTF_VIDEO_OPERATION.ucOperation");
static_assert(offsetof(tagMEDIA_NTF_ZEV_THREAD_INFO, pstEntry) == 8,
              "tagMEDIA_NTF_ZEV_THREAD_INFO.pstEntry");
#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(offsetof(tagMEDIA_NTF_VIDEO_OPERATION, hRender) == 12,
              "tagMEDIA_NTF_VIDEO_OPERATION.hRender");
static_assert(offsetof(tagMEDIA_NTF_VIDEO_OPERATION, ucSide) == 16,
              "tagMEDIA_NTF_VIDEO_OPERATION.ucSide");
static_assert(sizeof(tagMEDIA_NTF_ZEV_THREAD_INFO) == 12, "tagMEDIA_NTF_ZEV_THREAD_INFO");
#elif UINTPTR_MAX == 0xFFFFFFFFFFFFFFFFu
static_assert(offsetof(tagMEDIA_NTF_VIDEO_OPERATION, hRender) == 16,
              "tagMEDIA_NTF_VIDEO_OPERATION.hRender");
static_assert(offsetof(tagMEDIA_NTF_VIDEO_OPERATION, ucSide) == 24,
              "tagMEDIA_NTF_VIDEO_OPERATION.ucSide");
static_assert(sizeof(tagMEDIA_NTF_ZEV_THREAD_INFO) == 16, "tagMEDIA_NTF_ZEV_THREAD_INFO");
#endif

#endif
