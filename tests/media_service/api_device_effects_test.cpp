// The media API's device, processing and video control calls over the build's audio and video
// services and the engine stand-ins, on one call of a session: audio to the far end of the
// audio service tests and an H.264 camera stream. What the settings leave in the stand-ins, the
// speaker file's level read by sox, the events the stand-ins raise, and the call's recordings
// against the engine's taps.
#include <dlfcn.h>
#include <stdio.h>
#include <sys/stat.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <limits>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "api_fixture.h"
#include "nuv_test_fifo.h"
#include "service_call_fixture.h"
#include "record_files.h"
#include "sox_stats.h"
#include "zev_audio_sim.h"

namespace {

ZEV_SIM_ENGINE_STATE EffectsEngine()
{
    ZEV_SIM_ENGINE_STATE s;
    memset(&s, 0, sizeof(s));
    EXPECT_EQ(ZevAudioSim_GetEngineState(&s), 0);
    return s;
}

// The speaker's count of samples once it has played half a second past what it had played when
// called: a burst sent before is then out of the jitter buffer, however late a loaded machine
// played it, and a change made after it reaches none of it.
uint64_t PlayedPastNow()
{
    const uint64_t now = EffectsEngine().ulSpeakerSamples;
    EXPECT_TRUE(
        nuvtest::Eventually([&] { return EffectsEngine().ulSpeakerSamples >= now + 8000; }));
    return EffectsEngine().ulSpeakerSamples;
}

// The RMS level of the loudest 150 ms of the speaker file between two of its counts, in steps
// of 50 ms: the level of the one burst played there, wherever the playout put it.
double LoudestLevel(const std::string &speaker, uint64_t from, uint64_t to)
{
    double loudest = -std::numeric_limits<double>::infinity();
    for (uint64_t at = from; at + 2400 <= to; at += 800) {
        loudest = std::max(loudest, soxstats::Level(speaker, "RMS lev dB", 2400, at));
    }
    return loudest;
}

// The level change in the speaker file from the burst played in the second before mark `first`
// to the one played between the marks (each mark a PlayedPastNow count).
double EffectsLevelChange(const std::string &speaker, uint64_t first, uint64_t second)
{
    return LoudestLevel(speaker, first, second) -
           LoudestLevel(speaker, first > 16000 ? first - 16000 : 0, first);
}

// A WAV of `bytes` bytes of silence at 16000 Hz, sparse: its samples are holes of the file.
void SparseWav(const std::string &path, uint64_t bytes)
{
    audiopeer::WriteWav(path, {}, 16000);
    ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(bytes)), 0) << path;
    FILE *f = fopen(path.c_str(), "r+b");
    ASSERT_NE(f, nullptr) << path;
    const uint32_t data = static_cast<uint32_t>(bytes - 44);
    for (const auto &at : {std::make_pair(4L, data + 36), std::make_pair(40L, data)}) {
        const uint8_t le[4] = {
            static_cast<uint8_t>(at.second), static_cast<uint8_t>(at.second >> 8),
            static_cast<uint8_t>(at.second >> 16), static_cast<uint8_t>(at.second >> 24)};
        ASSERT_EQ(fseek(f, at.first, SEEK_SET), 0);
        ASSERT_EQ(fwrite(le, 1, sizeof(le), f), sizeof(le));
    }
    ASSERT_EQ(fclose(f), 0);
}

// A call of the service's sessions with the layer started through the API; the notification
// host hands the raw events back. The speaker file and the connected device type are the audio
// stand-in's; the engine's taps are written into the scratch folder.
class ApiDeviceEffectsTest : public svccall::ServiceCallTest {
protected:
    void SetUp() override
    {
        speaker_ = dir_ / "speaker.wav";
        setenv("ZEV_AUDIO_SPEAKER", speaker_.c_str(), 1);
        setenv("ZEV_AUDIO_DEVICE_TYPE", "3", 1);
        setenv("ZEV_AUDIO_TAP_DIR", dir_.Path().c_str(), 1);
        svcsession::ServiceSessionTest::SetUp();
        MediaPlayFileListClear();
        const _MediaInit init = svctest::MakeInit(1, 1);
        ASSERT_EQ(MEDIA_Init(&init), MEDIA_RET_OK);
        host_.Register(0);
        MediaLocker lock(GetMediaServiceGlobal()->m_Mutex);
        device_ = Svc()->GetAudioParamsPtr()->m_Device;
        volume_ = Svc()->GetAudioParamsPtr()->m_Volume;
    }
    void TearDown() override
    {
        peer_.reset();
        // The device-wide settings live on: the service's template (the caps call without a
        // session sets its device and volume), the audio service's remembered device scales and
        // its statistics switch.
        {
            MediaLocker lock(GetMediaServiceGlobal()->m_Mutex);
            Svc()->GetAudioParamsPtr()->m_Device = device_;
            Svc()->GetAudioParamsPtr()->m_Volume = volume_;
        }
        (void)MEDIA_SetDotdataCollectDuration(0);
        (void)MEDIA_SetAudioVolumeScale(1, 1.0F);
        (void)MEDIA_SetAudioVolumeScale(2, 1.0F);
        for (uint32_t id : ids_) {
            Svc()->DeleteSession(id);
        }
        ids_.clear();
        EXPECT_EQ(MEDIA_Uninit(), MEDIA_RET_OK);
        notifytest::Host::Unregister();
        ServiceCallTest::TearDown();
        ZevAudioSim_SetLevels(-1, -1);
        unsetenv("ZEV_AUDIO_SPEAKER");
        unsetenv("ZEV_AUDIO_DEVICE_TYPE");
        unsetenv("ZEV_AUDIO_TAP_DIR");
    }

    // The dot-data reports the host got: their microphone scale bytes (scale * 100, low byte).
    std::vector<uint8_t> DotScales()
    {
        std::vector<uint8_t> out;
        for (const notifytest::Received &r : host_.Got()) {
            if (r.rawMedium == 1 && r.rawEvent == 36 && r.rawData.size() > 2) {
                out.push_back(r.rawData[2]);
            }
        }
        return out;
    }
    // The device-wide mute of the microphone (1) or the speaker (2) on or off.
    static void Mute(uint32_t device, int32_t on)
    {
        _AudioCaps caps;
        memset(&caps, 0, sizeof(caps));
        caps.uiParamMask = 0x2;
        caps.stAudioParams.uiParamMask = 0x4;
        caps.stAudioParams.uiDvMask = device;
        caps.stAudioParams.iDvi = on;
        caps.stAudioParams.iDvo = on;
        EXPECT_EQ(MEDIA_SetAudioCaps(&caps), MEDIA_RET_OK);
    }

    nuvtest::ScratchDir dir_;
    std::string speaker_;
    notifytest::Host host_;
    CMediaAudioDevice device_;
    CMediaAudioVolume volume_;
};

// Device scales a host passes during a call with detailed statistics on: one that is not a
// number is refused (4) and stored nowhere, since the statistics thread turns the microphone's
// into a byte and the unmute gives the stored one back to the engine; infinities clamp to the
// ends of 0..10.
TEST_F(ApiDeviceEffectsTest, ScalesThatAreNotNumbersAreRefusedDuringACall)
{
    tagMEDIA_CHAN_PARAMS chan;
    const uint32_t id = AudioCall(&chan);
    ASSERT_TRUE(peer_);
    (void)AudioChannel(id);
    ASSERT_EQ(MEDIA_SetDotdataCollectDuration(1), MEDIA_RET_OK);
    constexpr uint32_t kMic = 1, kSpeaker = 2;
    ASSERT_EQ(MEDIA_SetAudioVolumeScale(kMic, 0.5F), MEDIA_RET_OK);
    ASSERT_EQ(MEDIA_SetAudioVolumeScale(kSpeaker, 0.5F), MEDIA_RET_OK);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Row {
        uint32_t device;
        float scale;
        int result;
        float stored;
    };
    const Row rows[] = {{kMic, nan, 4, 0.5F},
                        {kSpeaker, -nan, 4, 0.5F},
                        {kMic, inf, MEDIA_RET_OK, 10.0F},
                        {kSpeaker, -inf, MEDIA_RET_OK, 0.0F}};
    for (const Row &row : rows) {
        SCOPED_TRACE(std::to_string(row.device) + " " + std::to_string(row.scale));
        const size_t reports = DotScales().size();
        EXPECT_EQ(MEDIA_SetAudioVolumeScale(row.device, row.scale), row.result);
        if (row.device == kMic) {
            // The second report after the setting was made after it.
            ASSERT_TRUE(nuvtest::Eventually([&] { return DotScales().size() >= reports + 2; }));
            EXPECT_EQ(DotScales().back(),
                      static_cast<uint8_t>(static_cast<uint32_t>(row.stored * 100.0F)));
        }
        Mute(row.device, 1);
        Mute(row.device, 0);
        float scale = -1.0F;
        ASSERT_EQ(MEDIA_GetAudioVolumeScale(row.device, &scale), MEDIA_RET_OK);
        EXPECT_EQ(scale, row.stored);
    }
    EXPECT_EQ(Session(id)->CloseChannel(MEDIA_CHANNEL_AUDIO, MEDIA_DIR_BOTH), 0);
}

// A long file played during a call: its start reads the header alone, so the call's audio and
// the engine's other callers do not wait on it (read whole under the engine's lock, 400 MB held
// the lock for seconds and took more than a gigabyte).
TEST_F(ApiDeviceEffectsTest, ALongFilePlaysWithoutHoldingUpTheCall)
{
    tagMEDIA_CHAN_PARAMS chan;
    const uint32_t id = AudioCall(&chan);
    ASSERT_TRUE(peer_);
    const int32_t channel = AudioChannel(id);
    std::atomic<bool> done{false};
    std::thread far([&] {
        while (!done) {
            (void)peer_->SendG722(audiopeer::Tones(400), 9, 0x77);
        }
    });
    const std::string file = dir_ / "long.wav";
    ASSERT_NO_FATAL_FAILURE(SparseWav(file, uint64_t{400} << 20));
    ASSERT_TRUE(nuvtest::Eventually(
        [&] { return sessioncall::ChannelState(channel).iPlaying != 0; }, 5000));
    ASSERT_TRUE(nuvtest::Eventually(
        [&] { return sessioncall::Stats(channel).uiPacketsReceived >= 50; }, 5000));

    // Level reads on another thread, every 5 ms, each timed: the engine's lock is held for one
    // tick's work at most.
    std::mutex mu;
    std::condition_variable cv;
    bool reading = true;
    int64_t longestUs = 0;
    std::thread reader([&] {
        std::unique_lock<std::mutex> lock(mu);
        while (!cv.wait_for(lock, std::chrono::milliseconds(5), [&] { return !reading; })) {
            lock.unlock();
            const auto start = std::chrono::steady_clock::now();
            tagMEDIA_S_VOLUME level = {0, 0};
            (void)MEDIA_GetMicInputLevel(&level);
            const int64_t us = std::chrono::duration_cast<std::chrono::microseconds>(
                                   std::chrono::steady_clock::now() - start)
                                   .count();
            lock.lock();
            longestUs = std::max(longestUs, us);
        }
    });
    const uint32_t concealed = sessioncall::Stats(channel).uiConcealedFrames;
    const uint64_t played = EffectsEngine().ulSpeakerSamples;
    tagMEDIA_S_PLAY_FILE play = apitest::WavPlay(file);
    EXPECT_EQ(MEDIA_PlayFile(&play), MEDIA_RET_OK);
    // A second of the call with the file playing.
    EXPECT_TRUE(
        nuvtest::Eventually([&] { return EffectsEngine().ulSpeakerSamples >= played + 16000; }));
    {
        std::lock_guard<std::mutex> lock(mu);
        reading = false;
    }
    cv.notify_all();
    reader.join();
    const uint32_t concealedNow = sessioncall::Stats(channel).uiConcealedFrames;
    EXPECT_EQ(MEDIA_EndPlayFile(static_cast<int32_t>(play.handle), 0), MEDIA_RET_OK);
    done = true;
    far.join();
    EXPECT_EQ(Session(id)->CloseChannel(MEDIA_CHANNEL_AUDIO, MEDIA_DIR_BOTH), 0);
    // A hold-up of the call by the file (a read of its 400 MB) conceals far more than a quarter
    // second; a loaded machine conceals a few frames whatever plays (seen: 6).
    EXPECT_LE(concealedNow - concealed, 12u);
    EXPECT_LT(longestUs, 1000000);
}

TEST_F(ApiDeviceEffectsTest, SettingsOfACallReachTheStandIns)
{
    // Set before the channel opens: the engine's jitter record, by name.
    const tagMEDIA_S_JITBUF_PARAMS jitter = {300, 40, 120};
    ASSERT_EQ(MEDIA_SetJitBuf_Params(&jitter), MEDIA_RET_OK);
    tagMEDIA_CHAN_PARAMS chan;
    const uint32_t id = AudioCall(&chan);
    ASSERT_TRUE(peer_);
    const int32_t channel = AudioChannel(id);
    ASSERT_TRUE(nuvtest::Eventually([&] { return sessioncall::ChannelState(channel).iPlaying; }));
    const ZEV_SIM_CHANNEL_STATE state = sessioncall::ChannelState(channel);
    EXPECT_EQ(state.stJitter.uiMaxJitterBuf, 300u);
    EXPECT_EQ(state.stJitter.uiMinJitterBuf, 40u);
    // The device-wide face beauty level reaches the stream's capture.
    ASSERT_EQ(MEDIA_SetFaceBeauty(0, 4), MEDIA_RET_OK);
    tagMEDIA_STREAM_PARAMS req;
    ASSERT_NO_FATAL_FAILURE(VideoStream(id, &req));

    // The speaker at full scale (a volume above 100 is 100), then at half scale.
    const tagMEDIA_S_VOLUME loud = {0, 150};
    ASSERT_EQ(MEDIA_SetSpeakerVolume(&loud), MEDIA_RET_OK);
    EXPECT_EQ(EffectsEngine().uiSpeakerVolume, 100u);
    const std::vector<int16_t> tones = audiopeer::Tones(400);
    peer_->SendG722(tones, 9, 0x5151);
    const uint64_t half = PlayedPastNow();
    constexpr uint32_t kSpeaker = 2;
    ASSERT_EQ(MEDIA_SetAudioVolumeScale(kSpeaker, 0.5F), MEDIA_RET_OK);
    float scale = 0;
    ASSERT_EQ(MEDIA_GetAudioVolumeScale(kSpeaker, &scale), MEDIA_RET_OK);
    EXPECT_EQ(scale, 0.5F);
    EXPECT_EQ(EffectsEngine().fSpeakerScale, 0.5F);
    peer_->SendG722(tones, 9, 0x5151);
    const uint64_t end = PlayedPastNow();

    // Routes, OpenSL ES mode, down-link noise reduction; the route change reaches the host.
    ASSERT_EQ(MEDIA_SetAudioRoute(1), MEDIA_RET_OK);
    EXPECT_EQ(EffectsEngine().iRoute, 1);
    uint32_t wide = 0xAABBCC00;
    ASSERT_EQ(MEDIA_GetAudioRoute(reinterpret_cast<uint8_t *>(&wide)), MEDIA_RET_OK);
    EXPECT_EQ(wide, 0xAABBCC01);
    EXPECT_TRUE(nuvtest::Eventually([&] {
        for (const notifytest::Received &r : host_.Got()) {
            if (r.rawMedium == 1 && r.rawEvent == 13) {
                return true;
            }
        }
        return false;
    }));
    ASSERT_EQ(MEDIA_SetEnableAudioRoute(1), MEDIA_RET_OK);
    EXPECT_EQ(EffectsEngine().iRouteManager, 1);
    // The audio service keeps no route manager routes: posted, taken, nothing read back.
    ASSERT_EQ(MEDIA_SetOutputRoute(5), MEDIA_RET_OK);
    uint32_t word = 0;
    ASSERT_EQ(MEDIA_GetOutputRoute(&word), MEDIA_RET_OK);
    EXPECT_EQ(word, 0u);
    ASSERT_EQ(MEDIA_SetOpenSLESMode(1), MEDIA_RET_OK);
    EXPECT_EQ(EffectsEngine().uiOpenSlesMode, 1u);
    ASSERT_EQ(MEDIA_SetAudioDownANR(id, 1), MEDIA_RET_OK);
    EXPECT_TRUE(nuvtest::Eventually([] { return EffectsEngine().iDownNr == 1; }));

    // The marker packets of the audio (0x40 0x61, the SSRC of the stream) once switched on.
    ASSERT_EQ(MEDIA_SetSendECPktEnable(1), 0);
    EXPECT_TRUE(nuvtest::Eventually([&] {
        for (const audiopeer::Arrival &a : peer_->Arrivals()) {
            if (!a.bRtcp && a.data.size() == 12 && a.data[0] == 0x40 && a.data[1] == 0x61) {
                return true;
            }
        }
        return false;
    }));
    ASSERT_EQ(MEDIA_SetSendECPktEnable(0), 0);

    // The connected device type, the engine's levels (0 to 100; wider ones are the probe tests'),
    // the audio mode.
    uint8_t status = 0;
    ASSERT_EQ(MEDIA_GetDeviceStatus(&status), MEDIA_RET_OK);
    EXPECT_EQ(status, 3);
    ASSERT_EQ(ZevAudioSim_SetLevels(87, 64), 0);
    tagMEDIA_S_VOLUME level = {0, 0};
    ASSERT_EQ(MEDIA_GetMicInputLevel(&level), MEDIA_RET_OK);
    EXPECT_EQ(level.usVolume, 87);
    ASSERT_EQ(MEDIA_GetSpeakOutputLevel(&level), MEDIA_RET_OK);
    EXPECT_EQ(level.usVolume, 64);
    void *service = dlopen("libZEV_SVC_Audio.so", RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(service, nullptr);
    auto *mode = static_cast<uint32_t *>(dlsym(service, "g_eAudioMode"));
    ASSERT_NE(mode, nullptr);
    for (uint32_t set : {2u, 4u, 3u}) {
        *mode = set;
        ASSERT_EQ(MEDIA_GetAudioMode(&word), MEDIA_RET_OK);
        EXPECT_EQ(word, set == 3 ? 1u : set);
    }
    *mode = 1;
    dlclose(service);

    // The video stand-in: application state, network adaptation, the capture's face beauty.
    ASSERT_EQ(MEDIA_SetVideoAppState(2), 0);
    MEDIA_EnableVideoNetAte(1);
    ZEV_VIDEO_SIM_ENGINE engine{};
    ASSERT_EQ(ZevVideoSim_GetEngine(&engine), ZEV_V_OK);
    EXPECT_EQ(engine.uiAppState, 2u);
    EXPECT_TRUE(nuvtest::Eventually(
        [&] { return ZevVideoSim_GetEngine(&engine) == ZEV_V_OK && engine.iNetAteMode == 1; }));
    ASSERT_EQ(ZevVideoSim_WaitWindowFrames(window_, 1, 10000), ZEV_V_OK);
    const ZEV_V_HANDLE capture = videostream::Window(window_).hSource;
    ZEV_VIDEO_SIM_CAPTURE captured{};
    ASSERT_EQ(ZevVideoSim_GetCapture(capture, &captured), ZEV_V_OK);
    EXPECT_EQ(captured.stProcess.uiFaceBeauty, 4u);
    // A TMMBR message of the engine (the video service registers no engine callback for it:
    // it enters at the service's message entry), handed back by the host as video event 28, is
    // the word the session keeps.
    void *video = dlopen("libZEV_SVC_Video.so", RTLD_LAZY | RTLD_NOLOAD);
    ASSERT_NE(video, nullptr);
    auto notifyFromZev =
        reinterpret_cast<void (*)(uint64_t, uint32_t, void *)>(dlsym(video, "NotifyFromZev"));
    ASSERT_NE(notifyFromZev, nullptr);
    uint32_t tmmbr = 256000;
    notifyFromZev(reinterpret_cast<uintptr_t>(Session(id)->GetVideoHandle()), ZEV_V_MSG_TMMBR_INFO,
                  &tmmbr);
    dlclose(video);
    EXPECT_TRUE(nuvtest::Eventually([&] {
        for (const notifytest::Received &r : host_.Got()) {
            if (r.rawMedium == 2 && r.rawEvent == 28) {
                return true;
            }
        }
        return false;
    }));
    uint32_t saved = 0;
    EXPECT_EQ(MEDIA_GetVideoTmmbrBuffer(id, &saved), 0);
    EXPECT_EQ(saved, tmmbr);

    // The speaker file is written when the engine stops: half scale is 6.02 dB down.
    ASSERT_EQ(Session(id)->CloseChannel(MEDIA_CHANNEL_AUDIO, MEDIA_DIR_BOTH), 0);
    ASSERT_EQ(MEDIA_Uninit(), MEDIA_RET_OK);
    EXPECT_NEAR(EffectsLevelChange(speaker_, half, end), -6.02, 0.5);
}

// Recordings of a call with a camera stream through the API: the received side (type 2) holds
// the engine's decoded audio as played (its tap); audio with video (type 7) is taken and stopped
// and writes no file: the video service records nothing and hands the audio service no record
// callback, so its audio part records nothing either.
TEST_F(ApiDeviceEffectsTest, RecordingsOfACall)
{
    tagMEDIA_CHAN_PARAMS chan;
    const uint32_t id = AudioCall(&chan);
    ASSERT_TRUE(peer_);
    tagMEDIA_STREAM_PARAMS req;
    ASSERT_NO_FATAL_FAILURE(VideoStream(id, &req));
    const int32_t channel = AudioChannel(id);
    std::atomic<bool> done{false};
    std::thread far([&] {
        while (!done) {
            (void)peer_->SendG722(audiopeer::Tones(400), 9, 0x77);
        }
    });
    EXPECT_TRUE(nuvtest::Eventually(
        [&] { return sessioncall::ChannelState(channel).iPlaying != 0; }, 5000));

    const std::string file = dir_ / "rec.wav";
    for (uint8_t type : {2, 7}) {
        SCOPED_TRACE(static_cast<int>(type));
        tagMEDIA_S_RECORD record;
        memset(&record, 0, sizeof(record));
        record.uiSessionId = id;
        record.ucRecordType = type;
        record.uiSampleFreq = 16000;
        strcpy(record.acFileName, (type == 2 ? file : dir_ / "rec7.wav").c_str());
        strcpy(record.acCodecName, "L16");
        const uint32_t before = sessioncall::Stats(channel).uiRecordedSamples;
        EXPECT_EQ(MEDIA_StartRecord(&record), MEDIA_RET_OK);
        if (type == 2) {
            EXPECT_TRUE(nuvtest::Eventually(
                [&] { return sessioncall::Stats(channel).uiRecordedSamples >= before + 8000; }));
        }
        EXPECT_EQ(MEDIA_StopRecord(&record), MEDIA_RET_OK);
        EXPECT_TRUE(nuvtest::Eventually(
            [&] { return sessioncall::ChannelState(channel).iRecording == 0; }));
    }
    done = true;
    far.join();
    ASSERT_EQ(Session(id)->CloseChannel(MEDIA_CHANNEL_AUDIO, MEDIA_DIR_BOTH), 0);
    ASSERT_EQ(MEDIA_Uninit(), MEDIA_RET_OK);  // the taps are written

    const std::pair<int, long> info = recfiles::Soxi(file);
    EXPECT_EQ(info.first, 16000);
    EXPECT_GE(info.second, 8000);
    audiopeer::Pcm recorded;
    ASSERT_TRUE(audiopeer::ReadWav(file, &recorded));
    EXPECT_TRUE(audiopeer::Align(recfiles::Played(dir_, channel), recorded).exact);
    EXPECT_NE(access((dir_ / "rec7.wav").c_str(), F_OK), 0);
}

// An output gain set through the capabilities call scales what the call plays: gain 5 of 10 is
// 6.02 dB down in the speaker file.
TEST_F(ApiDeviceEffectsTest, AnOutputGainLowersTheSpeaker)
{
    tagMEDIA_CHAN_PARAMS chan;
    const uint32_t id = AudioCall(&chan);
    ASSERT_TRUE(peer_);
    const int32_t channel = AudioChannel(id);
    ASSERT_TRUE(nuvtest::Eventually([&] { return sessioncall::ChannelState(channel).iPlaying; }));
    const std::vector<int16_t> tones = audiopeer::Tones(400);
    peer_->SendG722(tones, 9, 0x5151);
    const uint64_t full = PlayedPastNow();
    _AudioCaps caps;
    memset(&caps, 0, sizeof(caps));
    caps.uiSessionId = id;
    caps.uiParamMask = 0x2;
    caps.stAudioParams.uiParamMask = 0x2;
    caps.stAudioParams.iOutGain = 5;
    ASSERT_EQ(MEDIA_SetAudioCaps(&caps), MEDIA_RET_OK);
    ASSERT_TRUE(nuvtest::Eventually(
        [&] { return sessioncall::ChannelState(channel).fOutputScale == 0.5f; }));
    peer_->SendG722(tones, 9, 0x5151);
    const uint64_t lowered = PlayedPastNow();

    ASSERT_EQ(Session(id)->CloseChannel(MEDIA_CHANNEL_AUDIO, MEDIA_DIR_BOTH), 0);
    ASSERT_EQ(MEDIA_Uninit(), MEDIA_RET_OK);  // the speaker file is written
    EXPECT_NEAR(EffectsLevelChange(speaker_, full, lowered), -6.02, 0.5);
}

// The video settings call on a session previewing its camera stream: a stand-in window given as
// the local render takes the preview from the old one, and capture index 1 puts the second
// camera's pictures there, their stamps intact.
TEST_F(ApiDeviceEffectsTest, VideoSettingsMoveThePreview)
{
    const uint32_t id = NewSession();
    tagMEDIA_STREAM_PARAMS req;
    ASSERT_NO_FATAL_FAILURE(VideoStream(id, &req));
    ASSERT_EQ(ZevVideoSim_WaitWindowFrames(window_, 3, 10000), ZEV_V_OK);
    ZEV_VIDEO_SIM_CAPTURE capture{};
    ASSERT_EQ(ZevVideoSim_GetCapture(videostream::Window(window_).hSource, &capture), ZEV_V_OK);
    EXPECT_EQ(capture.iCamera, 0);

    void *window2 = ZevVideoSim_CreateWindow(640, 360);
    _VideoCaps caps;
    memset(&caps, 0, sizeof(caps));
    caps.uiSessionId = id;
    caps.uiParamMask = 0x1;
    caps.stVideoDevice.uiParamMask = 0x10;
    caps.stVideoDevice.stLocalRender.uiParamMask = 0x1;
    caps.stVideoDevice.stLocalRender.pRender = window2;
    EXPECT_EQ(MEDIA_SetVideoCaps(&caps), MEDIA_RET_OK);
    EXPECT_EQ(ZevVideoSim_WaitWindowFrames(window2, 3, 10000), ZEV_V_OK);
    const uint32_t left = videostream::Window(window_).uiFrames;
    EXPECT_EQ(
        ZevVideoSim_WaitWindowFrames(window2, videostream::Window(window2).uiFrames + 3, 10000),
        ZEV_V_OK);
    EXPECT_EQ(videostream::Window(window_).uiFrames, left);

    caps.stVideoDevice.uiParamMask = 0x1;
    caps.stVideoDevice.iCaptureIdx = 1;
    EXPECT_EQ(MEDIA_SetVideoCaps(&caps), MEDIA_RET_OK);
    EXPECT_TRUE(nuvtest::Eventually([&] {
        const ZEV_VIDEO_SIM_WINDOW w = videostream::Window(window2);
        ZEV_VIDEO_SIM_CAPTURE c{};
        return ZevVideoSim_GetCapture(w.hSource, &c) == ZEV_V_OK && c.iCamera == 1;
    }));
    const uint32_t shown = videostream::Window(window2).uiFrames;
    EXPECT_EQ(ZevVideoSim_WaitWindowFrames(window2, shown + 3, 10000), ZEV_V_OK);
    EXPECT_EQ(videostream::Window(window2).uiCrcFailures, 0u);
    EXPECT_EQ(Session(id)->CloseStream(MEDIA_CHANNEL_VIDEO), 0);
    ZevVideoSim_DestroyWindow(window2);
}

// Files of recordings and plays during a call that block or fill: none stalls the call, the
// engine's other callers or the stop, and a session's recording that fails tells the host which.
class ApiFileBlockingTest : public ApiDeviceEffectsTest {
protected:
    // A session call with the far end sending all along, once packets flow both ways.
    uint32_t StartCall()
    {
        tagMEDIA_CHAN_PARAMS chan;
        const uint32_t id = AudioCall(&chan);
        EXPECT_TRUE(peer_);
        channel_ = AudioChannel(id);
        far_ = std::thread([this] {
            while (!done_) {
                (void)peer_->SendG722(audiopeer::Tones(400), 9, 0x77);
            }
        });
        EXPECT_TRUE(nuvtest::Eventually([&] {
            const std::pair<size_t, uint32_t> p = Packets();
            return p.first >= 25 && p.second >= 25;
        }));
        return id;
    }
    void EndCall(uint32_t id)
    {
        done_ = true;
        if (far_.joinable()) {
            far_.join();
        }
        EXPECT_EQ(Session(id)->CloseChannel(MEDIA_CHANNEL_AUDIO, MEDIA_DIR_BOTH), 0);
    }
    void TearDown() override
    {
        done_ = true;
        if (far_.joinable()) {
            far_.join();
        }
        ApiDeviceEffectsTest::TearDown();
    }
    // RTP of the call so far: what reached the far end, what the channel received.
    std::pair<size_t, uint32_t> Packets()
    {
        size_t rtp = 0;
        for (const audiopeer::Arrival &a : peer_->Arrivals()) {
            rtp += !a.bRtcp;
        }
        return {rtp, sessioncall::Stats(channel_).uiPacketsReceived};
    }
    // The processed errors of audio event 40 the host got.
    std::vector<_CallBackParams> RecordErrors()
    {
        std::vector<_CallBackParams> out;
        for (const notifytest::Received &r : host_.OfType(MEDIA_NTF_ERROR_INFO)) {
            if (r.rawEvent == 40) {
                out.push_back(r.record);
            }
        }
        return out;
    }
    static tagMEDIA_S_RECORD Record(uint32_t id, uint8_t type, const std::string &file)
    {
        tagMEDIA_S_RECORD record;
        memset(&record, 0, sizeof(record));
        record.uiSessionId = id;
        record.ucRecordType = type;
        record.uiSampleFreq = 16000;
        snprintf(record.acFileName, sizeof(record.acFileName), "%s", file.c_str());
        strcpy(record.acCodecName, "L16");
        return record;
    }

    int32_t channel_ = -1;
    std::atomic<bool> done_{false};
    std::thread far_;
};

// A pipe nobody opens the other end of, as the microphone's recording, a session's recording
// and a play file: each call answers within a second (the microphone and the plays refused, the
// session's recording posted and its failure told to the host), and meanwhile the call's RTP
// flows both ways and a level read on another thread answers within 50 ms; the stop answers 0.
TEST_F(ApiFileBlockingTest, APipeStallsNeitherTheCallNorTheStop)
{
    const uint32_t id = StartCall();
    ASSERT_TRUE(peer_);
    constexpr int kNoRecord = -1;
    struct Row {
        const char *what;
        std::function<int(const std::string &)> start;
        int result;
        bool recording;  // stopped afterwards
        int recordType;  // a session's recording that tells its failure; kNoRecord: none
    };
    const Row rows[] = {
        {"microphone recording",
         [](const std::string &path) {
             const tagMEDIA_S_RECORD r = Record(0, 0, path);
             return MEDIA_StartRecord(&r);
         },
         MEDIA_RET_FAIL, true, kNoRecord},
        {"session recording",
         [id](const std::string &path) {
             const tagMEDIA_S_RECORD r = Record(id, 3, path);
             return MEDIA_StartRecord(&r);
         },
         MEDIA_RET_OK, true, 3},
        {"play",
         [](const std::string &path) {
             tagMEDIA_S_PLAY_FILE play = apitest::WavPlay(path);
             return MEDIA_PlayFile(&play);
         },
         MEDIA_RET_FAIL, false, kNoRecord},
        {"play through a channel of its own",
         [](const std::string &path) {
             tagMEDIA_S_PLAY_FILE play = apitest::WavPlay(path);
             play.playmode = 1;
             play.clockRate = 16000;
             return MEDIA_PlayFile(&play);
         },
         MEDIA_RET_FAIL, false, kNoRecord},
    };
    int n = 0;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        nuvtest::BlockingFifo fifo(dir_ / ("pipe" + std::to_string(n++)));
        const std::pair<size_t, uint32_t> before = Packets();
        const size_t errors = RecordErrors().size();
        nuvtest::CallOnThread &start = fifo.Run([&] { return row.start(fifo.Path()); });
        if (!start.Wait(1000)) {
            ADD_FAILURE() << "the call waits on the pipe";
            continue;  // the pipe frees it
        }
        EXPECT_EQ(start.Result(), row.result);
        if (row.recordType != kNoRecord) {
            const bool told = nuvtest::Eventually([&] { return RecordErrors().size() > errors; });
            EXPECT_TRUE(told) << "the host did not hear of the failed start";
            const _CallBackParams error = told ? RecordErrors().back() : _CallBackParams{};
            EXPECT_EQ(error.uiSessionId, id);
            const uint8_t named[4] = {1, 3, MEDIA_RECORD_FAILED_START,
                                      static_cast<uint8_t>(row.recordType)};
            EXPECT_EQ(memcmp(error.aucPayload, named, sizeof(named)), 0);
        }
        // A read that waits on the pipe takes seconds every time; a loaded machine may hold up
        // one read for a scheduling slice, so the fastest of a few is judged.
        double fastestMs = 1e9;
        for (int read = 0; read < 5 && fastestMs >= 50.0; read++) {
            nuvtest::CallOnThread &level = fifo.Run([] {
                tagMEDIA_S_VOLUME volume = {0, 0};
                return MEDIA_GetMicInputLevel(&volume);
            });
            ASSERT_TRUE(level.Wait(nuvtest::kBoundMs)) << "a level read waits";
            EXPECT_EQ(level.Result(), MEDIA_RET_OK);
            fastestMs = std::min(fastestMs, level.TookMs());
        }
        EXPECT_LT(fastestMs, 50.0);
        EXPECT_TRUE(nuvtest::Eventually([&] {
            const std::pair<size_t, uint32_t> now = Packets();
            return now.first >= before.first + 25 && now.second >= before.second + 25;
        })) << "the call's RTP stopped";
        if (row.recording) {
            const tagMEDIA_S_RECORD r = Record(row.recordType == kNoRecord ? 0 : id, 0, "");
            nuvtest::CallOnThread &stop = fifo.Run([&] { return MEDIA_StopRecord(&r); });
            ASSERT_TRUE(stop.Wait(1000)) << "the stop waits on the pipe";
            // A start refused left nothing to stop; a session's, posted, is stopped as posted.
            EXPECT_EQ(stop.Result(), row.result);
        }
        EXPECT_TRUE(fifo.StillAPipe());
    }
    EndCall(id);
    nuvtest::CallOnThread stop([] { return MEDIA_Uninit(); });
    ASSERT_TRUE(stop.Wait(nuvtest::kBoundMs)) << "the stop waits";
    EXPECT_EQ(stop.Result(), MEDIA_RET_OK);
}

// The audio engine stand-in's recordings and plays wait before each open, read and write of their
// files while it lives, as on a storage that does not answer.
class FilesHeld {
public:
    FilesHeld() { EXPECT_EQ(ZevAudioSim_HoldFiles(1), 0); }
    ~FilesHeld() { Release(); }
    void Release() { EXPECT_EQ(ZevAudioSim_HoldFiles(0), 0); }
};

// A recording over a WAV already at its path whose storage answers after the start's half second
// is refused (the microphone's start answers 1; a session's, posted, tells the host it did not
// start), and the WAV stays byte for byte once the storage answers and the engine's file thread
// has ended.
TEST_F(ApiFileBlockingTest, ARefusedRecordingLeavesTheFileThatWasThere)
{
    const uint32_t id = StartCall();
    ASSERT_TRUE(peer_);
    struct Row {
        const char *what;
        uint32_t session;
        uint8_t type;
        int result;
    };
    const Row rows[] = {{"microphone", 0, 0, MEDIA_RET_FAIL}, {"session", id, 3, MEDIA_RET_OK}};
    int n = 0;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        const std::string path = dir_ / ("there" + std::to_string(n++) + ".wav");
        audiopeer::WriteWav(path, audiopeer::Tones(1000), 16000);
        const std::string before = nuvtest::ReadFile(path);
        ASSERT_EQ(before.size(), 32044u);
        const tagMEDIA_S_RECORD record = Record(row.session, row.type, path);
        const size_t errors = RecordErrors().size();
        {
            FilesHeld held;
            EXPECT_EQ(MEDIA_StartRecord(&record), row.result);
            if (row.session != 0) {
                ASSERT_TRUE(nuvtest::Eventually([&] { return RecordErrors().size() > errors; }));
                const _CallBackParams error = RecordErrors().back();
                EXPECT_EQ(error.uiSessionId, id);
                const uint8_t named[4] = {1, 3, MEDIA_RECORD_FAILED_START, row.type};
                EXPECT_EQ(memcmp(error.aucPayload, named, sizeof(named)), 0);
            }
        }
        ASSERT_EQ(ZevAudioSim_WaitFileThreads(nuvtest::kBoundMs), 0);
        EXPECT_TRUE(nuvtest::ReadFile(path) == before) << "the file that was there changed";
        EXPECT_EQ(MEDIA_StopRecord(&record), row.result);  // nothing to stop after a refusal
    }
    EndCall(id);
}

// The layer's stop while the storage of a microphone recording and of a session's recording does
// not answer: MEDIA_Uninit answers 0 within its bounds, and before it returns the host has heard
// of each recording that was not finished (its file took no more: the microphone's with session
// 0 and type 0, the session's with its id and type). Once the storage answers, each file is a
// WAV of what was recorded.
TEST_F(ApiFileBlockingTest, AStopThatCannotFinishARecordingTellsTheHost)
{
    const uint32_t id = StartCall();
    ASSERT_TRUE(peer_);
    const std::string microphone = dir_ / "microphone.wav";
    const std::string session = dir_ / "session.wav";
    const tagMEDIA_S_RECORD records[] = {Record(0, 0, microphone), Record(id, 3, session)};
    for (const tagMEDIA_S_RECORD &record : records) {
        ASSERT_EQ(MEDIA_StartRecord(&record), MEDIA_RET_OK);
    }
    ASSERT_TRUE(nuvtest::Eventually([&] {
        return sessioncall::ChannelState(channel_).iRecording == 1 &&
               EffectsEngine().iMicRecording == 1;
    }));
    ASSERT_EQ(ZevAudioSim_WaitTicks(20, nuvtest::kBoundMs), 0);
    const size_t errors = RecordErrors().size();
    FilesHeld held;
    nuvtest::CallOnThread stop([] { return MEDIA_Uninit(); });
    ASSERT_TRUE(stop.Wait(nuvtest::kBoundMs)) << "the stop waits on the storage";
    EXPECT_EQ(stop.Result(), MEDIA_RET_OK);
    const std::vector<_CallBackParams> told = RecordErrors();
    ASSERT_GE(told.size(), errors + 2);
    bool microphoneTold = false, sessionTold = false;
    for (size_t i = errors; i < told.size(); ++i) {
        const uint8_t *p = told[i].aucPayload;
        EXPECT_EQ(p[2], MEDIA_RECORD_FAILED_WRITE);
        microphoneTold |= told[i].uiSessionId == 0 && p[3] == 0;
        sessionTold |= told[i].uiSessionId == id && p[3] == 3;
    }
    EXPECT_TRUE(microphoneTold);
    EXPECT_TRUE(sessionTold);
    held.Release();
    ASSERT_EQ(ZevAudioSim_WaitFileThreads(nuvtest::kBoundMs), 0);
    for (const std::string &file : {microphone, session}) {
        SCOPED_TRACE(file);
        const std::pair<int, long> info = recfiles::Soxi(file);
        EXPECT_EQ(info.first, 16000);
        EXPECT_GT(info.second, 0);
    }
}

// A session's recording onto a disk with no room tells the host its start failed and leaves no
// file; onto a disk that fills, it tells the host its file took no more, and the file keeps
// what fit under a header that counts it. (Mounting the small disk needs root.)
TEST_F(ApiFileBlockingTest, ASessionRecordingThatCannotWriteTellsTheHost)
{
    if (geteuid() != 0) {
        GTEST_SKIP() << "mounting a file system needs root";
    }
    const uint32_t id = StartCall();
    ASSERT_TRUE(peer_);
    struct Row {
        const char *what;
        size_t room;
        uint8_t failure;
    };
    const Row rows[] = {{"nothing free", 0, MEDIA_RECORD_FAILED_START},
                        {"4 KB free", 4096, MEDIA_RECORD_FAILED_WRITE}};
    int n = 0;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        recfiles::SmallFileSystem fs(dir_ / ("small" + std::to_string(n++)), row.room);
        ASSERT_TRUE(fs.Mounted());
        const std::string file = dir_ / ("small" + std::to_string(n - 1) + "/rec.wav");
        const size_t errors = RecordErrors().size();
        const tagMEDIA_S_RECORD record = Record(id, 2, file);
        EXPECT_EQ(MEDIA_StartRecord(&record), MEDIA_RET_OK);  // posted
        ASSERT_TRUE(nuvtest::Eventually([&] { return RecordErrors().size() > errors; }));
        const _CallBackParams error = RecordErrors().back();
        EXPECT_EQ(error.uiSessionId, id);
        const uint8_t named[4] = {1, 3, row.failure, 2};
        EXPECT_EQ(memcmp(error.aucPayload, named, sizeof(named)), 0);
        EXPECT_EQ(MEDIA_StopRecord(&record), MEDIA_RET_OK);
        EXPECT_TRUE(nuvtest::Eventually(
            [&] { return sessioncall::ChannelState(channel_).iRecording == 0; }));
        if (row.failure == MEDIA_RECORD_FAILED_START) {
            EXPECT_NE(access(file.c_str(), F_OK), 0) << "a refused start left its file";
            continue;
        }
        struct stat st;
        ASSERT_EQ(stat(file.c_str(), &st), 0);
        EXPECT_GT(st.st_size, 44);
        EXPECT_LE(static_cast<size_t>(st.st_size), row.room);
        EXPECT_EQ(recfiles::Soxi(file).second, (st.st_size - 44) / 2);
    }
    EndCall(id);
}

}  // namespace
