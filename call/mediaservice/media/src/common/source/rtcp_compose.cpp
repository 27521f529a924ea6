// Merging the per-track compounds of the sending side into one compound, and the
// stand-alone TMMBR and TMMBN requests (RFC 5104) with their receiver report and SDES.

#include <new>

#include "media_log.h"
#include "rtcp_wire.h"
#include "zev_rtcp.h"

using namespace rtcpwire;

namespace {

constexpr uint32_t kFciPacket = kFbFixed + kFciEntry;  // a request of one entry: 20 bytes
constexpr uint32_t kFciPacketPadded = 24;
constexpr const char *kCname = "ZEV";

// The packet's length when its header and all of it lie within what is left of the track's
// compound and it is at least minLen long.
bool Bounded(const uint8_t *pkt, uint32_t remain, uint32_t minLen, uint32_t *len)
{
    if (remain < kHeader) {
        return false;
    }
    *len = StdLength(pkt);
    if (*len > remain || *len < minLen) {
        MEDIA_LOG_ERR(MEDIA_LOG_VIDEO_TRACE, "pktLen(%u) beyond maxPktLen(%u) !", *len, remain);
        return false;
    }
    return true;
}

void StoreFirst(uint8_t *block, uint32_t *blockLen, uint32_t room, const uint8_t *pkt, uint32_t len)
{
    if (*blockLen == 0 && len <= room) {
        memcpy(block, pkt, len);
        *blockLen = len;
    }
}

bool Listed(const uint32_t *list, uint32_t num, uint32_t ssrc)
{
    for (uint32_t i = 0; i < num; i++) {
        if (list[i] == ssrc) {
            return true;
        }
    }
    return false;
}

/* Report blocks of every SR (RR) are gathered behind the header and sender part of the first
 * one seen; the report count and the length follow each block:
 *
 * +---------------+---------------+-------------------------------+
 * |V=2|P|  RC+n   |      PT       |        length + 6n            |
 * |      sender SSRC (and SR sender info) of the first seen       |
 * |      report block 1 ... report block n (24 bytes each)        |
 */
int ComposeReport(const uint8_t *pkt, uint32_t *consumed, uint8_t *block, uint32_t *blockLen,
                  uint32_t remain, uint32_t baseLen)
{
    uint32_t len = 0;
    if (!Bounded(pkt, remain, baseLen, &len)) {
        return 1;
    }
    *consumed = len;
    if (*blockLen == 0) {
        memcpy(block, pkt, baseLen);
        block[0] = 0x80;
        SetLengthField(block, baseLen);
        *blockLen = baseLen;
    }
    uint32_t rc = pkt[0] & 0x1F;
    if ((len - baseLen) % kReportBlock != 0 || (len - baseLen) / kReportBlock != rc) {
        return 0;
    }
    for (uint32_t i = 0; i < rc && *blockLen + kReportBlock <= RTCP_MERGE_REPORT_ROOM; i++) {
        memcpy(block + *blockLen, pkt + baseLen + i * kReportBlock, kReportBlock);
        *blockLen += kReportBlock;
        block[0] = static_cast<uint8_t>(0x80 + (*blockLen - baseLen) / kReportBlock);
        SetLengthField(block, *blockLen);
    }
    return 0;
}

/* TMMBR and TMMBN (RFC 5104 4.2): the first request's 12-byte fixed part, then one FCI entry
 * {SSRC, exponent, mantissa, overhead} per SSRC, the first of each SSRC kept. Only requests of
 * one entry (20 bytes, or 24 with 4 bytes after the entry) are merged; the bytes after the
 * entry are not carried, so the merged FCI list stays whole. */
void MergeFci(const uint8_t *pkt, uint8_t *block, uint32_t *blockLen, uint32_t *list,
              uint32_t *listNum, _RTCP_TMMBR_INFO *table)
{
    uint32_t ssrc = nuv_get_be32(pkt + kFbFixed);
    if (*blockLen == 0) {
        memcpy(block, pkt, kFciPacket);
        block[0] &= static_cast<uint8_t>(~0x20);
        *blockLen = kFciPacket;
    } else if (Listed(list, *listNum, ssrc) || *blockLen + kFciEntry > RTCP_MERGE_FB_ROOM) {
        return;
    } else {
        memcpy(block + *blockLen, pkt + kFbFixed, kFciEntry);
        *blockLen += kFciEntry;
    }
    SetLengthField(block, *blockLen);
    if (*listNum < RTCP_MERGE_SSRC_LIST) {
        list[(*listNum)++] = ssrc;
    }
    if (table != nullptr) {
        saveTmmbrInfo(pkt, table, ssrc);
    }
}

void BuildFciRequest(uint8_t *out, uint32_t *len, uint8_t fmt, uint32_t ssrc,
                     const _RTCP_TMMBR_INFO *items, uint8_t count)
{
    uint8_t *p = out + *len;
    p[0] = static_cast<uint8_t>(0x80 | fmt);
    p[1] = RTCP_RTPFB;
    nuv_put_be32(p + 4, ssrc);
    nuv_put_be32(p + 8, 0);  // media source: 0
    for (uint8_t i = 0; i < count; i++) {
        RtcpEncodeFci(p + kFbFixed + i * kFciEntry, items[i].uiSsrc, items[i].uiBitrate);
    }
    uint32_t size = kFbFixed + kFciEntry * count;
    SetLengthField(p, size);
    *len += size;
}

int ComposeStream(uint32_t ssrc, const _RTCP_TMMBR_INFO *items, uint8_t count, uint8_t *out,
                  uint32_t *outLen, uint8_t fmt)
{
    if (count > RTCP_TMMB_STREAM_MAX || out == nullptr || outLen == nullptr ||
        (count > 0 && items == nullptr)) {
        return 1;
    }
    buildRR(out, outLen, ssrc);
    buildSDES(out, outLen, ssrc, kCname);
    BuildFciRequest(out, outLen, fmt, ssrc, items, count);
    return 0;
}

}  // namespace

extern "C" {

// The rate in bit/s is computed in 64 bits: a rate of 2^22 units or more is 2^32 bit/s or more.
// Every 32-bit rate is then codable exactly up to the mantissa's 17 bits, with an exponent of at
// most 26 of the field's 63.
void RtcpEncodeFci(uint8_t *pucFci, uint32_t uiSsrc, uint32_t uiBitrate)
{
    const uint64_t v = static_cast<uint64_t>(uiBitrate) * 1024u;
    uint32_t exp = 0;
    while (v > (uint64_t{kFciMantissaMax} << exp)) {
        exp++;
    }
    const uint32_t mantissa = static_cast<uint32_t>(v >> exp);
    nuv_put_be32(pucFci, uiSsrc);
    pucFci[4] = static_cast<uint8_t>(exp << 2 | ((mantissa >> 15) & 3));
    pucFci[5] = static_cast<uint8_t>(mantissa >> 7);
    pucFci[6] = static_cast<uint8_t>(mantissa << 1);
    pucFci[7] = 0;
}

void saveTmmbrInfo(const uint8_t *pucPkt, _RTCP_TMMBR_INFO *pstTable, uint32_t uiSsrc)
{
    uint32_t rate = RtcpFciBitrate(pucPkt + kFbFixed);
    for (uint32_t i = 0; i < RTCP_TMMBR_TABLE; i++) {
        if (pstTable[i].uiSsrc == uiSsrc) {
            pstTable[i].uiBitrate = rate;
            return;
        }
    }
    for (uint32_t i = 0; i < RTCP_TMMBR_TABLE; i++) {
        if (pstTable[i].uiSsrc == 0) {
            pstTable[i].uiSsrc = uiSsrc;
            pstTable[i].uiBitrate = rate;
            return;
        }
    }
}

NUV_TRANSPORT_API int ZEV_ComposeSRPacket(const uint8_t *pucPkt, uint32_t *puiConsumed,
                                          _RTCP_COMPOSE_BUF *pstBuf, uint32_t uiRemain)
{
    return ComposeReport(pucPkt, puiConsumed, pstBuf->aucSr, &pstBuf->uiSrLen, uiRemain, kSrBase);
}

NUV_TRANSPORT_API int ZEV_ComposeRRPacket(const uint8_t *pucPkt, uint32_t *puiConsumed,
                                          _RTCP_COMPOSE_BUF *pstBuf, uint32_t uiRemain)
{
    return ComposeReport(pucPkt, puiConsumed, pstBuf->aucRr, &pstBuf->uiRrLen, uiRemain, kRrBase);
}

NUV_TRANSPORT_API int ZEV_ComposeSDESPacket(const uint8_t *pucPkt, uint32_t *puiConsumed,
                                            _RTCP_COMPOSE_BUF *pstBuf, uint32_t uiRemain)
{
    uint32_t len = 0;
    if (!Bounded(pucPkt, uiRemain, kHeader, &len)) {
        return 1;
    }
    *puiConsumed = len;
    StoreFirst(pstBuf->aucSdes, &pstBuf->uiSdesLen, RTCP_MERGE_SMALL_ROOM, pucPkt, len);
    return 0;
}

NUV_TRANSPORT_API int ZEV_ComposeBYEPacket(const uint8_t *pucPkt, uint32_t *puiConsumed,
                                           _RTCP_COMPOSE_BUF *pstBuf, uint32_t uiRemain)
{
    uint32_t len = 0;
    if (!Bounded(pucPkt, uiRemain, kHeader, &len)) {
        return 1;
    }
    *puiConsumed = len;
    StoreFirst(pstBuf->aucBye, &pstBuf->uiByeLen, RTCP_MERGE_SMALL_ROOM, pucPkt, len);
    return 0;
}

NUV_TRANSPORT_API int ZEV_ComposeAPPPacket(const uint8_t *pucPkt, uint32_t *puiConsumed,
                                           _RTCP_COMPOSE_BUF *pstBuf, uint32_t uiRemain)
{
    uint32_t len = 0;
    if (!Bounded(pucPkt, uiRemain, kHeader, &len)) {
        return 1;
    }
    *puiConsumed = len;
    StoreFirst(pstBuf->aucApp, &pstBuf->uiAppLen, RTCP_MERGE_SMALL_ROOM, pucPkt, len);
    return 0;
}

NUV_TRANSPORT_API int ZEV_ComposeFBPacket(const uint8_t *pucPkt, uint32_t *puiConsumed,
                                          _RTCP_COMPOSE_BUF *pstBuf, uint32_t uiRemain)
{
    uint32_t len = 0;
    if (!Bounded(pucPkt, uiRemain, kFbFixed, &len)) {
        return 1;
    }
    *puiConsumed = len;
    uint8_t fmt = Fmt(pucPkt);
    if (fmt == RTCP_FMT_NACK) {
        StoreFirst(pstBuf->aucNack, &pstBuf->uiNackLen, RTCP_MERGE_FB_ROOM, pucPkt, len);
        return 0;
    }
    if (fmt != RTCP_FMT_TMMBR && fmt != RTCP_FMT_TMMBN) {
        return 0;
    }
    if (fmt == RTCP_FMT_TMMBN && pstBuf->uiTmmbnLen == 0 && len != kFciPacket &&
        len != kFciPacketPadded) {
        // The first notification is kept whole: it may hold several entries, or none.
        if (len > RTCP_MERGE_FB_ROOM) {
            MEDIA_LOG_ERR(MEDIA_LOG_VIDEO_TRACE, "pktLen(%u) beyond maxPktLen(%u) !", len,
                          RTCP_MERGE_FB_ROOM);
            return 1;
        }
        memcpy(pstBuf->aucTmmbn, pucPkt, len);
        pstBuf->uiTmmbnLen = len;
        if (len >= kFciPacket) {
            pstBuf->auiTmmbnSsrc[pstBuf->uiTmmbnSsrcNum++] = nuv_get_be32(pucPkt + kFbFixed);
        }
        return 0;
    }
    if (len != kFciPacket && len != kFciPacketPadded) {
        return 0;
    }
    if (fmt == RTCP_FMT_TMMBR) {
        MergeFci(pucPkt, pstBuf->aucTmmbr, &pstBuf->uiTmmbrLen, pstBuf->auiTmmbrSsrc,
                 &pstBuf->uiTmmbrSsrcNum, pstBuf->pstTmmbrTable);
    } else {
        MergeFci(pucPkt, pstBuf->aucTmmbn, &pstBuf->uiTmmbnLen, pstBuf->auiTmmbnSsrc,
                 &pstBuf->uiTmmbnSsrcNum, nullptr);
    }
    return 0;
}

/* FIR (RFC 5104 4.3.1): the first request whole, then the FCI entry {SSRC, seq nr, reserved}
 * of each later one-entry request, duplicates included. */
NUV_TRANSPORT_API int ZEV_ComposePSFBPacket(const uint8_t *pucPkt, uint32_t *puiConsumed,
                                            _RTCP_COMPOSE_BUF *pstBuf, uint32_t uiRemain)
{
    uint32_t len = 0;
    if (!Bounded(pucPkt, uiRemain, kFbFixed, &len)) {
        return 1;
    }
    *puiConsumed = len;
    if (Fmt(pucPkt) != RTCP_FMT_FIR) {
        return 0;
    }
    if (pstBuf->uiFirLen == 0) {
        if (len > RTCP_MERGE_FB_ROOM) {
            MEDIA_LOG_ERR(MEDIA_LOG_VIDEO_TRACE, "pktLen(%u) beyond maxPktLen(%u) !", len,
                          RTCP_MERGE_FB_ROOM);
            return 1;
        }
        memcpy(pstBuf->aucFir, pucPkt, len);
        pstBuf->uiFirLen = len;
        return 0;
    }
    if ((len == kFciPacket || len == kFciPacketPadded) &&
        pstBuf->uiFirLen + kFciEntry <= RTCP_MERGE_FB_ROOM) {
        memcpy(pstBuf->aucFir + pstBuf->uiFirLen, pucPkt + kFbFixed, kFciEntry);
        pstBuf->uiFirLen += kFciEntry;
        SetLengthField(pstBuf->aucFir, pstBuf->uiFirLen);
    }
    return 0;
}

NUV_TRANSPORT_API int ZEV_ComposeARQPacket(const uint8_t *pucPkt, uint32_t *puiConsumed,
                                           _RTCP_COMPOSE_BUF *pstBuf, uint32_t uiRemain)
{
    if (uiRemain < kArqLengthEnd) {
        return 1;
    }
    uint32_t len = nuv_get_be16(pucPkt + 4);
    *puiConsumed = len;
    if (len > uiRemain) {
        MEDIA_LOG_ERR(MEDIA_LOG_VIDEO_TRACE, "pktLen(%u) beyond maxPktLen(%u) !", len, uiRemain);
        return 1;
    }
    if (len != 0 && pstBuf->uiArqLen + len <= RTCP_MERGE_ARQ_ROOM) {
        memcpy(pstBuf->aucArq + pstBuf->uiArqLen, pucPkt, len);
        pstBuf->uiArqLen += len;
    }
    return 0;
}

NUV_TRANSPORT_API uint32_t ZEV_ComposeOneTrackRtcp(const _RTCP_PACKET *pstPkts, uint8_t ucNum,
                                                   uint8_t *pucOut, uint32_t *puiOutLen,
                                                   uint32_t uiMax, _RTCP_TMMBR_INFO *pstTmmbr)
{
    if (pstPkts == nullptr || pucOut == nullptr || puiOutLen == nullptr) {
        return 0;
    }
    auto *b = new (std::nothrow) _RTCP_COMPOSE_BUF();
    if (b == nullptr) {
        return *puiOutLen;
    }
    b->pstTmmbrTable = pstTmmbr;
    for (int n = ucNum - 1; n >= 0; n--) {
        const _RTCP_PACKET &track = pstPkts[n];
        const uint32_t total = track.usLen < RTCP_PACKET_MAX ? track.usLen : RTCP_PACKET_MAX;
        for (uint32_t at = 0; at < total;) {
            const uint8_t *p = track.aucData + at;
            const uint32_t remain = total - at;
            uint32_t consumed = 0;
            int ret = 1;
            if (p[0] == 1 && remain >= kHeader && IsTextArq(p)) {
                ret = ZEV_ComposeARQPacket(p, &consumed, b, remain);
            } else if (p[0] == 1 || !IsPacketStart(p[0]) || remain < 2) {
                ret = 1;
            } else {
                switch (p[1]) {
                case RTCP_SR:
                    ret = ZEV_ComposeSRPacket(p, &consumed, b, remain);
                    break;
                case RTCP_RR:
                    ret = ZEV_ComposeRRPacket(p, &consumed, b, remain);
                    break;
                case RTCP_SDES:
                    ret = ZEV_ComposeSDESPacket(p, &consumed, b, remain);
                    break;
                case RTCP_BYE:
                    ret = ZEV_ComposeBYEPacket(p, &consumed, b, remain);
                    break;
                case RTCP_APP:
                    ret = ZEV_ComposeAPPPacket(p, &consumed, b, remain);
                    break;
                case RTCP_RTPFB:
                    ret = ZEV_ComposeFBPacket(p, &consumed, b, remain);
                    break;
                case RTCP_PSFB:
                    ret = ZEV_ComposePSFBPacket(p, &consumed, b, remain);
                    break;
                case RTCP_ARQ:
                    ret = ZEV_ComposeARQPacket(p, &consumed, b, remain);
                    break;
                default:
                    // Another type: stepped over by its length.
                    ret = Bounded(p, remain, kHeader, &consumed) ? 0 : 1;
                    break;
                }
            }
            if (ret != 0) {
                delete b;
                return *puiOutLen;
            }
            if (consumed == 0) {
                MEDIA_LOG_INFO(MEDIA_LOG_VIDEO_TRACE, "ZEV_ComposeARQPacket remainLen : %u",
                               remain);
                delete b;
                return *puiOutLen;
            }
            at += consumed;
        }
    }

    const uint32_t max = uiMax < RTCP_PACKET_MAX ? uiMax : RTCP_PACKET_MAX;
    uint32_t at = *puiOutLen;
    if (ucNum > 0 && b->uiSrLen != 0 && b->uiSrLen <= max) {
        memcpy(pucOut, b->aucSr, b->uiSrLen);
        at = b->uiSrLen;
    }
    // In this order; a block that would pass the maximum ends the output there.
    const struct {
        const uint8_t *data;
        uint32_t len;
    } blocks[] = {{b->aucRr, b->uiRrLen},       {b->aucSdes, b->uiSdesLen},
                  {b->aucBye, b->uiByeLen},     {b->aucNack, b->uiNackLen},
                  {b->aucTmmbr, b->uiTmmbrLen}, {b->aucTmmbn, b->uiTmmbnLen},
                  {b->aucFir, b->uiFirLen}};
    bool full = ucNum > 0 && b->uiSrLen > max;
    for (const auto &blk : blocks) {
        if (full || blk.len == 0) {
            continue;
        }
        if (at + blk.len > max) {
            full = true;
            continue;
        }
        memcpy(pucOut + at, blk.data, blk.len);
        at += blk.len;
    }
    if (!full && b->uiArqLen != 0 && at + b->uiArqLen <= max) {
        memcpy(pucOut + at, b->aucArq, b->uiArqLen);
        at += b->uiArqLen;
    }
    delete b;
    *puiOutLen = at;
    return at;
}

void buildRR(uint8_t *pucOut, uint32_t *puiLen, uint32_t uiSsrc)
{
    pucOut[0] = 0x80;
    pucOut[1] = RTCP_RR;
    SetLengthField(pucOut, kRrBase);
    nuv_put_be32(pucOut + 4, uiSsrc);
    *puiLen = kRrBase;
}

/* SDES (RFC 3550 6.5) of one chunk with one CNAME item:
 *
 * |V=2|P|  SC=1   |   PT=202      |             length            |
 * |                           SSRC/CSRC                           |
 * |   CNAME=1     |    length     |  user and domain name ...     |
 * |  ... text ... |  0 (end of items), zeros to the 32-bit word   |
 */
void buildSDES(uint8_t *pucOut, uint32_t *puiLen, uint32_t uiSsrc, const char *pcCname)
{
    uint8_t *p = pucOut + *puiLen;
    size_t textLen = strlen(pcCname);
    if (textLen > 255) {
        textLen = 255;
    }
    p[0] = 0x81;
    p[1] = RTCP_SDES;
    nuv_put_be32(p + 4, uiSsrc);
    p[8] = 1;
    p[9] = static_cast<uint8_t>(textLen);
    memcpy(p + 10, pcCname, textLen);
    uint32_t size = static_cast<uint32_t>(10 + textLen);
    do {
        p[size++] = 0;
    } while (size % 4 != 0);
    SetLengthField(p, size);
    *puiLen += size;
}

void buildTMMBR(uint8_t *pucOut, uint32_t *puiLen, uint32_t uiSsrc,
                const _RTCP_TMMBR_INFO *pstItems, uint8_t ucCount)
{
    BuildFciRequest(pucOut, puiLen, RTCP_FMT_TMMBR, uiSsrc, pstItems, ucCount);
}

void buildTMMBN(uint8_t *pucOut, uint32_t *puiLen, uint32_t uiSsrc,
                const _RTCP_TMMBN_INFO *pstItems, uint8_t ucCount)
{
    BuildFciRequest(pucOut, puiLen, RTCP_FMT_TMMBN, uiSsrc, pstItems, ucCount);
}

NUV_TRANSPORT_API int ZEV_ComposeTMMBRStream(uint32_t uiSenderSsrc,
                                             const _RTCP_TMMBR_INFO *pstItems, uint8_t ucCount,
                                             uint8_t *pucOut, uint32_t *puiOutLen)
{
    return ComposeStream(uiSenderSsrc, pstItems, ucCount, pucOut, puiOutLen, RTCP_FMT_TMMBR);
}

NUV_TRANSPORT_API int ZEV_ComposeTMMBNStream(uint32_t uiSenderSsrc,
                                             const _RTCP_TMMBN_INFO *pstItems, uint8_t ucCount,
                                             uint8_t *pucOut, uint32_t *puiOutLen)
{
    return ComposeStream(uiSenderSsrc, pstItems, ucCount, pucOut, puiOutLen, RTCP_FMT_TMMBN);
}

}  // extern "C"
