#include "rtcp.h"

#include "rtp.h"

namespace zev {
namespace {

constexpr uint8_t kSr = 200;
constexpr uint8_t kRr = 201;
constexpr uint8_t kSdes = 202;
constexpr size_t kBlockLen = 24;
constexpr size_t kSenderInfoLen = 20;

ReportBlock ReadBlock(const uint8_t *p)
{
    ReportBlock b;
    b.uiSsrc = Get32(p);
    b.ucFractionLost = p[4];
    uint32_t lost = static_cast<uint32_t>(p[5]) << 16 | static_cast<uint32_t>(p[6]) << 8 | p[7];
    b.iCumulativeLost =
        (lost & 0x800000) ? static_cast<int32_t>(lost) - 0x1000000 : static_cast<int32_t>(lost);
    b.uiExtHighestSeq = Get32(p + 8);
    b.uiJitter = Get32(p + 12);
    b.uiLsr = Get32(p + 16);
    b.uiDlsr = Get32(p + 20);
    return b;
}

void WriteBlock(uint8_t *p, const ReportBlock &b)
{
    Put32(p, b.uiSsrc);
    p[4] = b.ucFractionLost;
    int32_t lost = b.iCumulativeLost;
    if (lost > 0x7FFFFF) {
        lost = 0x7FFFFF;
    } else if (lost < -0x800000) {
        lost = -0x800000;
    }
    uint32_t wire = static_cast<uint32_t>(lost) & 0xFFFFFF;
    p[5] = static_cast<uint8_t>(wire >> 16);
    p[6] = static_cast<uint8_t>(wire >> 8);
    p[7] = static_cast<uint8_t>(wire);
    Put32(p + 8, b.uiExtHighestSeq);
    Put32(p + 12, b.uiJitter);
    Put32(p + 16, b.uiLsr);
    Put32(p + 20, b.uiDlsr);
}

}  // namespace

bool ParseRtcp(const uint8_t *data, size_t len, RtcpCompound *out)
{
    if (data == nullptr || len < 8) {
        return false;
    }
    size_t at = 0;
    bool first = true;
    while (at < len) {
        if (len - at < 4) {
            return false;
        }
        const uint8_t *p = data + at;
        if ((p[0] >> 6) != 2) {
            return false;
        }
        size_t count = p[0] & 0x1F;
        uint8_t type = p[1];
        size_t plen = (static_cast<size_t>(Get16(p + 2)) + 1) * 4;
        if (plen > len - at) {
            return false;
        }
        size_t body = plen;
        if (p[0] & 0x20) {
            size_t pad = p[plen - 1];
            if (pad == 0 || pad > plen - 4) {
                return false;
            }
            body -= pad;
        }
        if (first && type != kSr && type != kRr) {
            return false;
        }
        if (type == kSr || type == kRr) {
            size_t fixed = 8 + (type == kSr ? kSenderInfoLen : 0);
            if (body < fixed || count * kBlockLen > body - fixed) {
                return false;
            }
            if (first) {
                out->uiSenderSsrc = Get32(p + 4);
            }
            if (type == kSr && !out->bHasSr) {
                out->bHasSr = true;
                out->sr.ulNtp = static_cast<uint64_t>(Get32(p + 8)) << 32 | Get32(p + 12);
                out->sr.uiRtpTimestamp = Get32(p + 16);
                out->sr.uiPacketCount = Get32(p + 20);
                out->sr.uiOctetCount = Get32(p + 24);
            }
            for (size_t i = 0; i < count; ++i) {
                out->blocks.push_back(ReadBlock(p + fixed + i * kBlockLen));
            }
        }
        first = false;
        at += plen;
    }
    return true;
}

void BuildRtcp(uint32_t ssrc, const SenderInfo *sr, const ReportBlock *block,
               const std::string &cname, std::vector<uint8_t> *out)
{
    out->clear();
    size_t rc = block != nullptr ? 1 : 0;
    size_t len = 8 + (sr != nullptr ? kSenderInfoLen : 0) + rc * kBlockLen;
    out->resize(len);
    uint8_t *p = out->data();
    p[0] = static_cast<uint8_t>(0x80 | rc);
    p[1] = sr != nullptr ? kSr : kRr;
    Put16(p + 2, static_cast<uint16_t>(len / 4 - 1));
    Put32(p + 4, ssrc);
    size_t at = 8;
    if (sr != nullptr) {
        Put32(p + 8, static_cast<uint32_t>(sr->ulNtp >> 32));
        Put32(p + 12, static_cast<uint32_t>(sr->ulNtp));
        Put32(p + 16, sr->uiRtpTimestamp);
        Put32(p + 20, sr->uiPacketCount);
        Put32(p + 24, sr->uiOctetCount);
        at += kSenderInfoLen;
    }
    if (block != nullptr) {
        WriteBlock(p + at, *block);
    }
    // SDES: header, SSRC, CNAME item, end byte, padding to a word.
    size_t name = cname.size() > 255 ? 255 : cname.size();
    size_t chunk = 4 + 2 + name + 1;
    chunk = (chunk + 3) & ~static_cast<size_t>(3);
    size_t sdesLen = 4 + chunk;
    size_t base = out->size();
    out->resize(base + sdesLen, 0);
    uint8_t *s = out->data() + base;
    s[0] = 0x81;
    s[1] = kSdes;
    Put16(s + 2, static_cast<uint16_t>(sdesLen / 4 - 1));
    Put32(s + 4, ssrc);
    s[8] = 1;  // CNAME
    s[9] = static_cast<uint8_t>(name);
    for (size_t i = 0; i < name; ++i) {
        s[10 + i] = static_cast<uint8_t>(cname[i]);
    }
}

}  // namespace zev
