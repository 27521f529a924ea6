// Audio control over the build's audio service and the engine stand-in: a preview channel
// carried through CAudio on the audio thread while other threads post settings and close
// channels of their own, and one call to the far end of the audio service tests (SRTP on and
// off, a telephone event, the jitter buffer, volumes, counters and the engine channel).
#include <atomic>
#include <cmath>
#include <thread>

#include "MediaAudioParams.h"
#include "MediaSharedParams.h"
#include "call_leg.h"
#include "g722_loopback_params.h"
#include "service_fixture.h"
#include "socket_util.h"
#include "zev_audio_sim.h"

namespace {

using audiopeer::Arrival;
using audiopeer::Pcm;
using audiopeer::Peer;
using mediatest::kErr;
using svctest::TaskCount;

constexpr uint32_t kBoth = 0x30003;
constexpr uint32_t kSend = 0x30000;
constexpr uint32_t kSsrc = 0x5A5A1234;
constexpr uint32_t kPeerSsrc = 0x77;

_ZEV_CHANNEL_STATISTICS_STRU Stats(int32_t channel)
{
    _ZEV_CHANNEL_STATISTICS_STRU s;
    memset(&s, 0, sizeof(s));
    EXPECT_EQ(ZEV_GetChannelStatistics(channel, &s), 0);
    return s;
}

ZEV_SIM_CHANNEL_STATE ChannelState(int32_t channel)
{
    ZEV_SIM_CHANNEL_STATE s;
    memset(&s, 0, sizeof(s));
    EXPECT_EQ(ZevAudioSim_GetChannelState(channel, &s), 0);
    return s;
}

// The service with audio over the build's libraries, the microphone and speaker WAV files of
// the engine stand-in, and a channel's parameters on 127.0.0.1 with the ports it reserved.
class AudioCallTest : public svctest::ServiceTest {
protected:
    void SetUp() override
    {
        ServiceTest::SetUp();
        tasks_ = TaskCount();
        mic_ = dir_ / "mic.wav";
        speaker_ = dir_ / "speaker.wav";
        audiopeer::WriteWav(mic_, audiopeer::Tones(2000), 16000);
        audiopeer::UseStandInFiles(mic_, speaker_, dir_.Path());
        ASSERT_EQ(Start(svctest::MakeInit(1, 0)), 0u);
        ASSERT_NE(pfnMMAInit, nullptr);
        audio_ = svctest::Service()->GetAudioPtr();
        mediatest::SetG722Loopback(&params_);
        ASSERT_EQ(audio_->PreOpen(&params_), 0);
        ASSERT_EQ(audio_->OpenAudioHandle(&handle_), 0);
    }
    void TearDown() override
    {
        if (handle_ != nullptr) {
            (void)audio_->Close(&handle_, kBoth);
            (void)audio_->CloseAudioHandle(&handle_);
        }
        ServiceTest::TearDown();
        audiopeer::ForgetStandInFiles();
    }
    // The engine channel, once the posted open has made it (the query runs beside the audio
    // thread).
    int32_t Channel()
    {
        uint32_t channel = 0;
        EXPECT_TRUE(nuvtest::Eventually([&] {
            return audio_->GetChannel(handle_, &channel) == 0 && static_cast<int32_t>(channel) >= 0;
        }));
        return static_cast<int32_t>(channel);
    }
    // Closes the channel, gives its handle and sockets back and stops the service, which
    // writes the speaker file; every thread the test started is gone.
    void EndCall()
    {
        EXPECT_EQ(audio_->Stop(handle_, kBoth), 0);
        EXPECT_EQ(audio_->Close(&handle_, kBoth), 0);
        EXPECT_EQ(audio_->CloseAudioHandle(&handle_), 0);
        EXPECT_EQ(audio_->PostClose(), 0);
        EXPECT_EQ(Stop(), 0u);
        EXPECT_TRUE(nuvtest::Eventually([this] { return TaskCount() == tasks_; }))
            << TaskCount() << " tasks, " << tasks_ << " before";
    }

    nuvtest::ScratchDir dir_;
    std::string mic_, speaker_;
    size_t tasks_ = 0;
    CAudio *audio_ = nullptr;
    CMediaAudioParams params_;
    void *handle_ = nullptr;
};

// The channel sends to its own address: the speaker plays the microphone as spandsp codes and
// decodes it. Meanwhile four threads post settings to it and close channels of their own.
TEST_F(AudioCallTest, APreviewChannelPlaysTheMicrophoneBack)
{
    params_.m_Trans.m_RemoteAddr = params_.m_Trans.m_LocalAddr;
    ASSERT_EQ(audio_->Open(&handle_, &params_, kBoth), 0);
    tagMEDIA_S_UP_AUDIO_STREAM_INFO info = {1, kSsrc};
    ASSERT_EQ(audio_->Start(handle_, kBoth, &info), 0);
    int32_t channel = Channel();

    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([this, &failures] {
            CMediaAudioVolume unchanged;
            for (int i = 0; i < 10; ++i) {
                failures += audio_->SetFec(handle_, 0) != 0;
                failures += audio_->MutePacket(handle_, 0) != 0;
                failures += audio_->SetMixingAudio(handle_, 0) != 0;
                failures += audio_->ModifyVolume(handle_, &unchanged) != 0;
            }
            void *own = nullptr;
            failures += audio_->OpenAudioHandle(&own) != 0;
            failures += audio_->Close(&own, kBoth) != 0;
            failures += audio_->CloseAudioHandle(&own) != 0;
        });
    }
    for (std::thread &t : threads) {
        t.join();
    }
    EXPECT_EQ(failures.load(), 0);
    ASSERT_TRUE(nuvtest::Eventually([&] { return Stats(channel).uiPacketsReceived >= 60; }, 5000));
    EndCall();

    Pcm speaker;
    ASSERT_TRUE(audiopeer::ReadWav(speaker_, &speaker));
    audiopeer::ExpectSpeakerHoldsMicG722(speaker, mic_, dir_.Path(), channel);
}

// A call to the far end at 127.0.0.2, which sends G.722 (spandsp) and reads what arrives with
// libsrtp2 and tshark.
TEST_F(AudioCallTest, ACallToTheFarEnd)
{
    const uint16_t port = params_.m_Trans.m_LocalAddr.m_usRtpPort;
    std::unique_ptr<Peer> peer;
    uint16_t peerPort = 0;
    for (uint16_t p = static_cast<uint16_t>(port + 2); p < port + 42 && !peer; p += 2) {
        peer.reset(new Peer("127.0.0.2", p));
        peerPort = p;
        if (!peer->Ok()) {
            peer.reset();
        }
    }
    ASSERT_TRUE(peer);
    peer->Target("127.0.0.1", port);
    params_.m_Trans.m_RemoteAddr.m_strIp = "127.0.0.2";
    params_.m_Trans.m_RemoteAddr.m_usRtpPort = peerPort;
    params_.m_Trans.m_RemoteAddr.m_usRtcpPort = static_cast<uint16_t>(peerPort + 1);
    params_.m_Encoder.m_ui2833Pt = 101;

    // Taken by the channels opened afterwards: maximum, minimum, peak.
    const tagMEDIA_S_JITBUF_PARAMS jitter = {200, 40, 100};
    EXPECT_EQ(audio_->SetJitBuf_Params(&jitter), 0);
    ASSERT_EQ(audio_->Open(&handle_, &params_, kBoth), 0);
    audiopeer::SrtpSetup out = audiopeer::KeyOf(3, 10, 0);
    audiopeer::SrtpSetup in = audiopeer::KeyOf(91, 10, 0);
    tagMMASRTPPARAMS send = audiopeer::SrtpParams(out);
    tagMMASRTPPARAMS recv = audiopeer::SrtpParams(in);
    ASSERT_EQ(audio_->SetSrtpSend(handle_, &send), 0);
    ASSERT_EQ(audio_->SetSrtpRecv(handle_, &recv), 0);
    tagMEDIA_S_UP_AUDIO_STREAM_INFO info = {1, kSsrc};
    ASSERT_EQ(audio_->Start(handle_, kBoth, &info), 0);
    int32_t channel = Channel();
    ASSERT_TRUE(nuvtest::Eventually([&] { return ChannelState(channel).iListening != 0; }));
    ZEV_SIM_CHANNEL_STATE state = ChannelState(channel);
    EXPECT_EQ(state.stJitter.uiMinJitterBuf, 40u);
    EXPECT_EQ(state.stJitter.uiMaxJitterBuf, 200u);
    EXPECT_EQ(state.iSrtpSend, 1);
    EXPECT_EQ(state.iSrtpRecv, 1);

    // Protected both ways: the peer unprotects ours, and its packets reach the engine. (The
    // peer sets its sessions up once the engine's are: libsrtp2 is not to be set up on two
    // threads at once.)
    ASSERT_TRUE(peer->UnprotectRecv(out));
    ASSERT_TRUE(peer->ProtectSend(in, kPeerSsrc));
    peer->Clear();
    size_t sent = peer->SendG722(audiopeer::Tones(400), 9, kPeerSsrc).size();
    ASSERT_TRUE(peer->WaitFor(10, false, 3000));
    ASSERT_TRUE(nuvtest::Eventually([&] { return Stats(channel).uiPacketsReceived >= sent; }));
    std::vector<Arrival> arrived = peer->Arrivals();
    size_t protectedRtp = 0;
    for (const Arrival &a : arrived) {
        if (!a.bRtcp) {
            EXPECT_EQ(a.clear.size(), 12u + 160u);
            EXPECT_EQ(a.data.size(), 12u + 160u + 10u);  // the authentication tag
            ++protectedRtp;
        }
    }
    EXPECT_GE(protectedRtp, 10u);
    unsigned long received = 0;
    EXPECT_EQ(audio_->GetRecvRtpNum(handle_, &received), 0);
    EXPECT_EQ(received, sent);

    // Clear RTP again on the sending side.
    peer->Clear();
    ASSERT_EQ(audio_->SetRtpSend(handle_), 0);
    ASSERT_TRUE(nuvtest::Eventually([&] {
        std::vector<Arrival> now = peer->Arrivals();
        return !now.empty() && now.back().data.size() == 12u + 160u && now.back().data[0] == 0x80;
    }));

    // Digit 5 as an RFC 4733 event: tshark reads it and its end.
    peer->Clear();
    ASSERT_EQ(audio_->ReDial(handle_, 5, 1), 0);
    std::vector<std::vector<uint8_t>> events;
    ASSERT_TRUE(nuvtest::Eventually([&] {
        events.clear();
        for (const Arrival &a : peer->Arrivals()) {
            if (!a.bRtcp && a.data.size() > 12 && (a.data[1] & 0x7F) == 101) {
                events.push_back(a.data);
            }
        }
        return events.size() >= 7;
    }));
    std::vector<std::string> lines = audiotest::Tshark(
        dir_, events, port, peerPort, "udp.port==" + std::to_string(peerPort) + ",rtp",
        "-e rtpevent.event_id -e rtpevent.end_of_event -o "
        "rtpevent.event_payload_type_value:101");
    ASSERT_EQ(lines.size(), events.size());
    EXPECT_EQ(lines.front(), "5\t0");
    EXPECT_EQ(lines.back(), "5\t1");

    // Channel gains through the audio thread; the device-wide microphone mute at once.
    CMediaAudioVolume volume;
    volume.m_uiVolumeMask = MMA_VOLUME_MASK_MIC_GAIN | MMA_VOLUME_MASK_SPK_GAIN;
    volume.m_usInGain = 5;
    volume.m_usOutGain = 20;
    ASSERT_EQ(audio_->ModifyVolume(handle_, &volume), 0);
    ASSERT_TRUE(nuvtest::Eventually([&] {
        ZEV_SIM_CHANNEL_STATE s = ChannelState(channel);
        return s.fInputScale == 0.5f && s.fOutputScale == 2.0f;
    }));
    CMediaAudioVolume mute;
    mute.m_MuteOption.m_uiDvi = 1;
    mute.m_MuteOption.m_uiMuteParam = 1;  // the microphone
    EXPECT_EQ(audio_->ModifyVolume(nullptr, &mute), 0);
    ZEV_SIM_ENGINE_STATE engine;
    ASSERT_EQ(ZevAudioSim_GetEngineState(&engine), 0);
    EXPECT_EQ(engine.fMicScale, 0.0f);

    // The engine channel of a handle; a handle the service does not know has none.
    int32_t known = -1;
    for (int32_t c = 0; c < 64 && known < 0; ++c) {
        ZEV_SIM_CHANNEL_STATE s;
        if (ZevAudioSim_GetChannelState(c, &s) == 0 && s.iExists != 0) {
            known = c;
        }
    }
    EXPECT_EQ(channel, known);
    mediatest::LogCapture log;
    int stranger = 0;
    uint32_t none = 99;
    EXPECT_EQ(audio_->GetChannel(&stranger, &none), -1);
    EXPECT_TRUE(log.Once("msg return fail", kErr));
    peer.reset();
    EndCall();
}

}  // namespace
