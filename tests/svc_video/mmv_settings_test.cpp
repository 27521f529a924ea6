// Device-wide video settings over the engine stand-in, and the move of the video sockets to a
// new local address while a stream sends, the far end streams to it and its receive thread is
// busy.

#include <arpa/inet.h>

#include <atomic>
#include <thread>

#include "mmv_settings.h"
#include "mmv_stream.h"
#include "nuv_test_files.h"
#include "sv_far.h"

namespace {

using svtest::EventLog;
using svtest::ListedInstance;
using svtest::ServiceTest;
using svtest::VideoLogCapture;

class SettingsTest : public ServiceTest {};

ZEV_VIDEO_SIM_ENGINE Engine()
{
    ZEV_VIDEO_SIM_ENGINE e{};
    EXPECT_EQ(ZevVideoSim_GetEngine(&e), ZEV_V_OK);
    return e;
}

TEST_F(SettingsTest, AppStateReachesTheEngineOnlyBelow3)
{
    ASSERT_EQ(MMVSetAppState(2), 0u);
    EXPECT_EQ(Engine().uiAppState, 2u);
    VideoLogCapture logs;
    EXPECT_EQ(MMVSetAppState(3), 1u);
    EXPECT_EQ(Engine().uiAppState, 2u);
    EXPECT_EQ(logs.Count("MMVSetAppState(3) is error"), 1u);
    MMVSetCallback(EventLog::Callback, nullptr);
    ASSERT_EQ(ZevVideoSim_FailNext("ZEV_V_Engine_SetAppState", ZEV_V_ERR_STATE), ZEV_V_OK);
    EXPECT_EQ(MMVSetAppState(0), static_cast<uint32_t>(ZEV_V_ERR_STATE));
    EXPECT_EQ(EventLog::Get().Of(41).size(), 1u);
    EXPECT_EQ(MMVSetAppState(0), 0u);
}

TEST_F(SettingsTest, FaceBeautyOnceWithTheProcessingRecord)
{
    ListedInstance mmv;
    svtest::UseCamera(mmv.Get());
    svtest::CaptureRig rig(mmv.Get());
    ASSERT_EQ(rig.Open(), 1u);
    ASSERT_EQ(MMVSetFaceBeauty(mmv.Get(), 7), 0u);
    ZEV_VIDEO_SIM_CAPTURE c = svtest::CaptureState(mmv->hCapture);
    // {first, third, second processing word, level, 0}; the capture open set {1, 0, 0}.
    const uint32_t want[5] = {1, 0, 0, 7, 0};
    EXPECT_EQ(memcmp(&c.stProcess, want, sizeof(want)), 0);

    // The same level again does not reach the engine: the armed failure waits for the next
    // level that does.
    ASSERT_EQ(ZevVideoSim_FailNext("ZEV_V_Capture_SetProcessParams", ZEV_V_ERR_STATE), ZEV_V_OK);
    EXPECT_EQ(MMVSetFaceBeauty(mmv.Get(), 7), 0u);
    EXPECT_EQ(MMVSetFaceBeauty(mmv.Get(), 3), 1u);
    // Without an instance, or with a handle that is no instance, only the level is kept.
    int notAnInstance = 0;
    EXPECT_EQ(MMVSetFaceBeauty(nullptr, 4), 0u);
    EXPECT_EQ(MMVSetFaceBeauty(&notAnInstance, 5), 0u);
    uint32_t words[4];
    MmvGetCaptureProcess(words);
    EXPECT_EQ(words[3], 5u);
    MmvSetFaceBeautyLevel(0);
}

TEST_F(SettingsTest, HardwareEncoderCountAndStartGates)
{
    uint32_t count = 99;
    ASSERT_EQ(MMVGetHdEncoderMaxCount(&count), 0u);
    EXPECT_EQ(count, 2u);  // the default list's 1001 encoder holds two

    ZEV_V_CODEC_INFO soft[1] = {};
    soft[0].uiType = 1000;
    soft[0].uiMaxWidth = 1920;
    soft[0].uiMaxHeight = 1080;
    soft[0].uiMaxFrameRate = 30;
    soft[0].uiHdEncoderCount = 4;  // not hardware: ignored
    ASSERT_EQ(ZevVideoSim_SetCodecList(soft, 1), ZEV_V_OK);
    ASSERT_EQ(MMVExit(), 0u);
    ASSERT_EQ(Start(), 0u);
    count = 99;
    ASSERT_EQ(MMVGetHdEncoderMaxCount(&count), 0u);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(MMVGetHdEncoderMaxCount(nullptr), 4u);

    ASSERT_EQ(MMVSetDotdataCollectDuration(0), 0u);
    ASSERT_EQ(MMVExit(), 0u);
    EXPECT_EQ(MMVSetDotdataCollectDuration(5), 2u);
    EXPECT_EQ(g_uiDotdataCollectDuration.load(), 0u);
    EXPECT_EQ(MMVSetCPULevel(3), 2u);
    EXPECT_EQ(MMVUpdateLocalAddr(nullptr, "127.0.0.1"), 2u);
    ASSERT_EQ(Start(), 0u);
    EXPECT_EQ(MMVSetCPULevel(3), 0u);

    // The stored flags change nothing that can be seen; they answer 0.
    EXPECT_EQ(MMVSetBackgrounded(1), 0u);
    EXPECT_EQ(MMVEnableAutoTest(1), 0u);
    int vm = 0;
    int app = 0;
    EXPECT_EQ(MMVSetAndroidObjectsForVideo(&vm, &app), 0u);
    EXPECT_EQ(Engine().pJavaVM, &vm);
    EXPECT_EQ(Engine().pContext, &app);
}

TEST_F(SettingsTest, UpdateLocalAddrChecksTheInstance)
{
    VideoLogCapture logs;
    EXPECT_EQ(MMVUpdateLocalAddr(nullptr, "127.0.0.1"), 1u);
    EXPECT_EQ(logs.Count("hMmv NULL !"), 1u);
    int notAnInstance = 0;
    EXPECT_EQ(MMVUpdateLocalAddr(&notAnInstance, "127.0.0.1"), 1u);
    EXPECT_EQ(g_bMmvLocalAddrUpdating.load(), 0u);
    // A failed move: the flag is cleared and the address stays masked in the log.
    svtest::FarEnd far;
    ListedInstance mmv;
    EXPECT_EQ(MMVUpdateLocalAddr(mmv.Get(), "192.0.2.77"), 1u);
    EXPECT_EQ(g_bMmvLocalAddrUpdating.load(), 0u);
    EXPECT_EQ(logs.Count("192.0.2.77"), 0u) << logs.Dump();
    EXPECT_EQ(logs.Count("RtcMediaUpdateLocalAddr fail, localAddr:"), 1u);
}

// The far end: every datagram of a far socket with the address it came from.
class FarSources {
public:
    explicit FarSources(int fd) : fd_(fd), thread_([this] { Run(); }) {}
    ~FarSources()
    {
        stop_.store(true);
        thread_.join();
    }
    FarSources(const FarSources &) = delete;
    FarSources &operator=(const FarSources &) = delete;

    struct Got {
        std::string from;
        svtest::Bytes data;
    };
    std::vector<Got> All()
    {
        std::lock_guard<std::mutex> lock(mu_);
        return got_;
    }
    size_t Count(const std::string &from, bool keepAlive, size_t start = 0)
    {
        std::vector<Got> all = All();
        size_t n = 0;
        for (size_t i = start; i < all.size(); i++) {
            const bool ka =
                all[i].data.size() == 12 && all[i].data[0] == 0x80 && all[i].data[1] == 0x78;
            n += all[i].from == from && ka == keepAlive ? 1 : 0;
        }
        return n;
    }

private:
    void Run()
    {
        while (!stop_.load()) {
            sockaddr_in from{};
            std::string d = transport_test::RecvWithin(fd_, 20, &from);
            if (!d.empty()) {
                char text[INET_ADDRSTRLEN] = "";
                inet_ntop(AF_INET, &from.sin_addr, text, sizeof(text));
                std::lock_guard<std::mutex> lock(mu_);
                got_.push_back({text, svtest::Bytes(d.begin(), d.end())});
            }
        }
    }
    int fd_;
    std::atomic<bool> stop_{false};
    std::mutex mu_;
    std::vector<Got> got_;
    std::thread thread_;
};

TEST_F(SettingsTest, UpdateLocalAddrMovesAStreamThatSendsAndReceives)
{
    VideoLogCapture logs;
    svtest::FarEnd far;
    FarSources rtp(far.Rtp());
    // The far end streams to the stream's port all along, so the receive thread is busy.
    std::atomic<bool> stop{false};
    std::thread peer([&] {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(far.LocalPort());
        to.sin_addr.s_addr = inet_addr("127.0.0.1");
        uint8_t pkt[200] = {0x80, 0x60};
        while (!stop.load()) {
            sendto(far.Rtp(), pkt, sizeof(pkt), 0, reinterpret_cast<sockaddr *>(&to), sizeof(to));
            std::this_thread::sleep_for(std::chrono::microseconds(500));  // the peer's pace
        }
    });

    // Without up streams the stream sends keep-alives, at their 5 s period once the shared fast
    // phase is over.
    g_bEmptyPktFastPhase.store(0);
    void *h = nullptr;
    ASSERT_EQ(MMVOpenChannel(&h), 0u);
    tagMMVOPENPARAMS p = svtest::CameraStreamParams(far);
    p.uiKeepAliveInterval = 5;
    ASSERT_EQ(MMVOpenStream(h, &p), 0u);
    ASSERT_TRUE(nuvtest::Eventually([&] { return rtp.Count("127.0.0.1", true) >= 1; }));
    size_t keyLines = logs.Count("ZEV_V_Encoder_ForceKeyFrame ok");
    size_t before = rtp.All().size();
    ASSERT_EQ(MMVUpdateLocalAddr(h, "127.0.0.3"), 0u);
    EXPECT_EQ(g_bEmptyPktFastPhase.load(), 1u);
    EXPECT_EQ(g_bMmvLocalAddrUpdating.load(), 0u);
    EXPECT_EQ(logs.Count("ZEV_V_Encoder_ForceKeyFrame ok"), keyLines);  // no up stream
    // Every 50 ms again, from the new address: ten within the bound where the period gives one.
    EXPECT_TRUE(nuvtest::Eventually([&] { return rtp.Count("127.0.0.3", true, before) >= 10; }))
        << rtp.Count("127.0.0.3", true, before);

    // Two started up streams: one key frame each, and their media from the next address.
    tagMMVSVCRESOLUTIONTABLE t =
        svtest::UpTable({svtest::UpEntry(0, 0x101, 640, 360), svtest::UpEntry(0, 0x102, 320, 180)});
    ASSERT_EQ(MMVUpdateSvcUpStream(h, &t), 0u);
    ASSERT_TRUE(nuvtest::Eventually([&] { return rtp.Count("127.0.0.3", false) >= 6; }));
    keyLines = logs.Count("ZEV_V_Encoder_ForceKeyFrame ok");
    before = rtp.All().size();
    ASSERT_EQ(MMVUpdateLocalAddr(h, "127.0.0.4"), 0u);
    EXPECT_EQ(logs.Count("ZEV_V_Encoder_ForceKeyFrame ok"), keyLines + 2);
    EXPECT_TRUE(nuvtest::Eventually([&] { return rtp.Count("127.0.0.4", false, before) >= 6; }));

    stop.store(true);
    peer.join();
    EXPECT_EQ(MMVCloseStream(h), 0u);
    EXPECT_EQ(MMVCloseChannel(h), 0u);
    for (const char *addr : {"127.0.0.3", "127.0.0.4"}) {
        EXPECT_EQ(logs.Count(addr), 0u) << addr;
    }
    EXPECT_EQ(logs.Count("MMVUpdateLocalAddr enter: localAddr:127."), 2u);
    EXPECT_EQ(logs.Count("MMVUpdateLocalAddr leave: localAddr:127."), 2u);
}

}  // namespace
