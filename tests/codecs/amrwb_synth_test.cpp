// The synthesis filter and the ISF extrapolation of the wideband decoder against
// vo-amrwbenc's and opencore-amrwb's routines, and the filter at an order of its caller's.
#include <gtest/gtest.h>

#include <cstring>

#include "amrwb_dsp.h"
#include "amrwb_tables.h"
#include "amrwb_voenc.h"
#include "lcg.h"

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
