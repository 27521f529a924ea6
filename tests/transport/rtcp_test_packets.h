#ifndef RTCP_TEST_PACKETS_H_
#define RTCP_TEST_PACKETS_H_

// RTCP packets for the split, merge and fuzz seeds, written from RFC 3550, 4585 and 5104, and
// tshark's view of compounds.

#include <stdint.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "transport_test_util.h"
#include "zev_rtcp.h"

namespace rtcp_test {

using transport_test::Bytes;

inline void Put32(Bytes &b, uint32_t v)
{
    b.insert(b.end(), {static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16),
                       static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)});
}

// Sets the length field from the size (a multiple of 4).
inline Bytes Finish(Bytes b)
{
    uint32_t words = static_cast<uint32_t>(b.size() / 4 - 1);
    b[2] = static_cast<uint8_t>(words >> 8);
    b[3] = static_cast<uint8_t>(words);
    return b;
}

inline Bytes ReportBlock(uint32_t ssrc, uint8_t fill)
{
    Bytes b;
    Put32(b, ssrc);
    for (int i = 0; i < 20; i++) {
        b.push_back(static_cast<uint8_t>(fill + i));
    }
    return b;
}

// SR of `sender` with one report block per source; `fill` varies the sender info and blocks.
inline Bytes Sr(uint32_t sender, std::initializer_list<uint32_t> sources, uint8_t fill = 0x10)
{
    Bytes b = {static_cast<uint8_t>(0x80 | sources.size()), 200, 0, 0};
    Put32(b, sender);
    for (int i = 0; i < 20; i++) {
        b.push_back(static_cast<uint8_t>(fill + i));
    }
    for (uint32_t s : sources) {
        Bytes blk = ReportBlock(s, static_cast<uint8_t>(fill + 0x40));
        b.insert(b.end(), blk.begin(), blk.end());
    }
    return Finish(b);
}

inline Bytes Rr(uint32_t sender, std::initializer_list<uint32_t> sources)
{
    Bytes b = {static_cast<uint8_t>(0x80 | sources.size()), 201, 0, 0};
    Put32(b, sender);
    for (uint32_t s : sources) {
        Bytes blk = ReportBlock(s, 0x50);
        b.insert(b.end(), blk.begin(), blk.end());
    }
    return Finish(b);
}

inline Bytes Sdes(uint32_t ssrc, const std::string &cname)
{
    Bytes b = {0x81, 202, 0, 0};
    Put32(b, ssrc);
    b.push_back(1);
    b.push_back(static_cast<uint8_t>(cname.size()));
    b.insert(b.end(), cname.begin(), cname.end());
    do {
        b.push_back(0);
    } while (b.size() % 4 != 0);
    return Finish(b);
}

inline Bytes Bye(uint32_t ssrc)
{
    Bytes b = {0x81, 203, 0, 0};
    Put32(b, ssrc);
    return Finish(b);
}

inline Bytes App(uint32_t ssrc)
{
    Bytes b = {0x80, 204, 0, 0};
    Put32(b, ssrc);
    b.insert(b.end(), {'T', 'E', 'S', 'T', 1, 2, 3, 4});
    return Finish(b);
}

inline Bytes Nack(uint32_t sender, uint32_t media, uint16_t pid)
{
    Bytes b = {0x81, 205, 0, 0};
    Put32(b, sender);
    Put32(b, media);
    b.insert(b.end(), {static_cast<uint8_t>(pid >> 8), static_cast<uint8_t>(pid), 0, 5});
    return Finish(b);
}

// TMMBR (fmt 3) or TMMBN (fmt 4) with one entry per {SSRC, bit rate in 1024 bit/s}.
inline Bytes Tmmb(uint8_t fmt, uint32_t sender, std::initializer_list<_RTCP_TMMBR_INFO> items)
{
    Bytes b = {static_cast<uint8_t>(0x80 | fmt), 205, 0, 0};
    Put32(b, sender);
    Put32(b, 0);
    for (const auto &it : items) {
        uint8_t fci[8];
        RtcpEncodeFci(fci, it.uiSsrc, it.uiBitrate);
        b.insert(b.end(), fci, fci + 8);
    }
    return Finish(b);
}

inline Bytes Fir(uint32_t sender, std::initializer_list<uint32_t> targets)
{
    Bytes b = {0x84, 206, 0, 0};
    Put32(b, sender);
    Put32(b, 0);
    uint8_t seq = 1;
    for (uint32_t t : targets) {
        Put32(b, t);
        b.insert(b.end(), {seq++, 0, 0, 0});
    }
    return Finish(b);
}

inline Bytes Pli(uint32_t sender, uint32_t media)
{
    Bytes b = {0x81, 206, 0, 0};
    Put32(b, sender);
    Put32(b, media);
    return Finish(b);
}

// The retransmission request: "\1ARQ" or a version-2 packet of type 207, its length in bytes
// 4-5 and the SSRC it concerns in bytes 40-43. At least 44 bytes are made whatever the length
// says.
inline Bytes Arq(uint32_t ssrc, uint16_t len = 48, bool text = true)
{
    Bytes b(len < 44 ? 44 : len, 0x33);
    if (text) {
        b[0] = 1, b[1] = 'A', b[2] = 'R', b[3] = 'Q';
    } else {
        b[0] = 0x80, b[1] = 207, b[2] = 0, b[3] = static_cast<uint8_t>(len / 4 - 1);
    }
    b[4] = static_cast<uint8_t>(len >> 8);
    b[5] = static_cast<uint8_t>(len);
    for (int i = 0; i < 4; i++) {
        b[40 + i] = static_cast<uint8_t>(ssrc >> (24 - 8 * i));
    }
    return b;
}

inline Bytes Cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes &p : parts) {
        out.insert(out.end(), p.begin(), p.end());
    }
    return out;
}

inline Bytes Of(const _RTCP_PACKET &p)
{
    return Bytes(p.aucData, p.aucData + p.usLen);
}

inline _RTCP_PACKET Track(uint32_t ssrc, const Bytes &data)
{
    _RTCP_PACKET p{};
    p.uiSsrc = ssrc;
    p.usLen = static_cast<uint16_t>(data.size());
    std::copy(data.begin(), data.end(), p.aucData);
    return p;
}

// Frame numbers (1-based) that tshark finds malformed or marks with an expert error; empty when
// every compound decodes cleanly as RTCP.
inline std::string TsharkProblems(const std::vector<Bytes> &compounds)
{
    return transport_test::Tshark(compounds, "rtcp",
                                  "-Y '_ws.malformed || _ws.expert.severity == error' -T fields "
                                  "-e frame.number");
}

// One line per compound: the values of the given tshark fields, tab-separated, several
// occurrences comma-separated.
inline std::vector<std::string> TsharkFields(const std::vector<Bytes> &compounds,
                                             const std::string &fields)
{
    std::string opts = "-T fields -E occurrence=a";
    for (const std::string &f : transport_test::SplitText(fields, ' ')) {
        opts += " -e " + f;
    }
    std::vector<std::string> lines =
        transport_test::SplitText(transport_test::Tshark(compounds, "rtcp", opts), '\n');
    lines.resize(compounds.size());
    return lines;
}

}  // namespace rtcp_test

#endif
