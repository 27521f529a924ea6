#ifndef NUV_MSG_H_
#define NUV_MSG_H_

/* Everything libnuv_msg offers: the bus API, its data model and its queue emulation. The
 * exported internals are in msg_internal.h. */

#include "msg_emul.h"
#include "msg_types.h"
#include "osak_msg.h"

#endif
