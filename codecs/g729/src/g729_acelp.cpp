// The fixed-codebook search of G.729 Annex A: four signed pulses on the tracks 0..4 (the last
// pulse on positions 3 + 5i or 4 + 5i), the signs taken from the target's backward filtering,
// the positions by the reduced depth-first search. For the last pulse on 3 + 5i and then on
// 4 + 5i, two orders: one of the two largest of track 2 with any of the last track, then the
// best pair of tracks 0 and 1 with them; and one of the two largest of the last track with any
// of track 0, then the best pair of tracks 1 and 2.
#include "g729_dot.h"
#include "g729_encoder.h"

using namespace g729ab_op;

namespace {

constexpr int kNbPos = 8;   // positions per track
constexpr int kStep = 5;    // track spacing
constexpr int kMsize = 64;  // kNbPos x kNbPos
constexpr Word16 k1_2 = 16384, k1_4 = 8192, k1_8 = 4096, k1_16 = 2048;

// Layout of the correlation matrix rr: the five diagonals (8 each), then the cross
// matrices of track pairs, rr_xy[a * 8 + b] for positions 5a + x and 5b + y.
enum {
  kRri0i0 = 0,
  kRri1i1 = kRri0i0 + kNbPos,
  kRri2i2 = kRri1i1 + kNbPos,
  kRri3i3 = kRri2i2 + kNbPos,
  kRri4i4 = kRri3i3 + kNbPos,
  kRri0i1 = kRri4i4 + kNbPos,
  kRri0i2 = kRri0i1 + kMsize,
  kRri0i3 = kRri0i2 + kMsize,
  kRri0i4 = kRri0i3 + kMsize,
  kRri1i2 = kRri0i4 + kMsize,
  kRri1i3 = kRri1i2 + kMsize,
  kRri1i4 = kRri1i3 + kMsize,
  kRri2i3 = kRri1i4 + kMsize,
  kRri2i4 = kRri2i3 + kMsize,
  kDimRr = kRri2i4 + kMsize
};

// Offset in rr of the cross matrix of tracks x < y (y may be 3 or 4).
constexpr int kCross[3][5] = {{-1, kRri0i1, kRri0i2, kRri0i3, kRri0i4},
                              {-1, -1, kRri1i2, kRri1i3, kRri1i4},
                              {-1, -1, -1, kRri2i3, kRri2i4}};

// Index in rr of the correlation of positions p and q: the diagonal when equal, else the
// cross matrix of their tracks; kDimRr for pairs that have no entry (two positions of one
// track, or one on 3 + 5i and one on 4 + 5i).
struct RrIndex {
  int16_t at[G729_L_SUBFR][G729_L_SUBFR];
  constexpr RrIndex() : at() {
    for (int p = 0; p < G729_L_SUBFR; ++p) {
      for (int q = 0; q < G729_L_SUBFR; ++q) {
        const int tp = p % kStep, tq = q % kStep;
        int v = kDimRr;
        if (p == q) {
          v = kRri0i0 + kNbPos * tp + p / kStep;
        } else if (tp != tq && !(tp >= 3 && tq >= 3)) {
          v = tp < tq ? kCross[tp][tq] + (p / kStep) * kNbPos + q / kStep
                      : kCross[tq][tp] + (q / kStep) * kNbPos + p / kStep;
        }
        at[p][q] = static_cast<int16_t>(v);
      }
    }
  }
};
constexpr RrIndex kRr{};

// One depth-first search: two candidates of the restricted track paired with the last
// track, then the outer and inner tracks with the pair.
// Track 3 stands for the last track (3 or 4) of the iteration.
struct Structure {
  int restricted, free, outer, inner;
};
const Structure kStructures[] = {{2, 3, 0, 1}, {3, 0, 1, 2}};

// The arithmetic of the search: the standard's operators, or plain integers where no sum can
// leave its range (the results are then the same).
struct BasicOps {
  static Word16 add16(Word16 a, Word16 b) { return add(a, b); }
  static Word32 mul(Word16 a, Word16 b) { return L_mult(a, b); }
  static Word32 mac(Word32 acc, Word16 a, Word16 b) { return L_mac(acc, a, b); }
  static Word16 sq(Word16 a) { return mult(a, a); }
  static Word16 rnd(Word32 x) { return round_h(x); }
};
struct PlainOps {
  static Word16 add16(Word16 a, Word16 b) { return static_cast<Word16>(a + b); }
  static Word32 mul(Word16 a, Word16 b) { return 2 * (static_cast<int32_t>(a) * b); }
  static Word32 mac(Word32 acc, Word16 a, Word16 b) {
    return acc + 2 * (static_cast<int32_t>(a) * b);
  }
  static Word16 sq(Word16 a) { return static_cast<Word16>((static_cast<int32_t>(a) * a) >> 15); }
  static Word16 rnd(Word32 x) { return static_cast<Word16>((x + 0x8000) >> 16); }
};

// sq2 / alp2 > sq / alp, as the standard decides it (the sign of alp sq2 - sq alp2, which its
// saturating subtraction keeps).
inline bool better(Word16 sq2, Word16 alp2, Word16 sq, Word16 alp) {
  return static_cast<int64_t>(alp) * sq2 - static_cast<int64_t>(sq) * alp2 > 0;
}

// The position search on dn (magnitudes, below 8192 each) and the signed rr: ip gets the
// pulse of each track (index 3 the last track's, on 3 + 5i or 4 + 5i).
template <class Ops>
void search(const Word16* dn, const Word16* rr, Word16* ip) {
  Word16 psk = -1, alpk = 1;
  ip[0] = 0, ip[1] = 1, ip[2] = 2, ip[3] = 3;
  for (int track = 3; track < 5; ++track) {
    for (const Structure& sc : kStructures) {
      // The tracks: the restricted one (two candidates) with the free one, then outer and
      // inner; ip gets the pulses by track.
      const int tr = sc.restricted == 3 ? track : sc.restricted;
      const int tl = sc.free == 3 ? track : sc.free;
      const int to = sc.outer, ti = sc.inner;

      // Phase A: of the two largest dn of the restricted track, each with every position of
      // the free track.
      Word16 sq = -1, alp = 1, ps = 0;
      int ix = tr, iy = tl;
      int prev = -1;
      for (int n = 0; n < 2; ++n) {
        Word16 max = -1;
        int ir = tr;
        for (int j = tr; j < G729_L_SUBFR; j += kStep) {
          if (dn[j] > max && j != prev) {
            max = dn[j];
            ir = j;
          }
        }
        prev = ir;
        const int16_t* row = kRr.at[ir];
        const Word16 ps1 = dn[ir];
        const Word32 alp1 = Ops::mul(rr[row[ir]], k1_4);
        for (int il = tl; il < G729_L_SUBFR; il += kStep) {
          const Word16 ps2 = Ops::add16(ps1, dn[il]);
          Word32 alp2 = Ops::mac(alp1, rr[row[il]], k1_2);
          alp2 = Ops::mac(alp2, rr[kRr.at[il][il]], k1_4);
          const Word16 sq2 = Ops::sq(ps2);
          const Word16 alp_16 = Ops::rnd(alp2);
          if (better(sq2, alp_16, sq, alp)) {
            sq = sq2;
            ps = ps2;
            alp = alp_16;
            ix = ir;
            iy = il;
          }
        }
      }
      const int ir = ix, il = iy;
      const int16_t* row_r = kRr.at[ir];
      const int16_t* row_l = kRr.at[il];

      // Phase B: the outer and inner tracks with the pair.
      const Word16 ps0 = ps;
      const Word32 alp0 = Ops::mul(alp, k1_4);
      sq = -1;
      alp = 1;
      Word16 tmp_vect[kNbPos];
      for (int ii = ti, c = 0; ii < G729_L_SUBFR; ii += kStep, ++c) {
        Word32 s = Ops::mul(rr[row_r[ii]], k1_4);
        s = Ops::mac(s, rr[row_l[ii]], k1_4);
        s = Ops::mac(s, rr[kRr.at[ii][ii]], k1_8);
        tmp_vect[c] = Ops::rnd(s);
      }
      for (int io = to; io < G729_L_SUBFR; io += kStep) {
        const int16_t* row_o = kRr.at[io];
        const Word16 ps1 = Ops::add16(ps0, dn[io]);
        Word32 alp1 = Ops::mac(alp0, rr[row_r[io]], k1_8);
        alp1 = Ops::mac(alp1, rr[row_l[io]], k1_8);
        alp1 = Ops::mac(alp1, rr[row_o[io]], k1_16);
        for (int ii = ti, c = 0; ii < G729_L_SUBFR; ii += kStep, ++c) {
          const Word16 ps2 = Ops::add16(ps1, dn[ii]);
          Word32 alp2 = Ops::mac(alp1, rr[row_o[ii]], k1_8);
          alp2 = Ops::mac(alp2, tmp_vect[c], k1_2);
          const Word16 sq2 = Ops::sq(ps2);
          const Word16 alp_16 = Ops::rnd(alp2);
          if (better(sq2, alp_16, sq, alp)) {
            sq = sq2;
            alp = alp_16;
            ix = io;
            iy = ii;
          }
        }
      }

      if (better(sq, alp, psk, alpk)) {
        psk = sq;
        alpk = alp;
        ip[sc.restricted] = static_cast<Word16>(ir);
        ip[sc.free] = static_cast<Word16>(il);
        ip[to] = static_cast<Word16>(ix);
        ip[ti] = static_cast<Word16>(iy);
      }
    }
  }
}

}  // namespace

void G729_acelp_search(const Word16* dn, const Word16* rr, Word16* ip, bool plain) {
  if (plain) {
    search<PlainOps>(dn, rr, ip);
  } else {
    search<BasicOps>(dn, rr, ip);
  }
}

extern "C" {

// rr of the positions' impulse responses: phi(p, q) = sum over n of h[n] h[n + |p - q|] for
// n up to 39 - max(p, q), each the high half of the standard's running sum along its
// diagonal. h is first scaled to use the 16 bits.
void QZ_BRV_G729AB_Cor_h(const Word16* H, Word16* rr) {
  Word16 h[G729_L_SUBFR];
  Word32 cor = energy_chain(0, H, G729_L_SUBFR);
  if (sub(extract_h(cor), 32000) > 0) {
    for (int i = 0; i < G729_L_SUBFR; ++i) h[i] = shr(H[i], 1);
  } else {
    Word16 k = shr(norm_l(cor), 1);
    for (int i = 0; i < G729_L_SUBFR; ++i) h[i] = shl(H[i], k);
  }
  // For each distance d, the running sum over n: after n + 1 terms it is phi of the pair
  // whose later position is 39 - n. Pairs without an entry go to a spare word.
  Word16 out[kDimRr + 1];
  int64_t energy = 0;
  for (int i = 0; i < G729_L_SUBFR; ++i) energy += 2 * (static_cast<int32_t>(h[i]) * h[i]);
  if (energy <= zev_bop::kMax32) {
    // |2 sum h[n] h[n + d]| <= sum h[n]^2 + sum h[n + d]^2 <= 2 sum h^2 for every partial
    // sum: plain 32-bit sums are exact.
    for (int d = 0; d < G729_L_SUBFR; ++d) {
      int32_t sum = 0;
      for (int n = 0; n + d < G729_L_SUBFR; ++n) {
        sum += 2 * (static_cast<int32_t>(h[n]) * h[n + d]);
        const int later = G729_L_SUBFR - 1 - n;
        out[kRr.at[later][later - d]] = extract_h(sum);
      }
    }
  } else {
    for (int d = 0; d < G729_L_SUBFR; ++d) {
      Word32 sum = 0;
      for (int n = 0; n + d < G729_L_SUBFR; ++n) {
        sum = L_mac(sum, h[n], h[n + d]);
        const int later = G729_L_SUBFR - 1 - n;
        out[kRr.at[later][later - d]] = extract_h(sum);
      }
    }
  }
  Copy(out, rr, kDimRr);
}

Word16 QZ_BRV_G729AB_D4i40_17_fast(Word16* dn, Word16* rr, const Word16* h, Word16* cod, Word16* y,
                                   Word16* sign) {
  // The sign of each position follows dn; dn becomes its magnitude.
  Word16 sign_dn[G729_L_SUBFR], sign_dn_inv[G729_L_SUBFR];
  for (int i = 0; i < G729_L_SUBFR; ++i) {
    if (dn[i] >= 0) {
      sign_dn[i] = zev_bop::kMax16;
      sign_dn_inv[i] = zev_bop::kMin16;
    } else {
      sign_dn[i] = zev_bop::kMin16;
      sign_dn_inv[i] = zev_bop::kMax16;
      dn[i] = negate(dn[i]);
    }
  }
  // The cross correlations take the product of the two positions' signs (mult by 32767 or
  // -32768, one row of 8 at a time).
  for (int x = 0; x < 3; ++x) {
    for (int y2 = x + 1; y2 < 5; ++y2) {
      Word16 col_sign[kNbPos], col_sign_inv[kNbPos];
      for (int k = 0; k < kNbPos; ++k) {
        col_sign[k] = sign_dn[y2 + kStep * k];
        col_sign_inv[k] = sign_dn_inv[y2 + kStep * k];
      }
      Word16* p = rr + kCross[x][y2];
      for (int ix = x; ix < G729_L_SUBFR; ix += kStep, p += kNbPos) {
        const Word16* psign = sign_dn[ix] < 0 ? col_sign_inv : col_sign;
        for (int k = 0; k < kNbPos; ++k) {
          const int32_t v = (static_cast<int32_t>(p[k]) * psign[k]) >> 15;
          p[k] = static_cast<Word16>(v > zev_bop::kMax16 ? zev_bop::kMax16 : v);  // mult
        }
      }
    }
  }

  // With every |rr| below 32767 no sum of the search can saturate (the largest, alp2 of
  // phase B, stays below 65536 max|rr| + 32768), nor a sum of four dn below 8192: the search
  // then runs on plain integers.
  Word16 ip[4];
  G729_acelp_search(dn, rr, ip,
                    abs_max(rr, kDimRr) < zev_bop::kMax16 && abs_max(dn, G729_L_SUBFR) < 8192);
  const Word16 ip0 = ip[0], ip1 = ip[1], ip2 = ip[2], ip3 = ip[3];

  // The code vector (Q13) and its filtered form.
  const Word16 s0 = sign_dn[ip0], s1 = sign_dn[ip1], s2 = sign_dn[ip2], s3 = sign_dn[ip3];
  Set_zero(cod, G729_L_SUBFR);
  cod[ip0] = shr(s0, 2);
  cod[ip1] = shr(s1, 2);
  cod[ip2] = add(cod[ip2], shr(s2, 2));
  cod[ip3] = add(cod[ip3], shr(s3, 2));
  Set_zero(y, G729_L_SUBFR);
  const Word16 ips[4] = {ip0, ip1, ip2, ip3};
  const Word16 sgs[4] = {s0, s1, s2, s3};
  for (int k = 0; k < 4; ++k) {
    for (int i = ips[k], j = 0; i < G729_L_SUBFR; ++i, ++j)
      y[i] = (sgs[k] > 0) ? add(y[i], h[j]) : sub(y[i], h[j]);
  }

  // The 4 sign bits and the 13-bit position index.
  Word16 i = 0;
  if (s0 > 0) i = add(i, 1);
  if (s1 > 0) i = add(i, 2);
  if (s2 > 0) i = add(i, 4);
  if (s3 > 0) i = add(i, 8);
  *sign = i;
  const Word16 q0 = mult(ip0, 6554), q1 = mult(ip1, 6554), q2 = mult(ip2, 6554);
  i = mult(ip3, 6554);
  Word16 j = add(i, shl(i, 2));
  j = sub(ip3, add(j, 3));  // 0 on positions 3 + 5i, 1 on 4 + 5i
  const Word16 q3 = add(shl(i, 1), j);
  i = add(q0, shl(q1, 3));
  i = add(i, shl(q2, 6));
  return add(i, shl(q3, 9));
}

// The fixed codebook with the pitch sharpening folded into h (and the code vector after).
Word16 QZ_BRV_G729AB_ACELP_Code_A(const Word16* x, Word16* h, Word16 t0, Word16 pitch_sharp,
                                  Word16* code, Word16* y, Word16* sign) {
  const Word16 sharp = shl(pitch_sharp, 1);
  if (sub(t0, G729_L_SUBFR) < 0) {
    for (int i = t0; i < G729_L_SUBFR; ++i) h[i] = add(h[i], mult(h[i - t0], sharp));
  }
  Word16 rr[kDimRr];
  QZ_BRV_G729AB_Cor_h(h, rr);
  Word16 dn[G729_L_SUBFR];
  QZ_BRV_G729AB_Cor_h_X(h, x, dn);
  const Word16 index = QZ_BRV_G729AB_D4i40_17_fast(dn, rr, h, code, y, sign);
  if (sub(t0, G729_L_SUBFR) < 0) {
    for (int i = t0; i < G729_L_SUBFR; ++i) code[i] = add(code[i], mult(code[i - t0], sharp));
  }
  return index;
}

}  // extern "C"
