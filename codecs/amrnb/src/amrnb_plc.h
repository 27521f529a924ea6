// The narrowband decoder's own concealment of lost frames.
#ifndef AMRNB_PLC_H
#define AMRNB_PLC_H

#include <cstdint>

#include "amrnb_dec.h"

// Knots, factors and slopes of the periodicity mapping, the pitch fade by lost-frame count
// (1..8) and the attenuation by lost-frame count (1..6).
extern const int16_t QZ_BRV_AMREFR_AMR_PLC_perSqrTbl[6];
extern const int16_t QZ_BRV_AMREFR_AMR_PLC_pitchFactTbl[6];
extern const int16_t QZ_BRV_AMREFR_AMR_PLC_pFslopeTbl[6];
extern const int16_t QZ_BRV_AMREFR_AMR_PLC_pitch[8];
extern const int16_t QZ_BRV_AMREFR_AMR_PLC_total_gain[6];

// The first seven words to their reset values (plcOn is left alone).
void QZ_BRV_AMREFR_AMR_PLC_init(amrnb::PlcState* st);
// One concealed frame: hist holds frameLen excitation samples and room for frameLen more
// (the output is copied there); gains are the four subframes' concealed code gains; seed is
// the comfort-noise generator's.
void AMR_doPLC(int16_t* hist, int16_t* out, int16_t bad, int16_t T, amrnb::PlcState* st,
               int16_t purePitch, const int16_t* gains, int32_t* seed);

#endif  // AMRNB_PLC_H
