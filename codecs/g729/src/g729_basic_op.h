// The basic operators of the G.729 codec. The arithmetic lives once in the shared header;
// this one gives it the codec's names.
//
// Thirteen operators are routines of the codec library that the audio service exports
// (QZ_BRV_G729AB_add and the others below). Every translation unit gets them as inline
// functions (GNU inline semantics: no out-of-line copy is emitted where the header is
// included); g729_basic_op.cpp defines G729AB_OP_DEFINITIONS and so holds the one exported
// definition of each.
//
// The other operators of the standard's set (products, multiply-accumulate, rounding, the
// double-precision helpers) are inline helpers in namespace g729ab_op and are not exported.
// No operator keeps an overflow flag: the routines that must know of an overflow use the
// *_ovf forms, which raise a flag of the caller's.
#ifndef G729_BASIC_OP_H
#define G729_BASIC_OP_H

#include "zev_basic_op.h"

using Word16 = zev_bop::Word16;
using Word32 = zev_bop::Word32;

// Routines and tables that the audio service library exports.
#define QZ_BRV_G729AB_API __attribute__((visibility("default")))

#ifdef G729AB_OP_DEFINITIONS
#define QZ_BRV_G729AB_OP QZ_BRV_G729AB_API
#else
#define QZ_BRV_G729AB_OP extern inline __attribute__((gnu_inline, always_inline)) QZ_BRV_G729AB_API
#endif

extern "C" {

// 16-bit addition with saturation.
QZ_BRV_G729AB_OP Word16 QZ_BRV_G729AB_add(Word16 a, Word16 b) { return zev_bop::add(a, b); }

// 16-bit arithmetic shifts with saturation; a negative count shifts the other way.
QZ_BRV_G729AB_OP Word16 QZ_BRV_G729AB_shl(Word16 a, Word16 n) { return zev_bop::shl(a, n); }
QZ_BRV_G729AB_OP Word16 QZ_BRV_G729AB_shr(Word16 a, Word16 n) { return zev_bop::shr(a, n); }

// 32-bit addition and subtraction with saturation.
QZ_BRV_G729AB_OP Word32 QZ_BRV_G729AB_L_add(Word32 a, Word32 b) { return zev_bop::L_add(a, b); }
QZ_BRV_G729AB_OP Word32 QZ_BRV_G729AB_L_sub(Word32 a, Word32 b) { return zev_bop::L_sub(a, b); }

// 32-bit shifts with saturation; a negative count shifts the other way.
QZ_BRV_G729AB_OP Word32 QZ_BRV_G729AB_L_shl(Word32 x, Word16 n) { return zev_bop::L_shl(x, n); }
QZ_BRV_G729AB_OP Word32 QZ_BRV_G729AB_L_shr(Word32 x, Word16 n) { return zev_bop::L_shr(x, n); }

// A 16-bit value into the low half of a 32-bit value (sign-extended), and the low half back.
QZ_BRV_G729AB_OP Word32 QZ_BRV_G729AB_L_deposit_l(Word16 a) { return zev_bop::L_deposit_l(a); }
QZ_BRV_G729AB_OP Word16 QZ_BRV_G729AB_extract_l(Word32 x) { return zev_bop::extract_l(x); }

// Left shifts that normalise a value (0 for 0; 15 and 31 for -1).
QZ_BRV_G729AB_OP Word16 QZ_BRV_G729AB_norm_s(Word16 a) { return zev_bop::norm_s(a); }
QZ_BRV_G729AB_OP Word16 QZ_BRV_G729AB_norm_l(Word32 x) { return zev_bop::norm_l(x); }

// Q15 quotient of two positive values, numerator not above the denominator (0x7fff when
// equal); any other operands give 0.
QZ_BRV_G729AB_OP Word16 QZ_BRV_G729AB_div_s(Word16 num, Word16 den) {
  return zev_bop::div_s(num, den);
}

// A 32-bit value limited to the 16-bit range.
QZ_BRV_G729AB_OP Word16 QZ_BRV_G729AB_sature(Word32 x) { return zev_bop::saturate(x); }

}  // extern "C"

namespace g729ab_op {

// Short names of the exported operators for the routines.
inline Word16 add(Word16 a, Word16 b) { return QZ_BRV_G729AB_add(a, b); }
inline Word16 shl(Word16 a, Word16 n) { return QZ_BRV_G729AB_shl(a, n); }
inline Word16 shr(Word16 a, Word16 n) { return QZ_BRV_G729AB_shr(a, n); }
inline Word32 L_add(Word32 a, Word32 b) { return QZ_BRV_G729AB_L_add(a, b); }
inline Word32 L_sub(Word32 a, Word32 b) { return QZ_BRV_G729AB_L_sub(a, b); }
inline Word32 L_shl(Word32 x, Word16 n) { return QZ_BRV_G729AB_L_shl(x, n); }
inline Word32 L_shr(Word32 x, Word16 n) { return QZ_BRV_G729AB_L_shr(x, n); }
inline Word32 L_deposit_l(Word16 a) { return QZ_BRV_G729AB_L_deposit_l(a); }
inline Word16 extract_l(Word32 x) { return QZ_BRV_G729AB_extract_l(x); }
inline Word16 norm_s(Word16 a) { return QZ_BRV_G729AB_norm_s(a); }
inline Word16 norm_l(Word32 x) { return QZ_BRV_G729AB_norm_l(x); }
inline Word16 div_s(Word16 num, Word16 den) { return QZ_BRV_G729AB_div_s(num, den); }
inline Word16 sature(Word32 x) { return QZ_BRV_G729AB_sature(x); }

// The rest of the standard's set, written out inline.
using zev_bop::abs_s;
using zev_bop::Div_32;
using zev_bop::extract_h;
using zev_bop::L_abs;
using zev_bop::L_Comp;
using zev_bop::L_deposit_h;
using zev_bop::L_Extract;
using zev_bop::L_mac;
using zev_bop::L_msu;
using zev_bop::L_mult;
using zev_bop::L_negate;
using zev_bop::L_shr_r;
using zev_bop::Mpy_32;
using zev_bop::Mpy_32_16;
using zev_bop::mult;
using zev_bop::mult_r;
using zev_bop::negate;
using zev_bop::round_h;
using zev_bop::shr_r;
using zev_bop::sub;

// Forms that raise *ovf where the standard's operator would set its overflow flag, and
// otherwise give the same saturated result.
inline Word32 L_add_ovf(Word32 a, Word32 b, bool* ovf) {
  int64_t s = static_cast<int64_t>(a) + b;
  if (s > zev_bop::kMax32 || s < zev_bop::kMin32) *ovf = true;
  return zev_bop::L_saturate(s);
}
inline Word32 L_mult_ovf(Word16 a, Word16 b, bool* ovf) {
  if (a == zev_bop::kMin16 && b == zev_bop::kMin16) {
    *ovf = true;
    return zev_bop::kMax32;
  }
  return static_cast<Word32>(a) * b * 2;
}
inline Word32 L_mac_ovf(Word32 acc, Word16 a, Word16 b, bool* ovf) {
  return L_add_ovf(acc, L_mult_ovf(a, b, ovf), ovf);
}
inline Word32 L_msu_ovf(Word32 acc, Word16 a, Word16 b, bool* ovf) {
  Word32 p = L_mult_ovf(a, b, ovf);
  int64_t s = static_cast<int64_t>(acc) - p;
  if (s > zev_bop::kMax32 || s < zev_bop::kMin32) *ovf = true;
  return zev_bop::L_saturate(s);
}
inline Word32 L_shl_ovf(Word32 x, Word16 n, bool* ovf) {
  if (n > 0 && x != 0) {
    if (n > 31) {
      *ovf = true;
    } else {
      int64_t v = static_cast<int64_t>(x) * (static_cast<int64_t>(1) << n);
      if (v > zev_bop::kMax32 || v < zev_bop::kMin32) *ovf = true;
    }
  }
  return L_shl(x, n);
}
inline Word16 round_ovf(Word32 x, bool* ovf) { return extract_h(L_add_ovf(x, 0x8000, ovf)); }
// round(L_shl(x, 3)) of the synthesis filters, with the flag of both steps.
inline Word16 shl3_round_ovf(Word32 x, bool* ovf) {
  int64_t v = static_cast<int64_t>(x) * 8;
  if (v > zev_bop::kMax32) {
    *ovf = true;
    v = zev_bop::kMax32;
  } else if (v < zev_bop::kMin32) {
    *ovf = true;
    v = zev_bop::kMin32;
  }
  v += 0x8000;
  if (v > zev_bop::kMax32) {
    *ovf = true;
    v = zev_bop::kMax32;
  }
  return static_cast<Word16>(v >> 16);
}
inline Word16 add_ovf(Word16 a, Word16 b, bool* ovf) {
  Word32 s = static_cast<Word32>(a) + b;
  if (s > zev_bop::kMax16 || s < zev_bop::kMin16) *ovf = true;
  return zev_bop::saturate(s);
}
inline Word16 sub_ovf(Word16 a, Word16 b, bool* ovf) {
  Word32 s = static_cast<Word32>(a) - b;
  if (s > zev_bop::kMax16 || s < zev_bop::kMin16) *ovf = true;
  return zev_bop::saturate(s);
}

// Copies and clears of 16-bit vectors.
inline void Copy(const Word16* src, Word16* dst, int n) {
  for (int i = 0; i < n; ++i) dst[i] = src[i];
}
inline void Set_zero(Word16* x, int n) {
  for (int i = 0; i < n; ++i) x[i] = 0;
}

}  // namespace g729ab_op

#endif  // G729_BASIC_OP_H
