// The media API over the build's service libraries and the engine stand-ins: the start and the
// stop, a start that fails, the version text, the host callbacks with events the stand-ins
// raise, and the audio mode that fixes the first audio port range.
#include <dlfcn.h>

#include <string>

#include "MediaServiceConfig.h"
#include "api_fixture.h"
#include "audio_peer.h"
#include "nuv_android_log.h"
#include "nuv_test_files.h"
#include "zev_audio.h"
#include "zev_audio_sim.h"
#include "zev_video.h"
#include "zev_video_sim.h"

namespace {

bool Mapped(const std::string &library)
{
    return nuvtest::ReadFile("/proc/self/maps").find(library) != std::string::npos;
}

bool AudioEngineInitialised()
{
    ZEV_SIM_ENGINE_STATE state{};
    return ZevAudioSim_GetEngineState(&state) == 0 && state.iInitialised != 0;
}

bool VideoEngineInitialised()
{
    ZEV_VIDEO_SIM_ENGINE engine{};
    return ZevVideoSim_GetEngine(&engine) == 0 && engine.bInited != 0;
}

// The engine's notifications delivered so far.
uint32_t AudioNotifications()
{
    ZEV_SIM_ENGINE_STATE state{};
    (void)ZevAudioSim_GetEngineState(&state);
    return state.uiNotifications;
}

// Raises an engine notification and waits until the engine thread delivered it.
void RaiseAudio(uint32_t type, int32_t word)
{
    const uint32_t before = AudioNotifications();
    ASSERT_EQ(ZevAudioSim_RaiseNotify(type, &word, sizeof(word)), 0);
    ASSERT_TRUE(nuvtest::Eventually([before] { return AudioNotifications() > before; }));
}

class ApiBuiltTest : public apitest::ApiTest {
protected:
    void TearDown() override
    {
        ApiTest::TearDown();
        ZevAudioSim_FailNext("", 0);
    }
    const _MediaInit init_ = svctest::MakeInit(1, 1);
    // Outlives the test body: the callbacks are cleared in TearDown, after the stop, whatever
    // assertion ended the test.
    notifytest::Host host_;
};

TEST_F(ApiBuiltTest, StartAndStopRunAndEndTheServices)
{
    ASSERT_EQ(MEDIA_Init(&init_), MEDIA_RET_OK);
    EXPECT_TRUE(CMediaMsg::IsAudioThreadAlive());
    EXPECT_TRUE(CMediaMsg::IsVideoThreadAlive());
    EXPECT_EQ(svctest::TasksNamed(svctest::kAudioThreadName).size(), 1u);
    EXPECT_TRUE(AudioEngineInitialised());
    EXPECT_TRUE(VideoEngineInitialised());
    EXPECT_TRUE(Mapped("libZEV_SVC_Audio.so"));
    EXPECT_TRUE(Mapped("libZEV_SVC_Video.so"));

    char engine[128] = {};
    ASSERT_EQ(ZEV_GetVersion(engine, 127), 0);
    char version[128];
    char tc[128];
    memset(tc, 'x', sizeof(tc));
    EXPECT_EQ(MEDIA_GetVersion(version, 128, tc, 128), MEDIA_RET_OK);
    EXPECT_STREQ(version, engine);
    EXPECT_STREQ(tc, "");
    EXPECT_EQ(MEDIA_GetVersion(nullptr, 128, tc, 128), MEDIA_RET_NULL_PARAM);
    {
        mediatest::LogCapture log;
        char small[64];
        char smallTc[64];
        EXPECT_EQ(MEDIA_GetVersion(small, 64, smallTc, 64), MEDIA_RET_FAIL);
        EXPECT_TRUE(log.Once("GetVersion fail", mediatest::kErr));
    }

    ASSERT_EQ(MEDIA_Uninit(), MEDIA_RET_OK);
    EXPECT_FALSE(CMediaMsg::IsAudioThreadAlive());
    EXPECT_FALSE(CMediaMsg::IsVideoThreadAlive());
    EXPECT_TRUE(svctest::TasksNamed(svctest::kAudioThreadName).empty());
    EXPECT_FALSE(Mapped("libZEV_SVC_Audio.so"));
    EXPECT_FALSE(Mapped("libZEV_SVC_Video.so"));
    // The engines stay: they are linked for good.
    EXPECT_TRUE(Mapped("libZEV-Audio.so"));
    EXPECT_EQ(MEDIA_GetVersion(version, 128, tc, 128), MEDIA_RET_NOT_INIT);
}

TEST_F(ApiBuiltTest, AFailedStartIsStoppedBeforeItRunsAgain)
{
    struct Step {
        const char *what;
        bool failEngine;  // the engine's start fails
        bool stopFirst;
        int result;
        bool engineStarted;
    } const steps[] = {
        {"the engine fails", true, false, MEDIA_RET_FAIL, false},
        {"started all the same: nothing runs", false, false, MEDIA_RET_OK, false},
        {"stopped, the start runs again", false, true, MEDIA_RET_OK, true},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        if (step.stopFirst) {
            ASSERT_EQ(MEDIA_Uninit(), MEDIA_RET_OK);
        }
        if (step.failEngine) {
            ASSERT_EQ(ZevAudioSim_FailNext("ZEV_Init", 1), 0);
        }
        EXPECT_EQ(MEDIA_Init(&init_), step.result);
        EXPECT_EQ(AudioEngineInitialised(), step.engineStarted);
        EXPECT_TRUE(VideoEngineInitialised());  // video starts whatever audio did
    }
}

// A microphone file at a rate the engine cannot convert from (it took them, and sent one packet
// or none) fails the start, and the engine's line in the device's log says why; a microphone of
// the engine's range starts.
TEST_F(ApiBuiltTest, AMicrophoneAtARateTheEngineCannotTakeFailsTheStartSayingWhy)
{
    nuvtest::ScratchDir dir;
    struct Row {
        int rate;
        int result;
        const char *line;  // in the device's log; null: none
    } const rows[] = {
        {1, MEDIA_RET_FAIL, "is at 1 Hz; the engine takes 8000 to 48000 Hz"},
        {2147483647, MEDIA_RET_FAIL, "is at 2147483647 Hz; the engine takes 8000 to 48000 Hz"},
        {11025, MEDIA_RET_OK, nullptr},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.rate);
        const std::string mic = dir / ("mic" + std::to_string(row.rate) + ".wav");
        audiopeer::WriteWav(mic, audiopeer::Sine(440, 100), row.rate);
        setenv("ZEV_AUDIO_MIC", mic.c_str(), 1);
        nuvtest::AndroidLogCapture log;
        EXPECT_EQ(MEDIA_Init(&init_), row.result);
        unsetenv("ZEV_AUDIO_MIC");
        EXPECT_EQ(AudioEngineInitialised(), row.result == MEDIA_RET_OK);
        const std::string text = log.Text();
        if (row.line != nullptr) {
            EXPECT_NE(
                text.find("E/ZEV-Audio: ZEV_Init refused: microphone file " + mic + " " + row.line),
                std::string::npos)
                << text;
        } else {
            EXPECT_EQ(text.find("ZEV-Audio"), std::string::npos) << text;
        }
        ASSERT_EQ(MEDIA_Uninit(), MEDIA_RET_OK);
    }
}

TEST_F(ApiBuiltTest, EngineEventsReachTheHostRawAndHandedBack)
{
    ASSERT_EQ(MEDIA_Init(&init_), MEDIA_RET_OK);
    // No setter yet: the event is dropped.
    ASSERT_NO_FATAL_FAILURE(RaiseAudio(ZEV_AUDIO_ROUTE_NOTIFY, 3));
    ASSERT_EQ(MEDIA_SetNotifyCallback(&notifytest::Host::Callback, &host_), MEDIA_RET_OK);
    EXPECT_EQ(host_.Got().size(), 0u);

    ASSERT_NO_FATAL_FAILURE(RaiseAudio(ZEV_AUDIO_ROUTE_NOTIFY, 2));
    ASSERT_TRUE(host_.WaitType(MEDIA_NTF_AUDIO_EARPIECE_MODE, 1, nuvtest::kBoundMs));
    ASSERT_EQ(host_.OfType(MEDIA_NTF_AUDIO_EVENT).size(), 1u);
    EXPECT_EQ(apitest::RawEvent(host_.OfType(MEDIA_NTF_AUDIO_EVENT)[0]), 13u);
    EXPECT_EQ(host_.OfType(MEDIA_NTF_AUDIO_EARPIECE_MODE)[0].record.uiSessionId, 2u);

    uint32_t code = 7;
    ASSERT_EQ(ZevVideoSim_InjectMessage(ZEV_V_MSG_MEDIATRACE_ERRROR, nullptr, &code, sizeof(code)),
              ZEV_V_OK);
    ASSERT_TRUE(host_.WaitType(MEDIA_NTF_ERROR_INFO, 1, nuvtest::kBoundMs));
    ASSERT_EQ(host_.OfType(MEDIA_NTF_VIDEO_EVENT).size(), 1u);
    EXPECT_EQ(apitest::RawEvent(host_.OfType(MEDIA_NTF_VIDEO_EVENT)[0]), 39u);
    ASSERT_EQ(MEDIA_SetNotifyCallback(nullptr, nullptr), MEDIA_RET_OK);
}

TEST_F(ApiBuiltTest, TheExtendedCallbackAloneGetsOnlyARegisteredEndOfFile)
{
    ASSERT_EQ(MEDIA_Init(&init_), MEDIA_RET_OK);
    ASSERT_EQ(MEDIA_SetNotifyCallbackEx(&notifytest::Host::Callback, &host_), MEDIA_RET_OK);
    MediaPlayFileListAdd(5, 1);
    MediaPlayFileListAdd(6, 0);
    ASSERT_NO_FATAL_FAILURE(RaiseAudio(ZEV_AUDIO_ROUTE_NOTIFY, 2));
    ASSERT_NO_FATAL_FAILURE(RaiseAudio(ZEV_PLAY_PCM_END_NOTIFY, 6));
    ASSERT_NO_FATAL_FAILURE(RaiseAudio(ZEV_PLAY_PCM_END_NOTIFY, 5));
    ASSERT_TRUE(host_.WaitType(MEDIA_NTF_AUDIO_EVENT, 1, nuvtest::kBoundMs));
    EXPECT_EQ(host_.Got().size(), 1u);
    EXPECT_EQ(apitest::RawEvent(host_.OfType(MEDIA_NTF_AUDIO_EVENT)[0]), 0u);
    ASSERT_EQ(MEDIA_SetNotifyCallbackEx(nullptr, nullptr), MEDIA_RET_OK);
}

TEST_F(ApiBuiltTest, AudioMode4FixesTheFirstAudioPortRange)
{
    ASSERT_EQ(MEDIA_Init(&init_), MEDIA_RET_OK);
    void *service = dlopen("libZEV_SVC_Audio.so", RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(service, nullptr);
    auto *mode = static_cast<uint32_t *>(dlsym(service, "g_eAudioMode"));
    ASSERT_NE(mode, nullptr);
    _MediaConfig config = {};
    config.uiParamMask = 0x1;
    config.stAudioConfig.uiParamMask = 0x01;
    config.stAudioConfig.usStartPort = 20000;
    config.stAudioConfig.usEndPort = 20100;
    *mode = 4;
    EXPECT_EQ(MEDIA_Config(&config), MEDIA_RET_OK);
    *mode = 1;
    dlclose(service);
    const CMediaServiceConfig *stored = svctest::Service()->GetConfigPtr();
    EXPECT_EQ(stored->m_usAudioStartPort, 10500);
    EXPECT_EQ(stored->m_usAudioEndPort, 10700);
}

}  // namespace
