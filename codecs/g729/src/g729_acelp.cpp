// The fixed-codebook search of G.729 Annex A: four signed pulses on the tracks 0..4 (track 3
// holding positions 3 + 5i and 4 + 5i), the signs taken from the target's backward
// filtering, the positions by the reduced depth-first search: for the last pulse on track 3
// and then on track 4, the best pair of (one of the two largest of track 2, any of the last
// track), then the best pair of tracks 0 and 1 with it.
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

// Offset in rr of the cross matrix of tracks x < y.
int cross(int x, int y) {
  static const int kOffsets[5][5] = {{-1, kRri0i1, kRri0i2, kRri0i3, kRri0i4},
                                     {-1, -1, kRri1i2, kRri1i3, kRri1i4},
                                     {-1, -1, -1, kRri2i3, kRri2i4},
                                     {-1, -1, -1, -1, -1},
                                     {-1, -1, -1, -1, -1}};
  return kOffsets[x][y];
}

// rr of positions p and q (the diagonal when equal).
inline Word16 rr_at(const Word16* rr, int p, int q) {
  const int tp = p % kStep > 3 ? 3 : p % kStep, tq = q % kStep > 3 ? 3 : q % kStep;
  if (p == q) return rr[kRri0i0 + kNbPos * (p % kStep) + p / kStep];
  if (tp < tq) return rr[cross(tp, q % kStep) + (p / kStep) * kNbPos + q / kStep];
  return rr[cross(tq, p % kStep) + (q / kStep) * kNbPos + p / kStep];
}

// One depth-first search: two candidates of the restricted track paired with the last
// track, then the outer and inner tracks with the pair.
// Track 3 stands for the last track (3 or 4) of the iteration.
struct Structure {
  int restricted, free, outer, inner;
};
const Structure kStructures[] = {{2, 3, 0, 1}, {3, 0, 1, 2}};

}  // namespace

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
  // whose later position is 39 - n.
  for (int d = 0; d < G729_L_SUBFR; ++d) {
    Word32 sum = 0;
    for (int n = 0; n + d < G729_L_SUBFR; ++n) {
      sum = L_mac(sum, h[n], h[n + d]);
      const int later = G729_L_SUBFR - 1 - n, earlier = later - d;
      const int tl = later % kStep, te = earlier % kStep;
      // Positions 3 + 5i and 4 + 5i share the last pulse's track and keep their own
      // diagonals; they never meet each other, nor a position of their own track.
      if (d == 0) {
        rr[kRri0i0 + kNbPos * tl + later / kStep] = extract_h(sum);
      } else if (tl != te && !(tl >= 3 && te >= 3)) {
        const int x = tl < te ? tl : te, y = tl < te ? te : tl;
        const int px = tl < te ? later : earlier, py = tl < te ? earlier : later;
        rr[cross(x, y) + (px / kStep) * kNbPos + py / kStep] = extract_h(sum);
      }
    }
  }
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
  // The cross correlations take the product of the two positions' signs.
  for (int x = 0; x < 3; ++x) {
    for (int y2 = x + 1; y2 < 5; ++y2) {
      Word16* p = rr + cross(x, y2);
      for (int ix = x; ix < G729_L_SUBFR; ix += kStep) {
        const Word16* psign = sign_dn[ix] < 0 ? sign_dn_inv : sign_dn;
        for (int iy = y2; iy < G729_L_SUBFR; iy += kStep, ++p) *p = mult(*p, psign[iy]);
      }
    }
  }

  Word16 psk = -1, alpk = 1;
  Word16 ip[4] = {0, 1, 2, 3};
  for (int track = 3; track < 5; ++track) {
    for (const Structure& sc : kStructures) {
      // The tracks: the restricted one (two candidates) with the free one, then outer and
      // inner; ip gets the pulses by track.
      const int tr = sc.restricted == 3 ? track : sc.restricted;
      const int tl = sc.free == 3 ? track : sc.free;
      const int to = sc.outer, ti = sc.inner;

      // Phase A.
      Word16 sq = -1, alp = 1, ps = 0;
      int ix = tr, iy = tl;
      int prev = -1;
      for (int n = 0; n < 2; ++n) {
        Word16 max = -1;
        int ir = tr;
        for (int j = tr; j < G729_L_SUBFR; j += kStep) {
          if (sub(dn[j], max) > 0 && j != prev) {
            max = dn[j];
            ir = j;
          }
        }
        prev = ir;
        const Word16 ps1 = dn[ir];
        const Word32 alp1 = L_mult(rr_at(rr, ir, ir), k1_4);
        for (int il = tl; il < G729_L_SUBFR; il += kStep) {
          const Word16 ps2 = add(ps1, dn[il]);
          Word32 alp2 = L_mac(alp1, rr_at(rr, ir, il), k1_2);
          alp2 = L_mac(alp2, rr_at(rr, il, il), k1_4);
          const Word16 sq2 = mult(ps2, ps2);
          const Word16 alp_16 = round_h(alp2);
          if (L_msu(L_mult(alp, sq2), sq, alp_16) > 0) {
            sq = sq2;
            ps = ps2;
            alp = alp_16;
            ix = ir;
            iy = il;
          }
        }
      }
      const int ir = ix, il = iy;

      // Phase B.
      const Word16 ps0 = ps;
      const Word32 alp0 = L_mult(alp, k1_4);
      sq = -1;
      alp = 1;
      Word16 tmp_vect[kNbPos];
      for (int ii = ti, c = 0; ii < G729_L_SUBFR; ii += kStep, ++c) {
        Word32 s = L_mult(rr_at(rr, ir, ii), k1_4);
        s = L_mac(s, rr_at(rr, ii, il), k1_4);
        s = L_mac(s, rr_at(rr, ii, ii), k1_8);
        tmp_vect[c] = round_h(s);
      }
      for (int io = to; io < G729_L_SUBFR; io += kStep) {
        const Word16 ps1 = add(ps0, dn[io]);
        Word32 alp1 = L_mac(alp0, rr_at(rr, ir, io), k1_8);
        alp1 = L_mac(alp1, rr_at(rr, io, il), k1_8);
        alp1 = L_mac(alp1, rr_at(rr, io, io), k1_16);
        for (int ii = ti, c = 0; ii < G729_L_SUBFR; ii += kStep, ++c) {
          const Word16 ps2 = add(ps1, dn[ii]);
          Word32 alp2 = L_mac(alp1, rr_at(rr, io, ii), k1_8);
          alp2 = L_mac(alp2, tmp_vect[c], k1_2);
          const Word16 sq2 = mult(ps2, ps2);
          const Word16 alp_16 = round_h(alp2);
          if (L_msu(L_mult(alp, sq2), sq, alp_16) > 0) {
            sq = sq2;
            alp = alp_16;
            ix = io;
            iy = ii;
          }
        }
      }

      if (L_msu(L_mult(alpk, sq), psk, alp) > 0) {
        psk = sq;
        alpk = alp;
        ip[sc.restricted] = static_cast<Word16>(ir);
        ip[sc.free] = static_cast<Word16>(il);
        ip[to] = static_cast<Word16>(ix);
        ip[ti] = static_cast<Word16>(iy);
      }
    }
  }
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
