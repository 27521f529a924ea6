// Changes a host makes to a running audio call, through MEDIA_ calls over the build's services
// and engine stand-ins: a second open or an update the open would refuse is refused before
// anything stops, the call running on both ways toward its far end, and the next good update
// moves it; an update that names the far end the call runs with and another codec only stores
// the codec, whatever moved, opened or held the call before it; telephone events on the audio's
// own payload type are refused at the open; a move to the local address the call sits on, after
// that address has left the machine, answers the refusal.
#include <string.h>
#include <unistd.h>

#include <memory>
#include <set>
#include <string>

#include "api_call_legs.h"
#include "media_log_capture.h"

namespace apicall {
namespace {

// A far end of the call: its peer and where it listens.
struct FarEnd {
    audiopeer::Peer *peer;
    const char *addr;
    uint16_t port;
};

// The SSRC of an RTP packet as the far end read it, 0 for anything else.
uint32_t SsrcOf(const audiopeer::Arrival &a)
{
    if (a.bRtcp || a.clear.size() < 12) {
        return 0;
    }
    return static_cast<uint32_t>(a.clear[8]) << 24 | static_cast<uint32_t>(a.clear[9]) << 16 |
           static_cast<uint32_t>(a.clear[10]) << 8 | a.clear[11];
}

// The call's RTP packets that reached `far` after its first `from` arrivals, of SSRC `ssrc`
// when that is not 0.
size_t RtpSince(audiopeer::Peer &far, size_t from, uint32_t ssrc)
{
    const std::vector<audiopeer::Arrival> all = far.Arrivals();
    size_t n = 0;
    for (size_t i = from; i < all.size(); ++i) {
        const uint32_t s = SsrcOf(all[i]);
        n += s != 0 && (ssrc == 0 || s == ssrc) ? 1 : 0;
    }
    return n;
}

uint32_t LastSsrc(audiopeer::Peer &far)
{
    const std::vector<audiopeer::Arrival> all = far.Arrivals();
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        if (SsrcOf(*it) != 0) {
            return SsrcOf(*it);
        }
    }
    return 0;
}

// The call sounds both ways with `far` on engine channel `channel`: three more of its packets
// reach the far end (of SSRC `ssrc` when not 0: the channel that sent before, not one made
// anew), and the far end's G.722 is decoded as audio, none of it taken as telephone events.
void ExpectBothWays(const FarEnd &far, int32_t channel, uint32_t ssrc, const std::string &after)
{
    SCOPED_TRACE(after);
    const size_t from = far.peer->Arrivals().size();
    EXPECT_TRUE(nuvtest::Eventually([&] { return RtpSince(*far.peer, from, ssrc) >= 3; }, 3000))
        << "the far end at " << far.addr << " gets no more of the call";
    const _ZEV_CHANNEL_STATISTICS_STRU before = sessioncall::Stats(channel);
    (void)far.peer->SendG722(audiopeer::Tones(100), 9, 0x1000u);
    EXPECT_TRUE(nuvtest::Eventually(
        [&] { return sessioncall::Stats(channel).uiDecodedFrames >= before.uiDecodedFrames + 3; },
        3000))
        << "the far end at " << far.addr << " is not heard";
    EXPECT_EQ(sessioncall::Stats(channel).uiDtmfReceived, before.uiDtmfReceived)
        << "its audio was taken as telephone events";
}

// A change of a channel record that the open refuses, with the reason the session logs.
struct Refused {
    const char *name;
    void (*change)(tagMEDIA_CHAN_PARAMS *chan);
    const char *why;
};

const Refused kRefused[] = {
    {"far address 0.0.0.0",
     [](tagMEDIA_CHAN_PARAMS *c) { strcpy(c->stAudio.stRemoteAddr.unAddrIP.addrIpV4, "0.0.0.0"); },
     "no far end to send to"},
    {"far port 0", [](tagMEDIA_CHAN_PARAMS *c) { c->stAudio.stRemoteAddr.usRtpPort = 0; },
     "no far end to send to"},
    {"a codec the engine lacks",
     [](tagMEDIA_CHAN_PARAMS *c) {
         c->stAudio.enProtocolType = AUDIO_PROTOCOL_G719;
         c->stAudio.ulSampleRate = 48;
     },
     "the audio engine has no such codec"},
    {"telephone events on the audio's payload type",
     [](tagMEDIA_CHAN_PARAMS *c) {
         c->stAudio.bUse2833 = 1;
         c->stAudio.ui2833PTValue = 9;
     },
     "telephone events on the audio's payload type"},
    {"SRTP without keys", [](tagMEDIA_CHAN_PARAMS *c) { c->bSrtp = 1; }, "SRTP without keys"},
    {"a direction past both", [](tagMEDIA_CHAN_PARAMS *c) { c->enMediaDir = 3; }, "names no side"},
};

// A call with two far ends: its own at 127.0.0.2 and another at 127.0.0.3.
struct TwoEnds {
    Call call;
    std::unique_ptr<audiopeer::Peer> other;
    FarEnd ends[2];
};

// The call prepared (by the fixture's `prepare`), opened toward its own far end and heard both
// ways, the other far end ready.
void OpenTowardTheFirst(void (*prepare)(Call *), TwoEnds *two)
{
    ASSERT_NO_FATAL_FAILURE(prepare(&two->call));
    const Call &call = two->call;
    uint16_t otherPort = 0;
    two->other = Elsewhere(call.localPort, &otherPort);
    ASSERT_TRUE(two->other);
    two->other->Target("127.0.0.1", call.localPort);
    two->ends[0] = {call.far.get(), "127.0.0.2", call.farPort};
    two->ends[1] = {two->other.get(), "127.0.0.3", otherPort};
    const tagMEDIA_CHAN_PARAMS first = PlainG722To(two->ends[0].addr, two->ends[0].port);
    ASSERT_EQ(MEDIA_OpenChannel(call.id, &first), 0);
    ASSERT_EQ(MEDIA_StartChannel(call.id, MEDIA_CHANNEL_AUDIO, MEDIA_DIR_BOTH), 0);
    ASSERT_NO_FATAL_FAILURE(
        ExpectBothWays(two->ends[0], svctest::AudioChannelOf(call.id), 0, "the call's start"));
}

// A running call between two far ends, each refused change made by a second open and by an
// update toward the far end it does not run with: each answers -1 with its line, and the call
// runs on both ways toward its far end, on the same channel, and the other gets nothing; then
// the update toward that other far end answers 0 and moves the call there.
TEST_F(CallLegTest, AChangeTheOpenRefusesLeavesTheCallRunning)
{
    TwoEnds two;
    ASSERT_NO_FATAL_FAILURE(OpenTowardTheFirst(PrepareCall, &two));
    const Call &call = two.call;
    const FarEnd(&ends)[2] = two.ends;
    int at = 0;
    int32_t channel = Channel(call.id);
    for (const Refused &r : kRefused) {
        SCOPED_TRACE(r.name);
        const FarEnd &here = ends[at];
        const FarEnd &there = ends[1 - at];
        const uint32_t ssrc = LastSsrc(*here.peer);
        const size_t thereBefore = there.peer->Arrivals().size();
        for (const char *op : {"OpenChannel", "UpdateChannel"}) {
            mediatest::LogCapture log;
            tagMEDIA_CHAN_PARAMS chan = PlainG722To(there.addr, there.port);
            r.change(&chan);
            EXPECT_EQ(strcmp(op, "OpenChannel") == 0 ? MEDIA_OpenChannel(call.id, &chan)
                                                     : MEDIA_UpdateChannel(call.id, &chan),
                      -1)
                << op;
            EXPECT_EQ(log.With(std::string(op) + " refused").size(), 1u) << op << log.Dump();
            EXPECT_EQ(log.With(r.why).size(), 1u) << op << log.Dump();
            ExpectBothWays(here, channel, ssrc, std::string(op) + " refused");
        }
        EXPECT_EQ(there.peer->Arrivals().size(), thereBefore)
            << "the far end the refused requests named got the call";
        char local[40] = {0};
        char remote[40] = {0};
        ASSERT_EQ(MEDIA_GetCurIPAddr(call.id, sizeof(remote), local, remote), MEDIA_RET_OK);
        EXPECT_STREQ(remote, here.addr) << "a refused request's far end was kept";

        const tagMEDIA_CHAN_PARAMS good = PlainG722To(there.addr, there.port);
        ASSERT_EQ(MEDIA_UpdateChannel(call.id, &good), 0) << "the good update after it";
        at = 1 - at;
        channel = Channel(call.id);
        ASSERT_NO_FATAL_FAILURE(ExpectBothWays(ends[at], channel, 0, "the good update"));
    }
    CloseAndDelete(call.id);
}

// The payload types of the call's RTP that reached `far` after its first `from` arrivals.
std::set<uint8_t> PayloadTypesSince(audiopeer::Peer &far, size_t from)
{
    const std::vector<audiopeer::Arrival> all = far.Arrivals();
    std::set<uint8_t> types;
    for (size_t i = from; i < all.size(); ++i) {
        if (SsrcOf(all[i]) != 0) {
            types.insert(static_cast<uint8_t>(all[i].clear[1] & 0x7F));
        }
    }
    return types;
}

// What a host did before an update, each toward the far end it names (`there`, the other far
// end, or `here`, the one the call runs with).
struct Before {
    const char *name;
    bool moves;  // toward the other far end
    void (*make)(uint32_t id, const tagMEDIA_CHAN_PARAMS &toward);
};

const Before kBefore[] = {
    {"nothing", false, [](uint32_t, const tagMEDIA_CHAN_PARAMS &) {}},
    {"a second open toward the same far end", false,
     [](uint32_t id, const tagMEDIA_CHAN_PARAMS &c) { ASSERT_EQ(MEDIA_OpenChannel(id, &c), 0); }},
    {"a move by a second open", true,
     [](uint32_t id, const tagMEDIA_CHAN_PARAMS &c) { ASSERT_EQ(MEDIA_OpenChannel(id, &c), 0); }},
    {"a move by an update", true,
     [](uint32_t id, const tagMEDIA_CHAN_PARAMS &c) { ASSERT_EQ(MEDIA_UpdateChannel(id, &c), 0); }},
    {"a close and an open toward another far end", true,
     [](uint32_t id, const tagMEDIA_CHAN_PARAMS &c) {
         ASSERT_EQ(MEDIA_CloseChannel(id, MEDIA_CHANNEL_AUDIO, MEDIA_DIR_BOTH), 0);
         ASSERT_EQ(MEDIA_OpenChannel(id, &c), 0);
         ASSERT_EQ(MEDIA_StartChannel(id, MEDIA_CHANNEL_AUDIO, MEDIA_DIR_BOTH), 0);
     }},
    {"a hold and its resume", false,
     [](uint32_t id, const tagMEDIA_CHAN_PARAMS &) {
         ASSERT_EQ(MEDIA_StopChannel(id, MEDIA_CHANNEL_AUDIO, MEDIA_DIR_BOTH), 0);
         ASSERT_EQ(MEDIA_StartChannel(id, MEDIA_CHANNEL_AUDIO, MEDIA_DIR_BOTH), 0);
     }},
};

// The update table: after each thing a host may do first, an update naming the far end the
// call runs with and another codec (PCMU) only stores the codec, as it does after nothing: 0,
// the same engine channel, G.722 (payload type 9) on the wire toward that far end, the far end
// heard, and G.722 as the send side's codec; the other far end gets nothing. Weighed against
// the far end the last open or update left, not the one before a move.
TEST_F(CallLegTest, ACodecAloneIsStoredWhateverCameBeforeTheUpdate)
{
    TwoEnds two;
    ASSERT_NO_FATAL_FAILURE(OpenTowardTheFirst(PrepareCall, &two));
    const Call &call = two.call;
    const FarEnd(&ends)[2] = two.ends;
    int at = 0;
    for (const Before &b : kBefore) {
        SCOPED_TRACE(b.name);
        at = b.moves ? 1 - at : at;
        const FarEnd &here = ends[at];
        const FarEnd &there = ends[1 - at];
        ASSERT_NO_FATAL_FAILURE(b.make(call.id, PlainG722To(here.addr, here.port)));
        ASSERT_NO_FATAL_FAILURE(ExpectBothWays(here, Channel(call.id), 0, b.name));
        const int32_t channel = Channel(call.id);
        const uint32_t ssrc = LastSsrc(*here.peer);

        tagMEDIA_CHAN_PARAMS pcmu = PlainG722To(here.addr, here.port);
        pcmu.stAudio.enProtocolType = AUDIO_PROTOCOL_PCMU;
        pcmu.stAudio.ulPayloadType = 0;
        pcmu.stAudio.ulSampleRate = 8;
        const size_t from = here.peer->Arrivals().size();
        const size_t thereBefore = there.peer->Arrivals().size();
        ASSERT_EQ(MEDIA_UpdateChannel(call.id, &pcmu), 0);
        ExpectBothWays(here, channel, ssrc, "the update of the codec alone");
        EXPECT_EQ(Channel(call.id), channel) << "the update restarted the channel";
        EXPECT_EQ(PayloadTypesSince(*here.peer, from), std::set<uint8_t>{9})
            << "the update's codec went on the wire";
        char codec[32] = {0};
        ASSERT_EQ(MEDIA_GetAudioCodec(call.id, sizeof(codec), codec), 0);
        EXPECT_STREQ(codec, "G722");
        EXPECT_EQ(there.peer->Arrivals().size(), thereBefore) << "the other far end got the call";
    }
    CloseAndDelete(call.id);
}

// The channel record of `type` with payload type `pt` at `khz`, telephone events on `events`.
tagMEDIA_CHAN_PARAMS WithEvents(uint16_t farPort, uint32_t type, uint32_t pt, uint32_t khz,
                                uint32_t events)
{
    tagMEDIA_CHAN_PARAMS chan = PlainG722To("127.0.0.2", farPort);
    chan.stAudio.enProtocolType = type;
    chan.stAudio.ulPayloadType = pt;
    chan.stAudio.ulSampleRate = khz;
    chan.stAudio.bUse2833 = 1;
    chan.stAudio.ui2833PTValue = events;
    return chan;
}

// Telephone events on the payload type the audio has (PCMU's 0, as a host that leaves the field
// at zero sends; a dynamic type given twice) would take every audio packet for an event, and
// redundancy on the audio's or the events' dynamic type every such packet for redundancy: the
// open is refused, -1 with its line, and no channel is made; on types of their own they open,
// and so does redundancy left at 0 beside PCMU (the engine is never given that type).
TEST_F(CallLegTest, TelephoneEventsOrRedundancyOnTheAudiosPayloadTypeAreRefusedAtTheOpen)
{
    Call call;
    ASSERT_NO_FATAL_FAILURE(PrepareCall(&call));
    constexpr uint32_t kNoRed = 256;
    struct Row {
        const char *name;
        uint32_t type, pt, khz, events, red;
        const char *why;  // the refusal's line, or null for an open that works
    };
    // The refusals first: each must find no channel made.
    const Row rows[] = {
        {"PCMU, events at 0", AUDIO_PROTOCOL_PCMU, 0, 8, 0, kNoRed,
         "telephone events on the audio's payload type"},
        {"AMR, both 127", AUDIO_PROTOCOL_AMR, 127, 8, 127, kNoRed,
         "telephone events on the audio's payload type"},
        {"Opus, both 111", AUDIO_PROTOCOL_OPUS, 111, 48, 111, kNoRed,
         "telephone events on the audio's payload type"},
        {"AMR 97, redundancy at 97", AUDIO_PROTOCOL_AMR, 97, 8, 101, 97, "redundancy on"},
        {"AMR 97, redundancy at the events' 101", AUDIO_PROTOCOL_AMR, 97, 8, 101, 101,
         "redundancy on"},
        {"Opus 111, redundancy at 111 (its low byte)", AUDIO_PROTOCOL_OPUS, 111, 48, 101,
         0x100 + 111, "redundancy on"},
        {"AMR 127, events at 126", AUDIO_PROTOCOL_AMR, 127, 8, 126, kNoRed, nullptr},
        {"AMR 97, redundancy at 98", AUDIO_PROTOCOL_AMR, 97, 8, 101, 98, nullptr},
        {"PCMU, redundancy left at 0", AUDIO_PROTOCOL_PCMU, 0, 8, 101, 0, nullptr},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        mediatest::LogCapture log;
        tagMEDIA_CHAN_PARAMS chan = WithEvents(call.farPort, r.type, r.pt, r.khz, r.events);
        chan.stAudio.bRedundancy = r.red != kNoRed ? 1 : 0;
        chan.stAudio.uiRedundancyPT = r.red != kNoRed ? r.red : 0;
        EXPECT_EQ(MEDIA_OpenChannel(call.id, &chan), r.why != nullptr ? -1 : 0);
        if (r.why != nullptr) {
            EXPECT_EQ(log.With("OpenChannel refused").size(), 1u) << log.Dump();
            EXPECT_EQ(log.With(r.why).size(), 1u);
            EXPECT_EQ(svctest::Service()->GetSessionById(call.id)->GetAudioHandle(), nullptr)
                << "a refused open made a channel";
        }
    }
    CloseAndDelete(call.id);
}

// A second open without telephone events whose audio takes the payload type the first open's
// events had: that type is audio now, heard as such.
TEST_F(CallLegTest, ASecondOpenWithoutEventsHearsTheTypeTheEventsHad)
{
    Call call;
    ASSERT_NO_FATAL_FAILURE(PrepareCall(&call));
    const FarEnd far = {call.far.get(), "127.0.0.2", call.farPort};
    const tagMEDIA_CHAN_PARAMS pcma = WithEvents(call.farPort, AUDIO_PROTOCOL_PCMA, 8, 8, 9);
    ASSERT_EQ(MEDIA_OpenChannel(call.id, &pcma), 0);
    ASSERT_EQ(MEDIA_StartChannel(call.id, MEDIA_CHANNEL_AUDIO, MEDIA_DIR_BOTH), 0);
    const tagMEDIA_CHAN_PARAMS g722 = PlainG722To("127.0.0.2", call.farPort);
    ASSERT_EQ(MEDIA_OpenChannel(call.id, &g722), 0);
    ExpectBothWays(far, Channel(call.id), 0, "the second open");
    CloseAndDelete(call.id);
}

// ---- A local address the machine loses ---------------------------------------------------

// An address of TEST-NET-2 that only the loopback of the test's own network carries.
constexpr const char *kLeaving = "198.51.100.20";

// The call on an address of the machine's, which then leaves it (the Wi-Fi is gone): the host's
// move to that same address answers 1 with its line, and its move to an address the machine
// has answers 0 and the call goes on there both ways. Run by the test below in a network of its
// own, where the address can come and go.
class LocalAddrLeftCall : public CallLegTest {};

TEST_F(LocalAddrLeftCall, DISABLED_InANetworkOfItsOwn)
{
    Call call;
    ASSERT_EQ(MEDIA_CreateSession(&call.id), 0);
    _MEDIA_NET_ADDR_S local;
    memset(&local, 0, sizeof(local));
    local.enAddrType = MEDIA_ADDR_IPV4;
    strcpy(local.unAddrIP.addrIpV4, kLeaving);
    ASSERT_EQ(MEDIA_GetLocalAddr(call.id, MEDIA_CHANNEL_AUDIO, &local), 0);
    call.localPort = local.usRtpPort;
    call.far = sessioncall::FarEnd(call.localPort, &call.farPort);
    ASSERT_TRUE(call.far);
    call.far->Target(kLeaving, call.localPort);
    const FarEnd far = {call.far.get(), "127.0.0.2", call.farPort};
    const tagMEDIA_CHAN_PARAMS chan = PlainG722To(far.addr, far.port);
    ASSERT_EQ(MEDIA_OpenChannel(call.id, &chan), 0);
    ASSERT_EQ(MEDIA_StartChannel(call.id, MEDIA_CHANNEL_AUDIO, MEDIA_DIR_BOTH), 0);
    ASSERT_NO_FATAL_FAILURE(ExpectBothWays(far, Channel(call.id), 0, "on the address"));

    int status = -1;
    const std::string out =
        nuvtest::RunCommand("ip addr del " + std::string(kLeaving) + "/32 dev lo 2>&1", &status);
    ASSERT_EQ(status, 0) << out;
    mediatest::LogCapture log;
    EXPECT_EQ(MEDIA_UpdateLocalAddr(call.id, kLeaving, static_cast<int>(strlen(kLeaving))),
              MEDIA_RET_FAIL);
    EXPECT_EQ(log.With("is no longer on this machine").size(), 1u) << log.Dump();
    const char *const kStays = "127.0.0.1";
    ASSERT_EQ(MEDIA_UpdateLocalAddr(call.id, kStays, static_cast<int>(strlen(kStays))),
              MEDIA_RET_OK);
    call.far->Target(kStays, call.localPort);
    ExpectBothWays(far, Channel(call.id), 0, "moved to an address the machine has");
    CloseAndDelete(call.id);
}

// The call above in a user and network namespace of its own (`unshare -rn`: no rights on the
// machine's network needed, nothing of it touched), its loopback up with the address added: the
// test program runs there again with that test alone. A machine without user namespaces skips.
TEST(LocalAddrLeftTest, AMoveToTheAddressTheMachineLostAnswersTheRefusal)
{
    char self[4096] = {0};
    ASSERT_GT(readlink("/proc/self/exe", self, sizeof(self) - 1), 0);
    const std::string command =
        "timeout 120 unshare -rn sh -c 'ip link set lo up && ip addr add " + std::string(kLeaving) +
        "/32 dev lo && exec \"$@\"' sh " + nuvtest::OwnProgramCommand(self) +
        " --gtest_also_run_disabled_tests --gtest_filter=LocalAddrLeftCall.DISABLED_* 2>&1";
    int status = -1;
    const std::string out = nuvtest::RunCommand(command, &status);
    if (out.find("[ RUN      ]") == std::string::npos) {
        GTEST_SKIP() << "no network of the test's own (unshare -rn and ip): " << out;
    }
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("[  PASSED  ] 1 test."), std::string::npos) << out;
}

}  // namespace
}  // namespace apicall
