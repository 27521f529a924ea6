/* AMR narrowband speech codec (with GSM enhanced full rate in the same coder): the
 * algorithm-instance framework, its records, the speech parameter bit formats and the byte and
 * text utilities of the codec library.
 *
 * Use: the caller owns a handle and one or two 8-byte aligned state blocks, creates the
 * instance over them (or fills the handle in the same way), initialises it with control
 * command 2, then applies it once per 20 ms frame of 160 samples. Nothing here allocates,
 * locks or keeps global state; one instance must be used by one thread at a time.
 *
 * Results are 0 for success or one of the negative codes below. Records are laid out in the
 * field order given; integers are in host byte order; pointer fields are pointer-sized on every
 * target, so the records match the 32-bit layout byte for byte on 32-bit ARM.
 */
#ifndef ZEV_AMRNB_H
#define ZEV_AMRNB_H

#include <stddef.h>
#include <stdint.h>

#include "zev_codec_plugin.h" /* ZEV_CODEC_API, the export macro of the codec libraries */

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Results ------------------------------------------------------------------------------ */

#define QZ_BRV_ALG_EOK 0
#define QZ_BRV_ALG_ERR_NO_FXN (-1)        /* the table's activate or deactivate slot is null */
#define QZ_BRV_ALG_ERR_NULL_HANDLE (-2)   /* null handle; null version record */
#define QZ_BRV_ALG_ERR_MEM_OVERLAP (-3)   /* create: blocks closer than stateSize bytes */
#define QZ_BRV_ALG_ERR_NULL_INPUT (-4)    /* apply: null input */
#define QZ_BRV_ALG_ERR_NULL_OUTPUT (-5)   /* apply: null output */
#define QZ_BRV_ALG_ERR_BAD_CMD (-6)       /* control: cmd not 0, 1 or 2 */
#define QZ_BRV_ALG_ERR_NULL_PERSIST (-7)  /* create: null persistent block */
#define QZ_BRV_ALG_ERR_PERSIST_ALIGN (-8) /* create: persistent block not 8-byte aligned */
#define QZ_BRV_ALG_ERR_WORK_ALIGN (-9)    /* create: working block not 8-byte aligned */
#define QZ_BRV_ALG_ERR_NULL_FXNS (-10)    /* create: null function table */
#define QZ_BRV_ALG_ERR_NULL_MEMTAB (-11)  /* create: null memory-pointer pair */
#define QZ_BRV_ALG_ERR_NULL_PARAMS (-12)  /* control: null parameter record */
#define QZ_BRV_ALG_ERR_NOT_CREATED (-13)  /* control: neither created nor initialised */
#define QZ_BRV_ALG_ERR_NOT_INITED (-14)   /* apply: not initialised */
#define QZ_BRV_AMR_ERR_NO_CHANGE (-15)    /* encoder cmd 1: mode, DTX and homing unchanged */
#define QZ_BRV_AMR_ERR_PAYLOAD_FMT (-128) /* payloadFormat above 2 */
#define QZ_BRV_AMR_ERR_MODE (-129)        /* encoder mode above 7 */
#define QZ_BRV_AMR_ERR_DTX (-131)         /* encoder dtx above 1 */
#define QZ_BRV_AMR_ERR_HOMING (-132)      /* homing above 1 */
#define QZ_BRV_AMR_ERR_PRE_PROCESS (-133) /* encoder preProcess not 1..3 */
#define QZ_BRV_AMR_ERR_STREAM_FMT (-134)  /* streamFormat not 1..3 */
#define QZ_BRV_AMR_ERR_PLC_MODE (-142)    /* decoder plcMode not 4..6 */
#define QZ_BRV_AMR_ERR_ENHANCE (-143)     /* encoder enhance above 1 */
#define QZ_BRV_AMR_ERR_VAD_TYPE (-144)    /* encoder vadType not 1, 3, 4, 5 or 6 */

/* Control commands. */
#define QZ_BRV_AMR_CMD_GET 0  /* fill the record from the instance */
#define QZ_BRV_AMR_CMD_SET 1  /* change settings on the fly */
#define QZ_BRV_AMR_CMD_INIT 2 /* check the record and (re)initialise the instance */

/* The state word: four letters, the first in the most significant byte. */
#define QZ_BRV_ALG_STATE_CREATED 0x42525643u /* "BRVC" */
#define QZ_BRV_ALG_STATE_INITED 0x42525649u  /* "BRVI" */
#define QZ_BRV_ALG_STATE_DELETED 0x42525647u /* "BRVG" */

/* Bytes of instance state. */
#define QZ_BRV_AMRENC_STATE_SIZE 2528
#define QZ_BRV_AMRDEC_STATE_SIZE 1200

/* ---- Records ------------------------------------------------------------------------------ */

/* Filled by QZ_BRV_AMREFR_GetVersion: three NUL-terminated texts. */
typedef struct QZ_BRV_AMREFR_Version {
  char version[64]; /* "2.5.6" */
  char name[64];    /* the codec identification, 34 characters */
  char date[64];    /* "10:25:36  Nov 15 2018" */
} QZ_BRV_AMREFR_Version;

struct QZ_BRV_ALG_Handle;

/* The instance functions of a codec. */
typedef struct QZ_BRV_ALG_Fxns {
  /* copies stateSize bytes from persistMem to workMem */
  void (*activate)(struct QZ_BRV_ALG_Handle *handle);
  /* reads, changes or (re)initialises the instance from a parameter record */
  int32_t (*control)(struct QZ_BRV_ALG_Handle *handle, int32_t cmd, void *params);
  /* copies stateSize bytes from workMem back to persistMem */
  void (*deactivate)(struct QZ_BRV_ALG_Handle *handle);
  /* one frame on a state block */
  int32_t (*apply)(void *state, const void *in, void *out, void *extra);
  void (*getVersion)(QZ_BRV_AMREFR_Version *version);
} QZ_BRV_ALG_Fxns;

/* The first three slots of QZ_BRV_ALG_Fxns alone. */
typedef struct QZ_BRV_IALG_Fxns {
  void (*activate)(struct QZ_BRV_ALG_Handle *handle);
  int32_t (*control)(struct QZ_BRV_ALG_Handle *handle, int32_t cmd, void *params);
  void (*deactivate)(struct QZ_BRV_ALG_Handle *handle);
} QZ_BRV_IALG_Fxns;

/* An instance: filled by QZ_BRV_ALG_create or directly by the caller in the same way. */
typedef struct QZ_BRV_ALG_Handle {
  const QZ_BRV_ALG_Fxns *fxns;
  int32_t stateSize; /* QZ_BRV_AMRENC_STATE_SIZE or QZ_BRV_AMRDEC_STATE_SIZE */
  void *workMem;     /* the block that apply works on */
  void *persistMem;  /* the block that control works on and that lasts between frames */
  uint32_t algState; /* QZ_BRV_ALG_STATE_... */
} QZ_BRV_ALG_Handle;

/* Encoder parameters, 27 bytes; reserved bytes are 0xFF. */
typedef struct QZ_BRV_AMRENC_Params {
  uint8_t mode; /* 0..7: MR475, MR515, MR59, MR67, MR74, MR795, MR102, MR122 */
  uint8_t reserved0;
  uint8_t dtx;          /* 0 off, 1 on */
  uint8_t homing;       /* 1: test the input for encoder homing frames */
  uint8_t preProcess;   /* 1..3: input filter when enhance is 1 */
  uint8_t streamFormat; /* 1..3 */
  uint8_t reserved1[6];
  uint8_t enhance;       /* 0: 13-bit input, standard analysis; 1: 16-bit, enhanced */
  uint8_t vadType;       /* 1: VAD option 1; 3..6: the enhanced VAD */
  uint8_t payloadFormat; /* 0..2, kept for the caller */
  uint8_t reserved2[12];
} QZ_BRV_AMRENC_Params;

/* Decoder parameters, 24 bytes. */
typedef struct QZ_BRV_AMRDEC_Params {
  uint8_t homing; /* 0 or 1; kept and reported */
  uint8_t reserved0[2];
  uint8_t plcMode;      /* 4: standard concealment; 5, 6: own concealment may take over */
  uint8_t streamFormat; /* 1: frame type and mode from the input record; 2, 3: all MR475 */
  uint8_t reserved1[2];
  uint8_t payloadFormat; /* 0..2, kept for the caller */
  int32_t bitRate;       /* bit/s; replaced by the rate of every decoded mode */
  uint8_t reserved2[12];
} QZ_BRV_AMRDEC_Params;

/* Decoder input of one frame. */
typedef struct QZ_BRV_AMRDEC_InArgs {
  uint8_t bits[244]; /* packed parameters in parameter order */
  uint8_t frameType; /* TX numbering: 0 speech, 1 SID first, 2 SID update, 3 no data, ... */
  uint8_t mode;      /* 0..7; above 7: a frame without mode */
} QZ_BRV_AMRDEC_InArgs;

/* Encoder output of one frame. */
typedef struct QZ_BRV_AMRENC_OutArgs {
  uint8_t bits[244]; /* packed parameters in parameter order */
  uint8_t txType;    /* TX frame type */
  uint8_t mode;      /* the configured mode; 0xFF for a no-data frame */
  int32_t byteCount; /* bytes the frame's bits fill */
  int32_t frameType; /* the TX frame type as a word */
  int32_t bitRate;   /* bit rate of the configured mode; -1 above 7 */
} QZ_BRV_AMRENC_OutArgs;

/* The frame record of the frame-level encode and decode entries. */
typedef struct QZ_BRV_AMREFR_FrameIO {
  void *state;    /* encoder or decoder state block */
  void *reserved; /* zero */
  void *input;    /* encoder: 160 samples; decoder: 57 parameter words or IF1 octets */
  void *output;   /* encoder: 57 parameter words or IF1 octets; decoder: 160 samples */
  uint16_t flagsIn;
  uint16_t flagsOut;
} QZ_BRV_AMREFR_FrameIO;

/* Bits of flagsIn (the mode and the DTX switch or RX frame type fill bits 0-7). */
#define QZ_BRV_AMREFR_IN_IF1 0x0100u       /* IF1 octets instead of parameter words */
#define QZ_BRV_AMREFR_IN_NO_HOMING 0x0400u /* do not test for a homing frame */
#define QZ_BRV_AMREFR_IN_BYPASS 0x0800u    /* do nothing */
#define QZ_BRV_AMREFR_IN_EFR 0x4000u       /* GSM EFR (mode 7) */
#define QZ_BRV_AMREFR_IN_RESET 0x8000u     /* decoder: reinitialise, decode nothing */
/* Bits of flagsOut (the mode used and, encoder, the TX frame type fill bits 0-7). */
#define QZ_BRV_AMREFR_OUT_HOMED 0x0400u   /* the frame was a homing frame */
#define QZ_BRV_AMREFR_OUT_NO_DATA 0x1000u /* decoder: a no-data frame */
#define QZ_BRV_AMREFR_OUT_CN 0x2000u      /* decoder: comfort noise was generated */
#define QZ_BRV_AMREFR_OUT_BAD 0x4000u     /* decoder: the frame was bad or degraded */
#define QZ_BRV_AMREFR_OUT_BUSY 0x8000u    /* set while the frame is processed */

#ifdef __cplusplus
#define QZ_BRV_AMR_ASSERT(cond) static_assert(cond, #cond)
#elif defined(__GNUC__)
#define QZ_BRV_AMR_ASSERT(cond) \
  __extension__ _Static_assert(cond, #cond) /* quiet under -pedantic */
#else
#define QZ_BRV_AMR_ASSERT(cond) _Static_assert(cond, #cond)
#endif

QZ_BRV_AMR_ASSERT(sizeof(QZ_BRV_AMREFR_Version) == 192);
QZ_BRV_AMR_ASSERT(offsetof(QZ_BRV_AMREFR_Version, name) == 64);
QZ_BRV_AMR_ASSERT(offsetof(QZ_BRV_AMREFR_Version, date) == 128);
QZ_BRV_AMR_ASSERT(sizeof(QZ_BRV_AMRENC_Params) == 27);
QZ_BRV_AMR_ASSERT(offsetof(QZ_BRV_AMRENC_Params, dtx) == 2);
QZ_BRV_AMR_ASSERT(offsetof(QZ_BRV_AMRENC_Params, streamFormat) == 5);
QZ_BRV_AMR_ASSERT(offsetof(QZ_BRV_AMRENC_Params, enhance) == 12);
QZ_BRV_AMR_ASSERT(offsetof(QZ_BRV_AMRENC_Params, payloadFormat) == 14);
QZ_BRV_AMR_ASSERT(sizeof(QZ_BRV_AMRDEC_Params) == 24);
QZ_BRV_AMR_ASSERT(offsetof(QZ_BRV_AMRDEC_Params, plcMode) == 3);
QZ_BRV_AMR_ASSERT(offsetof(QZ_BRV_AMRDEC_Params, streamFormat) == 4);
QZ_BRV_AMR_ASSERT(offsetof(QZ_BRV_AMRDEC_Params, payloadFormat) == 7);
QZ_BRV_AMR_ASSERT(offsetof(QZ_BRV_AMRDEC_Params, bitRate) == 8);
QZ_BRV_AMR_ASSERT(sizeof(QZ_BRV_AMRDEC_InArgs) == 246);
QZ_BRV_AMR_ASSERT(offsetof(QZ_BRV_AMRDEC_InArgs, mode) == 245);
QZ_BRV_AMR_ASSERT(sizeof(QZ_BRV_AMRENC_OutArgs) == 260);
QZ_BRV_AMR_ASSERT(offsetof(QZ_BRV_AMRENC_OutArgs, mode) == 245);
QZ_BRV_AMR_ASSERT(offsetof(QZ_BRV_AMRENC_OutArgs, byteCount) == 248);
QZ_BRV_AMR_ASSERT(offsetof(QZ_BRV_AMRENC_OutArgs, bitRate) == 256);
QZ_BRV_AMR_ASSERT(sizeof(QZ_BRV_IALG_Fxns) == 3 * sizeof(void (*)(void)));
QZ_BRV_AMR_ASSERT(sizeof(QZ_BRV_ALG_Fxns) == 5 * sizeof(void (*)(void)));
#if UINTPTR_MAX == 0xffffffffu
QZ_BRV_AMR_ASSERT(offsetof(QZ_BRV_ALG_Handle, stateSize) == 4);
QZ_BRV_AMR_ASSERT(offsetof(QZ_BRV_ALG_Handle, workMem) == 8);
QZ_BRV_AMR_ASSERT(offsetof(QZ_BRV_ALG_Handle, persistMem) == 12);
QZ_BRV_AMR_ASSERT(offsetof(QZ_BRV_ALG_Handle, algState) == 16);
QZ_BRV_AMR_ASSERT(sizeof(QZ_BRV_ALG_Handle) == 20);
QZ_BRV_AMR_ASSERT(offsetof(QZ_BRV_AMREFR_FrameIO, flagsIn) == 16);
QZ_BRV_AMR_ASSERT(offsetof(QZ_BRV_AMREFR_FrameIO, flagsOut) == 18);
QZ_BRV_AMR_ASSERT(sizeof(QZ_BRV_AMREFR_FrameIO) == 20);
#else
QZ_BRV_AMR_ASSERT(offsetof(QZ_BRV_ALG_Handle, stateSize) == 8);
QZ_BRV_AMR_ASSERT(offsetof(QZ_BRV_ALG_Handle, workMem) == 16);
QZ_BRV_AMR_ASSERT(offsetof(QZ_BRV_ALG_Handle, persistMem) == 24);
QZ_BRV_AMR_ASSERT(offsetof(QZ_BRV_ALG_Handle, algState) == 32);
QZ_BRV_AMR_ASSERT(sizeof(QZ_BRV_ALG_Handle) == 40);
QZ_BRV_AMR_ASSERT(offsetof(QZ_BRV_AMREFR_FrameIO, flagsIn) == 32);
QZ_BRV_AMR_ASSERT(offsetof(QZ_BRV_AMREFR_FrameIO, flagsOut) == 34);
QZ_BRV_AMR_ASSERT(sizeof(QZ_BRV_AMREFR_FrameIO) == 40);
#endif

/* The default parameter records: mode MR475, DTX off, VAD option 1, payload format 1;
 * decoder: homing 1, standard concealment, bit rate 4750. */
ZEV_CODEC_API extern const QZ_BRV_AMRENC_Params QZ_BRV_AMREFR_AMRENC_DEFAULT_PARAMS;
ZEV_CODEC_API extern const QZ_BRV_AMRDEC_Params QZ_BRV_AMREFR_AMRDEC_DEFAULT_PARAMS;

/* ---- Framework ---------------------------------------------------------------------------- */

/* Ties a function table to caller-owned memory. mem holds two pointers: the persistent block,
 * then a working block or null. The caller sets handle->stateSize first. Checks, in order:
 * fxns (-10), mem (-11), handle (-2), mem[0] null (-7) or misaligned (-8), mem[1] misaligned
 * (-9), mem[1] distinct from mem[0] but starting fewer than stateSize bytes from it (-3).
 * The same pointer twice counts as one block. The handle is then "created". */
ZEV_CODEC_API int32_t QZ_BRV_ALG_create(const QZ_BRV_ALG_Fxns *fxns, void *const *mem,
                                        QZ_BRV_ALG_Handle *handle);
/* Handle (-2), params (-12), created or initialised (-13), then the table's control. */
ZEV_CODEC_API int32_t QZ_BRV_ALG_control(QZ_BRV_ALG_Handle *handle, int32_t cmd, void *params);
/* Handle (-2), in (-4), out (-5), initialised (-14), then one frame. With two blocks the state
 * is copied into the working block, processed, and copied back only when apply succeeded. */
ZEV_CODEC_API int32_t QZ_BRV_ALG_ENC_apply(QZ_BRV_ALG_Handle *handle, const void *in, void *out,
                                           void *extra);
ZEV_CODEC_API int32_t QZ_BRV_ALG_DEC_apply(QZ_BRV_ALG_Handle *handle, const void *in, void *out,
                                           void *extra);
/* Calls the table's activate or deactivate slot: 0, or -1 when the slot is null. */
ZEV_CODEC_API int32_t QZ_BRV_ALG_activate(QZ_BRV_ALG_Handle *handle);
ZEV_CODEC_API int32_t QZ_BRV_ALG_deactivate(QZ_BRV_ALG_Handle *handle);

/* Writes the three texts of the version record; a null record is ignored. */
ZEV_CODEC_API void QZ_BRV_AMREFR_GetVersion(QZ_BRV_AMREFR_Version *version);

/* ---- Decoder ------------------------------------------------------------------------------ */

/* The decoder's function tables: {activate, control, deactivate, QZ_BRV_AMR_dec, getVersion}
 * and its first three slots. */
ZEV_CODEC_API extern const QZ_BRV_ALG_Fxns QZ_BRV_AMREFR_AMRDEC_IF;
ZEV_CODEC_API extern const QZ_BRV_IALG_Fxns QZ_BRV_AMRDEC_TI_IALG;

/* Null handle (-2); sets stateSize to QZ_BRV_AMRDEC_STATE_SIZE and creates the instance over
 * mem (QZ_BRV_ALG_create). */
ZEV_CODEC_API int32_t QZ_BRV_AMREFR_AMRDEC_create(void *const *mem, QZ_BRV_ALG_Handle *handle);
/* QZ_BRV_ALG_control with a QZ_BRV_AMRDEC_Params record. cmd 2 checks homing (-132),
 * streamFormat (-134), plcMode (-142), payloadFormat (-128) in that order and reinitialises;
 * cmd 1 changes nothing; cmd 0 reads the record (reserved bytes 0xFF). */
ZEV_CODEC_API int32_t QZ_BRV_AMREFR_AMRDEC_control(QZ_BRV_ALG_Handle *handle, int32_t cmd,
                                                   void *params);
/* One frame: in is a QZ_BRV_AMRDEC_InArgs record, out 160 samples (13-bit, low 3 bits 0). */
ZEV_CODEC_API int32_t QZ_BRV_AMREFR_AMRDEC_apply(QZ_BRV_ALG_Handle *handle, const void *in,
                                                 void *out, void *extra);
/* Marks the handle deleted and forgets its memory (nothing is freed). */
ZEV_CODEC_API int32_t QZ_BRV_AMREFR_AMRDEC_delete(QZ_BRV_ALG_Handle *handle);
ZEV_CODEC_API int32_t QZ_BRV_AMREFR_AMRDEC_getVersion(QZ_BRV_AMREFR_Version *version);

/* The table entries. */
ZEV_CODEC_API int32_t QZ_BRV_AMRDEC_algControl(QZ_BRV_ALG_Handle *handle, int32_t cmd,
                                               void *params);
ZEV_CODEC_API int32_t QZ_BRV_AMR_dec(void *state, const void *in, void *out, void *extra);
/* Clears the state block, keeps the record's configuration and initialises the decoder. */
ZEV_CODEC_API void QZ_BRV_AMREFR_AMR_DEC_reset(void *state, const QZ_BRV_AMRDEC_Params *params);

/* One frame through the frame record: 160 samples, or 0 for a bypassed or reset call. */
ZEV_CODEC_API int32_t QZ_BRV_AMREFR_amr_Decode(QZ_BRV_AMREFR_FrameIO *frame);

/* ---- Encoder ------------------------------------------------------------------------------ */

/* The encoder's function tables: {activate, control, deactivate, QZ_BRV_AMREFR_AMR_enc,
 * getVersion} and its first three slots. */
ZEV_CODEC_API extern const QZ_BRV_ALG_Fxns QZ_BRV_AMREFR_AMRENC_IF;
ZEV_CODEC_API extern const QZ_BRV_IALG_Fxns QZ_BRV_AMREFR_AMRENC_TI_IALG;

/* Null handle (-2); sets stateSize to QZ_BRV_AMRENC_STATE_SIZE and creates the instance over
 * mem (QZ_BRV_ALG_create). */
ZEV_CODEC_API int32_t QZ_BRV_AMREFR_AMRENC_create(void *const *mem, QZ_BRV_ALG_Handle *handle);
/* QZ_BRV_ALG_control with a QZ_BRV_AMRENC_Params record. cmd 2 checks homing (-132), dtx
 * (-131), mode (-129), streamFormat (-134), enhance (-143), preProcess (-133), vadType (-144),
 * payloadFormat (-128) in that order and reinitialises. cmd 1 returns -15 when mode, dtx and
 * homing are all unchanged, else checks homing, dtx, mode and payloadFormat (not stored) and
 * stores homing, dtx and mode (switching DTX on restarts the VAD and transmit DTX). cmd 0
 * reads the record (reserved bytes 0xFF). */
ZEV_CODEC_API int32_t QZ_BRV_AMREFR_AMRENC_control(QZ_BRV_ALG_Handle *handle, int32_t cmd,
                                                   void *params);
/* One frame: in is 160 samples (not changed), out a QZ_BRV_AMRENC_OutArgs record. */
ZEV_CODEC_API int32_t QZ_BRV_AMREFR_AMRENC_apply(QZ_BRV_ALG_Handle *handle, const void *in,
                                                 void *out, void *extra);
/* Marks the handle deleted and forgets its memory (nothing is freed). */
ZEV_CODEC_API int32_t QZ_BRV_AMREFR_AMRENC_delete(QZ_BRV_ALG_Handle *handle);
ZEV_CODEC_API int32_t QZ_BRV_AMREFR_AMRENC_getVersion(QZ_BRV_AMREFR_Version *version);

/* The table entries. */
ZEV_CODEC_API int32_t QZ_BRV_AMRENC_algControl(QZ_BRV_ALG_Handle *handle, int32_t cmd,
                                               void *params);
ZEV_CODEC_API int32_t QZ_BRV_AMREFR_AMR_enc(void *state, const void *in, void *out, void *extra);
/* Clears the state block, keeps the record's configuration and initialises the encoder. */
ZEV_CODEC_API void QZ_BRV_AMREFR_AMR_ENC_reset(void *state, const QZ_BRV_AMRENC_Params *params);

/* One frame through the frame record (input samples are filtered in place) and the output
 * record: the parameter count of the mode coded, the IF1 octet count with IF1 output, or 0
 * for a bypassed frame. */
ZEV_CODEC_API int32_t QZ_BRV_AMREFR_amr_Encode(QZ_BRV_AMREFR_FrameIO *frame,
                                               QZ_BRV_AMRENC_OutArgs *out);

/* ---- Speech parameter bit formats --------------------------------------------------------- */

/* Rows of the format tables: 0..7 the modes MR475..MR122 (GSM EFR uses row 7), 8 the SID
 * layout. */
#define QZ_BRV_AMR_ROWS 9
#define QZ_BRV_AMR_ROW_SID 8
#define QZ_BRV_AMR_MAX_PRM 57 /* parameter words of the widest row */
#define QZ_BRV_AMR_MAX_BITS 244
#define QZ_BRV_AMR_IF1_MAX 34 /* octets of the longest IF1 frame */

/* Parameters per row, then 0. */
ZEV_CODEC_API extern const int16_t QZ_BRV_AMREFR_amr_prmno[QZ_BRV_AMR_ROWS + 1];
/* Width in bits of every parameter of a row (unused entries 0). */
ZEV_CODEC_API extern const int16_t QZ_BRV_AMREFR_amr_bitno[QZ_BRV_AMR_ROWS][QZ_BRV_AMR_MAX_PRM];
/* The IF1 bit order of a row as (parameter index, bit number) pairs, bit 0 the least
 * significant: the subjective-importance order for the modes, parameter order for SID. */
ZEV_CODEC_API extern const int8_t QZ_BRV_AMREFR_amr_order[QZ_BRV_AMR_ROWS][2 * QZ_BRV_AMR_MAX_BITS];
/* Bits per row, then 0. */
ZEV_CODEC_API extern const int16_t QZ_BRV_AMREFR_amr_order_bits[QZ_BRV_AMR_ROWS + 1];
/* IF1 octets per row, header included. */
ZEV_CODEC_API extern const int8_t QZ_BRV_AMREFR_amr_block_size[QZ_BRV_AMR_ROWS];
/* Parameters of the first subframe part per mode. */
ZEV_CODEC_API extern const int16_t QZ_BRV_AMREFR_amr_prmnofsf[QZ_BRV_AMR_ROWS - 1];

/* Packs the parameters of a row into bytes, in parameter order, most significant bit first;
 * the (bits + 7) / 8 bytes are cleared first. A row outside 0..8 writes nothing. */
ZEV_CODEC_API void QZ_BRV_AMREFR_ownPrm2Bits_GSMAMR(const int16_t *prm, uint8_t *bits, int32_t row);
/* The reverse; parameter words beyond the row's count are left as they are. */
ZEV_CODEC_API void QZ_BRV_AMREFR_ownBits2Prm_GSMAMR(const uint8_t *bits, int16_t *prm, int32_t row);

/* Writes one IF1 frame (at most 34 octets) and returns its octet count. A row outside 0..8 or
 * a TX frame type other than 0..2 gives the no-data frame F8 00 00 (3 octets). For a SID first
 * frame (row 8, TX type 1) the five SID words in prm are cleared first. */
ZEV_CODEC_API int32_t QZ_BRV_AMREFR_amr_prm2if1(int32_t row, int16_t *prm, uint8_t *if1,
                                                int32_t txType, int32_t mode);
/* Reads one IF1 frame into 57 parameter words, writes the RX frame type and returns the mode.
 * It takes no length: it reads at most the block size of the frame type in octet 0, never
 * more than 34 octets, so if1 must hold the whole frame. mask accepts frame types by bit
 * (0x1FF: 0..8). */
ZEV_CODEC_API int32_t QZ_BRV_AMREFR_amr_if12prm(int16_t *prm, const uint8_t *if1, int32_t *rxType,
                                                int32_t forcedBad, int32_t prevMode,
                                                int32_t prevRxType, uint32_t mask);

/* The serial form: one 16-bit word (0 or 1) per bit, most significant bit first. */
ZEV_CODEC_API void QZ_BRV_AMREFR_Prm2bits_amr(int32_t row, const int16_t *prm, int16_t *serial);
ZEV_CODEC_API void QZ_BRV_AMREFR_Int2bin_amr(int16_t value, int16_t count, int16_t *serial);

/* Significant bits of value: highest set bit + 1; 0 for 0; 32 for a negative value. */
ZEV_CODEC_API int32_t QZ_BRV_AMREFR_Getbits(int32_t value);

/* ---- Byte and text utilities -------------------------------------------------------------- */

/* Fill count bytes when buf is non-null and count positive; return buf. */
ZEV_CODEC_API void *QZ_BRV_AMREFR_memset(void *buf, int32_t value, int32_t count);
ZEV_CODEC_API void *QZ_BRV_AMREFR_memset1(void *buf, int32_t value, int32_t count);
/* Copy when count is positive (and both pointers non-null); return dst. */
ZEV_CODEC_API void *QZ_BRV_AMREFR_memcpy(void *dst, const void *src, int32_t count);
/* The same with overlapping blocks allowed. */
ZEV_CODEC_API void *QZ_BRV_AMREFR_memmove(void *dst, const void *src, int32_t count);
/* Text length, copy and append; a null text counts as empty and a null destination is left
 * alone. */
ZEV_CODEC_API int32_t QZ_BRV_AMREFR_strlen(const char *text);
ZEV_CODEC_API char *QZ_BRV_AMREFR_strcpy(char *dst, const char *src);
ZEV_CODEC_API char *QZ_BRV_AMREFR_strcat(char *dst, const char *src);
/* Copies src into dst only when both are non-null. */
ZEV_CODEC_API char *QZ_BRV_AMREFR_strCpy(char *dst, const char *src);

/* ---- Plug-in adapter ---------------------------------------------------------------------- */

/* Entry function of the AMR narrowband codec plug-in (payload type 109): stores the address of
 * its table through table_out; a null table_out is ignored. */
ZEV_CODEC_API void ZEV_AMR_GetAddr(const _ZEV_CODEC_FUNCS_STRU **table_out);

#ifdef __cplusplus
}
#endif

#endif /* ZEV_AMRNB_H */
