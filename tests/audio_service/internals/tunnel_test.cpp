// The counted audio sub-tunnel on a PXT entry of the socket table, against the journal of the
// tunnel library stand-in.
#include "audio_test_util.h"
#include "media_sock.h"
#include "nuv_socket.h"

namespace audiotest {
namespace {

std::string Journal()
{
    char buf[4096];
    nsocket_take_journal(buf, sizeof(buf));
    return buf;
}

class TunnelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        LogSink::On();
        ASSERT_EQ(MediaSockInit(MEDIA_SOCK_AUDIO, MEDIA_SOCK_PXT, ""), 0);
        ASSERT_EQ(MediaGetType(MEDIA_SOCK_AUDIO), static_cast<unsigned>(MEDIA_SOCK_PXT));
        Journal();
    }
    void TearDown() override { EXPECT_EQ(MediaSockUnInit(MEDIA_SOCK_AUDIO), 0); }
};

TEST_F(TunnelTest, FirstStartBindsLastStopUnbinds)
{
    // The audio tunnel channel of the PXT tunnel is 2.
    ASSERT_EQ(MMAPxtInitSubTunnel(), 0u);
    EXPECT_EQ(Journal(), "pxt_start\npxt_bind 2 0\n");
    for (int i = 1; i < 256; ++i) {
        ASSERT_EQ(MMAPxtInitSubTunnel(), 0u) << i;
    }
    EXPECT_EQ(MMAPxtInitSubTunnel(), 1u);  // the 257th
    EXPECT_EQ(LogSink::Get().Count("err->g_uiPxtSubTunnelInitCount is max"), 1u);
    EXPECT_EQ(MMAPxtBindSubTunnel(3), 0u);
    EXPECT_EQ(Journal(), "pxt_bind 2 3\n");
    for (int i = 255; i > 0; --i) {
        ASSERT_EQ(MMAPxtUninitSubTunnel(), 0u) << i;
    }
    EXPECT_EQ(Journal(), "");
    ASSERT_EQ(MMAPxtUninitSubTunnel(), 0u);
    EXPECT_EQ(Journal(), "pxt_unbind 2\npxt_stop\n");
    EXPECT_EQ(MMAPxtUninitSubTunnel(), 1u);  // at 0
    EXPECT_EQ(LogSink::Get().Count("err->g_uiPxtSubTunnelInitCount is 0"), 1u);
    EXPECT_EQ(Journal(), "");
    // Counting starts over.
    ASSERT_EQ(MMAPxtInitSubTunnel(), 0u);
    EXPECT_EQ(Journal(), "pxt_start\npxt_bind 2 0\n");
    ASSERT_EQ(MMAPxtUninitSubTunnel(), 0u);
    EXPECT_EQ(Journal(), "pxt_unbind 2\npxt_stop\n");
}

}  // namespace
}  // namespace audiotest
