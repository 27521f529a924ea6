// Pitch analysis of the concealment: decimation of the weighted signal to 2000 Hz, the coarse
// pitch search with multiple-pitch checks, and the full-rate refinement with the pitch tap.
#include "g722_dot.h"
#include "g722_plc.h"
#include "g722_plc_norm.h"
#include "g722_plc_tables.h"

enum { kDsLen = 65, kStored = QZ_BRV_G722_WSDEC_LEN, kNew = 20, kTaps = QZ_BRV_G722_DECIM_TAPS };

// 8:1 decimation of the 160 weighted samples xw through the 60-tap low-pass; ds receives the
// 65-sample signal (45 stored + 20 new) on one block scale.
void QZ_BRV_G722_decim(QZ_BRV_G722_WB_PLC_STATE* plc, const Word16* xw, Word16* ds) {
  // The taps in reverse order, so that each output is a plain dot product over the line.
  static const struct Reversed {
    Word16 t[kTaps];
    Reversed() : t() {
      for (int j = 0; j < kTaps; ++j) t[j] = TWLD_G722_bdf[kTaps - 1 - j];
    }
  } taps;
  Word16 line[kTaps + QZ_BRV_G722_FRAME];
  QZ_BRV_G722_W16copy(line, plc->decimMem, kTaps);
  QZ_BRV_G722_W16copy(line + kTaps, xw, QZ_BRV_G722_FRAME);
  Word32 sums[kNew];
  Word32 peak = 2;
  for (int k = 0; k < kNew; ++k) {
    // The taps' magnitudes add up to 56284, so with 16-bit samples every partial sum stays
    // below 2^31: the plain sum is the exact one.
    Word32 acc = QZ_BRV_G722_dot_bounded(taps.t, line + 8 * k + 8, kTaps);
    sums[k] = acc;
    if (QZ_BRV_G722_L_abs(acc) > peak) peak = QZ_BRV_G722_L_abs(acc);
  }
  Word16 c = QZ_BRV_G722_sub(QZ_BRV_G722_norm_l(peak), 3);
  if (c > plc->wsDecShift) c = plc->wsDecShift;
  Word16 d = QZ_BRV_G722_sub(plc->wsDecShift, c);
  Word16 fresh[kNew];
  for (int k = 0; k < kNew; ++k) fresh[k] = QZ_BRV_G722_round(QZ_BRV_G722_L_shl(sums[k], c));
  for (int j = 0; j < kStored; ++j) ds[j] = QZ_BRV_G722_shr(plc->wsDec[j], d);
  QZ_BRV_G722_W16copy(ds + kStored, fresh, kNew);

  Word16 mag = 1;
  for (int j = kDsLen - kStored; j < kDsLen; ++j) {
    if (QZ_BRV_G722_abs_s(ds[j]) > mag) mag = QZ_BRV_G722_abs_s(ds[j]);
  }
  Word16 f = QZ_BRV_G722_sub(QZ_BRV_G722_norm_s(mag), 3);
  Word16 keep = QZ_BRV_G722_sub(f, d);
  for (int j = 0; j < kStored - kNew; ++j)
    plc->wsDec[j] = QZ_BRV_G722_shl(plc->wsDec[j + kNew], keep);
  for (int k = 0; k < kNew; ++k) plc->wsDec[kStored - kNew + k] = QZ_BRV_G722_shl(fresh[k], f);
  plc->wsDecShift = QZ_BRV_G722_add(c, f);
  QZ_BRV_G722_W16copy(plc->decimMem, xw + QZ_BRV_G722_FRAME - kTaps, kTaps);
}

namespace {

enum { kMinLag = 4, kMaxLag = 35, kMaxPeaks = 7, kWin = 30 };

// A peak of the normalised correlation: lag in 16000 Hz samples and C^2/E.
struct Peak {
  Word16 lag;
  QZ_BRV_G722_CORR v;
};

bool better(const Peak& a, const Peak& b, Word16 f) {
  return QZ_BRV_G722_corr_greater(a.v, b.v, f);
}

// Correlation, energy and normalised correlation per lag. After the second peak search has
// negated the correlations, the normalised squares are those of the first search negated.
struct Lags {
  Word32 c[kMaxLag + 2];
  Word32 e[kMaxLag + 2];
  QZ_BRV_G722_CORR v[kMaxLag + 2];
  bool above(int k1, int k2) const { return QZ_BRV_G722_corr_greater(v[k1], v[k2], 32767); }
};

int find_peaks(const Lags& l, int* ks) {
  int n = 0;
  for (int k = kMinLag + 1; k < kMaxLag && n < kMaxPeaks; ++k) {
    if (l.c[k] > 0 && l.above(k, k - 1) && l.above(k, k + 1)) ks[n++] = k;
  }
  return n;
}

// Parabolic interpolation of the correlation around peak k at offsets j/8 toward the
// stronger neighbour; energy interpolated linearly.
Peak interpolate(const Lags& l, int k) {
  Peak best{static_cast<Word16>(8 * k), l.v[k]};
  Word32 a1 = QZ_BRV_G722_L_shr(QZ_BRV_G722_L_sub(l.c[k + 1], l.c[k - 1]), 1);
  Word32 a2 =
      QZ_BRV_G722_L_sub(QZ_BRV_G722_L_shr(QZ_BRV_G722_L_add(l.c[k + 1], l.c[k - 1]), 1), l.c[k]);
  bool left = !l.above(k + 1, k - 1);
  int side = left ? k - 1 : k + 1;
  Word16 a1_h, a1_l, a2_h, a2_l;
  QZ_BRV_G722_L_Extract(a1, &a1_h, &a1_l);
  QZ_BRV_G722_L_Extract(a2, &a2_h, &a2_l);
  Word32 step = QZ_BRV_G722_L_shr(QZ_BRV_G722_L_sub(l.e[side], l.e[k]), 3);
  Word32 energy = l.e[k];
  for (int j = 1; j <= 4; ++j) {
    Word32 lin = QZ_BRV_G722_Mpy_32_16(a1_h, a1_l, TWLD_G722_x[j - 1]);
    Word32 quad = QZ_BRV_G722_Mpy_32_16(a2_h, a2_l, TWLD_G722_x2[j - 1]);
    Word32 cor = left ? QZ_BRV_G722_L_sub(l.c[k], lin) : QZ_BRV_G722_L_add(l.c[k], lin);
    cor = QZ_BRV_G722_L_add(cor, quad);
    energy = QZ_BRV_G722_L_add(energy, step);
    Peak p{static_cast<Word16>(left ? 8 * k - j : 8 * k + j), QZ_BRV_G722_corr(cor, energy, false)};
    if (better(p, best, 32767)) best = p;
  }
  return best;
}

// Whether every multiple of candidate i up to the largest peak lag is confirmed by a later
// peak within 6 % and strong enough against the maximum.
bool multiples_confirmed(const Peak* pk, int np, int i, const Peak& max) {
  Word16 last = pk[np - 1].lag;
  int from = i + 1;
  int confirmed = 0;
  for (Word16 mul = QZ_BRV_G722_shl(pk[i].lag, 1); mul <= last;
       mul = QZ_BRV_G722_add(mul, pk[i].lag)) {
    Word16 tol = QZ_BRV_G722_mult(mul, 1966);
    Word16 th = confirmed < 4 ? TWLD_G722_MPTH[confirmed] : 9830;
    int found = -1;
    for (int p = from; p < np; ++p) {
      if (pk[p].lag > mul - tol && pk[p].lag <= mul + tol && better(pk[p], max, th)) {
        found = p;
        break;
      }
    }
    if (found < 0) return false;
    from = found;
    ++confirmed;
  }
  return true;
}

// A near peak of shorter lag is taken when it is long itself or a sub-multiple of the maximum.
bool near_is_submultiple(Word16 nearLag, Word16 maxLag) {
  if (nearLag > 136) return true;
  for (int m = 0; m < 4; ++m) {
    Word16 target = QZ_BRV_G722_mult(maxLag, TWLD_G722_invk[m]);
    Word16 tol = QZ_BRV_G722_mult(target, 3113);
    if (QZ_BRV_G722_abs_s(QZ_BRV_G722_sub(nearLag, target)) < tol) return true;
  }
  return false;
}

}  // namespace

// Coarse pitch of the 65-sample 2000 Hz signal, in 16000 Hz samples.
Word16 QZ_BRV_G722_coarsepitch(const Word16* x, Word16 coarsePitchLast) {
  // The block scaling of the decimated signal keeps |x| below 2^13, so 30 products cannot
  // leave 31 bits and the plain sums are exact.
  Lags l;
  const Word16* seg = x + kDsLen - kWin;
  Word32 e = QZ_BRV_G722_dot_bounded(seg - kMinLag, seg - kMinLag, kWin);
  for (int k = kMinLag; k <= kMaxLag; ++k) {
    l.c[k] = QZ_BRV_G722_dot_bounded(seg, seg - k, kWin);
    l.e[k] = e;
    l.v[k] = QZ_BRV_G722_corr(l.c[k], e, false);
    if (k == kMaxLag) break;
    // One lag further back: x[64 - k] leaves at the end, x[34 - k] enters at the start.
    e -= static_cast<Word32>(seg[kWin - 1 - k]) * seg[kWin - 1 - k];
    e += static_cast<Word32>(seg[-k - 1]) * seg[-k - 1];
  }
  int ks[kMaxPeaks];
  int np = find_peaks(l, ks);
  if (np == 0) {
    for (int k = kMinLag; k <= kMaxLag; ++k) {
      l.c[k] = QZ_BRV_G722_L_negate(l.c[k]);
      l.v[k].flip = true;
    }
    np = find_peaks(l, ks);
  }
  if (np == 0) return 40;
  if (np == 1) return static_cast<Word16>(8 * ks[0]);

  Peak pk[kMaxPeaks];
  int imax = 0;
  for (int i = 0; i < np; ++i) {
    pk[i] = interpolate(l, ks[i]);
    if (i > 0 && better(pk[i], pk[imax], 32767)) imax = i;
  }
  int inear = -1;
  Word16 reach = QZ_BRV_G722_shr(coarsePitchLast, 2);
  for (int i = 0; i < np; ++i) {
    if (QZ_BRV_G722_abs_s(QZ_BRV_G722_sub(pk[i].lag, coarsePitchLast)) > reach) continue;
    if (inear < 0 || better(pk[i], pk[inear], 32767)) inear = i;
  }

  Word16 last = pk[np - 1].lag;
  for (int i = 0; i < np && 2 * pk[i].lag < last; ++i) {
    Word16 th = i == inear ? 13107 : 23921;
    if (!better(pk[i], pk[imax], th)) continue;
    if (multiples_confirmed(pk, np, i, pk[imax])) return pk[i].lag;
  }

  if (inear >= 0 && inear != imax) {
    if (pk[inear].lag < pk[imax].lag) {
      if (better(pk[inear], pk[imax], 14090) && near_is_submultiple(pk[inear].lag, pk[imax].lag)) {
        return pk[inear].lag;
      }
      return pk[imax].lag;
    }
    return better(pk[inear], pk[imax], 25559) ? pk[inear].lag : pk[imax].lag;
  }
  return pk[imax].lag;
}

// Full-rate refinement around the coarse pitch cp over the history x[0..585]; sets the
// window, the shift, the correlation and energy at the pitch, the pitch tap and the ring gain.
Word16 QZ_BRV_G722_prfn(QZ_BRV_G722_WB_PLC_STATE* plc, const Word16* x, Word16 cp) {
  enum { kEnd = QZ_BRV_G722_HIST_PAST + QZ_BRV_G722_FRAME };  // 586
  int L = cp < static_cast<int>(QZ_BRV_G722_FRAME) ? cp : static_cast<int>(QZ_BRV_G722_FRAME);
  int lo = cp - 3 > 40 ? cp - 3 : 40;
  int hi = cp + 3 < 265 ? cp + 3 : 265;

  // Scaling from the energy of the segment at the shortest lag.
  Word16 shift = QZ_BRV_G722_energy_shift(x + kEnd - L - lo, L);
  // Only the samples from the segment at the longest lag evaluated on are read.
  const int first = kEnd - L - (lo > hi ? lo : hi);
  Word16 xs[kEnd];
  const Word16* src = x;
  if (shift > 0) {
    for (int i = first; i < kEnd; ++i) xs[i] = static_cast<Word16>(x[i] >> shift);
    src = xs;
  }

  const Word16* target = src + kEnd - L;
  int64_t targetEnergy = QZ_BRV_G722_energy64(target, L);
  int64_t exact = QZ_BRV_G722_energy64(target - lo, L);  // energy at lag k, formed exactly
  Word32 energy = zev_bop::L_saturate(exact);
  int best = lo;
  Word32 bestC = 0;
  Word32 bestE = energy;
  for (int k = lo;; ++k) {
    // While both energies are below 2^31 the correlation is too (Cauchy-Schwarz): its sum in
    // wrapping 32-bit arithmetic is then exact and needs no saturation.
    Word32 c = targetEnergy <= 0x7fffffff && exact <= 0x7fffffff
                   ? QZ_BRV_G722_dot_bounded(target, target - k, L)
                   : QZ_BRV_G722_dot_sat(target, target - k, L);
    if (k == lo) {
      bestC = c;
    } else if (c > 0 && energy > 0) {
      bool wins =
          bestC <= 0 || QZ_BRV_G722_corr_greater(QZ_BRV_G722_corr(c, energy, false),
                                                 QZ_BRV_G722_corr(bestC, bestE, false), 32767);
      if (wins) {
        best = k;
        bestC = c;
        bestE = energy;
      }
    }
    if (k >= hi) break;
    // Energy one lag further back: one sample enters at the start, one leaves at the end.
    exact += static_cast<int32_t>(target[-k - 1]) * target[-k - 1] -
             static_cast<int32_t>(target[L - 1 - k]) * target[L - 1 - k];
    energy = zev_bop::L_saturate(exact);
  }
  plc->pitchWin = static_cast<Word16>(L);
  plc->pitchShift = shift;
  plc->pitchCorr = bestC;
  plc->pitchEnergy = bestE;

  // Pitch tap: ratio of the mean magnitudes of the last segment and the one a period back.
  Word32 a = QZ_BRV_G722_abs_sum(x + kEnd - L, L);
  Word32 b = QZ_BRV_G722_abs_sum(x + kEnd - L - best, L);
  Word16 tap = 0;
  if (b > 0) {
    if (a >= b) {
      tap = 16384;
    } else {
      Word16 n = QZ_BRV_G722_norm_l(b);
      Word16 ah = QZ_BRV_G722_extract_h(QZ_BRV_G722_L_shl(a, n));
      Word16 bh = QZ_BRV_G722_extract_h(QZ_BRV_G722_L_shl(b, n));
      tap = QZ_BRV_G722_shr(QZ_BRV_G722_div_s(ah, bh), 1);
    }
    if (bestC < 0) tap = QZ_BRV_G722_negate(tap);
  }
  plc->pitchTap = tap;
  Word16 ring = QZ_BRV_G722_mult(768, tap);
  plc->ringGain = ring > 0 ? ring : 0;
  return static_cast<Word16>(best);
}
