// Audio preview and recording at the service over the build's service libraries and the engine
// stand-ins: the preview sends G.722 to its own port inside the configured range (`ss`) and the
// speaker plays the microphone's speech as spandsp codes and decodes it; a call to the far end
// records each type in turn, the files read against the microphone and the engine's taps
// (`soxi` for the rate and length), and the closes stop the recording first.
#include <algorithm>
#include <atomic>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "MediaAudioParams.h"
#include "MediaRequestAudio.h"
#include "record_files.h"
#include "service_call_fixture.h"
#include "signals.h"

namespace {

using audiopeer::Pcm;

// True when `mixed` is, 10 ms block by block (160 samples, as the engine records), a stretch
// of `sent` plus a block of `played`, clamped; in a tick where one side had nothing the other
// stands alone. Most blocks must hold both sides.
bool IsMixOf(const Pcm &mixed, const Pcm &sent, const Pcm &played)
{
    constexpr size_t kBlock = 160;
    // Block k of the mix against sent[s...] (none: silence) and played[p...] (none: silence).
    auto sums = [&](size_t k, const int16_t *s, const int16_t *p) {
        for (size_t i = 0; i < kBlock; ++i) {
            const int32_t sum = (s != nullptr ? s[i] : 0) + (p != nullptr ? p[i] : 0);
            if (mixed[k + i] != std::clamp<int32_t>(sum, -32768, 32767)) {
                return false;
            }
        }
        return true;
    };
    // A played block that completes block k with `s` (null: the mix alone); every block is
    // tried, as a clamped sample leaves no part of the block to look it up by.
    auto withPlayed = [&](size_t k, const int16_t *s) {
        for (size_t p = 0; p + kBlock <= played.size(); p += kBlock) {
            if (sums(k, s, &played[p])) {
                return true;
            }
        }
        return false;
    };
    const size_t count = mixed.size() / kBlock;
    for (size_t a = 0; a + mixed.size() <= sent.size() + kBlock; a += kBlock) {
        size_t both = 0;
        size_t k = 0;
        for (size_t n = 0; n < count; ++n, k += kBlock) {
            const int16_t *s = a + k + kBlock <= sent.size() ? &sent[a + k] : nullptr;
            if (s != nullptr && withPlayed(k, s)) {
                ++both;
            } else if (!(s != nullptr && sums(k, s, nullptr)) && !withPlayed(k, nullptr)) {
                break;
            }
        }
        if (k == count * kBlock && both * 2 >= count) {
            return true;
        }
    }
    return false;
}

class ServiceRecordBuiltTest : public svccall::ServiceCallTest {
protected:
    void SetUp() override
    {
        mic_ = dir_ / "mic.wav";
        speaker_ = dir_ / "speaker.wav";
        audiopeer::WriteWav(mic_, codec_test::Speech(4.0, 16000), 16000);
        audiopeer::UseStandInFiles(mic_, speaker_, dir_.Path());
        ServiceCallTest::SetUp();
    }
    void TearDown() override
    {
        ServiceCallTest::TearDown();
        audiopeer::ForgetStandInFiles();
    }
    CStartRecord RecRequest(uint32_t id, uint16_t type, const std::string &file)
    {
        CStartRecord r;
        r.m_uiSessionId = id;
        r.m_usRecordType = type;
        r.m_strFileName = dir_ / file;
        r.m_strCodecName = "L16";
        r.m_uiSampleFreq = 16000;
        return r;
    }

    nuvtest::ScratchDir dir_;
    std::string mic_, speaker_;
};

TEST_F(ServiceRecordBuiltTest, APreviewPlaysTheMicrophoneBackThroughItsOwnPort)
{
    CMediaServiceConfig c = *Svc()->GetConfigPtr();
    c.m_usAudioStartPort =
        transport_test::FreeEvenBlock(static_cast<uint16_t>(20000 + getpid() % 200 * 40), 40);
    c.m_usAudioEndPort = static_cast<uint16_t>(c.m_usAudioStartPort + 39);
    ASSERT_EQ(Svc()->MediaServiceConfig(&c), 0);
    uint32_t templateOption = 0;
    {
        MediaLocker lock(GetMediaServiceGlobal()->m_Mutex);
        templateOption = Svc()->GetAudioParamsPtr()->m_Device.m_uiOption;
    }

    CStartAudioPreview start;
    start.m_Device.m_usCaptureIndex = 1;
    start.m_Device.m_usPlaybackIndex = 2;
    start.m_Codec.m_strCodecName = "G722";
    start.m_Codec.m_uiPt = 9;
    ASSERT_EQ(Svc()->StartAudioPreview(&start), 0);
    const uint32_t id = start.m_uiPreviewId;
    ASSERT_NE(id, 0u);
    const CMediaAudioParams &p = *Session(id)->GetAudioParamsPtr();
    EXPECT_EQ(p.m_Trans.m_LocalAddr.m_strIp, "127.0.0.1");
    EXPECT_EQ(p.m_Trans.m_RemoteAddr.m_strIp, "127.0.0.1");
    // The range is free: its first port is bound.
    EXPECT_EQ(p.m_Trans.m_LocalAddr.m_usRtpPort, c.m_usAudioStartPort);
    EXPECT_EQ(p.m_Trans.m_RemoteAddr.m_usRtpPort, c.m_usAudioStartPort);
    EXPECT_EQ(p.m_Encoder.m_strCodecName, "G722");
    EXPECT_EQ(p.m_Decoder.m_uiPt, 9u);
    EXPECT_EQ(p.m_Device.m_uiInDeviceId, 1u);
    EXPECT_EQ(p.m_Device.m_uiOutDeviceId, 2u);
    EXPECT_EQ(p.m_Device.m_uiOption, templateOption);  // ANC and AEC 0

    const int32_t channel = AudioChannel(id);
    ASSERT_TRUE(nuvtest::Eventually(
        [&] { return sessioncall::Stats(channel).uiPacketsReceived >= 60; }, 5000));
    EXPECT_EQ(sessioncall::ChannelState(channel).stSendCodec.iPayloadType, 9);
    const std::set<std::string> sockets = audiotest::UdpSockets();
    EXPECT_EQ(sockets.count(audiotest::At("127.0.0.1", c.m_usAudioStartPort)), 1u);

    // A second preview would take the pair from the first: it waits until the first ends.
    CStartAudioPreview second = start;
    EXPECT_EQ(Svc()->StartAudioPreview(&second), -1);
    EXPECT_EQ(second.m_uiPreviewId, 0u);
    CStopAudioPreview stop;
    stop.m_uiPreviewId = id;
    EXPECT_EQ(Svc()->StopAudioPreview(&stop), 0);
    EXPECT_EQ(Session(id), nullptr);
    EXPECT_EQ(stop.m_uiPreviewId, id);
    EXPECT_TRUE(
        nuvtest::Eventually([&] { return sessioncall::ChannelState(channel).iExists == 0; }));

    // ANC 1 packs the option word anew; that preview is stopped at once.
    CStartAudioPreview anc = start;
    anc.m_Device.m_Option.m_iOptionAnc = 1;
    c.m_usAudioStartPort = static_cast<uint16_t>(c.m_usAudioStartPort + 20);
    ASSERT_EQ(Svc()->MediaServiceConfig(&c), 0);
    ASSERT_EQ(Svc()->StartAudioPreview(&anc), 0);
    CMediaAudioDevice &device = Session(anc.m_uiPreviewId)->GetAudioParamsPtr()->m_Device;
    EXPECT_EQ(device.m_Option.m_iOptionAnc, 1);
    EXPECT_EQ(device.m_uiOption, device.m_Option.GetOption());
    EXPECT_NE(device.m_uiOption, templateOption);
    CStopAudioPreview stopAnc;
    stopAnc.m_uiPreviewId = anc.m_uiPreviewId;
    EXPECT_EQ(Svc()->StopAudioPreview(&stopAnc), 0);
    EXPECT_EQ(Stop(), 0u);  // the speaker file is written

    Pcm speaker;
    ASSERT_TRUE(audiopeer::ReadWav(speaker_, &speaker));
    audiopeer::ExpectSpeakerHoldsMicG722(speaker, mic_, dir_.Path(), channel);
}

// One call to the far end; each record type records about half a second in turn.
TEST_F(ServiceRecordBuiltTest, EachTypeRecordsItsSideOfACall)
{
    tagMEDIA_CHAN_PARAMS chan;
    const uint32_t id = AudioCall(&chan);
    tagMEDIA_STREAM_PARAMS stream;
    VideoStream(id, &stream);
    const int32_t channel = AudioChannel(id);
    std::atomic<bool> done{false};
    std::thread far([&] {
        while (!done) {
            (void)peer_->SendG722(audiopeer::Tones(400), 9, 0x77);
        }
    });
    ASSERT_TRUE(nuvtest::Eventually(
        [&] { return sessioncall::ChannelState(channel).iPlaying != 0; }, 5000));

    // The microphone alone, without a session: until the file holds half a second.
    CStartRecord mic = RecRequest(0, 0, "rec0.wav");
    EXPECT_EQ(Svc()->StartRecord(&mic), 0);
    EXPECT_TRUE(nuvtest::Eventually([&] {
        std::ifstream f(mic.m_strFileName, std::ios::binary | std::ios::ate);
        return f && f.tellg() >= 44 + 16000;
    }));
    CStopRecord stopMic;
    EXPECT_EQ(Svc()->StopRecord(&stopMic), 0);

    for (uint16_t type : {1, 2, 3}) {
        const uint32_t before = sessioncall::Stats(channel).uiRecordedSamples;
        CStartRecord r = RecRequest(id, type, "rec" + std::to_string(type) + ".wav");
        EXPECT_EQ(Svc()->StartRecord(&r), 0) << type;
        EXPECT_TRUE(nuvtest::Eventually([&] {
            return sessioncall::Stats(channel).uiRecordedSamples >= before + 8000;
        })) << type;
        CStopRecord stop;
        stop.m_uiSessionId = id;
        EXPECT_EQ(Svc()->StopRecord(&stop), 0) << type;
        EXPECT_TRUE(nuvtest::Eventually([&] {
            return sessioncall::ChannelState(channel).iRecording == 0;
        })) << type;
    }
    // The video service's record writes nothing.
    for (uint16_t type : {4, 5, 6}) {
        CStartRecord r =
            RecRequest(type == 4 ? 0 : id, type, "rec" + std::to_string(type) + ".wav");
        EXPECT_EQ(Svc()->StartRecord(&r), 0) << type;
        CStopRecord stop;
        stop.m_uiSessionId = type == 4 ? 0 : id;
        stop.m_usRecordType = type;
        EXPECT_EQ(Svc()->StopRecord(&stop), 0) << type;
        EXPECT_NE(access(r.m_strFileName.c_str(), F_OK), 0) << type;
    }

    // A send-only close leaves the recording running; closing both ways stops it first. The
    // close waits for two ticks of this recording: a G.722 packet takes two ticks and the send
    // side drops a half packet when it closes, so a close before the next tick would keep the
    // last sent block of the mixed recording out of the encoder's tap.
    const uint32_t closeBefore = sessioncall::Stats(channel).uiRecordedSamples;
    CStartRecord r = RecRequest(id, 3, "close.wav");
    EXPECT_EQ(Svc()->StartRecord(&r), 0);
    EXPECT_TRUE(nuvtest::Eventually(
        [&] { return sessioncall::Stats(channel).uiRecordedSamples >= closeBefore + 320; }));
    EXPECT_EQ(Svc()->CloseChannel(id, MEDIA_CHANNEL_AUDIO, MEDIA_DIR_SEND), 0);
    const uint32_t recorded = sessioncall::Stats(channel).uiRecordedSamples;
    EXPECT_TRUE(nuvtest::Eventually(
        [&] { return sessioncall::Stats(channel).uiRecordedSamples > recorded + 1600; }));
    EXPECT_EQ(Svc()->CloseChannel(id, MEDIA_CHANNEL_AUDIO, MEDIA_DIR_BOTH), 0);
    EXPECT_TRUE(
        nuvtest::Eventually([&] { return sessioncall::ChannelState(channel).iExists == 0; }));
    done = true;
    far.join();
    EXPECT_EQ(Svc()->CloseStream(id, MEDIA_CHANNEL_VIDEO), 0);
    EXPECT_EQ(Stop(), 0u);  // the taps are written

    std::string events;
    {
        std::ifstream f(dir_ / ("ch" + std::to_string(channel) + "_events.jsonl"));
        events.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    }
    const size_t lastStop = events.rfind("\"record_stop\"");
    ASSERT_NE(lastStop, std::string::npos);
    EXPECT_LT(lastStop, events.find("\"delete\""));

    Pcm micPcm;
    ASSERT_TRUE(audiopeer::ReadWav(mic_, &micPcm));
    const Pcm sent = recfiles::Tap(dir_, channel, "encoder_in");
    const Pcm played = recfiles::Played(dir_, channel);
    Pcm rec[4];
    for (int type = 0; type < 4; ++type) {
        const std::string path = dir_ / ("rec" + std::to_string(type) + ".wav");
        const std::pair<int, long> info = recfiles::Soxi(path);
        EXPECT_EQ(info.first, 16000) << type;
        EXPECT_GE(info.second, 8000) << type;
        ASSERT_TRUE(audiopeer::ReadWav(path, &rec[type])) << type;
        EXPECT_EQ(static_cast<long>(rec[type].size()), info.second) << type;
    }
    EXPECT_TRUE(audiopeer::Align(micPcm, rec[0]).exact);
    EXPECT_TRUE(audiopeer::Align(sent, rec[1]).exact);
    EXPECT_TRUE(audiopeer::Align(played, rec[2]).exact);
    EXPECT_TRUE(IsMixOf(rec[3], sent, played));
}

}  // namespace
