#ifndef NUV_OS_ADAPTER_H_
#define NUV_OS_ADAPTER_H_

/* Everything libnuv_os_adapter offers. Each concern also has its own header. */

#include "osak_export.h"

#include "nuv_safe.h"
#include "nuv_utf8.h"
#include "osak_error.h"
#include "osak_file.h"
#include "osak_host_file.h"
#include "osak_mem.h"
#include "osak_proc.h"
#include "osak_process.h"
#include "osak_queue.h"
#include "osak_signal.h"
#include "osak_socket.h"
#include "osak_string.h"
#include "osak_sync.h"
#include "osak_thread.h"
#include "osak_time.h"
#include "osak_timer.h"

#endif
