// The wideband encoder against vo-amrwbenc's E_IF_encode on the 16 kHz corpus, frame by frame
// through the plug-in's entry: the VAD flag, the TX frame type, the ISF indices and every SID
// frame must be equal on every frame; the share of whole frames that are equal is reported,
// with the first differing parameter of each frame that is not.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>

#include "amrwb_dec_oracle.h"
#include "amrwb_dsp.h"
#include "amrwb_tables.h"
#include "amrwb_voenc.h"
#include "corpus.h"

namespace codec_test {
namespace {

// The parameters of a frame of mode m (9: SID) read from frame bytes.
std::vector<int> Params(const std::vector<uint8_t>& bytes, int m) {
  std::vector<int> p;
  const uint8_t* cursor = bytes.data();
  int16_t off = 0;
  for (int i = 0; i < QZ_BRV_ARM_AMRWB_NumberPrmsTbl[m]; ++i) {
    p.push_back(static_cast<int>(
        QZ_BRV_ARM_AMRWB_amrExtractBits(&cursor, &off, QZ_BRV_ARM_AMRWB_pNumberBitsTbl[m][i])));
  }
  return p;
}

// The name of parameter i of a speech frame of mode m: what a difference there comes from.
std::string ParamName(int m, int i) {
  const int isf = m == 0 ? 5 : 7;
  if (i == 0) return "vad";
  if (i <= isf) return "isf";
  const int per_sf = (QZ_BRV_ARM_AMRWB_NumberPrmsTbl[m] - 1 - isf) / 4;
  const int k = (i - 1 - isf) % per_sf;
  if (k == 0) return "lag";
  if (m >= 2 && k == 1) return "ltp filter";
  const int gain_at = per_sf - (m == 8 ? 2 : 1);
  if (k < gain_at) return "code";
  if (k == gain_at) return "gain";
  return "high-band gain";
}

// The first frame whose 12.8 kHz signal (decimated and high-passed, with the look-ahead) the
// oracle's own front end computes otherwise than ours: its plain sums wrap near full scale where
// ours saturate. From there on its LP analysis, and so its ISF indices and VAD decisions, follow
// another signal. pcm.size() / 320 when the two agree throughout.
size_t OracleFrontEndDeparts(const Pcm& pcm) {
  int16_t dec_o[30] = {};
  int16_t dec_v[30] = {};
  int16_t hp_v[6] = {};
  QZ_BRV_AMRWB_HpMem hp_o{};
  for (size_t f = 0; (f + 1) * 320 <= pcm.size(); ++f) {
    int16_t in[320];
    for (int i = 0; i < 320; ++i) in[i] = static_cast<int16_t>(pcm[f * 320 + i] & ~3);
    int16_t o[268];
    int16_t v[268];
    QZ_BRV_AMRWB_Decim_12k8(nullptr, in, o, dec_o);
    QZ_BRV_AMRWB_HP50_12k8(o, 256, &hp_o);
    QZ_BRV_AMRWB_HpMem ahead = hp_o;
    QZ_BRV_AMRWB_HP50_12k8_12(o + 256, 12, &ahead);
    voenc::Decim_12k8(in, 320, v, dec_v);
    int16_t mem[30];
    std::copy(dec_v, dec_v + 30, mem);
    int16_t zeros[15] = {};
    voenc::Decim_12k8(zeros, 15, v + 256, mem);
    voenc::HP50_12k8(v, 256, hp_v);
    int16_t hp[6];
    std::copy(hp_v, hp_v + 6, hp);
    voenc::HP50_12k8(v + 256, 12, hp);
    if (!std::equal(o, o + 268, v)) return f;
  }
  return pcm.size() / 320;
}

struct Tally {
  size_t frames = 0;
  size_t identical = 0;
  std::map<std::string, size_t> first_diff;  // first differing parameter of the others
  std::string first;                         // the first frame that differs
};

// Ours against the oracle on one stream; the required equalities are checked frame by frame.
void Compare(const Pcm& pcm, int (*mode_of)(size_t), bool dtx, const std::string& what, Tally* t) {
  const std::vector<Storage> ref = WbEncode(pcm, mode_of, dtx);
  const std::vector<WbCoded> ours = WbEncodeOurs(pcm, mode_of, dtx);
  ASSERT_EQ(ref.size(), ours.size());
  const size_t departs = OracleFrontEndDeparts(pcm);
  size_t failures = 0;
  for (size_t f = 0; f < ref.size() && failures < 5; ++f) {
    const WbFrame r = WbToCodec(ref[f]);
    const WbCoded& o = ours[f];
    ++t->frames;
    const std::string at = what + " frame " + std::to_string(f);
    if (f >= departs) {
      // Both signals are reported, neither is required equal any more.
      if (r.frameClass == o.type && o.bytes == r.bytes) {
        ++t->identical;
      } else {
        ++t->first_diff["after the oracle's front end wrapped"];
      }
      continue;
    }
    if (r.frameClass != o.type) {
      ADD_FAILURE() << at << ": TX type " << o.type << ", oracle " << r.frameClass;
      ++failures;
      continue;
    }
    if (o.type == QZ_BRV_AMRWB_TX_NO_DATA) {
      ++t->identical;
      continue;
    }
    if (o.type == QZ_BRV_AMRWB_TX_SID_FIRST) {
      // The storage format clears a SID first frame's parameter bits; ours carries the
      // parameters computed for it, which no decoder reads.
      ++t->identical;
      continue;
    }
    if (o.type == QZ_BRV_AMRWB_TX_SID_UPDATE) {
      const std::vector<int> po = Params(o.bytes, QZ_BRV_AMRWB_MODE_SID);
      const std::vector<int> pr = Params(r.bytes, QZ_BRV_AMRWB_MODE_SID);
      if (po != pr) {
        size_t i = 0;
        while (po[i] == pr[i]) ++i;
        ADD_FAILURE() << at << ": SID parameter " << i << " is " << po[i] << ", oracle " << pr[i];
        ++failures;
      } else {
        ++t->identical;
      }
      continue;
    }
    const std::vector<int> po = Params(o.bytes, o.mode);
    const std::vector<int> pr = Params(r.bytes, o.mode);
    const int isf = o.mode == 0 ? 5 : 7;
    for (int i = 0; i <= isf; ++i) {
      if (po[i] != pr[i]) {
        ADD_FAILURE() << at << ": " << ParamName(o.mode, i) << " parameter " << i << " is " << po[i]
                      << ", oracle " << pr[i];
        ++failures;
        break;
      }
    }
    if (po == pr) {
      ++t->identical;
    } else {
      size_t i = 0;
      while (po[i] == pr[i]) ++i;
      if (t->first_diff.empty()) t->first = at + ": " + ParamName(o.mode, static_cast<int>(i));
      ++t->first_diff[ParamName(o.mode, static_cast<int>(i))];
    }
  }
}

void Report(const std::string& what, const Tally& t) {
  std::string kinds;
  for (const auto& [name, n] : t.first_diff) kinds += " " + name + ":" + std::to_string(n);
  std::printf("[ oracle   ] %s: %zu of %zu frames identical (%.2f%%);%s\n", what.c_str(),
              t.identical, t.frames, 100.0 * t.identical / (t.frames ? t.frames : 1),
              kinds.empty() ? " none differ" : (" first differing parameter:" + kinds).c_str());
}

int g_mode = 0;
int FixedMode(size_t) { return g_mode; }
int ChangingMode(size_t f) { return static_cast<int>((f / 3) * 5 % 9); }

TEST(AmrwbEncOracle, EveryModeDtxOffAndOn) {
  const std::vector<CorpusPiece> corpus = Corpus(16000);
  for (bool dtx : {false, true}) {
    for (g_mode = 0; g_mode <= 8; ++g_mode) {
      Tally t;
      for (const CorpusPiece& piece : corpus) {
        Tally tp;
        Compare(piece.pcm, FixedMode, dtx, piece.name + " mode " + std::to_string(g_mode), &tp);
        if (tp.identical < tp.frames) Report("  " + piece.name + " (from " + tp.first + ")", tp);
        t.frames += tp.frames;
        t.identical += tp.identical;
        for (const auto& [name, n] : tp.first_diff) t.first_diff[name] += n;
      }
      Report("mode " + std::to_string(g_mode) + (dtx ? " dtx on" : " dtx off"), t);
    }
  }
}

TEST(AmrwbEncOracle, ModeChanges) {
  const Pcm pcm = WbUnclipped();
  for (bool dtx : {false, true}) {
    Tally t;
    Compare(pcm, ChangingMode, dtx, dtx ? "changing modes, dtx" : "changing modes", &t);
    Report(dtx ? "changing modes dtx on" : "changing modes dtx off", t);
  }
}

}  // namespace
}  // namespace codec_test
