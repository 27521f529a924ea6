// Conversions between LP coefficients, LSPs and LSFs, and the bandwidth expansion of the
// LP filter.
#include "g729_common.h"

using namespace g729ab_op;

namespace {

// The recursively rounded powers 1..10 of 0.75 (Q15) of the perceptual weighting filter.
const Word16 kGamma1Powers[G729_M] = {24576, 18432, 13824, 10368, 7776,
                                      5832,  4374,  3281,  2461,  1846};

// The coefficients of F1(z) or F2(z) (Q24) from every second LSP.
void get_lsp_pol(const Word16* lsp, Word32* f) {
  f[0] = L_mult(4096, 2048);     // 1.0
  f[1] = L_msu(0, lsp[0], 512);  // -2 lsp[0]
  lsp += 2;
  for (int i = 2; i <= 5; ++i) {
    f[i] = f[i - 2];
    for (int j = i; j > 1; --j) {
      Word16 hi, lo;
      L_Extract(f[j - 1], &hi, &lo);
      Word32 t0 = L_shl(Mpy_32_16(hi, lo, *lsp), 1);  // f[j-1] * lsp
      f[j] = L_add(f[j], f[j - 2]);
      f[j] = L_sub(f[j], t0);
    }
    f[1] = L_msu(f[1], *lsp, 512);
    lsp += 2;
  }
}

}  // namespace

extern "C" {

void QZ_BRV_G729AB_Lsp_Az(const Word16* lsp, Word16* a) {
  Word32 f1[6], f2[6];
  get_lsp_pol(&lsp[0], f1);
  get_lsp_pol(&lsp[1], f2);
  for (int i = 5; i > 0; --i) {
    f1[i] = L_add(f1[i], f1[i - 1]);  // F1(z) (1 + z^-1)
    f2[i] = L_sub(f2[i], f2[i - 1]);  // F2(z) (1 - z^-1)
  }
  a[0] = 4096;
  for (int i = 1, j = 10; i <= 5; ++i, --j) {
    a[i] = extract_l(L_shr_r(L_add(f1[i], f2[i]), 13));
    a[j] = extract_l(L_shr_r(L_sub(f1[i], f2[i]), 13));
  }
}

}  // extern "C"

namespace {

// Clenshaw's recurrence in double precision: b_k = 2 x b_(k+1) - b_(k+2) + f[k], with b held
// in Q24 (one_h 256, coefficients in Q11) or Q23 (one_h 128, coefficients in Q10); the result
// brought to Q15 by out_shift.
Word16 chebps(Word16 x, const Word16* f, Word16 n, Word16 one_h, Word16 out_shift) {
  Word16 b2_h = one_h, b2_l = 0;  // 1.0
  Word16 b1_h, b1_l;
  Word32 t0 = L_mult(x, shl(one_h, 1));
  t0 = L_mac(t0, f[1], 4096);
  L_Extract(t0, &b1_h, &b1_l);
  int i;
  for (i = 2; i < n; ++i) {
    t0 = L_shl(Mpy_32_16(b1_h, b1_l, x), 1);
    t0 = L_mac(t0, b2_h, -32768);
    t0 = L_msu(t0, b2_l, 1);
    t0 = L_mac(t0, f[i], 4096);
    b2_h = b1_h;
    b2_l = b1_l;
    L_Extract(t0, &b1_h, &b1_l);
  }
  t0 = Mpy_32_16(b1_h, b1_l, x);
  t0 = L_mac(t0, b2_h, -32768);
  t0 = L_msu(t0, b2_l, 1);
  t0 = L_mac(t0, f[i], 2048);
  return extract_h(L_shl(t0, out_shift));
}

}  // namespace

extern "C" {

// The polynomial's value at x in Q24 for coefficients in Q11.
Word16 QZ_BRV_G729AB_Chebps_11(Word16 x, const Word16* f, Word16 n) {
  return chebps(x, f, n, 256, 6);
}

// The same in Q23 for coefficients in Q10.
Word16 QZ_BRV_G729AB_Chebps_10(Word16 x, const Word16* f, Word16 n) {
  return chebps(x, f, n, 128, 7);
}

void QZ_BRV_G729AB_Az_lsp(const Word16* a, Word16* lsp, const Word16* old_lsp) {
  // F1(z) / (1 + z^-1) and F2(z) / (1 - z^-1), halved into Q11; when a coefficient does not
  // fit 16 bits, the same in Q10.
  Word16 f1[G729_NC + 1], f2[G729_NC + 1];
  bool ovf = false;
  f1[0] = 2048;
  f2[0] = 2048;
  for (int i = 0; i < G729_NC; ++i) {
    Word16 x = extract_h(L_mac_ovf(L_mult(a[i + 1], 16384), a[G729_M - i], 16384, &ovf));
    f1[i + 1] = sub_ovf(x, f1[i], &ovf);
    x = extract_h(L_msu_ovf(L_mult(a[i + 1], 16384), a[G729_M - i], 16384, &ovf));
    f2[i + 1] = add_ovf(x, f2[i], &ovf);
  }
  Word16 (*chebps)(Word16, const Word16*, Word16) = QZ_BRV_G729AB_Chebps_11;
  if (ovf) {
    chebps = QZ_BRV_G729AB_Chebps_10;
    f1[0] = 1024;
    f2[0] = 1024;
    for (int i = 0; i < G729_NC; ++i) {
      Word16 x = extract_h(L_mac(L_mult(a[i + 1], 8192), a[G729_M - i], 8192));
      f1[i + 1] = sub(x, f1[i]);
      x = extract_h(L_msu(L_mult(a[i + 1], 8192), a[G729_M - i], 8192));
      f2[i + 1] = add(x, f2[i]);
    }
  }

  // Sign changes over the grid, each refined by two bisections and a linear interpolation;
  // the roots of F1 and F2 alternate.
  int nf = 0;
  const Word16* coef = f1;
  Word16 xlow = QZ_BRV_G729AB_grid[0];
  Word16 ylow = chebps(xlow, coef, G729_NC);
  int j = 0;
  while (nf < G729_M && j < G729_GRID_POINTS) {
    ++j;
    Word16 xhigh = xlow, yhigh = ylow;
    xlow = QZ_BRV_G729AB_grid[j];
    ylow = chebps(xlow, coef, G729_NC);
    if (L_mult(ylow, yhigh) > 0) continue;
    for (int i = 0; i < 2; ++i) {
      Word16 xmid = add(shr(xlow, 1), shr(xhigh, 1));
      Word16 ymid = chebps(xmid, coef, G729_NC);
      if (L_mult(ylow, ymid) <= 0) {
        yhigh = ymid;
        xhigh = xmid;
      } else {
        ylow = ymid;
        xlow = xmid;
      }
    }
    // xint = xlow - ylow * (xhigh - xlow) / (yhigh - ylow)
    Word16 x = sub(xhigh, xlow);
    Word16 y = sub(yhigh, ylow);
    Word16 xint;
    if (y == 0) {
      xint = xlow;
    } else {
      Word16 sign = y;
      y = abs_s(y);
      Word16 exp = norm_s(y);
      y = shl(y, exp);
      y = div_s(16383, y);
      y = extract_l(L_shr(L_mult(x, y), sub(20, exp)));  // (xhigh - xlow) / (yhigh - ylow), Q11
      if (sign < 0) y = negate(y);
      xint = sub(xlow, extract_l(L_shr(L_mult(ylow, y), 11)));
    }
    lsp[nf++] = xint;
    xlow = xint;
    coef = (coef == f1) ? f2 : f1;
    ylow = chebps(xlow, coef, G729_NC);
  }
  if (nf < G729_M) Copy(old_lsp, lsp, G729_M);
}

void QZ_BRV_G729AB_Lsp_lsf(const Word16* lsp, Word16* lsf, Word16 m) {
  Word16 ind = 63;
  for (int i = m - 1; i >= 0; --i) {
    while (sub(QZ_BRV_G729AB_table[ind], lsp[i]) < 0) ind = sub(ind, 1);
    // acos(lsp) = ind * 256 + (lsp - table[ind]) * slope[ind] / 4096
    Word32 L_tmp = L_mult(sub(lsp[i], QZ_BRV_G729AB_table[ind]), QZ_BRV_G729AB_slope[ind]);
    Word16 tmp = round_h(L_shl(L_tmp, 3));
    lsf[i] = add(tmp, shl(ind, 8));
  }
}

void QZ_BRV_G729AB_Lsf_lsp2(const Word16* lsf, Word16* lsp, Word16 m) {
  for (int i = 0; i < m; ++i) {
    Word16 freq = mult(lsf[i], 20861);  // 1 / (2 pi) in Q17
    Word16 ind = shr(freq, 8);
    Word16 offset = static_cast<Word16>(freq & 0x00ff);
    if (sub(ind, 63) > 0) ind = 63;
    Word32 L_tmp = L_mult(QZ_BRV_G729AB_slope_cos[ind], offset);
    lsp[i] = add(QZ_BRV_G729AB_table2[ind], extract_l(L_shr(L_tmp, 13)));
  }
}

void QZ_BRV_G729AB_Weight_Az(const Word16* a, Word16* ap) { G729_weight_az(a, kGamma1Powers, ap); }

void QZ_BRV_G729AB_Weight_Az_2(const Word16* a, Word16* ap) {
  QZ_BRV_G729AB_Weight_Az(a, ap);
  QZ_BRV_G729AB_Weight_Az(a + G729_MP1, ap + G729_MP1);
}

void QZ_BRV_G729AB_Int_qlpc(const Word16* lsp_old, const Word16* lsp_new, Word16* az) {
  Word16 lsp[G729_M];
  for (int i = 0; i < G729_M; ++i) lsp[i] = add(shr(lsp_new[i], 1), shr(lsp_old[i], 1));
  QZ_BRV_G729AB_Lsp_Az(lsp, az);
  QZ_BRV_G729AB_Lsp_Az(lsp_new, az + G729_MP1);
}

}  // extern "C"

void G729_weight_az(const Word16* a, const Word16* powers, Word16* ap) {
  ap[0] = a[0];
  for (int i = 1; i <= G729_M; ++i) ap[i] = round_h(L_mult(a[i], powers[i - 1]));
}

// The LSP-to-LSF conversion of the quantisers (LSF in 0..pi, Q13); the speech quantiser and
// the SID quantiser each call it by their own name.
static void lsp_to_lsf_q13(const Word16* lsp, Word16* lsf, Word16 m) {
  Word16 ind = 63;
  for (int i = m - 1; i >= 0; --i) {
    while (sub(QZ_BRV_G729AB_table2[ind], lsp[i]) < 0) {
      ind = sub(ind, 1);
      if (ind <= 0) break;
    }
    Word16 offset = sub(lsp[i], QZ_BRV_G729AB_table2[ind]);
    // acos(lsp) = ind * 512 + slope_acos[ind] * offset / 2048
    Word32 L_tmp = L_mult(QZ_BRV_G729AB_slope_acos[ind], offset);
    Word16 freq = add(shl(ind, 9), extract_l(L_shr(L_tmp, 12)));
    lsf[i] = mult(freq, 25736);  // 2 pi in Q12
  }
}

extern "C" {
void lsp2lsf(const Word16* lsp, Word16* lsf, Word16 m) { lsp_to_lsf_q13(lsp, lsf, m); }
void lsp2lsf_lsfq(const Word16* lsp, Word16* lsf, Word16 m) { lsp_to_lsf_q13(lsp, lsf, m); }
}
