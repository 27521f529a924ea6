// Pitch lag of a lost or bad frame from the history of the last five good lags and gains.
#include "amrwb_dsp.h"
#include "amrwb_op.h"

namespace amrwb {
namespace {

constexpr int kHist = 5;

// The mean of the three largest lags of the history, plus up to half their spread at random.
Word16 RandomLag(const Word16* lag_hist, Word16* seed) {
  Word16 s[kHist];
  for (int i = 0; i < kHist; ++i) s[i] = lag_hist[i];
  QZ_BRV_AMRWB_insertion_sort(s, kHist);
  Word16 dif = sub(s[4], s[2]);
  if (dif > 40) dif = 40;
  const Word16 d2 = mult(shr(dif, 1), Random(seed));
  return add(mult(add(add(s[2], s[3]), s[4]), 10923), d2);
}

Word16 Clamp(Word16 t, Word16 lo, Word16 hi) {
  if (t > hi) t = hi;
  if (t < lo) t = lo;
  return t;
}

}  // namespace
}  // namespace amrwb

using namespace amrwb;

extern "C" {

void QZ_BRV_AMRWB_lagconc(const int16_t* gain_hist, const int16_t* lag_hist, int16_t* T0,
                          const int16_t* old_T0, int16_t* seed, int16_t unusable_frame) {
  const Word16 gain4 = gain_hist[4], gain3 = gain_hist[3], last_lag = lag_hist[0];
  Word16 min_lag = lag_hist[0], max_lag = lag_hist[0], min_gain = gain_hist[0];
  for (int i = 1; i < kHist; ++i) {
    if (lag_hist[i] < min_lag) min_lag = lag_hist[i];
    if (lag_hist[i] > max_lag) max_lag = lag_hist[i];
    if (gain_hist[i] < min_gain) min_gain = gain_hist[i];
  }
  const Word16 lag_dif = sub(max_lag, min_lag);
  // Gains in Q14: 8192 is 0.5, 6554 is 0.4.
  const bool steady = sub(min_gain, 8192) > 0 && sub(lag_dif, 10) < 0;
  const bool voiced = sub(gain4, 8192) > 0 && sub(gain3, 8192) > 0;

  if (unusable_frame != 0) {
    Word16 t;
    if (steady) {
      t = *old_T0;
    } else if (voiced) {
      t = lag_hist[0];
    } else {
      t = RandomLag(lag_hist, seed);
    }
    *T0 = Clamp(t, min_lag, max_lag);
    return;
  }

  // A bad frame keeps its decoded lag when the history makes it plausible.
  Word16 sum = 0;
  for (int i = 0; i < kHist; ++i) sum = add(sum, lag_hist[i]);
  const Word16 mean_lag = mult(sum, 6554);
  const Word16 t0 = *T0;
  const Word16 tmp = sub(t0, max_lag);
  const Word16 tmp2 = sub(t0, last_lag);
  const bool inside = t0 > min_lag && t0 < max_lag;
  if ((sub(lag_dif, 10) < 0 && sub(t0, sub(min_lag, 5)) > 0 && sub(tmp, 5) < 0) ||
      (voiced && sub(tmp2, -10) > 0 && sub(tmp2, 10) < 0) ||
      (sub(min_gain, 6554) < 0 && gain4 == min_gain && inside) ||
      (sub(lag_dif, 70) < 0 && inside) || (t0 > mean_lag && t0 < max_lag)) {
    return;
  }
  const Word16 t = (steady || voiced) ? lag_hist[0] : RandomLag(lag_hist, seed);
  *T0 = Clamp(t, min_lag, max_lag);
}

}  // extern "C"
