// Codec lookups over the engine's list ("PCMU", "PCMA", then the plug-ins in slot order).
#include "audio_test_util.h"
#include "mma_codec.h"
#include "zev_audio_sim.h"

namespace audiotest {
namespace {

using CodecLookupTest = ServiceTest;

TEST_F(CodecLookupTest, DefaultInfoTakesTheFirstEntryContainingTheName)
{
    struct Case {
        const char *name;
        uint32_t result;
        const char *found;  // the engine entry, when found
        int32_t pt;
    };
    for (const Case &c :
         {Case{"G72", 0, "G722", 9}, Case{"G722", 0, "G722", 9}, Case{"PCM", 0, "PCMU", 0},
          Case{"CMA", 0, "PCMA", 8}, Case{"speex", 1, nullptr, 0}, Case{"g722", 1, nullptr, 0}}) {
        SCOPED_TRACE(c.name);
        _ZEV_CODEC_PARAMS_STRU codec;
        _ZEV_ENCODE_MODE_STRU mode;
        memset(&codec, 0x5A, sizeof(codec));
        EXPECT_EQ(GetDefaultCodecInfo(c.name, &codec, &mode), c.result);
        if (c.found != nullptr) {
            EXPECT_STREQ(codec.cCodecName, c.found);
            EXPECT_EQ(codec.iPayloadType, c.pt);
        } else {
            EXPECT_EQ(LogSink::Get().Count(std::string("GetDefaultCodecInfo: No info for (") +
                                           c.name + ") !"),
                      1u);
        }
    }
    // Only a whole name gives a sample rate.
    EXPECT_EQ(GetSampleRate("G72"), 8000u);
    EXPECT_EQ(GetSampleRate("G722"), 16000u);
    EXPECT_EQ(GetSampleRate("PCMA"), 8000u);

    _ZEV_CODEC_PARAMS_STRU codec;
    _ZEV_ENCODE_MODE_STRU mode;
    EXPECT_EQ(GetDefaultCodecInfo(nullptr, &codec, &mode), 1u);
    EXPECT_EQ(GetDefaultCodecInfo("G722", nullptr, &mode), 1u);
    EXPECT_EQ(GetDefaultCodecInfo("G722", &codec, nullptr), 1u);
    EXPECT_EQ(LogSink::Get().Count("err>GetDefaultCodecInfo pCodecName is NULL!"), 3u);
}

TEST_F(CodecLookupTest, AnEntryTheEngineRefusesIsSkippedAndRecorded)
{
    ZevAudioSim_FailNext("ZEV_GetCodecInfor", 9004);  // index 0, "PCMU"
    _ZEV_CODEC_PARAMS_STRU codec;
    _ZEV_ENCODE_MODE_STRU mode;
    EXPECT_EQ(GetDefaultCodecInfo("PCM", &codec, &mode), 0u);
    EXPECT_STREQ(codec.cCodecName, "PCMA");
    EXPECT_EQ(events_.Of(MMA_CALL_HAS_ZEV_INTERFACE_ERR).size(), 1u);
}

TEST(CodecLookupBeforeInitTest, SampleRateAnswersTwo)
{
    EXPECT_EQ(GetSampleRate("G722"), 2u);
    EXPECT_EQ(MMAGetClockRate("G722"), 2u);
}

}  // namespace
}  // namespace audiotest

namespace {

TEST(CodecCapsTest, EngineNamesToWhatTheMediaLibraryIsTold)
{
    const struct {
        const char *engine;
        const char *name;  // null: the engine's
        uint32_t frames;
        uint32_t ms;
    } kRows[] = {{"OPUS16K", "opus", 1, 20}, {"opus", nullptr, 1, 20}, {"iLBC", nullptr, 2, 30},
                 {"ilbc", nullptr, 1, 20},   {"AMR", nullptr, 8, 20},  {"AMR-WB", nullptr, 1, 20},
                 {"PCMU", nullptr, 1, 20}};
    for (const auto &r : kRows) {
        const MmaCodecCapsRow &row = MMACodecCapsOf(r.engine);
        EXPECT_STREQ(row.pszName, r.name) << r.engine;
        EXPECT_EQ(row.uiFrames, r.frames) << r.engine;
        EXPECT_EQ(row.uiPacketTime, r.ms) << r.engine;
    }
}

}  // namespace
