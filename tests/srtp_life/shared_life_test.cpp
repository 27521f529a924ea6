// libsrtp2's life shared by the audio and the video service in one process: the video service
// starting after the audio engine started libsrtp2, and stopping while an audio channel runs,
// leaves that channel's SRTP working; libsrtp2 peers check both sides.

#include "channel_fixture.h"
#include "sv_far.h"

namespace audiotest {
namespace {

TEST_F(ChannelTest, VideoServiceStopLeavesTheAudioChannelProtected)
{
    Pcm mic = audiopeer::Tones(2000);
    const std::string micPath = dir_ / "mic.wav";
    audiopeer::WriteWav(micPath, mic, 16000);
    ASSERT_NO_FATAL_FAILURE(Start(micPath));
    tagMMAOPENPARAMS p = Params();
    ASSERT_EQ(MMAOpen(hMma_, &p, kBoth), 0u);
    const audiopeer::SrtpSetup first = KeyOf(3, 10, 0);
    tagMMASRTPPARAMS send = SrtpParams(first);
    ASSERT_EQ(MMAEnableSrtpInfo(hMma_, &send, 1), 0u);  // the audio engine starts libsrtp2
    ASSERT_TRUE(peer_->UnprotectRecv(first));

    {
        // The video service starts after it, shares it and protects for its own peer.
        transport_test::HostLogScope log;
        tagMMVINITPARAMS init{};
        char path[1] = "";
        init.pszLogPath = path;
        ASSERT_EQ(MMVInit(&init), 0u);
        EXPECT_FALSE(
            transport_test::HostLogged(transport_test::TakeHostLines(), "ZEV_SvcSrtpInit fail"));
        _ZEV_V_SRTP_PARAMS video = svtest::SrtpParams({10, 0});
        ASSERT_EQ(ZEV_EnableSvcSrtp(&video, 1), 0);
        srtp_t far = transport_test::NewSrtpTestSession(svtest::Key().data(), {});
        std::vector<uint8_t> pkt(200, 0x33);
        pkt[0] = 0x80;
        int len = 100;
        ASSERT_EQ(ZEV_SrtpProtectById(ZEV_SrtpGetSend(0x33333333), pkt.data(), &len), 0);
        EXPECT_EQ(srtp_unprotect(far, pkt.data(), &len), srtp_err_status_ok);
        srtp_dealloc(far);
        ASSERT_EQ(MMVExit(), 0u);
    }

    // The audio channel, keyed anew after the video service stopped, sends protected packets
    // only.
    const audiopeer::SrtpSetup second = KeyOf(50, 10, 0);
    tagMMASRTPPARAMS rekey = SrtpParams(second);
    rekey.bIsChanged = 1;
    ASSERT_EQ(MMAEnableSrtpInfo(hMma_, &rekey, 1), 0u);
    ASSERT_TRUE(peer_->UnprotectRecv(second));
    tagMMASTREAMINFO info = {1, kSsrc};
    ASSERT_EQ(MMAStart(hMma_, kSend, &info), 0u);
    ASSERT_TRUE(peer_->WaitFor(10, false, 5000));
    EXPECT_EQ(MMAStop(hMma_, kSend), 0u);
    const std::vector<Arrival> rtp = Rtp();
    for (size_t i = 0; i < rtp.size(); i++) {
        EXPECT_EQ(rtp[i].data.size(), 12u + 160u + 10u) << "packet " << i;
        EXPECT_EQ(rtp[i].clear.size(), 12u + 160u) << "packet " << i;
    }
}

}  // namespace
}  // namespace audiotest
