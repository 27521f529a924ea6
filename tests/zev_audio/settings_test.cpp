// Channel settings: what the engine refuses, what it stores and reads back, and the RTP clock
// of each codec. PCMU and PCMA round trips against spandsp's G.711.
#include "engine_fixture.h"

// spandsp's headers need the standard ones first.
#include <spandsp.h>

namespace zevtest {
namespace {

class Settings : public ManualEngine {
protected:
    void SetUp() override
    {
        StartEngine("", "");
        ASSERT_EQ(ZEV_CreateChannel(&ch_), 0);
    }
    ZEV_SIM_CHANNEL_STATE State()
    {
        ZEV_SIM_CHANNEL_STATE s;
        EXPECT_EQ(ZevAudioSim_GetChannelState(ch_, &s), 0);
        return s;
    }
    int32_t ch_ = -1;
};

TEST_F(Settings, BadValuesAreRefusedWithACode)
{
    struct Case {
        const char *what;
        _ZEV_CODEC_PARAMS_STRU codec;
        int32_t expected;
    };
    _ZEV_CODEC_PARAMS_STRU unterminated = G722Codec();
    std::memset(unterminated.cCodecName, 'A', sizeof(unterminated.cCodecName));
    const Case codecs[] = {
        {"packet of 250 samples, not whole 160-sample frames", Codec("G722", 9, 16000, 64000, 250),
         ZEV_ERR_BAD_VALUE},
        {"PCMU packet of 100 samples", Codec("PCMU", 0, 8000, 64000, 100), ZEV_ERR_BAD_VALUE},
        {"G.722 at 8000 Hz", Codec("G722", 9, 8000, 64000, 320), ZEV_ERR_CODEC},
        {"G.722 at 48 kbit/s", Codec("G722", 9, 16000, 48000, 320), ZEV_ERR_CODEC},
        {"a codec the engine lacks", Codec("G7231", 4, 8000, 6300, 240), ZEV_ERR_NOT_SUPPORTED},
        {"payload type 128", Codec("G722", 128, 16000, 64000, 320), ZEV_ERR_BAD_VALUE},
        {"negative payload type", Codec("G722", -1, 16000, 64000, 320), ZEV_ERR_BAD_VALUE},
        {"name without terminator", unterminated, ZEV_ERR_BAD_VALUE},
    };
    _ZEV_ENCODE_MODE_STRU mode = {0, 0};
    for (const Case &c : codecs) {
        EXPECT_EQ(ZEV_SetSendCodec(ch_, &c.codec, &mode), c.expected) << c.what;
        EXPECT_EQ(ZEV_GetLastError(), c.expected) << c.what;
        EXPECT_EQ(ZEV_SetRecvPayloadType(ch_, &c.codec), c.expected) << c.what;
    }
    EXPECT_EQ(State().stSendCodec.iPayloadType, 0) << "nothing taken from a refused record";
    // A DTMF payload type the audio service passes on unchecked when it is negative (-1 is
    // none).
    EXPECT_EQ(ZEV_SetDTMFPayloadType(ch_, -2), ZEV_ERR_BAD_VALUE);
    EXPECT_EQ(ZEV_SetDTMFPayloadType(ch_, 128), ZEV_ERR_BAD_VALUE);
    EXPECT_EQ(ZEV_SetRedundancyPT(ch_, 255), ZEV_ERR_BAD_VALUE);
    EXPECT_EQ(ZEV_SetRTPTimeStampFormat(ch_, 2), ZEV_ERR_BAD_VALUE);
    EXPECT_EQ(ZEV_SetAMR_enc_format(ch_, -1), ZEV_ERR_BAD_VALUE);
    EXPECT_EQ(ZEV_SetJitterBufParams(ch_, 2, nullptr), ZEV_ERR_BAD_VALUE);
    EXPECT_EQ(ZEV_SetJitterBufParams(ch_, 1, nullptr), ZEV_ERR_NULL_ARG);
    EXPECT_EQ(ZEV_StartSend(ch_), ZEV_ERR_STATE) << "no send codec yet";
    EXPECT_EQ(ZEV_StartPlayout(ch_), ZEV_ERR_STATE) << "no receive codec yet";
    EXPECT_EQ(ZEV_StartListen(ch_ + 5), ZEV_ERR_BAD_CHANNEL);
    EXPECT_EQ(State().iDtmfPayloadType, -1);
}

TEST_F(Settings, StoredSettingsReadBack)
{
    EXPECT_EQ(ZEV_SetDTMFPayloadType(ch_, 101), 0);
    EXPECT_EQ(ZEV_SetRedundancyPT(ch_, 100), 0);
    _ZEV_NETATE_PARAMS_STRU ate = {1, 30000, 10000, 120000, 640, 320, 2, 10, 950, 40};
    EXPECT_EQ(ZEV_SetNetATEParams(ch_, &ate), 0);
    _ZEV_NETATE_PARAMS_STRU back = {};
    EXPECT_EQ(ZEV_GetNetATEParams(ch_, &back), 0);
    EXPECT_EQ(std::memcmp(&back, &ate, sizeof(ate)), 0);
    _ZEV_JITTER_BUF_PARAMS_STRU jb = {40, 200, 1000};
    EXPECT_EQ(ZEV_SetJitterBufParams(ch_, 1, &jb), 0);
    EXPECT_EQ(ZEV_SetAMR_enc_format(ch_, 1), 0);
    EXPECT_EQ(ZEV_SetAMR_dec_format(ch_, 1), 0);
    ZEV_SIM_CHANNEL_STATE s = State();
    EXPECT_EQ(s.iDtmfPayloadType, 101);
    EXPECT_EQ(s.iRedundancyPayloadType, 100);
    EXPECT_EQ(s.iJitterMode, 1);
    EXPECT_EQ(s.stJitter.uiMaxJitterBuf, 200u);
    EXPECT_EQ(s.iAmrEncFormat, 1);
    EXPECT_EQ(s.iAmrDecFormat, 1);
    // -1 switches the telephone events off again.
    EXPECT_EQ(ZEV_SetDTMFPayloadType(ch_, -1), 0);
    EXPECT_EQ(State().iDtmfPayloadType, -1);
    _ZEV_CODEC_PARAMS_STRU c = G722Codec();
    ASSERT_EQ(ZEV_SetRecvPayloadType(ch_, &c), 0);
    _ZEV_CODEC_PARAMS_STRU recv = {};
    EXPECT_EQ(ZEV_GetRecvCodec(ch_, &recv), 0);
    EXPECT_STREQ(recv.cCodecName, "G722");
    EXPECT_EQ(recv.iPayloadType, 9);
}

TEST_F(Settings, RtpClockFollowsTheCodec)
{
    struct Case {
        _ZEV_CODEC_PARAMS_STRU codec;
        uint32_t clock;
    };
    const Case cases[] = {
        {Codec("G722", 9, 16000, 64000, 320), 8000},
        {Codec("PCMU", 0, 8000, 64000, 160), 8000},
        {Codec("PCMA", 8, 0, 0, 0), 8000},
    };
    _ZEV_ENCODE_MODE_STRU mode = {0, 0};
    for (const Case &c : cases) {
        ASSERT_EQ(ZEV_SetSendCodec(ch_, &c.codec, &mode), 0) << c.codec.cCodecName;
        EXPECT_EQ(State().uiSendClockRate, c.clock) << c.codec.cCodecName;
    }
}

// A ramp through every 16-bit value, at 8000 Hz, through PCMU and PCMA channels: the payloads
// equal spandsp's G.711 coding and the decoded taps its decoding.
TEST_F(Settings, G711EqualsSpandsp)
{
    StopEngine();
    nuvtest::ScratchDir dir;
    Pcm ramp(65536);
    for (size_t i = 0; i < ramp.size(); ++i) {
        ramp[i] = static_cast<int16_t>(static_cast<uint16_t>(i * 40503u));  // visits every value
    }
    WriteWavFile(dir / "mic.wav", ramp, 8000);
    StartEngine(dir / "mic.wav", "", dir.Path());
    struct Side {
        const char *name;
        int32_t pt;
        int mode;
        Wire wire;
        int32_t tx = -1, rx = -1;
    } sides[2] = {{"PCMU", 0, G711_ULAW, {}}, {"PCMA", 8, G711_ALAW, {}}};
    _ZEV_ENCODE_MODE_STRU mode = {0, 0};
    for (Side &s : sides) {
        _ZEV_CODEC_PARAMS_STRU c = Codec(s.name, s.pt, 8000, 64000, 160);
        ASSERT_EQ(ZEV_CreateChannel(&s.tx), 0);
        ASSERT_EQ(ZEV_CreateChannel(&s.rx), 0);
        ASSERT_EQ(ZEV_SetSendCodec(s.tx, &c, &mode), 0);
        ASSERT_EQ(ZEV_SetRecvPayloadType(s.rx, &c), 0);
        ASSERT_EQ(ZEV_SetSendTransport(s.tx, &Wire::Transport, &s.wire), 0);
        s.wire.peer = s.rx;
        ASSERT_EQ(ZEV_StartListen(s.rx), 0);
        ASSERT_EQ(ZEV_StartPlayout(s.rx), 0);
    }
    for (Side &s : sides) {
        ASSERT_EQ(ZEV_StartSend(s.tx), 0);
    }
    const int ticks = 65536 / 80;
    Step(ticks + 10, {&sides[0].wire, &sides[1].wire});
    StopEngine();
    for (Side &s : sides) {
        g711_state_t *g = g711_init(nullptr, s.mode);
        std::vector<uint8_t> expect(ramp.size());
        g711_encode(g, expect.data(), ramp.data(), static_cast<int>(ramp.size()));
        std::vector<uint8_t> codes;
        for (const Sent &p : s.wire.Of(ZEV_PACK_RTP)) {
            std::vector<uint8_t> pay = Payload(p);
            codes.insert(codes.end(), pay.begin(), pay.end());
        }
        codes.resize(std::min(codes.size(), expect.size()));
        ASSERT_EQ(codes.size(), expect.size()) << s.name;
        EXPECT_TRUE(codes == expect) << s.name;
        Pcm decoded(codes.size());
        g711_decode(g, decoded.data(), codes.data(), static_cast<int>(codes.size()));
        g711_free(g);
        Pcm tap;
        int32_t rate = 0;
        ASSERT_TRUE(
            ReadWavFile(dir / ("ch" + std::to_string(s.rx) + "_decoder_out_8000.wav"), &tap, &rate))
            << s.name;
        ASSERT_GE(tap.size(), decoded.size());
        tap.resize(decoded.size());
        EXPECT_TRUE(tap == decoded) << s.name;
    }
    std::string events = nuvtest::ReadFile(dir / "ch0_events.jsonl");
    EXPECT_NE(events.find("\"event\":\"start_send\""), std::string::npos) << events;
}

}  // namespace
}  // namespace zevtest
