// The encoder's algebraic codebook searches (MR122: ten pulses on five tracks of eight
// positions, two per track; MR74 and MR795: four pulses, the last on track 3 or 4) with the
// pitch sharpening of the impulse response, and the codebook gains, as TS 26.073 computes
// them.
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "amrnb_dot.h"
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
void QZ_BRV_AMREFR_amr_set_sign12k2(Word16 dn[], const Word16 cn[], Word16 sign[], Word16 pos_max[],
                                    Word16 nb_track, Word16 ipos[], Word16 step) {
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
  ipos[0] = 0;
  for (int i = 0; i < nb_track; i++) {
    Word16 max = -1;
    for (int j = i; j < kSubfr; j += step) {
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
  ipos[nb_track] = pos;
  for (int i = 1; i < nb_track; i++) {
    pos++;
    if (pos >= nb_track) pos = 0;
    ipos[i] = pos;
    ipos[i + nb_track] = pos;
  }
}

}  // namespace

void QZ_BRV_AMREFR_amr_cor_h_x1(const Word16 h[], const Word16 x[], Word16 dn[], Word16 sf,
                                Word16 nb_track, Word16 step) {
  Word32 y32[kSubfr];
  // Every running sum is at most 2 max|x| sum|h|: when that stays in 32 bits, plain sums.
  int32_t maxX = 0, sumH = 0;
  for (int i = 0; i < kSubfr; i++) {
    const int32_t a = x[i] < 0 ? -x[i] : x[i];
    maxX = a > maxX ? a : maxX;
    sumH += h[i] < 0 ? -h[i] : h[i];
  }
  if (2 * static_cast<int64_t>(maxX) * sumH <= kMax32) {
    for (int i = 0; i < kSubfr; i++) y32[i] = 2 * amrnb::Dot16(&x[i], h, kSubfr - i);
  } else {
    for (int i = 0; i < kSubfr; i++) {
      Word32 s = 0;
      for (int j = i; j < kSubfr; j++) s = L_mac(s, x[j], h[j - i]);
      y32[i] = s;
    }
  }
  Word32 tot = 5;
  for (int k = 0; k < nb_track; k++) {
    Word32 max = 0;
    for (int i = k; i < kSubfr; i += step) {
      Word32 s = y32[i];
      s = L_abs(s);
      if (s > max) max = s;
    }
    tot = L_add(tot, L_shr(max, 1));
  }
  const Word16 j = sub(norm_l(tot), sf);
  for (int i = 0; i < kSubfr; i++) dn[i] = round_h(L_shl(y32[i], j));
}

void QZ_BRV_AMREFR_amr_cor_h_x(const Word16 h[], const Word16 x[], Word16 dn[], Word16 sf) {
  QZ_BRV_AMREFR_amr_cor_h_x1(h, x, dn, sf, kNbTrack, kStep);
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
  // Every running sum below is bounded by the whole energy of h2 (Cauchy-Schwarz for the
  // cross sums): when that energy and its rounding stay in 32 bits, plain sums give the same
  // results.
  int64_t energy = 0;
  for (int i = 0; i < kSubfr; i++) energy += 2 * static_cast<int64_t>(h2[i]) * h2[i];
  if (energy <= kMax32 - 0x8000) {
    // Row j = 39 - k of the lower triangle holds the running sums of all lags after k terms,
    // so the lags are summed side by side; the signs (mult(sign[i], sign[j]) is 32766 for
    // equal signs, else -32767) go in with the row, and each value goes to the upper triangle
    // too.
    int32_t fPos[kSubfr], fNeg[kSubfr];
    for (int j = 0; j < kSubfr; j++) {
      fPos[j] = sign[j] > 0 ? 32766 : -32767;
      fNeg[j] = sign[j] > 0 ? -32767 : 32766;
    }
    // The sums by lag are kept in reverse (lsum[39 - lag]) against h2 reversed, so that both
    // the update and the row read run over consecutive words.
    int32_t lsum[kSubfr] = {};
    Word16 hr[kSubfr];
    for (int i = 0; i < kSubfr; i++) hr[i] = h2[kSubfr - 1 - i];
    for (int k = 0; k < kSubfr; k++) {
      const int j = kSubfr - 1 - k;
      const Word16 hk = h2[k];
      const int32_t* f = sign[j] > 0 ? fPos : fNeg;
      Word16* row = rr[j];
      for (int m = k; m < kSubfr; m++) lsum[m] += 2 * (hk * hr[m - k]);
      row[j] = static_cast<Word16>((lsum[kSubfr - 1] + 0x8000) >> 16);
      for (int i = 0; i < j; i++) {
        const int32_t v = (lsum[k + i] + 0x8000) >> 16;
        row[i] = rr[i][j] = static_cast<Word16>((v * f[i]) >> 15);
      }
    }
    return;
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

// A row of eight candidates against the best so far (alp, sq): a candidate wins when
// alp sq2 - sq alp16 > 0, with sq2 = (ps1 + dn)^2 >> 15 and alp16 = (alp1 + term + 0x8000) >> 16,
// in words that the caller has checked stay in their ranges (|ps1 + dn| below 2^15, every
// alp16 a 16-bit value). With SSE2 the eight go at once: the squares from their high and low
// halves, the energies packed to 16 bits, and the criterion of each by one multiply-add of
// (sq2, alp16) with (alp, -sq), exact in 32 bits (each product is below 2^30 in magnitude).
// Returns 0 when none wins; 1 when one may, with the candidates' words in ps2, sq2v and alp16v
// for the caller's pass in candidate order; -1 where it does not apply (other row lengths,
// no SSE2), the caller then computing the words itself.
template <int n>
int RowOfEight(const int16_t dn[], const int32_t term[], int32_t ps1, int32_t alp1, Word16 alp,
               Word16 sq, int32_t ps2[], int32_t sq2v[], int32_t alp16v[]) {
#if defined(__SSE2__)
  if constexpr (n == 8) {
    const __m128i p = _mm_add_epi16(_mm_load_si128(reinterpret_cast<const __m128i*>(dn)),
                                    _mm_set1_epi16(static_cast<int16_t>(ps1)));
    const __m128i sq2 = _mm_or_si128(_mm_slli_epi16(_mm_mulhi_epi16(p, p), 1),
                                     _mm_srli_epi16(_mm_mullo_epi16(p, p), 15));
    const __m128i round = _mm_set1_epi32(alp1 + 0x8000);
    const __m128i lo = _mm_add_epi32(_mm_load_si128(reinterpret_cast<const __m128i*>(term)), round);
    const __m128i hi =
        _mm_add_epi32(_mm_load_si128(reinterpret_cast<const __m128i*>(term + 4)), round);
    const __m128i alp16 = _mm_packs_epi32(_mm_srai_epi32(lo, 16), _mm_srai_epi32(hi, 16));
    const __m128i weights = _mm_set1_epi32(static_cast<int32_t>(
        static_cast<uint16_t>(alp) | static_cast<uint32_t>(static_cast<uint16_t>(-sq)) << 16));
    const __m128i zero = _mm_setzero_si128();
    const __m128i c0 = _mm_madd_epi16(_mm_unpacklo_epi16(sq2, alp16), weights);
    const __m128i c1 = _mm_madd_epi16(_mm_unpackhi_epi16(sq2, alp16), weights);
    const __m128i wins = _mm_or_si128(_mm_cmpgt_epi32(c0, zero), _mm_cmpgt_epi32(c1, zero));
    if (_mm_movemask_epi8(wins) == 0) return 0;
    // The words widened to 32 bits with their signs.
    auto store = [](__m128i v, int32_t* out) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                       _mm_srai_epi32(_mm_unpacklo_epi16(v, v), 16));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4),
                       _mm_srai_epi32(_mm_unpackhi_epi16(v, v), 16));
    };
    store(p, ps2);
    store(sq2, sq2v);
    store(alp16, alp16v);
    return 1;
  }
#endif
  (void)dn, (void)term, (void)ps1, (void)alp1, (void)alp, (void)sq, (void)ps2, (void)sq2v,
      (void)alp16v;
  return -1;
}

// Places the first two pulses on the strongest positions of their tracks, then searches the
// remaining pulses pair by pair (nbPulse 10: MR122, 8: MR102), for every start track, and keeps
// the best code vector.
template <int nbPulse, int step, int nbTracks>
void search_10and8i40(const Word16 dn[], const Word16 rr[][kSubfr], Word16 ipos[],
                      const Word16 pos_max[], Word16 codvec[]) {
  // Scale factors of the pairs: the new pulse's energy, its cross terms, rrv, the pair term.
  static const Word16 kSelf[4] = {2048, 1024, 512, 256};        // 1/16 .. 1/128
  static const Word16 kCross[4] = {4096, 2048, 1024, 512};      // 1/8 .. 1/64
  static const Word16 kRrv[4] = {16384, 8192, 8192, 4096};      // 1/2, 1/4, 1/4, 1/8
  static const Word16 kRrvSelf[4] = {4096, 4096, 2048, 2048};   // 1/8, 1/8, 1/16, 1/16
  static const Word16 kRrvCross[4] = {8192, 8192, 4096, 4096};  // 1/4, 1/4, 1/8, 1/8
  static const Word16 kAlp0[4] = {0, 16384, 16384, 16384};      // 1/2 for the pairs after the first

  Word16 psk = -1, alpk = 1;
  for (int i = 0; i < nbPulse; i++) codvec[i] = static_cast<Word16>(i);
  for (int track = 1; track < nbTracks; track++) {
    Word16 idx[kNbPulse];
    idx[0] = pos_max[ipos[0]];
    idx[1] = pos_max[ipos[1]];
    Word16 ps = add(dn[idx[0]], dn[idx[1]]);
    Word32 alp0 = L_mult(rr[idx[0]][idx[0]], 2048);
    alp0 = L_mac(alp0, rr[idx[1]][idx[1]], 2048);
    alp0 = L_mac(alp0, rr[idx[0]][idx[1]], 4096);
    Word16 alp = 0;
    Word16 sq = -1;
    for (int pair = 0; pair < (nbPulse - 2) / 2; pair++) {
      const int na = 2 + 2 * pair;  // pulses placed before this pair
      if (pair > 0) alp0 = L_mult(alp, kAlp0[pair]);
      const Word16 ps0 = ps;
      Word16 rrv[kSubfr];
      for (int i3 = ipos[na + 1]; i3 < kSubfr; i3 += step) {
        Word32 s = L_mult(rr[i3][i3], kRrvSelf[pair]);
        for (int k = 0; k < na; k++) s = L_mac(s, rr[idx[k]][i3], kRrvCross[pair]);
        rrv[i3] = round_h(s);
      }
      sq = -1;
      alp = 1;
      ps = 0;
      Word16 ia = ipos[na], ib = ipos[na + 1];
      // The second pulse's positions and their terms, gathered once for the pair.
      const int i3first = ipos[na + 1];
      constexpr int n3 = kSubfr / step;  // every track holds kSubfr / step positions
      int32_t dn3[n3], rrv3[n3];
      alignas(16) int16_t dn3s[n3];  // dn3 in 16-bit words
      int32_t rrvMax = 0;            // the largest |rrv * kRrv| of the pair
      int32_t dnMax = 0;             // the largest |dn| of the second pulse's positions
      for (int k = 0; k < n3; k++) {
        dn3[k] = dn3s[k] = dn[i3first + k * step];
        rrv3[k] = rrv[i3first + k * step] * kRrv[pair];
        const int32_t a = rrv3[k] < 0 ? -rrv3[k] : rrv3[k];
        rrvMax = a > rrvMax ? a : rrvMax;
        const int32_t d = dn3[k] < 0 ? -dn3[k] : dn3[k];
        dnMax = d > dnMax ? d : dnMax;
      }
      // alp2 = alp1 + 2 rrv kRrv + 2 rr kCross and its rounding stay in 32 bits, and so do the
      // saturating chain's steps, while alp1 keeps this margin from the limits.
      const int32_t margin = 2 * rrvMax + 2 * 32768 * kCross[pair] + 0x8000;
      // The pair's cross terms gathered once into rows of consecutive words, the second
      // pulse's term of each candidate (rrv and the pair term) in 32 bits.
      alignas(16) int32_t pairTerm[n3][n3];
      for (int j = 0; j < n3; j++) {
        const Word16* row = &rr[ipos[na] + j * step][i3first];
        for (int k = 0; k < n3; k++) pairTerm[j][k] = 2 * (rrv3[k] + row[k * step] * kCross[pair]);
      }
      for (int i2 = ipos[na], j2 = 0; i2 < kSubfr; i2 += step, j2++) {
        const Word16 ps1 = add(ps0, dn[i2]);
        // |alp0| is below 2^30 (a 16-bit alp times at most 16384, or three terms of the first
        // pair) and the terms add less than 2^30 for every pair: no running sum saturates.
        Word32 alp1 = alp0 + 2 * rr[i2][i2] * kSelf[pair];
        for (int k = 0; k < na; k++) alp1 += 2 * rr[idx[k]][i2] * kCross[pair];
        // The candidates' correlation squares and energies first, then the comparisons in
        // candidate order.
        int32_t ps2v[n3], sq2v[n3], alp16v[n3];
        const bool alpInRange = alp1 <= kMax32 - margin && alp1 >= kMin32 + margin;
        const int32_t ps1Abs = ps1 < 0 ? -ps1 : ps1;
        if (alpInRange && ps1Abs + dnMax <= kMax16) {
          // No sum leaves 16 bits and no square reaches 2^30: the whole row in plain words.
          const int32_t* term = pairTerm[j2];
          const int vector = RowOfEight<n3>(dn3s, term, ps1, alp1, alp, sq, ps2v, sq2v, alp16v);
          if (vector == 0) continue;
          if (vector < 0) {
            for (int k = 0; k < n3; k++) {
              const int32_t p = ps1 + dn3[k];
              ps2v[k] = p;
              sq2v[k] = (p * p) >> 15;
              alp16v[k] = (alp1 + term[k] + 0x8000) >> 16;
            }
          }
        } else if (alpInRange) {
          const int32_t* term = pairTerm[j2];
          for (int k = 0; k < n3; k++) {
            int32_t p = ps1 + dn3[k];
            p = p > kMax16 ? kMax16 : (p < kMin16 ? kMin16 : p);
            const int32_t q = (p * p) >> 15;  // 32768 only for -32768 squared
            ps2v[k] = p;
            sq2v[k] = q > kMax16 ? kMax16 : q;
            alp16v[k] = (alp1 + term[k] + 0x8000) >> 16;
          }
        } else {
          for (int k = 0; k < n3; k++) {
            const int i3 = i3first + k * step;
            ps2v[k] = add(ps1, dn[i3]);
            sq2v[k] = mult(ps2v[k], ps2v[k]);
            alp16v[k] = round_h(L_mac(L_mac(alp1, rrv[i3], kRrv[pair]), rr[i2][i3], kCross[pair]));
          }
        }
        // sq2 >= 0 and sq >= -1: neither product saturates, the difference of the two (each
        // below 2^30 in magnitude) fits 32 bits and has the sign of L_msu(L_mult(alp, sq2),
        // sq, alp_16). Most rows hold no better candidate: one test over the row first.
        bool any = false;
        for (int k = 0; k < n3; k++) any |= alp * sq2v[k] - sq * alp16v[k] > 0;
        if (!any) continue;
        for (int k = 0; k < n3; k++) {
          const int32_t s = alp * sq2v[k] - sq * alp16v[k];
          if (s > 0) {
            sq = static_cast<Word16>(sq2v[k]);
            ps = static_cast<Word16>(ps2v[k]);
            alp = static_cast<Word16>(alp16v[k]);
            ia = static_cast<Word16>(i2);
            ib = static_cast<Word16>(i3first + k * step);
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
      std::memcpy(codvec, idx, nbPulse * sizeof(Word16));
    }
    // Rotate the start tracks of the pulses after the first.
    const Word16 pos = ipos[1];
    for (int j = 1, k = 2; k < nbPulse; j++, k++) ipos[j] = ipos[k];
    ipos[nbPulse - 1] = pos;
  }
}

// The code vector, its filtered version and the ten indices (3 position bits per pulse, the
// sign in bit 3 of the first pulse of a track).
void QZ_BRV_AMREFR_amr_build_code_c10_35(const Word16 codvec[], const Word16 sign[], Word16 cod[],
                                         const Word16 h[], Word16 y[], Word16 indx[]) {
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
  // Each term is at most 16384 |h|: with |h| below 13107 no running sum of the ten, nor its
  // rounding, leaves 32 bits, and plain sums give the saturating ones.
  int32_t hmax = 0;
  for (int i = 0; i < kSubfr; i++) hmax = h[i] > hmax ? h[i] : (-h[i] > hmax ? -h[i] : hmax);
  if (hmax < 13107) {
    int32_t acc[kSubfr] = {};
    for (int k = 0; k < kNbPulse; k++) {
      const Word16* hk = h - codvec[k];
      const int32_t g = 2 * pulseSign[k];
      for (int i = 0; i < kSubfr; i++) acc[i] += hk[i] * g;
    }
    for (int i = 0; i < kSubfr; i++) y[i] = static_cast<Word16>((acc[i] + 0x8000) >> 16);
    return;
  }
  for (int i = 0; i < kSubfr; i++) {
    Word32 s = 0;
    for (int k = 0; k < kNbPulse; k++) s = L_mac(s, h[i - codvec[k]], pulseSign[k]);
    y[i] = round_h(s);
  }
}

// The MR122 search: ten pulses on five tracks of eight positions.
void QZ_BRV_AMREFR_amr_search_10i40_35bits(const Word16 dn[], const Word16 rr[][kSubfr],
                                           Word16 ipos[], const Word16 pos_max[], Word16 codvec[]) {
  search_10and8i40<kNbPulse, kStep, kNbTrack>(dn, rr, ipos, pos_max, codvec);
}

// The MR102 search: eight pulses on four tracks of ten positions.
void QZ_BRV_AMREFR_amr_search_8i40_31bits(const Word16 dn[], const Word16 rr[][kSubfr],
                                          Word16 ipos[], const Word16 pos_max[], Word16 codvec[]) {
  search_10and8i40<8, 4, 4>(dn, rr, ipos, pos_max, codvec);
}

// Gray coding of the ten MR122 position words; the first pulse of a track keeps its sign bit.
void QZ_BRV_AMREFR_amr_q_p(Word16 indx[]) {
  for (int i = 0; i < kNbPulse; i++) {
    const Word16 g = QZ_BRV_AMREFR_amr_gray[indx[i] & 7];
    indx[i] = i < kNbTrack ? static_cast<Word16>((indx[i] & 8) | g) : g;
  }
}

}  // namespace

void QZ_BRV_AMREFR_amr_code_10i40_35bits(const Word16 x[], Word16 cn[], const Word16 h[],
                                         Word16 cod[], Word16 y[], Word16 indx[]) {
  Word16 ipos[2 * kNbTrack], pos_max[kNbTrack], codvec[kNbPulse], dn[kSubfr], sign[kSubfr];
  Word16 rr[kSubfr][kSubfr];
  QZ_BRV_AMREFR_amr_cor_h_x(h, x, dn, 2);
  QZ_BRV_AMREFR_amr_set_sign12k2(dn, cn, sign, pos_max, kNbTrack, ipos, kStep);
  QZ_BRV_AMREFR_amr_cor_h(h, sign, rr);
  QZ_BRV_AMREFR_amr_search_10i40_35bits(dn, rr, ipos, pos_max, codvec);
  QZ_BRV_AMREFR_amr_build_code_c10_35(codvec, sign, cod, h, y, indx);
  QZ_BRV_AMREFR_amr_q_p(indx);
}

namespace {

// Signs of the correlations, and per track the positions outside its n strongest marked -1.
void QZ_BRV_AMREFR_amr_set_sign(Word16 dn[], Word16 sign[], Word16 dn2[], Word16 n) {
  for (int i = kSubfr - 1; i >= 0; i--) {
    Word16 val = dn[i];
    if (val >= 0) {
      sign[i] = 32767;
    } else {
      sign[i] = -32767;
      val = negate(val);
    }
    dn[i] = val;
    dn2[i] = val;
  }
  for (int i = 0; i < kNbTrack; i++) {
    for (int k = 0; k < 8 - n; k++) {
      Word16 min = kMax16;
      int pos = 0;
      for (int j = i; j < kSubfr; j += kStep) {
        if (dn2[j] >= 0 && dn2[j] < min) {
          min = dn2[j];
          pos = j;
        }
      }
      dn2[pos] = -1;
    }
  }
}

// Best code vector of nb pulses (2 to 4), one per track in ipos[], for each of `rotations`
// rotations of the track order; psk/alpk carry the best criterion across calls. A position
// whose dn2 is negative does not start a search.
void SearchPulses(const Word16 dn[], const Word16* dn2, const Word16 rr[][kSubfr], int ipos[],
                  int nb, int rotations, Word16* psk, Word16* alpk, Word16 codvec[]) {
  // Scale of the new pulse's energy and of its cross terms, by pulse.
  static const Word16 kSelf[3] = {8192, 2048, 2048};
  static const Word16 kCross[3] = {16384, 4096, 4096};
  for (int rot = 0; rot < rotations; rot++) {
    for (int i0 = ipos[0]; i0 < kSubfr; i0 += kStep) {
      if (dn2 != nullptr && dn2[i0] < 0) continue;
      Word16 idx[4] = {static_cast<Word16>(i0), 0, 0, 0};
      Word16 ps = dn[i0];
      Word32 alp0 = L_mult(rr[i0][i0], 8192);
      Word16 sq = -1, alp = 1;
      for (int k = 1; k < nb; k++) {
        if (k == 2) alp0 = L_mult(alp, 8192);
        if (k == 3) alp0 = L_deposit_h(alp);
        const Word16 ps0 = ps;
        sq = -1;
        alp = 1;
        ps = 0;
        Word16 ix = static_cast<Word16>(ipos[k]);
        for (int i1 = ipos[k]; i1 < kSubfr; i1 += kStep) {
          const Word16 ps1 = add(ps0, dn[i1]);
          Word32 alp1 = L_mac(alp0, rr[i1][i1], kSelf[k - 1]);
          for (int m = k - 1; m >= 0; m--) alp1 = L_mac(alp1, rr[idx[m]][i1], kCross[k - 1]);
          const Word16 sq1 = mult(ps1, ps1);
          const Word16 alp_16 = round_h(alp1);
          const Word32 s = L_msu(L_mult(alp, sq1), sq, alp_16);
          if (s > 0) {
            sq = sq1;
            ps = ps1;
            alp = alp_16;
            ix = static_cast<Word16>(i1);
          }
        }
        idx[k] = ix;
      }
      const Word32 s = L_msu(L_mult(*alpk, sq), *psk, alp);
      if (s > 0) {
        *psk = sq;
        *alpk = alp;
        std::memcpy(codvec, idx, nb * sizeof(Word16));
      }
    }
    const int pos = ipos[nb - 1];
    for (int k = nb - 1; k > 0; k--) ipos[k] = ipos[k - 1];
    ipos[0] = pos;
  }
}

// Code vector and filtered code of nb pulses of amplitude 8191 (positive) or -8192.
void PulsesAndFilteredCode(const Word16 codvec[], int nb, const Word16 dn_sign[], Word16 cod[],
                           const Word16 h[], Word16 y[]) {
  Word16 pulseSign[4];
  for (int i = 0; i < kSubfr; i++) cod[i] = 0;
  for (int k = 0; k < nb; k++) {
    const Word16 i = codvec[k];
    if (dn_sign[i] > 0) {
      cod[i] = 8191;
      pulseSign[k] = 32767;
    } else {
      cod[i] = -8192;
      pulseSign[k] = kMin16;
    }
  }
  for (int i = 0; i < kSubfr; i++) {
    Word32 s = 0;
    for (int k = 0; k < nb; k++) s = L_mac(s, h[i - codvec[k]], pulseSign[k]);
    y[i] = round_h(s);
  }
}

// Position and track of a pulse.
inline Word16 PosIndex(Word16 i) { return mult(i, 6554); }
inline Word16 TrackOf(Word16 i, Word16 index) {
  return sub(i, extract_l(L_shr(L_mult(index, 5), 1)));
}

// Correlations, signs and the sign-folded correlation matrix of the small codebooks.
struct Search {
  Word16 dn[kSubfr], dn2[kSubfr], dn_sign[kSubfr];
  Word16 rr[kSubfr][kSubfr];
  Search(const Word16 x[], const Word16 h[], Word16 n) {
    QZ_BRV_AMREFR_amr_cor_h_x(h, x, dn, 1);
    QZ_BRV_AMREFR_amr_set_sign(dn, dn_sign, dn2, n);
    QZ_BRV_AMREFR_amr_cor_h(h, dn_sign, rr);
  }
};

// MR74 and MR795: the fourth pulse on track 3, then on track 4, four rotations each.
void QZ_BRV_AMREFR_amr_search_4i40(const Word16 dn[], const Word16 dn2[], const Word16 rr[][kSubfr],
                                   Word16 codvec[]) {
  Word16 psk = -1, alpk = 1;
  for (int track = 3; track < 5; track++) {
    int ipos[4] = {0, 1, 2, track};
    SearchPulses(dn, dn2, rr, ipos, 4, 4, &psk, &alpk, codvec);
  }
}

// Code vector, filtered code and the position word (Gray-coded positions: 3 bits each for
// tracks 0 to 2, 4 bits for the last pulse with track 4 in its top bit); *sign gets the
// positive pulses by track.
Word16 QZ_BRV_AMREFR_amr_build_code_c4_17(const Word16 codvec[], const Word16 dn_sign[],
                                          Word16 cod[], const Word16 h[], Word16 y[],
                                          Word16* sign) {
  Word16 pulseSign[4];
  for (int i = 0; i < kSubfr; i++) cod[i] = 0;
  Word16 indx = 0, rsign = 0;
  for (int k = 0; k < 4; k++) {
    const Word16 i = codvec[k];
    Word16 index = mult(i, 6554);
    Word16 track = sub(i, extract_l(L_shr(L_mult(index, 5), 1)));
    index = QZ_BRV_AMREFR_amr_gray[index];
    if (track == 1) {
      index = shl(index, 3);
    } else if (track == 2) {
      index = shl(index, 6);
    } else if (track == 3) {
      index = shl(index, 10);
    } else if (track == 4) {
      track = 3;
      index = add(shl(index, 10), 512);
    }
    if (dn_sign[i] > 0) {
      cod[i] = 8191;
      pulseSign[k] = 32767;
      rsign = add(rsign, shl(1, track));
    } else {
      cod[i] = -8192;
      pulseSign[k] = kMin16;
    }
    indx = add(indx, index);
  }
  *sign = rsign;
  for (int i = 0; i < kSubfr; i++) {
    Word32 s = 0;
    for (int k = 0; k < 4; k++) s = L_mac(s, h[i - codvec[k]], pulseSign[k]);
    y[i] = round_h(s);
  }
  return indx;
}

// Adds the previous period's share to a vector: v[i] += v[i - T0] * sharp.
void Sharpen(Word16 v[], Word16 T0, Word16 sharp) {
  for (int i = T0; i < kSubfr; i++) v[i] = add(v[i], mult(v[i - T0], sharp));
}

// MR67: the first pulse on track 0, the others starting on tracks 1 or 3 and 2 or 4, three
// rotations of each start.
void QZ_BRV_AMREFR_amr_search_3i40(const Word16 dn[], const Word16 dn2[], const Word16 rr[][kSubfr],
                                   Word16 codvec[]) {
  Word16 psk = -1, alpk = 1;
  for (int track1 = 1; track1 < 4; track1 += 2) {
    for (int track2 = 2; track2 < 5; track2 += 2) {
      int ipos[3] = {0, track1, track2};
      SearchPulses(dn, dn2, rr, ipos, 3, 3, &psk, &alpk, codvec);
    }
  }
}

// Positions: 3 bits for track 0, 4 bits (track bit low) for tracks 1/3 and 2/4.
Word16 QZ_BRV_AMREFR_amr_build_code_c3_14(const Word16 codvec[], const Word16 dn_sign[],
                                          Word16 cod[], const Word16 h[], Word16 y[],
                                          Word16* sign) {
  PulsesAndFilteredCode(codvec, 3, dn_sign, cod, h, y);
  Word16 indx = 0, rsign = 0;
  for (int k = 0; k < 3; k++) {
    const Word16 i = codvec[k];
    Word16 index = PosIndex(i);
    Word16 track = TrackOf(i, index);
    if (track == 1) {
      index = shl(index, 4);
    } else if (track == 2) {
      index = shl(index, 8);
    } else if (track == 3) {
      track = 1;
      index = add(shl(index, 4), 8);
    } else if (track == 4) {
      track = 2;
      index = add(shl(index, 8), 128);
    }
    if (dn_sign[i] > 0) rsign = add(rsign, shl(1, track));
    indx = add(indx, index);
  }
  *sign = rsign;
  return indx;
}

// MR59: the first pulse starting on track 1 or 3, the second on track 0, 1, 2 or 4.
void QZ_BRV_AMREFR_amr_search_2i40_11bits(const Word16 dn[], const Word16 rr[][kSubfr],
                                          Word16 codvec[]) {
  static const int kStart1[2] = {1, 3};
  static const int kStart2[4] = {0, 1, 2, 4};
  Word16 psk = -1, alpk = 1;
  for (int track1 = 0; track1 < 2; track1++) {
    for (int track2 = 0; track2 < 4; track2++) {
      int ipos[2] = {kStart1[track1], kStart2[track2]};
      SearchPulses(dn, nullptr, rr, ipos, 2, 1, &psk, &alpk, codvec);
    }
  }
}

Word16 QZ_BRV_AMREFR_amr_build_code_c2_11(const Word16 codvec[], const Word16 dn_sign[],
                                          Word16 cod[], const Word16 h[], Word16 y[],
                                          Word16* sign) {
  PulsesAndFilteredCode(codvec, 2, dn_sign, cod, h, y);
  Word16 indx = 0, rsign = 0;
  for (int k = 0; k < 2; k++) {
    const Word16 i = codvec[k];
    Word16 index = PosIndex(i);
    Word16 track = TrackOf(i, index);
    if (track == 0) {
      track = 1;
      index = shl(index, 6);
    } else if (track == 1) {
      if (k == 0) {
        track = 0;
        index = shl(index, 1);
      } else {
        track = 1;
        index = add(shl(index, 6), 16);
      }
    } else if (track == 2) {
      track = 1;
      index = add(shl(index, 6), 32);
    } else if (track == 3) {
      track = 0;
      index = add(shl(index, 1), 1);
    } else {
      track = 1;
      index = add(shl(index, 6), 48);
    }
    if (dn_sign[i] > 0) rsign = add(rsign, shl(1, track));
    indx = add(indx, index);
  }
  *sign = rsign;
  return indx;
}

// MR475 and MR515: the two start track pairs of the subframe.
void QZ_BRV_AMREFR_amr_search_2i40_9bits(Word16 subNr, const Word16 dn[], const Word16 rr[][kSubfr],
                                         Word16 codvec[]) {
  Word16 psk = -1, alpk = 1;
  for (int track1 = 0; track1 < 2; track1++) {
    const int i = 2 * subNr + 8 * track1;
    int ipos[2] = {QZ_BRV_AMREFR_amr_startPos[i], QZ_BRV_AMREFR_amr_startPos[i + 1]};
    SearchPulses(dn, nullptr, rr, ipos, 2, 1, &psk, &alpk, codvec);
  }
}

Word16 QZ_BRV_AMREFR_amr_build_code_c2_9(Word16 subNr, const Word16 codvec[],
                                         const Word16 dn_sign[], Word16 cod[], const Word16 h[],
                                         Word16 y[], Word16* sign) {
  // Per subframe, which of the two tracks codes each track position (-1: none).
  static const Word16 kTrackTable[4][5] = {
      {0, 1, 0, 1, -1}, {0, -1, 1, 0, 1}, {0, 1, 0, -1, 1}, {0, 1, -1, 0, 1}};
  PulsesAndFilteredCode(codvec, 2, dn_sign, cod, h, y);
  Word16 indx = 0, rsign = 0;
  for (int k = 0; k < 2; k++) {
    const Word16 i = codvec[k];
    Word16 index = PosIndex(i);
    const Word16 first = kTrackTable[subNr][TrackOf(i, index)];
    Word16 track;
    if (k == 0) {
      track = 0;
      if (first != 0) index = add(index, 64);  // the table bit is the top bit
    } else {
      track = 1;
      index = shl(index, 3);
    }
    if (dn_sign[i] > 0) rsign = add(rsign, shl(1, track));
    indx = add(indx, index);
  }
  *sign = rsign;
  return indx;
}

// The frame of the small codebooks: the impulse response sharpened, the correlations with
// `keep` positions kept per track, the pulses of `nb` tracks searched (search(s, codvec)), the
// code vector and its index built (build(s, codvec) returns the position word), the code
// sharpened.
template <int nb, typename SearchFn, typename BuildFn>
Word16 SmallCodebook(const Word16 x[], Word16 h[], Word16 T0, Word16 pitch_sharp, Word16 keep,
                     Word16 code[], SearchFn search, BuildFn build) {
  const Word16 sharp = shl(pitch_sharp, 1);
  if (T0 < kSubfr) Sharpen(h, T0, sharp);
  const Search s(x, h, keep);
  Word16 codvec[nb];
  for (int k = 0; k < nb; k++) codvec[k] = static_cast<Word16>(k);
  search(s, codvec);
  const Word16 index = build(s, codvec);
  if (T0 < kSubfr) Sharpen(code, T0, sharp);
  return index;
}

}  // namespace

Word16 QZ_BRV_AMREFR_amr_code_4i40_17bits(const Word16 x[], Word16 h[], Word16 T0,
                                          Word16 pitch_sharp, Word16 code[], Word16 y[],
                                          Word16* sign) {
  return SmallCodebook<4>(
      x, h, T0, pitch_sharp, 4, code,
      [](const Search& s, Word16* v) { QZ_BRV_AMREFR_amr_search_4i40(s.dn, s.dn2, s.rr, v); },
      [&](const Search& s, const Word16* v) {
        return QZ_BRV_AMREFR_amr_build_code_c4_17(v, s.dn_sign, code, h, y, sign);
      });
}

Word16 QZ_BRV_AMREFR_amr_code_3i40_14bits(const Word16 x[], Word16 h[], Word16 T0,
                                          Word16 pitch_sharp, Word16 code[], Word16 y[],
                                          Word16* sign) {
  return SmallCodebook<3>(
      x, h, T0, pitch_sharp, 6, code,
      [](const Search& s, Word16* v) { QZ_BRV_AMREFR_amr_search_3i40(s.dn, s.dn2, s.rr, v); },
      [&](const Search& s, const Word16* v) {
        return QZ_BRV_AMREFR_amr_build_code_c3_14(v, s.dn_sign, code, h, y, sign);
      });
}

Word16 QZ_BRV_AMREFR_amr_code_2i40_11bits(const Word16 x[], Word16 h[], Word16 T0,
                                          Word16 pitch_sharp, Word16 code[], Word16 y[],
                                          Word16* sign) {
  return SmallCodebook<2>(
      x, h, T0, pitch_sharp, 8, code,
      [](const Search& s, Word16* v) { QZ_BRV_AMREFR_amr_search_2i40_11bits(s.dn, s.rr, v); },
      [&](const Search& s, const Word16* v) {
        return QZ_BRV_AMREFR_amr_build_code_c2_11(v, s.dn_sign, code, h, y, sign);
      });
}

Word16 QZ_BRV_AMREFR_amr_code_2i40_9bits(Word16 subNr, const Word16 x[], Word16 h[], Word16 T0,
                                         Word16 pitch_sharp, Word16 code[], Word16 y[],
                                         Word16* sign) {
  return SmallCodebook<2>(
      x, h, T0, pitch_sharp, 8, code,
      [subNr](const Search& s, Word16* v) {
        QZ_BRV_AMREFR_amr_search_2i40_9bits(subNr, s.dn, s.rr, v);
      },
      [&](const Search& s, const Word16* v) {
        return QZ_BRV_AMREFR_amr_build_code_c2_9(subNr, v, s.dn_sign, code, h, y, sign);
      });
}

namespace {

// Three pulse positions (of 10 each, in pairs) as 10 bits: 7 for the position pairs, 3 for their
// low bits.
Word16 QZ_BRV_AMREFR_amr_compress10(Word16 pos_indxA, Word16 pos_indxB, Word16 pos_indxC) {
  Word16 ia = shr(pos_indxA, 1);
  Word16 ib = extract_l(L_shr(L_mult(shr(pos_indxB, 1), 5), 1));
  Word16 ic = extract_l(L_shr(L_mult(shr(pos_indxC, 1), 25), 1));
  Word16 indx = shl(add(ia, add(ib, ic)), 3);
  ia = static_cast<Word16>(pos_indxA & 1);
  ib = shl(static_cast<Word16>(pos_indxB & 1), 1);
  ic = shl(static_cast<Word16>(pos_indxC & 1), 2);
  return add(indx, add(ia, add(ib, ic)));
}

// MR102 position words from the sign words and the eight position indices (two per track):
// the four signs, two 10-bit words of three positions each and one 7-bit word of the last two.
void QZ_BRV_AMREFR_amr_compress_code(const Word16 sign_indx[], const Word16 pos_indx[],
                                     Word16 indx[]) {
  for (int i = 0; i < 4; i++) indx[i] = sign_indx[i];
  indx[4] = QZ_BRV_AMREFR_amr_compress10(pos_indx[0], pos_indx[4], pos_indx[1]);
  indx[5] = QZ_BRV_AMREFR_amr_compress10(pos_indx[2], pos_indx[6], pos_indx[5]);
  Word16 ia = shr(pos_indx[3], 1);
  if ((shr(pos_indx[7], 1) & 1) == 1) ia = sub(4, ia);
  Word16 ib = extract_l(L_shr(L_mult(shr(pos_indx[7], 1), 5), 1));
  ib = add(shl(add(ib, ia), 5), 12);
  Word16 ic = shl(mult(ib, 1311), 2);
  ia = static_cast<Word16>(pos_indx[3] & 1);
  ib = shl(static_cast<Word16>(pos_indx[7] & 1), 1);
  indx[6] = add(ib, add(ic, ia));
}

// The MR102 code vector, its filtered version and the seven parameter words.
void QZ_BRV_AMREFR_amr_build_code_c8_31(const Word16 codvec[], const Word16 sign[], Word16 cod[],
                                        const Word16 h[], Word16 y[], Word16 indx[]) {
  constexpr int kTracks = 4, kPulses = 8;
  // Code vector, filtered code, and per track the sign and the two positions (the sign is that
  // of the first; the order tells the second's).
  Word16 pulseSign[kPulses], sign_indx[kTracks], pos_indx[kPulses];
  for (int i = 0; i < kSubfr; i++) cod[i] = 0;
  for (int i = 0; i < kTracks; i++) pos_indx[i] = sign_indx[i] = -1;
  for (int k = 0; k < kPulses; k++) {
    const Word16 i = codvec[k];
    const Word16 pos_index = shr(i, 2);
    const Word16 track = static_cast<Word16>(i & 3);
    Word16 sign_index;
    if (sign[i] > 0) {
      cod[i] = add(cod[i], 8191);
      pulseSign[k] = 32767;
      sign_index = 0;
    } else {
      cod[i] = sub(cod[i], 8191);
      pulseSign[k] = kMin16;
      sign_index = 1;
    }
    if (pos_indx[track] < 0) {
      pos_indx[track] = pos_index;
      sign_indx[track] = sign_index;
    } else if (((sign_index ^ sign_indx[track]) & 1) == 0) {
      if (pos_indx[track] <= pos_index) {
        pos_indx[track + kTracks] = pos_index;
      } else {
        pos_indx[track + kTracks] = pos_indx[track];
        pos_indx[track] = pos_index;
        sign_indx[track] = sign_index;
      }
    } else if (pos_indx[track] <= pos_index) {
      pos_indx[track + kTracks] = pos_indx[track];
      pos_indx[track] = pos_index;
      sign_indx[track] = sign_index;
    } else {
      pos_indx[track + kTracks] = pos_index;
    }
  }
  for (int i = 0; i < kSubfr; i++) {
    Word32 s = 0;
    for (int k = 0; k < kPulses; k++) s = L_mac(s, h[i - codvec[k]], pulseSign[k]);
    y[i] = round_h(s);
  }
  QZ_BRV_AMREFR_amr_compress_code(sign_indx, pos_indx, indx);
}

}  // namespace

void QZ_BRV_AMREFR_amr_code_8i40_31bits(const Word16 x[], Word16 cn[], const Word16 h[],
                                        Word16 cod[], Word16 y[], Word16 indx[]) {
  constexpr Word16 kTracks = 4, kStep4 = 4, kPulses = 8;
  Word16 ipos[kPulses], pos_max[kTracks], codvec[kPulses], dn[kSubfr], sign[kSubfr];
  Word16 rr[kSubfr][kSubfr];
  QZ_BRV_AMREFR_amr_cor_h_x1(h, x, dn, 2, kTracks, kStep4);
  QZ_BRV_AMREFR_amr_set_sign12k2(dn, cn, sign, pos_max, kTracks, ipos, kStep4);
  QZ_BRV_AMREFR_amr_cor_h(h, sign, rr);
  QZ_BRV_AMREFR_amr_search_8i40_31bits(dn, rr, ipos, pos_max, codvec);
  QZ_BRV_AMREFR_amr_build_code_c8_31(codvec, sign, cod, h, y, indx);
}

Word16 QZ_BRV_AMREFR_amr_cbsearch(const Word16 x[], Word16 h[], Word16 T0, Word16 pitch_sharp,
                                  Word16 gain_pit, Word16 res2[], Word16 code[], Word16 y[],
                                  Word16* prm, Word16 mode, Word16 subNr) {
  if (mode != amrnb::MR102 && mode != amrnb::MR122) {
    Word16 sign;
    if (mode == amrnb::MR475 || mode == amrnb::MR515) {
      prm[0] = QZ_BRV_AMREFR_amr_code_2i40_9bits(subNr, x, h, T0, pitch_sharp, code, y, &sign);
    } else if (mode == amrnb::MR59) {
      prm[0] = QZ_BRV_AMREFR_amr_code_2i40_11bits(x, h, T0, pitch_sharp, code, y, &sign);
    } else if (mode == amrnb::MR67) {
      prm[0] = QZ_BRV_AMREFR_amr_code_3i40_14bits(x, h, T0, pitch_sharp, code, y, &sign);
    } else {
      prm[0] = QZ_BRV_AMREFR_amr_code_4i40_17bits(x, h, T0, pitch_sharp, code, y, &sign);
    }
    prm[1] = sign;
    return 2;
  }
  if (mode == amrnb::MR102) {
    const Word16 sharp = shl(pitch_sharp, 1);
    Sharpen(h, T0, sharp);
    QZ_BRV_AMREFR_amr_code_8i40_31bits(x, res2, h, code, y, prm);
    Sharpen(code, T0, sharp);
    return 7;
  }
  // MR122: sharpened by the quantised pitch gain of the subframe.
  const Word16 sharp = shl(gain_pit, 1);
  Sharpen(h, T0, sharp);
  QZ_BRV_AMREFR_amr_code_10i40_35bits(x, res2, h, code, y, prm);
  Sharpen(code, T0, sharp);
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
  return shr(gain, i);
}

Word16 QZ_BRV_AMREFR_amr_q_gain_code(Word16 mode, Word16 exp_gcode0, Word16 frac_gcode0, Word16 efr,
                                     Word16* gain, Word16* qua_ener_MR122, Word16* qua_ener) {
  const Word16* table = QZ_BRV_AMREFR_amr_qua_gain_code;
  Word16 gcode0 = extract_l(Pow2(exp_gcode0, frac_gcode0));
  // MR122 gains are in Q1 in AMR frames, in Q0 in EFR frames.
  const bool q1 = mode == amrnb::MR122 && efr == 0;
  const Word16 g_q0 = q1 ? shr(*gain, 1) : *gain;
  if (mode == amrnb::MR122) {
    gcode0 = shl(gcode0, 4);
  } else {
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
  *gain = q1 ? shl(g, 1) : g;
  *qua_ener_MR122 = p[1];
  *qua_ener = p[2];
  return index;
}

void QZ_BRV_AMREFR_amr_calc_filt_energies(Word16 mode, const Word16 xn[], const Word16 xn2[],
                                          const Word16 y1[], const Word16 Y2[],
                                          const Word16 g_coeff[], Word16 frac_coeff[],
                                          Word16 exp_coeff[], Word16* cod_gain_frac,
                                          Word16* cod_gain_exp) {
  frac_coeff[0] = g_coeff[0];
  exp_coeff[0] = g_coeff[1];
  frac_coeff[1] = negate(g_coeff[2]);
  exp_coeff[1] = add(g_coeff[3], 1);
  const bool zeroStart = mode == amrnb::MR795 || mode == amrnb::MR475;
  Word32 s1 = zeroStart ? 0 : 1, s2 = s1, s3 = s1;
  Word16 scaled_y2[kSubfr];
  for (int i = 0; i < kSubfr; i++) {
    scaled_y2[i] = shr(Y2[i], 3);
    s1 = L_mac(s1, scaled_y2[i], scaled_y2[i]);
    s2 = L_mac(s2, xn[i], scaled_y2[i]);
    s3 = L_mac(s3, y1[i], scaled_y2[i]);
  }
  Word16 exp = norm_l(s1);
  frac_coeff[2] = extract_h(L_shl(s1, exp));
  exp_coeff[2] = sub(-3, exp);
  exp = norm_l(s2);
  frac_coeff[3] = negate(extract_h(L_shl(s2, exp)));
  exp_coeff[3] = sub(7, exp);
  exp = norm_l(s3);
  frac_coeff[4] = extract_h(L_shl(s3, exp));
  exp_coeff[4] = sub(7, exp);
  if (zeroStart) {
    // The optimum codebook gain for the joint quantisers of MR475 and MR795.
    s1 = 0;
    for (int i = 0; i < kSubfr; i++) s1 = L_mac(s1, xn2[i], scaled_y2[i]);
    exp = norm_l(s1);
    const Word16 frac = extract_h(L_shl(s1, exp));
    exp = sub(6, exp);
    if (frac <= 0) {
      *cod_gain_frac = 0;
      *cod_gain_exp = 0;
    } else {
      *cod_gain_frac = div_s(shr(frac, 1), frac_coeff[2]);
      *cod_gain_exp = sub(sub(exp, exp_coeff[2]), 14);
    }
  }
}

Word16 QZ_BRV_AMREFR_amr_Qua_gain(Word16 mode, Word16 exp_gcode0, Word16 frac_gcode0,
                                  const Word16 frac_coeff[], const Word16 exp_coeff[],
                                  Word16 gp_limit, Word16* gain_pit, Word16* gain_cod,
                                  Word16* qua_ener_MR122, Word16* qua_ener) {
  const bool high = mode == amrnb::MR102 || mode == amrnb::MR74 || mode == amrnb::MR67;
  const Word16* table =
      high ? QZ_BRV_AMREFR_amr_table_gain_highrates : QZ_BRV_AMREFR_amr_table_gain_lowrates;
  const int table_len = high ? 128 : 64;
  const Word16 gcode0 = extract_l(Pow2(14, frac_gcode0));
  const Word16 exp_code = sub(exp_gcode0, 11);
  Word16 exp_max[5];
  exp_max[0] = sub(exp_coeff[0], 13);
  exp_max[1] = sub(exp_coeff[1], 14);
  exp_max[2] = add(exp_coeff[2], add(15, shl(exp_code, 1)));
  exp_max[3] = add(exp_coeff[3], exp_code);
  exp_max[4] = add(exp_coeff[4], add(1, exp_code));
  Word16 coeff[5], coeff_lo[5];
  QZ_BRV_AMREFR_amr_gain_coeff_scale(frac_coeff, exp_max, 5, coeff, coeff_lo);
  Word32 dist_min = kMax32;
  int index = 0;
  for (int i = 0; i < table_len; i++) {
    const Word16 g_pitch = table[4 * i];
    if (g_pitch > gp_limit) continue;
    const Word16 g_code = mult(table[4 * i + 1], gcode0);
    const Word16 g2_pitch = mult(g_pitch, g_pitch);
    const Word16 g2_code = mult(g_code, g_code);
    const Word16 g_pit_cod = mult(g_code, g_pitch);
    Word32 L_tmp = Mpy_32_16(coeff[0], coeff_lo[0], g2_pitch);
    L_tmp = L_add(L_tmp, Mpy_32_16(coeff[1], coeff_lo[1], g_pitch));
    L_tmp = L_add(L_tmp, Mpy_32_16(coeff[2], coeff_lo[2], g2_code));
    L_tmp = L_add(L_tmp, Mpy_32_16(coeff[3], coeff_lo[3], g_code));
    L_tmp = L_add(L_tmp, Mpy_32_16(coeff[4], coeff_lo[4], g_pit_cod));
    if (L_tmp < dist_min) {
      dist_min = L_tmp;
      index = i;
    }
  }
  const Word16* p = &table[4 * index];
  *gain_pit = p[0];
  *qua_ener_MR122 = p[2];
  *qua_ener = p[3];
  Word32 L_tmp = L_mult(p[1], gcode0);
  L_tmp = L_shr(L_tmp, sub(10, exp_gcode0));
  *gain_cod = extract_h(L_tmp);
  return static_cast<Word16>(index);
}
