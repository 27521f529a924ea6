#ifndef NUV_LOGRID_H_
#define NUV_LOGRID_H_

/* Everything libnuv_logrid offers: to C the id-based log functions, to C++ also the log
 * interface, the function tracer and the host line formatter. */
#include "logrid_id.h"
#ifdef __cplusplus
#include "logrid.h"
#include "logrid_trace.h"
#endif

#endif
