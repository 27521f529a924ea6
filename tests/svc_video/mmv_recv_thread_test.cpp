// The receive path's RTP routing: 24 far-end streams coded by stand-in encoders, sent from the far
// end at 127.0.0.2 and shown each on its own stand-in window; the drop rules as a table; SRTP
// from an independent libsrtp2 session, with the right key and a wrong one; render sets changing
// while the streams flow (ThreadSanitizer).

#include <arpa/inet.h>
#include <dirent.h>

#include <array>
#include <chrono>
#include <atomic>
#include <thread>

#include "mmv_downstream.h"
#include "rtc_media_socket.h"
#include "sv_far.h"
#include "sv_test.h"

namespace {

using svtest::FarEnd;
using svtest::ListedInstance;
using svtest::ServiceTest;
using transport_test::Bytes;

constexpr uint32_t kStreams = MMV_SVC_DOWN_STREAM_NUM;
constexpr uint32_t kSsrc0 = 0x5A000000;

// Of the payload type the decoders are given, so that what is routed is theirs to take.
Bytes Rtp(uint32_t ssrc, uint16_t seq, size_t len = 100, uint8_t first = 0x80)
{
    Bytes p(len, 0);
    p[0] = first;
    p[1] = 106;
    p[2] = static_cast<uint8_t>(seq >> 8);
    p[3] = static_cast<uint8_t>(seq);
    for (int i = 0; i < 4 && 8 + i < static_cast<int>(len); i++) {
        p[8 + i] = static_cast<uint8_t>(ssrc >> (24 - 8 * i));
    }
    return p;
}

// Threads of the process.
uint32_t ThreadCount()
{
    uint32_t n = 0;
    if (DIR *d = opendir("/proc/self/task")) {
        while (dirent *e = readdir(d)) {
            n += e->d_name[0] != '.' ? 1 : 0;
        }
        closedir(d);
    }
    return n;
}

sockaddr_in From(const char *addr, uint16_t port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    inet_pton(AF_INET, addr, &a.sin_addr);
    return a;
}

class RecvPath : public ServiceTest {
protected:
    void SetUp() override
    {
        ServiceTest::SetUp();
        far_ = std::make_unique<FarEnd>();
        snprintf(inst_->acRemoteIp, sizeof(inst_->acRemoteIp), "127.0.0.2");
        inst_->usRemotePort = far_->Port();
        inst_->usDecPtNum = 1;
        inst_->ausDecPt[0] = 106;
        SetOtherSocketParam(inst_.Get());
        for (uint32_t i = 0; i < kStreams; i++) {
            windows_[i] = ZevVideoSim_CreateWindow(64, 48);
            renders_[i] = {windows_[i], kSsrc0 + i, 64, 48, 0};
        }
    }
    void TearDown() override
    {
        MmvStopStreamThreads(inst_.Get());
        MmvReleaseAllDownStreams(inst_.Get());
        for (void *w : windows_) {
            ZevVideoSim_DestroyWindow(w);
        }
        mmvDisableSvcSrtp(inst_.Get(), 0);
        far_.reset();
        ServiceTest::TearDown();
    }
    // Hands one datagram to the routing as the thread does, from the given source.
    void Route(Bytes p, const sockaddr_in &from)
    {
        const sockaddr_in remote = From("127.0.0.2", far_->Port());
        VideoSvcDecoderRecvRtpPacket(inst_.Get(), p.data(), static_cast<uint32_t>(p.size()), &from,
                                     &remote, &count_);
    }
    const tagMMVDOWNSTREAM &Down(uint32_t i) const { return inst_->astSvcDownStream[i]; }
    // SRTP receive on with the test key (suite 10), the receive thread started, and the far
    // end's sending session with that key (the caller deallocates it).
    srtp_t StartSrtpReceive()
    {
        _ZEV_V_SRTP_PARAMS params = svtest::SrtpParams({10, 0});
        EXPECT_EQ(mmvEnableSvcSrtp(inst_.Get(), &params, 0, 0), 0u);
        MmvStartRecvThread(inst_.Get());
        transport_test::SrtpTestPolicy pol;
        pol.type = ssrc_any_outbound;
        return transport_test::NewSrtpTestSession(svtest::Key().data(), pol);
    }

    ListedInstance inst_;
    std::unique_ptr<FarEnd> far_;
    std::array<void *, kStreams> windows_{};
    std::array<tagMMVSVCRENDER, kStreams> renders_{};
    uint32_t count_ = 0;
};

TEST_F(RecvPath, DropRulesCountEveryReadPacket)
{
    ASSERT_EQ(MMVSetAllSvcRemoteRenders(inst_.Get(), renders_.data(), 2), 0u);
    const uint16_t port = far_->Port();
    struct Case {
        const char *what;
        Bytes packet;
        sockaddr_in from;
        uint32_t routed;   // reaches the stream of kSsrc0
        uint32_t unknown;  // counted as an SSRC of no stream
    };
    const Case cases[] = {
        {"routed", Rtp(kSsrc0, 1), From("127.0.0.2", port), 1, 0},
        {"RTCP port on the RTP socket", Rtp(kSsrc0, 2), From("127.0.0.2", port + 1), 0, 0},
        {"other port", Rtp(kSsrc0, 3), From("127.0.0.2", port + 2), 0, 0},
        {"other address", Rtp(kSsrc0, 4), From("127.0.0.3", port), 0, 0},
        {"first byte 0x40", Rtp(kSsrc0, 5, 100, 0x40), From("127.0.0.2", port), 0, 0},
        {"11 bytes", Rtp(kSsrc0, 6, 11), From("127.0.0.2", port), 0, 0},
        {"first byte 1 passes", Rtp(kSsrc0, 7, 100, 1), From("127.0.0.2", port), 1, 0},
        {"unknown SSRC", Rtp(0x0BADBAD0, 8), From("127.0.0.2", port), 0, 1},
        {"SSRC 0 matches no free entry", Rtp(0, 9), From("127.0.0.2", port), 0, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const uint32_t num = inst_->uiRecvRtpNum;
        const uint32_t drops = inst_->uiRtpDropCount;
        const uint32_t taken = Down(0).uiRecvRtpCount;
        Route(c.packet, c.from);
        EXPECT_EQ(inst_->uiRecvRtpNum, num + 1);
        EXPECT_EQ(Down(0).uiRecvRtpCount, taken + c.routed);
        EXPECT_EQ(inst_->uiRtpDropCount, drops + c.unknown);
    }
    // A stream whose decoder is not started counts what came for it.
    tagMMVDOWNSTREAM &second = inst_->astSvcDownStream[1];
    second.bDecStart = 0;
    Route(Rtp(kSsrc0 + 1, 1), From("127.0.0.2", port));
    EXPECT_EQ(second.uiNotStartCount, 1u);
    EXPECT_EQ(second.uiRecvRtpCount, 0u);
    second.bDecStart = 1;
    ZEV_VIDEO_SIM_DECODER dec{};
    ASSERT_EQ(ZevVideoSim_GetDecoder(Down(0).hDecChannel, &dec), ZEV_V_OK);
    EXPECT_EQ(dec.uiRtpPackets + dec.uiBadPackets, 2u);
}

// With SRTP on, the stream is looked up first: a packet of no stream is dropped (and counted)
// whatever its tag, one of a stream only when its tag is right.
TEST_F(RecvPath, SrtpLooksUpTheStreamBeforeTheKey)
{
    ASSERT_EQ(MMVSetAllSvcRemoteRenders(inst_.Get(), renders_.data(), 1), 0u);
    const svtest::Suite suite{10, 0};
    _ZEV_V_SRTP_PARAMS params = svtest::SrtpParams(suite);
    ASSERT_EQ(mmvEnableSvcSrtp(inst_.Get(), &params, 0, 0), 0u);
    const sockaddr_in from = From("127.0.0.2", far_->Port());
    for (bool right : {true, false}) {
        SCOPED_TRACE(right ? "right key" : "wrong key");
        Bytes key = svtest::Key();
        if (!right) {
            key[3] ^= 0x5A;
        }
        transport_test::SrtpTestPolicy pol;
        pol.tagLen = suite.tagLen;
        pol.type = ssrc_any_outbound;
        srtp_t out = transport_test::NewSrtpTestSession(key.data(), pol);
        const uint32_t drops = inst_->uiRtpDropCount;
        const uint32_t taken = Down(0).uiRecvRtpCount;
        for (uint32_t ssrc : {kSsrc0, 0x0BADBAD0u}) {
            Bytes p = Rtp(ssrc, right ? 10 : 20, 100);
            p.resize(p.size() + 16);
            int len = 100;
            ASSERT_EQ(srtp_protect(out, p.data(), &len), srtp_err_status_ok);
            p.resize(static_cast<size_t>(len));
            Route(p, from);
        }
        srtp_dealloc(out);
        EXPECT_EQ(Down(0).uiRecvRtpCount, taken + (right ? 1u : 0u));
        EXPECT_EQ(inst_->uiRtpDropCount, drops + 1u);
    }
}

// Datagrams naming 24 SSRCs of no stream, forged (no valid tag), take no SRTP receive slot: the
// genuine stream is still taken. And a far end that changes SSRC more often than there are
// slots (each stream released before the next) finds a slot every time: it goes with its stream.
TEST_F(RecvPath, ForgedSsrcsTakeNoSrtpSlotAndSlotsGoWithTheirStreams)
{
    ASSERT_EQ(MMVSetAllSvcRemoteRenders(inst_.Get(), renders_.data(), 1), 0u);
    srtp_t out = StartSrtpReceive();
    const sockaddr_in to = From("127.0.0.1", far_->LocalPort());
    auto send = [&](const Bytes &p) {
        ASSERT_EQ(sendto(far_->Rtp(), p.data(), p.size(), 0,
                         reinterpret_cast<const sockaddr *>(&to), sizeof(to)),
                  static_cast<ssize_t>(p.size()));
    };
    // Sends one protected packet of the SSRC and waits (bounded) until its stream took it.
    auto taken = [&](uint32_t ssrc) {
        Bytes p = Rtp(ssrc, 1);
        p.resize(p.size() + SRTP_MAX_TRAILER_LEN);
        int len = 100;
        EXPECT_EQ(srtp_protect(out, p.data(), &len), srtp_err_status_ok);
        p.resize(static_cast<size_t>(len));
        send(p);
        auto arrived = [&] {
            MmvDownStreamLocked locked(inst_.Get());
            const tagMMVDOWNSTREAM *down = MmvDownStreamGet(inst_.Get(), ssrc);
            return down != nullptr && down->uiRecvRtpCount == 1;
        };
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (!arrived()) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            std::this_thread::yield();
        }
        return true;
    };
    for (uint32_t i = 0; i < kStreams; i++) {
        Bytes forged = Rtp(0x0F000000 + i, 1, 110);
        forged[109] = static_cast<uint8_t>(i);
        send(forged);
    }
    EXPECT_TRUE(taken(kSsrc0));
    for (uint32_t k = 1; k <= kStreams + 6; k++) {
        tagMMVSVCRENDER render = renders_[0];
        render.uiSsrc = kSsrc0 + 0x100 + k;
        ASSERT_EQ(MMVSetAllSvcRemoteRenders(inst_.Get(), &render, 1), 0u);
        ASSERT_TRUE(taken(render.uiSsrc)) << "stream " << k;
    }
    srtp_dealloc(out);
    MmvStopStreamThreads(inst_.Get());
    uint32_t active = 0;
    for (const tagSrtpSlot &slot : g_stSrtpGlobalVar.astRecv) {
        active += slot.uiSsrc != 0 && slot.bParked == 0 ? 1 : 0;
    }
    EXPECT_EQ(active, 1u);  // only the stream there now; the others' kept for their SSRCs
    MmvReleaseAllDownStreams(inst_.Get());  // the stream's close takes them all
    for (const tagSrtpSlot &slot : g_stSrtpGlobalVar.astRecv) {
        EXPECT_EQ(slot.uiSsrc, 0u);
    }
}

// An SRTP stream past a sequence wrap leaves the window table and comes back (a minimised window,
// a layout switch): its pictures show again. Its receive context, rollover counter 1 and all,
// stays while it is away; a fresh one would count from 0 and refuse every packet. The far end's
// numbering wraps in the first packets, or jumps across the wrap while the stream is away (a far
// end that went on sending to others). The stream's close frees the slots kept.
TEST_F(RecvPath, SrtpStreamPastItsWrapShowsAgainWhenItComesBack)
{
    struct Case {
        const char *what;
        uint16_t firstSeq;
        uint16_t backSeq;  // the far end's next sequence number when the stream is back; 0: on
    } const cases[] = {
        {"wrapped before it left", 65533, 0},
        {"wrapped while it was away", 50000, 5000},
    };
    srtp_t out = StartSrtpReceive();
    void *window = windows_[0];
    uint32_t shown = 0;
    // One picture at a time (each a key frame), shown before the next.
    auto show = [&](svtest::FarSources &far, uint32_t pictures) {
        for (uint32_t k = 0; k < pictures; k++) {
            far.Feed();
            ASSERT_EQ(ZevVideoSim_WaitWindowFrames(window, ++shown, 5000), ZEV_V_OK)
                << "picture " << k;
        }
    };
    for (size_t row = 0; row < sizeof(cases) / sizeof(cases[0]); row++) {
        const Case &c = cases[row];
        SCOPED_TRACE(c.what);
        tagMMVSVCRENDER render = renders_[0];
        render.uiSsrc = kSsrc0 + 0x100 + static_cast<uint32_t>(row);
        ZevVideoSim_SetFirstSequence(c.firstSeq);
        svtest::FarSources far(far_->Rtp(), far_->LocalPort(), 1, render.uiSsrc, 1);
        ZevVideoSim_SetFirstSequence(0x10000);  // random again for the encoders after these
        far.Protect(out);
        ASSERT_EQ(MMVSetAllSvcRemoteRenders(inst_.Get(), &render, 1), 0u);
        ASSERT_NO_FATAL_FAILURE(show(far, 3));
        uint32_t roc = 0;
        ASSERT_EQ(ZEV_GetSrtpStreamRoc(false, render.uiSsrc, &roc), 0);
        EXPECT_EQ(roc, c.backSeq == 0 ? 1u : 0u);

        // Away: out of the window table, its packets dropped meanwhile.
        ASSERT_EQ(MMVSetAllSvcRemoteRenders(inst_.Get(), renders_.data(), 0), 0u);
        if (c.backSeq != 0) {
            far.SetNextSeq(0, c.backSeq);
        }
        auto dropped = [&] {
            MmvDownStreamLocked locked(inst_.Get());  // the receive thread counts under it
            return inst_->uiRtpDropCount;
        };
        const uint32_t drops = dropped();
        far.Feed();
        ASSERT_TRUE(nuvtest::Eventually([&] { return dropped() > drops; }));

        // Back, on the same window: pictures again.
        ASSERT_EQ(MMVSetAllSvcRemoteRenders(inst_.Get(), &render, 1), 0u);
        ASSERT_NO_FATAL_FAILURE(show(far, 2));
        ASSERT_EQ(ZEV_GetSrtpStreamRoc(false, render.uiSsrc, &roc), 0);
        EXPECT_EQ(roc, 1u);
        far.Protect(nullptr);
    }
    srtp_dealloc(out);
    MmvStopStreamThreads(inst_.Get());
    MmvReleaseAllDownStreams(inst_.Get());  // the stream's close
    for (const tagSrtpSlot &slot : g_stSrtpGlobalVar.astRecv) {
        EXPECT_EQ(slot.uiSsrc, 0u);
    }
}

TEST_F(RecvPath, TwentyFourStreamsEachOnItsOwnWindow)
{
    ASSERT_EQ(MMVSetAllSvcRemoteRenders(inst_.Get(), renders_.data(), kStreams), 0u);
    MmvStartRecvThread(inst_.Get());
    ASSERT_NE(inst_->hRecvThread, 0u);
    svtest::FarSources sources(far_->Rtp(), far_->LocalPort(), kStreams, kSsrc0);
    constexpr uint32_t kFrames = 10;
    for (uint32_t f = 0; f < kFrames; f++) {
        sources.Feed();
        // One frame at a time: the socket buffer never holds more than one round.
        for (void *w : windows_) {
            ASSERT_EQ(ZevVideoSim_WaitWindowFrames(w, f + 1, 5000), ZEV_V_OK) << "frame " << f;
        }
    }
    uint32_t last[kStreams];
    for (uint32_t i = 0; i < kStreams; i++) {
        ZEV_VIDEO_SIM_WINDOW w{};
        ASSERT_EQ(ZevVideoSim_GetWindow(windows_[i], &w, nullptr, 0), ZEV_V_OK);
        EXPECT_EQ(w.hSource, Down(i).hDecChannel) << i;
        EXPECT_EQ(Down(i).uiSsrc, kSsrc0 + i);
        EXPECT_EQ(w.uiFrames, kFrames) << i;
        EXPECT_EQ(w.uiCrcFailures, 0u) << i;
        last[i] = w.uiLastFrameNumber;
    }
    sources.Feed();
    for (uint32_t i = 0; i < kStreams; i++) {
        ASSERT_EQ(ZevVideoSim_WaitWindowFrames(windows_[i], kFrames + 1, 5000), ZEV_V_OK);
        ZEV_VIDEO_SIM_WINDOW w{};
        ASSERT_EQ(ZevVideoSim_GetWindow(windows_[i], &w, nullptr, 0), ZEV_V_OK);
        EXPECT_GT(w.uiLastFrameNumber, last[i]) << i;
    }
    EXPECT_EQ(inst_->uiRtpDropCount, 0u);
}

// The host changes the render set 200 times while 24 streams flow into the receive thread; the
// statistics side reads handles under the table lock meanwhile.
TEST_F(RecvPath, RenderSetChangesWhileStreamsFlow)
{
    const uint32_t threads = ThreadCount();
    ASSERT_EQ(MMVSetAllSvcRemoteRenders(inst_.Get(), renders_.data(), kStreams), 0u);
    MmvStartRecvThread(inst_.Get());
    {
        svtest::FarSources sources(far_->Rtp(), far_->LocalPort(), kStreams, kSsrc0);
        std::atomic<bool> done{false};
        std::thread feeder([&] {
            while (!done.load()) {
                sources.Feed();
                std::this_thread::yield();
            }
        });
        std::thread reader([&] {
            while (!done.load()) {
                MmvDownStreamLocked locked(inst_.Get());
                for (const tagMMVDOWNSTREAM &d : inst_->astSvcDownStream) {
                    if (d.hDecChannel != nullptr) {
                        ZEV_V_DECODER_RECV_STAT st{};
                        EXPECT_EQ(ZEV_V_Decoder_GetRecvStatistics(d.hDecChannel, &st), ZEV_V_OK);
                    }
                }
            }
        });
        for (uint32_t round = 0; round < 200; round++) {
            // Every round drops a few streams, swaps two windows and brings the rest back.
            std::array<tagMMVSVCRENDER, kStreams> set = renders_;
            std::swap(set[round % kStreams].hWindow, set[(round + 7) % kStreams].hWindow);
            const uint32_t n = kStreams - round % 4;
            ASSERT_EQ(MMVSetAllSvcRemoteRenders(inst_.Get(), set.data(), n), 0u);
        }
        done.store(true);
        feeder.join();
        reader.join();
    }
    ASSERT_EQ(MMVSetAllSvcRemoteRenders(inst_.Get(), renders_.data(), kStreams), 0u);
    for (uint32_t i = 0; i < kStreams; i++) {
        EXPECT_EQ(Down(i).uiSsrc, kSsrc0 + i);
        ZEV_VIDEO_SIM_WINDOW w{};
        ASSERT_EQ(ZevVideoSim_GetWindow(windows_[i], &w, nullptr, 0), ZEV_V_OK);
        EXPECT_EQ(w.uiCrcFailures, 0u) << i;
    }
    MmvStopStreamThreads(inst_.Get());
    MmvReleaseAllDownStreams(inst_.Get());
    // The stop joined them; a joined thread stays listed a moment (process_counts.h).
    EXPECT_TRUE(nuvtest::Eventually([&] { return ThreadCount() == threads; }))
        << ThreadCount() << " threads, " << threads << " before";
}

// The close stops the decoders while far-end packets still come: a packet for a stream the close
// is stopping is dropped as one for a stopped decoder, never handed to a decoder the engine has
// stopped (which refuses it, an engine failure raised to the host on a clean close).
TEST_F(RecvPath, PacketsDuringTheCloseNeverReachAStoppedDecoder)
{
    const sockaddr_in from = From("127.0.0.2", far_->Port());
    for (uint32_t round = 0; round < 30; round++) {
        ASSERT_EQ(MMVSetAllSvcRemoteRenders(inst_.Get(), renders_.data(), kStreams), 0u);
        std::atomic<bool> done{false};
        std::atomic<uint32_t> passes{0};
        std::thread router([&] {
            for (uint16_t seq = 0; !done.load(); seq++) {
                for (uint32_t i = 0; i < kStreams; i++) {
                    Route(Rtp(kSsrc0 + i, seq), from);
                }
                passes.fetch_add(1);
            }
        });
        ASSERT_TRUE(nuvtest::Eventually([&] { return passes.load() >= 1; }));
        MmvCloseDownStreams(inst_.Get());
        done.store(true);
        router.join();
        uint32_t notified = 0;
        MmvErrRingRead(nullptr, nullptr, &notified);
        ASSERT_EQ(notified, 0u) << "round " << round;
    }
}

// Far-end RTCP reaches the stream decoders through the thread only from the far end's RTCP port:
// a sender report goes whole to every started decoder and, split, to the stream its block is
// about again.
TEST_F(RecvPath, FarEndRtcpFromItsPortReachesTheDecoders)
{
    ASSERT_EQ(MMVSetAllSvcRemoteRenders(inst_.Get(), renders_.data(), 2), 0u);
    MmvStartRecvThread(inst_.Get());
    // The far end's sender report from stream 0 with one report block about stream 1.
    Bytes sr(52, 0);
    sr[0] = 0x81;
    sr[1] = 200;
    sr[3] = 12;
    for (int i = 0; i < 4; i++) {
        sr[4 + i] = static_cast<uint8_t>(kSsrc0 >> (24 - 8 * i));
        sr[28 + i] = static_cast<uint8_t>((kSsrc0 + 1) >> (24 - 8 * i));
    }
    const sockaddr_in to = From("127.0.0.1", static_cast<uint16_t>(far_->LocalPort() + 1));
    for (int fd : {far_->Rtp(), far_->Rtcp()}) {
        ASSERT_EQ(sendto(fd, sr.data(), sr.size(), 0, reinterpret_cast<const sockaddr *>(&to),
                         sizeof(to)),
                  static_cast<ssize_t>(sr.size()));
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    auto arrived = [&] {
        MmvDownStreamLocked locked(inst_.Get());
        return Down(1).uiRtcpRecvCount != 0;
    };
    while (!arrived() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::yield();
    }
    MmvStopStreamThreads(inst_.Get());
    EXPECT_EQ(Down(0).uiRtcpRecvCount, 0u);
    EXPECT_EQ(Down(1).uiRtcpRecvCount, 1u);
    ZEV_VIDEO_SIM_DECODER d0{};
    ZEV_VIDEO_SIM_DECODER d1{};
    ASSERT_EQ(ZevVideoSim_GetDecoder(Down(0).hDecChannel, &d0), ZEV_V_OK);
    ASSERT_EQ(ZevVideoSim_GetDecoder(Down(1).hDecChannel, &d1), ZEV_V_OK);
    EXPECT_EQ(d0.uiRtcpPackets, 1u);
    EXPECT_EQ(d1.uiRtcpPackets, 2u);
}

}  // namespace
