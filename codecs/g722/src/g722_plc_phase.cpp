// Phase estimation of the first good frame after a loss: a low-band estimate of the incoming
// signal, the test whether re-phasing is worth it, the lag between that estimate and the
// extrapolated signal, and the refinement of that lag on the decoded frame.
#include "g722_dot.h"
#include "g722_plc.h"
#include "g722_plc_norm.h"

enum { kPast = QZ_BRV_G722_HIST_PAST, kCodes = QZ_BRV_G722_CODES };

// Inverse-quantises the 80 low-band codes with the 4-bit quantiser, adapting a local copy of
// the scale factor; the decoder is not changed.
void QZ_BRV_G722_dltdec(const Word16* codes, const QZ_BRV_G722_STATE* dec, Word16* dl) {
  Word16 nbl = dec->nbl;
  Word16 detl = dec->detl;
  for (int n = 0; n < kCodes; ++n) {
    Word16 il = codes[n] & 0x3f;
    dl[n] = QZ_BRV_G722_invqal(il, detl);
    nbl = QZ_BRV_G722_logscl(il, nbl);
    detl = QZ_BRV_G722_scalel(nbl);
  }
}

// Low-band signal estimate through the decoder's (doubled-scale) predictor. dl[-6..-1] must be
// the halved past differences.
void QZ_BRV_G722_filtdlt(const Word16* dl, const QZ_BRV_G722_STATE* dec, Word16* est) {
  Word16 buf[kCodes + 2];
  Word16* e = buf + 2;  // e[-2], e[-1] are the halved past reconstructed values
  e[-1] = QZ_BRV_G722_shr(dec->rlt[1], 1);
  e[0] = QZ_BRV_G722_shr(dec->rlt[0], 1);
  for (int n = 1; n < kCodes; ++n) {
    Word32 acc = 0;
    for (int k = 1; k <= 6; ++k) acc = QZ_BRV_G722_L_mac(acc, dec->bl[k], dl[n - 1 - k]);
    acc = QZ_BRV_G722_L_mac(acc, dec->al[1], e[n - 1]);
    acc = QZ_BRV_G722_L_mac(acc, dec->al[2], n >= 2 ? e[n - 2] : e[-1]);
    e[n] = QZ_BRV_G722_add(dl[n], QZ_BRV_G722_round(QZ_BRV_G722_L_shl(acc, 1)));
  }
  e[0] = QZ_BRV_G722_add(dl[0], dec->sl);
  QZ_BRV_G722_W16copy(est, e, kCodes);
}

static void scale_down(Word16* x, int n) {
  Word16 s = QZ_BRV_G722_energy_shift(x, n);
  for (int i = 0; i < n; ++i) x[i] = QZ_BRV_G722_shr(x[i], s);
}

// Re-phasing is tried for a voiced signal whose low-band estimate is correlated at lag 1.
// Scales est in place.
int QZ_BRV_G722_testrpc(Word16* est, Word16 merit) {
  scale_down(est, kCodes);
  if (merit <= 5120) return 0;
  Word32 c = 0, e = 0;
  for (int n = 0; n < kCodes; ++n) {
    e = QZ_BRV_G722_L_mac0(e, est[n], est[n]);
    if (n < kCodes - 1) c = QZ_BRV_G722_L_mac0(c, est[n], est[n + 1]);
  }
  return c >= QZ_BRV_G722_L_shr(e, 3);
}

// ext(t) = hist[426 + t] for t < 0, repeated with period `pitch` for t >= 0.
void QZ_BRV_G722_extractbuf(const Word16* hist, Word16* out, int t0, int n, int pitch) {
  for (int k = 0; k < n; ++k) {
    int t = t0 + k;
    while (t >= 0) t -= pitch;
    out[k] = hist[kPast + t];
  }
}

Word16 QZ_BRV_G722_getlag(const Word16* x, const Word16* y, int n, int range, Word16* cc,
                          Word16* ccExp, Word16* en, Word16* enExp) {
  Word16 best = static_cast<Word16>(range);
  QZ_BRV_G722_NORM bestCc = {0, 0}, bestEn = {0, 0};
  for (int lag = range; lag >= -range; --lag) {
    const Word16* yy = y + (range - lag);
    Word32 c = 0, e = 0;
    for (int k = 0; k < n; ++k) {
      c = QZ_BRV_G722_L_mac0(c, x[k], yy[k]);
      e = QZ_BRV_G722_L_mac0(e, yy[k], yy[k]);
    }
    QZ_BRV_G722_NORM c2 = QZ_BRV_G722_norm_sq_signed(c);
    QZ_BRV_G722_NORM e2 = QZ_BRV_G722_norm32(e);
    if (lag == range || QZ_BRV_G722_ratio_greater(c2, e2, bestCc, bestEn, 32767)) {
      best = static_cast<Word16>(lag);
      bestCc = c2;
      bestEn = e2;
    }
  }
  *cc = bestCc.m;
  *ccExp = bestCc.x;
  *en = bestEn.m;
  *enExp = bestEn.x;
  return best;
}

// Lag (16000 Hz samples) by which the incoming signal, seen through the low-band estimate est,
// is displaced against the periodic extension of the history; -100 when there is no reliable
// match.
Word16 QZ_BRV_G722_ppchange(const Word16* hist, Word16 pitch, const Word16* est) {
  enum { kMaxExt = 2 * (80 + 28) };
  int s = 4 * (((pitch + 1) / 2 + 3) / 4);
  if (s > 28) s = 28;
  int w = (3 * pitch + 1) / 2;
  if (w < 80) w = 80;
  if (w > 160) w = 160;
  w /= 2;

  Word16 ext[kMaxExt];
  QZ_BRV_G722_extractbuf(hist, ext, 12 - s, 2 * (w + s), pitch);
  Word32 energy = 0;
  for (int k = 0; k < w + s; k += 2) {
    Word16 v = QZ_BRV_G722_shr(ext[k], 3);
    energy = QZ_BRV_G722_L_mac0(energy, v, v);
  }
  Word16 t = QZ_BRV_G722_sub(6, QZ_BRV_G722_norm_l(energy));
  if (t >= 0) t = QZ_BRV_G722_shr(QZ_BRV_G722_add(t, 2), 1);
  Word16 u = t > 0 ? t : 0;

  // Coarse search at 4000 Hz.
  Word16 ext4[(80 + 28) / 2];
  Word16 u4 = u > 1 ? static_cast<Word16>(u - 1) : 0;
  for (int k = 0; k < (w + s) / 2; ++k) ext4[k] = QZ_BRV_G722_shr(ext[4 * k], u4);
  Word16 est2[kCodes / 2];
  for (int k = 0; k < kCodes / 2; ++k) est2[k] = est[2 * k];
  Word16 cc, ccx, en, enx;
  int coarse = 4 * QZ_BRV_G722_getlag(est2, ext4, w / 2, s / 4, &cc, &ccx, &en, &enx);
  if (coarse > s - 4) coarse = s - 4;
  if (coarse < -(s - 4)) coarse = -(s - 4);

  // Fine search at 8000 Hz around it.
  Word16 ext2[80 + 4];
  for (int k = 0; k < w + 4; ++k) ext2[k] = QZ_BRV_G722_shr(ext[s - coarse - 4 + 2 * k], u);
  int fine = QZ_BRV_G722_getlag(est, ext2, w, 2, &cc, &ccx, &en, &enx);
  int lag = coarse + 2 * fine;

  Word32 ex = 0;
  for (int k = 0; k < w; ++k) ex = QZ_BRV_G722_L_mac0(ex, est[k], est[k]);
  QZ_BRV_G722_NORM product =
      QZ_BRV_G722_norm_mul(QZ_BRV_G722_norm32(ex), QZ_BRV_G722_NORM{en, enx});
  if (product.m == 0 || lag > 26 || lag < -26) return -100;
  QZ_BRV_G722_NORM quarter = {product.m, static_cast<Word16>(product.x + 2)};
  if (!QZ_BRV_G722_norm_greater(QZ_BRV_G722_NORM{cc, ccx}, quarter)) return -100;
  return static_cast<Word16>(lag);
}

// Refines warpLag on the decoded first frame against the periodic extension.
Word16 QZ_BRV_G722_refinelag(const QZ_BRV_G722_WB_PLC_STATE* plc, const Word16* decoded) {
  enum { kLen = 40, kRange = 4 };
  int lag = plc->warpLag;
  int e = 160 - (lag + 144 < 160 ? lag + 144 : 160);
  Word16 x[kLen], y[kLen + 2 * kRange];
  QZ_BRV_G722_W16copy(x, decoded + e, kLen);
  QZ_BRV_G722_extractbuf(plc->hist, y, e - lag - kRange, kLen + 2 * kRange, plc->pitch);
  scale_down(x, kLen);
  scale_down(y, kLen + 2 * kRange);
  Word16 cc, ccx, en, enx;
  return static_cast<Word16>(lag + QZ_BRV_G722_getlag(x, y, kLen, kRange, &cc, &ccx, &en, &enx));
}
