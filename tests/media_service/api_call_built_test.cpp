// The media API over the build's audio service and engine stand-in: an SRTP G.722 call to the
// far end of the audio service tests made with MEDIA_ calls only, its statistics from a net
// information event handed back as the audio service raises it, and the thin-client link; with
// the video service too, the call's camera stream to the video service tests' peer program.
#include <arpa/inet.h>
#include <stdio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <set>
#include <thread>
#include <utility>

#include <string>
#include <vector>

#include "MediaServiceConfig.h"
#include "api_call_fixture.h"
#include "g722_loopback_params.h"
#include "mma_records.h"
#include "notify_host.h"
#include "nuv_socket.h"
#include "nuv_test_files.h"
#include "service_call_fixture.h"
#include "session_audio_call.h"
#include "sox_stats.h"
#include "sv_peer.h"
#include "sv_side_params.h"

namespace apicall {

using audiopeer::Arrival;
using audiopeer::Pcm;

uint32_t WordAt(const void *record, size_t offset)
{
    uint32_t w = 0;
    memcpy(&w, static_cast<const uint8_t *>(record) + offset, sizeof(w));
    return w;
}

// A net information record whose every word names its own offset.
tagMMANETINFO NetInfo()
{
    tagMMANETINFO ni;
    memset(&ni, 0, sizeof(ni));
    for (size_t o = 0; o < offsetof(tagMMANETINFO, acSendCodecName); o += 4) {
        const uint32_t w = 0x1000 + static_cast<uint32_t>(o);
        memcpy(reinterpret_cast<uint8_t *>(&ni) + o, &w, sizeof(w));
    }
    ni.uiRecvPayloadType = 9;
    strcpy(ni.acSendCodecName, "G722");
    strcpy(ni.acRecvCodecName, "G722");
    ni.uiBytesSent = 0x1000 + 128;
    ni.uiBytesRecv = 0x1000 + 132;
    ni.uiStat36 = 0x1000 + 136;
    return ni;
}

// Every SRTP packet authenticates at the far end and carries the microphone as spandsp codes
// it; the far end's tones reach the speaker; the statistics read back the net information event
// at the offsets of the host records.
TEST_F(ApiCallTest, SrtpAudioCallWithMediaCallsOnly)
{
    uint32_t id = 0;
    ASSERT_EQ(MEDIA_CreateSession(&id), 0);
    const _MEDIA_NET_ADDR_S local = LocalAddr(id);
    ASSERT_NE(local.usRtpPort, 0);
    EXPECT_GE(local.usRtpPort, range_.usStartPort);
    EXPECT_LE(local.usRtcpPort, range_.usEndPort);
    EXPECT_EQ(local.usRtcpPort, local.usRtpPort + 1);
    EXPECT_TRUE(SocketListed(local.usRtpPort));
    EXPECT_TRUE(SocketListed(local.usRtcpPort));

    uint16_t peerPort = 0;
    std::unique_ptr<audiopeer::Peer> peer = sessioncall::FarEnd(local.usRtpPort, &peerPort);
    ASSERT_TRUE(peer);
    const audiopeer::SrtpSetup out = audiopeer::KeyOf(3, 10, 1);
    const audiopeer::SrtpSetup in = audiopeer::KeyOf(91, 10, 0);
    const _MEDIA_CRYPTO_PARAMS sendKey = sessioncall::HostKey(out);
    const _MEDIA_CRYPTO_PARAMS recvKey = sessioncall::HostKey(in);
    ASSERT_EQ(MEDIA_SetCryptoInfo(id, MEDIA_CHANNEL_AUDIO, MEDIA_DIR_SEND, 0, &sendKey), 0);
    ASSERT_EQ(MEDIA_SetCryptoInfo(id, MEDIA_CHANNEL_AUDIO, MEDIA_DIR_RECV, 0, &recvKey), 0);
    ASSERT_TRUE(peer->UnprotectRecv(out));
    ASSERT_TRUE(peer->ProtectSend(in, 0x77));
    const tagMEDIA_CHAN_PARAMS chan = sessioncall::SrtpG722To(peerPort);
    ASSERT_EQ(MEDIA_OpenChannel(id, &chan), 0);
    ASSERT_EQ(MEDIA_StartChannel(id, MEDIA_CHANNEL_AUDIO, MEDIA_DIR_BOTH), 0);
    const int32_t channel = Channel(id);
    ASSERT_TRUE(nuvtest::Eventually([&] {
        const ZEV_SIM_CHANNEL_STATE st = sessioncall::ChannelState(channel);
        return st.iListening != 0 && st.iSrtpSend == 1 && st.iSrtpRecv == 1;
    }));
    const std::vector<std::vector<uint8_t>> sent = peer->SendG722(audiopeer::Tones(800), 9, 0x77);
    ASSERT_TRUE(nuvtest::Eventually(
        [&] { return sessioncall::Stats(channel).uiPacketsReceived >= sent.size(); }, 5000));

    // The statistics: a net information event handed back for the call's channel (the service
    // dispatches events while the host has a callback).
    notifytest::Host host;
    ASSERT_EQ(MEDIA_SetNotifyCallback(&notifytest::Host::Callback, &host), 0);
    const tagMMANETINFO ni = NetInfo();
    void *handle = svctest::Service()->GetSessionById(id)->GetAudioHandle();
    ASSERT_EQ(MEDIA_DoAudioCallBack(handle, MMA_NET_INFO, &ni), 0);
    _SessAudioStatistic stat;
    memset(&stat, 0xAB, sizeof(stat));
    ASSERT_EQ(MEDIA_GetSessAudioStatistic(id, &stat), 0);
    tagMEDIA_REALTIME_INFO rt;
    memset(&rt, 0, sizeof(rt));
    ASSERT_EQ(MEDIA_GetRealTimeInfo(id, &rt), 0);
    const struct {
        size_t offset, ni;
    } words[] = {
        {12, 32},      {16, 16},      {24, 44},       {28, 24},      {32, 28},       {972 + 12, 36},
        {972 + 16, 0}, {972 + 20, 4}, {972 + 24, 44}, {972 + 28, 8}, {972 + 32, 12},
    };
    for (const auto &w : words) {
        SCOPED_TRACE(testing::Message() << "real time " << w.offset);
        EXPECT_EQ(WordAt(&rt, w.offset), WordAt(&ni, w.ni));
    }
    tagMEDIA_CHAN_INFO info;
    memset(&info, 0, sizeof(info));
    ASSERT_EQ(MEDIA_GetChannelInfo(id, &info), 0);
    EXPECT_EQ(WordAt(&info, 16), 1u);
    ASSERT_EQ(MEDIA_SetNotifyCallback(nullptr, nullptr), 0);

    ASSERT_EQ(MEDIA_StopChannel(id, MEDIA_CHANNEL_AUDIO, MEDIA_DIR_BOTH), 0);
    // The statistic's fields as the Python struct module reads them, against the event's words
    // (read with the channel stopped: the microphone file bounds the call).
    const std::string fields = apitest::PyFields("_SessAudioStatistic", stat);
    const struct {
        const char *field;
        size_t ni;
    } named[] = {
        {"auiLink4to7[0]", 16}, {"auiLink4to7[1]", 20}, {"auiLink4to7[2]", 24},
        {"auiLink4to7[3]", 28}, {"uiPacketsLost", 44},  {"auiLink0to3[0]", 0},
        {"auiLink0to3[1]", 4},  {"auiLink0to3[2]", 8},  {"auiLink0to3[3]", 12},
        {"uiPacketsLost2", 44}, {"uiBytesSent", 128},   {"uiBytesRecv", 132},
        {"uiStat136", 136},     {"uiLink8", 32},        {"uiRecvRate", 36},
    };
    for (const auto &n : named) {
        EXPECT_TRUE(apitest::Has(fields, n.field + ("=" + std::to_string(WordAt(&ni, n.ni)))))
            << n.field << fields;
    }
    for (const char *field : {"uiZero=0", "uiReserved0=2880154539" /* 0xABABABAB: untouched */,
                              "acSendCodecName=G722", "bSrtp=1", "acRemoteIp=127.0.0.2"}) {
        EXPECT_TRUE(apitest::Has(fields, field)) << field << fields;
    }
    std::vector<uint8_t> payloads;
    for (const Arrival &a : peer->Arrivals()) {
        if (!a.bRtcp) {
            ASSERT_EQ(a.clear.size(), 12u + 160u) << "authenticated and unprotected";
            payloads.insert(payloads.end(), a.clear.begin() + 12, a.clear.end());
        }
    }
    ASSERT_FALSE(payloads.empty());
    Pcm mic;
    ASSERT_TRUE(audiopeer::ReadWav(mic_, &mic));
    std::vector<uint8_t> want = audiopeer::G722Encode(mic);
    ASSERT_GE(want.size(), payloads.size());
    want.resize(payloads.size());
    EXPECT_TRUE(payloads == want);

    CloseAndDelete(id);
    peer.reset();
    ASSERT_EQ(MEDIA_Uninit(), 0);  // writes the speaker file
    Pcm speaker;
    ASSERT_TRUE(audiopeer::ReadWav(speaker_, &speaker));
    audiopeer::ExpectSpeakerHoldsG722(speaker, sent, dir_.Path(), channel);
}

// A close of a running SRTP channel without a stop first: the engine never sends while its SRTP
// send side is off, and every RTP and RTCP packet that reached the far end authenticates.
TEST_F(ApiCallTest, ClosingARunningSrtpChannelSendsNothingInTheClear)
{
    uint32_t id = 0;
    ASSERT_EQ(MEDIA_CreateSession(&id), 0);
    const _MEDIA_NET_ADDR_S local = LocalAddr(id);
    ASSERT_NE(local.usRtpPort, 0);
    uint16_t peerPort = 0;
    std::unique_ptr<audiopeer::Peer> peer = sessioncall::FarEnd(local.usRtpPort, &peerPort);
    ASSERT_TRUE(peer);
    const audiopeer::SrtpSetup out = audiopeer::KeyOf(5, 10, 0);
    const _MEDIA_CRYPTO_PARAMS key = sessioncall::HostKey(out);
    ASSERT_EQ(MEDIA_SetCryptoInfo(id, MEDIA_CHANNEL_AUDIO, MEDIA_DIR_BOTH, 0, &key), 0);
    ASSERT_TRUE(peer->UnprotectRecv(out));
    const tagMEDIA_CHAN_PARAMS chan = sessioncall::SrtpG722To(peerPort);
    ASSERT_EQ(MEDIA_OpenChannel(id, &chan), 0);
    ASSERT_EQ(MEDIA_StartChannel(id, MEDIA_CHANNEL_AUDIO, MEDIA_DIR_BOTH), 0);
    const int32_t channel = Channel(id);
    ASSERT_TRUE(peer->WaitFor(3, false, 5000));

    std::atomic<bool> closed{false};
    std::atomic<bool> clearSending{false};
    std::thread watch([&] {
        while (!closed.load()) {
            const ZEV_SIM_CHANNEL_STATE st = sessioncall::ChannelState(channel);
            if (st.iSending != 0 && st.iSrtpSend == 0) {
                clearSending = true;
            }
            std::this_thread::yield();
        }
    });
    EXPECT_EQ(MEDIA_CloseChannel(id, MEDIA_CHANNEL_AUDIO, MEDIA_DIR_BOTH), 0);
    closed = true;
    watch.join();
    EXPECT_FALSE(clearSending.load()) << "the engine sent with its SRTP send side off";

    // A short datagram after the close: once it is in, so is everything the channel sent.
    ASSERT_NO_FATAL_FAILURE(MarkFarEnd(peerPort));
    const auto isMark = [](const Arrival &a) { return !a.bRtcp && a.data.size() == 4; };
    ASSERT_TRUE(nuvtest::Eventually([&] {
        const std::vector<Arrival> all = peer->Arrivals();
        return std::any_of(all.begin(), all.end(), isMark);
    }));
    size_t rtp = 0;
    for (const Arrival &a : peer->Arrivals()) {
        if (!isMark(a)) {
            EXPECT_FALSE(a.clear.empty()) << (a.bRtcp ? "RTCP" : "RTP") << " of " << a.data.size()
                                          << " bytes did not authenticate";
            rtp += a.bRtcp ? 0 : 1;
        }
    }
    EXPECT_GE(rtp, 3u);
    EXPECT_EQ(MEDIA_DeleteSession(id), 0);
}

// A channel whose remote address is its own local one: the microphone loops into the speaker
// as spandsp codes and decodes it, after the buffer's delay.
TEST_F(ApiCallTest, AChannelToItsOwnAddressLoopsTheMicrophone)
{
    uint32_t id = 0;
    ASSERT_EQ(MEDIA_CreateSession(&id), 0);
    const _MEDIA_NET_ADDR_S local = LocalAddr(id);
    ASSERT_NE(local.usRtpPort, 0);
    tagMEDIA_CHAN_PARAMS chan = sessioncall::SrtpG722To(local.usRtpPort);
    chan.bSrtp = 0;
    chan.stAudio.stRemoteAddr = local;
    ASSERT_EQ(MEDIA_OpenChannel(id, &chan), 0);
    ASSERT_EQ(MEDIA_StartChannel(id, MEDIA_CHANNEL_AUDIO, MEDIA_DIR_BOTH), 0);
    const int32_t channel = Channel(id);
    ASSERT_TRUE(nuvtest::Eventually(
        [&] { return sessioncall::Stats(channel).uiPacketsReceived >= 60; }, 5000));
    ASSERT_EQ(MEDIA_StopChannel(id, MEDIA_CHANNEL_AUDIO, MEDIA_DIR_BOTH), 0);
    CloseAndDelete(id);
    ASSERT_EQ(MEDIA_Uninit(), 0);

    Pcm speaker;
    ASSERT_TRUE(audiopeer::ReadWav(speaker_, &speaker));
    audiopeer::ExpectSpeakerHoldsMicG722(speaker, mic_, dir_.Path(), channel);
}

// A new session with its audio prepared, and a G.722 channel request without SRTP toward a
// port past the test's audio range (nothing answers there).
void PlainG722Call(const _AudioConfig &range, uint32_t *pId, tagMEDIA_CHAN_PARAMS *pChan)
{
    ASSERT_EQ(MEDIA_CreateSession(pId), 0);
    ASSERT_NE(LocalAddr(*pId).usRtpPort, 0);
    *pChan = sessioncall::SrtpG722To(
        transport_test::FreeEvenBlock(static_cast<uint16_t>(range.usEndPort + 1), 2));
    pChan->bSrtp = 0;
}

// The channel calls are posted: they answer 0 once their work is on the audio thread, and what
// the engine makes of it comes later as notifications. A G.722 channel's sides each give 19 at
// the start, and no 115 or 18; a channel whose codecs the engine then fails to set (a failure
// armed for each side's codec call) answers 0 to the open and the start all the same, and the
// failure comes as 115 (an engine call failed, audio) and 18 for each side that did not start.
// (The G.722 channel's stop first hands over the audio service's record of failed calls, so
// that the next failure raises 115 afresh.) A codec the engine does not code is refused at the
// open instead (CodecTableTest).
TEST_F(ApiCallTest, PostedChannelCallsAnswerAtOnceAndTheirOutcomeComesAsNotifications)
{
    notifytest::Host host;
    ASSERT_EQ(MEDIA_SetNotifyCallback(&notifytest::Host::Callback, &host), 0);
    const struct {
        const char *what;
        uint32_t type, pt, rate;
        bool refused;
    } rows[] = {
        {"G.722", AUDIO_PROTOCOL_G722, 9, 16, false},
        {"G.722, its codecs failing in the engine", AUDIO_PROTOCOL_G722, 9, 16, true},
    };
    // Byte 8 the medium (1 audio), byte 9 the side (1 sending, 2 receiving).
    auto sides = [&](uint32_t type) {
        std::set<std::pair<uint8_t, uint8_t>> out;
        for (const notifytest::Received &r : host.OfType(type)) {
            out.insert({r.record.aucPayload[0], r.record.aucPayload[1]});
        }
        return out;
    };
    const std::set<std::pair<uint8_t, uint8_t>> both = {{1, 1}, {1, 2}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        host.Clear();
        uint32_t id = 0;
        tagMEDIA_CHAN_PARAMS chan;
        ASSERT_NO_FATAL_FAILURE(PlainG722Call(range_, &id, &chan));
        chan.stAudio.enProtocolType = row.type;
        chan.stAudio.ulPayloadType = row.pt;
        chan.stAudio.ulSampleRate = row.rate;
        if (row.refused) {
            ASSERT_EQ(ZevAudioSim_FailNext("ZEV_SetSendCodec", ZEV_ERR_CODEC), 0);
            ASSERT_EQ(ZevAudioSim_FailNext("ZEV_SetRecvPayloadType", ZEV_ERR_CODEC), 0);
        }
        EXPECT_EQ(MEDIA_OpenChannel(id, &chan), 0);
        EXPECT_EQ(MEDIA_StartChannel(id, MEDIA_CHANNEL_AUDIO, MEDIA_DIR_BOTH), 0);
        const uint32_t outcome = row.refused ? MEDIA_NTF_ERROR_INFO : MEDIA_NTF_CODEC_INFO;
        EXPECT_TRUE(host.WaitType(outcome, 2, nuvtest::kBoundMs));
        EXPECT_EQ(sides(outcome), both);
        EXPECT_EQ(MEDIA_StopChannel(id, MEDIA_CHANNEL_AUDIO, MEDIA_DIR_BOTH), 0);
        const std::vector<notifytest::Received> failed =
            host.OfType(MEDIA_NTF_HAS_ZEV_INTERFACE_ERR);
        if (row.refused) {
            ASSERT_EQ(failed.size(), 1u);
            EXPECT_EQ(WordAt(&failed[0].record, 8), 0u) << "audio";
        } else {
            EXPECT_TRUE(failed.empty());
            EXPECT_TRUE(host.OfType(MEDIA_NTF_ERROR_INFO).empty());
        }
        CloseAndDelete(id);
    }
    ASSERT_EQ(MEDIA_SetNotifyCallback(nullptr, nullptr), 0);
}

// A second open of a running channel whose codecs the engine refuses: no start follows it, so
// the refusal comes with the open itself, as 18 for each side of the session that does not run
// as the open asked.
TEST_F(ApiCallTest, ACodecTheEngineRefusesAtASecondOpenComesAsNotifications)
{
    notifytest::Host host;
    ASSERT_EQ(MEDIA_SetNotifyCallback(&notifytest::Host::Callback, &host), 0);
    uint32_t id = 0;
    tagMEDIA_CHAN_PARAMS chan;
    ASSERT_NO_FATAL_FAILURE(PlainG722Call(range_, &id, &chan));
    ASSERT_EQ(MEDIA_OpenChannel(id, &chan), 0);
    ASSERT_EQ(MEDIA_StartChannel(id, MEDIA_CHANNEL_AUDIO, MEDIA_DIR_BOTH), 0);
    ASSERT_TRUE(host.WaitType(MEDIA_NTF_CODEC_INFO, 2, nuvtest::kBoundMs));
    EXPECT_TRUE(host.OfType(MEDIA_NTF_ERROR_INFO).empty());
    ASSERT_EQ(ZevAudioSim_FailNext("ZEV_SetSendCodec", ZEV_ERR_CODEC), 0);
    ASSERT_EQ(ZevAudioSim_FailNext("ZEV_SetRecvPayloadType", ZEV_ERR_CODEC), 0);
    EXPECT_EQ(MEDIA_OpenChannel(id, &chan), 0);
    EXPECT_TRUE(host.WaitType(MEDIA_NTF_ERROR_INFO, 2, nuvtest::kBoundMs));
    std::set<std::pair<uint8_t, uint8_t>> sides;
    for (const notifytest::Received &r : host.OfType(MEDIA_NTF_ERROR_INFO)) {
        EXPECT_EQ(WordAt(&r.record, 4), id);
        sides.insert({r.record.aucPayload[0], r.record.aucPayload[1]});
    }
    EXPECT_EQ(sides, (std::set<std::pair<uint8_t, uint8_t>>{{1, 1}, {1, 2}}));
    CloseAndDelete(id);
    ASSERT_EQ(MEDIA_SetNotifyCallback(nullptr, nullptr), 0);
}

// The firewall mode reaches both services' tunnel starts, which only log: the media sockets made
// afterwards stay plain, and the tunnel library sees none of them.
TEST_F(ApiCallTest, FirewallModesLeaveTheSocketsPlain)
{
    char journal[4096] = "";
    (void)nsocket_take_journal(journal, sizeof(journal));
    const uint32_t modes[2] = {1, 2};
    ASSERT_EQ(MEDIA_SetFireWallMode(modes), 0);
    uint32_t id = 0;
    ASSERT_EQ(MEDIA_CreateSession(&id), 0);
    const _MEDIA_NET_ADDR_S local = LocalAddr(id);
    ASSERT_NE(local.usRtpPort, 0);
    EXPECT_TRUE(SocketListed(local.usRtpPort));
    EXPECT_EQ(nsocket_take_journal(journal, sizeof(journal)), 0) << journal;
    EXPECT_EQ(MEDIA_DeleteSession(id), 0);
    const uint32_t plain[2] = {0, 0};
    EXPECT_EQ(MEDIA_SetFireWallMode(plain), 0);
}

uint64_t SpeakerSamples()
{
    ZEV_SIM_ENGINE_STATE s;
    memset(&s, 0, sizeof(s));
    EXPECT_EQ(ZevAudioSim_GetEngineState(&s), 0);
    return s.ulSpeakerSamples;
}

// Two senders of G.722 tones to the audio port, both added: the speaker plays the selected one.
TEST_F(ApiCallTest, MulticastPlaysTheSelectedSender)
{
    uint32_t id = 0;
    ASSERT_EQ(MEDIA_CreateSession(&id), 0);
    const _MEDIA_NET_ADDR_S local = LocalAddr(id);  // the socket the groups arrive on
    ASSERT_NE(local.usRtpPort, 0);
    const tagMEDIA_MUTICAST_CODEC codec = {"G722", 9, {0, 0}, 16000};
    ASSERT_EQ(MEDIA_OpenMutiCastChannel(&codec), 0);
    ASSERT_EQ(MEDIA_SetMutiCastCodec(&codec), 0);
    struct Sender {
        const char *ip;
        double hz;
        uint16_t port;
        std::unique_ptr<audiopeer::Peer> peer;
        _MEDIA_NET_ADDR_S addr;
    } senders[2] = {{"127.0.0.2", 1000, 0, nullptr, {}}, {"127.0.0.3", 2000, 0, nullptr, {}}};
    for (size_t k = 0; k < 2; ++k) {
        Sender &s = senders[k];
        // The first even port past the audio range's start that no other process holds.
        for (uint16_t step = 0; step < 200 && (s.peer == nullptr || !s.peer->Ok()); ++step) {
            s.port = static_cast<uint16_t>(local.usRtpPort + 10 + 2 * k + 4 * step);
            s.peer.reset(new audiopeer::Peer(s.ip, s.port));
        }
        ASSERT_TRUE(s.peer->Ok());
        s.peer->Target("127.0.0.1", local.usRtpPort);
        memset(&s.addr, 0, sizeof(s.addr));
        s.addr.enAddrType = 2;
        strcpy(s.addr.unAddrIP.addrIpV4, s.ip);
        s.addr.usRtpPort = s.port;
        ASSERT_EQ(MEDIA_AddMutiCast(&s.addr), 0);
    }
    std::vector<std::thread> sending;
    for (Sender &s : senders) {
        audiopeer::Peer *peer = s.peer.get();
        const Pcm tone = audiopeer::Sine(s.hz, 1800);
        sending.emplace_back([peer, tone] { (void)peer->SendG722(tone, 9, 0xA); });
    }
    EXPECT_TRUE(
        nuvtest::Eventually([&] { return MEDIA_SelectMutiCast(&senders[1].addr, 1) == 0; }));
    const uint64_t at = SpeakerSamples();
    EXPECT_TRUE(nuvtest::Eventually([&] { return SpeakerSamples() >= at + 16000; }, 5000));
    for (std::thread &t : sending) {
        t.join();
    }
    EXPECT_EQ(MEDIA_CloseMutiCastChannel(), 0);
    EXPECT_EQ(MEDIA_DeleteSession(id), 0);
    ASSERT_EQ(MEDIA_Uninit(), 0);  // writes the speaker file
    EXPECT_NEAR(soxstats::RoughFrequency(speaker_, 8000, at + 4000), 2000, 100);
}

// The audio service's link calls connect and disconnect, and have no log or address to give.
TEST_F(ApiCallTest, ThinClientLinkCalls)
{
    char param[] = "tc";
    int reason = -1;
    EXPECT_EQ(MEDIA_ConnectTC(param, &reason), 0);
    EXPECT_EQ(MEDIA_DisconnectTC(), 0);
    EXPECT_EQ(MEDIA_GetTCLog(), 1);
    _MEDIA_NET_ADDR_S addr;
    memset(&addr, 0x5A, sizeof(addr));
    EXPECT_EQ(MEDIA_GetTCIpAddr(&addr), 1);
    EXPECT_EQ(addr.enAddrType, 0x5A5A5A5Au);
}

// The call's video half with both services loaded: the layer's video range, the camera and the
// local window set by MEDIA_SetVideoCaps, an H.264 640x360 stream to the video service tests'
// peer program at 127.0.0.2 and its watch of the first up stream.
class ApiVideoCallTest : public ApiVideoTest {
protected:
    // The video service's statistics thread raises events until the stop in TearDown: the
    // host they reach lives as long as the fixture.
    notifytest::Host host_;
};

// The peer shows the up stream it asked for, whole and in order; the video statistics read
// through the layer name the stream's codec, far address and frame size.
TEST_F(ApiVideoCallTest, CameraStreamToThePeerWithMediaCallsOnly)
{
    _VideoCaps ports;
    memset(&ports, 0, sizeof(ports));
    ports.uiParamMask = 0x2;
    ports.stVideoTrans.uiParamMask = 0x1;
    ports.stVideoTrans.usStartPort =
        transport_test::FreeEvenBlock(static_cast<uint16_t>(28000 + getpid() % 600 * 20), 20);
    ports.stVideoTrans.usEndPort = static_cast<uint16_t>(ports.stVideoTrans.usStartPort + 19);
    ASSERT_EQ(MEDIA_SetVideoCaps(&ports), 0);
    uint32_t id = 0;
    ASSERT_EQ(MEDIA_CreateSession(&id), 0);
    const _MEDIA_NET_ADDR_S local = LocalAddr(id, MEDIA_CHANNEL_VIDEO);
    ASSERT_NE(local.usRtpPort, 0);
    EXPECT_GE(local.usRtpPort, ports.stVideoTrans.usStartPort);
    EXPECT_LE(local.usRtcpPort, ports.stVideoTrans.usEndPort);
    EXPECT_TRUE(SocketListed(local.usRtpPort));

    window_ = ZevVideoSim_CreateWindow(640, 360);
    _VideoCaps camera;
    memset(&camera, 0, sizeof(camera));
    camera.uiSessionId = id;
    camera.uiParamMask = 0x1;
    camera.stVideoDevice.uiParamMask = 0x1 | 0x10;
    camera.stVideoDevice.iCaptureIdx = 0;
    camera.stVideoDevice.stLocalRender.uiParamMask = 0x1;
    camera.stVideoDevice.stLocalRender.pRender = window_;
    ASSERT_EQ(MEDIA_SetVideoCaps(&camera), 0);

    // The video service raises its real-time records while the host has a callback.
    ASSERT_EQ(MEDIA_SetNotifyCallback(&notifytest::Host::Callback, &host_), 0);
    svtest::Peer peer(local.usRtpPort);
    const std::vector<long> peerPort = peer.Answer("PORT");
    ASSERT_EQ(peerPort.size(), 1u);
    ASSERT_EQ(peer.Line(), "READY");
    static_assert(svtest::kTestUp == kFirstSsrc, "the peer watches the stream's first SSRC");
    ASSERT_NO_FATAL_FAILURE(OpenSvcStreamTo(id, "127.0.0.2", static_cast<uint16_t>(peerPort[0])));
    const std::vector<long> first = peer.WindowFilled(3);
    ASSERT_EQ(first.size(), 2u);
    const std::vector<long> later = peer.WindowFilled(static_cast<unsigned>(first[0]) + 3);
    ASSERT_EQ(later.size(), 2u);
    EXPECT_GT(later[1], first[1]) << "frame numbers rise";

    // The video service's one-second real-time record, read back through the layer: the slot
    // of the up stream the peer shows carries the stream's codec, size and profile.
    _SessVideoStatistic stat;
    const _SessVideoStatisticEntry *sending = nullptr;
    ASSERT_TRUE(nuvtest::Eventually(
        [&] {
            memset(&stat, 0, sizeof(stat));
            EXPECT_EQ(MEDIA_GetSessSvcVideoStatistic(id, &stat), 0);
            for (const _SessVideoStatisticEntry &e : stat.astSvc) {
                if (e.uiSendFrameRate != 0) {
                    sending = &e;
                }
            }
            return sending != nullptr;
        },
        5000));
    EXPECT_STREQ(sending->acEncCodecName, "H264");
    EXPECT_STREQ(sending->acSendFrameSize, "640*360");
    EXPECT_EQ(sending->uiSendWidth, 640u);
    EXPECT_EQ(sending->uiSendHeight, 360u);
    EXPECT_STREQ(sending->acSendProfile, "BP");
    EXPECT_GT(sending->uiSendBitRate, 0u);
    EXPECT_EQ(sending->bEncrypted, 0u);
    EXPECT_STREQ(stat.acRemoteIp, "127.0.0.2");

    ASSERT_NO_FATAL_FAILURE(peer.Quit());
    EXPECT_EQ(MEDIA_CloseStream(id, MEDIA_CHANNEL_VIDEO), 0);
    EXPECT_EQ(MEDIA_DeleteSession(id), 0);
}

}  // namespace apicall
