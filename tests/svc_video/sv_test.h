#ifndef SV_TEST_H_
#define SV_TEST_H_

// Shared pieces of the video service tests: the service started per test over the engine
// stand-in, the video log channels caught through a host function, a recorder of service events,
// and instances put on the service's list.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "mmv_capture.h"
#include "mmv_instance.h"
#include "mmv_service.h"
#include "transport_test_util.h"
#include "zev_video_sim.h"

namespace svtest {

// ---- Log lines of the media log channels ---------------------------------------------------

using LogLine = transport_test::HostLine;  // level 3 error, 4 warning, 6 info, 7 debug

// Catches every media log channel through a host function for the life of the object.
class VideoLogCapture : public transport_test::HostLogScope {
public:
    void Clear() { transport_test::TakeHostLines(); }
    std::vector<LogLine> Get() const
    {
        std::lock_guard<std::mutex> lock(transport_test::HostLock());
        return transport_test::HostLines();
    }
    size_t Count(const std::string &part) const
    {
        size_t n = 0;
        for (const LogLine &l : Get()) {
            n += l.text.find(part) != std::string::npos ? 1 : 0;
        }
        return n;
    }
    // Lines whose message is exactly `line`.
    size_t CountLine(const std::string &line) const
    {
        size_t n = 0;
        const std::string tail = "]" + line;
        for (const LogLine &l : Get()) {
            n += l.text.size() >= tail.size() &&
                         l.text.compare(l.text.size() - tail.size(), tail.size(), tail) == 0
                     ? 1
                     : 0;
        }
        return n;
    }
    std::string Dump() const
    {
        std::string all;
        for (const LogLine &l : Get()) {
            all += "\n  [" + std::to_string(l.level) + "] " + l.text;
        }
        return all;
    }
};

// ---- Events raised through MMV_PFN_CALLBACK -------------------------------------------------

struct Event {
    void *hMmv;
    uint32_t uiEvent;
    void *pUserData;
    std::vector<uint8_t> data;
    uint32_t uiLength;
    std::thread::id thread;
};

// One recorder serves as the callback of every registration of a test; the user value tells
// the registrations apart.
class EventLog {
public:
    static EventLog &Get()
    {
        static EventLog log;
        return log;
    }
    static int Callback(void *hMmv, uint32_t uiEvent, void *pUserData, void *pData,
                        uint32_t uiLength)
    {
        Event ev{hMmv, uiEvent, pUserData, {}, uiLength, std::this_thread::get_id()};
        if (pData != nullptr) {
            const auto *p = static_cast<const uint8_t *>(pData);
            ev.data.assign(p, p + uiLength);
        }
        EventLog &log = Get();
        std::lock_guard<std::mutex> lock(log.mu_);
        log.events_.push_back(std::move(ev));
        log.cv_.notify_all();
        return 0;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(mu_);
        events_.clear();
    }
    std::vector<Event> All()
    {
        std::lock_guard<std::mutex> lock(mu_);
        return events_;
    }
    std::vector<Event> Of(uint32_t uiEvent)
    {
        std::vector<Event> found;
        for (const Event &e : All()) {
            if (e.uiEvent == uiEvent) {
                found.push_back(e);
            }
        }
        return found;
    }
    // Waits, at most 5 s, until n events have been recorded.
    bool WaitCount(size_t n)
    {
        std::unique_lock<std::mutex> lock(mu_);
        return cv_.wait_for(lock, std::chrono::seconds(5), [&] { return events_.size() >= n; });
    }

private:
    std::mutex mu_;
    std::condition_variable cv_;
    std::vector<Event> events_;
};

inline uint32_t Word(const Event &e, size_t k)
{
    uint32_t v = 0;
    if (e.data.size() >= (k + 1) * 4) {
        memcpy(&v, e.data.data() + k * 4, 4);
    }
    return v;
}

// ---- The service over the engine stand-in ---------------------------------------------------

// Starts the service with an empty log path; the test may start it again after an exit.
class ServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EventLog::Get().Clear();
        ASSERT_EQ(Start(), 0u);
    }
    void TearDown() override
    {
        // The global callback outlives a stop: the next test starts without this one's.
        MMVSetCallback(nullptr, nullptr);
        EXPECT_EQ(MMVExit(), 0u);
        ZevVideoSim_SetCameras(nullptr);
        ZevVideoSim_SetCodecList(nullptr, 0);
        MmvErrRingDeliver(nullptr, nullptr, nullptr, false);
    }
    uint32_t Start(const char *pcPath = "")
    {
        memset(path_, 0, sizeof(path_));
        snprintf(path_, sizeof(path_), "%s", pcPath);
        tagMMVINITPARAMS params{};
        params.pszLogPath = path_;
        return MMVInit(&params);
    }

    char path_[300];
};

// ---- Instances on the service's list ----------------------------------------------------------

// A zero-filled instance as a channel open makes it, listed for the life of the object.
class ListedInstance {
public:
    ListedInstance()
    {
        p_ = static_cast<tagMMVINSTANCE *>(
            OSAK_MemMallocS(sizeof(tagMMVINSTANCE), 0, __LINE__, __FILE__));
        EXPECT_NE(p_, nullptr);
        if (p_ != nullptr) {
            p_->uiMtu = MMV_MTU_DEFAULT;
            MmvDownStreamLockInit(p_);
            EXPECT_EQ(MmvListAppend(p_), 0u);
        }
    }
    ~ListedInstance()
    {
        if (p_ != nullptr) {
            MmvListUnlink(p_);
            MmvDownStreamLockDestroy(p_);
            OSAK_MemFreeD(p_, __LINE__, __FILE__);
        }
    }
    ListedInstance(const ListedInstance &) = delete;
    ListedInstance &operator=(const ListedInstance &) = delete;

    tagMMVINSTANCE *operator->() const { return p_; }
    tagMMVINSTANCE *Get() const { return p_; }
    uint64_t User() const { return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p_)); }

private:
    tagMMVINSTANCE *p_;
};

// ---- What the engine stand-in holds -------------------------------------------------------------

// The instance's local window: a 640x480 stand-in window, with the event log as its callback.
inline void UseLocalWindow(tagMMVINSTANCE *pstMmv, void *hWindow)
{
    pstMmv->hLclWindow = hWindow;
    pstMmv->stLclShowRect = {0, 0, 640, 480};
    pstMmv->pfnCallBack = EventLog::Callback;
}

// What a stand-in window shows now (its render, source and last picture).
inline ZEV_VIDEO_SIM_WINDOW Window(void *hWindow)
{
    ZEV_VIDEO_SIM_WINDOW w{};
    EXPECT_EQ(ZevVideoSim_GetWindow(hWindow, &w, nullptr, 0), ZEV_V_OK);
    return w;
}

inline ZEV_VIDEO_SIM_CAPTURE CaptureState(ZEV_V_HANDLE hCapture)
{
    ZEV_VIDEO_SIM_CAPTURE c{};
    EXPECT_EQ(ZevVideoSim_GetCapture(hCapture, &c), ZEV_V_OK);
    return c;
}

// An up-stream table entry: that resolution type, SSRC and size, `items` config rows alike.
inline tagMMVSVCSTREAMENTRY UpEntry(uint32_t type, uint32_t ssrc, uint16_t w, uint16_t h,
                                    uint16_t fps = 15, uint32_t items = 1)
{
    tagMMVSVCSTREAMENTRY e{};
    e.enResolutionType = type;
    e.uiSsrc = ssrc;
    e.usWidth = w;
    e.usHeight = h;
    e.usBandWidth = static_cast<uint16_t>(w);  // kbit/s, any value
    e.usFrameRate = fps;
    e.uiCfgNum = items;
    for (uint32_t k = 0; k < items; k++) {
        e.astCfg[k] = {h, w, 5, fps, static_cast<uint16_t>(w), static_cast<uint16_t>(w / 4)};
    }
    return e;
}

// An up-stream table of these entries over the SSRC range 0x100..0x1FF.
inline tagMMVSVCRESOLUTIONTABLE UpTable(const std::vector<tagMMVSVCSTREAMENTRY> &entries,
                                        uint32_t noKeepAlive = 0)
{
    tagMMVSVCRESOLUTIONTABLE t{};
    t.uiSsrcStart = 0x100;
    t.uiSsrcEnd = 0x1FF;
    t.uiNum = static_cast<uint32_t>(entries.size());
    for (size_t i = 0; i < entries.size(); i++) {
        t.astStream[i] = entries[i];
    }
    t.bNoKeepAlive = noKeepAlive;
    return t;
}

// Host SRTP settings: AES-128 counter mode with 80-bit HMAC-SHA1 tags, keyed by the 30 bytes
// of master key and salt at pucKey.
inline tagMMVSRTPPARAMS HostSrtpParams(const uint8_t *pucKey)
{
    tagMMVSRTPPARAMS p{};
    p.uiCipherType = 1;
    p.uiKeyLen = 30;
    p.uiAuthType = 3;
    p.uiAuthKeyLen = 20;
    p.uiAuthTagLen = 10;
    memcpy(p.aucKey, pucKey, 30);
    return p;
}

inline uint32_t EngineObjects()
{
    ZEV_VIDEO_SIM_ENGINE e{};
    ZevVideoSim_GetEngine(&e);
    return e.uiObjects;
}

// The process's video pair on 127.0.0.1 (pre-opened) and the far end's RTP and RTCP sockets on
// 127.0.0.2, an even port and the one above. Post-closes the pair at the end.
class FarEnd {
public:
    FarEnd()
    {
        port_ = transport_test::BoundUdpPair("127.0.0.2", 31000, &rtp_, &rtcp_);
        EXPECT_GE(rtcp_, 0);
        tagMMVPREOPENPARAMS pre{};
        snprintf(pre.acLocalIp, sizeof(pre.acLocalIp), "127.0.0.1");
        // Test programs running side by side find the same free block: one whose ports were
        // taken meanwhile gives way to the next, a few times at most.
        uint32_t rc = 1;
        for (uint16_t from = 24000; rc == 1 && from != 0 && from < 24000 + 16 * 40; from += 40) {
            pre.usPort = transport_test::FreeEvenBlock(from, 20);
            pre.uiPortRange = 20;
            rc = MMVPreOpen(&pre);
        }
        EXPECT_EQ(rc, 0u);
        localPort_ = pre.usPort;
    }
    ~FarEnd()
    {
        MMVPostClose();
        close(rtp_);
        close(rtcp_);
    }
    FarEnd(const FarEnd &) = delete;
    FarEnd &operator=(const FarEnd &) = delete;

    int Rtp() const { return rtp_; }
    int Rtcp() const { return rtcp_; }
    uint16_t Port() const { return port_; }
    uint16_t LocalPort() const { return localPort_; }
    // One datagram of a far-end socket within 2 s, or nothing.
    static std::vector<uint8_t> Recv(int fd)
    {
        std::string got = transport_test::RecvWithin(fd, 2000);
        return std::vector<uint8_t>(got.begin(), got.end());
    }

private:
    int rtp_ = -1;
    int rtcp_ = -1;
    uint16_t port_ = 0;
    uint16_t localPort_ = 0;
};

// A camera stream from the far end's pre-opened pair to it, preview in the window: 640x360 at
// 15 fps, H.264 both ways, keep-alive every 5 s, the SSRC range 0x0A0B0C0D..0x0A0B0C10.
inline tagMMVOPENPARAMS CameraStreamParams(const FarEnd &far, void *window,
                                           const char *pcRemoteIp = "127.0.0.2")
{
    tagMMVOPENPARAMS p{};
    p.stDevice.uiFlag = MMV_DEVICE_CAMERA;
    snprintf(p.stEncoder.acCodecName, sizeof(p.stEncoder.acCodecName), "H264");
    p.stEncoder.uiEncWidth = 640;
    p.stEncoder.uiEncHeight = 360;
    p.stEncoder.uiEncFrameRate = 15;
    p.stEncoder.usKeyInterval = 30;
    snprintf(p.stDecoder.acCodecName, sizeof(p.stDecoder.acCodecName), "H264");
    p.stDecoder.uiBitRate = 1000;
    snprintf(p.stTrans.acLocalIp, sizeof(p.stTrans.acLocalIp), "127.0.0.1");
    snprintf(p.stTrans.acRemoteIp, sizeof(p.stTrans.acRemoteIp), "%s", pcRemoteIp);
    p.stTrans.usLocalPort = far.LocalPort();
    p.stTrans.usRemotePort = far.Port();
    p.stTrans.uiMtu = 1200;
    p.stLocalRender.hRender = window;
    p.pfnCallBack = EventLog::Callback;
    p.uiKeepAliveInterval = 5;
    p.uiSsrcSendStart = 0x0A0B0C0D;
    p.uiSsrcSendEnd = 0x0A0B0C10;
    return p;
}

// Gives the instance camera 0 as its device, as a stream open does.
inline void UseCamera(tagMMVINSTANCE *pstMmv)
{
    tagMMVDEVICE camera{};
    camera.uiFlag = MMV_DEVICE_CAMERA;
    VideoOpenDevice(pstMmv, &camera);
}

// ---- A capture brought up through the service's own steps ------------------------------------

// Opens and starts the instance's capture as a stream open does (wanted bits first, then the
// step) and takes both down again at the end.
class CaptureRig {
public:
    explicit CaptureRig(tagMMVINSTANCE *pstMmv) : p_(pstMmv) {}
    ~CaptureRig() { Down(); }
    // Stops and closes the capture; again does nothing.
    void Down()
    {
        p_->ulStartSwitch &= ~MMV_SWITCH_CAPTURE;
        StopCapture(p_);
        p_->ulOpenSwitch &= ~MMV_SWITCH_CAPTURE;
        CloseCapture(p_);
    }
    CaptureRig(const CaptureRig &) = delete;
    CaptureRig &operator=(const CaptureRig &) = delete;

    uint32_t Open()
    {
        p_->ulOpenSwitch |= MMV_SWITCH_CAPTURE;
        return OpenCapture(p_);
    }
    uint32_t Start()
    {
        p_->ulStartSwitch |= MMV_SWITCH_CAPTURE;
        return StartCapture(p_);
    }
    // Pictures the engine capture has taken from the feeder.
    uint32_t Inputs() const { return CaptureState(p_->hCapture).uiInputs; }

private:
    tagMMVINSTANCE *p_;
};

}  // namespace svtest

#endif
