// Two channels back to back (each one's send transport feeding the other's ZEV_PacketRecvEX)
// with the real G.722 plug-in on speech, held against spandsp's G.722 and read by tshark.
#include <algorithm>
#include <sstream>

#include "engine_fixture.h"

namespace zevtest {
namespace {

constexpr int kSpeechTicks = 300;  // 3 s of microphone
constexpr int kTailTicks = 20;     // lets the receiver play out what it buffered

struct RunResult {
    std::vector<Sent> rtp;    // A to B, all of them (dropped ones included)
    std::vector<Sent> rtcpA;  // A's compounds
    std::vector<Sent> rtcpB;  // B's compounds
    Pcm mic;                  // what the microphone held
    Pcm speaker;              // the speaker file
    _ZEV_CHANNEL_STATISTICS_STRU statsB{};
    _ZEV_CHANNEL_STATISTICS_STRU statsA{};
    _ZEV_RTCP_REPORT_STRU reportA1{}, reportB3{};
    float mosB = 0.0f;
};

class BackToBack : public ManualEngine {
protected:
    // Speech into A's microphone, A sends to B, B plays to the speaker; `drop` loses packets;
    // `midway` runs halfway through the speech with A's and B's channel.
    RunResult Run(bool (*drop)(uint32_t), void (*midway)(int32_t a, int32_t b) = nullptr)
    {
        RunResult r;
        nuvtest::ScratchDir dir;
        r.mic = Speech(kSpeechTicks / 100.0);
        WriteWavFile(dir / "mic.wav", r.mic, 16000);
        StartEngine(dir / "mic.wav", dir / "speaker.wav");
        Wire wa, wb;
        int32_t a = G722Channel(&wa);
        int32_t b = G722Channel(&wb);
        wa.peer = b;
        wa.drop = drop;
        wb.peer = a;
        EXPECT_EQ(ZEV_EnableRTCP(a, 1), 0);
        EXPECT_EQ(ZEV_EnableRTCP(b, 1), 0);
        EXPECT_EQ(ZEV_StartListen(b), 0);
        EXPECT_EQ(ZEV_StartPlayout(b), 0);
        EXPECT_EQ(ZEV_StartSend(a), 0);
        Step(kSpeechTicks / 2, {&wa, &wb});
        if (midway != nullptr) {
            midway(a, b);
        }
        Step(kSpeechTicks / 2, {&wa, &wb});
        EXPECT_EQ(ZEV_StopSend(a), 0);
        Step(kTailTicks, {&wa, &wb});
        EXPECT_EQ(ZEV_GetChannelStatistics(b, &r.statsB), 0);
        EXPECT_EQ(ZEV_GetChannelStatistics(a, &r.statsA), 0);
        EXPECT_EQ(ZEV_GetRemoteRtcpReports(a, &r.reportA1, nullptr, nullptr), 0);
        EXPECT_EQ(ZEV_GetRemoteRtcpReports(b, nullptr, nullptr, &r.reportB3), 0);
        EXPECT_EQ(ZEV_GetVQMResult(b, &r.mosB), 0);
        StopEngine();
        int32_t rate = 0;
        EXPECT_TRUE(ReadWavFile(dir / "speaker.wav", &r.speaker, &rate));
        EXPECT_EQ(rate, 16000);
        r.rtp = wa.Of(ZEV_PACK_RTP);
        r.rtcpA = wa.Of(ZEV_PACK_RTCP);
        r.rtcpB = wb.Of(ZEV_PACK_RTCP);
        return r;
    }
};

std::vector<uint8_t> AllPayloads(const std::vector<Sent> &rtp)
{
    std::vector<uint8_t> codes;
    for (const Sent &s : rtp) {
        std::vector<uint8_t> p = Payload(s);
        codes.insert(codes.end(), p.begin(), p.end());
    }
    return codes;
}

// Run whole or with both codec records given again halfway through, differing in their FEC
// alone: that change goes to the running coders (control 1), so the coding and the playout run
// on unbroken.
class BackToBackMidway : public BackToBack,
                         public ::testing::WithParamInterface<void (*)(int32_t, int32_t)> {};

void FecOnMidway(int32_t a, int32_t b)
{
    _ZEV_CODEC_PARAMS_STRU c = G722Codec();
    c.cFecFlag = 1;
    c.cLossPercent = 10;
    const _ZEV_ENCODE_MODE_STRU mode = {0, 0};
    EXPECT_EQ(ZEV_SetSendCodec(a, &c, &mode), 0);
    EXPECT_EQ(ZEV_SetRecvPayloadType(b, &c), 0);
}

TEST_P(BackToBackMidway, G722PayloadsAndSpeakerEqualSpandsp)
{
    RunResult r = Run(nullptr, GetParam());
    ASSERT_EQ(r.rtp.size(), static_cast<size_t>(kSpeechTicks / 2));
    // The microphone from its first sample, 320 samples (20 ms) per packet.
    std::vector<uint8_t> codes = AllPayloads(r.rtp);
    EXPECT_EQ(codes, SpandspG722Encode(r.mic));
    // The speaker holds the received stream from its first decoded sample on.
    Pcm expected = SpandspG722Decode(codes);
    ASSERT_GE(r.speaker.size(), expected.size());
    Pcm head(r.speaker.begin(), r.speaker.begin() + static_cast<std::ptrdiff_t>(expected.size()));
    EXPECT_TRUE(head == expected) << "speaker differs from spandsp's decoding";
    EXPECT_EQ(r.statsB.uiPacketsReceived, r.rtp.size());
    EXPECT_EQ(r.statsB.uiPacketsLost, 0u);
    EXPECT_EQ(r.statsB.uiConcealedFrames, 2u * 3u);  // the three underrun packets at the end
    EXPECT_EQ(r.statsB.usTargetDelayMs, 60);
    EXPECT_GT(r.mosB, 4.0f);
}

INSTANTIATE_TEST_SUITE_P(Changes, BackToBackMidway, ::testing::Values(nullptr, &FecOnMidway),
                         [](const ::testing::TestParamInfo<void (*)(int32_t, int32_t)> &info) {
                             return std::string(info.param == nullptr ? "Whole" : "FecOnMidway");
                         });

TEST_F(BackToBack, EveryTenthPacketLost)
{
    RunResult clean = Run(nullptr);
    StopEngine();
    RunResult r = Run([](uint32_t i) { return i % 10 == 9; });
    uint32_t sent = static_cast<uint32_t>(r.rtp.size());
    uint32_t lost = sent / 10;
    // The last packet sent is number 149 (index), itself dropped: not yet known as lost.
    EXPECT_EQ(r.statsB.uiPacketsLost, lost - 1);
    EXPECT_EQ(r.statsB.uiPacketsReceived, sent - lost);
    EXPECT_EQ(r.statsB.ucCumLossPercent, (lost - 1) * 100 / (sent - 1));
    EXPECT_EQ(r.statsB.auiLossBurst[0], lost - 1);
    // Two 10 ms frames concealed per lost packet, then the three underrun packets at the end.
    EXPECT_EQ(r.statsB.uiConcealedFrames, 2u * (lost - 1) + 2u * 3u);
    EXPECT_LT(r.mosB, clean.mosB - 0.5f);
    // The remote's report on A's stream says what B counted.
    EXPECT_GT(r.reportA1.uiCumulativeLost, 0u);
    EXPECT_EQ(r.reportA1.uiCumulativeLost, r.reportB3.uiCumulativeLost);
    EXPECT_EQ(r.reportA1.ucFractionLost, r.reportB3.ucFractionLost);
    // The output keeps its length: concealment fills the gaps.
    EXPECT_EQ(r.speaker.size(), clean.speaker.size());
}

TEST_F(BackToBack, TsharkReadsRtpAndRtcp)
{
    RunResult r = Run([](uint32_t i) { return i % 10 == 9; });
    nuvtest::ScratchDir dir;
    const int port = 40000;
    std::vector<std::string> rtp =
        Tshark(dir, r.rtp, port, "rtp", "-e rtp.ssrc -e rtp.seq -e rtp.timestamp -e rtp.p_type");
    ASSERT_EQ(rtp.size(), r.rtp.size());
    std::vector<std::string> first = Split(rtp[0]);
    ASSERT_EQ(first.size(), 4u) << rtp[0];
    unsigned long seq0 = std::stoul(first[1]), ts0 = std::stoul(first[2]);
    for (size_t i = 0; i < rtp.size(); ++i) {
        std::vector<std::string> f = Split(rtp[i]);
        ASSERT_EQ(f.size(), 4u) << rtp[i];
        EXPECT_EQ(f[0], first[0]) << "one SSRC";
        EXPECT_EQ(std::stoul(f[1]), (seq0 + i) & 0xFFFF) << "consecutive sequence numbers";
        EXPECT_EQ(std::stoul(f[2]), (ts0 + 160 * i) & 0xFFFFFFFFul) << "8000 Hz clock for G.722";
        EXPECT_EQ(f[3], "9");
    }
    // Compounds of both sides: SR then SDES from A (it sends), RR then SDES from B.
    ASSERT_GE(r.rtcpA.size(), 2u);
    ASSERT_GE(r.rtcpB.size(), 2u);
    std::string rtcpFields =
        "-e rtcp.pt -e rtcp.sender.packetcount -e rtcp.ssrc.cum_nr -e rtcp.ssrc.fraction "
        "-e rtcp.sdes.text -e _ws.malformed -e _ws.expert.severity";
    for (const auto *side : {&r.rtcpA, &r.rtcpB}) {
        std::vector<std::string> lines = Tshark(dir, *side, port + 1, "rtcp", rtcpFields);
        ASSERT_EQ(lines.size(), side->size());
        for (const std::string &l : lines) {
            EXPECT_EQ(l.find("malformed"), std::string::npos) << l;
            std::vector<std::string> f = Split(l);
            ASSERT_GE(f.size(), 4u) << l;
            EXPECT_EQ(f[0], side == &r.rtcpA ? "200,202" : "201,202") << l;
            EXPECT_NE(l.find("zev-audio-"), std::string::npos) << "CNAME: " << l;
        }
        if (side == &r.rtcpB) {
            // The last receiver report's block agrees with B's statistics at that moment:
            // cumulative loss is what B counted until then.
            std::vector<std::string> f = Split(lines.back());
            EXPECT_EQ(std::stoul(f[2]), r.reportB3.uiCumulativeLost) << lines.back();
            EXPECT_EQ(std::stoul(f[3]), r.reportB3.ucFractionLost) << lines.back();
        }
    }
}

}  // namespace
}  // namespace zevtest
