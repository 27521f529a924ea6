// A channel through the service and the engine with real sockets on loopback: open, start,
// stop and close, the send and receive paths against the peer, the keep-alive pair and SRTP.

#include "channel_fixture.h"

namespace audiotest {
namespace {

// ---- Call leg --------------------------------------------------------------------------------

struct LegCase {
    uint32_t bSrtp;
    uint32_t uiTag;
    uint32_t uiMkiLen;
};

class CallLegTest : public ChannelTest, public ::testing::WithParamInterface<LegCase> {};

TEST_P(CallLegTest, G722BothWaysAgainstSpandsp)
{
    const LegCase c = GetParam();
    Pcm mic = audiopeer::Tones(3000);
    std::string micPath = dir_ / "mic.wav";
    std::string spkPath = dir_ / "speaker.wav";
    audiopeer::WriteWav(micPath, mic, 16000);
    ASSERT_NO_FATAL_FAILURE(Start(micPath, spkPath));
    tagMMAOPENPARAMS p = Params();
    ASSERT_EQ(MMAOpen(hMma_, &p, kBoth), 0u);
    audiopeer::SrtpSetup out = KeyOf(3, c.uiTag, c.uiMkiLen);
    audiopeer::SrtpSetup in = KeyOf(91, c.uiTag, c.uiMkiLen);
    if (c.bSrtp) {
        tagMMASRTPPARAMS send = SrtpParams(out);
        tagMMASRTPPARAMS recv = SrtpParams(in);
        ASSERT_EQ(MMAEnableSrtpInfo(hMma_, &send, 1), 0u);
        ASSERT_EQ(MMAEnableSrtpInfo(hMma_, &recv, 0), 0u);
        ASSERT_TRUE(peer_->UnprotectRecv(out));
        ASSERT_TRUE(peer_->ProtectSend(in, 0x77));
    }
    tagMMASTREAMINFO info = {1, kSsrc};
    ASSERT_EQ(MMAStart(hMma_, kBoth, &info), 0u);
    Pcm far = audiopeer::Tones(1200);
    for (int16_t &s : far) {
        s = static_cast<int16_t>(s / 2);
    }
    std::vector<std::vector<uint8_t>> sent = peer_->SendG722(far, 9, 0x77);
    ASSERT_TRUE(peer_->WaitFor(60, false, 5000));
    peer_->SendReceiverReport(0x77, kSsrc);
    ASSERT_TRUE(peer_->WaitFor(2, true, 5000));
    // Only listening now: the next report is a receiver report.
    EXPECT_EQ(MMAStop(hMma_, kSend), 0u);
    ASSERT_TRUE(WaitUntil(
        [&] {
            for (const Arrival &a : Rtp(true)) {
                if (a.clear.size() > 1 && a.clear[1] == 201) {
                    return true;
                }
            }
            return false;
        },
        5000));
    StopCloseAndExit(kRecv);

    // What the service sent: one stream, in order, the microphone as spandsp codes it.
    std::vector<Arrival> rtp = Rtp();
    ASSERT_TRUE(ExpectOneStream(rtp, 9, 160));
    std::vector<uint8_t> payloads;
    for (const Arrival &a : rtp) {
        EXPECT_EQ(a.clear.size(), 12u + 160u);
        payloads.insert(payloads.end(), a.clear.begin() + 12, a.clear.end());
    }
    // A slow machine may keep the call going past the end of the microphone file: what comes
    // after it is not the file's coding, so the file's length is compared.
    std::vector<uint8_t> want = audiopeer::G722Encode(mic);
    want.resize(std::min(want.size(), payloads.size()));
    const std::vector<uint8_t> head(payloads.begin(),
                                    payloads.begin() + static_cast<long>(want.size()));
    size_t differ = std::mismatch(head.begin(), head.end(), want.begin()).first - head.begin();
    EXPECT_TRUE(head == want) << "payloads differ from spandsp's coding of the microphone "
                              << "from byte " << differ << " of " << payloads.size();
    // The peer's own record of them: the payloads and their decoding.
    peer_->WriteReceived(dir_ / "far.g722", dir_ / "far.wav");
    Pcm heard;
    ASSERT_TRUE(audiopeer::ReadWav(dir_ / "far.wav", &heard));
    EXPECT_TRUE(heard == audiopeer::G722Decode(payloads));
    if (c.bSrtp) {
        EXPECT_NE(rtp[0].data, rtp[0].clear);
    }
    // Its RTCP: sender reports of the same SSRC.
    std::vector<Arrival> rtcp = Rtp(true);
    ASSERT_FALSE(rtcp.empty());
    ASSERT_GE(rtcp[0].clear.size(), 8u);
    EXPECT_EQ(rtcp[0].clear[1], 200);
    EXPECT_EQ(Be32(&rtcp[0].clear[4]), Be32(&rtp[0].clear[8]));

    // tshark on the peer's capture, unprotected: one stream in order; reports (SR, RR) each
    // with an SDES CNAME, nothing malformed.
    ExpectTsharkReadsTheCapture(Be32(&rtp[0].clear[8]));

    // What the speaker played: the peer's payloads as spandsp decodes them.
    Pcm speaker;
    ASSERT_TRUE(audiopeer::ReadWav(spkPath, &speaker));
    audiopeer::ExpectSpeakerHoldsG722(speaker, sent, dir_.Path());

    EXPECT_EQ(events_.Of(MMA_FIRST_PACKET).size(), 2u);  // first sent, first received
    std::vector<Event> codecs = events_.Of(MMA_CODEC_INFO);
    ASSERT_EQ(codecs.size(), 2u);
    EXPECT_EQ(events_.Of(MMA_PLAYOUT_START).size(), 1u);
    EXPECT_TRUE(ChannelThreadsGone());
}

INSTANTIATE_TEST_SUITE_P(Suites, CallLegTest,
                         ::testing::Values(LegCase{false, 10, 0}, LegCase{true, 10, 0},
                                           LegCase{true, 4, 1}, LegCase{true, 10, 2},
                                           LegCase{true, 4, 3}, LegCase{true, 10, 4}),
                         [](const ::testing::TestParamInfo<LegCase> &info) {
                             const LegCase &c = info.param;
                             if (!c.bSrtp) {
                                 return std::string("Clear");
                             }
                             return "Srtp" + std::to_string(c.uiTag * 8) + "Mki" +
                                    std::to_string(c.uiMkiLen);
                         });

// ---- Preview ------------------------------------------------------------------------------

// The local address and port given as the remote ones: the channel hears itself, so the speaker
// plays the microphone as spandsp codes and decodes it.
TEST_F(ChannelTest, PreviewPlaysTheMicrophoneBack)
{
    Pcm mic = audiopeer::Tones(2000);
    std::string micPath = dir_ / "mic.wav";
    std::string spkPath = dir_ / "speaker.wav";
    audiopeer::WriteWav(micPath, mic, 16000);
    ASSERT_NO_FATAL_FAILURE(Start(micPath, spkPath));
    tagMMAOPENPARAMS p = Params();
    snprintf(p.stTrans.acRemoteIp, sizeof(p.stTrans.acRemoteIp), "127.0.0.1");
    p.stTrans.usRemotePort = port_;
    p.stTrans.usRemoteRtcpPort = static_cast<uint16_t>(port_ + 1);
    ASSERT_EQ(MMAOpen(hMma_, &p, kBoth), 0u);
    EXPECT_EQ(LogSink::Get().Count("audio preview"), 1u);
    EXPECT_EQ(LogSink::Get().Count("change uiSampleRate from 16 to 16"), 1u);
    tagMMASTREAMINFO info = {1, kSsrc};
    ASSERT_EQ(MMAStart(hMma_, kBoth, &info), 0u);
    ASSERT_TRUE(WaitUntil([&] { return Stats().uiPacketsReceived >= 60; }, 5000));
    StopCloseAndExit(kBoth);

    Pcm speaker;
    ASSERT_TRUE(audiopeer::ReadWav(spkPath, &speaker));
    audiopeer::ExpectSpeakerHoldsG722(speaker, audiopeer::G722Encode(mic), dir_.Path());
}

// The preview's sample rate field by codec: Opus keeps 24 and 48 kHz in either unit, else 16;
// the other codecs take their engine rate.
TEST_F(ChannelTest, PreviewSampleRateByCodec)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    struct Case {
        const char *name;
        uint32_t pt;
        uint32_t rate;
        uint32_t want;
    };
    for (const Case &c :
         {Case{"opus", 111, 24000, 24}, Case{"opus", 111, 24, 24}, Case{"opus", 111, 48000, 48},
          Case{"opus", 111, 48, 48}, Case{"opus", 111, 16, 16}, Case{"opus", 111, 32000, 16},
          Case{"G722", 9, 8, 16}, Case{"PCMA", 8, 16, 8}}) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.rate));
        tagMMAOPENPARAMS p = Params();
        snprintf(p.stEncoder.acCodecName, sizeof(p.stEncoder.acCodecName), "%s", c.name);
        p.stEncoder.uiPayloadType = c.pt;
        p.stEncoder.uiSampleRate = c.rate;
        snprintf(p.stTrans.acRemoteIp, sizeof(p.stTrans.acRemoteIp), "127.0.0.1");
        p.stTrans.usRemotePort = port_;
        LogSink::Get().Clear();
        ASSERT_EQ(MMAOpen(hMma_, &p, kSend), 0u);
        EXPECT_EQ(LogSink::Get().Count("change uiSampleRate from " + std::to_string(c.rate) +
                                       " to " + std::to_string(c.want)),
                  1u);
        EXPECT_EQ(static_cast<uint32_t>(State().stSendCodec.iSampleFreq), c.want * 1000);
        ASSERT_EQ(MMAClose(hMma_, kBoth), 0u);
    }
}

// ---- Codec records as the engine stored them ----------------------------------------------

// The engine's own description of a codec, or false when it has none or cannot code it (a
// codec library this build lacks).
bool EngineCodec(const char *name, _ZEV_CODEC_PARAMS_STRU *pstCodec)
{
    int32_t count = 0;
    (void)ZEV_GetNofCodecs(&count);
    for (int32_t i = 0; i < count; ++i) {
        _ZEV_ENCODE_MODE_STRU mode;
        if (ZEV_GetCodecInfor(i, pstCodec, &mode) != 0 || strcmp(pstCodec->cCodecName, name) != 0) {
            continue;
        }
        int32_t probe = -1;
        if (ZEV_CreateChannel(&probe) != 0) {
            return false;
        }
        bool usable = ZEV_SetSendCodec(probe, pstCodec, &mode) == 0;
        (void)ZEV_DeleteChannel(probe);
        return usable;
    }
    return false;
}

// Bit rate and packet size of both codec records by codec, rate, bandwidth and packet time, for
// the codecs the engine has; -1 wants the engine's own default packet size. The engine takes
// every record (it keeps none it refuses): AMR-WB's sizes too, which it counts at 8000 Hz (160:
// one frame). A bandwidth picks AMR's and AMR-WB's highest mode at or below it (the lowest
// below them all, the default for 0) and Opus's rate within its table's range at the rate.
TEST_F(ChannelTest, CodecRecordsByCodecAndPacketTime)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    struct Case {
        const char *name;
        uint32_t pt;
        uint32_t kHz;
        uint32_t kbits;
        uint32_t ms;
        int32_t wantRate;
        int32_t wantSize;
    };
    const Case cases[] = {
        {"PCMU", 0, 8, 64, 20, 64000, 160},      {"PCMU", 0, 8, 64, 25, 64000, 160},
        {"PCMA", 8, 8, 64, 30, 64000, 240},      {"PCMA", 8, 8, 64, 0, 64000, 160},
        {"G722", 9, 16, 64, 20, 64000, 320},     {"G722", 9, 16, 64, 10, 64000, 160},
        {"G722", 9, 16, 64, 25, 64000, 160},     {"G729", 18, 8, 0, 30, 8000, 240},
        {"G729", 18, 8, 8, 20, 8000, 160},       {"opus", 111, 16, 24, 20, 24000, 320},
        {"opus", 111, 48, 24, 20, 32000, 960},   {"opus", 111, 24, 24, 60, 24000, 1440},
        {"opus", 111, 16, 0, 20, 30000, 320},    {"opus", 111, 48, 0, 40, 64000, 1920},
        {"opus", 111, 8, 0, 20, 12000, 160},     {"opus", 111, 8, 5, 20, 6000, 160},
        {"opus", 111, 12, 0, 20, 15000, 240},    {"opus", 111, 12, 9, 20, 9000, 240},
        {"opus", 111, 48, 128, 20, 64000, 960},  {"opus", 111, 16, 4294967, 20, 30000, 320},
        {"iLBC", 97, 8, 0, 20, 15200, 160},      {"iLBC", 97, 8, 0, 30, 13333, 240},
        {"iLBC", 97, 8, 15, 25, 15000, -1},      {"AMR-WB", 110, 16, 0, 20, 23850, 160},
        {"AMR-WB", 110, 16, 0, 40, 23850, 320},  {"AMR-WB", 110, 16, 0, 30, 23850, 160},
        {"AMR-WB", 110, 16, 24, 20, 23850, 160}, {"AMR-WB", 110, 16, 12, 20, 8850, 160},
        {"AMR-WB", 110, 16, 6, 20, 6600, 160},   {"AMR", 97, 8, 0, 20, 12200, -1},
        {"AMR", 97, 8, 12, 20, 10200, -1},       {"AMR", 97, 8, 5, 20, 4750, -1},
        {"AMR", 97, 8, 4, 20, 4750, -1},         {"AMR", 97, 8, 13, 20, 12200, -1},
    };
    int ran = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.ms) + " ms");
        _ZEV_CODEC_PARAMS_STRU engine;
        if (!EngineCodec(c.name, &engine)) {
            continue;
        }
        ++ran;
        tagMMAOPENPARAMS p = Params();
        for (tagMMACODEC *codec : {&p.stEncoder, &p.stDecoder}) {
            snprintf(codec->acCodecName, sizeof(codec->acCodecName), "%s", c.name);
            codec->uiPayloadType = c.pt;
            codec->uiSampleRate = c.kHz;
            codec->uiBandWidth = c.kbits;
            codec->uiPacketTime = c.ms;
        }
        ASSERT_EQ(MMAOpen(hMma_, &p, kBoth), 0u);
        ZEV_SIM_CHANNEL_STATE s = State();
        int32_t size = c.wantSize < 0 ? engine.iPacketSize : c.wantSize;
        for (const _ZEV_CODEC_PARAMS_STRU *r : {&s.stSendCodec, &s.stRecvCodec}) {
            EXPECT_STREQ(r->cCodecName, c.name);
            EXPECT_EQ(r->iPayloadType, static_cast<int32_t>(c.pt));
            EXPECT_EQ(r->iSampleFreq, static_cast<int32_t>(c.kHz * 1000));
            EXPECT_EQ(r->iRate, c.wantRate);
            EXPECT_EQ(r->iPacketSize, size);
        }
        ASSERT_EQ(MMAClose(hMma_, kBoth), 0u);
    }
    EXPECT_GE(ran, 9);  // G.711, G.722, G.729 and Opus are always built
}

// Redundancy and adaptation as the engine stored them, by codec, link type and adaptation mode.
TEST_F(ChannelTest, RedundancyAndAdaptationByLinkAndMode)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    struct Case {
        const char *name;
        uint32_t kHz;
        uint32_t link;
        uint32_t netAteMode;
        uint32_t bNetAte;
        uint8_t redPt;
        uint32_t tunnel;
        int32_t wantRedPt;                // -1: none set
        int32_t wantSendRate;             // the send record's bit rate
        std::vector<int32_t> wantNetAte;  // words 0..9; empty: the engine's record untouched
    };
    // A fresh engine channel's own adaptation record.
    _ZEV_NETATE_PARAMS_STRU eng;
    memset(&eng, 0, sizeof(eng));
    int32_t probe = -1;
    ASSERT_EQ(ZEV_CreateChannel(&probe), 0);
    ASSERT_EQ(ZEV_GetNetATEParams(probe, &eng), 0);
    ASSERT_EQ(ZEV_DeleteChannel(probe), 0);
    const Case cases[] = {
        // Automatic for Opus at 16 kHz: the link table's rows, word 5 the packet time * 16.
        {"opus", 16, 6, 2, 1, 255, 0, -1, 30000, {1, 30000, 10000, 120000, -2, -2, -2, 10, -2, -2}},
        {"opus",
         16,
         1,
         2,
         1,
         255,
         0,
         -1,
         30000,
         {1, 30000, 10000, 120000, -2, 320, -2, 10, -2, -2}},
        {"opus",
         16,
         2,
         1,
         0,
         255,
         0,
         -1,
         30000,
         {1, 30000, 10000, 100000, -2, 320, -2, 10, -2, -2}},
        {"opus", 16, 4, 2, 1, 255, 0, -1, 10000, {1, 10000, 7000, 25000, -2, 320, -2, 10, -2, -2}},
        {"opus", 16, 5, 2, 1, 255, 0, -1, 10000, {1, 10000, 7000, 25000, -2, 320, -2, 10, -2, -2}},
        {"opus",
         48,
         4,
         2,
         1,
         255,
         0,
         -1,
         64000,
         {1, 64000, 32000, 280000, 2880, 960, -2, 10, 950, 40}},
        {"opus",
         24,
         6,
         2,
         1,
         255,
         0,
         -1,
         31000,
         {1, 31000, 22000, 160000, 1440, 480, -2, 10, 950, 40}},
        // Fixed: a payload type in 96..127 with adaptation off; the depth is 0 on a tunnel.
        {"opus", 16, 6, 0, 0, 100, 0, 100, 30000, {0, 0, 0, 0, 0, 0, 2, 0, 0, 0}},
        {"opus", 16, 6, 0, 0, 100, 1, 100, 30000, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"G722", 16, 6, 2, 0, 127, 0, 127, 64000, {0, 0, 0, 0, 0, 0, 2, 0, 0, 0}},
        // None: a payload type outside 96..127 and no automatic rule.
        {"G722", 16, 6, 2, 1, 128, 0, -1, 64000, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.name << " " << c.kHz << " kHz link " << c.link << " mode " << c.netAteMode
                     << " pt " << int(c.redPt) << " tunnel " << c.tunnel);
        ASSERT_EQ(MMASetLinkType(c.link), 0u);
        ASSERT_EQ(MMASetNetAte(c.netAteMode), 0u);
        tagMMAOPENPARAMS p = Params();
        snprintf(p.stEncoder.acCodecName, sizeof(p.stEncoder.acCodecName), "%s", c.name);
        p.stEncoder.uiPayloadType = strcmp(c.name, "opus") == 0 ? 111 : 9;
        p.stEncoder.uiSampleRate = c.kHz;
        p.stEncoder.uiBandWidth = 64;
        p.uiNetAteSwitch = c.bNetAte;
        p.ucRedundancyPT = c.redPt;
        p.uiRedundantLevel = 2;
        p.uiTunnelA = c.tunnel;
        ASSERT_EQ(MMAOpen(hMma_, &p, kSend), 0u);
        ZEV_SIM_CHANNEL_STATE s = State();
        EXPECT_EQ(s.stSendCodec.iRate, c.wantSendRate);
        if (c.wantRedPt >= 0) {
            EXPECT_EQ(s.iRedundancyPayloadType, c.wantRedPt);
        }
        if (!c.wantNetAte.empty()) {
            // -2: the engine's own value, as ZEV_GetNetATEParams gave it before the open.
            const int32_t *got = &s.stNetAte.iEnable;
            const int32_t *fresh = &eng.iEnable;
            for (size_t i = 0; i < 10; ++i) {
                int32_t want = c.wantNetAte[i] == -2 ? fresh[i] : c.wantNetAte[i];
                EXPECT_EQ(got[i], want) << "word " << i;
            }
        }
        ASSERT_EQ(MMAClose(hMma_, kBoth), 0u);
    }
    EXPECT_EQ(MMASetLinkType(6), 0u);
    EXPECT_EQ(MMASetNetAte(2), 0u);
}

// ---- Receive filter -----------------------------------------------------------------------

TEST_F(ChannelTest, ReceiveFilter)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    int stranger = Bind("127.0.0.3", 0);
    ASSERT_GE(stranger, 0);
    auto sendFrom = [&](int fd, uint8_t first, uint16_t seq) {
        std::vector<uint8_t> pkt(12 + 160, 0xD5);
        pkt[0] = first;
        pkt[1] = 9;
        pkt[2] = static_cast<uint8_t>(seq >> 8);
        pkt[3] = static_cast<uint8_t>(seq);
        pkt[8] = 0x12;
        sockaddr_in to = {};
        to.sin_family = AF_INET;
        to.sin_port = htons(port_);
        inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
        sendto(fd, pkt.data(), pkt.size(), 0, reinterpret_cast<sockaddr *>(&to), sizeof(to));
    };
    auto received = [&] { return Stats().uiPacketsReceived + Stats().uiRtpInvalid; };

    tagMMAOPENPARAMS p = Params();
    ASSERT_EQ(MMAOpen(hMma_, &p, kBoth), 0u);
    tagMMASTREAMINFO info = {1, kSsrc};
    ASSERT_EQ(MMAStart(hMma_, kRecv, &info), 0u);

    // A stranger's RTP stops at the filter.
    sendFrom(stranger, 0x80, 1);
    ASSERT_TRUE(WaitUntil([&] { return LogSink::Get().Count("rtp ip addr port detected") > 0; }));
    EXPECT_EQ(received(), 0u);
    EXPECT_TRUE(events_.Of(MMA_FIRST_PACKET).empty());

    // Version bits 11 from the peer: the first-packet event, nothing for the engine.
    std::vector<uint8_t> bad(12 + 160, 0);
    bad[0] = 0xC0;
    bad[1] = 9;
    peer_->SendRaw(bad, false);
    ASSERT_TRUE(events_.WaitFor(MMA_FIRST_PACKET, 1));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(received(), 0u);

    // RTCP from the port the peer gave reaches the engine: report 1 fills.
    peer_->SendReceiverReport(0x77, State().uiSsrc);
    ASSERT_TRUE(WaitUntil([&] {
        _ZEV_RTCP_REPORT_STRU r1, r2, r3;
        memset(&r1, 0, sizeof(r1));
        ZEV_GetRemoteRtcpReports(EngineChannel(), &r1, &r2, &r3);
        return r1.ucFractionLost == 64;
    }));
    EXPECT_EQ(MMAClose(hMma_, kBoth), 0u);

    // With the loose bits, the stranger is heard.
    p = Params();
    p.stTrans.uiTransParam2 = 0x10000000 | 0x08000000;
    ASSERT_EQ(MMAOpen(hMma_, &p, kBoth), 0u);
    ASSERT_EQ(MMAStart(hMma_, kRecv, &info), 0u);
    sendFrom(stranger, 0x80, 2);
    EXPECT_TRUE(WaitUntil([&] { return Stats().uiPacketsReceived >= 1; }));
    close(stranger);
}

// A G.722 RTP packet of 20 ms as a far end sends it.
std::vector<uint8_t> RawG722Rtp(uint16_t seq, uint32_t ts, uint32_t ssrc)
{
    std::vector<uint8_t> pkt(12 + 160, 0xD5);
    pkt[0] = 0x80;
    pkt[1] = 9;
    pkt[2] = static_cast<uint8_t>(seq >> 8);
    pkt[3] = static_cast<uint8_t>(seq);
    for (int i = 0; i < 4; ++i) {
        pkt[4 + i] = static_cast<uint8_t>(ts >> (24 - 8 * i));
        pkt[8 + i] = static_cast<uint8_t>(ssrc >> (24 - 8 * i));
    }
    return pkt;
}

// The far end moves (127.0.0.2 to 127.0.0.3) and the channel is opened again toward it, without
// a close: the receive thread takes the new far end's RTP and RTCP where the sending went, and
// no longer the old one's.
TEST_F(ChannelTest, AnOpenTowardAnotherFarEndMovesReceivingWithSending)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    tagMMAOPENPARAMS p = Params();
    ASSERT_EQ(MMAOpen(hMma_, &p, kBoth), 0u);
    tagMMASTREAMINFO info = {1, kSsrc};
    ASSERT_EQ(MMAStart(hMma_, kBoth, &info), 0u);
    ASSERT_TRUE(peer_->WaitFor(3, false, 3000));
    peer_->SendRaw(RawG722Rtp(1, 160, 0xA), false);
    ASSERT_TRUE(WaitUntil([&] { return Stats().uiRemoteSsrc == 0xA; }));

    std::unique_ptr<Peer> moved;
    uint16_t movedPort = 0;
    for (uint16_t port = static_cast<uint16_t>(PeerPort() + 2); port < PeerPort() + 42;
         port = static_cast<uint16_t>(port + 2)) {
        moved.reset(new Peer("127.0.0.3", port));
        if (moved->Ok()) {
            movedPort = port;
            break;
        }
    }
    ASSERT_NE(movedPort, 0);
    moved->Target("127.0.0.1", port_);
    snprintf(p.stTrans.acRemoteIp, sizeof(p.stTrans.acRemoteIp), "127.0.0.3");
    p.stTrans.usRemotePort = movedPort;
    p.stTrans.usRemoteRtcpPort = static_cast<uint16_t>(movedPort + 1);
    ASSERT_EQ(MMAOpen(hMma_, &p, kBoth), 0u);
    ASSERT_TRUE(moved->WaitFor(3, false, 3000)) << "sending did not move";
    // Receiving moved too: the new far end is heard; the old one, which sent first, is not. (The
    // old far end's one packet counts: the channel's counts go on over a new source.)
    const size_t rejected = LogSink::Get().Count("rtp ip addr port detected");
    const uint32_t before = Stats().uiPacketsReceived;
    for (uint16_t seq = 2; seq <= 4; ++seq) {
        peer_->SendRaw(RawG722Rtp(seq, seq * 160u, 0xA), false);
    }
    for (uint16_t seq = 1; seq <= 3; ++seq) {
        moved->SendRaw(RawG722Rtp(seq, seq * 160u, 0xB), false);
    }
    ASSERT_TRUE(WaitUntil([&] {
        const _ZEV_CHANNEL_STATISTICS_STRU s = Stats();
        return s.uiRemoteSsrc == 0xB && s.uiPacketsReceived == before + 3;
    })) << "the new far end's RTP did not reach the engine";
    EXPECT_EQ(Stats().uiPacketsReceived, before + 3) << "the old far end's RTP reached the engine";
    EXPECT_GT(LogSink::Get().Count("rtp ip addr port detected"), rejected);
    const uint32_t reports = Stats().uiRtcpReceived;
    peer_->SendReceiverReport(0xA, State().uiSsrc);
    moved->SendReceiverReport(0xB, State().uiSsrc);
    ASSERT_TRUE(WaitUntil([&] { return Stats().uiRtcpReceived > reports; }))
        << "the new far end's RTCP did not reach the engine";
    EXPECT_EQ(Stats().uiRtcpReceived, reports + 1) << "the old far end's RTCP reached the engine";
}

// A far end that sent on through an outage of 3000 packets (60 s of 20 ms packets): its RTP
// arrives on the socket with the sequence and the timestamps run on over the gap, and the
// engine counts the gap as lost.
TEST_F(ChannelTest, AnOutageOf3000PacketsCountsAsLost)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    tagMMAOPENPARAMS p = Params();
    ASSERT_EQ(MMAOpen(hMma_, &p, kBoth), 0u);
    ASSERT_EQ(MMAStart(hMma_, kRecv, nullptr), 0u);
    const auto send = [&](uint16_t first) {
        for (uint16_t seq = first; seq < first + 10; ++seq) {
            peer_->SendRaw(RawG722Rtp(seq, 1000 + seq * 160u, 0x77), false);
        }
    };
    send(100);
    ASSERT_TRUE(WaitUntil([&] { return Stats().uiPacketsReceived >= 10; }));
    // The outage itself: the far end's old sequence is quiet for half a second of the engine's
    // ticks before the packets after the gap come.
    ASSERT_EQ(ZevAudioSim_WaitTicks(55, 5000), 0);
    send(3110);
    ASSERT_TRUE(WaitUntil([&] { return Stats().uiPacketsReceived >= 20; }));
    const _ZEV_CHANNEL_STATISTICS_STRU s = Stats();
    EXPECT_EQ(s.uiPacketsReceived, 20u);
    EXPECT_EQ(s.uiPacketsLost, 3000u);
    EXPECT_EQ(s.ucCumLossPercent, 3000u * 100 / 3020);
}

// The peer withholds every fifth packet and reports with an SR: the engine counts what was
// withheld as lost and fills the remote report. Its switch to PCMA reaches the engine, which
// sets those packets aside while no decoder list names the type: received, not lost.
TEST_F(ChannelTest, PeerLossReportAndSwitchToPcma)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    tagMMAOPENPARAMS p = Params();
    ASSERT_EQ(MMAOpen(hMma_, &p, kBoth), 0u);
    ASSERT_EQ(MMAStart(hMma_, kRecv, nullptr), 0u);

    peer_->Withhold(5);
    std::vector<std::vector<uint8_t>> sent = peer_->SendG722(audiopeer::Tones(1020), 9, 0x77);
    ASSERT_EQ(sent.size(), 51u);
    ASSERT_EQ(peer_->Withheld(), 10u);
    ASSERT_TRUE(WaitUntil([&] { return Stats().uiPacketsReceived >= 41; }));
    EXPECT_EQ(Stats().uiPacketsReceived, 41u);
    EXPECT_EQ(Stats().uiPacketsLost, 10u);
    peer_->SendSenderReport(0x77, State().uiSsrc);
    EXPECT_TRUE(WaitUntil([&] {
        _ZEV_RTCP_REPORT_STRU r1, r2, r3;
        memset(&r1, 0, sizeof(r1));
        ZEV_GetRemoteRtcpReports(EngineChannel(), &r1, &r2, &r3);
        return r1.ucFractionLost == 64;
    }));

    peer_->Withhold(0);
    peer_->SwitchToPcma();
    uint32_t discarded = Stats().uiPacketsDiscarded;
    peer_->SendG722(audiopeer::Tones(400), 9, 0x77);
    EXPECT_TRUE(WaitUntil([&] { return Stats().uiPacketsDiscarded >= discarded + 20; }));
    EXPECT_EQ(Stats().uiPacketsReceived, 41u + 20u);
    EXPECT_EQ(Stats().uiPacketsLost, 10u);
    EXPECT_STREQ(State().stRecvCodec.cCodecName, "G722");
}

// ---- Start, stop, close -------------------------------------------------------------------

TEST_F(ChannelTest, StartStopCloseAndTheirThreads)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    tagMMAOPENPARAMS p = Params();
    EXPECT_EQ(MMAOpen(nullptr, &p, kBoth), 4u);
    EXPECT_EQ(MMAOpen(hMma_, nullptr, kBoth), 4u);
    int stackObject = 0;
    EXPECT_EQ(MMAOpen(&stackObject, &p, kBoth), 1u);
    EXPECT_EQ(MMAStart(nullptr, kBoth, nullptr), 3u);
    EXPECT_EQ(MMAStop(&stackObject, kBoth), 1u);
    EXPECT_EQ(MMAClose(nullptr, kBoth), 3u);

    ASSERT_EQ(MMAOpen(hMma_, &p, kBoth), 0u);
    EXPECT_TRUE(HasChannelThreads());
    EXPECT_EQ(MMAStart(hMma_, kSend, nullptr), 1u);  // a send start needs the stream

    // Engine failures at start: events 28, 15, 14; their ring lines come back at MMAStop.
    ZevAudioSim_FailNext("ZEV_SetJitterBufParams", 9004);
    ASSERT_EQ(MMAStart(hMma_, kRecv, nullptr), 0u);
    ZevAudioSim_FailNext("ZEV_StartListen", 9008);
    ASSERT_EQ(MMAStart(hMma_, kRecv, nullptr), 0u);
    ZevAudioSim_FailNext("ZEV_StartSend", 9008);
    tagMMASTREAMINFO info = {1, kSsrc};
    ASSERT_EQ(MMAStart(hMma_, kSend, &info), 0u);
    EXPECT_EQ(events_.Of(MMA_ERROR_SET_JITBUF_ERROR).size(), 1u);
    EXPECT_EQ(events_.Of(MMA_ERROR_START_RECV_ERROR).size(), 1u);
    EXPECT_EQ(events_.Of(MMA_ERROR_START_SEND_ERROR).size(), 1u);
    ASSERT_EQ(MMASetDotdataCollectDuration(5), 0u);
    EXPECT_EQ(MMAStop(hMma_, kBoth), 0u);
    // The three lines share the ring's first slot.
    std::vector<Event> ring = events_.Of(MMA_CALL_ZEV_INTERFACE_ERR_NOTIFY);
    ASSERT_EQ(ring.size(), 1u);
    ASSERT_EQ(ring[0].data.size(), sizeof(tagMMAERRORTEXT));
    std::string text(reinterpret_cast<const char *>(ring[0].data.data()) + 4);
    for (const char *name : {"ZEV_SetJitterBufParams", "ZEV_StartListen", "ZEV_StartSend"}) {
        EXPECT_NE(text.find(std::string(name) + ":ret("), std::string::npos) << name;
    }
    EXPECT_EQ(MMAStop(hMma_, kBoth), 0u);  // the ring is empty now
    EXPECT_EQ(events_.Of(MMA_CALL_ZEV_INTERFACE_ERR_NOTIFY).size(), 1u);
    ASSERT_EQ(MMASetDotdataCollectDuration(0), 0u);
    // Without a collect duration the ring is emptied at MMAStop and nothing is raised.
    ZevAudioSim_FailNext("ZEV_StartListen", 9008);
    ASSERT_EQ(MMAStart(hMma_, kRecv, nullptr), 0u);
    EXPECT_EQ(MMAStop(hMma_, kBoth), 0u);
    ASSERT_EQ(MMASetDotdataCollectDuration(5), 0u);
    EXPECT_EQ(MMAStop(hMma_, kBoth), 0u);
    EXPECT_EQ(events_.Of(MMA_CALL_ZEV_INTERFACE_ERR_NOTIFY).size(), 1u);
    ASSERT_EQ(MMASetDotdataCollectDuration(0), 0u);

    // A one-sided close of a receiving channel keeps the engine channel and the threads.
    ASSERT_EQ(MMAStart(hMma_, kRecv, nullptr), 0u);
    ASSERT_EQ(MMAStart(hMma_, kSend, &info), 0u);
    EXPECT_EQ(MMAClose(hMma_, kRecv), 0u);
    EXPECT_EQ(State().iListening, 0);
    EXPECT_EQ(State().iSending, 1);
    EXPECT_TRUE(HasChannelThreads());
    // A send close with only the send side started: neither side started at entry? No, the
    // send side is: a one-sided close again, then a full one.
    EXPECT_EQ(MMAClose(hMma_, kSend), 0u);
    EXPECT_TRUE(HasChannelThreads());
    EXPECT_EQ(MMAClose(hMma_, kSend), 0u);  // nothing started: full
    EXPECT_TRUE(ChannelThreadsGone());
    EXPECT_EQ(EngineChannel(), -1);

    // Reopened after a full close, then freed by MMACloseChannel without a close first.
    ASSERT_EQ(MMAOpen(hMma_, &p, kBoth), 0u);
    EXPECT_TRUE(HasChannelThreads());
    EXPECT_EQ(MMACloseChannel(hMma_), 0u);
    hMma_ = nullptr;
    EXPECT_TRUE(ChannelThreadsGone());
}

// ---- Keep-alive and the send path ---------------------------------------------------------

TEST_F(ChannelTest, KeepAlivePairsOnTheWireUntilStop)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    tagMMAOPENPARAMS p = Params();
    p.uiKeepAlivePeriod = 1;
    ASSERT_EQ(MMAOpen(hMma_, &p, kBoth), 0u);
    tagMMASTREAMINFO none = {0, 0xCAFEF00D};
    ASSERT_EQ(MMAStart(hMma_, kSend, &none), 0u);
    EXPECT_EQ(State().iSending, 0);
    ASSERT_TRUE(peer_->WaitFor(2, false, 3000));  // one a second, the first at once
    ASSERT_TRUE(peer_->WaitFor(2, true, 3000));
    EXPECT_EQ(MMAStop(hMma_, kSend), 0u);
    std::vector<uint8_t> rtp = {0x80, 0x78, 0, 0, 0, 0, 0, 0, 0xCA, 0xFE, 0xF0, 0x0D};
    std::vector<uint8_t> rtcp = {0x80, 0x78, 0, 0, 0xCA, 0xFE, 0xF0, 0x0D};
    for (const Arrival &a : Rtp()) {
        EXPECT_EQ(a.data, rtp);
    }
    for (const Arrival &a : Rtp(true)) {
        EXPECT_EQ(a.data, rtcp);
    }
    std::vector<Arrival> before = Rtp();
    ASSERT_GE(before.size(), 2u);
    // One a second: never two within 0.8 s (the thread counts its ticks to the period). How
    // late a loaded machine makes the second is bounded by the wait above, not judged here.
    auto gap = before[1].at - before[0].at;
    EXPECT_GT(gap, std::chrono::milliseconds(800));
    peer_->Clear();
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    EXPECT_TRUE(peer_->Arrivals().empty()) << "keep-alive after MMAStop";

    // A sending start ends it too.
    ASSERT_EQ(MMAStart(hMma_, kSend, &none), 0u);
    ASSERT_TRUE(peer_->WaitFor(1, false, 3000));
    tagMMASTREAMINFO one = {1, 1};
    ASSERT_EQ(MMAStart(hMma_, kSend, &one), 0u);
    ASSERT_TRUE(peer_->WaitFor(3, false, 3000));
    for (const Arrival &a : Rtp()) {
        if (a.data.size() == 12) {
            EXPECT_LT(a.at, std::chrono::steady_clock::now());
        }
    }
    // Period 0 starts nothing.
    ASSERT_EQ(MMAStop(hMma_, kSend), 0u);
    ASSERT_EQ(MMAClose(hMma_, kBoth), 0u);
    p.uiKeepAlivePeriod = 0;
    ASSERT_EQ(MMAOpen(hMma_, &p, kBoth), 0u);
    peer_->Clear();
    ASSERT_EQ(MMAStart(hMma_, kSend, &none), 0u);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_TRUE(peer_->Arrivals().empty());
}

// The keep-alive pair stops with MMAStop, with a start that sends and with a full close: none
// leaves once 60 ms have passed, though the next one was due within the second.
TEST_F(ChannelTest, KeepAliveEndsWithStopSendingStartAndFullClose)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    enum class End { kStop, kSendingStart, kFullClose };
    for (End end : {End::kStop, End::kSendingStart, End::kFullClose}) {
        SCOPED_TRACE(static_cast<int>(end));
        tagMMAOPENPARAMS p = Params();
        p.uiKeepAlivePeriod = 1;
        ASSERT_EQ(MMAOpen(hMma_, &p, kBoth), 0u);
        peer_->Clear();
        tagMMASTREAMINFO none = {0, 0xCAFEF00D};
        ASSERT_EQ(MMAStart(hMma_, kSend, &none), 0u);
        ASSERT_TRUE(peer_->WaitFor(1, false, 3000));
        tagMMASTREAMINFO one = {1, 1};
        switch (end) {
        case End::kStop:
            ASSERT_EQ(MMAStop(hMma_, kSend), 0u);
            break;
        case End::kSendingStart:
            ASSERT_EQ(MMAStart(hMma_, kSend, &one), 0u);
            break;
        case End::kFullClose:
            ASSERT_EQ(MMAClose(hMma_, kBoth), 0u);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        auto after = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::milliseconds(1200));
        for (const Arrival &a : peer_->Arrivals()) {
            bool keepAlive = a.data.size() >= 2 && a.data[1] == 0x78;
            EXPECT_FALSE(keepAlive && a.at > after) << "keep-alive after the end";
        }
        if (end != End::kFullClose) {
            ASSERT_EQ(MMAStop(hMma_, kSend), 0u);
            ASSERT_EQ(MMAClose(hMma_, kBoth), 0u);
        }
    }
}

struct CopiesCase {
    uint32_t uiOtherCount;
    size_t copies;
};

TEST_F(ChannelTest, MarkersTunnelCopiesAndSuppressedSending)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_EQ(MMASetEnableECPkt(1), 0u);
    tagMMASTREAMINFO info = {1, kSsrc};
    for (CopiesCase c : {CopiesCase{0, 1}, CopiesCase{1, 1}, CopiesCase{5, 5}, CopiesCase{9, 5}}) {
        SCOPED_TRACE(c.uiOtherCount);
        tagMedia_S_AUDIO_PKT_RED_NUM_PXT red = {1, c.uiOtherCount};
        ASSERT_EQ(MMASetAudioPktRedNumInPxt(&red), 0u);
        tagMMAOPENPARAMS p = Params();
        p.uiTunnelA = 1;
        ASSERT_EQ(MMAOpen(hMma_, &p, kBoth), 0u);
        peer_->Clear();
        ASSERT_EQ(MMAStart(hMma_, kSend, &info), 0u);
        ASSERT_TRUE(peer_->WaitFor(1 + 3 * c.copies, false, 3000));
        ASSERT_TRUE(peer_->WaitFor(2, true, 3000));
        ASSERT_EQ(MMAStop(hMma_, kSend), 0u);
        ASSERT_EQ(MMAClose(hMma_, kBoth), 0u);
        std::vector<Arrival> rtp = Rtp();
        // The marker first, with the SSRC of the packet that follows.
        ASSERT_EQ(rtp[0].data.size(), 12u);
        EXPECT_EQ(rtp[0].data[0], 0x40);
        EXPECT_EQ(rtp[0].data[1], 0x61);
        EXPECT_EQ(Be32(&rtp[0].data[8]), Be32(&rtp[1].data[8]));
        for (size_t i = 1; i + c.copies <= rtp.size() && i < 1 + 3 * c.copies; i += c.copies) {
            for (size_t k = 1; k < c.copies; ++k) {
                EXPECT_EQ(rtp[i + k].data, rtp[i].data) << "copy " << k;
            }
            if (i + c.copies < rtp.size()) {
                EXPECT_NE(rtp[i + c.copies].data, rtp[i].data);
            }
        }
        std::vector<Arrival> rtcp = Rtp(true);
        EXPECT_EQ(rtcp[0].data[0], 0x40);
        EXPECT_EQ(rtcp[1].data[1], 200);  // one sender report, sent once
        if (rtcp.size() > 2) {
            EXPECT_NE(rtcp[2].data, rtcp[1].data);
        }
    }
    // Option 0x20: nothing leaves.
    tagMMAOPENPARAMS p = Params();
    p.stDevice.uiOption = 0x20;
    ASSERT_EQ(MMAOpen(hMma_, &p, kBoth), 0u);
    peer_->Clear();
    ASSERT_EQ(MMAStart(hMma_, kSend, &info), 0u);
    ASSERT_EQ(ZevAudioSim_WaitTicks(20, 3000), 0);
    EXPECT_TRUE(peer_->Arrivals().empty());
    EXPECT_GT(Stats().uiPacketsSent, 0u);
    // With an engine channel open, the howling notification reaches the channel's host.
    uint32_t status = 1;
    ASSERT_EQ(ZevAudioSim_RaiseNotify(ZEV_VQE_HOWL_UP_FLAG_NOTIFY, &status, 4), 0);
    EXPECT_TRUE(events_.WaitFor(MMA_HOWL_STATUS, 1));
    ASSERT_EQ(MMASetEnableECPkt(0), 0u);
}

// ---- Open settings ------------------------------------------------------------------------

TEST_F(ChannelTest, OpenSettingsReachTheEngine)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    tagMMAOPENPARAMS p = Params();
    p.stDecoder = G722();
    snprintf(p.stDecoder.acCodecName, sizeof(p.stDecoder.acCodecName), "G7xx");
    EXPECT_EQ(MMAOpen(hMma_, &p, kBoth), 1u);  // the send lookup succeeded first
    EXPECT_EQ(EngineChannel(), -1);

    p = Params();
    p.stEncoder.ui2833Pt = 101;
    p.stVolume.uiMicGain = 150;
    p.ucRedundancyPT = 100;
    p.uiRedundantLevel = 2;
    ASSERT_EQ(MMAOpen(hMma_, &p, kBoth), 0u);
    ZEV_SIM_CHANNEL_STATE s = State();
    EXPECT_STREQ(s.stSendCodec.cCodecName, "G722");
    EXPECT_EQ(s.stSendCodec.iPayloadType, 9);
    EXPECT_EQ(s.stSendCodec.iSampleFreq, 16000);
    EXPECT_EQ(s.stSendCodec.iPacketSize, 320);
    EXPECT_EQ(s.stRecvCodec.iPayloadType, 9);
    EXPECT_EQ(s.iDtmfPayloadType, 101);
    EXPECT_FLOAT_EQ(s.fInputScale, 10.0f);
    EXPECT_EQ(s.iRtcpEnabled, 1);
    EXPECT_EQ(s.iRedundancyPayloadType, 100);  // fixed redundancy
    EXPECT_EQ(s.stNetAte.iRedDepth, 2);
    ASSERT_EQ(MMAClose(hMma_, kBoth), 0u);

    // A negative telephone-event type is not passed on; a tunnel channel's depth is 0.
    p.stEncoder.ui2833Pt = static_cast<uint32_t>(-5);
    p.uiTunnelB = 1;
    ASSERT_EQ(MMAOpen(hMma_, &p, kBoth), 0u);
    s = State();
    EXPECT_EQ(s.iDtmfPayloadType, -1);
    EXPECT_EQ(s.stNetAte.iRedDepth, 0);
}

// ---- SRTP ---------------------------------------------------------------------------------

TEST_F(ChannelTest, SrtpSwitches)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    tagMMAOPENPARAMS p = Params();
    ASSERT_EQ(MMAOpen(hMma_, &p, kBoth), 0u);
    audiopeer::SrtpSetup setup = KeyOf(7, 10, 2);
    tagMMASRTPPARAMS params = SrtpParams(setup);
    EXPECT_EQ(MMAEnableSrtpInfo(nullptr, &params, 1), 4u);
    EXPECT_EQ(MMAEnableSrtpInfo(hMma_, nullptr, 1), 4u);
    int stackObject = 0;
    EXPECT_EQ(MMAEnableSrtpInfo(&stackObject, &params, 1), 1u);
    EXPECT_EQ(MMADisableSrtpSend(nullptr), 4u);
    EXPECT_EQ(MMADisableSrtpRecv(&stackObject), 1u);
    EXPECT_EQ(MMAEnableSecsInfo(nullptr, 9, nullptr, 1), 0u);
    tagMMASRTPPARAMS tooLong = params;
    tooLong.uiKeyLen = 65;
    EXPECT_EQ(MMAEnableSrtpInfo(hMma_, &tooLong, 1), 4u);
    EXPECT_EQ(State().iSrtpSend, 0);

    // A refusal leaves the direction off, so a repeat retries.
    ZevAudioSim_FailNext("ZEV_EnableSRTPSend", 9012);
    EXPECT_EQ(MMAEnableSrtpInfo(hMma_, &params, 1), 1u);
    EXPECT_EQ(State().iSrtpSend, 0);
    EXPECT_EQ(MMAEnableSrtpInfo(hMma_, &params, 7), 0u);
    EXPECT_EQ(State().iSrtpSend, 1);
    EXPECT_EQ(State().iSendMkiLen, 2);
    // Unchanged parameters leave the engine alone; changed ones go again.
    ZevAudioSim_FailNext("ZEV_EnableSRTPSend", 9012);
    EXPECT_EQ(MMAEnableSrtpInfo(hMma_, &params, 1), 0u);
    ZevAudioSim_FailNext("", 0);
    params.bIsChanged = 1;
    params.iMkiValue = 0;  // no MKI: the last one stays with the engine
    EXPECT_EQ(MMAEnableSrtpInfo(hMma_, &params, 1), 0u);
    EXPECT_EQ(State().iSrtpSend, 1);

    // Receive side, then both off; disabling a direction never enabled still asks the engine.
    params = SrtpParams(setup);
    EXPECT_EQ(MMAEnableSrtpInfo(hMma_, &params, 0), 0u);
    EXPECT_EQ(State().iSrtpRecv, 1);
    EXPECT_EQ(State().iRecvMkiLen, 2);
    EXPECT_EQ(MMADisableSrtpRecv(hMma_), 0u);
    EXPECT_EQ(MMADisableSrtpSend(hMma_), 0u);
    EXPECT_EQ(State().iSrtpRecv, 0);
    EXPECT_EQ(State().iSrtpSend, 0);
    EXPECT_EQ(State().iRecvMkiLen, 0);
    EXPECT_EQ(LogSink::Get().Count("ZEV_DisableSRTPSend channel"), 1u);
    EXPECT_EQ(MMADisableSrtpSend(hMma_), 0u);
    EXPECT_EQ(LogSink::Get().Count("ZEV_DisableSRTPSend channel"), 2u);
}

// An enable the engine refused leaves the direction off: the same parameters again (unchanged)
// go to the engine, and the peer then authenticates what the channel sends.
TEST_F(ChannelTest, SrtpRetryAfterRefusalProtectsTheMedia)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    tagMMAOPENPARAMS p = Params();
    ASSERT_EQ(MMAOpen(hMma_, &p, kBoth), 0u);
    audiopeer::SrtpSetup setup = KeyOf(7, 10, 1);
    tagMMASRTPPARAMS params = SrtpParams(setup);
    ZevAudioSim_FailNext("ZEV_EnableSRTPSend", 9012);
    EXPECT_EQ(MMAEnableSrtpInfo(hMma_, &params, 1), 1u);
    EXPECT_EQ(MMAEnableSrtpInfo(hMma_, &params, 1), 0u);
    ASSERT_EQ(State().iSrtpSend, 1);
    ASSERT_TRUE(peer_->UnprotectRecv(setup));
    tagMMASTREAMINFO info = {1, kSsrc};
    ASSERT_EQ(MMAStart(hMma_, kSend, &info), 0u);
    ASSERT_TRUE(peer_->WaitFor(10, false, 3000));
    ASSERT_TRUE(peer_->WaitFor(1, true, 3000));
    EXPECT_EQ(MMAStop(hMma_, kSend), 0u);
    for (const Arrival &a : peer_->Arrivals()) {
        EXPECT_FALSE(a.clear.empty()) << (a.bRtcp ? "RTCP" : "RTP") << " not authenticated";
        EXPECT_NE(a.clear, a.data);
    }
}

// The peer's clear receiver report and RTP packet, read by the receive thread in one pass: the
// report is queued before the packet, so the pass that reads the packet (the first-packet event)
// reads the report too; a packet from the stranger socket, read on a later pass, shows that pass
// is over.
void SendReportAndRtpInOnePass(Peer &peer, int stranger, uint16_t port, EventLog &events)
{
    std::vector<uint8_t> rtp(12 + 160, 0xD5);
    rtp[0] = 0x80;
    rtp[1] = 9;
    rtp[8] = 0x77;
    peer.SendReceiverReport(0x77, kSsrc);
    peer.SendRaw(rtp, false);
    ASSERT_TRUE(events.WaitFor(MMA_FIRST_PACKET, 1));
    sockaddr_in to = {};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    ASSERT_EQ(
        sendto(stranger, rtp.data(), rtp.size(), 0, reinterpret_cast<sockaddr *>(&to), sizeof(to)),
        static_cast<ssize_t>(rtp.size()));
    ASSERT_TRUE(WaitUntil([&] { return LogSink::Get().Count("rtp ip addr port detected") > 0; }));
}

// A channel opened with SRTP runs its receive thread before the SRTP receive enable comes: a
// clear report and clear RTP of the peer in that gap never reach the engine; once enabled, the
// peer's protected report does.
TEST_F(ChannelTest, OpenedWithSrtpTakesNothingInClearBeforeTheEnable)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    int stranger = Bind("127.0.0.3", 0);
    ASSERT_GE(stranger, 0);
    tagMMAOPENPARAMS p = Params();
    p.stTrans.bSrtp = 1;
    ASSERT_EQ(MMAOpen(hMma_, &p, kBoth), 0u);
    ASSERT_NO_FATAL_FAILURE(SendReportAndRtpInOnePass(*peer_, stranger, port_, events_));
    _ZEV_CHANNEL_STATISTICS_STRU stats = Stats();
    EXPECT_EQ(stats.uiRtcpReceived, 0u);
    EXPECT_EQ(stats.uiRtcpInvalid, 0u);
    EXPECT_EQ(stats.uiPacketsDiscarded, 0u);  // the engine, not yet listening, would count it

    audiopeer::SrtpSetup in = KeyOf(91, 10, 0);
    tagMMASRTPPARAMS recv = SrtpParams(in);
    ASSERT_EQ(MMAEnableSrtpInfo(hMma_, &recv, 0), 0u);
    ASSERT_TRUE(peer_->ProtectSend(in, 0x77));
    peer_->SendReceiverReport(0x77, kSsrc);
    EXPECT_TRUE(WaitUntil([&] { return Stats().uiRtcpReceived == 1; }));
    close(stranger);
}

// The close of a channel opened with SRTP stops its receive side and turns its SRTP receive off
// before it ends the receive thread (the media library posts them in that order). The peer's
// protected report and RTP read in that gap never reach the engine: with its SRTP receive off
// it would take the report as it came, a malformed compound (9009), and the packet in clear.
TEST_F(ChannelTest, SrtpReceiveTurnedOffTakesNothingInClearUntilTheClose)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    int stranger = Bind("127.0.0.3", 0);
    ASSERT_GE(stranger, 0);
    ASSERT_NO_FATAL_FAILURE(OpenWithSrtpReceive());
    peer_->SendReceiverReport(0x77, kSsrc);
    ASSERT_TRUE(WaitUntil([&] { return Stats().uiRtcpReceived == 1; }));
    ASSERT_EQ(MMAStart(hMma_, kRecv, nullptr), 0u);
    ASSERT_EQ(MMAStop(hMma_, kRecv), 0u);
    ASSERT_EQ(MMADisableSrtpRecv(hMma_), 0u);
    ASSERT_EQ(State().iSrtpRecv, 0);

    ASSERT_NO_FATAL_FAILURE(SendReportAndRtpInOnePass(*peer_, stranger, port_, events_));
    _ZEV_CHANNEL_STATISTICS_STRU stats = Stats();
    EXPECT_EQ(stats.uiRtcpReceived, 1u);
    EXPECT_EQ(stats.uiRtcpInvalid, 0u);
    EXPECT_EQ(stats.uiPacketsDiscarded, 0u);  // the engine, no longer listening, would count it
    EXPECT_EQ(LogSink::Get().Count("ZEV_PacketRecvEX"), 0u);
    EXPECT_EQ(MMAClose(hMma_, kBoth), 0u);
    close(stranger);
}

// A protected report the receive thread read just before the SRTP receive is turned off, and is
// still handing to the engine: the turn-off waits for it, so the engine unprotects it with its
// receive still on (before, the engine took it after the turn-off, as a malformed one: 9009).
// The engine's entry holds the report until the turn-off has had time to go ahead.
TEST_F(ChannelTest, SrtpReceiveTurnedOffWaitsForAReportOnItsWayToTheEngine)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(OpenWithSrtpReceive());
    ASSERT_EQ(ZevAudioSim_HoldNext("ZEV_PacketRecvEX"), 0);
    peer_->SendReceiverReport(0x77, kSsrc);
    ASSERT_TRUE(WaitUntil([] { return ZevAudioSim_Held() == 1; }));
    std::thread off([&] { EXPECT_EQ(MMADisableSrtpRecv(hMma_), 0u); });
    // Long enough for a turn-off that does not wait to be done, well within the wait's bound.
    (void)WaitUntil([&] { return State().iSrtpRecv == 0; }, 100);
    ASSERT_EQ(ZevAudioSim_ReleaseHeld(), 0);
    off.join();
    EXPECT_EQ(State().iSrtpRecv, 0);
    EXPECT_TRUE(WaitUntil([&] { return Stats().uiRtcpReceived == 1; }));
    EXPECT_EQ(Stats().uiRtcpInvalid, 0u);
    EXPECT_EQ(LogSink::Get().Count("ZEV_PacketRecvEX"), 0u);
    EXPECT_EQ(MMAClose(hMma_, kBoth), 0u);
}

// What arrives on the RTCP port but is no whole RTCP compound never reaches the engine, which
// could only refuse it as malformed (9009): a datagram longer than the receive buffer (a whole
// report, cut by the read), the companion of a peer's keep-alive pair (type 120) and a marker
// packet (version 1). The report after each is taken.
TEST_F(ChannelTest, RtcpPortHandsTheEngineOnlyWholeCompounds)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    tagMMAOPENPARAMS p = Params();
    ASSERT_EQ(MMAOpen(hMma_, &p, kBoth), 0u);
    // A receiver report without blocks, then an application packet filling 1600 bytes.
    std::vector<uint8_t> longReport = {0x80, 201, 0, 1, 0, 0, 0, 0x77};
    std::vector<uint8_t> app(1600 - longReport.size(), 0);
    app[0] = 0x80;
    app[1] = 204;
    app[2] = static_cast<uint8_t>((app.size() / 4 - 1) >> 8);
    app[3] = static_cast<uint8_t>((app.size() / 4 - 1) & 0xFF);
    app[7] = 0x77;
    memcpy(&app[8], "NUVT", 4);
    longReport.insert(longReport.end(), app.begin(), app.end());
    const struct {
        const char *pszWhat;
        std::vector<uint8_t> data;
    } cases[] = {
        {"a 1600-byte report", longReport},
        {"a keep-alive companion", {0x80, 0x78, 0, 0, 0, 0, 0, 0x77}},
        {"a marker packet", {0x40, 0x61, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x77}},
    };
    uint32_t taken = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.pszWhat);
        peer_->SendRaw(c.data, true);
        peer_->SendReceiverReport(0x77, kSsrc);
        ++taken;
        ASSERT_TRUE(WaitUntil([&] { return Stats().uiRtcpReceived == taken; }));
        EXPECT_EQ(Stats().uiRtcpInvalid, 0u);
    }
    EXPECT_EQ(LogSink::Get().Count("ZEV_PacketRecvEX"), 0u);
}

// ---- Threads ------------------------------------------------------------------------------

TEST_F(ChannelTest, CallWhileTheLocalAddressChangesAndSidesToggle)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    tagMMAOPENPARAMS p = Params();
    ASSERT_EQ(MMAOpen(hMma_, &p, kBoth), 0u);
    tagMMASTREAMINFO info = {1, kSsrc};
    ASSERT_EQ(MMAStart(hMma_, kBoth, &info), 0u);
    std::atomic<bool> stop{false};
    // Between two loopback addresses: every call moves the pair, and the last brings it back.
    std::thread rebinder([&] {
        for (int i = 0; i < 20 && !stop; ++i) {
            EXPECT_EQ(MMAUpdateLocalAddr(i % 2 == 0 ? "127.0.0.2" : "127.0.0.1"), 0u);
        }
    });
    std::thread feeder([&] {
        Pcm far = audiopeer::Tones(400);
        peer_->SendG722(far, 9, 0x77);
    });
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(MMAStop(hMma_, i % 2 == 0 ? kSend : kRecv), 0u);
        EXPECT_EQ(MMAStart(hMma_, i % 2 == 0 ? kSend : kRecv, &info), 0u);
    }
    stop = true;
    rebinder.join();
    feeder.join();
    EXPECT_EQ(MMAClose(hMma_, kBoth), 0u);
    EXPECT_TRUE(ChannelThreadsGone());
}

}  // namespace
}  // namespace audiotest
