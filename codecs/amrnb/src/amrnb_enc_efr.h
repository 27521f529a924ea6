// The GSM EFR side of the narrowband encoder: the EFR voice activity detector, the EFR transmit
// DTX control with its LSF and code-gain histories, the comfort-noise parameters and the
// recursion of the EFR LP analysis; internal to the codec library.
//
// The detector lives in the encoder's VAD block (word 0 keeps the VAD type) and the transmit
// DTX in the transmit DTX block; both blocks are shared with the AMR variants, so every
// position read from them (the averaging buffers' write positions, the gain-history index) is
// kept inside its array at use. The detector's record holds 32-bit words and is copied in and
// out of its block by bytes; the transmit DTX record is 16-bit words only (its noise seed is a
// pair of words).
#ifndef AMRNB_ENC_EFR_H
#define AMRNB_ENC_EFR_H

#include <cstdint>

#include "amrnb_basic_op.h"
#include "amrnb_dec.h"
#include "amrnb_enc.h"

namespace amrnb {

// Bits of the transmit DTX control word.
enum EfrTxCtrl : int16_t {
  TX_SP_FLAG = 0x0001,
  TX_VAD_FLAG = 0x0002,
  TX_HANGOVER_ACTIVE = 0x0004,
  TX_PREV_HANGOVER_ACTIVE = 0x0008,
  TX_SID_UPDATE = 0x0010,
  TX_USE_OLD_SID = 0x0020,
};

// A pseudo-float: m * 2^(e - 15).
struct Pfloat {
  Word16 e;
  Word16 m;
};

// The detector's constants.
struct EfrVadConst {
  Word32 stat_thresh;
  Word16 e_pth, m_pth;
  Word16 e_plev, m_plev;
  Word16 fac;
  Word16 m_margin;
  Word16 hangconst;
  Word16 thvad_e, thvad_m;
  Word16 oldlag;
};

constexpr int kEfrSacf = 27;  // three frames of 9 averaged autocorrelations
constexpr int kEfrSav0 = 36;  // four frames of 9 averages

struct EfrVadState {
  int16_t vadType;  // kept by the reset
  int16_t pt_sacf;  // word positions in L_sacf and L_sav0
  int16_t pt_sav0;
  int16_t spare;
  int32_t L_sacf[kEfrSacf];
  int32_t L_sav0[kEfrSav0];
  int32_t L_lastdm;
  int16_t thvad_e;
  int16_t thvad_m;
  int16_t rvad[9];
  int16_t normrvad;
  int16_t adaptcount;
  int16_t burstcount;
  int16_t hangcount;
  int16_t oldlagcount;
  int16_t veryoldlagcount;
  int16_t oldlag;
  int16_t ptch;
};
static_assert(sizeof(EfrVadState) <= kVadWords * sizeof(int16_t), "EFR VAD exceeds its block");

constexpr int kEfrSidWords = 6;  // the five LSF indices and the last code-gain index

struct EfrTxDtxState {
  int16_t txdtx_ctrl;
  int16_t txdtx_hangover;
  int16_t txdtx_N_elapsed;
  int16_t buf_p_tx;                       // write position in gain_code_old_tx
  int16_t L_pn_seed_tx[2];                // high word, low word
  int16_t lsf_old_tx[kEfrHangover * kM];  // newest first
  int16_t gain_code_old_tx[kEfrGainHist];
  int16_t lsf_p_CN[kM];
  int16_t gcode0_CN;
  int16_t CN_excitation_gain;
  int16_t old_CN_mem_tx[kEfrSidWords];
};
static_assert(sizeof(EfrTxDtxState) <= kTxDtxWords * sizeof(int16_t),
              "EFR transmit DTX exceeds its block");
static_assert(alignof(EfrTxDtxState) == alignof(int16_t), "EFR transmit DTX is 16-bit words");

inline EfrTxDtxState* EfrTxDtxOf(int16_t* dtxWords) {
  return reinterpret_cast<EfrTxDtxState*>(dtxWords);
}
Word32 EfrSeed(const EfrTxDtxState* st);
void SetEfrSeed(EfrTxDtxState* st, Word32 seed);

// The detector's record from its block and back.
void LoadEfrVad(const int16_t* vadWords, EfrVadState* st);
void StoreEfrVad(const EfrVadState* st, int16_t* vadWords);

}  // namespace amrnb

extern const amrnb::EfrVadConst AG_SC_ef_vadcnst;

// ---- Voice activity detector ----------------------------------------------------------------
void QZ_BRV_AMREFR_ef_vad_reset(amrnb::EfrVadState* st, const amrnb::EfrVadConst* c);
// rShifted: r[0..8] with each high half shifted right by 3; r: the lag-windowed r[0..8];
// acf0: the frame energy; scale: the averaging shift. Returns the VAD flag.
Word16 QZ_BRV_AMREFR_ef_vad_computation(amrnb::EfrVadState* st, const amrnb::EfrVadConst* c,
                                        const Word32 rShifted[], const Word32 r[],
                                        amrnb::Pfloat acf0, Word16 scale, Word16 tone);
void QZ_BRV_AMREFR_ef_energy_computation(const Word32 rShifted[], const Word16 rvad[],
                                         Word16 normrvad, amrnb::Pfloat acf0, amrnb::Pfloat* pvad);
void QZ_BRV_AMREFR_ef_acf_averaging(amrnb::EfrVadState* st, const Word32 r[], Word16 scale,
                                    Word32 L_av0[], Word32 L_av1[]);
void QZ_BRV_AMREFR_ef_predictor_values(const Word32 L_av1[], Word16 rav1[], Word16* scal_rav1);
void QZ_BRV_AMREFR_ef_schur_recursion(const Word32 L_av1[], Word16 vpar[]);
void QZ_BRV_AMREFR_ef_step_up8(const Word16 vpar[], Word16 aav1[]);
void QZ_BRV_AMREFR_ef_step_up2(const Word16 vpar[], Word16 aav1[]);
void QZ_BRV_AMREFR_ef_compute_rav1(const Word16 aav1[], Word16 rav1[], Word16* scal_rav1);
Word16 QZ_BRV_AMREFR_ef_spectral_comparison(const amrnb::EfrVadConst* c, const Word16 rav1[],
                                            Word16 scal_rav1, const Word32 L_av0[],
                                            amrnb::EfrVadState* st);
Word16 QZ_BRV_AMREFR_ef_tone_detection(const Word16 rc[]);
void QZ_BRV_AMREFR_ef_threshold_adaptation(amrnb::EfrVadState* st, const amrnb::EfrVadConst* c,
                                           Word16 stat, Word16 tone, const Word16 rav1[],
                                           Word16 scal_rav1, amrnb::Pfloat pvad,
                                           amrnb::Pfloat acf0);
Word16 QZ_BRV_AMREFR_ef_vad_decision(Word16 pvad_e, Word16 pvad_m, Word16 thvad_e, Word16 thvad_m);
Word16 QZ_BRV_AMREFR_ef_vad_hangover(const amrnb::EfrVadConst* c, Word16 vvad, Word16* burstcount,
                                     Word16* hangcount);
void QZ_BRV_AMREFR_ef_periodicity_update(amrnb::EfrVadState* st, const Word16 lags[]);

// ---- Transmit DTX -----------------------------------------------------------------------------
void QZ_BRV_AMREFR_ef_ram_reset(amrnb::EfrTxDtxState* st);
void QZ_BRV_AMREFR_ef_Dtx_Tx(amrnb::EfrTxDtxState* st, Word16 vad_flag);
void QZ_BRV_AMREFR_ef_aver_lsf_history(const Word16* hist, const Word16* lsf1, const Word16* lsf2,
                                       Word16* lsf_aver);
Word16 QZ_BRV_AMREFR_ef_compute_CN_excitation_gain(const Word16 res2[]);
Word16 QZ_BRV_AMREFR_ef_aver_gain_code_history(Word16 CN_excitation_gain, const Word16* hist);
// The comfort-noise gain of a subframe (gain out) and its index.
Word16 QZ_BRV_AMREFR_ef_q_gain_code(amrnb::EfrTxDtxState* st, const Word16 code[], Word16* gain,
                                    Word16 txdtx_ctrl, Word16 i_subfr);
// Saves the SID words of an update, writes the saved ones back when the old SID is reused.
void QZ_BRV_AMREFR_ef_CN_encode(Word16 prm[], amrnb::EfrTxDtxState* st);
// The LP recursion of EFR frames: GSM 06.60's, which updates the coefficients by halves (see
// amrnb_enc_lpc.cpp); the same fall-back as the AMR one.
void QZ_BRV_AMREFR_ef_Levinson(Word16* old_A, const Word32 r[], Word16 a[], Word16 rc[]);

#endif  // AMRNB_ENC_EFR_H
