// DTMF both ways (tshark's RTP event dissector as the oracle), recording, file play, chip hooks,
// volume scales, processing settings, route and levels.
#include <atomic>
#include <cmath>

#include "engine_fixture.h"

namespace zevtest {
namespace {

std::mutex g_mu;
std::vector<std::pair<uint32_t, std::vector<uint8_t>>> g_notes;

void Collect(const _ZEV_NOTIFY_CALLBACK_STRU *n)
{
    std::lock_guard<std::mutex> lock(g_mu);
    size_t len = n->uiNotifyType == ZEV_DTMF_RECV_NOTIFY ? sizeof(_ZEV_DTMF_NOTIFY_STRU) : 4;
    const uint8_t *p = static_cast<const uint8_t *>(n->pData);
    g_notes.push_back(
        {n->uiNotifyType, p ? std::vector<uint8_t>(p, p + len) : std::vector<uint8_t>()});
}

std::vector<std::vector<uint8_t>> Notes(uint32_t type)
{
    std::lock_guard<std::mutex> lock(g_mu);
    std::vector<std::vector<uint8_t>> out;
    for (auto &n : g_notes) {
        if (n.first == type) {
            out.push_back(n.second);
        }
    }
    return out;
}

int32_t Word(const std::vector<uint8_t> &b, size_t i)
{
    int32_t v;
    std::memcpy(&v, b.data() + 4 * i, 4);
    return v;
}

class Devices : public ManualEngine {
protected:
    void Start(const Pcm &mic, bool speaker)
    {
        mic_ = mic;
        WriteWavFile(dir_ / "mic.wav", mic, 16000);
        StartEngine(dir_ / "mic.wav", speaker ? dir_ / "speaker.wav" : "", dir_.Path());
        {
            std::lock_guard<std::mutex> lock(g_mu);
            g_notes.clear();
        }
        ASSERT_EQ(ZEV_NotifyCallBack_Register(Collect), 0);
        a_ = G722Channel(&wa_);
        b_ = G722Channel(&wb_);
        wa_.peer = b_;
        ASSERT_EQ(ZEV_StartListen(b_), 0);
        ASSERT_EQ(ZEV_StartPlayout(b_), 0);
    }
    Pcm SpeakerFile()
    {
        StopEngine();
        Pcm pcm;
        int32_t rate = 0;
        EXPECT_TRUE(ReadWavFile(dir_ / "speaker.wav", &pcm, &rate));
        return pcm;
    }

    nuvtest::ScratchDir dir_;
    Pcm mic_;
    Wire wa_, wb_;
    int32_t a_ = -1, b_ = -1;
};

TEST_F(Devices, OutOfBandDtmfReadByTsharkAndAnnouncedOncePerDigit)
{
    Start(Speech(1.0), false);
    ASSERT_EQ(ZEV_SetDTMFPayloadType(a_, 101), 0);
    ASSERT_EQ(ZEV_SetDTMFPayloadType(b_, 101), 0);
    EXPECT_EQ(ZEV_SendDTMF(a_, 5, 1), ZEV_ERR_STATE) << "not sending yet";
    ASSERT_EQ(ZEV_StartSend(a_), 0);
    ASSERT_EQ(ZEV_SendDTMF(a_, '#', 1), 0);
    ASSERT_EQ(ZEV_SendDTMF(a_, 7, 1), 0);
    EXPECT_EQ(ZEV_SendDTMF(a_, 'x', 1), ZEV_ERR_BAD_VALUE);
    Step(40, {&wa_});
    std::vector<Sent> events;
    for (const Sent &s : wa_.Of(ZEV_PACK_RTP)) {
        if ((s.data[1] & 0x7F) == 101) {
            events.push_back(s);
        }
    }
    ASSERT_EQ(events.size(), 2u * (4 + 3));
    nuvtest::ScratchDir dir;
    std::vector<std::string> lines =
        Tshark(dir, events, 42000, "rtp",
               "-e rtp.marker -e rtpevent.event_id -e rtpevent.end_of_event -e rtpevent.volume "
               "-e rtpevent.duration",
               "-o rtpevent.event_payload_type_value:101");
    ASSERT_EQ(lines.size(), events.size());
    const char *expect[7] = {"1\t11\t0\t10\t160", "0\t11\t0\t10\t320", "0\t11\t0\t10\t480",
                             "0\t11\t0\t10\t640", "0\t11\t1\t10\t800", "0\t11\t1\t10\t800",
                             "0\t11\t1\t10\t800"};
    for (size_t i = 0; i < 7; ++i) {
        EXPECT_EQ(lines[i], expect[i]);
        std::string second = expect[i];
        second.replace(second.find("11"), 2, "7");
        EXPECT_EQ(lines[7 + i], second);
    }
    std::vector<std::vector<uint8_t>> notes = Notes(ZEV_DTMF_RECV_NOTIFY);
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(Word(notes[0], 0), b_);
    EXPECT_EQ(Word(notes[0], 1), 11);
    EXPECT_EQ(Word(notes[0], 4), 11);
    EXPECT_EQ(Word(notes[0], 5), 1);
    EXPECT_EQ(Word(notes[1], 1), 7);
}

TEST_F(Devices, InBandDtmfIsInTheSentSignal)
{
    Start(Pcm(16000, 0), false);
    ASSERT_EQ(ZEV_StartSend(a_), 0);
    ASSERT_EQ(ZEV_SendDTMF(a_, 1, 0), 0);
    Step(20, {&wa_});
    StopEngine();
    Pcm sent;
    int32_t rate = 0;
    ASSERT_TRUE(ReadWavFile(dir_ / "ch0_encoder_in_16000.wav", &sent, &rate));
    ASSERT_GE(sent.size(), 1600u);
    // 697 Hz and 1209 Hz at -10 dBFS each: the sum peaks near 20700.
    int16_t peak = *std::max_element(sent.begin(), sent.begin() + 1600);
    EXPECT_GT(peak, 18000);
    EXPECT_EQ(*std::max_element(sent.begin() + 1600, sent.end()), 0) << "100 ms, then silence";
}

TEST_F(Devices, RecordingOfTheSentSideWithAPause)
{
    Start(Speech(2.0), false);
    _ZEV_CODEC_PARAMS_STRU pcm = Codec("L16", 0, 16000, 0, 0);
    std::string path = dir_ / "rec.wav";
    _ZEV_FILE_PARAMS_STRU file = {ZEV_FILE_BY_NAME, path.c_str(), 0};
    ASSERT_EQ(ZEV_StartRecording(a_, &file, &pcm, 0), 0);
    ASSERT_EQ(ZEV_StartSend(a_), 0);
    Step(50, {&wa_});
    ASSERT_EQ(ZEV_PauseRecording(a_, 1), 0);
    Step(30, {&wa_});
    ASSERT_EQ(ZEV_PauseRecording(a_, 0), 0);
    Step(40, {&wa_});
    ASSERT_EQ(ZEV_StopRecording(a_), 0);
    EXPECT_EQ(ZEV_StopRecording(a_), ZEV_ERR_STATE);
    // 8-bit "L8" at 8000 Hz of the received side.
    std::string path8 = dir_ / "rec8.wav";
    _ZEV_FILE_PARAMS_STRU file8 = {ZEV_FILE_BY_NAME, path8.c_str(), 0};
    _ZEV_CODEC_PARAMS_STRU l8 = Codec("L8", 0, 8000, 0, 0);
    ASSERT_EQ(ZEV_StartRecording(b_, &file8, &l8, 1), 0);
    Step(20, {&wa_});
    StopEngine();
    Pcm rec;
    int32_t rate = 0;
    ASSERT_TRUE(ReadWavFile(path, &rec, &rate));
    // What the encoder was given, less the 30 paused ticks.
    Pcm expected(mic_.begin(), mic_.begin() + 50 * 160);
    expected.insert(expected.end(), mic_.begin() + 80 * 160, mic_.begin() + 120 * 160);
    EXPECT_TRUE(rec == expected);
    int status = 0;
    auto soxiOf = [&](const std::string &f) {
        return nuvtest::RunCommand("for o in -r -s -b; do soxi $o '" + f + "'; done 2>&1", &status);
    };
    std::string soxi = soxiOf(path);
    EXPECT_EQ(soxi, "16000\n" + std::to_string(90 * 160) + "\n16\n");
    soxi = soxiOf(path8);
    EXPECT_EQ(soxi, "8000\n1600\n8\n");
}

std::atomic<int> g_blocks{0};
std::atomic<int> g_blockSamples{0};

void OnRecord(int32_t, const int16_t *, int32_t samples, int32_t rate)
{
    ++g_blocks;
    g_blockSamples += samples;
    EXPECT_EQ(rate, 8000);
}

TEST_F(Devices, RecordingIntoACallbackTakesItsCopyDuringTheCall)
{
    Start(Speech(1.0), false);
    ASSERT_EQ(ZEV_StartSend(a_), 0);
    _ZEV_CODEC_PARAMS_STRU l16 = Codec("L16", 0, 8000, 0, 0);
    {
        ZEV_PFN_RECORD_CALLBACK copy = OnRecord;  // gone once the call returns
        _ZEV_FILE_PARAMS_STRU sink = {ZEV_FILE_CALLBACK, &copy, 0};
        ASSERT_EQ(ZEV_StartRecording(a_, &sink, &l16, 0), 0);
        copy = nullptr;
    }
    g_blocks = 0;
    g_blockSamples = 0;
    Step(10, {&wa_});
    EXPECT_EQ(g_blocks.load(), 10);
    EXPECT_EQ(g_blockSamples.load(), 10 * 80);
}

TEST_F(Devices, FilePlayAtItsScaleLoopedAndAnnouncedOncePerPlay)
{
    Start(Pcm(16000, 0), true);
    Pcm tone(1600);
    for (size_t i = 0; i < tone.size(); ++i) {
        tone[i] = static_cast<int16_t>(i % 2 ? 16000 : -16000);
    }
    WriteWavFile(dir_ / "tone.wav", tone, 16000);
    std::string path = dir_ / "tone.wav";
    _ZEV_FILE_PARAMS_STRU file = {ZEV_FILE_BY_NAME, path.c_str(), 0};
    int32_t first = 0, second = 0;
    ASSERT_EQ(ZEV_PlayPCM(&first, &file, 1, 1, 0.5f), 0);  // plays twice
    ASSERT_EQ(ZEV_PlayPCM_EX(&second, &file, 0, 1, 1, 0.25f), 0);
    EXPECT_EQ(first, 1) << "play indexes start at 1";
    EXPECT_EQ(second, 2);
    Step(40, {});
    std::vector<std::vector<uint8_t>> ends = Notes(ZEV_PLAY_PCM_END_NOTIFY);
    ASSERT_EQ(ends.size(), 2u);
    EXPECT_EQ(Word(ends[0], 0), 2);
    EXPECT_EQ(Word(ends[1], 0), 1);
    Pcm spk = SpeakerFile();
    ASSERT_GE(spk.size(), 3200u);
    // Both plays together, then the first alone, then silence.
    EXPECT_EQ(spk[1], 8000 + 4000);
    EXPECT_EQ(spk[1601], 8000);
    EXPECT_EQ(spk[3300], 0);
    int status = 0;
    std::string stat = nuvtest::RunCommand(
        "sox '" + (dir_ / "speaker.wav") + "' -n trim 0.1 0.1 stat 2>&1 | grep 'Maximum amplitude'",
        &status);
    EXPECT_NE(stat.find("0.24414"), std::string::npos) << stat;  // 8000 / 32768
    EXPECT_EQ(ZEV_PlayPCM(&first, &file, -2, 1, 1.0f), ZEV_ERR_NOT_INIT);
}

int AddOne(void *, int8_t *in, int32_t len, int8_t *out, int32_t *outLen)
{
    for (int32_t i = 0; i < len; ++i) {
        out[i] = static_cast<int8_t>(in[i] + 1);
    }
    *outLen = len;
    return 0;
}

int SubtractOne(void *, int8_t *in, int32_t len, int8_t *out, int32_t *outLen)
{
    for (int32_t i = 0; i < len; ++i) {
        out[i] = static_cast<int8_t>(in[i] - 1);
    }
    *outLen = len;
    return 0;
}

int TooLong(void *, int8_t *, int32_t, int8_t *, int32_t *outLen)
{
    *outLen += 1;  // one byte more than the room it was given
    return 0;
}

TEST_F(Devices, ChipHooksTransformPayloadsBothWays)
{
    Start(Speech(1.0), false);
    ASSERT_EQ(ZEV_RegDateEncrypt(0, AddOne), 0);
    ASSERT_EQ(ZEV_RegDateDecrypt(0, SubtractOne), 0);
    ASSERT_EQ(ZEV_StartSend(a_), 0);
    Step(60, {&wa_});
    ASSERT_EQ(ZEV_UnRegDateEncrypt(), 0);
    ASSERT_EQ(ZEV_UnRegDateDecrypt(), 0);
    std::vector<uint8_t> codes;
    for (const Sent &s : wa_.Of(ZEV_PACK_RTP)) {
        std::vector<uint8_t> p = Payload(s);
        codes.insert(codes.end(), p.begin(), p.end());
    }
    Pcm mic(mic_.begin(), mic_.begin() + static_cast<std::ptrdiff_t>(codes.size() * 2));
    std::vector<uint8_t> plain = SpandspG722Encode(mic);
    ASSERT_EQ(codes.size(), plain.size());
    for (size_t i = 0; i < codes.size(); ++i) {
        ASSERT_EQ(codes[i], static_cast<uint8_t>(plain[i] + 1)) << i;
    }
    ASSERT_EQ(ZEV_RegDateEncrypt(0, TooLong), 0);
    size_t before = wa_.Of(ZEV_PACK_RTP).size();
    Step(10, {&wa_});
    EXPECT_EQ(wa_.Of(ZEV_PACK_RTP).size(), before) << "refused packets are dropped";
    _ZEV_CHANNEL_STATISTICS_STRU st;
    ASSERT_EQ(ZEV_GetChannelStatistics(a_, &st), 0);
    EXPECT_EQ(st.uiCryptoHookRefused, 5u);
    ASSERT_EQ(ZEV_UnRegDateEncrypt(), 0);
    StopEngine();
    Pcm tap;
    int32_t rate = 0;
    ASSERT_TRUE(ReadWavFile(dir_ / "ch1_decoder_out_16000.wav", &tap, &rate));
    Pcm expected = SpandspG722Decode(plain);
    ASSERT_GE(tap.size(), expected.size());
    EXPECT_TRUE(Pcm(tap.begin(), tap.begin() + static_cast<std::ptrdiff_t>(expected.size())) ==
                expected);
}

TEST_F(Devices, ScalesMuteProcessingRouteAndLevels)
{
    Start(Speech(1.0), true);
    ASSERT_EQ(ZEV_SetChannelOutputVolumeScale(b_, 0.5f), 0);
    float scale = 0;
    ASSERT_EQ(ZEV_GetChannelOutputVolumeScale(b_, &scale), 0);
    EXPECT_EQ(scale, 0.5f);
    EXPECT_EQ(ZEV_SetChannelInputVolumeScale(a_, 11.0f), ZEV_ERR_BAD_VALUE);
    EXPECT_EQ(ZEV_SetNRStatus(5), ZEV_ERR_BAD_VALUE);
    EXPECT_EQ(ZEV_SetNRStatus(3), 0);
    EXPECT_EQ(ZEV_SetECStatus(2), 0);
    EXPECT_EQ(ZEV_SetAGCStatus(1), 0);
    EXPECT_EQ(ZEV_EnableHowlingCheck(1, 1), 0);
    EXPECT_EQ(ZEV_SetDownNRStatus(1), 0);
    EXPECT_EQ(ZEV_SetConferenceStatus(a_, 3), 0);
    EXPECT_EQ(ZEV_SetEnableAudioRouteManager(1), 0);
    EXPECT_EQ(ZEV_SetOpenSLESMode(2), 0);
    EXPECT_EQ(ZEV_SetAudioRoute(1), 0);
    ZEV_SIM_ENGINE_STATE es;
    ASSERT_EQ(ZevAudioSim_GetEngineState(&es), 0);
    EXPECT_EQ(es.iNrMode, 3);
    EXPECT_EQ(es.iEcMode, 2);
    EXPECT_EQ(es.iAgcMode, 1);
    EXPECT_EQ(es.iHowlingCheck, 1);
    EXPECT_EQ(es.iDownNr, 1);
    EXPECT_EQ(es.iRouteManager, 1);
    EXPECT_EQ(es.uiOpenSlesMode, 2u);
    int32_t route = -1;
    ASSERT_EQ(ZEV_GetAudioRoute(&route), 0);
    EXPECT_EQ(route, 1);
    uint32_t type = 9;
    ASSERT_EQ(ZEV_GetConnectDevType(&type), 0);
    EXPECT_EQ(type, 0u);
    ASSERT_EQ(ZEV_StartSend(a_), 0);
    Step(30, {&wa_});
    std::vector<std::vector<uint8_t>> routes = Notes(ZEV_AUDIO_ROUTE_NOTIFY);
    ASSERT_EQ(routes.size(), 1u);
    EXPECT_EQ(Word(routes[0], 0), 1);
    uint32_t in = 0, out = 0;
    ASSERT_EQ(ZEV_GetInputLevel(&in), 0);
    EXPECT_GT(in, 0u);
    ASSERT_EQ(ZevAudioSim_SetLevels(37, 99), 0);
    ASSERT_EQ(ZEV_GetInputLevel(&in), 0);
    ASSERT_EQ(ZEV_GetOutputLevel(&out), 0);
    EXPECT_EQ(in, 37u);
    EXPECT_EQ(out, 99u);
    // Muted: the encoder gets silence; input scale 0 would do the same.
    ASSERT_EQ(ZEV_SetChannelMute(a_, 1), 0);
    Step(10, {&wa_});
    StopEngine();
    Pcm sent;
    int32_t rate = 0;
    ASSERT_TRUE(ReadWavFile(dir_ / "ch0_encoder_in_16000.wav", &sent, &rate));
    ASSERT_EQ(sent.size(), 40u * 160u);
    EXPECT_TRUE(Pcm(sent.begin(), sent.begin() + 30 * 160) ==
                Pcm(mic_.begin(), mic_.begin() + 30 * 160));
    EXPECT_EQ(*std::max_element(sent.begin() + 30 * 160, sent.end()), 0);
    // The speaker holds the decoding at half scale.
    Pcm spk;
    ASSERT_TRUE(ReadWavFile(dir_ / "speaker.wav", &spk, &rate));
    std::vector<uint8_t> codes = SpandspG722Encode(Pcm(mic_.begin(), mic_.begin() + 20 * 160));
    Pcm dec = SpandspG722Decode(codes);
    ASSERT_GE(spk.size(), dec.size());
    for (size_t i = 0; i < dec.size(); ++i) {
        ASSERT_EQ(spk[i], static_cast<int16_t>(std::lround(dec[i] * 0.5f))) << i;
    }
    std::string events = nuvtest::ReadFile(dir_ / "ch0_events.jsonl");
    EXPECT_NE(events.find("\"nr\":3"), std::string::npos);
    EXPECT_NE(events.find("\"mute\""), std::string::npos);
}

}  // namespace
}  // namespace zevtest
