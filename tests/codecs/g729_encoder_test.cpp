// The G.729 encoder's state and its VAD/DTX behaviour where the conformance sequences and
// bcg729 (whose VAD is fixed when a channel is created) cannot show it: the reset values, the
// switch changed during a call, the SID frames of inactive stretches, the VAD's frame count.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "g729_encoder.h"
#include "g729_oracle.h"
#include "g729_tables.h"
#include "zev_g729.h"

using namespace codec_test;

namespace {

// The frames of a signal as the encoder codes them: 0 speech, 1 SID, 2 nothing.
std::vector<int> FrameTypes(const Pcm& pcm, Word16 vad) {
  G729AB_ENC_STATE st;
  QZ_BRV_G729AB_Init_encoder(&st, vad);
  std::vector<int> types;
  for (size_t at = 0; at + 80 <= pcm.size(); at += 80) {
    Word16 words[5];
    EXPECT_EQ(QZ_BRV_G729AB_Encode(&st, &pcm[at], words), 0);
    types.push_back(st.frame_type);
    EXPECT_EQ(st.frame_bytes, st.frame_type == 0 ? 10 : st.frame_type == 1 ? 2 : 0);
  }
  return types;
}

std::string Show(const std::vector<int>& types) {
  std::string s;
  for (int t : types) s += t == 0 ? 'S' : t == 1 ? 'i' : '.';
  return s;
}

// White noise whose level changes every 25 frames: quiet enough to be inactive, changing
// enough for the DTX to send several SID frames in a stretch.
Pcm SteppedNoise(int frames) {
  Pcm p;
  for (int at = 0, n = 0; at < frames; at += 25, ++n) {
    const Pcm part = Noise(100 + static_cast<uint32_t>(n), n % 2 ? 200 : 800, 80 * 25);
    p.insert(p.end(), part.begin(), part.end());
  }
  p.resize(static_cast<size_t>(80 * frames));
  return p;
}

// Stepped noise (long enough for the detector to learn it as background), speech with
// pauses, stepped noise again and more speech.
Pcm SpeechAndNoise() {
  Pcm p = SteppedNoise(150);
  for (const Pcm& part : {Speech(3.0, 8000), SteppedNoise(150), Speech(1.0, 8000)})
    p.insert(p.end(), part.begin(), part.end());
  return p;
}

TEST(G729Encoder, ResetValues) {
  G729AB_ENC_STATE st;
  std::memset(&st, 0x5a, sizeof(st));
  QZ_BRV_G729AB_Init_encoder(&st, 1);
  const Word16 lsp[10] = {30000, 26000, 21000, 15000, 8000, 0, -8000, -15000, -21000, -26000};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(st.past_qua_en[i], -14336);
    EXPECT_EQ(st.L_exc_err[i], 0x4000);
    for (int j = 0; j < 10; ++j) EXPECT_EQ(st.freq_prev[i][j], QZ_BRV_G729AB_freq_prev_reset[j]);
  }
  for (int j = 0; j < 10; ++j) {
    EXPECT_EQ(st.lsp_old[j], lsp[j]);
    EXPECT_EQ(st.lsp_old_q[j], lsp[j]);
  }
  struct Field {
    const char* name;
    Word16 value, want;
  } fields[] = {
      {"sh_ener[0]", st.sh_ener[0], 40},
      {"sh_ener[1]", st.sh_ener[1], 40},
      {"sh_Acf[0]", st.sh_Acf[0], 40},
      {"sh_Acf[1]", st.sh_Acf[1], 40},
      {"sh_sumAcf[0]", st.sh_sumAcf[0], 40},
      {"sh_sumAcf[2]", st.sh_sumAcf[2], 40},
      {"old_A[0]", st.old_A[0], 4096},
      {"old_A[1]", st.old_A[1], 0},
      {"sharp", st.sharp, 3277},
      {"pastVad", st.pastVad, 1},
      {"ppastVad", st.ppastVad, 1},
      {"seed", st.seed, 11111},
      {"Min", st.Min, 32767},
      {"flag", st.flag, 1},
      {"vad_enable", st.vad_enable, 1},
      {"frm_count", st.frm_count, 0},
      {"fr_cur", st.fr_cur, 0},
      {"count_fr0", st.count_fr0, 0},
      {"old_speech[239]", st.old_speech[239], 0},
      {"old_exc[0]", st.old_exc[0], 0},
      {"mem_w0[9]", st.mem_w0[9], 0},
      {"Acf[21]", st.Acf[21], 0},
      {"frame_bytes", st.frame_bytes, 0},
  };
  for (const Field& f : fields) EXPECT_EQ(f.value, f.want) << f.name;
  EXPECT_EQ(st.pre_x, 0);
  EXPECT_EQ(st.pre_y1, 0);
  EXPECT_EQ(QZ_BRV_G729AB_Encode(nullptr, st.old_speech, st.ana), 205);
}

// With the switch off every frame is a 10-byte speech frame, whatever the input; the detector
// still runs.
TEST(G729Encoder, WithoutDtxEveryFrameIsSpeech) {
  const Pcm inputs[] = {Silence(80 * 20), SteppedNoise(60), Speech(2.0, 8000)};
  for (const Pcm& in : inputs) {
    const auto types = FrameTypes(in, 0);
    EXPECT_EQ(Show(types), std::string(types.size(), 'S'));
  }
}

// After a reset silence gives a SID frame first (the frame before counts as active), then
// nothing for as long as nothing changes; control operation 2 starts that over.
TEST(G729Encoder, SilenceGivesOneSidThenNothing) {
  const std::string want = "i" + std::string(99, '.');
  EXPECT_EQ(Show(FrameTypes(Silence(80 * 100), 1)), want);

  const auto frames = OurG729Encode(Silence(80 * 10), true);
  ASSERT_EQ(frames.size(), 10u);
  EXPECT_EQ(frames[0].size(), 2u);
  for (size_t f = 1; f < frames.size(); ++f) EXPECT_TRUE(frames[f].empty()) << f;
}

// In speech with pauses and in changing background noise: the first inactive frame after an
// active one is a SID frame, and two SID frames of one inactive stretch are at least three
// frames apart (the two frames after a SID frame send nothing).
TEST(G729Encoder, SidFramesOfAStretch) {
  const auto types = FrameTypes(SpeechAndNoise(), 1);
  int after_speech = 0, updates = 0;
  int last_sid = -1;
  for (size_t f = 1; f < types.size(); ++f) {
    if (types[f] == 0) {
      last_sid = -1;
      continue;
    }
    if (types[f - 1] == 0) {
      EXPECT_EQ(types[f], 1) << "frame " << f << ": " << Show(types);
      ++after_speech;
    }
    if (types[f] == 1) {
      if (last_sid >= 0) {
        EXPECT_GE(static_cast<int>(f) - last_sid, 3) << "frame " << f << ": " << Show(types);
        ++updates;
      }
      last_sid = static_cast<int>(f);
    }
  }
  EXPECT_GE(after_speech, 3) << Show(types);
  EXPECT_GE(updates, 3) << "the stretches send SID updates: " << Show(types);
}

// Control operation 1 switches VAD/DTX on during a call without a reset: the frames before are
// those of a run without DTX, and so are the speech frames after it until the first inactive
// frame, which goes through the DTX (a SID frame, the frame before it being active). A reset
// at the same point (operation 2) would show in the next speech frame. Switching off again
// gives speech frames only.
TEST(G729Encoder, SwitchingDtxDuringACall) {
  const Pcm in = SpeechAndNoise();
  const auto plain = OurG729Encode(in, false);
  const auto with_dtx = FrameTypes(in, 1);
  // A switch point inside an active stretch, five frames before it ends.
  size_t pause = 0;
  for (size_t f = 20; f < with_dtx.size() && pause == 0; ++f)
    if (with_dtx[f] != 0 && with_dtx[f - 1] == 0) pause = f;
  ASSERT_GT(pause, 25u) << Show(with_dtx);
  const size_t at = pause - 5;

  const _ZEV_CODEC_FUNCS_STRU* t = nullptr;
  ZEV_G729_GetAddr(&t);
  for (uint32_t op : {ZEV_CODEC_CTRL_SET, ZEV_CODEC_CTRL_INIT}) {
    SCOPED_TRACE(op == ZEV_CODEC_CTRL_SET ? "operation 1" : "operation 2");
    void* enc = nullptr;
    ASSERT_EQ(t->pfnCreateEncoder(&enc), 0);
    _ZEV_CODEC_INFO_STRU info{};
    t->pfnGetCodecInfo(&info);
    ASSERT_EQ(t->pfnEncoderControl(enc, ZEV_CODEC_CTRL_INIT, &info), 0);
    std::vector<std::vector<uint8_t>> got;
    for (size_t f = 0; f < plain.size(); ++f) {
      if (f == at) {
        info.ucEncVadDtx = 1;
        ASSERT_EQ(t->pfnEncoderControl(enc, op, &info), 0);
      }
      if (f == pause + 40) {
        info.ucEncVadDtx = 0;
        ASSERT_EQ(t->pfnEncoderControl(enc, ZEV_CODEC_CTRL_SET, &info), 0);
      }
      uint8_t out[10];
      _ZEV_CODEC_ENCODE_IO_STRU io{};
      io.psPcm = &in[80 * f];
      io.iSampleNum = 80;
      io.pucOut = out;
      ASSERT_EQ(t->pfnEncode(enc, &io), 0);
      got.emplace_back(out, out + io.iOutLen);
    }
    t->pfnDestroyEncoder(enc);

    for (size_t f = 0; f < at; ++f) ASSERT_EQ(got[f], plain[f]) << "frame " << f;
    if (op == ZEV_CODEC_CTRL_INIT) {
      EXPECT_NE(got[at], plain[at]) << "a reset shows";
      continue;
    }
    for (size_t f = at; f < pause; ++f) ASSERT_EQ(got[f], plain[f]) << "frame " << f;
    EXPECT_EQ(got[pause].size(), 2u) << "the first inactive frame is a SID frame";
    size_t dtx_frames = 0;
    for (size_t f = pause; f < pause + 40; ++f) dtx_frames += got[f].size() < 10;
    EXPECT_GT(dtx_frames, 3u);
    for (size_t f = pause + 40; f < got.size(); ++f) ASSERT_EQ(got[f].size(), 10u) << f;
  }
}

// The VAD's frame count runs 1, 2, ... 32767 and then continues at 256, so that the detector
// does not go through its initial frames again.
TEST(G729Encoder, FrameCountContinuesAt256) {
  const Pcm noise = Noise(5, 300, 80 * 8);
  G729AB_ENC_STATE st;
  QZ_BRV_G729AB_Init_encoder(&st, 1);
  Word16 words[5];
  QZ_BRV_G729AB_Encode(&st, &noise[0], words);
  EXPECT_EQ(st.frm_count, 1);
  QZ_BRV_G729AB_Encode(&st, &noise[80], words);
  EXPECT_EQ(st.frm_count, 2);
  st.frm_count = 32765;
  const Word16 want[] = {32766, 32767, 256, 257, 258};
  for (int i = 0; i < 5; ++i) {
    QZ_BRV_G729AB_Encode(&st, &noise[80 * (2 + i)], words);
    EXPECT_EQ(st.frm_count, want[i]);
  }
}

}  // namespace
