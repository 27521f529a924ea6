// Open-loop pitch lag of the weighted speech decimated to 6.4 kHz (lags 18..115), with the
// weighting towards short lags and towards the smoothed lag, and the normalised correlation
// at the chosen lag on the high-passed weighted speech.
#include "amrwb_dsp.h"
#include "amrwb_ol_gain.h"
#include "amrwb_op.h"
#include "amrwb_tables.h"

namespace amrwb {
namespace {

constexpr int kLagMax = 115;
constexpr int kLagMin = 18;
constexpr int kBlockLagMin = 20;  // lags 115..20 in six blocks of 16

// Weights a correlation (Q0 x Q15). Lags of the blocks split it with a rounding halving of
// the low part, which differs from L_Extract only for the odd sum of a saturated correlation.
inline Word32 WeightBlock(Word32 R, Word16 w) {
  const Word16 hi = static_cast<Word16>(R >> 16);
  const Word16 lo =
      static_cast<Word16>(((static_cast<int64_t>(R) + 1) >> 1) - static_cast<int32_t>(hi) * 32768);
  return Mpy_32_16(hi, lo, w);
}

inline Word32 WeightTruncating(Word32 R, Word16 w) {
  Word16 hi, lo;
  L_Extract(R, &hi, &lo);
  return Mpy_32_16(hi, lo, w);
}

// Four partial sums of x[j] y[j] (sample j to sum (j / 4) mod 4) over n samples.
void Partial4(const Word16* x, const Word16* y, int n, Word32 s[4]) {
  s[0] = s[1] = s[2] = s[3] = 0;
  for (int j = 0; j < n; ++j) s[(j >> 2) & 3] = L_mac(s[(j >> 2) & 3], x[j], y[j]);
}

// (s0 + s2 + first) + (s1 + s3), saturating.
Word32 Combine4(const Word32 s[4], Word32 first) {
  return L_add(L_add(L_add(s[0], s[2]), first), L_add(s[1], s[3]));
}

}  // namespace
}  // namespace amrwb

using namespace amrwb;

extern "C" {

int16_t QZ_BRV_AMRWB_Pitch_med_ol(const int16_t* wsp, int16_t L_frame, int16_t L_0, int16_t* gain,
                                  QZ_BRV_AMRWB_HpWspMem* hp_wsp_mem, int16_t* old_hp_wsp,
                                  int16_t wght_flg) {
  const bool neighbourhood = L_0 > 0 && wght_flg > 0;
  Word32 max = kMin32;
  Word16 Tm = kLagMax;
  // Lags from the largest down: a lag takes the place of the best when not below it, so the
  // smallest of equal values wins.
  for (int i = kLagMax; i >= kBlockLagMin; --i) {
    Word32 R = 0;
    for (int j = 0; j < L_frame; ++j) R = L_mac(R, wsp[j], wsp[j - i]);
    // corrweight_blk stores the runs of each block reversed: entry 83 + i of corrweight.
    const int b = (kLagMax - i) / 16, k = (kLagMax - i) % 16;
    R = WeightBlock(R, QZ_BRV_AMRWB_corrweight_blk[183 - 16 * b + k]);
    if (neighbourhood) R = WeightBlock(R, QZ_BRV_AMRWB_corrweight[98 + i - L_0]);
    if (L_sub(R, max) >= 0) max = R, Tm = static_cast<Word16>(i);
  }
  for (int i = kBlockLagMin - 1; i >= kLagMin; --i) {
    Word32 s[4];
    Partial4(wsp, wsp - i, L_frame, s);
    Word32 R = Combine4(s, 0);
    R = WeightTruncating(R, QZ_BRV_AMRWB_corrweight[83 + i]);
    if (neighbourhood) R = WeightTruncating(R, QZ_BRV_AMRWB_corrweight[98 + i - L_0]);
    if (L_sub(R, max) >= 0) max = R, Tm = static_cast<Word16>(i);
  }

  // Normalised correlation at Tm on the high-passed signal.
  QZ_BRV_AMRWB_Hp_wsp(wsp, old_hp_wsp + kLagMax, L_frame, hp_wsp_mem);
  const Word16* h = old_hp_wsp + kLagMax;
  Word32 s[4];
  Partial4(h, h - Tm, L_frame, s);
  const Word32 R0 = Combine4(s, 0);
  Partial4(h - Tm, h - Tm, L_frame, s);
  const Word32 R1 = Combine4(s, 1);
  Partial4(h, h, L_frame, s);
  const Word32 R2 = Combine4(s, 1);

#ifdef AMRWB_VOENC_OL_GAIN_ROUNDING
  // Test builds only: vo-amrwbenc's rounding, which turns a correlation that rounds to 1.0 (a
  // steady tone) into -32768, a weak estimate.
  *gain = OlNormCorr(R0, R1, R2, WrappingRound);
#else
  *gain = OlNormCorr(R0, R1, R2, round_h);
#endif

  for (int i = 0; i < kLagMax; ++i) old_hp_wsp[i] = old_hp_wsp[i + L_frame];
  return Tm;
}

}  // extern "C"
