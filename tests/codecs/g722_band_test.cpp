// The steady-state sub-band decoders (g722_band.h), in both their vector and their plain form,
// against the per-step routines QZ_BRV_G722_lsbdec and QZ_BRV_G722_hsbdec: from codec states
// whose every word is random (so that every saturation and limit is reached, not only those
// that decoding real codes reaches) and from states reached by decoding random codes.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "g722_band.h"
#include "g722_plc.h"
#include "lcg.h"

namespace {

struct Rng : codec_test::Lcg {
  Word16 Any() { return static_cast<Word16>(Next() & 0xffff); }
  // Mostly ordinary magnitudes, now and then the extremes.
  Word16 Wide() {
    switch (Next() % 8) {
      case 0:
        return -32768;
      case 1:
        return 32767;
      case 2:
        return static_cast<Word16>(Next() % 64) - 32;
      default:
        return Any();
    }
  }
};

void RandomState(Rng& r, QZ_BRV_G722_STATE* s) {
  Word16* w = reinterpret_cast<Word16*>(s);
  for (size_t i = 0; i < sizeof(*s) / sizeof(Word16); ++i) w[i] = r.Wide();
}

// The words of both sub-bands (everything but the two QMF delay lines).
bool SameBands(const QZ_BRV_G722_STATE& a, const QZ_BRV_G722_STATE& b) {
  return std::memcmp(&a, &b, offsetof(QZ_BRV_G722_STATE, qmf_tx_delay)) == 0;
}

const QZ_BRV_G722_DEC_CHOICE kPlain = {QZ_BRV_G722_lsbdec,
                                       QZ_BRV_G722_hsbdec,
                                       QZ_BRV_G722_NBPHnofilter,
                                       0,
                                       0,
                                       QZ_BRV_G722_DCremovalMemUpdate,
                                       15360};

// Decodes `steps` random codes from state s with both implementations and compares every
// output and the band words after the run.
template <typename Zero>
void CheckRun(Rng& r, const QZ_BRV_G722_STATE& start, int steps) {
  QZ_BRV_G722_STATE ref = start, fast = start;
  QZ_BRV_G722_WB_PLC_STATE plc;
  QZ_BRV_G722_Reset_WB_PLC(&plc);
  const QZ_BRV_G722_SCALES& scales = QZ_BRV_G722_scale_tables();
  QZ_BRV_G722_BAND<Zero> lo, hi;
  QZ_BRV_G722_band_load(&lo, fast, true);
  QZ_BRV_G722_band_load(&hi, fast, false);
  for (int j = 0; j < steps; ++j) {
    int code = static_cast<int>(r.Next() & 0xff);
    Word16 rl = QZ_BRV_G722_lsbdec(static_cast<Word16>(code & 0x3f), 15360, &ref);
    Word16 ph = static_cast<Word16>(
        QZ_BRV_G722_add(QZ_BRV_G722_invqah(static_cast<Word16>(code >> 6), ref.deth), ref.szh));
    Word16 rh = QZ_BRV_G722_hsbdec(static_cast<Word16>(code >> 6), &ref, &plc, &kPlain,
                                   static_cast<Word16>(j));
    int fastPh, fastRh;
    ASSERT_EQ(QZ_BRV_G722_low_step(&lo, code & 0x3f, scales), rl) << "step " << j;
    ASSERT_EQ(QZ_BRV_G722_high_step(&hi, code >> 6, scales, &fastPh, &fastRh), rh) << "step " << j;
    ASSERT_EQ(fastPh, ph) << "step " << j;
    ASSERT_EQ(fastRh, ref.rh[0]) << "step " << j;
    ASSERT_EQ(lo.a1, ref.al[1]);
    ASSERT_EQ(lo.a2, ref.al[2]);
    ASSERT_EQ(lo.nb, ref.nbl);
    ASSERT_EQ(hi.nb, ref.nbh);
  }
  QZ_BRV_G722_band_store(lo, &fast, true);
  QZ_BRV_G722_band_store(hi, &fast, false);
  ASSERT_TRUE(SameBands(fast, ref));
}

template <typename Zero>
void CheckForm() {
  Rng r{12345};
  // From random states: a few steps each, where the odd start values still matter.
  for (int run = 0; run < 3000; ++run) {
    QZ_BRV_G722_STATE s;
    RandomState(r, &s);
    CheckRun<Zero>(r, s, 4);
    if (::testing::Test::HasFatalFailure()) return;
  }
  // From the reset state, long runs of random codes (loud, often saturating signals).
  for (int run = 0; run < 4; ++run) {
    QZ_BRV_G722_STATE s;
    QZ_BRV_G722_reset_decoder(&s);
    CheckRun<Zero>(r, s, 20000);
    if (::testing::Test::HasFatalFailure()) return;
  }
}

TEST(G722SteadyStateBands, PlainFormMatchesTheRoutines) { CheckForm<QZ_BRV_G722_ZERO_SCALAR>(); }

#if defined(__SSE2__)
TEST(G722SteadyStateBands, VectorFormMatchesTheRoutines) { CheckForm<QZ_BRV_G722_ZERO_SSE2>(); }
#endif

// The scale tables hold the scale factor routines' values for every reachable log scale
// factor, not only for multiples of 64.
TEST(G722SteadyStateBands, ScaleTablesCoverEveryLogScaleFactor) {
  const QZ_BRV_G722_SCALES& t = QZ_BRV_G722_scale_tables();
  for (int nb = 0; nb <= 18432; ++nb)
    ASSERT_EQ(t.low[nb >> 6], QZ_BRV_G722_scalel(static_cast<Word16>(nb))) << nb;
  for (int nb = 0; nb <= 22528; ++nb)
    ASSERT_EQ(t.high[nb >> 6], QZ_BRV_G722_scaleh(static_cast<Word16>(nb))) << nb;
}

// The receive QMF over a block against one call per pair, with full-scale sub-band samples
// that drive the output into its limits.
TEST(G722SteadyStateBands, ReceiveQmfBlockMatchesPairByPair) {
  Rng r{777};
  for (int run = 0; run < 200; ++run) {
    QZ_BRV_G722_STATE a;
    RandomState(r, &a);
    QZ_BRV_G722_STATE b = a;
    int n = 1 + static_cast<int>(r.Next() % 80);
    Word16 rl[80], rh[80], blockOut[160], pairOut[160];
    for (int j = 0; j < n; ++j) {
      rl[j] = r.Wide();
      rh[j] = r.Wide();
    }
    QZ_BRV_G722_qmf_rx_block(rl, rh, n, blockOut, &a);
    for (int j = 0; j < n; ++j)
      QZ_BRV_G722_qmf_rx(rl[j], rh[j], &pairOut[2 * j], &pairOut[2 * j + 1], &b);
    ASSERT_EQ(std::memcmp(blockOut, pairOut, sizeof(Word16) * 2 * n), 0) << "run " << run;
    ASSERT_EQ(std::memcmp(a.qmf_rx_delay, b.qmf_rx_delay, sizeof(a.qmf_rx_delay)), 0)
        << "run " << run;
  }
}

}  // namespace
