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

// Zeroes what held key material, so that no copy of it goes back to the heap.
void Wipe(void *p, size_t n)
{
    volatile uint8_t *b = static_cast<volatile uint8_t *>(p);
    for (size_t i = 0; i < n; ++i) {
        b[i] = 0;
    }
}

// The same master key and salt; every byte is looked at, whatever differs first.
bool SameKey(const ZEV_SRTP_SETTING_STRU &a, const ZEV_SRTP_SETTING_STRU &b)
{
    if (a.uiCipherKeyLen != b.uiCipherKeyLen || a.uiCipherKeyLen > sizeof(a.aucKey)) {
        return false;
    }
    uint8_t diff = 0;
    for (uint32_t i = 0; i < a.uiCipherKeyLen; ++i) {
        diff |= static_cast<uint8_t>(a.aucKey[i] ^ b.aucKey[i]);
    }
    return diff == 0;
}

// The same suite: cipher, authentication, tags and services of both SRTP and SRTCP.
bool SameSuite(const ZEV_SRTP_SETTING_STRU &a, const ZEV_SRTP_SETTING_STRU &b)
{
    return a.uiCipherType == b.uiCipherType && a.uiCipherKeyLen == b.uiCipherKeyLen &&
           a.uiAuthType == b.uiAuthType && a.uiAuthKeyLen == b.uiAuthKeyLen &&
           a.uiRtpAuthTagLen == b.uiRtpAuthTagLen && a.uiRtcpAuthTagLen == b.uiRtcpAuthTagLen &&
           a.uiRtpSecServ == b.uiRtpSecServ && a.uiRtcpSecServ == b.uiRtcpSecServ;
}

// libsrtp2's policy of a setting and an MKI (none when mkiLen is 0), over copies of the key and
// the MKI that live as long as the policy and are wiped with it.
class Policy {
public:
    Policy(const ZEV_SRTP_SETTING_STRU &s, bool outbound, const uint8_t *mki, uint32_t mkiLen)
    {
        std::memset(&policy, 0, sizeof(policy));
        FillCrypto(s, s.uiRtpAuthTagLen, s.uiRtpSecServ, &policy.rtp);
        FillCrypto(s, s.uiRtcpAuthTagLen, s.uiRtcpSecServ, &policy.rtcp);
        policy.ssrc.type = outbound ? ssrc_any_outbound : ssrc_any_inbound;
        policy.window_size = 128;
        std::memcpy(key_, s.aucKey, sizeof(key_));
        std::memcpy(mki_, mki, sizeof(mki_));
        master_ = {key_, mki_, mkiLen};
        keys_[0] = &master_;
        if (mkiLen > 0) {
            policy.keys = keys_;
            policy.num_master_keys = 1;
        } else {
            policy.key = key_;
        }
    }
    ~Policy() { Wipe(key_, sizeof(key_)); }
    Policy(const Policy &) = delete;
    Policy &operator=(const Policy &) = delete;
    srtp_policy_t policy;

private:
    uint8_t key_[sizeof(ZEV_SRTP_SETTING_STRU::aucKey)];
    uint8_t mki_[4];
    srtp_master_key_t master_;
    srtp_master_key_t *keys_[1];
};

}  // namespace

SrtpCarry &SrtpCarry::operator=(SrtpCarry &&other) noexcept
{
    if (this != &other) {
        Free();
        session_ = other.session_;
        other.session_ = nullptr;
        setting_ = other.setting_;
        Wipe(&other.setting_, sizeof(other.setting_));
        ulAtUs_ = other.ulAtUs_;
        past_ = other.past_;
    }
    return *this;
}

void SrtpCarry::Free()
{
    nuv_srtp_dealloc(session_);
    session_ = nullptr;
    Wipe(&setting_, sizeof(setting_));
}

int32_t SrtpDirection::Enable(const ZEV_SRTP_SETTING_STRU &setting, uint64_t nowUs)
{
    asked_ = true;
    int32_t rc = Check(setting);
    if (rc != ZEV_OK) {
        LayAside(nowUs);
        haveSetting_ = false;
        Wipe(&setting_, sizeof(setting_));
        return rc;
    }
    // A running session under the same key and suite goes on; another key or suite needs a
    // context of its own.
    const bool sameKey = session_ != nullptr && SameKey(setting_, setting);
    const bool goOn = sameKey && SameSuite(setting_, setting);
    sameKeyOtherSuite_ = sameKey && !goOn;
    setting_ = setting;
    haveSetting_ = true;
    return Start(goOn);
}

int32_t SrtpDirection::EnableMki(const ZEV_SRTP_MKI_STRU &mki)
{
    if (mki.uiMkiLen < 1 || mki.uiMkiLen > 4) {
        return ZEV_ERR_BAD_VALUE;
    }
    mkiLen_ = mki.uiMkiLen;
    std::memset(mki_, 0, sizeof(mki_));
    mki_[mkiLen_ - 1] = mki.ucMkiValue;  // big-endian: the value in the last byte
    return haveSetting_ ? Start(true) : ZEV_OK;
}

int32_t SrtpDirection::DisableMki()
{
    mkiLen_ = 0;
    return haveSetting_ ? Start(true) : ZEV_OK;
}

SrtpDirection::~SrtpDirection()
{
    Free();
    // The setting holds the master key: no copy of it goes back to the heap with the channel.
    Wipe(&setting_, sizeof(setting_));
}

void SrtpDirection::Close(uint64_t nowUs)
{
    LayAside(nowUs);
    asked_ = false;
    haveSetting_ = false;
    Wipe(&setting_, sizeof(setting_));
}

void SrtpDirection::Expire(uint64_t nowUs, uint64_t boundUs)
{
    if (aside_.Held() && nowUs > aside_.ulAtUs_ && nowUs - aside_.ulAtUs_ > boundUs) {
        aside_.Free();
        past_ = SrtpPast::kGone;
    }
}

void SrtpDirection::LayAside(uint64_t nowUs)
{
    if (!outbound_ || session_ == nullptr) {
        Free();
        return;
    }
    aside_.Free();
    aside_.session_ = session_;
    aside_.setting_ = setting_;
    aside_.ulAtUs_ = nowUs;
    session_ = nullptr;
}

void SrtpDirection::Free()
{
    if (outbound_ && session_ != nullptr) {
        past_ = SrtpPast::kGone;
    }
    nuv_srtp_dealloc(session_);
    session_ = nullptr;
}

void SrtpDirection::NewStream()
{
    needNewStream_ = false;
    aside_.Free();
    past_ = session_ != nullptr ? SrtpPast::kInHand : SrtpPast::kFirst;
}

SrtpCarry SrtpDirection::Surrender(uint64_t nowUs)
{
    if (session_ != nullptr) {
        LayAside(nowUs);
    }
    SrtpCarry carry = std::move(aside_);
    carry.past_ = past_;
    past_ = SrtpPast::kFirst;
    return carry;
}

bool SrtpDirection::TakeOver(SrtpCarry &&carry)
{
    SrtpCarry c = std::move(carry);  // freed on return unless taken up
    if (c.past_ == SrtpPast::kFirst) {
        return true;  // never protected: a context made here is its first
    }
    if (c.past_ == SrtpPast::kGone || !c.Held()) {
        return false;
    }
    if (session_ == nullptr) {
        // Not enabled yet: laid aside here, still bound by the time it was laid aside.
        aside_ = std::move(c);
        past_ = SrtpPast::kInHand;
        return true;
    }
    if (!SameKey(c.setting_, setting_)) {
        return true;  // the fresh context here runs under another key
    }
    if (!SameSuite(c.setting_, setting_)) {
        return false;
    }
    // The carried context goes on, under this direction's MKI.
    Policy policy(setting_, true, mki_, mkiLen_);
    if (srtp_update(c.session_, &policy.policy) != srtp_err_status_ok) {
        return false;
    }
    nuv_srtp_dealloc(session_);  // unused: it protected nothing of this stream
    session_ = c.session_;
    c.session_ = nullptr;
    past_ = SrtpPast::kInHand;
    return true;
}

int32_t SrtpDirection::Start(bool goOn)
{
    Policy policy(setting_, outbound_, mki_, mkiLen_);
    bool sameKey = sameKeyOtherSuite_;
    sameKeyOtherSuite_ = false;
    if (outbound_ && session_ == nullptr && aside_.Held()) {
        // The stream's session laid aside goes on under the same key and suite.
        goOn = SameKey(aside_.setting_, setting_) && SameSuite(aside_.setting_, setting_);
        sameKey = SameKey(aside_.setting_, setting_) && !goOn;
        if (goOn) {
            session_ = aside_.session_;
            aside_.session_ = nullptr;
        }
        aside_.Free();
    }
    // Outbound, a new setting (an MKI alone) for a running context goes on counting its indices:
    // a new context under the same key would repeat them.
    if (outbound_ && goOn && session_ != nullptr) {
        if (srtp_update(session_, &policy.policy) == srtp_err_status_ok) {
            return ZEV_OK;
        }
        Free();
    }
    // Through the process's one owner of libsrtp2's life, which keeps it running while the
    // session lives and starts it when the host process has not (or has shut it down). The new
    // session is made before the old one goes, so that a re-key never lets libsrtp2 stop.
    srtp_t fresh = nullptr;
    const int st = nuv_srtp_create(&fresh, &policy.policy);
    if (st != srtp_err_status_ok) {
        Free();
        return ZEV_ERR_CRYPTO;
    }
    // What ran before goes: an inbound session, or one under another key or suite.
    nuv_srtp_dealloc(session_);
    session_ = fresh;
    if (outbound_) {
        // A context of the stream whose key is not known now, or one under the same key with
        // another suite, may have used the indices this one counts from 0.
        needNewStream_ = past_ == SrtpPast::kGone || sameKey;
        past_ = needNewStream_ ? SrtpPast::kGone : SrtpPast::kInHand;
    }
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
