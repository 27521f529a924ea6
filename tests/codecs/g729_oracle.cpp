#include "g729_oracle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>

extern "C" {
#include <bcg729/decoder.h>
#include <bcg729/encoder.h>
}

#include "g729_decoder.h"
#include "zev_g729.h"

namespace codec_test {

std::string G729Data(const std::string& relative) {
  return std::string(G729_TESTDATA) + "/" + relative;
}

static std::vector<uint16_t> ReadWords(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in.good()) << "cannot read " << path;
  std::vector<uint16_t> words;
  unsigned char b[2];
  while (in.read(reinterpret_cast<char*>(b), 2))
    words.push_back(static_cast<uint16_t>(b[0] | b[1] << 8));
  return words;
}

std::vector<ItuFrame> ReadItuBitstream(const std::string& path) {
  const std::vector<uint16_t> w = ReadWords(path);
  std::vector<ItuFrame> frames;
  size_t at = 0;
  while (at + 2 <= w.size()) {
    ItuFrame f;
    const uint16_t sync = w[at];
    f.bits = w[at + 1];
    at += 2;
    if (f.bits > 80 || at + static_cast<size_t>(f.bits) > w.size()) {
      ADD_FAILURE() << path << ": damaged frame " << frames.size();
      break;
    }
    for (int i = 0; i < f.bits; ++i) {
      const uint16_t bit = w[at + static_cast<size_t>(i)];
      if (bit == 0) f.erased = true;
      if (bit == 0x0081) f.words[i / 16] |= static_cast<uint16_t>(0x8000u >> (i % 16));
    }
    if (f.bits == 0 && sync != 0x6b21) f.erased = true;
    at += static_cast<size_t>(f.bits);
    frames.push_back(f);
  }
  return frames;
}

Pcm ReadPcmFile(const std::string& path) {
  const std::vector<uint16_t> w = ReadWords(path);
  return Pcm(w.begin(), w.end());
}

std::vector<long> G729JsonTable(const std::string& name) {
  std::ifstream in(G729Data("tables/g729_tables.json"));
  std::stringstream ss;
  ss << in.rdbuf();
  const std::string text = ss.str();
  std::vector<long> values;
  const size_t key = text.find("\"" + name + "\":");
  if (key == std::string::npos) {
    ADD_FAILURE() << "no table " << name;
    return values;
  }
  size_t at = text.find("\"values\":[", key);
  const size_t end = text.find(']', at);
  at += 10;
  while (at < end) {
    size_t used = 0;
    values.push_back(std::stol(text.substr(at, end - at), &used));
    at += used;
    while (at < end && (text[at] == ',' || text[at] == ' ')) ++at;
  }
  return values;
}

std::vector<std::vector<uint8_t>> Bcg729Encode(const Pcm& pcm, bool vad) {
  bcg729EncoderChannelContextStruct* enc = initBcg729EncoderChannel(vad ? 1 : 0);
  std::vector<std::vector<uint8_t>> frames;
  for (size_t at = 0; at + 80 <= pcm.size(); at += 80) {
    uint8_t bits[10];
    uint8_t len = 0;
    bcg729Encoder(enc, &pcm[at], bits, &len);
    frames.emplace_back(bits, bits + len);
  }
  closeBcg729EncoderChannel(enc);
  return frames;
}

Pcm Bcg729Decode(const std::vector<std::vector<uint8_t>>& frames) {
  bcg729DecoderChannelContextStruct* dec = initBcg729DecoderChannel();
  Pcm out(frames.size() * 80);
  for (size_t f = 0; f < frames.size(); ++f) {
    const auto& b = frames[f];
    bcg729Decoder(dec, b.data(), static_cast<uint8_t>(b.size()), b.empty() ? 1 : 0,
                  b.size() == 2 ? 1 : 0, 0, &out[f * 80]);
  }
  closeBcg729DecoderChannel(dec);
  return out;
}

Pcm OurG729Decode(const std::vector<std::vector<uint8_t>>& frames) {
  G729AB_DEC_STATE st;
  std::memset(&st, 0, sizeof(st));
  QZ_BRV_G729AB_Init_decoder(&st);
  Pcm out(frames.size() * 80);
  for (size_t f = 0; f < frames.size(); ++f) {
    const auto& b = frames[f];
    Word16 words[5] = {0};
    for (size_t i = 0; i + 1 < b.size(); i += 2)
      words[i / 2] = static_cast<Word16>(b[i] << 8 | b[i + 1]);
    st.frame_type = b.size() == 10 ? 0 : b.size() == 2 ? 1 : 2;
    QZ_BRV_G729AB_Decode(&st, words, &out[f * 80]);
  }
  return out;
}

std::vector<std::vector<uint8_t>> OurG729Encode(const Pcm& pcm, bool vad) {
  const _ZEV_CODEC_FUNCS_STRU* t = nullptr;
  ZEV_G729_GetAddr(&t);
  void* enc = nullptr;
  std::vector<std::vector<uint8_t>> frames;
  if (t->pfnCreateEncoder(&enc) != ZEV_CODEC_OK) {
    ADD_FAILURE() << "cannot create a G.729 encoder";
    return frames;
  }
  _ZEV_CODEC_INFO_STRU info{};
  t->pfnGetCodecInfo(&info);
  info.ucEncVadDtx = vad ? 1 : 0;
  EXPECT_EQ(t->pfnEncoderControl(enc, ZEV_CODEC_CTRL_INIT, &info), ZEV_CODEC_OK);
  for (size_t at = 0; at + 80 <= pcm.size(); at += 80) {
    uint8_t out[10];
    _ZEV_CODEC_ENCODE_IO_STRU io{};
    io.psPcm = &pcm[at];
    io.iSampleNum = 80;
    io.pucOut = out;
    EXPECT_EQ(t->pfnEncode(enc, &io), ZEV_CODEC_OK);
    frames.emplace_back(out, out + io.iOutLen);
  }
  t->pfnDestroyEncoder(enc);
  return frames;
}

double SegSnr(const Pcm& ref, const Pcm& test, int delay) {
  double total = 0;
  int segments = 0;
  for (size_t at = 0; at + 80 + static_cast<size_t>(delay) <= test.size() && at + 80 <= ref.size();
       at += 80) {
    double sig = 0, err = 0;
    for (size_t i = at; i < at + 80; ++i) {
      const double r = ref[i], t = test[i + static_cast<size_t>(delay)];
      sig += r * r;
      err += (r - t) * (r - t);
    }
    if (sig < 80.0 * 100 * 100) continue;  // below about -50 dBov
    double snr = 10 * std::log10(sig / (err + 1e-9));
    total += std::min(35.0, std::max(-10.0, snr));
    ++segments;
  }
  return segments ? total / segments : 0;
}

}  // namespace codec_test
