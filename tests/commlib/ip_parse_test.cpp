// Address parser: the behaviours worth pinning down one by one, then a generated table of
// texts checked against Python's ipaddress (and the C library's inet_pton) where our parser
// agrees with them, and against a stated result where it deliberately differs.

#include "commlib_ip_parse.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <string.h>

#include <map>
#include <string>

#include "test_util.h"

namespace {

using commlib_test::Hex;

struct V4Result {
    uint32_t ret;
    uint8_t mem[4];  // the output bytes in memory order
    uint16_t port;
};

V4Result ParseV4(const std::string &text)
{
    std::string copy = text;
    uint32_t addr = 0xDEADBEEF;
    uint16_t port = 0xBEEF;
    V4Result r{};
    r.ret = OSAK_Parse_IPV4(&copy[0], &addr, &port);
    memcpy(r.mem, &addr, 4);
    r.port = port;
    return r;
}

// "-" for invalid, else the bytes in text order and "/port" when there is one.
std::string OursV4(const std::string &text)
{
    V4Result r = ParseV4(text);
    if (r.ret != 0 && r.ret != OSAK_OK_HAVE_PORT) {
        EXPECT_EQ(r.ret, 30u) << text;
        EXPECT_EQ(r.port, 0) << text;
        EXPECT_EQ(Hex(r.mem, 4), "00000000") << text;
        return "-";
    }
    uint8_t textOrder[4] = {r.mem[3], r.mem[2], r.mem[1], r.mem[0]};
    std::string s = Hex(textOrder, 4);
    if (r.ret == OSAK_OK_HAVE_PORT) {
        s += "/" + std::to_string(r.port);
    } else {
        EXPECT_EQ(r.port, 0) << text;
    }
    return s;
}

std::string OursV6(const std::string &text)
{
    std::string copy = text;
    uint8_t addr[16];
    uint16_t port = 0;
    uint32_t ret = OSAK_Parse_IPV6(&copy[0], addr, &port);
    if (ret != 0) {
        EXPECT_EQ(ret, 30u) << text;
        return "-";
    }
    std::string s = Hex(addr, 16);
    // The table writes a port only where the text holds one.
    if (text.find("]:") != std::string::npos || port != 0) {
        s += "/" + std::to_string(port);
    }
    return s;
}

std::string PtonV4(const std::string &text)
{
    uint8_t a[4];
    return inet_pton(AF_INET, text.c_str(), a) == 1 ? Hex(a, 4) : "-";
}

std::string PtonV6(const std::string &text)
{
    uint8_t a[16];
    return inet_pton(AF_INET6, text.c_str(), a) == 1 ? Hex(a, 16) : "-";
}

TEST(IpParse, Ipv4StoresBytesReversedAndPort)
{
    V4Result r = ParseV4("192.168.0.1");
    EXPECT_EQ(r.ret, 0u);
    EXPECT_EQ(Hex(r.mem, 4), "0100a8c0");
    EXPECT_EQ(r.port, 0);

    r = ParseV4("192.168.0.1:8080");
    EXPECT_EQ(r.ret, static_cast<uint32_t>(OSAK_OK_HAVE_PORT));
    EXPECT_EQ(Hex(r.mem, 4), "0100a8c0");
    EXPECT_EQ(r.port, 8080);
}

TEST(IpParse, Ipv4Cases)
{
    struct Case {
        const char *text;
        const char *ours;
    } cases[] = {
        {"0x7f.0.0.1", "7f000001"},
        {"010.0.0.1", "0a000001"},
        {"1.2.3.4:0x50", "01020304/80"},
        {"1.2.3.4:080", "01020304/80"},
        {"1.2.3.4: 80", "01020304/80"},
        {"1.2.3.4:-0", "01020304/0"},
        {"256.0.0.1", "-"},
        {"1.2.3", "-"},
        {"1.2.3.4.5", "-"},
        {"1.2.3.4 ", "-"},
        {"0x.0.0.1", "-"},
        {"0x0x1.0.0.1", "-"},
        // Values beyond 16 bits are refused, not wrapped: 65537 is not 1, port 70000 not 4464.
        {"65537.0.0.1", "-"},
        {"1.2.3.4:70000", "-"},
        {"1.2.3.4:65536", "-"},
        {"1.2.3.4:-1", "-"},
        {"1.2.3.4:4294967297", "-"},
        {"1.2.3.4:80x", "-"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(OursV4(c.text), c.ours) << c.text;
    }
}

TEST(IpParse, Ipv6Cases)
{
    struct Case {
        const char *text;
        const char *ours;
    } cases[] = {
        {"::1", "00000000000000000000000000000001"},
        {"::", "00000000000000000000000000000000"},
        {"1:2:3:4:5:6:7:8", "00010002000300040005000600070008"},
        {"fe80::1:2", "fe800000000000000000000000010002"},
        {"[::1]:443", "00000000000000000000000000000001/443"},
        {"1:2:3:4:5:6:7:8:80", "00010002000300040005000600070008/80"},
        {"::ffff:192.168.1.1", "00000000000000000000ffffc0a80101"},
        {"1.2.3.4.5", "00010000000000000000000002030405"},
        {"[::1]xyz", "00000000000000000000000000000001"},  // nothing after "]" is examined
        {"1:2:3", "-"},
        {"12345::1", "-"},
        {"::ffff:1.2.3.4", "-"},
        {"::ffff:192.168.1.1:80", "-"},  // a tail carries no port
        {"[::ffff:192.168.1.1]", "-"},
        {"[::1]:99999", "-"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(OursV6(c.text), c.ours) << c.text;
    }
}

TEST(IpParse, NullArgumentsAndSteps)
{
    char text[] = "1.2.3.4";
    uint32_t a = 0;
    uint16_t p = 0;
    uint8_t a6[16];
    EXPECT_EQ(OSAK_Parse_IPV4(nullptr, &a, &p), 10u);
    EXPECT_EQ(OSAK_Parse_IPV4(text, nullptr, &p), 10u);
    EXPECT_EQ(OSAK_Parse_IPV4(text, &a, nullptr), 10u);
    EXPECT_EQ(OSAK_Parse_IPV6(nullptr, a6, &p), 10u);
    EXPECT_EQ(OSAK_Parse_IPV6(text, nullptr, &p), 10u);
    EXPECT_EQ(OSAK_Parse_IPV6(text, a6, nullptr), 10u);

    uint8_t v = 0;
    EXPECT_EQ(core_td_convert_hex('b', &v), 0u);
    EXPECT_EQ(v, 11);
    EXPECT_EQ(core_td_convert_hex('g', &v), 1u);
    EXPECT_EQ(v, 0xFF);

    // A group reader never looks past the remaining length, even without a terminator.
    char group[] = "12345";
    Parse_Ipv4v6_S_BUF buf{group, 3};
    uint16_t g = 0;
    EXPECT_EQ(core_td_hex4(&g, &buf), 0u);
    EXPECT_EQ(g, 0x123);
    EXPECT_EQ(buf.cur_bp_rem_len, 0);
}

TEST(IpParse, AgreesWithPythonIpaddressExceptWhereStated)
{
    std::string out =
        commlib_test::Run(commlib_test::Python() + " " + commlib_test::Script("ip_oracle.py"));
    std::map<std::string, int> counts;
    for (const std::string &line : commlib_test::SplitLines(out)) {
        std::vector<std::string> f = commlib_test::SplitTabs(line);
        ASSERT_EQ(f.size(), 5u) << line;
        const std::string &kind = f[0], &cls = f[1], &text = f[2], &oracle = f[3], &ours = f[4];
        bool v4 = kind == "4";
        EXPECT_EQ(v4 ? OursV4(text) : OursV6(text), ours) << cls << ": [" << text << "]";
        if (cls == "agree") {
            EXPECT_EQ(ours, oracle);
            EXPECT_EQ(v4 ? PtonV4(text) : PtonV6(text), oracle)
                << "inet_pton and ipaddress differ on [" << text << "]";
        }
        counts[kind + " " + cls]++;
    }
    EXPECT_GT(counts["4 agree"], 300);
    EXPECT_GT(counts["6 agree"], 300);
    for (const auto &kv : counts) {
        RecordProperty(kv.first, kv.second);
    }
}

}  // namespace
