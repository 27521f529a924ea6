// Medians of five values: the smoothing of the open-loop lags and the gain concealment.
#include "amrwb_dsp.h"
#include "amrwb_op.h"

using namespace amrwb;

extern "C" {

int16_t QZ_BRV_AMRWB_median5(const int16_t* x) {
  // A partial exchange network: after each stage the smallest value left is dropped.
  Word16 x1 = x[-2], x2 = x[-1], x3 = x[0], x4 = x[1], x5 = x[2], t;
  if (sub(x2, x1) < 0) t = x1, x1 = x2, x2 = t;
  if (sub(x3, x1) < 0) t = x1, x1 = x3, x3 = t;
  if (sub(x4, x1) < 0) t = x1, x1 = x4, x4 = t;
  if (sub(x5, x1) < 0) x5 = x1;
  if (sub(x3, x2) < 0) t = x2, x2 = x3, x3 = t;
  if (sub(x4, x2) < 0) t = x2, x2 = x4, x4 = t;
  if (sub(x5, x2) < 0) x5 = x2;
  if (sub(x4, x3) < 0) x3 = x4;
  if (sub(x5, x3) < 0) x3 = x5;
  return x3;
}

int16_t QZ_BRV_AMRWB_Med_olag(int16_t prev_ol_lag, int16_t* old_ol_lag) {
  for (int i = 4; i > 0; --i) old_ol_lag[i] = old_ol_lag[i - 1];
  old_ol_lag[0] = prev_ol_lag;
  return QZ_BRV_AMRWB_median5(old_ol_lag + 2);
}

}  // extern "C"
