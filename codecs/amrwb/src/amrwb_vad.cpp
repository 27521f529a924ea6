// Voice activity detection of the wideband encoder: a filter bank of 12 bands over the 256 new
// samples of a frame, the band SNRs against a background estimate, an adaptive threshold,
// hangover and the tone flags fed by the open-loop pitch analysis.
#include <algorithm>

#include "amrwb_dsp.h"
#include "amrwb_enc_search.h"
#include "amrwb_op.h"
#include "zev_vad_bands.h"

using namespace amrwb;

namespace {

constexpr int kFrameLen = 256;
constexpr int kBands = 12;
constexpr Word16 kUnirShift = 7;
constexpr Word16 kToneThr = 21298;  // 0.65 in Q15
constexpr Word32 kPowToneThr = 686080;
constexpr Word32 kVadPowLow = 30000;
constexpr Word16 kNoiseMax = 20000;
constexpr Word16 kNoP1 = 31744;
constexpr Word16 kNoSlope = 1509;
constexpr Word16 kThrHigh = 768;
constexpr Word16 kSpP1 = 22527;
constexpr Word16 kSpSlope = -1339;
constexpr Word16 kSpChMin = -96;
constexpr Word16 kSpChMax = 96;
constexpr Word16 kThrMin = 204;
constexpr Word16 kMinSpeechSnr = 4096;
constexpr Word16 kHangSlope = -1110;
constexpr Word16 kHangP1 = 217;
constexpr Word16 kHangHigh = 12;
constexpr Word16 kHangLow = 2;
constexpr Word16 kBurstSlope = 297;
constexpr Word16 kBurstP1 = 768;
constexpr Word16 kBurstHigh = 8;
constexpr Word16 kSpActivityCount = 25;
constexpr Word16 kSpEstCount = 80;
constexpr Word16 kMinSpeechLevel1 = 129;
constexpr Word16 kMinSpeechLevel2 = 410;
constexpr Word16 kAlphaSp = 4915;  // the same for the rise and the fall of the speech level
constexpr Word16 kCoeff5_1 = 21955;
constexpr Word16 kCoeff5_2 = 6390;
constexpr Word16 kCoeff3 = 13363;

// The fifth-order split stage: two first-order all-pass sections whose sum and difference are
// the low and the high band. Both sections run side by side in the two lanes of a pair.
inline void Filter5(Word16* in0, Word16* in1, Word16* data) {
  const Word16 t0 = sub(*in0, mult(kCoeff5_1, data[0]));
  const Word16 t1 = add(data[0], mult(kCoeff5_1, t0));
  data[0] = t0;
  const Word16 u0 = sub(*in1, mult(kCoeff5_2, data[1]));
  const Word16 t2 = add(data[1], mult(kCoeff5_2, u0));
  data[1] = u0;
  *in0 = extract_h(L_shl(L_add(t1, t2), 15));
  *in1 = extract_h(L_shl(L_sub(t1, t2), 15));
}

// Sum of non-negative L_mult terms: saturation, once reached, holds to the end.
Word32 FramePower(const Word16* x, int n) {
  int64_t s = 0;
  for (int i = 0; i < n; ++i) s += L_mult(x[i], x[i]);
  return static_cast<Word32>(std::min<int64_t>(s, INT32_MAX));
}

}  // namespace

extern "C" {

void QZ_BRV_AMRWB_wb_vad_tone_detection(QZ_BRV_AMRWB_VadState* st, int16_t p_gain) {
  // One flag per open-loop estimate, the newest in bit 14.
  st->tone_flag = shr(st->tone_flag, 1);
  if (sub(p_gain, kToneThr) > 0) st->tone_flag = static_cast<Word16>(st->tone_flag | 0x4000);
}

void QZ_BRV_AMRWB_filter3(int16_t* in0, int16_t* in1, int16_t* data) {
  const Word16 t1 = sub(*in1, mult(kCoeff3, *data));
  const Word16 t2 = add(*data, mult(kCoeff3, t1));
  *data = t1;
  *in1 = extract_h(L_shl(L_sub(*in0, t2), 15));
  *in0 = extract_h(L_shl(L_add(*in0, t2), 15));
}

int16_t QZ_BRV_AMRWB_level_calculation(const int16_t* data, int16_t* sub_level, int16_t count1,
                                       int16_t count2, int16_t ind_m, int16_t ind_a,
                                       int16_t scale) {
  // The samples after count1 are the look-ahead: their sum is kept for the next frame.
  Word32 l1 = 0;
  for (int i = count1; i < count2; ++i) l1 = L_mac(l1, 1, abs_s(data[ind_m * i + ind_a]));
  Word32 l2 = L_add(l1, L_shl(*sub_level, sub(16, scale)));
  *sub_level = extract_h(L_shl(l1, scale));
  for (int i = 0; i < count1; ++i) l2 = L_mac(l2, 1, abs_s(data[ind_m * i + ind_a]));
  return extract_h(L_shl(l2, scale));
}

void QZ_BRV_AMRWB_filter_bank(QZ_BRV_AMRWB_VadState* st, const int16_t* in, int16_t* level) {
  Word16 b[kFrameLen];
  for (int i = 0; i < kFrameLen; ++i) b[i] = shr(in[i], 1);  // headroom for the stages

  for (int i = 0; i < kFrameLen / 2; ++i) Filter5(&b[2 * i], &b[2 * i + 1], st->a_data5[0]);
  for (int i = 0; i < kFrameLen / 4; ++i) {
    Filter5(&b[4 * i], &b[4 * i + 2], st->a_data5[1]);
    Filter5(&b[4 * i + 1], &b[4 * i + 3], st->a_data5[2]);
  }
  for (int i = 0; i < kFrameLen / 8; ++i) {
    Filter5(&b[8 * i], &b[8 * i + 4], st->a_data5[3]);
    Filter5(&b[8 * i + 2], &b[8 * i + 6], st->a_data5[4]);
    QZ_BRV_AMRWB_filter3(&b[8 * i + 3], &b[8 * i + 7], &st->a_data3[0]);
  }
  for (int i = 0; i < kFrameLen / 16; ++i) {
    QZ_BRV_AMRWB_filter3(&b[16 * i], &b[16 * i + 8], &st->a_data3[1]);
    QZ_BRV_AMRWB_filter3(&b[16 * i + 4], &b[16 * i + 12], &st->a_data3[2]);
    QZ_BRV_AMRWB_filter3(&b[16 * i + 6], &b[16 * i + 14], &st->a_data3[3]);
  }
  for (int i = 0; i < kFrameLen / 32; ++i) {
    QZ_BRV_AMRWB_filter3(&b[32 * i], &b[32 * i + 16], &st->a_data3[4]);
    QZ_BRV_AMRWB_filter3(&b[32 * i + 8], &b[32 * i + 24], &st->a_data3[5]);
  }

  // Band, decimation step, first sample, scale: 4800-6400 Hz down to 0-200 Hz.
  struct Band {
    int16_t step, first, scale;
  };
  static constexpr Band kBandsAt[kBands] = {{32, 0, 17},  {32, 16, 17}, {32, 24, 17}, {32, 8, 17},
                                            {16, 12, 16}, {16, 4, 16},  {16, 6, 16},  {16, 14, 16},
                                            {8, 2, 15},   {8, 3, 15},   {8, 7, 15},   {4, 1, 14}};
  for (int k = kBands - 1; k >= 0; --k) {
    const Band& bd = kBandsAt[k];
    const int16_t count2 = static_cast<int16_t>(kFrameLen / bd.step);
    const int16_t count1 = static_cast<int16_t>(count2 - (count2 * 3) / 4);
    level[k] = QZ_BRV_AMRWB_level_calculation(b, &st->sub_level[k], count1, count2, bd.step,
                                              bd.first, bd.scale);
  }
}

void QZ_BRV_AMRWB_update_cntrl(QZ_BRV_AMRWB_VadState* st, const int16_t* level) {
  // A tone for a while, or eight frames without speech, restart the count.
  const bool restart = (st->tone_flag & 0x7c00) == 0x7c00 || (st->vadreg & 0x7f80) == 0;
  zev_vad::UpdateStationarity(&st->stat_count, st->vadreg, st->ave_level, level, kBands, restart);
}

void QZ_BRV_AMRWB_noise_estimate_update(QZ_BRV_AMRWB_VadState* st, const int16_t* level) {
  QZ_BRV_AMRWB_update_cntrl(st, level);

  zev_vad::Tracking speed = zev_vad::Tracking::kFast;
  if ((st->vadreg & 0x7800) != 0)
    speed = st->stat_count == 0 ? zev_vad::Tracking::kStationary : zev_vad::Tracking::kHeld;
  zev_vad::UpdateBackground(st->bckr_est, st->old_level, kBands, speed, kNoiseMax);
  std::copy(level, level + kBands, st->old_level);
}

int16_t QZ_BRV_AMRWB_hangover_addition(QZ_BRV_AMRWB_VadState* st, int16_t low_power,
                                       int16_t hang_len, int16_t burst_len) {
  if (low_power != 0) {
    st->burst_count = 0;
    st->hang_count = 0;
    return 0;
  }
  if ((st->vadreg & 0x4000) != 0) {
    st->burst_count = add(st->burst_count, 1);
    if (sub(st->burst_count, burst_len) >= 0) st->hang_count = hang_len;
    return 1;
  }
  st->burst_count = 0;
  if (st->hang_count > 0) {
    st->hang_count = sub(st->hang_count, 1);
    return 1;
  }
  return 0;
}

int16_t QZ_BRV_AMRWB_vad_decision(QZ_BRV_AMRWB_VadState* st, const int16_t* level,
                                  int32_t pow_sum) {
  // Sum of the squared band SNRs.
  Word32 snr_sum = 0;
  for (int i = 0; i < kBands; ++i) {
    const Word16 exp = norm_s(st->bckr_est[i]);
    Word16 temp = div_s(shr(level[i], 1), shl(st->bckr_est[i], exp));
    temp = shl(temp, sub(exp, kUnirShift - 1));
    snr_sum = L_mac(snr_sum, temp, temp);
  }

  // Average background level, the lowest band ignored.
  Word32 sum = 0;
  for (int i = 1; i < kBands; ++i) sum = L_add(sum, st->bckr_est[i]);
  const Word16 noise_level = extract_h(L_shl(sum, 12));

  // The speech level stays at least MIN_SPEECH_SNR above the noise; the margin above that
  // floor sets the speech term of the threshold.
  const Word16 floor = shl(mult(noise_level, kMinSpeechSnr), 3);
  if (sub(st->speech_level, floor) < 0) st->speech_level = floor;
  const Word16 ilog2_noise = ilog2(noise_level);
  const Word16 ilog2_speech = ilog2(sub(st->speech_level, floor));

  const Word16 noise_term = add(mult(kNoSlope, sub(ilog2_noise, kNoP1)), kThrHigh);
  Word16 speech_term = add(kSpChMin, mult(kSpSlope, sub(ilog2_speech, kSpP1)));
  speech_term = std::clamp(speech_term, kSpChMin, kSpChMax);
  Word16 vad_thr = add(noise_term, speech_term);
  if (sub(vad_thr, kThrMin) < 0) vad_thr = kThrMin;

  st->vadreg = shr(st->vadreg, 1);
  if (L_sub(snr_sum, L_mult(vad_thr, 512 * kBands)) > 0)
    st->vadreg = static_cast<Word16>(st->vadreg | 0x4000);
  const Word16 low_power = L_sub(pow_sum, kVadPowLow) < 0 ? 1 : 0;

  QZ_BRV_AMRWB_noise_estimate_update(st, level);

  Word16 hang_len = add(mult(kHangSlope, sub(vad_thr, kHangP1)), kHangHigh);
  if (sub(hang_len, kHangLow) < 0) hang_len = kHangLow;
  const Word16 burst_len = add(mult(kBurstSlope, sub(vad_thr, kBurstP1)), kBurstHigh);
  return QZ_BRV_AMRWB_hangover_addition(st, low_power, hang_len, burst_len);
}

void QZ_BRV_AMRWB_Estimate_Speech(QZ_BRV_AMRWB_VadState* st, int16_t in_level) {
  // Restart when the required activity can no longer be reached within the window.
  if (sub(sub(st->sp_est_cnt, st->sp_max_cnt), kSpEstCount - kSpActivityCount) > 0) {
    st->sp_est_cnt = 0;
    st->sp_max = 0;
    st->sp_max_cnt = 0;
  }
  st->sp_est_cnt = add(st->sp_est_cnt, 1);

  if (((st->vadreg & 0x4000) != 0 || sub(in_level, st->speech_level) > 0) &&
      sub(in_level, kMinSpeechLevel1) > 0) {
    if (sub(in_level, st->sp_max) > 0) st->sp_max = in_level;
    st->sp_max_cnt = add(st->sp_max_cnt, 1);
    if (sub(st->sp_max_cnt, kSpActivityCount) >= 0) {
      const Word16 tmp = shr(st->sp_max, 1);  // the "average" speech level
      if (sub(tmp, kMinSpeechLevel2) > 0)
        st->speech_level = add(st->speech_level, mult_r(kAlphaSp, sub(tmp, st->speech_level)));
      st->sp_max = 0;
      st->sp_max_cnt = 0;
      st->sp_est_cnt = 0;
    }
  }
}

int16_t QZ_BRV_AMRWB_wb_vad(QZ_BRV_AMRWB_VadState* st, const int16_t* in_buf) {
  const Word32 power = FramePower(in_buf, kFrameLen);
  const Word32 pow_sum = L_add(power, st->prev_pow_sum);
  st->prev_pow_sum = power;
  // Too little power for the tone flags of the last frames to count.
  if (L_sub(pow_sum, kPowToneThr) < 0) st->tone_flag = static_cast<Word16>(st->tone_flag & 0x1fff);

  Word16 level[kBands];
  QZ_BRV_AMRWB_filter_bank(st, in_buf, level);
  const Word16 flag = QZ_BRV_AMRWB_vad_decision(st, level, pow_sum);

  Word32 sum = 0;
  for (int i = 1; i < kBands; ++i) sum = L_add(sum, level[i]);  // lowest band ignored
  QZ_BRV_AMRWB_Estimate_Speech(st, extract_h(L_shl(sum, 12)));
  return flag;
}

}  // extern "C"
