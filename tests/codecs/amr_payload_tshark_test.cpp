// tshark's AMR dissectors as the outside reader of our payloads: RTP packets (payload type 109
// narrowband, 110 wideband) carrying payloads of 1 to 12 frames of every kind, in both payload
// modes; the CMR and every ToC entry's F, FT and Q must read as packed.
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "../audio_service/text2pcap_hex.h"
#include "amr_payload_harness.h"
#include "amr_plugin.h"
#include "amrnb_enc_harness.h"
#include "amrwb_plugin.h"
#include "nuv_test_files.h"
#include "zev_amrwb.h"

namespace {

using Item = _ZEV_CODEC_FRAME_ITEM_STRU;

struct Variant {
  const char* name;
  int pt;
  const char* dissector;
  const char* prefix;  // of the CMR and FT fields
  int sid_ft;
  std::vector<int32_t> rates;
  std::vector<int> bytes;  // per frame type up to the SID
};

const Variant kNarrow = {"narrowband",
                         109,
                         "amr",
                         "amr.nb",
                         8,
                         {4750, 5150, 5900, 6700, 7400, 7950, 10200, 12200},
                         {12, 13, 15, 17, 19, 20, 26, 31, 5}};
const Variant kWide = {"wideband",
                       110,
                       "amr_wb",
                       "amr.wb",
                       9,
                       {6600, 8850, 12650, 14250, 15850, 18250, 19850, 23050, 23850},
                       {17, 23, 32, 36, 40, 46, 50, 58, 60, 5}};

std::string Joined(const std::vector<int>& v) {
  std::string s;
  for (size_t i = 0; i < v.size(); ++i) s += (i ? "," : "") + std::to_string(v[i]);
  return s;
}

TEST(AmrPayloadTshark, ToCFieldsReadAsPacked) {
  std::mt19937 rng(17);
  std::vector<uint8_t> data(60, 0x3C);
  for (const Variant* v : {&kNarrow, &kWide}) {
    for (int format : {0, 1}) {
      amrnb_test::EncInstance nb;
      QZ_BRV_AMRENC_Params p = amrnb_test::EncDefaults(7, 0);
      p.payloadFormat = static_cast<uint8_t>(format);
      ASSERT_EQ(nb.Control(QZ_BRV_AMR_CMD_INIT, p), 0);
      QZ_BRV_AMRWB_Handle wb{};
      wb.payloadFormat = static_cast<uint8_t>(format);
      const bool wide = v == &kWide;
      std::string dump;
      std::vector<std::string> want;
      for (int n = 1; n <= 12; ++n) {
        std::vector<Item> items;
        std::vector<int> f, ft, q;
        for (int k = 0; k < n; ++k) {
          const int kind = static_cast<int>(rng() % 4);  // good, bad, SID, no data
          const int mode = static_cast<int>(rng() % v->rates.size());
          const int32_t bad_speech = wide ? 6 : 5;
          Item it{0, data.data(), 60, v->rates[static_cast<size_t>(mode)]};
          if (kind == 1) it.iFrameType = bad_speech;
          if (kind == 2) it.iFrameType = 2;
          if (kind == 3) it.iFrameType = 3;
          items.push_back(it);
          f.push_back(k + 1 < n ? 1 : 0);
          ft.push_back(kind == 2 ? v->sid_ft : (kind == 3 ? 15 : mode));
          q.push_back(kind == 1 ? 0 : 1);
        }
        std::vector<uint8_t> payload;
        ASSERT_EQ(wide ? codec_test::PackWith(ZEV_AMRWB_PackFrames, &wb, items, &payload)
                       : codec_test::PackWith(ZEV_AMR_PackFrames, &nb.handle, items, &payload),
                  0);
        std::vector<uint8_t> packet = {0x80,
                                       static_cast<uint8_t>(v->pt),
                                       0,
                                       static_cast<uint8_t>(n),
                                       0,
                                       0,
                                       static_cast<uint8_t>(n),
                                       0,
                                       0,
                                       0,
                                       0,
                                       1};
        packet.insert(packet.end(), payload.begin(), payload.end());
        dump += audiotest::Text2pcapHex(packet);
        want.push_back("15\t" + Joined(f) + "\t" + Joined(ft) + "\t" + Joined(q));
      }
      nuvtest::ScratchDir dir;
      nuvtest::WriteFile(dir / "packets.txt", dump);
      int status = -1;
      nuvtest::RunCommand(
          "text2pcap -q -u 5000,5002 '" + dir / "packets.txt" + "' '" + dir / "packets.pcap" + "'",
          &status);
      ASSERT_EQ(status, 0) << "text2pcap";
      const std::string encoding = format == 1 ? "RFC 3267 octet aligned" : "RFC 3267 BW-efficient";
      const std::string out = nuvtest::RunCommand(
          "tshark -r '" + dir / "packets.pcap" +
              "' -d udp.port==5002,rtp -d rtp.pt==" + std::to_string(v->pt) + "," + v->dissector +
              " -o 'amr.encoding.version:" + encoding + "' -T fields -e " + v->prefix +
              ".cmr -e amr.toc.f -e " + v->prefix + ".toc.ft -e amr.toc.q 2>/dev/null",
          &status);
      ASSERT_EQ(status, 0) << "tshark";
      std::istringstream lines(out);
      std::string line;
      for (size_t i = 0; i < want.size(); ++i) {
        ASSERT_TRUE(std::getline(lines, line)) << v->name << " " << format;
        EXPECT_EQ(line, want[i]) << v->name << " format " << format << ", " << i + 1 << " frames";
      }
    }
  }
}

}  // namespace
