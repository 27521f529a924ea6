// Bounded formatted output, checked against the C library's snprintf for the full text.
#include <safor.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

namespace {

struct FormatCase {
    const char *name;
    std::function<int(char *, size_t, size_t)> counted;  // vsnprintf_s through snprintf_s
    std::function<int(char *, size_t)> plain;            // vsprintf_s through sprintf_s
    std::function<int(char *, size_t)> oracle;           // the C library's snprintf
};

// One format and its arguments, given to all three functions.
#define FORMAT_CASE(fmt, ...)                                                                   \
    FormatCase                                                                                  \
    {                                                                                           \
        fmt, [](char *d, size_t m, size_t c) { return snprintf_s(d, m, c, fmt, __VA_ARGS__); }, \
            [](char *d, size_t m) { return sprintf_s(d, m, fmt, __VA_ARGS__); },                \
            [](char *d, size_t n) { return snprintf(d, n, fmt, __VA_ARGS__); }                  \
    }

std::string Full(const FormatCase &c)
{
    char buf[256];
    int n = c.oracle(buf, sizeof(buf));
    return std::string(buf, static_cast<size_t>(n));
}

}  // namespace

// Every capacity and count around the text's length: the text is written when it fits,
// refused (empty, -1) when it does not, and cut to the count (-1) when a smaller count is
// given. Destinations are exact heap blocks.
TEST(SaforPrint, CapacitiesAndCountsAroundTheLength)
{
    const FormatCase cases[] = {
        FORMAT_CASE("%d", 12345),
        FORMAT_CASE("%s-%c", "text", 'x'),
        FORMAT_CASE("%08.3f|%-5u|", 3.14159, 42u),
        FORMAT_CASE("%x%%%lld", 0xBEEFu, -9000000000LL),
        FORMAT_CASE("%s", ""),
    };
    for (const FormatCase &c : cases) {
        const std::string full = Full(c);
        const size_t len = full.size();
        for (size_t destMax = 1; destMax <= len + 3; ++destMax) {
            std::unique_ptr<char[]> d(new char[destMax]);
            int r = c.plain(d.get(), destMax);
            if (len < destMax) {
                EXPECT_EQ(r, static_cast<int>(len)) << c.name << " max " << destMax;
                EXPECT_EQ(std::string(d.get()), full) << c.name;
            } else {
                EXPECT_EQ(r, -1) << c.name << " max " << destMax;
                EXPECT_EQ(d[0], '\0') << c.name;
            }
            for (size_t count = 0; count <= destMax + 1; ++count) {
                memset(d.get(), '#', destMax);
                r = c.counted(d.get(), destMax, count);
                std::string got(d.get());
                if (count >= destMax) {
                    EXPECT_EQ(r, len < destMax ? static_cast<int>(len) : -1) << c.name;
                    EXPECT_EQ(got, len < destMax ? full : "") << c.name;
                } else {
                    EXPECT_EQ(r, len <= count ? static_cast<int>(len) : -1)
                        << c.name << " max " << destMax << " count " << count;
                    EXPECT_EQ(got, full.substr(0, count)) << c.name;
                }
            }
        }
    }
}

TEST(SaforPrint, BadArguments)
{
    char d[8] = "keep";
    EXPECT_EQ(sprintf_s(nullptr, 8, "%d", 1), -1);
    EXPECT_EQ(sprintf_s(d, 0, "%d", 1), -1);
    EXPECT_STREQ(d, "keep");
    EXPECT_EQ(snprintf_s(d, SIZE_MAX, 1, "%d", 1), -1);
    EXPECT_STREQ(d, "keep");
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat"
#pragma GCC diagnostic ignored "-Wformat-extra-args"
    EXPECT_EQ(sprintf_s(d, 8, nullptr), -1);
    EXPECT_EQ(d[0], '\0');
    strcpy(d, "keep");
    EXPECT_EQ(snprintf_s(d, 8, 3, nullptr), -1);
    EXPECT_EQ(d[0], '\0');
#pragma GCC diagnostic pop
}

TEST(SaforPrint, WideOutput)
{
    std::unique_ptr<wchar_t[]> d(new wchar_t[6]);
    EXPECT_EQ(swprintf_s(d.get(), 6, L"%d%lc", 1234, L'\u00e9'), 5);
    EXPECT_STREQ(d.get(), L"1234\u00e9");
    EXPECT_EQ(swprintf_s(d.get(), 6, L"%ls", L"123456"), -1);
    EXPECT_EQ(d[0], L'\0');
    EXPECT_EQ(swprintf_s(d.get(), 0, L"x"), -1);
    EXPECT_EQ(swprintf_s(nullptr, 6, L"x"), -1);
    EXPECT_EQ(swprintf_s(d.get(), 6, nullptr), -1);
}
