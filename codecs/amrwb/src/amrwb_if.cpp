// The codec's interface: rate check, frame bytes, state initialisation and resets, the
// encoder homing test and the memory and string routines of the codec library.
#include <cstring>

#include "amrwb_dsp.h"
#include "amrwb_tables.h"
#include "zev_amrwb.h"

namespace {

constexpr int16_t kMaxBits = 480;  // bit cells of the packer: the largest frame has 477 bits
constexpr int16_t kSeedInit = 21845;

uint32_t RateToMode(int32_t bitRate) {
  for (uint32_t m = 0; m < QZ_BRV_AMRWB_NUM_MODES; ++m) {
    if (QZ_BRV_ARM_AMRWB_BitRateTbl[m] == bitRate) return m;
  }
  return QZ_BRV_AMRWB_BAD_RATE;
}

void Fill(int16_t* words, int n, int16_t value) {
  for (int i = 0; i < n; ++i) words[i] = value;
}

}  // namespace

extern "C" {

uint32_t QZ_BRV_ARM_AMRWB_CheckRate_AMRWB(int32_t bitRate) { return RateToMode(bitRate); }
uint32_t QZ_BRV_ARM_AMRWB_CheckRate_AMRWB1(int32_t bitRate) { return RateToMode(bitRate); }

void QZ_BRV_ARM_AMRWB_amrPackBits(const int16_t* prms, uint8_t* bytes, int16_t mode) {
  if (mode < 0 || mode > QZ_BRV_AMRWB_MODE_SID) return;
  const int16_t n = QZ_BRV_ARM_AMRWB_NumberPrmsTbl[mode];
  const int16_t* w = QZ_BRV_ARM_AMRWB_pNumberBitsTbl[mode];
  uint8_t cells[kMaxBits];
  int s = 0;
  for (int i = 0; i < n; ++i) {
    const uint32_t v = static_cast<uint16_t>(prms[i]);
    for (int b = w[i] - 1; b >= 0; --b) cells[s++] = static_cast<uint8_t>((v >> b) & 1u);
  }
  if (s <= 0) return;
  const int nbytes = (s + 7) / 8;
  std::memset(bytes, 0, static_cast<size_t>(nbytes));
  for (int k = 0; k < s; ++k) {
    bytes[k / 8] = static_cast<uint8_t>((bytes[k / 8] << 1) | cells[k]);
  }
  const int last = (s - 1) / 8;
  bytes[last] = static_cast<uint8_t>(bytes[last] << (8 * nbytes - s));
}

uint32_t QZ_BRV_ARM_AMRWB_amrExtractBits(const uint8_t** cursor, int16_t* bitOffset,
                                         int16_t count) {
  const uint8_t* p = *cursor;
  const int off = *bitOffset;
  uint32_t value = 0;
  for (int i = 0; i < count; ++i) {
    const int pos = off + i;
    value = (value << 1) | ((p[pos / 8] >> (7 - pos % 8)) & 1u);
  }
  const int end = off + (count > 0 ? count : 0);
  *cursor = p + end / 8;
  *bitOffset = static_cast<int16_t>(end % 8);
  return value;
}

// ---- Voice activity detector and DTX resets ----------------------------------------------

void QZ_BRV_AMRWB_wb_vad_reset(QZ_BRV_AMRWB_VadState* st) {
  Fill(st->bckr_est, 12, 150);  // NOISE_INIT
  Fill(st->ave_level, 12, 150);
  Fill(st->old_level, 12, 150);
  Fill(st->sub_level, 12, 0);
  Fill(&st->a_data5[0][0], 10, 0);
  Fill(st->a_data3, 6, 0);
  st->burst_count = 0;
  st->hang_count = 0;
  st->stat_count = 0;
  st->vadreg = 0;
  st->tone_flag = 0;
  st->sp_est_cnt = 0;
  st->sp_max = 0;
  st->sp_max_cnt = 0;
  st->speech_level = 2050;  // SPEECH_LEVEL_INIT
  st->prev_pow_sum = 0;
}

void QZ_BRV_AMRWB_dtx_enc_reset(QZ_BRV_AMRWB_DtxEncState* st) {
  st->hist_ptr = 0;
  st->log_en_index = 0;
  for (int i = 0; i < 8; ++i) {
    std::memcpy(&st->isf_hist[i * 16], QZ_BRV_AMRWB_isf_init, sizeof(QZ_BRV_AMRWB_isf_init));
    st->log_en_hist[i] = 0;
  }
  st->cng_seed = kSeedInit;
  st->dtxHangoverCount = 7;  // DTX_HANG_CONST
  st->decAnaElapsedCount = 32767;
  for (int32_t& d : st->D) d = 0;
  for (int i = 0; i < 7; ++i) st->sumD[i] = 0;  // the standard clears the first seven
}

void QZ_BRV_AMRWB_dtx_dec_reset(QZ_BRV_AMRWB_DtxDecState* st) {
  st->since_last_sid = 0;
  st->true_sid_period_inv = 1 << 13;  // 0.25 in Q15
  st->log_en = 3500;
  st->old_log_en = 3500;
  st->cng_seed = kSeedInit;
  st->hist_ptr = 0;
  std::memcpy(st->isf, QZ_BRV_AMRWB_isf_init, sizeof(st->isf));
  std::memcpy(st->isf_old, QZ_BRV_AMRWB_isf_init, sizeof(st->isf_old));
  for (int i = 0; i < 8; ++i) {
    std::memcpy(&st->isf_hist[i * 16], QZ_BRV_AMRWB_isf_init, sizeof(QZ_BRV_AMRWB_isf_init));
    st->log_en_hist[i] = st->log_en;
  }
  st->dtxHangoverCount = 7;
  st->decAnaElapsedCount = 32767;
  st->sid_frame = 0;
  st->valid_data = 0;
  st->dtxHangoverAdded = 0;
  st->dtxGlobalState = 0;  // speech
  st->data_updated = 0;
  st->dither_seed = kSeedInit;
  st->CN_dith = 0;
}

// ---- Encoder state ------------------------------------------------------------------------

void QZ_BRV_AMRWB_encode_rset(QZ_BRV_AMRWB_EncState* st) {
  Fill(st->old_exc, 248, 0);
  Fill(st->mem_syn, 16, 0);
  Fill(st->past_isfq, 16, 0);
  st->L_gc_thres = 0;
  st->tilt_code = 0;
  st->mem_w0 = 0;
  st->first_frame = 1;
  st->gp_clip[0] = 307;   // init distance
  st->gp_clip[1] = 9830;  // init gain
}

void QZ_BRV_AMRWB_encode_reset(QZ_BRV_AMRWB_EncState* st) {
  QZ_BRV_AMRWB_encode_rset(st);
  std::memcpy(st->ispold, QZ_BRV_AMRWB_isp_init, sizeof(st->ispold));
  std::memcpy(st->ispold_q, QZ_BRV_AMRWB_isp_init, sizeof(st->ispold_q));
  std::memcpy(st->isfold, QZ_BRV_AMRWB_isf_init, sizeof(st->isfold));
  Fill(st->mem_syn_hf, 16, 0);
  Fill(st->old_speech, 128, 0);
  Fill(st->qua_gain, 4, -14336);
  Fill(st->mem_decim, 30, 0);
  Fill(st->old_ol_lag, 5, 40);
  st->Q_old = 15;
  st->mem_wsp = 0;
  st->mem_preemph = 0;
  Fill(st->mem_hf, 30, 0);
  Fill(st->mem_hf2, 30, 0);
  Fill(st->mem_levinson, 18, 0);
  std::memset(&st->synth_mem, 0, sizeof(st->synth_mem));
  st->seed2 = kSeedInit;
  std::memset(&st->mem_hp400, 0, sizeof(st->mem_hp400));
  st->Q_max[0] = 15;
  st->Q_max[1] = 15;
  Fill(st->old_wsp, 115, 0);
  st->old_wsp_shift = 0;
  Fill(st->old_hp_wsp, 179, 0);  // the open-loop search reads no further back
  st->ol_gain = 0;
  st->ada_w = 0;
  st->ol_wght_flg = 0;
  st->old_T0_med = 40;
  st->vad_hist = 0;
  Fill(st->mem_decim2, 3, 0);
  st->gain_alpha = 32767;
  std::memset(&st->mem_sig_in, 0, sizeof(st->mem_sig_in));
  std::memset(&st->hp_wsp_mem, 0, sizeof(st->hp_wsp_mem));
  st->old_wsp_max = 0;
  QZ_BRV_AMRWB_wb_vad_reset(&st->vadSt);
  QZ_BRV_AMRWB_dtx_enc_reset(&st->dtx_encSt);
}

void QZ_BRV_AMRWB_encode_init(QZ_BRV_AMRWB_EncState* st) {
  QZ_BRV_AMRWB_memset(st, 0, static_cast<int32_t>(sizeof(*st)));
  QZ_BRV_AMRWB_wb_vad_reset(&st->vadSt);
  QZ_BRV_AMRWB_dtx_enc_reset(&st->dtx_encSt);
  QZ_BRV_AMRWB_encode_reset(st);
  st->prev_ft = QZ_BRV_AMRWB_TX_SPEECH;
  st->sid_handover_debt = 0;
  st->sid_update_counter = 3;
}

// ---- Decoder state ------------------------------------------------------------------------

void QZ_BRV_AMRWB_decode_rset(QZ_BRV_AMRWB_DecState* st) {
  Fill(st->old_exc, 248, 0);
  Fill(st->past_isfq, 16, 0);
  st->old_T0 = 64;
  st->old_T0_frac = 0;
  st->first_frame = 1;
  st->L_gc_thres = 0;
  st->tilt_code = 0;
  Fill(st->disp_mem, 8, 0);
  st->Q_old = 8;
  Fill(st->Qsubfr, 4, 8);
}

void QZ_BRV_AMRWB_decode_reset(QZ_BRV_AMRWB_DecState* st) {
  QZ_BRV_AMRWB_decode_rset(st);
  Fill(st->dec_gain, 4, -14336);
  Fill(st->dec_gain + 4, 18, 0);
  Fill(st->mem_oversamp, 24, 0);
  Fill(st->mem_hf, 30, 0);
  Fill(st->mem_hf3, 30, 0);
  Fill(st->mem_syn_hf, 20, 0);
  std::memset(&st->synth_mem, 0, sizeof(st->synth_mem));
  std::memset(&st->mem_hp400, 0, sizeof(st->mem_hp400));
  Fill(st->lag_hist, 5, 64);
  std::memcpy(st->ispold, QZ_BRV_AMRWB_isp_init, sizeof(st->ispold));
  std::memcpy(st->isfold, QZ_BRV_AMRWB_isf_init, sizeof(st->isfold));
  for (int i = 0; i < 3; ++i) {
    std::memcpy(&st->isf_buf[i * 16], QZ_BRV_AMRWB_isf_init, sizeof(QZ_BRV_AMRWB_isf_init));
  }
  st->state_bfh = 0;
  st->prev_bfi = 0;
  st->seed = kSeedInit;
  st->seed2 = kSeedInit;
  st->seed3 = kSeedInit;
  QZ_BRV_AMRWB_dtx_dec_reset(&st->dtx_decSt);
  st->vad_hist = 0;
}

void QZ_BRV_AMRWB_decode_init(QZ_BRV_AMRWB_DecState* st) {
  QZ_BRV_AMRWB_memset(st, 0, static_cast<int32_t>(sizeof(*st)));
  QZ_BRV_AMRWB_dtx_dec_reset(&st->dtx_decSt);
  QZ_BRV_AMRWB_decode_reset(st);
  st->prev_mode = 0;
  st->reset_flag = 0;
  st->reset_flag_old = 1;
}

int16_t QZ_BRV_AMRWB_encoder_homing_frame_test(const int16_t* input) {
  for (int i = 0; i < QZ_BRV_AMRWB_L_FRAME16K; ++i) {
    if (input[i] != 0x0008) return 0;
  }
  return 1;
}

// ---- Memory and string routines -----------------------------------------------------------

void* QZ_BRV_AMRWB_memset(void* buf, int32_t value, int32_t count) {
  if (buf != nullptr && count > 0) std::memset(buf, value, static_cast<size_t>(count));
  return buf;
}

void QZ_BRV_AMRWB_memset_zero(void* buf, int16_t count) {
  if (buf != nullptr && count > 0) std::memset(buf, 0, static_cast<size_t>(count));
}

void QZ_BRV_AMRWB_Set_zero(int16_t* words, int16_t count) {
  for (int i = 0; i < count; ++i) words[i] = 0;
}

void QZ_BRV_AMRWB_Copy(const int16_t* src, int16_t* dst, int16_t count) {
  for (int i = 0; i < count; ++i) dst[i] = src[i];
}

void* QZ_BRV_AMRWB_memcpy(void* dst, const void* src, int32_t count) {
  if (dst != nullptr && src != nullptr && count > 0) {
    std::memcpy(dst, src, static_cast<size_t>(count));
  }
  return dst;
}

void* QZ_BRV_AMRWB_memcpy_from_const(void* dst, const void* src, int32_t count) {
  return QZ_BRV_AMRWB_memcpy(dst, src, count);
}

void* QZ_BRV_AMRWB_memmove(void* dst, const void* src, int32_t count) {
  if (dst != nullptr && src != nullptr && count > 0) {
    std::memmove(dst, src, static_cast<size_t>(count));
  }
  return dst;
}

int32_t QZ_BRV_AMRWB_strlen(const char* text) {
  return text == nullptr ? 0 : static_cast<int32_t>(std::strlen(text));
}

char* QZ_BRV_AMRWB_strcpy(char* dst, const char* src) {
  if (dst == nullptr) return dst;
  return std::strcpy(dst, src == nullptr ? "" : src);
}

char* QZ_BRV_AMRWB_strcat(char* dst, const char* src) {
  if (dst == nullptr || src == nullptr) return dst;
  return std::strcat(dst, src);
}

}  // extern "C"
