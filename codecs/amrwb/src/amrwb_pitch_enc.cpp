// How the encoder drives its pitch analysis in a frame: the open-loop estimates with their
// median smoothing and adaptive neighbourhood weighting, the closed-loop search range of each
// subframe, the lag parameter written for it and the pitch gain under the clipping decision.
#include "amrwb_dsp.h"
#include "amrwb_op.h"

namespace amrwb {
namespace {

constexpr Word16 kPitMin = 34;
constexpr Word16 kPitMax = 231;
constexpr Word16 kPitFr2 = 128;         // quarter resolution below (modes 2..8)
constexpr Word16 kPitFr1_9 = 160;       // integer resolution from here on (modes 2..8)
constexpr Word16 kPitFr1_8 = 92;        // integer resolution from here on (modes 0 and 1)
constexpr Word16 kStrongGain = 19661;   // 0.6 in Q15: the lag joins the median history
constexpr Word16 kWeightDecay = 29491;  // 0.9 in Q15
constexpr Word16 kWeightOn = 26214;     // 0.8 in Q15
constexpr Word16 kGpClip = 15565;       // 0.95 in Q14: pitch gain limit while clipping

// Modes 0 and 1 code their lags with half-sample resolution at most and fewer bits.
inline bool LowRate(Word16 mode) { return mode <= 1; }

}  // namespace
}  // namespace amrwb

using namespace amrwb;

extern "C" {

int16_t QZ_BRV_AMRWB_ol_lag(QZ_BRV_AMRWB_EncState* st, const int16_t* wsp, int16_t L_frame) {
  const Word16 lag = QZ_BRV_AMRWB_Pitch_med_ol(wsp, L_frame, st->old_T0_med, &st->ol_gain,
                                               &st->hp_wsp_mem, st->old_hp_wsp, st->ol_wght_flg);
  if (sub(st->ol_gain, kStrongGain) > 0) {
    st->old_T0_med = QZ_BRV_AMRWB_Med_olag(lag, st->old_ol_lag);
    st->ada_w = 32767;
  } else {
    st->ada_w = mult(st->ada_w, kWeightDecay);
  }
  st->ol_wght_flg = st->ada_w >= kWeightOn ? 1 : 0;
  QZ_BRV_AMRWB_wb_vad_tone_detection(&st->vadSt, st->ol_gain);
  return static_cast<int16_t>(lag * 2);
}

void QZ_BRV_AMRWB_ol_pitch(QZ_BRV_AMRWB_EncState* st, const int16_t* wsp, int16_t mode,
                           QZ_BRV_AMRWB_LagTrack* track) {
  if (mode == 0) {
    track->T_op = QZ_BRV_AMRWB_ol_lag(st, wsp, 128);
    track->T_op2 = track->T_op;
    return;
  }
  track->T_op = QZ_BRV_AMRWB_ol_lag(st, wsp, 64);
  track->T_op2 = QZ_BRV_AMRWB_ol_lag(st, wsp + 64, 64);
}

void QZ_BRV_AMRWB_pitch_range(int16_t T, int16_t* T0_min, int16_t* T0_max) {
  Word16 lo = static_cast<Word16>(T - 8);
  if (lo < kPitMin) lo = kPitMin;
  Word16 hi = static_cast<Word16>(lo + 15);
  if (hi > kPitMax) {
    hi = kPitMax;
    lo = static_cast<Word16>(kPitMax - 15);
  }
  *T0_min = lo;
  *T0_max = hi;
}

int16_t QZ_BRV_AMRWB_pit_flag(int16_t mode, int16_t i_subfr) {
  return (i_subfr == 128 && mode != 0) ? 0 : i_subfr;
}

int16_t QZ_BRV_AMRWB_lag_bits(int16_t mode, int16_t pit_flag) {
  if (LowRate(mode)) return pit_flag == 0 ? 8 : 5;
  return pit_flag == 0 ? 9 : 6;
}

int16_t QZ_BRV_AMRWB_lag_index(int16_t mode, int16_t pit_flag, int16_t T0, int16_t T0_frac,
                               int16_t T0_min) {
  if (LowRate(mode)) {
    if (pit_flag != 0) return static_cast<int16_t>(2 * (T0 - T0_min) + (T0_frac >> 1));
    if (T0 < kPitFr1_8) return static_cast<int16_t>(2 * T0 + (T0_frac >> 1) - 2 * kPitMin);
    return static_cast<int16_t>(T0 - kPitFr1_8 + 2 * (kPitFr1_8 - kPitMin));
  }
  if (pit_flag != 0) return static_cast<int16_t>(4 * (T0 - T0_min) + T0_frac);
  if (T0 < kPitFr2) return static_cast<int16_t>(4 * T0 + T0_frac - 4 * kPitMin);
  if (T0 < kPitFr1_9) {
    return static_cast<int16_t>(2 * T0 + (T0_frac >> 1) - 2 * kPitFr2 + 4 * (kPitFr2 - kPitMin));
  }
  return static_cast<int16_t>(T0 - kPitFr1_9 + 4 * (kPitFr2 - kPitMin) + 2 * (kPitFr1_9 - kPitFr2));
}

int16_t QZ_BRV_AMRWB_closed_loop_lag(const int16_t* exc, const int16_t* xn, const int16_t* h,
                                     int16_t mode, int16_t i_subfr, QZ_BRV_AMRWB_LagTrack* track,
                                     int16_t* T0, int16_t* T0_frac) {
  const Word16 pit_flag = QZ_BRV_AMRWB_pit_flag(mode, i_subfr);
  if (pit_flag == 0) {
    QZ_BRV_AMRWB_pitch_range(i_subfr == 0 ? track->T_op : track->T_op2, &track->T0_min,
                             &track->T0_max);
  }
  const Word16 fr2 = LowRate(mode) ? kPitMin : kPitFr2;
  const Word16 fr1 = LowRate(mode) ? kPitFr1_8 : kPitFr1_9;
  *T0 =
      QZ_BRV_AMRWB_Pitch_fr4(exc, xn, h, track->T0_min, track->T0_max, T0_frac, pit_flag, fr2, fr1);
  const Word16 index = QZ_BRV_AMRWB_lag_index(mode, pit_flag, *T0, *T0_frac, track->T0_min);
  // The following subframes search around the lag just found.
  if (pit_flag == 0) QZ_BRV_AMRWB_pitch_range(*T0, &track->T0_min, &track->T0_max);
  return index;
}

int16_t QZ_BRV_AMRWB_G_pitch_clip(const int16_t* xn, const int16_t* y1, int16_t* g_coeff,
                                  int16_t clip) {
  const Word16 gain = QZ_BRV_AMRWB_G_pitch(xn, y1, g_coeff);
  return (clip != 0 && gain > kGpClip) ? kGpClip : gain;
}

}  // extern "C"
