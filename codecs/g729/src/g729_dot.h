// Exact shortcuts for the saturating multiply-accumulate chains of the filters and
// correlations.
//
// The standard forms such sums term by term with L_mac or L_msu, saturating (and raising its
// overflow flag) whenever a running sum leaves 32 bits. A Chain keeps the running sum in 64
// bits and notes whether any running sum, or a doubled product (2^31 for -32768 x -32768,
// which L_mult saturates), left 32 bits. When none did, the 64-bit sum is the standard's result; callers redo the rare
// chains that did term by term with the saturating operators.
#ifndef G729_DOT_H
#define G729_DOT_H

#include "g729_basic_op.h"

namespace g729ab_op {

struct Chain {
  int64_t acc;
  uint64_t out = 0;  // non-zero once a running sum left 32 bits
  explicit Chain(int64_t start = 0) : acc(start) {}
  // acc += 2 a b (L_mac).
  inline void mac(Word16 a, Word16 b) {
    int32_t p = static_cast<int32_t>(a) * b;
    acc += 2 * static_cast<int64_t>(p);
    out |= (static_cast<uint64_t>(acc - zev_bop::kMin32) >> 32) | (p == 0x40000000);
  }
  // acc -= 2 a b (L_msu).
  inline void msu(Word16 a, Word16 b) {
    int32_t p = static_cast<int32_t>(a) * b;
    acc -= 2 * static_cast<int64_t>(p);
    out |= (static_cast<uint64_t>(acc - zev_bop::kMin32) >> 32) | (p == 0x40000000);
  }
  inline bool exact() const { return out == 0; }
  inline Word32 value() const { return static_cast<Word32>(acc); }
};

// Largest magnitude among x[0..n-1] (32768 for -32768).
inline int32_t abs_max(const Word16* x, int n) {
  int32_t m = 0;
  for (int k = 0; k < n; ++k) {
    int32_t v = x[k] < 0 ? -static_cast<int32_t>(x[k]) : x[k];
    if (v > m) m = v;
  }
  return m;
}

// Sum of |a[k]|, k = 0..n-1.
inline int32_t abs_sum(const Word16* a, int n) {
  int32_t s = 0;
  for (int k = 0; k < n; ++k) s += a[k] < 0 ? -static_cast<int32_t>(a[k]) : a[k];
  return s;
}

// True when 2 (sum of |a|) max|x| fits 32 bits: no chain of L_mac over such terms can then
// saturate, in any order, and plain 32-bit sums are exact.
inline bool products_fit(int64_t abs_sum_a, int64_t abs_max_x) {
  return 2 * abs_sum_a * abs_max_x <= zev_bop::kMax32;
}

// Sum of 2 x[k] y[k], k = 0..n-1, from acc as a chain of L_mac.
inline Word32 mac_chain(Word32 acc, const Word16* x, const Word16* y, int n) {
  Chain c(acc);
  for (int k = 0; k < n; ++k) c.mac(x[k], y[k]);
  if (c.exact()) return c.value();
  for (int k = 0; k < n; ++k) acc = zev_bop::L_mac(acc, x[k], y[k]);
  return acc;
}

// The same over x[k * stride] and y[k * stride].
inline Word32 mac_chain_strided(Word32 acc, const Word16* x, const Word16* y, int n, int stride) {
  Chain c(acc);
  for (int k = 0; k < n; ++k) c.mac(x[k * stride], y[k * stride]);
  if (c.exact()) return c.value();
  for (int k = 0; k < n; ++k) acc = zev_bop::L_mac(acc, x[k * stride], y[k * stride]);
  return acc;
}

// Sum of 2 x[k]^2 from acc >= 0 as a chain of L_mac: the running sums only grow (a saturated
// product too), so the total decides.
inline Word32 energy_chain(Word32 acc, const Word16* x, int n) {
  int64_t s = acc;
  for (int k = 0; k < n; ++k) s += 2 * static_cast<int64_t>(static_cast<int32_t>(x[k]) * x[k]);
  return s <= zev_bop::kMax32 ? static_cast<Word32>(s) : zev_bop::kMax32;
}

}  // namespace g729ab_op

#endif  // G729_DOT_H
