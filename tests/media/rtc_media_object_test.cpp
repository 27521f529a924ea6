// The RTC media layer's start, its registry of media objects and CMedia's routing of host
// requests.
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <thread>

#include "nuv_test_files.h"
#include "rtc_media_fixture.h"
#include "strategy.h"

namespace {

using rtcmtest::Registry;
using rtcmtest::RtcMediaTest;
using rtcmtest::VideoEngine;
using rtcmtest::VideoStream;

// SetMediaGlobalConfigs starts the engines its switches name, and the message threads always.
TEST_F(RtcMediaTest, TheStartRunsTheEnginesItsSwitchesNameAndTheThreadsAlways)
{
    const struct {
        uint32_t audio, video;
    } cases[] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.audio) + "," + std::to_string(c.video));
        ASSERT_EQ(rtctest::MediaMsg().Finish(), 0);
        rtctest::ResetLayer();
        rtcmtest::ResetVideoLayer();
        ASSERT_FALSE(CMediaMsg::IsVideoThreadAlive());
        _MediaInit init;
        memset(&init, 0, sizeof(init));
        init.uiAudioEnable = c.audio;
        init.uiVideoEnable = c.video;
        snprintf(init.acDeviceName, sizeof(init.acDeviceName), "%s", "dev0");
        CMedia::SetMediaGlobalConfigs(&init);
        EXPECT_EQ(rtctest::Engine().iInitialised, static_cast<int32_t>(c.audio));
        EXPECT_EQ(VideoEngine().bInited, c.video);
        EXPECT_EQ(CRTCVideo::s_bVideoLoaded.load(), c.video);
        EXPECT_TRUE(CMediaMsg::IsAudioThreadAlive());
        EXPECT_TRUE(CMediaMsg::IsVideoThreadAlive());
    }
    CMedia::SetMediaGlobalConfigs(nullptr);  // refused, nothing read
}

// The video engine's start record: log level and size from the settings, the folder with a
// trailing "/" (empty when it does not fit), then 0, 0, 95, 0.
TEST_F(RtcMediaTest, TheVideoEngineStartRecord)
{
    const std::string longFolder(300, 'd');
    const struct {
        const char *path;
        uint32_t level, sizeMiB;
        uint32_t wantLevel, wantSize;
        const char *wantPath;
        bool pathError;
    } cases[] = {
        {"/data/log", 0, 0, 2, 1, "/data/log/", false},
        {"/data/log/", 1, 1, 2, 1048577, "/data/log/", false},
        {"x", 2, 2, 3, 2097153, "x/", false},
        {"", 3, 0, 4, 1, "", true},
        {nullptr, 5, 0, 1, 1, "", true},
        {longFolder.c_str(), 4, 4096, 1, 0xFFFFFFFFu, "", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.level);
        log_.Clear();
        const tagRTCVINITPARAMS init = {c.path, c.level, c.sizeMiB};
        ZEV_V_INIT_PARAMS rec;
        memset(&rec, 0xAB, sizeof(rec));
        CRTCVideo::RTCSetLogParams(&init, &rec);
        EXPECT_EQ(rec.uiLogLevel, c.wantLevel);
        EXPECT_EQ(rec.uiLogSize, c.wantSize);
        EXPECT_STREQ(rec.acLogPath, c.wantPath);
        EXPECT_EQ(std::string(rec.acLogPath, sizeof(rec.acLogPath))
                      .find_first_not_of('\0', strlen(c.wantPath)),
                  std::string::npos);
        EXPECT_EQ(rec.auiReserved[0], 0u);
        EXPECT_EQ(rec.auiReserved[1], 0u);
        EXPECT_EQ(rec.uiSetting, 95u);
        EXPECT_EQ(rec.bEnableAutoTestLog, 0u);
        EXPECT_EQ(log_.With("err>ZEV log path err").size(), c.pathError ? 1u : 0u);
    }

    // As the engine stored it; a second load is refused and changes nothing. The stand-in
    // counts the calls for the whole process.
    const uint32_t useIndexCalls = VideoEngine().uiUseIndexCalls;
    const tagRTCVINITPARAMS init = {"/var/log/nuv", 2, 2};
    ASSERT_EQ(CRTCVideo::LoadVideo(&init), 0);
    ZEV_V_INIT_PARAMS want;
    CRTCVideo::RTCSetLogParams(&init, &want);
    ZEV_VIDEO_SIM_ENGINE engine = VideoEngine();
    EXPECT_EQ(memcmp(&engine.stInit, &want, sizeof(want)), 0);
    EXPECT_EQ(engine.uiUseIndexCalls, useIndexCalls + 1);
    const tagRTCVINITPARAMS other = {"/other", 0, 9};
    EXPECT_EQ(CRTCVideo::LoadVideo(&other), -1);
    EXPECT_TRUE(log_.Once("Video has been loaded!", mediatest::kErr));
    engine = VideoEngine();
    EXPECT_EQ(memcmp(&engine.stInit, &want, sizeof(want)), 0);
}

// Ids from 1; after 0xFFFFFFFE the next free one from 1; deletion of 0 or an unknown id.
TEST_F(RtcMediaTest, TheRegistryHandsOutFreeIds)
{
    uint32_t a = 0, b = 0, c = 0, d = 0;
    ASSERT_EQ(CMedia::CreateMediaObject(a), 0);
    ASSERT_EQ(CMedia::CreateMediaObject(b), 0);
    EXPECT_EQ(a, 1u);
    EXPECT_EQ(b, 2u);
    EXPECT_NE(CMedia::GetMediaObjectById(a), CMedia::GetMediaObjectById(b));
    EXPECT_EQ(CMedia::DeleteMediaObject(b), 0);
    EXPECT_EQ(CMedia::GetMediaObjectById(b), nullptr);

    Registry().m_uiMediaId = 0xFFFFFFFEu;
    ASSERT_EQ(CMedia::CreateMediaObject(c), 0);
    EXPECT_EQ(c, 2u);  // 1 is in use
    EXPECT_NE(CMedia::GetMediaObjectById(a), nullptr);
    EXPECT_EQ(CMedia::DeleteMediaObject(a), 0);
    Registry().m_uiMediaId = 0xFFFFFFFEu;
    ASSERT_EQ(CMedia::CreateMediaObject(d), 0);
    EXPECT_EQ(d, 1u);
    EXPECT_EQ(Registry().m_mapMedia.size(), 2u);

    log_.Clear();
    EXPECT_EQ(CMedia::DeleteMediaObject(0), 0);
    EXPECT_TRUE(log_.Once("Media Id is invalid!", mediatest::kErr));
    EXPECT_EQ(CMedia::DeleteMediaObject(77), 0);
    EXPECT_TRUE(log_.Once("Media Id[77] is not in map do not need delete!", mediatest::kErr));
    EXPECT_EQ(CMedia::GetMediaObjectById(0), nullptr);
    EXPECT_EQ(CMedia::GetMediaObjectById(77), nullptr);
    EXPECT_TRUE(log_.Once("Media is null!", mediatest::kErr));
    EXPECT_EQ(Registry().m_mapMedia.size(), 2u);
}

// Media id 0 changes the audio engine as a whole, even without any object; an unknown id and a
// null record are refused.
TEST_F(RtcMediaTest, AudioCapsByMediaId)
{
    Start();
    _AudioCaps caps;
    memset(&caps, 0, sizeof(caps));
    caps.uiParamMask = 0x4;
    caps.ucAudioRoute = 1;
    EXPECT_EQ(CMedia::MediaSetAudioCaps(&caps), 0);
    EXPECT_EQ(rtctest::Engine().iRoute, 1);
    caps.uiSessionId = 5;
    EXPECT_EQ(CMedia::MediaSetAudioCaps(&caps), -1);
    EXPECT_TRUE(log_.Once("uiSessionId(5) invalid or pstChanParam", mediatest::kErr));
    EXPECT_EQ(CMedia::MediaSetAudioCaps(nullptr), -1);

    uint32_t id = 0;
    ASSERT_EQ(CMedia::CreateMediaObject(id), 0);
    caps.uiSessionId = id;
    caps.uiParamMask = 0x2;
    EXPECT_EQ(CMedia::MediaSetAudioCaps(&caps), 0);
    EXPECT_EQ(CMedia::MediaGetVideoCaps(nullptr), -1);
}

// MediaSetAudioCaps on one host thread while another deletes the object it names, round after
// round: the call holds the object while it uses it, so it finds the object whole (0) or gone
// (-1). It used to use the object after the delete had freed it (the sanitizers catch that). The
// call's log line between its look-up and its use holds it up a little, until the delete has
// returned or for a thousand yields or 2 ms, whichever comes first (a yield on a loaded core
// may give it away for a whole time slice): a delete that waits for the call does not return
// meanwhile. Under the emulator, where every round costs more, a fifth of the rounds.
TEST_F(RtcMediaTest, AudioCapsRacingADeleteFindTheObjectWholeOrGone)
{
    const uint32_t kRounds = nuvtest::Emulated() ? 200 : 1000;
    std::atomic<uint32_t> current{0}, entered{0}, deleted{0};
    std::atomic<bool> done{false};
    std::atomic<uint32_t> found{0}, gone{0}, other{0};
    std::thread caller([&] {
        _AudioCaps caps;
        memset(&caps, 0, sizeof(caps));
        caps.uiParamMask = 0x2;
        caps.stAudioParams.uiParamMask = 0x1;
        caps.stAudioParams.iInGain = 5;
        uint32_t last = 0;
        while (!done.load()) {
            const uint32_t id = current.load();
            if (id == last) {
                std::this_thread::yield();
                continue;
            }
            last = id;
            caps.uiSessionId = id;
            entered.store(id);
            const int32_t result = CMedia::MediaSetAudioCaps(&caps);
            (result == 0 ? found : result == -1 ? gone : other)++;
        }
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    uint32_t rounds = 0;
    for (; rounds < kRounds; ++rounds) {
        uint32_t id = 0;
        if (CMedia::CreateMediaObject(id) != 0) {
            break;
        }
        log_.Clear();
        log_.OnLine("pstChanParam(", [&deleted, id] {
            const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(2);
            for (int i = 0;
                 i < 1000 && deleted.load() != id && std::chrono::steady_clock::now() < until;
                 ++i) {
                std::this_thread::yield();
            }
        });
        current.store(id);
        // The delete starts once the call on this id has.
        while (entered.load() != id && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::yield();
        }
        const bool bEntered = entered.load() == id;
        EXPECT_EQ(CMedia::DeleteMediaObject(id), 0);
        deleted.store(id);
        if (!bEntered) {
            break;
        }
    }
    done.store(true);
    caller.join();
    EXPECT_EQ(rounds, kRounds);
    EXPECT_EQ(found + gone, kRounds);
    EXPECT_EQ(other.load(), 0u);
    EXPECT_TRUE(Registry().m_mapMedia.empty());
}

// A delete whose object a MediaSetAudioCaps call still holds when the delete's wait ends sets it
// aside: the id is gone at once, and the object, its receive channel with it, lives on until the
// call has let it go and a later delete (here of id 0) comes.
TEST_F(RtcMediaTest, AnObjectStillInUseIsDeletedByALaterDelete)
{
    Start();
    struct ShortWait {
        uint32_t defaultMs = RtcMediaSetDeleteWaitMs(50);
        ~ShortWait() { RtcMediaSetDeleteWaitMs(defaultMs); }
    } shortWait;
    uint32_t id = 0;
    ASSERT_EQ(CMedia::CreateMediaObject(id), 0);
    CMedia *media = CMedia::GetMediaObjectById(id);
    const tagMEDIA_STREAM_PARAMS params = rtctest::StreamParams(rtctest::kOpus, 16000);
    ASSERT_EQ(CRTCAudioStream::OpenStream(&params), 0);
    ASSERT_EQ(rtctest::Announce(*media->m_pAudio, rtctest::kDown, 9), 0);
    ASSERT_EQ(rtctest::Channels().size(), 1u);

    constexpr auto kBound = std::chrono::milliseconds(nuvtest::kBoundMs);
    std::promise<void> held, release;
    std::shared_future<void> released = release.get_future().share();
    log_.OnLine("pstChanParam(", [&] {
        held.set_value();
        released.wait_for(kBound);
    });
    _AudioCaps caps;
    memset(&caps, 0, sizeof(caps));
    caps.uiSessionId = id;
    caps.uiParamMask = 0x2;
    caps.stAudioParams.uiParamMask = 0x1;
    caps.stAudioParams.iInGain = 5;
    std::future<int32_t> call =
        std::async(std::launch::async, [&] { return CMedia::MediaSetAudioCaps(&caps); });
    ASSERT_EQ(held.get_future().wait_for(kBound), std::future_status::ready);
    EXPECT_EQ(CMedia::DeleteMediaObject(id), 0);
    EXPECT_TRUE(log_.Once("still in use after 50 ms, deleted later", mediatest::kErr));
    EXPECT_EQ(CMedia::GetMediaObjectById(id), nullptr);
    EXPECT_EQ(rtctest::Channels().size(), 1u);
    release.set_value();
    EXPECT_EQ(call.get(), 0);
    ASSERT_EQ(rtctest::Channels().size(), 1u);
    EXPECT_FLOAT_EQ(rtctest::Channel(rtctest::Channels()[0]).fInputScale, 0.5f);
    EXPECT_EQ(CMedia::DeleteMediaObject(0), 0);
    EXPECT_TRUE(rtctest::Channels().empty());
}

// CMedia's routing: what each request does with its object and what it answers.
TEST_F(RtcMediaTest, RequestsReachTheObjectThatServesThem)
{
    CMedia *media = Create();
    ASSERT_NE(media, nullptr);
    tagMEDIA_STREAM_PARAMS other = VideoStream(0, 1);
    other.enMediaType = 2;
    tagMEDIA_S_DOWN_STREAM_INFO windows;
    memset(&windows, 0, sizeof(windows));
    windows.ulNum = 1;
    windows.astWnd[0].ulSsrc = 11;
    windows.astWnd[0].ulWidth = 320;
    windows.astWnd[0].ulHeight = 240;
    auto update = [&](uint32_t dir, uint32_t type) {
        tagMEDIA_S_SVC_STREAM s = {dir, type, &windows};
        return media->UpdateStream(&s);
    };
    const struct {
        const char *name;
        std::function<int32_t()> call;
        int32_t result;
        const char *line;
    } cases[] = {
        {"open null", [&] { return media->OpenStream(nullptr); }, -1,
         "Open stream error, pstChanParam is null"},
        {"open type 2", [&] { return media->OpenStream(&other); }, 0, nullptr},
        {"update null", [&] { return media->UpdateStream(nullptr); }, -1,
         "Open stream error, pstMediaStream is null"},
        {"update down null table",
         [&] {
             tagMEDIA_S_SVC_STREAM s = {1, 1, nullptr};
             return media->UpdateStream(&s);
         },
         -1, "Update stream error, down-stream table is null"},
        {"update audio", [&] { return update(1, 0); }, 0, nullptr},
        {"update video up", [&] { return update(0, 1); }, 0, nullptr},
        {"update direction 5", [&] { return update(5, 1); }, 0,
         "Undefined Media Stream Direction error, unknow media stream direction!"},
        {"close video", [&] { return media->CloseStream(MEDIA_CHANNEL_VIDEO); }, 0, nullptr},
        {"capture null", [&] { return media->SetVideoCaptureInfo(nullptr); }, -1,
         "SetCameraInfo error, pstCameraInfo is null"},
        {"render null", [&] { return media->SetVideoLclRenderInfo(nullptr); }, -1,
         "SetVideoLclRenderInfo error, pstRenderInfo is null"},
        {"table null", [&] { return media->GetVideoResolutionTable(nullptr); }, -1,
         "pstStrategyParams is null"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        log_.Clear();
        EXPECT_EQ(c.call(), c.result);
        if (c.line != nullptr) {
            EXPECT_TRUE(log_.Once(c.line, mediatest::kErr));
        }
        EXPECT_TRUE(log_.With("Send Msg").empty()) << log_.Dump();
        EXPECT_EQ(media->m_pVideo->m_pCapture->m_bCaptureStarted, 0u);
        EXPECT_EQ(media->m_pVideo->m_apDownStream[0]->GetSsrc(), 0u);
        EXPECT_EQ(CRTCAudioStream::GetCurrentCoder(), nullptr);
    }
}

// The active resolution table, copied whole (table 4: six rows).
TEST_F(RtcMediaTest, TheResolutionTableIsTheStrategysActiveOne)
{
    CMedia *media = Create();
    tagVideoResolutionTbl got;
    memset(&got, 0xAB, sizeof(got));
    ASSERT_EQ(media->GetVideoResolutionTable(&got), 0);
    static_assert(sizeof(got) == 194, "the host's table");
    tagSTRATEGY_GET_CONFIG_PARAMS want;
    memset(&want, 0, sizeof(want));
    Strategy facade;
    ASSERT_EQ(facade.StrategyGetParams(&want), 0u);
    EXPECT_EQ(memcmp(&got, &want, sizeof(got)), 0);
    EXPECT_EQ(got.usNum, 6u);
}

}  // namespace
