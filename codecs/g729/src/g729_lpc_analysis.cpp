// LP analysis of the encoder: the windowed autocorrelation with its lag window, and the
// Levinson-Durbin recursion in double precision.
#include "g729_encoder.h"

using namespace g729ab_op;

extern "C" {

void QZ_BRV_G729AB_Autocorr(G729AB_ENC_STATE* st, Word16* r_h, Word16* r_l, Word16* exp_R0) {
  Word16 y[G729_L_WINDOW];
  for (int i = 0; i < G729_L_WINDOW; ++i)
    y[i] = mult_r(st->old_speech[i], QZ_BRV_G729AB_hamwindow[i]);

  // r[0] (from 1) must fit 32 bits; while it does not, the windowed signal is divided by 4.
  // The window's values never give -32768, so the products are exact and the energy only
  // grows: its total decides.
  *exp_R0 = 1;
  int64_t sum;
  for (;;) {
    sum = 1;
    for (int i = 0; i < G729_L_WINDOW; ++i) sum += 2 * static_cast<int64_t>(y[i]) * y[i];
    if (sum <= zev_bop::kMax32) break;
    for (Word16& v : y) v = shr(v, 2);
    *exp_R0 = add(*exp_R0, 4);
  }
  Word16 norm = norm_l(static_cast<Word32>(sum));
  L_Extract(L_shl(static_cast<Word32>(sum), norm), &r_h[0], &r_l[0]);
  *exp_R0 = sub(*exp_R0, norm);
  // Each lag's running sums are bounded by r[0] (Cauchy-Schwarz): exact in 32 bits.
  for (int i = 1; i <= G729_NP; ++i) {
    int32_t s = 0;
    for (int j = 0; j < G729_L_WINDOW - i; ++j) s += static_cast<int32_t>(y[j]) * y[j + i];
    L_Extract(L_shl(2 * s, norm), &r_h[i], &r_l[i]);
  }

  // The frame's autocorrelations 0..10 (high halves) become the newest set of the DTX history.
  for (int i = G729_MP1; i < 2 * G729_MP1; ++i) st->Acf[i] = st->Acf[i - G729_MP1];
  st->sh_Acf[1] = st->sh_Acf[0];
  st->sh_Acf[0] = negate(add(16, *exp_R0));
  Copy(r_h, st->Acf, G729_MP1);

  // Lag window on r[1..12].
  for (int i = 1; i <= G729_NP; ++i) {
    const Word32 lag = QZ_BRV_G729AB_lag[i - 1];
    Word32 x = Mpy_32(r_h[i], r_l[i], extract_h(lag), static_cast<Word16>(lag & 0xffff));
    L_Extract(x, &r_h[i], &r_l[i]);
  }
  for (int i = 0; i <= G729_NP; ++i)
    st->r[i] = static_cast<Word32>(static_cast<uint32_t>(static_cast<uint16_t>(r_h[i])) << 16 |
                                   static_cast<uint16_t>(r_l[i]));
}

void QZ_BRV_G729AB_Levinson(G729AB_ENC_STATE* st, const Word16* Rh, const Word16* Rl, Word16* A,
                            Word16* rc, Word16* err) {
  Word16 hi, lo, Kh, Kl, alp_h, alp_l, alp_exp;
  Word16 Ah[G729_MP1], Al[G729_MP1], Anh[G729_MP1], Anl[G729_MP1];

  // K = A[1] = -R[1] / R[0]
  Word32 t1 = L_Comp(Rh[1], Rl[1]);
  Word32 t2 = L_abs(t1);
  Word32 t0 = Div_32(t2, Rh[0], Rl[0]);
  if (t1 > 0) t0 = L_negate(t0);
  L_Extract(t0, &Kh, &Kl);
  rc[0] = Kh;
  t0 = L_shr(t0, 4);
  L_Extract(t0, &Ah[1], &Al[1]);

  // Alpha = R[0] (1 - K^2)
  t0 = Mpy_32(Kh, Kl, Kh, Kl);
  t0 = L_abs(t0);
  t0 = L_sub(zev_bop::kMax32, t0);
  L_Extract(t0, &hi, &lo);
  t0 = Mpy_32(Rh[0], Rl[0], hi, lo);
  alp_exp = norm_l(t0);
  t0 = L_shl(t0, alp_exp);
  L_Extract(t0, &alp_h, &alp_l);

  for (int i = 2; i <= G729_M; ++i) {
    // t0 = sum over j of R[j] A[i-j], plus R[i]
    t0 = 0;
    for (int j = 1; j < i; ++j) t0 = L_add(t0, Mpy_32(Rh[j], Rl[j], Ah[i - j], Al[i - j]));
    t0 = L_shl(t0, 4);
    t1 = L_Comp(Rh[i], Rl[i]);
    t0 = L_add(t0, t1);

    // K = -t0 / Alpha
    t1 = L_abs(t0);
    t2 = Div_32(t1, alp_h, alp_l);
    if (t0 > 0) t2 = L_negate(t2);
    t2 = L_shl(t2, alp_exp);
    L_Extract(t2, &Kh, &Kl);
    rc[i - 1] = Kh;

    // An unstable filter keeps the last stable one.
    if (sub(abs_s(Kh), 32750) > 0) {
      Copy(st->old_A, A, G729_MP1);
      rc[0] = st->old_rc[0];
      rc[1] = st->old_rc[1];
      return;
    }

    // An[j] = A[j] + K A[i-j], An[i] = K
    for (int j = 1; j < i; ++j) {
      t0 = Mpy_32(Kh, Kl, Ah[i - j], Al[i - j]);
      t0 = L_add(t0, L_Comp(Ah[j], Al[j]));
      L_Extract(t0, &Anh[j], &Anl[j]);
    }
    t2 = L_shr(t2, 4);
    L_Extract(t2, &Anh[i], &Anl[i]);

    // Alpha = Alpha (1 - K^2)
    t0 = Mpy_32(Kh, Kl, Kh, Kl);
    t0 = L_abs(t0);
    t0 = L_sub(zev_bop::kMax32, t0);
    L_Extract(t0, &hi, &lo);
    t0 = Mpy_32(alp_h, alp_l, hi, lo);
    Word16 j = norm_l(t0);
    t0 = L_shl(t0, j);
    L_Extract(t0, &alp_h, &alp_l);
    alp_exp = add(alp_exp, j);

    for (int k = 1; k <= i; ++k) {
      Ah[k] = Anh[k];
      Al[k] = Anl[k];
    }
  }
  *err = shr(alp_h, alp_exp);

  // A in Q27 to Q12, rounded; the new filter is the last stable one.
  A[0] = 4096;
  for (int i = 1; i <= G729_M; ++i) {
    t0 = L_Comp(Ah[i], Al[i]);
    A[i] = round_h(L_shl(t0, 1));
    st->old_A[i] = A[i];
  }
  st->old_A[0] = 4096;
  st->old_rc[0] = rc[0];
  st->old_rc[1] = rc[1];
}

}  // extern "C"
