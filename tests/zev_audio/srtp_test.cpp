// SRTP and SRTCP against an independent libsrtp2 session set up from the RFC 3711 and RFC 6188
// suite parameters: what the engine protects the peer takes apart, and what the peer protects
// the engine decodes bit-exact; wrong keys and MKIs are refused and counted.
#include <srtp2/srtp.h>

#include "engine_fixture.h"
#include "nuv_srtp_life.h"

namespace zevtest {
namespace {

struct Suite {
    const char *name;
    uint32_t keyLen;  // master key and salt
    uint32_t tag;
    void (*policy)(srtp_crypto_policy_t *);
};

const Suite kSuites[] = {
    {"AES_CM_128_HMAC_SHA1_80", 30, 10, srtp_crypto_policy_set_rtp_default},
    {"AES_CM_128_HMAC_SHA1_32", 30, 4, srtp_crypto_policy_set_aes_cm_128_hmac_sha1_32},
    {"AES_192_CM_HMAC_SHA1_80", 38, 10, srtp_crypto_policy_set_aes_cm_192_hmac_sha1_80},
    {"AES_192_CM_HMAC_SHA1_32", 38, 4, srtp_crypto_policy_set_aes_cm_192_hmac_sha1_32},
    {"AES_256_CM_HMAC_SHA1_80", 46, 10, srtp_crypto_policy_set_aes_cm_256_hmac_sha1_80},
    {"AES_256_CM_HMAC_SHA1_32", 46, 4, srtp_crypto_policy_set_aes_cm_256_hmac_sha1_32},
};

ZEV_SRTP_SETTING_STRU Setting(const Suite &s, uint8_t keyByte)
{
    return SrtpSetting(s.keyLen, s.tag, keyByte);
}

// The peer: a libsrtp2 session from the suite's own policy function, the same master key and
// salt, and the MKI bytes given (empty: no MKI). SRTCP takes the same suite.
class Peer {
public:
    Peer(const Suite &s, const ZEV_SRTP_SETTING_STRU &key, std::vector<uint8_t> mki, bool inbound)
        : mki_(std::move(mki))
    {
        EXPECT_EQ(nuv_srtp_acquire(), 0);
        srtp_policy_t p;
        std::memset(&p, 0, sizeof(p));
        s.policy(&p.rtp);
        s.policy(&p.rtcp);
        p.ssrc.type = inbound ? ssrc_any_inbound : ssrc_any_outbound;
        p.window_size = 128;
        std::memcpy(key_, key.aucKey, sizeof(key_));
        master_ = {key_, mki_.data(), static_cast<unsigned>(mki_.size())};
        keys_[0] = &master_;
        if (mki_.empty()) {
            p.key = key_;
        } else {
            p.keys = keys_;
            p.num_master_keys = 1;
        }
        EXPECT_EQ(srtp_create(&session_, &p), srtp_err_status_ok);
    }
    ~Peer()
    {
        srtp_dealloc(session_);
        nuv_srtp_release();
    }
    bool Unprotect(std::vector<uint8_t> *pkt, bool rtcp)
    {
        int len = static_cast<int>(pkt->size());
        unsigned mki = mki_.empty() ? 0 : 1;
        srtp_err_status_t st = rtcp ? srtp_unprotect_rtcp_mki(session_, pkt->data(), &len, mki)
                                    : srtp_unprotect_mki(session_, pkt->data(), &len, mki);
        pkt->resize(static_cast<size_t>(len));
        return st == srtp_err_status_ok;
    }
    bool Protect(std::vector<uint8_t> *pkt, bool rtcp)
    {
        int len = static_cast<int>(pkt->size());
        pkt->resize(pkt->size() + SRTP_MAX_TRAILER_LEN + 4);
        unsigned mki = mki_.empty() ? 0 : 1;
        srtp_err_status_t st = rtcp ? srtp_protect_rtcp_mki(session_, pkt->data(), &len, mki, 0)
                                    : srtp_protect_mki(session_, pkt->data(), &len, mki, 0);
        pkt->resize(static_cast<size_t>(len));
        return st == srtp_err_status_ok;
    }

private:
    srtp_t session_ = nullptr;
    std::vector<uint8_t> mki_;
    uint8_t key_[64];
    srtp_master_key_t master_;
    srtp_master_key_t *keys_[1];
};

class Srtp : public ManualEngine {
protected:
    void SetUp() override
    {
        mic_ = Speech(1.2);
        WriteWavFile(dir_ / "mic.wav", mic_, 16000);
        StartEngine(dir_ / "mic.wav", "", dir_.Path());
        a_ = G722Channel(&wa_);
        b_ = G722Channel(&wb_);
        ASSERT_EQ(ZEV_EnableRTCP(a_, 1), 0);
        ASSERT_EQ(ZEV_StartListen(b_), 0);
        ASSERT_EQ(ZEV_StartPlayout(b_), 0);
    }
    _ZEV_CHANNEL_STATISTICS_STRU Stats(int32_t ch)
    {
        _ZEV_CHANNEL_STATISTICS_STRU s;
        EXPECT_EQ(ZEV_GetChannelStatistics(ch, &s), 0);
        return s;
    }

    nuvtest::ScratchDir dir_;
    Pcm mic_;
    Wire wa_, wb_;
    int32_t a_ = -1, b_ = -1;
};

// Both ways for every suite, without and with a 2-byte MKI: A protects, the peer unprotects
// (RTP and SRTCP) and protects again with B's key, B unprotects and decodes.
TEST_F(Srtp, EverySuiteBothWaysWithAndWithoutMki)
{
    for (const Suite &s : kSuites) {
        for (uint32_t mkiLen : {0u, 2u}) {
            SCOPED_TRACE(std::string(s.name) + (mkiLen ? " with MKI" : ""));
            ZEV_SRTP_SETTING_STRU keyA = Setting(s, 0x11), keyB = Setting(s, 0x60);
            std::vector<uint8_t> mki;
            ZEV_SRTP_MKI_STRU m = {mkiLen, 0x5A};
            if (mkiLen != 0) {
                mki.assign(mkiLen, 0);
                mki.back() = 0x5A;  // the value big-endian
            }
            ASSERT_EQ(ZEV_EnableSRTPSend(a_, &keyA), 0);
            ASSERT_EQ(ZEV_EnableSRTPReceive(b_, &keyB), 0);
            if (mkiLen != 0) {
                ASSERT_EQ(ZEV_EnableSRTPSendMKI(a_, &m), 0);
                ASSERT_EQ(ZEV_EnableSRTPRecvMKI(b_, &m), 0);
            } else {
                ASSERT_EQ(ZEV_DisableSRTPSendMKI(a_), 0);
                ASSERT_EQ(ZEV_DisableSRTPRecvMKI(b_), 0);
            }
            wa_.sent.clear();
            _ZEV_CHANNEL_STATISTICS_STRU before = Stats(b_);
            Peer fromA(s, keyA, mki, true), toB(s, keyB, mki, false);
            // Each of A's packets unprotected by the peer, protected again with B's key and
            // handed to B on the tick it was sent.
            size_t handed = 0;
            ASSERT_EQ(ZEV_StartSend(a_), 0);
            for (int tick = 0; tick < 110; ++tick) {  // 55 packets and an SRTCP compound
                Step(1, {&wa_});
                for (; handed < wa_.sent.size(); ++handed) {
                    std::vector<uint8_t> wire = wa_.sent[handed].data;
                    const bool rtcp = wa_.sent[handed].kind == ZEV_PACK_RTCP;
                    if (!rtcp) {
                        ASSERT_EQ(wire.size(), 12u + 320u / 2u + mkiLen + s.tag);
                        // RFC 3711 3.1: the MKI follows the payload, the tag comes last.
                        EXPECT_TRUE(
                            std::equal(mki.begin(), mki.end(), wire.end() - s.tag - mkiLen));
                    }
                    ASSERT_TRUE(fromA.Unprotect(&wire, rtcp));
                    if (rtcp) {
                        EXPECT_EQ(wire[1], 200) << "a sender report";
                    } else {
                        ASSERT_EQ(wire.size(), 12u + 160u);
                    }
                    ASSERT_TRUE(toB.Protect(&wire, rtcp));
                    EXPECT_EQ(ZEV_PacketRecvEX(b_, wire.data(), static_cast<int32_t>(wire.size()),
                                               rtcp ? 1 : 0),
                              0);
                }
            }
            ASSERT_EQ(ZEV_StopSend(a_), 0);
            std::vector<Sent> rtp = wa_.Of(ZEV_PACK_RTP), rtcp = wa_.Of(ZEV_PACK_RTCP);
            ASSERT_GE(rtp.size(), 50u);
            ASSERT_GE(rtcp.size(), 1u);
            _ZEV_CHANNEL_STATISTICS_STRU after = Stats(b_);
            EXPECT_EQ(after.uiSrtpUnprotected - before.uiSrtpUnprotected, rtp.size() + rtcp.size());
            EXPECT_EQ(after.uiSrtpAuthFailures, 0u);
            EXPECT_EQ(after.uiRtcpReceived - before.uiRtcpReceived, rtcp.size());
        }
    }
    // Everything B decoded is spandsp's decoding of what A encoded: the first run's packets.
    StopEngine();
    Pcm tap;
    int32_t rate = 0;
    ASSERT_TRUE(ReadWavFile(dir_ / "ch1_decoder_out_16000.wav", &tap, &rate));
    Pcm mic(mic_.begin(), mic_.begin() + 55 * 320);
    Pcm expected = SpandspG722Decode(SpandspG722Encode(mic));
    ASSERT_GE(tap.size(), expected.size());
    EXPECT_TRUE(Pcm(tap.begin(), tap.begin() + static_cast<std::ptrdiff_t>(expected.size())) ==
                expected);
}

TEST_F(Srtp, WrongKeyOrMkiIsRefusedAndCounted)
{
    const Suite &s = kSuites[0];
    ZEV_SRTP_SETTING_STRU key = Setting(s, 0x11);
    ASSERT_EQ(ZEV_EnableSRTPReceive(b_, &key), 0);
    ZEV_SRTP_MKI_STRU m = {1, 7};
    ASSERT_EQ(ZEV_EnableSRTPRecvMKI(b_, &m), 0);
    std::vector<uint8_t> plain(12 + 160, 0);
    plain[0] = 0x80;
    plain[1] = 9;
    plain[11] = 1;
    Peer wrongKey(s, Setting(s, 0x12), {7}, false), wrongMki(s, key, {8}, false),
        right(s, key, {7}, false);
    std::vector<uint8_t> p1 = plain, p2 = plain, p3 = plain;
    p2[3] = 1;
    p3[3] = 2;
    ASSERT_TRUE(wrongKey.Protect(&p1, false));
    ASSERT_TRUE(wrongMki.Protect(&p2, false));
    ASSERT_TRUE(right.Protect(&p3, false));
    EXPECT_EQ(ZEV_PacketRecvEX(b_, p1.data(), static_cast<int32_t>(p1.size()), 0), ZEV_ERR_CRYPTO);
    EXPECT_EQ(ZEV_PacketRecvEX(b_, p2.data(), static_cast<int32_t>(p2.size()), 0), ZEV_ERR_CRYPTO);
    EXPECT_EQ(ZEV_PacketRecvEX(b_, p3.data(), static_cast<int32_t>(p3.size()), 0), 0);
    _ZEV_CHANNEL_STATISTICS_STRU st = Stats(b_);
    EXPECT_EQ(st.uiSrtpAuthFailures, 1u);
    EXPECT_EQ(st.uiSrtpMkiMismatches, 1u);
    EXPECT_EQ(st.uiPacketsReceived, 1u);
    StopEngine();
    std::string events = nuvtest::ReadFile(dir_ / "ch1_events.jsonl");
    EXPECT_NE(events.find("srtp_auth_failure"), std::string::npos);
    EXPECT_NE(events.find("srtp_mki_mismatch"), std::string::npos);
}

TEST_F(Srtp, RolloverAcrossTheSequenceWrap)
{
    const Suite &s = kSuites[0];
    ZEV_SRTP_SETTING_STRU key = Setting(s, 0x21);
    ASSERT_EQ(ZEV_EnableSRTPSend(a_, &key), 0);
    ASSERT_EQ(ZevAudioSim_SetSendSequence(a_, 65530), 0);
    ASSERT_EQ(ZEV_StartSend(a_), 0);
    Step(30, {&wa_});
    Peer peer(s, key, {}, true);
    std::vector<Sent> rtp = wa_.Of(ZEV_PACK_RTP);
    ASSERT_EQ(rtp.size(), 15u);
    EXPECT_EQ(Seq(rtp.back()), 65530 + 14 - 65536);
    for (Sent &p : rtp) {
        EXPECT_TRUE(peer.Unprotect(&p.data, false)) << "sequence " << Seq(p);
    }
}

// A direction whose enable failed sends and takes nothing in clear until it is enabled anew or
// disabled: its packets are dropped and counted.
TEST_F(Srtp, DirectionWhoseEnableFailedDropsItsPackets)
{
    ZEV_SRTP_SETTING_STRU bad = Setting(kSuites[0], 1);
    bad.uiCipherKeyLen = 29;
    ASSERT_EQ(ZEV_EnableSRTPSend(a_, &bad), ZEV_ERR_BAD_VALUE);
    ASSERT_EQ(ZEV_EnableSRTPReceive(b_, &bad), ZEV_ERR_BAD_VALUE);
    ASSERT_EQ(ZEV_StartSend(a_), 0);
    Step(20, {&wa_});
    EXPECT_TRUE(wa_.Of(ZEV_PACK_RTP).empty());
    std::vector<uint8_t> plain(12 + 160, 0);
    plain[0] = 0x80;
    plain[1] = 9;
    plain[11] = 1;
    EXPECT_EQ(ZEV_PacketRecvEX(b_, plain.data(), static_cast<int32_t>(plain.size()), 0),
              ZEV_ERR_CRYPTO);
    ZEV_SIM_CHANNEL_STATE state;
    ASSERT_EQ(ZevAudioSim_GetChannelState(a_, &state), 0);
    EXPECT_GE(state.uiSrtpSendBlocked, 10u);  // ten RTP packets, and RTCP when it came due
    // Dropped packets were not sent: the statistics (and the sender report) count none of them.
    EXPECT_EQ(Stats(a_).uiPacketsSent, 0u);
    EXPECT_EQ(Stats(a_).uiBytesSent, 0u);
    ASSERT_EQ(ZevAudioSim_GetChannelState(b_, &state), 0);
    EXPECT_EQ(state.uiSrtpRecvBlocked, 1u);
    EXPECT_EQ(Stats(b_).uiPacketsReceived, 0u);

    const ZEV_SRTP_SETTING_STRU good = Setting(kSuites[0], 1);
    ASSERT_EQ(ZEV_EnableSRTPSend(a_, &good), 0);
    Step(10, {&wa_});
    Peer peer(kSuites[0], good, {}, true);
    std::vector<Sent> rtp = wa_.Of(ZEV_PACK_RTP);
    ASSERT_EQ(rtp.size(), 5u);
    for (Sent &p : rtp) {
        EXPECT_TRUE(peer.Unprotect(&p.data, false));
    }
    EXPECT_EQ(Stats(a_).uiPacketsSent, 5u);
    EXPECT_EQ(Stats(a_).uiBytesSent, 5u * 160u);
    ASSERT_EQ(ZEV_DisableSRTPSend(a_), 0);
    Step(10, {&wa_});
    rtp = wa_.Of(ZEV_PACK_RTP);
    ASSERT_EQ(rtp.size(), 10u);
    EXPECT_EQ(rtp.back().data.size(), 12u + 160u);  // switched off: clear again
}

TEST_F(Srtp, SettingsTheEngineDoesNotOfferAreRefused)
{
    struct Case {
        const char *what;
        void (*change)(ZEV_SRTP_SETTING_STRU *);
    };
    const Case cases[] = {
        {"key length 0", [](ZEV_SRTP_SETTING_STRU *s) { s->uiCipherKeyLen = 0; }},
        {"key length 29", [](ZEV_SRTP_SETTING_STRU *s) { s->uiCipherKeyLen = 29; }},
        {"key length 31", [](ZEV_SRTP_SETTING_STRU *s) { s->uiCipherKeyLen = 31; }},
        {"key length 65, past the key field",
         [](ZEV_SRTP_SETTING_STRU *s) { s->uiCipherKeyLen = 65; }},
        {"unknown cipher", [](ZEV_SRTP_SETTING_STRU *s) { s->uiCipherType = 5; }},
        {"unknown authentication", [](ZEV_SRTP_SETTING_STRU *s) { s->uiAuthType = 2; }},
        {"tag length 0", [](ZEV_SRTP_SETTING_STRU *s) { s->uiRtpAuthTagLen = 0; }},
        {"security services 4", [](ZEV_SRTP_SETTING_STRU *s) { s->uiRtpSecServ = 4; }},
    };
    for (const Case &c : cases) {
        // An exact-size heap copy: reading past the 64-byte key field is an ASan error.
        auto st = std::make_unique<ZEV_SRTP_SETTING_STRU>(Setting(kSuites[0], 1));
        c.change(st.get());
        EXPECT_EQ(ZEV_EnableSRTPSend(a_, st.get()), ZEV_ERR_BAD_VALUE) << c.what;
    }
    ZEV_SIM_CHANNEL_STATE state;
    ASSERT_EQ(ZevAudioSim_GetChannelState(a_, &state), 0);
    EXPECT_EQ(state.iSrtpSend, 0);
    ZEV_SRTP_MKI_STRU five = {5, 1}, zero = {0, 1};
    EXPECT_EQ(ZEV_EnableSRTPSendMKI(a_, &five), ZEV_ERR_BAD_VALUE);
    EXPECT_EQ(ZEV_EnableSRTPRecvMKI(a_, &zero), ZEV_ERR_BAD_VALUE);
    ZEV_SRTP_SETTING_STRU good = Setting(kSuites[5], 1);
    EXPECT_EQ(ZEV_EnableSRTPSend(a_, &good), 0);
    ASSERT_EQ(ZevAudioSim_GetChannelState(a_, &state), 0);
    EXPECT_EQ(state.iSrtpSend, 1);
    EXPECT_EQ(ZEV_DisableSRTPSend(a_), 0);
    ASSERT_EQ(ZevAudioSim_GetChannelState(a_, &state), 0);
    EXPECT_EQ(state.iSrtpSend, 0);
}

}  // namespace
}  // namespace zevtest
