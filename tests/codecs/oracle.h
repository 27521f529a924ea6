// spandsp's G.722 at 64 kbit/s as the outside reference.
#ifndef TESTS_CODECS_ORACLE_H
#define TESTS_CODECS_ORACLE_H

#include <cstdint>
#include <vector>

#include "signals.h"

namespace codec_test {

std::vector<uint8_t> SpandspEncode(const Pcm& pcm);
Pcm SpandspDecode(const std::vector<uint8_t>& codes);

// Our encoder and plain decoder over a whole signal, from the reset state.
std::vector<uint8_t> OurEncode(const Pcm& pcm);
Pcm OurDecode(const std::vector<uint8_t>& codes);

}  // namespace codec_test

#endif
