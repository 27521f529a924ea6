// The own concealment of lost frames: the whole frame's excitation from the excitation history,
// a periodic extension at the pitch lag found by a normalised correlation search around the
// last decoded lag, mixed with noise, weighted by the periodicity, a per-frame pitch fade and a
// per-frame attenuation.
#include "amrnb_plc.h"

#include <cstdint>
#include <cstring>

#include "amrnb_dec.h"

namespace {

constexpr int16_t kPerSqr[6] = {839, 1343, 2048, 2998, 4247, 5849};
constexpr int16_t kPitchFact[6] = {0, 5462, 10922, 16384, 21846, 27306};
constexpr int16_t kPfSlope[6] = {26667, 18729, 13653, 10258, 7901, 6214};

int Bits(uint32_t x) { return x == 0 ? 0 : 32 - __builtin_clz(x); }

int16_t Sat16(int64_t x) {
  return static_cast<int16_t>(x > 32767 ? 32767 : (x < -32768 ? -32768 : x));
}

// x as a 15-bit mantissa (16384..32767, or 0) and its exponent: x ~ m * 2^e.
void Mant15(uint32_t x, int32_t* m, int* e) {
  const int b = Bits(x);
  if (b == 0) {
    *m = 0;
    *e = 0;
  } else if (b > 15) {
    *m = static_cast<int32_t>(x >> (b - 15));
    *e = b - 15;
  } else {
    *m = static_cast<int32_t>(x << (15 - b));
    *e = b - 15;
  }
}

// K1^2 * E2 > K2^2 * E1, on 15-bit mantissas.
bool Better(int32_t k1, uint32_t e1, int32_t k2, uint32_t e2) {
  int32_t mk1, mk2, me1, me2;
  int ek1, ek2, ee1, ee2;
  Mant15(static_cast<uint32_t>(k1 < 0 ? -static_cast<int64_t>(k1) : k1), &mk1, &ek1);
  Mant15(static_cast<uint32_t>(k2 < 0 ? -static_cast<int64_t>(k2) : k2), &mk2, &ek2);
  Mant15(e1, &me1, &ee1);
  Mant15(e2, &me2, &ee2);
  int64_t a = ((static_cast<int64_t>(mk1) * mk1) >> 15) * me2;
  int64_t b = ((static_cast<int64_t>(mk2) * mk2) >> 15) * me1;
  const int ea = 2 * ek1 + ee2, eb = 2 * ek2 + ee1;
  if (ea > eb) {
    b >>= (ea - eb > 31 ? 31 : ea - eb);
  } else {
    a >>= (eb - ea > 31 ? 31 : eb - ea);
  }
  return a > b;
}

int32_t ScaleK(int32_t k, int s) {
  const int64_t v = s >= 0 ? static_cast<int64_t>(k) * (int64_t{1} << (s > 31 ? 31 : s))
                           : static_cast<int64_t>(k) >> (-s > 63 ? 63 : -s);
  return static_cast<int16_t>(v);  // taken as a 16-bit value
}

}  // namespace

void QZ_BRV_AMREFR_AMR_PLC_init(amrnb::PlcState* st) {
  st->frameLen = 160;
  st->lostCount = 0;
  st->analysed = 0;
  st->shift = 0;
  st->lag = 120;
  st->periodicity = 0;
  st->seed = 777;
}

void AMR_doPLC(int16_t* hist, int16_t* out, int16_t bad, int16_t T, amrnb::PlcState* st,
               int16_t purePitch, const int16_t* gains, int32_t* seed) {
  const int L = st->frameLen > 0 && st->frameLen <= 160 ? st->frameLen : 160;
  int16_t P[160] = {}, N[160];
  st->lostCount = static_cast<int16_t>(st->lostCount < 32767 ? st->lostCount + 1 : 32767);
  const int n = st->lostCount;
  if (T < 3) T = 3;
  if (T > L) T = static_cast<int16_t>(L);
  if (st->analysed != 1) {
    int32_t m = 0;
    for (int i = 0; i < L; ++i) {
      const int32_t a = hist[i] < 0 ? -hist[i] : hist[i];
      if (a > m) m = a;
    }
    if (m > 32767) m = 32767;
    int shift = 2 * Bits(static_cast<uint32_t>(m)) - 25;
    if (shift < 0) shift = 0;
    st->shift = static_cast<int16_t>(shift);
    const int W = L - T - 3 < 60 ? L - T - 3 : 60;
    const int S = L - W;
    int bestLag = T - 3;
    int32_t bestK = 0;
    uint32_t bestE = 1;
    for (int t = T - 3; t <= T + 3; ++t) {
      int32_t K = 0;
      uint32_t E = 0;
      if (W >= 1 && S - t >= 0) {
        for (int i = 0; i < W; ++i) {
          K += (hist[S + i] * hist[S - t + i]) >> shift;
          E += static_cast<uint32_t>(hist[S - t + i] * hist[S - t + i]) >> shift;
        }
      }
      if (E == 0 || W < 1) {
        K = 0;
        E = 1;
      }
      if (t == T - 3 || Better(K, E, bestK, bestE)) {
        bestLag = t;
        bestK = K;
        bestE = E;
      }
    }
    int16_t periodicity = 0;
    if (W >= 1) {
      uint32_t ET = 0;
      for (int i = 0; i < W; ++i) ET += static_cast<uint32_t>(hist[S + i] * hist[S + i]) >> shift;
      if (bestE >= 1 && ET >= 1) {
        const int nT = __builtin_clz(ET) - 1, nE = __builtin_clz(bestE) - 1;
        const int32_t mT = static_cast<int32_t>((static_cast<uint64_t>(ET) << nT) >> 16) & 0x7FFF;
        const int32_t mE =
            static_cast<int32_t>((static_cast<uint64_t>(bestE) << nE) >> 16) & 0x7FFF;
        const int x = (nT - 16) + (nE - 16) - 1;
        const int lo = x >= 0 ? x / 2 : -((-x + 1) / 2);
        const int32_t k1 = ScaleK(bestK, lo), k2 = ScaleK(bestK, x - lo);
        const int64_t den = (static_cast<int64_t>(mT) * mE) >> 16;
        if (static_cast<int64_t>(mT) * mE < 65536 || den == 0) {
          periodicity = 32767;
        } else {
          const int64_t q = static_cast<int64_t>(k1) * k2 / den;
          periodicity = static_cast<int16_t>(q > 32767 ? 32767 : (q < 0 ? 0 : q));
        }
      }
    }
    st->lag = static_cast<int16_t>(bestLag);
    st->periodicity = periodicity;
  }
  const int lag = st->lag >= 1 && st->lag <= L ? st->lag : T;

  const int16_t g = n <= 6 ? QZ_BRV_AMREFR_AMR_PLC_total_gain[n - 1] : 22937;
  int32_t p;
  if (purePitch) {
    p = 32767;
  } else {
    const int32_t r = st->periodicity;
    if (r > 7868) {
      p = 32767;
    } else if (r < 840) {
      p = 0;
    } else {
      int k = 0;
      while (k < 5 && r >= kPerSqr[k + 1]) ++k;
      p = kPitchFact[k] + ((kPfSlope[k] * (r - kPerSqr[k])) >> 11);
      if (p > 32767) p = 32767;
    }
    p = n <= 8 ? Sat16((static_cast<int64_t>(QZ_BRV_AMREFR_AMR_PLC_pitch[n - 1]) * p) >> 15) : 0;
  }
  if (n <= 1) {
    for (int i = 0; i < L; ++i) {
      st->seed = static_cast<int16_t>(static_cast<uint16_t>(st->seed * 31821 + 13849));
      N[i] = hist[L - 1 - (st->seed & 127)];
    }
  } else {
    for (int k = 0; k < 4; ++k) QZ_BRV_AMREFR_amr_build_CN_code(seed, &N[40 * k]);
  }
  for (int i = 0; i < L; ++i) P[i] = i < lag ? hist[L - lag + i] : P[i - lag];
  // Mixing, saturated to 16 bits at both steps: from the second lost frame the periodic part
  // plus the noise pulses can pass full scale.
  for (int i = 0; i < L; ++i) {
    const int64_t noiseGain = n > 1 ? gains[i / 40] : 32767 - p;
    const int16_t mix = Sat16((static_cast<int64_t>(P[i]) * p + N[i] * noiseGain + 0x4000) >> 15);
    out[i] = Sat16((static_cast<int64_t>(mix) * g + 0x4000) >> 15);
  }
  st->analysed = bad;
  std::memcpy(hist + L, out, L * sizeof(int16_t));
}

const int16_t QZ_BRV_AMREFR_AMR_PLC_perSqrTbl[6] = {839, 1343, 2048, 2998, 4247, 5849};
const int16_t QZ_BRV_AMREFR_AMR_PLC_pitchFactTbl[6] = {0, 5462, 10922, 16384, 21846, 27306};
const int16_t QZ_BRV_AMREFR_AMR_PLC_pFslopeTbl[6] = {26667, 18729, 13653, 10258, 7901, 6214};
const int16_t QZ_BRV_AMREFR_AMR_PLC_pitch[8] = {32767, 29491, 26214, 22938,
                                                19661, 13107, 6554,  3277};
const int16_t QZ_BRV_AMREFR_AMR_PLC_total_gain[6] = {32767, 32767, 30147, 30147, 30147, 30147};
