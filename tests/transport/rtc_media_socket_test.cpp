// The RTP/RTCP socket pairs on loopback: the port search, traffic both ways, close and clear,
// the descriptor-set bounds and the change of the local address while media threads run.

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "../os_adapter/test_support.h"
#include "osak_mem.h"
#include "rtc_call_gate.h"
#include "rtc_media_socket.h"
#include "transport_test_util.h"

namespace {

using transport_test::BoundUdp;
using transport_test::FreeEvenBlock;
using transport_test::HostLogged;
using transport_test::HostLogScope;
using transport_test::LocalPort;
using transport_test::Loopback;
using transport_test::RecvWithin;
using transport_test::TakeHostLines;

constexpr int kWaitMs = 5000;

class RtcMediaSocketTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        RtcMediaCloseSocket(RTC_MEDIA_AUDIO_RTP);
        RtcMediaCloseSocket(RTC_MEDIA_VIDEO_RTP);
        for (int fd : held_) {
            close(fd);
        }
    }

    // Holds 127.0.0.1:port so that the pair cannot take it.
    void Hold(uint16_t port)
    {
        int fd = BoundUdp(port);
        ASSERT_GE(fd, 0) << port;
        held_.push_back(fd);
    }

    // A select on the pair with a bounded wait; the ready count.
    static int WaitReadable(int kind, void *set, int ms)
    {
        RtcMediaFdZero(set);
        RtcMediaFdSet(kind, set);
        RtcMediaFdSet(kind + 1, set);
        timeval tv = {ms / 1000, (ms % 1000) * 1000};
        return RtcMediaSelect(kind, set, nullptr, nullptr, &tv);
    }

    HostLogScope log_;
    std::vector<int> held_;
};

TEST_F(RtcMediaSocketTest, PortSearchSkipsAPortInUse)
{
    uint16_t base = FreeEvenBlock(20000, 4);
    ASSERT_NE(base, 0);
    Hold(base);
    Hold(base + 1);
    unsigned short port = base;
    ASSERT_EQ(RtcMediaCreateSocket(RTC_MEDIA_AUDIO_RTP, "127.0.0.1", 0, &port), 0);
    EXPECT_EQ(port, base + 2);
    EXPECT_EQ(LocalPort(g_rtcAudioSocket.iRtpSocket), base + 2);
    EXPECT_EQ(LocalPort(g_rtcAudioSocket.iRtcpSocket), base + 3);
    EXPECT_EQ(ntohs(g_rtcAudioSocket.stLocalRtcp.sin_port), base + 3);
    auto lines = TakeHostLines();
    // The local address is masked in the log.
    EXPECT_TRUE(HostLogged(lines, "create audio socket ok, local addr:127.**.**.1"));
    EXPECT_FALSE(HostLogged(lines, "127.0.0.1"));
}

TEST_F(RtcMediaSocketTest, TenPortsInUseFailAndLeaveThePort)
{
    uint16_t base = FreeEvenBlock(22000, 20);
    ASSERT_NE(base, 0);
    for (int i = 0; i < 20; i += 2) {
        Hold(base + i);
    }
    unsigned short port = base;
    EXPECT_EQ(RtcMediaCreateSocket(RTC_MEDIA_VIDEO_RTP, "127.0.0.1", 0, &port), -1);
    EXPECT_EQ(port, base);
    EXPECT_EQ(g_rtcVideoSocket.iRtpSocket, -1);
    EXPECT_EQ(g_rtcVideoSocket.iRtcpSocket, -1);
    EXPECT_TRUE(HostLogged(TakeHostLines(), "create video socket fail"));
}

TEST_F(RtcMediaSocketTest, BadKindsAndArguments)
{
    unsigned short port = 30000;
    EXPECT_EQ(RtcMediaCreateSocket(1, "127.0.0.1", 0, &port), -1);
    EXPECT_EQ(RtcMediaCreateSocket(RTC_MEDIA_AUDIO_RTP, nullptr, 0, &port), -1);
    EXPECT_EQ(RtcMediaCreateSocket(RTC_MEDIA_AUDIO_RTP, "127.0.0.1", 0, nullptr), -1);
    EXPECT_EQ(RtcMediaSendTo(4, "x", 1), -1);
    EXPECT_EQ(RtcMediaRecvfrom(-1, nullptr, 0, nullptr, nullptr), -1);
    EXPECT_EQ(RtcMediaSetSockOpt(9, 0, 0, nullptr, 0), -1);
    EXPECT_EQ(RtcMediaUpdateAudioLocalAddr(nullptr), -1);
    void *set = RtcMediaAllocSets();
    ASSERT_NE(set, nullptr);
    timeval tv = {0, 0};
    EXPECT_EQ(RtcMediaSelect(RTC_MEDIA_AUDIO_RTCP, set, nullptr, nullptr, &tv), -1);
    EXPECT_EQ(RtcMediaSelect(RTC_MEDIA_VIDEO_RTCP, set, nullptr, nullptr, &tv), -1);
    EXPECT_EQ(RtcMediaSelect(RTC_MEDIA_AUDIO_RTP, set, nullptr, nullptr, &tv), -1);  // closed
    EXPECT_TRUE(HostLogged(TakeHostLines(), "audio rtpSocket invalid"));
    EXPECT_EQ(RtcMediaRecvfrom(RTC_MEDIA_AUDIO_RTP, set, 8, nullptr, nullptr), -1);
    RtcMediaFdSet(RTC_MEDIA_VIDEO_RTP, set);
    EXPECT_EQ(RtcMediaCheckSets(RTC_MEDIA_VIDEO_RTP, set), 0);
    RtcMediaFdSet(RTC_MEDIA_AUDIO_RTP, nullptr);
    EXPECT_EQ(RtcMediaCheckSets(RTC_MEDIA_AUDIO_RTP, nullptr), 0);
    OSAK_MemFreeD(set, __LINE__, __FILE__);
}

TEST_F(RtcMediaSocketTest, TrafficBothWaysOnBothSockets)
{
    uint16_t base = FreeEvenBlock(24000, 2);
    ASSERT_NE(base, 0);
    unsigned short port = base;
    ASSERT_EQ(RtcMediaCreateSocket(RTC_MEDIA_VIDEO_RTP, "127.0.0.1", 0, &port), 0);
    uint16_t peerBase = FreeEvenBlock(base + 2, 2);
    int peerRtp = BoundUdp(peerBase);
    int peerRtcp = BoundUdp(peerBase + 1);
    ASSERT_GE(peerRtp, 0);
    ASSERT_GE(peerRtcp, 0);
    held_ = {peerRtp, peerRtcp};
    RtcMediaSetRemoteAddr(RTC_MEDIA_VIDEO_RTP, "127.0.0.1", peerBase);
    EXPECT_TRUE(HostLogged(TakeHostLines(), "Video SetRemoteAddr(127.**.**.1,"));

    EXPECT_EQ(RtcMediaSendTo(RTC_MEDIA_VIDEO_RTP, "rtp", 3), 3);
    EXPECT_EQ(RtcMediaSendTo(RTC_MEDIA_VIDEO_RTCP, "rtcp", 4), 4);
    sockaddr_in from{};
    EXPECT_EQ(RecvWithin(peerRtp, kWaitMs, &from), "rtp");
    EXPECT_EQ(ntohs(from.sin_port), port);
    EXPECT_EQ(RecvWithin(peerRtcp, kWaitMs, &from), "rtcp");
    EXPECT_EQ(ntohs(from.sin_port), port + 1);

    sockaddr_in toRtcp = Loopback(port + 1);
    ASSERT_EQ(sendto(peerRtp, "back", 4, 0, reinterpret_cast<sockaddr *>(&toRtcp), sizeof(toRtcp)),
              4);
    void *set = RtcMediaAllocSets();
    ASSERT_EQ(WaitReadable(RTC_MEDIA_VIDEO_RTP, set, kWaitMs), 1);
    EXPECT_EQ(RtcMediaCheckSets(RTC_MEDIA_VIDEO_RTP, set), 0);
    EXPECT_EQ(RtcMediaCheckSets(RTC_MEDIA_VIDEO_RTCP, set), 1);
    char buf[16];
    sockaddr_in src{};
    socklen_t len = sizeof(src);
    EXPECT_EQ(RtcMediaRecvfrom(RTC_MEDIA_VIDEO_RTCP, buf, sizeof(buf),
                               reinterpret_cast<sockaddr *>(&src), &len),
              4);
    EXPECT_EQ(std::string(buf, 4), "back");
    EXPECT_EQ(ntohs(src.sin_port), peerBase);
    int size = 1 << 16;
    EXPECT_EQ(RtcMediaSetSockOpt(RTC_MEDIA_VIDEO_RTP, SOL_SOCKET, SO_RCVBUF, &size, sizeof(size)),
              0);
    OSAK_MemFreeD(set, __LINE__, __FILE__);
}

TEST_F(RtcMediaSocketTest, ClearKeepsAndCloseDropsTheRemoteAddress)
{
    uint16_t base = FreeEvenBlock(26000, 2);
    unsigned short port = base;
    ASSERT_EQ(RtcMediaCreateSocket(RTC_MEDIA_AUDIO_RTP, "127.0.0.1", 0, &port), 0);
    RtcMediaSetRemoteAddr(RTC_MEDIA_AUDIO_RTP, "127.0.0.1", 40000);
    RtcMediaClearLocalSocket(RTC_MEDIA_AUDIO_RTP);
    EXPECT_EQ(g_rtcAudioSocket.iRtpSocket, -1);
    EXPECT_EQ(g_rtcAudioSocket.iRtcpSocket, -1);
    EXPECT_EQ(g_rtcAudioSocket.stLocalRtp.sin_port, 0);
    EXPECT_EQ(ntohs(g_rtcAudioSocket.stRemoteRtp.sin_port), 40000);
    EXPECT_EQ(ntohs(g_rtcAudioSocket.stRemoteRtcp.sin_port), 40001);
    EXPECT_EQ(g_rtcAudioSocket.stRemoteRtp.sin_addr.s_addr, htonl(INADDR_LOOPBACK));
    RtcMediaCloseSocket(RTC_MEDIA_AUDIO_RTP);
    EXPECT_EQ(g_rtcAudioSocket.stRemoteRtp.sin_port, 0);
    EXPECT_EQ(g_rtcAudioSocket.stRemoteRtp.sin_addr.s_addr, 0u);
    EXPECT_EQ(g_rtcAudioSocket.stRemoteRtcp.sin_port, 0);
    auto lines = TakeHostLines();
    EXPECT_TRUE(HostLogged(lines, "clear audio local socket"));
    EXPECT_TRUE(HostLogged(lines, "close audio socket"));
}

TEST_F(RtcMediaSocketTest, CreateOnAnOpenPairClosesItFirst)
{
    uint16_t base = FreeEvenBlock(28000, 4);
    unsigned short port = base;
    ASSERT_EQ(RtcMediaCreateSocket(RTC_MEDIA_AUDIO_RTP, "127.0.0.1", 0, &port), 0);
    port = base;
    ASSERT_EQ(RtcMediaCreateSocket(RTC_MEDIA_AUDIO_RTP, "127.0.0.1", 0, &port), 0);
    EXPECT_EQ(port, base);  // the old pair's ports were free again
    EXPECT_TRUE(HostLogged(TakeHostLines(), "audio socket not close, close it before create !"));
}

// A move to another address binds the new pair before the old one goes, on the pair's port when
// that is free there: a move back keeps the port, one elsewhere to a port already taken there
// takes the next free one, and a create on the open pair at another address moves it the same
// way.
TEST_F(RtcMediaSocketTest, AMoveBindsTheNewPairFirstOnThePortItHas)
{
    uint16_t base = FreeEvenBlock(38000, 4);
    ASSERT_NE(base, 0);
    unsigned short port = base;
    ASSERT_EQ(RtcMediaCreateSocket(RTC_MEDIA_AUDIO_RTP, "127.0.0.1", 0, &port), 0);
    RtcMediaSetRemoteAddr(RTC_MEDIA_AUDIO_RTP, "127.0.0.1", 40000);
    for (const char *addr : {"127.0.0.2", "127.0.0.1", "127.0.0.1"}) {
        SCOPED_TRACE(addr);
        ASSERT_EQ(RtcMediaUpdateAudioLocalAddr(addr), 0);
        EXPECT_EQ(LocalPort(g_rtcAudioSocket.iRtpSocket), base);
        EXPECT_EQ(LocalPort(g_rtcAudioSocket.iRtcpSocket), base + 1);
        EXPECT_EQ(g_rtcAudioSocket.stLocalRtp.sin_addr.s_addr, inet_addr(addr));
        EXPECT_EQ(ntohs(g_rtcAudioSocket.stRemoteRtp.sin_port), 40000);
    }
    int held = BoundUdp(base, "127.0.0.3");
    ASSERT_GE(held, 0);
    held_.push_back(held);
    ASSERT_EQ(RtcMediaUpdateAudioLocalAddr("127.0.0.3"), 0);
    EXPECT_EQ(LocalPort(g_rtcAudioSocket.iRtpSocket), base + 2);
    port = static_cast<unsigned short>(base + 2);
    ASSERT_EQ(RtcMediaCreateSocket(RTC_MEDIA_AUDIO_RTP, "127.0.0.4", 0, &port), 0);
    EXPECT_EQ(port, base + 2);
    EXPECT_EQ(g_rtcAudioSocket.stLocalRtp.sin_addr.s_addr, inet_addr("127.0.0.4"));
    EXPECT_EQ(g_rtcAudioSocket.stRemoteRtp.sin_port, 0);  // a create forgets the far end
}

// A move or a create the sockets cannot carry (an address this machine does not have, a text
// that is no IPv4 address, the all-ones address a text that cannot be read turns into) is
// refused with its line and leaves the pair where it was: its sockets, its port, its far end,
// and traffic both ways. A far address of a text that is no address is refused too.
TEST_F(RtcMediaSocketTest, AMoveThatCannotBeMadeLeavesThePair)
{
    uint16_t base = FreeEvenBlock(40000, 2);
    ASSERT_NE(base, 0);
    unsigned short port = base;
    ASSERT_EQ(RtcMediaCreateSocket(RTC_MEDIA_VIDEO_RTP, "127.0.0.1", 0, &port), 0);
    int peer = BoundUdp(0);
    held_.push_back(peer);
    RtcMediaSetRemoteAddr(RTC_MEDIA_VIDEO_RTP, "127.0.0.1", LocalPort(peer));
    const int rtp = g_rtcVideoSocket.iRtpSocket;
    struct Row {
        const char *addr;
        const char *line;
    } const rows[] = {
        {"192.0.2.77", "create video socket fail: the pair stays where it is"},
        {"garbage", "video pair not moved: not an address a socket can be bound on"},
        {"", "video pair not moved: not an address a socket can be bound on"},
        {"255.255.255.255", "video pair not moved: not an address a socket can be bound on"},
        {"::1", "video pair not moved: not an address a socket can be bound on"},
        {"127.1", "video pair not moved: not an address a socket can be bound on"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.addr);
        TakeHostLines();
        EXPECT_EQ(RtcMediaUpdateVideoLocalAddr(r.addr), -1);
        unsigned short again = base;
        EXPECT_EQ(RtcMediaCreateSocket(RTC_MEDIA_VIDEO_RTP, r.addr, 0, &again), -1);
        if (RtcMediaAddrUsable(r.addr) == 0) {
            RtcMediaSetRemoteAddr(RTC_MEDIA_VIDEO_RTP, r.addr, 50000);
        }
        const auto lines = TakeHostLines();
        EXPECT_TRUE(HostLogged(lines, r.line));
        EXPECT_TRUE(HostLogged(lines, "err: update video local addr fail"));
        EXPECT_EQ(g_rtcVideoSocket.iRtpSocket, rtp);
        EXPECT_EQ(LocalPort(g_rtcVideoSocket.iRtpSocket), base);
        EXPECT_EQ(ntohs(g_rtcVideoSocket.stRemoteRtp.sin_port), LocalPort(peer));
        EXPECT_EQ(RtcMediaSendTo(RTC_MEDIA_VIDEO_RTP, "out", 3), 3);
        EXPECT_EQ(RecvWithin(peer, kWaitMs), "out");
        sockaddr_in to = Loopback(base);
        ASSERT_EQ(sendto(peer, "in", 2, 0, reinterpret_cast<sockaddr *>(&to), sizeof(to)), 2);
        EXPECT_EQ(RecvWithin(g_rtcVideoSocket.iRtpSocket, kWaitMs), "in");
    }
    EXPECT_EQ(RtcMediaAddrUsable(nullptr), 0);
}

TEST_F(RtcMediaSocketTest, PortSumsWrapAt16Bits)
{
    // RTP port 65534 has its RTCP port at 65535; the next candidate wraps to 0 (any port).
    unsigned short port = 65534;
    int ret = RtcMediaCreateSocket(RTC_MEDIA_AUDIO_RTP, "127.0.0.1", 0, &port);
    if (ret == 0 && port == 65534) {
        EXPECT_EQ(LocalPort(g_rtcAudioSocket.iRtcpSocket), 65535);
    }
    RtcMediaSetRemoteAddr(RTC_MEDIA_AUDIO_RTP, "127.0.0.1", 65535);
    EXPECT_EQ(g_rtcAudioSocket.stRemoteRtcp.sin_port, 0);
}

// While a medium's address changes, its calls answer 0 and touch no socket.
TEST_F(RtcMediaSocketTest, CallsDuringAnUpdateAnswerZero)
{
    uint16_t base = FreeEvenBlock(30000, 2);
    unsigned short port = base;
    ASSERT_EQ(RtcMediaCreateSocket(RTC_MEDIA_AUDIO_RTP, "127.0.0.1", 0, &port), 0);
    int peer = BoundUdp(0);
    held_ = {peer};
    RtcMediaSetRemoteAddr(RTC_MEDIA_AUDIO_RTP, "127.0.0.1", LocalPort(peer));
    void *set = RtcMediaAllocSets();
    g_isRtcAudioLocalIpUpdating = 1;
    TakeHostLines();
    EXPECT_EQ(RtcMediaSendTo(RTC_MEDIA_AUDIO_RTP, "x", 1), 0);
    EXPECT_EQ(RtcMediaSendTo(RTC_MEDIA_AUDIO_RTCP, "x", 1), 0);
    char buf[4];
    EXPECT_EQ(RtcMediaRecvfrom(RTC_MEDIA_AUDIO_RTP, buf, sizeof(buf), nullptr, nullptr), 0);
    timeval tv = {0, 0};
    EXPECT_EQ(RtcMediaSelect(RTC_MEDIA_AUDIO_RTP, set, nullptr, nullptr, &tv), 0);
    EXPECT_EQ(RtcMediaSelect(RTC_MEDIA_AUDIO_RTCP, set, nullptr, nullptr, &tv), 0);
    int one = 1;
    EXPECT_EQ(RtcMediaSetSockOpt(RTC_MEDIA_AUDIO_RTP, SOL_SOCKET, SO_REUSEADDR, &one, 4), 0);
    RtcMediaFdSet(RTC_MEDIA_AUDIO_RTP, set);
    EXPECT_EQ(static_cast<uint32_t *>(set)[g_rtcAudioSocket.iRtpSocket / 32], 0u);
    EXPECT_TRUE(HostLogged(TakeHostLines(), "AudioLocalIpUpdating"));
    // The video medium is not affected.
    EXPECT_EQ(RtcMediaSelect(RTC_MEDIA_VIDEO_RTP, set, nullptr, nullptr, &tv), -1);
    g_isRtcAudioLocalIpUpdating = 0;
    EXPECT_EQ(RecvWithin(peer, 100), "");
    EXPECT_EQ(RtcMediaSendTo(RTC_MEDIA_AUDIO_RTP, "y", 1), 1);
    EXPECT_EQ(RecvWithin(peer, kWaitMs), "y");
    OSAK_MemFreeD(set, __LINE__, __FILE__);
}

// Descriptors at or above 1024 have no bit in the 128-byte sets: they are ignored, and select
// is refused rather than handed a count past the sets.
TEST_F(RtcMediaSocketTest, DescriptorsBeyondTheSetAreRefused)
{
    rlimit lim{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &lim), 0);
    if (lim.rlim_max < 1100) {
        GTEST_SKIP() << "descriptor limit " << lim.rlim_max;
    }
    rlimit raised = lim;
    raised.rlim_cur = lim.rlim_max;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &raised), 0);
    uint16_t base = FreeEvenBlock(32000, 2);
    unsigned short port = base;
    ASSERT_EQ(RtcMediaCreateSocket(RTC_MEDIA_VIDEO_RTP, "127.0.0.1", 0, &port), 0);
    int high = dup2(g_rtcVideoSocket.iRtcpSocket, 1090);
    ASSERT_EQ(high, 1090);
    close(g_rtcVideoSocket.iRtcpSocket);
    g_rtcVideoSocket.iRtcpSocket = high;

    void *set = RtcMediaAllocSets();
    RtcMediaFdSet(RTC_MEDIA_VIDEO_RTCP, set);
    for (int i = 0; i < RTC_MEDIA_SET_BYTES / 4; i++) {
        EXPECT_EQ(static_cast<uint32_t *>(set)[i], 0u);
    }
    EXPECT_EQ(RtcMediaCheckSets(RTC_MEDIA_VIDEO_RTCP, set), 0);
    timeval tv = {0, 0};
    EXPECT_EQ(RtcMediaSelect(RTC_MEDIA_VIDEO_RTP, set, nullptr, nullptr, &tv), -1);
    OSAK_MemFreeD(set, __LINE__, __FILE__);
    RtcMediaCloseSocket(RTC_MEDIA_VIDEO_RTP);
    EXPECT_EQ(setrlimit(RLIMIT_NOFILE, &lim), 0);
}

// A receiver keeps selecting and reading the video pair while the local address changes: the
// change waits for its calls, the pair moves to 127.0.0.2 on its port, the remote address stays,
// and media flows on.
TEST_F(RtcMediaSocketTest, UpdateWhileAReceiverRuns)
{
    uint16_t base = FreeEvenBlock(34000, 2);
    unsigned short port = base;
    ASSERT_EQ(RtcMediaCreateSocket(RTC_MEDIA_VIDEO_RTP, "127.0.0.1", 0, &port), 0);
    int peer = BoundUdp(0);
    held_ = {peer};
    RtcMediaSetRemoteAddr(RTC_MEDIA_VIDEO_RTP, "127.0.0.1", LocalPort(peer));

    std::atomic<bool> stop{false};
    std::atomic<int> received{0};
    std::thread receiver([&] {
        void *set = RtcMediaAllocSets();
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!stop && std::chrono::steady_clock::now() < end) {
            if (WaitReadable(RTC_MEDIA_VIDEO_RTP, set, 5) <= 0) {
                continue;
            }
            char buf[64];
            if (RtcMediaCheckSets(RTC_MEDIA_VIDEO_RTP, set) != 0 &&
                RtcMediaRecvfrom(RTC_MEDIA_VIDEO_RTP, buf, sizeof(buf), nullptr, nullptr) > 0) {
                received++;
            }
            RtcMediaSendTo(RTC_MEDIA_VIDEO_RTCP, "rr", 2);
        }
        OSAK_MemFreeD(set, __LINE__, __FILE__);
    });

    auto sendUntilReceived = [&](in_addr_t at, uint16_t to, int count) {
        sockaddr_in a = Loopback(to);
        a.sin_addr.s_addr = at;
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (received < count && std::chrono::steady_clock::now() < end) {
            sendto(peer, "m", 1, 0, reinterpret_cast<sockaddr *>(&a), sizeof(a));
            RecvWithin(peer, 5);
        }
        return received >= count;
    };
    EXPECT_TRUE(sendUntilReceived(htonl(INADDR_LOOPBACK), port, 1));
    EXPECT_EQ(RtcMediaUpdateVideoLocalAddr("127.0.0.2"), 0);
    EXPECT_EQ(ntohs(g_rtcVideoSocket.stLocalRtp.sin_port), port);
    EXPECT_EQ(ntohs(g_rtcVideoSocket.stRemoteRtp.sin_port), LocalPort(peer));
    EXPECT_TRUE(sendUntilReceived(htonl(0x7F000002), port, received + 1));
    stop = true;
    receiver.join();
    auto lines = TakeHostLines();
    EXPECT_TRUE(HostLogged(lines, "RtcMediaUpdateVideoLocalAddr enter, localaddr:127.**.**.2"));
    EXPECT_TRUE(HostLogged(lines, "RtcMediaUpdateVideoLocalAddr ok, new port:"));
}

// A select in flight when the change begins finishes before the sockets are replaced. The
// select is known to be in flight by the count the sockets' own call gate keeps for it; a
// select that ended before the test saw it (a loaded machine) is tried again.
TEST_F(RtcMediaSocketTest, UpdateWaitsForASelectInFlight)
{
    uint16_t base = FreeEvenBlock(36000, 2);
    unsigned short port = base;
    ASSERT_EQ(RtcMediaCreateSocket(RTC_MEDIA_AUDIO_RTP, "127.0.0.1", 0, &port), 0);
    bool judged = false;
    for (int attempt = 0; attempt < 5 && !judged; attempt++) {
        std::atomic<rtcmedia::CallSlot *> slot{nullptr};
        std::atomic<bool> selectDone{false};
        std::thread selector([&] {
            void *set = RtcMediaAllocSets();
            RtcMediaFdSet(RTC_MEDIA_AUDIO_RTP, set);
            timeval tv = {1, 0};  // well within the change's bound for calls to drain
            slot = rtcmedia::ThisThreadSlot();
            RtcMediaSelect(RTC_MEDIA_AUDIO_RTP, set, nullptr, nullptr, &tv);
            selectDone = true;
            OSAK_MemFreeD(set, __LINE__, __FILE__);
        });
        auto inSelect = [&] {
            rtcmedia::CallSlot *s = slot.load();
            return s != nullptr && s->inCall[rtcmedia::kMediumAudio].load() > 0;
        };
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!inSelect() && !selectDone && std::chrono::steady_clock::now() < end) {
            std::this_thread::yield();
        }
        if (inSelect()) {
            // Between two loopback addresses, there and back: each attempt moves the pair.
            int ret = RtcMediaUpdateAudioLocalAddr(attempt % 2 == 0 ? "127.0.0.2" : "127.0.0.1");
            bool doneBeforeReturn = selectDone.load();
            EXPECT_EQ(ret, 0);
            EXPECT_TRUE(doneBeforeReturn);
            judged = true;
        }
        selector.join();
    }
    EXPECT_TRUE(judged) << "the select was never seen in flight";
}

}  // namespace
