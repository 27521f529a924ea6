// Splitting a received RTCP compound into one self-contained compound per media SSRC: the
// peer's report reduced to the block about that SSRC, its SDES and BYE, and the feedback
// addressed to that SSRC.

#include <atomic>
#include <new>

#include "media_log.h"
#include "rtcp_wire.h"
#include "zev_rtcp.h"

using namespace rtcpwire;

namespace {

constexpr uint32_t kStageRoom = 100;

// Working lists of one split; nothing is kept between calls.
struct SplitWork {
    _RTCP_BLOCK sr[RTCP_LIST_ROOM];
    _RTCP_BLOCK rr[RTCP_LIST_ROOM];
    _RTCP_BLOCK tf[RTCP_LIST_ROOM];  // transport feedback: NACK, TMMBR, TMMBN
    _RTCP_BLOCK fir[RTCP_LIST_ROOM];
    _RTCP_BLOCK arq[RTCP_LIST_ROOM];
    uint8_t srNum = 0, rrNum = 0, tfNum = 0, firNum = 0, arqNum = 0;
    _RTCP_BLOCK sdes;
    _RTCP_BLOCK bye;
    uint8_t sdesOn = 0, byeOn = 0;
    _RTCP_PACKET stage[kStageRoom];
    uint32_t stageNum = 0;
};

// A split's working lists are some 380 KB: too much to take from the heap and give back for every
// received compound. The area of the last split is kept for the next; a split that finds it taken
// (another thread is splitting) uses one of its own. Each split starts from empty lists.
class WorkArea {
public:
    WorkArea() = default;
    WorkArea(const WorkArea &) = delete;
    WorkArea &operator=(const WorkArea &) = delete;
    ~WorkArea() { delete m_spare.exchange(nullptr); }

    SplitWork *Take()
    {
        SplitWork *w = m_spare.exchange(nullptr);
        return w != nullptr ? new (w) SplitWork : new (std::nothrow) SplitWork;
    }

    void Give(SplitWork *w)
    {
        SplitWork *none = nullptr;
        if (!m_spare.compare_exchange_strong(none, w)) {
            delete w;
        }
    }

private:
    std::atomic<SplitWork *> m_spare{nullptr};
};

WorkArea g_workArea;

void LogBeyond(uint32_t len, uint32_t remain)
{
    MEDIA_LOG_ERR(MEDIA_LOG_VIDEO_TRACE, "pktLen(%u) beyond maxPktLen(%u) !", len, remain);
}

void LogShort(uint32_t len, uint32_t need)
{
    MEDIA_LOG_ERR(MEDIA_LOG_VIDEO_TRACE, "pktLen(%u) shorter than its fixed part(%u) !", len, need);
}

// The packet's length when its header and all of it lie within the compound.
bool CheckedLength(const uint8_t *pkt, uint32_t remain, uint32_t *len)
{
    if (remain < kHeader) {
        LogBeyond(kHeader, remain);
        return false;
    }
    *len = StdLength(pkt);
    if (remain < *len) {
        LogBeyond(*len, remain);
        return false;
    }
    return true;
}

// The length without padding; false when the pad count is 0 or larger than the packet.
bool ValidLength(const uint8_t *pkt, uint32_t len, uint32_t *valid)
{
    *valid = len;
    if ((pkt[0] & 0x20) == 0) {
        return true;
    }
    *valid = len - pkt[len - 1];
    if (*valid >= len) {
        MEDIA_LOG_ERR(MEDIA_LOG_VIDEO_TRACE, "vallidPktlen(%u) beyond pktLen(%u) !", *valid, len);
        return false;
    }
    return true;
}

// SDES, BYE and NACK packets are carried whole into the middle of output compounds, where no
// packet may be padded (RFC 3550 6.4.1: only the last of a compound): they go without their
// padding, which must then be whole 32-bit words.
bool WholeWords(uint32_t valid, uint32_t len)
{
    if (valid % 4 != 0) {
        MEDIA_LOG_ERR(MEDIA_LOG_VIDEO_TRACE, "vallidPktlen(%u) beyond pktLen(%u) !", valid, len);
        return false;
    }
    return true;
}

void CopyUnpadded(uint8_t *to, const uint8_t *pkt, uint32_t valid)
{
    memcpy(to, pkt, valid);
    to[0] &= static_cast<uint8_t>(~0x20);
    SetLengthField(to, valid);
}

// Header, length and padding checks of the SR, RR and feedback parsers.
bool CheckedPacket(const uint8_t *pkt, uint32_t remain, uint32_t minLen, uint32_t *len,
                   uint32_t *valid)
{
    if (!CheckedLength(pkt, remain, len)) {
        return false;
    }
    if (*len < minLen) {
        LogShort(*len, minLen);
        return false;
    }
    return ValidLength(pkt, *len, valid);
}

// Arguments and checks of the two feedback parsers; sets the consumed length.
bool FeedbackPacket(const uint8_t *pkt, uint32_t *consumed, const _RTCP_BLOCK *blocks,
                    const uint8_t *count, uint32_t remain, uint32_t *len, uint32_t *valid)
{
    if (pkt == nullptr || consumed == nullptr || blocks == nullptr || count == nullptr ||
        !CheckedPacket(pkt, remain, kHeader, len, valid)) {
        return false;
    }
    *consumed = *len;
    return true;
}

_RTCP_BLOCK *NextItem(_RTCP_BLOCK *blocks, uint8_t *count, uint8_t room)
{
    if (*count >= room) {
        return nullptr;
    }
    _RTCP_BLOCK *b = &blocks[(*count)++];
    b->ucFmt = 0;
    b->uiBitrate = 0;
    return b;
}

/* SR (RFC 3550 6.4.1) and RR (6.4.2):
 *
 * +---------------+---------------+-------------------------------+
 * |V=2|P|   RC    |   PT=200/201  |             length            |
 * |                         SSRC of sender                        |
 * |   SR only: NTP timestamp (8), RTP timestamp, packet and octet counts (20 bytes)   |
 * |   report block 1: SSRC of source, loss, jitter, LSR, DLSR (24 bytes)             |
 * |   ... RC blocks ...                                                              |
 *
 * Item 0 is the base (no report block, SSRC 0); each report block gives an item of the base
 * followed by that block alone, whose SSRC is the block's source. */
int ParseReport(const uint8_t *pkt, uint32_t *consumed, _RTCP_BLOCK *blocks, uint8_t *count,
                uint8_t room, uint32_t remain, uint8_t type, uint32_t baseLen)
{
    uint32_t len = 0;
    uint32_t valid = 0;
    if (pkt == nullptr || consumed == nullptr || blocks == nullptr || count == nullptr ||
        !CheckedPacket(pkt, remain, baseLen, &len, &valid)) {
        return 1;
    }
    *consumed = len;
    _RTCP_BLOCK *base = NextItem(blocks, count, room);
    if (base == nullptr) {
        return 0;
    }
    memcpy(base->aucData, pkt, baseLen);
    base->aucData[0] = 0x80;
    SetLengthField(base->aucData, baseLen);
    base->ucPacketType = type;
    base->uiSsrc = 0;
    base->usLen = static_cast<uint16_t>(baseLen);
    uint32_t rc = pkt[0] & 0x1F;
    if (rc == 0 || valid < baseLen || (valid - baseLen) % kReportBlock != 0 ||
        (valid - baseLen) / kReportBlock != rc) {
        return 0;
    }
    for (uint32_t i = 0; i < rc; i++) {
        _RTCP_BLOCK *b = NextItem(blocks, count, room);
        if (b == nullptr) {
            break;
        }
        const uint8_t *block = pkt + baseLen + i * kReportBlock;
        memcpy(b->aucData, base->aucData, baseLen);
        memcpy(b->aucData + baseLen, block, kReportBlock);
        b->aucData[0] = 0x81;
        SetLengthField(b->aucData, baseLen + kReportBlock);
        b->ucPacketType = type;
        b->uiSsrc = nuv_get_be32(block);
        b->usLen = static_cast<uint16_t>(baseLen + kReportBlock);
    }
    return 0;
}

/* Feedback with FCI entries of 8 bytes (RFC 5104 4.2.1 TMMBR, 4.2.2 TMMBN, 4.3.1 FIR):
 *
 * +---------------+---------------+-------------------------------+
 * |V=2|P|   FMT   |  PT=205/206   |             length            |
 * |                  SSRC of packet sender                        |
 * |                  SSRC of media source (0)                     |
 * |                  FCI: SSRC                                    |
 * | MxTBR Exp | MxTBR Mantissa (17 bits)    | Measured Overhead   |  (FIR: seq nr, reserved)
 *
 * Each entry gives an item of the first 12 bytes followed by that entry (20 bytes). */
void SplitFci(const uint8_t *pkt, uint32_t valid, _RTCP_BLOCK *blocks, uint8_t *count, uint8_t room,
              uint8_t type, uint8_t fmtField, bool bitrate)
{
    if (valid <= kFbFixed || (valid - kFbFixed) % kFciEntry != 0) {
        return;
    }
    for (uint32_t at = kFbFixed; at < valid; at += kFciEntry) {
        _RTCP_BLOCK *b = NextItem(blocks, count, room);
        if (b == nullptr) {
            return;
        }
        memcpy(b->aucData, pkt, kFbFixed);
        memcpy(b->aucData + kFbFixed, pkt + at, kFciEntry);
        b->aucData[0] &= static_cast<uint8_t>(~0x20);  // the item carries no padding
        SetLengthField(b->aucData, kFbFixed + kFciEntry);
        b->ucPacketType = type;
        b->ucFmt = fmtField;
        b->uiSsrc = nuv_get_be32(pkt + at);
        b->uiBitrate = bitrate ? RtcpFciBitrate(pkt + at) : 0;
        b->usLen = static_cast<uint16_t>(kFbFixed + kFciEntry);
    }
}

void AppendTo(_RTCP_PACKET *to, const uint8_t *data, uint32_t len)
{
    if (to->usLen + len <= RTCP_PACKET_MAX) {
        memcpy(to->aucData + to->usLen, data, len);
        to->usLen = static_cast<uint16_t>(to->usLen + len);
    }
}

enum class Walk { kDone, kZeroLength };

Walk WalkCompound(const uint8_t *buf, uint32_t len, SplitWork *w)
{
    uint32_t off = 0;
    while (off < len && IsPacketStart(buf[off])) {
        const uint8_t *p = buf + off;
        uint32_t remain = len - off;
        uint32_t consumed = 0;
        int ret = 1;
        if (p[0] == 1) {
            if (remain < kHeader || !IsTextArq(p)) {
                MEDIA_LOG_ERR(MEDIA_LOG_VIDEO, "RFC Version error too !");
                break;
            }
            ret = ZEV_ParseARQPacket(p, &consumed, w->arq, &w->arqNum, RTCP_LIST_ROOM, remain);
        } else if (remain < 2) {
            LogBeyond(kHeader, remain);
        } else {
            switch (p[1]) {
            case RTCP_SR:
                ret = ZEV_ParseSRPacket(p, &consumed, w->sr, &w->srNum, RTCP_LIST_ROOM, remain);
                break;
            case RTCP_RR:
                ret = ZEV_ParseRRPacket(p, &consumed, w->rr, &w->rrNum, RTCP_LIST_ROOM, remain);
                break;
            case RTCP_SDES:
                ret = ZEV_ParseSDESPacket(p, &consumed, &w->sdes, &w->sdesOn, remain);
                break;
            case RTCP_BYE:
                ret = ZEV_ParseBYEPacket(p, &consumed, &w->bye, &w->byeOn, remain);
                break;
            case RTCP_APP:
                ret = ZEV_ParseAPPPacket(p, &consumed, remain);
                break;
            case RTCP_RTPFB:
                ret = ZEV_ParseFBPacket(p, &consumed, w->tf, &w->tfNum, RTCP_LIST_ROOM, remain);
                break;
            case RTCP_PSFB:
                ret = ZEV_ParsePSFBPacket(p, &consumed, w->fir, &w->firNum, RTCP_LIST_ROOM, remain);
                break;
            case RTCP_ARQ:
                ret = ZEV_ParseARQPacket(p, &consumed, w->arq, &w->arqNum, RTCP_LIST_ROOM, remain);
                break;
            default:
                // Another type: stepped over by its length.
                ret = CheckedLength(p, remain, &consumed) ? 0 : 1;
                break;
            }
        }
        if (ret == 1) {
            MEDIA_LOG_ERR(MEDIA_LOG_VIDEO, "1 == ret !");
            break;
        }
        if (consumed == 0) {
            MEDIA_LOG_INFO(MEDIA_LOG_VIDEO_TRACE, "ZEV_ParseARQPacket RecvPacketLen : %u",
                           consumed);
            return Walk::kZeroLength;
        }
        off += consumed;
    }
    return Walk::kDone;
}

// Stages one compound per report block, of the SR items first, then of the RR items: an RR may
// follow an SR with further report blocks (RFC 3550 6.4.2). Stage 0 is the first report's base;
// a later report packet's base is not a compound of its own.
void StageReports(SplitWork *w, const _RTCP_BLOCK *reports, uint8_t num)
{
    for (uint8_t i = 0; i < num && w->stageNum < kStageRoom; i++) {
        if (w->stageNum > 0 && reports[i].uiSsrc == 0) {
            continue;
        }
        _RTCP_PACKET &s = w->stage[w->stageNum++];
        s.uiSsrc = reports[i].uiSsrc;
        s.usLen = reports[i].usLen;
        memcpy(s.aucData, reports[i].aucData, reports[i].usLen);
    }
}

// Adds the items of one feedback category to the staged compounds: to the last staged one
// (not the base) of the item's SSRC, or to a new one built on the base. Matches are looked up
// for the whole category before any compound is added.
void StageCategory(SplitWork *w, const _RTCP_BLOCK *items, uint8_t num, bool onlyNack)
{
    int match[RTCP_LIST_ROOM];
    const uint32_t staged = w->stageNum;
    for (uint8_t i = 0; i < num; i++) {
        match[i] = -1;
        for (uint32_t s = 1; s < staged; s++) {
            if (w->stage[s].uiSsrc == items[i].uiSsrc) {
                match[i] = static_cast<int>(s);
            }
        }
    }
    const _RTCP_PACKET &base = w->stage[0];
    for (uint8_t i = 0; i < num; i++) {
        const _RTCP_BLOCK &it = items[i];
        if (onlyNack && (it.aucData[0] & 0x1F) != RTCP_FMT_NACK) {
            continue;
        }
        if (match[i] >= 0) {
            AppendTo(&w->stage[match[i]], it.aucData, it.usLen);
            continue;
        }
        if (w->stageNum >= kStageRoom || base.usLen + it.usLen > RTCP_PACKET_MAX) {
            continue;
        }
        _RTCP_PACKET &n = w->stage[w->stageNum++];
        n.uiSsrc = it.uiSsrc;
        memcpy(n.aucData, base.aucData, base.usLen);
        n.usLen = base.usLen;
        AppendTo(&n, it.aucData, it.usLen);
    }
}

int Split(const uint8_t *buf, uint32_t len, _RTCP_PACKET *out, uint8_t *count, uint8_t max,
          _RTCP_FBTMMBR_INFO *info)
{
    if (buf == nullptr || out == nullptr || count == nullptr) {
        return 1;
    }
    if (len == 0 || !IsPacketStart(buf[0])) {
        *count = 0;
        return 0;
    }
    SplitWork *w = g_workArea.Take();
    if (w == nullptr) {
        return 1;
    }
    if (WalkCompound(buf, len, w) == Walk::kZeroLength) {
        g_workArea.Give(w);
        return 1;
    }
    if (info != nullptr) {
        for (uint8_t i = 0; i < w->tfNum; i++) {
            const _RTCP_BLOCK &it = w->tf[i];
            uint8_t fmt = it.aucData[0] & 0x1F;
            _RTCP_TMMBR_INFO *list = fmt == RTCP_FMT_TMMBR ? info->astTmmbr : info->astTmmbn;
            uint8_t &num = fmt == RTCP_FMT_TMMBR ? info->ucTmmbrNum : info->ucTmmbnNum;
            if ((fmt == RTCP_FMT_TMMBR || fmt == RTCP_FMT_TMMBN) && num < RTCP_FB_TMMBR_MAX) {
                list[num].uiSsrc = it.uiSsrc;
                list[num].uiBitrate = it.uiBitrate;
                num++;
            }
        }
    }
    StageReports(w, w->sr, w->srNum);
    StageReports(w, w->rr, w->rrNum);
    if (w->stageNum > 0) {
        for (uint32_t s = 0; s < w->stageNum && w->sdesOn != 0; s++) {
            AppendTo(&w->stage[s], w->sdes.aucData, w->sdes.usLen);
        }
        for (uint32_t s = 0; s < w->stageNum && w->byeOn != 0; s++) {
            AppendTo(&w->stage[s], w->bye.aucData, w->bye.usLen);
        }
        StageCategory(w, w->tf, w->tfNum, info != nullptr);
        StageCategory(w, w->fir, w->firNum, false);
        StageCategory(w, w->arq, w->arqNum, false);
    }
    uint32_t n = w->stageNum > 1 ? w->stageNum - 1 : 0;
    if (n > max) {
        n = max;
    }
    for (uint32_t i = 0; i < n; i++) {
        const _RTCP_PACKET &s = w->stage[i + 1];
        out[i].uiSsrc = s.uiSsrc;
        out[i].usLen = s.usLen;
        memcpy(out[i].aucData, s.aucData, s.usLen);
    }
    *count = static_cast<uint8_t>(n);
    g_workArea.Give(w);
    return 0;
}

}  // namespace

extern "C" {

// mantissa << exp bit/s, in units of 1024 bit/s. The exponent's 6 bits reach 2^63 x mantissa:
// computed in 64 bits and held at the largest 32-bit rate when beyond it (any exponent above 41
// with a mantissa other than 0 is).
uint32_t RtcpFciBitrate(const uint8_t *pucFci)
{
    const uint32_t exp = pucFci[4] >> 2;
    const uint64_t mantissa = static_cast<uint32_t>(pucFci[4] & 3) << 15 |
                              static_cast<uint32_t>(pucFci[5]) << 7 | pucFci[6] >> 1;
    if (mantissa == 0) {
        return 0;
    }
    if (exp > 41) {
        return UINT32_MAX;
    }
    const uint64_t units = (mantissa << exp) >> 10;
    return units > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(units);
}

NUV_TRANSPORT_API int ZEV_ParseSRPacket(const uint8_t *pucPkt, uint32_t *puiConsumed,
                                        _RTCP_BLOCK *pstBlocks, uint8_t *pucCount, uint8_t ucRoom,
                                        uint32_t uiRemain)
{
    return ParseReport(pucPkt, puiConsumed, pstBlocks, pucCount, ucRoom, uiRemain, RTCP_SR,
                       kSrBase);
}

NUV_TRANSPORT_API int ZEV_ParseRRPacket(const uint8_t *pucPkt, uint32_t *puiConsumed,
                                        _RTCP_BLOCK *pstBlocks, uint8_t *pucCount, uint8_t ucRoom,
                                        uint32_t uiRemain)
{
    return ParseReport(pucPkt, puiConsumed, pstBlocks, pucCount, ucRoom, uiRemain, RTCP_RR,
                       kRrBase);
}

NUV_TRANSPORT_API int ZEV_ParseSDESPacket(const uint8_t *pucPkt, uint32_t *puiConsumed,
                                          _RTCP_BLOCK *pstSdes, uint8_t *pucPresent,
                                          uint32_t uiRemain)
{
    uint32_t len = 0;
    uint32_t valid = 0;
    if (pucPkt == nullptr || puiConsumed == nullptr || pstSdes == nullptr ||
        pucPresent == nullptr || !CheckedLength(pucPkt, uiRemain, &len)) {
        return 1;
    }
    if (len > RTCP_PACKET_MAX) {
        LogBeyond(len, RTCP_PACKET_MAX);
        return 1;
    }
    if (!ValidLength(pucPkt, len, &valid) || !WholeWords(valid, len)) {
        return 1;
    }
    *puiConsumed = len;
    CopyUnpadded(pstSdes->aucData, pucPkt, valid);
    pstSdes->usLen = static_cast<uint16_t>(valid);
    pstSdes->ucPacketType = RTCP_SDES;
    *pucPresent = 1;
    return 0;
}

NUV_TRANSPORT_API int ZEV_ParseBYEPacket(const uint8_t *pucPkt, uint32_t *puiConsumed,
                                         _RTCP_BLOCK *pstBye, uint8_t *pucPresent,
                                         uint32_t uiRemain)
{
    uint32_t len = 0;
    uint32_t valid = 0;
    if (pucPkt == nullptr || puiConsumed == nullptr || pstBye == nullptr || pucPresent == nullptr ||
        !CheckedLength(pucPkt, uiRemain, &len) || !ValidLength(pucPkt, len, &valid) ||
        !WholeWords(valid, len)) {
        return 1;
    }
    *puiConsumed = len;
    uint32_t have = *pucPresent != 0 ? pstBye->usLen : 0;
    if (have + valid <= RTCP_PACKET_MAX) {
        CopyUnpadded(pstBye->aucData + have, pucPkt, valid);
        pstBye->usLen = static_cast<uint16_t>(have + valid);
    } else {
        pstBye->usLen = static_cast<uint16_t>(have);
    }
    pstBye->ucPacketType = RTCP_BYE;
    *pucPresent = 1;
    return 0;
}

NUV_TRANSPORT_API int ZEV_ParseAPPPacket(const uint8_t *pucPkt, uint32_t *puiConsumed,
                                         uint32_t uiRemain)
{
    uint32_t len = 0;
    if (pucPkt == nullptr || puiConsumed == nullptr || !CheckedLength(pucPkt, uiRemain, &len)) {
        return 1;
    }
    *puiConsumed = len;
    return 0;
}

/* Generic NACK (RFC 4585 6.2.1): the 12-byte fixed part, then FCI entries {PID, BLP}. The
 * whole packet (without padding) is one item of its media source (bytes 8-11). */
NUV_TRANSPORT_API int ZEV_ParseFBPacket(const uint8_t *pucPkt, uint32_t *puiConsumed,
                                        _RTCP_BLOCK *pstBlocks, uint8_t *pucCount, uint8_t ucRoom,
                                        uint32_t uiRemain)
{
    uint32_t len = 0;
    uint32_t valid = 0;
    if (!FeedbackPacket(pucPkt, puiConsumed, pstBlocks, pucCount, uiRemain, &len, &valid)) {
        return 1;
    }
    uint8_t fmt = Fmt(pucPkt);
    if (fmt == RTCP_FMT_NACK) {
        if (valid < kFbFixed) {
            LogShort(valid, kFbFixed);
            return 1;
        }
        if (len > RTCP_PACKET_MAX) {
            LogBeyond(len, RTCP_PACKET_MAX);
            return 1;
        }
        if (!WholeWords(valid, len)) {
            return 1;
        }
        _RTCP_BLOCK *b = NextItem(pstBlocks, pucCount, ucRoom);
        if (b != nullptr) {
            CopyUnpadded(b->aucData, pucPkt, valid);
            b->usLen = static_cast<uint16_t>(valid);
            b->ucPacketType = RTCP_RTPFB;
            b->ucFmt = fmt;
            b->uiSsrc = nuv_get_be32(pucPkt + 8);
        }
    } else if (fmt == RTCP_FMT_TMMBR || fmt == RTCP_FMT_TMMBN) {
        SplitFci(pucPkt, valid, pstBlocks, pucCount, ucRoom, RTCP_RTPFB, fmt, true);
    }
    return 0;
}

NUV_TRANSPORT_API int ZEV_ParsePSFBPacket(const uint8_t *pucPkt, uint32_t *puiConsumed,
                                          _RTCP_BLOCK *pstBlocks, uint8_t *pucCount, uint8_t ucRoom,
                                          uint32_t uiRemain)
{
    uint32_t len = 0;
    uint32_t valid = 0;
    if (!FeedbackPacket(pucPkt, puiConsumed, pstBlocks, pucCount, uiRemain, &len, &valid)) {
        return 1;
    }
    if (Fmt(pucPkt) == RTCP_FMT_FIR) {
        SplitFci(pucPkt, valid, pstBlocks, pucCount, ucRoom, RTCP_PSFB, 0, false);
    }
    return 0;
}

NUV_TRANSPORT_API int ZEV_ParseARQPacket(const uint8_t *pucPkt, uint32_t *puiConsumed,
                                         _RTCP_BLOCK *pstBlocks, uint8_t *pucCount, uint8_t ucRoom,
                                         uint32_t uiRemain)
{
    if (pucPkt == nullptr || puiConsumed == nullptr || pstBlocks == nullptr ||
        pucCount == nullptr) {
        return 1;
    }
    if (uiRemain < kArqLengthEnd) {
        LogBeyond(kArqLengthEnd, uiRemain);
        return 1;
    }
    uint32_t len = nuv_get_be16(pucPkt + 4);
    *puiConsumed = len;
    if (len == 0) {
        return 0;  // the walk fails the whole call on it
    }
    if (uiRemain < len) {
        LogBeyond(len, uiRemain);
        return 1;
    }
    if (len < kArqMin) {
        LogShort(len, kArqMin);
        return 1;
    }
    if (len > RTCP_PACKET_MAX) {
        LogBeyond(len, RTCP_PACKET_MAX);
        return 1;
    }
    _RTCP_BLOCK *b = NextItem(pstBlocks, pucCount, ucRoom);
    if (b != nullptr) {
        memcpy(b->aucData, pucPkt, len);
        b->usLen = static_cast<uint16_t>(len);
        b->ucPacketType = RTCP_ARQ;
        b->uiSsrc = nuv_get_be32(pucPkt + kArqSsrcAt);
    }
    return 0;
}

NUV_TRANSPORT_API int ZEV_ParseRtcpToSingleStream(const uint8_t *pucBuf, uint32_t uiLen,
                                                  _RTCP_PACKET *pstOut, uint8_t *pucCount,
                                                  uint8_t ucMax)
{
    return Split(pucBuf, uiLen, pstOut, pucCount, ucMax, nullptr);
}

NUV_TRANSPORT_API int ZEV_ParseRtcpToSingleStreamForKX47(const uint8_t *pucBuf, uint32_t uiLen,
                                                         _RTCP_PACKET *pstOut, uint8_t *pucCount,
                                                         uint8_t ucMax, _RTCP_FBTMMBR_INFO *pstInfo)
{
    if (pstInfo == nullptr) {
        return 1;
    }
    return Split(pucBuf, uiLen, pstOut, pucCount, ucMax, pstInfo);
}

}  // extern "C"
