// The nuv_ wrappers add nothing to libsafor: each gives the same result and the same
// destination as the function it forwards to. libsafor itself is tested with the platform
// stand-ins.
#include "nuv_safe.h"

#include <safor.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <functional>
#include <string>
#include <unistd.h>

namespace {

// Runs the wrapper and the library function on equal 8-byte destinations and compares.
struct ByteCase {
    const char *name;
    std::function<int(char *)> wrapper;
    std::function<int(char *)> library;
};

struct WideCase {
    const char *name;
    std::function<int(wchar_t *)> wrapper;
    std::function<int(wchar_t *)> library;
};

// Calls a variadic function through its argument-list wrapper.
int CallVsnprintf(char *d, size_t max, size_t count, const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    int n = nuv_vsnprintf_s(d, max, count, fmt, ap);
    va_end(ap);
    return n;
}

int CallVsprintf(char *d, size_t max, const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    int n = nuv_vsprintf_s(d, max, fmt, ap);
    va_end(ap);
    return n;
}

int CallVswprintf(wchar_t *d, size_t max, const wchar_t *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    int n = nuv_vswprintf_s(d, max, fmt, ap);
    va_end(ap);
    return n;
}

int CallVsscanf(const char *text, const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    int n = nuv_vsscanf_s(text, fmt, ap);
    va_end(ap);
    return n;
}

int CallVscanf(const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    int n = nuv_vscanf_s(fmt, ap);
    va_end(ap);
    return n;
}

int CallVwscanf(const wchar_t *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    int n = nuv_vwscanf_s(fmt, ap);
    va_end(ap);
    return n;
}

int CallVfscanf(FILE *f, const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    int n = nuv_vfscanf_s(f, fmt, ap);
    va_end(ap);
    return n;
}

int CallVfwscanf(FILE *f, const wchar_t *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    int n = nuv_vfwscanf_s(f, fmt, ap);
    va_end(ap);
    return n;
}

int CallVswscanf(const wchar_t *text, const wchar_t *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    int n = nuv_vswscanf_s(text, fmt, ap);
    va_end(ap);
    return n;
}

}  // namespace

TEST(NuvSafe, ByteWrappersMatchTheLibrary)
{
    const ByteCase cases[] = {
        {"memset", [](char *d) { return nuv_memset_s(d, 8, 'x', 4); },
         [](char *d) { return memset_s(d, 8, 'x', 4); }},
        {"memset over", [](char *d) { return nuv_memset_s(d, 8, 'x', 9); },
         [](char *d) { return memset_s(d, 8, 'x', 9); }},
        {"memcpy", [](char *d) { return nuv_memcpy_s(d, 8, "abcd", 5); },
         [](char *d) { return memcpy_s(d, 8, "abcd", 5); }},
        {"memcpy over", [](char *d) { return nuv_memcpy_s(d, 8, "abcdefghij", 10); },
         [](char *d) { return memcpy_s(d, 8, "abcdefghij", 10); }},
        {"memmove", [](char *d) { return nuv_memmove_s(d, 8, "xyz", 4); },
         [](char *d) { return memmove_s(d, 8, "xyz", 4); }},
        {"strcpy", [](char *d) { return nuv_strcpy_s(d, 8, "seven77"); },
         [](char *d) { return strcpy_s(d, 8, "seven77"); }},
        {"strcpy over", [](char *d) { return nuv_strcpy_s(d, 8, "eight888"); },
         [](char *d) { return strcpy_s(d, 8, "eight888"); }},
        {"strncpy", [](char *d) { return nuv_strncpy_s(d, 8, "abcdefghij", 3); },
         [](char *d) { return strncpy_s(d, 8, "abcdefghij", 3); }},
        {"strcat",
         [](char *d) {
             d[0] = 'a';
             d[1] = 0;
             return nuv_strcat_s(d, 8, "bc");
         },
         [](char *d) {
             d[0] = 'a';
             d[1] = 0;
             return strcat_s(d, 8, "bc");
         }},
        {"strncat",
         [](char *d) {
             d[0] = 0;
             return nuv_strncat_s(d, 8, "abcdefghij", 7);
         },
         [](char *d) {
             d[0] = 0;
             return strncat_s(d, 8, "abcdefghij", 7);
         }},
        {"strncat over",
         [](char *d) {
             d[0] = 0;
             return nuv_strncat_s(d, 8, "abcdefghij", 8);
         },
         [](char *d) {
             d[0] = 0;
             return strncat_s(d, 8, "abcdefghij", 8);
         }},
        {"sprintf", [](char *d) { return nuv_sprintf_s(d, 8, "%d-%s", 12, "ab"); },
         [](char *d) { return sprintf_s(d, 8, "%d-%s", 12, "ab"); }},
        {"sprintf twin", [](char *d) { return nuv_sprintf_s_forLLT(d, 8, "%d-%s", 12, "ab"); },
         [](char *d) { return sprintf_s(d, 8, "%d-%s", 12, "ab"); }},
        {"sprintf over", [](char *d) { return nuv_sprintf_s(d, 8, "%s", "too long"); },
         [](char *d) { return sprintf_s(d, 8, "%s", "too long"); }},
        {"vsprintf", [](char *d) { return CallVsprintf(d, 8, "%x", 255u); },
         [](char *d) { return sprintf_s(d, 8, "%x", 255u); }},
        {"snprintf cut", [](char *d) { return nuv_snprintf_s(d, 8, 3, "%s", "abcdef"); },
         [](char *d) { return snprintf_s(d, 8, 3, "%s", "abcdef"); }},
        {"snprintf twin", [](char *d) { return nuv_snprintf_s_forLLT(d, 8, 3, "%s", "abcdef"); },
         [](char *d) { return snprintf_s(d, 8, 3, "%s", "abcdef"); }},
        {"vsnprintf", [](char *d) { return CallVsnprintf(d, 8, 7, "%05d", 42); },
         [](char *d) { return snprintf_s(d, 8, 7, "%05d", 42); }},
    };
    for (const ByteCase &c : cases) {
        char a[8];
        char b[8];
        memset(a, '?', sizeof(a));
        memset(b, '?', sizeof(b));
        EXPECT_EQ(c.wrapper(a), c.library(b)) << c.name;
        EXPECT_EQ(memcmp(a, b, sizeof(a)), 0) << c.name;
    }
}

TEST(NuvSafe, WideWrappersMatchTheLibrary)
{
    const WideCase cases[] = {
        {"wmemcpy", [](wchar_t *d) { return nuv_wmemcpy_s(d, 8, L"abc", 4); },
         [](wchar_t *d) { return wmemcpy_s(d, 8, L"abc", 4); }},
        {"wmemmove over", [](wchar_t *d) { return nuv_wmemmove_s(d, 8, L"abcdefghij", 9); },
         [](wchar_t *d) { return wmemmove_s(d, 8, L"abcdefghij", 9); }},
        {"wcscpy", [](wchar_t *d) { return nuv_wcscpy_s(d, 8, L"\u00e9t\u00e9"); },
         [](wchar_t *d) { return wcscpy_s(d, 8, L"\u00e9t\u00e9"); }},
        {"wcsncpy", [](wchar_t *d) { return nuv_wcsncpy_s(d, 8, L"abcdefghij", 2); },
         [](wchar_t *d) { return wcsncpy_s(d, 8, L"abcdefghij", 2); }},
        {"wcscat",
         [](wchar_t *d) {
             d[0] = 0;
             return nuv_wcscat_s(d, 8, L"12345678");
         },
         [](wchar_t *d) {
             d[0] = 0;
             return wcscat_s(d, 8, L"12345678");
         }},
        {"wcsncat",
         [](wchar_t *d) {
             d[0] = L'x';
             d[1] = 0;
             return nuv_wcsncat_s(d, 8, L"yz", 5);
         },
         [](wchar_t *d) {
             d[0] = L'x';
             d[1] = 0;
             return wcsncat_s(d, 8, L"yz", 5);
         }},
        {"swprintf", [](wchar_t *d) { return nuv_swprintf_s(d, 8, L"%d", 1234); },
         [](wchar_t *d) { return swprintf_s(d, 8, L"%d", 1234); }},
        {"swprintf twin", [](wchar_t *d) { return nuv_swprintf_s_forLLT(d, 8, L"%d", 1234); },
         [](wchar_t *d) { return swprintf_s(d, 8, L"%d", 1234); }},
        {"vswprintf over", [](wchar_t *d) { return CallVswprintf(d, 8, L"%ls", L"123456789"); },
         [](wchar_t *d) { return swprintf_s(d, 8, L"%ls", L"123456789"); }},
    };
    for (const WideCase &c : cases) {
        wchar_t a[8];
        wchar_t b[8];
        wmemset(a, L'?', 8);
        wmemset(b, L'?', 8);
        EXPECT_EQ(c.wrapper(a), c.library(b)) << c.name;
        EXPECT_EQ(wmemcmp(a, b, 8), 0) << c.name;
    }
}

TEST(NuvSafe, TokensAndScans)
{
    char text[] = "a,b;;c";
    char *ctx = nullptr;
    EXPECT_STREQ(nuv_strtok_s(text, ",;", &ctx), "a");
    EXPECT_STREQ(nuv_strtok_s(nullptr, ",;", &ctx), "b");
    EXPECT_STREQ(nuv_strtok_s(nullptr, ",;", &ctx), "c");
    EXPECT_EQ(nuv_strtok_s(nullptr, ",;", &ctx), nullptr);
    wchar_t wide[] = L"x y";
    wchar_t *wctx = nullptr;
    EXPECT_STREQ(nuv_wcstok_s(wide, L" ", &wctx), L"x");
    EXPECT_STREQ(nuv_wcstok_s(nullptr, L" ", &wctx), L"y");

    int a = 0;
    char word[4];
    EXPECT_EQ(nuv_sscanf_s("12 abc", "%d %s", &a, word, 4u), 2);
    EXPECT_EQ(a, 12);
    EXPECT_STREQ(word, "abc");
    EXPECT_EQ(nuv_sscanf_s_forLLT("12 abcd", "%d %s", &a, word, 4u), 1);
    EXPECT_STREQ(word, "");
    EXPECT_EQ(CallVsscanf("7", "%d", &a), 1);
    EXPECT_EQ(a, 7);
    EXPECT_EQ(nuv_swscanf_s(L"5 \u00e9", L"%d %lc", &a, wide, 1u), 2);
    EXPECT_EQ(a, 5);
    EXPECT_EQ(wide[0], L'\u00e9');
    EXPECT_EQ(nuv_swscanf_s_forLLT(L"9", L"%d", &a), 1);
    EXPECT_EQ(CallVswscanf(L"3", L"%d", &a), 1);
    EXPECT_EQ(a, 3);
    EXPECT_STREQ(nuv_getQzSaforVersion(), getQzSaforVersion());
}

// The stream and standard-input forms read what a file holds.
TEST(NuvSafe, StreamAndStandardInputScans)
{
    FILE *f = tmpfile();
    ASSERT_NE(f, nullptr);
    fputs("41 42 43 44\n", f);
    rewind(f);
    int a = 0, b = 0;
    EXPECT_EQ(nuv_fscanf_s(f, "%d", &a), 1);
    EXPECT_EQ(nuv_fscanf_s_forLLT(f, "%d", &b), 1);
    int c = 0, d = 0;
    EXPECT_EQ(CallVfscanf(f, "%d %d", &c, &d), 2);
    EXPECT_EQ(a + b + c + d, 170);
    fclose(f);

    FILE *w = tmpfile();
    ASSERT_NE(w, nullptr);
    fputws(L"7 8", w);
    rewind(w);
    EXPECT_EQ(nuv_fwscanf_s(w, L"%d", &a), 1);
    EXPECT_EQ(nuv_fwscanf_s_forLLT(w, L"%d", &b), 1);
    EXPECT_EQ(a * 10 + b, 78);
    fputws(L" 9", w);
    fseek(w, -2, SEEK_END);
    EXPECT_EQ(CallVfwscanf(w, L"%d", &c), 1);
    EXPECT_EQ(c, 9);
    fclose(w);

    // Standard input, fed from a file. Each reopening starts a fresh stream, so narrow and
    // wide reads do not meet on one stream.
    char path[] = "/tmp/nuv_stdin_XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "5 6\nline\n", 9), 9);
    close(fd);
    ASSERT_NE(freopen(path, "r", stdin), nullptr);
    EXPECT_EQ(nuv_scanf_s("%d", &a), 1);
    EXPECT_EQ(nuv_scanf_s_forLLT("%d", &b), 1);
    EXPECT_EQ(a * 10 + b, 56);
    ASSERT_NE(freopen(path, "r", stdin), nullptr);
    char line[8];
    EXPECT_EQ(nuv_gets_s(line, sizeof(line)), line);
    EXPECT_STREQ(line, "5 6");
    ASSERT_NE(freopen(path, "r", stdin), nullptr);
    EXPECT_EQ(nuv_wscanf_s(L"%d", &a), 1);
    EXPECT_EQ(nuv_wscanf_s_forLLT(L"%d", &b), 1);
    EXPECT_EQ(a * 10 + b, 56);
    ASSERT_NE(freopen(path, "r", stdin), nullptr);
    EXPECT_EQ(CallVscanf("%d %d", &a, &b), 2);
    EXPECT_EQ(a * 10 + b, 56);
    ASSERT_NE(freopen(path, "r", stdin), nullptr);
    EXPECT_EQ(CallVwscanf(L"%d %d", &a, &b), 2);
    EXPECT_EQ(a * 10 + b, 56);
    ASSERT_NE(freopen("/dev/null", "r", stdin), nullptr);
    unlink(path);
}

TEST(NuvSafe, CaseConversion)
{
    struct Case {
        const char *src;
        size_t destMax;
        size_t srcMax;
        int result;
        const char *lower;
        const char *upper;
    };
    const Case cases[] = {
        {"ABCDE", 4, 10, 34, "", ""},
        {"ABCDE", 4, 3, 0, "abc", "ABC"},
        {"MiXeD 1!", 9, 100, 0, "mixed 1!", "MIXED 1!"},
        {"", 1, 5, 0, "", ""},
        {"abc", 3, 3, 34, "", ""},
        {"abc", 4, 0, 22, "?", "?"},
        {"abc", 0, 3, 22, "?", "?"},
    };
    for (const Case &c : cases) {
        char lower[16] = "?";
        char upper[16] = "?";
        EXPECT_EQ(nuv_strToLower_s(lower, c.destMax, c.src, c.srcMax), c.result) << c.src;
        EXPECT_EQ(nuv_strToUpper_s(upper, c.destMax, c.src, c.srcMax), c.result) << c.src;
        EXPECT_STREQ(lower, c.lower) << c.src;
        EXPECT_STREQ(upper, c.upper) << c.src;
    }
    char d[4];
    EXPECT_EQ(nuv_strToLower_s(nullptr, 4, "a", 1), 22);
    EXPECT_EQ(nuv_strToUpper_s(d, 4, nullptr, 1), 22);
}
