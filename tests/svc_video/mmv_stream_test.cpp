// Channel and stream open and close over the engine stand-in and real sockets: local 127.0.0.1,
// remote 127.0.0.2 (a far end on the stream's own address and port makes a preview). The stream's
// threads are seen by name in /proc/self/task.

#include <dirent.h>
#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <map>
#include <memory>

#include "mmv_stream.h"
#include "rtc_media_socket.h"
#include "sv_far.h"
#include "sv_rtcp_compounds.h"
#include "sv_test.h"

namespace {

std::atomic<bool> g_failListNode{false};
std::atomic<uint32_t> g_channelAllocs{0};  // allocations of the channel open and the list

}  // namespace

// A failing allocation of the instance list's node on demand; every other allocation goes to
// the OS adapter (the service's objects are linked into this program, so their calls come here).
extern "C" void *OSAK_MemMallocD(uint32_t uiSize, uint32_t uiLine, const char *pcFile)
{
    using Fn = void *(*)(uint32_t, uint32_t, const char *);
    static Fn real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "OSAK_MemMallocD"));
    const bool list = pcFile != nullptr && strstr(pcFile, "mmv_list") != nullptr;
    if (list || (pcFile != nullptr && strstr(pcFile, "mmv_open") != nullptr)) {
        g_channelAllocs++;
    }
    if (list && g_failListNode.exchange(false)) {
        return nullptr;
    }
    return real(uiSize, uiLine, pcFile);
}

namespace {

// While set, the statistics thread ("VideoInspectThr" as the kernel keeps it) waits in its sleeps
// until it is cleared again (at most 5 s), so a test can change a running stream before the
// thread's first cycle. The flag is relaxed: it orders nothing between the threads, and
// ThreadSanitizer sees only the service's own synchronisation.
std::atomic<bool> g_holdInspectCycle{false};

// While set, the statistics thread's sleeps take no time: a cycle comes every 100 passes of its
// loop rather than once a second, so a short test meets many cycles; the passes are counted.
// Both are relaxed, like the hold's flag.
std::atomic<bool> g_quickInspectCycle{false};
std::atomic<uint32_t> g_quickInspectPasses{0};

// Holds the statistics thread from its making until Release() or its end.
class InspectCycleHold {
public:
    InspectCycleHold() { g_holdInspectCycle.store(true, std::memory_order_relaxed); }
    ~InspectCycleHold() { Release(); }
    InspectCycleHold(const InspectCycleHold &) = delete;
    InspectCycleHold &operator=(const InspectCycleHold &) = delete;
    void Release() { g_holdInspectCycle.store(false, std::memory_order_relaxed); }
};

}  // namespace

extern "C" int OSAK_SleepMs(int iMilliseconds)
{
    using Fn = int (*)(int);
    static Fn real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "OSAK_SleepMs"));
    const bool hold = g_holdInspectCycle.load(std::memory_order_relaxed);
    if (hold || g_quickInspectCycle.load(std::memory_order_relaxed)) {
        char name[16] = "";
        pthread_getname_np(pthread_self(), name, sizeof(name));
        if (strcmp(name, "VideoInspectThr") != 0) {
            return real(iMilliseconds);
        }
        if (!hold) {
            g_quickInspectPasses.fetch_add(1, std::memory_order_relaxed);
            return real(0);
        }
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (g_holdInspectCycle.load(std::memory_order_relaxed) &&
               std::chrono::steady_clock::now() < end) {
            real(1);
        }
    }
    return real(iMilliseconds);
}

namespace {

using svtest::EventLog;
using svtest::FarEnd;
using svtest::ServiceTest;

// Thread names as the kernel keeps them (15 characters).
const char kRecvName[] = "VideoDecoderRec";
const char kNetName[] = "VideoInspectThr";
const char kRtcpName[] = "SvcRtcpSendThre";
const char kKeepAliveName[] = "mmvEmptySendThr";

// How many threads of this process bear each name.
std::map<std::string, int> ThreadNames()
{
    std::map<std::string, int> names;
    DIR *dir = opendir("/proc/self/task");
    if (dir == nullptr) {
        return names;
    }
    while (dirent *e = readdir(dir)) {
        if (e->d_name[0] == '.') {
            continue;
        }
        std::ifstream comm(std::string("/proc/self/task/") + e->d_name + "/comm");
        std::string name;
        if (std::getline(comm, name)) {
            names[name]++;
        }
    }
    closedir(dir);
    return names;
}

// The stream threads running now: receive, statistics, RTCP send, keep-alive.
std::vector<int> StreamThreads()
{
    std::map<std::string, int> n = ThreadNames();
    return {n[kRecvName], n[kNetName], n[kRtcpName], n[kKeepAliveName]};
}

// Waits (bounded) until the running stream threads are as expected: a thread names itself once
// it runs, which may be after the open returned, and a joined thread may stay listed for a moment
// after the join returned (the kernel releases it after waking the joiner).
::testing::AssertionResult ThreadsBecome(const std::vector<int> &want)
{
    if (nuvtest::Eventually([&] { return StreamThreads() == want; })) {
        return ::testing::AssertionSuccess();
    }
    std::vector<int> got = StreamThreads();
    return ::testing::AssertionFailure()
           << "threads " << got[0] << " " << got[1] << " " << got[2] << " " << got[3];
}

class MmvStreamTest : public ServiceTest {
protected:
    void SetUp() override
    {
        ServiceTest::SetUp();
        far_ = std::make_unique<FarEnd>();
        window_ = ZevVideoSim_CreateWindow(640, 360);
    }
    void TearDown() override
    {
        far_.reset();
        ZevVideoSim_DestroyWindow(window_);
        MMVSetDotdataCollectDuration(0);
        ServiceTest::TearDown();
    }

    // A camera stream to the far end, preview in the window; or a preview alone, whose far end
    // is the stream's own address and port.
    tagMMVOPENPARAMS Params(bool bPreview = false)
    {
        tagMMVOPENPARAMS p =
            svtest::CameraStreamParams(*far_, window_, bPreview ? "127.0.0.1" : "127.0.0.2");
        if (bPreview) {
            p.stTrans.usRemotePort = p.stTrans.usLocalPort;
        }
        p.pUserData = this;
        return p;
    }
    void *OpenChannel()
    {
        void *h = nullptr;
        EXPECT_EQ(MMVOpenChannel(&h), 0u);
        return h;
    }

    std::unique_ptr<FarEnd> far_;
    void *window_ = nullptr;
};

TEST_F(MmvStreamTest, OpenCloseCyclesLeaveNoThreadOrEngineObject)
{
    for (int cycle = 0; cycle < 50; cycle++) {
        SCOPED_TRACE(cycle);
        void *h = OpenChannel();
        tagMMVOPENPARAMS p = Params();
        ASSERT_EQ(MMVOpenStream(h, &p), 0u);
        EXPECT_TRUE(ThreadsBecome({1, 1, 1, 1}));
        // A camera stream writes its encoder sizes back.
        EXPECT_EQ(p.stEncoder.uiEncWidth, 1280u);
        EXPECT_EQ(p.stEncoder.uiFrameHeight, 720u);
        EXPECT_EQ(p.stEncoder.ucPacketMode, 1u);
        EXPECT_EQ(MMVCloseStream(h), 0u);
        EXPECT_TRUE(ThreadsBecome({0, 0, 0, 0}));
        EXPECT_EQ(svtest::EngineObjects(), 0u);
        EXPECT_EQ(MMVCloseChannel(h), 0u);
    }
}

TEST_F(MmvStreamTest, SecondOpenStartsNothingAndSecondCloseFindsNothing)
{
    void *h = OpenChannel();
    auto *mmv = static_cast<tagMMVINSTANCE *>(h);
    tagMMVOPENPARAMS p = Params();
    ASSERT_EQ(MMVOpenStream(h, &p), 0u);
    pthread_t threads[] = {mmv->hRecvThread, mmv->hNetThread, mmv->hSvcRtcpSendThread,
                           mmv->hEmptySendThread};
    ASSERT_EQ(MMVOpenStream(h, &p), 0u);
    EXPECT_TRUE(ThreadsBecome({1, 1, 1, 1}));
    pthread_t again[] = {mmv->hRecvThread, mmv->hNetThread, mmv->hSvcRtcpSendThread,
                         mmv->hEmptySendThread};
    EXPECT_EQ(memcmp(threads, again, sizeof(threads)), 0);
    // The same handle opened again is the same channel, and nothing is allocated for it.
    void *same = h;
    uint32_t allocs = g_channelAllocs.load();
    EXPECT_EQ(MMVOpenChannel(&same), 0u);
    EXPECT_EQ(same, h);
    EXPECT_EQ(g_channelAllocs.load(), allocs);
    EXPECT_EQ(MMVCloseStream(h), 0u);
    EXPECT_EQ(MMVCloseStream(h), 0u);
    EXPECT_TRUE(ThreadsBecome({0, 0, 0, 0}));
    EXPECT_EQ(MMVCloseChannel(h), 0u);
}

TEST_F(MmvStreamTest, StreamSendsKeepAliveToTheFarEnd)
{
    void *h = OpenChannel();
    tagMMVOPENPARAMS p = Params();
    ASSERT_EQ(MMVOpenStream(h, &p), 0u);
    std::vector<uint8_t> got = FarEnd::Recv(far_->Rtp());
    EXPECT_EQ(got, (std::vector<uint8_t>{0x80, 0x78, 0, 0, 0, 0, 0, 0, 0x0A, 0x0B, 0x0C, 0x0D}));
    EXPECT_EQ(MMVCloseChannel(h), 0u);
    EXPECT_TRUE(ThreadsBecome({0, 0, 0, 0}));
}

// An up-stream table without entries that the command queue handles after the stream close (one
// the host posted just before the close is handled after it) starts no keep-alive sender; the
// next open starts it again.
TEST_F(MmvStreamTest, UpStreamTableHandledAfterTheCloseStartsNoKeepAlive)
{
    void *h = OpenChannel();
    auto *mmv = static_cast<tagMMVINSTANCE *>(h);
    tagMMVOPENPARAMS p = Params();
    ASSERT_EQ(MMVOpenStream(h, &p), 0u);
    ASSERT_TRUE(ThreadsBecome({1, 1, 1, 1}));
    ASSERT_EQ(MMVCloseStream(h), 0u);
    ASSERT_TRUE(ThreadsBecome({0, 0, 0, 0}));
    svtest::VideoLogCapture logs;
    tagMMVSVCRESOLUTIONTABLE empty = svtest::UpTable({});
    empty.uiSsrcStart = 0x7E57;
    ASSERT_EQ(MMVUpdateSvcUpStream(h, &empty), 0u);
    ASSERT_TRUE(nuvtest::Eventually([&] { return logs.Count("SSRC Range[32343,") == 1; }))
        << logs.Dump();
    {
        // The worker handles the table under this lock: once it is ours, the table is done.
        MmvLockHeld held(g_hSvcHanderLock);
        EXPECT_EQ(mmv->hEmptySendThread, 0u);
    }
    EXPECT_TRUE(ThreadsBecome({0, 0, 0, 0}));

    ASSERT_EQ(MMVOpenStream(h, &p), 0u);
    EXPECT_TRUE(ThreadsBecome({1, 1, 1, 1}));
    EXPECT_EQ(MMVCloseChannel(h), 0u);
}

TEST_F(MmvStreamTest, PreviewHasOnlyRtcpAndKeepAliveThreads)
{
    void *h = OpenChannel();
    // A stream first gives the channel its callback and keep-alive interval; its close keeps them.
    tagMMVOPENPARAMS stream = Params();
    ASSERT_EQ(MMVOpenStream(h, &stream), 0u);
    ASSERT_EQ(MMVCloseStream(h), 0u);
    // A fresh video pair, which knows no remote address yet.
    far_.reset();
    far_ = std::make_unique<FarEnd>();
    EventLog::Get().Clear();
    tagMMVOPENPARAMS preview = Params(true);
    ASSERT_EQ(MMVOpenStream(h, &preview), 0u);
    auto *mmv = static_cast<tagMMVINSTANCE *>(h);
    EXPECT_EQ(mmv->bPreview, 1u);
    EXPECT_TRUE(ThreadsBecome({0, 0, 1, 1}));
    EXPECT_EQ(g_rtcVideoSocket.stRemoteRtp.sin_port, 0);
    EXPECT_EQ(g_rtcVideoSocket.stRemoteRtp.sin_addr.s_addr, 0u);
    std::vector<svtest::Event> refresh = EventLog::Get().Of(MMV_NEED_REFRESH_CAMERA_VIEW_PREVIEW);
    ASSERT_EQ(refresh.size(), 1u);
    EXPECT_EQ(refresh[0].hMmv, h);
    EXPECT_TRUE(EventLog::Get().Of(MMV_NEED_REFRESH_CAMERA_VIEW).empty());
    EXPECT_EQ(MMVCloseStream(h), 0u);
    EXPECT_TRUE(ThreadsBecome({0, 0, 0, 0}));
    EXPECT_EQ(MMVCloseChannel(h), 0u);
}

TEST_F(MmvStreamTest, ZentaAuxStreamHasNoReceiveThread)
{
    void *h = OpenChannel();
    tagMMVOPENPARAMS p = Params();
    p.stDevice.uiFlag = MMV_DEVICE_DATA;
    p.stDevice.uiDataParam = 1;
    ASSERT_EQ(MMVOpenStream(h, &p), 0u);
    EXPECT_EQ(static_cast<tagMMVINSTANCE *>(h)->enCaptureType, MMV_CAPTURE_ZENTA_AUX);
    EXPECT_TRUE(ThreadsBecome({0, 1, 1, 1}));
    EXPECT_EQ(MMVCloseChannel(h), 0u);
    EXPECT_TRUE(ThreadsBecome({0, 0, 0, 0}));
}

TEST_F(MmvStreamTest, EncoderSettingsOfTheOpen)
{
    struct Row {
        const char *codec;
        int32_t type;
        uint16_t keyInterval;
        uint32_t storedKeyInterval;
    };
    const Row rows[] = {
        {"H263", MMV_CODEC_H263, 0, 0xFFFFFFFFu},
        {"H264", MMV_CODEC_H264, 30, 30},
        {"H265", MMV_CODEC_H265, 1, 1},
        {"VP8", MMV_CODEC_UNKNOWN, 0xFFFF, 0xFFFF},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.codec);
        void *h = OpenChannel();
        tagMMVOPENPARAMS p = Params();
        snprintf(p.stEncoder.acCodecName, sizeof(p.stEncoder.acCodecName), "%s", r.codec);
        p.stEncoder.usKeyInterval = r.keyInterval;
        p.stEncoder.usProfile = 100;
        p.stEncoder.uiExt7 = 250;
        p.uiRtpHdrExtId = 3;
        ASSERT_EQ(MMVOpenStream(h, &p), 0u);
        auto *mmv = static_cast<tagMMVINSTANCE *>(h);
        EXPECT_EQ(mmv->enEncCodecType, r.type);
        EXPECT_EQ(mmv->uiKeyInterval, r.storedKeyInterval);
        EXPECT_EQ(mmv->uiEncWidth, 1280u);
        EXPECT_EQ(mmv->uiEncHeight, 720u);
        EXPECT_EQ(mmv->uiProfile, 100u);
        EXPECT_EQ(mmv->uiFirRespInterval, 250u);
        EXPECT_EQ(mmv->uiLineBandwidth, 1000u);  // the decoder's rate replaces the encoder's
        EXPECT_EQ(mmv->uiRtpHdrExtId, 3u);
        EXPECT_STREQ(mmv->acRemoteIp, "127.0.0.2");
        EXPECT_EQ(mmv->ulOpenSwitch, 0xFFFFFFFFu);
        EXPECT_EQ(mmv->bPreview, 0u);
        EXPECT_EQ(MMVCloseChannel(h), 0u);
    }
}

TEST_F(MmvStreamTest, BandwidthEstimationRecord)
{
    struct Row {
        uint32_t device;  // MMV_DEVICE_*
        uint32_t line;
        uint32_t switch1, switch2;
        bool called;
        ZEV_V_BWE_PARAMS want;
    };
    const Row rows[] = {
        {MMV_DEVICE_CAMERA, 40, 0, 0, true, {0, 64, 64, 64, 0}},
        {MMV_DEVICE_CAMERA, 100, 1, 0, true, {1, 64, 64, 64, 0}},
        {MMV_DEVICE_CAMERA, 128, 0, 1, true, {1, 64, 64, 64, 0}},
        {MMV_DEVICE_CAMERA, 1000, 2, 2, true, {0, 936, 64, 936, 0}},
        {MMV_DEVICE_PICTURE, 1000, 0, 1, true, {1, 936, 64, 936, 0}},
        {MMV_DEVICE_CAMERA, 0, 1, 1, false, {}},
        {MMV_DEVICE_DATA, 1000, 1, 1, false, {}},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(testing::Message() << r.device << " " << r.line);
        ZEV_VIDEO_SIM_ENGINE before{};
        ZevVideoSim_GetEngine(&before);
        void *h = OpenChannel();
        tagMMVOPENPARAMS p = Params();
        p.stDevice.uiFlag = r.device;
        snprintf(p.stDevice.acFileInName, sizeof(p.stDevice.acFileInName), "missing.bmp");
        p.stDecoder.uiBitRate = r.line;
        p.uiBweSwitch1 = r.switch1;
        p.uiBweSwitch2 = r.switch2;
        ASSERT_EQ(MMVOpenStream(h, &p), 0u);
        ZEV_VIDEO_SIM_ENGINE after{};
        ZevVideoSim_GetEngine(&after);
        EXPECT_EQ(after.uiBweCalls - before.uiBweCalls, r.called ? 1u : 0u);
        if (r.called) {
            EXPECT_EQ(memcmp(&after.stBwe, &r.want, sizeof(r.want)), 0)
                << after.stBwe.uiMode << " " << after.stBwe.uiBitRate << " "
                << after.stBwe.uiMinBitRate << " " << after.stBwe.uiMaxBitRate;
        }
        EXPECT_EQ(MMVCloseChannel(h), 0u);
    }
}

TEST_F(MmvStreamTest, OpenChannelResults)
{
    EXPECT_EQ(MMVOpenChannel(nullptr), 4u);
    // A node that cannot be allocated: no channel, and the handle variable holds none.
    void *h = reinterpret_cast<void *>(0x1);
    g_failListNode.store(true);
    EXPECT_EQ(MMVOpenChannel(&h), 1u);
    EXPECT_EQ(h, nullptr);
    EXPECT_EQ(MMVOpenChannel(&h), 0u);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(CheckInstance(h), 1u);
    auto *mmv = static_cast<tagMMVINSTANCE *>(h);
    EXPECT_EQ(mmv->uiMtu, 1500u);
    EXPECT_EQ(mmv->enCaptureType, 0u);
    tagMMVOPENPARAMS p = Params();
    int unlisted = 0;
    EXPECT_EQ(MMVOpenStream(nullptr, &p), 4u);
    EXPECT_EQ(MMVOpenStream(h, nullptr), 4u);
    EXPECT_EQ(MMVOpenStream(&unlisted, &p), 1u);
    EXPECT_EQ(MMVCloseStream(nullptr), 3u);
    EXPECT_EQ(MMVCloseStream(&unlisted), 1u);
    EXPECT_EQ(MMVCloseChannel(nullptr), 3u);
    EXPECT_EQ(MMVCloseChannel(&unlisted), 1u);
    EXPECT_EQ(MMVCloseChannel(h), 0u);
    EXPECT_EQ(MMVCloseChannel(h), 1u);
    ASSERT_EQ(MMVExit(), 0u);
    void *none = nullptr;
    EXPECT_EQ(MMVOpenChannel(&none), 2u);
    EXPECT_EQ(MMVOpenStream(&unlisted, &p), 2u);
    EXPECT_EQ(MMVCloseStream(&unlisted), 2u);
    ASSERT_EQ(Start(), 0u);
}

// Stores n engine-error texts, each too long to share a ring slot with another.
void StoreEngineErrors(int n)
{
    for (int i = 0; i < n; i++) {
        std::string format = "text" + std::to_string(i) + ":" + std::string(1200, 'x') + "%d";
        MMVCallZevInterfaceError(MEDIA_LOG_VIDEO, format.c_str(), -1, "test", i);
    }
}

TEST_F(MmvStreamTest, CloseDeliversTheEngineErrorTexts)
{
    struct Row {
        int texts;
        bool callback;
        uint32_t duration;
        size_t events;
    };
    const Row rows[] = {
        {0, true, 5, 0}, {1, true, 5, 1}, {3, true, 5, 3}, {3, true, 0, 0}, {3, false, 5, 0},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(testing::Message() << r.texts << " " << r.callback << " " << r.duration);
        void *h = OpenChannel();
        tagMMVOPENPARAMS p = Params();
        if (!r.callback) {
            p.pfnCallBack = nullptr;
        }
        ASSERT_EQ(MMVOpenStream(h, &p), 0u);
        MMVSetDotdataCollectDuration(r.duration);
        MmvErrRingDeliver(nullptr, nullptr, nullptr, false);
        StoreEngineErrors(r.texts);
        EventLog::Get().Clear();
        ASSERT_EQ(MMVCloseStream(h), 0u);
        std::vector<svtest::Event> events = EventLog::Get().Of(MMV_CALL_ZEV_INTERFACE_ERR_NOTIFY);
        ASSERT_EQ(events.size(), r.events);
        for (size_t i = 0; i < events.size(); i++) {
            EXPECT_EQ(events[i].hMmv, h);
            EXPECT_EQ(events[i].uiLength, 2052u);
            EXPECT_EQ(svtest::Word(events[i], 0), 0u);
            std::string text(reinterpret_cast<const char *>(events[i].data.data()) + 4);
            EXPECT_NE(text.find("text" + std::to_string(i) + ":"), std::string::npos) << i;
        }
        // In every case the ring is empty afterwards, its first-failure flag cleared.
        char slots[MMV_ERR_RING_SLOTS][MMV_ERR_SLOT_SIZE];
        uint32_t index = 9;
        uint32_t notified = 9;
        MmvErrRingRead(slots, &index, &notified);
        EXPECT_EQ(index, 0u);
        EXPECT_EQ(notified, 0u);
        for (auto &slot : slots) {
            EXPECT_EQ(slot[0], '\0');
        }
        EXPECT_EQ(MMVCloseChannel(h), 0u);
    }
}

std::atomic<uint32_t> g_inspectCycles{0};

// Counts the statistics cycles (event 34) and takes no lock, so that it adds no ordering between
// the statistics thread and the test.
int CountInspectCycles(void *, uint32_t uiEvent, void *, void *, uint32_t)
{
    if (uiEvent == MMV_SVC_RT_PARAM) {
        g_inspectCycles.fetch_add(1, std::memory_order_relaxed);
    }
    return 0;
}

// The capture stopped or deleted while the stream's statistics thread runs, the thread held
// before its first cycle: the cycle that gathers the dot-data afterwards sees the capture no
// longer started, through the service's own locking (ThreadSanitizer reports the capture state
// and handle otherwise), and asks the engine nothing about it.
TEST_F(MmvStreamTest, StatisticsCycleAfterTheCaptureStopsOrGoesLeavesItAlone)
{
    struct Row {
        const char *pcWhat;
        bool (*pfnAct)(tagMMVINSTANCE *pstMmv);
    };
    const Row rows[] = {
        {"the close's first steps: no longer wanted started, then stopped",
         [](tagMMVINSTANCE *pstMmv) {
             pstMmv->ulStartSwitch &= ~MMV_SWITCH_CAPTURE;
             return StopCapture(pstMmv) == 1u;
         }},
        {"a preview open of the running channel finds no camera capability and deletes it",
         [](tagMMVINSTANCE *pstMmv) {
             ZevVideoSim_FailNext("ZEV_V_Engine_GetCapabilityCount", ZEV_V_ERR_STATE);
             return OpenCapture(pstMmv) == 0u && pstMmv->hCapture == nullptr;
         }},
    };
    MMVSetDotdataCollectDuration(5);
    for (const Row &r : rows) {
        SCOPED_TRACE(r.pcWhat);
        void *h = OpenChannel();
        auto *mmv = static_cast<tagMMVINSTANCE *>(h);
        tagMMVOPENPARAMS p = Params();
        p.pfnCallBack = CountInspectCycles;
        g_inspectCycles.store(0, std::memory_order_relaxed);
        InspectCycleHold hold;
        ASSERT_EQ(MMVOpenStream(h, &p), 0u);
        ASSERT_NE(mmv->ulChannelStarted & MMV_SWITCH_CAPTURE, 0u);
        svtest::VideoLogCapture logs;
        const bool acted = r.pfnAct(mmv);
        hold.Release();
        EXPECT_TRUE(nuvtest::Eventually(
            [] { return g_inspectCycles.load(std::memory_order_relaxed) != 0; }));
        EXPECT_TRUE(acted);
        EXPECT_EQ(mmv->ulChannelStarted & MMV_SWITCH_CAPTURE, 0u);
        EXPECT_EQ(logs.Count("ZEV_V_Capture_GetChrStatistics"), 0u);
        EXPECT_EQ(MMVCloseStream(h), 0u);
        EXPECT_EQ(MMVCloseChannel(h), 0u);
    }
}

TEST_F(MmvStreamTest, CloseChannelClosesARunningStreamAndLetsGoOfItsShare)
{
    void *first = OpenChannel();
    void *second = OpenChannel();
    tagMMVOPENPARAMS p = Params();
    ASSERT_EQ(MMVOpenStream(first, &p), 0u);
    ASSERT_EQ(MMVOpenStream(second, &p), 0u);
    EXPECT_TRUE(ThreadsBecome({2, 2, 2, 2}));
    // The bit-rate report registered for the channel goes with it.
    ZEV_VIDEO_SIM_ENGINE before{};
    ZevVideoSim_GetEngine(&before);
    ASSERT_EQ(ZEV_V_Engine_SetMsgCallback(reinterpret_cast<uintptr_t>(first),
                                          ZEV_V_MSG_BITRATE_REPORT, nullptr, NotifyFromZev),
              ZEV_V_OK);
    EXPECT_EQ(MMVCloseChannel(first), 0u);
    ZEV_VIDEO_SIM_ENGINE after{};
    ZevVideoSim_GetEngine(&after);
    EXPECT_EQ(after.uiMsgRegistrations, before.uiMsgRegistrations);
    EXPECT_TRUE(ThreadsBecome({1, 1, 1, 1}));
    // The other channel still holds a share of the command queue.
    EXPECT_EQ(VideoQueueIsRunning(), 1u);
    EXPECT_EQ(MMVCloseChannel(second), 0u);
    EXPECT_EQ(VideoQueueIsRunning(), 0u);
    EXPECT_TRUE(ThreadsBecome({0, 0, 0, 0}));
    EXPECT_EQ(svtest::EngineObjects(), 0u);
}

TEST_F(MmvStreamTest, QueueCommandForAClosedChannelIsOnlyReleased)
{
    void *h = OpenChannel();
    void *keep = OpenChannel();
    tagMMVOPENPARAMS p = Params();
    ASSERT_EQ(MMVOpenStream(keep, &p), 0u);
    ASSERT_EQ(MMVOpenStream(h, &p), 0u);
    svtest::VideoLogCapture logs;
    ASSERT_EQ(MMVCloseChannel(h), 0u);
    // The table the close posted may meet the unlinked handle too: a table for the other
    // channel, handled after it, tells when it is done.
    tagMMVSVCRESOLUTIONTABLE marker = svtest::UpTable({});
    marker.uiSsrcStart = 0x7E58;
    ASSERT_EQ(MMVUpdateSvcUpStream(keep, &marker), 0u);
    ASSERT_TRUE(nuvtest::Eventually([&] { return logs.Count("SSRC Range[32344,") == 1; }));
    const size_t before = logs.Count("pMsg->hMMV is null");
    // A command posted for it afterwards meets an unlisted handle: its payload is released
    // (the leak check of the sanitizer build sees it) and nothing touches the freed record.
    tagVIDEOQUEUEMSG msg;
    msg.uiMsgType = VIDEO_QUEUE_MSG_SVC_UP_STREAM;
    msg.hMMV = h;
    msg.pParam = OSAK_MemMallocS(sizeof(tagMMVSVCRESOLUTIONTABLE), 0, __LINE__, __FILE__);
    EXPECT_EQ(VideoQueueSendMsgToDeal(&msg, sizeof(msg)), 0u);
    EXPECT_TRUE(
        nuvtest::Eventually([&] { return logs.Count("pMsg->hMMV is null") == before + 1; }));
    EXPECT_EQ(MMVCloseChannel(keep), 0u);
}

TEST_F(MmvStreamTest, OpensAndClosesBesideHostCalls)
{
    std::atomic<void *> current{nullptr};
    std::atomic<bool> done{false};
    std::thread host([&] {
        uint32_t rate = 100;
        while (!done.load()) {
            void *h = current.load();
            if (h != nullptr) {
                uint32_t r = MMVSetModifyARSMaxBR(h, rate++);
                EXPECT_TRUE(r == 0u || r == 1u);
                unsigned long count = 0;
                r = MMVGetRecvRtpNum(h, &count);
                EXPECT_TRUE(r == 0u || r == 1u);
            }
            MMVSendEmptyPacket(rate);
        }
    });
    for (int i = 0; i < 10; i++) {
        void *h = OpenChannel();
        current.store(h);
        tagMMVOPENPARAMS p = Params();
        EXPECT_EQ(MMVOpenStream(h, &p), 0u);
        EXPECT_EQ(MMVCloseStream(h), 0u);
        current.store(nullptr);
        EXPECT_EQ(MMVCloseChannel(h), 0u);
    }
    done.store(true);
    host.join();
    EXPECT_TRUE(ThreadsBecome({0, 0, 0, 0}));
}

// The open parameters of round n: the camera stream with a key interval, header extension id,
// MTU, profile and line bandwidth of the round's own.
tagMMVOPENPARAMS RoundParams(const svtest::FarEnd &far, uint32_t n)
{
    tagMMVOPENPARAMS p = svtest::CameraStreamParams(far);
    p.stEncoder.usKeyInterval = static_cast<uint16_t>(30 + n % 7);
    p.stEncoder.usProfile = n % 2 == 0 ? 66 : 100;
    p.stTrans.uiMtu = 1100 + n % 3 * 50;
    p.stDecoder.uiBitRate = 800 + n % 5 * 100;
    p.uiRtpHdrExtId = n % 2 == 0 ? 7 : 0;
    return p;
}

// A running camera stream opened again, over and over, with other settings while its threads
// work: the encoders' packets go through the send path, the command-queue worker makes and
// removes up streams from posted tables, the receive thread counts the far end's packets and a
// host thread asks (and writes back) the received count. Then the host sets the remote renders
// while the statistics thread gathers its records, and the camera changes between two while
// the receive thread goes on. ThreadSanitizer watches the settings, counters and capture type
// they share; afterwards the stream sends with the settings of the last open. The service's
// lines stay off but where a step needs them: their lock would order the threads' steps for
// ThreadSanitizer.
TEST_F(MmvStreamTest, OpensAgainWhileTheStreamsThreadsWork)
{
    const FarEnd &far = *far_;
    ASSERT_GE(g_uiCameraCount, 2u);
    void *h = OpenChannel();
    tagMMVOPENPARAMS first = RoundParams(far, 1);
    ASSERT_EQ(MMVOpenStream(h, &first), 0u);
    svtest::FarReader rtp(far.Rtp());

    // One thread plays the far end and the host: it sends bursts of datagrams from the far
    // end's RTP socket for the receive thread to count, each shorter than an RTP header (dropped
    // at once, they give the thread no line of its own but the capture type's every 1500), and
    // after each burst asks the received count, now and then writing back what it read.
    std::atomic<bool> stop{false};
    std::atomic<unsigned long> counted{0};
    std::thread helper([&] {
        const sockaddr_in to = transport_test::Loopback(far.LocalPort());
        const uint8_t packet[4] = {0x80, 106, 0, 1};
        for (uint32_t k = 0; !stop.load(); k++) {
            for (int i = 0; i < 32; i++) {
                sendto(far.Rtp(), packet, sizeof(packet), 0,
                       reinterpret_cast<const sockaddr *>(&to), sizeof(to));
            }
            unsigned long n = 0;
            EXPECT_EQ(MMVGetRecvRtpNum(h, &n), 0u);
            if (k % 16 == 0) {
                EXPECT_EQ(MMVSetRecvRtpNum(h, n), 0u);
            }
            counted.store(n);
            std::this_thread::yield();
        }
    });

    // The video media thread's part: a hundred opens at least, while another host thread posts
    // up-stream tables of two and three layers in turn (ten taken at least), so that the worker
    // makes and removes the third encoder (a full command queue refuses a post). The count of
    // tables taken is relaxed: it orders nothing for ThreadSanitizer.
    std::atomic<bool> opening{true};
    std::atomic<uint32_t> posted{0};
    std::thread poster([&] {
        const tagMMVSVCRESOLUTIONTABLE two = svtest::UpTable(
            {svtest::UpEntry(0, 0x101, 320, 180), svtest::UpEntry(0, 0x102, 160, 90)}, 1);
        const tagMMVSVCRESOLUTIONTABLE three = svtest::UpTable(
            {svtest::UpEntry(0, 0x101, 320, 180), svtest::UpEntry(0, 0x102, 160, 90),
             svtest::UpEntry(0, 0x103, 160, 90)},
            1);
        for (uint32_t n = 0; opening.load(); n++) {
            tagMMVSVCRESOLUTIONTABLE t = n % 2 == 0 ? three : two;
            const uint32_t r = MMVUpdateSvcUpStream(h, &t);
            EXPECT_TRUE(r == 0u || r == 1u) << r;
            if (r == 0u) {
                posted.fetch_add(1, std::memory_order_relaxed);
            }
            std::this_thread::yield();
        }
    });
    constexpr uint32_t kRounds = 100;
    uint32_t round = 2;
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (; round < kRounds + 2 ||
           (posted.load(std::memory_order_relaxed) < 10 && std::chrono::steady_clock::now() < end);
         round++) {
        tagMMVOPENPARAMS p = RoundParams(far, round);
        EXPECT_EQ(MMVOpenStream(h, &p), 0u);
    }
    opening.store(false);
    poster.join();
    EXPECT_GE(posted.load(std::memory_order_relaxed), 10u);
    // the remote renders set over and over while the statistics thread gathers the dot-data
    // records (its cycles quickened: ten at least),
    ASSERT_EQ(MMVSetDotdataCollectDuration(1), 0u);
    g_quickInspectCycle.store(true, std::memory_order_relaxed);
    const uint32_t passes = g_quickInspectPasses.load(std::memory_order_relaxed);
    end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (g_quickInspectPasses.load(std::memory_order_relaxed) < passes + 1000 &&
           std::chrono::steady_clock::now() < end) {
        tagMMVSVCRENDER none{};
        EXPECT_EQ(MMVSetAllSvcRemoteRenders(h, &none, 0), 0u);
    }
    g_quickInspectCycle.store(false, std::memory_order_relaxed);
    EXPECT_GE(g_quickInspectPasses.load(std::memory_order_relaxed), passes + 1000);
    // and the camera changes while the receive thread reads the capture type for its line
    // every 1500 packets (six lines at least). The video channel's lines are on for that, the
    // trace channel's off: the receive thread then writes no other line, and nothing of it
    // orders the changes before its reads.
    struct VideoLines {
        VideoLines() { Switch(transport_test::HostSink, MEDIA_LOG_MODE_HOST); }
        ~VideoLines()
        {
            MediaLogSwitch(MEDIA_LOG_VIDEO, false, nullptr, 0, 0, -1, -1, nullptr, 0);
            Switch(nullptr, 0);
            transport_test::TakeHostLines();
        }
        static void Switch(LogOutputFunc pfnHost, int iMode)
        {
            MediaLogSwitch(MEDIA_LOG_VIDEO, true, nullptr, 0, 0, -1, -1, pfnHost, iMode);
        }
    } lines;
    const unsigned long from = counted.load();
    uint32_t changes = 0;
    end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while ((counted.load() < from + 9000 || changes < 4) &&
           std::chrono::steady_clock::now() < end) {
        tagMMVDEVICE camera{};
        camera.uiFlag = MMV_DEVICE_CAMERA;
        camera.uiCaptureId = ++changes % 2;
        EXPECT_EQ(MMVModifyDevice(h, &camera), 0u);
    }
    // The far end's packets were counted on across the opens and changes.
    EXPECT_GE(counted.load(), from + 9000);
    stop.store(true);
    helper.join();

    // The last open's settings are the stream's: a layer made after it goes out with the
    // header extension element exactly when that open asked for one.
    const bool extId = RoundParams(far, round - 1).uiRtpHdrExtId != 0;
    tagMMVSVCRESOLUTIONTABLE last = svtest::UpTable({svtest::UpEntry(0, 0x104, 160, 90)}, 1);
    ASSERT_EQ(MMVUpdateSvcUpStream(h, &last), 0u);
    auto sentBy = [&](uint32_t ssrc, bool *extended) {
        size_t count = 0;
        for (const svtest::Bytes &got : rtp.Got()) {
            if (got.size() > 12 && svtest::Get32(got, 8) == ssrc) {
                count++;
                *extended = *extended || (got[0] & 0x10) != 0;
            }
        }
        return count;
    };
    bool extended = false;
    EXPECT_TRUE(nuvtest::Eventually([&] { return sentBy(0x104, &extended) >= 3; }));
    EXPECT_EQ(extended, extId);
    EXPECT_EQ(MMVCloseStream(h), 0u);
    EXPECT_EQ(MMVCloseChannel(h), 0u);
    EXPECT_EQ(svtest::EngineObjects(), 0u);
}

}  // namespace
