// Engine queries, the codec clock rate, and the operations that change nothing, as one table
// each: before and after MMAInit, with their log lines.
#include <functional>

#include "audio_test_util.h"
#include "zev_audio_sim.h"

namespace audiotest {
namespace {

struct Row {
    const char *name;
    std::function<uint32_t()> call;
    uint32_t before;      // result before MMAInit
    uint32_t after;       // result after it
    const char *logLine;  // logged once by the call after MMAInit, or null
    bool trace;           // the call closes with the "RETURN" line
};

uint32_t g_word = 0xA5A5A5A5;
int32_t g_int = 0x5A5A5A5A;
tagAUDIOEQCONFIG g_eq;
tagMMAAECPARAMS g_aec;
tagMMAPLAYFILE g_play;
_RECORD_PARAMS_EX g_record;

std::vector<Row> IdleRows()
{
    void *h = &g_word;  // the channel argument is not looked at
    return {
        {"audioRestartMicDevice", [] { return audioRestartMicDevice(); }, 0, 0, nullptr, false},
        {"audioRestartSpeakerDevice", [] { return audioRestartSpeakerDevice(); }, 0, 0, nullptr,
         false},
        {"MMASetAnr", [] { return MMASetAnr(1, 2, 3); }, 0, 0, nullptr, false},
        {"MMASetH460Type", [] { return MMASetH460Type(2); }, 0, 0, nullptr, false},
        {"MMASetMultiplexMode", [] { return MMASetMultiplexMode(1); }, 0, 0, nullptr, false},
        {"MMASetClientKeepAlive", [] { return MMASetClientKeepAlive(); }, 0, 0, nullptr, false},
        {"MMASetInputRoute", [] { return MMASetInputRoute(1); }, 0, 0, nullptr, false},
        {"MMAGetInputRoute", [] { return MMAGetInputRoute(&g_word); }, 0, 0, nullptr, true},
        {"MMASetOutputRoute", [] { return MMASetOutputRoute(1); }, 0, 0, nullptr, true},
        {"MMAGetOutputRoute", [] { return MMAGetOutputRoute(&g_word); }, 0, 0, nullptr, true},
        {"MMAPlayFileConf", [] { return MMAPlayFileConf(&g_play); }, 0, 0, nullptr, true},
        {"MMAPausePlayFileConf", [] { return MMAPausePlayFileConf(1); }, 0, 0, nullptr, true},
        {"MMAStopPlayFileConf", [] { return MMAStopPlayFileConf(); }, 0, 0, nullptr, true},
        {"MMASetChannelUpMix", [h] { return MMASetChannelUpMix(h, 1); }, 0, 0, nullptr, true},
        {"MMASetChannelDownMix", [h] { return MMASetChannelDownMix(h, 1); }, 0, 0, nullptr, true},
        {"MMASetOutSoundChannel", [] { return MMASetOutSoundChannel(2); }, 0, 0, nullptr, true},
        {"MMASetAudioPlayDelay", [] { return MMASetAudioPlayDelay(40); }, 0, 0, nullptr, false},
        {"MMASetUpEqParams", [] { return MMASetUpEqParams(&g_eq); }, 0, 0, nullptr, true},
        {"MMAGetUpEqParams", [] { return MMAGetUpEqParams(&g_eq); }, 0, 0, nullptr, true},
        {"MMASetDownEqParams", [] { return MMASetDownEqParams(&g_eq); }, 0, 0, nullptr, true},
        {"MMAGetDownEqParams", [] { return MMAGetDownEqParams(&g_eq); }, 0, 0, nullptr, true},
        {"MMASetConfMute", [h] { return MMASetConfMute(h, 1); }, 0, 0, nullptr, true},
        {"MMARecordEx", [] { return MMARecordEx(&g_record); }, 0, 0, nullptr, true},
        {"MMASetAecParams", [] { return MMASetAecParams(&g_aec); }, 0, 0, nullptr, false},
        {"MMASetRtpBwLimitMode", [] { return MMASetRtpBwLimitMode(1); }, 0, 0, nullptr, false},
        {"MMASetAudioTraceDuration", [] { return MMASetAudioTraceDuration(); }, 0, 0, nullptr,
         false},
        {"MMASetAudioTraceSwitch", [] { return MMASetAudioTraceSwitch(); }, 0, 0, nullptr, false},
        {"MMAEnableUpDownSpeed", [] { return MMAEnableUpDownSpeed(1); }, 0, 0, nullptr, false},
        {"MMAResetOutputDevice", [h] { return MMAResetOutputDevice(h); }, 0, 0, nullptr, false},
        {"MMAEnableAutoTest", [] { return MMAEnableAutoTest(7); }, 0, 0, "MMAEnableAutoTest(7)",
         false},
        {"MMASetSendEmptyAudioPktEnable", [] { return MMASetSendEmptyAudioPktEnable(3); }, 0, 0,
         "MMASetSendEmptyAudioPktEnable(3)", false},
        {"MMASetMicDevMute", [] { return MMASetMicDevMute(1); }, 2, 0, "MMASetMicDevMute(1)", true},
        {"MMASetWaveoutMute", [] { return MMASetWaveoutMute(1); }, 2, 0, "MMASetWaveoutMute(1)",
         true},
        {"MMASetSpkDevMute", [] { return MMASetSpkDevMute(1); }, 2, 0, "MMASetSpkDevMute(1)", true},
        {"MMAGetMicDevMute", [] { return MMAGetMicDevMute(&g_int); }, 2, 0, nullptr, true},
        {"MMAGetWaveoutMute", [] { return MMAGetWaveoutMute(&g_int); }, 2, 0, nullptr, true},
        {"MMAGetSpkDevMute", [] { return MMAGetSpkDevMute(&g_int); }, 2, 0, nullptr, true},
    };
}

char g_ip[64];
uint16_t g_port = 0x1234;

std::vector<Row> QueryRows()
{
    return {
        {"MMAGetIPAddr", [] { return MMAGetIPAddr(g_ip, &g_port); }, 2, 10, nullptr, false},
        {"MMAGetIPAddr null port", [] { return MMAGetIPAddr(g_ip, nullptr); }, 2, 4,
         "pstrIP or pusPort is null!", false},
        {"MMAGetTCLog", [] { return MMAGetTCLog(); }, 2, 15, nullptr, false},
        // Its index follows the engine's list, which has iLBC only when iLBC has its codec.
        {"MMAGetClockRate G722", [] { return MMAGetClockRate("G722"); }, 2, 16000,
         "Codec(G722) found in (", false},
        // The whole name must match: "G72" is only part of "G722".
        {"MMAGetClockRate G72", [] { return MMAGetClockRate("G72"); }, 2, 8000,
         "Codec(G72) sampleRate(8000)", false},
        {"MMAGetClockRate null", [] { return MMAGetClockRate(nullptr); }, 2, 8000,
         "err>pCodecName is NULL!", false},
        {"MMAGetAudioMode", [] { return MMAGetAudioMode(&g_word); }, 0, 0, nullptr, false},
        {"MMAGetAudioMode null", [] { return MMAGetAudioMode(nullptr); }, 4, 4,
         "puiAudioMode is null", false},
        {"MMAGetSpeakerOutLevel null", [] { return MMAGetSpeakerOutLevel(nullptr); }, 4, 4,
         "puiLevel is null!", false},
        {"MMAGetMicInputLevel null", [] { return MMAGetMicInputLevel(nullptr); }, 4, 4,
         "puiLevel is null!", false},
        {"MMAGetDeviveStatus null", [] { return MMAGetDeviveStatus(nullptr); }, 4, 4,
         "puiStatus is null!", false},
    };
}

void RunTable(const std::vector<Row> &rows)
{
    QuietDevices();
    LogSink::On();
    for (const Row &r : rows) {
        LogSink::Get().Clear();
        EXPECT_EQ(r.call(), r.before) << r.name;
    }
    tagMMAINITPARAMS init = InitParams();
    ASSERT_EQ(MMAInit(&init), 0u);
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        LogSink::Get().Clear();
        EXPECT_EQ(r.call(), r.after);
        if (r.logLine != nullptr) {
            EXPECT_EQ(LogSink::Get().Count(r.logLine), 1u) << LogSink::Get().Dump();
        }
        EXPECT_EQ(LogSink::Get().Count("RETURN"), r.trace ? 1u : 0u) << LogSink::Get().Dump();
        EXPECT_EQ(LogSink::Get().Count("mma is uninit!"), 0u);
    }
    EXPECT_EQ(MMAExit(), 0u);
}

TEST(IdleOperationsTest, AnswerAndChangeNothing)
{
    memset(&g_eq, 0x77, sizeof(g_eq));
    tagAUDIOEQCONFIG eq = g_eq;
    RunTable(IdleRows());
    // The getters write nothing.
    EXPECT_EQ(g_word, 0xA5A5A5A5u);
    EXPECT_EQ(g_int, 0x5A5A5A5A);
    EXPECT_EQ(memcmp(&eq, &g_eq, sizeof(eq)), 0);
}

TEST(QueriesTest, FixedAnswersAndCodecRates)
{
    memset(g_ip, 0x33, sizeof(g_ip));
    RunTable(QueryRows());
    EXPECT_EQ(g_port, 0x1234);  // MMAGetIPAddr writes nothing
    EXPECT_EQ(static_cast<unsigned char>(g_ip[0]), 0x33);
    EXPECT_EQ(g_word, 1u);  // the audio mode
}

using EngineQueriesTest = ServiceTest;

TEST_F(EngineQueriesTest, VersionLevelsAndDeviceType)
{
    char version[128];
    char tc[200];
    memset(version, 0x55, sizeof(version));
    memset(tc, 0x55, sizeof(tc));
    EXPECT_EQ(MMAGetVersion(version, 127, tc, 200), 4u);
    EXPECT_EQ(MMAGetVersion(version, 128, tc, 127), 4u);
    EXPECT_EQ(MMAGetVersion(nullptr, 128, tc, 200), 4u);
    EXPECT_EQ(static_cast<unsigned char>(version[0]), 0x55);
    ASSERT_EQ(MMAGetVersion(version, 128, tc, 200), 0u);
    char want[129] = {};
    ASSERT_EQ(ZEV_GetVersion(want, 128), 0);
    EXPECT_EQ(std::string(version), std::string(want).substr(0, 127));
    for (char c : tc) {
        EXPECT_EQ(c, 0);
    }
    ZevAudioSim_FailNext("ZEV_GetVersion", 9001);
    EXPECT_EQ(MMAGetVersion(version, 128, tc, 200), 1u);

    ASSERT_EQ(ZevAudioSim_SetLevels(37, 58), 0);
    uint32_t level = 0;
    EXPECT_EQ(MMAGetMicInputLevel(&level), 0u);
    EXPECT_EQ(level, 37u);
    EXPECT_EQ(MMAGetSpeakerOutLevel(&level), 0u);
    EXPECT_EQ(level, 58u);
    ZevAudioSim_FailNext("ZEV_GetInputLevel", 9002);
    EXPECT_EQ(MMAGetMicInputLevel(&level), 1u);
    ZevAudioSim_FailNext("ZEV_GetOutputLevel", 9002);
    EXPECT_EQ(MMAGetSpeakerOutLevel(&level), 1u);
    EXPECT_EQ(LogSink::Get().Count("err>ZEV_GetInputLevel error"), 1u);
    EXPECT_EQ(LogSink::Get().Count("err>ZEV_GetOutputLevel error"), 1u);
    ASSERT_EQ(ZevAudioSim_SetLevels(-1, -1), 0);

    uint32_t type = 77;
    EXPECT_EQ(MMAGetDeviveStatus(&type), 0u);
    EXPECT_EQ(type, 0u);
    ZevAudioSim_FailNext("ZEV_GetConnectDevType", 9003);
    type = 77;
    EXPECT_EQ(MMAGetDeviveStatus(&type), 1u);
    EXPECT_EQ(type, 77u);
    // Only the two level queries go to the error ring.
    EXPECT_EQ(events_.Of(MMA_CALL_HAS_ZEV_INTERFACE_ERR).size(), 1u);
}

}  // namespace
}  // namespace audiotest
