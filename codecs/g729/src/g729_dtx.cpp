// The DTX encoder of G.729 Annex B: the autocorrelation history, the choice between a SID
// frame and no transmission on inactive frames, the SID parameters (the filter, as LSFs
// quantised with the noise predictors, and the energy) and the encoder's comfort-noise
// excitation.
#include "g729_encoder.h"

using namespace g729ab_op;

namespace {

constexpr Word16 kNbCurAcf = 2;         // frames summed into a current autocorrelation
constexpr Word16 kNbSumAcf = 3;         // sums averaged into the past filter
constexpr Word16 kNbGain = 2;           // energies averaged for the SID gain
constexpr Word16 kFracThresh1 = 4855;   // change of the noise against the reference filter
constexpr Word16 kFracThresh2 = 3161;   // the current filter differs from the past average
constexpr Word16 kFrSidMin = 3;         // frames between SID frames at least
constexpr Word16 kMq1 = 32, kMq2 = 16;  // sizes of the SID quantiser's two stages
constexpr int kCand1 = 4;               // first-stage candidates kept

// The last kNbCurAcf sets of Acf summed into sumAcf's newest set, older sums moved back.
void update_sum_acf(G729AB_ENC_STATE* st) {
  for (int i = kNbSumAcf * G729_MP1 - 1; i >= G729_MP1; --i)
    st->sumAcf[i] = st->sumAcf[i - G729_MP1];
  for (int i = kNbSumAcf - 1; i >= 1; --i) st->sh_sumAcf[i] = st->sh_sumAcf[i - 1];
  QZ_BRV_G729AB_Calc_sum_acf(st->Acf, st->sh_Acf, st->sumAcf, st->sh_sumAcf, kNbCurAcf);
}

// The SID quantiser's tree search. The first stage takes each prediction error (one per noise
// predictor) against each of the 32 first-stage vectors, with the plain squared error scaled
// by the predictor's weight Mp, and keeps the kCand1 best; the second stage takes each of
// these against the 16 second-stage vectors (both halves), with the error weighted by w and
// the predictor's squared sums, and keeps the best.
struct SidChoice {
  Word16 pred, idx1, idx2;
};

// Of n values, the position of the least (the first of equal ones); it is then marked used.
int take_least(Word16* v, int n) {
  Word16 min = zev_bop::kMax16;
  int best = 0;
  for (int i = 0; i < n; ++i) {
    if (sub(v[i], min) < 0) {
      min = v[i];
      best = i;
    }
  }
  v[best] = zev_bop::kMax16;
  return best;
}

SidChoice sid_search(const Word16* errlsf, const Word16* weight) {
  Word16 err1[G729_MODE * kMq1];
  for (int p = 0; p < G729_MODE; ++p) {
    const Word16* e = errlsf + p * G729_M;
    for (int m = 0; m < kMq1; ++m) {
      const Word16* cb = QZ_BRV_G729AB_lspcb1[QZ_BRV_G729AB_PtrTab_1[m]];
      Word32 acc = 0;
      for (int l = 0; l < G729_M; ++l) {
        const Word16 d = sub(e[l], cb[l]);
        acc = L_mac(acc, d, d);
      }
      err1[p * kMq1 + m] = mult(extract_h(acc), QZ_BRV_G729AB_Mp[p]);
    }
  }
  int cand[kCand1];
  for (int& c : cand) c = take_least(err1, G729_MODE * kMq1);

  Word16 err2[kCand1 * kMq2];
  for (int q = 0; q < kCand1; ++q) {
    const int p = cand[q] / kMq1;
    const Word16* e = errlsf + p * G729_M;
    const Word16* cb1 = QZ_BRV_G729AB_lspcb1[QZ_BRV_G729AB_PtrTab_1[cand[q] % kMq1]];
    Word16 fw[G729_M], d1[G729_M];
    for (int l = 0; l < G729_M; ++l) {
      fw[l] = mult(QZ_BRV_G729AB_noise_fg_sum_pow2[p][l], weight[l]);
      d1[l] = sub(e[l], cb1[l]);
    }
    for (int m = 0; m < kMq2; ++m) {
      const Word16* lo = QZ_BRV_G729AB_lspcb2[QZ_BRV_G729AB_PtrTab_2[0][m]];
      const Word16* hi = QZ_BRV_G729AB_lspcb2[QZ_BRV_G729AB_PtrTab_2[1][m]];
      Word32 acc = 0;
      for (int l = 0; l < G729_M; ++l) {
        const Word16 d = sub(d1[l], l < G729_M / 2 ? lo[l] : hi[l]);
        const Word16 t = extract_h(L_shl(L_mult(fw[l], d), 3));
        acc = L_mac(acc, t, d);
      }
      err2[q * kMq2 + m] = extract_h(acc);
    }
  }
  const int best = take_least(err2, kCand1 * kMq2);
  const int c = cand[best / kMq2];
  return SidChoice{static_cast<Word16>(c / kMq1), static_cast<Word16>(c % kMq1),
                   static_cast<Word16>(best % kMq2)};
}

// The LP filter of a set of 16-bit autocorrelations (low halves zero) and its residual energy.
void levinson16(G729AB_ENC_STATE* st, const Word16* acf, Word16* A, Word16* err) {
  const Word16 zero[G729_MP1] = {0};
  Word16 rc[G729_M];
  QZ_BRV_G729AB_Levinson(st, acf, zero, A, rc, err);
}

}  // namespace

extern "C" {

void QZ_BRV_G729AB_Update_cng(G729AB_ENC_STATE* st, Word16 vad) {
  st->fr_cur = add(st->fr_cur, 1);
  if (sub(st->fr_cur, kNbCurAcf) == 0) {
    st->fr_cur = 0;
    if (vad != 0) update_sum_acf(st);
  }
}

// sum = the nb sets of acf (each scaled by 2^sh_acf) added at the smallest exponent with 2
// bits of margin, normalised; *sh_sum its exponent.
void QZ_BRV_G729AB_Calc_sum_acf(const Word16* acf, const Word16* sh_acf, Word16* sum,
                                Word16* sh_sum, Word16 nb) {
  Word16 sh0 = sh_acf[0];
  for (int i = 1; i < nb; ++i)
    if (sub(sh_acf[i], sh0) < 0) sh0 = sh_acf[i];
  sh0 = add(sh0, 14);
  Word32 L_tab[G729_MP1] = {0};
  for (int i = 0; i < nb; ++i) {
    Word16 temp = sub(sh0, sh_acf[i]);
    for (int j = 0; j < G729_MP1; ++j)
      L_tab[j] = L_add(L_tab[j], L_shl(L_deposit_l(acf[i * G729_MP1 + j]), temp));
  }
  Word16 temp = norm_l(L_tab[0]);
  for (int i = 0; i <= G729_M; ++i) sum[i] = extract_h(L_shl(L_tab[i], temp));
  *sh_sum = add(sh0, sub(temp, 16));
}

// 1 when the filter's residual energy on acf exceeds alpha (1 + frac_thresh): the
// autocorrelations are scaled down alternately until their correlation with RCoeff fits.
Word16 QZ_BRV_G729AB_Cmp_filt(const Word16* RCoeff, Word16 sh_RCoeff, const Word16* acf,
                              Word16 alpha, Word16 frac_thresh) {
  Word16 sh[2] = {0, 0};
  int ind = 1;
  Word32 L_temp0;
  for (;;) {
    bool ovf = false;
    Word16 temp1 = shr(RCoeff[0], sh[0]);
    Word16 temp2 = shr(acf[0], sh[1]);
    L_temp0 = L_shr(L_mult_ovf(temp1, temp2, &ovf), 1);
    for (int i = 1; i <= G729_M; ++i) {
      temp1 = shr(RCoeff[i], sh[0]);
      temp2 = shr(acf[i], sh[1]);
      L_temp0 = L_mac_ovf(L_temp0, temp1, temp2, &ovf);
    }
    if (!ovf) break;
    sh[ind] = add(sh[ind], 1);
    ind = 1 - ind;
  }
  Word16 temp1 = mult_r(alpha, frac_thresh);
  Word32 L_temp1 = L_add(L_deposit_l(temp1), L_deposit_l(alpha));
  temp1 = add(sh_RCoeff, 9);
  Word16 temp2 = add(sh[0], sh[1]);
  temp1 = sub(temp1, temp2);
  L_temp1 = L_shl(L_temp1, temp1);
  return L_sub(L_temp0, L_temp1) > 0 ? 1 : 0;
}

// The autocorrelation of a filter's coefficients, normalised; *sh_RCoeff its exponent.
void QZ_BRV_G729AB_Calc_RCoeff(const Word16* coeff, Word16* RCoeff, Word16* sh_RCoeff) {
  Word32 L_acc = 0;
  for (int j = 0; j <= G729_M; ++j) L_acc = L_mac(L_acc, coeff[j], coeff[j]);
  const Word16 sh1 = norm_l(L_acc);
  RCoeff[0] = round_h(L_shl(L_acc, sh1));
  for (int i = 1; i <= G729_M; ++i) {
    L_acc = 0;
    for (int j = 0; j <= G729_M - i; ++j) L_acc = L_mac(L_acc, coeff[j], coeff[j + i]);
    RCoeff[i] = round_h(L_shl(L_acc, sh1));
  }
  *sh_RCoeff = sh1;
}

// The two-stage search over the SID subsets of the codebooks with both noise predictors;
// qlsf the chosen first-stage vector plus both halves of the second-stage vector.
void QZ_BRV_G729AB_Qnt_e(const Word16* errlsf, const Word16* weight, Word16* qlsf, Word16* ptr_pred,
                         Word16* cluster) {
  const SidChoice c = sid_search(errlsf, weight);
  *ptr_pred = c.pred;
  cluster[0] = c.idx1;
  cluster[1] = c.idx2;
  const Word16* cb1 = QZ_BRV_G729AB_lspcb1[QZ_BRV_G729AB_PtrTab_1[c.idx1]];
  const Word16* lo = QZ_BRV_G729AB_lspcb2[QZ_BRV_G729AB_PtrTab_2[0][c.idx2]];
  const Word16* hi = QZ_BRV_G729AB_lspcb2[QZ_BRV_G729AB_PtrTab_2[1][c.idx2]];
  for (int i = 0; i < G729_M / 2; ++i) qlsf[i] = add(cb1[i], lo[i]);
  for (int i = G729_M / 2; i < G729_M; ++i) qlsf[i] = add(cb1[i], hi[i]);
}

// The SID filter's LSPs quantised: the LSFs spaced at least 2 x 321 apart within the
// limits, weighted, the prediction errors of both noise predictors searched, the result
// reconstructed and the predictor's memory updated.
void QZ_BRV_G729AB_lsfq_noise(G729AB_ENC_STATE* st, const Word16* lsp_new, Word16* lspq,
                              Word16* idx) {
  Word16 lsf[G729_M], lsfq[G729_M], weight[G729_M], tmpbuf[G729_M];
  Word16 errlsf[G729_M * G729_MODE];
  lsp2lsf_lsfq(lsp_new, lsf, G729_M);
  if (lsf[0] < G729_L_LIMIT) lsf[0] = G729_L_LIMIT;
  for (int i = 0; i < G729_M - 1; ++i)
    if (sub(lsf[i + 1], lsf[i]) < 2 * G729_GAP3) lsf[i + 1] = add(lsf[i], 2 * G729_GAP3);
  if (lsf[G729_M - 1] > G729_M_LIMIT) lsf[G729_M - 1] = G729_M_LIMIT;
  if (lsf[G729_M - 1] < lsf[G729_M - 2]) lsf[G729_M - 2] = sub(lsf[G729_M - 1], G729_GAP3);
  G729_get_wegt(lsf, weight);
  for (int i = 0; i < G729_MODE; ++i)
    QZ_BRV_G729AB_Lsp_prev_extract(lsf, errlsf + i * G729_M, QZ_BRV_G729AB_noise_fg[i],
                                   st->freq_prev, QZ_BRV_G729AB_noise_fg_sum_inv[i]);
  QZ_BRV_G729AB_Qnt_e(errlsf, weight, tmpbuf, &idx[0], &idx[1]);
  QZ_BRV_G729AB_Lsp_expand_1_2(tmpbuf, 10);
  QZ_BRV_G729AB_Lsp_prev_compose(tmpbuf, lsfq, QZ_BRV_G729AB_noise_fg[idx[0]], st->freq_prev,
                                 QZ_BRV_G729AB_noise_fg_sum[idx[0]]);
  QZ_BRV_G729AB_Lsp_prev_update(tmpbuf, st->freq_prev);
  QZ_BRV_G729AB_Lsp_stability(lsfq);
  QZ_BRV_G729AB_Lsf_lsp2(lsfq, lspq, G729_M);
}

void QZ_BRV_G729AB_Enc_Calc_exc_rand(G729AB_ENC_STATE* st, Word16 cur_gain, Word16* exc) {
  G729_calc_exc_rand(cur_gain, exc, &st->seed, st->L_exc_err);
}

void QZ_BRV_G729AB_Cod_cng(G729AB_ENC_STATE* st, Word16* exc, Word16* aq) {
  Word16* ana = st->ana;

  // The current autocorrelation (the last two frames) and its residual energy.
  for (int i = kNbGain - 1; i >= 1; --i) {
    st->ener[i] = st->ener[i - 1];
    st->sh_ener[i] = st->sh_ener[i - 1];
  }
  Word16 curAcf[G729_MP1], curCoeff[G729_MP1] = {4096};
  QZ_BRV_G729AB_Calc_sum_acf(st->Acf, st->sh_Acf, curAcf, &st->sh_ener[0], kNbCurAcf);
  if (curAcf[0] == 0) {
    st->ener[0] = 0;
  } else {
    levinson16(st, curAcf, curCoeff, &st->ener[0]);
  }

  // A SID frame on the first inactive frame, then when the noise changed, at most every
  // third frame.
  Word16 energyq, cur_igain;
  if (st->pastVad != 0) {
    ana[0] = G729_FTYP_SID;
    st->count_fr0 = 0;
    st->nb_ener = 1;
    QZ_BRV_G729AB_Qua_Sidgain(st->ener, st->sh_ener, st->nb_ener, &energyq, &cur_igain);
  } else {
    st->nb_ener = add(st->nb_ener, 1);
    if (sub(st->nb_ener, kNbGain) > 0) st->nb_ener = kNbGain;
    QZ_BRV_G729AB_Qua_Sidgain(st->ener, st->sh_ener, st->nb_ener, &energyq, &cur_igain);
    if (QZ_BRV_G729AB_Cmp_filt(st->RCoeff, st->sh_RCoeff, curAcf, st->ener[0], kFracThresh1) != 0)
      st->flag_chang = 1;
    if (sub(abs_s(sub(st->prev_energy, energyq)), 2) > 0) st->flag_chang = 1;
    st->count_fr0 = add(st->count_fr0, 1);
    if (sub(st->count_fr0, kFrSidMin) < 0) {
      ana[0] = G729_FTYP_NONE;
    } else {
      ana[0] = (st->flag_chang != 0) ? G729_FTYP_SID : G729_FTYP_NONE;
      st->count_fr0 = kFrSidMin;
    }
  }

  if (ana[0] == G729_FTYP_SID) {
    st->count_fr0 = 0;
    st->flag_chang = 0;
    // The past average filter becomes the reference; the current filter is sent instead
    // when it differs from it.
    Word16 s_sumAcf[G729_MP1], temp;
    QZ_BRV_G729AB_Calc_sum_acf(st->sumAcf, st->sh_sumAcf, s_sumAcf, &temp, kNbSumAcf);
    if (s_sumAcf[0] == 0) {
      st->pastCoeff[0] = 4096;
      Set_zero(&st->pastCoeff[1], G729_M);
    } else {
      levinson16(st, s_sumAcf, st->pastCoeff, &temp);
    }
    QZ_BRV_G729AB_Calc_RCoeff(st->pastCoeff, st->RCoeff, &st->sh_RCoeff);
    const Word16* lpcCoeff = st->pastCoeff;
    if (QZ_BRV_G729AB_Cmp_filt(st->RCoeff, st->sh_RCoeff, curAcf, st->ener[0], kFracThresh2) != 0) {
      lpcCoeff = curCoeff;
      QZ_BRV_G729AB_Calc_RCoeff(curCoeff, st->RCoeff, &st->sh_RCoeff);
    }
    Word16 lsp_new[G729_M];
    QZ_BRV_G729AB_Az_lsp(lpcCoeff, lsp_new, st->lsp_old_q);
    QZ_BRV_G729AB_lsfq_noise(st, lsp_new, st->lspSid_q, &ana[1]);
    st->prev_energy = energyq;
    ana[4] = cur_igain;
    st->sid_gain = QZ_BRV_G729AB_tab_Sidgain[cur_igain];
  }

  // The comfort-noise excitation and the filters of both subframes.
  if (st->pastVad != 0) {
    st->cur_gain = st->sid_gain;
  } else {
    st->cur_gain = mult_r(st->cur_gain, 28672);
    st->cur_gain = add(st->cur_gain, mult_r(st->sid_gain, 4096));
  }
  QZ_BRV_G729AB_Enc_Calc_exc_rand(st, st->cur_gain, exc);
  QZ_BRV_G729AB_Int_qlpc(st->lsp_old_q, st->lspSid_q, aq);
  Copy(st->lspSid_q, st->lsp_old_q, G729_M);
  if (st->fr_cur == 0) update_sum_acf(st);
}

}  // extern "C"
