// The encoder packet send path: the RTCP checks as tables, the callback called as the engine
// calls it with what reaches the far end at 127.0.0.2 (tshark decodes the RTP, libsrtp2 is the
// far end of SRTP and SRTCP), the drops that keep clear or cut packets off the wire, and the
// callback racing the command-queue worker's changes of the up streams.

#include <arpa/inet.h>
#include <srtp2/crypto_types.h>
#include <srtp2/srtp.h>

#include <atomic>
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
#include "sv_test.h"
#include "svc_rtcp.h"

namespace {

using svtest::ListedInstance;
using svtest::ServiceTest;
using transport_test::Bytes;

constexpr uint8_t kExtId = 5;
constexpr uint32_t kUpSsrc[3] = {0x11110001, 0x22220002, 0x33330003};
constexpr uint32_t kDownSsrc = 0x44440004;

void Put32(Bytes &p, uint32_t v)
{
    for (int i = 3; i >= 0; i--) {
        p.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
}

uint32_t Get32(const Bytes &p, size_t at)
{
    return static_cast<uint32_t>(p[at]) << 24 | static_cast<uint32_t>(p[at + 1]) << 16 |
           static_cast<uint32_t>(p[at + 2]) << 8 | p[at + 3];
}

// RTP of `payload` bytes; with an id, one RFC 8285 one-byte element of 12 data bytes (the
// engine's with attribute 101), padded to a word.
Bytes Rtp(uint32_t ssrc, uint16_t seq, size_t payload, uint8_t extId = kExtId)
{
    Bytes p = {static_cast<uint8_t>(extId != 0 ? 0x90 : 0x80), 96, static_cast<uint8_t>(seq >> 8),
               static_cast<uint8_t>(seq)};
    Put32(p, 3000u * seq);
    Put32(p, ssrc);
    if (extId != 0) {
        Bytes ext = {0xBE, 0xDE, 0x00, 0x04, static_cast<uint8_t>(extId << 4 | 11)};
        ext.resize(4 + 16, 0);
        p.insert(p.end(), ext.begin(), ext.end());
    }
    for (size_t i = 0; i < payload; i++) {
        p.push_back(static_cast<uint8_t>(i * 7 + seq));
    }
    return p;
}

// RTCP packets as the engine's encoders make them (RFC 3550, 4585, 5104).
Bytes Header(uint8_t first, uint8_t type, size_t words, uint32_t sender)
{
    Bytes p = {first, type, static_cast<uint8_t>((words - 1) >> 8),
               static_cast<uint8_t>(words - 1)};
    Put32(p, sender);
    return p;
}
Bytes ReportBlock(uint32_t ssrc)
{
    Bytes b;
    Put32(b, ssrc);
    b.resize(24, 0x01);
    return b;
}
Bytes Sr(uint32_t sender, int blocks, uint32_t blockSsrc)
{
    Bytes p = Header(static_cast<uint8_t>(0x80 | blocks), 200, 7 + 6 * blocks, sender);
    p.resize(28, 0x22);
    for (int i = 0; i < blocks; i++) {
        Bytes b = ReportBlock(blockSsrc);
        p.insert(p.end(), b.begin(), b.end());
    }
    return p;
}
Bytes Rr(uint32_t sender, uint32_t blockSsrc)
{
    Bytes p = Header(0x81, 201, 8, sender);
    Bytes b = ReportBlock(blockSsrc);
    p.insert(p.end(), b.begin(), b.end());
    return p;
}
Bytes Sdes(uint32_t sender)
{
    Bytes p = Header(0x81, 202, 4, sender);
    Bytes item = {1, 3, 'Z', 'E', 'V', 0, 0, 0};
    p.insert(p.end(), item.begin(), item.end());
    return p;
}
Bytes Pli(uint32_t sender, uint32_t media)
{
    Bytes p = Header(0x81, 206, 3, sender);
    Put32(p, media);
    return p;
}
Bytes Fir(uint32_t sender, uint32_t target)
{
    Bytes p = Header(0x84, 206, 5, sender);
    Put32(p, 0);
    Put32(p, target);
    Put32(p, 0x07000000);
    return p;
}
Bytes Tmmb(uint8_t fmt, uint32_t sender, uint32_t target, size_t items = 1)
{
    Bytes p = Header(static_cast<uint8_t>(0x80 | fmt), 205, 3 + 2 * items, sender);
    Put32(p, 0);
    for (size_t i = 0; i < items; i++) {
        Put32(p, target);
        Put32(p, 0x0C000000 | 1000u << 9);  // exponent 3, mantissa 1000, overhead 0
    }
    return p;
}
Bytes Arq(uint32_t sender)
{
    Bytes p = {1, 'A', 'R', 'Q', 0, 44};
    Put32(p, sender);
    p.resize(44, 0x5A);
    return p;
}
Bytes Cat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes &b : parts) {
        all.insert(all.end(), b.begin(), b.end());
    }
    return all;
}

Bytes Cut(const Bytes &b, size_t n)
{
    return Bytes(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(n));
}

// The records queued on the instance, oldest first; they stay queued.
std::vector<Bytes> Pending(tagMMVINSTANCE *pstMmv)
{
    tagMMVRTCPCELL *cells = MmvTakePendingRtcp(pstMmv);
    std::vector<Bytes> all;
    for (tagMMVRTCPCELL *c = cells; c != nullptr; c = c->pstNext) {
        EXPECT_EQ(c->stRecord.uiSsrc, 0u);
        all.emplace_back(c->stRecord.aucData, c->stRecord.aucData + c->stRecord.usLen);
        InsertRtcp(pstMmv, c->stRecord.aucData, c->stRecord.usLen);
    }
    MmvFreeRtcpCells(cells);
    return all;
}

size_t PendingCount(tagMMVINSTANCE *pstMmv)
{
    return Pending(pstMmv).size();
}

// The newest record queued.
Bytes PendingHead(tagMMVINSTANCE *pstMmv)
{
    std::vector<Bytes> all = Pending(pstMmv);
    return all.empty() ? Bytes() : all.back();
}

// ---- Checks of one packet ------------------------------------------------------------------

TEST(MmvRtcpCheckTest, TmmbrFirAndSsrcReads)
{
    struct Row {
        const char *what;
        Bytes pkt;
        bool firOut;
        uint32_t result;
        uint32_t fir;  // 0xDEAD: left alone
    };
    const Row rows[] = {
        {"SR + RR + TMMBR", Cat({Sr(1, 1, 9), Rr(1, 9), Tmmb(3, 1, 9)}), true, 1, 0xDEAD},
        {"TMMBN after SDES", Cat({Sr(1, 0, 0), Sdes(1), Tmmb(4, 1, 9)}), true, 1, 0xDEAD},
        {"SR alone", Sr(1, 1, 9), true, 0, 0xDEAD},
        {"NACK is no TMMBR", Cat({Rr(1, 9), Tmmb(1, 1, 9)}), true, 0, 0xDEAD},
        {"FIR gives its target", Cat({Rr(1, 9), Fir(1, 0xCAFE0001)}), true, 0, 0xCAFE0001},
        {"FIR ends the walk before a TMMBR", Cat({Fir(1, 7), Tmmb(3, 1, 9)}), true, 0, 7},
        {"FIR without out value walks on", Cat({Fir(1, 7), Tmmb(3, 1, 9)}), false, 1, 0xDEAD},
        {"FIR cut before its target", Cut(Fir(1, 7), 14), true, 0, 0xDEAD},
        {"PLI is stepped over", Cat({Pli(1, 2), Tmmb(3, 1, 9)}), true, 1, 0xDEAD},
        {"engine ARQ", Arq(1), true, 0, 0xDEAD},
        {"not RTCP", Rtp(1, 1, 20, 0), true, 0, 0xDEAD},
        {"report longer than the compound", Cut(Sr(1, 1, 9), 48), true, 0, 0xDEAD},
        {"one byte", Bytes{0x80}, true, 0, 0xDEAD},
    };
    for (const Row &r : rows) {
        uint32_t fir = 0xDEAD;
        EXPECT_EQ(CheckTmmbrPacket(r.pkt.data(), static_cast<uint32_t>(r.pkt.size()),
                                   r.firOut ? &fir : nullptr),
                  r.result)
            << r.what;
        EXPECT_EQ(fir, r.fir) << r.what;
    }

    Bytes rtp = Rtp(0x01020304, 1, 0, 0);
    EXPECT_EQ(VideoGetSsrc(rtp.data(), 12, 0), htonl(0x01020304));
    EXPECT_EQ(VideoGetSsrc(rtp.data(), 11, 0), 0u);
    Bytes rr = Rr(0x0A0B0C0D, 1);
    EXPECT_EQ(VideoGetSsrc(rr.data(), 8, 1), htonl(0x0A0B0C0D));
    EXPECT_EQ(VideoGetSsrc(rr.data(), 7, 1), 0u);
    EXPECT_EQ(VideoGetSsrc(nullptr, 100, 1), 0u);
}

TEST(MmvRtcpCheckTest, ErrorPacketFlagsAZeroFirstReportBlock)
{
    struct Row {
        const char *what;
        Bytes pkt;
        uint32_t flagged;
    };
    const Row rows[] = {
        {"SR, first block SSRC 0, SDES", Cat({Sr(1, 1, 0), Sdes(1)}), 1},
        {"RR, first block SSRC 0", Rr(1, 0), 1},
        {"RR block 5 + SDES + PSFB", Cat({Rr(1, 5), Sdes(1), Pli(1, 5)}), 0},
        {"SR without blocks before an SDES", Cat({Sr(1, 0, 0), Sdes(1)}), 0},
        {"zero block behind the first packet", Cat({Sr(1, 1, 5), Rr(1, 0)}), 1},
        {"zero block behind an unknown type", Cat({Tmmb(1, 1, 2), Rr(1, 0)}), 0},
        {"zero block cut off", Cut(Sr(1, 1, 0), 30), 0},
        {"engine ARQ", Arq(0), 0},
        {"empty", Bytes{}, 0},
    };
    for (const Row &r : rows) {
        uint32_t flag = 0;
        CheckErrorPacket(r.pkt.data(), static_cast<uint32_t>(r.pkt.size()), &flag);
        EXPECT_EQ(flag, r.flagged) << r.what;
    }
}

// ---- The callback with the video pair pointed at the far end --------------------------------

// An instance with three up streams and one down stream, its video pair pointed at 127.0.0.2.
class SendPath : public ServiceTest {
protected:
    void SetUp() override
    {
        ServiceTest::SetUp();
        far_ = std::make_unique<svtest::FarEnd>();
        RtcMediaSetRemoteAddr(RTC_MEDIA_VIDEO_RTP, "127.0.0.2", far_->Port());
        for (int i = 0; i < 3; i++) {
            MmvUpSsrcSet(&inst_->astSvcUpStream[i], kUpSsrc[i]);
        }
        inst_->astSvcDownStream[2].uiSsrc = kDownSsrc;
        inst_->uiRtpHdrExtId = kExtId;
        inst_->enCaptureType = MMV_CAPTURE_CAMERA;
        MmvFreePendingRtcp(inst_.Get());
        g_uiEnableECPkt.store(0);
    }
    void TearDown() override
    {
        g_uiEnableECPkt.store(0);
        mmvDisableSvcSrtp(inst_.Get(), 1);
        MmvFreePendingRtcp(inst_.Get());
        far_.reset();
        ServiceTest::TearDown();
    }

    uint64_t Up(uint32_t i) const { return reinterpret_cast<uintptr_t>(&inst_->astSvcUpStream[i]); }
    uint64_t Down(uint32_t i) const
    {
        return reinterpret_cast<uintptr_t>(&inst_->astSvcDownStream[i]);
    }
    static void Send(uint64_t user, int isRtcp, const Bytes &p)
    {
        EXPECT_EQ(VideoSvcEncoderSendProcAddMutex(user, isRtcp, p.data(),
                                                  static_cast<uint32_t>(p.size())),
                  0);
    }
    // Everything the far socket received before an end mark sent now on the same socket,
    // appended to *pGot. Callers read every few dozen packets: the socket's buffer is small.
    void Collect(int kind, std::vector<Bytes> *pGot) const
    {
        static const Bytes kEnd = {'e', 'n', 'd', '!'};
        EXPECT_EQ(RtcMediaSendTo(kind, kEnd.data(), kEnd.size()), 4);
        const int fd = kind == RTC_MEDIA_VIDEO_RTP ? far_->Rtp() : far_->Rtcp();
        for (;;) {
            Bytes b = svtest::FarEnd::Recv(fd);
            if (b.empty() || b == kEnd) {
                EXPECT_FALSE(b.empty()) << "end mark lost";
                return;
            }
            pGot->push_back(b);
        }
    }
    std::vector<Bytes> Arrived(int kind) const
    {
        std::vector<Bytes> got;
        Collect(kind, &got);
        return got;
    }

    ListedInstance inst_;
    std::unique_ptr<svtest::FarEnd> far_;
};

TEST_F(SendPath, DirectCallsAsTheEngineMakesThem)
{
    struct Row {
        const char *what;
        uint64_t user;  // 0: the instance's up stream 0
        int isRtcp;
        Bytes pkt;
        bool sent;        // arrives unchanged (RTP: but for the stamp)
        uint32_t rtp;     // uiRtpSendNum added
        uint32_t rtcp;    // uiRtcpSendNum added
        uint32_t keyReq;  // down stream 2's uiKeyReqSendNum added
        size_t pending;   // pending records added
    };
    const uint64_t unknown = Up(0) + 2;
    const Row rows[] = {
        {"unknown user value", unknown, 0, Rtp(kUpSsrc[0], 1, 100), false, 0, 0, 0, 0},
        {"RTP of a down stream entry", Down(5), 0, Rtp(kUpSsrc[0], 1, 100), false, 0, 0, 0, 0},
        {"RTP of no up stream SSRC", Up(0), 0, Rtp(0x5555, 1, 100), false, 0, 0, 0, 0},
        {"RTP under 12 bytes", Up(0), 0, Cut(Rtp(kUpSsrc[0], 1, 0, 0), 11), false, 0, 0, 0, 0},
        {"RTP of up stream 1 on entry 0's encoder", Up(0), 0, Rtp(kUpSsrc[1], 1, 100), true, 1, 0,
         0, 0},
        {"SR, first block SSRC 0, SDES", Up(1), 1, Cat({Sr(kUpSsrc[1], 1, 0), Sdes(kUpSsrc[1])}),
         false, 0, 0, 0, 0},
        {"RR + SDES + PSFB", Down(2), 1, Cat({Rr(kUpSsrc[2], 5), Sdes(kUpSsrc[2]), Pli(1, 5)}),
         true, 0, 1, 0, 0},
        {"engine ARQ", Down(2), 1, Arq(kUpSsrc[2]), true, 0, 1, 0, 0},
        {"TMMBR queued", Down(2), 1, Cat({Rr(kUpSsrc[2], 5), Tmmb(3, kUpSsrc[2], kDownSsrc)}),
         false, 0, 0, 0, 1},
        {"FIR for the down stream", Down(2), 1, Cat({Rr(kUpSsrc[2], 5), Fir(1, kDownSsrc)}), true,
         0, 1, 1, 0},
        {"FIR for another SSRC", Down(2), 1, Cat({Rr(kUpSsrc[2], 5), Fir(1, 77)}), true, 0, 1, 0,
         0},
        {"FIR on an up stream's encoder", Up(2), 1, Cat({Rr(kUpSsrc[2], 5), Fir(1, kDownSsrc)}),
         true, 0, 1, 0, 0},
    };
    for (const Row &r : rows) {
        const uint32_t rtp0 = inst_->uiRtpSendNum;
        const uint32_t rtcp0 = inst_->uiRtcpSendNum;
        const uint32_t key0 = inst_->astSvcDownStream[2].uiKeyReqSendNum;
        const size_t pending0 = PendingCount(inst_.Get());
        Send(r.user, r.isRtcp, r.pkt);
        std::vector<Bytes> got =
            Arrived(r.isRtcp != 0 ? RTC_MEDIA_VIDEO_RTCP : RTC_MEDIA_VIDEO_RTP);
        ASSERT_EQ(got.size(), r.sent ? 1u : 0u) << r.what;
        if (r.sent && r.isRtcp != 0) {
            EXPECT_EQ(got[0], r.pkt) << r.what;
        }
        EXPECT_EQ(inst_->uiRtpSendNum - rtp0, r.rtp) << r.what;
        EXPECT_EQ(inst_->uiRtcpSendNum - rtcp0, r.rtcp) << r.what;
        EXPECT_EQ(inst_->astSvcDownStream[2].uiKeyReqSendNum - key0, r.keyReq) << r.what;
        EXPECT_EQ(PendingCount(inst_.Get()) - pending0, r.pending) << r.what;
    }
    EXPECT_EQ(PendingHead(inst_.Get()), Cat({Rr(kUpSsrc[2], 5), Tmmb(3, kUpSsrc[2], kDownSsrc)}));
    // A null packet is logged with the instance and its index.
    svtest::VideoLogCapture log;
    VideoSvcEncoderSendProcAddMutex(Up(1), 0, nullptr, 100);
    EXPECT_EQ(log.Count("is null, iStreamIndex(1)"), 1u) << log.Dump();
    EXPECT_TRUE(Arrived(RTC_MEDIA_VIDEO_RTP).empty());
}

// From a stream's close to its next open the engine's packets go nowhere and are counted: its
// up streams' encoders run until the command-queue worker removes them, and the host switches
// SRTP off right behind the close.
TEST_F(SendPath, ClosedStreamSendsNothing)
{
    const Bytes rtp = Rtp(kUpSsrc[0], 1, 100);
    const Bytes rtcp = Cat({Rr(kUpSsrc[2], 5), Sdes(kUpSsrc[2]), Pli(1, 5)});
    const uint32_t closed0 = g_stSendDrops.uiClosed.load();
    MmvFlagSet(&inst_->bStreamClosed, 1);
    Send(Up(0), 0, rtp);
    Send(Down(2), 1, rtcp);
    EXPECT_TRUE(Arrived(RTC_MEDIA_VIDEO_RTP).empty());
    EXPECT_TRUE(Arrived(RTC_MEDIA_VIDEO_RTCP).empty());
    EXPECT_EQ(g_stSendDrops.uiClosed.load() - closed0, 2u);
    MmvFlagSet(&inst_->bStreamClosed, 0);  // as the next open leaves it
    Send(Up(0), 0, rtp);
    Send(Down(2), 1, rtcp);
    EXPECT_EQ(Arrived(RTC_MEDIA_VIDEO_RTP).size(), 1u);
    EXPECT_EQ(Arrived(RTC_MEDIA_VIDEO_RTCP).size(), 1u);
}

// What tshark reads of the RTP packets and where the EC markers stand among them.
TEST_F(SendPath, ThreeSsrcsStampedWithMarkersBeforePackets1And101And201)
{
    ASSERT_EQ(MMVSetEnableECPkt(1), 0u);
    std::vector<Bytes> sent;
    std::vector<Bytes> got;
    for (uint16_t n = 0; n < 201; n++) {
        sent.push_back(Rtp(kUpSsrc[n % 3], static_cast<uint16_t>(100 + n / 3), 60 + n));
        Send(Up(n % 3), 0, sent.back());
        if (n % 25 == 24) {
            Collect(RTC_MEDIA_VIDEO_RTP, &got);
        }
    }
    Collect(RTC_MEDIA_VIDEO_RTP, &got);
    ASSERT_EQ(got.size(), 204u);
    std::vector<Bytes> rtp;
    std::vector<size_t> markerAt;  // the RTP packet number (1-based) each marker precedes
    for (const Bytes &b : got) {
        if (b.size() == 12 && b[0] == 0x40) {
            markerAt.push_back(rtp.size() + 1);
            Bytes want = {0x40, 0x61, 0, 0, 0, 0, 0, 0};
            want.insert(want.end(), sent[rtp.size()].begin() + 8, sent[rtp.size()].begin() + 12);
            EXPECT_EQ(b, want);
        } else {
            rtp.push_back(b);
        }
    }
    EXPECT_EQ(markerAt, (std::vector<size_t>{1, 101, 201}));

    std::string fields = transport_test::Tshark(
        rtp, "rtp",
        "-T fields -E separator=, -e rtp.ssrc -e rtp.seq -e rtp.ext.rfc5285.id -e "
        "rtp.ext.rfc5285.data");
    std::istringstream lines(fields);
    std::string line;
    std::set<std::string> ssrcs;
    size_t n = 0;
    uint32_t counter0 = 0;
    uint32_t total0 = 0;
    uint32_t total = 0;
    while (std::getline(lines, line) && n < rtp.size()) {
        std::vector<std::string> f = transport_test::SplitText(line, ',');
        ASSERT_EQ(f.size(), 4u) << line;
        ssrcs.insert(f[0]);
        EXPECT_EQ(std::stoul(f[0], nullptr, 16), kUpSsrc[n % 3]) << line;
        EXPECT_EQ(std::stoul(f[1]), 100 + n / 3) << line;
        EXPECT_EQ(f[2], std::to_string(kExtId)) << line;
        // The element's data (its bytes 1..12): bit 0 set, counter + 1, total + length.
        std::string hex;
        for (char c : f[3]) {
            hex += c == ':' ? "" : std::string(1, c);
        }
        ASSERT_EQ(hex.size(), 24u) << line;
        Bytes data;
        for (size_t i = 0; i < hex.size(); i += 2) {
            data.push_back(static_cast<uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
        }
        EXPECT_EQ(data[0] & 1, 1) << line;
        const uint32_t counter = static_cast<uint32_t>(data[1]) << 8 | data[2];
        const uint32_t sum = Get32(data, 7);
        if (n == 0) {
            counter0 = counter;
            total0 = sum - static_cast<uint32_t>(sent[0].size());
        }
        total += static_cast<uint32_t>(sent[n].size());
        EXPECT_EQ(counter, (counter0 + n) & 0xFFFF) << line;
        EXPECT_EQ(sum, total0 + total) << line;
        // Only the stamp differs from what the engine gave.
        Bytes unstamped = rtp[n];
        std::copy(sent[n].begin() + 17, sent[n].begin() + 29, unstamped.begin() + 17);
        EXPECT_EQ(unstamped, sent[n]) << line;
        n++;
    }
    EXPECT_EQ(n, rtp.size());
    EXPECT_EQ(ssrcs.size(), 3u);
    EXPECT_EQ(inst_->uiRtpSendNum, 201u);
    EXPECT_EQ(inst_->astSvcUpStream[0].uiSendCount, 67u);

    // Markers before RTCP too, on the RTCP socket.
    Send(Down(2), 1, Rr(kUpSsrc[1], 5));
    got = Arrived(RTC_MEDIA_VIDEO_RTCP);
    ASSERT_EQ(got.size(), 2u);
    Bytes marker = {0x40, 0x61, 0, 0, 0, 0, 0, 0};
    Put32(marker, kUpSsrc[1]);
    EXPECT_EQ(got[0], marker);
}

// ---- SRTP -----------------------------------------------------------------------------------
using svtest::FarSrtp;
using svtest::Key;
using svtest::kMki;
using svtest::SrtpParams;
using svtest::Suite;

// Every RTP and RTCP packet unprotects at the far end, with its sequence running on across
// 0xFFFF to 0 and across the SSRC leaving and coming back as an up stream; the engine's ARQ
// stays clear.
TEST_F(SendPath, SrtpSuitesUnprotectAtTheFarEnd)
{
    const Suite suites[] = {{10, 0}, {4, 0}, {10, 1}, {4, 1}};
    for (const Suite &s : suites) {
        SCOPED_TRACE("tag " + std::to_string(s.tagLen) + " mki " + std::to_string(s.mkiLen));
        _ZEV_V_SRTP_PARAMS params = SrtpParams(s);
        ASSERT_EQ(mmvEnableSvcSrtp(inst_.Get(), &params, 1, 1), 0u);
        FarSrtp far(s);
        std::vector<Bytes> sent;
        uint16_t seq = 0xFFF0;
        auto burst = [&](int count) {
            for (int i = 0; i < count; i++, seq++) {
                sent.push_back(Rtp(kUpSsrc[0], seq, 1000));
                Send(Up(0), 0, sent.back());
            }
        };
        burst(12);
        // Removed: packets of the SSRC are dropped; added back, its sequence goes on.
        MmvUpSsrcSet(&inst_->astSvcUpStream[0], 0);
        Send(Up(0), 0, Rtp(kUpSsrc[0], seq, 1000));
        MmvUpSsrcSet(&inst_->astSvcUpStream[0], kUpSsrc[0]);
        burst(12);
        std::vector<Bytes> got = Arrived(RTC_MEDIA_VIDEO_RTP);
        ASSERT_EQ(got.size(), sent.size());
        for (size_t i = 0; i < got.size(); i++) {
            EXPECT_EQ(got[i].size(), sent[i].size() + s.tagLen + s.mkiLen) << i;
            Bytes plain = got[i];
            ASSERT_EQ(far.Unprotect(plain, false), srtp_err_status_ok) << i;
            std::copy(sent[i].begin() + 17, sent[i].begin() + 29, plain.begin() + 17);
            EXPECT_EQ(plain, sent[i]) << i;
            // A replay is refused: each packet was new to the far end.
            Bytes again = got[i];
            EXPECT_NE(far.Unprotect(again, false), srtp_err_status_ok) << i;
        }
        EXPECT_EQ(far.Roc(kUpSsrc[0]), 1u);
        EXPECT_EQ(inst_->astSvcUpStream[0].uiSendRoc, 1u);

        const Bytes compounds[] = {Cat({Rr(kUpSsrc[0], 5), Sdes(kUpSsrc[0])}),
                                   Cat({Rr(kUpSsrc[0], 5), Fir(kUpSsrc[0], kDownSsrc)})};
        for (const Bytes &c : compounds) {
            Send(Down(2), 1, c);
        }
        Send(Down(2), 1, Arq(kUpSsrc[0]));
        got = Arrived(RTC_MEDIA_VIDEO_RTCP);
        ASSERT_EQ(got.size(), 3u);
        for (size_t i = 0; i < 2; i++) {
            Bytes plain = got[i];
            ASSERT_EQ(far.Unprotect(plain, true), srtp_err_status_ok) << i;
            EXPECT_EQ(plain, compounds[i]) << i;
        }
        EXPECT_EQ(got[2], Arq(kUpSsrc[0]));
        inst_->astSvcUpStream[0].uiSendRoc = 0;
        ASSERT_EQ(mmvDisableSvcSrtp(inst_.Get(), 1), 0u);
    }
}

// SRTP asked for without sessions, protection failures and packets that leave no room for tag
// and MKI: nothing leaves in clear, nothing is cut, every drop is counted.
TEST_F(SendPath, WhatCannotBeProtectedOrHeldIsDroppedAndCounted)
{
    _ZEV_V_SRTP_PARAMS bad = SrtpParams({10, 0});
    bad.uiCipherKeyLen = 46;  // more key than the table carries: no session
    EXPECT_EQ(mmvEnableSvcSrtp(inst_.Get(), &bad, 1, 0), 1u);
    ASSERT_EQ(inst_->bSrtpSendEnable, MMV_SRTP_ON_NO_SESSION);
    const uint32_t rtpDrops = g_stSendDrops.uiRtpProtect.load();
    const uint32_t rtcpDrops = g_stSendDrops.uiRtcpProtect.load();
    Send(Up(1), 0, Rtp(kUpSsrc[1], 1, 800));
    Send(Down(2), 1, Cat({Rr(kUpSsrc[1], 5), Sdes(kUpSsrc[1])}));
    EXPECT_TRUE(Arrived(RTC_MEDIA_VIDEO_RTP).empty());
    EXPECT_TRUE(Arrived(RTC_MEDIA_VIDEO_RTCP).empty());
    EXPECT_EQ(g_stSendDrops.uiRtpProtect.load() - rtpDrops, 1u);
    EXPECT_EQ(g_stSendDrops.uiRtcpProtect.load() - rtcpDrops, 1u);
    EXPECT_EQ(inst_->uiRtpSendFailNum, 1u);
    EXPECT_EQ(inst_->uiRtpSendNum, 0u);

    // With sessions: a 1990-byte packet leaves no room for tag and MKI (ASan watches the
    // buffer); one that leaves room is sent.
    _ZEV_V_SRTP_PARAMS good = SrtpParams({10, 1});
    ASSERT_EQ(mmvEnableSvcSrtp(inst_.Get(), &good, 1, 1), 0u);
    const uint32_t noRoom = g_stSendDrops.uiNoRoom.load();
    Bytes big = Rtp(kUpSsrc[1], 2, 1990 - 32);
    ASSERT_EQ(big.size(), 1990u);
    Send(Up(1), 0, big);
    Bytes fits = Rtp(kUpSsrc[1], 3, MMV_SEND_BUFFER - MMV_SEND_PROTECT_ROOM - 32);
    Send(Up(1), 0, fits);
    Bytes bigRtcp = Cat({Rr(kUpSsrc[1], 5), Bytes(1970, 0)});
    bigRtcp[0] = 0x81;
    Send(Down(2), 1, bigRtcp);
    std::vector<Bytes> got = Arrived(RTC_MEDIA_VIDEO_RTP);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].size(), fits.size() + 11);
    EXPECT_TRUE(Arrived(RTC_MEDIA_VIDEO_RTCP).empty());
    EXPECT_EQ(g_stSendDrops.uiNoRoom.load() - noRoom, 2u);
    EXPECT_EQ(inst_->uiRtpSendFailNum, 2u);

    // A TMMBR compound over the 1500 bytes of a pending record is dropped whole; one of
    // exactly 1500 bytes is queued whole.
    const uint32_t tooLong = g_stSendDrops.uiRtcpTooLong.load();
    Bytes over = Cat({Rr(kUpSsrc[1], 5), Tmmb(3, kUpSsrc[1], kDownSsrc, 197)});
    ASSERT_EQ(over.size(), 1620u);
    Send(Down(2), 1, over);
    EXPECT_EQ(PendingCount(inst_.Get()), 0u);
    EXPECT_EQ(g_stSendDrops.uiRtcpTooLong.load() - tooLong, 1u);
    Bytes full = Cat({Rr(kUpSsrc[1], 5), Tmmb(3, kUpSsrc[1], kDownSsrc, 182)});
    ASSERT_EQ(full.size(), 1500u);
    Send(Down(2), 1, full);
    EXPECT_EQ(PendingHead(inst_.Get()), full);
}

// Engine threads send while the worker removes and adds up streams and the RTCP thread takes
// the pending records: no race, no deadlock, and no packet of a removed SSRC counted.
TEST_F(SendPath, SendingWhileTheUpStreamsChange)
{
    std::atomic<bool> stop{false};
    std::vector<std::thread> engine;
    for (uint32_t t = 0; t < 3; t++) {
        engine.emplace_back([&, t] {
            uint16_t seq = 0;
            while (!stop.load()) {
                Send(Up(t), 0, Rtp(kUpSsrc[t], seq++, 300));
                if (seq % 16 == 0) {
                    Send(Down(2), 1, Cat({Rr(kUpSsrc[t], 5), Tmmb(3, kUpSsrc[t], kDownSsrc)}));
                }
            }
        });
    }
    std::thread worker([&] {
        for (int round = 0; round < 300; round++) {
            MmvLockHeld held(g_hSvcHanderLock);
            tagMMVUPSTREAM &up = inst_->astSvcUpStream[round % 3];
            MmvUpSsrcSet(&up, round % 2 == 0 ? 0 : kUpSsrc[round % 3]);
        }
        for (int i = 0; i < 3; i++) {
            MmvUpSsrcSet(&inst_->astSvcUpStream[i], kUpSsrc[i]);
        }
    });
    std::thread rtcp([&] {
        for (int round = 0; round < 300; round++) {
            MmvFreePendingRtcp(inst_.Get());
        }
    });
    worker.join();
    rtcp.join();
    stop.store(true);
    for (std::thread &t : engine) {
        t.join();
    }
    uint32_t perStream = 0;
    for (int i = 0; i < 3; i++) {
        perStream += inst_->astSvcUpStream[i].uiSendCount;
    }
    EXPECT_EQ(perStream, inst_->uiRtpSendNum);
}

// ---- Through up streams made by posted tables ------------------------------------------------

using svtest::FarReader;
using svtest::UpEntry;

// A camera stream to 127.0.0.2 with SRTP (80-bit tags, 1-byte MKI) and extension id 7; three
// layers posted, one taken away and given back: every RTP and RTCP packet at the far end
// unprotects with libsrtp2 (replay and rollover checks included), carries the stamped element,
// and the layer given back goes on with its sequence.
class SendPathStream : public ServiceTest {};

TEST_F(SendPathStream, PostedLayersLeaveProtectedAndStamped)
{
    svtest::VideoLogCapture logs;
    svtest::FarEnd far;
    void *h = nullptr;
    ASSERT_EQ(MMVOpenChannel(&h), 0u);
    tagMMVSRTPPARAMS srtp = svtest::HostSrtpParams(Key().data());
    srtp.uiMkiLen = 1;
    srtp.uiMkiValue = kMki[0];
    ASSERT_EQ(MMVEnableSrtpInfo(h, &srtp, 1), 0u);
    tagMMVOPENPARAMS p = svtest::CameraStreamParams(far);
    p.uiRtpHdrExtId = 7;
    ASSERT_EQ(MMVOpenStream(h, &p), 0u);

    FarReader rtp(far.Rtp());
    FarReader rtcp(far.Rtcp());
    auto post = [&](const std::vector<tagMMVSVCSTREAMENTRY> &layers) {
        tagMMVSVCRESOLUTIONTABLE t = svtest::UpTable(layers, 1);
        size_t before = logs.Count("SVC UP STREAM PARAM(");
        ASSERT_EQ(MMVUpdateSvcUpStream(h, &t), 0u);
        ASSERT_TRUE(
            nuvtest::Eventually([&] { return logs.Count("SVC UP STREAM PARAM(") == before + 1; }));
    };
    const tagMMVSVCSTREAMENTRY a = UpEntry(0, 0x101, 1280, 720);
    const tagMMVSVCSTREAMENTRY b = UpEntry(0, 0x102, 640, 360);
    const tagMMVSVCSTREAMENTRY c = UpEntry(0, 0x103, 320, 180);
    auto count = [&](uint32_t ssrc, size_t from) {
        std::vector<Bytes> got = rtp.Got();
        size_t n = 0;
        for (size_t i = from; i < got.size(); i++) {
            n += got[i].size() > 12 && Get32(got[i], 8) == ssrc ? 1 : 0;
        }
        return n;
    };
    post({a, b, c});
    ASSERT_TRUE(nuvtest::Eventually(
        [&] { return count(0x101, 0) >= 3 && count(0x102, 0) >= 3 && count(0x103, 0) >= 3; }));
    post({a, c});
    const size_t removedAt = rtp.Got().size();
    post({a, b, c});
    ASSERT_TRUE(nuvtest::Eventually([&] { return count(0x102, removedAt) >= 3; }));
    ASSERT_TRUE(nuvtest::Eventually([&] { return !rtcp.Got().empty(); }));
    EXPECT_EQ(MMVCloseStream(h), 0u);
    EXPECT_EQ(MMVCloseChannel(h), 0u);

    FarSrtp peer({10, 1});
    std::set<uint32_t> ssrcs;
    size_t rtpChecked = 0;
    std::vector<uint32_t> seqB;
    for (const Bytes &got : rtp.Got()) {
        if (got.size() >= 2 && got[0] == 0x80 && got[1] == 0x78) {
            continue;  // the keep-alive, in clear by design
        }
        Bytes plain = got;
        ASSERT_EQ(peer.Unprotect(plain, false), srtp_err_status_ok) << rtpChecked;
        ASSERT_GE(plain.size(), 32u);
        EXPECT_EQ(plain[0] & 0x10, 0x10);
        EXPECT_EQ(Get32(plain, 12) >> 16, 0xBEDEu);
        EXPECT_EQ(plain[16] >> 4, 7);
        EXPECT_EQ(plain[17] & 1, 1);
        const uint32_t ssrc = Get32(plain, 8);
        ssrcs.insert(ssrc);
        if (ssrc == 0x102) {
            seqB.push_back(static_cast<uint32_t>(plain[2]) << 8 | plain[3]);
        }
        rtpChecked++;
    }
    EXPECT_EQ(ssrcs, (std::set<uint32_t>{0x101, 0x102, 0x103}));
    // The layer given back went on with its sequence: no number came twice (the far end's
    // replay check above would have refused it), none was skipped by a fresh start, which
    // jumps to a random number. A short step forward is packets the reader missed: on a loaded
    // machine its socket's buffer can overflow while it waits for a processor.
    constexpr uint32_t kMissedAtMost = 64;
    for (size_t i = 1; i < seqB.size(); i++) {
        const uint32_t step = (seqB[i] - seqB[i - 1]) & 0xFFFF;
        EXPECT_GE(step, 1u) << i;
        EXPECT_LE(step, kMissedAtMost) << i;
    }
    size_t rtcpChecked = 0;
    for (const Bytes &got : rtcp.Got()) {
        if (got.size() >= 2 && got[0] == 0x80 && got[1] == 0x78) {
            continue;
        }
        Bytes plain = got;
        EXPECT_EQ(peer.Unprotect(plain, true), srtp_err_status_ok) << rtcpChecked;
        rtcpChecked++;
    }
    EXPECT_GT(rtcpChecked, 0u);
    EXPECT_EQ(svtest::EngineObjects(), 0u);
}

}  // namespace
