// The engine's own device files, as its environment names them (microphone, speaker, taps):
// only regular files, never waited on. A start with one it cannot use is refused at once and
// says why in the device's log; a tap file it cannot use is left out while the engine ticks on.
// A microphone at any rate of its range keeps time; one far outside it is refused.
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <list>
#include <memory>

#include "engine_fixture.h"
#include "nuv_android_log.h"
#include "nuv_test_fifo.h"
#include "nuv_test_file_kinds.h"
#include "process_counts.h"

namespace zevtest {
namespace {

// A mono 16-bit WAV of `samples` silent samples at `rate`; the samples are a hole in the file,
// so that a long one costs nothing to make.
void WriteSilentWav(const std::string &path, uint32_t rate, uint64_t samples)
{
    WriteWavFile(path, Pcm(), static_cast<int32_t>(rate));
    std::string head = nuvtest::ReadFile(path);
    const uint32_t data = static_cast<uint32_t>(samples * 2);
    for (int i = 0; i < 4; ++i) {
        head[static_cast<size_t>(4 + i)] = static_cast<char>((36 + data) >> (8 * i));
        head[static_cast<size_t>(40 + i)] = static_cast<char>(data >> (8 * i));
    }
    nuvtest::WriteFile(path, head);
    ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(44 + data)), 0);
}

bool EngineStarted()
{
    ZEV_SIM_ENGINE_STATE s{};
    return ZevAudioSim_GetEngineState(&s) == 0 && s.iInitialised != 0;
}

class DeviceFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        ClearDevices();
        ASSERT_EQ(ZevAudioSim_SetManualClock(1), 0);
    }
    void TearDown() override
    {
        if (EngineStarted()) {
            EXPECT_EQ(ZEV_Terminate(), 0);
        }
        ClearDevices();
        ZevAudioSim_SetManualClock(0);
    }

    nuvtest::ScratchDir dir_;
    Wire wire_;  // outlives the engine, which TearDown stops
};

// Each device file the engine cannot use refuses the start at once with ZEV_ERR_FILE and a line
// that names the file and the reason; nothing of it is opened. A pipe without a reader as the
// speaker held the start (and the engine's lock) for good; a device as the speaker took the
// audio away; a microphone of 2^31 - 1 Hz or 1 Hz sent one packet or none.
TEST_F(DeviceFiles, AStartWithADeviceFileItCannotUseIsRefusedAtOnceSayingWhy)
{
    using nuvtest::FileKind;
    struct Row {
        const char *what;
        const char *variable;
        FileKind kind;  // what stands at the path, unless `make` makes it
        std::function<std::string(const std::string &)> make;
        const char *reason;
    };
    const auto wav = [](uint32_t rate, uint64_t samples) {
        return [rate, samples](const std::string &path) {
            WriteSilentWav(path, rate, samples);
            return path;
        };
    };
    std::unique_ptr<nuvtest::UnwritableFolder> unwritable;
    const Row rows[] = {
        {"microphone: a pipe", "ZEV_AUDIO_MIC", FileKind::kPipe, nullptr, "is not a regular file"},
        {"microphone: a folder", "ZEV_AUDIO_MIC", FileKind::kFolder, nullptr,
         "is not a regular file"},
        {"microphone: a device", "ZEV_AUDIO_MIC", FileKind::kDevice, nullptr,
         "is not a regular file"},
        {"microphone: 1 Hz", "ZEV_AUDIO_MIC", FileKind::kPipe, wav(1, 100), "is at 1 Hz"},
        {"microphone: 7999 Hz", "ZEV_AUDIO_MIC", FileKind::kPipe, wav(7999, 100), "is at 7999 Hz"},
        {"microphone: 48001 Hz", "ZEV_AUDIO_MIC", FileKind::kPipe, wav(48001, 100),
         "is at 48001 Hz"},
        {"microphone: 2^31 - 1 Hz", "ZEV_AUDIO_MIC", FileKind::kPipe, wav(2147483647u, 100),
         "is at 2147483647 Hz"},
        {"microphone: longer than ten minutes", "ZEV_AUDIO_MIC", FileKind::kPipe,
         wav(8000, 8000 * 601), "is longer than 600 s"},
        {"speaker: a pipe", "ZEV_AUDIO_SPEAKER", FileKind::kPipe, nullptr, "speaker file"},
        {"speaker: a folder", "ZEV_AUDIO_SPEAKER", FileKind::kFolder, nullptr, "speaker file"},
        {"speaker: a device", "ZEV_AUDIO_SPEAKER", FileKind::kDevice, nullptr, "speaker file"},
        {"speaker: in a folder that cannot be written", "ZEV_AUDIO_SPEAKER", FileKind::kPipe,
         [&](const std::string &path) {
             unwritable = std::make_unique<nuvtest::UnwritableFolder>(path);
             return *unwritable / "speaker.wav";
         },
         "speaker file"},
        {"taps: a file", "ZEV_AUDIO_TAP_DIR", FileKind::kPipe,
         [](const std::string &path) {
             nuvtest::WriteFile(path, "");
             return path;
         },
         "tap folder"},
        {"taps: a folder that cannot be written", "ZEV_AUDIO_TAP_DIR", FileKind::kPipe,
         [&](const std::string &path) {
             unwritable = std::make_unique<nuvtest::UnwritableFolder>(path);
             return path;
         },
         "tap folder"},
    };
    int n = 0;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        const std::string at = dir_ / ("device" + std::to_string(n++));
        std::unique_ptr<nuvtest::BlockingFifo> fifo;
        std::string path = at;
        if (row.make) {
            path = row.make(at);
        } else if (row.kind == FileKind::kPipe) {
            fifo = std::make_unique<nuvtest::BlockingFifo>(at);
        } else {
            ASSERT_TRUE(nuvtest::MakeFileKind(at, row.kind));
        }
        ClearDevices();
        SetEnv(row.variable, path);
        nuvtest::AndroidLogCapture log;
        const _ZEV_INITPARAMS_STRU init = G722InitRecord();
        std::function<int()> start = [init] { return ZEV_Init(&init); };
        std::unique_ptr<nuvtest::CallOnThread> own;
        nuvtest::CallOnThread &call =
            fifo ? fifo->Run(start) : *(own = std::make_unique<nuvtest::CallOnThread>(start));
        if (!call.Wait(nuvtest::kBoundMs)) {
            ADD_FAILURE() << "the start waits on the file";
            fifo.reset();  // frees it
        } else {
            EXPECT_EQ(call.Result(), ZEV_ERR_FILE);
            EXPECT_NE(log.Text().find("E/ZEV-Audio: ZEV_Init refused: "), std::string::npos)
                << log.Text();
            EXPECT_NE(log.Text().find(path), std::string::npos) << log.Text();
            EXPECT_NE(log.Text().find(row.reason), std::string::npos) << log.Text();
            EXPECT_EQ(nuvtest::DescriptorsOpenOn(path), 0);
        }
        if (fifo) {
            EXPECT_TRUE(fifo->StillAPipe());
        }
        own.reset();
        fifo.reset();
        if (EngineStarted()) {
            ADD_FAILURE() << "the engine started";
            EXPECT_EQ(ZEV_Terminate(), 0);
        }
        unwritable.reset();
    }
}

// A microphone file at any rate of 8000 to 48000 Hz is read in step with the clock: a second of
// ticks reads a second of its samples, also where a 10 ms block is not a whole number of them.
TEST_F(DeviceFiles, AMicrophoneAtAnyRateOfItsRangeKeepsTime)
{
    for (uint32_t rate : {8000u, 11025u, 22050u, 44100u, 48000u}) {
        SCOPED_TRACE(rate);
        const std::string mic = dir_ / ("mic" + std::to_string(rate) + ".wav");
        WriteSilentWav(mic, rate, rate * 2);
        SetEnv("ZEV_AUDIO_MIC", mic);
        const _ZEV_INITPARAMS_STRU init = G722InitRecord();
        ASSERT_EQ(ZEV_Init(&init), 0);
        Wire wire;
        int32_t ch = -1;
        ASSERT_EQ(ZEV_CreateChannel(&ch), 0);
        _ZEV_CODEC_PARAMS_STRU c = G722Codec();
        _ZEV_ENCODE_MODE_STRU mode = {0, 0};
        ASSERT_EQ(ZEV_SetSendCodec(ch, &c, &mode), 0);
        ASSERT_EQ(ZEV_SetSendTransport(ch, &Wire::Transport, &wire), 0);
        ASSERT_EQ(ZEV_StartSend(ch), 0);
        ASSERT_EQ(ZevAudioSim_Step(100), 0);
        ZEV_SIM_ENGINE_STATE s{};
        ASSERT_EQ(ZevAudioSim_GetEngineState(&s), 0);
        EXPECT_EQ(s.ulMicSamples, rate);
        EXPECT_GE(wire.Of(ZEV_PACK_RTP).size(), 49u);  // a G.722 packet every 20 ms
        ASSERT_EQ(ZEV_Terminate(), 0);
    }
}

// Tap files that are not regular files are left out: a pipe nobody reads as a channel's event
// log (whose open held the channel's creation, and the engine's lock, for good) and a device as
// the encoder's tap. The engine ticks on, stops in time, and opens neither.
TEST_F(DeviceFiles, TapFilesThatAreNotRegularFilesAreLeftOutWhileTheEngineTicks)
{
    ASSERT_EQ(ZevAudioSim_SetManualClock(0), 0);
    SetEnv("ZEV_AUDIO_MIC", "tone:440:-6");
    SetEnv("ZEV_AUDIO_TAP_DIR", dir_.Path());
    const _ZEV_INITPARAMS_STRU init = G722InitRecord();
    ASSERT_EQ(ZEV_Init(&init), 0);
    // A fresh engine's first channel is channel 0.
    const std::string device = dir_ / "ch0_encoder_in_16000.wav";
    ASSERT_TRUE(nuvtest::MakeFileKind(device, nuvtest::FileKind::kDevice));
    {
        nuvtest::BlockingFifo events(dir_ / "ch0_events.jsonl");
        nuvtest::CallOnThread &call = events.Run([&] {
            int32_t ch = -1;
            _ZEV_CODEC_PARAMS_STRU c = G722Codec();
            _ZEV_ENCODE_MODE_STRU mode = {0, 0};
            if (ZEV_CreateChannel(&ch) != 0 || ch != 0 || ZEV_SetSendCodec(ch, &c, &mode) != 0 ||
                ZEV_SetSendTransport(ch, &Wire::Transport, &wire_) != 0 || ZEV_StartSend(ch) != 0) {
                return -1;
            }
            return ZevAudioSim_WaitTicks(20, nuvtest::kBoundMs);
        });
        ASSERT_TRUE(call.Wait(nuvtest::kBoundMs)) << "the channel waits on its event log";
        EXPECT_EQ(call.Result(), 0) << "the engine stopped ticking";
        EXPECT_FALSE(wire_.Of(ZEV_PACK_RTP).empty());
        EXPECT_EQ(nuvtest::DescriptorsOpenOn(events.Path()), 0);
        EXPECT_EQ(nuvtest::DescriptorsOpenOn(device), 0);
        nuvtest::CallOnThread &stop = events.Run([] { return ZEV_Terminate(); });
        ASSERT_TRUE(stop.Wait(nuvtest::kBoundMs)) << "the stop waits on a tap file";
        EXPECT_EQ(stop.Result(), 0);
        EXPECT_TRUE(events.StillAPipe());
    }
}

// The engine's own files on storage that stops answering (ZevAudioSim_HoldDeviceFiles). Calls
// that may wait on a held file run on threads of their own, joined once the files answer again.
// Real time: the engine's stop waits out its bound for the held threads (a second), a start its
// own for the speaker (half a second).
class StalledDeviceFiles : public DeviceFiles {
protected:
    void TearDown() override
    {
        Release();
        calls_.clear();
        DeviceFiles::TearDown();
    }
    nuvtest::CallOnThread &Run(std::function<int()> call)
    {
        calls_.push_back(std::make_unique<nuvtest::CallOnThread>(std::move(call)));
        return *calls_.back();
    }
    void Hold() { EXPECT_EQ(ZevAudioSim_HoldDeviceFiles(1), 0); }
    void Release() { EXPECT_EQ(ZevAudioSim_HoldDeviceFiles(0), 0); }

private:
    std::list<std::unique_ptr<nuvtest::CallOnThread>> calls_;
};

// While the speaker and the taps do not answer, the ticks and a channel's calls (its end among
// them) go on and the engine stops within its bound, letting their threads go. Once the storage
// answers, those threads finish the files: the speaker holds every sample played, the encoder's
// tap every sample encoded, the event log every event up to the channel's end.
TEST_F(StalledDeviceFiles, TheSpeakerAndTheTapsHoldUpNeitherTheTicksNorTheStop)
{
    const std::string speaker = dir_ / "speaker.wav";
    SetEnv("ZEV_AUDIO_MIC", "tone:440:-6");
    SetEnv("ZEV_AUDIO_SPEAKER", speaker);
    SetEnv("ZEV_AUDIO_TAP_DIR", dir_.Path());
    const _ZEV_INITPARAMS_STRU init = G722InitRecord();
    ASSERT_EQ(ZEV_Init(&init), 0);
    int32_t ch = -1;
    _ZEV_CODEC_PARAMS_STRU c = G722Codec();
    _ZEV_ENCODE_MODE_STRU mode = {0, 0};
    ASSERT_EQ(ZEV_CreateChannel(&ch), 0);
    ASSERT_EQ(ch, 0);  // a fresh engine's first channel
    ASSERT_EQ(ZEV_SetSendCodec(ch, &c, &mode), 0);
    ASSERT_EQ(ZEV_SetSendTransport(ch, &Wire::Transport, &wire_), 0);
    ASSERT_EQ(ZEV_StartSend(ch), 0);
    Pcm ramp(480);
    for (size_t i = 0; i < ramp.size(); ++i) {
        ramp[i] = static_cast<int16_t>(50 * (i + 1));
    }
    const std::string played = dir_ / "ramp.wav";
    WriteWavFile(played, ramp, 16000);
    const _ZEV_FILE_PARAMS_STRU file = {ZEV_FILE_BY_NAME, played.c_str(), 0};
    int32_t index = 0;
    ASSERT_EQ(ZEV_PlayPCM(&index, &file, -1, 1, 1.0f), 0);
    constexpr int kBefore = 10;
    constexpr int kHeld = 100;
    ASSERT_EQ(ZevAudioSim_Step(kBefore), 0);

    Hold();
    nuvtest::CallOnThread &ticks = Run([] { return ZevAudioSim_Step(kHeld); });
    ASSERT_TRUE(ticks.Wait(nuvtest::kBoundMs)) << "a tick waits for a held file";
    EXPECT_EQ(ticks.Result(), 0);
    EXPECT_TRUE(nuvtest::Eventually([] { return ZevAudioSim_DeviceFilesHeld() > 0; }));
    nuvtest::CallOnThread &end = Run([ch] {
        return ZEV_StopSend(ch) != 0 ? -1 : ZEV_DeleteChannel(ch);  // events, the channel's end
    });
    ASSERT_TRUE(end.Wait(nuvtest::kBoundMs)) << "a channel's call waits for its event log";
    EXPECT_EQ(end.Result(), 0);
    nuvtest::CallOnThread &stop = Run([] { return ZEV_Terminate(); });
    ASSERT_TRUE(stop.Wait(nuvtest::kBoundMs)) << "the stop waits for a held file";
    EXPECT_EQ(stop.Result(), 0);
    EXPECT_GT(ZevAudioSim_DeviceFilesHeld(), 0);

    Release();
    constexpr size_t kSamples = (kBefore + kHeld) * 160;
    Pcm got;
    int32_t rate = 0;
    ASSERT_TRUE(nuvtest::Eventually([&] {
        return ReadWavFile(speaker, &got, &rate) && got.size() == kSamples;
    })) << got.size()
        << " speaker samples";
    for (size_t i = 0; i < got.size(); ++i) {
        ASSERT_EQ(got[i], ramp[i % ramp.size()]) << i;
    }
    // A 20 ms packet is encoded every second tick.
    Pcm sent;
    EXPECT_TRUE(nuvtest::Eventually([&] {
        return ReadWavFile(dir_ / "ch0_encoder_in_16000.wav", &sent, &rate) &&
               sent.size() == kSamples;
    })) << sent.size()
        << " encoder samples";
    std::string events;
    EXPECT_TRUE(nuvtest::Eventually([&] {
        events = nuvtest::ReadFile(dir_ / "ch0_events.jsonl");
        return events.find("\"event\":\"delete\"") != std::string::npos;
    })) << events;
    EXPECT_LT(events.find("\"event\":\"start_send\""), events.find("\"event\":\"stop_send\""));
    EXPECT_LT(events.find("\"event\":\"stop_send\""), events.find("\"event\":\"delete\""));
}

// A speaker whose storage does not answer refuses the start within the start's bound, with a
// line in the device's log; the engine then starts again once it answers.
TEST_F(StalledDeviceFiles, AStartWhoseSpeakerDoesNotAnswerIsRefusedInTime)
{
    const std::string speaker = dir_ / "speaker.wav";
    SetEnv("ZEV_AUDIO_SPEAKER", speaker);
    const _ZEV_INITPARAMS_STRU init = G722InitRecord();
    nuvtest::AndroidLogCapture log;
    Hold();
    nuvtest::CallOnThread &start = Run([&init] { return ZEV_Init(&init); });
    ASSERT_TRUE(start.Wait(nuvtest::kBoundMs)) << "the start waits for the held speaker";
    EXPECT_EQ(start.Result(), ZEV_ERR_FILE);
    EXPECT_FALSE(EngineStarted());
    EXPECT_NE(log.Text().find("E/ZEV-Audio: ZEV_Init refused: speaker file " + speaker +
                              " did not open within"),
              std::string::npos)
        << log.Text();
    Release();
    ASSERT_EQ(ZEV_Init(&init), 0);
    ASSERT_EQ(ZEV_Terminate(), 0);
    Pcm got;
    int32_t rate = 0;
    EXPECT_TRUE(ReadWavFile(speaker, &got, &rate));
}

// The storage answers after the start gave up on it: the refused start's file thread leaves the
// speaker file as it was (a later start may be writing it by then).
TEST_F(StalledDeviceFiles, ARefusedStartLeavesTheSpeakerFileAsItWas)
{
    const std::string speaker = dir_ / "speaker.wav";
    WriteWavFile(speaker, Pcm(800, 1234), 16000);
    const std::string before = nuvtest::ReadFile(speaker);
    SetEnv("ZEV_AUDIO_SPEAKER", speaker);
    const _ZEV_INITPARAMS_STRU init = G722InitRecord();
    Hold();
    nuvtest::CallOnThread &start = Run([&init] { return ZEV_Init(&init); });
    ASSERT_TRUE(start.Wait(nuvtest::kBoundMs)) << "the start waits for the held speaker";
    EXPECT_EQ(start.Result(), ZEV_ERR_FILE);
    Release();
    // Its file thread, let go, has ended.
    ASSERT_TRUE(proccount::ThreadsSettle([](const std::vector<std::string> &names) {
        return proccount::Named(names, "ZevAudioDevFile") == 0;
    }));
    EXPECT_EQ(nuvtest::ReadFile(speaker), before);
}

}  // namespace
}  // namespace zevtest
