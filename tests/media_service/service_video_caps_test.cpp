// Video capability setting over the probe services: what a request changes is found against
// the session's parameters before the merge, and only that reaches the video service.
#include "MediaRequestVideo.h"
#include "MediaServiceConfig.h"
#include "mmv_records.h"
#include "service_session_fixture.h"

namespace {

using mediatest::kInf;
using svcprobe::CallRecord;
using svcsession::ServiceSessionTest;

class ServiceVideoCapsTest : public ServiceSessionTest {
protected:
    void SetUp() override
    {
        ServiceSessionTest::SetUp();
        MediaLocker lock(GetMediaServiceGlobal()->m_Mutex);
        template_ = *Svc()->GetVideoParamsPtr();
        StartBoth();
    }
    void TearDown() override
    {
        {
            MediaLocker lock(GetMediaServiceGlobal()->m_Mutex);
            *Svc()->GetVideoParamsPtr() = template_;
        }
        ServiceSessionTest::TearDown();
    }
    // A session with an open video stream on camera 0 (device id 7, rotation 0).
    uint32_t CameraSession()
    {
        const uint32_t id = NewSession();
        CMediaSession *s = Session(id);
        s->SetVideoHandle(&handle_);
        CMediaVideoDevice &d = s->GetVideoParamsPtr()->m_Device;
        d.m_uiFlag = 1;
        d.m_uiCaptureId = 0;
        d.m_uiUniDeviceID = 7;
        d.m_uiVideoOrient = 0;
        return id;
    }
    static void Camera(CSetVideoCaps &caps, int index, uint32_t deviceId)
    {
        caps.m_iCaptureIndex = index;
        caps.m_uiUniDeviceID = deviceId;
        caps.m_Params.m_Device.m_uiFlag = 1;
        caps.m_Params.m_Device.m_uiCaptureId = static_cast<uint32_t>(index);
        caps.m_Params.m_Device.m_uiUniDeviceID = deviceId;
    }
    static void RotateMode(uint32_t mode, uint32_t share = 0)
    {
        CMediaServiceConfig config = *Svc()->GetConfigPtr();
        config.m_uiVideoRotateMode = mode;
        config.m_bShareCameraChoice = share;
        Svc()->SetConfig(&config);
    }
    // The posts of one request, once the video thread has run them.
    static std::vector<CallRecord> Posted(const char *function, size_t count)
    {
        // A marker posted after the request: the thread runs posts in order.
        Svc()->GetVideoPtr()->SetFaceBeauty(nullptr, 1);
        EXPECT_TRUE(svcprobe::WaitCalls("MMVSetFaceBeauty", 1));
        std::vector<CallRecord> calls = svcprobe::CallsOf(function);
        EXPECT_EQ(calls.size(), count) << function;
        return calls;
    }

    CMediaVideoParams template_;
    int handle_ = 0;
};

TEST_F(ServiceVideoCapsTest, OnlyRealSourceChangesArePosted)
{
    CMediaService *s = Svc();
    const uint32_t id = CameraSession();
    svcprobe::CopyRecord("MMVModifyDevice", 1, sizeof(tagMMVDEVICE));

    // Same camera and id, a new rotation without its mask bit: nothing.
    RotateMode(1);
    CSetVideoCaps same;
    same.m_uiSessionId = id;
    Camera(same, 0, 7);
    same.m_uiCaptureRotation = 90;
    svcprobe::Reset();
    svcprobe::CopyRecord("MMVModifyDevice", 1, sizeof(tagMMVDEVICE));
    EXPECT_EQ(s->SetVideoCaps(&same), 0);
    Posted("MMVModifyDevice", 0);

    // Index -1 and no file: no device.
    CSetVideoCaps none;
    none.m_uiSessionId = id;
    none.m_iCaptureIndex = -1;
    {
        mediatest::LogCapture log;
        svcprobe::Reset();
        EXPECT_EQ(s->SetVideoCaps(&none), 0);
        EXPECT_TRUE(log.Once("no device", kInf));
        Posted("MMVModifyDevice", 0);
    }

    // Rotation follows the negotiated seascape orientation: posted, not stored.
    RotateMode(0);
    CSetVideoCaps seascape;
    seascape.m_uiSessionId = id;
    Camera(seascape, 2, 7);
    seascape.m_Params.m_Orient.m_uiOrientType = 3;
    seascape.m_Params.m_Orient.m_uiSeascape = 270;
    svcprobe::Reset();
    svcprobe::CopyRecord("MMVModifyDevice", 1, sizeof(tagMMVDEVICE));
    {
        mediatest::LogCapture log;
        EXPECT_EQ(s->SetVideoCaps(&seascape), 0);
        EXPECT_TRUE(log.Once("update camera rotation to seascape", kInf));
        EXPECT_TRUE(log.Once("operate flags:device(1),codec(0,0),component(0),render(0,0)", kInf));
    }
    std::vector<CallRecord> devices = Posted("MMVModifyDevice", 1);
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0].Arg<void *>(0), &handle_);
    const tagMMVDEVICE posted = devices[0].Copy<tagMMVDEVICE>(1);
    EXPECT_EQ(posted.uiCaptureId, 2u);
    EXPECT_EQ(posted.uiVideoOrient, 270u);
    EXPECT_EQ(posted.uiUniDeviceId, 7u);
    EXPECT_EQ(Session(id)->GetVideoParamsPtr()->m_Device.m_uiCaptureId, 2u);
    EXPECT_EQ(Session(id)->GetVideoParamsPtr()->m_Device.m_uiVideoOrient, 0u);
}

TEST_F(ServiceVideoCapsTest, RenderChangesCarryTheirFlagsAndTargetsWithoutStreamsGetNothing)
{
    CMediaService *s = Svc();
    const uint32_t id = CameraSession();
    int window = 0;
    CSetVideoCaps caps;
    caps.m_uiSessionId = id;
    caps.m_iCaptureIndex = -1;
    caps.m_Params.m_LocalRender.m_uiParamMask = 1;
    caps.m_Params.m_LocalRender.m_hRender = &window;
    caps.m_Params.m_RemoteRender.m_uiParamMask = 4;
    caps.m_Params.m_RemoteRender.m_uiMirrorType =
        Session(id)->GetVideoParamsPtr()->m_RemoteRender.m_uiMirrorType + 1;
    svcprobe::Reset();
    svcprobe::CopyRecord("MMVModifyRender", 1, sizeof(tagMMVRENDER));
    EXPECT_EQ(s->SetVideoCaps(&caps), 0);
    std::vector<CallRecord> renders = Posted("MMVModifyRender", 2);
    ASSERT_EQ(renders.size(), 2u);
    EXPECT_EQ(renders[0].Arg<uint32_t>(2), 1u);
    EXPECT_EQ(renders[0].Copy<tagMMVRENDER>(1).uiFlag, 0x2Fu);
    EXPECT_EQ(renders[0].Copy<tagMMVRENDER>(1).hRender, &window);
    EXPECT_EQ(renders[1].Arg<uint32_t>(2), 2u);
    EXPECT_EQ(renders[1].Copy<tagMMVRENDER>(1).uiFlag, 4u);

    // Unknown session: 0, with 6 in the request. Session 0: the template is merged, nothing
    // is posted, and only sessions created later get it.
    CSetVideoCaps unknown = caps;
    unknown.m_uiSessionId = 4242;
    EXPECT_EQ(s->SetVideoCaps(&unknown), 0);
    EXPECT_EQ(unknown.m_iResult, 6);
    CSetVideoCaps common = caps;
    common.m_uiSessionId = 0;
    int other = 0;
    common.m_Params.m_LocalRender.m_hRender = &other;
    svcprobe::Reset();
    EXPECT_EQ(s->SetVideoCaps(&common), 0);
    Posted("MMVModifyRender", 0);
    EXPECT_EQ(Session(id)->GetVideoParamsPtr()->m_LocalRender.m_hRender, &window);
    EXPECT_EQ(Session(NewSession())->GetVideoParamsPtr()->m_LocalRender.m_hRender, &other);
    EXPECT_EQ(s->SetVideoCaps(nullptr), -1);
}

TEST_F(ServiceVideoCapsTest, ASharedCameraChoiceAlsoGoesIntoTheTemplate)
{
    CMediaService *s = Svc();
    const uint32_t id = CameraSession();
    {
        MediaLocker lock(GetMediaServiceGlobal()->m_Mutex);
        s->GetVideoParamsPtr()->m_Device.m_strFileInName = "/tmp/still.bmp";
    }
    RotateMode(1, 1);
    CSetVideoCaps caps;
    caps.m_uiSessionId = id;
    Camera(caps, 3, 9);
    EXPECT_EQ(s->SetVideoCaps(&caps), 0);
    MediaLocker lock(GetMediaServiceGlobal()->m_Mutex);
    const CMediaVideoDevice &t = s->GetVideoParamsPtr()->m_Device;
    EXPECT_EQ(t.m_uiCaptureId, 3u);
    EXPECT_EQ(t.m_uiUniDeviceID, 9u);
    EXPECT_EQ(t.m_uiFlag, 1u);
    EXPECT_TRUE(t.m_strFileInName.empty());
}

}  // namespace
