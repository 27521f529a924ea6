// The wideband encoder's entry and frame: frame sizes, the SID schedule, the entry's errors,
// homing, skipped frames, the scaling at both ends of the input range and read-only input.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "amrwb_dec_oracle.h"
#include "amrwb_dsp.h"
#include "corpus.h"

namespace codec_test {
namespace {

Pcm SpeechFrames(int frames) {
  Pcm s = AtLevel(Speech(frames * 0.02 + 0.1, 16000), -26);
  s.resize(static_cast<size_t>(frames) * 320);
  return s;
}

TEST(AmrwbEnc, FrameBytesPerMode) {
  // Speech, DTX off: type 0 and the mode's frame bytes; the bits past the last parameter are
  // zero (23.85 kbit/s: 477 bits, three zero bits in byte 59).
  const Pcm pcm = SpeechFrames(5);
  const struct {
    int mode;
    int bytes;
    uint8_t tail_mask;  // the unused low bits of the last byte
  } cases[] = {{0, 17, 0x0f}, {1, 23, 0x7f}, {2, 32, 0x07}, {3, 36, 0x07}, {4, 40, 0x07},
               {5, 46, 0x07}, {6, 50, 0x07}, {7, 58, 0x07}, {8, 60, 0x07}};
  for (const auto& c : cases) {
    const std::vector<WbCoded> frames = WbEncodeOurs(
        pcm, [&](size_t) { return c.mode; }, false);
    for (const WbCoded& f : frames) {
      EXPECT_EQ(f.type, QZ_BRV_AMRWB_TX_SPEECH) << "mode " << c.mode;
      ASSERT_EQ(static_cast<int>(f.bytes.size()), c.bytes) << "mode " << c.mode;
      EXPECT_EQ(f.bytes.back() & c.tail_mask, 0) << "mode " << c.mode;
    }
  }
}

TEST(AmrwbEnc, SidScheduleAndOutputRecord) {
  // Speech, then silence with DTX on: after the hangover the types run 1, 3, 3, 2, then seven
  // 3 and a 2; every non-speech frame reports 5 bytes and the requested rate.
  Pcm pcm = SpeechFrames(20);
  pcm.resize(pcm.size() + 60 * 320, 0);
  WbEncoderOurs enc(true);
  std::vector<int> types;
  for (size_t pos = 0; pos < pcm.size(); pos += 320) {
    types.push_back(enc.Encode(&pcm[pos], 2).type);
    EXPECT_EQ((enc.result() >> 4) & 15, types.back());
    EXPECT_EQ(enc.result() & 15, types.back() == 0 ? 2 : 9);
  }
  size_t first = 0;
  while (first < types.size() && types[first] == 0) ++first;
  ASSERT_GT(first, 20u);  // the hangover follows the speech
  const std::vector<int> expected = {1, 3, 3, 2, 3, 3, 3, 3, 3, 3, 3, 2, 3, 3, 3, 3, 3, 3, 3, 2};
  ASSERT_GE(types.size(), first + expected.size());
  EXPECT_EQ(std::vector<int>(types.begin() + first, types.begin() + first + expected.size()),
            expected);

  // The output record of a non-speech frame.
  QZ_BRV_AMRWB_Handle h{};
  QZ_BRV_AMRWB_EncState st;
  QZ_BRV_AMRWB_encode_init(&st);
  h.state = &st;
  h.dtx = 1;
  QZ_BRV_AMRWB_EncOutput out{};
  uint8_t buf[60];
  out.buffer = buf;
  for (size_t pos = 0; pos < pcm.size(); pos += 320) {
    QZ_BRV_AMRWB_EncInput in{};
    in.pcm = &pcm[pos];
    in.bitRate = 23850;
    ASSERT_EQ(QZ_BRV_ARM_AMRWB_code_main(&h, &in, &out), 0);
    EXPECT_EQ(out.bitRate, 23850);
    EXPECT_EQ(out.byteCount, out.frameType == 0 ? 60 : 5);
  }
  EXPECT_EQ(out.frameType, QZ_BRV_AMRWB_TX_NO_DATA);
}

TEST(AmrwbEnc, EntryErrorsTouchNothing) {
  QZ_BRV_AMRWB_EncState st;
  QZ_BRV_AMRWB_encode_init(&st);
  std::vector<int16_t> pcm(320, 0x1237);  // low bits set: nothing may clear them
  uint8_t buf[60];
  std::memset(buf, 0xa5, sizeof buf);
  const struct {
    const char* what;
    int32_t rate;
    bool null_handle, null_in, null_out, null_state, null_pcm, null_buffer;
  } cases[] = {
      {"rate 0", 0, false, false, false, false, false, false},
      {"rate 23000", 23000, false, false, false, false, false, false},
      {"rate -1", -1, false, false, false, false, false, false},
      {"null handle", 12650, true, false, false, false, false, false},
      {"null input record", 12650, false, true, false, false, false, false},
      {"null output record", 12650, false, false, true, false, false, false},
      {"null state", 12650, false, false, false, true, false, false},
      {"null samples", 12650, false, false, false, false, true, false},
      {"null buffer", 12650, false, false, false, false, false, true},
  };
  for (const auto& c : cases) {
    QZ_BRV_AMRWB_Handle h{};
    h.state = c.null_state ? nullptr : &st;
    h.request = 0x1234;
    h.result = 0x4321;
    QZ_BRV_AMRWB_EncInput in{};
    in.pcm = c.null_pcm ? nullptr : pcm.data();
    in.bitRate = c.rate;
    QZ_BRV_AMRWB_EncOutput out{nullptr, -7, -7, -7};
    out.buffer = c.null_buffer ? nullptr : buf;
    QZ_BRV_AMRWB_EncState before = st;
    EXPECT_EQ(QZ_BRV_ARM_AMRWB_code_main(c.null_handle ? nullptr : &h, c.null_in ? nullptr : &in,
                                         c.null_out ? nullptr : &out),
              -1)
        << c.what;
    EXPECT_EQ(h.request, 0x1234) << c.what;
    EXPECT_EQ(h.result, 0x4321) << c.what;
    EXPECT_EQ(h.output, nullptr) << c.what;
    EXPECT_EQ(out.byteCount, -7) << c.what;
    EXPECT_EQ(out.frameType, -7) << c.what;
    EXPECT_EQ(out.bitRate, -7) << c.what;
    EXPECT_EQ(buf[0], 0xa5) << c.what;
    EXPECT_EQ(pcm[0], 0x1237) << c.what;
    EXPECT_EQ(std::memcmp(&before, &st, sizeof st), 0) << c.what;
  }
}

TEST(AmrwbEnc, HomingFrameResetsTheCoder) {
  // After speech in DTX mode, a homing frame is coded, reported in result bit 10, and the
  // next frames are coded as by a fresh encoder; the SID bookkeeping is kept.
  const Pcm speech = SpeechFrames(40);
  const Pcm homing(320, 8);
  for (int mode : {0, 8}) {
    WbEncoderOurs enc(false);
    for (size_t pos = 0; pos < 20 * 320; pos += 320) enc.Encode(&speech[pos], mode);
    enc.state().sid_update_counter = 5;  // SID bookkeeping that the reset keeps
    enc.state().sid_handover_debt = 1;
    const WbCoded h = enc.Encode(homing.data(), mode);
    EXPECT_EQ(h.type, QZ_BRV_AMRWB_TX_SPEECH);
    EXPECT_NE(enc.result() & QZ_BRV_AMRWB_RES_HOMED, 0) << "mode " << mode;
    EXPECT_EQ(enc.state().sid_handover_debt, 1);
    WbEncoderOurs fresh(false);
    for (size_t pos = 20 * 320; pos < speech.size(); pos += 320) {
      const WbCoded a = enc.Encode(&speech[pos], mode);
      const WbCoded b = fresh.Encode(&speech[pos], mode);
      EXPECT_EQ(a.bytes, b.bytes) << "mode " << mode << " frame " << pos / 320;
      EXPECT_EQ(enc.result() & QZ_BRV_AMRWB_RES_HOMED, 0);
    }
  }
}

TEST(AmrwbEnc, RequestBitsSkipAndNoHoming) {
  QZ_BRV_AMRWB_EncState st;
  QZ_BRV_AMRWB_encode_init(&st);
  std::vector<int16_t> homing(320, 8);
  uint8_t buf[60];
  std::memset(buf, 0xa5, sizeof buf);
  QZ_BRV_AMRWB_Handle h{};
  h.state = &st;
  h.input = homing.data();
  h.output = buf;
  h.result = 0xffff;
  // Bit 11: nothing is coded or changed, result 0.
  h.request = QZ_BRV_AMRWB_REQ_SKIP | 2;
  const QZ_BRV_AMRWB_EncState before = st;
  EXPECT_EQ(QZ_BRV_AMRWB_encode(&h), 0);
  EXPECT_EQ(h.result, 0);
  EXPECT_EQ(buf[0], 0xa5);
  EXPECT_EQ(std::memcmp(&before, &st, sizeof st), 0);
  // Bit 10: a homing frame is coded without the reset.
  h.request = QZ_BRV_AMRWB_REQ_NO_HOMING | 2;
  EXPECT_EQ(QZ_BRV_AMRWB_encode(&h), 0);
  EXPECT_EQ(h.result, 2);
  h.request = 2;
  EXPECT_EQ(QZ_BRV_AMRWB_encode(&h), 0);
  EXPECT_EQ(h.result, QZ_BRV_AMRWB_RES_HOMED | 2);
}

TEST(AmrwbEnc, ScalingAtTheEndsOfTheRange) {
  // Digital silence scales by 8 (the limit), a full-scale square wave by 0; both code whole
  // speech frames, and our decoder decodes the square wave without clipping to silence.
  const Pcm silence(10 * 320, 0);
  const Pcm square = Square(64, 10 * 320);
  for (int mode = 0; mode <= 8; ++mode) {
    WbEncoderOurs quiet(false);
    for (size_t pos = 0; pos < silence.size(); pos += 320) {
      const WbCoded c = quiet.Encode(&silence[pos], mode);
      EXPECT_EQ(c.type, QZ_BRV_AMRWB_TX_SPEECH);
      EXPECT_EQ(static_cast<int>(c.bytes.size()), (QZ_BRV_ARM_AMRWB_NumberBitsTbl[mode] + 7) / 8);
    }
    EXPECT_EQ(quiet.state().Q_old, 8) << "mode " << mode;
    WbEncoderOurs loud(false);
    WbDecoder dec;
    double energy = 0;
    for (size_t pos = 0; pos < square.size(); pos += 320) {
      const WbCoded c = loud.Encode(&square[pos], mode);
      EXPECT_EQ(c.type, QZ_BRV_AMRWB_TX_SPEECH);
      WbFrame f;
      f.frameClass = 0;
      f.bitRate = QZ_BRV_ARM_AMRWB_BitRateTbl[mode];
      f.bytes = c.bytes;
      int16_t out[320];
      ASSERT_EQ(dec.Decode(f, out), 0);
      for (int16_t s : out) energy += static_cast<double>(s) * s;
    }
    EXPECT_EQ(loud.state().Q_old, 0) << "mode " << mode;
    EXPECT_GT(energy / square.size(), 1e8) << "mode " << mode;  // above -10 dBov
  }
}

TEST(AmrwbEnc, ReadOnlyInput) {
  // The samples may sit in read-only memory: the encoder clears the low bits of its own copy.
  const long page = sysconf(_SC_PAGESIZE);
  void* mem = mmap(nullptr, static_cast<size_t>(page), PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(mem, MAP_FAILED);
  auto* pcm = static_cast<int16_t*>(mem);
  const Pcm speech = SpeechFrames(1);
  for (int i = 0; i < 320; ++i) pcm[i] = static_cast<int16_t>(speech[i] | 3);
  ASSERT_EQ(mprotect(mem, static_cast<size_t>(page), PROT_READ), 0);
  WbEncoderOurs enc(false);
  const WbCoded c = enc.Encode(pcm, 8);
  EXPECT_EQ(c.bytes.size(), 60u);
  EXPECT_EQ(pcm[0] & 3, 3);
  // The same frame with the low bits already clear codes the same bytes.
  WbEncoderOurs plain(false);
  Pcm masked(speech.begin(), speech.begin() + 320);
  for (int16_t& s : masked) s = static_cast<int16_t>(s & ~3);
  EXPECT_EQ(plain.Encode(masked.data(), 8).bytes, c.bytes);
  munmap(mem, static_cast<size_t>(page));
}

}  // namespace
}  // namespace codec_test
