// The routines of opencore-amrwb's static archive that the wideband tests use as oracles:
// the standard's decoder-side filters, resamplers and ISP conversions under the decoder's own
// names, declared from their documented argument lists. The last pointer argument of some is
// a scratch buffer of the routine.
#ifndef TESTS_CODECS_AMRWB_OPENCORE_H
#define TESTS_CODECS_AMRWB_OPENCORE_H

#include <cstdint>

namespace opencore_wb {
extern "C" {

void highpass_50Hz_at_12k8(int16_t signal[], int16_t lg, int16_t mem[6]);
void highpass_400Hz_at_12k8(int16_t signal[], int16_t lg, int16_t mem[6]);
void band_pass_6k_7k(int16_t signal[], int16_t lg, int16_t mem[30], int16_t scratch[]);
void low_pass_filt_7k(int16_t signal[], int16_t lg, int16_t mem[30], int16_t scratch[]);
void oversamp_12k8_to_16k(int16_t sig12k8[], int16_t lg, int16_t sig16k[], int16_t mem[24],
                          int16_t scratch[]);
void agc2_amr_wb(int16_t* sig_in, int16_t* sig_out, int16_t l_trm);
void phase_dispersion(int16_t gain_code, int16_t gain_pit, int16_t code[], int16_t mode,
                      int16_t disp_mem[8], int16_t scratch[]);
void scale_signal(int16_t x[], int16_t lg, int16_t exp);
void preemph_amrwb_dec(int16_t x[], int16_t mu, int16_t lg);
void Isf_isp(int16_t isf[], int16_t isp[], int16_t m);
void Isp_Az(int16_t isp[], int16_t a[], int16_t m, int16_t adaptive_scaling);
void interpolate_isp(int16_t isp_old[], int16_t isp_new[], const int16_t frac[], int16_t Az[]);
void weight_amrwb_lpc(int16_t a[], int16_t ap[], int16_t gamma, int16_t m);

}  // extern "C"
}  // namespace opencore_wb

#endif  // TESTS_CODECS_AMRWB_OPENCORE_H
