// Sockets on loopback, descriptor sets, addresses, and the port and interface tests checked
// against what ss and ip report.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "nuv_os_adapter.h"
#include "test_support.h"

namespace {

using Clock = std::chrono::steady_clock;
using nuvtest::RunCommand;

// A socket closed at the end of the scope.
struct Socket {
    int fd;
    Socket(int family, int type) : fd(OSAK_Socket(family, type, 0)) {}
    explicit Socket(int accepted) : fd(accepted) {}
    ~Socket()
    {
        if (fd >= 0) {
            OSAK_CloseSocket(fd);
        }
    }
};

// Loopback address of the family with port 0 (the kernel picks one).
sockaddr_storage Loopback(int family, socklen_t *len)
{
    sockaddr_storage ss = {};
    if (family == AF_INET) {
        auto *in = reinterpret_cast<sockaddr_in *>(&ss);
        in->sin_family = AF_INET;
        in->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        *len = sizeof(sockaddr_in);
    } else {
        auto *in6 = reinterpret_cast<sockaddr_in6 *>(&ss);
        in6->sin6_family = AF_INET6;
        in6->sin6_addr = in6addr_loopback;
        *len = sizeof(sockaddr_in6);
    }
    return ss;
}

uint16_t BindLoopback(int fd, int family)
{
    socklen_t len = 0;
    sockaddr_storage ss = Loopback(family, &len);
    if (OSAK_Bind(fd, reinterpret_cast<sockaddr *>(&ss), len) != 0) {
        return 0;
    }
    len = sizeof(ss);
    if (OSAK_GetSockName(fd, reinterpret_cast<sockaddr *>(&ss), &len) != 0) {
        return 0;
    }
    return family == AF_INET ? ntohs(reinterpret_cast<sockaddr_in *>(&ss)->sin_port)
                             : ntohs(reinterpret_cast<sockaddr_in6 *>(&ss)->sin6_port);
}

// ---- descriptor sets ----

TEST(FdSet, BitOfEachDescriptor)
{
    struct Case {
        int fd;
        int word;
        int bit;
    };
    const Case cases[] = {{0, 0, 0},  {6, 0, 6},  {63, 0, 63},
                          {64, 1, 0}, {70, 1, 6}, {1023, 15, 63}};
    for (const Case &c : cases) {
        OSAK_S_FdSet set;
        ASSERT_EQ(OSAK_FD_ZERO(&set), &set);
        OSAK_FD_SET(c.fd, &set);
        for (int w = 0; w < 16; ++w) {
            uint64_t expect = w == c.word ? (uint64_t{1} << c.bit) : 0;
            EXPECT_EQ(set.aulBits[w], expect) << "descriptor " << c.fd << " word " << w;
        }
        EXPECT_EQ(OSAK_FD_ISSET(c.fd, &set), 1);
        OSAK_FD_CLR(c.fd, &set);
        EXPECT_EQ(OSAK_FD_ISSET(c.fd, &set), 0);
    }
    OSAK_S_FdSet set;
    OSAK_FD_ZERO(&set);
    OSAK_FD_SET(70, &set);
    EXPECT_EQ(OSAK_FD_ISSET(6, &set), 0);
    // The platform's own macros read the same bit.
    fd_set platform;
    static_assert(sizeof(platform) == sizeof(set), "same size");
    memcpy(&platform, &set, sizeof(set));
    EXPECT_TRUE(FD_ISSET(70, &platform));
    EXPECT_FALSE(FD_ISSET(6, &platform));
}

TEST(FdSet, DescriptorOutsideTheSetTouchesNothingBehindIt)
{
    struct Guarded {
        OSAK_S_FdSet set;
        uint64_t guard[16];
    } g;
    memset(&g, 0, sizeof(g));
    for (int fd : {1024, 1025, 4096, 70000, -1, -64}) {
        OSAK_FD_SET(fd, &g.set);
        EXPECT_EQ(OSAK_FD_ISSET(fd, &g.set), 0) << fd;
    }
    memset(g.guard, 0xFF, sizeof(g.guard));
    OSAK_FD_CLR(1024, &g.set);
    OSAK_FD_CLR(2047, &g.set);
    for (uint64_t w : g.set.aulBits) {
        EXPECT_EQ(w, 0u);
    }
    for (uint64_t w : g.guard) {
        EXPECT_EQ(w, ~uint64_t{0});
    }
}

TEST(FdSet, NullSetIsIgnored)
{
    OSAK_FD_SET(3, nullptr);
    OSAK_FD_CLR(3, nullptr);
    EXPECT_EQ(OSAK_FD_ISSET(3, nullptr), 0);
    EXPECT_EQ(OSAK_FD_ZERO(nullptr), nullptr);
}

// ---- real sockets on loopback ----

class LoopbackUdp : public ::testing::TestWithParam<int> {};

TEST_P(LoopbackUdp, SendToAndReceiveFrom)
{
    const int family = GetParam();
    Socket rx(family, SOCK_DGRAM);
    Socket tx(family, SOCK_DGRAM);
    ASSERT_GE(rx.fd, 0);
    ASSERT_GE(tx.fd, 0);
    uint16_t rxPort = BindLoopback(rx.fd, family);
    uint16_t txPort = BindLoopback(tx.fd, family);
    ASSERT_NE(rxPort, 0);
    ASSERT_NE(txPort, 0);

    socklen_t len = 0;
    sockaddr_storage to = Loopback(family, &len);
    if (family == AF_INET) {
        reinterpret_cast<sockaddr_in *>(&to)->sin_port = htons(rxPort);
    } else {
        reinterpret_cast<sockaddr_in6 *>(&to)->sin6_port = htons(rxPort);
    }
    const char payload[] = "rtp over loopback";
    ASSERT_EQ(
        OSAK_Sendto(tx.fd, payload, sizeof(payload), 0, reinterpret_cast<sockaddr *>(&to), len),
        static_cast<ssize_t>(sizeof(payload)));

    // Nothing is lost on loopback, so select sees the datagram within its time-out.
    OSAK_S_FdSet readSet;
    OSAK_FD_ZERO(&readSet);
    OSAK_FD_SET(rx.fd, &readSet);
    timeval tv = {5, 0};
    ASSERT_EQ(OSAK_Select(rx.fd + 1, &readSet, nullptr, nullptr, &tv), 1);
    EXPECT_EQ(OSAK_FD_ISSET(rx.fd, &readSet), 1);

    char buf[64] = {};
    sockaddr_storage from = {};
    socklen_t fromLen = sizeof(from);
    ASSERT_EQ(
        OSAK_Recvfrom(rx.fd, buf, sizeof(buf), 0, reinterpret_cast<sockaddr *>(&from), &fromLen),
        static_cast<ssize_t>(sizeof(payload)));
    EXPECT_STREQ(buf, payload);
    EXPECT_EQ(from.ss_family, family);
    uint16_t fromPort = family == AF_INET
                            ? ntohs(reinterpret_cast<sockaddr_in *>(&from)->sin_port)
                            : ntohs(reinterpret_cast<sockaddr_in6 *>(&from)->sin6_port);
    EXPECT_EQ(fromPort, txPort);
}

INSTANTIATE_TEST_SUITE_P(Families, LoopbackUdp, ::testing::Values(AF_INET, AF_INET6),
                         [](const ::testing::TestParamInfo<int> &info) {
                             return std::string(info.param == AF_INET ? "IPv4" : "IPv6");
                         });

// A listener on loopback, connected through each of the connect forms.
TEST(LoopbackTcp, ConnectFormsReachTheListener)
{
    struct Case {
        const char *name;
        int family;
        int (*connect)(int fd, uint16_t port);
    };
    const Case cases[] = {
        {"ConnectAdd", AF_INET,
         [](int fd, uint16_t port) { return OSAK_ConnectAdd(fd, 0x7F000001u, port); }},
        {"ConnectAdd6 IPv4", AF_INET,
         [](int fd, uint16_t port) {
             uint32_t addr = 0x7F000001u;  // host order for family 2
             return OSAK_ConnectAdd6(fd, AF_INET, &addr, port);
         }},
        {"ConnectAdd6 IPv6", AF_INET6,
         [](int fd, uint16_t port) {
             return OSAK_ConnectAdd6(fd, AF_INET6, &in6addr_loopback, port);
         }},
        {"Connect", AF_INET6,
         [](int fd, uint16_t port) {
             sockaddr_in6 to = {};
             to.sin6_family = AF_INET6;
             to.sin6_addr = in6addr_loopback;
             to.sin6_port = htons(port);
             return OSAK_Connect(fd, reinterpret_cast<sockaddr *>(&to), sizeof(to));
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Socket listener(c.family, SOCK_STREAM);
        uint16_t port = BindLoopback(listener.fd, c.family);
        ASSERT_NE(port, 0);
        ASSERT_EQ(OSAK_Listen(listener.fd, 4), 0);
        Socket client(c.family, SOCK_STREAM);
        ASSERT_EQ(c.connect(client.fd, port), 0) << strerror(errno);

        sockaddr_storage peer = {};
        socklen_t peerLen = sizeof(peer);
        Socket server(OSAK_Accept(listener.fd, reinterpret_cast<sockaddr *>(&peer), &peerLen));
        ASSERT_GE(server.fd, 0);

        const char hello[] = "hello";
        ASSERT_EQ(OSAK_Send(client.fd, hello, sizeof(hello), 0),
                  static_cast<ssize_t>(sizeof(hello)));
        char buf[16] = {};
        ASSERT_EQ(OSAK_Recv(server.fd, buf, sizeof(buf), 0), static_cast<ssize_t>(sizeof(hello)));
        EXPECT_STREQ(buf, hello);

        sockaddr_storage name = {};
        socklen_t nameLen = sizeof(name);
        ASSERT_EQ(OSAK_GetPeerName(client.fd, reinterpret_cast<sockaddr *>(&name), &nameLen), 0);
        uint16_t peerPort = c.family == AF_INET
                                ? ntohs(reinterpret_cast<sockaddr_in *>(&name)->sin_port)
                                : ntohs(reinterpret_cast<sockaddr_in6 *>(&name)->sin6_port);
        EXPECT_EQ(peerPort, port);
    }
}

TEST(Select, WaitsForItsTimeOutThenSeesData)
{
    Socket rx(AF_INET, SOCK_DGRAM);
    uint16_t port = BindLoopback(rx.fd, AF_INET);
    ASSERT_NE(port, 0);

    OSAK_S_FdSet readSet;
    OSAK_FD_ZERO(&readSet);
    OSAK_FD_SET(rx.fd, &readSet);
    timeval tv = {0, 80 * 1000};
    auto start = Clock::now();
    EXPECT_EQ(OSAK_Select(rx.fd + 1, &readSet, nullptr, nullptr, &tv), 0);
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(75));
    EXPECT_EQ(OSAK_FD_ISSET(rx.fd, &readSet), 0);

    Socket tx(AF_INET, SOCK_DGRAM);
    sockaddr_in to = {};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = OSAK_InetAddr("127.0.0.1");
    to.sin_port = htons(port);
    char byte = 'x';
    ASSERT_EQ(OSAK_Sendto(tx.fd, &byte, 1, 0, reinterpret_cast<sockaddr *>(&to), sizeof(to)), 1);
    OSAK_FD_SET(rx.fd, &readSet);
    tv = {5, 0};
    EXPECT_EQ(OSAK_Select(rx.fd + 1, &readSet, nullptr, nullptr, &tv), 1);
}

// A count above the set size must not make the kernel read or write behind the 128 bytes.
// The kernel only looks that far when the process has descriptors above 1023, so the test
// opens one; the words after the set hold bits of descriptors that are not open.
TEST(Select, CountAboveTheSetSizeStaysInsideTheSet)
{
    const int kHighFd = 1500;
    rlimit limit = {};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
    if (limit.rlim_cur <= static_cast<rlim_t>(kHighFd)) {
        rlimit raised = limit;
        raised.rlim_cur = std::min<rlim_t>(limit.rlim_max, kHighFd + 1);
        if (raised.rlim_cur <= static_cast<rlim_t>(kHighFd) ||
            setrlimit(RLIMIT_NOFILE, &raised) != 0) {
            GTEST_SKIP() << "cannot open descriptor " << kHighFd;
        }
    }
    Socket tx(AF_INET, SOCK_DGRAM);
    ASSERT_EQ(OSAK_ConnectAdd(tx.fd, 0x7F000001u, 9), 0);  // only to make tx writable
    ASSERT_EQ(dup2(tx.fd, kHighFd), kHighFd);
    struct Guarded {
        OSAK_S_FdSet set;
        uint64_t guard[48];
    } g;
    OSAK_FD_ZERO(&g.set);
    memset(g.guard, 0xFF, sizeof(g.guard));
    OSAK_FD_SET(tx.fd, &g.set);
    timeval tv = {5, 0};
    int ready = OSAK_Select(4096, nullptr, &g.set, nullptr, &tv);
    close(kHighFd);
    setrlimit(RLIMIT_NOFILE, &limit);
    EXPECT_EQ(ready, 1) << strerror(errno);
    EXPECT_EQ(OSAK_FD_ISSET(tx.fd, &g.set), 1);
    for (uint64_t w : g.guard) {
        EXPECT_EQ(w, ~uint64_t{0});
    }
}

TEST(SocketOptions, NonBlockingCloseOnExecAndOptions)
{
    Socket s(AF_INET, SOCK_DGRAM);
    ASSERT_NE(BindLoopback(s.fd, AF_INET), 0);
    int on = 1;
    ASSERT_EQ(OSAK_IoctlSocket(s.fd, FIONBIO, &on), 0);
    char buf[4];
    EXPECT_EQ(OSAK_Recv(s.fd, buf, sizeof(buf), 0), -1);
    int err = OSAK_GetLastSocketErr();
    EXPECT_TRUE(err == EAGAIN || err == EWOULDBLOCK) << err;

    ASSERT_EQ(fcntl(s.fd, F_GETFD) & FD_CLOEXEC, 0);
    EXPECT_EQ(nuv_set_socketport_no_inherit(s.fd), 0);
    EXPECT_NE(fcntl(s.fd, F_GETFD) & FD_CLOEXEC, 0);

    int size = 64 * 1024;
    ASSERT_EQ(OSAK_SetSockOpt(s.fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof(size)), 0);
    int got = 0;
    socklen_t len = sizeof(got);
    ASSERT_EQ(OSAK_GetSockOpt(s.fd, SOL_SOCKET, SO_RCVBUF, &got, &len), 0);
    EXPECT_GE(got, size);  // Linux doubles it for its own bookkeeping
}

TEST(SocketWrappers, NullArgumentsAreRefusedBeforeTheSystem)
{
    Socket s(AF_INET, SOCK_DGRAM);
    socklen_t len = 16;
    sockaddr_in addr = {};
    int value = 0;
    char buf[4];
    EXPECT_EQ(OSAK_InitSocket(), 1);
    OSAK_DInitSocket();
    EXPECT_EQ(NUV_Socket_Get_AF_INET6(), 10);
    EXPECT_EQ(OSAK_Connect(s.fd, nullptr, len), -1);
    EXPECT_EQ(OSAK_ConnectAdd6(s.fd, AF_INET6, nullptr, 1), -1);
    EXPECT_EQ(OSAK_Bind(s.fd, nullptr, len), -1);
    EXPECT_EQ(OSAK_Send(s.fd, nullptr, 1, 0), -1);
    EXPECT_EQ(OSAK_Recv(s.fd, nullptr, 1, 0), -1);
    EXPECT_EQ(OSAK_Sendto(s.fd, nullptr, 1, 0, reinterpret_cast<sockaddr *>(&addr), len), 0);
    EXPECT_EQ(OSAK_Recvfrom(s.fd, nullptr, 1, 0, nullptr, nullptr), 0);
    EXPECT_EQ(OSAK_GetSockName(s.fd, nullptr, &len), -1);
    EXPECT_EQ(OSAK_GetSockName(s.fd, reinterpret_cast<sockaddr *>(&addr), nullptr), -1);
    EXPECT_EQ(OSAK_GetPeerName(s.fd, nullptr, &len), -1);
    EXPECT_EQ(OSAK_GetSockOpt(s.fd, SOL_SOCKET, SO_RCVBUF, nullptr, &len), -1);
    EXPECT_EQ(OSAK_GetSockOpt(s.fd, SOL_SOCKET, SO_RCVBUF, &value, nullptr), -1);
    EXPECT_EQ(OSAK_SetSockOpt(s.fd, SOL_SOCKET, SO_RCVBUF, nullptr, 4), -1);
    EXPECT_EQ(OSAK_InetAddr(nullptr), 0u);
    EXPECT_EQ(OSAK_Inet_Pton(AF_INET, nullptr, buf), 0);
    EXPECT_EQ(OSAK_Inet_Pton(AF_INET, "1.2.3.4", nullptr), 0);
    EXPECT_EQ(OSAK_Inet_Ntop(AF_INET, nullptr, buf, sizeof(buf)), nullptr);
    EXPECT_EQ(OSAK_Inet_Ntop(AF_INET, &addr, nullptr, 16), nullptr);
    EXPECT_EQ(OSAK_GetHostName(nullptr, 16), -1);
    EXPECT_EQ(OSAK_GetHostByName(nullptr), nullptr);
    EXPECT_EQ(OSAK_GetHostByName(""), nullptr);
    hostent he;
    hostent *result = nullptr;
    int err = 0;
    char work[1024];
    EXPECT_EQ(OSAK_GetHostByName_S("", &he, work, sizeof(work), &result, &err), -1);
    EXPECT_EQ(OSAK_GetHostByName_S("localhost", nullptr, work, sizeof(work), &result, &err), -1);
    EXPECT_EQ(OSAK_GetHostByName_S("localhost", &he, nullptr, sizeof(work), &result, &err), -1);
    EXPECT_EQ(OSAK_GetAddrInfo("localhost", nullptr, nullptr, nullptr), -1);
    OSAK_FreeAddrInfo(nullptr);
}

// ---- addresses and names ----

TEST(Addresses, DottedTextAndFamilies)
{
    uint32_t addr = OSAK_InetAddr("192.168.1.1");
    const unsigned char expect[] = {0xC0, 0xA8, 0x01, 0x01};
    EXPECT_EQ(memcmp(&addr, expect, 4), 0);
    EXPECT_EQ(OSAK_InetAddr("not an address"), 0xFFFFFFFFu);
    EXPECT_STREQ(OSAK_InetNtoa(addr), "192.168.1.1");

    struct Case {
        const char *text;
        int family;
    };
    const Case cases[] = {
        {"10.0.0.1", 2},      {"::1", 10},         {"", -1},
        {"1.2.3", -1},        {"256.1.1.1", -1},   {"::ffff:1.2.3.4", 10},
        {"fe80::1%eth0", -1}, {"2001:db8::1", 10}, {"127.0.0.1 ", -1},
        {"host.example", -1},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(OSAK_TestIpType(c.text), c.family) << c.text;
    }
    EXPECT_EQ(OSAK_TestIpType(nullptr), -1);

    unsigned char v6[16];
    ASSERT_EQ(OSAK_Inet_Pton(AF_INET6, "2001:db8::7", v6), 1);
    char text[INET6_ADDRSTRLEN];
    EXPECT_STREQ(OSAK_Inet_Ntop(AF_INET6, v6, text, sizeof(text)), "2001:db8::7");
}

TEST(Addresses, LocalNamesResolve)
{
    char host[256] = {};
    ASSERT_EQ(OSAK_GetHostName(host, sizeof(host)), 0);
    EXPECT_NE(host[0], '\0');

    addrinfo hints = {};
    hints.ai_family = AF_INET;
    hints.ai_flags = AI_NUMERICHOST;
    addrinfo *list = nullptr;
    ASSERT_EQ(OSAK_GetAddrInfo("127.0.0.1", "5060", &hints, &list), 0);
    ASSERT_NE(list, nullptr);
    osakAddrInfoSwapNameAndAddr(list);
    auto *in = reinterpret_cast<sockaddr_in *>(list->ai_addr);
    EXPECT_EQ(ntohs(in->sin_port), 5060);
    EXPECT_EQ(in->sin_addr.s_addr, htonl(INADDR_LOOPBACK));
    OSAK_FreeAddrInfo(list);

    list = reinterpret_cast<addrinfo *>(1);
    EXPECT_EQ(OSAK_GetAddrInfo("not-an-address", nullptr, &hints, &list), -1);
    EXPECT_EQ(list, nullptr);
}

// ---- interfaces: checked against ip ----

struct IpAddress {
    std::string text;
    bool secondary;
};

// "ip -o -4 addr show [up]" prints one address per line: "<n>: <ifname> inet <a.b.c.d>/<len> ...".
std::vector<IpAddress> IpAddresses(bool upOnly)
{
    std::vector<IpAddress> out;
    std::istringstream lines(RunCommand(std::string("ip -o -4 addr show") + (upOnly ? " up" : "")));
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string word;
        std::string prev;
        IpAddress a = {"", line.find(" secondary ") != std::string::npos};
        while (words >> word) {
            if (prev == "inet") {
                a.text = word.substr(0, word.find('/'));
            }
            prev = word;
        }
        if (!a.text.empty()) {
            out.push_back(a);
        }
    }
    return out;
}

TEST(IsLocalIp, AgreesWithIp)
{
    std::vector<IpAddress> up = IpAddresses(true);
    std::vector<IpAddress> all = IpAddresses(false);
    ASSERT_FALSE(all.empty()) << "ip printed no IPv4 address";
    std::set<std::string> upTexts;
    for (const IpAddress &a : up) {
        upTexts.insert(a.text);
        // Secondary addresses without their own label are not in the interface list.
        if (!a.secondary) {
            EXPECT_EQ(OSAK_IsLocalIp(OSAK_InetAddr(a.text.c_str())), 1) << a.text;
        }
    }
    EXPECT_EQ(upTexts.count("127.0.0.1"), 1u);
    std::set<std::string> allTexts;
    for (const IpAddress &a : all) {
        allTexts.insert(a.text);
        if (upTexts.count(a.text) == 0) {
            EXPECT_EQ(OSAK_IsLocalIp(OSAK_InetAddr(a.text.c_str())), 0) << a.text << " is down";
        }
    }
    for (const char *other : {"127.0.0.2", "198.51.100.77", "0.0.0.0", "255.255.255.255"}) {
        if (allTexts.count(other) == 0) {
            EXPECT_EQ(OSAK_IsLocalIp(OSAK_InetAddr(other)), 0) << other;
        }
    }
    EXPECT_EQ(OSAK_IsLocalIp6(&in6addr_loopback), 0);
}

// ---- ports: checked against ss ----

// "ss -tuanH" prints "<tcp|udp> <state> <recv-q> <send-q> <local addr>:<port> <peer>" lines.
std::set<std::pair<int, uint16_t>> SsPorts()
{
    std::set<std::pair<int, uint16_t>> out;
    std::istringstream lines(RunCommand("ss -tuanH"));
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string netid, state, recvq, sendq, local;
        if (!(words >> netid >> state >> recvq >> sendq >> local)) {
            continue;
        }
        size_t colon = local.rfind(':');
        if (colon == std::string::npos) {
            continue;
        }
        int proto = netid == "tcp" ? OSAK_PORT_TCP : netid == "udp" ? OSAK_PORT_UDP : 0;
        if (proto != 0) {
            out.insert({proto, static_cast<uint16_t>(std::stoul(local.substr(colon + 1)))});
        }
    }
    return out;
}

TEST(PortStat, AgreesWithSsForPortsWeBind)
{
    Socket tcp4(AF_INET, SOCK_STREAM);
    Socket tcp6(AF_INET6, SOCK_STREAM);
    Socket udp4(AF_INET, SOCK_DGRAM);
    Socket udp6(AF_INET6, SOCK_DGRAM);
    struct Bound {
        const char *name;
        int proto;
        uint16_t port;
    };
    std::vector<Bound> bound = {
        {"tcp4", OSAK_PORT_TCP, BindLoopback(tcp4.fd, AF_INET)},
        {"tcp6", OSAK_PORT_TCP, BindLoopback(tcp6.fd, AF_INET6)},
        {"udp4", OSAK_PORT_UDP, BindLoopback(udp4.fd, AF_INET)},
        {"udp6", OSAK_PORT_UDP, BindLoopback(udp6.fd, AF_INET6)},
    };
    ASSERT_EQ(OSAK_Listen(tcp4.fd, 1), 0);
    ASSERT_EQ(OSAK_Listen(tcp6.fd, 1), 0);

    // Other programs open and close ports meanwhile; a port is judged only when ss says the
    // same about it before and after our own reading.
    std::set<std::pair<int, uint16_t>> before = SsPorts();
    std::vector<std::pair<std::pair<int, uint16_t>, int>> ours;
    for (const Bound &b : bound) {
        ASSERT_NE(b.port, 0) << b.name;
        for (int proto : {OSAK_PORT_UDP, OSAK_PORT_TCP}) {
            ours.push_back({{proto, b.port}, OSAK_PortStat(b.port, proto)});
        }
    }
    std::set<std::pair<int, uint16_t>> after = SsPorts();
    int judged = 0;
    for (const auto &entry : ours) {
        bool inBefore = before.count(entry.first) != 0;
        if (inBefore != (after.count(entry.first) != 0)) {
            continue;
        }
        ++judged;
        EXPECT_EQ(entry.second, inBefore ? 1 : 0)
            << "port " << entry.first.second << " protocol " << entry.first.first;
    }
    for (const Bound &b : bound) {
        EXPECT_EQ(before.count({b.proto, b.port}), 1u) << b.name << " missing from ss";
    }
    EXPECT_GE(judged, 4);
}

TEST(PortStat, FreePortBadArgumentsAndTheLinePrinted)
{
    Socket tcp4(AF_INET, SOCK_STREAM);
    uint16_t port = BindLoopback(tcp4.fd, AF_INET);
    ASSERT_EQ(OSAK_Listen(tcp4.fd, 1), 0);
    ::testing::internal::CaptureStdout();
    int found = OSAK_PortStat(port, OSAK_PORT_TCP);
    fflush(stdout);
    std::string printed = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(found, 1);
    // State 10 is the kernel's listening state.
    std::string line =
        "LocalPort=" + std::to_string(port) + ", usPort=" + std::to_string(port) + ", state=10\r\n";
    EXPECT_EQ(printed, line);

    int state = -1;
    EXPECT_EQ(osakGet_Port_State("/proc/net/tcp", port, &state), 0);
    EXPECT_EQ(state, 10);
    EXPECT_EQ(osakGet_Port_State("/proc/net/no-such-table", port, &state), -1);
    EXPECT_EQ(osakGet_Port_State(nullptr, port, &state), -1);

    // A port that ss shows for neither protocol, before and after.
    std::set<std::pair<int, uint16_t>> before = SsPorts();
    uint16_t free = 0;
    for (uint16_t p = 20000; p < 30000 && free == 0; ++p) {
        if (before.count({OSAK_PORT_TCP, p}) == 0 && before.count({OSAK_PORT_UDP, p}) == 0) {
            free = p;
        }
    }
    ASSERT_NE(free, 0);
    int tcp = OSAK_PortStat(free, OSAK_PORT_TCP);
    int udp = OSAK_PortStat(free, OSAK_PORT_UDP);
    std::set<std::pair<int, uint16_t>> after = SsPorts();
    if (after.count({OSAK_PORT_TCP, free}) == 0 && after.count({OSAK_PORT_UDP, free}) == 0) {
        EXPECT_EQ(tcp, 0);
        EXPECT_EQ(udp, 0);
    }

    EXPECT_EQ(OSAK_PortStat(0, OSAK_PORT_TCP), -1);
    EXPECT_EQ(OSAK_PortStat(port, 3), -1);
    EXPECT_EQ(OSAK_PortStat(port, 0), -1);
}

}  // namespace
