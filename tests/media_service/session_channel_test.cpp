// A session's audio channel, SRTP keys, local addresses, tunnels and channel requests over the
// probe services: the journal of MMA and MMV calls is the witness of what reached the services.
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "MediaServiceConfig.h"
#include "media_log_capture.h"
#include "session_fixture.h"

namespace {

using mediatest::kInf;
using svcprobe::CallRecord;

void *const kHandle = reinterpret_cast<void *>(static_cast<uintptr_t>(0x5A5A5A5A5A5AULL));

template <class T>
std::vector<uint8_t> Bytes(const T &value)
{
    const uint8_t *p = reinterpret_cast<const uint8_t *>(&value);
    return std::vector<uint8_t>(p, p + sizeof(value));
}

_MEDIA_CRYPTO_PARAMS Crypto(uint32_t suite, uint8_t seed, uint32_t keyLen = 30, uint32_t mki = 0)
{
    _MEDIA_CRYPTO_PARAMS c;
    memset(&c, 0, sizeof(c));
    c.enCryptoType = 2;
    c.uiCryptoSuite = suite;
    for (uint32_t i = 0; i < sizeof(c.aucKey); ++i) {
        c.aucKey[i] = static_cast<uint8_t>(seed + i);
    }
    c.uiKeyLen = keyLen;
    c.uiMkiLen = mki != 0 ? 1 : 0;
    c.uiMkiValue = mki;
    return c;
}

// Sessions of the service's manager with a usable audio transport.
class SessionChannelTest : public sessiontest::SessionTest {
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        StartBoth();
        Prime();
    }
    // An empty journal; the probes hand out one channel handle and keep the records.
    static void Prime()
    {
        svcprobe::Reset();
        svcprobe::SetOutput("MMAOpenChannel", 0, 0, Bytes(kHandle));
        svcprobe::CopyRecord("MMAOpen", 1);
        svcprobe::CopyRecord("MMAEnableSrtpInfo", 1);
        svcprobe::CopyRecord("MMASetQosInfo", 0);
        svcprobe::CopyRecord("MMAStart", 2);
    }
    void TearDown() override
    {
        for (uint32_t id : ids_) {
            ServiceManager()->DeleteSession(id);
        }
        SessionTest::TearDown();
    }
    static CMediaSessionManager *ServiceManager()
    {
        return svctest::Service()->GetSessionManager();
    }
    CMediaSession *NewSession()
    {
        CMediaSession *p = nullptr;
        ids_.push_back(ServiceManager()->CreatSession(&p));
        CMediaAudioTrans &t = p->GetAudioParamsPtr()->m_Trans;
        t.m_LocalAddr.m_strIp = "127.0.0.1";
        t.m_LocalAddr.m_usRtpPort = 5000;
        t.m_RemoteAddr.m_strIp = "127.0.0.2";
        t.m_RemoteAddr.m_usRtpPort = 6000;
        p->SetAudioTransOption(MEDIA_DIR_BOTH);
        Prime();  // the construction's sub-tunnel starts are not the test's
        return p;
    }
    // The posted calls have run once the audio thread reached a close (waited for).
    static std::vector<std::string> Names(const std::string &prefix)
    {
        std::vector<std::string> out;
        for (const std::string &n : svcprobe::Names()) {
            if (n.compare(0, prefix.size(), prefix) == 0) {
                out.push_back(n);
            }
        }
        return out;
    }
    std::vector<uint32_t> ids_;
};

// Equal material when the crypto-enabled word is 0 keeps an earlier change; with it 1 the
// fresh comparison is written. Direction 2 compares each side with its own copy.
TEST_F(SessionChannelTest, ChangeFlagsFollowEachSidesOwnCopy)
{
    struct Case {
        const char *name;
        uint32_t firstDir;
        _MEDIA_CRYPTO_PARAMS first;
        uint32_t enabled;  // crypto-enabled word before the second store
        uint32_t secondDir;
        _MEDIA_CRYPTO_PARAMS second;
        uint32_t recvChanged, sendChanged;
        bool otherSendFirst;  // the send copy holds other material before the second store
    };
    const Case cases[] = {
        {"equal, not applied: earlier change stays", 0, Crypto(1, 1), 0, 0, Crypto(1, 1), 1, 0,
         false},
        {"equal, applied: no change", 0, Crypto(1, 1), 1, 0, Crypto(1, 1), 0, 0, false},
        {"new key on the send side", 1, Crypto(1, 1), 1, 1, Crypto(1, 9), 0, 1, false},
        {"new suite counts for every direction", 1, Crypto(1, 1), 1, 1, Crypto(2, 1), 0, 1, false},
        {"new MKI", 0, Crypto(1, 1, 30, 0), 1, 0, Crypto(1, 1, 30, 5), 1, 0, false},
        // Both directions: each side against its own copy, the receive copy equal and the send
        // copy different.
        {"both, equal to the receive copy only", 0, Crypto(1, 1), 1, 2, Crypto(1, 1), 0, 1, true},
    };
    for (const Case &c : cases) {
        CMediaSession *s = NewSession();
        ASSERT_EQ(s->SetCryptoInfo(MEDIA_CHANNEL_AUDIO, c.firstDir, 0, &c.first), 0u) << c.name;
        if (c.otherSendFirst) {
            _MEDIA_CRYPTO_PARAMS other = Crypto(1, 77);
            ASSERT_EQ(s->SetCryptoInfo(MEDIA_CHANNEL_AUDIO, 1, 0, &other), 0u);
        }
        s->GetAudioParamsPtr()->m_Trans.m_uiReserved2 = c.enabled;
        ASSERT_EQ(s->SetCryptoInfo(MEDIA_CHANNEL_AUDIO, c.secondDir, 0, &c.second), 0u);
        EXPECT_EQ(s->IsMediaChanSrtpInfoChanged(MEDIA_CHANNEL_AUDIO, 0), c.recvChanged) << c.name;
        EXPECT_EQ(s->IsMediaChanSrtpInfoChanged(MEDIA_CHANNEL_AUDIO, 1), c.sendChanged) << c.name;
        EXPECT_EQ(s->IsMediaChanSrtpInfoChanged(MEDIA_CHANNEL_AUDIO, 2), 0u) << c.name;
    }
    // Video keeps its own copy.
    CMediaSession *s = NewSession();
    _MEDIA_CRYPTO_PARAMS v = Crypto(2, 3);
    EXPECT_EQ(s->SetCryptoInfo(MEDIA_CHANNEL_VIDEO, 0, 0, &v), 0u);
    EXPECT_EQ(s->IsMediaChanSrtpInfoChanged(MEDIA_CHANNEL_VIDEO, 0), 1u);
    EXPECT_EQ(s->GetVideoParamsPtr()->m_Trans.m_bEncrypted, 1u);
    EXPECT_EQ(s->GetVideoTransOption(), 2u);
    EXPECT_EQ(s->IsMediaChanSrtpInfoChanged(MEDIA_CHANNEL_AUDIO, 0), 0u);
}

TEST_F(SessionChannelTest, RefusedKeysStoreNothing)
{
    struct Case {
        const char *name;
        uint32_t type;
        _MEDIA_CRYPTO_PARAMS crypto;
    };
    _MEDIA_CRYPTO_PARAMS notSrtp = Crypto(1, 5);
    notSrtp.enCryptoType = 1;
    const Case cases[] = {
        {"crypto type 1", MEDIA_CHANNEL_AUDIO, notSrtp},
        {"data video", MEDIA_CHANNEL_DATA, Crypto(1, 5)},
        {"suite 0", MEDIA_CHANNEL_AUDIO, Crypto(0, 5)},
        {"suite 3", MEDIA_CHANNEL_VIDEO, Crypto(3, 5)},
        {"key length 0", MEDIA_CHANNEL_AUDIO, Crypto(1, 5, 0)},
        {"key length 65", MEDIA_CHANNEL_AUDIO, Crypto(1, 5, 65)},
        {"key length 46, AES-256's, for an AES-128 suite", MEDIA_CHANNEL_AUDIO, Crypto(1, 5, 46)},
        {"key length 16, a master key without its salt", MEDIA_CHANNEL_VIDEO, Crypto(2, 5, 16)},
    };
    for (const Case &c : cases) {
        CMediaSession *s = NewSession();
        _MEDIA_CRYPTO_PARAMS kept = Crypto(2, 40, 30, 7);
        ASSERT_EQ(s->SetCryptoInfo(c.type == MEDIA_CHANNEL_DATA ? 0 : c.type, 2, 0, &kept), 0u);
        CMediaVideoParams *v = s->GetVideoParamsPtr();
        CMediaAudioTrans &a = s->GetAudioParamsPtr()->m_Trans;
        const std::vector<uint8_t> audioBefore(
            reinterpret_cast<uint8_t *>(&a.m_SrtpInfo.m_uiSuite),
            reinterpret_cast<uint8_t *>(&a.m_SrtpInfo.m_auiRecvParam[3]));
        const uint32_t videoSrtp = v->m_Trans.m_bEncrypted;
        EXPECT_EQ(s->SetCryptoInfo(c.type, 0, 0, &c.crypto), 1u) << c.name;
        const std::vector<uint8_t> audioAfter(
            reinterpret_cast<uint8_t *>(&a.m_SrtpInfo.m_uiSuite),
            reinterpret_cast<uint8_t *>(&a.m_SrtpInfo.m_auiRecvParam[3]));
        EXPECT_EQ(audioAfter, audioBefore) << c.name;
        EXPECT_EQ(v->m_Trans.m_bEncrypted, videoSrtp) << c.name;
        EXPECT_EQ(v->m_Trans.m_SrtpInfo.m_uiSuite, c.type == MEDIA_CHANNEL_VIDEO ? 2u : 0u);
        if (c.type == MEDIA_CHANNEL_AUDIO) {
            EXPECT_EQ(s->GetAudioTransOption(), 0x3u) << c.name;  // follows the direction
        }
    }
}

// Refused transports and SRTP without a suite or without a key for a side that opens post
// nothing and leave no audio bit.
TEST_F(SessionChannelTest, RefusedOpensPostNothing)
{
    struct Case {
        const char *name;
        void (*spoil)(CMediaSession *);
    };
    const Case cases[] = {
        {"remote 0.0.0.0",
         [](CMediaSession *s) {
             s->GetAudioParamsPtr()->m_Trans.m_RemoteAddr.m_strIp = "0.0.0.0";
         }},
        {"local port 0",
         [](CMediaSession *s) { s->GetAudioParamsPtr()->m_Trans.m_LocalAddr.m_usRtpPort = 0; }},
        {"empty local text",
         [](CMediaSession *s) { s->GetAudioParamsPtr()->m_Trans.m_LocalAddr.m_strIp.clear(); }},
        {"option 0",
         [](CMediaSession *s) { s->SetAudioTransOption(static_cast<_MEDIA_DIRECTION_E>(7)); }},
        {"SRTP without a suite",
         [](CMediaSession *s) { s->GetAudioParamsPtr()->m_Trans.m_bSrtp = 1; }},
        // Both sides open: the receive side would have no key to take SRTP with.
        {"SRTP with the send side's key alone",
         [](CMediaSession *s) {
             _MEDIA_CRYPTO_PARAMS send = Crypto(1, 5);
             ASSERT_EQ(s->SetCryptoInfo(MEDIA_CHANNEL_AUDIO, MEDIA_DIR_SEND, 0, &send), 0u);
             s->SetAudioTransOption(MEDIA_DIR_BOTH);
         }},
    };
    for (const Case &c : cases) {
        CMediaSession *s = NewSession();
        c.spoil(s);
        svcprobe::Reset();
        EXPECT_EQ(s->OpenAudio(0x30003), -1) << c.name;
        EXPECT_EQ(s->m_uiOpenedMediaMask, 0u) << c.name;
        EXPECT_EQ(s->GetAudioHandle(), nullptr) << c.name;
        EXPECT_TRUE(Names("MMAOpen").empty()) << c.name;
        EXPECT_EQ(s->GetAudioParamsPtr()->m_Trans.m_RemoteAddr.m_usRtpPort, 6000) << c.name;
    }
}

// An SRTP open: the channel, the open record, then each side's keys with the suite's values,
// the QoS record with its time rounded up to 5 s; the start of the send side names the send
// range's first SSRC; the close stops both sides, switches SRTP off and, for the last session
// with audio, lets the tunnel go.
TEST_F(SessionChannelTest, SrtpOpenStartAndClose)
{
    CMediaServiceConfig *config = svctest::Service()->GetConfigPtr();
    config->m_uiAudioWord1 = 1;
    config->m_uiAudioWord2 = 7;
    // The thresholds as the configuration holds them: MOS, loss, jitter, delay.
    config->m_fAudioWord3 = 3.5f;
    config->m_uiAudioWord4 = 5;
    config->m_uiAudioWord5 = 60;
    config->m_uiAudioWord6 = 300;
    CMediaSession *s = NewSession();
    s->GetAudioParamsPtr()->m_uiSsrcSendStart = 0x1234;
    _MEDIA_CRYPTO_PARAMS send = Crypto(2, 10, 30, 3), recv = Crypto(2, 50);
    ASSERT_EQ(s->SetCryptoInfo(MEDIA_CHANNEL_AUDIO, 1, 0, &send), 0u);
    ASSERT_EQ(s->SetCryptoInfo(MEDIA_CHANNEL_AUDIO, 0, 0, &recv), 0u);
    s->SetAudioTransOption(MEDIA_DIR_BOTH);
    ASSERT_EQ(s->OpenAudio(0x30003), 0);
    EXPECT_EQ(s->GetAudioHandle(), kHandle);
    EXPECT_EQ(s->m_uiOpenedMediaMask, 1u);
    ASSERT_EQ(s->StartAudio(0x30003, nullptr), 0);
    ASSERT_TRUE(svcprobe::WaitCalls("MMAStart", 1));
    EXPECT_EQ(Names("MMA"), (std::vector<std::string>{
                                "MMASetQosInfo", "MMAPxtBindSubTunnel", "MMAOpenChannel", "MMAOpen",
                                "MMAEnableSrtpInfo", "MMAEnableSrtpInfo", "MMAStart"}));
    _SET_QOS_INFO qos = svcprobe::CallsOf("MMASetQosInfo")[0].Copy<_SET_QOS_INFO>(0);
    EXPECT_EQ(qos.bNotifyQos, 1);
    EXPECT_EQ(qos.uiQosTime, 10u);
    EXPECT_EQ(qos.fMosVal, 3.5f);
    EXPECT_EQ(qos.uiLostVal, 5u);
    EXPECT_EQ(qos.uiNetLostVal, 5u);
    EXPECT_EQ(qos.uiDelayVal, 300u);
    EXPECT_EQ(qos.uiJitterVal, 60u);
    std::vector<CallRecord> srtp = svcprobe::CallsOf("MMAEnableSrtpInfo");
    for (size_t i = 0; i < 2; ++i) {
        tagMMASRTPPARAMS r = srtp[i].Copy<tagMMASRTPPARAMS>(1);
        const _MEDIA_CRYPTO_PARAMS &want = i == 0 ? send : recv;
        EXPECT_EQ(srtp[i].Arg<uint32_t>(2), i == 0 ? 1u : 0u);  // send, then receive
        EXPECT_EQ(r.uiCipherType, 1u);
        EXPECT_EQ(r.uiAuthType, 3u);
        EXPECT_EQ(r.uiAuthKeyLen, 20u);
        EXPECT_EQ(r.uiAuthTagLen, 4u);
        EXPECT_EQ(r.uiSecServices, 3u);
        EXPECT_EQ(r.uiKeyLen, 30u);
        EXPECT_EQ(memcmp(r.aucKey, want.aucKey, 30), 0);
        EXPECT_EQ(r.iMkiValue, static_cast<int32_t>(want.uiMkiValue));
        EXPECT_EQ(r.bIsChanged, 1u);
    }
    tagMMASTREAMINFO info = svcprobe::CallsOf("MMAStart")[0].Copy<tagMMASTREAMINFO>(2);
    EXPECT_EQ(info.uiStreamNum, 1u);
    EXPECT_EQ(info.uiSsrc, 0x1234u);
    EXPECT_EQ(s->GetAudioParamsPtr()->m_Trans.m_uiReserved2, 1u);
    EXPECT_EQ(s->IsMediaChanSrtpInfoChanged(MEDIA_CHANNEL_AUDIO, 1), 0u);

    // Equal receive material, other send material: only the send side changed.
    _MEDIA_CRYPTO_PARAMS both = recv;
    ASSERT_EQ(s->SetCryptoInfo(MEDIA_CHANNEL_AUDIO, 2, 0, &both), 0u);
    EXPECT_EQ(s->IsMediaChanSrtpInfoChanged(MEDIA_CHANNEL_AUDIO, 1), 1u);

    svcprobe::Reset();
    ASSERT_EQ(s->CloseAudio(0x30003), 0);
    EXPECT_EQ(Names("MMA"),
              (std::vector<std::string>{"MMAStop", "MMADisableSrtpSend", "MMADisableSrtpRecv",
                                        "MMAClose", "MMACloseChannel", "MMAPxtBindSubTunnel"}));
    EXPECT_EQ(svcprobe::CallsOf("MMAStop")[0].Arg<unsigned long>(1), 0x30003ul);
    EXPECT_EQ(svcprobe::CallsOf("MMAPxtBindSubTunnel")[0].Arg<uint32_t>(0), 0u);
    EXPECT_EQ(s->GetAudioHandle(), nullptr);
    EXPECT_EQ(s->m_uiOpenedMediaMask, 0u);
    config->m_uiAudioWord1 = config->m_uiAudioWord2 = 0;
    config->m_fAudioWord3 = 0.0f;
    config->m_uiAudioWord4 = config->m_uiAudioWord5 = config->m_uiAudioWord6 = 0;
}

// The sides a close stops before their SRTP goes off: those of its switch with SRTP on, except a
// receive side closed alone under an open encoder (the stop would end the encoder's
// keep-alive); without SRTP nothing is stopped.
TEST_F(SessionChannelTest, ACloseStopsTheSidesWhoseSrtpItSwitchesOff)
{
    struct Case {
        const char *name;
        uint32_t srtp;         // SRTP on the channel
        uint32_t openSwitch;   // sides opened
        uint32_t closeSwitch;  // sides closed
        std::vector<std::string> calls;
        unsigned long stop;  // MMAStop's switch
    };
    const Case cases[] = {
        {"send side alone",
         1,
         0x30003,
         0x30000,
         {"MMAStop", "MMADisableSrtpSend", "MMAClose"},
         0x30000},
        {"receive side, encoder open", 1, 0x30003, 0x3, {"MMADisableSrtpRecv", "MMAClose"}, 0},
        {"receive side, no encoder",
         1,
         0x3,
         0x3,
         {"MMAStop", "MMADisableSrtpRecv", "MMAClose", "MMACloseChannel", "MMAPxtBindSubTunnel"},
         0x3},
        {"no SRTP", 0, 0x30003, 0x30003, {"MMAClose", "MMACloseChannel", "MMAPxtBindSubTunnel"}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CMediaSession *s = NewSession();
        if (c.srtp != 0) {
            const _MEDIA_CRYPTO_PARAMS key = Crypto(1, 20);
            ASSERT_EQ(s->SetCryptoInfo(MEDIA_CHANNEL_AUDIO, 2, 0, &key), 0u);
        }
        ASSERT_EQ(s->OpenAudio(c.openSwitch), 0);
        // The open's last post: the second side's keys, or the open itself.
        ASSERT_TRUE(c.srtp != 0 ? svcprobe::WaitCalls("MMAEnableSrtpInfo", 2)
                                : svcprobe::WaitCalls("MMAOpen", 1));
        svcprobe::Reset();
        ASSERT_EQ(s->CloseAudio(c.closeSwitch), 0);
        EXPECT_EQ(Names("MMA"), c.calls);
        if (c.stop != 0) {
            EXPECT_EQ(svcprobe::CallsOf("MMAStop")[0].Arg<unsigned long>(1), c.stop);
        }
        if (s->GetAudioHandle() != nullptr) {
            ASSERT_EQ(s->CloseAudio(0x30003), 0);
        }
    }
}

TEST_F(SessionChannelTest, QosTimeRoundsUpToFiveSeconds)
{
    CMediaServiceConfig *config = svctest::Service()->GetConfigPtr();
    const uint32_t cases[][3] = {{1, 1, 5}, {1, 5, 5}, {1, 6, 10}, {2, 11, 15}};
    for (const auto &c : cases) {
        config->m_uiAudioWord1 = c[0];
        config->m_uiAudioWord2 = c[1];
        ASSERT_EQ(NewSession()->OpenAudio(3), 0);
        ASSERT_EQ(svcprobe::CallsOf("MMASetQosInfo").size(), 1u);
        EXPECT_EQ(svcprobe::CallsOf("MMASetQosInfo")[0].Copy<_SET_QOS_INFO>(0).uiQosTime, c[2]);
    }
    // One of switch and time 0: no record.
    config->m_uiAudioWord1 = 1;
    config->m_uiAudioWord2 = 0;
    CMediaSession *s = NewSession();
    mediatest::LogCapture log;
    ASSERT_EQ(s->OpenAudio(3), 0);
    EXPECT_TRUE(svcprobe::CallsOf("MMASetQosInfo").empty());
    EXPECT_TRUE(log.Once("QosInfo param error", kInf));
    config->m_uiAudioWord1 = 0;
}

// The audio bit follows the handle; the tunnel goes with the last session holding audio, also
// when the other holds only its decoder.
TEST_F(SessionChannelTest, OneSidedClosesAndTheLastSessionsTunnel)
{
    CMediaSession *a = NewSession();
    CMediaSession *b = NewSession();
    ASSERT_EQ(a->OpenAudio(0x30003), 0);
    ASSERT_EQ(b->OpenAudio(0x3), 0);
    ASSERT_EQ(a->CloseAudio(0x30000), 0);
    EXPECT_EQ(a->GetAudioHandle(), kHandle);  // the decoder is open
    EXPECT_EQ(a->m_uiOpenedMediaMask, 1u);
    svcprobe::Reset();
    ASSERT_EQ(a->CloseAudio(0x3), 0);
    EXPECT_EQ(a->GetAudioHandle(), nullptr);
    EXPECT_EQ(a->m_uiOpenedMediaMask, 0u);
    EXPECT_TRUE(svcprobe::CallsOf("MMAPxtBindSubTunnel").empty());  // b has its decoder
    ASSERT_EQ(b->CloseAudio(0x3), 0);
    ASSERT_EQ(svcprobe::CallsOf("MMAPxtBindSubTunnel").size(), 1u);
    EXPECT_EQ(svcprobe::CallsOf("MMAPxtBindSubTunnel")[0].Arg<uint32_t>(0), 0u);
    // Nothing to close: -1.
    EXPECT_EQ(a->CloseAudio(0x30003), -1);
}

// A restart has a channel to run or runs nothing; one whose open fails reaches the host and
// leaves the channel closed for the session too. Media the channel requests do not carry are
// refused on open, start and update, and have nothing to close or stop.
TEST_F(SessionChannelTest, FailuresReachTheCaller)
{
    // Over no channel a restart has nothing to stop, close, open or start: 0, nothing posted.
    EXPECT_EQ(NewSession()->RestartAudio(0x30003, 0x30003), 0);
    EXPECT_TRUE(Names("MMA").empty());
    CMediaSession *s = NewSession();
    tagMEDIA_CHAN_PARAMS chan;
    memset(&chan, 0, sizeof(chan));
    chan.enMediaType = MEDIA_CHANNEL_VIDEO;
    EXPECT_EQ(s->OpenChannel(&chan), 1);
    EXPECT_EQ(s->UpdateChannel(&chan), 1);
    EXPECT_EQ(s->StartChannel(MEDIA_CHANNEL_VIDEO, 2), 1);
    EXPECT_EQ(s->CloseChannel(MEDIA_CHANNEL_DATA, 2), 0);
    EXPECT_EQ(s->StopChannel(MEDIA_CHANNEL_DATA, 2, 99), 0);
    // No channel open: a start (a held call's resume) and a stop have no side to act on.
    EXPECT_EQ(s->StartChannel(MEDIA_CHANNEL_AUDIO, MEDIA_DIR_BOTH), -1);
    EXPECT_EQ(s->StopChannel(MEDIA_CHANNEL_AUDIO, MEDIA_DIR_BOTH, 1), -1);
    EXPECT_TRUE(Names("MMA").empty());
    // A new far end over a closed channel is kept for its next open: 0, nothing posted (the
    // codec check asks the service for its codec list).
    const auto nothingRun = [] {
        std::vector<std::string> names = Names("MMA");
        names.erase(std::remove(names.begin(), names.end(), "MMAGetNumCodecs"), names.end());
        return names;
    };
    chan.enMediaType = MEDIA_CHANNEL_AUDIO;
    chan.enMediaDir = MEDIA_DIR_BOTH;
    chan.stAudio.stRemoteAddr.enAddrType = 2;
    strcpy(chan.stAudio.stRemoteAddr.unAddrIP.addrIpV4, "127.0.0.3");
    chan.stAudio.stRemoteAddr.usRtpPort = 7000;
    EXPECT_EQ(s->UpdateAudioChannel(&chan), 0);
    EXPECT_EQ(nothingRun(), std::vector<std::string>{});
    EXPECT_EQ(s->GetAudioParamsPtr()->m_Trans.m_RemoteAddr.m_strIp, "127.0.0.3");
    EXPECT_EQ(s->GetAudioParamsPtr()->m_uiReserved3, 0u);
    // The restart toward another far end closes the channel, and its open cannot make it
    // again: that failure, no handle, and the channel closed for the session, whose next
    // update only stores its far end.
    ASSERT_EQ(s->OpenAudioChannel(&chan), 0);
    svcprobe::SetResult("MMAOpenChannel", 1);
    chan.stAudio.stRemoteAddr.usRtpPort = 7002;
    EXPECT_EQ(s->UpdateAudioChannel(&chan), -1);
    EXPECT_EQ(s->GetAudioHandle(), nullptr);
    EXPECT_EQ(s->GetAudioParamsPtr()->m_bChannelOpened, 0u);
    Prime();
    chan.stAudio.stRemoteAddr.usRtpPort = 7004;
    EXPECT_EQ(s->UpdateAudioChannel(&chan), 0);
    EXPECT_EQ(nothingRun(), std::vector<std::string>{});
    // A new relay client port has no channel to move: refused, and nothing of that update is
    // kept, its far end neither.
    chan.stAudio.stRemoteAddr.usRtpPort = 7006;
    chan.stAudio.stZOBQClientAddr.enAddrType = 2;
    strcpy(chan.stAudio.stZOBQClientAddr.unAddrIP.addrIpV4, "127.0.0.9");
    chan.stAudio.stZOBQClientAddr.usRtpPort = 9000;
    EXPECT_EQ(s->UpdateAudioChannel(&chan), -1);
    EXPECT_EQ(nothingRun(), std::vector<std::string>{});
    const CMediaAudioTrans &trans = s->GetAudioParamsPtr()->m_Trans;
    EXPECT_EQ(trans.m_ExtAddr.m_usRtpPort, 0u);
    EXPECT_EQ(trans.m_RemoteAddr.m_usRtpPort, 7004u);
    EXPECT_EQ(s->GetAudioParamsPtr()->m_uiReserved3, 0u);
}

// An audio stream update starts the side its direction names once the channel has opened it;
// a direction of no side, or a side the channel has not opened, is refused (-1, its line) and
// starts nothing.
TEST_F(SessionChannelTest, AStreamUpdateStartsOnlyASideTheChannelOpened)
{
    CMediaSession *s = NewSession();
    ASSERT_EQ(s->OpenAudio(0x3), 0);  // the receive side alone
    ASSERT_TRUE(svcprobe::WaitCalls("MMAOpen", 1));
    Prime();
    tagMEDIA_S_UP_AUDIO_STREAM_INFO up = {1, 0x1234};
    for (uint32_t dir : {static_cast<uint32_t>(MEDIA_STREAM_DIR_UP), 2u}) {
        SCOPED_TRACE(dir);
        mediatest::LogCapture log;
        tagMEDIA_S_SVC_STREAM svc = {dir, MEDIA_CHANNEL_AUDIO, &up};
        EXPECT_EQ(s->UpdataAudioStream(&svc), -1);
        EXPECT_EQ(log.With("UpdateStream refused").size(), 1u) << log.Dump();
    }
    tagMEDIA_S_SVC_STREAM down = {MEDIA_STREAM_DIR_DOWN, MEDIA_CHANNEL_AUDIO, &up};
    EXPECT_EQ(s->UpdataAudioStream(&down), 0);
    // Posts run in order: the refused ones would have come first.
    ASSERT_TRUE(svcprobe::WaitCalls("MMAStart", 1));
    ASSERT_EQ(svcprobe::CallsOf("MMAStart").size(), 1u);
    EXPECT_EQ(svcprobe::CallsOf("MMAStart")[0].Arg<unsigned long>(1), 0x3u);
    ASSERT_EQ(s->CloseAudio(0x3), 0);
}

// An audio request whose codec the service cannot run is refused before anything is taken, by
// the channel open, the stream open and the update alike: -1, its line, nothing posted, the
// session's codec as it was. The service's codec list (the probe's: "PCMA" alone) names what
// it codes; a service that gives no list refuses by the rules alone.
TEST_F(SessionChannelTest, CodecsTheServiceCannotRunAreRefusedBeforeAnythingIsTaken)
{
    struct Case {
        const char *name;
        bool listed;  // the service lists "PCMA"
        uint32_t type, rate, ptime;
        const char *line;  // null: accepted
    };
    const Case cases[] = {
        {"G.722 unlisted", true, AUDIO_PROTOCOL_G722, 16, 20, "the audio engine has no such codec"},
        {"G.722, no list", false, AUDIO_PROTOCOL_G722, 16, 20, nullptr},
        {"PCMA listed", true, AUDIO_PROTOCOL_PCMA, 8, 20, nullptr},
        {"Opus 44100 Hz", false, AUDIO_PROTOCOL_OPUS, 44100, 20, "Opus codes 8, 12, 16, 24"},
        {"Opus 80 ms", false, AUDIO_PROTOCOL_OPUS, 48000, 80, "Opus packets are 20, 40 or 60"},
        {"type 15", false, AUDIO_PROTOCOL_UNKNOWN, 8, 20, "no codec has this type"},
    };
    tagMMACODECCAPS pcma;
    memset(&pcma, 0, sizeof(pcma));
    strcpy(pcma.acCodecName, "PCMA");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (const char *op : {"OpenChannel", "OpenStream", "UpdateChannel"}) {
            CMediaSession *s = NewSession();
            if (c.listed) {
                svcprobe::SetOutput("MMAGetNumCodecs", 0, 0, Bytes(uint32_t{1}));
                svcprobe::SetOutput("MMAGetCodecCaps", 1, 0, Bytes(pcma));
            }
            tagMEDIA_CHAN_PARAMS chan;
            memset(&chan, 0, sizeof(chan));
            chan.enMediaDir = MEDIA_DIR_BOTH;
            chan.stAudio.enProtocolType = c.type;
            chan.stAudio.ulPayloadType = 111;
            chan.stAudio.ulSampleRate = c.rate;
            chan.stAudio.ulPacketTime = c.ptime;
            tagMEDIA_STREAM_PARAMS stream;
            memset(&stream, 0, sizeof(stream));
            stream.stAudio.enProtocolType = c.type;
            stream.stAudio.ulPayloadType = 111;
            stream.stAudio.ulSampleRate = c.rate;
            stream.stAudio.ulPacketTime = c.ptime;
            mediatest::LogCapture log;
            const int ret = strcmp(op, "OpenChannel") == 0  ? s->OpenAudioChannel(&chan)
                            : strcmp(op, "OpenStream") == 0 ? s->OpenAudioStream(&stream)
                                                            : s->UpdateAudioChannel(&chan);
            if (c.line == nullptr) {
                EXPECT_EQ(ret, 0) << op;
                continue;
            }
            EXPECT_EQ(ret, -1) << op;
            EXPECT_EQ(log.With(std::string(op) + " refused").size(), 1u) << op << log.Dump();
            EXPECT_EQ(log.With(c.line).size(), 1u) << op;
            EXPECT_TRUE(Names("MMAOpen").empty()) << op;
            EXPECT_EQ(s->GetAudioParamsPtr()->m_Encoder.m_strCodecName, "") << op;
        }
    }
}

// The host's FEC: with no channel it is kept, then posted to the new handle before its open;
// posted at once to an open channel.
TEST_F(SessionChannelTest, TheHostsFecGoesBeforeEachOpenAndToAnOpenChannel)
{
    CMediaSession *s = NewSession();
    s->SetAudioFec(true);
    EXPECT_TRUE(Names("MMA").empty());
    ASSERT_EQ(s->OpenAudio(0x30003), 0);
    ASSERT_TRUE(svcprobe::WaitCalls("MMAOpen", 1));
    EXPECT_EQ(Names("MMA"),
              (std::vector<std::string>{"MMASetQosInfo", "MMAPxtBindSubTunnel", "MMAOpenChannel",
                                        "MMASetAudioFec", "MMAOpen"}));
    EXPECT_EQ(svcprobe::CallsOf("MMASetAudioFec")[0].Arg<int32_t>(1), 1);
    s->SetAudioFec(false);
    ASSERT_TRUE(svcprobe::WaitCalls("MMASetAudioFec", 2));
    EXPECT_EQ(svcprobe::CallsOf("MMASetAudioFec")[1].Arg<int32_t>(1), 0);
}

TEST_F(SessionChannelTest, RedundancyOfAChannelOpen)
{
    const uint32_t cases[][4] = {{0, 0x17F, 4, 255}, {1, 0x17F, 4, 0x7F}};
    for (const auto &c : cases) {
        CMediaSession *s = NewSession();
        tagMEDIA_CHAN_PARAMS chan;
        memset(&chan, 0, sizeof(chan));
        chan.enMediaDir = MEDIA_DIR_RECV;
        chan.stAudio.bRedundancy = c[0];
        chan.stAudio.uiRedundancyPT = c[1];
        chan.stAudio.uiRedundantLevel = c[2];
        ASSERT_EQ(s->OpenAudioChannel(&chan), 0);
        EXPECT_EQ(s->GetAudioParamsPtr()->m_ucRedundancyPT, c[3]);
        EXPECT_EQ(s->GetAudioParamsPtr()->m_bChannelOpened, 1u);
    }
}

// The preview loops the channel back onto itself for the open request only.
TEST_F(SessionChannelTest, AudioPreviewOpensOnTheLocalAddress)
{
    CMediaSession *s = NewSession();
    s->m_uiAudioPreviewState = 2;
    ASSERT_EQ(s->OpenAudio(0x30003), 0);
    ASSERT_TRUE(svcprobe::WaitCalls("MMAOpen", 1));
    tagMMAOPENPARAMS sent = svcprobe::CallsOf("MMAOpen")[0].Copy<tagMMAOPENPARAMS>(1);
    EXPECT_STREQ(sent.stTrans.acRemoteIp, "127.0.0.1");
    EXPECT_EQ(sent.stTrans.usRemotePort, 5000);
    EXPECT_EQ(s->GetAudioParamsPtr()->m_Trans.m_RemoteAddr.m_strIp, "127.0.0.2");
    EXPECT_EQ(s->m_uiAudioPreviewState, 3u);
    ASSERT_EQ(s->CloseAudio(0x30003), 0);
    EXPECT_EQ(s->m_uiAudioPreviewState, 0u);
}

TEST_F(SessionChannelTest, LocalAddressesAndDataConferenceTunnels)
{
    CMediaSession *s = NewSession();
    s->GetAudioParamsPtr()->m_Trans.m_LocalAddr.m_usRtpPort = 0;
    s->GetAudioParamsPtr()->m_Trans.m_LocalAddr.m_usPortRangeStart = 20000;
    _MEDIA_NET_ADDR_S addr;
    memset(&addr, 0, sizeof(addr));
    addr.enAddrType = 23;
    const std::string v6 = "fd00:1111:2222:3333:4444:5555:6666:777";
    memcpy(addr.unAddrIP.addrIpV6, v6.data(), v6.size());
    // The service binds port 20010 on the address asked for.
    tagMMAPREOPENPARAMS bound;
    memset(&bound, 0, sizeof(bound));
    memcpy(bound.acLocalIp, v6.data(), v6.size());
    bound.usPort = 20010;
    std::vector<uint8_t> out = Bytes(bound);
    out.resize(offsetof(tagMMAPREOPENPARAMS, ulAddrExt));
    svcprobe::SetOutput("MMAPreOpen", 1, 0, out);
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(s->GetLocalAddr(MEDIA_CHANNEL_AUDIO, &addr), 0);
        EXPECT_EQ(addr.usRtpPort, 20010);
        EXPECT_EQ(addr.usRtcpPort, 20011);
        EXPECT_EQ(std::string(addr.unAddrIP.addrIpV6), v6);
    }
    EXPECT_EQ(svcprobe::CallsOf("MMAPreOpen").size(), 1u);
    EXPECT_EQ(s->GetLocalAddr(3, &addr), -1);
    EXPECT_EQ(s->GetLocalAddr(4, &addr), -1);  // no channel open yet
    memset(&addr, 0, sizeof(addr));
    EXPECT_EQ(s->GetLocalAddr(MEDIA_CHANNEL_AUDIO, &addr), -1);  // no text

    // Two binds per action, requester 1; action 2 binds as 0.
    const int binds[4][2][2] = {
        {{0, 10}, {1, 1}}, {{0, 4}, {1, 7}}, {{0, 10}, {1, 1}}, {{1, 0}, {0, 11}}};
    for (uint32_t action = 0; action < 4; ++action) {
        svcprobe::Reset();
        ASSERT_EQ(s->SetPxtTunnelForDataconf(action), 0);
        std::vector<CallRecord> calls = svcprobe::CallsOf("MMVPxtBindSubTunnel");
        ASSERT_EQ(calls.size(), 2u) << action;
        for (size_t i = 0; i < 2; ++i) {
            EXPECT_EQ(calls[i].Arg<uint32_t>(0), static_cast<uint32_t>(binds[action][i][0]));
            EXPECT_EQ(calls[i].Arg<int32_t>(1), binds[action][i][1]);
            EXPECT_EQ(calls[i].Arg<uint32_t>(2), 1u);
        }
    }
    svcprobe::Reset();
    EXPECT_EQ(s->SetPxtTunnelForDataconf(5), -1);
    EXPECT_TRUE(svcprobe::Calls().empty());
}

}  // namespace
