// Voice activity detection of the wideband encoder: the tone flags fed by the open-loop pitch
// analysis.
#include "amrwb_dsp.h"
#include "amrwb_op.h"

using namespace amrwb;

extern "C" {

void QZ_BRV_AMRWB_wb_vad_tone_detection(QZ_BRV_AMRWB_VadState* st, int16_t p_gain) {
  constexpr Word16 kToneThr = 21298;  // 0.65 in Q15
  // One flag per open-loop estimate, the newest in bit 14.
  st->tone_flag = shr(st->tone_flag, 1);
  if (sub(p_gain, kToneThr) > 0) st->tone_flag = static_cast<Word16>(st->tone_flag | 0x4000);
}

}  // extern "C"
