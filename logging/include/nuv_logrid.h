#ifndef NUV_LOGRID_H_
#define NUV_LOGRID_H_

/* Everything libnuv_logrid offers. */
#include "logrid.h"
#include "logrid_id.h"
#include "logrid_trace.h"

#endif
