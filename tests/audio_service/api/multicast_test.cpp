// Multicast listening through the service's exports, with no channel open: senders on their own
// loopback addresses send G.722 RTP (spandsp) to the audio RTP port; the service announces each
// registered sender once (event 69), plays the selected one (sox reads the tone's frequency from
// the speaker file), drops senders it does not know and announces silence (event 70).

#include <arpa/inet.h>

#include <cmath>

#include "channel_fixture.h"
#include "nuv_test_files.h"

namespace audiotest {
namespace {

tagMMAMUTICASTINFO CodecSetting(const char *name, uint32_t pt, uint32_t ms, uint32_t rate)
{
    tagMMAMUTICASTINFO c;
    memset(&c, 0, sizeof(c));
    snprintf(c.acCodecName, sizeof(c.acCodecName), "%s", name);
    c.uiPayloadType = pt;
    c.uiPacketTime = ms;
    c.uiSampleRate = rate;
    return c;
}

tagMMATRANS Source(const char *ip, uint16_t port)
{
    tagMMATRANS t;
    memset(&t, 0, sizeof(t));
    snprintf(t.acRemoteIp, sizeof(t.acRemoteIp), "%s", ip);
    t.usRemotePort = port;
    return t;
}

uint64_t SpeakerSamples()
{
    ZEV_SIM_ENGINE_STATE s;
    memset(&s, 0, sizeof(s));
    EXPECT_EQ(ZevAudioSim_GetEngineState(&s), 0);
    return s.ulSpeakerSamples;
}

// sox's rough frequency of `len` samples of the file from sample `from`.
int RoughFrequency(const std::string &wav, uint64_t from, uint64_t len)
{
    int status = -1;
    std::string out = nuvtest::RunCommand("sox '" + wav + "' -n trim " + std::to_string(from) +
                                              "s " + std::to_string(len) + "s stat 2>&1",
                                          &status);
    EXPECT_EQ(status, 0) << out;
    size_t at = out.find("Rough   frequency:");
    if (at == std::string::npos) {
        ADD_FAILURE() << out;
        return -1;
    }
    return atoi(out.c_str() + at + strlen("Rough   frequency:"));
}

class MultiCastTest : public ChannelTest {
protected:
    void TearDown() override
    {
        for (std::thread &t : senders_) {
            t.join();
        }
        (void)MMACloseMutiCast();
        ChannelTest::TearDown();
    }
    // A sender on addr, sending to the audio RTP port.
    Peer *Sender(const char *addr, uint16_t port)
    {
        peers_.emplace_back(new Peer(addr, port));
        EXPECT_TRUE(peers_.back()->Ok());
        peers_.back()->Target("127.0.0.1", port_);
        return peers_.back().get();
    }
    void SendAsync(Peer *p, const Pcm &pcm, uint32_t ssrc)
    {
        senders_.emplace_back([p, pcm, ssrc] { (void)p->SendG722(pcm, 9, ssrc); });
    }
    void JoinSenders()
    {
        for (std::thread &t : senders_) {
            t.join();
        }
        senders_.clear();
    }
    uint16_t SenderPort(int i) const { return static_cast<uint16_t>(port_ + 10 + 2 * i); }

    std::vector<std::unique_ptr<Peer>> peers_;
    std::vector<std::thread> senders_;
};

void ExpectNotify(const Event &e, const char *ip, uint16_t port)
{
    EXPECT_EQ(e.hMma, nullptr);
    ASSERT_EQ(e.data.size(), 24u);
    tagMMAMUTICASTNOTIFY n;
    memcpy(&n, e.data.data(), sizeof(n));
    EXPECT_STREQ(n.acIp, ip);
    EXPECT_EQ(n.usPort, port);
    EXPECT_EQ(n.usReserved, 0);
    EXPECT_EQ(n.uiAddrKind, 2u);
}

TEST_F(MultiCastTest, TwoSendersAnnouncedPlayedInTurnTimedOutAndBack)
{
    std::string speaker = dir_ / "speaker.wav";
    ASSERT_NO_FATAL_FAILURE(StartService("", speaker));
    tagMMAMUTICASTINFO info = CodecSetting("G722", 9, 20, 16000);
    ASSERT_EQ(MMAOpenMutiCast(&info), 0u);
    ASSERT_EQ(MMASetMutiCastCodec(&info), 0u);
    int32_t ch = EngineChannel();
    ASSERT_GE(ch, 0);
    ZEV_SIM_CHANNEL_STATE st = State();
    EXPECT_EQ(st.stSendCodec.iPacketSize, 320);
    EXPECT_EQ(st.stSendCodec.iRate, 64000);
    EXPECT_EQ(st.stRecvCodec.iPayloadType, 9);
    EXPECT_NE(st.iListening, 0);
    EXPECT_NE(st.iPlaying, 0);

    tagMMATRANS a = Source("127.0.0.2", SenderPort(0));
    tagMMATRANS b = Source("127.0.0.3", SenderPort(1));
    ASSERT_EQ(MMAAddMutiCast(&a), 0u);
    ASSERT_EQ(MMAAddMutiCast(&b), 0u);
    ASSERT_EQ(MMAAddMutiCast(&a), 0u);  // once per address
    Peer *pa = Sender("127.0.0.2", SenderPort(0));
    Peer *pb = Sender("127.0.0.3", SenderPort(1));
    Peer *pc = Sender("127.0.0.4", SenderPort(2));  // never added
    SendAsync(pa, audiopeer::Sine(500, 2600), 0xA);
    SendAsync(pb, audiopeer::Sine(1500, 2600), 0xB);
    SendAsync(pc, audiopeer::Sine(1000, 2600), 0xC);
    ASSERT_TRUE(events_.WaitFor(MMA_MUTICAST_FIRST_PACKET, 2));

    ASSERT_EQ(MMASelectMutiCast(&a, 1), 0u);
    uint64_t atA = SpeakerSamples();
    ASSERT_TRUE(WaitUntil([&] { return SpeakerSamples() >= atA + 16000; }, 5000));
    ASSERT_EQ(MMASelectMutiCast(&b, 1), 0u);
    uint64_t atB = SpeakerSamples();
    ASSERT_TRUE(WaitUntil([&] { return SpeakerSamples() >= atB + 12000; }, 5000));
    uint64_t atEnd = SpeakerSamples();
    JoinSenders();

    // One announcement each of the added senders, none of the other.
    std::vector<Event> first = events_.Of(MMA_MUTICAST_FIRST_PACKET);
    ASSERT_EQ(first.size(), 2u);
    std::set<std::string> ips;
    for (const Event &e : first) {
        tagMMAMUTICASTNOTIFY n;
        ASSERT_EQ(e.data.size(), sizeof(n));
        memcpy(&n, e.data.data(), sizeof(n));
        ips.insert(n.acIp);
        ExpectNotify(e, n.acIp, n.acIp == std::string("127.0.0.2") ? SenderPort(0) : SenderPort(1));
    }
    EXPECT_EQ(ips, (std::set<std::string>{"127.0.0.2", "127.0.0.3"}));
    tagMMATRANS c = Source("127.0.0.4", SenderPort(2));
    EXPECT_EQ(MMASelectMutiCast(&c, 1), 4u);

    // Silence past the common time-out (1 s): event 70 for each, then a sender that comes back
    // is announced again.
    ASSERT_TRUE(events_.WaitFor(MMA_MUTICAST_TIMEOUT, 2, 4000));
    std::vector<Event> timeouts = events_.Of(MMA_MUTICAST_TIMEOUT);
    EXPECT_EQ(timeouts.size(), 2u);
    // The selected sender timed out: its engine channel is gone.
    EXPECT_EQ(EngineChannel(), -1);
    SendAsync(pa, audiopeer::Sine(500, 200), 0xA);
    JoinSenders();
    ASSERT_TRUE(events_.WaitFor(MMA_MUTICAST_FIRST_PACKET, 3));
    ExpectNotify(events_.Of(MMA_MUTICAST_FIRST_PACKET)[2], "127.0.0.2", SenderPort(0));

    EXPECT_EQ(MMACloseMutiCast(), 0u);
    EXPECT_EQ(MMAExit(), 0u);  // the engine writes the speaker file
    // The middle of each selection's stretch holds its sender's tone.
    EXPECT_NEAR(RoughFrequency(speaker, atA + 4000, 8000), 500, 50);
    EXPECT_NEAR(RoughFrequency(speaker, atB + 4000, std::min<uint64_t>(6000, atEnd - atB - 4000)),
                1500, 150);
    EXPECT_GE(LogSink::Get().Count("recv first packet"), 3u);
}

TEST_F(MultiCastTest, ErrorsAndEdgeCases)
{
    tagMMAMUTICASTINFO info = CodecSetting("G722", 9, 20, 16000);
    tagMMATRANS a = Source("127.0.0.2", 4000);
    // Before the service starts.
    EXPECT_EQ(MMAOpenMutiCast(&info), 2u);
    EXPECT_EQ(MMASelectMutiCast(&a, 1), 2u);
    EXPECT_EQ(MMASetMutiCastTimeout(nullptr, 3), 2u);
    EXPECT_EQ(MMASetMutiCastCodec(&info), 2u);
    EXPECT_EQ(MMACloseMutiCast(), 2u);
    ASSERT_NO_FATAL_FAILURE(StartService());

    struct Case {
        const char *what;
        std::function<uint32_t()> call;
        uint32_t want;
        const char *line;
    };
    tagMMATRANS v6 = Source("::1", 4000);
    tagMMATRANS unknown = Source("127.0.0.9", 4000);
    const Case cases[] = {
        {"codec before open", [&] { return MMASetMutiCastCodec(&info); }, 1, "muticast no open"},
        {"open", [&] { return MMAOpenMutiCast(&info); }, 0, "CreateThread ok"},
        {"second open", [&] { return MMAOpenMutiCast(&info); }, 1, "err>muticast have been opened"},
        {"null codec", [&] { return MMASetMutiCastCodec(nullptr); }, 4, "pstCodec is null!"},
        {"unknown codec",
         [&] {
             tagMMAMUTICASTINFO x = CodecSetting("NOPE", 96, 20, 8000);
             return MMASetMutiCastCodec(&x);
         },
         1, "Get Info failed!"},
        {"engine refuses the channel",
         [&] {
             ZevAudioSim_FailNext("ZEV_CreateChannel", -3);
             return MMASetMutiCastCodec(&info);
         },
         1, "err>ZEV_CreateChannel err"},
        {"engine refuses to listen",
         [&] {
             ZevAudioSim_FailNext("ZEV_StartListen", -3);
             return MMASetMutiCastCodec(&info);
         },
         1, "err>ZEV_StartListen err"},
        {"engine refuses to play",
         [&] {
             ZevAudioSim_FailNext("ZEV_StartPlayout", -3);
             return MMASetMutiCastCodec(&info);
         },
         1, "err>ZEV_StartPlayout err"},
        {"select with none registered", [&] { return MMASelectMutiCast(&a, 1); }, 4,
         "err>pChannel is not exist"},
        {"null select", [&] { return MMASelectMutiCast(nullptr, 1); }, 4, "pstTrans is null!"},
        {"null add", [&] { return MMAAddMutiCast(nullptr); }, 4, "pstTrans is null!"},
        {"IPv6 add", [&] { return MMAAddMutiCast(&v6); }, 4, "no IPv4 address"},
        {"null remove", [&] { return MMARemoveMutiCast(nullptr); }, 4, "pstTrans is null!"},
        {"0 s time-out", [&] { return MMASetMutiCastTimeout(nullptr, 0); }, 4,
         "uiTimeOut is invalid!"},
        {"common time-out", [&] { return MMASetMutiCastTimeout(nullptr, 3); }, 0,
         "err>set common timeout"},
        {"time-out of no source", [&] { return MMASetMutiCastTimeout(&unknown, 3); }, 0,
         "err>pChannel is null"},
        {"add", [&] { return MMAAddMutiCast(&a); }, 0, "add muticast channel "},
        {"time-out of a source", [&] { return MMASetMutiCastTimeout(&a, 2); }, 0,
         "err>set channel timeout"},
        {"codec", [&] { return MMASetMutiCastCodec(&info); }, 0, "ZEV_StartPlayout"},
        {"codec again changes only the codec", [&] { return MMASetMutiCastCodec(&info); }, 0,
         "channel status 1"},
        {"select", [&] { return MMASelectMutiCast(&a, 1); }, 0, "Leave MMASelectMutiCast(1)"},
        {"unselect the only one", [&] { return MMASelectMutiCast(&a, 0); }, 0,
         "ZEV_DeleteChannel(channel:"},
        {"remove unknown", [&] { return MMARemoveMutiCast(&unknown); }, 0, "MMARemoveMutiCast"},
        {"remove", [&] { return MMARemoveMutiCast(&a); }, 0, "channel size 1"},
        {"select removed", [&] { return MMASelectMutiCast(&a, 1); }, 4,
         "err>pChannel is not exist"},
        {"close", [&] { return MMACloseMutiCast(); }, 0, "destory Audio Chanel:"},
        {"open after close", [&] { return MMAOpenMutiCast(&info); }, 0, "CreateThread ok"},
    };
    for (const Case &c : cases) {
        LogSink::Get().Clear();
        EXPECT_EQ(c.call(), c.want) << c.what;
        EXPECT_GE(LogSink::Get().Count(c.line), 1u) << c.what << LogSink::Get().Dump();
        if (c.want == 1) {
            EXPECT_EQ(EngineChannel(), -1) << c.what;  // a failed setting leaves no channel
        }
    }
    EXPECT_EQ(EngineChannel(), -1);
    // Unselecting one of two keeps the channel; selecting one unselects the other.
    tagMMATRANS b = Source("127.0.0.3", 4002);
    ASSERT_EQ(MMAAddMutiCast(&a), 0u);
    ASSERT_EQ(MMAAddMutiCast(&b), 0u);
    ASSERT_EQ(MMASetMutiCastCodec(&info), 0u);
    EXPECT_EQ(MMASelectMutiCast(&a, 1), 0u);
    LogSink::Get().Clear();
    EXPECT_EQ(MMASelectMutiCast(&b, 1), 0u);
    EXPECT_EQ(LogSink::Get().Count("Leave MMASelectMutiCast(1)"), 1u);
    EXPECT_GE(EngineChannel(), 0);
    // The service's stop joins the running thread and frees the sources (LSan, TSan).
    EXPECT_EQ(MMAExit(), 0u);
    // Joined; a joined thread stays listed a moment (process_counts.h).
    EXPECT_TRUE(nuvtest::Eventually([] { return ThreadNames().count("MuticastRecvThr") == 0; }));
    EXPECT_TRUE(NoUnmaskedIpv4(LogSink::Get().Lines()));
}

}  // namespace
}  // namespace audiotest
