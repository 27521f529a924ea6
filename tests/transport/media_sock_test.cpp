// The media socket table: plain entries, the tunnel stand-in, descriptor sets and indexes.

#include <gtest/gtest.h>

#include <malloc.h>
#include <stdint.h>

#include <string>

#include "media_sock.h"
#include "nuv_socket.h"
#include "osak_mem.h"
#include "transport_test_util.h"

namespace {

using transport_test::BoundUdp;
using transport_test::LocalPort;
using transport_test::Loopback;

std::string Journal()
{
    char text[4096];
    nsocket_take_journal(text, sizeof(text));
    return text;
}

// The exact block size where the sanitizers report it; at least it elsewhere.
void ExpectBlockSize(void *p, size_t size)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    EXPECT_EQ(malloc_usable_size(p), size);
#else
    EXPECT_GE(malloc_usable_size(p), size);
#endif
}

class MediaSockTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        MediaSockUnInit(0);
        MediaSockUnInit(1);
        Journal();
    }
    void TearDown() override
    {
        MediaSockUnInit(0);
        MediaSockUnInit(1);
        Journal();
    }
};

TEST_F(MediaSockTest, BadIndexesTouchNoEntry)
{
    timeval tv = {0, 0};
    int dummy = 0;
    EXPECT_EQ(MediaSockInit(2, 0, ""), -1);
    EXPECT_EQ(MediaSockSetType(2, 0), -1);
    EXPECT_EQ(MediaSockUnInit(2), -1);
    EXPECT_EQ(MediaIsInited(2), -1);
    EXPECT_EQ(MediaGetType(7), 0u);
    EXPECT_EQ(MediaSocket(3, AF_INET, SOCK_DGRAM, 0), -1);
    EXPECT_EQ(MediaCloseSock(2, 0), -1);
    EXPECT_EQ(MediaSelect(2, 1, nullptr, nullptr, nullptr, &tv), -1);
    EXPECT_EQ(MediaSendTo(2, 0, "x", 1, 0, nullptr, 0), -1);
    EXPECT_EQ(MediaSockError(2, 5), 0);
    EXPECT_EQ(MediaAllocSets(2), nullptr);
    EXPECT_EQ(MediaCheckSets(2, 0, &dummy), 0);
    EXPECT_EQ(MediaPxtBindTunnel(3, 0), -1);
    EXPECT_EQ(MediaPxtUnBindTunnel(3), -1);
    EXPECT_EQ(MediaPxtGetTunnelBufSize(3), 0);
    EXPECT_EQ(MediaPxtStartSubTunnel(2), -1);
    EXPECT_EQ(MediaPxtGetTosByIndex(3), MEDIA_PXT_CHANNEL_INVALID);
    EXPECT_EQ(MediaIsInited(0), 0);
    EXPECT_EQ(MediaIsInited(1), 0);
    EXPECT_EQ(Journal(), "");
}

TEST_F(MediaSockTest, CallsOnAnEntryNotInitialisedFail)
{
    EXPECT_EQ(MediaSocket(0, AF_INET, SOCK_DGRAM, 0), -1);
    EXPECT_EQ(MediaSocket(2, AF_INET, SOCK_DGRAM, 0), -1);
    EXPECT_EQ(MediaBind(1, 0, nullptr, 0), -1);
    EXPECT_EQ(MediaPxtStartSubTunnel(0), -1);
    EXPECT_EQ(MediaPxtBindTunnel(2, 5), -1);
    EXPECT_EQ(MediaGetType(1), 0u);
    void *set = MediaAllocSets(1);
    ASSERT_NE(set, nullptr);
    ExpectBlockSize(set, MEDIA_PLAIN_SET_BYTES);
    OSAK_MemFreeD(set, __LINE__, __FILE__);
}

TEST_F(MediaSockTest, PlainEntryCarriesTrafficAndKeepsItsTypeOnReinit)
{
    ASSERT_EQ(MediaSockInit(0, MEDIA_SOCK_PLAIN_ALT, "ignored"), 0);
    EXPECT_EQ(MediaIsInited(0), 1);
    EXPECT_EQ(MediaGetType(0), 0u);
    EXPECT_EQ(MediaSockInit(0, MEDIA_SOCK_PXT, nullptr), 0);
    EXPECT_EQ(MediaGetType(0), 0u);
    EXPECT_EQ(Journal(), "");  // no library was loaded

    int a = MediaSocket(0, AF_INET, SOCK_DGRAM, 0);
    int b = BoundUdp(0);
    ASSERT_GE(a, 0);
    sockaddr_in any = Loopback(0);
    ASSERT_EQ(MediaBind(0, a, reinterpret_cast<sockaddr *>(&any), sizeof(any)), 0);
    sockaddr_in to = Loopback(LocalPort(b));
    ASSERT_EQ(MediaSendTo(0, a, "ping", 4, 0, reinterpret_cast<sockaddr *>(&to), sizeof(to)), 4);
    EXPECT_EQ(transport_test::RecvWithin(b, 5000), "ping");

    sockaddr_in back = Loopback(LocalPort(a));
    ASSERT_EQ(sendto(b, "pong", 4, 0, reinterpret_cast<sockaddr *>(&back), sizeof(back)), 4);
    void *set = MediaAllocSets(0);
    MediaFdZero(0, set);
    MediaFdSet(0, set, a);
    timeval tv = {5, 0};
    ASSERT_EQ(MediaSelect(0, a + 1, set, nullptr, nullptr, &tv), 1);
    EXPECT_EQ(MediaCheckSets(0, a, set), 1);
    char buf[16];
    sockaddr_in from{};
    socklen_t len = sizeof(from);
    EXPECT_EQ(MediaRecvfrom(0, a, buf, sizeof(buf), 0, reinterpret_cast<sockaddr *>(&from), &len),
              4);
    EXPECT_EQ(std::string(buf, 4), "pong");
    EXPECT_EQ(ntohs(from.sin_port), LocalPort(b));
    int one = 1;
    EXPECT_EQ(MediaSetSockOpt(0, a, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one)), 0);
    EXPECT_EQ(MediaSockError(0, -1), 0);
    EXPECT_EQ(MediaGetSockName(0, a, nullptr, nullptr), -1);  // plain entries have none
    OSAK_MemFreeD(set, __LINE__, __FILE__);
    EXPECT_EQ(MediaCloseSock(0, a), 0);
    close(b);
}

// Plain sets have 1024 bits: descriptors outside them are ignored instead of written past the
// 128-byte block, and select refuses a count above 1024.
TEST_F(MediaSockTest, PlainSetsKeepToTheirBits)
{
    ASSERT_EQ(MediaSockInit(1, MEDIA_SOCK_PLAIN, nullptr), 0);
    void *set = MediaAllocSets(1);
    ASSERT_NE(set, nullptr);
    ExpectBlockSize(set, MEDIA_PLAIN_SET_BYTES);
    auto *words = static_cast<uint32_t *>(set);
    MediaFdSet(1, set, 37);
    EXPECT_EQ(words[1], 1u << 5);
    EXPECT_EQ(MediaCheckSets(1, 37, set), 1);
    EXPECT_EQ(MediaCheckSets(1, 36, set), 0);
    MediaFdSet(1, set, 1023);
    EXPECT_EQ(words[31], 1u << 31);
    for (int fd : {-1, 1024, 5000, INT32_MAX}) {
        MediaFdSet(1, set, fd);
        EXPECT_EQ(MediaCheckSets(1, fd, set), 0) << fd;
    }
    for (int i = 0; i < 32; i++) {
        EXPECT_EQ(words[i], i == 1 ? 1u << 5 : i == 31 ? 1u << 31 : 0u) << i;
    }
    timeval tv = {0, 0};
    EXPECT_EQ(MediaSelect(1, 1025, set, nullptr, nullptr, &tv), -1);
    EXPECT_EQ(MediaSelect(1, -1, set, nullptr, nullptr, &tv), -1);
    MediaFdZero(1, set);
    for (int i = 0; i < 32; i++) {
        EXPECT_EQ(words[i], 0u);
    }
    OSAK_MemFreeD(set, __LINE__, __FILE__);
}

TEST_F(MediaSockTest, TunnelSocketsNameTheirKindAndChannel)
{
    struct Row {
        unsigned type;
        unsigned index;
        const char *journal;
    };
    const Row rows[] = {
        {MEDIA_SOCK_PXT, 2, "socket 1 4\n"}, {MEDIA_SOCK_PXT, 1, "socket 1 3\n"},
        {MEDIA_SOCK_PXT, 0, "socket 1 2\n"}, {MEDIA_SOCK_KWT, 2, "socket 3 0\n"},
        {MEDIA_SOCK_KWT, 0, "socket 3 0\n"},
    };
    for (const Row &r : rows) {
        unsigned entry = r.index == 2 ? 1 : r.index;
        ASSERT_EQ(MediaSockSetType(entry, r.type), 0);
        EXPECT_EQ(MediaGetType(entry), r.type);
        EXPECT_EQ(Journal(), "init\n");
        int fd = MediaSocket(r.index, AF_INET, SOCK_DGRAM, 0);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(Journal(), r.journal) << r.type << " " << r.index;
        EXPECT_EQ(MediaCloseSock(entry, fd), 0);
        ASSERT_EQ(MediaSockUnInit(entry), 0);
        EXPECT_EQ(Journal(), "uninit\n");
        EXPECT_EQ(MediaIsInited(entry), 0);
    }
}

TEST_F(MediaSockTest, PxtCallsReachTheLibraryWithTheIndexChannel)
{
    ASSERT_EQ(MediaSockInit(1, MEDIA_SOCK_PXT, nullptr), 0);
    Journal();
    EXPECT_EQ(MediaPxtStartSubTunnel(1), 0);
    EXPECT_EQ(MediaPxtBindTunnel(2, 17), 0);
    EXPECT_EQ(MediaPxtBindTunnel(1, 18), 0);
    EXPECT_EQ(MediaPxtGetTunnelBufSize(2), 65536);
    EXPECT_EQ(MediaPxtUnBindTunnel(2), 0);
    EXPECT_EQ(MediaPxtStopSubTunnel(1), 0);
    EXPECT_EQ(MediaPxtStartSubTunnel(2), -1);  // the data index has no entry of its own
    EXPECT_EQ(MediaPxtBindTunnel(0, 1), -1);   // audio entry not initialised
    EXPECT_EQ(Journal(),
              "pxt_start\npxt_bind 4 17\npxt_bind 3 18\npxt_bufsize 4\npxt_unbind 4\npxt_stop\n");
}

TEST_F(MediaSockTest, TunnelEntryRoutesSetsSelectAndTrafficThroughTheLibrary)
{
    ASSERT_EQ(MediaSockSetType(0, MEDIA_SOCK_KWT), 0);
    int a = MediaSocket(0, AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(a, 0);
    sockaddr_in any = Loopback(0);
    ASSERT_EQ(MediaBind(0, a, reinterpret_cast<sockaddr *>(&any), sizeof(any)), 0);
    sockaddr_in name{};
    socklen_t nameLen = sizeof(name);
    ASSERT_EQ(MediaGetSockName(0, a, reinterpret_cast<sockaddr *>(&name), &nameLen), 0);
    EXPECT_NE(name.sin_port, 0);

    int b = BoundUdp(0);
    sockaddr_in back = Loopback(ntohs(name.sin_port));
    ASSERT_EQ(sendto(b, "via", 3, 0, reinterpret_cast<sockaddr *>(&back), sizeof(back)), 3);
    void *set = MediaAllocSets(0);
    ASSERT_NE(set, nullptr);
    ExpectBlockSize(set, MEDIA_TUNNEL_SET_BYTES);
    MediaFdSet(0, set, a);
    EXPECT_EQ(static_cast<NSocketFdSet *>(set)->uiCount, 1u);  // the library's own layout
    timeval tv = {5, 0};
    ASSERT_EQ(MediaSelect(0, a + 1, set, nullptr, nullptr, &tv), 1);
    EXPECT_EQ(MediaCheckSets(0, a, set), 1);
    char buf[8];
    EXPECT_EQ(MediaRecvfrom(0, a, buf, sizeof(buf), 0, nullptr, nullptr), 3);
    sockaddr_in to = Loopback(LocalPort(b));
    EXPECT_EQ(MediaSendTo(0, a, "out", 3, 0, reinterpret_cast<sockaddr *>(&to), sizeof(to)), 3);
    EXPECT_EQ(transport_test::RecvWithin(b, 5000), "out");
    MediaFdZero(0, set);
    EXPECT_EQ(MediaCheckSets(0, a, set), 0);
    EXPECT_EQ(MediaRecvfrom(0, a, buf, sizeof(buf), MSG_DONTWAIT, nullptr, nullptr), -1);
    EXPECT_EQ(MediaSockError(0, -1), EAGAIN);
    OSAK_MemFreeD(set, __LINE__, __FILE__);
    EXPECT_EQ(MediaCloseSock(0, a), 0);
    close(b);
}

TEST_F(MediaSockTest, SetTypeSwitchesBetweenPlainAndTunnel)
{
    ASSERT_EQ(MediaSockInit(1, MEDIA_SOCK_PLAIN, nullptr), 0);
    ASSERT_EQ(MediaSockSetType(1, MEDIA_SOCK_PXT), 0);
    EXPECT_EQ(MediaGetType(1), static_cast<unsigned>(MEDIA_SOCK_PXT));
    ASSERT_EQ(MediaSockSetType(1, MEDIA_SOCK_PLAIN), 0);
    EXPECT_EQ(MediaGetType(1), 0u);
    EXPECT_EQ(Journal(), "init\nuninit\n");
    EXPECT_EQ(g_stMediaSockTable[1].pLibHandle, nullptr);
}

}  // namespace
