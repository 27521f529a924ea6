// A channel made again for its call (the audio service restarts a channel when the host moves
// the far end: stop, delete, create with the same send transport and codecs, start) carries the
// call on: its RTP stream goes on, so that the far end hears the same sender, and the delay the
// path needed stays while the far end is the same sender. Another codec, another far end or a
// restart after the bound start afresh. Under SRTP the stream goes on with its context, and no
// packet of it takes a keystream a packet took before.
#include <srtp2/srtp.h>

#include <algorithm>
#include <map>
#include <memory>
#include <random>

#include "engine_fixture.h"
#include "nuv_srtp_life.h"
#include "playout_fixture.h"

namespace zevtest {
namespace {

// libsrtp2 as the receiver of what the channels sent under one key and suite (AES-CM-128 with
// an 80- or 32-bit tag), each packet with an MKI of one byte, 1 or 2: it refuses a packet whose
// SSRC and index (SRTP's roll-over and sequence, SRTCP's index) it took before, which under one
// key is a keystream taken twice.
class KeystreamWatch {
public:
    KeystreamWatch(const ZEV_SRTP_SETTING_STRU &key)
    {
        EXPECT_EQ(nuv_srtp_acquire(), 0);
        srtp_policy_t p;
        std::memset(&p, 0, sizeof(p));
        if (key.uiRtpAuthTagLen == 4) {
            srtp_crypto_policy_set_aes_cm_128_hmac_sha1_32(&p.rtp);
            srtp_crypto_policy_set_aes_cm_128_hmac_sha1_32(&p.rtcp);
        } else {
            srtp_crypto_policy_set_rtp_default(&p.rtp);
            srtp_crypto_policy_set_rtcp_default(&p.rtcp);
        }
        p.ssrc.type = ssrc_any_inbound;
        p.window_size = 1024;
        std::memcpy(key_, key.aucKey, sizeof(key_));
        for (int i = 0; i < 2; ++i) {
            mki_[i] = static_cast<uint8_t>(i + 1);
            master_[i] = {key_, &mki_[i], 1};
            keys_[i] = &master_[i];
        }
        p.keys = keys_;
        p.num_master_keys = 2;
        EXPECT_EQ(srtp_create(&session_, &p), srtp_err_status_ok);
    }
    ~KeystreamWatch()
    {
        srtp_dealloc(session_);
        nuv_srtp_release();
    }
    KeystreamWatch(const KeystreamWatch &) = delete;
    KeystreamWatch &operator=(const KeystreamWatch &) = delete;
    // The libsrtp2 status of the packet's unprotection.
    srtp_err_status_t Take(const Sent &s)
    {
        std::vector<uint8_t> pkt = s.data;
        int len = static_cast<int>(pkt.size());
        return s.kind == ZEV_PACK_RTCP ? srtp_unprotect_rtcp_mki(session_, pkt.data(), &len, 1)
                                       : srtp_unprotect_mki(session_, pkt.data(), &len, 1);
    }

private:
    srtp_t session_ = nullptr;
    uint8_t key_[30];
    uint8_t mki_[2];
    srtp_master_key_t master_[2];
    srtp_master_key_t *keys_[2];
};

class Handover : public ManualEngine {
protected:
    void SetUp() override { StartEngine("", "", "", SpeechCodecsInitRecord()); }
    // As the audio service opens and starts a channel, sending under `key` when given (with
    // an MKI of one byte unless `mki` is 0).
    int32_t Open(const _ZEV_CODEC_PARAMS_STRU &codec, const ZEV_SRTP_SETTING_STRU *key = nullptr,
                 uint8_t mki = 0)
    {
        int32_t ch = -1;
        EXPECT_EQ(ZEV_CreateChannel(&ch), 0);
        _ZEV_ENCODE_MODE_STRU mode = {0, 0};
        EXPECT_EQ(ZEV_SetSendTransport(ch, &Wire::Transport, &wire_), 0);
        EXPECT_EQ(ZEV_SetSendCodec(ch, &codec, &mode), 0);
        EXPECT_EQ(ZEV_SetRecvPayloadType(ch, &codec), 0);
        if (key != nullptr) {
            EnableSrtp(ch, *key, mki);
        }
        EXPECT_EQ(ZEV_StartListen(ch), 0);
        EXPECT_EQ(ZEV_StartPlayout(ch), 0);
        EXPECT_EQ(ZEV_StartSend(ch), 0);
        return ch;
    }
    static void EnableSrtp(int32_t ch, const ZEV_SRTP_SETTING_STRU &key, uint8_t mki)
    {
        EXPECT_EQ(ZEV_EnableSRTPSend(ch, &key), 0);
        if (mki != 0) {
            const ZEV_SRTP_MKI_STRU m = {1, mki};
            EXPECT_EQ(ZEV_EnableSRTPSendMKI(ch, &m), 0);
        }
    }
    // As the audio service turns SRTP off (it does before it deletes the channel).
    static void DisableSrtp(int32_t ch)
    {
        EXPECT_EQ(ZEV_DisableSRTPSend(ch), 0);
        EXPECT_EQ(ZEV_DisableSRTPSendMKI(ch), 0);
    }
    // As the audio service stops and closes it.
    static void Close(int32_t ch)
    {
        EXPECT_EQ(ZEV_StopSend(ch), 0);
        EXPECT_EQ(ZEV_StopListen(ch), 0);
        EXPECT_EQ(ZEV_StopPlayout(ch), 0);
        EXPECT_EQ(ZEV_DeleteChannel(ch), 0);
    }
    // A far end's packets every 20 ms from packet `first` on, for `ms` of the engine's clock;
    // with `jitter` each lands 0 to 120 ms late (packets overtake each other).
    void Far(int32_t ch, uint32_t ssrc, int first, int ms, bool jitter)
    {
        struct Due {
            int atMs;
            int k;
        };
        std::vector<Due> due;
        for (int k = first; (k - first) * 20 < ms; ++k) {
            due.push_back({(k - first) * 20 + (jitter ? (k % 5) * 30 : 0), k});
        }
        std::stable_sort(due.begin(), due.end(),
                         [](const Due &a, const Due &b) { return a.atMs < b.atMs; });
        int now = 0;
        for (const Due &d : due) {
            const int ticks = (d.atMs - now) / 10;
            Step(ticks, {&wire_});
            now += ticks * 10;
            const std::vector<uint8_t> p = Rtp(9, static_cast<uint16_t>(7000 + d.k),
                                               static_cast<uint32_t>(160 * d.k), ssrc, 160);
            ASSERT_EQ(ZEV_PacketRecvEX(ch, p.data(), static_cast<int32_t>(p.size()), 0), 0);
        }
        Step((ms - now) / 10, {&wire_});
    }
    static uint16_t TargetMs(int32_t ch)
    {
        _ZEV_CHANNEL_STATISTICS_STRU s;
        EXPECT_EQ(ZEV_GetChannelStatistics(ch, &s), 0);
        return s.usTargetDelayMs;
    }
    size_t SentCount()
    {
        std::lock_guard<std::mutex> lock(wire_.mu);
        return wire_.sent.size();
    }
    // The RTP the channels sent, in order.
    struct Header {
        uint16_t seq;
        uint32_t ts, ssrc;
    };
    std::vector<Header> SentRtp()
    {
        std::vector<Header> out;
        for (const Sent &s : wire_.Of(ZEV_PACK_RTP)) {
            out.push_back({Seq(s), Be32(s.data.data() + 4), Be32(s.data.data() + 8)});
        }
        return out;
    }

    Wire wire_;
};

TEST_F(Handover, AChannelMadeAgainForItsCallCarriesItOn)
{
    const _ZEV_CODEC_PARAMS_STRU g722 = G722Codec();
    const _ZEV_CODEC_PARAMS_STRU pcmu = Codec("PCMU", 0, 8000, 64000, 160);
    struct Case {
        const char *what;
        _ZEV_CODEC_PARAMS_STRU codec;  // of the channel made again
        int betweenMs;                 // from the deletion to the new channel's start
        uint32_t farSsrc;              // the far end the new channel hears
        bool carried;                  // the same stream goes out
        bool delayKept;
        bool srtp = false;  // both channels send with the same SRTP key
    };
    const Case cases[] = {
        {"made again at once, the same far end", g722, 0, 0xF1, true, true},
        {"made again after 300 ms, the same far end", g722, 300, 0xF1, true, true},
        {"made again, another far end", g722, 0, 0xF2, true, false},
        {"made again with another codec", pcmu, 0, 0xF1, false, false},
        {"made again after three seconds", g722, 3000, 0xF1, false, false},
        // The stream's SRTP context goes on with it (NoKeystreamIsTakenTwice).
        {"made again with the same SRTP key", g722, 0, 0xF1, true, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        {
            std::lock_guard<std::mutex> lock(wire_.mu);
            wire_.sent.clear();
        }
        const ZEV_SRTP_SETTING_STRU key = SrtpSetting(30, 10, 0x31);  // AES-CM-128, 80-bit tag
        const int32_t first = Open(g722, c.srtp ? &key : nullptr);
        ASSERT_NO_FATAL_FAILURE(Far(first, 0xF1, 0, 10000, true));
        const uint16_t learned = TargetMs(first);
        ASSERT_GT(learned, 100) << "the jitter did not raise the delay";
        const size_t before = SentRtp().size();
        ASSERT_GT(before, 400u);
        Close(first);
        Step(c.betweenMs / 10, {&wire_});
        const int32_t again = Open(c.codec, c.srtp ? &key : nullptr);
        // The far end goes on where it was, on a calm path now: its packets, or another's.
        ASSERT_NO_FATAL_FAILURE(Far(again, c.farSsrc, 500 + c.betweenMs / 20, 200, false));
        if (c.codec.iPayloadType == g722.iPayloadType) {
            EXPECT_EQ(TargetMs(again) >= learned, c.delayKept)
                << TargetMs(again) << " ms against " << learned << " ms learned";
        }
        const std::vector<Header> sent = SentRtp();
        ASSERT_GT(sent.size(), before);
        const Header &last = sent[before - 1];
        const Header &next = sent[before];
        EXPECT_EQ(next.ssrc == last.ssrc, c.carried);
        if (c.carried) {
            EXPECT_EQ(static_cast<uint16_t>(next.seq - last.seq), 1);
            // The timestamps ran on over the time between: a packet's 320 samples at 8000 Hz,
            // and 8 a ms.
            EXPECT_EQ(next.ts - last.ts, 160u + 8u * static_cast<uint32_t>(c.betweenMs));
        }
        Close(again);
        Step(300, {&wire_});  // no channel to carry on the next case's
    }
}

// A stream under SRTP: its context goes on where the key and suite stay (a move, an MKI
// change alone, SRTP off and on again within the handover's bound), and where a context would
// count from 0 under a key the stream had (the same key under another suite, the stream's
// session gone), the stream is a new one. Every protected packet goes to a libsrtp2 receiver of
// its key and suite: none is refused, so none took a keystream twice.
TEST_F(Handover, NoKeystreamIsTakenTwice)
{
    const _ZEV_CODEC_PARAMS_STRU g722 = G722Codec();
    enum Change { kMove, kMki, kOffOn };
    struct Case {
        const char *what;
        Change change;
        int betweenMs;  // SRTP off (or no channel) for this long
        uint32_t tag;   // of the setting after the change (before: 80 bits, MKI 1)
        uint8_t keyByte, mki;
        bool sameStream;
    };
    const Case cases[] = {
        {"a move under the same key", kMove, 0, 10, 0x31, 1, true},
        {"a move under the same key, another MKI", kMove, 0, 10, 0x31, 2, true},
        {"a move under another key", kMove, 0, 10, 0x52, 2, true},
        {"a move under the same key, a 32-bit tag", kMove, 0, 4, 0x31, 1, false},
        {"an MKI change alone", kMki, 0, 10, 0x31, 2, true},
        {"SRTP off for half a second", kOffOn, 500, 10, 0x31, 1, true},
        {"SRTP off for three seconds", kOffOn, 3000, 10, 0x31, 1, false},
    };
    const ZEV_SRTP_SETTING_STRU before = SrtpSetting(30, 10, 0x31);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        {
            std::lock_guard<std::mutex> lock(wire_.mu);
            wire_.sent.clear();
        }
        const ZEV_SRTP_SETTING_STRU after = SrtpSetting(30, c.tag, c.keyByte);
        int32_t ch = Open(g722, &before, 1);
        ASSERT_EQ(ZEV_EnableRTCP(ch, 1), 0);
        Step(300, {&wire_});
        const size_t first = SentCount();
        switch (c.change) {
        case kMove:
            DisableSrtp(ch);
            Close(ch);
            Step(c.betweenMs / 10, {&wire_});
            ch = Open(g722, &after, c.mki);
            ASSERT_EQ(ZEV_EnableRTCP(ch, 1), 0);
            break;
        case kMki: {
            const ZEV_SRTP_MKI_STRU m = {1, c.mki};
            ASSERT_EQ(ZEV_EnableSRTPSendMKI(ch, &m), 0);
            break;
        }
        case kOffOn:
            DisableSrtp(ch);
            Step(c.betweenMs / 10, {&wire_});  // sent in clear meanwhile
            EnableSrtp(ch, after, c.mki);
            break;
        }
        const size_t second = SentCount();
        Step(300, {&wire_});
        std::vector<Sent> sent;
        {
            std::lock_guard<std::mutex> lock(wire_.mu);
            sent = wire_.sent;
        }
        if (c.change != kOffOn) {
            ASSERT_EQ(first, second);  // nothing went out between
        }
        KeystreamWatch watchBefore(before);
        std::unique_ptr<KeystreamWatch> own;
        const bool sameWatch = c.keyByte == 0x31 && c.tag == 10;
        if (!sameWatch) {
            own = std::make_unique<KeystreamWatch>(after);
        }
        KeystreamWatch &watchAfter = sameWatch ? watchBefore : *own;
        size_t rtcpAfter = 0;
        for (size_t i = 0; i < sent.size(); ++i) {
            if (i >= first && i < second) {
                continue;  // SRTP was off
            }
            const bool isAfter = i >= second;
            rtcpAfter += isAfter && sent[i].kind == ZEV_PACK_RTCP ? 1 : 0;
            EXPECT_EQ((isAfter ? watchAfter : watchBefore).Take(sent[i]), srtp_err_status_ok)
                << (sent[i].kind == ZEV_PACK_RTCP ? "SRTCP" : "SRTP") << " packet " << i << " of "
                << sent.size() << (isAfter ? ", after the change" : "");
        }
        EXPECT_GE(rtcpAfter, 2u);
        ASSERT_LT(second, sent.size());
        const auto ssrcOf = [](const Sent &p) {
            return Be32(p.data.data() + (p.kind == ZEV_PACK_RTCP ? 4 : 8));
        };
        EXPECT_EQ(ssrcOf(sent[second]) == ssrcOf(sent[first - 1]), c.sameStream);
        Close(ch);
        Step(300, {&wire_});  // no channel to carry on the next case's
    }
}

// The audio service moves the far end (stop, delete, create, start) while it talks over a path
// whose packets land up to 40 ms late (a target the least delay of an unknown path covers): what
// the channel made again plays goes on from what the deleted one played, the audio it still held
// first (held by the new channel as it starts), at the delay it had. The second and a half around
// each move is heard as a channel that was never made again hears it: the same sound (a
// segmental SNR of 25 dB or more), no more than 10 ms later. The new channel had dropped what the
// old one held and started on the next packet at once: 30 ms unheard and a concealment after each
// move, the delay it had lost. A channel made again 300 ms after the stop holds none of it: it is
// stale by then.
class HandoverPlayout : public Playout {
protected:
    // The send transport the audio service opens the call's channels with.
    static void NoSend(void *, int32_t, const void *, int32_t, _ZEV_PACK_TYPE_ENUM) {}
    // As the audio service stops and closes a call's channel.
    void Close(int32_t ch)
    {
        EXPECT_EQ(ZEV_StopRecording(ch), 0);
        EXPECT_EQ(ZEV_StopListen(ch), 0);
        EXPECT_EQ(ZEV_StopPlayout(ch), 0);
        EXPECT_EQ(ZEV_DeleteChannel(ch), 0);
        rates_.erase(ch);
        blocks_.erase(ch);
    }
};

TEST_F(HandoverPlayout, AMoveIsHeardWithoutAGap)
{
    struct Row {
        const char *what;
        _ZEV_CODEC_PARAMS_STRU codec;
        FarEnd (*make)(double);
        int betweenMs;          // from the stop to the new channel's start
        int64_t jitterMs = 40;  // the path's, each packet's from 0 to this
    };
    const Row rows[] = {
        {"PCMU", Codec("PCMU", 0, 8000, 64000, 160), PcmuFarEnd, 0},
        {"G.722", G722Codec(), G722FarEnd, 0},
        {"PCMU over a calm path", Codec("PCMU", 0, 8000, 64000, 160), PcmuFarEnd, 0, 0},
        {"PCMU made again 300 ms later", Codec("PCMU", 0, 8000, 64000, 160), PcmuFarEnd, 300}};
    constexpr int64_t kEndMs = 9000;
    const int64_t moves[] = {5000, 7000};
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        const FarEnd f = r.make(kEndMs / 1000.0);
        const auto pt = static_cast<uint8_t>(r.codec.iPayloadType);
        const int32_t still = Receiver(r.codec, f.rate);
        int32_t ch = Receiver(r.codec, f.rate, &NoSend);
        heard_[ch].clear();
        Relay path(ch);
        std::mt19937 rng(13);
        std::uniform_int_distribution<int64_t> jitter(0, r.jitterMs);
        for (size_t k = 0; SentMs(k) < kEndMs; ++k) {
            const int64_t at = SentMs(k) + kPathMs + jitter(rng);
            const auto ts = static_cast<uint32_t>(k) * static_cast<uint32_t>(f.Samples(20));
            path.Queue(at, Packet(f, pt, k, ts), ZEV_PACK_RTP, still);
            path.Queue(at, Packet(f, pt, k, ts), ZEV_PACK_RTP);
        }
        std::string targets;
        for (const int64_t moveMs : moves) {
            path.Ticks(static_cast<int>((moveMs - path.NowMs()) / 10), [&] { Collect(); });
            targets += " " + std::to_string(Stats(ch).usTargetDelayMs);
            Close(ch);
            // The time between passes on the engine's clock; its ticks run at the start.
            ASSERT_NO_FATAL_FAILURE(path.Pass(r.betweenMs));
            ASSERT_EQ(Receiver(r.codec, f.rate, &NoSend), ch) << "the relay's channel";
            const uint16_t held = Stats(ch).usBufferDelayMs;
            targets += " (" + std::to_string(held) + " ms held at the start)";
            EXPECT_EQ(held > 0, r.betweenMs == 0) << "ms of the old channel's audio held";
        }
        path.Ticks(static_cast<int>((kEndMs - path.NowMs()) / 10), [&] { Collect(); });
        std::string figures;
        for (const int64_t moveMs : moves) {
            if (r.betweenMs != 0) {
                break;  // a gap the time between makes
            }
            SCOPED_TRACE("the move at " + std::to_string(moveMs) + " ms");
            const Match m = AgainstClean(f, heard_[still], heard_[ch], f.Samples(moveMs - 500),
                                         f.Samples(moveMs + 1000), 0, 10);
            figures += " " + std::to_string(m.snr).substr(0, 4) + " dB " +
                       std::to_string(m.lag * 1000 / f.rate) + " ms later;";
            EXPECT_GE(m.snr, kSameSpeechDb);
        }
        std::printf("%s: the target before the moves%s ms; around them%s\n", r.what,
                    targets.c_str(), figures.c_str());
        Close(ch);
        Drop(still);
    }
}

}  // namespace
}  // namespace zevtest
