#ifndef BENCH_SRTP_H_
#define BENCH_SRTP_H_

// The SRTP of the benchmarks: the table's settings of AES-128 counter mode with 80-bit
// HMAC-SHA1 tags, and a bare libsrtp2 session keyed alike to time ours against.

#include <srtp2/crypto_types.h>
#include <srtp2/srtp.h>

#include <cstdlib>
#include <cstring>

#include "zev_svc_srtp.h"

inline _ZEV_V_SRTP_PARAMS BenchSrtpParams()
{
    _ZEV_V_SRTP_PARAMS p{};
    p.uiCipherType = SRTP_AES_ICM_128;
    p.uiCipherKeyLen = SRTP_AES_ICM_128_KEY_LEN_WSALT;
    p.uiAuthType = SRTP_HMAC_SHA1;
    p.uiAuthKeyLen = 20;
    p.uiAuthTagLen = 10;
    for (int i = 0; i < 30; i++) {
        p.aucKey[i] = static_cast<uint8_t>(i * 3 + 1);
    }
    p.aucKey[35] = 1;  // the word after the key material
    p.uiWindowSize = 4096;
    return p;
}

// Aborts when libsrtp2 refuses the session.
inline srtp_t BenchBareSrtpSession(const _ZEV_V_SRTP_PARAMS &p, srtp_ssrc_type_t type)
{
    srtp_policy_t pol;
    memset(&pol, 0, sizeof(pol));
    srtp_crypto_policy_set_aes_cm_128_hmac_sha1_80(&pol.rtp);
    pol.rtcp = pol.rtp;
    pol.ssrc.type = type;
    pol.key = const_cast<uint8_t *>(p.aucKey);
    pol.window_size = p.uiWindowSize;
    pol.allow_repeat_tx = 1;
    srtp_t s = nullptr;
    if (srtp_create(&s, &pol) != srtp_err_status_ok) {
        abort();
    }
    return s;
}

#endif
