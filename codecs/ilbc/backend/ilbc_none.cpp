// No iLBC codec in this build (libilbc was not found): no instance can be created, so the
// adapter's create slots fail and nothing else is ever called.
#include "ilbc_codec.h"

QZ_BRV_ILBC_CODEC* QZ_BRV_ILBC_Create(QZ_BRV_ILBC_KIND) { return nullptr; }
void QZ_BRV_ILBC_Free(QZ_BRV_ILBC_CODEC*) {}
int QZ_BRV_ILBC_Init(QZ_BRV_ILBC_CODEC*, int) { return -1; }
int QZ_BRV_ILBC_Mode(const QZ_BRV_ILBC_CODEC*) { return 20; }
int QZ_BRV_ILBC_EncodeBlock(QZ_BRV_ILBC_CODEC*, const int16_t*, uint8_t*) { return -1; }
int QZ_BRV_ILBC_DecodeFrame(QZ_BRV_ILBC_CODEC*, const uint8_t*, int, int16_t*, int16_t*) {
  return -1;
}
int QZ_BRV_ILBC_Conceal(QZ_BRV_ILBC_CODEC*, int16_t*) { return -1; }
