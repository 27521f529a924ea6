#ifndef MEDIA_SERVICE_TYPES_H_
#define MEDIA_SERVICE_TYPES_H_

/* Records and enumerations of the media API that the media service itself takes. */

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The start record given to MEDIA_Init. 176 bytes on every target. */
typedef struct _MediaInit {
    uint32_t uiAudioEnable; /* non-zero: load the audio service library */
    uint32_t uiVideoEnable; /* non-zero: load and start video */
    uint32_t uiDataEnable;  /* copied into the configuration; sessions then get the data template */
    uint32_t uiStartSwitch; /* copied into the configuration, not interpreted */
    char acUserId[128];     /* zero-terminated */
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

/* An address with its ports. 52 bytes on every target. */
typedef struct _MEDIA_NET_ADDR_S {
    uint32_t enAddrType; /* 2 IPv4, 23 IPv6 */
    char unAddrIP[40];   /* the address text */
    uint32_t uiAddrExt;  /* extra word of an IPv6 address */
    uint16_t usRtpPort;
    uint16_t usRtcpPort;
} _MEDIA_NET_ADDR_S;

/* The codec part of the audio channel record, from its byte 32 to its end. The reserved bytes
 * are not read; they keep what the host put there. */
typedef struct tagMEDIA_AUDIO_CHAN_PARAMS {
    uint32_t enProtocolType; /* the host's audio codec type */
    uint32_t ulPayloadType;
    uint32_t ulPacketTime; /* ms; 0 means 20 */
    uint32_t ulSampleRate; /* kHz */
    uint32_t uiCodecParam;
    char acCodecName[12]; /* not necessarily terminated */
    _MEDIA_NET_ADDR_S stRemoteAddr;
    _MEDIA_NET_ADDR_S stLocalAddr;
    _MEDIA_NET_ADDR_S stZOBQClientAddr; /* client address of the UDP audio relay */
    uint32_t bUse2833;
    uint32_t ui2833PTValue;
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
    uint32_t uiRedundancyPT; /* low byte kept */
    uint32_t uiRedundantLevel;
    uint32_t uiTunnelA;
    uint32_t uiTunnelB;
    uint16_t usRtpTimeStampFormat;
    uint8_t aucReserved6[306];
} tagMEDIA_AUDIO_CHAN_PARAMS;

/* The audio channel record of a channel open or update, and one decoder of the list of
 * MEDIA_SetAllDecParams. 1024 bytes on every target. */
typedef struct tagMEDIA_CHAN_PARAMS {
    uint32_t enMediaType; /* 0 audio */
    uint32_t enMediaDir;  /* _MEDIA_DIRECTION_E */
    uint32_t uiReserved1;
    uint32_t bSecs;
    uint32_t bSrtp;
    uint32_t bandwidth; /* kbit/s */
    uint32_t auiReserved2[2];
    tagMEDIA_AUDIO_CHAN_PARAMS stAudio;
} tagMEDIA_CHAN_PARAMS;

/* The audio up stream of a multi-stream update; the first 8 bytes are read. */
typedef struct tagMEDIA_S_UP_AUDIO_STREAM_INFO {
    uint32_t uiStreamNum; /* streams to send */
    uint32_t uiSsrc;      /* SSRC of the sent stream */
} tagMEDIA_S_UP_AUDIO_STREAM_INFO;

#ifdef __cplusplus
static_assert(sizeof(_MediaInit) == 176, "_MediaInit");
static_assert(sizeof(_MEDIA_NET_ADDR_S) == 52, "_MEDIA_NET_ADDR_S");
static_assert(offsetof(_MEDIA_NET_ADDR_S, uiAddrExt) == 44, "_MEDIA_NET_ADDR_S.uiAddrExt");
static_assert(offsetof(_MEDIA_NET_ADDR_S, usRtpPort) == 48, "_MEDIA_NET_ADDR_S.usRtpPort");
static_assert(offsetof(_MEDIA_NET_ADDR_S, usRtcpPort) == 50, "_MEDIA_NET_ADDR_S.usRtcpPort");
static_assert(sizeof(tagMEDIA_CHAN_PARAMS) == 1024, "tagMEDIA_CHAN_PARAMS");
static_assert(offsetof(tagMEDIA_CHAN_PARAMS, bandwidth) == 20, "tagMEDIA_CHAN_PARAMS.bandwidth");
static_assert(offsetof(tagMEDIA_CHAN_PARAMS, stAudio) == 32, "tagMEDIA_CHAN_PARAMS.stAudio");
#define MEDIA_CHAN_AT(field, offset)                                                             \
    static_assert(                                                                               \
        offsetof(tagMEDIA_CHAN_PARAMS, stAudio) + offsetof(tagMEDIA_AUDIO_CHAN_PARAMS, field) == \
            (offset),                                                                            \
        "tagMEDIA_CHAN_PARAMS." #field)
MEDIA_CHAN_AT(ulPayloadType, 36);
MEDIA_CHAN_AT(ulPacketTime, 40);
MEDIA_CHAN_AT(ulSampleRate, 44);
MEDIA_CHAN_AT(uiCodecParam, 48);
MEDIA_CHAN_AT(acCodecName, 52);
MEDIA_CHAN_AT(stRemoteAddr, 64);
MEDIA_CHAN_AT(stLocalAddr, 116);
MEDIA_CHAN_AT(stZOBQClientAddr, 168);
MEDIA_CHAN_AT(bUse2833, 220);
MEDIA_CHAN_AT(ui2833PTValue, 224);
MEDIA_CHAN_AT(bIsPositiveSeq, 244);
MEDIA_CHAN_AT(enBrMode, 248);
MEDIA_CHAN_AT(bFormatType, 252);
MEDIA_CHAN_AT(ulConfig2, 268);
MEDIA_CHAN_AT(aucConfig2, 272);
MEDIA_CHAN_AT(bMuxConfigPresent, 402);
MEDIA_CHAN_AT(ulStreamMuxConfig, 408);
MEDIA_CHAN_AT(aucStreamMuxConfig, 412);
MEDIA_CHAN_AT(uiNetAteSwitch, 692);
MEDIA_CHAN_AT(bRedundancy, 696);
MEDIA_CHAN_AT(uiRedundancyPT, 700);
MEDIA_CHAN_AT(uiRedundantLevel, 704);
MEDIA_CHAN_AT(uiTunnelA, 708);
MEDIA_CHAN_AT(uiTunnelB, 712);
MEDIA_CHAN_AT(usRtpTimeStampFormat, 716);
#undef MEDIA_CHAN_AT
static_assert(sizeof(tagMEDIA_S_UP_AUDIO_STREAM_INFO) == 8, "tagMEDIA_S_UP_AUDIO_STREAM_INFO");
}
#endif

#endif
