// The channel statistics thread on a call leg against the peer's own log, and the receive
// payload-type switch through the decoder list.

#include <spandsp.h>

#include "channel_fixture.h"

namespace audiotest {
namespace {

using Clock = std::chrono::steady_clock;

class InspectTest : public ChannelTest {
protected:
    // What the peer sent: per packet the time and whether it was withheld.
    struct Sent {
        Clock::time_point at;
        bool withheld;
    };
    // Sends `ms` of G.722 RTP (type 9) every 20 ms, withholding every tenth packet.
    void SendWithLoss(int ms)
    {
        std::vector<uint8_t> codes = audiopeer::G722Encode(audiopeer::Tones(ms));
        auto next = Clock::now();
        uint16_t seq = 300;
        uint32_t ts = 1000;
        for (size_t at = 0; at + 160 <= codes.size(); at += 160, ++seq, ts += 160) {
            bool withheld = seq % 10 == 5;
            if (!withheld) {
                std::vector<uint8_t> pkt = {0x80,
                                            9,
                                            static_cast<uint8_t>(seq >> 8),
                                            static_cast<uint8_t>(seq),
                                            static_cast<uint8_t>(ts >> 24),
                                            static_cast<uint8_t>(ts >> 16),
                                            static_cast<uint8_t>(ts >> 8),
                                            static_cast<uint8_t>(ts),
                                            0,
                                            0,
                                            0,
                                            0x77};
                pkt.insert(pkt.end(), codes.begin() + static_cast<long>(at),
                           codes.begin() + static_cast<long>(at + 160));
                peer_->SendRaw(pkt, false);
            }
            {
                std::lock_guard<std::mutex> lock(mu_);
                sent_.push_back({Clock::now(), withheld});
            }
            next += std::chrono::milliseconds(20);
            std::this_thread::sleep_until(next);
        }
    }
    // Packets withheld (or delivered) before t.
    uint32_t CountBefore(Clock::time_point t, bool withheld)
    {
        std::lock_guard<std::mutex> lock(mu_);
        uint32_t n = 0;
        for (const Sent &s : sent_) {
            n += s.at < t && s.withheld == withheld ? 1 : 0;
        }
        return n;
    }
    static uint32_t Word(const Event &e, size_t word)
    {
        uint32_t v = 0;
        EXPECT_GE(e.data.size(), word * 4 + 4);
        memcpy(&v, e.data.data() + word * 4, 4);
        return v;
    }

    std::mutex mu_;
    std::vector<Sent> sent_;
};

TEST_F(InspectTest, CyclesAgreeWithWhatThePeerSent)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    EXPECT_EQ(MMASetNetInterval(3), 0u);  // the thread raises it to 5
    EXPECT_EQ(MMASetDotdataCollectDuration(0), 0u);
    tagMMAOPENPARAMS p = Params();
    // The first RTCP report read (the first MOS cycle's) fails: event 11 comes all the same.
    ZevAudioSim_FailNext("ZEV_GetRemoteRtcpReports", 9002);
    Clock::time_point opened = Clock::now();
    ASSERT_EQ(MMAOpen(hMma_, &p, kBoth), 0u);
    tagMMASTREAMINFO info = {1, kSsrc};
    ASSERT_EQ(MMAStart(hMma_, kBoth, &info), 0u);
    std::thread sender([this] { SendWithLoss(10600); });

    ASSERT_TRUE(events_.WaitFor(MMA_NET_INFO, 1, 8000));
    // Detail reports from now on, every 2 s (21 ticks).
    EXPECT_EQ(MMASetDotdataCollectDuration(2), 0u);
    bool second = events_.WaitFor(MMA_NET_INFO, 2, 8000);
    sender.join();
    ASSERT_TRUE(second);
    EXPECT_EQ(LogSink::Get().Count("err>ZEV_GetRemoteRtcpReports failed, iRet: 9002"), 1u);

    std::vector<Event> net = events_.Of(MMA_NET_INFO);
    std::vector<Event> qos = events_.Of(MMA_QOS_INFO);
    ASSERT_GE(qos.size(), 2u);
    EXPECT_TRUE(events_.Of(MMA_QOS_NOTIFY).empty());  // bIsNofityQos is 0
    auto ms = [](Clock::duration d) {
        return std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
    };
    // First after 5 s (50 ticks), then every 5.1 s; the QoS samples on the same ticks.
    EXPECT_GE(ms(net[0].at - opened), 4900);
    EXPECT_LT(ms(net[0].at - opened), 5800);
    EXPECT_GE(ms(net[1].at - net[0].at), 4900);
    EXPECT_LT(ms(net[1].at - net[0].at), 5600);
    EXPECT_LT(std::abs(ms(qos[0].at - net[0].at)), 300);
    for (const Event &e : net) {
        ASSERT_EQ(e.data.size(), sizeof(tagMMANETINFO));
        EXPECT_EQ(e.thread, "AudioInspectThr");
        tagMMANETINFO ni;
        memcpy(&ni, e.data.data(), sizeof(ni));
        EXPECT_STREQ(ni.acSendCodecName, "G722");
        EXPECT_STREQ(ni.acRecvCodecName, "G722");
        EXPECT_EQ(ni.uiRecvPayloadType, 9u);
        EXPECT_EQ(ni.uiRecvBitRate, 64u);
        EXPECT_NEAR(static_cast<double>(ni.uiPacketsLost), CountBefore(e.at, true), 2.0);
    }
    // The second cycle's receive rate: 64 kbit/s of payload less the withheld tenth. The rate is
    // the bytes of one cycle over its nominal 5.1 s; a loaded machine stretches the cycle, so the
    // expectation follows the cycle's measured length.
    tagMMANETINFO last;
    memcpy(&last, net[1].data.data(), sizeof(last));
    const double stretch = static_cast<double>(ms(net[1].at - net[0].at)) / 5100.0;
    EXPECT_NEAR(static_cast<double>(last.uiRecvRate), 57.6 * stretch, 3.0);
    EXPECT_NEAR(static_cast<double>(last.uiSendRate), 64.0 * stretch, 3.0);

    // MOS and level come with each cycle; the level is the MOS's.
    std::vector<Event> mos = events_.Of(MMA_MOS);
    std::vector<Event> level = events_.Of(MMA_NET_QUALITY);
    ASSERT_EQ(mos.size(), level.size());
    ASSERT_GE(mos.size(), 2u);
    for (size_t i = 0; i < mos.size(); ++i) {
        float f = 0;
        memcpy(&f, mos[i].data.data(), sizeof(f));
        uint32_t want = f > 2.8f ? 5 : f > 2.4f ? 4 : f > 2.0f ? 3 : f > 1.6f ? 2 : 1;
        EXPECT_EQ(Word(level[i], 0), want) << f;
    }

    // Detail reports: counts within two packets of the peer's log.
    std::vector<Event> dot = events_.Of(MMA_DOTDATA_REPORT);
    ASSERT_GE(dot.size(), 2u);
    for (size_t i = 0; i < dot.size(); ++i) {
        tagMMADOTDATAREPORT r;
        ASSERT_EQ(dot[i].data.size(), sizeof(r));
        memcpy(&r, dot[i].data.data(), sizeof(r));
        EXPECT_NEAR(static_cast<double>(r.uiPacketsLost), CountBefore(dot[i].at, true), 2.0);
        EXPECT_NEAR(static_cast<double>(r.ullPacketsRecv), CountBefore(dot[i].at, false), 2.0);
        if (i > 0) {
            EXPECT_GE(ms(dot[i].at - dot[i - 1].at), 1900);
            EXPECT_LT(ms(dot[i].at - dot[i - 1].at), 2600);
            EXPECT_NEAR(r.ucRecvPacketRate, 45.0, 4.0);  // 50 a second less a tenth
            EXPECT_NEAR(r.ucLossPercent, 10.0, 4.0);
        }
    }
}

// The peer switches from G.722 to PCMA: the decoder list names PCMA's record, the engine
// decodes it, and the decoded audio is the A-law decoding of the peer's payloads.
TEST_F(InspectTest, PayloadTypeSwitchFollowsTheDecoderList)
{
    setenv("ZEV_AUDIO_TAP_DIR", dir_.Path().c_str(), 1);
    ASSERT_NO_FATAL_FAILURE(Start());
    tagMMAOPENPARAMS p = Params();
    ASSERT_EQ(MMAOpen(hMma_, &p, kBoth), 0u);
    tagMMADECCAP caps[2];
    memset(caps, 0, sizeof(caps));
    snprintf(caps[0].acCodecName, sizeof(caps[0].acCodecName), "G722");
    caps[0].uiPayloadType = 9;
    caps[0].uiSampleRate = 16;
    caps[0].uiBandWidth = 64;
    caps[0].uiPacketTime = 20;
    snprintf(caps[1].acCodecName, sizeof(caps[1].acCodecName), "PCMA");
    caps[1].uiPayloadType = 8;
    caps[1].uiSampleRate = 8;
    caps[1].uiBandWidth = 64;
    caps[1].uiPacketTime = 20;
    ASSERT_EQ(MMASetAllDecParams(hMma_, 2, caps), 0u);
    tagMMASTREAMINFO info = {1, kSsrc};
    ASSERT_EQ(MMAStart(hMma_, kBoth, &info), 0u);

    // 1.2 s of A-law at 8 kHz, type 8.
    audiopeer::Pcm tones = audiopeer::Tones(2400);
    std::vector<uint8_t> alaw;
    for (size_t i = 0; i < tones.size(); i += 2) {
        alaw.push_back(linear_to_alaw(tones[i] / 2));
    }
    auto next = Clock::now();
    for (size_t at = 0, seq = 40; at + 160 <= alaw.size(); at += 160, ++seq) {
        uint32_t ts = static_cast<uint32_t>(at);
        std::vector<uint8_t> pkt = {0x80,
                                    8,
                                    0,
                                    static_cast<uint8_t>(seq),
                                    static_cast<uint8_t>(ts >> 24),
                                    static_cast<uint8_t>(ts >> 16),
                                    static_cast<uint8_t>(ts >> 8),
                                    static_cast<uint8_t>(ts),
                                    0,
                                    0,
                                    0,
                                    0x78};
        pkt.insert(pkt.end(), alaw.begin() + static_cast<long>(at),
                   alaw.begin() + static_cast<long>(at + 160));
        peer_->SendRaw(pkt, false);
        next += std::chrono::milliseconds(20);
        std::this_thread::sleep_until(next);
    }
    ASSERT_TRUE(WaitUntil([&] { return State().stRecvCodec.iPayloadType == 8; }));
    ZEV_SIM_CHANNEL_STATE s = State();
    EXPECT_STREQ(s.stRecvCodec.cCodecName, "PCMA");
    EXPECT_EQ(s.stRecvCodec.iSampleFreq, 8000);
    EXPECT_EQ(LogSink::Get().Count("using new pt payloadType:8, codecName:PCMA"), 1u);
    ASSERT_TRUE(WaitUntil([&] { return Stats().uiDecodedFrames > 60; }));

    // The same type again changes nothing; an unlisted type logs and calls nothing.
    int32_t channel = EngineChannel();
    uint32_t word = static_cast<uint32_t>(channel) << 16 | 8u;
    ASSERT_EQ(ZevAudioSim_RaiseNotify(29, &word, sizeof(word)), 0);
    word = static_cast<uint32_t>(channel) << 16 | 97u;
    ASSERT_EQ(ZevAudioSim_RaiseNotify(29, &word, sizeof(word)), 0);
    ASSERT_TRUE(WaitUntil(
        [&] { return LogSink::Get().Count("unable to find corresponding pt for:97") == 1; }));
    EXPECT_EQ(LogSink::Get().Count("using new pt payloadType"), 1u);
    EXPECT_EQ(State().stRecvCodec.iPayloadType, 8);
    ASSERT_EQ(MMAClose(hMma_, kBoth), 0u);

    // The decoded output holds spandsp's A-law decoding of what the peer sent.
    audiopeer::Pcm decoded;
    ASSERT_TRUE(audiopeer::ReadWav(
        dir_ / ("ch" + std::to_string(channel) + "_decoder_out_8000.wav"), &decoded));
    audiopeer::Pcm want;
    for (size_t i = 800; i < 4800; ++i) {  // 0.5 s from 0.1 s in
        want.push_back(alaw_to_linear(alaw[i]));
    }
    audiopeer::Alignment a = audiopeer::Align(decoded, want);
    EXPECT_TRUE(a.exact) << "SNR " << a.snrDb << " dB at " << a.offset;
}

}  // namespace
}  // namespace audiotest

namespace audiotest {
namespace {

// The statistics thread's MOS cycle, the codec update, the decoder list, the engine's
// payload-type switch and volume changes, all at once (run under ThreadSanitizer).
TEST_F(InspectTest, StatisticsUpdateDecoderListSwitchAndVolumeAtOnce)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_EQ(MMASetDotdataCollectDuration(1), 0u);
    tagMMAOPENPARAMS p = Params();
    ASSERT_EQ(MMAOpen(hMma_, &p, kBoth), 0u);
    tagMMASTREAMINFO info = {1, kSsrc};
    ASSERT_EQ(MMAStart(hMma_, kBoth, &info), 0u);
    int32_t channel = EngineChannel();
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    threads.emplace_back([&] {
        tagMMACHANPARAMS c;
        memset(&c, 0, sizeof(c));
        c.ulFieldMask = 0x2 | 0x4;
        for (uint32_t i = 0; !stop; ++i) {
            snprintf(c.acCodecName, sizeof(c.acCodecName), "%s", i % 2 ? "PCMA" : "G722");
            c.uiPayloadType = i % 2 ? 8 : 9;
            c.uiPacketTime = i % 3 == 0 ? 40 : 20;
            EXPECT_EQ(MMAUpdateChanParams(hMma_, &c, kBoth), 0u);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    threads.emplace_back([&] {
        tagMMADECCAP caps[2];
        memset(caps, 0, sizeof(caps));
        snprintf(caps[0].acCodecName, sizeof(caps[0].acCodecName), "PCMA");
        caps[0].uiPayloadType = 8;
        caps[0].uiSampleRate = 8;
        snprintf(caps[1].acCodecName, sizeof(caps[1].acCodecName), "G722");
        caps[1].uiPayloadType = 9;
        caps[1].uiSampleRate = 16;
        for (uint32_t i = 0; !stop; ++i) {
            EXPECT_EQ(MMASetAllDecParams(hMma_, 1 + i % 2, caps), 0u);
            uint32_t word = static_cast<uint32_t>(channel) << 16 | (i % 2 ? 8u : 9u);
            (void)ZevAudioSim_RaiseNotify(29, &word, sizeof(word));
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    threads.emplace_back([&] {
        for (uint32_t i = 0; !stop; ++i) {
            tagMMAVOLUME v = {0x2 | 0x2000 | 0x80000000ul, 0, 0, i % 100, 100 - i % 100,
                              i % 2 ? 0x10001ul : 0ul};
            EXPECT_EQ(MMAModifyVolume(hMma_, &v), 0u);
            EXPECT_EQ(MMASetDeviceVolumeScale(1 + i % 2, 0.5f + static_cast<float>(i % 3)), 0u);
            tagMMASTATISTIC st;
            EXPECT_EQ(MMAGetChannelStatis(hMma_, &st), 0u);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    // A MOS cycle's network information while the others run (the calls pause 2 ms so that
    // the log stays small).
    bool got = events_.WaitFor(MMA_NET_INFO, 1, 8000);
    stop = true;
    for (std::thread &t : threads) {
        t.join();
    }
    EXPECT_TRUE(got);
    EXPECT_GE(events_.Of(MMA_DOTDATA_REPORT).size(), 3u);
}

}  // namespace
}  // namespace audiotest
