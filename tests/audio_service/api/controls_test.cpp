// Volume, mute, devices, routing, codec capabilities, the channel update and the channel
// settings, through the service's exports and what the engine stand-in stored.

#include "channel_fixture.h"
#include "nuv_test_files.h"

namespace audiotest {
namespace {

class ControlsTest : public ChannelTest {
protected:
    // An open channel (both sides, G.722), started when `start` is set.
    void Open(bool start = false, const std::string &mic = "", const std::string &spk = "")
    {
        ASSERT_NO_FATAL_FAILURE(Start(mic, spk));
        tagMMAOPENPARAMS p = Params();
        ASSERT_EQ(MMAOpen(hMma_, &p, kBoth), 0u);
        if (start) {
            tagMMASTREAMINFO info = {1, kSsrc};
            ASSERT_EQ(MMAStart(hMma_, kBoth, &info), 0u);
        }
    }
    ZEV_SIM_ENGINE_STATE Engine()
    {
        ZEV_SIM_ENGINE_STATE s;
        memset(&s, 0, sizeof(s));
        EXPECT_EQ(ZevAudioSim_GetEngineState(&s), 0);
        return s;
    }
};

// ---- Volume and mute --------------------------------------------------------------------

// One volume change after the previous ones and what the engine then holds.
struct VolumeStep {
    const char *what;
    unsigned long mask;
    uint32_t micVolume, spkVolume, micGain, spkGain;
    unsigned long option;
    // Expected: the clamped record fields and the engine's channel state.
    uint32_t wantMicVolume, wantSpkVolume, wantMicGain, wantSpkGain;
    float wantInScale, wantOutScale;
    int32_t wantMuted;
};

TEST_F(ControlsTest, VolumeRecordsClampAndDriveTheChannelScalesAndMute)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    ZEV_SIM_CHANNEL_STATE s0 = State();
    const float in0 = s0.fInputScale;
    const VolumeStep steps[] = {
        {"mic volume 150: written back, no engine call", 0x1, 150, 0, 0, 0, 0, 100, 0, 0, 0, in0,
         s0.fOutputScale, 0},
        {"mic gain 30: input scale 3", 0x2, 0, 0, 30, 0, 0, 0, 0, 30, 0, 3.0f, s0.fOutputScale, 0},
        {"mic gain 250: clamped to 10", 0x2, 0, 0, 250, 0, 0, 0, 0, 100, 0, 10.0f, s0.fOutputScale,
         0},
        {"speaker gain 30 with the speaker muted: stored, 0 applied", 0x2000, 0, 0, 0, 30, 0x10000,
         0, 0, 0, 30, 10.0f, 0.0f, 0},
        {"option 0x10001: microphone and speaker muted", 0x80000000ul, 0, 0, 0, 0, 0x10001, 0, 0, 0,
         0, 10.0f, 0.0f, 1},
        {"option 0: the stored out gain comes back", 0x80000000ul, 0, 0, 0, 0, 0, 0, 0, 0, 0, 10.0f,
         3.0f, 0},
        {"speaker gain 20", 0x2000, 0, 0, 0, 20, 0, 0, 0, 0, 20, 10.0f, 2.0f, 0},
        {"speaker muted: gain 2 saved", 0x80000000ul, 0, 0, 0, 0, 0x10000, 0, 0, 0, 0, 10.0f, 0.0f,
         0},
        {"speaker gain 0 while muted", 0x2000, 0, 0, 0, 0, 0x10000, 0, 0, 0, 0, 10.0f, 0.0f, 0},
        {"unmuted with out gain 0: the saved gain 2", 0x80000000ul, 0, 0, 0, 0, 0, 0, 0, 0, 0,
         10.0f, 2.0f, 0},
    };
    for (const VolumeStep &c : steps) {
        SCOPED_TRACE(c.what);
        tagMMAVOLUME v = {c.mask, c.micVolume, c.spkVolume, c.micGain, c.spkGain, c.option};
        ASSERT_EQ(MMAModifyVolume(hMma_, &v), 0u);
        EXPECT_EQ(v.uiMicVolume, c.wantMicVolume);
        EXPECT_EQ(v.uiSpkVolume, c.wantSpkVolume);
        EXPECT_EQ(v.uiMicGain, c.wantMicGain);
        EXPECT_EQ(v.uiSpkGain, c.wantSpkGain);
        ZEV_SIM_CHANNEL_STATE s = State();
        EXPECT_FLOAT_EQ(s.fInputScale, c.wantInScale);
        EXPECT_FLOAT_EQ(s.fOutputScale, c.wantOutScale);
        EXPECT_EQ(s.iMuted, c.wantMuted);
    }
    // The speaker volume is the engine's, clamped to 100.
    tagMMAVOLUME v = {0x1000, 0, 170, 0, 0, 0};
    ASSERT_EQ(MMAModifyVolume(hMma_, &v), 0u);
    EXPECT_EQ(v.uiSpkVolume, 100u);
    EXPECT_EQ(Engine().uiSpeakerVolume, 100u);

    // A channel muted by its volume option stays muted under the packet mute.
    tagMMAVOLUME mute = {0x80000000ul, 0, 0, 0, 0, 0x1};
    ASSERT_EQ(MMAModifyVolume(hMma_, &mute), 0u);
    LogSink::Get().Clear();
    EXPECT_EQ(MMAMutePacket(hMma_, 0), 0u);
    EXPECT_EQ(State().iMuted, 1);
    EXPECT_EQ(LogSink::Get().Count("mic is mute."), 1u);
    tagMMAVOLUME unmute = {0x80000000ul, 0, 0, 0, 0, 0};
    ASSERT_EQ(MMAModifyVolume(hMma_, &unmute), 0u);
    EXPECT_EQ(MMAMutePacket(hMma_, 7), 0u);
    EXPECT_EQ(State().iMuted, 1);
    EXPECT_EQ(MMAMutePacket(hMma_, 0), 0u);
    EXPECT_EQ(State().iMuted, 0);
    ZevAudioSim_FailNext("ZEV_SetChannelMute", 9004);
    EXPECT_EQ(MMAMutePacket(hMma_, 1), 1u);
    EXPECT_EQ(events_.Of(MMA_CALL_HAS_ZEV_INTERFACE_ERR).size(), 1u);

    // Errors.
    int stackObject = 0;
    EXPECT_EQ(MMAModifyVolume(nullptr, &v), 3u);
    EXPECT_EQ(MMAModifyVolume(hMma_, nullptr), 3u);
    EXPECT_EQ(MMAModifyVolume(&stackObject, &v), 1u);
    EXPECT_EQ(MMAMutePacket(nullptr, 1), 4u);
    EXPECT_EQ(MMAMutePacket(&stackObject, 1), 1u);
}

TEST_F(ControlsTest, GlobalMuteRemembersTheScaleItSilenced)
{
    tagMMAINITPARAMS init = InitParams();
    ASSERT_EQ(MMAInit(&init), 0u);
    // Device scales clamp to 0..10 and are remembered.
    float f = -1.0f;
    EXPECT_EQ(MMASetDeviceVolumeScale(2, 12.5f), 0u);
    EXPECT_FLOAT_EQ(Engine().fSpeakerScale, 10.0f);
    EXPECT_EQ(MMAGetDeviceVolumeScale(2, &f), 0u);
    EXPECT_FLOAT_EQ(f, 10.0f);
    EXPECT_EQ(MMASetDeviceVolumeScale(2, -1.0f), 0u);
    EXPECT_FLOAT_EQ(Engine().fSpeakerScale, 0.0f);
    EXPECT_EQ(MMAGetDeviceVolumeScale(7, &f), 0u);
    EXPECT_FLOAT_EQ(f, 0.0f);
    EXPECT_EQ(MMAGetDeviceVolumeScale(1, nullptr), 4u);

    struct Side {
        uint32_t option;
        uint32_t device;
        float ZEV_SIM_ENGINE_STATE::*scale;
    };
    for (const Side &side : {Side{1, 1, &ZEV_SIM_ENGINE_STATE::fMicScale},
                             Side{2, 2, &ZEV_SIM_ENGINE_STATE::fSpeakerScale}}) {
        SCOPED_TRACE(side.option);
        uint32_t mic = side.option == 1 ? 1 : 0;
        uint32_t spk = side.option == 2 ? 1 : 0;
        ASSERT_EQ(MMASetDeviceVolumeScale(side.device, 0.5f), 0u);
        EXPECT_EQ(MMASetGlobalMute(mic, spk, side.option), 0u);
        EXPECT_FLOAT_EQ(Engine().*side.scale, 0.0f);
        // Muting again finds 0 and keeps the remembered 0.5.
        EXPECT_EQ(MMASetGlobalMute(mic, spk, side.option), 0u);
        EXPECT_EQ(MMASetGlobalMute(0, 0, side.option), 0u);
        EXPECT_FLOAT_EQ(Engine().*side.scale, 0.5f);
        // A refused unmute: 1, still silent.
        ASSERT_EQ(MMASetGlobalMute(mic, spk, side.option), 0u);
        ZevAudioSim_FailNext(
            side.option == 1 ? "ZEV_SetMicVolumeScale" : "ZEV_SetSpeakerVolumeScale", 9002);
        EXPECT_EQ(MMASetGlobalMute(0, 0, side.option), 1u);
        EXPECT_FLOAT_EQ(Engine().*side.scale, 0.0f);
        EXPECT_EQ(MMASetGlobalMute(0, 0, side.option), 0u);
        EXPECT_EQ(MMASetGlobalMute(5, 5, side.option), 0u);
    }
    EXPECT_EQ(MMASetGlobalMute(1, 1, 3), 0u);

    // Speaker volume: clamped, read back, a null output refused.
    uint32_t volume = 0;
    EXPECT_EQ(MMASetSpeakerVolume(0, 140), 0u);
    EXPECT_EQ(Engine().uiSpeakerVolume, 100u);
    EXPECT_EQ(MMAGetSpeakerVolume(0, &volume), 0u);
    EXPECT_EQ(volume, 100u);
    EXPECT_EQ(MMAGetSpeakerVolume(0, nullptr), 4u);
    ZevAudioSim_FailNext("ZEV_GetSpeakerVolume", 9002);
    EXPECT_EQ(MMAGetSpeakerVolume(0, &volume), 1u);
    ZevAudioSim_FailNext("ZEV_SetSpeakerVolume", 9002);
    EXPECT_EQ(MMASetSpeakerVolume(0, 50), 1u);
    volume = 9;
    EXPECT_EQ(MMAGetMicrophoneVolume(0, &volume), 0u);
    EXPECT_EQ(volume, 0u);
    EXPECT_EQ(MMAGetMicrophoneVolume(0, nullptr), 4u);
    EXPECT_EQ(MMASetMicrophoneVolume(0, 50), 0u);
}

TEST_F(ControlsTest, DeviceListCapsAndGlobalDeviceChange)
{
    uint32_t count = 0;
    tagMMADEVICECAPS caps;
    EXPECT_EQ(MMAGetNumDevices(0, &count), 2u);
    EXPECT_EQ(MMAGetDeviceCaps(1, 0, &caps), 2u);
    tagMMAINITPARAMS init = InitParams();
    ASSERT_EQ(MMAInit(&init), 0u);
    EXPECT_EQ(MMAGetNumDevices(0, &count), 0u);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(MMAGetNumDevices(0, nullptr), 4u);
    const struct {
        uint32_t type;
        const char *name;
    } kCaps[] = {{0x1, "microphone"}, {0x1001, "microphone"}, {0x1000, "speaker"}, {0x2, ""}};
    for (const auto &c : kCaps) {
        memset(&caps, 0x5A, sizeof(caps));
        EXPECT_EQ(MMAGetDeviceCaps(c.type, 3, &caps), 0u);
        EXPECT_STREQ(caps.acDeviceName, c.name);
        EXPECT_EQ(caps.uiDeviceIndex, 0x5A5A5A5Au);  // not written
    }
    EXPECT_EQ(MMAGetDeviceCaps(1, 0, nullptr), 4u);

    // Without a handle the gain control follows option 0x40 whatever the mask.
    tagMMADEVICE d;
    memset(&d, 0, sizeof(d));
    d.uiOption = 0x40;
    EXPECT_EQ(MMAModifyDevice(nullptr, &d), 0u);
    EXPECT_EQ(Engine().iAgcMode, 1);
    d.uiOption = 0;
    d.ulDeviceMask = 0x1001;
    EXPECT_EQ(MMAModifyDevice(nullptr, &d), 0u);
    EXPECT_EQ(Engine().iAgcMode, 0);
    EXPECT_EQ(MMAModifyDevice(nullptr, nullptr), 4u);
}

TEST_F(ControlsTest, SessionDeviceOptionsRecordFileAndPlayFile)
{
    ASSERT_NO_FATAL_FAILURE(Open(true));
    tagMMADEVICE d;
    memset(&d, 0, sizeof(d));
    // Noise-reduction mode 7 is out of range and becomes 0; echo control is set to 2.
    d.ulDeviceMask = 0x80000000ul;
    d.uiOption = 0x4 | 0x8 | 0x300 | 0x40;
    ASSERT_EQ(MMAModifyDevice(hMma_, &d), 0u);
    EXPECT_EQ(Engine().iNrMode, 3);
    EXPECT_EQ(Engine().iEcMode, 2);
    EXPECT_EQ(Engine().iAgcMode, 1);
    d.uiOption = 0x8 | 0x700;
    ASSERT_EQ(MMAModifyDevice(hMma_, &d), 0u);
    EXPECT_EQ(Engine().iNrMode, 0);
    EXPECT_EQ(Engine().iAgcMode, 0);

    // The record switch: the direction from the option word, event 6 with the name.
    const struct {
        uint32_t option;
        int32_t mode;
    } kRecord[] = {{0x40000, 0}, {0x80000, 1}, {0xC0000, 2}, {0, 2}};
    int n = 0;
    for (const auto &c : kRecord) {
        SCOPED_TRACE(c.option);
        std::string path = dir_ / ("rec" + std::to_string(n++) + ".wav");
        memset(&d, 0, sizeof(d));
        d.ulDeviceMask = 0x2000;
        d.uiOption = c.option;
        snprintf(d.szRecordFile, sizeof(d.szRecordFile), "%s", path.c_str());
        events_.Clear();
        ASSERT_EQ(MMAModifyDevice(hMma_, &d), 0u);
        EXPECT_EQ(State().iRecording, 1);
        EXPECT_EQ(State().iRecordMode, c.mode);
        std::vector<Event> started = events_.Of(MMA_RECORD_START);
        ASSERT_EQ(started.size(), 1u);
        EXPECT_EQ(started[0].hMma, hMma_);
        ASSERT_EQ(started[0].data.size(), 256u);
        EXPECT_STREQ(reinterpret_cast<const char *>(started[0].data.data()), path.c_str());
        ASSERT_TRUE(WaitUntil([&] { return Stats().uiRecordedSamples > 1600; }));
        d.szRecordFile[0] = '\0';
        ASSERT_EQ(MMAModifyDevice(hMma_, &d), 0u);
        EXPECT_EQ(State().iRecording, 0);
        std::string soxi;
        for (const char *flag : {"-r", "-c", "-b"}) {
            soxi += nuvtest::RunCommand(std::string("soxi ") + flag + " '" + path + "' 2>&1");
        }
        EXPECT_EQ(soxi, "8000\n1\n8\n");  // no codec given: "L8" at 8000
    }
    // A second stop finds nothing to stop: recorded, still 0.
    EXPECT_EQ(MMAModifyDevice(hMma_, &d), 0u);

    // The play switch: the local play and the play to the remote start, an empty name stops
    // both.
    std::string tone = dir_ / "tone.wav";
    audiopeer::WriteWav(tone, audiopeer::Tones(3000), 16000);
    memset(&d, 0, sizeof(d));
    d.ulDeviceMask = 0x2;
    snprintf(d.szPlayFile, sizeof(d.szPlayFile), "%s", tone.c_str());
    ASSERT_EQ(MMAModifyDevice(hMma_, &d), 0u);
    EXPECT_EQ(Engine().uiPlaysActive, 1u);
    EXPECT_EQ(State().iRemotePlay, 1);
    d.szPlayFile[0] = '\0';
    ASSERT_EQ(MMAModifyDevice(hMma_, &d), 0u);
    EXPECT_EQ(Engine().uiPlaysActive, 0u);
    EXPECT_EQ(State().iRemotePlay, 0);

    int stackObject = 0;
    EXPECT_EQ(MMAModifyDevice(&stackObject, &d), 1u);
}

// ---- Routing and mixing -------------------------------------------------------------------

TEST_F(ControlsTest, RoutesWithoutServiceAndMixingOnAChannel)
{
    uint32_t route = 7;
    EXPECT_EQ(MMAGetRouting(nullptr), 1u);
    EXPECT_EQ(MMASetMixing(hMma_, 1), 2u);
    ASSERT_NO_FATAL_FAILURE(Open());
    EXPECT_EQ(MMASetRouting(5), 0u);
    EXPECT_EQ(Engine().iRoute, 1);
    ASSERT_TRUE(events_.WaitFor(MMA_EARPIECE_MODE, 1));
    std::vector<Event> mode = events_.Of(MMA_EARPIECE_MODE);
    ASSERT_EQ(mode[0].data.size(), 4u);
    uint32_t word = 0;
    memcpy(&word, mode[0].data.data(), 4);
    EXPECT_EQ(word, 1u);
    EXPECT_EQ(MMAGetRouting(&route), 0u);
    EXPECT_EQ(route, 1u);
    EXPECT_EQ(MMASetRouting(0), 0u);
    EXPECT_EQ(Engine().iRoute, 0);
    ZevAudioSim_FailNext("ZEV_GetAudioRoute", 9002);
    route = 7;
    EXPECT_EQ(MMAGetRouting(&route), 1u);
    EXPECT_EQ(route, 7u);
    ZevAudioSim_FailNext("ZEV_SetAudioRoute", 9002);
    EXPECT_EQ(MMASetRouting(1), 1u);
    EXPECT_EQ(MMASetEnableAudioRoute(7), 0u);
    EXPECT_EQ(Engine().iRouteManager, 1);
    EXPECT_EQ(MMASetEnableAudioRoute(0), 0u);
    EXPECT_EQ(Engine().iRouteManager, 0);

    int stackObject = 0;
    EXPECT_EQ(MMASetMixing(nullptr, 1), 3u);
    EXPECT_EQ(MMASetMixing(&stackObject, 1), 1u);
    EXPECT_EQ(MMASetMixing(hMma_, 6), 0u);
    EXPECT_EQ(State().uiConferenceStatus, 6u);
    ZevAudioSim_FailNext("ZEV_SetConferenceStatus", 9002);
    EXPECT_EQ(MMASetMixing(hMma_, 1), 1u);
}

// ---- Codec capabilities -------------------------------------------------------------------

TEST_F(ControlsTest, CodecCapsListTheEngineCodecs)
{
    // Before MMAInit the engine is asked all the same (it answers no codec).
    tagMMACODECCAPS caps;
    EXPECT_EQ(MMAGetCodecCaps(0, &caps), 1u);
    uint32_t count = 0;
    EXPECT_EQ(MMAGetNumCodecs(&count), 2u);
    tagMMAINITPARAMS init = InitParams();
    ASSERT_EQ(MMAInit(&init), 0u);
    ASSERT_EQ(MMAGetNumCodecs(&count), 0u);
    EXPECT_EQ(MMAGetNumCodecs(nullptr), 4u);
    int32_t engineCount = 0;
    ASSERT_EQ(ZEV_GetNofCodecs(&engineCount), 0);
    ASSERT_EQ(count, static_cast<uint32_t>(engineCount));
    ASSERT_GE(count, 2u);
    for (uint32_t i = 0; i < count; ++i) {
        _ZEV_CODEC_PARAMS_STRU codec;
        _ZEV_ENCODE_MODE_STRU mode;
        ASSERT_EQ(ZEV_GetCodecInfor(static_cast<int32_t>(i), &codec, &mode), 0);
        memset(&caps, 0x5A, sizeof(caps));
        ASSERT_EQ(MMAGetCodecCaps(i, &caps), 0u);
        std::string engineName = codec.cCodecName;
        EXPECT_EQ(caps.acCodecName, engineName == "OPUS16K" ? "opus" : engineName.substr(0, 15));
        EXPECT_EQ(caps.uiPayloadType, static_cast<uint32_t>(codec.iPayloadType));
        EXPECT_EQ(caps.ucByte0, 3);
        EXPECT_EQ(caps.ucByte1, 1);
        EXPECT_EQ(caps.usWord2, 4096);
        EXPECT_STREQ(caps.acMediaType, "audio");
        EXPECT_STREQ(caps.acDescription, "");
        EXPECT_EQ(caps.uiPacketTime, caps.uiPacketTime2);
        EXPECT_EQ(caps.ulValue, 120ul);
        EXPECT_EQ(caps.uiLastWord, 3u);
        if (i == 0) {
            EXPECT_EQ(engineName, "PCMU");
            EXPECT_EQ(caps.uiPayloadType, 0u);
        }
        if (i == 1) {
            EXPECT_EQ(engineName, "PCMA");
            EXPECT_EQ(caps.uiPayloadType, 8u);
        }
        if (engineName == "iLBC") {
            EXPECT_EQ(caps.uiFramesPerPacket, 2u);
            EXPECT_EQ(caps.uiPacketTime, 30u);
        }
    }
    // Indexes from the count up, the largest above all, never reach the engine: the armed
    // failure is still there for the valid index after them.
    ZevAudioSim_FailNext("ZEV_GetCodecInfor", 9002);
    EXPECT_EQ(MMAGetCodecCaps(count, &caps), 1u);
    EXPECT_EQ(MMAGetCodecCaps(0x80000000u, &caps), 1u);
    EXPECT_EQ(MMAGetCodecCaps(0xFFFFFFFFu, &caps), 1u);
    EXPECT_EQ(MMAGetCodecCaps(0, &caps), 1u);
    EXPECT_EQ(MMAGetCodecCaps(0, &caps), 0u);
    EXPECT_EQ(MMAGetCodecCaps(0, nullptr), 4u);
}

// ---- Channel update and settings -----------------------------------------------------------

// The RTP packets that reached the peer after `from`: (payload type, timestamp, payload size).
struct RtpSeen {
    uint8_t pt;
    uint32_t ts;
    size_t payload;
};

TEST_F(ControlsTest, UpdateOnARunningCallChangesWhatGoesOnTheWire)
{
    ASSERT_NO_FATAL_FAILURE(Open(true, "tone:440:-12"));
    ASSERT_TRUE(peer_->WaitFor(5, false, 3000));
    auto seen = [&](size_t skip) {
        std::vector<RtpSeen> out;
        std::vector<Arrival> rtp = Rtp();
        for (size_t i = skip; i < rtp.size(); ++i) {
            const std::vector<uint8_t> &p = rtp[i].clear;
            if (p.size() >= 12) {
                out.push_back({static_cast<uint8_t>(p[1] & 0x7F), Be32(&p[4]), p.size() - 12});
            }
        }
        return out;
    };

    // Packet time 20 to 40 ms on the send side.
    tagMMACHANPARAMS c;
    memset(&c, 0, sizeof(c));
    c.ulFieldMask = 0x4;
    c.uiPacketTime = 40;
    ASSERT_EQ(MMAUpdateChanParams(hMma_, &c, kSend), 0u);
    size_t mark = Rtp().size() + 1;  // a packet of the old size may be under way
    ASSERT_TRUE(peer_->WaitFor(mark + 6, false, 3000));
    std::vector<RtpSeen> after = seen(mark);
    ASSERT_GE(after.size(), 5u);
    for (size_t i = 1; i < after.size(); ++i) {
        EXPECT_EQ(after[i].pt, 9);
        EXPECT_EQ(after[i].payload, 320u);
        EXPECT_EQ(after[i].ts - after[i - 1].ts, 320u);
    }
    EXPECT_EQ(State().stSendCodec.iPacketSize, 640);

    // An unknown codec name: 1, nothing changed.
    memset(&c, 0, sizeof(c));
    c.ulFieldMask = 0x2 | 0x8;
    snprintf(c.acCodecName, sizeof(c.acCodecName), "NOPE");
    c.uiPayloadType = 99;
    c.uiSampleRate = 8000;
    EXPECT_EQ(MMAUpdateChanParams(hMma_, &c, kBoth), 1u);
    EXPECT_STREQ(State().stSendCodec.cCodecName, "G722");

    // PCMA, type 8, 8000 Hz on both sides with 20 ms: 160-byte packets of type 8, sized by
    // PCMA's own rule.
    snprintf(c.acCodecName, sizeof(c.acCodecName), "PCMA");
    c.uiPayloadType = 8;
    c.ulFieldMask = 0x2 | 0x4 | 0x8;
    c.uiPacketTime = 20;
    ASSERT_EQ(MMAUpdateChanParams(hMma_, &c, kBoth), 0u);
    mark = Rtp().size() + 2;
    ASSERT_TRUE(peer_->WaitFor(mark + 6, false, 3000));
    after = seen(mark);
    ASSERT_GE(after.size(), 5u);
    for (size_t i = 1; i < after.size(); ++i) {
        EXPECT_EQ(after[i].pt, 8);
        EXPECT_EQ(after[i].payload, 160u);
        EXPECT_EQ(after[i].ts - after[i - 1].ts, 160u);
    }
    ZEV_SIM_CHANNEL_STATE s = State();
    EXPECT_STREQ(s.stRecvCodec.cCodecName, "PCMA");
    EXPECT_EQ(s.stRecvCodec.iPayloadType, 8);
    EXPECT_EQ(s.stRecvCodec.iSampleFreq, 8000);

    // The FEC switch reaches the engine with the next send codec.
    EXPECT_EQ(MMASetAudioFec(hMma_, 5), 0u);
    c.ulFieldMask = 0;
    ASSERT_EQ(MMAUpdateChanParams(hMma_, &c, kSend), 0u);
    EXPECT_EQ(State().stSendCodec.cFecFlag, 2);
    EXPECT_EQ(MMASetAudioFec(hMma_, 0), 0u);
    ASSERT_EQ(MMAUpdateChanParams(hMma_, &c, kSend), 0u);
    EXPECT_EQ(State().stSendCodec.cFecFlag, 0);

    // A switch naming neither side changes nothing.
    EXPECT_EQ(MMAUpdateChanParams(hMma_, &c, 0x10001), 0u);
    int stackObject = 0;
    EXPECT_EQ(MMAUpdateChanParams(nullptr, &c, kBoth), 3u);
    EXPECT_EQ(MMAUpdateChanParams(hMma_, nullptr, kBoth), 4u);
    EXPECT_EQ(MMAUpdateChanParams(&stackObject, &c, kBoth), 1u);
    EXPECT_EQ(MMASetAudioFec(nullptr, 1), 4u);

    int32_t channel = -5;
    EXPECT_EQ(MMAGetChannel(hMma_, &channel), 0u);
    EXPECT_EQ(channel, EngineChannel());
    EXPECT_EQ(MMAGetChannel(nullptr, &channel), 3u);
    EXPECT_EQ(MMAGetChannel(hMma_, nullptr), 4u);
    EXPECT_EQ(MMAGetChannel(&stackObject, &channel), 1u);
}

TEST_F(ControlsTest, ChannelSettingsCountersAndSnapshot)
{
    ASSERT_NO_FATAL_FAILURE(Open(true, "tone:440:-12"));
    int stackObject = 0;

    // The received-RTP counter: exactly one unsigned long written, checked handles.
    struct {
        unsigned long count;
        unsigned long guard;
    } out = {0, 0x5A5A5A5Aul};
    EXPECT_EQ(MMASetRecvRtpNum(hMma_, 123456ul), 0u);
    EXPECT_EQ(MMAGetRecvRtpNum(hMma_, &out.count), 0u);
    EXPECT_GE(out.count, 123456ul);
    EXPECT_EQ(out.guard, 0x5A5A5A5Aul);
    EXPECT_EQ(MMASetRecvRtpNum(nullptr, 1), 4u);
    EXPECT_EQ(MMAGetRecvRtpNum(nullptr, &out.count), 4u);
    EXPECT_EQ(MMAGetRecvRtpNum(hMma_, nullptr), 4u);
    EXPECT_EQ(MMASetRecvRtpNum(&stackObject, 1), 1u);
    EXPECT_EQ(MMAGetRecvRtpNum(&stackObject, &out.count), 1u);

    // The decoder list: count 0 and a count whose size overflows.
    tagMMADECCAP caps[2];
    memset(caps, 0, sizeof(caps));
    EXPECT_EQ(MMASetAllDecParams(hMma_, 2, caps), 0u);
    EXPECT_EQ(MMASetAllDecParams(hMma_, 0, caps), 1u);
    EXPECT_EQ(LogSink::Get().Count("err>pstAllDecParams malloc fail"), 1u);
    EXPECT_EQ(MMASetAllDecParams(hMma_, 0x01000000u, caps), 4u);
    EXPECT_EQ(MMASetAllDecParams(hMma_, 1, nullptr), 4u);
    EXPECT_EQ(MMASetAllDecParams(nullptr, 1, caps), 4u);
    EXPECT_EQ(MMASetAllDecParams(&stackObject, 1, caps), 1u);

    // Loop switches accept a channel.
    EXPECT_EQ(MMASetLocalAudioLoop(hMma_), 0u);
    EXPECT_EQ(MMASetRmtAudioLoop(hMma_, 1), 0u);
    EXPECT_EQ(MMASetLocalAudioLoop(nullptr), 4u);
    EXPECT_EQ(MMASetRmtAudioLoop(&stackObject, 1), 1u);

    // The snapshot: the engine's words, the MOS, the receive rate, the send codec; the
    // caller's other bytes untouched.
    ASSERT_TRUE(peer_->WaitFor(10, false, 3000));
    tagMMASTATISTIC st;
    memset(&st, 0xA5, sizeof(st));
    ASSERT_EQ(MMAGetChannelStatis(hMma_, &st), 0u);
    _ZEV_CHANNEL_STATISTICS_STRU e = Stats();
    EXPECT_EQ(st.uiStat0, e.uiLocalSsrc);
    EXPECT_EQ(st.uiStat48, e.ucLossPercent);
    EXPECT_EQ(st.uiStat56, e.uiRoundTripMs);
    EXPECT_EQ(st.uiStat72, e.uiJitterMs);
    float mos = 0;
    ASSERT_EQ(ZEV_GetVQMResult(EngineChannel(), &mos), 0);
    EXPECT_FLOAT_EQ(st.fMos, mos);
    EXPECT_EQ(st.uiRecvRate, static_cast<uint32_t>(State().stRecvCodec.iRate));
    EXPECT_EQ(st.uiSendSampleRate, 16000u);
    EXPECT_STREQ(st.acCodecName, "G722");
    EXPECT_STREQ(st.acCodecName2, "G722");
    for (uint8_t b : st.aucReserved0) {
        ASSERT_EQ(b, 0xA5);
    }
    EXPECT_EQ(st.uiReserved144, 0xA5A5A5A5u);
    // A failed statistics read leaves the record as it was.
    memset(&st, 0xA5, sizeof(st));
    ZevAudioSim_FailNext("ZEV_GetChannelStatistics", 9002);
    EXPECT_EQ(MMAGetChannelStatis(hMma_, &st), 1u);
    EXPECT_EQ(st.uiStat0, 0xA5A5A5A5u);
    EXPECT_EQ(MMAGetChannelStatis(hMma_, nullptr), 4u);
    EXPECT_EQ(MMAGetChannelStatis(&stackObject, &st), 1u);
}

}  // namespace
}  // namespace audiotest
