// The start image a host names for a session's local render, of every kind of file: none holds
// up the stream's open on the video thread, its close or the stop, and the layer starts again;
// a good file's bytes reach the render.
#include <zlib.h>

#include "api_call_fixture.h"
#include "nuv_test_host_files.h"
#include "zev_video_sim.h"

namespace {

using apicall::ApiVideoTest;

ZEV_VIDEO_SIM_WINDOW WindowOf(void *window)
{
    ZEV_VIDEO_SIM_WINDOW w{};
    EXPECT_EQ(ZevVideoSim_GetWindow(window, &w, nullptr, 0), ZEV_V_OK);
    return w;
}

// The session's local render shows in `window`, with the start image at `path`.
int StartImage(uint32_t id, void *window, const std::string &path)
{
    _VideoCaps caps;
    memset(&caps, 0, sizeof(caps));
    caps.uiSessionId = id;
    caps.uiParamMask = 0x1;
    caps.stVideoDevice.uiParamMask = 0x10;
    caps.stVideoDevice.stLocalRender.uiParamMask = 0x1 | 0x8;
    caps.stVideoDevice.stLocalRender.pRender = window;
    snprintf(caps.stVideoDevice.stLocalRender.acStartImage,
             sizeof(caps.stVideoDevice.stLocalRender.acStartImage), "%s", path.c_str());
    return MEDIA_SetVideoCaps(&caps);
}

TEST_F(ApiVideoTest, NoKindOfStartImageHoldsTheStreamOrTheStop)
{
    ASSERT_NO_FATAL_FAILURE(VideoRange());
    // The render takes the file's bytes as they are.
    std::string image(3000, '\0');
    for (size_t i = 0; i < image.size(); ++i) {
        image[i] = static_cast<char>(i * 13 + 1);
    }
    nuvtest::WriteFile(dir_ / "start.img", image);
    nuvtest::HostFileKinds kinds(dir_, dir_ / "start.img");
    for (const nuvtest::HostFileKinds::Kind &kind : kinds.All()) {
        SCOPED_TRACE(kind.what);
        uint32_t id = 0;
        ASSERT_NO_FATAL_FAILURE(VideoSession(&id));
        ASSERT_EQ(StartImage(id, window_, kind.path), 0);
        ASSERT_NO_FATAL_FAILURE(OpenStream(id, 0));
        // The video thread opens the render, with its start image, then starts it.
        ASSERT_TRUE(nuvtest::Eventually([&] { return WindowOf(window_).bStarted == 1; }));
        const ZEV_VIDEO_SIM_WINDOW w = WindowOf(window_);
        EXPECT_EQ(w.uiStartImageLength, kind.taken ? image.size() : 0u);
        if (kind.taken) {
            EXPECT_EQ(w.uiStartImageCrc,
                      static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef *>(image.data()),
                                                  static_cast<uInt>(image.size()))));
        }
        nuvtest::CallOnThread &closed =
            kinds.Run([id] { return MEDIA_CloseStream(id, MEDIA_CHANNEL_VIDEO); });
        ASSERT_TRUE(closed.Wait(nuvtest::kBoundMs));
        EXPECT_EQ(closed.Result(), 0);
        EXPECT_EQ(MEDIA_DeleteSession(id), 0);
    }
    // The layer stops, and starts again.
    nuvtest::CallOnThread &stopped = kinds.Run([] { return MEDIA_Uninit(); });
    ASSERT_TRUE(stopped.Wait(nuvtest::kBoundMs));
    EXPECT_EQ(stopped.Result(), MEDIA_RET_OK);
    ASSERT_NO_FATAL_FAILURE(StartLayer());
}

// The quick start's stop order after a session whose start image is a pipe nobody writes to,
// in a child process (a death test) whose exit runs the layer's exit handler: the stream closes,
// the stop answers 0, the bus stops, and the exit is clean.
TEST_F(ApiVideoTest, AStartImagePipeLeavesTheQuickStartsStopOrderClean)
{
    nuvtest::ThreadsafeDeathTests();
    ASSERT_NO_FATAL_FAILURE(VideoRange());
    nuvtest::BlockingFifo pipe(dir_ / "start.pipe");
    auto stopInOrder = [&] {
        uint32_t id = 0;
        if (MEDIA_CreateSession(&id) != 0 || LocalAddrOf(id, MEDIA_CHANNEL_VIDEO) == 0 ||
            Camera(id, 0, window_) != 0 || StartImage(id, window_, pipe.Path()) != 0) {
            _exit(10);
        }
        tagMEDIA_STREAM_PARAMS stream = svccall::H264StreamTo(farPort_, kFirstSsrc);
        if (MEDIA_OpenStream(id, &stream) != 0) {
            _exit(11);
        }
        // The rest in the host's order, whatever each step answers.
        const bool closed = MEDIA_CloseStream(id, MEDIA_CHANNEL_VIDEO) == 0;
        const bool deleted = MEDIA_DeleteSession(id) == 0;
        const bool stopped = MEDIA_Uninit() == MEDIA_RET_OK;
        m_monitor->Stop();
        exit(closed && deleted && stopped ? 0 : 12);  // the exit handler runs here
    };
    EXPECT_EXIT(stopInOrder(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
