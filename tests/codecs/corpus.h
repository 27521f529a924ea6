// The speech codec test corpus at 8000 or 16000 Hz: speech at three levels, speech in noise,
// DTMF, a sweep, noise, digital silence and a full-scale square wave, each a named piece. The
// whole corpus runs about 24 s; the sanitizer builds and runs under emulation take the short
// corpus, every piece half as long (12 s in all).
#ifndef TESTS_CODECS_CORPUS_H
#define TESTS_CODECS_CORPUS_H

#include <string>
#include <vector>

#include "signals.h"

namespace codec_test {

struct CorpusPiece {
  std::string name;
  Pcm pcm;  // a whole number of 20 ms frames
};

// The short corpus when ShortCorpus(), else the whole one.
std::vector<CorpusPiece> Corpus(int rate);
// Every piece scaled to `scale` of its whole length.
std::vector<CorpusPiece> Corpus(int rate, double scale);
// True in the sanitizer builds and under user-mode emulation (NUV_EMULATED=1).
bool ShortCorpus();

// All pieces one after another.
Pcm CorpusSignal(int rate);

// The signal scaled to an RMS level of `dbov` (0 dBov: an RMS of 32768, the overload point),
// saturating.
Pcm AtLevel(const Pcm& pcm, double dbov);

}  // namespace codec_test

#endif  // TESTS_CODECS_CORPUS_H
