// The encoder's interface: the apply and control functions of the instance, the reset, the
// function tables and the create, apply, delete and version entries.
#include <cstring>

#include "amr_alg_mem.h"
#include "amrnb_enc.h"
#include "amrnb_enc_dtx.h"
#include "zev_amrnb.h"

using amrnb::EncoderState;

namespace {

EncoderState* State(void* state) { return static_cast<EncoderState*>(state); }

}  // namespace

extern "C" {

void QZ_BRV_AMREFR_AMR_ENC_reset(void* state, const QZ_BRV_AMRENC_Params* params) {
  std::memset(state, 0, QZ_BRV_AMRENC_STATE_SIZE);
  EncoderState* st = State(state);
  st->mode = params->mode;
  st->dtx = params->dtx;
  st->homing = params->homing;
  st->preProcess = params->preProcess;
  st->streamFormat = params->streamFormat;
  st->enhance = params->enhance;
  st->vadType = params->vadType;
  st->payloadFormat = params->payloadFormat;
  QZ_BRV_AMREFR_amr_Encode_init(st, params->vadType, 0);
}

int32_t QZ_BRV_AMREFR_AMR_enc(void* state, const void* in, void* out, void* extra) {
  (void)extra;
  EncoderState* st = State(state);
  QZ_BRV_AMRENC_OutArgs* args = static_cast<QZ_BRV_AMRENC_OutArgs*>(out);
  int16_t prm[QZ_BRV_AMR_MAX_PRM] = {};
  int16_t samples[amrnb::kFrame];
  std::memcpy(samples, in, sizeof(samples));
  QZ_BRV_AMREFR_FrameIO frame{};
  frame.state = state;
  frame.input = samples;
  frame.output = prm;
  frame.flagsIn = static_cast<uint16_t>((st->mode & 15) | (st->dtx & 15) << 4 |
                                        (st->homing ? 0 : QZ_BRV_AMREFR_IN_NO_HOMING));
  QZ_BRV_AMREFR_amr_Encode(&frame, args);
  const int32_t usedMode = frame.flagsOut & 15;
  QZ_BRV_AMREFR_ownPrm2Bits_GSMAMR(prm, args->bits, usedMode);
  args->txType = static_cast<uint8_t>((frame.flagsOut >> 4) & 15);
  args->mode = args->txType == 3 ? 0xFF : static_cast<uint8_t>(st->mode);
  return 0;
}

int32_t QZ_BRV_AMRENC_algControl(QZ_BRV_ALG_Handle* handle, int32_t cmd, void* params) {
  QZ_BRV_AMRENC_Params* p = static_cast<QZ_BRV_AMRENC_Params*>(params);
  EncoderState* st = State(handle->persistMem);
  switch (cmd) {
    case QZ_BRV_AMR_CMD_INIT:
      if (p->homing > 1) return QZ_BRV_AMR_ERR_HOMING;
      if (p->dtx > 1) return QZ_BRV_AMR_ERR_DTX;
      if (p->mode > 7) return QZ_BRV_AMR_ERR_MODE;
      if (p->streamFormat < 1 || p->streamFormat > 3) return QZ_BRV_AMR_ERR_STREAM_FMT;
      if (p->enhance > 1) return QZ_BRV_AMR_ERR_ENHANCE;
      if (p->preProcess < 1 || p->preProcess > 3) return QZ_BRV_AMR_ERR_PRE_PROCESS;
      if (p->vadType > 6 || p->vadType == 0 || p->vadType == 2) return QZ_BRV_AMR_ERR_VAD_TYPE;
      if (p->payloadFormat > 2) return QZ_BRV_AMR_ERR_PAYLOAD_FMT;
      QZ_BRV_AMREFR_AMR_ENC_reset(st, p);
      handle->algState = QZ_BRV_ALG_STATE_INITED;
      return QZ_BRV_ALG_EOK;
    case QZ_BRV_AMR_CMD_SET:
      if (p->dtx == st->dtx && p->homing == st->homing && p->mode == st->mode) {
        return QZ_BRV_AMR_ERR_NO_CHANGE;
      }
      if (p->homing > 1) return QZ_BRV_AMR_ERR_HOMING;
      if (p->dtx > 1) return QZ_BRV_AMR_ERR_DTX;
      if (p->mode > 7) return QZ_BRV_AMR_ERR_MODE;
      // Validated only: the stored payload format stays the one of the last initialisation.
      if (p->payloadFormat > 2) return QZ_BRV_AMR_ERR_PAYLOAD_FMT;
      st->homing = p->homing;
      if (st->dtx == 0 && p->dtx == 1) {
        // Switching DTX on starts the detector and the transmit DTX afresh.
        amrnb::ResetVadAndTxDtx(st);
      }
      st->dtx = p->dtx;
      st->mode = p->mode;
      return QZ_BRV_ALG_EOK;
    case QZ_BRV_AMR_CMD_GET:
      std::memset(p, 0xFF, sizeof(*p));
      p->mode = static_cast<uint8_t>(st->mode);
      p->dtx = st->dtx;
      p->homing = st->homing;
      p->preProcess = st->preProcess;
      p->streamFormat = st->streamFormat;
      p->enhance = st->enhance;
      p->vadType = st->vadType;
      p->payloadFormat = st->payloadFormat;
      return QZ_BRV_ALG_EOK;
    default:
      return QZ_BRV_ALG_ERR_BAD_CMD;
  }
}

const QZ_BRV_ALG_Fxns QZ_BRV_AMREFR_AMRENC_IF = {
    QZ_BRV_AMRENC_algActivate, QZ_BRV_AMRENC_algControl, QZ_BRV_AMRENC_algDeactivate,
    QZ_BRV_AMREFR_AMR_enc, QZ_BRV_AMREFR_GetVersion};
const QZ_BRV_IALG_Fxns QZ_BRV_AMREFR_AMRENC_TI_IALG = {
    QZ_BRV_AMRENC_algActivate, QZ_BRV_AMRENC_algControl, QZ_BRV_AMRENC_algDeactivate};

int32_t QZ_BRV_AMREFR_AMRENC_create(void* const* mem, QZ_BRV_ALG_Handle* handle) {
  if (handle == nullptr) return QZ_BRV_ALG_ERR_NULL_HANDLE;
  handle->stateSize = QZ_BRV_AMRENC_STATE_SIZE;
  return QZ_BRV_ALG_create(&QZ_BRV_AMREFR_AMRENC_IF, mem, handle);
}

int32_t QZ_BRV_AMREFR_AMRENC_control(QZ_BRV_ALG_Handle* handle, int32_t cmd, void* params) {
  return QZ_BRV_ALG_control(handle, cmd, params);
}

int32_t QZ_BRV_AMREFR_AMRENC_apply(QZ_BRV_ALG_Handle* handle, const void* in, void* out,
                                   void* extra) {
  return QZ_BRV_ALG_ENC_apply(handle, in, out, extra);
}

int32_t QZ_BRV_AMREFR_AMRENC_delete(QZ_BRV_ALG_Handle* handle) {
  if (handle == nullptr) return QZ_BRV_ALG_ERR_NULL_HANDLE;
  handle->algState = QZ_BRV_ALG_STATE_DELETED;
  handle->workMem = nullptr;
  handle->persistMem = nullptr;
  return QZ_BRV_ALG_EOK;
}

int32_t QZ_BRV_AMREFR_AMRENC_getVersion(QZ_BRV_AMREFR_Version* version) {
  if (version == nullptr) return QZ_BRV_ALG_ERR_NULL_HANDLE;
  QZ_BRV_AMREFR_AMRENC_IF.getVersion(version);
  return QZ_BRV_ALG_EOK;
}

}  // extern "C"
