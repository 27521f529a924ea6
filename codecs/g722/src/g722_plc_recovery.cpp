// Joining the first good frame after a loss to the extrapolated signal: time warp of the
// decoded frame onto the extrapolation and the cross-fades between them.
#include "g722_plc.h"
#include "g722_plc_tables.h"

enum {
  kN = QZ_BRV_G722_FRAME,
  kPast = QZ_BRV_G722_HIST_PAST,
  kCont = QZ_BRV_G722_HIST_PAST + QZ_BRV_G722_FRAME,
  kWarpIn = 144,  // decoded samples 16..159 are warped
  kFade = 40
};

static const Word16* ramp_of(int w) {
  static const Word16* const ramps[] = {TWLD_G722_ola3, TWLD_G722_ola4, TWLD_G722_ola5,
                                        TWLD_G722_ola6, TWLD_G722_ola7, TWLD_G722_ola8};
  return ramps[w - 3];
}

// down * a + up * b, both weights Q15.
static Word16 blend(Word16 a, Word16 down, Word16 b, Word16 up) {
  return QZ_BRV_G722_round(QZ_BRV_G722_L_mac(QZ_BRV_G722_L_mult(a, down), b, up));
}

// Stretches (lag > 0) or shrinks (lag < 0) the 144 input samples by |lag| samples: at evenly
// spaced events one input sample is repeated or skipped, and the jump is hidden by a short
// cross-fade. For lag > 16 the first lag - 16 inputs are dropped. Returns 144 - c + lag.
int QZ_BRV_G722_resample(const Word16* in, Word16* out, int lag) {
  if (lag == 0) {
    QZ_BRV_G722_W16copy(out, in, kWarpIn);
    return kWarpIn;
  }
  int step = lag > 0 ? -1 : 1;  // where the input continues after an event
  int a = lag > 0 ? lag : -lag;
  int c = lag > 16 ? lag - 16 : 0;
  int d = kWarpIn - c;
  int spacing = lag > 0 ? (d + a - 1) / a : (d - a) / a;
  int w = spacing < 8 ? spacing : 8;
  if (w < 3) w = 3;
  const Word16* up = ramp_of(w);
  int total = kWarpIn - c + lag;

  int pos = c;
  int events = 0;
  int o = 0;
  auto at = [&](int p) { return in[p < 0 ? 0 : (p > kWarpIn - 1 ? kWarpIn - 1 : p)]; };
  while (o < total) {
    int next = c + (events * d) / a;  // input position of the next event
    if (events < a && pos >= next && pos != kWarpIn - 1) {
      int from = pos + step;
      for (int k = 0; k < w && o < total; ++k)
        out[o++] = blend(at(pos + k), up[w - 1 - k], at(from + k), up[k]);
      pos = from + w;
      ++events;
    } else {
      out[o++] = at(pos++);
    }
  }
  return total;
}

// Periodic extension with the pitch tap over n samples from the start of the frame.
static void tapped_extension(const QZ_BRV_G722_WB_PLC_STATE* plc, Word16* out, int n) {
  int T = plc->pitch;
  for (int k = 0; k < n; ++k) {
    Word16 src = k < T ? plc->hist[kPast + k - T] : out[k - T];
    out[k] = QZ_BRV_G722_round(QZ_BRV_G722_L_shl(QZ_BRV_G722_L_mult(plc->pitchTap, src), 1));
  }
}

// First good frame with re-phasing: extension, then the warped frame, with cross-fades from
// the continuation into the extension and from the extension into the warped frame.
static void warp_join(QZ_BRV_G722_WB_PLC_STATE* plc, Word16* frame) {
  plc->warpLag = QZ_BRV_G722_refinelag(plc, frame);
  int lag = plc->warpLag;
  int f = kWarpIn + lag < kN ? kWarpIn + lag : kN;
  Word16 warped[kN];
  QZ_BRV_G722_resample(frame + kN - kWarpIn, warped, lag);
  Word16 ext[2 * kN];
  int head = 200 - f;  // extension covers positions 0 .. 199 - f
  tapped_extension(plc, ext, head);
  for (int k = 0; k < kFade; ++k) {
    ext[k] = blend(plc->hist[kCont + k], TWLD_G722_oladg[k], ext[k], TWLD_G722_olaug[k]);
  }
  Word16 res[kN];
  int start = kN - f;
  QZ_BRV_G722_W16copy(res, ext, start);
  for (int k = 0; k < kFade; ++k) {
    res[start + k] = blend(ext[start + k], TWLD_G722_oladg[k], warped[k], TWLD_G722_olaug[k]);
  }
  QZ_BRV_G722_W16copy(res + start + kFade, warped + kFade, f - kFade);
  QZ_BRV_G722_W16copy(frame, res, kN);
}

// First good frame without re-phasing: cross-fade from the continuation of the extrapolation
// into the decoded frame (8 samples after pure noise, else 40).
static void fade_join(QZ_BRV_G722_WB_PLC_STATE* plc, Word16* frame) {
  bool noise = plc->noiseMix == 32767;
  int n = noise ? 8 : kFade;
  const Word16* up = noise ? TWLD_G722_olaup : TWLD_G722_olaug;
  const Word16* down = noise ? TWLD_G722_oladown : TWLD_G722_oladg;
  for (int k = 0; k < n; ++k) frame[k] = blend(plc->hist[kCont + k], down[k], frame[k], up[k]);
}

void QZ_BRV_G722_WB_PLC(QZ_BRV_G722_WB_PLC_STATE* plc, Word16* out, const Word16* in) {
  Word16* frame = plc->hist + kPast;
  QZ_BRV_G722_W16copy(frame, in, kN);
  if (plc->lostCount != 0) {
    plc->goodCount = 1;
  } else if (plc->goodCount < 9) {
    plc->goodCount = QZ_BRV_G722_add(plc->goodCount, 1);
  }
  plc->lostCount = 0;
  if (plc->goodCount == 1) {
    if (plc->warpLag != 0) {
      warp_join(plc, frame);
    } else {
      fade_join(plc, frame);
    }
  }
  QZ_BRV_G722_WB_PLC_common(plc, out, 1);
}
