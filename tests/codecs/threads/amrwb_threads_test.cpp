// Wideband encoders and decoders of different modes on parallel threads: each instance gives
// the frames and samples of a serial run, as the codec keeps no shared mutable data.
#include <gtest/gtest.h>

#include <cstdint>
#include <thread>
#include <vector>

#include "amrwb_tables.h"
#include "corpus.h"
#include "zev_amrwb.h"

namespace codec_test {
namespace {

struct Coded {
  std::vector<uint8_t> bytes;   // every frame's bytes, one after another
  std::vector<int16_t> output;  // our decoder's samples of them
};

// Encodes pcm in `mode` (DTX on for odd modes) and decodes the frames again.
Coded EncodeDecode(const Pcm& pcm, int mode) {
  QZ_BRV_AMRWB_EncState enc;
  QZ_BRV_AMRWB_DecState dec;
  QZ_BRV_AMRWB_encode_init(&enc);
  QZ_BRV_AMRWB_decode_init(&dec);
  QZ_BRV_AMRWB_Handle he{};
  QZ_BRV_AMRWB_Handle hd{};
  he.state = &enc;
  he.dtx = static_cast<uint8_t>(mode & 1);
  hd.state = &dec;
  Coded run;
  run.output.resize(pcm.size());
  for (size_t pos = 0; pos + 320 <= pcm.size(); pos += 320) {
    uint8_t buf[QZ_BRV_AMRWB_MAX_FRAME_BYTES] = {};
    QZ_BRV_AMRWB_EncInput in{};
    in.pcm = &pcm[pos];
    in.bitRate = QZ_BRV_ARM_AMRWB_BitRateTbl[mode];
    QZ_BRV_AMRWB_EncOutput out{};
    out.buffer = buf;
    EXPECT_EQ(QZ_BRV_ARM_AMRWB_code_main(&he, &in, &out), 0);
    run.bytes.insert(run.bytes.end(), buf, buf + out.byteCount);
    QZ_BRV_AMRWB_DecInput din{};
    din.payload = buf;
    din.length = out.byteCount;
    din.frameType = out.frameType;
    din.bitRate = out.bitRate;
    int16_t* o = &run.output[pos];
    EXPECT_EQ(QZ_BRV_ARM_AMRWB_decoder_main(&hd, &din, &o), 0);
  }
  return run;
}

TEST(AmrwbThreads, ParallelInstancesEqualSerialRuns) {
  const Pcm pcm = CorpusSignal(16000);
  const Pcm part(pcm.begin(),
                 pcm.begin() + static_cast<std::ptrdiff_t>(pcm.size() / 4 / 320 * 320));
  std::vector<Coded> serial;
  for (int mode = 0; mode <= 8; ++mode) serial.push_back(EncodeDecode(part, mode));
  std::vector<Coded> parallel(9);
  std::vector<std::thread> threads;
  for (int mode = 0; mode <= 8; ++mode) {
    threads.emplace_back([&parallel, &part, mode] { parallel[mode] = EncodeDecode(part, mode); });
  }
  for (std::thread& t : threads) t.join();
  for (int mode = 0; mode <= 8; ++mode) {
    EXPECT_EQ(parallel[mode].bytes, serial[mode].bytes) << "mode " << mode;
    EXPECT_EQ(parallel[mode].output, serial[mode].output) << "mode " << mode;
  }
}

}  // namespace
}  // namespace codec_test
