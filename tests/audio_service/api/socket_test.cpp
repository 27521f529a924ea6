// The audio socket pair on 127.0.0.1: creation by MMAPreOpen over a port range, held ports,
// the bound ports as `ss` lists them, the local address change and the sub-tunnel counters on
// plain sockets.
#include <unistd.h>

#include "audio_test_util.h"
#include "socket_util.h"

namespace audiotest {
namespace {

TEST(SocketBeforeInitTest, PreOpenAndPostCloseNeedTheService)
{
    tagMMAPREOPENPARAMS p = PreOpenParams("127.0.0.1", 40000, 20);
    void *h = nullptr;
    EXPECT_EQ(MMAPreOpen(&h, &p), 2u);
    EXPECT_EQ(MMAPostClose(), 2u);
}

using SocketTest = ServiceTest;

TEST_F(SocketTest, RangesAndRefusedArguments)
{
    struct Case {
        int32_t range;
        int32_t written;  // the range as the record holds it afterwards
        uint32_t result;
    };
    uint16_t port = FreeEvenPort();
    void *h = nullptr;
    for (const Case &c :
         {Case{21, 20, 0}, Case{20, 20, 0}, Case{1, 0, 0}, Case{0, 0, 4}, Case{-3, -3, 4}}) {
        SCOPED_TRACE(c.range);
        tagMMAPREOPENPARAMS p = PreOpenParams("127.0.0.1", port, c.range);
        EXPECT_EQ(MMAPreOpen(&h, &p), c.result);
        EXPECT_EQ(p.iRange, c.written);
        EXPECT_EQ(h, nullptr);  // the handle word is only tested
        if (c.result == 0) {
            EXPECT_EQ(p.usPort, port);
            EXPECT_EQ(MMAPostClose(), 0u);
        }
    }
    tagMMAPREOPENPARAMS p = PreOpenParams("127.0.0.1", port, 20);
    EXPECT_EQ(MMAPreOpen(nullptr, &p), 4u);
    EXPECT_EQ(MMAPreOpen(&h, nullptr), 4u);
    EXPECT_EQ(LogSink::Get().Count("hPmma is null!"), 1u);
    EXPECT_EQ(LogSink::Get().Count("pstOpenParams is null!"), 1u);
    EXPECT_EQ(LogSink::Get().Count("iRange is invalid!"), 2u);
}

TEST_F(SocketTest, HeldPortIsSkippedAndTheBoundPortIsWhatSsLists)
{
    uint16_t port = FreeEvenPort();
    int held = Bind("127.0.0.1", port);
    ASSERT_GE(held, 0);
    tagMMAPREOPENPARAMS p = PreOpenParams("127.0.0.1", port, 20);
    void *h = nullptr;
    ASSERT_EQ(MMAPreOpen(&h, &p), 0u);
    EXPECT_EQ(p.usPort, port + 2);
    std::set<std::string> socks = UdpSockets();
    EXPECT_EQ(socks.count(At("127.0.0.1", p.usPort)), 1u);
    EXPECT_EQ(socks.count(At("127.0.0.1", p.usPort + 1)), 1u);
    EXPECT_EQ(LogSink::Get().Count("MMAPreOpen(127.**.**.1," + std::to_string(p.usPort) + ") OK"),
              1u);

    // A second pre-open replaces the pair.
    tagMMAPREOPENPARAMS again = PreOpenParams("127.0.0.1", port + 2, 2);
    ASSERT_EQ(MMAPreOpen(&h, &again), 0u);
    EXPECT_EQ(again.usPort, port + 2);

    ASSERT_EQ(MMAPostClose(), 0u);
    socks = UdpSockets();
    EXPECT_EQ(socks.count(At("127.0.0.1", p.usPort)), 0u);
    EXPECT_EQ(socks.count(At("127.0.0.1", p.usPort + 1)), 0u);
    close(held);
}

TEST_F(SocketTest, LocalAddressChangeKeepsThePort)
{
    uint16_t port = FreeEvenPort();
    tagMMAPREOPENPARAMS p = PreOpenParams("127.0.0.1", port, 20);
    void *h = nullptr;
    ASSERT_EQ(MMAPreOpen(&h, &p), 0u);
    EXPECT_EQ(MMAUpdateLocalAddr("127.0.0.2"), 0u);
    std::set<std::string> socks = UdpSockets();
    EXPECT_EQ(socks.count(At("127.0.0.2", port)), 1u);
    EXPECT_EQ(socks.count(At("127.0.0.2", port + 1)), 1u);
    EXPECT_EQ(socks.count(At("127.0.0.1", port)), 0u);
    EXPECT_EQ(LogSink::Get().Count("MMAUpdateLocalAddr enter: localAddr:127.**.**.2"), 1u);
    EXPECT_EQ(LogSink::Get().Count("MMAUpdateLocalAddr leave: localAddr:127.**.**.2"), 1u);

    // An address no socket can be bound to: the pair stays where it is.
    EXPECT_EQ(MMAUpdateLocalAddr("192.0.2.77"), 1u);
    EXPECT_EQ(LogSink::Get().Count("RtcMediaUpdateLocalAddr fail, localAddr:192.**.**.77"), 1u);
    socks = UdpSockets();
    EXPECT_EQ(socks.count(At("127.0.0.2", port)), 1u);
    EXPECT_EQ(socks.count(At("127.0.0.2", port + 1)), 1u);
    EXPECT_EQ(MMAUpdateLocalAddr(nullptr), 1u);
    EXPECT_EQ(MMAPostClose(), 0u);
}

TEST_F(SocketTest, SubTunnelCallsDoNothingOnPlainSockets)
{
    for (int i = 0; i < 300; ++i) {
        ASSERT_EQ(MMAPxtInitSubTunnel(), 0u);
    }
    EXPECT_EQ(MMAPxtBindSubTunnel(3), 0u);
    for (int i = 0; i < 300; ++i) {
        ASSERT_EQ(MMAPxtUninitSubTunnel(), 0u);
    }
    EXPECT_EQ(LogSink::Get().Count("subtunnel"), 0u);
    EXPECT_EQ(MMAInitTunnel(), 0u);
    EXPECT_EQ(MMASetNetworkType(4), 0u);
    EXPECT_EQ(LogSink::Get().Count("MMASetNetworkType(4)"), 1u);
}

}  // namespace
}  // namespace audiotest
