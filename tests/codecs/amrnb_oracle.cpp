#include "amrnb_oracle.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "opencore_amr.h"

namespace codec_test {

namespace {

constexpr int kFrame = 160;

// Payload octets of each storage frame type (0 for the types without payload).
int StoragePayload(int frameType) {
  static const int kOctets[16] = {12, 13, 15, 17, 19, 20, 26, 31, 5, 0, 0, 0, 0, 0, 0, 0};
  return kOctets[frameType & 15];
}

struct EncoderDeleter {
  void operator()(void* s) const { Encoder_Interface_exit(s); }
};
struct DecoderDeleter {
  void operator()(void* s) const { Decoder_Interface_exit(s); }
};

}  // namespace

std::vector<Frame> OpencoreAmrnbEncode(const Pcm& pcm, const std::vector<int>& modes, bool dtx) {
  std::unique_ptr<void, EncoderDeleter> enc(Encoder_Interface_init(dtx ? 1 : 0));
  std::vector<Frame> frames;
  for (size_t f = 0; (f + 1) * kFrame <= pcm.size(); ++f) {
    uint8_t out[64];
    // opencore's encoder filters its input in place: hand it a copy.
    int16_t speech[kFrame];
    std::memcpy(speech, pcm.data() + f * kFrame, sizeof(speech));
    int n = Encoder_Interface_Encode(enc.get(), static_cast<Mode>(modes[f % modes.size()]), speech,
                                     out, 0);
    EXPECT_EQ(n, 1 + StoragePayload(out[0] >> 3)) << "frame " << f;
    frames.emplace_back(out, out + n);
  }
  return frames;
}

std::vector<Frame> OpencoreAmrnbEncode(const Pcm& pcm, int mode, bool dtx) {
  return OpencoreAmrnbEncode(pcm, std::vector<int>{mode}, dtx);
}

Pcm OpencoreAmrnbDecode(const std::vector<Frame>& frames, const std::vector<bool>& bad) {
  std::unique_ptr<void, DecoderDeleter> dec(Decoder_Interface_init());
  Pcm out(frames.size() * kFrame);
  for (size_t f = 0; f < frames.size(); ++f) {
    // The decoder reads the payload its header promises: pad short frames.
    Frame frame = frames[f];
    frame.resize(32, 0);
    Decoder_Interface_Decode(dec.get(), frame.data(), out.data() + f * kFrame,
                             f < bad.size() && bad[f] ? 1 : 0);
  }
  return out;
}

Frame StorageToIf1(const Frame& storage) {
  const int type = StorageFrameType(storage);
  const int quality = (storage[0] >> 2) & 1;
  Frame if1 = {static_cast<uint8_t>(type << 4 | quality << 3), 0, 0};
  if1.insert(if1.end(), storage.begin() + 1, storage.end());
  return if1;
}

Frame If1ToStorage(const Frame& if1) {
  const int type = if1[0] >> 4;
  const int quality = (if1[0] >> 3) & 1;
  Frame storage = {static_cast<uint8_t>(type << 3 | quality << 2)};
  storage.insert(storage.end(), if1.begin() + 3, if1.begin() + 3 + StoragePayload(type));
  return storage;
}

}  // namespace codec_test
