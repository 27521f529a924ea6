// The synthesis filter and the ISF extrapolation of the wideband decoder against
// vo-amrwbenc's and opencore-amrwb's routines, the filter at an order of its caller's, and both
// synthesis filters against the standard's serial sums on signals loud enough to saturate.
#include <gtest/gtest.h>

#include <cstring>

#include "amrwb_dsp.h"
#include "amrwb_tables.h"
#include "amrwb_voenc.h"
#include "lcg.h"
#include "zev_basic_op.h"

// opencore-amrwb's routines.
extern "C" {
void wb_syn_filt(int16_t a[], int16_t m, int16_t x[], int16_t y[], int16_t lg, int16_t mem[],
                 int16_t update, int16_t y_buf[]);
void isf_extrapolation(int16_t HfIsf[]);
}

namespace codec_test {
namespace {

// ISFs around the initial ones, ordered and spaced as the dequantisers leave them.
void RandomIsf(Lcg* rng, int16_t* isf, int spread) {
  for (int i = 0; i < 16; ++i) {
    isf[i] = static_cast<int16_t>(QZ_BRV_AMRWB_isf_init[i] + rng->Below(2 * spread) - spread);
  }
  QZ_BRV_AMRWB_Reorder_isf(isf, 50, 15);
}

// A weighted LP filter (Q12) of order m from random ISFs.
void RandomFilter(Lcg* rng, int16_t* a, int m, int16_t gamma) {
  int16_t isf[20];
  int16_t isp[20];
  int16_t az[21];
  RandomIsf(rng, isf, 400);
  if (m == 20) {
    QZ_BRV_AMRWB_Isf_Extrapolation(isf);
    std::memcpy(isp, isf, sizeof(isp));
  } else {
    QZ_BRV_AMRWB_Isf_isp(isf, isp, 16);
  }
  QZ_BRV_AMRWB_Isp_Az(isp, az, static_cast<int16_t>(m), 0);
  QZ_BRV_AMRWB_Weight_a(az, a, gamma, static_cast<int16_t>(m));
}

TEST(AmrwbSynth, SynFiltEqualsTheOraclesAtOrders16And20) {
  Lcg rng{11};
  for (int run = 0; run < 300; ++run) {
    const int m = run % 2 == 0 ? 16 : 20;
    int16_t a[21];
    RandomFilter(&rng, a, m, m == 16 ? 19661 : 29491);
    int16_t x[80];
    const int amp = 64 << rng.Below(6);  // quiet enough that no sum saturates
    for (int16_t& v : x) v = static_cast<int16_t>(rng.Below(2 * amp) - amp);
    int16_t mem_a[20] = {};
    int16_t mem_b[20] = {};
    int16_t ya[80];
    int16_t yb[80];
    int16_t scratch[160];
    for (int k = 0; k < 3; ++k) {  // three calls carry the memory
      QZ_BRV_AMRWB_Syn_filt(a, static_cast<int16_t>(m), x, ya, 80, mem_a, 1);
      if (m == 16) {
        voenc::voAWB_Syn_filt(a, x, yb, 80, mem_b, 1);
      } else {
        wb_syn_filt(a, 20, x, yb, 80, mem_b, 1, scratch);
      }
      ASSERT_EQ(0, std::memcmp(ya, yb, sizeof(ya))) << run << " " << k;
      ASSERT_EQ(0, std::memcmp(mem_a, mem_b, sizeof(int16_t) * m));
    }
  }
}

TEST(AmrwbSynth, SynFiltTakesTheOrderItIsGiven) {
  // Order 10 equals order 20 with the upper ten coefficients zero, in place as well.
  Lcg rng{5};
  int16_t a[21] = {};
  RandomFilter(&rng, a, 16, 19661);
  for (int j = 11; j <= 20; ++j) a[j] = 0;
  int16_t x[80];
  for (int16_t& v : x) v = static_cast<int16_t>(rng.Below(4000) - 2000);
  int16_t mem10[10] = {};
  int16_t mem20[20] = {};
  int16_t y10[80];
  std::memcpy(y10, x, sizeof(x));
  int16_t y20[80];
  QZ_BRV_AMRWB_Syn_filt(a, 10, y10, y10, 80, mem10, 1);
  QZ_BRV_AMRWB_Syn_filt(a, 20, x, y20, 80, mem20, 1);
  EXPECT_EQ(0, std::memcmp(y10, y20, sizeof(y10)));
  EXPECT_EQ(0, std::memcmp(mem10, mem20 + 10, sizeof(mem10)));
  int16_t before[20];
  std::memcpy(before, mem20, sizeof(before));
  QZ_BRV_AMRWB_Syn_filt(a, 20, x, y20, 80, mem20, 0);  // update 0 keeps the memory
  EXPECT_EQ(0, std::memcmp(before, mem20, sizeof(before)));
}

using namespace zev_bop;

// L_msu, counting the steps at which the sum saturates.
int g_saturations = 0;
Word32 Msu(Word32 L, Word16 x, Word16 a) {
  const Word32 r = L_msu(L, x, a);
  g_saturations += r != static_cast<int64_t>(L) - 2 * int64_t{x} * a;
  return r;
}

// The standard's 16-bit synthesis filter, every tap summed serially with saturation.
void SerialSynFilt(const int16_t* a, int m, const int16_t* x, int16_t* y, int16_t* mem) {
  int16_t buf[20 + 80];
  int16_t* yy = buf + m;
  std::memcpy(buf, mem, sizeof(int16_t) * m);
  const Word16 a0 = shr(a[0], 1);
  const Word16 shift = add(norm_s(a[0]), 1);
  for (int i = 0; i < 80; ++i) {
    Word32 L = L_mult(x[i], a0);
    for (int j = 1; j <= m; ++j) L = Msu(L, yy[i - j], a[j]);
    yy[i] = round_h(L_shl(L, shift));
    y[i] = yy[i];
  }
  std::memcpy(mem, yy + 80 - m, sizeof(int16_t) * m);
}

// The standard's double-precision LP synthesis, de-emphasis and 50 Hz high-pass of a subframe.
void SerialSpeechSynthesis(const int16_t* Aq, const int16_t* exc, int16_t Q_new, int16_t* out,
                           QZ_BRV_AMRWB_SynthMem* mem) {
  int16_t hi_buf[16 + 64];
  int16_t lo_buf[16 + 64];
  int16_t* hi = hi_buf + 16;
  int16_t* lo = lo_buf + 16;
  for (int i = 0; i < 16; ++i) {
    hi_buf[i] = static_cast<int16_t>(mem->syn[i] >> 16);
    lo_buf[i] = static_cast<int16_t>(mem->syn[i] & 0xffff);
  }
  const Word16 a0 = shr(Aq[0], add(Q_new, 4));
  const Word16 shift = add(norm_s(Aq[0]), 1);
  for (int i = 0; i < 64; ++i) {
    Word32 L = 0;
    for (int j = 1; j <= 16; ++j) L = Msu(L, lo[i - j], Aq[j]);
    L = L_mac(L_shr(L, 12), exc[i], a0);
    for (int j = 1; j <= 16; ++j) L = Msu(L, hi[i - j], Aq[j]);
    L = L_shl(L, shift);
    hi[i] = extract_h(L);
    lo[i] = extract_l(L_msu(L_shr(L, 4), hi[i], 2048));
  }
  for (int i = 0; i < 16; ++i) {
    mem->syn[i] =
        static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint16_t>(hi[48 + i])) << 16 |
                             static_cast<uint16_t>(lo[48 + i]));
  }
  Word16 prev = mem->deemph;
  for (int i = 0; i < 64; ++i) {
    Word32 L = L_shl(L_mac(L_deposit_h(hi[i]), lo[i], 8), 3);
    prev = round_h(L_shl(L_mac(L, prev, 11141), 1));
    out[i] = prev;
  }
  mem->deemph = prev;
  QZ_BRV_AMRWB_HP50_12k8(out, 64, &mem->hp50);
}

// Unweighted filters, and for every other run coefficients of any size (filters that blow
// up), with input from silence to full scale, in runs of subframes that carry the memories:
// quiet samples take the plain sums, loud ones (whose partial sums saturate) the serial ones,
// and the switch between them falls anywhere in a subframe.
TEST(AmrwbSynth, SynthesisFiltersEqualTheSerialSumsQuietOrLoud) {
  Lcg rng{23};
  g_saturations = 0;
  for (int run = 0; run < 200; ++run) {
    const int m = run % 2 == 0 ? 16 : 20;
    int16_t a[21];
    RandomFilter(&rng, a, m, 32767);
    if (run % 4 >= 2) {
      for (int j = 1; j <= m; ++j) a[j] = static_cast<int16_t>(rng.Below(65536) - 32768);
    }
    int16_t mem_a[20] = {};
    int16_t mem_b[20] = {};
    QZ_BRV_AMRWB_SynthMem syn_a = {};
    QZ_BRV_AMRWB_SynthMem syn_b = {};
    const int16_t q_new = static_cast<int16_t>(rng.Below(9));
    for (int k = 0; k < 6; ++k) {
      const int amp = 1 << rng.Below(16);
      int16_t x[80];
      for (int16_t& v : x) v = static_cast<int16_t>(rng.Below(2 * amp) - amp);
      int16_t ya[80];
      int16_t yb[80];
      QZ_BRV_AMRWB_Syn_filt(a, static_cast<int16_t>(m), x, ya, 80, mem_a, 1);
      SerialSynFilt(a, m, x, yb, mem_b);
      ASSERT_EQ(0, std::memcmp(ya, yb, sizeof(ya))) << run << " " << k;
      ASSERT_EQ(0, std::memcmp(mem_a, mem_b, sizeof(mem_a)));
      QZ_BRV_AMRWB_speech_synthesis(a, x, q_new, ya, &syn_a);
      SerialSpeechSynthesis(a, x, q_new, yb, &syn_b);
      ASSERT_EQ(0, std::memcmp(ya, yb, sizeof(int16_t) * 64)) << run << " " << k;
      ASSERT_EQ(0, std::memcmp(&syn_a, &syn_b, sizeof(syn_a)));
    }
  }
  EXPECT_GT(g_saturations, 1000);  // the loud runs do saturate partial sums
}

TEST(AmrwbSynth, IsfExtrapolationEqualsOpencore) {
  Lcg rng{9};
  for (int run = 0; run < 500; ++run) {
    int16_t ours[20];
    int16_t theirs[20];
    RandomIsf(&rng, ours, 100 + rng.Below(700));
    std::memcpy(theirs, ours, sizeof(ours));
    QZ_BRV_AMRWB_Isf_Extrapolation(ours);
    isf_extrapolation(theirs);
    ASSERT_EQ(0, std::memcmp(ours, theirs, sizeof(ours))) << run;
  }
}

}  // namespace
}  // namespace codec_test
