/* AMR wideband speech codec (16 kHz, 20 ms frames of 320 samples, nine modes from 6.60 to
 * 23.85 kbit/s, DTX with SID frames): the records shared with the plug-in, the encoder and
 * decoder states, the rate check, the frame bytes and the exported helpers of the codec
 * library.
 *
 * Use: the caller owns a handle and a state record for each encoder or decoder, initialises
 * the state once with QZ_BRV_AMRWB_encode_init or QZ_BRV_AMRWB_decode_init and then runs one
 * frame per call. Nothing here allocates, locks or keeps global state; one instance must be
 * used by one thread at a time.
 *
 * Records are laid out in the field order given; integers are in host byte order; pointer
 * fields are pointer-sized on every target, so the records match the 32-bit layout byte for
 * byte on 32-bit ARM. The two states hold no pointer and have one size on every target.
 */
#ifndef ZEV_AMRWB_H
#define ZEV_AMRWB_H

#include <stddef.h>
#include <stdint.h>

#include "zev_codec_plugin.h" /* ZEV_CODEC_API, the export macro of the codec libraries */

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Modes, frame types, request and result bits ----------------------------------------- */

#define QZ_BRV_AMRWB_NUM_MODES 9     /* speech modes 0..8 (6.60 .. 23.85 kbit/s) */
#define QZ_BRV_AMRWB_MODE_SID 9      /* the comfort-noise parameter mode */
#define QZ_BRV_AMRWB_BAD_RATE 0xffff /* CheckRate's answer for a rate outside the table */
#define QZ_BRV_AMRWB_L_FRAME16K 320  /* samples per frame at 16 kHz */
#define QZ_BRV_AMRWB_MAX_FRAME_BYTES 60
#define QZ_BRV_AMRWB_MAX_PRMS 56 /* parameters of the largest mode */

/* TX frame types (encoder) */
#define QZ_BRV_AMRWB_TX_SPEECH 0
#define QZ_BRV_AMRWB_TX_SID_FIRST 1
#define QZ_BRV_AMRWB_TX_SID_UPDATE 2
#define QZ_BRV_AMRWB_TX_NO_DATA 3
/* RX frame types (decoder pipeline) */
#define QZ_BRV_AMRWB_RX_SPEECH_GOOD 0
#define QZ_BRV_AMRWB_RX_SPEECH_DEGRADED 1
#define QZ_BRV_AMRWB_RX_SPEECH_LOST 2
#define QZ_BRV_AMRWB_RX_SPEECH_BAD 3
#define QZ_BRV_AMRWB_RX_SID_FIRST 4
#define QZ_BRV_AMRWB_RX_SID_UPDATE 5
#define QZ_BRV_AMRWB_RX_SID_BAD 6
#define QZ_BRV_AMRWB_RX_NO_DATA 7

/* Bits of the handle's request and result words. */
#define QZ_BRV_AMRWB_REQ_MODE_MASK 0x000f
#define QZ_BRV_AMRWB_REQ_TYPE_SHIFT 4 /* encoder: DTX switch; decoder: RX frame type */
#define QZ_BRV_AMRWB_REQ_NO_HOMING 0x0400
#define QZ_BRV_AMRWB_REQ_SKIP 0x0800
#define QZ_BRV_AMRWB_RES_HOMED 0x0400
#define QZ_BRV_AMRWB_RES_NO_DATA 0x1000
#define QZ_BRV_AMRWB_RES_COMFORT_NOISE 0x2000
#define QZ_BRV_AMRWB_RES_CONCEALED 0x4000

/* ---- Records shared with the plug-in ----------------------------------------------------- */

/* One per encoder or decoder instance; built by the plug-in together with the state. The
 * plug-in's instance record and the codec's handle are this one record under two names. */
typedef struct ZEV_AMRWB_INST_STRU {
  void* state;           /* QZ_BRV_AMRWB_EncState or QZ_BRV_AMRWB_DecState */
  void* input;           /* encoder: 320 samples; decoder: frame bytes */
  void* output;          /* encoder: frame byte buffer (60 bytes); decoder: 320 samples */
  uint16_t request;      /* mode, DTX switch or RX type, skip bits (written per frame) */
  uint16_t result;       /* coded mode, TX type, homing and decoder frame bits */
  int32_t lastFrameType; /* the plug-in's last split frame type; the codec never reads it */
  uint32_t bitRate;      /* the plug-in's settings: the codec reads only dtx */
  uint8_t payloadFormat;
  uint8_t dtx;
} QZ_BRV_AMRWB_Handle;
typedef QZ_BRV_AMRWB_Handle ZEV_AMRWB_INST_STRU;

typedef struct {
  const int16_t* pcm; /* 320 samples at 16 kHz */
  void* reserved0;    /* not read by the codec */
  void* reserved1;
  int32_t bitRate; /* one of the nine rates */
} QZ_BRV_AMRWB_EncInput;

typedef struct {
  uint8_t* buffer;   /* at least 60 bytes */
  int32_t byteCount; /* written */
  int32_t frameType; /* TX frame type, written */
  int32_t bitRate;   /* the rate of the requested mode, written */
} QZ_BRV_AMRWB_EncOutput;

typedef struct {
  const uint8_t* payload; /* frame bytes; not read for class 3 */
  int32_t length;         /* bytes at payload */
  int32_t frameType;      /* frame class 0..7 */
  int32_t bitRate;        /* any value for class 3 */
} QZ_BRV_AMRWB_DecInput;

/* ---- Filter memories (oldest outputs first, then the newest input first) ---------------- */

/* Second-order high-pass memory: y[n-2], y[n-1] as double-precision words (hi x 65536 +
 * lo x 2), then x[n-1], x[n-2]. */
typedef struct {
  int32_t y2;
  int32_t y1;
  int16_t x1;
  int16_t x2;
} QZ_BRV_AMRWB_HpMem;

/* Third-order high-pass memory of the weighted speech: y[n-3], y[n-2], y[n-1], then x[n-1],
 * x[n-2], x[n-3]. */
typedef struct {
  int32_t y3;
  int32_t y2;
  int32_t y1;
  int16_t x1;
  int16_t x2;
  int16_t x3;
} QZ_BRV_AMRWB_HpWspMem;

/* Memory of the 12.8 kHz synthesis: the 50 Hz high-pass, the de-emphasis output and the 16
 * past synthesis samples (high part in the upper half, low part in the lower half). */
typedef struct {
  QZ_BRV_AMRWB_HpMem hp50;
  int16_t deemph;
  int32_t syn[16];
} QZ_BRV_AMRWB_SynthMem;

/* ---- Voice activity detector and DTX states ---------------------------------------------- */

typedef struct {
  int16_t bckr_est[12];
  int16_t ave_level[12];
  int16_t old_level[12];
  int16_t sub_level[12];
  int16_t a_data5[5][2];
  int16_t a_data3[6];
  int16_t burst_count;
  int16_t hang_count;
  int16_t stat_count;
  int16_t vadreg;
  int16_t tone_flag;
  int16_t sp_est_cnt;
  int16_t sp_max;
  int16_t sp_max_cnt;
  int16_t speech_level;
  int32_t prev_pow_sum;
} QZ_BRV_AMRWB_VadState;

typedef struct {
  int16_t isf_hist[8 * 16];
  int16_t log_en_hist[8];
  int16_t hist_ptr;
  int16_t log_en_index;
  int16_t cng_seed;
  int16_t dtxHangoverCount;
  int16_t decAnaElapsedCount;
  int32_t D[28];
  int32_t sumD[8];
} QZ_BRV_AMRWB_DtxEncState;

typedef struct {
  int16_t since_last_sid;
  int16_t true_sid_period_inv;
  int16_t log_en;
  int16_t old_log_en;
  int16_t level;
  int16_t isf[16];
  int16_t isf_old[16];
  int16_t cng_seed;
  int16_t isf_hist[8 * 16];
  int16_t log_en_hist[8];
  int16_t hist_ptr;
  int16_t dtxHangoverCount;
  int16_t decAnaElapsedCount;
  int16_t sid_frame;
  int16_t valid_data;
  int16_t dtxHangoverAdded;
  int16_t dtxGlobalState; /* 0 speech, 1 comfort noise, 2 muted comfort noise */
  int16_t data_updated;
  int16_t dither_seed;
  int16_t CN_dith;
  int16_t since_last_vad;
} QZ_BRV_AMRWB_DtxDecState;

/* ---- Encoder and decoder states ---------------------------------------------------------- */

typedef struct {
  int16_t ispold[16];
  int16_t ispold_q[16];
  int16_t past_isfq[16];
  int16_t mem_syn[16];
  int16_t isfold[16];
  int16_t mem_oversamp[24]; /* not used by the encoder */
  int16_t mem_syn_hf[16];
  int16_t old_speech[128];
  int16_t old_exc[248];
  int16_t qua_gain[4];
  int16_t mem_decim[30];
  int16_t tilt_code;
  int16_t first_frame;
  int16_t old_ol_lag[5];
  int16_t Q_old;
  int16_t mem_wsp;
  int16_t mem_preemph;
  int16_t mem_hf[30];
  int32_t L_gc_thres;
  int16_t mem_hf2[30];
  int16_t mem_w0;
  int16_t prev_ft;
  int16_t mem_levinson[18];
  int16_t gp_clip[2];
  QZ_BRV_AMRWB_SynthMem synth_mem;
  int16_t seed2;
  QZ_BRV_AMRWB_HpMem mem_hp400;
  QZ_BRV_AMRWB_DtxEncState dtx_encSt;
  int16_t Q_max[2];
  int16_t old_wsp[115];
  int16_t old_wsp_shift;
  int16_t old_hp_wsp[243];
  int16_t ol_gain;
  int16_t ada_w;
  int16_t ol_wght_flg;
  int16_t old_T0_med;
  int16_t vad_hist;
  int16_t mem_decim2[3];
  int16_t gain_alpha;
  QZ_BRV_AMRWB_VadState vadSt;
  QZ_BRV_AMRWB_HpMem mem_sig_in;
  int16_t sid_update_counter;
  int16_t sid_handover_debt;
  QZ_BRV_AMRWB_HpWspMem hp_wsp_mem;
  int16_t old_wsp_max;
} QZ_BRV_AMRWB_EncState;

typedef struct {
  int16_t tilt_code;
  int16_t Q_old;
  int32_t L_gc_thres;
  int16_t mem_hf[30];
  int16_t state_bfh;
  int16_t vad_hist;
  int16_t mem_hf3[30];
  int16_t prev_bfi;
  int16_t prev_mode;
  int16_t lag_hist[5];
  int16_t first_frame;
  int16_t seed;
  int16_t seed3;
  int16_t disp_mem[8];
  int16_t Qsubfr[4];
  int16_t ispold[16];
  int16_t isfold[16];
  int16_t isf_buf[3 * 16];
  int16_t past_isfq[16];
  int16_t mem_oversamp[24];
  int16_t mem_syn_hf[20];
  QZ_BRV_AMRWB_DtxDecState dtx_decSt;
  int16_t old_T0;
  int16_t old_T0_frac;
  QZ_BRV_AMRWB_SynthMem synth_mem;
  int16_t seed2;
  QZ_BRV_AMRWB_HpMem mem_hp400;
  int16_t old_exc[248];
  int16_t dec_gain[22];
  int16_t reset_flag;
  int16_t reset_flag_old;
} QZ_BRV_AMRWB_DecState;

/* The layouts the plug-in and the codec share; the states are pointer-free. */
#ifdef __cplusplus
#define ZEV_AMRWB_ASSERT static_assert
#elif defined(__GNUC__)
#define ZEV_AMRWB_ASSERT __extension__ _Static_assert /* quiet under -pedantic before C11 */
#else
#define ZEV_AMRWB_ASSERT _Static_assert
#endif
ZEV_AMRWB_ASSERT(sizeof(QZ_BRV_AMRWB_EncState) == 2704, "encoder state layout");
ZEV_AMRWB_ASSERT(offsetof(QZ_BRV_AMRWB_EncState, L_gc_thres) == 1140, "encoder state layout");
ZEV_AMRWB_ASSERT(offsetof(QZ_BRV_AMRWB_EncState, dtx_encSt) == 1344, "encoder state layout");
ZEV_AMRWB_ASSERT(offsetof(QZ_BRV_AMRWB_EncState, vadSt) == 2512, "encoder state layout");
ZEV_AMRWB_ASSERT(offsetof(QZ_BRV_AMRWB_EncState, old_wsp_max) == 2700, "encoder state layout");
ZEV_AMRWB_ASSERT(sizeof(QZ_BRV_AMRWB_DecState) == 1472, "decoder state layout");
ZEV_AMRWB_ASSERT(offsetof(QZ_BRV_AMRWB_DecState, dtx_decSt) == 456, "decoder state layout");
ZEV_AMRWB_ASSERT(offsetof(QZ_BRV_AMRWB_DecState, synth_mem) == 832, "decoder state layout");
ZEV_AMRWB_ASSERT(offsetof(QZ_BRV_AMRWB_DecState, reset_flag_old) == 1470, "decoder state layout");
ZEV_AMRWB_ASSERT(sizeof(QZ_BRV_AMRWB_VadState) == 152, "VAD state layout");
ZEV_AMRWB_ASSERT(sizeof(QZ_BRV_AMRWB_DtxEncState) == 428, "DTX state layout");
ZEV_AMRWB_ASSERT(sizeof(QZ_BRV_AMRWB_DtxDecState) == 370, "DTX state layout");
ZEV_AMRWB_ASSERT(sizeof(QZ_BRV_AMRWB_SynthMem) == 80, "synthesis memory layout");
/* The handle: three pointers, then the words the plug-in and the codec both address. */
ZEV_AMRWB_ASSERT(offsetof(QZ_BRV_AMRWB_Handle, request) == 3 * sizeof(void*), "handle layout");
ZEV_AMRWB_ASSERT(offsetof(QZ_BRV_AMRWB_Handle, result) == 3 * sizeof(void*) + 2, "handle layout");
ZEV_AMRWB_ASSERT(offsetof(QZ_BRV_AMRWB_Handle, lastFrameType) == 3 * sizeof(void*) + 4,
                 "handle layout");
ZEV_AMRWB_ASSERT(offsetof(QZ_BRV_AMRWB_Handle, bitRate) == 3 * sizeof(void*) + 8, "handle layout");
ZEV_AMRWB_ASSERT(offsetof(QZ_BRV_AMRWB_Handle, payloadFormat) == 3 * sizeof(void*) + 12,
                 "handle layout");
ZEV_AMRWB_ASSERT(offsetof(QZ_BRV_AMRWB_Handle, dtx) == 3 * sizeof(void*) + 13, "handle layout");
ZEV_AMRWB_ASSERT(offsetof(QZ_BRV_AMRWB_EncInput, bitRate) == 3 * sizeof(void*), "record layout");
ZEV_AMRWB_ASSERT(offsetof(QZ_BRV_AMRWB_EncOutput, bitRate) == sizeof(void*) + 8, "record layout");
ZEV_AMRWB_ASSERT(offsetof(QZ_BRV_AMRWB_DecInput, bitRate) == sizeof(void*) + 8, "record layout");
#undef ZEV_AMRWB_ASSERT

/* ---- Exported functions ------------------------------------------------------------------ */

/* The mode 0..8 of one of the nine bit rates, QZ_BRV_AMRWB_BAD_RATE for any other value. */
ZEV_CODEC_API uint32_t QZ_BRV_ARM_AMRWB_CheckRate_AMRWB(int32_t bitRate);
ZEV_CODEC_API uint32_t QZ_BRV_ARM_AMRWB_CheckRate_AMRWB1(int32_t bitRate);

/* Packs the parameters of one frame of mode 0..9 into frame bytes, most significant bit
 * first; a mode above 9 writes nothing. */
ZEV_CODEC_API void QZ_BRV_ARM_AMRWB_amrPackBits(const int16_t* prms, uint8_t* bytes, int16_t mode);
/* Reads count (0..32) bits at *cursor, bit offset *bitOffset (0..7), and advances both. */
ZEV_CODEC_API uint32_t QZ_BRV_ARM_AMRWB_amrExtractBits(const uint8_t** cursor, int16_t* bitOffset,
                                                       int16_t count);

/* Encodes the 320 samples at in->pcm (read only) into the frame bytes at out->buffer (at least
 * 60 bytes) at the rate in->bitRate, with DTX when the low four bits of the handle's dtx are not
 * zero. Writes the byte count (the mode's frame bytes for speech, 5 otherwise), the TX frame
 * type and the requested rate into *out. Returns 0, or -1 for a null handle, state, record or
 * buffer or a rate outside the table; nothing is touched then. */
ZEV_CODEC_API int32_t QZ_BRV_ARM_AMRWB_code_main(QZ_BRV_AMRWB_Handle* h,
                                                 const QZ_BRV_AMRWB_EncInput* in,
                                                 QZ_BRV_AMRWB_EncOutput* out);

/* Decodes one frame into the 320 samples at *out. Returns 0, or -1 for a null handle, state,
 * record or buffer, a frame class above 7 (as unsigned), or a rate outside the table with a
 * class other than 3 (no data). A payload shorter than its class needs (the mode's frame bytes
 * for classes 0, 4 and 6; 5 bytes for classes 1, 2 and 7) is not read: the frame is decoded as
 * speech lost or SID bad. */
ZEV_CODEC_API int32_t QZ_BRV_ARM_AMRWB_decoder_main(QZ_BRV_AMRWB_Handle* h,
                                                    const QZ_BRV_AMRWB_DecInput* in, int16_t** out);

ZEV_CODEC_API void QZ_BRV_AMRWB_encode_init(QZ_BRV_AMRWB_EncState* st);
ZEV_CODEC_API void QZ_BRV_AMRWB_encode_reset(QZ_BRV_AMRWB_EncState* st);
ZEV_CODEC_API void QZ_BRV_AMRWB_encode_rset(QZ_BRV_AMRWB_EncState* st);
ZEV_CODEC_API void QZ_BRV_AMRWB_decode_init(QZ_BRV_AMRWB_DecState* st);
ZEV_CODEC_API void QZ_BRV_AMRWB_decode_reset(QZ_BRV_AMRWB_DecState* st);
ZEV_CODEC_API void QZ_BRV_AMRWB_decode_rset(QZ_BRV_AMRWB_DecState* st);
ZEV_CODEC_API void QZ_BRV_AMRWB_dtx_enc_reset(QZ_BRV_AMRWB_DtxEncState* st);
ZEV_CODEC_API void QZ_BRV_AMRWB_dtx_dec_reset(QZ_BRV_AMRWB_DtxDecState* st);
ZEV_CODEC_API void QZ_BRV_AMRWB_wb_vad_reset(QZ_BRV_AMRWB_VadState* st);

/* 1 when all 320 samples equal 0x0008 (the encoder homing frame), else 0. */
ZEV_CODEC_API int16_t QZ_BRV_AMRWB_encoder_homing_frame_test(const int16_t* input);

/* Normalised dot product, summed in order from 1: the result is the sum shifted left by its
 * normalisation, *exp = 30 - that shift. */
ZEV_CODEC_API int32_t QZ_BRV_AMRWB_Dot_product12_2(const int16_t* x, const int16_t* y, int16_t lg,
                                                   int16_t* exp);

/* Memory and string routines of the codec. Counts of 0 or below do nothing. */
ZEV_CODEC_API void* QZ_BRV_AMRWB_memset(void* buf, int32_t value, int32_t count);
ZEV_CODEC_API void QZ_BRV_AMRWB_memset_zero(void* buf, int16_t count);
ZEV_CODEC_API void QZ_BRV_AMRWB_Set_zero(int16_t* words, int16_t count);
ZEV_CODEC_API void QZ_BRV_AMRWB_Copy(const int16_t* src, int16_t* dst, int16_t count);
ZEV_CODEC_API void* QZ_BRV_AMRWB_memcpy(void* dst, const void* src, int32_t count);
ZEV_CODEC_API void* QZ_BRV_AMRWB_memcpy_from_const(void* dst, const void* src, int32_t count);
ZEV_CODEC_API void* QZ_BRV_AMRWB_memmove(void* dst, const void* src, int32_t count);
ZEV_CODEC_API int32_t QZ_BRV_AMRWB_strlen(const char* text);
ZEV_CODEC_API char* QZ_BRV_AMRWB_strcpy(char* dst, const char* src);
ZEV_CODEC_API char* QZ_BRV_AMRWB_strcat(char* dst, const char* src);

/* ---- Plug-in adapter ---------------------------------------------------------------------- */

/* Entry function of the AMR wideband codec plug-in (payload type 110): stores the address of its
 * table through table_out; a null table_out is ignored. */
ZEV_CODEC_API void ZEV_AMRWB_GetAddr(const _ZEV_CODEC_FUNCS_STRU** table_out);

#ifdef __cplusplus
}
#endif

#endif /* ZEV_AMRWB_H */
