// The AMR RTP payload (single channel, no CRC, no interleaving) of the narrowband and wideband
// plug-ins: pack joins frame items into one payload, split cuts one payload into frame items.
// Both variants run the code below over a description of their own (frame-type table, bit
// orders, item codes, limits and result codes).
//
// Bandwidth-efficient mode: CMR, ToC entries and frames follow one another bit by bit, and only
// the payload's last byte is padded with zero bits.
//
//    0                   1                   2                   3
//    0 1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9 0 1
//   +-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+
//   |  CMR  |F|  FT   |Q|F|  FT   |Q|  frame 1 ...  |  frame 2 ...  |
//   +-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+
//
// Octet-aligned mode: the CMR takes a byte of its own, every ToC entry a byte, and every frame
// starts on a byte boundary and is padded with zero bits to a whole byte.
//
//    0 1 2 3 4 5 6 7   0 1 2 3 4 5 6 7         0 1 2 3 4 5 6 7
//   +-+-+-+-+-+-+-+-+ +-+-+-+-+-+-+-+-+       +-+-+-+-+-+-+-+-+-----------+
//   |  CMR  |0 0 0 0| |F|  FT   |Q|0 0| . . . |F|  FT   |Q|0 0| frame 1 ... padded |
//   +-+-+-+-+-+-+-+-+ +-+-+-+-+-+-+-+-+       +-+-+-+-+-+-+-+-+-----------+
//
// CMR: the codec mode the sender asks for, always 15 (no request) when sending, ignored when
// receiving. F: 1 when another ToC entry follows. FT: the frame type. Q: 0 for a damaged frame.
// Speech bits travel in the order of the variant's bit-order table (entry j: the codec-order
// index of the j-th bit sent). A SID frame sends its 35 comfort-noise bits in codec order, the
// SID type indicator (STI: 0 first SID, 1 SID update), then the mode indication, most
// significant bit first.
#ifndef ZEV_AMR_PAYLOAD_H
#define ZEV_AMR_PAYLOAD_H

#include <cstdint>
#include <cstring>

#include "zev_codec_plugin.h"

namespace zev_amr_payload {

constexpr int kMaxFrames = 12;
constexpr int kMaxPayload = 1920;  // bytes written by pack
constexpr int kFtSpeechLost = 14;
constexpr int kFtNoData = 15;
constexpr int kCmrNone = 15;
constexpr int kSidCnBits = 35;  // comfort-noise bits of a SID frame, before STI and mode

// Item frame-type codes shared by both variants.
constexpr int32_t kCodeGood = 0;
constexpr int32_t kCodeSidFirst = 1;
constexpr int32_t kCodeSidUpdate = 2;
constexpr int32_t kCodeNoData = 3;
constexpr int32_t kCodeDegraded = 4;

struct Variant {
  int sid_ft;                   // the SID frame type; the speech types lie below it
  int mode_bits;                // width of the SID's mode indication
  int first_invalid_ft;         // frame types first_invalid_ft..13 are invalid
  const int16_t* bits;          // bits sent per frame type 0..15
  const int16_t* bytes;         // bytes of an item frame per frame type 0..15
  const int32_t* rates;         // bit rate of each speech mode 0..sid_ft-1
  const int16_t* const* order;  // bit-order table of each speech mode
  int32_t code_bad_speech;      // item code of a speech frame with Q 0
  int32_t code_bad_sid;         // item code of a SID frame with Q 0
  int32_t split_limit;          // most bytes of item frames a split may lay out
  int32_t split_refusal;        // result of a split refused for its length
};

// The mode index of a bit rate, -1 when the rate is not one of the variant's.
inline int ModeOf(const Variant& v, int32_t rate) {
  for (int m = 0; m < v.sid_ft; ++m) {
    if (v.rates[m] == rate) return m;
  }
  return -1;
}

// Bits written most significant first into a bounded area.
class BitWriter {
 public:
  BitWriter(uint8_t* out, int capacity) : out_(out), capacity_(capacity) {}
  // False when n more bits would pass the area.
  bool Fits(int n) const { return pos_ + n <= 8 * capacity_; }
  void Put(unsigned value, int n) {
    for (int i = n - 1; i >= 0; --i) PutBit((value >> i) & 1u);
  }
  void PutBit(unsigned bit) {
    if (pos_ % 8 == 0) out_[pos_ / 8] = 0;
    if (bit != 0) out_[pos_ / 8] |= static_cast<uint8_t>(0x80u >> (pos_ % 8));
    ++pos_;
  }
  void AlignToByte() {
    while (pos_ % 8 != 0) PutBit(0);
  }
  int Bytes() const { return (pos_ + 7) / 8; }

 private:
  uint8_t* out_;
  int capacity_;
  int pos_ = 0;
};

// Bits read most significant first from the first `length` bytes only.
class BitReader {
 public:
  BitReader(const uint8_t* in, int32_t length) : in_(in), limit_(8 * int64_t{length}) {}
  bool Has(int n) const { return pos_ + n <= limit_; }
  unsigned Get(int n) {
    unsigned v = 0;
    for (int i = 0; i < n; ++i) v = (v << 1) | GetBit();
    return v;
  }
  unsigned GetBit() {
    const unsigned bit = (in_[pos_ / 8] >> (7 - pos_ % 8)) & 1u;
    ++pos_;
    return bit;
  }
  void AlignToByte() { pos_ = (pos_ + 7) / 8 * 8; }

 private:
  const uint8_t* in_;
  int64_t limit_;
  int64_t pos_ = 0;
};

inline unsigned BitAt(const uint8_t* frame, int index) {
  return (frame[index / 8] >> (7 - index % 8)) & 1u;
}

inline void SetBit(uint8_t* frame, int index) {
  frame[index / 8] |= static_cast<uint8_t>(0x80u >> (index % 8));
}

// Joins count items into payload; the caller has checked the pointers. Writes nothing unless
// the result is 0.
inline int32_t Pack(const Variant& v, bool octet_aligned, const _ZEV_CODEC_FRAME_ITEM_STRU* items,
                    int32_t count, uint8_t* payload, int32_t* length_out) {
  if (count < 1 || count > kMaxFrames) return ZEV_CODEC_ERR_BAD_VALUE;
  struct Entry {
    int ft, q, sti, mode;
  } entries[kMaxFrames];
  for (int32_t k = 0; k < count; ++k) {
    const _ZEV_CODEC_FRAME_ITEM_STRU& it = items[k];
    Entry& e = entries[k];
    e = {kFtNoData, 1, 0, 0};
    const int32_t c = it.iFrameType;
    const bool speech = c == kCodeGood || c == kCodeDegraded || c == v.code_bad_speech;
    const bool sid = c == kCodeSidFirst || c == kCodeSidUpdate || c == v.code_bad_sid;
    if (!speech && !sid) continue;
    e.mode = ModeOf(v, it.iBitRate);
    if (e.mode < 0) return ZEV_CODEC_ERR_BAD_VALUE;  // no frame type to send it under
    e.ft = speech ? e.mode : v.sid_ft;
    e.q = (c == v.code_bad_speech || c == v.code_bad_sid) ? 0 : 1;
    e.sti = c == kCodeSidUpdate ? 1 : 0;
    if (it.pucData == nullptr || it.iLen < v.bytes[e.ft]) return ZEV_CODEC_ERR_BAD_VALUE;
  }
  uint8_t area[kMaxPayload];
  BitWriter w(area, kMaxPayload);
  w.Put(kCmrNone, 4);
  if (octet_aligned) w.Put(0, 4);
  for (int32_t k = 0; k < count; ++k) {
    if (!w.Fits(octet_aligned ? 8 : 6)) return ZEV_CODEC_ERR_CODEC;
    w.PutBit(k + 1 < count ? 1 : 0);
    w.Put(static_cast<unsigned>(entries[k].ft), 4);
    w.PutBit(static_cast<unsigned>(entries[k].q));
    if (octet_aligned) w.Put(0, 2);
  }
  for (int32_t k = 0; k < count; ++k) {
    const Entry& e = entries[k];
    const uint8_t* data = items[k].pucData;
    if (!w.Fits(v.bits[e.ft] + (octet_aligned ? 7 : 0))) return ZEV_CODEC_ERR_CODEC;
    if (e.ft < v.sid_ft) {
      const int16_t* order = v.order[e.ft];
      for (int j = 0; j < v.bits[e.ft]; ++j) w.PutBit(BitAt(data, order[j]));
    } else if (e.ft == v.sid_ft) {
      for (int j = 0; j < kSidCnBits; ++j) w.PutBit(BitAt(data, j));
      w.PutBit(static_cast<unsigned>(e.sti));
      w.Put(static_cast<unsigned>(e.mode), v.mode_bits);
    }
    if (octet_aligned) w.AlignToByte();
  }
  w.AlignToByte();
  std::memcpy(payload, area, static_cast<size_t>(w.Bytes()));
  *length_out = w.Bytes();
  return ZEV_CODEC_OK;
}

// Cuts payload into items whose frames it lays out back to back in buffer; the caller has
// checked the pointers. dec_rate is the decoder's bit rate, given to no-data items.
inline int32_t Split(const Variant& v, bool octet_aligned, int32_t dec_rate, const uint8_t* payload,
                     int32_t length, uint8_t* buffer, _ZEV_CODEC_FRAME_ITEM_STRU* items,
                     int32_t* count_out) {
  if (length <= 0) return ZEV_CODEC_ERR_EMPTY_PAYLOAD;
  BitReader r(payload, length);
  const int cmr_bits = octet_aligned ? 8 : 4;
  const int entry_bits = octet_aligned ? 8 : 6;
  if (!r.Has(cmr_bits)) return v.split_refusal;
  r.Get(cmr_bits);  // the request is not followed
  struct Entry {
    int ft, q;
  } entries[kMaxFrames];
  int n = 0;
  int32_t total = 0;
  // A table longer than twelve entries, or one with an invalid frame type after valid entries,
  // cannot be followed to its frames: the payload is refused whole (RFC 4867 discards it). An
  // invalid type as the first entry is a payload without frames.
  for (bool more = true; more;) {
    if (n == kMaxFrames || !r.Has(entry_bits)) return v.split_refusal;
    more = r.GetBit() != 0;
    const int ft = static_cast<int>(r.Get(4));
    const int q = static_cast<int>(r.GetBit());
    if (octet_aligned) r.Get(2);
    if (ft >= v.first_invalid_ft && ft < kFtSpeechLost) {
      if (n > 0) return v.split_refusal;
      break;
    }
    entries[n++] = {ft, q};
    total += v.bytes[ft];
  }
  if (total > v.split_limit) return v.split_refusal;
  // Every frame must lie within length before any is taken.
  {
    BitReader probe = r;
    for (int k = 0; k < n; ++k) {
      if (!probe.Has(v.bits[entries[k].ft])) return v.split_refusal;
      for (int j = 0; j < v.bits[entries[k].ft]; ++j) probe.GetBit();
      if (octet_aligned) probe.AlignToByte();
    }
  }
  uint8_t* out = buffer;
  for (int k = 0; k < n; ++k) {
    const int ft = entries[k].ft;
    const int nbytes = v.bytes[ft];
    std::memset(out, 0, static_cast<size_t>(nbytes));
    _ZEV_CODEC_FRAME_ITEM_STRU& it = items[k];
    it.pucData = out;
    it.iLen = nbytes;
    if (ft < v.sid_ft) {
      const int16_t* order = v.order[ft];
      for (int j = 0; j < v.bits[ft]; ++j) {
        if (r.GetBit() != 0) SetBit(out, order[j]);
      }
      it.iFrameType = entries[k].q != 0 ? kCodeGood : v.code_bad_speech;
      it.iBitRate = v.rates[ft];
    } else if (ft == v.sid_ft) {
      for (int j = 0; j < v.bits[ft]; ++j) {
        if (r.GetBit() != 0) SetBit(out, j);
      }
      const unsigned sti = BitAt(out, kSidCnBits);
      unsigned mode = 0;
      for (int j = 0; j < v.mode_bits; ++j) mode = (mode << 1) | BitAt(out, kSidCnBits + 1 + j);
      it.iFrameType =
          entries[k].q == 0 ? v.code_bad_sid : kCodeSidFirst + static_cast<int32_t>(sti);
      if (static_cast<int>(mode) < v.sid_ft) {
        it.iBitRate = v.rates[mode];
      } else {  // only a wideband indication can name no mode
        it.iFrameType = kCodeNoData;
        it.iBitRate = dec_rate;
      }
    } else {
      it.iFrameType = kCodeNoData;
      it.iBitRate = dec_rate;
    }
    if (octet_aligned) r.AlignToByte();
    out += nbytes;
  }
  *count_out = n;
  return ZEV_CODEC_OK;
}

}  // namespace zev_amr_payload

#endif  // ZEV_AMR_PAYLOAD_H
