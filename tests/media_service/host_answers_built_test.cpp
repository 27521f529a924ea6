// What a host is answered, through the MEDIA_ calls alone over the build's audio service and
// engine stand-in, against the far end of the audio service tests (libsrtp2 as its SRTP): a key
// is taken only at its suite's length, and an open asking for SRTP without one is refused; the
// change answers of keys given for both directions, side by side; a held side stays held when
// its far end moves; and a healthy audio-only call logs no error line the header does not name.
#include <stdio.h>
#include <string.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "api_call_fixture.h"
#include "api_call_legs.h"
#include "media_log_capture.h"
#include "notify_host.h"

namespace apicall {
namespace {

// The host's key of a setup, given at uiKeyLen bytes (the bytes past the setup's 30 filled).
_MEDIA_CRYPTO_PARAMS KeyAt(const audiopeer::SrtpSetup &setup, uint32_t uiKeyLen)
{
    _MEDIA_CRYPTO_PARAMS key = sessioncall::HostKey(setup);
    for (size_t i = sizeof(setup.aucKey); i < sizeof(key.aucKey); ++i) {
        key.aucKey[i] = static_cast<uint8_t>(0xA0 + i);
    }
    key.uiKeyLen = uiKeyLen;
    return key;
}

tagMEDIA_CHAN_PARAMS SrtpG722(uint16_t farPort)
{
    return sessioncall::SrtpG722To(farPort);
}

// The far end takes the keys out (ours) and in (its own), and the call with the keys the session
// holds is opened and started: SRTP both ways, then the call ends.
void ExpectSrtpCall(Call &c, const audiopeer::SrtpSetup &out, const audiopeer::SrtpSetup &in,
                    uint32_t ssrc, const char *what)
{
    ASSERT_TRUE(c.far->UnprotectRecv(out));
    ASSERT_TRUE(c.far->ProtectSend(in, ssrc));
    const tagMEDIA_CHAN_PARAMS chan = SrtpG722(c.farPort);
    ASSERT_EQ(MEDIA_OpenChannel(c.id, &chan), 0);
    c.channel = svctest::AudioChannelOf(c.id);
    ASSERT_EQ(MEDIA_StartChannel(c.id, MEDIA_CHANNEL_AUDIO, MEDIA_DIR_BOTH), 0);
    ExpectFlows(c, what);
    EXPECT_EQ(MEDIA_CloseChannel(c.id, MEDIA_CHANNEL_AUDIO, MEDIA_DIR_BOTH), 0);
    EXPECT_EQ(MEDIA_DeleteSession(c.id), 0);
}

// Every key length against each suite's: the one the suite takes (30, a 16-byte master key and
// a 14-byte salt) is taken both ways and carries SRTP the far end unprotects, and the far end's
// SRTP is played; any other is refused where it is given (1; 3 past the 64-byte field) and
// stores nothing, so that an open asking for SRTP is refused (-1) and nothing goes out.
TEST_F(CallLegTest, AKeyIsTakenOnlyAtTheLengthOfItsSuite)
{
    const uint32_t kLengths[] = {0, 16, 29, 30, 31, 46, 64, 65};
    const struct {
        const char *name;
        uint32_t uiTag;
    } kSuites[] = {{"AES_CM_128_HMAC_SHA1_80", 10}, {"AES_CM_128_HMAC_SHA1_32", 4}};
    uint8_t seed = 40;
    for (const auto &suite : kSuites) {
        for (uint32_t len : kLengths) {
            SCOPED_TRACE(testing::Message() << suite.name << ", " << len << " bytes");
            seed = static_cast<uint8_t>(seed + 2);
            const int want = len == 30 ? 0 : len > 64 ? MEDIA_RET_NULL_PARAM : MEDIA_RET_FAIL;
            mediatest::LogCapture log;
            Call c;
            ASSERT_NO_FATAL_FAILURE(PrepareCall(&c));
            const audiopeer::SrtpSetup out = audiopeer::KeyOf(seed, suite.uiTag, 0);
            const audiopeer::SrtpSetup in =
                audiopeer::KeyOf(static_cast<uint8_t>(seed + 1), suite.uiTag, 0);
            const _MEDIA_CRYPTO_PARAMS sendKey = KeyAt(out, len);
            const _MEDIA_CRYPTO_PARAMS recvKey = KeyAt(in, len);
            EXPECT_EQ(MEDIA_SetCryptoInfo(c.id, MEDIA_CHANNEL_AUDIO, MEDIA_DIR_SEND, 0, &sendKey),
                      want);
            EXPECT_EQ(MEDIA_SetCryptoInfo(c.id, MEDIA_CHANNEL_AUDIO, MEDIA_DIR_RECV, 0, &recvKey),
                      want);
            if (want != 0) {
                const tagMEDIA_CHAN_PARAMS chan = SrtpG722(c.farPort);
                EXPECT_EQ(MEDIA_OpenChannel(c.id, &chan), -1);
                EXPECT_EQ(log.With("OpenChannel refused: SRTP without keys").size(), 1u)
                    << log.Dump();
                EXPECT_EQ(svctest::Service()->GetSessionById(c.id)->GetAudioHandle(), nullptr)
                    << "a channel was opened";
                EXPECT_EQ(MEDIA_DeleteSession(c.id), 0);
                continue;
            }
            ExpectSrtpCall(c, out, in, 0x1000u + seed, "SRTP both ways");
        }
    }
}

// A key refused after one that fits leaves the one that fits: the call opens with it.
TEST_F(CallLegTest, ARefusedKeyKeepsTheKeyGivenBefore)
{
    Call c;
    ASSERT_NO_FATAL_FAILURE(PrepareCall(&c));
    const audiopeer::SrtpSetup out = audiopeer::KeyOf(7, 10, 0);
    const audiopeer::SrtpSetup in = audiopeer::KeyOf(8, 10, 0);
    const _MEDIA_CRYPTO_PARAMS sendKey = KeyAt(out, 30);
    const _MEDIA_CRYPTO_PARAMS recvKey = KeyAt(in, 30);
    ASSERT_EQ(MEDIA_SetCryptoInfo(c.id, MEDIA_CHANNEL_AUDIO, MEDIA_DIR_SEND, 0, &sendKey), 0);
    ASSERT_EQ(MEDIA_SetCryptoInfo(c.id, MEDIA_CHANNEL_AUDIO, MEDIA_DIR_RECV, 0, &recvKey), 0);
    // An AES-256 key and salt (46 bytes) for a suite of AES-128.
    const _MEDIA_CRYPTO_PARAMS wide = KeyAt(audiopeer::KeyOf(9, 10, 0), 46);
    EXPECT_EQ(MEDIA_SetCryptoInfo(c.id, MEDIA_CHANNEL_AUDIO, MEDIA_DIR_BOTH, 0, &wide), 1);
    ExpectSrtpCall(c, out, in, 0x1009u, "with the keys given before the refused one");
}

// Opened with the far end's key K1 and ours K2, then one key for both directions: each side
// answers whether its own key changed ("keys given since then differ from those applied").
TEST_F(CallLegTest, KeysForBothDirectionsAnswerEachSide)
{
    const audiopeer::SrtpSetup k1 = audiopeer::KeyOf(21, 10, 0);
    const audiopeer::SrtpSetup k2 = audiopeer::KeyOf(22, 10, 0);
    const audiopeer::SrtpSetup k3 = audiopeer::KeyOf(23, 10, 0);
    const struct {
        const char *what;
        const audiopeer::SrtpSetup &both;
        int recv, send;
    } rows[] = {
        {"the far end's key", k1, MEDIA_SRTP_INFO_UNCHANGED, MEDIA_SRTP_INFO_CHANGED},
        {"our key", k2, MEDIA_SRTP_INFO_CHANGED, MEDIA_SRTP_INFO_UNCHANGED},
        {"a new key", k3, MEDIA_SRTP_INFO_CHANGED, MEDIA_SRTP_INFO_CHANGED},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        Call c;
        ASSERT_NO_FATAL_FAILURE(PrepareCall(&c));
        const _MEDIA_CRYPTO_PARAMS recvKey = KeyAt(k1, 30);
        const _MEDIA_CRYPTO_PARAMS sendKey = KeyAt(k2, 30);
        ASSERT_EQ(MEDIA_SetCryptoInfo(c.id, MEDIA_CHANNEL_AUDIO, MEDIA_DIR_RECV, 0, &recvKey), 0);
        ASSERT_EQ(MEDIA_SetCryptoInfo(c.id, MEDIA_CHANNEL_AUDIO, MEDIA_DIR_SEND, 0, &sendKey), 0);
        const tagMEDIA_CHAN_PARAMS chan = SrtpG722(c.farPort);
        ASSERT_EQ(MEDIA_OpenChannel(c.id, &chan), 0);
        for (_MEDIA_DIRECTION_E dir : {MEDIA_DIR_RECV, MEDIA_DIR_SEND}) {
            EXPECT_EQ(MEDIA_IsChanSrtpInfoChanged(c.id, MEDIA_CHANNEL_AUDIO, dir),
                      MEDIA_SRTP_INFO_UNCHANGED)
                << "after the open, direction " << dir;
        }
        const _MEDIA_CRYPTO_PARAMS both = KeyAt(row.both, 30);
        ASSERT_EQ(MEDIA_SetCryptoInfo(c.id, MEDIA_CHANNEL_AUDIO, MEDIA_DIR_BOTH, 0, &both), 0);
        EXPECT_EQ(MEDIA_IsChanSrtpInfoChanged(c.id, MEDIA_CHANNEL_AUDIO, MEDIA_DIR_RECV), row.recv);
        EXPECT_EQ(MEDIA_IsChanSrtpInfoChanged(c.id, MEDIA_CHANNEL_AUDIO, MEDIA_DIR_SEND), row.send);
        CloseAndDelete(c.id);
    }
}

// The datagrams the channel has read from its RTP socket, as they arrive (before the source
// filter and before anything is played).
unsigned long ReadDatagrams(uint32_t id)
{
    unsigned long audio = 0;
    unsigned long video = 0;
    (void)MEDIA_GetRecvRtpNum(id, &audio, &video);
    return audio;
}

// A 4-byte datagram to ip:port from a socket of the test's: once it is in at a far end there,
// so is everything the layer sent there before it.
void MarkAt(const char *ip, uint16_t port)
{
    const int fd = audiotest::Bind("127.0.0.1", 0);
    ASSERT_GE(fd, 0);
    sockaddr_in to = {};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    inet_pton(AF_INET, ip, &to.sin_addr);
    const uint8_t mark[4] = {'m', 'a', 'r', 'k'};
    EXPECT_EQ(
        sendto(fd, mark, sizeof(mark), 0, reinterpret_cast<const sockaddr *>(&to), sizeof(to)), 4);
    close(fd);
}

// Nothing of the layer has reached the far end at ip:port: once a mark is in, it is all that
// came.
void ExpectNothingAt(audiopeer::Peer &far, const char *ip, uint16_t port)
{
    const size_t before = far.Arrivals().size();
    ASSERT_NO_FATAL_FAILURE(MarkAt(ip, port));
    ASSERT_TRUE(nuvtest::Eventually([&] { return far.Arrivals().size() > before; }));
    for (const audiopeer::Arrival &a : far.Arrivals()) {
        EXPECT_EQ(a.data.size(), 4u) << "the layer sent " << a.data.size() << " bytes there";
    }
}

// A held side stays held through an address change: the host stops a side (or both), the far
// end moves, and the update that names its new address restarts the channel toward it with each
// side as it was. A held side neither sends to the new far end nor plays what it sends until
// MEDIA_StartChannel, which then carries the call both ways there; a running side runs on there.
TEST_F(CallLegTest, AHeldSideStaysHeldWhenItsFarEndMoves)
{
    const struct {
        const char *what;
        _MEDIA_DIRECTION_E held;
        bool sendHeld, recvHeld;
    } rows[] = {
        {"both sides held", MEDIA_DIR_BOTH, true, true},
        {"the send side held", MEDIA_DIR_SEND, true, false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        Call c;
        ASSERT_NO_FATAL_FAILURE(PrepareCall(&c));
        uint16_t movedPort = 0;
        std::unique_ptr<audiopeer::Peer> moved = Elsewhere(c.localPort, &movedPort);
        ASSERT_TRUE(moved);
        moved->Target("127.0.0.1", c.localPort);
        const tagMEDIA_CHAN_PARAMS first = PlainG722To("127.0.0.2", c.farPort);
        ASSERT_EQ(MEDIA_OpenChannel(c.id, &first), 0);
        c.channel = Channel(c.id);
        ASSERT_EQ(MEDIA_StartChannel(c.id, MEDIA_CHANNEL_AUDIO, MEDIA_DIR_BOTH), 0);
        ExpectFlows(c, "before the hold");
        ASSERT_EQ(MEDIA_StopChannel(c.id, MEDIA_CHANNEL_AUDIO, row.held), 0);

        const tagMEDIA_CHAN_PARAMS there = PlainG722To("127.0.0.3", movedPort);
        ASSERT_EQ(MEDIA_UpdateChannel(c.id, &there), 0);
        // The update returns once the restart's close has run (the engine channel is gone) and
        // its open is posted: the open has run once an engine channel has both codecs again. A
        // running side's start is posted behind it.
        ASSERT_TRUE(nuvtest::Eventually([&] {
            const ZEV_SIM_CHANNEL_STATE st = sessioncall::ChannelState(Channel(c.id));
            return st.iExists != 0 && strcmp(st.stSendCodec.cCodecName, "G722") == 0 &&
                   strcmp(st.stRecvCodec.cCodecName, "G722") == 0;
        })) << "the restart did not open the channel again";
        c.channel = Channel(c.id);
        if (!row.recvHeld) {
            ASSERT_TRUE(nuvtest::Eventually([&] {
                return sessioncall::ChannelState(c.channel).iPlaying != 0;
            })) << "the running receive side did not start again";
        }
        const ZEV_SIM_CHANNEL_STATE st = sessioncall::ChannelState(c.channel);
        EXPECT_EQ(st.iSending != 0, !row.sendHeld);
        EXPECT_EQ(st.iPlaying != 0, !row.recvHeld);
        if (row.sendHeld) {
            ASSERT_NO_FATAL_FAILURE(ExpectNothingAt(*moved, "127.0.0.3", movedPort));
        }
        ExpectSilent(*c.far, c.farPort);
        // The far end that moved sends: the channel reads its datagrams, and a held receive side
        // takes none of them.
        const unsigned long read = ReadDatagrams(c.id);
        const uint32_t taken = sessioncall::Stats(c.channel).uiPacketsReceived;
        const std::vector<std::vector<uint8_t>> sent =
            moved->SendG722(audiopeer::Tones(100), 9, 0x1000u);
        ASSERT_TRUE(nuvtest::Eventually([&] { return ReadDatagrams(c.id) >= read + sent.size(); }));
        if (row.recvHeld) {
            EXPECT_EQ(sessioncall::Stats(c.channel).uiPacketsReceived, taken)
                << "the held receive side took the far end's packets";
        }

        ASSERT_EQ(MEDIA_StartChannel(c.id, MEDIA_CHANNEL_AUDIO, row.held), 0);
        std::swap(c.far, moved);
        std::swap(c.farPort, movedPort);
        ExpectFlows(c, "resumed toward the far end that moved");
        CloseAndDelete(c.id);
    }
}

// The error lines the header names for a healthy call: the texts in quotes of its block
// "Error lines of a healthy call", each after its function's name.
std::vector<std::pair<std::string, std::string>> HeaderErrorLines()
{
    std::ifstream in(NUV_MEDIA_API_H);
    std::stringstream all;
    all << in.rdbuf();
    const std::string text = all.str();
    const size_t from = text.find("---- Error lines of a healthy call");
    const size_t to = text.find("*/", from);
    std::vector<std::pair<std::string, std::string>> lines;
    if (from == std::string::npos || to == std::string::npos) {
        return lines;
    }
    const std::string block = text.substr(from, to - from);
    const std::regex entry("\\[([A-Za-z_0-9]+)\\] \"([^\"]+)\"");
    for (auto it = std::sregex_iterator(block.begin(), block.end(), entry);
         it != std::sregex_iterator(); ++it) {
        lines.emplace_back((*it)[1], (*it)[2]);
    }
    return lines;
}

// Whether a logged line is the header's: its function named, and its text with each
// conversion (%p, %u, %d, %s...) standing for what was printed.
bool IsLine(const std::string &logged, const std::pair<std::string, std::string> &named)
{
    if (logged.find(named.first) == std::string::npos) {
        return false;
    }
    std::string pattern;
    for (size_t i = 0; i < named.second.size(); ++i) {
        const char ch = named.second[i];
        if (ch == '%' && i + 1 < named.second.size()) {
            pattern += ".*";
            ++i;
        } else if (std::string("\\^$.|?*+()[]{}").find(ch) != std::string::npos) {
            pattern += std::string("\\") + ch;
        } else {
            pattern += ch;
        }
    }
    return std::regex_search(logged, std::regex(pattern));
}

size_t RawEvents(notifytest::Host &host, uint32_t event)
{
    size_t n = 0;
    for (const notifytest::Received &r : host.OfType(MEDIA_NTF_AUDIO_EVENT)) {
        n += MediaNtfRead<tagMEDIA_NTF_RAW_EVENT>(r.record).uiEventId == event ? 1 : 0;
    }
    return n;
}

// An audio-only call (the layer started without video) whose host hands every raw event back,
// over two statistics periods of 5 s with the far end speaking all along: no error line but
// those the header names, and the video setting of the dot-data duration is skipped at info
// level.
TEST_F(CallLegTest, AHealthyAudioCallLogsOnlyTheErrorLinesTheHeaderNames)
{
    const std::vector<std::pair<std::string, std::string>> named = HeaderErrorLines();
    ASSERT_FALSE(named.empty()) << "the header names no error line";
    mediatest::LogCapture log;
    notifytest::Host host;
    ASSERT_EQ(MEDIA_SetNotifyCallback(&notifytest::Host::Callback, &host), 0);
    ASSERT_EQ(MEDIA_SetDotdataCollectDuration(5), 0);
    EXPECT_TRUE(log.Once("function: [MMVSetDotdataCollectDuration] not found", 6));
    Call c;
    ASSERT_NO_FATAL_FAILURE(PrepareCall(&c));
    const tagMEDIA_CHAN_PARAMS chan = PlainG722To("127.0.0.2", c.farPort);
    ASSERT_EQ(MEDIA_OpenChannel(c.id, &chan), 0);
    c.channel = Channel(c.id);
    ASSERT_EQ(MEDIA_StartChannel(c.id, MEDIA_CHANNEL_AUDIO, MEDIA_DIR_BOTH), 0);
    std::atomic<bool> done{false};
    std::thread speaker([&] {
        while (!done.load()) {
            (void)c.far->SendG722(audiopeer::Tones(200), 9, 0x1000u);
        }
    });
    // Two statistics periods: the net information and QoS events of each handed back.
    const bool periods = nuvtest::Eventually(
        [&] { return RawEvents(host, MMA_NET_INFO) >= 2 && RawEvents(host, MMA_QOS_INFO) >= 2; },
        20000);
    done = true;
    speaker.join();
    EXPECT_TRUE(periods) << RawEvents(host, MMA_NET_INFO) << " net information events, "
                         << RawEvents(host, MMA_QOS_INFO) << " QoS events";
    ASSERT_EQ(MEDIA_StopChannel(c.id, MEDIA_CHANNEL_AUDIO, MEDIA_DIR_BOTH), 0);
    CloseAndDelete(c.id);
    ASSERT_EQ(MEDIA_SetNotifyCallback(nullptr, nullptr), 0);
    size_t namedSeen = 0;
    for (const mediatest::LogLine &line : log.Get()) {
        if (line.level != 3) {
            continue;
        }
        bool known = false;
        for (const auto &n : named) {
            known = known || IsLine(line.text, n);
        }
        namedSeen += known ? 1 : 0;
        EXPECT_TRUE(known) << "an error line the header does not name: " << line.text;
    }
    printf("error lines the header names: %zu\n", namedSeen);
}

}  // namespace
}  // namespace apicall
