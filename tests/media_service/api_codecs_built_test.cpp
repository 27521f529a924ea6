// Every codec, bandwidth and packet time a host names through the media API, against a far end
// that codes with Debian's libraries (ref_coders.h), on the engine's hand clock: what the open
// answers and, when it is 0, the host's packets on the wire (payload type, timestamp step and
// samples of the packet time at the codec's rate, AMR's mode and Opus's band as the bandwidth
// chose them, the tones decoded by the far end's library) and the far end's packets of the
// same packet time decoded by the engine; G.729's VAD flag and its SID frames, one at most a
// packet and last. In real time: a second open that changes rate and mode mid-call, and one
// refused that leaves the call as it was; Opus in-band FEC both ways.
#include <math.h>
#include <opus/opus.h>
#include <string.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

extern "C" {
#include <bcg729/decoder.h>  // the header does not say so itself
}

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
    bool marker = false;
    uint16_t seq = 0;
    uint32_t ts = 0;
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
    out->marker = (d[1] & 0x80) != 0;
    out->seq = static_cast<uint16_t>(d[2] << 8 | d[3]);
    out->ts = static_cast<uint32_t>(d[4]) << 24 | static_cast<uint32_t>(d[5]) << 16 |
              static_cast<uint32_t>(d[6]) << 8 | d[7];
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

// The host's packets through the far end's decoder: each must decode (to `samples` samples,
// when not 0); the decoded tones carry their level. AMR's frames carry the mode expected,
// Opus's audio band stays within the rate.
void ExpectFarEndDecodes(const std::vector<Rtp> &packets, refcoders::Coder &coder, int mode,
                         bool wideband, int maxBandKhz, size_t samples = 0)
{
    Pcm decoded;
    for (const Rtp &r : packets) {
        const size_t before = decoded.size();
        try {
            coder.Decode(r.payload, &decoded);
        } catch (const refcoders::Fail &e) {
            ADD_FAILURE() << e.what();
            return;
        }
        if (samples != 0) {
            EXPECT_EQ(decoded.size() - before, samples) << r.payload.size() << " bytes";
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

constexpr uint32_t kOpus = AUDIO_PROTOCOL_OPUS;
constexpr uint32_t kAmr = AUDIO_PROTOCOL_AMR;
constexpr uint32_t kAmrWb = AUDIO_PROTOCOL_AMR_WB;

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

// A codec as the host names it and as the wire carries it.
struct Codec {
    const char *what;
    uint32_t type, pt, rate;     // the host's record (rate in kHz, or Hz from 8000)
    const char *ref;             // the far end's coder
    int refRate;                 // Hz the codec samples at
    uint32_t clock;              // its RTP clock (Hz)
    std::vector<int32_t> modes;  // AMR and AMR-WB: bit rates by mode; else empty
    int32_t lowest, highest;     // Opus: its range at the rate; the others: their one rate twice
    int maxBandKhz;              // Opus: the widest audio band at the rate; 0 not Opus
};

// The bit rate the header gives a codec for a bandwidth (kbit/s): AMR and AMR-WB their highest
// mode at or below it (the lowest below them all, the highest for 0), Opus the bandwidth held
// within its range (the top for 0), the others their one rate.
int32_t HeaderBitRate(const Codec &c, uint32_t kbps, int *pMode)
{
    *pMode = -1;
    const int32_t bps = static_cast<int32_t>(kbps * 1000);
    if (!c.modes.empty()) {
        int mode = kbps == 0 ? static_cast<int>(c.modes.size()) - 1 : 0;
        for (size_t m = 0; kbps != 0 && m < c.modes.size(); ++m) {
            if (c.modes[m] <= bps) {
                mode = static_cast<int>(m);
            }
        }
        *pMode = mode;
        return c.modes[static_cast<size_t>(mode)];
    }
    return kbps == 0 ? c.highest : std::min(std::max(bps, c.lowest), c.highest);
}

const std::vector<int32_t> kAmrModes = {4750, 5150, 5900, 6700, 7400, 7950, 10200, 12200};
const std::vector<int32_t> kAmrWbModes = {6600,  8850,  12650, 14250, 15850,
                                          18250, 19850, 23050, 23850};

// The codecs of the table: every codec the engine codes, Opus at its default rate (0, 16 kHz)
// and at 48 kHz.
const Codec kCodecs[] = {
    {"PCMU", AUDIO_PROTOCOL_PCMU, 0, 8, "PCMU", 8000, 8000, {}, 64000, 64000, 0},
    {"PCMA", AUDIO_PROTOCOL_PCMA, 8, 8, "PCMA", 8000, 8000, {}, 64000, 64000, 0},
    {"G722", AUDIO_PROTOCOL_G722, 9, 16, "G722", 16000, 8000, {}, 64000, 64000, 0},
    {"G729", AUDIO_PROTOCOL_G729, 18, 8, "G729", 8000, 8000, {}, 8000, 8000, 0},
    {"G729A", AUDIO_PROTOCOL_G729A, 18, 8, "G729", 8000, 8000, {}, 8000, 8000, 0},
    {"AMR", kAmr, 97, 8, "AMR", 8000, 8000, kAmrModes, 0, 0, 0},
    {"AMR_WB", kAmrWb, 98, 16, "AMR-WB", 16000, 16000, kAmrWbModes, 0, 0, 0},
    {"Opus_default", kOpus, 111, 0, "OPUS", 16000, 48000, {}, 7000, 30000, 8},
    {"Opus_48k", kOpus, 111, 48, "OPUS", 48000, 48000, {}, 32000, 64000, 20},
};

// One row of the codec table: the host's codec, bandwidth and packet time, and what the wire
// must carry; a row without a coder is refused at the open.
struct CodecRow {
    std::string what;
    uint32_t type, pt, rate, kbps, ptime;
    const char *ref;
    int refRate;
    uint32_t clock;
    int32_t bitRate;  // the engine's send record
    int mode;         // AMR and AMR-WB: the frame type on the wire; -1 none
    int maxBandKhz;
};

void PrintTo(const CodecRow &row, std::ostream *os)
{
    *os << row.what;
}

std::vector<CodecRow> CodecRows()
{
    std::vector<CodecRow> rows;
    for (const Codec &c : kCodecs) {
        for (uint32_t kbps : {0u, 8u, 48u, 56u, 64u, 80u, 128u}) {
            for (uint32_t ptime : {20u, 40u, 60u}) {
                int mode = -1;
                const int32_t bitRate = HeaderBitRate(c, kbps, &mode);
                rows.push_back({std::string(c.what) + "_" + std::to_string(kbps) + "k_" +
                                    std::to_string(ptime) + "ms",
                                c.type, c.pt, c.rate, kbps, ptime, c.ref, c.refRate, c.clock,
                                bitRate, mode, c.maxBandKhz});
            }
        }
    }
    // Opus at its other rates, the rate given in Hz.
    rows.push_back({"Opus_8k", kOpus, 111, 8, 0, 20, "OPUS", 8000, 48000, 12000, -1, 4});
    rows.push_back({"Opus_12k_9", kOpus, 111, 12, 9, 20, "OPUS", 12000, 48000, 9000, -1, 6});
    rows.push_back(
        {"Opus_24000Hz_40", kOpus, 111, 24000, 40, 40, "OPUS", 24000, 48000, 31000, -1, 12});
    // Refused at the open: codecs the engine does not code, Opus at a rate it does not code,
    // packet times a codec cannot carry, a payload type beyond 127 whatever the codec. iLBC
    // opens only when the engine has its codec.
    const struct {
        const char *what;
        uint32_t type, pt, rate, ptime;
    } refused[] = {
        {"G719", AUDIO_PROTOCOL_G719, 88, 48, 20},
        {"G722_1", AUDIO_PROTOCOL_G722_1, 100, 16, 20},
        {"G7231", AUDIO_PROTOCOL_G7231, 4, 8, 30},
        {"G728", AUDIO_PROTOCOL_G728, 15, 8, 20},
        {"QZA_LD", AUDIO_PROTOCOL_QZA_LD, 100, 16, 20},
        {"AAC_LD", AUDIO_PROTOCOL_AAC_LD, 100, 48, 20},
        {"type_15", AUDIO_PROTOCOL_UNKNOWN, 100, 8, 20},
        {"iLBC", AUDIO_PROTOCOL_ILBC, 102, 8, 20},
        {"Opus_44100Hz", kOpus, 111, 44100, 20},
        {"Opus_32k", kOpus, 111, 32, 20},
        {"Opus_30ms", kOpus, 111, 16, 30},
        {"Opus_80ms", kOpus, 111, 0, 80},
        {"AMR_30ms", kAmr, 97, 8, 30},
        {"AMR_WB_10ms", kAmrWb, 98, 16, 10},
        {"AMR_WB_30ms", kAmrWb, 98, 16, 30},
        {"PCMU_25ms", AUDIO_PROTOCOL_PCMU, 0, 8, 25},
        {"G722_200ms", AUDIO_PROTOCOL_G722, 9, 16, 200},
        {"iLBC_40ms", AUDIO_PROTOCOL_ILBC, 102, 8, 40},
        {"PCMU_pt_128", AUDIO_PROTOCOL_PCMU, 128, 8, 20},
        {"G729_pt_255", AUDIO_PROTOCOL_G729, 255, 8, 20},
        {"Opus_pt_200", kOpus, 200, 16, 20},
    };
    for (const auto &r : refused) {
        rows.push_back({r.what, r.type, r.pt, r.rate, 64, r.ptime, nullptr, 0, 0, 0, -1, 0});
    }
    return rows;
}

// The layer with the engine on its hand clock: the engine codes, sends and plays only when a
// test steps it, so that a call's second of audio takes no second of real time.
class ClockedCallTest : public ApiCallTest {
protected:
    void SetUp() override
    {
        ASSERT_EQ(ZevAudioSim_SetManualClock(1), 0);  // before the layer starts the engine
        ApiCallTest::SetUp();
    }
    void TearDown() override
    {
        ApiCallTest::TearDown();
        EXPECT_EQ(ZevAudioSim_SetManualClock(0), 0);
    }
};

// Once the open and the start have run on the audio thread: the channel sends and plays.
void AwaitStarted(const CodecCall &call)
{
    ASSERT_TRUE(nuvtest::Eventually([&] {
        const ZEV_SIM_CHANNEL_STATE st = call.State();
        return st.iSending != 0 && st.iPlaying != 0;
    })) << "the channel did not start";
}

// Steps the clock until the far end has n RTP packets of pt from the host from its arrival
// `from` on (at most limitMs of clock, then the packets still in the sockets); empty when they
// did not come.
std::vector<Rtp> StepUntilSent(const CodecCall &call, size_t from, size_t n, uint8_t pt,
                               uint32_t limitMs)
{
    for (uint32_t ms = 0; ms < limitMs; ms += 10) {
        size_t got = 0;
        for (const Rtp &r : RtpFrom(*call.far, from)) {
            got += r.pt == pt ? 1 : 0;
        }
        if (got >= n) {
            break;
        }
        EXPECT_EQ(ZevAudioSim_Step(1), 0);
    }
    return call.Await(from, n, pt);
}

// An RTP packet of the far end (RFC 3550 5.1, no CSRC or extension): sequence number `seq`,
// its timestamp, a fixed SSRC, the payload.
std::vector<uint8_t> FarRtp(uint8_t pt, uint32_t seq, uint32_t ts, const Bytes &payload)
{
    std::vector<uint8_t> pkt(12, 0);
    pkt[0] = 0x80;
    pkt[1] = pt;
    pkt[2] = static_cast<uint8_t>(seq >> 8);
    pkt[3] = static_cast<uint8_t>(seq);
    for (size_t b = 0; b < 4; ++b) {
        pkt[4 + b] = static_cast<uint8_t>(ts >> (24 - 8 * b));
        pkt[8 + b] = static_cast<uint8_t>(0x12345600u >> (24 - 8 * b));
    }
    pkt.insert(pkt.end(), payload.begin(), payload.end());
    return pkt;
}

// The far end's tones, `ms` long, in packets of ptime made of the coder's 20 ms payloads, each
// handed to the engine before the clock moves on by its length; then 200 ms more for the
// playout. The engine decodes at least half of the packets (a frame of a codec's own length at
// least each), and refuses none.
void SendAndPlay(const CodecCall &call, refcoders::Coder &coder, const char *ref, uint8_t pt,
                 uint32_t clock, uint32_t ptime, int ms)
{
    const int32_t channel = call.Channel();
    const std::vector<Bytes> payloads = EncodeAll(coder, TonesAt(coder.Rate(), ms));
    const size_t group = ptime / 20;
    const uint32_t decodedBefore = sessioncall::Stats(channel).uiDecodedFrames;
    uint32_t sent = 0;
    for (size_t at = 0; at + group <= payloads.size(); at += group) {
        const Bytes payload = refcoders::JoinPayloads(
            ref, std::vector<Bytes>(payloads.begin() + static_cast<long>(at),
                                    payloads.begin() + static_cast<long>(at + group)));
        call.far->SendRaw(FarRtp(pt, sent, sent * clock * ptime / 1000, payload), false);
        ++sent;
        ASSERT_TRUE(nuvtest::Eventually([&] {
            return sessioncall::Stats(channel).uiPacketsReceived >= sent;
        })) << "the engine did not receive packet "
            << sent;
        ASSERT_EQ(ZevAudioSim_Step(static_cast<int32_t>(ptime / 10)), 0);
    }
    ASSERT_EQ(ZevAudioSim_Step(20), 0);
    const _ZEV_CHANNEL_STATISTICS_STRU stats = sessioncall::Stats(channel);
    const uint32_t decoded = stats.uiDecodedFrames - decodedBefore;
    EXPECT_GE(decoded, sent / 2) << "decoded " << decoded << " frames of " << sent << " packets";
    EXPECT_EQ(stats.uiPacketsDiscarded, 0u);
}

// The host's packets as the wire must carry them: the payload type, the timestamp stepping by
// the packet time at the codec's RTP clock, each packet decoding to the packet time's samples
// at the codec's rate (AMR: its frames all of the mode of the bandwidth), and the tones heard.
void ExpectOnTheWire(const std::vector<Rtp> &packets, const CodecRow &row, refcoders::Coder &coder)
{
    const uint32_t step = row.clock * row.ptime / 1000;
    const size_t samples = static_cast<size_t>(row.refRate) * row.ptime / 1000;
    for (size_t k = 0; k + 1 < packets.size(); ++k) {
        if (static_cast<uint16_t>(packets[k].seq + 1) == packets[k + 1].seq) {
            EXPECT_EQ(packets[k + 1].ts - packets[k].ts, step) << "packet " << k;
        }
    }
    ExpectFarEndDecodes(packets, coder, row.mode, row.type == kAmrWb, row.maxBandKhz, samples);
}

// The codec table's layer, started once for all its rows (a start per row cost more than the
// row), the engine on its hand clock and its microphone an endless tone.
class CodecTableLayer : public ClockedCallTest {
public:
    void TestBody() override {}
    void Start()
    {
        SetUp();
        ASSERT_EQ(MEDIA_Uninit(), 0);
        setenv("ZEV_AUDIO_MIC", "tone:440:-10", 1);  // RMS 7300, for as many rows as there are
        ASSERT_NO_FATAL_FAILURE(StartLayer());
    }
    void Finish() { TearDown(); }
};

class CodecTableTest : public ::testing::TestWithParam<CodecRow> {
protected:
    static void SetUpTestSuite()
    {
        s_layer = new CodecTableLayer();
        s_layer->Start();
    }
    static void TearDownTestSuite()
    {
        s_layer->Finish();
        delete s_layer;
        s_layer = nullptr;
    }
    // A row that stopped half-way leaves no call to the next.
    void TearDown() override
    {
        if (call_.id != 0 && svctest::Service()->GetSessionById(call_.id) != nullptr) {
            (void)MEDIA_CloseChannel(call_.id, MEDIA_CHANNEL_AUDIO, MEDIA_DIR_BOTH);
            (void)MEDIA_DeleteSession(call_.id);
        }
    }
    CodecCall call_;
    static CodecTableLayer *s_layer;
};

CodecTableLayer *CodecTableTest::s_layer = nullptr;

// The table: an accepted row sounds both ways at the codec's rate and packet time, with the bit
// rate the header gives its bandwidth; a refused one answers -1 with its line and opens nothing.
// A rate of 8000 or more is taken as Hz.
TEST_P(CodecTableTest, SoundsBothWaysOrIsRefused)
{
    const CodecRow &row = GetParam();
    CodecCall &call = call_;
    ASSERT_NO_FATAL_FAILURE(call.Prepare());
    const bool ilbc = row.type == AUDIO_PROTOCOL_ILBC && row.ptime <= 30;
    if (row.ref == nullptr && !(ilbc && EngineHasCodec("iLBC"))) {
        mediatest::LogCapture log;
        EXPECT_EQ(call.Open(row.type, row.pt, row.rate, row.kbps, row.ptime), -1);
        EXPECT_EQ(log.With("OpenChannel refused").size(), 1u) << log.Dump();
        EXPECT_EQ(svctest::Service()->GetSessionById(call.id)->GetAudioHandle(), nullptr);
        EXPECT_EQ(MEDIA_DeleteSession(call.id), 0);
        call.id = 0;
        return;
    }
    ASSERT_EQ(call.Open(row.type, row.pt, row.rate, row.kbps, row.ptime), 0);
    ASSERT_EQ(MEDIA_StartChannel(call.id, MEDIA_CHANNEL_AUDIO, MEDIA_DIR_BOTH), 0);
    ASSERT_NO_FATAL_FAILURE(AwaitStarted(call));
    const uint8_t pt = static_cast<uint8_t>(row.pt);
    if (row.ref != nullptr) {
        refcoders::Options o;
        o.rate = row.refRate;
        o.mode = row.mode;
        std::unique_ptr<refcoders::Coder> coder = refcoders::MakeCoder(row.ref, o);
        ASSERT_TRUE(coder);
        // Half a second of the microphone's tone from the host.
        const size_t n = 480 / row.ptime;
        const std::vector<Rtp> sent = StepUntilSent(call, 0, n, pt, 1000);
        ASSERT_GE(sent.size(), n) << "the host sent " << sent.size() << " packets";
        EXPECT_EQ(call.State().stSendCodec.iRate, row.bitRate);
        ExpectOnTheWire(sent, row, *coder);
        // Just under half a second of the far end's tones.
        std::unique_ptr<refcoders::Coder> farCoder = refcoders::MakeCoder(row.ref, o);
        ASSERT_NO_FATAL_FAILURE(
            SendAndPlay(call, *farCoder, row.ref, pt, row.clock, row.ptime, 360));
    } else {
        // iLBC with its codec: the far end has none, but the host's packets must come.
        EXPECT_FALSE(StepUntilSent(call, 0, 5, pt, 1000).empty());
    }
    EXPECT_EQ(HostCodec(call.id), call.State().stSendCodec.cCodecName);
    call.CloseAndDelete();
    call.id = 0;
}

INSTANTIATE_TEST_SUITE_P(Rows, CodecTableTest, ::testing::ValuesIn(CodecRows()),
                         [](const ::testing::TestParamInfo<CodecRow> &info) {
                             return info.param.what;
                         });

// The host's G.729 packets of the next `ms` of the clock, every one the engine sent among them:
// how many, and how many carry a SID frame (2 bytes after the 10-byte frames, RFC 3551 4.5.6).
struct G729Run {
    size_t packets = 0;
    size_t sid = 0;
    size_t speech = 0;  // packets of two 10-byte frames
};

G729Run NextG729(const CodecCall &call, int ms)
{
    const size_t from = call.far->Arrivals().size();
    const uint32_t before = sessioncall::Stats(call.Channel()).uiPacketsSent;
    EXPECT_EQ(ZevAudioSim_Step(ms / 10), 0);
    const uint32_t sent = sessioncall::Stats(call.Channel()).uiPacketsSent - before;
    G729Run run;
    for (const Rtp &r : call.Await(from, sent, 18)) {
        ++run.packets;
        run.sid += r.payload.size() % 10 == 2 ? 1 : 0;
        run.speech += r.payload.size() == 20 ? 1 : 0;
    }
    EXPECT_EQ(run.packets, sent) << "packets the far end did not get";
    return run;
}

// The VAD flag of MEDIA_SetAudioCaps (mask 0x10, params part) for a session, or the template.
int SetVad(uint32_t id, uint32_t flag)
{
    _AudioCaps caps;
    memset(&caps, 0, sizeof(caps));
    caps.uiSessionId = id;
    caps.uiParamMask = 0x2;
    caps.stAudioParams.uiParamMask = 0x10;
    caps.stAudioParams.bVadFlag = flag;
    return MEDIA_SetAudioCaps(&caps);
}

// The running G.729 send side takes a VAD flag given during the silence: with it on, SID frames
// and then nothing; off, every 20 ms packet two speech frames.
void ExpectVadTaken(const CodecCall &call, int32_t flag)
{
    ASSERT_TRUE(nuvtest::Eventually([&] { return call.State().stSendMode.iVadFlag == flag; }))
        << "the running send side kept its VAD";
    const G729Run run = NextG729(call, 400);
    if (flag != 0) {
        EXPECT_GE(run.sid, 1u);
        EXPECT_LT(run.packets, 20u);
    } else {
        EXPECT_EQ(run.sid, 0u);
        EXPECT_EQ(run.speech, 20u);
    }
}

// The microphone speaks 300 ms, then is silent (from each start of the layer).
class G729VadTest : public ClockedCallTest {
protected:
    void SetUp() override
    {
        ClockedCallTest::SetUp();
        audiopeer::WriteWav(mic_, TonesAt(16000, 300), 16000);
    }
    void TearDown() override
    {
        // The template's flag is the process's: later sessions start without one again.
        svctest::Service()->GetAudioParamsPtr()->m_iHostVad = -1;
        ClockedCallTest::TearDown();
    }
};

// G.729's VAD/DTX: the codec type gives the default (G729 on, G729A off); the host's VAD flag,
// given for the session or the template before the open, decides for both types; given during
// the call, it reaches the running send side at once. With it on, the silence after the speech
// is sent as SID frames and then nothing; with it off, every 20 ms packet carries two speech
// frames.
TEST_F(G729VadTest, TheVadFlagDecidesSidFrames)
{
    const struct {
        const char *what;
        uint32_t type;
        int templateFlag, sessionFlag;  // -1 not given
        bool sid;                       // SID frames after the speech
        int duringCall;                 // the flag given during the call; -1 none
    } rows[] = {
        {"G729, the type's default", AUDIO_PROTOCOL_G729, -1, -1, true, -1},
        {"G729A, the type's default", AUDIO_PROTOCOL_G729A, -1, -1, false, -1},
        {"G729A, the session's flag on", AUDIO_PROTOCOL_G729A, -1, 1, true, -1},
        {"G729, the session's flag off", AUDIO_PROTOCOL_G729, -1, 0, false, -1},
        {"G729, the template's flag off", AUDIO_PROTOCOL_G729, 0, -1, false, -1},
        {"G729A, on during the call", AUDIO_PROTOCOL_G729A, -1, -1, false, 1},
        {"G729, off during the call", AUDIO_PROTOCOL_G729, -1, -1, true, 0},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        // The engine's microphone reads its file from the start again.
        ASSERT_EQ(MEDIA_Uninit(), 0);
        ASSERT_NO_FATAL_FAILURE(StartLayer());
        if (row.templateFlag >= 0) {
            ASSERT_EQ(SetVad(0, static_cast<uint32_t>(row.templateFlag)), 0);
        }
        CodecCall call;
        ASSERT_NO_FATAL_FAILURE(call.Prepare());
        if (row.sessionFlag >= 0) {
            ASSERT_EQ(SetVad(call.id, static_cast<uint32_t>(row.sessionFlag)), 0);
        }
        ASSERT_EQ(call.Open(row.type, 18, 8, 8), 0);
        ASSERT_EQ(MEDIA_StartChannel(call.id, MEDIA_CHANNEL_AUDIO, MEDIA_DIR_BOTH), 0);
        ASSERT_NO_FATAL_FAILURE(AwaitStarted(call));
        // The speech, then the silence.
        const G729Run first = NextG729(call, 800);
        EXPECT_GE(first.speech, 10u);
        if (row.sid) {
            EXPECT_GE(first.sid, 1u);
            EXPECT_LT(first.packets, 30u) << "the silence was sent whole";
        } else {
            EXPECT_EQ(first.sid, 0u);
            EXPECT_EQ(first.speech, first.packets);
            EXPECT_EQ(first.packets, 40u);
        }
        if (row.duringCall >= 0) {
            ASSERT_EQ(SetVad(call.id, static_cast<uint32_t>(row.duringCall)), 0);
            ASSERT_NO_FATAL_FAILURE(ExpectVadTaken(call, row.duringCall));
        }
        call.CloseAndDelete();
        svctest::Service()->GetAudioParamsPtr()->m_iHostVad = -1;
    }
}

// The host's packets of payload type pt over the next `ms` of the clock, every one the engine
// sent among them.
std::vector<Rtp> NextPackets(const CodecCall &call, int ms, uint8_t pt)
{
    const size_t from = call.far->Arrivals().size();
    const uint32_t before = sessioncall::Stats(call.Channel()).uiPacketsSent;
    EXPECT_EQ(ZevAudioSim_Step(ms / 10), 0);
    const uint32_t sent = sessioncall::Stats(call.Channel()).uiPacketsSent - before;
    std::vector<Rtp> got = call.Await(from, sent, pt);
    EXPECT_EQ(got.size(), sent) << "packets the far end did not get";
    return got;
}

// The VAD flag goes to the codec the send side runs, not to one an update only stored (toward
// the same far end an update restarts nothing: its codec waits for the next open). A G.729 call
// whose update stored PCMU takes the flag at once, off and then on again; a PCMU call whose
// update stored G.729 is given none (PCMU codes no silence frames: every 20 ms packet goes out
// whole), and the flag waits in the session for the G.729 open that comes.
TEST_F(G729VadTest, TheFlagGoesToTheCodecThatRuns)
{
    struct Codec8k {
        uint32_t type, pt, kbps;
        const char *name;
    };
    const Codec8k g729 = {AUDIO_PROTOCOL_G729, 18, 8, "G729"};
    const Codec8k pcmu = {AUDIO_PROTOCOL_PCMU, 0, 64, "PCMU"};
    // A call of the codec `runs` in a layer started again (the engine's microphone reads its
    // file from the start), running both ways, and an update toward the same far end storing
    // the codec `stored`: `runs` stays on the wire. After `before` (on the call as it started).
    const auto startCall = [this](CodecCall *call, const Codec8k &runs, const Codec8k &stored,
                                  const std::function<void()> &before) {
        ASSERT_EQ(MEDIA_Uninit(), 0);
        ASSERT_NO_FATAL_FAILURE(StartLayer());
        ASSERT_NO_FATAL_FAILURE(call->Prepare());
        ASSERT_EQ(call->Open(runs.type, runs.pt, 8, runs.kbps), 0);
        ASSERT_EQ(MEDIA_StartChannel(call->id, MEDIA_CHANNEL_AUDIO, MEDIA_DIR_BOTH), 0);
        ASSERT_NO_FATAL_FAILURE(AwaitStarted(*call));
        before();
        const tagMEDIA_CHAN_PARAMS update =
            ChannelTo(call->farPort, stored.type, stored.pt, 8, stored.kbps);
        ASSERT_EQ(MEDIA_UpdateChannel(call->id, &update), 0);
        EXPECT_EQ(HostCodec(call->id), runs.name);
    };
    {
        SCOPED_TRACE("G.729 runs, PCMU stored");
        CodecCall call;
        ASSERT_NO_FATAL_FAILURE(startCall(&call, g729, pcmu, [&call] {
            EXPECT_GE(NextG729(call, 800).sid, 1u) << "G.729's default VAD";
        }));
        for (uint32_t flag : {0u, 1u}) {
            SCOPED_TRACE(flag != 0 ? "on" : "off");
            mediatest::LogCapture log;
            ASSERT_EQ(SetVad(call.id, flag), 0);
            EXPECT_EQ(
                log.With("G.729 VAD " + std::to_string(flag) + " to the running channel").size(),
                1u)
                << log.Dump();
            ASSERT_NO_FATAL_FAILURE(ExpectVadTaken(call, static_cast<int32_t>(flag)));
        }
        call.CloseAndDelete();
    }
    {
        SCOPED_TRACE("PCMU runs, G.729 stored");
        CodecCall call;
        ASSERT_NO_FATAL_FAILURE(startCall(&call, pcmu, g729, [] {}));
        for (uint32_t flag : {1u, 0u}) {
            SCOPED_TRACE(flag != 0 ? "on" : "off");
            mediatest::LogCapture log;
            ASSERT_EQ(SetVad(call.id, flag), 0);
            EXPECT_TRUE(log.With("to the running channel").empty()) << log.Dump();
            const std::vector<Rtp> packets = NextPackets(call, 400, 0);
            EXPECT_EQ(packets.size(), 20u);
            for (const Rtp &r : packets) {
                EXPECT_EQ(r.payload.size(), 160u);
            }
        }
        // The stored G.729 opens with the flag given last (off): no silence frames.
        ASSERT_EQ(call.Open(AUDIO_PROTOCOL_G729, 18, 8, 8), 0);
        ASSERT_TRUE(nuvtest::Eventually([&] {
            const ZEV_SIM_CHANNEL_STATE st = call.State();
            return st.stSendCodec.iPayloadType == 18 && st.stSendMode.iVadFlag == 0;
        })) << "the send side did not open G.729 without VAD";
        EXPECT_EQ(NextG729(call, 400).sid, 0u);
        call.CloseAndDelete();
    }
}

// `ms` of a microphone at `rate`: 400 ms of tones, then 1200 ms of quiet noise whose level
// changes every 30 ms (about -80 and -60 dBFS), over and over. G.729's DTX sends a SID frame
// every third frame of that noise, and the tones come back right after one.
Pcm TonesAndChangingNoise(int rate, int ms)
{
    Pcm pcm = TonesAt(rate, ms);
    uint32_t seed = 7;
    for (size_t i = 0; i < pcm.size(); ++i) {
        const size_t inCycle = i * 1000 / static_cast<size_t>(rate) % 1600;
        if (inCycle >= 400) {
            const int level = (inCycle - 400) / 30 % 2 != 0 ? 20 : 2;
            seed = seed * 1103515245u + 12345u;
            pcm[i] = static_cast<int16_t>(static_cast<int>(seed >> 16) % (2 * level + 1) - level);
        }
    }
    return pcm;
}

// G.729 with VAD at packet times of 20, 40, 60 and 180 ms, the microphone's tones broken by
// silences whose noise changes: every packet is one RFC 3551 4.5.6 allows, 10-byte speech frames
// and at most one 2-byte SID frame, last; each starts where the one before ended or later, and
// lasts no longer than its packet time; and the far end's bcg729, given every frame in its time
// (one not sent as erased, which continues the comfort noise), hears the tones from the speech
// frames.
TEST_F(G729VadTest, APacketCarriesOneSidFrameAtMostAndLast)
{
    ASSERT_EQ(MEDIA_Uninit(), 0);
    audiopeer::WriteWav(mic_, TonesAndChangingNoise(16000, 14000), 16000);
    ASSERT_NO_FATAL_FAILURE(StartLayer());
    for (uint32_t ptime : {20u, 40u, 60u, 180u}) {
        SCOPED_TRACE(std::to_string(ptime) + " ms");
        CodecCall call;
        ASSERT_NO_FATAL_FAILURE(call.Prepare());
        ASSERT_EQ(call.Open(AUDIO_PROTOCOL_G729, 18, 8, 8, ptime), 0);
        ASSERT_EQ(MEDIA_StartChannel(call.id, MEDIA_CHANNEL_AUDIO, MEDIA_DIR_BOTH), 0);
        ASSERT_NO_FATAL_FAILURE(AwaitStarted(call));
        const size_t from = call.far->Arrivals().size();
        const uint32_t before = sessioncall::Stats(call.Channel()).uiPacketsSent;
        ASSERT_EQ(ZevAudioSim_Step(320), 0);  // two rounds of the microphone
        const uint32_t sent = sessioncall::Stats(call.Channel()).uiPacketsSent - before;
        const std::vector<Rtp> packets = call.Await(from, sent, 18);
        ASSERT_EQ(packets.size(), sent) << "packets the far end did not get";

        const std::unique_ptr<bcg729DecoderChannelContextStruct,
                              decltype(&closeBcg729DecoderChannel)>
            far(initBcg729DecoderChannel(), closeBcg729DecoderChannel);
        int16_t pcm[80];
        const auto frame = [&](const uint8_t *bits, uint8_t len) {
            bcg729Decoder(far.get(), bits, len, bits == nullptr ? 1 : 0, len == 2 ? 1 : 0, 0, pcm);
        };
        Pcm speech;  // what the far end decoded from the speech frames
        size_t sids = 0;
        uint32_t next = packets.front().ts;
        bool afterSid = false;
        for (const Rtp &r : packets) {
            const size_t n = r.payload.size();
            const size_t frames = n / 10 + (n % 10 == 2 ? 1 : 0);
            ASSERT_TRUE(n % 10 == 0 || n % 10 == 2) << n << " bytes at " << r.ts;
            if ((afterSid || r.ts != next) && &r != &packets.front()) {
                EXPECT_TRUE(r.marker) << "the packet at " << r.ts << " follows a silence";
            }
            afterSid = n % 10 == 2;
            EXPECT_LE(frames * 10, ptime) << n << " bytes at " << r.ts;
            ASSERT_GE(static_cast<int32_t>(r.ts - next), 0)
                << "the packet at " << r.ts << " overlaps the one before, which ended at " << next;
            ASSERT_LT(r.ts - next, 80u * 400) << "a gap of more than 4 s";
            for (; next != r.ts; next += 80) {
                frame(nullptr, 0);
            }
            for (size_t at = 0; at < n; at += 10) {
                const uint8_t len = n - at >= 10 ? 10 : 2;
                frame(&r.payload[at], len);
                if (len == 10) {
                    speech.insert(speech.end(), pcm, pcm + 80);
                }
                sids += len == 2 ? 1 : 0;
            }
            next = static_cast<uint32_t>(r.ts + 80 * frames);
        }
        EXPECT_GE(sids, 20u) << "the silences were not sent as SID frames";
        EXPECT_GT(Rms(speech), 1500.0) << "the far end heard no tones";
        call.CloseAndDelete();
    }
}

// The microphone's tones last the whole call, however slowly a loaded machine runs its phases
// (the fixture's two seconds ran out under load, and the far end then heard silence).
class CodecCallTest : public ApiCallTest {
protected:
    void SetUp() override
    {
        ApiCallTest::SetUp();
        ASSERT_EQ(MEDIA_Uninit(), 0);
        audiopeer::WriteWav(mic_, audiopeer::Tones(20000), 16000);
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

// Opus FEC at every sample rate: MEDIA_StartAntiLossCaps answers 0 and the packets carry FEC
// from then on, also at 8 and 12 kHz, whose rates end below the 24 kbit/s from which libopus
// codes it; method 0 ends it. Each rate in a layer of its own, its microphone speaking from the
// start.
TEST_F(OpusFecTest, FecInThePacketsAtEverySampleRate)
{
    const struct {
        uint32_t khz, kbps;
    } rows[] = {{8, 12}, {12, 15}, {16, 24}, {24, 31}, {48, 64}};
    for (const auto &row : rows) {
        SCOPED_TRACE(std::to_string(row.khz) + " kHz");
        ASSERT_EQ(MEDIA_Uninit(), 0);
        ASSERT_NO_FATAL_FAILURE(StartLayer());
        CodecCall call;
        ASSERT_NO_FATAL_FAILURE(call.Prepare());
        ASSERT_EQ(call.Open(kOpus, 111, row.khz, row.kbps), 0);
        ASSERT_EQ(MEDIA_StartChannel(call.id, MEDIA_CHANNEL_AUDIO, MEDIA_DIR_BOTH), 0);
        EXPECT_EQ(MEDIA_StartAntiLossCaps(call.id, 1, 3, MEDIA_DIR_BOTH), 0);
        const std::vector<Rtp> on = NextWithFec(call, true);
        ASSERT_FALSE(on.empty());
        EXPECT_GE(WithFec(on), on.size() / 4) << "of " << on.size() << " packets";
        EXPECT_EQ(MEDIA_StartAntiLossCaps(call.id, 0, 3, MEDIA_DIR_BOTH), 0);
        const std::vector<Rtp> off = NextWithFec(call, false);
        ASSERT_FALSE(off.empty());
        EXPECT_EQ(WithFec(off), 0u);
        call.CloseAndDelete();
    }
}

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
