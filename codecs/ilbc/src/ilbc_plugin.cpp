// The iLBC plug-in adapter: the codec table handed to the audio engine and its slots.
//
// Two modes: 20 ms frames of 160 samples in 38 bytes (15200 bit/s) and 30 ms frames of 240
// samples in 50 bytes (13333 bit/s). A received payload is a run of frames of one mode; its
// length tells which (a whole multiple of 50 bytes: 30 ms frames).
#include <algorithm>
#include <cstring>

#include "ilbc_codec.h"
#include "zev_ilbc.h"

namespace {

struct Mode {
  int ms;         // the codec's mode
  int samples;    // frame length
  int bytes;      // coded frame
  int bit_rate;   // bit/s
  int max_items;  // frames taken from one payload
};
constexpr Mode kModes[2] = {{20, 160, 38, 15200, 12}, {30, 240, 50, 13333, 8}};

const Mode& ModeOf(int ms) { return ms == 30 ? kModes[1] : kModes[0]; }
// The mode of a frame size and bit rate pair, or null when they are not one.
const Mode* ModeOf(uint32_t samples, uint32_t bit_rate) {
  for (const Mode& m : kModes) {
    if (samples == static_cast<uint32_t>(m.samples) &&
        bit_rate == static_cast<uint32_t>(m.bit_rate))
      return &m;
  }
  return nullptr;
}

const uint32_t kFrameSizes[2] = {240, 160};
const uint32_t kBitRates[2] = {13333, 15200};

const char kVersion[] =
    "LOG-Sorvik Audio ARMv8 Android iLBC 7.1.1.B011 11:18:55  Nov 15 2018 LLVM 6.0";
static_assert(sizeof(kVersion) == 78, "77 characters and the terminating zero");

QZ_BRV_ILBC_CODEC* Codec(void* handle) { return static_cast<QZ_BRV_ILBC_CODEC*>(handle); }

int32_t Create(void** handle_out, QZ_BRV_ILBC_KIND kind) {
  if (handle_out == nullptr) return ZEV_CODEC_ERR_NULL_HANDLE;
  *handle_out = nullptr;
  QZ_BRV_ILBC_CODEC* codec = QZ_BRV_ILBC_Create(kind);
  if (codec == nullptr) return ZEV_CODEC_ERR_NO_MEMORY;
  if (QZ_BRV_ILBC_Init(codec, 20) != 0) {
    QZ_BRV_ILBC_Free(codec);
    return ZEV_CODEC_ERR_NO_MEMORY;
  }
  *handle_out = codec;
  return ZEV_CODEC_OK;
}

}  // namespace

extern "C" {

static void ZEV_iLBC_GetCodecInfo(_ZEV_CODEC_INFO_STRU* info) {
  if (info == nullptr) return;
  info->enInfoType = ZEV_CODEC_INFO_DESCRIPTION;
  std::memcpy(info->szCodecName, "iLBC", sizeof("iLBC"));
  info->ucPayloadType = 98;
  info->usSampleRate = 8000;
  info->uiChannels = 1;
  info->ucFrameSizeNum = 2;
  info->puiFrameSizes = kFrameSizes;
  info->ucBitRateNum = 2;
  info->puiBitRates = kBitRates;
  info->uiEncBitRate = 15200;
  info->uiEncFrameSize = 160;
  info->ucEncVadDtx = 255;
  info->ucEncReserved = 255;
  info->iEncPayloadFormat = -1;
  info->ucDecReserved = 255;
  info->uiDecBitRate = 15200;
  info->uiDecFrameSize = 160;
  info->iDecPayloadFormat = -1;
}

// Control of either side: operation 0 reports the instance's mode in the side's fields,
// operations 1 and 2 re-initialise it in the mode of a valid frame size and bit rate pair.
static int32_t Control(void* handle, uint32_t op, _ZEV_CODEC_INFO_STRU* info, uint32_t side) {
  if (handle == nullptr || info == nullptr) return ZEV_CODEC_ERR_NULL_HANDLE;
  if (op > ZEV_CODEC_CTRL_INIT) return ZEV_CODEC_ERR_BAD_VALUE;
  const bool enc = side == ZEV_CODEC_INFO_ENCODER;
  uint32_t* bit_rate = enc ? &info->uiEncBitRate : &info->uiDecBitRate;
  uint32_t* frame_size = enc ? &info->uiEncFrameSize : &info->uiDecFrameSize;
  if (op == ZEV_CODEC_CTRL_GET) {
    const Mode& m = ModeOf(QZ_BRV_ILBC_Mode(Codec(handle)));
    ZEV_iLBC_GetCodecInfo(info);
    info->enInfoType = side;
    *bit_rate = m.bit_rate;
    *frame_size = m.samples;
    return ZEV_CODEC_OK;
  }
  const Mode* m = ModeOf(*frame_size, *bit_rate);
  if (m == nullptr) return ZEV_CODEC_ERR_BAD_VALUE;
  return QZ_BRV_ILBC_Init(Codec(handle), m->ms) == 0 ? ZEV_CODEC_OK : ZEV_CODEC_ERR_CODEC;
}

static int32_t ZEV_iLBC_Reserved(void) { return ZEV_CODEC_ERR_RESERVED; }

static int32_t ZEV_iLBC_GetVersion(char* buffer, uint32_t length) {
  if (buffer == nullptr) return ZEV_CODEC_ERR_NULL_HANDLE;
  if (length < sizeof(kVersion)) return ZEV_CODEC_ERR_BAD_VALUE;
  std::memcpy(buffer, kVersion, sizeof(kVersion));
  return ZEV_CODEC_OK;
}

static int32_t ZEV_iLBC_CreateEncoder(void** handle_out) {
  return Create(handle_out, QZ_BRV_ILBC_ENCODER);
}

static void ZEV_iLBC_DestroyEncoder(void* handle) { QZ_BRV_ILBC_Free(Codec(handle)); }

static int32_t ZEV_iLBC_CreateDecoder(void** handle_out) {
  return Create(handle_out, QZ_BRV_ILBC_DECODER);
}

static void ZEV_iLBC_DestroyDecoder(void* handle) { QZ_BRV_ILBC_Free(Codec(handle)); }

static int32_t ZEV_iLBC_EncoderControl(void* handle, uint32_t op, _ZEV_CODEC_INFO_STRU* info) {
  return Control(handle, op, info, ZEV_CODEC_INFO_ENCODER);
}

static int32_t ZEV_iLBC_Encode(void* handle, _ZEV_CODEC_ENCODE_IO_STRU* io) {
  if (handle == nullptr || io == nullptr || io->psPcm == nullptr || io->pucOut == nullptr)
    return ZEV_CODEC_ERR_NULL_HANDLE;
  const Mode& m = ModeOf(QZ_BRV_ILBC_Mode(Codec(handle)));
  if (io->iSampleNum < 1 || io->iSampleNum > 1920 || io->iSampleNum % m.samples != 0)
    return ZEV_CODEC_ERR_SAMPLE_NUM;
  // One frame per call; the engine calls again for the rest.
  int16_t block[QZ_BRV_ILBC_MAX_SAMPLES];
  std::memcpy(block, io->psPcm, m.samples * sizeof(int16_t));
  const int bytes = QZ_BRV_ILBC_EncodeBlock(Codec(handle), block, io->pucOut);
  if (bytes != m.bytes) return ZEV_CODEC_ERR_CODEC;
  io->iSampleUsed = m.samples;
  io->iFrameType = 0;
  io->iOutLen = m.bytes;
  io->iBitRate = m.bit_rate;
  return ZEV_CODEC_OK;
}

static int32_t ZEV_iLBC_DecoderControl(void* handle, uint32_t op, _ZEV_CODEC_INFO_STRU* info) {
  return Control(handle, op, info, ZEV_CODEC_INFO_DECODER);
}

// Copies the frames of one payload into buffer (which may overlap it) and describes each.
// Bytes that make no whole frame, and frames beyond the mode's maximum, are neither copied
// nor described. A payload of the other mode re-initialises the decoder in its mode.
static int32_t ZEV_iLBC_SplitPayload(void* handle, const uint8_t* payload, int32_t length,
                                     uint8_t* buffer, _ZEV_CODEC_FRAME_ITEM_STRU* items,
                                     int32_t* count_out) {
  if (payload == nullptr || handle == nullptr || buffer == nullptr || items == nullptr ||
      count_out == nullptr)
    return ZEV_CODEC_ERR_NULL_HANDLE;
  if (length <= 0) return ZEV_CODEC_ERR_EMPTY_PAYLOAD;
  const Mode& m = length % kModes[1].bytes == 0 ? kModes[1] : kModes[0];
  if (QZ_BRV_ILBC_Mode(Codec(handle)) != m.ms && QZ_BRV_ILBC_Init(Codec(handle), m.ms) != 0)
    return ZEV_CODEC_ERR_CODEC;
  const int32_t count = std::min(length / m.bytes, m.max_items);
  std::memmove(buffer, payload, static_cast<size_t>(count) * m.bytes);
  for (int32_t i = 0; i < count; ++i) {
    items[i].iFrameType = -1;
    items[i].pucData = buffer + i * m.bytes;
    items[i].iLen = m.bytes;
    items[i].iBitRate = -1;
  }
  *count_out = count;
  return ZEV_CODEC_OK;
}

// One frame of the decoder's mode: decoded (lost 0), concealed (lost 1) or silence (any other
// value). A payload that is not one frame of the mode, or that the codec refuses, is refused
// with the output untouched.
static int32_t ZEV_iLBC_Decode(void* handle, _ZEV_CODEC_DECODE_IO_STRU* io, int32_t lost) {
  if (handle == nullptr || io == nullptr || io->psPcm == nullptr) return ZEV_CODEC_ERR_NULL_HANDLE;
  const Mode& m = ModeOf(QZ_BRV_ILBC_Mode(Codec(handle)));
  int16_t frame[QZ_BRV_ILBC_MAX_SAMPLES] = {0};
  if (lost == 1) {
    QZ_BRV_ILBC_Conceal(Codec(handle), frame);
  } else if (lost == 0) {
    if (io->pucPayload == nullptr) return ZEV_CODEC_ERR_NULL_HANDLE;
    if (io->iPayloadLen != m.bytes) return ZEV_CODEC_ERR_BAD_VALUE;
    int16_t speech_type = 0;
    if (QZ_BRV_ILBC_DecodeFrame(Codec(handle), io->pucPayload, m.bytes, frame, &speech_type) !=
        m.samples)
      return ZEV_CODEC_ERR_BAD_VALUE;
    io->iSpeech = 1;
  }
  std::memcpy(io->psPcm, frame, m.samples * sizeof(int16_t));
  io->iSampleNum = m.samples;
  return ZEV_CODEC_OK;
}

}  // extern "C"

namespace {

const _ZEV_CODEC_FUNCS_STRU kIlbcTable = {
    ZEV_iLBC_GetCodecInfo,
    ZEV_iLBC_Reserved,
    ZEV_iLBC_GetVersion,
    ZEV_iLBC_CreateEncoder,
    ZEV_iLBC_DestroyEncoder,
    ZEV_iLBC_CreateDecoder,
    ZEV_iLBC_DestroyDecoder,
    ZEV_iLBC_EncoderControl,
    nullptr,
    ZEV_iLBC_Encode,
    ZEV_iLBC_DecoderControl,
    ZEV_iLBC_SplitPayload,
    ZEV_iLBC_Decode,
    nullptr,
};

}  // namespace

extern "C" ZEV_CODEC_API void ZEV_iLBC_GetAddr(const _ZEV_CODEC_FUNCS_STRU** table_out) {
  if (table_out != nullptr) *table_out = &kIlbcTable;
}
