// The Opus encoder of the plug-in: libopus's encoder with a frame size set once by a request,
// DTX that takes effect only at 8000 to 16000 Hz, and a DTX state reported with every packet.
//
// Block layout (one allocation): | QZ_BRV_OPUS_ENCODER | library encoder state |
#include <opus.h>

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "opus_ext.h"

struct QZ_BRV_OPUS_ENCODER {
  int32_t iFrameSize;  // samples per frame for QZ_BRV_OPUS_encode (request 4044)
  int32_t iDtxAside;   // DTX asked for at 24000 or 48000 Hz: kept, not applied
  // What the library keeps inside its state and does not show.
  int32_t iRate;
  int32_t iPrevMode;  // coding mode of the last packet (0: none yet)
};

namespace {

constexpr size_t Align16(size_t n) { return (n + 15) & ~static_cast<size_t>(15); }
constexpr size_t kLibOffset = Align16(sizeof(QZ_BRV_OPUS_ENCODER));

OpusEncoder* Lib(QZ_BRV_OPUS_ENCODER* enc) {
  return reinterpret_cast<OpusEncoder*>(reinterpret_cast<char*>(enc) + kLibOffset);
}

bool DtxAside(const QZ_BRV_OPUS_ENCODER* enc) { return enc->iRate == 24000 || enc->iRate == 48000; }

// The library's requests passed on as they are, by the kind of their argument.
enum class Arg { kNone, kValue, kPointer, kUnknown };

Arg ArgumentOf(int request) {
  switch (request) {
    case OPUS_RESET_STATE:
      return Arg::kNone;
    case OPUS_SET_APPLICATION_REQUEST:
    case OPUS_SET_BITRATE_REQUEST:
    case OPUS_SET_MAX_BANDWIDTH_REQUEST:
    case OPUS_SET_VBR_REQUEST:
    case OPUS_SET_BANDWIDTH_REQUEST:
    case OPUS_SET_COMPLEXITY_REQUEST:
    case OPUS_SET_INBAND_FEC_REQUEST:
    case OPUS_SET_PACKET_LOSS_PERC_REQUEST:
    case OPUS_SET_VBR_CONSTRAINT_REQUEST:
    case OPUS_SET_FORCE_CHANNELS_REQUEST:
    case OPUS_SET_SIGNAL_REQUEST:
    case OPUS_SET_LSB_DEPTH_REQUEST:
    case OPUS_SET_EXPERT_FRAME_DURATION_REQUEST:
    case OPUS_SET_PREDICTION_DISABLED_REQUEST:
    case 10024:  // set LFE
    case 11002:  // force mode
    case 11018:  // set voice ratio
      return Arg::kValue;
    case OPUS_GET_APPLICATION_REQUEST:
    case OPUS_GET_BITRATE_REQUEST:
    case OPUS_GET_MAX_BANDWIDTH_REQUEST:
    case OPUS_GET_VBR_REQUEST:
    case OPUS_GET_BANDWIDTH_REQUEST:
    case OPUS_GET_COMPLEXITY_REQUEST:
    case OPUS_GET_INBAND_FEC_REQUEST:
    case OPUS_GET_PACKET_LOSS_PERC_REQUEST:
    case OPUS_GET_VBR_CONSTRAINT_REQUEST:
    case OPUS_GET_FORCE_CHANNELS_REQUEST:
    case OPUS_GET_SIGNAL_REQUEST:
    case OPUS_GET_LOOKAHEAD_REQUEST:
    case OPUS_GET_SAMPLE_RATE_REQUEST:
    case OPUS_GET_FINAL_RANGE_REQUEST:
    case OPUS_GET_LSB_DEPTH_REQUEST:
    case OPUS_GET_EXPERT_FRAME_DURATION_REQUEST:
    case OPUS_GET_PREDICTION_DISABLED_REQUEST:
    case 10015:  // get CELT mode
    case 10026:  // set energy mask (a pointer to the mask)
    case 11019:  // get voice ratio
      return Arg::kPointer;
    default:
      return Arg::kUnknown;
  }
}

// The frame size that the library would use for `size` under the expert frame duration, or
// 0 when refused. Only 2.5, 5, 10, 20, 40 and 60 ms frames are taken.
int SelectFrameSize(int32_t rate, int32_t size, int duration) {
  const int32_t shortest = rate / 400;
  if (size < shortest) return 0;
  int32_t chosen;
  if (duration == OPUS_FRAMESIZE_ARG) {
    chosen = size;
  } else if (duration >= OPUS_FRAMESIZE_2_5_MS && duration <= OPUS_FRAMESIZE_60_MS) {
    chosen = shortest << (duration - OPUS_FRAMESIZE_2_5_MS);
    if (chosen > 3 * rate / 50) chosen = 3 * rate / 50;
    if (chosen > size) return 0;
  } else {
    return 0;
  }
  for (int units : {1, 2, 4, 8, 16, 24}) {  // multiples of 2.5 ms
    if (chosen == units * shortest) return chosen;
  }
  return 0;
}

// The voice-activity flags that a SILK or hybrid mono packet of one Opus frame writes as its
// first bits after the table-of-contents byte (one per 20 ms SILK frame, RFC 6716 section
// 4.2.3). True when none is set.
bool NoVoiceActivity(const uint8_t* packet, int32_t len, int32_t rate) {
  if (len < 2 || (packet[0] & 0x07) != 0) return false;  // one mono frame only
  const int ms = opus_packet_get_samples_per_frame(packet, rate) * 1000 / rate;
  const int flags = ms > 20 ? ms / 20 : 1;
  const uint8_t mask = static_cast<uint8_t>(0xff << (8 - flags));
  return (packet[1] & mask) == 0;
}

}  // namespace

int QZ_BRV_OPUS_encoder_get_size(int channels) {
  if (channels != 1 && channels != 2) return -1;
  const int lib = opus_encoder_get_size(channels);
  if (lib <= 0) return -1;
  return static_cast<int>(kLibOffset + Align16(lib));
}

QZ_BRV_OPUS_ENCODER* QZ_BRV_OPUS_encoder_create(int channels, int* error) {
  const int size = QZ_BRV_OPUS_encoder_get_size(channels);
  if (size < 0) {
    if (error != nullptr) *error = OPUS_BAD_ARG;
    return nullptr;
  }
  auto* enc = static_cast<QZ_BRV_OPUS_ENCODER*>(std::malloc(size));
  if (enc == nullptr && error != nullptr) *error = OPUS_ALLOC_FAIL;
  return enc;
}

void QZ_BRV_OPUS_encoder_destroy(QZ_BRV_OPUS_ENCODER* enc) { std::free(enc); }

int QZ_BRV_OPUS_encoder_init(QZ_BRV_OPUS_ENCODER* enc, int32_t rate, int channels,
                             int application) {
  if (enc == nullptr) return OPUS_BAD_ARG;
  const int ret = opus_encoder_init(Lib(enc), rate, channels, application);
  if (ret != OPUS_OK) return ret;
  std::memset(enc, 0, sizeof(*enc));
  enc->iRate = rate;
  return OPUS_OK;
}

int QZ_BRV_OPUS_encoder_ctl(QZ_BRV_OPUS_ENCODER* enc, int request, ...) {
  if (enc == nullptr) return OPUS_BAD_ARG;
  va_list ap;
  va_start(ap, request);
  int ret = OPUS_OK;
  switch (request) {
    case OPUS_SET_DTX_REQUEST: {
      const opus_int32 value = va_arg(ap, opus_int32);
      if (value < 0 || value > 1) {
        ret = OPUS_BAD_ARG;
      } else if (DtxAside(enc)) {
        enc->iDtxAside = value;
      } else {
        ret = opus_encoder_ctl(Lib(enc), OPUS_SET_DTX(value));
      }
      break;
    }
    case OPUS_GET_DTX_REQUEST: {
      auto* out = va_arg(ap, opus_int32*);
      if (out == nullptr) {
        ret = OPUS_BAD_ARG;
      } else if (DtxAside(enc)) {
        *out = enc->iDtxAside;
      } else {
        ret = opus_encoder_ctl(Lib(enc), OPUS_GET_DTX(out));
      }
      break;
    }
    case QZ_BRV_OPUS_SET_FRAME_SIZE:
      enc->iFrameSize = va_arg(ap, opus_int32);
      break;
    case QZ_BRV_OPUS_GET_FRAME_SIZE: {
      auto* out = va_arg(ap, opus_int32*);
      if (out == nullptr) {
        ret = OPUS_BAD_ARG;
      } else {
        *out = enc->iFrameSize;
      }
      break;
    }
    case OPUS_RESET_STATE:
      // The library clears its state; ours goes with it, the frame size included.
      ret = opus_encoder_ctl(Lib(enc), OPUS_RESET_STATE);
      enc->iFrameSize = 0;
      enc->iDtxAside = 0;
      enc->iPrevMode = 0;
      break;
    default:
      switch (ArgumentOf(request)) {
        case Arg::kValue:
          ret = opus_encoder_ctl(Lib(enc), request, va_arg(ap, opus_int32));
          break;
        case Arg::kPointer:
          ret = opus_encoder_ctl(Lib(enc), request, va_arg(ap, void*));
          break;
        default:
          ret = OPUS_UNIMPLEMENTED;
          break;
      }
      break;
  }
  va_end(ap);
  return ret;
}

int32_t QZ_BRV_OPUS_encode(QZ_BRV_OPUS_ENCODER* enc, const int16_t* pcm, uint8_t* data,
                           int32_t max_bytes, int* dtx_out) {
  if (enc == nullptr || pcm == nullptr || data == nullptr) return OPUS_BAD_ARG;
  opus_int32 duration = OPUS_FRAMESIZE_ARG;
  opus_encoder_ctl(Lib(enc), OPUS_GET_EXPERT_FRAME_DURATION(&duration));
  const int size = SelectFrameSize(enc->iRate, enc->iFrameSize, duration);
  if (size == 0) return OPUS_BAD_ARG;
  const opus_int32 ret = opus_encode(Lib(enc), pcm, size, data, max_bytes);
  if (ret < 0) return ret;

  const int mode = QZ_BRV_OPUS_toc_mode(data[0]);
  int state = dtx_out != nullptr ? *dtx_out : 0;
  if (ret == 1) {
    state = 2;  // held back by DTX: the packet is its table-of-contents byte
  } else if (mode != QZ_BRV_OPUS_MODE_CELT) {
    // SILK ran: a frame without voice activity while DTX is on is still coded (the first
    // frames of a silence, and the comfort-noise updates during DTX).
    state = 0;
    opus_int32 dtx = 0, in_dtx = 0;
    opus_encoder_ctl(Lib(enc), OPUS_GET_DTX(&dtx));
    opus_encoder_ctl(Lib(enc), OPUS_GET_IN_DTX(&in_dtx));
    if (dtx == 1 && (in_dtx == 1 || NoVoiceActivity(data, ret, enc->iRate))) state = 1;
  }
  if (state == 0 && enc->iPrevMode != 0 && mode != enc->iPrevMode) state = 1;  // mode change
  enc->iPrevMode = mode;
  if (dtx_out != nullptr) *dtx_out = state;
  return ret;
}
