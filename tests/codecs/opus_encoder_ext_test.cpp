// Our Opus encoder against a plain libopus encoder given the same requests, and the DTX state
// it reports with every packet.
#include <gtest/gtest.h>
#include <opus.h>

#include <memory>
#include <string>

#include "opus_ext.h"
#include "opus_signals.h"

namespace codec_test {
namespace {

constexpr int kVoip = OPUS_APPLICATION_VOIP;
constexpr int kForceModeRequest = 11002;  // the library's private request, passed on as is

struct EncDeleter {
  void operator()(QZ_BRV_OPUS_ENCODER* e) const { QZ_BRV_OPUS_encoder_destroy(e); }
  void operator()(OpusEncoder* e) const { opus_encoder_destroy(e); }
  void operator()(OpusDecoder* d) const { opus_decoder_destroy(d); }
};
using Ours = std::unique_ptr<QZ_BRV_OPUS_ENCODER, EncDeleter>;
using PlainEnc = std::unique_ptr<OpusEncoder, EncDeleter>;
using PlainDec = std::unique_ptr<OpusDecoder, EncDeleter>;

Ours MakeOurs(int rate) {
  int error = 12345;
  Ours enc(QZ_BRV_OPUS_encoder_create(1, &error));
  EXPECT_NE(enc, nullptr);
  EXPECT_EQ(error, 12345);  // left alone on success
  EXPECT_EQ(QZ_BRV_OPUS_encoder_init(enc.get(), rate, 1, kVoip), OPUS_OK);
  EXPECT_EQ(QZ_BRV_OPUS_encoder_ctl(enc.get(), QZ_BRV_OPUS_SET_FRAME_SIZE, rate / 50), OPUS_OK);
  return enc;
}

PlainEnc MakePlain(int rate) {
  int error = 0;
  PlainEnc enc(opus_encoder_create(rate, 1, kVoip, &error));
  EXPECT_EQ(error, OPUS_OK);
  return enc;
}

struct Settings {
  int rate, complexity, fec, dtx;
};

TEST(OpusEncoderExt, PacketsEqualAPlainEncoder) {
  for (int rate : kOpusRates) {
    // Speech, then silence that lets DTX act.
    Pcm pcm = SpeechAt(rate, 1.5);
    pcm.resize(pcm.size() + rate, 0);
    for (int complexity : {1, 5, 10}) {
      for (int fec : {0, 1}) {
        for (int dtx : {0, 1}) {
          const Settings s{rate, complexity, fec, dtx};
          SCOPED_TRACE(testing::Message() << "rate " << s.rate << " complexity " << complexity
                                          << " fec " << fec << " dtx " << dtx);
          Ours ours = MakeOurs(rate);
          PlainEnc plain = MakePlain(rate);
          PlainDec check(opus_decoder_create(rate, 1, nullptr));
          // DTX asked for at 24000 and 48000 Hz is kept aside: the plain encoder runs without.
          const int plain_dtx = rate >= 24000 ? 0 : dtx;
          ASSERT_EQ(QZ_BRV_OPUS_encoder_ctl(ours.get(), OPUS_SET_COMPLEXITY(complexity)), 0);
          ASSERT_EQ(QZ_BRV_OPUS_encoder_ctl(ours.get(), OPUS_SET_INBAND_FEC(fec)), 0);
          ASSERT_EQ(QZ_BRV_OPUS_encoder_ctl(ours.get(), OPUS_SET_DTX(dtx)), 0);
          ASSERT_EQ(QZ_BRV_OPUS_encoder_ctl(ours.get(), OPUS_SET_PACKET_LOSS_PERC(10)), 0);
          ASSERT_EQ(opus_encoder_ctl(plain.get(), OPUS_SET_COMPLEXITY(complexity)), 0);
          ASSERT_EQ(opus_encoder_ctl(plain.get(), OPUS_SET_INBAND_FEC(fec)), 0);
          ASSERT_EQ(opus_encoder_ctl(plain.get(), OPUS_SET_DTX(plain_dtx)), 0);
          ASSERT_EQ(opus_encoder_ctl(plain.get(), OPUS_SET_PACKET_LOSS_PERC(10)), 0);
          opus_int32 got = -1;
          ASSERT_EQ(QZ_BRV_OPUS_encoder_ctl(ours.get(), OPUS_GET_DTX(&got)), 0);
          EXPECT_EQ(got, dtx);

          const int frame = rate / 50;
          for (size_t at = 0; at + frame <= pcm.size(); at += frame) {
            uint8_t a[1500], b[1500];
            int state = 0;
            const int na = QZ_BRV_OPUS_encode(ours.get(), &pcm[at], a, sizeof(a), &state);
            const int nb = opus_encode(plain.get(), &pcm[at], frame, b, sizeof(b));
            ASSERT_EQ(na, nb) << "frame at " << at;
            ASSERT_EQ(Packet(a, a + na), Packet(b, b + nb)) << "frame at " << at;
            EXPECT_EQ(state == 2, na == 1);
            int16_t out[960];
            ASSERT_EQ(opus_decode(check.get(), a, na, out, frame, 0), frame);
          }
        }
      }
    }
  }
}

// DTX state of every packet for `pcm` at `rate` with DTX as given.
std::vector<std::pair<int, int>> EncodeStates(QZ_BRV_OPUS_ENCODER* enc, const Pcm& pcm, int rate) {
  std::vector<std::pair<int, int>> out;  // (state, packet length)
  const int frame = rate / 50;
  for (size_t at = 0; at + frame <= pcm.size(); at += frame) {
    uint8_t packet[1500];
    int state = 0;
    const int n = QZ_BRV_OPUS_encode(enc, &pcm[at], packet, sizeof(packet), &state);
    EXPECT_GT(n, 0);
    out.emplace_back(state, n);
  }
  return out;
}

TEST(OpusEncoderExt, DtxStateOverSpeechThenSilence) {
  constexpr int kRate = 16000;
  Ours enc = MakeOurs(kRate);
  ASSERT_EQ(QZ_BRV_OPUS_encoder_ctl(enc.get(), OPUS_SET_DTX(1)), 0);
  const Pcm speech = SpeechAt(kRate, 1.0);
  Pcm pcm = speech;
  pcm.resize(pcm.size() + 3 * kRate, 0);
  const auto states = EncodeStates(enc.get(), pcm, kRate);
  const size_t speech_frames = speech.size() / (kRate / 50);

  int speech_zero = 0;
  for (size_t i = 0; i < speech_frames; ++i) speech_zero += states[i].first == 0;
  EXPECT_GT(speech_zero, static_cast<int>(speech_frames) / 2);

  // Silence: after the voice-activity hangover, first coded frames without voice activity
  // (1), then frames held back (2, one byte), broken only by comfort-noise updates (1, coded).
  size_t i = speech_frames;
  while (i < states.size() && states[i].first == 0) ++i;
  ASSERT_LT(i, speech_frames + 10);
  EXPECT_EQ(states[i].first, 1);
  EXPECT_GT(states[i].second, 1);
  int held = 0, updates = 0;
  bool seen_held = false;
  for (; i < states.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "frame " << i);
    EXPECT_NE(states[i].first, 0);
    EXPECT_EQ(states[i].first == 2, states[i].second == 1);
    if (states[i].first == 2) {
      ++held;
      seen_held = true;
    } else if (seen_held) {
      ++updates;
    }
  }
  EXPECT_GT(held, 100);
  EXPECT_GT(updates, 0);
}

TEST(OpusEncoderExt, NoHeldFramesAt48000Hz) {
  Ours enc = MakeOurs(48000);
  ASSERT_EQ(QZ_BRV_OPUS_encoder_ctl(enc.get(), OPUS_SET_DTX(1)), 0);
  opus_int32 dtx = -1;
  ASSERT_EQ(QZ_BRV_OPUS_encoder_ctl(enc.get(), OPUS_GET_DTX(&dtx)), 0);
  EXPECT_EQ(dtx, 1);
  Pcm pcm = SpeechAt(48000, 0.5);
  pcm.resize(pcm.size() + 2 * 48000, 0);
  for (auto [state, len] : EncodeStates(enc.get(), pcm, 48000)) {
    EXPECT_NE(state, 2);
    EXPECT_GT(len, 1);
  }
}

TEST(OpusEncoderExt, ModeChangeMarksTheFirstFrameOfTheNewMode) {
  constexpr int kRate = 16000;
  Ours enc = MakeOurs(kRate);
  const Pcm pcm = SpeechAt(kRate, 0.6);
  const int frame = kRate / 50;
  int prev_mode = 0, changes = 0;
  for (int f = 0; f * frame + frame <= static_cast<int>(pcm.size()); ++f) {
    // SILK-only for the first half, then CELT-only (the library switches one frame later,
    // after a transition frame with redundancy).
    const int force = f < 15 ? QZ_BRV_OPUS_MODE_SILK : QZ_BRV_OPUS_MODE_CELT;
    ASSERT_EQ(QZ_BRV_OPUS_encoder_ctl(enc.get(), kForceModeRequest, force), 0);
    uint8_t packet[1500];
    int state = 0;
    const int n = QZ_BRV_OPUS_encode(enc.get(), &pcm[f * frame], packet, sizeof(packet), &state);
    ASSERT_GT(n, 1);
    const int mode = QZ_BRV_OPUS_toc_mode(packet[0]);
    const bool changed = prev_mode != 0 && mode != prev_mode;
    changes += changed;
    if (mode == QZ_BRV_OPUS_MODE_CELT) {
      EXPECT_EQ(state, changed ? 1 : 0) << "frame " << f;
    }
    prev_mode = mode;
  }
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(prev_mode, QZ_BRV_OPUS_MODE_CELT);
}

TEST(OpusEncoderExt, FrameSizeAndRequests) {
  constexpr int kRate = 16000;
  Ours enc = MakeOurs(kRate);
  const Pcm pcm = SpeechAt(kRate, 0.1);
  uint8_t packet[1500];
  int state = 0;
  // 30 ms is no Opus frame duration.
  ASSERT_EQ(QZ_BRV_OPUS_encoder_ctl(enc.get(), QZ_BRV_OPUS_SET_FRAME_SIZE, 480), 0);
  EXPECT_EQ(QZ_BRV_OPUS_encode(enc.get(), pcm.data(), packet, sizeof(packet), &state), -1);
  opus_int32 size = 0;
  ASSERT_EQ(QZ_BRV_OPUS_encoder_ctl(enc.get(), QZ_BRV_OPUS_GET_FRAME_SIZE, &size), 0);
  EXPECT_EQ(size, 480);
  // With a fixed duration of 10 ms a 20 ms frame size codes 10 ms; with 40 ms it is refused.
  ASSERT_EQ(QZ_BRV_OPUS_encoder_ctl(enc.get(), QZ_BRV_OPUS_SET_FRAME_SIZE, 320), 0);
  ASSERT_EQ(
      QZ_BRV_OPUS_encoder_ctl(enc.get(), OPUS_SET_EXPERT_FRAME_DURATION(OPUS_FRAMESIZE_10_MS)), 0);
  int n = QZ_BRV_OPUS_encode(enc.get(), pcm.data(), packet, sizeof(packet), &state);
  ASSERT_GT(n, 0);
  EXPECT_EQ(opus_packet_get_nb_samples(packet, n, kRate), 160);
  ASSERT_EQ(
      QZ_BRV_OPUS_encoder_ctl(enc.get(), OPUS_SET_EXPERT_FRAME_DURATION(OPUS_FRAMESIZE_40_MS)), 0);
  EXPECT_EQ(QZ_BRV_OPUS_encode(enc.get(), pcm.data(), packet, sizeof(packet), &state), -1);
  // After a reset the frame size must be set again.
  ASSERT_EQ(QZ_BRV_OPUS_encoder_ctl(enc.get(), OPUS_RESET_STATE), 0);
  ASSERT_EQ(QZ_BRV_OPUS_encoder_ctl(enc.get(), OPUS_SET_EXPERT_FRAME_DURATION(OPUS_FRAMESIZE_ARG)),
            0);
  EXPECT_EQ(QZ_BRV_OPUS_encode(enc.get(), pcm.data(), packet, sizeof(packet), &state), -1);
  ASSERT_EQ(QZ_BRV_OPUS_encoder_ctl(enc.get(), QZ_BRV_OPUS_SET_FRAME_SIZE, 320), 0);
  EXPECT_GT(QZ_BRV_OPUS_encode(enc.get(), pcm.data(), packet, sizeof(packet), &state), 0);

  // DTX takes 0 and 1 only; unknown requests are unimplemented.
  EXPECT_EQ(QZ_BRV_OPUS_encoder_ctl(enc.get(), OPUS_SET_DTX(2)), -1);
  EXPECT_EQ(QZ_BRV_OPUS_encoder_ctl(enc.get(), OPUS_SET_DTX(-1)), -1);
  EXPECT_EQ(QZ_BRV_OPUS_encoder_ctl(enc.get(), 4046, 1), -5);
  EXPECT_EQ(QZ_BRV_OPUS_encoder_ctl(enc.get(), QZ_BRV_OPUS_GET_FRAME_SIZE, nullptr), -1);
  opus_int32 rate = 0;
  EXPECT_EQ(QZ_BRV_OPUS_encoder_ctl(enc.get(), OPUS_GET_SAMPLE_RATE(&rate)), 0);
  EXPECT_EQ(rate, kRate);

  int error = 0;
  EXPECT_EQ(QZ_BRV_OPUS_encoder_create(3, &error), nullptr);
  EXPECT_EQ(error, -1);
  EXPECT_EQ(QZ_BRV_OPUS_encoder_get_size(0), -1);
  EXPECT_GT(QZ_BRV_OPUS_encoder_get_size(1), opus_encoder_get_size(1));
}

TEST(OpusEncoderExt, DtxAsideAt24000And48000Hz) {
  for (int rate : {24000, 48000}) {
    Ours enc = MakeOurs(rate);
    ASSERT_EQ(QZ_BRV_OPUS_encoder_ctl(enc.get(), OPUS_SET_DTX(1)), 0);
    opus_int32 dtx = 0;
    ASSERT_EQ(QZ_BRV_OPUS_encoder_ctl(enc.get(), OPUS_GET_DTX(&dtx)), 0);
    EXPECT_EQ(dtx, 1) << rate;
    ASSERT_EQ(QZ_BRV_OPUS_encoder_ctl(enc.get(), OPUS_SET_DTX(0)), 0);
    ASSERT_EQ(QZ_BRV_OPUS_encoder_ctl(enc.get(), OPUS_GET_DTX(&dtx)), 0);
    EXPECT_EQ(dtx, 0) << rate;
  }
}

}  // namespace
}  // namespace codec_test
