// MD5 against the test suite of RFC 1321 and against coreutils md5sum for lengths around the
// 64-byte block and its 56-byte padding boundary, fed in chunks of random size.

#include "commlib_md5.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "test_util.h"

namespace {

std::string Md5(const std::string &s, std::mt19937 *rng = nullptr)
{
    MD5_S_CTX ctx;
    OSAK_MD5_Init(&ctx);
    size_t pos = 0;
    while (pos < s.size()) {
        size_t n = rng != nullptr ? std::min<size_t>(s.size() - pos, (*rng)() % 200) : s.size();
        OSAK_MD5_Update(&ctx, reinterpret_cast<const uint8_t *>(s.data()) + pos,
                        static_cast<unsigned>(n));
        pos += n;
    }
    uint8_t digest[16];
    OSAK_MD5_Final(digest, &ctx);
    return commlib_test::Hex(digest, 16);
}

TEST(Md5, Rfc1321TestSuite)
{
    struct Case {
        const char *text;
        const char *digest;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    std::mt19937 rng(1);
    for (const Case &c : cases) {
        EXPECT_EQ(Md5(c.text), c.digest) << c.text;
        EXPECT_EQ(Md5(c.text, &rng), c.digest) << c.text;
    }
}

TEST(Md5, MatchesMd5sumAroundBlockBoundaries)
{
    commlib_test::TempDir dir;
    std::mt19937 rng(5);
    for (size_t len : {55, 56, 57, 63, 64, 65, 119, 120, 127, 128, 129, 3 * 1024 * 1024 + 7}) {
        std::string data = commlib_test::RandomBytes(rng, len);
        commlib_test::WriteFile(dir / "data", data);
        std::string want = commlib_test::Run("md5sum '" + (dir / "data") + "'").substr(0, 32);
        EXPECT_EQ(Md5(data), want) << "length " << len;
        EXPECT_EQ(Md5(data, &rng), want) << "length " << len << " in chunks";
    }
}

TEST(Md5, FinalClearsTheContext)
{
    MD5_S_CTX ctx;
    OSAK_MD5_Init(&ctx);
    OSAK_MD5_Update(&ctx, reinterpret_cast<const uint8_t *>("secret"), 6);
    uint8_t digest[16];
    OSAK_MD5_Final(digest, &ctx);
    MD5_S_CTX zero{};
    EXPECT_EQ(memcmp(&ctx, &zero, sizeof(ctx)), 0);
}

}  // namespace
