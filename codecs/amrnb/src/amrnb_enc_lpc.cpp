// The encoder's input filter and short-term analysis: windowed autocorrelation, lag window,
// Levinson-Durbin recursion, A(z) to LSP, the joint LSF quantiser of MR122 and the
// interpolation of the unquantised LSPs, as TS 26.073 computes them.
#include <algorithm>
#include <cstring>
#include <initializer_list>

#include "amrnb_dot.h"
#include "amrnb_enc.h"
#include "amrnb_enc_efr.h"
#include "amrnb_enc_tables.h"
#include "amrnb_tables.h"

using namespace zev_bop;
using amrnb::kM;
using amrnb::kMp1;

namespace {

// Coefficient sets of the input filter: b0, b1, b2, a1, a2.
const Word16 kPreCoef[3][5] = {
    {1899, -3798, 1899, 7807, -3733},
    {3798, -7596, 3798, 7807, -3733},
    {1431, -3542, 2056, 6470, -2688},
};

constexpr Word16 kLsfGap = 205;
constexpr Word16 kPredFacMR122 = 21299;
constexpr int kGridPoints = 60;
constexpr int kNc = kM / 2;

}  // namespace

void QZ_BRV_AMREFR_amr_Pre_Process(amrnb::PreProcState* st, Word16 signal[], Word16 set) {
  const Word16* c = kPreCoef[(set >= 1 && set <= 3) ? set - 1 : 0];
  for (int i = 0; i < amrnb::kFrame; i++) {
    const Word16 x2 = st->x1;
    st->x1 = st->x0;
    st->x0 = signal[i];
    Word32 acc = Mpy_31_16(st->y1, c[3]);
    acc = L_add(acc, Mpy_31_16(st->y2, c[4]));
    acc = L_mac(acc, st->x0, c[0]);
    acc = L_mac(acc, st->x1, c[1]);
    acc = L_mac(acc, x2, c[2]);
    acc = L_shl(acc, 3);
    signal[i] = round_h(acc);
    st->y2 = st->y1;
    st->y1 = acc;
  }
}

Word16 QZ_BRV_AMREFR_amr_encoder_homing_frame_test(const Word16 input[]) {
  for (int i = 0; i < amrnb::kFrame; i++) {
    if (input[i] != 0x0008) return 0;
  }
  return 1;
}

// ---- LP analysis ----------------------------------------------------------------------------

Word16 QZ_BRV_AMREFR_amr_Autocorr(const Word16 x[], Word16 m, Word32 r[], const Word16 wind[]) {
  Word16 y[amrnb::kWindow];
  for (int i = 0; i < amrnb::kWindow; i++) y[i] = mult_r(x[i], wind[i]);
  Word16 overflowShift = 0;
  Word32 sum;
  // The energy's terms are positive and even: its L_mac sum saturates exactly when the plain
  // sum reaches 2^31. Below that no lag's partial sum can saturate (|2 y[j] y[j+i]| is at most
  // y[j]^2 + y[j+i]^2), so the correlations are plain sums too.
  for (;;) {
    int64_t energy = 0;
    for (int i = 0; i < amrnb::kWindow; i++) energy += y[i] * y[i];
    if (2 * energy < kMax32) {
      sum = static_cast<Word32>(2 * energy);
      break;
    }
    overflowShift = add(overflowShift, 4);
    for (int i = 0; i < amrnb::kWindow; i++) y[i] = shr(y[i], 2);
  }
  sum = L_add(sum, 1);
  const Word16 norm = norm_l(sum);
  r[0] = L_shl(sum, norm) & ~1;
  for (int i = 1; i <= m; i++) {
    int32_t c = 0;
    for (int j = 0; j < amrnb::kWindow - i; j++) c += y[j] * y[j + i];
    r[i] = L_shl(2 * c, norm) & ~1;
  }
  return sub(norm, overflowShift);
}

void QZ_BRV_AMREFR_amr_Lag_window(Word16 m, Word32 r[]) {
  for (int i = 1; i <= m; i++) {
    const Word32 lag = L_Comp(QZ_BRV_AMREFR_amr_lag_h[i - 1], QZ_BRV_AMREFR_amr_lag_l[i - 1]);
    r[i] = Mpy_31(r[i], lag) & ~1;
  }
}

// The enhanced lag window: the low halves of lags 6 to 10 differ.
void QZ_BRV_AMREFR_amr_Lag_window_enHance(Word16 m, Word32 r[]) {
  for (int i = 1; i <= m; i++) {
    const Word32 lag =
        L_Comp(QZ_BRV_AMREFR_amr_lag_h[i - 1], QZ_BRV_AMREFR_amr_lag_l_enHance[i - 1]);
    r[i] = Mpy_31(r[i], lag) & ~1;
  }
}

namespace {

// The recursion of order 10 of both analyses. They part in one step: the update of the
// previous coefficients adds A[j] whole in AMR (L_Comp), while GSM 06.60 accumulates its halves
// as L_mac(t0, Ah[j], 32767) then L_mac(t0, Al[j], 1), which is 2 Ah[j] smaller and saturates
// by steps of its own.
template <bool kGsmUpdate>
void Levinson(Word16* old_A, const Word32 r[], Word16 a[], Word16 rc[]) {
  Word16 Rh[kMp1], Rl[kMp1];
  for (int i = 0; i <= kM; i++) L_Extract(r[i], &Rh[i], &Rl[i]);
  Word16 Ah[kMp1], Al[kMp1], Anh[kMp1], Anl[kMp1];
  Word16 hi, lo, Kh, Kl, alp_h, alp_l;

  // K = A[1] = -R[1] / R[0]
  Word32 t1 = L_Comp(Rh[1], Rl[1]);
  Word32 t2 = L_abs(t1);
  Word32 t0 = Div_32(t2, Rh[0], Rl[0]);
  if (t1 > 0) t0 = L_negate(t0);
  L_Extract(t0, &Kh, &Kl);
  rc[0] = round_h(t0);
  t0 = L_shr(t0, 4);
  L_Extract(t0, &Ah[1], &Al[1]);
  // Alpha = R[0] * (1 - K * K)
  t0 = Mpy_32(Kh, Kl, Kh, Kl);
  t0 = L_abs(t0);
  t0 = L_sub(kMax32, t0);
  L_Extract(t0, &hi, &lo);
  t0 = Mpy_32(Rh[0], Rl[0], hi, lo);
  Word16 alp_exp = norm_l(t0);
  t0 = L_shl(t0, alp_exp);
  L_Extract(t0, &alp_h, &alp_l);

  for (int i = 2; i <= kM; i++) {
    t0 = 0;
    for (int j = 1; j < i; j++) t0 = L_add(t0, Mpy_32(Rh[j], Rl[j], Ah[i - j], Al[i - j]));
    t0 = L_shl(t0, 4);
    t1 = L_Comp(Rh[i], Rl[i]);
    t0 = L_add(t0, t1);
    t1 = L_abs(t0);
    t2 = Div_32(t1, alp_h, alp_l);
    if (t0 > 0) t2 = L_negate(t2);
    t2 = L_shl(t2, alp_exp);
    L_Extract(t2, &Kh, &Kl);
    if (i < 5) rc[i - 1] = round_h(t2);
    if (abs_s(Kh) > 32750) {
      std::memcpy(a, old_A, kMp1 * sizeof(Word16));
      for (int j = 0; j < 4; j++) rc[j] = 0;
      return;
    }
    for (int j = 1; j < i; j++) {
      t0 = Mpy_32(Kh, Kl, Ah[i - j], Al[i - j]);
      if (kGsmUpdate) {
        t0 = L_mac(t0, Ah[j], 32767);
        t0 = L_mac(t0, Al[j], 1);
      } else {
        t0 = L_add(t0, L_Comp(Ah[j], Al[j]));
      }
      L_Extract(t0, &Anh[j], &Anl[j]);
    }
    t2 = L_shr(t2, 4);
    L_Extract(t2, &Anh[i], &Anl[i]);
    t0 = Mpy_32(Kh, Kl, Kh, Kl);
    t0 = L_abs(t0);
    t0 = L_sub(kMax32, t0);
    L_Extract(t0, &hi, &lo);
    t0 = Mpy_32(alp_h, alp_l, hi, lo);
    const Word16 j = norm_l(t0);
    t0 = L_shl(t0, j);
    L_Extract(t0, &alp_h, &alp_l);
    alp_exp = add(alp_exp, j);
    for (int k = 1; k <= i; k++) {
      Ah[k] = Anh[k];
      Al[k] = Anl[k];
    }
  }
  a[0] = 4096;
  for (int i = 1; i <= kM; i++) {
    t0 = L_Comp(Ah[i], Al[i]);
    old_A[i] = a[i] = round_h(L_shl(t0, 1));
  }
  old_A[0] = 4096;
}

}  // namespace

void QZ_BRV_AMREFR_amr_Levinson(Word16* old_A, const Word32 r[], Word16 a[], Word16 rc[]) {
  Levinson<false>(old_A, r, a, rc);
}

void QZ_BRV_AMREFR_ef_Levinson(Word16* old_A, const Word32 r[], Word16 a[], Word16 rc[]) {
  Levinson<true>(old_A, r, a, rc);
}

// ---- A(z) to LSP ------------------------------------------------------------------------------

Word16 QZ_BRV_AMREFR_amr_Chebps(Word16 x, const Word16 f[], Word16 n) {
  Word16 b2_h = 256, b2_l = 0, b1_h, b1_l, b0_h, b0_l;
  Word32 t0 = L_mult(x, 512);
  t0 = L_mac(t0, f[1], 8192);
  L_Extract(t0, &b1_h, &b1_l);
  int i;
  for (i = 2; i < n; i++) {
    t0 = Mpy_32_16(b1_h, b1_l, x);
    t0 = L_shl(t0, 1);
    t0 = L_mac(t0, b2_h, static_cast<Word16>(-32768));
    t0 = L_msu(t0, b2_l, 1);
    t0 = L_mac(t0, f[i], 8192);
    L_Extract(t0, &b0_h, &b0_l);
    b2_l = b1_l;
    b2_h = b1_h;
    b1_l = b0_l;
    b1_h = b0_h;
  }
  t0 = Mpy_32_16(b1_h, b1_l, x);
  t0 = L_mac(t0, b2_h, static_cast<Word16>(-32768));
  t0 = L_msu(t0, b2_l, 1);
  t0 = L_mac(t0, f[i], 4096);
  t0 = L_shl(t0, 6);
  return extract_h(t0);
}

void QZ_BRV_AMREFR_amr_Az_lsp(const Word16 a[], Word16 lsp[], const Word16 old_lsp[]) {
  Word16 f1[kNc + 1], f2[kNc + 1];
  f1[0] = 1024;
  f2[0] = 1024;
  for (int i = 0; i < kNc; i++) {
    Word32 t0 = L_mult(a[i + 1], 8192);
    t0 = L_mac(t0, a[kM - i], 8192);
    Word16 x = extract_h(t0);
    f1[i + 1] = sub(x, f1[i]);
    t0 = L_mult(a[i + 1], 8192);
    t0 = L_msu(t0, a[kM - i], 8192);
    x = extract_h(t0);
    f2[i + 1] = add(x, f2[i]);
  }
  const Word16* grid = QZ_BRV_AMREFR_amr_grid;
  int nf = 0;
  int ip = 0;
  const Word16* coef = f1;
  Word16 xlow = grid[0];
  Word16 ylow = QZ_BRV_AMREFR_amr_Chebps(xlow, coef, kNc);
  int j = 0;
  while (nf < kM && j < kGridPoints) {
    j++;
    Word16 xhigh = xlow;
    Word16 yhigh = ylow;
    xlow = grid[j];
    ylow = QZ_BRV_AMREFR_amr_Chebps(xlow, coef, kNc);
    if (L_mult(ylow, yhigh) <= 0) {
      for (int i = 0; i < 4; i++) {
        const Word16 xmid = add(shr(xlow, 1), shr(xhigh, 1));
        const Word16 ymid = QZ_BRV_AMREFR_amr_Chebps(xmid, coef, kNc);
        if (L_mult(ylow, ymid) <= 0) {
          yhigh = ymid;
          xhigh = xmid;
        } else {
          ylow = ymid;
          xlow = xmid;
        }
      }
      const Word16 x = sub(xhigh, xlow);
      Word16 y = sub(yhigh, ylow);
      Word16 xint;
      if (y == 0) {
        xint = xlow;
      } else {
        const Word16 sign = y;
        y = abs_s(y);
        const Word16 exp = norm_s(y);
        y = shl(y, exp);
        y = div_s(16383, y);
        Word32 t0 = L_mult(x, y);
        t0 = L_shr(t0, sub(20, exp));
        y = extract_l(t0);
        if (sign < 0) y = negate(y);
        t0 = L_mult(ylow, y);
        t0 = L_shr(t0, 11);
        xint = sub(xlow, extract_l(t0));
      }
      lsp[nf] = xint;
      xlow = xint;
      nf++;
      ip = 1 - ip;
      coef = ip ? f2 : f1;
      ylow = QZ_BRV_AMREFR_amr_Chebps(xlow, coef, kNc);
    }
  }
  if (nf < kM) std::memcpy(lsp, old_lsp, kM * sizeof(Word16));
}

// ---- LSF quantisation ------------------------------------------------------------------------

void QZ_BRV_AMREFR_amr_Lsf_wt(const Word16* lsf, Word16* wf) {
  wf[0] = lsf[1];
  for (int i = 1; i < 9; i++) wf[i] = sub(lsf[i + 1], lsf[i - 1]);
  wf[9] = sub(16384, lsf[8]);
  for (int i = 0; i < 10; i++) {
    const Word16 d = sub(wf[i], 1843);
    Word16 w;
    if (d < 0) {
      w = sub(3427, mult(wf[i], 28160));
    } else {
      w = sub(1843, mult(d, 6242));
    }
    wf[i] = shl(w, 3);
  }
}

void QZ_BRV_AMREFR_amr_Lsf_wt_enHance(const Word16* lsf, Word16* wf) {
  QZ_BRV_AMREFR_amr_Lsf_wt(lsf, wf);
  for (int i = 0; i < kM; i++) wf[i] = shl(mult(wf[i], QZ_BRV_AMREFR_lsf_wgh_ratio[i]), 1);
}

namespace {

// The weighted squared distances of a 2+2 residual pair to n codebook entries (n a multiple of
// 4), or to their negations: sums[i] = the sum over the four words of t^2 with
// t = mult(w, sub(r, p)) (add(r, p) for a negated entry), exact in 32 unsigned bits (each t is
// at most 32767 in magnitude). Twice the sum, saturated, is the standard's L_mac distance.
// With SSE2 four entries at a time: the saturating differences, t from the product's halves
// (mult's one saturation, -32768 times -32768, set apart), and the squares by multiply-add.
void PairDistances(const Word16* r1, const Word16* r2, const Word16* dico, const Word16* wf1,
                   const Word16* wf2, int n, bool negated, uint32_t sums[]) {
  const Word16 r[4] = {r1[0], r1[1], r2[0], r2[1]};
  const Word16 w[4] = {wf1[0], wf1[1], wf2[0], wf2[1]};
  int i = 0;
#if defined(__SSE2__)
  const __m128i rv = _mm_set_epi16(r[3], r[2], r[1], r[0], r[3], r[2], r[1], r[0]);
  const __m128i wv = _mm_set_epi16(w[3], w[2], w[1], w[0], w[3], w[2], w[1], w[0]);
  const __m128i min16 = _mm_set1_epi16(kMin16);
  const __m128i wIsMin = _mm_cmpeq_epi16(wv, min16);
  auto squares = [&](const Word16* entries) {
    const __m128i pv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(entries));
    const __m128i d = negated ? _mm_adds_epi16(rv, pv) : _mm_subs_epi16(rv, pv);
    __m128i t = _mm_or_si128(_mm_slli_epi16(_mm_mulhi_epi16(wv, d), 1),
                             _mm_srli_epi16(_mm_mullo_epi16(wv, d), 15));
    t = _mm_xor_si128(t, _mm_and_si128(wIsMin, _mm_cmpeq_epi16(d, min16)));
    return _mm_madd_epi16(t, t);  // per entry two sums of two squares
  };
  for (; i + 4 <= n; i += 4) {
    const __m128 q0 = _mm_castsi128_ps(squares(&dico[4 * i]));
    const __m128 q1 = _mm_castsi128_ps(squares(&dico[4 * i + 8]));
    const __m128i even = _mm_castps_si128(_mm_shuffle_ps(q0, q1, _MM_SHUFFLE(2, 0, 2, 0)));
    const __m128i odd = _mm_castps_si128(_mm_shuffle_ps(q0, q1, _MM_SHUFFLE(3, 1, 3, 1)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&sums[i]), _mm_add_epi32(even, odd));
  }
#endif
  for (; i < n; i++) {
    uint32_t sum = 0;
    for (int k = 0; k < 4; k++) {
      const Word16 p = dico[4 * i + k];
      const Word16 t = mult(w[k], negated ? add(r[k], p) : sub(r[k], p));
      sum += static_cast<uint32_t>(t * t);
    }
    sums[i] = sum;
  }
}

// Twice a sum of squares, saturated: the L_mac distance.
inline Word32 DistanceOf(uint32_t sum) { return sum >= 0x40000000u ? kMax32 : 2 * sum; }

// The chosen entry (negated or not) replaces the residual pair.
void TakeEntry(Word16* r1, Word16* r2, const Word16* p, bool negated) {
  Word16* r[4] = {&r1[0], &r1[1], &r2[0], &r2[1]};
  for (int k = 0; k < 4; k++) *r[k] = negated ? negate(p[k]) : p[k];
}

constexpr int kMaxDico = 256;  // the largest joint codebook, searched in one block

}  // namespace

Word16 QZ_BRV_AMREFR_amr_Vq_subvec(Word16* lsf_r1, Word16* lsf_r2, const Word16* dico,
                                   const Word16* wf1, const Word16* wf2, Word16 dico_size) {
  Word32 dist_min = kMax32;
  Word16 index = 0;
  for (int base = 0; base < dico_size; base += kMaxDico) {
    const int n = std::min<int>(kMaxDico, dico_size - base);
    uint32_t sums[kMaxDico];
    PairDistances(lsf_r1, lsf_r2, &dico[4 * base], wf1, wf2, n, false, sums);
    for (int i = 0; i < n; i++) {
      const Word32 dist = DistanceOf(sums[i]);
      if (dist < dist_min) {
        dist_min = dist;
        index = static_cast<Word16>(base + i);
      }
    }
  }
  TakeEntry(lsf_r1, lsf_r2, &dico[4 * index], false);
  return index;
}

Word16 QZ_BRV_AMREFR_amr_Vq_subvec_s(Word16* lsf_r1, Word16* lsf_r2, const Word16* dico,
                                     const Word16* wf1, const Word16* wf2, Word16 dico_size) {
  Word32 dist_min = kMax32;
  Word16 index = 0;
  bool negated = false;
  for (int base = 0; base < dico_size; base += kMaxDico) {
    const int n = std::min<int>(kMaxDico, dico_size - base);
    uint32_t sums[kMaxDico], sumsNeg[kMaxDico];
    PairDistances(lsf_r1, lsf_r2, &dico[4 * base], wf1, wf2, n, false, sums);
    PairDistances(lsf_r1, lsf_r2, &dico[4 * base], wf1, wf2, n, true, sumsNeg);
    for (int i = 0; i < n; i++) {
      // The entry as it stands first, then negated.
      for (bool neg : {false, true}) {
        const Word32 dist = DistanceOf(neg ? sumsNeg[i] : sums[i]);
        if (dist < dist_min) {
          dist_min = dist;
          index = static_cast<Word16>(base + i);
          negated = neg;
        }
      }
    }
  }
  TakeEntry(lsf_r1, lsf_r2, &dico[4 * index], negated);
  return add(shl(index, 1), negated ? 1 : 0);
}

namespace {

// The five joint searches of the two residual sets (each replaced by its chosen vectors).
void SearchPlsf5(Word16* lsf_r1, Word16* lsf_r2, const Word16* wf1, const Word16* wf2,
                 Word16* indice) {
  indice[0] = QZ_BRV_AMREFR_amr_Vq_subvec(&lsf_r1[0], &lsf_r2[0], QZ_BRV_AMREFR_amr_dico1_lsf_5,
                                          &wf1[0], &wf2[0], 128);
  indice[1] = QZ_BRV_AMREFR_amr_Vq_subvec(&lsf_r1[2], &lsf_r2[2], QZ_BRV_AMREFR_amr_dico2_lsf_5,
                                          &wf1[2], &wf2[2], 256);
  indice[2] = QZ_BRV_AMREFR_amr_Vq_subvec_s(&lsf_r1[4], &lsf_r2[4], QZ_BRV_AMREFR_amr_dico3_lsf_5,
                                            &wf1[4], &wf2[4], 256);
  indice[3] = QZ_BRV_AMREFR_amr_Vq_subvec(&lsf_r1[6], &lsf_r2[6], QZ_BRV_AMREFR_amr_dico4_lsf_5,
                                          &wf1[6], &wf2[6], 256);
  indice[4] = QZ_BRV_AMREFR_amr_Vq_subvec(&lsf_r1[8], &lsf_r2[8], QZ_BRV_AMREFR_amr_dico5_lsf_5,
                                          &wf1[8], &wf2[8], 64);
}

// Quantised LSFs of both sets from the chosen residuals; the second residual is remembered.
void QuantisedPlsf5(Word16* past_rq, const Word16* lsf_r1, const Word16* lsf_r2,
                    const Word16* lsf_p, Word16* lsf1_q, Word16* lsf2_q) {
  for (int i = 0; i < kM; i++) {
    lsf1_q[i] = add(lsf_r1[i], lsf_p[i]);
    lsf2_q[i] = add(lsf_r2[i], lsf_p[i]);
    past_rq[i] = lsf_r2[i];
  }
  QZ_BRV_AMREFR_amr_Reorder_lsf(lsf1_q, kLsfGap, kM);
  QZ_BRV_AMREFR_amr_Reorder_lsf(lsf2_q, kLsfGap, kM);
}

}  // namespace

void QZ_BRV_AMREFR_amr_Q_plsf_5(Word16* past_rq, const Word16* lsp1, const Word16* lsp2,
                                Word16* lsp1_q, Word16* lsp2_q, Word16* indice) {
  Word16 lsf1[kM], lsf2[kM], wf1[kM], wf2[kM], lsf_p[kM], lsf_r1[kM], lsf_r2[kM];
  QZ_BRV_AMREFR_amr_Lsp_lsf(lsp1, lsf1);
  QZ_BRV_AMREFR_amr_Lsp_lsf(lsp2, lsf2);
  QZ_BRV_AMREFR_amr_Lsf_wt(lsf1, wf1);
  QZ_BRV_AMREFR_amr_Lsf_wt(lsf2, wf2);
  for (int i = 0; i < kM; i++) {
    lsf_p[i] = add(QZ_BRV_AMREFR_amr_mean_lsf_5[i], mult(past_rq[i], kPredFacMR122));
    lsf_r1[i] = sub(lsf1[i], lsf_p[i]);
    lsf_r2[i] = sub(lsf2[i], lsf_p[i]);
  }
  SearchPlsf5(lsf_r1, lsf_r2, wf1, wf2, indice);
  Word16 lsf1_q[kM], lsf2_q[kM];
  QuantisedPlsf5(past_rq, lsf_r1, lsf_r2, lsf_p, lsf1_q, lsf2_q);
  QZ_BRV_AMREFR_amr_Lsf_lsp(lsf1_q, lsp1_q);
  QZ_BRV_AMREFR_amr_Lsf_lsp(lsf2_q, lsp2_q);
}

void QZ_BRV_AMREFR_amr_Q_plsf_5_enHance(Word16* past_rq, const Word16* lsp1, const Word16* lsp2,
                                        Word16* lsp1_q, Word16* lsp2_q, Word16* indice, Word16 efr,
                                        Word16 usedMode, Word16* txDtx, Word16 enhance) {
  (void)enhance;
  if (efr != 1) {
    QZ_BRV_AMREFR_amr_Q_plsf_5(past_rq, lsp1, lsp2, lsp1_q, lsp2_q, indice);
    return;
  }
  // EFR frames: the DTX control word steers the histories, the SID averaging and the
  // prediction.
  using namespace amrnb;
  EfrTxDtxState* dtx = EfrTxDtxOf(txDtx);
  const Word16 ctrl = dtx->txdtx_ctrl;
  const bool speech = (ctrl & TX_SP_FLAG) != 0;
  Word16 lsf1[kM], lsf2[kM], wf1[kM], wf2[kM], lsf_p[kM], lsf_r1[kM], lsf_r2[kM], lsf_aver[kM];
  QZ_BRV_AMREFR_amr_Lsp_lsf(lsp1, lsf1);
  QZ_BRV_AMREFR_amr_Lsp_lsf(lsp2, lsf2);
  if (!speech && (ctrl & TX_PREV_HANGOVER_ACTIVE) != 0) {
    QZ_BRV_AMREFR_ef_update_lsf_p_CN(dtx->lsf_old_tx, dtx->lsf_p_CN);
  }
  if ((ctrl & TX_SID_UPDATE) != 0) {
    QZ_BRV_AMREFR_ef_aver_lsf_history(dtx->lsf_old_tx, lsf1, lsf2, lsf_aver);
  }
  if (!speech) QZ_BRV_AMREFR_ef_update_lsf_history(lsf1, lsf2, dtx->lsf_old_tx);
  if ((ctrl & TX_SID_UPDATE) != 0) {
    // A SID frame quantises the averaged set, weighted by its second half only.
    QZ_BRV_AMREFR_amr_Lsf_wt(lsf_aver, wf2);
    for (int i = 0; i < kM; i++) {
      wf1[i] = 0;
      lsf1[i] = lsf2[i] = lsf_aver[i];
    }
  } else {
    QZ_BRV_AMREFR_amr_Lsf_wt(lsf1, wf1);
    QZ_BRV_AMREFR_amr_Lsf_wt(lsf2, wf2);
  }
  const bool predicted = speech || usedMode != MRDTX;
  for (int i = 0; i < kM; i++) {
    lsf_p[i] = predicted ? add(QZ_BRV_AMREFR_amr_mean_lsf_5[i], mult(past_rq[i], kPredFacMR122))
                         : dtx->lsf_p_CN[i];
    lsf_r1[i] = sub(lsf1[i], lsf_p[i]);
    lsf_r2[i] = sub(lsf2[i], lsf_p[i]);
  }
  SearchPlsf5(lsf_r1, lsf_r2, wf1, wf2, indice);
  if (!speech) {
    std::memset(past_rq, 0, kM * sizeof(Word16));
    return;
  }
  Word16 lsf1_q[kM], lsf2_q[kM];
  QuantisedPlsf5(past_rq, lsf_r1, lsf_r2, lsf_p, lsf1_q, lsf2_q);
  if ((ctrl & TX_HANGOVER_ACTIVE) != 0) {
    QZ_BRV_AMREFR_ef_update_lsf_history(lsf1_q, lsf2_q, dtx->lsf_old_tx);
  }
  QZ_BRV_AMREFR_amr_Lsf_lsp(lsf1_q, lsp1_q);
  QZ_BRV_AMREFR_amr_Lsf_lsp(lsf2_q, lsp2_q);
}

Word16 QZ_BRV_AMREFR_amr_lsp_enHance(amrnb::EncoderState* st, Word16 reqMode, Word16 usedMode,
                                     Word16 efr, Word16* A_t, Word16* Aq_t, Word16* lsp_new,
                                     Word16* prm, Word16* txDtx, Word16 enhance) {
  Word16 lsp_new_q[kM] = {};
  Word16 n = 0;
  if (reqMode == amrnb::MR122) {
    Word16 lsp_mid[kM], lsp_mid_q[kM] = {};
    QZ_BRV_AMREFR_amr_Az_lsp(&A_t[kMp1], lsp_mid, st->lsp_old);
    QZ_BRV_AMREFR_amr_Az_lsp(&A_t[3 * kMp1], lsp_new, lsp_mid);
    QZ_BRV_AMREFR_amr_Int_lpc_1and3_2(st->lsp_old, lsp_mid, lsp_new, A_t);
    if (efr || usedMode != amrnb::MRDTX) {
      QZ_BRV_AMREFR_amr_Q_plsf_5_enHance(st->past_rq, lsp_mid, lsp_new, lsp_mid_q, lsp_new_q, prm,
                                         efr, usedMode, txDtx, enhance);
      QZ_BRV_AMREFR_amr_Int_lpc_1and3(st->lsp_old_q, lsp_mid_q, lsp_new_q, Aq_t);
      n = 5;
    }
  } else {
    QZ_BRV_AMREFR_amr_Az_lsp(&A_t[3 * kMp1], lsp_new, st->lsp_old);
    QZ_BRV_AMREFR_amr_Int_lpc_1to3_2(st->lsp_old, lsp_new, A_t);
    if (usedMode != amrnb::MRDTX) {
      Word16 pred_init_i;
      QZ_BRV_AMREFR_amr_Q_plsf_3(st->past_rq, reqMode, lsp_new, lsp_new_q, prm, &pred_init_i);
      QZ_BRV_AMREFR_amr_Int_lpc_1to3(st->lsp_old_q, lsp_new_q, Aq_t);
      n = 3;
    }
  }
  std::memcpy(st->lsp_old, lsp_new, sizeof(st->lsp_old));
  std::memcpy(st->lsp_old_q, lsp_new_q, sizeof(st->lsp_old_q));
  return n;
}

Word16 QZ_BRV_AMREFR_amr_lsp(amrnb::EncoderState* st, Word16 reqMode, Word16 usedMode, Word16 efr,
                             Word16* A_t, Word16* Aq_t, Word16* lsp_new, Word16* prm,
                             Word16* txDtx) {
  return QZ_BRV_AMREFR_amr_lsp_enHance(st, reqMode, usedMode, efr, A_t, Aq_t, lsp_new, prm, txDtx,
                                       0);
}

// ---- Interpolation of the unquantised LSPs ---------------------------------------------------

// The unquantised rows are those of the quantised interpolation; the analysed rows stay.
void QZ_BRV_AMREFR_amr_Int_lpc_1and3_2(const Word16* lsp_old, const Word16* lsp_mid,
                                       const Word16* lsp_new, Word16* Az) {
  Word16 all[4 * kMp1];
  QZ_BRV_AMREFR_amr_Int_lpc_1and3(lsp_old, lsp_mid, lsp_new, all);
  std::memcpy(Az, all, kMp1 * sizeof(Word16));
  std::memcpy(Az + 2 * kMp1, all + 2 * kMp1, kMp1 * sizeof(Word16));
}

void QZ_BRV_AMREFR_amr_Int_lpc_1to3_2(const Word16* lsp_old, const Word16* lsp_new, Word16* Az) {
  Word16 all[4 * kMp1];
  QZ_BRV_AMREFR_amr_Int_lpc_1to3(lsp_old, lsp_new, all);
  std::memcpy(Az, all, 3 * kMp1 * sizeof(Word16));
}

Word16 QZ_BRV_AMREFR_amr_check_lsp(amrnb::EncoderState* st, const Word16* lsp) {
  Word16 dist_min1 = kMax16;
  for (int i = 3; i < kM - 2; i++) {
    const Word16 dist = sub(lsp[i], lsp[i + 1]);
    if (dist < dist_min1) dist_min1 = dist;
  }
  Word16 dist_min2 = kMax16;
  for (int i = 1; i < 3; i++) {
    const Word16 dist = sub(lsp[i], lsp[i + 1]);
    if (dist < dist_min2) dist_min2 = dist;
  }
  Word16 dist_th;
  if (lsp[1] > 32000) {
    dist_th = 600;
  } else if (lsp[1] > 30500) {
    dist_th = 800;
  } else {
    dist_th = 1100;
  }
  if (dist_min1 < 1500 || dist_min2 < dist_th) {
    st->count = add(st->count, 1);
  } else {
    st->count = 0;
  }
  if (st->count >= 12) {
    st->count = 12;
    return 1;
  }
  return 0;
}

// ---- Three-split quantiser of the modes below MR122 ------------------------------------------

Word16 QZ_BRV_AMREFR_amr_Vq_subvec3(Word16* lsf_r1, const Word16* dico, const Word16* wf1,
                                    Word16 dico_size, Word16 use_half) {
  const int step = use_half ? 6 : 3;
  Word32 dist_min = kMax32;
  Word16 index = 0;
  const Word16* p = dico;
  for (Word16 i = 0; i < dico_size; i++, p += step) {
    Word32 dist = 0;
    for (int k = 0; k < 3; k++) {
      const Word16 t = mult(wf1[k], sub(lsf_r1[k], p[k]));
      dist = L_mac(dist, t, t);
    }
    if (dist < dist_min) {
      dist_min = dist;
      index = i;
    }
  }
  p = &dico[step * index];
  for (int k = 0; k < 3; k++) lsf_r1[k] = p[k];
  return index;
}

Word16 QZ_BRV_AMREFR_amr_Vq_subvec4(Word16* lsf_r1, const Word16* dico, const Word16* wf1,
                                    Word16 dico_size) {
  Word32 dist_min = kMax32;
  Word16 index = 0;
  const Word16* p = dico;
  for (Word16 i = 0; i < dico_size; i++, p += 4) {
    Word32 dist = 0;
    for (int k = 0; k < 4; k++) {
      const Word16 t = mult(wf1[k], sub(lsf_r1[k], p[k]));
      dist = L_mac(dist, t, t);
    }
    if (dist < dist_min) {
      dist_min = dist;
      index = i;
    }
  }
  p = &dico[4 * index];
  for (int k = 0; k < 4; k++) lsf_r1[k] = p[k];
  return index;
}

void QZ_BRV_AMREFR_amr_Q_plsf_3(Word16* past_rq, Word16 mode, const Word16* lsp1, Word16* lsp1_q,
                                Word16* indice, Word16* pred_init_i) {
  Word16 lsf1[kM], wf1[kM], lsf_p[kM], lsf_r1[kM];
  QZ_BRV_AMREFR_amr_Lsp_lsf(lsp1, lsf1);
  QZ_BRV_AMREFR_amr_Lsf_wt(lsf1, wf1);
  if (mode != amrnb::MRDTX) {
    for (int i = 0; i < kM; i++) {
      lsf_p[i] =
          add(QZ_BRV_AMREFR_amr_mean_lsf_3[i], mult(past_rq[i], QZ_BRV_AMREFR_amr_pred_fac[i]));
      lsf_r1[i] = sub(lsf1[i], lsf_p[i]);
    }
  } else {
    // SID: the start vector of the prediction residual closest to the frame's LSFs.
    *pred_init_i = 0;
    Word32 L_min_err = kMax32;
    for (int j = 0; j < 8; j++) {
      Word16 temp_p[kM], temp_r1[kM];
      Word32 L_err = 0;
      for (int i = 0; i < kM; i++) {
        temp_p[i] =
            add(QZ_BRV_AMREFR_amr_mean_lsf_3[i], QZ_BRV_AMREFR_amr_past_rq_init[j * kM + i]);
        temp_r1[i] = sub(lsf1[i], temp_p[i]);
        L_err = L_mac(L_err, temp_r1[i], temp_r1[i]);
      }
      if (L_err < L_min_err) {
        L_min_err = L_err;
        std::memcpy(lsf_r1, temp_r1, sizeof(lsf_r1));
        std::memcpy(lsf_p, temp_p, sizeof(lsf_p));
        std::memcpy(past_rq, &QZ_BRV_AMREFR_amr_past_rq_init[j * kM], kM * sizeof(Word16));
        *pred_init_i = static_cast<Word16>(j);
      }
    }
  }
  if (mode == amrnb::MR475 || mode == amrnb::MR515) {
    indice[0] = QZ_BRV_AMREFR_amr_Vq_subvec3(lsf_r1, QZ_BRV_AMREFR_amr_dico1_lsf_3, wf1, 256, 0);
    indice[1] =
        QZ_BRV_AMREFR_amr_Vq_subvec3(lsf_r1 + 3, QZ_BRV_AMREFR_amr_dico2_lsf_3, wf1 + 3, 256, 1);
    indice[2] =
        QZ_BRV_AMREFR_amr_Vq_subvec4(lsf_r1 + 6, QZ_BRV_AMREFR_amr_mr515_3_lsf, wf1 + 6, 128);
  } else if (mode == amrnb::MR795) {
    indice[0] = QZ_BRV_AMREFR_amr_Vq_subvec3(lsf_r1, QZ_BRV_AMREFR_amr_mr795_1_lsf, wf1, 512, 0);
    indice[1] =
        QZ_BRV_AMREFR_amr_Vq_subvec3(lsf_r1 + 3, QZ_BRV_AMREFR_amr_dico2_lsf_3, wf1 + 3, 512, 0);
    indice[2] =
        QZ_BRV_AMREFR_amr_Vq_subvec4(lsf_r1 + 6, QZ_BRV_AMREFR_amr_dico3_lsf_3, wf1 + 6, 512);
  } else {
    indice[0] = QZ_BRV_AMREFR_amr_Vq_subvec3(lsf_r1, QZ_BRV_AMREFR_amr_dico1_lsf_3, wf1, 256, 0);
    indice[1] =
        QZ_BRV_AMREFR_amr_Vq_subvec3(lsf_r1 + 3, QZ_BRV_AMREFR_amr_dico2_lsf_3, wf1 + 3, 512, 0);
    indice[2] =
        QZ_BRV_AMREFR_amr_Vq_subvec4(lsf_r1 + 6, QZ_BRV_AMREFR_amr_dico3_lsf_3, wf1 + 6, 512);
  }
  Word16 lsf1_q[kM];
  for (int i = 0; i < kM; i++) {
    lsf1_q[i] = add(lsf_r1[i], lsf_p[i]);
    past_rq[i] = lsf_r1[i];
  }
  QZ_BRV_AMREFR_amr_Reorder_lsf(lsf1_q, kLsfGap, kM);
  QZ_BRV_AMREFR_amr_Lsf_lsp(lsf1_q, lsp1_q);
}
