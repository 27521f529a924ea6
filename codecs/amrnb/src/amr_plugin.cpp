// The AMR narrowband plug-in adapter: the codec table handed to the audio engine and its slots
// other than pack and split. Every instance is an algorithm handle of the core over one state
// block; the adapter keeps no settings of its own and reads them back from the core.
#include <cstdlib>
#include <cstring>

#include "amr_plugin.h"
#include "zev_amr_plugin.h"
#include "zev_amrnb.h"

namespace {

constexpr int32_t kFrame = 160;
constexpr int32_t kMaxSamples = 1920;
constexpr int32_t kMaxFrameBytes = 31;
constexpr int kModes = 8;
constexpr uint8_t kNoMode = 255;
constexpr uint8_t kRxNoData = 3;
constexpr int32_t kFirstNoDataCode = 5;  // item codes 5 and up reach the core as no data

const uint32_t kFrameSizes[1] = {kFrame};
const uint32_t kBitRates[kModes] = {4750, 5150, 5900, 6700, 7400, 7950, 10200, 12200};

const zev_amr_plugin::Description kDescription = {"AMR",     109,    8000,  kFrameSizes,
                                                  kBitRates, kModes, 12200, 0};

const char kVersion[] =
    "LOG-Sorvik Audio ARMv8 Android AMRNB 7.1.1.B011 10:23:57  Nov 15 2018  LLVM6.0";

int ModeOf(uint32_t rate) {
  for (int m = 0; m < kModes; ++m) {
    if (kBitRates[m] == rate) return m;
  }
  return -1;
}

QZ_BRV_ALG_Handle* Alg(void* handle) { return static_cast<QZ_BRV_ALG_Handle*>(handle); }

// A handle with its state block; the block serves as working and instance memory.
int32_t Create(void** handle_out, int32_t state_size,
               int32_t (*create)(void* const*, QZ_BRV_ALG_Handle*)) {
  if (handle_out == nullptr) return ZEV_CODEC_ERR_NULL_HANDLE;
  *handle_out = nullptr;
  auto* h = static_cast<QZ_BRV_ALG_Handle*>(std::calloc(1, sizeof(QZ_BRV_ALG_Handle)));
  void* block = std::calloc(1, static_cast<size_t>(state_size));
  void* mem[2] = {block, block};
  if (h == nullptr || block == nullptr || create(mem, h) != 0) {
    std::free(block);
    std::free(h);
    return ZEV_CODEC_ERR_NO_MEMORY;
  }
  *handle_out = h;
  return ZEV_CODEC_OK;
}

void Destroy(void* handle) {
  if (handle == nullptr) return;
  std::free(Alg(handle)->persistMem);
  std::free(handle);
}

}  // namespace

extern "C" {

static void ZEV_AMR_GetCodecInfo(_ZEV_CODEC_INFO_STRU* info) {
  zev_amr_plugin::Describe(kDescription, info);
}

static int32_t ZEV_AMR_Reserved(void) { return ZEV_CODEC_ERR_RESERVED; }

static int32_t ZEV_AMR_GetVersion(char* buffer, uint32_t length) {
  return zev_amr_plugin::WriteVersion(kVersion, buffer, length);
}

static int32_t ZEV_AMR_CreateEncoder(void** handle_out) {
  return Create(handle_out, QZ_BRV_AMRENC_STATE_SIZE, QZ_BRV_AMREFR_AMRENC_create);
}

static void ZEV_AMR_DestroyEncoder(void* handle) { Destroy(handle); }

static int32_t ZEV_AMR_CreateDecoder(void** handle_out) {
  return Create(handle_out, QZ_BRV_AMRDEC_STATE_SIZE, QZ_BRV_AMREFR_AMRDEC_create);
}

static void ZEV_AMR_DestroyDecoder(void* handle) { Destroy(handle); }

static int32_t ZEV_AMR_EncoderControl(void* handle, uint32_t op, _ZEV_CODEC_INFO_STRU* info) {
  if (handle == nullptr || info == nullptr) return ZEV_CODEC_ERR_NULL_HANDLE;
  if (op > ZEV_CODEC_CTRL_INIT) return ZEV_CODEC_ERR_CTRL_OP;
  QZ_BRV_AMRENC_Params now;
  if (op == ZEV_CODEC_CTRL_GET) {
    ZEV_AMR_GetCodecInfo(info);
    info->enInfoType = ZEV_CODEC_INFO_ENCODER;
    if (QZ_BRV_AMREFR_AMRENC_control(Alg(handle), QZ_BRV_AMR_CMD_GET, &now) != 0) {
      return ZEV_CODEC_ERR_CODEC;
    }
    info->ucEncVadDtx = now.dtx;
    info->uiEncBitRate = now.mode < kModes ? kBitRates[now.mode] : 255;
    info->iEncPayloadFormat = now.payloadFormat;
    return ZEV_CODEC_OK;
  }
  if (info->ucEncVadDtx > 1) return ZEV_CODEC_ERR_VAD_DTX;
  if (static_cast<uint32_t>(info->iEncPayloadFormat) > 1) return ZEV_CODEC_ERR_PAYLOAD_FORMAT;
  const int mode = ModeOf(info->uiEncBitRate);
  if (mode < 0) return ZEV_CODEC_ERR_BIT_RATE;
  QZ_BRV_AMRENC_Params p = QZ_BRV_AMREFR_AMRENC_DEFAULT_PARAMS;
  p.mode = static_cast<uint8_t>(mode);
  p.dtx = info->ucEncVadDtx != 0 ? 1 : 0;
  if (op == ZEV_CODEC_CTRL_INIT) {
    p.payloadFormat = static_cast<uint8_t>(info->iEncPayloadFormat);
    return QZ_BRV_AMREFR_AMRENC_control(Alg(handle), QZ_BRV_AMR_CMD_INIT, &p) == 0
               ? ZEV_CODEC_OK
               : ZEV_CODEC_ERR_CODEC;
  }
  // A running encoder keeps its payload format: pack and split would go on framing the old
  // way, so another format is refused here (control op 2 applies it).
  if (QZ_BRV_AMREFR_AMRENC_control(Alg(handle), QZ_BRV_AMR_CMD_GET, &now) != 0 ||
      now.payloadFormat != info->iEncPayloadFormat) {
    return ZEV_CODEC_ERR_CODEC;
  }
  p.payloadFormat = now.payloadFormat;
  return QZ_BRV_AMREFR_AMRENC_control(Alg(handle), QZ_BRV_AMR_CMD_SET, &p) == 0
             ? ZEV_CODEC_OK
             : ZEV_CODEC_ERR_CODEC;
}

static int32_t ZEV_AMR_Encode(void* handle, _ZEV_CODEC_ENCODE_IO_STRU* io) {
  if (handle == nullptr || io == nullptr || io->psPcm == nullptr || io->pucOut == nullptr) {
    return ZEV_CODEC_ERR_NULL_HANDLE;
  }
  if (io->iSampleNum < 1 || io->iSampleNum > kMaxSamples || io->iSampleNum % kFrame != 0) {
    return ZEV_CODEC_ERR_SAMPLE_NUM;
  }
  // The caller's samples stay as they are: the core gets a copy.
  int16_t pcm[kFrame];
  std::memcpy(pcm, io->psPcm, sizeof(pcm));
  QZ_BRV_AMRENC_OutArgs out;
  if (QZ_BRV_AMREFR_AMRENC_apply(Alg(handle), pcm, &out, nullptr) != 0) {
    return ZEV_CODEC_ERR_CODEC;
  }
  io->iFrameType = out.txType == 0 ? 0 : (out.txType <= 2 ? 1 : 2);
  int32_t n = io->iFrameType == 2 ? 0 : out.byteCount;
  if (n < 0) n = 0;
  if (n > kMaxFrameBytes) n = kMaxFrameBytes;
  std::memcpy(io->pucOut, out.bits, static_cast<size_t>(n));
  io->iOutLen = n;
  io->iSampleUsed = kFrame;
  io->iCodecFrameType = out.frameType;
  io->iBitRate = out.bitRate;
  return ZEV_CODEC_OK;
}

static int32_t ZEV_AMR_DecoderControl(void* handle, uint32_t op, _ZEV_CODEC_INFO_STRU* info) {
  if (handle == nullptr || info == nullptr) return ZEV_CODEC_ERR_NULL_HANDLE;
  if (op > ZEV_CODEC_CTRL_INIT) return ZEV_CODEC_ERR_CTRL_OP;
  QZ_BRV_AMRDEC_Params p;
  if (op == ZEV_CODEC_CTRL_GET) {
    ZEV_AMR_GetCodecInfo(info);
    info->enInfoType = ZEV_CODEC_INFO_DECODER;
    if (QZ_BRV_AMREFR_AMRDEC_control(Alg(handle), QZ_BRV_AMR_CMD_GET, &p) != 0) {
      return ZEV_CODEC_ERR_CODEC;
    }
    info->uiDecBitRate = static_cast<uint32_t>(p.bitRate);
    info->iDecPayloadFormat = p.payloadFormat;
    return ZEV_CODEC_OK;
  }
  if (static_cast<uint32_t>(info->iDecPayloadFormat) > 1) return ZEV_CODEC_ERR_PAYLOAD_FORMAT;
  if (ModeOf(info->uiDecBitRate) < 0) return ZEV_CODEC_ERR_BIT_RATE;
  p = QZ_BRV_AMREFR_AMRDEC_DEFAULT_PARAMS;
  p.bitRate = static_cast<int32_t>(info->uiDecBitRate);
  int32_t cmd = QZ_BRV_AMR_CMD_SET;
  if (op == ZEV_CODEC_CTRL_INIT) {
    p.payloadFormat = static_cast<uint8_t>(info->iDecPayloadFormat);
    cmd = QZ_BRV_AMR_CMD_INIT;
  }
  return QZ_BRV_AMREFR_AMRDEC_control(Alg(handle), cmd, &p) == 0 ? ZEV_CODEC_OK
                                                                 : ZEV_CODEC_ERR_CODEC;
}

static int32_t ZEV_AMR_Decode(void* handle, _ZEV_CODEC_DECODE_IO_STRU* io, int32_t lost) {
  if (handle == nullptr || io == nullptr || io->psPcm == nullptr) {
    return ZEV_CODEC_ERR_NULL_HANDLE;
  }
  // Cleared first, so that a short or empty frame leaves no stale bytes behind.
  QZ_BRV_AMRDEC_InArgs in;
  std::memset(&in, 0, sizeof(in));
  in.frameType = static_cast<uint8_t>(io->iFrameType);
  const bool have = lost == 0 && io->pucPayload != nullptr;
  if (io->iPayloadLen > static_cast<int32_t>(sizeof(in.bits))) {
    in.frameType = kRxNoData;
  } else if (have && io->iPayloadLen > 0) {
    std::memcpy(in.bits, io->pucPayload, static_cast<size_t>(io->iPayloadLen));
  }
  const int mode = ModeOf(static_cast<uint32_t>(io->iBitRate));
  in.mode = mode < 0 ? kNoMode : static_cast<uint8_t>(mode);
  if (mode < 0 || !have || static_cast<uint32_t>(io->iFrameType) >= kFirstNoDataCode) {
    std::memset(in.bits, 0, sizeof(in.bits));
    in.frameType = kRxNoData;
    in.mode = kNoMode;
  }
  if (QZ_BRV_AMREFR_AMRDEC_apply(Alg(handle), &in, io->psPcm, nullptr) != 0) {
    return ZEV_CODEC_ERR_CODEC;
  }
  io->iSampleNum = kFrame;
  io->iSpeech = in.frameType == 0 ? 1 : 0;
  return ZEV_CODEC_OK;
}

}  // extern "C"

namespace {

const _ZEV_CODEC_FUNCS_STRU kAmrTable = {
    ZEV_AMR_GetCodecInfo,   ZEV_AMR_Reserved,
    ZEV_AMR_GetVersion,     ZEV_AMR_CreateEncoder,
    ZEV_AMR_DestroyEncoder, ZEV_AMR_CreateDecoder,
    ZEV_AMR_DestroyDecoder, ZEV_AMR_EncoderControl,
    ZEV_AMR_PackFrames,     ZEV_AMR_Encode,
    ZEV_AMR_DecoderControl, ZEV_AMR_SplitPayload,
    ZEV_AMR_Decode,         nullptr,
};

}  // namespace

extern "C" ZEV_CODEC_API void ZEV_AMR_GetAddr(const _ZEV_CODEC_FUNCS_STRU** table_out) {
  if (table_out != nullptr) *table_out = &kAmrTable;
}
