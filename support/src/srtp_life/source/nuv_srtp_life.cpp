// The counted life of libsrtp2 in the process (see nuv_srtp_life.h).

#include "nuv_srtp_life.h"

#include <srtp2/srtp.h>

#include <mutex>

namespace {

std::mutex g_lifeLock;
unsigned g_uiUsers = 0;  // under g_lifeLock

}  // namespace

extern "C" {

NUV_SRTP_LIFE_API int nuv_srtp_acquire(void)
{
    std::lock_guard<std::mutex> held(g_lifeLock);
    if (g_uiUsers == 0) {
        int status = srtp_init();
        if (status != srtp_err_status_ok) {
            return status;
        }
    }
    g_uiUsers++;
    return 0;
}

NUV_SRTP_LIFE_API void nuv_srtp_release(void)
{
    std::lock_guard<std::mutex> held(g_lifeLock);
    if (g_uiUsers == 0) {
        return;
    }
    if (--g_uiUsers == 0) {
        srtp_shutdown();
    }
}

}  // extern "C"
