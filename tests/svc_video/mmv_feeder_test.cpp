// The feeder of the non-camera sources: its interval rule, the black default picture, and the
// empty packets it sends on the video sockets when there is no picture.

#include <arpa/inet.h>

#include "rtc_media_socket.h"
#include "sv_test.h"

namespace {

using svtest::CaptureRig;
using svtest::ListedInstance;
using svtest::ServiceTest;
using svtest::VideoLogCapture;

TEST(VideoCaptureIntervalTest, IntervalByTypeAndRate)
{
    struct Case {
        uint32_t type;
        uint32_t rate;
        uint32_t interval;
    };
    const Case cases[] = {
        {MMV_CAPTURE_DEFAULT, 30, 33},  {MMV_CAPTURE_EMPTY, 15, 66},
        {MMV_CAPTURE_DATA, 0, 33},      {MMV_CAPTURE_ZENTA_AUX, 1000, 1},
        {MMV_CAPTURE_DEFAULT, 2000, 1}, {MMV_CAPTURE_PICTURE, 30, 500},
        {MMV_CAPTURE_PICTURE, 0, 500},  {MMV_CAPTURE_CAMERA, 15, 33},
        {MMV_CAPTURE_NONE, 5, 33},      {9, 5, 33},
    };
    for (const Case &c : cases) {
        uint32_t interval = 12345;
        VideoGetCaptureInterval(c.type, &c.rate, &interval);
        EXPECT_EQ(interval, c.interval) << c.type << " @ " << c.rate;
    }
}

class FeederTest : public ServiceTest {
protected:
    void TearDown() override
    {
        rig_.Down();
        ServiceTest::TearDown();
    }
    ListedInstance inst_;
    CaptureRig rig_{inst_.Get()};
};

TEST_F(FeederTest, DefaultPictureSizes)
{
    struct Case {
        uint32_t w, h, wantW, wantH;
    };
    for (const Case &c :
         {Case{100, 60, 112, 96}, Case{2000, 1300, 1920, 1200}, Case{640, 480, 640, 480}}) {
        SCOPED_TRACE(c.w);
        inst_->enCaptureType = MMV_CAPTURE_DEFAULT;
        inst_->stLclShowRect.uiWidth = c.w;
        inst_->stLclShowRect.uiHeight = c.h;
        inst_->uiEncFrameRate = 30;
        ASSERT_EQ(rig_.Open(), 1u);
        ASSERT_EQ(rig_.Start(), 1u);
        ASSERT_TRUE(nuvtest::Eventually([&] { return rig_.Inputs() >= 2; }));
        ZEV_VIDEO_SIM_INPUT in{};
        ASSERT_EQ(ZevVideoSim_GetLastInput(inst_->hCapture, &in, nullptr, 0), ZEV_V_OK);
        EXPECT_EQ(in.uiFormat, static_cast<uint32_t>(ZEV_V_FORMAT_I420));
        EXPECT_EQ(in.uiWidth, c.wantW);
        EXPECT_EQ(in.uiHeight, c.wantH);
        EXPECT_EQ(in.uiLength, c.wantW * c.wantH * 3 / 2);
        rig_.Down();
        // The feeder leaves the size it used in the capture record.
        EXPECT_EQ(inst_->stCaptureCaps.uiWidth, c.wantW);
        EXPECT_EQ(inst_->stCaptureCaps.uiHeight, c.wantH);
    }
}

// The video socket pair on 127.0.0.1, its far end 127.0.0.2, where the test listens.
class EmptyPacketTest : public FeederTest {
protected:
    void SetUp() override
    {
        FeederTest::SetUp();
        uint16_t base = transport_test::FreeEvenBlock(24000, 4);
        ASSERT_NE(base, 0);
        uint16_t local = base;
        ASSERT_EQ(RtcMediaCreateSocket(RTC_MEDIA_VIDEO_RTP, "127.0.0.1", 0, &local), 0);
        const uint16_t remote = static_cast<uint16_t>(local + 2);
        rtp_ = transport_test::BoundUdp(remote, "127.0.0.2");
        rtcp_ = transport_test::BoundUdp(static_cast<uint16_t>(remote + 1), "127.0.0.2");
        ASSERT_GE(rtp_, 0);
        ASSERT_GE(rtcp_, 0);
        RtcMediaSetRemoteAddr(RTC_MEDIA_VIDEO_RTP, "127.0.0.2", remote);
        localPort_ = local;
    }
    void TearDown() override
    {
        FeederTest::TearDown();
        RtcMediaCloseSocket(RTC_MEDIA_VIDEO_RTP);
        close(rtp_);
        close(rtcp_);
    }
    // Both sockets get the 12-byte packet, from the pair's ports.
    void ExpectEmptyPackets()
    {
        const std::string want("\x80\x78\0\0\0\0\0\0\0\0\0\0", 12);
        for (int fd : {rtp_, rtcp_}) {
            sockaddr_in from{};
            std::string got = transport_test::RecvWithin(fd, 5000, &from);
            EXPECT_EQ(got, want);
            EXPECT_EQ(ntohs(from.sin_port), fd == rtp_ ? localPort_ : localPort_ + 1);
            char addr[INET_ADDRSTRLEN] = "";
            inet_ntop(AF_INET, &from.sin_addr, addr, sizeof(addr));
            EXPECT_STREQ(addr, "127.0.0.1");
        }
    }

    int rtp_ = -1;
    int rtcp_ = -1;
    uint16_t localPort_ = 0;
};

TEST_F(EmptyPacketTest, EmptyTypeSendsEmptyPacketsAndNeverStartsTheEngine)
{
    tagMMVDEVICE device{};
    device.uiFlag = MMV_DEVICE_PICTURE;
    snprintf(device.acFileInName, sizeof(device.acFileInName), "empty");
    VideoOpenDevice(inst_.Get(), &device);
    ASSERT_EQ(inst_->enCaptureType, static_cast<uint32_t>(MMV_CAPTURE_EMPTY));
    inst_->uiEncFrameRate = 20;
    ASSERT_EQ(rig_.Open(), 1u);
    ASSERT_NE(inst_->hCapture, nullptr);
    ASSERT_EQ(rig_.Start(), 1u);
    ExpectEmptyPackets();
    ExpectEmptyPackets();
    EXPECT_EQ(svtest::CaptureState(inst_->hCapture).bStarted, 0u);
    EXPECT_EQ(rig_.Inputs(), 0u);
    EXPECT_NE(inst_->ulChannelStarted & MMV_SWITCH_CAPTURE, 0u);
}

TEST_F(EmptyPacketTest, DataTypeWithoutImageSendsEmptyPackets)
{
    MDSetBitmap(nullptr, 0, 0, 0);
    inst_->enCaptureType = MMV_CAPTURE_DATA;
    inst_->pfnAuxSourceFunc = MDGetData;
    ASSERT_EQ(rig_.Open(), 1u);
    ASSERT_EQ(rig_.Start(), 1u);
    ExpectEmptyPackets();
    EXPECT_EQ(rig_.Inputs(), 0u);

    // An image handed in is fed from the next pass on.
    std::vector<uint8_t> img(32 * 16 * 3, 0x42);
    MDSetBitmap(img.data(), static_cast<uint32_t>(img.size()), 32, 16);
    ASSERT_TRUE(nuvtest::Eventually([&] { return rig_.Inputs() >= 1; }));
    ZEV_VIDEO_SIM_INPUT in{};
    ASSERT_EQ(ZevVideoSim_GetLastInput(inst_->hCapture, &in, nullptr, 0), ZEV_V_OK);
    EXPECT_EQ(in.uiFormat, static_cast<uint32_t>(ZEV_V_FORMAT_RGB24));
    EXPECT_EQ(in.uiWidth, 32u);
    EXPECT_EQ(in.uiLength, 32u * 16 * 3);
}

}  // namespace
