// Constant tables of the G.722 wideband loss concealment (values in g722_plc_tables.cpp).
#ifndef G722_PLC_TABLES_H
#define G722_PLC_TABLES_H

#include "g722_basic_op.h"

extern const Word16 TWLD_G722_wn[127];
extern const Word16 TWLD_G722_gawd[4];
extern const Word16 TWLD_G722_inv_frm_size[3];
extern const Word16 TWLD_G722_div_n[20];
extern const Word16 TWLD_G722_olaug[40];
extern const Word16 TWLD_G722_oladg[40];
extern const Word16 TWLD_G722_olaup[8];
extern const Word16 TWLD_G722_oladown[8];
extern const Word16 TWLD_G722_ola3[3];
extern const Word16 TWLD_G722_ola4[4];
extern const Word16 TWLD_G722_ola5[5];
extern const Word16 TWLD_G722_ola6[6];
extern const Word16 TWLD_G722_ola7[7];
extern const Word16 TWLD_G722_ola8[8];
extern const Word16 TWLD_G722_nbphtab[4][2];
extern const Word16 TWLD_G722_nbpltab[3][2];
extern const Word16 TWLD_G722_NGFAEOFFSET_P1[8];
extern const Word16 TWLD_G722_win[160];
extern const Word16 TWLD_G722_sstwin_h[8];
extern const Word16 TWLD_G722_sstwin_l[8];
extern const Word16 TWLD_G722_bwel[9];
extern const Word16 TWLD_G722_STWAL[9];
extern const Word16 TWLD_G722_bdf[60];
extern const Word16 TWLD_G722_x[4];
extern const Word16 TWLD_G722_x2[4];
extern const Word16 TWLD_G722_invk[4];
extern const Word16 TWLD_G722_MPTH[4];
extern const Word16 TWLD_G722_tablog[33];
extern const Word16 TWLD_G722_q4[8];
extern const Word16 TWLD_G722_wlil4rilil[16];

#endif  // G722_PLC_TABLES_H
