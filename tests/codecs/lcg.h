// The pseudo-random numbers of the codec tests: a 32-bit linear congruential generator, so
// that every run and every machine draws the same inputs.
#ifndef TESTS_CODECS_LCG_H
#define TESTS_CODECS_LCG_H

#include <cstdint>

namespace codec_test {

struct Lcg {
  uint32_t x;  // the state; its first value is the seed
  // The upper 24 bits of the next state (the low bits of such a generator repeat quickly).
  uint32_t Next() {
    x = x * 1664525u + 1013904223u;
    return x >> 8;
  }
  int Below(int n) { return static_cast<int>(Next() % static_cast<uint32_t>(n)); }
  int Between(int lo, int hi) { return lo + Below(hi - lo + 1); }
};

}  // namespace codec_test

#endif  // TESTS_CODECS_LCG_H
