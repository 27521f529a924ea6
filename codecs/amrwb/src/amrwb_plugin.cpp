// The AMR wideband plug-in adapter: the codec table handed to the audio engine and its slots
// other than pack and split. Every instance is the codec's handle record with its encoder or
// decoder state behind it; the record itself holds the settings (bit rate, payload format,
// DTX switch), which the core reads at each frame.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "amrwb_plugin.h"
#include "amrwb_tables.h"
#include "zev_amr_plugin.h"
#include "zev_amrwb.h"

namespace {

constexpr int32_t kFrame = QZ_BRV_AMRWB_L_FRAME16K;
constexpr int32_t kMaxSamples = 3840;
constexpr int32_t kSidBytes = 5;
constexpr int32_t kNoData = 3;  // item code, also the core's no-data class

const uint32_t kFrameSizes[1] = {kFrame};
const uint32_t kBitRates[QZ_BRV_AMRWB_NUM_MODES] = {6600,  8850,  12650, 14250, 15850,
                                                    18250, 19850, 23050, 23850};

const zev_amr_plugin::Description kDescription = {
    "AMR-WB", 110, 16000, kFrameSizes, kBitRates, QZ_BRV_AMRWB_NUM_MODES, 23850, 1};

const char kVersion[] = "LOG-Sorvik Audio ARMv8 Android AMRWB 7.1.1.B011 10:42:33 Nov 15 2018";

ZEV_AMRWB_INST_STRU* Inst(void* handle) { return static_cast<ZEV_AMRWB_INST_STRU*>(handle); }

bool IsRate(uint32_t rate) {
  return QZ_BRV_ARM_AMRWB_CheckRate_AMRWB(static_cast<int32_t>(rate)) != QZ_BRV_AMRWB_BAD_RATE;
}

// An instance record with a state of `size` bytes. The state is initialised at once, so that an
// instance driven before its first control op 2 never runs on undefined memory.
int32_t Create(void** handle_out, size_t size, void (*init)(void*)) {
  if (handle_out == nullptr) return ZEV_CODEC_ERR_NULL_HANDLE;
  auto* inst = static_cast<ZEV_AMRWB_INST_STRU*>(std::calloc(1, sizeof(ZEV_AMRWB_INST_STRU)));
  if (inst == nullptr) return ZEV_CODEC_ERR_NO_MEMORY;
  inst->state = std::calloc(1, size);
  if (inst->state == nullptr) {
    std::free(inst);
    return ZEV_CODEC_ERR_STATE_MEMORY;
  }
  init(inst->state);
  *handle_out = inst;
  return ZEV_CODEC_OK;
}

void Destroy(void* handle) {
  if (handle == nullptr) return;
  std::free(Inst(handle)->state);
  std::free(handle);
}

void EncInit(void* state) { QZ_BRV_AMRWB_encode_init(static_cast<QZ_BRV_AMRWB_EncState*>(state)); }
void DecInit(void* state) { QZ_BRV_AMRWB_decode_init(static_cast<QZ_BRV_AMRWB_DecState*>(state)); }

// A payload format as the records carry it: 0 or 1; a negative value is no format either.
bool IsFormat(int32_t format) { return static_cast<uint32_t>(format) <= 1; }

}  // namespace

extern "C" {

static void ZEV_AMRWB_GetCodecInfo(_ZEV_CODEC_INFO_STRU* info) {
  zev_amr_plugin::Describe(kDescription, info);
}

static int32_t ZEV_AMRWB_Reserved(void) { return ZEV_CODEC_ERR_RESERVED; }

static int32_t ZEV_AMRWB_GetVersion(char* buffer, uint32_t length) {
  return zev_amr_plugin::WriteVersion(kVersion, buffer, length);
}

static int32_t ZEV_AMRWB_CreateEncoder(void** handle_out) {
  return Create(handle_out, sizeof(QZ_BRV_AMRWB_EncState), EncInit);
}

static void ZEV_AMRWB_DestroyEncoder(void* handle) { Destroy(handle); }

static int32_t ZEV_AMRWB_CreateDecoder(void** handle_out) {
  return Create(handle_out, sizeof(QZ_BRV_AMRWB_DecState), DecInit);
}

static void ZEV_AMRWB_DestroyDecoder(void* handle) { Destroy(handle); }

static int32_t ZEV_AMRWB_EncoderControl(void* handle, uint32_t op, _ZEV_CODEC_INFO_STRU* info) {
  if (handle == nullptr) return ZEV_CODEC_ERR_NULL_HANDLE;
  if (info == nullptr) return ZEV_CODEC_ERR_NULL_RECORD;
  if (op > ZEV_CODEC_CTRL_INIT) return ZEV_CODEC_ERR_CTRL_OP;
  ZEV_AMRWB_INST_STRU* inst = Inst(handle);
  if (op == ZEV_CODEC_CTRL_GET) {
    ZEV_AMRWB_GetCodecInfo(info);
    info->enInfoType = ZEV_CODEC_INFO_ENCODER;
    info->ucEncVadDtx = inst->dtx;
    info->uiEncBitRate = inst->bitRate;
    info->iEncPayloadFormat = inst->payloadFormat;
    return ZEV_CODEC_OK;
  }
  if (info->ucEncVadDtx > 1) return ZEV_CODEC_ERR_VAD_DTX;
  if (!IsFormat(info->iEncPayloadFormat)) return ZEV_CODEC_ERR_PAYLOAD_FORMAT;
  if (!IsRate(info->uiEncBitRate)) return ZEV_CODEC_ERR_BIT_RATE;
  auto* st = static_cast<QZ_BRV_AMRWB_EncState*>(inst->state);
  if (op == ZEV_CODEC_CTRL_INIT) {
    QZ_BRV_AMRWB_encode_init(st);
  } else if (info->ucEncVadDtx != 0 && inst->dtx == 0) {
    // DTX switched on mid-call starts from fresh detector and hangover states.
    QZ_BRV_AMRWB_wb_vad_reset(&st->vadSt);
    QZ_BRV_AMRWB_dtx_enc_reset(&st->dtx_encSt);
  }
  inst->dtx = info->ucEncVadDtx;
  inst->bitRate = info->uiEncBitRate;
  inst->payloadFormat = static_cast<uint8_t>(info->iEncPayloadFormat);
  return ZEV_CODEC_OK;
}

static int32_t ZEV_AMRWB_Encode(void* handle, _ZEV_CODEC_ENCODE_IO_STRU* io) {
  if (handle == nullptr) return ZEV_CODEC_ERR_NULL_HANDLE;
  if (io == nullptr) return ZEV_CODEC_ERR_BAD_VALUE;
  if (io->psPcm == nullptr) return ZEV_CODEC_ERR_NULL_INPUT;
  if (io->pucOut == nullptr) return ZEV_CODEC_ERR_NULL_OUTPUT;
  if (io->iSampleNum < 1 || io->iSampleNum > kMaxSamples || io->iSampleNum % kFrame != 0) {
    return ZEV_CODEC_ERR_SAMPLE_NUM;
  }
  ZEV_AMRWB_INST_STRU* inst = Inst(handle);
  // The core only reads the caller's samples (it masks a copy of its own).
  QZ_BRV_AMRWB_EncInput in{};
  in.pcm = io->psPcm;
  in.bitRate = static_cast<int32_t>(inst->bitRate);
  QZ_BRV_AMRWB_EncOutput out{};
  out.buffer = io->pucOut;
  if (QZ_BRV_ARM_AMRWB_code_main(inst, &in, &out) != 0) return ZEV_CODEC_ERR_CODEC;
  const int32_t tx = out.frameType;
  io->iFrameType = tx == QZ_BRV_AMRWB_TX_SPEECH ? 0 : (tx <= QZ_BRV_AMRWB_TX_SID_UPDATE ? 1 : 2);
  io->iOutLen = io->iFrameType == 2 ? 0 : out.byteCount;
  io->iCodecFrameType = tx;
  io->iSampleUsed = kFrame;
  io->iBitRate = out.bitRate;
  return ZEV_CODEC_OK;
}

static int32_t ZEV_AMRWB_DecoderControl(void* handle, uint32_t op, _ZEV_CODEC_INFO_STRU* info) {
  if (handle == nullptr) return ZEV_CODEC_ERR_NULL_HANDLE;
  if (info == nullptr) return ZEV_CODEC_ERR_BAD_VALUE;
  if (op > ZEV_CODEC_CTRL_INIT) return ZEV_CODEC_ERR_CTRL_OP;
  ZEV_AMRWB_INST_STRU* inst = Inst(handle);
  if (op == ZEV_CODEC_CTRL_GET) {
    ZEV_AMRWB_GetCodecInfo(info);
    info->enInfoType = ZEV_CODEC_INFO_DECODER;
    info->uiDecBitRate = inst->bitRate;
    info->iDecPayloadFormat = inst->payloadFormat;
    return ZEV_CODEC_OK;
  }
  if (!IsFormat(info->iDecPayloadFormat)) return ZEV_CODEC_ERR_PAYLOAD_FORMAT;
  if (!IsRate(info->uiDecBitRate)) return ZEV_CODEC_ERR_BIT_RATE;
  inst->bitRate = info->uiDecBitRate;
  inst->payloadFormat = static_cast<uint8_t>(info->iDecPayloadFormat);
  if (op == ZEV_CODEC_CTRL_INIT) {
    QZ_BRV_AMRWB_decode_init(static_cast<QZ_BRV_AMRWB_DecState*>(inst->state));
  }
  return ZEV_CODEC_OK;
}

static int32_t ZEV_AMRWB_Decode(void* handle, _ZEV_CODEC_DECODE_IO_STRU* io, int32_t lost) {
  if (handle == nullptr) return ZEV_CODEC_ERR_NULL_HANDLE;
  if (io == nullptr) return ZEV_CODEC_ERR_NULL_RECORD;
  if (io->psPcm == nullptr) return ZEV_CODEC_ERR_NULL_OUTPUT;
  // The core gets a zeroed frame holding at most the bytes the caller gave, never the caller's
  // buffer: it cannot read past iPayloadLen, and a short frame leaves zeros, not stale bytes.
  uint8_t frame[QZ_BRV_AMRWB_MAX_FRAME_BYTES] = {};
  QZ_BRV_AMRWB_DecInput in{};
  in.payload = frame;
  in.bitRate = io->iBitRate;
  if (lost == 1 || io->pucPayload == nullptr) {
    in.length = kSidBytes;
    in.frameType = kNoData;
  } else {
    const int32_t n = std::clamp<int32_t>(io->iPayloadLen, 0, QZ_BRV_AMRWB_MAX_FRAME_BYTES);
    std::memcpy(frame, io->pucPayload, static_cast<size_t>(n));
    in.length = n;
    in.frameType = io->iFrameType;
  }
  int16_t* out = io->psPcm;
  if (QZ_BRV_ARM_AMRWB_decoder_main(Inst(handle), &in, &out) != 0) return ZEV_CODEC_ERR_CODEC;
  io->iSampleNum = kFrame;
  // Good speech counts only when the whole frame was there; a shorter one was concealed.
  const uint32_t mode = QZ_BRV_ARM_AMRWB_CheckRate_AMRWB(in.bitRate);
  io->iSpeech = in.frameType == 0 && mode < QZ_BRV_AMRWB_NUM_MODES &&
                in.length * 8 >= QZ_BRV_ARM_AMRWB_NumberBitsTbl[mode];
  return ZEV_CODEC_OK;
}

}  // extern "C"

namespace {

const _ZEV_CODEC_FUNCS_STRU kAmrwbTable = {
    ZEV_AMRWB_GetCodecInfo,   ZEV_AMRWB_Reserved,
    ZEV_AMRWB_GetVersion,     ZEV_AMRWB_CreateEncoder,
    ZEV_AMRWB_DestroyEncoder, ZEV_AMRWB_CreateDecoder,
    ZEV_AMRWB_DestroyDecoder, ZEV_AMRWB_EncoderControl,
    ZEV_AMRWB_PackFrames,     ZEV_AMRWB_Encode,
    ZEV_AMRWB_DecoderControl, ZEV_AMRWB_SplitPayload,
    ZEV_AMRWB_Decode,         nullptr,
};

}  // namespace

extern "C" ZEV_CODEC_API void ZEV_AMRWB_GetAddr(const _ZEV_CODEC_FUNCS_STRU** table_out) {
  if (table_out != nullptr) *table_out = &kAmrwbTable;
}
