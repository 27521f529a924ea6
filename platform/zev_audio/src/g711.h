// G.711 mu-law (PCMU) and A-law (PCMA), the two codecs the engine carries itself.
#ifndef ZEV_AUDIO_G711_H
#define ZEV_AUDIO_G711_H

#include <cstdint>

namespace zev {

uint8_t LinearToUlaw(int16_t sample);
int16_t UlawToLinear(uint8_t code);
uint8_t LinearToAlaw(int16_t sample);
int16_t AlawToLinear(uint8_t code);

}  // namespace zev

#endif
