// The multicast channel's codec rule: packet size and rate by codec name, packet time and
// sample rate, over the engine's defaults.
#include <gtest/gtest.h>
#include <string.h>

#include "mma_multicast.h"
#include "mma_records.h"

namespace {

struct RuleCase {
    const char *name;
    uint32_t pt;
    uint32_t sr;
    int32_t wantSize;  // the default 999 when the rule keeps it
    int32_t wantRate;  // the default 7777 when the rule keeps it
};

TEST(MultiCastCodecRuleTest, SizeAndRateByName)
{
    const RuleCase cases[] = {
        {"G722", 20, 16000, 320, 64000},
        {"G722", 25, 16000, 999, 64000},
        {"G722", 0, 16000, 999, 64000},
        {"iLBC", 25, 8000, 240, 7777},
        {"iLBC", 30, 8000, 240, 7777},
        {"iLBC", 20, 8000, 160, 7777},
        {"iLBC", 0, 8000, 0, 7777},
        {"opus", 20, 24000, 480, 31000},
        {"opus", 20, 48000, 960, 64000},
        {"opus", 20, 16000, 320, 30000},
        {"PCMA", 20, 8000, 160, 7777},
        {"PCMU", 30, 8000, 240, 7777},
        {"G729", 10, 8000, 80, 7777},
        {"G729", 15, 8000, 999, 7777},
        {"AMR", 30, 8000, 999, 7777},
        {"AMR", 40, 8000, 320, 7777},
        {"opus", 20, 4294967295u, 85899345, 30000},  // a u32 rate does not wrap
        {"g722", 20, 16000, 160, 7777},              // names compare exactly
    };
    for (const RuleCase &c : cases) {
        tagMMAMUTICASTINFO info;
        memset(&info, 0, sizeof(info));
        snprintf(info.acCodecName, sizeof(info.acCodecName), "%s", c.name);
        info.uiPacketTime = c.pt;
        info.uiSampleRate = c.sr;
        _ZEV_CODEC_PARAMS_STRU codec;
        memset(&codec, 0, sizeof(codec));
        codec.iPacketSize = 999;
        codec.iRate = 7777;
        MMAMultiCastCodecRule(&info, &codec);
        EXPECT_EQ(codec.iPacketSize, c.wantSize) << c.name << " pt " << c.pt;
        EXPECT_EQ(codec.iRate, c.wantRate) << c.name << " sr " << c.sr;
    }
}

}  // namespace
