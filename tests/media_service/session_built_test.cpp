// Sessions over the build's audio and video services and the engine stand-ins: engine channels
// found by session, codec names the audio service finds, pre-opened ports given back, and many
// sessions created and deleted.
#include <set>
#include <string>

#include "g722_loopback_params.h"
#include "session_audio_call.h"
#include "session_fixture.h"
#include "socket_util.h"
#include "transport_test_util.h"

namespace {

using sessiontest::SessionTest;

constexpr uint32_t kBoth = 0x30003;

using sessioncall::ChannelState;

class SessionBuiltTest : public SessionTest {
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        ASSERT_EQ(Start(svctest::MakeInit(1, 1)), 0u);
        ASSERT_NE(pfnMMAInit, nullptr);
        ASSERT_NE(pfnMMVInit, nullptr);
        audio_ = svctest::Service()->GetAudioPtr();
    }
    // A G.722 preview channel of the session (its own address as the remote), opened through
    // audio control with the session's parameters and handle; its engine channel. The audio
    // service keeps one pre-opened socket pair for the process, which every channel reads: a
    // second channel takes the first one's local address instead of pre-opening again.
    int32_t OpenChannel(CMediaSession *pSession, const CMediaSession *pPreOpened = nullptr)
    {
        CMediaAudioParams *params = pSession->GetAudioParamsPtr();
        mediatest::SetG722Loopback(params);
        if (pPreOpened != nullptr) {
            params->m_Trans.m_LocalAddr = pPreOpened->m_pAudioParams->m_Trans.m_LocalAddr;
        } else {
            EXPECT_EQ(audio_->PreOpen(params), 0);
        }
        void *handle = nullptr;
        EXPECT_EQ(audio_->OpenAudioHandle(&handle), 0);
        pSession->SetAudioHandle(handle);
        params->m_Trans.m_RemoteAddr = params->m_Trans.m_LocalAddr;
        EXPECT_EQ(audio_->Open(&handle, params, kBoth), 0);
        return Channel(handle);
    }
    // The engine channel once the posted open has made it.
    int32_t Channel(void *handle)
    {
        uint32_t channel = 0;
        EXPECT_TRUE(nuvtest::Eventually([&] {
            return audio_->GetChannel(handle, &channel) == 0 && static_cast<int32_t>(channel) >= 0;
        }));
        return static_cast<int32_t>(channel);
    }
    void CloseChannel(void *handle)
    {
        EXPECT_EQ(audio_->Close(&handle, kBoth), 0);
        EXPECT_EQ(audio_->CloseAudioHandle(&handle), 0);
    }

    CAudio *audio_ = nullptr;
};

// Two sessions with channels of their own: each engine channel leads to its session, and
// only while the channel is open. (A session is deleted only after its channel closed: its
// audio post-close closes the process's pre-opened socket pair, which an open channel's
// receive thread still reads.)
TEST_F(SessionBuiltTest, EngineChannelsLeadToTheirSessions)
{
    uint32_t id1 = 0, id2 = 0;
    CMediaSession *s1 = Create(&id1);
    CMediaSession *s2 = Create(&id2);
    Create();  // one without a channel
    const int32_t ch1 = OpenChannel(s1);
    const int32_t ch2 = OpenChannel(s2, s1);
    ASSERT_NE(ch1, ch2);
    EXPECT_EQ(ChannelState(ch1).iExists, 1);
    EXPECT_EQ(ChannelState(ch2).iExists, 1);
    EXPECT_EQ(Manager().GetSessionIdByAudioChannelId(static_cast<uint32_t>(ch1)), id1);
    EXPECT_EQ(Manager().GetSessionIdByAudioChannelId(static_cast<uint32_t>(ch2)), id2);
    const int32_t unused = std::max(ch1, ch2) + 1;
    EXPECT_EQ(ChannelState(unused).iExists, 0);
    EXPECT_EQ(Manager().GetSessionIdByAudioChannelId(static_cast<uint32_t>(unused)), 0u);

    CloseChannel(s1->GetAudioHandle());
    EXPECT_TRUE(nuvtest::Eventually([&] { return ChannelState(ch1).iExists == 0; }));
    EXPECT_EQ(Manager().GetSessionIdByAudioChannelId(static_cast<uint32_t>(ch1)), 0u)
        << "the closed handle answers no channel";
    s1->SetAudioHandle(nullptr);
    CloseChannel(s2->GetAudioHandle());
    s2->SetAudioHandle(nullptr);
    Manager().DeleteSession(id1);
}

// Each name the codec table gives for a codec the engine hosts is one the audio service finds
// by its exact-name lookup: the channel is made only when both coders' names are found.
TEST_F(SessionBuiltTest, CodecNamesOfTheTableAreTheAudioServicesOwn)
{
    struct Row {
        uint32_t type;
        uint32_t pt, rate;  // the host's values where the table has none
    } const rows[] = {
        {0, 0, 8},
        {1, 0, 8},
        {3, 0, 16},
        {8, 0, 8},
        {14, 111, 48},
        {10, 97, 8},
        {5, 98, 16},
#if defined(ZEV_ILBC_HAS_CODEC)
        {13, 102, 8},
#endif
    };
    uint32_t id = 0;
    CMediaSession *pSession = Create(&id);
    for (const Row &r : rows) {
        uint32_t pt = r.pt, rate = r.rate;
        std::string name;
        pSession->GetAudioCodecName_Pt_SampleRate(r.type, &pt, &rate, name);
        SCOPED_TRACE(name);
        CMediaAudioParams *params = pSession->GetAudioParamsPtr();
        mediatest::SetG722Loopback(params);
        for (CMediaAudioCodec *c : {&params->m_Encoder, &params->m_Decoder}) {
            c->m_strCodecName = name;
            c->m_uiPt = pt;
            c->m_uiSampleRate = rate;
            c->m_uiBitRate = 0;
        }
        const int32_t channel = OpenChannel(pSession);
        // The open goes on on the audio thread once the channel exists.
        EXPECT_TRUE(nuvtest::Eventually(
            [&] { return ChannelState(channel).stSendCodec.cCodecName[0] != '\0'; }));
        CloseChannel(pSession->GetAudioHandle());
        pSession->SetAudioHandle(nullptr);
        EXPECT_EQ(audio_->PostClose(), 0);
    }
}

// The ports a session's audio and video pre-opened are given back when it is deleted; a
// hundred sessions come and go without a thread or (LeakSanitizer) a byte left behind.
TEST_F(SessionBuiltTest, DeletedSessionsLeaveNoPortThreadOrMemory)
{
    uint32_t id = 0;
    CMediaSession *pSession = Create(&id);
    CMediaAudioParams *audio = pSession->GetAudioParamsPtr();
    mediatest::SetG722Loopback(audio);
    ASSERT_NE(sessioncall::PreOpenAudio(pSession), 0);
    CMediaVideoParams *video = pSession->GetVideoParamsPtr();
    CMediaTransAddr &local = video->m_Trans.m_LocalAddr;
    local.m_usPortRangeStart = transport_test::FreeEvenBlock(24000, 20);
    local.m_usPortRangeEnd = static_cast<uint16_t>(local.m_usPortRangeStart + 19);
    _MEDIA_NET_ADDR_S addr;
    memset(&addr, 0, sizeof(addr));
    addr.enAddrType = 2;
    strcpy(addr.unAddrIP.addrIpV4, "127.0.0.1");
    ASSERT_EQ(pSession->GetLocalAddr(MEDIA_CHANNEL_VIDEO, &addr), 0);
    const std::string audioPort =
        audiotest::At("127.0.0.1", audio->m_Trans.m_LocalAddr.m_usRtpPort);
    const std::string videoPort = audiotest::At("127.0.0.1", local.m_usRtpPort);
    std::set<std::string> sockets = audiotest::UdpSockets();
    EXPECT_EQ(sockets.count(audioPort), 1u);
    EXPECT_EQ(sockets.count(videoPort), 1u);
    Manager().DeleteSession(id);
    sockets = audiotest::UdpSockets();
    EXPECT_EQ(sockets.count(audioPort), 0u);
    EXPECT_EQ(sockets.count(videoPort), 0u);

    const size_t tasks = svctest::TaskCount();
    for (int i = 0; i < 100; ++i) {
        CMediaSessionRef ref = Manager().AcquireSessionById(Manager().CreatSession());
        const uint32_t created = ref->m_ulSessionId;
        ref.Reset();
        Manager().DeleteSession(created);
    }
    EXPECT_TRUE(Manager().m_mapSession.empty());
    EXPECT_TRUE(nuvtest::Eventually([&] { return svctest::TaskCount() == tasks; }))
        << svctest::TaskCount() << " tasks, " << tasks << " before";
}

// A session's own channel on the audio service: its local address pre-opened once, SRTP keys
// of both sides with an MKI on the send side, the open, and a start without an up-stream record
// that the service still takes (the session sends one stream); the close ends the engine
// channel.
TEST_F(SessionBuiltTest, SessionChannelWithSrtpOnTheAudioService)
{
    uint32_t id = 0;
    CMediaSession *s = Create(&id);
    CMediaAudioParams *params = s->GetAudioParamsPtr();
    mediatest::SetG722Loopback(params);
    _MEDIA_NET_ADDR_S addr;
    memset(&addr, 0, sizeof(addr));
    addr.enAddrType = 2;
    strcpy(addr.unAddrIP.addrIpV4, "127.0.0.1");
    ASSERT_EQ(s->GetLocalAddr(MEDIA_CHANNEL_AUDIO, &addr), 0);
    const std::string bound = audiotest::At("127.0.0.1", addr.usRtpPort);
    ASSERT_EQ(audiotest::UdpSockets().count(bound), 1u);
    ASSERT_EQ(s->GetLocalAddr(MEDIA_CHANNEL_AUDIO, &addr), 0);
    EXPECT_EQ(audiotest::At("127.0.0.1", addr.usRtpPort), bound);
    EXPECT_EQ(audiotest::UdpSockets().count(bound), 1u);
    EXPECT_EQ(s->GetLocalAddr(3, &addr), -1);
    EXPECT_EQ(s->GetLocalAddr(4, &addr), -1);  // no channel opened yet

    params->m_Trans.m_RemoteAddr = params->m_Trans.m_LocalAddr;
    _MEDIA_CRYPTO_PARAMS key;
    memset(&key, 0, sizeof(key));
    key.enCryptoType = 2;
    key.uiKeyLen = 30;
    for (uint32_t i = 0; i < key.uiKeyLen; ++i) {
        key.aucKey[i] = static_cast<uint8_t>(i * 3 + 1);
    }
    key.uiCryptoSuite = 2;
    ASSERT_EQ(s->SetCryptoInfo(MEDIA_CHANNEL_AUDIO, MEDIA_DIR_RECV, 0, &key), 0u);
    key.uiCryptoSuite = 2;
    key.uiMkiLen = 1;
    key.uiMkiValue = 7;
    ASSERT_EQ(s->SetCryptoInfo(MEDIA_CHANNEL_AUDIO, MEDIA_DIR_SEND, 0, &key), 0u);
    s->SetAudioTransOption(MEDIA_DIR_BOTH);
    ASSERT_EQ(s->OpenAudio(kBoth), 0);
    ASSERT_EQ(s->StartAudio(kBoth, nullptr), 0);
    const int32_t channel = Channel(s->GetAudioHandle());
    EXPECT_TRUE(nuvtest::Eventually([&] {
        ZEV_SIM_CHANNEL_STATE st = ChannelState(channel);
        return st.iSending == 1 && st.iSrtpSend == 1 && st.iSrtpRecv == 1;
    }));
    ZEV_SIM_CHANNEL_STATE st = ChannelState(channel);
    EXPECT_EQ(st.iSendMkiLen, 1);
    EXPECT_EQ(st.iRecvMkiLen, 0);

    ASSERT_EQ(s->CloseAudio(kBoth), 0);
    EXPECT_EQ(s->GetAudioHandle(), nullptr);
    EXPECT_TRUE(nuvtest::Eventually([&] { return ChannelState(channel).iExists == 0; }));
    Manager().DeleteSession(id);
}

// A call to the far end at 127.0.0.2 through the session's channel requests, SRTP both ways:
// each suite, with and without an MKI. Every packet of ours authenticates at the far end and
// every packet of the far end's reaches the engine. A new remote port restarts the channel
// with the same keys.
TEST_F(SessionBuiltTest, SrtpCallThroughTheChannelRequests)
{
    // One suite per medium, both directions (its tag length); the MKI length per direction.
    struct Case {
        uint32_t tag, sendMki, recvMki;
    };
    const Case cases[] = {{10, 1, 0}, {4, 0, 2}};
    for (const Case &c : cases) {
        uint32_t id = 0;
        CMediaSession *s = Create(&id);
        mediatest::SetG722Loopback(s->GetAudioParamsPtr());
        const uint16_t port = sessioncall::PreOpenAudio(s);
        ASSERT_NE(port, 0);
        uint16_t peerPort = 0;
        std::unique_ptr<audiopeer::Peer> peer = sessioncall::FarEnd(port, &peerPort);
        ASSERT_TRUE(peer);

        const audiopeer::SrtpSetup out = audiopeer::KeyOf(3, c.tag, c.sendMki);
        const audiopeer::SrtpSetup in = audiopeer::KeyOf(91, c.tag, c.recvMki);
        _MEDIA_CRYPTO_PARAMS sendKey = sessioncall::HostKey(out),
                             recvKey = sessioncall::HostKey(in);
        ASSERT_EQ(s->SetCryptoInfo(MEDIA_CHANNEL_AUDIO, MEDIA_DIR_SEND, 0, &sendKey), 0u);
        ASSERT_EQ(s->SetCryptoInfo(MEDIA_CHANNEL_AUDIO, MEDIA_DIR_RECV, 0, &recvKey), 0u);
        tagMEDIA_CHAN_PARAMS chan = sessioncall::SrtpG722To(peerPort);
        ASSERT_EQ(s->OpenAudioChannel(&chan), 0);
        ASSERT_EQ(s->StartAudioChannel(MEDIA_DIR_BOTH), 0);
        const int32_t channel = Channel(s->GetAudioHandle());
        ASSERT_TRUE(nuvtest::Eventually([&] {
            ZEV_SIM_CHANNEL_STATE st = ChannelState(channel);
            return st.iListening != 0 && st.iSrtpSend == 1 && st.iSrtpRecv == 1;
        }));
        // The peer sets its sessions up once the engine's are (libsrtp2 is not set up on two
        // threads at once).
        ASSERT_TRUE(peer->UnprotectRecv(out));
        ASSERT_TRUE(peer->ProtectSend(in, 0x77));
        peer->Clear();
        const size_t sent = peer->SendG722(audiopeer::Tones(200), 9, 0x77).size();
        ASSERT_TRUE(peer->WaitFor(10, false, 3000));
        size_t rtp = 0;
        for (const audiopeer::Arrival &a : peer->Arrivals()) {
            if (!a.bRtcp) {
                EXPECT_EQ(a.clear.size(), 12u + 160u);  // authenticated and unprotected
                EXPECT_EQ(a.data.size(), 12u + 160u + c.sendMki + c.tag);
                ++rtp;
            }
        }
        EXPECT_GE(rtp, 10u);
        unsigned long received = 0;
        EXPECT_TRUE(nuvtest::Eventually([&] {
            return audio_->GetRecvRtpNum(s->GetAudioHandle(), &received) == 0 && received >= sent;
        })) << received
            << " of " << sent;
        EXPECT_EQ(ChannelState(channel).uiSrtpRecvBlocked, 0u);

        // A new remote port restarts the channel, keys kept: the packets go there, protected.
        audiopeer::Peer moved("127.0.0.2", static_cast<uint16_t>(peerPort + 2));
        ASSERT_TRUE(moved.Ok());
        chan.stAudio.stRemoteAddr.usRtpPort = static_cast<uint16_t>(peerPort + 2);
        chan.stAudio.stRemoteAddr.usRtcpPort = static_cast<uint16_t>(peerPort + 3);
        ASSERT_EQ(s->UpdateAudioChannel(&chan), 0);
        const int32_t restarted = Channel(s->GetAudioHandle());
        ASSERT_TRUE(nuvtest::Eventually([&] {
            ZEV_SIM_CHANNEL_STATE st = ChannelState(restarted);
            return st.iSending != 0 && st.iSrtpSend == 1;
        }));
        ASSERT_TRUE(moved.UnprotectRecv(out));
        moved.Clear();
        ASSERT_TRUE(moved.WaitFor(5, false, 3000));
        for (const audiopeer::Arrival &a : moved.Arrivals()) {
            if (!a.bRtcp) {
                EXPECT_EQ(a.clear.size(), 12u + 160u);
            }
        }
        ASSERT_EQ(s->CloseAudioChannel(MEDIA_DIR_BOTH), 0);
        peer.reset();
        Manager().DeleteSession(id);
    }
}

}  // namespace
