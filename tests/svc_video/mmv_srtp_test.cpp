// SRTP of a video stream: the engine record made of the host's parameters, the receive side of
// the SRTP table checked against RTP protected by an independent libsrtp2 session, and a stream
// opened with SRTP that takes nothing in clear before its receive side is enabled.

#include <arpa/inet.h>
#include <srtp2/srtp.h>

#include <algorithm>

#include "mmv_downstream.h"
#include "mmv_stream.h"
#include "nuv_test_files.h"
#include "srtp_test_session.h"
#include "sv_far.h"
#include "sv_rtcp_compounds.h"
#include "sv_test.h"

namespace {

using svtest::ListedInstance;
using svtest::ServiceTest;

constexpr uint32_t kSsrc = 0x0BADCAFE;

std::vector<uint8_t> KeyOf(uint8_t seed)
{
    std::vector<uint8_t> k(30);
    for (size_t i = 0; i < k.size(); i++) {
        k[i] = static_cast<uint8_t>(seed + 11 * i);
    }
    return k;
}

tagMMVSRTPPARAMS HostParams(uint8_t seed, uint32_t bIsChanged = 0)
{
    tagMMVSRTPPARAMS p = svtest::HostSrtpParams(KeyOf(seed).data());
    p.bIsChanged = bIsChanged;
    return p;
}

// The far end: AES-128 counter mode with 80-bit HMAC-SHA1 tags, keyed like HostParams(seed),
// sending or receiving.
class Peer {
public:
    explicit Peer(uint8_t seed, bool bSends = true)
    {
        transport_test::SrtpTestPolicy pol;
        pol.type = bSends ? ssrc_any_outbound : ssrc_any_inbound;
        pol.allowRepeatTx = true;
        ctx_ = transport_test::NewSrtpTestSession(KeyOf(seed).data(), pol);
    }
    ~Peer() { srtp_dealloc(ctx_); }
    Peer(const Peer &) = delete;
    Peer &operator=(const Peer &) = delete;

    // An RTP packet of 100 payload bytes with that sequence number, protected.
    std::vector<uint8_t> Packet(uint16_t seq)
    {
        std::vector<uint8_t> p(12 + 100 + 32, 0);
        p[0] = 0x80;
        p[1] = 96;
        p[2] = static_cast<uint8_t>(seq >> 8);
        p[3] = static_cast<uint8_t>(seq);
        uint32_t ts = 3000u * seq;
        for (int i = 0; i < 4; i++) {
            p[4 + i] = static_cast<uint8_t>(ts >> (24 - 8 * i));
            p[8 + i] = static_cast<uint8_t>(kSsrc >> (24 - 8 * i));
        }
        for (int i = 0; i < 100; i++) {
            p[12 + i] = static_cast<uint8_t>(i ^ seq);
        }
        int len = 112;
        EXPECT_EQ(srtp_protect(ctx_, p.data(), &len), srtp_err_status_ok);
        p.resize(len);
        return p;
    }

    // An RTCP compound, protected.
    std::vector<uint8_t> Compound(std::vector<uint8_t> p)
    {
        int len = static_cast<int>(p.size());
        p.resize(p.size() + 64);  // room for the index, the MKI and the tag
        EXPECT_EQ(srtp_protect_rtcp(ctx_, p.data(), &len), srtp_err_status_ok);
        p.resize(static_cast<size_t>(len));
        return p;
    }

    int Unprotect(uint8_t *pucPacket, int *piLen) { return srtp_unprotect(ctx_, pucPacket, piLen); }

private:
    srtp_t ctx_ = nullptr;
};

// 0 when the table's receive side takes the packet.
int Receive(std::vector<uint8_t> p)
{
    int len = static_cast<int>(p.size());
    return ZEV_SrtpUnprotectById(ZEV_SrtpGetRecv(kSsrc), p.data(), &len);
}

TEST(MmvSrtpRecordTest, HostParametersBecomeTheEngineRecord)
{
    struct Row {
        uint32_t cipher, auth, keyLen, mkiValue, captureType;
        uint32_t wantCipher, wantAuth, wantWindow;
    };
    const Row rows[] = {
        {1, 3, 30, 0x1234, MMV_CAPTURE_CAMERA, 1, 3, 4096},
        {2, 1, 30, 0xFF, MMV_CAPTURE_PICTURE, 0, 0, 4096},
        {1, 3, 16, 0x01, MMV_CAPTURE_DATA, 1, 3, 4096},
        {0, 0, 30, 0x100, MMV_CAPTURE_ZENTA_AUX, 0, 0, 0},
        {1, 3, 46, 7, MMV_CAPTURE_DEFAULT, 1, 3, 0},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.keyLen);
        tagMMVSRTPPARAMS in{};
        in.uiCipherType = r.cipher;
        in.uiKeyLen = r.keyLen;
        in.uiAuthType = r.auth;
        in.uiAuthKeyLen = 20;
        in.uiAuthTagLen = 4;
        for (size_t i = 0; i < sizeof(in.aucKey); i++) {
            in.aucKey[i] = static_cast<uint8_t>(0xA0 + i);
        }
        in.uiMkiLen = 1;
        in.uiMkiValue = r.mkiValue;
        _ZEV_V_SRTP_PARAMS out;
        memset(&out, 0xEE, sizeof(out));
        MmvFillSrtpParams(&out, &in, r.captureType);
        EXPECT_EQ(out.uiCipherType, r.wantCipher);
        EXPECT_EQ(out.uiCipherKeyLen, r.keyLen);
        EXPECT_EQ(out.uiAuthType, r.wantAuth);
        EXPECT_EQ(out.uiAuthKeyLen, 20u);
        EXPECT_EQ(out.uiAuthTagLen, 4u);
        size_t copied = r.keyLen < 32 ? r.keyLen : 32;
        for (size_t i = 0; i < 32; i++) {
            EXPECT_EQ(out.aucKey[i], i < copied ? in.aucKey[i] : 0) << i;
        }
        uint32_t word = 0;
        memcpy(&word, out.aucKey + 32, 4);
        EXPECT_EQ(word, 1u);
        EXPECT_EQ(out.uiMkiLen, 1u);
        EXPECT_EQ(out.aucMki[0], r.mkiValue & 0xFF);
        for (size_t i = 1; i < sizeof(out.aucMki); i++) {
            EXPECT_EQ(out.aucMki[i], 0);
        }
        EXPECT_EQ(out.uiWindowSize, r.wantWindow);
    }
}

using MmvSrtpTest = ServiceTest;

TEST_F(MmvSrtpTest, ArgumentsAndInstance)
{
    ListedInstance mmv;
    tagMMVSRTPPARAMS p = HostParams(1);
    int unlisted = 0;
    EXPECT_EQ(MMVEnableSrtpInfo(nullptr, &p, 0), 4u);
    EXPECT_EQ(MMVEnableSrtpInfo(mmv.Get(), nullptr, 0), 4u);
    EXPECT_EQ(MMVEnableSrtpInfo(&unlisted, &p, 0), 1u);
    EXPECT_EQ(MMVDisableSrtpSend(nullptr), 4u);
    EXPECT_EQ(MMVDisableSrtpRecv(&unlisted), 1u);
    ASSERT_EQ(MMVExit(), 0u);
    EXPECT_EQ(MMVEnableSrtpInfo(mmv.Get(), &p, 0), 2u);
    EXPECT_EQ(MMVDisableSrtpSend(mmv.Get()), 2u);
    EXPECT_EQ(MMVDisableSrtpRecv(mmv.Get()), 2u);
    ASSERT_EQ(Start(), 0u);
}

TEST_F(MmvSrtpTest, ReceiveSideTakesThePeersPacketsWhileEnabled)
{
    ListedInstance mmv;
    mmv->enCaptureType = MMV_CAPTURE_CAMERA;
    Peer peer(1);
    tagMMVSRTPPARAMS p = HostParams(1);
    EXPECT_NE(Receive(peer.Packet(1)), 0);
    ASSERT_EQ(MMVEnableSrtpInfo(mmv.Get(), &p, 0), 0u);
    EXPECT_EQ(mmv->bSrtpRecvEnable, MMV_SRTP_ON);
    EXPECT_EQ(mmv->bSrtpSendEnable, MMV_SRTP_OFF);
    EXPECT_EQ(Receive(peer.Packet(2)), 0);
    EXPECT_EQ(Receive(peer.Packet(3)), 0);
    EXPECT_EQ(MMVDisableSrtpRecv(mmv.Get()), 0u);
    EXPECT_EQ(mmv->bSrtpRecvEnable, MMV_SRTP_OFF);
    EXPECT_NE(Receive(peer.Packet(4)), 0);
}

TEST_F(MmvSrtpTest, SecondEnableWithoutUpdateKeepsTheSessionsAndAnUpdateSwitchesKeys)
{
    ListedInstance mmv;
    mmv->enCaptureType = MMV_CAPTURE_CAMERA;
    Peer oldKey(1);
    Peer newKey(2);
    tagMMVSRTPPARAMS first = HostParams(1);
    ASSERT_EQ(MMVEnableSrtpInfo(mmv.Get(), &first, 0), 0u);
    std::vector<uint8_t> pkt = oldKey.Packet(10);
    ASSERT_EQ(Receive(pkt), 0);
    // Enabled again without the update flag, even with other keys: the sessions stay, so the
    // packet already taken is a replay and the new keys are not in use.
    tagMMVSRTPPARAMS other = HostParams(2);
    EXPECT_EQ(MMVEnableSrtpInfo(mmv.Get(), &other, 0), 0u);
    EXPECT_EQ(Receive(pkt), srtp_err_status_replay_fail);
    EXPECT_NE(Receive(newKey.Packet(11)), 0);
    EXPECT_EQ(Receive(oldKey.Packet(12)), 0);
    // The update flag drops them and makes sessions with the new keys.
    tagMMVSRTPPARAMS update = HostParams(2, 1);
    EXPECT_EQ(MMVEnableSrtpInfo(mmv.Get(), &update, 0), 0u);
    EXPECT_EQ(mmv->bSrtpRecvEnable, MMV_SRTP_ON);
    EXPECT_NE(Receive(oldKey.Packet(13)), 0);
    EXPECT_EQ(Receive(newKey.Packet(14)), 0);
    EXPECT_EQ(MMVDisableSrtpRecv(mmv.Get()), 0u);
}

TEST_F(MmvSrtpTest, ReplayWindowOfTheCaptureType)
{
    struct Row {
        uint32_t captureType;
        bool lateTaken;
    };
    for (const Row &r : {Row{MMV_CAPTURE_CAMERA, true}, Row{MMV_CAPTURE_ZENTA_AUX, false}}) {
        SCOPED_TRACE(r.captureType);
        ListedInstance mmv;
        mmv->enCaptureType = r.captureType;
        Peer peer(3);
        std::vector<uint8_t> late = peer.Packet(100);
        tagMMVSRTPPARAMS p = HostParams(3);
        ASSERT_EQ(MMVEnableSrtpInfo(mmv.Get(), &p, 0), 0u);
        ASSERT_EQ(Receive(peer.Packet(300)), 0);
        // 200 behind the highest packet seen: inside a window of 4096, outside libsrtp's own.
        EXPECT_EQ(Receive(late) == 0, r.lateTaken);
        EXPECT_EQ(MMVDisableSrtpRecv(mmv.Get()), 0u);
    }
}

TEST_F(MmvSrtpTest, FailedEnableKeepsTheDirectionOnWithoutSessions)
{
    ListedInstance mmv;
    mmv->enCaptureType = MMV_CAPTURE_CAMERA;
    Peer peer(4);
    // A key length the table cannot carry: nothing is made, and the direction is not left off.
    tagMMVSRTPPARAMS tooLong = HostParams(4);
    tooLong.uiKeyLen = 46;
    EXPECT_EQ(MMVEnableSrtpInfo(mmv.Get(), &tooLong, 0), 1u);
    EXPECT_EQ(mmv->bSrtpRecvEnable, MMV_SRTP_ON_NO_SESSION);
    EXPECT_NE(Receive(peer.Packet(1)), 0);
    // A good enable, update flag or not, then makes the sessions.
    tagMMVSRTPPARAMS good = HostParams(4);
    EXPECT_EQ(MMVEnableSrtpInfo(mmv.Get(), &good, 0), 0u);
    EXPECT_EQ(mmv->bSrtpRecvEnable, MMV_SRTP_ON);
    EXPECT_EQ(Receive(peer.Packet(2)), 0);
    // A failed update leaves the direction on without the old sessions.
    tooLong.bIsChanged = 1;
    EXPECT_EQ(MMVEnableSrtpInfo(mmv.Get(), &tooLong, 0), 1u);
    EXPECT_EQ(mmv->bSrtpRecvEnable, MMV_SRTP_ON_NO_SESSION);
    EXPECT_NE(Receive(peer.Packet(3)), 0);
    EXPECT_EQ(MMVDisableSrtpRecv(mmv.Get()), 0u);
    EXPECT_EQ(mmv->bSrtpRecvEnable, MMV_SRTP_OFF);
}

// The MKI carries the host's value big-endian in its whole length, as libsrtp2 holding that
// MKI reads it (RFC 3711 3.1; "|1:4" of RFC 4568 is 00 00 00 01).
TEST_F(MmvSrtpTest, MkiOfEveryLengthIsTheValueBigEndian)
{
    ListedInstance mmv;
    mmv->enCaptureType = MMV_CAPTURE_CAMERA;
    for (uint32_t len = 1; len <= 4; len++) {
        SCOPED_TRACE(len);
        tagMMVSRTPPARAMS p = HostParams(6, 1);
        p.uiMkiLen = len;
        p.uiMkiValue = 0x01020304u >> (8 * (4 - len));  // 01, 0102, 010203, 01020304
        const uint8_t mki[4] = {1, 2, 3, 4};
        ASSERT_EQ(MMVEnableSrtpInfo(mmv.Get(), &p, 1), 0u);
        transport_test::SrtpTestPolicy pol;
        pol.mkiLen = len;
        pol.mki = mki;
        srtp_t far = transport_test::NewSrtpTestSession(KeyOf(6).data(), pol);
        std::vector<uint8_t> pkt(200, 0x5A);
        pkt[0] = 0x80;
        pkt[1] = 96;
        pkt[3] = 1;
        pkt[8] = 0x11;  // SSRC 0x11000000
        pkt[9] = pkt[10] = pkt[11] = 0;
        int n = 120;
        ASSERT_EQ(ZEV_SrtpProtectById(ZEV_SrtpGetSend(0x11000000), pkt.data(), &n), 0);
        EXPECT_TRUE(std::equal(mki, mki + len, pkt.begin() + n - 10 - len));
        EXPECT_EQ(srtp_unprotect_mki(far, pkt.data(), &n, 1), srtp_err_status_ok);
        EXPECT_EQ(n, 120);
        srtp_dealloc(far);
    }
    EXPECT_EQ(MMVDisableSrtpSend(mmv.Get()), 0u);
}

TEST_F(MmvSrtpTest, SendDirectionProtectsForThePeer)
{
    ListedInstance mmv;
    mmv->enCaptureType = MMV_CAPTURE_CAMERA;
    tagMMVSRTPPARAMS p = HostParams(5);
    ASSERT_EQ(MMVEnableSrtpInfo(mmv.Get(), &p, 1), 0u);
    EXPECT_EQ(mmv->bSrtpSendEnable, MMV_SRTP_ON);
    // What the table protects, a libsrtp2 receiver with the same key takes.
    Peer rx(5, false);
    std::vector<uint8_t> pkt(200, 0x5A);
    pkt[0] = 0x80;
    pkt[1] = 96;
    pkt[2] = 0;
    pkt[3] = 7;
    const uint8_t ssrc[4] = {0x11, 0, 0, 0};
    memcpy(pkt.data() + 8, ssrc, 4);
    int len = 120;
    ASSERT_EQ(ZEV_SrtpProtectById(ZEV_SrtpGetSend(0x11000000), pkt.data(), &len), 0);
    EXPECT_EQ(rx.Unprotect(pkt.data(), &len), srtp_err_status_ok);
    EXPECT_EQ(len, 120);
    EXPECT_EQ(MMVDisableSrtpSend(mmv.Get()), 0u);
    EXPECT_EQ(mmv->bSrtpSendEnable, MMV_SRTP_OFF);
}

// A stream opened with SRTP runs its receive thread before the host's SRTP receive enable comes:
// what the far end sends in that gap, a clear compound with a report and a TMMBR about our down
// stream or clear RTP of it, is dropped; once enabled, protected packets are taken.
TEST_F(MmvSrtpTest, OpenedWithSrtpTakesNothingInClearBeforeTheEnable)
{
    constexpr uint32_t kFar = 0xFA000001;
    svtest::FarEnd far;
    void *window = ZevVideoSim_CreateWindow(64, 48);
    void *h = nullptr;
    ASSERT_EQ(MMVOpenChannel(&h), 0u);
    auto *pstMmv = static_cast<tagMMVINSTANCE *>(h);
    tagMMVOPENPARAMS p = svtest::CameraStreamParams(far);
    p.stTrans.bSrtp = 1;
    p.pfnSessionCallBack = svtest::EventLog::Callback;
    ASSERT_EQ(MMVOpenStream(h, &p), 0u);
    tagMMVSVCRENDER render = {window, kSsrc, 64, 48, 0};
    ASSERT_EQ(MMVSetAllSvcRemoteRenders(h, &render, 1), 0u);
    auto down = [&](uint32_t tagMMVDOWNSTREAM::*field) {
        MmvDownStreamLocked locked(pstMmv);
        const tagMMVDOWNSTREAM *d = MmvDownStreamGet(pstMmv, kSsrc);
        return d != nullptr && d->bDecStart != 0 ? d->*field : 0xFFFFFFFFu;
    };
    ASSERT_TRUE(nuvtest::Eventually([&] { return down(&tagMMVDOWNSTREAM::uiRecvRtpCount) == 0; }));
    svtest::EventLog::Get().Clear();

    sockaddr_in to{};
    to.sin_family = AF_INET;
    inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    auto send = [&](int fd, uint16_t port, const std::vector<uint8_t> &d) {
        to.sin_port = htons(port);
        ASSERT_EQ(
            sendto(fd, d.data(), d.size(), 0, reinterpret_cast<const sockaddr *>(&to), sizeof(to)),
            static_cast<ssize_t>(d.size()));
    };
    const uint16_t rtpPort = far.LocalPort();
    const uint16_t rtcpPort = static_cast<uint16_t>(rtpPort + 1);
    const std::vector<uint8_t> compound =
        svtest::Cat({svtest::Report(200, kFar, {kSsrc}), svtest::Sdes(kFar),
                     svtest::Feedback(3, kFar, {{kSsrc, 300}})});
    std::vector<uint8_t> clearRtp(112, 0);
    clearRtp[0] = 0x80;
    clearRtp[1] = 96;
    for (int i = 0; i < 4; i++) {
        clearRtp[8 + i] = static_cast<uint8_t>(kSsrc >> (24 - 8 * i));
    }
    // The compound is queued before the first RTP packet, so the pass of the thread that reads
    // that packet has read the compound too; the second packet's read shows that pass is over.
    send(far.Rtcp(), rtcpPort, compound);
    send(far.Rtp(), rtpPort, clearRtp);
    ASSERT_TRUE(nuvtest::Eventually([&] { return MmvFlagGet(&pstMmv->uiRecvRtpNum) >= 1; }));
    send(far.Rtp(), rtpPort, clearRtp);
    ASSERT_TRUE(nuvtest::Eventually([&] { return MmvFlagGet(&pstMmv->uiRecvRtpNum) >= 2; }));
    EXPECT_EQ(down(&tagMMVDOWNSTREAM::uiRtcpRecvCount), 0u);
    EXPECT_EQ(down(&tagMMVDOWNSTREAM::uiRecvRtpCount), 0u);
    EXPECT_TRUE(svtest::EventLog::Get().Of(MMV_RECV_SVC_TMMBR).empty());

    Peer peer(7);
    tagMMVSRTPPARAMS srtp = HostParams(7);
    ASSERT_EQ(MMVEnableSrtpInfo(h, &srtp, 0), 0u);
    EXPECT_EQ(MmvFlagGet(&pstMmv->bSrtpRecvEnable), MMV_SRTP_ON);
    send(far.Rtcp(), rtcpPort, peer.Compound(compound));
    send(far.Rtp(), rtpPort, peer.Packet(1));
    EXPECT_TRUE(nuvtest::Eventually([&] {
        return down(&tagMMVDOWNSTREAM::uiRtcpRecvCount) == 1 &&
               down(&tagMMVDOWNSTREAM::uiRecvRtpCount) == 1;
    }));
    EXPECT_EQ(MMVDisableSrtpRecv(h), 0u);
    EXPECT_EQ(MMVCloseStream(h), 0u);
    EXPECT_EQ(MMVCloseChannel(h), 0u);
    ZevVideoSim_DestroyWindow(window);
}

}  // namespace
