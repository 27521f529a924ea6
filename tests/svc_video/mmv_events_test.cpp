// Engine messages turned into service events: the engine-wide camera change and trace error
// raised by the stand-in on a thread of its own, and the per-object messages as a table over a
// listed, a null and an unlisted instance.

#include "sv_test.h"

namespace {

using svtest::Event;
using svtest::EventLog;
using svtest::ListedInstance;
using svtest::ServiceTest;
using svtest::VideoLogCapture;
using svtest::Word;

int g_globalUser;
int g_streamUser;
int g_sessionUser;

ZEV_V_CAMERA_INFO Camera(const char *name, const char *id)
{
    ZEV_V_CAMERA_INFO info{};
    snprintf(info.szCameraName, sizeof(info.szCameraName), "%s", name);
    snprintf(info.szCameraID, sizeof(info.szCameraID), "%s", id);
    return info;
}

// Raises an engine message from a thread that is not the test's, as the engine does.
void InjectFromThread(uint32_t uiMsgId, const void *pData, uint32_t uiLength)
{
    int32_t ret = -1;
    std::thread t([&] { ret = ZevVideoSim_InjectMessage(uiMsgId, nullptr, pData, uiLength); });
    t.join();
    EXPECT_EQ(ret, ZEV_V_OK);
}

TEST_F(ServiceTest, CameraChangeAndTraceErrorReachTheGlobalCallback)
{
    ASSERT_EQ(MMVSetCallback(EventLog::Callback, &g_globalUser), 0u);
    ListedInstance main;
    MmvCurrCaptureSet(main.Get(), "cam-front");

    struct Case {
        const char *id;
        uint32_t lost;
    };
    for (const Case &c : {Case{"cam-front", 1}, Case{"cam-back", 0}, Case{"cam-front ", 0}}) {
        SCOPED_TRACE(c.id);
        EventLog::Get().Clear();
        ZEV_V_CAMERA_INFO info = Camera("Some camera", c.id);
        InjectFromThread(ZEV_V_MSG_CAMERA_CHANGED, &info, sizeof(info));
        std::vector<Event> ev = EventLog::Get().All();
        ASSERT_EQ(ev.size(), 1u);
        EXPECT_EQ(ev[0].uiEvent, static_cast<uint32_t>(MMV_DEVICE_CHANGE));
        EXPECT_EQ(ev[0].hMmv, main.Get());
        EXPECT_EQ(ev[0].pUserData, &g_globalUser);
        EXPECT_EQ(ev[0].uiLength, 4u);
        EXPECT_EQ(Word(ev[0], 0), c.lost);
        EXPECT_NE(ev[0].thread, std::this_thread::get_id());
    }

    // Another instance's close does not forget the camera of the main one.
    ListedInstance aux;
    MmvCurrCaptureClear(aux.Get());
    EventLog::Get().Clear();
    ZEV_V_CAMERA_INFO info = Camera("front", "cam-front");
    InjectFromThread(ZEV_V_MSG_CAMERA_CHANGED, &info, sizeof(info));
    ASSERT_EQ(EventLog::Get().All().size(), 1u);
    EXPECT_EQ(Word(EventLog::Get().All()[0], 0), 1u);
    MmvCurrCaptureClear(main.Get());
    EventLog::Get().Clear();
    InjectFromThread(ZEV_V_MSG_CAMERA_CHANGED, &info, sizeof(info));
    ASSERT_EQ(EventLog::Get().All().size(), 1u);
    EXPECT_EQ(EventLog::Get().All()[0].hMmv, nullptr);
    EXPECT_EQ(Word(EventLog::Get().All()[0], 0), 0u);

    EventLog::Get().Clear();
    uint32_t code = 7;
    InjectFromThread(ZEV_V_MSG_MEDIATRACE_ERRROR, &code, sizeof(code));
    std::vector<Event> ev = EventLog::Get().All();
    ASSERT_EQ(ev.size(), 1u);
    EXPECT_EQ(ev[0].uiEvent, static_cast<uint32_t>(MMV_VIDEO_MEDIA_TRACE_ERROR));
    EXPECT_EQ(ev[0].hMmv, nullptr);
    EXPECT_EQ(ev[0].pUserData, &g_globalUser);
    EXPECT_EQ(ev[0].uiLength, 0u);
}

TEST_F(ServiceTest, EngineWideMessagesWithoutGlobalCallback)
{
    ASSERT_EQ(MMVSetCallback(nullptr, nullptr), 0u);
    VideoLogCapture logs;
    ZEV_V_CAMERA_INFO info = Camera("n", "i");
    InjectFromThread(ZEV_V_MSG_CAMERA_CHANGED, &info, sizeof(info));
    uint32_t code = 1;
    InjectFromThread(ZEV_V_MSG_MEDIATRACE_ERRROR, &code, sizeof(code));
    EXPECT_TRUE(EventLog::Get().All().empty());
    EXPECT_EQ(logs.Count("Capture Name:n, ID:i"), 1u);
}

struct MsgCase {
    const char *name;
    uint32_t uiMsgId;
    uint32_t uiWord;
    uint32_t uiEvent;  // 0: no event
    bool bSession;     // raised through the second callback
    std::vector<uint32_t> payload;
    const char *pcNullLine;  // logged for a null or unlisted instance
};

TEST_F(ServiceTest, PerObjectMessages)
{
    const MsgCase cases[] = {
        {"400",
         ZEV_V_MSG_DECODE_SIZE_CHANGED,
         720u << 16 | 1280u,
         MMV_FRAMESIZE_CHANGE,
         false,
         {1280, 720},
         "pstMmv NULL !"},
        {"401", ZEV_V_MSG_IDR_REQUEST, 0x1234, 0, false, {}, "pstMmv NULL !"},
        {"404", ZEV_V_MSG_IDR_RECIEVE, 0x1234, 0, false, {}, "err>mmv is null"},
        {"408", ZEV_V_MSG_TMMBR_INFO, 555, MMV_TMMBR_INFO, false, {3, 0, 555}, "pstMmv is null!"},
        {"409",
         ZEV_V_MSG_FLOWCTRL_REQ,
         640,
         MMV_SEND_FLOWCTRL_REQ,
         false,
         {640},
         "err>mmv is null"},
        {"620",
         ZEV_V_MSG_BITRATE_REPORT,
         1500,
         MMV_LOCAL_TMMBR_INFO,
         true,
         {0, 0, 1500},
         "pstMmv is null!"},
    };
    ListedInstance inst;
    inst->pfnCallBack = EventLog::Callback;
    inst->pUserData = &g_streamUser;
    inst->pfnSessionCallBack = EventLog::Callback;
    inst->pSessionUserData = &g_sessionUser;
    inst->enCaptureType = MMV_CAPTURE_CAMERA;
    inst->uiArsSwitch2 = 1;
    tagMMVINSTANCE unlisted{};
    unlisted.pfnCallBack = EventLog::Callback;

    for (const MsgCase &c : cases) {
        SCOPED_TRACE(c.name);
        uint32_t word = c.uiWord;
        // Listed: the event with its payload through the callback pair the message uses.
        EventLog::Get().Clear();
        NotifyFromZev(inst.User(), c.uiMsgId, &word);
        std::vector<Event> ev = EventLog::Get().All();
        if (c.uiEvent == 0) {
            EXPECT_TRUE(ev.empty());
        } else {
            ASSERT_FALSE(ev.empty());
            EXPECT_EQ(ev[0].uiEvent, c.uiEvent);
            EXPECT_EQ(ev[0].hMmv, inst.Get());
            EXPECT_EQ(ev[0].pUserData, c.bSession ? static_cast<void *>(&g_sessionUser)
                                                  : static_cast<void *>(&g_streamUser));
            ASSERT_EQ(ev[0].uiLength, c.payload.size() * 4);
            for (size_t k = 0; k < c.payload.size(); k++) {
                EXPECT_EQ(Word(ev[0], k), c.payload[k]) << "word " << k;
            }
        }
        // Null and unlisted: logged and ignored.
        for (uint64_t user :
             {uint64_t{0}, static_cast<uint64_t>(reinterpret_cast<uintptr_t>(&unlisted))}) {
            VideoLogCapture logs;
            EventLog::Get().Clear();
            NotifyFromZev(user, c.uiMsgId, &word);
            EXPECT_TRUE(EventLog::Get().All().empty());
            EXPECT_EQ(logs.Count(c.pcNullLine), 1u) << logs.Dump();
        }
        // A null data pointer never reaches the handling.
        VideoLogCapture logs;
        EventLog::Get().Clear();
        NotifyFromZev(inst.User(), c.uiMsgId, nullptr);
        EXPECT_TRUE(EventLog::Get().All().empty());
    }
    // Message 401 reads no data: the null-data call counted too.
    EXPECT_EQ(inst->uiIdrRequestCount, 2u);
    EXPECT_EQ(unlisted.uiIdrRequestCount, 0u);
}

TEST_F(ServiceTest, DecodeSizeRaisesDecodeSuccessOncePerOpen)
{
    ListedInstance inst;
    inst->pfnCallBack = EventLog::Callback;
    inst->pUserData = &g_streamUser;
    for (uint32_t word : {288u << 16 | 352u, 480u << 16 | 640u}) {
        NotifyFromZev(inst.User(), ZEV_V_MSG_DECODE_SIZE_CHANGED, &word);
    }
    std::vector<Event> ev = EventLog::Get().All();
    ASSERT_EQ(ev.size(), 3u);
    EXPECT_EQ(ev[0].uiEvent, static_cast<uint32_t>(MMV_FRAMESIZE_CHANGE));
    EXPECT_EQ(ev[1].uiEvent, static_cast<uint32_t>(MMV_DECODE_SUCCESS));
    EXPECT_EQ(Word(ev[1], 0), 352u);
    EXPECT_EQ(Word(ev[1], 1), 288u);
    EXPECT_EQ(ev[2].uiEvent, static_cast<uint32_t>(MMV_FRAMESIZE_CHANGE));
    EXPECT_EQ(Word(ev[2], 0), 640u);
    EXPECT_EQ(inst->bDecodeSuccess, 1u);

    // Without a callback nothing is raised and the flag waits for one.
    ListedInstance quiet;
    uint32_t word = 1;
    EventLog::Get().Clear();
    NotifyFromZev(quiet.User(), ZEV_V_MSG_DECODE_SIZE_CHANGED, &word);
    EXPECT_TRUE(EventLog::Get().All().empty());
    EXPECT_EQ(quiet->bDecodeSuccess, 0u);
}

TEST_F(ServiceTest, FlowControlOnlyInTunnelModeAndOnChange)
{
    struct Case {
        uint32_t uiSwitch1, uiSwitch2;
        std::vector<uint32_t> rates;
        std::vector<uint32_t> raised;
    };
    const Case cases[] = {
        {1, 0, {300, 300}, {300}},
        {0, 1, {300, 400, 400, 300}, {300, 400, 300}},
        {0, 0, {300, 400}, {}},
        {2, 5, {300}, {}},
    };
    for (const Case &c : cases) {
        ListedInstance inst;
        inst->pfnCallBack = EventLog::Callback;
        inst->uiArsSwitch1 = c.uiSwitch1;
        inst->uiArsSwitch2 = c.uiSwitch2;
        EventLog::Get().Clear();
        for (uint32_t rate : c.rates) {
            NotifyFromZev(inst.User(), ZEV_V_MSG_FLOWCTRL_REQ, &rate);
        }
        std::vector<uint32_t> raised;
        for (const Event &e : EventLog::Get().Of(MMV_SEND_FLOWCTRL_REQ)) {
            raised.push_back(Word(e, 0));
        }
        EXPECT_EQ(raised, c.raised) << c.uiSwitch1 << "/" << c.uiSwitch2;
    }
}

TEST_F(ServiceTest, OtherMessagesAreOnlyLogged)
{
    ListedInstance inst;
    inst->pfnCallBack = EventLog::Callback;
    VideoLogCapture logs;
    uint32_t word = 17;
    NotifyFromZev(inst.User(), ZEV_V_MSG_RECORD_ERROR, &word);
    NotifyFromZev(inst.User(), ZEV_V_MSG_RECORD_ERROR2, &word);
    NotifyFromZev(inst.User(), 403, &word);
    NotifyFromZev(inst.User(), 999, &word);
    EXPECT_TRUE(EventLog::Get().All().empty());
    EXPECT_EQ(logs.Count("Record error:17"), 2u);
    EXPECT_EQ(logs.Count("unknown:999"), 1u);
}

TEST_F(ServiceTest, IdrCountsAreLoggedEveryHundredth)
{
    ListedInstance inst;
    VideoLogCapture logs;
    uint32_t word = 0;
    for (int i = 0; i < 201; i++) {
        NotifyFromZev(inst.User(), ZEV_V_MSG_IDR_REQUEST, &word);
    }
    EXPECT_EQ(inst->uiIdrRequestCount, 201u);
    EXPECT_EQ(logs.Count("ZEV_V_MSG_IDR_REQUEST:"), 3u);
    EXPECT_EQ(logs.Count("ZEV_V_MSG_IDR_REQUEST:101"), 1u);
}

}  // namespace
