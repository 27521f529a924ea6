// Engine notifications become service events: the table of engine types, raised through the
// engine stand-in and delivered on its thread.
#include "audio_test_util.h"
#include "zev_audio_sim.h"

namespace audiotest {
namespace {

constexpr uint32_t kWord = 0x2A;
constexpr int kNone = -1;

struct NotifyRow {
    uint32_t type;
    int event;             // kNone: no event
    uint32_t payloadSize;  // bytes of the event's payload; 0 none
    const char *logLine;   // a line the notification logs, or null
};

const NotifyRow kRows[] = {
    {ZEV_MIC_MUTE_NOTIFY, MMA_MIC_MUTE_CHANGE, 4, nullptr},
    {ZEV_SPK_MUTE_NOTIFY, MMA_SPK_MUTE_CHANGE, 4, nullptr},
    {ZEV_PLAY_PCM_END_NOTIFY, MMA_PLAY_END, 4, "ZEV_PLAY_PCM_END_NOTIFY call back,file handle:42"},
    {ZEV_PLAY_REMOTE_END_NOTIFY, MMA_ZEV_NTF, 68, nullptr},
    {ZEV_DTMF_RECV_NOTIFY, kNone, 0, "DTMF receive(channel 42, number 5, event 7, outband 1)"},
    {ZEV_AUDIO_DEV_PLUGIN_NOTIFY, MMA_DEVICE_STATUS_CHANGE, 4,
     "ZEV_AUDIO_DEV_PLUGIN_NOTIFY call back !"},
    {ZEV_AUDIO_ROUTE_NOTIFY, MMA_EARPIECE_MODE, 4, "CallBackProc: current route: 42"},
    {ZEV_MIC_ALREADYUSE_NOTIFY, MMA_MIC_ALREADY_USE, 0, nullptr},
    {ZEV_RECV_PT_CHANGE_NOTIFY, kNone, 0, nullptr},  // no channel 0x2A
    // No channel has an engine channel yet.
    {ZEV_VQE_HOWL_UP_FLAG_NOTIFY, kNone, 0,
     "ZEV_VQE_HOWL_UP_FLAG_NOTIFY or MMA_VQE_DOWN_HOW_FLAG_NOTIFY no conf"},
    {ZEV_MEDIA_TRACE_ERROR_NOTIFY, MMA_AUDIO_MEDIA_TRACE_ERROR, 0, nullptr},
    {99, kNone, 0, nullptr},
};

// Data of a notification: the word 0x2A first, then the DTMF words of notification 10.
std::vector<uint8_t> Data()
{
    _ZEV_DTMF_NOTIFY_STRU d = {static_cast<int32_t>(kWord), 5, 10, 100, 7, 1};
    const uint8_t *p = reinterpret_cast<const uint8_t *>(&d);
    return std::vector<uint8_t>(p, p + sizeof(d));
}

class NotifyTest : public ServiceTest {
protected:
    // Raises the notification and waits until the engine thread has delivered it.
    void Raise(uint32_t type, const std::vector<uint8_t> &data)
    {
        ASSERT_EQ(ZevAudioSim_RaiseNotify(type, data.empty() ? nullptr : data.data(),
                                          static_cast<int32_t>(data.size())),
                  0);
        // A notification is delivered at the end of the tick that finds it; the one after
        // starts once that delivery returned.
        ASSERT_EQ(ZevAudioSim_WaitTicks(2, 2000), 0);
    }
};

TEST_F(NotifyTest, EachTypeRaisesItsEventOnceOnTheEngineThread)
{
    std::vector<uint8_t> data = Data();
    for (const NotifyRow &r : kRows) {
        SCOPED_TRACE(r.type);
        events_.Clear();
        LogSink::Get().Clear();
        Raise(r.type, data);
        std::vector<Event> got = events_.All();
        if (r.event == kNone) {
            EXPECT_TRUE(got.empty());
        } else {
            ASSERT_EQ(got.size(), 1u);
            const Event &e = got[0];
            EXPECT_EQ(e.uiEvent, static_cast<uint32_t>(r.event));
            EXPECT_EQ(e.hMma, nullptr);
            EXPECT_EQ(e.pUserData, &events_);
            EXPECT_EQ(e.thread, "ZevAudioEngine");
            ASSERT_EQ(e.data.size(), r.payloadSize);
            EXPECT_EQ(e.bNullData, r.payloadSize == 0);
            if (r.payloadSize == 4) {
                uint32_t word;
                memcpy(&word, e.data.data(), 4);
                EXPECT_EQ(word, kWord);
            } else if (r.payloadSize == 68) {
                tagMMAZEVNOTIFY n;
                memcpy(&n, e.data.data(), sizeof(n));
                EXPECT_EQ(n.uiNotifyType, 8u);
                tagMMAZEVNOTIFY want;
                memset(&want, 0, sizeof(want));
                want.uiNotifyType = 8;
                memcpy(want.aucData, &kWord, 4);
                EXPECT_EQ(memcmp(&n, &want, sizeof(n)), 0);
            }
        }
        if (r.logLine != nullptr) {
            EXPECT_EQ(LogSink::Get().Count(r.logLine), 1u) << LogSink::Get().Dump();
        }
    }
}

TEST_F(NotifyTest, WithoutDataOnlyTheDatalessTypesRaise)
{
    for (const NotifyRow &r : kRows) {
        SCOPED_TRACE(r.type);
        events_.Clear();
        LogSink::Get().Clear();
        Raise(r.type, {});
        bool dataless = r.event != kNone && r.payloadSize == 0;
        EXPECT_EQ(events_.All().size(), dataless ? 1u : 0u);
        EXPECT_TRUE(LogSink::Get().Lines().empty()) << LogSink::Get().Dump();
    }
}

TEST_F(NotifyTest, WithoutGlobalCallbackOnlyDtmfAndPayloadTypeAct)
{
    ASSERT_EQ(MMASetCallback(nullptr, nullptr), 0u);
    LogSink::Get().Clear();
    std::vector<uint8_t> data = Data();
    for (const NotifyRow &r : kRows) {
        Raise(r.type, data);
    }
    EXPECT_TRUE(events_.All().empty());
    for (const NotifyRow &r : kRows) {
        if (r.logLine != nullptr) {
            EXPECT_EQ(LogSink::Get().Count(r.logLine), r.type == ZEV_DTMF_RECV_NOTIFY ? 1u : 0u)
                << r.logLine;
        }
    }
}

TEST_F(NotifyTest, RemotePlayEndComesBackThroughDoZevNotify)
{
    EXPECT_EQ(MMADoZevNotify(nullptr), 4u);
    tagMMAZEVNOTIFY n;
    memset(&n, 0, sizeof(n));
    n.uiNotifyType = 7;
    EXPECT_EQ(MMADoZevNotify(&n), 0u);
    EXPECT_EQ(LogSink::Get().Count("ZEV_PLAY_REMOTE_END_NOTIFY call back"), 0u);
    n.uiNotifyType = 8;
    int32_t channel = 12;
    memcpy(n.aucData, &channel, 4);
    EXPECT_EQ(MMADoZevNotify(&n), 0u);
    EXPECT_EQ(LogSink::Get().Count("ZEV_PLAY_REMOTE_END_NOTIFY call back,channel:12"), 1u);
    EXPECT_TRUE(events_.All().empty());  // no channel 12
}

TEST_F(NotifyTest, FailedEngineCallsAreAnnouncedOnce)
{
    for (int i = 0; i < 3; ++i) {
        ZevAudioSim_FailNext("ZEV_SetOpenSLESMode", 9005);
        EXPECT_EQ(MMASetOpenSLESMode(2), 9005u);
    }
    EXPECT_EQ(MMASetOpenSLESMode(2), 0u);
    std::vector<Event> raised = events_.Of(MMA_CALL_HAS_ZEV_INTERFACE_ERR);
    ASSERT_EQ(raised.size(), 1u);
    EXPECT_EQ(raised[0].hMma, nullptr);
    EXPECT_TRUE(raised[0].bNullData);
    EXPECT_EQ(LogSink::Get().Count("ZEV_SetOpenSLESMode fail,9005!"), 3u);
    ZEV_SIM_ENGINE_STATE s;
    ASSERT_EQ(ZevAudioSim_GetEngineState(&s), 0);
    EXPECT_EQ(s.uiOpenSlesMode, 2u);
}

}  // namespace
}  // namespace audiotest
