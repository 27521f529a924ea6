// Recording a channel on a call with the peer (into files and into the record callback, paused
// and resumed) and recording the microphone alone; the files read back and by soxi.

#include <atomic>
#include <functional>

#include "channel_fixture.h"

namespace audiotest {
namespace {

// Noise that repeats nowhere, so that a stretch of it is found at one place only.
Pcm Noise(int ms, uint32_t seed)
{
    Pcm pcm(static_cast<size_t>(ms) * 16);
    for (int16_t &s : pcm) {
        seed = seed * 1664525u + 1013904223u;
        s = static_cast<int16_t>(static_cast<int32_t>(seed >> 16) % 8000);
    }
    return pcm;
}

// Where `part` stands whole in `whole`; -1 when it does not.
long Find(const Pcm &whole, const Pcm &part)
{
    auto at = std::search(whole.begin(), whole.end(), part.begin(), part.end());
    return at == whole.end() || part.empty() ? -1 : static_cast<long>(at - whole.begin());
}

std::string Soxi(const std::string &path)
{
    int status = -1;
    std::string out =
        nuvtest::RunCommand("soxi -r '" + path + "' && soxi -b '" + path + "'", &status);
    EXPECT_EQ(status, 0) << out;
    return out;
}

tagMMARECORDPARAMS RecordParams(const std::string &name, uint32_t uiSwitch,
                                const char *codec = "L16", uint32_t rate = 16000)
{
    tagMMARECORDPARAMS r;
    memset(&r, 0, sizeof(r));
    snprintf(r.acFileName, sizeof(r.acFileName), "%s", name.c_str());
    r.uiSwitch = uiSwitch;
    snprintf(r.acCodecName, sizeof(r.acCodecName), "%s", codec);
    r.uiSampleRate = rate;
    return r;
}

std::mutex g_blocksMu;
Pcm g_blocks;
std::atomic<int> g_blockRate{0};

void OnRecordBlock(int32_t, const int16_t *psPcm, int32_t iSamples, int32_t iSampleRate)
{
    std::lock_guard<std::mutex> lock(g_blocksMu);
    g_blocks.insert(g_blocks.end(), psPcm, psPcm + iSamples);
    g_blockRate = iSampleRate;
}

// A call leg both ways: the microphone is noise, the peer sends other noise for a few seconds;
// the engine taps what the encoder was given and what the decoder gave.
class RecordTest : public ChannelTest {
protected:
    void TearDown() override
    {
        if (far_.joinable()) {
            far_.join();
        }
        (void)MMASetRecordCallBack(0);
        ChannelTest::TearDown();
    }
    void Call()
    {
        setenv("ZEV_AUDIO_TAP_DIR", dir_.Path().c_str(), 1);
        audiopeer::WriteWav(dir_ / "mic.wav", Noise(8000, 7), 16000);
        ASSERT_NO_FATAL_FAILURE(Start(dir_ / "mic.wav"));
        tagMMAOPENPARAMS p = Params();
        ASSERT_EQ(MMAOpen(hMma_, &p, kBoth), 0u);
        tagMMASTREAMINFO info = {1, kSsrc};
        ASSERT_EQ(MMAStart(hMma_, kBoth, &info), 0u);
        far_ = std::thread([this] { (void)peer_->SendG722(Noise(4000, 99), 9, 0x77); });
        ASSERT_TRUE(peer_->WaitFor(1, false, 5000));
    }
    // Ends the call and the engine, which completes the tap files.
    void EndCall()
    {
        if (far_.joinable()) {
            far_.join();
        }
        EXPECT_EQ(MMAClose(hMma_, kBoth), 0u);
        EXPECT_EQ(MMACloseChannel(hMma_), 0u);
        hMma_ = nullptr;
        EXPECT_EQ(MMAExit(), 0u);
    }
    Pcm Tap(const std::string &kind)
    {
        Pcm pcm;
        (void)audiopeer::ReadWav(
            dir_ / ("ch" + std::to_string(channel_) + "_" + kind + "_16000.wav"), &pcm);
        return pcm;
    }
    void Ticks(int n) { ASSERT_EQ(ZevAudioSim_WaitTicks(n, 3000), 0); }

    std::thread far_;
    int32_t channel_ = 0;
};

TEST_F(RecordTest, SwitchesGiveTheModesAndTheFilesHoldWhatTheTapsHold)
{
    ASSERT_NO_FATAL_FAILURE(Call());
    channel_ = EngineChannel();
    struct Row {
        uint32_t uiSwitch;
        int32_t iMode;
        const char *tap;  // what the file holds; null: both sides mixed
    };
    const Row rows[] = {{0x30000, 0, "encoder_in"},
                        {0x3, 1, "decoder_out"},
                        {0x30003, 2, nullptr},
                        {0, 2, nullptr}};
    for (size_t i = 0; i < 4; ++i) {
        tagMMARECORDPARAMS r =
            RecordParams(dir_ / ("rec" + std::to_string(i) + ".wav"), rows[i].uiSwitch);
        ASSERT_EQ(MMARecordStart(hMma_, &r), 0u) << i;
        EXPECT_EQ(State().iRecordMode, rows[i].iMode) << i;
        ASSERT_NO_FATAL_FAILURE(Ticks(25));
        ASSERT_EQ(MMARecordStop(hMma_), 0u) << i;
        EXPECT_EQ(State().iRecording, 0) << i;
    }
    // Event 6 carries the record, its first 256 bytes: the file name.
    std::vector<Event> starts = events_.Of(MMA_RECORD_START);
    ASSERT_EQ(starts.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        ASSERT_EQ(starts[i].data.size(), 256u);
        EXPECT_STREQ(reinterpret_cast<const char *>(starts[i].data.data()),
                     (dir_ / ("rec" + std::to_string(i) + ".wav")).c_str());
    }
    ASSERT_NO_FATAL_FAILURE(EndCall());
    for (size_t i = 0; i < 4; ++i) {
        std::string path = dir_ / ("rec" + std::to_string(i) + ".wav");
        EXPECT_EQ(Soxi(path), "16000\n16\n") << i;
        Pcm rec;
        ASSERT_TRUE(audiopeer::ReadWav(path, &rec)) << i;
        EXPECT_GE(rec.size(), 20u * 160) << i;
        if (rows[i].tap != nullptr) {
            Pcm tap = Tap(rows[i].tap);
            EXPECT_GE(Find(tap, rec), 0) << i << ": not a stretch of the " << rows[i].tap << " tap";
        }
    }
}

TEST_F(RecordTest, AnEmptyNameRecordsIntoTheCallbackOnlyWhenOneIsSet)
{
    ASSERT_NO_FATAL_FAILURE(Call());
    channel_ = EngineChannel();
    tagMMARECORDPARAMS r = RecordParams("", kSend);
    // No callback: refused before the engine is called.
    ASSERT_EQ(MMASetRecordCallBack(0), 0u);
    EXPECT_EQ(MMARecordStart(hMma_, &r), 4u);
    EXPECT_EQ(State().iRecording, 0);
    EXPECT_TRUE(events_.Of(MMA_RECORD_START).empty());
    ZevAudioSim_FailNext("ZEV_StopRecording", 9001);
    EXPECT_EQ(MMARecordStop(hMma_), 0u) << "not recording: nothing to stop";
    ZevAudioSim_FailNext("", 0);

    ASSERT_EQ(MMASetRecordCallBack(reinterpret_cast<uintptr_t>(&OnRecordBlock)), 0u);
    ASSERT_EQ(MMARecordStart(hMma_, &r), 0u);
    ASSERT_NO_FATAL_FAILURE(Ticks(30));
    ASSERT_EQ(MMARecordStop(hMma_), 0u);
    Pcm blocks;
    {
        std::lock_guard<std::mutex> lock(g_blocksMu);
        blocks.swap(g_blocks);
    }
    EXPECT_EQ(g_blockRate.load(), 16000);
    ASSERT_EQ(events_.Of(MMA_RECORD_START).size(), 1u);
    EXPECT_EQ(events_.Of(MMA_RECORD_START)[0].data[0], 0) << "an empty name";
    ASSERT_NO_FATAL_FAILURE(EndCall());
    EXPECT_GE(blocks.size(), 20u * 160);
    EXPECT_GE(Find(Tap("encoder_in"), blocks), 0) << "the blocks are a stretch of the tap";
}

TEST_F(RecordTest, APauseLeavesAGapOfThePausedLength)
{
    ASSERT_NO_FATAL_FAILURE(Call());
    channel_ = EngineChannel();
    std::string path = dir_ / "paused.wav";
    tagMMARECORDPARAMS r = RecordParams(path, kSend);
    ASSERT_EQ(MMARecordStart(hMma_, &r), 0u);
    ASSERT_NO_FATAL_FAILURE(Ticks(20));
    // Engine ticks read around each call: the ticks between the two calls are surely paused,
    // those from before the pause to after the resume at most.
    auto ticks = [] {
        ZEV_SIM_ENGINE_STATE e;
        EXPECT_EQ(ZevAudioSim_GetEngineState(&e), 0);
        return static_cast<long>(e.ulTicks);
    };
    long t0 = ticks();
    ASSERT_EQ(MMARecordPause(hMma_, 1), 0u);
    long t1 = ticks();
    EXPECT_EQ(State().iRecordPaused, 1);
    ASSERT_NO_FATAL_FAILURE(Ticks(30));
    long t2 = ticks();
    ASSERT_EQ(MMARecordPause(hMma_, 0), 0u);
    long t3 = ticks();
    ASSERT_NO_FATAL_FAILURE(Ticks(20));
    ASSERT_EQ(MMARecordStop(hMma_), 0u);
    ASSERT_NO_FATAL_FAILURE(EndCall());
    Pcm rec, tap = Tap("encoder_in");
    ASSERT_TRUE(audiopeer::ReadWav(path, &rec));
    // The file is two stretches of the tap; between them the tap goes on for the paused time.
    long first = Find(tap, Pcm(rec.begin(), rec.begin() + 1600));
    ASSERT_GE(first, 0);
    size_t same = 0;
    while (same < rec.size() && static_cast<size_t>(first) + same < tap.size() &&
           rec[same] == tap[static_cast<size_t>(first) + same]) {
        ++same;
    }
    ASSERT_LT(same, rec.size()) << "no gap";
    long second = Find(tap, Pcm(rec.begin() + static_cast<long>(same), rec.end()));
    ASSERT_GE(second, 0) << "the rest is one stretch of the tap";
    long gap = second - (first + static_cast<long>(same));
    printf("gap %ld samples, paused for %ld to %ld ticks\n", gap, t2 - t1, t3 - t0);
    EXPECT_GE(gap, (t2 - t1) * 160);
    EXPECT_LE(gap, (t3 - t0) * 160);
}

// The results of the recording calls, and the formats the engine is given.
TEST_F(RecordTest, EdgeCases)
{
    ASSERT_NO_FATAL_FAILURE(Call());
    channel_ = EngineChannel();
    tagMMARECORDPARAMS named = RecordParams(dir_ / "l8.wav", kRecv, "AMR", 0);
    int stranger = 0;
    struct Row {
        const char *what;
        std::function<uint32_t()> call;
        uint32_t uiWant;
    };
    const Row rows[] = {
        {"start, null handle", [&] { return MMARecordStart(nullptr, &named); }, 4},
        {"start, null record", [&] { return MMARecordStart(hMma_, nullptr); }, 4},
        {"start, handle not listed", [&] { return MMARecordStart(&stranger, &named); }, 1},
        {"stop, null handle", [&] { return MMARecordStop(nullptr); }, 3},
        {"stop, handle not listed", [&] { return MMARecordStop(&stranger); }, 1},
        {"pause, null handle", [&] { return MMARecordPause(nullptr, 1); }, 4},
        {"pause, not recording", [&] { return MMARecordPause(hMma_, 1); }, 1},
        {"start, engine refuses",
         [&] {
             ZevAudioSim_FailNext("ZEV_StartRecording", 9001);
             return MMARecordStart(hMma_, &named);
         },
         1},
        // "AMR" without a rate: 8-bit "L8" at 8000.
        {"start, AMR at rate 0", [&] { return MMARecordStart(hMma_, &named); }, 0},
        {"stop, engine refuses",
         [&] {
             ZevAudioSim_FailNext("ZEV_StopRecording", 9001);
             return MMARecordStop(hMma_);
         },
         1},
        {"stop again: still recording, stopped now", [&] { return MMARecordStop(hMma_); }, 0},
        {"stop when stopped", [&] { return MMARecordStop(hMma_); }, 0},
    };
    for (const Row &row : rows) {
        EXPECT_EQ(row.call(), row.uiWant) << row.what;
    }
    EXPECT_EQ(State().iRecording, 0);
    // The start the engine refused is told on the channel: the media library posts starts.
    const std::vector<Event> failed = events_.Of(MMA_AUDIO_MEDIA_TRACE_ERROR);
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed[0].hMma, hMma_);
    const tagMMARECORDFAILURE want = {channel_, MMA_RECORD_FAILED_START};
    ASSERT_EQ(failed[0].data.size(), sizeof(want));
    EXPECT_EQ(memcmp(failed[0].data.data(), &want, sizeof(want)), 0);
    ASSERT_NO_FATAL_FAILURE(EndCall());
    EXPECT_EQ(Soxi(dir_ / "l8.wav"), "8000\n8\n");
    // Not initialised any more.
    EXPECT_EQ(MMARecordStart(&stranger, &named), 2u);
    EXPECT_EQ(MMARecordStop(&stranger), 2u);
    EXPECT_EQ(MMARecordPause(&stranger, 0), 2u);
    EXPECT_EQ(MMARecordFileEx(0, "x.wav", "", 0, 0, nullptr, nullptr), 2u);
}

// A file that takes no more (engine notification 32 with the channel, -1 the microphone) is
// named on the channel recorded, and globally for the microphone.
TEST_F(RecordTest, AFileThatTakesNoMoreIsNamedOnItsChannel)
{
    ASSERT_NO_FATAL_FAILURE(Call());
    channel_ = EngineChannel();
    for (int32_t channel : {channel_, -1}) {
        SCOPED_TRACE(channel);
        events_.Clear();
        ASSERT_EQ(ZevAudioSim_RaiseNotify(ZEV_MEDIA_TRACE_ERROR_NOTIFY, &channel, 4), 0);
        ASSERT_NO_FATAL_FAILURE(Ticks(2));  // delivered at the end of the tick that finds it
        const std::vector<Event> failed = events_.Of(MMA_AUDIO_MEDIA_TRACE_ERROR);
        ASSERT_EQ(failed.size(), 1u);
        EXPECT_EQ(failed[0].hMma, channel == -1 ? nullptr : hMma_);
        const tagMMARECORDFAILURE want = {channel, MMA_RECORD_FAILED_WRITE};
        ASSERT_EQ(failed[0].data.size(), sizeof(want));
        EXPECT_EQ(memcmp(failed[0].data.data(), &want, sizeof(want)), 0);
    }
    ASSERT_NO_FATAL_FAILURE(EndCall());
}

// Microphone recording needs no channel.
TEST_F(RecordTest, MicrophoneRecording)
{
    setenv("ZEV_AUDIO_MIC", "tone:1000:-6", 1);
    tagMMAINITPARAMS init = InitParams();
    ASSERT_EQ(MMAInit(&init), 0u);
    std::string path = dir_ / "mic.wav";
    EXPECT_EQ(MMARecordFileEx(1, path.c_str(), nullptr, 0, 0, nullptr, nullptr), 4u);
    // An empty codec name: "G729" at 8000 when the rate is 0.
    ASSERT_EQ(MMARecordFileEx(1, path.c_str(), "", 0, 8000, nullptr, nullptr), 0u);
    EXPECT_EQ(LogSink::Get().Count("cCodecName:G729 iSampleFreq:8000 iRate:8000"), 1u)
        << LogSink::Get().Dump();
    ZEV_SIM_ENGINE_STATE s;
    ASSERT_EQ(ZevAudioSim_GetEngineState(&s), 0);
    EXPECT_EQ(s.iMicRecording, 1);
    ASSERT_NO_FATAL_FAILURE(Ticks(20));
    EXPECT_EQ(MMARecordFileEx(1, nullptr, nullptr, 0, 0, nullptr, nullptr), 0u);
    ASSERT_EQ(ZevAudioSim_GetEngineState(&s), 0);
    EXPECT_EQ(s.iMicRecording, 0);
    // A stop with nothing recording stopped nothing: 1. A start the engine refuses answers 1,
    // as does one onto a file of the kernel's that a stat calls regular but that takes no
    // recording; the stop after either stops nothing.
    EXPECT_EQ(MMARecordFileEx(1, nullptr, nullptr, 0, 0, nullptr, nullptr), 1u);
    ZevAudioSim_FailNext("ZEV_StartRecordingMicrophone", 9001);
    EXPECT_EQ(MMARecordFileEx(1, path.c_str(), "L16", 16000, 0, nullptr, nullptr), 1u);
    EXPECT_EQ(MMARecordFileEx(1, nullptr, nullptr, 0, 0, nullptr, nullptr), 1u);
    EXPECT_EQ(MMARecordFileEx(1, "/proc/self/status", "L16", 16000, 0, nullptr, nullptr), 1u);
    EXPECT_EQ(MMARecordFileEx(1, nullptr, nullptr, 0, 0, nullptr, nullptr), 1u);
    EXPECT_EQ(Soxi(path), "8000\n16\n");
    Pcm rec;
    ASSERT_TRUE(audiopeer::ReadWav(path, &rec));
    EXPECT_GE(rec.size(), 15u * 80);
}

}  // namespace
}  // namespace audiotest
