// The narrowband codec keeps all of an instance in its state block: encoders and decoders of
// different settings (modes, DTX, VAD types, GSM EFR) running on parallel threads give exactly
// the outputs of serial runs.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include "corpus.h"
#include "signals.h"
#include "zev_amrnb.h"

namespace {

using codec_test::Pcm;

constexpr int kFrame = 160;

struct Setting {
  int mode;
  int dtx;
  int vadType;
  bool efr;  // frame-level EFR frames instead of the API
};

// Speech, then a pause long enough for the DTX schedule.
const Pcm& Input() {
  static const Pcm pcm = [] {
    Pcm p = codec_test::AtLevel(codec_test::Speech(2.0, 8000), -26);
    const Pcm noise = codec_test::AtLevel(codec_test::Noise(5, 1, 50 * kFrame), -60);
    p.insert(p.end(), noise.begin(), noise.end());
    return p;
  }();
  return pcm;
}

// Everything one setting produces: the encoder's frames and the decoder's samples.
std::vector<int16_t> RunSetting(const Setting& s) {
  const Pcm& in = Input();
  std::vector<int16_t> out;
  std::vector<uint64_t> encMem(QZ_BRV_AMRENC_STATE_SIZE / 8), decMem(QZ_BRV_AMRDEC_STATE_SIZE / 8);
  if (s.efr) {
    // Frame level: an EFR encoder from its homing reset, into an EFR decoder.
    QZ_BRV_AMRENC_Params p = QZ_BRV_AMREFR_AMRENC_DEFAULT_PARAMS;
    p.vadType = static_cast<uint8_t>(s.vadType);
    QZ_BRV_AMREFR_AMR_ENC_reset(encMem.data(), &p);
    QZ_BRV_AMRDEC_Params d = QZ_BRV_AMREFR_AMRDEC_DEFAULT_PARAMS;
    QZ_BRV_AMREFR_AMR_DEC_reset(decMem.data(), &d);
    QZ_BRV_AMREFR_FrameIO io{};
    io.state = decMem.data();
    io.flagsIn = QZ_BRV_AMREFR_IN_RESET | QZ_BRV_AMREFR_IN_EFR;
    QZ_BRV_AMREFR_amr_Decode(&io);
    for (size_t f = 0; f + kFrame <= in.size(); f += kFrame) {
      // A homing frame first puts the encoder into its EFR start state.
      int16_t pcm[kFrame];
      if (f == 0) {
        for (int16_t& x : pcm) x = 8;
      } else {
        std::memcpy(pcm, &in[f], sizeof(pcm));
      }
      int16_t prm[QZ_BRV_AMR_MAX_PRM] = {};
      QZ_BRV_AMREFR_FrameIO enc{};
      enc.state = encMem.data();
      enc.input = pcm;
      enc.output = prm;
      enc.flagsIn = static_cast<uint16_t>(QZ_BRV_AMREFR_IN_EFR | 7 | (s.dtx ? 0x10 : 0));
      QZ_BRV_AMRENC_OutArgs args{};
      QZ_BRV_AMREFR_amr_Encode(&enc, &args);
      out.insert(out.end(), prm, prm + QZ_BRV_AMR_MAX_PRM);
      out.push_back(static_cast<int16_t>(enc.flagsOut));
      if ((enc.flagsOut & 0x80) == 0) continue;  // comfort-noise frames stay with the encoder
      int16_t syn[kFrame];
      QZ_BRV_AMREFR_FrameIO dec{};
      dec.state = decMem.data();
      dec.input = prm;
      dec.output = syn;
      dec.flagsIn = QZ_BRV_AMREFR_IN_EFR | 7;
      QZ_BRV_AMREFR_amr_Decode(&dec);
      out.insert(out.end(), syn, syn + kFrame);
    }
    return out;
  }
  QZ_BRV_ALG_Handle enc{}, dec{};
  void* em[2] = {encMem.data(), nullptr};
  void* dm[2] = {decMem.data(), nullptr};
  EXPECT_EQ(QZ_BRV_AMREFR_AMRENC_create(em, &enc), 0);
  EXPECT_EQ(QZ_BRV_AMREFR_AMRDEC_create(dm, &dec), 0);
  QZ_BRV_AMRENC_Params p = QZ_BRV_AMREFR_AMRENC_DEFAULT_PARAMS;
  p.mode = static_cast<uint8_t>(s.mode);
  p.dtx = static_cast<uint8_t>(s.dtx);
  p.vadType = static_cast<uint8_t>(s.vadType);
  EXPECT_EQ(QZ_BRV_AMREFR_AMRENC_control(&enc, QZ_BRV_AMR_CMD_INIT, &p), 0);
  QZ_BRV_AMRDEC_Params d = QZ_BRV_AMREFR_AMRDEC_DEFAULT_PARAMS;
  EXPECT_EQ(QZ_BRV_AMREFR_AMRDEC_control(&dec, QZ_BRV_AMR_CMD_INIT, &d), 0);
  for (size_t f = 0; f + kFrame <= in.size(); f += kFrame) {
    QZ_BRV_AMRENC_OutArgs args{};
    EXPECT_EQ(QZ_BRV_AMREFR_AMRENC_apply(&enc, &in[f], &args, nullptr), 0);
    QZ_BRV_AMRDEC_InArgs inArgs{};
    std::memcpy(inArgs.bits, args.bits, sizeof(inArgs.bits));
    inArgs.frameType = args.txType;
    inArgs.mode = args.mode;
    int16_t syn[kFrame];
    EXPECT_EQ(QZ_BRV_AMREFR_AMRDEC_apply(&dec, &inArgs, syn, nullptr), 0);
    out.insert(out.end(), args.bits, args.bits + args.byteCount);
    out.push_back(args.txType);
    out.insert(out.end(), syn, syn + kFrame);
  }
  return out;
}

TEST(AmrnbThreads, ParallelInstancesMatchSerialRuns) {
  const std::vector<Setting> settings = {
      {7, 0, 1, false}, {0, 1, 1, false}, {4, 1, 3, false}, {5, 1, 6, false},
      {2, 0, 1, false}, {7, 1, 4, false}, {7, 0, 1, true},  {7, 1, 1, true},
  };
  Input();  // built once before the threads start
  std::vector<std::vector<int16_t>> serial;
  for (const Setting& s : settings) serial.push_back(RunSetting(s));
  // Two instances of every setting at once.
  std::vector<std::vector<int16_t>> parallel(2 * settings.size());
  std::vector<std::thread> threads;
  for (size_t i = 0; i < parallel.size(); i++) {
    threads.emplace_back([&, i] { parallel[i] = RunSetting(settings[i % settings.size()]); });
  }
  for (std::thread& t : threads) t.join();
  for (size_t i = 0; i < parallel.size(); i++) {
    EXPECT_EQ(parallel[i], serial[i % settings.size()]) << "setting " << i % settings.size();
  }
}

}  // namespace
