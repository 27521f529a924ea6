// The Opus decoder of the plug-in: libopus's decoder with a one-packet delay for in-band FEC,
// the WSOLA stage on its output, a mono-only packet check and our own control requests.
//
// Block layout (one allocation):
//
//   | QZ_BRV_OPUS_DECODER | library decoder state | room for a copy of the library state |
//
// The copy room lets the WSOLA concealment look past the last CELT frame (a library
// concealment run on a copy) without allocating while decoding; the library documents its
// state as position independent and freely copyable.
#include <opus.h>

#include <algorithm>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "opus_ext.h"

struct QZ_BRV_OPUS_DECODER {
  int32_t iFecDelay;         // FEC delay on (1) or off (0)
  int32_t iPrevLost;         // the previous decode call was marked lost
  int32_t iStoredLen;        // length of the packet held back
  int32_t iStoredFrameSize;  // frame size asked for with the packet held back
  uint8_t aucStoredPacket[QZ_BRV_OPUS_HELD_PACKET];
  int32_t iWsola;  // WSOLA on when not 0
  QZ_BRV_OPUS_WSOLA_STATE stWsola;
  int16_t asWork[QZ_BRV_OPUS_WSOLA_MAX_FRAME];  // work buffer of the WSOLA stage
  // What the library keeps inside its state and does not show.
  int32_t iRate;
  int32_t iChannels;
  int32_t iFrameSize;     // current frame size: chunk of concealment
  int32_t iPrevMode;      // coding mode of the last packet decoded (0: none)
  int32_t iLastDuration;  // samples of the last decoding (request 4039)
  int32_t iLibSize;       // bytes of the library state
};

namespace {

constexpr size_t Align16(size_t n) { return (n + 15) & ~static_cast<size_t>(15); }
constexpr size_t kLibOffset = Align16(sizeof(QZ_BRV_OPUS_DECODER));
constexpr int kMaxPacketSamples = 2880;

OpusDecoder* Lib(QZ_BRV_OPUS_DECODER* dec) {
  return reinterpret_cast<OpusDecoder*>(reinterpret_cast<char*>(dec) + kLibOffset);
}
OpusDecoder* LibCopy(QZ_BRV_OPUS_DECODER* dec) {
  return reinterpret_cast<OpusDecoder*>(reinterpret_cast<char*>(dec) + kLibOffset +
                                        Align16(dec->iLibSize));
}

bool ValidRate(int32_t rate) {
  return rate == 8000 || rate == 12000 || rate == 16000 || rate == 24000 || rate == 48000;
}

bool WsolaActive(const QZ_BRV_OPUS_DECODER* dec) {
  return dec->iWsola != 0 && dec->stWsola.sInit == 1 && dec->iChannels == 1;
}

// One decoded frame through the WSOLA stage, on a copy in the work buffer. Frames that are
// not the stage's frame length pass unchanged.
void WsolaFrame(QZ_BRV_OPUS_DECODER* dec, int16_t* frame, int n, bool celt) {
  QZ_BRV_OPUS_WSOLA_STATE* st = &dec->stWsola;
  if (!WsolaActive(dec) || n != st->sFrameLen) return;
  std::memcpy(dec->asWork, frame, n * sizeof(int16_t));
  if (celt && st->sPlcUsed == 1) {
    // After a WSOLA concealment the CELT frame's start overlaps what the concealment already
    // played; the join leaves it out.
    st->sPlcUsed = 0;
    st->sSkip = static_cast<int16_t>(st->sLostCount > 1 ? 540 : 120);
  }
  QZ_BRV_OPUS_WsolaProcess(dec->asWork, dec->asWork, 0, st);
  std::memcpy(frame, dec->asWork, n * sizeof(int16_t));
}

// The 60 samples that would follow the last decoded frame: the start of a library concealment
// run on a copy of the decoder.
void LookAhead(QZ_BRV_OPUS_DECODER* dec, int16_t* out) {
  int16_t run[48000 / 400];
  std::memcpy(LibCopy(dec), Lib(dec), dec->iLibSize);
  int n = opus_decode(LibCopy(dec), nullptr, 0, run, dec->iRate / 400, 0);
  for (int i = 0; i < QZ_BRV_OPUS_WSOLA_LOOKAHEAD; ++i) out[i] = i < n ? run[i] : 0;
}

// Concealment of frame_size samples per channel.
int Conceal(QZ_BRV_OPUS_DECODER* dec, int16_t* pcm, int frame_size) {
  if (frame_size % (dec->iRate / 400) != 0) return OPUS_BAD_ARG;
  const int len = dec->stWsola.sFrameLen;
  if (dec->iWsola == 1 && WsolaActive(dec) && dec->iPrevMode == QZ_BRV_OPUS_MODE_CELT &&
      dec->iRate == 48000 && len > 0 && frame_size % len == 0) {
    for (int done = 0; done < frame_size; done += len) QZ_BRV_OPUS_wsola_plc(dec, pcm + done);
    return frame_size;
  }
  int done = 0;
  while (done < frame_size) {
    const int chunk = std::min(frame_size - done, dec->iFrameSize);
    int ret = opus_decode(Lib(dec), nullptr, 0, pcm + done * dec->iChannels, chunk, 0);
    if (ret < 0) return ret;
    if (ret == 0) break;
    WsolaFrame(dec, pcm + done, ret, false);
    done += ret;
  }
  dec->iLastDuration = done;
  return done;
}

// FEC recovery from the packet after a lost one, over the packet's own duration: all but its
// last frame concealed, that frame rebuilt from the packet's redundancy. CELT-only packets, or
// CELT-only before, carry none: the whole duration is concealed.
int DecodeFec(QZ_BRV_OPUS_DECODER* dec, const uint8_t* data, int32_t len, int16_t* pcm,
              int frame_size) {
  const int per_frame = opus_packet_get_samples_per_frame(data, dec->iRate);
  const int frames = opus_packet_get_nb_frames(data, len);
  if (frames < 0) return frames;
  const int duration = frames * per_frame;
  if (duration > frame_size) return OPUS_BUFFER_TOO_SMALL;
  const int mode = QZ_BRV_OPUS_toc_mode(data[0]);
  if (frames == 0 || mode == QZ_BRV_OPUS_MODE_CELT || dec->iPrevMode == QZ_BRV_OPUS_MODE_CELT)
    return Conceal(dec, pcm, duration);
  const int last_duration = dec->iLastDuration;
  if (duration > per_frame) {
    int ret = Conceal(dec, pcm, duration - per_frame);
    if (ret < 0) return ret;
  }
  int16_t* rebuilt = pcm + (duration - per_frame) * dec->iChannels;
  int ret = opus_decode(Lib(dec), data, len, rebuilt, per_frame, 1);
  if (ret < 0) {
    dec->iLastDuration = last_duration;
    return ret;
  }
  dec->iPrevMode = mode;
  dec->iFrameSize = per_frame;
  const int block = dec->iRate / 50;
  for (int at = 0; at < per_frame; at += block)
    WsolaFrame(dec, rebuilt + at, std::min(block, per_frame - at), false);
  dec->iLastDuration = duration;
  return duration;
}

void DropHeldPacket(QZ_BRV_OPUS_DECODER* dec) {
  dec->iPrevLost = 0;
  dec->iStoredLen = 0;
  dec->iStoredFrameSize = 3 * dec->iFrameSize;
  std::memset(dec->aucStoredPacket, 0, sizeof(dec->aucStoredPacket));
}

void SetUpWsola(QZ_BRV_OPUS_DECODER* dec) {
  QZ_BRV_OPUS_WSOLA_STATE* st = &dec->stWsola;
  QZ_BRV_OPUS_WsolaInitial(st);
  st->sInit = 1;
  // The stage works on frames of up to 960 samples; longer current frames fall back to 20 ms.
  const int len =
      dec->iFrameSize <= QZ_BRV_OPUS_WSOLA_MAX_FRAME ? dec->iFrameSize : dec->iRate / 50;
  st->sFrameLen = static_cast<int16_t>(len);
  st->sDelay = static_cast<int16_t>(len / 2);
  std::memset(dec->asWork, 0, sizeof(dec->asWork));
}

// Everything the reset request clears: the library's stream state and all of ours.
void Reset(QZ_BRV_OPUS_DECODER* dec) {
  const int32_t rate = dec->iRate, channels = dec->iChannels, lib_size = dec->iLibSize;
  std::memset(dec, 0, sizeof(*dec));
  dec->iRate = rate;
  dec->iChannels = channels;
  dec->iLibSize = lib_size;
  dec->iFrameSize = rate / 400;
}

}  // namespace

int QZ_BRV_OPUS_decoder_get_size(int channels) {
  if (channels != 1 && channels != 2) return -1;
  const int lib = opus_decoder_get_size(channels);
  if (lib <= 0) return -1;
  return static_cast<int>(kLibOffset + 2 * Align16(lib));
}

QZ_BRV_OPUS_DECODER* QZ_BRV_OPUS_decoder_create(int channels, int* error) {
  const int size = QZ_BRV_OPUS_decoder_get_size(channels);
  if (size < 0) {
    if (error != nullptr) *error = OPUS_BAD_ARG;
    return nullptr;
  }
  auto* dec = static_cast<QZ_BRV_OPUS_DECODER*>(std::malloc(size));
  if (dec == nullptr && error != nullptr) *error = OPUS_ALLOC_FAIL;
  return dec;
}

void QZ_BRV_OPUS_decoder_destroy(QZ_BRV_OPUS_DECODER* dec) { std::free(dec); }

int QZ_BRV_OPUS_decoder_init(QZ_BRV_OPUS_DECODER* dec, int32_t rate, int channels) {
  if (dec == nullptr || !ValidRate(rate) || (channels != 1 && channels != 2)) return OPUS_BAD_ARG;
  std::memset(dec, 0, sizeof(*dec));
  const int ret = opus_decoder_init(Lib(dec), rate, channels);
  if (ret != OPUS_OK) return ret;
  dec->iRate = rate;
  dec->iChannels = channels;
  dec->iLibSize = opus_decoder_get_size(channels);
  dec->iFrameSize = rate / 50;
  dec->iStoredFrameSize = 3 * rate / 50;
  return OPUS_OK;
}

int QZ_BRV_OPUS_decoder_ctl(QZ_BRV_OPUS_DECODER* dec, int request, ...) {
  if (dec == nullptr) return OPUS_BAD_ARG;
  va_list ap;
  va_start(ap, request);
  int ret = OPUS_OK;
  switch (request) {
    case OPUS_GET_BANDWIDTH_REQUEST:
    case OPUS_GET_SAMPLE_RATE_REQUEST:
    case OPUS_GET_PITCH_REQUEST:
      ret = opus_decoder_ctl(Lib(dec), request, va_arg(ap, opus_int32*));
      break;
    case OPUS_GET_FINAL_RANGE_REQUEST:
      ret = opus_decoder_ctl(Lib(dec), request, va_arg(ap, opus_uint32*));
      break;
    case OPUS_SET_GAIN_REQUEST:
      ret = opus_decoder_ctl(Lib(dec), request, va_arg(ap, opus_int32));
      break;
    case QZ_BRV_OPUS_GET_GAIN:
      ret = opus_decoder_ctl(Lib(dec), OPUS_GET_GAIN_REQUEST, va_arg(ap, opus_int32*));
      break;
    case OPUS_RESET_STATE:
      ret = opus_decoder_ctl(Lib(dec), OPUS_RESET_STATE);
      Reset(dec);
      break;
    case OPUS_GET_LAST_PACKET_DURATION_REQUEST: {
      auto* out = va_arg(ap, opus_int32*);
      if (out == nullptr) {
        ret = OPUS_BAD_ARG;
      } else {
        *out = dec->iLastDuration;
      }
      break;
    }
    case QZ_BRV_OPUS_SET_FEC_DELAY: {
      const opus_int32 value = va_arg(ap, opus_int32);
      if (value < 0 || value > 1) {
        ret = OPUS_BAD_ARG;
        break;
      }
      dec->iFecDelay = value;
      if (value == 0) DropHeldPacket(dec);
      break;
    }
    case QZ_BRV_OPUS_SET_WSOLA: {
      dec->iWsola = va_arg(ap, opus_int32);
      if (dec->iWsola != 0 && dec->stWsola.sInit != 1) SetUpWsola(dec);
      break;
    }
    case QZ_BRV_OPUS_GET_FEC_DELAY:
    case QZ_BRV_OPUS_GET_WSOLA: {
      auto* out = va_arg(ap, opus_int32*);
      if (out == nullptr) {
        ret = OPUS_BAD_ARG;
      } else {
        *out = request == QZ_BRV_OPUS_GET_FEC_DELAY ? dec->iFecDelay : dec->iWsola;
      }
      break;
    }
    default:
      ret = OPUS_UNIMPLEMENTED;
      break;
  }
  va_end(ap);
  return ret;
}

const QZ_BRV_OPUS_WSOLA_STATE* QZ_BRV_OPUS_decoder_wsola(const QZ_BRV_OPUS_DECODER* dec) {
  return &dec->stWsola;
}

void QZ_BRV_OPUS_wsola_plc(QZ_BRV_OPUS_DECODER* dec, int16_t* pcm) {
  QZ_BRV_OPUS_WSOLA_STATE* st = &dec->stWsola;
  constexpr int kAhead = QZ_BRV_OPUS_WSOLA_LOOKAHEAD;
  if (st->sLostCount == 0) {
    // First loss of a run: the history gains the samples that would have followed.
    int16_t ahead[kAhead];
    LookAhead(dec, ahead);
    std::memmove(st->asHistory, st->asHistory + kAhead,
                 (QZ_BRV_OPUS_WSOLA_HISTORY - kAhead) * sizeof(int16_t));
    std::memcpy(st->asHistory + QZ_BRV_OPUS_WSOLA_HISTORY - kAhead, ahead, sizeof(ahead));
    st->sDelay = static_cast<int16_t>(std::min(st->sDelay + kAhead, QZ_BRV_OPUS_WSOLA_HISTORY));
    st->sSurplus = static_cast<int16_t>(st->sSurplus + kAhead);
  }
  st->sPlcUsed = 1;
  QZ_BRV_OPUS_WsolaProcess(nullptr, dec->asWork, 1, st);
  std::memcpy(pcm, dec->asWork, st->sFrameLen * sizeof(int16_t));
}

int QZ_BRV_OPUS_decode_native(QZ_BRV_OPUS_DECODER* dec, const uint8_t* data, int32_t len,
                              int16_t* pcm, int frame_size, int fec) {
  if (dec == nullptr || pcm == nullptr || frame_size <= 0 || len < 0) return OPUS_BAD_ARG;
  if (data == nullptr || len == 0) return Conceal(dec, pcm, frame_size);
  // Mono packets of at most 60 ms only.
  if (opus_packet_get_nb_channels(data) != 1) return OPUS_BAD_ARG;
  const int samples = opus_packet_get_nb_samples(data, len, dec->iRate);
  if (samples < 0) return samples;
  if (samples > kMaxPacketSamples) return OPUS_BAD_ARG;
  if (fec) return DecodeFec(dec, data, len, pcm, frame_size);

  const int ret = opus_decode(Lib(dec), data, len, pcm, frame_size, 0);
  if (ret < 0) return ret;
  const int per_frame = opus_packet_get_samples_per_frame(data, dec->iRate);
  const int mode = QZ_BRV_OPUS_toc_mode(data[0]);
  dec->iPrevMode = mode;
  dec->iFrameSize = per_frame;
  dec->iLastDuration = ret;
  for (int at = 0; at + per_frame <= ret; at += per_frame)
    WsolaFrame(dec, pcm + at, per_frame, mode == QZ_BRV_OPUS_MODE_CELT);
  return ret;
}

int QZ_BRV_OPUS_decode(QZ_BRV_OPUS_DECODER* dec, const uint8_t* data, int32_t len, int16_t* pcm,
                       int frame_size, int fec) {
  if (dec == nullptr || frame_size <= 0 || len < 0) return OPUS_BAD_ARG;
  if (dec->iFecDelay == 0) {
    const int ret = QZ_BRV_OPUS_decode_native(dec, data, len, pcm, frame_size, 0);
    dec->iPrevLost = fec;
    return ret;
  }
  const bool lost = fec != 0;
  const bool held = !lost && data != nullptr && len > 0;
  if (held && len > QZ_BRV_OPUS_HELD_PACKET) return OPUS_BAD_ARG;  // no room to hold it
  int ret;
  if (dec->iPrevLost == 0) {
    // The packet held back, never more than this call's buffer takes.
    ret = QZ_BRV_OPUS_decode_native(dec, dec->aucStoredPacket, dec->iStoredLen, pcm,
                                    std::min(dec->iStoredFrameSize, frame_size), 0);
  } else {
    // The previous packet was lost: this one's redundancy rebuilds it.
    ret = QZ_BRV_OPUS_decode_native(dec, lost ? nullptr : data, lost ? 0 : len, pcm, frame_size, 1);
  }
  if (!lost) {
    dec->iStoredLen = held ? len : 0;
    dec->iStoredFrameSize = frame_size;
    if (held) std::memcpy(dec->aucStoredPacket, data, len);
  }
  dec->iPrevLost = fec;
  return ret;
}
