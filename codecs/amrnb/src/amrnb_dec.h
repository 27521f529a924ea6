// The narrowband speech decoder: its state block and the routines of the frame, internal to the
// codec library (the tests reach them through this header).
//
// The state is one pointer-free record of at most QZ_BRV_AMRDEC_STATE_SIZE bytes: a byte copy
// of it is the whole instance. Per-frame scratch (the excitation buffer of the frame, the
// post-filter's synthesis buffer and residual, parameter copies) lives on the stack.
#ifndef AMRNB_DEC_H
#define AMRNB_DEC_H

#include <cstddef>
#include <cstdint>

#include "amrnb_basic_op.h"
#include "zev_amrnb.h"

namespace amrnb {

constexpr int kM = 10;         // LP order
constexpr int kMp1 = 11;       // coefficients per LP filter
constexpr int kFrame = 160;    // samples per frame
constexpr int kSubfr = 40;     // samples per subframe
constexpr int kPitMax = 143;   // longest pitch lag
constexpr int kExcHist = 160;  // excitation history kept between frames

// Modes and the SID layout.
enum Mode : int16_t { MR475, MR515, MR59, MR67, MR74, MR795, MR102, MR122, MRDTX };
// Receive frame types (TS 26.073 numbering).
enum RxType : int16_t {
  RX_SPEECH_GOOD,
  RX_SPEECH_DEGRADED,
  RX_ONSET,
  RX_SPEECH_BAD,
  RX_SID_FIRST,
  RX_SID_UPDATE,
  RX_SID_BAD,
  RX_NO_DATA
};
// Receive DTX states.
enum DtxState : int16_t { SPEECH, DTX, DTX_MUTE };

// Receive DTX and comfort noise.
struct DtxDecState {
  int32_t L_pn_seed_rx;
  int16_t since_last_sid;
  int16_t true_sid_period_inv;
  int16_t log_en;
  int16_t old_log_en;
  int16_t lsp[kM];
  int16_t lsp_old[kM];
  int16_t lsf_hist[8 * kM];
  int16_t lsf_hist_ptr;
  int16_t lsf_hist_mean[8 * kM];
  int16_t log_pg_mean;
  int16_t log_en_hist[8];
  int16_t log_en_hist_ptr;
  int16_t log_en_adjust;
  int16_t dtxHangoverCount;
  int16_t decAnaElapsedCount;
  int16_t sid_frame;
  int16_t valid_data;
  int16_t dtxHangoverAdded;
  int16_t dtxGlobalState;
  int16_t data_updated;
};

// Bits of the EFR receive DTX control word.
enum EfrRxCtrl : int16_t {
  RX_SP_FLAG = 0x001,
  RX_UPD_SID_QUANT_MEM = 0x002,
  RX_FIRST_SID_UPDATE = 0x004,
  RX_CONT_SID_UPDATE = 0x008,
  RX_LOST_SID_FRAME = 0x010,
  RX_INVALID_SID_FRAME = 0x020,
  RX_NO_TRANSMISSION = 0x040,
  RX_DTX_MUTING = 0x080,
  RX_PREV_DTX_MUTING = 0x100,
  RX_CNI_BFI = 0x200,
  RX_FIRST_SP_FLAG = 0x400
};
constexpr int kEfrHangover = 7;   // speech frames averaged for the comfort-noise reference
constexpr int kEfrCnPeriod = 24;  // frames over which comfort noise moves to a new SID
constexpr int kEfrGainHist = 28;  // code gains of the last kEfrHangover frames
// The MR122 and EFR parameter layout: the LSF indices, then per subframe the pitch lag, the
// pitch gain, ten pulse words and the code gain index.
constexpr int kEfrLsfWords = 5;
constexpr int kEfrSubfrWords = 13;

// EFR receive DTX and comfort noise. It shares its memory with DtxDecState: the noise seed
// lies first in both, so the own concealment draws from one seed whichever side is active.
struct EfrDtxDecState {
  int32_t L_pn_seed_rx;
  int16_t rxdtx_ctrl;
  int16_t prev_SID_frames_lost;
  int16_t rx_dtx_state;  // 0..kEfrCnPeriod-1: frames since the last SID update
  int16_t rxdtx_N_elapsed;
  int16_t rxdtx_aver_period;
  int16_t lsf_old_CN[kM];
  int16_t lsf_new_CN[kM];
  int16_t lsf_old_rx[kEfrHangover * kM];  // newest first
  int16_t lsf_p_CN[kM];
  int16_t gain_code_old_rx[kEfrGainHist];
  int16_t buf_p_rx;
  int16_t gcode0_CN;
  int16_t gain_code_old_CN;
  int16_t gain_code_new_CN;
  int16_t gain_code_muting_CN;
};

// The own concealment's words (eight, in this order).
struct PlcState {
  int16_t frameLen;
  int16_t lostCount;
  int16_t analysed;
  int16_t shift;
  int16_t lag;
  int16_t periodicity;
  int16_t seed;
  int16_t plcOn;
};

struct DecoderState {
  // The receive DTX of the variant that the last reset chose (AMR or EFR).
  union {
    DtxDecState dtx;
    EfrDtxDecState efrDtx;
  };
  int16_t old_exc[kExcHist];
  int16_t lsp_old[kM];
  int16_t mem_syn[kM];
  int16_t lsp_meanSave[kM];
  // Pitch and frame-erasure variables.
  int16_t sharp;
  int16_t old_T0;
  int16_t prev_bf;
  int16_t prev_pdf;
  int16_t state;
  int16_t excEnergyHist[9];
  int16_t T0_lagBuff;
  int16_t inBackgroundNoise;
  int16_t voicedHangover;
  int16_t ltpGainHistory[9];
  int16_t nodataSeed;
  // Background detector.
  int16_t frameEnergyHist[60];
  int16_t bgHangover;
  // Codebook gain averaging.
  int16_t cbGainHistory[7];
  int16_t hangVar;
  int16_t hangCount;
  // LSF dequantiser.
  int16_t past_r_q[kM];
  int16_t past_lsf_q[kM];
  // Gain concealment.
  int16_t pbuf[5];
  int16_t past_gain_pit;
  int16_t prev_gp;
  int16_t gbuf[5];
  int16_t past_gain_code;
  int16_t prev_gc;
  // Gain predictor.
  int16_t past_qua_en[4];
  int16_t past_qua_en_MR122[4];
  // Phase dispersion.
  int16_t gainMem[5];
  int16_t prevState;
  int16_t prevCbGain;
  int16_t lockFull;
  int16_t onset;
  PlcState plc;
  int16_t efrFrameEnergy;
  // Post-filter: the last kM synthesis samples, the filter memory, pre-emphasis and AGC.
  int16_t pst_syn_hist[kM];
  int16_t mem_syn_pst[kM];
  int16_t mem_pre;
  int16_t agc_past_gain;
  // Output high-pass.
  int16_t y2_hi, y2_lo, y1_hi, y1_lo, x0, x1;
  // Homing and frame memory.
  int16_t reset_flag;
  int16_t reset_flag_old;
  int16_t prev_mode;
  int16_t prev_rx;
  // 1 when a subframe of the last frame saturated in synthesis and was done again with a
  // quarter of the excitation.
  int16_t synthRescaled;
  // Configuration from the parameter record.
  uint8_t homing;
  uint8_t plcMode;
  uint8_t streamFormat;
  uint8_t payloadFormat;
  int32_t bitRate;
};

static_assert(sizeof(DecoderState) <= QZ_BRV_AMRDEC_STATE_SIZE, "decoder state exceeds its block");
static_assert(offsetof(DtxDecState, L_pn_seed_rx) == offsetof(EfrDtxDecState, L_pn_seed_rx),
              "one noise seed for both receive DTX variants");

// log2 of a frame's energy in Q10, less the frame length's share: the level the comfort-noise
// history keeps on both sides of a link.
Word16 FrameLogEnergy(const Word16 frame[kFrame]);

// The SID code of an EFR frame's parameter words as a receiver classifies it by the SID code
// word (GSM 06.81): 2 (valid SID) when at most one code-word bit is 0, 1 (invalid SID) when at
// most 15 are, else 0 (speech). Callers that receive EFR frames without a SID flag put it in
// bits 6-7 of the decoder's frame flags.
Word16 EfrSidCode(const Word16* prm);

}  // namespace amrnb

// Decoder homing frames of the eight modes and, ninth, of GSM EFR (parameters in parameter
// order, first-subframe parameters first).
extern const int16_t* const QZ_BRV_AMREFR_amr_dhf[9];

// ---- Modules ----------------------------------------------------------------------------------
void QZ_BRV_AMREFR_amr_Dec_lag3(Word16 index, Word16 t0_min, Word16 t0_max, Word16 i_subfr,
                                Word16 T0_prev, Word16* T0, Word16* T0_frac, Word16 flag4);
void QZ_BRV_AMREFR_amr_Dec_lag6(Word16 index, Word16 pit_min, Word16 pit_max, Word16 i_subfr,
                                Word16* T0, Word16* T0_frac);
void QZ_BRV_AMREFR_amr_Pred_lt_3or6(Word16 exc[], Word16 T0, Word16 frac, Word16 L_subfr,
                                    Word16 flag3);
void QZ_BRV_AMREFR_amr_decode_2i40_9bits(Word16 subNr, Word16 sign, Word16 index, Word16 cod[]);
void QZ_BRV_AMREFR_amr_decode_2i40_11bits(Word16 sign, Word16 index, Word16 cod[]);
void QZ_BRV_AMREFR_amr_decode_3i40_14bits(Word16 sign, Word16 index, Word16 cod[]);
void QZ_BRV_AMREFR_amr_decode_4i40_17bits(Word16 sign, Word16 index, Word16 cod[]);
void QZ_BRV_AMREFR_amr_dec_8i40_31bits(const Word16 index[], Word16 cod[]);
void QZ_BRV_AMREFR_amr_dec_10i40_35bits(const Word16 index[], Word16 cod[]);
Word16 QZ_BRV_AMREFR_amr_gmed_n(const Word16 ind[], Word16 n);
void QZ_BRV_AMREFR_amr_Reorder_lsf(Word16* lsf, Word16 min_dist, Word16 n);
void QZ_BRV_AMREFR_amr_Lsf_lsp(const Word16 lsf[], Word16 lsp[]);
void QZ_BRV_AMREFR_amr_Lsp_lsf(const Word16 lsp[], Word16 lsf[]);
void QZ_BRV_AMREFR_amr_Get_lsp_pol(const Word16* lsp, Word32* f);
void QZ_BRV_AMREFR_amr_Lsp_Az(const Word16 lsp[], Word16 a[]);
void QZ_BRV_AMREFR_amr_A_Refl(const Word16 a[], Word16 refl[]);
// Quantised LSP interpolation into the four subframe filters (Az: four rows of kMp1).
void QZ_BRV_AMREFR_amr_Int_lpc_1to3(const Word16* lsp_old, const Word16* lsp_new, Word16* Az);
void QZ_BRV_AMREFR_amr_Int_lpc_1and3(const Word16* lsp_old, const Word16* lsp_mid,
                                     const Word16* lsp_new, Word16* Az);
void QZ_BRV_AMREFR_amr_Syn_filt(const Word16 a[], const Word16 x[], Word16 y[], const Word16 mem[]);
Word16 QZ_BRV_AMREFR_amr_Syn_filt_ov(const Word16 a[], const Word16 x[], Word16 y[],
                                     const Word16 mem[]);
void QZ_BRV_AMREFR_amr_Residu(const Word16 a[], const Word16 x[], Word16 y[]);
void QZ_BRV_AMREFR_amr_Weight_Ai(const Word16 a[], const Word16 fac[], Word16 a_exp[]);
Word32 QZ_BRV_AMREFR_amr_energy_new(const Word16 in[]);
void QZ_BRV_AMREFR_amr_agc2(const Word16* sig_in, Word16* sig_out, Word16 efr);
void QZ_BRV_AMREFR_amr_preemphasis(Word16* mem, Word16* signal, Word16 g, Word16 L);
Word16 QZ_BRV_AMREFR_amr_pseudonoise(Word32* shift_reg, Word16 no_bits);
void QZ_BRV_AMREFR_amr_build_CN_code(Word32* seed, Word16 cod[]);
void QZ_BRV_AMREFR_amr_build_CN_param(Word16* seed, Word16 n_param, const Word16 bitno[],
                                      Word16 parm[]);
void QZ_BRV_AMREFR_amr_gc_pred(Word16* past_qua_en, Word16 mode, const Word16* code,
                               Word16* exp_gcode0, Word16* frac_gcode0, Word16* exp_en,
                               Word16* frac_en);
// The code gain memory after a subframe. With plcOn 1 and plcMode 5 or 6, a good frame after
// a bad one is limited by the own rule and prev_gc moves only at subframe 120 (to the smaller
// of the gain and the mean of the frame's four gains); otherwise the standard's update.
void QZ_BRV_AMREFR_amr_ec_gain_code_update(amrnb::DecoderState* st, Word16 bfi, Word16 prev_bf,
                                           Word16* gain, Word16 plcMode, Word16 i_subfr,
                                           Word16 plcOn);
Word16 QZ_BRV_AMREFR_amr_dhf_test(const Word16* prm, const Word16* dhf, Word16 count);

// ---- GSM EFR receive side ----------------------------------------------------------------------
void QZ_BRV_AMREFR_ef_dtx_dec_reset(amrnb::EfrDtxDecState* st);
// Classifies the frame (bad flag, SID code 0..3, time-alignment flag) and updates the control
// word, the lost-SID count, the interpolation state and the averaging counters.
void QZ_BRV_AMREFR_ef_Dtx_Rx(amrnb::EfrDtxDecState* st, Word16 TAF, Word16 bfi, Word16 SID_flag);
// The bad-frame state machine and the receive DTX control of one EFR frame; rxWord holds the
// bad flag in bit 1, the SID code in bits 2-3 and the time-alignment flag in bit 4.
void QZ_BRV_AMREFR_ef_D_Dtxprc(amrnb::DecoderState* st, Word16 bfi, Word16 rxWord);
void QZ_BRV_AMREFR_ef_update_lsf_history(const Word16* lsf1, const Word16* lsf2, Word16* hist);
void QZ_BRV_AMREFR_ef_update_lsf_p_CN(const Word16* hist, Word16* lsf_p_CN);
void QZ_BRV_AMREFR_ef_update_gain_code_history(Word16 gain, Word16* hist, Word16* index);
Word16 QZ_BRV_AMREFR_ef_update_gcode0_CN(const Word16* hist);
Word16 QZ_BRV_AMREFR_ef_pseudonoise(Word32* seed, Word16 bits);
void QZ_BRV_AMREFR_ef_build_CN_code(Word16 cod[], Word32* seed);
// new·f + old·(32768 − f) in Q15 with f the interpolation factor of rx_dtx_state (kept in
// 0..23).
Word16 QZ_BRV_AMREFR_ef_interpolate_CN_param(Word16 oldValue, Word16 newValue, Word16 rx_dtx_state);
void QZ_BRV_AMREFR_ef_interpolate_CN_lsf(const Word16* lsf_old_CN, const Word16* lsf_new_CN,
                                         Word16* lsf, Word16 rx_dtx_state);
// The LSPs of an EFR frame without a usable SID: interpolated between the comfort-noise LSFs
// when nothing was sent, else (a lost or invalid SID) the newest comfort-noise LSFs, with the
// prediction memory cleared.
void QZ_BRV_AMREFR_ef_D_Lsf_Bad_Sid(amrnb::DecoderState* st, Word16* lsp);
// The LP filter of an EFR comfort-noise frame, one for all four subframes, and the new lsp_old.
void QZ_BRV_AMREFR_ef_D_Frame(amrnb::DecoderState* st, Word16* parm, Word16* A_t, Word16 bfi);
// The EFR code gain of a subframe that is not decoded from a good speech frame. A comfort-noise
// frame takes the comfort-noise gain: the SID gains decoded against the predicted gain,
// interpolated by the insertion state (at subframe 0, kept for the others), muted per subframe
// while the control word says so; a bad speech frame is concealed. Sets past_gain_code.
void QZ_BRV_AMREFR_ef_d_gain_code(amrnb::DecoderState* st, Word16 index, Word16* gain_code,
                                  Word16 bfi, Word16 i_subfr);
// The code gain memory after an EFR subframe: a good gain after a bad frame in state 4 is
// limited to prev_gc, good gains become prev_gc, then the standard update.
void QZ_BRV_AMREFR_efr_ec_gain_code_update(amrnb::DecoderState* st, Word16 bfi, Word16 prev_bf,
                                           Word16* gain, Word16 state);

// ---- Frame ------------------------------------------------------------------------------------
// Full frame-level reset; the EFR flag chooses the receive DTX that is reset.
void QZ_BRV_AMREFR_amr_Speech_Decode_Frame_init(amrnb::DecoderState* st, Word16 efr);
// Decoder_amr_reset for MRDTX.
void QZ_BRV_AMREFR_amr_decoder_reset(amrnb::DecoderState* st);
// One frame of parameters to 160 synthesis samples and the four LP filters.
int32_t QZ_BRV_AMREFR_amr_decoder_eplc(amrnb::DecoderState* st, Word16 mode, Word16* parm,
                                       Word16 rxType, Word16 efr, Word16* synth, Word16* A_t,
                                       Word16 plcMode);
void QZ_BRV_AMREFR_amr_Post_Filter(amrnb::DecoderState* st, Word16 mode, Word16* syn,
                                   const Word16* Az_4, Word16 efr);
void QZ_BRV_AMREFR_amr_Post_Process(amrnb::DecoderState* st, Word16* signal);

#endif  // AMRNB_DEC_H
