// The WSOLA stage: frame by frame release of the history, stretching by pitch periods over
// lost frames, and the join of the first good frame after a loss.
//
// History layout (2880 samples, newest last):
//
//   0 ............................ 2880 - sDelay ......... 2880 - sDelay + L ..... 2880
//   |  older signal                 | next output (L samples) | not yet output        |
//
// sSurplus counts the samples held beyond what the outputs up to the current frame need; it
// falls by a frame for every lost frame and is made good by inserting periods.
#include <algorithm>
#include <cstring>

#include "wsola.h"
#include "wsola_basic_op.h"

namespace {

constexpr int kHist = QZ_BRV_OPUS_WSOLA_HISTORY;
constexpr int kStretchTpl = QZ_BRV_OPUS_WSOLA_STRETCH_TPL;
constexpr int kJoinTpl = QZ_BRV_OPUS_WSOLA_JOIN_TPL;
constexpr int kLags = QZ_BRV_OPUS_WSOLA_LAGS;
constexpr int kMaxPeriod = kHist - kStretchTpl;  // a period must leave the template inside

inline Word16 W16(int x) { return static_cast<Word16>(x); }

// Sum of x^2 >> shift over n samples. With shift 8 and n <= 480 (or shift 12 and n <= 960)
// the sum stays below 2^31.
Word32 Energy(const Word16* x, int n, int shift) {
  Word32 sum = 0;
  for (int i = 0; i < n; ++i) sum += (static_cast<Word32>(x[i]) * x[i]) >> shift;
  return sum;
}

// Fade gain of amplitude for an energy ratio new/old < 1: sqrt(new / old) in Q15.
Word16 FadeTarget(Word32 e_new, Word32 e_old) {
  return W16(QZ_BRV_OPUS_celt_sqrt(QZ_BRV_OPUS_frac_div32(e_new / 2, e_old)));
}

// Multiplies x[0..n) by the gain, which falls by `step` per sample and stops at 0.
void Fade(Word16* x, int n, Word16* gain, Word16 step) {
  for (int i = 0; i < n; ++i) {
    x[i] = QZ_BRV_OPUS_mult_r(x[i], *gain);
    *gain = std::max<Word16>(QZ_BRV_OPUS_sub(*gain, step), 0);
  }
}

// The L output samples start sDelay before the end; kept inside the history whatever the
// delay has become.
void ReadOut(const QZ_BRV_OPUS_WSOLA_STATE* st, int16_t* out) {
  const int len = st->sFrameLen;
  const int at = std::clamp(kHist - st->sDelay, 0, kHist - len);
  if (out != nullptr) std::memmove(out, st->asHistory + at, len * sizeof(int16_t));
}

void AddDelay(QZ_BRV_OPUS_WSOLA_STATE* st, int n) {
  st->sDelay = W16(std::clamp(st->sDelay + n, 0, kHist));
}

// Repeats the last period of p samples at the end of the history (the history moves p samples
// towards the start). For periods below 1000 the seam is cross-faded over w samples: the w
// samples before the repeated period fade from the old end of the signal into the samples that
// preceded the period, so that the repeat follows on smoothly.
void InsertPeriod(Word16* h, int p, bool seam) {
  const bool fade = seam && p < 1000;
  const int w = p >= 240 ? p / 4 : 60;
  Word16 xf[QZ_BRV_OPUS_WSOLA_MAX_XFADE];
  if (fade) QZ_BRV_OPUS_CrossFade(h + kHist - p - w, h + kHist - w, xf, w);
  std::memmove(h, h + p, (kHist - p) * sizeof(Word16));
  if (fade) std::memcpy(h + kHist - p - w, xf, w * sizeof(Word16));
}

}  // namespace

void QZ_BRV_OPUS_WsolaInitial(QZ_BRV_OPUS_WSOLA_STATE* st) {
  std::memset(st, 0, sizeof(*st));
  st->sGain = 32767;
}

int QZ_BRV_OPUS_WsolaExpand(QZ_BRV_OPUS_WSOLA_STATE* st) {
  Word16* h = st->asHistory;
  const int len = st->sFrameLen;

  // Decaying speech: the inserted periods fade towards the level of the newest samples.
  bool fade = false;
  Word16 target = 0;
  if (st->sInLoss == 1) {
    Word32 e_old = Energy(h + 1920, kStretchTpl, 8);
    Word32 e_new = Energy(h + 2400, kStretchTpl, 8);
    if (e_new != 0 && e_old / e_new >= 5) {
      fade = true;
      target = FadeTarget(e_new, e_old);
    }
  }

  // The match is searched further back the longer the loss.
  const int offset = st->sLostCount < 3 ? st->sLostCount * (len / 8) : 240;
  int32_t similarity = 0;
  int lag = QZ_BRV_OPUS_FindsBestMatch(h + kHist - kStretchTpl, h + 1680 - offset, kStretchTpl,
                                       kLags, &similarity);
  int step = similarity < 8049 ? -st->sSurplus : kLags + offset - lag;
  st->sStep = W16(std::clamp(step, -32768, 32767));
  // At least 120 samples go in at a time, as whole periods: a short period is repeated as
  // often as that takes (an insert of a part period would cross-fade signal out of phase).
  const int p =
      std::clamp(step >= 120 || step <= 0 ? step : step * ((119 + step) / step), 120, kMaxPeriod);

  const int missing = -st->sSurplus;
  const int delay_before = st->sDelay;
  int added = 0;
  while (added < missing) {
    // One period: the last 480 samples fade into the 480 that start p earlier.
    Word16 xf[QZ_BRV_OPUS_WSOLA_MAX_XFADE];
    QZ_BRV_OPUS_CrossFade(h + 2400 - p, h + 2400, xf, kStretchTpl);
    std::memmove(h, h + p, (2400 - p) * sizeof(Word16));
    std::memcpy(h + 2400 - p, xf, kStretchTpl * sizeof(Word16));
    added += p;
    st->sDelay = W16(std::min(st->sDelay + p, 32767));
  }
  if (st->sDelay > kHist) st->sDelay = W16(st->sDelay - p);
  st->sDelay = W16(std::min<int>(st->sDelay, kHist));

  if (fade && added > 0) {
    const Word16 step_per_sample = W16(target / added);
    const int from = kHist - st->sDelay;
    const int to = std::max(from, kHist - delay_before);
    Fade(h + from, to - from, &st->sGain, step_per_sample);
  }
  st->sGain = 32767;
  return added;
}

void QZ_BRV_OPUS_Copy_A_Pitch(QZ_BRV_OPUS_WSOLA_STATE* st) {
  const int p = std::clamp<int>(st->sStep, 60, kMaxPeriod);
  InsertPeriod(st->asHistory, p, true);
  st->sSurplus = W16(std::min(st->sSurplus + p, 32767));
  if (st->sDelay + p <= kHist) st->sDelay = W16(st->sDelay + p);
}

void QZ_BRV_OPUS_PitchCopy(QZ_BRV_OPUS_WSOLA_STATE* st) {
  const int p = std::clamp<int>(st->sStep, 60, kMaxPeriod);
  st->sSurplus = W16(st->sSurplus - st->sFrameLen);
  int added = 0;
  bool first = true;
  while (st->sSurplus < 0) {
    InsertPeriod(st->asHistory, p, first);
    first = false;
    added += p;
    st->sSurplus = W16(st->sSurplus + p);
    if (st->sDelay + p <= kHist) st->sDelay = W16(st->sDelay + p);
  }
  // The repeated periods fade out over about 1900 samples.
  added = std::min(added, kHist);
  Fade(st->asHistory + kHist - added, added, &st->sGain, 17);
  st->sGain = 32767;
}

int QZ_BRV_OPUS_OverLapAdd(const int16_t* in, QZ_BRV_OPUS_WSOLA_STATE* st) {
  Word16* h = st->asHistory;
  const int skip = std::clamp<int>(st->sSkip, 0, st->sFrameLen);
  const int n = st->sFrameLen - skip;
  const int16_t* fresh = in + skip;

  // The join template, with zeros past the frame (a frame can be shorter than the template).
  Word16 tpl[kJoinTpl] = {0};
  std::memcpy(tpl, fresh, std::min(n, kJoinTpl) * sizeof(Word16));

  // The frame is much quieter than the history: fade what is not yet output towards it.
  const Word32 e_in = Energy(fresh, n, 12);
  const Word32 e_hist = Energy(h + kHist - n, n, 12);
  if (2 * e_in < e_hist && st->sDelay != 0) {
    const int pending = std::min<int>(st->sDelay, kHist);
    const Word16 target = FadeTarget(e_in, e_hist);
    Fade(h + kHist - pending, pending, &st->sGain, W16((32767 - target) / pending));
  }

  // Where the frame fits: p samples before the end of the history. Periods are inserted until
  // enough history is pending to overlap (a bounded number of times).
  int p = 0;
  for (int tries = 0;; ++tries) {
    int32_t similarity = 0;
    int lag = QZ_BRV_OPUS_FindsBestMatch(tpl, h + 1920, kJoinTpl, kLags, &similarity);
    if (similarity < 8048) lag = 960 - st->sStep / 4;
    p = 960 - lag;
    if (st->sDelay >= p || tries == 16) break;
    QZ_BRV_OPUS_Copy_A_Pitch(st);
  }
  p = std::clamp(p, 60, kHist - 1);

  const int xf_len = std::min(p, 120);
  if (n <= xf_len && p > n) {
    st->sGain = 32767;
    return p;
  }
  Word16 xf[120];
  QZ_BRV_OPUS_CrossFade(fresh, h + kHist - p, xf, xf_len);
  // History up to 2880 - p stays; the cross-fade and the rest of the frame follow it; the
  // whole moves so that the frame's last sample is the newest.
  const int keep = kHist - p;
  const int shift = n - p;  // > 0: towards the start
  if (shift > 0) {
    std::memmove(h, h + shift, (keep - shift) * sizeof(Word16));
  } else if (shift < 0) {
    std::memmove(h - shift, h, keep * sizeof(Word16));
  }
  std::memcpy(h + kHist - n, xf, xf_len * sizeof(Word16));
  std::memcpy(h + kHist - n + xf_len, fresh + xf_len, (n - xf_len) * sizeof(Word16));
  AddDelay(st, shift);
  st->sGain = 32767;
  return p;
}

void QZ_BRV_OPUS_WsolaProcess(const int16_t* in, int16_t* out, int lost,
                              QZ_BRV_OPUS_WSOLA_STATE* st) {
  const int len = st->sFrameLen;
  if (len <= 0 || len > QZ_BRV_OPUS_WSOLA_MAX_FRAME) return;
  Word16* h = st->asHistory;
  if (lost != 1 && in != nullptr) {
    if (st->sInLoss == 0) {
      std::memmove(h, h + len, (kHist - len) * sizeof(Word16));
      std::memmove(h + kHist - len, in, len * sizeof(Word16));
      AddDelay(st, len);
    } else {
      st->sInLoss = 0;
      const int skip = std::clamp<int>(st->sSkip, 0, len);
      const int p = QZ_BRV_OPUS_OverLapAdd(in, st);
      st->sSkip = 0;  // it belongs to this frame only
      int surplus = st->sSurplus - p - skip;
      if (surplus < 0) {
        st->sSurplus = W16(std::max(surplus, -32768));
        surplus += QZ_BRV_OPUS_WsolaExpand(st);
      }
      st->sSurplus = W16(std::clamp(surplus, -32768, 32767));
    }
    ReadOut(st, out);
    st->sLostCount = 0;
  } else {
    st->sInLoss = 1;
    if (st->sLostCount < 32767) ++st->sLostCount;
    if (st->sLostCount == 1) {
      st->sSurplus = W16(st->sSurplus - len);
      if (st->sSurplus < 0) st->sSurplus = W16(st->sSurplus + QZ_BRV_OPUS_WsolaExpand(st));
    } else {
      QZ_BRV_OPUS_PitchCopy(st);
    }
    ReadOut(st, out);
  }
  st->sDelay = W16(std::max(st->sDelay - len, 0));
}
