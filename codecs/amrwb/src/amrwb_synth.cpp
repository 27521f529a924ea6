// Synthesis of one subframe: the double-precision LP synthesis, de-emphasis and 50 Hz
// high-pass at 12.8 kHz, the oversampling to 16 kHz and the 6.4-7 kHz band made of shaped
// noise; the encoder's copy of that chain that picks the transmitted high-band gain; the
// 16-bit synthesis filter and the ISF extrapolation of the 20th-order high-band filter.
// Every tap sum gives the serial one's value (tap 1 first, saturating at each step): it is
// formed plainly when a bound on its terms shows that no partial sum can saturate, and
// serially otherwise.
#include "amrwb_dsp.h"
#include "amrwb_op.h"
#include "amrwb_tables.h"

namespace amrwb {
namespace {

constexpr int kM = 16;
constexpr int kM16k = 20;
constexpr int kSubfr = 64;
constexpr int kSubfr16k = 80;
constexpr Word16 kPreemphFac = 22282;  // 0.68

// White noise of the high band: the codec's linear congruential generator, divided by 8.
void Noise(Word16* hf, Word16* seed) {
  for (int i = 0; i < kSubfr16k; ++i) hf[i] = shr(Random(seed), 3);
}

// The sum of |a[1..m]|.
int64_t CoefSum(const Word16* a, int m) { return TapSum(a + 1, m, 1); }

// The recursive filters below run on their own outputs, so the bound of a sample's tap sum is
// taken per sample: its start value plus 2 x (the largest magnitude among the samples the taps
// can read, kept as a running maximum) x (the sum of the coefficient magnitudes). Within that
// bound every partial sum of the serial order fits 32 bits (and no product is the one that
// L_mult saturates), so the plain sum is the serial saturating one.
inline bool PlainFits(Word32 start, int32_t maxAbs, int64_t coefSum) {
  return std::abs(int64_t{start}) + 2 * int64_t{maxAbs} * coefSum <= INT32_MAX;
}

// sum over j = 1..m of y[-j] x a[j] with the coefficients given reversed (ar[k] = a[m - k]),
// so that both run forward: the form the compiler turns into vector multiply-adds.
template <int M>
inline int32_t TapDot(const Word16* y, const Word16* ar) {
  int32_t s = 0;
  for (int k = 0; k < M; ++k) s += int32_t{y[k - M]} * ar[k];
  return s;
}

}  // namespace
}  // namespace amrwb

using namespace amrwb;

extern "C" {

const int16_t QZ_BRV_AMRWB_HP_gain[16] = {3624,  4673,  5597,  6479,  7425,  8378,  9324,  10264,
                                          11210, 12206, 13391, 14844, 16770, 19655, 24289, 32728};

void QZ_BRV_AMRWB_Syn_filt(const int16_t* a, int16_t m, const int16_t* x, int16_t* y, int16_t lg,
                           int16_t* mem, int16_t update) {
  if (m < 1 || m > kM16k || lg < 1 || lg > kSubfr16k) return;
  Word16 buf[kM16k + kSubfr16k];
  Word16* yy = buf + m;
  for (int i = 0; i < m; ++i) buf[i] = mem[i];
  const Word16 a0 = shr(a[0], 1);  // the input halved
  const Word16 shift = add(norm_s(a[0]), 1);
  const int64_t coefSum = CoefSum(a, m);
  int32_t maxAbs = MaxAbs(buf, m);
  Word16 ar[kM16k];
  for (int k = 0; k < m; ++k) ar[k] = a[m - k];
  for (int i = 0; i < lg; ++i) {
    Word32 L = L_mult(x[i], a0);
    if (PlainFits(L, maxAbs, coefSum) && (m == kM || m == kM16k)) {
      L -= 2 * (m == kM ? TapDot<kM>(yy + i, ar) : TapDot<kM16k>(yy + i, ar));
    } else {
      for (int j = 1; j <= m; ++j) L = L_msu(L, yy[i - j], a[j]);
    }
    yy[i] = round_h(L_shl(L, shift));
    y[i] = yy[i];
    maxAbs = std::max(maxAbs, std::abs(int32_t{yy[i]}));
  }
  if (update != 0) {
    for (int i = 0; i < m; ++i) mem[i] = yy[lg - m + i];
  }
}

void QZ_BRV_AMRWB_speech_synthesis(const int16_t* Aq, const int16_t* exc, int16_t Q_new,
                                   int16_t* synth12k8, QZ_BRV_AMRWB_SynthMem* mem) {
  Word16 hi_buf[kM + kSubfr];
  Word16 lo_buf[kM + kSubfr];
  Word16* hi = hi_buf + kM;
  Word16* lo = lo_buf + kM;
  for (int i = 0; i < kM; ++i) {
    hi_buf[i] = static_cast<Word16>(mem->syn[i] >> 16);
    lo_buf[i] = static_cast<Word16>(mem->syn[i] & 0xffff);
  }
  // LP synthesis in double precision: hi holds bits 16..31, lo bits 4..15 of the output.
  const Word16 a0 = shr(Aq[0], add(Q_new, 4));
  const Word16 shift = add(norm_s(Aq[0]), 1);
  // The low parts are bits 4..15 of the synthesis value (0..4095), so one bound serves the
  // whole subframe for their sums; the high parts are bounded per sample (PlainFits).
  const int64_t coefSum = CoefSum(Aq, kM);
  const bool loPlain = PlainFits(0, std::max(4095, MaxAbs(lo_buf, kM)), coefSum);
  int32_t maxHi = MaxAbs(hi_buf, kM);
  Word16 ar[kM];
  for (int k = 0; k < kM; ++k) ar[k] = Aq[kM - k];
  for (int i = 0; i < kSubfr; ++i) {
    Word32 L = 0;
    if (loPlain) {
      L = -2 * TapDot<kM>(lo + i, ar);
    } else {
      for (int j = 1; j <= kM; ++j) L = L_msu(L, lo[i - j], Aq[j]);
    }
    L = L_shr(L, 12);
    L = L_mac(L, exc[i], a0);
    if (PlainFits(L, maxHi, coefSum)) {
      L -= 2 * TapDot<kM>(hi + i, ar);
    } else {
      for (int j = 1; j <= kM; ++j) L = L_msu(L, hi[i - j], Aq[j]);
    }
    L = L_shl(L, shift);
    hi[i] = extract_h(L);
    lo[i] = extract_l(L_msu(L_shr(L, 4), hi[i], 2048));
    maxHi = std::max(maxHi, std::abs(int32_t{hi[i]}));
  }
  for (int i = 0; i < kM; ++i) {
    mem->syn[i] = static_cast<int32_t>(
        (static_cast<uint32_t>(static_cast<uint16_t>(hi[kSubfr - kM + i])) << 16) |
        static_cast<uint16_t>(lo[kSubfr - kM + i]));
  }
  // De-emphasis of the double-precision samples.
  const Word16 fac = shr(kPreemphFac, 1);
  Word16 prev = mem->deemph;
  for (int i = 0; i < kSubfr; ++i) {
    Word32 L = L_mac(L_deposit_h(hi[i]), lo[i], 8);
    L = L_shl(L, 3);
    L = L_mac(L, prev, fac);
    prev = round_h(L_shl(L, 1));
    synth12k8[i] = prev;
  }
  mem->deemph = prev;
  QZ_BRV_AMRWB_HP50_12k8(synth12k8, kSubfr, &mem->hp50);
}

int16_t QZ_BRV_AMRWB_hf_synthesis(int16_t* HF, int16_t* exc, int16_t Q_new, int16_t* synth12k8,
                                  int16_t vad_hist, int16_t* seed, QZ_BRV_AMRWB_HpMem* hp400) {
  Noise(HF, seed);
  // Energy of the excitation, divided by 8 first.
#ifdef AMRWB_OPENCORE_HF_SCALING
  // Test builds only: opencore-amrwb's form, which saturates the rounding term near full scale.
  for (int i = 0; i < kSubfr; ++i) exc[i] = shr(add(exc[i], 4), 3);
#else
  for (int i = 0; i < kSubfr; ++i) exc[i] = round_h(L_shr(L_deposit_h(exc[i]), 3));
#endif
  const Word16 q = sub(Q_new, 3);
  Word32 L = 1;
  for (int i = 0; i < kSubfr; ++i) L = L_mac(L, exc[i], exc[i]);
  Word16 n = norm_l(L);
  const Word16 ener = extract_h(L_shl(L, n));
  const Word16 exp_ener = sub(sub(30, n), add(q, q));
  // Scale the noise to that energy.
  Word16 exp;
  Word16 tmp = extract_h(QZ_BRV_AMRWB_Dot_product12_80(HF, HF, kSubfr16k, &exp));
  if (tmp > ener) {
    tmp = shr(tmp, 1);
    exp = add(exp, 1);
  }
  Word32 Lg = L_deposit_h(div_s(tmp, ener));
  exp = sub(exp, exp_ener);
  QZ_BRV_AMRWB_Isqrt_n(&Lg, &exp);
#ifdef AMRWB_OPENCORE_HF_SCALING
  // Test builds only: opencore-amrwb shifts right by the count modulo 16, so a noise far
  // louder than the excitation keeps a gain where the standard's goes to 0.
  const Word16 n1 = add(exp, 1);
  const Word16 g = extract_h(n1 > 0 ? L_shl(Lg, n1) : Lg >> ((-n1) & 15));
#else
  const Word16 g = extract_h(L_shl(Lg, add(exp, 1)));
#endif
  for (int i = 0; i < kSubfr16k; ++i) HF[i] = mult(HF[i], g);
  // Tilt of the synthesis: 1 voiced, -1 unvoiced.
  QZ_BRV_AMRWB_HP400_12k8(synth12k8, hp400);
  Word32 r0 = 1;
  for (int i = 0; i < kSubfr; ++i) r0 = L_mac(r0, synth12k8[i], synth12k8[i]);
  Word32 r1 = 1;
  for (int i = 1; i < kSubfr; ++i) r1 = L_mac(r1, synth12k8[i], synth12k8[i - 1]);
  n = norm_l(r0);
  const Word16 e0 = extract_h(L_shl(r0, n));
  const Word16 e1 = extract_h(L_shl(r1, n));
  const Word16 fac = e1 > 0 ? div_s(e1, e0) : 0;
  const Word16 gain1 = sub(32767, fac);
  const Word16 gain2 = shl(mult(gain1, 20480), 1);
  // The gain less one, raised back by one unless it is zero: the gain itself, 0 for a gain of 1.
  Word16 t = sub(vad_hist > 0 ? gain2 : gain1, 1);
  if (t != 0) t = add(t, 1);
  return t < 3277 ? 3277 : t;
}

void QZ_BRV_AMRWB_Isf_Extrapolation(int16_t* HfIsf) {
  Word16 d[kM - 2];
  HfIsf[kM16k - 1] = HfIsf[kM - 1];
  for (int k = 0; k < kM - 2; ++k) d[k] = sub(HfIsf[k + 1], HfIsf[k]);
  Word32 L = 0;
  for (int k = 2; k < kM - 2; ++k) L = L_mac(L, d[k], 2731);  // 1/12
  Word16 mean = round_h(L);
  Word16 largest = 0;
  for (int k = 0; k < kM - 2; ++k) {
    if (d[k] > largest) largest = d[k];
  }
  Word16 e = norm_s(largest);
  for (int k = 0; k < kM - 2; ++k) d[k] = shl(d[k], e);
  mean = shl(mean, e);
  Word32 corr[3];
  for (int l = 2; l <= 4; ++l) {
    Word32 c = 0;
    for (int k = 7; k < kM - 2; ++k) {
      const Word32 p = L_mult(sub(d[k], mean), sub(d[k - l], mean));
      Word16 hi;
      Word16 lo;
      L_Extract(p, &hi, &lo);
      c = L_add(c, Mpy_32(hi, lo, hi, lo));
    }
    corr[l - 2] = c;
  }
  int best = corr[0] > corr[1] ? 0 : 1;
  if (corr[2] > corr[best]) best = 2;
  const int max_corr = best + 1;
  for (int i = kM - 1; i < kM16k - 1; ++i) {
    HfIsf[i] = add(HfIsf[i - 1], sub(HfIsf[i - 1 - max_corr], HfIsf[i - 2 - max_corr]));
  }
  // Stretch the new ISFs so that the last one lies near 7600 Hz.
  Word16 t = add(mult(sub(HfIsf[2], add(HfIsf[4], HfIsf[3])), 5461), 20390);
  if (t > 19456) t = 19456;
  t = sub(t, HfIsf[kM - 2]);
  Word16 t2 = sub(HfIsf[kM16k - 2], HfIsf[kM - 2]);
  const Word16 e2 = norm_s(t2);
  const Word16 e1 = sub(norm_s(t), 1);
  t = shl(t, e1);
  t2 = shl(t2, e2);
  const Word16 coeff = div_s(t, t2);
  e = sub(e2, e1);
  Word16 inc[4];
  for (int i = kM - 1; i < kM16k - 1; ++i) {
    inc[i - (kM - 1)] = shl(mult(sub(HfIsf[i], HfIsf[i - 1]), coeff), e);
  }
  // Neighbouring increments sum to at least 1280 (500 Hz).
  for (int i = 1; i < 4; ++i) {
    if (sub(add(inc[i], inc[i - 1]), 1280) < 0) {
      if (inc[i] > inc[i - 1]) {
        inc[i - 1] = sub(1280, inc[i]);
      } else {
        inc[i] = sub(1280, inc[i - 1]);
      }
    }
  }
  for (int i = kM - 1; i < kM16k - 1; ++i) HfIsf[i] = add(HfIsf[i - 1], inc[i - (kM - 1)]);
  for (int i = 0; i < kM16k - 1; ++i) HfIsf[i] = mult(HfIsf[i], 26214);  // to the 16 kHz scale
  QZ_BRV_AMRWB_Isf_isp(HfIsf, HfIsf, kM16k);
}

void QZ_BRV_AMRWB_dec_synthesis(const int16_t* Aq, int16_t* exc, int16_t Q_new, int16_t* out16k,
                                int16_t hf_index, int16_t* HfIsf, int16_t mode, int16_t dtx_state,
                                QZ_BRV_AMRWB_DecState* st, int16_t bfi) {
  Word16 synth[kSubfr];
  Word16 HF[kSubfr16k];
  QZ_BRV_AMRWB_speech_synthesis(Aq, exc, Q_new, synth, &st->synth_mem);
  QZ_BRV_AMRWB_Oversamp_16k(synth, out16k, st->mem_oversamp);
  const Word16 tilt =
      QZ_BRV_AMRWB_hf_synthesis(HF, exc, Q_new, synth, st->vad_hist, &st->seed2, &st->mem_hp400);
  if (bfi == 0 && mode == 8) {
    const Word16 g = QZ_BRV_AMRWB_HP_gain[hf_index & 15];
    for (int i = 0; i < kSubfr16k; ++i) HF[i] = shl(mult(HF[i], g), 1);
  } else {
    for (int i = 0; i < kSubfr16k; ++i) HF[i] = mult(HF[i], tilt);
  }
  Word16 Ap[kM16k + 1];
  if (mode == 0 && dtx_state == 0) {
    Word16 HfA[kM16k + 1];
    QZ_BRV_AMRWB_Isf_Extrapolation(HfIsf);
    QZ_BRV_AMRWB_Isp_Az(HfIsf, HfA, kM16k, 0);
    QZ_BRV_AMRWB_Weight_a(HfA, Ap, 29491, kM16k);  // 0.9
    QZ_BRV_AMRWB_Syn_filt(Ap, kM16k, HF, HF, kSubfr16k, st->mem_syn_hf, 1);
  } else {
    QZ_BRV_AMRWB_Weight_a(Aq, Ap, 19661, kM);  // 0.6
    QZ_BRV_AMRWB_Syn_filt(Ap, kM, HF, HF, kSubfr16k, st->mem_syn_hf + (kM16k - kM), 1);
  }
  QZ_BRV_AMRWB_Filt_6k_7k(HF, st->mem_hf);
  if (mode == 8) QZ_BRV_AMRWB_Filt_7k(HF, st->mem_hf3);
  for (int i = 0; i < kSubfr16k; ++i) out16k[i] = add(out16k[i], HF[i]);
}

int16_t QZ_BRV_AMRWB_enc_synthesis(const int16_t* Aq, int16_t* exc, int16_t Q_new,
                                   const int16_t* speech16k, QZ_BRV_AMRWB_EncState* st) {
  Word16 synth[kSubfr];
  Word16 HF[kSubfr16k];
  Word16 sp[kSubfr16k];
  QZ_BRV_AMRWB_speech_synthesis(Aq, exc, Q_new, synth, &st->synth_mem);
  for (int i = 0; i < kSubfr16k; ++i) sp[i] = speech16k[i];
  const Word16 tilt =
      QZ_BRV_AMRWB_hf_synthesis(HF, exc, Q_new, synth, st->vad_hist, &st->seed2, &st->mem_hp400);
  Word16 Ap[kM + 1];
  QZ_BRV_AMRWB_Weight_a(Aq, Ap, 19661, kM);
  QZ_BRV_AMRWB_Syn_filt(Ap, kM, HF, HF, kSubfr16k, st->mem_syn_hf, 1);
  QZ_BRV_AMRWB_Filt_6k_7k(HF, st->mem_hf);
  QZ_BRV_AMRWB_Filt_6k_7k(sp, st->mem_hf2);
  QZ_BRV_AMRWB_Scale_sig_4(sp, kSubfr16k, -1);
  Word16 exp_sp;
  Word16 exp_hf;
  Word32 ener_sp;
  Word32 ener_hf;
  QZ_BRV_AMRWB_Dot_product12_mul2(sp, HF, kSubfr16k, &exp_sp, &exp_hf, &ener_sp, &ener_hf);
  const Word16 ener = extract_h(ener_sp);
  Word16 tmp = extract_h(ener_hf);
  if (tmp > ener) {
    tmp = shr(tmp, 1);
    exp_hf = add(exp_hf, 1);
  }
  Word32 L = L_deposit_h(div_s(tmp, ener));
  Word16 exp = sub(exp_hf, exp_sp);
  QZ_BRV_AMRWB_Isqrt_n(&L, &exp);
  const Word16 est = extract_h(L_shl(L, exp));
  const Word16 h = st->dtx_encSt.dtxHangoverCount;
  const Word16 alpha = extract_h(L_shl(L_mult(h, 4681), 15));
  st->gain_alpha = h > 6 ? 32767 : mult(st->gain_alpha, alpha);
  const Word16 g = add(mult(st->gain_alpha, est), mult(sub(32767, st->gain_alpha), shr(tilt, 1)));
  Word16 best = 0;
  Word16 dmin = 32767;
  for (int i = 0; i < 16; ++i) {
    const Word16 d = sub(g, QZ_BRV_AMRWB_HP_gain[i]);
    const Word16 dd = mult(d, d);
    if (dd < dmin) {
      dmin = dd;
      best = static_cast<Word16>(i);
    }
  }
  return best;
}

}  // extern "C"
