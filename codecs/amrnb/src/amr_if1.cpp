// Interface format 1 of TS 26.101: a three-octet header, then the frame's bits in the
// subjective-importance order of the row (QZ_BRV_AMREFR_amr_order).
//
//   octet 0     7 6 5 4 3 2 1 0       octets 1, 2: 0 when written, ignored when read
//              +-------+-+-----+      octet 3 on: the payload bits, most significant first in
//              |  FT   |Q|  0  |      every octet, the last octet filled with zero bits
//              +-------+-+-----+
//   FT: 0..7 the mode, 8 SID, 15 no data; Q: 1 when the frame is good.
//
// A SID frame carries 39 bits: the 35 comfort-noise bits, the SID type indicator (STI: 0 SID
// first, 1 SID update), the mode indication least significant bit first, one zero bit. Its
// fifth payload octet reads b32 b33 b34 STI M0 M1 M2 0.
#include <cstdint>

#include "zev_amrnb.h"

namespace {

constexpr int kHeaderOctets = 3;
constexpr int kFrameTypeSid = 8;
constexpr int kFrameTypeNoData = 15;
constexpr uint8_t kQuality = 0x08;

// RX frame types of TS 26.073.
enum RxType {
  kRxSpeechGood = 0,
  kRxSpeechBad = 3,
  kRxSidFirst = 4,
  kRxSidUpdate = 5,
  kRxSidBad = 6,
  kRxNoData = 7
};

}  // namespace

extern "C" {

int32_t QZ_BRV_AMREFR_amr_prm2if1(int32_t row, int16_t* prm, uint8_t* if1, int32_t txType,
                                  int32_t mode) {
  if (row == QZ_BRV_AMR_ROW_SID && txType == 1) QZ_BRV_AMREFR_memset(prm, 0, 5 * sizeof(int16_t));
  // Rows above 8 have no layout: they are written as no data, like the TX types from 3 on.
  if (row < 0 || row > QZ_BRV_AMR_ROW_SID || txType < 0 || txType > 2) {
    if1[0] = (kFrameTypeNoData << 4) | kQuality;
    if1[1] = 0;
    if1[2] = 0;
    return kHeaderOctets;
  }
  if1[0] = static_cast<uint8_t>((row << 4) | kQuality);
  if1[1] = 0;
  if1[2] = 0;
  uint8_t* payload = if1 + kHeaderOctets;
  const int bits = QZ_BRV_AMREFR_amr_order_bits[row];
  const int8_t* order = QZ_BRV_AMREFR_amr_order[row];
  uint32_t octet = 0;
  int k = 0;
  for (; k < bits; ++k) {
    octet = (octet << 1) | ((prm[order[2 * k]] >> order[2 * k + 1]) & 1);
    if ((k & 7) == 7) {
      payload[k >> 3] = static_cast<uint8_t>(octet);
      octet = 0;
    }
  }
  if ((k & 7) != 0) {
    octet <<= 8 - (k & 7);  // the remaining bits to the top of the last octet
    if (row == QZ_BRV_AMR_ROW_SID) {
      if (txType == 2) octet |= 0x10;  // STI: SID update
      octet |= (mode & 1) << 3 | ((mode >> 1) & 1) << 2 | ((mode >> 2) & 1) << 1;
    }
    payload[k >> 3] = static_cast<uint8_t>(octet);
  }
  return QZ_BRV_AMREFR_amr_block_size[row];
}

int32_t QZ_BRV_AMREFR_amr_if12prm(int16_t* prm, const uint8_t* if1, int32_t* rxType,
                                  int32_t forcedBad, int32_t prevMode, int32_t prevRxType,
                                  uint32_t mask) {
  QZ_BRV_AMREFR_memset(prm, 0, QZ_BRV_AMR_MAX_PRM * sizeof(int16_t));
  const bool bad = (if1[0] & kQuality) == 0 || forcedBad != 0;
  const int frameType = if1[0] >> 4;
  // Only the types with a layout (0..8) can be read as data, whatever the mask says.
  if (frameType <= QZ_BRV_AMR_ROW_SID && ((mask >> frameType) & 1) != 0) {
    const uint8_t* payload = if1 + kHeaderOctets;
    const int bits = QZ_BRV_AMREFR_amr_order_bits[frameType];
    const int8_t* order = QZ_BRV_AMREFR_amr_order[frameType];
    for (int k = 0; k < bits; ++k) {
      int bit = (payload[k >> 3] >> (7 - (k & 7))) & 1;
      prm[order[2 * k]] = static_cast<int16_t>(prm[order[2 * k]] + (bit << order[2 * k + 1]));
    }
    if (bad) {
      *rxType = frameType == kFrameTypeSid ? kRxSidBad : kRxSpeechBad;
      return frameType == kFrameTypeSid ? prevMode : frameType;
    }
    if (frameType == kFrameTypeSid) {
      const uint8_t last = payload[bits >> 3];  // b32 b33 b34 STI M0 M1 M2 0
      *rxType = (last & 0x10) != 0 ? kRxSidUpdate : kRxSidFirst;
      return ((last >> 3) & 1) | ((last >> 2) & 1) << 1 | ((last >> 1) & 1) << 2;
    }
    *rxType = kRxSpeechGood;
    return frameType;
  }
  if (frameType == kFrameTypeNoData) {
    *rxType = kRxNoData;
    return prevMode;
  }
  // Frame types 9..14 (and types the mask refuses): bad SID inside a DTX period, else bad
  // speech.
  *rxType = !bad && prevRxType >= kRxSidFirst ? kRxSidBad : kRxSpeechBad;
  return prevMode;
}

}  // extern "C"
