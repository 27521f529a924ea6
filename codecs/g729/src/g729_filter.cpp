// The LP filters of 40-sample subframes and the adaptive-codebook interpolation. Each sample
// is the standard's saturating multiply-accumulate chain. Where the magnitudes of the terms
// bound every running sum inside 32 bits, the sample is a plain 32-bit dot product (its
// terms summed in the order that shortens the dependency on the previous output); otherwise
// the chain is formed in 64 bits and redone term by term when a running sum left 32 bits
// (g729_dot.h).
#include "g729_common.h"
#include "g729_dot.h"

using namespace g729ab_op;

namespace {

// sum over j = 1..10 of a[j] y[-j], y[-1] last (it is the newest output).
inline int32_t past_dot(const Word16* a, const Word16* y) {
  int32_t s = 0;
  for (int j = 2; j <= G729_M; ++j) s += static_cast<int32_t>(a[j]) * y[-j];
  return s + static_cast<int32_t>(a[1]) * y[-1];
}

}  // namespace

// y[i] = round((x[i] a[0] - sum over j of a[j] y[i-j]) << 3), the standard's chain of L_mult,
// L_msu, L_shl and round; the result notes whether its overflow flag would be raised.
Word16 G729_syn_filt(const Word16* a, const Word16* x, Word16* y, int lg) {
  bool ovf = false;
  const int64_t a_past = abs_sum(a + 1, G729_M);
  const int64_t a0 = a[0] < 0 ? -static_cast<int64_t>(a[0]) : a[0];
  int64_t m = abs_max(y - G729_M, G729_M);  // bounds |y| over the taps so far
  for (int i = 0; i < lg; ++i) {
    int64_t xi = x[i] < 0 ? -static_cast<int64_t>(x[i]) : x[i];
    Word32 acc;
    if (2 * (xi * a0 + a_past * m) <= zev_bop::kMax32) {
      acc = 2 * (static_cast<int32_t>(x[i]) * a[0] - past_dot(a, &y[i]));
    } else {
      Chain c;
      c.mac(x[i], a[0]);
      for (int j = 1; j <= G729_M; ++j) c.msu(a[j], y[i - j]);
      if (c.exact()) {
        acc = c.value();
      } else {
        acc = L_mult(x[i], a[0]);
        for (int j = 1; j <= G729_M; ++j) acc = L_msu_ovf(acc, a[j], y[i - j], &ovf);
      }
    }
    y[i] = shl3_round_ovf(acc, &ovf);
    int64_t yi = y[i] < 0 ? -static_cast<int64_t>(y[i]) : y[i];
    if (yi > m) m = yi;
  }
  return ovf ? 1 : 0;
}

void G729_highpass(const Word16* b, const Word16* a, Word16 y_shift, Word16 out_shift,
                   const Word16* in, Word16* out, G729_HighpassMemory* mem) {
  Word16 x1 = static_cast<Word16>(mem->x & 0xffff);
  Word16 x2 = static_cast<Word16>(mem->x >> 16);
  Word32 y1 = mem->y1, y2 = mem->y2;
  for (int i = 0; i < G729_L_FRAME; ++i) {
    const Word16 x0 = in[i];
    const Word16 y1_hi = extract_h(y1), y1_lo = static_cast<Word16>((y1 & 0xffff) >> 1);
    const Word16 y2_hi = extract_h(y2), y2_lo = static_cast<Word16>((y2 & 0xffff) >> 1);
    // |Mpy_32_16(y, a)| <= |y| |a| / 32768: the two feedback terms cannot saturate, nor their
    // sum (the coefficients' magnitudes add up below 32768); the chain of the three L_mac can.
    Chain c(static_cast<int64_t>(Mpy_32_16(y1_hi, y1_lo, a[1])) + Mpy_32_16(y2_hi, y2_lo, a[2]));
    c.mac(x0, b[0]);
    c.mac(x1, b[1]);
    c.mac(x2, b[2]);
    Word32 L_tmp = c.value();
    if (!c.exact()) {
      L_tmp = L_add(Mpy_32_16(y1_hi, y1_lo, a[1]), Mpy_32_16(y2_hi, y2_lo, a[2]));
      L_tmp = L_mac(L_tmp, x0, b[0]);
      L_tmp = L_mac(L_tmp, x1, b[1]);
      L_tmp = L_mac(L_tmp, x2, b[2]);
    }
    L_tmp = L_shl(L_tmp, y_shift);
    out[i] = round_h(L_shl(L_tmp, out_shift));
    x2 = x1;
    x1 = x0;
    y2 = y1;
    y1 = L_tmp & ~1;  // L_Comp of its L_Extract
  }
  mem->x = static_cast<Word32>((static_cast<uint32_t>(static_cast<uint16_t>(x2)) << 16) |
                               static_cast<uint16_t>(x1));
  mem->y1 = y1;
  mem->y2 = y2;
}

extern "C" {

void QZ_BRV_G729AB_Residu(const Word16* a, const Word16* x, Word16* y) {
  if (products_fit(abs_sum(a, G729_MP1), abs_max(x - G729_M, G729_M + G729_L_SUBFR))) {
    // Tap by tap over the whole subframe (vector-friendly).
    int32_t s[G729_L_SUBFR] = {0};
    for (int j = 0; j <= G729_M; ++j) {
      const int32_t aj = a[j];
      const Word16* xj = x - j;
      for (int i = 0; i < G729_L_SUBFR; ++i) s[i] += aj * xj[i];
    }
    for (int i = 0; i < G729_L_SUBFR; ++i) y[i] = round_h(L_shl(2 * s[i], 3));
    return;
  }
  for (int i = 0; i < G729_L_SUBFR; ++i) {
    Chain c;
    for (int j = 0; j <= G729_M; ++j) c.mac(a[j], x[i - j]);
    Word32 acc;
    if (c.exact()) {
      acc = c.value();
    } else {
      acc = L_mult(x[i], a[0]);
      for (int j = 1; j <= G729_M; ++j) acc = L_mac(acc, a[j], x[i - j]);
    }
    y[i] = round_h(L_shl(acc, 3));
  }
}

Word16 QZ_BRV_G729AB_Syn_filt_short(const Word16* a, const Word16* x, Word16* y) {
  return G729_syn_filt(a, x, y, G729_L_SUBFR);
}

// exc[j] = sum over i of exc[j - t0 - i] c1[i] + exc[j - t0 + 1 + i] c2[i], i = 0..9: the two
// halves of the interpolation filter at the fraction's phase, accumulated pairwise in the
// standard's order. In place: for t0 < 50 later samples read earlier outputs.
void QZ_BRV_G729AB_Pred_lt_3_de(Word16* exc, Word16 t0, Word16 frac) {
  const Word16* x0 = &exc[-t0];
  frac = negate(frac);
  if (frac < 0) {
    frac = add(frac, G729_UP_SAMP);
    --x0;
  }
  const Word16* c1 = QZ_BRV_G729AB_inter_3l_de[frac];
  const Word16* c2 = QZ_BRV_G729AB_inter_3l_de[G729_UP_SAMP - frac];
  const int64_t c_sum = abs_sum(c1, G729_L_INTER10) + abs_sum(c2, G729_L_INTER10);
  // The past samples that the subframe reads; its outputs join the bound as they are made.
  const Word16* first = x0 - (G729_L_INTER10 - 1);
  const Word16* last = x0 + G729_L_SUBFR + G729_L_INTER10 - 1;
  if (last > exc - 1) last = exc - 1;
  int64_t m = abs_max(first, static_cast<int>(last - first) + 1);
  if (t0 >= G729_L_SUBFR + G729_L_INTER10 && products_fit(c_sum, m)) {
    // No sample reads an output of this call: tap by tap over the whole subframe.
    int32_t s[G729_L_SUBFR] = {0};
    for (int i = 0; i < G729_L_INTER10; ++i) {
      const int32_t k1 = c1[i], k2 = c2[i];
      const Word16* p1 = x0 - i;
      const Word16* p2 = x0 + 1 + i;
      for (int j = 0; j < G729_L_SUBFR; ++j) s[j] += p1[j] * k1 + p2[j] * k2;
    }
    for (int j = 0; j < G729_L_SUBFR; ++j) exc[j] = round_h(2 * s[j]);
    return;
  }
  for (int j = 0; j < G729_L_SUBFR; ++j) {
    const Word16* x1 = x0++;
    const Word16* x2 = x0;
    Word32 acc;
    if (products_fit(c_sum, m)) {
      int32_t s = 0;
      for (int i = 0; i < G729_L_INTER10; ++i)
        s += static_cast<int32_t>(x1[-i]) * c1[i] + static_cast<int32_t>(x2[i]) * c2[i];
      acc = 2 * s;
    } else {
      Chain c;
      for (int i = 0; i < G729_L_INTER10; ++i) {
        c.mac(x1[-i], c1[i]);
        c.mac(x2[i], c2[i]);
      }
      acc = c.value();
      if (!c.exact()) {
        acc = 0;
        for (int i = 0; i < G729_L_INTER10; ++i) {
          acc = L_mac(acc, x1[-i], c1[i]);
          acc = L_mac(acc, x2[i], c2[i]);
        }
      }
    }
    exc[j] = round_h(acc);
    int64_t e = exc[j] < 0 ? -static_cast<int64_t>(exc[j]) : exc[j];
    if (e > m) m = e;
  }
}

}  // extern "C"
