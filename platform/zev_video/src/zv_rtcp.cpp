#include "zv_rtcp.h"

#include "zv_rtp.h"

#include <cstring>

namespace zv {
namespace {

// Report block (RFC 3550, 6.4.1), 24 bytes:
//  |                 SSRC of the reported source                   |
//  | fraction lost |       cumulative number of packets lost       |
//  |           extended highest sequence number received           |
//  |                      interarrival jitter                      |
//  |                         last SR (LSR)                         |
//  |                   delay since last SR (DLSR)                  |
void WriteBlock(uint8_t *p, const ReportBlock &b)
{
    PutBe32(p, b.ssrc);
    PutBe32(p + 4, (static_cast<uint32_t>(b.fractionLost) << 24) | (b.cumulativeLost & 0xFFFFFF));
    PutBe32(p + 8, b.highestSeq);
    PutBe32(p + 12, b.jitter);
    PutBe32(p + 16, b.lsr);
    PutBe32(p + 20, b.dlsr);
}

ReportBlock ReadBlock(const uint8_t *p)
{
    ReportBlock b;
    b.ssrc = GetBe32(p);
    b.fractionLost = p[4];
    b.cumulativeLost = GetBe32(p + 4) & 0xFFFFFF;
    b.highestSeq = GetBe32(p + 8);
    b.jitter = GetBe32(p + 12);
    b.lsr = GetBe32(p + 16);
    b.dlsr = GetBe32(p + 20);
    return b;
}

// TMMBR and TMMBN item (RFC 5104, 4.2.1.1), 8 bytes:
//  |                              SSRC                             |
//  | MxTBR Exp |  MxTBR Mantissa (17 bits)          |Measured Overhead|
uint64_t ItemBps(const uint8_t *p)
{
    uint32_t w = GetBe32(p + 4);
    uint32_t exp = w >> 26;
    uint64_t mantissa = (w >> 9) & 0x1FFFF;
    return mantissa << exp;
}

// SDES items of one chunk: type, length, text; a zero type ends the chunk, which is padded to
// a word. Returns the chunk's bytes, or 0 when it runs past end.
size_t SdesChunkSize(const uint8_t *p, size_t avail)
{
    size_t pos = 4;
    for (;;) {
        if (pos >= avail) {
            return 0;
        }
        if (p[pos] == 0) {
            pos++;
            break;
        }
        if (pos + 2 > avail) {
            return 0;
        }
        pos += 2 + p[pos + 1];
    }
    pos = (pos + 3) & ~static_cast<size_t>(3);
    return pos <= avail ? pos : 0;
}

// One packet of the compound, its body without padding: true when well formed.
bool CheckPacket(const uint8_t *p, size_t plen)
{
    const uint8_t count = p[0] & 0x1F;
    const uint8_t type = p[1];
    switch (type) {
    case kRtcpSr:
        return plen >= 28 + 24 * static_cast<size_t>(count);
    case kRtcpRr:
        return plen >= 8 + 24 * static_cast<size_t>(count);
    case kRtcpSdes: {
        size_t pos = 4;
        for (uint8_t c = 0; c < count; c++) {
            if (pos >= plen) {
                return false;
            }
            size_t n = SdesChunkSize(p + pos, plen - pos);
            if (n == 0) {
                return false;
            }
            pos += n;
        }
        return pos <= plen;
    }
    case kRtcpRtpfb:
        if (plen < 12) {
            return false;
        }
        return (count != 3 && count != 4) || (plen - 12) % 8 == 0;
    case kRtcpPsfb:
        if (plen < 12) {
            return false;
        }
        return count != 4 || (plen - 12) % 8 == 0;
    default:
        return plen >= 4;
    }
}

void Deliver(const uint8_t *p, size_t plen, RtcpSink &sink)
{
    const uint8_t count = p[0] & 0x1F;
    const uint32_t sender = plen >= 8 ? GetBe32(p + 4) : 0;
    switch (p[1]) {
    case kRtcpSr: {
        SenderInfo info;
        info.ntpSec = GetBe32(p + 8);
        info.ntpFrac = GetBe32(p + 12);
        info.rtpTime = GetBe32(p + 16);
        info.packets = GetBe32(p + 20);
        info.octets = GetBe32(p + 24);
        sink.OnSenderReport(sender, info);
        for (uint8_t i = 0; i < count; i++) {
            sink.OnReportBlock(sender, ReadBlock(p + 28 + 24 * i));
        }
        break;
    }
    case kRtcpRr:
        for (uint8_t i = 0; i < count; i++) {
            sink.OnReportBlock(sender, ReadBlock(p + 8 + 24 * i));
        }
        break;
    case kRtcpRtpfb:
        for (size_t pos = 12; count == 3 || count == 4; pos += 8) {
            if (pos + 8 > plen) {
                break;
            }
            if (count == 3) {
                sink.OnTmmbr(sender, GetBe32(p + pos), ItemBps(p + pos));
            } else {
                sink.OnTmmbn(sender, GetBe32(p + pos), ItemBps(p + pos));
            }
        }
        break;
    case kRtcpPsfb:
        if (count == 1) {
            sink.OnPli(sender, GetBe32(p + 8));
        } else if (count == 4) {
            for (size_t pos = 12; pos + 8 <= plen; pos += 8) {
                sink.OnFir(sender, GetBe32(p + pos));
            }
        }
        break;
    default:
        break;
    }
}

// Walks the compound; calls fn(packet, body length) for each packet; false when malformed.
template <class Fn>
bool Walk(const uint8_t *data, size_t len, Fn fn)
{
    if (data == nullptr || len < 4) {
        return false;
    }
    size_t pos = 0;
    while (pos < len) {
        if (len - pos < 4 || (data[pos] >> 6) != 2) {
            return false;
        }
        size_t plen = 4 * (static_cast<size_t>(GetBe16(data + pos + 2)) + 1);
        if (plen > len - pos) {
            return false;
        }
        size_t body = plen;
        if (data[pos] & 0x20) {
            size_t pad = data[pos + plen - 1];
            if (pad == 0 || pad > plen - 4) {
                return false;
            }
            body -= pad;
        }
        if (!fn(data + pos, body)) {
            return false;
        }
        pos += plen;
    }
    return true;
}

}  // namespace

size_t WriteSr(uint8_t *out, uint32_t ssrc, const SenderInfo &info)
{
    out[0] = 0x80;
    out[1] = kRtcpSr;
    PutBe16(out + 2, 6);
    PutBe32(out + 4, ssrc);
    PutBe32(out + 8, info.ntpSec);
    PutBe32(out + 12, info.ntpFrac);
    PutBe32(out + 16, info.rtpTime);
    PutBe32(out + 20, info.packets);
    PutBe32(out + 24, info.octets);
    return 28;
}

size_t WriteRr(uint8_t *out, uint32_t ssrc, const ReportBlock *block)
{
    out[0] = static_cast<uint8_t>(0x80 | (block != nullptr ? 1 : 0));
    out[1] = kRtcpRr;
    PutBe16(out + 2, block != nullptr ? 7 : 1);
    PutBe32(out + 4, ssrc);
    if (block == nullptr) {
        return 8;
    }
    WriteBlock(out + 8, *block);
    return 32;
}

size_t SdesSize(const char *cname)
{
    size_t n = strlen(cname);
    // header 4, SSRC 4, type and length 2, text, end byte, padding to a word
    return (4 + 4 + 2 + n + 1 + 3) & ~static_cast<size_t>(3);
}

// SDES with one chunk and one CNAME item (RFC 3550, 6.5):
//  |V=2|P| SC=1  |  PT=202       |             length            |
//  |                          SSRC/CSRC                            |
//  |   CNAME=1     |     length    | user and domain name ...      |
//  | ... text      |   0 (end)     |  0 padding to a word          |
size_t WriteSdes(uint8_t *out, uint32_t ssrc, const char *cname)
{
    size_t n = strlen(cname);
    size_t total = SdesSize(cname);
    memset(out, 0, total);
    out[0] = 0x81;
    out[1] = kRtcpSdes;
    PutBe16(out + 2, static_cast<uint16_t>(total / 4 - 1));
    PutBe32(out + 4, ssrc);
    out[8] = 1;
    out[9] = static_cast<uint8_t>(n);
    memcpy(out + 10, cname, n);
    return total;
}

// Full intra request (RFC 5104, 4.3.1):
//  |V=2|P| FMT=4   |   PT=206      |          length = 4           |
//  |                  SSRC of packet sender                        |
//  |                  SSRC of media source = 0                     |
//  |                              SSRC (target)                    |
//  | Seq nr.       |    Reserved = 0                               |
size_t WriteFir(uint8_t *out, uint32_t sender, uint32_t target, uint8_t seqNr)
{
    out[0] = 0x84;
    out[1] = kRtcpPsfb;
    PutBe16(out + 2, 4);
    PutBe32(out + 4, sender);
    PutBe32(out + 8, 0);
    PutBe32(out + 12, target);
    out[16] = seqNr;
    out[17] = out[18] = out[19] = 0;
    return 20;
}

bool ParseRtcp(const uint8_t *data, size_t len, RtcpSink &sink)
{
    if (!Walk(data, len, [](const uint8_t *p, size_t body) { return CheckPacket(p, body); })) {
        return false;
    }
    Walk(data, len, [&sink](const uint8_t *p, size_t body) {
        Deliver(p, body, sink);
        return true;
    });
    return true;
}

}  // namespace zv
