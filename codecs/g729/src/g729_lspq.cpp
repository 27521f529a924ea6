// The steps that the LSP quantiser of the encoder and the LSP decoding share: MA prediction
// and its inverse, the predictor's memory, and the ordering and spacing of the LSFs.
#include "g729_common.h"

using namespace g729ab_op;

namespace {

// Moves buf[j-1] and buf[j] apart when they are closer than gap, for j in [from, to).
void expand(Word16* buf, Word16 gap, int from, int to) {
  for (int j = from; j < to; ++j) {
    Word16 diff = sub(buf[j - 1], buf[j]);
    Word16 tmp = shr(add(diff, gap), 1);
    if (tmp > 0) {
      buf[j - 1] = sub(buf[j - 1], tmp);
      buf[j] = add(buf[j], tmp);
    }
  }
}

}  // namespace

extern "C" {

void QZ_BRV_G729AB_Lsp_prev_compose(const Word16* lsp_ele, Word16* lsp, const Word16 (*fg)[G729_M],
                                    const Word16 (*freq_prev)[G729_M], const Word16* fg_sum) {
  for (int j = 0; j < G729_M; ++j) {
    Word32 L_acc = L_mult(lsp_ele[j], fg_sum[j]);
    for (int k = 0; k < G729_MA_NP; ++k) L_acc = L_mac(L_acc, freq_prev[k][j], fg[k][j]);
    lsp[j] = extract_h(L_acc);
  }
}

void QZ_BRV_G729AB_Lsp_prev_extract(const Word16* lsp, Word16* lsp_ele, const Word16 (*fg)[G729_M],
                                    const Word16 (*freq_prev)[G729_M], const Word16* fg_sum_inv) {
  for (int j = 0; j < G729_M; ++j) {
    Word32 L_temp = L_deposit_h(lsp[j]);
    for (int k = 0; k < G729_MA_NP; ++k) L_temp = L_msu(L_temp, freq_prev[k][j], fg[k][j]);
    Word16 temp = extract_h(L_temp);
    L_temp = L_mult(temp, fg_sum_inv[j]);
    lsp_ele[j] = extract_h(L_shl(L_temp, 3));
  }
}

void QZ_BRV_G729AB_Lsp_prev_update(const Word16* lsp_ele, Word16 (*freq_prev)[G729_M]) {
  for (int k = G729_MA_NP - 1; k > 0; --k) Copy(freq_prev[k - 1], freq_prev[k], G729_M);
  Copy(lsp_ele, freq_prev[0], G729_M);
}

void QZ_BRV_G729AB_Lsp_stability(Word16* buf) {
  for (int j = 0; j < G729_M - 1; ++j) {
    if (L_sub(L_deposit_l(buf[j + 1]), L_deposit_l(buf[j])) < 0) {
      Word16 tmp = buf[j + 1];
      buf[j + 1] = buf[j];
      buf[j] = tmp;
    }
  }
  if (sub(buf[0], G729_L_LIMIT) < 0) buf[0] = G729_L_LIMIT;
  for (int j = 0; j < G729_M - 1; ++j) {
    if (L_sub(L_sub(L_deposit_l(buf[j + 1]), L_deposit_l(buf[j])), G729_GAP3) < 0)
      buf[j + 1] = add(buf[j], G729_GAP3);
  }
  if (sub(buf[G729_M - 1], G729_M_LIMIT) > 0) buf[G729_M - 1] = G729_M_LIMIT;
}

void QZ_BRV_G729AB_Lsp_expand_1_2(Word16* buf, Word16 gap) { expand(buf, gap, 1, G729_M); }
void QZ_BRV_G729AB_Lsp_expand_1(Word16* buf, Word16 gap) { expand(buf, gap, 1, G729_NC); }
void QZ_BRV_G729AB_Lsp_expand_2(Word16* buf, Word16 gap) { expand(buf, gap, G729_NC, G729_M); }

void QZ_BRV_G729AB_get_lsfq(Word16 code0, Word16 code1, Word16 code2, const Word16 (*fg)[G729_M],
                            Word16 (*freq_prev)[G729_M], Word16* lsfq, const Word16* fg_sum) {
  Word16 buf[G729_M];
  for (int j = 0; j < G729_NC; ++j)
    buf[j] = add(QZ_BRV_G729AB_lspcb1[code0][j], QZ_BRV_G729AB_lspcb2[code1][j]);
  for (int j = G729_NC; j < G729_M; ++j)
    buf[j] = add(QZ_BRV_G729AB_lspcb1[code0][j], QZ_BRV_G729AB_lspcb2[code2][j]);
  QZ_BRV_G729AB_Lsp_expand_1_2(buf, G729_GAP1);
  QZ_BRV_G729AB_Lsp_expand_1_2(buf, G729_GAP2);
  QZ_BRV_G729AB_Lsp_prev_compose(buf, lsfq, fg, freq_prev, fg_sum);
  QZ_BRV_G729AB_Lsp_prev_update(buf, freq_prev);
  QZ_BRV_G729AB_Lsp_stability(lsfq);
}

}  // extern "C"
