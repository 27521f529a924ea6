// The memory slots of the encoder and decoder function tables (QZ_BRV_AMREFR_AMRENC_IF,
// QZ_BRV_AMREFR_AMRDEC_IF and their three-slot forms). Internal to the codec library.
#ifndef AMR_ALG_MEM_H
#define AMR_ALG_MEM_H

#include "zev_amrnb.h"

// Copy stateSize bytes from persistMem to workMem (activate) or back (deactivate); nothing for
// a size of 0 or below.
void QZ_BRV_AMRENC_algActivate(QZ_BRV_ALG_Handle* handle);
void QZ_BRV_AMRENC_algDeactivate(QZ_BRV_ALG_Handle* handle);
void QZ_BRV_AMRDEC_algActivate(QZ_BRV_ALG_Handle* handle);
void QZ_BRV_AMRDEC_algDeactivate(QZ_BRV_ALG_Handle* handle);

#endif  // AMR_ALG_MEM_H
