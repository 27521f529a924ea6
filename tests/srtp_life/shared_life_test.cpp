// libsrtp2's life shared by the audio and the video service in one process: the video service
// starting after the audio engine started libsrtp2, and stopping while an audio channel runs,
// leaves that channel's SRTP working; a host that calls srtp_init and srtp_shutdown itself
// around and during a call leaves it working too. libsrtp2 peers check both sides. First, the
// rules of the owner of libsrtp2's life itself.

#include "channel_fixture.h"
#include "nuv_srtp_life.h"
#include "sv_far.h"

namespace audiotest {
namespace {

using transport_test::Bytes;

// An outbound policy with the tests' key (which the policy points at).
srtp_policy_t Policy(Bytes *key)
{
    srtp_policy_t policy;
    memset(&policy, 0, sizeof(policy));
    srtp_crypto_policy_set_rtp_default(&policy.rtp);
    srtp_crypto_policy_set_rtcp_default(&policy.rtcp);
    policy.ssrc.type = ssrc_any_outbound;
    *key = svtest::Key();
    policy.key = key->data();
    return policy;
}

// Whether libsrtp2 runs: only then does it make a session.
bool Libsrtp2Runs()
{
    Bytes key;
    const srtp_policy_t policy = Policy(&key);
    srtp_t probe = nullptr;
    if (srtp_create(&probe, &policy) != srtp_err_status_ok) {
        return false;
    }
    srtp_dealloc(probe);
    return true;
}

// A session of the owner's, or null.
srtp_t OwnersSession()
{
    Bytes key;
    const srtp_policy_t policy = Policy(&key);
    srtp_t session = nullptr;
    return nuv_srtp_create(&session, &policy) == 0 ? session : nullptr;
}

// The owner of libsrtp2's life in the process, against a host that starts and stops libsrtp2
// itself: it uses libsrtp2 as it finds it, starts it again for a session when the host stopped
// it (the sessions made before go on), and stops only a start of its own, with its last user.
// (No other user may hold libsrtp2 in the process: the tests of this program leave none, and
// ctest runs this one alone.)
TEST(SrtpOwnerTest, UsesLibsrtp2AsFoundAndStopsOnlyItsOwnStart)
{
    srtp_shutdown();
    ASSERT_FALSE(Libsrtp2Runs());

    // Started by the host: a reference and a session come and go, and it runs on.
    ASSERT_EQ(srtp_init(), srtp_err_status_ok);
    ASSERT_EQ(nuv_srtp_acquire(), 0);
    srtp_t first = OwnersSession();
    ASSERT_NE(first, nullptr);
    nuv_srtp_dealloc(first);
    nuv_srtp_release();
    EXPECT_TRUE(Libsrtp2Runs());

    // Stopped by the host under a session: that one goes on, the next starts libsrtp2 again,
    // and the last one gone stops that start.
    first = OwnersSession();
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(srtp_shutdown(), srtp_err_status_ok);
    EXPECT_FALSE(Libsrtp2Runs());
    Bytes pkt(100 + SRTP_MAX_TRAILER_LEN, 0x5C);
    pkt[0] = 0x80;
    int len = 100;
    EXPECT_EQ(srtp_protect(first, pkt.data(), &len), srtp_err_status_ok);
    srtp_t second = OwnersSession();
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(Libsrtp2Runs());
    nuv_srtp_dealloc(first);
    EXPECT_TRUE(Libsrtp2Runs());
    nuv_srtp_dealloc(second);
    EXPECT_FALSE(Libsrtp2Runs());

    // A reference starts it when it is down, and its release stops that start; a host's
    // srtp_init while it runs answers 2 and leaves it running.
    ASSERT_EQ(nuv_srtp_acquire(), 0);
    EXPECT_TRUE(Libsrtp2Runs());
    EXPECT_EQ(srtp_init(), srtp_err_status_bad_param);
    EXPECT_TRUE(Libsrtp2Runs());
    nuv_srtp_release();
    EXPECT_FALSE(Libsrtp2Runs());
    nuv_srtp_release();  // none held: nothing
    EXPECT_FALSE(Libsrtp2Runs());
}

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

// The host process uses libsrtp2 itself: it starts libsrtp2 before the call, shuts it down
// while the call runs and again once the call ended. The channel is keyed in both directions,
// keyed anew after the host's shutdown, and its SRTP works both ways throughout: what it sends
// the peer unprotects, what the peer protects it takes. (Alone in its program's run: the host's
// start comes first in the process.)
TEST_F(ChannelTest, AHostsOwnSrtpInitAndShutdownLeaveTheCallsSrtpWorking)
{
    // Started by the host; one left running by an earlier test in this process is stopped
    // first, as a host would find it stopped.
    srtp_shutdown();
    ASSERT_EQ(srtp_init(), srtp_err_status_ok);

    Pcm mic = audiopeer::Tones(3000);
    const std::string micPath = dir_ / "mic.wav";
    audiopeer::WriteWav(micPath, mic, 16000);
    ASSERT_NO_FATAL_FAILURE(Start(micPath));
    tagMMAOPENPARAMS p = Params();
    ASSERT_EQ(MMAOpen(hMma_, &p, kBoth), 0u);
    tagMMASTREAMINFO info = {1, kSsrc};
    ASSERT_EQ(MMAStart(hMma_, kBoth, &info), 0u);
    const Pcm far = audiopeer::Tones(100);  // five packets

    // Keys both ways (bIsChanged asks for new sessions), then packets both ways: from the first
    // that reaches the peer under the new key on (the ones before were on their way), all
    // unprotect with it, and the peer's are all taken with no authentication failure.
    auto keyAndFlow = [&](uint8_t seed, const char *when) {
        SCOPED_TRACE(when);
        const audiopeer::SrtpSetup out = KeyOf(seed, 10, 0);
        const audiopeer::SrtpSetup in = KeyOf(static_cast<uint8_t>(seed + 40), 10, 0);
        tagMMASRTPPARAMS send = SrtpParams(out);
        tagMMASRTPPARAMS recv = SrtpParams(in);
        send.bIsChanged = 1;
        recv.bIsChanged = 1;
        // The channel's sessions first: the host's libsrtp2 is all there is when they are made.
        ASSERT_EQ(MMAEnableSrtpInfo(hMma_, &send, 1), 0u);
        ASSERT_EQ(MMAEnableSrtpInfo(hMma_, &recv, 0), 0u);
        ASSERT_TRUE(peer_->UnprotectRecv(out));
        ASSERT_TRUE(peer_->ProtectSend(in, 0x77));
        const ZEV_SIM_CHANNEL_STATE state = State();
        EXPECT_EQ(state.iSrtpSend, 1);
        EXPECT_EQ(state.iSrtpRecv, 1);
        peer_->Clear();
        size_t keyed = 0;
        ASSERT_TRUE(WaitUntil([&] {
            const std::vector<Arrival> rtp = Rtp();
            const auto first = std::find_if(rtp.begin(), rtp.end(), [](const Arrival &a) {
                return a.clear.size() == 12u + 160u;
            });
            keyed = static_cast<size_t>(rtp.end() - first);
            return keyed >= 5;
        }));
        const std::vector<Arrival> rtp = Rtp();
        for (size_t i = rtp.size() - keyed; i < rtp.size(); i++) {
            EXPECT_EQ(rtp[i].data.size(), 12u + 160u + 10u) << "packet " << i;
            EXPECT_EQ(rtp[i].clear.size(), 12u + 160u) << "packet " << i;
        }
        const _ZEV_CHANNEL_STATISTICS_STRU before = Stats();
        (void)peer_->SendG722(far, 9, 0x77);
        EXPECT_TRUE(
            WaitUntil([&] { return Stats().uiSrtpUnprotected >= before.uiSrtpUnprotected + 5; }));
        const _ZEV_CHANNEL_STATISTICS_STRU after = Stats();
        EXPECT_EQ(after.uiSrtpAuthFailures, 0u);
        const ZEV_SIM_CHANNEL_STATE blocked = State();
        EXPECT_EQ(blocked.uiSrtpSendBlocked, 0u);
        EXPECT_EQ(blocked.uiSrtpRecvBlocked, 0u);
    };
    keyAndFlow(3, "libsrtp2 started by the host");
    // The host shuts libsrtp2 down under the running call: its sessions go on, and the next
    // keying's sessions start libsrtp2 again.
    ASSERT_EQ(srtp_shutdown(), srtp_err_status_ok);
    keyAndFlow(60, "libsrtp2 shut down by the host during the call");

    EXPECT_EQ(MMAStop(hMma_, kBoth), 0u);
    EXPECT_EQ(MMAClose(hMma_, kBoth), 0u);
    EXPECT_EQ(MMACloseChannel(hMma_), 0u);
    hMma_ = nullptr;
    EXPECT_TRUE(events_.Of(MMA_CALL_HAS_ZEV_INTERFACE_ERR).empty());
    // The host's own shutdown once the call ended.
    EXPECT_EQ(srtp_shutdown(), srtp_err_status_ok);
}

}  // namespace
}  // namespace audiotest
