// The GSM 06.60 reference package's own test sequence (tests/data/gsm_efr/reference_sequence)
// through the EFR frames of the narrowband coder, from reset, DTX off: the input codes to the
// 244 serial bits and the two flags of every frame, and the decoder's input decodes to every
// sample of the reference output. Beside it the speech with pauses that the GSM 06.60 reference
// coder coded with DTX on (tests/data/gsm_efr/dtx_sequence): the same speech frames and flags,
// and SID frames equal in every field that carries meaning; the reference coder's frames decode
// to the same samples as ours.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "amrnb_dec.h"
#include "amrnb_enc.h"
#include "amrnb_tables.h"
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

// The DTX sequence's input.
Pcm DtxInput() {
  return codec_test::ReadPcmFile(std::string(GSM_EFR_TESTDATA) + "/dtx_sequence/pauses.inp");
}

// The DTX sequence's coder output, kCodWords words a frame as in spch_dos.cod, from the packed
// form kept in the repository: each frame's words as bits in 31 bytes, the first word in the
// most significant bit.
std::vector<int16_t> DtxCod() {
  constexpr int kBytes = (kCodWords + 7) / 8;
  std::ifstream in(std::string(GSM_EFR_TESTDATA) + "/dtx_sequence/pauses_dtx.cod.bits",
                   std::ios::binary);
  const std::vector<uint8_t> packed{std::istreambuf_iterator<char>(in), {}};
  EXPECT_EQ(packed.size() % kBytes, 0u);
  std::vector<int16_t> words;
  for (size_t f = 0; f + kBytes <= packed.size(); f += kBytes) {
    for (int i = 0; i < kCodWords; i++) words.push_back((packed[f + i / 8] >> (7 - i % 8)) & 1);
  }
  return words;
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

// One coded EFR frame: the parameter words and the two flags of a .cod frame.
struct Coded {
  std::vector<int16_t> prm;
  int16_t vad = 0, speech = 0;
};

// The input coded as EFR frames from the homing reset, DTX on or off.
std::vector<Coded> EncodeEfr(const Pcm& input, bool dtx) {
  alignas(8) uint8_t state[QZ_BRV_AMRENC_STATE_SIZE] = {};
  QZ_BRV_AMRENC_Params p = QZ_BRV_AMREFR_AMRENC_DEFAULT_PARAMS;
  p.mode = 7;
  QZ_BRV_AMREFR_AMR_ENC_reset(state, &p);
  QZ_BRV_AMREFR_amr_Encode_init(reinterpret_cast<amrnb::EncoderState*>(state), 1, 1);
  std::vector<Coded> coded;
  for (size_t f = 0; f + kFrame <= input.size(); f += kFrame) {
    int16_t in[kFrame], prm[QZ_BRV_AMR_MAX_PRM] = {};
    std::memcpy(in, &input[f], sizeof(in));
    QZ_BRV_AMREFR_FrameIO io{};
    io.state = state;
    io.input = in;
    io.output = prm;
    io.flagsIn = static_cast<uint16_t>(QZ_BRV_AMREFR_IN_EFR | (dtx ? 0x10 : 0) | 7);
    QZ_BRV_AMRENC_OutArgs out{};
    const int32_t n = QZ_BRV_AMREFR_amr_Encode(&io, &out);
    Coded c;
    c.prm.assign(prm, prm + kEfrWords);
    c.vad = (io.flagsOut & 0x40) != 0 ? 1 : 0;
    c.speech = (io.flagsOut & 0x80) != 0 ? 1 : 0;
    // A comfort-noise frame fills the 57 words too but counts the SID's 5.
    EXPECT_EQ(n, c.speech != 0 ? kEfrWords : 5) << "frame " << f / kFrame;
    coded.push_back(c);
  }
  return coded;
}

// A decoder state reset for EFR frames, as the reference decoder starts (the standard's
// concealment).
void ResetEfrDecoder(uint8_t* state) {
  QZ_BRV_AMRDEC_Params p = QZ_BRV_AMREFR_AMRDEC_DEFAULT_PARAMS;
  p.plcMode = 4;
  QZ_BRV_AMREFR_AMR_DEC_reset(state, &p);
  QZ_BRV_AMREFR_FrameIO reset{};
  reset.state = state;
  reset.flagsIn = QZ_BRV_AMREFR_IN_RESET | QZ_BRV_AMREFR_IN_EFR;
  QZ_BRV_AMREFR_amr_Decode(&reset);
}

// The coded frames of a .cod file.
std::vector<Coded> CodedOf(const std::vector<int16_t>& cod) {
  std::vector<Coded> coded;
  for (size_t f = 0; f + kCodWords <= cod.size(); f += kCodWords) {
    Coded c;
    c.prm = ParamsOfBits(&cod[f]);
    c.vad = cod[f + kSerialBits];
    c.speech = cod[f + kSerialBits + 1];
    coded.push_back(c);
  }
  return coded;
}

// The bits of each word that carry meaning: all of a speech frame; of a SID frame the five LSF
// indices, the four code gains and the bits of the SID code word (the reference coder leaves
// its previous speech frame's values in the others).
std::vector<int16_t> Meaningful(const Coded& c) {
  std::vector<int16_t> prm = c.prm;
  if (c.speech == 0) {
    for (int k = 0; k < kEfrWords - 5; k++) {
      const bool codeGain = k % 13 == 12;
      if (!codeGain) prm[5 + k] &= QZ_BRV_AMREFR_ef_SID_codeword[k];
    }
  }
  return prm;
}

// Frames of ours against the reference's, field by field as Meaningful keeps them; reports
// the first three that differ and returns how many did.
int Differing(const std::vector<Coded>& ours, const std::vector<Coded>& want) {
  int differing = 0;
  for (size_t f = 0; f < want.size() && f < ours.size(); f++) {
    const Coded& o = ours[f];
    const Coded& w = want[f];
    if ((o.vad != w.vad || o.speech != w.speech || Meaningful(o) != Meaningful(w)) &&
        differing++ < 3) {
      ADD_FAILURE() << "frame " << f << " (VAD " << o.vad << " speech " << o.speech << ", expected "
                    << w.vad << " " << w.speech << "): parameters "
                    << ::testing::PrintToString(Meaningful(o)) << " expected "
                    << ::testing::PrintToString(Meaningful(w));
    }
  }
  return differing;
}

TEST(EfrConformance, EncoderCodesTheReferenceBitsAndFlags) {
  const Pcm input = Reference("spch_dos.inp");
  const std::vector<Coded> want = CodedOf(Reference("spch_dos.cod"));
  ASSERT_EQ(want.size(), 163u);
  const std::vector<Coded> ours = EncodeEfr(input, false);
  ASSERT_EQ(ours.size(), want.size());
  // DTX off: every frame is speech, compared bit for bit.
  for (const Coded& w : want) ASSERT_EQ(w.speech, 1);
  EXPECT_EQ(Differing(ours, want), 0) << "of " << want.size() << " frames";
}

// With DTX on the sequence runs through hangovers (control words 5 and 0xd, whose quantised
// LSFs enter the history), first SIDs after them (0x18, the comfort-noise prediction taken
// from that history) and SID updates in every pause frame (0x10, the history's average
// quantised); the reference's speech and VAD flags mark each frame.
TEST(EfrConformance, EncoderCodesTheDtxSequence) {
  const Pcm input = DtxInput();
  const std::vector<Coded> want = CodedOf(DtxCod());
  ASSERT_EQ(want.size(), 652u);
  const std::vector<Coded> ours = EncodeEfr(input, true);
  ASSERT_EQ(ours.size(), want.size());
  int sids = 0;
  for (const Coded& w : want) sids += w.speech == 0 ? 1 : 0;
  ASSERT_EQ(sids, 343);
  EXPECT_EQ(Differing(ours, want), 0) << "of " << want.size() << " frames";
}

TEST(EfrConformance, DecoderDecodesTheReferenceOutput) {
  const Pcm dec = Reference("spch_dos.dec");
  const Pcm ref = Reference("spch_dos.out");
  const size_t frames = dec.size() / kDecWords;
  ASSERT_EQ(frames, 163u);
  ASSERT_EQ(ref.size(), frames * kFrame);

  alignas(8) uint8_t state[QZ_BRV_AMRDEC_STATE_SIZE] = {};
  ResetEfrDecoder(state);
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

// No reference decoder output comes with the DTX sequence: the reference coder's frames and
// ours go through two decoders, each frame classified by its SID code word as a receiver does
// (every reference SID frame is a valid SID, every speech frame speech), and decode to the same
// samples, over a link that carries every frame and over one that carries only the first SID
// after speech and the SID of every 24th frame (time alignment), the frames between lost.
TEST(EfrConformance, ReferenceDtxFramesDecodeAsOurs) {
  const std::vector<Coded> want = CodedOf(DtxCod());
  const std::vector<Coded> ours = EncodeEfr(DtxInput(), true);
  ASSERT_EQ(ours.size(), want.size());
  for (size_t f = 0; f < want.size(); f++) {
    ASSERT_EQ(amrnb::EfrSidCode(want[f].prm.data()), want[f].speech != 0 ? 0 : 2) << "frame " << f;
  }
  for (bool everyFrame : {true, false}) {
    SCOPED_TRACE(everyFrame ? "every frame sent" : "SIDs sent at time alignment");
    auto Decode = [&](const std::vector<Coded>& frames) {
      alignas(8) uint8_t state[QZ_BRV_AMRDEC_STATE_SIZE] = {};
      ResetEfrDecoder(state);
      Pcm out(frames.size() * kFrame);
      for (size_t f = 0; f < frames.size(); f++) {
        const bool taf = f % 24 == 0;
        const bool sent =
            frames[f].speech != 0 || everyFrame || taf || (f > 0 && frames[f - 1].speech != 0);
        std::vector<int16_t> prm = sent ? frames[f].prm : std::vector<int16_t>(kEfrWords, 0);
        const int sid = sent ? amrnb::EfrSidCode(prm.data()) : 0;
        QZ_BRV_AMREFR_FrameIO io{};
        io.state = state;
        io.input = prm.data();
        io.output = &out[f * kFrame];
        io.flagsIn = static_cast<uint16_t>(QZ_BRV_AMREFR_IN_EFR | 7 | (sent ? 0 : 0x20) |
                                           (sid << 6) | (taf ? 0x100 : 0));
        EXPECT_EQ(QZ_BRV_AMREFR_amr_Decode(&io), kFrame);
      }
      return out;
    };
    const Pcm fromReference = Decode(want), fromOurs = Decode(ours);
    const auto at = std::mismatch(fromReference.begin(), fromReference.end(), fromOurs.begin());
    EXPECT_TRUE(at.first == fromReference.end())
        << "first difference in frame " << (at.first - fromReference.begin()) / kFrame;
  }
}

}  // namespace
