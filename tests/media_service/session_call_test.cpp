// A session's audio over the build's audio service and engine stand-in, with the stand-in's
// microphone, speaker and tap log in files: the audio preview playing the microphone back, and
// an SRTP call to the far end of the audio service tests (spandsp's G.722, libsrtp2) through
// the channel requests, with a wrong key and a change of keys.
#include <string>
#include <vector>

#include "MediaSessionManager.h"
#include "g722_loopback_params.h"
#include "nuv_test_files.h"
#include "service_fixture.h"
#include "session_audio_call.h"

namespace {

using audiopeer::Arrival;
using audiopeer::Pcm;

using sessioncall::ChannelState;
using sessioncall::HostKey;
using sessioncall::Stats;

class SessionCallTest : public svctest::ServiceTest {
protected:
    void SetUp() override
    {
        ServiceTest::SetUp();
        mic_ = dir_ / "mic.wav";
        speaker_ = dir_ / "speaker.wav";
        audiopeer::WriteWav(mic_, audiopeer::Tones(2000), 16000);
        audiopeer::UseStandInFiles(mic_, speaker_, dir_.Path());
        ASSERT_EQ(Start(svctest::MakeInit(1, 0)), 0u);
        ASSERT_NE(pfnMMAInit, nullptr);
        session_ = svctest::Service()->GetSessionManager()->CreatSession(&s_);
        mediatest::SetG722Loopback(s_->GetAudioParamsPtr());
        port_ = sessioncall::PreOpenAudio(s_);
        ASSERT_NE(port_, 0);
    }
    void TearDown() override
    {
        EndSession();
        ServiceTest::TearDown();
        audiopeer::ForgetStandInFiles();
    }
    void EndSession()
    {
        if (session_ != 0) {
            svctest::Service()->GetSessionManager()->DeleteSession(session_);
            session_ = 0;
        }
    }
    // The session's engine channel once the posted open has made it.
    int32_t Channel()
    {
        uint32_t channel = 0;
        EXPECT_TRUE(nuvtest::Eventually([&] {
            return svctest::Service()->GetAudioPtr()->GetChannel(s_->GetAudioHandle(), &channel) ==
                       0 &&
                   static_cast<int32_t>(channel) >= 0;
        }));
        return static_cast<int32_t>(channel);
    }
    // Ends the session and stops the service, which writes the speaker file and the tap logs.
    Pcm Speaker()
    {
        EndSession();
        EXPECT_EQ(Stop(), 0u);
        Pcm speaker;
        EXPECT_TRUE(audiopeer::ReadWav(speaker_, &speaker));
        return speaker;
    }

    nuvtest::ScratchDir dir_;
    std::string mic_, speaker_;
    uint32_t session_ = 0;
    CMediaSession *s_ = nullptr;
    uint16_t port_ = 0;
};

// Preview type 1: the open loops the channel back to its own address for the open only (state
// 2, then 3), the stored remote stays as it was, and the close ends the preview (state 0). The
// speaker plays the microphone as spandsp codes and decodes it, after the buffer's delay.
TEST_F(SessionCallTest, AudioPreviewPlaysTheMicrophoneBack)
{
    CMediaTransAddr &remote = s_->GetAudioParamsPtr()->m_Trans.m_RemoteAddr;
    remote.m_strIp = "127.0.0.2";
    remote.m_usRtpPort = 40000;
    s_->m_uiPreviewType = 1;
    s_->m_uiAudioPreviewState = 2;
    s_->SetAudioTransOption(MEDIA_DIR_BOTH);
    ASSERT_EQ(s_->OpenAudio(0x30003), 0);
    EXPECT_EQ(s_->m_uiAudioPreviewState, 3u);
    EXPECT_EQ(remote.m_strIp, "127.0.0.2");
    EXPECT_EQ(remote.m_usRtpPort, 40000);
    ASSERT_EQ(s_->StartAudio(0x30003, nullptr), 0);
    const int32_t channel = Channel();
    ASSERT_TRUE(nuvtest::Eventually([&] { return Stats(channel).uiPacketsReceived >= 60; }, 5000));
    EXPECT_EQ(s_->StopAudio(0x30003), 0);
    EXPECT_EQ(s_->CloseAudio(0x30003), 0);
    EXPECT_EQ(s_->m_uiAudioPreviewState, 0u);

    const Pcm speaker = Speaker();
    audiopeer::ExpectSpeakerHoldsMicG722(speaker, mic_, dir_.Path(), channel);
}

// A call to the far end at 127.0.0.2, SRTP both ways: every packet of ours authenticates there
// and carries the microphone as spandsp codes it from its first sample; the far end's reach the
// speaker. Packets under a wrong key fail authentication (the tap log shows them). Both
// directions then given the receive key change only the send side: after a reopen the far end
// needs that key to read us.
TEST_F(SessionCallTest, SrtpCallWithAWrongKeyAndAChangeOfKeys)
{
    uint16_t peerPort = 0;
    std::unique_ptr<audiopeer::Peer> peer = sessioncall::FarEnd(port_, &peerPort);
    ASSERT_TRUE(peer);
    const audiopeer::SrtpSetup out = audiopeer::KeyOf(3, 10, 1);
    const audiopeer::SrtpSetup in = audiopeer::KeyOf(91, 10, 0);
    _MEDIA_CRYPTO_PARAMS sendKey = HostKey(out), recvKey = HostKey(in);
    ASSERT_EQ(s_->SetCryptoInfo(MEDIA_CHANNEL_AUDIO, MEDIA_DIR_SEND, 0, &sendKey), 0u);
    ASSERT_EQ(s_->SetCryptoInfo(MEDIA_CHANNEL_AUDIO, MEDIA_DIR_RECV, 0, &recvKey), 0u);
    const tagMEDIA_CHAN_PARAMS chan = sessioncall::SrtpG722To(peerPort);
    // The far end's sessions are set up before the engine's (libsrtp2 is not set up on two
    // threads at once), so that it reads our first packet.
    ASSERT_TRUE(peer->UnprotectRecv(out));
    ASSERT_TRUE(peer->ProtectSend(in, 0x77));
    ASSERT_EQ(s_->OpenAudioChannel(&chan), 0);
    ASSERT_EQ(s_->StartAudioChannel(MEDIA_DIR_BOTH), 0);
    const int32_t channel = Channel();
    ASSERT_TRUE(nuvtest::Eventually([&] {
        ZEV_SIM_CHANNEL_STATE st = ChannelState(channel);
        return st.iListening != 0 && st.iSrtpSend == 1 && st.iSrtpRecv == 1;
    }));
    const std::vector<std::vector<uint8_t>> sent = peer->SendG722(audiopeer::Tones(800), 9, 0x77);
    ASSERT_TRUE(
        nuvtest::Eventually([&] { return Stats(channel).uiPacketsReceived >= sent.size(); }, 5000));
    const _ZEV_CHANNEL_STATISTICS_STRU stats = Stats(channel);

    // A wrong key: refused, counted and logged, nothing played.
    ASSERT_TRUE(peer->ProtectSend(audiopeer::KeyOf(55, 10, 0), 0x77));
    (void)peer->SendG722(audiopeer::Tones(100), 9, 0x77);
    EXPECT_TRUE(nuvtest::Eventually([&] { return Stats(channel).uiSrtpAuthFailures >= 5; }));
    EXPECT_EQ(Stats(channel).uiPacketsReceived, stats.uiPacketsReceived);

    ASSERT_EQ(s_->StopAudioChannel(MEDIA_DIR_SEND), 0);
    std::vector<uint8_t> payloads;
    for (const Arrival &a : peer->Arrivals()) {
        if (!a.bRtcp) {
            ASSERT_EQ(a.clear.size(), 12u + 160u) << "authenticated and unprotected";
            payloads.insert(payloads.end(), a.clear.begin() + 12, a.clear.end());
        }
    }
    Pcm mic;
    ASSERT_TRUE(audiopeer::ReadWav(mic_, &mic));
    std::vector<uint8_t> want = audiopeer::G722Encode(mic);
    ASSERT_GE(want.size(), payloads.size());
    want.resize(payloads.size());
    EXPECT_TRUE(payloads == want)
        << "payloads differ from spandsp's coding of the microphone from "
        << "byte "
        << std::mismatch(payloads.begin(), payloads.end(), want.begin()).first - payloads.begin()
        << " of " << payloads.size();

    // The receive key for both directions: only the send side differs from what is stored.
    ASSERT_EQ(s_->SetCryptoInfo(MEDIA_CHANNEL_AUDIO, MEDIA_DIR_BOTH, 0, &recvKey), 0u);
    EXPECT_EQ(s_->IsMediaChanSrtpInfoChanged(MEDIA_CHANNEL_AUDIO, MEDIA_DIR_SEND), 1u);
    ASSERT_EQ(s_->CloseAudioChannel(MEDIA_DIR_BOTH), 0);
    ASSERT_TRUE(peer->UnprotectRecv(in));
    peer->Clear();
    ASSERT_EQ(s_->OpenAudioChannel(&chan), 0);
    ASSERT_EQ(s_->StartAudioChannel(MEDIA_DIR_BOTH), 0);
    ASSERT_TRUE(peer->WaitFor(5, false, 3000));
    for (const Arrival &a : peer->Arrivals()) {
        if (!a.bRtcp) {
            EXPECT_EQ(a.clear.size(), 12u + 160u) << "read with the new send key";
        }
    }
    ASSERT_EQ(s_->CloseAudioChannel(MEDIA_DIR_BOTH), 0);
    peer.reset();

    const Pcm speaker = Speaker();
    audiopeer::ExpectSpeakerHoldsG722(speaker, sent, dir_.Path(), channel);
    const std::string events =
        nuvtest::ReadFile(dir_ / ("ch" + std::to_string(channel) + "_events.jsonl"));
    EXPECT_NE(events.find("srtp_auth_failure"), std::string::npos);
}

}  // namespace
