// The session object: its initial state, transport options, parameter setters, copies and
// assignment, and the calls its construction and destruction make (read from the journal of
// the probe services).
#include <string.h>

#include <algorithm>
#include <type_traits>
#include <vector>

#include "session_fixture.h"

namespace {

using mediatest::kErr;
using mediatest::kWar;
using sessiontest::SessionTest;

class SessionObjectTest : public SessionTest {};

void InitOpenRecord(tagMMVOPENPARAMS *pRec)
{
    InitMMVOpenParamsRecord(pRec);
}

void InitOpenRecord(tagMMAOPENPARAMS *pRec)
{
    InitMMAOpenParamsRecord(pRec);
}

// The bytes of the open record that the parameters fill, as audio and video control make it.
template <class Params>
std::vector<uint8_t> OpenRecord(const Params &params)
{
    typename std::conditional<std::is_same<Params, CMediaVideoParams>::value, tagMMVOPENPARAMS,
                              tagMMAOPENPARAMS>::type rec;
    InitOpenRecord(&rec);
    params.Copy(&rec, &params);
    const uint8_t *p = reinterpret_cast<const uint8_t *>(&rec);
    return std::vector<uint8_t>(p, p + sizeof(rec));
}

// A video setting in which most members differ from their defaults.
CMediaVideoParams VideoTemplate(uint32_t seed)
{
    CMediaVideoParams p;
    p.m_Device.m_uiFlag = seed;
    p.m_Device.m_strCameraName = "camera " + std::to_string(seed);
    for (CMediaVideoCodec *c : {&p.m_Encoder, &p.m_Decoder}) {
        c->m_strCodecName = "H265";
        c->m_uiPayloadType = 96 + seed;
        c->m_uiFrameWidth = 1280;
        c->m_usPtNum = 2;
        c->m_ausPt[1] = static_cast<uint16_t>(100 + seed);
        c->m_uiTable1Num = 1;
        c->m_astTable1[0].auiValue[3] = seed;
    }
    p.m_Trans.m_LocalAddr.m_strIp = "10.0.0." + std::to_string(seed);
    p.m_Trans.m_RemoteAddr.m_usRtpPort = static_cast<uint16_t>(5000 + seed);
    p.m_Trans.m_uiMtu = 1200;
    p.m_LocalRender.m_strStartImage = "/tmp/start.bmp";
    p.m_uiKeepAliveInterval = seed;
    p.m_bTmmbrEnabled = 1;
    p.m_stOsdParams.auiOsdParam[0] = seed;
    p.m_uiTmmbrBandWidth = seed;
    return p;
}

TEST_F(SessionObjectTest, ANewSessionHasItsInitialState)
{
    mediatest::LogCapture log;
    CMediaSession s;
    EXPECT_EQ(s.m_ulSessionId, 0u);
    EXPECT_EQ(s.GetAudioHandle(), nullptr);
    EXPECT_EQ(s.GetVideoHandle(), nullptr);
    EXPECT_EQ(s.GetDataHandle(), nullptr);
    ASSERT_NE(s.GetAudioParamsPtr(), nullptr);
    ASSERT_NE(s.GetVideoParamsPtr(), nullptr);
    ASSERT_NE(s.GetDataParamsPtr(), nullptr);
    EXPECT_NE(s.m_pStrategy, nullptr);
    EXPECT_EQ(s.m_uiRecordType, 0u);
    const uint32_t zeros[] = {
        s.m_uiOpenedMediaMask,  s.m_uiAudioTransOption,  s.m_uiVideoTransOption,
        s.m_uiDataTransOption,  s.m_uiAudioPreviewState, s.m_uiVideoPreviewState,
        s.m_uiDataPreviewState, s.m_uiMixingAudio,       s.m_uiPreviewType,
        s.m_ulQosNum,           s.m_uiMosAbnormalCount,  s.m_uiRtpLostAbnormalCount};
    for (uint32_t z : zeros) {
        EXPECT_EQ(z, 0u);
    }
    EXPECT_TRUE(s.m_strAudioCodecName.empty());
    EXPECT_EQ(s.m_fMos, 0.0f);
    EXPECT_EQ(s.m_pfnStrategyCallBack, nullptr);
    EXPECT_TRUE(std::all_of(std::begin(s.m_uiDelayHistory), std::end(s.m_uiDelayHistory),
                            [](uint32_t v) { return v == 0; }));
    EXPECT_EQ(s.m_stEndCallQos.uiPresent, 0u);
    // The parameters are those of their constructors.
    EXPECT_EQ(OpenRecord(*s.GetAudioParamsPtr()), OpenRecord(CMediaAudioParams()));
    EXPECT_EQ(OpenRecord(*s.GetVideoParamsPtr()), OpenRecord(CMediaVideoParams()));
    EXPECT_EQ(OpenRecord(*s.GetDataParamsPtr()), OpenRecord(CMediaVideoParams()));
    const CMediaVideoParams &v = *s.GetVideoParamsPtr();
    const uint32_t videoZeros[] = {v.m_bEncoderOpen,
                                   v.m_bDecoderOpen,
                                   v.m_bSrtpSendEnabled,
                                   v.m_bSrtpRecvEnabled,
                                   v.m_bVideoSrtpCryptoEnabled,
                                   v.m_uiAddrChanged,
                                   v.m_uiTmmbrBandWidth};
    for (uint32_t z : videoZeros) {
        EXPECT_EQ(z, 0u);
    }
}

TEST_F(SessionObjectTest, TransportOptionsByDirection)
{
    struct Row {
        int dir;
        uint32_t audio, video;
    } const rows[] = {{0, 0x3, 2}, {1, 0x30000, 1}, {2, 0x30003, 3}, {7, 0, 0}};
    CMediaSession s;
    for (const Row &r : rows) {
        s.SetAudioTransOption(static_cast<_MEDIA_DIRECTION_E>(r.dir));
        s.SetVideoTransOption(static_cast<_MEDIA_DIRECTION_E>(r.dir));
        EXPECT_EQ(s.GetAudioTransOption(), r.audio) << r.dir;
        EXPECT_EQ(s.GetVideoTransOption(), r.video) << r.dir;
        EXPECT_EQ(s.m_uiDataTransOption, 0u);
    }
}

TEST_F(SessionObjectTest, SettersCopyTheTemplatesAndTheAudioStartsUnmuted)
{
    CMediaSession s;
    CMediaAudioParams audio;
    audio.m_Volume.m_usMicVolume = 33;
    audio.m_Volume.m_MuteOption.m_uiDvi = 1;
    audio.m_Volume.m_MuteOption.m_uiDvo = 1;
    audio.m_Volume.m_MuteOption.m_uiMuteParam = 5;
    audio.m_Volume.m_uiMuteOption = 0x10001;
    audio.m_Encoder.m_strCodecName = "opus";
    audio.m_Trans.m_RemoteAddr.m_strIp = "192.0.2.1";
    s.SetAudioParams(&audio);
    const CMediaAudioParams &copy = *s.GetAudioParamsPtr();
    EXPECT_NE(&copy, &audio);
    EXPECT_EQ(copy.m_Volume.m_MuteOption.m_uiDvi, 0u);
    EXPECT_EQ(copy.m_Volume.m_MuteOption.m_uiDvo, 0u);
    EXPECT_EQ(copy.m_Volume.m_uiMuteOption, 0u);
    EXPECT_EQ(copy.m_Volume.m_MuteOption.m_uiMuteParam, 5u);
    EXPECT_EQ(audio.m_Volume.m_uiMuteOption, 0x10001u) << "the template stays";
    CMediaAudioParams unmuted = audio;
    unmuted.m_Volume.m_MuteOption.m_uiDvi = 0;
    unmuted.m_Volume.m_MuteOption.m_uiDvo = 0;
    unmuted.m_Volume.m_uiMuteOption = 0;
    EXPECT_EQ(OpenRecord(copy), OpenRecord(unmuted));

    const CMediaVideoParams video = VideoTemplate(7);
    const CMediaVideoParams data = VideoTemplate(9);
    s.SetVideoParams(&video);
    s.SetDataParams(&data);
    EXPECT_EQ(OpenRecord(*s.GetVideoParamsPtr()), OpenRecord(video));
    EXPECT_EQ(OpenRecord(*s.GetDataParamsPtr()), OpenRecord(data));
    EXPECT_EQ(s.GetVideoParamsPtr()->m_uiTmmbrBandWidth, 7u);
    // Its own parameters handed back in are copied before they go.
    s.SetVideoParams(s.GetVideoParamsPtr());
    EXPECT_EQ(OpenRecord(*s.GetVideoParamsPtr()), OpenRecord(video));

    // A null argument keeps the current parameters.
    mediatest::LogCapture log;
    CMediaAudioParams *pAudio = s.GetAudioParamsPtr();
    s.SetAudioParams(nullptr);
    s.SetVideoParams(nullptr);
    s.SetDataParams(nullptr);
    EXPECT_EQ(s.GetAudioParamsPtr(), pAudio);
    EXPECT_EQ(OpenRecord(*s.GetDataParamsPtr()), OpenRecord(data));
    for (const char *name :
         {"pAudioParams is null!", "pVideoParams is null!", "pDataParams is null!"}) {
        EXPECT_TRUE(log.Once(name, kErr));
    }
}

TEST_F(SessionObjectTest, AssignmentAndCopyTakeTheParametersOnly)
{
    CMediaSession source;
    source.m_ulSessionId = 5;
    source.SetAudioHandle(&source);
    source.m_uiMixingAudio = 1;
    const CMediaVideoParams video = VideoTemplate(3);
    source.SetVideoParams(&video);
    source.GetAudioParamsPtr()->m_Encoder.m_strCodecName = "AMR";

    CMediaSession target;
    target.m_ulSessionId = 8;
    CMediaVideoParams *pOld = target.GetVideoParamsPtr();
    Strategy *pOldStrategy = target.m_pStrategy;
    const CMediaSession &sameTarget = target;  // named apart: the compiler sees no self-assignment
    target = sameTarget;
    EXPECT_EQ(target.GetVideoParamsPtr(), pOld) << "self-assignment changes nothing";
    EXPECT_EQ(target.m_pStrategy, pOldStrategy);

    target = source;
    EXPECT_EQ(target.m_ulSessionId, 8u);
    EXPECT_EQ(target.GetAudioHandle(), nullptr);
    EXPECT_EQ(target.m_uiMixingAudio, 0u);
    EXPECT_NE(target.GetVideoParamsPtr(), source.GetVideoParamsPtr());
    EXPECT_EQ(OpenRecord(*target.GetVideoParamsPtr()), OpenRecord(video));
    EXPECT_EQ(target.GetAudioParamsPtr()->m_Encoder.m_strCodecName, "AMR");

    CMediaSession copy(source);
    EXPECT_EQ(copy.m_ulSessionId, 0u);
    EXPECT_EQ(copy.GetAudioHandle(), nullptr);
    EXPECT_EQ(copy.m_uiRecordType, 0u);
    EXPECT_EQ(OpenRecord(*copy.GetVideoParamsPtr()), OpenRecord(video));
}

// Construction starts the audio and video sub-tunnels; destruction logs, hangs up the channel
// and the stream whose handles are set (their closes, on the media threads, done before it goes
// on), runs the post-close only of the pairs the session pre-opened, and ends the sub-tunnels. A
// copy starts the sub-tunnels too, so the counts stay balanced.
TEST_F(SessionObjectTest, ConstructionAndDestructionCallsInOrder)
{
    StartBoth();
    svcprobe::Reset();
    mediatest::LogCapture log;
    auto *pSession = new CMediaSession;
    auto names = [] {
        std::vector<std::string> out;
        for (const svcprobe::CallRecord &c : svcprobe::Calls()) {
            out.push_back(c.name);
        }
        return out;
    };
    EXPECT_EQ(names(), (std::vector<std::string>{"MMAPxtInitSubTunnel", "MMVPxtInitSubTunnel"}));
    for (const svcprobe::CallRecord &c : svcprobe::Calls()) {
        EXPECT_EQ(c.tid, msgtest::ThreadId()) << c.name;
    }

    svcprobe::Reset();
    pSession->SetAudioHandle(reinterpret_cast<void *>(uintptr_t{0x10}));
    pSession->SetVideoHandle(reinterpret_cast<void *>(uintptr_t{0x20}));
    pSession->SetDataHandle(reinterpret_cast<void *>(uintptr_t{0x30}));
    delete pSession;
    EXPECT_TRUE(log.Once("CMediaSession will destroy!", kWar));
    EXPECT_EQ(names(), (std::vector<std::string>{
                           "MMAClose", "MMACloseChannel", "MMAPxtBindSubTunnel", "MMVCloseStream",
                           "MMVCloseChannel", "MMVPxtBindSubTunnel", "MMVPxtBindSubTunnel",
                           "MMAPxtUninitSubTunnel", "MMVPxtUninitSubTunnel"}));

    pSession = new CMediaSession;
    pSession->GetAudioParamsPtr()->m_Trans.m_LocalAddr.m_usPortRangeStart = 20000;
    pSession->GetVideoParamsPtr()->m_Trans.m_LocalAddr.m_usPortRangeStart = 22000;
    for (uint32_t medium : {MEDIA_CHANNEL_AUDIO, MEDIA_CHANNEL_VIDEO}) {
        _MEDIA_NET_ADDR_S addr = {2, {"127.0.0.1"}, 0, 0, 0};
        ASSERT_EQ(pSession->GetLocalAddr(medium, &addr), 0);
    }
    svcprobe::Reset();
    delete pSession;
    EXPECT_EQ(names(), (std::vector<std::string>{"MMAPostClose", "MMAPxtUninitSubTunnel",
                                                 "MMVPostClose", "MMVPxtUninitSubTunnel"}));

    svcprobe::Reset();
    {
        CMediaSession original;
        CMediaSession copy(original);
    }
    EXPECT_EQ(svcprobe::CallsOf("MMAPxtInitSubTunnel").size(), 2u);
    EXPECT_EQ(svcprobe::CallsOf("MMAPxtUninitSubTunnel").size(), 2u);
    EXPECT_EQ(svcprobe::CallsOf("MMVPxtInitSubTunnel").size(), 2u);
    EXPECT_EQ(svcprobe::CallsOf("MMVPxtUninitSubTunnel").size(), 2u);
}

// A host that started without video has no video service: a session's start and end and the
// stop leave it out, and log no error line (before, each wrote "function: [MMV...] not
// found").
TEST_F(SessionObjectTest, AnAudioOnlyStartLeavesTheVideoServiceOut)
{
    ASSERT_EQ(Start(svctest::MakeInit(1, 0)), 0u);
    svcprobe::Reset();
    mediatest::LogCapture log;
    delete new CMediaSession;
    EXPECT_EQ(Stop(), 0u);
    EXPECT_EQ(svcprobe::CallsOf("MMAPxtInitSubTunnel").size(), 1u);
    EXPECT_EQ(svcprobe::CallsOf("MMAPxtUninitSubTunnel").size(), 1u);
    EXPECT_EQ(svcprobe::CallsOf("MMAExit").size(), 1u);
    for (const mediatest::LogLine &line : log.Get()) {
        EXPECT_NE(line.level, kErr) << line.text;
    }
}

}  // namespace
