// The filters and multiply-accumulate chains of the G.729 codec take exact shortcuts where the
// magnitudes allow (g729_dot.h, g729_filter.cpp). Held here against the standard's
// term-by-term form with the saturating operators, on quiet, loud and pathological inputs
// (the conformance sequences rarely reach the saturating cases).
#include <gtest/gtest.h>

#include <vector>

#include "g729_common.h"
#include "g729_dot.h"
#include "lcg.h"

using namespace codec_test;

namespace {

// The standard's operators with its overflow flag.
struct Flagged {
  bool ovf = false;
  Word32 add(Word32 a, Word32 b) {
    int64_t s = int64_t(a) + b;
    if (s > INT32_MAX || s < INT32_MIN) ovf = true;
    return zev_bop::L_saturate(s);
  }
  Word32 mult(Word16 a, Word16 b) {
    if (a == -32768 && b == -32768) {
      ovf = true;
      return INT32_MAX;
    }
    return Word32(a) * b * 2;
  }
  Word32 mac(Word32 acc, Word16 a, Word16 b) { return add(acc, mult(a, b)); }
  Word32 msu(Word32 acc, Word16 a, Word16 b) {
    Word32 p = mult(a, b);
    int64_t s = int64_t(acc) - p;
    if (s > INT32_MAX || s < INT32_MIN) ovf = true;
    return zev_bop::L_saturate(s);
  }
  Word32 shl(Word32 x, int n) {
    for (int i = 0; i < n; ++i) {
      if (x > 0x3fffffff || x < -0x40000000) {
        ovf = true;
        return x > 0 ? INT32_MAX : INT32_MIN;
      }
      x *= 2;
    }
    return x;
  }
  Word16 round(Word32 x) { return zev_bop::extract_h(add(x, 0x8000)); }
};

// Values from quiet to full scale, with the extremes over-represented.
Word16 Sample(Lcg& rng, int loudness) {
  switch (rng.Below(8)) {
    case 0:
      return -32768;
    case 1:
      return 32767;
    default: {
      const int span = loudness == 0 ? 500 : loudness == 1 ? 8000 : 32768;
      return Word16(rng.Between(-span, span - 1));
    }
  }
}

Word16 Coefficient(Lcg& rng, int loudness) {
  if (loudness == 2 && rng.Below(16) == 0) return -32768;
  const int span = loudness == 0 ? 4096 : loudness == 1 ? 12000 : 32767;
  return Word16(rng.Between(-span, span));
}

TEST(G729Shortcuts, SynthesisFilterEqualsTheTermByTermForm) {
  Lcg rng{2024};
  for (int trial = 0; trial < 3000; ++trial) {
    const int loud = trial % 3;
    Word16 a[11];
    a[0] = 4096;
    for (int j = 1; j <= 10; ++j) a[j] = Coefficient(rng, loud);
    Word16 x[40], ours[50], ref[50];
    for (auto& v : x) v = Sample(rng, loud);
    for (int i = 0; i < 10; ++i) ours[i] = ref[i] = Sample(rng, loud);
    const Word16 flag = G729_syn_filt(a, x, ours + 10, 40);
    Flagged f;
    for (int i = 0; i < 40; ++i) {
      Word32 s = f.mult(x[i], a[0]);
      for (int j = 1; j <= 10; ++j) s = f.msu(s, a[j], ref[10 + i - j]);
      ref[10 + i] = f.round(f.shl(s, 3));
    }
    for (int i = 0; i < 50; ++i) ASSERT_EQ(ours[i], ref[i]) << "trial " << trial << " i " << i;
    ASSERT_EQ(flag != 0, f.ovf) << "trial " << trial;
  }
}

TEST(G729Shortcuts, ResidualEqualsTheTermByTermForm) {
  Lcg rng{77};
  for (int trial = 0; trial < 3000; ++trial) {
    const int loud = trial % 3;
    Word16 a[11], x[50], ours[40];
    for (auto& v : a) v = Coefficient(rng, loud);
    for (auto& v : x) v = Sample(rng, loud);
    QZ_BRV_G729AB_Residu(a, x + 10, ours);
    for (int i = 0; i < 40; ++i) {
      Word32 s = zev_bop::L_mult(x[10 + i], a[0]);
      for (int j = 1; j <= 10; ++j) s = zev_bop::L_mac(s, a[j], x[10 + i - j]);
      ASSERT_EQ(ours[i], zev_bop::round_h(zev_bop::L_shl(s, 3))) << "trial " << trial;
    }
  }
}

TEST(G729Shortcuts, AdaptiveCodebookEqualsTheTermByTermForm) {
  Lcg rng{5};
  for (int trial = 0; trial < 3000; ++trial) {
    const int loud = trial % 3;
    const Word16 t0 = Word16(rng.Between(20, 143));
    const Word16 frac = Word16(rng.Between(-1, 1));
    std::vector<Word16> ours(154 + 40), ref;
    for (auto& v : ours) v = Sample(rng, loud);
    ref = ours;
    QZ_BRV_G729AB_Pred_lt_3_de(&ours[154], t0, frac);
    // The standard's form, in place.
    Word16* exc = &ref[154];
    const Word16* x0 = exc - t0;
    int f = -frac;
    if (f < 0) {
      f += 3;
      --x0;
    }
    const auto& c = QZ_BRV_G729AB_inter_3l_de;
    for (int j = 0; j < 40; ++j) {
      const Word16* x1 = x0++;
      const Word16* x2 = x0;
      Word32 s = 0;
      for (int i = 0; i < 10; ++i) {
        s = zev_bop::L_mac(s, x1[-i], c[f][i]);
        s = zev_bop::L_mac(s, x2[i], c[3 - f][i]);
      }
      exc[j] = zev_bop::round_h(s);
    }
    ASSERT_EQ(ours, ref) << "trial " << trial << " t0 " << t0 << " frac " << frac;
  }
}

TEST(G729Shortcuts, MacAndEnergyChainsEqualTheTermByTermForm) {
  Lcg rng{31337};
  for (int trial = 0; trial < 5000; ++trial) {
    const int loud = trial % 3;
    const int n = rng.Between(1, 60);
    std::vector<Word16> x(n), y(n);
    for (auto& v : x) v = Sample(rng, loud);
    for (auto& v : y) v = Sample(rng, loud);
    const Word32 start = rng.Below(2) ? 0 : Word32(rng.Next() << 8) >> rng.Below(31);
    Word32 ref = start;
    for (int k = 0; k < n; ++k) ref = zev_bop::L_mac(ref, x[k], y[k]);
    ASSERT_EQ(g729ab_op::mac_chain(start, x.data(), y.data(), n), ref) << trial;
    const Word32 e0 = rng.Below(2);
    Word32 eref = e0;
    for (int k = 0; k < n; ++k) eref = zev_bop::L_mac(eref, x[k], x[k]);
    ASSERT_EQ(g729ab_op::energy_chain(e0, x.data(), n), eref) << trial;
  }
}

}  // namespace
