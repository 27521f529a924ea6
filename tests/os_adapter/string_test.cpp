#include "osak_mem.h"
#include "osak_string.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cfloat>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

// A heap buffer of exactly n bytes: AddressSanitizer reports any write past it.
std::unique_ptr<char[]> Exact(size_t n)
{
    return std::unique_ptr<char[]>(new char[n]);
}

int Sign(int v)
{
    return (v > 0) - (v < 0);
}

}  // namespace

TEST(String, ComparisonsAndSearch)
{
    EXPECT_EQ(OSAK_StrLen("hello"), 5u);
    EXPECT_EQ(OSAK_StrLen(""), 0u);
    EXPECT_EQ(OSAK_StrLen(nullptr), 0u);

    struct Case {
        const char *a;
        const char *b;
        uint32_t n;
    };
    const Case cases[] = {{"abc", "abd", 2}, {"abc", "abd", 3},   {"Abc", "aBC", 3}, {"b", "a", 1},
                          {"", "a", 1},      {"same", "same", 9}, {"ab", "abc", 3}};
    for (const Case &c : cases) {
        EXPECT_EQ(Sign(OSAK_StrCmp(c.a, c.b)), Sign(strcmp(c.a, c.b))) << c.a << " " << c.b;
        EXPECT_EQ(Sign(OSAK_StrNCmp(c.a, c.b, c.n)), Sign(strncmp(c.a, c.b, c.n))) << c.a;
        EXPECT_EQ(Sign(OSAK_StriCmp(c.a, c.b)), Sign(strcasecmp(c.a, c.b))) << c.a;
        EXPECT_EQ(Sign(OSAK_StriNCmp(c.a, c.b, c.n)), Sign(strncasecmp(c.a, c.b, c.n))) << c.a;
    }
    // A null text sorts first instead of crashing.
    EXPECT_LT(OSAK_StrCmp(nullptr, "a"), 0);
    EXPECT_GT(OSAK_StrCmp("a", nullptr), 0);
    EXPECT_EQ(OSAK_StrCmp(nullptr, nullptr), 0);
    EXPECT_LT(OSAK_StriNCmp(nullptr, "a", 1), 0);

    const char *text = "abcabc";
    EXPECT_EQ(OSAK_StrStr(text, "ca"), text + 2);
    EXPECT_EQ(OSAK_StrStr(text, "x"), nullptr);
    EXPECT_EQ(OSAK_StrChr(text, 'b'), text + 1);
    EXPECT_EQ(OSAK_StrrChr(text, 'b'), text + 4);
    EXPECT_EQ(OSAK_StrChr(text, 'b' + 256), text + 1);  // the character is taken as char
    EXPECT_EQ(OSAK_StrChr(text, 'z'), nullptr);
    EXPECT_EQ(OSAK_StrStr(nullptr, "a"), nullptr);
    EXPECT_EQ(OSAK_StrChr(nullptr, 'a'), nullptr);

    char *dup = OSAK_StrDup("copy");
    ASSERT_NE(dup, nullptr);
    EXPECT_STREQ(dup, "copy");
    free(dup);
    EXPECT_EQ(OSAK_StrDup(nullptr), nullptr);
}

TEST(String, CaseConversion)
{
    EXPECT_EQ(OSAK_CharToLower('Q'), 'q');
    EXPECT_EQ(OSAK_CharToUpper('q'), 'Q');
    EXPECT_EQ(OSAK_CharToLower('1'), '1');
    EXPECT_EQ(OSAK_CharToUpper(static_cast<char>(0xE9)), static_cast<char>(0xE9));
    char text[] = "MiXed 42";
    EXPECT_EQ(OSAK_StrToLower(text), text);
    EXPECT_STREQ(text, "mixed 42");
    EXPECT_EQ(OSAK_StrToUper(text), text);
    EXPECT_STREQ(text, "MIXED 42");
    EXPECT_EQ(OSAK_StrToLower(nullptr), nullptr);
    EXPECT_EQ(OSAK_StrToUper(nullptr), nullptr);
}

TEST(String, StrToInt32)
{
    struct Case {
        const char *text;
        int result;
        int32_t value;
    };
    const Case cases[] = {
        {"0x1F", 0, 31},
        {"017", 0, 15},
        {"-42", 0, -42},
        {"  12abc", 0, 12},
        {"2147483647", 0, INT32_MAX},
        {"-2147483648", 0, INT32_MIN},
        {"abc", 1, 0},
        {"", 1, 0},
        {"99999999999999999999999", 1, INT32_MAX},  // beyond 64 bits
        {"2147483648", 1, INT32_MAX},               // beyond 32 bits, within 64
        {"-2147483649", 1, INT32_MIN},
        {"0xFFFFFFFF", 1, INT32_MAX},
    };
    for (const Case &c : cases) {
        int32_t v = 12345;
        errno = 77;
        EXPECT_EQ(OSAK_StrToInt32(c.text, &v), c.result) << c.text;
        EXPECT_EQ(v, c.value) << c.text;
        if (c.result != 0) {
            EXPECT_EQ(errno, 0) << c.text;
        }
    }
    int32_t v;
    EXPECT_EQ(OSAK_StrToInt32(nullptr, &v), 1);
    EXPECT_EQ(OSAK_StrToInt32("1", nullptr), 1);

    EXPECT_EQ(OSAK_StrToInt(" -17x"), -17);
    EXPECT_FLOAT_EQ(OSAK_StrToFloat("2.5e1"), 25.0f);
    char *end = nullptr;
    EXPECT_EQ(OSAK_Strtol("ff", &end, 16), 255);
    EXPECT_EQ(*end, '\0');
    EXPECT_EQ(OSAK_Strtoul("777z", &end, 8), 511ul);
    EXPECT_EQ(*end, 'z');
}

// Every int fits its buffer, INT_MIN included; the text is exactly what "%d" gives.
TEST(String, IntToStrFitsEveryInt)
{
    for (int v : {0, 7, -1, 1000000, INT_MAX, INT_MIN, INT_MIN + 1}) {
        auto buf = Exact(OSAK_INT_STR_SIZE);
        char expected[32];
        snprintf(expected, sizeof(expected), "%d", v);
        EXPECT_EQ(OSAK_IntToStr(v, buf.get()), buf.get());
        EXPECT_STREQ(buf.get(), expected) << v;
    }
    EXPECT_EQ(OSAK_IntToStr(1, nullptr), nullptr);
}

// Values of 1000 and more, the largest float and negative ones all come out as "%f" gives.
TEST(String, FloatToStrFitsEveryFloat)
{
    for (float v :
         {0.0f, 1.5f, -0.25f, 999.999f, 1000.0f, 123456.78f, -1e30f, FLT_MAX, -FLT_MAX, FLT_MIN}) {
        auto buf = Exact(OSAK_FLOAT_STR_SIZE);
        char expected[64];
        snprintf(expected, sizeof(expected), "%f", static_cast<double>(v));
        EXPECT_EQ(OSAK_FloatToStr(v, buf.get()), buf.get());
        EXPECT_STREQ(buf.get(), expected) << v;
    }
    EXPECT_EQ(OSAK_FloatToStr(1.0f, nullptr), nullptr);
}

TEST(String, Ultostr)
{
    struct Case {
        uint32_t size;
        uint32_t value;
        uint32_t base;
        int result;
        const char *text;
    };
    const Case cases[] = {
        {8, 255, 16, 2, "ff"},
        {8, 8, 8, 2, "10"},
        {8, 1234, 10, 4, "1234"},
        {8, 1234, 7, 4, "1234"},  // any other base is decimal
        {20, 4294967295u, 10, 10, "4294967295"},
        {11, 4294967295u, 10, 10, "4294967295"},
        {10, 4294967295u, 10, -1, "429496729"},  // cut to the size: refused
        {3, 255, 16, 2, "ff"},
        {2, 255, 16, -1, "f"},
    };
    for (const Case &c : cases) {
        auto buf = Exact(c.size);
        EXPECT_EQ(OSAK_Ultostr(buf.get(), c.size, c.value, c.base), c.result) << c.value;
        EXPECT_STREQ(buf.get(), c.text) << c.value;
    }
    char b[4];
    EXPECT_EQ(OSAK_Ultostr(b, 0, 1, 10), -1);
    EXPECT_EQ(OSAK_Ultostr(nullptr, 4, 1, 10), -1);
}

TEST(String, Concat)
{
    char *s = OSAK_StrConcat("a", "", "b", nullptr);
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(s, "a");
    OSAK_MemFreeD(s, __LINE__, __FILE__);

    s = OSAK_StrConcat("path", "/", "to", "/", "file.txt", nullptr);
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(s, "path/to/file.txt");
    OSAK_MemFreeD(s, __LINE__, __FILE__);

    s = OSAK_StrConcat("only", nullptr);
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(s, "only");
    OSAK_MemFreeD(s, __LINE__, __FILE__);

    s = OSAK_StrConcat("", "x", nullptr);
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(s, "x");
    OSAK_MemFreeD(s, __LINE__, __FILE__);
}

TEST(String, Tokens)
{
    char text[] = " one  two,three ";
    char *ctx = nullptr;
    EXPECT_STREQ(OSAK_StrTok_S(text, " ,", &ctx), "one");
    EXPECT_STREQ(OSAK_StrTok_S(nullptr, " ,", &ctx), "two");
    EXPECT_STREQ(OSAK_StrTok_S(nullptr, " ,", &ctx), "three");
    EXPECT_EQ(OSAK_StrTok_S(nullptr, " ,", &ctx), nullptr);
    EXPECT_EQ(OSAK_StrTok_S(nullptr, " ,", nullptr), nullptr);
}
