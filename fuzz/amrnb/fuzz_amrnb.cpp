// Received IF1 frames of any content through the IF1 reader, then the parameter packers and the
// IF1 writer: the reader takes no length, so every input is laid into a buffer of exactly 34
// octets (the longest frame), and nothing may read or write outside it or its outputs. The
// same frame then goes through the decoder's frame entry, and the input (zero-padded) as an
// input record through the decoder's apply: two decoders that live across inputs, so that
// damaged frames meet every decoder state. A third decoder takes the input as parameter words
// with flag words of its own, GSM EFR or AMR frame by frame without a reset between them (the
// two receive sides share their memory). Every output sample must be 13-bit.
//
// Input layout: byte 0 = reader options (bit 0 forced bad, bits 1-3 previous mode, bits 4-6
// previous RX frame type, bit 7 accept every frame type), then up to 34 octets of the frame.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "zev_amrnb.h"

namespace {

// A decoder instance on one block, initialised once.
struct Decoder {
  alignas(8) uint8_t block[QZ_BRV_AMRDEC_STATE_SIZE];
  QZ_BRV_ALG_Handle handle{};
  Decoder() {
    void* mem[2] = {block, nullptr};
    QZ_BRV_AMREFR_AMRDEC_create(mem, &handle);
    QZ_BRV_AMRDEC_Params params = QZ_BRV_AMREFR_AMRDEC_DEFAULT_PARAMS;
    QZ_BRV_AMREFR_AMRDEC_control(&handle, QZ_BRV_AMR_CMD_INIT, &params);
  }
};

void Check13Bit(const int16_t* pcm) {
  for (int i = 0; i < 160; ++i) {
    if (pcm[i] & 7) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const uint8_t options = data[0];
  std::unique_ptr<uint8_t[]> frame(new uint8_t[QZ_BRV_AMR_IF1_MAX]());
  std::memcpy(frame.get(), data + 1, size - 1 < QZ_BRV_AMR_IF1_MAX ? size - 1 : QZ_BRV_AMR_IF1_MAX);

  int16_t prm[QZ_BRV_AMR_MAX_PRM];
  int32_t rx = -1;
  const int32_t prevMode = (options >> 1) & 7;
  const int32_t mode = QZ_BRV_AMREFR_amr_if12prm(prm, frame.get(), &rx, options & 1, prevMode,
                                                 (options >> 4) & 7, options & 0x80 ? ~0u : 0x1FFu);
  if (rx < 0 || rx > 7 || mode < 0 || mode > 7) std::abort();

  // Whatever was read packs, unpacks and writes back within the row's sizes.
  const int row = frame[0] >> 4;
  if (row <= QZ_BRV_AMR_ROW_SID) {
    uint8_t bytes[QZ_BRV_AMR_MAX_BITS / 8 + 1];
    int16_t back[QZ_BRV_AMR_MAX_PRM];
    QZ_BRV_AMREFR_ownPrm2Bits_GSMAMR(prm, bytes, row);
    QZ_BRV_AMREFR_ownBits2Prm_GSMAMR(bytes, back, row);
    if (std::memcmp(back, prm, QZ_BRV_AMREFR_amr_prmno[row] * sizeof(int16_t)) != 0) std::abort();
  }
  std::unique_ptr<uint8_t[]> out(new uint8_t[QZ_BRV_AMR_IF1_MAX]);
  const int32_t n = QZ_BRV_AMREFR_amr_prm2if1(row, prm, out.get(), rx == 4 ? 1 : 0, mode);
  if (n < 3 || n > QZ_BRV_AMR_IF1_MAX) std::abort();

  static Decoder if1Decoder, apiDecoder;
  std::unique_ptr<int16_t[]> pcm(new int16_t[160]);
  QZ_BRV_AMREFR_FrameIO io{};
  io.state = if1Decoder.block;
  io.input = frame.get();
  io.output = pcm.get();
  io.flagsIn = static_cast<uint16_t>(QZ_BRV_AMREFR_IN_IF1 | (options & 1) << 4);
  if (QZ_BRV_AMREFR_amr_Decode(&io) != 160) std::abort();
  Check13Bit(pcm.get());

  std::unique_ptr<QZ_BRV_AMRDEC_InArgs> args(new QZ_BRV_AMRDEC_InArgs());
  std::memcpy(args.get(), data + 1, size - 1 < sizeof(*args) ? size - 1 : sizeof(*args));
  if (QZ_BRV_AMREFR_AMRDEC_apply(&apiDecoder.handle, args.get(), pcm.get(), nullptr) != 0) {
    std::abort();
  }
  Check13Bit(pcm.get());

  // Parameter words: byte 0 chooses EFR (bit 7) and the receive word (bits 0-4), the rest are
  // the words of the frame.
  static Decoder wordDecoder;
  std::unique_ptr<int16_t[]> words(new int16_t[QZ_BRV_AMR_MAX_PRM]());
  std::memcpy(words.get(), data + 1,
              size - 1 < sizeof(int16_t) * QZ_BRV_AMR_MAX_PRM
                  ? size - 1
                  : sizeof(int16_t) * QZ_BRV_AMR_MAX_PRM);
  const bool efr = (options & 0x80) != 0;
  io = QZ_BRV_AMREFR_FrameIO{};
  io.state = wordDecoder.block;
  io.input = words.get();
  io.output = pcm.get();
  io.flagsIn = static_cast<uint16_t>((efr ? QZ_BRV_AMREFR_IN_EFR | 7 : (options >> 1) & 7) |
                                     (options & 15) << 4 | (options & 16) << 4);
  if (QZ_BRV_AMREFR_amr_Decode(&io) != 160) std::abort();
  Check13Bit(pcm.get());
  return 0;
}
