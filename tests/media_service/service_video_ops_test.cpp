// The video and data controls of the service over the probe services: the results of each for
// an unknown session, a session without a video stream and one with a stream, the calls that
// reach the video service, the capture index of a session and of the template, and the data
// stream's remote window reset.
#include <functional>
#include <string>
#include <vector>

#include "MediaRequestVideo.h"
#include "MediaVideoParams.h"
#include "service_session_fixture.h"

namespace {

using mediatest::kErr;
using mediatest::kInf;
using svcsession::ServiceSessionTest;

class ServiceVideoOpsTest : public ServiceSessionTest {
protected:
    void SetUp() override
    {
        ServiceSessionTest::SetUp();
        StartBoth();
    }
};

TEST_F(ServiceVideoOpsTest, SessionControlsGiveTheirOwnResultsForAMissingSessionOrHandle)
{
    CMediaService *s = Svc();
    const uint32_t bare = NewSession();
    const uint32_t streaming = NewSession();
    svcprobe::Reset();
    int handle = 0;
    Session(streaming)->SetVideoHandle(&handle);
    char info[8] = {};
    struct Row {
        const char *name;
        std::function<int(uint32_t)> call;
        int unknown;  // an unknown session and a session without a stream give the same
        int live;
    };
    const std::vector<Row> rows = {
        {"TakePicture", [&](uint32_t id) { return s->TakePicture(id, 1, 640, 360, "/tmp/p.jpg"); },
         -1, 0},
        {"SetMainVideoLinkedInfo",
         [&](uint32_t id) { return s->SetMainVideoLinkedInfo(id, info, sizeof(info)); }, 1, 0},
        {"SetNeedRemainFrame", [&](uint32_t id) { return s->SetNeedRemainFrame(id, 1, 2); }, -1, 0},
        {"SetMainVideoEncResizeMode",
         [&](uint32_t id) { return s->SetMainVideoEncResizeMode(id, 2); }, -1, 0},
    };
    for (const Row &r : rows) {
        for (uint32_t id : {4242u, bare}) {
            mediatest::LogCapture log;
            EXPECT_EQ(r.call(id), r.unknown) << r.name << " " << id;
            EXPECT_TRUE(log.Once(id == bare ? "handle is null!" : "pSession is null!", kErr))
                << r.name << " " << id;
        }
        mediatest::LogCapture log;
        EXPECT_EQ(r.call(streaming), r.live) << r.name;
        EXPECT_TRUE(log.With("is null").empty()) << r.name << log.Dump();
    }
    // Id 0 takes a picture with no stream and looks no session up.
    mediatest::LogCapture log;
    EXPECT_EQ(s->TakePicture(0, 1, 640, 360, "/tmp/p.jpg"), 0);
    EXPECT_TRUE(log.With("is null").empty()) << log.Dump();
    // Every one of them only traces or posts to a handler that does nothing.
    EXPECT_TRUE(svcprobe::Calls().empty());
}

TEST_F(ServiceVideoOpsTest, DeviceWideControlsReachTheVideoService)
{
    CMediaService *s = Svc();
    svcprobe::Reset();
    svcprobe::SetResult("MMVSetAppState", 4);
    EXPECT_EQ(s->SetVideoAppState(2), 4);
    EXPECT_EQ(s->SetBackgrounded(1), 0);
    EXPECT_EQ(s->SetVideoCabacEnable(0), 0);
    EXPECT_EQ(s->SetVideoCabacEnable(7), 0);
    EXPECT_EQ(s->SetReqIdrUpdateDataWin(1), 0);
    EXPECT_EQ(s->VideoControl(nullptr), 0);
    EXPECT_EQ(s->SetVideoClarityFluencyPolicy(MEDIA_CHANNEL_VIDEO, 1), 0);
    EXPECT_EQ(svcprobe::Names(),
              (std::vector<std::string>{"MMVSetAppState", "MMVSetBackgrounded"}));
    EXPECT_EQ(svcprobe::CallsOf("MMVSetAppState")[0].Arg<uint32_t>(0), 2u);
    EXPECT_EQ(svcprobe::CallsOf("MMVSetBackgrounded")[0].Arg<int>(0), 1);
}

TEST_F(ServiceVideoOpsTest, TheCaptureIndexComesFromTheSessionOrTheTemplate)
{
    CMediaService *s = Svc();
    {
        MediaLocker lock(GetMediaServiceGlobal()->m_Mutex);
        s->GetVideoParamsPtr()->m_Device.m_uiCaptureId = 3;
    }
    const uint32_t id = NewSession();
    Session(id)->GetVideoParamsPtr()->m_Device.m_uiCaptureId = 5;
    unsigned int index = 99;
    mediatest::LogCapture log;
    EXPECT_EQ(s->GetVideoIndex(id, &index), 0);
    EXPECT_EQ(index, 5u);
    EXPECT_TRUE(log.Once("get video index from session", kInf));
    EXPECT_EQ(s->GetVideoIndex(0, &index), 0);
    EXPECT_EQ(index, 3u);
    EXPECT_TRUE(log.Once("get video index from service", kInf));
    EXPECT_TRUE(log.Once("get device index id:3", kInf));
    index = 99;
    EXPECT_EQ(s->GetVideoIndex(4242, &index), -1);
    EXPECT_EQ(index, 99u);
    EXPECT_TRUE(log.Once("pVideoParams is null", kErr));
    EXPECT_EQ(s->GetVideoIndex(id, nullptr), -1);
}

TEST_F(ServiceVideoOpsTest, ADataOperationResetsOnlyTheStoredRemoteWindow)
{
    CMediaService *s = Svc();
    const uint32_t id = NewSession();
    int window = 0;
    CMediaVideoParams *data = Session(id)->GetDataParamsPtr();
    struct Row {
        uint32_t id;
        uint32_t sw;
        bool windowSet;
        int result;
        int requestResult;  // 0 untouched
        bool windowAfter;
        const char *line;
    };
    const std::vector<Row> rows = {
        {0, 1, true, -1, 7, true, "The Ssn id is not correct"},
        {4242, 1, true, -1, 6, true, "The Ssn is not found"},
        {id, 0, true, 0, 0, true, ""},
        {id, 1, false, 0, 0, false, ""},
        {id, 1, true, 0, 0, false, "reset data remote render from 0x"},
    };
    for (const Row &r : rows) {
        data->m_RemoteRender.m_hRender = r.windowSet ? &window : nullptr;
        CGetDataOperation op;
        op.m_uiSessionId = r.id;
        op.m_uiSwitch = r.sw;
        mediatest::LogCapture log;
        EXPECT_EQ(s->DataOperate(&op), r.result) << r.id << "/" << r.sw;
        EXPECT_EQ(op.m_iResult, r.requestResult) << r.id << "/" << r.sw;
        EXPECT_EQ(data->m_RemoteRender.m_hRender != nullptr, r.windowAfter) << r.id << "/" << r.sw;
        if (r.line[0] != '\0') {
            EXPECT_TRUE(log.Once(r.line, r.result == 0 ? kInf : kErr)) << r.id << "/" << r.sw;
        } else {
            EXPECT_TRUE(log.With("render").empty()) << r.id << "/" << r.sw;
        }
    }
}

}  // namespace
