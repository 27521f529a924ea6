// The multi-stream SRTP table over libsrtp 2: sessions per stream slot, SRTCP per direction,
// the MKI around libsrtp, and receive statistics for the logs.
//
// Locks: a direction's SRTCP lock guards its slots' SSRCs and is taken before any slot lock.
// A slot lock guards the slot's session and is held while a packet is protected or unprotected
// with it, and while the direction's MKI record is read for that packet. Enabling or disabling
// a direction holds all of its locks, so a packet sees either the old keying or the new one
// whole (its session and its MKI), never a mix.

#include "zev_svc_srtp.h"

#include <string.h>

#include <atomic>

#include "media_log.h"
#include "nuv_byte_order.h"
#include "nuv_srtp_life.h"
#include "nuv_safe.h"
#include "osak_mem.h"

tagSrtpGlobalVar g_stSrtpGlobalVar;
tagSrtpMkiParam g_st_send_srtp_mki_param;
tagSrtpMkiParam g_st_recv_srtp_mki_param;

namespace {

constexpr int kStatusFail = 1;
constexpr int kStatusBadParam = 2;
constexpr int kStatusNoCtx = 13;
constexpr uint32_t kStatEvery = 10000;
constexpr int kRtpHeader = 12;
constexpr int kRtcpHeader = 8;
constexpr int kSrtcpIndex = 4;
constexpr size_t kStatLine = 1524;

// Whether this table holds its reference to libsrtp2's life (at most one).
std::atomic<bool> g_bLibsrtpHeld{false};

tagSrtpGlobalVar &G()
{
    return g_stSrtpGlobalVar;
}

// A lock not created is no lock.
void LockIf(OSAK_S_Mutex *m)
{
    if (m != nullptr) {
        OSAK_MutexLock(m);
    }
}

void UnlockIf(OSAK_S_Mutex *m)
{
    if (m != nullptr) {
        OSAK_MutexUnLock(m);
    }
}

// Holds one of the table's locks for the scope.
class TableLock {
public:
    explicit TableLock(OSAK_S_Mutex *m) : m_(m) { LockIf(m_); }
    ~TableLock() { UnlockIf(m_); }
    TableLock(const TableLock &) = delete;
    TableLock &operator=(const TableLock &) = delete;

private:
    OSAK_S_Mutex *m_;
};

// Sessions are made and freed through the process's one owner of libsrtp2's life
// (nuv_srtp_life.h), which starts libsrtp2 when the host process has not, or has shut it down.
bool FreeSession(tagSrtpSlot *s)
{
    if (s->pSrtp == nullptr) {
        return false;
    }
    nuv_srtp_dealloc(s->pSrtp);
    s->pSrtp = nullptr;
    return true;
}

// The new session is made before the old one goes (a renewal never lets libsrtp2 stop); a
// failure leaves the slot without one.
int CreateSession(tagSrtpSlot *s, tagSrtpTemplate *tpl)
{
    srtp_policy_t policy = tpl->stPolicy;
    policy.key = tpl->aucKey;
    srtp_t session = nullptr;
    int status = nuv_srtp_create(&session, &policy);
    FreeSession(s);
    s->pSrtp = status == 0 ? session : nullptr;
    return status;
}

// The slot becomes free for another SSRC; a slot that had a session gets a fresh one of its
// direction (libsrtp keeps per-SSRC state in a session), one without stays without.
void RenewSlot(tagSrtpSlot *s, tagSrtpTemplate *tpl)
{
    if (s->pSrtp != nullptr) {
        CreateSession(s, tpl);
    }
    s->uiSsrc = 0;
    s->uiLastSn = SRTP_NO_SN;
    s->bParked = 0;
    s->pParkedBy = nullptr;
}

// The order receive slots are parked in (under the receive direction's lock): the earliest
// parked is the least likely to come back.
uint32_t g_uiRecvParkOrder = 0;

// The locks, slots, template and MKI record of one direction.
struct Direction {
    OSAK_S_Mutex *pstLock;
    OSAK_S_Mutex **ppstSlotLocks;
    tagSrtpSlot *pstSrtcp;
    tagSrtpSlot *pstSlots;
    uint32_t uiNum;
    tagSrtpTemplate *pstTemplate;
    tagSrtpMkiParam *pstMki;
};

Direction DirectionOf(bool send)
{
    tagSrtpGlobalVar &g = G();
    if (send) {
        return {g.pstSrctpSendLock, g.pstSrtpSendLock, &g.stSrtcpSend,           g.astSend,
                SRTP_SEND_SLOTS,    &g.stSendTemplate, &g_st_send_srtp_mki_param};
    }
    return {g.pstSrctpRecvLock, g.pstSrtpRecvLock, &g.stSrtcpRecv,           g.astRecv,
            SRTP_RECV_SLOTS,    &g.stRecvTemplate, &g_st_recv_srtp_mki_param};
}

// The first free slot, else a parked one (sending the first, receiving the earliest parked),
// renewed under its lock; `num` for none.
uint32_t FreeSlot(const Direction &d, bool send)
{
    uint32_t parked = d.uiNum;
    for (uint32_t i = 0; i < d.uiNum; i++) {
        if (d.pstSlots[i].uiSsrc == 0) {
            return i;
        }
        if (d.pstSlots[i].bParked != 0 &&
            (parked == d.uiNum || (!send && d.pstSlots[i].bParked < d.pstSlots[parked].bParked))) {
            parked = i;
        }
    }
    if (parked < d.uiNum) {
        TableLock held(d.ppstSlotLocks[parked]);
        MEDIA_LOG_INFO(MEDIA_LOG_VIDEO_TRACE, "srtp block(%u) of parked ssrc(%u) taken", parked,
                       d.pstSlots[parked].uiSsrc);
        RenewSlot(&d.pstSlots[parked], d.pstTemplate);
        if (!send) {
            ZEV_SrtpResetRecvStat(parked);
        }
    }
    return parked;
}

// The slot of an SSRC, claiming a free one, under the direction's lock so that two streams
// never take one slot. 4 or 24 for none.
uint32_t Lookup(bool send, uint32_t ssrc)
{
    const Direction d = DirectionOf(send);
    if (ssrc == 0) {
        return d.uiNum;
    }
    TableLock held(d.pstLock);
    tagSrtpSlot *slots = d.pstSlots;
    for (uint32_t i = 0; i < d.uiNum; i++) {
        if (slots[i].uiSsrc == ssrc) {
            slots[i].bParked = 0;
            slots[i].pParkedBy = nullptr;
            return i;
        }
    }
    const uint32_t i = FreeSlot(d, send);
    if (i < d.uiNum) {
        slots[i].uiSsrc = ssrc;
        MEDIA_LOG_INFO(MEDIA_LOG_VIDEO_TRACE, "find free srtp block for ssrc(%u) index(%u)", ssrc,
                       i);
        if (!send) {
            G().astRecvStat[i].uiSsrc = ssrc;
            MEDIA_LOG_INFO(MEDIA_LOG_VIDEO_TRACE, "SRTPINFO set RecvStat(%u) ssrc to %u", i, ssrc);
            ZEV_SrtpPrintRecvStat(i, 0, "INIT");
        }
    }
    return i;
}

// Runs f on the slot that holds an SSRC (none claimed) under the direction's lock and the
// slot's; false when no slot holds it.
template <typename F>
bool WithSlotOf(bool send, uint32_t ssrc, F f)
{
    const Direction d = DirectionOf(send);
    TableLock direction(d.pstLock);
    for (uint32_t i = 0; i < d.uiNum && ssrc != 0; i++) {
        if (d.pstSlots[i].uiSsrc == ssrc) {
            TableLock held(d.ppstSlotLocks[i]);
            f(i, d);
            return true;
        }
    }
    return false;
}

// Holds a direction closed: its SRTCP lock, then every slot lock in order.
class DirectionClosed {
public:
    explicit DirectionClosed(const Direction &d) : d_(d)
    {
        LockIf(d_.pstLock);
        for (uint32_t i = 0; i < d_.uiNum; i++) {
            LockIf(d_.ppstSlotLocks[i]);
        }
    }
    ~DirectionClosed()
    {
        for (uint32_t i = d_.uiNum; i > 0; i--) {
            UnlockIf(d_.ppstSlotLocks[i - 1]);
        }
        UnlockIf(d_.pstLock);
    }
    DirectionClosed(const DirectionClosed &) = delete;
    DirectionClosed &operator=(const DirectionClosed &) = delete;

private:
    Direction d_;
};

// Bytes an MKI record adds after the encrypted part: the MKI and the tag behind it.
int MkiTail(const tagSrtpMkiParam &mki)
{
    return mki.bEnabled != 0 && mki.iMkiLen > 0 ? mki.iMkiLen + mki.iTagLen : 0;
}

void CountRecv(uint32_t slot, const uint8_t *pkt)
{
    tagSrtpRecvStat &st = G().astRecvStat[slot];
    st.uiLastSn = nuv_get_be16(pkt + 2);
    st.uiLastTs = nuv_get_be16(pkt + 4);
    st.auiSn[st.uiPos] = st.uiLastSn;
    st.auiTs[st.uiPos] = st.uiLastTs;
    st.uiPos = st.uiPos + 1 >= SRTP_STAT_RING ? 0 : st.uiPos + 1;
    st.uiPackets++;
    if (st.uiPackets == 1) {
        st.ulMaxIndex = 0;
        st.uiMaxSn = st.uiLastSn;
        st.uiRoc = 0;
        ZEV_SrtpPrintRecvStat(slot, 0, "FIRST");
    } else {
        ZEV_SrtpCalcRocValue(slot);
    }
    if (st.uiPackets % kStatEvery == 0) {
        ZEV_SrtpPrintRecvStat(slot, 0, "STAT");
    }
}

void CountFailure(uint32_t slot, int status)
{
    tagSrtpRecvStat &st = G().astRecvStat[slot];
    uint32_t *counter = status == srtp_err_status_auth_fail     ? &st.uiAuthFail
                        : status == srtp_err_status_replay_fail ? &st.uiReplayFail
                        : status == srtp_err_status_replay_old  ? &st.uiReplayOld
                                                                : nullptr;
    if (counter != nullptr) {
        if (*counter % kStatEvery == 0) {
            ZEV_SrtpPrintRecvStat(slot, status, "ERR");
        }
        (*counter)++;
    }
    st.uiErrPackets++;
}

// Appends formatted text to a line of kStatLine characters; false once it is full.
class StatLine {
public:
    template <typename... A>
    bool Add(const char *fmt, A... args)
    {
        if (full_) {
            return false;
        }
        int n = nuv_snprintf_s(text_ + len_, sizeof(text_) - len_, sizeof(text_) - len_ - 1, fmt,
                               args...);
        if (n < 0) {
            full_ = true;
            text_[len_] = '\0';
            return false;
        }
        len_ += static_cast<size_t>(n);
        return true;
    }
    const char *Text() const { return text_; }

private:
    char text_[kStatLine + 1] = {};
    size_t len_ = 0;
    bool full_ = false;
};

void Zero(void *p, size_t n)
{
    memset(p, 0, n);
}

bool FreeLock(OSAK_S_Mutex **lock)
{
    if (*lock == nullptr) {
        return false;
    }
    OSAK_MutexDestroy(*lock);
    OSAK_MemFreeD(*lock, __LINE__, __FILE__);
    *lock = nullptr;
    return true;
}

// A recursive lock created unless it exists; false when it cannot be allocated.
bool MakeLock(OSAK_S_Mutex **lock)
{
    *lock = static_cast<OSAK_S_Mutex *>(OSAK_MemMallocD(sizeof(OSAK_S_Mutex), __LINE__, __FILE__));
    if (*lock == nullptr) {
        return false;
    }
    OSAK_MutexInitRecursive(*lock);
    return true;
}

// Runs f on the session of an SSRC's send or receive slot under the slot's lock; 13 (no
// context) when the SSRC has no slot and none is free, or the slot has no session.
template <typename F>
int WithStreamSession(bool send, uint32_t ssrc, F f)
{
    uint32_t slot = send ? srtpGetSend(ssrc) : srtpGetRecv(ssrc);
    if (slot >= (send ? SRTP_SEND_SLOTS : SRTP_RECV_SLOTS)) {
        return kStatusNoCtx;
    }
    TableLock held(send ? G().pstSrtpSendLock[slot] : G().pstSrtpRecvLock[slot]);
    srtp_t session = send ? G().astSend[slot].pSrtp : G().astRecv[slot].pSrtp;
    return session != nullptr ? f(session) : kStatusNoCtx;
}

}  // namespace

extern "C" {

NUV_TRANSPORT_API int ZEV_SvcSrtpInit(void)
{
    int status = 0;
    if (!g_bLibsrtpHeld.exchange(true)) {
        status = nuv_srtp_acquire();
        if (status != 0) {
            g_bLibsrtpHeld.store(false);
        }
    }
    Zero(&G(), sizeof(G()));
    return status;
}

NUV_TRANSPORT_API void ZEV_SvcSrtpUninit(void)
{
    // Sessions and locks still there would be lost with the table.
    tagSrtpGlobalVar &g = G();
    FreeSession(&g.stSrtcpSend);
    FreeSession(&g.stSrtcpRecv);
    for (auto &s : g.astSend) {
        FreeSession(&s);
    }
    for (auto &s : g.astRecv) {
        FreeSession(&s);
    }
    FreeLock(&g.pstSrctpSendLock);
    FreeLock(&g.pstSrctpRecvLock);
    for (auto &l : g.pstSrtpSendLock) {
        FreeLock(&l);
    }
    for (auto &l : g.pstSrtpRecvLock) {
        FreeLock(&l);
    }
    if (g_bLibsrtpHeld.exchange(false)) {
        nuv_srtp_release();
    }
    Zero(&g, sizeof(g));
}

NUV_TRANSPORT_API int ZEV_SvcSrtpLockInit(void)
{
    tagSrtpGlobalVar &g = G();
    if (g.pstSrctpSendLock != nullptr) {
        MEDIA_LOG_INFO(MEDIA_LOG_VIDEO, "pstSrctpSendLock is inited, not init again!");
    } else if (!MakeLock(&g.pstSrctpSendLock)) {
        MEDIA_LOG_ERR(MEDIA_LOG_VIDEO, "pstSrctpSendLock malloc fail");
        ZEV_SvcSrtpUninit();
        return 1;
    } else {
        MEDIA_LOG_INFO(MEDIA_LOG_VIDEO, "SvcSrtpInit ok");
    }
    for (uint32_t i = 0; i < SRTP_SEND_SLOTS; i++) {
        if (g.pstSrtpSendLock[i] != nullptr) {
            MEDIA_LOG_INFO(MEDIA_LOG_VIDEO, "pstSrtpSendLock[%u] is inited, not init again!", i);
        } else if (!MakeLock(&g.pstSrtpSendLock[i])) {
            MEDIA_LOG_ERR(MEDIA_LOG_VIDEO, "pstSrtpSendLock[%u] malloc fail", i);
            ZEV_SvcSrtpUninit();
            return 1;
        }
    }
    if (g.pstSrctpRecvLock != nullptr) {
        MEDIA_LOG_INFO(MEDIA_LOG_VIDEO, "pstSrctpRecvLock is inited, not init again!");
    } else if (!MakeLock(&g.pstSrctpRecvLock)) {
        MEDIA_LOG_ERR(MEDIA_LOG_VIDEO, "pstSrctpRecvLock malloc fail");
        ZEV_SvcSrtpUninit();
        return 1;
    }
    for (uint32_t i = 0; i < SRTP_RECV_SLOTS; i++) {
        if (g.pstSrtpRecvLock[i] != nullptr) {
            MEDIA_LOG_INFO(MEDIA_LOG_VIDEO, "pstSrtpRecvLock[%u] is inited, not init again!", i);
        } else if (!MakeLock(&g.pstSrtpRecvLock[i])) {
            MEDIA_LOG_ERR(MEDIA_LOG_VIDEO, "pstSrtpRecvLock[%u] malloc fail", i);
            ZEV_SvcSrtpUninit();
            return 1;
        }
    }
    return 0;
}

NUV_TRANSPORT_API void ZEV_SvcSrtpLockUninit(void)
{
    tagSrtpGlobalVar &g = G();
    FreeLock(&g.pstSrctpSendLock);
    for (auto &l : g.pstSrtpSendLock) {
        FreeLock(&l);
    }
    FreeLock(&g.pstSrctpRecvLock);
    for (auto &l : g.pstSrtpRecvLock) {
        FreeLock(&l);
    }
    MEDIA_LOG_INFO(MEDIA_LOG_VIDEO_TRACE, "SvcSrtpUninit ok");
}

NUV_TRANSPORT_API int ZEV_EnableSvcSrtp(const _ZEV_V_SRTP_PARAMS *pstParams, int iSend)
{
    // Only 32 bytes of key and salt are carried: libsrtp would read past them for a longer
    // cipher key (AES-192 and AES-256) and key the session wrongly.
    if (pstParams == nullptr || pstParams->uiCipherKeyLen > SRTP_KEY_COPY ||
        pstParams->uiMkiLen > SRTP_MKI_MAX || pstParams->uiAuthTagLen > SRTP_TAG_MAX) {
        MEDIA_LOG_ERR(MEDIA_LOG_VIDEO_TRACE, "SRTPINFO policy refused");
        return kStatusBadParam;
    }
    srtp_policy_t policy;
    memset(&policy, 0, sizeof(policy));
    policy.ssrc.type = ssrc_any_outbound;
    policy.ssrc.value = 0;
    srtp_crypto_policy_t crypto;
    crypto.cipher_type = pstParams->uiCipherType;
    crypto.cipher_key_len = static_cast<int>(pstParams->uiCipherKeyLen);
    crypto.auth_type = pstParams->uiAuthType;
    crypto.auth_key_len = static_cast<int>(pstParams->uiAuthKeyLen);
    crypto.auth_tag_len = static_cast<int>(pstParams->uiAuthTagLen);
    crypto.sec_serv = static_cast<srtp_sec_serv_t>((pstParams->uiCipherType != 0 ? 1 : 0) |
                                                   (pstParams->uiAuthType != 0 ? 2 : 0));
    policy.rtp = crypto;
    policy.rtcp = crypto;
    policy.keys = nullptr;
    policy.num_master_keys = 0;
    policy.window_size = pstParams->uiWindowSize;
    policy.allow_repeat_tx = 1;
    policy.enc_xtn_hdr = nullptr;
    policy.enc_xtn_hdr_count = 0;
    policy.next = nullptr;
    MEDIA_LOG_INFO(MEDIA_LOG_VIDEO_TRACE, "SRTPINFO set window_size to (%u)",
                   pstParams->uiWindowSize);

    // Each direction keeps its own key and policy: a send session renewed later is made from
    // the send key, whatever the receive direction was given since.
    const Direction d = DirectionOf(iSend != 0);
    DirectionClosed closed(d);
    memcpy(d.pstTemplate->aucKey, pstParams->aucKey, SRTP_KEY_COPY);
    d.pstTemplate->stPolicy = policy;
    d.pstTemplate->stPolicy.key = d.pstTemplate->aucKey;
    tagSrtpMkiParam &mki = *d.pstMki;
    mki.bEnabled = 1;
    mki.iAuthType = static_cast<int>(pstParams->uiAuthType);
    mki.iTagLen = static_cast<int>(pstParams->uiAuthTagLen);
    mki.iMkiLen = static_cast<int>(pstParams->uiMkiLen);
    memcpy(mki.aucMki, pstParams->aucMki, SRTP_MKI_MAX);
    int status = CreateSession(d.pstSrtcp, d.pstTemplate);
    for (uint32_t i = 0; i < d.uiNum && status == 0; i++) {
        status = CreateSession(&d.pstSlots[i], d.pstTemplate);
        d.pstSlots[i].uiLastSn = SRTP_NO_SN;
    }
    return status;
}

NUV_TRANSPORT_API int ZEV_DisableSvcSrtp(int iSend)
{
    const bool send = iSend != 0;
    const Direction d = DirectionOf(send);
    DirectionClosed closed(d);
    FreeSession(d.pstSrtcp);
    for (uint32_t i = 0; i < d.uiNum; i++) {
        bool had = FreeSession(&d.pstSlots[i]);
        d.pstSlots[i].uiSsrc = 0;
        d.pstSlots[i].bParked = 0;
        d.pstSlots[i].pParkedBy = nullptr;
        if (!send && had) {
            ZEV_SrtpResetRecvStat(i);
        }
    }
    Zero(d.pstMki, sizeof(*d.pstMki));
    Zero(d.pstTemplate, sizeof(*d.pstTemplate));  // no key kept once the direction is off
    return 0;
}

uint32_t srtpGetSend(uint32_t uiSsrc)
{
    return Lookup(true, uiSsrc);
}

uint32_t srtpGetRecv(uint32_t uiSsrc)
{
    return Lookup(false, uiSsrc);
}

void srtpParkSend(uint32_t uiSsrc)
{
    WithSlotOf(true, uiSsrc, [](uint32_t i, const Direction &d) { d.pstSlots[i].bParked = 1; });
}

void srtpParkRecv(uint32_t uiSsrc, const void *pvStream)
{
    WithSlotOf(false, uiSsrc, [pvStream](uint32_t i, const Direction &d) {
        // A count that wrapped would order the slots wrongly, never lose one: 0 is skipped.
        if (++g_uiRecvParkOrder == 0) {
            ++g_uiRecvParkOrder;
        }
        d.pstSlots[i].bParked = g_uiRecvParkOrder;
        d.pstSlots[i].pParkedBy = pvStream;
    });
}

void srtpReleaseRecv(uint32_t uiSsrc)
{
    WithSlotOf(false, uiSsrc, [](uint32_t i, const Direction &d) {
        RenewSlot(&d.pstSlots[i], d.pstTemplate);
        ZEV_SrtpResetRecvStat(i);
    });
}

void srtpReleaseParkedRecv(const void *pvStream)
{
    const Direction d = DirectionOf(false);
    TableLock direction(d.pstLock);
    for (uint32_t i = 0; i < d.uiNum; i++) {
        if (d.pstSlots[i].bParked != 0 && d.pstSlots[i].pParkedBy == pvStream) {
            TableLock held(d.ppstSlotLocks[i]);
            RenewSlot(&d.pstSlots[i], d.pstTemplate);
            ZEV_SrtpResetRecvStat(i);
        }
    }
}

NUV_TRANSPORT_API uint32_t ZEV_SrtpGetSend(uint32_t uiSsrc)
{
    return srtpGetSend(uiSsrc);
}

NUV_TRANSPORT_API uint32_t ZEV_SrtpGetRecv(uint32_t uiSsrc)
{
    return srtpGetRecv(uiSsrc);
}

/* MKI (RFC 3711 3.1): it stands between the encrypted part and the authentication tag.
 *
 * | RTP header | encrypted payload ... | MKI (0..16 bytes) | authentication tag |
 *
 * Without authentication the MKI is the packet's end (also behind an AEAD cipher's tag). */
void srtpInsertMki(const tagSrtpMkiParam *pstMki, uint8_t *pucPacket, int *piLen)
{
    if (pstMki->bEnabled == 0 || pstMki->iMkiLen <= 0) {
        return;
    }
    const int mki = pstMki->iMkiLen;
    if (pstMki->iAuthType == 0) {
        memcpy(pucPacket + *piLen, pstMki->aucMki, mki);
    } else {
        const int tag = pstMki->iTagLen;
        if (tag > *piLen) {
            return;
        }
        memmove(pucPacket + *piLen - tag + mki, pucPacket + *piLen - tag, tag);
        memcpy(pucPacket + *piLen - tag, pstMki->aucMki, mki);
    }
    *piLen += mki;
}

void srtpStripMki(const tagSrtpMkiParam *pstMki, uint8_t *pucPacket, int *piLen)
{
    if (pstMki->bEnabled == 0 || pstMki->iMkiLen <= 0) {
        return;
    }
    const int mki = pstMki->iMkiLen;
    const int tag = pstMki->iAuthType == 0 ? 0 : pstMki->iTagLen;
    if (*piLen < mki + tag) {
        return;
    }
    // The MKI received is not compared with ours.
    uint8_t *at = pucPacket + *piLen - tag - mki;
    memmove(at, at + mki, tag);
    memset(pucPacket + *piLen - mki, 0, mki);
    *piLen -= mki;
}

NUV_TRANSPORT_API int ZEV_SrtpProtectById(uint32_t uiSlot, void *pPacket, int *piLen)
{
    if (uiSlot >= SRTP_SEND_SLOTS) {
        MEDIA_LOG_ERR(MEDIA_LOG_VIDEO_TRACE, "fail to get send block: no free block");
        return kStatusFail;
    }
    if (pPacket == nullptr || piLen == nullptr || *piLen < kRtpHeader) {
        return kStatusFail;
    }
    auto *pkt = static_cast<uint8_t *>(pPacket);
    tagSrtpSlot &s = G().astSend[uiSlot];
    TableLock held(G().pstSrtpSendLock[uiSlot]);
    if (s.pSrtp == nullptr) {
        MEDIA_LOG_WARN(MEDIA_LOG_VIDEO_TRACE, "NULL == srtp");
        return kStatusFail;
    }
    s.uiLastSn = nuv_get_be16(pkt + 2);
    int status = srtp_protect(s.pSrtp, pkt, piLen);
    if (status != 0) {
        MEDIA_LOG_ERR(MEDIA_LOG_VIDEO_TRACE, "srtp_protect rtp fail, index:%u, ret:%u", uiSlot,
                      static_cast<unsigned>(status));
        return kStatusFail;
    }
    srtpInsertMki(&g_st_send_srtp_mki_param, pkt, piLen);
    return 0;
}

NUV_TRANSPORT_API int ZEV_SrtpUnprotectById(uint32_t uiSlot, void *pPacket, int *piLen)
{
    if (uiSlot >= SRTP_RECV_SLOTS) {
        MEDIA_LOG_ERR(MEDIA_LOG_VIDEO_TRACE, "fail to get recv block: no free block");
        return kStatusFail;
    }
    if (pPacket == nullptr || piLen == nullptr) {
        return kStatusFail;
    }
    TableLock held(G().pstSrtpRecvLock[uiSlot]);
    // The header, the MKI and the tag must be there before anything is read or moved.
    if (*piLen < kRtpHeader + MkiTail(g_st_recv_srtp_mki_param)) {
        MEDIA_LOG_ERR(MEDIA_LOG_VIDEO_TRACE, "srtp packet too short, index:%u", uiSlot);
        return kStatusFail;
    }
    auto *pkt = static_cast<uint8_t *>(pPacket);
    srtpStripMki(&g_st_recv_srtp_mki_param, pkt, piLen);
    tagSrtpSlot &s = G().astRecv[uiSlot];
    if (s.pSrtp == nullptr) {
        MEDIA_LOG_WARN(MEDIA_LOG_VIDEO_TRACE, "NULL == srtp");
        return kStatusFail;
    }
    CountRecv(uiSlot, pkt);
    int status = srtp_unprotect(s.pSrtp, pkt, piLen);
    if (status != 0) {
        CountFailure(uiSlot, status);
    }
    return status;
}

NUV_TRANSPORT_API int ZEV_SrtpProtectRtcp(void *pPacket, int *piLen)
{
    if (pPacket == nullptr || piLen == nullptr || *piLen < kRtcpHeader) {
        return kStatusFail;
    }
    auto *pkt = static_cast<uint8_t *>(pPacket);
    int status;
    {
        TableLock held(G().pstSrctpSendLock);
        if (G().stSrtcpSend.pSrtp == nullptr) {
            MEDIA_LOG_ERR(MEDIA_LOG_VIDEO_TRACE, "NULL == g_srtp_send_session");
            return kStatusFail;
        }
        status = srtp_protect_rtcp(G().stSrtcpSend.pSrtp, pkt, piLen);
        if (status == 0) {
            srtpInsertMki(&g_st_send_srtp_mki_param, pkt, piLen);
        }
    }
    if (status != 0) {
        MEDIA_LOG_ERR(MEDIA_LOG_VIDEO_TRACE, "srtp_protect rtcp fail, len:%d, ret:%u", *piLen,
                      static_cast<unsigned>(status));
    }
    return status;
}

NUV_TRANSPORT_API int ZEV_SrtpUnprotectRtcp(void *pPacket, int *piLen)
{
    if (pPacket == nullptr || piLen == nullptr) {
        return kStatusFail;
    }
    auto *pkt = static_cast<uint8_t *>(pPacket);
    TableLock held(G().pstSrctpRecvLock);
    if (G().stSrtcpRecv.pSrtp == nullptr) {
        MEDIA_LOG_ERR(MEDIA_LOG_VIDEO_TRACE, "NULL == g_stSrtpGlobalVar.stSrtcpRecv.srtp");
        return kStatusFail;
    }
    const int tail = MkiTail(g_st_recv_srtp_mki_param);
    if (*piLen < kRtcpHeader + (tail > 0 ? kSrtcpIndex + tail : 0)) {
        MEDIA_LOG_ERR(MEDIA_LOG_VIDEO_TRACE, "srtp_unprotect rtcp fail, len:%d, ret:%u", *piLen,
                      static_cast<unsigned>(kStatusFail));
        return kStatusFail;
    }
    srtpStripMki(&g_st_recv_srtp_mki_param, pkt, piLen);
    int status = srtp_unprotect_rtcp(G().stSrtcpRecv.pSrtp, pkt, piLen);
    if (status != 0) {
        MEDIA_LOG_ERR(MEDIA_LOG_VIDEO_TRACE, "srtp_unprotect rtcp fail, len:%d, ret:%u", *piLen,
                      static_cast<unsigned>(status));
    }
    return status;
}

NUV_TRANSPORT_API uint32_t ZEV_SrtpGetLastSendSn(uint32_t uiSsrc)
{
    uint32_t slot = srtpGetSend(uiSsrc);
    if (slot >= SRTP_SEND_SLOTS) {
        MEDIA_LOG_ERR(MEDIA_LOG_VIDEO_TRACE, "ssrc not found");
        return SRTP_NO_SN;
    }
    TableLock held(G().pstSrtpSendLock[slot]);
    const tagSrtpSlot &s = G().astSend[slot];
    if (s.pSrtp == nullptr) {
        MEDIA_LOG_WARN(MEDIA_LOG_VIDEO_TRACE, "NULL == srtp");
        return SRTP_NO_SN;
    }
    MEDIA_LOG_INFO(MEDIA_LOG_VIDEO_TRACE, "get ssrc:%u, sn: %u", uiSsrc, s.uiLastSn);
    return s.uiLastSn;
}

NUV_TRANSPORT_API int ZEV_GetSrtpStreamRoc(bool bSend, uint32_t uiSsrc, uint32_t *puiRoc)
{
    if (puiRoc == nullptr) {
        return kStatusNoCtx;
    }
    int status = WithStreamSession(bSend, uiSsrc, [uiSsrc, puiRoc](srtp_t session) {
        return static_cast<int>(srtp_get_stream_roc(session, uiSsrc, puiRoc));
    });
    if (status != 0) {
        MEDIA_LOG_INFO(MEDIA_LOG_VIDEO, "srtp_get_stream_roc failed, ret(%u)",
                       static_cast<unsigned>(status));
    }
    return status;
}

NUV_TRANSPORT_API int ZEV_SetSrtpStreamRoc(bool bSend, uint32_t uiSsrc, uint32_t uiRoc)
{
    int status = WithStreamSession(bSend, uiSsrc, [uiSsrc, uiRoc](srtp_t session) {
        return static_cast<int>(srtp_set_stream_roc(session, uiSsrc, uiRoc));
    });
    if (status != 0) {
        MEDIA_LOG_INFO(MEDIA_LOG_VIDEO, "srtp_set_stream_roc failed, ret(%u)",
                       static_cast<unsigned>(status));
    }
    return status;
}

NUV_TRANSPORT_API int ZEV_SrtpReinitSendSession(uint32_t uiSsrc)
{
    if (!WithSlotOf(true, uiSsrc, [](uint32_t i, const Direction &d) {
            RenewSlot(&d.pstSlots[i], d.pstTemplate);
        })) {
        return kStatusFail;
    }
    MEDIA_LOG_INFO(MEDIA_LOG_VIDEO_TRACE, "ZEV_SrtpReinitSendSession Ssrc(%d) ok",
                   static_cast<int>(uiSsrc));
    return 0;
}

NUV_TRANSPORT_API void ZEV_SrtpResetRecvStat(uint32_t uiSlot)
{
    if (uiSlot >= SRTP_RECV_SLOTS) {
        return;
    }
    Zero(&G().astRecvStat[uiSlot], sizeof(tagSrtpRecvStat));
    if (uiSlot == 0) {
        MEDIA_LOG_INFO(MEDIA_LOG_VIDEO_TRACE, "SRTPINFO reset RecvStat(%u) to 0", uiSlot);
    }
}

NUV_TRANSPORT_API void ZEV_SrtpPrintRecvStat(uint32_t uiSlot, int iCode, const char *pcText)
{
    if (uiSlot >= SRTP_RECV_SLOTS) {
        return;
    }
    const tagSrtpRecvStat &st = G().astRecvStat[uiSlot];
    StatLine line;
    line.Add(
        "SRTPINFO ssrc(%u) %s(%d) index(%u) myroc(%u) recv_max_sn(%u) roc_result(%llu) "
        "recv sn(%u) recv pkt(%u) recv err pkt(%u)(7:%u 9:%u 10:%u) saved %d sn : ",
        st.uiSsrc, pcText != nullptr ? pcText : "", iCode, uiSlot, st.uiRoc, st.uiMaxSn,
        static_cast<unsigned long long>(st.ulMaxIndex), st.uiLastSn, st.uiPackets, st.uiErrPackets,
        st.uiAuthFail, st.uiReplayFail, st.uiReplayOld, SRTP_STAT_RING);
    for (uint32_t i = 0; i < SRTP_STAT_RING; i++) {
        line.Add("%u ", st.auiSn[(st.uiPos + i) % SRTP_STAT_RING]);
    }
    line.Add(", saved %d ts : ", SRTP_STAT_RING);
    for (uint32_t i = 0; i < SRTP_STAT_RING; i++) {
        line.Add("%u ", st.auiTs[(st.uiPos + i) % SRTP_STAT_RING]);
    }
    MEDIA_LOG_INFO(MEDIA_LOG_VIDEO_TRACE, "%s", line.Text());
}

NUV_TRANSPORT_API void ZEV_SrtpCalcRocValue(uint32_t uiSlot)
{
    if (uiSlot >= SRTP_RECV_SLOTS) {
        return;
    }
    tagSrtpRecvStat &st = G().astRecvStat[uiSlot];
    const uint32_t m = st.uiMaxSn;
    const uint32_t s = st.uiLastSn;
    uint32_t v = st.uiRoc;
    bool rolled = false;
    if (m >= 0x8000 && s + 0x8000 < m) {
        st.uiRoc++;
        v = st.uiRoc;
        rolled = true;
    } else if (m < 0x8000 && s > m + 0x8000) {
        v = st.uiRoc - 1;  // a late packet of the previous cycle
    }
    uint64_t index = static_cast<uint64_t>(v) << 16 | s;
    if (index > st.ulMaxIndex) {
        st.ulMaxIndex = index;
        st.uiMaxSn = s;
    }
    if (rolled) {
        ZEV_SrtpPrintRecvStat(uiSlot, 0, "ROC");
    }
}

}  // extern "C"
