// Resampling, high-band filters and excitation post-processing of the synthesis: the 12.8 to
// 16 kHz oversampler, the 6-7 kHz band-pass and 7 kHz low-pass, the de-emphasis, the adaptive
// gain control and the phase dispersion of the fixed-codebook vector.
#include <algorithm>

#include "amrwb_dsp.h"
#include "amrwb_op.h"
#include "amrwb_tables.h"

namespace amrwb {
namespace {

constexpr int kSubfr = 64;
constexpr int kSubfr16k = 80;
constexpr int kUpMem = 24;
constexpr int kHfMem = 30;

// 31-tap FIR over 80 samples in place; the memory holds the last 30 filter inputs.
void Fir31(int16_t* signal, int16_t* mem, const int16_t* h, Word16 in_shift) {
  Word16 x[kHfMem + kSubfr16k];
  for (int i = 0; i < kHfMem; ++i) x[i] = mem[i];
  for (int i = 0; i < kSubfr16k; ++i) x[kHfMem + i] = shr(signal[i], in_shift);
  if (2 * TapSum(h, kHfMem + 1, 1) * MaxAbs(x, kHfMem + kSubfr16k) < kNoSaturation) {
    for (int i = 0; i < kSubfr16k; ++i) {
      int32_t L = 0;
      for (int j = 0; j <= kHfMem; ++j) L += x[i + j] * h[j];
      signal[i] = static_cast<Word16>((2 * int64_t{L} + 0x8000) >> 16);
    }
    for (int i = 0; i < kHfMem; ++i) mem[i] = x[kSubfr16k + i];
    return;
  }
  for (int i = 0; i < kSubfr16k; ++i) {
    Word32 L = 0;
    for (int j = 0; j <= kHfMem; ++j) L = L_mac(L, x[i + j], h[j]);
    signal[i] = round_h(L);
  }
  for (int i = 0; i < kHfMem; ++i) mem[i] = x[kSubfr16k + i];
}

void Dispersion(Word16 gain_code, Word16 gain_pit, Word16* code, Word16 level, Word16* disp_mem) {
  Word16* prev_state = &disp_mem[0];
  Word16* prev_gain_code = &disp_mem[1];
  Word16* gp = &disp_mem[2];  // the last six pitch gains, newest first
  Word16 state = gain_pit < 9830 ? 0 : (gain_pit < 14746 ? 1 : 2);
  for (int i = 5; i > 0; --i) gp[i] = gp[i - 1];
  gp[0] = gain_pit;
  if (sub(sub(gain_code, *prev_gain_code), shl(*prev_gain_code, 1)) > 0) {  // onset
    if (state < 2) state = add(state, 1);
  } else {
    int low = 0;
    for (int i = 0; i < 6; ++i) low += gp[i] < 9830 ? 1 : 0;
    if (low > 2) state = 0;
    if (sub(state, *prev_state) > 1) state = sub(state, 1);
  }
  *prev_gain_code = gain_code;
  *prev_state = state;
  state = add(state, level);
  if (state >= 2) return;
  const int16_t* imp = state == 0 ? QZ_BRV_AMRWB_ph_imp_low : QZ_BRV_AMRWB_ph_imp_mid;
  Word16 code2[2 * kSubfr] = {};
  for (int i = 0; i < kSubfr; ++i) {
    if (code[i] == 0) continue;  // adds nothing
    for (int n = 0; n < kSubfr; ++n) code2[i + n] = add(code2[i + n], mult_r(code[i], imp[n]));
  }
  for (int i = 0; i < kSubfr; ++i) code[i] = add(code2[i], code2[i + kSubfr]);
}

}  // namespace
}  // namespace amrwb

using namespace amrwb;

extern "C" {

void QZ_BRV_AMRWB_Oversamp_16k(const int16_t* in, int16_t* out, int16_t* mem) {
  Word16 buf[kUpMem + kSubfr];
  for (int i = 0; i < kUpMem; ++i) buf[i] = mem[i];
  for (int i = 0; i < kSubfr; ++i) buf[kUpMem + i] = in[i];
  const Word16* x = buf + 12;
  // Each output doubles its sum: the bound takes four times the taps.
  static const int64_t taps =
      std::max({TapSum(QZ_BRV_AMRWB_fir_up + 3, 24, 5), TapSum(QZ_BRV_AMRWB_fir_up + 2, 24, 5),
                TapSum(QZ_BRV_AMRWB_fir_up + 1, 24, 5), TapSum(QZ_BRV_AMRWB_fir_up, 24, 5)});
  if (4 * taps * MaxAbs(buf, kUpMem + kSubfr) < kNoSaturation) {
    for (int j = 0; j < kSubfr16k; ++j) {
      const int i = (4 * j) / 5;
      const int frac = (4 * j) % 5;
      if (frac == 0) {
        out[j] = x[i];
        continue;
      }
      const Word16* xi = x + i - 11;
      const int16_t* h = QZ_BRV_AMRWB_fir_up + 4 - frac;
      int32_t L = 0;
      for (int n = 0; n < 24; ++n) L += xi[n] * h[5 * n];
      out[j] = static_cast<Word16>((4 * int64_t{L} + 0x8000) >> 16);
    }
    for (int i = 0; i < kUpMem; ++i) mem[i] = buf[kSubfr + i];
    return;
  }
  for (int j = 0; j < kSubfr16k; ++j) {
    const int i = (4 * j) / 5;
    const int frac = (4 * j) % 5;
    if (frac == 0) {  // the single tap 16384: the sample passes unchanged
      out[j] = x[i];
      continue;
    }
    const Word16* xi = x + i - 11;
    const int16_t* h = QZ_BRV_AMRWB_fir_up + 4 - frac;
    Word32 L = 0;
    for (int n = 0; n < 24; ++n) L = L_mac(L, xi[n], h[5 * n]);
    out[j] = round_h(L_shl(L, 1));
  }
  for (int i = 0; i < kUpMem; ++i) mem[i] = buf[kSubfr + i];
}

void QZ_BRV_AMRWB_Filt_6k_7k(int16_t* signal, int16_t* mem) {
  Fir31(signal, mem, QZ_BRV_AMRWB_fir_6k_7k, 2);
}

void QZ_BRV_AMRWB_Filt_7k(int16_t* signal, int16_t* mem) {
  Fir31(signal, mem, QZ_BRV_AMRWB_fir_7k, 0);
}

void QZ_BRV_AMRWB_Deemph2(int16_t* x, int16_t L, int16_t* mem) {
  if (L < 1) return;
  Word16 y = *mem;
  for (int i = 0; i < L; ++i) {
    y = round_h(L_mac(L_mult(x[i], 16384), y, 22282));
    x[i] = y;
  }
  *mem = y;
}

void QZ_BRV_AMRWB_agc2(const int16_t* sig_in, int16_t* sig_out) {
  Word32 e_out = 0;
  for (int i = 0; i < kSubfr; ++i) {
    const Word16 t = shr(sig_out[i], 2);
    e_out = L_mac(e_out, t, t);
  }
  if (e_out == 0) return;
  Word16 e = sub(norm_l(e_out), 1);
  const Word16 g_out = round_h(L_shl(e_out, e));
  Word32 e_in = 0;
  for (int i = 0; i < kSubfr; ++i) {
    const Word16 t = shr(sig_in[i], 2);
    e_in = L_mac(e_in, t, t);
  }
  Word16 g0 = 0;
  if (e_in != 0) {
    const Word16 n = norm_l(e_in);
    const Word16 g_in = round_h(L_shl(e_in, n));
    e = sub(e, n);
    Word32 s = L_shr(L_shl(L_deposit_l(div_s(g_out, g_in)), 7), e);
    s = QZ_BRV_AMRWB_Isqrt(s);
    g0 = round_h(L_shl(s, 9));
  }
  for (int i = 0; i < kSubfr; ++i) sig_out[i] = extract_h(L_shl(L_mult(sig_out[i], g0), 2));
}

void QZ_BRV_AMRWB_Phase_dispersion(int16_t gain_code, int16_t gain_pit, int16_t* code,
                                   int16_t level, int16_t* disp_mem) {
  Dispersion(gain_code, gain_pit, code, level, disp_mem);
}

void QZ_BRV_AMRWB_Phase_dispersion_random(int16_t gain_code, int16_t gain_pit, int16_t* code,
                                          int16_t level, int16_t* disp_mem) {
  Dispersion(gain_code, gain_pit, code, level, disp_mem);
}

void QZ_BRV_AMRWB_enhance_excitation(int32_t L_gain_code, int16_t stab_fac, int16_t voice_fac,
                                     int16_t gain_pit, int16_t Q_new, const int16_t* code,
                                     int32_t* L_gc_thres, int16_t* exc2) {
  // Noise enhancer: the code gain follows the smoothed threshold, more so when unvoiced and
  // stable.
  Word16 hi;
  Word16 lo;
  L_Extract(L_gain_code, &hi, &lo);
  const Word16 fac = mult(stab_fac, sub(16384, shr(voice_fac, 1)));
  Word32 Lt;
  if (L_gain_code < *L_gc_thres) {
    Lt = L_add(L_gain_code, Mpy_32_16(hi, lo, 6226));
    if (Lt > *L_gc_thres) Lt = *L_gc_thres;
  } else {
    Lt = Mpy_32_16(hi, lo, 27536);
    if (Lt < *L_gc_thres) Lt = *L_gc_thres;
  }
  *L_gc_thres = Lt;
  Word32 L_gain = Mpy_32_16(hi, lo, sub(32767, fac));
  L_Extract(Lt, &hi, &lo);
  L_gain = L_add(L_gain, Mpy_32_16(hi, lo, fac));
  // Pitch enhancer of the code.
  const Word16 t = add(shr(voice_fac, 3), 4096);
  Word16 code2[kSubfr];
  code2[0] = round_h(L_msu(L_deposit_h(code[0]), code[1], t));
  for (int i = 1; i < kSubfr - 1; ++i) {
    code2[i] = round_h(L_msu(L_msu(L_deposit_h(code[i]), code[i + 1], t), code[i - 1], t));
  }
  code2[kSubfr - 1] = round_h(L_msu(L_deposit_h(code[kSubfr - 1]), code[kSubfr - 2], t));
  const Word16 gain_code = round_h(L_shl(L_gain, Q_new));
  for (int i = 0; i < kSubfr; ++i) {
    exc2[i] = round_h(L_shl(L_mac(L_shl(L_mult(code2[i], gain_code), 5), exc2[i], gain_pit), 1));
  }
}

}  // extern "C"
