#ifndef NUV_MSG_H_
#define NUV_MSG_H_

/* Everything libnuv_msg offers: the bus API, its data model and its queue emulation. The
 * exported internals, for tools and tests, are in the library's source folder. */

#include "msg_emul.h"
#include "msg_types.h"
#include "osak_msg.h"

#endif
