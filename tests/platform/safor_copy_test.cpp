// Bounded set, copy and concatenate: every destination is a heap block of exactly its stated
// capacity, so AddressSanitizer reports any write (or read of an unterminated source) past it.
#include <safor.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr char kFill = '#';

struct Case {
    const char *name;
    size_t destMax;      // the block really allocated, and the capacity passed
    const char *before;  // initial text of the destination (rest filled with kFill)
    std::function<int(char *, size_t)> call;
    int result;
    std::string after;  // the whole destination afterwards
};

std::string Filled(size_t n, const char *text)
{
    std::string s(n, kFill);
    if (text != nullptr) {
        memcpy(&s[0], text, strlen(text) + 1);
    }
    return s;
}

std::string With(std::string s, size_t at, const std::string &part)
{
    s.replace(at, part.size(), part);
    return s;
}

}  // namespace

TEST(SaforCopy, NarrowFunctions)
{
    const std::string z8(8, '\0');
    const Case cases[] = {
        {"memset", 8, nullptr, [](char *d, size_t m) { return memset_s(d, m, 'x', 3); }, 0,
         With(Filled(8, nullptr), 0, "xxx")},
        {"memset over", 8, nullptr, [](char *d, size_t m) { return memset_s(d, m, 'x', 9); }, 34,
         std::string(8, 'x')},
        {"memset cap 0", 8, nullptr, [](char *d, size_t) { return memset_s(d, 0, 'x', 1); }, 34,
         Filled(8, nullptr)},
        {"memset huge cap", 8, nullptr,
         [](char *d, size_t) { return memset_s(d, SIZE_MAX, 'x', 1); }, 34, Filled(8, nullptr)},
        {"memcpy", 8, nullptr, [](char *d, size_t m) { return memcpy_s(d, m, "abcdefgh", 8); }, 0,
         "abcdefgh"},
        {"memcpy over", 8, nullptr,
         [](char *d, size_t m) { return memcpy_s(d, m, "abcdefghi", 9); }, 34, z8},
        {"memcpy null src", 8, nullptr,
         [](char *d, size_t m) { return memcpy_s(d, m, nullptr, 1); }, 22, z8},
        {"memcpy overlap", 8, "abcdefg",
         [](char *d, size_t m) { return memcpy_s(d + 1, m - 1, d, 4); }, 22,
         std::string("a\0\0\0\0\0\0\0", 8)},
        {"memcpy count 0", 8, "ab", [](char *d, size_t m) { return memcpy_s(d, m, d, 0); }, 0,
         Filled(8, "ab")},
        {"memmove overlap", 8, "abcdefg",
         [](char *d, size_t m) { return memmove_s(d + 1, m - 1, d, 4); }, 0,
         std::string("aabcdfg\0", 8)},
        {"memmove over", 8, "abc",
         [](char *d, size_t m) { return memmove_s(d, m, "123456789", 9); }, 34, z8},
        {"strcpy", 8, nullptr, [](char *d, size_t m) { return strcpy_s(d, m, "seven77"); }, 0,
         std::string("seven77\0", 8)},
        {"strcpy over", 8, nullptr, [](char *d, size_t m) { return strcpy_s(d, m, "eight888"); },
         34, With(Filled(8, nullptr), 0, std::string(1, '\0'))},
        {"strcpy null src", 8, "abc", [](char *d, size_t m) { return strcpy_s(d, m, nullptr); }, 22,
         With(Filled(8, "abc"), 0, std::string(1, '\0'))},
        {"strcpy overlap", 8, "abc", [](char *d, size_t m) { return strcpy_s(d + 2, m - 2, d); },
         22, With(Filled(8, "abc"), 2, std::string(1, '\0'))},
        {"strcpy self", 8, "abc", [](char *d, size_t m) { return strcpy_s(d, m, d); }, 0,
         Filled(8, "abc")},
        {"strncpy part", 8, nullptr,
         [](char *d, size_t m) { return strncpy_s(d, m, "abcdefghij", 3); }, 0,
         With(Filled(8, nullptr), 0, std::string("abc\0", 4))},
        {"strncpy short src", 8, nullptr,
         [](char *d, size_t m) { return strncpy_s(d, m, "ab", 100); }, 0,
         With(Filled(8, nullptr), 0, std::string("ab\0", 3))},
        {"strncpy count fills", 8, nullptr,
         [](char *d, size_t m) { return strncpy_s(d, m, "abcdefghij", 7); }, 0,
         std::string("abcdefg\0", 8)},
        {"strncpy over", 8, nullptr,
         [](char *d, size_t m) { return strncpy_s(d, m, "abcdefghij", 8); }, 34,
         With(Filled(8, nullptr), 0, std::string(1, '\0'))},
        {"strcat", 8, "ab", [](char *d, size_t m) { return strcat_s(d, m, "cdefg"); }, 0,
         std::string("abcdefg\0", 8)},
        {"strcat over", 8, "ab", [](char *d, size_t m) { return strcat_s(d, m, "cdefgh"); }, 34,
         With(Filled(8, "ab"), 0, std::string(1, '\0'))},
        {"strcat unterminated", 8, nullptr, [](char *d, size_t m) { return strcat_s(d, m, "x"); },
         22, With(Filled(8, nullptr), 0, std::string(1, '\0'))},
        {"strcat from itself", 8, "abc", [](char *d, size_t m) { return strcat_s(d, m, d + 1); },
         22, With(Filled(8, "abc"), 0, std::string(1, '\0'))},
        {"strncat", 8, "ab", [](char *d, size_t m) { return strncat_s(d, m, "cdefghij", 2); }, 0,
         With(Filled(8, "ab"), 0, std::string("abcd\0", 5))},
        {"strncat over", 8, "ab", [](char *d, size_t m) { return strncat_s(d, m, "cdefghij", 6); },
         34, With(Filled(8, "ab"), 0, std::string(1, '\0'))},
        {"strncat null src", 8, "ab", [](char *d, size_t m) { return strncat_s(d, m, nullptr, 1); },
         22, With(Filled(8, "ab"), 0, std::string(1, '\0'))},
    };
    for (const Case &c : cases) {
        std::unique_ptr<char[]> dest(new char[c.destMax]);
        std::string init = Filled(c.destMax, c.before);
        memcpy(dest.get(), init.data(), c.destMax);
        EXPECT_EQ(c.call(dest.get(), c.destMax), c.result) << c.name;
        EXPECT_EQ(std::string(dest.get(), c.destMax), c.after) << c.name;
    }
}

TEST(SaforCopy, NullDestinationsAreRefused)
{
    EXPECT_EQ(memset_s(nullptr, 8, 0, 1), 22);
    EXPECT_EQ(memcpy_s(nullptr, 8, "a", 1), 22);
    EXPECT_EQ(memmove_s(nullptr, 8, "a", 1), 22);
    EXPECT_EQ(strcpy_s(nullptr, 8, "a"), 22);
    EXPECT_EQ(strncpy_s(nullptr, 8, "a", 1), 22);
    EXPECT_EQ(strcat_s(nullptr, 8, "a"), 22);
    EXPECT_EQ(strncat_s(nullptr, 8, "a", 1), 22);
    EXPECT_EQ(wmemcpy_s(nullptr, 8, L"a", 1), 22);
    EXPECT_EQ(wcscpy_s(nullptr, 8, L"a"), 22);
    char d[4] = "abc";
    EXPECT_EQ(strcpy_s(d, 0, "a"), 34);
    EXPECT_STREQ(d, "abc");  // no capacity: nothing may be written at all
}

// A source with no terminator within reach is read no further than the capacity.
TEST(SaforCopy, UnterminatedSourceIsReadOnlyUpToTheCapacity)
{
    std::unique_ptr<char[]> src(new char[8]);
    memset(src.get(), 'a', 8);
    char dest[8];
    EXPECT_EQ(strcpy_s(dest, sizeof(dest), src.get()), 34);
    EXPECT_EQ(dest[0], '\0');
    EXPECT_EQ(strncpy_s(dest, sizeof(dest), src.get(), 7), 0);
    EXPECT_STREQ(dest, "aaaaaaa");
    dest[0] = '\0';
    EXPECT_EQ(strcat_s(dest, sizeof(dest), src.get()), 34);
}

TEST(SaforCopy, WideFunctions)
{
    struct WCase {
        const char *name;
        std::function<int(wchar_t *, size_t)> call;
        int result;
        std::wstring after;  // the first elements afterwards (through the terminator)
    };
    const WCase cases[] = {
        {"wmemcpy", [](wchar_t *d, size_t m) { return wmemcpy_s(d, m, L"\u00e9t\u00e9", 4); }, 0,
         std::wstring(L"\u00e9t\u00e9\0", 4)},
        {"wmemcpy over", [](wchar_t *d, size_t m) { return wmemcpy_s(d, m, L"123456789", 9); }, 34,
         std::wstring(8, L'\0')},
        {"wmemmove overlap",
         [](wchar_t *d, size_t m) {
             wcscpy(d, L"abcdefg");
             return wmemmove_s(d + 1, m - 1, d, 3);
         },
         0, std::wstring(L"aabcefg\0", 8)},
        {"wcscpy", [](wchar_t *d, size_t m) { return wcscpy_s(d, m, L"1234567"); }, 0,
         std::wstring(L"1234567\0", 8)},
        {"wcscpy over", [](wchar_t *d, size_t m) { return wcscpy_s(d, m, L"12345678"); }, 34,
         std::wstring(1, L'\0')},
        {"wcsncpy", [](wchar_t *d, size_t m) { return wcsncpy_s(d, m, L"12345678", 2); }, 0,
         std::wstring(L"12\0", 3)},
        {"wcsncpy over", [](wchar_t *d, size_t m) { return wcsncpy_s(d, m, L"12345678", 9); }, 34,
         std::wstring(1, L'\0')},
        {"wcscat",
         [](wchar_t *d, size_t m) {
             wcscpy(d, L"ab");
             return wcscat_s(d, m, L"cde");
         },
         0, std::wstring(L"abcde\0", 6)},
        {"wcscat over",
         [](wchar_t *d, size_t m) {
             wcscpy(d, L"abcd");
             return wcscat_s(d, m, L"efgh");
         },
         34, std::wstring(1, L'\0')},
        {"wcsncat",
         [](wchar_t *d, size_t m) {
             wcscpy(d, L"ab");
             return wcsncat_s(d, m, L"cdefgh", 5);
         },
         0, std::wstring(L"abcdefg\0", 8)},
        {"wcsncat over",
         [](wchar_t *d, size_t m) {
             wcscpy(d, L"ab");
             return wcsncat_s(d, m, L"cdefgh", 6);
         },
         34, std::wstring(1, L'\0')},
    };
    for (const WCase &c : cases) {
        std::unique_ptr<wchar_t[]> dest(new wchar_t[8]);
        wmemset(dest.get(), L'#', 8);
        EXPECT_EQ(c.call(dest.get(), 8), c.result) << c.name;
        EXPECT_EQ(std::wstring(dest.get(), c.after.size()), c.after) << c.name;
    }
    wchar_t small[4];
    EXPECT_EQ(wcscpy_s(small, SIZE_MAX / 2, L"a"), 34);
}

TEST(SaforTokens, SplitsAndContinues)
{
    char text[] = ",,alpha, beta,,gamma,";
    char *ctx = nullptr;
    std::vector<std::string> tokens;
    for (char *t = strtok_s(text, ", ", &ctx); t != nullptr; t = strtok_s(nullptr, ", ", &ctx)) {
        tokens.push_back(t);
    }
    EXPECT_EQ(tokens, (std::vector<std::string>{"alpha", "beta", "gamma"}));
    EXPECT_EQ(strtok_s(nullptr, ",", &ctx), nullptr);

    char only[] = ";;;";
    EXPECT_EQ(strtok_s(only, ";", &ctx), nullptr);
    char word[] = "word";
    EXPECT_STREQ(strtok_s(word, "", &ctx), "word");
    EXPECT_EQ(strtok_s(word, nullptr, &ctx), nullptr);
    EXPECT_EQ(strtok_s(word, ",", nullptr), nullptr);
    char *none = nullptr;
    EXPECT_EQ(strtok_s(nullptr, ",", &none), nullptr);

    wchar_t wide[] = L"a\u00e9b\u00e9c";
    wchar_t *wctx = nullptr;
    EXPECT_STREQ(wcstok_s(wide, L"\u00e9", &wctx), L"a");
    EXPECT_STREQ(wcstok_s(nullptr, L"\u00e9", &wctx), L"b");
    EXPECT_STREQ(wcstok_s(nullptr, L"\u00e9", &wctx), L"c");
    EXPECT_EQ(wcstok_s(nullptr, L"\u00e9", &wctx), nullptr);
}
