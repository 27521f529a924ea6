// Files a host names for plays and recordings, however they behave: a pipe nobody opens the
// other end of is refused at once while the engine ticks on, a recording refused at its start
// leaves no file behind, a short file played in a loop is read once, and a file that stops
// answering stalls only its own play or recording.
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <functional>
#include <list>

#include "engine_fixture.h"
#include "nuv_test_fifo.h"

namespace zevtest {
namespace {

_ZEV_CODEC_PARAMS_STRU L16(int32_t rate)
{
    return Codec("L16", 0, rate, 0, 0);
}

bool Exists(const std::string &path)
{
    return access(path.c_str(), F_OK) == 0;
}

// The engine with its own 10 ms thread, a tone as microphone and one G.722 channel sending.
class ThreadedFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        ClearDevices();
        SetEnv("ZEV_AUDIO_MIC", "tone:440:-6");
        _ZEV_INITPARAMS_STRU init = G722InitRecord();
        ASSERT_EQ(ZEV_Init(&init), 0);
        started_ = true;
        ASSERT_EQ(ZEV_CreateChannel(&ch_), 0);
        _ZEV_CODEC_PARAMS_STRU c = G722Codec();
        _ZEV_ENCODE_MODE_STRU mode = {0, 0};
        ASSERT_EQ(ZEV_SetSendCodec(ch_, &c, &mode), 0);
        ASSERT_EQ(ZEV_SetSendTransport(ch_, &Wire::Transport, &wire_), 0);
        ASSERT_EQ(ZEV_StartSend(ch_), 0);
    }
    void TearDown() override
    {
        if (started_) {
            EXPECT_EQ(ZEV_Terminate(), 0);
        }
        ClearDevices();
    }

    nuvtest::ScratchDir dir_;
    Wire wire_;
    int32_t ch_ = -1;
    bool started_ = false;
};

// Recording into a pipe nobody reads, or playing one nobody writes: each start answers that the
// file cannot be used without ever waiting on the pipe (its file thread has ended while nobody
// opened the other end), the engine ticks on meanwhile and the pipe is left as it was.
TEST_F(ThreadedFiles, APipeIsRefusedAtOnceWhileTheEngineTicks)
{
    struct Row {
        const char *what;
        std::function<int32_t(const _ZEV_FILE_PARAMS_STRU *)> start;
    };
    const int32_t ch = ch_;
    const Row rows[] = {
        {"channel recording",
         [ch](const _ZEV_FILE_PARAMS_STRU *f) {
             _ZEV_CODEC_PARAMS_STRU c = L16(16000);
             return ZEV_StartRecording(ch, f, &c, 2);
         }},
        {"microphone recording",
         [](const _ZEV_FILE_PARAMS_STRU *f) {
             _ZEV_CODEC_PARAMS_STRU c = L16(8000);
             return ZEV_StartRecordingMicrophone(f, &c);
         }},
        {"play of a WAV",
         [](const _ZEV_FILE_PARAMS_STRU *f) {
             int32_t index = 0;
             return ZEV_PlayPCM(&index, f, -1, 1, 1.0f);
         }},
        {"play of raw samples",
         [](const _ZEV_FILE_PARAMS_STRU *f) {
             int32_t index = 0;
             return ZEV_PlayPCM_EX(&index, f, 0, 2, 1, 1.0f);
         }},
        {"play to the far end",
         [ch](const _ZEV_FILE_PARAMS_STRU *f) {
             return ZEV_PlayPCMToRemote(ch, f, 0, 0, 0, 1.0f);
         }},
    };
    int n = 0;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        nuvtest::BlockingFifo fifo(dir_ / ("pipe" + std::to_string(n++)));
        // The call's thread owns the file record and its name: a start still running when this
        // turn gives up on it reads nothing of the turn's. `rows` outlives the pipe, whose end
        // frees and joins the thread.
        nuvtest::CallOnThread &start = fifo.Run([&row, path = fifo.Path()] {
            const _ZEV_FILE_PARAMS_STRU file = {ZEV_FILE_BY_NAME, path.c_str(), 0};
            return row.start(&file);
        });
        // A start that waited on the pipe would still answer, after its own bound; its file
        // thread would wait on until the pipe frees it.
        ASSERT_TRUE(start.Wait(nuvtest::kBoundMs)) << "the start waits on the pipe";
        EXPECT_EQ(start.Result(), ZEV_ERR_FILE);
        EXPECT_EQ(ZevAudioSim_WaitFileThreads(nuvtest::kBoundMs), 0)
            << "a file thread waits on the pipe";
        nuvtest::CallOnThread &ticks = fifo.Run([] { return ZevAudioSim_WaitTicks(5, 2000); });
        ASSERT_TRUE(ticks.Wait(nuvtest::kBoundMs)) << "the engine's lock is held";
        EXPECT_EQ(ticks.Result(), 0) << "the engine stopped ticking";
        EXPECT_TRUE(fifo.StillAPipe());
    }
    ZEV_SIM_CHANNEL_STATE s;
    ASSERT_EQ(ZevAudioSim_GetChannelState(ch_, &s), 0);
    EXPECT_EQ(s.iRecording, 0);
    EXPECT_EQ(s.iRemotePlay, 0);
}

// Files may grow to `bytes` while it lives: a write beyond fails (EFBIG) as on a full disk,
// without the signal that would end the program.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        EXPECT_EQ(getrlimit(RLIMIT_FSIZE, &saved_), 0);
        oldSignal_ = signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    }
    ~FileSizeLimit()
    {
        EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &saved_), 0);
        signal(SIGXFSZ, oldSignal_);
    }

private:
    rlimit saved_{};
    sighandler_t oldSignal_ = SIG_DFL;
};

class Files : public ManualEngine {
protected:
    nuvtest::ScratchDir dir_;
};

// Every start refused leaves no file: one whose header does not fit, a rate the engine does not
// record at, a channel that is not there.
TEST_F(Files, ARefusedRecordingLeavesNoFile)
{
    StartEngine("", "");
    Wire wire;
    const int32_t ch = G722Channel(&wire);
    struct Row {
        const char *what;
        bool microphone;
        int32_t channel;
        int32_t rate;
        rlim_t limit;  // the size files may grow to; 0 none
        int32_t result;
    };
    const Row rows[] = {
        {"channel, no room for the header", false, ch, 16000, 16, ZEV_ERR_FILE},
        {"microphone, no room for the header", true, -1, 16000, 16, ZEV_ERR_FILE},
        {"channel, a rate not recorded", false, ch, 7000, 0, ZEV_ERR_BAD_VALUE},
        {"microphone, a rate not recorded", true, -1, 96000, 0, ZEV_ERR_BAD_VALUE},
        {"a channel that is not there", false, ch + 7, 16000, 0, ZEV_ERR_BAD_CHANNEL},
    };
    int n = 0;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        const std::string path = dir_ / ("rec" + std::to_string(n++) + ".wav");
        const _ZEV_FILE_PARAMS_STRU file = {ZEV_FILE_BY_NAME, path.c_str(), 0};
        _ZEV_CODEC_PARAMS_STRU codec = L16(row.rate);
        {
            std::unique_ptr<FileSizeLimit> limit;
            if (row.limit != 0) {
                limit = std::make_unique<FileSizeLimit>(row.limit);
            }
            EXPECT_EQ(row.microphone ? ZEV_StartRecordingMicrophone(&file, &codec)
                                     : ZEV_StartRecording(row.channel, &file, &codec, 0),
                      row.result);
        }
        EXPECT_FALSE(Exists(path));
    }
    ZEV_SIM_ENGINE_STATE e;
    ASSERT_EQ(ZevAudioSim_GetEngineState(&e), 0);
    EXPECT_EQ(e.iMicRecording, 0);
    ZEV_SIM_CHANNEL_STATE s;
    ASSERT_EQ(ZevAudioSim_GetChannelState(ch, &s), 0);
    EXPECT_EQ(s.iRecording, 0);
}

// A short file played in a loop is read once, when the play starts: emptied afterwards, it still
// plays as it was, every turn of it and no more, however short it is.
TEST_F(Files, AShortFileInALoopIsReadOnce)
{
    struct Row {
        size_t samples;
        int32_t loop;   // further plays after the first, -1 endless
        size_t played;  // samples in the 30 ticks stepped
    };
    constexpr size_t kTicks = 30;
    const Row rows[] = {
        {160, -1, kTicks * 160}, {1, -1, kTicks * 160}, {3, 99, 300}, {7, 0, 7}, {161, 1, 322}};
    int n = 0;
    for (const Row &row : rows) {
        SCOPED_TRACE(std::to_string(row.samples) + " samples, loop " + std::to_string(row.loop));
        const std::string speaker = dir_ / ("speaker" + std::to_string(n++) + ".wav");
        StartEngine("", speaker);
        Pcm ramp(row.samples);
        for (size_t i = 0; i < ramp.size(); ++i) {
            ramp[i] = static_cast<int16_t>(100 * (i + 1));
        }
        const std::string path = dir_ / "ramp.wav";
        WriteWavFile(path, ramp, 16000);
        const _ZEV_FILE_PARAMS_STRU file = {ZEV_FILE_BY_NAME, path.c_str(), 0};
        int32_t index = 0;
        ASSERT_EQ(ZEV_PlayPCM(&index, &file, row.loop, 1, 1.0f), 0);
        ASSERT_EQ(truncate(path.c_str(), 0), 0);
        Step(kTicks, {});
        ZEV_SIM_ENGINE_STATE e;
        ASSERT_EQ(ZevAudioSim_GetEngineState(&e), 0);
        const bool playing = row.played == kTicks * 160;
        EXPECT_EQ(e.uiPlaysActive, playing ? 1u : 0u);
        EXPECT_EQ(ZEV_StopPlayingFile(index), playing ? ZEV_OK : ZEV_ERR_BAD_VALUE);
        StopEngine();
        Pcm got;
        int32_t rate = 0;
        ASSERT_TRUE(ReadWavFile(speaker, &got, &rate));
        ASSERT_EQ(got.size(), kTicks * 160);
        for (size_t i = 0; i < got.size(); ++i) {
            ASSERT_EQ(got[i], i < row.played ? ramp[i % ramp.size()] : 0) << i;
        }
    }
}

// Holds every file thread while it lives, as a mount that stops answering would
// (ZevAudioSim_HoldFiles). Calls that may wait on a held file run on threads of their own,
// joined once it lets the files go.
class HeldFiles {
public:
    HeldFiles() { EXPECT_EQ(ZevAudioSim_HoldFiles(1), 0); }
    ~HeldFiles()
    {
        EXPECT_EQ(ZevAudioSim_HoldFiles(0), 0);
        calls_.clear();
    }
    nuvtest::CallOnThread &Run(std::function<int()> call)
    {
        calls_.push_back(std::make_unique<nuvtest::CallOnThread>(std::move(call)));
        return *calls_.back();
    }

private:
    std::list<std::unique_ptr<nuvtest::CallOnThread>> calls_;
};

// While a file does not answer the engine ticks on and a level read answers at once.
void ExpectTheEngineGoesOn(HeldFiles &held)
{
    nuvtest::CallOnThread &ticks = held.Run([] { return ZevAudioSim_WaitTicks(20, 2000); });
    ASSERT_TRUE(ticks.Wait(nuvtest::kBoundMs));
    EXPECT_EQ(ticks.Result(), 0) << "the engine stopped ticking";
    nuvtest::CallOnThread &level = held.Run([] {
        uint32_t in = 0;
        return ZEV_GetInputLevel(&in);
    });
    ASSERT_TRUE(level.Wait(nuvtest::kBoundMs));
    EXPECT_EQ(level.Result(), 0);
    EXPECT_LT(level.TookMs(), 50.0);
}

// Real time: the starts and stops below wait out their bound (half a second), the engine's stop
// its own (a second).
class StalledFiles : public ThreadedFiles {};

// A start whose file does not open in time is refused within its bound, and what the late open
// then makes of a recording's file is removed; the play's file is the host's and stays.
TEST_F(StalledFiles, AStartWhoseFileDoesNotAnswerIsRefusedInTime)
{
    const std::string recording = dir_ / "held.wav";
    const std::string played = dir_ / "play.wav";
    WriteWavFile(played, Pcm(1600, 1000), 16000);
    struct Row {
        const char *what;
        std::function<int32_t()> start;
    };
    const Row rows[] = {
        {"microphone recording",
         [&] {
             const _ZEV_FILE_PARAMS_STRU file = {ZEV_FILE_BY_NAME, recording.c_str(), 0};
             _ZEV_CODEC_PARAMS_STRU c = L16(8000);
             return ZEV_StartRecordingMicrophone(&file, &c);
         }},
        {"play",
         [&] {
             const _ZEV_FILE_PARAMS_STRU file = {ZEV_FILE_BY_NAME, played.c_str(), 0};
             int32_t index = 0;
             return ZEV_PlayPCM(&index, &file, -1, 1, 1.0f);
         }},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        HeldFiles held;
        nuvtest::CallOnThread &start = held.Run(row.start);
        ASSERT_TRUE(start.Wait(nuvtest::kBoundMs));
        EXPECT_EQ(start.Result(), ZEV_ERR_FILE);
        EXPECT_LT(start.TookMs(), 1000.0);
        ASSERT_NO_FATAL_FAILURE(ExpectTheEngineGoesOn(held));
    }
    ZEV_SIM_ENGINE_STATE e;
    ASSERT_EQ(ZevAudioSim_GetEngineState(&e), 0);
    EXPECT_EQ(e.iMicRecording, 0);
    EXPECT_EQ(e.uiPlaysActive, 0u);
    EXPECT_EQ(ZEV_Terminate(), 0);  // joins the file threads, now let go
    started_ = false;
    EXPECT_FALSE(Exists(recording));
    EXPECT_TRUE(Exists(played));
}

// A file already at a recording's path is the host's until a recording starts in it. A start
// refused because the file answered late, or because the engine refused the recording once the
// file had opened (its channel deleted meanwhile), leaves it byte for byte, also once the file
// answers and its thread has ended; a start the engine takes replaces it with the recording.
TEST_F(StalledFiles, AFileThatWasThereIsReplacedOnlyByARecordingThatStarted)
{
    int32_t doomed = -1;  // deleted while its recording's file opens
    ASSERT_EQ(ZEV_CreateChannel(&doomed), 0);
    auto microphone = [](const _ZEV_FILE_PARAMS_STRU *f) {
        _ZEV_CODEC_PARAMS_STRU c = L16(8000);
        return ZEV_StartRecordingMicrophone(f, &c);
    };
    auto channel = [](int32_t ch) {
        return [ch](const _ZEV_FILE_PARAMS_STRU *f) {
            _ZEV_CODEC_PARAMS_STRU c = L16(8000);
            return ZEV_StartRecording(ch, f, &c, 0);
        };
    };
    enum class Storage { kLate, kLateAndChannelDeleted, kAnswers };
    struct Row {
        const char *what;
        std::function<int32_t(const _ZEV_FILE_PARAMS_STRU *)> start;
        Storage storage;
        std::function<int32_t()> stop;  // of a recording that started
    };
    const Row rows[] = {
        {"microphone, its file late", microphone, Storage::kLate, nullptr},
        {"channel, its file late", channel(ch_), Storage::kLate, nullptr},
        {"channel deleted while its file opens", channel(doomed), Storage::kLateAndChannelDeleted,
         nullptr},
        {"microphone, started", microphone, Storage::kAnswers,
         [] { return ZEV_StopRecordingMicrophone(); }},
        {"channel, started", channel(ch_), Storage::kAnswers,
         [this] { return ZEV_StopRecording(ch_); }},
    };
    int n = 0;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        const std::string path = dir_ / ("there" + std::to_string(n++) + ".wav");
        Pcm ramp(16000);
        for (size_t i = 0; i < ramp.size(); ++i) {
            ramp[i] = static_cast<int16_t>(i);
        }
        WriteWavFile(path, ramp, 16000);
        const std::string before = nuvtest::ReadFile(path);
        ASSERT_EQ(before.size(), 32044u);
        const _ZEV_FILE_PARAMS_STRU file = {ZEV_FILE_BY_NAME, path.c_str(), 0};
        if (row.storage == Storage::kAnswers) {
            ASSERT_EQ(row.start(&file), ZEV_OK);
            ASSERT_EQ(ZevAudioSim_WaitTicks(10, 2000), 0);
            ASSERT_EQ(row.stop(), ZEV_OK);
            Pcm rec;
            int32_t rate = 0;
            ASSERT_TRUE(ReadWavFile(path, &rec, &rate));
            EXPECT_EQ(rate, 8000);
            EXPECT_GE(rec.size(), 10u * 80u);
            EXPECT_EQ(nuvtest::ReadFile(path).size(), 44 + 2 * rec.size()) << "the old tail stayed";
            continue;
        }
        {
            HeldFiles held;
            nuvtest::CallOnThread &start = held.Run([&] { return row.start(&file); });
            if (row.storage == Storage::kLateAndChannelDeleted) {
                // The file thread waits to open the file: the channel goes, then the file answers
                // (within the start's bound on an idle machine, after it on a loaded one).
                ASSERT_TRUE(nuvtest::Eventually([] { return ZevAudioSim_FilesHeld() > 0; }));
                EXPECT_EQ(ZEV_DeleteChannel(doomed), 0);
                EXPECT_EQ(ZevAudioSim_HoldFiles(0), 0);
                ASSERT_TRUE(start.Wait(nuvtest::kBoundMs));
                EXPECT_TRUE(start.Result() == ZEV_ERR_BAD_CHANNEL || start.Result() == ZEV_ERR_FILE)
                    << start.Result();
            } else {
                ASSERT_TRUE(start.Wait(nuvtest::kBoundMs));
                EXPECT_EQ(start.Result(), ZEV_ERR_FILE);
            }
        }
        ASSERT_EQ(ZevAudioSim_WaitFileThreads(nuvtest::kBoundMs), 0);
        EXPECT_TRUE(nuvtest::ReadFile(path) == before) << "the file that was there changed";
    }
    ZEV_SIM_ENGINE_STATE e;
    ASSERT_EQ(ZevAudioSim_GetEngineState(&e), 0);
    EXPECT_EQ(e.iMicRecording, 0);
    ZEV_SIM_CHANNEL_STATE s;
    ASSERT_EQ(ZevAudioSim_GetChannelState(ch_, &s), 0);
    EXPECT_EQ(s.iRecording, 0);
}

// A recording whose file stops answering: the engine ticks on, the stop answers a failure within
// its bound, and once the file answers again it holds every sample under its header.
TEST_F(StalledFiles, ARecordingWhoseFileStopsAnsweringStallsOnlyItself)
{
    const std::string path = dir_ / "rec.wav";
    const _ZEV_FILE_PARAMS_STRU file = {ZEV_FILE_BY_NAME, path.c_str(), 0};
    _ZEV_CODEC_PARAMS_STRU c = L16(16000);
    ASSERT_EQ(ZEV_StartRecording(ch_, &file, &c, 0), 0);
    ASSERT_EQ(ZevAudioSim_WaitTicks(10, 2000), 0);
    {
        HeldFiles held;
        ASSERT_NO_FATAL_FAILURE(ExpectTheEngineGoesOn(held));
        nuvtest::CallOnThread &stop = held.Run([&] { return ZEV_StopRecording(ch_); });
        ASSERT_TRUE(stop.Wait(nuvtest::kBoundMs));
        EXPECT_EQ(stop.Result(), ZEV_ERR_FILE);
        EXPECT_LT(stop.TookMs(), 1000.0);
    }
    ZEV_SIM_CHANNEL_STATE s;
    ASSERT_EQ(ZevAudioSim_GetChannelState(ch_, &s), 0);
    EXPECT_EQ(s.iRecording, 0);
    _ZEV_CHANNEL_STATISTICS_STRU stats;
    ASSERT_EQ(ZEV_GetChannelStatistics(ch_, &stats), 0);
    EXPECT_EQ(ZEV_Terminate(), 0);
    started_ = false;
    Pcm rec;
    int32_t rate = 0;
    ASSERT_TRUE(ReadWavFile(path, &rec, &rate));
    EXPECT_EQ(rate, 16000);
    EXPECT_EQ(rec.size(), static_cast<size_t>(stats.uiRecordedSamples));
    EXPECT_GE(rec.size(), 30u * 160u);
}

// A long play whose file stops answering plays on from what was read ahead (silence past it),
// and its stop answers at once.
TEST_F(StalledFiles, ALongPlayWhoseFileStopsAnsweringPlaysOn)
{
    const std::string path = dir_ / "long.wav";
    WriteWavFile(path, Pcm(300000, 500), 48000);  // above what is held in memory whole
    const _ZEV_FILE_PARAMS_STRU file = {ZEV_FILE_BY_NAME, path.c_str(), 0};
    int32_t index = 0;
    ASSERT_EQ(ZEV_PlayPCM(&index, &file, 0, 1, 1.0f), 0);
    HeldFiles held;
    ASSERT_NO_FATAL_FAILURE(ExpectTheEngineGoesOn(held));
    ZEV_SIM_ENGINE_STATE e;
    ASSERT_EQ(ZevAudioSim_GetEngineState(&e), 0);
    EXPECT_EQ(e.uiPlaysActive, 1u);
    nuvtest::CallOnThread &stop = held.Run([&] { return ZEV_StopPlayingFile(index); });
    ASSERT_TRUE(stop.Wait(nuvtest::kBoundMs));
    EXPECT_EQ(stop.Result(), 0);
    EXPECT_LT(stop.TookMs(), 50.0);
}

// The engine's stop waits a bounded while for a file that does not answer, then lets its thread
// go: the thread finishes the file once it answers.
TEST_F(StalledFiles, TheStopLetsGoOfAFileThatDoesNotAnswer)
{
    const std::string path = dir_ / "rec.wav";
    const _ZEV_FILE_PARAMS_STRU file = {ZEV_FILE_BY_NAME, path.c_str(), 0};
    _ZEV_CODEC_PARAMS_STRU c = L16(8000);
    ASSERT_EQ(ZEV_StartRecordingMicrophone(&file, &c), 0);
    ASSERT_EQ(ZevAudioSim_WaitTicks(10, 2000), 0);
    {
        HeldFiles held;
        nuvtest::CallOnThread &stop = held.Run([] { return ZEV_Terminate(); });
        ASSERT_TRUE(stop.Wait(nuvtest::kBoundMs));
        EXPECT_EQ(stop.Result(), 0);
        EXPECT_LT(stop.TookMs(), 3000.0);
        started_ = false;
    }
    Pcm rec;
    int32_t rate = 0;
    EXPECT_TRUE(nuvtest::Eventually([&] { return ReadWavFile(path, &rec, &rate); }));
    EXPECT_EQ(rate, 8000);
}

}  // namespace
}  // namespace zevtest
