// Routines of the wideband codec that stay inside the library: the arithmetic, the
// pre-processing and weighting filters, the LP analysis and ISP conversions, and the
// resampling, band filters and excitation post-processing. All work on caller-owned buffers
// and memories; none allocates or fails.
#ifndef AMRWB_DSP_H
#define AMRWB_DSP_H

#include <cstdint>

#include "zev_amrwb.h"

extern "C" {

// ---- Arithmetic -------------------------------------------------------------------------
// Dot products (1 + sum of L_mult, normalised; *exp = 30 - shift). Dot_product12 takes a
// positive multiple of 64; the 80 forms take exactly 80 samples and do not read lg.
int32_t QZ_BRV_AMRWB_Dot_product12(const int16_t* x, const int16_t* y, int16_t lg, int16_t* exp);
int32_t QZ_BRV_AMRWB_Dot_product12_80(const int16_t* x, const int16_t* y, int16_t lg, int16_t* exp);
void QZ_BRV_AMRWB_Dot_product12_mul2(const int16_t* x, const int16_t* y, int16_t lg, int16_t* exp_x,
                                     int16_t* exp_y, int32_t* ener_x, int32_t* ener_y);
void QZ_BRV_AMRWB_Isqrt_n(int32_t* frac, int16_t* exp);
int32_t QZ_BRV_AMRWB_Isqrt(int32_t x);
void QZ_BRV_AMRWB_Log2(int32_t x, int16_t* exponent, int16_t* fraction);
int32_t QZ_BRV_AMRWB_Pow2(int16_t exponent, int16_t fraction);
int32_t QZ_BRV_AMRWB_Div_32(int32_t num, int32_t denom);
int16_t QZ_BRV_AMRWB_ilog2(int16_t mant);
int32_t QZ_BRV_AMRWB_L_shl15(int32_t x);

// ---- Pre-processing, resampling and weighting filters -----------------------------------
void QZ_BRV_AMRWB_Decim_12k8(void* p, const int16_t* sig16k, int16_t* sig12k8, int16_t* mem);
void QZ_BRV_AMRWB_HP50_12k8(int16_t* signal, int16_t lg, QZ_BRV_AMRWB_HpMem* mem);
void QZ_BRV_AMRWB_HP50_12k8_12(int16_t* signal, int16_t lg, QZ_BRV_AMRWB_HpMem* mem);
void QZ_BRV_AMRWB_HP400_12k8(int16_t* signal, QZ_BRV_AMRWB_HpMem* mem);
void QZ_BRV_AMRWB_Hp_wsp(const int16_t* wsp, int16_t* hp_wsp, int16_t lg,
                         QZ_BRV_AMRWB_HpWspMem* mem);
void QZ_BRV_AMRWB_scale_mem_Hp_wsp(QZ_BRV_AMRWB_HpWspMem* mem, int16_t exp);
void QZ_BRV_AMRWB_Preemph(int16_t* x, int16_t mu, int16_t* mem);
void QZ_BRV_AMRWB_Preemph2(int16_t* x, int16_t* mem);
void QZ_BRV_AMRWB_Residu(const int16_t* a, const int16_t* x, int16_t* y, int16_t lg);
void QZ_BRV_AMRWB_LP_Decim2(int16_t* x, int16_t l, int16_t* mem);
void QZ_BRV_AMRWB_Scale_sig(int16_t* x, int16_t lg, int16_t exp);
void QZ_BRV_AMRWB_Scale_sig_2(int16_t* x, int16_t lg, int16_t exp);
void QZ_BRV_AMRWB_Scale_sig_3(int16_t* x, int16_t lg, int16_t exp);
void QZ_BRV_AMRWB_Scale_sig_4(int16_t* x, int16_t lg, int16_t exp);
void QZ_BRV_AMRWB_Scale_sig1(int16_t* x, int16_t lg, int16_t exp);
void QZ_BRV_AMRWB_Scale_sig_mul2(int16_t* x, int16_t* y, int16_t lg, int16_t exp);

// ---- LP analysis, ISP conversion and interpolation --------------------------------------
void QZ_BRV_AMRWB_Autocorr(void* p, const int16_t* x, int32_t* r);
void QZ_BRV_AMRWB_Lag_window(int32_t* r);
void QZ_BRV_AMRWB_Levinson(const int32_t* r, int16_t* A, int16_t* rc, int16_t* mem);
void QZ_BRV_AMRWB_Az_isp(const int16_t* a, int16_t* isp, const int16_t* old_isp);
int16_t QZ_BRV_AMRWB_Chebps2(int16_t x, const int16_t* f, int16_t n);
void QZ_BRV_AMRWB_Isp_isf(const int16_t* isp, int16_t* isf);
void QZ_BRV_AMRWB_Isf_isp(const int16_t* isf, int16_t* isp, int16_t m);
void QZ_BRV_AMRWB_Int_isp(const int16_t* isp_old, const int16_t* isp_new, int16_t* Az);
void QZ_BRV_AMRWB_Isp_Az(const int16_t* isp, int16_t* a, int16_t m, int16_t adaptive_scaling);
void QZ_BRV_AMRWB_Isp_Az_m16(const int16_t* isp, int16_t* a);
void QZ_BRV_AMRWB_Get_isp_pol(const int16_t* isp, int32_t* f, int16_t n);
void QZ_BRV_AMRWB_Get_isp_pol_16kHz(const int16_t* isp, int32_t* f, int16_t n);
void QZ_BRV_AMRWB_Weight_a(const int16_t* a, int16_t* ap, int16_t gamma, int16_t m);

// ---- Resampling, band filters and excitation post-processing ----------------------------
void QZ_BRV_AMRWB_Oversamp_16k(const int16_t* in, int16_t* out, int16_t* mem);
void QZ_BRV_AMRWB_Filt_6k_7k(int16_t* signal, int16_t* mem);
void QZ_BRV_AMRWB_Filt_7k(int16_t* signal, int16_t* mem);
void QZ_BRV_AMRWB_Deemph2(int16_t* x, int16_t L, int16_t* mem);
void QZ_BRV_AMRWB_agc2(const int16_t* sig_in, int16_t* sig_out);
void QZ_BRV_AMRWB_Phase_dispersion(int16_t gain_code, int16_t gain_pit, int16_t* code,
                                   int16_t level, int16_t* disp_mem);
void QZ_BRV_AMRWB_Phase_dispersion_random(int16_t gain_code, int16_t gain_pit, int16_t* code,
                                          int16_t level, int16_t* disp_mem);

}  // extern "C"

#endif  // AMRWB_DSP_H
