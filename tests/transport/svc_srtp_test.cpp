// The multi-stream SRTP table against an independent libsrtp2 session with the same key: what
// one protects the other unprotects, bytes equal libsrtp's own MKI handling, rollover counters
// agree; slots, renewal, statistics and hostile packets.

#include <gtest/gtest.h>

#include <string.h>

#include <atomic>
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

Bytes Key()
{
    Bytes k(36, 0);
    for (int i = 0; i < 30; i++) {
        k[i] = static_cast<uint8_t>(0x30 + 7 * i);
    }
    k[35] = 1;  // the word after the key material
    return k;
}

const uint8_t kMki[16] = {0xD1, 0xD2, 0xD3, 0xD4, 0xD5, 0xD6, 0xD7, 0xD8,
                          0xD9, 0xDA, 0xDB, 0xDC, 0xDD, 0xDE, 0xDF, 0xE0};

_ZEV_V_SRTP_PARAMS Params(const Suite &s)
{
    _ZEV_V_SRTP_PARAMS p{};
    p.uiCipherType = SRTP_AES_ICM_128;
    p.uiCipherKeyLen = SRTP_AES_ICM_128_KEY_LEN_WSALT;
    p.uiAuthType = SRTP_HMAC_SHA1;
    p.uiAuthKeyLen = 20;
    p.uiAuthTagLen = s.tagLen;
    Bytes k = Key();
    memcpy(p.aucKey, k.data(), sizeof(p.aucKey));
    p.uiMkiLen = s.mkiLen;
    memcpy(p.aucMki, kMki, sizeof(kMki));
    p.uiWindowSize = 4096;
    return p;
}

// An independent libsrtp session with the same key, MKI handled by libsrtp itself.
class Oracle {
public:
    Oracle(const Suite &s, bool outbound) : suite_(s)
    {
        transport_test::SrtpTestPolicy pol;
        pol.tagLen = s.tagLen;
        pol.mkiLen = s.mkiLen;
        pol.mki = kMki;
        pol.type = outbound ? ssrc_any_outbound : ssrc_any_inbound;
        pol.allowRepeatTx = true;
        ctx_ = transport_test::NewSrtpTestSession(Key().data(), pol);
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
