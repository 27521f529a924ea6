// The iLBC codec as the adapter calls it. libilbc stands behind it when the build finds the
// library (backend/ilbc_libilbc.cpp); otherwise there is no codec and creation fails
// (backend/ilbc_none.cpp). Tests link a double of their own.
#ifndef ILBC_CODEC_H
#define ILBC_CODEC_H

#include <cstdint>

enum QZ_BRV_ILBC_KIND { QZ_BRV_ILBC_ENCODER = 0, QZ_BRV_ILBC_DECODER = 1 };

constexpr int QZ_BRV_ILBC_MAX_SAMPLES = 240;  // a 30 ms frame
constexpr int QZ_BRV_ILBC_MAX_BYTES = 50;

struct QZ_BRV_ILBC_CODEC;  // one encoder or decoder instance

// A new instance of the kind, not yet initialised; null when memory is short or there is no
// codec in this build.
QZ_BRV_ILBC_CODEC* QZ_BRV_ILBC_Create(QZ_BRV_ILBC_KIND kind);
// Releases an instance; null is ignored.
void QZ_BRV_ILBC_Free(QZ_BRV_ILBC_CODEC* codec);
// (Re)initialises an instance in mode 20 or 30 (ms); a decoder runs with the enhancer on.
// 0 on success.
int QZ_BRV_ILBC_Init(QZ_BRV_ILBC_CODEC* codec, int mode);
// The instance's mode: 20 or 30.
int QZ_BRV_ILBC_Mode(const QZ_BRV_ILBC_CODEC* codec);
// Encodes one block of the mode's samples (160 or 240) into 38 or 50 bytes; returns the byte
// count, or a negative value on failure.
int QZ_BRV_ILBC_EncodeBlock(QZ_BRV_ILBC_CODEC* codec, const int16_t* pcm, uint8_t* out);
// Decodes one frame of `len` bytes into the mode's samples and its speech type; returns the
// sample count, or a negative value on failure.
int QZ_BRV_ILBC_DecodeFrame(QZ_BRV_ILBC_CODEC* codec, const uint8_t* frame, int len, int16_t* out,
                            int16_t* speech_type);
// Conceals one lost frame; returns the sample count, or a negative value on failure.
int QZ_BRV_ILBC_Conceal(QZ_BRV_ILBC_CODEC* codec, int16_t* out);

#endif  // ILBC_CODEC_H
