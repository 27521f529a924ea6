// The G.729 Annex A/B decoder: parameter unpacking, LSP decoding, the adaptive and fixed
// codebooks, the gains, the synthesis with its overflow rescaling, the comfort noise of
// untransmitted and SID frames, and the concealment of lost frames.
#include "g729_decoder.h"

#include <cstring>

using namespace g729ab_op;

namespace {

// Parameter array of the decoder.
enum { kBfi = 0, kFtyp = 1, kPrm = 2 };

const Word16 kLspSidReset[G729_M] = {31441, 27566,  21458,  13612,  4663,
                                     -4663, -13612, -21458, -27566, -31441};

// Pitch lag of a subframe from its index: 1/3 resolution below 85 in subframe 1; relative to
// the lag of subframe 1 (t0 in) in subframe 2.
void dec_lag3(Word16 index, Word16 i_subfr, Word16* t0, Word16* t0_frac) {
  if (i_subfr == 0) {
    if (sub(index, 197) < 0) {
      *t0 = add(mult(add(index, 2), 10923), 19);  // (index + 2) / 3 + 19
      Word16 i = add(add(*t0, *t0), *t0);
      *t0_frac = add(sub(index, i), 58);
    } else {
      *t0 = sub(index, 112);
      *t0_frac = 0;
    }
    return;
  }
  Word16 t0_min = sub(*t0, 5);
  if (sub(t0_min, G729_PIT_MIN) < 0) t0_min = G729_PIT_MIN;
  Word16 t0_max = add(t0_min, 9);
  if (sub(t0_max, G729_PIT_MAX) > 0) {
    t0_max = G729_PIT_MAX;
    t0_min = sub(t0_max, 9);
  }
  Word16 i = sub(mult(add(index, 2), 10923), 1);  // (index + 2) / 3 - 1
  *t0 = add(i, t0_min);
  i = add(add(i, i), i);
  *t0_frac = sub(sub(index, 2), i);
}

// The fixed-codebook vector (Q13): four pulses of +-1 on their tracks.
void decod_acelp(Word16 sign, Word16 index, Word16* cod) {
  Word16 pos[4];
  Word16 i = static_cast<Word16>(index & 7);
  pos[0] = add(i, shl(i, 2));  // 5 i
  index = shr(index, 3);
  i = static_cast<Word16>(index & 7);
  pos[1] = add(add(i, shl(i, 2)), 1);  // 5 i + 1
  index = shr(index, 3);
  i = static_cast<Word16>(index & 7);
  pos[2] = add(add(i, shl(i, 2)), 2);  // 5 i + 2
  index = shr(index, 3);
  Word16 j = static_cast<Word16>(index & 1);
  index = shr(index, 1);
  i = static_cast<Word16>(index & 7);
  pos[3] = add(add(add(i, shl(i, 2)), 3), j);  // 5 i + 3 + j
  Set_zero(cod, G729_L_SUBFR);
  for (j = 0; j < 4; ++j) {
    i = static_cast<Word16>(sign & 1);
    sign = shr(sign, 1);
    cod[pos[j]] = (i != 0) ? 8191 : -8192;
  }
}

// The LSPs of a SID frame: the noise codebook vectors through PtrTab_1 and PtrTab_2, one
// spacing step of 10, the noise predictor of the frame's switch.
void sid_lsfq_decode(const Word16* index, Word16* lspq, Word16 (*freq_prev)[G729_M]) {
  Word16 tmpbuf[G729_M], lsfq[G729_M];
  Copy(QZ_BRV_G729AB_lspcb1[QZ_BRV_G729AB_PtrTab_1[index[1]]], tmpbuf, G729_M);
  for (int i = 0; i < G729_M / 2; ++i)
    tmpbuf[i] = add(tmpbuf[i], QZ_BRV_G729AB_lspcb2[QZ_BRV_G729AB_PtrTab_2[0][index[2]]][i]);
  for (int i = G729_M / 2; i < G729_M; ++i)
    tmpbuf[i] = add(tmpbuf[i], QZ_BRV_G729AB_lspcb2[QZ_BRV_G729AB_PtrTab_2[1][index[2]]][i]);
  // At least 10 (Q13) between neighbours.
  for (int j = 1; j < G729_M; ++j) {
    Word32 acc0 = L_mult(tmpbuf[j - 1], 16384);
    acc0 = L_mac(acc0, tmpbuf[j], -16384);
    acc0 = L_mac(acc0, 10, 16384);
    Word16 k = extract_h(acc0);
    if (k > 0) {
      tmpbuf[j - 1] = sub(tmpbuf[j - 1], k);
      tmpbuf[j] = add(tmpbuf[j], k);
    }
  }
  QZ_BRV_G729AB_Lsp_prev_compose(tmpbuf, lsfq, QZ_BRV_G729AB_noise_fg[index[0]], freq_prev,
                                 QZ_BRV_G729AB_noise_fg_sum[index[0]]);
  QZ_BRV_G729AB_Lsp_prev_update(tmpbuf, freq_prev);
  QZ_BRV_G729AB_Lsp_stability(lsfq);
  QZ_BRV_G729AB_Lsf_lsp2(lsfq, lspq, G729_M);
}

// The LSPs of a speech frame, or of a lost one (the last good LSFs, with the predictor's
// memory brought along).
void d_lsp(G729AB_DEC_STATE* st, const Word16* prm, Word16* lsp_q, Word16 erase) {
  Word16 lsf_q[G729_M];
  if (erase == 0) {
    Word16 mode_index = static_cast<Word16>(shr(prm[0], G729_NC0_B) & 1);
    Word16 code0 = static_cast<Word16>(prm[0] & (G729_NC0 - 1));
    Word16 code1 = static_cast<Word16>(shr(prm[1], G729_NC1_B) & (G729_NC1 - 1));
    Word16 code2 = static_cast<Word16>(prm[1] & (G729_NC1 - 1));
    QZ_BRV_G729AB_get_lsfq(code0, code1, code2, QZ_BRV_G729AB_fg[mode_index], st->freq_prev, lsf_q,
                           QZ_BRV_G729AB_fg_sum[mode_index]);
    Copy(lsf_q, st->prev_lsp, G729_M);
    st->prev_ma = mode_index;
  } else {
    Word16 buf[G729_M];
    Copy(st->prev_lsp, lsf_q, G729_M);
    QZ_BRV_G729AB_Lsp_prev_extract(st->prev_lsp, buf, QZ_BRV_G729AB_fg[st->prev_ma], st->freq_prev,
                                   QZ_BRV_G729AB_fg_sum_inv[st->prev_ma]);
    QZ_BRV_G729AB_Lsp_prev_update(buf, st->freq_prev);
  }
  QZ_BRV_G729AB_Lsf_lsp2(lsf_q, lsp_q, G729_M);
}

// Comfort noise of a SID frame (prm at the frame type, 2) or of an untransmitted one (0).
void dec_cng(G729AB_DEC_STATE* st, const Word16* prm, Word16* exc, Word16* a_t) {
  Word16 dif = sub(st->past_ftyp, 1);
  if (prm[0] != 0) {
    st->sid_gain = QZ_BRV_G729AB_tab_Sidgain[prm[4]];
    sid_lsfq_decode(&prm[1], st->lspSid, st->freq_prev);
  } else if (dif == 0) {
    // Untransmitted right after speech: the gain of the last good frame's energy.
    Word16 temp, ind;
    QZ_BRV_G729AB_Qua_Sidgain(&st->sid_sav, &st->sh_sid_sav, 0, &temp, &ind);
    st->sid_gain = QZ_BRV_G729AB_tab_Sidgain[ind];
  }
  if (dif == 0) {
    st->cur_gain = st->sid_gain;
  } else {
    st->cur_gain = mult_r(st->cur_gain, 28672);
    st->cur_gain = add(st->cur_gain, mult_r(st->sid_gain, 4096));
  }
  QZ_BRV_G729AB_Dec_Calc_exc_rand(st->cur_gain, exc, &st->seed);
  QZ_BRV_G729AB_Int_qlpc(st->lsp_old, st->lspSid, a_t);
  Copy(st->lspSid, st->lsp_old, G729_M);
}

// Synthesis of one subframe into synth[0..39] (past in synth[-10..-1]); on overflow the whole
// excitation buffer is scaled down by 4 and the subframe synthesised again.
void synthesise(G729AB_DEC_STATE* st, const Word16* az, const Word16* exc, Word16* synth) {
  if (QZ_BRV_G729AB_Syn_filt_short(az, exc, synth) != 0) {
    for (Word16& e : st->old_exc) e = shr(e, 2);
    QZ_BRV_G729AB_Syn_filt_short(az, exc, synth);
  }
}

}  // namespace

extern "C" {

void QZ_BRV_G729AB_Init_decoder(G729AB_DEC_STATE* st) {
  Word16 cur_gain = st->cur_gain;
  std::memset(st, 0, sizeof(*st));
  st->cur_gain = cur_gain;
  Copy(kLspSidReset, st->lspSid, G729_M);
  for (Word16& e : st->past_qua_en) e = -14336;
  Copy(QZ_BRV_G729AB_freq_prev_reset, st->prev_lsp, G729_M);
  for (auto& row : st->freq_prev) Copy(QZ_BRV_G729AB_freq_prev_reset, row, G729_M);
  Copy(kG729LspReset, st->lsp_old, G729_M);
  st->sharp = G729_SHARPMIN;
  st->old_T0 = 60;
  st->seed_fer = G729_FER_SEED;
  st->past_ftyp = 1;
  st->sh_sid_sav = 1;
  st->seed = G729_INIT_SEED;
  st->past_gain = 4096;
}

void QZ_BRV_G729AB_bit_parm_sample(const G729AB_DEC_STATE* st, const Word16* words, Word16* prm) {
  Set_zero(prm, G729_DEC_PRM);
  if (st->frame_type == G729_FRAME_SPEECH) {
    prm[kFtyp] = G729_FTYP_SPEECH;
    G729_unpack_params(words, G729_SPEECH_BITS, G729_PRM_SIZE, &prm[kPrm]);
    // The parity bit becomes the result of its check: 1 for a mismatch.
    prm[kPrm + 3] =
        static_cast<Word16>((QZ_BRV_G729AB_Parity_Pitch(prm[kPrm + 2]) + prm[kPrm + 3]) & 1);
  } else if (st->frame_type == G729_FRAME_SID) {
    prm[kFtyp] = G729_FTYP_SID;
    G729_unpack_params(words, G729_SID_BITS, G729_SID_PRM, &prm[kPrm]);
  } else {
    prm[kBfi] = 1;
  }
}

void QZ_BRV_G729AB_Dec_gain(G729AB_DEC_STATE* st, Word16 index, const Word16* code, Word16 bfi) {
  if (bfi != 0) {
    st->gain_pitch = mult(st->gain_pitch, 29491);  // 0.9
    if (sub(st->gain_pitch, 29491) > 0) st->gain_pitch = 29491;
    st->gain_code = mult(st->gain_code, 32111);  // 0.98
    QZ_BRV_G729AB_Gain_update_erasure(st->past_qua_en);
    return;
  }
  Word16 index1 = QZ_BRV_G729AB_imap1[shr(index, G729_NCODE2_B)];
  Word16 index2 = QZ_BRV_G729AB_imap2[index & (G729_NCODE2 - 1)];
  st->gain_pitch = add(QZ_BRV_G729AB_gbk1[index1][0], QZ_BRV_G729AB_gbk2[index2][0]);
  Word16 gcode0, exp_gcode0;
  QZ_BRV_G729AB_Gain_predict(st->past_qua_en, code, &gcode0, &exp_gcode0);
  // gain_code = (gbk1[index1][1] + gbk2[index2][1]) x gcode0, Q1
  Word32 L_gbk12 =
      L_add(L_deposit_l(QZ_BRV_G729AB_gbk1[index1][1]), L_deposit_l(QZ_BRV_G729AB_gbk2[index2][1]));
  Word16 tmp = extract_l(L_shr(L_gbk12, 1));
  Word32 L_acc = L_mult(tmp, gcode0);
  L_acc = L_shl(L_acc, add(negate(exp_gcode0), -12 - 1 + 1 + 16));
  st->gain_code = extract_h(L_acc);
  QZ_BRV_G729AB_Gain_update(st->past_qua_en, L_gbk12);
}

void QZ_BRV_G729AB_Decod_ld8a(G729AB_DEC_STATE* st, Word16* prm) {
  Word16* exc = st->old_exc + G729_EXC_PAST;
  Word16* synth = st->synth_buf + G729_M;
  Word16 a_t[2 * G729_MP1];
  Word16 t2[2];

  Copy(st->mem_syn, st->synth_buf, G729_M);

  Word16 bfi = prm[kBfi];
  Word16 ftyp = prm[kFtyp];
  if (bfi == 1) {
    // A lost frame continues what came before: speech after speech, comfort noise otherwise.
    ftyp = (st->past_ftyp == 1) ? G729_FTYP_SPEECH : G729_FTYP_NONE;
    prm[kFtyp] = ftyp;
  }
  Word16* parm = &prm[kFtyp];

  if (ftyp != G729_FTYP_SPEECH) {
    dec_cng(st, parm, exc, a_t);
    for (int i_subfr = 0, k = 0; i_subfr < G729_L_FRAME; i_subfr += G729_L_SUBFR, ++k) {
      synthesise(st, &a_t[k * G729_MP1], &exc[i_subfr], &synth[i_subfr]);
      t2[k] = st->old_T0;
    }
    st->sharp = G729_SHARPMIN;
  } else {
    st->seed = G729_INIT_SEED;
    ++parm;
    Word16 lsp_new[G729_M];
    d_lsp(st, parm, lsp_new, bfi);
    parm += 2;
    QZ_BRV_G729AB_Int_qlpc(st->lsp_old, lsp_new, a_t);
    Copy(lsp_new, st->lsp_old, G729_M);

    Word16 t0 = 0, t0_frac = 0;
    for (int i_subfr = 0, k = 0; i_subfr < G729_L_FRAME; i_subfr += G729_L_SUBFR, ++k) {
      // Pitch lag: concealed after a loss (and, in subframe 1, a parity error).
      Word16 index = *parm++;
      Word16 bad_pitch = bfi;
      if (i_subfr == 0) bad_pitch = add(bfi, *parm++);
      if (bad_pitch == 0) {
        dec_lag3(index, static_cast<Word16>(i_subfr), &t0, &t0_frac);
        st->old_T0 = t0;
      } else {
        t0 = st->old_T0;
        t0_frac = 0;
        st->old_T0 = add(st->old_T0, 1);
        if (sub(st->old_T0, G729_PIT_MAX) > 0) st->old_T0 = G729_PIT_MAX;
      }
      t2[k] = t0;
      QZ_BRV_G729AB_Pred_lt_3_de(&exc[i_subfr], t0, t0_frac);

      // Fixed codebook (random after a loss), sharpened by the pitch.
      if (bfi != 0) {
        parm[0] = static_cast<Word16>(QZ_BRV_G729AB_Random(&st->seed_fer) & 0x1fff);
        parm[1] = static_cast<Word16>(QZ_BRV_G729AB_Random(&st->seed_fer) & 0x000f);
      }
      Word16 code[G729_L_SUBFR];
      decod_acelp(parm[1], parm[0], code);
      parm += 2;
      Word16 j = shl(st->sharp, 1);
      if (sub(t0, G729_L_SUBFR) < 0) {
        for (int i = t0; i < G729_L_SUBFR; ++i) code[i] = add(code[i], mult(code[i - t0], j));
      }

      QZ_BRV_G729AB_Dec_gain(st, *parm++, code, bfi);
      st->sharp = st->gain_pitch;
      if (sub(st->sharp, G729_SHARPMAX) > 0) st->sharp = G729_SHARPMAX;
      if (sub(st->sharp, G729_SHARPMIN) < 0) st->sharp = G729_SHARPMIN;

      // Excitation = gain_pitch x adaptive + gain_code x fixed, then the synthesis.
      for (int i = 0; i < G729_L_SUBFR; ++i) {
        Word32 L_temp = L_mult(exc[i + i_subfr], st->gain_pitch);
        L_temp = L_mac(L_temp, code[i], st->gain_code);
        exc[i + i_subfr] = round_h(L_shl(L_temp, 1));
      }
      synthesise(st, &a_t[k * G729_MP1], &exc[i_subfr], &synth[i_subfr]);
    }
  }

  // The excitation energy of every good frame, for later comfort noise.
  if (bfi == 0) {
    Word32 L_temp = 0;
    for (int i = 0; i < G729_L_FRAME; ++i) L_temp = L_mac(L_temp, exc[i], exc[i]);
    st->sh_sid_sav = norm_l(L_temp);
    st->sid_sav = round_h(L_shl(L_temp, st->sh_sid_sav));
    st->sh_sid_sav = sub(16, st->sh_sid_sav);
  }

  Copy(&synth[G729_L_FRAME - G729_M], st->mem_syn, G729_M);
  Copy(&st->old_exc[G729_L_FRAME], st->old_exc, G729_EXC_PAST);
  st->past_ftyp = ftyp;

  QZ_BRV_G729AB_Post_Filter(st, a_t, t2, ftyp);
}

Word32 QZ_BRV_G729AB_Decode(G729AB_DEC_STATE* st, const Word16* words, Word16* pcm) {
  if (st == nullptr) return 205;
  Word16 prm[G729_DEC_PRM];
  QZ_BRV_G729AB_bit_parm_sample(st, words, prm);
  QZ_BRV_G729AB_Decod_ld8a(st, prm);
  Copy(st->synth_buf + G729_M, pcm, G729_L_FRAME);
  return 0;
}

}  // extern "C"
