// The media API's callbacks, configuration and capability forwarders over the probe services:
// the play-file list, the quiet events of the hand-back calls, the frame relays, the stored
// configuration, the Android objects, and the forwarders against direct calls.
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "api_fixture.h"
#include "media_cap.h"

namespace {

using apitest::ApiTest;

TEST_F(ApiTest, ThePlayFileListAnswersForRegisteredEnds)
{
    struct Row {
        const char *what;
        std::vector<std::pair<int32_t, uint32_t>> files;
        int handle;
        int want;
        size_t lines;  // entries visited
    } const rows[] = {
        {"empty list", {}, 5, 0, 0},
        {"a later entry with the flag", {{5, 0}, {5, 1}}, 5, 1, 2},
        {"only without the flag", {{5, 0}, {6, 1}}, 5, 0, 2},
        {"the first matching entry ends the walk", {{5, 1}, {7, 1}}, 5, 1, 1},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        MediaPlayFileListClear();
        for (const auto &file : row.files) {
            MediaPlayFileListAdd(file.first, file.second);
        }
        mediatest::LogCapture log;
        EXPECT_EQ(MEDIA_IsOpenMediaPlayFileCallBack(row.handle), row.want);
        EXPECT_EQ(log.With("mediaFileInfo.iHandle:").size(), row.lines) << log.Dump();
    }
    // A start empties the list.
    const _MediaInit init = svctest::MakeInit(1, 0);
    ASSERT_EQ(MEDIA_Init(&init), MEDIA_RET_OK);
    EXPECT_EQ(MEDIA_IsOpenMediaPlayFileCallBack(5), 0);
}

// The host's log function starts a file (from another thread) while the walk writes its line:
// the walk does not hold the list's lock then.
TEST_F(ApiTest, ThePlayFileListCanChangeWhileItsWalkLogs)
{
    MediaPlayFileListAdd(5, 0);
    mediatest::LogCapture log;
    std::thread starter;
    std::promise<void> added;
    std::future_status status = std::future_status::timeout;
    log.OnLine("mediaFileInfo.iHandle", [&] {
        starter = std::thread([&added] {
            MediaPlayFileListAdd(6, 1);
            added.set_value();
        });
        status = added.get_future().wait_for(std::chrono::seconds(2));
    });
    EXPECT_EQ(MEDIA_IsOpenMediaPlayFileCallBack(6), 0);  // walked what was there
    starter.join();
    EXPECT_EQ(status, std::future_status::ready);
    EXPECT_EQ(MEDIA_IsOpenMediaPlayFileCallBack(6), 1);
}

TEST_F(ApiTest, FrequentEventsAreHandedBackWithoutALine)
{
    struct Row {
        int (*call)(void *, uint32_t, const void *);
        uint32_t event;
        bool logged;
    } const rows[] = {
        {MEDIA_DoAudioCallBack, 7, false},  {MEDIA_DoAudioCallBack, 8, true},
        {MEDIA_DoAudioCallBack, 9, false},  {MEDIA_DoAudioCallBack, 11, false},
        {MEDIA_DoAudioCallBack, 12, false}, {MEDIA_DoAudioCallBack, 13, true},
        {MEDIA_DoVideoCallBack, 13, false}, {MEDIA_DoVideoCallBack, 14, false},
        {MEDIA_DoVideoCallBack, 22, false}, {MEDIA_DoVideoCallBack, 34, false},
        {MEDIA_DoVideoCallBack, 11, true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.event);
        mediatest::LogCapture log;
        EXPECT_EQ(row.call(nullptr, row.event, nullptr), MEDIA_RET_OK);
        EXPECT_EQ(log.With("handle:0, event:" + std::to_string(row.event)).size(),
                  row.logged ? 1u : 0u);
    }
}

std::vector<uint32_t> g_localFrames;

TEST_F(ApiTest, LocalFramesReachTheRenderFrameCallback)
{
    g_localFrames.clear();
    MEDIA_SetExRenderFrameCallBack(
        [](uint32_t w, uint32_t h, char *, uint32_t len) {
            g_localFrames = {w, h, len};
        },
        nullptr, nullptr);
    const _MediaInit init = svctest::MakeInit(1, 1);
    ASSERT_EQ(MEDIA_Init(&init), MEDIA_RET_OK);
    // The relays the video object handed to the video service, called as it would.
    const auto calls = svcprobe::CallsOf("MMVSetExRenderCallBack");
    ASSERT_EQ(calls.size(), 1u);
    auto local = calls[0].Arg<MMV_PFN_FRAME_CALLBACK>(0);
    ASSERT_NE(local, nullptr);
    char frame[6] = {};
    local(320, 240, frame, sizeof(frame));
    EXPECT_EQ(g_localFrames, (std::vector<uint32_t>{320, 240, 6}));
    MEDIA_SetExRenderFrameCallBack(nullptr, nullptr, nullptr);
}

TEST_F(ApiTest, AConfigurationRecordIsStoredAndShown)
{
    _MediaConfig config = {};
    config.uiParamMask = 0x1 | 0x2;
    config.stAudioConfig.uiParamMask = 0x01;
    config.stAudioConfig.usStartPort = 20000;
    config.stAudioConfig.usEndPort = 20100;
    config.stVideoConfig.uiParamMask = 0x01;
    config.stVideoConfig.usStartPort = 30000;
    config.stVideoConfig.usEndPort = 30100;
    EXPECT_EQ(MEDIA_Config(&config), MEDIA_RET_NOT_INIT);
    const _MediaInit init = svctest::MakeInit(1, 1);
    ASSERT_EQ(MEDIA_Init(&init), MEDIA_RET_OK);
    EXPECT_EQ(MEDIA_Config(nullptr), MEDIA_RET_NULL_PARAM);

    struct Row {
        uint32_t audioMode;
        const char *audio;
    } const rows[] = {
        {1, "=====Audio config=====\r\nStartPort:20000, EndPort:20100,"},
        {4, "=====Audio config=====\r\nStartPort:10500, EndPort:10700,"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.audioMode);
        svcprobe::SetOutput("MMAGetAudioMode", 0, 0,
                            {static_cast<uint8_t>(row.audioMode), 0, 0, 0});
        ASSERT_EQ(MEDIA_Config(&config), MEDIA_RET_OK);
        char text[4096];
        unsigned int len = sizeof(text);
        ASSERT_EQ(
            svctest::Service()->ExecDebugCommand(DEBUG_CMD_GLOBAL_CFG, 0, nullptr, text, &len), 0);
        const std::string dump(text, len);
        EXPECT_NE(dump.find(row.audio), std::string::npos) << dump;
        EXPECT_NE(dump.find("=====Video config=====\r\nStartPort:30000, EndPort:30100,"),
                  std::string::npos)
            << dump;
    }
}

TEST_F(ApiTest, TheAndroidObjectsReachTheVideoServiceBeforeTheStart)
{
    int vm = 0;
    int app = 0;
    EXPECT_EQ(MEDIA_SetAndroidObjects(&vm, &app), 0);
    EXPECT_NE(pfnMMVSetAndroidObjectsForVideo, nullptr);
    const auto calls = svcprobe::CallsOf("MMVSetAndroidObjectsForVideo");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].Arg<void *>(0), &vm);
    EXPECT_EQ(calls[0].Arg<void *>(1), &app);
    // The start keeps the binding: the video service is started, not bound again.
    auto bound = pfnMMVSetAndroidObjectsForVideo;
    mediatest::LogCapture log;
    const _MediaInit init = svctest::MakeInit(1, 1);
    ASSERT_EQ(MEDIA_Init(&init), MEDIA_RET_OK);
    EXPECT_EQ(pfnMMVSetAndroidObjectsForVideo, bound);
    EXPECT_EQ(log.With("already load Video lib").size(), 1u) << log.Dump();
    EXPECT_EQ(svcprobe::CallsOf("MMVInit").size(), 1u);
}

// Each forwarder gives what the capability function it names gives for the same input.
TEST(ApiForwarders, EachGivesItsFunctionsOutputs)
{
    tagMEDIA_VIDEO_CAP_SET videoSet;
    memset(&videoSet, 0, sizeof(videoSet));
    tagMEDIA_H263_CUSTOM_PICTURE pictures[8];
    memset(pictures, 0, sizeof(pictures));
    const uint16_t sizes[2][4] = {{176, 144, 352, 288}, {352, 240, 704, 480}};
    for (size_t i = 0; i < 2; ++i) {
        pictures[i].usWidth = sizes[i][0];
        pictures[i].usHeight = sizes[i][1];
        pictures[i].usWidth2 = sizes[i][2];
        pictures[i].usHeight2 = sizes[i][3];
    }
    struct Row {
        const char *name;
        std::function<std::vector<uint64_t>(bool)> run;  // true: the MEDIA_ name
    };
    auto words = [](auto... v) { return std::vector<uint64_t>{static_cast<uint64_t>(v)...}; };
    const Row rows[] = {
        {"GetH264ParamByLevel",
         [&](bool api) {
             uint32_t mbps = 1, fs = 1;
             (api ? MEDIA_GetH264ParamByLevel : MediaGetH264ParamByLevel)(31, &mbps, &fs);
             return words(mbps, fs);
         }},
        {"GetH265ParamByLevel",
         [&](bool api) {
             uint32_t lps = 1, sr = 1;
             const uint32_t fps = 30;
             (api ? MEDIA_GetH265ParamByLevel : MediaGetH265ParamByLevel)(93, &lps, &sr, &fps);
             return words(lps, sr);
         }},
        {"GetH265PixByLevel",
         [&](bool api) {
             uint32_t w = 1, h = 1;
             uint32_t r = (api ? MEDIA_GetH265PixByLevel : MediaGetH265Pixel)(120, &w, &h);
             return words(r, w, h);
         }},
        {"GetH264PixByLevel",
         [&](bool api) {
             uint32_t w = 1, h = 1;
             uint32_t r = (api ? MEDIA_GetH264PixByLevel : MEDIAGetH264MaxPixel)(40, &w, &h);
             return words(r, w, h);
         }},
        {"DoGetHevcLevelValueByMaxLumaPs",
         [&](bool api) {
             uint8_t level = 0;
             uint32_t r = (api ? MEDIA_DoGetHevcLevelValueByMaxLumaPs
                               : MEDIADoGetHevcLevelValueByMaxLumaPs)(2228224, &level);
             return words(r, level);
         }},
        {"GetH263Pixel",
         [&](bool api) {
             uint32_t w = 1, h = 1;
             (api ? MEDIA_GetH263Pixel : MediaGetH263Pixel)(4, &w, &h);
             return words(w, h);
         }},
        {"GetH264LevelByParam",
         [&](bool api) {
             return words(
                 (api ? MEDIA_GetH264LevelByParam : MEDIADoGetH264LevelByParam)(21, 1, 3600));
         }},
        {"GetH264ParamByFrameRate",
         [&](bool api) {
             uint32_t mbps = 1;
             (api ? MEDIA_GetH264ParamByFrameRate : MediaGetH264ParamByFrameRate)(60, 25, &mbps);
             return words(mbps);
         }},
        {"GetH263CustomID",
         [&](bool api) {
             return words((api ? MEDIA_GetH263CustomID : MEDIADoGetH263CustomID)(352, 240, 704, 480,
                                                                                 pictures));
         }},
        {"H263CustomDetailById",
         [&](bool api) {
             return words(reinterpret_cast<uintptr_t>(
                 (api ? MEDIA_H263CustomDetailById : MediaH263CustomDetailById)(&videoSet, 4)));
         }},
        {"GetVideoDetail",
         [&](bool api) {
             return words(reinterpret_cast<uintptr_t>(
                 (api ? MEDIA_GetVideoDetail : MediaGetVideoDetail)(&videoSet, 3)));
         }},
        {"GetH264DetailByProfile",
         [&](bool api) {
             return words(reinterpret_cast<uintptr_t>((
                 api ? MEDIA_GetH264DetailByProfile : MediaGetH264DetailByProfile)(&videoSet, 64)));
         }},
        {"CompOrientLine",
         [&](bool api) {
             uint32_t common = 9;
             uint32_t r = (api ? MEDIA_CompOrientLine : MEDIADoCompOrientLine)(&common, 1, 2);
             return words(r, common);
         }},
        {"CompareCapSet",
         [&](bool api) {
             static tagMEDIA_CAP_SET remote, local, common;
             memset(&remote, 0, sizeof(remote));
             memset(&local, 0, sizeof(local));
             memset(&common, 0xA5, sizeof(common));
             uint32_t r =
                 (api ? MEDIA_CompareCapSet : Media_CompCapSet)(1, 1, &remote, &local, &common);
             std::vector<uint64_t> out = words(r);
             const auto *b = reinterpret_cast<const uint8_t *>(&common);
             out.insert(out.end(), b, b + sizeof(common));
             return out;
         }},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.run(true), row.run(false));
    }
}

}  // namespace
