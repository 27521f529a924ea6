// A channel leg on loopback for the audio service tests: the service on 127.0.0.1, the peer
// (G.722 through spandsp, libsrtp2) on 127.0.0.2, and what the engine stand-in stored.
#ifndef TESTS_AUDIO_SERVICE_CHANNEL_FIXTURE_H
#define TESTS_AUDIO_SERVICE_CHANNEL_FIXTURE_H

#include <dirent.h>
#include <netinet/in.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <chrono>
#include <thread>
#include <vector>

#include "audio_peer.h"
#include "call_leg.h"
#include "audio_test_util.h"
#include "socket_util.h"

namespace audiotest {

using audiopeer::Arrival;
using audiopeer::Pcm;
using audiopeer::Peer;

inline constexpr unsigned long kSend = 0x30000;
inline constexpr unsigned long kRecv = 0x3;
inline constexpr unsigned long kBoth = kSend | kRecv;
inline constexpr uint32_t kSsrc = 0x5A5A1234;
using audiopeer::ExpectSpeakerHolds;
using audiopeer::KeyOf;
using audiopeer::SrtpParams;

inline uint32_t Be32(const uint8_t *p)
{
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
           static_cast<uint32_t>(p[2]) << 8 | p[3];
}

// Polls `ready` every 5 ms for at most `ms`.
template <typename Fn>
inline bool WaitUntil(Fn ready, int ms = 3000)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!ready()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

inline std::set<std::string> ThreadNames()
{
    std::set<std::string> names;
    DIR *d = opendir("/proc/self/task");
    if (d == nullptr) {
        return names;
    }
    while (dirent *e = readdir(d)) {
        if (e->d_name[0] == '.') {
            continue;
        }
        std::ifstream f(std::string("/proc/self/task/") + e->d_name + "/comm");
        std::string name;
        std::getline(f, name);
        names.insert(name);
    }
    closedir(d);
    return names;
}

inline bool HasChannelThreads()
{
    std::set<std::string> n = ThreadNames();
    return n.count("AudioDecoderRec") != 0 || n.count("AudioInspectThr") != 0;
}

// No thread of the channel is left. A join returns once the thread's last act ran; under a
// user-mode emulator its task can stay listed a moment longer, so this looks again (bounded).
inline bool ChannelThreadsGone()
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (HasChannelThreads()) {
        if (std::chrono::steady_clock::now() > until) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

inline tagMMACODEC G722(uint32_t pt = 9)
{
    tagMMACODEC c;
    memset(&c, 0, sizeof(c));
    snprintf(c.acCodecName, sizeof(c.acCodecName), "G722");
    c.uiPayloadType = pt;
    c.uiSampleRate = 16;
    c.uiBandWidth = 64;
    c.uiPacketTime = 20;
    c.ui2833Pt = 255;
    return c;
}

// The service on 127.0.0.1:port, the peer on 127.0.0.2:port + 2.
class ChannelTest : public SinksTest {
protected:
    void SetUp() override
    {
        SinksTest::SetUp();
        port_ = FreeEvenPort();
    }
    // The channel opened with SRTP, its receive keyed (key 91, 10-byte tag) as the peer sends
    // protected under SSRC 0x77.
    void OpenWithSrtpReceive()
    {
        tagMMAOPENPARAMS p = Params();
        p.stTrans.bSrtp = 1;
        ASSERT_EQ(MMAOpen(hMma_, &p, kBoth), 0u);
        audiopeer::SrtpSetup in = KeyOf(91, 10, 0);
        tagMMASRTPPARAMS recv = SrtpParams(in);
        ASSERT_EQ(MMAEnableSrtpInfo(hMma_, &recv, 0), 0u);
        ASSERT_TRUE(peer_->ProtectSend(in, 0x77));
    }
    void TearDown() override
    {
        if (hMma_ != nullptr) {
            (void)MMAClose(hMma_, kBoth);
            EXPECT_EQ(MMACloseChannel(hMma_), 0u);
        }
        peer_.reset();
        SinksTest::TearDown();
        QuietDevices();
    }
    // Starts the service with the devices given and binds its sockets; no peer, no channel.
    void StartService(const std::string &mic = "", const std::string &speaker = "")
    {
        if (!mic.empty()) {
            setenv("ZEV_AUDIO_MIC", mic.c_str(), 1);
        }
        if (!speaker.empty()) {
            setenv("ZEV_AUDIO_SPEAKER", speaker.c_str(), 1);
            // The tap log beside it says where playout concealed or dropped (ExpectSpeakerHolds).
            setenv("ZEV_AUDIO_TAP_DIR", dir_.Path().c_str(), 1);
        }
        tagMMAINITPARAMS init = InitParams();
        ASSERT_EQ(MMAInit(&init), 0u);
        tagMMAPREOPENPARAMS pre = PreOpenParams("127.0.0.1", port_, 2);
        void *h = nullptr;
        ASSERT_EQ(MMAPreOpen(&h, &pre), 0u);
        // The pair takes the next free even port when another program took this one since
        // the test chose it.
        ASSERT_EQ(pre.usPort % 2, 0);
        ASSERT_GE(pre.usPort, port_);
        ASSERT_LT(pre.usPort, port_ + 40);
        port_ = pre.usPort;
    }
    // Starts the service with the devices given, binds its sockets and starts the peer.
    void Start(const std::string &mic = "", const std::string &speaker = "")
    {
        ASSERT_NO_FATAL_FAILURE(StartService(mic, speaker));
        // The peer's pair starts two above ours; another program on this machine may hold it
        // (suites run side by side), so the next free pair up is taken.
        for (uint16_t p = static_cast<uint16_t>(port_ + 2); p < port_ + 42; p += 2) {
            peerPort_ = p;
            peer_.reset(new Peer("127.0.0.2", p));
            if (peer_->Ok()) {
                break;
            }
        }
        ASSERT_TRUE(peer_->Ok());
        peer_->Target("127.0.0.1", port_);
        ASSERT_EQ(MMAOpenChannel(&hMma_), 0u);
    }
    uint16_t PeerPort() const
    {
        return peerPort_ != 0 ? peerPort_ : static_cast<uint16_t>(port_ + 2);
    }
    tagMMAOPENPARAMS Params()
    {
        tagMMAOPENPARAMS p;
        memset(&p, 0, sizeof(p));
        p.stEncoder = G722();
        p.stDecoder = G722();
        snprintf(p.stTrans.acLocalIp, sizeof(p.stTrans.acLocalIp), "127.0.0.1");
        p.stTrans.usLocalPort = port_;
        snprintf(p.stTrans.acRemoteIp, sizeof(p.stTrans.acRemoteIp), "127.0.0.2");
        p.stTrans.usRemotePort = PeerPort();
        p.stTrans.usRemoteRtcpPort = static_cast<uint16_t>(PeerPort() + 1);
        p.ucRedundancyPT = 255;
        p.pfnCallback = &EventLog::Callback;
        p.pUserData = &events_;
        return p;
    }
    // The engine channel of the open instance (the only one).
    int32_t EngineChannel()
    {
        for (int32_t c = 0; c < 64; ++c) {
            ZEV_SIM_CHANNEL_STATE s;
            if (ZevAudioSim_GetChannelState(c, &s) == 0 && s.iExists != 0) {
                return c;
            }
        }
        return -1;
    }
    ZEV_SIM_CHANNEL_STATE State()
    {
        ZEV_SIM_CHANNEL_STATE s;
        memset(&s, 0, sizeof(s));
        EXPECT_EQ(ZevAudioSim_GetChannelState(EngineChannel(), &s), 0);
        return s;
    }
    _ZEV_CHANNEL_STATISTICS_STRU Stats()
    {
        _ZEV_CHANNEL_STATISTICS_STRU s;
        memset(&s, 0, sizeof(s));
        EXPECT_EQ(ZEV_GetChannelStatistics(EngineChannel(), &s), 0);
        return s;
    }
    std::vector<Arrival> Rtp(bool bRtcp = false)
    {
        std::vector<Arrival> out;
        for (Arrival &a : peer_->Arrivals()) {
            if (a.bRtcp == bRtcp) {
                out.push_back(a);
            }
        }
        return out;
    }

    // Stops what ulSwitch names, closes the channel and ends the service, which writes the
    // speaker file.
    void StopCloseAndExit(unsigned long ulSwitch)
    {
        EXPECT_EQ(MMAStop(hMma_, ulSwitch), 0u);
        EXPECT_EQ(MMAClose(hMma_, kBoth), 0u);
        EXPECT_EQ(MMACloseChannel(hMma_), 0u);
        hMma_ = nullptr;
        EXPECT_EQ(MMAExit(), 0u);
    }

    // The RTP that reached the peer (clear form) is one stream of payload type pt: version 2,
    // one SSRC, consecutive sequence numbers, time stamps uiTsStep apart. False when a packet
    // has no payload.
    bool ExpectOneStream(const std::vector<Arrival> &rtp, uint8_t pt, uint32_t uiTsStep)
    {
        for (size_t i = 0; i < rtp.size(); ++i) {
            const std::vector<uint8_t> &pkt = rtp[i].clear;
            if (pkt.size() <= 12) {
                ADD_FAILURE() << "packet " << i << " not unprotected";
                return false;
            }
            EXPECT_EQ(pkt[0], 0x80) << "packet " << i;
            EXPECT_EQ(pkt[1] & 0x7F, pt) << "packet " << i;
            EXPECT_EQ(Be32(&pkt[8]), Be32(&rtp[0].clear[8])) << "packet " << i;
            if (i > 0) {
                const std::vector<uint8_t> &prev = rtp[i - 1].clear;
                EXPECT_EQ(static_cast<uint16_t>((pkt[2] << 8 | pkt[3]) - (prev[2] << 8 | prev[3])),
                          1)
                    << "packet " << i;
                EXPECT_EQ(Be32(&pkt[4]) - Be32(&prev[4]), uiTsStep) << "packet " << i;
            }
        }
        return true;
    }

    // tshark's reading of the peer's capture (the clear form of what arrived): RTP of one SSRC
    // with consecutive sequence numbers and time stamps 160 apart; RTCP sender and receiver
    // reports of that SSRC, each followed by an SDES chunk with a CNAME; no malformed packet.
    void ExpectTsharkReadsTheCapture(uint32_t uiSsrc)
    {
        const std::string stamps = "%H:%M:%S.";
        std::string rtpDump = peer_->Text2pcapInput(false, true);
        std::string rtcpDump = peer_->Text2pcapInput(true, true);
        const std::string rtpAs = "udp.port==" + std::to_string(PeerPort()) + ",rtp";
        const std::string rtcpAs = "udp.port==" + std::to_string(PeerPort() + 1) + ",rtcp";
        std::vector<std::string> rtp =
            TsharkDump(dir_, rtpDump, port_, PeerPort(), rtpAs,
                       "-e rtp.ssrc -e rtp.seq -e rtp.timestamp -e frame.time_relative", stamps);
        ASSERT_GT(rtp.size(), 50u);
        char want[16];
        snprintf(want, sizeof(want), "0x%08x", uiSsrc);
        unsigned long seq = 0, ts = 0;
        for (size_t i = 0; i < rtp.size(); ++i) {
            std::istringstream f(rtp[i]);
            std::string ssrc;
            unsigned long s = 0, t = 0;
            double at = 0;
            ASSERT_TRUE(static_cast<bool>(f >> ssrc >> s >> t >> at)) << rtp[i];
            EXPECT_EQ(ssrc, want) << "packet " << i;
            if (i > 0) {
                EXPECT_EQ((s - seq) & 0xFFFF, 1u) << "packet " << i;
                EXPECT_EQ((t - ts) & 0xFFFFFFFF, 160u) << "packet " << i;
            }
            seq = s;
            ts = t;
        }
        std::vector<std::string> rtcp =
            TsharkDump(dir_, rtcpDump, port_ + 1, PeerPort() + 1, rtcpAs,
                       "-e rtcp.pt -e rtcp.senderssrc -e rtcp.sdes.type -e rtcp.sdes.text", stamps);
        ASSERT_GE(rtcp.size(), 2u);
        std::set<std::string> kinds;
        for (const std::string &line : rtcp) {
            std::istringstream f(line);
            std::string pts, ssrc, types, cname;
            ASSERT_TRUE(static_cast<bool>(f >> pts >> ssrc >> types >> cname)) << line;
            kinds.insert(pts);
            EXPECT_EQ(ssrc, want) << line;
            EXPECT_EQ(types, "1,0") << line;  // CNAME, then the end of the list
        }
        EXPECT_EQ(kinds, (std::set<std::string>{"200,202", "201,202"}));
        struct Capture {
            const std::string &dump;
            int from;
            int to;
            const std::string &as;
        };
        for (const Capture &c : {Capture{rtpDump, port_, PeerPort(), rtpAs},
                                 Capture{rtcpDump, port_ + 1, PeerPort() + 1, rtcpAs}}) {
            EXPECT_TRUE(TsharkDump(dir_, c.dump, c.from, c.to, c.as,
                                   "-e frame.number -Y _ws.malformed", stamps)
                            .empty())
                << c.as;
        }
    }

    uint16_t port_ = 0;
    uint16_t peerPort_ = 0;
    void *hMma_ = nullptr;
    std::unique_ptr<Peer> peer_;
    nuvtest::ScratchDir dir_;
};

}  // namespace audiotest

#endif
