// Service-wide settings: one table of setter, service state, argument, result and the value
// stored; the repeat count of tunnel channels; the audio mode; the keep-alive phase across a
// local address change.
#include <functional>

#include "audio_test_util.h"
#include "mma_instance.h"
#include "mma_settings.h"
#include "socket_util.h"
#include "zev_audio_sim.h"

namespace audiotest {
namespace {

std::string Join(std::initializer_list<double> values)
{
    std::string s;
    for (double v : values) {
        char buf[32];
        snprintf(buf, sizeof(buf), "%s%g", s.empty() ? "" : ",", v);
        s += buf;
    }
    return s;
}

std::string JitBuf()
{
    return Join({static_cast<double>(g_stAudioJitBufParams.uiMinJitterBuf),
                 static_cast<double>(g_stAudioJitBufParams.uiMaxJitterBuf),
                 static_cast<double>(g_stAudioJitBufParams.uiPeakJitterInter)});
}

std::string Qos()
{
    tagMMAQOSINFO q = MMAGetQosInfo();
    return Join({static_cast<double>(q.bIsNofityQos), static_cast<double>(q.ulQosTime), q.fMosVal,
                 static_cast<double>(q.ulLostVal), static_cast<double>(q.ulNetLostVal),
                 static_cast<double>(q.ulJitterVal), static_cast<double>(q.ulDelayVal)});
}

std::string Engine()
{
    ZEV_SIM_ENGINE_STATE s;
    EXPECT_EQ(ZevAudioSim_GetEngineState(&s), 0);
    return s.iInitialised != 0 ? std::to_string(s.uiOpenSlesMode) : "-";
}

struct Row {
    const char *what;
    bool inited;
    std::function<uint32_t()> set;
    uint32_t result;
    std::function<std::string()> stored;
    const char *stores;
    const char *logLine;  // logged once; null: the call logs nothing at all
};

tagMEDIA_S_JITBUF_PARAMS g_jit = {200, 40, 9};  // maximum, minimum, peak
tagMedia_S_AUDIO_PKT_RED_NUM_PXT g_red = {0, 9};
_SET_QOS_INFO g_qos = {1, 30, 3.5f, 5, 6, 300, 60};  // delay 300 before jitter 60

std::string Num(uint64_t v)
{
    return std::to_string(v);
}

const Row kRows[] = {
    {"redundancy level above 3", true, [] { return MMASetRedunLevel(4); }, 0,
     [] { return Num(g_uiRedundantLevel); }, "0", "err>invaild param 4"},
    {"redundancy level 3", true, [] { return MMASetRedunLevel(3); }, 0,
     [] { return Num(g_uiRedundantLevel); }, "3", "MMASetRedunLevel(3)"},
    {"redundancy level before init", false, [] { return MMASetRedunLevel(1); }, 2,
     [] { return Num(g_uiRedundantLevel); }, "3", "mma is uninit!"},
    {"adaptation mode above 2", true, [] { return MMASetNetAte(3); }, 0,
     [] { return Num(g_iNetAte); }, "0", "g_iNetAte : 0"},
    {"adaptation mode 1", true, [] { return MMASetNetAte(1); }, 0, [] { return Num(g_iNetAte); },
     "1", "g_iNetAte : 1"},
    {"adaptation mode before init", false, [] { return MMASetNetAte(2); }, 2,
     [] { return Num(g_iNetAte); }, "1", "mma is uninit!"},
    {"MOS interval 2 is stored as it is", true, [] { return MMASetNetInterval(2); }, 0,
     [] { return Num(g_uiMosInterval.load()); }, "2", "mosInterval : 2"},
    {"close wait", true, [] { return MMASetCloseWait(500); }, 0,
     [] { return Num(g_uiCloseWait.load()); }, "500", "MMASetCloseWait : 500"},
    {"close wait before init", false, [] { return MMASetCloseWait(7); }, 2,
     [] { return Num(g_uiCloseWait.load()); }, "500", nullptr},
    {"detail duration", true, [] { return MMASetDotdataCollectDuration(7); }, 0,
     [] { return Num(g_uiDotdataCollectDuration.load()); }, "7",
     "MMASetDotdataCollectDuration : 7"},
    {"detail duration before init", false, [] { return MMASetDotdataCollectDuration(9); }, 2,
     [] { return Num(g_uiDotdataCollectDuration.load()); }, "7", nullptr},
    {"marker switch before init", false, [] { return MMASetEnableECPkt(1); }, 0,
     [] { return Num(MMAGetEnableECPkt()); }, "1", "MMASetEnableECPkt(1)"},
    {"link type before init", false, [] { return MMASetLinkType(4); }, 0,
     [] { return Num(g_uiLinkType.load()); }, "4", "MMASetLinkType(4)"},
    {"record callback", true, [] { return MMASetRecordCallBack(0x1234); }, 0,
     [] { return Num(g_pfnRecordCallBack.load()); }, "4660", "MMASetRecordCallBack(1234)"},
    {"record callback before init", false, [] { return MMASetRecordCallBack(0x99); }, 2,
     [] { return Num(g_pfnRecordCallBack.load()); }, "4660", "mma is uninit!"},
    {"jitter buffer by field name", true, [] { return MMASetJitBufParams(&g_jit); }, 0, JitBuf,
     "40,200,9", "uiMaxJitterBuf:200, uiMinJitterBuf:40, uiPeakJitterInter:9"},
    {"jitter buffer null", true, [] { return MMASetJitBufParams(nullptr); }, 4, JitBuf, "40,200,9",
     "pstJitBufParams is null!"},
    {"jitter buffer before init", false, [] { return MMASetJitBufParams(&g_jit); }, 2, JitBuf,
     "40,200,9", "mma is uninit!"},
    {"tunnel repeat counts", true, [] { return MMASetAudioPktRedNumInPxt(&g_red); }, 0,
     [] {
         return Num(g_stAudioPktRedNumInPxt.uiOpusPktRedNum) + "," +
                Num(g_stAudioPktRedNumInPxt.uiOtherCodecPktRedNum);
     },
     "0,9", "uiOpusPktRedNum:0, uiOtherCodecPktRedNum:9"},
    {"tunnel repeat counts null", true, [] { return MMASetAudioPktRedNumInPxt(nullptr); }, 4,
     [] { return Num(g_stAudioPktRedNumInPxt.uiOtherCodecPktRedNum); }, "9", "pstRedNum is null!"},
    {"QoS delay and jitter swap places", true, [] { return MMASetQosInfo(&g_qos); }, 0, Qos,
     "1,30,3.5,5,6,60,300", nullptr},
    {"QoS null", true, [] { return MMASetQosInfo(nullptr); }, 4, Qos, "1,30,3.5,5,6,60,300",
     "err>pstSetQosInfo is NULL."},
    {"QoS before init", false, [] { return MMASetQosInfo(&g_qos); }, 2, Qos, "1,30,3.5,5,6,60,300",
     "mma is uninit!"},
    {"OpenSL ES mode", true, [] { return MMASetOpenSLESMode(3); }, 0, Engine, "3",
     "MMASetOpenSLESMode(3)"},
    {"OpenSL ES mode before init", false, [] { return MMASetOpenSLESMode(1); }, 2, Engine, "-",
     "mma is uninit!"},
    {"remote address null", true, [] { return MMASetRemoteAddr(nullptr, nullptr); }, 4,
     [] { return std::string(); }, "", "pstTrans is null!"},
};

using SettingsTest = ServiceTest;

TEST_F(SettingsTest, OneTableOfSetters)
{
    bool inited = true;
    for (const Row &r : kRows) {
        SCOPED_TRACE(r.what);
        if (r.inited != inited) {
            tagMMAINITPARAMS init = InitParams();
            ASSERT_EQ(r.inited ? MMAInit(&init) : MMAExit(), 0u);
            inited = r.inited;
        }
        LogSink::Get().Clear();
        EXPECT_EQ(r.set(), r.result);
        EXPECT_EQ(r.stored(), r.stores);
        if (r.logLine != nullptr) {
            EXPECT_EQ(LogSink::Get().Count(r.logLine), 1u) << LogSink::Get().Dump();
        } else if (!r.inited) {
            EXPECT_TRUE(LogSink::Get().Lines().empty()) << LogSink::Get().Dump();
        }
    }
    if (!inited) {
        tagMMAINITPARAMS init = InitParams();
        ASSERT_EQ(MMAInit(&init), 0u);
    }
}

TEST_F(SettingsTest, TunnelChannelsRepeatEachPacketOneToFiveTimes)
{
    void *h = nullptr;
    ASSERT_EQ(MMAOpenChannel(&h), 0u);
    tagMMAINSTANCE *inst = static_cast<tagMMAINSTANCE *>(h);
    struct Case {
        uint32_t pxt, kwt;
        int32_t codec;
        uint32_t opus, other;
        uint32_t copies;
    };
    for (const Case &c : {Case{0, 0, 3, 9, 9, 1}, Case{1, 0, 3, 0, 4, 1}, Case{1, 0, 3, 9, 1, 5},
                          Case{0, 1, 3, 3, 1, 3}, Case{1, 0, 6, 9, 0, 1}, Case{0, 1, 6, 1, 5, 5},
                          Case{1, 1, 6, 1, 6, 5}, Case{2, 0, 6, 1, 2, 1}}) {
        SCOPED_TRACE(testing::Message() << c.pxt << c.kwt << " codec " << c.codec << " counts "
                                        << c.opus << "," << c.other);
        inst->bPxtTunnel.store(c.pxt);
        inst->bKwtTunnel.store(c.kwt);
        inst->iEncNo.store(c.codec);
        tagMedia_S_AUDIO_PKT_RED_NUM_PXT red = {c.opus, c.other};
        ASSERT_EQ(MMASetAudioPktRedNumInPxt(&red), 0u);
        EXPECT_EQ(MMAGetAudioPktRedNumInPxt(h), c.copies);
        EXPECT_EQ(MMAPacketCopies(inst), c.copies);
    }
    // A handle that is not listed, a null handle and a stopped service give 1.
    EXPECT_EQ(MMAGetAudioPktRedNumInPxt(&h), 1u);
    EXPECT_EQ(MMAGetAudioPktRedNumInPxt(nullptr), 1u);
    ASSERT_EQ(MMAExit(), 0u);
    EXPECT_EQ(MMAGetAudioPktRedNumInPxt(h), 1u);
    tagMMAINITPARAMS init = InitParams();
    ASSERT_EQ(MMAInit(&init), 0u);
    EXPECT_EQ(MMACloseChannel(h), 0u);
}

TEST_F(SettingsTest, AudioModeIsTwoFourOrOne)
{
    for (uint32_t mode : {0u, 1u, 2u, 3u, 4u, 5u}) {
        g_eAudioMode = mode;
        uint32_t out = 0;
        ASSERT_EQ(MMAGetAudioMode(&out), 0u);
        EXPECT_EQ(out, (mode == 2 || mode == 4) ? mode : 1u) << mode;
    }
    g_eAudioMode = 1;
}

TEST_F(SettingsTest, OnlyASuccessfulAddressChangeRestartsTheFastPhase)
{
    tagMMAPREOPENPARAMS p = PreOpenParams("127.0.0.1", FreeEvenPort(), 20);
    void *h = nullptr;
    ASSERT_EQ(MMAPreOpen(&h, &p), 0u);
    g_bKeepAliveSlowPhase.store(1);
    EXPECT_EQ(MMAUpdateLocalAddr("192.0.2.1"), 1u);
    EXPECT_EQ(g_bKeepAliveSlowPhase.load(), 1);
    EXPECT_EQ(g_bAudioLocalAddrUpdating.load(), 0);
    EXPECT_EQ(MMAUpdateLocalAddr("127.0.0.1"), 0u);
    EXPECT_EQ(g_bKeepAliveSlowPhase.load(), 0);
    EXPECT_EQ(g_bAudioLocalAddrUpdating.load(), 0);
    EXPECT_EQ(MMAPostClose(), 0u);
}

TEST(LogSwitchTest, ForwardsToTheAudioLogChannel)
{
    nuvtest::ScratchDir dir;
    // On to a file in a folder; no folder is refused.
    EXPECT_EQ(MMALogSwitch(1, nullptr, 100, 2, -1, -1, nullptr, 0), -1);
    EXPECT_EQ(MMALogSwitch(1, dir.Path().c_str(), 100, 2, 3, -1, nullptr, 0), 0);
    EXPECT_EQ(MMASetNetworkType(5), 0u);
    EXPECT_EQ(MMALogSwitch(0, nullptr, 0, 0, 0, 0, nullptr, 0), 0);
    std::string file = nuvtest::ReadFile(dir / "ZEV_SVC_Audio.log");
    EXPECT_NE(file.find("[audio:"), std::string::npos) << file;
    EXPECT_NE(file.find("MMASetNetworkType(5)"), std::string::npos) << file;
}

}  // namespace
}  // namespace audiotest
