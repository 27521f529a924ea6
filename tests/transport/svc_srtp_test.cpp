// The multi-stream SRTP table against an independent libsrtp2 session with the same key: what
// one protects the other unprotects, bytes equal libsrtp's own MKI handling, rollover counters
// agree; slots, renewal, statistics and hostile packets.

#include <gtest/gtest.h>

#include <pthread.h>
#include <string.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "srtp_test_session.h"
#include "transport_test_util.h"
#include "zev_svc_srtp.h"

#include <srtp2/crypto_types.h>

namespace {

using transport_test::Bytes;
using transport_test::HostLogged;
using transport_test::HostLogScope;
using transport_test::TakeHostLines;

constexpr int kBuf = 2000;
constexpr uint32_t kSsrcA = 0x1000000A;
constexpr uint32_t kSsrcB = 0x2000000B;

struct Suite {
    uint32_t tagLen;  // HMAC-SHA1 80 or 32
    uint32_t mkiLen;
};

// Key material from a seed; 0x30 is the tests' usual key.
Bytes Key(uint8_t seed = 0x30)
{
    Bytes k(36, 0);
    for (int i = 0; i < 30; i++) {
        k[i] = static_cast<uint8_t>(seed + 7 * i);
    }
    k[35] = 1;  // the word after the key material
    return k;
}

const uint8_t kMki[16] = {0xD1, 0xD2, 0xD3, 0xD4, 0xD5, 0xD6, 0xD7, 0xD8,
                          0xD9, 0xDA, 0xDB, 0xDC, 0xDD, 0xDE, 0xDF, 0xE0};

_ZEV_V_SRTP_PARAMS Params(const Suite &s, uint8_t seed = 0x30)
{
    _ZEV_V_SRTP_PARAMS p{};
    p.uiCipherType = SRTP_AES_ICM_128;
    p.uiCipherKeyLen = SRTP_AES_ICM_128_KEY_LEN_WSALT;
    p.uiAuthType = SRTP_HMAC_SHA1;
    p.uiAuthKeyLen = 20;
    p.uiAuthTagLen = s.tagLen;
    Bytes k = Key(seed);
    memcpy(p.aucKey, k.data(), sizeof(p.aucKey));
    p.uiMkiLen = s.mkiLen;
    memcpy(p.aucMki, kMki, sizeof(kMki));
    p.uiWindowSize = 4096;
    return p;
}

// An independent libsrtp session with the same key, MKI handled by libsrtp itself.
class Oracle {
public:
    Oracle(const Suite &s, bool outbound, uint8_t seed = 0x30) : suite_(s)
    {
        transport_test::SrtpTestPolicy pol;
        pol.tagLen = s.tagLen;
        pol.mkiLen = s.mkiLen;
        pol.mki = kMki;
        pol.type = outbound ? ssrc_any_outbound : ssrc_any_inbound;
        pol.allowRepeatTx = true;
        ctx_ = transport_test::NewSrtpTestSession(Key(seed).data(), pol);
    }
    ~Oracle() { srtp_dealloc(ctx_); }

    int Protect(Bytes &p)
    {
        return Run(p, [this](uint8_t *d, int *n) {
            return suite_.mkiLen > 0 ? srtp_protect_mki(ctx_, d, n, 1, 0)
                                     : srtp_protect(ctx_, d, n);
        });
    }
    int Unprotect(Bytes &p)
    {
        return Run(p, [this](uint8_t *d, int *n) {
            return suite_.mkiLen > 0 ? srtp_unprotect_mki(ctx_, d, n, 1)
                                     : srtp_unprotect(ctx_, d, n);
        });
    }
    int ProtectRtcp(Bytes &p)
    {
        return Run(p, [this](uint8_t *d, int *n) {
            return suite_.mkiLen > 0 ? srtp_protect_rtcp_mki(ctx_, d, n, 1, 0)
                                     : srtp_protect_rtcp(ctx_, d, n);
        });
    }
    int UnprotectRtcp(Bytes &p)
    {
        return Run(p, [this](uint8_t *d, int *n) {
            return suite_.mkiLen > 0 ? srtp_unprotect_rtcp_mki(ctx_, d, n, 1)
                                     : srtp_unprotect_rtcp(ctx_, d, n);
        });
    }
    uint32_t Roc(uint32_t ssrc)
    {
        uint32_t roc = 0xFFFFFFFF;
        EXPECT_EQ(srtp_get_stream_roc(ctx_, ssrc, &roc), srtp_err_status_ok);
        return roc;
    }

private:
    template <typename F>
    int Run(Bytes &p, F f)
    {
        std::vector<uint8_t> buf(kBuf);
        std::copy(p.begin(), p.end(), buf.begin());
        int n = static_cast<int>(p.size());
        int status = f(buf.data(), &n);
        p.assign(buf.begin(), buf.begin() + (status == 0 ? n : static_cast<int>(p.size())));
        return status;
    }

    Suite suite_;
    srtp_t ctx_ = nullptr;
};

Bytes Rtp(uint32_t ssrc, uint16_t seq, size_t payload = 160)
{
    Bytes p = {0x80, 96,  static_cast<uint8_t>(seq >> 8), static_cast<uint8_t>(seq), 0x12, 0x34,
               0x56, 0x78};
    for (int i = 0; i < 4; i++) {
        p.push_back(static_cast<uint8_t>(ssrc >> (24 - 8 * i)));
    }
    for (size_t i = 0; i < payload; i++) {
        p.push_back(static_cast<uint8_t>(seq + i));
    }
    return p;
}

Bytes Rtcp(uint32_t ssrc)
{
    Bytes p = {0x80, 201, 0, 1};
    for (int i = 0; i < 4; i++) {
        p.push_back(static_cast<uint8_t>(ssrc >> (24 - 8 * i)));
    }
    return p;
}

// Runs a table call on a copy of p in a 2000-byte buffer; p becomes the result.
template <typename F>
int Table(Bytes &p, F f)
{
    std::vector<uint8_t> buf(kBuf);
    std::copy(p.begin(), p.end(), buf.begin());
    int n = static_cast<int>(p.size());
    int status = f(buf.data(), &n);
    p.assign(buf.begin(), buf.begin() + n);
    return status;
}

class SvcSrtpTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(ZEV_SvcSrtpInit(), 0);
        ASSERT_EQ(ZEV_SvcSrtpLockInit(), 0);
    }
    void TearDown() override
    {
        ZEV_DisableSvcSrtp(1);
        ZEV_DisableSvcSrtp(0);
        ZEV_SvcSrtpLockUninit();
        ZEV_SvcSrtpUninit();
    }
    void Enable(const Suite &s)
    {
        _ZEV_V_SRTP_PARAMS p = Params(s);
        ASSERT_EQ(ZEV_EnableSvcSrtp(&p, 1), 0);
        ASSERT_EQ(ZEV_EnableSvcSrtp(&p, 0), 0);
    }

    HostLogScope log_;
};

TEST_F(SvcSrtpTest, InteroperatesWithLibsrtpAcrossSuitesAndMkiLengths)
{
    for (Suite s :
         {Suite{10, 0}, Suite{10, 1}, Suite{10, 4}, Suite{4, 0}, Suite{4, 1}, Suite{4, 4}}) {
        SCOPED_TRACE("tag " + std::to_string(s.tagLen) + " mki " + std::to_string(s.mkiLen));
        ZEV_DisableSvcSrtp(1);
        ZEV_DisableSvcSrtp(0);
        Enable(s);
        Oracle sender(s, true);
        Oracle receiver(s, false);

        // What the table protects, libsrtp unprotects; the bytes equal libsrtp's own.
        const Bytes plain = Rtp(kSsrcA, 1000);
        Bytes ours = plain;
        uint32_t slot = ZEV_SrtpGetSend(kSsrcA);
        ASSERT_LT(slot, 4u);
        ASSERT_EQ(
            Table(ours, [slot](uint8_t *d, int *n) { return ZEV_SrtpProtectById(slot, d, n); }), 0);
        EXPECT_EQ(ours.size(), plain.size() + s.tagLen + s.mkiLen);
        Bytes theirs = plain;
        ASSERT_EQ(sender.Protect(theirs), 0);
        EXPECT_EQ(ours, theirs);
        if (s.mkiLen > 0) {
            EXPECT_TRUE(std::equal(kMki, kMki + s.mkiLen, ours.end() - s.tagLen - s.mkiLen));
        }
        ASSERT_EQ(receiver.Unprotect(ours), 0);
        EXPECT_EQ(ours, plain);

        // And the reverse.
        const Bytes plainB = Rtp(kSsrcB, 7);
        Bytes fromPeer = plainB;
        ASSERT_EQ(sender.Protect(fromPeer), 0);
        uint32_t recv = ZEV_SrtpGetRecv(kSsrcB);
        ASSERT_LT(recv, 24u);
        ASSERT_EQ(Table(fromPeer,
                        [recv](uint8_t *d, int *n) { return ZEV_SrtpUnprotectById(recv, d, n); }),
                  0);
        EXPECT_EQ(fromPeer, plainB);

        // SRTCP both ways.
        const Bytes rr = Rtcp(kSsrcA);
        Bytes ourRtcp = rr;
        ASSERT_EQ(Table(ourRtcp, ZEV_SrtpProtectRtcp), 0);
        Bytes theirRtcp = rr;
        ASSERT_EQ(sender.ProtectRtcp(theirRtcp), 0);
        EXPECT_EQ(ourRtcp, theirRtcp);
        ASSERT_EQ(receiver.UnprotectRtcp(ourRtcp), 0);
        EXPECT_EQ(ourRtcp, rr);
        Bytes peerRtcp = Rtcp(kSsrcB);
        ASSERT_EQ(sender.ProtectRtcp(peerRtcp), 0);
        ASSERT_EQ(Table(peerRtcp, ZEV_SrtpUnprotectRtcp), 0);
        EXPECT_EQ(peerRtcp, Rtcp(kSsrcB));
    }
}

TEST_F(SvcSrtpTest, RolloverCountersMatchLibsrtpAcrossSequenceWrap)
{
    const Suite s{10, 4};
    Enable(s);
    Oracle sender(s, true);
    Oracle receiver(s, false);
    uint32_t slot = ZEV_SrtpGetSend(kSsrcA);
    uint32_t recv = ZEV_SrtpGetRecv(kSsrcB);
    for (uint16_t seq : {65533, 65534, 65535, 0, 1}) {
        Bytes ours = Rtp(kSsrcA, seq);
        ASSERT_EQ(
            Table(ours, [slot](uint8_t *d, int *n) { return ZEV_SrtpProtectById(slot, d, n); }), 0);
        Bytes mirror = Rtp(kSsrcA, seq);
        ASSERT_EQ(sender.Protect(mirror), 0);
        ASSERT_EQ(receiver.Unprotect(ours), 0);
        Bytes peer = Rtp(kSsrcB, seq);
        ASSERT_EQ(sender.Protect(peer), 0);
        ASSERT_EQ(
            Table(peer, [recv](uint8_t *d, int *n) { return ZEV_SrtpUnprotectById(recv, d, n); }),
            0);
    }
    uint32_t roc = 0;
    ASSERT_EQ(ZEV_GetSrtpStreamRoc(true, kSsrcA, &roc), 0);
    EXPECT_EQ(roc, 1u);
    EXPECT_EQ(roc, sender.Roc(kSsrcA));
    ASSERT_EQ(ZEV_GetSrtpStreamRoc(false, kSsrcB, &roc), 0);
    EXPECT_EQ(roc, 1u);
    EXPECT_EQ(roc, receiver.Roc(kSsrcA));
    const tagSrtpRecvStat &st = g_stSrtpGlobalVar.astRecvStat[recv];
    EXPECT_EQ(st.uiRoc, 1u);
    EXPECT_EQ(st.ulMaxIndex, 0x10001u);
    EXPECT_EQ(st.uiMaxSn, 1u);
    EXPECT_EQ(st.uiPackets, 5u);
    EXPECT_TRUE(HostLogged(TakeHostLines(), "ROC(0) index("));

    // libsrtp applies a rollover counter set from outside with the stream's next packet.
    ASSERT_EQ(ZEV_SetSrtpStreamRoc(true, kSsrcA, 7), 0);
    Bytes next = Rtp(kSsrcA, 2);
    ASSERT_EQ(Table(next, [slot](uint8_t *d, int *n) { return ZEV_SrtpProtectById(slot, d, n); }),
              0);
    ASSERT_EQ(ZEV_GetSrtpStreamRoc(true, kSsrcA, &roc), 0);
    EXPECT_EQ(roc, 7u);
    EXPECT_EQ(ZEV_GetSrtpStreamRoc(true, 0, &roc), 13);  // no slot for SSRC 0
}

TEST_F(SvcSrtpTest, ReplaysAndBadTagsAreReturnedAndCounted)
{
    const Suite s{10, 0};
    Enable(s);
    Oracle sender(s, true);
    uint32_t recv = ZEV_SrtpGetRecv(kSsrcB);
    Bytes first = Rtp(kSsrcB, 100);
    ASSERT_EQ(sender.Protect(first), 0);
    auto unprotect = [recv](Bytes p) {
        return Table(p, [recv](uint8_t *d, int *n) { return ZEV_SrtpUnprotectById(recv, d, n); });
    };
    EXPECT_EQ(unprotect(first), 0);
    EXPECT_EQ(unprotect(first), srtp_err_status_replay_fail);
    Bytes forged = Rtp(kSsrcB, 101);
    ASSERT_EQ(sender.Protect(forged), 0);
    forged.back() ^= 0x01;
    EXPECT_EQ(unprotect(forged), srtp_err_status_auth_fail);
    const tagSrtpRecvStat &st = g_stSrtpGlobalVar.astRecvStat[recv];
    EXPECT_EQ(st.uiPackets, 3u);
    EXPECT_EQ(st.uiErrPackets, 2u);
    EXPECT_EQ(st.uiReplayFail, 1u);
    EXPECT_EQ(st.uiAuthFail, 1u);
    auto lines = TakeHostLines();
    EXPECT_TRUE(HostLogged(lines, "SRTPINFO ssrc(536870923) ERR(9)"));
    EXPECT_TRUE(HostLogged(lines, "SRTPINFO ssrc(536870923) ERR(7)"));
    EXPECT_TRUE(HostLogged(lines, "SRTPINFO ssrc(536870923) FIRST(0)"));
    EXPECT_TRUE(HostLogged(lines, "saved 25 sn : 0 0 "));
    EXPECT_TRUE(HostLogged(lines, ", saved 25 ts : "));
}

TEST_F(SvcSrtpTest, FourSendSlotsAndRenewal)
{
    const Suite s{10, 0};
    Enable(s);
    for (uint32_t i = 0; i < 4; i++) {
        EXPECT_EQ(ZEV_SrtpGetSend(0x500 + i), i);
        EXPECT_EQ(ZEV_SrtpGetSend(0x500 + i), i);  // found again, not claimed twice
    }
    EXPECT_EQ(ZEV_SrtpGetSend(0), 4u);
    EXPECT_EQ(ZEV_SrtpGetSend(0x600), 4u);
    Bytes p = Rtp(0x600, 1);
    TakeHostLines();
    EXPECT_EQ(Table(p, [](uint8_t *d, int *n) { return ZEV_SrtpProtectById(4, d, n); }), 1);
    EXPECT_TRUE(HostLogged(TakeHostLines(), "fail to get send block: no free block"));
    EXPECT_EQ(ZEV_SrtpGetLastSendSn(0x600), SRTP_NO_SN);

    EXPECT_EQ(ZEV_SrtpGetLastSendSn(0x502), SRTP_NO_SN);
    Bytes q = Rtp(0x502, 1234);
    ASSERT_EQ(Table(q, [](uint8_t *d, int *n) { return ZEV_SrtpProtectById(2, d, n); }), 0);
    EXPECT_EQ(ZEV_SrtpGetLastSendSn(0x502), 1234u);

    EXPECT_EQ(ZEV_SrtpReinitSendSession(0x777), 1);
    ASSERT_EQ(ZEV_SrtpReinitSendSession(0x502), 0);
    EXPECT_EQ(g_stSrtpGlobalVar.astSend[2].uiSsrc, 0u);
    EXPECT_EQ(g_stSrtpGlobalVar.astSend[2].uiLastSn, SRTP_NO_SN);
    EXPECT_EQ(ZEV_SrtpGetSend(0x600), 2u);
    // The fresh session protects as a fresh libsrtp session does.
    Oracle sender(s, true);
    Bytes ours = Rtp(0x600, 1);
    Bytes theirs = ours;
    ASSERT_EQ(Table(ours, [](uint8_t *d, int *n) { return ZEV_SrtpProtectById(2, d, n); }), 0);
    ASSERT_EQ(sender.Protect(theirs), 0);
    EXPECT_EQ(ours, theirs);
}

// Each direction keeps its own key: a slot renewed after the other direction was keyed is made
// from its own direction's key, as independent peers holding each key find.
TEST_F(SvcSrtpTest, RenewedSlotsKeepTheirDirectionsKey)
{
    const Suite s{10, 0};
    constexpr uint8_t kSendSeed = 0x30, kRecvSeed = 0x90;
    _ZEV_V_SRTP_PARAMS send = Params(s, kSendSeed);
    _ZEV_V_SRTP_PARAMS recv = Params(s, kRecvSeed);
    ASSERT_EQ(ZEV_EnableSvcSrtp(&send, 1), 0);
    ASSERT_EQ(ZEV_EnableSvcSrtp(&recv, 0), 0);

    ASSERT_EQ(ZEV_SrtpGetSend(kSsrcA), 0u);
    ASSERT_EQ(ZEV_SrtpReinitSendSession(kSsrcA), 0);
    ASSERT_EQ(ZEV_SrtpGetSend(kSsrcB), 0u);  // the renewed slot, for the next stream
    Oracle receiver(s, false, kSendSeed);
    Bytes out = Rtp(kSsrcB, 1);
    ASSERT_EQ(Table(out, [](uint8_t *d, int *n) { return ZEV_SrtpProtectById(0, d, n); }), 0);
    EXPECT_EQ(receiver.Unprotect(out), 0);
    EXPECT_EQ(out, Rtp(kSsrcB, 1));

    ASSERT_EQ(ZEV_SrtpGetRecv(kSsrcA), 0u);
    srtpReleaseRecv(kSsrcA);
    EXPECT_EQ(g_stSrtpGlobalVar.astRecv[0].uiSsrc, 0u);
    ASSERT_EQ(ZEV_SrtpGetRecv(kSsrcB), 0u);
    Oracle sender(s, true, kRecvSeed);
    Bytes in = Rtp(kSsrcB, 1);
    ASSERT_EQ(sender.Protect(in), 0);
    EXPECT_EQ(Table(in, [](uint8_t *d, int *n) { return ZEV_SrtpUnprotectById(0, d, n); }), 0);
    EXPECT_EQ(in, Rtp(kSsrcB, 1));
}

// A parked send slot keeps its SSRC's session (the stream goes on where it left off) and is
// taken, renewed, by a new SSRC only once no slot is free.
TEST_F(SvcSrtpTest, ParkedSendSlotsAreTakenOnlyWhenNoneIsFree)
{
    const Suite s{10, 0};
    Enable(s);
    for (uint32_t i = 0; i < 4; i++) {
        ASSERT_EQ(ZEV_SrtpGetSend(0x500 + i), i);
    }
    Bytes first = Rtp(0x501, 700);
    ASSERT_EQ(Table(first, [](uint8_t *d, int *n) { return ZEV_SrtpProtectById(1, d, n); }), 0);
    for (uint32_t i = 0; i < 4; i++) {
        srtpParkSend(0x500 + i);
    }
    EXPECT_EQ(ZEV_SrtpGetLastSendSn(0x501), 700u);  // found again: no longer parked
    for (uint32_t round = 0; round < 3; round++) {  // more SSRCs than slots, one after another
        const uint32_t ssrc = 0x600 + round;
        const uint32_t slot = ZEV_SrtpGetSend(ssrc);
        ASSERT_LT(slot, 4u) << round;
        EXPECT_NE(slot, 1u) << round;
        Oracle receiver(s, false);
        Bytes p = Rtp(ssrc, 1);
        ASSERT_EQ(Table(p, [slot](uint8_t *d, int *n) { return ZEV_SrtpProtectById(slot, d, n); }),
                  0);
        EXPECT_EQ(receiver.Unprotect(p), 0) << round;
        srtpParkSend(ssrc);
    }
    EXPECT_EQ(ZEV_SrtpGetSend(0x602), 0u);  // the last one parked finds its own slot again
    EXPECT_EQ(ZEV_SrtpGetLastSendSn(0x501), 700u);
    EXPECT_EQ(ZEV_SrtpGetSend(0x700), 2u);
    EXPECT_EQ(ZEV_SrtpGetSend(0x701), 3u);
    EXPECT_EQ(ZEV_SrtpGetSend(0x702), 4u);  // every slot in use
}

// One thread protects with a 4-byte MKI while another re-keys the direction as a key update
// does (disable, enable with the other key and MKI). Every packet reported protected carries
// the MKI of the keys that protected it: libsrtp2 holding both master keys takes each one.
TEST_F(SvcSrtpTest, RekeyingNeverLetsAPacketOutHalfKeyed)
{
    const Suite s{10, 4};
    _ZEV_V_SRTP_PARAMS both[2] = {Params(s, 0x30), Params(s, 0x90)};
    for (uint8_t &b : both[1].aucMki) {
        b ^= 0xFF;
    }
    ASSERT_EQ(ZEV_EnableSvcSrtp(&both[0], 1), 0);

    // A session is costly to make (libsrtp2 over NSS): thirty re-keyings, each with a window
    // in which the old code let packets out without their MKI. After each one the re-keyer
    // lets the protector through at least once (a bounded wait), so the keyings all see use.
    constexpr uint32_t kRekeys = 30;
    constexpr size_t kMaxPackets = 60000;  // within one pass of the sequence numbers
    std::atomic<bool> rekeyed{false};
    std::atomic<size_t> protectedCount{0};
    std::vector<Bytes> sent;
    std::thread protector([&] {
        pthread_setname_np(pthread_self(), "srtp-protect");
        for (uint16_t seq = 1; seq <= kMaxPackets && !rekeyed.load(); seq++) {
            Bytes p = Rtp(kSsrcA, seq, 40);
            if (Table(p, [](uint8_t *d, int *n) {
                    return ZEV_SrtpProtectById(ZEV_SrtpGetSend(kSsrcA), d, n);
                }) == 0) {
                sent.push_back(std::move(p));
                protectedCount.store(sent.size());
            }
            std::this_thread::yield();
        }
    });
    std::thread rekeyer([&] {
        pthread_setname_np(pthread_self(), "srtp-rekey");
        for (uint32_t i = 1; i <= kRekeys; i++) {
            ZEV_DisableSvcSrtp(1);
            EXPECT_EQ(ZEV_EnableSvcSrtp(&both[i % 2], 1), 0);
            const size_t before = protectedCount.load();
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
            while (protectedCount.load() == before && std::chrono::steady_clock::now() < until) {
                std::this_thread::yield();
            }
        }
        rekeyed.store(true);
    });
    rekeyer.join();
    protector.join();

    // The far end: one libsrtp2 session with both master keys, chosen by the MKI.
    Bytes keyA = Key(0x30), keyB = Key(0x90);
    srtp_master_key_t masters[2] = {{keyA.data(), both[0].aucMki, s.mkiLen},
                                    {keyB.data(), both[1].aucMki, s.mkiLen}};
    srtp_master_key_t *keys[2] = {&masters[0], &masters[1]};
    srtp_policy_t pol;
    memset(&pol, 0, sizeof(pol));
    srtp_crypto_policy_set_aes_cm_128_hmac_sha1_80(&pol.rtp);
    pol.rtcp = pol.rtp;
    pol.ssrc.type = ssrc_any_inbound;
    pol.window_size = 4096;
    pol.keys = keys;
    pol.num_master_keys = 2;
    srtp_t far = nullptr;
    ASSERT_EQ(srtp_create(&far, &pol), srtp_err_status_ok);
    size_t refused = 0;
    for (Bytes &p : sent) {
        int n = static_cast<int>(p.size());
        refused += srtp_unprotect_mki(far, p.data(), &n, 1) != srtp_err_status_ok ? 1 : 0;
    }
    srtp_dealloc(far);
    printf("%zu packets protected during %u re-keyings\n", sent.size(), kRekeys);
    EXPECT_GE(sent.size(), kRekeys);
    EXPECT_EQ(refused, 0u);
}

TEST_F(SvcSrtpTest, PoliciesBeyondWhatIsCarriedAreRefused)
{
    struct Row {
        const char *what;
        uint32_t cipher, keyLen, tag, mki;
    };
    const Row rows[] = {
        {"AES-192 key and salt", SRTP_AES_ICM_192, SRTP_AES_ICM_192_KEY_LEN_WSALT, 10, 0},
        {"AES-256 key and salt", SRTP_AES_ICM_256, SRTP_AES_ICM_256_KEY_LEN_WSALT, 10, 0},
        {"AES-256 GCM key and salt", SRTP_AES_GCM_256, SRTP_AES_GCM_256_KEY_LEN_WSALT, 16, 0},
        {"MKI of 17 bytes", SRTP_AES_ICM_128, SRTP_AES_ICM_128_KEY_LEN_WSALT, 10, 17},
        {"tag of 20 bytes", SRTP_AES_ICM_128, SRTP_AES_ICM_128_KEY_LEN_WSALT, 20, 0},
    };
    for (const Row &r : rows) {
        _ZEV_V_SRTP_PARAMS p = Params({r.tag, 0});
        p.uiCipherType = r.cipher;
        p.uiCipherKeyLen = r.keyLen;
        p.uiMkiLen = r.mki;
        for (int send : {1, 0}) {
            EXPECT_EQ(ZEV_EnableSvcSrtp(&p, send), srtp_err_status_bad_param) << r.what;
        }
        EXPECT_EQ(g_stSrtpGlobalVar.stSrtcpSend.pSrtp, nullptr) << r.what;
        EXPECT_EQ(g_stSrtpGlobalVar.stSrtcpRecv.pSrtp, nullptr) << r.what;
        EXPECT_EQ(g_stSrtpGlobalVar.astSend[0].pSrtp, nullptr) << r.what;
        EXPECT_EQ(g_stSrtpGlobalVar.astRecv[23].pSrtp, nullptr) << r.what;
    }
    EXPECT_EQ(ZEV_EnableSvcSrtp(nullptr, 1), srtp_err_status_bad_param);
}

// Packets shorter than header, MKI and tag are refused before anything is read or moved.
TEST_F(SvcSrtpTest, ShortPacketsAreRefusedUntouched)
{
    Enable({10, 4});
    uint32_t recv = ZEV_SrtpGetRecv(kSsrcB);
    for (int len : {0, 5, 11, 12, 25}) {
        std::unique_ptr<uint8_t[]> exact(new uint8_t[len + 1]);
        memset(exact.get(), 0xAB, len + 1);
        int n = len;
        EXPECT_EQ(ZEV_SrtpUnprotectById(recv, exact.get(), &n), 1) << len;
        EXPECT_EQ(n, len);
        for (int i = 0; i < len; i++) {
            ASSERT_EQ(exact[i], 0xAB) << len;
        }
        n = len;
        EXPECT_NE(ZEV_SrtpUnprotectRtcp(exact.get(), &n), 0) << len;
        EXPECT_EQ(n, len);
    }
    EXPECT_EQ(g_stSrtpGlobalVar.astRecvStat[recv].uiPackets, 0u);
    int n = 100;
    uint8_t buf[kBuf] = {};
    EXPECT_EQ(ZEV_SrtpUnprotectById(24, buf, &n), 1);
    EXPECT_EQ(ZEV_SrtpProtectById(0, nullptr, &n), 1);
    n = 8;
    EXPECT_EQ(ZEV_SrtpProtectById(0, buf, &n), 1);
}

TEST_F(SvcSrtpTest, DisabledDirectionHasNoSessions)
{
    Enable({10, 0});
    uint32_t slot = ZEV_SrtpGetSend(kSsrcA);
    ASSERT_EQ(ZEV_DisableSvcSrtp(1), 0);
    EXPECT_EQ(g_stSrtpGlobalVar.astSend[slot].uiSsrc, 0u);
    Bytes p = Rtp(kSsrcA, 1);
    EXPECT_EQ(Table(p, [slot](uint8_t *d, int *n) { return ZEV_SrtpProtectById(slot, d, n); }), 1);
    EXPECT_EQ(Table(p, ZEV_SrtpProtectRtcp), 1);
    EXPECT_EQ(g_st_send_srtp_mki_param.bEnabled, 0);
    EXPECT_NE(g_stSrtpGlobalVar.stSrtcpRecv.pSrtp, nullptr);  // the other direction stays
}

TEST_F(SvcSrtpTest, RolloverEstimateOfTheStatistics)
{
    tagSrtpRecvStat &st = g_stSrtpGlobalVar.astRecvStat[3];
    st.uiMaxSn = 65000;
    st.uiLastSn = 10;
    ZEV_SrtpCalcRocValue(3);
    EXPECT_EQ(st.uiRoc, 1u);
    EXPECT_EQ(st.ulMaxIndex, 65536u + 10);
    EXPECT_EQ(st.uiMaxSn, 10u);
    st.uiLastSn = 65001;  // a late packet of the previous cycle
    ZEV_SrtpCalcRocValue(3);
    EXPECT_EQ(st.uiRoc, 1u);
    EXPECT_EQ(st.ulMaxIndex, 65536u + 10);
    EXPECT_EQ(st.uiMaxSn, 10u);
    ZEV_SrtpResetRecvStat(3);
    EXPECT_EQ(st.uiRoc, 0u);
}

TEST_F(SvcSrtpTest, MkiInsertionAndRemovalAroundTheTag)
{
    tagSrtpMkiParam mki{1, 3, 10, 4, {0xA1, 0xA2, 0xA3, 0xA4}};
    uint8_t buf[kBuf];
    for (int i = 0; i < 110; i++) {
        buf[i] = static_cast<uint8_t>(i);
    }
    int len = 110;
    srtpInsertMki(&mki, buf, &len);
    ASSERT_EQ(len, 114);
    EXPECT_EQ(Bytes(buf + 100, buf + 104), (Bytes{0xA1, 0xA2, 0xA3, 0xA4}));
    EXPECT_EQ(buf[104], 100);
    EXPECT_EQ(buf[113], 109);
    srtpStripMki(&mki, buf, &len);
    ASSERT_EQ(len, 110);
    for (int i = 0; i < 110; i++) {
        ASSERT_EQ(buf[i], i);
    }
    mki.iAuthType = 0;  // no authentication: the MKI ends the packet
    srtpInsertMki(&mki, buf, &len);
    EXPECT_EQ(Bytes(buf + 110, buf + 114), (Bytes{0xA1, 0xA2, 0xA3, 0xA4}));
    srtpStripMki(&mki, buf, &len);
    EXPECT_EQ(len, 110);
}

// Streams arriving on their own threads never share a slot.
TEST_F(SvcSrtpTest, ConcurrentClaimsTakeDistinctSlots)
{
    Enable({10, 0});
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    std::vector<std::vector<uint32_t>> got(8);
    for (int t = 0; t < 8; t++) {
        threads.emplace_back([t, &ready, &got] {
            ready++;
            while (ready.load() < 8) {
                std::this_thread::yield();
            }
            for (int i = 0; i < 3; i++) {
                got[t].push_back(ZEV_SrtpGetRecv(0x9000 + t * 3 + i));
            }
        });
    }
    for (auto &th : threads) {
        th.join();
    }
    std::set<uint32_t> slots;
    for (int t = 0; t < 8; t++) {
        for (int i = 0; i < 3; i++) {
            ASSERT_LT(got[t][i], 24u);
            slots.insert(got[t][i]);
            EXPECT_EQ(g_stSrtpGlobalVar.astRecv[got[t][i]].uiSsrc,
                      static_cast<uint32_t>(0x9000 + t * 3 + i));
        }
    }
    EXPECT_EQ(slots.size(), 24u);
    EXPECT_EQ(ZEV_SrtpGetRecv(0xFFFF), 24u);
}

}  // namespace
