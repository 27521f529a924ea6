// The encoder frame: LP analysis and LSP quantisation of the frame, weighted speech and
// open-loop pitch, the subframe loop (target, closed-loop pitch, codebook, gains, memory
// update), the homing reset and the frame-level entry, as TS 26.073 codes a frame.
#include <cstring>

#include "amrnb_enc.h"
#include "amrnb_enc_dtx.h"
#include "amrnb_enc_efr.h"
#include "amrnb_vad_enh.h"
#include "amrnb_enc_tables.h"
#include "amrnb_tables.h"

using namespace zev_bop;
using amrnb::EncoderState;
using amrnb::kFrame;
using amrnb::kM;
using amrnb::kMp1;
using amrnb::kOldExc;
using amrnb::kPitMax;
using amrnb::kSubfr;

namespace {

constexpr int kNext = 40;  // look-ahead
constexpr int kBitsOfMode[8] = {95, 103, 118, 134, 148, 159, 204, 244};
constexpr int32_t kBitRates[8] = {4750, 5150, 5900, 6700, 7400, 7950, 10200, 12200};

// Target signal, impulse response and LP residual of a subframe.
void QZ_BRV_AMREFR_amr_subframePreProc(Word16 mode, const Word16* A, const Word16* Aq,
                                       const Word16* speech, const Word16* mem_err,
                                       const Word16* mem_w0, Word16* exc, Word16* h1, Word16* xn,
                                       Word16* res2) {
  const Word16* g1 = (mode == amrnb::MR122 || mode == amrnb::MR102) ? QZ_BRV_AMREFR_amr_gamma1_12k2
                                                                    : QZ_BRV_AMREFR_amr_gamma1;
  Word16 Ap1[kMp1], Ap2[kMp1];
  QZ_BRV_AMREFR_amr_Weight_Ai(A, g1, Ap1);
  QZ_BRV_AMREFR_amr_Weight_Ai(A, QZ_BRV_AMREFR_amr_gamma2, Ap2);
  // Impulse response of the weighted synthesis filter: Ap1 (zero padded) through 1/Aq, 1/Ap2.
  Word16 ai_zero[kSubfr] = {};
  const Word16 zero[kM] = {};
  std::memcpy(ai_zero, Ap1, sizeof(Ap1));
  QZ_BRV_AMREFR_amr_Syn_filt(Aq, ai_zero, h1, zero);
  QZ_BRV_AMREFR_amr_Syn_filt(Ap2, h1, h1, zero);
  // LP residual, the error signal and the target.
  QZ_BRV_AMREFR_amr_Residu(Aq, speech, res2);
  std::memcpy(exc, res2, kSubfr * sizeof(Word16));
  Word16 error[kM + kSubfr];
  std::memcpy(error, mem_err, kM * sizeof(Word16));
  QZ_BRV_AMREFR_amr_Syn_filt(Aq, exc, &error[kM], mem_err);
  QZ_BRV_AMREFR_amr_Residu(Ap1, &error[kM], xn);
  QZ_BRV_AMREFR_amr_Syn_filt(Ap2, xn, xn, mem_w0);
}

// The gains of a subframe into the parameters from position n; returns the next position.
// MR475 reserves its joint word in the even subframe and fills it in the odd one, which also
// gives the even subframe's gains.
Word16 QZ_BRV_AMREFR_amr_gainQuant(EncoderState* st, Word16 mode, const Word16* res,
                                   const Word16* exc, const Word16* code, const Word16* xn,
                                   const Word16* xn2, const Word16* y1, const Word16* y2,
                                   const Word16* g_coeff, Word16 evenSubfr, Word16 gp_limit,
                                   Word16* sf0_gain_pit, Word16* sf0_gain_cod, Word16* gain_pit,
                                   Word16* gain_cod, Word16* prm, Word16 n, Word16 efr) {
  amrnb::GainQuantState& g = st->gain;
  Word16 exp_gcode0, frac_gcode0, exp_en, frac_en, qua_ener_MR122, qua_ener;
  Word16 frac_coeff[5], exp_coeff[5], cod_gain_frac, cod_gain_exp;
  if (mode == amrnb::MR475) {
    if (evenSubfr) {
      g.gain_idx_pos = n++;
      std::memcpy(g.predUnq, g.pred, sizeof(g.pred));
      QZ_BRV_AMREFR_amr_gc_pred(g.predUnq, mode, code, &g.sf0_exp_gcode0, &g.sf0_frac_gcode0,
                                &exp_en, &frac_en);
      QZ_BRV_AMREFR_amr_calc_filt_energies(mode, xn, xn2, y1, y2, g_coeff, g.sf0_frac_coeff,
                                           g.sf0_exp_coeff, &cod_gain_frac, &cod_gain_exp);
      *gain_cod = shl(cod_gain_frac, add(cod_gain_exp, 1));
      QZ_BRV_AMREFR_amr_calc_target_energy(xn, &g.sf0_exp_target_en, &g.sf0_frac_target_en);
      QZ_BRV_AMREFR_amr_MR475_update_unq_pred(g.predUnq, g.sf0_exp_gcode0, g.sf0_frac_gcode0,
                                              cod_gain_exp, cod_gain_frac);
    } else {
      QZ_BRV_AMREFR_amr_gc_pred(g.predUnq, mode, code, &exp_gcode0, &frac_gcode0, &exp_en,
                                &frac_en);
      QZ_BRV_AMREFR_amr_calc_filt_energies(mode, xn, xn2, y1, y2, g_coeff, frac_coeff, exp_coeff,
                                           &cod_gain_frac, &cod_gain_exp);
      QZ_BRV_AMREFR_amr_calc_target_energy(xn, &exp_en, &frac_en);
      prm[g.gain_idx_pos] = QZ_BRV_AMREFR_amr_MR475_gain_quant(
          g.pred, g.sf0_exp_gcode0, g.sf0_frac_gcode0, g.sf0_exp_coeff, g.sf0_frac_coeff,
          g.sf0_exp_target_en, g.sf0_frac_target_en, code, exp_gcode0, frac_gcode0, exp_coeff,
          frac_coeff, exp_en, frac_en, gp_limit, sf0_gain_pit, sf0_gain_cod, gain_pit, gain_cod);
    }
    return n;
  }
  QZ_BRV_AMREFR_amr_gc_pred(g.pred, mode, code, &exp_gcode0, &frac_gcode0, &exp_en, &frac_en);
  if (mode == amrnb::MR122) {
    // The codebook gain alone against its prediction: Q1 in AMR frames, Q0 in EFR frames,
    // whose gains also enter the comfort-noise reference.
    *gain_cod = QZ_BRV_AMREFR_amr_G_code(xn2, y2);
    if (efr == 0) *gain_cod = shl(*gain_cod, 1);
    prm[n++] = QZ_BRV_AMREFR_amr_q_gain_code(mode, exp_gcode0, frac_gcode0, efr, gain_cod,
                                             &qua_ener_MR122, &qua_ener);
    if (efr != 0) {
      amrnb::EfrTxDtxState* dtx = amrnb::EfrTxDtxOf(st->txDtx);
      QZ_BRV_AMREFR_ef_update_gain_code_history(*gain_cod, dtx->gain_code_old_tx, &dtx->buf_p_tx);
    }
  } else {
    QZ_BRV_AMREFR_amr_calc_filt_energies(mode, xn, xn2, y1, y2, g_coeff, frac_coeff, exp_coeff,
                                         &cod_gain_frac, &cod_gain_exp);
    if (mode == amrnb::MR795) {
      n += QZ_BRV_AMREFR_amr_MR795_gain_quant(&g, res, exc, code, frac_coeff, exp_coeff, exp_en,
                                              frac_en, exp_gcode0, frac_gcode0, cod_gain_frac,
                                              cod_gain_exp, gp_limit, gain_pit, gain_cod,
                                              &qua_ener_MR122, &qua_ener, &prm[n]);
    } else {
      prm[n++] =
          QZ_BRV_AMREFR_amr_Qua_gain(mode, exp_gcode0, frac_gcode0, frac_coeff, exp_coeff, gp_limit,
                                     gain_pit, gain_cod, &qua_ener_MR122, &qua_ener);
    }
  }
  QZ_BRV_AMREFR_amr_gc_pred_update(g.pred, qua_ener_MR122, qua_ener);
  return n;
}

}  // namespace

namespace {

// LP analysis: row 3 of A_t, and row 1 in MR122 (two analyses; the enhanced second one is the
// end-of-frame analysis of the other modes).
Word16 Lpc(Word16* old_A, Word16 mode, const Word16* window, const Word16* window12k2, Word16* A_t,
           Word32* r, Word16* rc, bool enhanced, Word16 efr) {
  auto levinson = efr != 0 ? QZ_BRV_AMREFR_ef_Levinson : QZ_BRV_AMREFR_amr_Levinson;
  if (mode == amrnb::MR122) {
    QZ_BRV_AMREFR_amr_Autocorr(window12k2, kM, r, QZ_BRV_AMREFR_amr_window_160_80);
    QZ_BRV_AMREFR_amr_Lag_window(kM, r);
    levinson(old_A, r, &A_t[kMp1], rc);
  }
  Word16 scaling;
  if (mode != amrnb::MR122 || enhanced) {
    scaling = QZ_BRV_AMREFR_amr_Autocorr(mode == amrnb::MR122 ? window12k2 + kNext : window, kM, r,
                                         QZ_BRV_AMREFR_amr_window_200_40);
  } else {
    scaling = QZ_BRV_AMREFR_amr_Autocorr(window12k2, kM, r, QZ_BRV_AMREFR_amr_window_232_8);
  }
  QZ_BRV_AMREFR_amr_Lag_window(kM, r);
  levinson(old_A, r, &A_t[3 * kMp1], rc);
  return scaling;
}

}  // namespace

Word16 QZ_BRV_AMREFR_amr_lpc(Word16* old_A, Word16 mode, const Word16* window,
                             const Word16* window12k2, Word16* A_t, Word16 efr, Word32* r,
                             Word16* rc) {
  return Lpc(old_A, mode, window, window12k2, A_t, r, rc, false, efr);
}

Word16 QZ_BRV_AMREFR_amr_lpc_enHance(Word16* old_A, Word16 mode, const Word16* window,
                                     const Word16* window12k2, Word16* A_t, Word16 efr, Word32* r,
                                     Word16* rc) {
  return Lpc(old_A, mode, window, window12k2, A_t, r, rc, true, efr);
}

void QZ_BRV_AMREFR_amr_subframePostProc(const Word16* speech, Word16 mode, Word16 i_subfr,
                                        Word16 gain_pit, Word16 gain_code, Word16 efr,
                                        const Word16* Aq, Word16 synth[], const Word16 xn[],
                                        const Word16 code[], const Word16 y1[], const Word16 y2[],
                                        Word16* mem_syn, Word16* mem_err, Word16* mem_w0,
                                        Word16* exc, Word16* sharp) {
  Word16 pitch_fac = gain_pit, tempShift = 1, kShift = 2;
  if (mode == amrnb::MR122) {
    if (efr) {
      pitch_fac = shr(gain_pit, 2);
      tempShift = 3;
      kShift = 5;
    } else {
      pitch_fac = shr(gain_pit, 1);
      tempShift = 2;
      kShift = 4;
    }
  }
  *sharp = gain_pit < amrnb::kSharpMax ? gain_pit : amrnb::kSharpMax;
  for (int i = 0; i < kSubfr; i++) {
    Word32 L_temp = L_mult(exc[i + i_subfr], pitch_fac);
    L_temp = L_mac(L_temp, code[i], gain_code);
    L_temp = L_shl(L_temp, tempShift);
    exc[i + i_subfr] = round_h(L_temp);
  }
  QZ_BRV_AMREFR_amr_Syn_filt(Aq, &exc[i_subfr], &synth[i_subfr], mem_syn);
  std::memcpy(mem_syn, &synth[i_subfr + kSubfr - kM], kM * sizeof(Word16));
  for (int i = kSubfr - kM, j = 0; i < kSubfr; i++, j++) {
    mem_err[j] = sub(speech[i_subfr + i], synth[i_subfr + i]);
    const Word16 temp = extract_h(L_shl(L_mult(y1[i], gain_pit), 1));
    const Word16 k = extract_h(L_shl(L_mult(y2[i], gain_code), kShift));
    mem_w0[j] = sub(xn[i], add(temp, k));
  }
}

void QZ_BRV_AMREFR_amr_Encode_init(EncoderState* st, Word16 vadType, Word16 efr) {
  (void)vadType;  // the configured type is read from the settings
  // The settings survive the reset.
  const uint8_t dtx = st->dtx, homing = st->homing, enhance = st->enhance;
  const uint8_t streamFormat = st->streamFormat, type = st->vadType;
  const uint8_t preProcess = st->preProcess, payloadFormat = st->payloadFormat;
  const int32_t mode = st->mode;
  std::memset(st, 0, sizeof(*st));
  st->dtx = dtx;
  st->homing = homing;
  st->enhance = enhance;
  st->streamFormat = streamFormat;
  st->vadType = type;
  st->preProcess = preProcess;
  st->payloadFormat = payloadFormat;
  st->mode = mode;

  for (int i = 0; i < 5; i++) st->old_lags[i] = 40;
  st->old_A[0] = 4096;
  std::memcpy(st->lsp_old, QZ_BRV_AMREFR_amr_lsp_init_data, sizeof(st->lsp_old));
  std::memcpy(st->lsp_old_q, QZ_BRV_AMREFR_amr_lsp_init_data, sizeof(st->lsp_old_q));
  for (int i = 0; i < 4; i++) {
    st->gain.pred[i] = st->gain.predUnq[i] = -14336;
    st->gain.pred[4 + i] = st->gain.predUnq[4 + i] = -2381;
  }
  st->old_T0_med = 40;
  if (efr != 0) {
    if (type == 1) {
      amrnb::EfrVadState vad;
      amrnb::LoadEfrVad(st->vad, &vad);
      QZ_BRV_AMREFR_ef_vad_reset(&vad, &AG_SC_ef_vadcnst);
      amrnb::StoreEfrVad(&vad, st->vad);
    } else {
      QZ_BRV_AMREFR_amr_evad_reset(st->vad);
    }
    QZ_BRV_AMREFR_ef_ram_reset(amrnb::EfrTxDtxOf(st->txDtx));
  } else {
    amrnb::ResetVadAndTxDtx(st);
  }
  st->vad[0] = type;
}

namespace {

// The EFR detector and DTX control on the frame's LP analysis (DTX on); returns the control word.
Word16 EfrVadAndDtx(EncoderState* st, const Word16* newSpeech, const Word32 r[], const Word16 rc[],
                    Word16 scaling, Word16 vadType) {
  Word16 vadFlag;
  if (vadType == 1) {
    // The analysis in the detector's form: r[0..8] with and without their high halves scaled
    // down, the frame energy as a pseudo-float and the averaging shift.
    Word32 rShifted[9];
    for (int i = 0; i <= 8; i++) {
      const Word16 hi = static_cast<Word16>(r[i] >> 16);
      rShifted[i] =
          static_cast<Word32>(static_cast<uint32_t>(static_cast<uint16_t>(hi >> 3)) << 16 |
                              (static_cast<uint32_t>(r[i]) & 0xFFFF));
    }
    const amrnb::Pfloat acf0{sub(32, scaling), static_cast<Word16>((r[0] >> 16) & 0x7FF8)};
    amrnb::EfrVadState vad;
    amrnb::LoadEfrVad(st->vad, &vad);
    vadFlag =
        QZ_BRV_AMREFR_ef_vad_computation(&vad, &AG_SC_ef_vadcnst, rShifted, r, acf0,
                                         add(scaling, 9), QZ_BRV_AMREFR_ef_tone_detection(rc));
    amrnb::StoreEfrVad(&vad, st->vad);
  } else {
    vadFlag = amrnb::EvadFrame(st, newSpeech);
  }
  amrnb::EfrTxDtxState* dtx = amrnb::EfrTxDtxOf(st->txDtx);
  QZ_BRV_AMREFR_ef_Dtx_Tx(dtx, vadFlag);
  return dtx->txdtx_ctrl;
}

// An EFR frame without speech: the SID code word, and per subframe the comfort-noise gain of the
// residual, its index (the subframe's last word) and the excitation it drives through the
// unquantised filters.
void EfrComfortNoise(EncoderState* st, const Word16* speech, const Word16* A_t, Word16* exc,
                     Word16* prm, Word16 ctrl) {
  std::memcpy(prm, QZ_BRV_AMREFR_ef_SID_codeword, sizeof(QZ_BRV_AMREFR_ef_SID_codeword));
  amrnb::EfrTxDtxState* dtx = amrnb::EfrTxDtxOf(st->txDtx);
  Word16 synth[kSubfr];
  for (Word16 i_subfr = 0, sf = 0; i_subfr < kFrame; i_subfr += kSubfr, sf++) {
    const Word16* A = &A_t[sf * kMp1];
    Word16 res[kSubfr], code[kSubfr], gain;
    QZ_BRV_AMREFR_amr_Residu(A, &speech[i_subfr], res);
    dtx->CN_excitation_gain = QZ_BRV_AMREFR_ef_compute_CN_excitation_gain(res);
    Word32 seed = amrnb::EfrSeed(dtx);
    QZ_BRV_AMREFR_ef_build_CN_code(code, &seed);
    amrnb::SetEfrSeed(dtx, seed);
    prm[(sf + 1) * amrnb::kEfrSubfrWords - 1] =
        QZ_BRV_AMREFR_ef_q_gain_code(dtx, code, &gain, ctrl, i_subfr);
    for (int i = 4; i < 8; i++) st->gain.pred[i] = -2381;
    for (int i = 0; i < kSubfr; i++) {
      exc[i_subfr + i] = round_h(L_shl(L_mult(code[i], gain), 3));
    }
    QZ_BRV_AMREFR_amr_Syn_filt(A, &exc[i_subfr], synth, st->mem_syn);
    std::memcpy(st->mem_syn, &synth[kSubfr - kM], kM * sizeof(Word16));
    std::memset(st->mem_w0, 0, sizeof(st->mem_w0));
    std::memset(st->mem_err, 0, sizeof(st->mem_err));
  }
}

}  // namespace

Word16 QZ_BRV_AMREFR_amr_cod(EncoderState* st, const Word16 new_speech[], Word16 mode, Word16 dtx,
                             Word16* prm, Word16 efr, Word16 vadType, Word16 enhance) {
  // Working copies: the analysis buffer, the weighted speech and the excitation.
  Word16 speechBuf[amrnb::kSpeechBuf];
  std::memcpy(speechBuf, st->old_speech, sizeof(st->old_speech));
  std::memcpy(&speechBuf[kFrame], new_speech, kFrame * sizeof(Word16));
  Word16 wspBuf[kPitMax + kFrame];
  std::memcpy(wspBuf, st->old_wsp, sizeof(st->old_wsp));
  Word16 excBuf[kOldExc + kFrame];
  std::memcpy(excBuf, st->old_exc, sizeof(st->old_exc));
  // EFR frames without enhancement have no look-ahead: the subframes are the new frame and the
  // MR122 window ends with it.
  const bool efrFrame = efr != 0;
  const int lookAhead = efrFrame && !enhance ? 0 : kNext;
  const Word16* speech = &speechBuf[amrnb::kSpeechBuf - kFrame - lookAhead];
  const Word16* window = &speechBuf[amrnb::kSpeechBuf - amrnb::kWindow];
  const Word16* window12k2 = window - lookAhead;
  Word16* wsp = &wspBuf[kPitMax];
  Word16* exc = &excBuf[kOldExc];

  // With DTX on the detector's decision may turn the frame into a comfort-noise frame.
  Word16 usedMode = mode;
  amrnb::AmrTxDtxState* txDtx = amrnb::TxDtxOf(st->txDtx);
  amrnb::Vad1State* vad = amrnb::Vad1Of(st->vad);
  Word16 computeSid = 0;
  if (dtx && !efrFrame) {
    const Word16 vadFlag = vadType == 1 ? QZ_BRV_AMREFR_amr_vad1(vad, &speechBuf[kFrame])
                                        : amrnb::EvadFrame(st, &speechBuf[kFrame]);
    computeSid = QZ_BRV_AMREFR_amr_tx_dtx_handler(txDtx, vadFlag, &usedMode);
  }

  Word16 A_t[4 * kMp1], Aq_t[4 * kMp1], lsp_new[kM];
  Word32 r[kMp1];
  Word16 rc[4];
  const Word16 scaling =
      enhance ? QZ_BRV_AMREFR_amr_lpc_enHance(st->old_A, mode, window, window12k2, A_t, efr, r, rc)
              : QZ_BRV_AMREFR_amr_lpc(st->old_A, mode, window, window12k2, A_t, efr, r, rc);
  Word16 efrCtrl = amrnb::TX_SP_FLAG | amrnb::TX_VAD_FLAG;
  if (efrFrame) {
    if (dtx) efrCtrl = EfrVadAndDtx(st, &speechBuf[kFrame], r, rc, scaling, vadType);
    amrnb::EfrTxDtxOf(st->txDtx)->txdtx_ctrl = efrCtrl;
    if ((efrCtrl & amrnb::TX_SP_FLAG) == 0) usedMode = amrnb::MRDTX;
  }
  Word16 n = QZ_BRV_AMREFR_amr_lsp_enHance(st, mode, usedMode, efr, A_t, Aq_t, lsp_new, prm,
                                           st->txDtx, enhance);
  const bool sid = !efrFrame && usedMode == amrnb::MRDTX;
  const bool efrNoise = efrFrame && usedMode == amrnb::MRDTX;
  if (efrNoise) {
    // Comfort noise runs through the unquantised filters, which also become the past LSPs.
    std::memcpy(Aq_t, A_t, sizeof(Aq_t));
    std::memcpy(st->lsp_old, lsp_new, sizeof(st->lsp_old));
    std::memcpy(st->lsp_old_q, lsp_new, sizeof(st->lsp_old_q));
  } else if (!efrFrame) {
    QZ_BRV_AMREFR_amr_dtx_buffer(txDtx, lsp_new, &speechBuf[kFrame]);
  }
  Word16 lsp_flag = 0;
  if (sid) {
    // The SID parameters; the coder restarts from silence after them.
    QZ_BRV_AMREFR_amr_dtx_enc(txDtx, computeSid, st->past_rq, st->gain.pred, &prm[n]);
    std::memset(st->old_exc, 0, sizeof(st->old_exc));
    std::memset(st->mem_w0, 0, sizeof(st->mem_w0));
    std::memset(st->mem_err, 0, sizeof(st->mem_err));
    std::memset(st->past_rq, 0, sizeof(st->past_rq));
    std::memcpy(st->lsp_old_q, lsp_new, sizeof(st->lsp_old_q));
    st->T0_prev_subframe = 0;
    st->sharp = amrnb::kSharpMin;
  } else if (!efrNoise && (!efrFrame || enhance)) {
    lsp_flag = QZ_BRV_AMREFR_amr_check_lsp(st, st->lsp_old);
  }

  // Weighted speech and open-loop lags of the two half frames.
  // MR475 and MR515 search once over the whole frame.
  const bool oneLag = mode == amrnb::MR475 || mode == amrnb::MR515;
  Word16 T_op[2];
  for (int half = 0; half < 2; half++) {
    const Word16 offset = static_cast<Word16>(half * kFrame / 2);
    QZ_BRV_AMREFR_amr_pre_big(mode, QZ_BRV_AMREFR_amr_gamma1, QZ_BRV_AMREFR_amr_gamma1_12k2,
                              QZ_BRV_AMREFR_amr_gamma2, A_t, offset, speech, st->mem_w, wsp);
    // The search learns of EFR frames through bit 4 of the mode.
    if (!oneLag) {
      T_op[half] = QZ_BRV_AMREFR_amr_ol_ltp(st, static_cast<Word16>(mode | (efrFrame ? 16 : 0)),
                                            &wsp[offset], static_cast<Word16>(half), dtx);
    }
  }
  if (oneLag) T_op[0] = T_op[1] = QZ_BRV_AMREFR_amr_ol_ltp(st, mode, wsp, 1, dtx);
  if (dtx && vadType == 1 && !efrFrame) QZ_BRV_AMREFR_amr_vad_pitch_detection(vad, T_op);
  if (dtx && vadType == 1 && efrFrame) {
    amrnb::EfrVadState efrVad;
    amrnb::LoadEfrVad(st->vad, &efrVad);
    QZ_BRV_AMREFR_ef_periodicity_update(&efrVad, T_op);
    amrnb::StoreEfrVad(&efrVad, st->vad);
  }
  if (dtx && vadType != 1) amrnb::EvadTakeLags(st, T_op);
  if (efrNoise) {
    EfrComfortNoise(st, speech, A_t, exc, &prm[n], efrCtrl);
    std::memcpy(st->old_exc, &excBuf[kFrame], sizeof(st->old_exc));
  }
  if (sid || efrNoise) {
    std::memcpy(st->old_wsp, &wspBuf[kFrame], sizeof(st->old_wsp));
    std::memcpy(st->old_speech, &speechBuf[kFrame], sizeof(st->old_speech));
    return usedMode;
  }

  // Subframes. h1 follows a zero history so that pulse responses may start before it.
  Word16 hvec[2 * kSubfr] = {};
  Word16* h1 = &hvec[kSubfr];
  Word16 synth[kFrame];
  // MR475 codes the gains of a subframe pair together: the even subframe is post-processed on
  // saved memories first, then again with its quantised gains after the odd one.
  Word16 mem_syn_save[kM], mem_w0_save[kM], mem_err_save[kM], sharp_save = 0;
  Word16 xn_sf0[kSubfr], y2_sf0[kSubfr], code_sf0[kSubfr], h1_sf0[kSubfr];
  Word16 T0_sf0 = 0, T0_frac_sf0 = 0, i_subfr_sf0 = 0, gain_pit_sf0 = 0, gain_code_sf0 = 0;
  Word16 evenSubfr = 0;
  const bool mr475 = usedMode == amrnb::MR475;
  for (Word16 i_subfr = 0, subfrNr = 0; i_subfr < kFrame; i_subfr += kSubfr, subfrNr++) {
    evenSubfr = static_cast<Word16>(1 - evenSubfr);
    const Word16* A = &A_t[subfrNr * kMp1];
    const Word16* Aq = &Aq_t[subfrNr * kMp1];
    Word16 xn[kSubfr], xn2[kSubfr], res[kSubfr], res2[kSubfr], y1[kSubfr], y2[kSubfr];
    Word16 code[kSubfr], g_coeff[6];
    if (evenSubfr && mr475) {
      std::memcpy(mem_syn_save, st->mem_syn, sizeof(mem_syn_save));
      std::memcpy(mem_w0_save, st->mem_w0, sizeof(mem_w0_save));
      std::memcpy(mem_err_save, st->mem_err, sizeof(mem_err_save));
      sharp_save = st->sharp;
    }
    QZ_BRV_AMREFR_amr_subframePreProc(usedMode, A, Aq, &speech[i_subfr], st->mem_err,
                                      mr475 ? mem_w0_save : st->mem_w0, &exc[i_subfr], h1, xn, res);
    if (mr475 && evenSubfr) std::memcpy(h1_sf0, h1, sizeof(h1_sf0));
    std::memcpy(res2, res, sizeof(res));
    Word16 T0, T0_frac, gain_pit, gp_limit;
    n +=
        QZ_BRV_AMREFR_amr_cl_ltp(st, usedMode, i_subfr, T_op, h1, &exc[i_subfr], res2, xn, lsp_flag,
                                 xn2, y1, &T0, &T0_frac, &gain_pit, g_coeff, &prm[n], &gp_limit);
    if (subfrNr == 0 && st->ol_gain_flg[0] > 0) st->old_lags[1] = T0;
    if (subfrNr == 3 && st->ol_gain_flg[1] > 0) st->old_lags[0] = T0;
    n += QZ_BRV_AMREFR_amr_cbsearch(xn2, h1, T0, st->sharp, gain_pit, res2, code, y2, &prm[n],
                                    usedMode, subfrNr);
    Word16 gain_code = 0;
    n = QZ_BRV_AMREFR_amr_gainQuant(st, usedMode, res, &exc[i_subfr], code, xn, xn2, y1, y2,
                                    g_coeff, evenSubfr, gp_limit, &gain_pit_sf0, &gain_code_sf0,
                                    &gain_pit, &gain_code, prm, n, efr);
    QZ_BRV_AMREFR_amr_update_gp_clipping(st, gain_pit);
    if (!mr475) {
      QZ_BRV_AMREFR_amr_subframePostProc(speech, usedMode, i_subfr, gain_pit, gain_code, efr, Aq,
                                         synth, xn, code, y1, y2, st->mem_syn, st->mem_err,
                                         st->mem_w0, exc, &st->sharp);
    } else if (evenSubfr) {
      i_subfr_sf0 = i_subfr;
      std::memcpy(xn_sf0, xn, sizeof(xn));
      std::memcpy(y2_sf0, y2, sizeof(y2));
      std::memcpy(code_sf0, code, sizeof(code));
      T0_sf0 = T0;
      T0_frac_sf0 = T0_frac;
      QZ_BRV_AMREFR_amr_subframePostProc(speech, usedMode, i_subfr, gain_pit, gain_code, 0, Aq,
                                         synth, xn, code, y1, y2, mem_syn_save, st->mem_err,
                                         mem_w0_save, exc, &st->sharp);
      st->sharp = sharp_save;
    } else {
      // The even subframe again with its quantised gains, then the odd one afresh.
      std::memcpy(st->mem_err, mem_err_save, sizeof(mem_err_save));
      QZ_BRV_AMREFR_amr_Pred_lt_3or6(&exc[i_subfr_sf0], T0_sf0, T0_frac_sf0, kSubfr, 1);
      QZ_BRV_AMREFR_amr_Convolve(&exc[i_subfr_sf0], h1_sf0, y1, kSubfr);
      QZ_BRV_AMREFR_amr_subframePostProc(speech, usedMode, i_subfr_sf0, gain_pit_sf0, gain_code_sf0,
                                         0, Aq - kMp1, synth, xn_sf0, code_sf0, y1, y2_sf0,
                                         st->mem_syn, st->mem_err, st->mem_w0, exc, &sharp_save);
      QZ_BRV_AMREFR_amr_subframePreProc(usedMode, A, Aq, &speech[i_subfr], st->mem_err, st->mem_w0,
                                        &exc[i_subfr], h1, xn, res);
      QZ_BRV_AMREFR_amr_Pred_lt_3or6(&exc[i_subfr], T0, T0_frac, kSubfr, 1);
      QZ_BRV_AMREFR_amr_Convolve(&exc[i_subfr], h1, y1, kSubfr);
      QZ_BRV_AMREFR_amr_subframePostProc(speech, usedMode, i_subfr, gain_pit, gain_code, 0, Aq,
                                         synth, xn, code, y1, y2, st->mem_syn, st->mem_err,
                                         st->mem_w0, exc, &st->sharp);
    }
  }
  std::memcpy(st->old_exc, &excBuf[kFrame], sizeof(st->old_exc));
  std::memcpy(st->old_wsp, &wspBuf[kFrame], sizeof(st->old_wsp));
  std::memcpy(st->old_speech, &speechBuf[kFrame], sizeof(st->old_speech));
  return usedMode;
}

extern "C" int32_t QZ_BRV_AMREFR_amr_Encode(QZ_BRV_AMREFR_FrameIO* frame,
                                            QZ_BRV_AMRENC_OutArgs* out) {
  frame->flagsOut = 0;
  const uint16_t in = frame->flagsIn;
  if (in & QZ_BRV_AMREFR_IN_BYPASS) return 0;
  frame->flagsOut = QZ_BRV_AMREFR_OUT_BUSY;
  EncoderState* st = static_cast<EncoderState*>(frame->state);
  Word16* samples = static_cast<Word16*>(frame->input);
  const Word16 homed =
      (in & QZ_BRV_AMREFR_IN_NO_HOMING) ? 0 : QZ_BRV_AMREFR_amr_encoder_homing_frame_test(samples);
  if (!st->enhance) {
    for (int i = 0; i < kFrame; i++) samples[i] = static_cast<Word16>(samples[i] & 0xFFF8);
    QZ_BRV_AMREFR_amr_Pre_Process(&st->preA, samples, 1);
  } else if (st->preProcess == 3) {
    QZ_BRV_AMREFR_amr_Pre_Process(&st->preA, samples, 2);
    QZ_BRV_AMREFR_amr_Pre_Process(&st->preB, samples, 3);
  } else if (st->preProcess == 2) {
    QZ_BRV_AMREFR_amr_Pre_Process(&st->preB, samples, 3);
  } else {
    QZ_BRV_AMREFR_amr_Pre_Process(&st->preA, samples, 1);
  }
  const bool if1 = (in & QZ_BRV_AMREFR_IN_IF1) != 0;
  Word16 own[QZ_BRV_AMR_MAX_PRM] = {};
  Word16* prm = if1 ? own : static_cast<Word16*>(frame->output);
  const Word16 efr = (in & QZ_BRV_AMREFR_IN_EFR) ? 1 : 0;
  // EFR has one rate, MR122's bit allocation: an EFR frame is coded as mode 7 whatever its bits
  // 0-3 say.
  const Word16 reqMode = static_cast<Word16>(efr ? amrnb::MR122 : (in & 15));
  const Word16 usedMode = QZ_BRV_AMREFR_amr_cod(st, samples, reqMode, (in & 0xF0) ? 1 : 0, prm, efr,
                                                st->vadType, st->enhance);
  Word16 txType = 0;
  if (efr) {
    amrnb::EfrTxDtxState* dtx = amrnb::EfrTxDtxOf(st->txDtx);
    if ((dtx->txdtx_ctrl & amrnb::TX_SP_FLAG) == 0) QZ_BRV_AMREFR_ef_CN_encode(prm, dtx);
  } else {
    QZ_BRV_AMREFR_amr_sid_sync(&amrnb::TxDtxOf(st->txDtx)->sid, usedMode, &txType);
    const int bits = txType != 0 ? 35 : kBitsOfMode[reqMode <= 7 ? reqMode : 7];
    out->txType = static_cast<uint8_t>(txType);
    out->byteCount = (bits + 7) / 8;
    out->frameType = txType;
    out->bitRate = reqMode <= 7 ? kBitRates[reqMode] : -1;
  }
  int32_t result;
  if (if1) {
    result = QZ_BRV_AMREFR_amr_prm2if1(usedMode, own, static_cast<uint8_t*>(frame->output), txType,
                                       reqMode);
  } else {
    result = QZ_BRV_AMREFR_amr_prmno[usedMode];
  }
  if (efr) {
    const Word16 ctrl = amrnb::EfrTxDtxOf(st->txDtx)->txdtx_ctrl;
    frame->flagsOut =
        static_cast<uint16_t>(QZ_BRV_AMREFR_OUT_BUSY | ((ctrl & amrnb::TX_SP_FLAG) ? 0x80 : 0) |
                              ((ctrl & amrnb::TX_VAD_FLAG) ? 0x40 : 0));
  } else {
    frame->flagsOut =
        static_cast<uint16_t>(usedMode | txType << 4 | (homed ? QZ_BRV_AMREFR_OUT_HOMED : 0));
  }
  if (homed) QZ_BRV_AMREFR_amr_Encode_init(st, st->vadType, efr);
  return result;
}
