// The decoder frame: LSF dequantisation, gain decoding and concealment, the subframe loop of
// the speech decoder, background detection, codebook gain averaging, phase dispersion,
// excitation control, receive DTX with comfort noise, the post-filter and the output
// high-pass, all as TS 26.073 computes them.
#include <cstring>

#include "amrnb_dec.h"
#include "amrnb_plc.h"
#include "amrnb_tables.h"

using namespace zev_bop;
using amrnb::DecoderState;
using amrnb::kFrame;
using amrnb::kM;
using amrnb::kMp1;
using amrnb::kSubfr;

void AmrnbSynFiltN(const Word16 a[], const Word16 x[], Word16 y[], Word16 lg, const Word16 mem[]);

Word16 amrnb::FrameLogEnergy(const Word16 frame[kFrame]) {
  Word32 L_frame_en = 0;
  for (int i = 0; i < kFrame; i++) L_frame_en = L_mac(L_frame_en, frame[i], frame[i]);
  Word16 log_en_e, log_en_m;
  Log2(L_frame_en, &log_en_e, &log_en_m);
  Word16 log_en = shl(log_en_e, 10);
  log_en = add(log_en, shr(log_en_m, 15 - 10));
  return sub(log_en, 8521);
}

namespace {

constexpr Word16 kPitMin = 20;
constexpr Word16 kPitMinMR122 = 18;
constexpr Word16 kSharpMax = 13017;
constexpr Word16 kLsfGap = 205;
constexpr int kStdHist = 154;  // history the pitch filter reads: longest lag + interpolation
constexpr Word32 kPnInitialSeed = 0x70816958;
constexpr Word16 kMinEnergy = -14336;
constexpr Word16 kMinEnergyMR122 = -2381;
constexpr Word16 kCnMuting = 30057;  // comfort-noise gain factor per subframe while muted

const Word16 kCdown[7] = {32767, 32112, 32112, 32112, 32112, 32112, 22937};
const Word16 kPdown[7] = {32767, 32112, 32112, 26214, 9830, 6553, 6553};

bool LowRate(Word16 mode) {
  return mode == amrnb::MR475 || mode == amrnb::MR515 || mode == amrnb::MR59;
}

// ---- LSF dequantisation ------------------------------------------------------------------

void QZ_BRV_AMREFR_amr_D_plsf_3(DecoderState* st, Word16 mode, Word16 bfi, const Word16* indice,
                                Word16* lsp1_q) {
  const Word16* mean = QZ_BRV_AMREFR_amr_mean_lsf_3;
  const Word16* pred = QZ_BRV_AMREFR_amr_pred_fac;
  Word16 lsf1_q[kM], lsf1_r[kM];
  if (bfi != 0) {
    // Towards the mean: 0.9 of the past LSFs and 0.1 of the mean.
    for (int i = 0; i < kM; i++) {
      lsf1_q[i] = add(mult(st->past_lsf_q[i], 29491), mult(mean[i], 3277));
    }
    for (int i = 0; i < kM; i++) {
      Word16 temp = mode != amrnb::MRDTX ? add(mean[i], mult(st->past_r_q[i], pred[i]))
                                         : add(mean[i], st->past_r_q[i]);
      st->past_r_q[i] = sub(lsf1_q[i], temp);
    }
  } else {
    const Word16* cb1 = QZ_BRV_AMREFR_amr_dico1_lsf_3;
    const Word16* cb3 = QZ_BRV_AMREFR_amr_dico3_lsf_3;
    int size1 = 256, size3 = 512;
    if (mode == amrnb::MR475 || mode == amrnb::MR515) {
      cb3 = QZ_BRV_AMREFR_amr_mr515_3_lsf;
      size3 = 128;
    } else if (mode == amrnb::MR795) {
      cb1 = QZ_BRV_AMREFR_amr_mr795_1_lsf;
      size1 = 512;
    }
    // Indices are bounded by their bit widths; the clamps only keep any input in the tables.
    int index = indice[0] & 0x1FF;
    if (index >= size1) index = size1 - 1;
    for (int i = 0; i < 3; i++) lsf1_r[i] = cb1[index * 3 + i];
    index = indice[1] & 0x1FF;
    if (mode == amrnb::MR475 || mode == amrnb::MR515) index <<= 1;  // every second entry
    if (index >= 512) index = 511;
    for (int i = 0; i < 3; i++) lsf1_r[3 + i] = QZ_BRV_AMREFR_amr_dico2_lsf_3[index * 3 + i];
    index = indice[2] & 0x1FF;
    if (index >= size3) index = size3 - 1;
    for (int i = 0; i < 4; i++) lsf1_r[6 + i] = cb3[index * 4 + i];
    for (int i = 0; i < kM; i++) {
      Word16 temp = mode != amrnb::MRDTX ? add(mean[i], mult(st->past_r_q[i], pred[i]))
                                         : add(mean[i], st->past_r_q[i]);
      lsf1_q[i] = add(lsf1_r[i], temp);
      st->past_r_q[i] = lsf1_r[i];
    }
  }
  QZ_BRV_AMREFR_amr_Reorder_lsf(lsf1_q, kLsfGap, kM);
  std::memcpy(st->past_lsf_q, lsf1_q, sizeof(lsf1_q));
  QZ_BRV_AMREFR_amr_Lsf_lsp(lsf1_q, lsp1_q);
}

// MR122, and GSM EFR with efr set: in an EFR frame without speech a SID's residuals are
// added to the comfort-noise reference and the comfort-noise LSFs are updated; such a frame
// gives only the second LSP set, interpolated between the comfort-noise LSFs.
void QZ_BRV_AMREFR_amr_D_plsf_5(DecoderState* st, Word16 bfi, const Word16* indice, Word16* lsp1_q,
                                Word16* lsp2_q, Word16 efr = 0) {
  amrnb::EfrDtxDecState& ed = st->efrDtx;
  const bool speech = efr == 0 || (ed.rxdtx_ctrl & amrnb::RX_SP_FLAG) != 0;
  const Word16* mean = QZ_BRV_AMREFR_amr_mean_lsf_5;
  Word16 lsf1_r[kM], lsf2_r[kM], lsf1_q[kM], lsf2_q[kM];
  if (bfi != 0) {
    for (int i = 0; i < kM; i++) {
      lsf1_q[i] = add(mult(st->past_lsf_q[i], 31128), mult(mean[i], 1639));
      lsf2_q[i] = lsf1_q[i];
    }
    for (int i = 0; i < kM; i++) {
      Word16 temp = add(mean[i], mult(st->past_r_q[i], 21299));
      st->past_r_q[i] = sub(lsf2_q[i], temp);
    }
  } else {
    const Word16* p = &QZ_BRV_AMREFR_amr_dico1_lsf_5[(indice[0] & 127) * 4];
    lsf1_r[0] = p[0];
    lsf1_r[1] = p[1];
    lsf2_r[0] = p[2];
    lsf2_r[1] = p[3];
    p = &QZ_BRV_AMREFR_amr_dico2_lsf_5[(indice[1] & 255) * 4];
    lsf1_r[2] = p[0];
    lsf1_r[3] = p[1];
    lsf2_r[2] = p[2];
    lsf2_r[3] = p[3];
    Word16 sign = static_cast<Word16>(indice[2] & 1);
    p = &QZ_BRV_AMREFR_amr_dico3_lsf_5[((indice[2] >> 1) & 255) * 4];
    if (sign == 0) {
      lsf1_r[4] = p[0];
      lsf1_r[5] = p[1];
      lsf2_r[4] = p[2];
      lsf2_r[5] = p[3];
    } else {
      lsf1_r[4] = negate(p[0]);
      lsf1_r[5] = negate(p[1]);
      lsf2_r[4] = negate(p[2]);
      lsf2_r[5] = negate(p[3]);
    }
    p = &QZ_BRV_AMREFR_amr_dico4_lsf_5[(indice[3] & 255) * 4];
    lsf1_r[6] = p[0];
    lsf1_r[7] = p[1];
    lsf2_r[6] = p[2];
    lsf2_r[7] = p[3];
    p = &QZ_BRV_AMREFR_amr_dico5_lsf_5[(indice[4] & 63) * 4];
    lsf1_r[8] = p[0];
    lsf1_r[9] = p[1];
    lsf2_r[8] = p[2];
    lsf2_r[9] = p[3];
    if (speech) {
      for (int i = 0; i < kM; i++) {
        Word16 temp = add(mean[i], mult(st->past_r_q[i], 21299));
        lsf1_q[i] = add(lsf1_r[i], temp);
        lsf2_q[i] = add(lsf2_r[i], temp);
        st->past_r_q[i] = lsf2_r[i];
      }
    } else {
      // A SID frame: residuals against the comfort-noise reference, no prediction.
      for (int i = 0; i < kM; i++) {
        lsf1_q[i] = add(lsf1_r[i], ed.lsf_p_CN[i]);
        lsf2_q[i] = add(lsf2_r[i], ed.lsf_p_CN[i]);
        st->past_r_q[i] = 0;
      }
    }
  }
  QZ_BRV_AMREFR_amr_Reorder_lsf(lsf1_q, kLsfGap, kM);
  QZ_BRV_AMREFR_amr_Reorder_lsf(lsf2_q, kLsfGap, kM);
  if (efr != 0) {
    if ((ed.rxdtx_ctrl & amrnb::RX_FIRST_SID_UPDATE) != 0) {
      std::memcpy(ed.lsf_new_CN, lsf2_q, sizeof(lsf2_q));
    }
    if ((ed.rxdtx_ctrl & amrnb::RX_CONT_SID_UPDATE) != 0) {
      std::memcpy(ed.lsf_old_CN, ed.lsf_new_CN, sizeof(lsf2_q));
      std::memcpy(ed.lsf_new_CN, lsf2_q, sizeof(lsf2_q));
    }
    if (speech) {
      // As GSM 06.60: a bad speech frame enters the newest good comfort-noise LSFs into the
      // history in place of its concealed ones, and every speech frame leaves its LSFs as the
      // old comfort-noise LSFs, from which the comfort noise of a pause starts.
      if (bfi == 0) {
        QZ_BRV_AMREFR_ef_update_lsf_history(lsf1_q, lsf2_q, ed.lsf_old_rx);
      } else {
        QZ_BRV_AMREFR_ef_update_lsf_history(ed.lsf_new_CN, ed.lsf_new_CN, ed.lsf_old_rx);
      }
      std::memcpy(ed.lsf_old_CN, lsf2_q, sizeof(lsf2_q));
    }
  }
  if (!speech) {
    QZ_BRV_AMREFR_ef_interpolate_CN_lsf(ed.lsf_old_CN, ed.lsf_new_CN, lsf2_q, ed.rx_dtx_state);
    std::memcpy(st->past_lsf_q, lsf2_q, sizeof(lsf2_q));
    QZ_BRV_AMREFR_amr_Lsf_lsp(lsf2_q, lsp2_q);
    return;
  }
  std::memcpy(st->past_lsf_q, lsf2_q, sizeof(lsf2_q));
  QZ_BRV_AMREFR_amr_Lsf_lsp(lsf1_q, lsp1_q);
  QZ_BRV_AMREFR_amr_Lsf_lsp(lsf2_q, lsp2_q);
}

}  // namespace

void QZ_BRV_AMREFR_amr_Int_lpc_1to3(const Word16* lsp_old, const Word16* lsp_new, Word16* Az) {
  Word16 lsp[kM];
  for (int i = 0; i < kM; i++)
    lsp[i] = add(shr(lsp_new[i], 2), sub(lsp_old[i], shr(lsp_old[i], 2)));
  QZ_BRV_AMREFR_amr_Lsp_Az(lsp, Az);
  for (int i = 0; i < kM; i++) lsp[i] = add(shr(lsp_old[i], 1), shr(lsp_new[i], 1));
  QZ_BRV_AMREFR_amr_Lsp_Az(lsp, Az + kMp1);
  for (int i = 0; i < kM; i++)
    lsp[i] = add(shr(lsp_old[i], 2), sub(lsp_new[i], shr(lsp_new[i], 2)));
  QZ_BRV_AMREFR_amr_Lsp_Az(lsp, Az + 2 * kMp1);
  QZ_BRV_AMREFR_amr_Lsp_Az(lsp_new, Az + 3 * kMp1);
}

void QZ_BRV_AMREFR_amr_Int_lpc_1and3(const Word16* lsp_old, const Word16* lsp_mid,
                                     const Word16* lsp_new, Word16* Az) {
  Word16 lsp[kM];
  for (int i = 0; i < kM; i++) lsp[i] = add(shr(lsp_old[i], 1), shr(lsp_mid[i], 1));
  QZ_BRV_AMREFR_amr_Lsp_Az(lsp, Az);
  QZ_BRV_AMREFR_amr_Lsp_Az(lsp_mid, Az + kMp1);
  for (int i = 0; i < kM; i++) lsp[i] = add(shr(lsp_mid[i], 1), shr(lsp_new[i], 1));
  QZ_BRV_AMREFR_amr_Lsp_Az(lsp, Az + 2 * kMp1);
  QZ_BRV_AMREFR_amr_Lsp_Az(lsp_new, Az + 3 * kMp1);
}

namespace {

void QZ_BRV_AMREFR_amr_Int_lsf(const Word16* lsf_old, const Word16* lsf_new, int i_subfr,
                               Word16* lsf_out) {
  for (int i = 0; i < kM; i++) {
    switch (i_subfr) {
      case 0:
        lsf_out[i] = add(sub(lsf_old[i], shr(lsf_old[i], 2)), shr(lsf_new[i], 2));
        break;
      case 40:
        lsf_out[i] = add(shr(lsf_old[i], 1), shr(lsf_new[i], 1));
        break;
      case 80:
        lsf_out[i] = add(shr(lsf_old[i], 2), sub(lsf_new[i], shr(lsf_new[i], 2)));
        break;
      default:
        lsf_out[i] = lsf_new[i];
        break;
    }
  }
}

void QZ_BRV_AMREFR_amr_lsp_avg(DecoderState* st, const Word16* lsf) {
  for (int i = 0; i < kM; i++) {
    Word32 L_tmp = L_deposit_h(st->lsp_meanSave[i]);
    L_tmp = L_msu(L_tmp, 5243, st->lsp_meanSave[i]);
    L_tmp = L_mac(L_tmp, 5243, lsf[i]);
    st->lsp_meanSave[i] = round_h(L_tmp);
  }
}

// ---- Gains ---------------------------------------------------------------------------------

// The own concealment's limit on a good code gain after a loss; prev_gc moves once per frame,
// at the last subframe, to the smaller of the gain and the mean of the frame's four gains.
void OwnGainLimit(DecoderState* st, Word16 prev_bf, Word16* gain, Word16 plcMode, Word16 i_subfr) {
  const Word16 received = *gain;
  if (prev_bf != 0) {
    if (plcMode == 5) {
      if (*gain > shl(st->prev_gc, 2)) *gain = shl(st->prev_gc, 1);
    } else if (*gain > st->prev_gc) {
      *gain = st->prev_gc;
    }
    if (received > st->prev_gc && received > 1500) *gain = st->prev_gc;
  }
  if (i_subfr == 120) {
    const int32_t sum = st->gbuf[2] + st->gbuf[3] + st->gbuf[4] + *gain;
    const Word16 mean = static_cast<Word16>(sum >> 2);
    st->prev_gc = *gain < mean ? *gain : mean;
  }
}

bool OwnConcealment(Word16 plcMode, Word16 plcOn) {
  return plcOn == 1 && (plcMode == 5 || plcMode == 6);
}

void GcPredUpdate(DecoderState* st, Word16 qua_ener_MR122, Word16 qua_ener) {
  for (int i = 3; i > 0; i--) {
    st->past_qua_en[i] = st->past_qua_en[i - 1];
    st->past_qua_en_MR122[i] = st->past_qua_en_MR122[i - 1];
  }
  st->past_qua_en_MR122[0] = qua_ener_MR122;
  st->past_qua_en[0] = qua_ener;
}

Word16 AverageLimited(const Word16* en, Word16 floor) {
  Word16 av = 0;
  for (int i = 0; i < 4; i++) av = add(av, en[i]);
  av = shr(av, 2);
  return av < floor ? floor : av;
}

// The averages of the predictor's two energy memories, limited from below.
void QZ_BRV_AMREFR_amr_gc_pred_average_limited(const DecoderState* st, Word16* ener_avg_MR122,
                                               Word16* ener_avg) {
  *ener_avg_MR122 = AverageLimited(st->past_qua_en_MR122, kMinEnergyMR122);
  *ener_avg = AverageLimited(st->past_qua_en, kMinEnergy);
}

// The decoded pitch gain of an index; MR122 clears its two lowest bits.
Word16 QZ_BRV_AMREFR_amr_d_gain_pitch(Word16 mode, Word16 index) {
  const Word16 gain = QZ_BRV_AMREFR_amr_qua_gain_pitch[index & 15];
  return mode == amrnb::MR122 ? static_cast<Word16>(gain & 0xFFFC) : gain;
}

void GcPred(DecoderState* st, Word16 mode, const Word16* code, Word16* exp, Word16* frac,
            Word16* exp_en, Word16* frac_en) {
  // The predictor memory is the two arrays in a row.
  static_assert(offsetof(DecoderState, past_qua_en_MR122) ==
                    offsetof(DecoderState, past_qua_en) + 4 * sizeof(int16_t),
                "predictor arrays adjacent");
  QZ_BRV_AMREFR_amr_gc_pred(st->past_qua_en, mode, code, exp, frac, exp_en, frac_en);
}

void QZ_BRV_AMREFR_amr_Dec_gain(DecoderState* st, Word16 mode, Word16 index, const Word16* code,
                                Word16 evenSubfr, Word16* gain_pit, Word16* gain_cod) {
  Word16 g_code, qua_ener_MR122, qua_ener, exp, frac;
  index = shl(index, 2);
  if (mode == amrnb::MR102 || mode == amrnb::MR74 || mode == amrnb::MR67) {
    const Word16* p = &QZ_BRV_AMREFR_amr_table_gain_highrates[index & 511];
    *gain_pit = p[0];
    g_code = p[1];
    qua_ener_MR122 = p[2];
    qua_ener = p[3];
  } else if (mode == amrnb::MR475) {
    index = add(index, shl(sub(1, evenSubfr), 1));
    const Word16* p = &QZ_BRV_AMREFR_amr_table_gain_MR475[index & 1023];
    *gain_pit = p[0];
    g_code = p[1];
    // The table holds no energies for MR475: derive them from the code gain factor.
    Log2(L_deposit_l(g_code), &exp, &frac);
    exp = sub(exp, 12);
    qua_ener_MR122 = add(shr_r(frac, 5), shl(exp, 10));
    qua_ener = round_h(L_shl(Mpy_32_16(exp, frac, 24660), 13));
  } else {
    const Word16* p = &QZ_BRV_AMREFR_amr_table_gain_lowrates[index & 255];
    *gain_pit = p[0];
    g_code = p[1];
    qua_ener_MR122 = p[2];
    qua_ener = p[3];
  }
  GcPred(st, mode, code, &exp, &frac, nullptr, nullptr);
  Word16 gcode0 = extract_l(Pow2(14, frac));
  Word32 L_tmp = L_shr(L_mult(g_code, gcode0), sub(10, exp));
  *gain_cod = extract_h(L_tmp);
  GcPredUpdate(st, qua_ener_MR122, qua_ener);
}

void QZ_BRV_AMREFR_amr_d_gain_code(DecoderState* st, Word16 mode, Word16 index, const Word16* code,
                                   Word16* gain_code) {
  Word16 exp, frac, exp_en, frac_en;
  GcPred(st, mode, code, &exp, &frac, &exp_en, &frac_en);
  const Word16* p = &QZ_BRV_AMREFR_amr_qua_gain_code[(index & 31) * 3];
  if (mode == amrnb::MR122) {
    Word16 gcode0 = shl(extract_l(Pow2(exp, frac)), 4);
    *gain_code = shl(mult(gcode0, p[0]), 1);
  } else {
    Word16 gcode0 = extract_l(Pow2(14, frac));
    *gain_code = extract_h(L_shr(L_mult(p[0], gcode0), sub(9, exp)));
  }
  GcPredUpdate(st, p[1], p[2]);
}

// The EFR code gain of a good frame: the MR122 gain at half its scale, limited after a loss,
// kept as the concealment's last gain and entered into the comfort-noise gain history.
void EfrDGainCode(DecoderState* st, Word16 index, const Word16* code, Word16 i_subfr,
                  Word16* gain_code) {
  Word16 exp, frac;
  GcPred(st, amrnb::MR122, code, &exp, &frac, nullptr, nullptr);
  const Word16* p = &QZ_BRV_AMREFR_amr_qua_gain_code[(index & 31) * 3];
  Word16 g = mult(shl(extract_l(Pow2(exp, frac)), 4), p[0]);
  if (OwnConcealment(st->plcMode, st->plc.plcOn)) {
    OwnGainLimit(st, st->prev_bf, &g, st->plcMode, i_subfr);
  } else {
    if (st->prev_bf != 0 && g > st->prev_gc) g = st->prev_gc;
    st->prev_gc = g;
  }
  st->past_gain_code = g;
  QZ_BRV_AMREFR_ef_update_gain_code_history(g, st->efrDtx.gain_code_old_rx, &st->efrDtx.buf_p_rx);
  GcPredUpdate(st, p[1], p[2]);
  *gain_code = g;
}

// A concealed EFR code gain enters the comfort-noise history as the newest comfort-noise gain
// (prev_gc before any); the last subframe's becomes the old comfort-noise gain.
void EfrConcealedGainHistory(DecoderState* st, Word16 gain, Word16 i_subfr) {
  amrnb::EfrDtxDecState& ed = st->efrDtx;
  const Word16 h = ed.gain_code_new_CN != 0 ? ed.gain_code_new_CN : st->prev_gc;
  QZ_BRV_AMREFR_ef_update_gain_code_history(h, ed.gain_code_old_rx, &ed.buf_p_rx);
  if (i_subfr == 120) ed.gain_code_old_CN = gain;
}

void QZ_BRV_AMREFR_amr_ec_gain_pitch(DecoderState* st, Word16* gain) {
  Word16 tmp = QZ_BRV_AMREFR_amr_gmed_n(st->pbuf, 5);
  if (tmp > st->past_gain_pit) tmp = st->past_gain_pit;
  *gain = mult(tmp, kPdown[st->state]);
}

void QZ_BRV_AMREFR_amr_ec_gain_pitch_update(DecoderState* st, Word16 bfi, Word16 prev_bf,
                                            Word16* gain) {
  if (bfi == 0) {
    if (prev_bf != 0 && *gain > st->prev_gp) *gain = st->prev_gp;
    st->prev_gp = *gain;
  }
  st->past_gain_pit = *gain > 16384 ? 16384 : *gain;
  for (int i = 1; i < 5; i++) st->pbuf[i - 1] = st->pbuf[i];
  st->pbuf[4] = st->past_gain_pit;
}

void QZ_BRV_AMREFR_amr_ec_gain_code(DecoderState* st, Word16* gain) {
  Word16 tmp = QZ_BRV_AMREFR_amr_gmed_n(st->gbuf, 5);
  if (tmp > st->past_gain_code) tmp = st->past_gain_code;
  *gain = mult(tmp, kCdown[st->state]);
  Word16 en122, en;
  QZ_BRV_AMREFR_amr_gc_pred_average_limited(st, &en122, &en);
  GcPredUpdate(st, en122, en);
}

// own: the own concealment is active (plcMode 5 or 6 with plcOn 1); its good frames limit
// the gain after a loss by their own rule and move prev_gc once per frame, at the last subframe.
void Ec_gain_code_update(DecoderState* st, Word16 bfi, Word16 prev_bf, Word16* gain,
                         int i_subfr = 0, bool own = false) {
  QZ_BRV_AMREFR_amr_ec_gain_code_update(st, bfi, prev_bf, gain, own ? st->plcMode : 4,
                                        static_cast<Word16>(i_subfr), own ? 1 : 0);
}

}  // namespace

void QZ_BRV_AMREFR_amr_ec_gain_code_update(DecoderState* st, Word16 bfi, Word16 prev_bf,
                                           Word16* gain, Word16 plcMode, Word16 i_subfr,
                                           Word16 plcOn) {
  if (bfi == 0 && OwnConcealment(plcMode, plcOn)) {
    OwnGainLimit(st, prev_bf, gain, plcMode, i_subfr);
  } else if (bfi == 0) {
    if (prev_bf != 0 && *gain > st->prev_gc) *gain = st->prev_gc;
    st->prev_gc = *gain;
  }
  st->past_gain_code = *gain;
  for (int i = 1; i < 5; i++) st->gbuf[i - 1] = st->gbuf[i];
  st->gbuf[4] = *gain;
}

namespace {

// ---- Enhancements ----------------------------------------------------------------------------

Word16 QZ_BRV_AMREFR_amr_Cb_gain_average(DecoderState* st, Word16 mode, Word16 gain_code,
                                         const Word16* lsp, const Word16* lspAver, Word16 bfi,
                                         Word16 prev_bf, Word16 pdfi, Word16 prev_pdf,
                                         Word16 inBackgroundNoise, Word16 voicedHangover) {
  Word16 cbGainMix = gain_code;
  for (int i = 0; i < 6; i++) st->cbGainHistory[i] = st->cbGainHistory[i + 1];
  st->cbGainHistory[6] = gain_code;
  // Spectral distance of the current LSFs from their running mean.
  Word16 diff = 0;
  for (int i = 0; i < kM; i++) {
    Word16 tmp1 = abs_s(sub(lspAver[i], lsp[i]));
    Word16 shift1 = sub(norm_s(tmp1), 1);
    tmp1 = shl(tmp1, shift1);
    Word16 shift2 = norm_s(lspAver[i]);
    Word16 tmp2 = shl(lspAver[i], shift2);
    Word16 t = div_s(tmp1, tmp2);
    Word16 shift = sub(add(2, shift1), shift2);
    t = shift >= 0 ? shr(t, shift) : shl(t, negate(shift));
    diff = add(diff, t);
  }
  if (diff > 5325) {
    st->hangVar = add(st->hangVar, 1);
  } else {
    st->hangVar = 0;
  }
  if (st->hangVar > 10) st->hangCount = 0;
  if (mode <= amrnb::MR67 || mode == amrnb::MR102) {
    Word16 tmp_diff;
    if (((pdfi != 0 && prev_pdf != 0) || bfi != 0 || prev_bf != 0) && voicedHangover > 1 &&
        inBackgroundNoise != 0 && LowRate(mode)) {
      tmp_diff = sub(diff, 4506);
    } else {
      tmp_diff = sub(diff, 3277);
    }
    Word16 tmp1 = tmp_diff > 0 ? tmp_diff : 0;
    Word16 bgMix = tmp1 > 2048 ? 8192 : shl(tmp1, 2);
    if (st->hangCount < 40 || diff > 5325) bgMix = 8192;
    Word32 L_sum = L_mult(6554, st->cbGainHistory[2]);
    for (int i = 3; i < 7; i++) L_sum = L_mac(L_sum, 6554, st->cbGainHistory[i]);
    Word16 cbGainMean = round_h(L_sum);
    if ((bfi != 0 || prev_bf != 0) && inBackgroundNoise != 0 && LowRate(mode)) {
      L_sum = L_mult(4681, st->cbGainHistory[0]);
      for (int i = 1; i < 7; i++) L_sum = L_mac(L_sum, 4681, st->cbGainHistory[i]);
      cbGainMean = round_h(L_sum);
    }
    L_sum = L_mult(bgMix, cbGainMix);
    L_sum = L_mac(L_sum, 8192, cbGainMean);
    L_sum = L_msu(L_sum, bgMix, cbGainMean);
    cbGainMix = round_h(L_shl(L_sum, 2));
  }
  st->hangCount = add(st->hangCount, 1);
  return cbGainMix;
}

void QZ_BRV_AMREFR_amr_ph_disp(DecoderState* st, Word16 mode, Word16* x, Word16 cbGain,
                               Word16 ltpGain, Word16* inno, Word16 pitch_fac, Word16 tmp_shift) {
  for (int i = 4; i > 0; i--) st->gainMem[i] = st->gainMem[i - 1];
  st->gainMem[0] = ltpGain;
  Word16 impNr = ltpGain < 14746 ? (ltpGain > 9830 ? 1 : 0) : 2;
  Word16 tmp1 = round_h(L_shl(L_mult(st->prevCbGain, 16384), 2));
  if (cbGain > tmp1) {
    st->onset = 2;
  } else if (st->onset > 0) {
    st->onset = sub(st->onset, 1);
  }
  if (st->onset == 0) {
    int low = 0;
    for (int i = 0; i < 5; i++) {
      if (st->gainMem[i] < 9830) low++;
    }
    if (low > 2) impNr = 0;
  }
  if (impNr > add(st->prevState, 1) && st->onset == 0) impNr = sub(impNr, 1);
  if (impNr < 2 && st->onset > 0) impNr = add(impNr, 1);
  if (cbGain < 10) impNr = 2;
  if (st->lockFull == 1) impNr = 0;
  st->prevState = impNr;
  st->prevCbGain = cbGain;
  if (mode != amrnb::MR122 && mode != amrnb::MR102 && mode != amrnb::MR74 && impNr < 2) {
    Word16 saved[kSubfr], positions[kSubfr];
    int nze = 0;
    for (int i = 0; i < kSubfr; i++) {
      if (inno[i] != 0) positions[nze++] = static_cast<Word16>(i);
      saved[i] = inno[i];
      inno[i] = 0;
    }
    const Word16* imp;
    if (mode == amrnb::MR795) {
      imp = impNr == 0 ? QZ_BRV_AMREFR_amr_ph_imp_low_MR795 : QZ_BRV_AMREFR_amr_ph_imp_mid_MR795;
    } else {
      imp = impNr == 0 ? QZ_BRV_AMREFR_amr_ph_imp_low : QZ_BRV_AMREFR_amr_ph_imp_mid;
    }
    // Each pulse becomes the impulse response, wrapped around the subframe.
    for (int n = 0; n < nze; n++) {
      int ppos = positions[n];
      int j = 0;
      for (int i = ppos; i < kSubfr; i++) inno[i] = add(inno[i], mult(saved[ppos], imp[j++]));
      for (int i = 0; i < ppos; i++) inno[i] = add(inno[i], mult(saved[ppos], imp[j++]));
    }
  }
  for (int i = 0; i < kSubfr; i++) {
    Word32 L_temp = L_mult(x[i], pitch_fac);
    L_temp = L_mac(L_temp, inno[i], cbGain);
    x[i] = round_h(L_shl(L_temp, tmp_shift));
  }
}

void QZ_BRV_AMREFR_amr_Ex_ctrl(Word16* excitation, Word16 excEnergy, const Word16* hist,
                               Word16 voicedHangover, Word16 prevBFI, Word16 carefulFlag) {
  Word16 avgEnergy = QZ_BRV_AMREFR_amr_gmed_n(hist, 9);
  Word16 prevEnergy = shr(add(hist[7], hist[8]), 1);
  if (hist[8] < prevEnergy) prevEnergy = hist[8];
  if (excEnergy < avgEnergy && excEnergy > 5) {
    Word16 testEnergy = shl(prevEnergy, 2);
    if (voicedHangover < 7 || prevBFI != 0) testEnergy = sub(testEnergy, prevEnergy);
    if (avgEnergy > testEnergy) avgEnergy = testEnergy;
    Word16 exp = norm_s(excEnergy);
    excEnergy = shl(excEnergy, exp);
    excEnergy = div_s(16383, excEnergy);
    Word32 t0 = L_shr(L_mult(avgEnergy, excEnergy), sub(20, exp));
    if (t0 > 32767) t0 = 32767;
    Word16 scaleFactor = extract_l(t0);
    if (carefulFlag != 0 && scaleFactor > 3072) scaleFactor = 3072;
    for (int i = 0; i < kSubfr; i++) {
      excitation[i] = extract_l(L_shr(L_mult(scaleFactor, excitation[i]), 11));
    }
  }
}

Word16 QZ_BRV_AMREFR_amr_Bgn_scd(DecoderState* st, const Word16* ltpGainHist, const Word16* speech,
                                 Word16* voicedHangover) {
  Word32 s = 0;
  for (int i = 0; i < kFrame; i++) s = L_mac(s, speech[i], speech[i]);
  Word16 currEnergy = extract_h(L_shl(s, 2));
  Word16 frameEnergyMin = 32767;
  for (int i = 0; i < 60; i++) {
    if (st->frameEnergyHist[i] < frameEnergyMin) frameEnergyMin = st->frameEnergyHist[i];
  }
  Word16 noiseFloor = shl(frameEnergyMin, 4);
  Word16 maxEnergy = st->frameEnergyHist[0];
  for (int i = 1; i < 56; i++) {
    if (maxEnergy < st->frameEnergyHist[i]) maxEnergy = st->frameEnergyHist[i];
  }
  Word16 maxEnergyLastPart = st->frameEnergyHist[40];
  for (int i = 41; i < 60; i++) {
    if (maxEnergyLastPart < st->frameEnergyHist[i]) maxEnergyLastPart = st->frameEnergyHist[i];
  }
  if (maxEnergy > 20 && currEnergy < 17578 && currEnergy > 20 &&
      (currEnergy < noiseFloor || maxEnergyLastPart < 1953)) {
    st->bgHangover = st->bgHangover + 1 > 30 ? 30 : static_cast<Word16>(st->bgHangover + 1);
  } else {
    st->bgHangover = 0;
  }
  Word16 inbgNoise = st->bgHangover > 1 ? 1 : 0;
  for (int i = 0; i < 59; i++) st->frameEnergyHist[i] = st->frameEnergyHist[i + 1];
  st->frameEnergyHist[59] = currEnergy;
  Word16 ltpLimit = 13926;
  if (st->bgHangover > 8) ltpLimit = 15565;
  if (st->bgHangover > 15) ltpLimit = 16383;
  bool prevVoiced = QZ_BRV_AMREFR_amr_gmed_n(&ltpGainHist[4], 5) > ltpLimit;
  if (st->bgHangover > 20) prevVoiced = QZ_BRV_AMREFR_amr_gmed_n(ltpGainHist, 9) > ltpLimit;
  if (prevVoiced) {
    *voicedHangover = 0;
  } else {
    *voicedHangover = *voicedHangover + 1 > 10 ? 10 : static_cast<Word16>(*voicedHangover + 1);
  }
  return inbgNoise;
}

// ---- Receive DTX ---------------------------------------------------------------------------

const Word16 kLsfHistMeanScale[kM] = {20000, 20000, 20000, 20000, 20000, 18000, 16384, 8192, 0, 0};
const Word16 kDtxLogEnAdjust[9] = {-1023, -878, -732, -586, -440, -294, -148, 0, 0};

void QZ_BRV_AMREFR_amr_dtx_dec_reset(amrnb::DtxDecState* st) {
  std::memset(st, 0, sizeof(*st));
  st->since_last_sid = 0;
  st->true_sid_period_inv = 1 << 13;
  st->log_en = 3500;
  st->old_log_en = 3500;
  st->L_pn_seed_rx = kPnInitialSeed;
  std::memcpy(st->lsp, QZ_BRV_AMREFR_amr_lsp_init_data, sizeof(st->lsp));
  std::memcpy(st->lsp_old, QZ_BRV_AMREFR_amr_lsp_init_data, sizeof(st->lsp_old));
  for (int i = 0; i < 8; i++) {
    std::memcpy(&st->lsf_hist[i * kM], QZ_BRV_AMREFR_amr_mean_lsf_5, kM * sizeof(int16_t));
    st->log_en_hist[i] = st->log_en;
  }
  st->dtxHangoverCount = 7;
  st->decAnaElapsedCount = 32767;
  st->dtxGlobalState = amrnb::DTX;
}

Word16 QZ_BRV_AMREFR_amr_rx_dtx_handler(amrnb::DtxDecState* st, Word16 frame_type) {
  using namespace amrnb;
  Word16 newState;
  if (frame_type == RX_SID_FIRST || frame_type == RX_SID_UPDATE || frame_type == RX_SID_BAD ||
      ((st->dtxGlobalState == DTX || st->dtxGlobalState == DTX_MUTE) &&
       (frame_type == RX_NO_DATA || frame_type == RX_SPEECH_BAD || frame_type == RX_ONSET))) {
    newState = DTX;
    if (st->dtxGlobalState == DTX_MUTE && (frame_type == RX_SID_BAD || frame_type == RX_SID_FIRST ||
                                           frame_type == RX_ONSET || frame_type == RX_NO_DATA)) {
      newState = DTX_MUTE;
    }
    st->since_last_sid = add(st->since_last_sid, 1);
    if (frame_type != RX_SID_UPDATE && st->since_last_sid > 50) newState = DTX_MUTE;
  } else {
    newState = SPEECH;
    st->since_last_sid = 0;
  }
  if (st->data_updated == 0 && frame_type == RX_SID_UPDATE) st->decAnaElapsedCount = 0;
  st->decAnaElapsedCount = add(st->decAnaElapsedCount, 1);
  st->dtxHangoverAdded = 0;
  Word16 encState;
  if (frame_type == RX_SID_FIRST || frame_type == RX_SID_UPDATE || frame_type == RX_SID_BAD ||
      frame_type == RX_ONSET || frame_type == RX_NO_DATA) {
    encState = DTX;
    if (frame_type == RX_NO_DATA && newState == SPEECH) encState = SPEECH;
  } else {
    encState = SPEECH;
  }
  if (encState == SPEECH) {
    st->dtxHangoverCount = 7;
  } else {
    if (st->decAnaElapsedCount > 30) {
      st->dtxHangoverAdded = 1;
      st->decAnaElapsedCount = 0;
      st->dtxHangoverCount = 0;
    } else if (st->dtxHangoverCount == 0) {
      st->decAnaElapsedCount = 0;
    } else {
      st->dtxHangoverCount = sub(st->dtxHangoverCount, 1);
    }
  }
  if (newState != SPEECH) {
    st->sid_frame = 0;
    st->valid_data = 0;
    if (frame_type == RX_SID_FIRST) {
      st->sid_frame = 1;
    } else if (frame_type == RX_SID_UPDATE) {
      st->sid_frame = 1;
      st->valid_data = 1;
    } else if (frame_type == RX_SID_BAD) {
      st->sid_frame = 1;
      st->dtxHangoverAdded = 0;
    }
  }
  return newState;
}

// Averages the speech history into the comfort-noise parameters when the hangover was added.
void DtxAverageHistory(amrnb::DtxDecState* st, Word16 mode) {
  st->log_en_adjust = kDtxLogEnAdjust[mode];
  // The history indices come from the state: keep them inside their arrays.
  int lsfPtr = (st->lsf_hist_ptr / kM) % 8 * kM;
  int enPtr = st->log_en_hist_ptr & 7;
  int next = lsfPtr + kM == 8 * kM ? 0 : lsfPtr + kM;
  std::memcpy(&st->lsf_hist[next], &st->lsf_hist[lsfPtr], kM * sizeof(int16_t));
  st->log_en_hist[(enPtr + 1) & 7] = st->log_en_hist[enPtr];
  st->log_en = 0;
  Word32 L_lsf[kM] = {};
  for (int i = 0; i < 8; i++) {
    st->log_en = add(st->log_en, shr(st->log_en_hist[i], 3));
    for (int j = 0; j < kM; j++) L_lsf[j] = L_add(L_lsf[j], L_deposit_l(st->lsf_hist[i * kM + j]));
  }
  Word16 lsf[kM];
  for (int j = 0; j < kM; j++) lsf[j] = extract_l(L_shr(L_lsf[j], 3));
  QZ_BRV_AMREFR_amr_Lsf_lsp(lsf, st->lsp);
  st->log_en = sub(st->log_en, st->log_en_adjust);
  std::memcpy(st->lsf_hist_mean, st->lsf_hist, sizeof(st->lsf_hist));
  for (int i = 0; i < kM; i++) {
    Word32 L_mean = 0;
    for (int j = 0; j < 8; j++) L_mean = L_add(L_mean, L_deposit_l(st->lsf_hist_mean[i + j * kM]));
    Word16 lsf_mean = extract_l(L_shr(L_mean, 3));
    for (int j = 0; j < 8; j++) {
      Word16 v = sub(st->lsf_hist_mean[i + j * kM], lsf_mean);
      v = mult(v, kLsfHistMeanScale[i]);
      bool negative = v < 0;
      v = abs_s(v);
      if (v > 655) v = add(655, shr(sub(v, 655), 2));
      if (v > 1310) v = 1310;
      st->lsf_hist_mean[i + j * kM] = negative ? negate(v) : v;
    }
  }
}

void QZ_BRV_AMREFR_amr_dtx_dec(DecoderState* dec, Word16 new_state, Word16 mode, const Word16* parm,
                               Word16* synth, Word16* A_t) {
  amrnb::DtxDecState* st = &dec->dtx;
  if (st->dtxHangoverAdded != 0 && st->sid_frame != 0) DtxAverageHistory(st, mode);
  if (st->sid_frame != 0) {
    std::memcpy(st->lsp_old, st->lsp, sizeof(st->lsp));
    st->old_log_en = st->log_en;
    if (st->valid_data != 0) {  // a new SID update: decode its parameters
      Word16 tmp_int_length = st->since_last_sid;
      st->since_last_sid = 0;
      if (tmp_int_length > 32) tmp_int_length = 32;
      st->true_sid_period_inv =
          tmp_int_length >= 2 ? div_s(1 << 10, shl(tmp_int_length, 10)) : 1 << 14;
      std::memcpy(dec->past_r_q, &QZ_BRV_AMREFR_amr_past_rq_init[(parm[0] & 7) * kM],
                  kM * sizeof(int16_t));
      QZ_BRV_AMREFR_amr_D_plsf_3(dec, amrnb::MRDTX, 0, &parm[1], st->lsp);
      std::memset(dec->past_r_q, 0, sizeof(dec->past_r_q));
      Word16 log_en_index = parm[4];
      st->log_en = shl(log_en_index, 11 - 2);
      st->log_en = sub(st->log_en, 2560 * 2);
      if (log_en_index == 0) st->log_en = kMin16;
      if (st->data_updated == 0 || st->dtxGlobalState == amrnb::SPEECH) {
        std::memcpy(st->lsp_old, st->lsp, sizeof(st->lsp));
        st->old_log_en = st->log_en;
      }
    }
    // The gain predictor starts from the comfort-noise level.
    Word16 ma_pred_init = sub(shr(st->log_en, 1), 9000);
    if (ma_pred_init > 0) ma_pred_init = 0;
    if (ma_pred_init < -14436) ma_pred_init = -14436;
    for (int i = 0; i < 4; i++) dec->past_qua_en[i] = ma_pred_init;
    ma_pred_init = mult(5443, ma_pred_init);
    for (int i = 0; i < 4; i++) dec->past_qua_en_MR122[i] = ma_pred_init;
  }
  st->log_en_adjust =
      add(mult(st->log_en_adjust, 29491), shr(mult(shl(kDtxLogEnAdjust[mode], 5), 3277), 5));
  // Interpolation between the last two SID frames.
  Word16 int_fac = shl(add(st->since_last_sid, 1), 10);
  int_fac = mult(int_fac, st->true_sid_period_inv);
  if (int_fac > 1024) int_fac = 1024;
  int_fac = shl(int_fac, 4);
  Word32 L_log_en_int = L_mult(int_fac, st->log_en);
  Word16 lsp_int[kM];
  for (int i = 0; i < kM; i++) lsp_int[i] = mult(int_fac, st->lsp[i]);
  int_fac = sub(16384, int_fac);
  L_log_en_int = L_mac(L_log_en_int, int_fac, st->old_log_en);
  for (int i = 0; i < kM; i++) {
    lsp_int[i] = add(lsp_int[i], mult(int_fac, st->lsp_old[i]));
    lsp_int[i] = shl(lsp_int[i], 1);
  }
  // Spectral variation from the history, scaled by the prediction gain.
  Word16 lsf_variab_factor = sub(st->log_pg_mean, 2457);
  lsf_variab_factor = sub(4096, mult(lsf_variab_factor, 9830));
  if (lsf_variab_factor > 4096) lsf_variab_factor = 4096;
  if (lsf_variab_factor < 0) lsf_variab_factor = 0;
  lsf_variab_factor = shl(lsf_variab_factor, 3);
  Word16 lsf_variab_index = QZ_BRV_AMREFR_amr_pseudonoise(&st->L_pn_seed_rx, 3);
  Word16 lsf_int[kM], lsf_int_variab[kM], lsp_int_variab[kM];
  QZ_BRV_AMREFR_amr_Lsp_lsf(lsp_int, lsf_int);
  for (int i = 0; i < kM; i++) {
    lsf_int_variab[i] =
        add(lsf_int[i], mult(lsf_variab_factor, st->lsf_hist_mean[i + lsf_variab_index * kM]));
  }
  QZ_BRV_AMREFR_amr_Reorder_lsf(lsf_int, kLsfGap, kM);
  QZ_BRV_AMREFR_amr_Reorder_lsf(lsf_int_variab, kLsfGap, kM);
  std::memcpy(dec->past_lsf_q, lsf_int, sizeof(lsf_int));
  QZ_BRV_AMREFR_amr_Lsf_lsp(lsf_int, lsp_int);
  QZ_BRV_AMREFR_amr_Lsf_lsp(lsf_int_variab, lsp_int_variab);
  Word16 acoeff[kMp1], acoeff_variab[kMp1], refl[kM];
  QZ_BRV_AMREFR_amr_Lsp_Az(lsp_int, acoeff);
  QZ_BRV_AMREFR_amr_Lsp_Az(lsp_int_variab, acoeff_variab);
  for (int k = 0; k < 4; k++) std::memcpy(&A_t[k * kMp1], acoeff, sizeof(acoeff));
  QZ_BRV_AMREFR_amr_A_Refl(&acoeff[1], refl);
  Word16 pred_err = kMax16;
  for (int i = 0; i < kM; i++) pred_err = mult(pred_err, sub(kMax16, mult(refl[i], refl[i])));
  Word16 log_pg_e, log_pg_m;
  Log2(L_deposit_l(pred_err), &log_pg_e, &log_pg_m);
  Word16 log_pg = shl(sub(log_pg_e, 15), 12);
  log_pg = shr(sub(0, add(log_pg, shr(log_pg_m, 15 - 12))), 1);
  st->log_pg_mean = add(mult(29491, st->log_pg_mean), mult(3277, log_pg));
  L_log_en_int = L_shr(L_log_en_int, 10);
  L_log_en_int = L_add(L_log_en_int, 4 * 65536);
  L_log_en_int = L_sub(L_log_en_int, L_shl(L_deposit_l(log_pg), 4));
  L_log_en_int = L_add(L_log_en_int, L_shl(L_deposit_l(st->log_en_adjust), 5));
  Word16 log_en_int_e = extract_h(L_log_en_int);
  Word16 log_en_int_m = extract_l(L_shr(L_sub(L_log_en_int, L_deposit_h(log_en_int_e)), 1));
  Word16 level = extract_l(Pow2(log_en_int_e, log_en_int_m));
  for (int k = 0; k < 4; k++) {
    Word16 ex[kSubfr];
    QZ_BRV_AMREFR_amr_build_CN_code(&st->L_pn_seed_rx, ex);
    for (int j = 0; j < kSubfr; j++) ex[j] = mult(level, ex[j]);
    QZ_BRV_AMREFR_amr_Syn_filt(acoeff_variab, ex, &synth[k * kSubfr], dec->mem_syn);
    std::memcpy(dec->mem_syn, &synth[k * kSubfr + kSubfr - kM], kM * sizeof(int16_t));
  }
  dec->hangVar = 20;
  dec->hangCount = 0;
  if (new_state == amrnb::DTX_MUTE) {
    // Mute slowly: as if the next SID arrived after the longest interval.
    Word16 tmp_int_length = st->since_last_sid;
    if (tmp_int_length > 32) tmp_int_length = 32;
    if (tmp_int_length <= 0) tmp_int_length = 8;
    st->true_sid_period_inv = div_s(1 << 10, shl(tmp_int_length, 10));
    st->since_last_sid = 0;
    std::memcpy(st->lsp_old, st->lsp, sizeof(st->lsp));
    st->old_log_en = st->log_en;
    st->log_en = sub(st->log_en, 256);
    if (st->log_en < 0) st->log_en = 0;
  }
  if (st->sid_frame != 0 && (st->valid_data != 0 || st->dtxHangoverAdded != 0)) {
    st->since_last_sid = 0;
    st->data_updated = 1;
  }
}

void QZ_BRV_AMREFR_amr_dtx_dec_activity_update(amrnb::DtxDecState* st, const Word16* lsf,
                                               const Word16* frame) {
  int ptr = (st->lsf_hist_ptr / kM) % 8 * kM + kM;
  if (ptr == 8 * kM) ptr = 0;
  st->lsf_hist_ptr = static_cast<Word16>(ptr);
  std::memcpy(&st->lsf_hist[ptr], lsf, kM * sizeof(int16_t));
  st->log_en_hist_ptr = static_cast<Word16>((st->log_en_hist_ptr + 1) & 7);
  st->log_en_hist[st->log_en_hist_ptr] = amrnb::FrameLogEnergy(frame);
}

// ---- Post-filter -----------------------------------------------------------------------------

// The energy of a subframe for the gain control: EFR sums the squares of the samples scaled
// down by 4, AMR takes energy_new.
Word32 AgcEnergy(const Word16* x, Word16 efr) {
  if (efr == 0) return QZ_BRV_AMREFR_amr_energy_new(x);
  Word32 s = 0;
  for (int i = 0; i < kSubfr; i++) {
    const Word16 t = shr(x[i], 2);
    s = L_mac(s, t, t);
  }
  return s;
}

// The adaptive gain control's ratio sqrt(energy(in) / energy(out)) in Q12, 0 for a silent
// input; false for a silent output.
bool AgcRatio(const Word16* sig_in, const Word16* sig_out, Word16 efr, Word16* ratio) {
  Word32 s = AgcEnergy(sig_out, efr);
  if (s == 0) return false;
  Word16 exp = sub(norm_l(s), 1);
  const Word16 gain_out = round_h(L_shl(s, exp));
  s = AgcEnergy(sig_in, efr);
  if (s == 0) {
    *ratio = 0;
    return true;
  }
  const Word16 i = norm_l(s);
  const Word16 gain_in = round_h(L_shl(s, i));
  exp = sub(exp, i);
  s = L_deposit_l(div_s(gain_out, gain_in));
  s = L_shl(s, 7);
  s = L_shr(s, exp);
  s = Inv_sqrt(s);
  *ratio = round_h(L_shl(s, 9));
  return true;
}

void QZ_BRV_AMREFR_amr_agc(DecoderState* st, const Word16* sig_in, Word16* sig_out, Word16 agc_fac,
                           Word16 efr) {
  Word16 ratio;
  if (!AgcRatio(sig_in, sig_out, efr, &ratio)) {
    st->agc_past_gain = 0;
    return;
  }
  const Word16 g0 = mult(ratio, sub(32767, agc_fac));
  Word16 gain = st->agc_past_gain;
  for (int i = 0; i < kSubfr; i++) {
    gain = mult(gain, agc_fac);
    gain = add(gain, g0);
    sig_out[i] = extract_h(L_shl(L_mult(sig_out[i], gain), 3));
  }
  st->agc_past_gain = gain;
}

}  // namespace

void QZ_BRV_AMREFR_amr_agc2(const Word16* sig_in, Word16* sig_out, Word16 efr) {
  Word16 g0;
  if (!AgcRatio(sig_in, sig_out, efr, &g0)) return;
  for (int i = 0; i < kSubfr; i++) sig_out[i] = extract_h(L_shl(L_mult(sig_out[i], g0), 3));
}

void QZ_BRV_AMREFR_amr_Post_Filter(DecoderState* st, Word16 mode, Word16* syn, const Word16* Az_4,
                                   Word16 efr) {
  constexpr int kLh = 22;
  Word16 synth_buf[kM + kFrame];
  Word16* syn_work = &synth_buf[kM];
  std::memcpy(synth_buf, st->pst_syn_hist, sizeof(st->pst_syn_hist));
  std::memcpy(syn_work, syn, kFrame * sizeof(Word16));
  const Word16* Az = Az_4;
  const bool high = mode == amrnb::MR122 || mode == amrnb::MR102;
  for (int i_subfr = 0; i_subfr < kFrame; i_subfr += kSubfr, Az += kMp1) {
    Word16 Ap3[kMp1], Ap4[kMp1], h[kLh], res2[kSubfr];
    QZ_BRV_AMREFR_amr_Weight_Ai(
        Az, high ? QZ_BRV_AMREFR_amr_gamma3_MR122 : QZ_BRV_AMREFR_amr_gamma3, Ap3);
    QZ_BRV_AMREFR_amr_Weight_Ai(
        Az, high ? QZ_BRV_AMREFR_amr_gamma4_MR122 : QZ_BRV_AMREFR_amr_gamma4, Ap4);
    QZ_BRV_AMREFR_amr_Residu(Ap3, &syn_work[i_subfr], res2);
    // Impulse response of A(z/g3)/A(z/g4) for the tilt compensation.
    std::memcpy(h, Ap3, sizeof(Ap3));
    std::memset(&h[kMp1], 0, (kLh - kMp1) * sizeof(Word16));
    Word16 zeros[kM] = {};
    AmrnbSynFiltN(Ap4, h, h, kLh, zeros);
    Word32 L_tmp = L_mult(h[0], h[0]);
    for (int i = 1; i < kLh; i++) L_tmp = L_mac(L_tmp, h[i], h[i]);
    Word16 temp1 = extract_h(L_tmp);
    L_tmp = L_mult(h[0], h[1]);
    for (int i = 1; i < kLh - 1; i++) L_tmp = L_mac(L_tmp, h[i], h[i + 1]);
    Word16 temp2 = extract_h(L_tmp);
    if (temp2 <= 0) {
      temp2 = 0;
    } else {
      temp2 = mult(temp2, 26214);
      temp2 = div_s(temp2, temp1);
    }
    QZ_BRV_AMREFR_amr_preemphasis(&st->mem_pre, res2, temp2, kSubfr);
    QZ_BRV_AMREFR_amr_Syn_filt(Ap4, res2, &syn[i_subfr], st->mem_syn_pst);
    std::memcpy(st->mem_syn_pst, &syn[i_subfr + kSubfr - kM], kM * sizeof(Word16));
    QZ_BRV_AMREFR_amr_agc(st, &syn_work[i_subfr], &syn[i_subfr], 29491, efr);
  }
  std::memcpy(st->pst_syn_hist, &syn_work[kFrame - kM], kM * sizeof(Word16));
}

void QZ_BRV_AMREFR_amr_Post_Process(DecoderState* st, Word16* signal) {
  static const Word16 b[3] = {7699, -15398, 7699};
  static const Word16 a[3] = {8192, 15836, -7667};
  for (int i = 0; i < kFrame; i++) {
    Word16 x2 = st->x1;
    st->x1 = st->x0;
    st->x0 = signal[i];
    Word32 L_tmp = Mpy_32_16(st->y1_hi, st->y1_lo, a[1]);
    L_tmp = L_add(L_tmp, Mpy_32_16(st->y2_hi, st->y2_lo, a[2]));
    L_tmp = L_mac(L_tmp, st->x0, b[0]);
    L_tmp = L_mac(L_tmp, st->x1, b[1]);
    L_tmp = L_mac(L_tmp, x2, b[2]);
    L_tmp = L_shl(L_tmp, 2);
    signal[i] = round_h(L_shl(L_tmp, 1));  // with the up-scaling by two
    st->y2_hi = st->y1_hi;
    st->y2_lo = st->y1_lo;
    L_Extract(L_tmp, &st->y1_hi, &st->y1_lo);
  }
}

// ---- Resets ------------------------------------------------------------------------------------

void QZ_BRV_AMREFR_amr_decoder_reset(DecoderState* st) {
  std::memset(st->old_exc, 0, sizeof(st->old_exc));
  st->sharp = 0;
  st->old_T0 = 40;
  st->prev_bf = 0;
  st->prev_pdf = 0;
  st->state = 0;
  st->T0_lagBuff = 40;
  st->inBackgroundNoise = 0;
  st->voicedHangover = 0;
  std::memset(st->ltpGainHistory, 0, sizeof(st->ltpGainHistory));
  std::memset(st->cbGainHistory, 0, sizeof(st->cbGainHistory));
  st->hangVar = 0;
  st->hangCount = 0;
  std::memset(st->past_r_q, 0, sizeof(st->past_r_q));
  std::memcpy(st->past_lsf_q, QZ_BRV_AMREFR_amr_mean_lsf_5, sizeof(st->past_lsf_q));
  for (int i = 0; i < 5; i++) {
    st->pbuf[i] = 1640;
    st->gbuf[i] = 1;
  }
  st->past_gain_pit = 0;
  st->prev_gp = 16384;
  st->past_gain_code = 0;
  st->prev_gc = 1;
  std::memset(st->frameEnergyHist, 0, sizeof(st->frameEnergyHist));
  st->bgHangover = 0;
  st->nodataSeed = 21845;
  std::memset(st->gainMem, 0, sizeof(st->gainMem));
  st->prevState = 0;
  st->prevCbGain = 0;
  st->lockFull = 0;
  st->onset = 0;
}

void QZ_BRV_AMREFR_amr_Speech_Decode_Frame_init(DecoderState* st, Word16 efr) {
  const uint8_t homing = st->homing, plcMode = st->plcMode, streamFormat = st->streamFormat,
                payloadFormat = st->payloadFormat;
  const int32_t bitRate = st->bitRate;
  std::memset(st, 0, sizeof(*st));
  st->homing = homing;
  st->plcMode = plcMode;
  st->streamFormat = streamFormat;
  st->payloadFormat = payloadFormat;
  st->bitRate = bitRate;
  st->reset_flag_old = 1;
  std::memcpy(st->lsp_old, QZ_BRV_AMREFR_amr_lsp_init_data, sizeof(st->lsp_old));
  std::memcpy(st->lsp_meanSave, QZ_BRV_AMREFR_amr_mean_lsf_5, sizeof(st->lsp_meanSave));
  for (int i = 0; i < 4; i++) {
    st->past_qua_en[i] = kMinEnergy;
    st->past_qua_en_MR122[i] = kMinEnergyMR122;
  }
  st->agc_past_gain = 4096;
  QZ_BRV_AMREFR_amr_decoder_reset(st);
  if (efr != 0) {
    QZ_BRV_AMREFR_ef_dtx_dec_reset(&st->efrDtx);
  } else {
    QZ_BRV_AMREFR_amr_dtx_dec_reset(&st->dtx);
  }
  QZ_BRV_AMREFR_AMR_PLC_init(&st->plc);
  st->plc.plcOn = plcMode != 4 ? 1 : 0;
  st->efrFrameEnergy = -32768;
}

// ---- The speech decoder of one frame -----------------------------------------------------------

namespace {

// A whole bad frame by the own concealment, synthesised through the concealed LP filters.
int32_t ConcealOwn(DecoderState* st, Word16 mode, Word16 efr, Word16 pdfi, Word16* synth,
                   const Word16* A_t) {
  Word16 memSave[kM];
  std::memcpy(memSave, st->mem_syn, sizeof(memSave));
  Word16 hist[2 * amrnb::kExcHist];
  std::memcpy(hist, st->old_exc, sizeof(st->old_exc));
  const Word16 shift = efr != 0 ? 3 : mode == amrnb::MR122 ? 2 : 1;
  Word16 gains[4];
  for (int k = 0; k < 4; ++k) {
    Word16 g;
    QZ_BRV_AMREFR_amr_ec_gain_code(st, &g);
    if (efr != 0) EfrConcealedGainHistory(st, g, static_cast<Word16>(40 * k));
    Ec_gain_code_update(st, 1, st->prev_bf, &g, 40 * k, true);
    gains[k] = shl(g, shift);
    for (int i = 0; i < 6; i++) st->cbGainHistory[i] = st->cbGainHistory[i + 1];
    st->cbGainHistory[6] = g;
  }
  Word16 out[kFrame];
  AMR_doPLC(hist, out, 1, st->old_T0, &st->plc, 0, gains, &st->dtx.L_pn_seed_rx);
  Word16 ov = 0;
  for (int k = 0; k < 4; ++k) {
    ov |= QZ_BRV_AMREFR_amr_Syn_filt_ov(A_t + k * kMp1, out + k * kSubfr, synth + k * kSubfr,
                                        st->mem_syn);
    std::memcpy(st->mem_syn, synth + k * kSubfr + kSubfr - kM, kM * sizeof(Word16));
  }
  if (ov != 0) {
    std::memcpy(st->mem_syn, memSave, sizeof(memSave));
    for (int i = 0; i < kFrame; i++) out[i] = shr(out[i], 2);
    for (int k = 0; k < 4; ++k) {
      QZ_BRV_AMREFR_amr_Syn_filt(A_t + k * kMp1, out + k * kSubfr, synth + k * kSubfr, st->mem_syn);
      std::memcpy(st->mem_syn, synth + k * kSubfr + kSubfr - kM, kM * sizeof(Word16));
    }
  }
  std::memcpy(st->old_exc, out, sizeof(st->old_exc));
  if (efr == 0) {
    st->inBackgroundNoise =
        QZ_BRV_AMREFR_amr_Bgn_scd(st, st->ltpGainHistory, synth, &st->voicedHangover);
    QZ_BRV_AMREFR_amr_dtx_dec_activity_update(&st->dtx, st->past_lsf_q, synth);
    QZ_BRV_AMREFR_amr_lsp_avg(st, st->past_lsf_q);
    st->dtx.dtxGlobalState = amrnb::SPEECH;
    st->prev_pdf = pdfi;
  }
  st->prev_bf = 1;
  return (1 | pdfi) << 14;
}

// After a good frame: whether the next bad frame goes to the own concealment.
// The log energy of an EFR speech frame for the switch rule.
Word16 EfrFrameEnergy(const Word16* synth) {
  Word32 sum = 0;
  for (int i = 0; i < kFrame; i++) sum = L_mac(sum, synth[i], synth[i]);
  Word16 exp, frac;
  Log2(sum, &exp, &frac);
  return sub(add(shl(exp, 10), shr(frac, 5)), 8521);
}

void SwitchRule(DecoderState* st, Word16 efr, Word16 bfi, Word32 fixedEnergy, Word32 adaptiveEnergy,
                const Word16* synth) {
  const Word16 e = efr != 0 ? EfrFrameEnergy(synth) : 0;
  if (bfi == 0) {
    st->plc.plcOn = 1;
    const Word16 fixedHi = extract_h(fixedEnergy);
    if (fixedHi >= 1 && fixedHi > shl(extract_h(adaptiveEnergy), 1)) st->plc.plcOn = 0;
    Word16 d;
    if (efr != 0) {
      d = sub(st->efrFrameEnergy, e);
    } else {
      const int cur = st->dtx.log_en_hist_ptr & 7;
      d = sub(st->dtx.log_en_hist[(cur + 7) & 7], st->dtx.log_en_hist[cur]);
    }
    if (d >= 414) st->plc.plcOn = 0;
  }
  if (efr != 0) st->efrFrameEnergy = e;
  if (st->plcMode != 6 || bfi != 0) return;
  Word16 h[4];
  for (int k = 0; k < 4; ++k) {
    Word32 e = 0;
    for (int i = 0; i < kSubfr; ++i) e = L_mac(e, synth[k * kSubfr + i], synth[k * kSubfr + i]);
    h[k] = extract_h(e);
  }
  int rise = -1, fall = -1;
  for (int k = 0; k < 3; ++k) {
    if (rise < 0 && h[k + 1] > shl(h[k], 3)) rise = k;
    if (fall < 0 && h[k] > shl(h[k + 1], 3)) fall = k;
  }
  if (rise >= 0 && fall >= 0) {
    st->plc.plcOn = 0;
  } else if (rise >= 0) {
    if (h[rise] <= 499) st->plc.plcOn = 0;
  } else if (fall >= 0) {
    if (h[fall + 1] <= 499) st->plc.plcOn = 0;
  }
}

}  // namespace

namespace {
int32_t DecodeSpeech(DecoderState* st, Word16 mode, Word16* parm, Word16 efr, Word16 bfi,
                     Word16 pdfi, Word16* synth, Word16* A_t);
}  // namespace

void QZ_BRV_AMREFR_ef_D_Frame(DecoderState* st, Word16* parm, Word16* A_t, Word16 bfi) {
  amrnb::EfrDtxDecState& ed = st->efrDtx;
  if ((ed.rxdtx_ctrl & amrnb::RX_UPD_SID_QUANT_MEM) != 0) {
    QZ_BRV_AMREFR_ef_update_lsf_p_CN(ed.lsf_old_rx, ed.lsf_p_CN);
  }
  Word16 lsp[kM], lsp_first[kM];
  if ((ed.rxdtx_ctrl &
       (amrnb::RX_LOST_SID_FRAME | amrnb::RX_INVALID_SID_FRAME | amrnb::RX_NO_TRANSMISSION)) != 0) {
    QZ_BRV_AMREFR_ef_D_Lsf_Bad_Sid(st, lsp);
  } else {
    QZ_BRV_AMREFR_amr_D_plsf_5(st, bfi, parm, lsp_first, lsp, 1);
  }
  // One filter for the whole frame.
  QZ_BRV_AMREFR_amr_Lsp_Az(lsp, A_t);
  for (int k = 1; k < 4; k++) std::memcpy(A_t + k * kMp1, A_t, kMp1 * sizeof(Word16));
  std::memcpy(st->lsp_old, lsp, sizeof(lsp));
}

void QZ_BRV_AMREFR_ef_d_gain_code(DecoderState* st, Word16 index, Word16* gain_code, Word16 bfi,
                                  Word16 i_subfr) {
  using namespace amrnb;
  EfrDtxDecState& ed = st->efrDtx;
  const Word16 ctrl = ed.rxdtx_ctrl;
  if ((ctrl & RX_SP_FLAG) != 0) {
    if (bfi != 0) {
      QZ_BRV_AMREFR_amr_ec_gain_code(st, gain_code);
      EfrConcealedGainHistory(st, *gain_code, i_subfr);
    }
    return;
  }
  // Comfort noise. Its frames may be bad (nothing sent, a lost or damaged SID): the control
  // word says which comfort-noise gain they take, the concealment has no part in it.
  if (i_subfr == 0) {
    if ((ctrl & RX_UPD_SID_QUANT_MEM) != 0) {
      ed.gcode0_CN = shl(QZ_BRV_AMREFR_ef_update_gcode0_CN(ed.gain_code_old_rx), 4);
    }
    const Word16 sidGain = mult(ed.gcode0_CN, QZ_BRV_AMREFR_amr_qua_gain_code[(index & 31) * 3]);
    if ((ctrl & (RX_LOST_SID_FRAME | RX_INVALID_SID_FRAME)) != 0) {
      // No usable SID: the newest comfort-noise gain, as for the LSFs.
      ed.gain_code_old_CN = ed.gain_code_new_CN;
    } else if ((ctrl & RX_FIRST_SID_UPDATE) != 0) {
      // The old gain is the last subframe's of the speech before.
      ed.gain_code_new_CN = sidGain;
    } else if ((ctrl & RX_CONT_SID_UPDATE) != 0) {
      ed.gain_code_old_CN = ed.gain_code_new_CN;
      ed.gain_code_new_CN = sidGain;
    }
    if ((ctrl & RX_DTX_MUTING) == 0) {
      ed.gain_code_muting_CN = QZ_BRV_AMREFR_ef_interpolate_CN_param(
          ed.gain_code_old_CN, ed.gain_code_new_CN, ed.rx_dtx_state);
    }
  }
  if ((ctrl & RX_DTX_MUTING) != 0) ed.gain_code_muting_CN = mult(ed.gain_code_muting_CN, kCnMuting);
  *gain_code = ed.gain_code_muting_CN;
  st->past_gain_code = *gain_code;
  // As the coder does in its comfort-noise subframes: the prediction of the first speech
  // frame after the pause starts from the lowest energies on both sides.
  for (int i = 0; i < 4; i++) st->past_qua_en_MR122[i] = kMinEnergyMR122;
}

namespace {

// An EFR frame without speech: one filter from the SID memories for the whole frame, and per
// subframe the random comfort-noise innovation at the comfort-noise gain.
void EfrComfortNoise(DecoderState* st, Word16 bfi, Word16* parm, Word16* A_t, Word16* synth) {
  QZ_BRV_AMREFR_ef_D_Frame(st, parm, A_t, bfi);
  for (int k = 0; k < 4; k++) {
    const Word16 i_subfr = static_cast<Word16>(k * kSubfr);
    for (int i = 1; i < 5; i++) st->pbuf[i - 1] = st->pbuf[i];
    st->pbuf[4] = 0;
    st->past_gain_pit = 0;
    if (bfi == 0) st->prev_gp = 0;
    Word16 code[kSubfr], gain;
    QZ_BRV_AMREFR_ef_build_CN_code(code, &st->efrDtx.L_pn_seed_rx);
    const Word16 index = parm[amrnb::kEfrLsfWords + (k + 1) * amrnb::kEfrSubfrWords - 1];
    QZ_BRV_AMREFR_ef_d_gain_code(st, index, &gain, bfi, i_subfr);
    for (int i = 1; i < 5; i++) st->gbuf[i - 1] = st->gbuf[i];
    st->gbuf[4] = st->past_gain_code;
    Word16* exc = &st->old_exc[i_subfr];
    for (int i = 0; i < kSubfr; i++) exc[i] = round_h(L_shl(L_mult(code[i], gain), 3));
    QZ_BRV_AMREFR_amr_Syn_filt(A_t, exc, &synth[i_subfr], st->mem_syn);
    std::memcpy(st->mem_syn, &synth[i_subfr + kSubfr - kM], kM * sizeof(Word16));
  }
  st->plc.plcOn = st->plcMode != 4 ? 1 : 0;
  st->efrFrameEnergy = -32768;
}

}  // namespace

int32_t QZ_BRV_AMREFR_amr_decoder_eplc(DecoderState* st, Word16 mode, Word16* parm, Word16 rxType,
                                       Word16 efr, Word16* synth, Word16* A_t, Word16 plcMode) {
  using namespace amrnb;
  (void)plcMode;
  if (mode < 0 || mode > MR122) mode = MR475;
  if (efr != 0) mode = MR122;
  st->synthRescaled = 0;
  Word16 bfi = 0, pdfi = 0;
  if (efr != 0) {
    bfi = static_cast<Word16>((rxType >> 1) & 1);
    QZ_BRV_AMREFR_ef_D_Dtxprc(st, bfi, rxType);
    if ((st->efrDtx.rxdtx_ctrl & RX_SP_FLAG) == 0) {
      EfrComfortNoise(st, bfi, parm, A_t, synth);
      return 0;
    }
    return DecodeSpeech(st, mode, parm, 1, bfi, 0, synth, A_t);
  }
  const Word16 newDTXState = QZ_BRV_AMREFR_amr_rx_dtx_handler(&st->dtx, rxType);
  if (newDTXState != SPEECH) {
    QZ_BRV_AMREFR_amr_decoder_reset(st);
    st->plc.plcOn = st->plcMode != 4 ? 1 : 0;
    QZ_BRV_AMREFR_amr_dtx_dec(st, newDTXState, mode, parm, synth, A_t);
    QZ_BRV_AMREFR_amr_Lsf_lsp(st->past_lsf_q, st->lsp_old);
    QZ_BRV_AMREFR_amr_lsp_avg(st, st->past_lsf_q);
    st->dtx.dtxGlobalState = newDTXState;
    return QZ_BRV_AMREFR_OUT_CN;
  }
  if (rxType == RX_SPEECH_BAD || rxType == RX_NO_DATA || rxType == RX_ONSET) {
    bfi = 1;
    if (rxType == RX_NO_DATA || rxType == RX_ONSET) {
      QZ_BRV_AMREFR_amr_build_CN_param(&st->nodataSeed, QZ_BRV_AMREFR_amr_prmno[mode],
                                       QZ_BRV_AMREFR_amr_bitno[mode], parm);
    }
  } else if (rxType == RX_SPEECH_DEGRADED) {
    pdfi = 1;
  }
  if (bfi != 0) {
    st->state = add(st->state, 1);
  } else if (st->state == 6) {
    st->state = 5;
  } else {
    st->state = 0;
  }
  if (st->state > 6) st->state = 6;
  if (st->dtx.dtxGlobalState == DTX) {
    st->state = 5;
    st->prev_bf = 0;
  } else if (st->dtx.dtxGlobalState == DTX_MUTE) {
    st->state = 5;
    st->prev_bf = 1;
  }
  st->dtx.dtxGlobalState = SPEECH;
  return DecodeSpeech(st, mode, parm, 0, bfi, pdfi, synth, A_t);
}

namespace {

// The speech decoder of one AMR or EFR speech frame once its bad and degraded flags are known.
int32_t DecodeSpeech(DecoderState* st, Word16 mode, Word16* parm, Word16 efr, Word16 bfi,
                     Word16 pdfi, Word16* synth, Word16* A_t) {
  using namespace amrnb;
  Word16 prev_lsf[kM], lsp_new[kM];
  std::memcpy(prev_lsf, st->past_lsf_q, sizeof(prev_lsf));
  if (mode != MR122) {
    QZ_BRV_AMREFR_amr_D_plsf_3(st, mode, bfi, parm, lsp_new);
    parm += 3;
    QZ_BRV_AMREFR_amr_Int_lpc_1to3(st->lsp_old, lsp_new, A_t);
  } else {
    Word16 lsp_mid[kM];
    QZ_BRV_AMREFR_amr_D_plsf_5(st, bfi, parm, lsp_mid, lsp_new, efr);
    parm += 5;
    QZ_BRV_AMREFR_amr_Int_lpc_1and3(st->lsp_old, lsp_mid, lsp_new, A_t);
  }
  std::memcpy(st->lsp_old, lsp_new, sizeof(lsp_new));

  // The own concealment takes over bad frames while its switch is on.
  const bool own = (st->plcMode == 5 || st->plcMode == 6) && st->plc.plcOn == 1;
  if (own) {
    if (bfi != 0) return ConcealOwn(st, mode, efr, pdfi, synth, A_t);
    st->plc.lostCount = 0;
    st->plc.analysed = 0;
    st->plc.shift = 0;
  }
  Word32 fixedEnergy = 0, adaptiveEnergy = 0;

  // The frame's excitation behind the history: exc of subframe k starts at kExcHist + 40k.
  Word16 excBuf[kExcHist + kFrame];
  std::memcpy(excBuf, st->old_exc, sizeof(st->old_exc));
  const Word16* Az = A_t;
  Word16 evenSubfr = 0, T0 = 0, T0_frac = 0, index_mr475 = 0;
  for (int i_subfr = 0, subfrNr = 0; i_subfr < kFrame; i_subfr += kSubfr, subfrNr++, Az += kMp1) {
    Word16* exc = &excBuf[kExcHist + i_subfr];
    Word16 code[kSubfr], excp[kSubfr], exc_enhanced[kSubfr], lsf_i[kM];
    Word16 gain_pit = 0, gain_code = 0, pit_sharp;
    evenSubfr = static_cast<Word16>(1 - evenSubfr);
    Word16 pit_flag = static_cast<Word16>(i_subfr);
    if (i_subfr == kFrame / 2 && mode != MR475 && mode != MR515) pit_flag = 0;

    // Adaptive codebook.
    Word16 index = *parm++;
    if (mode != MR122) {
      Word16 flag4 = mode <= MR67 ? 1 : 0;
      Word16 delta_frc_low = 5, delta_frc_range = 9;
      if (mode == MR795) {
        delta_frc_low = 10;
        delta_frc_range = 19;
      }
      Word16 t0_min = sub(st->old_T0, delta_frc_low);
      if (t0_min < kPitMin) t0_min = kPitMin;
      Word16 t0_max = add(t0_min, delta_frc_range);
      if (t0_max > kPitMax) {
        t0_max = kPitMax;
        t0_min = sub(t0_max, delta_frc_range);
      }
      QZ_BRV_AMREFR_amr_Dec_lag3(index, t0_min, t0_max, pit_flag, st->old_T0, &T0, &T0_frac, flag4);
      st->T0_lagBuff = T0;
      if (bfi != 0) {
        if (st->old_T0 < kPitMax) st->old_T0 = add(st->old_T0, 1);
        T0 = st->old_T0;
        T0_frac = 0;
        if (st->inBackgroundNoise != 0 && st->voicedHangover > 4 && LowRate(mode)) {
          T0 = st->T0_lagBuff;
        }
      }
      QZ_BRV_AMREFR_amr_Pred_lt_3or6(exc, T0, T0_frac, kSubfr, 1);
    } else {
      QZ_BRV_AMREFR_amr_Dec_lag6(index, kPitMinMR122, kPitMax, pit_flag, &T0, &T0_frac);
      if (!(bfi == 0 && (pit_flag == 0 || index < 61))) {
        st->T0_lagBuff = T0;
        T0 = st->old_T0;
        T0_frac = 0;
      }
      QZ_BRV_AMREFR_amr_Pred_lt_3or6(exc, T0, T0_frac, kSubfr, 0);
    }
    // Any lag outside the decoder's range (possible from damaged input) is kept in it.
    if (T0 < 1) T0 = 1;

    // Algebraic codebook.
    if (mode <= MR102) {
      if (mode == MR102) {
        QZ_BRV_AMREFR_amr_dec_8i40_31bits(parm, code);
        parm += 7;
      } else {
        Word16 pos = *parm++;
        Word16 sign = *parm++;
        if (mode <= MR515) {
          QZ_BRV_AMREFR_amr_decode_2i40_9bits(static_cast<Word16>(subfrNr), sign, pos, code);
        } else if (mode == MR59) {
          QZ_BRV_AMREFR_amr_decode_2i40_11bits(sign, pos, code);
        } else if (mode == MR67) {
          QZ_BRV_AMREFR_amr_decode_3i40_14bits(sign, pos, code);
        } else {
          QZ_BRV_AMREFR_amr_decode_4i40_17bits(sign, pos, code);
        }
      }
      pit_sharp = shl(st->sharp, 1);
    } else {
      index = *parm++;
      if (bfi != 0) {
        QZ_BRV_AMREFR_amr_ec_gain_pitch(st, &gain_pit);
        if (efr != 0) gain_pit = static_cast<Word16>(gain_pit & 0xFFFC);
      } else {
        gain_pit = QZ_BRV_AMREFR_amr_d_gain_pitch(MR122, index);
      }
      QZ_BRV_AMREFR_amr_ec_gain_pitch_update(st, bfi, st->prev_bf, &gain_pit);
      QZ_BRV_AMREFR_amr_dec_10i40_35bits(parm, code);
      parm += 10;
      pit_sharp = shl(gain_pit, 1);
    }
    // Pitch sharpening of the innovation.
    for (int i = T0; i < kSubfr; i++) code[i] = add(code[i], mult(code[i - T0], pit_sharp));

    // Gains.
    if (mode == MR475) {
      if (evenSubfr != 0) index_mr475 = *parm++;
      if (bfi == 0) {
        QZ_BRV_AMREFR_amr_Dec_gain(st, mode, index_mr475, code, evenSubfr, &gain_pit, &gain_code);
      } else {
        QZ_BRV_AMREFR_amr_ec_gain_pitch(st, &gain_pit);
        QZ_BRV_AMREFR_amr_ec_gain_code(st, &gain_code);
      }
      QZ_BRV_AMREFR_amr_ec_gain_pitch_update(st, bfi, st->prev_bf, &gain_pit);
      Ec_gain_code_update(st, bfi, st->prev_bf, &gain_code, i_subfr, own);
      pit_sharp = gain_pit > kSharpMax ? kSharpMax : gain_pit;
    } else if (mode <= MR74 || mode == MR102) {
      index = *parm++;
      if (bfi == 0) {
        QZ_BRV_AMREFR_amr_Dec_gain(st, mode, index, code, evenSubfr, &gain_pit, &gain_code);
      } else {
        QZ_BRV_AMREFR_amr_ec_gain_pitch(st, &gain_pit);
        QZ_BRV_AMREFR_amr_ec_gain_code(st, &gain_code);
      }
      QZ_BRV_AMREFR_amr_ec_gain_pitch_update(st, bfi, st->prev_bf, &gain_pit);
      Ec_gain_code_update(st, bfi, st->prev_bf, &gain_code, i_subfr, own);
      pit_sharp = gain_pit > kSharpMax ? kSharpMax : gain_pit;
      if (mode == MR102 && st->old_T0 > kSubfr + 5) pit_sharp = shr(pit_sharp, 2);
    } else {
      index = *parm++;
      if (mode == MR795) {
        if (bfi != 0) {
          QZ_BRV_AMREFR_amr_ec_gain_pitch(st, &gain_pit);
        } else {
          gain_pit = QZ_BRV_AMREFR_amr_d_gain_pitch(mode, index);
        }
        QZ_BRV_AMREFR_amr_ec_gain_pitch_update(st, bfi, st->prev_bf, &gain_pit);
        index = *parm++;
      }
      if (efr != 0) {
        if (bfi == 0) {
          EfrDGainCode(st, index, code, static_cast<Word16>(i_subfr), &gain_code);
        } else {
          QZ_BRV_AMREFR_ef_d_gain_code(st, index, &gain_code, bfi, static_cast<Word16>(i_subfr));
        }
        if (i_subfr == kFrame - kSubfr) st->efrDtx.gain_code_old_CN = gain_code;
        if (st->plc.plcOn == 1) {
          // Only the concealment's gain memory moves; the gain keeps its decoded value.
          for (int i = 1; i < 5; i++) st->gbuf[i - 1] = st->gbuf[i];
          st->gbuf[4] = gain_code;
        } else {
          Ec_gain_code_update(st, bfi, st->prev_bf, &gain_code, i_subfr, own);
        }
      } else {
        if (bfi == 0) {
          QZ_BRV_AMREFR_amr_d_gain_code(st, mode, index, code, &gain_code);
        } else {
          QZ_BRV_AMREFR_amr_ec_gain_code(st, &gain_code);
        }
        Ec_gain_code_update(st, bfi, st->prev_bf, &gain_code, i_subfr, own);
      }
      pit_sharp = gain_pit;
      if (mode == MR795 && pit_sharp > kSharpMax) pit_sharp = kSharpMax;
    }
    if (mode != MR475 || evenSubfr == 0) st->sharp = gain_pit > kSharpMax ? kSharpMax : gain_pit;

    // Sharpened excitation for the agc2 path.
    pit_sharp = shl(pit_sharp, 1);
    if (pit_sharp > 16384) {
      for (int i = 0; i < kSubfr; i++) {
        Word32 L_temp = L_mult(mult(exc[i], pit_sharp), gain_pit);
        if (mode == MR122) L_temp = L_shr(L_temp, 1);
        excp[i] = round_h(L_temp);
      }
    }
    if (bfi == 0) {
      for (int i = 0; i < 8; i++) st->ltpGainHistory[i] = st->ltpGainHistory[i + 1];
      st->ltpGainHistory[8] = gain_pit;
    }
    // Background noise: limit the pitch gain after a lost frame.
    if ((st->prev_bf != 0 || bfi != 0) && st->inBackgroundNoise != 0 && LowRate(mode)) {
      if (gain_pit > 12288) gain_pit = add(shr(sub(gain_pit, 12288), 1), 12288);
      if (gain_pit > 14745) gain_pit = 14745;
    }
    Word16 gain_code_mix = gain_code;
    if (efr == 0) {
      QZ_BRV_AMREFR_amr_Int_lsf(prev_lsf, st->past_lsf_q, i_subfr, lsf_i);
      gain_code_mix = QZ_BRV_AMREFR_amr_Cb_gain_average(
          st, mode, gain_code, lsf_i, st->lsp_meanSave, bfi, st->prev_bf, pdfi, st->prev_pdf,
          st->inBackgroundNoise, st->voicedHangover);
      if (mode > MR67 && mode != MR102) gain_code_mix = gain_code;
    }

    Word16 pitch_fac, tmp_shift;
    if (mode <= MR102) {
      pitch_fac = gain_pit;
      tmp_shift = 1;
    } else if (efr != 0) {
      pitch_fac = shr(gain_pit, 2);
      tmp_shift = 3;
    } else {
      pitch_fac = shr(gain_pit, 1);
      tmp_shift = 2;
    }
    // Total excitation.
    if (st->plcMode == 5 || st->plcMode == 6) {
      // The two contributions, for the switch rule at the end of the frame.
      for (int i = 0; i < kSubfr; i++) {
        const Word16 fixed = round_h(L_shl(L_mult(gain_code, code[i]), tmp_shift));
        const Word16 adaptive = round_h(L_shl(L_mult(pitch_fac, exc[i]), tmp_shift));
        fixedEnergy = L_mac(fixedEnergy, fixed, fixed);
        adaptiveEnergy = L_mac(adaptiveEnergy, adaptive, adaptive);
      }
    }
    for (int i = 0; i < kSubfr; i++) {
      exc_enhanced[i] = exc[i];
      Word32 L_temp = L_mult(exc[i], pitch_fac);
      L_temp = L_mac(L_temp, code[i], gain_code);
      exc[i] = round_h(L_shl(L_temp, tmp_shift));
    }
    if (efr != 0) {
      // No phase dispersion and no energy control: the total excitation as it is.
      std::memcpy(exc_enhanced, exc, sizeof(exc_enhanced));
    } else {
      // Phase dispersion, locked in background noise after a lost frame.
      st->lockFull = 0;
      if (LowRate(mode) && st->voicedHangover > 3 && st->inBackgroundNoise != 0 && bfi != 0) {
        st->lockFull = 1;
      }
      QZ_BRV_AMREFR_amr_ph_disp(st, mode, exc_enhanced, gain_code_mix, gain_pit, code, pitch_fac,
                                tmp_shift);

      // Excitation energy control.
      Word32 L_temp = 0;
      for (int i = 0; i < kSubfr; i++) L_temp = L_mac(L_temp, exc_enhanced[i], exc_enhanced[i]);
      L_temp = L_shr(L_temp, 1);
      Word16 temp;
      L_temp = sqrt_l_exp(L_temp, &temp);
      L_temp = L_shr(L_temp, add(shr(temp, 1), 15));
      L_temp = L_shr(L_temp, 2);
      Word16 excEnergy = extract_l(L_temp);
      if (LowRate(mode) && st->voicedHangover > 5 && st->inBackgroundNoise != 0 && st->state < 4 &&
          ((pdfi != 0 && st->prev_pdf != 0) || bfi != 0 || st->prev_bf != 0)) {
        Word16 carefulFlag = pdfi != 0 && bfi == 0 ? 1 : 0;
        QZ_BRV_AMREFR_amr_Ex_ctrl(exc_enhanced, excEnergy, st->excEnergyHist, st->voicedHangover,
                                  st->prev_bf, carefulFlag);
      }
      if (!(st->inBackgroundNoise != 0 && (bfi != 0 || st->prev_bf != 0) && st->state < 4)) {
        for (int i = 0; i < 8; i++) st->excEnergyHist[i] = st->excEnergyHist[i + 1];
        st->excEnergyHist[8] = excEnergy;
      }
    }

    // Synthesis; on overflow in an AMR frame the excitation is scaled down by 4 and the subframe
    // done again. GSM 06.60 has no such rescue: an EFR frame keeps its saturated synthesis, as
    // an EFR decoder must to give the standard's output.
    Word16 ov;
    if (pit_sharp > 16384) {
      for (int i = 0; i < kSubfr; i++) excp[i] = add(excp[i], exc_enhanced[i]);
      QZ_BRV_AMREFR_amr_agc2(exc_enhanced, excp, efr);
      ov = QZ_BRV_AMREFR_amr_Syn_filt_ov(Az, excp, &synth[i_subfr], st->mem_syn);
    } else {
      ov = QZ_BRV_AMREFR_amr_Syn_filt_ov(Az, exc_enhanced, &synth[i_subfr], st->mem_syn);
    }
    if (ov != 0 && efr == 0) {
      st->synthRescaled = 1;
      Word16* old_exc = &excBuf[kExcHist - kStdHist + i_subfr];
      for (int i = 0; i < kStdHist + kSubfr; i++) old_exc[i] = shr(old_exc[i], 2);
      for (int i = 0; i < kSubfr; i++) exc_enhanced[i] = shr(exc_enhanced[i], 2);
      QZ_BRV_AMREFR_amr_Syn_filt(Az, exc_enhanced, &synth[i_subfr], st->mem_syn);
    }
    std::memcpy(st->mem_syn, &synth[i_subfr + kSubfr - kM], kM * sizeof(Word16));
    st->old_T0 = T0;
  }
  std::memcpy(st->old_exc, &excBuf[kFrame], sizeof(st->old_exc));

  st->inBackgroundNoise =
      QZ_BRV_AMREFR_amr_Bgn_scd(st, st->ltpGainHistory, synth, &st->voicedHangover);
  if (efr == 0) {
    QZ_BRV_AMREFR_amr_dtx_dec_activity_update(&st->dtx, st->past_lsf_q, synth);
    QZ_BRV_AMREFR_amr_lsp_avg(st, st->past_lsf_q);
  }
  if ((st->plcMode == 5 || st->plcMode == 6) && (bfi == 0 || efr != 0)) {
    SwitchRule(st, efr, bfi, fixedEnergy, adaptiveEnergy, synth);
  }
  st->prev_bf = bfi;
  st->prev_pdf = pdfi;
  return (bfi | pdfi) << 14;
}

}  // namespace
