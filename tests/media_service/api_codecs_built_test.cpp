// Every codec, sample rate and bandwidth a host names through the media API, against a far end
// that codes with Debian's libraries (ref_coders.h): what the open answers and, when it is 0,
// the host's packets decoded by the far end's library (AMR's mode, Opus's rate and bit rate on
// the wire as the bandwidth chose them) and the far end's packets decoded and played by the
// engine; a second open that changes rate and mode mid-call, and one refused that leaves the
// call as it was; Opus in-band FEC both ways.
#include <math.h>
#include <opus/opus.h>
#include <string.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "api_call_fixture.h"
#include "media_log_capture.h"
#include "ref_coders.h"
#include "signals.h"

namespace {

using apicall::ApiCallTest;
using apicall::LocalAddr;
using audiopeer::Pcm;
using refcoders::Bytes;

// The payload type and payload of an RTP packet (RFC 3550 5.1):
//
//   |V=2|P|X|  CC   |M|     PT      |       sequence number         |
//   |                           timestamp                           |
//   |                             SSRC                              |
//   |             CSRC list (CC words), extension (X) ...           |
//   |                    payload ...        | padding (P), count last |
struct Rtp {
    uint8_t pt = 0;
    Bytes payload;
};

bool ParseRtp(const std::vector<uint8_t> &d, Rtp *out)
{
    if (d.size() < 12 || (d[0] >> 6) != 2) {
        return false;
    }
    size_t at = 12 + 4u * (d[0] & 0x0F);
    if ((d[0] & 0x10) != 0) {
        if (d.size() < at + 4) {
            return false;
        }
        at += 4 + 4u * (d[at + 2] << 8 | d[at + 3]);
    }
    const size_t pad = (d[0] & 0x20) != 0 && !d.empty() ? d.back() : 0;
    if (d.size() < at + pad) {
        return false;
    }
    out->pt = d[1] & 0x7F;
    out->payload.assign(d.begin() + static_cast<long>(at), d.end() - static_cast<long>(pad));
    return true;
}

// The RTP packets that reached the far end, from its arrival `from` on.
std::vector<Rtp> RtpFrom(audiopeer::Peer &far, size_t from)
{
    std::vector<Rtp> out;
    const std::vector<audiopeer::Arrival> arrivals = far.Arrivals();
    for (size_t i = from; i < arrivals.size(); ++i) {
        Rtp r;
        if (!arrivals[i].bRtcp && ParseRtp(arrivals[i].clear, &r)) {
            out.push_back(r);
        }
    }
    return out;
}

// Two tones at `rate`, `ms` long (the far end's speech stand-in).
Pcm TonesAt(int rate, int ms)
{
    Pcm pcm(static_cast<size_t>(rate / 1000 * ms));
    for (size_t i = 0; i < pcm.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        pcm[i] = static_cast<int16_t>(6000.0 * sin(2 * M_PI * 440.0 * t) +
                                      3000.0 * sin(2 * M_PI * 1330.0 * t));
    }
    return pcm;
}

double Rms(const Pcm &pcm, size_t from = 0)
{
    double sum = 0;
    for (size_t i = from; i < pcm.size(); ++i) {
        sum += static_cast<double>(pcm[i]) * pcm[i];
    }
    return pcm.size() > from ? sqrt(sum / static_cast<double>(pcm.size() - from)) : 0;
}

// The 20 ms payloads of `pcm` by the coder.
std::vector<Bytes> EncodeAll(refcoders::Coder &coder, const Pcm &pcm)
{
    std::vector<Bytes> out;
    const size_t step = static_cast<size_t>(coder.Rate() / 50);
    for (size_t at = 0; at + step <= pcm.size(); at += step) {
        out.push_back(coder.Encode(&pcm[at]));
    }
    return out;
}

// An Opus packet's audio bandwidth from its table-of-contents byte (RFC 6716 3.1), in kHz of
// audio band: 4 narrow, 6 medium, 8 wide, 12 super-wide, 20 full.
int OpusBandKhz(uint8_t toc)
{
    static constexpr int kSilk[] = {4, 6, 8};
    static constexpr int kCelt[] = {4, 8, 12, 20};
    const int config = toc >> 3;
    if (config < 12) {
        return kSilk[config / 4];
    }
    if (config < 16) {
        return config < 14 ? 12 : 20;
    }
    return kCelt[(config - 16) / 4];
}

// Whether a 20 ms Opus packet with one frame carries SILK's in-band FEC (LBRR): SILK-only and
// hybrid packets begin, after the table-of-contents byte, with the frame's voice-activity flag
// and then its LBRR flag, each coded at probability 1/2, so that they are the first two bits of
// the range coder's first byte (RFC 6716 4.2.3, 4.2.4).
bool OpusCarriesFec(const Bytes &packet)
{
    return packet.size() >= 2 && (packet[0] >> 3) < 16 && (packet[0] & 3) == 0 &&
           (packet[1] & 0x40) != 0;
}

// A channel request of the codec toward the far end's port, without SRTP.
tagMEDIA_CHAN_PARAMS ChannelTo(uint16_t farPort, uint32_t type, uint32_t pt, uint32_t rate,
                               uint32_t kbps, uint32_t ptime = 20)
{
    tagMEDIA_CHAN_PARAMS chan = sessioncall::SrtpG722To(farPort);
    chan.bSrtp = 0;
    chan.bandwidth = kbps;
    chan.stAudio.enProtocolType = type;
    chan.stAudio.ulPayloadType = pt;
    chan.stAudio.ulSampleRate = rate;
    chan.stAudio.ulPacketTime = ptime;
    return chan;
}

// The host's codec names: the send side's and, from the session statistics, both sides'.
std::string HostCodec(uint32_t id)
{
    char name[32] = {};
    EXPECT_EQ(MEDIA_GetAudioCodec(id, sizeof(name), name), 0);
    return name;
}

std::pair<std::string, std::string> StatisticsCodecs(uint32_t id)
{
    _SessAudioStatistic stat;
    memset(&stat, 0, sizeof(stat));
    EXPECT_EQ(MEDIA_GetSessAudioStatistic(id, &stat), 0);
    return {std::string(stat.acSendCodecName, strnlen(stat.acSendCodecName, 31)),
            std::string(stat.acRecvCodecName, strnlen(stat.acRecvCodecName, 31))};
}

bool EngineHasCodec(const char *name)
{
    int32_t count = 0;
    EXPECT_EQ(ZEV_GetNofCodecs(&count), 0);
    for (int32_t i = 0; i < count; ++i) {
        _ZEV_CODEC_PARAMS_STRU c;
        _ZEV_ENCODE_MODE_STRU m;
        if (ZEV_GetCodecInfor(i, &c, &m) == 0 && strcmp(c.cCodecName, name) == 0) {
            return true;
        }
    }
    return false;
}

// A session with its audio prepared, a far end for it, and the channel's engine state.
struct CodecCall {
    uint32_t id = 0;
    uint16_t farPort = 0;
    std::unique_ptr<audiopeer::Peer> far;

    void Prepare()
    {
        ASSERT_EQ(MEDIA_CreateSession(&id), 0);
        const uint16_t local = LocalAddr(id).usRtpPort;
        ASSERT_NE(local, 0);
        far = sessioncall::FarEnd(local, &farPort);
        ASSERT_TRUE(far);
    }
    int Open(uint32_t type, uint32_t pt, uint32_t rate, uint32_t kbps, uint32_t ptime = 20) const
    {
        const tagMEDIA_CHAN_PARAMS chan = ChannelTo(farPort, type, pt, rate, kbps, ptime);
        return MEDIA_OpenChannel(id, &chan);
    }
    int32_t Channel() const { return svctest::AudioChannelOf(id); }
    ZEV_SIM_CHANNEL_STATE State() const { return sessioncall::ChannelState(Channel()); }
    // At least n more RTP packets of payload type pt from the host, from the far end's arrival
    // count `from` on; empty when they did not come in time.
    std::vector<Rtp> Await(size_t from, size_t n, uint8_t pt) const
    {
        std::vector<Rtp> got;
        nuvtest::Eventually(
            [&] {
                got.clear();
                for (Rtp &r : RtpFrom(*far, from)) {
                    if (r.pt == pt) {
                        got.push_back(std::move(r));
                    }
                }
                return got.size() >= n;
            },
            5000);
        return got.size() >= n ? got : std::vector<Rtp>();
    }
    // The far end sends `ms` of tones through its coder; the engine decodes at least half of
    // its packets.
    void ExpectPlays(refcoders::Coder &coder, uint8_t pt, uint32_t tsStep, int ms) const
    {
        const int32_t channel = Channel();
        const uint32_t before = sessioncall::Stats(channel).uiDecodedFrames;
        const std::vector<Bytes> payloads = EncodeAll(coder, TonesAt(coder.Rate(), ms));
        far->SendPayloads(payloads, pt, 0x4000u + pt, tsStep);
        EXPECT_TRUE(nuvtest::Eventually(
            [&] {
                return sessioncall::Stats(channel).uiDecodedFrames >= before + payloads.size() / 2;
            },
            5000))
            << "decoded " << sessioncall::Stats(channel).uiDecodedFrames - before << " of "
            << payloads.size();
    }
    void CloseAndDelete() const
    {
        EXPECT_EQ(MEDIA_CloseChannel(id, MEDIA_CHANNEL_AUDIO, MEDIA_DIR_BOTH), 0);
        EXPECT_EQ(MEDIA_DeleteSession(id), 0);
    }
};

// The host's packets through the far end's decoder: each must decode; the decoded tones carry
// their level. AMR's frames carry the mode expected, Opus's audio band stays within the rate.
void ExpectFarEndDecodes(const std::vector<Rtp> &packets, refcoders::Coder &coder, int mode,
                         bool wideband, int maxBandKhz)
{
    Pcm decoded;
    for (const Rtp &r : packets) {
        try {
            coder.Decode(r.payload, &decoded);
        } catch (const refcoders::Fail &e) {
            ADD_FAILURE() << e.what();
            return;
        }
        if (mode >= 0) {
            for (int type : refcoders::AmrFrameTypes(wideband, r.payload, false)) {
                EXPECT_EQ(type, mode);
            }
        }
        if (maxBandKhz != 0) {
            EXPECT_LE(OpusBandKhz(r.payload[0]), maxBandKhz);
        }
    }
    // The microphone's tones have an RMS of 4700 (the steady tone of CodecCallTest 5800); the last
    // half avoids the coder's start.
    EXPECT_GT(Rms(decoded, decoded.size() / 2), 1500.0) << "the far end heard no tones";
}

// The mean bit rate of Opus payloads (bit/s).
double PayloadBitRate(const std::vector<Rtp> &packets)
{
    double bytes = 0;
    for (const Rtp &r : packets) {
        bytes += static_cast<double>(r.payload.size());
    }
    return packets.empty() ? 0 : bytes * 8 * 50 / static_cast<double>(packets.size());
}

// One row of the codec table: the host's codec type, rate (as the record gives it) and
// bandwidth, and what is expected of them.
struct CodecRow {
    const char *what;
    uint32_t type, pt, rate, kbps, ptime;
    const char *ref;  // the far end's coder; null: the open is refused
    int refRate;      // Hz the far end codes at
    int32_t bitRate;  // the engine's send record; 0 the codec's one rate
    int mode;         // AMR and AMR-WB: the frame type on the wire; -1 none
    uint32_t tsStep;  // RTP timestamp units of 20 ms
    int maxBandKhz;   // Opus: the widest audio band at the rate; 0 not Opus
};

// A second open at a rate, mode or bit rate of the session's running Opus or AMR channel.
struct Phase {
    const char *what;
    uint32_t type, pt, rate, kbps;
    const char *ref;
    int refRate;
    int32_t bitRate;  // the engine's send record
    int mode;
    int maxBandKhz;
    double minBitRate, maxBitRate;  // Opus: the payloads' mean bit rate
};

void PrintTo(const CodecRow &row, std::ostream *os)
{
    *os << row.what;
}

class CodecTableTest : public ApiCallTest, public ::testing::WithParamInterface<CodecRow> {};

// The table: an accepted row sounds both ways, a refused one answers -1 with its line and opens
// nothing. A rate of 8000 or more is taken as Hz. iLBC opens only when the engine has its
// codec (the far end has none: its packets are not looked at).
TEST_P(CodecTableTest, SoundsBothWaysOrIsRefused)
{
    const CodecRow &row = GetParam();
    CodecCall call;
    ASSERT_NO_FATAL_FAILURE(call.Prepare());
    const bool ilbc = row.type == AUDIO_PROTOCOL_ILBC;
    if (row.ref == nullptr && !(ilbc && EngineHasCodec("iLBC"))) {
        mediatest::LogCapture log;
        EXPECT_EQ(call.Open(row.type, row.pt, row.rate, row.kbps, row.ptime), -1);
        EXPECT_EQ(log.With("OpenChannel refused").size(), 1u) << log.Dump();
        EXPECT_EQ(svctest::Service()->GetSessionById(call.id)->GetAudioHandle(), nullptr);
        EXPECT_EQ(MEDIA_DeleteSession(call.id), 0);
        return;
    }
    ASSERT_EQ(call.Open(row.type, row.pt, row.rate, row.kbps, row.ptime), 0);
    ASSERT_EQ(MEDIA_StartChannel(call.id, MEDIA_CHANNEL_AUDIO, MEDIA_DIR_BOTH), 0);
    if (row.ref == nullptr) {
        // iLBC with its codec: the far end has none, but the host's packets must come.
        EXPECT_FALSE(call.Await(0, 5, static_cast<uint8_t>(row.pt)).empty());
    } else {
        refcoders::Options o;
        o.rate = row.refRate;
        o.mode = row.mode;
        std::unique_ptr<refcoders::Coder> coder = refcoders::MakeCoder(row.ref, o);
        ASSERT_TRUE(coder);
        ASSERT_NO_FATAL_FAILURE(
            call.ExpectPlays(*coder, static_cast<uint8_t>(row.pt), row.tsStep, 300));
        const std::vector<Rtp> sent = call.Await(0, 12, static_cast<uint8_t>(row.pt));
        ASSERT_FALSE(sent.empty()) << "the host sent nothing";
        ExpectFarEndDecodes(sent, *coder, row.mode, row.type == AUDIO_PROTOCOL_AMR_WB,
                            row.maxBandKhz);
        if (row.bitRate != 0) {
            EXPECT_EQ(call.State().stSendCodec.iRate, row.bitRate);
        }
    }
    EXPECT_EQ(HostCodec(call.id), call.State().stSendCodec.cCodecName);
    call.CloseAndDelete();
}

constexpr uint32_t kOpus = AUDIO_PROTOCOL_OPUS;
constexpr uint32_t kAmr = AUDIO_PROTOCOL_AMR;
constexpr uint32_t kAmrWb = AUDIO_PROTOCOL_AMR_WB;

const CodecRow kCodecRows[] = {
    {"PCMU", AUDIO_PROTOCOL_PCMU, 0, 8, 64, 20, "PCMU", 8000, 64000, -1, 160, 0},
    {"PCMA", AUDIO_PROTOCOL_PCMA, 8, 8, 0, 20, "PCMA", 8000, 64000, -1, 160, 0},
    {"G722", AUDIO_PROTOCOL_G722, 9, 16, 64, 20, "G722", 16000, 0, -1, 160, 0},
    {"G729A", AUDIO_PROTOCOL_G729A, 18, 8, 8, 20, "G729", 8000, 8000, -1, 160, 0},
    // AMR: the highest mode at or below the bandwidth, the lowest below them all.
    {"AMR_12k", kAmr, 97, 8, 12, 20, "AMR", 8000, 10200, 6, 160, 0},
    {"AMR_4k", kAmr, 97, 8, 4, 20, "AMR", 8000, 4750, 0, 160, 0},
    {"AMR_default", kAmr, 97, 8, 0, 20, "AMR", 8000, 12200, 7, 160, 0},
    {"AMR_WB_24k", kAmrWb, 98, 16, 24, 20, "AMR-WB", 16000, 23850, 8, 320, 0},
    {"AMR_WB_12k", kAmrWb, 98, 16, 12, 20, "AMR-WB", 16000, 8850, 1, 320, 0},
    // Opus at every rate, the bandwidth within the rate's range (0: its top).
    {"Opus_8k", kOpus, 111, 8, 0, 20, "OPUS", 8000, 12000, -1, 960, 4},
    {"Opus_12k_9", kOpus, 111, 12, 9, 20, "OPUS", 12000, 9000, -1, 960, 6},
    {"Opus_16k_12", kOpus, 111, 16, 12, 20, "OPUS", 16000, 12000, -1, 960, 8},
    {"Opus_24000Hz_40", kOpus, 111, 24000, 40, 20, "OPUS", 24000, 31000, -1, 960, 12},
    {"Opus_48k_20", kOpus, 111, 48, 20, 40, "OPUS", 48000, 32000, -1, 960, 20},
    {"iLBC", AUDIO_PROTOCOL_ILBC, 102, 8, 0, 20, nullptr, 8000, 0, -1, 160, 0},
    // Refused at the open: codecs the engine does not code, Opus at a rate or in packets it
    // does not code, a payload type beyond 127.
    {"G719", AUDIO_PROTOCOL_G719, 88, 48, 0, 20, nullptr, 0, 0, -1, 0, 0},
    {"G722_1", AUDIO_PROTOCOL_G722_1, 100, 16, 24, 20, nullptr, 0, 0, -1, 0, 0},
    {"G7231", AUDIO_PROTOCOL_G7231, 4, 8, 0, 30, nullptr, 0, 0, -1, 0, 0},
    {"G728", AUDIO_PROTOCOL_G728, 15, 8, 0, 20, nullptr, 0, 0, -1, 0, 0},
    {"QZA_LD", AUDIO_PROTOCOL_QZA_LD, 100, 16, 0, 20, nullptr, 0, 0, -1, 0, 0},
    {"AAC_LD", AUDIO_PROTOCOL_AAC_LD, 100, 48, 64, 20, nullptr, 0, 0, -1, 0, 0},
    {"type_15", AUDIO_PROTOCOL_UNKNOWN, 100, 8, 0, 20, nullptr, 0, 0, -1, 0, 0},
    {"Opus_44100Hz", kOpus, 111, 44100, 0, 20, nullptr, 0, 0, -1, 0, 0},
    {"Opus_32k", kOpus, 111, 32, 0, 20, nullptr, 0, 0, -1, 0, 0},
    {"Opus_30ms", kOpus, 111, 16, 0, 30, nullptr, 0, 0, -1, 0, 0},
    {"Opus_pt_200", kOpus, 200, 16, 0, 20, nullptr, 0, 0, -1, 0, 0},
};

INSTANTIATE_TEST_SUITE_P(Rows, CodecTableTest, ::testing::ValuesIn(kCodecRows),
                         [](const ::testing::TestParamInfo<CodecRow> &info) {
                             return std::string(info.param.what);
                         });

// The microphone a steady tone for the whole call: the fixture's two seconds of tones end before
// the last opens of a call that takes three seconds, and more on a loaded machine, and the far
// end then hears the silence after them.
class CodecCallTest : public ApiCallTest {
protected:
    void SetUp() override
    {
        ApiCallTest::SetUp();
        ASSERT_EQ(MEDIA_Uninit(), 0);
        setenv("ZEV_AUDIO_MIC", "tone:440:-12", 1);
        ASSERT_NO_FATAL_FAILURE(StartLayer());
    }
};

// One call whose codec, rate and mode a second open changes, each taking effect both ways: AMR
// 12 kbit/s (10.2) to 5 (4.75), then Opus at 48 kHz and on to 8 kHz and back to 48 at its
// lowest rate. A refused second open (Opus at 44.1 kHz) changes nothing, and an update that
// stores another codec leaves the running one on the wire and in the reports.
TEST_F(CodecCallTest, SecondOpensChangeRateAndModeOnTheWire)
{
    CodecCall call;
    ASSERT_NO_FATAL_FAILURE(call.Prepare());
    const Phase phases[] = {
        {"AMR 12", kAmr, 97, 8, 12, "AMR", 8000, 10200, 6, 0, 0, 0},
        {"AMR 5", kAmr, 97, 8, 5, "AMR", 8000, 4750, 0, 0, 0, 0},
        {"Opus 48 kHz", kOpus, 111, 48, 0, "OPUS", 48000, 64000, -1, 20, 32000, 80000},
        {"Opus 8 kHz", kOpus, 111, 8, 0, "OPUS", 8000, 12000, -1, 4, 4000, 15000},
        {"Opus 48 kHz lowest", kOpus, 111, 48, 1, "OPUS", 48000, 32000, -1, 20, 16000, 40000},
    };
    bool started = false;
    for (const Phase &p : phases) {
        SCOPED_TRACE(p.what);
        ASSERT_EQ(call.Open(p.type, p.pt, p.rate, p.kbps), 0);
        if (!started) {
            ASSERT_EQ(MEDIA_StartChannel(call.id, MEDIA_CHANNEL_AUDIO, MEDIA_DIR_BOTH), 0);
            started = true;
        }
        // The open has run once the engine's send codec is the new one; the two packets after
        // the mark may have left before it.
        ASSERT_TRUE(nuvtest::Eventually([&] {
            const ZEV_SIM_CHANNEL_STATE st = call.State();
            return st.stSendCodec.iSampleFreq == p.refRate && st.stSendCodec.iRate == p.bitRate;
        }));
        const size_t mark = call.far->Arrivals().size();
        refcoders::Options o;
        o.rate = p.refRate;
        o.mode = p.mode;
        std::unique_ptr<refcoders::Coder> coder = refcoders::MakeCoder(p.ref, o);
        std::vector<Rtp> sent = call.Await(mark, 12, static_cast<uint8_t>(p.pt));
        ASSERT_FALSE(sent.empty()) << "the host sent nothing";
        sent.erase(sent.begin(), sent.begin() + 2);
        if (p.maxBandKhz != 0) {
            ExpectFarEndDecodes(sent, *coder, -1, false, p.maxBandKhz);
            const double rate = PayloadBitRate(sent);
            EXPECT_GE(rate, p.minBitRate);
            EXPECT_LE(rate, p.maxBitRate);
        } else {
            ExpectFarEndDecodes(sent, *coder, p.mode, false, 0);
        }
        ASSERT_NO_FATAL_FAILURE(
            call.ExpectPlays(*coder, static_cast<uint8_t>(p.pt), p.mode >= 0 ? 160 : 960, 200));
    }

    // Refused: the call runs on at Opus 48 kHz; an update storing G.722 is not on the wire.
    mediatest::LogCapture log;
    EXPECT_EQ(call.Open(kOpus, 111, 44100, 0), -1);
    EXPECT_EQ(log.With("OpenChannel refused").size(), 1u) << log.Dump();
    tagMEDIA_CHAN_PARAMS g722 = ChannelTo(call.farPort, AUDIO_PROTOCOL_G722, 9, 16, 64);
    EXPECT_EQ(MEDIA_UpdateChannel(call.id, &g722), 0);
    const size_t mark = call.far->Arrivals().size();
    EXPECT_FALSE(call.Await(mark, 5, 111).empty());
    EXPECT_EQ(call.State().stSendCodec.iSampleFreq, 48000);
    EXPECT_EQ(HostCodec(call.id), "opus");
    EXPECT_EQ(StatisticsCodecs(call.id), std::make_pair(std::string("opus"), std::string("opus")));
    call.CloseAndDelete();
}

// Packets of `packets` from the host that carry in-band FEC.
size_t WithFec(const std::vector<Rtp> &packets)
{
    return static_cast<size_t>(std::count_if(
        packets.begin(), packets.end(), [](const Rtp &r) { return OpusCarriesFec(r.payload); }));
}

class OpusFecTest : public ApiCallTest {
protected:
    // The microphone speaks: Opus codes its FEC only for frames with voice activity.
    void SetUp() override
    {
        ApiCallTest::SetUp();
        ASSERT_EQ(MEDIA_Uninit(), 0);
        audiopeer::WriteWav(mic_, codec_test::Speech(8.0, 16000), 16000);
        ASSERT_NO_FATAL_FAILURE(StartLayer());
    }
    // The host's next packets of Opus (half a second) once the engine's send codec has FEC on
    // or off, but the two that may have left before it did.
    static std::vector<Rtp> NextWithFec(const CodecCall &call, bool on)
    {
        EXPECT_TRUE(nuvtest::Eventually([&] {
            return (call.State().stSendCodec.cFecFlag != 0) == on;
        })) << "the send codec's FEC is not "
            << (on ? "on" : "off");
        std::vector<Rtp> got = call.Await(call.far->Arrivals().size(), 27, 111);
        return got.size() > 2 ? std::vector<Rtp>(got.begin() + 2, got.end()) : got;
    }
};

// SNR in dB of `got` against `want` over [from, from + n).
double SnrDb(const Pcm &want, size_t wantFrom, const Pcm &got, size_t gotFrom, size_t n)
{
    double signal = 0, noise = 0;
    for (size_t i = 0; i < n; ++i) {
        const double w = want[wantFrom + i];
        const double d = w - got[gotFrom + i];
        signal += w * w;
        noise += d * d;
    }
    return 10 * log10((signal + 1) / (noise + 1));
}

// Opus in-band FEC both ways. Receiving: the far end codes FEC and every 5th packet is lost; the
// host's decoding of the lost packets (the decoder tap), next to the far end's loss-free
// decoding, is about what libopus's FEC decoding makes of them and clearly better than plain
// concealment (libopus's on the same losses). Sending: no FEC until MEDIA_StartAntiLossCaps(1),
// FEC at once after it and after a close and re-open, none after method 0.
TEST_F(OpusFecTest, FecBothWays)
{
    CodecCall call;
    ASSERT_NO_FATAL_FAILURE(call.Prepare());
    ASSERT_EQ(call.Open(kOpus, 111, 16, 24), 0);
    ASSERT_EQ(MEDIA_StartChannel(call.id, MEDIA_CHANNEL_AUDIO, MEDIA_DIR_BOTH), 0);
    const int32_t channel = call.Channel();

    // The far end's speech with FEC for 20 % of loss, 2 s; the 5th, 10th, ... packets withheld.
    refcoders::Options o;
    o.bitrate = 24000;
    o.fec = 1;
    o.lossPercent = 20;
    std::unique_ptr<refcoders::Coder> far = refcoders::MakeCoder("OPUS", o);
    const std::vector<Bytes> payloads = EncodeAll(*far, codec_test::Speech(2.0, 16000));
    ASSERT_GE(std::count_if(payloads.begin(), payloads.end(), OpusCarriesFec), 20);
    call.far->Withhold(5);
    call.far->SendPayloads(payloads, 111, 0x5000, 960);
    call.far->Withhold(0);
    ASSERT_TRUE(nuvtest::Eventually(
        [&] { return sessioncall::Stats(channel).uiDecodedFrames >= payloads.size() * 3 / 4; }));

    EXPECT_EQ(WithFec(NextWithFec(call, false)), 0u) << "FEC sent before it was asked for";
    ASSERT_EQ(MEDIA_StartAntiLossCaps(call.id, 1, 3, MEDIA_DIR_BOTH), 0);
    EXPECT_GE(WithFec(NextWithFec(call, true)), 5u) << "no FEC after method 1";
    EXPECT_EQ(MEDIA_CloseChannel(call.id, MEDIA_CHANNEL_AUDIO, MEDIA_DIR_BOTH), 0);
    // The host's decoding (the closed channel's tap is whole).
    Pcm host;
    ASSERT_TRUE(audiopeer::ReadWav(
        dir_ / ("ch" + std::to_string(channel) + "_decoder_out_16000.wav"), &host));
    // Opened again, the channel codes FEC still; method 0 ends it (the packets already coded
    // before the switch aside).
    ASSERT_EQ(call.Open(kOpus, 111, 16, 24), 0);
    ASSERT_EQ(MEDIA_StartChannel(call.id, MEDIA_CHANNEL_AUDIO, MEDIA_DIR_BOTH), 0);
    EXPECT_GE(WithFec(NextWithFec(call, true)), 5u) << "no FEC after a close and re-open";
    ASSERT_EQ(MEDIA_StartAntiLossCaps(call.id, 0, 3, MEDIA_DIR_BOTH), 0);
    const std::vector<Rtp> after = NextWithFec(call, false);
    ASSERT_FALSE(after.empty());
    EXPECT_EQ(WithFec(after), 0u) << "FEC after method 0";
    call.CloseAndDelete();

    // The far end's decoding, loss-free and with libopus's concealment of the lost packets.
    int err = 0;
    OpusDecoder *dec = opus_decoder_create(16000, 1, &err);
    ASSERT_EQ(err, OPUS_OK);
    Pcm clean, concealed;
    for (size_t k = 0; k < payloads.size(); ++k) {
        int16_t pcm[320];
        ASSERT_EQ(opus_decode(dec, payloads[k].data(), static_cast<opus_int32>(payloads[k].size()),
                              pcm, 320, 0),
                  320);
        clean.insert(clean.end(), pcm, pcm + 320);
    }
    ASSERT_EQ(opus_decoder_ctl(dec, OPUS_RESET_STATE), OPUS_OK);
    for (size_t k = 0; k < payloads.size(); ++k) {
        int16_t pcm[320];
        const bool lost = (k + 1) % 5 == 0;
        ASSERT_EQ(opus_decode(dec, lost ? nullptr : payloads[k].data(),
                              lost ? 0 : static_cast<opus_int32>(payloads[k].size()), pcm, 320, 0),
                  320);
        concealed.insert(concealed.end(), pcm, pcm + 320);
    }
    // And with libopus's own FEC decoding: a lost packet rebuilt from the next one's FEC.
    Pcm rebuilt;
    ASSERT_EQ(opus_decoder_ctl(dec, OPUS_RESET_STATE), OPUS_OK);
    for (size_t k = 0; k < payloads.size(); ++k) {
        int16_t pcm[320];
        const bool lost = (k + 1) % 5 == 0 && k + 1 < payloads.size();
        const Bytes &p = payloads[lost ? k + 1 : k];
        ASSERT_EQ(
            opus_decode(dec, p.data(), static_cast<opus_int32>(p.size()), pcm, 320, lost ? 1 : 0),
            320);
        rebuilt.insert(rebuilt.end(), pcm, pcm + 320);
    }
    opus_decoder_destroy(dec);
    // Each lost packet found by the received one before it, near where the one before that was.
    double hostDb = 0, plcDb = 0, fecDb = 0;
    int lost = 0;
    long at = -1;
    for (size_t k = 4; k + 1 < payloads.size(); k += 5) {
        const Pcm prior(clean.begin() + static_cast<long>((k - 1) * 320),
                        clean.begin() + static_cast<long>(k * 320));
        const long from = at < 0 ? 0 : std::max<long>(0, at + 1200);
        const long to = std::min<long>(static_cast<long>(host.size()),
                                       at < 0 ? static_cast<long>(host.size()) : at + 2400);
        if (to - from < 640) {
            break;
        }
        const audiopeer::Alignment a =
            audiopeer::Align(Pcm(host.begin() + from, host.begin() + to), prior);
        if (a.offset < 0 || a.snrDb < 10) {
            continue;  // the packet before it did not play as sent
        }
        at = from + a.offset;
        const size_t gotAt = static_cast<size_t>(at) + 320;
        if (gotAt + 320 > host.size()) {
            break;
        }
        hostDb += SnrDb(clean, k * 320, host, gotAt, 320);
        plcDb += SnrDb(clean, k * 320, concealed, k * 320, 320);
        fecDb += SnrDb(clean, k * 320, rebuilt, k * 320, 320);
        ++lost;
    }
    ASSERT_GE(lost, 10);
    printf("lost packets: %d; host %.1f dB, concealment %.1f dB, libopus's FEC %.1f dB\n", lost,
           hostDb / lost, plcDb / lost, fecDb / lost);
    EXPECT_GE(hostDb / lost, plcDb / lost + 4.0);
    EXPECT_GE(hostDb / lost, fecDb / lost - 3.0);
}

}  // namespace
