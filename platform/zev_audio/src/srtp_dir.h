// SRTP and SRTCP of one channel direction over libsrtp2, with an optional MKI.
#ifndef ZEV_AUDIO_SRTP_DIR_H
#define ZEV_AUDIO_SRTP_DIR_H

#include <srtp2/crypto_types.h>
#include <srtp2/srtp.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "zev_audio.h"

namespace zev {

class SrtpDirection {
public:
    explicit SrtpDirection(bool outbound) : outbound_(outbound) {}
    ~SrtpDirection();
    SrtpDirection(const SrtpDirection &) = delete;
    SrtpDirection &operator=(const SrtpDirection &) = delete;

    // Checks the setting (ZEV_ERR_BAD_VALUE when the engine does not offer it) and starts a
    // session with it, keeping the MKI in force. From then on until Close the direction is
    // protected: after a failure it has no session and refuses every packet (Blocked).
    int32_t Enable(const ZEV_SRTP_SETTING_STRU &setting);
    // MKI of 1 to 4 bytes carrying the value big-endian; takes effect at once when enabled.
    int32_t EnableMki(const ZEV_SRTP_MKI_STRU &mki);
    int32_t DisableMki();
    void Close();
    bool On() const { return session_ != nullptr; }
    // A session was made at some time (a Close since does not undo it).
    bool EverOn() const { return everOn_; }
    // SRTP was asked for and there is no session: packets are dropped, never passed in clear.
    bool Blocked() const { return asked_ && session_ == nullptr; }
    void CountBlocked() { ++blocked_; }
    uint32_t BlockedPackets() const { return blocked_; }
    uint32_t MkiLen() const { return mkiLen_; }

    // Protects in place; `buf` must have SRTP_MAX_TRAILER_LEN + 4 bytes of room after `len`.
    srtp_err_status_t Protect(uint8_t *buf, int *len, bool rtcp);
    srtp_err_status_t Unprotect(uint8_t *buf, int *len, bool rtcp);

private:
    int32_t Start();
    void Free();
    bool outbound_;
    srtp_t session_ = nullptr;  // made and freed through nuv_srtp_life.h
    bool everOn_ = false;
    bool asked_ = false;
    uint32_t blocked_ = 0;
    bool haveSetting_ = false;
    ZEV_SRTP_SETTING_STRU setting_{};
    uint32_t mkiLen_ = 0;
    uint8_t mki_[4] = {0, 0, 0, 0};
};

}  // namespace zev

#endif
