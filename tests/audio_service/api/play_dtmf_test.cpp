// Local file play (directly and through the file-play channel, with its Opus settings) into the
// speaker file, read by sox; DTMF on a call, out of band read by tshark's RTP event dissector
// and in band found by spandsp's DTMF receiver in the peer's decoding.

#include <spandsp.h>

#include <functional>

#include "channel_fixture.h"

namespace audiotest {
namespace {

constexpr size_t kToneSamples = 1600;  // 100 ms at 16000 Hz

// A 100 ms WAV whose samples are all far from 0, so that every copy is counted whole.
std::string ToneFile(const nuvtest::ScratchDir &dir)
{
    Pcm tone(kToneSamples);
    for (size_t i = 0; i < tone.size(); ++i) {
        tone[i] = static_cast<int16_t>(i % 2 ? 10000 : -10000);
    }
    std::string path = dir / "tone.wav";
    audiopeer::WriteWav(path, tone, 16000);
    return path;
}

tagMMAPLAYFILE PlayRecord(const std::string &name, int32_t iLoop, uint32_t uiFormat = 1)
{
    tagMMAPLAYFILE p;
    memset(&p, 0, sizeof(p));
    p.uiPlayParam = 16000;
    p.iLoop = iLoop;
    p.uiFormat = uiFormat;
    p.fVolume = 1.0f;
    snprintf(p.acFileName, sizeof(p.acFileName), "%s", name.c_str());
    return p;
}

ZEV_SIM_PLAY_STATE LastPlay()
{
    ZEV_SIM_PLAY_STATE s;
    memset(&s, 0, sizeof(s));
    EXPECT_EQ(ZevAudioSim_GetLastPlay(&s), 0);
    return s;
}

int EngineChannels()
{
    int n = 0;
    for (int32_t c = 0; c < 64; ++c) {
        ZEV_SIM_CHANNEL_STATE s;
        n += ZevAudioSim_GetChannelState(c, &s) == 0 && s.iExists != 0 ? 1 : 0;
    }
    return n;
}

// The service started with a speaker file; the file-play channel is the only engine channel.
class PlayFileTest : public ChannelTest {
protected:
    void Init()
    {
        setenv("ZEV_AUDIO_SPEAKER", speaker_.c_str(), 1);
        tagMMAINITPARAMS init = InitParams();
        ASSERT_EQ(MMAInit(&init), 0u);
    }
    // Waits for `count` play ends in all.
    void WaitEnds(size_t count) { ASSERT_TRUE(events_.WaitFor(MMA_PLAY_END, count, 5000)); }
    Pcm Speaker()
    {
        EXPECT_EQ(MMAExit(), 0u);
        Pcm pcm;
        EXPECT_TRUE(audiopeer::ReadWav(speaker_, &pcm));
        return pcm;
    }
    // sox's RMS amplitude of `count` samples of the speaker from `from`.
    double SoxRms(size_t from, size_t count)
    {
        int status = -1;
        std::string out =
            nuvtest::RunCommand("sox '" + speaker_ + "' -n trim " + std::to_string(from) + "s " +
                                    std::to_string(count) + "s stat 2>&1 | grep 'RMS *amplitude'",
                                &status);
        size_t colon = out.find(':');
        EXPECT_NE(colon, std::string::npos) << out;
        return colon == std::string::npos ? -1 : std::stod(out.substr(colon + 1));
    }

    std::string speaker_ = dir_ / "speaker.wav";
};

// What reaches the engine for each way of asking.
TEST_F(PlayFileTest, RecordsAsTheEngineTakesThem)
{
    ASSERT_NO_FATAL_FAILURE(Init());
    std::string tone = ToneFile(dir_);
    struct Row {
        const char *what;
        bool bEx;           // MMAPlayFileEx
        int32_t iLoop;      // the record's play count
        uint32_t uiFormat;  // the record's format
        uint32_t uiMedia;   // the record's media type
        int32_t iCall;      // 1 ZEV_PlayPCM, 2 ZEV_PlayPCM_EX
        int32_t iLoopWant;  // the engine's loop value
        uint32_t uiFormatAfter;
        float fScale;
    };
    const Row rows[] = {
        {"count 0, endless", false, 0, 1, 0, 1, -1, 1, 1.0f},
        {"count 1", false, 1, 1, 0, 1, 0, 1, 1.0f},
        {"count 3", false, 3, 1, 0, 1, 2, 1, 1.0f},
        {"count -1, endless", false, -1, 1, 0, 1, -1, 1, 1.0f},
        {"count -5, once", false, -5, 1, 0, 1, 0, 1, 1.0f},
        {"format 7 is a WAV", false, 1, 7, 0, 1, 0, 1, 1.0f},
        {"media type 1", false, 1, 1, 1, 2, 0, 1, 1.0f},
        {"through the channel: count 3", true, 3, 1, 0, 1, 2, 1, 0.3f},
        {"through the channel: count 0", true, 0, 1, 0, 1, -1, 1, 0.3f},
        {"through the channel: count -5", true, -5, 1, 0, 1, 0, 1, 0.3f},
    };
    for (const Row &r : rows) {
        tagMMAPLAYFILE p = PlayRecord(tone, r.iLoop, r.uiFormat);
        p.uiPlayMode = r.uiMedia;
        p.fVolume = 0.3f;
        uint32_t handle = 0;
        ASSERT_EQ((r.bEx ? MMAPlayFileEx : MMAPlayFile)(&handle, &p), 0u) << r.what;
        ZEV_SIM_PLAY_STATE s = LastPlay();
        EXPECT_EQ(s.iCall, r.iCall) << r.what;
        EXPECT_EQ(s.iLoop, r.iLoopWant) << r.what;
        EXPECT_EQ(s.iFormat, static_cast<int32_t>(r.uiFormatAfter)) << r.what;
        EXPECT_EQ(p.uiFormat, r.uiFormatAfter) << r.what << ": written back";
        EXPECT_FLOAT_EQ(s.fScale, r.fScale) << r.what;
        EXPECT_EQ(handle, static_cast<uint32_t>(s.iIndex)) << r.what;
        ASSERT_EQ((r.bEx ? MMAPlayFileEx : MMAPlayFile)(&handle, nullptr), 0u) << r.what;
        if (!r.bEx) {
            EXPECT_EQ(handle, 0u) << r.what << ": a stop clears the handle";
        }
        ZEV_SIM_ENGINE_STATE e;
        ASSERT_EQ(ZevAudioSim_GetEngineState(&e), 0);
        EXPECT_EQ(e.uiPlaysActive, 0u) << r.what;
        EXPECT_EQ(EngineChannels(), 0) << r.what;
    }
}

TEST_F(PlayFileTest, CountsGiveCopiesAndEachPlayEndsOnce)
{
    ASSERT_NO_FATAL_FAILURE(Init());
    std::string tone = ToneFile(dir_);
    uint32_t once = 0, thrice = 0;
    tagMMAPLAYFILE p = PlayRecord(tone, 1);
    ASSERT_EQ(MMAPlayFile(&once, &p), 0u);
    ASSERT_NO_FATAL_FAILURE(WaitEnds(1));
    ASSERT_EQ(ZevAudioSim_WaitTicks(5, 3000), 0);  // silence between the two
    p = PlayRecord(tone, 3);
    ASSERT_EQ(MMAPlayFile(&thrice, &p), 0u);
    ASSERT_NO_FATAL_FAILURE(WaitEnds(2));
    // The ends come on the engine thread: wait a few ticks for a third that must not come.
    ASSERT_EQ(ZevAudioSim_WaitTicks(10, 3000), 0);
    std::vector<Event> ends = events_.Of(MMA_PLAY_END);
    ASSERT_EQ(ends.size(), 2u);
    uint32_t handles[2];
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(ends[i].hMma, nullptr);
        ASSERT_EQ(ends[i].data.size(), 4u);
        memcpy(&handles[i], ends[i].data.data(), 4);
    }
    EXPECT_EQ(handles[0], once);
    EXPECT_EQ(handles[1], thrice);
    Pcm spk = Speaker();
    // Runs of play between silences: one copy, then three.
    std::vector<size_t> runs;
    for (size_t i = 0; i < spk.size(); ++i) {
        if (spk[i] == 0) {
            continue;
        }
        if (i == 0 || spk[i - 1] == 0) {
            runs.push_back(0);
        }
        ++runs.back();
    }
    EXPECT_EQ(runs, (std::vector<size_t>{kToneSamples, 3 * kToneSamples}));
}

TEST_F(PlayFileTest, OnlyTheChannelPlayTakesTheVolume)
{
    ASSERT_NO_FATAL_FAILURE(Init());
    std::string tone = ToneFile(dir_);
    tagMMAPLAYFILE p = PlayRecord(tone, 1);
    p.fVolume = 0.3f;
    uint32_t direct = 0, channel = 0;
    ASSERT_EQ(MMAPlayFile(&direct, &p), 0u);
    ASSERT_NO_FATAL_FAILURE(WaitEnds(1));
    ASSERT_EQ(MMAPlayFileEx(&channel, &p), 0u);
    ASSERT_NO_FATAL_FAILURE(WaitEnds(2));
    ASSERT_EQ(MMAPlayFileEx(&channel, nullptr), 0u);
    Pcm spk = Speaker();
    auto first = std::find_if(spk.begin(), spk.end(), [](int16_t s) { return s != 0; });
    ASSERT_NE(first, spk.end());
    size_t a = static_cast<size_t>(first - spk.begin());
    auto next = std::find_if(spk.begin() + static_cast<long>(a + kToneSamples), spk.end(),
                             [](int16_t s) { return s != 0; });
    ASSERT_NE(next, spk.end());
    size_t b = static_cast<size_t>(next - spk.begin());
    double full = SoxRms(a, kToneSamples);
    double scaled = SoxRms(b, kToneSamples);
    printf("RMS %f and %f\n", full, scaled);
    EXPECT_NEAR(full, 10000.0 / 32768, 0.001);
    EXPECT_NEAR(scaled, 0.3 * 10000.0 / 32768, 0.001);
}

TEST_F(PlayFileTest, FilePlayChannelCodecsAndFailures)
{
    ASSERT_NO_FATAL_FAILURE(Init());
    std::string tone = ToneFile(dir_);
    // The Opus settings by rate (an empty codec name is "opus"); another codec keeps the
    // engine's defaults.
    struct CodecRow {
        const char *codec;
        uint32_t uiRate;
        const char *name;
        int32_t iPacket;
        int32_t iBitRate;
        int32_t iFreq;
    };
    _ZEV_CODEC_PARAMS_STRU g722;
    _ZEV_ENCODE_MODE_STRU mode;
    bool haveG722 = false;
    int32_t count = 0;
    ASSERT_EQ(ZEV_GetNofCodecs(&count), 0);
    for (int32_t i = 0; i < count && !haveG722; ++i) {
        haveG722 = ZEV_GetCodecInfor(i, &g722, &mode) == 0 && strcmp(g722.cCodecName, "G722") == 0;
    }
    ASSERT_TRUE(haveG722);
    // Opus at each rate takes the default bit rate of its table there. The engine's Opus does
    // not code 44100 Hz: the start fails without leaving a channel.
    const CodecRow codecs[] = {
        {"", 16000, "opus", 320, 30000, 16000},
        {"", 48000, "opus", 960, 64000, 48000},
        {"", 24000, "opus", 480, 31000, 24000},
        {"opus", 8000, "opus", 160, 12000, 8000},
        {"opus", 12000, "opus", 240, 15000, 12000},
        {"", 0, "opus", 160, 12000, 8000},  // rate 0 is 8000, written back
        {"G722", 48000, "G722", g722.iPacketSize, g722.iRate, g722.iSampleFreq},
        {"opus", 44100, "opus", 882, 30000, 0},
    };
    for (const CodecRow &c : codecs) {
        tagMMAPLAYFILE p = PlayRecord(tone, 0);
        p.uiPlayParam = c.uiRate;
        snprintf(p.acCodecName, sizeof(p.acCodecName), "%s", c.codec);
        uint32_t handle = 0;
        LogSink::Get().Clear();
        if (c.iFreq == 0) {
            EXPECT_EQ(MMAPlayFileEx(&handle, &p), 1u) << c.codec << " " << c.uiRate;
            EXPECT_EQ(LogSink::Get().Count("cCodecName:opus iPayloadType:112 iSampleFreq :44100 "
                                           "iChannels:1 iRate:30000 iPacketSize:882"),
                      1u)
                << LogSink::Get().Dump();
            EXPECT_EQ(EngineChannels(), 0);
            continue;
        }
        ASSERT_EQ(MMAPlayFileEx(&handle, &p), 0u) << c.codec << " " << c.uiRate;
        EXPECT_EQ(p.uiPlayParam, c.uiRate == 0 ? 8000u : c.uiRate);
        ZEV_SIM_CHANNEL_STATE s;
        ASSERT_EQ(ZevAudioSim_GetChannelState(EngineChannel(), &s), 0);
        EXPECT_STREQ(s.stSendCodec.cCodecName, c.name);
        EXPECT_EQ(s.stSendCodec.iPacketSize, c.iPacket) << c.codec << " " << c.uiRate;
        EXPECT_EQ(s.stSendCodec.iRate, c.iBitRate) << c.codec << " " << c.uiRate;
        EXPECT_EQ(s.stSendCodec.iSampleFreq, c.iFreq) << c.codec << " " << c.uiRate;
        // A second start never replaces the running play.
        uint32_t second = 77;
        EXPECT_EQ(MMAPlayFileEx(&second, &p), 4u);
        EXPECT_EQ(second, 77u);
        ZEV_SIM_ENGINE_STATE e;
        ASSERT_EQ(ZevAudioSim_GetEngineState(&e), 0);
        EXPECT_EQ(e.uiPlaysActive, 1u);
        EXPECT_EQ(EngineChannels(), 1);
        ASSERT_EQ(MMAPlayFileEx(&handle, nullptr), 0u);
        EXPECT_EQ(EngineChannels(), 0);
    }

    // Failures: none leaves a channel behind, and a later start works.
    struct FailRow {
        const char *what;
        const char *failing;  // engine function made to fail, or null
        const char *codec;
        uint32_t uiFormat;
        uint32_t uiWant;
    };
    const FailRow fails[] = {
        {"channel creation", "ZEV_CreateChannel", "", 1, 1},
        {"no such codec", nullptr, "NOPE", 1, 4},
        {"send codec refused", "ZEV_SetSendCodec", "", 1, 1},
        {"play refused", "ZEV_PlayPCM", "", 1, 1},
        {"format the engine does not know", nullptr, "", 7, 1},
    };
    for (const FailRow &f : fails) {
        if (f.failing != nullptr) {
            ZevAudioSim_FailNext(f.failing, 9001);
        }
        tagMMAPLAYFILE p = PlayRecord(tone, 1, f.uiFormat);
        snprintf(p.acCodecName, sizeof(p.acCodecName), "%s", f.codec);
        uint32_t handle = 55;
        EXPECT_EQ(MMAPlayFileEx(&handle, &p), f.uiWant) << f.what;
        EXPECT_EQ(handle, 55u) << f.what;
        EXPECT_EQ(EngineChannels(), 0) << f.what;
        EXPECT_EQ(MMAPlayFileEx(&handle, nullptr), 4u) << f.what << ": nothing to stop";
    }
    // The other arguments.
    tagMMAPLAYFILE p = PlayRecord(tone, 1);
    tagMMAPLAYFILE unnamed = PlayRecord("", 1);
    uint32_t handle = 0;
    EXPECT_EQ(MMAPlayFileEx(nullptr, &p), 4u);
    EXPECT_EQ(MMAPlayFileEx(nullptr, nullptr), 4u);
    EXPECT_EQ(MMAPlayFileEx(&handle, &unnamed), 4u);
    EXPECT_EQ(MMAPlayFile(nullptr, &p), 3u);
    EXPECT_EQ(MMAPlayFile(&handle, &unnamed), 4u);
    ZevAudioSim_FailNext("ZEV_PlayPCM", 9001);
    handle = 9;
    EXPECT_EQ(MMAPlayFile(&handle, &p), 1u);
    EXPECT_EQ(handle, 9u);
    // A stop the engine refuses (no such play) still clears the handle.
    EXPECT_EQ(MMAPlayFile(&handle, nullptr), 0u);
    EXPECT_EQ(handle, 0u);
    // The refused stop of a channel play is recorded and the channel deleted all the same.
    ASSERT_EQ(MMAPlayFileEx(&handle, &p), 0u);
    ZevAudioSim_FailNext("ZEV_StopPlayingFile", 9001);
    EXPECT_EQ(MMAPlayFileEx(&handle, nullptr), 0u);
    EXPECT_EQ(EngineChannels(), 0);
    EXPECT_EQ(MMAStartDevicetoPlayPCM(), 0u);
    EXPECT_EQ(MMAExit(), 0u);
    EXPECT_EQ(MMAPlayFile(&handle, &p), 2u);
    EXPECT_EQ(MMAPlayFileEx(&handle, &p), 2u);
}

// ---- DTMF ------------------------------------------------------------------------------------

class DtmfTest : public ChannelTest {
protected:
    // A call leg sending silence, its telephone events of payload type 101.
    void Call()
    {
        ASSERT_NO_FATAL_FAILURE(Start());
        tagMMAOPENPARAMS p = Params();
        p.stEncoder.ui2833Pt = 101;
        ASSERT_EQ(MMAOpen(hMma_, &p, kBoth), 0u);
        tagMMASTREAMINFO info = {1, kSsrc};
        ASSERT_EQ(MMAStart(hMma_, kBoth, &info), 0u);
        ASSERT_TRUE(peer_->WaitFor(5, false, 5000));
    }
    std::vector<std::vector<uint8_t>> Events()
    {
        std::vector<std::vector<uint8_t>> out;
        for (const Arrival &a : Rtp()) {
            if (a.clear.size() > 12 && (a.clear[1] & 0x7F) == 101) {
                out.push_back(a.clear);
            }
        }
        return out;
    }
};

TEST_F(DtmfTest, OutOfBandEventsReadByTshark)
{
    ASSERT_NO_FATAL_FAILURE(Call());
    EXPECT_EQ(MMATriggerDTMF(hMma_, 11, 1), 0u);  // '#'
    EXPECT_EQ(MMATriggerDTMF(hMma_, 'x', 1), 1u) << "not a digit";
    // 100 ms of tone in 20 ms packets, the end three times; then nothing more.
    ASSERT_TRUE(WaitUntil([&] { return Events().size() >= 7; }, 5000));
    ASSERT_EQ(ZevAudioSim_WaitTicks(10, 3000), 0);
    std::vector<std::string> lines = Tshark(
        dir_, Events(), port_, PeerPort(), "udp.port==" + std::to_string(PeerPort()) + ",rtp",
        "-e rtpevent.event_id -e rtpevent.end_of_event -e rtpevent.duration -o "
        "rtpevent.event_payload_type_value:101");
    ASSERT_EQ(lines.size(), 7u);
    const char *want[] = {"11\t0\t160", "11\t0\t320", "11\t0\t480", "11\t0\t640",
                          "11\t1\t800", "11\t1\t800", "11\t1\t800"};
    for (size_t i = 0; i < 7; ++i) {
        EXPECT_EQ(lines[i], want[i]) << i;
    }
}

TEST_F(DtmfTest, InBandToneFoundBySpandspInThePeersDecoding)
{
    ASSERT_NO_FATAL_FAILURE(Call());
    peer_->Clear();
    EXPECT_EQ(MMATriggerDTMF(hMma_, 9, 2), 0u);
    ASSERT_TRUE(peer_->WaitFor(15, false, 5000));
    EXPECT_TRUE(Events().empty()) << "in band: no telephone events";
    peer_->WriteReceived(dir_ / "far.g722", dir_ / "far.wav");
    Pcm heard;
    ASSERT_TRUE(audiopeer::ReadWav(dir_ / "far.wav", &heard));
    // spandsp's receiver works at 8000 Hz: the mean of each pair of samples.
    Pcm narrow(heard.size() / 2);
    for (size_t i = 0; i < narrow.size(); ++i) {
        narrow[i] = static_cast<int16_t>((heard[2 * i] + heard[2 * i + 1]) / 2);
    }
    dtmf_rx_state_t *rx = dtmf_rx_init(nullptr, nullptr, nullptr);
    ASSERT_NE(rx, nullptr);
    dtmf_rx(rx, narrow.data(), static_cast<int>(narrow.size()));
    char digits[16] = {};
    size_t n = dtmf_rx_get(rx, digits, sizeof(digits) - 1);
    dtmf_rx_free(rx);
    EXPECT_EQ(std::string(digits, n), "9");
}

TEST_F(DtmfTest, Arguments)
{
    ASSERT_NO_FATAL_FAILURE(Call());
    int stranger = 0;
    EXPECT_EQ(MMATriggerDTMF(nullptr, 1, 1), 3u);
    EXPECT_EQ(MMATriggerDTMF(&stranger, 1, 1), 1u);
    ZevAudioSim_FailNext("ZEV_SendDTMF", 9001);
    EXPECT_EQ(MMATriggerDTMF(hMma_, 1, 1), 1u);
    EXPECT_EQ(MMAClose(hMma_, kBoth), 0u);
    EXPECT_EQ(MMACloseChannel(hMma_), 0u);
    hMma_ = nullptr;
    EXPECT_EQ(MMAExit(), 0u);
    EXPECT_EQ(MMATriggerDTMF(&stranger, 1, 1), 2u);
}

}  // namespace
}  // namespace audiotest
