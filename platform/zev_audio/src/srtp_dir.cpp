#include "srtp_dir.h"

#include <cstring>

#include "nuv_srtp_life.h"

namespace zev {
namespace {

constexpr uint32_t kCipherAesCm = 1;
constexpr uint32_t kAuthHmacSha1 = 3;
constexpr int kHmacSha1KeyLen = 20;

// The engine's security-service codes (2 confidentiality, 1 authentication) are the other way
// round from libsrtp2's.
srtp_sec_serv_t ServiceOf(uint32_t code)
{
    switch (code) {
    case 1:
        return sec_serv_auth;
    case 2:
        return sec_serv_conf;
    case 3:
        return sec_serv_conf_and_auth;
    default:
        return sec_serv_none;
    }
}

// AES counter mode by the master key and salt length (RFC 3711 and RFC 6188).
bool CipherOf(uint32_t keyLen, srtp_cipher_type_id_t *id)
{
    switch (keyLen) {
    case SRTP_AES_ICM_128_KEY_LEN_WSALT:
        *id = SRTP_AES_ICM_128;
        return true;
    case SRTP_AES_ICM_192_KEY_LEN_WSALT:
        *id = SRTP_AES_ICM_192;
        return true;
    case SRTP_AES_ICM_256_KEY_LEN_WSALT:
        *id = SRTP_AES_ICM_256;
        return true;
    default:
        return false;
    }
}

bool ValidTag(uint32_t tag)
{
    return tag == 10 || tag == 4;
}

int32_t Check(const ZEV_SRTP_SETTING_STRU &s)
{
    srtp_cipher_type_id_t id;
    if (s.uiCipherKeyLen > sizeof(s.aucKey) || !CipherOf(s.uiCipherKeyLen, &id)) {
        return ZEV_ERR_BAD_VALUE;
    }
    if (s.uiRtpSecServ > 3 || s.uiRtcpSecServ > 3) {
        return ZEV_ERR_BAD_VALUE;
    }
    bool conf = ((s.uiRtpSecServ | s.uiRtcpSecServ) & 2) != 0;
    bool auth = ((s.uiRtpSecServ | s.uiRtcpSecServ) & 1) != 0;
    // Cipher 0 only where nothing is to be encrypted; the key still derives the session keys.
    if (s.uiCipherType != kCipherAesCm && (s.uiCipherType != 0 || conf)) {
        return ZEV_ERR_BAD_VALUE;
    }
    if (s.uiAuthType != kAuthHmacSha1 && (s.uiAuthType != 0 || auth)) {
        return ZEV_ERR_BAD_VALUE;
    }
    if (auth && (!ValidTag(s.uiRtpAuthTagLen) || !ValidTag(s.uiRtcpAuthTagLen))) {
        return ZEV_ERR_BAD_VALUE;
    }
    if (s.uiAuthType == kAuthHmacSha1 && s.uiAuthKeyLen != 0 &&
        s.uiAuthKeyLen != static_cast<uint32_t>(kHmacSha1KeyLen)) {
        return ZEV_ERR_BAD_VALUE;
    }
    return ZEV_OK;
}

void FillCrypto(const ZEV_SRTP_SETTING_STRU &s, uint32_t tag, uint32_t service,
                srtp_crypto_policy_t *p)
{
    CipherOf(s.uiCipherKeyLen, &p->cipher_type);
    p->cipher_key_len = static_cast<int>(s.uiCipherKeyLen);
    p->auth_type = SRTP_HMAC_SHA1;
    p->auth_key_len = kHmacSha1KeyLen;
    p->auth_tag_len = static_cast<int>((service & 1) ? tag : 0);
    if (!(service & 1)) {
        p->auth_type = SRTP_NULL_AUTH;
        p->auth_key_len = 0;
    }
    p->sec_serv = ServiceOf(service);
}

}  // namespace

int32_t SrtpDirection::Enable(const ZEV_SRTP_SETTING_STRU &setting)
{
    asked_ = true;
    int32_t rc = Check(setting);
    if (rc != ZEV_OK) {
        Free();
        haveSetting_ = false;
        return rc;
    }
    setting_ = setting;
    haveSetting_ = true;
    return Start();
}

int32_t SrtpDirection::EnableMki(const ZEV_SRTP_MKI_STRU &mki)
{
    if (mki.uiMkiLen < 1 || mki.uiMkiLen > 4) {
        return ZEV_ERR_BAD_VALUE;
    }
    mkiLen_ = mki.uiMkiLen;
    std::memset(mki_, 0, sizeof(mki_));
    mki_[mkiLen_ - 1] = mki.ucMkiValue;  // big-endian: the value in the last byte
    return haveSetting_ ? Start() : ZEV_OK;
}

int32_t SrtpDirection::DisableMki()
{
    mkiLen_ = 0;
    return haveSetting_ ? Start() : ZEV_OK;
}

SrtpDirection::~SrtpDirection()
{
    Close();
    // The setting holds the master key: no copy of it goes back to the heap with the channel.
    volatile uint8_t *wipe = reinterpret_cast<volatile uint8_t *>(&setting_);
    for (size_t i = 0; i < sizeof(setting_); ++i) {
        wipe[i] = 0;
    }
}

void SrtpDirection::Close()
{
    Free();
    asked_ = false;
    haveSetting_ = false;
}

void SrtpDirection::Free()
{
    nuv_srtp_dealloc(session_);
    session_ = nullptr;
}

int32_t SrtpDirection::Start()
{
    srtp_policy_t policy;
    std::memset(&policy, 0, sizeof(policy));
    FillCrypto(setting_, setting_.uiRtpAuthTagLen, setting_.uiRtpSecServ, &policy.rtp);
    FillCrypto(setting_, setting_.uiRtcpAuthTagLen, setting_.uiRtcpSecServ, &policy.rtcp);
    policy.ssrc.type = outbound_ ? ssrc_any_outbound : ssrc_any_inbound;
    policy.window_size = 128;
    uint8_t key[sizeof(setting_.aucKey)];
    std::memcpy(key, setting_.aucKey, sizeof(key));
    srtp_master_key_t master = {key, mki_, mkiLen_};
    srtp_master_key_t *keys[1] = {&master};
    if (mkiLen_ > 0) {
        policy.keys = keys;
        policy.num_master_keys = 1;
    } else {
        policy.key = key;
    }
    // Through the process's one owner of libsrtp2's life, which keeps it running while the
    // session lives and starts it when the host process has not (or has shut it down). The new
    // session is made before the old one goes, so that a re-key never lets libsrtp2 stop.
    srtp_t fresh = nullptr;
    const int st = nuv_srtp_create(&fresh, &policy);
    std::memset(key, 0, sizeof(key));
    Free();
    if (st != srtp_err_status_ok) {
        return ZEV_ERR_CRYPTO;
    }
    session_ = fresh;
    everOn_ = true;
    return ZEV_OK;
}

srtp_err_status_t SrtpDirection::Protect(uint8_t *buf, int *len, bool rtcp)
{
    unsigned int useMki = mkiLen_ > 0 ? 1 : 0;
    return rtcp ? srtp_protect_rtcp_mki(session_, buf, len, useMki, 0)
                : srtp_protect_mki(session_, buf, len, useMki, 0);
}

srtp_err_status_t SrtpDirection::Unprotect(uint8_t *buf, int *len, bool rtcp)
{
    unsigned int useMki = mkiLen_ > 0 ? 1 : 0;
    return rtcp ? srtp_unprotect_rtcp_mki(session_, buf, len, useMki)
                : srtp_unprotect_mki(session_, buf, len, useMki);
}

}  // namespace zev
