// AMR wideband interface: rate and parameter tables, frame bytes, the rate check, state
// initialisation and resets field by field, the homing test, the memory and string routines,
// the dot-product family and what the audio service exports.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "amrwb_dsp.h"
#include "amrwb_tables.h"
#include "lcg.h"
#include "opencore_amr.h"
#include "zev_amrwb.h"

namespace {

using codec_test::Lcg;

const int kBytes[10] = {17, 23, 32, 36, 40, 46, 50, 58, 60, 5};
const int kRates[9] = {6600, 8850, 12650, 14250, 15850, 18250, 19850, 23050, 23850};

TEST(AmrwbTables, BitsParametersAndFrameBytesPerMode) {
  const int prms[10] = {18, 32, 36, 36, 36, 52, 52, 52, 56, 7};
  for (int m = 0; m < 10; ++m) {
    SCOPED_TRACE(m);
    ASSERT_EQ(QZ_BRV_ARM_AMRWB_NumberPrmsTbl[m], prms[m]);
    int sum = 0;
    for (int i = 0; i < prms[m]; ++i) sum += QZ_BRV_ARM_AMRWB_pNumberBitsTbl[m][i];
    EXPECT_EQ(sum, QZ_BRV_ARM_AMRWB_NumberBitsTbl[m]);
    EXPECT_EQ((sum + 7) / 8, kBytes[m]);
    if (m < 9) {
      EXPECT_EQ(QZ_BRV_ARM_AMRWB_BitRateTbl[m], kRates[m]);
      EXPECT_EQ(QZ_BRV_ARM_AMRWB_pNumberBitsTbl[m][0], 1);  // the VAD flag leads every frame
      // 50 bits per second per bit of the frame.
      EXPECT_EQ(sum * 50, kRates[m]);
    }
  }
  // Classes 0..3 equal the TX frame types; the rest map to the degraded and bad RX types.
  const int16_t map[8] = {0, 4, 5, 7, 1, 2, 3, 6};
  for (int c = 0; c < 8; ++c) EXPECT_EQ(QZ_BRV_ARM_AMRWB_FrameClassTbl[c], map[c]);
}

TEST(AmrwbRate, CheckRateMapsTheNineRatesAndNothingElse) {
  for (int m = 0; m < 9; ++m) {
    EXPECT_EQ(QZ_BRV_ARM_AMRWB_CheckRate_AMRWB(kRates[m]), static_cast<uint32_t>(m));
    EXPECT_EQ(QZ_BRV_ARM_AMRWB_CheckRate_AMRWB1(kRates[m]), static_cast<uint32_t>(m));
  }
  for (int32_t bad : {23000, 0, -1, 6601, 23851, 12200, INT32_MIN, INT32_MAX}) {
    EXPECT_EQ(QZ_BRV_ARM_AMRWB_CheckRate_AMRWB(bad), 0xffffu) << bad;
    EXPECT_EQ(QZ_BRV_ARM_AMRWB_CheckRate_AMRWB1(bad), 0xffffu) << bad;
  }
}

TEST(AmrwbBits, PackingExamples) {
  uint8_t out[64];
  std::memset(out, 0xAA, sizeof(out));
  const int16_t sid[7] = {63, 63, 63, 31, 31, 63, 1};
  QZ_BRV_ARM_AMRWB_amrPackBits(sid, out, 9);
  const uint8_t want[5] = {0xFF, 0xFF, 0xFF, 0xFF, 0xE0};
  EXPECT_EQ(0, std::memcmp(out, want, 5));
  EXPECT_EQ(out[5], 0xAA);  // nothing past the frame

  // 23.85 kbit/s, every parameter all ones: 477 one-bits, the last byte 0xF8.
  int16_t ones[56];
  for (int i = 0; i < 56; ++i) ones[i] = -1;  // only the low bits of each width count
  std::memset(out, 0xAA, sizeof(out));
  QZ_BRV_ARM_AMRWB_amrPackBits(ones, out, 8);
  for (int i = 0; i < 59; ++i) ASSERT_EQ(out[i], 0xFF) << i;
  EXPECT_EQ(out[59], 0xF8);
  EXPECT_EQ(out[60], 0xAA);

  // A mode outside 0..9 writes nothing.
  std::memset(out, 0xAA, sizeof(out));
  QZ_BRV_ARM_AMRWB_amrPackBits(ones, out, 10);
  QZ_BRV_ARM_AMRWB_amrPackBits(ones, out, -1);
  EXPECT_EQ(out[0], 0xAA);
}

TEST(AmrwbBits, ExtractionExampleAndEdges) {
  const uint8_t bytes[3] = {0xA5, 0x0F, 0x3C};
  const uint8_t* cur = bytes;
  int16_t off = 4;
  EXPECT_EQ(QZ_BRV_ARM_AMRWB_amrExtractBits(&cur, &off, 8), 0x50u);
  EXPECT_EQ(cur, bytes + 1);
  EXPECT_EQ(off, 4);
  // A count of 0 reads nothing and leaves the cursor; 12 bits from offset 4 cross a byte.
  EXPECT_EQ(QZ_BRV_ARM_AMRWB_amrExtractBits(&cur, &off, 0), 0u);
  EXPECT_EQ(cur, bytes + 1);
  EXPECT_EQ(QZ_BRV_ARM_AMRWB_amrExtractBits(&cur, &off, 12), 0xF3Cu);
  EXPECT_EQ(cur, bytes + 3);
  EXPECT_EQ(off, 0);
}

// Every mode: random parameters packed and read back with the widths of the mode give the
// parameters (their low bits), and the padding bits of the last byte are zero.
TEST(AmrwbBits, PackThenExtractEveryMode) {
  Lcg rng{7};
  for (int m = 0; m < 10; ++m) {
    for (int rep = 0; rep < 50; ++rep) {
      const int n = QZ_BRV_ARM_AMRWB_NumberPrmsTbl[m];
      const int16_t* w = QZ_BRV_ARM_AMRWB_pNumberBitsTbl[m];
      int16_t prms[56];
      for (int i = 0; i < n; ++i) prms[i] = static_cast<int16_t>(rng.Next());
      uint8_t out[64] = {};
      QZ_BRV_ARM_AMRWB_amrPackBits(prms, out, static_cast<int16_t>(m));
      const uint8_t* cur = out;
      int16_t off = 0;
      for (int i = 0; i < n; ++i) {
        const uint32_t want = static_cast<uint16_t>(prms[i]) & ((1u << w[i]) - 1u);
        ASSERT_EQ(QZ_BRV_ARM_AMRWB_amrExtractBits(&cur, &off, w[i]), want) << m << " " << i;
      }
      const int bits = QZ_BRV_ARM_AMRWB_NumberBitsTbl[m];
      EXPECT_EQ(cur - out, bits / 8);
      EXPECT_EQ(off, bits % 8);
      if (bits % 8 != 0) {
        EXPECT_EQ(out[bits / 8] & ((1 << (8 - bits % 8)) - 1), 0) << m;
      }
    }
  }
}

// ---- Initialisation and resets ---------------------------------------------------------------

// What a reset or init leaves in a run of 16-bit words: a value, or a table.
struct Words {
  const char* name;
  size_t offset;  // bytes into the state
  int count;      // words
  int16_t value;
  const int16_t* table = nullptr;  // repeated every table_len words when set
  int table_len = 16;
};

void ExpectWords(const void* state, const Words& w) {
  const auto* p = reinterpret_cast<const int16_t*>(static_cast<const uint8_t*>(state) + w.offset);
  for (int i = 0; i < w.count; ++i) {
    const int16_t want = w.table != nullptr ? w.table[i % w.table_len] : w.value;
    ASSERT_EQ(p[i], want) << w.name << "[" << i << "]";
  }
}

#define ENC(f) offsetof(QZ_BRV_AMRWB_EncState, f)
#define DEC(f) offsetof(QZ_BRV_AMRWB_DecState, f)
constexpr int16_t kMark = 0x5a5a;  // what the tests scribble over a state first

// The partial encoder reset (P) and the fields of the full reset (F).
const std::vector<Words>& EncP() {
  static const std::vector<Words> w = {
      {"past_isfq", ENC(past_isfq), 16, 0},
      {"mem_syn", ENC(mem_syn), 16, 0},
      {"old_exc", ENC(old_exc), 248, 0},
      {"L_gc_thres", ENC(L_gc_thres), 2, 0},
      {"tilt_code", ENC(tilt_code), 1, 0},
      {"first_frame", ENC(first_frame), 1, 1},
      {"mem_w0", ENC(mem_w0), 1, 0},
      {"gp_clip[0]", ENC(gp_clip), 1, 307},
      {"gp_clip[1]", ENC(gp_clip) + 2, 1, 9830},
  };
  return w;
}

const std::vector<Words>& EncF() {
  static const int16_t qua[4] = {-14336, -14336, -14336, -14336};
  static const std::vector<Words> w = {
      {"ispold", ENC(ispold), 16, 0, QZ_BRV_AMRWB_isp_init},
      {"ispold_q", ENC(ispold_q), 16, 0, QZ_BRV_AMRWB_isp_init},
      {"isfold", ENC(isfold), 16, 0, QZ_BRV_AMRWB_isf_init},
      {"mem_syn_hf", ENC(mem_syn_hf), 16, 0},
      {"old_speech", ENC(old_speech), 128, 0},
      {"qua_gain", ENC(qua_gain), 4, 0, qua, 4},
      {"mem_decim", ENC(mem_decim), 30, 0},
      {"old_ol_lag", ENC(old_ol_lag), 5, 40},
      {"Q_old", ENC(Q_old), 1, 15},
      {"mem_wsp", ENC(mem_wsp), 1, 0},
      {"mem_preemph", ENC(mem_preemph), 1, 0},
      {"mem_hf", ENC(mem_hf), 30, 0},
      {"mem_hf2", ENC(mem_hf2), 30, 0},
      {"mem_levinson", ENC(mem_levinson), 18, 0},
      {"synth_mem", ENC(synth_mem), 40, 0},
      {"seed2", ENC(seed2), 1, 21845},
      {"mem_hp400", ENC(mem_hp400), 6, 0},
      {"Q_max", ENC(Q_max), 2, 15},
      {"old_wsp", ENC(old_wsp), 115, 0},
      {"old_wsp_shift", ENC(old_wsp_shift), 1, 0},
      {"old_hp_wsp", ENC(old_hp_wsp), 179, 0},
      {"ol_gain", ENC(ol_gain), 1, 0},
      {"ada_w", ENC(ada_w), 1, 0},
      {"ol_wght_flg", ENC(ol_wght_flg), 1, 0},
      {"old_T0_med", ENC(old_T0_med), 1, 40},
      {"vad_hist", ENC(vad_hist), 1, 0},
      {"mem_decim2", ENC(mem_decim2), 3, 0},
      {"gain_alpha", ENC(gain_alpha), 1, 32767},
      {"mem_sig_in", ENC(mem_sig_in), 6, 0},
      {"hp_wsp_mem", ENC(hp_wsp_mem), 9, 0},
      {"old_wsp_max", ENC(old_wsp_max), 1, 0},
  };
  return w;
}

void ExpectVadReset(const QZ_BRV_AMRWB_VadState& v) {
  for (int i = 0; i < 12; ++i) {
    ASSERT_EQ(v.bckr_est[i], 150);
    ASSERT_EQ(v.ave_level[i], 150);
    ASSERT_EQ(v.old_level[i], 150);
    ASSERT_EQ(v.sub_level[i], 0);
  }
  for (auto& row : v.a_data5) EXPECT_TRUE(row[0] == 0 && row[1] == 0);
  for (int16_t a : v.a_data3) EXPECT_EQ(a, 0);
  EXPECT_EQ(v.burst_count | v.hang_count | v.stat_count | v.vadreg | v.tone_flag, 0);
  EXPECT_EQ(v.sp_est_cnt | v.sp_max | v.sp_max_cnt, 0);
  EXPECT_EQ(v.speech_level, 2050);
  EXPECT_EQ(v.prev_pow_sum, 0);
}

void ExpectDtxEncReset(const QZ_BRV_AMRWB_DtxEncState& d) {
  for (int i = 0; i < 128; ++i) ASSERT_EQ(d.isf_hist[i], QZ_BRV_AMRWB_isf_init[i % 16]);
  for (int16_t e : d.log_en_hist) EXPECT_EQ(e, 0);
  EXPECT_EQ(d.hist_ptr, 0);
  EXPECT_EQ(d.log_en_index, 0);
  EXPECT_EQ(d.cng_seed, 21845);
  EXPECT_EQ(d.dtxHangoverCount, 7);
  EXPECT_EQ(d.decAnaElapsedCount, 32767);
  for (int32_t v : d.D) EXPECT_EQ(v, 0);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(d.sumD[i], 0);
}

TEST(AmrwbState, EncoderInitAndResetsFieldByField) {
  QZ_BRV_AMRWB_EncState st;
  std::memset(&st, 0x5a, sizeof(st));
  QZ_BRV_AMRWB_encode_init(&st);
  for (const Words& w : EncP()) ExpectWords(&st, w);
  for (const Words& w : EncF()) ExpectWords(&st, w);
  ExpectVadReset(st.vadSt);
  ExpectDtxEncReset(st.dtx_encSt);
  EXPECT_EQ(st.prev_ft, 0);
  EXPECT_EQ(st.sid_update_counter, 3);
  EXPECT_EQ(st.sid_handover_debt, 0);
  for (int16_t v : st.mem_oversamp) EXPECT_EQ(v, 0);  // only cleared by init
  for (int i = 179; i < 243; ++i) EXPECT_EQ(st.old_hp_wsp[i], 0);
  EXPECT_EQ(st.dtx_encSt.sumD[7], 0);

  // The partial reset sets its fields and nothing else.
  std::memset(&st, 0x5a, sizeof(st));
  QZ_BRV_AMRWB_encode_rset(&st);
  for (const Words& w : EncP()) ExpectWords(&st, w);
  ExpectWords(&st, {"Q_old", ENC(Q_old), 1, kMark});
  ExpectWords(&st, {"ispold", ENC(ispold), 16, kMark});

  // The full reset sets P and F, resets the VAD and DTX records, and keeps the TX
  // bookkeeping and mem_oversamp.
  std::memset(&st, 0x5a, sizeof(st));
  QZ_BRV_AMRWB_encode_reset(&st);
  for (const Words& w : EncP()) ExpectWords(&st, w);
  for (const Words& w : EncF()) ExpectWords(&st, w);
  ExpectVadReset(st.vadSt);
  ExpectDtxEncReset(st.dtx_encSt);
  for (const Words& w : {Words{"prev_ft", ENC(prev_ft), 1, kMark},
                         {"mem_oversamp", ENC(mem_oversamp), 24, kMark},
                         {"sid_update_counter", ENC(sid_update_counter), 1, kMark},
                         {"sid_handover_debt", ENC(sid_handover_debt), 1, kMark},
                         {"old_hp_wsp tail", ENC(old_hp_wsp) + 179 * 2, 64, kMark}}) {
    ExpectWords(&st, w);
  }
}

TEST(AmrwbState, DecoderInitAndResetsFieldByField) {
  static const int16_t gain[22] = {-14336, -14336, -14336, -14336};
  const std::vector<Words> p = {
      {"old_exc", DEC(old_exc), 248, 0},
      {"past_isfq", DEC(past_isfq), 16, 0},
      {"old_T0", DEC(old_T0), 1, 64},
      {"old_T0_frac", DEC(old_T0_frac), 1, 0},
      {"first_frame", DEC(first_frame), 1, 1},
      {"L_gc_thres", DEC(L_gc_thres), 2, 0},
      {"tilt_code", DEC(tilt_code), 1, 0},
      {"disp_mem", DEC(disp_mem), 8, 0},
      {"Q_old", DEC(Q_old), 1, 8},
      {"Qsubfr", DEC(Qsubfr), 4, 8},
  };
  const std::vector<Words> f = {
      {"dec_gain", DEC(dec_gain), 22, 0, gain, 22},
      {"mem_oversamp", DEC(mem_oversamp), 24, 0},
      {"mem_hf", DEC(mem_hf), 30, 0},
      {"mem_hf3", DEC(mem_hf3), 30, 0},
      {"mem_syn_hf", DEC(mem_syn_hf), 20, 0},
      {"synth_mem", DEC(synth_mem), 40, 0},
      {"mem_hp400", DEC(mem_hp400), 6, 0},
      {"lag_hist", DEC(lag_hist), 5, 64},
      {"ispold", DEC(ispold), 16, 0, QZ_BRV_AMRWB_isp_init},
      {"isfold", DEC(isfold), 16, 0, QZ_BRV_AMRWB_isf_init},
      {"isf_buf", DEC(isf_buf), 48, 0, QZ_BRV_AMRWB_isf_init},
      {"state_bfh", DEC(state_bfh), 1, 0},
      {"prev_bfi", DEC(prev_bfi), 1, 0},
      {"seed", DEC(seed), 1, 21845},
      {"seed2", DEC(seed2), 1, 21845},
      {"seed3", DEC(seed3), 1, 21845},
      {"vad_hist", DEC(vad_hist), 1, 0},
  };
  auto expect_dtx = [](const QZ_BRV_AMRWB_DtxDecState& d) {
    EXPECT_EQ(d.since_last_sid, 0);
    EXPECT_EQ(d.true_sid_period_inv, 8192);
    EXPECT_EQ(d.log_en, 3500);
    EXPECT_EQ(d.old_log_en, 3500);
    EXPECT_EQ(d.cng_seed, 21845);
    EXPECT_EQ(d.dither_seed, 21845);
    EXPECT_EQ(d.hist_ptr, 0);
    for (int i = 0; i < 16; ++i) {
      EXPECT_EQ(d.isf[i], QZ_BRV_AMRWB_isf_init[i]);
      EXPECT_EQ(d.isf_old[i], QZ_BRV_AMRWB_isf_init[i]);
    }
    for (int i = 0; i < 128; ++i) ASSERT_EQ(d.isf_hist[i], QZ_BRV_AMRWB_isf_init[i % 16]);
    for (int16_t e : d.log_en_hist) EXPECT_EQ(e, 3500);
    EXPECT_EQ(d.dtxHangoverCount, 7);
    EXPECT_EQ(d.decAnaElapsedCount, 32767);
    EXPECT_EQ(d.dtxGlobalState, 0);
    EXPECT_EQ(d.sid_frame | d.valid_data | d.dtxHangoverAdded | d.data_updated | d.CN_dith, 0);
  };

  QZ_BRV_AMRWB_DecState st;
  std::memset(&st, 0x5a, sizeof(st));
  QZ_BRV_AMRWB_decode_init(&st);
  for (const Words& w : p) ExpectWords(&st, w);
  for (const Words& w : f) ExpectWords(&st, w);
  expect_dtx(st.dtx_decSt);
  EXPECT_EQ(st.prev_mode, 0);
  EXPECT_EQ(st.reset_flag, 0);
  EXPECT_EQ(st.reset_flag_old, 1);
  EXPECT_EQ(st.dtx_decSt.level, 0);  // cleared by init only
  EXPECT_EQ(st.dtx_decSt.since_last_vad, 0);

  std::memset(&st, 0x5a, sizeof(st));
  QZ_BRV_AMRWB_decode_rset(&st);
  for (const Words& w : p) ExpectWords(&st, w);
  ExpectWords(&st, {"mem_hf", DEC(mem_hf), 30, kMark});
  ExpectWords(&st, {"seed", DEC(seed), 1, kMark});

  std::memset(&st, 0x5a, sizeof(st));
  QZ_BRV_AMRWB_decode_reset(&st);
  for (const Words& w : p) ExpectWords(&st, w);
  for (const Words& w : f) ExpectWords(&st, w);
  expect_dtx(st.dtx_decSt);
  for (const Words& w : {Words{"prev_mode", DEC(prev_mode), 1, kMark},
                         {"reset_flag", DEC(reset_flag), 1, kMark},
                         {"reset_flag_old", DEC(reset_flag_old), 1, kMark}}) {
    ExpectWords(&st, w);
  }
}

TEST(AmrwbState, VadAndDtxResetsAloneTouchOnlyTheirRecords) {
  QZ_BRV_AMRWB_EncState st;
  std::memset(&st, 0x5a, sizeof(st));
  QZ_BRV_AMRWB_wb_vad_reset(&st.vadSt);
  QZ_BRV_AMRWB_dtx_enc_reset(&st.dtx_encSt);
  ExpectVadReset(st.vadSt);
  ExpectDtxEncReset(st.dtx_encSt);
  ExpectWords(&st, {"gain_alpha", ENC(gain_alpha), 1, kMark});
  ExpectWords(&st, {"mem_sig_in", ENC(mem_sig_in), 6, kMark});
  ExpectWords(&st, {"Q_max", ENC(Q_max), 2, kMark});
}

TEST(AmrwbState, EncoderHomingFrameTest) {
  int16_t frame[320];
  std::fill(frame, frame + 320, int16_t{8});
  EXPECT_EQ(QZ_BRV_AMRWB_encoder_homing_frame_test(frame), 1);
  for (int pos : {0, 161, 319}) {
    frame[pos] = 9;
    EXPECT_EQ(QZ_BRV_AMRWB_encoder_homing_frame_test(frame), 0) << pos;
    frame[pos] = 8;
  }
  std::fill(frame, frame + 320, int16_t{0});
  EXPECT_EQ(QZ_BRV_AMRWB_encoder_homing_frame_test(frame), 0);
}

// ---- Memory and string routines ------------------------------------------------------------

TEST(AmrwbMemory, SetZeroOnAnOddCountAtATwoByteBoundary) {
  alignas(8) int16_t buf[12];
  for (int16_t& v : buf) v = 0x1111;
  int16_t* at = buf + 1;  // 2 mod 4
  QZ_BRV_AMRWB_Set_zero(at, 7);
  EXPECT_EQ(buf[0], 0x1111);
  for (int i = 1; i <= 7; ++i) EXPECT_EQ(buf[i], 0) << i;
  EXPECT_EQ(buf[8], 0x1111);
}

TEST(AmrwbMemory, CountsOfZeroAndBelowDoNothing) {
  uint8_t a[8], b[8];
  for (int32_t n : {0, -1, INT32_MIN}) {
    std::memset(a, 1, sizeof(a));
    std::memset(b, 2, sizeof(b));
    EXPECT_EQ(QZ_BRV_AMRWB_memset(a, 0, n), a);
    EXPECT_EQ(QZ_BRV_AMRWB_memcpy(a, b, n), a);
    EXPECT_EQ(QZ_BRV_AMRWB_memcpy_from_const(a, b, n), a);
    EXPECT_EQ(QZ_BRV_AMRWB_memmove(a, b, n), a);
    EXPECT_EQ(a[0], 1) << n;
  }
  for (int16_t n : {int16_t{0}, int16_t{-1}, int16_t{-32768}}) {
    std::memset(a, 1, sizeof(a));
    QZ_BRV_AMRWB_memset_zero(a, n);
    QZ_BRV_AMRWB_Copy(reinterpret_cast<const int16_t*>(b), reinterpret_cast<int16_t*>(a), n);
    EXPECT_EQ(a[0], 1) << n;
  }
  EXPECT_EQ(QZ_BRV_AMRWB_memset(nullptr, 0, 4), nullptr);
  // Positive counts do their work.
  QZ_BRV_AMRWB_memset(a, 7, 3);
  EXPECT_EQ(a[2], 7);
  EXPECT_EQ(a[3], 1);
  QZ_BRV_AMRWB_memset_zero(a, 2);
  EXPECT_EQ(a[1], 0);
  EXPECT_EQ(a[2], 7);
}

TEST(AmrwbMemory, CopyAndMoveDirections) {
  int16_t w[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  QZ_BRV_AMRWB_Copy(w + 2, w, 4);  // destination below the source
  EXPECT_EQ(std::vector<int16_t>(w, w + 8), (std::vector<int16_t>{3, 4, 5, 6, 5, 6, 7, 8}));
  char s[16] = "abcdefgh";
  QZ_BRV_AMRWB_memmove(s + 2, s, 6);  // overlapping, source below the destination
  EXPECT_STREQ(s, "ababcdef");
  QZ_BRV_AMRWB_memmove(s, s + 2, 6);
  EXPECT_STREQ(s, "abcdefef");
}

TEST(AmrwbMemory, StringRoutines) {
  char buf[32];
  EXPECT_EQ(QZ_BRV_AMRWB_strcpy(buf, "AMR-WB"), buf);
  EXPECT_EQ(QZ_BRV_AMRWB_strcat(buf, " 1.0"), buf);
  EXPECT_STREQ(buf, "AMR-WB 1.0");
  EXPECT_EQ(QZ_BRV_AMRWB_strlen(buf), 10);
  EXPECT_EQ(QZ_BRV_AMRWB_strlen(""), 0);
  EXPECT_EQ(QZ_BRV_AMRWB_strlen(nullptr), 0);
}

// ---- Dot products --------------------------------------------------------------------------

TEST(AmrwbDotProduct, EdgeCases) {
  int16_t zero[256] = {}, full[256];
  std::fill(full, full + 256, int16_t{32767});
  int16_t e = -1;
  EXPECT_EQ(QZ_BRV_AMRWB_Dot_product12(zero, zero, 64, &e), 0x40000000);
  EXPECT_EQ(e, 0);
  EXPECT_EQ(QZ_BRV_AMRWB_Dot_product12(full, full, 64, &e), INT32_MAX);
  EXPECT_EQ(e, 30);
  EXPECT_EQ(QZ_BRV_AMRWB_Dot_product12_2(full, full, 64, &e), INT32_MAX);
  EXPECT_EQ(e, 30);
}

// Every block form equals the sequential one on energies and on cross products whose partial
// sums stay in range; the sequential one equals the standard's.
TEST(AmrwbDotProduct, BlockFormsEqualTheSequentialSum) {
  Lcg rng{99};
  for (int rep = 0; rep < 300; ++rep) {
    int16_t x[256], y[256];
    const int amp = rep % 3 == 0 ? 32767 : (rep % 3 == 1 ? 3000 : 200);
    for (int i = 0; i < 256; ++i) {
      x[i] = static_cast<int16_t>(rng.Between(-amp, amp));
      y[i] = static_cast<int16_t>(rng.Between(-amp, amp));
    }
    int16_t e1, e2, e3;
    for (int16_t n : {int16_t{64}, int16_t{256}}) {
      const int32_t want = QZ_BRV_AMRWB_Dot_product12_2(x, x, n, &e1);
      EXPECT_EQ(QZ_BRV_AMRWB_Dot_product12(x, x, n, &e2), want);
      EXPECT_EQ(e1, e2);
      EXPECT_EQ(opencore::Dot_product12(x, x, n, &e3), want);
      EXPECT_EQ(e1, e3);
      if (amp <= 3000) {  // 256 products of 3000 x 3000 stay below 2^31
        EXPECT_EQ(QZ_BRV_AMRWB_Dot_product12(x, y, n, &e2),
                  QZ_BRV_AMRWB_Dot_product12_2(x, y, n, &e1));
        EXPECT_EQ(e1, e2);
      }
    }
    int32_t ex, ey;
    QZ_BRV_AMRWB_Dot_product12_mul2(x, y, 0, &e1, &e2, &ex, &ey);
    EXPECT_EQ(ex, QZ_BRV_AMRWB_Dot_product12_2(x, x, 80, &e3));
    EXPECT_EQ(e1, e3);
    EXPECT_EQ(ey, QZ_BRV_AMRWB_Dot_product12_2(y, y, 80, &e3));
    EXPECT_EQ(e2, e3);
    EXPECT_EQ(QZ_BRV_AMRWB_Dot_product12_80(x, x, 0, &e1),
              QZ_BRV_AMRWB_Dot_product12_2(x, x, 80, &e2));
    EXPECT_EQ(e1, e2);
  }
}

// ---- Exports -------------------------------------------------------------------------------

TEST(AmrwbExports, TheAudioServiceExportsExactlyTheInterfaceNames) {
  const std::string cmd = "nm -D --defined-only " + std::string(NUV_BINARY_DIR) +
                          "/lib/libZEV_SVC_Audio.so | awk '{print $3}'";
  FILE* f = popen(cmd.c_str(), "r");
  ASSERT_NE(f, nullptr);
  std::set<std::string> got;
  char line[256];
  while (fgets(line, sizeof(line), f) != nullptr) {
    std::string s(line);
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    if (s.rfind("QZ_BRV_AMRWB_", 0) == 0 || s.rfind("QZ_BRV_ARM_AMRWB_", 0) == 0) got.insert(s);
  }
  pclose(f);
  const std::set<std::string> want = {
      "QZ_BRV_ARM_AMRWB_CheckRate_AMRWB",
      "QZ_BRV_ARM_AMRWB_CheckRate_AMRWB1",
      "QZ_BRV_ARM_AMRWB_amrPackBits",
      "QZ_BRV_ARM_AMRWB_amrExtractBits",
      "QZ_BRV_ARM_AMRWB_code_main",
      "QZ_BRV_ARM_AMRWB_decoder_main",
      "QZ_BRV_AMRWB_encode_init",
      "QZ_BRV_AMRWB_encode_reset",
      "QZ_BRV_AMRWB_encode_rset",
      "QZ_BRV_AMRWB_decode_init",
      "QZ_BRV_AMRWB_decode_reset",
      "QZ_BRV_AMRWB_decode_rset",
      "QZ_BRV_AMRWB_dtx_enc_reset",
      "QZ_BRV_AMRWB_dtx_dec_reset",
      "QZ_BRV_AMRWB_wb_vad_reset",
      "QZ_BRV_AMRWB_encoder_homing_frame_test",
      "QZ_BRV_AMRWB_Dot_product12_2",
      "QZ_BRV_AMRWB_memset",
      "QZ_BRV_AMRWB_memset_zero",
      "QZ_BRV_AMRWB_Set_zero",
      "QZ_BRV_AMRWB_Copy",
      "QZ_BRV_AMRWB_memcpy",
      "QZ_BRV_AMRWB_memcpy_from_const",
      "QZ_BRV_AMRWB_memmove",
      "QZ_BRV_AMRWB_strlen",
      "QZ_BRV_AMRWB_strcpy",
      "QZ_BRV_AMRWB_strcat",
  };
  EXPECT_EQ(got, want);
}

}  // namespace
