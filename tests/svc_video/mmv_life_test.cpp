// Start and stop of the video service over the engine stand-in: the engine record, the codec
// survey and camera count, engine failures during start and stop, and the log settings pushed to
// the engine afterwards.

#include <pthread.h>

#include <thread>

#include "sv_test.h"
#include "video_callback.h"

namespace {

using svtest::EventLog;
using svtest::ServiceTest;
using svtest::VideoLogCapture;

ZEV_V_INIT_PARAMS EngineRecord()
{
    ZEV_VIDEO_SIM_ENGINE e{};
    EXPECT_EQ(ZevVideoSim_GetEngine(&e), ZEV_V_OK);
    return e.stInit;
}

uint32_t EngineRegistrations()
{
    ZEV_VIDEO_SIM_ENGINE e{};
    EXPECT_EQ(ZevVideoSim_GetEngine(&e), ZEV_V_OK);
    return e.uiMsgRegistrations;
}

std::string RingText()
{
    char slots[MMV_ERR_RING_SLOTS][MMV_ERR_SLOT_SIZE];
    MmvErrRingRead(slots, nullptr, nullptr);
    std::string all;
    for (auto &s : slots) {
        all += s;
    }
    return all;
}

uint32_t Start(const std::string &path)
{
    std::vector<char> buf(path.begin(), path.end());
    buf.resize(std::max<size_t>(buf.size() + 1, 256), '\0');
    tagMMVINITPARAMS params{};
    params.pszLogPath = buf.data();
    return MMVInit(&params);
}

struct RecordCase {
    uint32_t uiLevel;
    uint32_t uiSizeMB;
    std::string path;
    uint32_t uiWantLevel;
    uint32_t uiWantSize;
    std::string wantPath;
};

TEST(MmvInitTest, EngineRecordFromLevelSizeAndPath)
{
    const std::string p234(234, 'p');
    const RecordCase cases[] = {
        {0, 0, "", 2, 1, ""},
        {1, 5, "/a", 2, 5 * 1048576 + 1, "/a/"},
        {2, 1, "/tmp/logs/", 3, 1048577, "/tmp/logs/"},
        {3, 2, p234, 4, 2 * 1048576 + 1, p234 + "/"},
        {7, 0, std::string(235, 'p'), 1, 1, ""},
        {3, 0, std::string(260, 'p'), 4, 1, ""},
    };
    for (const RecordCase &c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.uiLevel) + " path length " +
                     std::to_string(c.path.size()));
        EXPECT_EQ(MMVSetLog(c.uiLevel, c.uiSizeMB), 0u);
        ASSERT_EQ(Start(c.path), 0u);
        ZEV_V_INIT_PARAMS r = EngineRecord();
        EXPECT_EQ(r.uiLogLevel, c.uiWantLevel);
        EXPECT_EQ(r.uiLogSize, c.uiWantSize);
        EXPECT_EQ(std::string(r.acLogPath), c.wantPath);
        EXPECT_EQ(std::string(g_acEngineLogPath), c.wantPath);
        EXPECT_EQ(r.auiReserved[0], 0u);
        EXPECT_EQ(r.auiReserved[1], 0u);
        EXPECT_EQ(r.uiSetting, 95u);
        EXPECT_EQ(r.bEnableAutoTestLog, 0u);
        EXPECT_EQ(MMVExit(), 0u);
    }
}

TEST(MmvInitTest, CodecSurveyAndCameraCount)
{
    struct Case {
        std::vector<ZEV_V_CODEC_INFO> codecs;
        const char *cameras;
        uint32_t enc, encMax, scaleP, dec, cameraCount;
    };
    const Case cases[] = {
        {{{1000, 1920, 1080, 30, 0, 1}, {2000, 1920, 1080, 30, 0, 1}}, "", 0, 0, 0, 0, 0},
        {{{1000, 1920, 1080, 30, 0, 1}, {1001, 1280, 720, 30, 3, 4}}, nullptr, 1, 3, 4, 0, 2},
        {{{2002, 1920, 1080, 30, 0, 1}}, "c|c0|0|640x480@30", 0, 0, 0, 1, 1},
        {{{2001, 1920, 1080, 30, 0, 1}, {1001, 640, 480, 15, 1, 2}}, nullptr, 1, 1, 2, 1, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.codecs.size());
        ASSERT_EQ(ZevVideoSim_SetCodecList(c.codecs.data(), c.codecs.size()), ZEV_V_OK);
        ASSERT_EQ(ZevVideoSim_SetCameras(c.cameras), ZEV_V_OK);
        ASSERT_EQ(Start("/x"), 0u);
        EXPECT_EQ(g_bSupportH264HdEncoder, c.enc);
        EXPECT_EQ(g_uiH264HdEncoderMaxCount, c.encMax);
        EXPECT_EQ(g_uiMaxScalePNum, c.scaleP);
        EXPECT_EQ(g_bSupportH264HdDecoder, c.dec);
        EXPECT_EQ(g_uiCameraCount, c.cameraCount);
        EXPECT_EQ(MMVExit(), 0u);
    }
    ZevVideoSim_SetCodecList(nullptr, 0);
    ZevVideoSim_SetCameras(nullptr);
}

TEST_F(ServiceTest, SecondInitTouchesNothing)
{
    ZEV_V_INIT_PARAMS before = EngineRecord();
    const ZEV_V_CODEC_INFO software[] = {{1000, 1920, 1080, 30, 0, 1}};
    ZevVideoSim_SetCodecList(software, 1);
    MMVSetLog(3, 9);
    EXPECT_EQ(Start("/elsewhere"), 0u);
    ZEV_V_INIT_PARAMS after = EngineRecord();
    EXPECT_EQ(memcmp(&before, &after, sizeof(before)), 0);
    EXPECT_EQ(g_bSupportH264HdEncoder, 1u);
    EXPECT_EQ(EngineRegistrations(), 2u);
}

TEST(MmvInitTest, ExitBeforeInitAndNullRecord)
{
    VideoLogCapture logs;
    EXPECT_EQ(MMVExit(), 0u);
    EXPECT_EQ(logs.Count("mmv is uninit!"), 1u);
    EXPECT_EQ(MMVInit(nullptr), 4u);
    EXPECT_EQ(logs.Count("pstInitParams is null!"), 1u);
    // The locks are made before the argument is looked at, and stay for the next start.
    EXPECT_NE(g_hSvcHanderLock, nullptr);
    EXPECT_NE(g_hSvcSendLock, nullptr);
    EXPECT_NE(g_hSvcModifyMmv, nullptr);
    OSAK_S_Mutex *kept = g_hSvcHanderLock;
    EXPECT_EQ(g_bMmvInited.load(), 0u);
    EXPECT_EQ(Start(""), 0u);
    EXPECT_EQ(g_hSvcHanderLock, kept);
    EXPECT_EQ(MMVExit(), 0u);
    EXPECT_EQ(g_hSvcHanderLock, nullptr);
    EXPECT_EQ(g_hSvcSendLock, nullptr);
    EXPECT_EQ(g_hSvcModifyMmv, nullptr);
}

TEST(MmvInitTest, FailedEngineStartThenRetry)
{
    VideoLogCapture logs;
    ZevVideoSim_FailNext("ZEV_V_Engine_Init", ZEV_V_ERR_STATE);
    EXPECT_EQ(Start(""), 1u);
    EXPECT_EQ(g_bMmvInited.load(), 0u);
    EXPECT_NE(RingText().find("err>ZEV_V_Engine_Init:-268435453"), std::string::npos) << RingText();
    EXPECT_EQ(logs.Count("err>VideoEngineInit:ret(1)"), 1u);
    EXPECT_EQ(Start(""), 0u);
    EXPECT_EQ(g_bMmvInited.load(), 1u);
    EXPECT_EQ(MMVExit(), 0u);
    MmvErrRingDeliver(nullptr, nullptr, nullptr, false);
}

TEST(MmvInitTest, StartGoesOnPastReportedFailures)
{
    ZevVideoSim_FailNext("ZEV_V_Engine_GetVersion", ZEV_V_ERR_STATE);
    ZevVideoSim_FailNext("ZEV_V_Render_UseIndex", ZEV_V_ERR_STATE);
    ZevVideoSim_FailNext("ZEV_V_Engine_SetMsgCallback", ZEV_V_ERR_STATE);
    ZevVideoSim_FailNext("ZEV_V_Engine_GetCameraCount", ZEV_V_ERR_STATE);
    ASSERT_EQ(Start(""), 0u);
    const std::string ring = RingText();
    for (const char *text :
         {"err>ZEV_V_Engine_GetVersion err! ret(", "err>ZEV_V_Render_UseIndex:ret(",
          "err>ZEV_V_Engine_SetMsgCallback(ZEV_V_MSG_CAMERA_CHANGED) err ret(",
          "err>ZEV_V_Engine_GetCameraCount: ret("}) {
        EXPECT_NE(ring.find(text), std::string::npos) << text << "\n" << ring;
    }
    // Message 102 was still registered.
    EXPECT_EQ(EngineRegistrations(), 1u);
    EXPECT_EQ(g_bMmvInited.load(), 1u);
    uint32_t notified = 0;
    MmvErrRingRead(nullptr, nullptr, &notified);
    EXPECT_EQ(notified, 1u);

    // With the global callback set, the first failure since the ring was emptied raises event
    // 41 and later ones do not.
    EventLog::Get().Clear();
    int user = 0;
    ASSERT_EQ(MMVSetCallback(EventLog::Callback, &user), 0u);
    MmvErrRingDeliver(nullptr, nullptr, nullptr, false);
    for (int i = 0; i < 3; i++) {
        ZevVideoSim_FailNext("ZEV_V_Engine_SetNetATEMode", ZEV_V_ERR_STATE);
        MMVEnableNetAte(1);
    }
    std::vector<svtest::Event> ev = EventLog::Get().All();
    ASSERT_EQ(ev.size(), 1u);
    EXPECT_EQ(ev[0].uiEvent, static_cast<uint32_t>(MMV_CALL_HAS_ZEV_INTERFACE_ERR));
    EXPECT_EQ(ev[0].hMmv, nullptr);
    EXPECT_EQ(ev[0].pUserData, &user);
    EXPECT_EQ(ev[0].uiLength, 0u);
    EXPECT_TRUE(ev[0].data.empty());
    EXPECT_EQ(MMVExit(), 0u);
    MmvErrRingDeliver(nullptr, nullptr, nullptr, false);
}

TEST_F(ServiceTest, FailedEngineStopKeepsTheServiceOn)
{
    ZevVideoSim_FailNext("ZEV_V_Engine_Exit", ZEV_V_ERR_STATE);
    EXPECT_EQ(MMVExit(), 1u);
    EXPECT_EQ(g_bMmvInited.load(), 1u);
    EXPECT_NE(g_hSvcSendLock, nullptr);
    // Both engine-wide messages are registered again.
    EXPECT_EQ(EngineRegistrations(), 2u);
    ZEV_VIDEO_SIM_ENGINE e{};
    ZevVideoSim_GetEngine(&e);
    EXPECT_EQ(e.bInited, 1u);
    VideoLogCapture logs;
    EXPECT_EQ(MMVExit(), 0u);
    EXPECT_EQ(logs.Count("ZEV_V_Engine_SetMsgCallback(ZEV_V_MSG_CAMERA_CHANGED) ok"), 1u);
    EXPECT_EQ(logs.Count("ZEV_V_Engine_SetMsgCallback(ZEV_V_MSG_MEDIATRACE_ERRROR) ok"), 1u);
    ASSERT_EQ(Start(), 0u);
}

TEST_F(ServiceTest, EngineLogParamsFollowTheDotDataDuration)
{
    ASSERT_EQ(MMVExit(), 0u);
    MMVSetLog(1, 4);
    ASSERT_EQ(Start("/logs"), 0u);
    ZEV_VIDEO_SIM_ENGINE before{};
    ZevVideoSim_GetEngine(&before);

    MMVUpdateZevLogParams(3, 2);
    ZEV_V_INIT_PARAMS r = EngineRecord();
    EXPECT_EQ(r.uiLogLevel, 4u);
    EXPECT_EQ(r.uiLogSize, 2u * 1048576 + 1);
    EXPECT_EQ(std::string(r.acLogPath), "/logs/");
    EXPECT_EQ(r.uiSetting, 95u);
    // No dot data is collected: the engine's auto-test log runs.
    EXPECT_EQ(r.bEnableAutoTestLog, 1u);

    ASSERT_EQ(MMVSetDotdataCollectDuration(5), 0u);
    EXPECT_EQ(EngineRecord().bEnableAutoTestLog, 0u);
    MMVUpdateZevLogParams(0, 1);
    EXPECT_EQ(EngineRecord().bEnableAutoTestLog, 0u);

    // MMVUpdateLogParams passes the stored engine size, not its own.
    MMVUpdateLogParams(2, 999);
    r = EngineRecord();
    EXPECT_EQ(r.uiLogLevel, 3u);
    EXPECT_EQ(r.uiLogSize, 4u * 1048576 + 1);

    // Through a host log function the engine is left alone.
    ZEV_VIDEO_SIM_ENGINE mid{};
    ZevVideoSim_GetEngine(&mid);
    {
        VideoLogCapture logs;
        MMVUpdateZevLogParams(3, 3);
        MMVUpdateLogParams(3, 3);
        EXPECT_EQ(logs.Count("video log mode is callback, so return!"), 2u);
    }
    ZEV_VIDEO_SIM_ENGINE after{};
    ZevVideoSim_GetEngine(&after);
    EXPECT_EQ(after.uiSetParamsCalls, mid.uiSetParamsCalls);
    EXPECT_GT(mid.uiSetParamsCalls, before.uiSetParamsCalls);
}

TEST_F(ServiceTest, AutoTestLogSwitch)
{
    struct Step {
        uint32_t uiValue;
        bool bPartial;
        uint32_t bWant;
        bool bWrites;
    };
    const Step steps[] = {
        {0, false, 1, true},  {0, false, 1, false}, {7, true, 0, true},
        {1, false, 0, false}, {0, true, 1, true},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.uiValue);
        ZevVideoSim_SetPartialAnswer("ZEV_V_Engine_GetInitParams", s.bPartial ? 1 : 0);
        ZEV_VIDEO_SIM_ENGINE before{};
        ZevVideoSim_GetEngine(&before);
        MMVZevAutoTestLogSwitch(s.uiValue);
        ZEV_VIDEO_SIM_ENGINE after{};
        ZevVideoSim_GetEngine(&after);
        EXPECT_EQ(after.stInit.bEnableAutoTestLog, s.bWant);
        EXPECT_EQ(after.uiSetParamsCalls - before.uiSetParamsCalls, s.bWrites ? 1u : 0u);
    }
    ZevVideoSim_SetPartialAnswer("ZEV_V_Engine_GetInitParams", 0);

    // An unread engine record is not written back.
    ZevVideoSim_FailNext("ZEV_V_Engine_GetInitParams", ZEV_V_ERR_STATE);
    ZEV_VIDEO_SIM_ENGINE before{};
    ZevVideoSim_GetEngine(&before);
    MMVZevAutoTestLogSwitch(5);
    ZEV_VIDEO_SIM_ENGINE after{};
    ZevVideoSim_GetEngine(&after);
    EXPECT_EQ(after.uiSetParamsCalls, before.uiSetParamsCalls);
    EXPECT_NE(RingText().find("err>ZEV_V_Engine_GetInitParams:ret("), std::string::npos);
}

// Codec-change upcalls (here without a Java VM, so each only takes and leaves the bridge's
// lock) while the service's exit and start stop and start the Java bridge.
TEST(MmvInitTest, BridgeLockOutlivesTheServiceExit)
{
    constexpr int kRounds = 3000;
    std::thread upcalls([] {
        pthread_setname_np(pthread_self(), "codec-upcall");
        for (int i = 0; i < kRounds; i++) {
            int w = 320, h = 180, r = 15;
            EXPECT_EQ(NuvMediaChangeVideoCodec(500, 0, &w, &h, &r), -1);
            EXPECT_EQ(w, 320);
        }
    });
    std::thread lives([] {
        pthread_setname_np(pthread_self(), "service-life");
        for (int i = 0; i < kRounds; i++) {
            EXPECT_EQ(NuvMediaVideoCallbackUninit(), 0);
            EXPECT_EQ(NuvMediaVideoCallbackInit(), 0);
        }
    });
    upcalls.join();
    lives.join();
    EXPECT_EQ(NuvMediaVideoCallbackUninit(), 0);
}

TEST(MmvInitTest, SettingsBeforeStart)
{
    VideoLogCapture logs;
    uint32_t duration = g_uiDotdataCollectDuration.load();
    EXPECT_EQ(MMVSetDotdataCollectDuration(duration + 5), 2u);
    EXPECT_EQ(g_uiDotdataCollectDuration.load(), duration);
    MMVEnableNetAte(1);
    EXPECT_EQ(logs.Count("mmv is uninit!"), 2u);
    EXPECT_EQ(MMVSetCallback(EventLog::Callback, nullptr), 2u);
}

TEST_F(ServiceTest, NetworkAdaptationMode)
{
    VideoLogCapture logs;
    MMVEnableNetAte(3);
    ZEV_VIDEO_SIM_ENGINE e{};
    ZevVideoSim_GetEngine(&e);
    EXPECT_EQ(e.iNetAteMode, 3);
    EXPECT_EQ(logs.Count("ZEV_V_Engine_SetNetATEMode(netATE:3) ok"), 1u);
    ZevVideoSim_FailNext("ZEV_V_Engine_SetNetATEMode", ZEV_V_ERR_PARAM);
    MMVEnableNetAte(4);
    ZevVideoSim_GetEngine(&e);
    EXPECT_EQ(e.iNetAteMode, 3);
    EXPECT_EQ(logs.Count("err>ZEV_V_Engine_SetNetATEMode:ret("), 1u);
}

}  // namespace
