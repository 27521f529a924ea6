// The LSP quantiser of speech frames: two switched MA predictors, a 7-bit first stage and two
// 5-bit second stages searched with the LSF weighting, the predictor chosen by the weighted
// error of the whole vector.
#include "g729_encoder.h"

using namespace g729ab_op;

namespace {

constexpr Word16 kPi04 = 1029;      // 0.04 pi, Q13
constexpr Word16 kPi92 = 23677;     // 0.92 pi, Q13
constexpr Word16 kConst10 = 20480;  // 10, Q11
constexpr Word16 kConst12 = 19661;  // 1.2, Q14

// The standard's distances here are chains of L_mac over products that are never negative:
// their running sums only grow, so the 64-bit total limited to 32 bits is the chain's result.
inline Word32 limited(int64_t total) {
  return total > zev_bop::kMax32 ? zev_bop::kMax32 : static_cast<Word32>(total);
}

}  // namespace

// The first-stage vector nearest the target.
Word16 G729_lsp_pre_select(const Word16* rbuf) {
  Word16 cand = 0;
  Word32 L_dmin = zev_bop::kMax32;
  for (int i = 0; i < G729_NC0; ++i) {
    int64_t total = 0;
    for (int j = 0; j < G729_M; ++j) {
      const int32_t tmp = sub(rbuf[j], QZ_BRV_G729AB_lspcb1[i][j]);
      total += 2 * static_cast<int64_t>(tmp * tmp);
    }
    const Word32 L_tmp = limited(total);
    if (L_sub(L_tmp, L_dmin) < 0) {
      L_dmin = L_tmp;
      cand = static_cast<Word16>(i);
    }
  }
  return cand;
}

// The second-stage vector (its lower or upper half, j in [from, to)) of least weighted error.
Word16 G729_lsp_select_half(const Word16* rbuf, const Word16* lspcb1, const Word16* wegt, int from,
                            int to) {
  Word16 buf[G729_M];
  for (int j = from; j < to; ++j) buf[j] = sub(rbuf[j], lspcb1[j]);
  Word16 index = 0;
  Word32 L_dmin = zev_bop::kMax32;
  for (int k1 = 0; k1 < G729_NC1; ++k1) {
    int64_t total = 0;  // the weights are positive
    for (int j = from; j < to; ++j) {
      Word16 tmp = sub(buf[j], QZ_BRV_G729AB_lspcb2[k1][j]);
      Word16 tmp2 = mult(wegt[j], tmp);
      total += 2 * static_cast<int64_t>(static_cast<int32_t>(tmp2) * tmp);
    }
    const Word32 L_dist = limited(total);
    if (L_sub(L_dist, L_dmin) < 0) {
      L_dmin = L_dist;
      index = static_cast<Word16>(k1);
    }
  }
  return index;
}

namespace {

// The weighted error of a candidate through the predictor's gain.
Word32 get_tdist(const Word16* wegt, const Word16* buf, const Word16* rbuf, const Word16* fg_sum) {
  Word32 L_tdist = 0;
  for (int j = 0; j < G729_M; ++j) {
    Word16 tmp = sub(buf[j], rbuf[j]);
    tmp = mult(tmp, fg_sum[j]);
    Word32 L_acc = L_mult(wegt[j], tmp);
    Word16 tmp2 = extract_h(L_shl(L_acc, 4));
    L_tdist = L_mac(L_tdist, tmp2, tmp);
  }
  return L_tdist;
}

}  // namespace

void get_lsf_buf(const Word16* flsp, Word16* buf) {
  buf[0] = sub(flsp[1], kPi04 + 8192);
  for (int i = 1; i < G729_M - 1; ++i) buf[i] = sub(sub(flsp[i + 1], flsp[i - 1]), 8192);
  buf[G729_M - 1] = sub(kPi92 - 8192, flsp[G729_M - 2]);
}

void getbuf(const Word16* flsp, Word16* buf) { get_lsf_buf(flsp, buf); }

// Weights 1 + 10 d^2 where the neighbours are closer than 1.0 (d their spacing less 1.0),
// 1.2 times for the fifth and sixth LSF, normalised to the largest.
void G729_get_wegt(const Word16* flsp, Word16* wegt) {
  Word16 buf[G729_M];
  get_lsf_buf(flsp, buf);
  for (int i = 0; i < G729_M; ++i) {
    if (buf[i] > 0) {
      wegt[i] = 2048;
    } else {
      Word32 L_acc = L_mult(buf[i], buf[i]);
      Word16 tmp = extract_h(L_shl(L_acc, 2));
      L_acc = L_mult(tmp, kConst10);
      tmp = extract_h(L_shl(L_acc, 2));
      wegt[i] = add(tmp, 2048);
    }
  }
  wegt[4] = extract_h(L_shl(L_mult(wegt[4], kConst12), 1));
  wegt[5] = extract_h(L_shl(L_mult(wegt[5], kConst12), 1));
  Word16 tmp = 0;
  for (int i = 0; i < G729_M; ++i)
    if (sub(wegt[i], tmp) > 0) tmp = wegt[i];
  Word16 sft = norm_s(tmp);
  for (int i = 0; i < G729_M; ++i) wegt[i] = shl(wegt[i], sft);
}

extern "C" void QZ_BRV_G729AB_Qua_lsp(G729AB_ENC_STATE* st, const Word16* lsp, Word16* lsp_q,
                                      Word16* ana) {
  Word16 lsf[G729_M], lsf_q[G729_M], wegt[G729_M];
  lsp2lsf(lsp, lsf, G729_M);
  G729_get_wegt(lsf, wegt);

  // Both predictors: the target, the first stage, each half of the second stage, and the
  // weighted error of the result.
  Word16 cand[G729_MODE], tindex1[G729_MODE], tindex2[G729_MODE];
  Word32 L_tdist[G729_MODE];
  for (int mode = 0; mode < G729_MODE; ++mode) {
    Word16 rbuf[G729_M], buf[G729_M];
    QZ_BRV_G729AB_Lsp_prev_extract(lsf, rbuf, QZ_BRV_G729AB_fg[mode], st->freq_prev,
                                   QZ_BRV_G729AB_fg_sum_inv[mode]);
    const Word16 c = G729_lsp_pre_select(rbuf);
    cand[mode] = c;
    const Word16* cb1 = QZ_BRV_G729AB_lspcb1[c];
    tindex1[mode] = G729_lsp_select_half(rbuf, cb1, wegt, 0, G729_NC);
    for (int j = 0; j < G729_NC; ++j) buf[j] = add(cb1[j], QZ_BRV_G729AB_lspcb2[tindex1[mode]][j]);
    QZ_BRV_G729AB_Lsp_expand_1(buf, G729_GAP1);
    tindex2[mode] = G729_lsp_select_half(rbuf, cb1, wegt, G729_NC, G729_M);
    for (int j = G729_NC; j < G729_M; ++j)
      buf[j] = add(cb1[j], QZ_BRV_G729AB_lspcb2[tindex2[mode]][j]);
    QZ_BRV_G729AB_Lsp_expand_2(buf, G729_GAP1);
    QZ_BRV_G729AB_Lsp_expand_1_2(buf, G729_GAP2);
    L_tdist[mode] = get_tdist(wegt, buf, rbuf, QZ_BRV_G729AB_fg_sum[mode]);
  }
  const Word16 mode_index = (L_sub(L_tdist[1], L_tdist[0]) < 0) ? 1 : 0;

  ana[0] = static_cast<Word16>(shl(mode_index, G729_NC0_B) | cand[mode_index]);
  ana[1] = static_cast<Word16>(shl(tindex1[mode_index], G729_NC1_B) | tindex2[mode_index]);
  QZ_BRV_G729AB_get_lsfq(cand[mode_index], tindex1[mode_index], tindex2[mode_index],
                         QZ_BRV_G729AB_fg[mode_index], st->freq_prev, lsf_q,
                         QZ_BRV_G729AB_fg_sum[mode_index]);
  QZ_BRV_G729AB_Lsf_lsp2(lsf_q, lsp_q, G729_M);
}
