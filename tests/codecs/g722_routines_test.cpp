// Routines of the G.722 codec and of its concealment, checked against outside arithmetic
// (libm, closed-form solutions, spandsp) where one exists.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "g722_plc.h"
#include "oracle.h"

using namespace codec_test;

namespace {

// -- Codec ------------------------------------------------------------------------------

TEST(G722Encode, OddCountEncodesWholePairs) {
  Pcm pcm = Tone(1000, 9000, 161);
  QZ_BRV_G722_STATE a, b;
  QZ_BRV_G722_reset_encoder(&a);
  QZ_BRV_G722_reset_encoder(&b);
  Word16 ca[81] = {0}, cb[80];
  EXPECT_EQ(QZ_BRV_G722_encode(pcm.data(), ca, 161, &a), 80);
  EXPECT_EQ(QZ_BRV_G722_encode(pcm.data(), cb, 160, &b), 80);
  EXPECT_TRUE(std::equal(cb, cb + 80, ca));
  EXPECT_EQ(ca[80], 0);
}

TEST(G722Reset, InitialValuesAndOtherDirectionUntouched) {
  QZ_BRV_G722_STATE s;
  std::memset(&s, 0x5a, sizeof(s));
  QZ_BRV_G722_reset_encoder(&s);
  EXPECT_EQ(s.detl, 32);
  EXPECT_EQ(s.deth, 8);
  const Word16* fields[] = {s.al, s.bl, s.dlt, s.plt, s.rlt,         s.ah,
                            s.bh, s.dh, s.ph,  s.rh,  s.qmf_tx_delay};
  const int counts[] = {3, 7, 7, 3, 3, 3, 7, 7, 3, 3, 24};
  for (int f = 0; f < 11; ++f)
    for (int i = 0; i < counts[f]; ++i)
      EXPECT_EQ(fields[f][i], 0) << "field " << f << "[" << i << "]";
  for (Word16 v : {s.nbl, s.sl, s.spl, s.szl, s.nbh, s.sh, s.sph, s.szh}) EXPECT_EQ(v, 0);
  for (Word16 v : s.qmf_rx_delay) EXPECT_EQ(v, 0x5a5a) << "the receive QMF belongs to the decoder";
  std::memset(s.qmf_tx_delay, 0x5a, sizeof(s.qmf_tx_delay));
  QZ_BRV_G722_reset_decoder(&s);
  for (Word16 v : s.qmf_rx_delay) EXPECT_EQ(v, 0);
  for (Word16 v : s.qmf_tx_delay) EXPECT_EQ(v, 0x5a5a) << "the transmit QMF belongs to the encoder";
}

// Full-scale square waves overdrive the analysis QMF. Our transmit QMF limits the sub-band
// samples to -16384..16383 as G.722 does; spandsp passes them on unlimited. Fed the
// unlimited samples, our sub-band encoders give spandsp's codes exactly, so the code
// differences are the limiter's alone.
TEST(G722FullScale, CodesDifferOnlyThroughTheLimiter) {
  for (int period : {7, 16, 64, 250}) {
    Pcm pcm = Square(period, 16000);
    std::vector<uint8_t> ref = SpandspEncode(pcm);
    QZ_BRV_G722_STATE limited, unlimited;
    QZ_BRV_G722_reset_encoder(&limited);
    QZ_BRV_G722_reset_encoder(&unlimited);
    int clipped = 0;
    for (size_t j = 0; j < ref.size(); ++j) {
      Word16 xl, xh;
      QZ_BRV_G722_qmf_tx(pcm[2 * j], pcm[2 * j + 1], &xl, &xh, &limited);
      EXPECT_TRUE(xl >= -16384 && xl <= 16383 && xh >= -16384 && xh <= 16383);
      // The same filter without the limiter.
      Word32 a, b;
      QZ_BRV_G722_qmf_sums(limited.qmf_tx_delay, &a, &b);
      Word16 ul = static_cast<Word16>((a + b) >> 15), uh = static_cast<Word16>((a - b) >> 15);
      clipped += ul != xl || uh != xh;
      Word16 il = QZ_BRV_G722_lsbcod(ul, &unlimited);
      Word16 ih = QZ_BRV_G722_hsbcod(uh, &unlimited);
      ASSERT_EQ(((ih << 6) | il) & 0xff, ref[j]) << "period " << period << " pair " << j;
      QZ_BRV_G722_lsbcod(xl, &limited);
      QZ_BRV_G722_hsbcod(xh, &limited);
    }
    EXPECT_GT(clipped, 0) << "period " << period << " should overdrive the QMF";
  }
}

// Decoding the same codes, our receive QMF saturates where spandsp's wraps around 16 bits:
// every differing sample is ours at full scale and spandsp's of the opposite sign.
TEST(G722FullScale, DecodedSamplesDifferOnlyWhereSpandspWraps) {
  for (int period : {7, 16, 64}) {
    std::vector<uint8_t> codes = SpandspEncode(Square(period, 16000));
    Pcm ours = OurDecode(codes), ref = SpandspDecode(codes);
    ASSERT_EQ(ours.size(), ref.size());
    int differ = 0;
    for (size_t i = 0; i < ours.size(); ++i) {
      if (ours[i] == ref[i]) continue;
      ++differ;
      bool wrapped = (ours[i] == 32767 && ref[i] < 0) || (ours[i] == -32768 && ref[i] > 0);
      EXPECT_TRUE(wrapped) << "sample " << i << ": ours " << ours[i] << ", spandsp " << ref[i];
    }
    EXPECT_GT(differ, 0) << "period " << period;
  }
}

TEST(G722Decode, DcRemovalTakesOutAConstant) {
  Word16 y = 0, x = 0, out = 0;
  for (int i = 0; i < 2000; ++i) out = QZ_BRV_G722_DCremoval(1000, &y, &x);
  EXPECT_LE(std::abs(out), 1);
  Word16 y2 = 0, x2 = 0;
  EXPECT_EQ(QZ_BRV_G722_DCremovalMemUpdate(1000, &y2, &x2), 1000);
  EXPECT_EQ(x2, 16000) << "memories run: input shifted left by 4";
}

// The decoding functions chosen per frame after a loss.
TEST(G722Decode, RecoveryChoicesPerFrame) {
  struct Case {
    Word16 goodCount, nbhClass, lbMargin;
    bool firstFrameDecoders;
    Word16 rate;  // 0: no log-scale filter
    Word16 bound;
  } cases[] = {
      {0, 2, 500, true, 51, 15884},  {1, 1, 500, false, 102, 15884}, {2, 0, 500, false, 0, 15884},
      {3, 2, 500, false, 51, 15622}, {4, 2, 500, false, 51, 15360},  {5, 1, 500, false, 0, 15360},
      {7, 2, 500, false, 51, 15360}, {8, 2, 500, false, 0, 15360},   {9, 2, 1024, false, 0, 15360},
      {0, 0, 5000, true, 0, 13312},  {3, 0, 5000, false, 0, 14336},
  };
  for (const Case& c : cases) {
    QZ_BRV_G722_WB_PLC_STATE plc;
    QZ_BRV_G722_Reset_WB_PLC(&plc);
    plc.goodCount = c.goodCount;
    plc.nbhClass = c.nbhClass;
    plc.lbMargin = c.lbMargin;
    QZ_BRV_G722_DEC_CHOICE ch = QZ_BRV_G722_DecodeChoice(&plc);
    SCOPED_TRACE(testing::Message() << "goodCount " << c.goodCount << " class " << c.nbhClass);
    EXPECT_EQ(ch.lsbdec == QZ_BRV_G722_plc_lsbdec, c.firstFrameDecoders);
    EXPECT_EQ(ch.hsbdec == QZ_BRV_G722_plc_hsbdec, c.firstFrameDecoders);
    EXPECT_EQ(ch.nbph == QZ_BRV_G722_NBPHlpfilter, c.rate != 0);
    if (c.rate != 0) {
      EXPECT_EQ(ch.rate, c.rate);
    }
    EXPECT_EQ(ch.lbBound, c.bound);
  }
}

// -- Concealment analysis ------------------------------------------------------------------

TEST(G722PlcAnalysis, Log2AgainstLibm) {
  for (int32_t x : {1, 2, 3, 100, 1000, 65535, 1 << 20, 123456789, 0x7fffffff}) {
    Word16 e, f;
    QZ_BRV_G722_Log2(x, &e, &f);
    EXPECT_NEAR(e + f / 32768.0, std::log2(static_cast<double>(x)), 1e-4) << x;
  }
  Word16 e = 5, f = 5;
  QZ_BRV_G722_Log2(0, &e, &f);
  EXPECT_EQ(e, 0);
  EXPECT_EQ(f, 0);
}

// Autocorrelation of an AR(1) process with coefficient 0.9: A(z) = 1 - 0.9 z^-1.
TEST(G722PlcAnalysis, LevinsonSolvesAndRefusesUnstable) {
  Word16 r_hi[9], r_lo[9], a[9];
  for (int k = 0; k <= 8; ++k)
    QZ_BRV_G722_L_Extract(static_cast<Word32>(0x40000000 * std::pow(0.9, k)), &r_hi[k], &r_lo[k]);
  ASSERT_EQ(QZ_BRV_G722_Levinson(r_hi, r_lo, a), 0);
  EXPECT_EQ(a[0], 4096);
  EXPECT_NEAR(a[1], -0.9 * 4096, 2);
  for (int k = 2; k <= 8; ++k) EXPECT_NEAR(a[k], 0, 2) << k;
  // r1 = 0.9, r2 = 0: the order-2 reflection coefficient exceeds 1 in magnitude.
  for (int k = 0; k <= 8; ++k)
    QZ_BRV_G722_L_Extract(k == 0 ? 0x40000000 : (k == 1 ? 0x39999999 : 0), &r_hi[k], &r_lo[k]);
  std::fill(a, a + 9, 77);
  EXPECT_EQ(QZ_BRV_G722_Levinson(r_hi, r_lo, a), 1);
  EXPECT_EQ(a[1], 77) << "an unstable solution leaves the coefficients alone";
}

TEST(G722PlcAnalysis, SilenceHasNoPitch) {
  Word16 ds[65] = {0};
  EXPECT_EQ(QZ_BRV_G722_coarsepitch(ds, 96), 40);
  QZ_BRV_G722_WB_PLC_STATE plc;
  QZ_BRV_G722_Reset_WB_PLC(&plc);
  EXPECT_EQ(QZ_BRV_G722_prfn(&plc, plc.hist, 40), 40);
  EXPECT_EQ(plc.pitchTap, 0);
  EXPECT_EQ(QZ_BRV_G722_merit(plc.hist, 40, 0, 0, 0), -3456);
}

// A coarse pitch beyond the search limit evaluates that lag alone.
TEST(G722PlcAnalysis, CoarsePitchBeyondLimit) {
  QZ_BRV_G722_WB_PLC_STATE plc;
  QZ_BRV_G722_Reset_WB_PLC(&plc);
  for (int i = 0; i < 586; ++i) plc.hist[i] = static_cast<Word16>(8000 * std::sin(i * 0.37));
  EXPECT_EQ(QZ_BRV_G722_prfn(&plc, plc.hist, 270), 267);
}

// The whole per-frame analysis finds the period of a voiced signal (harmonics of 16000/P Hz).
TEST(G722PlcAnalysis, FindsThePitchOfAPeriodicSignal) {
  for (int period : {48, 80, 125, 200}) {
    QZ_BRV_G722_WB_PLC_STATE plc;
    QZ_BRV_G722_Reset_WB_PLC(&plc);
    Word16 pcm[160];
    int n = 0;
    for (int f = 0; f < 12; ++f) {
      for (int i = 0; i < 160; ++i, ++n) {
        double ph = 2 * M_PI * (n % period) / period;
        plc.hist[QZ_BRV_G722_HIST_PAST + i] = static_cast<Word16>(
            6000 * std::sin(ph) + 3000 * std::sin(2 * ph + 0.5) + 1500 * std::sin(3 * ph + 1));
      }
      QZ_BRV_G722_WB_PLC_common(&plc, pcm, 1);
    }
    EXPECT_NEAR(plc.pitch, period, 1) << "period " << period;
    EXPECT_GT(plc.pitchTap, 14000) << "a steady signal repeats with a tap near 1";
    EXPECT_GT(
        QZ_BRV_G722_merit(plc.hist, plc.pitchWin, plc.pitchCorr, plc.pitchEnergy, plc.pitchShift),
        7168)
        << "a steady periodic signal is rated fully voiced";
  }
}

// -- Recovery ------------------------------------------------------------------------------

// The time warp: lag 0 copies; lag 20 drops the first 4 inputs and stretches 140 into 160;
// lag -10 shrinks 144 into 134. A rising ramp stays rising and ends on the last input.
TEST(G722PlcRecovery, TimeWarpLengthsAndShape) {
  struct Case {
    int lag, outLen, first;
  } cases[] = {{0, 144, 0}, {20, 160, 4}, {8, 152, 0}, {-10, 134, 0}, {-26, 118, 0}};
  Word16 in[144];
  for (int k = 0; k < 144; ++k) in[k] = static_cast<Word16>(100 * k);
  for (const Case& c : cases) {
    Word16 out[160];
    ASSERT_EQ(QZ_BRV_G722_resample(in, out, c.lag), c.outLen) << c.lag;
    // An event at the very start blends in the neighbouring sample.
    EXPECT_NEAR(out[0], in[c.first], 100) << c.lag;
    EXPECT_EQ(out[c.outLen - 1], in[143]) << c.lag;
    for (int k = 1; k < c.outLen; ++k)
      EXPECT_GE(out[k], out[k - 1] - 100) << "lag " << c.lag << " at " << k;
  }
}

TEST(G722PlcRecovery, PeriodicExtension) {
  QZ_BRV_G722_WB_PLC_STATE plc;
  QZ_BRV_G722_Reset_WB_PLC(&plc);
  for (int i = 0; i < QZ_BRV_G722_HIST_PAST; ++i) plc.hist[i] = static_cast<Word16>(i);
  Word16 out[10];
  QZ_BRV_G722_extractbuf(plc.hist, out, -3, 10, 5);
  const Word16 want[10] = {423, 424, 425, 421, 422, 423, 424, 425, 421, 422};
  EXPECT_TRUE(std::equal(out, out + 10, want));
}

}  // namespace
