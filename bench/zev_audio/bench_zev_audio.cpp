// One second of 16 kHz speech per iteration through two engine channels back to back (the
// first encodes and packetises, the second depacketises, buffers and decodes), beside spandsp's
// G.722 encoding and decoding the same second. Speech comes from espeak-ng and sox; without
// them a harmonic test signal is used instead. The start of a play of a long file beside a plain
// read of that file; an endless play of one sample beside one of a second of speech.
#include <fcntl.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <srtp2/srtp.h>

#include "nuv_srtp_life.h"
#include "srtp_dir.h"
#include "zev_audio.h"
#include "zev_audio_sim.h"
#include "zev_g722.h"

// spandsp's headers redefine some math functions: standard headers first.
#include <spandsp/telephony.h>
#include <spandsp/g722.h>

namespace {

constexpr int kRate = 16000;
constexpr int kSeconds = 30;

std::vector<int16_t> MakeSpeech()
{
    const std::string dir = std::string(NUV_BINARY_DIR) + "/bench";
    const std::string wav = dir + "/zev_audio_speech.wav", raw = dir + "/zev_audio_speech.raw";
    std::string cmd = "mkdir -p '" + dir + "' && espeak-ng -s 150 -w '" + wav +
                      "' \"Voice over internet protocol carries wideband speech at sixteen "
                      "kilohertz. The quick brown fox jumps over the lazy dog.\" >/dev/null 2>&1 "
                      "&& sox -D '" +
                      wav + "' -r 16000 -c 1 -b 16 -e signed-integer -t raw '" + raw +
                      "' >/dev/null 2>&1";
    std::vector<int16_t> base;
    if (std::system(cmd.c_str()) == 0) {
        std::ifstream in(raw, std::ios::binary);
        int16_t s;
        while (in.read(reinterpret_cast<char *>(&s), sizeof(s))) {
            base.push_back(s);
        }
    }
    if (base.empty()) {
        for (int i = 0; i < kRate; ++i) {
            base.push_back(
                static_cast<int16_t>(8000 * std::sin(i * 0.05) + 3000 * std::sin(i * 0.31)));
        }
    }
    std::vector<int16_t> pcm;
    while (pcm.size() < static_cast<size_t>(kRate * kSeconds)) {
        pcm.insert(pcm.end(), base.begin(), base.end());
    }
    pcm.resize(kRate * kSeconds);
    return pcm;
}

const std::vector<int16_t> &Speech()
{
    static const std::vector<int16_t> pcm = MakeSpeech();
    return pcm;
}

void WriteWav(const std::string &path, const std::vector<int16_t> &pcm)
{
    std::ofstream out(path, std::ios::binary);
    auto put32 = [&](uint32_t v) { out.write(reinterpret_cast<const char *>(&v), 4); };
    auto put16 = [&](uint16_t v) { out.write(reinterpret_cast<const char *>(&v), 2); };
    uint32_t data = static_cast<uint32_t>(pcm.size() * 2);
    out.write("RIFF", 4);
    put32(36 + data);
    out.write("WAVEfmt ", 8);
    put32(16);
    put16(1);
    put16(1);
    put32(kRate);
    put32(kRate * 2);
    put16(2);
    put16(16);
    out.write("data", 4);
    put32(data);
    out.write(reinterpret_cast<const char *>(pcm.data()), data);
}

// The hand-clocked engine with the G.722 plug-in in the audio service's slot.
void StartManualEngine()
{
    ZevAudioSim_SetManualClock(1);
    _ZEV_INITPARAMS_STRU init;
    std::memset(&init, 0, sizeof(init));
    init.uiVersion = 6;
    init.apfnCodec[3] = ZEV_G722_GetAddr;
    ZEV_Init(&init);
}

// G.722 in 20 ms packets.
_ZEV_CODEC_PARAMS_STRU G722Record()
{
    _ZEV_CODEC_PARAMS_STRU c;
    std::memset(&c, 0, sizeof(c));
    std::strcpy(c.cCodecName, "G722");
    c.iPayloadType = 9;
    c.iSampleFreq = kRate;
    c.iChannels = 1;
    c.iRate = 64000;
    c.iPacketSize = 320;
    return c;
}

int32_t g_peer = -1;

void BackToBack(void *, int32_t, const void *data, int32_t len, _ZEV_PACK_TYPE_ENUM kind)
{
    ZEV_PacketRecvEX(g_peer, data, len, kind);
}

// Starts the hand-clocked engine with two G.722 channels, the first sending to the second.
void StartEngine()
{
    const std::string mic = std::string(NUV_BINARY_DIR) + "/bench/zev_audio_mic.wav";
    WriteWav(mic, Speech());
    setenv("ZEV_AUDIO_MIC", mic.c_str(), 1);
    unsetenv("ZEV_AUDIO_SPEAKER");
    unsetenv("ZEV_AUDIO_TAP_DIR");
    StartManualEngine();
    _ZEV_CODEC_PARAMS_STRU c = G722Record();
    _ZEV_ENCODE_MODE_STRU mode = {0, 0};
    int32_t a = -1, b = -1;
    ZEV_CreateChannel(&a);
    ZEV_CreateChannel(&b);
    ZEV_SetSendCodec(a, &c, &mode);
    ZEV_SetRecvPayloadType(b, &c);
    g_peer = b;
    ZEV_SetSendTransport(a, BackToBack, nullptr);
    ZEV_EnableRTCP(a, 1);
    ZEV_EnableRTCP(b, 1);
    ZEV_StartListen(b);
    ZEV_StartPlayout(b);
    ZEV_StartSend(a);
}

void BM_EngineG722OneSecond(benchmark::State &state)
{
    StartEngine();
    int64_t ticks = 0;
    for (auto _ : state) {
        ZevAudioSim_Step(100);
        ticks += 100;
        if (ticks >= (kSeconds - 1) * 100) {
            state.PauseTiming();
            ZEV_Terminate();
            StartEngine();
            ticks = 0;
            state.ResumeTiming();
        }
    }
    ZEV_Terminate();
    ZevAudioSim_SetManualClock(0);
}

void BM_SpandspG722OneSecond(benchmark::State &state)
{
    const std::vector<int16_t> &pcm = Speech();
    std::vector<uint8_t> codes(kRate / 2);
    std::vector<int16_t> out(kRate);
    g722_encode_state_t *enc = g722_encode_init(nullptr, 64000, 0);
    g722_decode_state_t *dec = g722_decode_init(nullptr, 64000, 0);
    size_t at = 0;
    for (auto _ : state) {
        // 20 ms at a time, as the engine codes it.
        for (int p = 0; p < 50; ++p) {
            int n = g722_encode(enc, codes.data(), pcm.data() + at, 320);
            g722_decode(dec, out.data(), codes.data(), n);
            at = (at + 320) % (pcm.size() - 320);
        }
        benchmark::DoNotOptimize(out.data());
    }
    g722_encode_free(enc);
    g722_decode_free(dec);
}

// SRTP: the same 172-byte G.722 packets (AES-CM-128, HMAC-SHA1 80-bit tag) protected and
// unprotected by the engine and by bare libsrtp2 calls.
constexpr int kPackets = 1024;

ZEV_SRTP_SETTING_STRU SrtpSetting()
{
    ZEV_SRTP_SETTING_STRU s;
    std::memset(&s, 0, sizeof(s));
    s.uiCipherType = 1;
    s.uiCipherKeyLen = 30;
    s.uiAuthType = 3;
    s.uiAuthKeyLen = 20;
    s.uiRtpAuthTagLen = s.uiRtcpAuthTagLen = 10;
    s.uiRtpSecServ = s.uiRtcpSecServ = 3;
    for (int i = 0; i < 30; ++i) {
        s.aucKey[i] = static_cast<uint8_t>(i * 3 + 1);
    }
    return s;
}

std::vector<uint8_t> PlainPacket(uint16_t seq)
{
    std::vector<uint8_t> p(12 + 160);
    p[0] = 0x80;
    p[1] = 9;
    p[2] = static_cast<uint8_t>(seq >> 8);
    p[3] = static_cast<uint8_t>(seq);
    p[11] = 7;
    for (size_t i = 12; i < p.size(); ++i) {
        p[i] = static_cast<uint8_t>(i * 13);
    }
    return p;
}

srtp_t BareSession(bool inbound)
{
    static const int held = nuv_srtp_acquire();  // held for the program's life
    (void)held;
    ZEV_SRTP_SETTING_STRU s = SrtpSetting();
    srtp_policy_t p;
    std::memset(&p, 0, sizeof(p));
    srtp_crypto_policy_set_rtp_default(&p.rtp);
    srtp_crypto_policy_set_rtcp_default(&p.rtcp);
    p.ssrc.type = inbound ? ssrc_any_inbound : ssrc_any_outbound;
    p.window_size = 128;
    p.key = s.aucKey;
    srtp_t session = nullptr;
    srtp_create(&session, &p);
    return session;
}

// Protected copies of kPackets packets with consecutive sequence numbers from `first`.
std::vector<std::vector<uint8_t>> Protected(uint16_t first)
{
    srtp_t out = BareSession(false);
    std::vector<std::vector<uint8_t>> all;
    for (int i = 0; i < kPackets; ++i) {
        std::vector<uint8_t> p = PlainPacket(static_cast<uint16_t>(first + i));
        int len = static_cast<int>(p.size());
        p.resize(p.size() + SRTP_MAX_TRAILER_LEN);
        srtp_protect(out, p.data(), &len);
        p.resize(static_cast<size_t>(len));
        all.push_back(p);
    }
    srtp_dealloc(out);
    return all;
}

void BM_SrtpProtectBare(benchmark::State &state)
{
    srtp_t session = BareSession(false);
    std::vector<uint8_t> buf(12 + 160 + SRTP_MAX_TRAILER_LEN + 4);
    uint16_t seq = 0;
    for (auto _ : state) {
        std::vector<uint8_t> p = PlainPacket(seq++);
        std::memcpy(buf.data(), p.data(), p.size());
        int len = static_cast<int>(p.size());
        srtp_protect(session, buf.data(), &len);
        benchmark::DoNotOptimize(buf.data());
    }
    srtp_dealloc(session);
}

void BM_SrtpProtectEngine(benchmark::State &state)
{
    zev::SrtpDirection dir(true);
    dir.Enable(SrtpSetting(), 0);
    std::vector<uint8_t> buf(12 + 160 + SRTP_MAX_TRAILER_LEN + 4);
    uint16_t seq = 0;
    for (auto _ : state) {
        std::vector<uint8_t> p = PlainPacket(seq++);
        std::memcpy(buf.data(), p.data(), p.size());
        int len = static_cast<int>(p.size());
        dir.Protect(buf.data(), &len, false);
        benchmark::DoNotOptimize(buf.data());
    }
}

void BM_SrtpUnprotectBare(benchmark::State &state)
{
    std::vector<std::vector<uint8_t>> packets = Protected(0);
    srtp_t session = nullptr;
    std::vector<uint8_t> buf(2048);
    int i = 0;
    for (auto _ : state) {
        if (i == 0) {
            state.PauseTiming();
            if (session != nullptr) {
                srtp_dealloc(session);
            }
            session = BareSession(true);
            state.ResumeTiming();
        }
        const std::vector<uint8_t> &p = packets[static_cast<size_t>(i)];
        // The engine works on its own copy too: the caller's buffer is not written.
        std::memcpy(buf.data(), p.data(), p.size());
        int len = static_cast<int>(p.size());
        srtp_unprotect(session, buf.data(), &len);
        benchmark::DoNotOptimize(buf.data());
        i = (i + 1) % kPackets;
    }
    srtp_dealloc(session);
}

// Through ZEV_PacketRecvEX of a listening channel: the lock, unprotect, header checks, counts
// and the jitter buffer.
void BM_SrtpUnprotectEngine(benchmark::State &state)
{
    std::vector<std::vector<uint8_t>> packets = Protected(0);
    unsetenv("ZEV_AUDIO_MIC");
    unsetenv("ZEV_AUDIO_SPEAKER");
    unsetenv("ZEV_AUDIO_TAP_DIR");
    StartManualEngine();
    int32_t ch = -1;
    ZEV_CreateChannel(&ch);
    _ZEV_CODEC_PARAMS_STRU c = G722Record();
    ZEV_SetRecvPayloadType(ch, &c);
    ZEV_StartListen(ch);
    ZEV_SRTP_SETTING_STRU s = SrtpSetting();
    int i = 0;
    for (auto _ : state) {
        if (i == 0) {
            state.PauseTiming();
            ZEV_EnableSRTPReceive(ch, &s);  // a fresh session for the same packets
            state.ResumeTiming();
        }
        const std::vector<uint8_t> &p = packets[static_cast<size_t>(i)];
        ZEV_PacketRecvEX(ch, p.data(), static_cast<int32_t>(p.size()), 0);
        i = (i + 1) % kPackets;
    }
    ZEV_Terminate();
    ZevAudioSim_SetManualClock(0);
}

// A long play file (64 MB of the speech, 35 minutes), written once and removed at the end.
struct LongFile {
    LongFile() : path(std::string(NUV_BINARY_DIR) + "/bench/zev_audio_long.wav")
    {
        const std::vector<int16_t> &speech = Speech();
        std::vector<int16_t> pcm;
        pcm.reserve(kLongFileBytes / 2);
        while (pcm.size() + speech.size() <= kLongFileBytes / 2) {
            pcm.insert(pcm.end(), speech.begin(), speech.end());
        }
        WriteWav(path, pcm);
    }
    ~LongFile() { std::remove(path.c_str()); }
    static constexpr size_t kLongFileBytes = size_t{64} << 20;
    std::string path;
};

const std::string &LongFilePath()
{
    static const LongFile file;
    return file.path;
}

// Starting a play of the long file (then stopping it): what a host's play request holds up.
void BM_PlayStartOfALongFile(benchmark::State &state)
{
    const std::string &path = LongFilePath();
    unsetenv("ZEV_AUDIO_MIC");
    unsetenv("ZEV_AUDIO_SPEAKER");
    unsetenv("ZEV_AUDIO_TAP_DIR");
    StartManualEngine();
    _ZEV_FILE_PARAMS_STRU file = {ZEV_FILE_BY_NAME, path.c_str(), 0};
    for (auto _ : state) {
        int32_t index = 0;
        if (ZEV_PlayPCM(&index, &file, 0, 1, 1.0f) != 0) {
            state.SkipWithError("the play was refused");
            break;
        }
        ZEV_StopPlayingFile(index);
    }
    ZEV_Terminate();
    ZevAudioSim_SetManualClock(0);
}

// The peer: a plain read of the whole file, 1 MB at a time (page cache warm).
void BM_PlainReadOfALongFile(benchmark::State &state)
{
    const std::string &path = LongFilePath();
    std::vector<char> buf(size_t{1} << 20);
    for (auto _ : state) {
        int fd = open(path.c_str(), O_RDONLY);
        size_t total = 0;
        ssize_t n;
        while ((n = read(fd, buf.data(), buf.size())) > 0) {
            total += static_cast<size_t>(n);
        }
        close(fd);
        benchmark::DoNotOptimize(total);
    }
}

// An endless play (loop -1) of a short WAV through one second of engine ticks: one sample beside
// one second of the speech. The engine's own processor time and that of any thread it starts.
void EndlessPlay(benchmark::State &state, size_t samples)
{
    const std::string path =
        std::string(NUV_BINARY_DIR) + "/bench/zev_audio_loop" + std::to_string(samples) + ".wav";
    WriteWav(path, std::vector<int16_t>(Speech().begin(), Speech().begin() + samples));
    unsetenv("ZEV_AUDIO_MIC");
    unsetenv("ZEV_AUDIO_SPEAKER");
    unsetenv("ZEV_AUDIO_TAP_DIR");
    StartManualEngine();
    _ZEV_FILE_PARAMS_STRU file = {ZEV_FILE_BY_NAME, path.c_str(), 0};
    int32_t index = 0;
    if (ZEV_PlayPCM(&index, &file, -1, 1, 1.0f) != 0) {
        state.SkipWithError("the play was refused");
    }
    for (auto _ : state) {
        ZevAudioSim_Step(100);
    }
    ZEV_StopPlayingFile(index);
    ZEV_Terminate();
    ZevAudioSim_SetManualClock(0);
    std::remove(path.c_str());
}

void BM_EndlessPlayOfOneSample(benchmark::State &state)
{
    EndlessPlay(state, 1);
}

void BM_EndlessPlayOfOneSecond(benchmark::State &state)
{
    EndlessPlay(state, kRate);
}

BENCHMARK(BM_SrtpProtectBare);
BENCHMARK(BM_SrtpProtectEngine);
BENCHMARK(BM_SrtpUnprotectBare);
BENCHMARK(BM_SrtpUnprotectEngine);
BENCHMARK(BM_EngineG722OneSecond)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SpandspG722OneSecond)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlayStartOfALongFile)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainReadOfALongFile)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EndlessPlayOfOneSample)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();
BENCHMARK(BM_EndlessPlayOfOneSecond)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

}  // namespace

BENCHMARK_MAIN();
