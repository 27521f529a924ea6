// The one exported definition of each basic operator of g729_basic_op.h.
#define G729AB_OP_DEFINITIONS
#include "g729_basic_op.h"
