#include "amrnb_dec_harness.h"

#include <cstring>

#include "amrnb_dec.h"

namespace amrnb_test {

using codec_test::Frame;
using codec_test::Pcm;

QZ_BRV_AMRDEC_InArgs InArgsOf(const Frame& storage, bool lost) {
  QZ_BRV_AMRDEC_InArgs in;
  std::memset(&in, 0, sizeof(in));
  const int type = codec_test::StorageFrameType(storage);
  if (lost || type > 8) {
    in.frameType = 3;
    in.mode = 0xFF;
    return in;
  }
  const Frame if1 = codec_test::StorageToIf1(storage);
  int16_t prm[QZ_BRV_AMR_MAX_PRM] = {};
  int32_t rx = 0;
  const int mode = QZ_BRV_AMREFR_amr_if12prm(prm, if1.data(), &rx, 0, 0, 0, 0x1FF);
  in.mode = static_cast<uint8_t>(mode);
  in.frameType = type < 8 ? 0 : (rx == 4 ? 1 : 2);
  QZ_BRV_AMREFR_ownPrm2Bits_GSMAMR(prm, in.bits, type);
  return in;
}

ApiDecoder::ApiDecoder(const QZ_BRV_AMRDEC_Params& params, bool twoBlocks)
    : blocks_((twoBlocks ? 2 : 1) * QZ_BRV_AMRDEC_STATE_SIZE / 8) {
  void* mem[2] = {blocks_.data(),
                  twoBlocks ? blocks_.data() + QZ_BRV_AMRDEC_STATE_SIZE / 8 : nullptr};
  QZ_BRV_AMREFR_AMRDEC_create(mem, &handle_);
  QZ_BRV_AMRDEC_Params p = params;
  QZ_BRV_AMREFR_AMRDEC_control(&handle_, QZ_BRV_AMR_CMD_INIT, &p);
}

int32_t ApiDecoder::Apply(const QZ_BRV_AMRDEC_InArgs& in, int16_t* out) {
  return QZ_BRV_AMREFR_AMRDEC_apply(&handle_, &in, out, nullptr);
}

namespace {
bool Rescaled(void* state) { return static_cast<amrnb::DecoderState*>(state)->synthRescaled != 0; }
}  // namespace

Decoded DecodeThroughApi(const std::vector<Frame>& frames, const std::vector<bool>& lost) {
  ApiDecoder dec;
  Decoded out{Pcm(frames.size() * 160), {}};
  for (size_t f = 0; f < frames.size(); ++f) {
    dec.Apply(InArgsOf(frames[f], f < lost.size() && lost[f]), out.pcm.data() + f * 160);
    out.rescaled.push_back(Rescaled(dec.state()));
  }
  return out;
}

Decoded DecodeIf1(const std::vector<Frame>& frames) {
  ApiDecoder dec;
  Decoded out{Pcm(frames.size() * 160), {}};
  for (size_t f = 0; f < frames.size(); ++f) {
    Frame if1 = codec_test::StorageToIf1(frames[f]);
    if1.resize(QZ_BRV_AMR_IF1_MAX, 0);
    QZ_BRV_AMREFR_FrameIO io{};
    io.state = dec.state();
    io.input = if1.data();
    io.output = out.pcm.data() + f * 160;
    io.flagsIn = QZ_BRV_AMREFR_IN_IF1;
    QZ_BRV_AMREFR_amr_Decode(&io);
    out.rescaled.push_back(Rescaled(dec.state()));
  }
  return out;
}

}  // namespace amrnb_test
