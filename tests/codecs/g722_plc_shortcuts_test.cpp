// The shortcuts of the concealment analysis against the arithmetic they stand for, written
// here step by step with the basic operators: the quick comparison of normalised
// correlations, the 32-bit and vector forms of the LPC filters, the autocorrelation, the
// decimation and the pitch refinement. Inputs reach full scale and the coefficient sets reach
// past the bounds where the shortcuts hand over to the exact 64-bit forms.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "g722_plc.h"
#include "g722_plc_norm.h"
#include "g722_plc_tables.h"
#include "lcg.h"

namespace {

struct Rng : codec_test::Lcg {
  Word16 Sample(int peak) {
    if (Next() % 16 == 0) return Next() % 2 ? 32767 : -32768;
    return static_cast<Word16>(Between(-peak, peak));
  }
};

Word16 RoundShifted(int64_t exact, int shift) {
  return QZ_BRV_G722_round(
      QZ_BRV_G722_L_shl(zev_bop::L_saturate(exact), static_cast<Word16>(shift)));
}

// -- Comparisons of C^2/E ------------------------------------------------------------------

TEST(G722PlcShortcuts, CorrelationComparisonAgreesWithMantissaArithmetic) {
  const Word16 factors[] = {32767, 25559, 23921, 22938, 18022, 15728, 14090, 13107, 12124, 9830, 1};
  Rng r{99};
  int near = 0;
  for (int i = 0; i < 200000; ++i) {
    // Magnitudes from tiny to full 32-bit range; the second correlation is often a near copy
    // of the first, scaled by the factor, so that the two sides nearly tie.
    Word32 ca = static_cast<Word32>(r.Next() << 8) >> r.Between(0, 30);
    Word32 ea = static_cast<Word32>((r.Next() << 8) & 0x7fffffff) >> r.Between(0, 30);
    Word16 f = factors[r.Next() % 11];
    Word32 cb, eb;
    if (r.Next() % 2) {
      cb = zev_bop::L_saturate(static_cast<int64_t>(ca) + r.Between(-3, 3));
      eb = zev_bop::L_saturate(static_cast<int64_t>(ea) * 32768 / f + r.Between(-3, 3));
      if (eb < 0) eb = 0;
      ++near;
    } else {
      cb = static_cast<Word32>(r.Next() << 8) >> r.Between(0, 30);
      eb = static_cast<Word32>((r.Next() << 8) & 0x7fffffff) >> r.Between(0, 30);
    }
    if (r.Next() % 16 == 0) ca = 0;
    if (r.Next() % 16 == 0) eb = 0;
    bool fa = r.Next() % 4 == 0, fb = r.Next() % 4 == 0;
    QZ_BRV_G722_CORR a = QZ_BRV_G722_corr(ca, ea, fa), b = QZ_BRV_G722_corr(cb, eb, fb);
    bool want = QZ_BRV_G722_ratio_greater(QZ_BRV_G722_corr_square(a), QZ_BRV_G722_norm32(ea),
                                          QZ_BRV_G722_corr_square(b), QZ_BRV_G722_norm32(eb), f);
    ASSERT_EQ(QZ_BRV_G722_corr_greater(a, b, f), want)
        << "c " << ca << " e " << ea << " flip " << fa << " vs c " << cb << " e " << eb << " flip "
        << fb << " f " << f;
  }
  EXPECT_GT(near, 50000);
}

TEST(G722PlcShortcuts, Log2WithinFiveUnits) {
  for (uint64_t v :
       {1ull, 2ull, 3ull, 32767ull, 65535ull, 1000003ull, 0x7fffffffull, 0x3fffffffffffffffull}) {
    double exact = 65536.0 * std::log2(static_cast<double>(v));
    EXPECT_NEAR(QZ_BRV_G722_log2_q16(v), exact, 5.0) << v;
  }
  Rng r{5};
  for (int i = 0; i < 100000; ++i) {
    uint64_t v = (static_cast<uint64_t>(r.Next()) << 40 | static_cast<uint64_t>(r.Next()) << 16 |
                  r.Next()) >>
                 r.Between(0, 62);
    if (v == 0) continue;
    ASSERT_NEAR(QZ_BRV_G722_log2_q16(v), 65536.0 * std::log2(static_cast<double>(v)), 5.0) << v;
  }
}

// -- LPC filters and autocorrelation ----------------------------------------------------------

// A(z) in Q12 with a[0] 4096: small coefficients as from speech, or large ones past the bounds
// of the 32-bit forms.
void Coefficients(Rng& r, bool large, Word16* a) {
  a[0] = 4096;
  for (int k = 1; k <= 8; ++k)
    a[k] = static_cast<Word16>(large ? r.Between(-32767, 32767) : r.Between(-9000, 9000));
}

TEST(G722PlcShortcuts, FiltersAgainstBasicOperators) {
  Rng r{17};
  for (int run = 0; run < 400; ++run) {
    Word16 a[9];
    Coefficients(r, run % 4 == 3, a);
    int peak = run % 3 == 0 ? 32767 : 3000;
    Word16 in[8 + 160];
    for (Word16& v : in) v = r.Sample(peak);
    const Word16* x = in + 8;

    // Residual A(z) x, output Q1.
    Word16 res[160];
    QZ_BRV_G722_azfilterQ0_Q1(a, x, res, 160);
    for (int i = 0; i < 160; ++i) {
      int64_t acc = 0;
      for (int j = 0; j <= 8; ++j) acc += static_cast<int32_t>(a[j]) * x[i - j];
      ASSERT_EQ(res[i], RoundShifted(acc, 5)) << "run " << run << " sample " << i;
    }

    // All-pole 1/A(z) at both input scales, memory carried through.
    for (Word16 scale : {2048, 4096}) {
      Word16 mem[8], refMem[8], out[160];
      for (int j = 0; j < 8; ++j) mem[j] = refMem[j] = r.Sample(peak);
      if (scale == 2048) {
        QZ_BRV_G722_apfilterQ1_Q0(a, x, out, 160, mem);
      } else {
        QZ_BRV_G722_apfilterQ0_Q0(a, x, out, 160, mem);
      }
      std::vector<Word16> line(refMem, refMem + 8);  // oldest first
      for (int i = 0; i < 160; ++i) {
        int64_t acc = static_cast<int64_t>(x[i]) * scale;
        for (int j = 1; j <= 8; ++j) acc -= static_cast<int32_t>(a[j]) * line[line.size() - j];
        line.push_back(RoundShifted(acc, 4));
        ASSERT_EQ(out[i], line.back()) << "run " << run << " scale " << scale << " sample " << i;
      }
      ASSERT_EQ(std::memcmp(mem, line.data() + line.size() - 8, sizeof(mem)), 0);
    }
  }
}

TEST(G722PlcShortcuts, AutocorrelationAgainstBasicOperators) {
  Rng r{23};
  for (int run = 0; run < 300; ++run) {
    Word16 x[160];
    for (Word16& v : x) v = r.Sample(run % 2 ? 32767 : 500);
    Word16 hi[9], lo[9];
    QZ_BRV_G722_Autocorr(x, hi, lo);
    // Window, then the energy with a floor of 1 through the saturating chain, scaling the
    // windowed frame down by 2 bits while the chain saturates.
    Word16 w[160];
    for (int n = 0; n < 160; ++n) w[n] = QZ_BRV_G722_mult_r(x[n], TWLD_G722_win[n]);
    Word16 overflow;
    Word32 r0;
    do {
      overflow = 0;
      r0 = 1;
      for (int n = 0; n < 160; ++n) r0 = QZ_BRV_G722_L_mac0_overflow(r0, w[n], w[n], &overflow);
      if (overflow) {
        for (Word16& v : w) v = QZ_BRV_G722_shr(v, 2);
      }
    } while (overflow);
    Word16 norm = QZ_BRV_G722_norm_l(r0);
    for (int k = 0; k <= 8; ++k) {
      Word32 acc = k == 0 ? r0 : 0;
      for (int n = 0; k > 0 && n < 160 - k; ++n) acc = QZ_BRV_G722_L_mac0(acc, w[n], w[n + k]);
      Word16 h, l;
      QZ_BRV_G722_L_Extract(QZ_BRV_G722_L_shl(acc, norm), &h, &l);
      ASSERT_EQ(hi[k], h) << "run " << run << " lag " << k;
      ASSERT_EQ(lo[k], l) << "run " << run << " lag " << k;
    }
  }
}

// -- Decimation and pitch refinement ---------------------------------------------------------

TEST(G722PlcShortcuts, DecimationSumsAgainstBasicOperators) {
  Rng r{31};
  for (int run = 0; run < 300; ++run) {
    QZ_BRV_G722_WB_PLC_STATE plc;
    QZ_BRV_G722_Reset_WB_PLC(&plc);
    int peak = run % 2 ? 32767 : 2000;
    for (Word16& v : plc.decimMem) v = r.Sample(peak);
    Word16 xw[160], ds[65];
    for (Word16& v : xw) v = r.Sample(peak);
    // The 60-tap sums at every eighth sample, as a saturating chain; the largest of them
    // decides the block scaling, so the new samples show whether every sum came out right.
    std::vector<Word16> line(plc.decimMem, plc.decimMem + 60);
    line.insert(line.end(), xw, xw + 160);
    Word32 sums[20], peakSum = 2;
    for (int k = 0; k < 20; ++k) {
      Word32 acc = 0;
      for (int j = 0; j < 60; ++j)
        acc = QZ_BRV_G722_L_mac0(acc, TWLD_G722_bdf[j], line[60 + 8 * k + 7 - j]);
      sums[k] = acc;
      if (QZ_BRV_G722_L_abs(acc) > peakSum) peakSum = QZ_BRV_G722_L_abs(acc);
    }
    Word16 c = QZ_BRV_G722_sub(QZ_BRV_G722_norm_l(peakSum), 3);
    if (c > plc.wsDecShift) c = plc.wsDecShift;
    QZ_BRV_G722_decim(&plc, xw, ds);
    for (int k = 0; k < 20; ++k) {
      ASSERT_EQ(ds[45 + k], QZ_BRV_G722_round(QZ_BRV_G722_L_shl(sums[k], c)))
          << "run " << run << " output " << k;
    }
  }
}

// The search of the refinement step by step: scaling, then C and E at every lag as saturating
// chains, the best C^2/E by the mantissa arithmetic.
struct Refined {
  Word16 pitch, shift;
  Word32 corr, energy;
};

Refined ReferenceSearch(const Word16* x, Word16 cp) {
  int L = cp < 160 ? cp : 160;
  int lo = cp - 3 > 40 ? cp - 3 : 40;
  int hi = cp + 3 < 265 ? cp + 3 : 265;
  Word32 s = 0;
  for (int i = 0; i < L; ++i) {
    Word16 v = QZ_BRV_G722_shr(x[586 - L - lo + i], 3);
    s = QZ_BRV_G722_L_mac0(s, v, v);
  }
  Word16 f = QZ_BRV_G722_sub(6, QZ_BRV_G722_norm_l(s));
  Word16 shift = f > 0 ? QZ_BRV_G722_shr(QZ_BRV_G722_add(f, 1), 1) : 0;
  Word16 xs[586];
  for (int i = 0; i < 586; ++i) xs[i] = QZ_BRV_G722_shr(x[i], shift);
  const Word16* t = xs + 586 - L;
  Refined best{static_cast<Word16>(lo), shift, 0, 0};
  for (int k = lo; k == lo || k <= hi; ++k) {
    int64_t c = 0, e = 0;
    for (int i = 0; i < L; ++i) {
      c += static_cast<int32_t>(t[i]) * t[i - k];
      e += static_cast<int32_t>(t[i - k]) * t[i - k];
    }
    Word32 cs = zev_bop::L_saturate(c), es = zev_bop::L_saturate(e);
    if (k == lo) {
      best.corr = cs;
      best.energy = es;
      continue;
    }
    if (cs <= 0 || es <= 0) continue;
    if (best.corr <= 0 ||
        QZ_BRV_G722_ratio_greater(QZ_BRV_G722_norm_sq_signed(cs), QZ_BRV_G722_norm32(es),
                                  QZ_BRV_G722_norm_sq_signed(best.corr),
                                  QZ_BRV_G722_norm32(best.energy), 32767)) {
      best = {static_cast<Word16>(k), shift, cs, es};
    }
  }
  return best;
}

TEST(G722PlcShortcuts, PitchRefinementAgainstBasicOperators) {
  Rng r{41};
  for (int run = 0; run < 300; ++run) {
    QZ_BRV_G722_WB_PLC_STATE plc;
    QZ_BRV_G722_Reset_WB_PLC(&plc);
    // Periodic signals at every level, from quiet to clipped, with noise on top.
    int period = r.Between(40, 280);
    int level = run % 3 == 0 ? 60000 : r.Between(10, 20000);
    for (int i = 0; i < 586; ++i) {
      int v =
          (i % period < period / 3 ? level : -level / 2) + r.Between(-level / 8 - 1, level / 8 + 1);
      plc.hist[i] = static_cast<Word16>(v > 32767 ? 32767 : (v < -32768 ? -32768 : v));
    }
    Word16 cp = static_cast<Word16>(r.Between(32, 284));
    Refined want = ReferenceSearch(plc.hist, cp);
    EXPECT_EQ(QZ_BRV_G722_prfn(&plc, plc.hist, cp), want.pitch) << "run " << run;
    EXPECT_EQ(plc.pitchShift, want.shift);
    EXPECT_EQ(plc.pitchCorr, want.corr);
    EXPECT_EQ(plc.pitchEnergy, want.energy);
  }
}

}  // namespace
