// Our narrowband encoder driven through the instance API the way the tests compare it with
// opencore: an instance on 8-byte aligned blocks, the default record of a mode, and the
// parameters of a coded frame or of one of opencore's storage frames.
#ifndef TESTS_CODECS_AMRNB_ENC_HARNESS_H
#define TESTS_CODECS_AMRNB_ENC_HARNESS_H

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "amrnb_enc.h"
#include "amrnb_oracle.h"
#include "zev_amrnb.h"

namespace amrnb_test {

struct EncInstance {
  std::vector<uint64_t> blocks;
  QZ_BRV_ALG_Handle handle{};
  explicit EncInstance(bool twoBlocks = false)
      : blocks((twoBlocks ? 2 : 1) * QZ_BRV_AMRENC_STATE_SIZE / 8) {
    void* mem[2] = {blocks.data(),
                    twoBlocks ? blocks.data() + QZ_BRV_AMRENC_STATE_SIZE / 8 : nullptr};
    EXPECT_EQ(QZ_BRV_AMREFR_AMRENC_create(mem, &handle), 0);
  }
  int32_t Control(int32_t cmd, QZ_BRV_AMRENC_Params p) {
    return QZ_BRV_AMREFR_AMRENC_control(&handle, cmd, &p);
  }
  // Parameters of the frame coded from pcm: the mode's, or the five SID words when the frame
  // is not speech.
  std::vector<int16_t> Encode(const int16_t* pcm, QZ_BRV_AMRENC_OutArgs* out = nullptr) {
    QZ_BRV_AMRENC_OutArgs args{};
    EXPECT_EQ(QZ_BRV_AMREFR_AMRENC_apply(&handle, pcm, &args, nullptr), 0);
    if (out != nullptr) *out = args;
    const int row = args.txType == 0 ? State()->mode : QZ_BRV_AMR_ROW_SID;
    int16_t prm[QZ_BRV_AMR_MAX_PRM] = {};
    QZ_BRV_AMREFR_ownBits2Prm_GSMAMR(args.bits, prm, row);
    return std::vector<int16_t>(prm, prm + QZ_BRV_AMREFR_amr_prmno[row]);
  }
  amrnb::EncoderState* State() { return static_cast<amrnb::EncoderState*>(handle.persistMem); }
};

inline QZ_BRV_AMRENC_Params EncDefaults(int mode = 7, int dtx = 0) {
  QZ_BRV_AMRENC_Params p = QZ_BRV_AMREFR_AMRENC_DEFAULT_PARAMS;
  p.mode = static_cast<uint8_t>(mode);
  p.dtx = static_cast<uint8_t>(dtx);
  return p;
}

// The parameters of one of opencore's storage frames (speech or SID), read through IF1; *rxType
// receives the receive frame type our reader gives it.
inline std::vector<int16_t> OracleParams(const codec_test::Frame& storage,
                                         int32_t* rxType = nullptr) {
  codec_test::Frame if1 = codec_test::StorageToIf1(storage);
  if1.resize(QZ_BRV_AMR_IF1_MAX, 0);
  int16_t prm[QZ_BRV_AMR_MAX_PRM] = {};
  int32_t rx = 0;
  const int mode = QZ_BRV_AMREFR_amr_if12prm(prm, if1.data(), &rx, 0, 0, 0, 0x1FF);
  if (rxType != nullptr) *rxType = rx;
  return std::vector<int16_t>(prm, prm + QZ_BRV_AMREFR_amr_prmno[mode]);
}

}  // namespace amrnb_test

#endif  // TESTS_CODECS_AMRNB_ENC_HARNESS_H
