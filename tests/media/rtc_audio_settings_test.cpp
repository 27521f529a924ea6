// Settings of the engine as a whole and the engine's notifications, read back from the stand-in.
#include <functional>
#include <string>

#include "rtc_audio_fixture.h"

namespace {

using rtctest::Engine;
using rtctest::Events;
using rtctest::RtcAudioTest;

constexpr uint32_t kDevicePart = 0x1, kParamsPart = 0x2, kRoutePart = 0x4;

_AudioCaps Caps(uint32_t mask)
{
    _AudioCaps caps;
    memset(&caps, 0, sizeof(caps));
    caps.uiParamMask = mask;
    return caps;
}

_AudioCaps Processing(int32_t noise, int32_t echo, int32_t gain)
{
    _AudioCaps caps = Caps(kDevicePart);
    caps.stAudioDevice.uiParamMask = 0x8;
    caps.stAudioDevice.iOptionAnc = noise;
    caps.stAudioDevice.iOptionAec = echo;
    caps.stAudioDevice.iOptionAgc = gain;
    return caps;
}

// Mute (1) or unmute (0) of the microphone (mute mask 0x1) or the speaker (0x2).
_AudioCaps Mute(uint32_t which, int32_t mute)
{
    _AudioCaps caps = Caps(kParamsPart);
    caps.stAudioParams.uiParamMask = 0x4;
    caps.stAudioParams.uiDvMask = which;
    caps.stAudioParams.iDvi = mute;
    caps.stAudioParams.iDvo = mute;
    return caps;
}

_AudioCaps Route(uint8_t route)
{
    _AudioCaps caps = Caps(kRoutePart);
    caps.ucAudioRoute = route;
    return caps;
}

void Apply(const _AudioCaps &caps)
{
    EXPECT_EQ(CRTCAudio::RTCAudioSetGlobalAudioCaps(&caps), 0);
}

// The settings as the engine keeps them, without its running counters.
ZEV_SIM_ENGINE_STATE Settings()
{
    ZEV_SIM_ENGINE_STATE s = Engine();
    s.ulTicks = s.ulMicSamples = s.ulSpeakerSamples = 0;
    s.uiNotifications = 0;
    return s;
}

TEST_F(RtcAudioTest, SettingsReachTheEngine)
{
    Start();
    int32_t channel = -1;
    ASSERT_EQ(ZEV_CreateChannel(&channel), 0);
    ASSERT_EQ(channel, 0);

    const struct {
        const char *what;
        std::function<void()> act;
        std::function<void()> check;
    } rows[] = {
        {"processing, echo control on", [] { Apply(Processing(3, 1, 1)); },
         [] {
             ZEV_SIM_ENGINE_STATE s = Engine();
             EXPECT_EQ(s.iEcMode, 2);
             EXPECT_EQ(s.iNrMode, 3);
             EXPECT_EQ(s.iAgcMode, 1);
         }},
        {"processing, echo switch other than 1",
         [] {
             ASSERT_EQ(ZEV_SetECStatus(4), 0);
             Apply(Processing(1, 2, 7));
         },
         [] {
             ZEV_SIM_ENGINE_STATE s = Engine();
             EXPECT_EQ(s.iEcMode, 4);
             EXPECT_EQ(s.iNrMode, 1);
             EXPECT_EQ(s.iAgcMode, 0);
         }},
        {"microphone muted twice, then unmuted",
         [] {
             ASSERT_EQ(ZEV_SetMicVolumeScale(0.6f), 0);
             Apply(Mute(0x1, 1));
             EXPECT_EQ(Engine().fMicScale, 0.0f);
             Apply(Mute(0x1, 1));
             Apply(Mute(0x1, 0));
         },
         [] {
             EXPECT_FLOAT_EQ(Engine().fMicScale, 0.6f);
             EXPECT_FLOAT_EQ(CRTCAudio::s_fCurrentMicScale, 0.6f);
         }},
        {"speaker unmuted without a mute",
         [] {
             ASSERT_EQ(ZEV_SetSpeakerVolumeScale(0.3f), 0);
             Apply(Mute(0x2, 0));
         },
         [] { EXPECT_FLOAT_EQ(Engine().fSpeakerScale, 1.0f); }},
        {"route 5", [] { Apply(Route(5)); }, [] { EXPECT_EQ(Engine().iRoute, 1); }},
        {"route 0", [] { Apply(Route(0)); }, [] { EXPECT_EQ(Engine().iRoute, 0); }},
        {"session 7: the local volume of channel 0",
         [] {
             _AudioCaps caps = Caps(kParamsPart);
             caps.uiSessionId = 7;
             caps.stAudioParams.uiParamMask = 0x1 | 0x4;
             caps.stAudioParams.iInGain = 25;
             Apply(caps);
         },
         [] {
             EXPECT_FLOAT_EQ(rtctest::Channel(0).fInputScale, 2.5f);
             EXPECT_FLOAT_EQ(rtctest::Channel(0).fOutputScale, 1.0f);
         }},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        row.act();
        row.check();
    }
    EXPECT_EQ(rtctest::ErrorHistory(), "");

    // Choosing a device changes nothing in the engine.
    const ZEV_SIM_ENGINE_STATE before = Settings();
    _AudioCaps devices = Caps(kDevicePart);
    devices.stAudioDevice.uiParamMask = 0x1 | 0x4;
    Apply(devices);
    const ZEV_SIM_ENGINE_STATE after = Settings();
    EXPECT_EQ(memcmp(&before, &after, sizeof(before)), 0);
}

// Notifications 15, 18, 28 and 32 become events 8, 13, 38 and 40 on the engine's thread; 15
// without its payload and 30 give none.
TEST_F(RtcAudioTest, EngineNotificationsBecomeEvents)
{
    Start();
    const uint32_t three = 3;
    ASSERT_EQ(ZevAudioSim_RaiseNotify(ZEV_AUDIO_DEV_PLUGIN_NOTIFY, &three, sizeof(three)), 0);
    ASSERT_EQ(ZevAudioSim_RaiseNotify(ZEV_AUDIO_DEV_PLUGIN_NOTIFY, nullptr, 0), 0);
    ASSERT_EQ(ZevAudioSim_RaiseNotify(ZEV_VQE_HOWL_UP_FLAG_NOTIFY, &three, sizeof(three)), 0);
    Apply(Route(2));  // the engine raises 18 with the new route itself
    ASSERT_EQ(ZevAudioSim_RaiseNotify(ZEV_MIC_ALREADYUSE_NOTIFY, nullptr, 0), 0);
    ASSERT_EQ(ZevAudioSim_RaiseNotify(ZEV_MEDIA_TRACE_ERROR_NOTIFY, nullptr, 0), 0);
    ASSERT_TRUE(nuvtest::Eventually([] { return Events::Get().size() >= 4; }));

    const struct {
        uint32_t id;
        bool hasData;
        uint32_t word;
    } expected[] = {{8, true, 3}, {13, true, 1}, {38, false, 0}, {40, false, 0}};
    // The engine has delivered the last: nothing else is on its way.
    ASSERT_TRUE(nuvtest::Eventually([] { return Engine().uiNotifications == 6; }));
    const std::vector<rtctest::Event> events = Events::Get();
    ASSERT_EQ(events.size(), 4u);
    for (size_t i = 0; i < events.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(events[i].id, expected[i].id);
        EXPECT_EQ(events[i].hasData, expected[i].hasData);
        EXPECT_EQ(events[i].word, expected[i].word);
        EXPECT_EQ(events[i].length, expected[i].hasData ? 4u : 0u);
        EXPECT_EQ(events[i].thread, "ZevAudioEngine");
    }
}

}  // namespace
