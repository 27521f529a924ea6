// The fixed-point division and square root of the Opus fixed-point build, on which the WSOLA
// stage measures fade gains.
#include "wsola_basic_op.h"

namespace {

// The Opus fixed-point helpers work on 16-bit values held in wider integers; these keep
// their exact rounding and wrap-around.
inline int16_t W16(int32_t x) { return static_cast<int16_t>(x); }
inline int32_t Mult16x16(int16_t a, int16_t b) { return static_cast<int32_t>(a) * b; }
inline int16_t Add16(int32_t a, int32_t b) { return W16(W16(a) + W16(b)); }
inline int32_t Mult16x16Q15(int32_t a, int32_t b) { return Mult16x16(W16(a), W16(b)) >> 15; }
inline int32_t Shl32(int32_t a, int n) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) << n);
}
inline int32_t Vshr32(int32_t a, int n) { return n > 0 ? a >> n : Shl32(a, -n); }
inline int32_t Pshr32(int32_t a, int n) { return (a + ((1 << n) >> 1)) >> n; }
inline int16_t Round16(int32_t x, int n) { return W16(Pshr32(x, n)); }
// 16 x 32-bit product in Q15, formed from two 16-bit halves.
inline int32_t Mult16x32Q15(int32_t a, int32_t b) {
  int32_t hi = Shl32(Mult16x16(W16(a), W16(b >> 16)), 1);
  int32_t lo = (W16(a) * static_cast<int32_t>(static_cast<uint16_t>(b & 0xffff))) >> 15;
  return hi + lo;
}
// 32 x 32-bit product in Q31 without the low x low term.
inline int32_t Mult32x32Q31(int32_t a, int32_t b) {
  int32_t hh = Shl32(Mult16x16(W16(a >> 16), W16(b >> 16)), 1);
  int32_t hl = (W16(a >> 16) * static_cast<int32_t>(static_cast<uint16_t>(b & 0xffff))) >> 15;
  int32_t lh = (W16(b >> 16) * static_cast<int32_t>(static_cast<uint16_t>(a & 0xffff))) >> 15;
  return hh + hl + lh;
}
// floor(log2(x)) for x > 0.
inline int Ilog2(int32_t x) { return 31 - __builtin_clz(static_cast<uint32_t>(x)); }

// Reciprocal of a positive value: Q15 of 2/(n+1) after normalisation, then scaled back.
int32_t Reciprocal(int32_t x) {
  int i = Ilog2(x);
  int16_t n = W16(Vshr32(x, i - 15) - 32768);
  int16_t r = Add16(30840, Mult16x16Q15(-15420, n));
  r = W16(r - Mult16x16Q15(r, Add16(Mult16x16Q15(r, n), Add16(r, -32768))));
  r = W16(r - Add16(1, Mult16x16Q15(r, Add16(Mult16x16Q15(r, n), Add16(r, -32768)))));
  return Vshr32(r, i - 16);
}

}  // namespace

Word32 QZ_BRV_OPUS_frac_div32(Word32 a, Word32 b) {
  int shift = Ilog2(b) - 29;
  a = Vshr32(a, shift);
  b = Vshr32(b, shift);
  int16_t rcp = Round16(Reciprocal(Round16(b, 16)), 3);  // 16-bit reciprocal of b
  int32_t result = Mult16x32Q15(rcp, a);
  int32_t rem = Pshr32(a, 2) - Mult32x32Q31(result, b);  // what the first estimate missed
  result += Shl32(Mult16x32Q15(rcp, rem), 2);
  if (result >= 536870912) return 2147483647;    // 2^29: would leave Q31
  if (result <= -536870912) return -2147483647;  // -2^29
  return Shl32(result, 2);
}

Word32 QZ_BRV_OPUS_celt_sqrt(Word32 x) {
  static const int16_t kC[5] = {23175, 11561, -3011, 1699, -664};
  if (x == 0) return 0;
  if (x >= 1073741824) return 32767;
  int k = (Ilog2(x) >> 1) - 7;
  x = Vshr32(x, 2 * k);  // now in [2^14, 2^16)
  int16_t n = W16(x - 32768);
  int32_t rt = Add16(
      kC[0],
      Mult16x16Q15(
          n, Add16(kC[1],
                   Mult16x16Q15(
                       n, Add16(kC[2], Mult16x16Q15(n, Add16(kC[3], Mult16x16Q15(n, kC[4]))))))));
  return Vshr32(rt, 7 - k);
}
