// The iLBC codec over libilbc (the fixed-point iLBC of RFC 3951 with loss concealment), built
// when the library is found. Its decoder initialisation switches the enhancer on.
#include <ilbc.h>

#include <cstdlib>

#include "ilbc_codec.h"

struct QZ_BRV_ILBC_CODEC {
  QZ_BRV_ILBC_KIND kind;
  int mode;
  IlbcEncoderInstance* enc;
  IlbcDecoderInstance* dec;
};

QZ_BRV_ILBC_CODEC* QZ_BRV_ILBC_Create(QZ_BRV_ILBC_KIND kind) {
  auto* c = static_cast<QZ_BRV_ILBC_CODEC*>(std::calloc(1, sizeof(QZ_BRV_ILBC_CODEC)));
  if (c == nullptr) return nullptr;
  c->kind = kind;
  c->mode = 20;
  const int rc = kind == QZ_BRV_ILBC_ENCODER ? WebRtcIlbcfix_EncoderCreate(&c->enc)
                                             : WebRtcIlbcfix_DecoderCreate(&c->dec);
  if (rc != 0) {
    std::free(c);
    return nullptr;
  }
  return c;
}

void QZ_BRV_ILBC_Free(QZ_BRV_ILBC_CODEC* c) {
  if (c == nullptr) return;
  if (c->enc != nullptr) WebRtcIlbcfix_EncoderFree(c->enc);
  if (c->dec != nullptr) WebRtcIlbcfix_DecoderFree(c->dec);
  std::free(c);
}

int QZ_BRV_ILBC_Init(QZ_BRV_ILBC_CODEC* c, int mode) {
  const int rc = c->kind == QZ_BRV_ILBC_ENCODER
                     ? WebRtcIlbcfix_EncoderInit(c->enc, static_cast<int16_t>(mode))
                     : WebRtcIlbcfix_DecoderInit(c->dec, static_cast<int16_t>(mode));
  if (rc != 0) return -1;
  c->mode = mode;
  return 0;
}

int QZ_BRV_ILBC_Mode(const QZ_BRV_ILBC_CODEC* c) { return c->mode; }

int QZ_BRV_ILBC_EncodeBlock(QZ_BRV_ILBC_CODEC* c, const int16_t* pcm, uint8_t* out) {
  const size_t samples = c->mode == 30 ? 240 : 160;
  return WebRtcIlbcfix_Encode(c->enc, pcm, samples, out);
}

int QZ_BRV_ILBC_DecodeFrame(QZ_BRV_ILBC_CODEC* c, const uint8_t* frame, int len, int16_t* out,
                            int16_t* speech_type) {
  return WebRtcIlbcfix_Decode(c->dec, frame, static_cast<size_t>(len), out, speech_type);
}

int QZ_BRV_ILBC_Conceal(QZ_BRV_ILBC_CODEC* c, int16_t* out) {
  return static_cast<int>(WebRtcIlbcfix_DecodePlc(c->dec, out, 1));
}
