// Pre-processing, resampling and weighting filters: the 16 to 12.8 kHz decimator, the 50 Hz
// and 400 Hz high-pass filters, the high-pass of the weighted speech, the pre-emphasis, the
// LP residual, the 2:1 decimator and the block-scaling family. Each produces the standard's
// samples; the fixed-length ones take any length of their contract.
#include "amrwb_dsp.h"
#include "amrwb_op.h"
#include "amrwb_tables.h"

namespace amrwb {
namespace {

// One step of the double-precision recursion of the high-pass filters: the feedback sums of
// the low halves, shifted down, then the high halves and the feed-forward taps, every
// accumulation saturating. y[k] are the past outputs y[n-1-k], x[k] the inputs x[n-k].
template <int kOrder>
Word32 HpStep(const Word32* y, const Word16* a, const Word16* x, const Word16* b, Word16 s) {
  Word32 L = 16384;
  for (int k = 0; k < kOrder; ++k) L = L_mac(L, Lo(y[k]), a[k]);
  L = L_shr(L, 15);
  for (int k = 0; k < kOrder; ++k) L = L_mac(L, Hi(y[k]), a[k]);
  for (int k = 0; k <= kOrder; ++k) L = L_mac(L, x[k], b[k]);
  return L_shl(L, s);
}

// Second-order filters in place: HP50 (s 2, o 1) and HP400 (s 1, o 0).
void HpOrder2(Word16* sig, int lg, QZ_BRV_AMRWB_HpMem* mem, const Word16 a[2], const Word16 b[3],
              Word16 s, Word16 o) {
  Word32 y[2] = {mem->y1, mem->y2};
  Word16 x[3] = {0, mem->x1, mem->x2};
  for (int i = 0; i < lg; ++i) {
    x[0] = sig[i];
    const Word32 L = HpStep<2>(y, a, x, b, s);
    y[1] = y[0];
    y[0] = Dpw(L);
    x[2] = x[1];
    x[1] = x[0];
    sig[i] = round_h(L_shl(L, o));
  }
  mem->y2 = y[1];
  mem->y1 = y[0];
  mem->x1 = x[1];
  mem->x2 = x[2];
}

constexpr Word16 kHp50A[2] = {16211, -8021};
constexpr Word16 kHp50B[3] = {4053, -8106, 4053};
constexpr Word16 kHp400A[2] = {29280, -14160};
constexpr Word16 kHp400B[3] = {915, -1830, 915};
constexpr Word16 kHpWspA[3] = {21663, -19258, 5734};
constexpr Word16 kHpWspB[4] = {-3432, 10280, -10280, 3432};
constexpr Word16 kDecim2H[5] = {4260, 7536, 9175, 7536, 4260};
constexpr Word16 kTiltFac = 22282;  // 0.68 in Q15

constexpr int kDecimMem = 30;
constexpr int kFrame16k = 320;
constexpr int kDecimOut = 268;  // 256 frame samples and 12 look-ahead samples

Word16 ScaleOne(Word16 x, Word16 exp) { return round_h(L_shl(L_deposit_h(x), exp)); }

void ScaleRun(Word16* x, int n, Word16 exp) {
  for (int i = 0; i < n; ++i) x[i] = ScaleOne(x[i], exp);
}

}  // namespace
}  // namespace amrwb

using namespace amrwb;

extern "C" {

void QZ_BRV_AMRWB_Decim_12k8(void* /*p*/, const int16_t* sig16k, int16_t* sig12k8, int16_t* mem) {
  Word16 buf[kDecimMem + kFrame16k + 15];
  for (int i = 0; i < kDecimMem; ++i) buf[i] = mem[i];
  for (int i = 0; i < kFrame16k; ++i) buf[kDecimMem + i] = sig16k[i];
  for (int i = 0; i < 15; ++i) buf[kDecimMem + kFrame16k + i] = 0;
  const Word16* x = buf + 15;
  for (int j = 0; j < kDecimOut; ++j) {
    const int pos = 5 * j;
    const int i = pos >> 2;
    const int frac = pos & 3;
    const Word16* xi = x + i - 14;
    const Word16* h = QZ_BRV_AMRWB_fir_down + 3 - frac;
    Word32 L = 0;
    for (int t = 0; t < 30; ++t) L = L_mac(L, xi[t], h[4 * t]);
    sig12k8[j] = round_h(L_shl(L, 1));
  }
  for (int i = 0; i < kDecimMem; ++i) mem[i] = buf[kFrame16k + i];
}

void QZ_BRV_AMRWB_HP50_12k8(int16_t* signal, int16_t lg, QZ_BRV_AMRWB_HpMem* mem) {
  HpOrder2(signal, lg, mem, kHp50A, kHp50B, 2, 1);
}

void QZ_BRV_AMRWB_HP50_12k8_12(int16_t* signal, int16_t lg, QZ_BRV_AMRWB_HpMem* mem) {
  HpOrder2(signal, lg, mem, kHp50A, kHp50B, 2, 1);
}

void QZ_BRV_AMRWB_HP400_12k8(int16_t* signal, QZ_BRV_AMRWB_HpMem* mem) {
  HpOrder2(signal, 64, mem, kHp400A, kHp400B, 1, 0);
}

void QZ_BRV_AMRWB_Hp_wsp(const int16_t* wsp, int16_t* hp_wsp, int16_t lg,
                         QZ_BRV_AMRWB_HpWspMem* mem) {
  Word32 y[3] = {mem->y1, mem->y2, mem->y3};
  Word16 x[4] = {0, mem->x1, mem->x2, mem->x3};
  for (int i = 0; i < lg; ++i) {
    x[0] = wsp[i];
    const Word32 L = HpStep<3>(y, kHpWspA, x, kHpWspB, 2);
    y[2] = y[1];
    y[1] = y[0];
    y[0] = Dpw(L);
    x[3] = x[2];
    x[2] = x[1];
    x[1] = x[0];
    hp_wsp[i] = round_h(L_shl(L, 1));
  }
  mem->y3 = y[2];
  mem->y2 = y[1];
  mem->y1 = y[0];
  mem->x1 = x[1];
  mem->x2 = x[2];
  mem->x3 = x[3];
}

void QZ_BRV_AMRWB_scale_mem_Hp_wsp(QZ_BRV_AMRWB_HpWspMem* mem, int16_t exp) {
  mem->y1 = L_shl(mem->y1, exp);
  mem->y2 = L_shl(mem->y2, exp);
  mem->y3 = L_shl(mem->y3, exp);
  mem->x1 = ScaleOne(mem->x1, exp);
  mem->x2 = ScaleOne(mem->x2, exp);
  mem->x3 = ScaleOne(mem->x3, exp);
}

void QZ_BRV_AMRWB_Preemph(int16_t* x, int16_t mu, int16_t* mem) {
  const Word16 last = x[63];
  for (int i = 63; i > 0; --i) x[i] = round_h(L_msu(L_deposit_h(x[i]), x[i - 1], mu));
  x[0] = round_h(L_msu(L_deposit_h(x[0]), *mem, mu));
  *mem = last;
}

void QZ_BRV_AMRWB_Preemph2(int16_t* x, int16_t* mem) {
  const Word16 last = x[31];
  for (int i = 31; i > 0; --i) {
    x[i] = round_h(L_shl(L_msu(L_deposit_h(x[i]), x[i - 1], kTiltFac), 1));
  }
  x[0] = round_h(L_shl(L_msu(L_deposit_h(x[0]), *mem, kTiltFac), 1));
  *mem = last;
}

void QZ_BRV_AMRWB_Residu(const int16_t* a, const int16_t* x, int16_t* y, int16_t lg) {
  // Plain sums where no partial sum can saturate: then they equal the saturating ones.
  if (2 * TapSum(a, 17, 1) * MaxAbs(x - 16, lg + 16) < kNoSaturation) {
    for (int i = 0; i < lg; ++i) {
      int32_t s = 0;
      for (int j = 0; j <= 16; ++j) s += a[j] * x[i - j];
      y[i] = round_h(L_shl(2 * s, 4));
    }
    return;
  }
  for (int i = 0; i < lg; ++i) {
    Word32 s = L_mult(x[i], a[0]);
    for (int j = 1; j <= 16; ++j) s = L_mac(s, a[j], x[i - j]);
    y[i] = round_h(L_shl(s, 4));
  }
}

void QZ_BRV_AMRWB_LP_Decim2(int16_t* x, int16_t l, int16_t* mem) {
  Word16 buf[3 + 256];
  const int n = l > 256 ? 256 : l;
  for (int i = 0; i < 3; ++i) buf[i] = mem[i];
  for (int i = 0; i < n; ++i) buf[3 + i] = x[i];
  for (int i = 0; i < 3; ++i) mem[i] = buf[n + i];
  for (int j = 0; j < n / 2; ++j) {
    Word32 L = 0;
    for (int k = 0; k < 5; ++k) L = L_mac(L, buf[2 * j + k], kDecim2H[k]);
    x[j] = round_h(L);
  }
}

void QZ_BRV_AMRWB_Scale_sig(int16_t* x, int16_t lg, int16_t exp) { ScaleRun(x, lg, exp); }
void QZ_BRV_AMRWB_Scale_sig_2(int16_t* x, int16_t lg, int16_t exp) { ScaleRun(x, lg, exp); }
void QZ_BRV_AMRWB_Scale_sig_3(int16_t* x, int16_t lg, int16_t exp) {
  ScaleRun(x, lg > 0 ? (lg / 64) * 64 : 0, exp);
}
void QZ_BRV_AMRWB_Scale_sig_4(int16_t* x, int16_t lg, int16_t exp) { ScaleRun(x, lg, exp); }
void QZ_BRV_AMRWB_Scale_sig1(int16_t* x, int16_t /*lg*/, int16_t exp) { ScaleRun(x, 64, exp); }
void QZ_BRV_AMRWB_Scale_sig_mul2(int16_t* x, int16_t* y, int16_t lg, int16_t exp) {
  ScaleRun(x, lg, exp);
  ScaleRun(y, lg, exp);
}

}  // extern "C"
