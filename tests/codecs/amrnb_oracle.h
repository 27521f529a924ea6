// opencore-amrnb as the outside reference of the AMR narrowband tests, and the conversions
// between its frames and ours.
//
// opencore's frames are those of the AMR storage format (RFC 4867 section 5): one header
// octet, then the payload bits in the IF1 order, most significant first, zero-padded:
//
//    7 6 5 4 3 2 1 0
//   +-+-------+-+---+
//   |P|  FT   |Q|P P|   FT: 0..7 the mode, 8 SID, 15 no data; Q: quality; P: 0
//   +-+-------+-+---+
//
// Its SID frames carry the 35 comfort-noise bits, the SID type indicator and the mode
// indication least significant bit first, exactly as IF1 does, so only the header differs
// from an IF1 frame (which has FT in bits 7-4, Q in bit 3 and two zero octets after it).
#ifndef TESTS_CODECS_AMRNB_ORACLE_H
#define TESTS_CODECS_AMRNB_ORACLE_H

#include <cstdint>
#include <vector>

#include "signals.h"

namespace codec_test {

using Frame = std::vector<uint8_t>;

// opencore's encoder over a signal (whole 160-sample frames) from its reset state.
std::vector<Frame> OpencoreAmrnbEncode(const Pcm& pcm, int mode, bool dtx);
// The same with the mode chosen per frame.
std::vector<Frame> OpencoreAmrnbEncode(const Pcm& pcm, const std::vector<int>& modes, bool dtx);
// opencore's decoder over storage frames; bad[i] marks frame i lost (may be empty).
Pcm OpencoreAmrnbDecode(const std::vector<Frame>& frames, const std::vector<bool>& bad = {});

// Storage frame <-> IF1 octets.
Frame StorageToIf1(const Frame& storage);
Frame If1ToStorage(const Frame& if1);

// The frame type and quality bit of a storage frame.
inline int StorageFrameType(const Frame& f) { return (f[0] >> 3) & 15; }

}  // namespace codec_test

#endif  // TESTS_CODECS_AMRNB_ORACLE_H
