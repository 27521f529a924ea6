// A channel leg on loopback for the audio service tests: the service on 127.0.0.1, the peer
// (G.722 through spandsp, libsrtp2) on 127.0.0.2, and what the engine stand-in stored.
#ifndef TESTS_AUDIO_SERVICE_CHANNEL_FIXTURE_H
#define TESTS_AUDIO_SERVICE_CHANNEL_FIXTURE_H

#include <dirent.h>
#include <netinet/in.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "audio_peer.h"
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
// Frames the engine conceals while its playout waits for the first packet.
inline constexpr uint32_t kStartConcealment = 6;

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
    // Starts the service with the devices given, binds its sockets and starts the peer.
    void Start(const std::string &mic = "", const std::string &speaker = "")
    {
        if (!mic.empty()) {
            setenv("ZEV_AUDIO_MIC", mic.c_str(), 1);
        }
        if (!speaker.empty()) {
            setenv("ZEV_AUDIO_SPEAKER", speaker.c_str(), 1);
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
        peer_.reset(new Peer("127.0.0.2", PeerPort()));
        ASSERT_TRUE(peer_->Ok());
        peer_->Target("127.0.0.1", port_);
        ASSERT_EQ(MMAOpenChannel(&hMma_), 0u);
    }
    uint16_t PeerPort() const { return static_cast<uint16_t>(port_ + 2); }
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

    uint16_t port_ = 0;
    void *hMma_ = nullptr;
    std::unique_ptr<Peer> peer_;
    nuvtest::ScratchDir dir_;
};

}  // namespace audiotest

#endif
