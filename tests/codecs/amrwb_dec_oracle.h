// Streams of vo-amrwbenc and the decoder of opencore-amrwb as oracles of the wideband decoder:
// storage-format frames (a table-of-contents byte, then the bits in the order of
// significance) and their conversion to the codec's frame bytes and classes (with the codec's
// copy of the bit orders).
#ifndef TESTS_CODECS_AMRWB_DEC_ORACLE_H
#define TESTS_CODECS_AMRWB_DEC_ORACLE_H

#include <opencore-amrwb/dec_if.h>
#include <vo-amrwbenc/enc_if.h>

#include <cstdint>
#include <string>
#include <vector>

#include "amrwb_bit_order.h"
#include "amrwb_tables.h"
#include "corpus.h"
#include "signals.h"
#include "zev_amrwb.h"

namespace codec_test {

using Storage = std::vector<uint8_t>;  // one storage-format frame
constexpr int kWbLost = 14;            // storage frame types of a lost frame and of no data
constexpr int kWbNoData = 15;

inline Storage WbEmpty(int ft) { return Storage{static_cast<uint8_t>(ft << 3 | 4)}; }
inline int WbType(const Storage& s) { return (s[0] >> 3) & 15; }

// vo-amrwbenc's frames of pcm (whole frames), the mode of frame i given by mode_of(i).
template <typename ModeOf>
std::vector<Storage> WbEncode(const Pcm& pcm, ModeOf mode_of, bool dtx) {
  void* enc = E_IF_init();
  std::vector<Storage> out;
  for (size_t pos = 0; pos + 320 <= pcm.size(); pos += 320) {
    uint8_t buf[64] = {};
    const int n = E_IF_encode(enc, mode_of(out.size()), &pcm[pos], buf, dtx ? 1 : 0);
    out.emplace_back(buf, buf + n);
  }
  E_IF_exit(enc);
  return out;
}

// The decoder input of a storage frame: class, rate and the frame bytes.
struct WbFrame {
  int32_t frameClass = 3;
  int32_t bitRate = 0;
  std::vector<uint8_t> bytes;
};

inline WbFrame WbToCodec(const Storage& s) {
  WbFrame f;
  const int ft = WbType(s);
  auto bit = [&s](int j) { return (s[1 + j / 8] >> (7 - j % 8)) & 1; };
  if (ft <= 9) {
    const int nbits = QZ_BRV_ARM_AMRWB_NumberBitsTbl[ft];
    f.bytes.assign(static_cast<size_t>((nbits + 7) / 8), 0);
    for (int j = 0; j < nbits; ++j) {
      const int pos = amrwb::kWbOrder[ft][j];
      if (bit(j) != 0) f.bytes[pos / 8] |= static_cast<uint8_t>(0x80 >> (pos % 8));
    }
  }
  if (ft <= 8) {
    f.frameClass = 0;
    f.bitRate = QZ_BRV_ARM_AMRWB_BitRateTbl[ft];
  } else if (ft == 9) {
    f.frameClass = bit(35) != 0 ? 2 : 1;  // update or first
    const int mode = (bit(36) << 3) | (bit(37) << 2) | (bit(38) << 1) | bit(39);
    f.bitRate = QZ_BRV_ARM_AMRWB_BitRateTbl[mode <= 8 ? mode : 0];
  } else if (ft == kWbLost) {
    f.frameClass = 5;
    f.bitRate = 6600;
  }
  return f;
}

// Our decoder behind the plug-in's entry.
class WbDecoder {
 public:
  WbDecoder() {
    QZ_BRV_AMRWB_decode_init(&state_);
    handle_.state = &state_;
  }
  int32_t Decode(const WbFrame& f, int16_t* out) {
    QZ_BRV_AMRWB_DecInput in{};
    in.payload = f.bytes.empty() ? nullptr : f.bytes.data();
    in.length = static_cast<int32_t>(f.bytes.size());
    in.frameType = f.frameClass;
    in.bitRate = f.bitRate;
    int16_t* o = out;
    return QZ_BRV_ARM_AMRWB_decoder_main(&handle_, &in, &o);
  }
  QZ_BRV_AMRWB_DecState& state() { return state_; }
  uint16_t result() const { return handle_.result; }

 private:
  QZ_BRV_AMRWB_DecState state_{};
  QZ_BRV_AMRWB_Handle handle_{};
};

// Our encoder behind the plug-in's entry: one frame of our frame bytes and its TX type.
struct WbCoded {
  int type = 0;  // TX frame type
  int mode = 0;  // the requested mode
  std::vector<uint8_t> bytes;
};

class WbEncoderOurs {
 public:
  explicit WbEncoderOurs(bool dtx) {
    QZ_BRV_AMRWB_encode_init(&state_);
    handle_.state = &state_;
    handle_.dtx = dtx ? 1 : 0;
  }
  WbCoded Encode(const int16_t* pcm, int mode) {
    QZ_BRV_AMRWB_EncInput in{};
    in.pcm = pcm;
    in.bitRate = QZ_BRV_ARM_AMRWB_BitRateTbl[mode];
    uint8_t buf[QZ_BRV_AMRWB_MAX_FRAME_BYTES] = {};
    QZ_BRV_AMRWB_EncOutput out{};
    out.buffer = buf;
    QZ_BRV_ARM_AMRWB_code_main(&handle_, &in, &out);
    WbCoded c;
    c.type = out.frameType;
    c.mode = mode;
    c.bytes.assign(buf, buf + out.byteCount);
    return c;
  }
  QZ_BRV_AMRWB_EncState& state() { return state_; }
  uint16_t result() const { return handle_.result; }

 private:
  QZ_BRV_AMRWB_EncState state_{};
  QZ_BRV_AMRWB_Handle handle_{};
};

// Our frames of pcm (whole frames), the mode of frame i given by mode_of(i).
template <typename ModeOf>
std::vector<WbCoded> WbEncodeOurs(const Pcm& pcm, ModeOf mode_of, bool dtx) {
  WbEncoderOurs enc(dtx);
  std::vector<WbCoded> out;
  for (size_t pos = 0; pos + 320 <= pcm.size(); pos += 320) {
    out.push_back(enc.Encode(&pcm[pos], mode_of(out.size())));
  }
  return out;
}

// The storage frame of one of our frames: the inverse of WbToCodec, with the SID type bit and
// the mode indication after a SID frame's 35 bits.
inline Storage WbToStorage(const WbCoded& c) {
  if (c.type == QZ_BRV_AMRWB_TX_NO_DATA) return WbEmpty(kWbNoData);
  const int ft = c.type == QZ_BRV_AMRWB_TX_SPEECH ? c.mode : 9;
  const int nbits = ft == 9 ? 40 : QZ_BRV_ARM_AMRWB_NumberBitsTbl[ft];
  Storage s(static_cast<size_t>(1 + (nbits + 7) / 8), 0);
  s[0] = static_cast<uint8_t>(ft << 3 | 4);
  auto set = [&s](int j, int bit) {
    if (bit != 0) s[1 + j / 8] |= static_cast<uint8_t>(0x80 >> (j % 8));
  };
  for (int j = 0; j < QZ_BRV_ARM_AMRWB_NumberBitsTbl[ft]; ++j) {
    const int pos = amrwb::kWbOrder[ft][j];
    set(j, (c.bytes[pos / 8] >> (7 - pos % 8)) & 1);
  }
  if (ft == 9) {
    set(35, c.type == QZ_BRV_AMRWB_TX_SID_UPDATE ? 1 : 0);
    for (int b = 0; b < 4; ++b) set(36 + b, (c.mode >> (3 - b)) & 1);
  }
  return s;
}

// Pieces of the 16 kHz corpus whose decoded speech clips: there opencore's arithmetic wraps or
// saturates where the standard's does not, and its samples part from ours after the first
// clipped frame.
inline bool WbClips(const std::string& name) {
  return name == "speech -16 dBov" || name == "square full scale";
}

// The 16 kHz corpus without the pieces that clip.
inline Pcm WbUnclipped() {
  Pcm all;
  for (const CorpusPiece& p : Corpus(16000)) {
    if (!WbClips(p.name)) all.insert(all.end(), p.pcm.begin(), p.pcm.end());
  }
  return all;
}

// Both decoders over a stream: per frame, whether the 320 samples agree.
inline std::vector<bool> WbCompare(const std::vector<Storage>& stream) {
  void* ref = D_IF_init();
  WbDecoder ours;
  std::vector<bool> equal;
  for (const Storage& s : stream) {
    int16_t a[320];
    int16_t b[320];
    Storage padded = s;
    padded.resize(64, 0);
    D_IF_decode(ref, padded.data(), a, 0);
    ours.Decode(WbToCodec(s), b);
    bool same = true;
    for (int i = 0; i < 320; ++i) same = same && a[i] == b[i];
    equal.push_back(same);
  }
  D_IF_exit(ref);
  return equal;
}

}  // namespace codec_test

#endif  // TESTS_CODECS_AMRWB_DEC_ORACLE_H
