// Constant tables of the G.722 sub-band ADPCM codec (values in g722_tables.cpp).
#ifndef G722_TABLES_H
#define G722_TABLES_H

#include "g722_basic_op.h"

extern const Word16 QZ_BRV_G722_qmf_coef_even[12];
extern const Word16 QZ_BRV_G722_qmf_coef_odd[12];
extern const Word16 QZ_BRV_G722_q6[31];
extern const Word16 QZ_BRV_G722_iln[32];
extern const Word16 QZ_BRV_G722_ilp[32];
extern const Word16 QZ_BRV_G722_qm6[64];
extern const Word16 QZ_BRV_G722_qm4[16];
extern const Word16 QZ_BRV_G722_qm2[4];
extern const Word16 QZ_BRV_G722_rl42[16];
extern const Word16 QZ_BRV_G722_wl[8];
extern const Word16 QZ_BRV_G722_ihn[3];
extern const Word16 QZ_BRV_G722_ihp[3];
extern const Word16 QZ_BRV_G722_rh2[4];
extern const Word16 QZ_BRV_G722_wh[3];
extern const Word16 QZ_BRV_G722_ila[32];

#endif  // G722_TABLES_H
