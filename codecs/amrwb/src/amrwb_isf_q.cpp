// ISF quantisation: the split-multistage quantiser with first-order MA prediction of speech
// frames (46 bits in modes 1..8, 36 bits in mode 0), the memoryless quantiser of comfort-noise
// frames, their dequantisers with the concealment of bad frames, and the ordering rule.
//
// Every search measures the squared error with saturating operators and keeps the first
// codevector of least error. The stage-1 search reads the blocked copies of its codebooks,
// 32 codevectors at a time, and always keeps four survivors.
#include <cstring>

#include "amrwb_dsp.h"
#include "amrwb_op.h"
#include "amrwb_tables.h"

namespace amrwb {
namespace {

constexpr Word16 kOrder = 16;
constexpr Word16 kMu = 10923;       // prediction factor 1/3, Q15
constexpr Word16 kAlpha = 29491;    // concealment: 0.9 of the previous ISFs ...
constexpr Word16 kOneAlpha = 3277;  // ... and 0.1 of the reference
constexpr Word16 kIsfGap = 128;     // 50 Hz
constexpr int kSurvivors = 4;

inline Word32 Distance(const Word16* x, const Word16* c, int dim) {
  Word32 dist = 0;
  for (int j = 0; j < dim; ++j) {
    const Word16 t = sub(x[j], c[j]);
    dist = L_mac(dist, t, t);
  }
  return dist;
}

// Searches `groups` groups of `step` codevectors: the distances of one group are taken
// together, then the group's least distance replaces the best only when strictly smaller.
Word16 GroupSearch(Word16* x, const Word16* dico, int dim, int dico_size, int step,
                   Word32* distance) {
  Word32 dist_min = kMax32;
  Word16 index = 0;
  Word32 dist[16];
  for (int g = 0; g < dico_size; g += step) {
    for (int k = 0; k < step; ++k) dist[k] = Distance(x, dico + (g + k) * dim, dim);
    int best = 0;
    for (int k = 1; k < step; ++k) {
      if (L_sub(dist[k], dist[best]) < 0) best = k;
    }
    if (L_sub(dist[best], dist_min) < 0) {
      dist_min = dist[best];
      index = static_cast<Word16>(g + best);
    }
  }
  *distance = dist_min;
  std::memcpy(x, dico + index * dim, dim * sizeof(Word16));
  return index;
}

// Stage-1 search over a blocked codebook: four survivors, best first.
void StageOne(const Word16* x, const Word16* dico_blocked, int dim, int dico_size, Word16* surv) {
  Word32 dist_min[kSurvivors];
  for (int k = 0; k < kSurvivors; ++k) {
    surv[k] = static_cast<Word16>(k);
    dist_min[k] = kMax32;
  }
  Word32 dist[32];
  for (int b = 0; b < dico_size; b += 32) {
    const Word16* block = dico_blocked + b * dim;
    for (int v = 0; v < 32; ++v) dist[v] = 0;
    for (int j = 0; j < dim; ++j) {
      const Word16* row = block + j * 32;  // dimension j of the block's 32 codevectors
      for (int v = 0; v < 32; ++v) {
        const Word16 t = sub(x[j], row[v]);
        dist[v] = L_mac(dist[v], t, t);
      }
    }
    for (int v = 0; v < 32; ++v) {
      for (int k = 0; k < kSurvivors; ++k) {
        if (L_sub(dist[v], dist_min[k]) < 0) {
          for (int l = kSurvivors - 1; l > k; --l) {
            dist_min[l] = dist_min[l - 1];
            surv[l] = surv[l - 1];
          }
          dist_min[k] = dist[v];
          surv[k] = static_cast<Word16>(b + v);
          break;
        }
      }
    }
  }
}

// One stage-2 split of a subvector: (offset into the residual, codebook, dimension, size).
struct Split {
  int offset;
  const Word16* dico;
  Word16 dim, size;
};

Word16 SearchSplit(Word16* e, const Split& s, Word32* err) {
  if (s.dim == 3 && s.size % 16 == 0) return QZ_BRV_AMRWB_Sub_VQ3(e, s.dico, 3, s.size, err);
  if (s.dim == 4 && s.size % 8 == 0) return QZ_BRV_AMRWB_Sub_VQ_4(e, s.dico, 4, s.size, err);
  return QZ_BRV_AMRWB_Sub_VQ(e, s.dico, s.dim, s.size, err);
}

// One first-stage split with its second stage over the first nb_surv survivors: writes the
// chosen stage-1 index to *stage1 and the stage-2 indices to stage2[].
void QuantiseSplit(const Word16* r, const Word16* dico, const Word16* dico_blocked, int dim,
                   const Split* splits, int n_splits, Word16 nb_surv, Word16* stage1,
                   Word16* stage2) {
  Word16 surv[kSurvivors];
  if (dim == 9) {
    QZ_BRV_AMRWB_VQ_stage1_9(r, dico_blocked, 9, 256, surv);
  } else {
    QZ_BRV_AMRWB_VQ_stage1_7(r, dico_blocked, 7, 256, surv);
  }
  Word32 distance = kMax32;
  for (int k = 0; k < nb_surv; ++k) {
    Word16 e[9];
    for (int i = 0; i < dim; ++i) e[i] = sub(r[i], dico[surv[k] * dim + i]);
    Word16 ind[3];
    Word32 total = 0, err;
    for (int s = 0; s < n_splits; ++s) {
      ind[s] = SearchSplit(e + splits[s].offset, splits[s], &err);
      total = L_add(total, err);
    }
    // The first survivor is always taken, so that a total saturated at the largest value
    // still leaves every index set.
    if (k == 0 || L_sub(total, distance) < 0) {
      distance = total;
      *stage1 = surv[k];
      for (int s = 0; s < n_splits; ++s) stage2[s] = ind[s];
    }
  }
}

void Residual(const Word16* isf1, const Word16* past_isfq, Word16* r) {
  for (int i = 0; i < kOrder; ++i) {
    r[i] = sub(sub(isf1[i], QZ_BRV_AMRWB_mean_isf[i]), mult(kMu, past_isfq[i]));
  }
}

// Both stage-1 splits with their stage-2 searches: indices 0 and 1 are the stage-1 choices,
// then the stage-2 indices of the first split, then those of the second.
void QuantiseSpeech(const Word16* isf1, const Word16* past_isfq, Word16* indices, Word16 nb_surv,
                    const Split* first, int n_first, const Split* second, int n_second) {
  Word16 r[kOrder];
  Residual(isf1, past_isfq, r);
  QuantiseSplit(r, QZ_BRV_AMRWB_dico1_isf, QZ_BRV_AMRWB_dico1_isf_10, 9, first, n_first, nb_surv,
                &indices[0], &indices[2]);
  QuantiseSplit(r + 9, QZ_BRV_AMRWB_dico2_isf, QZ_BRV_AMRWB_dico2_isf_8, 7, second, n_second,
                nb_surv, &indices[1], &indices[2 + n_first]);
}

// The two stage-1 codevectors of indices 0 and 1, the start of a decoded residual.
void StageOneRows(const Word16* indices, Word16* q) {
  std::memcpy(q, QZ_BRV_AMRWB_dico1_isf + indices[0] * 9, 9 * sizeof(Word16));
  std::memcpy(q + 9, QZ_BRV_AMRWB_dico2_isf + indices[1] * 7, 7 * sizeof(Word16));
}

void AddRow(Word16* q, const Word16* dico, int dim, Word16 index) {
  for (int i = 0; i < dim; ++i) q[i] = add(q[i], dico[index * dim + i]);
}

// The parts shared by both speech dequantisers once q holds the decoded residual (good frame),
// or the concealment (bad frame).
void Dequantise(const Word16* q, Word16* isf_q, Word16* past_isfq, const Word16* isfold,
                Word16* isf_buf, Word16 bfi, Word16 enc_dec) {
  if (bfi == 0) {
    for (int i = 0; i < kOrder; ++i) {
      isf_q[i] = add(add(q[i], QZ_BRV_AMRWB_mean_isf[i]), mult(kMu, past_isfq[i]));
      past_isfq[i] = q[i];
    }
    if (enc_dec != 0) {
      for (int i = 0; i < kOrder; ++i) {
        isf_buf[2 * kOrder + i] = isf_buf[kOrder + i];
        isf_buf[kOrder + i] = isf_buf[i];
        isf_buf[i] = isf_q[i];
      }
    }
  } else {
    // Move the previous ISFs a tenth of the way towards the mean of the speech mean and the
    // last three good vectors.
    Word16 ref[kOrder];
    for (int i = 0; i < kOrder; ++i) {
      Word32 L = L_mult(QZ_BRV_AMRWB_mean_isf[i], 8192);
      for (int j = 0; j < 3; ++j) L = L_mac(L, isf_buf[j * kOrder + i], 8192);
      ref[i] = round_h(L);
    }
    for (int i = 0; i < kOrder; ++i) {
      isf_q[i] = add(mult(kAlpha, isfold[i]), mult(kOneAlpha, ref[i]));
    }
    for (int i = 0; i < kOrder; ++i) {
      const Word16 predicted = add(ref[i], mult(past_isfq[i], kMu));
      past_isfq[i] = shr(sub(isf_q[i], predicted), 1);
    }
  }
  QZ_BRV_AMRWB_Reorder_isf(isf_q, kIsfGap, kOrder);
}

}  // namespace
}  // namespace amrwb

using namespace amrwb;

extern "C" {

int16_t QZ_BRV_AMRWB_Sub_VQ(int16_t* x, const int16_t* dico, int16_t dim, int16_t dico_size,
                            int32_t* distance) {
  return GroupSearch(x, dico, dim, dico_size, 1, distance);
}

int16_t QZ_BRV_AMRWB_Sub_VQ3(int16_t* x, const int16_t* dico, int16_t /*dim*/, int16_t dico_size,
                             int32_t* distance) {
  return GroupSearch(x, dico, 3, dico_size, 16, distance);
}

int16_t QZ_BRV_AMRWB_Sub_VQ_4(int16_t* x, const int16_t* dico, int16_t /*dim*/, int16_t dico_size,
                              int32_t* distance) {
  return GroupSearch(x, dico, 4, dico_size, 8, distance);
}

void QZ_BRV_AMRWB_VQ_stage1_9(const int16_t* x, const int16_t* dico_blocked, int16_t /*dim*/,
                              int16_t dico_size, int16_t* surv) {
  StageOne(x, dico_blocked, 9, dico_size, surv);
}

void QZ_BRV_AMRWB_VQ_stage1_7(const int16_t* x, const int16_t* dico_blocked, int16_t /*dim*/,
                              int16_t dico_size, int16_t* surv) {
  StageOne(x, dico_blocked, 7, dico_size, surv);
}

void QZ_BRV_AMRWB_Reorder_isf(int16_t* isf, int16_t min_dist, int16_t n) {
  Word16 isf_min = min_dist;
  for (int i = 0; i < n - 1; ++i) {
    if (sub(isf[i], isf_min) < 0) isf[i] = isf_min;
    isf_min = add(isf[i], min_dist);
  }
}

void QZ_BRV_AMRWB_Qpisf_2s_46b(const int16_t* isf1, int16_t* isf_q, int16_t* past_isfq,
                               int16_t* indices, int16_t nb_surv) {
  static const Split kFirst[3] = {{0, QZ_BRV_AMRWB_dico21_isf, 3, 64},
                                  {3, QZ_BRV_AMRWB_dico22_isf, 3, 128},
                                  {6, QZ_BRV_AMRWB_dico23_isf, 3, 128}};
  static const Split kSecond[2] = {{0, QZ_BRV_AMRWB_dico24_isf, 3, 32},
                                   {3, QZ_BRV_AMRWB_dico25_isf, 4, 32}};
  QuantiseSpeech(isf1, past_isfq, indices, nb_surv, kFirst, 3, kSecond, 2);
  QZ_BRV_AMRWB_Dpisf_2s_46b(indices, isf_q, past_isfq, isf_q, isf_q, 0, 0);
}

void QZ_BRV_AMRWB_Qpisf_2s_36b(const int16_t* isf1, int16_t* isf_q, int16_t* past_isfq,
                               int16_t* indices, int16_t nb_surv) {
  static const Split kFirst[2] = {{0, QZ_BRV_AMRWB_dico21_isf_36b, 5, 128},
                                  {5, QZ_BRV_AMRWB_dico22_isf_36b, 4, 128}};
  static const Split kSecond[1] = {{0, QZ_BRV_AMRWB_dico23_isf_36b, 7, 64}};
  QuantiseSpeech(isf1, past_isfq, indices, nb_surv, kFirst, 2, kSecond, 1);
  QZ_BRV_AMRWB_Dpisf_2s_36b(indices, isf_q, past_isfq, isf_q, isf_q, 0, 0);
}

void QZ_BRV_AMRWB_Dpisf_2s_46b(const int16_t* indices, int16_t* isf_q, int16_t* past_isfq,
                               const int16_t* isfold, int16_t* isf_buf, int16_t bfi,
                               int16_t enc_dec) {
  Word16 q[kOrder];
  if (bfi == 0) {
    StageOneRows(indices, q);
    AddRow(q, QZ_BRV_AMRWB_dico21_isf, 3, indices[2]);
    AddRow(q + 3, QZ_BRV_AMRWB_dico22_isf, 3, indices[3]);
    AddRow(q + 6, QZ_BRV_AMRWB_dico23_isf, 3, indices[4]);
    AddRow(q + 9, QZ_BRV_AMRWB_dico24_isf, 3, indices[5]);
    AddRow(q + 12, QZ_BRV_AMRWB_dico25_isf, 4, indices[6]);
  }
  Dequantise(q, isf_q, past_isfq, isfold, isf_buf, bfi, enc_dec);
}

void QZ_BRV_AMRWB_Dpisf_2s_36b(const int16_t* indices, int16_t* isf_q, int16_t* past_isfq,
                               const int16_t* isfold, int16_t* isf_buf, int16_t bfi,
                               int16_t enc_dec) {
  Word16 q[kOrder];
  if (bfi == 0) {
    StageOneRows(indices, q);
    AddRow(q, QZ_BRV_AMRWB_dico21_isf_36b, 5, indices[2]);
    AddRow(q + 5, QZ_BRV_AMRWB_dico22_isf_36b, 4, indices[3]);
    AddRow(q + 9, QZ_BRV_AMRWB_dico23_isf_36b, 7, indices[4]);
  }
  Dequantise(q, isf_q, past_isfq, isfold, isf_buf, bfi, enc_dec);
}

void QZ_BRV_AMRWB_Qisf_ns(const int16_t* isf1, int16_t* isf_q, int16_t* indices) {
  Word32 err;
  for (int i = 0; i < kOrder; ++i) isf_q[i] = sub(isf1[i], QZ_BRV_AMRWB_mean_isf_noise[i]);
  indices[0] = QZ_BRV_AMRWB_Sub_VQ(isf_q, QZ_BRV_AMRWB_dico1_isf_noise, 2, 64, &err);
  indices[1] = QZ_BRV_AMRWB_Sub_VQ3(isf_q + 2, QZ_BRV_AMRWB_dico2_isf_noise, 3, 64, &err);
  indices[2] = QZ_BRV_AMRWB_Sub_VQ3(isf_q + 5, QZ_BRV_AMRWB_dico3_isf_noise, 3, 64, &err);
  indices[3] = QZ_BRV_AMRWB_Sub_VQ_4(isf_q + 8, QZ_BRV_AMRWB_dico4_isf_noise, 4, 32, &err);
  indices[4] = QZ_BRV_AMRWB_Sub_VQ_4(isf_q + 12, QZ_BRV_AMRWB_dico5_isf_noise, 4, 32, &err);
  QZ_BRV_AMRWB_Disf_ns(indices, isf_q);
}

void QZ_BRV_AMRWB_Disf_ns(const int16_t* indices, int16_t* isf_q) {
  std::memcpy(isf_q, QZ_BRV_AMRWB_dico1_isf_noise + indices[0] * 2, 2 * sizeof(Word16));
  std::memcpy(isf_q + 2, QZ_BRV_AMRWB_dico2_isf_noise + indices[1] * 3, 3 * sizeof(Word16));
  std::memcpy(isf_q + 5, QZ_BRV_AMRWB_dico3_isf_noise + indices[2] * 3, 3 * sizeof(Word16));
  std::memcpy(isf_q + 8, QZ_BRV_AMRWB_dico4_isf_noise + indices[3] * 4, 4 * sizeof(Word16));
  std::memcpy(isf_q + 12, QZ_BRV_AMRWB_dico5_isf_noise + indices[4] * 4, 4 * sizeof(Word16));
  for (int i = 0; i < kOrder; ++i) isf_q[i] = add(isf_q[i], QZ_BRV_AMRWB_mean_isf_noise[i]);
  QZ_BRV_AMRWB_Reorder_isf(isf_q, kIsfGap, kOrder);
}

}  // extern "C"
