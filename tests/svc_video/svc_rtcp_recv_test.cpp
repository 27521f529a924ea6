// RTCP from the far end at 127.0.0.2 handed to the receive path: what each stream decoder of the
// engine stand-in takes, the TMMBN that answers a TMMBR (read at the far RTCP socket, by our own
// reader and by tshark, unprotected by an independent libsrtp2 session with SRTP on), event 31 on
// the session callback, a TMMBN that ends the wait for our own TMMBR, and hostile compounds.

#include <sstream>

#include "mmv_send.h"
#include "mmv_stream.h"
#include "mmv_upstream.h"
#include "nuv_test_files.h"
#include "rtc_media_socket.h"
#include "sv_far.h"
#include "sv_feedback.h"
#include "sv_test.h"
#include "svc_rtcp.h"

namespace {

using svtest::Bytes;
using svtest::Cat;
using svtest::Feedback;
using svtest::Items;
using svtest::ListedInstance;
using svtest::ReadFeedback;
using svtest::Report;
using svtest::Sdes;

constexpr uint32_t kFar = 0xFA000001;  // the far end's own SSRC
constexpr uint32_t kUp = 0x0A000001;   // up stream 0: its RTCP decoder takes what concerns it
constexpr uint32_t kDown0 = 0xD0000000;
constexpr uint32_t kDown5 = 0xD0000005;  // decoder made, not started
constexpr uint32_t kDown23 = 0xD0000017;
constexpr uint32_t kUnknown = 0xBAD00000;
constexpr uint32_t kSessionTag = 0x5E55;

ZEV_VIDEO_SIM_DECODER Dec(ZEV_V_HANDLE h)
{
    ZEV_VIDEO_SIM_DECODER d{};
    EXPECT_EQ(ZevVideoSim_GetDecoder(h, &d), ZEV_V_OK);
    return d;
}

// An instance with an up stream and three down streams, its video pair pointed at the far end,
// the session callback recorded.
class RtcpRecv : public svtest::ServiceTest {
protected:
    void SetUp() override
    {
        ServiceTest::SetUp();
        far_ = std::make_unique<svtest::FarEnd>();
        RtcMediaSetRemoteAddr(RTC_MEDIA_VIDEO_RTP, "127.0.0.2", far_->Port());
        inst_->pfnSessionCallBack = svtest::EventLog::Callback;
        inst_->pSessionUserData = reinterpret_cast<void *>(uintptr_t{kSessionTag});
        tagMMVUPSTREAM &up = inst_->astSvcUpStream[0];
        MmvUpSsrcSet(&up, kUp);
        up.uiWidth = 640;
        up.uiHeight = 360;
        ASSERT_EQ(ZEV_V_Decoder_Create(&up.hDecChannel, 1, ZEV_V_ROLE_RTCP), ZEV_V_OK);
        ASSERT_EQ(ZEV_V_Decoder_Start(up.hDecChannel), ZEV_V_OK);
        up.bDecStart = 1;
        const std::pair<uint32_t, uint32_t> downs[] = {{0, kDown0}, {5, kDown5}, {23, kDown23}};
        for (const auto &d : downs) {
            tagMMVDOWNSTREAM &down = inst_->astSvcDownStream[d.first];
            down.uiSsrc = d.second;
            ASSERT_EQ(ZEV_V_Decoder_Create(&down.hDecChannel, 1, ZEV_V_ROLE_MEDIA), ZEV_V_OK);
            if (d.second != kDown5) {
                ASSERT_EQ(ZEV_V_Decoder_Start(down.hDecChannel), ZEV_V_OK);
                down.bDecStart = 1;
            }
        }
    }
    void TearDown() override
    {
        MmvFreeTmmbrTimer(inst_.Get());
        mmvDisableSvcSrtp(inst_.Get(), 0);
        mmvDisableSvcSrtp(inst_.Get(), 1);
        EXPECT_EQ(ZEV_V_Decoder_Delete(inst_->astSvcUpStream[0].hDecChannel), ZEV_V_OK);
        for (tagMMVDOWNSTREAM &down : inst_->astSvcDownStream) {
            if (down.hDecChannel != nullptr) {
                EXPECT_EQ(ZEV_V_Decoder_Delete(down.hDecChannel), ZEV_V_OK);
            }
        }
        far_.reset();
        ServiceTest::TearDown();
    }
    void Recv(Bytes p)
    {
        VideoSvcDecoderRecvRtcpPacket(inst_.Get(), p.data(), static_cast<uint32_t>(p.size()));
    }
    ZEV_V_HANDLE UpDec() const { return inst_->astSvcUpStream[0].hDecChannel; }
    ZEV_V_HANDLE DownDec(uint32_t i) const { return inst_->astSvcDownStream[i].hDecChannel; }
    // RTCP taken by the up stream's decoder and by down streams 0, 5 and 23.
    std::vector<uint32_t> Taken() const
    {
        return {Dec(UpDec()).uiRtcpPackets, Dec(DownDec(0)).uiRtcpPackets,
                Dec(DownDec(5)).uiRtcpPackets, Dec(DownDec(23)).uiRtcpPackets};
    }
    // Compounds handed to those decoders, taken or refused as malformed (the engine stand-in
    // refuses the retransmission requests it does not speak).
    std::vector<uint32_t> Handed() const
    {
        std::vector<uint32_t> n;
        for (ZEV_V_HANDLE h : {UpDec(), DownDec(0), DownDec(5), DownDec(23)}) {
            n.push_back(Dec(h).uiRtcpPackets + Dec(h).uiBadPackets);
        }
        return n;
    }
    std::vector<Bytes> Arrived() const { return svtest::ArrivedRtcp(*far_); }

    ListedInstance inst_;
    std::unique_ptr<svtest::FarEnd> far_;
};

// Reports split per SSRC: each stream's decoder takes the compound about its SSRC, the started
// down streams take a sender report whole besides, a stopped decoder and an unknown SSRC are
// counted.
TEST_F(RtcpRecv, ReportsReachTheDecoderOfTheirSsrc)
{
    const std::vector<uint32_t> blocks = {kUp, kDown0, kDown5, kDown23, kUnknown};
    Recv(Cat({Report(200, kFar, blocks), Sdes(kFar)}));
    EXPECT_EQ(Taken(), (std::vector<uint32_t>{1, 2, 0, 2}));
    EXPECT_EQ(inst_->astSvcDownStream[5].uiRtcpNotStartCount, 1u);
    EXPECT_EQ(inst_->uiRtcpDiscardCount, 1u);
    Recv(Cat({Report(201, kFar, blocks), Sdes(kFar)}));
    EXPECT_EQ(Taken(), (std::vector<uint32_t>{2, 3, 0, 3}));
    EXPECT_EQ(inst_->astSvcDownStream[5].uiRtcpNotStartCount, 2u);
    EXPECT_EQ(inst_->uiRtcpDiscardCount, 2u);
    EXPECT_EQ(inst_->astSvcUpStream[0].uiRtcpRecvCount, 2u);
    EXPECT_EQ(inst_->astSvcDownStream[23].uiRtcpRecvCount, 2u);
    for (ZEV_V_HANDLE h : {UpDec(), DownDec(0), DownDec(23)}) {
        EXPECT_EQ(Dec(h).uiBadPackets, 0u);
    }
    // The far end's TMMBR for our up stream reaches its RTCP decoder only as the list of
    // requests: nothing is split from a report without blocks.
    Recv(Cat({Report(201, kFar, {}), Sdes(kFar)}));
    EXPECT_EQ(Taken(), (std::vector<uint32_t>{2, 3, 0, 3}));
}

// A TMMBR is answered with a TMMBN of its pairs, in clear or under SRTCP, and raised as event 31
// with the rate above the adaptive-rate ceiling, at least 63.
TEST_F(RtcpRecv, TmmbrIsAnsweredAndRaised)
{
    for (bool srtp : {false, true}) {
        SCOPED_TRACE(srtp ? "SRTCP" : "plain");
        const svtest::Suite suite{10, 0};
        _ZEV_V_SRTP_PARAMS params = svtest::SrtpParams(suite);
        std::unique_ptr<svtest::FarSrtp> farIn;
        srtp_t farOut = nullptr;
        if (srtp) {
            ASSERT_EQ(mmvEnableSvcSrtp(inst_.Get(), &params, 0, 1), 0u);
            ASSERT_EQ(mmvEnableSvcSrtp(inst_.Get(), &params, 1, 1), 0u);
            farIn = std::make_unique<svtest::FarSrtp>(suite);
            transport_test::SrtpTestPolicy out;
            out.type = ssrc_any_outbound;
            farOut = transport_test::NewSrtpTestSession(svtest::Key().data(), out);
        }
        inst_->uiArsMaxBitRate = 500;
        struct Case {
            uint32_t rate;
            uint32_t event;
        };
        const Case cases[] = {{500, 63}, {510, 63}, {600, 100}};
        std::vector<Bytes> answers;
        for (const Case &c : cases) {
            SCOPED_TRACE(c.rate);
            svtest::EventLog::Get().Clear();
            const Items pairs = {{0, 7}, {kDown0, c.rate}, {kDown23, 40}};
            Bytes p = Cat({Report(201, kFar, {}), Sdes(kFar), Feedback(3, kFar, pairs)});
            if (srtp) {
                int len = static_cast<int>(p.size());
                p.resize(p.size() + 64);
                ASSERT_EQ(srtp_protect_rtcp(farOut, p.data(), &len), srtp_err_status_ok);
                p.resize(static_cast<size_t>(len));
            }
            Recv(p);
            std::vector<Bytes> got = Arrived();
            ASSERT_EQ(got.size(), 1u);
            if (srtp) {
                ASSERT_EQ(farIn->Unprotect(got[0], true), srtp_err_status_ok);
            }
            const svtest::Compound tmmbn = ReadFeedback(got[0]);
            EXPECT_EQ(tmmbn.fmt, 4u);
            EXPECT_EQ(tmmbn.sender, kUp);
            EXPECT_EQ(tmmbn.items, (Items{{kDown0, c.rate}, {kDown23, 40}}));
            answers.push_back(got[0]);
            std::vector<svtest::Event> ev = svtest::EventLog::Get().Of(MMV_RECV_SVC_TMMBR);
            ASSERT_EQ(ev.size(), 1u);
            EXPECT_EQ(ev[0].hMmv, inst_.Get());
            EXPECT_EQ(ev[0].pUserData, reinterpret_cast<void *>(uintptr_t{kSessionTag}));
            EXPECT_EQ(ev[0].uiLength, 4u);
            EXPECT_EQ(svtest::Word(ev[0], 0), c.event);
        }
        if (srtp) {
            srtp_dealloc(farOut);
            continue;
        }
        // tshark reads the answers as TMMBN of the same pairs.
        const std::string fields =
            transport_test::Tshark(answers, "rtcp",
                                   "-T fields -E occurrence=a -E separator=@ -e rtcp.rtpfb.fmt -e "
                                   "rtcp.rtpfb.tmmbr.fci.ssrc -e _ws.malformed");
        std::istringstream lines(fields);
        std::string line;
        size_t n = 0;
        while (std::getline(lines, line)) {
            const std::vector<std::string> f = transport_test::SplitText(line, '@');
            ASSERT_EQ(f.size(), 3u) << line;
            EXPECT_EQ(f[0], "4");
            EXPECT_EQ(transport_test::SplitText(f[1], ',').size(), 2u) << line;
            EXPECT_EQ(f[2], "") << line;
            n++;
        }
        EXPECT_EQ(n, answers.size()) << fields;
    }
}

// Our TMMBR waits for its TMMBN: the far end's TMMBN ends the wait and no resend follows; a TMMBN
// with nothing waited for changes nothing.
TEST_F(RtcpRecv, TmmbnEndsTheWaitForOurTmmbr)
{
    svtest::VideoLogCapture logs;
    const Bytes tmmbn = Cat({Report(201, kFar, {}), Sdes(kFar), Feedback(4, kFar, {{kDown0, 90}})});
    Recv(tmmbn);
    EXPECT_EQ(logs.CountLine("recv tmmbn, stop hTmmbrResendTimer!"), 0u);
    {
        MmvLockHeld held(g_hSvcHanderLock);
        const tagMMVSVCTMMBRTABLE t = svtest::Table({{kDown0, 90}});
        SVCSendTmmbrPacket(inst_.Get(), &t, 1);
        ASSERT_EQ(inst_->bTmmbrWaitTmmbn, 1u);
    }
    ASSERT_EQ(ReadFeedback(svtest::FarEnd::Recv(far_->Rtcp())).fmt, 3u);
    Recv(tmmbn);
    EXPECT_EQ(logs.CountLine("recv tmmbn, stop hTmmbrResendTimer!"), 1u);
    EXPECT_TRUE(transport_test::RecvWithin(far_->Rtcp(), 1200).empty());
    EXPECT_EQ(logs.CountLine("resend tmmbr ok!"), 0u);
    MmvLockHeld held(g_hSvcHanderLock);
    EXPECT_EQ(inst_->bTmmbrWaitTmmbn, 0u);
}

// Hostile datagrams reach no decoder beyond what their sound packets carry, and nothing is
// answered for them.
TEST_F(RtcpRecv, HostileCompoundsAreDropped)
{
    Bytes lying = Report(201, kFar, {kDown0});
    lying[3] = 40;  // more than the datagram holds
    Bytes zero = {0x80, 201, 0, 0};
    Bytes padded = Report(201, kFar, {kDown0});
    padded[0] |= 0x20;  // padding, pad count 0
    Bytes lyingSdes = Sdes(kFar);
    lyingSdes[3] = 60;
    Bytes tmmbrShort = Feedback(3, kFar, {{kDown0, 100}});
    tmmbrShort[3] = 1;  // too short for its FCI
    Items many;
    for (uint32_t i = 0; i < 26; i++) {
        many.emplace_back(0xE0000000 + i, 64 + i);
    }
    struct Case {
        const char *what;
        Bytes datagram;
        std::vector<uint32_t> taken;  // up stream, down streams 0, 5, 23
        size_t answers;
    };
    const Case cases[] = {
        {"length beyond the datagram", lying, {0, 0, 0, 0}, 0},
        {"length field 0", zero, {0, 0, 0, 0}, 0},
        {"empty datagram", {}, {0, 0, 0, 0}, 0},
        {"pad count 0", padded, {0, 0, 0, 0}, 0},
        {"a lying SDES after a sound report",
         Cat({Report(201, kFar, {kDown0}), lyingSdes}),
         {0, 1, 0, 0},
         0},
        {"TMMBR without its entry", Cat({Report(201, kFar, {}), tmmbrShort}), {0, 0, 0, 0}, 0},
        {"version 0", Bytes(40, 0), {0, 0, 0, 0}, 0},
        {"65,507 bytes", Cat({Report(200, kFar, {kDown0}), Bytes(65507 - 52, 0)}), {0, 0, 0, 0}, 0},
        {"26 TMMBR items", Cat({Report(201, kFar, {}), Feedback(3, kFar, many)}), {0, 0, 0, 0}, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<uint32_t> before = Taken();
        Recv(c.datagram);
        std::vector<uint32_t> now = Taken();
        for (size_t i = 0; i < now.size(); i++) {
            now[i] -= before[i];
        }
        EXPECT_EQ(now, c.taken);
        std::vector<Bytes> got = Arrived();
        ASSERT_EQ(got.size(), c.answers);
        if (c.answers != 0) {
            const svtest::Compound tmmbn = ReadFeedback(got[0]);
            ASSERT_EQ(tmmbn.items.size(), 24u);
            EXPECT_EQ(tmmbn.items.back(), (std::pair<uint32_t, uint32_t>{0xE0000017, 87}));
        }
    }
    for (ZEV_V_HANDLE h : {UpDec(), DownDec(0), DownDec(23)}) {
        EXPECT_EQ(Dec(h).uiBadPackets, 0u);
    }
}

// The far end's keep-alive on the RTCP port (8 bytes, in clear also when SRTP is on) is no RTCP:
// dropped without a line, with SRTP off and on.
TEST_F(RtcpRecv, KeepAlivesOfTheFarEndAreDroppedWithoutALine)
{
    svtest::VideoLogCapture logs;
    const Bytes keepAlive = {0x80, 0x78, 0, 0, 0xFA, 0, 0, 1};
    _ZEV_V_SRTP_PARAMS params = svtest::SrtpParams(svtest::Suite{10, 0});
    for (bool srtp : {false, true}) {
        SCOPED_TRACE(srtp ? "SRTP" : "clear");
        if (srtp) {
            ASSERT_EQ(mmvEnableSvcSrtp(inst_.Get(), &params, 0, 1), 0u);
        }
        logs.Clear();
        Recv(keepAlive);
        EXPECT_EQ(Handed(), (std::vector<uint32_t>{0, 0, 0, 0}));
        EXPECT_TRUE(logs.Get().empty()) << logs.Dump();
        EXPECT_TRUE(Arrived().empty());
    }
}

// With SRTP on, a compound under the wrong key goes nowhere; a retransmission request in clear is
// taken alone, and only when whole.
TEST_F(RtcpRecv, SrtcpWrongKeyAndRequestsInClear)
{
    svtest::VideoLogCapture logs;
    const svtest::Suite suite{10, 0};
    _ZEV_V_SRTP_PARAMS params = svtest::SrtpParams(suite);
    ASSERT_EQ(mmvEnableSvcSrtp(inst_.Get(), &params, 0, 1), 0u);
    Bytes wrongKey = svtest::Key();
    wrongKey[3] ^= 1;
    transport_test::SrtpTestPolicy out;
    out.type = ssrc_any_outbound;
    srtp_t farOut = transport_test::NewSrtpTestSession(wrongKey.data(), out);
    Bytes p =
        Cat({Report(200, kFar, {kUp, kDown0}), Sdes(kFar), Feedback(3, kFar, {{kDown0, 300}})});
    int len = static_cast<int>(p.size());
    p.resize(p.size() + 64);
    ASSERT_EQ(srtp_protect_rtcp(farOut, p.data(), &len), srtp_err_status_ok);
    p.resize(static_cast<size_t>(len));
    srtp_dealloc(farOut);
    Recv(p);
    EXPECT_EQ(Taken(), (std::vector<uint32_t>{0, 0, 0, 0}));
    EXPECT_EQ(logs.Count("ZEV_SrtpUnprotectRtcp fail"), 1u);
    EXPECT_TRUE(Arrived().empty());

    // A request of 48 bytes for down stream 23, then a report that must not be taken in clear.
    auto arq = [](uint32_t ssrc, uint16_t length) {
        Bytes a = {
            1, 'A', 'R', 'Q', static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length)};
        a.resize(40, 0x22);
        svtest::Put32(a, ssrc);
        a.resize(48, 0x33);
        return a;
    };
    Recv(Cat({arq(kDown23, 48), Report(201, kFar, {kUp})}));
    EXPECT_EQ(Handed(), (std::vector<uint32_t>{0, 0, 0, 1}));
    const struct {
        const char *what;
        Bytes datagram;
    } dropped[] = {
        {"length beyond the datagram", arq(kDown23, 49)},
        {"length short of the SSRC", arq(kDown23, 43)},
        {"first byte not 1",
         [&] {
             Bytes a = arq(kDown23, 48);
             a[0] = 0x80;
             return a;
         }()},
        {"cut at 5 bytes", Bytes{1, 'A', 'R', 'Q', 0}},
    };
    for (const auto &d : dropped) {
        SCOPED_TRACE(d.what);
        Recv(d.datagram);
        EXPECT_EQ(Handed(), (std::vector<uint32_t>{0, 0, 0, 1}));
    }
}

}  // namespace
