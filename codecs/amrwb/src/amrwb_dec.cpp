// The decoder's frame: parameter unpacking, the decoder homing test, the choice between
// speech and comfort noise, concealment of bad and lost frames, the excitation of the four
// subframes and their synthesis; and the entry that maps the plug-in's frame classes onto it.
#include "amrwb_dsp.h"
#include "amrwb_op.h"
#include "amrwb_tables.h"

namespace amrwb {
namespace {

constexpr int kM = 16;
constexpr int kM16k = 20;
constexpr int kSubfr = 64;
constexpr int kFrame = 256;
constexpr int kPastExc = 248;  // the longest lag (231) plus the interpolation span (17)
constexpr int kPitMin = 34;
constexpr Word16 kHomingSample = 0x0008;
constexpr Word16 kSpeech = 0;

// Decoder homing frames of the nine modes, as parameters in the frame layout.
constexpr int16_t kDhf0[18] = {0, 49,   131, 84, 5,    50, 29, 2015, 8,
                               0, 2061, 8,   1,  3560, 8,  0,  2981, 8};
constexpr int16_t kDhf1[32] = {0, 49, 131, 55, 49, 38, 26, 29, 29, 3, 15, 7, 15, 8, 16, 13,
                               7, 17, 16,  8,  0,  16, 20, 16, 27, 8, 23, 0, 27, 0, 27, 8};
constexpr int16_t kDhf2[36] = {0,   49,  131, 55,  49, 38,  26,  29,  58,  1,   7,   63,
                               127, 15,  70,  37,  1,  209, 210, 224, 96,  31,  7,   1,
                               256, 260, 271, 443, 31, 47,  0,   400, 238, 436, 347, 31};
constexpr int16_t kDhf3[36] = {0,    49,   131, 55,  49, 38,   26,   29,   58,   1,   3847, 3845,
                               63,   127,  70,  34,  0,  3128, 4517, 192,  96,   0,   2,    1,
                               4160, 8036, 267, 443, 31, 46,   0,    3840, 7091, 432, 395,  31};
constexpr int16_t kDhf4[36] = {0,    49,   131,  55,   49, 38,   26,   29,  58,   1,   3847, 3845,
                               3847, 3843, 70,   31,   0,  3648, 4764, 824, 2864, 0,   6,    1,
                               4160, 5220, 4319, 7131, 31, 47,   0,    112, 3764, 219, 211,  31};
constexpr int16_t kDhf5[52] = {0, 49, 131, 55,   49,   38,    26,    29, 58, 1, 3,
                               2, 3,  2,   7223, 703,  7223,  703,   70, 0,  1, 3,
                               2, 2,  3,   9475, 9483, 3090,  8737,  0,  0,  1, 0,
                               0, 2,  0,   4112, 4400, 8415,  14047, 31, 38, 0, 2,
                               1, 3,  1,   91,   426,  13545, 12955, 0};
constexpr int16_t kDhf6[52] = {0,   49, 131, 55,  49,  38,    26,    29, 58, 1, 161,
                               759, 3,  2,   127, 516, 6167,  447,   70, 11, 1, 264,
                               641, 2,  3,   123, 562, 8347,  4354,  0,  1,  1, 264,
                               408, 3,  0,   256, 308, 9487,  14047, 31, 46, 0, 320,
                               885, 2,  2,   464, 439, 11347, 12739, 0};
constexpr int16_t kDhf7[52] = {0,    49,   131,  55,   49,   38,   26,   29, 58, 1, 1154,
                               1729, 1154, 1761, 447,  1519, 959,  495,  70, 27, 1, 1800,
                               1253, 665,  1960, 546,  164,  1043, 335,  0,  28, 1, 580,
                               196,  1187, 383,  1031, 1052, 359,  1531, 31, 45, 1, 1024,
                               893,  1272, 1920, 101,  876,  203,  1119, 31};
constexpr int16_t kDhf8[56] = {0,    49,   131,  55,   49,   38,   26, 29, 58, 1, 1729, 1154,
                               1761, 1154, 1519, 959,  495,  447,  70, 3,  42, 1, 580,  1436,
                               1362, 1250, 901,  714,  24,   45,   0,  0,  0,  1, 68,   708,
                               1212, 383,  1048, 1611, 1756, 1467, 31, 1,  23, 0, 1536, 1460,
                               861,  1554, 410,  1368, 1008, 594,  31, 0};

// The LTP filter of the adaptive vector, on the unfiltered samples.
void LtpLowPass(Word16* x) {
  Word16 y[kSubfr];
  for (int i = 0; i < kSubfr; ++i) {
    y[i] = round_h(L_mac(L_mac(L_mult(5898, x[i - 1]), 20972, x[i]), 5898, x[i + 1]));
  }
  for (int i = 0; i < kSubfr; ++i) x[i] = y[i];
}

// Pitch lag of a subframe from its index; absolute indices also set *t0_min.
void DecodeLag(Word16 index, Word16 mode, bool absolute, Word16* t0_min, Word16* T0, Word16* frac) {
  if (absolute) {
    if (mode <= 1) {
      if (index < 116) {
        *T0 = static_cast<Word16>(kPitMin + index / 2);
        *frac = static_cast<Word16>(2 * (index - 2 * (*T0 - kPitMin)));
      } else {
        *T0 = static_cast<Word16>(index - 24);
        *frac = 0;
      }
    } else if (index < 376) {
      *T0 = static_cast<Word16>(kPitMin + index / 4);
      *frac = static_cast<Word16>(index - 4 * (*T0 - kPitMin));
    } else if (index < 440) {
      *T0 = static_cast<Word16>(128 + (index - 376) / 2);
      *frac = static_cast<Word16>(2 * ((index - 376) - 2 * (*T0 - 128)));
    } else {
      *T0 = static_cast<Word16>(index - 280);
      *frac = 0;
    }
    Word16 t0_max;
    QZ_BRV_AMRWB_pitch_range(*T0, t0_min, &t0_max);
  } else if (mode <= 1) {
    *T0 = static_cast<Word16>(*t0_min + index / 2);
    *frac = static_cast<Word16>(2 * (index - 2 * (*T0 - *t0_min)));
  } else {
    *T0 = static_cast<Word16>(*t0_min + index / 4);
    *frac = static_cast<Word16>(index - 4 * (*T0 - *t0_min));
  }
}

// The high-band ISFs of subframe k, between the frame's old and new ISFs.
void InterpolateIsf(const Word16* isf_old, const Word16* isf, int k, Word16* HfIsf) {
  const Word16 f = QZ_BRV_AMRWB_interpol_frac[k];
  for (int i = 0; i < kM; ++i) {
    HfIsf[i] = round_h(L_mac(L_mult(isf_old[i], sub(32767, f)), isf[i], f));
  }
}

bool WholeFrameIsHoming(const Word16* prms, Word16 mode) {
  const int16_t* dhf = QZ_BRV_AMRWB_Dhf[mode];
  if (mode != 8) return QZ_BRV_AMRWB_dhf_test(prms, dhf, QZ_BRV_AMRWB_prmno[mode]) != 0;
  // The four high-band gain indices (19, 31, 43, 55) take no part.
  return QZ_BRV_AMRWB_dhf_test(prms, dhf, 19) != 0 &&
         QZ_BRV_AMRWB_dhf_test(prms + 20, dhf + 20, 11) != 0 &&
         QZ_BRV_AMRWB_dhf_test(prms + 32, dhf + 32, 11) != 0 &&
         QZ_BRV_AMRWB_dhf_test(prms + 44, dhf + 44, 11) != 0;
}

void Unpack(const uint8_t* input, Word16 layout, Word16* prms) {
  const uint8_t* cursor = input;
  int16_t offset = 0;
  const int16_t* w = QZ_BRV_ARM_AMRWB_pNumberBitsTbl[layout];
  for (int i = 0; i < QZ_BRV_ARM_AMRWB_NumberPrmsTbl[layout]; ++i) {
    prms[i] = static_cast<Word16>(QZ_BRV_ARM_AMRWB_amrExtractBits(&cursor, &offset, w[i]));
  }
}

// Comfort noise: one LP filter for the frame, the high band from the interpolated ISFs.
void ComfortNoiseFrame(QZ_BRV_AMRWB_DecState* st, Word16 mode, Word16 new_state, Word16 bfi,
                       const Word16* exc2_in, const Word16* isf, Word16* out) {
  Word16 isp[kM];
  Word16 Aq[kM + 1];
  QZ_BRV_AMRWB_Isf_isp(isf, isp, kM);
  QZ_BRV_AMRWB_Isp_Az(isp, Aq, kM, 1);
#ifdef AMRWB_STANDARD_CN_HIGH_BAND
  // The comfort-noise parameter mode, whose high band is that of no speech mode.
  mode = QZ_BRV_AMRWB_MODE_SID;
#endif
  Word16 exc2[kFrame];
  for (int i = 0; i < kFrame; ++i) exc2[i] = exc2_in[i];
  for (int k = 0; k < 4; ++k) {
    Word16 HfIsf[kM16k];
    InterpolateIsf(st->isfold, isf, k, HfIsf);
    QZ_BRV_AMRWB_dec_synthesis(Aq, exc2 + k * kSubfr, 0, out + 80 * k, 1, HfIsf, mode, new_state,
                               st, bfi);
  }
  QZ_BRV_AMRWB_decode_rset(st);
  for (int i = 0; i < kM; ++i) st->isfold[i] = isf[i];
  st->dtx_decSt.dtxGlobalState = new_state;
  st->prev_bfi = bfi;
}

void SpeechFrame(QZ_BRV_AMRWB_DecState* st, const Word16* prms, Word16 mode, Word16 bfi,
                 Word16 unusable, Word16* out) {
  QZ_BRV_AMRWB_DtxDecState* dtx = &st->dtx_decSt;
  dtx->since_last_vad = add(dtx->since_last_vad, 1);
  if (bfi == 0) {
    st->vad_hist = add(st->vad_hist, 1);
    if (prms[0] == 1) {
      st->vad_hist = 0;
      dtx->since_last_vad = 0;
    }
  }
  Word16 buf[kPastExc + kFrame + 1];
  for (int i = 0; i < kPastExc; ++i) buf[i] = st->old_exc[i];
  Word16* exc = buf + kPastExc;
  // ISFs, the four interpolated LP filters and the stability factor.
  Word16 isf[kM];
  int p = 1;
  if (mode == 0) {
    QZ_BRV_AMRWB_Dpisf_2s_36b(prms + p, isf, st->past_isfq, st->isfold, st->isf_buf, bfi, 1);
    p += 5;
  } else {
    QZ_BRV_AMRWB_Dpisf_2s_46b(prms + p, isf, st->past_isfq, st->isfold, st->isf_buf, bfi, 1);
    p += 7;
  }
  Word16 ispnew[kM];
  QZ_BRV_AMRWB_Isf_isp(isf, ispnew, kM);
  if (st->first_frame != 0) {
    st->first_frame = 0;
    for (int i = 0; i < kM; ++i) st->ispold[i] = ispnew[i];
  }
  Word16 Aq[4 * (kM + 1)];
  QZ_BRV_AMRWB_Int_isp(st->ispold, ispnew, Aq);
  for (int i = 0; i < kM; ++i) st->ispold[i] = ispnew[i];
  Word32 L = 0;
  for (int i = 0; i < kM - 1; ++i) {
    const Word16 d = sub(isf[i], st->isfold[i]);
    L = L_mac(L, d, d);
  }
  const Word16 t = mult(extract_h(L_shl(L, 8)), 26214);
  Word16 stab_fac = shl(sub(20480, t), 1);
  if (stab_fac < 0) stab_fac = 0;
  Word16 isf_tmp[kM];
  for (int i = 0; i < kM; ++i) {
    isf_tmp[i] = st->isfold[i];
    st->isfold[i] = isf[i];
  }
  const int n_code = mode == 0 ? 1 : (mode <= 4 ? 4 : 8);
  static constexpr Word16 kCodeBits[9] = {12, 20, 36, 44, 52, 64, 72, 88, 88};
  const Word16 level = mode == 0 ? 0 : (mode == 1 ? 1 : 2);
  Word16 t0_min = kPitMin;
  Word16 Q_new = 0;
  for (int k = 0; k < 4; ++k) {
    const int sf = k * kSubfr;
    // Pitch lag, concealed in bad frames.
    const bool absolute = k == 0 || (k == 2 && mode > 0);
    Word16 T0;
    Word16 T0_frac;
    DecodeLag(prms[p++], mode, absolute, &t0_min, &T0, &T0_frac);
    if (bfi != 0) {
      QZ_BRV_AMRWB_lagconc(st->dec_gain + 17, st->lag_hist, &T0, &st->old_T0, &st->seed3, unusable);
      T0_frac = 0;
    }
    QZ_BRV_AMRWB_Pred_lt4(exc + sf, T0, T0_frac);
    Word16 select = 0;
    if (unusable != 0) {
      select = 1;
    } else if (mode > 1) {
      select = prms[p++];
    }
    if (select == 0) LtpLowPass(exc + sf);
    // Fixed codebook.
    Word16 code[kSubfr];
    if (unusable != 0) {
      for (int i = 0; i < kSubfr; ++i) code[i] = shr(Random(&st->seed), 3);
    } else if (mode == 0) {
      QZ_BRV_AMRWB_DEC_ACELP_2t64_fx(prms[p++], code);
    } else {
      QZ_BRV_AMRWB_DEC_ACELP_4t64_fx(prms + p, kCodeBits[mode], code);
      p += n_code;
    }
    Word16 mem0 = 0;
    QZ_BRV_AMRWB_Preemph(code, st->tilt_code, &mem0);
    QZ_BRV_AMRWB_Pit_shrp(code, T0_frac > 2 ? add(T0, 1) : T0);
    // Gains.
    Word16 gain_pit;
    Word32 L_gain_code;
    QZ_BRV_AMRWB_D_gain2(prms[p++], mode <= 1 ? 6 : 7, code, &gain_pit, &L_gain_code, &bfi,
                         st->prev_bfi, st->state_bfh, unusable, st->vad_hist, st->dec_gain);
    // Scaling of the excitation.
    Word16 q = st->Qsubfr[0];
    for (int i = 1; i < 4; ++i) {
      if (st->Qsubfr[i] < q) q = st->Qsubfr[i];
    }
    if (q > 8) q = 8;
    Q_new = 0;
    Word32 Lg = L_gain_code;
    while (Lg < 0x08000000 && Q_new < q) {
      Lg = L_shl(Lg, 1);
      Q_new = add(Q_new, 1);
    }
    Word16 gain_code = round_h(Lg);
    QZ_BRV_AMRWB_Scale_sig_4(exc + sf - kPastExc, kPastExc + kSubfr, sub(Q_new, st->Q_old));
    st->Q_old = Q_new;
    if (bfi == 0) {
      for (int i = 4; i > 0; --i) st->lag_hist[i] = st->lag_hist[i - 1];
      st->lag_hist[0] = T0;
      st->old_T0 = T0;
      st->old_T0_frac = 0;
    }
    // Pitch sharpening of the low modes and the voicing.
    Word16 exc2[kSubfr];
    Word16 excp[kSubfr];
    for (int i = 0; i < kSubfr; ++i) exc2[i] = exc[sf + i];
    QZ_BRV_AMRWB_Scale_sig_3(exc2, kSubfr, -3);
    Word16 pit_sharp = 0;
    if (mode <= 1) {
      pit_sharp = shl(gain_pit, 1);
      if (pit_sharp > 16384) {
        for (int i = 0; i < kSubfr; ++i) {
          excp[i] = round_h(L_shr(L_mult(mult(exc2[i], pit_sharp), gain_pit), 1));
        }
      }
    }
    const Word16 voice_fac = QZ_BRV_AMRWB_voice_factor(exc2, -3, gain_pit, code, gain_code);
    st->tilt_code = add(shr(voice_fac, 2), 8192);
    // The excitation kept for the long-term memory, and its headroom.
    for (int i = 0; i < kSubfr; ++i) exc2[i] = exc[sf + i];
    Word16 max = 1;
    for (int i = 0; i < kSubfr; ++i) {
      exc[sf + i] =
          round_h(L_shl(L_mac(L_shl(L_mult(code[i], gain_code), 5), exc[sf + i], gain_pit), 1));
      const Word16 a = abs_s(exc[sf + i]);
      if (a > max) max = a;
    }
    for (int i = 3; i > 0; --i) st->Qsubfr[i] = st->Qsubfr[i - 1];
    st->Qsubfr[0] = sub(add(norm_s(max), Q_new), 1);
    // Phase dispersion, then the noise and pitch enhancers.
    Word16 hi;
    Word16 lo;
    L_Extract(L_gain_code, &hi, &lo);
    if (unusable != 0) {
      QZ_BRV_AMRWB_Phase_dispersion_random(hi, gain_pit, code, level, st->disp_mem);
    } else {
      QZ_BRV_AMRWB_Phase_dispersion(hi, gain_pit, code, level, st->disp_mem);
    }
    QZ_BRV_AMRWB_enhance_excitation(L_gain_code, stab_fac, voice_fac, gain_pit, Q_new, code,
                                    &st->L_gc_thres, exc2);
    if (mode <= 1 && pit_sharp > 16384) {
      for (int i = 0; i < kSubfr; ++i) excp[i] = add(excp[i], exc2[i]);
      QZ_BRV_AMRWB_agc2(exc2, excp);
      for (int i = 0; i < kSubfr; ++i) exc2[i] = excp[i];
    }
    // High band.
    Word16 HfIsf[kM16k];
    Word16 hf_index = 0;
    if (mode == 0) {
      InterpolateIsf(isf_tmp, isf, k, HfIsf);
    } else {
      for (int i = 0; i < kM16k - kM; ++i) st->mem_syn_hf[i] = 0;
      if (mode == 8) hf_index = prms[p++];
    }
    QZ_BRV_AMRWB_dec_synthesis(Aq + k * (kM + 1), exc2, Q_new, out + 80 * k, hf_index, HfIsf, mode,
                               kSpeech, st, bfi);
  }
  for (int i = 0; i < kPastExc; ++i) st->old_exc[i] = buf[kFrame + i];
  QZ_BRV_AMRWB_Scale_sig_3(exc, kFrame, negate(Q_new));
  QZ_BRV_AMRWB_dtx_dec_activity_update(dtx, isf, exc);
  dtx->dtxGlobalState = kSpeech;
  st->prev_bfi = bfi;
}

}  // namespace
}  // namespace amrwb

using namespace amrwb;

extern "C" {

const int16_t QZ_BRV_AMRWB_prmnofsf[9] = {9, 14, 15, 15, 15, 19, 19, 19, 19};
const int16_t QZ_BRV_AMRWB_prmno[10] = {18, 32, 36, 36, 36, 52, 52, 52, 56, 7};
const int16_t* const QZ_BRV_AMRWB_Dhf[10] = {kDhf0, kDhf1, kDhf2, kDhf3, kDhf4,
                                             kDhf5, kDhf6, kDhf7, kDhf8, kDhf8};

int16_t QZ_BRV_AMRWB_dhf_test(const int16_t* params, const int16_t* homing_params, int16_t n) {
  for (int i = 0; i < n; ++i) {
    if (params[i] != homing_params[i]) return 0;
  }
  return 1;
}

int16_t QZ_BRV_AMRWB_decode(QZ_BRV_AMRWB_Handle* h) {
  h->result = 0;
  if ((h->request & QZ_BRV_AMRWB_REQ_SKIP) != 0) return 0;
  auto* st = static_cast<QZ_BRV_AMRWB_DecState*>(h->state);
  auto* out = static_cast<int16_t*>(h->output);
  const auto* input = static_cast<const uint8_t*>(h->input);
  Word16 mode = static_cast<Word16>(h->request & QZ_BRV_AMRWB_REQ_MODE_MASK);
  const Word16 type = static_cast<Word16>((h->request >> QZ_BRV_AMRWB_REQ_TYPE_SHIFT) & 15);
  const bool sid = type == QZ_BRV_AMRWB_RX_SID_FIRST || type == QZ_BRV_AMRWB_RX_SID_UPDATE ||
                   type == QZ_BRV_AMRWB_RX_SID_BAD;
  const bool own_mode = type == QZ_BRV_AMRWB_RX_SPEECH_GOOD ||
                        type == QZ_BRV_AMRWB_RX_SPEECH_DEGRADED ||
                        type == QZ_BRV_AMRWB_RX_SPEECH_BAD;
  if (own_mode && mode > 8) mode = st->prev_mode;  // no caller passes this
  // Parameters: none for a lost or empty frame, nor when the caller gave no bytes.
  Word16 prms[QZ_BRV_AMRWB_MAX_PRMS] = {};
  if (type == QZ_BRV_AMRWB_RX_NO_DATA) h->result |= QZ_BRV_AMRWB_RES_NO_DATA;
  if (input != nullptr) {
    if (sid) {
      Unpack(input, QZ_BRV_AMRWB_MODE_SID, prms);
    } else if (own_mode) {
      Unpack(input, mode, prms);
    }
  }
  // Mode and the homing test of the first subframe.
  if (own_mode) {
    st->prev_mode = mode;
    if (st->reset_flag_old == 1) {
      st->reset_flag =
          QZ_BRV_AMRWB_dhf_test(prms, QZ_BRV_AMRWB_Dhf[mode], QZ_BRV_AMRWB_prmnofsf[mode]);
    }
  } else {
    mode = st->prev_mode;
    st->reset_flag = 0;
  }
  if (st->reset_flag != 0 && st->reset_flag_old != 0) {
    for (int i = 0; i < QZ_BRV_AMRWB_L_FRAME16K; ++i) out[i] = kHomingSample;
  } else {
    QZ_BRV_AMRWB_DtxDecState* dtx = &st->dtx_decSt;
    const Word16 new_state = QZ_BRV_AMRWB_rx_dtx_handler(dtx, type);
    Word16 exc2[kFrame];
    Word16 isf[kM];
    if (new_state != kSpeech) QZ_BRV_AMRWB_dtx_dec(dtx, exc2, new_state, isf, prms);
    Word16 bfi = 0;
    Word16 unusable = 0;
    if (type == QZ_BRV_AMRWB_RX_SPEECH_DEGRADED || type == QZ_BRV_AMRWB_RX_SPEECH_BAD) {
      bfi = 1;
    } else if (type == QZ_BRV_AMRWB_RX_SPEECH_LOST || type == QZ_BRV_AMRWB_RX_NO_DATA) {
      bfi = 1;
      unusable = 1;
    }
    if (bfi != 0) {
      st->state_bfh = add(st->state_bfh, 1);
      if (st->state_bfh > 6) st->state_bfh = 6;
    } else {
      st->state_bfh = shr(st->state_bfh, 1);
    }
    if (dtx->dtxGlobalState == 2) {
      st->state_bfh = 5;
      st->prev_bfi = 1;
    } else if (dtx->dtxGlobalState == 1) {
      st->state_bfh = 5;
      st->prev_bfi = 0;
    }
    if (new_state != kSpeech) {
      ComfortNoiseFrame(st, mode, new_state, bfi, exc2, isf, out);
      h->result |= QZ_BRV_AMRWB_RES_COMFORT_NOISE;
    } else {
      SpeechFrame(st, prms, mode, bfi, unusable, out);
      if (bfi != 0) h->result |= QZ_BRV_AMRWB_RES_CONCEALED;
    }
  }
  // End of every frame: 14-bit output and the homing test of the whole frame.
  h->result |= static_cast<uint16_t>(mode);
  for (int i = 0; i < QZ_BRV_AMRWB_L_FRAME16K; ++i) {
    out[i] = static_cast<int16_t>(out[i] & ~3);
  }
  if ((h->request & QZ_BRV_AMRWB_REQ_NO_HOMING) != 0) {
    st->reset_flag = 0;
    st->reset_flag_old = 0;
    return QZ_BRV_AMRWB_L_FRAME16K;
  }
  if (st->reset_flag_old == 0 && type <= QZ_BRV_AMRWB_RX_SPEECH_BAD) {
    st->reset_flag = WholeFrameIsHoming(prms, mode) ? 1 : 0;
  }
  if (st->reset_flag != 0) {
    h->result |= QZ_BRV_AMRWB_RES_HOMED;
    QZ_BRV_AMRWB_decode_reset(st);
  }
  st->reset_flag_old = st->reset_flag;
  return QZ_BRV_AMRWB_L_FRAME16K;
}

int32_t QZ_BRV_ARM_AMRWB_decoder_main(QZ_BRV_AMRWB_Handle* h, const QZ_BRV_AMRWB_DecInput* in,
                                      int16_t** out) {
  if (h == nullptr || in == nullptr || out == nullptr || *out == nullptr || h->state == nullptr) {
    return -1;
  }
  uint32_t m = QZ_BRV_ARM_AMRWB_CheckRate_AMRWB(in->bitRate);
  const auto c = static_cast<uint32_t>(in->frameType);
  if (c > 7) return -1;
  if (m == QZ_BRV_AMRWB_BAD_RATE && c != 3) return -1;
  uint32_t rx = static_cast<uint32_t>(QZ_BRV_ARM_AMRWB_FrameClassTbl[c]);
  // Only whole frames are read: a short speech frame is lost, a short SID frame bad.
  const void* payload = in->payload;
  const bool speech = c == 0 || c == 4 || c == 6;
  const bool sid = c == 1 || c == 2 || c == 7;
  if (speech || sid) {
    const int32_t need = (QZ_BRV_ARM_AMRWB_NumberBitsTbl[speech ? m : 9] + 7) / 8;
    if (payload == nullptr || in->length < need) {
      rx = speech ? QZ_BRV_AMRWB_RX_SPEECH_LOST : QZ_BRV_AMRWB_RX_SID_BAD;
      payload = nullptr;
    }
  }
  if (rx == QZ_BRV_AMRWB_RX_SPEECH_LOST || rx == QZ_BRV_AMRWB_RX_NO_DATA) payload = nullptr;
  h->input = const_cast<void*>(payload);
  h->request = static_cast<uint16_t>((m & 15u) | ((rx & 15u) << QZ_BRV_AMRWB_REQ_TYPE_SHIFT));
  h->result = 0;
  h->output = *out;
  QZ_BRV_AMRWB_decode(h);
  return 0;
}

}  // extern "C"
