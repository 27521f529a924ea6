// The audio engine's start through the RTC media layer: the engine's start record read back
// from the stand-in at the record's own offsets, the log and trace settings, a second load, and
// failed starts and codec counts.
#include <dlfcn.h>

#include <functional>
#include <string>

#include "rtc_audio_fixture.h"

namespace {

using mediatest::kErr;
using rtctest::Engine;
using rtctest::ErrorHistory;
using rtctest::InitParams;
using rtctest::RtcAudioTest;

// Offsets of the engine's start record.
constexpr size_t kLogPathAt = 264;
constexpr size_t kDeviceAt = 524;
constexpr size_t kTracePathAt = 556;
constexpr size_t kSlotsAt = 816;
constexpr char kMediaOpus[] = "LOG-Sorvik Audio ARMv6 Android OPUS 7.1.1.B011 ";
constexpr char kServiceOpus[] = "LOG-Sorvik Audio ARMv8 Android OPUS 7.1.1.B011 ";

std::string VersionOf(ZEV_PFN_CODEC_GETADDR entry)
{
    const _ZEV_CODEC_FUNCS_STRU *table = nullptr;
    entry(&table);
    char text[128] = {};
    EXPECT_EQ(table->pfnGetVersion(text, sizeof(text)), 0);
    return text;
}

void OtherCallback(uint32_t, void *, void *, uint32_t) {}

// The layer hands the engine its own Opus plug-in in slot 2 and nothing else, the log folder as
// log and trace path and the device name; with the audio service's library loaded beside it,
// slot 2 is still the media library's copy.
TEST_F(RtcAudioTest, TheEngineStartsWithTheLayersOpusAndFolder)
{
    void *service = dlopen("libZEV_SVC_Audio.so", RTLD_NOW | RTLD_GLOBAL);
    ASSERT_NE(service, nullptr) << dlerror();
    const std::string folder = "/tmp/rtc-engine-log/";
    Start(InitParams(folder, "rtc-device"));

    _ZEV_INITPARAMS_STRU record;
    ASSERT_EQ(ZevAudioSim_GetInitRecord(&record), 0);
    unsigned char bytes[sizeof(record)];
    memcpy(bytes, &record, sizeof(record));
    uint32_t first = 0;
    memcpy(&first, bytes, sizeof(first));
    EXPECT_EQ(first, 6u);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(bytes) + 4), "");
    EXPECT_EQ(std::string(reinterpret_cast<char *>(bytes) + kLogPathAt), folder);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(bytes) + kTracePathAt), folder);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(bytes) + kDeviceAt), "rtc-device");
    ZEV_PFN_CODEC_GETADDR slots[ZEV_MAX_CODEC_SLOTS];
    memcpy(slots, bytes + kSlotsAt, sizeof(slots));
    for (int i = 0; i < ZEV_MAX_CODEC_SLOTS; ++i) {
        EXPECT_EQ(slots[i] != nullptr, i == 2) << "slot " << i;
    }
    const std::string version = VersionOf(slots[2]);
    EXPECT_EQ(version.rfind(kMediaOpus, 0), 0u) << version;
    EXPECT_EQ(version.substr(version.size() - 8), " rvds4.0") << version;
    auto serviceEntry = reinterpret_cast<ZEV_PFN_CODEC_GETADDR>(dlsym(service, "ZEV_OPUS_GetAddr"));
    ASSERT_NE(serviceEntry, nullptr);
    EXPECT_EQ(VersionOf(serviceEntry).rfind(kServiceOpus, 0), 0u);

    // The engine's own two codecs and the layer's Opus.
    EXPECT_EQ(CRTCAudio::s_iCodecCount.load(), 3);
    EXPECT_EQ(ErrorHistory(), "");
    dlclose(service);
}

TEST_F(RtcAudioTest, EngineLogLevelsSizesAndTraceSwitch)
{
    const struct {
        uint32_t level;
        int32_t status;
        int32_t fileMode;
    } rows[] = {{0, 1, 1}, {1, 1, 1}, {2, 1, 3}, {3, 1, 3},  {4, 3, 1},  {5, 3, 3}, {6, 3, 3},
                {7, 2, 1}, {8, 2, 3}, {9, 2, 3}, {10, 1, 3}, {11, 1, 3}, {12, 1, 3}};
    for (const auto &row : rows) {
        EXPECT_EQ(CRTCAudio::RTCAudioSetZEVLog(row.level, 2), 0);
        ZEV_SIM_ENGINE_STATE s = Engine();
        EXPECT_EQ(s.iLogStatus, row.status) << "level " << row.level;
        EXPECT_EQ(s.iLogLevel, row.fileMode) << "level " << row.level;
        EXPECT_EQ(s.uiLogSizeBytes, 2048u);
    }
    // A size whose bytes do not fit 32 bits is held at the largest.
    EXPECT_EQ(CRTCAudio::RTCAudioSetZEVLog(0, 0x400000u), 0);
    EXPECT_EQ(Engine().uiLogSizeBytes, 0xFFFFFFFFu);

    EXPECT_EQ(CRTCAudio::RTCAudioSetZEVTrace(0), 0);
    for (uint32_t point : Engine().stTrace.auiPoint) {
        EXPECT_EQ(point, 0u);
    }
    EXPECT_EQ(CRTCAudio::RTCAudioSetZEVTrace(-1), 0);
    const ZEV_SIM_ENGINE_STATE s = Engine();
    for (uint32_t i = 0; i < 85; ++i) {
        EXPECT_EQ(s.stTrace.auiPoint[i], i >= 2 && i <= 4 ? 1u : 0u) << "word " << i;
    }
}

// A second load applies the log level and trace switch again and leaves the engine, its record
// and the callback alone.
TEST_F(RtcAudioTest, ASecondLoadSetsLogAndTraceOnly)
{
    Start(InitParams("", "first", 4, 2, 0));
    tagRTC_AUDIO_INITPARAMS second = InitParams("/elsewhere/", "second", 12, 3, 1);
    second.pfnEventCallback = OtherCallback;
    EXPECT_EQ(CRTCAudio::RTCLoadAudio(&second), 0);

    ZEV_SIM_ENGINE_STATE s = Engine();
    EXPECT_EQ(s.iLogStatus, 1);
    EXPECT_EQ(s.iLogLevel, 3);
    EXPECT_EQ(s.uiLogSizeBytes, 3072u);
    EXPECT_EQ(s.stTrace.auiPoint[3], 1u);
    _ZEV_INITPARAMS_STRU record;
    ASSERT_EQ(ZevAudioSim_GetInitRecord(&record), 0);
    EXPECT_STREQ(record.szDeviceName, "first");
    EXPECT_STREQ(record.szLogPath, "");
    EXPECT_EQ(CRTCAudio::s_CallBack.load(), &rtctest::Events::Callback);
    EXPECT_EQ(CRTCAudio::s_bRTCAudioInited.load(), 1u);
    EXPECT_EQ(ErrorHistory(), "");
}

// A start that fails leaves the layer not started, and the queries answer 2; one that fails at
// the codec count stops the engine again.
TEST_F(RtcAudioTest, AFailedStartLeavesTheLayerNotStarted)
{
    mediatest::LogCapture log;
    tagRTC_AUDIO_INITPARAMS params = InitParams();
    ASSERT_EQ(ZevAudioSim_FailNext("ZEV_Init", ZEV_ERR_FILE), 0);
    EXPECT_EQ(CRTCAudio::RTCLoadAudio(&params), 0);
    EXPECT_EQ(CRTCAudio::s_bRTCAudioInited.load(), 0u);
    EXPECT_NE(ErrorHistory().find("err>>ZEV_Init:ret(9010)"), std::string::npos) << ErrorHistory();
    EXPECT_TRUE(log.Once("ZEV_Init failed!", kErr));

    uint32_t count = 77;
    char name[32] = "unchanged";
    EXPECT_EQ(CRTCAudio::RTCAudioGetNumCodecs(&count), 2);
    EXPECT_EQ(CRTCAudio::RTCAudioGetNumOfDevices(1, &count), 2);
    EXPECT_EQ(CRTCAudio::RTCAudioGetDeviceName(1, 0, name, sizeof(name)), 2);
    EXPECT_EQ(count, 77u);
    EXPECT_STREQ(name, "unchanged");
    EXPECT_EQ(log.With("mma is uninit!").size(), 2u);

    ASSERT_EQ(ZevAudioSim_FailNext("ZEV_GetNofCodecs", ZEV_ERR_BAD_VALUE), 0);
    EXPECT_EQ(CRTCAudio::RTCLoadAudio(&params), 0);
    EXPECT_EQ(CRTCAudio::s_bRTCAudioInited.load(), 0u);
    EXPECT_EQ(Engine().iInitialised, 0);
    EXPECT_EQ(log.With("ZEV_Terminate(0)").size(), 1u);

    Start(params);
}

// A failed codec count after the start terminates the layer's engine, and the layer then counts
// as not started (it used to keep its flag with the engine gone); a later load starts it again.
TEST_F(RtcAudioTest, AFailedCodecCountStopsTheEngineAndTheLayer)
{
    _ZEV_CODEC_PARAMS_STRU codec;
    _ZEV_ENCODE_MODE_STRU mode;
    const struct {
        const char *what;
        std::function<void()> query;
    } queries[] = {
        {"codec count",
         [] {
             uint32_t count = 0;
             EXPECT_EQ(CRTCAudio::RTCAudioGetNumCodecs(&count), 0);
         }},
        {"codec lookup", [&] { EXPECT_EQ(GetDefaultEnCodecInfo("opus", &codec, &mode), 1); }},
    };
    for (const auto &q : queries) {
        SCOPED_TRACE(q.what);
        Start();
        ASSERT_EQ(ZevAudioSim_FailNext("ZEV_GetNofCodecs", ZEV_ERR_BAD_VALUE), 0);
        q.query();
        EXPECT_EQ(Engine().iInitialised, 0);
        EXPECT_EQ(CRTCAudio::s_bRTCAudioInited.load(), 0u);
        uint32_t count = 0;
        EXPECT_EQ(CRTCAudio::RTCAudioGetNumCodecs(&count), 2);
    }
    EXPECT_NE(ErrorHistory().find("err>>ZEV_GetNofCodecs:ret(9004)"), std::string::npos);
}

}  // namespace
