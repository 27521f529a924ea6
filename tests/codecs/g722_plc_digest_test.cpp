// The decoder with concealment pinned to the bit: every output sample of long runs with
// losses, over synthetic voiced/unvoiced signals and random code streams, is folded into a
// digest recorded from the straightforward schedule (full analysis after every frame, every
// sum formed with the basic operators). Faster schedules and inner loops must give the same
// digests. The signals are made with integer arithmetic only, so they are the same on every
// machine and library version.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "g722_plc.h"
#include "lcg.h"

namespace {

using codec_test::Lcg;

constexpr int kFrame = 160;
constexpr int kCodes = 80;

using Pcm = std::vector<int16_t>;

int16_t Clamp16(int64_t v) {
  return static_cast<int16_t>(v > 32767 ? 32767 : (v < -32768 ? -32768 : v));
}

// Two-pole resonator in Q14: y = x + c1 y1 - c2 y2.
struct Resonator {
  int c1, c2;
  int64_t y1 = 0, y2 = 0;
  int64_t Step(int64_t x) {
    int64_t y = x + ((c1 * y1 - c2 * y2) >> 14);
    y2 = y1;
    y1 = y;
    return y;
  }
};

// Formant pairs (r = 0.96; 2 r cos w and r^2 in Q14) for 500/1500, 800/2500 and 300/2000 Hz.
const int kFormants[3][2][2] = {{{30853, 15100}, {26157, 15100}},
                                {{29918, 15100}, {17477, 15100}},
                                {{31215, 15100}, {21722, 15100}}};

// Speech-like signal: segments of voiced sound (a pulse train with a drifting period of 40 to
// 280 samples through two formant resonators), hiss, near silence and exact silence. `gain`
// in Q8 scales the whole signal; large gains drive it into clipping.
Pcm Voice(uint32_t seed, int samples, int gain) {
  Lcg rng{seed};
  Pcm out;
  out.reserve(samples);
  while (static_cast<int>(out.size()) < samples) {
    int kind = rng.Below(5);
    int len = rng.Between(1200, 5200);
    const int(*f)[2] = kFormants[rng.Below(3)];
    Resonator r1{f[0][0], f[0][1]}, r2{f[1][0], f[1][1]};
    int period = rng.Between(40, 280);
    int phase = 0;
    int amp = rng.Between(200, 3000);
    for (int n = 0; n < len && static_cast<int>(out.size()) < samples; ++n) {
      int64_t x = 0;
      if (kind <= 1) {  // voiced
        if (phase == 0) {
          x = amp;
          period += rng.Between(-1, 1);
          if (period < 40) period = 40;
          if (period > 280) period = 280;
        }
        phase = (phase + 1) % period;
        x += rng.Between(-8, 8);
      } else if (kind == 2) {  // hiss
        x = rng.Between(-amp, amp) / 4;
      } else if (kind == 3) {  // near silence
        x = rng.Between(-3, 3);
      }
      int64_t y = r2.Step(r1.Step(x)) >> 1;
      out.push_back(kind == 4 ? 0 : Clamp16((y * gain) >> 8));
    }
  }
  return out;
}

std::vector<Word16> Encode(const Pcm& pcm) {
  QZ_BRV_G722_STATE s;
  QZ_BRV_G722_reset_encoder(&s);
  std::vector<Word16> codes(pcm.size() / 2);
  QZ_BRV_G722_encode(pcm.data(), codes.data(), static_cast<int>(pcm.size()), &s);
  return codes;
}

std::vector<Word16> RandomCodes(uint32_t seed, int frames) {
  Lcg rng{seed};
  std::vector<Word16> codes(static_cast<size_t>(frames) * kCodes);
  for (auto& c : codes) c = static_cast<Word16>(rng.Below(256));
  return codes;
}

// Loss events start with the given chance per frame and last `burst` frames; `burst` 0
// draws each event's length from 1..12, so that runs past the sixth frame occur.
std::vector<int> Losses(uint32_t seed, int frames, int permille, int burst) {
  Lcg rng{seed};
  std::vector<int> lost(frames, 0);
  for (int f = 3; f < frames; ++f) {
    if (rng.Below(1000) >= permille) continue;
    int n = burst > 0 ? burst : rng.Between(1, 12);
    for (int b = 0; b < n && f < frames; ++b) lost[f++] = 1;
  }
  return lost;
}

// FNV-1a over the output samples.
uint64_t Digest(const Pcm& pcm) {
  uint64_t h = 1469598103934665603ull;
  for (int16_t v : pcm) {
    for (int k = 0; k < 2; ++k) {
      h ^= static_cast<uint8_t>(static_cast<uint16_t>(v) >> (8 * k));
      h *= 1099511628211ull;
    }
  }
  return h;
}

// Decodes the codes frame by frame through the entry with concealment; `pair` passes two
// frames per call wherever two neighbours are both lost or both received.
Pcm DecodeWithLosses(const std::vector<Word16>& codes, const std::vector<int>& lost, bool pair) {
  QZ_BRV_G722_STATE dec;
  QZ_BRV_G722_WB_PLC_STATE plc;
  QZ_BRV_G722_reset_decoder(&dec);
  QZ_BRV_G722_Reset_WB_PLC(&plc);
  int frames = static_cast<int>(lost.size());
  Pcm out(static_cast<size_t>(frames) * kFrame);
  for (int f = 0; f < frames;) {
    int n = pair && f + 1 < frames && lost[f] == lost[f + 1] ? 2 : 1;
    QZ_BRV_G722_G722DecWithPLC(codes.data() + f * kCodes, out.data() + f * kFrame, n * kFrame, &dec,
                               &plc, lost[f]);
    f += n;
  }
  return out;
}

struct DigestCase {
  const char* name;
  int source;  // 0: Voice(seed, gain), 1: random codes
  uint32_t seed;
  int gain;  // Q8
  int permille;
  int burst;
  bool pair;
  uint64_t digest;
};

constexpr int kSeconds = 8;
constexpr int kFrames = kSeconds * 100;

const DigestCase kCases[] = {
    {"voice_no_loss", 0, 11, 256, 0, 1, false, 0x8a9a01534570ce6dull},
    {"voice_10pct", 0, 12, 256, 100, 1, false, 0xc7042c2e72e0e2c0ull},
    {"voice_20pct", 0, 13, 256, 200, 1, false, 0xc3a3c2f62de4bf24ull},
    {"voice_bursts_3", 0, 14, 256, 50, 3, false, 0xfb54b2bd46c21d76ull},
    {"voice_bursts_mixed", 0, 15, 256, 60, 0, false, 0x5bd3312909be4938ull},
    {"voice_quiet_10pct", 0, 16, 24, 100, 1, false, 0xfe8b42cded547b4bull},
    {"voice_clipping_20pct", 0, 17, 4096, 200, 0, false, 0xd781c7b7f3972541ull},
    {"voice_pairs_20pct", 0, 18, 256, 200, 2, true, 0x4e2d072652e8fe6aull},
    {"random_codes_no_loss", 1, 19, 0, 0, 1, false, 0xf729b967ae065247ull},
    {"random_codes_mixed", 1, 20, 0, 150, 0, false, 0xbb5d1a5127701a8bull},
};

class G722ConcealmentDigest : public ::testing::TestWithParam<DigestCase> {};

TEST_P(G722ConcealmentDigest, OutputBitsUnchanged) {
  const DigestCase& c = GetParam();
  std::vector<Word16> codes = c.source == 0 ? Encode(Voice(c.seed, kFrames * kFrame, c.gain))
                                            : RandomCodes(c.seed, kFrames);
  std::vector<int> lost = Losses(c.seed * 7 + 1, kFrames, c.permille, c.burst);
  Pcm out = DecodeWithLosses(codes, lost, c.pair);
  EXPECT_EQ(Digest(out), c.digest) << std::hex << "0x" << Digest(out);
}

INSTANTIATE_TEST_SUITE_P(Runs, G722ConcealmentDigest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
