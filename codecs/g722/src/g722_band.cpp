// The scale factor tables of the steady-state sub-band decoders, built once from the scale
// factor routines themselves.
#include "g722_band.h"
#include "g722_quant.h"

const QZ_BRV_G722_SCALES& QZ_BRV_G722_scale_tables() {
  static const struct Tables : QZ_BRV_G722_SCALES {
    Tables() : QZ_BRV_G722_SCALES() {
      for (int i = 0; i < static_cast<int>(sizeof(low) / sizeof(low[0])); ++i) {
        low[i] = QZ_BRV_G722_scalel(static_cast<Word16>(i << 6));
      }
      for (int i = 0; i < static_cast<int>(sizeof(high) / sizeof(high[0])); ++i) {
        high[i] = QZ_BRV_G722_scaleh(static_cast<Word16>(i << 6));
      }
    }
  } tables;
  return tables;
}
