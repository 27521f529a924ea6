// The media API's audio device, audio processing and video control calls over the probe
// services: the service function each reaches, with its argument bytes and its thread, and the
// API's result for the service's answers 0, 1 and 7; the equaliser record both ways; the edge
// cases of outputs, commands and records; posted settings from several host threads.
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "api_fixture.h"

namespace {

using apitest::ApiTest;
using mediatest::kErr;
using svcprobe::CallRecord;

pid_t DeviceCallerTid()
{
    return static_cast<pid_t>(syscall(SYS_gettid));
}

// The layer started with audio and video, and the video media thread: the thread of the
// start's network adaptation switch.
class ApiDeviceTest : public ApiTest {
protected:
    void SetUp() override
    {
        ApiTest::SetUp();
        const _MediaInit init = svctest::MakeInit(1, 1);
        ASSERT_EQ(MEDIA_Init(&init), MEDIA_RET_OK);
        ASSERT_TRUE(svcprobe::WaitCalls("MMVEnableNetAte", 1));
        videoTid_ = svcprobe::CallsOf("MMVEnableNetAte").at(0).tid;
    }

    pid_t videoTid_ = 0;
};

enum class WireThread { kCaller, kAudio, kVideo };

constexpr uint64_t kAnyArg = UINT64_MAX;

struct DeviceWireRow {
    const char *name;
    std::function<int()> call;
    const char *reached;          // the service function
    std::vector<uint64_t> args;   // argument i's bytes are the low bytes of args[i] (or kAnyArg)
    std::vector<uint8_t> record;  // the first bytes of what argument 0 points to (empty: any)
    WireThread thread;
    int results[3];  // the API's result when the service answers 0, 1 and 7
};

bool ArgBytesAre(const CallRecord &call, size_t i, uint64_t value)
{
    return i < call.args.size() && call.args[i].size() <= sizeof(value) &&
           memcmp(call.args[i].data(), &value, call.args[i].size()) == 0;
}

template <class T>
std::vector<uint8_t> BytesOf(const T &value)
{
    const uint8_t *p = reinterpret_cast<const uint8_t *>(&value);
    return std::vector<uint8_t>(p, p + sizeof(T));
}

// A record whose every byte differs from its neighbours', so that a field copied to another
// place shows.
tagMEDIA_S_EQ_CONFIG PatternEq(uint32_t direction, uint8_t seed)
{
    tagMEDIA_S_EQ_CONFIG eq;
    uint8_t *p = reinterpret_cast<uint8_t *>(&eq);
    for (size_t i = 0; i < sizeof(eq); ++i) {
        p[i] = static_cast<uint8_t>(seed + i * 7);
    }
    eq.uiDirection = direction;
    return eq;
}

// The service's equaliser record: the API record after its direction.
std::vector<uint8_t> EqServiceBytes(const tagMEDIA_S_EQ_CONFIG &eq)
{
    const uint8_t *p = reinterpret_cast<const uint8_t *>(&eq) + sizeof(eq.uiDirection);
    return std::vector<uint8_t>(p, p + sizeof(tagAUDIOEQCONFIG));
}

TEST_F(ApiDeviceTest, EachCallReachesItsServiceFunctionOnItsThread)
{
    tagMEDIA_S_VOLUME volume = {2, 0};
    const tagMEDIA_S_VOLUME newVolume = {2, 70};
    float scale = 0;
    uint8_t byte = 0;
    uint32_t word = 0;
    int32_t mute = 0;
    const tagMEDIA_S_CMD_PARAMS anr = {9, 4, 5};
    const tagMEDIA_S_CMD_PARAMS on = {1, 0, 0};
    const tagMEDIA_S_JITBUF_PARAMS jitBuf = {300, 40, 120};
    const tagMedia_S_AUDIO_PKT_RED_NUM_PXT redNum = {2, 3};
    const tagMEDIA_S_AEC_PARAMS aec = {1, 2, 0x0304, 5, 6, 7};
    const tagMEDIA_S_EQ_CONFIG eqUp = PatternEq(1, 11);
    const tagMEDIA_S_EQ_CONFIG eqDown = PatternEq(2, 13);
    tagMEDIA_S_EQ_CONFIG eqOut = PatternEq(1, 17);
    tagMEDIA_S_EQ_CONFIG eqOutDown = PatternEq(2, 17);
    const std::vector<uint8_t> aecBytes = {1, 2, 4, 3, 5, 6, 7};
    const std::vector<uint8_t> none;
    using T = WireThread;

    const DeviceWireRow rows[] = {
        {"GetSpeakVolume",
         [&] { return MEDIA_GetSpeakVolume(&volume); },
         "MMAGetSpeakerVolume",
         {2, kAnyArg},
         none,
         T::kCaller,
         {0, 1, 1}},
        {"SetSpeakerVolume",
         [&] { return MEDIA_SetSpeakerVolume(&newVolume); },
         "MMASetSpeakerVolume",
         {2, 70},
         none,
         T::kCaller,
         {0, 1, 1}},
        {"GetMicVolume",
         [&] { return MEDIA_GetMicVolume(&volume); },
         "MMAGetMicrophoneVolume",
         {2, kAnyArg},
         none,
         T::kCaller,
         {0, 1, 1}},
        {"SetMicVolume",
         [&] { return MEDIA_SetMicVolume(&newVolume); },
         "MMASetMicrophoneVolume",
         {2, 70},
         none,
         T::kCaller,
         {0, 1, 1}},
        {"GetMicInputLevel",
         [&] { return MEDIA_GetMicInputLevel(&volume); },
         "MMAGetMicInputLevel",
         {kAnyArg},
         none,
         T::kCaller,
         {0, 1, 1}},
        {"GetSpeakOutputLevel",
         [&] { return MEDIA_GetSpeakOutputLevel(&volume); },
         "MMAGetSpeakerOutLevel",
         {kAnyArg},
         none,
         T::kCaller,
         {0, 1, 1}},
        {"SetAudioVolumeScale",
         [] { return MEDIA_SetAudioVolumeScale(1, 0.5F); },
         "MMASetDeviceVolumeScale",
         {1, 0x3F000000},
         none,
         T::kCaller,
         {0, 1, 7}},
        {"GetAudioVolumeScale",
         [&] { return MEDIA_GetAudioVolumeScale(1, &scale); },
         "MMAGetDeviceVolumeScale",
         {1, kAnyArg},
         none,
         T::kCaller,
         {0, 1, 7}},
        {"SetAudioRoute",
         [] { return MEDIA_SetAudioRoute(3); },
         "MMASetRouting",
         {3},
         none,
         T::kCaller,
         {0, 1, 1}},
        {"GetAudioRoute",
         [&] { return MEDIA_GetAudioRoute(&byte); },
         "MMAGetRouting",
         {kAnyArg},
         none,
         T::kCaller,
         {0, 1, 1}},
        {"SetEnableAudioRoute",
         [] { return MEDIA_SetEnableAudioRoute(1); },
         "MMASetEnableAudioRoute",
         {1},
         none,
         T::kCaller,
         {0, 1, 1}},
        {"GetDeviceStatus",
         [&] { return MEDIA_GetDeviceStatus(&byte); },
         "MMAGetDeviveStatus",
         {kAnyArg},
         none,
         T::kCaller,
         {0, 1, 1}},
        {"SetInputRoute",
         [] { return MEDIA_SetInputRoute(0x21); },
         "MMASetInputRoute",
         {0x21},
         none,
         T::kAudio,
         {0, 0, 0}},
        {"GetInputRoute",
         [&] { return MEDIA_GetInputRoute(&word); },
         "MMAGetInputRoute",
         {kAnyArg},
         none,
         T::kCaller,
         {0, 1, 1}},
        {"SetOutputRoute",
         [] { return MEDIA_SetOutputRoute(0x22); },
         "MMASetOutputRoute",
         {0x22},
         none,
         T::kAudio,
         {0, 0, 0}},
        {"GetOutputRoute",
         [&] { return MEDIA_GetOutputRoute(&word); },
         "MMAGetOutputRoute",
         {kAnyArg},
         none,
         T::kCaller,
         {0, 1, 1}},
        {"SetOutSoundChannel",
         [] { return MEDIA_SetOutSoundChannel(2); },
         "MMASetOutSoundChannel",
         {2},
         none,
         T::kAudio,
         {0, 0, 0}},
        {"ExeCmdOperation 1",
         [&] { return MEDIA_ExeCmdOperation(1, &anr); },
         "MMASetAnr",
         {9, 4, 5},
         none,
         T::kCaller,
         {0, 1, 1}},
        {"ExeCmdOperation 2",
         [&] { return MEDIA_ExeCmdOperation(2, &on); },
         "MMASetMicDevMute",
         {1},
         none,
         T::kCaller,
         {0, 1, 1}},
        {"ExeCmdOperation 3",
         [&] { return MEDIA_ExeCmdOperation(3, &on); },
         "MMASetSpkDevMute",
         {1},
         none,
         T::kCaller,
         {0, 1, 1}},
        {"ExeCmdOperation 4",
         [&] { return MEDIA_ExeCmdOperation(4, &on); },
         "MMASetWaveoutMute",
         {1},
         none,
         T::kCaller,
         {0, 1, 1}},
        {"GetMicDevMute",
         [&] { return MEDIA_GetMicDevMute(&mute); },
         "MMAGetMicDevMute",
         {kAnyArg},
         none,
         T::kCaller,
         {0, 1, 1}},
        {"GetSpkDevMute",
         [&] { return MEDIA_GetSpkDevMute(&mute); },
         "MMAGetSpkDevMute",
         {kAnyArg},
         none,
         T::kCaller,
         {0, 1, 1}},
        {"GetWaveoutMute",
         [&] { return MEDIA_GetWaveoutMute(&mute); },
         "MMAGetWaveoutMute",
         {kAnyArg},
         none,
         T::kCaller,
         {0, 1, 1}},
        {"MediaEnableAudioEngine",
         [] { return MEDIA_MediaEnableAudioEngine(1); },
         "MMASetEnabeAudioEngine",
         {},
         none,
         T::kCaller,
         {0, 1, 1}},
        {"SetOpenSLESMode",
         [] { return MEDIA_SetOpenSLESMode(2); },
         "MMASetOpenSLESMode",
         {2},
         none,
         T::kCaller,
         {0, 1, 1}},
        // The main video controller decides the result.
        {"SetRtpBandWidthLimitMode",
         [] { return MEDIA_SetRtpBandWidthLimitMode(static_cast<_MEDIA_BWLIMITMODE_E>(2)); },
         "MMASetRtpBwLimitMode",
         {2},
         none,
         T::kCaller,
         {0, 0, 0}},
        {"SetNetAte",
         [] { return MEDIA_SetNetAte(3); },
         "MMASetNetAte",
         {3},
         none,
         T::kCaller,
         {0, 1, 1}},
        {"SetJitBuf_Params",
         [&] { return MEDIA_SetJitBuf_Params(&jitBuf); },
         "MMASetJitBufParams",
         {kAnyArg},
         BytesOf(jitBuf),
         T::kCaller,
         {0, 1, 1}},
        {"SetAudioCloseWait",
         [] { return MEDIA_SetAudioCloseWait(300); },
         "MMASetCloseWait",
         {300},
         none,
         T::kCaller,
         {0, 1, 1}},
        {"SetSendEmptyAudioPktEnable",
         [] { return MEDIA_SetSendEmptyAudioPktEnable(1); },
         "MMASetSendEmptyAudioPktEnable",
         {1},
         none,
         T::kCaller,
         {0, 1, 7}},
        {"SetAudioEnableChipEncrypt",
         [] { return MEDIA_SetAudioEnableChipEncrypt(1); },
         "MMAEnableChipEncrypt",
         {1},
         none,
         T::kCaller,
         {0, 1, 7}},
        {"SetAudioIsToUseRedPt",
         [] { return MEDIA_SetAudioIsToUseRedPt(1); },
         "MMASetTouseRedPtValueSwitch",
         {1},
         none,
         T::kCaller,
         {0, 1, 7}},
        {"EnableUpDownSpeed",
         [] { return MEDIA_EnableUpDownSpeed(1); },
         "MMAEnableUpDownSpeed",
         {1},
         none,
         T::kCaller,
         {0, 1, 7}},
        {"SetEQParams up",
         [&] { return MEDIA_SetEQParams(&eqUp); },
         "MMASetUpEqParams",
         {kAnyArg},
         EqServiceBytes(eqUp),
         T::kCaller,
         {0, 1, 1}},
        {"SetEQParams down",
         [&] { return MEDIA_SetEQParams(&eqDown); },
         "MMASetDownEqParams",
         {kAnyArg},
         EqServiceBytes(eqDown),
         T::kCaller,
         {0, 1, 1}},
        {"GetEQParams up",
         [&] { return MEDIA_GetEQParams(&eqOut); },
         "MMAGetUpEqParams",
         {kAnyArg},
         none,
         T::kCaller,
         {0, 1, 1}},
        {"GetEQParams down",
         [&] { return MEDIA_GetEQParams(&eqOutDown); },
         "MMAGetDownEqParams",
         {kAnyArg},
         none,
         T::kCaller,
         {0, 1, 1}},
        {"SetAecParams",
         [&] { return MEDIA_SetAecParams(&aec); },
         "MMASetAecParams",
         {kAnyArg},
         aecBytes,
         T::kCaller,
         {0, 1, 1}},
        {"SetH460Type",
         [] { return MEDIA_SetH460Type(9); },
         "MMASetH460Type",
         {9},
         none,
         T::kCaller,
         {0, 1, 1}},
        {"SetMultiplexMode",
         [] { return MEDIA_SetMultiplexMode(2); },
         "MMASetMultiplexMode",
         {2},
         none,
         T::kCaller,
         {0, 1, 1}},
        {"SetMosTime",
         [] { return MEDIA_SetMosTime(5); },
         "MMASetNetInterval",
         {5},
         none,
         T::kCaller,
         {0, 1, 1}},
        {"SetAudioPlayDelay",
         [] { return MEDIA_SetAudioPlayDelay(40); },
         "MMASetAudioPlayDelay",
         {40},
         none,
         T::kCaller,
         {0, 1, 1}},
        {"GetAudioMode",
         [&] { return MEDIA_GetAudioMode(&word); },
         "MMAGetAudioMode",
         {kAnyArg},
         none,
         T::kCaller,
         {0, 1, 1}},
        {"SetAudioPktRedNumInPxt",
         [&] { return MEDIA_SetAudioPktRedNumInPxt(&redNum); },
         "MMASetAudioPktRedNumInPxt",
         {kAnyArg},
         BytesOf(redNum),
         T::kCaller,
         {0, 1, 1}},
        {"SetLinkType",
         [] { return MEDIA_SetLinkType(2); },
         "MMASetLinkType",
         {2},
         none,
         T::kCaller,
         {0, 1, 1}},
        {"SetVideoAppState",
         [] { return MEDIA_SetVideoAppState(1); },
         "MMVSetAppState",
         {1},
         none,
         T::kCaller,
         {0, 1, 7}},
        {"SetSendECPktEnable",
         [] { return MEDIA_SetSendECPktEnable(1); },
         "MMVSetEnableECPkt",
         {1},
         none,
         T::kCaller,
         {0, 1, 7}},
        {"SetDotdataCollectDuration",
         [] { return MEDIA_SetDotdataCollectDuration(5); },
         "MMVSetDotdataCollectDuration",
         {5},
         none,
         T::kCaller,
         {0, 1, 1}},
        {"SetFaceBeauty",
         [] { return MEDIA_SetFaceBeauty(0, 5); },
         "MMVSetFaceBeauty",
         {kAnyArg, 5},
         none,
         T::kVideo,
         {0, 0, 0}},
        {"EnableVideoNetAte",
         [] {
             MEDIA_EnableVideoNetAte(1);
             return 0;
         },
         "MMVEnableNetAte",
         {1},
         none,
         T::kVideo,
         {0, 0, 0}},
    };
    const std::vector<pid_t> audioThreads = svctest::TasksNamed(svctest::kAudioThreadName);
    ASSERT_EQ(audioThreads.size(), 1u);
    const int64_t answers[] = {0, 1, 7};
    for (const DeviceWireRow &row : rows) {
        for (size_t a = 0; a < 3; ++a) {
            SCOPED_TRACE(std::string(row.name) + " answering " + std::to_string(answers[a]));
            svcprobe::Reset();
            svcprobe::SetResult(row.reached, answers[a]);
            if (!row.record.empty()) {
                svcprobe::CopyRecord(row.reached, 0, row.record.size());
            }
            EXPECT_EQ(row.call(), row.results[a]);
            ASSERT_TRUE(svcprobe::WaitCalls(row.reached, 1));
            const std::vector<CallRecord> calls = svcprobe::CallsOf(row.reached);
            ASSERT_EQ(calls.size(), 1u);
            const CallRecord &call = calls[0];
            ASSERT_EQ(call.args.size(), row.args.size());
            for (size_t i = 0; i < row.args.size(); ++i) {
                EXPECT_TRUE(row.args[i] == kAnyArg || ArgBytesAre(call, i, row.args[i])) << i;
            }
            if (!row.record.empty()) {
                EXPECT_EQ(call.copies.at(0), row.record);
            }
            const pid_t expected = row.thread == T::kCaller  ? DeviceCallerTid()
                                   : row.thread == T::kAudio ? audioThreads[0]
                                                             : videoTid_;
            EXPECT_EQ(call.tid, expected);
        }
    }
}

TEST_F(ApiDeviceTest, TheEqualiserRecordComesBackWithoutItsDirection)
{
    const tagMEDIA_S_EQ_CONFIG service = PatternEq(0, 29);
    const std::vector<uint8_t> serviceBytes = EqServiceBytes(service);
    for (uint32_t direction : {1u, 2u}) {
        SCOPED_TRACE(direction);
        const char *function = direction == 1 ? "MMAGetUpEqParams" : "MMAGetDownEqParams";
        svcprobe::Reset();
        svcprobe::SetOutput(function, 0, 0, serviceBytes);
        tagMEDIA_S_EQ_CONFIG eq = PatternEq(direction, 3);
        ASSERT_EQ(MEDIA_GetEQParams(&eq), MEDIA_RET_OK);
        EXPECT_EQ(eq.uiDirection, direction);
        EXPECT_EQ(EqServiceBytes(eq), serviceBytes);

        // A refusal leaves the record as it was.
        svcprobe::SetResult(function, 1);
        const tagMEDIA_S_EQ_CONFIG before = PatternEq(direction, 5);
        eq = before;
        mediatest::LogCapture log;
        EXPECT_EQ(MEDIA_GetEQParams(&eq), MEDIA_RET_FAIL);
        EXPECT_TRUE(log.Once("GetEQParams fail", kErr));
        EXPECT_EQ(memcmp(&eq, &before, sizeof(eq)), 0);
    }
    // Direction 3 reaches no service function: the controller refuses it.
    svcprobe::Reset();
    const tagMEDIA_S_EQ_CONFIG other = PatternEq(3, 1);
    mediatest::LogCapture log;
    EXPECT_EQ(MEDIA_SetEQParams(&other), MEDIA_RET_FAIL);
    EXPECT_TRUE(log.Once("SetEQParams fail", kErr));
    EXPECT_TRUE(svcprobe::CallsOf("MMASetUpEqParams").empty());
    EXPECT_TRUE(svcprobe::CallsOf("MMASetDownEqParams").empty());
}

TEST_F(ApiDeviceTest, ARefusedAudioDurationLeavesTheVideoUntouched)
{
    svcprobe::Reset();
    svcprobe::SetResult("MMASetDotdataCollectDuration", 4);
    mediatest::LogCapture log;
    EXPECT_EQ(MEDIA_SetDotdataCollectDuration(30), MEDIA_RET_FAIL);
    EXPECT_TRUE(log.Once("pAudio->SetDotdataCollectDuration fail! iRet:4, uiDuration 30", kErr));
    EXPECT_TRUE(svcprobe::CallsOf("MMVSetDotdataCollectDuration").empty());
}

// The outputs a call writes: only on success, only as wide as the call says.
TEST_F(ApiDeviceTest, OutputsAreWrittenAsWideAsTheCallSays)
{
    svcprobe::Reset();
    svcprobe::SetOutput("MMAGetRouting", 0, 0, {0x34, 0x12, 0, 0});
    svcprobe::SetOutput("MMAGetDeviveStatus", 0, 0, {0x05, 0x01, 0, 0});
    uint32_t wide = 0xAABBCCDD;
    ASSERT_EQ(MEDIA_GetAudioRoute(reinterpret_cast<uint8_t *>(&wide)), MEDIA_RET_OK);
    EXPECT_EQ(wide, 0xAABBCC34u);
    wide = 0xAABBCCDD;
    ASSERT_EQ(MEDIA_GetDeviceStatus(reinterpret_cast<uint8_t *>(&wide)), MEDIA_RET_OK);
    EXPECT_EQ(wide, 0xAABBCC05u);

    // Levels above the record's 8 bits are kept; above its 16 bits they saturate.
    for (uint32_t level : {300u, 70000u}) {
        SCOPED_TRACE(level);
        svcprobe::SetOutput("MMAGetMicInputLevel", 0, 0, BytesOf(level));
        svcprobe::SetOutput("MMAGetSpeakerOutLevel", 0, 0, BytesOf(level));
        const uint16_t expected = static_cast<uint16_t>(std::min<uint32_t>(level, 65535));
        tagMEDIA_S_VOLUME record = {0, 0};
        ASSERT_EQ(MEDIA_GetMicInputLevel(&record), MEDIA_RET_OK);
        EXPECT_EQ(record.usVolume, expected);
        record.usVolume = 0;
        ASSERT_EQ(MEDIA_GetSpeakOutputLevel(&record), MEDIA_RET_OK);
        EXPECT_EQ(record.usVolume, expected);
    }

    // A failed level read leaves the record; a failed volume read still writes the volume.
    svcprobe::SetResult("MMAGetMicInputLevel", 1);
    tagMEDIA_S_VOLUME record = {0, 9};
    EXPECT_EQ(MEDIA_GetMicInputLevel(&record), MEDIA_RET_FAIL);
    EXPECT_EQ(record.usVolume, 9);
    svcprobe::SetResult("MMAGetSpeakerVolume", 1);
    svcprobe::SetOutput("MMAGetSpeakerVolume", 1, 0, {55, 0, 0, 0});
    EXPECT_EQ(MEDIA_GetSpeakVolume(&record), MEDIA_RET_FAIL);
    EXPECT_EQ(record.usVolume, 55);

    // The service writes no mute word: the caller's word keeps its value.
    int32_t mute = 0x5A5A;
    EXPECT_EQ(MEDIA_GetMicDevMute(&mute), MEDIA_RET_OK);
    EXPECT_EQ(mute, 0x5A5A);

    // The hardware record is read, never written.
    tagMEDIA_S_HARDWARE_PARAMS hardware = {1, 2, 3, 4, 640, 480, 0x7F};
    const tagMEDIA_S_HARDWARE_PARAMS before = hardware;
    mediatest::LogCapture log;
    EXPECT_EQ(MEDIA_GetHardwareParams(&hardware), MEDIA_RET_OK);
    EXPECT_EQ(memcmp(&hardware, &before, sizeof(hardware)), 0);
    EXPECT_EQ(
        log.With("GetHardwareParams bright 1, contrast 2, left 3, top 4, width 640, height 480")
            .size(),
        2u);
    EXPECT_EQ(MEDIA_SetHardwareParams(&hardware), MEDIA_RET_OK);
    EXPECT_TRUE(
        log.Once("SetHardwareParams ParamsMask: 7f, bright 1, contrast 2, left 3, top 4, width "
                 "640, height 480",
                 mediatest::kInf));
}

TEST_F(ApiDeviceTest, NullRecordsUndefinedCommandsAndUnknownSessions)
{
    svcprobe::Reset();
    const tagMEDIA_S_CMD_PARAMS params = {1, 0, 0};
    struct Case {
        const char *name;
        std::function<int()> call;
        int result;
    };
    const Case cases[] = {
        {"command 0", [&] { return MEDIA_ExeCmdOperation(0, &params); }, 5},
        {"command 6", [&] { return MEDIA_ExeCmdOperation(6, &params); }, 5},
        {"null command record", [] { return MEDIA_ExeCmdOperation(2, nullptr); }, 3},
        // Null records the controller would read at once.
        {"null jitter record", [] { return MEDIA_SetJitBuf_Params(nullptr); }, 3},
        {"null repeat record", [] { return MEDIA_SetAudioPktRedNumInPxt(nullptr); }, 3},
        {"null volume", [] { return MEDIA_GetSpeakVolume(nullptr); }, 3},
        {"null scale", [] { return MEDIA_GetAudioVolumeScale(0, nullptr); }, 3},
        {"null mute", [] { return MEDIA_GetSpkDevMute(nullptr); }, 3},
        {"null audio mode", [] { return MEDIA_GetAudioMode(nullptr); }, 3},
        {"null equaliser", [] { return MEDIA_SetEQParams(nullptr); }, 3},
        {"null TMMBR", [] { return MEDIA_RecvTmmbr(1, 0, nullptr); }, 3},
        {"null video control", [] { return MEDIA_VideoControl(nullptr); }, 3},
        {"null hardware", [] { return MEDIA_GetHardwareParams(nullptr); }, 3},
        {"null index", [] { return MEDIA_GetVideoIndex(0, nullptr); }, 3},
        // The service's value passed through.
        {"down ANR", [] { return MEDIA_SetAudioDownANR(77, 1); }, -1},
        {"share BGM", [] { return MEDIA_ShareBGM(77, 1); }, -1},
        {"aux codec", [] { return MEDIA_UpdateZentaAuxCodec(77, 640, 480, 15); }, -1},
        {"resize mode", [] { return MEDIA_SetVideoResizeMode(77, 1); }, -1},
        {"remain frame", [] { return MEDIA_SetNeedRemainFrame(77, 1, 2); }, -1},
        {"linked info", [] { return MEDIA_SetVideoLinkedInfo(77, nullptr, 0); }, 1},
        {"TMMBR buffer", [] { return MEDIA_GetVideoTmmbrBuffer(77, nullptr); }, -1},
        {"data operate of id 0",
         [] {
             const tagMEDIA_S_DATA_OPERATE op = {0, 1, 1};
             return MEDIA_SecondVideoOperate(&op);
         },
         1},
        // Pictures: the request is posted whatever the path.
        {"picture without a path", [] { return MEDIA_TakePicture(0, 1, 2, 3, nullptr); }, 0},
        {"picture with a long path",
         [] { return MEDIA_TakePicture(0, 1, 2, 3, std::string(300, 'p').c_str()); }, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.call(), c.result);
    }
    EXPECT_TRUE(svcprobe::CallsOf("MMASetJitBufParams").empty());
    EXPECT_TRUE(svcprobe::CallsOf("MMASetAudioPktRedNumInPxt").empty());
    EXPECT_TRUE(svcprobe::CallsOf("MMASetMicDevMute").empty());
}

// Before the start: 2 from every tested call, and nothing written.
TEST_F(ApiTest, DeviceCallsBeforeTheStartWriteNothing)
{
    struct Outputs {
        tagMEDIA_S_VOLUME volume;
        float scale;
        uint8_t byte;
        uint32_t word;
        int32_t mute;
        tagMEDIA_S_EQ_CONFIG eq;
    } outputs;
    memset(&outputs, 0xA5, sizeof(outputs));
    const Outputs before = outputs;
    const std::function<int()> calls[] = {
        [&] { return MEDIA_GetSpeakVolume(&outputs.volume); },
        [&] { return MEDIA_GetMicVolume(&outputs.volume); },
        [&] { return MEDIA_GetMicInputLevel(&outputs.volume); },
        [&] { return MEDIA_GetSpeakOutputLevel(&outputs.volume); },
        [&] { return MEDIA_GetAudioVolumeScale(0, &outputs.scale); },
        [&] { return MEDIA_GetAudioRoute(&outputs.byte); },
        [&] { return MEDIA_GetDeviceStatus(&outputs.byte); },
        [&] { return MEDIA_GetInputRoute(&outputs.word); },
        [&] { return MEDIA_GetOutputRoute(&outputs.word); },
        [&] { return MEDIA_GetMicDevMute(&outputs.mute); },
        [&] { return MEDIA_GetSpkDevMute(&outputs.mute); },
        [&] { return MEDIA_GetWaveoutMute(&outputs.mute); },
        [&] { return MEDIA_GetAudioMode(&outputs.word); },
        [&] { return MEDIA_GetEQParams(&outputs.eq); },
        [&] { return MEDIA_GetVideoIndex(0, &outputs.word); },
    };
    for (const auto &call : calls) {
        EXPECT_EQ(call(), MEDIA_RET_NOT_INIT);
    }
    EXPECT_EQ(memcmp(&outputs, &before, sizeof(outputs)), 0);
    EXPECT_TRUE(svcprobe::Calls().empty());
}

// Host threads post their settings at once: each thread's settings reach the audio service in
// the thread's own order, on the audio media thread.
TEST_F(ApiDeviceTest, PostedSettingsOfEachHostThreadKeepTheirOrder)
{
    constexpr uint32_t kThreads = 4;
    constexpr uint32_t kEach = 40;
    svcprobe::Reset();
    std::vector<std::thread> threads;
    for (uint32_t t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            tagMEDIA_S_VOLUME volume = {static_cast<uint8_t>(t), 50};
            for (uint32_t n = 0; n < kEach; ++n) {
                EXPECT_EQ(MEDIA_SetInputRoute(t << 16 | n), MEDIA_RET_OK);
                EXPECT_EQ(MEDIA_SetOutSoundChannel(t << 16 | n), MEDIA_RET_OK);
                EXPECT_EQ(MEDIA_SetSpeakerVolume(&volume), MEDIA_RET_OK);
                EXPECT_EQ(MEDIA_SetMosTime(n), MEDIA_RET_OK);
            }
        });
    }
    for (std::thread &t : threads) {
        t.join();
    }
    const std::vector<pid_t> audioThreads = svctest::TasksNamed(svctest::kAudioThreadName);
    ASSERT_EQ(audioThreads.size(), 1u);
    for (const char *function : {"MMASetInputRoute", "MMASetOutSoundChannel"}) {
        SCOPED_TRACE(function);
        ASSERT_TRUE(svcprobe::WaitCalls(function, kThreads * kEach));
        std::vector<uint32_t> next(kThreads, 0);
        for (const CallRecord &call : svcprobe::CallsOf(function)) {
            EXPECT_EQ(call.tid, audioThreads[0]);
            const uint32_t value = call.Arg<uint32_t>(0);
            const uint32_t t = value >> 16;
            ASSERT_LT(t, kThreads);
            EXPECT_EQ(value & 0xFFFF, next[t]++);
        }
    }
    EXPECT_EQ(svcprobe::CallsOf("MMASetSpeakerVolume").size(), kThreads * kEach);
}

}  // namespace
