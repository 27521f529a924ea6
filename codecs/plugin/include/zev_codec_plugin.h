/* Codec plug-in interface between the audio engine and the speech codecs.
 *
 * Each codec exports one entry function (ZEV_<codec>_GetAddr) that hands out the address of
 * its static, read-only table of fourteen functions. The engine creates encoder and decoder
 * instances through the table, sets them up with control operation 2, then encodes, packs,
 * splits and decodes through it. A codec leaves a slot it does not offer null.
 *
 * The plug-ins keep no changing global state, log nothing and take no lock: calls on one
 * instance must not overlap, calls on different instances may.
 *
 * Records are caller-owned and laid out in the field order below; integers are in host byte
 * order. Pointer fields are pointer-sized on every target.
 */
#ifndef ZEV_CODEC_PLUGIN_H
#define ZEV_CODEC_PLUGIN_H

#include <stdint.h>

/* Entry functions are exported from the audio service library that links the codecs. */
#define ZEV_CODEC_API __attribute__((visibility("default")))

#ifdef __cplusplus
extern "C" {
#endif

/* Results of every slot that returns one. */
typedef enum _ZEV_CODEC_RET_ENUM {
  ZEV_CODEC_OK = 0,
  ZEV_CODEC_ERR_RESERVED = 201,         /* slot 1, always */
  ZEV_CODEC_ERR_NO_MEMORY = 202,        /* create: no memory for the instance */
  ZEV_CODEC_ERR_CODEC = 203,            /* the codec core refused or failed the call */
  ZEV_CODEC_ERR_BAD_VALUE = 204,        /* a bad value (each codec says which) */
  ZEV_CODEC_ERR_NULL_HANDLE = 205,      /* null handle or null pointer argument */
  ZEV_CODEC_ERR_SAMPLE_NUM = 206,       /* encode: sample count not whole frames or out of range */
  ZEV_CODEC_ERR_EMPTY_PAYLOAD = 207,    /* split: payload length 0 */
  ZEV_CODEC_ERR_REPACKETIZE = 209,      /* Opus pack: a frame was refused */
  ZEV_CODEC_ERR_VERSION_BUF = 210,      /* version buffer too short */
  ZEV_CODEC_ERR_NULL_RECORD = 211,      /* null settings, encode or decode record */
  ZEV_CODEC_ERR_CTRL_OP = 212,          /* control operation above 2 */
  ZEV_CODEC_ERR_SAMPLE_RATE = 213,      /* unsupported sample rate */
  ZEV_CODEC_ERR_BIT_RATE = 214,         /* unsupported bit rate */
  ZEV_CODEC_ERR_FRAME_SIZE = 215,       /* unsupported frame size; short split remainder */
  ZEV_CODEC_ERR_VAD_DTX = 216,          /* bad VAD/DTX switch */
  ZEV_CODEC_ERR_COMPLEXITY = 217,       /* bad complexity class */
  ZEV_CODEC_ERR_FEC = 218,              /* bad FEC switch */
  ZEV_CODEC_ERR_LOSS_PERCENT = 219,     /* bad loss percentage */
  ZEV_CODEC_ERR_INIT = 220,             /* the codec's initialisation failed */
  ZEV_CODEC_ERR_NULL_INPUT = 221,       /* null input samples or null payload */
  ZEV_CODEC_ERR_NULL_OUTPUT = 222,      /* null output buffer */
  ZEV_CODEC_ERR_NULL_FRAMES = 223,      /* null frame-item list */
  ZEV_CODEC_ERR_NULL_PAYLOAD_BUF = 224, /* null payload buffer (Opus pack) */
  ZEV_CODEC_ERR_NULL_LENGTH = 225,      /* null length output (Opus pack) */
  ZEV_CODEC_ERR_FRAME_NUM = 226,        /* frame count out of range (Opus pack) */
  ZEV_CODEC_ERR_PAYLOAD_FORMAT = 227,   /* payload format other than 0 or 1 */
  ZEV_CODEC_ERR_STATE_MEMORY = 228,     /* create: no memory for the codec state (AMR-WB) */
  ZEV_CODEC_ERR_WB_NULL_FRAMES = 234,   /* AMR-WB pack: null frame list; split: null frame buffer */
  ZEV_CODEC_ERR_WB_NULL_OUT = 235,    /* AMR-WB pack: null payload buffer; split: null frame list */
  ZEV_CODEC_ERR_WB_NULL_LENGTH = 236, /* AMR-WB pack: null length output; split: null count */
  ZEV_CODEC_ERR_WB_NULL_PAYLOAD = 237, /* AMR-WB split: null payload */
  ZEV_CODEC_ERR_WSOLA = 238            /* bad WSOLA switch (Opus decoder control) */
} _ZEV_CODEC_RET_ENUM;

/* The `op` argument of the two control slots. */
typedef enum _ZEV_CODEC_CTRL_OP_ENUM {
  ZEV_CODEC_CTRL_GET = 0, /* fill the record with the instance's settings */
  ZEV_CODEC_CTRL_SET = 1, /* check and apply settings without resetting */
  ZEV_CODEC_CTRL_INIT = 2 /* check settings and (re)initialise the instance */
} _ZEV_CODEC_CTRL_OP_ENUM;

/* Values of `enInfoType`. */
typedef enum _ZEV_CODEC_INFO_TYPE_ENUM {
  ZEV_CODEC_INFO_ENCODER = 0,
  ZEV_CODEC_INFO_DECODER = 1,
  ZEV_CODEC_INFO_DESCRIPTION = 2
} _ZEV_CODEC_INFO_TYPE_ENUM;

#define ZEV_CODEC_NAME_LEN 30
#define ZEV_CODEC_INFO_RESERVED_LEN 14

/* Codec description and settings. The last four fields (from uiComplexity on, "the tail")
 * are read and written only by the Opus and G.722 plug-ins. */
typedef struct _ZEV_CODEC_INFO_STRU {
  uint32_t enInfoType;                  /* _ZEV_CODEC_INFO_TYPE_ENUM */
  char szCodecName[ZEV_CODEC_NAME_LEN]; /* zero-terminated */
  uint8_t ucPayloadType;                /* RTP payload type */
  uint16_t usSampleRate;                /* Hz */
  uint32_t uiChannels;                  /* 1 in every plug-in */
  uint8_t ucFrameSizeNum;               /* entries in puiFrameSizes */
  const uint32_t *puiFrameSizes;        /* static list, samples */
  uint8_t ucBitRateNum;                 /* entries in puiBitRates */
  const uint32_t *puiBitRates;          /* static list, bit/s */
  uint32_t uiEncBitRate;                /* bit/s */
  uint32_t uiEncFrameSize;              /* samples */
  uint8_t ucEncVadDtx;                  /* 0 off, 1 on, 255 not applicable */
  uint8_t ucEncReserved;                /* written 255, never read */
  int32_t iEncPayloadFormat;            /* 0 bandwidth-efficient, 1 octet-aligned, -1 n/a */
  uint8_t ucDecReserved;                /* written 255 (G.722: 0), never read */
  uint32_t uiDecBitRate;                /* bit/s */
  uint32_t uiDecFrameSize;              /* samples */
  int32_t iDecPayloadFormat;            /* as iEncPayloadFormat */
  uint32_t uiComplexity;                /* Opus complexity class 0..2 */
  int8_t cFec;                          /* Opus in-band FEC: 0 off, 1 on, -1 not set */
  uint8_t ucLossPercent;                /* Opus expected loss 0..100, 255 not set */
  uint8_t aucReserved[ZEV_CODEC_INFO_RESERVED_LEN];
  int8_t cWsola; /* Opus WSOLA concealment: 0 off, 1 on, -1 not set */
} _ZEV_CODEC_INFO_STRU;

/* One encode call. */
typedef struct _ZEV_CODEC_ENCODE_IO_STRU {
  const int16_t *psPcm;    /* in: 16-bit linear PCM, mono */
  int32_t iSampleNum;      /* in: number of input samples */
  int32_t iSampleUsed;     /* out: samples consumed */
  int32_t iFrameType;      /* out: 0 speech, 1 SID, 2 nothing to send */
  int32_t iCodecFrameType; /* out: the codec core's own frame classification */
  uint8_t *pucOut;         /* in: caller's buffer for the encoded frame */
  int32_t iOutLen;         /* out: bytes written to pucOut */
  int32_t iBitRate;        /* out: bit/s of the frame */
} _ZEV_CODEC_ENCODE_IO_STRU;

/* One decode call. */
typedef struct _ZEV_CODEC_DECODE_IO_STRU {
  int16_t *psPcm;            /* in: caller's buffer for the output samples */
  int32_t iSampleNum;        /* out: samples written */
  int32_t iSpeech;           /* out: 1 when the output counts as decoded speech */
  int32_t iFrameType;        /* in: frame type from the split slot */
  const uint8_t *pucPayload; /* in: the encoded frame */
  int32_t iPayloadLen;       /* in: its length in bytes */
  int32_t iBitRate;          /* in: its bit rate */
} _ZEV_CODEC_DECODE_IO_STRU;

/* One frame of an RTP payload. */
typedef struct _ZEV_CODEC_FRAME_ITEM_STRU {
  int32_t iFrameType; /* frame type as the codec defines it */
  uint8_t *pucData;   /* the frame's bytes */
  int32_t iLen;       /* bytes */
  int32_t iBitRate;   /* bit/s */
} _ZEV_CODEC_FRAME_ITEM_STRU;

typedef void (*ZEV_PFN_CODEC_GET_INFO)(_ZEV_CODEC_INFO_STRU *info);
typedef int32_t (*ZEV_PFN_CODEC_RESERVED)(void);
typedef int32_t (*ZEV_PFN_CODEC_GET_VERSION)(char *buffer, uint32_t length);
typedef int32_t (*ZEV_PFN_CODEC_CREATE)(void **handle_out);
typedef void (*ZEV_PFN_CODEC_DESTROY)(void *handle);
typedef int32_t (*ZEV_PFN_CODEC_CONTROL)(void *handle, uint32_t op, _ZEV_CODEC_INFO_STRU *info);
typedef int32_t (*ZEV_PFN_CODEC_PACK)(void *handle, const _ZEV_CODEC_FRAME_ITEM_STRU *items,
                                      int32_t count, uint8_t *payload, int32_t *length_out);
typedef int32_t (*ZEV_PFN_CODEC_ENCODE)(void *handle, _ZEV_CODEC_ENCODE_IO_STRU *io);
typedef int32_t (*ZEV_PFN_CODEC_SPLIT)(void *handle, const uint8_t *payload, int32_t length,
                                       uint8_t *buffer, _ZEV_CODEC_FRAME_ITEM_STRU *items,
                                       int32_t *count_out);
typedef int32_t (*ZEV_PFN_CODEC_DECODE)(void *handle, _ZEV_CODEC_DECODE_IO_STRU *io, int32_t lost);
typedef void (*ZEV_PFN_CODEC_END)(void);

/* The fourteen slots, in this order. */
typedef struct _ZEV_CODEC_FUNCS_STRU {
  ZEV_PFN_CODEC_GET_INFO pfnGetCodecInfo;  /* 0: fill the codec description */
  ZEV_PFN_CODEC_RESERVED pfnReserved;      /* 1: returns 201 and nothing else */
  ZEV_PFN_CODEC_GET_VERSION pfnGetVersion; /* 2: write the version text */
  ZEV_PFN_CODEC_CREATE pfnCreateEncoder;   /* 3 */
  ZEV_PFN_CODEC_DESTROY pfnDestroyEncoder; /* 4 */
  ZEV_PFN_CODEC_CREATE pfnCreateDecoder;   /* 5 */
  ZEV_PFN_CODEC_DESTROY pfnDestroyDecoder; /* 6 */
  ZEV_PFN_CODEC_CONTROL pfnEncoderControl; /* 7 */
  ZEV_PFN_CODEC_PACK pfnPackFrames;        /* 8: join encoded frames into one payload */
  ZEV_PFN_CODEC_ENCODE pfnEncode;          /* 9 */
  ZEV_PFN_CODEC_CONTROL pfnDecoderControl; /* 10 */
  ZEV_PFN_CODEC_SPLIT pfnSplitPayload;     /* 11: split one payload into frames */
  ZEV_PFN_CODEC_DECODE pfnDecode;          /* 12: decode a frame or conceal a lost one */
  ZEV_PFN_CODEC_END pfnEnd;                /* 13: always null */
} _ZEV_CODEC_FUNCS_STRU;

/* Entry function: stores the address of the plug-in's table through table_out; a null
 * table_out is ignored. */
typedef void (*ZEV_PFN_CODEC_GETADDR)(const _ZEV_CODEC_FUNCS_STRU **table_out);

#ifdef __cplusplus
} /* extern "C" */
#endif

#ifdef __cplusplus
static_assert(sizeof(_ZEV_CODEC_FUNCS_STRU) == 14 * sizeof(void *), "fourteen pointer slots");
#elif defined(__GNUC__)
__extension__ _Static_assert(sizeof(_ZEV_CODEC_FUNCS_STRU) == 14 * sizeof(void *),
                             "fourteen pointer slots");
#else
_Static_assert(sizeof(_ZEV_CODEC_FUNCS_STRU) == 14 * sizeof(void *), "fourteen pointer slots");
#endif

#endif /* ZEV_CODEC_PLUGIN_H */
