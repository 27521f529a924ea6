// A phone's call as it changes networks: an SRTP call of G.722 whose far end moves to another
// address (the host's MEDIA_UpdateChannel names it, which restarts the channel) and whose keys
// change (a second open with new keys), one or the other every 12.5 s, for 130 s of the engine's
// hand clock. The far end is one sender throughout: its stream (SSRC, sequence, timestamps) goes
// on from wherever it sends. At each move and each re-key the speaker plays the far end's tone
// on (its longest silence at most 40 ms, two packet times). A far end of the engine's own make,
// hearing the host's microphone, hears the same sender go on at a re-key and at a move (at most
// 40 ms too): the restarted channel carries the stream on with its SRTP context,
// whose indices count on under the kept key. The far end's one libsrtp2 receive context, for
// what reaches either of its addresses, refuses no packet: an index taken twice under one key
// (the same keystream twice) would be a replay.
#include <string.h>

#include <algorithm>
#include <cstring>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "api_call_legs.h"

namespace {

using apicall::Call;

constexpr int kSeconds = 130;

// The engine on its hand clock under the calls of the layer, whose microphone plays tones for
// the whole call.
class FarEndChurnTest : public apicall::CallLegTest {
protected:
    void SetUp() override
    {
        ASSERT_EQ(ZevAudioSim_SetManualClock(1), 0);  // before the layer starts the engine
        apicall::CallLegTest::SetUp();
        ASSERT_EQ(MEDIA_Uninit(), MEDIA_RET_OK);
        audiopeer::WriteWav(mic_, audiopeer::Tones((kSeconds + 5) * 1000), 16000);
        ASSERT_NO_FATAL_FAILURE(StartLayer());
    }
    void TearDown() override
    {
        apicall::CallLegTest::TearDown();
        EXPECT_EQ(ZevAudioSim_SetManualClock(0), 0);
    }
};

// The far end's one stream: a 440 Hz tone coded by spandsp, a packet every 20 ms, from whichever
// socket it sends.
class Sender {
public:
    explicit Sender(int seconds)
        : codes_(audiopeer::G722Encode(audiopeer::Sine(440, seconds * 1000)))
    {
    }
    size_t Packets() const { return codes_.size() / 160; }
    std::vector<uint8_t> Next()
    {
        std::vector<uint8_t> pkt(12 + 160);
        const uint8_t header[12] = {0x80,
                                    9,
                                    static_cast<uint8_t>(seq_ >> 8),
                                    static_cast<uint8_t>(seq_),
                                    static_cast<uint8_t>(ts_ >> 24),
                                    static_cast<uint8_t>(ts_ >> 16),
                                    static_cast<uint8_t>(ts_ >> 8),
                                    static_cast<uint8_t>(ts_),
                                    0,
                                    0,
                                    kSsrc >> 8,
                                    kSsrc & 0xFF};
        memcpy(pkt.data(), header, sizeof(header));
        memcpy(pkt.data() + 12, codes_.data() + at_, 160);
        at_ += 160;
        ++seq_;
        ts_ += 160;
        return pkt;
    }
    static constexpr uint32_t kSsrc = 0x5117;

private:
    std::vector<uint8_t> codes_;
    size_t at_ = 0;
    uint16_t seq_ = 4000;
    uint32_t ts_ = 90000;
};

// A far end of the engine's own make, to hear the host's stream as such a far end does: a
// channel of the same engine fed what reached the far end's sockets, unprotected by the far
// end's receive context, whose played audio a recording takes (its share of the speaker
// silenced).
audiopeer::Pcm *g_farHeard = nullptr;

void FarHeard(int32_t, const int16_t *pcm, int32_t n, int32_t)
{
    g_farHeard->insert(g_farHeard->end(), pcm, pcm + n);
}

class OwnMakeFarEnd {
public:
    OwnMakeFarEnd()
    {
        g_farHeard = &heard;
        EXPECT_EQ(ZEV_CreateChannel(&channel), 0);
        _ZEV_CODEC_PARAMS_STRU g722;
        memset(&g722, 0, sizeof(g722));
        strcpy(g722.cCodecName, "G722");
        g722.iPayloadType = 9;
        g722.iSampleFreq = 16000;
        g722.iChannels = 1;
        g722.iRate = 64000;
        g722.iPacketSize = 320;
        EXPECT_EQ(ZEV_SetRecvPayloadType(channel, &g722), 0);
        EXPECT_EQ(ZEV_SetChannelOutputVolumeScale(channel, 0.0f), 0);
        EXPECT_EQ(ZEV_StartListen(channel), 0);
        EXPECT_EQ(ZEV_StartPlayout(channel), 0);
        _ZEV_CODEC_PARAMS_STRU l16;
        memset(&l16, 0, sizeof(l16));
        strcpy(l16.cCodecName, "L16");
        l16.iSampleFreq = 16000;
        static ZEV_PFN_RECORD_CALLBACK sinkFn = FarHeard;
        _ZEV_FILE_PARAMS_STRU sink = {ZEV_FILE_CALLBACK, &sinkFn, 0};
        EXPECT_EQ(ZEV_StartRecording(channel, &sink, &l16, 1), 0);
    }
    ~OwnMakeFarEnd()
    {
        (void)ZEV_StopRecording(channel);
        (void)ZEV_DeleteChannel(channel);
        g_farHeard = nullptr;
    }
    // The host's RTP that reached the peer, unprotected under the round's key (or the round's
    // before, for what was on its way at the re-key) and handed to the channel in order.
    void Take(audiopeer::Peer &peer, audiopeer::SrtpReceiver &rx, audiopeer::SrtpReceiver *before)
    {
        std::vector<uint8_t> clear;
        for (const audiopeer::Arrival &a : peer.TakeArrivals()) {
            if (!rx.Unprotect(a.data, a.bRtcp, &clear) &&
                (before == nullptr || !before->Unprotect(a.data, a.bRtcp, &clear))) {
                ++refused;
                continue;
            }
            if (!a.bRtcp && clear.size() > 12) {
                ++taken;
                EXPECT_EQ(ZEV_PacketRecvEX(channel, clear.data(),
                                           static_cast<int32_t>(clear.size()), ZEV_PACK_RTP),
                          0);
            }
        }
    }
    int32_t channel = -1;
    size_t taken = 0;
    size_t refused = 0;  // SRTP and SRTCP packets the receive context refused
    audiopeer::Pcm heard;
};

// Where the speaker stood (samples written) when the engine's state says so.
uint64_t SpeakerSamples()
{
    ZEV_SIM_ENGINE_STATE s;
    memset(&s, 0, sizeof(s));
    EXPECT_EQ(ZevAudioSim_GetEngineState(&s), 0);
    return s.ulSpeakerSamples;
}

// The packets the channel took from its sockets: one more within a bound of real time.
bool Received(int32_t channel, uint32_t count)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (sessioncall::Stats(channel).uiPacketsReceived < count) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        std::this_thread::yield();
    }
    return true;
}

// The longest run of samples below `floor` in pcm[from, to), in ms at 16000 Hz.
double LongestSilenceMs(const audiopeer::Pcm &pcm, size_t from, size_t to, int floor)
{
    size_t run = 0, most = 0;
    for (size_t i = from; i < std::min(to, pcm.size()); ++i) {
        run = std::abs(pcm[i]) < floor ? run + 1 : 0;
        most = std::max(most, run);
    }
    return static_cast<double>(most) / 16.0;
}

TEST_F(FarEndChurnTest, BothSpeakersPlayOnAtEachMoveAndEachReKey)
{
    constexpr int kEveryPackets = 625;  // 12.5 s
    Call call;
    ASSERT_NO_FATAL_FAILURE(PrepareCall(&call));
    // The far end's two places: where the call starts, and another address it moves to and
    // back from.
    uint16_t otherPort = 0;
    std::unique_ptr<audiopeer::Peer> other = apicall::Elsewhere(call.localPort, &otherPort);
    ASSERT_TRUE(other);
    other->Target("127.0.0.1", call.localPort);
    struct Place {
        audiopeer::Peer *peer;
        const char *addr;
        uint16_t port;
    };
    const Place places[] = {{call.far.get(), "127.0.0.2", call.farPort},
                            {other.get(), "127.0.0.3", otherPort}};
    // Keys by round: the host's send key, the far end's; each round's MKI tells the engine's
    // sessions apart (length 1 or 2).
    uint8_t round = 0;
    const auto keys = [](uint8_t r, audiopeer::SrtpSetup *out, audiopeer::SrtpSetup *in) {
        *out = audiopeer::KeyOf(static_cast<uint8_t>(10 + 2 * r), 10, 1 + r % 2);
        *in = audiopeer::KeyOf(static_cast<uint8_t>(11 + 2 * r), 10, 1 + r % 2);
    };
    const auto channelRequest = [&](const Place &p) {
        tagMEDIA_CHAN_PARAMS chan = sessioncall::SrtpG722To(p.port);
        strcpy(chan.stAudio.stRemoteAddr.unAddrIP.addrIpV4, p.addr);
        return chan;
    };
    // The far end's one receive context for both its places, under the round's key.
    std::unique_ptr<audiopeer::SrtpReceiver> farRx, farRxBefore;
    const auto useKeys = [&](bool open) {
        audiopeer::SrtpSetup out, in;
        keys(round, &out, &in);
        const _MEDIA_CRYPTO_PARAMS sendKey = sessioncall::HostKey(out);
        const _MEDIA_CRYPTO_PARAMS recvKey = sessioncall::HostKey(in);
        ASSERT_EQ(MEDIA_SetCryptoInfo(call.id, MEDIA_CHANNEL_AUDIO, MEDIA_DIR_SEND, 0, &sendKey),
                  0);
        ASSERT_EQ(MEDIA_SetCryptoInfo(call.id, MEDIA_CHANNEL_AUDIO, MEDIA_DIR_RECV, 0, &recvKey),
                  0);
        farRxBefore = std::move(farRx);
        farRx = std::make_unique<audiopeer::SrtpReceiver>(out);
        for (const Place &p : places) {
            ASSERT_TRUE(p.peer->ProtectSend(in, Sender::kSsrc));
        }
        (void)open;
    };
    // Once the requests have run on the audio thread: the channel sends and plays with the
    // round's keys (their MKI lengths).
    const auto settled = [&] {
        const uint32_t mki = 1 + round % 2;
        return nuvtest::Eventually([&] {
            const ZEV_SIM_CHANNEL_STATE st = sessioncall::ChannelState(Channel(call.id));
            return st.iSending != 0 && st.iPlaying != 0 && st.iSrtpRecv == 1 && st.iSrtpSend == 1 &&
                   st.iRecvMkiLen == static_cast<int32_t>(mki) &&
                   st.iSendMkiLen == static_cast<int32_t>(mki);
        });
    };
    ASSERT_NO_FATAL_FAILURE(useKeys(true));
    tagMEDIA_CHAN_PARAMS chan = channelRequest(places[0]);
    ASSERT_EQ(MEDIA_OpenChannel(call.id, &chan), 0);
    ASSERT_EQ(MEDIA_StartChannel(call.id, MEDIA_CHANNEL_AUDIO, MEDIA_DIR_BOTH), 0);
    ASSERT_TRUE(settled()) << "the call did not start";

    Sender far(kSeconds);
    OwnMakeFarEnd own;
    size_t at = 0;  // the far end's place
    struct Event {
        const char *what;
        uint64_t speakerAt;
        size_t farAt;
    };
    // The host's packets sent so far, over its channels: each reached the peer before the
    // next tick.
    size_t hostSent = 0;
    uint32_t lastSent = sessioncall::Stats(Channel(call.id)).uiPacketsSent;
    int32_t lastChannel = Channel(call.id);
    const auto countSent = [&] {
        const int32_t ch = Channel(call.id);
        const uint32_t now = sessioncall::Stats(ch).uiPacketsSent;
        if (ch != lastChannel || now < lastSent) {
            lastSent = 0;
            lastChannel = ch;
        }
        hostSent += now - lastSent;
        lastSent = now;
    };
    std::vector<Event> events;
    uint32_t received = sessioncall::Stats(Channel(call.id)).uiPacketsReceived;
    for (size_t k = 0; k < far.Packets(); ++k) {
        if (k > 0 && k % kEveryPackets == 0) {
            const bool move = (k / kEveryPackets) % 2 == 1;
            countSent();
            events.push_back({move ? "move" : "re-key", SpeakerSamples(), own.heard.size()});
            if (move) {
                at = 1 - at;
                chan = channelRequest(places[at]);
                ASSERT_EQ(MEDIA_UpdateChannel(call.id, &chan), 0) << "the move";
            } else {
                ++round;
                ASSERT_NO_FATAL_FAILURE(useKeys(true));
                ASSERT_EQ(MEDIA_OpenChannel(call.id, &chan), 0) << "the re-key";
            }
            ASSERT_TRUE(settled()) << events.back().what << " did not run";
            received = sessioncall::Stats(Channel(call.id)).uiPacketsReceived;
        }
        places[at].peer->SendRaw(far.Next(), false);
        ASSERT_TRUE(Received(Channel(call.id), ++received)) << "packet " << k << " was not taken";
        ASSERT_EQ(ZevAudioSim_Step(2), 0);
        countSent();
        ASSERT_TRUE(nuvtest::Eventually([&] {
            for (const Place &p : places) {
                own.Take(*p.peer, *farRx, farRxBefore.get());
            }
            return own.taken >= hostSent;
        })) << "the host's packets did not reach the far end: "
            << own.taken << " of " << hostSent << " at packet " << k;
    }
    const uint64_t end = SpeakerSamples();
    CloseAndDelete(call.id);
    ASSERT_EQ(MEDIA_Uninit(), MEDIA_RET_OK);  // the speaker's file is whole

    audiopeer::Pcm heard;
    ASSERT_TRUE(audiopeer::ReadWav(speaker_, &heard));
    size_t first = 0;
    while (first < heard.size() && std::abs(heard[first]) < 2000) {
        ++first;
    }
    ASSERT_LT(first, heard.size()) << "the far end was never heard";
    for (const Event &e : events) {
        const double ms = LongestSilenceMs(heard, e.speakerAt, e.speakerAt + 16000, 500);
        const double farMs = LongestSilenceMs(own.heard, e.farAt, e.farAt + 16000, 500);
        std::printf("%s at %.2f s: longest silence %.0f ms here, %.0f ms at the far end\n", e.what,
                    e.speakerAt / 16000.0, ms, farMs);
        // Two packet times: a re-key leaves this side's playout as it ran, and the far end hears
        // the host's stream go on. A move restarts this side's channel, whose playout carried on
        // plays the far end's first packet from its new place at once on this calm path, and
        // which carries the host's stream on.
        EXPECT_LE(ms, 40) << e.what << " at " << e.speakerAt / 16000.0 << " s";
        EXPECT_LE(farMs, 40) << e.what << " at " << e.speakerAt / 16000.0 << " s, the far end";
    }
    EXPECT_EQ(own.refused, 0u) << "packets the far end's receive context refused";
    EXPECT_LE(LongestSilenceMs(heard, first, end, 500), 200) << "the call between the changes";
}

}  // namespace
