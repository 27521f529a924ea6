// The wideband encoder against vo-amrwbenc's E_IF_encode on the 16 kHz corpus, frame by frame
// through the plug-in's entry: the VAD flag, the TX frame type, the ISF indices and every SID
// frame must be equal on every frame up to where the oracle's own front end wraps. The share of
// whole frames that are equal is printed per mode, and the differing frames are counted by
// their first differing parameter and by cause. The causes are found by running the oracle's
// routine of each step on the inputs of ours (the encoder's observed test build; for the
// open-loop gain and the impulse response's recursion, which the oracle computes inside its
// frame, their formulas with its wrapping arithmetic); all of them are departures of the oracle
// from the standard: its front end, its rounding and several of its sums wrap near full scale
// where the standard saturates (the open-loop gain, the impulse response and its de-emphasis,
// the target filters, the closed-loop and codebook search energies), its backward filtering normalises one bit apart, and its mode-0 search
// takes a pair that is not the exhaustive maximum (see the fixtures of the filter, pitch and
// codebook tests). The first frame of a stream that differs takes the departures of the latest
// frame that had any; every later differing frame follows from it through the coder's memories
// (the two states differ from there on even where a frame comes out the same), so it is counted
// under the same cause.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <utility>

#include "amrwb_dec_oracle.h"
#include "amrwb_dsp.h"
#include "amrwb_enc_observe.h"
#include "amrwb_ol_gain.h"
#include "amrwb_tables.h"
#include "amrwb_voenc.h"
#include "corpus.h"
#include "zev_basic_op.h"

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

// ---- Where the oracle's steps part from ours ---------------------------------------------
// The encoder's test build hands each step's inputs to these observers, which run vo-amrwbenc's
// routine for that step on them (for the open-loop gain, the standard's formula with a
// wrapping rounding, as vo-amrwbenc rounds: its routine takes its whole state). A step whose
// result differs from ours is a departure of the oracle on that frame.
class StepOracle {
 public:
  StepOracle() {
    obs_.user = this;
    obs_.open_loop = OpenLoop;
    obs_.targets = Targets;
    obs_.impulse = Impulse;
    obs_.pitch = Pitch;
    obs_.search = Search;
  }
  const QZ_BRV_AMRWB_EncObserver* observer() const { return &obs_; }
  // The departures seen since the last call, by step.
  std::set<std::string> TakeFrame() { return std::exchange(seen_, {}); }

 private:
  static void Note(void* user, bool differs, const char* step) {
    if (differs) static_cast<StepOracle*>(user)->seen_.insert(step);
  }

  // Steps 6 and 7 of the open-loop estimate on h (115 past samples readable) at lag Tm, with
  // a wrapping rounding.
  static int16_t WrappedOlGain(const int16_t* h, int L, int Tm) {
    using namespace zev_bop;  // NOLINT: the operator sequence of the estimate
    Word32 R0 = 0, R1 = 1, R2 = 1;
    for (int j = 0; j < L; ++j) {
      R0 = L_mac(R0, h[j], h[j - Tm]);
      R1 = L_mac(R1, h[j - Tm], h[j - Tm]);
      R2 = L_mac(R2, h[j], h[j]);
    }
    return amrwb::OlNormCorr(R0, R1, R2, amrwb::WrappingRound);
  }

  static void OpenLoop(void* user, const int16_t* wsp, const QZ_BRV_AMRWB_EncState* st,
                       int16_t mode) {
    QZ_BRV_AMRWB_EncState c = *st;
    const int L = mode == 0 ? 128 : 64;
    for (int off = 0; off < 128; off += L) {
      int16_t h[115 + 128];
      std::copy(c.old_hp_wsp, c.old_hp_wsp + 115, h);
      const int Tm = QZ_BRV_AMRWB_ol_lag(&c, wsp + off, static_cast<int16_t>(L)) / 2;
      std::copy(c.old_hp_wsp + 115 - L, c.old_hp_wsp + 115, h + 115);
      // It matters where it moves the gain across 0.6: the median history and the weighting.
      const int16_t wrapped = WrappedOlGain(h + 115, L, Tm);
      Note(user, (wrapped > 19661) != (c.ol_gain > 19661), "open-loop gain rounding");
    }
  }

  static void Targets(void* user, const int16_t* A, const int16_t* Aq, const int16_t* speech,
                      const int16_t* mem_syn, int16_t mem_w0, const int16_t* res, const int16_t* xn,
                      const int16_t* cn) {
    int16_t a[17], aq[17], ap[17], sp[80], r[64], err[80], x[64], buf[48], c[32];
    std::copy(A, A + 17, a);
    std::copy(Aq, Aq + 17, aq);
    std::copy(speech - 16, speech + 64, sp);
    for (int k = 0; k < 16; ++k) err[k] = zev_bop::sub(sp[k], mem_syn[k]);
    voenc::voAWB_Residu(aq, sp + 16, r, 64);
    voenc::voAWB_Syn_filt(aq, r, err + 16, 64, err, 0);
    voenc::Weight_a(a, ap, 30147, 16);
    voenc::voAWB_Residu(ap, err + 16, x, 64);
    voenc::Deemph2(x, 22282, 64, &mem_w0);
    std::fill(buf, buf + 16, 0);
    std::copy(x, x + 32, buf + 16);
    int16_t mem = 0;
    voenc::Preemph2(buf + 16, 22282, 32, &mem);
    voenc::voAWB_Syn_filt(ap, buf + 16, buf + 16, 32, buf, 0);
    voenc::voAWB_Residu(aq, buf + 16, c, 32);
    Note(user,
         !std::equal(r, r + 64, res) || !std::equal(x, x + 64, xn) || !std::equal(c, c + 32, cn),
         "target filters");
  }

  static void Impulse(void* user, const int16_t* A, const int16_t* Aq, const int16_t* before,
                      const int16_t* after) {
    // The recursion of the response in 32-bit arithmetic that wraps, as the oracle's synthesis
    // filter sums: it parts from ours where a sum or its shift saturates.
    int16_t e[16 + 64] = {};
    QZ_BRV_AMRWB_Weight_a(A, e + 16, 30147, 16);
    for (int n = 0; n < 64; ++n) {
      uint32_t L = static_cast<uint32_t>(e[16 + n]) * 32768u;
      for (int j = 1; j <= 16; ++j) {
        L -= 2u * static_cast<uint32_t>(static_cast<int32_t>(Aq[j]) * e[16 + n - j]);
      }
      e[16 + n] = static_cast<int16_t>(((L << 3) + 0x8000u) >> 16);
    }
    Note(user, !std::equal(e + 16, e + 80, before), "impulse response filter");
    int16_t h[64];
    int16_t mem = 0;
    std::copy(before, before + 64, h);
    voenc::Deemph2(h, 22282, 64, &mem);
    Note(user, !std::equal(h, h + 64, after), "de-emphasis of the impulse response");
  }

  static void Pitch(void* user, const int16_t* exc, const int16_t* xn, const int16_t* h1,
                    int16_t T0_min, int16_t T0_max, int16_t pit_flag, int16_t mode, int16_t T0,
                    int16_t T0_frac) {
    int16_t x[64], h[64], frac = 0;
    std::copy(xn, xn + 64, x);
    std::copy(h1, h1 + 64, h);
    const int16_t t = voenc::Pitch_fr4(const_cast<int16_t*>(exc), x, h, T0_min, T0_max, &frac,
                                       pit_flag, mode <= 1 ? 34 : 128, mode <= 1 ? 92 : 160, 64);
    Note(user, t != T0 || frac != T0_frac, "closed-loop lag search");
  }

  static void Search(void* user, int16_t mode, const int16_t* xn2, const int16_t* h2,
                     const int16_t* dn, const int16_t* cn, const int16_t* index) {
    constexpr int16_t kBits[9] = {12, 20, 36, 44, 52, 64, 72, 88, 88};
    constexpr int16_t kSerSize[9] = {132, 177, 253, 285, 317, 365, 397, 461, 477};
    int16_t x[64], h[64], d[64], c[64], code[64], y[64], ind[8] = {};
    std::copy(xn2, xn2 + 64, x);
    std::copy(h2, h2 + 64, h);
    voenc::voAWB_cor_h_x(h, x, d);
    Note(user, !std::equal(d, d + 64, dn), "backward filtering");
    std::copy(dn, dn + 64, d);
    std::copy(cn, cn + 64, c);
    int words = 1;
    if (mode == 0) {
      voenc::ACELP_2t64_fx(d, c, h, code, y, ind);
    } else {
      voenc::ACELP_4t64_fx(d, c, h, code, y, kBits[mode], kSerSize[mode], ind);
      words = kBits[mode] >= 64 ? 8 : 4;
    }
    Note(user, !std::equal(ind, ind + words, index),
         mode == 0 ? "mode-0 codebook search" : "codebook search energies");
  }

  QZ_BRV_AMRWB_EncObserver obs_{};
  std::set<std::string> seen_;
};

// Our encoder's test build driven as the plug-in's entry drives the product build.
class ObservedEncoder {
 public:
  explicit ObservedEncoder(bool dtx) : dtx_(dtx) {
    QZ_BRV_AMRWB_encode_init(&state_);
    handle_.state = &state_;
  }
  WbCoded Encode(const int16_t* pcm, int mode, const QZ_BRV_AMRWB_EncObserver* observer) {
    uint8_t buf[QZ_BRV_AMRWB_MAX_FRAME_BYTES] = {};
    handle_.request = static_cast<uint16_t>(mode | (dtx_ ? 1 << QZ_BRV_AMRWB_REQ_TYPE_SHIFT : 0));
    handle_.input = const_cast<int16_t*>(pcm);
    handle_.output = buf;
    QZ_BRV_AMRWB_encode_observed(&handle_, observer);
    WbCoded c;
    c.type = (handle_.result >> QZ_BRV_AMRWB_REQ_TYPE_SHIFT) & 15;
    c.mode = mode;
    const int bits =
        QZ_BRV_ARM_AMRWB_NumberBitsTbl[c.type == QZ_BRV_AMRWB_TX_SPEECH ? mode
                                                                        : QZ_BRV_AMRWB_MODE_SID];
    c.bytes.assign(buf, buf + (bits + 7) / 8);
    return c;
  }

 private:
  bool dtx_;
  QZ_BRV_AMRWB_EncState state_{};
  QZ_BRV_AMRWB_Handle handle_{};
};

constexpr char kFrontEnd[] = "the oracle's front end wrapped";

// Differing frames counted by their first differing parameter and, within that, by cause: the
// departures of the oracle seen on the latest frame at or before the stream's first differing
// frame, the oracle's front end from the frame where it wraps on, or "unexplained".
struct Tally {
  size_t frames = 0;
  size_t identical = 0;
  std::map<std::string, std::map<std::string, size_t>> kinds;
  std::string first;  // the first frame that differs
  void Add(const Tally& o) {
    frames += o.frames;
    identical += o.identical;
    for (const auto& [kind, causes] : o.kinds) {
      for (const auto& [cause, n] : causes) kinds[kind][cause] += n;
    }
  }
};

std::string FirstDifference(const WbFrame& r, const WbCoded& o) {
  if (r.frameClass != o.type) return "frame type";
  if (o.type != QZ_BRV_AMRWB_TX_SPEECH) return "sid";
  const std::vector<int> po = Params(o.bytes, o.mode);
  const std::vector<int> pr = Params(r.bytes, o.mode);
  size_t i = 0;
  while (i < po.size() && po[i] == pr[i]) ++i;
  return ParamName(o.mode, static_cast<int>(i));
}

// Ours against the oracle on one stream; the required equalities are checked frame by frame.
void Compare(const Pcm& pcm, int (*mode_of)(size_t), bool dtx, const std::string& what, Tally* t) {
  const std::vector<Storage> ref = WbEncode(pcm, mode_of, dtx);
  const std::vector<WbCoded> ours = WbEncodeOurs(pcm, mode_of, dtx);
  ASSERT_EQ(ref.size(), ours.size());
  const size_t departs = OracleFrontEndDeparts(pcm);
  // A SID first frame's parameter bits are cleared in the storage format; ours carries the
  // parameters computed for it, which no decoder reads.
  std::vector<bool> same(ref.size());
  size_t observe = 0;  // frames to run the observed build over: up to the first that differs
  for (size_t f = 0; f < ref.size(); ++f) {
    const WbFrame r = WbToCodec(ref[f]);
    const WbCoded& o = ours[f];
    same[f] = r.frameClass == o.type && (o.type == QZ_BRV_AMRWB_TX_NO_DATA ||
                                         o.type == QZ_BRV_AMRWB_TX_SID_FIRST || o.bytes == r.bytes);
    if (!same[f] && f < departs && observe == 0) observe = f + 1;
  }
  StepOracle steps;
  ObservedEncoder observed(dtx);
  std::vector<std::set<std::string>> seen(observe);
  for (size_t f = 0; f < observe; ++f) {
    ASSERT_EQ(observed.Encode(&pcm[f * 320], mode_of(f), steps.observer()).bytes, ours[f].bytes)
        << "the observed build departs from the product build at " << what << " frame " << f;
    seen[f] = steps.TakeFrame();
  }
  std::string cause;  // of the first frame that differs
  size_t failures = 0;
  for (size_t f = 0; f < ref.size() && failures < 5; ++f) {
    const WbFrame r = WbToCodec(ref[f]);
    const WbCoded& o = ours[f];
    ++t->frames;
    const std::string at = what + " frame " + std::to_string(f);
    if (same[f]) {
      ++t->identical;
      continue;
    }
    if (t->first.empty()) t->first = at + ": " + FirstDifference(r, o);
    if (f >= departs) {
      // Both signals are reported, neither is required equal any more.
      ++t->kinds[FirstDifference(r, o)][kFrontEnd];
      continue;
    }
    if (cause.empty()) {
      size_t g = f + 1;
      while (g > 0 && seen[g - 1].empty()) --g;
      cause = "unexplained";
      if (g > 0) {
        cause.clear();
        for (const std::string& step : seen[g - 1]) cause += (cause.empty() ? "" : ", ") + step;
      }
    }
    ++t->kinds[FirstDifference(r, o)][cause];
    // The VAD flag, the TX type, the ISF indices and SID updates must be equal.
    if (r.frameClass != o.type) {
      ADD_FAILURE() << at << ": TX type " << o.type << ", oracle " << r.frameClass;
      ++failures;
    } else if (o.type == QZ_BRV_AMRWB_TX_SID_UPDATE) {
      ADD_FAILURE() << at << ": SID parameters differ";
      ++failures;
    } else {
      const std::vector<int> po = Params(o.bytes, o.mode);
      const std::vector<int> pr = Params(r.bytes, o.mode);
      for (int i = 0; i <= (o.mode == 0 ? 5 : 7); ++i) {
        if (po[i] != pr[i]) {
          ADD_FAILURE() << at << ": " << ParamName(o.mode, i) << " parameter " << i << " is "
                        << po[i] << ", oracle " << pr[i];
          ++failures;
          break;
        }
      }
    }
  }
}

void Report(const std::string& what, const Tally& t, bool causes) {
  std::printf("[ oracle   ] %s: %zu of %zu frames identical (%.2f%%)%s\n", what.c_str(),
              t.identical, t.frames, 100.0 * t.identical / (t.frames ? t.frames : 1),
              t.first.empty() ? "" : (", from " + t.first).c_str());
  for (const auto& [kind, by_cause] : t.kinds) {
    size_t n = 0;
    std::string list;
    for (const auto& [cause, k] : by_cause) {
      n += k;
      if (causes) list += (list.empty() ? "" : "; ") + cause + ": " + std::to_string(k);
    }
    std::printf("[ oracle   ]     %-15s %4zu%s\n", kind.c_str(), n,
                causes ? (" (" + list + ")").c_str() : "");
  }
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
        if (tp.identical < tp.frames) Report("  " + piece.name, tp, false);
        t.Add(tp);
      }
      Report("mode " + std::to_string(g_mode) + (dtx ? " dtx on" : " dtx off"), t, true);
    }
  }
}

// The speech at -36 dBov in mode 1: the streams are equal up to frame 25, whose second-half
// open-loop estimate (lag 28 at 6.4 kHz) has a high-passed energy that normalises to within
// 0x8000 of 2^31. Rounded with saturation, as the standard rounds, it gives the normalised
// correlation of the signal (0.656); vo-amrwbenc's rounding wraps there (as its de-emphasis
// does, see AmrwbFilters.DeEmphasisSaturatesWhereTheOracleWraps) and its gain comes out
// negative, so the lag does not join its median history and the neighbourhood weighting goes off
// for frame 26. Started from the state such a gain leaves, ours gives the oracle's stream on
// every later frame of the piece.
TEST(AmrwbEncOracle, OpenLoopGainAtTheTopOfTheRoundingRange) {
  const std::vector<CorpusPiece> corpus = Corpus(16000, 1.0);
  const auto piece = std::find_if(corpus.begin(), corpus.end(),
                                  [](const CorpusPiece& p) { return p.name == "speech -36 dBov"; });
  ASSERT_NE(piece, corpus.end());
  const Pcm& pcm = piece->pcm;
  const std::vector<Storage> ref = WbEncode(
      pcm, [](size_t) { return 1; }, false);
  WbEncoderOurs enc(false);
  QZ_BRV_AMRWB_EncState before{};
  constexpr size_t kFrame = 25;
  for (size_t f = 0; f <= kFrame; ++f) {
    before = enc.state();
    ASSERT_EQ(enc.Encode(&pcm[f * 320], 1).bytes, WbToCodec(ref[f]).bytes) << "frame " << f;
  }
  QZ_BRV_AMRWB_EncState& st = enc.state();
  // The first half's estimate was weak (no lag joined the history), the second strong.
  ASSERT_TRUE(std::equal(before.old_ol_lag, before.old_ol_lag + 4, st.old_ol_lag + 1));
  const int lag = st.old_ol_lag[0];
  ASSERT_EQ(lag, 28);
  // The last 64 high-passed samples are the second half; 51 of the first half precede them.
  const int16_t* h = st.old_hp_wsp + 51;
  int64_t r0 = 0, r1 = 1, r2 = 1;
  for (int j = 0; j < 64; ++j) {
    r0 += 2 * h[j] * h[j - lag];
    r1 += 2 * h[j - lag] * h[j - lag];
    r2 += 2 * h[j] * h[j];
  }
  int e1 = 0;
  while ((r1 << (e1 + 1)) <= INT32_MAX) ++e1;
  EXPECT_GE(r1 << e1, 0x7FFF8000);  // the rounding of the normalised energy meets the rail
  EXPECT_NEAR(st.ol_gain / 32768.0, r0 / std::sqrt(static_cast<double>(r1) * r2), 0.001);
  EXPECT_GT(st.ol_gain, 19661);
  EXPECT_EQ(st.ada_w, 32767);

  // The state after a negative second-half gain: the weight decays twice, the history and the
  // median stay, and the tone detector sees no tone.
  st.ol_gain = -32768;
  st.ada_w = zev_bop::mult(zev_bop::mult(before.ada_w, 29491), 29491);
  st.ol_wght_flg = st.ada_w >= 26214 ? 1 : 0;
  st.old_T0_med = before.old_T0_med;
  std::copy(before.old_ol_lag, before.old_ol_lag + 5, st.old_ol_lag);
  st.vadSt.tone_flag = static_cast<int16_t>(st.vadSt.tone_flag & ~0x4000);
  EXPECT_EQ(st.ol_wght_flg, 0);
  size_t same = 0;
  for (size_t f = kFrame + 1; f < ref.size(); ++f) {
    same += enc.Encode(&pcm[f * 320], 1).bytes == WbToCodec(ref[f]).bytes;
  }
  EXPECT_EQ(same, ref.size() - kFrame - 1);
}

// A steady 1 kHz tone: the high-passed weighted speech repeats exactly at the open-loop lag, so
// the normalised correlation rounds to 1.0. The standard's saturating rounding gives 32767;
// vo-amrwbenc's wraps to -32768, a weak estimate, on every half frame where it does: its lag
// history stops, its neighbourhood weighting goes off and it picks a shorter multiple of the
// period (mode 1 at -10 dBFS: 38.5 against our 64 at 12.8 kHz), and its tone detector misses
// those halves. Ours parts from its stream there and only there, in every mode; the rules
// build, which rounds as vo-amrwbenc does, gives its stream (AmrwbEncRules).
TEST(AmrwbEncOracle, SteadyToneCorrelationRoundsToOneWhereTheOracleWraps) {
  for (const double dbfs : {-10.0, -6.0}) {
    const Pcm tone = Tone(1000, 32767 * std::pow(10, dbfs / 20), 25 * 320);
    for (g_mode = 0; g_mode <= 8; ++g_mode) {
      const std::string what =
          "tone " + std::to_string(static_cast<int>(dbfs)) + " dBFS mode " + std::to_string(g_mode);
      Tally t;
      Compare(tone, FixedMode, false, what, &t);
      EXPECT_LT(t.identical, t.frames) << what;
      for (const auto& [kind, causes] : t.kinds) {
        for (const auto& [cause, n] : causes) {
          EXPECT_EQ(cause, "open-loop gain rounding") << what << ": " << n << " " << kind;
        }
      }
    }
  }
}

TEST(AmrwbEncOracle, ModeChanges) {
  const Pcm pcm = WbUnclipped();
  for (bool dtx : {false, true}) {
    Tally t;
    Compare(pcm, ChangingMode, dtx, dtx ? "changing modes, dtx" : "changing modes", &t);
    Report(dtx ? "changing modes dtx on" : "changing modes dtx off", t, true);
  }
}

}  // namespace
}  // namespace codec_test

namespace codec_test {
namespace {

// opencore-amrwb's output for a stream of storage frames.
Pcm OpencoreDecode(const std::vector<Storage>& stream) {
  void* dec = D_IF_init();
  Pcm out(stream.size() * 320);
  for (size_t f = 0; f < stream.size(); ++f) {
    Storage padded = stream[f];
    padded.resize(64, 0);
    D_IF_decode(dec, padded.data(), &out[f * 320], 0);
  }
  D_IF_exit(dec);
  return out;
}

struct Snr {
  double snr;
  double seg;
};

// SNR and segmental SNR (20 ms segments, each limited to -10..35 dB, silent ones skipped) of
// y against x delayed by d.
Snr Measure(const Pcm& x, const Pcm& y, int d) {
  double sig = 0;
  double err = 0;
  double seg = 0;
  int segs = 0;
  for (size_t s = 0; s + 320 + d <= y.size(); s += 320) {
    double ps = 0;
    double pe = 0;
    for (size_t i = s; i < s + 320; ++i) {
      const double a = x[i];
      const double e = a - y[i + d];
      ps += a * a;
      pe += e * e;
    }
    sig += ps;
    err += pe;
    if (ps > 320.0 * 10 * 10) {
      seg += std::min(35.0, std::max(-10.0, 10 * std::log10(ps / std::max(pe, 1.0))));
      ++segs;
    }
  }
  return {10 * std::log10(sig / std::max(err, 1.0)), segs > 0 ? seg / segs : 0};
}

// The delay of the codec chain: the lag that best matches y to x.
int Delay(const Pcm& x, const Pcm& y) {
  int best = 0;
  double best_err = 1e300;
  for (int d = 0; d < 400; ++d) {
    double e = 0;
    for (size_t i = 0; i + d < y.size() && i < x.size(); ++i) {
      const double v = static_cast<double>(x[i]) - y[i + d];
      e += v * v;
    }
    if (e < best_err) best_err = e, best = d;
  }
  return best;
}

TEST(AmrwbEncOracle, QualityNotBelowTheOracle) {
  // Both streams decoded by opencore-amrwb and held against the delay-aligned input: per piece
  // and mode ours is within 0.1 dB of vo-amrwbenc's or better, and so is the average over the
  // pieces in every mode. Where the streams part only at departures of the oracle (the
  // comparison above names them), the two coders code different excitations from there on and
  // a piece may come out either way: within 0.5 dB. On the corpus that is the speech at -36 dBov
  // in modes 0 and 1 (SNR 0.20 and 0.11 dB lower; the oracle's mode-0 pair search and its
  // open-loop gain rounding) and the sweep in modes 0, 1, 3, 4 and 6 (segmental SNR 0.13,
  // 0.12, 0.40, 0.12 and 0.24 dB lower; its wrapping impulse response of a loud low tone and
  // its codebook energies). With those steps done the oracle's way, ours gives its streams
  // there. The delay of the chain is taken once, on speech: periodic pieces
  // would match at several lags.
  const std::vector<CorpusPiece> corpus = Corpus(16000);
  const Pcm& speech = corpus[1].pcm;
  const int d = Delay(speech, OpencoreDecode(WbEncode(
                                  speech, [](size_t) { return 8; }, false)));
  Snr sum_ours[9] = {};
  Snr sum_ref[9] = {};
  int pieces = 0;
  for (const CorpusPiece& piece : corpus) {
    if (piece.name == "digital silence") continue;  // no signal to measure against
    ++pieces;
    for (int mode = 0; mode <= 8; ++mode) {
      auto mode_of = [mode](size_t) { return mode; };
      const Pcm ref = OpencoreDecode(WbEncode(piece.pcm, mode_of, false));
      std::vector<Storage> ours;
      for (const WbCoded& c : WbEncodeOurs(piece.pcm, mode_of, false)) {
        ours.push_back(WbToStorage(c));
      }
      const Pcm got = OpencoreDecode(ours);
      const Snr a = Measure(piece.pcm, got, d);
      const Snr b = Measure(piece.pcm, ref, d);
      // Where ours is lower by more than 0.1 dB: the oracle's departures where the streams
      // part, if every run of differing frames starts at one.
      Tally t;
      if (a.snr < b.snr - 0.1 || a.seg < b.seg - 0.1) {
        g_mode = mode;
        Compare(piece.pcm, FixedMode, false, piece.name + " mode " + std::to_string(mode), &t);
      }
      std::set<std::string> steps;
      for (const auto& [kind, causes] : t.kinds) {
        for (const auto& [cause, n] : causes) {
          for (size_t at = 0; at < cause.size();) {
            const size_t end = std::min(cause.find(", ", at), cause.size());
            steps.insert(cause.substr(at, end - at));
            at = end + 2;
          }
        }
      }
      const bool departures = !steps.empty() && steps.count("unexplained") == 0;
      std::string why;
      for (const std::string& step : steps) why += (why.empty() ? "" : "; ") + step;
      std::printf(
          "[ quality  ] %-18s mode %d: SNR %6.2f (oracle %6.2f), segmental %6.2f (%6.2f)%s\n",
          piece.name.c_str(), mode, a.snr, b.snr, a.seg, b.seg,
          departures ? (" parted at: " + why).c_str() : "");
      const double bound = departures ? 0.5 : 0.1;
      EXPECT_GE(a.snr, b.snr - bound) << piece.name << " mode " << mode << " " << why;
      EXPECT_GE(a.seg, b.seg - bound) << piece.name << " mode " << mode << " " << why;
      sum_ours[mode].snr += a.snr;
      sum_ours[mode].seg += a.seg;
      sum_ref[mode].snr += b.snr;
      sum_ref[mode].seg += b.seg;
    }
  }
  for (int mode = 0; mode <= 8; ++mode) {
    EXPECT_GE(sum_ours[mode].snr / pieces, sum_ref[mode].snr / pieces - 0.1) << "mode " << mode;
    EXPECT_GE(sum_ours[mode].seg / pieces, sum_ref[mode].seg / pieces - 0.1) << "mode " << mode;
  }
}

extern "C" int16_t QZ_BRV_AMRWB_encode_truncated(QZ_BRV_AMRWB_Handle* h);

TEST(AmrwbEncOracle, StandardGainRoundingPartsAtAGainIndexOnly) {
  // The test build with the standard's truncating gain products, started on every frame from
  // the product build's state: the frame's parameters are the same up to the first gain index
  // that differs.
  const Pcm pcm = CorpusSignal(16000);
  size_t frames = 0;
  size_t parted = 0;
  for (int mode = 0; mode <= 8; ++mode) {
    QZ_BRV_AMRWB_EncState a;
    QZ_BRV_AMRWB_EncState b;
    QZ_BRV_AMRWB_encode_init(&a);
    QZ_BRV_AMRWB_Handle ha{};
    QZ_BRV_AMRWB_Handle hb{};
    ha.state = &a;
    hb.state = &b;
    for (size_t pos = 0; pos + 320 <= pcm.size(); pos += 320) {
      b = a;
      std::vector<uint8_t> fa(QZ_BRV_AMRWB_MAX_FRAME_BYTES);
      std::vector<uint8_t> fb(QZ_BRV_AMRWB_MAX_FRAME_BYTES);
      ha.input = hb.input = const_cast<int16_t*>(&pcm[pos]);
      ha.output = fa.data();
      hb.output = fb.data();
      ha.request = hb.request = static_cast<uint16_t>(mode);
      QZ_BRV_AMRWB_encode(&ha);
      QZ_BRV_AMRWB_encode_truncated(&hb);
      const std::vector<int> pa = Params(fa, mode);
      const std::vector<int> pb = Params(fb, mode);
      ++frames;
      if (pa == pb) continue;
      size_t i = 0;
      while (pa[i] == pb[i]) ++i;
      EXPECT_EQ(ParamName(mode, static_cast<int>(i)), "gain")
          << "mode " << mode << " frame " << pos / 320 << " parameter " << i;
      ++parted;
    }
  }
  std::printf("[ rounding ] %zu of %zu frames: the standard's rounding takes another gain index\n",
              parted, frames);
}

TEST(AmrwbEncOracle, OurStreamsDecodeAlikeInBothDecoders) {
  // Our frames, DTX off and on, decoded by opencore-amrwb and by our decoder: the same samples
  // on every frame of the unclipped corpus.
  const Pcm pcm = WbUnclipped();
  for (bool dtx : {false, true}) {
    for (int mode = 0; mode <= 8; ++mode) {
      std::vector<Storage> stream;
      for (const WbCoded& c : WbEncodeOurs(
               pcm, [mode](size_t) { return mode; }, dtx)) {
        stream.push_back(WbToStorage(c));
      }
      const std::vector<bool> eq = WbCompare(stream);
      const size_t differ = static_cast<size_t>(std::count(eq.begin(), eq.end(), false));
      EXPECT_EQ(differ, 0u) << "mode " << mode << " dtx " << dtx;
    }
  }
}

}  // namespace
}  // namespace codec_test
