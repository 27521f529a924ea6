// The decoder's interface: the frame-level entry with its homing-frame handling, the apply and
// control functions of the instance, the reset, and the function tables.
#include <cstring>

#include "amr_alg_mem.h"
#include "amrnb_dec.h"
#include "zev_amrnb.h"

using amrnb::DecoderState;

namespace {

constexpr int32_t kBitRates[8] = {4750, 5150, 5900, 6700, 7400, 7950, 10200, 12200};
constexpr int16_t kEhfMask = 0x0008;  // every sample of the encoder homing frame

DecoderState* State(void* state) { return static_cast<DecoderState*>(state); }

// The frame as received, in parameter words, and its mode and receive type.
struct ReceivedFrame {
  int16_t prm[QZ_BRV_AMR_MAX_PRM];
  int16_t mode;
  int16_t rxType;
};

// The parameter words of a row from the caller, each kept to its width: a word out of range
// (which no bitstream can carry) would index past the decoder's tables and histories.
void ReadWords(int16_t* prm, const int16_t* words, int row) {
  for (int i = 0; i < QZ_BRV_AMREFR_amr_prmno[row]; i++) {
    prm[i] = static_cast<int16_t>(words[i] & ((1 << QZ_BRV_AMREFR_amr_bitno[row][i]) - 1));
  }
}

}  // namespace

extern "C" {

int32_t QZ_BRV_AMREFR_amr_Decode(QZ_BRV_AMREFR_FrameIO* frame) {
  frame->flagsOut = 0;
  const uint16_t in = frame->flagsIn;
  if (in & QZ_BRV_AMREFR_IN_BYPASS) return 0;
  DecoderState* st = State(frame->state);
  const int16_t efr = (in & QZ_BRV_AMREFR_IN_EFR) ? 1 : 0;
  if (in & QZ_BRV_AMREFR_IN_RESET) {
    QZ_BRV_AMREFR_amr_Speech_Decode_Frame_init(st, efr);
    return 0;
  }
  frame->flagsOut = QZ_BRV_AMREFR_OUT_BUSY;
  int16_t* out = static_cast<int16_t*>(frame->output);

  ReceivedFrame rx{};
  const int16_t* words = static_cast<const int16_t*>(frame->input);
  if (efr) {
    // GSM EFR: the MR122 parameter set; bits 4-7 carry the bad flag (bit 5) and the SID code
    // (bits 6-7), bit 8 the time-alignment flag, which joins the receive word as bit 4.
    rx.mode = amrnb::MR122;
    rx.rxType = static_cast<int16_t>(((in >> 4) & 15) | ((in & QZ_BRV_AMREFR_IN_IF1) ? 0x10 : 0));
    ReadWords(rx.prm, words, amrnb::MR122);
  } else if (in & QZ_BRV_AMREFR_IN_IF1) {
    int32_t rxType = 0;
    rx.mode = static_cast<int16_t>(
        QZ_BRV_AMREFR_amr_if12prm(rx.prm, static_cast<const uint8_t*>(frame->input), &rxType,
                                  (in & 0x10) ? 1 : 0, st->prev_mode, st->prev_rx, 0x1FF));
    rx.rxType = static_cast<int16_t>(rxType);
    if (rx.rxType == amrnb::RX_NO_DATA) frame->flagsOut |= QZ_BRV_AMREFR_OUT_NO_DATA;
  } else {
    rx.rxType = static_cast<int16_t>((in >> 4) & 15);
    rx.mode = static_cast<int16_t>(in & 15);
    if (rx.rxType == amrnb::RX_NO_DATA) {
      rx.mode = st->prev_mode;
      frame->flagsOut = QZ_BRV_AMREFR_OUT_BUSY | QZ_BRV_AMREFR_OUT_NO_DATA;
    }
    // Only the frame's own parameters are read: the widest layout of the mode and SID.
    int row = rx.rxType == amrnb::RX_SID_UPDATE || rx.rxType == amrnb::RX_SID_BAD
                  ? QZ_BRV_AMR_ROW_SID
                  : (rx.mode >= 0 && rx.mode <= 7 ? rx.mode : 0);
    ReadWords(rx.prm, words, row);
  }
  if (rx.mode < 0 || rx.mode > 7) rx.mode = 0;
  st->prev_mode = rx.mode;
  st->prev_rx = static_cast<int16_t>(rx.rxType & 15);
  const int16_t mode = rx.mode;
  // An EFR frame with its bad flag is never a homing frame, nor is one the frame before it
  // announced.
  const bool efrBad = efr && (rx.rxType & 2) != 0;
  const int16_t* dhf = QZ_BRV_AMREFR_amr_dhf[efr ? 8 : mode];
  const auto homingTest = [&](int16_t count) -> int16_t {
    return efrBad ? 0 : QZ_BRV_AMREFR_amr_dhf_test(rx.prm, dhf, count);
  };

  // A decoder homing frame right after a reset yields the encoder homing frame.
  if (st->reset_flag_old) st->reset_flag = homingTest(QZ_BRV_AMREFR_amr_prmnofsf[mode]);
  if (st->reset_flag && st->reset_flag_old) {
    for (int i = 0; i < amrnb::kFrame; i++) out[i] = kEhfMask;
  } else {
    int16_t parm[QZ_BRV_AMR_MAX_PRM];
    std::memcpy(parm, rx.prm, sizeof(parm));
    int16_t A_t[4 * amrnb::kMp1];
    frame->flagsOut |= static_cast<uint16_t>(
        QZ_BRV_AMREFR_amr_decoder_eplc(st, mode, parm, rx.rxType, efr, out, A_t, st->plcMode));
    QZ_BRV_AMREFR_amr_Post_Filter(st, mode, out, A_t, efr);
    if (efr) {
      for (int i = 0; i < amrnb::kFrame; i++) out[i] = zev_bop::shl(out[i], 1);
    } else {
      QZ_BRV_AMREFR_amr_Post_Process(st, out);
    }
    for (int i = 0; i < amrnb::kFrame; i++) out[i] = static_cast<int16_t>(out[i] & 0xFFF8);
  }
  if (in & QZ_BRV_AMREFR_IN_NO_HOMING) {
    st->reset_flag = 0;
  } else if (!st->reset_flag_old && !efrBad) {
    st->reset_flag = homingTest(QZ_BRV_AMREFR_amr_prmno[mode]);
  }
  frame->flagsOut = static_cast<uint16_t>((frame->flagsOut & ~QZ_BRV_AMREFR_OUT_BUSY) | mode |
                                          (st->reset_flag ? QZ_BRV_AMREFR_OUT_HOMED : 0));
  if (st->reset_flag) {
    QZ_BRV_AMREFR_amr_Speech_Decode_Frame_init(st, efr);
    st->reset_flag = 1;
    st->reset_flag_old = 1;
  } else {
    st->reset_flag_old = 0;
  }
  return amrnb::kFrame;
}

void QZ_BRV_AMREFR_AMR_DEC_reset(void* state, const QZ_BRV_AMRDEC_Params* params) {
  DecoderState* st = State(state);
  std::memset(state, 0, QZ_BRV_AMRDEC_STATE_SIZE);
  st->homing = params->homing;
  st->plcMode = params->plcMode;
  st->streamFormat = params->streamFormat;
  st->payloadFormat = params->payloadFormat;
  st->bitRate = params->bitRate;
  QZ_BRV_AMREFR_amr_Speech_Decode_Frame_init(st, 0);
  st->efrFrameEnergy = 0;
}

int32_t QZ_BRV_AMR_dec(void* state, const void* in, void* out, void* extra) {
  (void)extra;
  DecoderState* st = State(state);
  const QZ_BRV_AMRDEC_InArgs* args = static_cast<const QZ_BRV_AMRDEC_InArgs*>(in);
  int16_t prm[QZ_BRV_AMR_MAX_PRM] = {};
  int rxType = 0, mode = 0;
  if (st->streamFormat == 1) {
    // TX frame type to RX frame type; an unknown type is a bad frame of the kind the stream
    // is in (SID bad during comfort noise, speech bad otherwise).
    static const int kRxOfTx[8] = {0, 4, 5, 7, 1, 3, 6, 2};
    rxType = args->frameType <= 7
                 ? kRxOfTx[args->frameType]
                 : (st->prev_rx >= amrnb::RX_SID_FIRST ? amrnb::RX_SID_BAD : amrnb::RX_SPEECH_BAD);
    mode = args->mode;
  }
  if (mode > 7) rxType = amrnb::RX_NO_DATA;
  if (rxType == amrnb::RX_NO_DATA) {
    mode = st->prev_mode;
  } else {
    st->prev_mode = static_cast<int16_t>(mode);
  }
  st->bitRate = kBitRates[mode];
  const int row =
      rxType == amrnb::RX_SID_UPDATE || rxType == amrnb::RX_SID_BAD ? QZ_BRV_AMR_ROW_SID : mode;
  QZ_BRV_AMREFR_ownBits2Prm_GSMAMR(args->bits, prm, row);
  QZ_BRV_AMREFR_FrameIO frame{};
  frame.state = state;
  frame.input = prm;
  frame.output = out;
  frame.flagsIn = static_cast<uint16_t>(rxType << 4 | mode);
  QZ_BRV_AMREFR_amr_Decode(&frame);
  return 0;
}

int32_t QZ_BRV_AMRDEC_algControl(QZ_BRV_ALG_Handle* handle, int32_t cmd, void* params) {
  QZ_BRV_AMRDEC_Params* p = static_cast<QZ_BRV_AMRDEC_Params*>(params);
  DecoderState* st = State(handle->persistMem);
  switch (cmd) {
    case QZ_BRV_AMR_CMD_INIT:
      if (p->homing > 1) return QZ_BRV_AMR_ERR_HOMING;
      if (p->streamFormat < 1 || p->streamFormat > 3) return QZ_BRV_AMR_ERR_STREAM_FMT;
      if (p->plcMode < 4 || p->plcMode > 6) return QZ_BRV_AMR_ERR_PLC_MODE;
      if (p->payloadFormat > 2) return QZ_BRV_AMR_ERR_PAYLOAD_FMT;
      QZ_BRV_AMREFR_AMR_DEC_reset(st, p);
      handle->algState = QZ_BRV_ALG_STATE_INITED;
      return QZ_BRV_ALG_EOK;
    case QZ_BRV_AMR_CMD_SET:
      return QZ_BRV_ALG_EOK;
    case QZ_BRV_AMR_CMD_GET:
      std::memset(p, 0xFF, sizeof(*p));
      p->homing = st->homing;
      p->plcMode = st->plcMode;
      p->streamFormat = st->streamFormat;
      p->payloadFormat = st->payloadFormat;
      p->bitRate = st->bitRate;
      return QZ_BRV_ALG_EOK;
    default:
      return QZ_BRV_ALG_ERR_BAD_CMD;
  }
}

const QZ_BRV_ALG_Fxns QZ_BRV_AMREFR_AMRDEC_IF = {
    QZ_BRV_AMRDEC_algActivate, QZ_BRV_AMRDEC_algControl, QZ_BRV_AMRDEC_algDeactivate,
    QZ_BRV_AMR_dec, QZ_BRV_AMREFR_GetVersion};
const QZ_BRV_IALG_Fxns QZ_BRV_AMRDEC_TI_IALG = {QZ_BRV_AMRDEC_algActivate, QZ_BRV_AMRDEC_algControl,
                                                QZ_BRV_AMRDEC_algDeactivate};

int32_t QZ_BRV_AMREFR_AMRDEC_create(void* const* mem, QZ_BRV_ALG_Handle* handle) {
  if (handle == nullptr) return QZ_BRV_ALG_ERR_NULL_HANDLE;
  handle->stateSize = QZ_BRV_AMRDEC_STATE_SIZE;
  return QZ_BRV_ALG_create(&QZ_BRV_AMREFR_AMRDEC_IF, mem, handle);
}

int32_t QZ_BRV_AMREFR_AMRDEC_control(QZ_BRV_ALG_Handle* handle, int32_t cmd, void* params) {
  return QZ_BRV_ALG_control(handle, cmd, params);
}

int32_t QZ_BRV_AMREFR_AMRDEC_apply(QZ_BRV_ALG_Handle* handle, const void* in, void* out,
                                   void* extra) {
  return QZ_BRV_ALG_DEC_apply(handle, in, out, extra);
}

int32_t QZ_BRV_AMREFR_AMRDEC_delete(QZ_BRV_ALG_Handle* handle) {
  if (handle == nullptr) return QZ_BRV_ALG_ERR_NULL_HANDLE;
  handle->algState = QZ_BRV_ALG_STATE_DELETED;
  handle->workMem = nullptr;
  handle->persistMem = nullptr;
  return QZ_BRV_ALG_EOK;
}

int32_t QZ_BRV_AMREFR_AMRDEC_getVersion(QZ_BRV_AMREFR_Version* version) {
  if (version == nullptr) return QZ_BRV_ALG_ERR_NULL_HANDLE;
  QZ_BRV_AMREFR_AMRDEC_IF.getVersion(version);
  return QZ_BRV_ALG_EOK;
}

}  // extern "C"
