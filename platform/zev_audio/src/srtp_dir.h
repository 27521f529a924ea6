// SRTP and SRTCP of one channel direction over libsrtp2, with an optional MKI.
#ifndef ZEV_AUDIO_SRTP_DIR_H
#define ZEV_AUDIO_SRTP_DIR_H

#include <srtp2/crypto_types.h>
#include <srtp2/srtp.h>

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "zev_audio.h"

namespace zev {

// What came before the outbound context in force, for the stream (SSRC) it protects. A context
// counts the stream's packet indices (roll-over and sequence, SRTCP index) from 0 when it is
// made; a second context under a key the stream had before would give packets the same
// keystream again.
enum class SrtpPast {
    kFirst,   // the stream never had a context
    kInHand,  // every context the stream had is the one in force or laid aside here
    kGone,    // a context of the stream is gone, and its key with it
};

// An outbound session laid aside for the stream it protected, with the setting it runs under
// (the master key and salt, wiped when it goes) and the engine time it was laid aside; what the
// stream's past is. A channel made again for the call, or the same channel enabled again, takes
// it up and goes on counting. Freed with its holder.
class SrtpCarry {
public:
    SrtpCarry() = default;
    SrtpCarry(SrtpCarry &&other) noexcept { *this = std::move(other); }
    SrtpCarry &operator=(SrtpCarry &&other) noexcept;
    SrtpCarry(const SrtpCarry &) = delete;
    SrtpCarry &operator=(const SrtpCarry &) = delete;
    ~SrtpCarry() { Free(); }
    bool Held() const { return session_ != nullptr; }
    SrtpPast Past() const { return past_; }

private:
    friend class SrtpDirection;
    void Free();
    srtp_t session_ = nullptr;  // made and freed through nuv_srtp_life.h
    ZEV_SRTP_SETTING_STRU setting_{};
    uint64_t ulAtUs_ = 0;
    SrtpPast past_ = SrtpPast::kFirst;
};

class SrtpDirection {
public:
    explicit SrtpDirection(bool outbound) : outbound_(outbound) {}
    ~SrtpDirection();
    SrtpDirection(const SrtpDirection &) = delete;
    SrtpDirection &operator=(const SrtpDirection &) = delete;

    // Checks the setting (ZEV_ERR_BAD_VALUE when the engine does not offer it) and starts a
    // session with it, keeping the MKI in force. From then on until Close the direction is
    // protected: after a failure it has no session and refuses every packet (Blocked).
    // Outbound, the stream's context goes on wherever it can: a running session or one laid
    // aside under the same key and suite takes the new setting and MKI and counts on.
    int32_t Enable(const ZEV_SRTP_SETTING_STRU &setting, uint64_t nowUs);
    // MKI of 1 to 4 bytes carrying the value big-endian; takes effect at once when enabled.
    int32_t EnableMki(const ZEV_SRTP_MKI_STRU &mki);
    int32_t DisableMki();
    // Outbound, the session is laid aside (at `nowUs`) for the stream, not freed.
    void Close(uint64_t nowUs);
    // Frees a session laid aside longer than `boundUs`.
    void Expire(uint64_t nowUs, uint64_t boundUs);
    bool On() const { return session_ != nullptr; }
    // SRTP was asked for and there is no session: packets are dropped, never passed in clear.
    bool Blocked() const { return asked_ && session_ == nullptr; }
    void CountBlocked() { ++blocked_; }
    uint32_t BlockedPackets() const { return blocked_; }
    uint32_t MkiLen() const { return mkiLen_; }

    // Outbound: the session made last counts from 0 a stream whose gone context may have had
    // its key. The channel sends a new stream (NewStream) before it protects a packet.
    bool NeedsNewStream() const { return needNewStream_; }
    // The channel's stream is a new one (a new SSRC): the context in force is its first.
    void NewStream();
    // The stream's context and past, for a channel that carries the stream on.
    SrtpCarry Surrender(uint64_t nowUs);
    // Takes up a carried stream's context: true when the stream may go on here. It may with the
    // same key and suite (the carried session replaces this direction's own, unused one), with
    // another key (this direction's context is fresh under it), and before this direction is
    // enabled (the carried session is laid aside here); not when a context of it is gone, nor
    // with the same key under another suite.
    bool TakeOver(SrtpCarry &&carry);

    // Protects in place; `buf` must have SRTP_MAX_TRAILER_LEN + 4 bytes of room after `len`.
    srtp_err_status_t Protect(uint8_t *buf, int *len, bool rtcp);
    srtp_err_status_t Unprotect(uint8_t *buf, int *len, bool rtcp);

private:
    // `goOn`: the running session keeps its context under the setting (the same key and suite).
    int32_t Start(bool goOn);
    void LayAside(uint64_t nowUs);
    void Free();
    bool outbound_;
    srtp_t session_ = nullptr;  // made and freed through nuv_srtp_life.h
    bool asked_ = false;
    uint32_t blocked_ = 0;
    bool haveSetting_ = false;
    ZEV_SRTP_SETTING_STRU setting_{};
    uint32_t mkiLen_ = 0;
    uint8_t mki_[4] = {0, 0, 0, 0};
    // Outbound only.
    SrtpCarry aside_;  // the stream's session while SRTP is off
    SrtpPast past_ = SrtpPast::kFirst;
    bool needNewStream_ = false;
    bool sameKeyOtherSuite_ = false;  // the setting Start takes up, against the running one
};

}  // namespace zev

#endif
