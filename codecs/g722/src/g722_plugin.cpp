// The G.722 plug-in adapter: the codec table handed to the audio engine and its slots.
//
// One frame is 10 ms: 160 samples at 16000 Hz become 80 code bytes (64000 bit/s). A received
// payload is a run of such 80-byte frames.
#include <cstdlib>
#include <cstring>

#include "g722_plc.h"
#include "zev_g722.h"

namespace {

constexpr uint32_t kSampleRate = 16000;
constexpr uint32_t kBitRate = 64000;
constexpr int32_t kFrameSamples = QZ_BRV_G722_FRAME;
constexpr int32_t kFrameBytes = QZ_BRV_G722_CODES;
constexpr int32_t kMaxItems = QZ_BRV_G722_MAX_FRAMES;

const uint32_t kFrameSizes[1] = {kFrameSamples};
const uint32_t kBitRates[1] = {kBitRate};

const char kVersion[] =
    "LOG-Sorvik Audio ARMv8 Android G722 7.1.1.B011 11:08:11  Nov 15 2018 LLVM 6.0";
static_assert(sizeof(kVersion) == 78, "77 characters and the terminating zero");

// Encoder instance: a holder of the codec state.
struct EncoderInstance {
  QZ_BRV_G722_STATE* state;
};

// Decoder instance: the codec state and the concealment state.
struct DecoderInstance {
  QZ_BRV_G722_STATE* state;
  QZ_BRV_G722_WB_PLC_STATE* plc;
};

int32_t check_settings(uint32_t bitRate, uint32_t frameSize, uint16_t sampleRate) {
  if (bitRate != kBitRate) return ZEV_CODEC_ERR_BIT_RATE;
  if (frameSize != static_cast<uint32_t>(kFrameSamples)) return ZEV_CODEC_ERR_FRAME_SIZE;
  if (sampleRate != kSampleRate) return ZEV_CODEC_ERR_SAMPLE_RATE;
  return ZEV_CODEC_OK;
}

}  // namespace

extern "C" {

static void ZEV_G722_GetCodecInfo(_ZEV_CODEC_INFO_STRU* info) {
  if (info == nullptr) return;
  info->enInfoType = ZEV_CODEC_INFO_DESCRIPTION;
  std::memcpy(info->szCodecName, "G722", sizeof("G722"));
  info->ucPayloadType = 9;
  info->usSampleRate = static_cast<uint16_t>(kSampleRate);
  info->uiChannels = 1;
  info->ucFrameSizeNum = 1;
  info->puiFrameSizes = kFrameSizes;
  info->ucBitRateNum = 1;
  info->puiBitRates = kBitRates;
  info->uiEncBitRate = kBitRate;
  info->uiEncFrameSize = kFrameSamples;
  info->ucEncVadDtx = 255;
  info->ucEncReserved = 255;
  info->iEncPayloadFormat = -1;
  info->ucDecReserved = 0;
  info->uiDecBitRate = kBitRate;
  info->uiDecFrameSize = kFrameSamples;
  info->iDecPayloadFormat = -1;
  info->uiComplexity = 0;
}

static int32_t ZEV_G722_GetVersion(char* buffer, uint32_t length) {
  if (buffer == nullptr) return ZEV_CODEC_ERR_NULL_HANDLE;
  if (length < sizeof(kVersion)) return ZEV_CODEC_ERR_VERSION_BUF;
  std::memcpy(buffer, kVersion, sizeof(kVersion));
  return ZEV_CODEC_OK;
}

static int32_t ZEV_G722_CreateEncoder(void** handle_out) {
  if (handle_out == nullptr) return ZEV_CODEC_ERR_NULL_HANDLE;
  *handle_out = nullptr;
  auto* enc = static_cast<EncoderInstance*>(std::malloc(sizeof(EncoderInstance)));
  if (enc == nullptr) return ZEV_CODEC_ERR_NO_MEMORY;
  enc->state = static_cast<QZ_BRV_G722_STATE*>(std::malloc(sizeof(QZ_BRV_G722_STATE)));
  if (enc->state == nullptr) {
    std::free(enc);
    return ZEV_CODEC_ERR_NO_MEMORY;
  }
  // Zeroed so that coding before control operation 2 is defined, though not supported.
  std::memset(enc->state, 0, sizeof(*enc->state));
  *handle_out = enc;
  return ZEV_CODEC_OK;
}

static void ZEV_G722_DestroyEncoder(void* handle) {
  auto* enc = static_cast<EncoderInstance*>(handle);
  if (enc == nullptr) return;
  std::free(enc->state);
  std::free(enc);
}

static int32_t ZEV_G722_CreateDecoder(void** handle_out) {
  if (handle_out == nullptr) return ZEV_CODEC_ERR_NULL_HANDLE;
  *handle_out = nullptr;
  auto* dec = static_cast<DecoderInstance*>(std::malloc(sizeof(DecoderInstance)));
  if (dec == nullptr) return ZEV_CODEC_ERR_NO_MEMORY;
  dec->state = static_cast<QZ_BRV_G722_STATE*>(std::malloc(sizeof(QZ_BRV_G722_STATE)));
  dec->plc = static_cast<QZ_BRV_G722_WB_PLC_STATE*>(std::malloc(sizeof(QZ_BRV_G722_WB_PLC_STATE)));
  if (dec->state == nullptr || dec->plc == nullptr) {
    std::free(dec->state);
    std::free(dec->plc);
    std::free(dec);
    return ZEV_CODEC_ERR_NO_MEMORY;
  }
  // As for the encoder: defined contents before control operation 2 sets the initial values.
  std::memset(dec->state, 0, sizeof(*dec->state));
  QZ_BRV_G722_reset_decoder(dec->state);
  QZ_BRV_G722_Reset_WB_PLC(dec->plc);
  *handle_out = dec;
  return ZEV_CODEC_OK;
}

static void ZEV_G722_DestroyDecoder(void* handle) {
  auto* dec = static_cast<DecoderInstance*>(handle);
  if (dec == nullptr) return;
  std::free(dec->state);
  std::free(dec->plc);
  std::free(dec);
}

static int32_t ZEV_G722_EncoderControl(void* handle, uint32_t op, _ZEV_CODEC_INFO_STRU* info) {
  if (handle == nullptr) return ZEV_CODEC_ERR_NULL_HANDLE;
  if (info == nullptr) return ZEV_CODEC_ERR_NULL_RECORD;
  if (op > ZEV_CODEC_CTRL_INIT) return ZEV_CODEC_ERR_CTRL_OP;
  if (op == ZEV_CODEC_CTRL_GET) {
    ZEV_G722_GetCodecInfo(info);
    info->enInfoType = ZEV_CODEC_INFO_ENCODER;
    return ZEV_CODEC_OK;
  }
  int32_t rc = check_settings(info->uiEncBitRate, info->uiEncFrameSize, info->usSampleRate);
  if (rc != ZEV_CODEC_OK) return rc;
  if (op == ZEV_CODEC_CTRL_INIT)
    QZ_BRV_G722_reset_encoder(static_cast<EncoderInstance*>(handle)->state);
  return ZEV_CODEC_OK;
}

static int32_t ZEV_G722_Encode(void* handle, _ZEV_CODEC_ENCODE_IO_STRU* io) {
  if (handle == nullptr) return ZEV_CODEC_ERR_NULL_HANDLE;
  if (io == nullptr) return ZEV_CODEC_ERR_NULL_RECORD;
  if (io->psPcm == nullptr) return ZEV_CODEC_ERR_NULL_INPUT;
  if (io->pucOut == nullptr) return ZEV_CODEC_ERR_NULL_OUTPUT;
  if (io->iSampleNum != kFrameSamples) return ZEV_CODEC_ERR_FRAME_SIZE;
  Word16 codes[kFrameBytes];
  QZ_BRV_G722_encode(io->psPcm, codes, kFrameSamples, static_cast<EncoderInstance*>(handle)->state);
  for (int i = 0; i < kFrameBytes; ++i) io->pucOut[i] = static_cast<uint8_t>(codes[i] & 0xff);
  io->iSampleUsed = kFrameSamples;
  io->iFrameType = 0;
  io->iCodecFrameType = 0;
  io->iOutLen = kFrameBytes;
  io->iBitRate = static_cast<int32_t>(kBitRate);
  return ZEV_CODEC_OK;
}

static int32_t ZEV_G722_DecoderControl(void* handle, uint32_t op, _ZEV_CODEC_INFO_STRU* info) {
  if (handle == nullptr) return ZEV_CODEC_ERR_NULL_HANDLE;
  if (info == nullptr) return ZEV_CODEC_ERR_NULL_RECORD;
  if (op > ZEV_CODEC_CTRL_INIT) return ZEV_CODEC_ERR_CTRL_OP;
  if (op == ZEV_CODEC_CTRL_GET) {
    ZEV_G722_GetCodecInfo(info);
    info->enInfoType = ZEV_CODEC_INFO_DECODER;
    return ZEV_CODEC_OK;
  }
  int32_t rc = check_settings(info->uiDecBitRate, info->uiDecFrameSize, info->usSampleRate);
  if (rc != ZEV_CODEC_OK) return rc;
  if (op == ZEV_CODEC_CTRL_INIT) {
    auto* dec = static_cast<DecoderInstance*>(handle);
    QZ_BRV_G722_reset_decoder(dec->state);
    QZ_BRV_G722_Reset_WB_PLC(dec->plc);
  }
  return ZEV_CODEC_OK;
}

// Copies the payload into buffer (which may overlap it) and describes each whole 80-byte
// frame, at most 24. A short tail is an error; the items written before it stay.
static int32_t ZEV_G722_SplitPayload(void* handle, const uint8_t* payload, int32_t length,
                                     uint8_t* buffer, _ZEV_CODEC_FRAME_ITEM_STRU* items,
                                     int32_t* count_out) {
  if (handle == nullptr) return ZEV_CODEC_ERR_NULL_HANDLE;
  if (payload == nullptr) return ZEV_CODEC_ERR_NULL_INPUT;
  if (buffer == nullptr) return ZEV_CODEC_ERR_NULL_OUTPUT;
  if (length <= 0) return ZEV_CODEC_ERR_EMPTY_PAYLOAD;
  if (items == nullptr) return ZEV_CODEC_ERR_NULL_FRAMES;
  if (count_out == nullptr) return ZEV_CODEC_ERR_NULL_OUTPUT;
  std::memmove(buffer, payload, static_cast<size_t>(length));
  int32_t count = 0;
  for (int32_t at = 0; at < length && count < kMaxItems; at += kFrameBytes) {
    if (length - at < kFrameBytes) return ZEV_CODEC_ERR_FRAME_SIZE;
    items[count].iFrameType = 0;
    items[count].pucData = buffer + at;
    items[count].iLen = kFrameBytes;
    items[count].iBitRate = static_cast<int32_t>(kBitRate);
    ++count;
  }
  *count_out = count;
  return ZEV_CODEC_OK;
}

static int32_t ZEV_G722_Decode(void* handle, _ZEV_CODEC_DECODE_IO_STRU* io, int32_t lost) {
  if (handle == nullptr) return ZEV_CODEC_ERR_NULL_HANDLE;
  if (io == nullptr) return ZEV_CODEC_ERR_NULL_RECORD;
  if (io->psPcm == nullptr) return ZEV_CODEC_ERR_NULL_OUTPUT;
  if (lost == 0 && io->pucPayload == nullptr) return ZEV_CODEC_ERR_NULL_INPUT;
  if (static_cast<uint32_t>(lost) > 1) return ZEV_CODEC_ERR_BAD_VALUE;
  // The payload is one 80-byte frame item of the split slot; a shorter one is refused rather
  // than read past its end.
  if (lost == 0 && io->iPayloadLen < kFrameBytes) return ZEV_CODEC_ERR_FRAME_SIZE;
  Word16 codes[kFrameBytes] = {0};
  if (lost == 0) {
    for (int i = 0; i < kFrameBytes; ++i) codes[i] = io->pucPayload[i];
  }
  auto* dec = static_cast<DecoderInstance*>(handle);
  QZ_BRV_G722_G722DecWithPLC(codes, io->psPcm, kFrameSamples, dec->state, dec->plc, lost);
  io->iSampleNum = kFrameSamples;
  io->iSpeech = 1;
  return ZEV_CODEC_OK;
}

}  // extern "C"

namespace {

const _ZEV_CODEC_FUNCS_STRU kG722Table = {
    ZEV_G722_GetCodecInfo,
    nullptr,
    ZEV_G722_GetVersion,
    ZEV_G722_CreateEncoder,
    ZEV_G722_DestroyEncoder,
    ZEV_G722_CreateDecoder,
    ZEV_G722_DestroyDecoder,
    ZEV_G722_EncoderControl,
    nullptr,
    ZEV_G722_Encode,
    ZEV_G722_DecoderControl,
    ZEV_G722_SplitPayload,
    ZEV_G722_Decode,
    nullptr,
};

}  // namespace

extern "C" ZEV_CODEC_API void ZEV_G722_GetAddr(const _ZEV_CODEC_FUNCS_STRU** table_out) {
  if (table_out != nullptr) *table_out = &kG722Table;
}
