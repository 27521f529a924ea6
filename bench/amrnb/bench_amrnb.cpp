// 60 s of 8 kHz speech coded at 12.2 kbit/s by opencore's encoder, then decoded by our decoder
// (through the instance API, as the plug-in calls it) and by opencore's Decoder_Interface_Decode;
// the same parameters also go through our frame entry as GSM EFR frames (no outside EFR decoder
// is packaged: that figure stands beside ours for MR122); and the same speech encoded at
// 12.2 kbit/s with DTX off and on (argument 0 or 1) by our encoder (through the instance API)
// and by opencore's Encoder_Interface_Encode, and as GSM EFR frames through our frame entry.
// Besides, the per-frame cost of the enhanced VAD.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <opencore-amrnb/interf_dec.h>
#include <opencore-amrnb/interf_enc.h>

#include "bench_speech.h"
#include "amrnb_enc.h"
#include "amrnb_vad_enh.h"
#include "zev_amrnb.h"

namespace {

constexpr int kRate = 8000;
constexpr int kSeconds = 60;
constexpr int kFrame = 160;

using Frame = std::vector<uint8_t>;

const std::vector<int16_t> &Speech()
{
    static const std::vector<int16_t> pcm =
        BenchSpeech(std::string(NUV_BINARY_DIR) + "/bench", "amrnb", kRate, kSeconds);
    return pcm;
}

const std::vector<Frame> &Frames()
{
    static const std::vector<Frame> frames = [] {
        const std::vector<int16_t> &pcm = Speech();
        void *enc = Encoder_Interface_init(0);
        std::vector<Frame> out;
        for (size_t f = 0; f + kFrame <= pcm.size(); f += kFrame) {
            uint8_t buf[64];
            const int n = Encoder_Interface_Encode(enc, MR122, pcm.data() + f, buf, 0);
            out.emplace_back(buf, buf + n);
        }
        Encoder_Interface_exit(enc);
        return out;
    }();
    return frames;
}

// The frames as our input records: MR122 speech, parameters packed in parameter order.
const std::vector<QZ_BRV_AMRDEC_InArgs> &Records()
{
    static const std::vector<QZ_BRV_AMRDEC_InArgs> records = [] {
        std::vector<QZ_BRV_AMRDEC_InArgs> out;
        for (const Frame &f : Frames()) {
            uint8_t if1[QZ_BRV_AMR_IF1_MAX] = {};
            if1[0] = static_cast<uint8_t>(((f[0] >> 3) & 15) << 4 | 8);
            std::memcpy(if1 + 3, f.data() + 1, f.size() - 1);
            int16_t prm[QZ_BRV_AMR_MAX_PRM] = {};
            int32_t rx = 0;
            QZ_BRV_AMRDEC_InArgs in;
            std::memset(&in, 0, sizeof(in));
            in.mode =
                static_cast<uint8_t>(QZ_BRV_AMREFR_amr_if12prm(prm, if1, &rx, 0, 0, 0, 0x1FF));
            QZ_BRV_AMREFR_ownPrm2Bits_GSMAMR(prm, in.bits, in.mode);
            out.push_back(in);
        }
        return out;
    }();
    return records;
}

void BM_DecodeOurs(benchmark::State &state)
{
    const auto &records = Records();
    std::vector<int16_t> pcm(records.size() * kFrame);
    std::vector<uint64_t> block(QZ_BRV_AMRDEC_STATE_SIZE / 8);
    for (auto _ : state) {
        QZ_BRV_ALG_Handle handle{};
        void *mem[2] = {block.data(), nullptr};
        QZ_BRV_AMREFR_AMRDEC_create(mem, &handle);
        QZ_BRV_AMRDEC_Params params = QZ_BRV_AMREFR_AMRDEC_DEFAULT_PARAMS;
        QZ_BRV_AMREFR_AMRDEC_control(&handle, QZ_BRV_AMR_CMD_INIT, &params);
        for (size_t f = 0; f < records.size(); ++f)
            QZ_BRV_AMREFR_AMRDEC_apply(&handle, &records[f], pcm.data() + f * kFrame, nullptr);
        benchmark::DoNotOptimize(pcm.data());
    }
}

void BM_DecodeOursEfr(benchmark::State &state)
{
    const auto &records = Records();
    std::vector<std::vector<int16_t>> words;
    for (const QZ_BRV_AMRDEC_InArgs &in : records) {
        std::vector<int16_t> prm(QZ_BRV_AMR_MAX_PRM);
        QZ_BRV_AMREFR_ownBits2Prm_GSMAMR(in.bits, prm.data(), 7);
        words.push_back(prm);
    }
    std::vector<int16_t> pcm(records.size() * kFrame);
    std::vector<uint64_t> block(QZ_BRV_AMRDEC_STATE_SIZE / 8);
    for (auto _ : state) {
        QZ_BRV_AMRDEC_Params params = QZ_BRV_AMREFR_AMRDEC_DEFAULT_PARAMS;
        QZ_BRV_AMREFR_AMR_DEC_reset(block.data(), &params);
        QZ_BRV_AMREFR_FrameIO io{};
        io.state = block.data();
        io.flagsIn = QZ_BRV_AMREFR_IN_RESET | QZ_BRV_AMREFR_IN_EFR;
        QZ_BRV_AMREFR_amr_Decode(&io);
        for (size_t f = 0; f < words.size(); ++f) {
            io.input = words[f].data();
            io.output = pcm.data() + f * kFrame;
            io.flagsIn = QZ_BRV_AMREFR_IN_EFR | 7;
            QZ_BRV_AMREFR_amr_Decode(&io);
        }
        benchmark::DoNotOptimize(pcm.data());
    }
}

void BM_DecodeOpencore(benchmark::State &state)
{
    const auto &frames = Frames();
    std::vector<int16_t> pcm(frames.size() * kFrame);
    for (auto _ : state) {
        void *dec = Decoder_Interface_init();
        for (size_t f = 0; f < frames.size(); ++f)
            Decoder_Interface_Decode(dec, frames[f].data(), pcm.data() + f * kFrame, 0);
        Decoder_Interface_exit(dec);
        benchmark::DoNotOptimize(pcm.data());
    }
}

void BM_EncodeOurs(benchmark::State &state)
{
    const std::vector<int16_t> &pcm = Speech();
    std::vector<uint64_t> block(QZ_BRV_AMRENC_STATE_SIZE / 8);
    QZ_BRV_AMRENC_OutArgs out;
    for (auto _ : state) {
        QZ_BRV_ALG_Handle handle{};
        void *mem[2] = {block.data(), nullptr};
        QZ_BRV_AMREFR_AMRENC_create(mem, &handle);
        QZ_BRV_AMRENC_Params params = QZ_BRV_AMREFR_AMRENC_DEFAULT_PARAMS;
        params.mode = 7;
        params.dtx = static_cast<uint8_t>(state.range(0));
        QZ_BRV_AMREFR_AMRENC_control(&handle, QZ_BRV_AMR_CMD_INIT, &params);
        for (size_t f = 0; f + kFrame <= pcm.size(); f += kFrame) {
            QZ_BRV_AMREFR_AMRENC_apply(&handle, pcm.data() + f, &out, nullptr);
            benchmark::DoNotOptimize(out.bits);
        }
    }
}

// The same speech as GSM EFR frames through the frame entry, DTX off and on (EFR VAD), from
// the EFR homing reset; no outside EFR encoder is packaged to set beside it.
void BM_EncodeOursEfr(benchmark::State &state)
{
    const std::vector<int16_t> &pcm = Speech();
    std::vector<uint64_t> block(QZ_BRV_AMRENC_STATE_SIZE / 8);
    int16_t speech[kFrame];
    int16_t prm[QZ_BRV_AMR_MAX_PRM];
    QZ_BRV_AMRENC_OutArgs out;
    for (auto _ : state) {
        QZ_BRV_AMRENC_Params params = QZ_BRV_AMREFR_AMRENC_DEFAULT_PARAMS;
        QZ_BRV_AMREFR_AMR_ENC_reset(block.data(), &params);
        QZ_BRV_AMREFR_amr_Encode_init(
            static_cast<amrnb::EncoderState *>(static_cast<void *>(block.data())), 1, 1);
        QZ_BRV_AMREFR_FrameIO io{};
        io.state = block.data();
        io.input = speech;
        io.output = prm;
        for (size_t f = 0; f + kFrame <= pcm.size(); f += kFrame) {
            std::memcpy(speech, pcm.data() + f, sizeof(speech));
            io.flagsIn =
                static_cast<uint16_t>(QZ_BRV_AMREFR_IN_EFR | 7 | (state.range(0) ? 0x10 : 0));
            QZ_BRV_AMREFR_amr_Encode(&io, &out);
            benchmark::DoNotOptimize(prm);
        }
    }
}

void BM_EncodeOpencore(benchmark::State &state)
{
    const std::vector<int16_t> &pcm = Speech();
    uint8_t buf[64];
    int16_t speech[kFrame];
    for (auto _ : state) {
        void *enc = Encoder_Interface_init(static_cast<int>(state.range(0)));
        for (size_t f = 0; f + kFrame <= pcm.size(); f += kFrame) {
            // opencore filters its input in place: it gets a copy, as ours makes one inside.
            std::memcpy(speech, pcm.data() + f, sizeof(speech));
            Encoder_Interface_Encode(enc, MR122, speech, buf, 0);
            benchmark::DoNotOptimize(buf);
        }
        Encoder_Interface_exit(enc);
    }
}

// The enhanced VAD of one type (the argument) over the same speech, as the encoder runs it on
// every frame with DTX on: the deferred update, VAD option 1 and the type's detectors; the
// counter gives the cost of one frame. No outside detector implements it.
void BM_EnhancedVad(benchmark::State &state)
{
    const std::vector<int16_t> &pcm = Speech();
    const int16_t type = static_cast<int16_t>(state.range(0));
    std::vector<int16_t> vad(amrnb::kVadWords, 0);
    const int16_t side[7] = {40, 41, 0, 0, 0, 13106, 0};
    size_t frames = 0;
    for (auto _ : state) {
        QZ_BRV_AMREFR_evad_reset(vad.data());
        vad[0] = type;
        // Option 1 reads the 40 samples before the frame: start at the second frame.
        for (size_t f = kFrame; f + kFrame <= pcm.size(); f += kFrame, frames++) {
            benchmark::DoNotOptimize(
                QZ_BRV_AMREFR_EVAD_proc(vad.data(), pcm.data() + f, side, type));
        }
    }
    state.counters["per_frame"] = benchmark::Counter(
        static_cast<double>(frames), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(BM_EnhancedVad)->DenseRange(3, 6)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodeOurs)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodeOursEfr)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodeOpencore)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeOurs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeOursEfr)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeOpencore)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
