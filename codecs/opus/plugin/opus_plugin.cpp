// The Opus plug-in adapter: the codec table handed to the audio engine and its slots, over the
// encoder and decoder extensions of opus_ext.h.
//
// Mono speech at 8000, 12000, 16000, 24000 or 48000 Hz in 20 ms frames, RTP payload type 112.
// A received payload (up to three packets joined by the repacketizer, at most 1500 bytes) is
// decoded whole: the split slot is empty. This file builds twice: for the audio service and,
// with ZEV_OPUS_FOR_MEDIA, for the RTC media layer; only the version text differs.
#include <opus.h>

#include <cstdlib>
#include <cstring>

#include "opus_ext.h"
#include "zev_opus.h"

namespace {

constexpr int kMaxPayload = 1500;
constexpr int kVoiceApplication = 2048;

// One row of the description per sample rate.
struct Rate {
  uint16_t hz;
  uint32_t frame_size[1];
  uint32_t bit_rates[10];
  uint8_t vad_dtx;  // 255: not applicable (DTX is kept aside at these rates)
};
const Rate kRates[5] = {
    {8000, {160}, {6000, 6500, 7000, 7500, 8000, 8500, 9000, 10000, 11000, 12000}, 0},
    {12000, {240}, {6000, 7000, 8000, 9000, 10000, 11000, 12000, 13000, 14000, 15000}, 0},
    {16000, {320}, {7000, 10000, 12000, 15000, 18000, 20000, 23000, 25000, 28000, 30000}, 0},
    {24000, {480}, {22000, 23000, 24000, 25000, 26000, 27000, 28000, 29000, 30000, 31000}, 255},
    {48000, {960}, {32000, 35000, 38000, 41000, 44000, 48000, 52000, 56000, 60000, 64000}, 255},
};
constexpr int kDefaultRow = 2;  // 16000 Hz, also for any rate not in the table

const Rate* RowOf(uint32_t hz) {
  for (const Rate& r : kRates) {
    if (r.hz == hz) return &r;
  }
  return nullptr;
}

#ifdef ZEV_OPUS_FOR_MEDIA
const char kVersion[] =
    "LOG-Sorvik Audio ARMv6 Android OPUS 7.1.1.B011 09:58:54 Nov 15 2018 rvds4.0";
#else
const char kVersion[] =
    "LOG-Sorvik Audio ARMv8 Android OPUS 7.1.1.B011 12:31:11 Nov 15 2018 LLVM6.0";
#endif

// Complexity classes 0, 1 and 2 stand for codec complexity 1, 5 and 10.
constexpr int kComplexity[3] = {1, 5, 10};
uint32_t ClassOf(int complexity) { return complexity == 10 ? 2 : complexity == 5 ? 1 : 0; }

// Encoder instance: a holder of the encoder.
struct EncoderInstance {
  QZ_BRV_OPUS_ENCODER* enc;
};

QZ_BRV_OPUS_ENCODER* Enc(void* handle) { return static_cast<EncoderInstance*>(handle)->enc; }
QZ_BRV_OPUS_DECODER* Dec(void* handle) { return static_cast<QZ_BRV_OPUS_DECODER*>(handle); }

// libopus codes in-band FEC (LBRR) only from this bit rate on, whatever the sample rate (with
// this adapter's voice application, complexity class and expected loss): below it FEC on would
// code none. The 8000 and 12000 Hz rows end below it.
constexpr int32_t kFecBitRate = 24000;

// The checks that control operations 1 and 2 share, in their order: rate, bit rate within
// the rate's list (compared signed; with FEC on up to kFecBitRate too, the rate such an encoder
// reports), 20 ms frame size; then the side's own.
int32_t CheckCommon(const _ZEV_CODEC_INFO_STRU* info, uint32_t bit_rate, uint32_t frame_size) {
  const Rate* r = RowOf(info->usSampleRate);
  if (r == nullptr) return ZEV_CODEC_ERR_SAMPLE_RATE;
  const int32_t bps = static_cast<int32_t>(bit_rate);
  int32_t top = static_cast<int32_t>(r->bit_rates[9]);
  if (info->cFec == 1 && top < kFecBitRate) top = kFecBitRate;
  if (bps < static_cast<int32_t>(r->bit_rates[0]) || bps > top) return ZEV_CODEC_ERR_BIT_RATE;
  if (frame_size != static_cast<uint32_t>(info->usSampleRate / 50)) return ZEV_CODEC_ERR_FRAME_SIZE;
  return ZEV_CODEC_OK;
}

int32_t CheckTail(const _ZEV_CODEC_INFO_STRU* info) {
  if (info->uiComplexity > 2) return ZEV_CODEC_ERR_COMPLEXITY;
  if (info->cFec != 0 && info->cFec != 1 && info->cFec != -1) return ZEV_CODEC_ERR_FEC;
  if (info->ucLossPercent > 100 && info->ucLossPercent != 255) return ZEV_CODEC_ERR_LOSS_PERCENT;
  return ZEV_CODEC_OK;
}

int32_t CheckEncoder(const _ZEV_CODEC_INFO_STRU* info) {
  int32_t rc = CheckCommon(info, info->uiEncBitRate, info->uiEncFrameSize);
  if (rc != ZEV_CODEC_OK) return rc;
  if (info->ucEncVadDtx != 0 && info->ucEncVadDtx != 1 && info->ucEncVadDtx != 255)
    return ZEV_CODEC_ERR_VAD_DTX;
  return CheckTail(info);
}

int32_t CheckDecoder(const _ZEV_CODEC_INFO_STRU* info) {
  int32_t rc = CheckCommon(info, info->uiDecBitRate, info->uiDecFrameSize);
  if (rc == ZEV_CODEC_OK) rc = CheckTail(info);
  if (rc != ZEV_CODEC_OK) return rc;
  if (info->cWsola != 0 && info->cWsola != 1 && info->cWsola != -1) return ZEV_CODEC_ERR_WSOLA;
  return ZEV_CODEC_OK;
}

// The bit rate the encoder codes at: the one asked for, raised to kFecBitRate while FEC is on.
int32_t CodedBitRate(const _ZEV_CODEC_INFO_STRU* info) {
  const int32_t asked = static_cast<int32_t>(info->uiEncBitRate);
  return info->cFec == 1 && asked < kFecBitRate ? kFecBitRate : asked;
}

// The settings that operation 1 changes on a running encoder; the codec's refusals (DTX, FEC
// or loss "not set") leave those settings as they were.
void ApplyEncoderSettings(QZ_BRV_OPUS_ENCODER* enc, const _ZEV_CODEC_INFO_STRU* info) {
  QZ_BRV_OPUS_encoder_ctl(enc, OPUS_SET_BITRATE(CodedBitRate(info)));
  QZ_BRV_OPUS_encoder_ctl(enc, OPUS_SET_DTX(static_cast<int8_t>(info->ucEncVadDtx)));
  QZ_BRV_OPUS_encoder_ctl(enc, QZ_BRV_OPUS_SET_FRAME_SIZE,
                          static_cast<int32_t>(info->uiEncFrameSize));
  QZ_BRV_OPUS_encoder_ctl(enc, OPUS_SET_COMPLEXITY(kComplexity[info->uiComplexity]));
  QZ_BRV_OPUS_encoder_ctl(enc, OPUS_SET_INBAND_FEC(info->cFec));
  QZ_BRV_OPUS_encoder_ctl(enc, OPUS_SET_PACKET_LOSS_PERC(static_cast<int8_t>(info->ucLossPercent)));
}

}  // namespace

extern "C" {

static void ZEV_OPUS_GetCodecInfo(_ZEV_CODEC_INFO_STRU* info) {
  if (info == nullptr) return;
  const Rate* r = RowOf(info->usSampleRate);
  if (r == nullptr) r = &kRates[kDefaultRow];
  info->enInfoType = ZEV_CODEC_INFO_DESCRIPTION;
  std::memcpy(info->szCodecName, "opus", sizeof("opus"));
  info->ucPayloadType = 112;
  info->usSampleRate = r->hz;
  info->uiChannels = 1;
  info->ucFrameSizeNum = 1;
  info->puiFrameSizes = r->frame_size;
  info->ucBitRateNum = 10;
  info->puiBitRates = r->bit_rates;
  info->uiEncBitRate = r->bit_rates[9];
  info->uiEncFrameSize = r->frame_size[0];
  info->ucEncVadDtx = r->vad_dtx;
  info->ucEncReserved = 255;
  info->iEncPayloadFormat = -1;
  info->ucDecReserved = 255;
  info->uiDecBitRate = r->bit_rates[9];
  info->uiDecFrameSize = r->frame_size[0];
  info->iDecPayloadFormat = -1;
  info->uiComplexity = 0;
  info->cFec = 0;
  info->ucLossPercent = 0;
  info->cWsola = 0;
}

static int32_t ZEV_OPUS_Reserved(void) { return ZEV_CODEC_ERR_RESERVED; }

static int32_t ZEV_OPUS_GetVersion(char* buffer, uint32_t length) {
  if (buffer == nullptr) return ZEV_CODEC_ERR_NULL_HANDLE;
  if (length < sizeof(kVersion)) return ZEV_CODEC_ERR_VERSION_BUF;
  std::memcpy(buffer, kVersion, sizeof(kVersion));
  return ZEV_CODEC_OK;
}

static int32_t ZEV_OPUS_CreateEncoder(void** handle_out) {
  if (handle_out == nullptr) return ZEV_CODEC_ERR_NULL_HANDLE;
  *handle_out = nullptr;
  auto* holder = static_cast<EncoderInstance*>(std::malloc(sizeof(EncoderInstance)));
  if (holder == nullptr) return ZEV_CODEC_ERR_NO_MEMORY;
  holder->enc = QZ_BRV_OPUS_encoder_create(1, nullptr);
  if (holder->enc == nullptr) {
    std::free(holder);
    return ZEV_CODEC_ERR_NO_MEMORY;
  }
  *handle_out = holder;
  return ZEV_CODEC_OK;
}

static void ZEV_OPUS_DestroyEncoder(void* handle) {
  if (handle == nullptr) return;
  QZ_BRV_OPUS_encoder_destroy(Enc(handle));
  std::free(handle);
}

static int32_t ZEV_OPUS_CreateDecoder(void** handle_out) {
  if (handle_out == nullptr) return ZEV_CODEC_ERR_NULL_HANDLE;
  *handle_out = QZ_BRV_OPUS_decoder_create(1, nullptr);
  return *handle_out == nullptr ? ZEV_CODEC_ERR_NO_MEMORY : ZEV_CODEC_OK;
}

static void ZEV_OPUS_DestroyDecoder(void* handle) { QZ_BRV_OPUS_decoder_destroy(Dec(handle)); }

static int32_t ZEV_OPUS_EncoderControl(void* handle, uint32_t op, _ZEV_CODEC_INFO_STRU* info) {
  if (handle == nullptr) return ZEV_CODEC_ERR_NULL_HANDLE;
  if (info == nullptr) return ZEV_CODEC_ERR_NULL_RECORD;
  if (op > ZEV_CODEC_CTRL_INIT) return ZEV_CODEC_ERR_CTRL_OP;
  QZ_BRV_OPUS_ENCODER* enc = Enc(handle);
  if (op == ZEV_CODEC_CTRL_GET) {
    opus_int32 rate = 0, dtx = 0, complexity = 0, fec = 0, loss = 0, bit_rate = 0, frame = 0;
    QZ_BRV_OPUS_encoder_ctl(enc, OPUS_GET_SAMPLE_RATE(&rate));
    QZ_BRV_OPUS_encoder_ctl(enc, OPUS_GET_DTX(&dtx));
    QZ_BRV_OPUS_encoder_ctl(enc, OPUS_GET_COMPLEXITY(&complexity));
    QZ_BRV_OPUS_encoder_ctl(enc, OPUS_GET_INBAND_FEC(&fec));
    QZ_BRV_OPUS_encoder_ctl(enc, OPUS_GET_PACKET_LOSS_PERC(&loss));
    info->usSampleRate = static_cast<uint16_t>(rate);
    ZEV_OPUS_GetCodecInfo(info);
    QZ_BRV_OPUS_encoder_ctl(enc, OPUS_GET_BITRATE(&bit_rate));
    QZ_BRV_OPUS_encoder_ctl(enc, QZ_BRV_OPUS_GET_FRAME_SIZE, &frame);
    info->uiEncBitRate = static_cast<uint32_t>(bit_rate);
    info->uiEncFrameSize = static_cast<uint32_t>(frame);
    info->uiComplexity = ClassOf(complexity);
    info->ucEncVadDtx = static_cast<uint8_t>(dtx);
    info->cFec = static_cast<int8_t>(fec);
    info->ucLossPercent = static_cast<uint8_t>(loss);
    info->enInfoType = ZEV_CODEC_INFO_ENCODER;
    return ZEV_CODEC_OK;
  }
  const int32_t rc = CheckEncoder(info);
  if (rc != ZEV_CODEC_OK) return rc;
  if (op == ZEV_CODEC_CTRL_SET) {
    ApplyEncoderSettings(enc, info);
    return ZEV_CODEC_OK;
  }
  if (QZ_BRV_OPUS_encoder_init(enc, info->usSampleRate, 1, kVoiceApplication) != OPUS_OK)
    return ZEV_CODEC_ERR_INIT;
  QZ_BRV_OPUS_encoder_ctl(enc, OPUS_SET_BITRATE(CodedBitRate(info)));
  QZ_BRV_OPUS_encoder_ctl(enc, OPUS_SET_BANDWIDTH(OPUS_AUTO));
  QZ_BRV_OPUS_encoder_ctl(enc, OPUS_SET_VBR(1));
  QZ_BRV_OPUS_encoder_ctl(enc, OPUS_SET_VBR_CONSTRAINT(0));
  QZ_BRV_OPUS_encoder_ctl(enc, OPUS_SET_COMPLEXITY(kComplexity[info->uiComplexity]));
  QZ_BRV_OPUS_encoder_ctl(enc, OPUS_SET_INBAND_FEC(info->cFec));
  QZ_BRV_OPUS_encoder_ctl(enc, OPUS_SET_DTX(static_cast<int8_t>(info->ucEncVadDtx)));
  QZ_BRV_OPUS_encoder_ctl(enc, OPUS_SET_PACKET_LOSS_PERC(static_cast<int8_t>(info->ucLossPercent)));
  QZ_BRV_OPUS_encoder_ctl(enc, QZ_BRV_OPUS_SET_FRAME_SIZE,
                          static_cast<int32_t>(info->uiEncFrameSize));
  QZ_BRV_OPUS_encoder_ctl(enc, OPUS_SET_LSB_DEPTH(16));
  QZ_BRV_OPUS_encoder_ctl(enc, OPUS_SET_EXPERT_FRAME_DURATION(OPUS_FRAMESIZE_ARG));
  return ZEV_CODEC_OK;
}

static int32_t ZEV_OPUS_Encode(void* handle, _ZEV_CODEC_ENCODE_IO_STRU* io) {
  if (handle == nullptr) return ZEV_CODEC_ERR_NULL_HANDLE;
  if (io == nullptr) return ZEV_CODEC_ERR_NULL_RECORD;
  if (io->psPcm == nullptr) return ZEV_CODEC_ERR_NULL_INPUT;
  if (io->pucOut == nullptr) return ZEV_CODEC_ERR_NULL_OUTPUT;
  const int32_t n = io->iSampleNum;
  if (n != 160 && n != 240 && n != 320 && n != 480 && n != 960) return ZEV_CODEC_ERR_FRAME_SIZE;
  // The codec reads a frame of its configured size whatever the count says.
  opus_int32 frame = 0;
  QZ_BRV_OPUS_encoder_ctl(Enc(handle), QZ_BRV_OPUS_GET_FRAME_SIZE, &frame);
  if (n < frame) return ZEV_CODEC_ERR_FRAME_SIZE;
  int dtx = 0;
  const int32_t bytes = QZ_BRV_OPUS_encode(Enc(handle), io->psPcm, io->pucOut, kMaxPayload, &dtx);
  io->iFrameType = dtx;
  if (bytes < 1) return ZEV_CODEC_ERR_CODEC;
  io->iOutLen = bytes;
  return ZEV_CODEC_OK;
}

static int32_t ZEV_OPUS_PackFrames(void* handle, const _ZEV_CODEC_FRAME_ITEM_STRU* items,
                                   int32_t count, uint8_t* payload, int32_t* length_out) {
  if (handle == nullptr) return ZEV_CODEC_ERR_NULL_HANDLE;
  if (items == nullptr) return ZEV_CODEC_ERR_NULL_FRAMES;
  if (payload == nullptr) return ZEV_CODEC_ERR_NULL_PAYLOAD_BUF;
  if (length_out == nullptr) return ZEV_CODEC_ERR_NULL_LENGTH;
  if (count < 1 || count > 3) return ZEV_CODEC_ERR_FRAME_NUM;
  alignas(16) unsigned char room[4096];
  if (opus_repacketizer_get_size() > static_cast<int>(sizeof(room)))
    return ZEV_CODEC_ERR_REPACKETIZE;
  OpusRepacketizer* rp = opus_repacketizer_init(reinterpret_cast<OpusRepacketizer*>(room));
  for (int32_t i = 0; i < count; ++i) {
    if (items[i].pucData == nullptr || items[i].iLen < 1 ||
        opus_repacketizer_cat(rp, items[i].pucData, items[i].iLen) != OPUS_OK)
      return ZEV_CODEC_ERR_REPACKETIZE;
  }
  // A joined packet that does not fit 1500 bytes is refused, not stored.
  const opus_int32 len = opus_repacketizer_out(rp, payload, kMaxPayload);
  if (len < 0) return ZEV_CODEC_ERR_REPACKETIZE;
  *length_out = len;
  return ZEV_CODEC_OK;
}

static int32_t ZEV_OPUS_DecoderControl(void* handle, uint32_t op, _ZEV_CODEC_INFO_STRU* info) {
  if (handle == nullptr) return ZEV_CODEC_ERR_NULL_HANDLE;
  if (info == nullptr) return ZEV_CODEC_ERR_NULL_RECORD;
  if (op > ZEV_CODEC_CTRL_INIT) return ZEV_CODEC_ERR_CTRL_OP;
  QZ_BRV_OPUS_DECODER* dec = Dec(handle);
  if (op == ZEV_CODEC_CTRL_GET) {
    opus_int32 rate = 0, fec = 0, wsola = 0;
    QZ_BRV_OPUS_decoder_ctl(dec, OPUS_GET_SAMPLE_RATE(&rate));
    QZ_BRV_OPUS_decoder_ctl(dec, QZ_BRV_OPUS_GET_FEC_DELAY, &fec);
    QZ_BRV_OPUS_decoder_ctl(dec, QZ_BRV_OPUS_GET_WSOLA, &wsola);
    info->usSampleRate = static_cast<uint16_t>(rate);
    ZEV_OPUS_GetCodecInfo(info);
    info->cFec = static_cast<int8_t>(fec);
    info->cWsola = static_cast<int8_t>(wsola);
    info->enInfoType = ZEV_CODEC_INFO_DECODER;
    return ZEV_CODEC_OK;
  }
  const int32_t rc = CheckDecoder(info);
  if (rc != ZEV_CODEC_OK) return rc;
  if (op == ZEV_CODEC_CTRL_INIT && QZ_BRV_OPUS_decoder_init(dec, info->usSampleRate, 1) != OPUS_OK)
    return ZEV_CODEC_ERR_INIT;
  // FEC -1 ("not set") is refused by the decoder and leaves the delay as it was; WSOLA -1
  // arrives as 255, which switches it on.
  QZ_BRV_OPUS_decoder_ctl(dec, QZ_BRV_OPUS_SET_FEC_DELAY, static_cast<int32_t>(info->cFec));
  QZ_BRV_OPUS_decoder_ctl(dec, QZ_BRV_OPUS_SET_WSOLA,
                          static_cast<int32_t>(static_cast<uint8_t>(info->cWsola)));
  return ZEV_CODEC_OK;
}

static int32_t ZEV_OPUS_Decode(void* handle, _ZEV_CODEC_DECODE_IO_STRU* io, int32_t lost) {
  if (handle == nullptr) return ZEV_CODEC_ERR_NULL_HANDLE;
  if (io == nullptr) return ZEV_CODEC_ERR_NULL_RECORD;
  if (io->psPcm == nullptr) return ZEV_CODEC_ERR_NULL_OUTPUT;
  QZ_BRV_OPUS_DECODER* dec = Dec(handle);
  int ret;
  if (lost == 1) {
    // Concealment (or, with the FEC delay, the packet held back) over the last duration.
    opus_int32 duration = 0;
    QZ_BRV_OPUS_decoder_ctl(dec, OPUS_GET_LAST_PACKET_DURATION(&duration));
    ret = QZ_BRV_OPUS_decode(dec, io->pucPayload, 0, io->psPcm, duration, 1);
  } else {
    opus_int32 rate = 0;
    QZ_BRV_OPUS_decoder_ctl(dec, OPUS_GET_SAMPLE_RATE(&rate));
    ret = QZ_BRV_OPUS_decode(dec, io->pucPayload, io->iPayloadLen, io->psPcm, 3 * rate / 50, 0);
  }
  io->iSampleNum = ret;
  io->iSpeech = 1;
  return ret < 0 ? ZEV_CODEC_ERR_FRAME_SIZE : ZEV_CODEC_OK;
}

}  // extern "C"

namespace {

const _ZEV_CODEC_FUNCS_STRU kOpusTable = {
    ZEV_OPUS_GetCodecInfo,   ZEV_OPUS_Reserved,
    ZEV_OPUS_GetVersion,     ZEV_OPUS_CreateEncoder,
    ZEV_OPUS_DestroyEncoder, ZEV_OPUS_CreateDecoder,
    ZEV_OPUS_DestroyDecoder, ZEV_OPUS_EncoderControl,
    ZEV_OPUS_PackFrames,     ZEV_OPUS_Encode,
    ZEV_OPUS_DecoderControl, nullptr,
    ZEV_OPUS_Decode,         nullptr,
};

}  // namespace

extern "C" ZEV_OPUS_API void ZEV_OPUS_GetAddr(const _ZEV_CODEC_FUNCS_STRU** table_out) {
  if (table_out != nullptr) *table_out = &kOpusTable;
}
