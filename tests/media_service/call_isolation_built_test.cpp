// One process, one call with media at a time: whatever a second session does while a call runs
// with SRTP (a pre-open, a channel toward another far address, a close, a delete, an audio
// preview), or while it is held, leaves that call flowing both ways (once resumed) and sends none
// of it elsewhere; a hang-up by deleting the session stops its media; a call after the first
// takes the socket pair over; a session from before a stop of the layer is unknown after it.
// The far ends are the audio service tests' peers with their own libsrtp2 sessions.
#include <arpa/inet.h>
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "api_call_legs.h"
#include "process_counts.h"
#include "socket_util.h"

namespace {

using apicall::ApiCallTest;
using apicall::ApiVideoTest;
using apicall::Call;
using apicall::CallLegTest;
using apicall::Elsewhere;
using apicall::ExpectFlows;
using apicall::ExpectSilent;
using apicall::LocalAddr;
using apicall::Mark;
using apicall::PlainG722To;
using audiopeer::Peer;
using proccount::CountNow;
using proccount::Counts;
using proccount::Named;
using proccount::ThreadNames;

class CallIsolationTest : public CallLegTest {};

// The session's medium prepared on ip with MEDIA_GetLocalAddr: its result, the port in *port
// (and the address answered in *answered).
int PreOpenOn(uint32_t id, const char *ip, _MEDIA_CHANNEL_TYPE_E type, uint16_t *port,
              std::string *answered = nullptr)
{
    _MEDIA_NET_ADDR_S local;
    memset(&local, 0, sizeof(local));
    local.enAddrType = 2;
    strcpy(local.unAddrIP.addrIpV4, ip);
    const int result = MEDIA_GetLocalAddr(id, type, &local);
    *port = local.usRtpPort;
    if (answered != nullptr) {
        *answered = std::string(local.unAddrIP.addrIpV4,
                                strnlen(local.unAddrIP.addrIpV4, sizeof(local.unAddrIP.addrIpV4)));
    }
    return result;
}

// Whether the pair's RTP socket is bound on ip:port, and on neither of the two other loopback
// addresses the pair went through in these tests.
bool PairBoundOnlyOn(const char *ip, uint16_t port)
{
    for (const char *other : {"127.0.0.1", "127.0.0.5"}) {
        if (strcmp(other, ip) != 0 && apicall::SocketListed(port, other)) {
            return false;
        }
    }
    return apicall::SocketListed(port, ip);
}

// The local address the session's channel information gives for the medium's send side.
std::string InfoLocalIp(uint32_t id, _MEDIA_CHANNEL_TYPE_E type)
{
    tagMEDIA_CHAN_INFO info;
    memset(&info, 0, sizeof(info));
    if (MEDIA_GetChannelInfo(id, &info) != 0) {
        return "";
    }
    const _MEDIA_NET_ADDR_S &local = type == MEDIA_CHANNEL_AUDIO
                                         ? info.stAudioSend.stAudio.stLocalAddr
                                         : info.stVideoSend.stLocalAddr;
    return std::string(local.unAddrIP.addrIpV4,
                       strnlen(local.unAddrIP.addrIpV4, sizeof(local.unAddrIP.addrIpV4)));
}

// What happened to a prepared medium's pair before its session (or a consult) asks again.
enum class Move {
    kNone,           // the session pre-opened on 127.0.0.1 and asks again before its call
    kConsultShares,  // held call A; a consult shared A's pair on 127.0.0.1 and asks again
    kConsultMoves,   // held call A; a consult on A's pair moved it to 127.0.0.5 (address change)
    kCallMoves,      // call A moved itself to 127.0.0.5 while it ran, then was held
    kRunning,        // call A runs on 127.0.0.1 and asks again
};

// A pre-open asked again: its answer, and where the pair is bound afterwards (the address at
// which the call then starts or resumes, after the consult ended).
struct AskedAgain {
    const char *name;
    Move move;
    const char *askIp;
    int answer;
    const char *boundIp;
};

const AskedAgain kAskedAgain[] = {
    {"a second pre-open on another address moves the session's pair", Move::kNone, "127.0.0.5", 0,
     "127.0.0.5"},
    {"a second pre-open on an address not on this machine", Move::kNone, "192.0.2.1", -1,
     "127.0.0.1"},
    {"a consult that shared the held call's pair, on another address", Move::kConsultShares,
     "127.0.0.5", -1, "127.0.0.1"},
    {"the consult moved the pair; the held call on the address it left", Move::kConsultMoves,
     "127.0.0.1", -1, "127.0.0.5"},
    {"the call moved itself, held; on the address it left", Move::kCallMoves, "127.0.0.1", 0,
     "127.0.0.1"},
    {"a running call on another address (it moves by the address change)", Move::kRunning,
     "127.0.0.5", -1, "127.0.0.1"},
};

// The row's pre-open asked of the session asker: its answer (on 0, the address asked), and the
// pair then bound on the row's address alone, at the port answered, or first when refused;
// the pair's port.
uint16_t ExpectAskedAgain(uint32_t asker, const AskedAgain &c, _MEDIA_CHANNEL_TYPE_E type,
                          uint16_t first)
{
    uint16_t port = 0;
    std::string answered;
    EXPECT_EQ(PreOpenOn(asker, c.askIp, type, &port, &answered), c.answer);
    if (c.answer == 0) {
        EXPECT_EQ(answered, c.askIp);
    } else {
        EXPECT_EQ(port, 0);
        port = first;
    }
    EXPECT_TRUE(nuvtest::Eventually([&] { return PairBoundOnlyOn(c.boundIp, port); }))
        << "the pair is not on " << c.boundIp << " port " << port << " alone";
    return port;
}

// Whether the row's call is held (its channel or stream closed) when the pre-open is asked.
bool Held(Move move)
{
    return move == Move::kConsultShares || move == Move::kConsultMoves || move == Move::kCallMoves;
}

// Another session's pre-opens while a call, running or held, keeps its pair on pairIp:port: one
// on pairIp is answered that port, one on elsewhereIp or on an address not on this machine is
// refused; none of them takes the pair away.
void ExpectConsultsMeetThePair(_MEDIA_CHANNEL_TYPE_E type, const char *pairIp, uint16_t port,
                               const char *elsewhereIp)
{
    const struct {
        const char *ip;
        int result;
    } consults[] = {{elsewhereIp, -1}, {"192.0.2.1", -1}, {pairIp, 0}};
    for (const auto &c : consults) {
        SCOPED_TRACE(c.ip);
        uint32_t other = 0;
        ASSERT_EQ(MEDIA_CreateSession(&other), 0);
        uint16_t otherPort = 0;
        EXPECT_EQ(PreOpenOn(other, c.ip, type, &otherPort), c.result);
        EXPECT_EQ(otherPort, c.result == 0 ? port : 0);
        EXPECT_EQ(MEDIA_DeleteSession(other), 0);
        EXPECT_TRUE(nuvtest::Eventually([&] { return apicall::SocketListed(port, pairIp); }))
            << "the call's pair is gone";
    }
}

enum class Step { kCreate, kPreOpen, kOpenElsewhere, kClose, kDelete, kPreview, kEndPreview };

const char *StepName(Step s)
{
    switch (s) {
    case Step::kCreate:
        return "create";
    case Step::kPreOpen:
        return "pre-open";
    case Step::kOpenElsewhere:
        return "open toward another far address";
    case Step::kClose:
        return "close";
    case Step::kDelete:
        return "delete";
    case Step::kPreview:
        return "audio preview";
    case Step::kEndPreview:
        return "end of the preview";
    }
    return "";
}

// Whatever a second session does, in the orders a host meets (an incoming call answered
// elsewhere, a rejected call, an offer never answered, an audio preview), call 1 keeps flowing
// both ways with its SRTP and none of its packets reaches the other address.
TEST_F(CallIsolationTest, ASecondSessionLeavesARunningCallAlone)
{
    Call call;
    ASSERT_NO_FATAL_FAILURE(StartCall(&call, 21));
    uint16_t otherPort = 0;
    std::unique_ptr<Peer> other = Elsewhere(call.farPort, &otherPort);
    ASSERT_TRUE(other);

    const std::vector<std::vector<Step>> orders = {
        {Step::kCreate, Step::kPreOpen, Step::kOpenElsewhere, Step::kClose, Step::kDelete},
        {Step::kCreate, Step::kDelete},
        {Step::kCreate, Step::kPreOpen, Step::kDelete},
        {Step::kPreview, Step::kEndPreview},
    };
    for (const std::vector<Step> &order : orders) {
        uint32_t second = 0;
        tagMEDIA_S_AUDIO_PREVIEW preview;
        memset(&preview, 0, sizeof(preview));
        for (Step step : order) {
            SCOPED_TRACE(StepName(step));
            switch (step) {
            case Step::kCreate:
                ASSERT_EQ(MEDIA_CreateSession(&second), 0);
                break;
            case Step::kPreOpen: {
                // The pair in use is answered: the same address and port as the call's.
                const _MEDIA_NET_ADDR_S local = LocalAddr(second);
                EXPECT_EQ(local.usRtpPort, call.localPort);
                break;
            }
            case Step::kOpenElsewhere: {
                const tagMEDIA_CHAN_PARAMS chan = PlainG722To("127.0.0.3", otherPort);
                EXPECT_NE(MEDIA_OpenChannel(second, &chan), 0);
                break;
            }
            case Step::kClose:
                (void)MEDIA_CloseChannel(second, MEDIA_CHANNEL_AUDIO, MEDIA_DIR_BOTH);
                break;
            case Step::kDelete:
                EXPECT_EQ(MEDIA_DeleteSession(second), 0);
                break;
            case Step::kPreview:
                strcpy(preview.acCodecName, "G722");
                preview.uiPayloadType = 9;
                EXPECT_NE(MEDIA_AudioPreview(&preview), 0);
                break;
            case Step::kEndPreview:
                (void)MEDIA_EndAudioPreview(preview.uiPreviewId);
                break;
            }
            ExpectFlows(call, StepName(step));
        }
    }
    EXPECT_TRUE(other->Arrivals().empty()) << other->Arrivals().size() << " packets went astray";
    CloseAndDelete(call.id);
}

// Call waiting as a host does it: the waiting call prepares its audio while the first runs (it
// shares the pair), the first call's channel closes, the waiting call opens toward its own far
// end and flows both ways; then back.
TEST_F(CallIsolationTest, CallWaitingTakesThePairWhenTheHeldCallsChannelCloses)
{
    Call first;
    ASSERT_NO_FATAL_FAILURE(StartCall(&first, 31));
    Call waiting;
    ASSERT_EQ(MEDIA_CreateSession(&waiting.id), 0);
    waiting.localPort = LocalAddr(waiting.id).usRtpPort;
    EXPECT_EQ(waiting.localPort, first.localPort);
    waiting.far = sessioncall::FarEnd(static_cast<uint16_t>(first.farPort + 2), &waiting.farPort);
    ASSERT_TRUE(waiting.far);
    waiting.far->Target("127.0.0.1", waiting.localPort);

    ASSERT_EQ(MEDIA_CloseChannel(first.id, MEDIA_CHANNEL_AUDIO, MEDIA_DIR_BOTH), 0);
    ASSERT_NO_FATAL_FAILURE(OpenAndStart(&waiting, 41));
    ExpectFlows(waiting, "the waiting call answered");

    ASSERT_EQ(MEDIA_CloseChannel(waiting.id, MEDIA_CHANNEL_AUDIO, MEDIA_DIR_BOTH), 0);
    ASSERT_NO_FATAL_FAILURE(OpenAndStart(&first, 51));
    ExpectFlows(first, "back to the first call");
    EXPECT_EQ(MEDIA_DeleteSession(waiting.id), 0);
    ExpectFlows(first, "the waiting call deleted");
    CloseAndDelete(first.id);
}

// What a consult call does while call A is held (A's channel closed, its session alive).
// kRelay: a consult on A's pair, its call running, asks for its relay address (the relay
// pre-open) on another local address.
enum class Consult { kPreview, kOtherAddress, kAbsentAddress, kSameAddress, kRelay };

struct HeldCase {
    const char *name;
    Consult consult;
    bool firstPortBusy;  // A took the range's second port: the first was busy when A prepared
};

// A held call keeps the socket pair it took, whatever the consult asks for: an audio preview,
// a consult's pre-open on another local address (or one not on this machine) and a running
// consult's relay pre-open on another address are refused,
// a consult on A's address is answered A's pair (also when the range's first port, busy when A
// prepared, is free by then) and carries its own call both ways; afterwards A resumes both ways.
TEST_F(CallIsolationTest, AHeldCallKeepsItsPair)
{
    const HeldCase cases[] = {
        {"audio preview", Consult::kPreview, true},
        {"consult on another address", Consult::kOtherAddress, false},
        {"consult on A's address, A on the second port", Consult::kSameAddress, true},
        {"consult on A's pair", Consult::kSameAddress, false},
        {"consult on an address not on this machine", Consult::kAbsentAddress, false},
        {"consult's relay pre-open on another address", Consult::kRelay, false},
    };
    uint8_t seed = 90;
    for (const HeldCase &c : cases) {
        SCOPED_TRACE(c.name);
        const int blocker = c.firstPortBusy ? audiotest::Bind("127.0.0.1", range_.usStartPort) : -1;
        ASSERT_EQ(blocker >= 0, c.firstPortBusy);
        Call held;
        ASSERT_NO_FATAL_FAILURE(StartCall(&held, seed));
        seed = static_cast<uint8_t>(seed + 2);
        EXPECT_EQ(held.localPort != range_.usStartPort, c.firstPortBusy);
        if (blocker >= 0) {
            close(blocker);
        }
        ASSERT_EQ(MEDIA_CloseChannel(held.id, MEDIA_CHANNEL_AUDIO, MEDIA_DIR_BOTH), 0);

        switch (c.consult) {
        case Consult::kPreview: {
            tagMEDIA_S_AUDIO_PREVIEW preview;
            memset(&preview, 0, sizeof(preview));
            strcpy(preview.acCodecName, "G722");
            preview.uiPayloadType = 9;
            EXPECT_NE(MEDIA_AudioPreview(&preview), 0);
            EXPECT_EQ(preview.uiPreviewId, 0u);
            (void)MEDIA_EndAudioPreview(preview.uiPreviewId);
            break;
        }
        case Consult::kOtherAddress:
        case Consult::kAbsentAddress: {
            uint32_t consult = 0;
            ASSERT_EQ(MEDIA_CreateSession(&consult), 0);
            uint16_t port = 0;
            const char *ip = c.consult == Consult::kOtherAddress ? "127.0.0.4" : "192.0.2.1";
            EXPECT_EQ(PreOpenOn(consult, ip, MEDIA_CHANNEL_AUDIO, &port), -1);
            EXPECT_EQ(port, 0);
            EXPECT_EQ(MEDIA_DeleteSession(consult), 0);
            break;
        }
        case Consult::kSameAddress:
        case Consult::kRelay: {
            Call consult;
            ASSERT_EQ(MEDIA_CreateSession(&consult.id), 0);
            consult.localPort = LocalAddr(consult.id).usRtpPort;
            EXPECT_EQ(consult.localPort, held.localPort);
            consult.far =
                sessioncall::FarEnd(static_cast<uint16_t>(held.farPort + 2), &consult.farPort);
            ASSERT_TRUE(consult.far);
            consult.far->Target("127.0.0.1", consult.localPort);
            ASSERT_NO_FATAL_FAILURE(OpenAndStart(&consult, seed));
            seed = static_cast<uint8_t>(seed + 2);
            ExpectFlows(consult, "the consult call");
            if (c.consult == Consult::kRelay) {
                uint16_t port = 0;
                EXPECT_EQ(
                    PreOpenOn(consult.id, "127.0.0.4",
                              static_cast<_MEDIA_CHANNEL_TYPE_E>(MEDIA_CHANNEL_ZOBQ_AUDIO), &port),
                    -1);
                EXPECT_EQ(port, 0);
                EXPECT_TRUE(PairBoundOnlyOn("127.0.0.1", held.localPort));
            }
            CloseAndDelete(consult.id);
            break;
        }
        }
        EXPECT_TRUE(apicall::SocketListed(held.localPort)) << "the held call's pair is gone";
        ASSERT_NO_FATAL_FAILURE(OpenAndStart(&held, seed));
        seed = static_cast<uint8_t>(seed + 2);
        ExpectFlows(held, "the held call resumed");
        CloseAndDelete(held.id);
    }
}

// The same for audio: the call moved to another local address keeps the pair where it moved it,
// running and held, and resumes there both ways.
TEST_F(CallIsolationTest, AMovedHeldCallKeepsItsPairWhereItMoved)
{
    Call held;
    ASSERT_NO_FATAL_FAILURE(StartCall(&held, 70));
    ASSERT_EQ(MEDIA_UpdateLocalAddr(held.id, "127.0.0.3", 9), 0);
    ExpectConsultsMeetThePair(MEDIA_CHANNEL_AUDIO, "127.0.0.3", held.localPort, "127.0.0.1");
    ASSERT_EQ(MEDIA_CloseChannel(held.id, MEDIA_CHANNEL_AUDIO, MEDIA_DIR_BOTH), 0);
    ExpectConsultsMeetThePair(MEDIA_CHANNEL_AUDIO, "127.0.0.3", held.localPort, "127.0.0.1");

    held.far->Target("127.0.0.3", held.localPort);
    ASSERT_NO_FATAL_FAILURE(OpenAndStart(&held, 72));
    ExpectFlows(held, "the held call resumed");
    CloseAndDelete(held.id);
}

// A prepared medium asked for again is answered only where its pair is bound: on another
// address the session's own pair moves there (not a running call's, which moves by the address
// change, nor onto an address no socket binds on), a shared or moved pair refuses the address it
// is not on, and a move by the address change shows in the mover's channel information; after
// the consult has ended, the held call's pre-open on the pair's address answers its port there,
// and the call (re)started there flows both ways.
TEST_F(CallIsolationTest, APreOpenAskedAgainIsAnsweredWhereThePairIsBound)
{
    uint8_t seed = 110;
    for (const AskedAgain &c : kAskedAgain) {
        SCOPED_TRACE(c.name);
        seed = static_cast<uint8_t>(seed + 6);
        Call call;
        ASSERT_NO_FATAL_FAILURE(PrepareCall(&call));
        const uint16_t first = call.localPort;
        Call consult;
        uint32_t asker = call.id;
        if (c.move != Move::kNone) {
            ASSERT_NO_FATAL_FAILURE(OpenAndStart(&call, seed));
        }
        if (c.move == Move::kCallMoves) {
            ASSERT_EQ(MEDIA_UpdateLocalAddr(call.id, "127.0.0.5", 9), 0);
            EXPECT_EQ(InfoLocalIp(call.id, MEDIA_CHANNEL_AUDIO), "127.0.0.5");
        }
        if (Held(c.move)) {
            ASSERT_EQ(MEDIA_CloseChannel(call.id, MEDIA_CHANNEL_AUDIO, MEDIA_DIR_BOTH), 0);
        }
        if (c.move == Move::kConsultShares || c.move == Move::kConsultMoves) {
            ASSERT_EQ(MEDIA_CreateSession(&consult.id), 0);
            EXPECT_EQ(LocalAddr(consult.id).usRtpPort, first);
        }
        if (c.move == Move::kConsultShares) {
            asker = consult.id;
        }
        if (c.move == Move::kConsultMoves) {
            consult.far =
                sessioncall::FarEnd(static_cast<uint16_t>(call.farPort + 2), &consult.farPort);
            ASSERT_TRUE(consult.far);
            consult.far->Target("127.0.0.1", first);
            ASSERT_NO_FATAL_FAILURE(OpenAndStart(&consult, static_cast<uint8_t>(seed + 2)));
            ASSERT_EQ(MEDIA_UpdateLocalAddr(consult.id, "127.0.0.5", 9), 0);
            EXPECT_EQ(InfoLocalIp(consult.id, MEDIA_CHANNEL_AUDIO), "127.0.0.5");
        }

        const uint16_t port = ExpectAskedAgain(asker, c, MEDIA_CHANNEL_AUDIO, first);

        if (c.move == Move::kConsultMoves) {
            CloseAndDelete(consult.id);
        } else if (consult.id != 0) {
            EXPECT_EQ(MEDIA_DeleteSession(consult.id), 0);
        }
        uint16_t resumed = 0;
        std::string answered;
        EXPECT_EQ(PreOpenOn(call.id, c.boundIp, MEDIA_CHANNEL_AUDIO, &resumed, &answered), 0);
        EXPECT_EQ(answered, c.boundIp);
        EXPECT_EQ(resumed, port);
        if (c.move != Move::kRunning) {
            call.far->Target(c.boundIp, resumed);
            ASSERT_NO_FATAL_FAILURE(OpenAndStart(&call, static_cast<uint8_t>(seed + 4)));
        }
        ExpectFlows(call, "the call (re)started where its pair is");
        CloseAndDelete(call.id);
    }
}

// An audio preview and another session's pre-open on another address, one after the other in
// both orders and on two host threads at once: one of them takes the audio pair, bound where it
// asked, and the other is refused (the preview never shares the pair, a pre-open never takes it
// from its holder).
TEST_F(CallIsolationTest, APreviewAndAPreOpenOneTakesThePair)
{
    enum class Order { kPreviewFirst, kPreOpenFirst, kAtOnce };
    std::vector<Order> orders = {Order::kPreviewFirst, Order::kPreOpenFirst};
    orders.insert(orders.end(), 10, Order::kAtOnce);
    for (size_t round = 0; round < orders.size(); ++round) {
        SCOPED_TRACE(round);
        uint32_t id = 0;
        ASSERT_EQ(MEDIA_CreateSession(&id), 0);
        tagMEDIA_S_AUDIO_PREVIEW preview;
        memset(&preview, 0, sizeof(preview));
        strcpy(preview.acCodecName, "G722");
        preview.uiPayloadType = 9;
        int previewResult = -1;
        int preOpenResult = -1;
        uint16_t port = 0;
        auto startPreview = [&] { previewResult = MEDIA_AudioPreview(&preview); };
        auto preOpen = [&] {
            preOpenResult = PreOpenOn(id, "127.0.0.4", MEDIA_CHANNEL_AUDIO, &port);
        };
        switch (orders[round]) {
        case Order::kPreviewFirst:
            startPreview();
            preOpen();
            EXPECT_EQ(previewResult, 0);
            break;
        case Order::kPreOpenFirst:
            preOpen();
            startPreview();
            EXPECT_EQ(preOpenResult, 0);
            break;
        case Order::kAtOnce: {
            std::thread ui(startPreview);
            std::thread signalling(preOpen);
            ui.join();
            signalling.join();
            break;
        }
        }
        ASSERT_NE(previewResult == 0, preOpenResult == 0)
            << "preview " << previewResult << ", pre-open " << preOpenResult;
        if (previewResult == 0) {
            EXPECT_TRUE(apicall::SocketListed(range_.usStartPort));
            EXPECT_EQ(MEDIA_EndAudioPreview(preview.uiPreviewId), 0);
        } else {
            EXPECT_EQ(preview.uiPreviewId, 0u);
            EXPECT_TRUE(apicall::SocketListed(port, "127.0.0.4"));
        }
        EXPECT_EQ(MEDIA_DeleteSession(id), 0);
    }
}

// The video pair follows the same rule: a held stream's session keeps it against another
// session's pre-open on another address or one not on this machine (refused), one on the same
// address shares its port, and the stream reopened sends from its own pair again.
TEST_F(ApiVideoTest, AHeldStreamKeepsTheVideoPair)
{
    ASSERT_NO_FATAL_FAILURE(VideoRange());
    uint32_t id = 0;
    ASSERT_NO_FATAL_FAILURE(VideoSession(&id));
    const uint16_t port = LocalAddrOf(id, MEDIA_CHANNEL_VIDEO);
    ASSERT_NO_FATAL_FAILURE(OpenStream(id, 0));
    ASSERT_TRUE(SinkReceives());
    ASSERT_EQ(MEDIA_CloseStream(id, MEDIA_CHANNEL_VIDEO), 0);
    ExpectConsultsMeetThePair(MEDIA_CHANNEL_VIDEO, "127.0.0.1", port, "127.0.0.4");

    // Reopened, its far end's watch request (the one the stream answered before the hold) is
    // taken again and the stream sends from its own pair.
    DrainSink(sink_);
    ASSERT_NO_FATAL_FAILURE(OpenStream(id, 0));
    EXPECT_TRUE(Receives(sink_, port)) << "the reopened stream does not send from its pair";
    EXPECT_EQ(MEDIA_CloseStream(id, MEDIA_CHANNEL_VIDEO), 0);
    EXPECT_EQ(MEDIA_DeleteSession(id), 0);
}

// The host moves a running stream to another local address: from then on, before the services'
// rebind has run as after it and while the stream runs as while it is held, the video pair is
// where the stream moved it, so a consult shares it there and is refused on the address the
// stream left; the stream resumed sends from the same port.
TEST_F(ApiVideoTest, AMovedHeldStreamKeepsTheVideoPairWhereItMoved)
{
    ASSERT_NO_FATAL_FAILURE(VideoRange());
    uint32_t id = 0;
    ASSERT_NO_FATAL_FAILURE(VideoSession(&id));
    const uint16_t port = LocalAddrOf(id, MEDIA_CHANNEL_VIDEO);
    ASSERT_NO_FATAL_FAILURE(OpenStream(id, 0));
    ASSERT_TRUE(SinkReceives());
    ASSERT_EQ(MEDIA_UpdateLocalAddr(id, "127.0.0.3", 9), 0);
    ExpectConsultsMeetThePair(MEDIA_CHANNEL_VIDEO, "127.0.0.3", port, "127.0.0.1");
    ASSERT_EQ(MEDIA_CloseStream(id, MEDIA_CHANNEL_VIDEO), 0);
    ExpectConsultsMeetThePair(MEDIA_CHANNEL_VIDEO, "127.0.0.3", port, "127.0.0.1");

    DrainSink(sink_);
    ASSERT_NO_FATAL_FAILURE(OpenStream(id, 0));
    EXPECT_TRUE(Receives(sink_, port)) << "the resumed stream does not send from its pair";
    EXPECT_EQ(MEDIA_CloseStream(id, MEDIA_CHANNEL_VIDEO), 0);
    EXPECT_EQ(MEDIA_DeleteSession(id), 0);
}

// Whether the session's video stream reads what its far end sends to ip:port: the far end's
// socket sends the stream's packets (SSRC ssrc) back there as they come, and the pictures show
// in a window given to that down stream. *fromPort: every packet came from that port.
bool ShowsSentBackAt(uint32_t id, uint32_t ssrc, int far, const char *ip, uint16_t port,
                     void *window, bool *fromPort)
{
    tagMEDIA_S_DOWN_STREAM_INFO windows = videostream::Windows(window, ssrc);
    tagMEDIA_S_SVC_STREAM down = {1, MEDIA_CHANNEL_VIDEO, &windows};
    ZEV_VIDEO_SIM_WINDOW shown;
    if (MEDIA_UpdateStream(id, &down) != 0 ||
        ZevVideoSim_GetWindow(window, &shown, nullptr, 0) != ZEV_V_OK) {
        return false;
    }
    sockaddr_in to = {};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    (void)inet_pton(AF_INET, ip, &to.sin_addr);
    size_t read = 0;
    size_t fromOthers = 0;
    const bool shows = nuvtest::Eventually(
        [&] {
            uint8_t buf[2048];
            sockaddr_in source = {};
            socklen_t len = sizeof(source);
            ssize_t n = 0;
            while ((n = recvfrom(far, buf, sizeof(buf), MSG_DONTWAIT,
                                 reinterpret_cast<sockaddr *>(&source), &len)) > 0) {
                ++read;
                fromOthers += ntohs(source.sin_port) != port ? 1 : 0;
                (void)sendto(far, buf, static_cast<size_t>(n), 0,
                             reinterpret_cast<const sockaddr *>(&to), sizeof(to));
                len = sizeof(source);
            }
            ZEV_VIDEO_SIM_WINDOW now;
            return ZevVideoSim_GetWindow(window, &now, nullptr, 0) == ZEV_V_OK &&
                   now.uiFrames >= shown.uiFrames + 3;
        },
        5000);
    *fromPort = read != 0 && fromOthers == 0;
    return shows;
}

// The same for the video pair: a prepared video medium asked for again is answered only where
// the pair is bound, and the stream (re)opened there sends from that port and shows what its
// far end sends back to it.
TEST_F(ApiVideoTest, AVideoPreOpenAskedAgainIsAnsweredWhereThePairIsBound)
{
    ASSERT_NO_FATAL_FAILURE(VideoRange());
    const uint16_t consultFar =
        transport_test::FreeEvenBlock(static_cast<uint16_t>(farPort_ + 2), 2);
    const int consultSink = audiotest::Bind("127.0.0.2", consultFar);
    ASSERT_GE(consultSink, 0);
    void *window = ZevVideoSim_CreateWindow(640, 360);
    ASSERT_NE(window, nullptr);
    for (const AskedAgain &c : kAskedAgain) {
        SCOPED_TRACE(c.name);
        uint32_t id = 0;
        ASSERT_NO_FATAL_FAILURE(VideoSession(&id));
        const uint16_t first = LocalAddrOf(id, MEDIA_CHANNEL_VIDEO);
        uint32_t consult = 0;
        uint32_t asker = id;
        if (c.move != Move::kNone) {
            DrainSink(sink_);
            ASSERT_NO_FATAL_FAILURE(OpenStream(id, 0));
            ASSERT_TRUE(Receives(sink_, first));
        }
        if (c.move == Move::kCallMoves) {
            ASSERT_EQ(MEDIA_UpdateLocalAddr(id, "127.0.0.5", 9), 0);
            EXPECT_EQ(InfoLocalIp(id, MEDIA_CHANNEL_VIDEO), "127.0.0.5");
        }
        if (Held(c.move)) {
            ASSERT_EQ(MEDIA_CloseStream(id, MEDIA_CHANNEL_VIDEO), 0);
        }
        if (c.move == Move::kConsultShares || c.move == Move::kConsultMoves) {
            ASSERT_NO_FATAL_FAILURE(VideoSession(&consult));
            EXPECT_EQ(LocalAddrOf(consult, MEDIA_CHANNEL_VIDEO), first);
        }
        if (c.move == Move::kConsultShares) {
            asker = consult;
        }
        if (c.move == Move::kConsultMoves) {
            DrainSink(consultSink);
            ASSERT_NO_FATAL_FAILURE(OpenStreamTo(consult, consultFar, 0));
            ASSERT_TRUE(Receives(consultSink, first));
            ASSERT_EQ(MEDIA_UpdateLocalAddr(consult, "127.0.0.5", 9), 0);
            EXPECT_EQ(InfoLocalIp(consult, MEDIA_CHANNEL_VIDEO), "127.0.0.5");
        }

        const uint16_t port = ExpectAskedAgain(asker, c, MEDIA_CHANNEL_VIDEO, first);

        if (c.move == Move::kConsultMoves) {
            EXPECT_EQ(MEDIA_CloseStream(consult, MEDIA_CHANNEL_VIDEO), 0);
        }
        if (consult != 0) {
            EXPECT_EQ(MEDIA_DeleteSession(consult), 0);
        }
        uint16_t resumed = 0;
        std::string answered;
        EXPECT_EQ(PreOpenOn(id, c.boundIp, MEDIA_CHANNEL_VIDEO, &resumed, &answered), 0);
        EXPECT_EQ(answered, c.boundIp);
        EXPECT_EQ(resumed, port);
        DrainSink(sink_);
        if (c.move != Move::kRunning) {
            ASSERT_NO_FATAL_FAILURE(OpenStream(id, 0));
        }
        bool fromPort = false;
        EXPECT_TRUE(ShowsSentBackAt(id, kFirstSsrc, sink_, c.boundIp, resumed, window, &fromPort))
            << "the stream reads nothing there";
        EXPECT_TRUE(fromPort) << "the stream does not send from its pair alone";
        EXPECT_EQ(MEDIA_CloseStream(id, MEDIA_CHANNEL_VIDEO), 0);
        EXPECT_EQ(MEDIA_DeleteSession(id), 0);
    }
    close(consultSink);
    ZevVideoSim_DestroyWindow(window);
    // The stop unloads the video service although threads that called into it live on (the
    // video engine's capture thread sent the streams' packets through it).
    ASSERT_EQ(MEDIA_Uninit(), MEDIA_RET_OK);
    EXPECT_EQ(nuvtest::ReadFile("/proc/self/maps").find("libZEV_SVC_Video.so"), std::string::npos);
}

// Video call waiting: A's stream held (closed, its session alive), a consult on the same video
// pair whose far end sends the very watch request A's did starts sending to that far end; the
// consult ended (its stream closed first, or its session deleted with the stream open), A
// resumed with its request sends again. Each from the one pair.
TEST_F(ApiVideoTest, VideoCallWaitingSendsTheConsultAndTheResumedCall)
{
    ASSERT_NO_FATAL_FAILURE(VideoRange());
    const uint16_t consultFar =
        transport_test::FreeEvenBlock(static_cast<uint16_t>(farPort_ + 2), 2);
    const int consultSink = audiotest::Bind("127.0.0.2", consultFar);
    ASSERT_GE(consultSink, 0);
    uint32_t held = 0;
    ASSERT_NO_FATAL_FAILURE(VideoSession(&held));
    const uint16_t port = LocalAddrOf(held, MEDIA_CHANNEL_VIDEO);
    ASSERT_NO_FATAL_FAILURE(OpenStream(held, 0));
    ASSERT_TRUE(Receives(sink_, port));

    for (const bool closeFirst : {true, false}) {
        SCOPED_TRACE(closeFirst ? "the consult's stream closed, then its session deleted"
                                : "the consult's session deleted with its stream open");
        ASSERT_EQ(MEDIA_CloseStream(held, MEDIA_CHANNEL_VIDEO), 0);
        uint32_t consult = 0;
        ASSERT_NO_FATAL_FAILURE(VideoSession(&consult));
        EXPECT_EQ(LocalAddrOf(consult, MEDIA_CHANNEL_VIDEO), port);
        DrainSink(consultSink);
        ASSERT_NO_FATAL_FAILURE(OpenStreamTo(consult, consultFar, 0));
        EXPECT_TRUE(Receives(consultSink, port)) << "the consult's stream sends nothing";
        if (closeFirst) {
            EXPECT_EQ(MEDIA_CloseStream(consult, MEDIA_CHANNEL_VIDEO), 0);
        }
        EXPECT_EQ(MEDIA_DeleteSession(consult), 0);

        DrainSink(sink_);
        ASSERT_NO_FATAL_FAILURE(OpenStream(held, 0));
        EXPECT_TRUE(Receives(sink_, port)) << "the resumed stream sends nothing";
    }
    EXPECT_EQ(MEDIA_CloseStream(held, MEDIA_CHANNEL_VIDEO), 0);
    EXPECT_EQ(MEDIA_DeleteSession(held), 0);
    close(consultSink);
}

// A hang-up by deleting the session alone: when the deletion returns the engine channel is gone,
// the channel's receive and statistics threads have ended and nothing more reaches the far end.
TEST_F(CallIsolationTest, DeletingASessionHangsUp)
{
    const std::vector<std::string> before = ThreadNames();
    Call call;
    ASSERT_NO_FATAL_FAILURE(StartCall(&call, 61));
    ASSERT_EQ(Named(ThreadNames(), "AudioDecoderRec"), Named(before, "AudioDecoderRec") + 1);

    ASSERT_EQ(MEDIA_DeleteSession(call.id), 0);
    EXPECT_EQ(sessioncall::ChannelState(call.channel).iExists, 0);
    const std::vector<std::string> after = ThreadNames();
    for (const char *name : {"AudioDecoderRec", "AudioInspectThr"}) {
        EXPECT_EQ(Named(after, name), Named(before, name)) << name;
    }
    EXPECT_FALSE(apicall::SocketListed(call.localPort));
    // Everything sent before the deletion returned is in once the first mark is; nothing may
    // come between the two marks.
    ExpectSilent(*call.far, call.farPort);
}

// Forty calls, each hung up by deleting its session with the channel running, a call left
// running and a session left holding its pair: after MEDIA_Uninit the process has the threads,
// descriptors and sockets it had before MEDIA_Init.
TEST_F(CallIsolationTest, FortyCallsAndAStopLeaveNothingBehind)
{
    uint16_t farPort = 0;
    std::unique_ptr<Peer> far = sessioncall::FarEnd(range_.usEndPort, &farPort);
    ASSERT_TRUE(far);
    ASSERT_EQ(MEDIA_Uninit(), MEDIA_RET_OK);
    const Counts before = CountNow();
    ASSERT_NO_FATAL_FAILURE(StartLayer());

    const tagMEDIA_CHAN_PARAMS chan = PlainG722To("127.0.0.2", farPort);
    uint32_t id = 0;
    for (int i = 0; i <= 40; ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(MEDIA_CreateSession(&id), 0);
        const uint16_t port = LocalAddr(id).usRtpPort;
        ASSERT_NE(port, 0);
        far->Target("127.0.0.1", port);
        const size_t arrived = far->Arrivals().size();
        ASSERT_EQ(MEDIA_OpenChannel(id, &chan), 0);
        ASSERT_EQ(MEDIA_StartChannel(id, MEDIA_CHANNEL_AUDIO, MEDIA_DIR_BOTH), 0);
        ASSERT_TRUE(nuvtest::Eventually([&] { return far->Arrivals().size() > arrived; }, 5000));
        if (i < 40) {
            ASSERT_EQ(MEDIA_DeleteSession(id), 0);
        }
    }
    uint32_t holder = 0;
    ASSERT_EQ(MEDIA_CreateSession(&holder), 0);
    ASSERT_NE(LocalAddr(holder).usRtpPort, 0);
    ASSERT_EQ(MEDIA_Uninit(), MEDIA_RET_OK);
    EXPECT_EQ(CountNow(), before);
    ASSERT_NO_FATAL_FAILURE(StartLayer());
    EXPECT_EQ(MEDIA_DeleteSession(id), 0);
    EXPECT_EQ(MEDIA_DeleteSession(holder), 0);
}

// Sessions kept from before MEDIA_Uninit (one with its call running then, one never prepared):
// the stop hangs them up and unbinds their sockets, and a pre-open after the stop answers 2 and
// binds nothing. After a new start both are unknown: their pre-open, open and start answer -1
// and bind nothing (the unprepared one's template still names the old range), and deleting them
// leaves the next call flowing.
TEST_F(CallIsolationTest, ASessionFromBeforeTheStopIsUnknownAfterIt)
{
    Call old;
    ASSERT_NO_FATAL_FAILURE(StartCall(&old, 71));
    uint32_t unprepared = 0;
    ASSERT_EQ(MEDIA_CreateSession(&unprepared), 0);
    const uint16_t oldStart = range_.usStartPort;
    ASSERT_EQ(MEDIA_Uninit(), MEDIA_RET_OK);
    EXPECT_FALSE(apicall::SocketListed(old.localPort));
    EXPECT_FALSE(apicall::SocketListed(static_cast<uint16_t>(old.localPort + 1)));
    uint16_t port = 0;
    EXPECT_EQ(PreOpenOn(unprepared, "127.0.0.1", MEDIA_CHANNEL_AUDIO, &port), MEDIA_RET_NOT_INIT);
    EXPECT_EQ(port, 0);
    EXPECT_FALSE(apicall::SocketListed(oldStart));

    ASSERT_NO_FATAL_FAILURE(StartLayer());
    const tagMEDIA_CHAN_PARAMS chan = PlainG722To("127.0.0.2", old.farPort);
    const size_t heard = old.far->Arrivals().size();
    for (uint32_t id : {old.id, unprepared}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(PreOpenOn(id, "127.0.0.1", MEDIA_CHANNEL_AUDIO, &port), -1);
        EXPECT_EQ(port, 0);
        EXPECT_EQ(MEDIA_OpenChannel(id, &chan), -1);
        EXPECT_EQ(MEDIA_StartChannel(id, MEDIA_CHANNEL_AUDIO, MEDIA_DIR_BOTH), -1);
    }
    for (uint16_t p : {oldStart, old.localPort}) {
        EXPECT_FALSE(apicall::SocketListed(p)) << p;
    }
    Call call;
    ASSERT_NO_FATAL_FAILURE(StartCall(&call, 81));
    EXPECT_EQ(MEDIA_DeleteSession(old.id), 0);
    EXPECT_EQ(MEDIA_DeleteSession(unprepared), 0);
    ExpectFlows(call, "the sessions from before the stop deleted");
    ASSERT_NO_FATAL_FAILURE(Mark(*old.far, old.farPort));
    EXPECT_EQ(old.far->Arrivals().size(), heard + 1) << "the old call's far end heard from it";
    CloseAndDelete(call.id);
}

}  // namespace
