// base64 against coreutils base64 and Python's base64 module, both ways, with the decoder's
// layout rules (CR, LF, "=" and zero bytes skipped anywhere; "-" and "_" accepted) and its
// refusal of any other character.

#include "commlib_base64.h"

#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <string>

#include "base64_size.h"
#include "test_util.h"

namespace {

// Encodes or decodes and returns the text, or "<refused>" for a null output; checks that the
// returned count matches the zero-terminated output.
std::string Call(int32_t (*fn)(uint8_t *, int32_t, uint8_t **), const std::string &in)
{
    std::string copy = in;
    uint8_t *out = reinterpret_cast<uint8_t *>(1);
    int32_t n = fn(reinterpret_cast<uint8_t *>(&copy[0]), static_cast<int32_t>(copy.size()), &out);
    if (out == nullptr) {
        EXPECT_EQ(n, 0);
        return "<refused>";
    }
    EXPECT_EQ(out[n], 0) << "terminating zero";
    std::string s(reinterpret_cast<char *>(out), static_cast<size_t>(n));
    WQX_BASE64Free(&out);
    EXPECT_EQ(out, nullptr);
    return s;
}

std::string Encode(const std::string &in)
{
    return Call(WQX_BASE64Encode, in);
}

std::string Decode(const std::string &in)
{
    return Call(WQX_BASE64Decode, in);
}

TEST(Base64, EncodesGroupsAndPadding)
{
    EXPECT_EQ(Encode("abc"), "YWJj");
    EXPECT_EQ(Encode("ab"), "YWI=");
    EXPECT_EQ(Encode("a"), "YQ==");
    EXPECT_EQ(Encode(std::string("\xfb\xff\xbf", 3)), "+/+/");
    EXPECT_EQ(Encode(""), "<refused>");
}

TEST(Base64, DecoderLayoutAndRefusals)
{
    struct Case {
        std::string text;
        std::string bytes;
    } cases[] = {
        {"YWJj", "abc"},
        {"YW\r\nJj", "abc"},
        {"Y=W=J=j", "abc"},                        // "=" is skipped wherever it stands
        {std::string("YW\0Jj", 5), "abc"},         // so are zero bytes
        {"-_-_", std::string("\xfb\xff\xbf", 3)},  // the URL-safe alphabet
        {"YWJjZ", "abc"},                          // a final single character adds nothing
        {"YWI", "ab"},                             // missing padding: the sextets count as zero
        {"====", ""},
        {"YW*j", "<refused>"},
        {"YW Jj", "<refused>"},
        {"YW\tJj", "<refused>"},
        {"YW.Jj", "<refused>"},
        {"YWJj\x80", "<refused>"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Decode(c.text), c.bytes) << "[" << c.text << "]";
    }
}

// Long texts go through whole quanta at a time; a skipped or refused character at any place
// in a quantum, and at any distance from the last one, must give what the plain text gives.
TEST(Base64, SkipsAndRefusalsAtAnyPositionOfLongTexts)
{
    std::mt19937 rng(5);
    std::string data = commlib_test::RandomBytes(rng, 3000);
    const std::string text = Encode(data);
    const char skipped[] = {'=', '\r', '\n', '\0'};
    for (int round = 0; round < 200; round++) {
        std::string noisy = text;
        size_t inserts = 1 + rng() % 6;
        for (size_t k = 0; k < inserts; k++) {
            noisy.insert(rng() % (noisy.size() + 1), 1, skipped[rng() % 4]);
        }
        ASSERT_EQ(Decode(noisy), data) << "round " << round;
        noisy[rng() % noisy.size()] = '*';
        ASSERT_EQ(Decode(noisy), "<refused>") << "round " << round;
    }
}

TEST(Base64, RefusesNegativeAndOversizedLengthsWithoutReading)
{
    uint8_t small[4] = {'a', 'b', 'c', 'd'};
    uint8_t *out = reinterpret_cast<uint8_t *>(1);
    EXPECT_EQ(WQX_BASE64Encode(small, -1, &out), 0);
    EXPECT_EQ(out, nullptr);
    out = reinterpret_cast<uint8_t *>(1);
    EXPECT_EQ(WQX_BASE64Decode(small, -5, &out), 0);
    EXPECT_EQ(out, nullptr);
    // 4 * INT32_MAX overflows 32 bits; the character count would not fit the int32 result.
    out = reinterpret_cast<uint8_t *>(1);
    EXPECT_EQ(WQX_BASE64Encode(small, INT32_MAX, &out), 0);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(WQX_BASE64Encode(nullptr, 3, &out), 0);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(WQX_BASE64Decode(nullptr, 3, &out), 0);
    EXPECT_EQ(WQX_BASE64Encode(small, 3, nullptr), 0);
    WQX_BASE64Free(nullptr);
    WQX_BASE64Free(&out);
}

TEST(Base64, BufferSizesDoNotOverflow)
{
    struct Case {
        uint64_t len;
        uint64_t encodeCap;
        uint64_t decodeCap;
        bool fits;
    } cases[] = {
        {0, 5, 4, true},
        {1, 6, 4, true},
        {3, 9, 6, true},
        {0x30000000, 0x40000005, 0x24000004, true},   // 4 x len is past INT32_MAX
        {1610612733, 2147483649, 1207959553, true},   // 2147483644 characters
        {1610612734, 2147483650, 1207959554, false},  // 2147483648 characters
        {INT32_MAX, 2863311534, 1610612739, false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(commlib::Base64EncodeCapacity(c.len), c.encodeCap) << c.len;
        EXPECT_EQ(commlib::Base64DecodeCapacity(c.len), c.decodeCap) << c.len;
        EXPECT_EQ(commlib::Base64EncodeFits(static_cast<int64_t>(c.len)), c.fits) << c.len;
        EXPECT_GE(c.encodeCap, commlib::Base64EncodedChars(c.len) + 1);
    }
}

TEST(Base64, MatchesCoreutilsBothWays)
{
    commlib_test::TempDir dir;
    std::mt19937 rng(9);
    for (size_t len : {1, 2, 3, 4, 5, 56, 57, 58, 59, 60, 100, 1000, 65537}) {
        std::string data = commlib_test::RandomBytes(rng, len);
        std::string file = dir / "data";
        commlib_test::WriteFile(file, data);
        // Unwrapped text must be identical; coreutils' default 76-column lines must decode.
        EXPECT_EQ(Encode(data), commlib_test::Run("base64 -w0 '" + file + "'")) << len;
        EXPECT_EQ(Decode(commlib_test::Run("base64 '" + file + "'")), data) << len;
        commlib_test::WriteFile(dir / "ours", Encode(data));
        EXPECT_EQ(commlib_test::Run("base64 -d '" + (dir / "ours") + "'"), data) << len;
    }
}

// Python writes random data with standard and URL-safe encodings and CRLF line breaks; we
// must decode all three back and encode the data to the standard text.
TEST(Base64, MatchesPython)
{
    commlib_test::TempDir dir;
    std::string script =
        "import base64,random\n"
        "r=random.Random(4)\n"
        "for i in range(200):\n"
        "    d=bytes(r.randrange(256) for _ in range(r.randrange(1,300)))\n"
        "    s=base64.b64encode(d).decode()\n"
        "    u=base64.urlsafe_b64encode(d).decode()\n"
        "    w='\\r\\n'.join(s[k:k+64] for k in range(0,len(s),64))\n"
        "    print(d.hex(), s, u, w.encode().hex())\n";
    commlib_test::WriteFile(dir / "b64.py", script);
    auto lines = commlib_test::SplitLines(
        commlib_test::Run(commlib_test::Python() + " " + (dir / "b64.py")));
    ASSERT_EQ(lines.size(), 200u);
    auto unhex = [](const std::string &h) {
        std::string s;
        for (size_t i = 0; i + 1 < h.size(); i += 2) {
            s += static_cast<char>(std::stoi(h.substr(i, 2), nullptr, 16));
        }
        return s;
    };
    for (const std::string &line : lines) {
        std::istringstream ss(line);
        std::string dataHex, std64, url64, wrappedHex;
        ss >> dataHex >> std64 >> url64 >> wrappedHex;
        std::string data = unhex(dataHex);
        EXPECT_EQ(Encode(data), std64);
        EXPECT_EQ(Decode(std64), data);
        EXPECT_EQ(Decode(url64), data);
        EXPECT_EQ(Decode(unhex(wrappedHex)), data);
    }
}

}  // namespace
