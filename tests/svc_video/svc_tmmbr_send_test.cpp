// TMMBR requests about the down streams and TMMBN answers, read where they arrive at the far end
// at 127.0.0.2: decoded by our own reader and by tshark, unprotected by an independent libsrtp2
// session; the periodic-RTCP switch of the down streams read back from the engine stand-in; the
// single resend of an unanswered request; a free of the armed timer that waits for the timer
// thread to leave the stop's completion; the request posted through the command queue and a
// close right behind it.

#include <dlfcn.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>
#include <memory>
#include <sstream>

#include "mmv_send.h"
#include "mmv_stream.h"
#include "mmv_upstream.h"
#include "nuv_test_files.h"
#include "rtc_media_socket.h"
#include "sv_far.h"
#include "sv_feedback.h"
#include "sv_test.h"

namespace {

using svtest::ListedInstance;
using svtest::ServiceTest;
using transport_test::Bytes;

constexpr uint32_t kUpSmall = 0x0A000001;
constexpr uint32_t kUpLarge = 0x0A000002;
constexpr uint32_t kDownA = 0xD0000001;  // down stream 0
constexpr uint32_t kDownB = 0xD0000002;  // down stream 3
constexpr uint32_t kDownC = 0xD0000003;  // down stream 1

using svtest::Compound;
using svtest::Items;
using svtest::ReadFeedback;
using svtest::Table;

uint32_t StopRtcp(ZEV_V_HANDLE h)
{
    ZEV_VIDEO_SIM_ENCODER e{};
    EXPECT_EQ(ZevVideoSim_GetEncoder(h, &e), ZEV_V_OK);
    return e.bStopRtcp;
}

void SetStopRtcp(ZEV_V_HANDLE h, uint32_t v)
{
    ASSERT_EQ(ZEV_V_Encoder_SetHighExtAttribute(h, ZEV_V_ENCODER_STOP_SEND_RTCP, &v, sizeof(v)),
              ZEV_V_OK);
}

// An instance with two up streams (the larger in entry 2) and three down streams with RTCP
// encoders, its video pair pointed at 127.0.0.2.
class TmmbrSend : public ServiceTest {
protected:
    void SetUp() override
    {
        ServiceTest::SetUp();
        far_ = std::make_unique<svtest::FarEnd>();
        RtcMediaSetRemoteAddr(RTC_MEDIA_VIDEO_RTP, "127.0.0.2", far_->Port());
        tagMMVUPSTREAM *up = inst_->astSvcUpStream;
        MmvUpSsrcSet(&up[0], kUpSmall);
        up[0].uiWidth = 640;
        up[0].uiHeight = 360;
        MmvUpSsrcSet(&up[2], kUpLarge);
        up[2].uiWidth = 1280;
        up[2].uiHeight = 720;
        const std::pair<uint32_t, uint32_t> downs[] = {{0, kDownA}, {3, kDownB}, {1, kDownC}};
        for (const auto &d : downs) {
            tagMMVDOWNSTREAM &down = inst_->astSvcDownStream[d.first];
            down.uiSsrc = d.second;
            ASSERT_EQ(ZEV_V_Encoder_Create(&down.hEncChannel, 1, ZEV_V_ROLE_RTCP), ZEV_V_OK);
        }
    }
    void TearDown() override
    {
        MmvFreeTmmbrTimer(inst_.Get());
        mmvDisableSvcSrtp(inst_.Get(), 1);
        for (tagMMVDOWNSTREAM &down : inst_->astSvcDownStream) {
            if (down.hEncChannel != nullptr) {
                EXPECT_EQ(ZEV_V_Encoder_Delete(down.hEncChannel), ZEV_V_OK);
            }
        }
        far_.reset();
        ServiceTest::TearDown();
    }
    ZEV_V_HANDLE Enc(uint32_t i) const { return inst_->astSvcDownStream[i].hEncChannel; }
    void Send(const tagMMVSVCTMMBRTABLE &t, uint32_t wait = 0)
    {
        MmvLockHeld held(g_hSvcHanderLock);  // as the command-queue worker calls it
        SVCSendTmmbrPacket(inst_.Get(), &t, wait);
    }
    std::vector<Bytes> Arrived() const { return svtest::ArrivedRtcp(*far_); }

    ListedInstance inst_;
    std::unique_ptr<svtest::FarEnd> far_;
};

// One instance through a run of tables: what each sends and how the down streams' periodic RTCP
// is switched (down stream 0 carries A, 3 carries B, 1 carries C).
TEST_F(TmmbrSend, TablesSwitchDownStreamRtcpAndSendTheirItems)
{
    svtest::VideoLogCapture logs;
    struct Step {
        const char *what;
        Items table;
        uint32_t preset[3];  // stop-RTCP of down streams 0, 3, 1 before the table
        uint32_t after[3];
        Items sent;  // {} with none: nothing on the wire
        bool none;
    };
    const Step steps[] = {
        {"first table leaves every switch",
         {{kDownA, 0}, {kDownB, 300}},
         {1, 0, 1},
         {1, 0, 1},
         {{kDownA, 0}, {kDownB, 300}},
         false},
        {"0 -> 300 sets 1, 300 -> 0 sets 0, a new SSRC is always set",
         {{kDownA, 300}, {kDownB, 0}, {kDownC, 0}},
         {0, 1, 1},
         {1, 0, 0},
         {{kDownA, 300}, {kDownB, 0}, {kDownC, 0}},
         false},
        {"300 -> 400 and 0 -> 0 leave them",
         {{kDownA, 400}, {kDownB, 0}, {kDownC, 0}},
         {0, 1, 1},
         {0, 1, 1},
         {{kDownA, 400}, {kDownB, 0}, {kDownC, 0}},
         false},
        {"zero SSRCs are stored, not sent", {{0, 500}, {0, 0}}, {0, 0, 0}, {0, 0, 0}, {}, true},
        {"after the stored zeros, A is new again",
         {{0, 9}, {kDownA, 100000}},
         {0, 0, 0},
         {1, 0, 0},
         {{kDownA, 100000}},
         false},
        {"an empty table changes nothing", {}, {1, 1, 1}, {1, 1, 1}, {}, true},
    };
    const uint32_t slots[3] = {0, 3, 1};
    std::vector<Bytes> all;
    for (const Step &s : steps) {
        SCOPED_TRACE(s.what);
        for (int k = 0; k < 3; k++) {
            SetStopRtcp(Enc(slots[k]), s.preset[k]);
        }
        const tagMMVSVCTMMBRTABLE t = Table(s.table);
        Send(t);
        for (int k = 0; k < 3; k++) {
            EXPECT_EQ(StopRtcp(Enc(slots[k])), s.after[k]) << "down stream " << slots[k];
        }
        if (t.uiNum != 0) {
            EXPECT_EQ(memcmp(&inst_->stTmmbrTable, &t, sizeof(t)), 0);
        }
        std::vector<Bytes> got = Arrived();
        if (s.none) {
            EXPECT_TRUE(got.empty());
            continue;
        }
        ASSERT_EQ(got.size(), 1u);
        const Compound c = ReadFeedback(got[0]);
        EXPECT_EQ(c.fmt, 3u);
        EXPECT_EQ(c.sender, kUpLarge);
        EXPECT_EQ(c.items, s.sent);
        all.push_back(got[0]);
    }
    EXPECT_EQ(logs.CountLine("uiTmmbrCount is 0"), 1u);
    EXPECT_EQ(logs.CountLine("uiTableNum is 0"), 1u);
    EXPECT_EQ(inst_->hTmmbrResendTimer, nullptr);  // wait flag 0 arms nothing

    // tshark reads the same sender and items.
    std::string fields = transport_test::Tshark(
        all, "rtcp",
        "-T fields -E occurrence=a -E separator=@ -e rtcp.senderssrc -e rtcp.rtpfb.fmt -e "
        "rtcp.rtpfb.tmmbr.fci.ssrc -e rtcp.rtpfb.tmmbr.fci.exp -e rtcp.rtpfb.tmmbr.fci.mantissa");
    std::istringstream lines(fields);
    std::string line;
    size_t n = 0;
    for (const Step &s : steps) {
        if (s.none) {
            continue;
        }
        ASSERT_TRUE(std::getline(lines, line)) << fields;
        std::vector<std::string> f = transport_test::SplitText(line, '@');
        ASSERT_EQ(f.size(), 5u) << line;
        EXPECT_EQ(std::stoul(transport_test::SplitText(f[0], ',')[0], nullptr, 0), kUpLarge);
        EXPECT_EQ(f[1], "3");
        std::vector<std::string> ssrc = transport_test::SplitText(f[2], ',');
        std::vector<std::string> exp = transport_test::SplitText(f[3], ',');
        std::vector<std::string> man = transport_test::SplitText(f[4], ',');
        ASSERT_EQ(ssrc.size(), s.sent.size()) << line;
        for (size_t i = 0; i < ssrc.size(); i++) {
            EXPECT_EQ(std::stoul(ssrc[i], nullptr, 0), s.sent[i].first) << line;
            EXPECT_EQ((std::stoull(man[i]) << std::stoul(exp[i])) / 1024, s.sent[i].second) << line;
        }
        n++;
    }
    EXPECT_EQ(n, all.size());
}

TEST_F(TmmbrSend, TmmbnAnswersTheNonZeroPairs)
{
    svtest::VideoLogCapture logs;
    const tagMMVSVCTMMBRPAIR pairs[] = {{0x51, 100}, {0, 77}, {0x52, 2000}};
    SVCSendTmmbnPacket(inst_.Get(), pairs, 3);
    std::vector<Bytes> got = Arrived();
    ASSERT_EQ(got.size(), 1u);
    const Compound c = ReadFeedback(got[0]);
    EXPECT_EQ(c.fmt, 4u);
    EXPECT_EQ(c.sender, kUpLarge);
    EXPECT_EQ(c.items, (Items{{0x51, 100}, {0x52, 2000}}));
    EXPECT_EQ(logs.CountLine("send tmmbn success!"), 1u);

    // 30 pairs: the first 24 are answered.
    tagMMVSVCTMMBRPAIR many[30];
    for (uint32_t i = 0; i < 30; i++) {
        many[i] = {0x100 + i, i};
    }
    SVCSendTmmbnPacket(inst_.Get(), many, 30);
    const tagMMVSVCTMMBRPAIR zeros[] = {{0, 5}};
    SVCSendTmmbnPacket(inst_.Get(), zeros, 1);
    SVCSendTmmbnPacket(inst_.Get(), nullptr, 0);
    got = Arrived();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(ReadFeedback(got[0]).items.size(), 24u);
    EXPECT_EQ(ReadFeedback(got[0]).items.back(), (std::pair<uint32_t, uint32_t>{0x117, 23}));
    EXPECT_EQ(logs.CountLine("uiTmmbnCount is 0"), 2u);

    // No up stream: sender SSRC 0.
    MmvUpSsrcSet(&inst_->astSvcUpStream[0], 0);
    MmvUpSsrcSet(&inst_->astSvcUpStream[2], 0);
    SVCSendTmmbnPacket(inst_.Get(), pairs, 1);
    got = Arrived();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(ReadFeedback(got[0]).fmt, 4u);
    EXPECT_EQ(ReadFeedback(got[0]).sender, 0u);
}

// With SRTP on, both compounds unprotect at the far end; without a session they are dropped and
// counted, never sent in clear.
TEST_F(TmmbrSend, SrtcpProtectedOrDropped)
{
    const svtest::Suite suite{10, 1};
    _ZEV_V_SRTP_PARAMS params = svtest::SrtpParams(suite);
    ASSERT_EQ(mmvEnableSvcSrtp(inst_.Get(), &params, 1, 1), 0u);
    svtest::FarSrtp peer(suite);
    const tagMMVSVCTMMBRTABLE t = Table({{kDownA, 700}, {kDownB, 30}});
    Send(t);
    const tagMMVSVCTMMBRPAIR pairs[] = {{0x61, 64}};
    SVCSendTmmbnPacket(inst_.Get(), pairs, 1);
    std::vector<Bytes> got = Arrived();
    ASSERT_EQ(got.size(), 2u);
    const Items want[2] = {{{kDownA, 700}, {kDownB, 30}}, {{0x61, 64}}};
    for (size_t i = 0; i < 2; i++) {
        Bytes plain = got[i];
        ASSERT_EQ(peer.Unprotect(plain, true), srtp_err_status_ok) << i;
        const Compound c = ReadFeedback(plain);
        EXPECT_EQ(c.fmt, i == 0 ? 3u : 4u);
        EXPECT_EQ(c.sender, kUpLarge);
        EXPECT_EQ(c.items, want[i]);
    }
    ASSERT_EQ(mmvDisableSvcSrtp(inst_.Get(), 1), 0u);

    _ZEV_V_SRTP_PARAMS bad = params;
    bad.uiCipherKeyLen = 46;  // more key than the table carries: no session
    ASSERT_EQ(mmvEnableSvcSrtp(inst_.Get(), &bad, 1, 0), 1u);
    ASSERT_EQ(inst_->bSrtpSendEnable, MMV_SRTP_ON_NO_SESSION);
    const uint32_t drops = g_stSendDrops.uiRtcpProtect.load();
    Send(t, 1);
    SVCSendTmmbnPacket(inst_.Get(), pairs, 1);
    EXPECT_TRUE(Arrived().empty());
    EXPECT_EQ(g_stSendDrops.uiRtcpProtect.load() - drops, 2u);
    EXPECT_EQ(inst_->hTmmbrResendTimer, nullptr);  // nothing sent, nothing to wait for
}

// Unanswered, a request waited for is sent exactly once more, with the table kept meanwhile.
TEST_F(TmmbrSend, UnansweredRequestIsResentOnce)
{
    svtest::VideoLogCapture logs;
    Send(Table({{kDownA, 250}}), 1);
    ASSERT_NE(inst_->hTmmbrResendTimer, nullptr);
    EXPECT_EQ(logs.CountLine("create reltimer for resending tmmbr!"), 1u);
    // A second request restarts the wait on the same timer: still one resend, of the new table,
    // 0.4 to 1.5 s after it.
    const auto restarted = std::chrono::steady_clock::now();
    Send(Table({{kDownA, 260}, {kDownB, 10}}), 1);
    EXPECT_EQ(logs.CountLine("stop reltimer for resending tmmbr!"), 1u);
    std::vector<Compound> got;
    for (int i = 0; i < 3; i++) {
        Bytes b = svtest::FarEnd::Recv(far_->Rtcp());
        ASSERT_FALSE(b.empty()) << i;
        got.push_back(ReadFeedback(b));
    }
    const auto after = std::chrono::steady_clock::now() - restarted;
    EXPECT_GE(after, std::chrono::milliseconds(400));
    EXPECT_LE(after, std::chrono::milliseconds(1500));
    // Logged once the resend returned.
    EXPECT_TRUE(nuvtest::Eventually([&] { return logs.CountLine("resend tmmbr ok!") == 1; }));
    EXPECT_EQ(got[0].items, (Items{{kDownA, 250}}));
    EXPECT_EQ(got[1].items, (Items{{kDownA, 260}, {kDownB, 10}}));
    EXPECT_EQ(got[2].items, got[1].items);
    EXPECT_EQ(got[2].sender, kUpLarge);
    // Nothing more: the timer is one-shot and the resend waits for nothing.
    EXPECT_TRUE(transport_test::RecvWithin(far_->Rtcp(), 900).empty());
    EXPECT_EQ(logs.CountLine("resend tmmbr ok!"), 1u);
    MmvLockHeld held(g_hSvcHanderLock);
    EXPECT_EQ(inst_->bTmmbrWaitTmmbn, 0u);
    EXPECT_NE(inst_->hTmmbrResendTimer, nullptr);  // kept for the next wait
}

// The periodic-RTCP switch reaches a down stream in any of the 24 slots.
TEST_F(TmmbrSend, SwitchReachesEverySlot)
{
    constexpr uint32_t kDownD = 0xD0000004;
    tagMMVDOWNSTREAM &last = inst_->astSvcDownStream[23];
    last.uiSsrc = kDownD;
    ASSERT_EQ(ZEV_V_Encoder_Create(&last.hEncChannel, 1, ZEV_V_ROLE_RTCP), ZEV_V_OK);
    SetStopRtcp(Enc(23), 0);
    Send(Table({{kDownA, 0}}));
    Send(Table({{kDownD, 300}}));
    EXPECT_EQ(StopRtcp(Enc(23)), 1u);
    Send(Table({{kDownD, 0}}));
    EXPECT_EQ(StopRtcp(Enc(23)), 0u);
    EXPECT_EQ(Arrived().size(), 3u);
}

// A time-out that finds the wait ended (a TMMBN came first) or its channel gone sends nothing.
TEST_F(TmmbrSend, LateTimeOutDoesNothing)
{
    svtest::VideoLogCapture logs;
    Send(Table({{kDownA, 250}}), 1);
    ASSERT_EQ(Arrived().size(), 1u);
    {
        MmvLockHeld held(g_hSvcHanderLock);
        inst_->bTmmbrWaitTmmbn = 0;  // as a TMMBN leaves it
        OSAK_StopRelTimer_Safe(inst_->hTmmbrResendTimer, nullptr, nullptr);
    }
    SVCWatiForTmmbnTimeout(inst_.Get());
    {
        // Waiting again, but for a channel that is not listed.
        svtest::ListedInstance gone;
        tagMMVINSTANCE *p = gone.Get();
        MmvListUnlink(p);
        p->hTmmbrResendTimer = inst_->hTmmbrResendTimer;
        p->bTmmbrWaitTmmbn = 1;
        p->stTmmbrTable = Table({{kDownB, 5}});
        SVCWatiForTmmbnTimeout(p);
        EXPECT_EQ(p->bTmmbrWaitTmmbn, 1u);
        p->hTmmbrResendTimer = nullptr;
    }
    EXPECT_TRUE(Arrived().empty());
    EXPECT_EQ(logs.CountLine("resend tmmbr ok!"), 0u);
}

// The timer thread held just after a semaphore post of its own, while armed: the post of a
// stop's completion. The close must not return while that thread is still in the completion,
// since the service stop unloads the library after the last close.
struct CompletionHold {
    std::atomic<bool> armed{false};
    std::atomic<bool> inside{false};
    std::atomic<int> held{0};
    std::mutex mu;
    std::condition_variable cv;
    bool closed = false;
};

CompletionHold &Hold()
{
    static CompletionHold h;
    return h;
}

}  // namespace

// Every post of the process passes here; only the timer thread's, while armed, is held, at most
// 300 ms or until the close has returned.
extern "C" int OSAK_SemPost(OSAK_S_Sem *pstSem)
{
    using Post = int (*)(OSAK_S_Sem *);
    static const Post real = reinterpret_cast<Post>(dlsym(RTLD_NEXT, "OSAK_SemPost"));
    CompletionHold &h = Hold();
    const bool hold = h.armed.load() && pthread_equal(pthread_self(), petimer_getTreadId()) != 0 &&
                      h.armed.exchange(false);
    if (!hold) {
        return real(pstSem);
    }
    h.inside = true;
    const int ret = real(pstSem);
    {
        std::unique_lock<std::mutex> lock(h.mu);
        h.cv.wait_for(lock, std::chrono::milliseconds(300), [&h] { return h.closed; });
    }
    h.held++;
    h.inside = false;
    return ret;
}

namespace {

TEST_F(TmmbrSend, CloseReturnsOnlyOnceTheTimerThreadLeftTheCompletion)
{
    Send(Table({{kDownA, 250}}), 1);
    ASSERT_NE(inst_->hTmmbrResendTimer, nullptr);
    CompletionHold &h = Hold();
    h.closed = false;
    h.armed = true;
    MmvFreeTmmbrTimer(inst_.Get());
    const bool inside = h.inside.load();
    {
        std::lock_guard<std::mutex> lock(h.mu);
        h.closed = true;
    }
    h.cv.notify_all();
    h.armed = false;
    EXPECT_FALSE(inside);
    EXPECT_TRUE(nuvtest::Eventually([&h] { return h.held.load() == 1; }));
}

// Posted by the host, the request goes out from the command-queue worker and arms the wait; a
// close right behind a second post frees the armed timer with the channel.
class TmmbrSendStream : public ServiceTest {
protected:
    // A channel with a camera stream to the far end and one up stream, 0x101 at 640x360; SRTP
    // sending, when given, switched on after the stream open as the session does it.
    static void *Open(const svtest::FarEnd &far, tagMMVSRTPPARAMS *pstSrtp = nullptr)
    {
        void *h = nullptr;
        EXPECT_EQ(MMVOpenChannel(&h), 0u);
        tagMMVOPENPARAMS p = svtest::CameraStreamParams(far);
        EXPECT_EQ(MMVOpenStream(h, &p), 0u);
        if (pstSrtp != nullptr) {
            EXPECT_EQ(MMVEnableSrtpInfo(h, pstSrtp, 1), 0u);
        }
        tagMMVSVCRESOLUTIONTABLE layers = svtest::UpTable({svtest::UpEntry(0, 0x101, 640, 360)}, 1);
        EXPECT_EQ(MMVUpdateSvcUpStream(h, &layers), 0u);
        return h;
    }
};

TEST_F(TmmbrSendStream, PostedRequestGoesOutAndACloseRightBehindIsClean)
{
    svtest::VideoLogCapture logs;
    svtest::FarEnd far;
    void *h = Open(far);
    svtest::FarReader rtcp(far.Rtcp());
    tagMMVSVCTMMBRTABLE t = Table({{0xE1, 512}, {0, 3}, {0xE2, 64}});
    ASSERT_EQ(MMVSvcSendDownStreamTmmbr(h, &t), 0u);
    auto requests = [&] {
        std::vector<Compound> found;
        for (const Bytes &b : rtcp.Got()) {
            Compound c = ReadFeedback(b);
            if (c.fmt == 3) {
                found.push_back(c);
            }
        }
        return found;
    };
    ASSERT_TRUE(nuvtest::Eventually([&] { return !requests().empty(); }));
    const Compound first = requests()[0];
    EXPECT_EQ(first.sender, 0x101u);
    EXPECT_EQ(first.items, (Items{{0xE1, 512}, {0xE2, 64}}));
    // Sent, then armed.
    ASSERT_TRUE(
        nuvtest::Eventually([&] { return logs.CountLine("start timer for resend tmmbr!") == 1; }));

    t.astPair[0].uiBitRate = 256;
    ASSERT_EQ(MMVSvcSendDownStreamTmmbr(h, &t), 0u);
    EXPECT_EQ(MMVCloseStream(h), 0u);
    EXPECT_EQ(MMVCloseChannel(h), 0u);
    EXPECT_EQ(svtest::EngineObjects(), 0u);
}

// The session closes a stream and then switches its SRTP sending off; a request the host posts
// behind that (its bandwidth report, queued behind the close) reaches the worker for a stream
// that is gone: nothing goes out, in clear least of all, and no wait is armed.
TEST_F(TmmbrSendStream, RequestAfterTheCloseSendsNothing)
{
    svtest::VideoLogCapture logs;
    svtest::FarEnd far;
    tagMMVSRTPPARAMS srtp = svtest::HostSrtpParams(svtest::Key().data());
    void *h = Open(far, &srtp);
    ASSERT_TRUE(nuvtest::Eventually([&] { return logs.Count("SVC UP STREAM PARAM(") == 1; }));
    EXPECT_EQ(MMVCloseStream(h), 0u);
    EXPECT_EQ(MMVDisableSrtpSend(h), 0u);
    tagMMVSVCTMMBRTABLE t = Table({{0xE1, 512}});
    ASSERT_EQ(MMVSvcSendDownStreamTmmbr(h, &t), 0u);
    ASSERT_TRUE(nuvtest::Eventually([&] { return logs.Count("send tmmbr:ssrc(225)") == 1; }));
    EXPECT_EQ(MMVCloseChannel(h), 0u);  // the worker is joined: what it sent has arrived

    svtest::FarSrtp peer({10, 0});
    size_t n = 0;
    for (std::string d; !(d = transport_test::RecvWithin(far.Rtcp(), 50)).empty();) {
        Bytes b(d.begin(), d.end());
        if (b.size() == 8 && b[0] == 0x80 && b[1] == 0x78) {
            continue;  // the keep-alive, in clear by design
        }
        EXPECT_EQ(peer.Unprotect(b, true), srtp_err_status_ok) << "packet " << n;
        n++;
    }
    EXPECT_EQ(logs.CountLine("send tmmbr success!"), 0u);
    EXPECT_EQ(logs.CountLine("create reltimer for resending tmmbr!"), 0u);
}

size_t ThreadCount()
{
    size_t n = 0;
    for (const auto &entry : std::filesystem::directory_iterator("/proc/self/task")) {
        (void)entry;
        n++;
    }
    return n;
}

// A close while the resend timer is armed, at times around its expiry: the time-out either ran
// before the close or finds the channel gone, the timer is out of the wheel before the record is
// freed, and the threads of the streams are all gone afterwards.
TEST_F(TmmbrSendStream, CloseWithTheTimerArmed)
{
    svtest::VideoLogCapture logs;
    svtest::FarEnd far;
    const size_t threads = ThreadCount();
    const int delaysMs[] = {0, 440, 490, 500, 510, 560};
    size_t armed = 0;
    for (int delay : delaysMs) {
        SCOPED_TRACE(delay);
        void *h = Open(far);
        tagMMVSVCTMMBRTABLE t = Table({{0xE1, 512}});
        ASSERT_EQ(MMVSvcSendDownStreamTmmbr(h, &t), 0u);
        armed++;
        ASSERT_TRUE(nuvtest::Eventually(
            [&] { return logs.CountLine("start timer for resend tmmbr!") == armed; }));
        // Races the close against the expiry on purpose.
        std::this_thread::sleep_for(std::chrono::milliseconds(delay));
        EXPECT_EQ(MMVCloseStream(h), 0u);
        EXPECT_EQ(MMVCloseChannel(h), 0u);
        EXPECT_EQ(svtest::EngineObjects(), 0u);
    }
    EXPECT_EQ(logs.Count("not stopped within"), 0u);
    EXPECT_TRUE(nuvtest::Eventually([&] { return ThreadCount() <= threads; }))
        << ThreadCount() << " threads, " << threads << " before";
}

}  // namespace
