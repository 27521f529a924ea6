// The Opus encoder and decoder as the plug-in uses them, over libopus's public API.
//
// Each state is one block from the system allocator: our own fields first, then the library's
// state (set up in place by opus_encoder_init / opus_decoder_init), aligned. Create only
// allocates; init sets everything up. The control functions take the request numbers below
// and pass the library's own on one by one.
#ifndef OPUS_EXT_H
#define OPUS_EXT_H

#include <cstdint>

#include "wsola.h"

// Requests of our own beside the library's.
enum {
  QZ_BRV_OPUS_SET_FEC_DELAY = 4012,   // decoder: hold one packet back for in-band FEC (0, 1)
  QZ_BRV_OPUS_GET_FEC_DELAY = 4013,   // decoder: int32_t*
  QZ_BRV_OPUS_GET_GAIN = 4035,        // decoder: the library's gain, int32_t*
  QZ_BRV_OPUS_SET_FRAME_SIZE = 4044,  // encoder: samples per QZ_BRV_OPUS_encode
  QZ_BRV_OPUS_GET_FRAME_SIZE = 4045,  // encoder: int32_t*
  QZ_BRV_OPUS_SET_WSOLA = 4046,       // decoder: WSOLA stage on (not 0) or off
  QZ_BRV_OPUS_GET_WSOLA = 4047        // decoder: int32_t*
};

// Coding modes as the table-of-contents byte gives them (0: no packet yet).
enum { QZ_BRV_OPUS_MODE_SILK = 1000, QZ_BRV_OPUS_MODE_HYBRID = 1001, QZ_BRV_OPUS_MODE_CELT = 1002 };

constexpr int QZ_BRV_OPUS_HELD_PACKET = 960;  // room for the packet held back by the FEC delay
constexpr int QZ_BRV_OPUS_MAX_PACKET = 1500;  // largest packet the encoder writes

struct QZ_BRV_OPUS_DECODER;
struct QZ_BRV_OPUS_ENCODER;

// The coding mode that a table-of-contents byte announces.
int QZ_BRV_OPUS_toc_mode(uint8_t toc);

// Decoder. Sizes and results are the library's codes (-1 bad argument, -2 buffer too small,
// -3 internal error, -5 unimplemented request, -7 allocation failure).
int QZ_BRV_OPUS_decoder_get_size(int channels);
QZ_BRV_OPUS_DECODER* QZ_BRV_OPUS_decoder_create(int channels, int* error);
int QZ_BRV_OPUS_decoder_init(QZ_BRV_OPUS_DECODER* dec, int32_t rate, int channels);
int QZ_BRV_OPUS_decoder_ctl(QZ_BRV_OPUS_DECODER* dec, int request, ...);
void QZ_BRV_OPUS_decoder_destroy(QZ_BRV_OPUS_DECODER* dec);
// Decodes one packet (or conceals when data is null or len 0) into pcm, at most frame_size
// samples per channel, through the FEC delay when it is on; fec marks a lost packet.
int QZ_BRV_OPUS_decode(QZ_BRV_OPUS_DECODER* dec, const uint8_t* data, int32_t len, int16_t* pcm,
                       int frame_size, int fec);
// One decoding without the FEC delay: normal, concealment, or FEC recovery (fec 1).
int QZ_BRV_OPUS_decode_native(QZ_BRV_OPUS_DECODER* dec, const uint8_t* data, int32_t len,
                              int16_t* pcm, int frame_size, int fec);
// Conceals one frame from the WSOLA history (after CELT frames at 48000 Hz).
void QZ_BRV_OPUS_wsola_plc(QZ_BRV_OPUS_DECODER* dec, int16_t* pcm);
// The WSOLA state of a decoder, for inspection.
const QZ_BRV_OPUS_WSOLA_STATE* QZ_BRV_OPUS_decoder_wsola(const QZ_BRV_OPUS_DECODER* dec);

// Encoder.
int QZ_BRV_OPUS_encoder_get_size(int channels);
QZ_BRV_OPUS_ENCODER* QZ_BRV_OPUS_encoder_create(int channels, int* error);
int QZ_BRV_OPUS_encoder_init(QZ_BRV_OPUS_ENCODER* enc, int32_t rate, int channels, int application);
int QZ_BRV_OPUS_encoder_ctl(QZ_BRV_OPUS_ENCODER* enc, int request, ...);
void QZ_BRV_OPUS_encoder_destroy(QZ_BRV_OPUS_ENCODER* enc);
// Encodes one frame of the frame size set by request 4044 into data (at most max_bytes);
// *dtx_out gets the DTX state: 0 speech (or DTX off), 1 a frame without voice activity still
// coded or a frame that changes the coding mode, 2 a frame held back (the packet is its
// table-of-contents byte alone). Returns the packet length or a negative code.
int32_t QZ_BRV_OPUS_encode(QZ_BRV_OPUS_ENCODER* enc, const int16_t* pcm, uint8_t* data,
                           int32_t max_bytes, int* dtx_out);

#endif  // OPUS_EXT_H
