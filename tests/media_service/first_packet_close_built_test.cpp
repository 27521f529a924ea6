// A call hung up just as its first packet goes out. The audio service sends that packet on the
// engine's thread and then tells the host of it; between the two it writes its "first packet
// sent" line, with the channel's lock already let go, so the host's log function runs right
// there. The log function below holds the engine's thread on that line while a host thread
// closes the channel or deletes the session, which frees the channel, and only then lets it go
// on to the event: that event must not read the freed channel (AddressSanitizer reports it if
// it does), and the next call flows.
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "api_call_legs.h"

namespace {

using apicall::Call;
using apicall::CallLegTest;
using apicall::ExpectFlows;
using apicall::LocalAddr;
using apicall::PlainG722To;

// The host's log function for every line of the layer. The first line that contains the armed
// text runs the armed action on the thread that writes it, outside the hook's lock (the action
// may make calls that log).
class LogHook {
public:
    static LogHook &Get()
    {
        static LogHook hook;
        return hook;
    }
    static void Sink(unsigned int, const char *, const char *pszFormat, ...)
    {
        char line[2048];
        va_list args;
        va_start(args, pszFormat);
        vsnprintf(line, sizeof(line), pszFormat, args);
        va_end(args);
        Get().Take(line);
    }
    void Arm(const std::string &part, std::function<void()> action)
    {
        std::lock_guard<std::mutex> lock(mu_);
        part_ = part;
        action_ = std::move(action);
    }
    void Disarm() { Arm("", nullptr); }

private:
    void Take(const std::string &line)
    {
        std::function<void()> action;
        {
            std::lock_guard<std::mutex> lock(mu_);
            if (!action_ || line.find(part_) == std::string::npos) {
                return;
            }
            action.swap(action_);
        }
        action();
    }
    std::mutex mu_;
    std::string part_;
    std::function<void()> action_;
};

enum class HangUp { kClose, kDelete };

class FirstPacketCloseTest : public CallLegTest, public ::testing::WithParamInterface<HangUp> {
protected:
    void TearDown() override
    {
        LogHook::Get().Disarm();
        tagMEDIA_LOG_SET off;
        memset(&off, 0, sizeof(off));
        EXPECT_EQ(MEDIA_SetLog(&off), MEDIA_RET_OK);
        CallLegTest::TearDown();
    }
};

TEST_P(FirstPacketCloseTest, AHangUpWhileTheFirstPacketIsAnnouncedReadsNoFreedChannel)
{
    // The audio service takes its log switch when the layer starts.
    ASSERT_EQ(MEDIA_Uninit(), MEDIA_RET_OK);
    tagMEDIA_LOG_SET host;
    memset(&host, 0, sizeof(host));
    host.uiSwitch = 1;
    host.cMode = 1;
    host.pfnLogFunc = &LogHook::Sink;
    ASSERT_EQ(MEDIA_SetLog(&host), MEDIA_RET_OK);
    ASSERT_NO_FATAL_FAILURE(StartLayer());

    std::mutex mu;
    std::condition_variable cv;
    bool reached = false;
    bool hungUp = false;
    bool hungUpWhileHeld = false;
    bool released = false;
    int answer = -100;
    LogHook::Get().Arm("(MMA_FIRST_PACKET:00000001,00000001)>>send", [&] {
        std::unique_lock<std::mutex> lock(mu);
        reached = true;
        cv.notify_all();
        hungUpWhileHeld = cv.wait_for(lock, std::chrono::seconds(10), [&] { return hungUp; });
        released = true;
        cv.notify_all();
    });

    uint32_t id = 0;
    ASSERT_EQ(MEDIA_CreateSession(&id), 0);
    ASSERT_NE(LocalAddr(id).usRtpPort, 0);
    uint16_t farPort = 0;
    std::unique_ptr<audiopeer::Peer> far = sessioncall::FarEnd(LocalAddr(id).usRtpPort, &farPort);
    ASSERT_TRUE(far);
    std::thread hostThread([&] {
        {
            std::unique_lock<std::mutex> lock(mu);
            if (!cv.wait_for(lock, std::chrono::seconds(10), [&] { return reached; })) {
                return;
            }
        }
        const int result = GetParam() == HangUp::kClose
                               ? MEDIA_CloseChannel(id, MEDIA_CHANNEL_AUDIO, MEDIA_DIR_BOTH)
                               : MEDIA_DeleteSession(id);
        std::lock_guard<std::mutex> lock(mu);
        answer = result;
        hungUp = true;
        cv.notify_all();
    });
    const tagMEDIA_CHAN_PARAMS chan = PlainG722To("127.0.0.2", farPort);
    EXPECT_EQ(MEDIA_OpenChannel(id, &chan), 0);
    EXPECT_EQ(MEDIA_StartChannel(id, MEDIA_CHANNEL_AUDIO, MEDIA_DIR_BOTH), 0);
    hostThread.join();
    LogHook::Get().Disarm();
    {
        // The engine's thread lets go of the line (and of this function's words) first.
        std::unique_lock<std::mutex> lock(mu);
        (void)cv.wait_for(lock, std::chrono::seconds(10), [&] { return released || !reached; });
        EXPECT_TRUE(reached) << "no first packet was sent";
        // No lock of the channel is held while the line is written: the hang-up went through.
        EXPECT_TRUE(hungUpWhileHeld) << "the hang-up waited for the engine's thread";
        EXPECT_EQ(answer, 0);
    }
    if (GetParam() == HangUp::kClose) {
        EXPECT_EQ(MEDIA_DeleteSession(id), 0);
    }

    Call next;
    ASSERT_NO_FATAL_FAILURE(StartCall(&next, 81));
    ExpectFlows(next, "the next call");
    CloseAndDelete(next.id);
}

INSTANTIATE_TEST_SUITE_P(HangUps, FirstPacketCloseTest,
                         ::testing::Values(HangUp::kClose, HangUp::kDelete),
                         [](const ::testing::TestParamInfo<HangUp> &info) {
                             return info.param == HangUp::kClose ? std::string("Close")
                                                                 : std::string("Delete");
                         });

}  // namespace
