// Our narrowband decoder driven the two ways the tests compare with opencore: through the
// instance API with InArgs records, and through the frame entry with IF1 octets.
#ifndef TESTS_CODECS_AMRNB_DEC_HARNESS_H
#define TESTS_CODECS_AMRNB_DEC_HARNESS_H

#include <cstdint>
#include <vector>

#include "amrnb_oracle.h"
#include "zev_amrnb.h"

namespace amrnb_test {

// The InArgs record of a storage frame: speech (TX type 0, its mode), SID first or update
// (TX types 1 and 2, the mode indication) or no data (TX type 3, mode 0xFF); a lost frame is
// a no-data frame.
QZ_BRV_AMRDEC_InArgs InArgsOf(const codec_test::Frame& storage, bool lost);

// An instance on one 8-byte aligned block, initialised with the given record.
class ApiDecoder {
 public:
  explicit ApiDecoder(const QZ_BRV_AMRDEC_Params& params = QZ_BRV_AMREFR_AMRDEC_DEFAULT_PARAMS,
                      bool twoBlocks = false);
  int32_t Apply(const QZ_BRV_AMRDEC_InArgs& in, int16_t* out);
  QZ_BRV_ALG_Handle& handle() { return handle_; }
  void* state() { return blocks_.data(); }

 private:
  std::vector<uint64_t> blocks_;
  QZ_BRV_ALG_Handle handle_{};
};

// Decoded samples, and per frame whether a subframe's synthesis saturated and was redone
// with a quarter of the excitation (the standard's rescue, which opencore lacks).
struct Decoded {
  codec_test::Pcm pcm;
  std::vector<bool> rescaled;
};

// Every frame through QZ_BRV_AMREFR_AMRDEC_apply with the default record.
Decoded DecodeThroughApi(const std::vector<codec_test::Frame>& frames,
                         const std::vector<bool>& lost = {});
// Every frame as IF1 octets through QZ_BRV_AMREFR_amr_Decode.
Decoded DecodeIf1(const std::vector<codec_test::Frame>& frames);

}  // namespace amrnb_test

#endif  // TESTS_CODECS_AMRNB_DEC_HARNESS_H
