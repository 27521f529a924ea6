// The ITU-T conformance sequences of G.729 Annex A and Annex A+B, and a speech sequence coded
// with VAD on by the standard's Annex A+B reference coder, through our decoder and our encoder,
// bit for bit.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "g729_decoder.h"
#include "g729_oracle.h"

using namespace codec_test;

namespace {

struct DecodeCase {
  const char* bitstream;
  const char* output;
};

const DecodeCase kDecodeCases[] = {
    {"annexA/ALGTHM.BIT", "annexA/ALGTHM.PST"},
    {"annexA/ERASURE.BIT", "annexA/ERASURE.PST"},
    {"annexA/FIXED.BIT", "annexA/FIXED.PST"},
    {"annexA/LSP.BIT", "annexA/LSP.PST"},
    {"annexA/OVERFLOW.BIT", "annexA/OVERFLOW.PST"},
    {"annexA/PARITY.BIT", "annexA/PARITY.PST"},
    {"annexA/PITCH.BIT", "annexA/PITCH.PST"},
    {"annexA/SPEECH.BIT", "annexA/SPEECH.PST"},
    {"annexA/TAME.BIT", "annexA/TAME.PST"},
    {"annexA/TEST.BIT", "annexA/TEST.pst"},
    {"annexAB/tstseq1a.bit", "annexAB/tstseq1a.out"},
    {"annexAB/tstseq2a.bit", "annexAB/tstseq2a.out"},
    {"annexAB/tstseq3a.bit", "annexAB/tstseq3a.out"},
    {"annexAB/tstseq4a.bit", "annexAB/tstseq4a.out"},
    {"annexAB/tstseq5.bit", "annexAB/tstseq5a.out"},
    {"annexAB/tstseq6.bit", "annexAB/tstseq6a.out"},
    {"annexAB_speech/speech1a.bit", "annexAB_speech/speech1a.out"},
};

// How an untransmitted frame (length 0 under a good sync word) reaches the decoder.
enum class Untransmitted {
  kAsPlugin,   // as the plug-in adapter gives it: a missing frame (frame type 2)
  kAsStandard  // as the standard's decoder takes it: a good frame of type "no transmission"
};

struct Decoded {
  Pcm pcm;
  // Frames that the standard decodes as "untransmitted right after speech" and the plug-in
  // path, which cannot tell them from lost frames, conceals as speech.
  std::vector<size_t> after_speech;
};

Decoded Decode(const std::vector<ItuFrame>& frames, Untransmitted mode) {
  G729AB_DEC_STATE st;
  std::memset(&st, 0, sizeof(st));
  QZ_BRV_G729AB_Init_decoder(&st);
  Decoded d;
  d.pcm.resize(frames.size() * 80);
  for (size_t f = 0; f < frames.size(); ++f) {
    const ItuFrame& fr = frames[f];
    Word16* out = &d.pcm[f * 80];
    const bool untransmitted = fr.bits == 0 && !fr.erased;
    if (untransmitted && st.past_ftyp == 1) d.after_speech.push_back(f);
    if (untransmitted && mode == Untransmitted::kAsStandard) {
      Word16 prm[G729_DEC_PRM] = {0};  // no loss, frame type 0
      QZ_BRV_G729AB_Decod_ld8a(&st, prm);
      std::memcpy(out, st.synth_buf + G729_M, 80 * sizeof(Word16));
      continue;
    }
    Word16 words[5];
    for (int i = 0; i < 5; ++i) words[i] = static_cast<Word16>(fr.words[i]);
    st.frame_type = fr.erased ? 2 : fr.bits == 80 ? 0 : fr.bits == 16 ? 1 : 2;
    EXPECT_EQ(QZ_BRV_G729AB_Decode(&st, words, out), 0);
  }
  return d;
}

// Index of the first differing sample, or -1.
long FirstDiff(const Pcm& a, const Pcm& b) {
  for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
    if (a[i] != b[i]) return static_cast<long>(i);
  return a.size() == b.size() ? -1 : static_cast<long>(std::min(a.size(), b.size()));
}

class G729DecoderConformance : public ::testing::TestWithParam<DecodeCase> {};

// Fed as the standard's decoder is fed, every sequence decodes to the reference output.
TEST_P(G729DecoderConformance, DecodesTheReferenceOutputBitForBit) {
  const auto frames = ReadItuBitstream(G729Data(GetParam().bitstream));
  const Pcm ref = ReadPcmFile(G729Data(GetParam().output));
  ASSERT_FALSE(frames.empty());
  const Decoded d = Decode(frames, Untransmitted::kAsStandard);
  const long at = FirstDiff(d.pcm, ref);
  EXPECT_EQ(at, -1) << "first difference in frame " << at / 80 << ", sample " << at % 80;
}

// Through the plug-in path an untransmitted frame is a missing frame. The output equals the
// reference up to the first untransmitted frame that follows speech, which the standard fills
// with comfort noise and the plug-in path conceals as speech (only tstseq6 has one).
TEST_P(G729DecoderConformance, ThePluginPathDepartsOnlyAfterSpeech) {
  const auto frames = ReadItuBitstream(G729Data(GetParam().bitstream));
  const Pcm ref = ReadPcmFile(G729Data(GetParam().output));
  const Decoded d = Decode(frames, Untransmitted::kAsPlugin);
  const long at = FirstDiff(d.pcm, ref);
  if (d.after_speech.empty()) {
    EXPECT_EQ(at, -1) << "first difference in frame " << at / 80;
    return;
  }
  ASSERT_NE(at, -1);
  EXPECT_EQ(static_cast<size_t>(at / 80), d.after_speech.front());
  size_t frames_differing = 0;
  for (size_t f = 0; f < frames.size(); ++f)
    if (!std::equal(&d.pcm[f * 80], &d.pcm[f * 80] + 80, &ref[f * 80])) ++frames_differing;
  std::printf("%s: frames from %zu on depart (%zu of %zu frames differ)\n", GetParam().bitstream,
              d.after_speech.front(), frames_differing, frames.size());
}

INSTANTIATE_TEST_SUITE_P(Reference, G729DecoderConformance, ::testing::ValuesIn(kDecodeCases),
                         [](const auto& info) {
                           std::string n = info.param.bitstream;
                           n = n.substr(n.find('/') + 1);
                           n = n.substr(0, n.find('.'));
                           return n;
                         });

struct EncodeCase {
  const char* input;
  const char* bitstream;
  bool vad;
};

const EncodeCase kEncodeCases[] = {
    {"annexA/ALGTHM.IN", "annexA/ALGTHM.BIT", false},
    {"annexA/FIXED.IN", "annexA/FIXED.BIT", false},
    {"annexA/LSP.IN", "annexA/LSP.BIT", false},
    {"annexA/PITCH.IN", "annexA/PITCH.BIT", false},
    {"annexA/SPEECH.IN", "annexA/SPEECH.BIT", false},
    {"annexA/TAME.IN", "annexA/TAME.BIT", false},
    {"annexA/TEST.IN", "annexA/TEST.BIT", false},
    {"annexAB/tstseq1.bin", "annexAB/tstseq1a.bit", true},
    {"annexAB/tstseq2.bin", "annexAB/tstseq2a.bit", true},
    {"annexAB/tstseq3.bin", "annexAB/tstseq3a.bit", true},
    {"annexAB/tstseq4.bin", "annexAB/tstseq4a.bit", true},
    // Speech whose VAD decisions reach boundaries the ITU sequences leave untested.
    {"annexAB_speech/speech1.in", "annexAB_speech/speech1a.bit", true},
};

// A frame of the reference bitstream as the payload of the plug-in: the parameter words most
// significant byte first, 10 bytes for speech, 2 for SID, none when nothing is sent.
std::vector<uint8_t> Payload(const ItuFrame& f) {
  std::vector<uint8_t> bytes;
  for (int i = 0; i < f.bits / 8; ++i)
    bytes.push_back(static_cast<uint8_t>(f.words[i / 2] >> (i % 2 ? 0 : 8)));
  return bytes;
}

const char* Kind(size_t bytes) {
  return bytes == 10 ? "speech" : bytes == 2 ? "SID" : bytes == 0 ? "nothing" : "?";
}

class G729EncoderConformance : public ::testing::TestWithParam<EncodeCase> {};

// The input through the plug-in's encode slot gives the reference bitstream frame by frame:
// every frame type and every parameter.
TEST_P(G729EncoderConformance, EncodesTheReferenceBitstreamBitForBit) {
  const Pcm input = ReadPcmFile(G729Data(GetParam().input));
  const auto ref = ReadItuBitstream(G729Data(GetParam().bitstream));
  const auto ours = OurG729Encode(input, GetParam().vad);
  ASSERT_EQ(ours.size(), ref.size());
  size_t differing = 0, sids = 0, empty = 0;
  for (size_t f = 0; f < ref.size(); ++f) {
    const std::vector<uint8_t> want = Payload(ref[f]);
    sids += want.size() == 2;
    empty += want.empty();
    if (ours[f] == want) continue;
    if (++differing <= 5)
      ADD_FAILURE() << "frame " << f << ": ours " << Kind(ours[f].size()) << ", reference "
                    << Kind(want.size());
  }
  EXPECT_EQ(differing, 0u) << "of " << ref.size() << " frames";
  if (GetParam().vad) {
    EXPECT_GT(sids, 0u) << "the sequence exercises the DTX";
    EXPECT_GT(empty, 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(Reference, G729EncoderConformance, ::testing::ValuesIn(kEncodeCases),
                         [](const auto& info) {
                           std::string n = info.param.input;
                           n = n.substr(n.find('/') + 1);
                           return n.substr(0, n.find('.'));
                         });

}  // namespace
