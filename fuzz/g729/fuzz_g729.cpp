// Parameter words and frame types of any value into the G.729 decoder, frame after frame:
// no frame may read or write out of bounds or misbehave, and every output is 80 samples.
//
// Input layout: per frame one byte of frame type (as a signed value: 0 speech, 1 SID, any
// other a missing frame), then 10 bytes of parameter words (big-endian), repeated.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "g729_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  G729AB_DEC_STATE st;
  std::memset(&st, 0, sizeof(st));
  QZ_BRV_G729AB_Init_decoder(&st);
  for (size_t at = 0; at + 11 <= size; at += 11) {
    Word16 words[5];
    for (int k = 0; k < 5; ++k)
      words[k] = static_cast<Word16>(data[at + 1 + 2 * k] << 8 | data[at + 2 + 2 * k]);
    st.frame_type = static_cast<int8_t>(data[at]);
    Word16 pcm[80];
    if (QZ_BRV_G729AB_Decode(&st, words, pcm) != 0) __builtin_trap();
  }
  return 0;
}
