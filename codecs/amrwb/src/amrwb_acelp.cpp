// Algebraic codebook search of the wideband encoder: the backward-filtered target, the pulse
// signs, the exhaustive search of the 12-bit codebook and the depth-first search, pulse pair by
// pulse pair, of the 20- to 88-bit codebooks. Candidates are compared by cross-multiplication
// (ps^2 x alpk against psk x alp); the first of equal candidates stays. Sums run plainly where
// the magnitudes of their terms exclude saturation, and through the saturating operators
// otherwise, so that both give the same values.
#include <algorithm>
#include <cstdlib>
#include <cstdint>
#include <cstring>

#include "amrwb_dsp.h"
#include "amrwb_enc_search.h"
#include "amrwb_op.h"

using namespace amrwb;

namespace {

constexpr int kSubfr = 64;
constexpr int kTracks = 4;
constexpr int kPos = 16;  // positions per track of the 4-track codebooks
constexpr int kPreselect = 8;
constexpr int kMaxPulses = 24;

// Track order of each iteration of the depth-first search.
constexpr int16_t kTipos[36] = {0, 1, 2, 3, 1, 2, 3, 0, 2, 3, 0, 1, 3, 0, 1, 2, 0, 1,
                                2, 3, 1, 2, 3, 0, 2, 3, 0, 1, 3, 0, 1, 2, 0, 1, 2, 3};

inline Word16 Rnd(Word32 x) { return extract_h(L_add(x, 0x8000)); }

// add() in a form that vectorises.
inline Word16 Sat16(int32_t x) {
  return static_cast<Word16>(std::clamp<int32_t>(x, -32768, 32767));
}

// mult() in a form that vectorises: only -32768 x -32768 leaves 16 bits.
inline Word16 Mult16(Word16 a, Word16 b) {
  return static_cast<Word16>(std::min<int32_t>((static_cast<int32_t>(a) * b) >> 15, 32767));
}

inline Word32 Clamp32(int64_t x) {
  return static_cast<Word32>(std::clamp<int64_t>(x, INT32_MIN, INT32_MAX));
}

// The response buffer: 64 zeros, h (scaled), 64 zeros, -h. A pulse at p of sign s reads 64
// values from Response(s) - p.
struct ResponseBuf {
  Word16 buf[4 * kSubfr];
  const Word16* Pos() const { return buf + kSubfr; }
  const Word16* Neg() const { return buf + 3 * kSubfr; }
  const Word16* Pulse(const Word16* sign, int p) const { return (sign[p] < 0 ? Neg() : Pos()) - p; }

  void Set(const Word16* h, Word16 h_shift) {
    std::memset(buf, 0, sizeof buf);
    for (int i = 0; i < kSubfr; ++i) {
      buf[kSubfr + i] = shr(h[i], h_shift);
      buf[3 * kSubfr + i] = negate(buf[kSubfr + i]);
    }
  }
};

// Energy of h in the form that bounds every correlation of two of its stretches (Cauchy-
// Schwarz): running sums of h[n] h[n + d] L_mac terms from `start` stay below 2^31 when
// start + 2 x energy does.
bool CorrelationsFit(const Word16* h, int64_t start) {
  int64_t e = 0;
  for (int i = 0; i < kSubfr; ++i) e += static_cast<int32_t>(h[i]) * h[i];
  return start + 2 * e < kNoSaturation;
}

// run[k][d]: the running sum from 0x8000 of the L_mac terms h[n] h[n + d], n = 0..k, taken to
// its high word; the entry of two pulses at distance d whose later one is at m is
// run[63 - m][d]. The sums of all distances advance together, one term each per step.
struct DiagonalSums {
  Word16 run[kSubfr][kSubfr];

  void Set(const Word16* h) {
    if (CorrelationsFit(h, 0x8000)) {
      int32_t acc[kSubfr];
      std::fill(acc, acc + kSubfr, 0x8000);
      for (int n = 0; n < kSubfr - 1; ++n) {
        const int32_t hn = 2 * static_cast<int32_t>(h[n]);
        for (int d = 1; d < kSubfr - n; ++d) {
          acc[d] += hn * h[n + d];
          run[n][d] = static_cast<Word16>(acc[d] >> 16);
        }
      }
    } else {
      Word32 acc[kSubfr];
      std::fill(acc, acc + kSubfr, 0x8000);
      for (int n = 0; n < kSubfr - 1; ++n) {
        for (int d = 1; d < kSubfr - n; ++d) {
          acc[d] = L_mac(acc[d], h[n], h[n + d]);
          run[n][d] = extract_h(acc[d]);
        }
      }
    }
  }
  Word16 At(int p, int q) const {
    return p < q ? run[kSubfr - 1 - q][q - p] : run[kSubfr - 1 - p][p - q];
  }
};

// Signs of the pulses from the target correlation dn mixed (weight in Q12) with the residual
// cn; dn is made non-negative where the sign is. With dn2 given, the mix is kept there (and
// made non-negative too) as the preselection measure.
void SetSigns(Word16* dn, const Word16* cn, Word16 weight, Word16* sign, Word16* vec, Word16* dn2) {
  Word16 exp;
  Word32 s = QZ_BRV_AMRWB_Dot_product12(cn, cn, kSubfr, &exp);
  QZ_BRV_AMRWB_Isqrt_n(&s, &exp);
  const Word16 k_cn = Rnd(L_shl(s, add(exp, 5)));
  s = QZ_BRV_AMRWB_Dot_product12(dn, dn, kSubfr, &exp);
  QZ_BRV_AMRWB_Isqrt_n(&s, &exp);
  const Word16 k_dn = mult_r(weight, Rnd(L_shl(s, add(exp, 8))));
  for (int i = 0; i < kSubfr; ++i) {
    const Word16 mix = extract_h(L_shl(L_mac(L_mult(k_cn, cn[i]), k_dn, dn[i]), 8));
    if (mix >= 0) {
      sign[i] = 32767;
      vec[i] = -32768;
      if (dn2 != nullptr) dn2[i] = mix;
    } else {
      sign[i] = -32768;
      vec[i] = 32767;
      dn[i] = negate(dn[i]);
      if (dn2 != nullptr) dn2[i] = negate(mix);
    }
  }
}

// The search parameters of a codebook width.
struct Params {
  int pulses;
  Word16 weight;
  int iterations;
  int fixed;  // pulses placed in the first stage
  int16_t nbpos[10];
};

Params ParamsOf(int16_t nbbits, int16_t mode) {
  switch (nbbits) {
    case 20:
      return {4, 8192, 4, 0, {4, 8}};
    case 36:
      return {8, 4096, 4, 2, {4, 8, 8}};
    case 44:
      return {10, 4096, 4, 2, {4, 6, 8, 8}};
    case 52:
      return {12, 4096, 4, 4, {4, 6, 8, 8}};
    case 64:
      return {16, 3277, 3, 4, {4, 4, 6, 6, 8, 8}};
    case 72:
      return {18, 3072, 3, 4, {2, 3, 4, 5, 6, 7, 8}};
    default:  // 88
      return {24, 2048, mode < 8 ? 2 : 1, 4, {2, 2, 3, 4, 5, 6, 7, 8, 8, 8}};
  }
}

// vec += the responses of a pair of pulses, with the 16-bit saturation of each add.
void AddPair(Word16* vec, const ResponseBuf& r, const Word16* sign, int ix, int iy) {
  const Word16* p0 = r.Pulse(sign, ix);
  const Word16* p1 = r.Pulse(sign, iy);
  for (int i = 0; i < kSubfr; ++i) vec[i] = Sat16(vec[i] + Sat16(p0[i] + p1[i]));
}

// s = sum over j = p..63 of L_mac terms h[j - p] vec[j], from 0.
inline Word32 CorAt(const Word16* h, const Word16* vec, int p) {
  Word32 s = 0;
  for (int j = p; j < kSubfr; ++j) s = L_mac(s, h[j - p], vec[j]);
  return s;
}

// The same with plain sums over vec followed by 64 zeros: every correlation runs the full
// length.
inline Word32 CorAtPadded(const Word16* h, const Word16* padded, int p) {
  int32_t s = 0;
  for (int k = 0; k < kSubfr; ++k) s += static_cast<int32_t>(h[k]) * padded[p + k];
  return 2 * s;
}

void CorHVec(const Word16* h, const Word16* vec, int16_t track_x, int16_t track_y,
             const Word16* sign, const Word16 (*rrixix)[kPos], Word16* cor_x, Word16* cor_y) {
  Word32 sx[kPos], sy[kPos];
  if (2 * MaxAbs(vec, kSubfr) * TapSum(h, kSubfr, 1) < kNoSaturation) {
    Word16 padded[2 * kSubfr] = {};
    std::copy(vec, vec + kSubfr, padded);
    for (int m = 0; m < kPos; ++m) {
      sx[m] = CorAtPadded(h, padded, 4 * m + track_x);
      sy[m] = CorAtPadded(h, padded, 4 * m + track_y);
    }
  } else {
    for (int m = 0; m < kPos; ++m) {
      sx[m] = CorAt(h, vec, 4 * m + track_x);
      sy[m] = CorAt(h, vec, 4 * m + track_y);
    }
  }
  for (int m = 0; m < kPos; ++m) {
    const int px = 4 * m + track_x, py = 4 * m + track_y;
    cor_x[m] = add(mult(Rnd(L_shl(sx[m], 1)), sign[px]), rrixix[track_x][m]);
    cor_y[m] = add(mult(Rnd(L_shl(sy[m], 1)), sign[py]), rrixix[track_y][m]);
  }
}

}  // namespace

extern "C" {

void QZ_BRV_AMRWB_cor_h_x(const int16_t* h, const int16_t* x, int16_t* dn) {
  Word32 y32[kSubfr];
  Word32 mx[kTracks] = {0, 0, 0, 0};
  const bool plain = 2 * MaxAbs(x, kSubfr) * TapSum(h, kSubfr, 1) + 1 < kNoSaturation;
  Word16 padded[2 * kSubfr] = {};
  std::copy(x, x + kSubfr, padded);
  for (int i = 0; i < kSubfr; ++i) {
    Word32 s;
    if (plain) {
      s = CorAtPadded(h, padded, i) + 1;
    } else {
      s = 1;  // dn is never all zero
      for (int j = i; j < kSubfr; ++j) s = L_mac(s, x[j], h[j - i]);
    }
    y32[i] = s;
    mx[i & 3] = std::max(mx[i & 3], L_abs(s));
  }
  Word32 tot = 1;
  for (const Word32 m : mx) {
    const Word32 q = L_shr(m, 2);
    tot = L_add(tot, q);
    tot = L_add(tot, L_shr(q, 1));
  }
  const Word16 sh = sub(norm_l(tot), 4);
  for (int i = 0; i < kSubfr; ++i) dn[i] = Rnd(L_shl(y32[i], sh));
}

void QZ_BRV_AMRWB_ACELP_2t64_fx(void* /*st*/, int16_t* dn, const int16_t* cn, const int16_t* h,
                                int16_t* code, int16_t* y, int16_t* index) {
  constexpr int kPos2 = 32;
  Word16 sign[kSubfr], vec[kSubfr];
  SetSigns(dn, cn, 8192, sign, vec, nullptr);

  ResponseBuf r;
  r.Set(h, 0);
  const Word16* hh = r.Pos();

  // Half the energy of h[0..63 - p] for a pulse at p.
  Word16 rrixix[2][kPos2];
  Word32 cor = 0x10000;
  for (int i = 0; i < kPos2; ++i) {
    cor = L_mac(cor, hh[2 * i], hh[2 * i]);
    rrixix[1][kPos2 - 1 - i] = extract_h(cor);
    cor = L_mac(cor, hh[2 * i + 1], hh[2 * i + 1]);
    rrixix[0][kPos2 - 1 - i] = extract_h(cor);
  }
  for (auto& row : rrixix)
    for (Word16& v : row) v = shr(v, 1);

  DiagonalSums diag;
  diag.Set(hh);
  Word16 rrixiy[kPos2][kPos2];
  for (int m0 = 0; m0 < kPos2; ++m0) {
    const Word16* psign = sign[2 * m0] >= 0 ? sign : vec;
    for (int m1 = 0; m1 < kPos2; ++m1)
      rrixiy[m0][m1] = Mult16(diag.At(2 * m0, 2 * m1 + 1), psign[2 * m1 + 1]);
  }

  // Exhaustive search over the 32 x 32 pairs: the criterion terms of a row first, then the
  // comparisons in order. Neither product of a comparison saturates (sq and psk are never
  // -32768), and saturation keeps the sign of the difference.
  Word16 dn_odd[kPos2];
  for (int m1 = 0; m1 < kPos2; ++m1) dn_odd[m1] = dn[2 * m1 + 1];
  Word16 psk = -1, alpk = 1;
  int ix = 0, iy = 1;
  for (int m0 = 0; m0 < kPos2; ++m0) {
    const Word16 ps1 = dn[2 * m0];
    const Word16 alp1 = rrixix[0][m0];
    Word16 sq[kPos2], alp2[kPos2];
    for (int m1 = 0; m1 < kPos2; ++m1) {
      const int32_t ps2 = Sat16(ps1 + dn_odd[m1]);
      sq[m1] = Mult16(static_cast<Word16>(ps2), static_cast<Word16>(ps2));
      alp2[m1] = Sat16(alp1 + Sat16(rrixix[1][m1] + rrixiy[m0][m1]));
    }
    int pos = -1;
    for (int m1 = 0; m1 < kPos2; ++m1) {
      if (static_cast<int64_t>(alpk) * sq[m1] - static_cast<int64_t>(psk) * alp2[m1] > 0) {
        psk = sq[m1];
        alpk = alp2[m1];
        pos = 2 * m1 + 1;
      }
    }
    if (pos >= 0) {
      ix = 2 * m0;
      iy = pos;
    }
  }

  std::fill(code, code + kSubfr, 0);
  Word16 i0 = static_cast<Word16>(ix >> 1), i1 = static_cast<Word16>(iy >> 1);
  code[ix] = sign[ix] > 0 ? 512 : -512;
  if (sign[ix] <= 0) i0 = add(i0, kPos2);
  code[iy] = sign[iy] > 0 ? 512 : -512;
  if (sign[iy] <= 0) i1 = add(i1, kPos2);
  *index = add(shl(i0, 6), i1);
  const Word16* p0 = r.Pulse(sign, ix);
  const Word16* p1 = r.Pulse(sign, iy);
  for (int i = 0; i < kSubfr; ++i) y[i] = shr_r(add(p0[i], p1[i]), 3);
}

void QZ_BRV_AMRWB_cor_h_vec(const int16_t* h, const int16_t* vec, const int16_t* /*extra*/,
                            int16_t track_x, int16_t track_y, const int16_t* sign,
                            const int16_t (*rrixix)[16], int16_t* cor_x, int16_t* cor_y) {
  CorHVec(h, vec, track_x, track_y, sign, rrixix, cor_x, cor_y);
}

void QZ_BRV_AMRWB_cor_h_vec_1(const int16_t* h, const int16_t* vec, const int16_t* /*extra*/,
                              int16_t track_x, int16_t track_y, const int16_t* sign,
                              const int16_t (*rrixix)[16], int16_t* cor_x, int16_t* cor_y) {
  CorHVec(h, vec, track_x, track_y, sign, rrixix, cor_x, cor_y);
}

void QZ_BRV_AMRWB_search_ixiy(int16_t nb_pos_ix, int16_t track_x, int16_t track_y, int16_t* ps,
                              int16_t* alp, int16_t* ix, int16_t* iy, const int16_t* dn,
                              const int16_t* dn2, const int16_t* cor_x, const int16_t* cor_y,
                              const int16_t (*rrixiy)[256]) {
  const Word16 thres = sub(nb_pos_ix, kPreselect);
  const Word32 alp0 = L_add(L_deposit_h(*alp), 0x8000);
  // The energies need no saturation when the largest terms cannot reach it.
  const int64_t reach = std::abs(static_cast<int64_t>(alp0)) +
                        8192 * static_cast<int64_t>(MaxAbs(cor_x, kPos) + MaxAbs(cor_y, kPos)) +
                        16384 * int64_t{32768};
  const bool plain = reach <= INT32_MAX;
  Word16 dn_y[kPos];
  for (int my = 0; my < kPos; ++my) dn_y[my] = dn[4 * my + track_y];

  Word16 sqk = -1, alpk = 1;
  const Word16* rr = rrixiy[track_x];
  for (int mx = 0; mx < kPos; ++mx) {
    const int i = 4 * mx + track_x;
    if (sub(dn2[i], thres) >= 0) continue;  // not among the nb_pos_ix strongest
    const Word16 ps1 = add(*ps, dn[i]);
    const Word16* rrow = rr + kPos * mx;
    // Criterion terms of the 16 pairs: sq = ps2^2 and the energy a.
    Word16 sq[kPos], a[kPos];
    for (int my = 0; my < kPos; ++my) {
      const int32_t ps2 = Sat16(ps1 + dn_y[my]);
      sq[my] = Mult16(static_cast<Word16>(ps2), static_cast<Word16>(ps2));
    }
    if (plain) {
      const int32_t alp1 = alp0 + 8192 * cor_x[mx];
      for (int my = 0; my < kPos; ++my)
        a[my] = static_cast<Word16>((alp1 + 8192 * cor_y[my] + 16384 * rrow[my]) >> 16);
    } else {
      const int64_t alp1 = Clamp32(alp0 + 8192 * static_cast<int64_t>(cor_x[mx]));
      for (int my = 0; my < kPos; ++my) {
        const int64_t a1 = Clamp32(alp1 + 8192 * static_cast<int64_t>(cor_y[my]));
        a[my] = extract_h(Clamp32(a1 + 16384 * static_cast<int64_t>(rrow[my])));
      }
    }
    int pos = -1;
    for (int my = 0; my < kPos; ++my) {
      // L_msu(L_mult(alpk, sq), sqk, a) > 0: neither product saturates (sq and sqk are
      // never -32768), and saturation keeps the sign of the difference.
      if (static_cast<int64_t>(alpk) * sq[my] - static_cast<int64_t>(sqk) * a[my] > 0) {
        sqk = sq[my];
        alpk = a[my];
        pos = my;
      }
    }
    if (pos >= 0) {
      *ix = static_cast<int16_t>(i);
      *iy = static_cast<int16_t>(4 * pos + track_y);
    }
  }
  *ps = add(*ps, add(dn[*ix], dn[*iy]));
  *alp = alpk;
}

void QZ_BRV_AMRWB_ACELP_4t64_fx(void* /*st*/, int16_t* dn, const int16_t* cn, const int16_t* h,
                                int16_t* code, int16_t* y, int16_t nbbits, int16_t mode,
                                int16_t* index) {
  const Params prm = ParamsOf(nbbits, mode);
  Word16 sign[kSubfr], vec[kSubfr], dn2[kSubfr];
  SetSigns(dn, cn, prm.weight, sign, vec, dn2);

  // Preselection: the eight strongest positions of each track get -8..-1 in dn2.
  int16_t pos_max[kTracks];
  for (int t = 0; t < kTracks; ++t) {
    for (int k = 0; k < kPreselect; ++k) {
      Word16 best = -1;
      int pos = t;
      for (int i = t; i < kSubfr; i += 4) {
        if (dn2[i] > best) {
          best = dn2[i];
          pos = i;
        }
      }
      dn2[pos] = static_cast<Word16>(k - kPreselect);
      if (k == 0) pos_max[t] = static_cast<int16_t>(pos);
    }
  }

  // Halve the response when its energy could overflow the sums of many pulses.
  Word32 energy = 0;
  for (int i = 0; i < kSubfr; ++i) energy = L_mac(energy, h[i], h[i]);
  const Word16 h_shift = prm.pulses >= 12 && extract_h(energy) > 1024 ? 1 : 0;
  ResponseBuf r;
  r.Set(h, h_shift);
  const Word16* hh = r.Pos();

  Word16 rrixix[kTracks][kPos];
  Word32 cor = 0x8000;
  for (int i = 0; i < kPos; ++i) {
    for (int t = kTracks - 1; t >= 0; --t) {
      const Word16 v = hh[4 * i + 3 - t];
      cor = L_mac(cor, v, v);
      rrixix[t][kPos - 1 - i] = extract_h(cor);
    }
  }

  DiagonalSums diag;
  diag.Set(hh);
  Word16 rrixiy[kTracks][kPos * kPos];
  for (int t = 0; t < kTracks; ++t) {
    const int u = (t + 1) % kTracks;
    for (int mx = 0; mx < kPos; ++mx) {
      const int px = 4 * mx + t;
      const Word16* psign = sign[px] >= 0 ? sign : vec;
      for (int my = 0; my < kPos; ++my) {
        const int py = 4 * my + u;
        rrixiy[t][16 * mx + my] = Mult16(diag.At(px, py), psign[py]);
      }
    }
  }

  // Depth-first search.
  Word16 psk = -1, alpk = 1;
  int16_t codvec[kMaxPulses], ind[kMaxPulses], ipos[kMaxPulses];
  for (int i = 0; i < prm.pulses; ++i) codvec[i] = static_cast<int16_t>(i);
  Word16 best[kSubfr];
  bool taken = false;
  for (int k = 0; k < prm.iterations; ++k) {
    for (int i = 0; i < prm.pulses; ++i) ipos[i] = kTipos[4 * k + i];
    Word16 ps, alp;
    int16_t ix, iy;
    if (prm.fixed == 0) {
      ps = 0;
      alp = 0;
      std::fill(vec, vec + kSubfr, 0);
      ix = ipos[0];  // no pair before the first stage: start at the tracks' first positions
      iy = ipos[1];
    } else if (prm.fixed == 2) {
      ix = ind[0] = pos_max[ipos[0]];
      iy = ind[1] = pos_max[ipos[1]];
      ps = add(dn[ix], dn[iy]);
      Word32 s = L_mult(rrixix[ipos[0]][ix >> 2], 4096);
      s = L_mac(s, rrixix[ipos[1]][iy >> 2], 4096);
      s = L_mac(s, rrixiy[ipos[0]][16 * (ix >> 2) + (iy >> 2)], 8192);
      alp = Rnd(s);
      const Word16* p0 = r.Pulse(sign, ix);
      const Word16* p1 = r.Pulse(sign, iy);
      for (int i = 0; i < kSubfr; ++i) vec[i] = Sat16(p0[i] + p1[i]);
      if (nbbits == 44) {
        ipos[8] = 0;
        ipos[9] = 1;
      }
    } else {
      for (int i = 0; i < 4; ++i) ind[i] = pos_max[ipos[i]];
      ix = ind[0];
      iy = ind[1];
      ps = add(add(add(dn[ind[0]], dn[ind[1]]), dn[ind[2]]), dn[ind[3]]);
      const Word16* p0 = r.Pulse(sign, ind[0]);
      const Word16* p1 = r.Pulse(sign, ind[1]);
      const Word16* p2 = r.Pulse(sign, ind[2]);
      const Word16* p3 = r.Pulse(sign, ind[3]);
      Word32 s = 0;
      for (int i = 0; i < kSubfr; ++i) {
        vec[i] = add(add(add(p0[i], p1[i]), p2[i]), p3[i]);
        s = L_mac(s, vec[i], vec[i]);
      }
      alp = Rnd(L_shr(s, 3));
      if (nbbits == 72) {
        ipos[16] = 0;
        ipos[17] = 1;
      }
    }

    Word16 cor_x[kPos], cor_y[kPos];
    for (int j = prm.fixed, st = 0; j < prm.pulses; j += 2, ++st) {
      const int16_t tx = ipos[j], ty = ipos[j + 1];
      if (ty == tx + 1)
        QZ_BRV_AMRWB_cor_h_vec_1(hh, vec, vec, tx, ty, sign, rrixix, cor_x, cor_y);
      else
        QZ_BRV_AMRWB_cor_h_vec(hh, vec, vec, tx, ty, sign, rrixix, cor_x, cor_y);
      QZ_BRV_AMRWB_search_ixiy(prm.nbpos[st], tx, ty, &ps, &alp, &ix, &iy, dn, dn2, cor_x, cor_y,
                               rrixiy);
      ind[j] = ix;
      ind[j + 1] = iy;
      AddPair(vec, r, sign, ix, iy);
    }

    const Word16 ps2 = mult(ps, ps);
    if (L_msu(L_mult(alpk, ps2), psk, alp) > 0) {
      psk = ps2;
      alpk = alp;
      std::copy(ind, ind + prm.pulses, codvec);
      std::copy(vec, vec + kSubfr, best);
      taken = true;
    }
  }
  if (!taken) {
    // No iteration passed its test: the filtered vector of the default pulse list.
    std::fill(best, best + kSubfr, 0);
    for (int k = 0; k < prm.pulses; ++k) {
      const Word16* p = r.Pulse(sign, codvec[k]);
      for (int i = 0; i < kSubfr; ++i) best[i] = add(best[i], p[i]);
    }
  }

  // Codevector, filtered codevector (Q12 to Q9) and each track's pulse list.
  for (int i = 0; i < kSubfr; ++i) y[i] = shr_r(best[i], 3);
  std::fill(code, code + kSubfr, 0);
  const Word16 amp = shr(512, h_shift);
  int16_t list[kTracks][6];
  int count[kTracks] = {0, 0, 0, 0};
  for (int k = 0; k < prm.pulses; ++k) {
    const int p = codvec[k];
    const int t = p & 3;
    int16_t m = static_cast<int16_t>(p >> 2);
    if (sign[p] > 0) {
      code[p] = add(code[p], amp);
    } else {
      code[p] = sub(code[p], amp);
      m = static_cast<int16_t>(m + kPos);
    }
    list[t][count[t]++] = m;
  }

  for (int t = 0; t < kTracks; ++t) {
    const int16_t* l = list[t];
    Word32 v;
    switch (nbbits) {
      case 20:
        index[t] = static_cast<int16_t>(QZ_BRV_AMRWB_quant_1p_N1(l[0], 4));
        break;
      case 36:
        index[t] = static_cast<int16_t>(QZ_BRV_AMRWB_quant_2p_2N1(l[0], l[1], 4));
        break;
      case 44:
        index[t] = static_cast<int16_t>(t < 2 ? QZ_BRV_AMRWB_quant_3p_3N1(l[0], l[1], l[2], 4)
                                              : QZ_BRV_AMRWB_quant_2p_2N1(l[0], l[1], 4));
        break;
      case 52:
        index[t] = static_cast<int16_t>(QZ_BRV_AMRWB_quant_3p_3N1(l[0], l[1], l[2], 4));
        break;
      case 64:
        v = QZ_BRV_AMRWB_quant_4p_4N(l, 4);
        index[t] = static_cast<int16_t>((v >> 14) & 3);
        index[t + 4] = static_cast<int16_t>(v & 0x3fff);
        break;
      case 72:
        if (t < 2) {
          v = QZ_BRV_AMRWB_quant_5p_5N(l, 4);
          index[t] = static_cast<int16_t>((v >> 10) & 0x3ff);
          index[t + 4] = static_cast<int16_t>(v & 0x3ff);
        } else {
          v = QZ_BRV_AMRWB_quant_4p_4N(l, 4);
          index[t] = static_cast<int16_t>((v >> 14) & 3);
          index[t + 4] = static_cast<int16_t>(v & 0x3fff);
        }
        break;
      default:
        v = QZ_BRV_AMRWB_quant_6p_6N_2(l, 4);
        index[t] = static_cast<int16_t>((v >> 11) & 0x7ff);
        index[t + 4] = static_cast<int16_t>(v & 0x7ff);
        break;
    }
  }
}

}  // extern "C"
