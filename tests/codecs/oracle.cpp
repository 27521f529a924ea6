#include "oracle.h"

#include <spandsp/telephony.h>
#include <spandsp/g722.h>

#include "g722_plc.h"

namespace codec_test {

std::vector<uint8_t> SpandspEncode(const Pcm& pcm) {
  g722_encode_state_t* s = g722_encode_init(nullptr, 64000, 0);
  std::vector<uint8_t> codes(pcm.size() / 2);
  int n = g722_encode(s, codes.data(), pcm.data(), static_cast<int>(pcm.size()));
  codes.resize(static_cast<size_t>(n));
  g722_encode_free(s);
  return codes;
}

Pcm SpandspDecode(const std::vector<uint8_t>& codes) {
  g722_decode_state_t* s = g722_decode_init(nullptr, 64000, 0);
  Pcm pcm(codes.size() * 2);
  int n = g722_decode(s, pcm.data(), codes.data(), static_cast<int>(codes.size()));
  pcm.resize(static_cast<size_t>(n));
  g722_decode_free(s);
  return pcm;
}

std::vector<uint8_t> OurEncode(const Pcm& pcm) {
  QZ_BRV_G722_STATE s;
  QZ_BRV_G722_reset_encoder(&s);
  std::vector<Word16> codes(pcm.size() / 2);
  QZ_BRV_G722_encode(pcm.data(), codes.data(), static_cast<int>(pcm.size()), &s);
  return std::vector<uint8_t>(codes.begin(), codes.end());
}

Pcm OurDecode(const std::vector<uint8_t>& codes) {
  QZ_BRV_G722_STATE s;
  QZ_BRV_G722_WB_PLC_STATE plc;
  QZ_BRV_G722_reset_decoder(&s);
  QZ_BRV_G722_Reset_WB_PLC(&plc);
  std::vector<Word16> in(codes.begin(), codes.end());
  Pcm pcm(codes.size() * 2);
  QZ_BRV_G722_decode(in.data(), pcm.data(), static_cast<int>(in.size()), &s, &plc);
  return pcm;
}

}  // namespace codec_test
