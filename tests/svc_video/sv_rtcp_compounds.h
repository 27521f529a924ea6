#ifndef SV_RTCP_COMPOUNDS_H_
#define SV_RTCP_COMPOUNDS_H_
// RTCP as the far end writes and reads it: compounds built byte by byte (reports, SDES, TMMBR
// and TMMBN) and feedback compounds read back, each with its own bit-rate coding (RFC 5104),
// independent of the transport library's. Free of the video service's internals, so that the
// tests of the media library's video control use it too.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

#include "mmv_records.h"
#include "transport_test_util.h"

namespace svtest {

using Bytes = std::vector<uint8_t>;
using Items = std::vector<std::pair<uint32_t, uint32_t>>;  // {SSRC, units of 1024 bit/s}

inline uint32_t Get32(const Bytes &p, size_t at)
{
    return static_cast<uint32_t>(p[at]) << 24 | static_cast<uint32_t>(p[at + 1]) << 16 |
           static_cast<uint32_t>(p[at + 2]) << 8 | p[at + 3];
}

inline void Put32(Bytes &p, uint32_t v)
{
    for (int s = 24; s >= 0; s -= 8) {
        p.push_back(static_cast<uint8_t>(v >> s));
    }
}

// One feedback compound as the far end reads it: receiver report and SDES of the sender, then
// the transport feedback; fmt 0 when the compound is not one.
struct Compound {
    uint32_t sender = 0;
    uint32_t fmt = 0;
    Items items;
};

inline Compound ReadFeedback(const Bytes &p)
{
    Compound c;
    if (p.size() < 36 || p[0] != 0x80 || p[1] != 201 || Get32(p, 0) != 0x80C90001u) {
        return c;
    }
    const uint32_t sender = Get32(p, 4);
    const Bytes sdes = {0x81, 202, 0, 3};
    const Bytes cname = {1, 3, 'Z', 'E', 'V', 0, 0, 0};
    if (!std::equal(sdes.begin(), sdes.end(), p.begin() + 8) || Get32(p, 12) != sender ||
        !std::equal(cname.begin(), cname.end(), p.begin() + 16)) {
        return c;
    }
    const size_t n = (p.size() - 36) / 8;
    if ((p[24] & 0xE0) != 0x80 || p[25] != 205 ||
        static_cast<size_t>(p[26] << 8 | p[27]) != 2 * n + 2 || Get32(p, 28) != sender ||
        Get32(p, 32) != 0 || p.size() != 36 + 8 * n) {
        return c;
    }
    for (size_t i = 0; i < n; i++) {
        const size_t at = 36 + 8 * i;
        const uint32_t exp = p[at + 4] >> 2;
        const uint32_t mantissa = (p[at + 4] & 3u) << 15 | p[at + 5] << 7 | p[at + 6] >> 1;
        EXPECT_EQ(p[at + 7] & 1, 0) << "overhead";
        c.items.emplace_back(Get32(p, at),
                             static_cast<uint32_t>((uint64_t{mantissa} << exp) / 1024));
    }
    c.sender = sender;
    c.fmt = p[24] & 0x1F;
    return c;
}

inline tagMMVSVCTMMBRTABLE Table(const Items &pairs)
{
    tagMMVSVCTMMBRTABLE t{};
    t.uiNum = static_cast<uint32_t>(pairs.size());
    for (size_t i = 0; i < pairs.size(); i++) {
        t.astPair[i] = {pairs[i].first, pairs[i].second};
    }
    return t;
}

// ---- Compounds as the far end sends them -----------------------------------------------------

// A sender (type 200) or receiver (201) report from `sender` with one zero-filled report block
// per SSRC.
inline Bytes Report(uint8_t type, uint32_t sender, const std::vector<uint32_t> &blocks)
{
    const size_t words = (type == 200 ? 6 : 1) + 6 * blocks.size();
    Bytes p = {static_cast<uint8_t>(0x80 | blocks.size()), type, 0, static_cast<uint8_t>(words)};
    Put32(p, sender);
    if (type == 200) {
        p.insert(p.end(), 20, 0x11);  // NTP time, RTP time, counts
    }
    for (uint32_t ssrc : blocks) {
        Put32(p, ssrc);
        p.insert(p.end(), 20, 0);
    }
    return p;
}

inline Bytes Sdes(uint32_t sender)
{
    Bytes p = {0x81, 202, 0, 3};
    Put32(p, sender);
    const Bytes item = {1, 4, 'p', 'e', 'e', 'r', 0, 0};
    p.insert(p.end(), item.begin(), item.end());
    return p;
}

// A TMMBR (fmt 3) or TMMBN (fmt 4) with one FCI entry per item.
inline Bytes Feedback(uint8_t fmt, uint32_t sender, const Items &items)
{
    Bytes p = {static_cast<uint8_t>(0x80 | fmt), 205, 0,
               static_cast<uint8_t>(2 + 2 * items.size())};
    Put32(p, sender);
    Put32(p, 0);
    for (const auto &item : items) {
        const uint64_t bps = uint64_t{item.second} * 1024;
        uint32_t exp = 0;
        while ((bps >> exp) > 0x1FFFF) {
            exp++;
        }
        const uint32_t mantissa = static_cast<uint32_t>(bps >> exp);
        Put32(p, item.first);
        Put32(p, exp << 26 | mantissa << 9);
    }
    return p;
}

inline Bytes Cat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes &p : parts) {
        all.insert(all.end(), p.begin(), p.end());
    }
    return all;
}

}  // namespace svtest

#endif
