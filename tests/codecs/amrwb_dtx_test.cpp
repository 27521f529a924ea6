// The transmit DTX routines against vo-amrwbenc's (same state layout), and the hangover rules
// of both directions.
#include <gtest/gtest.h>

#include <cstring>

#include "amrwb_dsp.h"
#include "amrwb_tables.h"
#include "amrwb_voenc.h"
#include "lcg.h"
#include "zev_amrwb.h"

namespace codec_test {
namespace {

// vo-amrwbenc writes each parameter as bits (127 for 1), most significant first.
void FromBits(const int16_t* bits, int16_t* prms) {
  const int widths[7] = {6, 6, 6, 5, 5, 6, 1};
  for (int p = 0; p < 7; ++p) {
    int v = 0;
    for (int b = 0; b < widths[p]; ++b) v = (v << 1) | (*bits++ > 0 ? 1 : 0);
    prms[p] = static_cast<int16_t>(v);
  }
}

TEST(AmrwbDtxEnc, HistoryAndSidParametersEqualVoEncoders) {
  // Noise-like ISF vectors around the initial ones, energies over the whole range (quiet
  // enough for the lowest index, loud enough for the highest), every mode's correction.
  Lcg rng{7};
  for (int run = 0; run < 40; ++run) {
    QZ_BRV_AMRWB_DtxEncState ours;
    QZ_BRV_AMRWB_DtxEncState theirs;
    QZ_BRV_AMRWB_dtx_enc_reset(&ours);
    std::memcpy(&theirs, &ours, sizeof(ours));
    const int spread = 50 + rng.Below(run < 20 ? 200 : 1500);  // stationary or not
    for (int f = 0; f < 30; ++f) {
      int16_t isf[16];
      for (int i = 0; i < 16; ++i) {
        isf[i] = static_cast<int16_t>(QZ_BRV_AMRWB_isf_init[i] + rng.Below(2 * spread) - spread);
      }
      const int32_t enr = run % 4 == 0 ? 1 + rng.Below(100) : static_cast<int32_t>(rng.Next() >> 1);
      const int16_t mode = static_cast<int16_t>(rng.Below(9));
      QZ_BRV_AMRWB_dtx_buffer(&ours, isf, enr, mode);
      voenc::voAWB_dtx_buffer(&theirs, isf, enr, mode);
      if (f % 8 != 7) continue;
      int16_t isf_a[16], isf_b[16], exc_a[256], exc_b[256], prm_a[7], bits[35], prm_b[7];
      QZ_BRV_AMRWB_dtx_enc(&ours, isf_a, exc_a, prm_a);
      int16_t* p = bits;
      voenc::voAWB_dtx_enc(&theirs, isf_b, exc_b, &p);
      FromBits(bits, prm_b);
      ASSERT_EQ(0, std::memcmp(prm_a, prm_b, sizeof(prm_a))) << run << " " << f;
      ASSERT_EQ(0, std::memcmp(isf_a, isf_b, sizeof(isf_a)));
      ASSERT_EQ(0, std::memcmp(exc_a, exc_b, sizeof(exc_a)));
      ASSERT_EQ(0, std::memcmp(&ours, &theirs, sizeof(ours)));
      EXPECT_GE(prm_a[5], 0);
      EXPECT_LE(prm_a[5], 63);
    }
  }
}

TEST(AmrwbDtxEnc, HangoverOfTheTransmitHandler) {
  // From reset: seven frames of silence are coded as speech, the eighth is DTX (frame 9); after a short
  // burst of speech the next silent frame is DTX at once (no new hangover).
  QZ_BRV_AMRWB_DtxEncState ours;
  QZ_BRV_AMRWB_DtxEncState theirs;
  QZ_BRV_AMRWB_dtx_enc_reset(&ours);
  std::memcpy(&theirs, &ours, sizeof(ours));
  const int vad[] = {1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 0, 0, 0};
  const int want[] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 9, 9, 9, 0, 0, 0, 9, 9, 9};
  for (size_t f = 0; f < sizeof(vad) / sizeof(vad[0]); ++f) {
    int16_t a = 0;
    int16_t b = 0;
    QZ_BRV_AMRWB_tx_dtx_handler(&ours, static_cast<int16_t>(vad[f]), &a);
    voenc::voAWB_tx_dtx_handler(&theirs, static_cast<int16_t>(vad[f]), &b);
    EXPECT_EQ(a, want[f]) << f;
    EXPECT_EQ(a, b) << f;
  }
}

TEST(AmrwbDtxDec, ReceiveHandlerRules) {
  QZ_BRV_AMRWB_DtxDecState st;
  QZ_BRV_AMRWB_dtx_dec_reset(&st);
  // A no-data frame right after active speech keeps the hangover count.
  st.since_last_vad = 2;
  st.dtxHangoverCount = 7;
  EXPECT_EQ(QZ_BRV_AMRWB_rx_dtx_handler(&st, QZ_BRV_AMRWB_RX_NO_DATA), 0);
  EXPECT_EQ(st.dtxHangoverCount, 7);
  // Seven frames after it, it counts down.
  st.since_last_vad = 7;
  st.decAnaElapsedCount = 5;
  EXPECT_EQ(QZ_BRV_AMRWB_rx_dtx_handler(&st, QZ_BRV_AMRWB_RX_NO_DATA), 0);
  EXPECT_EQ(st.dtxHangoverCount, 6);
  // More than 50 frames without a SID mute the comfort noise; a SID update does not.
  st.dtxGlobalState = 1;
  st.since_last_sid = 50;
  EXPECT_EQ(QZ_BRV_AMRWB_rx_dtx_handler(&st, QZ_BRV_AMRWB_RX_NO_DATA), 2);
  st.dtxGlobalState = 2;
  st.since_last_sid = 0;
  EXPECT_EQ(QZ_BRV_AMRWB_rx_dtx_handler(&st, QZ_BRV_AMRWB_RX_SID_UPDATE), 1);
  EXPECT_EQ(st.valid_data, 1);
  EXPECT_EQ(QZ_BRV_AMRWB_rx_dtx_handler(&st, QZ_BRV_AMRWB_RX_SID_BAD), 2);  // stays muted
  EXPECT_EQ(st.sid_frame, 1);
  EXPECT_EQ(st.dtxHangoverAdded, 0);
}

TEST(AmrwbDtxDec, DitheringKeepsTheSpacing) {
  Lcg rng{3};
  for (int run = 0; run < 200; ++run) {
    int16_t isf[16];
    for (int i = 0; i < 16; ++i) isf[i] = static_cast<int16_t>(1000 * i + rng.Below(600));
    int32_t log_en = static_cast<int32_t>(rng.Below(1 << 20));
    int16_t seed = static_cast<int16_t>(rng.Next());
    QZ_BRV_AMRWB_CN_dithering(isf, &log_en, &seed);
    EXPECT_GE(isf[0], 128);
    for (int i = 1; i < 15; ++i) EXPECT_GE(isf[i] - isf[i - 1], i == 14 ? -32768 : 448) << i;
    EXPECT_LE(isf[14], 16384);
    EXPECT_GE(log_en, 0);
  }
}

}  // namespace
}  // namespace codec_test
