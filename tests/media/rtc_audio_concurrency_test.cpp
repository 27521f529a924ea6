// The RTC media layer's audio under load from every side at once (for ThreadSanitizer):
// notifications on the engine's thread, opens and settings with engine failures on the audio
// thread, host threads changing settings and streams, and the log switched off and on while
// all of them log.
#include <atomic>
#include <thread>
#include <vector>

#include "RtcMediaLog.h"
#include "nuv_os_adapter.h"
#include "rtc_audio_fixture.h"

namespace {

using rtctest::Announce;
using rtctest::Events;
using rtctest::kDown;
using rtctest::kOpus;
using rtctest::kUp;
using rtctest::RtcAudioThreadsTest;
using rtctest::StreamParams;

constexpr int kRounds = 20;

_AudioCaps GlobalCaps(int round)
{
    _AudioCaps caps;
    memset(&caps, 0, sizeof(caps));
    caps.uiParamMask = 0x1 | 0x2 | 0x4;
    caps.ucAudioRoute = static_cast<uint8_t>(round % 2);
    caps.stAudioDevice.uiParamMask = 0x8;
    caps.stAudioDevice.iOptionAec = 1;
    caps.stAudioParams.uiParamMask = 0x4;
    caps.stAudioParams.uiDvMask = 0x3;
    caps.stAudioParams.iDvi = round % 2;
    caps.stAudioParams.iDvo = (round + 1) % 2;
    return caps;
}

TEST_F(RtcAudioThreadsTest, EngineAudioAndHostThreadsAtOnce)
{
    Start();
    nuvtest::ScratchDir dir;
    const tagMEDIA_STREAM_PARAMS opus16 = StreamParams(kOpus, 16000);
    ASSERT_EQ(CRTCAudioStream::OpenStream(&opus16), 0);
    CRTCAudio audio;
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;

    threads.emplace_back([&] {
        const uint32_t types[] = {ZEV_AUDIO_DEV_PLUGIN_NOTIFY, ZEV_AUDIO_ROUTE_NOTIFY,
                                  ZEV_MIC_ALREADYUSE_NOTIFY, ZEV_MEDIA_TRACE_ERROR_NOTIFY};
        const uint32_t word = 1;
        for (int i = 0; i < kRounds; ++i) {
            failures += ZevAudioSim_RaiseNotify(types[i % 4], &word, sizeof(word)) != 0;
        }
    });
    threads.emplace_back([&] {
        _AudioCaps caps;
        memset(&caps, 0, sizeof(caps));
        caps.stAudioParams.uiParamMask = 0x1;
        caps.stAudioParams.iInGain = 20;
        for (int i = 0; i < kRounds; ++i) {
            (void)ZevAudioSim_FailNext("ZEV_SetChannelInputVolumeScale", ZEV_ERR_BAD_VALUE);
            failures += audio.RTCAudioOpenStream(&opus16) != 0;
            failures += audio.AudioSendAsynMsg(MEDIA_MSG_ASYN_AUDIO_SET_CAPS, 0, 0,
                                               reinterpret_cast<const unsigned char *>(&caps),
                                               sizeof(caps), MEDIA_MSG_SUBID_AUDIO) != 0;
        }
    });
    for (uint32_t t = 0; t < 2; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kRounds; ++i) {
                _AudioCaps caps = GlobalCaps(i);
                failures += CRTCAudio::RTCAudioSetGlobalAudioCaps(&caps) != 0;
                failures += Announce(audio, (i % 2) != 0 ? kUp : kDown, 1000 * t + i) != 0;
                _AudioCapsInfo info;
                memset(&info, 0, sizeof(info));
                failures += CRTCAudio::RTCAudioGetAudioCaps(&info) != 0;
                OSAK_MemFreeD(info.stDeviceInfo.pstInput, __LINE__, __FILE__);
                OSAK_MemFreeD(info.stDeviceInfo.pstOutput, __LINE__, __FILE__);
                delete[] info.pstCodec;
            }
        });
    }
    threads.emplace_back([&] {
        _tagMediaFullLogInfo log;
        memset(&log, 0, sizeof(log));
        snprintf(log.szLogPath, sizeof(log.szLogPath), "%s", dir.Path().c_str());
        log.ucLogLevel = 3;
        for (int i = 0; i < kRounds; ++i) {
            log.uiLogSwitch = 1;
            failures += CMedia::SetMediaLogParams(&log) != 0;
            RTCMEDIA_LOG(E_LOG_INFO, "switch round %d", i);
            log.uiLogSwitch = 0;
            failures += CMedia::SetMediaLogParams(&log) != -1;
        }
    });
    for (std::thread &t : threads) {
        t.join();
    }
    EXPECT_EQ(failures.load(), 0);

    // Everything posted has run once an open posted last has.
    const tagMEDIA_STREAM_PARAMS opus48 = StreamParams(kOpus, 48000);
    EXPECT_EQ(audio.RTCAudioOpenStream(&opus48), 0);
    EXPECT_TRUE(nuvtest::Eventually(
        [] { return CRTCAudioStream::GetCurrentCoder()->m_uiSampleRate == 48000; }));
    EXPECT_EQ(rtctest::Channels().size(), 2u * kRounds);
    EXPECT_TRUE(nuvtest::Eventually([] { return Events::Get().size() >= kRounds; }));
    for (const rtctest::Event &e : Events::Get()) {
        EXPECT_EQ(e.thread, "ZevAudioEngine");
    }
}

}  // namespace
