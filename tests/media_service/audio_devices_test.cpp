// Audio control's direct calls over the build's audio service and the engine stand-in, driven by
// the stand-in's hand clock: the device and codec lists against the engine's own, the engine
// version, file play through the speaker scale (read by sox), microphone recording (soxi),
// speaker volume, route and levels.
#include <cmath>
#include <cstdlib>

#include "MediaAudioCaps.h"
#include "MediaSharedParams.h"
#include "audio_peer.h"
#include "service_fixture.h"
#include "sox_stats.h"
#include "zev_audio_sim.h"

namespace {

class AudioDevicesTest : public svctest::ServiceTest {
protected:
    void SetUp() override
    {
        ServiceTest::SetUp();
        speaker_ = dir_ / "speaker.wav";
        setenv("ZEV_AUDIO_SPEAKER", speaker_.c_str(), 1);
        ASSERT_EQ(ZevAudioSim_SetManualClock(1), 0);
        ASSERT_EQ(Start(svctest::MakeInit(1, 0)), 0u);
        ASSERT_NE(pfnMMAInit, nullptr);
        audio_ = svctest::Service()->GetAudioPtr();
    }
    void TearDown() override
    {
        ServiceTest::TearDown();
        EXPECT_EQ(ZevAudioSim_SetManualClock(0), 0);
        unsetenv("ZEV_AUDIO_SPEAKER");
    }
    static ZEV_SIM_ENGINE_STATE Engine()
    {
        ZEV_SIM_ENGINE_STATE s;
        EXPECT_EQ(ZevAudioSim_GetEngineState(&s), 0);
        return s;
    }

    nuvtest::ScratchDir dir_;
    std::string speaker_;
    CAudio *audio_ = nullptr;
};

TEST_F(AudioDevicesTest, ListsAndVersionAreTheEngines)
{
    CMediaAudioDeviceCapsList devices;
    ASSERT_EQ(audio_->GetDeviceCaps(devices), 0);
    EXPECT_EQ(devices.m_uiInputNum, 1u);
    EXPECT_EQ(devices.m_uiOutputNum, 1u);
    ASSERT_EQ(devices.m_vecInput.size(), 1u);
    ASSERT_EQ(devices.m_vecOutput.size(), 1u);
    EXPECT_EQ(devices.m_vecInput[0]->m_strDeviceName, "microphone");
    EXPECT_EQ(devices.m_vecOutput[0]->m_strDeviceName, "speaker");
    EXPECT_EQ(devices.m_vecInput[0]->m_uiDeviceIndex, 0u);
    EXPECT_EQ(devices.m_vecOutput[0]->m_uiDeviceIndex, 0u);

    int32_t count = 0;
    ASSERT_EQ(ZEV_GetNofCodecs(&count), 0);
    ASSERT_GT(count, 0);
    CMediaAudioCodecCapsList codecs;
    ASSERT_EQ(audio_->GetCodecsCaps(codecs), 0);
    EXPECT_EQ(codecs.m_uiCodecNum, static_cast<uint32_t>(count));
    ASSERT_EQ(codecs.m_vecCodec.size(), static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        _ZEV_CODEC_PARAMS_STRU engine;
        _ZEV_ENCODE_MODE_STRU mode;
        ASSERT_EQ(ZEV_GetCodecInfor(i, &engine, &mode), 0);
        const std::string name(engine.cCodecName, strnlen(engine.cCodecName, 32));
        SCOPED_TRACE(name);
        const CMediaAudioCodecCaps &c = *codecs.m_vecCodec[static_cast<size_t>(i)];
        EXPECT_EQ(c.m_strCodecName, name == "OPUS16K" ? "opus" : name);
        EXPECT_EQ(c.m_uiPayloadType, static_cast<uint32_t>(engine.iPayloadType));
        EXPECT_EQ(c.m_uiPacketTime2, name == "iLBC" ? 30u : 20u);
        EXPECT_EQ(c.m_uiFramesPerPacket, name == "iLBC" ? 2u : name == "AMR" ? 8u : 1u);
        EXPECT_EQ(c.m_strByte0, "\x03");
        EXPECT_EQ(c.m_strByte1, "\x01");
        EXPECT_EQ(c.m_usWord2, 4096u);
        EXPECT_EQ(c.m_strMedia, "audio");
        EXPECT_EQ(c.m_strText, "");
        EXPECT_EQ(c.m_uiLastWord, 3u);
    }
    CMediaAudioCodecCaps last;
    const CMediaAudioCodecCaps &want = *codecs.m_vecCodec.back();
    ASSERT_EQ(audio_->GetCodecCaps(want.m_uiPayloadType, last), 0);
    EXPECT_EQ(last.m_strCodecName, want.m_strCodecName);

    // An index the engine fails still has its entry: the record as the call left it (here the
    // cleared one), and count and entries stay equal.
    ASSERT_EQ(ZevAudioSim_FailNext("ZEV_GetCodecInfor", 9001), 0);
    EXPECT_EQ(audio_->GetCodecsCaps(codecs), count > 1 ? 0 : 1);
    ASSERT_EQ(codecs.m_vecCodec.size(), static_cast<size_t>(count));
    EXPECT_EQ(codecs.m_uiCodecNum, static_cast<uint32_t>(count));
    EXPECT_EQ(codecs.m_vecCodec[0]->m_strCodecName, "");
    EXPECT_EQ(codecs.m_vecCodec[0]->m_strByte0, std::string(1, '\0'));

    char engineVersion[128] = {};
    ASSERT_EQ(ZEV_GetVersion(engineVersion, sizeof(engineVersion)), 0);
    char version[128] = {};
    char tc[128] = "x";
    EXPECT_EQ(audio_->GetVersion(version, sizeof(version), tc, sizeof(tc)), 0);
    EXPECT_STREQ(version, engineVersion);
    EXPECT_STREQ(tc, "");
    std::string zev;
    audio_->GetZevVersion(zev);
    EXPECT_EQ(zev, engineVersion);
}

// A file played at speaker scale 0.5 is in the speaker file 6.02 dB down; the service writes
// the play handle back, and a stop ends an endless play.
TEST_F(AudioDevicesTest, AFilePlaysIntoTheSpeakerAtItsScale)
{
    const std::string tone = dir_ / "tone.wav";
    audiopeer::WriteWav(tone, audiopeer::Tones(1000), 16000);
    ASSERT_EQ(audio_->SetDeviceVolumeScale(2, 0.5f), 0);
    float scale = 0;
    ASSERT_EQ(audio_->GetDeviceVolumeScale(2, &scale), 0);
    EXPECT_EQ(scale, 0.5f);

    CMediaPlayFileParams once;
    once.m_strFileName = tone;
    once.m_iLoop = 1;
    ASSERT_EQ(audio_->StartPlayFile(once), 0);
    ZEV_SIM_PLAY_STATE play;
    ASSERT_EQ(ZevAudioSim_GetLastPlay(&play), 0);
    EXPECT_EQ(play.iCall, 1);
    EXPECT_EQ(once.m_uiPlayHandle, static_cast<uint32_t>(play.iIndex));
    ASSERT_EQ(ZevAudioSim_Step(105), 0);
    EXPECT_EQ(Engine().uiPlaysActive, 0u);

    CMediaPlayFileParams endless = once;
    endless.m_iLoop = -1;
    ASSERT_EQ(audio_->StartPlayFile(endless), 0);
    EXPECT_NE(endless.m_uiPlayHandle, once.m_uiPlayHandle);
    ASSERT_EQ(ZevAudioSim_Step(5), 0);
    EXPECT_EQ(Engine().uiPlaysActive, 1u);
    EXPECT_EQ(audio_->StopPlayFile(endless), 0);
    EXPECT_EQ(Engine().uiPlaysActive, 0u);
    ASSERT_EQ(Stop(), 0u);  // the engine's end completes the speaker file

    EXPECT_NEAR(soxstats::Level(speaker_, "Pk lev dB") - soxstats::Level(tone, "Pk lev dB"), -6.02,
                0.1);
    EXPECT_NEAR(
        soxstats::Level(speaker_, "RMS lev dB", 16000) - soxstats::Level(tone, "RMS lev dB"), -6.02,
        0.1);
}

TEST_F(AudioDevicesTest, TheMicrophoneRecordsAtTheGivenRate)
{
    const std::string file = dir_ / "mic.wav";
    ASSERT_EQ(audio_->StartRecord(0, file.c_str(), "PCMU", 8000, 64), 0);
    EXPECT_EQ(Engine().iMicRecording, 1);
    ASSERT_EQ(ZevAudioSim_Step(20), 0);
    ASSERT_EQ(audio_->StopRecord(uint16_t{0}), 0);
    EXPECT_EQ(Engine().iMicRecording, 0);
    int status = -1;
    EXPECT_EQ(nuvtest::RunCommand("soxi -r '" + file + "'", &status), "8000\n");
    EXPECT_EQ(status, 0);
}

TEST_F(AudioDevicesTest, VolumeRouteAndLevelsReadBack)
{
    uint32_t volume = 0;
    ASSERT_EQ(audio_->SetSpeakerVolume(0, 150), 0);
    ASSERT_EQ(audio_->GetSpeakerVolume(0, &volume), 0);
    EXPECT_EQ(volume, 100u);

    // The service knows two routes, 0 and 1.
    for (int set : {1, 0}) {
        int route = -1;
        ASSERT_EQ(audio_->SetRoute(set), 0);
        ASSERT_EQ(audio_->GetRoute(&route), 0);
        EXPECT_EQ(route, set);
    }

    ASSERT_EQ(ZevAudioSim_SetLevels(37, 58), 0);
    uint32_t level = 0;
    EXPECT_EQ(audio_->GetMicroInputLevel(0, &level), 0);
    EXPECT_EQ(level, 37u);
    EXPECT_EQ(audio_->GetSpeakOutputLevel(0, &level), 0);
    EXPECT_EQ(level, 58u);
    EXPECT_EQ(ZevAudioSim_SetLevels(-1, -1), 0);
}

}  // namespace
