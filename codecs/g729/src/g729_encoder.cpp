// The G.729 Annex A/B encoder's frame: pre-processing, LP analysis and voice activity,
// then the Annex A frame coder for speech or the DTX encoder for inactive frames, and the
// parameter words.
#include "g729_encoder.h"

#include <cstring>

using namespace g729ab_op;

namespace {

// Input high-pass filter at 140 Hz with the input halved: b (Q12) and a (Q12).
constexpr Word16 kB140[3] = {1899, -3798, 1899};
constexpr Word16 kA140[3] = {4096, 7807, -3733};

constexpr Word16 kGamma1Delay = 22938;  // 0.7: the weighted speech's tilt, Q15
constexpr Word16 kGpClip = 15564;       // 0.95 in Q14: the pitch gain under taming

// The perceptual weighting of a subframe's residual into the weighted speech: through
// A(z/0.75) with the tilt 1 - 0.7 z^-1 folded into its denominator. wsp[-10..-1] is the
// filter's past.
void weighted_speech(const Word16* ap, const Word16* res, Word16* wsp) {
  Word16 ap1[G729_MP1];
  ap1[0] = 4096;
  for (int i = 1; i <= G729_M; ++i) ap1[i] = sub(ap[i], mult(ap[i - 1], kGamma1Delay));
  G729_syn_filt(ap1, res, wsp, G729_L_SUBFR);
}

// The coding of an inactive frame (after the DTX decision): the comfort-noise parameters,
// and the weighted speech and weighting-filter memory brought along as in a speech frame.
void code_inactive(G729AB_ENC_STATE* st) {
  Word16* speech = st->old_speech + G729_L_TOTAL - G729_L_FRAME - G729_L_NEXT;
  Word16* wsp = st->old_wsp + G729_PIT_MAX;
  Word16* exc = st->old_exc + G729_EXC_PAST;
  Word16 aq_t[2 * G729_MP1];
  QZ_BRV_G729AB_Cod_cng(st, exc, aq_t);
  st->ppastVad = st->pastVad;
  st->pastVad = st->Vad;
  for (int i_subfr = 0, k = 0; i_subfr < G729_L_FRAME; i_subfr += G729_L_SUBFR, ++k) {
    const Word16* aq = &aq_t[k * G729_MP1];
    Word16 xn[G729_M + G729_L_SUBFR];
    Word16 ap[G729_MP1];
    QZ_BRV_G729AB_Residu(aq, &speech[i_subfr], xn + G729_M);
    QZ_BRV_G729AB_Weight_Az(aq, ap);
    weighted_speech(ap, xn + G729_M, &wsp[i_subfr]);
    // The weighting filter's error memory: residual less excitation through 1/A(z/0.75).
    for (int i = 0; i < G729_L_SUBFR; ++i) xn[G729_M + i] = sub(xn[G729_M + i], exc[i_subfr + i]);
    Copy(st->mem_w0, xn, G729_M);
    G729_syn_filt(ap, xn + G729_M, xn + G729_M, G729_L_SUBFR);
    Copy(xn + G729_L_SUBFR, st->mem_w0, G729_M);
  }
  st->sharp = G729_SHARPMIN;
}

// The Annex A coding of a speech frame from its LSPs.
void code_speech(G729AB_ENC_STATE* st, const Word16* lsp_new) {
  Word16* speech = st->old_speech + G729_L_TOTAL - G729_L_FRAME - G729_L_NEXT;
  Word16* wsp = st->old_wsp + G729_PIT_MAX;
  Word16* exc = st->old_exc + G729_EXC_PAST;
  Word16* ana = st->ana;
  *ana++ = G729_FTYP_SPEECH;
  st->seed = G729_INIT_SEED;
  st->ppastVad = st->pastVad;
  st->pastVad = st->Vad;

  // Quantised LSPs, the filters of both subframes and their weighted forms.
  Word16 lsp_new_q[G729_M];
  QZ_BRV_G729AB_Qua_lsp(st, lsp_new, lsp_new_q, ana);
  ana += 2;
  Word16 aq_t[2 * G729_MP1], ap_t[2 * G729_MP1];
  QZ_BRV_G729AB_Int_qlpc(st->lsp_old_q, lsp_new_q, aq_t);
  QZ_BRV_G729AB_Weight_Az_2(aq_t, ap_t);
  Copy(lsp_new, st->lsp_old, G729_M);
  Copy(lsp_new_q, st->lsp_old_q, G729_M);

  // Residual, weighted speech and the open-loop pitch lag of the frame.
  QZ_BRV_G729AB_Residu(&aq_t[0], &speech[0], &exc[0]);
  QZ_BRV_G729AB_Residu(&aq_t[G729_MP1], &speech[G729_L_SUBFR], &exc[G729_L_SUBFR]);
  weighted_speech(&ap_t[0], &exc[0], &wsp[0]);
  weighted_speech(&ap_t[G729_MP1], &exc[G729_L_SUBFR], &wsp[G729_L_SUBFR]);
  st->T_op = QZ_BRV_G729AB_Pitch_ol_fast(wsp);
  st->T0_min = sub(st->T_op, 3);
  if (sub(st->T0_min, G729_PIT_MIN) < 0) st->T0_min = G729_PIT_MIN;
  st->T0_max = add(st->T0_min, 6);
  if (sub(st->T0_max, G729_PIT_MAX) > 0) {
    st->T0_max = G729_PIT_MAX;
    st->T0_min = sub(st->T0_max, 6);
  }

  Word16* h1 = st->h1_buf + G729_M;
  Word16* xn = st->xn_buf + G729_M;
  Word16* y1 = st->y1_buf + G729_M;
  for (int i_subfr = 0, k = 0; i_subfr < G729_L_FRAME; i_subfr += G729_L_SUBFR, ++k) {
    const Word16* ap = &ap_t[k * G729_MP1];

    // Impulse response of the weighted synthesis filter, and the target of the pitch search.
    Set_zero(st->h1_buf, G729_M + G729_L_SUBFR);
    h1[0] = 4096;
    G729_syn_filt(ap, h1, h1, G729_L_SUBFR);
    Copy(st->mem_w0, st->xn_buf, G729_M);
    G729_syn_filt(ap, &exc[i_subfr], xn, G729_L_SUBFR);

    // Closed-loop pitch (the adaptive vector lands in exc), its code and parity.
    st->T0 = QZ_BRV_G729AB_Pitch_fr3_fast(&exc[i_subfr], xn, h1, st->T0_min, st->T0_max,
                                          static_cast<Word16>(i_subfr), &st->T0_frac);
    Word16 index = QZ_BRV_G729AB_Enc_lag3(st->T0, st->T0_frac, &st->T0_min, &st->T0_max,
                                          static_cast<Word16>(i_subfr));
    *ana++ = index;
    if (i_subfr == 0) *ana++ = QZ_BRV_G729AB_Parity_Pitch(index);

    // Filtered adaptive vector, pitch gain (limited under taming), target of the fixed
    // codebook.
    Set_zero(st->y1_buf, G729_M);
    G729_syn_filt(ap, &exc[i_subfr], y1, G729_L_SUBFR);
    Word16 g_coeff[4];
    st->gain_pit = QZ_BRV_G729AB_G_pitch(xn, y1, g_coeff);
    st->taming = QZ_BRV_G729AB_Test_err(st, st->T0, st->T0_frac);
    if (st->taming == 1 && sub(st->gain_pit, kGpClip) > 0) st->gain_pit = kGpClip;
    for (int i = 0; i < G729_L_SUBFR; ++i) {
      Word32 L_temp = L_shl(L_mult(y1[i], st->gain_pit), 1);
      st->xn2[i] = sub(xn[i], extract_h(L_temp));
    }

    // Fixed codebook.
    Word16 sign;
    index = QZ_BRV_G729AB_ACELP_Code_A(st->xn2, h1, st->T0, st->sharp, st->code, st->y2, &sign);
    *ana++ = index;
    *ana++ = sign;

    // Gains: <y1,y1>, -2<xn,y1>, <y2,y2>, -2<xn,y2>, 2<y1,y2> with their exponents.
    Word16 g_coeff_cs[5], exp_g_coeff_cs[5];
    g_coeff_cs[0] = g_coeff[0];
    exp_g_coeff_cs[0] = negate(g_coeff[1]);
    g_coeff_cs[1] = negate(g_coeff[2]);
    exp_g_coeff_cs[1] = negate(add(g_coeff[3], 1));
    QZ_BRV_G729AB_Corr_xy2(xn, y1, st->y2, g_coeff_cs, exp_g_coeff_cs);
    *ana++ = QZ_BRV_G729AB_Qua_gain(st, st->code, g_coeff_cs, exp_g_coeff_cs, st->taming);

    st->sharp = st->gain_pit;
    if (sub(st->sharp, G729_SHARPMAX) > 0) st->sharp = G729_SHARPMAX;
    if (sub(st->sharp, G729_SHARPMIN) < 0) st->sharp = G729_SHARPMIN;

    // Excitation, taming memory and the weighting filter's memory for the next subframe.
    for (int i = 0; i < G729_L_SUBFR; ++i) {
      Word32 L_temp = L_mult(exc[i + i_subfr], st->gain_pit);
      L_temp = L_mac(L_temp, st->code[i], st->gain_code);
      exc[i + i_subfr] = round_h(L_shl(L_temp, 1));
    }
    QZ_BRV_G729AB_Enc_update_exc_err(st, st->gain_pit, st->T0);
    for (int i = G729_L_SUBFR - G729_M, j = 0; i < G729_L_SUBFR; ++i, ++j) {
      Word16 temp = extract_h(L_shl(L_mult(y1[i], st->gain_pit), 1));
      Word16 k2 = extract_h(L_shl(L_mult(st->y2[i], st->gain_code), 2));
      st->mem_w0[j] = sub(xn[i], add(temp, k2));
    }
  }
}

}  // namespace

extern "C" {

void QZ_BRV_G729AB_Init_encoder(G729AB_ENC_STATE* st, Word16 vad_enable) {
  std::memset(st, 0, sizeof(*st));
  for (Word16& e : st->past_qua_en) e = -14336;
  for (Word32& e : st->L_exc_err) e = 0x00004000;
  for (auto& row : st->freq_prev) Copy(QZ_BRV_G729AB_freq_prev_reset, row, G729_M);
  Copy(kG729LspReset, st->lsp_old, G729_M);
  Copy(kG729LspReset, st->lsp_old_q, G729_M);
  for (Word16& e : st->sh_ener) e = 40;
  for (Word16& e : st->sh_Acf) e = 40;
  for (Word16& e : st->sh_sumAcf) e = 40;
  st->old_A[0] = 4096;
  st->sharp = G729_SHARPMIN;
  st->pastVad = 1;
  st->ppastVad = 1;
  st->seed = G729_INIT_SEED;
  st->Min = zev_bop::kMax16;
  st->flag = 1;
  st->vad_enable = vad_enable;
}

// The 140 Hz high-pass of the input, halved, into old_speech[160..239].
void QZ_BRV_G729AB_Pre_Process(G729AB_ENC_STATE* st, const Word16* pcm) {
  G729_HighpassMemory mem{st->pre_x, st->pre_y1, st->pre_y2};
  G729_highpass(kB140, kA140, 3, 0, pcm, st->old_speech + G729_L_TOTAL - G729_L_FRAME, &mem);
  st->pre_x = mem.x;
  st->pre_y1 = mem.y1;
  st->pre_y2 = mem.y2;
}

void QZ_BRV_G729AB_Coder_ld8a(G729AB_ENC_STATE* st) {
  // LP analysis of the window (the frame's autocorrelations also feed the DTX history).
  Word16 r_h[G729_NP + 1], r_l[G729_NP + 1], exp_R0;
  QZ_BRV_G729AB_Autocorr(st, r_h, r_l, &exp_R0);
  Word16 a_t[G729_MP1], err;
  QZ_BRV_G729AB_Levinson(st, r_h, r_l, a_t, st->rc, &err);
  Word16 lsp_new[G729_M];
  QZ_BRV_G729AB_Az_lsp(a_t, lsp_new, st->lsp_old);

  // Voice activity, run on every frame.
  Word16 lsf_new[G729_M];
  QZ_BRV_G729AB_Lsp_lsf(lsp_new, lsf_new, G729_M);
  QZ_BRV_G729AB_vad(st, st->rc[1], lsf_new, r_h, r_l, exp_R0, st->old_speech);
  QZ_BRV_G729AB_Update_cng(st, st->Vad);

  if (st->Vad == 0 && st->vad_enable == 1) {
    code_inactive(st);
  } else {
    code_speech(st, lsp_new);
  }

  Copy(&st->old_speech[G729_L_FRAME], &st->old_speech[0], G729_L_TOTAL - G729_L_FRAME);
  Copy(&st->old_wsp[G729_L_FRAME], &st->old_wsp[0], G729_PIT_MAX);
  Copy(&st->old_exc[G729_L_FRAME], &st->old_exc[0], G729_EXC_PAST);
}

void QZ_BRV_G729AB_prm_bit(G729AB_ENC_STATE* st, Word16* words) {
  switch (st->ana[0]) {
    case G729_FTYP_SPEECH:
      G729_pack_params(&st->ana[1], G729_SPEECH_BITS, G729_PRM_SIZE, words);
      st->frame_type = G729_FRAME_SPEECH;
      st->frame_bytes = G729_SPEECH_BYTES;
      break;
    case G729_FTYP_SID:
      G729_pack_params(&st->ana[1], G729_SID_BITS, G729_SID_PRM, words);
      st->frame_type = G729_FRAME_SID;
      st->frame_bytes = G729_SID_BYTES;
      break;
    default:
      st->frame_type = G729_FRAME_NONE;
      st->frame_bytes = 0;
      break;
  }
}

Word32 QZ_BRV_G729AB_Encode(G729AB_ENC_STATE* st, const Word16* pcm, Word16* words) {
  if (st == nullptr) return 205;
  QZ_BRV_G729AB_Pre_Process(st, pcm);
  QZ_BRV_G729AB_Coder_ld8a(st);
  QZ_BRV_G729AB_prm_bit(st, words);
  return 0;
}

}  // extern "C"
