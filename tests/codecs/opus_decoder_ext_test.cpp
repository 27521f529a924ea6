// Our Opus decoder against a plain libopus decoder: without the FEC delay bit for bit, with it
// one packet late and rebuilding lost packets from the next packet's redundancy; the WSOLA
// stage inside the decoder; the request and packet checks.
#include <gtest/gtest.h>
#include <opus.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "lcg.h"
#include "opus_ext.h"
#include "opus_signals.h"

namespace codec_test {
namespace {

constexpr int kForceModeRequest = 11002;

struct Deleter {
  void operator()(QZ_BRV_OPUS_DECODER* d) const { QZ_BRV_OPUS_decoder_destroy(d); }
  void operator()(OpusDecoder* d) const { opus_decoder_destroy(d); }
  void operator()(OpusEncoder* e) const { opus_encoder_destroy(e); }
};
using Ours = std::unique_ptr<QZ_BRV_OPUS_DECODER, Deleter>;
using Plain = std::unique_ptr<OpusDecoder, Deleter>;

Ours MakeOurs(int rate) {
  int error = 12345;
  Ours dec(QZ_BRV_OPUS_decoder_create(1, &error));
  EXPECT_NE(dec, nullptr);
  EXPECT_EQ(error, 12345);
  EXPECT_EQ(QZ_BRV_OPUS_decoder_init(dec.get(), rate, 1), OPUS_OK);
  return dec;
}

Plain MakePlain(int rate, int channels = 1) {
  return Plain(opus_decoder_create(rate, channels, nullptr));
}

// 20 ms packets of speech from a plain encoder with in-band FEC (and a forced mode when
// `force` is not 0).
std::vector<Packet> EncodeSpeech(int rate, double seconds, int force = 0) {
  std::unique_ptr<OpusEncoder, Deleter> enc(
      opus_encoder_create(rate, 1, OPUS_APPLICATION_VOIP, nullptr));
  opus_encoder_ctl(enc.get(), OPUS_SET_INBAND_FEC(1));
  opus_encoder_ctl(enc.get(), OPUS_SET_PACKET_LOSS_PERC(20));
  if (force != 0) opus_encoder_ctl(enc.get(), kForceModeRequest, force);
  const Pcm pcm = SpeechAt(rate, seconds, 0.5);
  std::vector<Packet> out;
  const int frame = rate / 50;
  for (size_t at = 0; at + frame <= pcm.size(); at += frame) {
    uint8_t buf[1500];
    const int n = opus_encode(enc.get(), &pcm[at], frame, buf, sizeof(buf));
    EXPECT_GT(n, 0);
    out.emplace_back(buf, buf + n);
  }
  return out;
}

// Random losses of about one in six, and a burst of four in the middle.
std::vector<bool> Losses(size_t n, uint32_t seed) {
  std::vector<bool> lost(n);
  Lcg rng{seed};
  for (size_t i = 2; i < n; ++i) lost[i] = rng.Below(6) == 0;
  for (size_t i = n / 2; i < n / 2 + 4 && i < n; ++i) lost[i] = true;
  return lost;
}

opus_int32 OursLastDuration(QZ_BRV_OPUS_DECODER* dec) {
  opus_int32 d = -1;
  EXPECT_EQ(QZ_BRV_OPUS_decoder_ctl(dec, OPUS_GET_LAST_PACKET_DURATION(&d)), OPUS_OK);
  return d;
}

TEST(OpusDecoderExt, WithoutFecDelayEqualsAPlainDecoder) {
  for (int rate : kOpusRates) {
    SCOPED_TRACE(rate);
    const auto packets = EncodeSpeech(rate, 2.0);
    const auto lost = Losses(packets.size(), 7u + rate);
    Ours ours = MakeOurs(rate);
    Plain plain = MakePlain(rate);
    const int room = 3 * rate / 50;
    for (size_t i = 0; i < packets.size(); ++i) {
      std::vector<int16_t> a(room, 0x5555), b(room, 0x5555);
      int na, nb;
      if (lost[i]) {
        opus_int32 dur = 0;
        opus_decoder_ctl(plain.get(), OPUS_GET_LAST_PACKET_DURATION(&dur));
        ASSERT_EQ(OursLastDuration(ours.get()), dur);
        na = QZ_BRV_OPUS_decode(ours.get(), nullptr, 0, a.data(), dur, 1);
        nb = opus_decode(plain.get(), nullptr, 0, b.data(), dur, 0);
      } else {
        const Packet& p = packets[i];
        na = QZ_BRV_OPUS_decode(ours.get(), p.data(), p.size(), a.data(), room, 0);
        nb = opus_decode(plain.get(), p.data(), p.size(), b.data(), room, 0);
      }
      ASSERT_EQ(na, nb) << "packet " << i;
      ASSERT_EQ(a, b) << "packet " << i << (lost[i] ? " (lost)" : "");
    }
  }
}

TEST(OpusDecoderExt, FecDelayOutputsOnePacketLateAndRebuildsLosses) {
  for (int rate : {16000, 48000}) {
    SCOPED_TRACE(rate);
    const auto packets = EncodeSpeech(rate, 2.0);
    auto lost = Losses(packets.size(), 3u + rate);
    lost[10] = lost[11] = true;  // two in a row
    lost[12] = false;
    Ours ours = MakeOurs(rate);
    ASSERT_EQ(QZ_BRV_OPUS_decoder_ctl(ours.get(), QZ_BRV_OPUS_SET_FEC_DELAY, 1), OPUS_OK);
    Plain plain = MakePlain(rate);
    const int room = 3 * rate / 50, frame = rate / 50;

    const Packet* held = nullptr;
    bool prev_lost = false;
    int rebuilt = 0;
    for (size_t i = 0; i < packets.size(); ++i) {
      SCOPED_TRACE(testing::Message() << "call " << i);
      std::vector<int16_t> a(room, 0x5555), b(room, 0x5555);
      const Packet& p = packets[i];
      int na = lost[i] ? QZ_BRV_OPUS_decode(ours.get(), nullptr, 0, a.data(), frame, 1)
                       : QZ_BRV_OPUS_decode(ours.get(), p.data(), p.size(), a.data(), room, 0);
      // What the delay must give: the held packet, or after a loss this packet's redundancy
      // over its own duration (concealment when this call is lost too).
      int nb;
      if (!prev_lost) {
        nb = held ? opus_decode(plain.get(), held->data(), held->size(), b.data(), room, 0)
                  : opus_decode(plain.get(), nullptr, 0, b.data(), room, 0);
      } else if (lost[i]) {
        nb = opus_decode(plain.get(), nullptr, 0, b.data(), frame, 0);
      } else {
        const int dur = opus_packet_get_nb_samples(p.data(), p.size(), rate);
        nb = opus_decode(plain.get(), p.data(), p.size(), b.data(), dur, 1);
        ++rebuilt;
      }
      if (i == 0) {
        ASSERT_EQ(na, room);
        EXPECT_TRUE(std::all_of(a.begin(), a.begin() + na, [](int16_t s) { return s == 0; }));
      }
      ASSERT_EQ(na, nb);
      ASSERT_EQ(a, b);
      if (!lost[i]) held = &p;
      prev_lost = lost[i];
    }
    EXPECT_GT(rebuilt, 5);
  }
}

TEST(OpusDecoderExt, SwitchingTheFecDelayOffDropsTheHeldPacket) {
  const auto packets = EncodeSpeech(16000, 0.2);
  Ours ours = MakeOurs(16000);
  Plain plain = MakePlain(16000);
  int16_t a[960], b[960];
  ASSERT_EQ(QZ_BRV_OPUS_decoder_ctl(ours.get(), QZ_BRV_OPUS_SET_FEC_DELAY, 1), OPUS_OK);
  ASSERT_EQ(QZ_BRV_OPUS_decode(ours.get(), packets[0].data(), packets[0].size(), a, 960, 0), 960);
  ASSERT_EQ(QZ_BRV_OPUS_decoder_ctl(ours.get(), QZ_BRV_OPUS_SET_FEC_DELAY, 0), OPUS_OK);
  // Packet 0 is gone; packet 1 comes out at once.
  ASSERT_EQ(opus_decode(plain.get(), nullptr, 0, b, 960, 0), 960);
  ASSERT_EQ(QZ_BRV_OPUS_decode(ours.get(), packets[1].data(), packets[1].size(), a, 960, 0), 320);
  ASSERT_EQ(opus_decode(plain.get(), packets[1].data(), packets[1].size(), b, 960, 0), 320);
  EXPECT_EQ(std::memcmp(a, b, 320 * sizeof(int16_t)), 0);
}

TEST(OpusDecoderExt, RefusedPacketsAndRequests) {
  Ours dec = MakeOurs(16000);
  int16_t pcm[2880];
  // A stereo packet.
  std::unique_ptr<OpusEncoder, Deleter> stereo(
      opus_encoder_create(16000, 2, OPUS_APPLICATION_VOIP, nullptr));
  std::vector<int16_t> two(640, 1000);
  uint8_t packet[1500];
  const int n = opus_encode(stereo.get(), two.data(), 320, packet, sizeof(packet));
  ASSERT_GT(n, 0);
  ASSERT_EQ(opus_packet_get_nb_channels(packet), 2);
  EXPECT_EQ(QZ_BRV_OPUS_decode(dec.get(), packet, n, pcm, 960, 0), -1);
  EXPECT_EQ(QZ_BRV_OPUS_decode(dec.get(), packet, n, pcm, 0, 0), -1);

  const auto packets = EncodeSpeech(16000, 0.1);
  const Packet& p = packets[2];
  // FEC recovery writes the packet's whole duration: a smaller buffer is refused.
  EXPECT_EQ(QZ_BRV_OPUS_decode_native(dec.get(), p.data(), p.size(), pcm, 160, 1), -2);
  // With the FEC delay on, a packet longer than the held room is refused untouched.
  ASSERT_EQ(QZ_BRV_OPUS_decoder_ctl(dec.get(), QZ_BRV_OPUS_SET_FEC_DELAY, 1), OPUS_OK);
  Packet big(1200, 0);
  big[0] = p[0];
  EXPECT_EQ(QZ_BRV_OPUS_decode(dec.get(), big.data(), big.size(), pcm, 960, 0), -1);

  // The FEC delay takes 0 or 1; anything else leaves it as it was.
  opus_int32 v = -7;
  for (int bad : {2, -1}) {
    EXPECT_EQ(QZ_BRV_OPUS_decoder_ctl(dec.get(), QZ_BRV_OPUS_SET_FEC_DELAY, bad), -1);
    ASSERT_EQ(QZ_BRV_OPUS_decoder_ctl(dec.get(), QZ_BRV_OPUS_GET_FEC_DELAY, &v), OPUS_OK);
    EXPECT_EQ(v, 1);
  }
  // Encoder requests and unknown ones are unimplemented; the gain answers to 4035.
  EXPECT_EQ(QZ_BRV_OPUS_decoder_ctl(dec.get(), QZ_BRV_OPUS_SET_FRAME_SIZE, 320), -5);
  EXPECT_EQ(QZ_BRV_OPUS_decoder_ctl(dec.get(), QZ_BRV_OPUS_GET_FRAME_SIZE, &v), -5);
  EXPECT_EQ(QZ_BRV_OPUS_decoder_ctl(dec.get(), OPUS_GET_GAIN(&v)), -5);
  ASSERT_EQ(QZ_BRV_OPUS_decoder_ctl(dec.get(), OPUS_SET_GAIN(256)), OPUS_OK);
  ASSERT_EQ(QZ_BRV_OPUS_decoder_ctl(dec.get(), QZ_BRV_OPUS_GET_GAIN, &v), OPUS_OK);
  EXPECT_EQ(v, 256);
  EXPECT_EQ(QZ_BRV_OPUS_decoder_ctl(dec.get(), OPUS_GET_LAST_PACKET_DURATION_REQUEST, nullptr), -1);

  // WSOLA: any value, not 0 means on; reset forgets it and the FEC delay.
  ASSERT_EQ(QZ_BRV_OPUS_decoder_ctl(dec.get(), QZ_BRV_OPUS_SET_WSOLA, 255), OPUS_OK);
  ASSERT_EQ(QZ_BRV_OPUS_decoder_ctl(dec.get(), QZ_BRV_OPUS_GET_WSOLA, &v), OPUS_OK);
  EXPECT_EQ(v, 255);
  EXPECT_EQ(QZ_BRV_OPUS_decoder_wsola(dec.get())->sInit, 1);
  EXPECT_EQ(QZ_BRV_OPUS_decoder_wsola(dec.get())->sFrameLen, 320);
  EXPECT_EQ(QZ_BRV_OPUS_decoder_wsola(dec.get())->sDelay, 160);
  ASSERT_EQ(QZ_BRV_OPUS_decoder_ctl(dec.get(), OPUS_RESET_STATE), OPUS_OK);
  ASSERT_EQ(QZ_BRV_OPUS_decoder_ctl(dec.get(), QZ_BRV_OPUS_GET_WSOLA, &v), OPUS_OK);
  EXPECT_EQ(v, 0);
  ASSERT_EQ(QZ_BRV_OPUS_decoder_ctl(dec.get(), QZ_BRV_OPUS_GET_FEC_DELAY, &v), OPUS_OK);
  EXPECT_EQ(v, 0);
  EXPECT_EQ(QZ_BRV_OPUS_decoder_wsola(dec.get())->sInit, 0);
  // After a reset the frame size is 2.5 ms: switching WSOLA on takes that.
  ASSERT_EQ(QZ_BRV_OPUS_decoder_ctl(dec.get(), QZ_BRV_OPUS_SET_WSOLA, 1), OPUS_OK);
  EXPECT_EQ(QZ_BRV_OPUS_decoder_wsola(dec.get())->sFrameLen, 40);

  // Sizes and creation.
  int error = 0;
  EXPECT_EQ(QZ_BRV_OPUS_decoder_create(0, &error), nullptr);
  EXPECT_EQ(error, -1);
  EXPECT_EQ(QZ_BRV_OPUS_decoder_get_size(3), -1);
  EXPECT_GT(QZ_BRV_OPUS_decoder_get_size(1), 2 * opus_decoder_get_size(1));
  EXPECT_EQ(QZ_BRV_OPUS_decoder_init(dec.get(), 44100, 1), -1);
  EXPECT_EQ(QZ_BRV_OPUS_decoder_init(dec.get(), 16000, 3), -1);
}

TEST(OpusDecoderExt, WsolaDelaysEveryFrameByHalfAFrame) {
  constexpr int kRate = 16000, kFrame = 320, kDelay = 160;
  const auto packets = EncodeSpeech(kRate, 1.0);
  Ours ours = MakeOurs(kRate);
  ASSERT_EQ(QZ_BRV_OPUS_decoder_ctl(ours.get(), QZ_BRV_OPUS_SET_WSOLA, 1), OPUS_OK);
  Plain plain = MakePlain(kRate);
  std::vector<int16_t> a, b;
  for (const Packet& p : packets) {
    int16_t x[960], y[960];
    ASSERT_EQ(QZ_BRV_OPUS_decode(ours.get(), p.data(), p.size(), x, 960, 0), kFrame);
    ASSERT_EQ(opus_decode(plain.get(), p.data(), p.size(), y, 960, 0), kFrame);
    a.insert(a.end(), x, x + kFrame);
    b.insert(b.end(), y, y + kFrame);
  }
  ASSERT_TRUE(std::all_of(a.begin(), a.begin() + kDelay, [](int16_t s) { return s == 0; }));
  EXPECT_TRUE(std::equal(a.begin() + kDelay, a.end(), b.begin()));
}

// The stage works on frames of its own length (20 ms when switched on after init): 10 ms
// frames pass it unchanged.
TEST(OpusDecoderExt, WsolaPassesOtherFrameLengthsUnchanged) {
  constexpr int kRate = 16000, kFrame = 160;
  std::unique_ptr<OpusEncoder, Deleter> enc(
      opus_encoder_create(kRate, 1, OPUS_APPLICATION_VOIP, nullptr));
  Ours ours = MakeOurs(kRate);
  ASSERT_EQ(QZ_BRV_OPUS_decoder_ctl(ours.get(), QZ_BRV_OPUS_SET_WSOLA, 1), OPUS_OK);
  Plain plain = MakePlain(kRate);
  const Pcm pcm = SpeechAt(kRate, 0.5, 0.5);
  for (size_t at = 0; at + kFrame <= pcm.size(); at += kFrame) {
    uint8_t packet[1500];
    const int n = opus_encode(enc.get(), &pcm[at], kFrame, packet, sizeof(packet));
    ASSERT_GT(n, 0);
    int16_t a[960], b[960];
    ASSERT_EQ(QZ_BRV_OPUS_decode(ours.get(), packet, n, a, 960, 0), kFrame);
    ASSERT_EQ(opus_decode(plain.get(), packet, n, b, 960, 0), kFrame);
    ASSERT_EQ(std::memcmp(a, b, sizeof(int16_t) * kFrame), 0) << "at " << at;
  }
  EXPECT_EQ(QZ_BRV_OPUS_decoder_wsola(ours.get())->sFrameLen, 320);
}

TEST(OpusDecoderExt, WsolaUnderLossesGivesWholeFrames) {
  for (int rate : {8000, 16000, 48000}) {
    SCOPED_TRACE(rate);
    const auto packets = EncodeSpeech(rate, 2.0);
    const auto lost = Losses(packets.size(), 11u);
    Ours ours = MakeOurs(rate);
    ASSERT_EQ(QZ_BRV_OPUS_decoder_ctl(ours.get(), QZ_BRV_OPUS_SET_WSOLA, 1), OPUS_OK);
    ASSERT_EQ(QZ_BRV_OPUS_decoder_ctl(ours.get(), QZ_BRV_OPUS_SET_FEC_DELAY, 1), OPUS_OK);
    const int frame = rate / 50;
    for (size_t i = 0; i < packets.size(); ++i) {
      std::vector<int16_t> pcm(3 * frame);
      const Packet& p = packets[i];
      const int n =
          lost[i] ? QZ_BRV_OPUS_decode(ours.get(), nullptr, 0, pcm.data(), frame, 1)
                  : QZ_BRV_OPUS_decode(ours.get(), p.data(), p.size(), pcm.data(), 3 * frame, 0);
      ASSERT_EQ(n, i == 0 ? 3 * frame : frame) << "packet " << i;
      EXPECT_EQ(QZ_BRV_OPUS_decoder_wsola(ours.get())->sInLoss, 0);  // the library conceals
    }
  }
}

// At 48000 Hz after CELT-only packets the stage conceals by itself, and the next CELT frame is
// joined after leaving out its first 120 samples (540 after two or more losses).
TEST(OpusDecoderExt, WsolaConcealsAfterCeltFramesAt48000Hz) {
  constexpr int kRate = 48000, kFrame = 960;
  const auto packets = EncodeSpeech(kRate, 1.0, QZ_BRV_OPUS_MODE_CELT);
  Ours ours = MakeOurs(kRate);
  ASSERT_EQ(QZ_BRV_OPUS_decoder_ctl(ours.get(), QZ_BRV_OPUS_SET_WSOLA, 1), OPUS_OK);
  Plain twin = MakePlain(kRate);  // sees the packets only: our library state never conceals
  std::vector<bool> lost(packets.size());
  lost[10] = true;
  lost[20] = lost[21] = lost[22] = true;
  for (size_t i = 0; i < packets.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "packet " << i);
    int16_t pcm[3 * kFrame];
    const Packet& p = packets[i];
    if (lost[i]) {
      const opus_int32 dur = OursLastDuration(ours.get());
      ASSERT_EQ(QZ_BRV_OPUS_decode(ours.get(), nullptr, 0, pcm, kFrame, 1), kFrame);
      EXPECT_EQ(QZ_BRV_OPUS_decoder_wsola(ours.get())->sPlcUsed, 1);
      EXPECT_EQ(QZ_BRV_OPUS_decoder_wsola(ours.get())->sInLoss, 1);
      EXPECT_EQ(OursLastDuration(ours.get()), dur);  // not updated by the stage's concealment
      continue;
    }
    int16_t raw[3 * kFrame];
    ASSERT_EQ(opus_decode(twin.get(), p.data(), p.size(), raw, 3 * kFrame, 0), kFrame);
    // What the stage must make of the raw frame.
    QZ_BRV_OPUS_WSOLA_STATE expect = *QZ_BRV_OPUS_decoder_wsola(ours.get());
    if (expect.sPlcUsed == 1) {
      expect.sPlcUsed = 0;
      expect.sSkip = expect.sLostCount > 1 ? 540 : 120;
    }
    int16_t want[kFrame];
    QZ_BRV_OPUS_WsolaProcess(raw, want, 0, &expect);
    ASSERT_EQ(QZ_BRV_OPUS_decode(ours.get(), p.data(), p.size(), pcm, 3 * kFrame, 0), kFrame);
    ASSERT_EQ(std::memcmp(pcm, want, sizeof(want)), 0);
    EXPECT_EQ(QZ_BRV_OPUS_decoder_wsola(ours.get())->sPlcUsed, 0);
    EXPECT_EQ(QZ_BRV_OPUS_decoder_wsola(ours.get())->sInLoss, 0);
    EXPECT_EQ(QZ_BRV_OPUS_decoder_wsola(ours.get())->sLostCount, 0);
  }
}

}  // namespace
}  // namespace codec_test
