// LP analysis (windowed autocorrelation, lag window, Levinson-Durbin), the conversions
// between LP coefficients, ISPs and ISFs, ISP interpolation and the weighted filters
// A(z/gamma).
#include "amrwb_dsp.h"
#include "amrwb_op.h"
#include "amrwb_tables.h"

namespace amrwb {
namespace {

constexpr int kM = 16;
constexpr int kWindow = 384;
constexpr int kGridPoints = 100;

inline Word32 Mpy32(Word32 a, Word32 b) { return Mpy_32(Hi(a), Lo(a), Hi(b), Lo(b)); }
inline Word32 Mpy32_16(Word32 a, Word16 n) { return Mpy_32_16(Hi(a), Lo(a), n); }

// 1 - K^2 in Q31 as a double-precision word, the magnitude of K^2 taken first.
inline Word32 OneMinusSquare(Word32 k) { return Dpw(L_sub(kMax32, L_abs(Mpy32(k, k)))); }

// f1 and f2 of Az_isp: the sum and difference polynomials, halved, with the given factor
// (16384 or less when the guard scales them down).
void SumDiff(const Word16* a, Word16 half, Word16* f1, Word16* f2) {
  for (int i = 0; i < 8; ++i) {
    const Word32 t = L_mult(a[i], half);
    f1[i] = round_h(L_mac(t, a[16 - i], half));
    f2[i] = round_h(L_msu(t, a[16 - i], half));
  }
}

// Builds the coefficients of one of the two ISP polynomials (Q23, or Q21 for the 16 kHz form)
// from every second ISP.
void IspPol(const Word16* isp, Word32* f, int n, Word16 one_scale, Word16 isp_scale) {
  f[0] = L_mult(4096, one_scale);
  f[1] = L_mult(isp[0], static_cast<Word16>(-isp_scale));
  for (int i = 2; i <= n; ++i) {
    const Word16 q = isp[2 * i - 2];
    f[i] = f[i - 2];
    for (int p = i; p >= 2; --p) {
      f[p] = L_add(L_sub(f[p], L_shl(Mpy32_16(f[p - 1], q), 1)), f[p - 2]);
    }
    f[1] = L_msu(f[1], q, isp_scale);
  }
}

// The LP coefficients a[1..m-1] from the combined polynomials, scaled down by 12 + q bits;
// returns the OR of the magnitudes of the sums.
Word32 CombinePol(const Word32* f1, const Word32* f2, Word16* a, int m, Word16 q) {
  const int nc = m / 2;
  Word32 tmax = 1;
  for (int i = 1; i < nc; ++i) {
    const Word32 t = L_add(f1[i], f2[i]);
    const Word32 u = L_sub(f1[i], f2[i]);
    a[i] = extract_l(L_shr_r(t, static_cast<Word16>(12 + q)));
    a[m - i] = extract_l(L_shr_r(u, static_cast<Word16>(12 + q)));
    tmax |= L_abs(t) | L_abs(u);
  }
  return tmax;
}

// Weight_a over a recursion of the factors.
void WeightRecursive(const Word16* a, Word16* ap, Word16 gamma, int m) {
  Word16 fac = gamma;
  ap[0] = a[0];
  for (int i = 1; i <= m; ++i) {
    ap[i] = round_h(L_mult(a[i], fac));
    fac = round_h(L_mult(fac, gamma));
  }
}

}  // namespace
}  // namespace amrwb

using namespace amrwb;

extern "C" {

void QZ_BRV_AMRWB_Autocorr(void* /*p*/, const int16_t* x, int32_t* r) {
  Word16 y[kWindow];
  Word32 e = L_deposit_h(16);
  for (int i = 0; i < kWindow; ++i) {
    y[i] = mult_r(x[i], QZ_BRV_AMRWB_window[i]);
    e = L_add(e, L_shr(L_mult(y[i], y[i]), 8));
  }
  Word16 shift = static_cast<Word16>(4 - (norm_l(e) >> 1));
  if (shift < 0) shift = 0;
  for (int i = 0; i < kWindow; ++i) y[i] = shr_r(y[i], shift);
  Word32 s = 1;
  for (int i = 0; i < kWindow; ++i) s = L_mac(s, y[i], y[i]);
  const Word16 norm = norm_l(s);
  r[0] = Dpw(L_shl(s, norm));
  for (int k = 1; k <= kM; ++k) {
    s = 0;
    for (int j = 0; j < kWindow - k; ++j) s = L_mac(s, y[j], y[j + k]);
    r[k] = Dpw(L_shl(s, norm));
  }
}

void QZ_BRV_AMRWB_Lag_window(int32_t* r) {
  for (int k = 1; k <= kM; ++k) {
    r[k] = Dpw(Mpy_32(Hi(r[k]), Lo(r[k]), QZ_BRV_AMRWB_lag_h[k - 1], QZ_BRV_AMRWB_lag_l[k - 1]));
  }
}

void QZ_BRV_AMRWB_Levinson(const int32_t* r, int16_t* A, int16_t* rc, int16_t* mem) {
  Word32 a[kM + 1];  // Q27 double-precision words
  Word32 an[kM + 1];
  // K = -r[1] / r[0]
  Word32 k = QZ_BRV_AMRWB_Div_32(L_abs(r[1]), r[0]);
  if (r[1] > 0) k = L_negate(k);
  k = Dpw(k);
  rc[0] = Hi(k);
  a[1] = Dpw(L_shr(k, 4));
  // alpha = r[0] (1 - K^2), normalised
  Word32 alpha = Mpy32(r[0], OneMinusSquare(k));
  Word16 alp_exp = norm_l(alpha);
  alpha = Dpw(L_shl(alpha, alp_exp));

  for (int i = 2; i <= kM; ++i) {
    Word32 t = 0;
    for (int j = 1; j < i; ++j) t = L_add(t, Mpy32(r[j], a[i - j]));
    t = L_add(L_shl(t, 4), r[i]);
    k = QZ_BRV_AMRWB_Div_32(L_abs(t), alpha);
    if (t > 0) k = L_negate(k);
    k = Dpw(L_shl(k, alp_exp));
    rc[i - 1] = Hi(k);
    if (abs_s(Hi(k)) > 32750) {  // unstable: repeat the last stable filter
      A[0] = 4096;
      for (int j = 0; j < kM; ++j) A[j + 1] = mem[j];
      rc[0] = mem[kM];
      rc[1] = mem[kM + 1];
      return;
    }
    for (int j = 1; j < i; ++j) an[j] = Dpw(L_add(Mpy32(k, a[i - j]), a[j]));
    an[i] = Dpw(L_shr(k, 4));
    alpha = Mpy32(alpha, OneMinusSquare(k));
    const Word16 n = norm_l(alpha);
    alpha = Dpw(L_shl(alpha, n));
    alp_exp = add(alp_exp, n);
    for (int j = 1; j <= i; ++j) a[j] = an[j];
  }
  A[0] = 4096;
  for (int i = 1; i <= kM; ++i) {
    A[i] = round_h(L_shl(a[i], 1));
    mem[i - 1] = A[i];
  }
  mem[kM] = rc[0];
  mem[kM + 1] = rc[1];
}

int16_t QZ_BRV_AMRWB_Chebps2(int16_t x, const int16_t* f, int16_t n) {
  Word32 b2 = L_mult(f[0], 4096);
  Word32 b1 = L_mac(L_shl(Mpy32_16(b2, x), 1), f[1], 4096);
  for (int i = 2; i < n; ++i) {
    Word32 b0 = L_mac(Mpy32_16(b1, x), Hi(b2), -16384);
    b0 = L_mac(b0, f[i], 2048);
    b0 = L_msu(L_shl(b0, 1), Lo(b2), 1);
    b2 = b1;
    b1 = b0;
  }
  Word32 t = L_mac(Mpy32_16(b1, x), Hi(b2), -32768);
  t = L_msu(t, Lo(b2), 1);
  t = L_mac(t, f[n], 2048);
  Word16 cheb = extract_h(L_shl(t, 6));
  if (cheb == kMin16) cheb = -32767;
  return cheb;
}

void QZ_BRV_AMRWB_Az_isp(const int16_t* a, int16_t* isp, const int16_t* old_isp) {
  Word16 f1[9], f2[8];
  SumDiff(a, 16384, f1, f2);
  f1[8] = a[8];
  // Division of F2 by (1 - z^-2), watching for sums that leave 16 bits.
  Word32 tmax = 1;
  for (int i = 2; i < 8; ++i) {
    const Word32 s = static_cast<Word32>(f2[i]) + f2[i - 2];
    f2[i] = static_cast<Word16>(s);
    tmax |= s < 0 ? -s : s;
  }
  const Word16 q = static_cast<Word16>(16 - norm_l(tmax));
  if (q >= 1) {  // scale both polynomials down: their roots stay where they are
    SumDiff(a, static_cast<Word16>(16384 >> q), f1, f2);
    f1[8] = static_cast<Word16>(a[8] >> q);
    for (int i = 2; i < 8; ++i) f2[i] = add(f2[i], f2[i - 2]);
  }

  int nf = 0;
  bool on_f1 = true;
  const Word16* coef = f1;
  Word16 order = 8;
  Word16 xlow = QZ_BRV_AMRWB_grid[0];
  Word16 ylow = QZ_BRV_AMRWB_Chebps2(xlow, coef, order);
  for (int j = 1; j <= kGridPoints && nf < kM - 1; ++j) {
    Word16 xhigh = xlow, yhigh = ylow;
    xlow = QZ_BRV_AMRWB_grid[j];
    ylow = QZ_BRV_AMRWB_Chebps2(xlow, coef, order);
    if (L_mult(ylow, yhigh) > 0) continue;
    for (int b = 0; b < 2; ++b) {  // halve the interval twice
      const Word16 xmid = add(shr(xlow, 1), shr(xhigh, 1));
      const Word16 ymid = QZ_BRV_AMRWB_Chebps2(xmid, coef, order);
      if (L_mult(ylow, ymid) <= 0) {
        yhigh = ymid;
        xhigh = xmid;
      } else {
        ylow = ymid;
        xlow = xmid;
      }
    }
    // Linear interpolation of the root.
    const Word16 dx = sub(xhigh, xlow);
    Word16 dy = sub(yhigh, ylow);
    Word16 xint;
    if (dy == 0) {
      xint = xlow;
    } else {
      const Word16 sign = dy;
      dy = abs_s(dy);
      const Word16 e = norm_s(dy);
      dy = div_s(16383, shl(dy, e));
      Word16 slope = extract_l(L_shr(L_mult(dx, dy), static_cast<Word16>(20 - e)));
      if (sign < 0) slope = negate(slope);
      xint = sub(xlow, extract_l(L_shr(L_mult(ylow, slope), 11)));
    }
    isp[nf++] = xint;
    xlow = xint;
    on_f1 = !on_f1;
    coef = on_f1 ? f1 : f2;
    order = on_f1 ? 8 : 7;
    ylow = QZ_BRV_AMRWB_Chebps2(xlow, coef, order);
  }
  if (nf < kM - 1) {
    for (int i = 0; i < kM; ++i) isp[i] = old_isp[i];
  } else {
    isp[kM - 1] = shl(a[kM], 3);
  }
}

void QZ_BRV_AMRWB_Isp_isf(const int16_t* isp, int16_t* isf) {
  for (int i = kM - 1; i >= 0; --i) {
    // The largest index whose cosine is not below the ISP.
    int ind = 127;
    while (ind > 0 && QZ_BRV_AMRWB_cos_table[ind] < isp[i]) --ind;
    const Word32 L =
        L_shl(L_mult(sub(isp[i], QZ_BRV_AMRWB_cos_table[ind]), QZ_BRV_AMRWB_acos_slope[ind]), 4);
    isf[i] = add(round_h(L), shl(static_cast<Word16>(ind), 7));
  }
  isf[kM - 1] = shr(isf[kM - 1], 1);
}

void QZ_BRV_AMRWB_Isf_isp(const int16_t* isf, int16_t* isp, int16_t m) {
  for (int i = 0; i < m - 1; ++i) isp[i] = isf[i];
  isp[m - 1] = shl(isf[m - 1], 1);
  for (int i = 0; i < m; ++i) {
    // ISFs lie in 0..16384; the index is kept on the table (the last interval extends to
    // 16384 and beyond, the first below 0) so that no value reads past it.
    int ind = isp[i] >> 7;
    if (ind > 127) ind = 127;
    if (ind < 0) ind = 0;
    const Word16 offset = static_cast<Word16>(isp[i] - (ind << 7));
    const Word16 step = sub(QZ_BRV_AMRWB_cos_table[ind + 1], QZ_BRV_AMRWB_cos_table[ind]);
    isp[i] = add(QZ_BRV_AMRWB_cos_table[ind], extract_l(L_shr(L_mult(step, offset), 8)));
  }
}

void QZ_BRV_AMRWB_Int_isp(const int16_t* isp_old, const int16_t* isp_new, int16_t* Az) {
  Word16 isp[kM];
  for (int k = 0; k < 3; ++k) {
    const Word16 fac_new = QZ_BRV_AMRWB_interpol_frac[k];
    const Word16 fac_old = add(sub(32767, fac_new), 1);
    for (int i = 0; i < kM; ++i) {
      isp[i] = round_h(L_mac(L_mult(isp_old[i], fac_old), isp_new[i], fac_new));
    }
    QZ_BRV_AMRWB_Isp_Az_m16(isp, Az + 17 * k);
  }
  QZ_BRV_AMRWB_Isp_Az_m16(isp_new, Az + 51);
}

void QZ_BRV_AMRWB_Get_isp_pol(const int16_t* isp, int32_t* f, int16_t n) {
  IspPol(isp, f, n, 1024, 256);
}

void QZ_BRV_AMRWB_Get_isp_pol_16kHz(const int16_t* isp, int32_t* f, int16_t n) {
  IspPol(isp, f, n, 256, 64);
}

void QZ_BRV_AMRWB_Isp_Az(const int16_t* isp, int16_t* a, int16_t m, int16_t adaptive_scaling) {
  Word32 f1[11], f2[10];  // up to order 20
  const int nc = m / 2;
  if (m == 16) {
    QZ_BRV_AMRWB_Get_isp_pol(isp, f1, 8);
    QZ_BRV_AMRWB_Get_isp_pol(isp + 1, f2, 7);
  } else {
    QZ_BRV_AMRWB_Get_isp_pol_16kHz(isp, f1, static_cast<Word16>(nc));
    QZ_BRV_AMRWB_Get_isp_pol_16kHz(isp + 1, f2, static_cast<Word16>(nc - 1));
    for (int i = 0; i <= nc; ++i) f1[i] = L_shl(f1[i], 2);
    for (int i = 0; i < nc; ++i) f2[i] = L_shl(f2[i], 2);
  }
  // Multiply F2 by (1 - z^-2), then F1 by (1 + isp[m-1] z^-1) and F2 by (1 - isp[m-1] z^-1).
  for (int i = nc - 1; i > 1; --i) f2[i] = L_sub(f2[i], f2[i - 2]);
  const Word16 last = isp[m - 1];
  for (int i = 0; i < nc; ++i) {
    f1[i] = L_add(f1[i], Mpy32_16(f1[i], last));
    f2[i] = L_sub(f2[i], Mpy32_16(f2[i], last));
  }
  a[0] = 4096;
  const Word32 tmax = CombinePol(f1, f2, a, m, 0);
  Word16 q = 0;
  if (adaptive_scaling != 0) {
    q = static_cast<Word16>(4 - norm_l(tmax));
    if (q > 0) {
      CombinePol(f1, f2, a, m, q);
      a[0] = shr(4096, q);
    } else {
      q = 0;
    }
  }
  a[nc] = extract_l(L_shr_r(L_add(f1[nc], Mpy32_16(f1[nc], last)), static_cast<Word16>(12 + q)));
  a[m] = shr_r(last, static_cast<Word16>(3 + q));
}

void QZ_BRV_AMRWB_Isp_Az_m16(const int16_t* isp, int16_t* a) { QZ_BRV_AMRWB_Isp_Az(isp, a, 16, 0); }

void QZ_BRV_AMRWB_Weight_a(const int16_t* a, int16_t* ap, int16_t gamma, int16_t m) {
  const int16_t* fac = nullptr;
  if (gamma == 19661 && m == 16) fac = QZ_BRV_AMRWB_fac_0_6;
  if (gamma == 30147 && m == 16) fac = QZ_BRV_AMRWB_fac_0_92;
  if (gamma == 29491 && m == 20) fac = QZ_BRV_AMRWB_fac_0_9;
  if (fac == nullptr) {
    WeightRecursive(a, ap, gamma, m);
    return;
  }
  ap[0] = a[0];
  for (int i = 1; i <= m; ++i) ap[i] = round_h(L_mult(a[i], fac[i]));
}

}  // extern "C"
