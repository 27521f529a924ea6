// Pulse index coding of the algebraic codebook: the coders and decoders of 1 to 6 signed
// pulses on one track, and the subframe decoders of the 2-track (mode 0) and 4-track
// codebooks.
//
// A pulse is x = m + 16 s: m its place on the track, s 1 for a negative pulse. Bit 4 is the
// sign in every width; a coder of width N codes the low N bits of m and, when it hands pulses
// to a coder of width N - 1, codes their bit N - 1 (the half of the track) itself.
#include <cassert>

#include "amrwb_dsp.h"
#include "amrwb_op.h"

namespace amrwb {
namespace {

constexpr Word16 kSign = 16;  // sign bit of a pulse value

Word32 Mask(Word16 bits) { return L_sub(L_shl(1, bits), 1); }

// Splits pulses by their half bit (bit n - 1) into A (lower half) and B (upper half), each
// in the given order. Returns the size of A.
int SplitHalves(const Word16* pos, int count, Word16 n, Word16* a, Word16* b) {
  const Word16 half = static_cast<Word16>(1 << (n - 1));
  int na = 0, nb = 0;
  for (int k = 0; k < count; ++k) {
    if ((pos[k] & half) == 0) {
      a[na++] = pos[k];
    } else {
      b[nb++] = pos[k];
    }
  }
  return na;
}

// The pair rule of three and four pulses: the first of (pos1, pos2), (pos1, pos3) and
// (pos2, pos3) that lies in one half, coded with width N - 1 in bits 0..2N-2 and its half bit in
// bit 2N - 1. *other receives the pulse of the three left out.
Word32 SameHalfPair(Word16 pos1, Word16 pos2, Word16 pos3, Word16 N, Word16* other) {
  const Word16 n_1 = sub(N, 1);
  const Word16 half = static_cast<Word16>(1 << n_1);
  Word16 pa = pos2, pb = pos3;
  *other = pos1;
  if (((pos1 ^ pos2) & half) == 0) {
    pa = pos1, pb = pos2, *other = pos3;
  } else if (((pos1 ^ pos3) & half) == 0) {
    pa = pos1, pb = pos3, *other = pos2;
  }
  const Word32 index = QZ_BRV_AMRWB_quant_2p_2N1(pa, pb, n_1);
  return L_add(index, L_shl(L_deposit_l(static_cast<Word16>(pa & half)), N));
}

}  // namespace
}  // namespace amrwb

using namespace amrwb;

extern "C" {

int32_t QZ_BRV_AMRWB_quant_1p_N1(int16_t pos, int16_t N) {
  Word32 index = L_deposit_l(static_cast<Word16>(pos & Mask(N)));
  if ((pos & kSign) != 0) index = L_add(index, L_shl(1, N));
  return index;
}

int32_t QZ_BRV_AMRWB_quant_2p_2N1(int16_t pos1, int16_t pos2, int16_t N) {
  const Word32 mask = Mask(N);
  const Word32 p1 = pos1 & mask, p2 = pos2 & mask;
  Word32 index;
  Word16 sign_of;  // the pulse whose sign goes to bit 2N
  if (((pos1 ^ pos2) & kSign) == 0) {
    // Same sign: the smaller position in the upper field.
    index = sub(pos1, pos2) <= 0 ? L_add(L_shl(p1, N), p2) : L_add(L_shl(p2, N), p1);
    sign_of = pos1;
  } else if (p1 <= p2) {
    // Opposite signs: the larger position in the upper field carries the sign; on equal
    // positions that is the second pulse.
    index = L_add(L_shl(p2, N), p1);
    sign_of = pos2;
  } else {
    index = L_add(L_shl(p1, N), p2);
    sign_of = pos1;
  }
  if ((sign_of & kSign) != 0) index = L_add(index, L_shl(1, shl(N, 1)));
  return index;
}

int32_t QZ_BRV_AMRWB_quant_3p_3N1(int16_t pos1, int16_t pos2, int16_t pos3, int16_t N) {
  Word16 single;
  const Word32 index = SameHalfPair(pos1, pos2, pos3, N, &single);
  return L_add(index, L_shl(QZ_BRV_AMRWB_quant_1p_N1(single, N), shl(N, 1)));
}

int32_t QZ_BRV_AMRWB_quant_4p_4N1(int16_t pos1, int16_t pos2, int16_t pos3, int16_t pos4,
                                  int16_t N) {
  Word16 first_of_other;
  const Word32 index = SameHalfPair(pos1, pos2, pos3, N, &first_of_other);
  return L_add(index, L_shl(QZ_BRV_AMRWB_quant_2p_2N1(first_of_other, pos4, N), shl(N, 1)));
}

int32_t QZ_BRV_AMRWB_quant_4p_4N(const int16_t* pos, int16_t N) {
  const Word16 n_1 = sub(N, 1);
  Word16 a[4], b[4];
  const int na = SplitHalves(pos, 4, N, a, b);
  Word32 index = 0;
  switch (na) {
    case 0:
      index = L_shl(1, sub(shl(N, 2), 3));
      index = L_add(index, QZ_BRV_AMRWB_quant_4p_4N1(b[0], b[1], b[2], b[3], n_1));
      break;
    case 1:
      index = L_shl(QZ_BRV_AMRWB_quant_1p_N1(a[0], n_1), add(i_mult(3, n_1), 1));
      index = L_add(index, QZ_BRV_AMRWB_quant_3p_3N1(b[0], b[1], b[2], n_1));
      break;
    case 2:
      index = L_shl(QZ_BRV_AMRWB_quant_2p_2N1(a[0], a[1], n_1), add(shl(n_1, 1), 1));
      index = L_add(index, QZ_BRV_AMRWB_quant_2p_2N1(b[0], b[1], n_1));
      break;
    case 3:
      index = L_shl(QZ_BRV_AMRWB_quant_3p_3N1(a[0], a[1], a[2], n_1), N);
      index = L_add(index, QZ_BRV_AMRWB_quant_1p_N1(b[0], n_1));
      break;
    default:
      index = QZ_BRV_AMRWB_quant_4p_4N1(a[0], a[1], a[2], a[3], n_1);
      break;
  }
  return L_add(index, L_shl(L_deposit_l(static_cast<Word16>(na & 3)), sub(shl(N, 2), 2)));
}

int32_t QZ_BRV_AMRWB_quant_5p_5N(const int16_t* pos, int16_t N) {
  const Word16 n_1 = sub(N, 1);
  const Word16 n2 = add(shl(N, 1), 1);  // shift of the three-pulse field
  Word16 a[5], b[5];
  const int na = SplitHalves(pos, 5, N, a, b);
  Word32 index = 0;
  if (na <= 2) {
    // B is the fuller half.
    index = L_shl(1, sub(i_mult(5, N), 1));
    index = L_add(index, L_shl(QZ_BRV_AMRWB_quant_3p_3N1(b[0], b[1], b[2], n_1), n2));
  } else {
    index = L_shl(QZ_BRV_AMRWB_quant_3p_3N1(a[0], a[1], a[2], n_1), n2);
  }
  Word16 p, q;  // the other two pulses, coded with the full width
  switch (na) {
    case 0:
      p = b[3], q = b[4];
      break;
    case 1:
      p = b[3], q = a[0];
      break;
    case 2:
      p = a[0], q = a[1];
      break;
    case 3:
      p = b[0], q = b[1];
      break;
    case 4:
      p = a[3], q = b[0];
      break;
    default:
      p = a[3], q = a[4];
      break;
  }
  return L_add(index, QZ_BRV_AMRWB_quant_2p_2N1(p, q, N));
}

int32_t QZ_BRV_AMRWB_quant_6p_6N_2(const int16_t* pos, int16_t N) {
  // The only caller codes tracks of 16 positions; the layout below is fixed for N = 4.
  assert(N == 4);
  (void)N;
  constexpr Word16 kN = 4, kN1 = 3;
  Word16 a[6], b[6];
  const int na = SplitHalves(pos, 6, kN, a, b);
  Word32 index = 0;
  Word16 selector = 0;
  switch (na) {
    case 0:
    case 1:
      selector = static_cast<Word16>(na);
      index = L_shl(1, 19);  // half flag: the five pulses lie in the upper half
      index = L_add(index, L_shl(QZ_BRV_AMRWB_quant_5p_5N(b, kN1), kN));
      index = L_add(index, QZ_BRV_AMRWB_quant_1p_N1(na == 0 ? b[5] : a[0], kN1));
      break;
    case 2:
      selector = 2;
      index = L_shl(1, 19);
      index = L_add(index, L_shl(QZ_BRV_AMRWB_quant_4p_4N(b, kN1), 7));
      index = L_add(index, QZ_BRV_AMRWB_quant_2p_2N1(a[0], a[1], kN1));
      break;
    case 3:
      selector = 3;
      index = L_shl(QZ_BRV_AMRWB_quant_3p_3N1(a[0], a[1], a[2], kN1), 10);
      index = L_add(index, QZ_BRV_AMRWB_quant_3p_3N1(b[0], b[1], b[2], kN1));
      break;
    case 4:
      selector = 2;
      index = L_shl(QZ_BRV_AMRWB_quant_4p_4N(a, kN1), 7);
      index = L_add(index, QZ_BRV_AMRWB_quant_2p_2N1(b[0], b[1], kN1));
      break;
    default:  // 5 or 6
      selector = static_cast<Word16>(6 - na);
      index = L_shl(QZ_BRV_AMRWB_quant_5p_5N(a, kN1), kN);
      index = L_add(index, QZ_BRV_AMRWB_quant_1p_N1(na == 5 ? b[0] : a[5], kN1));
      break;
  }
  return L_add(index, L_shl(L_deposit_l(selector), 20));
}

void QZ_BRV_AMRWB_dec_1p_N1(int32_t index, int16_t N, int16_t offset, int16_t* pos) {
  Word16 p = add(extract_l(index & Mask(N)), offset);
  if ((L_shr(index, N) & 1) == 1) p = add(p, kSign);
  pos[0] = p;
}

void QZ_BRV_AMRWB_dec_2p_2N1(int32_t index, int16_t N, int16_t offset, int16_t* pos) {
  const Word32 mask = Mask(N);
  Word16 a = add(extract_l(L_shr(index, N) & mask), offset);
  Word16 b = add(extract_l(index & mask), offset);
  const bool negative = (L_shr(index, shl(N, 1)) & 1) == 1;
  if (sub(b, a) < 0) {
    // Opposite signs: the pulse at a carries the sign bit, the one at b the other sign.
    if (negative) {
      a = add(a, kSign);
    } else {
      b = add(b, kSign);
    }
  } else if (negative) {
    a = add(a, kSign);
    b = add(b, kSign);
  }
  pos[0] = a;
  pos[1] = b;
}

void QZ_BRV_AMRWB_dec_3p_3N1(int32_t index, int16_t N, int16_t offset, int16_t* pos) {
  const Word16 n2_1 = sub(shl(N, 1), 1);
  Word16 j = offset;
  if ((L_shr(index, n2_1) & 1) == 1) j = add(j, static_cast<Word16>(1 << sub(N, 1)));
  QZ_BRV_AMRWB_dec_2p_2N1(index & Mask(n2_1), sub(N, 1), j, pos);
  QZ_BRV_AMRWB_dec_1p_N1(L_shr(index, shl(N, 1)) & Mask(add(N, 1)), N, offset, pos + 2);
}

void QZ_BRV_AMRWB_dec_4p_4N1(int32_t index, int16_t N, int16_t offset, int16_t* pos) {
  const Word16 n2_1 = sub(shl(N, 1), 1);
  Word16 j = offset;
  if ((L_shr(index, n2_1) & 1) == 1) j = add(j, static_cast<Word16>(1 << sub(N, 1)));
  QZ_BRV_AMRWB_dec_2p_2N1(index & Mask(n2_1), sub(N, 1), j, pos);
  QZ_BRV_AMRWB_dec_2p_2N1(L_shr(index, shl(N, 1)) & Mask(add(shl(N, 1), 1)), N, offset, pos + 2);
}

void QZ_BRV_AMRWB_dec_4p_4N(int32_t index, int16_t N, int16_t offset, int16_t* pos) {
  const Word16 n_1 = sub(N, 1);
  const Word16 j = add(offset, static_cast<Word16>(1 << n_1));
  switch (L_shr(index, sub(shl(N, 2), 2)) & 3) {
    case 0: {
      const bool upper = (L_shr(index, add(shl(n_1, 2), 1)) & 1) == 1;
      QZ_BRV_AMRWB_dec_4p_4N1(index & Mask(add(shl(n_1, 2), 1)), n_1, upper ? j : offset, pos);
      break;
    }
    case 1:
      QZ_BRV_AMRWB_dec_1p_N1(L_shr(index, add(i_mult(3, n_1), 1)), n_1, offset, pos);
      QZ_BRV_AMRWB_dec_3p_3N1(index, n_1, j, pos + 1);
      break;
    case 2:
      QZ_BRV_AMRWB_dec_2p_2N1(L_shr(index, add(shl(n_1, 1), 1)), n_1, offset, pos);
      QZ_BRV_AMRWB_dec_2p_2N1(index, n_1, j, pos + 2);
      break;
    default:
      QZ_BRV_AMRWB_dec_3p_3N1(L_shr(index, add(n_1, 1)), n_1, offset, pos);
      QZ_BRV_AMRWB_dec_1p_N1(index, n_1, j, pos + 3);
      break;
  }
}

void QZ_BRV_AMRWB_dec_5p_5N(int32_t index, int16_t N, int16_t offset, int16_t* pos) {
  const Word16 n_1 = sub(N, 1);
  const Word16 j = add(offset, static_cast<Word16>(1 << n_1));
  const Word32 idx = L_shr(index, add(shl(N, 1), 1)) & Mask(add(i_mult(3, n_1), 1));
  const bool upper = (L_shr(index, sub(i_mult(5, N), 1)) & 1) == 1;
  QZ_BRV_AMRWB_dec_3p_3N1(idx, n_1, upper ? j : offset, pos);
  QZ_BRV_AMRWB_dec_2p_2N1(index & Mask(add(shl(N, 1), 1)), N, offset, pos + 3);
}

void QZ_BRV_AMRWB_dec_6p_6N_2(int32_t index, int16_t N, int16_t offset, int16_t* pos) {
  const Word16 n_1 = sub(N, 1);
  const Word16 j = add(offset, static_cast<Word16>(1 << n_1));
  const bool upper = (L_shr(index, sub(i_mult(6, N), 5)) & 1) == 1;
  const Word16 off_a = upper ? j : offset;
  const Word16 off_b = upper ? offset : j;
  switch (L_shr(index, sub(i_mult(6, N), 4)) & 3) {
    case 0:
      QZ_BRV_AMRWB_dec_5p_5N(L_shr(index, N) & Mask(i_mult(5, n_1)), n_1, off_a, pos);
      QZ_BRV_AMRWB_dec_1p_N1(index & Mask(N), n_1, off_a, pos + 5);
      break;
    case 1:
      QZ_BRV_AMRWB_dec_5p_5N(L_shr(index, N) & Mask(i_mult(5, n_1)), n_1, off_a, pos);
      QZ_BRV_AMRWB_dec_1p_N1(index & Mask(N), n_1, off_b, pos + 5);
      break;
    case 2:
      QZ_BRV_AMRWB_dec_4p_4N(L_shr(index, add(shl(n_1, 1), 1)) & Mask(shl(n_1, 2)), n_1, off_a,
                             pos);
      QZ_BRV_AMRWB_dec_2p_2N1(index & Mask(add(shl(n_1, 1), 1)), n_1, off_b, pos + 4);
      break;
    default:
      QZ_BRV_AMRWB_dec_3p_3N1(L_shr(index, add(i_mult(3, n_1), 1)) & Mask(add(i_mult(3, n_1), 1)),
                              n_1, offset, pos);
      QZ_BRV_AMRWB_dec_3p_3N1(index & Mask(add(i_mult(3, n_1), 1)), n_1, j, pos + 3);
      break;
  }
}

void QZ_BRV_AMRWB_add_pulses(const int16_t* pos, int16_t nb_pulse, int16_t track, int16_t* code) {
  for (int k = 0; k < nb_pulse; ++k) {
    const Word16 i = add(shl(static_cast<Word16>(pos[k] & 15), 2), track);
    code[i] = (pos[k] & kSign) == 0 ? add(code[i], 512) : sub(code[i], 512);
  }
}

void QZ_BRV_AMRWB_DEC_ACELP_2t64_fx(int16_t index, int16_t* code) {
  for (int i = 0; i < 64; ++i) code[i] = 0;
  code[2 * ((index >> 6) & 31)] = (index & 0x800) != 0 ? -512 : 512;
  code[2 * (index & 31) + 1] = (index & 0x20) != 0 ? -512 : 512;
}

void QZ_BRV_AMRWB_DEC_ACELP_4t64_fx(const int16_t* index, int16_t nbbits, int16_t* code) {
  for (int i = 0; i < 64; ++i) code[i] = 0;
  Word16 pos[6];
  for (Word16 t = 0; t < 4; ++t) {
    switch (nbbits) {
      case 20:
        QZ_BRV_AMRWB_dec_1p_N1(L_deposit_l(index[t]), 4, 0, pos);
        QZ_BRV_AMRWB_add_pulses(pos, 1, t, code);
        break;
      case 36:
        QZ_BRV_AMRWB_dec_2p_2N1(L_deposit_l(index[t]), 4, 0, pos);
        QZ_BRV_AMRWB_add_pulses(pos, 2, t, code);
        break;
      case 44:
        if (t < 2) {
          QZ_BRV_AMRWB_dec_3p_3N1(L_deposit_l(index[t]), 4, 0, pos);
          QZ_BRV_AMRWB_add_pulses(pos, 3, t, code);
        } else {
          QZ_BRV_AMRWB_dec_2p_2N1(L_deposit_l(index[t]), 4, 0, pos);
          QZ_BRV_AMRWB_add_pulses(pos, 2, t, code);
        }
        break;
      case 52:
        QZ_BRV_AMRWB_dec_3p_3N1(L_deposit_l(index[t]), 4, 0, pos);
        QZ_BRV_AMRWB_add_pulses(pos, 3, t, code);
        break;
      case 64:
        QZ_BRV_AMRWB_dec_4p_4N(L_add(L_shl(index[t], 14), index[t + 4]), 4, 0, pos);
        QZ_BRV_AMRWB_add_pulses(pos, 4, t, code);
        break;
      case 72:
        if (t < 2) {
          QZ_BRV_AMRWB_dec_5p_5N(L_add(L_shl(index[t], 10), index[t + 4]), 4, 0, pos);
          QZ_BRV_AMRWB_add_pulses(pos, 5, t, code);
        } else {
          QZ_BRV_AMRWB_dec_4p_4N(L_add(L_shl(index[t], 14), index[t + 4]), 4, 0, pos);
          QZ_BRV_AMRWB_add_pulses(pos, 4, t, code);
        }
        break;
      default:  // 88 bits, and every width that is not a mode's
        QZ_BRV_AMRWB_dec_6p_6N_2(L_add(L_shl(index[t], 11), index[t + 4]), 4, 0, pos);
        QZ_BRV_AMRWB_add_pulses(pos, 6, t, code);
        break;
    }
  }
}

void QZ_BRV_AMRWB_insertion_sort(int16_t* array, int16_t n) {
  for (int i = 0; i < n; ++i) {
    const Word16 x = array[i];
    int k = i - 1;
    for (; k >= 0 && sub(x, array[k]) < 0; --k) array[k + 1] = array[k];
    array[k + 1] = x;
  }
}

}  // extern "C"
