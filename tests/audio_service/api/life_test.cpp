// Start and stop of the audio service and the engine's log, seen from the media library's side:
// the engine's start record, repeated and failed starts, the log level tables.
#include <dlfcn.h>

#include "audio_test_util.h"
#include "nuv_test_files.h"
#include "zev_audio_sim.h"

namespace audiotest {
namespace {

std::string Hex(const void *p, size_t n)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string s;
    for (size_t i = 0; i < n; ++i) {
        uint8_t b = static_cast<const uint8_t *>(p)[i];
        s += kDigits[b >> 4];
        s += kDigits[b & 15];
    }
    return s;
}

// The engine's start record as the offset table gives it, before the codec slots.
std::string OracleRecord(const std::string &folder, const std::string &device)
{
    int status = -1;
    std::string cmd = std::string(NUV_PYTHON3) + " " + AUDIO_TEST_DIR + "/init_record.py '" +
                      (folder.empty() ? "-" : folder) + "' '" + (device.empty() ? "-" : device) +
                      "'";
    std::string out = nuvtest::RunCommand(cmd, &status);
    EXPECT_EQ(status, 0) << cmd;
    return out;
}

using LifeTest = SinksTest;

TEST_F(LifeTest, StartRecordMatchesTheOffsetTable)
{
    struct Case {
        std::string folder;
        std::string device;
    };
    for (const Case &c : {Case{"/data/log/nuv/", "handset-7"}, Case{"", ""},
                          Case{std::string(300, 'p'), std::string(40, 'd')}}) {
        SCOPED_TRACE(c.folder.substr(0, 20) + " / " + c.device);
        std::string folder = c.folder;
        tagMMAINITPARAMS init = InitParams(folder.empty() ? nullptr : &folder[0], "");
        // The caller's log path buffer holds 256 bytes, its device name 32.
        if (folder.size() > 255) {
            folder.resize(255);
        }
        std::snprintf(init.acDeviceName, sizeof(init.acDeviceName), "%s", c.device.c_str());
        ASSERT_EQ(MMAInit(&init), 0u);
        _ZEV_INITPARAMS_STRU seen;
        ASSERT_EQ(ZevAudioSim_GetInitRecord(&seen), 0);
        EXPECT_EQ(sizeof(seen), sizeof(void *) == 8 ? 896u : 856u);
        EXPECT_EQ(Hex(&seen, offsetof(_ZEV_INITPARAMS_STRU, apfnCodec)),
                  OracleRecord(folder, init.acDeviceName));

        // Slot n holds the entry function of its codec when the library carries it.
        void *lib = dlopen(ZEV_SVC_AUDIO_LIB, RTLD_NOW | RTLD_NOLOAD);
        ASSERT_NE(lib, nullptr);
        const char *kEntries[ZEV_MAX_CODEC_SLOTS] = {nullptr,
                                                     "ZEV_iLBC_GetAddr",
                                                     "ZEV_OPUS_GetAddr",
                                                     "ZEV_G722_GetAddr",
                                                     "ZEV_G729_GetAddr",
                                                     "ZEV_AMR_GetAddr",
                                                     "ZEV_AMRWB_GetAddr",
                                                     nullptr,
                                                     nullptr,
                                                     nullptr};
        for (int slot = 0; slot < ZEV_MAX_CODEC_SLOTS; ++slot) {
            void *want = kEntries[slot] != nullptr ? dlsym(lib, kEntries[slot]) : nullptr;
            EXPECT_EQ(reinterpret_cast<void *>(seen.apfnCodec[slot]), want) << "slot " << slot;
        }
        EXPECT_NE(dlsym(lib, "ZEV_G722_GetAddr"), nullptr);
        dlclose(lib);
        ASSERT_EQ(MMAExit(), 0u);
    }
}

TEST_F(LifeTest, VersionTextReachesTheCaller)
{
    tagMMAINITPARAMS init = InitParams();
    ASSERT_EQ(MMAInit(&init), 0u);
    char version[129] = {};
    ASSERT_EQ(ZEV_GetVersion(version, 128), 0);
    EXPECT_STREQ(init.acVersion, version);
    EXPECT_GT(strlen(init.acVersion), 0u);
}

TEST_F(LifeTest, SecondStartCallsNothing)
{
    tagMMAINITPARAMS init = InitParams();
    ASSERT_EQ(MMAInit(&init), 0u);
    const char *kCalls[] = {"ZEV_Init",         "ZEV_GetVersion",
                            "ZEV_GetNofCodecs", "ZEV_NotifyCallBack_Register",
                            "ZEV_SetLogStatus", "ZEV_SetLogFile"};
    for (const char *f : kCalls) {
        ZevAudioSim_FailNext(f, 9100);
    }
    EXPECT_EQ(MMAInit(&init), 0u);
    // Every armed failure is still there: none of the calls was made.
    EXPECT_EQ(ZEV_GetVersion(init.acVersion, 128), 9100);
    int32_t n = 0;
    EXPECT_EQ(ZEV_GetNofCodecs(&n), 9100);
    EXPECT_EQ(ZEV_SetLogStatus(1), 9100);
    EXPECT_EQ(ZEV_SetLogFile(1, 1), 9100);
    EXPECT_EQ(ZEV_NotifyCallBack_Register(nullptr), 9100);
    EXPECT_EQ(ZEV_Init(nullptr), 9100);
    EXPECT_EQ(MMAInit(nullptr), 4u);
}

TEST_F(LifeTest, InjectedEngineFailures)
{
    struct Case {
        const char *function;
        uint32_t result;
        bool started;  // the service and the engine run afterwards
    };
    for (const Case &c : {Case{"ZEV_Init", 1, false}, Case{"ZEV_GetNofCodecs", 1, false},
                          Case{"ZEV_NotifyCallBack_Register", 0, true}}) {
        SCOPED_TRACE(c.function);
        ZevAudioSim_FailNext(c.function, 9004);
        tagMMAINITPARAMS init = InitParams();
        EXPECT_EQ(MMAInit(&init), c.result);
        ZEV_SIM_ENGINE_STATE engine;
        ASSERT_EQ(ZevAudioSim_GetEngineState(&engine), 0);
        EXPECT_EQ(engine.iInitialised, c.started ? 1 : 0);
        EXPECT_EQ(MMAGetTCLog(), c.started ? 15u : 2u);
        EXPECT_EQ(MMAExit(), 0u);
    }
    EXPECT_EQ(LogSink::Get().Count("ZEV_Init failed!"), 1u);
    EXPECT_EQ(LogSink::Get().Count("ZEV_GetNofCodecs error:9004"), 1u);
    EXPECT_EQ(LogSink::Get().Count("ZEV_Terminate(0)"), 2u);  // the failed start, one exit
    EXPECT_EQ(LogSink::Get().Count("err ZEV_NotifyCallBack_Register"), 1u);
}

// Engine log status and file level of MMASetLog, file level of the two log updates, by level
// index.
struct LogRow {
    uint32_t index;
    int32_t status;
    int32_t fileLevel;
    int32_t updateLevel;
};
constexpr LogRow kLogRows[] = {
    {0, 1, 1, 1}, {1, 1, 1, 1}, {2, 1, 3, 2}, {3, 1, 3, 3}, {4, 3, 1, 3},  {5, 3, 3, 3},
    {6, 3, 3, 3}, {7, 2, 1, 3}, {8, 2, 3, 3}, {9, 2, 3, 3}, {10, 1, 3, 3},
};

ZEV_SIM_ENGINE_STATE Engine()
{
    ZEV_SIM_ENGINE_STATE s;
    EXPECT_EQ(ZevAudioSim_GetEngineState(&s), 0);
    return s;
}

TEST_F(LifeTest, LogTablesInFileMode)
{
    LogSink::Off();
    tagMMAINITPARAMS init = InitParams();
    ASSERT_EQ(MMAInit(&init), 0u);
    for (const LogRow &r : kLogRows) {
        SCOPED_TRACE(r.index);
        ASSERT_EQ(MMASetLog(r.index, 100 + r.index), 0u);
        ZEV_SIM_ENGINE_STATE s = Engine();
        EXPECT_EQ(s.iLogStatus, r.status);
        EXPECT_EQ(s.iLogLevel, r.fileLevel);
        EXPECT_EQ(s.uiLogSizeBytes, (100 + r.index) * 1024);

        // The update keeps the size MMASetLog stored; the engine update takes its own.
        ASSERT_EQ(MMAUpdateLogParams(r.index, 7), 0u);
        s = Engine();
        EXPECT_EQ(s.iLogLevel, r.updateLevel);
        EXPECT_EQ(s.uiLogSizeBytes, (100 + r.index) * 1024);
        ASSERT_EQ(MMASetLog(r.index == 0 ? 1 : 0, 1), 0u);
        ASSERT_EQ(MMAUpdateZevLogParams(r.index, 9), 0u);
        s = Engine();
        EXPECT_EQ(s.iLogLevel, r.updateLevel);
        EXPECT_EQ(s.uiLogSizeBytes, 9u * 1024);
    }
    // MMAInit hands the engine the stored level and size.
    ASSERT_EQ(MMASetLog(4, 50), 0u);
    ASSERT_EQ(MMAExit(), 0u);
    ASSERT_EQ(MMAInit(&init), 0u);
    ZEV_SIM_ENGINE_STATE s = Engine();
    EXPECT_EQ(s.iLogStatus, 3);
    EXPECT_EQ(s.iLogLevel, 1);
    EXPECT_EQ(s.uiLogSizeBytes, 50u * 1024);
}

TEST_F(LifeTest, HostLogModeLeavesTheEngineLogAlone)
{
    tagMMAINITPARAMS init = InitParams();
    ASSERT_EQ(MMAInit(&init), 0u);
    ZEV_SIM_ENGINE_STATE before = Engine();
    for (const LogRow &r : kLogRows) {
        EXPECT_EQ(MMASetLog(r.index, 300), 0u);
        EXPECT_EQ(MMAUpdateLogParams(r.index, 300), 0u);
        EXPECT_EQ(MMAUpdateZevLogParams(r.index, 300), 0u);
    }
    ZEV_SIM_ENGINE_STATE after = Engine();
    EXPECT_EQ(after.iLogStatus, before.iLogStatus);
    EXPECT_EQ(after.iLogLevel, before.iLogLevel);
    EXPECT_EQ(after.uiLogSizeBytes, before.uiLogSizeBytes);
    EXPECT_EQ(LogSink::Get().Count("OnSetLog(10,300)"), 1u);
}

TEST_F(LifeTest, TraceSampleSwitchesThreeTracePoints)
{
    tagMMAINITPARAMS init = InitParams();
    ASSERT_EQ(MMAInit(&init), 0u);
    EXPECT_EQ(MMATraceSample(0, 5), 0u);
    EXPECT_EQ(Engine().stTrace.auiPoint[2], 0u);
    EXPECT_EQ(MMATraceSample(1, 5), 0u);
    _ZEV_SAMPLE_TRACE_STRU trace = Engine().stTrace;
    for (int i = 0; i < 85; ++i) {
        EXPECT_EQ(trace.auiPoint[i], (i >= 2 && i <= 4) ? 1u : 0u) << i;
    }
    EXPECT_EQ(LogSink::Get().Count("MMATraceSamples(1,5)"), 1u);
}

}  // namespace
}  // namespace audiotest
