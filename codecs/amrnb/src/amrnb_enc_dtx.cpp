// The transmit side of discontinuous transmission: the hangover handler that turns the VAD
// decision into the coded mode, the LSP and energy history behind a silence descriptor, the
// SID parameters, and the frame types sent (SID first, SID update, no data).
#include <cstring>

#include "amrnb_dec.h"
#include "amrnb_enc.h"
#include "amrnb_enc_dtx.h"
#include "amrnb_vad_enh.h"
#include "amrnb_tables.h"

using namespace zev_bop;
using amrnb::AmrTxDtxState;
using amrnb::kDtxHist;
using amrnb::kM;

namespace {

constexpr Word16 kDtxHangConst = 7;
constexpr Word16 kDtxElapsedFramesThresh = 24 + 7 - 1;
constexpr Word16 kLsfGap = 205;
constexpr Word16 kSidUpdateRate = 8;

// The newest history slot, kept inside the history whatever the memory held.
Word16 HistSlot(Word16 ptr) { return (ptr >= 0 && ptr < kDtxHist) ? ptr : 0; }

}  // namespace

Word16 QZ_BRV_AMREFR_amr_tx_dtx_handler(AmrTxDtxState* st, Word16 vad_flag, Word16* usedMode) {
  st->decAnaElapsedCount = add(st->decAnaElapsedCount, 1);
  if (vad_flag != 0) {
    st->dtxHangoverCount = kDtxHangConst;
    return 0;
  }
  if (st->dtxHangoverCount == 0) {
    st->decAnaElapsedCount = 0;
    *usedMode = amrnb::MRDTX;
    return 1;
  }
  st->dtxHangoverCount = sub(st->dtxHangoverCount, 1);
  // A SID analysis so recent that the hangover need not be coded as speech.
  if (add(st->decAnaElapsedCount, st->dtxHangoverCount) < kDtxElapsedFramesThresh) {
    *usedMode = amrnb::MRDTX;
  }
  return 0;
}

void QZ_BRV_AMREFR_amr_dtx_buffer(AmrTxDtxState* st, const Word16 lsp_new[],
                                  const Word16 speech[]) {
  Word16 slot = static_cast<Word16>(HistSlot(st->hist_ptr) + 1);
  if (slot == kDtxHist) slot = 0;
  st->hist_ptr = slot;
  std::memcpy(&st->lsp_hist[slot * kM], lsp_new, kM * sizeof(Word16));
  st->log_en_hist[slot] = shr(amrnb::FrameLogEnergy(speech), 1);
}

void QZ_BRV_AMREFR_amr_dtx_enc(AmrTxDtxState* st, Word16 computeSidFlag, Word16* past_rq,
                               Word16* pred, Word16* prm) {
  // A descriptor is also computed while the last one carries energy index 0.
  if (computeSidFlag != 0 || st->log_en_index == 0) {
    Word16 log_en = 0;
    Word32 L_lsp[kM] = {};
    for (int i = kDtxHist - 1; i >= 0; i--) {
      log_en = add(log_en, shr(st->log_en_hist[i], 2));
      for (int j = 0; j < kM; j++) L_lsp[j] = L_add(L_lsp[j], st->lsp_hist[i * kM + j]);
    }
    log_en = shr(log_en, 1);
    Word16 lsp[kM];
    for (int j = 0; j < kM; j++) lsp[j] = extract_l(L_shr(L_lsp[j], 3));

    // Energy index, 6 bits.
    Word16 index = shr(add(add(log_en, 2560), 128), 8);
    if (index > 63) index = 63;
    if (index < 0) index = 0;
    st->log_en_index = index;

    // The gain predictor restarts from the descriptor's energy.
    log_en = sub(shl(index, 8), 2560 + 9000);
    if (log_en > 0) log_en = 0;
    if (log_en < -14436) log_en = -14436;
    const Word16 log_en_MR122 = mult(5443, log_en);
    for (int i = 0; i < 4; i++) {
      pred[i] = log_en;
      pred[4 + i] = log_en_MR122;
    }

    Word16 lsf[kM], lsp_q[kM];
    QZ_BRV_AMREFR_amr_Lsp_lsf(lsp, lsf);
    QZ_BRV_AMREFR_amr_Reorder_lsf(lsf, kLsfGap, kM);
    QZ_BRV_AMREFR_amr_Lsf_lsp(lsf, lsp);
    QZ_BRV_AMREFR_amr_Q_plsf_3(past_rq, amrnb::MRDTX, lsp, lsp_q, st->lsp_index,
                               &st->init_lsf_vq_index);
  }
  prm[0] = st->init_lsf_vq_index;
  prm[1] = st->lsp_index[0];
  prm[2] = st->lsp_index[1];
  prm[3] = st->lsp_index[2];
  prm[4] = st->log_en_index;
}

void QZ_BRV_AMREFR_amr_dtx_enc_reset(AmrTxDtxState* st) {
  std::memset(st, 0, sizeof(*st));
  for (int i = 0; i < kDtxHist; i++) {
    std::memcpy(&st->lsp_hist[i * kM], QZ_BRV_AMREFR_amr_lsp_init_data, kM * sizeof(Word16));
  }
  st->dtxHangoverCount = kDtxHangConst;
  st->decAnaElapsedCount = 32767;
  QZ_BRV_AMREFR_amr_sid_sync_reset(&st->sid);
}

void QZ_BRV_AMREFR_dtx_enc_reset(AmrTxDtxState* st) { QZ_BRV_AMREFR_amr_dtx_enc_reset(st); }

void QZ_BRV_AMREFR_amr_sid_sync_reset(amrnb::SidSyncState* st) {
  st->sid_update_rate = kSidUpdateRate;
  st->sid_update_counter = 3;
  st->sid_handover_debt = 0;
  st->prev_ft = 0;
}

void QZ_BRV_AMREFR_amr_sid_sync(amrnb::SidSyncState* st, Word16 mode, Word16* txType) {
  if (mode != amrnb::MRDTX) {
    st->sid_update_counter = st->sid_update_rate;
    *txType = 0;
  } else {
    st->sid_update_counter = sub(st->sid_update_counter, 1);
    if (st->prev_ft == 0) {
      *txType = 1;
      st->sid_update_counter = 3;
    } else if (st->sid_handover_debt > 0 && st->sid_update_counter > 2) {
      *txType = 2;
      st->sid_handover_debt = sub(st->sid_handover_debt, 1);
    } else if (st->sid_update_counter <= 0) {
      *txType = 2;
      st->sid_update_counter = st->sid_update_rate;
    } else {
      *txType = 3;
    }
  }
  st->prev_ft = *txType;
}

namespace amrnb {

// Only the option-1 detector listens here; the type word selects it.
// The enhanced detector (types 3 to 6) takes the same inputs through its side record.
void OlVadToneUpdate(EncoderState* st, bool oneLagPerFrame) {
  if ((st->vad[0] & 0xFF) == 1) {
    QZ_BRV_AMREFR_amr_vad_tone_detection_update(Vad1Of(st->vad), oneLagPerFrame);
  } else {
    st->vadSide[kSideOneLag] = oneLagPerFrame ? 1 : 0;
    if (!oneLagPerFrame) st->vadSide[kSideToneAcc] = shr(st->vadSide[kSideToneAcc], 1);
  }
}

void OlVadTone(EncoderState* st, Word32 max, Word32 energy) {
  if ((st->vad[0] & 0xFF) == 1) {
    QZ_BRV_AMREFR_amr_vad_tone_detection(Vad1Of(st->vad), max, energy);
  } else {
    QZ_BRV_AMREFR_amr_evad_tone_detection(st->vadSide, max, energy);
  }
}

void OlVadComplex(EncoderState* st, Word16 corr_hp) {
  if ((st->vad[0] & 0xFF) == 1) {
    Vad1Of(st->vad)->best_corr_hp = corr_hp;
  } else {
    st->vadSide[kSideHpMax] = corr_hp;
  }
}

void ResetVadAndTxDtx(EncoderState* st) {
  // Option 1's words lead the detector memory whichever detector is configured.
  if (st->vadType == 1) {
    QZ_BRV_AMREFR_vad1_reset(Vad1Of(st->vad));
  } else {
    QZ_BRV_AMREFR_evad_reset(st->vad);
  }
  QZ_BRV_AMREFR_dtx_enc_reset(TxDtxOf(st->txDtx));
}

}  // namespace amrnb
