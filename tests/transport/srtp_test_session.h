#ifndef SRTP_TEST_SESSION_H_
#define SRTP_TEST_SESSION_H_

// A bare libsrtp2 session for the tests to stand as the other end of our SRTP: AES-128 counter
// mode with HMAC-SHA1 on RTP and RTCP, a 4096-packet replay window, and the MKI, when there is
// one, handled by libsrtp2 itself.

#include <gtest/gtest.h>

#include <srtp2/srtp.h>

#include <cstdint>
#include <cstring>

namespace transport_test {

struct SrtpTestPolicy {
    uint32_t tagLen = 10;          // 10: 80-bit tags; otherwise 32-bit
    uint32_t mkiLen = 0;           // 0: no MKI
    const uint8_t *mki = nullptr;  // mkiLen bytes
    srtp_ssrc_type_t type = ssrc_any_inbound;
    bool allowRepeatTx = false;
};

// A session keyed by 30 bytes of master key and salt; libsrtp2 copies the key and the MKI.
inline srtp_t NewSrtpTestSession(const uint8_t *key, const SrtpTestPolicy &p)
{
    srtp_policy_t pol;
    memset(&pol, 0, sizeof(pol));
    if (p.tagLen == 10) {
        srtp_crypto_policy_set_aes_cm_128_hmac_sha1_80(&pol.rtp);
    } else {
        srtp_crypto_policy_set_aes_cm_128_hmac_sha1_32(&pol.rtp);
    }
    pol.rtcp = pol.rtp;
    pol.ssrc.type = p.type;
    pol.window_size = 4096;
    pol.allow_repeat_tx = p.allowRepeatTx ? 1 : 0;
    srtp_master_key_t master{};
    srtp_master_key_t *keys[1] = {&master};
    if (p.mkiLen > 0) {
        master.key = const_cast<uint8_t *>(key);
        master.mki_id = const_cast<uint8_t *>(p.mki);
        master.mki_size = p.mkiLen;
        pol.keys = keys;
        pol.num_master_keys = 1;
    } else {
        pol.key = const_cast<uint8_t *>(key);
    }
    srtp_t ctx = nullptr;
    EXPECT_EQ(srtp_create(&ctx, &pol), srtp_err_status_ok);
    return ctx;
}

}  // namespace transport_test

#endif
