// The filters, correlations and searches of the G.729 codec take exact shortcuts where the
// magnitudes allow (g729_dot.h, g729_filter.cpp, the encoder's pitch, codebook and LSP
// searches). Held here against the standard's term-by-term form with the saturating
// operators, on quiet, loud and pathological inputs (the conformance sequences rarely reach
// the saturating cases).
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "g729_common.h"
#include "g729_dot.h"
#include "g729_encoder.h"
#include "g729_oracle.h"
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

// Encoder signals: quiet and moderate ones without extremes (so that the shortcuts apply),
// and loud ones with them (so that the fallbacks run).
Word16 EncSample(Lcg& rng, int loudness) {
  if (loudness == 2) return Sample(rng, 2);
  const int span = loudness == 0 ? 300 : 3000;
  return Word16(rng.Between(-span, span));
}

namespace ref {

using namespace zev_bop;

// rr of the fixed-codebook search as the standard lays it out: the five diagonals (track
// 0..4, 8 positions each), then the cross matrices of tracks (0,1), (0,2), (0,3), (0,4),
// (1,2), (1,3), (1,4), (2,3), (2,4), 8 x 8 each, row by the first track's position.
int RrIndex(int p, int q) {
  static const int kPairs[9][2] = {{0, 1}, {0, 2}, {0, 3}, {0, 4}, {1, 2},
                                   {1, 3}, {1, 4}, {2, 3}, {2, 4}};
  if (p == q) return 8 * (p % 5) + p / 5;
  if (p % 5 > q % 5) std::swap(p, q);
  for (int k = 0; k < 9; ++k)
    if (kPairs[k][0] == p % 5 && kPairs[k][1] == q % 5) return 40 + 64 * k + 8 * (p / 5) + q / 5;
  return -1;
}

void CorH(const Word16* H, Word16* rr) {
  Word32 cor = 0;
  for (int i = 0; i < 40; ++i) cor = L_mac(cor, H[i], H[i]);
  Word16 h[40];
  if (sub(extract_h(cor), 32000) > 0) {
    for (int i = 0; i < 40; ++i) h[i] = shr(H[i], 1);
  } else {
    const Word16 k = shr(norm_l(cor), 1);
    for (int i = 0; i < 40; ++i) h[i] = shl(H[i], k);
  }
  for (int p = 0; p < 40; ++p) {
    for (int q = p; q < 40; ++q) {
      const int at = RrIndex(p, q);
      if (at < 0) continue;
      Word32 s = 0;
      for (int n = 0; n <= 39 - q; ++n) s = L_mac(s, h[n], h[n + q - p]);
      rr[at] = extract_h(s);
    }
  }
}

void CorHX(const Word16* h, const Word16* x, Word16* d) {
  Word32 y32[40], max = 0;
  for (int i = 0; i < 40; ++i) {
    Word32 s = 0;
    for (int j = i; j < 40; ++j) s = L_mac(s, x[j], h[j - i]);
    y32[i] = s;
    if (L_abs(s) > max) max = L_abs(s);
  }
  Word16 j = norm_l(max);
  if (j > 16) j = 16;
  j = sub(18, j);
  for (int i = 0; i < 40; ++i) d[i] = extract_l(L_shr(y32[i], j));
}

// The adaptive vector at lag t0, fraction frac, with the standard's 31-tap filter, in place.
void PredLt3(Word16* exc, Word16 t0, Word16 frac, const std::vector<long>& inter_3l) {
  const Word16* x0 = exc - t0;
  int f = -frac;
  if (f < 0) {
    f += 3;
    --x0;
  }
  for (int j = 0; j < 40; ++j) {
    const Word16* x1 = x0++;
    const Word16* x2 = x0;
    Word32 s = 0;
    for (int i = 0, k = 0; i < 10; ++i, k += 3) {
      s = L_mac(s, x1[-i], static_cast<Word16>(inter_3l[f + k]));
      s = L_mac(s, x2[i], static_cast<Word16>(inter_3l[3 - f + k]));
    }
    exc[j] = round_h(s);
  }
}

Word32 EvenCorr(const Word16* x, const Word16* y, Word32 s) {
  for (int k = 0; k < 80; k += 2) s = L_mac(s, x[k], y[k]);
  return s;
}

Word16 Normalised(const Word16* sig, Word16 t, Word32 max) {
  Word32 e = QZ_BRV_G729AB_Inv_sqrt(EvenCorr(sig - t, sig - t, 1));
  Word16 mh, ml, eh, el;
  L_Extract(max, &mh, &ml);
  L_Extract(e, &eh, &el);
  return extract_l(Mpy_32(mh, ml, eh, el));
}

Word16 BestLag(const Word16* sig, int from, int to, int step, Word32* max) {
  Word16 t = static_cast<Word16>(from);
  *max = kMin32;
  for (int i = from; i < to; i += step) {
    const Word32 s = EvenCorr(sig, sig - i, 0);
    if (L_sub(s, *max) > 0) {
      *max = s;
      t = static_cast<Word16>(i);
    }
  }
  return t;
}

Word16 PitchOl(const Word16* signal) {
  Word16 buf[143 + 80];
  Word16* sig = buf + 143;
  Word32 e = 0;
  for (int i = -143; i < 80; i += 2) e = L_mac(e, signal[i], signal[i]);
  for (int i = -143; i < 80; ++i) {
    if (e == kMax32) {
      sig[i] = shr(signal[i], 3);
    } else if (L_sub(e, 1048576) < 0) {
      sig[i] = shl(signal[i], 3);
    } else {
      sig[i] = signal[i];
    }
  }
  Word32 max;
  Word16 t1 = BestLag(sig, 20, 40, 1, &max);
  Word16 m1 = Normalised(sig, t1, max);
  Word16 t2 = BestLag(sig, 40, 80, 1, &max);
  Word16 m2 = Normalised(sig, t2, max);
  Word16 t3 = BestLag(sig, 80, 143, 2, &max);
  for (Word16 t : {static_cast<Word16>(t3 + 1), static_cast<Word16>(t3 - 1)}) {
    const Word32 s = EvenCorr(sig, sig - t, 0);
    if (L_sub(s, max) > 0) {
      max = s;
      t3 = t;
    }
  }
  Word16 m3 = Normalised(sig, t3, max);
  Word16 i = sub(shl(t2, 1), t3);
  if (sub(abs_s(i), 5) < 0) m2 = add(m2, shr(m3, 2));
  i = add(i, t2);
  if (sub(abs_s(i), 7) < 0) m2 = add(m2, shr(m3, 2));
  i = sub(shl(t1, 1), t2);
  if (sub(abs_s(i), 5) < 0) m1 = add(m1, mult(m2, 6554));
  i = add(i, t1);
  if (sub(abs_s(i), 7) < 0) m1 = add(m1, mult(m2, 6554));
  if (sub(m1, m2) < 0) {
    m1 = m2;
    t1 = t2;
  }
  if (sub(m1, m3) < 0) t1 = t3;
  return t1;
}

Word16 PitchFr3(Word16* exc, const Word16* xn, const Word16* h, Word16 t0_min, Word16 t0_max,
                Word16 i_subfr, Word16* frac, const std::vector<long>& inter_3l) {
  Word16 dn[40];
  CorHX(h, xn, dn);
  auto corr = [&](const Word16* v) {
    Word32 s = 0;
    for (int i = 0; i < 40; ++i) s = L_mac(s, dn[i], v[i]);
    return s;
  };
  Word32 max = kMin32;
  Word16 t0 = t0_min;
  for (Word16 t = t0_min; t <= t0_max; ++t) {
    const Word32 c = corr(exc - t);
    if (L_sub(c, max) > 0) {
      max = c;
      t0 = t;
    }
  }
  PredLt3(exc, t0, 0, inter_3l);
  max = corr(exc);
  *frac = 0;
  if (i_subfr == 0 && t0 > 84) return t0;
  Word16 keep[40];
  std::copy(exc, exc + 40, keep);
  PredLt3(exc, t0, -1, inter_3l);
  Word32 c = corr(exc);
  if (L_sub(c, max) > 0) {
    max = c;
    *frac = -1;
    std::copy(exc, exc + 40, keep);
  }
  PredLt3(exc, t0, 1, inter_3l);
  c = corr(exc);
  if (L_sub(c, max) > 0) {
    *frac = 1;
  } else {
    std::copy(keep, keep + 40, exc);
  }
  return t0;
}

}  // namespace ref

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

// The decoder's and the encoder's adaptive-codebook vector: the same interpolation, each
// routine with shortcuts of its own.
TEST(G729Shortcuts, AdaptiveCodebooksEqualTheTermByTermForm) {
  const std::vector<long> inter_3l = G729JsonTable("inter_3l");
  ASSERT_EQ(inter_3l.size(), 31u);
  const struct {
    const char* name;
    void (*run)(Word16*, Word16, Word16);
  } routines[] = {{"decoder", QZ_BRV_G729AB_Pred_lt_3_de},
                  {"encoder", QZ_BRV_G729AB_Pred_lt_3_dot}};
  Lcg rng{5};
  for (const auto& r : routines) {
    for (int trial = 0; trial < 3000; ++trial) {
      const int loud = trial % 3;
      const Word16 t0 = Word16(rng.Between(20, 143));
      const Word16 frac = Word16(rng.Between(-1, 1));
      std::vector<Word16> ours(154 + 40), want;
      for (auto& v : ours) v = trial % 2 ? Sample(rng, loud) : EncSample(rng, loud);
      want = ours;
      r.run(&ours[154], t0, frac);
      ref::PredLt3(&want[154], t0, frac, inter_3l);
      ASSERT_EQ(ours, want) << r.name << ", trial " << trial << " t0 " << t0 << " frac " << frac;
    }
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

// The encoder's shortcuts.

// An impulse response of a weighted synthesis filter (Q12, starting at 4096) of some loudness,
// or anything at all.
void ImpulseResponse(Lcg& rng, int loudness, Word16* h) {
  h[0] = loudness == 2 && rng.Below(4) == 0 ? Sample(rng, 2) : 4096;
  const double decay = 0.5 + 0.45 * rng.Below(100) / 100.0;
  double amp = loudness == 0 ? 1500 : loudness == 1 ? 6000 : 30000;
  for (int i = 1; i < 40; ++i) {
    h[i] = loudness == 2 && rng.Below(8) == 0 ? Sample(rng, 2)
                                              : Word16(rng.Between(-int(amp), int(amp)));
    amp *= decay;
  }
}

TEST(G729Shortcuts, CodebookCorrelationsEqualTheTermByTermForm) {
  Lcg rng{909};
  for (int trial = 0; trial < 3000; ++trial) {
    const int loud = trial % 3;
    Word16 h[40], x[40];
    ImpulseResponse(rng, loud, h);
    for (auto& v : x) v = EncSample(rng, loud);
    Word16 ours[616], want[616];
    std::fill(ours, ours + 616, 0x5555);
    std::fill(want, want + 616, 0x5555);
    QZ_BRV_G729AB_Cor_h(h, ours);
    ref::CorH(h, want);
    ASSERT_TRUE(std::equal(ours, ours + 616, want)) << "rr, trial " << trial;
    QZ_BRV_G729AB_Cor_h_X(h, x, ours);
    ref::CorHX(h, x, want);
    ASSERT_TRUE(std::equal(ours, ours + 40, want)) << "dn, trial " << trial;
  }
}

TEST(G729Shortcuts, PitchSearchesEqualTheTermByTermForm) {
  const std::vector<long> inter_3l = G729JsonTable("inter_3l");
  Lcg rng{4242};
  for (int trial = 0; trial < 2000; ++trial) {
    const int loud = trial % 3;
    // Open loop on 143 past and 80 new weighted samples, some of them periodic.
    std::vector<Word16> wsp(143 + 80);
    const int period = rng.Between(20, 143);
    for (size_t i = 0; i < wsp.size(); ++i)
      wsp[i] = rng.Below(2) ? EncSample(rng, loud) : wsp[i >= size_t(period) ? i - period : i];
    ASSERT_EQ(QZ_BRV_G729AB_Pitch_ol_fast(&wsp[143]), ref::PitchOl(&wsp[143])) << trial;

    // Closed loop over an excitation of 154 past samples.
    Word16 h[40], xn[40];
    ImpulseResponse(rng, loud, h);
    for (auto& v : xn) v = EncSample(rng, loud);
    std::vector<Word16> ours(154 + 40), want;
    for (auto& v : ours) v = EncSample(rng, loud);
    want = ours;
    const Word16 i_subfr = Word16(40 * rng.Below(2));
    const Word16 t0_min = Word16(rng.Between(20, 134));
    const Word16 t0_max = Word16(t0_min + (i_subfr ? 9 : 6));
    Word16 frac_ours, frac_want;
    const Word16 t_ours =
        QZ_BRV_G729AB_Pitch_fr3_fast(&ours[154], xn, h, t0_min, t0_max, i_subfr, &frac_ours);
    const Word16 t_want =
        ref::PitchFr3(&want[154], xn, h, t0_min, t0_max, i_subfr, &frac_want, inter_3l);
    ASSERT_EQ(t_ours, t_want) << trial;
    ASSERT_EQ(frac_ours, frac_want) << trial;
    ASSERT_EQ(ours, want) << trial;
  }
}

// The position search on plain integers, where the caller allows it, chooses as the search
// with the saturating operators; near the limits (|rr| 32766, dn 8191) too.
TEST(G729Shortcuts, CodebookSearchOnPlainIntegersEqualsTheStandardArithmetic) {
  Lcg rng{2718};
  for (int trial = 0; trial < 3000; ++trial) {
    const int loud = trial % 3;
    Word16 dn[40], rr[616];
    const int dn_max = loud == 2 ? 8191 : loud == 1 ? 4000 : 300;
    const int rr_max = loud == 2 ? 32766 : loud == 1 ? 12000 : 2000;
    for (auto& v : dn) v = Word16(rng.Below(8) == 0 ? dn_max : rng.Between(0, dn_max));
    for (auto& v : rr) v = Word16(rng.Below(8) == 0 ? rr_max : rng.Between(-rr_max, rr_max));
    for (int i = 0; i < 40; ++i) rr[i] = Word16(rng.Between(rr_max / 2, rr_max));  // diagonals
    Word16 plain[4], standard[4];
    G729_acelp_search(dn, rr, plain, true);
    G729_acelp_search(dn, rr, standard, false);
    ASSERT_TRUE(std::equal(plain, plain + 4, standard)) << "trial " << trial;
  }
}

TEST(G729Shortcuts, LspSearchesEqualTheTermByTermForm) {
  Lcg rng{1618};
  for (int trial = 0; trial < 2000; ++trial) {
    const int loud = trial % 3;
    Word16 rbuf[10], wegt[10];
    for (auto& v : rbuf) v = EncSample(rng, loud);
    for (auto& v : wegt) v = Word16(rng.Between(2048, 32767));
    Word16 best = 0;
    Word32 dmin = zev_bop::kMax32;
    for (int i = 0; i < 128; ++i) {
      Word32 d = 0;
      for (int j = 0; j < 10; ++j) {
        const Word16 t = zev_bop::sub(rbuf[j], QZ_BRV_G729AB_lspcb1[i][j]);
        d = zev_bop::L_mac(d, t, t);
      }
      if (zev_bop::L_sub(d, dmin) < 0) {
        dmin = d;
        best = Word16(i);
      }
    }
    ASSERT_EQ(G729_lsp_pre_select(rbuf), best) << trial;
    const Word16* cb1 = QZ_BRV_G729AB_lspcb1[rng.Below(128)];
    for (int from : {0, 5}) {
      best = 0;
      dmin = zev_bop::kMax32;
      for (int k = 0; k < 32; ++k) {
        Word32 d = 0;
        for (int j = from; j < from + 5; ++j) {
          const Word16 t = zev_bop::sub(zev_bop::sub(rbuf[j], cb1[j]), QZ_BRV_G729AB_lspcb2[k][j]);
          d = zev_bop::L_mac(d, zev_bop::mult(wegt[j], t), t);
        }
        if (zev_bop::L_sub(d, dmin) < 0) {
          dmin = d;
          best = Word16(k);
        }
      }
      ASSERT_EQ(G729_lsp_select_half(rbuf, cb1, wegt, from, from + 5), best) << trial;
    }
  }
}

}  // namespace
