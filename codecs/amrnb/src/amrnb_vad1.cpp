// Voice activity detector option 1: nine sub-band levels from a split filter bank against an
// adaptive background estimate, with pitch, tone and complex-signal indicators and a hangover,
// in the fixed-point arithmetic of TS 26.073.
#include <cstring>

#include "amrnb_enc_dtx.h"
#include "zev_vad_bands.h"

using namespace zev_bop;
using amrnb::kVadBands;
using amrnb::Vad1State;

namespace {

constexpr int kFrame = 160;
constexpr int kLookahead = 40;
constexpr Word16 kInvComplen = 3641;
constexpr Word32 kPowPitchThr = 343040;
constexpr Word32 kPowComplexThr = 15000;
constexpr Word32 kVadPowLow = 15000;
constexpr Word16 kVadThrHigh = 1260;
constexpr Word16 kVadThrLow = 720;
constexpr Word16 kVadP1 = 0;
constexpr Word16 kVadSlope = -2808;
constexpr Word16 kNoiseMax = 16000;
constexpr Word16 kNoiseInit = 150;
constexpr Word16 kCadMinStatCount = 5;
constexpr Word16 kHangNoiseThr = 100;
constexpr Word16 kBurstLenHighNoise = 4;
constexpr Word16 kHangLenHighNoise = 7;
constexpr Word16 kBurstLenLowNoise = 5;
constexpr Word16 kHangLenLowNoise = 4;
constexpr Word16 kToneThr = 21298;
constexpr Word16 kLthresh = 4;
constexpr Word16 kNthresh = 4;
constexpr Word16 kCoeff3 = 13363;
constexpr Word16 kCoeff5_1 = 21955;
constexpr Word16 kCoeff5_2 = 6390;
constexpr Word16 kCvadThreshAdaptHigh = 19660;
constexpr Word16 kCvadThreshAdaptLow = 16383;
constexpr Word16 kCvadThreshInNoise = 21298;
constexpr Word16 kCvadThreshHang = 22936;
constexpr Word16 kCvadHangLimit = 100;
constexpr Word16 kCvadHangLength = 250;
constexpr Word16 kCvadLowpowReset = 13106;
constexpr Word16 kCvadMinCorr = 13106;
constexpr Word16 kCvadAdaptSlow = 655;
constexpr Word16 kCvadAdaptFast = 2621;
constexpr Word16 kCvadAdaptReallyFast = 6553;

// The input halved in level, then a 5th-order half-band pair with decimation: out holds low
// and high band samples alternately.
void FirstFilterStage(const Word16 in[], Word16 out[], Word16 data[]) {
  Word16 data0 = data[0], data1 = data[1];
  for (int i = 0; i < kFrame / 4; i++) {
    Word16 temp0 = sub(shr(in[4 * i], 2), mult(kCoeff5_1, data0));
    Word16 temp1 = add(data0, mult(kCoeff5_1, temp0));
    Word16 temp3 = sub(shr(in[4 * i + 1], 2), mult(kCoeff5_2, data1));
    Word16 temp2 = add(data1, mult(kCoeff5_2, temp3));
    out[4 * i] = add(temp1, temp2);
    out[4 * i + 1] = sub(temp1, temp2);

    data0 = sub(shr(in[4 * i + 2], 2), mult(kCoeff5_1, temp0));
    temp1 = add(temp0, mult(kCoeff5_1, data0));
    data1 = sub(shr(in[4 * i + 3], 2), mult(kCoeff5_2, temp3));
    temp2 = add(temp3, mult(kCoeff5_2, data1));
    out[4 * i + 2] = add(temp1, temp2);
    out[4 * i + 3] = sub(temp1, temp2);
  }
  data[0] = data0;
  data[1] = data1;
}

// 5th-order half-band pair: *in0 becomes the low band, *in1 the high band.
void Filter5(Word16* in0, Word16* in1, Word16 data[]) {
  Word16 temp0 = sub(*in0, mult(kCoeff5_1, data[0]));
  const Word16 temp1 = add(data[0], mult(kCoeff5_1, temp0));
  data[0] = temp0;
  temp0 = sub(*in1, mult(kCoeff5_2, data[1]));
  const Word16 temp2 = add(data[1], mult(kCoeff5_2, temp0));
  data[1] = temp0;
  *in0 = shr(add(temp1, temp2), 1);
  *in1 = shr(sub(temp1, temp2), 1);
}

// 3rd-order half-band pair.
void Filter3(Word16* in0, Word16* in1, Word16* data) {
  const Word16 temp1 = sub(*in1, mult(kCoeff3, *data));
  const Word16 temp2 = add(*data, mult(kCoeff3, temp1));
  *data = temp1;
  *in1 = shr(sub(*in0, temp2), 1);
  *in0 = shr(add(*in0, temp2), 1);
}

// Updates the stationarity counter and the averaged levels it compares against.
void UpdateCntrl(Vad1State* st, const Word16 level[]) {
  if (st->complex_warning != 0 && st->stat_count < kCadMinStatCount) {
    st->stat_count = kCadMinStatCount;
  }
  const bool restart =
      (st->pitch & 0x6000) == 0x6000 || (st->tone & 0x7c00) == 0x7c00 || (st->vadreg & 0x7f80) == 0;
  zev_vad::UpdateStationarity(&st->stat_count, st->vadreg, st->ave_level, level, kVadBands,
                              restart);
}

// The final decision: the low-power exit, the complex hangover and the burst hangover.
Word16 HangoverAddition(Vad1State* st, Word16 noise_level, Word16 low_power) {
  Word16 burst_len = kBurstLenLowNoise, hang_len = kHangLenLowNoise;
  if (noise_level > kHangNoiseThr) {
    burst_len = kBurstLenHighNoise;
    hang_len = kHangLenHighNoise;
  }
  if (low_power != 0) {
    st->burst_count = 0;
    st->hang_count = 0;
    st->complex_hang_count = 0;
    st->complex_hang_timer = 0;
    return 0;
  }
  if (st->complex_hang_timer > kCvadHangLimit && st->complex_hang_count < kCvadHangLength) {
    st->complex_hang_count = kCvadHangLength;
  }
  if (st->complex_hang_count != 0) {
    st->burst_count = kBurstLenHighNoise;
    st->complex_hang_count = sub(st->complex_hang_count, 1);
    return 1;
  }
  if ((st->vadreg & 0x3ff0) == 0 && st->corr_hp_fast > kCvadThreshInNoise) return 1;
  if ((st->vadreg & 0x4000) != 0) {
    st->burst_count = add(st->burst_count, 1);
    if (st->burst_count >= burst_len) st->hang_count = hang_len;
    return 1;
  }
  st->burst_count = 0;
  if (st->hang_count > 0) {
    st->hang_count = sub(st->hang_count, 1);
    return 1;
  }
  return 0;
}

// Long-term estimate of the high-pass correlation.
void ComplexEstimateAdapt(Vad1State* st, Word16 low_power) {
  Word16 alpha;
  if (st->best_corr_hp < st->corr_hp_fast) {
    alpha = st->corr_hp_fast < kCvadThreshAdaptHigh ? kCvadAdaptFast : kCvadAdaptReallyFast;
  } else {
    alpha = st->corr_hp_fast < kCvadThreshAdaptHigh ? kCvadAdaptFast : kCvadAdaptSlow;
  }
  Word32 L_tmp = L_deposit_h(st->corr_hp_fast);
  L_tmp = L_msu(L_tmp, alpha, st->corr_hp_fast);
  L_tmp = L_mac(L_tmp, alpha, st->best_corr_hp);
  st->corr_hp_fast = round_h(L_tmp);
  if (st->corr_hp_fast < kCvadMinCorr) st->corr_hp_fast = kCvadMinCorr;
  if (low_power != 0) st->corr_hp_fast = kCvadMinCorr;
}

}  // namespace

Word16 QZ_BRV_AMREFR_amr_level_calculation(const Word16 data[], Word16* sub_level, Word16 count1,
                                           Word16 count2, Word16 ind_m, Word16 ind_a,
                                           Word16 scale) {
  Word32 l_temp1 = 0;
  for (int i = count1; i < count2; i++) l_temp1 = L_mac(l_temp1, 1, abs_s(data[ind_m * i + ind_a]));
  Word32 l_temp2 = L_add(l_temp1, L_shl(*sub_level, sub(16, scale)));
  *sub_level = extract_h(L_shl(l_temp1, scale));
  for (int i = 0; i < count1; i++) l_temp2 = L_mac(l_temp2, 1, abs_s(data[ind_m * i + ind_a]));
  return extract_h(L_shl(l_temp2, scale));
}

void QZ_BRV_AMREFR_amr_filter_bank(Vad1State* st, const Word16 speech[], Word16 level[]) {
  Word16 tmp_buf[kFrame];
  FirstFilterStage(speech, tmp_buf, st->a_data5[0]);
  for (int i = 0; i < kFrame / 4; i++) {
    Filter5(&tmp_buf[4 * i], &tmp_buf[4 * i + 2], st->a_data5[1]);
    Filter5(&tmp_buf[4 * i + 1], &tmp_buf[4 * i + 3], st->a_data5[2]);
  }
  for (int i = 0; i < kFrame / 8; i++) {
    Filter3(&tmp_buf[8 * i], &tmp_buf[8 * i + 4], &st->a_data3[0]);
    Filter3(&tmp_buf[8 * i + 2], &tmp_buf[8 * i + 6], &st->a_data3[1]);
    Filter3(&tmp_buf[8 * i + 3], &tmp_buf[8 * i + 7], &st->a_data3[4]);
  }
  for (int i = 0; i < kFrame / 16; i++) {
    Filter3(&tmp_buf[16 * i], &tmp_buf[16 * i + 8], &st->a_data3[2]);
    Filter3(&tmp_buf[16 * i + 4], &tmp_buf[16 * i + 12], &st->a_data3[3]);
  }
  // Band, first look-ahead sample count, sample count, stride, start, scale.
  struct Band {
    Word16 count1, count2, ind_m, ind_a, scale;
  };
  static const Band kBands[kVadBands] = {
      {kFrame / 16 - 2, kFrame / 16, 16, 0, 16},  {kFrame / 16 - 2, kFrame / 16, 16, 8, 16},
      {kFrame / 16 - 2, kFrame / 16, 16, 12, 16}, {kFrame / 16 - 2, kFrame / 16, 16, 4, 16},
      {kFrame / 8 - 4, kFrame / 8, 8, 6, 16},     {kFrame / 8 - 4, kFrame / 8, 8, 2, 16},
      {kFrame / 8 - 4, kFrame / 8, 8, 3, 16},     {kFrame / 8 - 4, kFrame / 8, 8, 7, 16},
      {kFrame / 4 - 8, kFrame / 4, 4, 1, 15},
  };
  for (int b = kVadBands - 1; b >= 0; b--) {
    const Band& band = kBands[b];
    level[b] = QZ_BRV_AMREFR_amr_level_calculation(tmp_buf, &st->sub_level[b], band.count1,
                                                   band.count2, band.ind_m, band.ind_a, band.scale);
  }
}

Word16 QZ_BRV_AMREFR_amr_complex_vad(Vad1State* st, Word16 low_power) {
  ComplexEstimateAdapt(st, low_power);
  st->complex_high = shr(st->complex_high, 1);
  st->complex_low = shr(st->complex_low, 1);
  if (low_power == 0) {
    if (st->corr_hp_fast > kCvadThreshAdaptHigh) st->complex_high |= 0x4000;
    if (st->corr_hp_fast > kCvadThreshAdaptLow) st->complex_low |= 0x4000;
  }
  if (st->corr_hp_fast > kCvadThreshHang) {
    st->complex_hang_timer = add(st->complex_hang_timer, 1);
  } else {
    st->complex_hang_timer = 0;
  }
  return ((st->complex_high & 0x7f80) == 0x7f80 || (st->complex_low & 0x7fff) == 0x7fff) ? 1 : 0;
}

void QZ_BRV_AMREFR_amr_noise_estimate_update(Vad1State* st, const Word16 level[]) {
  UpdateCntrl(st, level);
  zev_vad::Tracking speed = zev_vad::Tracking::kHeld;
  if ((st->vadreg & 0x7800) == 0 && (st->pitch & 0x7800) == 0 && st->complex_hang_count == 0) {
    speed = zev_vad::Tracking::kFast;
  } else if (st->stat_count == 0 && st->complex_hang_count == 0) {
    speed = zev_vad::Tracking::kStationary;
  }
  zev_vad::UpdateBackground(st->bckr_est, st->old_level, kVadBands, speed, kNoiseMax);
  std::memcpy(st->old_level, level, sizeof(st->old_level));
}

Word16 QZ_BRV_AMREFR_amr_vad_decision(Vad1State* st, const Word16 level[], Word32 pow_sum) {
  // Sum of the squared band SNRs.
  Word32 L_temp = 0;
  for (int i = 0; i < kVadBands; i++) {
    const Word16 exp = norm_s(st->bckr_est[i]);
    Word16 temp = div_s(shr(level[i], 1), shl(st->bckr_est[i], exp));
    temp = shl(temp, sub(exp, 5));
    L_temp = L_mac(L_temp, temp, temp);
  }
  const Word16 snr_sum = mult(extract_h(L_shl(L_temp, 6)), kInvComplen);

  L_temp = 0;
  for (int i = 0; i < kVadBands; i++) L_temp = L_add(L_temp, st->bckr_est[i]);
  const Word16 noise_level = extract_h(L_shl(L_temp, 13));
  Word16 vad_thr = add(mult(kVadSlope, sub(noise_level, kVadP1)), kVadThrHigh);
  if (vad_thr < kVadThrLow) vad_thr = kVadThrLow;

  st->vadreg = shr(st->vadreg, 1);
  if (snr_sum > vad_thr) st->vadreg |= 0x4000;
  const Word16 low_power = L_sub(pow_sum, kVadPowLow) < 0 ? 1 : 0;
  st->complex_warning = QZ_BRV_AMREFR_amr_complex_vad(st, low_power);
  QZ_BRV_AMREFR_amr_noise_estimate_update(st, level);
  st->speech_vad_decision = HangoverAddition(st, noise_level, low_power);
  return st->speech_vad_decision;
}

Word16 QZ_BRV_AMREFR_amr_vad1(Vad1State* st, const Word16 speech[]) {
  Word32 pow_sum = 0;
  for (int i = 0; i < kFrame; i++) {
    pow_sum = L_mac(pow_sum, speech[i - kLookahead], speech[i - kLookahead]);
  }
  if (L_sub(pow_sum, kPowPitchThr) < 0) st->pitch = static_cast<Word16>(st->pitch & 0x3fff);
  if (L_sub(pow_sum, kPowComplexThr) < 0) {
    st->complex_low = static_cast<Word16>(st->complex_low & 0x3fff);
  }
  Word16 level[kVadBands];
  QZ_BRV_AMREFR_amr_filter_bank(st, speech, level);
  return QZ_BRV_AMREFR_amr_vad_decision(st, level, pow_sum);
}

bool amrnb::Vad1ToneAtLag(Word32 t0, Word32 t1) {
  const Word16 temp = round_h(t1);
  return temp > 0 && L_msu(t0, temp, kToneThr) > 0;
}

void QZ_BRV_AMREFR_amr_vad_tone_detection(Vad1State* st, Word32 t0, Word32 t1) {
  if (amrnb::Vad1ToneAtLag(t0, t1)) st->tone |= 0x4000;
}

void QZ_BRV_AMREFR_amr_vad_tone_detection_update(Vad1State* st, Word16 one_lag_per_frame) {
  st->tone = shr(st->tone, 1);
  if (one_lag_per_frame != 0) {
    st->tone = shr(st->tone, 1);
    st->tone |= 0x2000;
  }
}

void QZ_BRV_AMREFR_amr_vad_pitch_detection(Vad1State* st, const Word16 T_op[]) {
  Word16 lagcount = 0;
  for (int i = 0; i < 2; i++) {
    if (abs_s(sub(st->oldlag, T_op[i])) < kLthresh) lagcount++;
    st->oldlag = T_op[i];
  }
  st->pitch = shr(st->pitch, 1);
  if (add(st->oldlag_count, lagcount) >= kNthresh) st->pitch |= 0x4000;
  st->oldlag_count = lagcount;
}

void QZ_BRV_AMREFR_vad1_reset(Vad1State* st) {
  const int16_t type = st->vadType;
  std::memset(st, 0, sizeof(*st));
  st->vadType = type;
  for (int i = 0; i < kVadBands; i++) {
    st->bckr_est[i] = kNoiseInit;
    st->ave_level[i] = kNoiseInit;
    st->old_level[i] = kNoiseInit;
  }
  st->best_corr_hp = kCvadLowpowReset;
  st->corr_hp_fast = kCvadLowpowReset;
}

void QZ_BRV_AMREFR_amr_vad1_reset(Vad1State* st) {
  QZ_BRV_AMREFR_vad1_reset(st);
  st->vadType = 0;
}

Word16 QZ_BRV_AMREFR_amr_hp_max(const Word32 corr[], const Word16 scal_sig[], Word16 L_frame,
                                Word16 lag_max, Word16 lag_min) {
  // Largest second difference of the correlation over the lags.
  Word32 max = kMin32;
  for (int i = lag_max - 1; i > lag_min; i--) {
    const Word32 t0 = L_abs(L_sub(L_sub(L_shl(corr[-i], 1), corr[-i - 1]), corr[-i + 1]));
    if (t0 >= max) max = t0;
  }
  // Against the same difference of the signal's own correlation at lags 0 and 1.
  Word32 t0 = 0, t1 = 0;
  for (int i = 0; i < L_frame; i++) {
    t0 = L_mac(t0, scal_sig[i], scal_sig[i]);
    t1 = L_mac(t1, scal_sig[i], scal_sig[i - 1]);
  }
  t0 = L_abs(L_sub(L_shl(t0, 1), L_shl(t1, 1)));
  const Word16 shift1 = sub(norm_l(max), 1);
  const Word16 max16 = extract_h(L_shl(max, shift1));
  const Word16 shift2 = norm_l(t0);
  const Word16 t016 = extract_h(L_shl(t0, shift2));
  const Word16 cor_max = t016 != 0 ? div_s(max16, t016) : 0;
  const Word16 shift = sub(shift1, shift2);
  return shift >= 0 ? shr(cor_max, shift) : shl(cor_max, negate(shift));
}
