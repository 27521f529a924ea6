// The G.729 plug-in adapter: the codec table handed to the audio engine and its slots.
//
// A frame is 10 ms: 80 samples at 8000 Hz. A speech frame is 10 bytes, a SID frame 2, a frame
// that the discontinuous transmission suppresses none. The codec's parameter words are in host
// order; the payload carries them most significant byte first (RFC 3551), and a payload is
// any number of speech frames followed by SID frames, cut by length alone.
#include <cstdlib>
#include <cstring>

#include "g729_decoder.h"
#include "g729_encoder.h"
#include "zev_g729.h"

namespace {

constexpr uint32_t kSampleRate = 8000;
constexpr uint32_t kBitRate = 8000;
constexpr int32_t kFrameSamples = G729_L_FRAME;
constexpr int32_t kMaxItems = 24;  // frames cut from one payload at most

const uint32_t kFrameSizes[1] = {kFrameSamples};
const uint32_t kBitRates[1] = {kBitRate};

const char kVersion[] =
    "LOG-Sorvik Audio ARMv8 Android G729AB 7.1.1.B011 11:10:59 Nov 15 2018 LLVM6.0";
static_assert(sizeof(kVersion) == 78, "77 characters and the terminating zero");

// Encoder instance: a holder of the codec state.
struct EncoderInstance {
  G729AB_ENC_STATE* state;
};

int32_t check_rate_and_size(uint32_t bitRate, uint32_t frameSize) {
  if (bitRate != kBitRate || frameSize != static_cast<uint32_t>(kFrameSamples))
    return ZEV_CODEC_ERR_BAD_VALUE;
  return ZEV_CODEC_OK;
}

}  // namespace

extern "C" {

static void ZEV_G729_GetCodecInfo(_ZEV_CODEC_INFO_STRU* info) {
  if (info == nullptr) return;
  info->enInfoType = ZEV_CODEC_INFO_DESCRIPTION;
  std::memcpy(info->szCodecName, "G729", sizeof("G729"));
  info->ucPayloadType = 18;
  info->usSampleRate = static_cast<uint16_t>(kSampleRate);
  info->uiChannels = 1;
  info->ucFrameSizeNum = 1;
  info->puiFrameSizes = kFrameSizes;
  info->ucBitRateNum = 1;
  info->puiBitRates = kBitRates;
  info->uiEncBitRate = kBitRate;
  info->uiEncFrameSize = kFrameSamples;
  info->ucEncVadDtx = 0;
  info->ucEncReserved = 255;
  info->iEncPayloadFormat = -1;
  info->ucDecReserved = 255;
  info->uiDecBitRate = kBitRate;
  info->uiDecFrameSize = kFrameSamples;
  info->iDecPayloadFormat = -1;
}

static int32_t ZEV_G729_Reserved(void) { return ZEV_CODEC_ERR_RESERVED; }

static int32_t ZEV_G729_GetVersion(char* buffer, uint32_t length) {
  if (buffer == nullptr) return ZEV_CODEC_ERR_NULL_HANDLE;
  if (length < sizeof(kVersion)) return ZEV_CODEC_ERR_BAD_VALUE;
  std::memcpy(buffer, kVersion, sizeof(kVersion));
  return ZEV_CODEC_OK;
}

static int32_t ZEV_G729_CreateEncoder(void** handle_out) {
  if (handle_out == nullptr) return ZEV_CODEC_ERR_NULL_HANDLE;
  *handle_out = nullptr;
  auto* enc = static_cast<EncoderInstance*>(std::malloc(sizeof(EncoderInstance)));
  if (enc == nullptr) return ZEV_CODEC_ERR_NO_MEMORY;
  enc->state = static_cast<G729AB_ENC_STATE*>(std::calloc(1, sizeof(G729AB_ENC_STATE)));
  if (enc->state == nullptr) {
    std::free(enc);
    return ZEV_CODEC_ERR_NO_MEMORY;
  }
  *handle_out = enc;
  return ZEV_CODEC_OK;
}

static void ZEV_G729_DestroyEncoder(void* handle) {
  auto* enc = static_cast<EncoderInstance*>(handle);
  if (enc == nullptr) return;
  std::free(enc->state);
  std::free(enc);
}

// The decoder state is allocated zero-filled, so that a decode before control operation 2
// (not supported) reads defined memory.
static int32_t ZEV_G729_CreateDecoder(void** handle_out) {
  if (handle_out == nullptr) return ZEV_CODEC_ERR_NULL_HANDLE;
  *handle_out = std::calloc(1, sizeof(G729AB_DEC_STATE));
  return *handle_out == nullptr ? ZEV_CODEC_ERR_NO_MEMORY : ZEV_CODEC_OK;
}

static void ZEV_G729_DestroyDecoder(void* handle) { std::free(handle); }

static int32_t ZEV_G729_EncoderControl(void* handle, uint32_t op, _ZEV_CODEC_INFO_STRU* info) {
  if (handle == nullptr || info == nullptr) return ZEV_CODEC_ERR_NULL_HANDLE;
  G729AB_ENC_STATE* st = static_cast<EncoderInstance*>(handle)->state;
  switch (op) {
    case ZEV_CODEC_CTRL_GET:
      ZEV_G729_GetCodecInfo(info);
      info->enInfoType = ZEV_CODEC_INFO_ENCODER;
      info->ucEncVadDtx = static_cast<uint8_t>(st->vad_enable);
      return ZEV_CODEC_OK;
    case ZEV_CODEC_CTRL_SET:
    case ZEV_CODEC_CTRL_INIT: {
      int32_t rc = check_rate_and_size(info->uiEncBitRate, info->uiEncFrameSize);
      if (rc != ZEV_CODEC_OK) return rc;
      if (info->ucEncVadDtx > 1) return ZEV_CODEC_ERR_BAD_VALUE;
      if (op == ZEV_CODEC_CTRL_SET) {
        st->vad_enable = info->ucEncVadDtx;  // from the next frame, without a reset
      } else {
        QZ_BRV_G729AB_Init_encoder(st, info->ucEncVadDtx);
      }
      return ZEV_CODEC_OK;
    }
    default:
      return ZEV_CODEC_ERR_BAD_VALUE;
  }
}

static int32_t ZEV_G729_Encode(void* handle, _ZEV_CODEC_ENCODE_IO_STRU* io) {
  if (handle == nullptr || io == nullptr || io->psPcm == nullptr || io->pucOut == nullptr)
    return ZEV_CODEC_ERR_NULL_HANDLE;
  if (io->iSampleNum != kFrameSamples) return ZEV_CODEC_ERR_SAMPLE_NUM;
  G729AB_ENC_STATE* st = static_cast<EncoderInstance*>(handle)->state;
  Word16 words[G729_SPEECH_WORDS];
  QZ_BRV_G729AB_Encode(st, io->psPcm, words);
  // The payload: the words most significant byte first.
  for (int i = 0; i < st->frame_bytes; ++i)
    io->pucOut[i] = static_cast<uint8_t>(static_cast<uint16_t>(words[i / 2]) >> (i % 2 ? 0 : 8));
  io->iFrameType = st->frame_type;
  io->iCodecFrameType = st->frame_type;
  io->iOutLen = st->frame_bytes;
  io->iBitRate = static_cast<int32_t>(kBitRate);
  io->iSampleUsed = kFrameSamples;
  return ZEV_CODEC_OK;
}

static int32_t ZEV_G729_DecoderControl(void* handle, uint32_t op, _ZEV_CODEC_INFO_STRU* info) {
  if (handle == nullptr || info == nullptr) return ZEV_CODEC_ERR_NULL_HANDLE;
  switch (op) {
    case ZEV_CODEC_CTRL_GET:
      ZEV_G729_GetCodecInfo(info);
      info->enInfoType = ZEV_CODEC_INFO_DECODER;
      return ZEV_CODEC_OK;
    case ZEV_CODEC_CTRL_SET:
    case ZEV_CODEC_CTRL_INIT: {
      int32_t rc = check_rate_and_size(info->uiDecBitRate, info->uiDecFrameSize);
      if (rc != ZEV_CODEC_OK) return rc;
      if (op == ZEV_CODEC_CTRL_INIT)
        QZ_BRV_G729AB_Init_decoder(static_cast<G729AB_DEC_STATE*>(handle));
      return ZEV_CODEC_OK;
    }
    default:
      return ZEV_CODEC_ERR_BAD_VALUE;
  }
}

// Cuts a payload into 10-byte speech items while 10 bytes remain, then 2-byte SID items, at
// most 24; the bytes the items cover are copied into buffer (which may overlap the payload)
// and the items point there. A last single byte cannot be a frame and is dropped, as are the
// bytes after the 24th item.
static int32_t ZEV_G729_SplitPayload(void* handle, const uint8_t* payload, int32_t length,
                                     uint8_t* buffer, _ZEV_CODEC_FRAME_ITEM_STRU* items,
                                     int32_t* count_out) {
  if (payload == nullptr || handle == nullptr || buffer == nullptr || items == nullptr ||
      count_out == nullptr)
    return ZEV_CODEC_ERR_NULL_HANDLE;
  if (length == 0) return ZEV_CODEC_ERR_EMPTY_PAYLOAD;
  int32_t count = 0;
  int32_t at = 0;
  while (length - at >= G729_SID_BYTES && count < kMaxItems) {
    const int32_t len = (length - at >= G729_SPEECH_BYTES) ? G729_SPEECH_BYTES : G729_SID_BYTES;
    items[count].iFrameType = (len == G729_SPEECH_BYTES) ? G729_FRAME_SPEECH : G729_FRAME_SID;
    items[count].pucData = buffer + at;
    items[count].iLen = len;
    items[count].iBitRate = static_cast<int32_t>(kBitRate);
    ++count;
    at += len;
  }
  if (at > 0) std::memmove(buffer, payload, static_cast<size_t>(at));
  *count_out = count;
  return ZEV_CODEC_OK;
}

// Decodes one frame item, or conceals a lost one (lost 1 or an empty item). The payload is
// read, not changed: its words are taken most significant byte first. An item shorter than its
// frame type needs (10 bytes for speech, 2 for SID), or of another frame type, is decoded as a
// missing frame.
static int32_t ZEV_G729_Decode(void* handle, _ZEV_CODEC_DECODE_IO_STRU* io, int32_t lost) {
  if (handle == nullptr || io == nullptr || io->psPcm == nullptr) return ZEV_CODEC_ERR_NULL_HANDLE;
  auto* st = static_cast<G729AB_DEC_STATE*>(handle);
  const bool missing = lost == 1 || io->iPayloadLen == 0;
  if (!missing && io->pucPayload == nullptr) return ZEV_CODEC_ERR_NULL_HANDLE;
  Word16 words[G729_SPEECH_WORDS] = {0};
  st->frame_type = G729_FRAME_NONE;
  st->payload_bytes = 0;
  st->bit_rate = static_cast<Word16>(kBitRate);
  if (!missing) {
    const int32_t need = io->iFrameType == G729_FRAME_SPEECH ? G729_SPEECH_BYTES
                         : io->iFrameType == G729_FRAME_SID  ? G729_SID_BYTES
                                                             : 0;
    if (need > 0 && io->iPayloadLen >= need) {
      st->frame_type = static_cast<Word16>(io->iFrameType);
      st->payload_bytes = static_cast<Word16>(need);
      for (int i = 0; i < need / 2; ++i)
        words[i] = static_cast<Word16>(io->pucPayload[2 * i] << 8 | io->pucPayload[2 * i + 1]);
    }
  }
  QZ_BRV_G729AB_Decode(st, words, io->psPcm);
  io->iSampleNum = kFrameSamples;
  io->iSpeech = (st->past_ftyp == G729_FTYP_SPEECH) ? 1 : 0;
  return ZEV_CODEC_OK;
}

}  // extern "C"

namespace {

const _ZEV_CODEC_FUNCS_STRU kG729Table = {
    ZEV_G729_GetCodecInfo,
    ZEV_G729_Reserved,
    ZEV_G729_GetVersion,
    ZEV_G729_CreateEncoder,
    ZEV_G729_DestroyEncoder,
    ZEV_G729_CreateDecoder,
    ZEV_G729_DestroyDecoder,
    ZEV_G729_EncoderControl,
    nullptr,
    ZEV_G729_Encode,
    ZEV_G729_DecoderControl,
    ZEV_G729_SplitPayload,
    ZEV_G729_Decode,
    nullptr,
};

}  // namespace

extern "C" ZEV_CODEC_API void ZEV_G729_GetAddr(const _ZEV_CODEC_FUNCS_STRU** table_out) {
  if (table_out != nullptr) *table_out = &kG729Table;
}
