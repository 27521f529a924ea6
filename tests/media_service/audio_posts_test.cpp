// Audio control's posted operations against the probe services: what each posts, the function
// it reaches on the audio thread with which arguments and record bytes, and what is refused
// before posting; the operations that run on the caller's thread.
#include <functional>
#include <map>
#include <thread>

#include "MediaAudioParams.h"
#include "audio_ctl_fixture.h"

namespace {

using audioctl::A;
using audioctl::Arg;
using audioctl::AudioCtlTest;
using audioctl::Bytes;
using audioctl::kAny;
using audioctl::kHandle;
using audioctl::Pattern;
using audioctl::Posted;
using audioctl::PostLog;
using ctltest::Cat;
using mediatest::kErr;
using svcprobe::CallRecord;

// Two host channel records with distinct values in every field a decoder entry takes.
tagMEDIA_CHAN_PARAMS HostChannel(uint32_t k)
{
    tagMEDIA_CHAN_PARAMS c = Pattern<tagMEDIA_CHAN_PARAMS>(static_cast<uint8_t>(k));
    c.bandwidth = 100 + k;
    tagMEDIA_AUDIO_CHAN_PARAMS &a = c.stAudio;
    a.enProtocolType = 1 + k;
    a.ulPayloadType = 96 + k;
    a.ulPacketTime = 20 + k;
    a.ulSampleRate = 16 + k;
    a.uiCodecParam = 5 + k;
    memcpy(a.acCodecName, k == 0 ? "AMR-WB-LONG!" : "opus\0xxxxxxx", 12);  // the first unended
    a.bUse2833 = 1;
    a.ui2833PTValue = 101 + k;
    a.bIsPositiveSeq = k;
    a.enBrMode = 3 + k;
    a.bFormatType = static_cast<uint8_t>(0xF0 + k);
    a.bMuxConfigPresent = static_cast<uint8_t>(0xE0 + k);
    a.ulConfig2 = 0x1000 + k;
    a.ulStreamMuxConfig = 0x2000 + k;
    return c;
}

// The decoder entry of a host channel record, field by field as the service reads it.
tagMMADECCAP DecoderEntry(const tagMEDIA_CHAN_PARAMS &c)
{
    tagMMADECCAP e;
    memset(&e, 0, sizeof(e));
    const tagMEDIA_AUDIO_CHAN_PARAMS &a = c.stAudio;
    e.uiProtocolType = a.enProtocolType;
    memcpy(e.acCodecName, a.acCodecName, strnlen(a.acCodecName, 12));
    e.uiPayloadType = a.ulPayloadType;
    e.uiSampleRate = a.ulSampleRate;
    e.uiBandWidth = c.bandwidth;
    e.uiPacketTime = a.ulPacketTime;
    e.bUse2833 = a.bUse2833;
    e.bIsPositiveSeq = a.bIsPositiveSeq;
    e.ui2833Pt = a.ui2833PTValue;
    e.enBrMode = a.enBrMode;
    e.uiCodecParam = a.uiCodecParam;
    e.bFormatType = a.bFormatType;
    e.bMuxConfigPresent = a.bMuxConfigPresent;
    memcpy(e.aucConfig2, a.aucConfig2, 128);
    e.ulConfig2 = a.ulConfig2;
    memcpy(e.aucStreamMuxConfig, a.aucStreamMuxConfig, 128);
    e.ulStreamMuxConfig = a.ulStreamMuxConfig;
    return e;
}

// The settings the table posts, and the records they must become.
struct Inputs {
    Inputs()
    {
        params.m_Encoder.m_strCodecName = "G722";
        params.m_Encoder.m_uiPt = 9;
        params.m_Trans.m_RemoteAddr.m_strIp = "192.0.2.5";
        params.m_Trans.m_RemoteAddr.m_usRtpPort = 7000;
        params.m_uiCallId = 42;
        InitMMAOpenParamsRecord(&openRec);
        params.Copy(&openRec, &params);

        device.m_uiDeviceMask = 0x1003;
        device.m_uiInDeviceId = 3;
        device.m_strPlayFile = "/tmp/in.wav";
        device.m_uiOutDeviceId = 4;
        device.m_strRecordFile = "/tmp/rec.wav";
        device.m_uiOption = 0x44;
        InitMMADeviceRecord(&deviceRec);
        device.Copy(&deviceRec, &device);

        volume.m_uiVolumeMask = 0x3003;
        volume.m_usMicVolume = 61;
        volume.m_usSpkVolume = 62;
        volume.m_usInGain = 13;
        volume.m_usOutGain = 14;
        volume.m_uiMuteOption = 0x10000;
        InitMMAVolumeRecord(&volumeRec);
        volume.Copy(&volumeRec, &volume);

        addr.m_uiAddrType = 2;
        addr.m_strIpAddr = "192.0.2.77";
        addr.m_usRtpPort = 6000;
        addr.m_usRtcpPort = 6001;
        memset(&trans, 0, sizeof(trans));
        strcpy(trans.acRemoteIp, "192.0.2.77");
        trans.usRemotePort = 6000;
        trans.usRemoteRtcpPort = 6001;

        channels[0] = HostChannel(0);
        channels[1] = HostChannel(1);
        entries[0] = DecoderEntry(channels[0]);
        entries[1] = DecoderEntry(channels[1]);
    }
    CMediaAudioParams params;
    tagMMAOPENPARAMS openRec;
    tagMEDIA_S_UP_AUDIO_STREAM_INFO info = {2, 0xCAFEBABE};
    tagMMASRTPPARAMS srtp = Pattern<tagMMASRTPPARAMS>(1);
    tagMMARECORDPARAMS record = Pattern<tagMMARECORDPARAMS>(2);
    CMediaAudioDevice device;
    tagMMADEVICE deviceRec;
    CMediaAudioVolume volume;
    tagMMAVOLUME volumeRec;
    CIpAddr addr;
    tagMMATRANS trans;
    tagMEDIA_CHAN_PARAMS channels[2];
    tagMMADECCAP entries[2];
    uint8_t secs[16] = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 11, 12, 13, 14, 15, 16};
};

struct PostCase {
    const char *method;
    std::function<int(const CAudio &, Inputs &)> post;
    MEDIA_PFN_POSTED handler;
    uint32_t p2, p3;
    std::optional<std::vector<uint8_t>> block;  // nullopt: no block
    const char *function;                       // reached on the audio thread
    std::vector<Arg> args;
    std::map<size_t, std::vector<uint8_t>> records;  // what pointer arguments point to
};

std::vector<uint8_t> H(const void *handle = kHandle)
{
    return Bytes(handle);
}

// Every posting operation, and the handlers that nothing posts (posted here directly).
std::vector<PostCase> Cases(Inputs &in)
{
    using C = const CAudio &;
    using I = Inputs &;
    auto direct = [](MEDIA_PFN_POSTED handler, uint32_t p2, std::vector<uint8_t> block) {
        return [handler, p2, block](C, I) {
            return CAudio::AudioAsynMsgCall(handler, p2, 0, block.empty() ? nullptr : block.data(),
                                            static_cast<uint32_t>(block.size())) == 0
                       ? 0
                       : -1;
        };
    };
    const std::vector<uint8_t> secsBlock = Cat(H(), std::vector<uint8_t>(in.secs, in.secs + 16));
    const std::vector<uint8_t> text = {'1', '0', '.', '1', '.', '2', '.', '9', '9', 0};
    tagMMASTREAMINFO info = {2, 0xCAFEBABE};
    return {
        {"Open",
         [](C a, I i) {
             void *h = kHandle;
             return a.Open(&h, &i.params, 0x30003);
         },
         &CAudio::audOpenChan,
         0x30003,
         0,
         Cat(H(), Bytes(in.openRec)),
         "MMAOpen",
         {A(kHandle), kAny, A(0x30003ul)},
         {{1, Bytes(in.openRec)}}},
        {"Start",
         [](C a, I) { return a.Start(kHandle, 3, nullptr); },
         &CAudio::audStartChan,
         3,
         0,
         H(),
         "MMAStart",
         {A(kHandle), A(3ul), A(static_cast<tagMMASTREAMINFO *>(nullptr))},
         {}},
        {"Start with information",
         [](C a, I i) { return a.Start(kHandle, 0x30000, &i.info); },
         &CAudio::audStartChan,
         0x30000,
         1,
         Cat(H(), Bytes(info)),
         "MMAStart",
         {A(kHandle), A(0x30000ul), kAny},
         {{2, Bytes(info)}}},
        {"Stop",
         [](C a, I) { return a.Stop(kHandle, 3); },
         &CAudio::audStopChan,
         3,
         0,
         H(),
         "MMAStop",
         {A(kHandle), A(3ul)},
         {}},
        {"PauseRecord",
         [](C a, I) { return a.PauseRecord(kHandle, 7); },
         &CAudio::audPauseRec,
         7,
         0,
         H(),
         "MMARecordPause",
         {A(kHandle), A(7u)},
         {}},
        {"ReDial mode 1",
         [](C a, I) { return a.ReDial(kHandle, '5', 1); },
         &CAudio::audStartDTMF,
         '5',
         1,
         H(),
         "MMATriggerDTMF",
         {A(kHandle), A(53u), A(1u)},
         {}},
        {"ReDial mode 2",
         [](C a, I) { return a.ReDial(kHandle, 5, 2); },
         &CAudio::audStartDTMF,
         5,
         0,
         H(),
         "MMATriggerDTMF",
         {A(kHandle), A(5u), A(0u)},
         {}},
        {"SetAudioDownANR",
         [](C a, I) { return a.SetAudioDownANR(kHandle, 1); },
         &CAudio::audSetAudioDownANR,
         1,
         0,
         H(),
         "MMASetDownAudioANR",
         {A(kHandle), A(1u)},
         {}},
        {"ShareBGM",
         [](C a, I) { return a.ShareBGM(kHandle, 1); },
         &CAudio::audShareBGM,
         1,
         0,
         H(),
         "MMAShareBGM",
         {},
         {}},
        {"SetMixingAudio",
         [](C a, I) { return a.SetMixingAudio(kHandle, 3); },
         &CAudio::audSetMixing,
         3,
         0,
         H(),
         "MMASetMixing",
         {A(kHandle), A(3u)},
         {}},
        {"SetConfDownMute",
         [](C a, I) { return a.SetConfDownMute(kHandle, 1); },
         &CAudio::audSetConfMute,
         1,
         0,
         H(),
         "MMASetConfMute",
         {A(kHandle), A(1u)},
         {}},
        {"MutePacket",
         [](C a, I) { return a.MutePacket(kHandle, 1); },
         &CAudio::audMutePacket,
         1,
         0,
         H(),
         "MMAMutePacket",
         {A(kHandle), A(1u)},
         {}},
        {"SetSrtpSend",
         [](C a, I i) { return a.SetSrtpSend(kHandle, &i.srtp); },
         &CAudio::audEnableSRTPSend,
         0,
         0,
         Cat(H(), Bytes(in.srtp)),
         "MMAEnableSrtpInfo",
         {A(kHandle), kAny, A(1u)},
         {{1, Bytes(in.srtp)}}},
        {"SetSrtpRecv",
         [](C a, I i) { return a.SetSrtpRecv(kHandle, &i.srtp); },
         &CAudio::audEnableSRTPRecv,
         0,
         0,
         Cat(H(), Bytes(in.srtp)),
         "MMAEnableSrtpInfo",
         {A(kHandle), kAny, A(0u)},
         {{1, Bytes(in.srtp)}}},
        {"SetRtpSend",
         [](C a, I) { return a.SetRtpSend(kHandle); },
         &CAudio::audDisableSRTPSend,
         0,
         0,
         H(),
         "MMADisableSrtpSend",
         {A(kHandle)},
         {}},
        {"SetRtpRecv",
         [](C a, I) { return a.SetRtpRecv(kHandle); },
         &CAudio::audDisableSRTPRecv,
         0,
         0,
         H(),
         "MMADisableSrtpRecv",
         {A(kHandle)},
         {}},
        {"StartRecord",
         [](C a, I i) { return a.StartRecord(kHandle, &i.record); },
         &CAudio::audStartRec,
         0,
         0,
         Cat(H(), Bytes(in.record)),
         "MMARecordStart",
         {A(kHandle), kAny},
         {{1, Bytes(in.record)}}},
        {"StopRecord",
         [](C a, I) { return a.StopRecord(kHandle); },
         &CAudio::audStopRec,
         0,
         0,
         H(),
         "MMARecordStop",
         {A(kHandle)},
         {}},
        {"ModifyDevice",
         [](C a, I i) { return a.ModifyDevice(kHandle, &i.device); },
         &CAudio::audModifyDevice,
         0,
         0,
         Cat(H(), Bytes(in.deviceRec)),
         "MMAModifyDevice",
         {A(kHandle), kAny},
         {{1, Bytes(in.deviceRec)}}},
        {"ModifyDevice without a handle",
         [](C a, I i) { return a.ModifyDevice(nullptr, &i.device); },
         &CAudio::audModifyGlobalDevice,
         0,
         0,
         Cat(H(nullptr), Bytes(in.deviceRec)),
         "MMAModifyDevice",
         {A(static_cast<void *>(nullptr)), kAny},
         {{1, Bytes(in.deviceRec)}}},
        {"ModifyVolume",
         [](C a, I i) { return a.ModifyVolume(kHandle, &i.volume); },
         &CAudio::audModifyVolume,
         0,
         0,
         Cat(H(), Bytes(in.volumeRec)),
         "MMAModifyVolume",
         {A(kHandle), kAny},
         {{1, Bytes(in.volumeRec)}}},
        {"SetInputRoute",
         [](C a, I) { return a.SetInputRoute(4); },
         &CAudio::audSetInputRoute,
         4,
         0,
         std::nullopt,
         "MMASetInputRoute",
         {A(4u)},
         {}},
        {"SetOutputRoute",
         [](C a, I) { return a.SetOutputRoute(5); },
         &CAudio::audSetOutputRoute,
         5,
         0,
         std::nullopt,
         "MMASetOutputRoute",
         {A(5u)},
         {}},
        {"SetChannelUpMix",
         [](C a, I) { return a.SetChannelUpMix(kHandle, 2); },
         &CAudio::audSetChnUpMix,
         2,
         0,
         H(),
         "MMASetChannelUpMix",
         {A(kHandle), A(2u)},
         {}},
        {"SetChannelDownMix",
         [](C a, I) { return a.SetChannelDownMix(kHandle, 3); },
         &CAudio::audSetChnDownMix,
         3,
         0,
         H(),
         "MMASetChannelDownMix",
         {A(kHandle), A(3u)},
         {}},
        {"SetOutSoundChannel",
         [](C a, I) { return a.SetOutSoundChannel(6); },
         &CAudio::audSetOutSoundChannel,
         6,
         0,
         std::nullopt,
         "MMASetOutSoundChannel",
         {A(6u)},
         {}},
        {"SetRemoteIpAddr",
         [](C a, I i) { return a.SetRemoteIpAddr(kHandle, i.addr); },
         &CAudio::audSetRemoteIPAddr,
         0,
         0,
         Cat(H(), Bytes(in.trans)),
         "MMASetRemoteAddr",
         {A(kHandle), kAny},
         {{1, Bytes(in.trans)}}},
        {"SetAllDecParams",
         [](C a, I i) { return a.SetAllDecParams(kHandle, 2, i.channels); },
         &CAudio::audSetAllDecParams,
         2,
         0,
         Cat(H(), Bytes(in.entries)),
         "MMASetAllDecParams",
         {A(kHandle), A(2u), kAny},
         {{2, Bytes(in.entries)}}},
        {"SetLocalAudioLoop",
         [](C a, I) { return a.SetLocalAudioLoop(kHandle, 1); },
         &CAudio::audSetLocalLoop,
         1,
         0,
         H(),
         "MMASetLocalAudioLoop",
         {A(kHandle)},
         {}},
        {"SetRemoteAudioLoop",
         [](C a, I) { return a.SetRemoteAudioLoop(kHandle, 1); },
         &CAudio::audSetRemoteLoop,
         1,
         0,
         H(),
         "MMASetRmtAudioLoop",
         {A(kHandle), A(1u)},
         {}},
        {"SetFec",
         [](C a, I) { return a.SetFec(kHandle, 2); },
         &CAudio::audSetFec,
         2,
         0,
         H(),
         "MMASetAudioFec",
         {A(kHandle), A(int32_t{2})},
         {}},
        {"UpdateLogParams",
         [](C a, I) { return a.UpdateLogParams(2, 1024); },
         &CAudio::audUpdateLogParams,
         2,
         1024,
         std::nullopt,
         "MMAUpdateLogParams",
         {A(2u), A(1024u)},
         {}},
        {"UpdateZevLogParams",
         [](C a, I) { return a.UpdateZevLogParams(3, 2048); },
         &CAudio::audUpdateZevLogParams,
         3,
         2048,
         std::nullopt,
         "MMAUpdateZevLogParams",
         {A(3u), A(2048u)},
         {}},
        {"ResetOutputDevice",
         [](C a, I) { return a.ResetOutputDevice(kHandle); },
         &CAudio::audResetOutputDevice,
         0,
         0,
         H(),
         "MMAResetOutputDevice",
         {A(kHandle)},
         {}},
        {"UpdateLocalAddr",
         [](C a, I) { return a.UpdateLocalAddr("10.1.2.99", 9); },
         &CAudio::audUpdateLocalAddr,
         9,
         0,
         text,
         "MMAUpdateLocalAddr",
         {kAny},
         {{0, text}}},
        {"audSendSECS",
         direct(&CAudio::audSendSECS, 0, secsBlock),
         &CAudio::audSendSECS,
         0,
         0,
         secsBlock,
         "MMAEnableSecsInfo",
         {A(kHandle), A(uint8_t{0}), kAny, A(1u)},
         {{2, std::vector<uint8_t>(in.secs, in.secs + 16)}}},
        {"audRecvSECS",
         direct(&CAudio::audRecvSECS, 0x1FE, secsBlock),
         &CAudio::audRecvSECS,
         0x1FE,
         0,
         secsBlock,
         "MMAEnableSecsInfo",
         {A(kHandle), A(uint8_t{0xFE}), kAny, A(0u)},
         {{2, std::vector<uint8_t>(in.secs, in.secs + 16)}}},
        {"audStartPlayPCM",
         direct(&CAudio::audStartPlayPCM, 3, {}),
         &CAudio::audStartPlayPCM,
         3,
         0,
         std::nullopt,
         "MMAStartDevicetoPlayPCM",
         {},
         {}},
        {"audStopPlayPCM",
         direct(&CAudio::audStopPlayPCM, 77, {}),
         &CAudio::audStopPlayPCM,
         77,
         0,
         std::nullopt,
         "MMAPlayFile",
         {kAny, A(static_cast<tagMMAPLAYFILE *>(nullptr))},
         {{0, Bytes(77u)}}},
    };
}

class AudioPostsTest : public AudioCtlTest {};

TEST_F(AudioPostsTest, EachOperationReachesItsFunctionOnTheAudioThread)
{
    Inputs in;
    for (const PostCase &c : Cases(in)) {
        SCOPED_TRACE(c.method);
        svcprobe::Reset();
        PostLog::Get().Clear();
        for (const auto &r : c.records) {
            svcprobe::CopyRecord(c.function, r.first, r.second.size());
        }
        ASSERT_EQ(c.post(*Audio(), in), 0);
        ASSERT_TRUE(svcprobe::WaitCalls(c.function, 1));

        std::vector<Posted> posts = PostLog::Get().Posts();
        ASSERT_EQ(posts.size(), 1u);
        ctltest::ExpectPosted(c, posts[0], MEDIA_MSG_ASYN_AUDIO, MEDIA_MSG_SUBID_AUDIO);
        std::vector<CallRecord> calls = svcprobe::CallsOf(c.function);
        ASSERT_EQ(calls.size(), 1u);
        ctltest::ExpectReached(c, calls[0], audioTid_);
    }
}

// Without the hook nothing is posted, and every operation says so.
TEST_F(AudioPostsTest, AnOperationThatCannotPostFails)
{
    CAudio::SetAudioITMSGCallback(nullptr);
    svcprobe::Reset();
    Inputs in;
    mediatest::LogCapture log;
    size_t n = 0;
    for (const PostCase &c : Cases(in)) {
        EXPECT_EQ(c.post(*Audio(), in), -1) << c.method;
        ++n;
    }
    EXPECT_EQ(log.With("g_pfnAudioSendMsgToSelfCallBack is NULL").size(), n);
    EXPECT_TRUE(PostLog::Get().Posts().empty());
    EXPECT_TRUE(svcprobe::Calls().empty());
}

// Four threads post 100 settings each, numbered: every one runs, each thread's in its order.
TEST_F(AudioPostsTest, PostsOfFourThreadsArriveCompleteAndInOrder)
{
    constexpr uint32_t kPosts = 100;
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (uintptr_t t = 1; t <= 4; ++t) {
        threads.emplace_back([t, &failures] {
            for (uint32_t i = 0; i < kPosts; ++i) {
                failures += Audio()->SetFec(reinterpret_cast<void *>(t), i) != 0 ? 1 : 0;
            }
        });
    }
    for (std::thread &t : threads) {
        t.join();
    }
    EXPECT_EQ(failures.load(), 0);
    ASSERT_TRUE(svcprobe::WaitCalls("MMASetAudioFec", 4 * kPosts));
    std::map<void *, std::vector<int32_t>> seen;
    for (const CallRecord &c : svcprobe::CallsOf("MMASetAudioFec")) {
        seen[c.Arg<void *>(0)].push_back(c.Arg<int32_t>(1));
    }
    ASSERT_EQ(seen.size(), 4u);
    for (const auto &s : seen) {
        std::vector<int32_t> want(kPosts);
        for (uint32_t i = 0; i < kPosts; ++i) {
            want[i] = static_cast<int32_t>(i);
        }
        EXPECT_EQ(s.second, want) << s.first;
    }
}

// One message holds 29 decoder entries behind the handler and the handle; a larger count is
// refused before anything is sized from it.
TEST_F(AudioPostsTest, TheDecoderListHoldsAtMost29Entries)
{
    EXPECT_EQ(CAudio::kMaxDecParams, 29u);
    std::vector<tagMEDIA_CHAN_PARAMS> hosts(30);
    for (uint32_t k = 0; k < 30; ++k) {
        hosts[k] = HostChannel(k);
    }
    mediatest::LogCapture log;
    svcprobe::CopyRecord("MMASetAllDecParams", 2, 29 * sizeof(tagMMADECCAP));
    EXPECT_EQ(Audio()->SetAllDecParams(kHandle, 29, hosts.data()), 0);
    ASSERT_TRUE(svcprobe::WaitCalls("MMASetAllDecParams", 1));
    CallRecord call = svcprobe::CallsOf("MMASetAllDecParams").at(0);
    EXPECT_EQ(call.Arg<uint32_t>(1), 29u);
    tagMMADECCAP last;
    memcpy(&last, call.copies.at(2).data() + 28 * sizeof(tagMMADECCAP), sizeof(last));
    EXPECT_EQ(Bytes(last), Bytes(DecoderEntry(hosts[28])));

    PostLog::Get().Clear();
    // 4 + 12485371 * 344 wraps to 332 in 32 bits.
    for (uint32_t count : {30u, 12485371u, 0xFFFFFFFFu}) {
        EXPECT_EQ(Audio()->SetAllDecParams(kHandle, count, hosts.data()), -1) << count;
    }
    EXPECT_EQ(Audio()->SetAllDecParams(kHandle, 1, nullptr), -1);
    EXPECT_TRUE(log.Once("decoder count 30 above 29", kErr));
    EXPECT_TRUE(log.Once("pstChanParam PTR is Null.", kErr));
    EXPECT_TRUE(PostLog::Get().Posts().empty());
}

// Address texts the service would get cut or emptied, lengths beyond the text and a missing
// text are refused before posting.
TEST_F(AudioPostsTest, AddressTextsThatWouldNotArriveWholeAreRefused)
{
    const std::string k39(39, '7');
    const std::string k40(40, '7');
    struct Row {
        const char *text;
        int length;
        bool posted;
    } const rows[] = {
        {"10.0.0.1", 8, true},   {k39.c_str(), 39, true},  {"10.0.0.1", 4, true},
        {"", 0, true},           {k40.c_str(), 40, false}, {"10.0.0.1", 9, false},
        {"10.0.0.1", -1, false}, {nullptr, 0, false},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(std::to_string(r.length) + (r.text == nullptr ? " null" : ""));
        PostLog::Get().Clear();
        EXPECT_EQ(Audio()->UpdateLocalAddr(r.text, r.length), r.posted ? 0 : -1);
        std::vector<Posted> posts = PostLog::Get().Posts();
        ASSERT_EQ(posts.size(), r.posted ? 1u : 0u);
        if (r.posted) {
            std::vector<uint8_t> want(r.text, r.text + r.length);
            want.push_back(0);
            EXPECT_EQ(posts[0].block, want);
        }
    }
    CIpAddr addr;
    for (const std::string &text : {k39, k40}) {
        PostLog::Get().Clear();
        addr.m_strIpAddr = text;
        EXPECT_EQ(Audio()->SetRemoteIpAddr(kHandle, addr), text.size() < 40 ? 0 : -1);
        EXPECT_EQ(PostLog::Get().Posts().size(), text.size() < 40 ? 1u : 0u);
    }
    // What was posted reaches the service whole.
    ASSERT_TRUE(svcprobe::WaitCalls("MMASetRemoteAddr", 1));
    ASSERT_TRUE(svcprobe::WaitCalls("MMAUpdateLocalAddr", 4));
}

// The device-wide mute, the extended record, the jitter buffer and the two counters run on the
// caller's thread and return the service's result.
TEST_F(AudioPostsTest, CallerThreadOperationsReturnTheServicesResult)
{
    CMediaAudioVolume mute;
    mute.m_MuteOption.m_uiDvi = 1;
    mute.m_MuteOption.m_uiDvo = 0;
    mute.m_MuteOption.m_uiMuteParam = 7;
    _RECORD_PARAMS_EX rex = Pattern<_RECORD_PARAMS_EX>(3);
    rex.uiAction = 2;
    const tagMEDIA_S_JITBUF_PARAMS jit = {200, 40, 100};  // maximum, minimum, peak
    unsigned long received = 0;
    struct Row {
        const char *function;
        int64_t result;
        std::function<int()> call;
        int expected;
        std::vector<Arg> args;
        std::map<size_t, std::vector<uint8_t>> records;
        const char *line;
    } const rows[] = {
        {"MMASetGlobalMute",
         0,
         [&] { return Audio()->ModifyVolume(nullptr, &mute); },
         0,
         {A(1u), A(0u), A(7u)},
         {},
         nullptr},
        {"MMASetGlobalMute",
         1,
         [&] { return Audio()->ModifyVolume(nullptr, &mute); },
         -1,
         {A(1u), A(0u), A(7u)},
         {},
         "MMASetGlobalMute faild mmaResult=1"},
        {"MMARecordEx",
         3,
         [&] { return Audio()->RecordEx(&rex); },
         3,
         {kAny},
         {{0, Bytes(rex)}},
         "MMAExecFunc failed, operation: 2"},
        {"MMASetJitBufParams",
         2,
         [&] { return Audio()->SetJitBuf_Params(&jit); },
         2,
         {kAny},
         {{0, Bytes(jit)}},
         nullptr},
        {"MMAGetAudioPktRedNumInPxt",
         4,
         [&] { return Audio()->GetAudioPktRedNumInPxt(kHandle); },
         4,
         {A(kHandle)},
         {},
         nullptr},
        {"MMAGetRecvRtpNum",
         0,
         [&] { return Audio()->GetRecvRtpNum(kHandle, &received); },
         0,
         {A(kHandle), A(&received)},
         {},
         nullptr},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.function);
        svcprobe::Reset();
        svcprobe::SetResult(r.function, r.result);
        svcprobe::SetOutput("MMAGetRecvRtpNum", 1, 0, Bytes(1234ul));
        for (const auto &rec : r.records) {
            svcprobe::CopyRecord(r.function, rec.first, rec.second.size());
        }
        mediatest::LogCapture log;
        EXPECT_EQ(r.call(), r.expected);
        std::vector<CallRecord> calls = svcprobe::CallsOf(r.function);
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].tid, msgtest::ThreadId());
        for (size_t i = 0; i < r.args.size(); ++i) {
            if (r.args[i].has_value()) {
                EXPECT_EQ(calls[0].args.at(i), *r.args[i]) << "argument " << i;
            }
        }
        for (const auto &rec : r.records) {
            EXPECT_EQ(calls[0].copies.at(rec.first), rec.second);
        }
        if (r.line != nullptr) {
            EXPECT_TRUE(log.Once(r.line, kErr));
        }
    }
    EXPECT_EQ(received, 1234ul);
    EXPECT_TRUE(PostLog::Get().Posts().empty());
}

// The device-wide mute logs its start line after the call, also after a failure.
TEST_F(AudioPostsTest, GlobalMuteLogsItsStartLineAfterTheCall)
{
    svcprobe::SetResult("MMASetGlobalMute", 1);
    CMediaAudioVolume mute;
    mediatest::LogCapture log;
    EXPECT_EQ(Audio()->ModifyVolume(nullptr, &mute), -1);
    std::vector<mediatest::LogLine> lines = log.Get();
    auto at = [&lines](const char *part) {
        for (size_t i = 0; i < lines.size(); ++i) {
            if (lines[i].text.find(part) != std::string::npos) {
                return static_cast<long>(i);
            }
        }
        return -1L;
    };
    EXPECT_GE(at("MMASetGlobalMute faild"), 0) << log.Dump();
    EXPECT_GT(at("MMASetGlobalMute start "), at("MMASetGlobalMute faild"));
}

}  // namespace
