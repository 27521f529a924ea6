// The routines of vo-amrwbenc's static archive that the wideband tests use as oracles: the
// standard's encoder-side filters, LP analysis and ISP conversions under the encoder's own
// names, declared from their documented argument lists. Double-precision values are passed
// as separate high and low words there.
#ifndef TESTS_CODECS_AMRWB_VOENC_H
#define TESTS_CODECS_AMRWB_VOENC_H

#include <cstdint>

namespace voenc {
extern "C" {

void Decim_12k8(int16_t sig16k[], int16_t lg, int16_t sig12k8[], int16_t mem[30]);
void HP50_12k8(int16_t signal[], int16_t lg, int16_t mem[6]);
void Filt_6k_7k(int16_t signal[], int16_t lg, int16_t mem[30]);
void Hp_wsp(int16_t wsp[], int16_t hp_wsp[], int16_t lg, int16_t mem[9]);
void LP_Decim2(int16_t x[], int16_t l, int16_t mem[3]);
void Preemph2(int16_t x[], int16_t mu, int16_t lg, int16_t* mem);
void Deemph2(int16_t x[], int16_t mu, int16_t L, int16_t* mem);
void voAWB_Residu(int16_t a[], int16_t x[], int16_t y[], int16_t lg);
void voAWB_Autocorr(int16_t x[], int16_t m, int16_t r_h[], int16_t r_l[]);
void voAWB_Levinson(int16_t Rh[], int16_t Rl[], int16_t A[], int16_t rc[], int16_t* mem);
void Az_isp(int16_t a[], int16_t isp[], int16_t old_isp[]);
void Isp_isf(int16_t isp[], int16_t isf[], int16_t m);
void voAWB_Isf_isp(int16_t isf[], int16_t isp[], int16_t m);
void voAWB_Isp_Az(int16_t isp[], int16_t a[], int16_t m, int16_t adaptive_scaling);
void Int_isp(int16_t isp_old[], int16_t isp_new[], int16_t frac[], int16_t Az[]);
void Scale_sig(int16_t x[], int16_t lg, int16_t exp);
void Weight_a(int16_t a[], int16_t ap[], int16_t gamma, int16_t m);

}  // extern "C"
}  // namespace voenc

#endif  // TESTS_CODECS_AMRWB_VOENC_H
