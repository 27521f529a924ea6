// One process, one call with media at a time: whatever a second session does while a call runs
// with SRTP (a pre-open, a channel toward another far address, a close, a delete, an audio
// preview) leaves that call flowing both ways and sends none of it elsewhere; a hang-up by
// deleting the session stops its media; a call after the first takes the socket pair over.
// The far ends are the audio service tests' peers with their own libsrtp2 sessions.
#include <arpa/inet.h>
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "api_call_legs.h"
#include "process_counts.h"
#include "socket_util.h"

namespace {

using apicall::Call;
using apicall::CallLegTest;
using apicall::Elsewhere;
using apicall::ExpectFlows;
using apicall::ExpectSilent;
using apicall::LocalAddr;
using apicall::PlainG722To;
using audiopeer::Peer;
using proccount::CountNow;
using proccount::Counts;
using proccount::Named;
using proccount::ThreadNames;

class CallIsolationTest : public CallLegTest {};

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

// A session kept from before MEDIA_Uninit, its call running then: the stop hangs it up and
// unbinds its sockets, and a session's pre-open after the stop answers 2 and binds nothing;
// deleted after a new start and a new call, the old session leaves that call flowing.
TEST_F(CallIsolationTest, ASessionFromBeforeTheStopLeavesTheNextCallAlone)
{
    Call old;
    ASSERT_NO_FATAL_FAILURE(StartCall(&old, 71));
    uint32_t unprepared = 0;
    ASSERT_EQ(MEDIA_CreateSession(&unprepared), 0);
    ASSERT_EQ(MEDIA_Uninit(), MEDIA_RET_OK);
    EXPECT_FALSE(apicall::SocketListed(old.localPort));
    EXPECT_FALSE(apicall::SocketListed(static_cast<uint16_t>(old.localPort + 1)));
    _MEDIA_NET_ADDR_S local = {2, {"127.0.0.1"}, 0, 0, 0};
    EXPECT_EQ(MEDIA_GetLocalAddr(unprepared, MEDIA_CHANNEL_AUDIO, &local), MEDIA_RET_NOT_INIT);
    EXPECT_EQ(local.usRtpPort, 0);
    EXPECT_FALSE(apicall::SocketListed(range_.usStartPort));

    ASSERT_NO_FATAL_FAILURE(StartLayer());
    Call call;
    ASSERT_NO_FATAL_FAILURE(StartCall(&call, 81));
    EXPECT_EQ(MEDIA_DeleteSession(old.id), 0);
    EXPECT_EQ(MEDIA_DeleteSession(unprepared), 0);
    ExpectFlows(call, "the sessions from before the stop deleted");
    CloseAndDelete(call.id);
}

}  // namespace
