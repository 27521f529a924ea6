// A test build of the encoder frame (AMRWB_ENC_OBSERVED) hands its intermediate values to
// observers, so that tests can run other implementations of single steps on exactly the inputs
// of ours. The product build has none of this.
#ifndef AMRWB_ENC_OBSERVE_H
#define AMRWB_ENC_OBSERVE_H

#include <cstdint>

#include "zev_amrwb.h"

extern "C" {

typedef struct {
  void* user;
  // Before the open-loop estimates: the decimated weighted speech (128 samples, 115 readable
  // before them) and the state that the estimates start from.
  void (*open_loop)(void* user, const int16_t* wsp, const QZ_BRV_AMRWB_EncState* st, int16_t mode);
  // A subframe's targets: LP coefficients, the speech (16 readable before), the synthesis and
  // weighting memories they started from, and the results: residual, xn (before scaling) and
  // the first 32 samples of cn.
  void (*targets)(void* user, const int16_t* A, const int16_t* Aq, const int16_t* speech,
                  const int16_t* mem_syn, int16_t mem_w0, const int16_t* res, const int16_t* xn,
                  const int16_t* cn);
  // The impulse response of the weighted synthesis filter from its LP coefficients: before its
  // de-emphasis and after it.
  void (*impulse)(void* user, const int16_t* A, const int16_t* Aq, const int16_t* before,
                  const int16_t* after);
  // The closed-loop lag search: its inputs (exc with its past) and the lag found.
  void (*pitch)(void* user, const int16_t* exc, const int16_t* xn, const int16_t* h1,
                int16_t T0_min, int16_t T0_max, int16_t pit_flag, int16_t mode, int16_t T0,
                int16_t T0_frac);
  // The algebraic codebook: the target and response of the backward filtering, its dn, the
  // search inputs and the index words written.
  void (*search)(void* user, int16_t mode, const int16_t* xn2, const int16_t* h2, const int16_t* dn,
                 const int16_t* cn, const int16_t* index);
} QZ_BRV_AMRWB_EncObserver;

// The observed build's frame; observer may be null.
int16_t QZ_BRV_AMRWB_encode_observed(QZ_BRV_AMRWB_Handle* h,
                                     const QZ_BRV_AMRWB_EncObserver* observer);

}  // extern "C"

#endif  // AMRWB_ENC_OBSERVE_H
