// Bounded scanning. Numbers and strings that fit are checked against the C library's own
// sscanf and swscanf; what the bounds add (sizes, refusals) is checked directly.
#include <safor.h>

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <memory>
#include <string>
#include <type_traits>
#include <unistd.h>

#pragma GCC diagnostic ignored "-Wformat-nonliteral"

namespace {

// Equal values; for floating types any two NaNs count as equal (their payloads may differ)
// and the padding of long double is not compared.
template <typename T>
bool SameBits(const T &a, const T &b)
{
    if constexpr (std::is_floating_point<T>::value) {
        if (std::isnan(a) || std::isnan(b)) {
            return std::isnan(a) && std::isnan(b) && std::signbit(a) == std::signbit(b);
        }
        return a == b && std::signbit(a) == std::signbit(b);
    } else {
        return memcmp(&a, &b, sizeof(T)) == 0;
    }
}

// Scans input with format into two variables, through sscanf_s and through sscanf.
template <typename A, typename B>
void CompareNumbers(const char *input, const char *format)
{
    A a1{}, a2{};
    B b1{}, b2{};
    int ours = sscanf_s(input, format, &a1, &b1);
    int theirs = sscanf(input, format, &a2, &b2);
    EXPECT_EQ(ours, theirs) << '"' << input << "\" with " << format;
    EXPECT_TRUE(SameBits(a1, a2)) << '"' << input << "\" with " << format;
    EXPECT_TRUE(SameBits(b1, b2)) << '"' << input << "\" with " << format;
}

template <typename A, typename B>
void CompareWideNumbers(const wchar_t *input, const wchar_t *format)
{
    A a1{}, a2{};
    B b1{}, b2{};
    int ours = swscanf_s(input, format, &a1, &b1);
    int theirs = swscanf(input, format, &a2, &b2);
    EXPECT_EQ(ours, theirs) << input;
    EXPECT_TRUE(SameBits(a1, a2)) << input;
    EXPECT_TRUE(SameBits(b1, b2)) << input;
}

// Feeds standard input from a file for the length of a test.
class StdinFrom {
public:
    explicit StdinFrom(const std::string &content)
    {
        char templ[] = "/tmp/nuv_safor_stdin_XXXXXX";
        int fd = mkstemp(templ);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(write(fd, content.data(), content.size()), static_cast<ssize_t>(content.size()));
        close(fd);
        path_ = templ;
        EXPECT_NE(freopen(path_.c_str(), "r", stdin), nullptr);
    }
    ~StdinFrom()
    {
        EXPECT_NE(freopen("/dev/null", "r", stdin), nullptr);
        unlink(path_.c_str());
    }

private:
    std::string path_;
};

}  // namespace

TEST(SaforScan, IntegersMatchTheCLibrary)
{
    const char *const cases[][2] = {
        {"42", "%d"},     {"  -17 x", "%d"},    {"+5", "%d"},      {"0x1F", "%i"},
        {"017", "%i"},    {"-0x10 9", "%i %i"}, {"08", "%i%d"},    {"ff", "%x"},
        {"0XfF", "%X"},   {"777", "%o"},        {"-1", "%u"},      {"12345", "%3d%d"},
        {"1,2", "%d,%d"}, {"1;2", "%d,%d"},     {"abc", "%d"},     {"", "%d"},
        {"   ", "%d"},    {"-", "%d"},          {"+ 5", "%d"},     {"7 8", "%*d %d"},
        {"%5", "%%%d"},   {" % 5", "%% %d"},    {" 9", "%1d"},     {"12abc", "%d%x"},
        {"5 6", "%d%n"},  {"ab 5", "ab %d"},    {"ac 5", "ab %d"},
    };
    for (const auto &c : cases) {
        CompareNumbers<int, int>(c[0], c[1]);
    }
    CompareNumbers<signed char, short>("300 70000", "%hhd %hd");
    CompareNumbers<unsigned char, unsigned short>("-1 -1", "%hhu %hu");
    CompareNumbers<long long, unsigned long long>("-9223372036854775808 18446744073709551615",
                                                  "%lld %llu");
    CompareNumbers<long long, unsigned long long>("99999999999999999999 -99999999999999999999",
                                                  "%lld %llu");
    CompareNumbers<long long, unsigned long long>("1 -18446744073709551615", "%lld %llu");
    CompareNumbers<long, unsigned long>("-123456789 0777", "%ld %lo");
    CompareNumbers<size_t, intmax_t>("4096 -7", "%zu %jd");
    CompareNumbers<ptrdiff_t, long long>("-3 0x7f", "%td %lli");
    CompareNumbers<void *, int>("0x1234 1", "%p %d");
}

// A number outside its destination's range is taken in 64 bits, saturated there as strtoimax
// and strtoumax do, and the destination keeps the low bits, on every target. (The C library
// of a 32-bit target saturates at the width of long instead, so it is no oracle here.)
TEST(SaforScan, OutOfRangeIntegersKeepTheLowBitsOfTheSixtyFourBitValue)
{
    struct Case {
        const char *input;
        const char *format;
        uint64_t value;  // the 64-bit value before it is cut to the destination
    };
    const Case intCases[] = {
        {"99999999999", "%d", 99999999999u},
        {"2147483648", "%d", 2147483648u},
        {"-2147483649", "%d", static_cast<uint64_t>(-2147483649LL)},
        {"99999999999999999999", "%d", static_cast<uint64_t>(INT64_MAX)},
        {"-99999999999999999999", "%i", static_cast<uint64_t>(INT64_MIN)},
        {"4294967296", "%u", 4294967296u},
        {"0x1FFFFFFFE", "%x", 0x1FFFFFFFEu},
        {"-4294967297", "%u", static_cast<uint64_t>(-4294967297LL)},
        {"99999999999999999999", "%u", UINT64_MAX},
    };
    for (const Case &c : intCases) {
        int v = 7;
        EXPECT_EQ(sscanf_s(c.input, c.format, &v), 1) << c.input << " with " << c.format;
        EXPECT_EQ(v, static_cast<int>(c.value)) << c.input << " with " << c.format;
    }
    // long has 32 bits on armhf and 64 bits on arm64 and x86_64.
    const Case longCases[] = {
        {"-123456789012", "%ld", static_cast<uint64_t>(-123456789012LL)},
        {"99999999999", "%lu", 99999999999u},
        {"-99999999999999999999", "%ld", static_cast<uint64_t>(INT64_MIN)},
        {"99999999999999999999", "%lx", UINT64_MAX},
    };
    for (const Case &c : longCases) {
        long v = 7;
        EXPECT_EQ(sscanf_s(c.input, c.format, &v), 1) << c.input << " with " << c.format;
        EXPECT_EQ(v, static_cast<long>(c.value)) << c.input << " with " << c.format;
    }
}

TEST(SaforScan, FloatsMatchTheCLibrary)
{
    CompareNumbers<float, double>("3.5e2 -0.25", "%f %lf");
    CompareNumbers<float, double>("inf NAN", "%f %lf");
    CompareNumbers<float, double>("-Infinity nan(123)", "%e %lg");
    CompareNumbers<float, double>("0x1.8p1 1e-3", "%a %le");
    CompareNumbers<float, double>(".5 5.", "%g %lg");
    CompareNumbers<float, double>("12.5x", "%3f%lf");
    CompareNumbers<float, double>("-.e1", "%f");
    CompareNumbers<float, double>("1E+10 +7", "%E %lG");
    CompareNumbers<long double, int>("1.25 3", "%Lf %d");
    CompareNumbers<double, double>("1e400 -1e-400", "%lf %lf");
    // A hexadecimal prefix needs a hex digit after it: "0x" alone is no number, though its "0"
    // would be one.
    const char *const hexCases[] = {
        "0x",   "-0x",  "+0x 5", "0xg",           "0xX1",   "0x+1 2",
        "0x 7", "0xp1", "0x-9",  "0x.8p1 0x1p-2", "0xAp 3", "0x1. 0x.f",
    };
    for (const char *input : hexCases) {
        CompareNumbers<double, float>(input, "%lf %f");
    }
}

// The C library also takes "0x." (a radix point, still no digit) for zero; it is no number
// either.
TEST(SaforScan, HexPrefixWithOnlyARadixPointIsNoNumber)
{
    for (const char *input : {"0x.", "-0x. 5", "0x.p1", "0x..8"}) {
        double d = 7;
        float f = 7;
        EXPECT_EQ(sscanf_s(input, "%lf %f", &d, &f), 0) << input;
        EXPECT_EQ(d, 7.0) << input;
    }
}

TEST(SaforScan, FittingTextsMatchTheCLibrary)
{
    const char *const cases[][2] = {
        {" hello world", "%s %s"},
        {"abc]def", "%[^]]]%s"},
        {"a-b-cd", "%[a-c-]%s"},
        {"123abc", "%[0-9]%[a-z]"},
        {"xyz", "%2c%c"},
        {"  x", "%c%s"},
        {"", "%s"},
        {"]x", "%[]]%s"},
        {"tab\there", "%s%s"},
        {"abc", "%[^a]"},
        {"aaa b", "%*[a]%s"},
        {"\xC3\xA9t\xC3\xA9 x", "%[\xC3\xA9t]%s"},
        {"\xE9\xFF\xE8x", "%[^\xE8]%s"},
        {"\x80-\xFE", "%[\x80-\xFF]%s"},
    };
    for (const auto &c : cases) {
        char a1[32], b1[32], a2[32], b2[32];
        memset(a1, 0, sizeof(a1));
        memset(b1, 0, sizeof(b1));
        memset(a2, 0, sizeof(a2));
        memset(b2, 0, sizeof(b2));
        int ours;
        int theirs;
        if (strstr(c[1], "%*") != nullptr) {
            ours = sscanf_s(c[0], c[1], a1, 32u);
            theirs = sscanf(c[0], c[1], a2);
        } else {
            ours = sscanf_s(c[0], c[1], a1, 32u, b1, 32u);
            theirs = sscanf(c[0], c[1], a2, b2);
        }
        EXPECT_EQ(ours, theirs) << '"' << c[0] << "\" with " << c[1];
        EXPECT_EQ(memcmp(a1, a2, sizeof(a1)), 0) << '"' << c[0] << "\" with " << c[1];
        EXPECT_EQ(memcmp(b1, b2, sizeof(b1)), 0) << '"' << c[0] << "\" with " << c[1];
    }
}

// A field that does not fit its destination is refused: the destination is emptied, nothing
// is written past it (exact heap blocks), and the scan ends there.
TEST(SaforScan, FieldsThatDoNotFitAreRefused)
{
    struct Case {
        const char *input;
        const char *format;
        unsigned size;
        int result;
        std::string dest;  // the first bytes of the destination afterwards
    };
    const Case cases[] = {
        {"toolong 5", "%s %d", 4, 0, std::string(1, '\0')},
        {"abc 5", "%s %d", 4, 2, std::string("abc\0", 4)},
        {"toolong", "%3s", 4, 1, std::string("too\0", 4)},
        {"abcdef", "%[a-z]", 3, 0, std::string(1, '\0')},
        {"abcde", "%5c", 4, 0, std::string(1, '\0')},
        {"abcde", "%4c", 4, 1, "abcd"},
        {"ab", "%3c", 4, -1, std::string(1, '\0')},  // the input ends inside the field
        {"x", "%s", 1, 0, std::string(1, '\0')},
    };
    for (const Case &c : cases) {
        std::unique_ptr<char[]> d(new char[c.size]);
        memset(d.get(), '#', c.size);
        int n = 99;
        EXPECT_EQ(sscanf_s(c.input, c.format, d.get(), c.size, &n), c.result)
            << c.input << " with " << c.format;
        EXPECT_EQ(std::string(d.get(), c.dest.size()), c.dest) << c.input << " with " << c.format;
        if (c.result < 2) {
            EXPECT_EQ(n, 99) << "a field after a refused one was assigned";
        }
    }
    char z[4] = "zz";
    EXPECT_EQ(sscanf_s("abc", "%s", z, 0u), 0);
    EXPECT_STREQ(z, "zz");  // capacity 0: not even the terminator may be written
}

// A suppressed conversion is a conversion: input that ends after it gives 0 fields, not EOF.
TEST(SaforScan, InputEndingAfterASuppressedConversion)
{
    char s[8];
    EXPECT_EQ(sscanf_s("aaa", "%*[a]%s", s, 8u), 0);
    EXPECT_EQ(sscanf_s("", "%*d"), EOF);
}

TEST(SaforScan, BadArgumentsAndFormats)
{
    int a = 5;
    EXPECT_EQ(sscanf_s(nullptr, "%d", &a), EOF);
    EXPECT_EQ(sscanf_s("1", nullptr), EOF);
    EXPECT_EQ(sscanf_s("abc", "%s", nullptr, 4u), EOF);
    EXPECT_EQ(sscanf_s("1", "%"), 0);
    EXPECT_EQ(sscanf_s("1", "%y", &a), 0);
    EXPECT_EQ(sscanf_s("ab", "%[ab", &a), 0);
    EXPECT_EQ(a, 5);
    EXPECT_EQ(fscanf_s(nullptr, "%d", &a), EOF);
    EXPECT_EQ(swscanf_s(nullptr, L"%d", &a), EOF);
    EXPECT_EQ(fwscanf_s(nullptr, L"%d", &a), EOF);
    int n = -1;
    EXPECT_EQ(sscanf_s("  abc", " ab%n", &n), 0);
    EXPECT_EQ(n, 4);
}

TEST(SaforScan, WideFormats)
{
    CompareWideNumbers<int, double>(L" 12 -3.5", L"%d %lf");
    CompareWideNumbers<unsigned, long long>(L"ff x", L"%x %lld");
    CompareWideNumbers<int, int>(L"\u00e9", L"%d");
    CompareWideNumbers<double, float>(L"0x 1", L"%lf %f");

    wchar_t w[8];
    char c[8];
    int i = 0;
    EXPECT_EQ(swscanf_s(L"12 \u00e9t\u00e9 abc", L"%d %ls %s", &i, w, 8u, c, 8u), 3);
    EXPECT_EQ(i, 12);
    EXPECT_STREQ(w, L"\u00e9t\u00e9");
    EXPECT_STREQ(c, "abc");
    EXPECT_EQ(swscanf_s(L"\u00e9\u00e9\u00e9", L"%l[\u00e9]", w, 3u), 0);  // 3 + terminator
    EXPECT_EQ(w[0], L'\0');
    EXPECT_EQ(swscanf_s(L"xy", L"%lc%lc", w, 1u, w + 1, 1u), 2);
    EXPECT_EQ(w[0], L'x');
    EXPECT_EQ(w[1], L'y');

    // Every wchar_t value is a character, whatever the signedness of wchar_t and the width of
    // long: the largest ones neither end the input nor get lost when given back.
    const wchar_t big[] = {L'a',
                           static_cast<wchar_t>(0xFFFFFFFFu),
                           static_cast<wchar_t>(0x80000000u),
                           L'b',
                           L' ',
                           static_cast<wchar_t>(0xFFFFFFFEu),
                           L'c',
                           0};
    EXPECT_EQ(swscanf_s(big, L"%ls %l[^c]c", w, 8u, w + 5, 2u), 2);
    EXPECT_EQ(std::wstring(w), std::wstring(big, 4));
    EXPECT_EQ(std::wstring(w + 5), std::wstring(big + 5, 1));
}

// Between narrow and wide, characters convert through the locale's multibyte encoding.
TEST(SaforScan, NarrowAndWideConvertThroughTheLocale)
{
    std::string old = setlocale(LC_CTYPE, nullptr);
    ASSERT_NE(setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
    wchar_t w[8];
    char c[8];
    EXPECT_EQ(sscanf_s("\xC3\xA9t\xC3\xA9 x", "%ls %lc", w, 8u, w + 5, 1u), 2);
    EXPECT_STREQ(w, L"\u00e9t\u00e9");
    EXPECT_EQ(w[5], L'x');
    EXPECT_EQ(swscanf_s(L"\u00e9t\u00e9", L"%s", c, 8u), 1);
    EXPECT_STREQ(c, "\xC3\xA9t\xC3\xA9");
    // Five bytes and a terminator do not fit four.
    std::unique_ptr<char[]> small(new char[4]);
    EXPECT_EQ(swscanf_s(L"\u00e9t\u00e9", L"%s", small.get(), 4u), 0);
    EXPECT_EQ(small[0], '\0');
    setlocale(LC_CTYPE, "C");
    // Not representable in the plain C locale: refused.
    EXPECT_EQ(swscanf_s(L"\u00e9", L"%s", c, 8u), 0);
    setlocale(LC_CTYPE, old.c_str());
}

TEST(SaforScan, StreamsKeepWhatWasNotConsumed)
{
    FILE *f = tmpfile();
    ASSERT_NE(f, nullptr);
    fputs("12abc 34\n", f);
    rewind(f);
    int a = 0;
    char s[8];
    EXPECT_EQ(fscanf_s(f, "%d", &a), 1);
    EXPECT_EQ(a, 12);
    EXPECT_EQ(fscanf_s(f, "%s", s, 8u), 1);
    EXPECT_STREQ(s, "abc");
    EXPECT_EQ(fscanf_s(f, "%d", &a), 1);
    EXPECT_EQ(a, 34);
    EXPECT_EQ(fscanf_s(f, "%d", &a), EOF);
    fclose(f);

    FILE *w = tmpfile();
    ASSERT_NE(w, nullptr);
    fputws(L"5x 6", w);
    rewind(w);
    wchar_t ch[2];
    EXPECT_EQ(fwscanf_s(w, L"%d%lc %d", &a, ch, 1u, &a), 3);
    EXPECT_EQ(ch[0], L'x');
    EXPECT_EQ(a, 6);
    fclose(w);

    {
        StdinFrom in("7 eight\n");
        EXPECT_EQ(scanf_s("%d %s", &a, s, 8u), 2);
        EXPECT_EQ(a, 7);
        EXPECT_STREQ(s, "eight");
    }
    {
        StdinFrom in("9\n");
        EXPECT_EQ(wscanf_s(L"%d", &a), 1);
        EXPECT_EQ(a, 9);
    }
}

TEST(SaforGets, LinesThatDoNotFitAreDiscarded)
{
    StdinFrom in("short\nthis line is too long\n\nlast");
    std::unique_ptr<char[]> buf(new char[8]);
    EXPECT_EQ(gets_s(buf.get(), 8), buf.get());
    EXPECT_STREQ(buf.get(), "short");
    EXPECT_EQ(gets_s(buf.get(), 8), nullptr);
    EXPECT_EQ(buf[0], '\0');
    EXPECT_EQ(gets_s(buf.get(), 8), buf.get());  // the empty line after the long one
    EXPECT_STREQ(buf.get(), "");
    EXPECT_EQ(gets_s(buf.get(), 8), buf.get());  // a last line without its line end
    EXPECT_STREQ(buf.get(), "last");
    EXPECT_EQ(gets_s(buf.get(), 8), nullptr);
    EXPECT_EQ(gets_s(nullptr, 8), nullptr);
    EXPECT_EQ(gets_s(buf.get(), 0), nullptr);
}

TEST(SaforVersion, NamesTheLibrary)
{
    ASSERT_NE(getQzSaforVersion(), nullptr);
    EXPECT_EQ(std::string(getQzSaforVersion()).rfind("safor ", 0), 0u);
}
