// The addresses a host passes, through MEDIA_ calls over the build's services and engine
// stand-ins: a call's move to another local address (a phone that changes networks) that the
// sockets cannot make leaves the call on its pairs, both ways, and a move there and back keeps
// its ports; address texts that are no IPv4 address a socket can use are refused by every call
// that takes one, with nothing bound and the running call untouched; a far end on the layer's
// own address at another port gets a stream, not a preview; a microphone recording onto a file
// that keeps nothing written is refused at its start, and its stop stops nothing; the pre-open's
// port search runs over 20 ports from the range's first, whatever the range's end.
#include <string.h>
#include <unistd.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "api_call_legs.h"
#include "socket_util.h"
#include "sv_peer.h"
#include "sv_side_params.h"
#include "video_far_end.h"
#include "video_stream_fixture.h"
#include "zev_video_sim.h"

namespace apicall {
namespace {

// An address no interface of this machine has (TEST-NET-1), and another of its own.
constexpr const char *kGone = "192.0.2.1";
constexpr const char *kFirst = "127.0.0.1";
constexpr const char *kOther = "127.0.0.9";

// The media a call has open: audio with SRTP (the legs' calls), the camera stream in clear, both,
// both with SRTP.
enum class Media { kAudio, kVideo, kBoth, kBothSrtp };

std::string MediaName(const ::testing::TestParamInfo<Media> &info)
{
    static const char *const kNames[] = {"Audio", "Video", "Both", "BothSrtp"};
    return kNames[static_cast<int>(info.param)];
}

class LocalAddrMoveTest : public CallLegsOf<ApiVideoTest>,
                          public ::testing::WithParamInterface<Media> {
protected:
    void TearDown() override
    {
        if (call_.id != 0) {
            if (Video()) {
                EXPECT_EQ(MEDIA_CloseStream(call_.id, MEDIA_CHANNEL_VIDEO), 0);
            }
            if (Audio()) {
                EXPECT_EQ(MEDIA_CloseChannel(call_.id, MEDIA_CHANNEL_AUDIO, MEDIA_DIR_BOTH), 0);
            }
            EXPECT_EQ(MEDIA_DeleteSession(call_.id), 0);
        }
        far_.reset();
        ApiVideoTest::TearDown();
        if (remote_ != nullptr) {
            ZevVideoSim_DestroyWindow(remote_);
        }
    }
    bool Audio() const { return GetParam() != Media::kVideo; }
    bool Video() const { return GetParam() != Media::kAudio; }

    // The session's media prepared on 127.0.0.1 and started: the audio channel with SRTP toward
    // its far end at 127.0.0.2, the camera stream toward far_ at 127.0.0.2, which sends it back
    // (the layer receives its own pictures as the far end's; with the same key both ways when
    // SRTP).
    void StartCall()
    {
        ASSERT_NO_FATAL_FAILURE(VideoRange());
        if (Audio()) {
            ASSERT_NO_FATAL_FAILURE(PrepareCall(&call_));
        } else {
            ASSERT_EQ(MEDIA_CreateSession(&call_.id), 0);
        }
        if (Video()) {
            videoPort_ = LocalAddrOf(call_.id, MEDIA_CHANNEL_VIDEO);
            ASSERT_NE(videoPort_, 0);
            ASSERT_EQ(Camera(call_.id, 0, window_), 0);
        }
        if (Audio()) {
            ASSERT_NO_FATAL_FAILURE(OpenAndStart(&call_, 21));
        }
        if (Video()) {
            ASSERT_NO_FATAL_FAILURE(OpenVideo());
        }
    }
    void OpenVideo()
    {
        far_ = std::make_unique<VideoFarEnd>("127.0.0.2", static_cast<uint16_t>(farPort_ + 2));
        ASSERT_TRUE(far_->Ok());
        tagMEDIA_STREAM_PARAMS stream = svccall::H264StreamTo(far_->Port(), kFirstSsrc);
        stream.stVideo.stRemoteAddr.usRtcpPort = static_cast<uint16_t>(far_->Port() + 1);
        if (GetParam() == Media::kBothSrtp) {
            const _MEDIA_CRYPTO_PARAMS key = sessioncall::HostKey(audiopeer::KeyOf(40, 10, 0));
            ASSERT_EQ(MEDIA_SetCryptoInfo(call_.id, MEDIA_CHANNEL_VIDEO, MEDIA_DIR_BOTH, 0, &key),
                      0);
            stream.bSrtp = 1;
        }
        ASSERT_EQ(MEDIA_OpenStream(call_.id, &stream), 0);
        ASSERT_NO_FATAL_FAILURE(Watch(call_.id));
        remote_ = ZevVideoSim_CreateWindow(640, 360);
        ASSERT_NE(remote_, nullptr);
        tagMEDIA_S_DOWN_STREAM_INFO windows = videostream::Windows(remote_, kFirstSsrc);
        tagMEDIA_S_SVC_STREAM down = {1, MEDIA_CHANNEL_VIDEO, &windows};
        ASSERT_EQ(MEDIA_UpdateStream(call_.id, &down), 0);
        far_->ReflectTo(videoPort_, kFirst);
    }

    // The far ends send to the call's ports on addr.
    void FarEndsSendTo(const char *addr)
    {
        if (Audio()) {
            call_.far->Target(addr, call_.localPort);
        }
        if (Video()) {
            far_->ReflectTo(videoPort_, addr);
        }
    }

    // Whether each open medium's RTP and RTCP ports are bound on addr, and on no other address
    // this test names.
    bool BoundOnlyOn(const char *addr) const
    {
        std::vector<uint16_t> ports;
        if (Audio()) {
            ports = {call_.localPort, static_cast<uint16_t>(call_.localPort + 1)};
        }
        if (Video()) {
            ports.push_back(videoPort_);
            ports.push_back(static_cast<uint16_t>(videoPort_ + 1));
        }
        const std::set<std::string> bound = audiotest::UdpSockets();
        for (const char *at : {kFirst, kOther, kGone, "255.255.255.255", "0.0.0.0"}) {
            for (uint16_t port : ports) {
                if (bound.count(audiotest::At(at, port)) != (strcmp(at, addr) == 0 ? 1u : 0u)) {
                    return false;
                }
            }
        }
        return true;
    }

    // The pairs are bound on addr (a move is posted to the media threads: once they show there),
    // and the session reports addr as its local address (audio).
    void ExpectBoundOn(const char *addr)
    {
        EXPECT_TRUE(nuvtest::Eventually([&] { return BoundOnlyOn(addr); }))
            << nuvtest::RunCommand("ss -uanH");
        if (Audio()) {
            char local[40] = {0};
            char remote[40] = {0};
            ASSERT_EQ(MEDIA_GetCurIPAddr(call_.id, sizeof(local), local, remote), MEDIA_RET_OK);
            EXPECT_STREQ(local, addr);
            EXPECT_STREQ(remote, "127.0.0.2");
        }
    }

    // Media both ways: the far ends get the call, and what they send reaches the layer (audio
    // packets at the engine's channel, the video pictures in the remote window).
    void ExpectBothWays(const char *after)
    {
        SCOPED_TRACE(after);
        if (Audio()) {
            ExpectFlows(call_, after);
        }
        if (Video()) {
            EXPECT_TRUE(far_->Receives()) << "the video far end gets nothing";
            ZEV_VIDEO_SIM_WINDOW shown{};
            ASSERT_EQ(ZevVideoSim_GetWindow(remote_, &shown, nullptr, 0), ZEV_V_OK);
            EXPECT_EQ(ZevVideoSim_WaitWindowFrames(remote_, shown.uiFrames + 3, 3000), ZEV_V_OK)
                << "the video far end's pictures do not show";
        }
    }

    Call call_;
    std::unique_ptr<VideoFarEnd> far_;
    uint16_t videoPort_ = 0;
    void *remote_ = nullptr;
};

// The host's moves of a running call's local address, in order: where the sockets cannot go the
// call stays on its pairs and answers the refusal; to where it is nothing moves; there and back
// the pairs keep their ports.
TEST_P(LocalAddrMoveTest, AMoveTheSocketsCannotMakeKeepsTheCallOnItsPairs)
{
    ASSERT_NO_FATAL_FAILURE(StartCall());
    ASSERT_NO_FATAL_FAILURE(ExpectBoundOn(kFirst));
    struct Move {
        const char *addr;
        int answer;
        const char *boundOn;
    } const moves[] = {
        {kGone, MEDIA_RET_FAIL, kFirst},            // the network the phone left
        {"garbage", MEDIA_RET_NULL_PARAM, kFirst},  // no address
        {"::1", MEDIA_RET_UNKNOWN_CMD, kFirst},     // IPv6: the sockets are IPv4
        {kFirst, MEDIA_RET_OK, kFirst},             // where the call is
        {kOther, MEDIA_RET_OK, kOther},             // another network
        {kFirst, MEDIA_RET_OK, kFirst},             // and back
    };
    for (const Move &m : moves) {
        SCOPED_TRACE(m.addr);
        ASSERT_EQ(MEDIA_UpdateLocalAddr(call_.id, m.addr, static_cast<int>(strlen(m.addr))),
                  m.answer);
        FarEndsSendTo(m.boundOn);
        ASSERT_NO_FATAL_FAILURE(ExpectBoundOn(m.boundOn));
        ASSERT_NO_FATAL_FAILURE(ExpectBothWays(m.addr));
    }
}

INSTANTIATE_TEST_SUITE_P(Media, LocalAddrMoveTest,
                         ::testing::Values(Media::kAudio, Media::kVideo, Media::kBoth,
                                           Media::kBothSrtp),
                         MediaName);

// An address record of type 2 whose text is `text` (all 16 bytes of the IPv4 field when it has
// that many characters: no terminator within the field).
_MEDIA_NET_ADDR_S AddrOf(uint32_t type, const char *text, uint16_t port)
{
    _MEDIA_NET_ADDR_S addr;
    memset(&addr, 0, sizeof(addr));
    addr.enAddrType = type;
    memcpy(addr.unAddrIP.addrIpV6, text, strlen(text));
    addr.usRtpPort = port;
    return addr;
}

// Every call that takes an address text refuses one that is no IPv4 address a socket can use:
// 3 (5 for IPv6 where a pair would be bound on it or send to it), with its line, before
// anything is bound, closed or readdressed. A pre-open binds nothing; a running call keeps its
// pair, its far end and its media both ways.
TEST_F(CallLegTest, AddressTextsAreCheckedWhereTheHostPassesThem)
{
    mediatest::LogCapture log;
    uint32_t fresh = 0;
    ASSERT_EQ(MEDIA_CreateSession(&fresh), 0);
    struct Text {
        uint32_t type;
        const char *text;
        int answer;
    } const texts[] = {
        {MEDIA_ADDR_IPV4, "1234567890123456", MEDIA_RET_NULL_PARAM},  // no terminator in 16
        {MEDIA_ADDR_IPV4, "999.1.1.1", MEDIA_RET_NULL_PARAM},
        {MEDIA_ADDR_IPV4, "garbage", MEDIA_RET_NULL_PARAM},
        {MEDIA_ADDR_IPV4, "", MEDIA_RET_NULL_PARAM},
        {MEDIA_ADDR_IPV4, "255.255.255.255", MEDIA_RET_NULL_PARAM},
        {MEDIA_ADDR_IPV4, "::1", MEDIA_RET_NULL_PARAM},
        {MEDIA_ADDR_IPV6, "::1", MEDIA_RET_UNKNOWN_CMD},
    };
    // Pre-opens while no session holds a pair: nothing is bound.
    const std::set<std::string> before = audiotest::UdpSockets();
    for (const Text &t : texts) {
        SCOPED_TRACE(t.text);
        for (_MEDIA_CHANNEL_TYPE_E type : {MEDIA_CHANNEL_AUDIO, MEDIA_CHANNEL_VIDEO}) {
            _MEDIA_NET_ADDR_S local = AddrOf(t.type, t.text, 0);
            EXPECT_EQ(MEDIA_GetLocalAddr(fresh, type, &local), t.answer);
            EXPECT_EQ(local.usRtpPort, 0);
        }
    }
    EXPECT_EQ(audiotest::UdpSockets(), before) << "a refused pre-open bound a socket";

    // The call's channel opened, updated and its stream opened toward such far ends, its local
    // address moved to such a text: each refused, the call as it was.
    Call call;
    ASSERT_NO_FATAL_FAILURE(PrepareCall(&call));
    ASSERT_NO_FATAL_FAILURE(OpenAndStart(&call, 31));
    for (const Text &t : texts) {
        SCOPED_TRACE(t.text);
        tagMEDIA_CHAN_PARAMS chan = sessioncall::SrtpG722To(call.farPort);
        chan.stAudio.stRemoteAddr = AddrOf(t.type, t.text, call.farPort);
        EXPECT_EQ(MEDIA_OpenChannel(call.id, &chan), t.answer);
        EXPECT_EQ(MEDIA_UpdateChannel(call.id, &chan), t.answer);
        tagMEDIA_STREAM_PARAMS stream =
            svccall::H264StreamTo(static_cast<uint16_t>(call.farPort + 10), 0x0A000100);
        stream.stVideo.stRemoteAddr = chan.stAudio.stRemoteAddr;
        EXPECT_EQ(MEDIA_OpenStream(call.id, &stream), t.answer);
        // A relay client address is only stored: its IPv6 text is taken, an empty one is none.
        chan = sessioncall::SrtpG722To(call.farPort);
        chan.stAudio.stZOBQClientAddr = AddrOf(t.type, t.text, 5000);
        const bool stored = t.type == MEDIA_ADDR_IPV6 || t.text[0] == '\0';
        EXPECT_EQ(MEDIA_UpdateChannel(call.id, &chan), stored ? MEDIA_RET_OK : t.answer);
        if (t.type == MEDIA_ADDR_IPV4 && strlen(t.text) < 16) {
            const int moved =
                MEDIA_UpdateLocalAddr(call.id, t.text, static_cast<int>(strlen(t.text)));
            EXPECT_EQ(moved, strcmp(t.text, "::1") == 0 ? MEDIA_RET_UNKNOWN_CMD : t.answer);
        }
    }
    EXPECT_FALSE(log.With("not an IPv4 address a socket can use").empty()) << log.Dump();
    EXPECT_FALSE(log.With("IPv6 not supported, the sockets are IPv4").empty()) << log.Dump();
    const std::set<std::string> bound = audiotest::UdpSockets();
    EXPECT_EQ(bound.count(audiotest::At(kFirst, call.localPort)), 1u);
    EXPECT_EQ(bound.count(audiotest::At(kFirst, call.localPort + 1)), 1u);
    for (const std::string &s : bound) {
        EXPECT_EQ(s.find("255.255.255.255"), std::string::npos) << s;
    }
    char local[40] = {0};
    char remote[40] = {0};
    ASSERT_EQ(MEDIA_GetCurIPAddr(call.id, sizeof(local), local, remote), MEDIA_RET_OK);
    EXPECT_STREQ(local, kFirst);
    EXPECT_STREQ(remote, "127.0.0.2");
    ExpectFlows(call, "after every refusal");
    EXPECT_EQ(MEDIA_DeleteSession(fresh), 0);
    CloseAndDelete(call.id);
}

// Two video services on 127.0.0.1 at other ports (a relay on the device, two clients on one
// machine): the layer's stream toward the peer program's service is a stream, and so is the
// peer's toward the layer; each shows the other's pictures.
TEST_F(ApiVideoTest, AFarEndOnTheLayersOwnAddressGetsVideoBothWays)
{
    ASSERT_NO_FATAL_FAILURE(VideoRange());
    uint32_t id = 0;
    ASSERT_NO_FATAL_FAILURE(VideoSession(&id));
    const uint16_t local = LocalAddrOf(id, MEDIA_CHANNEL_VIDEO);
    svtest::Peer peer(local, kFirst);
    const std::vector<long> peerPort = peer.Answer("PORT");
    ASSERT_EQ(peerPort.size(), 1u);
    ASSERT_NE(peerPort[0], local);
    ASSERT_EQ(peer.Line(), "READY");
    ASSERT_NO_FATAL_FAILURE(OpenSvcStreamTo(id, kFirst, static_cast<uint16_t>(peerPort[0])));
    void *shown = ZevVideoSim_CreateWindow(svtest::kSideWidth, svtest::kSideHeight);
    ASSERT_NE(shown, nullptr);
    tagMEDIA_S_DOWN_STREAM_INFO windows = videostream::Windows(shown, svtest::kPeerUp);
    windows.astWnd[0].ulWidth = svtest::kSideWidth;
    windows.astWnd[0].ulHeight = svtest::kSideHeight;
    tagMEDIA_S_SVC_STREAM down = {1, MEDIA_CHANNEL_VIDEO, &windows};
    ASSERT_EQ(MEDIA_UpdateStream(id, &down), 0);

    EXPECT_EQ(peer.WindowFilled(3).size(), 2u) << "the peer does not show the layer's stream";
    EXPECT_EQ(ZevVideoSim_WaitWindowFrames(shown, 3, 10000), ZEV_V_OK)
        << "the layer does not show the peer's stream";
    ASSERT_NO_FATAL_FAILURE(peer.Quit());
    EXPECT_EQ(MEDIA_CloseStream(id, MEDIA_CHANNEL_VIDEO), 0);
    EXPECT_EQ(MEDIA_DeleteSession(id), 0);
    ZevVideoSim_DestroyWindow(shown);
}

// A microphone recording onto a file of the kernel's, which a stat calls regular but which keeps
// nothing written, is refused at its start (1), and its stop stops nothing (1); so does a second
// stop of a recording that ran.
TEST_F(ApiCallTest, ARecordingRefusedAtItsStartHasNothingToStop)
{
    tagMEDIA_S_RECORD record;
    memset(&record, 0, sizeof(record));
    record.uiSampleFreq = 16000;
    strcpy(record.acCodecName, "L16");
    strcpy(record.acFileName, "/proc/self/status");
    EXPECT_EQ(MEDIA_StartRecord(&record), MEDIA_RET_FAIL);
    EXPECT_EQ(MEDIA_StopRecord(&record), MEDIA_RET_FAIL);
    const std::string file = dir_ / "recorded.wav";
    strcpy(record.acFileName, file.c_str());
    EXPECT_EQ(MEDIA_StartRecord(&record), MEDIA_RET_OK);
    EXPECT_EQ(MEDIA_StopRecord(&record), MEDIA_RET_OK);
    EXPECT_EQ(MEDIA_StopRecord(&record), MEDIA_RET_FAIL);
}

// The pre-open binds the first pair it can of the ten from the range's first port, whatever
// the range's end says: a range of two ports whose pair another socket holds is given the pair
// above its end; a range of 40 ports whose first 20 are held is given none (-1, nothing bound),
// its free ports above them never tried.
TEST_F(ApiCallTest, ThePreOpenTriesTwentyPortsFromTheRangesFirstWhateverItsEnd)
{
    const uint16_t first =
        transport_test::FreeEvenBlock(static_cast<uint16_t>(range_.usEndPort + 1), 42);
    ASSERT_NE(first, 0);
    std::vector<int> held;
    const auto hold = [&](int ports) {
        for (int p = static_cast<int>(held.size()); p < ports; ++p) {
            held.push_back(audiotest::Bind(kFirst, static_cast<uint16_t>(first + p)));
            ASSERT_GE(held.back(), 0) << "port " << first + p;
        }
    };
    const struct {
        int held, last;  // ports held from the first; the range's last port, from the first
        int answer;
        uint16_t port;  // from the first
    } rows[] = {{2, 1, MEDIA_RET_OK, 2}, {20, 39, -1, 0}};
    for (const auto &r : rows) {
        SCOPED_TRACE(r.held);
        ASSERT_NO_FATAL_FAILURE(hold(r.held));
        _MediaConfig config;
        memset(&config, 0, sizeof(config));
        config.uiParamMask = MEDIA_CONFIG_AUDIO;
        config.stAudioConfig.uiParamMask = MEDIA_AUDIO_CONFIG_PORTS;
        config.stAudioConfig.usStartPort = first;
        config.stAudioConfig.usEndPort = static_cast<uint16_t>(first + r.last);
        ASSERT_EQ(MEDIA_Config(&config), MEDIA_RET_OK);
        uint32_t id = 0;
        ASSERT_EQ(MEDIA_CreateSession(&id), MEDIA_RET_OK);
        const std::set<std::string> before = audiotest::UdpSockets();
        _MEDIA_NET_ADDR_S local;
        memset(&local, 0, sizeof(local));
        local.enAddrType = MEDIA_ADDR_IPV4;
        strcpy(local.unAddrIP.addrIpV4, kFirst);
        EXPECT_EQ(MEDIA_GetLocalAddr(id, MEDIA_CHANNEL_AUDIO, &local), r.answer);
        EXPECT_EQ(local.usRtpPort, r.answer == MEDIA_RET_OK ? first + r.port : 0);
        if (r.answer == MEDIA_RET_OK) {
            EXPECT_EQ(audiotest::UdpSockets().count(audiotest::At(kFirst, first + r.port + 1)), 1u);
        } else {
            EXPECT_EQ(audiotest::UdpSockets(), before) << "a refused pre-open bound a socket";
        }
        EXPECT_EQ(MEDIA_DeleteSession(id), MEDIA_RET_OK);
    }
    for (int fd : held) {
        close(fd);
    }
}

}  // namespace
}  // namespace apicall
