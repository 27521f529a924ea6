// The engine's reading of an Opus packet's table of contents (opus_toc.cpp) against libopus's
// decoder as the oracle: over every first byte, frame counts and lengths, a packet the reading
// takes and the decoder decodes lasts what the decoder gives, and one the reading refuses the
// decoder refuses too.
#include <opus/opus.h>

#include <cstdio>
#include <vector>

#include <gtest/gtest.h>

#include "opus_toc.h"

namespace zevtest {
namespace {

TEST(OpusToc, EveryTableOfContentsLastsWhatLibopusDecodes)
{
    constexpr int32_t kRate = 16000;
    int err = 0;
    OpusDecoder *dec = opus_decoder_create(kRate, 1, &err);
    ASSERT_EQ(err, OPUS_OK);
    std::vector<int16_t> pcm(static_cast<size_t>(kRate) * 120 / 1000);
    size_t taken = 0, refused = 0;
    for (int toc = 0; toc < 256; ++toc) {
        // Code 3's count byte: none, one, two, the most a 120 ms packet holds, more; padding.
        for (const int count : {0, 1, 2, 3, 6, 12, 48, 49, 63, 0x80 | 2, 0x40 | 4}) {
            for (const size_t len : {1, 2, 3, 4, 9, 40, 121}) {
                std::vector<uint8_t> p(len, 0);
                p[0] = static_cast<uint8_t>(toc);
                if (len > 1) {
                    p[1] = static_cast<uint8_t>(count);
                }
                for (size_t i = 2; i < len; ++i) {
                    p[i] = static_cast<uint8_t>(i * 37);
                }
                size_t samples = 0;
                const bool ours = zev::OpusPacketSamples(p.data(), len, kRate, &samples);
                const int got = opus_decode(dec, p.data(), static_cast<opus_int32>(len), pcm.data(),
                                            static_cast<int>(pcm.size()), 0);
                SCOPED_TRACE("toc " + std::to_string(toc) + ", byte 1 " + std::to_string(count) +
                             ", " + std::to_string(len) + " bytes");
                if (!ours) {
                    ++refused;
                    EXPECT_LT(got, 0) << "libopus decoded what the reading refused";
                } else if (got >= 0) {
                    ++taken;
                    EXPECT_EQ(samples, static_cast<size_t>(got));
                }
            }
        }
    }
    opus_decoder_destroy(dec);
    std::printf("%zu packets measured as libopus decoded them, %zu refused by both\n", taken,
                refused);
    EXPECT_GT(taken, 1000u);
    EXPECT_GT(refused, 100u);
}

}  // namespace
}  // namespace zevtest
