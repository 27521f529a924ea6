// A channel made again for its call (the audio service restarts a channel when the host moves
// the far end: stop, delete, create with the same send transport and codecs, start) carries the
// call on: its RTP stream goes on, so that the far end hears the same sender, and the delay the
// path needed stays while the far end is the same sender. Another codec, another far end or a
// restart after the bound start afresh.
#include <algorithm>

#include "engine_fixture.h"

namespace zevtest {
namespace {

class Handover : public ManualEngine {
protected:
    void SetUp() override { StartEngine("", "", "", SpeechCodecsInitRecord()); }
    // As the audio service opens and starts a channel.
    int32_t Open(const _ZEV_CODEC_PARAMS_STRU &codec, bool srtp = false)
    {
        int32_t ch = -1;
        EXPECT_EQ(ZEV_CreateChannel(&ch), 0);
        _ZEV_ENCODE_MODE_STRU mode = {0, 0};
        EXPECT_EQ(ZEV_SetSendTransport(ch, &Wire::Transport, &wire_), 0);
        EXPECT_EQ(ZEV_SetSendCodec(ch, &codec, &mode), 0);
        EXPECT_EQ(ZEV_SetRecvPayloadType(ch, &codec), 0);
        if (srtp) {
            const ZEV_SRTP_SETTING_STRU key = SrtpSetting(30, 10, 0x31);  // AES-CM-128, 80-bit tag
            EXPECT_EQ(ZEV_EnableSRTPSend(ch, &key), 0);
        }
        EXPECT_EQ(ZEV_StartListen(ch), 0);
        EXPECT_EQ(ZEV_StartPlayout(ch), 0);
        EXPECT_EQ(ZEV_StartSend(ch), 0);
        return ch;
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
        // A new SRTP context counts the stream's roll-over and SRTCP index from 0: under the
        // same key the stream's packets would take the same keystream again.
        {"made again with the same SRTP key", g722, 0, 0xF1, false, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        {
            std::lock_guard<std::mutex> lock(wire_.mu);
            wire_.sent.clear();
        }
        const int32_t first = Open(g722, c.srtp);
        ASSERT_NO_FATAL_FAILURE(Far(first, 0xF1, 0, 10000, true));
        const uint16_t learned = TargetMs(first);
        ASSERT_GT(learned, 100) << "the jitter did not raise the delay";
        const size_t before = SentRtp().size();
        ASSERT_GT(before, 400u);
        Close(first);
        Step(c.betweenMs / 10, {&wire_});
        const int32_t again = Open(c.codec, c.srtp);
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

}  // namespace
}  // namespace zevtest
