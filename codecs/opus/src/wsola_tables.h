// Constant tables of the WSOLA stage.
#ifndef OPUS_WSOLA_TABLES_H
#define OPUS_WSOLA_TABLES_H

#include <cstdint>

// Cross-fade slopes: 32768 / k rounded, k = 10 .. 90.
extern const int16_t QZ_BRV_OPUS_plc_slope[81];

#endif  // OPUS_WSOLA_TABLES_H
