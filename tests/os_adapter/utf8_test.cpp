#include "nuv_utf8.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Every code point Python can encode except the terminator: 1..0x10FFFF without surrogates.
std::vector<wchar_t> AllScalarValues()
{
    std::vector<wchar_t> cps;
    for (uint32_t cp = 1; cp <= 0x10FFFF; ++cp) {
        if (cp < 0xD800 || cp > 0xDFFF) {
            cps.push_back(static_cast<wchar_t>(cp));
        }
    }
    return cps;
}

std::wstring Wide(const wchar_t *w)
{
    return w == nullptr ? std::wstring(L"<null>") : std::wstring(w);
}

std::string Bytes(const char *s)
{
    return s == nullptr ? std::string("<null>") : std::string(s);
}

// A heap copy of exactly the given bytes (no terminator added): AddressSanitizer reports any
// read past them.
std::unique_ptr<char[]> Exact(const std::string &bytes)
{
    std::unique_ptr<char[]> p(new char[bytes.size()]);
    memcpy(p.get(), bytes.data(), bytes.size());
    return p;
}

// Frees what a conversion returned when the scope ends.
template <typename T>
struct Owned {
    explicit Owned(T *p) : ptr(p) {}
    ~Owned() { NUV_StrMemFree(ptr); }
    T *ptr;
};

}  // namespace

// Python's own encoder gives the reference bytes of every code point; both families must
// produce exactly them and decode them back.
TEST(Utf8, EveryCodePointMatchesPython)
{
    std::string reference = nuvtest::RunPython(
        "import sys\n"
        "out = bytearray()\n"
        "for cp in range(1, 0x110000):\n"
        "    if not 0xD800 <= cp <= 0xDFFF:\n"
        "        out += chr(cp).encode('utf-8')\n"
        "sys.stdout.buffer.write(bytes(out))\n");
    std::vector<wchar_t> cps = AllScalarValues();
    size_t expectedBytes = 0;
    for (wchar_t cp : cps) {
        expectedBytes += cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
    }
    ASSERT_EQ(reference.size(), expectedBytes);
    std::wstring expected(cps.begin(), cps.end());

    Owned<char> enc1(NUV_UnicodeToUtf8(expected.c_str()));
    Owned<char> enc2(unicodeStr_to_utf8Str(expected.c_str()));
    ASSERT_NE(enc1.ptr, nullptr);
    ASSERT_NE(enc2.ptr, nullptr);
    EXPECT_TRUE(reference == enc1.ptr);
    EXPECT_TRUE(reference == enc2.ptr);
    EXPECT_EQ(get_utf8_strlen(expected.c_str()), reference.size());

    Owned<wchar_t> dec1(NUV_Utf8ToUnicodeW(reference.c_str()));
    Owned<wchar_t> dec2(utf8Str_to_unicodeStr(reference.c_str()));
    ASSERT_NE(dec1.ptr, nullptr);
    ASSERT_NE(dec2.ptr, nullptr);
    EXPECT_TRUE(expected == dec1.ptr);
    EXPECT_TRUE(expected == dec2.ptr);

    // One code point at a time through the sequence functions.
    const char *p = reference.c_str();
    size_t mismatches = 0;
    for (wchar_t cp : cps) {
        char buf[8];
        char *end = unicode_to_utf8(static_cast<uint32_t>(cp), buf);
        size_t len = static_cast<size_t>(end - buf);
        int32_t decoded = -1;
        int used = utf8_to_unicode(p, &decoded);
        if (memcmp(buf, p, len) != 0 || used != static_cast<int>(len) ||
            static_cast<uint32_t>(decoded) != static_cast<uint32_t>(cp)) {
            ++mismatches;
        }
        p += len;
    }
    EXPECT_EQ(mismatches, 0u);
    EXPECT_EQ(*p, '\0');
}

// Overlong forms, stray continuation bytes and cut sequences are dropped byte by byte, which
// for these inputs is what Python's decoder does when told to ignore errors.
TEST(Utf8, InvalidBytesAreDroppedLikePythonIgnores)
{
    const std::vector<std::string> inputs = {
        "\xC0\xAF",                  // overlong '/'
        "\xE0\x80\xAF",              // overlong, three bytes
        "\xF0\x80\x80\xAF",          // overlong, four bytes
        "\xF8\x80\x80\x80\x80",      // overlong, five bytes
        "\xFC\x80\x80\x80\x80\x80",  // overlong, six bytes
        "\x80",                      // lone continuation
        "a\xBF"
        "b",             // stray continuation between letters
        "\xC3\xA9\xA9",  // a valid sequence and a stray byte after it
        "\xE4\xB8"
        "A",          // a cut sequence before a letter
        "x\xE4\xB8",  // a cut sequence at the end
        "\xC3",       // a lone lead byte
        "\xFE\xFF"
        "ok",  // bytes that never occur in UTF-8
        "\xE2\x82\xAC\xC1\xBF\xF0\x9F\x98\x80",
    };
    std::string program =
        "import sys\nfor h in sys.argv[1:]:\n"
        "    s = bytes.fromhex(h).decode('utf-8', errors='ignore')\n"
        "    print(' '.join('%x' % ord(c) for c in s))\n";
    std::ostringstream script;
    script << "import sys\nsys.argv = [''";
    for (const std::string &in : inputs) {
        script << ", '";
        for (unsigned char c : in) {
            char hex[3];
            snprintf(hex, sizeof(hex), "%02x", c);
            script << hex;
        }
        script << "'";
    }
    script << "]\n" << program;
    std::istringstream lines(nuvtest::RunPython(script.str()));
    for (const std::string &in : inputs) {
        std::string line;
        ASSERT_TRUE(std::getline(lines, line));
        std::wstring expected;
        std::istringstream hexes(line);
        std::string h;
        while (hexes >> h) {
            expected += static_cast<wchar_t>(std::stoul(h, nullptr, 16));
        }
        Owned<wchar_t> got(NUV_Utf8ToUnicodeW(in.c_str()));
        ASSERT_NE(got.ptr, nullptr);
        EXPECT_TRUE(expected == got.ptr) << "input of " << in.size() << " bytes: " << line;
    }
}

TEST(Utf8, CheckedFamilyCases)
{
    struct Case {
        std::string in;
        std::wstring out;
        bool valid = true;  // the input is the encoding of the output
    };
    const Case cases[] = {
        {"\xC3\xA9", L"\u00e9"},
        {"\xC0\xAF", L"", false},
        {"\x80"
         "z",
         L"z", false},
        {"", L""},
        // Six-byte UTF-8: code points beyond Unicode and surrogates are taken as encoded.
        {"\xED\xA0\x80", std::wstring(1, static_cast<wchar_t>(0xD800))},
        {"\xF4\x90\x80\x80", std::wstring(1, static_cast<wchar_t>(0x110000))},
        {"\xFD\xBF\xBF\xBF\xBF\xBF", std::wstring(1, static_cast<wchar_t>(0x7FFFFFFF))},
        {"\xFC\x84\x80\x80\x80\x80", std::wstring(1, static_cast<wchar_t>(0x4000000))},
        {"\xF8\x88\x80\x80\x80", std::wstring(1, static_cast<wchar_t>(0x200000))},
    };
    for (const Case &c : cases) {
        Owned<wchar_t> w(NUV_Utf8ToUnicodeW(c.in.c_str()));
        EXPECT_EQ(Wide(w.ptr), c.out);
        Owned<char> back(NUV_UnicodeToUtf8(c.out.c_str()));
        if (c.valid) {
            EXPECT_EQ(Bytes(back.ptr), c.in);
        }
    }
    EXPECT_EQ(NUV_Utf8ToUnicodeW(nullptr), nullptr);
    EXPECT_EQ(NUV_UnicodeToUtf8(nullptr), nullptr);

    const wchar_t euro[] = {0x20AC, 0};
    Owned<char> e(NUV_UnicodeToUtf8(euro));
    EXPECT_EQ(Bytes(e.ptr), "\xE2\x82\xAC");
    // Code points above 0x7FFFFFFF have no encoding and are skipped.
    const wchar_t big[] = {L'a', static_cast<wchar_t>(0x80000000u), L'b', 0};
    Owned<char> b(NUV_UnicodeToUtf8(big));
    EXPECT_EQ(Bytes(b.ptr), "ab");
    const wchar_t empty[] = {0};
    Owned<char> z(NUV_UnicodeToUtf8(empty));
    EXPECT_EQ(Bytes(z.ptr), "");
}

TEST(Utf8, ByteTextOfCodePoints)
{
    struct Case {
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        {"\xC3\xA9", "\xE9"},
        {"abc", "abc"},
        {"\xE2\x82\xAC", "\xAC\x20"},      // U+20AC: low byte first
        {"\xE4\xB8\x80", "\x4E"},          // U+4E00: its zero low byte is left out
        {"\xF0\x9F\x98\x80", "\xF6\x01"},  // U+1F600
        {"\xC0\xAF"
         "x",
         "x"},
    };
    for (const Case &c : cases) {
        Owned<char> a(NUV_Utf8ToUnicodeA(c.in.c_str()));
        EXPECT_EQ(Bytes(a.ptr), c.out) << c.in;
    }
    EXPECT_EQ(NUV_Utf8ToUnicodeA(nullptr), nullptr);
}

TEST(Utf8, PlainFamilyCases)
{
    struct Weight {
        std::string text;
        uint32_t count;
    };
    const Weight weights[] = {
        {"a", 1},
        {"\xC3\xA9", 1},
        {"\xE4\xB8\xAD", 2},
        {"\xF0\x9F\x98\x80", 2},
        {"a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80", 6},
        {"\x80\xFF", 2},
        {"", 0},
    };
    for (const Weight &w : weights) {
        EXPECT_EQ(get_unicode_strlen(w.text.c_str()), w.count) << w.text;
    }
    EXPECT_EQ(get_unicode_strlen(nullptr), 0u);
    EXPECT_EQ(get_utf8_strlen(nullptr), 0u);

    // The lead byte alone decides the length; continuation bytes are not checked.
    int32_t cp = 0;
    EXPECT_EQ(utf8_to_unicode("\xC3"
                              "A",
                              &cp),
              2);
    EXPECT_EQ(cp, ((0xC3 & 0x1F) << 6) | ('A' & 0x3F));
    EXPECT_EQ(utf8_to_unicode("\x9F", &cp), 1);
    EXPECT_EQ(cp, 0x9F);
    EXPECT_EQ(utf8_to_unicode("\xFD\xBF\xBF\xBF\xBF\xBF", &cp), 6);
    EXPECT_EQ(cp, 0x7FFFFFFF);
    EXPECT_EQ(utf8_to_unicode(nullptr, &cp), 0);
    EXPECT_EQ(utf8_to_unicode("a", nullptr), 0);

    struct Enc {
        uint32_t cp;
        std::string bytes;
    };
    const Enc encs[] = {
        {0x7F, "\x7F"},
        {0x80, "\xC2\x80"},
        {0x7FF, "\xDF\xBF"},
        {0xFFFF, "\xEF\xBF\xBF"},
        {0x1FFFFF, "\xF7\xBF\xBF\xBF"},
        {0x3FFFFFF, "\xFB\xBF\xBF\xBF\xBF"},
        {0x7FFFFFFF, "\xFD\xBF\xBF\xBF\xBF\xBF"},
    };
    for (const Enc &e : encs) {
        char buf[8];
        char *end = unicode_to_utf8(e.cp, buf);
        EXPECT_EQ(std::string(buf, end), e.bytes) << e.cp;
    }
    EXPECT_EQ(unicode_to_utf8(0x41, nullptr), nullptr);

    EXPECT_EQ(utf8Str_to_unicodeStr(nullptr), nullptr);
    EXPECT_EQ(utf8Str_to_unicodeStr(""), nullptr);
    EXPECT_EQ(unicodeStr_to_utf8Str(nullptr), nullptr);
    EXPECT_EQ(unicodeStr_to_utf8Str(L""), nullptr);
}

// A text whose last sequence is cut by the terminator: nothing is read past the terminator
// (AddressSanitizer watches the exact-size buffers), the cut lead byte stands alone.
TEST(Utf8, CutLastSequenceIsNeverReadPast)
{
    const std::string texts[] = {
        std::string("a\xE4\xB8", 4),     // 3-byte sequence cut after 2
        std::string("\xF0\x80\x80", 4),  // 4-byte sequence cut after 3
        std::string("\xFC\x80", 3),      // 6-byte sequence cut after 2
        std::string("\xC3", 2),          // 2-byte sequence cut after 1
    };
    for (const std::string &t : texts) {
        auto buf = Exact(t);
        const char *text = buf.get();
        size_t bytes = t.size() - 1;

        uint32_t weight = get_unicode_strlen(text);
        EXPECT_GE(weight, 1u);

        Owned<wchar_t> plain(utf8Str_to_unicodeStr(text));
        ASSERT_NE(plain.ptr, nullptr);
        // Decoded byte by byte once the cut is found.
        std::wstring got(plain.ptr);
        EXPECT_LE(got.size(), bytes);
        EXPECT_EQ(got.back(), static_cast<wchar_t>(static_cast<unsigned char>(t[bytes - 1])));

        int32_t cp = 0;
        size_t lead = t[0] == 'a' ? 1 : 0;
        EXPECT_EQ(utf8_to_unicode(text + lead, &cp), 1);
        EXPECT_EQ(cp, static_cast<unsigned char>(t[lead]));

        Owned<wchar_t> checked(NUV_Utf8ToUnicodeW(text));
        ASSERT_NE(checked.ptr, nullptr);
        EXPECT_EQ(Wide(checked.ptr), lead ? std::wstring(L"a") : std::wstring());
    }
}

TEST(Utf8, CheckCutsTheLastSequence)
{
    struct Case {
        std::string buf;
        uint32_t len;
        int result;
        std::string after;
    };
    const Case cases[] = {
        {"ab\xE4\xB8", 4, 1, std::string("ab\0\xB8", 4)},
        {std::string("ab\0", 3), 3, 0, std::string("ab\0", 3)},
        {"abc", 3, 1, std::string("ab\0", 3)},  // a complete last sequence is cut too
        {"\xE4\xB8\xAD"
         "a",
         4, 1, std::string("\xE4\xB8\xAD\0", 4)},
        {"\xE4\xB8\xAD", 3, 1, std::string("\0\xB8\xAD", 3)},
        {"\x80\x80", 2, 1, std::string("\x80\0", 2)},
        {"\xFC\x80\x80", 3, 1, std::string("\0\x80\x80", 3)},
    };
    for (const Case &c : cases) {
        auto buf = Exact(c.buf);
        EXPECT_EQ(NUV_Utf8Check(buf.get(), c.len), c.result);
        EXPECT_EQ(std::string(buf.get(), c.buf.size()), c.after);
    }
    char one[1] = {'x'};
    EXPECT_EQ(NUV_Utf8Check(nullptr, 4), 1);
    EXPECT_EQ(NUV_Utf8Check(one, 0), 1);
    EXPECT_EQ(one[0], 'x');
}

// With a UTF-8 locale (and in the plain C locale, whose names are bytes) the local text is
// the UTF-8 text itself.
TEST(Locale, UnicodeLocalesGiveCopies)
{
    std::string old = setlocale(LC_CTYPE, nullptr);
    for (const char *name : {"C", "C.UTF-8"}) {
        ASSERT_NE(setlocale(LC_CTYPE, name), nullptr) << name;
        const char *utf8 = "caf\xC3\xA9 \xE2\x82\xAC";
        Owned<char> local(NUV_Utf8ToLocale(utf8));
        EXPECT_EQ(Bytes(local.ptr), utf8) << name;
        EXPECT_NE(local.ptr, utf8);
        Owned<char> back(NUV_LocaleToUtf8(local.ptr));
        EXPECT_EQ(Bytes(back.ptr), utf8) << name;
        Owned<wchar_t> wide(NUV_LocaleToUnicodeW(utf8));
        EXPECT_EQ(Wide(wide.ptr), std::wstring(L"caf\u00e9 \u20ac")) << name;
        Owned<char> fromWide(NUV_UnicodeToLocale(wide.ptr));
        EXPECT_EQ(Bytes(fromWide.ptr), utf8) << name;
    }
    setlocale(LC_CTYPE, old.c_str());
    EXPECT_EQ(NUV_Utf8ToLocale(nullptr), nullptr);
    EXPECT_EQ(NUV_LocaleToUtf8(nullptr), nullptr);
    EXPECT_EQ(NUV_UnicodeToLocale(nullptr), nullptr);
    EXPECT_EQ(NUV_LocaleToUnicodeW(nullptr), nullptr);
    NUV_StrMemFree(nullptr);
}
