// The enhanced voice activity detector: half-frame spectra (pre-emphasis, window, 128-point
// FFT), the sub-band SNR detector with its background and long-term levels, the
// tonal-stability detector, the energy gate of type 6, and the deferred pitch, tone and
// complex-signal updates of VAD option 1's words.
#include "amrnb_vad_enh.h"

#include <cstring>

#include "amrnb_enc.h"
#include "amrnb_enc_dtx.h"

using namespace zev_bop;
using amrnb::EvadState;
using amrnb::kEvadBands;
using amrnb::kEvadBins;
using amrnb::kEvadFlags;
using amrnb::kEvadHalf;

static_assert(amrnb::kVad1Words * 2 + sizeof(EvadState) <= amrnb::kVadWords * 2,
              "the enhanced VAD record exceeds the VAD block");

// ---- Tables ---------------------------------------------------------------------------------

const int16_t QZ_BRV_AMREFR_window_preproc[128] = {
    2627,  2647,  2680,  2722,  2781,  2850,  2932,  3027,  3135,  3253,  3384,  3529,  3686,
    3853,  4033,  4223,  4426,  4639,  4865,  5101,  5347,  5603,  5871,  6147,  6435,  6730,
    7035,  7349,  7674,  8004,  8345,  8693,  9050,  9410,  9780,  10157, 10541, 10931, 11324,
    11724, 12130, 12539, 12952, 13372, 13791, 14217, 14646, 15076, 15508, 15944, 16380, 16819,
    17255, 17694, 18133, 18569, 19008, 19443, 19879, 20312, 20741, 21170, 21596, 22016, 22435,
    22848, 23258, 23664, 24064, 24457, 24847, 25230, 25607, 25977, 26338, 26695, 27042, 27383,
    27714, 28038, 28353, 28658, 28952, 29241, 29516, 29785, 30040, 30286, 30522, 30748, 30961,
    31164, 31354, 31534, 31702, 31859, 32003, 32134, 32252, 32360, 32455, 32537, 32606, 32665,
    32708, 32740, 32760, 32767, 32688, 32449, 32049, 31498, 30791, 29932, 28929, 27786, 26508,
    25099, 23569, 21924, 20174, 18323, 16383, 14365, 12274, 10125, 7926,  5688};

// Per stage (j = 1, 4, 16) and twiddle index i = 0, j, 2j ... < 32: sin and cos of 2 pi m i /
// 128 for m = 1, 2, 3, times 32767.5 truncated; four zeros close the table.
const int16_t QZ_BRV_AMREFR_g_sLpdFft128Coef[256] = {
    0,     32767, 0,     32767,  0,      32767,  1607,  32728, 3211,  32609,  4807,   32412,
    3211,  32609, 6392,  32137,  9511,   31356,  4807,  32412, 9511,  31356,  14009,  29621,
    6392,  32137, 12539, 30273,  18204,  27245,  7961,  31785, 15446, 28898,  22005,  24279,
    9511,  31356, 18204, 27245,  25329,  20787,  11039, 30852, 20787, 25329,  28105,  16845,
    12539, 30273, 23170, 23170,  30273,  12539,  14009, 29621, 25329, 20787,  31785,  7961,
    15446, 28898, 27245, 18204,  32609,  3211,   16845, 28105, 28898, 15446,  32728,  -1607,
    18204, 27245, 30273, 12539,  32137,  -6392,  19519, 26319, 31356, 9511,   30852,  -11039,
    20787, 25329, 32137, 6392,   28898,  -15446, 22005, 24279, 32609, 3211,   26319,  -19519,
    23170, 23170, 32767, 0,      23170,  -23170, 24279, 22005, 32609, -3211,  19519,  -26319,
    25329, 20787, 32137, -6392,  15446,  -28898, 26319, 19519, 31356, -9511,  11039,  -30852,
    27245, 18204, 30273, -12539, 6392,   -32137, 28105, 16845, 28898, -15446, 1607,   -32728,
    28898, 15446, 27245, -18204, -3211,  -32609, 29621, 14009, 25329, -20787, -7961,  -31785,
    30273, 12539, 23170, -23170, -12539, -30273, 30852, 11039, 20787, -25329, -16845, -28105,
    31356, 9511,  18204, -27245, -20787, -25329, 31785, 7961,  15446, -28898, -24279, -22005,
    32137, 6392,  12539, -30273, -27245, -18204, 32412, 4807,  9511,  -31356, -29621, -14009,
    32609, 3211,  6392,  -32137, -31356, -9511,  32728, 1607,  3211,  -32609, -32412, -4807,
    0,     32767, 0,     32767,  0,      32767,  6392,  32137, 12539, 30273,  18204,  27245,
    12539, 30273, 23170, 23170,  30273,  12539,  18204, 27245, 30273, 12539,  32137,  -6392,
    23170, 23170, 32767, 0,      23170,  -23170, 27245, 18204, 30273, -12539, 6392,   -32137,
    30273, 12539, 23170, -23170, -12539, -30273, 32137, 6392,  12539, -30273, -27245, -18204,
    0,     32767, 0,     32767,  0,      32767,  23170, 23170, 32767, 0,      23170,  -23170,
    0,     0,     0,     0,
};

const int16_t QZ_BRV_AMREFR_ch_tbl[kEvadBands][2] = {
    {2, 3},   {4, 5},   {6, 7},   {8, 9},   {10, 11}, {12, 13}, {14, 16}, {17, 19},
    {20, 22}, {23, 26}, {27, 30}, {31, 35}, {36, 41}, {42, 48}, {49, 55}, {56, 63}};

const int16_t QZ_BRV_AMREFR_ssnr_seg_len[kEvadBands] = {16384, 16384, 16384, 16384, 16384, 16384,
                                                        10923, 10923, 10923, 8192,  8192,  6554,
                                                        5461,  4681,  4681,  4096};

const int16_t QZ_BRV_AMREFR_hangover_table[4] = {17, 7, 0, 0};
const int32_t QZ_BRV_AMREFR_burst_thr_tbl[4] = {1280, 1920, 11520, 11520};

namespace {

constexpr int16_t MinDis(int d) {
  return d == 0 ? 0 : (d == 1 ? 32767 : static_cast<int16_t>((32768 + d / 2) / d));
}

}  // namespace

#define EVAD_8(b)                                                                       \
  MinDis(b), MinDis(b + 1), MinDis(b + 2), MinDis(b + 3), MinDis(b + 4), MinDis(b + 5), \
      MinDis(b + 6), MinDis(b + 7)
const int16_t QZ_BRV_AMREFR_g_sLpdMinDisTab[64] = {EVAD_8(0),  EVAD_8(8),  EVAD_8(16), EVAD_8(24),
                                                   EVAD_8(32), EVAD_8(40), EVAD_8(48), EVAD_8(56)};
#undef EVAD_8

namespace {

constexpr Word16 kGateLevel = 7405;  // entry 48 of the level-step table
constexpr Word32 kTsdThrStart = 1409024;
constexpr Word32 kTsdThrMin = 1310720;
constexpr Word32 kTsdThrMax = 1441792;

// v * w for a Q15 twiddle: the high half times w doubled, the unsigned low half rounded.
inline uint32_t TwMul(Word32 v, Word16 w) {
  const int32_t vh = v >> 16;
  const int32_t vl = static_cast<int32_t>(static_cast<uint32_t>(v) & 0xFFFF);
  return static_cast<uint32_t>(vh * w) * 2u + static_cast<uint32_t>((vl * w + 0x4000) >> 15);
}

}  // namespace

void amrnb::EvadLoad(const int16_t* vad, EvadState* st) {
  std::memcpy(st, vad + kVad1Words, sizeof(*st));
}

void amrnb::EvadStore(int16_t* vad, const EvadState& st) {
  std::memcpy(vad + kVad1Words, &st, sizeof(st));
}

void QZ_BRV_AMREFR_evad_reset(int16_t* vad) {
  QZ_BRV_AMREFR_vad1_reset(amrnb::Vad1Of(vad));
  EvadState st;
  std::memset(&st, 0, sizeof(st));
  st.firstFrame = 1;
  st.speechLevel = 300;
  st.noiseLevel = 300;
  st.startHang = 50;
  st.tsdThr = kTsdThrStart;
  st.speechStart = 500;
  st.ltSnr = 768;
  st.speechLog = 2764;
  st.noiseLog = 2509;
  amrnb::EvadStore(vad, st);
}

void QZ_BRV_AMREFR_amr_evad_reset(int16_t* vad) { QZ_BRV_AMREFR_evad_reset(vad); }

void QZ_BRV_AMREFR_amr_evad_tone_detection(Word16* side, Word32 t0, Word32 t1) {
  if (amrnb::Vad1ToneAtLag(t0, t1)) side[amrnb::kSideToneAcc] |= 2;
}

void QZ_BRV_AMREFR_evad_param_update(int16_t* vad, const Word16* side) {
  amrnb::Vad1State* v = amrnb::Vad1Of(vad);
  // Pitch: the frame's two lags, counted as option 1 counts them.
  QZ_BRV_AMREFR_amr_vad_pitch_detection(v, &side[amrnb::kSideLag0]);
  // Tone history, in the order of the lag computations of the previous frame.
  QZ_BRV_AMREFR_amr_vad_tone_detection_update(v, side[amrnb::kSideOneLag]);
  if (side[amrnb::kSideTone0] == 1) v->tone |= 0x4000;
  if (side[amrnb::kSideOneLag] == 0) {
    QZ_BRV_AMREFR_amr_vad_tone_detection_update(v, 0);
    if (side[amrnb::kSideTone1] != 0) v->tone |= 0x4000;
  }
  v->best_corr_hp = side[amrnb::kSideHpMax];
}

void amrnb::EvadStartFrame(int16_t* vad, const Word16* side) {
  EvadState st;
  EvadLoad(vad, &st);
  if (st.firstFrame == 0) QZ_BRV_AMREFR_evad_param_update(vad, side);
  if (st.firstFrame == 1) {
    st.firstFrame = 0;
    EvadStore(vad, st);
  }
}

// ---- Logarithms ---------------------------------------------------------------------------------

Word16 QZ_BRV_AMREFR_evad_Log10(Word32 x) {
  if (x <= 1) return 0;
  Word16 e, f;
  Log2(x, &e, &f);
  const Word16 n = e == 0 ? 0 : norm_s(e);
  const Word16 t = saturate((static_cast<Word32>(e) << n) + (f >> (15 - n)));
  const Word16 r = extract_h(L_add(L_mult(t, 9864), 0x8000));
  return n >= 10 ? shr(r, static_cast<Word16>(n - 10)) : shl(r, static_cast<Word16>(10 - n));
}

// ---- Spectrum -------------------------------------------------------------------------------------

void QZ_BRV_AMREFR_LPD_DSP_fft16x32(const Word16* w, int n, const Word32* in, Word32* out) {
  // Work on unsigned words: the sums and differences wrap as 32-bit arithmetic does.
  uint32_t x[2 * 256];
  for (int i = 0; i < 2 * n; i++) x[i] = static_cast<uint32_t>(in[i]);
  int tw = 0;
  int len = n;
  for (; len > 4; len >>= 2) {
    const int q = len / 4;
    for (int k = 0; k < q; k++) {
      const Word16* c = &w[tw + 6 * k];  // sin, cos of the three twiddle angles
      for (int b = 0; b < n; b += len) {
        uint32_t* p0 = &x[2 * (b + k)];
        uint32_t* p1 = p0 + 2 * q;
        uint32_t* p2 = p1 + 2 * q;
        uint32_t* p3 = p2 + 2 * q;
        const uint32_t s02r = p0[0] + p2[0], s02i = p0[1] + p2[1];
        const uint32_t d02r = p0[0] - p2[0], d02i = p0[1] - p2[1];
        const uint32_t s13r = p1[0] + p3[0], s13i = p1[1] + p3[1];
        const uint32_t d13r = p1[0] - p3[0], d13i = p1[1] - p3[1];
        // Outputs 0, 2, 1, 3 of the butterfly, the last three times W^2k, W^k, W^3k.
        const uint32_t y[4][2] = {{s02r + s13r, s02i + s13i},
                                  {s02r - s13r, s02i - s13i},
                                  {d02r + d13i, d02i - d13r},
                                  {d02r - d13i, d02i + d13r}};
        p0[0] = y[0][0];
        p0[1] = y[0][1];
        uint32_t* dst[3] = {p1, p2, p3};
        const int angle[3] = {1, 0, 2};  // W^2k, W^k, W^3k
        for (int m = 0; m < 3; m++) {
          const Word16 sn = c[2 * angle[m]], cs = c[2 * angle[m] + 1];
          const Word32 re = static_cast<Word32>(y[m + 1][0]);
          const Word32 im = static_cast<Word32>(y[m + 1][1]);
          dst[m][0] = TwMul(re, cs) + TwMul(im, sn);
          dst[m][1] = TwMul(im, cs) - TwMul(re, sn);
        }
      }
    }
    tw += 6 * q;
  }
  if (len == 2) {
    for (int b = 0; b < n; b += 2) {
      uint32_t* p0 = &x[2 * b];
      const uint32_t r0 = p0[0], i0 = p0[1];
      p0[0] = r0 + p0[2];
      p0[1] = i0 + p0[3];
      p0[2] = r0 - p0[2];
      p0[3] = i0 - p0[3];
    }
  } else {
    for (int b = 0; b < n; b += 4) {
      uint32_t* p = &x[2 * b];
      const uint32_t s02r = p[0] + p[4], s02i = p[1] + p[5];
      const uint32_t d02r = p[0] - p[4], d02i = p[1] - p[5];
      const uint32_t s13r = p[2] + p[6], s13i = p[3] + p[7];
      const uint32_t d13r = p[2] - p[6], d13i = p[3] - p[7];
      p[0] = s02r + s13r;
      p[1] = s02i + s13i;
      p[2] = s02r - s13r;
      p[3] = s02i - s13i;
      p[4] = d02r + d13i;
      p[5] = d02i - d13r;
      p[6] = d02r - d13i;
      p[7] = d02i + d13r;
    }
  }
  // Natural order through the bit-reversed index.
  int bits = 0;
  while ((1 << bits) < n) bits++;
  for (int i = 0; i < n; i++) {
    int r = 0;
    for (int b = 0; b < bits; b++) r |= ((i >> b) & 1) << (bits - 1 - b);
    out[2 * r] = static_cast<Word32>(x[2 * i]);
    out[2 * r + 1] = static_cast<Word32>(x[2 * i + 1]);
  }
}

void QZ_BRV_AMREFR_evad_preproc(const Word16 x[], Word32 P[], EvadState* st) {
  Word16 b[128];
  std::memcpy(b, st->preHist, sizeof(st->preHist));
  Word16 prev = st->lastSample;
  for (int i = 0; i < kEvadHalf; i++) {
    b[48 + i] = add(x[i], mult(prev, -26214));
    prev = x[i];
  }
  st->lastSample = x[kEvadHalf - 1];
  std::memcpy(st->preHist, &b[80], sizeof(st->preHist));
  Word16 m = 0;
  for (int i = 0; i < 128; i++) {
    b[i] = mult(b[i], QZ_BRV_AMREFR_window_preproc[i]);
    const Word16 a = abs_s(b[i]);
    if (a > m) m = a;
  }
  const Word16 s = m == 0 ? 0 : norm_l(static_cast<Word32>(m));
  const Word16 shift = static_cast<Word16>(s - 7);
  Word32 in[256], out[256];
  for (int i = 0; i < 128; i++) {
    in[2 * i] = L_shl(static_cast<Word32>(b[i]), shift);
    in[2 * i + 1] = 0;
  }
  QZ_BRV_AMREFR_LPD_DSP_fft16x32(QZ_BRV_AMREFR_g_sLpdFft128Coef, 128, in, out);
  for (int k = 0; k < kEvadBins; k++) {
    const Word16 re = extract_h(out[2 * k]), im = extract_h(out[2 * k + 1]);
    P[k] = L_add(L_mult(re, re), L_mult(im, im));
  }
  st->specExp = static_cast<Word16>(s - 16);
}

// ---- Sub-band SNR detector -------------------------------------------------------------------

namespace {

void QZ_BRV_AMREFR_parametersCommon_rms(const Word16 x[], EvadState* st) {
  // The energy saturates: near full scale a wrapping sum would turn negative and read as
  // silence.
  Word32 e = 0;
  for (int i = 0; i < kEvadHalf; i++) e = L_add(e, Mpy_31_16(L_mult(x[i], x[i]), 410));
  Word16 exp;
  Word32 r = QZ_BRV_AMREFR_sqrt_l_exp(e, &exp);
  r = L_shr(r, static_cast<Word16>(norm_l(e) >> 1));
  r = L_add(r, Mpy_31_16(r, 13565));
  const Word16 rms = extract_h(L_add(r, 0x8000));
  st->rms = rms == 0 ? 1 : rms;
}

Word16 QZ_BRV_AMREFR_parametersVAD_sineWave(const EvadState* st) {
  Word32 mxAll = 0;
  for (int b = 0; b < kEvadBands; b++) mxAll = st->bandE[b] > mxAll ? st->bandE[b] : mxAll;
  Word16 n = norm_l(mxAll);
  if (n < 0) n = 0;
  const Word16 sh = static_cast<Word16>(n - 4);
  if (sh > 30) return 0;
  uint32_t sum = 0;
  Word32 mx = 0;
  for (int b = 2; b < kEvadBands; b++) {
    sum += static_cast<uint32_t>(L_shl(st->bandE[b], sh));
    if (st->bandE[b] > mx) mx = st->bandE[b];
  }
  if (L_shr(static_cast<Word32>(sum), sh) < 1) return 0;
  const Word32 d = static_cast<Word32>(QZ_BRV_AMREFR_evad_Log10(L_shl(mx, n))) -
                   QZ_BRV_AMREFR_evad_Log10(static_cast<Word32>(sum));
  return saturate(d) > 1024 ? 1 : 0;
}

Word32 QZ_BRV_AMREFR_parametersVAD_ssnr(EvadState* st, const Word32 P[], Word32* snrTotal) {
  const Word16 alpha = st->halfCount == 1 ? 32767 : (st->ltSnr > 1792 ? 24575 : 18022);
  for (int b = 0; b < kEvadBands; b++) {
    uint32_t e = 0;
    for (int k = QZ_BRV_AMREFR_ch_tbl[b][0]; k <= QZ_BRV_AMREFR_ch_tbl[b][1]; k++) {
      e += static_cast<uint32_t>(Mpy_31_16(P[k], QZ_BRV_AMREFR_ssnr_seg_len[b]));
    }
    const Word32 eb = L_shr(static_cast<Word32>(e), st->specExp);
    const Word32 v =
        L_add(Mpy_31_16(st->bandE[b], static_cast<Word16>(32767 - alpha)), Mpy_31_16(eb, alpha));
    st->bandE[b] = v < 1 ? 1 : v;
  }
  if (st->halfCount <= 30) std::memcpy(st->bgE, st->bandE, sizeof(st->bgE));
  uint32_t sum = 0, total = 0;
  for (int b = 0; b < kEvadBands; b++) {
    const Word16 d = saturate(static_cast<Word32>(QZ_BRV_AMREFR_evad_Log10(st->bandE[b])) -
                              QZ_BRV_AMREFR_evad_Log10(st->bgE[b]));
    const Word16 snr = mult(d, 20480);
    const Word16 h = extract_h(L_shl(L_mult(snr, snr), 11));
    const Word16 c = (b >= 2 && b <= 12) ? 512 : 1311;
    const Word16 w = extract_h(L_shl(L_mult(h, c), 7));
    Word16 term = extract_h(L_mult(w, snr));
    if (term < 0) term = 0;
    sum += static_cast<uint32_t>(term);
    total += static_cast<uint32_t>(static_cast<int32_t>(snr));
  }
  *snrTotal = static_cast<Word32>(total);
  return static_cast<Word32>(sum);
}

void QZ_BRV_AMREFR_parametersVAD_lsnr(EvadState* st, Word32 total) {
  const Word32 high = st->ltSnr > 767 ? 9600 : 5120;
  const Word32 low = st->ltSnr > 767 ? 3200 : 2560;
  if (total > high && st->halfCount >= 101) {
    if (st->speechStart > 0) {
      st->speechStart--;
      st->speechLevel = extract_h(L_add(L_mult(st->speechLevel, 32111), L_mult(st->rms, 655)));
    } else {
      st->speechLevel = extract_h(L_add(L_mult(st->speechLevel, 32734), L_mult(st->rms, 33)));
    }
    st->speechLog = QZ_BRV_AMREFR_evad_Log10(st->speechLevel);
    st->ltSnr = st->speechLog - st->noiseLog;
  } else if (total < low) {
    if (st->halfCount <= 4) {
      static const Word16 kMean[4] = {32767, 16384, 10922, 8192};
      const Word16 a = kMean[st->halfCount - 1];
      st->noiseLevel = extract_h(
          L_add(L_mult(st->rms, a), L_mult(st->noiseLevel, static_cast<Word16>(32767 - a))));
    } else {
      st->noiseLevel = extract_h(L_add(L_mult(st->noiseLevel, 32734), L_mult(st->rms, 33)));
    }
    st->noiseLog = QZ_BRV_AMREFR_evad_Log10(st->noiseLevel);
  }
}

Word16 QZ_BRV_AMREFR_parametersVAD_spdev(EvadState* st) {
  Word16 dev = 0;
  for (int b = 0; b < kEvadBands; b++) {
    const Word16 l = QZ_BRV_AMREFR_evad_Log10(st->bandE[b]);
    if (st->halfCount == 1) {
      st->logAvg[b] = l;
    } else {
      dev = add(dev, abs_s(sub(st->logAvg[b], l)));
    }
    st->logAvg[b] = extract_h(L_add(L_add(L_mult(st->logAvg[b], 26214), L_mult(l, 6553)), 0x8000));
  }
  return dev;
}

Word16 QZ_BRV_AMREFR_parametersVAD_bcgUpdate(EvadState* st, Word32 S, Word16 D, const Word32 P[],
                                             Word16 sine) {
  const Word16 k = st->ltSnr > 768 ? 1 : 3;
  if (S >= 3201) {
    st->highRun = add(st->highRun, 1);
  } else if (S > 960) {
    st->highRun = 0;
  } else {
    st->highRun = 0;
    st->lowRun = add(st->lowRun, 1);
  }
  if (S > 960 && st->lowRun >= k) st->lowRun = k;
  if (st->highRun >= 10) st->lowRun = 0;
  Word16 flag;
  if (st->lowRun > k) {
    flag = 1;
  } else if (sine == 0 && st->halfCount < 5) {
    flag = 1;
  } else {
    flag = 0;
    if (D <= 10239 && sine == 0) {
      st->statCount = add(st->statCount, 1);
      QZ_BRV_AMREFR_parametersVAD_NoUpdate(st, P);
    }
  }
  if (st->statCount == 30) {
    if (st->peakCount < 10) {
      flag = 1;
    } else {
      st->statCount = 0;
      st->peakCount = 0;
    }
  } else if (st->statCount > 30) {
    flag = 1;
  }
  if (st->statCount == st->prevStatCount) {
    st->unchangedCount = add(st->unchangedCount, 1);
    if (st->halfCount >= 51) {
      st->statCount = 0;
      st->peakCount = 0;
    }
  } else {
    st->unchangedCount = 0;
    st->prevStatCount = st->statCount;
  }
  if (st->halfCount <= 50) {
    QZ_BRV_AMREFR_parametersVAD_NoUpdate(st, P);
    if (st->halfCount == 30 && st->peakCount >= 10) {
      for (int b = 0; b < kEvadBands; b++) st->bgE[b] = 1;
      st->peakCount = 0;
      st->noiseLevel = 10;
      st->noiseLog = 1024;
    }
  }
  return flag;
}

}  // namespace

void QZ_BRV_AMREFR_parametersVAD_NoUpdate(EvadState* st, const Word32 P[]) {
  Word32 sharp[3] = {0, 0, 0};
  Word16 bin[3] = {0, 0, 0};
  for (int k = 4; k <= 51; k++) {
    if (!(P[k] > P[k - 1] && P[k] > P[k + 1])) continue;
    const Word32 s =
        static_cast<Word32>(4u * static_cast<uint32_t>(P[k]) - static_cast<uint32_t>(P[k - 1]) -
                            static_cast<uint32_t>(P[k + 1]) - static_cast<uint32_t>(P[k - 2]) -
                            static_cast<uint32_t>(P[k + 2]));
    int place = 3;
    while (place > 0 && s > sharp[place - 1]) place--;
    if (place == 3) continue;
    for (int j = 2; j > place; j--) {
      sharp[j] = sharp[j - 1];
      bin[j] = bin[j - 1];
    }
    sharp[place] = s;
    bin[place] = static_cast<Word16>(k);
  }
  const Word16 d1 = abs_s(sub(bin[0], st->prevPeakBin));
  const Word16 d2 = abs_s(sub(bin[1], st->prevPeakBin));
  const Word16 d3 = abs_s(sub(bin[2], st->prevPeakBin));
  st->prevPeakBin = bin[0];
  Word16 d = d1;
  if (d2 < d1 && d2 < d3) {
    d = d2;
  } else if (d3 < d2 && d3 < d1) {
    d = d3;
  }
  if (d <= 2) st->peakCount = add(st->peakCount, 1);
}

Word16 QZ_BRV_AMREFR_evad_sad_proc(const Word16 x[], EvadState* st, const Word32 P[]) {
  st->halfCount++;
  QZ_BRV_AMREFR_parametersCommon_rms(x, st);
  const Word16 sine = QZ_BRV_AMREFR_parametersVAD_sineWave(st);
  Word32 total;
  const Word32 S = QZ_BRV_AMREFR_parametersVAD_ssnr(st, P, &total);
  int cls;
  Word32 thr;
  if (st->ltSnr > 1792) {
    cls = 3;
    thr = 0;
  } else if (st->ltSnr > 1280) {
    cls = 2;
    thr = 1152;
  } else if (st->ltSnr > 768) {
    cls = 1;
    thr = 704;
  } else {
    cls = 0;
    thr = 1472;
  }
  Word16 dec;
  if (S > thr) {
    dec = 1;
  } else if (st->sadHang > 0) {
    st->sadHang--;
    dec = 1;
  } else if (st->startHang > 0) {
    st->startHang--;
    dec = 1;
  } else {
    dec = 0;
  }
  if (st->burstCount >= 6) {
    st->sadHang = QZ_BRV_AMREFR_hangover_table[cls];
  } else if (cls == 0) {
    if (st->burstCount == 5 && st->sadHang <= 4) st->sadHang = 5;
    if (st->burstCount == 4 && st->sadHang <= 2) st->sadHang = 3;
  }
  st->burstCount = S > QZ_BRV_AMREFR_burst_thr_tbl[cls] ? add(st->burstCount, 1) : 0;
  QZ_BRV_AMREFR_parametersVAD_lsnr(st, total);
  const Word16 D = QZ_BRV_AMREFR_parametersVAD_spdev(st);
  const Word16 flag = QZ_BRV_AMREFR_parametersVAD_bcgUpdate(st, S, D, P, sine);
  if (flag == 1 && st->halfCount >= 31) {
    for (int b = 0; b < kEvadBands; b++) {
      const Word32 v = L_add(Mpy_31_16(st->bgE[b], 29490), Mpy_31_16(st->bandE[b], 3277));
      st->bgE[b] = v < 1 ? 1 : v;
    }
  } else if (flag == 0) {
    for (int b = 0; b < kEvadBands; b++) {
      if (st->bandE[b] < st->bgE[b])
        st->bgE[b] = L_add(Mpy_31_16(st->bgE[b], 32439), Mpy_31_16(st->bandE[b], 328));
    }
  }
  if (QZ_BRV_AMREFR_evad_Log10(st->rms) < 1740) dec = 0;
  return dec;
}

// ---- Tonal-stability detector ------------------------------------------------------------------

int amrnb::EvadValleys(const Word16 L[kEvadBins], Word16 valleys[kEvadBins]) {
  int n = 0;
  if (L[0] < L[1]) valleys[n++] = 0;
  for (int i = 1; i <= 61; i++) {
    if (L[i] < L[i - 1] && L[i] < L[i + 1]) valleys[n++] = static_cast<Word16>(i);
  }
  if (L[63] < L[62]) valleys[n++] = 63;
  return n;
}

namespace {

// 32768 t^2 / (o u) for o, u >= 1, in 16-bit mantissas.
Word16 SegmentCorrelation(Word32 t, Word32 o, Word32 u) {
  const Word16 eo = static_cast<Word16>(norm_l(o) - 16);
  const Word16 o1 = static_cast<Word16>(L_shl(o, eo));
  const Word16 eu = static_cast<Word16>(norm_l(u) - 16);
  const Word16 u1 = static_cast<Word16>(L_shl(u, eu));
  const Word16 q = static_cast<Word16>(eo + eu - 1);
  const Word16 t1 = static_cast<Word16>(L_shl(t, static_cast<Word16>(q >> 1)));
  const Word16 t2 = static_cast<Word16>(L_shl(t, static_cast<Word16>(q - (q >> 1))));
  const Word32 p = L_mult(o1, u1);
  const Word16 np = norm_l(p);
  const Word16 p1 = static_cast<Word16>(L_shl(p, static_cast<Word16>(np - 16)));
  const Word32 g = L_mult(t1, t2);
  const Word16 ng = norm_l(g);
  const Word16 g1 = static_cast<Word16>(L_shl(g, static_cast<Word16>(ng - 16)));
  // 2^29 / p1 (p1 normalised, so the quotient has 16 bits): the restoring division's floor.
  Word32 rec = p1 > 0 ? (static_cast<Word32>(1) << 29) / p1 : 32767;
  if (rec > 32767) rec = 32767;
  const Word32 v = L_shr(g1 * rec, static_cast<Word16>(13 - np + ng));
  return saturate(v);
}

}  // namespace

Word16 QZ_BRV_AMREFR_evad_TonalStabDet(EvadState* st, const Word32 P[]) {
  Word16 L[kEvadBins];
  for (int k = 0; k < kEvadBins; k++) {
    Word16 e, f;
    Log2(L_add(P[k], st->prevP[k]), &e, &f);
    L[k] = static_cast<Word16>(e * 1024 + (f >> 5));
    st->prevP[k] = P[k];
  }
  Word16 valleys[kEvadBins];
  const int nv = amrnb::EvadValleys(L, valleys);
  Word16 r[kEvadBins] = {}, c[kEvadBins] = {};
  for (int v = 0; v + 1 < nv; v++) {
    const int a = valleys[v], b = valleys[v + 1];
    const Word32 s = (L[b] - L[a]) * static_cast<Word32>(QZ_BRV_AMREFR_g_sLpdMinDisTab[b - a]);
    const Word16 n = norm_l(s);
    const Word16 m = static_cast<Word16>(L_shl(s, static_cast<Word16>(n - 16)));
    Word32 t = 0, o = 1, u = 1;
    for (int k = a; k < b; k++) {
      const Word32 prod = (k - a) * static_cast<Word32>(m);
      const Word32 step = n >= 1 ? prod >> (n - 1) : prod << (1 - n);
      const Word32 line = L[a] + step;
      r[k] = static_cast<Word16>((L[k] - line) >> 3);
      t = L_add(t, r[k] * st->refRes[k]);
      o = L_add(o, r[k] * r[k]);
      u = L_add(u, st->refRes[k] * st->refRes[k]);
    }
    const Word16 cv = SegmentCorrelation(t, o, u);
    for (int k = a; k < b; k++) c[k] = cv;
  }
  Word32 S = 0;
  bool strong = false;
  if (st->tsdStarted) {
    Word16 mx = 0;
    uint32_t sum = 0;
    for (int k = 0; k < kEvadBins; k++) {
      st->smCorr[k] = static_cast<Word16>(L_add(st->smCorr[k] * 29491, c[k] * 3276) >> 15);
      sum += static_cast<uint32_t>(static_cast<int32_t>(st->smCorr[k]));
      if (st->smCorr[k] > mx) mx = st->smCorr[k];
    }
    S = static_cast<Word32>(sum);
    std::memmove(&st->tonal[1], &st->tonal[0], kEvadFlags - 1);
    st->tonal[0] = mx >= 28837 ? 1 : 0;
    strong = mx > 31130;
  }
  st->tsdThr = S > kTsdThrStart ? st->tsdThr - 3277 : st->tsdThr + 3277;
  if (st->tsdThr < kTsdThrMin) st->tsdThr = kTsdThrMin;
  if (st->tsdThr > kTsdThrMax) st->tsdThr = kTsdThrMax;
  Word16 result = 0;
  bool hangoverPart = true;
  if (strong || S > st->tsdThr) {
    st->tsdCount = add(st->tsdCount, 1);
    if (st->tsdCount > 15) {
      if (!st->longTonal) st->tsdHang = 10;
      result = 1;
      if (st->tsdCount >= 61) {
        st->longTonal = 1;
        st->tsdHang = 50;
      }
      hangoverPart = false;
    }
  } else {
    st->tsdCount = 0;
  }
  if (hangoverPart) {
    if (st->tsdHang > 0) {
      st->tsdHang--;
      result = 1;
    } else {
      result = 0;
      st->longTonal = 0;
    }
  }
  std::memcpy(st->refRes, r, sizeof(r));
  int zeros = 0;
  for (int i = 0; i < kEvadFlags; i++) zeros += st->tonal[i] == 0;
  if (zeros < 4) result = 1;
  st->tsdStarted = 1;
  return result;
}

// ---- Energy gate and the frame ----------------------------------------------------------------

Word16 QZ_BRV_AMREFR_evad_frame_level(const Word16 x[]) {
  uint32_t e = 0;
  for (int i = 0; i < amrnb::kFrame; i++) {
    e += static_cast<uint32_t>(Mpy_31_16(static_cast<Word32>(x[i]) * x[i], 205));
  }
  Word16 exp, frac;
  Log2(static_cast<Word32>(e), &exp, &frac);
  const Word16 level = static_cast<Word16>(L_add(exp * 617, (frac * 617) >> 15));
  return level < 0 ? 0 : level;
}

Word16 QZ_BRV_AMREFR_evad_energy_gate(const Word16 x[]) {
  return QZ_BRV_AMREFR_evad_frame_level(x) >= kGateLevel ? 1 : 0;
}

Word16 amrnb::EvadDetectors(int16_t* vad, const Word16 speech[], Word16 vadType) {
  Word16 x[kFrame];
  for (int i = 0; i < kFrame; i++) x[i] = shl(speech[i], 1);
  if (vadType == 6) return QZ_BRV_AMREFR_evad_energy_gate(x);
  EvadState st;
  EvadLoad(vad, &st);
  const bool sad = vadType == 4 || vadType == 5;
  const bool tsd = vadType == 3 || vadType == 5;
  Word16 decision = 0;
  for (int half = 0; half < 2; half++) {
    const Word16* xh = &x[half * kEvadHalf];
    Word32 P[kEvadBins];
    QZ_BRV_AMREFR_evad_preproc(xh, P, &st);
    if (sad) decision |= QZ_BRV_AMREFR_evad_sad_proc(xh, &st, P);
    if (tsd) decision |= QZ_BRV_AMREFR_evad_TonalStabDet(&st, P);
  }
  EvadStore(vad, st);
  return decision;
}

Word16 QZ_BRV_AMREFR_EVAD_proc(int16_t* vad, const Word16 speech[], const Word16* side,
                               Word16 vadType) {
  amrnb::EvadStartFrame(vad, side);
  const Word16 vad1 = QZ_BRV_AMREFR_amr_vad1(amrnb::Vad1Of(vad), speech);
  const Word16 own = amrnb::EvadDetectors(vad, speech, vadType);
  return vadType == 6 ? own : static_cast<Word16>(vad1 | own);
}

Word16 amrnb::EvadFrame(EncoderState* st, const Word16 speech[]) {
  Word16* side = st->vadSide;
  // The tone flags of the previous frame's lag computations.
  const Word16 acc = side[kSideToneAcc];
  if (side[kSideOneLag] == 1) {
    side[kSideTone0] = static_cast<Word16>((acc >> 1) & 1);
    side[kSideTone1] = 0;
  } else {
    side[kSideTone0] = static_cast<Word16>(acc & 1);
    side[kSideTone1] = static_cast<Word16>((acc >> 1) & 1);
  }
  side[kSideToneAcc] = 0;
  return QZ_BRV_AMREFR_EVAD_proc(st->vad, speech, side, st->vad[0]);
}

void amrnb::EvadTakeLags(EncoderState* st, const Word16 T_op[2]) {
  st->vadSide[kSideLag0] = T_op[0];
  st->vadSide[kSideLag1] = T_op[1];
}
