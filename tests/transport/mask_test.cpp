// Address masking for logs: the masking table, remembered-address replacement and its room.

#include <gtest/gtest.h>

#include <string.h>

#include <string>

#include "nuv_mask_keyword.h"
#include "osak_mem.h"

namespace {

struct MaskCase {
    const char *addr;
    unsigned outSize;
    int ret;
    const char *masked;  // "" when the output must be all zero
};

const MaskCase kMaskCases[] = {
    // IPv4: parts of 1 to 3 characters, exactly four of them.
    {"10.1.2.3", 46, 0, "10.**.**.3"},
    {"1.2.3.4", 46, 0, "1.**.**.4"},
    {"192.168.1.20", 46, 0, "192.**.**.20"},
    {"255.255.255.255", 46, 0, "255.**.**.255"},
    {"1.2.3", 46, 1, ""},             // shorter than 7
    {"1.2.3.4.5", 46, 1, ""},         // five parts
    {"1234.1.1.1", 46, 1, ""},        // a part of 4
    {"1.2.3.4567", 46, 1, ""},        // a part of 4
    {"255.255.255.2550", 46, 1, ""},  // 16 characters
    {"abcdefg", 46, 1, ""},           // neither "." nor ":"
    // IPv6: 8 or 10 groups (empty ones not counted), at most 4 characters each.
    {"2001:0db8:0000:0000:0000:0000:0000:0001", 46, 0, "2001:0db8:****:****:****:****:0000:0001"},
    {"2001:db8:1:2:3:4:5:6", 46, 0, "2001:db8:****:****:****:****:5:6"},
    {"1:2:3:4:5:6:7:8:9:10", 46, 0, "1:2:****:****:****:****:7:8:9:10"},
    {"fe80::1", 46, 1, ""},                           // shorter than 15
    {"2001:db8:0:0:1::1", 46, 1, ""},                 // "::" leaves 6 groups
    {"::ffff:1.2.3.4", 46, 1, ""},                    // shorter than 15
    {"2001:db8:0:0:0:0:0:0:1", 46, 1, ""},            // 9 groups
    {"20011:db8:0:0:0:0:0:1", 46, 1, ""},             // a group of 5
    {"1:2:3:4:5:6:7:8:9:10:11:12:13", 46, 1, ""},     // more than 12 groups
    {"::ffff:192.168.100.200:0:0:0:0:0", 46, 1, ""},  // a group with dots
    // Texts of 44 to 46 characters (only 10 groups get there) and the output room.
    {"1234:1234:1234:1234:1234:1234:1234:1234:12:1", 46, 0,
     "1234:1234:****:****:****:****:1234:1234:12:1"},
    {"1234:1234:1234:1234:1234:1234:1234:1234:123:1", 46, 0,
     "1234:1234:****:****:****:****:1234:1234:123:1"},
    {"1234:1234:1234:1234:1234:1234:1234:1234:123:12", 46, 1, ""},
    // Groups 3 to 6 shorter than 4 grow when masked: the masked form must fit the room.
    {"12:1234:1:1:1:1:1234:1234:1234:12", 46, 0, "12:1234:****:****:****:****:1234:1234:1234:12"},
    {"12:1234:1:1:1:1:1234:1234:1234:123", 46, 1, ""},
    {"12:1234:1:1:1:1:1234:1234:1234:123", 47, 0, "12:1234:****:****:****:****:1234:1234:1234:123"},
    {"1234:1234:1:1:1:1:1234:1234:1234", 46, 1, ""},  // 9 groups
    {"1234:123:1:1:1:1:1234:123:12:1", 46, 0, "1234:123:****:****:****:****:1234:123:12:1"},
};

TEST(MaskTest, FilterTable)
{
    for (const MaskCase &c : kMaskCases) {
        char out[64];
        memset(out, 0x5A, sizeof(out));
        EXPECT_EQ(nuv_filter_ipaddr_str(c.addr, out, c.outSize), c.ret) << c.addr;
        EXPECT_STREQ(out, c.masked) << c.addr;
        for (unsigned i = strlen(out); i < c.outSize; i++) {
            ASSERT_EQ(out[i], 0) << c.addr << " byte " << i;  // zero-filled up to the room
        }
        EXPECT_EQ(out[c.outSize], 0x5A) << c.addr;  // nothing past it
    }
}

TEST(MaskTest, FilterRefusesMissingArguments)
{
    char out[46];
    EXPECT_EQ(nuv_filter_ipaddr_str(nullptr, out, sizeof(out)), 1);
    EXPECT_EQ(nuv_filter_ipaddr_str("1.2.3.4", nullptr, 46), 1);
    memset(out, 0x5A, sizeof(out));
    EXPECT_EQ(nuv_filter_ipaddr_str("1.2.3.4", out, 45), 1);
    EXPECT_EQ(out[0], 0x5A);  // a room of 45 or less is not touched
}

TEST(MaskTest, RememberedAddressLength)
{
    const std::string of44(44, '1');
    EXPECT_EQ(nuv_filter_setIP_str(nullptr), 1);
    EXPECT_EQ(nuv_filter_setIP_str(of44.c_str()), 0);
    EXPECT_EQ(nuv_filter_setIP_str((of44 + "1").c_str()), 1);
}

struct ReplaceCase {
    const char *remembered;
    std::string text;
    int ret;
    std::string out;
};

std::string Repeat(const std::string &s, int n)
{
    std::string r;
    for (int i = 0; i < n; i++) {
        r += s;
    }
    return r;
}

TEST(MaskTest, ReplaceTable)
{
    const std::string v6 = "2001:db8:1:2:3:4:5:6";
    const std::string v6m = "2001:db8:****:****:****:****:5:6";  // 12 longer
    const ReplaceCase cases[] = {
        {"10.1.2.3", "no address here", 0, "no address here"},
        {"10.1.2.3", "peer 10.1.2.3 up", 0, "peer 10.**.**.3 up"},
        {"10.1.2.3", "10.1.2.3->10.1.2.3", 0, "10.**.**.3->10.**.**.3"},
        {"10.1.2.3", "", 1, ""},
        // Room is the text's length + 99: eight IPv6 occurrences grow by 96 and fit, the ninth
        // would leave fewer than 2 characters, so the copy ends before it.
        {v6.c_str(), Repeat(v6 + " ", 8), 0, Repeat(v6m + " ", 8)},
        {v6.c_str(), Repeat(v6 + " ", 9), 0, Repeat(v6m + " ", 8)},
        {v6.c_str(), "a " + Repeat(v6 + ",", 10) + " z", 0, "a " + Repeat(v6m + ",", 8)},
        {"1.2.3", "1.2.3", 1, ""},              // remembered address too short
        {"fe80::12345", "fe80::12345", 1, ""},  // remembered address not maskable
    };
    for (const ReplaceCase &c : cases) {
        ASSERT_EQ(nuv_filter_setIP_str(c.remembered), 0);
        char *out = nullptr;
        int len = -1;
        EXPECT_EQ(nuv_replace_ipaddr_str(c.text.c_str(), &out, &len), c.ret) << c.text;
        if (c.ret == 0) {
            ASSERT_NE(out, nullptr);
            EXPECT_EQ(std::string(out), c.out) << c.text;
            EXPECT_EQ(len, static_cast<int>(c.out.size()));
            EXPECT_EQ(std::string(out).find(c.remembered), std::string::npos) << c.text;
            OSAK_MemFreeD(out, __LINE__, __FILE__);
        } else {
            EXPECT_EQ(out, nullptr);
        }
    }
}

TEST(MaskTest, ReplaceRefusesMissingArguments)
{
    ASSERT_EQ(nuv_filter_setIP_str("10.1.2.3"), 0);
    char *out = nullptr;
    int len = 0;
    EXPECT_EQ(nuv_replace_ipaddr_str(nullptr, &out, &len), 1);
    EXPECT_EQ(nuv_replace_ipaddr_str("x", nullptr, &len), 1);
    EXPECT_EQ(nuv_replace_ipaddr_str("x", &out, nullptr), 1);
}

}  // namespace
