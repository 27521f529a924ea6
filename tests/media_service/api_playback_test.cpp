// The media API's settings, preview, playback and recording calls over the probe services: the
// edge cases of their records as a table of results and lines, what the set calls merge into a
// session, the play-file list, and the list under plays, stops and end-of-file events at once.
#include <string.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "MediaAudioParams.h"
#include "MediaSessionImpl.h"
#include "MediaVideoParams.h"
#include "api_fixture.h"

namespace apiplay {
namespace {

class ApiPlaybackTest : public apitest::ApiTest {
protected:
    void SetUp() override
    {
        ApiTest::SetUp();
        // Two audio devices of each type, two cameras.
        svcprobe::SetOutput("MMAGetNumDevices", 1, 0, {2, 0, 0, 0});
        svcprobe::SetOutput("MMVGetCaptureCount", 0, 0, {2, 0, 0, 0});
        const _MediaInit init = svctest::MakeInit(1, 1);
        ASSERT_EQ(MEDIA_Init(&init), MEDIA_RET_OK);
        ASSERT_EQ(MEDIA_CreateSession(&id_), MEDIA_RET_OK);
    }
    void TearDown() override
    {
        EXPECT_EQ(MEDIA_DeleteSession(id_), MEDIA_RET_OK);
        ApiTest::TearDown();
    }
    CMediaSession *Session() const { return svctest::Service()->GetSessionById(id_); }

    uint32_t id_ = 0;
};

_VideoCaps VideoCaps(uint32_t id, uint32_t deviceMask)
{
    _VideoCaps caps;
    memset(&caps, 0, sizeof(caps));
    caps.uiSessionId = id;
    caps.uiParamMask = 0x1;
    caps.stVideoDevice.uiParamMask = deviceMask;
    return caps;
}

_AudioCaps AudioCaps(uint32_t id, uint32_t deviceMask)
{
    _AudioCaps caps;
    memset(&caps, 0, sizeof(caps));
    caps.uiSessionId = id;
    caps.uiParamMask = 0x1;
    caps.stAudioDevice.uiParamMask = deviceMask;
    return caps;
}

tagMEDIA_S_PLAY_FILE PlayFile(const char *name)
{
    tagMEDIA_S_PLAY_FILE play;
    memset(&play, 0, sizeof(play));
    strcpy(play.fileName, name);
    return play;
}

// One refused or accepted record: its result, and a line it writes (null: none looked for).
struct EdgeCase {
    const char *name;
    std::function<int(uint32_t id)> call;
    int result;
    const char *line;
};

TEST_F(ApiPlaybackTest, RecordEdgeCasesGiveTheirResultAndLine)
{
    const std::vector<EdgeCase> cases = {
        {"camera -5",
         [](uint32_t id) {
             _VideoCaps c = VideoCaps(id, 0x1);
             c.stVideoDevice.iCaptureIdx = -5;
             return MEDIA_SetVideoCaps(&c);
         },
         3, "capture index < 0"},
        {"camera 0",
         [](uint32_t id) {
             _VideoCaps c = VideoCaps(id, 0x1);
             return MEDIA_SetVideoCaps(&c);
         },
         0, "capture index is 0,always success"},
        {"picture without a terminator",
         [](uint32_t id) {
             _VideoCaps c = VideoCaps(id, 0x2);
             memset(c.stVideoDevice.strInfileName, 'p', sizeof(c.stVideoDevice.strInfileName));
             return MEDIA_SetVideoCaps(&c);
         },
         3, "strInfileName has no terminator"},
        {"start image without a terminator",
         [](uint32_t id) {
             _VideoCaps c = VideoCaps(id, 0x10);
             c.stVideoDevice.stLocalRender.uiParamMask = 0x8;
             memset(c.stVideoDevice.stLocalRender.acStartImage, 's', 256);
             return MEDIA_SetVideoCaps(&c);
         },
         3, "acStartImage has no terminator"},
        {"microphone 2 of 2",
         [](uint32_t id) {
             _AudioCaps c = AudioCaps(id, 0x1);
             c.stAudioDevice.iCapturerIndex = 2;
             return MEDIA_SetAudioCaps(&c);
         },
         3, "capture index(2) >= capture num(2)"},
        {"speaker -1",
         [](uint32_t id) {
             _AudioCaps c = AudioCaps(id, 0x4);
             c.stAudioDevice.iPlaybackIndex = -1;
             return MEDIA_SetAudioCaps(&c);
         },
         3, "playback index < 0"},
        {"empty microphone file",
         [](uint32_t id) {
             _AudioCaps c = AudioCaps(id, 0x2);
             return MEDIA_SetAudioCaps(&c);
         },
         3, "infilename is null"},
        {"microphone file without a terminator",
         [](uint32_t id) {
             _AudioCaps c = AudioCaps(id, 0x2);
             memset(c.stAudioDevice.strInfileName, 'f', 256);
             return MEDIA_SetAudioCaps(&c);
         },
         3, "strInfileName has no terminator"},
        {"preview speaker -1",
         [](uint32_t) {
             tagMEDIA_S_AUDIO_PREVIEW p;
             memset(&p, 0, sizeof(p));
             p.stDevice.uiParamMask = 0x4;
             p.stDevice.iPlaybackIndex = -1;
             return MEDIA_AudioPreview(&p);
         },
         3, "playback index(65535) >= playback num(2)"},
        {"preview codec without a terminator",
         [](uint32_t) {
             tagMEDIA_S_AUDIO_PREVIEW p;
             memset(&p, 0, sizeof(p));
             memset(p.acCodecName, 'c', sizeof(p.acCodecName));
             return MEDIA_AudioPreview(&p);
         },
         3, "acCodecName has no terminator"},
        {"video preview camera 0",
         [](uint32_t) {
             tagMEDIA_S_VIDEO_PREVIEW p;
             memset(&p, 0, sizeof(p));
             p.uiPreviewId = 9;
             p.uiParamMask = 0x1;
             const int result = MEDIA_VideoPreview(&p);
             return p.uiPreviewId == 0 ? result : -100;
         },
         1, "StartVideoPreview fail"},
        {"video preview camera 2 of 2",
         [](uint32_t) {
             tagMEDIA_S_VIDEO_PREVIEW p;
             memset(&p, 0, sizeof(p));
             p.uiParamMask = 0x1;
             p.iCaptureIdx = 2;
             return MEDIA_VideoPreview(&p);
         },
         3, "capture index(2) >= capture num(2)"},
        {"end of a video preview", [](uint32_t) { return MEDIA_EndVideoPreview(4); }, 1,
         "StopVideoPreview fail"},
        {"never started handle", [](uint32_t) { return MEDIA_EndPlayFile(12, 0); }, 3,
         "StopPlayFile handle error: 12"},
        {"unlisted handle 5", [](uint32_t) { return MEDIA_EndPlayFile(5, 0); }, 0,
         "StopPlayFile playmode 0, handle: 5"},
        {"play file without a terminator",
         [](uint32_t) {
             tagMEDIA_S_PLAY_FILE p = PlayFile("");
             memset(p.fileName, 'f', sizeof(p.fileName));
             return MEDIA_PlayFile(&p);
         },
         3, "fileName has no terminator"},
        {"record file without a terminator",
         [](uint32_t) {
             tagMEDIA_S_RECORD r;
             memset(&r, 0, sizeof(r));
             memset(r.acFileName, 'r', sizeof(r.acFileName));
             return MEDIA_StartRecord(&r);
         },
         3, "acFileName has no terminator"},
        {"record codec without a terminator",
         [](uint32_t) {
             tagMEDIA_S_RECORD r;
             memset(&r, 0, sizeof(r));
             memset(r.acCodecName, 'c', sizeof(r.acCodecName));
             return MEDIA_StartRecord(&r);
         },
         3, "acCodecName has no terminator"},
        {"release type 5",
         [](uint32_t) {
             _AudioCapsInfo info;
             return MEDIA_ReleaseMem(&info, 5);
         },
         3, "eFreeType is invalid!"},
    };
    for (const EdgeCase &c : cases) {
        SCOPED_TRACE(c.name);
        mediatest::LogCapture log;
        EXPECT_EQ(c.call(id_), c.result);
        EXPECT_EQ(log.With(c.line).size(), 1u) << log.Dump();
    }
    // In play mode 1 a codec name filling its field is refused before any line.
    tagMEDIA_S_PLAY_FILE p = PlayFile("a.wav");
    p.playmode = 1;
    memset(p.codecName, 'c', sizeof(p.codecName));
    mediatest::LogCapture log;
    EXPECT_EQ(MEDIA_PlayFile(&p), MEDIA_RET_NULL_PARAM);
    EXPECT_EQ(log.With("StartPlayFile").size(), 0u);
    EXPECT_EQ(log.With("no terminator").size(), 0u);
    EXPECT_TRUE(svcprobe::CallsOf("MMAPlayFileEx").empty());
}

TEST_F(ApiPlaybackTest, TheSetCallsMergeTheFieldsTheirMasksName)
{
    // The device part wins over the transport part: the port range is not applied.
    const CMediaServiceConfig before = *svctest::Service()->GetConfigPtr();
    _VideoCaps video = VideoCaps(id_, 0x1 | 0x4);
    video.uiParamMask = 0x3;
    video.stVideoDevice.iCaptureIdx = 1;
    video.stVideoDevice.ucCaptureRotation = 90;
    video.stVideoTrans = {30000, 30100, 0x1};
    ASSERT_EQ(MEDIA_SetVideoCaps(&video), MEDIA_RET_OK);
    EXPECT_EQ(svctest::Service()->GetConfigPtr()->m_usVideoStartPort, before.m_usVideoStartPort);
    const CMediaVideoDevice &camera = Session()->GetVideoParamsPtr()->m_Device;
    EXPECT_EQ(camera.m_uiCaptureId, 1u);
    EXPECT_EQ(camera.m_uiFlag & 0x5, 0x1u);
    EXPECT_EQ(camera.m_uiVideoOrient, 90u);
    // The transport part alone: the range reaches the configuration.
    video.uiParamMask = 0x2;
    ASSERT_EQ(MEDIA_SetVideoCaps(&video), MEDIA_RET_OK);
    EXPECT_EQ(svctest::Service()->GetConfigPtr()->m_usVideoStartPort, 30000);
    EXPECT_EQ(svctest::Service()->GetConfigPtr()->m_usVideoEndPort, 30100);

    // Capture index and file: the index is taken, the file is not; VAD 7 is 1.
    _AudioCaps audio = AudioCaps(id_, 0x3);
    audio.uiParamMask = 0x3;
    audio.stAudioDevice.iCapturerIndex = 1;
    strcpy(audio.stAudioDevice.strInfileName, "mic.wav");
    audio.stAudioParams.uiParamMask = 0x10;
    audio.stAudioParams.bVadFlag = 7;
    ASSERT_EQ(MEDIA_SetAudioCaps(&audio), MEDIA_RET_OK);
    const CMediaAudioParams &params = *Session()->GetAudioParamsPtr();
    EXPECT_EQ(params.m_Device.m_uiInDeviceId, 1u);
    EXPECT_EQ(params.m_Device.m_strPlayFile, "");
    EXPECT_EQ(params.m_Encoder.m_bVad, 1u);
    EXPECT_EQ(params.m_Decoder.m_bVad, 1u);
}

TEST_F(ApiPlaybackTest, ThePlayFileListFollowsStartsAndStops)
{
    // Two starts that get the same handle leave two entries; one stop removes the first.
    tagMEDIA_S_PLAY_FILE first = PlayFile("a.wav");
    first.bOpenMedia = 1;
    tagMEDIA_S_PLAY_FILE second = PlayFile("b.wav");
    ASSERT_EQ(MEDIA_PlayFile(&first), MEDIA_RET_OK);
    ASSERT_EQ(MEDIA_PlayFile(&second), MEDIA_RET_OK);
    EXPECT_EQ(first.handle, second.handle);
    const int32_t handle = static_cast<int32_t>(first.handle);
    EXPECT_EQ(MEDIA_IsOpenMediaPlayFileCallBack(handle), 1);
    EXPECT_EQ(MEDIA_EndPlayFile(handle, 0), MEDIA_RET_OK);
    EXPECT_EQ(MEDIA_IsOpenMediaPlayFileCallBack(handle), 0);
    // A failed stop still removes its entry; a failed start adds none (the service starts and
    // stops through the same function).
    svcprobe::SetResult("MMAPlayFile", 1);
    EXPECT_EQ(MEDIA_EndPlayFile(handle, 0), MEDIA_RET_FAIL);
    EXPECT_EQ(MEDIA_EndPlayFile(handle, 0), MEDIA_RET_NULL_PARAM);
    EXPECT_EQ(MEDIA_PlayFile(&first), MEDIA_RET_FAIL);
    EXPECT_EQ(MEDIA_EndPlayFile(handle, 0), MEDIA_RET_NULL_PARAM);
}

TEST_F(ApiPlaybackTest, AConferenceFilePlaysItsLoopsPlusOne)
{
    tagMEDIA_S_PLAY_FILE p = PlayFile("conf.wav");
    mediatest::LogCapture log;
    EXPECT_EQ(MEDIA_PlayFileConf(&p), MEDIA_RET_OK);
    EXPECT_TRUE(log.Once("PlayFileConf fileName: conf.wav, iLoops: 1,", mediatest::kInf))
        << log.Dump();
    EXPECT_EQ(MEDIA_PlayFileConf(nullptr), MEDIA_RET_NULL_PARAM);
}

// Plays, stops and the end-of-file question of the event path at once, on the list's lock.
TEST_F(ApiPlaybackTest, PlaysStopsAndEndsOfFileAtOnce)
{
    std::atomic<bool> done{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t) {
        threads.emplace_back([] {
            for (int i = 0; i < 200; ++i) {
                tagMEDIA_S_PLAY_FILE p = PlayFile("a.wav");
                p.bOpenMedia = static_cast<uint32_t>(i & 1);
                (void)MEDIA_PlayFile(&p);
                (void)MEDIA_EndPlayFile(static_cast<int32_t>(p.handle), 0);
            }
        });
    }
    std::thread events([&done] {
        while (!done) {
            (void)MEDIA_IsOpenMediaPlayFileCallBack(0);
        }
    });
    for (std::thread &t : threads) {
        t.join();
    }
    done = true;
    events.join();
    EXPECT_EQ(MEDIA_EndPlayFile(0, 0), MEDIA_RET_NULL_PARAM);
}

}  // namespace
}  // namespace apiplay
