// Engine start: the codec list from the start record, failures before the start, last errors,
// armed failures, the engine thread and its notifications.
#include <atomic>
#include <thread>

#include "engine_fixture.h"

namespace zevtest {
namespace {

void NoTable(const _ZEV_CODEC_FUNCS_STRU **table)
{
    *table = nullptr;
}

// A table without the encode slot: not usable, so not listed.
void HalfTable(const _ZEV_CODEC_FUNCS_STRU **table)
{
    static _ZEV_CODEC_FUNCS_STRU t = [] {
        const _ZEV_CODEC_FUNCS_STRU *g = nullptr;
        ZEV_G722_GetAddr(&g);
        _ZEV_CODEC_FUNCS_STRU copy = *g;
        copy.pfnEncode = nullptr;
        return copy;
    }();
    *table = &t;
}

// A table whose create slots make nothing (as iLBC's without its codec): not listed.
void NoCoders(const _ZEV_CODEC_FUNCS_STRU **table)
{
    static _ZEV_CODEC_FUNCS_STRU t = [] {
        const _ZEV_CODEC_FUNCS_STRU *g = nullptr;
        ZEV_G722_GetAddr(&g);
        _ZEV_CODEC_FUNCS_STRU copy = *g;
        copy.pfnCreateEncoder = [](void **handle) {
            *handle = nullptr;
            return static_cast<int32_t>(ZEV_CODEC_ERR_NO_MEMORY);
        };
        return copy;
    }();
    *table = &t;
}

std::vector<std::string> CodecNames()
{
    std::vector<std::string> names;
    int32_t count = 0;
    EXPECT_EQ(ZEV_GetNofCodecs(&count), 0);
    for (int32_t i = 0; i < count; ++i) {
        _ZEV_CODEC_PARAMS_STRU c;
        _ZEV_ENCODE_MODE_STRU m;
        EXPECT_EQ(ZEV_GetCodecInfor(i, &c, &m), 0);
        names.push_back(c.cCodecName);
    }
    return names;
}

class EngineStart : public ManualEngine {};

TEST_F(EngineStart, CodecListFollowsTheStartRecord)
{
    struct Case {
        const char *what;
        std::vector<ZEV_PFN_CODEC_GETADDR> slots;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"all null", {}, {"PCMU", "PCMA"}},
        {"service layout", {nullptr, nullptr, nullptr, ZEV_G722_GetAddr}, {"PCMU", "PCMA", "G722"}},
        {"slot 0 set", {ZEV_G722_GetAddr}, {"PCMU", "PCMA", "G722"}},
        {"gaps and a second entry of one codec",
         {nullptr, nullptr, ZEV_G722_GetAddr, nullptr, nullptr, nullptr, nullptr, ZEV_G722_GetAddr},
         {"PCMU", "PCMA", "G722"}},
        {"entries without a usable table",
         {NoTable, HalfTable, nullptr, ZEV_G722_GetAddr},
         {"PCMU", "PCMA", "G722"}},
        {"a codec that makes no coder", {NoCoders}, {"PCMU", "PCMA"}},
    };
    ClearDevices();
    ASSERT_EQ(ZevAudioSim_SetManualClock(1), 0);
    for (const Case &c : cases) {
        _ZEV_INITPARAMS_STRU init = InitRecord(c.slots);
        ASSERT_EQ(ZEV_Init(&init), 0) << c.what;
        EXPECT_EQ(CodecNames(), c.names) << c.what;
        ASSERT_EQ(ZEV_Terminate(), 0);
    }
}

TEST_F(EngineStart, CodecRecordsDescribeEachCodec)
{
    StartEngine("", "");
    struct Row {
        int32_t index;
        const char *name;
        int32_t pt, rate, bitRate, packet;
    };
    const Row rows[] = {
        {0, "PCMU", 0, 8000, 64000, 160},
        {1, "PCMA", 8, 8000, 64000, 160},
        {2, "G722", 9, 16000, 64000, 320},
    };
    for (const Row &r : rows) {
        _ZEV_CODEC_PARAMS_STRU c;
        _ZEV_ENCODE_MODE_STRU m;
        ASSERT_EQ(ZEV_GetCodecInfor(r.index, &c, &m), 0);
        EXPECT_STREQ(c.cCodecName, r.name);
        EXPECT_EQ(c.iPayloadType, r.pt);
        EXPECT_EQ(c.iSampleFreq, r.rate);
        EXPECT_EQ(c.iChannels, 1);
        EXPECT_EQ(c.iRate, r.bitRate);
        EXPECT_EQ(c.iPacketSize, r.packet);
    }
    _ZEV_CODEC_PARAMS_STRU c;
    _ZEV_ENCODE_MODE_STRU m;
    EXPECT_EQ(ZEV_GetCodecInfor(3, &c, &m), ZEV_ERR_BAD_VALUE);
    EXPECT_EQ(ZEV_GetCodecInfor(-1, &c, &m), ZEV_ERR_BAD_VALUE);
    EXPECT_EQ(ZEV_GetCodecInfor(0, nullptr, &m), ZEV_ERR_NULL_ARG);
}

TEST_F(EngineStart, QueriesBeforeTheStartFailWithACode)
{
    int32_t count = 99;
    EXPECT_EQ(ZEV_GetNofCodecs(&count), ZEV_ERR_NOT_INIT);
    EXPECT_EQ(count, 99);
    _ZEV_CODEC_PARAMS_STRU c;
    _ZEV_ENCODE_MODE_STRU m;
    EXPECT_EQ(ZEV_GetCodecInfor(0, &c, &m), ZEV_ERR_NOT_INIT);
    int32_t code = 0;
    EXPECT_EQ(ZEV_GetLastError(&code), ZEV_ERR_NOT_INIT);
    EXPECT_EQ(code, ZEV_ERR_NOT_INIT);
    EXPECT_EQ(ZEV_GetLastError(), ZEV_ERR_NOT_INIT);
    int32_t ch = -1;
    EXPECT_EQ(ZEV_CreateChannel(&ch), ZEV_ERR_NOT_INIT);
    EXPECT_EQ(ZEV_Terminate(), ZEV_ERR_NOT_INIT);
    EXPECT_EQ(ZEV_Init(nullptr), ZEV_ERR_NULL_ARG);
    // Log settings and the trace points are taken before the start too.
    EXPECT_EQ(ZEV_SetLogStatus(3), 0);
    EXPECT_EQ(ZEV_SetLogFile(1, 2048), 0);
    _ZEV_SAMPLE_TRACE_STRU trace = {};
    trace.auiPoint[2] = trace.auiPoint[3] = trace.auiPoint[4] = 1;
    EXPECT_EQ(ZEV_SetSampleTracePoint(&trace), 0);
    ZEV_SIM_ENGINE_STATE s;
    ASSERT_EQ(ZevAudioSim_GetEngineState(&s), 0);
    EXPECT_EQ(s.iInitialised, 0);
    EXPECT_EQ(s.iLogStatus, 3);
    EXPECT_EQ(s.iLogLevel, 1);
    EXPECT_EQ(s.uiLogSizeBytes, 2048u);
    EXPECT_EQ(s.stTrace.auiPoint[3], 1u);
    char version[64];
    EXPECT_EQ(ZEV_GetVersion(version, sizeof(version)), 0);
    EXPECT_EQ(ZEV_GetVersion(version, 4), ZEV_ERR_BAD_VALUE);
}

TEST_F(EngineStart, ArmedFailureHitsTheNextCallOnly)
{
    StartEngine("", "");
    Wire w;
    int32_t ch = G722Channel(&w);
    ASSERT_EQ(ZevAudioSim_FailNext("ZEV_StartSend", 4242), 0);
    EXPECT_EQ(ZEV_StartSend(ch), 4242);
    EXPECT_EQ(ZEV_GetLastError(), 4242);
    ZEV_SIM_CHANNEL_STATE s;
    ASSERT_EQ(ZevAudioSim_GetChannelState(ch, &s), 0);
    EXPECT_EQ(s.iSending, 0);
    EXPECT_EQ(ZEV_StartSend(ch), 0);
    ASSERT_EQ(ZevAudioSim_GetChannelState(ch, &s), 0);
    EXPECT_EQ(s.iSending, 1);
}

// Notifications with the threaded engine: delivered on the engine thread, in order.
std::atomic<int> g_seen{0};
std::atomic<uint32_t> g_lastType{0};
std::atomic<int32_t> g_lastWord{0};
std::thread::id g_notifyThread;
std::mutex g_notifyMu;

void OnNotify(const _ZEV_NOTIFY_CALLBACK_STRU *n)
{
    {
        std::lock_guard<std::mutex> lock(g_notifyMu);
        g_notifyThread = std::this_thread::get_id();
    }
    g_lastType = n->uiNotifyType;
    g_lastWord = n->pData != nullptr ? *static_cast<const int32_t *>(n->pData) : -1;
    ++g_seen;
}

TEST(EngineThread, TicksAndDeliversNotificationsOnItsOwnThread)
{
    ClearDevices();
    _ZEV_INITPARAMS_STRU init = G722InitRecord();
    ASSERT_EQ(ZEV_Init(&init), 0);
    ASSERT_EQ(ZEV_NotifyCallBack_Register(OnNotify), 0);
    EXPECT_EQ(ZevAudioSim_WaitTicks(3, 5000), 0);
    g_seen = 0;
    int32_t route = 7;
    ASSERT_EQ(ZevAudioSim_RaiseNotify(ZEV_MIC_MUTE_NOTIFY, &route, sizeof(route)), 0);
    ASSERT_EQ(ZevAudioSim_RaiseNotify(ZEV_MIC_ALREADYUSE_NOTIFY, nullptr, 0), 0);
    EXPECT_EQ(ZevAudioSim_WaitTicks(2, 5000), 0);
    EXPECT_EQ(g_seen.load(), 2);
    EXPECT_EQ(g_lastType.load(), static_cast<uint32_t>(ZEV_MIC_ALREADYUSE_NOTIFY));
    EXPECT_EQ(g_lastWord.load(), -1);
    {
        std::lock_guard<std::mutex> lock(g_notifyMu);
        EXPECT_NE(g_notifyThread, std::this_thread::get_id());
    }
    EXPECT_EQ(ZevAudioSim_Step(1), ZEV_ERR_STATE);  // the thread keeps the clock
    EXPECT_EQ(ZEV_Terminate(), 0);
    EXPECT_EQ(ZevAudioSim_WaitTicks(1, 10), ZEV_ERR_STATE);
}

}  // namespace
}  // namespace zevtest
