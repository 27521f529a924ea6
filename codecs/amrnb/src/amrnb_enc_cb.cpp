// The encoder's algebraic codebook search of MR122 (ten pulses on five tracks of eight
// positions, two pulses per track) with the pitch sharpening of the impulse response, and the
// codebook gain, as TS 26.073 computes them.
#include <cstring>

#include "amrnb_enc.h"
#include "amrnb_tables.h"

using namespace zev_bop;
using amrnb::kSubfr;

namespace {

constexpr int kNbTrack = 5;
constexpr int kStep = 5;
constexpr int kNbPulse = 10;

// Signs from the combined correlation and residual, the strongest position of every track,
// and the order in which the tracks start the search (the track of the overall maximum first).
void set_sign12k2(Word16 dn[], const Word16 cn[], Word16 sign[], Word16 pos_max[], Word16 ipos[]) {
  Word32 s = 256, t = 256;
  for (int i = 0; i < kSubfr; i++) {
    s = L_mac(s, cn[i], cn[i]);
    t = L_mac(t, dn[i], dn[i]);
  }
  s = Inv_sqrt(s);
  const Word16 k_cn = extract_h(L_shl(s, 5));
  t = Inv_sqrt(t);
  const Word16 k_dn = extract_h(L_shl(t, 5));
  Word16 en[kSubfr];
  for (int i = kSubfr - 1; i >= 0; i--) {
    Word16 val = dn[i];
    Word16 cor = round_h(L_shl(L_mac(L_mult(k_cn, cn[i]), k_dn, val), 10));
    if (cor >= 0) {
      sign[i] = 32767;
    } else {
      sign[i] = -32767;
      cor = negate(cor);
      val = negate(val);
    }
    dn[i] = val;
    en[i] = cor;
  }
  Word16 max_of_all = -1;
  Word16 pos = 0;
  for (int i = 0; i < kNbTrack; i++) {
    Word16 max = -1;
    for (int j = i; j < kSubfr; j += kStep) {
      if (en[j] > max) {
        max = en[j];
        pos = static_cast<Word16>(j);
      }
    }
    pos_max[i] = pos;
    if (max > max_of_all) {
      max_of_all = max;
      ipos[0] = static_cast<Word16>(i);
    }
  }
  pos = ipos[0];
  ipos[kNbTrack] = pos;
  for (int i = 1; i < kNbTrack; i++) {
    pos++;
    if (pos >= kNbTrack) pos = 0;
    ipos[i] = pos;
    ipos[i + kNbTrack] = pos;
  }
}

// One pair of pulses: the first from track ipos[2k], the second from ipos[2k+1], maximising
// sq/alp. rrv holds the second pulse's energy terms; the scale factors of the running energy
// halve with every pair.
struct PairSearch {
  const Word16* dn;
  const Word16 (*rr)[kSubfr];
};

}  // namespace

void QZ_BRV_AMREFR_amr_cor_h_x(const Word16 h[], const Word16 x[], Word16 dn[], Word16 sf) {
  Word32 y32[kSubfr];
  Word32 tot = 5;
  for (int k = 0; k < kNbTrack; k++) {
    Word32 max = 0;
    for (int i = k; i < kSubfr; i += kStep) {
      Word32 s = 0;
      for (int j = i; j < kSubfr; j++) s = L_mac(s, x[j], h[j - i]);
      y32[i] = s;
      s = L_abs(s);
      if (s > max) max = s;
    }
    tot = L_add(tot, L_shr(max, 1));
  }
  const Word16 j = sub(norm_l(tot), sf);
  for (int i = 0; i < kSubfr; i++) dn[i] = round_h(L_shl(y32[i], j));
}

void QZ_BRV_AMREFR_amr_cor_h(const Word16 h[], const Word16 sign[], Word16 rr[][kSubfr]) {
  Word16 h2[kSubfr];
  Word32 s = 2;
  for (int i = 0; i < kSubfr; i++) s = L_mac(s, h[i], h[i]);
  if (sub(extract_h(s), 32767) == 0) {
    for (int i = 0; i < kSubfr; i++) h2[i] = shr(h[i], 1);
  } else {
    s = L_shr(s, 1);
    Word16 k = extract_h(L_shl(Inv_sqrt(s), 7));
    k = mult(k, 32440);  // 0.99
    for (int i = 0; i < kSubfr; i++) h2[i] = round_h(L_shl(L_mult(h[i], k), 9));
  }
  s = 0;
  for (int k = 0, i = kSubfr - 1; k < kSubfr; k++, i--) {
    s = L_mac(s, h2[k], h2[k]);
    rr[i][i] = round_h(s);
  }
  for (int dec = 1; dec < kSubfr; dec++) {
    s = 0;
    int j = kSubfr - 1;
    int i = j - dec;
    for (int k = 0; k < kSubfr - dec; k++, i--, j--) {
      s = L_mac(s, h2[k], h2[k + dec]);
      rr[j][i] = mult(round_h(s), mult(sign[i], sign[j]));
      rr[i][j] = rr[j][i];
    }
  }
}

namespace {

// Searches pulse pairs 1 to 4 after the first pulse, for every start track, and keeps the best
// code vector.
void search_10i40(const Word16 dn[], const Word16 rr[][kSubfr], Word16 ipos[],
                  const Word16 pos_max[], Word16 codvec[]) {
  // Scale factors of the pairs: the new pulse's energy, its cross terms, rrv, the pair term.
  static const Word16 kSelf[4] = {2048, 1024, 512, 256};        // 1/16 .. 1/128
  static const Word16 kCross[4] = {4096, 2048, 1024, 512};      // 1/8 .. 1/64
  static const Word16 kRrv[4] = {16384, 8192, 8192, 4096};      // 1/2, 1/4, 1/4, 1/8
  static const Word16 kRrvSelf[4] = {4096, 4096, 2048, 2048};   // 1/8, 1/8, 1/16, 1/16
  static const Word16 kRrvCross[4] = {8192, 8192, 4096, 4096};  // 1/4, 1/4, 1/8, 1/8
  static const Word16 kAlp0[4] = {0, 16384, 16384, 16384};      // 1/2 for the pairs after the first

  Word16 psk = -1, alpk = 1;
  for (int i = 0; i < kNbPulse; i++) codvec[i] = static_cast<Word16>(i);
  for (int track = 1; track < kNbTrack; track++) {
    Word16 idx[kNbPulse];
    idx[0] = pos_max[ipos[0]];
    idx[1] = pos_max[ipos[1]];
    Word16 ps = add(dn[idx[0]], dn[idx[1]]);
    Word32 alp0 = L_mult(rr[idx[0]][idx[0]], 2048);
    alp0 = L_mac(alp0, rr[idx[1]][idx[1]], 2048);
    alp0 = L_mac(alp0, rr[idx[0]][idx[1]], 4096);
    Word16 alp = 0;
    Word16 sq = -1;
    for (int pair = 0; pair < 4; pair++) {
      const int na = 2 + 2 * pair;  // pulses placed before this pair
      if (pair > 0) alp0 = L_mult(alp, kAlp0[pair]);
      const Word16 ps0 = ps;
      Word16 rrv[kSubfr];
      for (int i3 = ipos[na + 1]; i3 < kSubfr; i3 += kStep) {
        Word32 s = L_mult(rr[i3][i3], kRrvSelf[pair]);
        for (int k = 0; k < na; k++) s = L_mac(s, rr[idx[k]][i3], kRrvCross[pair]);
        rrv[i3] = round_h(s);
      }
      sq = -1;
      alp = 1;
      ps = 0;
      Word16 ia = ipos[na], ib = ipos[na + 1];
      for (int i2 = ipos[na]; i2 < kSubfr; i2 += kStep) {
        const Word16 ps1 = add(ps0, dn[i2]);
        Word32 alp1 = L_mac(alp0, rr[i2][i2], kSelf[pair]);
        for (int k = 0; k < na; k++) alp1 = L_mac(alp1, rr[idx[k]][i2], kCross[pair]);
        for (int i3 = ipos[na + 1]; i3 < kSubfr; i3 += kStep) {
          const Word16 ps2 = add(ps1, dn[i3]);
          Word32 alp2 = L_mac(alp1, rrv[i3], kRrv[pair]);
          alp2 = L_mac(alp2, rr[i2][i3], kCross[pair]);
          const Word16 sq2 = mult(ps2, ps2);
          const Word16 alp_16 = round_h(alp2);
          const Word32 s = L_msu(L_mult(alp, sq2), sq, alp_16);
          if (s > 0) {
            sq = sq2;
            ps = ps2;
            alp = alp_16;
            ia = static_cast<Word16>(i2);
            ib = static_cast<Word16>(i3);
          }
        }
      }
      idx[na] = ia;
      idx[na + 1] = ib;
    }
    const Word32 s = L_msu(L_mult(alpk, sq), psk, alp);
    if (s > 0) {
      psk = sq;
      alpk = alp;
      std::memcpy(codvec, idx, sizeof(idx));
    }
    // Rotate the start tracks of pulses 1 to 9.
    const Word16 pos = ipos[1];
    for (int j = 1, k = 2; k < kNbPulse; j++, k++) ipos[j] = ipos[k];
    ipos[kNbPulse - 1] = pos;
  }
}

// The code vector, its filtered version and the ten indices (3 position bits per pulse, the
// sign in bit 3 of the first pulse of a track).
void build_code(const Word16 codvec[], const Word16 sign[], Word16 cod[], const Word16 h[],
                Word16 y[], Word16 indx[]) {
  Word16 pulseSign[kNbPulse];
  for (int i = 0; i < kSubfr; i++) cod[i] = 0;
  for (int i = 0; i < kNbPulse; i++) indx[i] = -1;
  for (int k = 0; k < kNbPulse; k++) {
    const Word16 i = codvec[k];
    Word16 index = mult(i, 6554);  // pos / 5
    const Word16 track = sub(i, extract_l(L_shr(L_mult(index, 5), 1)));
    if (sign[i] > 0) {
      cod[i] = add(cod[i], 4096);
      pulseSign[k] = 8192;
    } else {
      cod[i] = sub(cod[i], 4096);
      pulseSign[k] = -8192;
      index = add(index, 8);
    }
    Word16& first = indx[track];
    Word16& second = indx[track + kNbTrack];
    if (first < 0) {
      first = index;
    } else if (((index ^ first) & 8) == 0) {
      // Same sign: the smaller position first.
      if (first <= index) {
        second = index;
      } else {
        second = first;
        first = index;
      }
    } else if ((first & 7) <= (index & 7)) {
      // Opposite signs: the larger position first; the order carries the second sign.
      second = first;
      first = index;
    } else {
      second = index;
    }
  }
  for (int i = 0; i < kSubfr; i++) {
    Word32 s = 0;
    for (int k = 0; k < kNbPulse; k++) s = L_mac(s, h[i - codvec[k]], pulseSign[k]);
    y[i] = round_h(s);
  }
}

}  // namespace

void QZ_BRV_AMREFR_amr_code_10i40_35bits(const Word16 x[], Word16 cn[], const Word16 h[],
                                         Word16 cod[], Word16 y[], Word16 indx[]) {
  Word16 ipos[2 * kNbTrack], pos_max[kNbTrack], codvec[kNbPulse], dn[kSubfr], sign[kSubfr];
  Word16 rr[kSubfr][kSubfr];
  QZ_BRV_AMREFR_amr_cor_h_x(h, x, dn, 2);
  set_sign12k2(dn, cn, sign, pos_max, ipos);
  QZ_BRV_AMREFR_amr_cor_h(h, sign, rr);
  search_10i40(dn, rr, ipos, pos_max, codvec);
  build_code(codvec, sign, cod, h, y, indx);
  for (int i = 0; i < kNbPulse; i++) {
    const Word16 g = QZ_BRV_AMREFR_amr_gray[indx[i] & 7];
    indx[i] = i < kNbTrack ? static_cast<Word16>((indx[i] & 8) | g) : g;
  }
}

// MR122: the impulse response sharpened by the pitch gain, the search, and the code vector
// sharpened likewise. Returns the number of words written.
Word16 QZ_BRV_AMREFR_amr_cbsearch(const Word16 x[], Word16 h[], Word16 T0, Word16 pitch_sharp,
                                  Word16 gain_pit, Word16 res2[], Word16 code[], Word16 y[],
                                  Word16* prm, Word16 mode, Word16 subNr) {
  (void)pitch_sharp;
  (void)subNr;
  (void)mode;
  const Word16 sharp = shl(gain_pit, 1);
  for (int i = T0; i < kSubfr; i++) h[i] = add(h[i], mult(h[i - T0], sharp));
  QZ_BRV_AMREFR_amr_code_10i40_35bits(x, res2, h, code, y, prm);
  for (int i = T0; i < kSubfr; i++) code[i] = add(code[i], mult(code[i - T0], sharp));
  return 10;
}

Word16 QZ_BRV_AMREFR_amr_G_code(const Word16 xn2[], const Word16 y2[]) {
  Word16 scal_y2[kSubfr];
  for (int i = 0; i < kSubfr; i++) scal_y2[i] = shr(y2[i], 1);
  Word32 s = 1;
  for (int i = 0; i < kSubfr; i++) s = L_mac(s, xn2[i], scal_y2[i]);
  const Word16 exp_xy = norm_l(s);
  Word16 xy = extract_h(L_shl(s, exp_xy));
  if (xy <= 0) return 0;
  s = 0;
  for (int i = 0; i < kSubfr; i++) s = L_mac(s, scal_y2[i], scal_y2[i]);
  const Word16 exp_yy = norm_l(s);
  const Word16 yy = extract_h(L_shl(s, exp_yy));
  xy = shr(xy, 1);
  Word16 gain = div_s(xy, yy);
  const Word16 i = sub(add(exp_xy, 5), exp_yy);
  return shl(shr(gain, i), 1);
}

Word16 QZ_BRV_AMREFR_amr_q_gain_code(Word16 mode, Word16 exp_gcode0, Word16 frac_gcode0,
                                     Word16* gain, Word16* qua_ener_MR122, Word16* qua_ener) {
  const Word16* table = QZ_BRV_AMREFR_amr_qua_gain_code;
  Word16 gcode0 = extract_l(Pow2(exp_gcode0, frac_gcode0));
  Word16 g_q0;
  if (mode == amrnb::MR122) {
    g_q0 = shr(*gain, 1);
    gcode0 = shl(gcode0, 4);
  } else {
    g_q0 = *gain;
    gcode0 = shl(gcode0, 5);
  }
  Word16 err_min = abs_s(sub(g_q0, mult(gcode0, table[0])));
  Word16 index = 0;
  for (Word16 i = 1; i < 32; i++) {
    const Word16 err = abs_s(sub(g_q0, mult(gcode0, table[3 * i])));
    if (err < err_min) {
      err_min = err;
      index = i;
    }
  }
  const Word16* p = &table[3 * index];
  const Word16 g = mult(gcode0, p[0]);
  *gain = mode == amrnb::MR122 ? shl(g, 1) : g;
  *qua_ener_MR122 = p[1];
  *qua_ener = p[2];
  return index;
}
