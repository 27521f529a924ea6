// The narrowband encoder against opencore-amrnb's: every frame of the corpus, through the
// instance API with the default record and DTX off, carries the parameters of opencore's
// frame (read through its IF1 form by our reader).
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "amrnb_oracle.h"
#include "corpus.h"
#include "zev_amrnb.h"

namespace {

using codec_test::Frame;
using codec_test::Pcm;

constexpr int kFrame = 160;
constexpr uint32_t kAcceptAll = 0x1FF;

// An encoder instance on one 8-byte aligned block.
class ApiEncoder {
 public:
  explicit ApiEncoder(QZ_BRV_AMRENC_Params params, bool twoBlocks = false)
      : blocks_((twoBlocks ? 2 : 1) * QZ_BRV_AMRENC_STATE_SIZE / 8) {
    void* mem[2] = {blocks_.data(),
                    twoBlocks ? blocks_.data() + QZ_BRV_AMRENC_STATE_SIZE / 8 : nullptr};
    EXPECT_EQ(QZ_BRV_AMREFR_AMRENC_create(mem, &handle_), 0);
    EXPECT_EQ(QZ_BRV_AMREFR_AMRENC_control(&handle_, QZ_BRV_AMR_CMD_INIT, &params), 0);
  }
  QZ_BRV_AMRENC_OutArgs Apply(const int16_t* pcm) {
    QZ_BRV_AMRENC_OutArgs out{};
    EXPECT_EQ(QZ_BRV_AMREFR_AMRENC_apply(&handle_, pcm, &out, nullptr), 0);
    return out;
  }
  QZ_BRV_ALG_Handle& handle() { return handle_; }

 private:
  std::vector<uint64_t> blocks_;
  QZ_BRV_ALG_Handle handle_{};
};

QZ_BRV_AMRENC_Params ParamsOfMode(int mode) {
  QZ_BRV_AMRENC_Params p = QZ_BRV_AMREFR_AMRENC_DEFAULT_PARAMS;
  p.mode = static_cast<uint8_t>(mode);
  return p;
}

// The parameters of an opencore storage frame.
std::vector<int16_t> OracleParams(const Frame& storage, int* mode) {
  Frame if1 = codec_test::StorageToIf1(storage);
  if1.resize(QZ_BRV_AMR_IF1_MAX, 0);
  int16_t prm[QZ_BRV_AMR_MAX_PRM] = {};
  int32_t rx = 0;
  *mode = QZ_BRV_AMREFR_amr_if12prm(prm, if1.data(), &rx, 0, 0, 0, kAcceptAll);
  return std::vector<int16_t>(prm, prm + QZ_BRV_AMREFR_amr_prmno[*mode]);
}

// Encodes pcm both ways; returns the first frame whose parameters differ, or -1.
int FirstDifference(const Pcm& pcm, int mode, const char* what) {
  const std::vector<Frame> oracle = codec_test::OpencoreAmrnbEncode(pcm, mode, false);
  ApiEncoder enc(ParamsOfMode(mode));
  int first = -1;
  for (size_t f = 0; f < oracle.size(); ++f) {
    const QZ_BRV_AMRENC_OutArgs out = enc.Apply(pcm.data() + f * kFrame);
    int oracleMode = 0;
    const std::vector<int16_t> want = OracleParams(oracle[f], &oracleMode);
    int16_t prm[QZ_BRV_AMR_MAX_PRM] = {};
    QZ_BRV_AMREFR_ownBits2Prm_GSMAMR(out.bits, prm, mode);
    const std::vector<int16_t> got(prm, prm + QZ_BRV_AMREFR_amr_prmno[mode]);
    EXPECT_EQ(out.txType, 0);
    EXPECT_EQ(out.mode, mode);
    if ((got != want || oracleMode != mode) && first < 0) {
      first = static_cast<int>(f);
      {
        std::string g, w;
        for (size_t i = 0; i < got.size(); i++) g += std::to_string(got[i]) + " ";
        for (size_t i = 0; i < want.size(); i++) w += std::to_string(want[i]) + " ";
        ADD_FAILURE() << what << " mode " << mode << ": frame " << f << " differs\n ours   " << g
                      << "\n oracle " << w;
      }
    }
  }
  return first;
}

class AmrnbEncOracle : public ::testing::TestWithParam<int> {};

// Every frame of every piece except the full-scale square wave. There opencore departs from
// the standard's saturating arithmetic in the pitch search: its <xn, y1> overflow test misses
// sums between 2^30 and 2^31 (the doubled sum wraps negative and the pitch gain falls to 0),
// and its normalised correlations and filtered excitation wrap instead of saturating, so its
// lags and gains part from ours within the first frames.
TEST_P(AmrnbEncOracle, CorpusFramesEqualOpencores) {
  for (const codec_test::CorpusPiece& piece : codec_test::Corpus(8000)) {
    if (piece.name == "square full scale") continue;
    EXPECT_EQ(FirstDifference(piece.pcm, GetParam(), piece.name.c_str()), -1) << piece.name;
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, AmrnbEncOracle, ::testing::Range(0, 8));

}  // namespace
