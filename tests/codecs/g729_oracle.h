// Outside material of the G.729 tests: the ITU-T conformance sequences and tables (read from
// the shared test data beside the repository), bcg729 as an interoperability peer and the
// segmental SNR. Test signals (8000 Hz speech, tones, noise) come from signals.h.
#ifndef TESTS_CODECS_G729_ORACLE_H
#define TESTS_CODECS_G729_ORACLE_H

#include <cstdint>
#include <string>
#include <vector>

#include "signals.h"

namespace codec_test {

// Path of a file of the G.729 test data in tests/data/g729 (conformance sequences, tables).
std::string G729Data(const std::string& relative);

// One frame of an ITU-T serial bitstream: sync word, length (80 speech, 16 SID, 0 not
// transmitted), then one word per bit (0x007f a 0, 0x0081 a 1, 0 an erased bit).
struct ItuFrame {
  int bits = 0;             // the length word
  bool erased = false;      // a bit word of 0, or no data under a damaged sync word
  uint16_t words[5] = {0};  // the bits as parameter words, most significant bit first
};
std::vector<ItuFrame> ReadItuBitstream(const std::string& path);

// 16-bit little-endian samples of a file.
Pcm ReadPcmFile(const std::string& path);

// The numbers of a table of g729_tables.json, in order.
std::vector<long> G729JsonTable(const std::string& name);

// bcg729: the frames of an encoded signal (10, 2 or 0 bytes each) and their decoding (an
// empty frame continues the comfort noise or conceals).
std::vector<std::vector<uint8_t>> Bcg729Encode(const Pcm& pcm, bool vad);
Pcm Bcg729Decode(const std::vector<std::vector<uint8_t>>& frames);

// Our decoder over such frames, fed as the plug-in adapter feeds it (host-order words; an
// empty frame is a missing one).
Pcm OurG729Decode(const std::vector<std::vector<uint8_t>>& frames);

// Our encoder through the plug-in slots (create, control operation 2 with the VAD/DTX switch,
// encode 80 samples at a time): the payload of each frame, 10, 2 or 0 bytes.
std::vector<std::vector<uint8_t>> OurG729Encode(const Pcm& pcm, bool vad);

// Segmental SNR in dB of test against ref delayed by `delay` samples, over 80-sample segments
// whose reference energy is not negligible, each clamped to -10..35 dB.
double SegSnr(const Pcm& ref, const Pcm& test, int delay);

}  // namespace codec_test

#endif  // TESTS_CODECS_G729_ORACLE_H
