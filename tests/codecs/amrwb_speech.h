// Speech of the test corpus decimated to 12.8 kHz by the codec's own decimator, as the
// wideband tests feed their analysis routines.
#ifndef TESTS_CODECS_AMRWB_SPEECH_H
#define TESTS_CODECS_AMRWB_SPEECH_H

#include <cstdint>
#include <vector>

#include "amrwb_dsp.h"
#include "signals.h"

namespace codec_test {

inline std::vector<int16_t> SpeechAt12k8(double seconds) {
  const Pcm s = Speech(seconds, 16000);
  std::vector<int16_t> d;
  int16_t mem[30] = {};
  for (size_t pos = 0; pos + 320 <= s.size(); pos += 320) {
    int16_t o[268];
    QZ_BRV_AMRWB_Decim_12k8(nullptr, &s[pos], o, mem);
    d.insert(d.end(), o, o + 256);
  }
  return d;
}

}  // namespace codec_test

#endif  // TESTS_CODECS_AMRWB_SPEECH_H
