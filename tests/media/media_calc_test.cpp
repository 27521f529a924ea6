// The media API's rounded division and the H.264 frame rate built on it.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>

#include "media_calc.h"

namespace {

// a / b rounded half up, computed exactly.
uint32_t RoundedQuotient(uint32_t a, uint32_t b)
{
    return static_cast<uint32_t>((2 * static_cast<uint64_t>(a) + b) /
                                 (2 * static_cast<uint64_t>(b)));
}

TEST(MediaDivider, Cases)
{
    struct {
        uint32_t a, b, expected;
    } const rows[] = {
        {7, 2, 4},
        {5, 3, 2},
        {4, 3, 1},
        {9, 0, 0},
        {0, 0, 0},
        {0, 5, 0},
        {1, 2, 1},
        {1, 3, 0},
        // A remainder of 2^31 or more doubled in 32 bits would wrap to a small number.
        {0x80000000u, 0xFFFFFFFFu, 1},
        {0xFFFFFFFEu, 0xFFFFFFFFu, 1},
        {0x7FFFFFFFu, 0xFFFFFFFFu, 0},
        {0xFFFFFFFFu, 0xFFFFFFFFu, 1},
        {0xFFFFFFFFu, 2, 0x80000000u},
        {0xFFFFFFFFu, 1, 0xFFFFFFFFu},
    };
    for (const auto &r : rows) {
        EXPECT_EQ(MEDIA_Divider(r.a, r.b), r.expected) << r.a << " / " << r.b;
    }
}

TEST(MediaDivider, MatchesExactRoundingOnRandomPairs)
{
    std::mt19937 rng(20240611);
    for (int i = 0; i < 200000; ++i) {
        uint32_t a = rng();
        // Half the divisors small, half anywhere, so both short and long quotients occur.
        uint32_t b = (i & 1) != 0 ? rng() : rng() % 1000;
        if (b == 0) {
            continue;
        }
        ASSERT_EQ(MEDIA_Divider(a, b), RoundedQuotient(a, b)) << a << " / " << b;
    }
}

TEST(MediaCalcH264FrameRate, KeepsLowEightBits)
{
    struct {
        uint32_t mbps, fs, expected;
    } const rows[] = {{600, 2, 44}, {61, 2, 31}, {108000, 3600, 30}, {1485, 99, 15}, {5, 0, 0}};
    for (const auto &r : rows) {
        EXPECT_EQ(MEDIA_CalcH264FrameRate(r.mbps, r.fs), r.expected) << r.mbps << " / " << r.fs;
    }
}

}  // namespace
