#ifndef VIDEO_STREAM_FIXTURE_H_
#define VIDEO_STREAM_FIXTURE_H_

// Streams of video control over the build's video service and the engine stand-in: far-end
// sockets at 127.0.0.2 whose datagrams a collector keeps, the stream's events, windows of the
// stand-in and a handle of the object under test with its video pair on 127.0.0.1.

#include <arpa/inet.h>
#include <string.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "MediaVideoParams.h"
#include "nuv_test_files.h"
#include "service_fixture.h"
#include "sv_rtcp_compounds.h"
#include "transport_test_util.h"
#include "zev_video_sim.h"

namespace videostream {

using Clock = std::chrono::steady_clock;
using transport_test::Bytes;

constexpr uint32_t kSsrcStart = 0x0A0B0C0D;
constexpr uint32_t kUp = 0x0A0B0C0E;  // the up stream the test sets
constexpr uint32_t kFar = 0xFA000001;
inline const void *const kSessionTag = reinterpret_cast<void *>(uintptr_t{0x5E55});

// One datagram at a far-end socket: its bytes, its sender and when it came.
struct Datagram {
    Bytes data;
    std::string from;
    Clock::time_point at;
};

// Keeps every datagram of a socket, read on a thread of its own until the end.
class Collector {
public:
    explicit Collector(int fd) : fd_(fd), thread_([this] { Run(); }) {}
    ~Collector()
    {
        stop_ = true;
        thread_.join();
    }
    Collector(const Collector &) = delete;
    Collector &operator=(const Collector &) = delete;

    std::vector<Datagram> Got(size_t from = 0)
    {
        std::lock_guard<std::mutex> lock(mu_);
        return std::vector<Datagram>(got_.begin() + static_cast<long>(std::min(from, got_.size())),
                                     got_.end());
    }
    size_t Size()
    {
        std::lock_guard<std::mutex> lock(mu_);
        return got_.size();
    }

private:
    void Run()
    {
        while (!stop_) {
            sockaddr_in from{};
            std::string d = transport_test::RecvWithin(fd_, 20, &from);
            if (!d.empty()) {
                char text[INET_ADDRSTRLEN] = "";
                inet_ntop(AF_INET, &from.sin_addr, text, sizeof(text));
                std::lock_guard<std::mutex> lock(mu_);
                got_.push_back({Bytes(d.begin(), d.end()), text, Clock::now()});
            }
        }
    }
    int fd_;
    std::atomic<bool> stop_{false};
    std::mutex mu_;
    std::vector<Datagram> got_;
    std::thread thread_;
};

// The events of the stream's callbacks.
struct Event {
    uint32_t id;
    void *user;
    std::vector<uint8_t> data;
};

class Events {
public:
    static Events &Get()
    {
        static Events e;
        return e;
    }
    static int Callback(void *, uint32_t uiEvent, void *pUser, void *pData, uint32_t uiLength)
    {
        Event e{uiEvent, pUser, {}};
        if (pData != nullptr) {
            const auto *p = static_cast<const uint8_t *>(pData);
            e.data.assign(p, p + uiLength);
        }
        std::lock_guard<std::mutex> lock(Get().mu_);
        Get().events_.push_back(e);
        return 0;
    }
    std::vector<Event> Of(uint32_t id)
    {
        std::lock_guard<std::mutex> lock(mu_);
        std::vector<Event> found;
        for (const Event &e : events_) {
            if (e.id == id) {
                found.push_back(e);
            }
        }
        return found;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(mu_);
        events_.clear();
    }

private:
    std::mutex mu_;
    std::vector<Event> events_;
};

inline ZEV_VIDEO_SIM_WINDOW Window(void *hWindow)
{
    ZEV_VIDEO_SIM_WINDOW w{};
    EXPECT_EQ(ZevVideoSim_GetWindow(hWindow, &w, nullptr, 0), ZEV_V_OK);
    return w;
}

inline bool IsRtpOf(const Datagram &d, uint32_t ssrc)
{
    return d.data.size() > 12 && d.data[0] >> 6 == 2 && svtest::Get32(d.data, 8) == ssrc;
}

// Whether the text shows in the packet (a stand-in frame's "ZVF1" mark).
inline bool Contains(const Bytes &p, const char *text)
{
    const size_t n = strlen(text);
    return std::search(p.begin(), p.end(), text, text + n) != p.end();
}

// H.264 at 640x360, payload type 106 both ways (the video service tests' peer program sends
// and takes that type too).
inline void SetH264(CMediaVideoCodec *codec)
{
    codec->m_strCodecName = "H264";
    codec->m_uiPayloadType = 106;
    codec->m_usPtNum = 1;
    codec->m_ausPt[0] = 106;
    codec->m_ausPtCodecType[0] = 0;  // H.264
    codec->m_uiEncWidth = 640;
    codec->m_uiEncHeight = 360;
    codec->m_uiEncFrameRate = 15;
    codec->m_usKeyInterval = 30;
    codec->m_uiBandWidth = 1000;
}

// The service with video over the build's libraries, far-end sockets at 127.0.0.2 (an even port
// and the one above), windows of the stand-in, and a handle with the video pair reserved on
// 127.0.0.1 by the object under test. A test that also needs the audio service sets
// withAudio_ before SetUp.
class VideoStreamTest : public svctest::ServiceTest {
protected:
    void SetUp() override
    {
        ServiceTest::SetUp();
        Events::Get().Clear();
        ASSERT_EQ(Start(svctest::MakeInit(withAudio_ ? 1 : 0, 1)), 0u);
        ASSERT_NE(pfnMMVInit, nullptr);
        tasks_ = Tasks();
        farPort_ = transport_test::BoundUdpPair("127.0.0.2", 31000, &rtp_, &rtcp_);
        ASSERT_GE(rtcp_, 0);
        window_ = ZevVideoSim_CreateWindow(640, 360);
        window2_ = ZevVideoSim_CreateWindow(640, 360);
    }
    void TearDown() override
    {
        if (video_ != nullptr) {
            if (handle_ != nullptr) {
                (void)video_->CloseStream(&handle_);
                (void)video_->CloseVideoHandle(&handle_);
            }
            (void)video_->PostClose();
            video_->SetKeepAliveInterval(0);
        }
        ServiceTest::TearDown();
        ZevVideoSim_DestroyWindow(window_);
        ZevVideoSim_DestroyWindow(window2_);
        close(rtp_);
        close(rtcp_);
    }
    // A camera stream of the object, local preview in the first window, to the far end or, as a
    // preview, to its own address; waits until the video thread has opened it.
    void Open(CVideo *video, bool preview)
    {
        ASSERT_NO_FATAL_FAILURE(Reserve(video));
        if (preview) {
            ASSERT_NO_FATAL_FAILURE(OpenTo(params_.m_Trans.m_LocalAddr.m_strIp,
                                           params_.m_Trans.m_LocalAddr.m_usRtpPort, kSsrcStart));
        } else {
            ASSERT_NO_FATAL_FAILURE(OpenTo("127.0.0.2", farPort_, kSsrcStart));
        }
    }
    // The handle of the object with the video pair reserved on 127.0.0.1.
    void Reserve(CVideo *video)
    {
        video_ = video;
        CMediaTransAddr &local = params_.m_Trans.m_LocalAddr;
        local.m_strIp = "127.0.0.1";
        local.m_usPortRangeStart = transport_test::FreeEvenBlock(24000, 20);
        local.m_usPortRangeEnd = static_cast<uint16_t>(local.m_usPortRangeStart + 19);
        params_.m_uiStreamKind = video == svctest::Service()->GetVideoPtr() ? 0 : 1;
        ASSERT_EQ(video_->PreOpen(&params_), 0);
        ASSERT_EQ(video_->OpenVideoHandle(&handle_), 0);
    }
    // The reserved handle's camera stream to ip:port (its RTCP on the port above), sending from
    // the SSRC range that starts at ssrcStart.
    void OpenTo(const std::string &ip, uint16_t port, uint32_t ssrcStart)
    {
        params_.m_Device.m_uiFlag = MMV_DEVICE_CAMERA;
        SetH264(&params_.m_Encoder);
        SetH264(&params_.m_Decoder);
        CMediaTransAddr &remote = params_.m_Trans.m_RemoteAddr;
        remote = params_.m_Trans.m_LocalAddr;
        remote.m_strIp = ip;
        remote.m_usRtpPort = port;
        remote.m_usRtcpPort = static_cast<uint16_t>(port + 1);
        params_.m_Trans.m_uiMtu = 1200;
        params_.m_LocalRender.m_hRender = window_;
        params_.m_LocalRender.m_ShowRect = CMediaVideoRect(0, 0, 640, 360);
        params_.m_pfnCallBack = eventCallback_;
        params_.m_pUserData = eventUser_;
        params_.m_pfnSessionCallBack = &Events::Callback;
        params_.m_pSessionUserData = const_cast<void *>(kSessionTag);
        params_.m_uiSsrcSendStart = ssrcStart;
        params_.m_uiSsrcSendEnd = ssrcStart + 3;
        ASSERT_EQ(video_->OpenStream(&handle_, &params_), 0);
        ASSERT_EQ(ZevVideoSim_WaitWindowFrames(window_, 3, 10000), ZEV_V_OK);
    }
    // The threads of the process but the timer thread of the OS adapter, which the first timer
    // starts and which stays for the process.
    static size_t Tasks()
    {
        return svctest::TaskCount() - svctest::TasksNamed("NUV_TIMER_TASK").size();
    }
    // Closes the stream, gives the handle and the sockets back: every thread the stream
    // started is gone.
    void EndStream()
    {
        EXPECT_EQ(video_->CloseStream(&handle_), 0);
        EXPECT_EQ(video_->CloseVideoHandle(&handle_), 0);
        EXPECT_EQ(video_->PostClose(), 0u);
        EXPECT_TRUE(nuvtest::Eventually([this] { return Tasks() == tasks_; }))
            << Tasks() << " tasks, " << tasks_ << " before";
    }
    // Sends from the far RTCP socket to the stream's RTCP port.
    void SendRtcp(const Bytes &p)
    {
        sockaddr_in to = transport_test::Loopback(params_.m_Trans.m_LocalAddr.m_usRtcpPort);
        ASSERT_EQ(
            sendto(rtcp_, p.data(), p.size(), 0, reinterpret_cast<sockaddr *>(&to), sizeof(to)),
            static_cast<ssize_t>(p.size()));
    }

    bool withAudio_ = false;
    size_t tasks_ = 0;
    int rtp_ = -1;
    int rtcp_ = -1;
    uint16_t farPort_ = 0;
    void *window_ = nullptr;
    void *window2_ = nullptr;
    CVideo *video_ = nullptr;
    CMediaVideoParams params_;
    void *handle_ = nullptr;
    // The stream's event callback and its user value.
    MMV_PFN_CALLBACK eventCallback_ = &Events::Callback;
    void *eventUser_ = nullptr;
};

// One window of the stand-in watching the stream `ssrc` (640x360).
inline tagMEDIA_S_DOWN_STREAM_INFO Windows(void *window, uint32_t ssrc)
{
    tagMEDIA_S_DOWN_STREAM_INFO windows;
    memset(&windows, 0, sizeof(windows));
    windows.ulNum = 1;
    windows.astWnd[0].ulRender = reinterpret_cast<uintptr_t>(window);
    windows.astWnd[0].ulSsrc = ssrc;
    windows.astWnd[0].ulWidth = 640;
    windows.astWnd[0].ulHeight = 360;
    return windows;
}

}  // namespace videostream

#endif
