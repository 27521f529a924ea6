// ISF quantisation of the wideband codec: the speech and comfort-noise quantisers against a
// plain one-codevector-at-a-time search over the row-major codebooks and against
// vo-amrwbenc's quantisers, for every survivor count, on random ISF vectors and on the ISFs
// of speech; the dequantisers and their concealment against opencore-amrwb; the searches'
// tie and saturation rules; aliasing and reordering.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "amrwb_dsp.h"
#include "amrwb_opencore.h"
#include "amrwb_tables.h"
#include "amrwb_voenc.h"
#include "amrwb_speech.h"

namespace {

using Isf = std::vector<int16_t>;

int16_t Sat16(int32_t v) { return static_cast<int16_t>(std::clamp(v, -32768, 32767)); }

// Squared error as the codec measures it: saturating differences and sums.
int64_t Err(const int16_t* x, const int16_t* c, int dim) {
  int64_t d = 0;
  for (int j = 0; j < dim; ++j) {
    const int64_t t = Sat16(x[j] - c[j]);
    d = std::min<int64_t>(d + 2 * t * t, INT32_MAX);
  }
  return d;
}

// The nearest codevector, one at a time; the first of equal errors wins.
int Nearest(const int16_t* x, const int16_t* dico, int dim, int size, int64_t* err) {
  int best = 0;
  int64_t best_err = INT32_MAX;
  for (int i = 0; i < size; ++i) {
    const int64_t d = Err(x, dico + i * dim, dim);
    if (d < best_err) best_err = d, best = i;
  }
  *err = best_err;
  return best;
}

// The k nearest, in order, the earlier index first among equal errors.
std::vector<int> Survivors(const int16_t* x, const int16_t* dico, int dim, int k) {
  std::vector<int64_t> err(256);
  for (int i = 0; i < 256; ++i) err[i] = Err(x, dico + i * dim, dim);
  std::vector<int> order(256);
  for (int i = 0; i < 256; ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return err[a] < err[b]; });
  order.resize(k);
  return order;
}

struct Sub {
  const int16_t* dico;
  int dim, size;
};

// Plain model of the two-stage speech quantiser: indices only.
std::vector<int16_t> ModelSpeech(const Isf& isf1, const int16_t* past_isfq, int nb_surv, bool b46) {
  int16_t r[16];
  for (int i = 0; i < 16; ++i) {
    r[i] = Sat16(Sat16(isf1[i] - QZ_BRV_AMRWB_mean_isf[i]) - ((10923 * past_isfq[i]) >> 15));
  }
  const std::vector<Sub> first = b46 ? std::vector<Sub>{{QZ_BRV_AMRWB_dico21_isf, 3, 64},
                                                        {QZ_BRV_AMRWB_dico22_isf, 3, 128},
                                                        {QZ_BRV_AMRWB_dico23_isf, 3, 128}}
                                     : std::vector<Sub>{{QZ_BRV_AMRWB_dico21_isf_36b, 5, 128},
                                                        {QZ_BRV_AMRWB_dico22_isf_36b, 4, 128}};
  const std::vector<Sub> second =
      b46 ? std::vector<Sub>{{QZ_BRV_AMRWB_dico24_isf, 3, 32}, {QZ_BRV_AMRWB_dico25_isf, 4, 32}}
          : std::vector<Sub>{{QZ_BRV_AMRWB_dico23_isf_36b, 7, 64}};
  std::vector<int16_t> idx(b46 ? 7 : 5);
  auto split = [&](const int16_t* x, const int16_t* dico, int dim, const std::vector<Sub>& subs,
                   int16_t* stage1, int16_t* stage2) {
    int64_t best = INT64_MAX;
    for (int k : Survivors(x, dico, dim, nb_surv)) {
      int16_t e[9];
      for (int i = 0; i < dim; ++i) e[i] = Sat16(x[i] - dico[k * dim + i]);
      int64_t total = 0;
      std::vector<int16_t> ind;
      int off = 0;
      for (const Sub& s : subs) {
        int64_t err;
        ind.push_back(static_cast<int16_t>(Nearest(e + off, s.dico, s.dim, s.size, &err)));
        total = std::min<int64_t>(total + err, INT32_MAX);
        off += s.dim;
      }
      if (total < best) {
        best = total;
        *stage1 = static_cast<int16_t>(k);
        std::copy(ind.begin(), ind.end(), stage2);
      }
    }
  };
  split(r, QZ_BRV_AMRWB_dico1_isf, 9, first, &idx[0], &idx[2]);
  split(r + 9, QZ_BRV_AMRWB_dico2_isf, 7, second, &idx[1], &idx[b46 ? 5 : 4]);
  return idx;
}

// ISF vectors of speech: the LP analysis of three seconds of the corpus speech.
std::vector<Isf> SpeechIsfs() {
  std::vector<Isf> out;
  const std::vector<int16_t> d = codec_test::SpeechAt12k8(3.0);
  int16_t lev[18] = {}, isp_old[16];
  std::memcpy(isp_old, QZ_BRV_AMRWB_isp_init, sizeof(isp_old));
  for (size_t pos = 0; pos + 384 <= d.size(); pos += 256) {
    int32_t r[17];
    int16_t A[17], rc[16], isp[16];
    Isf isf(16);
    QZ_BRV_AMRWB_Autocorr(nullptr, &d[pos], r);
    QZ_BRV_AMRWB_Lag_window(r);
    QZ_BRV_AMRWB_Levinson(r, A, rc, lev);
    QZ_BRV_AMRWB_Az_isp(A, isp, isp_old);
    QZ_BRV_AMRWB_Isp_isf(isp, isf.data());
    std::memcpy(isp_old, isp, sizeof(isp));
    out.push_back(isf);
  }
  return out;
}

// Random ISF-like vectors: increasing frequencies, a sixteenth at half scale.
Isf RandomIsf(std::mt19937& rng) {
  Isf v(16);
  std::uniform_int_distribution<int> f(0, 16383), last(0, 8191);
  for (int i = 0; i < 15; ++i) v[i] = static_cast<int16_t>(f(rng));
  std::sort(v.begin(), v.begin() + 15);
  v[15] = static_cast<int16_t>(last(rng));
  return v;
}

std::vector<Isf> TestVectors() {
  std::vector<Isf> v = SpeechIsfs();
  std::mt19937 rng(107);
  for (int i = 0; i < 300; ++i) v.push_back(RandomIsf(rng));
  return v;
}

TEST(AmrwbIsfQ, SpeechQuantisersMatchThePlainSearchAndTheReference) {
  const std::vector<Isf> vectors = TestVectors();
  ASSERT_GT(vectors.size(), 300u);
  for (bool b46 : {true, false}) {
    const auto quantise = b46 ? QZ_BRV_AMRWB_Qpisf_2s_46b : QZ_BRV_AMRWB_Qpisf_2s_36b;
    const auto reference = b46 ? voenc::Qpisf_2s_46b : voenc::Qpisf_2s_36b;
    const int n = b46 ? 7 : 5;
    for (int16_t nb_surv = 1; nb_surv <= 4; ++nb_surv) {
      int16_t past[16] = {}, ref_past[16] = {};
      for (size_t f = 0; f < vectors.size(); ++f) {
        Isf in = vectors[f];
        const std::vector<int16_t> want = ModelSpeech(in, past, nb_surv, b46);
        int16_t q[16], idx[7], ref_q[16], ref_idx[7];
        quantise(in.data(), q, past, idx, nb_surv);
        reference(in.data(), ref_q, ref_past, ref_idx, nb_surv);
        ASSERT_TRUE(std::equal(want.begin(), want.end(), idx))
            << (b46 ? "46" : "36") << " bits, nb_surv " << nb_surv << ", vector " << f;
        ASSERT_TRUE(std::equal(idx, idx + n, ref_idx)) << f;
        ASSERT_TRUE(std::equal(q, q + 16, ref_q)) << f;
        ASSERT_TRUE(std::equal(past, past + 16, ref_past)) << f;
      }
    }
  }
}

TEST(AmrwbIsfQ, QuantisersAcceptTheirOutputAsInput) {
  for (const Isf& v : TestVectors()) {
    for (bool b46 : {true, false}) {
      const auto quantise = b46 ? QZ_BRV_AMRWB_Qpisf_2s_46b : QZ_BRV_AMRWB_Qpisf_2s_36b;
      int16_t past_a[16] = {100, -200}, past_b[16] = {100, -200};
      int16_t q[16], idx_a[7], idx_b[7];
      quantise(v.data(), q, past_a, idx_a, 4);
      Isf same = v;
      quantise(same.data(), same.data(), past_b, idx_b, 4);
      ASSERT_TRUE(std::equal(q, q + 16, same.begin()));
      ASSERT_TRUE(std::equal(idx_a, idx_a + (b46 ? 7 : 5), idx_b));
    }
    int16_t q[16], idx_a[5], idx_b[5];
    QZ_BRV_AMRWB_Qisf_ns(v.data(), q, idx_a);
    Isf same = v;
    QZ_BRV_AMRWB_Qisf_ns(same.data(), same.data(), idx_b);
    ASSERT_TRUE(std::equal(q, q + 16, same.begin()));
    ASSERT_TRUE(std::equal(idx_a, idx_a + 5, idx_b));
  }
}

TEST(AmrwbIsfQ, NoiseQuantiserMatchesThePlainSearchAndTheReference) {
  const Sub subs[5] = {{QZ_BRV_AMRWB_dico1_isf_noise, 2, 64},
                       {QZ_BRV_AMRWB_dico2_isf_noise, 3, 64},
                       {QZ_BRV_AMRWB_dico3_isf_noise, 3, 64},
                       {QZ_BRV_AMRWB_dico4_isf_noise, 4, 32},
                       {QZ_BRV_AMRWB_dico5_isf_noise, 4, 32}};
  for (Isf v : TestVectors()) {
    int16_t r[16];
    for (int i = 0; i < 16; ++i) r[i] = Sat16(v[i] - QZ_BRV_AMRWB_mean_isf_noise[i]);
    int16_t want[5];
    int off = 0;
    for (int s = 0; s < 5; ++s) {
      int64_t err;
      want[s] =
          static_cast<int16_t>(Nearest(r + off, subs[s].dico, subs[s].dim, subs[s].size, &err));
      off += subs[s].dim;
    }
    int16_t q[16], idx[5], ref_q[16], ref_idx[5], back[16];
    QZ_BRV_AMRWB_Qisf_ns(v.data(), q, idx);
    voenc::voAWB_Qisf_ns(v.data(), ref_q, ref_idx);
    ASSERT_TRUE(std::equal(idx, idx + 5, want));
    ASSERT_TRUE(std::equal(idx, idx + 5, ref_idx));
    ASSERT_TRUE(std::equal(q, q + 16, ref_q));
    // The dequantiser gives the quantiser's own reconstruction, as the reference's does.
    QZ_BRV_AMRWB_Disf_ns(idx, back);
    ASSERT_TRUE(std::equal(q, q + 16, back));
    opencore_wb::Disf_ns(idx, back);
    ASSERT_TRUE(std::equal(q, q + 16, back));
  }
}

TEST(AmrwbIsfQ, StageOneKeepsTheFourNearestInOrder) {
  std::mt19937 rng(9);
  std::uniform_int_distribution<int> d(-3000, 3000);
  for (int trial = 0; trial < 2000; ++trial) {
    const bool nine = trial & 1;
    const int dim = nine ? 9 : 7;
    const int16_t* dico = nine ? QZ_BRV_AMRWB_dico1_isf : QZ_BRV_AMRWB_dico2_isf;
    int16_t x[9];
    if (trial % 5 == 0) {
      // On a codevector, or halfway between two: exact and tied errors.
      const int a = static_cast<int>(rng() % 256), b = static_cast<int>(rng() % 256);
      for (int j = 0; j < dim; ++j) {
        x[j] = static_cast<int16_t>(trial % 10 ? dico[a * dim + j]
                                               : (dico[a * dim + j] + dico[b * dim + j]) / 2);
      }
    } else {
      for (int j = 0; j < dim; ++j) x[j] = static_cast<int16_t>(d(rng));
    }
    int16_t surv[4];
    if (nine) {
      QZ_BRV_AMRWB_VQ_stage1_9(x, QZ_BRV_AMRWB_dico1_isf_10, 9, 256, surv);
    } else {
      QZ_BRV_AMRWB_VQ_stage1_7(x, QZ_BRV_AMRWB_dico2_isf_8, 7, 256, surv);
    }
    const std::vector<int> want = Survivors(x, dico, dim, 4);
    ASSERT_TRUE(std::equal(want.begin(), want.end(), surv)) << trial;
  }
}

TEST(AmrwbIsfQ, SubvectorSearchesTiesAndSaturation) {
  // A codebook of 32 codevectors of dimension 3 and 4 where codevectors 5, 21 and 30 are
  // equal (in different groups of 8 and 16): x on them takes 5.
  std::mt19937 rng(3);
  int16_t dico3[32 * 3], dico4[32 * 4];
  for (auto& v : dico3) v = static_cast<int16_t>(rng() % 2000);
  for (auto& v : dico4) v = static_cast<int16_t>(rng() % 2000);
  for (int j = 0; j < 3; ++j) dico3[21 * 3 + j] = dico3[30 * 3 + j] = dico3[5 * 3 + j];
  for (int j = 0; j < 4; ++j) dico4[21 * 4 + j] = dico4[30 * 4 + j] = dico4[5 * 4 + j];
  struct Case {
    const char* what;
    int dim;
    int16_t x[4];
    int want;
    int32_t want_err;
  };
  const Case cases[] = {
      {"tie, dimension 3", 3, {dico3[15], dico3[16], dico3[17]}, 5, 0},
      {"tie, dimension 4", 4, {dico4[20], dico4[21], dico4[22], dico4[23]}, 5, 0},
      {"every error saturates, 3", 3, {-32768, -32768, -32768}, 0, INT32_MAX},
      {"every error saturates, 4", 4, {-32768, -32768, -32768, -32768}, 0, INT32_MAX},
  };
  for (const Case& c : cases) {
    const int16_t* dico = c.dim == 3 ? dico3 : dico4;
    for (int form = 0; form < 2; ++form) {
      int16_t x[4];
      std::copy(c.x, c.x + 4, x);
      int32_t err;
      const int got = form == 0
                          ? QZ_BRV_AMRWB_Sub_VQ(x, dico, static_cast<int16_t>(c.dim), 32, &err)
                      : c.dim == 3 ? QZ_BRV_AMRWB_Sub_VQ3(x, dico, 3, 32, &err)
                                   : QZ_BRV_AMRWB_Sub_VQ_4(x, dico, 4, 32, &err);
      EXPECT_EQ(got, c.want) << c.what << ", form " << form;
      EXPECT_EQ(err, c.want_err) << c.what << ", form " << form;
      EXPECT_TRUE(std::equal(x, x + c.dim, dico + c.want * c.dim)) << c.what;
    }
  }
  // The three searches agree on random subvectors of the codec's own codebooks.
  std::uniform_int_distribution<int> d(-1500, 1500);
  for (int trial = 0; trial < 3000; ++trial) {
    const bool three = trial & 1;
    const int16_t* dico = three ? QZ_BRV_AMRWB_dico22_isf : QZ_BRV_AMRWB_dico25_isf;
    const int16_t dim = three ? 3 : 4, size = three ? 128 : 32;
    int16_t x[4], y[4], z[4];
    for (int j = 0; j < 4; ++j) x[j] = y[j] = z[j] = static_cast<int16_t>(d(rng));
    int32_t e1, e2;
    const int a = QZ_BRV_AMRWB_Sub_VQ(x, dico, dim, size, &e1);
    const int b = three ? QZ_BRV_AMRWB_Sub_VQ3(y, dico, 3, size, &e2)
                        : QZ_BRV_AMRWB_Sub_VQ_4(y, dico, 4, size, &e2);
    int64_t e3;
    ASSERT_EQ(a, b);
    ASSERT_EQ(e1, e2);
    ASSERT_EQ(a, Nearest(z, dico, dim, size, &e3));
    ASSERT_EQ(e1, e3);
  }
}

TEST(AmrwbIsfQ, SaturatedResidualsStillGiveAFullIndexSet) {
  // Far outside any ISF range every stage-2 error saturates; the first survivor is kept and
  // the indices decode to the quantiser's own vector.
  const Isf extremes[] = {Isf(16, 32767), Isf(16, -32768)};
  for (const Isf& v : extremes) {
    for (bool b46 : {true, false}) {
      int16_t past[16] = {}, past_d[16] = {};
      int16_t idx[7], q[16], back[16], buf[48] = {};
      std::fill(idx, idx + 7, -1);
      (b46 ? QZ_BRV_AMRWB_Qpisf_2s_46b : QZ_BRV_AMRWB_Qpisf_2s_36b)(v.data(), q, past, idx, 4);
      for (int i = 0; i < (b46 ? 7 : 5); ++i) EXPECT_GE(idx[i], 0) << i;
      (b46 ? QZ_BRV_AMRWB_Dpisf_2s_46b : QZ_BRV_AMRWB_Dpisf_2s_36b)(idx, back, past_d, back, buf, 0,
                                                                    0);
      EXPECT_TRUE(std::equal(q, q + 16, back));
      EXPECT_TRUE(std::equal(past, past + 16, past_d));
    }
  }
}

TEST(AmrwbIsfQ, DequantisersAndConcealmentMatchTheReferenceDecoder) {
  std::mt19937 rng(46);
  for (bool b46 : {true, false}) {
    const auto ours = b46 ? QZ_BRV_AMRWB_Dpisf_2s_46b : QZ_BRV_AMRWB_Dpisf_2s_36b;
    const auto ref = b46 ? opencore_wb::Dpisf_2s_46b : opencore_wb::Dpisf_2s_36b;
    const int bits46[7] = {8, 8, 6, 7, 7, 5, 5}, bits36[5] = {8, 8, 7, 7, 6};
    // Decoder state at reset.
    int16_t past[16] = {}, isfold[16], buf[48];
    std::memcpy(isfold, QZ_BRV_AMRWB_isf_init, sizeof(isfold));
    for (int r = 0; r < 3; ++r) std::memcpy(buf + 16 * r, QZ_BRV_AMRWB_isf_init, sizeof(isfold));
    int16_t r_past[16], r_isfold[16], r_buf[48];
    std::memcpy(r_past, past, sizeof(past));
    std::memcpy(r_isfold, isfold, sizeof(isfold));
    std::memcpy(r_buf, buf, sizeof(buf));
    for (int frame = 0; frame < 3000; ++frame) {
      // The first frame after reset is bad; then one in five.
      const int16_t bfi = (frame == 0 || rng() % 5 == 0) ? 1 : 0;
      int16_t idx[7];
      for (int i = 0; i < (b46 ? 7 : 5); ++i) {
        idx[i] = static_cast<int16_t>(rng() % (1u << (b46 ? bits46[i] : bits36[i])));
      }
      int16_t q[16], r_q[16], before[48];
      std::memcpy(before, buf, sizeof(buf));
      ours(idx, q, past, isfold, buf, bfi, 1);
      ref(idx, r_q, r_past, r_isfold, r_buf, bfi, 1);
      ASSERT_TRUE(std::equal(q, q + 16, r_q)) << frame;
      ASSERT_TRUE(std::equal(past, past + 16, r_past)) << frame;
      ASSERT_TRUE(std::equal(buf, buf + 48, r_buf)) << frame;
      if (bfi) {
        ASSERT_TRUE(std::equal(buf, buf + 48, before)) << "a bad frame keeps the history";
      } else {
        // The newest row is the vector before reordering (compared with the reference above).
        ASSERT_TRUE(std::equal(buf + 16, buf + 48, before));
      }
      if (frame == 0) {
        // Towards the rounded mean of the speech mean and three copies of isf_init.
        for (int i = 0; i < 15; ++i) {
          const int ref_isf = (QZ_BRV_AMRWB_mean_isf[i] + 3 * QZ_BRV_AMRWB_isf_init[i] + 2) >> 2;
          const int want = ((29491 * QZ_BRV_AMRWB_isf_init[i]) >> 15) + ((3277 * ref_isf) >> 15);
          EXPECT_EQ(q[i], std::max(want, i == 0 ? 128 : q[i - 1] + 128)) << i;
        }
      }
      std::memcpy(isfold, q, sizeof(q));  // as the decoder does after each frame
      std::memcpy(r_isfold, r_q, sizeof(r_q));
    }
  }
}

TEST(AmrwbIsfQ, ReorderKeepsTheMinimumDistance) {
  struct Case {
    Isf in, want;
  };
  const Case cases[] = {
      {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
       {128, 256, 384, 512, 640, 768, 896, 1024, 1152, 1280, 1408, 1536, 1664, 1792, 1920, 0}},
      {{1000, 1050, 3000, 2990, 5000, 5127, 5255, 7000, 8000, 9000, 10000, 11000, 12000, 13000,
        14000, -5},
       {1000, 1128, 3000, 3128, 5000, 5128, 5256, 7000, 8000, 9000, 10000, 11000, 12000, 13000,
        14000, -5}},
      {{200, 300, 32700, 32700, 32760, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100},
       {200, 328, 32700, 32767, 32767, 32767, 32767, 32767, 32767, 32767, 32767, 32767, 32767,
        32767, 32767, 100}},
  };
  for (const Case& c : cases) {
    Isf v = c.in, r = c.in;
    QZ_BRV_AMRWB_Reorder_isf(v.data(), 128, 16);
    opencore_wb::Reorder_isf(r.data(), 128, 16);
    EXPECT_EQ(v, c.want);
    EXPECT_EQ(v, r);
  }
}

}  // namespace
