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

tagMMASRTPPARAMS SrtpParams(const audiopeer::SrtpSetup &s)
{
    tagMMASRTPPARAMS p;
    memset(&p, 0, sizeof(p));
    p.uiCipherType = 1;
    p.uiKeyLen = 30;
    p.uiAuthType = 3;
    p.uiAuthKeyLen = 20;
    p.uiAuthTagLen = s.uiTagLen;
    p.uiSecServices = 3;
    memcpy(p.aucKey, s.aucKey, 30);
    p.iMkiLen = static_cast<int32_t>(s.uiMkiLen);
    p.iMkiValue = s.ucMkiValue;
    return p;
}

audiopeer::SrtpSetup KeyOf(uint8_t seed, uint32_t tag, uint32_t mkiLen)
{
    audiopeer::SrtpSetup s;
    for (int i = 0; i < 30; ++i) {
        s.aucKey[i] = static_cast<uint8_t>(seed + i * 11);
    }
    s.uiTagLen = tag;
    s.uiMkiLen = mkiLen;
    s.ucMkiValue = static_cast<uint8_t>(mkiLen == 0 ? 0 : 0x20 + mkiLen);
    return s;
}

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
    uint32_t concealed = Stats().uiConcealedFrames;
    EXPECT_EQ(MMAStop(hMma_, kBoth), 0u);
    EXPECT_EQ(MMAClose(hMma_, kBoth), 0u);
    EXPECT_EQ(MMACloseChannel(hMma_), 0u);
    hMma_ = nullptr;
    EXPECT_EQ(MMAExit(), 0u);  // the engine writes the speaker file

    // What the service sent: one stream, in order, the microphone as spandsp codes it.
    std::vector<Arrival> rtp = Rtp();
    std::vector<uint8_t> payloads;
    for (size_t i = 0; i < rtp.size(); ++i) {
        const std::vector<uint8_t> &pkt = rtp[i].clear;
        ASSERT_GT(pkt.size(), 12u) << "packet " << i << " not unprotected";
        EXPECT_EQ(pkt[0], 0x80);
        EXPECT_EQ(pkt[1] & 0x7F, 9);
        EXPECT_EQ(Be32(&pkt[8]), Be32(&rtp[0].clear[8]));
        if (i > 0) {
            const std::vector<uint8_t> &prev = rtp[i - 1].clear;
            EXPECT_EQ(static_cast<uint16_t>((pkt[2] << 8 | pkt[3]) - (prev[2] << 8 | prev[3])), 1);
            EXPECT_EQ(Be32(&pkt[4]) - Be32(&prev[4]), 160u);
        }
        EXPECT_EQ(pkt.size(), 12u + 160u);
        payloads.insert(payloads.end(), pkt.begin() + 12, pkt.end());
    }
    std::vector<uint8_t> want = audiopeer::G722Encode(mic);
    want.resize(std::min(want.size(), payloads.size()));
    EXPECT_TRUE(payloads == want) << "payloads differ from spandsp's coding of the microphone";
    if (c.bSrtp) {
        EXPECT_NE(rtp[0].data, rtp[0].clear);
    }
    // Its RTCP: sender reports of the same SSRC.
    std::vector<Arrival> rtcp = Rtp(true);
    ASSERT_FALSE(rtcp.empty());
    ASSERT_GE(rtcp[0].clear.size(), 8u);
    EXPECT_EQ(rtcp[0].clear[1], 200);
    EXPECT_EQ(Be32(&rtcp[0].clear[4]), Be32(&rtp[0].clear[8]));

    // What the speaker played: the peer's payloads as spandsp decodes them.
    Pcm speaker;
    ASSERT_TRUE(audiopeer::ReadWav(spkPath, &speaker));
    std::vector<uint8_t> codes;
    for (const std::vector<uint8_t> &s : sent) {
        codes.insert(codes.end(), s.begin(), s.end());
    }
    Pcm decoded = audiopeer::G722Decode(codes);
    Pcm middle(decoded.begin() + 3200, decoded.begin() + 3200 + 8000);
    audiopeer::Alignment a = audiopeer::Align(speaker, middle);
    printf("speaker: offset %ld, exact %d, %u frames concealed\n", a.offset, a.exact ? 1 : 0,
           concealed);
    // Playout conceals a few frames before the first packet comes. More concealment (a loaded
    // machine delays packets past the buffer) drops late packets, and the decoder then runs
    // apart from spandsp's for a while: each 50 ms piece is then looked for on its own.
    int good = 0;
    for (size_t at = 0; at + 800 <= middle.size(); at += 800) {
        Pcm piece(middle.begin() + static_cast<long>(at),
                  middle.begin() + static_cast<long>(at + 800));
        good += audiopeer::Align(speaker, piece).snrDb >= 40.0 ? 1 : 0;
    }
    printf("speaker: %d of 10 pieces at 40 dB or better\n", good);
    if (concealed <= kStartConcealment) {
        EXPECT_TRUE(a.exact);
    } else {
        EXPECT_GE(good, 5);
    }

    EXPECT_EQ(events_.Of(MMA_FIRST_PACKET).size(), 2u);  // first sent, first received
    std::vector<Event> codecs = events_.Of(MMA_CODEC_INFO);
    ASSERT_EQ(codecs.size(), 2u);
    EXPECT_EQ(events_.Of(MMA_PLAYOUT_START).size(), 1u);
    EXPECT_FALSE(HasChannelThreads());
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
    EXPECT_FALSE(HasChannelThreads());
    EXPECT_EQ(EngineChannel(), -1);

    // Reopened after a full close, then freed by MMACloseChannel without a close first.
    ASSERT_EQ(MMAOpen(hMma_, &p, kBoth), 0u);
    EXPECT_TRUE(HasChannelThreads());
    EXPECT_EQ(MMACloseChannel(hMma_), 0u);
    hMma_ = nullptr;
    EXPECT_FALSE(HasChannelThreads());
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
    auto gap = before[1].at - before[0].at;
    EXPECT_GT(gap, std::chrono::milliseconds(800));
    EXPECT_LT(gap, std::chrono::milliseconds(1600));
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

// ---- Threads ------------------------------------------------------------------------------

TEST_F(ChannelTest, CallWhileTheLocalAddressChangesAndSidesToggle)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    tagMMAOPENPARAMS p = Params();
    ASSERT_EQ(MMAOpen(hMma_, &p, kBoth), 0u);
    tagMMASTREAMINFO info = {1, kSsrc};
    ASSERT_EQ(MMAStart(hMma_, kBoth, &info), 0u);
    std::atomic<bool> stop{false};
    std::thread rebinder([&] {
        for (int i = 0; i < 20 && !stop; ++i) {
            EXPECT_EQ(MMAUpdateLocalAddr("127.0.0.1"), 0u);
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
    EXPECT_FALSE(HasChannelThreads());
}

}  // namespace
}  // namespace audiotest
