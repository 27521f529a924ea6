// The GSM 06.60 reference package's own test sequence (tests/data/gsm_efr/reference_sequence)
// through the EFR frames of the narrowband coder, from reset, DTX off: the input codes to the
// 244 serial bits and the two flags of every frame, and the decoder's input decodes to every
// sample of the reference output.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "amrnb_enc.h"
#include "g729_oracle.h"
#include "zev_amrnb.h"

namespace {

using codec_test::Pcm;

constexpr int kFrame = 160;
constexpr int kSerialBits = 244;
constexpr int kCodWords = kSerialBits + 2;  // the bits, the VAD flag, the speech flag
constexpr int kDecWords = kSerialBits + 3;  // the bad-frame flag, the bits, SID, time alignment
constexpr int kEfrWords = 57;

Pcm Reference(const std::string& name) {
  return codec_test::ReadPcmFile(std::string(GSM_EFR_TESTDATA) + "/reference_sequence/" + name);
}

// The 57 parameter words of a serial frame given one word per bit, each parameter read most
// significant bit first with the EFR widths.
std::vector<int16_t> ParamsOfBits(const int16_t* bits) {
  std::vector<int16_t> prm(kEfrWords);
  for (int k = 0, at = 0; k < kEfrWords; k++) {
    for (int b = 0; b < QZ_BRV_AMREFR_amr_bitno[7][k]; b++) {
      prm[k] = static_cast<int16_t>((prm[k] << 1) | (bits[at++] & 1));
    }
  }
  return prm;
}

// The serial bits of 57 parameter words.
std::vector<int16_t> BitsOfParams(const int16_t* prm) {
  std::vector<int16_t> bits;
  for (int k = 0; k < kEfrWords; k++) {
    const int width = QZ_BRV_AMREFR_amr_bitno[7][k];
    for (int b = width - 1; b >= 0; b--) bits.push_back(static_cast<int16_t>((prm[k] >> b) & 1));
  }
  return bits;
}

TEST(EfrConformance, EncoderCodesTheReferenceBitsAndFlags) {
  const Pcm input = Reference("spch_dos.inp");
  const Pcm cod = Reference("spch_dos.cod");
  const size_t frames = input.size() / kFrame;
  ASSERT_EQ(frames, 163u);
  ASSERT_EQ(cod.size(), frames * kCodWords);

  alignas(8) uint8_t state[QZ_BRV_AMRENC_STATE_SIZE] = {};
  QZ_BRV_AMRENC_Params p = QZ_BRV_AMREFR_AMRENC_DEFAULT_PARAMS;
  p.mode = 7;
  QZ_BRV_AMREFR_AMR_ENC_reset(state, &p);
  QZ_BRV_AMREFR_amr_Encode_init(reinterpret_cast<amrnb::EncoderState*>(state), 1, 1);
  int differing = 0;
  for (size_t f = 0; f < frames; f++) {
    int16_t in[kFrame], prm[QZ_BRV_AMR_MAX_PRM] = {};
    std::memcpy(in, &input[f * kFrame], sizeof(in));
    QZ_BRV_AMREFR_FrameIO io{};
    io.state = state;
    io.input = in;
    io.output = prm;
    io.flagsIn = QZ_BRV_AMREFR_IN_EFR | 7;
    QZ_BRV_AMRENC_OutArgs out{};
    ASSERT_EQ(QZ_BRV_AMREFR_amr_Encode(&io, &out), kEfrWords);
    std::vector<int16_t> got = BitsOfParams(prm);
    got.push_back((io.flagsOut & 0x40) != 0 ? 1 : 0);
    got.push_back((io.flagsOut & 0x80) != 0 ? 1 : 0);
    const std::vector<int16_t> want(&cod[f * kCodWords], &cod[(f + 1) * kCodWords]);
    if (got != want && differing++ < 3) {
      ADD_FAILURE() << "frame " << f << ": parameters "
                    << ::testing::PrintToString(ParamsOfBits(got.data())) << " expected "
                    << ::testing::PrintToString(ParamsOfBits(want.data()));
    }
  }
  EXPECT_EQ(differing, 0) << "of " << frames << " frames";
}

TEST(EfrConformance, DecoderDecodesTheReferenceOutput) {
  const Pcm dec = Reference("spch_dos.dec");
  const Pcm ref = Reference("spch_dos.out");
  const size_t frames = dec.size() / kDecWords;
  ASSERT_EQ(frames, 163u);
  ASSERT_EQ(ref.size(), frames * kFrame);

  alignas(8) uint8_t state[QZ_BRV_AMRDEC_STATE_SIZE] = {};
  QZ_BRV_AMRDEC_Params p = QZ_BRV_AMREFR_AMRDEC_DEFAULT_PARAMS;
  p.plcMode = 4;
  QZ_BRV_AMREFR_AMR_DEC_reset(state, &p);
  QZ_BRV_AMREFR_FrameIO reset{};
  reset.state = state;
  reset.flagsIn = QZ_BRV_AMREFR_IN_RESET | QZ_BRV_AMREFR_IN_EFR;
  QZ_BRV_AMREFR_amr_Decode(&reset);
  int differing = 0;
  for (size_t f = 0; f < frames; f++) {
    const int16_t* w = &dec[f * kDecWords];
    std::vector<int16_t> prm = ParamsOfBits(w + 1);
    const int bfi = w[0], sid = w[1 + kSerialBits], taf = w[2 + kSerialBits];
    int16_t out[kFrame];
    QZ_BRV_AMREFR_FrameIO io{};
    io.state = state;
    io.input = prm.data();
    io.output = out;
    io.flagsIn = static_cast<uint16_t>(QZ_BRV_AMREFR_IN_EFR | 7 | (bfi ? 0x20 : 0) | (sid << 6) |
                                       (taf ? 0x100 : 0));
    ASSERT_EQ(QZ_BRV_AMREFR_amr_Decode(&io), kFrame);
    for (int i = 0; i < kFrame; i++) {
      if (out[i] != ref[f * kFrame + i]) {
        if (differing++ < 3) {
          ADD_FAILURE() << "frame " << f << " sample " << i << ": " << out[i] << " expected "
                        << ref[f * kFrame + i];
        }
        break;
      }
    }
  }
  EXPECT_EQ(differing, 0) << "frames of " << frames;
}

}  // namespace
