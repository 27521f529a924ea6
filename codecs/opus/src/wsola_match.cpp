// The similarity search and the cross-fade of the WSOLA stage.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "wsola.h"
#include "wsola_basic_op.h"
#include "wsola_tables.h"

namespace {

constexpr int kMaxSearch = QZ_BRV_OPUS_WSOLA_STRETCH_TPL + QZ_BRV_OPUS_WSOLA_LAGS;  // 1200

// Correlation over every `step`-th sample of n, as L_mac sums.
Word32 Correlate(const Word16* a, const Word16* b, int n, int step) {
  Word32 sum = 0;
  for (int k = 0; k < n; k += step) sum = QZ_BRV_OPUS_L_mac(sum, a[k], b[k]);
  return sum;
}

// correlation / sqrt(energy), both taken down by 9 bits and multiplied in double precision.
Word16 Score(Word32 corr, Word32 energy) {
  Word16 c_hi, c_lo, e_hi, e_lo;
  QZ_BRV_OPUS_L_Extract(QZ_BRV_OPUS_L_shr(corr, 9), &c_hi, &c_lo);
  Word32 inv = QZ_BRV_OPUS_Inv_sqrt(std::max<Word32>(QZ_BRV_OPUS_L_shr(energy, 9), 8));
  QZ_BRV_OPUS_L_Extract(inv, &e_hi, &e_lo);
  return QZ_BRV_OPUS_extract_l(QZ_BRV_OPUS_Mpy_32(c_hi, c_lo, e_hi, e_lo));
}

// The largest sum of products the search forms, as its L_mac sums take them (2 a b a term):
// the template's energy and that of the search's windows of tpl_len samples, which bound every
// correlation too (Cauchy-Schwarz), counted exactly.
int64_t LargestSum(const Word16* t, const Word16* s, int tpl_len, int lags) {
  int64_t t_energy = 0, window = 0;
  for (int i = 0; i < tpl_len; ++i) {
    t_energy += 2 * int64_t{t[i]} * t[i];
    window += 2 * int64_t{s[i]} * s[i];
  }
  int64_t most = std::max(t_energy, window);
  for (int lag = 1; lag <= lags; ++lag) {
    const Word16 in = s[lag + tpl_len - 1], out = s[lag - 1];
    window += 2 * (int64_t{in} * in - int64_t{out} * out);
    most = std::max(most, window);
  }
  return most;
}

}  // namespace

int QZ_BRV_OPUS_FindsBestMatch(const int16_t* tpl, const int16_t* search, int tpl_len, int lags,
                               int32_t* similarity) {
  tpl_len = std::clamp(tpl_len, 1, static_cast<int>(QZ_BRV_OPUS_WSOLA_STRETCH_TPL));
  lags = std::clamp(lags, 0, static_cast<int>(QZ_BRV_OPUS_WSOLA_LAGS));
  // Halved copies keep the sums of products away from saturation.
  Word16 t[QZ_BRV_OPUS_WSOLA_STRETCH_TPL];
  Word16 s[kMaxSearch];
  for (int i = 0; i < tpl_len; ++i) t[i] = QZ_BRV_OPUS_shr(tpl[i], 1);
  for (int i = 0; i < tpl_len + lags; ++i) s[i] = QZ_BRV_OPUS_shr(search[i], 1);
  // A loud signal (from about -18 dBFS peak for the 480-sample template) would still saturate
  // them: its normalised correlations come out wrong and the period taken is off the signal's.
  // Such a signal is taken down further until every sum fits; one whose sums fit is searched
  // as it is.
  while (LargestSum(t, s, tpl_len, lags) > INT32_MAX) {
    for (int i = 0; i < tpl_len; ++i) t[i] = QZ_BRV_OPUS_shr(t[i], 1);
    for (int i = 0; i < tpl_len + lags; ++i) s[i] = QZ_BRV_OPUS_shr(s[i], 1);
  }

  // Coarse pass on every fourth sample: lag 0, then lags 1, 5, 9, ...; the window energy of
  // the odd lags slides by one decimated sample per step. Ties go to the later lag.
  const int last = ((tpl_len - 1) / 4) * 4;  // offset of the last decimated sample
  int best_lag = 0;
  Word16 best = Score(Correlate(t, s, tpl_len, 4), Correlate(s, s, tpl_len, 4));
  Word32 energy = Correlate(s + 1, s + 1, tpl_len, 4);
  for (int lag = 1; lag <= lags; lag += 4) {
    if (lag > 1) {
      energy = QZ_BRV_OPUS_L_msu(energy, s[lag - 4], s[lag - 4]);
      energy = QZ_BRV_OPUS_L_mac(energy, s[lag + last], s[lag + last]);
    }
    Word16 score = Score(Correlate(t, s + lag, tpl_len, 4), energy);
    if (score >= best) {
      best = score;
      best_lag = lag;
    }
  }

  // Fine pass on all samples around a coarse lag above 3, against the coarse best score.
  if (best_lag > 3) {
    const int from = best_lag - 3, to = std::min(best_lag + 3, lags);
    Word32 e = Correlate(s + from, s + from, tpl_len, 1);
    for (int lag = from; lag <= to; ++lag) {
      if (lag > from) {
        e = QZ_BRV_OPUS_L_msu(e, s[lag - 1], s[lag - 1]);
        e = QZ_BRV_OPUS_L_mac(e, s[lag - 1 + tpl_len], s[lag - 1 + tpl_len]);
      }
      Word16 score = Score(Correlate(t, s + lag, tpl_len, 1), e);
      if (score >= best) {
        best = score;
        best_lag = lag;
      }
    }
  }

  if (similarity != nullptr) {
    Word16 b_hi, b_lo, e_hi, e_lo;
    QZ_BRV_OPUS_L_Extract(QZ_BRV_OPUS_L_deposit_h(best), &b_hi, &b_lo);
    Word32 t_energy = Correlate(t, t, tpl_len, 1);
    Word32 inv = QZ_BRV_OPUS_Inv_sqrt(std::max<Word32>(QZ_BRV_OPUS_L_shr(t_energy, 9), 8));
    QZ_BRV_OPUS_L_Extract(inv, &e_hi, &e_lo);
    *similarity = QZ_BRV_OPUS_Mpy_32(b_hi, b_lo, e_hi, e_lo);
  }
  return best_lag;
}

int QZ_BRV_OPUS_FindsBestMatchAtEveryLag(const int16_t* tpl, const int16_t* search, int tpl_len,
                                         int lags, int32_t* similarity) {
  tpl_len = std::clamp(tpl_len, 1, static_cast<int>(QZ_BRV_OPUS_WSOLA_STRETCH_TPL));
  lags = std::clamp(lags, 0, static_cast<int>(QZ_BRV_OPUS_WSOLA_LAGS));
  // 64-bit sums: 480 products of 2^30 at most.
  int64_t t_energy = 0, window = 0;
  for (int k = 0; k < tpl_len; ++k) {
    t_energy += int64_t{tpl[k]} * tpl[k];
    window += int64_t{search[k]} * search[k];
  }
  // Each lag's correlation over its window's energy, taken as c / sqrt(e) in double (exact
  // inputs, correctly rounded operations: the same lag on every target). Ties go to the later
  // lag, as the decimated search's do.
  int best_lag = 0;
  double best = 0, best_corr = 0, best_energy = 0;
  for (int lag = 0; lag <= lags; ++lag) {
    if (lag > 0) {
      const int64_t in = search[lag + tpl_len - 1], out = search[lag - 1];
      window += in * in - out * out;
    }
    int64_t corr = 0;
    for (int k = 0; k < tpl_len; ++k) corr += int64_t{tpl[k]} * search[lag + k];
    const double score =
        window > 0 ? static_cast<double>(corr) / std::sqrt(static_cast<double>(window)) : 0;
    if (lag == 0 || score >= best) {
      best = score;
      best_lag = lag;
      best_corr = static_cast<double>(corr);
      best_energy = static_cast<double>(window);
    }
  }
  if (similarity != nullptr) {
    const double e = best_energy * static_cast<double>(t_energy);
    const double q14 = e > 0 ? best_corr / std::sqrt(e) * 16384 : 0;
    *similarity = static_cast<int32_t>(std::clamp(q14, -16384.0, 16384.0));
  }
  return best_lag;
}

void QZ_BRV_OPUS_CrossFade(const int16_t* a, const int16_t* b, int16_t* out, int len) {
  const int n = std::clamp(len, 60, 545);  // the slope table covers 60 .. 545 samples
  const Word16 step = static_cast<Word16>(QZ_BRV_OPUS_plc_slope[n / 6 - 10] / 6);
  Word16 gain_b = QZ_BRV_OPUS_sub(32767, step);
  Word16 gain_a = step;
  for (int i = 0; i < n; ++i) {
    out[i] = QZ_BRV_OPUS_add(QZ_BRV_OPUS_mult_r(b[i], gain_b), QZ_BRV_OPUS_mult_r(a[i], gain_a));
    gain_b = std::max<Word16>(QZ_BRV_OPUS_sub(gain_b, step), 0);
    gain_a = QZ_BRV_OPUS_add(gain_a, step);
  }
}
