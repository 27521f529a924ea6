// Band-level kernels shared by the energy-based voice activity detectors of the narrowband and
// wideband AMR codecs: the stationarity measure against the averaged levels, the averaging
// itself and the background noise update. Built from the basic operators, so each detector
// stays bit-exact; the detectors choose the band count, the speeds and the limits.
#ifndef ZEV_VAD_BANDS_H
#define ZEV_VAD_BANDS_H

#include "zev_basic_op.h"

namespace zev_vad {

using zev_bop::Word16;

// Sum over the bands of 64 x (larger / smaller) of each level and its average, both held at
// least at thr_level; saturating.
inline Word16 StationarityRatio(const Word16* level, const Word16* ave_level, int bands,
                                Word16 thr_level) {
  using namespace zev_bop;
  Word16 stat_rat = 0;
  for (int i = 0; i < bands; ++i) {
    Word16 num = level[i], denom = ave_level[i];
    if (level[i] <= ave_level[i]) {
      num = ave_level[i];
      denom = level[i];
    }
    if (num < thr_level) num = thr_level;
    if (denom < thr_level) denom = thr_level;
    const Word16 exp = norm_s(denom);
    denom = shl(denom, exp);
    const Word16 temp = div_s(shr(num, 1), denom);
    stat_rat = add(stat_rat, shr(temp, sub(8, exp)));
  }
  return stat_rat;
}

// ave_level += alpha x (level - ave_level), per band.
inline void AverageLevels(Word16* ave_level, const Word16* level, int bands, Word16 alpha) {
  using namespace zev_bop;
  for (int i = 0; i < bands; ++i)
    ave_level[i] = add(ave_level[i], mult_r(alpha, sub(level[i], ave_level[i])));
}

// The stationarity counter and the averages it compares against: a restart (the caller's
// conditions: a tone for a while, eight frames without speech) or a ratio above 1000 sets the
// counter to 20, a speech frame (bit 14 of vadreg) counts it down; the averages then follow
// the levels at once after a restart, slowly in speech and at half speed otherwise.
inline void UpdateStationarity(Word16* stat_count, Word16 vadreg, Word16* ave_level,
                               const Word16* level, int bands, bool restart) {
  using namespace zev_bop;
  constexpr Word16 kStatCount = 20, kStatThrLevel = 184, kStatThr = 1000;
  constexpr Word16 kAlpha4 = 3276, kAlpha5 = 16383;
  if (restart || StationarityRatio(level, ave_level, bands, kStatThrLevel) > kStatThr) {
    *stat_count = kStatCount;
  } else if ((vadreg & 0x4000) != 0 && *stat_count != 0) {
    *stat_count = sub(*stat_count, 1);
  }
  Word16 alpha = kAlpha4;
  if (*stat_count == kStatCount) {
    alpha = 32767;
  } else if ((vadreg & 0x4000) == 0) {
    alpha = kAlpha5;
  }
  AverageLevels(ave_level, level, bands, alpha);
}

// How fast the background estimate follows: no speech lately, stationary speech-like input,
// or held (it then only falls).
enum class Tracking { kFast, kStationary, kHeld };

// The background estimate follows the previous frame's levels (down by 2 more, up by 2 more
// unless held) within 40..noise_max.
inline void UpdateBackground(Word16* bckr_est, const Word16* old_level, int bands, Tracking speed,
                             Word16 noise_max) {
  using namespace zev_bop;
  constexpr Word16 kNoiseMin = 40;
  Word16 alpha_up = 1638, alpha_down = 2097, bckr_add = 2;
  if (speed == Tracking::kStationary) {
    alpha_up = 491;
    alpha_down = 1867;
  } else if (speed == Tracking::kHeld) {
    alpha_up = 0;
    alpha_down = 1638;
    bckr_add = 0;
  }
  for (int i = 0; i < bands; ++i) {
    const Word16 temp = sub(old_level[i], bckr_est[i]);
    if (temp < 0) {
      const Word16 est = add(-2, add(bckr_est[i], mult_r(alpha_down, temp)));
      bckr_est[i] = est < kNoiseMin ? kNoiseMin : est;
    } else {
      const Word16 est = add(bckr_add, add(bckr_est[i], mult_r(alpha_up, temp)));
      bckr_est[i] = est > noise_max ? noise_max : est;
    }
  }
}

}  // namespace zev_vad

#endif  // ZEV_VAD_BANDS_H
