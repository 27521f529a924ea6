// The encoders' TMMBR-bearing RTCP merged before it leaves: stand-in RTCP encoders hand their
// compounds to the service's packet callback, the merge sends one compound per change at the far
// end at 127.0.0.2 (read by tshark, unprotected by an independent libsrtp2 session), 25 records
// leave in two compounds, two instances send under their own SRTP settings, and the RTCP send
// thread merges about every 1.2 s.

#include <chrono>
#include <memory>
#include <set>
#include <sstream>
#include <thread>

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
using svtest::Report;

constexpr uint32_t kUp = 0x0A000001;
const uint32_t kSlots[3] = {0, 9, 23};
const uint32_t kDowns[3] = {0xD0000001, 0xD0000002, 0xD0000003};

// The TMMBR SSRCs and the format of each RTCP compound, as tshark reads them.
struct Seen {
    std::vector<std::set<uint32_t>> tmmbrSsrcs;
    size_t malformed = 0;
};

Seen Decode(const std::vector<Bytes> &compounds)
{
    Seen seen;
    if (compounds.empty()) {
        return seen;
    }
    const std::string out = transport_test::Tshark(
        compounds, "rtcp",
        "-T fields -E occurrence=a -E separator=@ -e rtcp.rtpfb.tmmbr.fci.ssrc -e _ws.malformed");
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        const std::vector<std::string> f = transport_test::SplitText(line, '@');
        std::set<uint32_t> ssrcs;
        for (const std::string &v : transport_test::SplitText(f[0], ',')) {
            if (!v.empty()) {
                ssrcs.insert(static_cast<uint32_t>(std::stoul(v, nullptr, 0)));
            }
        }
        seen.tmmbrSsrcs.push_back(ssrcs);
        seen.malformed += f.size() > 1 && !f[1].empty() ? 1 : 0;
    }
    return seen;
}

// One encoder's compound: an empty receiver report and a TMMBR for a down stream.
Bytes EncoderRtcp(uint32_t ssrc, uint32_t rate)
{
    return Cat({Report(201, kUp, {}), Feedback(3, kUp, {{ssrc, rate}})});
}

// An instance with an up stream and three down streams whose RTCP encoders send through the
// service's packet callback, its video pair pointed at the far end.
class RtcpMerge : public svtest::ServiceTest {
protected:
    void SetUp() override
    {
        ServiceTest::SetUp();
        far_ = std::make_unique<svtest::FarEnd>();
        RtcMediaSetRemoteAddr(RTC_MEDIA_VIDEO_RTP, "127.0.0.2", far_->Port());
        MmvUpSsrcSet(&inst_->astSvcUpStream[0], kUp);
        for (int k = 0; k < 3; k++) {
            tagMMVDOWNSTREAM &down = inst_->astSvcDownStream[kSlots[k]];
            down.uiSsrc = kDowns[k];
            ASSERT_EQ(ZEV_V_Encoder_Create(&down.hEncChannel, 1, ZEV_V_ROLE_RTCP), ZEV_V_OK);
            ASSERT_EQ(
                ZEV_V_Encoder_SetPktCallBack(down.hEncChannel, VideoSvcEncoderSendProcAddMutex,
                                             reinterpret_cast<uintptr_t>(&down), nullptr),
                ZEV_V_OK);
            // Started for the compounds handed to it, without periodic reports of its own.
            const uint32_t stop = 1;
            ASSERT_EQ(ZEV_V_Encoder_SetHighExtAttribute(
                          down.hEncChannel, ZEV_V_ENCODER_STOP_SEND_RTCP, &stop, sizeof(stop)),
                      ZEV_V_OK);
            ASSERT_EQ(ZEV_V_Encoder_Start(down.hEncChannel), ZEV_V_OK);
        }
    }
    void TearDown() override
    {
        MmvStopStreamThreads(inst_.Get());
        mmvDisableSvcSrtp(inst_.Get(), 1);
        for (tagMMVDOWNSTREAM &down : inst_->astSvcDownStream) {
            if (down.hEncChannel != nullptr) {
                EXPECT_EQ(ZEV_V_Encoder_Delete(down.hEncChannel), ZEV_V_OK);
            }
        }
        MmvFreePendingRtcp(inst_.Get());
        far_.reset();
        ServiceTest::TearDown();
    }
    // Each encoder hands its TMMBR (rates[k] for down stream k) to the service.
    void Emit(const uint32_t (&rates)[3])
    {
        for (int k = 0; k < 3; k++) {
            const Bytes p = EncoderRtcp(kDowns[k], rates[k]);
            ASSERT_EQ(ZevVideoSim_EmitRtcp(inst_->astSvcDownStream[kSlots[k]].hEncChannel, p.data(),
                                           static_cast<uint32_t>(p.size())),
                      ZEV_V_OK);
        }
    }
    std::vector<Bytes> Arrived() const { return svtest::ArrivedRtcp(*far_); }

    ListedInstance inst_;
    std::unique_ptr<svtest::FarEnd> far_;
};

// Three encoders' requests leave as one compound; the same requests again send nothing, a
// changed rate sends them all again.
TEST_F(RtcpMerge, OneCompoundPerChange)
{
    MmvRtcpMerge merge;
    const std::set<uint32_t> all(std::begin(kDowns), std::end(kDowns));
    struct Step {
        const char *what;
        uint32_t rates[3];
        bool emit;
        uint32_t sent;
    };
    const Step steps[] = {
        {"first requests", {100, 200, 1500}, true, 1},
        {"unchanged", {100, 200, 1500}, true, 0},
        {"one rate changed", {100, 131071, 1500}, true, 1},
        {"nothing queued", {0, 0, 0}, false, 0},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.what);
        if (s.emit) {
            Emit(s.rates);
        }
        EXPECT_EQ(HandlePktDataComposeRtcp(inst_.Get(), &merge), s.sent);
        const std::vector<Bytes> got = Arrived();
        ASSERT_EQ(got.size(), s.sent);
        if (s.sent != 0) {
            const Seen seen = Decode(got);
            ASSERT_EQ(seen.tmmbrSsrcs.size(), 1u);
            EXPECT_EQ(seen.tmmbrSsrcs[0], all);
            EXPECT_EQ(seen.malformed, 0u);
        }
        EXPECT_EQ(MmvTakePendingRtcp(inst_.Get()), nullptr);  // every record left the queue
    }
    EXPECT_EQ(merge.vecPrev.size(), 1u);
    EXPECT_EQ(merge.vecPrev[0][1].uiSsrc, kDowns[1]);
    EXPECT_EQ(merge.vecPrev[0][1].uiBitrate, 131071u);
}

// 25 records of one cycle all leave, in rounds of 20 and 5; each round is compared with its own
// last list, so the same 25 again send nothing.
TEST_F(RtcpMerge, TwentyFiveRecordsAllLeave)
{
    MmvRtcpMerge merge;
    std::set<uint32_t> want;
    for (uint32_t i = 0; i < 25; i++) {
        want.insert(0xE0000000 + i);
    }
    for (int pass = 0; pass < 2; pass++) {
        SCOPED_TRACE(pass);
        for (uint32_t ssrc : want) {
            const Bytes p = EncoderRtcp(ssrc, 300);
            InsertRtcp(inst_.Get(), p.data(), static_cast<uint32_t>(p.size()));
        }
        EXPECT_EQ(HandlePktDataComposeRtcp(inst_.Get(), &merge), pass == 0 ? 2u : 0u);
        const std::vector<Bytes> got = Arrived();
        if (pass != 0) {
            EXPECT_TRUE(got.empty());
            continue;
        }
        ASSERT_EQ(got.size(), 2u);
        const Seen seen = Decode(got);
        ASSERT_EQ(seen.tmmbrSsrcs.size(), 2u);
        EXPECT_EQ(seen.malformed, 0u);
        EXPECT_EQ(seen.tmmbrSsrcs[0].size(), 20u);
        EXPECT_EQ(seen.tmmbrSsrcs[1].size(), 5u);
        std::set<uint32_t> left = seen.tmmbrSsrcs[0];
        left.insert(seen.tmmbrSsrcs[1].begin(), seen.tmmbrSsrcs[1].end());
        EXPECT_EQ(left, want);
    }
}

// Two instances, each with its own queue, merge and SRTP setting: one protected, one in clear;
// a compound that cannot be protected is dropped, counted and sent with a later merge.
TEST_F(RtcpMerge, InstancesSendUnderTheirOwnSrtp)
{
    ListedInstance other;
    MmvUpSsrcSet(&other->astSvcUpStream[0], kUp + 1);
    const svtest::Suite suite{10, 0};
    _ZEV_V_SRTP_PARAMS params = svtest::SrtpParams(suite);
    ASSERT_EQ(mmvEnableSvcSrtp(inst_.Get(), &params, 1, 1), 0u);
    svtest::FarSrtp peer(suite);
    MmvRtcpMerge mergeA;
    MmvRtcpMerge mergeB;
    Emit({100, 200, 300});
    const Bytes p = EncoderRtcp(0xB0000001, 50);
    InsertRtcp(other.Get(), p.data(), static_cast<uint32_t>(p.size()));
    EXPECT_EQ(HandlePktDataComposeRtcp(other.Get(), &mergeB), 1u);
    EXPECT_EQ(HandlePktDataComposeRtcp(inst_.Get(), &mergeA), 1u);
    std::vector<Bytes> got = Arrived();
    ASSERT_EQ(got.size(), 2u);
    const Seen clear = Decode({got[0]});
    ASSERT_EQ(clear.tmmbrSsrcs.size(), 1u);
    EXPECT_EQ(clear.tmmbrSsrcs[0], (std::set<uint32_t>{0xB0000001}));
    Bytes plain = got[1];
    ASSERT_EQ(peer.Unprotect(plain, true), srtp_err_status_ok);
    const Seen merged = Decode({plain});
    ASSERT_EQ(merged.tmmbrSsrcs.size(), 1u);
    EXPECT_EQ(merged.tmmbrSsrcs[0], (std::set<uint32_t>(std::begin(kDowns), std::end(kDowns))));

    // SRTP asked for without a session: dropped and counted, never in clear.
    ASSERT_EQ(mmvDisableSvcSrtp(inst_.Get(), 1), 0u);
    _ZEV_V_SRTP_PARAMS bad = params;
    bad.uiCipherKeyLen = 46;
    ASSERT_EQ(mmvEnableSvcSrtp(inst_.Get(), &bad, 1, 0), 1u);
    const uint32_t drops = g_stSendDrops.uiRtcpProtect.load();
    Emit({100, 200, 999});
    EXPECT_EQ(HandlePktDataComposeRtcp(inst_.Get(), &mergeA), 0u);
    EXPECT_TRUE(Arrived().empty());
    EXPECT_EQ(g_stSendDrops.uiRtcpProtect.load() - drops, 1u);
    // With the session back, the same requests are still news.
    ASSERT_EQ(mmvEnableSvcSrtp(inst_.Get(), &params, 1, 1), 0u);
    Emit({100, 200, 999});
    EXPECT_EQ(HandlePktDataComposeRtcp(inst_.Get(), &mergeA), 1u);
    got = Arrived();
    ASSERT_EQ(got.size(), 1u);
    svtest::FarSrtp peer2(suite);
    EXPECT_EQ(peer2.Unprotect(got[0], true), srtp_err_status_ok);
    MmvFreePendingRtcp(other.Get());
}

// The RTCP send thread merges about every 1.2 s: the requests leave once, and the same ones
// again do not.
TEST_F(RtcpMerge, ThreadMergesEveryCycle)
{
    svtest::FarReader reader(far_->Rtcp());
    MmvStartRtcpSendThread(inst_.Get());
    ASSERT_NE(inst_->hSvcRtcpSendThread, 0u);
    const auto start = std::chrono::steady_clock::now();
    Emit({100, 200, 300});
    ASSERT_TRUE(nuvtest::Eventually([&] { return !reader.Got().empty(); }, 3000));
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(took, std::chrono::milliseconds(2500));
    Emit({100, 200, 300});
    // The next cycle empties the queue and sends nothing new; a further cycle's time passes too.
    ASSERT_TRUE(nuvtest::Eventually(
        [&] { return __atomic_load_n(&inst_->pstPendingRtcp, __ATOMIC_ACQUIRE) == nullptr; },
        3000));
    std::this_thread::sleep_for(std::chrono::milliseconds(1300));
    const std::vector<Bytes> got = reader.Got();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(Decode(got).tmmbrSsrcs[0].size(), 3u);
    MmvStopStreamThreads(inst_.Get());
    EXPECT_EQ(inst_->hSvcRtcpSendThread, 0u);
}

}  // namespace
