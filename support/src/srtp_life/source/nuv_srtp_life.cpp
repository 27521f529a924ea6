// The counted life of libsrtp2 in the process (see nuv_srtp_life.h).

#include "nuv_srtp_life.h"

#include <srtp2/srtp.h>

#include <string.h>

#include <mutex>

namespace {

std::mutex g_lifeLock;
unsigned g_uiUsers = 0;       // references and sessions made here; under g_lifeLock
bool g_bStartedHere = false;  // the running libsrtp2 was started here; under g_lifeLock

// libsrtp2 running, under g_lifeLock: 0, or srtp_init's failure. srtp_init answers 2 while
// libsrtp2 runs (its debug module is there already) and changes nothing then: someone else
// started it, and it is theirs to stop.
int Start()
{
    const srtp_err_status_t status = srtp_init();
    if (status == srtp_err_status_ok) {
        g_bStartedHere = true;
        return 0;
    }
    return status == srtp_err_status_bad_param ? 0 : status;
}

// Whether libsrtp2 runs, under g_lifeLock: it makes a session (a throwaway one without
// protection, about a millisecond) only then. srtp_init would tell too, but it reruns libsrtp2's
// self-tests each time (some 30 ms).
bool Running()
{
    static const uint8_t kZeroKey[SRTP_MAX_KEY_LEN] = {0};
    srtp_policy_t policy;
    memset(&policy, 0, sizeof(policy));
    srtp_crypto_policy_set_null_cipher_hmac_null(&policy.rtp);
    srtp_crypto_policy_set_null_cipher_hmac_null(&policy.rtcp);
    policy.ssrc.type = ssrc_any_inbound;
    policy.key = const_cast<uint8_t *>(kZeroKey);
    srtp_t probe = nullptr;
    if (srtp_create(&probe, &policy) != srtp_err_status_ok) {
        return false;
    }
    srtp_dealloc(probe);
    return true;
}

// Under g_lifeLock: with no user left, a libsrtp2 started here is shut down again.
void StopIfUnused()
{
    if (g_uiUsers == 0 && g_bStartedHere) {
        srtp_shutdown();
        g_bStartedHere = false;
    }
}

}  // namespace

extern "C" {

NUV_SRTP_LIFE_API int nuv_srtp_acquire(void)
{
    std::lock_guard<std::mutex> held(g_lifeLock);
    // Looked at whatever the count says: another user of the process may have shut it down.
    const int status = Running() ? 0 : Start();
    if (status != 0) {
        return status;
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
    g_uiUsers--;
    StopIfUnused();
}

NUV_SRTP_LIFE_API int nuv_srtp_create(struct srtp_ctx_t_ **ppSession,
                                      const struct srtp_policy_t *pPolicy)
{
    std::lock_guard<std::mutex> held(g_lifeLock);
    // Tried as libsrtp2 stands first: running (whoever started it), it is not started again
    // (an srtp_init while it runs reruns its self-tests).
    srtp_err_status_t status = srtp_create(ppSession, pPolicy);
    if (status == srtp_err_status_init_fail) {
        const int started = Start();
        status = started == 0 ? srtp_create(ppSession, pPolicy)
                              : static_cast<srtp_err_status_t>(started);
    }
    if (status != srtp_err_status_ok) {
        StopIfUnused();
        return status;
    }
    g_uiUsers++;
    return 0;
}

NUV_SRTP_LIFE_API void nuv_srtp_dealloc(struct srtp_ctx_t_ *pSession)
{
    if (pSession == nullptr) {
        return;
    }
    std::lock_guard<std::mutex> held(g_lifeLock);
    // A session outlives an srtp_shutdown: its ciphers are its own.
    srtp_dealloc(pSession);
    if (g_uiUsers > 0) {
        g_uiUsers--;
    }
    StopIfUnused();
}

}  // extern "C"
