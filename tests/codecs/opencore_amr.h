// What the tests call in opencore-amr's static archives: the frame interfaces of the
// narrowband encoder and decoder, and internal math routines of both codecs, which are the
// 3GPP reference routines and serve as the oracle of the shared AMR arithmetic. Declared here
// from their documented argument lists; the narrowband routines take an overflow flag (int)
// that they may set and never read.
#ifndef TESTS_CODECS_OPENCORE_AMR_H
#define TESTS_CODECS_OPENCORE_AMR_H

#include <cstdint>

#include <opencore-amrnb/interf_dec.h>
#include <opencore-amrnb/interf_enc.h>

// Inside a namespace so that their plain names do not meet ours; the linkage stays C.
namespace opencore {
extern "C" {

// Narrowband (TS 26.073).
int32_t Div_32(int32_t num, int16_t den_hi, int16_t den_lo, int* overflow);
int32_t Inv_sqrt(int32_t x, int* overflow);
void Log2(int32_t x, int16_t* exponent, int16_t* fraction, int* overflow);
void Log2_norm(int32_t x, int16_t shift, int16_t* exponent, int16_t* fraction);
int32_t Pow2(int16_t exponent, int16_t fraction, int* overflow);
int32_t sqrt_l_exp(int32_t x, int16_t* exp, int* overflow);
void L_Extract(int32_t x, int16_t* hi, int16_t* lo, int* overflow);
int32_t L_Comp(int16_t hi, int16_t lo, int* overflow);
int16_t shr_r(int16_t a, int16_t n, int* overflow);
int32_t L_shr_r(int32_t x, int16_t n, int* overflow);

// Wideband (TS 26.173), under the decoder's own names.
int32_t one_ov_sqrt(int32_t x);                          // Isqrt
void one_ov_sqrt_norm(int32_t* frac, int16_t* exp);      // Isqrt_n
int32_t power_of_2(int16_t exponent, int16_t fraction);  // Pow2
void amrwb_log_2(int32_t x, int16_t* exponent, int16_t* fraction);
int32_t Dot_product12(int16_t x[], int16_t y[], int16_t n, int16_t* exp);

}  // extern "C"
}  // namespace opencore

#endif  // TESTS_CODECS_OPENCORE_AMR_H
