// The comparison of normalised correlations in the mantissa arithmetic, for the cases that the
// quick comparison in g722_plc_norm.h cannot decide.
#include "g722_plc_norm.h"

bool QZ_BRV_G722_corr_greater_mantissa(const QZ_BRV_G722_CORR& a, const QZ_BRV_G722_CORR& b,
                                       Word16 f) {
  return QZ_BRV_G722_ratio_greater(QZ_BRV_G722_corr_square(a), QZ_BRV_G722_norm32(a.e),
                                   QZ_BRV_G722_corr_square(b), QZ_BRV_G722_norm32(b.e), f);
}
