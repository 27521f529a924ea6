// Two services in two processes: the test's at 127.0.0.1 and a peer program's at 127.0.0.2, each
// sending its up stream and showing the other's on a stand-in window; a TMMBR about the peer's
// stream, answered by the peer service's TMMBN, ends the wait for it. The keep-alives our stream
// sends before its up stream, from the up stream's SSRC, reach the peer's decoder of that stream
// first and leave it to show our pictures.

#include <chrono>
#include <sstream>
#include <string>
#include <vector>

#include "mmv_instance.h"
#include "mmv_send.h"
#include "mmv_stream.h"
#include "nuv_test_files.h"
#include "sv_peer.h"
#include "sv_side.h"
#include "sv_test.h"

namespace {

class TwoProcess : public svtest::ServiceTest {
protected:
    void TearDown() override
    {
        ZevVideoSim_SetFirstSequence(0x10000);
        svtest::ServiceTest::TearDown();
    }
};

TEST_F(TwoProcess, BothWindowsFillAndTheTmmbrIsAcknowledged)
{
    svtest::VideoLogCapture logs;
    const uint16_t port = svtest::PreOpenAt("127.0.0.1", 28000);
    ASSERT_NE(port, 0u);
    svtest::Peer peer(port);
    const std::vector<long> peerPort = peer.Answer("PORT");
    ASSERT_EQ(peerPort.size(), 1u);
    ASSERT_NE(peerPort[0], 0);
    ASSERT_EQ(peer.Line(), "READY");

    void *window = ZevVideoSim_CreateWindow(svtest::kSideWidth, svtest::kSideHeight);
    void *h = nullptr;
    const svtest::SideParams side = {
        "127.0.0.1",     port,  "127.0.0.2", static_cast<uint16_t>(peerPort[0]), svtest::kTestUp,
        svtest::kPeerUp, window};
    // Our up stream numbers its packets from 0xC000: to a decoder that took a keep-alive's
    // sequence number 0 as the stream's, they would all read as late.
    ZevVideoSim_SetFirstSequence(0xC000);
    g_bEmptyPktFastPhase.store(1);
    ASSERT_EQ(svtest::OpenSideStream(side, &h), 0u);
    peer.Send("HANDED 1");
    const std::vector<long> handed = peer.Answer("HANDED");
    ASSERT_EQ(handed.size(), 2u);
    ASSERT_GE(handed[0], 1) << "no keep-alive reached the peer's decoder of our up stream";
    EXPECT_EQ(handed[1], handed[0]) << "the decoder ignores the keep-alives";
    ASSERT_EQ(svtest::StartSideStreams(side, h), 0u);
    auto *inst = static_cast<tagMMVINSTANCE *>(h);

    // Here: the peer's stream on our window, from the decoder of its down stream, rising.
    ASSERT_EQ(ZevVideoSim_WaitWindowFrames(window, 5, 10000), ZEV_V_OK) << logs.Dump();
    const ZEV_VIDEO_SIM_WINDOW first = svtest::Window(window);
    ASSERT_EQ(ZevVideoSim_WaitWindowFrames(window, first.uiFrames + 3, 10000), ZEV_V_OK);
    const ZEV_VIDEO_SIM_WINDOW later = svtest::Window(window);
    EXPECT_GT(later.uiLastFrameNumber, first.uiLastFrameNumber);
    EXPECT_EQ(later.uiCrcFailures, 0u);
    {
        MmvDownStreamLocked locked(inst);
        const tagMMVDOWNSTREAM &down = inst->astSvcDownStream[0];
        EXPECT_EQ(down.uiSsrc, svtest::kPeerUp);
        EXPECT_EQ(later.hSource, down.hDecChannel);
        ZEV_VIDEO_SIM_DECODER dec{};
        ASSERT_EQ(ZevVideoSim_GetDecoder(down.hDecChannel, &dec), ZEV_V_OK);
        EXPECT_EQ(dec.stParams.uiPayloadType, svtest::kSidePayloadType);
    }
    // There: ours on the peer's window, the same way.
    const std::vector<long> there = peer.WindowFilled(5);
    ASSERT_EQ(there.size(), 2u);
    const std::vector<long> thereLater = peer.WindowFilled(static_cast<unsigned>(there[0] + 3));
    ASSERT_EQ(thereLater.size(), 2u);
    EXPECT_GT(thereLater[1], there[1]);

    // Our TMMBR about the peer's stream: the peer raises it and its TMMBN ends our wait.
    tagMMVSVCTMMBRTABLE t{};
    t.uiNum = 1;
    t.astPair[0] = {svtest::kPeerUp, 600};
    ASSERT_EQ(MMVSvcSendDownStreamTmmbr(h, &t), 0u);
    peer.Send("TMMBR 1");
    const std::vector<long> raised = peer.Answer("TMMBR");
    ASSERT_EQ(raised.size(), 2u);
    EXPECT_EQ(raised[0], 1);
    EXPECT_TRUE(nuvtest::Eventually([&] {
        return logs.CountLine("recv tmmbn, stop hTmmbrResendTimer!") == 1;
    })) << logs.Dump();
    // Past the resend time-out: nothing resent.
    EXPECT_FALSE(
        nuvtest::Eventually([&] { return logs.CountLine("resend tmmbr ok!") != 0; }, 1500));
    {
        MmvLockHeld held(g_hSvcHanderLock);
        EXPECT_EQ(inst->bTmmbrWaitTmmbn, 0u);
    }

    ASSERT_NO_FATAL_FAILURE(peer.Quit());

    EXPECT_EQ(MMVCloseStream(h), 0u);
    EXPECT_EQ(MMVCloseChannel(h), 0u);
    MMVPostClose();
    ZevVideoSim_DestroyWindow(window);
    EXPECT_EQ(svtest::EngineObjects(), 0u);
}

}  // namespace
