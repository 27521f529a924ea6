// Initial values of the concealment state.
#include <cstring>

#include "g722_plc.h"

void QZ_BRV_G722_Reset_WB_PLC(QZ_BRV_G722_WB_PLC_STATE* plc) {
  std::memset(plc, 0, sizeof(*plc));
  plc->lpc[0] = 4096;
  plc->lpcOld[0] = 4096;
  plc->wsDecShift = 31;
  plc->coarsePitchLast = 96;
  plc->pitchWin = 1;
  plc->goodCount = 9;
  plc->pitch = 50;
  for (Word16& p : plc->pitchHist) p = 50;
  plc->lbMargin = 1024;
}
