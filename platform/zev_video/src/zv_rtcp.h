#ifndef ZV_RTCP_H_
#define ZV_RTCP_H_

// RTCP of the engine (RFC 3550, RFC 4585, RFC 5104): sender and receiver reports, SDES CNAME
// and full intra requests are built here; compounds are checked and read here.
//
// Common header of every RTCP packet:
//   0                   1                   2                   3
//   0 1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9 0 1
//  |V=2|P| RC/FMT  |      PT       |      length (words - 1)       |
//  |                 SSRC of the packet's sender                   |

#include <cstddef>
#include <cstdint>

namespace zv {

constexpr uint8_t kRtcpSr = 200;
constexpr uint8_t kRtcpRr = 201;
constexpr uint8_t kRtcpSdes = 202;
constexpr uint8_t kRtcpRtpfb = 205;
constexpr uint8_t kRtcpPsfb = 206;

struct ReportBlock {
    uint32_t ssrc = 0;
    uint8_t fractionLost = 0;
    uint32_t cumulativeLost = 0;  // 24 bits
    uint32_t highestSeq = 0;
    uint32_t jitter = 0;
    uint32_t lsr = 0;
    uint32_t dlsr = 0;
};

struct SenderInfo {
    uint32_t ntpSec = 0;
    uint32_t ntpFrac = 0;
    uint32_t rtpTime = 0;
    uint32_t packets = 0;
    uint32_t octets = 0;
};

// Builders write into out (which must hold the size they return) and return the bytes written.
size_t WriteSr(uint8_t *out, uint32_t ssrc, const SenderInfo &info);
size_t WriteRr(uint8_t *out, uint32_t ssrc, const ReportBlock *block);  // block may be null
size_t SdesSize(const char *cname);
size_t WriteSdes(uint8_t *out, uint32_t ssrc, const char *cname);
size_t WriteFir(uint8_t *out, uint32_t sender, uint32_t target, uint8_t seqNr);

// What a compound says; ParseRtcp calls these for each item, in order.
class RtcpSink {
public:
    virtual ~RtcpSink() = default;
    virtual void OnSenderReport(uint32_t /*sender*/, const SenderInfo & /*info*/) {}
    virtual void OnReportBlock(uint32_t /*sender*/, const ReportBlock & /*block*/) {}
    virtual void OnTmmbr(uint32_t /*sender*/, uint32_t /*ssrc*/, uint64_t /*bps*/) {}
    virtual void OnTmmbn(uint32_t /*sender*/, uint32_t /*ssrc*/, uint64_t /*bps*/) {}
    virtual void OnFir(uint32_t /*sender*/, uint32_t /*ssrc*/) {}
    virtual void OnPli(uint32_t /*sender*/, uint32_t /*mediaSsrc*/) {}
};

// Checks the whole compound first (version, lengths, counts, item lengths); a malformed one
// gives false and reaches the sink not at all.
bool ParseRtcp(const uint8_t *data, size_t len, RtcpSink &sink);

}  // namespace zv

#endif
