// The service's capability setting, volume, processing and device operations over the build's
// audio and video services and the engine stand-ins: what a call's settings leave in the
// stand-ins' stored state, the speaker file's levels read by sox, a re-dial read by tshark from
// the far end's capture, and the video stand-in's windows, renders and captures of a stream to
// the video service tests' peer program.
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "MediaRequestAudio.h"
#include "MediaRequestVideo.h"
#include "service_call_fixture.h"
#include "sox_stats.h"
#include "sv_peer.h"
#include "sv_side_params.h"
#include "zev_audio_sim.h"

namespace {

constexpr uint32_t kCtlFarSsrc = 0x5151;
constexpr uint32_t kCtlDtmfPt = 101;

ZEV_SIM_ENGINE_STATE CtlEngine()
{
    ZEV_SIM_ENGINE_STATE s;
    memset(&s, 0, sizeof(s));
    EXPECT_EQ(ZevAudioSim_GetEngineState(&s), 0);
    return s;
}

// The median of the RMS levels (dBFS) of the 10 ms blocks of pcm from 100 ms after `from` to
// `to`: the level of a steady signal, whatever the start of playout, a concealment or the
// decoder's settling after a gap add.
double CtlMedianLevel(const audiopeer::Pcm &pcm, size_t from, size_t to)
{
    std::vector<double> levels;
    for (size_t b = from + 1600; b + 160 <= to; b += 160) {
        double sum = 0;
        for (size_t i = b; i < b + 160; ++i) {
            sum += static_cast<double>(pcm[i]) * pcm[i];
        }
        levels.push_back(10 * std::log10(std::max(sum / 160, 1e-3) / (32768.0 * 32768.0)));
    }
    if (levels.empty()) {
        ADD_FAILURE() << "no block between " << from << " and " << to;
        return 0;
    }
    std::nth_element(levels.begin(), levels.begin() + levels.size() / 2, levels.end());
    return levels[levels.size() / 2];
}

// The service with both media over the build's libraries, the speaker file of the audio
// stand-in, a connected-device type, and two cameras of different capture sizes; the service's
// audio template is put back afterwards.
class ServiceControlsBuiltTest : public svccall::ServiceCallTest {
protected:
    void SetUp() override
    {
        speaker_ = dir_ / "speaker.wav";
        setenv("ZEV_AUDIO_SPEAKER", speaker_.c_str(), 1);
        setenv("ZEV_AUDIO_DEVICE_TYPE", "3", 1);
        ASSERT_EQ(ZevVideoSim_SetCameras("Front|cam-front|0|640x360@15;Back|cam-back|0|320x180@15"),
                  ZEV_V_OK);
        ServiceCallTest::SetUp();
        MediaLocker lock(GetMediaServiceGlobal()->m_Mutex);
        volume_ = Svc()->GetAudioParamsPtr()->m_Volume;
    }
    void TearDown() override
    {
        {
            MediaLocker lock(GetMediaServiceGlobal()->m_Mutex);
            Svc()->GetAudioParamsPtr()->m_Volume = volume_;
        }
        ServiceCallTest::TearDown();
        if (window2_ != nullptr) {
            ZevVideoSim_DestroyWindow(window2_);
        }
        ZevVideoSim_SetCameras(nullptr);
        unsetenv("ZEV_AUDIO_SPEAKER");
        unsetenv("ZEV_AUDIO_DEVICE_TYPE");
    }
    // The session's video request with only the local render's members of `mask` given.
    static CSetVideoCaps LocalRender(uint32_t id, uint32_t mask)
    {
        CSetVideoCaps caps;
        caps.m_uiSessionId = id;
        caps.m_Params.m_LocalRender.m_uiParamMask = mask;
        return caps;
    }

    nuvtest::ScratchDir dir_;
    std::string speaker_;
    CMediaAudioVolume volume_;
    void *window2_ = nullptr;
};

// A call to the far end, which sends the same tones between settings: the speaker volume, then
// both gains of the session, then its mute, each in the engine's scales and in the speaker
// file's level from the moment it took effect. The processing options, mixing and downlink
// noise reduction reach the engine's stored state; a re-dial goes out as RFC 4733 events.
TEST_F(ServiceControlsBuiltTest, AudioSettingsOfACallReachTheEngineAndTheSpeaker)
{
    tagMEDIA_CHAN_PARAMS chan;
    const uint32_t id = AudioCall(&chan, kCtlDtmfPt);
    ASSERT_TRUE(peer_);
    const int32_t channel = AudioChannel(id);
    ASSERT_TRUE(nuvtest::Eventually([&] { return sessioncall::ChannelState(channel).iPlaying; }));
    auto tones = [&] { peer_->SendG722(audiopeer::Tones(400), 9, kCtlFarSsrc); };
    // Where each setting starts in the speaker file.
    std::vector<uint64_t> marks = {0};
    tones();

    CMediaParserVolume volume;
    volume.m_uiVolume = 50;
    ASSERT_EQ(Svc()->SetSpeakerVolume(&volume), 0);
    EXPECT_EQ(CtlEngine().uiSpeakerVolume, 50u);
    marks.push_back(CtlEngine().ulSpeakerSamples);
    tones();

    // A session setting, applied once the channel's state shows it.
    auto session = [&](CSetAudioCaps caps, bool (*took)(const ZEV_SIM_CHANNEL_STATE &)) {
        caps.m_uiSessionId = id;
        ASSERT_EQ(Svc()->SetAudioCaps(&caps), 0);
        ASSERT_TRUE(nuvtest::Eventually([&] { return took(sessioncall::ChannelState(channel)); }));
        marks.push_back(CtlEngine().ulSpeakerSamples);
        tones();
    };
    CSetAudioCaps gains;
    gains.m_iInGain = 5;
    gains.m_iOutGain = 5;
    ASSERT_NO_FATAL_FAILURE(session(gains, [](const ZEV_SIM_CHANNEL_STATE &s) {
        return s.fInputScale == 0.5f && s.fOutputScale == 0.5f;
    }));
    CSetAudioCaps mute;
    mute.m_iDvi = 1;
    mute.m_iDvo = 1;
    ASSERT_NO_FATAL_FAILURE(session(mute, [](const ZEV_SIM_CHANNEL_STATE &s) {
        return s.fOutputScale == 0.0f && s.iMuted == 1;
    }));

    // The device-wide microphone mute of the template runs at once; its unmute restores.
    CSetAudioCaps common;
    common.m_iDvi = 1;
    common.m_uiDvMask = 1;  // the microphone
    ASSERT_EQ(Svc()->SetAudioCaps(&common), 0);
    EXPECT_EQ(CtlEngine().fMicScale, 0.0f);
    common.m_iDvi = 0;
    ASSERT_EQ(Svc()->SetAudioCaps(&common), 0);
    EXPECT_EQ(CtlEngine().fMicScale, 1.0f);

    // Noise reduction 2, echo cancelling and gain control on; then gain control alone off, the
    // other options kept.
    CSetAudioCaps options;
    options.m_uiSessionId = id;
    options.m_iOptionAnc = 2;
    options.m_iOptionAec = 1;
    options.m_iOptionAgc = 1;
    ASSERT_EQ(Svc()->SetAudioCaps(&options), 0);
    ASSERT_TRUE(nuvtest::Eventually([&] {
        const ZEV_SIM_ENGINE_STATE e = CtlEngine();
        return e.iNrMode == 2 && e.iEcMode == 2 && e.iAgcMode == 1;
    }));
    CSetAudioCaps agcOff;
    agcOff.m_uiSessionId = id;
    agcOff.m_iOptionAgc = 0;
    ASSERT_EQ(Svc()->SetAudioCaps(&agcOff), 0);
    ASSERT_TRUE(nuvtest::Eventually([&] { return CtlEngine().iAgcMode == 0; }));
    EXPECT_EQ(CtlEngine().iNrMode, 2);

    ASSERT_EQ(Svc()->SetMixingAudio(id, 1), 0);
    EXPECT_EQ(Svc()->GetMixingAudio(id), 1);
    ASSERT_EQ(Svc()->SetAudioDownANR(id, 1), 0);
    EXPECT_TRUE(nuvtest::Eventually([&] {
        return sessioncall::ChannelState(channel).uiConferenceStatus == 1 &&
               CtlEngine().iDownNr == 1;
    }));

    // Digit 7 out of band: the events of the DTMF payload type in the far end's capture, read by
    // tshark.
    peer_->Clear();
    CReDial redial;
    redial.m_uiSessionId = id;
    redial.m_uiDigit = 7;
    redial.m_iMode = 1;
    ASSERT_EQ(Svc()->ReDial(&redial), 0);
    auto events = [&] {
        size_t n = 0;
        for (const audiopeer::Arrival &a : peer_->Arrivals()) {
            n += !a.bRtcp && a.data.size() > 12 && (a.data[1] & 0x7F) == kCtlDtmfPt;
        }
        return n;
    };
    ASSERT_TRUE(nuvtest::Eventually([&] { return events() >= 7; }));
    std::vector<std::string> lines;
    for (const std::string &line : audiotest::TsharkDump(
             dir_, peer_->Text2pcapInput(false, false), audioPort_, peerPort_,
             "udp.port==" + std::to_string(peerPort_) + ",rtp",
             "-e rtpevent.event_id -e rtpevent.end_of_event -o rtpevent.event_payload_type_value:" +
                 std::to_string(kCtlDtmfPt),
             "%H:%M:%S.")) {
        if (!line.empty() && line[0] != '\t') {
            lines.push_back(line);
        }
    }
    ASSERT_GE(lines.size(), 7u);
    EXPECT_EQ(lines.front(), "7\t0");
    EXPECT_EQ(lines.back(), "7\t1");

    // The speaker file is written when the engine stops.
    ASSERT_EQ(Session(id)->CloseChannel(MEDIA_CHANNEL_AUDIO, MEDIA_DIR_BOTH), 0);
    ASSERT_EQ(Stop(), 0u);
    audiopeer::Pcm played;
    ASSERT_TRUE(audiopeer::ReadWav(speaker_, &played));
    ASSERT_GT(played.size(), marks[3]);
    const double full = CtlMedianLevel(played, marks[0], marks[1]);
    // At full scale the level sent.
    const std::string sent = dir_ / "sent.wav";
    audiopeer::WriteWav(sent, audiopeer::Tones(400), 16000);
    EXPECT_NEAR(full, soxstats::Level(sent, "RMS lev dB"), 0.5);
    EXPECT_NEAR(CtlMedianLevel(played, marks[1], marks[2]) - full, -6.02, 0.5);   // volume 50
    EXPECT_NEAR(CtlMedianLevel(played, marks[2], marks[3]) - full, -12.04, 0.5);  // gain 0.5 too
    // Silent from the mute to the end.
    EXPECT_EQ(soxstats::Level(speaker_, "Max level", 0, marks[3]), 0.0);
}

// A camera stream to the peer program, which shows the up stream its watch request asked for.
// A device-wide face beauty level set before reaches the stream's capture; a new local window
// takes the preview from the old one, its mirror and rotation reach the render, and the second
// camera's pictures, at its own size, replace the first's.
TEST_F(ServiceControlsBuiltTest, VideoSettingsOfACallReachTheStandIn)
{
    ASSERT_EQ(Svc()->SetFaceBeauty(0, 3), 0);
    const uint32_t id = NewSession();
    ASSERT_NO_FATAL_FAILURE(ReserveVideo(id));
    svtest::Peer peer(videoPort_);
    const std::vector<long> peerPort = peer.Answer("PORT");
    ASSERT_EQ(peerPort.size(), 1u);
    ASSERT_EQ(peer.Line(), "READY");
    tagMEDIA_STREAM_PARAMS req;
    ASSERT_NO_FATAL_FAILURE(
        OpenVideo(id, &req, static_cast<uint16_t>(peerPort[0]), svtest::kTestUp));
    tagMEDIA_S_UP_STREAM_INFO watch;
    memset(&watch, 0, sizeof(watch));
    watch.ulNum = 1;
    watch.astRow[0] = {svtest::kTestUp, 360, 640, 800, 0};
    ASSERT_EQ(Svc()->MediaServiceSetAllUpStream(id, &watch), 0);
    EXPECT_EQ(peer.WindowFilled(3).size(), 2u);
    // The stream has no auxiliary part and the session no audio channel.
    EXPECT_EQ(Svc()->RecvTmmbr(id, 0, 300), 0);
    EXPECT_EQ(Svc()->RecvTmmbr(id, 1, 300), -1);
    EXPECT_EQ(Svc()->SetConfMute(id, 1), -1);

    ASSERT_EQ(ZevVideoSim_WaitWindowFrames(window_, 3, 10000), ZEV_V_OK);
    ZEV_VIDEO_SIM_WINDOW first = videostream::Window(window_);
    ZEV_VIDEO_SIM_CAPTURE capture{};
    ASSERT_EQ(ZevVideoSim_GetCapture(first.hSource, &capture), ZEV_V_OK);
    EXPECT_EQ(capture.iCamera, 0);
    EXPECT_EQ(capture.stProcess.uiFaceBeauty, 3u);
    EXPECT_EQ(first.uiPicWidth, 640u);

    // A new window: the preview moves there, the old window shows nothing more.
    window2_ = ZevVideoSim_CreateWindow(640, 360);
    CSetVideoCaps moved = LocalRender(id, MMV_RENDER_WINDOW);
    moved.m_Params.m_LocalRender.m_hRender = window2_;
    ASSERT_EQ(Svc()->SetVideoCaps(&moved), 0);
    ASSERT_EQ(ZevVideoSim_WaitWindowFrames(window2_, 3, 10000), ZEV_V_OK);
    const uint32_t left = videostream::Window(window_).uiFrames;
    ASSERT_EQ(
        ZevVideoSim_WaitWindowFrames(window2_, videostream::Window(window2_).uiFrames + 3, 10000),
        ZEV_V_OK);
    EXPECT_EQ(videostream::Window(window_).uiFrames, left);

    // A y mirror and a quarter turn.
    CSetVideoCaps turned = LocalRender(id, MMV_RENDER_MIRROR | MMV_RENDER_ROTATE);
    turned.m_Params.m_LocalRender.m_uiMirrorType = 2;
    turned.m_Params.m_LocalRender.m_uiRotateType = 1;
    ASSERT_EQ(Svc()->SetVideoCaps(&turned), 0);
    EXPECT_TRUE(nuvtest::Eventually([&] {
        const ZEV_VIDEO_SIM_WINDOW w = videostream::Window(window2_);
        return w.bMirror == 1 && w.uiRotation == 90;
    }));

    // The second camera.
    CSetVideoCaps back;
    back.m_uiSessionId = id;
    back.m_iCaptureIndex = 1;
    back.m_Params.m_Device.m_uiFlag = MMV_DEVICE_CAMERA;
    back.m_Params.m_Device.m_uiCaptureId = 1;
    ASSERT_EQ(Svc()->SetVideoCaps(&back), 0);
    EXPECT_TRUE(nuvtest::Eventually([&] {
        const ZEV_VIDEO_SIM_WINDOW w = videostream::Window(window2_);
        ZEV_VIDEO_SIM_CAPTURE c{};
        return w.uiPicWidth == 320 && w.uiPicHeight == 180 &&
               ZevVideoSim_GetCapture(w.hSource, &c) == ZEV_V_OK && c.iCamera == 1;
    }));
    EXPECT_EQ(videostream::Window(window2_).uiCrcFailures, 0u);
    EXPECT_EQ(peer.WindowFilled(6).size(), 2u);

    ASSERT_NO_FATAL_FAILURE(peer.Quit());
    EXPECT_EQ(Session(id)->CloseStream(MEDIA_CHANNEL_VIDEO), 0);
    EXPECT_EQ(Svc()->SetFaceBeauty(0, 0), 0);
}

// The device operations' answers are the audio stand-in's: the microphone's input level (the
// audio service keeps no microphone volume: 0), the connected device type (0 when the engine
// fails, the failure returned), and a file played to the speaker, its play handle written back.
TEST_F(ServiceControlsBuiltTest, DeviceOperationsGiveTheAudioStandInsAnswers)
{
    ASSERT_EQ(ZevAudioSim_SetLevels(7, -1), 0);
    CMediaParserVolume mic;
    for (uint32_t selector : {0u, 1u}) {
        mic.m_uiGetVolume = selector;
        mic.m_uiVolume = 99;
        EXPECT_EQ(Svc()->GetMicroPhoneVolume(&mic), 0);
        EXPECT_EQ(mic.m_uiVolume, selector == 0 ? 7u : 0u);
    }

    CGetDeviceStatus status;
    EXPECT_EQ(Svc()->GetDeviceStatus(&status), 0);
    EXPECT_EQ(status.m_uiStatus, 3u);
    ASSERT_EQ(ZevAudioSim_FailNext("ZEV_GetConnectDevType", 9001), 0);
    {
        mediatest::LogCapture log;
        EXPECT_NE(Svc()->GetDeviceStatus(&status), 0);
        EXPECT_EQ(status.m_uiStatus, 0u);
        EXPECT_TRUE(log.Once("GetDeviceStatus failed", mediatest::kErr));
    }

    const std::string tone = dir_ / "tone.wav";
    audiopeer::WriteWav(tone, audiopeer::Tones(300), 16000);
    CStartPlayFile play;
    play.m_Params.m_strFileName = tone;
    play.m_Params.m_iLoop = 1;
    ASSERT_EQ(Svc()->StartPlayFile(&play), 0);
    ZEV_SIM_PLAY_STATE last;
    ASSERT_EQ(ZevAudioSim_GetLastPlay(&last), 0);
    EXPECT_EQ(play.m_Params.m_uiPlayHandle, static_cast<uint32_t>(last.iIndex));
    ASSERT_TRUE(nuvtest::Eventually([] {
        const ZEV_SIM_ENGINE_STATE e = CtlEngine();
        return e.uiPlaysActive == 0 && e.ulSpeakerSamples >= 4800;
    }));
    ASSERT_EQ(Stop(), 0u);
    EXPECT_NEAR(soxstats::Level(speaker_, "Pk lev dB"), soxstats::Level(tone, "Pk lev dB"), 0.1);
    EXPECT_NEAR(soxstats::Level(speaker_, "RMS lev dB", 4800), soxstats::Level(tone, "RMS lev dB"),
                0.1);
}

}  // namespace
