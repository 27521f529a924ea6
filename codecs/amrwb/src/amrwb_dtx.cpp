// Discontinuous transmission in both directions: the transmit hangover, the ISF and energy
// history and the SID parameters with the dithering decision; the receive handler that tells
// speech, comfort noise and muted comfort noise apart, the comfort-noise generator and the
// history of decoded speech it starts from.
#include "amrwb_dsp.h"
#include "amrwb_op.h"
#include "amrwb_tables.h"

namespace amrwb {
namespace {

constexpr int kM = 16;
constexpr int kFrame = 256;
constexpr int kHist = 8;
constexpr Word16 kHangConst = 7;
constexpr Word16 kElapsedThresh = 30;
constexpr Word16 kMaxEmptyThresh = 50;
constexpr Word16 kInvMedThresh = 14564;
constexpr Word16 kGainThr = 180;
constexpr Word16 kGainFactor = 75;
constexpr Word16 kIsfGap = 128;
constexpr Word16 kIsfDithGap = 448;
constexpr Word16 kIsfFactorLow = 256;
constexpr Word16 kIsfFactorStep = 2;
constexpr Word16 kModeDtx = 9;
constexpr Word16 kSpeech = 0;
constexpr Word16 kDtx = 1;
constexpr Word16 kDtxMute = 2;

// Energy corrections of the transmit history by mode (log2 in Q7).
constexpr Word16 kEnAdjust[9] = {230, 179, 141, 128, 122, 115, 115, 115, 115};

// The next slot of the eight-frame history: the frame's ISFs and its log2 energy in Q7 less
// `less`.
void PushHistory(Word16* hist_ptr, Word16* isf_hist, Word16* log_en_hist, const Word16* isf,
                 Word32 energy, Word16 less) {
  *hist_ptr = add(*hist_ptr, 1);
  if (*hist_ptr == kHist) *hist_ptr = 0;
  for (int i = 0; i < kM; ++i) isf_hist[*hist_ptr * kM + i] = isf[i];
  Word16 e;
  Word16 m;
  QZ_BRV_AMRWB_Log2(energy, &e, &m);
  log_en_hist[*hist_ptr] = sub(add(shl(e, 7), shr(m, 8)), less);
}

// 256 samples of white noise scaled to the energy of the Q9 log energy (log2 + 2).
void ScaledNoise(Word16 log_en_int_e, Word16 log_en_int_m, Word16* seed, Word16* exc2) {
  Word32 level32 = QZ_BRV_AMRWB_Pow2(log_en_int_e, log_en_int_m);  // Q16
  Word16 exp0 = norm_l(level32);
  level32 = L_shl(level32, exp0);
  exp0 = sub(15, exp0);
  const Word16 level = extract_h(level32);
  for (int i = 0; i < kFrame; ++i) exc2[i] = shr(Random(seed), 4);
  Word16 exp;
  Word32 ener32 = QZ_BRV_AMRWB_Dot_product12(exc2, exc2, kFrame, &exp);
  QZ_BRV_AMRWB_Isqrt_n(&ener32, &exp);
  const Word16 gain = mult(level, extract_h(ener32));
  exp = add(add(exp0, exp), 4);  // times sqrt(256)
  for (int i = 0; i < kFrame; ++i) exc2[i] = shl(mult(exc2[i], gain), exp);
}

}  // namespace
}  // namespace amrwb

using namespace amrwb;

extern "C" {

// ---- Transmit side --------------------------------------------------------------------------

void QZ_BRV_AMRWB_tx_dtx_handler(QZ_BRV_AMRWB_DtxEncState* st, int16_t vad_flag,
                                 int16_t* usedMode) {
  st->decAnaElapsedCount = add(st->decAnaElapsedCount, 1);
  if (vad_flag != 0) {
    st->dtxHangoverCount = kHangConst;
  } else if (st->dtxHangoverCount == 0) {
    st->decAnaElapsedCount = 0;
    *usedMode = kModeDtx;
  } else {
    st->dtxHangoverCount = sub(st->dtxHangoverCount, 1);
    // A short time since the last analysis: no extra hangover.
    if (sub(add(st->decAnaElapsedCount, st->dtxHangoverCount), kElapsedThresh) < 0) {
      *usedMode = kModeDtx;
    }
  }
}

void QZ_BRV_AMRWB_dtx_buffer(QZ_BRV_AMRWB_DtxEncState* st, const int16_t* isf_new, int32_t enr,
                             int16_t codec_mode) {
  const int mode = codec_mode < 0 ? 0 : (codec_mode > 8 ? 8 : codec_mode);
  // Per sample (256) and 3 dB below, with the mode's correction.
  PushHistory(&st->hist_ptr, st->isf_hist, st->log_en_hist, isf_new, enr,
              add(1024, kEnAdjust[mode]));
}

void QZ_BRV_AMRWB_find_frame_indices(const int16_t* isf_old_tx, int16_t* indices,
                                     QZ_BRV_AMRWB_DtxEncState* st) {
  // Remove the oldest frame from the column sums, then shift them.
  Word16 tmp = kHist - 1;
  int j = -1;
  for (int i = 0; i < kHist - 1; ++i) {
    j += tmp;
    st->sumD[i] = L_sub(st->sumD[i], st->D[j]);
    tmp = sub(tmp, 1);
  }
  for (int i = kHist - 1; i > 0; --i) st->sumD[i] = st->sumD[i - 1];
  st->sumD[0] = 0;
  // Remove the oldest frame from the packed distance matrix.
  tmp = 0;
  for (int i = 27; i >= 12; i -= tmp) {
    tmp = add(tmp, 1);
    for (int k = tmp; k > 0; --k) st->D[i - k + 1] = st->D[i - k - tmp];
  }
  // Distances from the newest ISF vector to the others.
  int ptr = st->hist_ptr;
  for (int i = 1; i < kHist; ++i) {
    if (--ptr < 0) ptr = kHist - 1;
    Word32 L = 0;
    for (int k = 0; k < kM; ++k) {
      const Word16 d = sub(isf_old_tx[st->hist_ptr * kM + k], isf_old_tx[ptr * kM + k]);
      L = L_mac(L, d, d);
    }
    st->D[i - 1] = L;
    st->sumD[0] = L_add(st->sumD[0], L);
    st->sumD[i] = L_add(st->sumD[i], L);
  }
  Word32 summax = st->sumD[0];
  Word32 summin = st->sumD[0];
  indices[0] = 0;
  indices[2] = 0;
  for (int i = 1; i < kHist; ++i) {
    if (st->sumD[i] > summax) {
      indices[0] = static_cast<Word16>(i);
      summax = st->sumD[i];
    }
    if (st->sumD[i] < summin) {
      indices[2] = static_cast<Word16>(i);
      summin = st->sumD[i];
    }
  }
  Word32 summax2nd = -2147483647;
  indices[1] = -1;
  for (int i = 0; i < kHist; ++i) {
    if (st->sumD[i] > summax2nd && i != indices[0]) {
      indices[1] = static_cast<Word16>(i);
      summax2nd = st->sumD[i];
    }
  }
  for (int i = 0; i < 3; ++i) {
    indices[i] = sub(st->hist_ptr, indices[i]);
    if (indices[i] < 0) indices[i] = add(indices[i], kHist);
  }
  // No median replacement when the largest distances are close to the smallest.
  tmp = norm_l(summax);
  summax = L_shl(summax, tmp);
  summin = L_shl(summin, tmp);
  if (L_mult(round_h(summax), kInvMedThresh) <= summin) indices[0] = -1;
  summax2nd = L_shl(summax2nd, tmp);
  if (L_mult(round_h(summax2nd), kInvMedThresh) <= summin) indices[1] = -1;
}

void QZ_BRV_AMRWB_aver_isf_history(int16_t* isf_old, const int16_t* indices, int32_t* isf_aver) {
  Word16 saved[2 * kM];
  for (int k = 0; k < 2; ++k) {
    if (indices[k] == -1) continue;
    for (int i = 0; i < kM; ++i) {
      saved[k * kM + i] = isf_old[indices[k] * kM + i];
      isf_old[indices[k] * kM + i] = isf_old[indices[2] * kM + i];
    }
  }
  for (int j = 0; j < kM; ++j) {
    Word32 L = 0;
    for (int i = 0; i < kHist; ++i) L = L_add(L, isf_old[i * kM + j]);
    isf_aver[j] = L;
  }
  for (int k = 0; k < 2; ++k) {
    if (indices[k] == -1) continue;
    for (int i = 0; i < kM; ++i) isf_old[indices[k] * kM + i] = saved[k * kM + i];
  }
}

int16_t QZ_BRV_AMRWB_dithering_control(const QZ_BRV_AMRWB_DtxEncState* st) {
  Word32 isf_diff = 0;
  for (int i = 0; i < kHist; ++i) isf_diff = L_add(isf_diff, st->sumD[i]);
  Word16 cn_dith = L_shr(isf_diff, 26) > 0 ? 1 : 0;
  Word16 mean = 0;
  for (int i = 0; i < kHist; ++i) mean = add(mean, st->log_en_hist[i]);
  mean = shr(mean, 3);
  Word16 gain_diff = 0;
  for (int i = 0; i < kHist; ++i) gain_diff = add(gain_diff, abs_s(sub(st->log_en_hist[i], mean)));
  if (gain_diff > kGainThr) cn_dith = 1;
  return cn_dith;
}

void QZ_BRV_AMRWB_dtx_enc(QZ_BRV_AMRWB_DtxEncState* st, int16_t* isf, int16_t* exc2,
                          int16_t* prms) {
  Word16 log_en = 0;
  for (int i = 0; i < kHist; ++i) log_en = add(log_en, st->log_en_hist[i]);
  Word16 order[3];
  Word32 L_isf[kM];
  QZ_BRV_AMRWB_find_frame_indices(st->isf_hist, order, st);
  QZ_BRV_AMRWB_aver_isf_history(st->isf_hist, order, L_isf);
  for (int j = 0; j < kM; ++j) isf[j] = extract_l(L_shr(L_isf[j], 3));
  // Log energy to 6 bits: (log2 E + 2) x 2.625.
  log_en = shr(log_en, 2);
  log_en = add(log_en, 512);
  log_en = mult(log_en, 21504);
  Word16 index = shr(log_en, 6);
  if (index > 63) index = 63;
  if (index < 0) index = 0;
  st->log_en_index = index;
  Word16 ind[5];
  QZ_BRV_AMRWB_Qisf_ns(isf, isf, ind);
  for (int i = 0; i < 5; ++i) prms[i] = ind[i];
  prms[5] = index;
  prms[6] = QZ_BRV_AMRWB_dithering_control(st);
  // The excitation at the quantised level.
  log_en = mult(shl(index, 15 - 6), 12483);  // Q10 log2 of the gain
  const Word16 e = add(shr(log_en, 10), 16 - 1);
  const Word16 m = shl(static_cast<Word16>(log_en & 0x3ff), 5);
  ScaledNoise(e, m, &st->cng_seed, exc2);
}

// ---- Receive side ---------------------------------------------------------------------------

void QZ_BRV_AMRWB_CN_dithering(int16_t* isf, int32_t* L_log_en_int, int16_t* dither_seed) {
  Word16 r = add(shr(Random(dither_seed), 1), shr(Random(dither_seed), 1));
  *L_log_en_int = L_add(*L_log_en_int, L_mult(r, kGainFactor));
  if (*L_log_en_int < 0) *L_log_en_int = 0;
  Word16 fac = kIsfFactorLow;
  r = add(shr(Random(dither_seed), 1), shr(Random(dither_seed), 1));
  Word16 t = add(isf[0], mult_r(r, fac));
  isf[0] = t < kIsfGap ? kIsfGap : t;
  for (int i = 1; i < kM - 1; ++i) {
    fac = add(fac, kIsfFactorStep);
    r = add(shr(Random(dither_seed), 1), shr(Random(dither_seed), 1));
    t = add(isf[i], mult_r(r, fac));
    isf[i] = sub(t, isf[i - 1]) < kIsfDithGap ? add(isf[i - 1], kIsfDithGap) : t;
  }
  if (isf[kM - 2] > 16384) isf[kM - 2] = 16384;
}

int16_t QZ_BRV_AMRWB_rx_dtx_handler(QZ_BRV_AMRWB_DtxDecState* st, int16_t frame_type) {
  const Word16 g = st->dtxGlobalState;
  const bool sid = frame_type == QZ_BRV_AMRWB_RX_SID_FIRST ||
                   frame_type == QZ_BRV_AMRWB_RX_SID_UPDATE ||
                   frame_type == QZ_BRV_AMRWB_RX_SID_BAD;
  const bool empty = frame_type == QZ_BRV_AMRWB_RX_NO_DATA ||
                     frame_type == QZ_BRV_AMRWB_RX_SPEECH_BAD ||
                     frame_type == QZ_BRV_AMRWB_RX_SPEECH_LOST;
  Word16 new_state;
  if (sid || ((g == kDtx || g == kDtxMute) && empty)) {
    new_state = kDtx;
    if (g == kDtxMute &&
        (frame_type == QZ_BRV_AMRWB_RX_SID_BAD || frame_type == QZ_BRV_AMRWB_RX_SID_FIRST ||
         frame_type == QZ_BRV_AMRWB_RX_SPEECH_LOST || frame_type == QZ_BRV_AMRWB_RX_NO_DATA)) {
      new_state = kDtxMute;
    }
    st->since_last_sid = add(st->since_last_sid, 1);
    if (st->since_last_sid > kMaxEmptyThresh) new_state = kDtxMute;
  } else {
    new_state = kSpeech;
    st->since_last_sid = 0;
  }
  if (st->data_updated == 0 && frame_type == QZ_BRV_AMRWB_RX_SID_UPDATE) {
    st->decAnaElapsedCount = 0;
  }
  st->decAnaElapsedCount = add(st->decAnaElapsedCount, 1);
  st->dtxHangoverAdded = 0;
  // Hangover synchronisation with the far encoder.
  bool dtx_frame = sid;
  if (frame_type == QZ_BRV_AMRWB_RX_NO_DATA) {
#ifdef AMRWB_STANDARD_RX_HANGOVER
    dtx_frame = true;
#else
    // A missing frame right after active speech is a lost speech frame, not a pause.
    dtx_frame = g != kSpeech || st->since_last_vad >= kHangConst;
#endif
  }
  if (!dtx_frame) {
    st->dtxHangoverCount = kHangConst;
  } else if (st->decAnaElapsedCount > kElapsedThresh) {
    st->dtxHangoverAdded = 1;
    st->decAnaElapsedCount = 0;
    st->dtxHangoverCount = 0;
  } else if (st->dtxHangoverCount == 0) {
    st->decAnaElapsedCount = 0;
  } else {
    st->dtxHangoverCount = sub(st->dtxHangoverCount, 1);
  }
  if (new_state != kSpeech) {
    st->sid_frame = 0;
    st->valid_data = 0;
    if (frame_type == QZ_BRV_AMRWB_RX_SID_FIRST) {
      st->sid_frame = 1;
    } else if (frame_type == QZ_BRV_AMRWB_RX_SID_UPDATE) {
      st->sid_frame = 1;
      st->valid_data = 1;
    } else if (frame_type == QZ_BRV_AMRWB_RX_SID_BAD) {
      st->sid_frame = 1;
      st->dtxHangoverAdded = 0;  // keep the old parameters
    }
  }
  return new_state;
}

void QZ_BRV_AMRWB_dtx_dec(QZ_BRV_AMRWB_DtxDecState* st, int16_t* exc2, int16_t new_state,
                          int16_t* isf, const int16_t* prms) {
  if (st->dtxHangoverAdded != 0 && st->sid_frame != 0) {
    // The first SID after a hangover: the parameters come from the decoded speech, the
    // newest frame counted twice.
    Word16 ptr = add(st->hist_ptr, 1);
    if (ptr == kHist) ptr = 0;
    for (int i = 0; i < kM; ++i) st->isf_hist[ptr * kM + i] = st->isf_hist[st->hist_ptr * kM + i];
    st->log_en_hist[ptr] = st->log_en_hist[st->hist_ptr];
    Word32 L_isf[kM] = {};
    Word16 log_en = 0;
    for (int i = 0; i < kHist; ++i) {
      log_en = add(log_en, st->log_en_hist[i]);
      for (int j = 0; j < kM; ++j) L_isf[j] = L_add(L_isf[j], st->isf_hist[i * kM + j]);
    }
    log_en = shr(log_en, 1);     // Q9
    log_en = add(log_en, 1024);  // plus 2, taken off after Pow2
    st->log_en = log_en < 0 ? static_cast<Word16>(0) : log_en;
    for (int j = 0; j < kM; ++j) st->isf[j] = extract_l(L_shr(L_isf[j], 3));
  }
  if (st->sid_frame != 0) {
    for (int i = 0; i < kM; ++i) st->isf_old[i] = st->isf[i];
    st->old_log_en = st->log_en;
    if (st->valid_data != 0) {
      Word16 n = st->since_last_sid;
      if (n > 32) n = 32;
      st->true_sid_period_inv = n >= 2 ? div_s(1 << 10, shl(n, 10)) : static_cast<Word16>(1 << 14);
      QZ_BRV_AMRWB_Disf_ns(prms, st->isf);
      st->log_en = mult(shl(prms[5], 15 - 6), 12483);  // index / 2.625 in Q9
      st->CN_dith = prms[6];
      if (st->data_updated == 0 || st->dtxGlobalState == kSpeech) {
        // No interpolation after a reset or right after speech.
        for (int i = 0; i < kM; ++i) st->isf_old[i] = st->isf[i];
        st->old_log_en = st->log_en;
      }
    }
  }
  if (st->sid_frame != 0 && st->valid_data != 0) st->since_last_sid = 0;
  // Interpolate between the old and the new SID parameters.
  Word16 int_fac = mult(shl(st->since_last_sid, 10), st->true_sid_period_inv);
  if (int_fac > 1024) int_fac = 1024;
  int_fac = shl(int_fac, 4);  // Q14
  Word32 L_log_en_int = L_mult(int_fac, st->log_en);
  for (int i = 0; i < kM; ++i) isf[i] = mult(int_fac, st->isf[i]);
  int_fac = sub(16384, int_fac);
  L_log_en_int = L_mac(L_log_en_int, int_fac, st->old_log_en);
  for (int i = 0; i < kM; ++i) {
    isf[i] = add(isf[i], mult(int_fac, st->isf_old[i]));
    isf[i] = shl(isf[i], 1);
  }
  if (st->CN_dith != 0) QZ_BRV_AMRWB_CN_dithering(isf, &L_log_en_int, &st->dither_seed);
  // log2(gain) + 1 in Q25 to Q16; halve the gain and bring Pow2's result to Q16.
  L_log_en_int = L_shr(L_log_en_int, 9);
  Word16 e = extract_h(L_log_en_int);
  const Word16 m = extract_l(L_shr(L_sub(L_log_en_int, L_deposit_h(e)), 1));
  e = add(e, 15);
  ScaledNoise(e, m, &st->cng_seed, exc2);
  if (new_state == kDtxMute) {
    // Long since the last update: fade by 3/8 dB a frame.
    Word16 n = st->since_last_sid;
    if (n > 32) n = 32;
    st->true_sid_period_inv = div_s(1 << 10, shl(n, 10));
    st->since_last_sid = 0;
    st->old_log_en = st->log_en;
    st->log_en = sub(st->log_en, 64);
    if (st->log_en < 0) st->log_en = 0;
  }
  if (st->sid_frame != 0 && (st->valid_data != 0 || st->dtxHangoverAdded != 0)) {
    st->since_last_sid = 0;
    st->data_updated = 1;
  }
}

void QZ_BRV_AMRWB_dtx_dec_activity_update(QZ_BRV_AMRWB_DtxDecState* st, const int16_t* isf,
                                          const int16_t* exc) {
  Word32 L = 0;
  for (int i = 0; i < kFrame; ++i) L = L_mac(L, exc[i], exc[i]);
  PushHistory(&st->hist_ptr, st->isf_hist, st->log_en_hist, isf, L_shr(L, 1),
              1024);  // per sample
}

}  // extern "C"
