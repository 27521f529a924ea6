// The GSM EFR receive side of the decoder: the receive DTX control with its bad-frame state
// machine, the LSF and code-gain histories that give the comfort-noise reference, the random
// comfort-noise innovation, and the comfort-noise frame.
#include <cstring>

#include "amrnb_dec.h"
#include "amrnb_tables.h"

using namespace zev_bop;
using amrnb::DecoderState;
using amrnb::EfrDtxDecState;
using amrnb::kEfrCnPeriod;
using amrnb::kEfrGainHist;
using amrnb::kEfrHangover;
using amrnb::kM;

namespace {

constexpr Word32 kPnInitialSeed = 0x70816958;
constexpr Word16 kDtxElapsedThreshold = 30;
constexpr Word16 kInvHangover = 4681;  // 1/7

// Frame classes of the receive DTX control.
enum EfrFrameClass { kValidSid, kInvalidSid, kGoodSpeech, kUnusable };

}  // namespace

void QZ_BRV_AMREFR_ef_dtx_dec_reset(EfrDtxDecState* st) {
  std::memset(st, 0, sizeof(*st));
  // As after an endless speech period: the first SID refreshes the SID quantiser memories.
  st->rxdtx_aver_period = kEfrHangover;
  st->rxdtx_N_elapsed = 0x7FFF;
  st->rxdtx_ctrl = amrnb::RX_SP_FLAG;
  for (int i = 0; i < kEfrHangover; i++)
    std::memcpy(&st->lsf_old_rx[i * kM], QZ_BRV_AMREFR_amr_mean_lsf_5, kM * sizeof(Word16));
  std::memcpy(st->lsf_old_CN, QZ_BRV_AMREFR_amr_mean_lsf_5, sizeof(st->lsf_old_CN));
  std::memcpy(st->lsf_new_CN, QZ_BRV_AMREFR_amr_mean_lsf_5, sizeof(st->lsf_new_CN));
  std::memcpy(st->lsf_p_CN, QZ_BRV_AMREFR_amr_mean_lsf_5, sizeof(st->lsf_p_CN));
  st->L_pn_seed_rx = kPnInitialSeed;
  st->rx_dtx_state = kEfrCnPeriod - 1;
}

void QZ_BRV_AMREFR_ef_Dtx_Rx(EfrDtxDecState* st, Word16 TAF, Word16 bfi, Word16 SID_flag) {
  using namespace amrnb;
  EfrFrameClass frame;
  if (SID_flag == 2 && bfi == 0) {
    frame = kValidSid;
  } else if (SID_flag == 0 && bfi == 0) {
    frame = kGoodSpeech;
  } else if (SID_flag == 0) {
    frame = kUnusable;
  } else {
    frame = kInvalidSid;
  }
  Word16 ctrl = st->rxdtx_ctrl;
  if ((ctrl & RX_SP_FLAG) != 0) {
    switch (frame) {
      case kValidSid:
        ctrl = RX_FIRST_SID_UPDATE;
        break;
      case kInvalidSid:
        ctrl = RX_FIRST_SID_UPDATE | RX_INVALID_SID_FRAME;
        break;
      default:
        ctrl = RX_SP_FLAG;
        break;
    }
  } else {
    switch (frame) {
      case kValidSid:
        ctrl = RX_CONT_SID_UPDATE;
        break;
      case kInvalidSid:
        ctrl = RX_CONT_SID_UPDATE | RX_INVALID_SID_FRAME;
        break;
      case kUnusable:
        ctrl = RX_CNI_BFI;
        break;
      case kGoodSpeech:
        ctrl = RX_SP_FLAG | RX_FIRST_SP_FLAG;
        if ((st->rxdtx_ctrl & RX_DTX_MUTING) != 0) ctrl |= RX_PREV_DTX_MUTING;
        break;
    }
  }

  if ((ctrl & RX_SP_FLAG) != 0) {
    st->prev_SID_frames_lost = 0;
    st->rx_dtx_state = kEfrCnPeriod - 1;
  } else {
    if ((ctrl & RX_FIRST_SID_UPDATE) != 0) {
      st->prev_SID_frames_lost = 0;
      st->rx_dtx_state = kEfrCnPeriod - 1;
    }
    if ((ctrl & RX_CONT_SID_UPDATE) != 0) {
      st->prev_SID_frames_lost = 0;
      if (frame == kValidSid) {
        st->rx_dtx_state = 0;
      } else if (st->rx_dtx_state < kEfrCnPeriod - 1) {
        st->rx_dtx_state = add(st->rx_dtx_state, 1);
      }
    }
    if ((ctrl & RX_CNI_BFI) != 0) {
      if (st->rx_dtx_state < kEfrCnPeriod - 1) st->rx_dtx_state = add(st->rx_dtx_state, 1);
      // In a frame where the far end would have sent a SID (time alignment), a loss is a lost
      // SID; otherwise nothing was sent.
      if (TAF == 1) {
        ctrl |= RX_LOST_SID_FRAME;
        st->prev_SID_frames_lost = add(st->prev_SID_frames_lost, 1);
      } else {
        ctrl |= RX_NO_TRANSMISSION;
      }
      if (st->prev_SID_frames_lost > 1) ctrl |= RX_DTX_MUTING;
    }
  }
  // Frames since the last SID update; a long gap refreshes the SID quantiser memories.
  st->rxdtx_N_elapsed = add(st->rxdtx_N_elapsed, 1);
  if ((ctrl & RX_SP_FLAG) != 0) {
    st->rxdtx_aver_period = kEfrHangover;
  } else if (st->rxdtx_N_elapsed > kDtxElapsedThreshold) {
    ctrl |= RX_UPD_SID_QUANT_MEM;
    st->rxdtx_N_elapsed = 0;
    st->rxdtx_aver_period = 0;
    st->L_pn_seed_rx = kPnInitialSeed;
  } else if (st->rxdtx_aver_period == 0) {
    st->rxdtx_N_elapsed = 0;
  } else {
    st->rxdtx_aver_period = sub(st->rxdtx_aver_period, 1);
  }
  st->rxdtx_ctrl = ctrl;
}

void QZ_BRV_AMREFR_ef_D_Dtxprc(DecoderState* st, Word16 bfi, Word16 rxWord) {
  if (bfi != 0) {
    st->state = add(st->state, 1);
    if (st->state > 6) st->state = 6;
  } else {
    st->state = st->state == 6 ? 5 : 0;
  }
  const Word16 taf = static_cast<Word16>((rxWord >> 4) & 1);
  const Word16 sid = static_cast<Word16>((rxWord >> 2) & 3);
  QZ_BRV_AMREFR_ef_Dtx_Rx(&st->efrDtx, taf, bfi, sid);
  const Word16 ctrl = st->efrDtx.rxdtx_ctrl;
  if ((ctrl & amrnb::RX_FIRST_SP_FLAG) != 0) {
    st->state = 5;
    st->prev_bf = (ctrl & amrnb::RX_PREV_DTX_MUTING) != 0 ? 1 : 0;
  }
}

void QZ_BRV_AMREFR_ef_update_lsf_history(const Word16* lsf1, const Word16* lsf2, Word16* hist) {
  std::memmove(&hist[kM], hist, (kEfrHangover - 1) * kM * sizeof(Word16));
  for (int j = 0; j < kM; j++) hist[j] = add(shr(lsf1[j], 1), shr(lsf2[j], 1));
}

void QZ_BRV_AMREFR_ef_update_lsf_p_CN(const Word16* hist, Word16* lsf_p_CN) {
  for (int j = 0; j < kM; j++) {
    Word32 L_temp = L_mult(kInvHangover, hist[j]);
    for (int i = 1; i < kEfrHangover; i++) L_temp = L_mac(L_temp, kInvHangover, hist[i * kM + j]);
    lsf_p_CN[j] = round_h(L_temp);
  }
}

void QZ_BRV_AMREFR_ef_update_gain_code_history(Word16 gain, Word16* hist, Word16* index) {
  // The index shares its memory with the AMR receive DTX: keep it inside the ring at use.
  Word16 i = *index;
  if (i < 0 || i >= kEfrGainHist) i = 0;
  hist[i] = gain;
  *index = static_cast<Word16>(i == kEfrGainHist - 1 ? 0 : i + 1);
}

Word16 QZ_BRV_AMREFR_ef_update_gcode0_CN(const Word16* hist) {
  Word32 L_ret = 0;
  for (int i = 0; i < kEfrHangover; i++) {
    Word32 L_temp = L_mult(0x1FFF, hist[4 * i]);
    for (int j = 1; j < 4; j++) L_temp = L_mac(L_temp, 0x1FFF, hist[4 * i + j]);
    L_ret = L_mac(L_ret, kInvHangover, extract_h(L_temp));
  }
  return extract_h(L_ret);
}

// The EFR comfort-noise generator is the AMR one: the same shift register and pulse layout.
Word16 QZ_BRV_AMREFR_ef_pseudonoise(Word32* seed, Word16 bits) {
  return QZ_BRV_AMREFR_amr_pseudonoise(seed, bits);
}

void QZ_BRV_AMREFR_ef_build_CN_code(Word16 cod[], Word32* seed) {
  QZ_BRV_AMREFR_amr_build_CN_code(seed, cod);
}

Word16 QZ_BRV_AMREFR_ef_interpolate_CN_param(Word16 oldValue, Word16 newValue,
                                             Word16 rx_dtx_state) {
  // The state shares its memory with the AMR receive DTX: keep it inside the table at use.
  Word16 i = rx_dtx_state;
  if (i < 0 || i >= kEfrCnPeriod) i = kEfrCnPeriod - 1;
  const Word16 f = QZ_BRV_AMREFR_ef_interp_factor[i];
  // The weights add up to 32768: new·f + old·(32768 - f), the second weight at most 31403.
  Word32 L_temp = L_mult(f, newValue);
  L_temp = L_mac(L_temp, add(sub(32767, f), 1), oldValue);
  return round_h(L_temp);
}

void QZ_BRV_AMREFR_ef_interpolate_CN_lsf(const Word16* lsf_old_CN, const Word16* lsf_new_CN,
                                         Word16* lsf, Word16 rx_dtx_state) {
  for (int i = 0; i < kM; i++) {
    lsf[i] = QZ_BRV_AMREFR_ef_interpolate_CN_param(lsf_old_CN[i], lsf_new_CN[i], rx_dtx_state);
  }
}

void QZ_BRV_AMREFR_ef_D_Lsf_Bad_Sid(DecoderState* st, Word16* lsp) {
  EfrDtxDecState& ed = st->efrDtx;
  Word16 lsf[kM];
  if ((ed.rxdtx_ctrl & amrnb::RX_NO_TRANSMISSION) != 0) {
    QZ_BRV_AMREFR_ef_interpolate_CN_lsf(ed.lsf_old_CN, ed.lsf_new_CN, lsf, ed.rx_dtx_state);
  } else {
    std::memcpy(ed.lsf_old_CN, ed.lsf_new_CN, sizeof(lsf));
    std::memcpy(lsf, ed.lsf_new_CN, sizeof(lsf));
    std::memset(st->past_r_q, 0, sizeof(st->past_r_q));
  }
  std::memcpy(st->past_lsf_q, lsf, sizeof(lsf));
  QZ_BRV_AMREFR_amr_Lsf_lsp(lsf, lsp);
}

Word16 amrnb::EfrSidCode(const Word16* prm) {
  // Code-word bits received as 0: up to one is a valid SID, up to 15 a damaged one.
  int zeros = 0;
  for (int i = 0; i < 4 * kEfrSubfrWords; i++) {
    const unsigned missing =
        static_cast<uint16_t>(QZ_BRV_AMREFR_ef_SID_codeword[i] & ~prm[kEfrLsfWords + i]);
    for (unsigned m = missing; m != 0; m &= m - 1) zeros++;
  }
  return zeros < 2 ? 2 : zeros < 16 ? 1 : 0;
}

void QZ_BRV_AMREFR_efr_ec_gain_code_update(DecoderState* st, Word16 bfi, Word16 prev_bf,
                                           Word16* gain, Word16 state) {
  if (bfi == 0) {
    if (prev_bf != 0 && state == 4 && *gain > st->prev_gc) *gain = st->prev_gc;
    st->prev_gc = *gain;
  }
  // The memory update proper (past_gain_code and gbuf): the standard's, which for a bad frame
  // leaves prev_gc alone.
  QZ_BRV_AMREFR_amr_ec_gain_code_update(st, 1, prev_bf, gain, 4, 0, 0);
}
