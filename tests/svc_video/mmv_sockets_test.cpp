// The video socket pair of the process (pre-open and post-close) and the PXT sub-tunnels, seen
// through the tunnel stand-in's journal.

#include "media_sock.h"
#include "mmv_stream.h"
#include "nuv_socket.h"
#include "sv_test.h"

namespace {

using svtest::ServiceTest;

using MmvPreOpenTest = ServiceTest;

tagMMVPREOPENPARAMS PreOpen(const char *pcAddr, uint16_t usPort, int32_t iRange)
{
    tagMMVPREOPENPARAMS p{};
    snprintf(p.acLocalIp, sizeof(p.acLocalIp), "%s", pcAddr);
    p.usPort = usPort;
    p.uiPortRange = iRange;
    p.bMainVdieo = 1;
    return p;
}

bool PortFree(uint16_t port)
{
    int fd = transport_test::BoundUdp(port);
    if (fd < 0) {
        return false;
    }
    close(fd);
    return true;
}

TEST_F(MmvPreOpenTest, MakesAndHoldsThePairUntilPostClose)
{
    uint16_t base = transport_test::FreeEvenBlock(26000, 20);
    ASSERT_NE(base, 0);
    tagMMVPREOPENPARAMS p = PreOpen("127.0.0.1", base, 5);
    ASSERT_EQ(MMVPreOpen(&p), 0u);
    EXPECT_EQ(p.uiPortRange, 4);
    EXPECT_EQ(p.usPort, base);
    EXPECT_FALSE(PortFree(base));
    EXPECT_FALSE(PortFree(static_cast<uint16_t>(base + 1)));
    EXPECT_EQ(MMVPostClose(), 0u);
    EXPECT_TRUE(PortFree(base));
    EXPECT_TRUE(PortFree(static_cast<uint16_t>(base + 1)));
}

TEST_F(MmvPreOpenTest, TakesTheNextEvenPortWhenTheFirstIsBusy)
{
    uint16_t base = transport_test::FreeEvenBlock(27000, 20);
    int busy = transport_test::BoundUdp(base);
    ASSERT_GE(busy, 0);
    tagMMVPREOPENPARAMS p = PreOpen("127.0.0.1", base, 20);
    ASSERT_EQ(MMVPreOpen(&p), 0u);
    EXPECT_EQ(p.usPort, base + 2);
    EXPECT_EQ(MMVPostClose(), 0u);
    close(busy);
}

TEST_F(MmvPreOpenTest, RefusedRecords)
{
    tagMMVPREOPENPARAMS zeroRange = PreOpen("127.0.0.1", 28000, 0);
    tagMMVPREOPENPARAMS negative = PreOpen("127.0.0.1", 28000, -2);
    tagMMVPREOPENPARAMS empty = PreOpen("", 28000, 4);
    // An address field without a terminator is read no further than its 40 bytes.
    tagMMVPREOPENPARAMS unterminated = PreOpen("", 28000, 4);
    memset(unterminated.acLocalIp, '1', sizeof(unterminated.acLocalIp));
    for (tagMMVPREOPENPARAMS *p : {&zeroRange, &negative, &empty, &unterminated}) {
        tagMMVPREOPENPARAMS before = *p;
        EXPECT_EQ(MMVPreOpen(p), 4u);
        EXPECT_EQ(memcmp(p, &before, sizeof(before)), 0);
    }
    EXPECT_EQ(MMVPreOpen(nullptr), 4u);
    // An address that cannot be bound.
    tagMMVPREOPENPARAMS foreign = PreOpen("192.0.2.1", 28000, 4);
    EXPECT_EQ(MMVPreOpen(&foreign), 1u);
    ASSERT_EQ(MMVExit(), 0u);
    tagMMVPREOPENPARAMS good = PreOpen("127.0.0.1", 28000, 4);
    EXPECT_EQ(MMVPreOpen(&good), 2u);
    EXPECT_EQ(MMVPostClose(), 2u);
    ASSERT_EQ(Start(), 0u);
    EXPECT_EQ(MMVInitTunnel(), 0u);
}

// The video socket entry of the given type, the journal emptied; the counters are back at 0 at
// the end.
class MmvTunnelTest : public ServiceTest {
protected:
    void Use(unsigned int uiType)
    {
        ASSERT_EQ(MediaSockInit(MEDIA_SOCK_VIDEO, uiType, nullptr), 0);
        Journal();
    }
    void TearDown() override
    {
        while (g_uiPxtSubTunnelInitCount != 0) {
            MMVPxtUninitSubTunnel();
        }
        g_uiModuleUseDataSubTunnel = 0;
        ServiceTest::TearDown();
        Journal();
    }
    static std::string Journal()
    {
        char text[4096] = "";
        nsocket_take_journal(text, sizeof(text));
        return text;
    }
};

TEST_F(MmvTunnelTest, InitsCountedAndTheLastUninitUnbinds)
{
    Use(MEDIA_SOCK_PXT);
    EXPECT_EQ(MMVPxtInitSubTunnel(), 0u);
    EXPECT_EQ(Journal(), "pxt_bind 3 0\npxt_bind 4 0\n");
    EXPECT_EQ(MMVPxtInitSubTunnel(), 0u);
    EXPECT_EQ(MMVPxtUninitSubTunnel(), 0u);
    EXPECT_EQ(Journal(), "");
    EXPECT_EQ(g_uiPxtSubTunnelInitCount, 1u);
    EXPECT_EQ(MMVPxtUninitSubTunnel(), 0u);
    EXPECT_EQ(Journal(), "pxt_unbind 4\npxt_unbind 3\n");
    EXPECT_EQ(MMVPxtUninitSubTunnel(), 1u);
    EXPECT_EQ(g_uiPxtSubTunnelInitCount, 0u);
    EXPECT_EQ(Journal(), "");
    // A counter at its limit is refused and kept.
    g_uiPxtSubTunnelInitCount = 0xFFFFFFFFu;
    EXPECT_EQ(MMVPxtInitSubTunnel(), 1u);
    EXPECT_EQ(g_uiPxtSubTunnelInitCount, 0xFFFFFFFFu);
    g_uiPxtSubTunnelInitCount = 0;
}

TEST_F(MmvTunnelTest, CallAndDataConferenceShareTheDataSubTunnel)
{
    Use(MEDIA_SOCK_PXT);
    svtest::VideoLogCapture logs;
    EXPECT_EQ(MMVPxtBindSubTunnel(0, 7, 0), 0u);
    EXPECT_EQ(Journal(), "pxt_bind 3 7\n");
    EXPECT_EQ(MMVPxtBindSubTunnel(1, 1, 0), 0u);
    EXPECT_EQ(MMVPxtBindSubTunnel(1, 1, 1), 0u);
    EXPECT_EQ(Journal(), "pxt_bind 4 1\npxt_bind 4 1\n");
    EXPECT_EQ(g_uiModuleUseDataSubTunnel, MMV_DATA_TUNNEL_CALL | MMV_DATA_TUNNEL_DATACONF);
    // The call lets go: the data conference still uses it.
    EXPECT_EQ(MMVPxtBindSubTunnel(1, 0, 0), 0u);
    EXPECT_EQ(Journal(), "");
    EXPECT_EQ(logs.Count("Call Req Stop pxt channel  g_uiModuleUseDataSubTunnel is 2, dataconf is "
                         "used this pxt"),
              1u);
    EXPECT_EQ(MMVPxtBindSubTunnel(1, 0, 1), 0u);
    EXPECT_EQ(Journal(), "pxt_bind 4 0\n");
    EXPECT_EQ(g_uiModuleUseDataSubTunnel, 0u);
    // The other way round.
    EXPECT_EQ(MMVPxtBindSubTunnel(1, 1, 1), 0u);
    EXPECT_EQ(MMVPxtBindSubTunnel(1, 1, 0), 0u);
    EXPECT_EQ(MMVPxtBindSubTunnel(1, 0, 1), 0u);
    EXPECT_EQ(logs.Count("DataConf Req Stop pxt channel  g_uiModuleUseDataSubTunnel is 1, Call is "
                         "used this pxt"),
              1u);
    EXPECT_EQ(MMVPxtBindSubTunnel(1, 0, 0), 0u);
    EXPECT_EQ(Journal(), "pxt_bind 4 1\npxt_bind 4 1\npxt_bind 4 0\n");
}

TEST_F(MmvTunnelTest, PlainSocketsChangeNothing)
{
    Use(MEDIA_SOCK_PLAIN);
    EXPECT_EQ(MMVPxtInitSubTunnel(), 0u);
    EXPECT_EQ(MMVPxtBindSubTunnel(0, 1, 0), 0u);
    EXPECT_EQ(MMVPxtBindSubTunnel(1, 1, 1), 0u);
    EXPECT_EQ(MMVPxtUninitSubTunnel(), 0u);
    EXPECT_EQ(MMVPxtUninitSubTunnel(), 0u);
    EXPECT_EQ(g_uiPxtSubTunnelInitCount, 0u);
    EXPECT_EQ(g_uiModuleUseDataSubTunnel, 0u);
    EXPECT_EQ(Journal(), "");
}

}  // namespace
