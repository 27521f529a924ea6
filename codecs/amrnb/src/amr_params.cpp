// The default parameter records that callers copy before setting their own fields.
#include "zev_amrnb.h"

extern "C" {

const QZ_BRV_AMRENC_Params QZ_BRV_AMREFR_AMRENC_DEFAULT_PARAMS = {
    0,     // mode MR475
    0xFF,  //
    0,     // dtx off
    0,     // no encoder homing test
    1,     // preProcess
    1,     // streamFormat
    {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
    0,  // enhance: 13-bit input, standard analysis
    1,  // vadType: VAD option 1
    1,  // payloadFormat
    {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
};

const QZ_BRV_AMRDEC_Params QZ_BRV_AMREFR_AMRDEC_DEFAULT_PARAMS = {
    1,             // homing
    {0xFF, 0xFF},  //
    4,             // plcMode: standard concealment
    1,             // streamFormat: frame type and mode from the input record
    {0xFF, 0xFF},  //
    1,             // payloadFormat
    4750,          // bitRate
    {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00},
};

}  // extern "C"
