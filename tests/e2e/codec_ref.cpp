// codec_ref: the end-to-end checks' offline coder, built on the Debian codec libraries alone
// (spandsp, bcg729, opencore-amrnb, vo-amrwbenc with opencore-amrwb, libopus).
//
//   codec_ref encode CODEC IN.wav OUT.bin [--mode N] [--octet-align 0|1] [--bitrate BPS]
//                    [--complexity N]
//   codec_ref decode CODEC IN.bin OUT.wav [--octet-align 0|1]
//
// CODEC is the host protocol's name: G722, G729, AMR, AMR-WB or OPUS. IN.wav is mono 16-bit
// PCM at the codec's rate (G722, AMR-WB, OPUS 16000 Hz; G729, AMR 8000 Hz). OUT.bin holds one
// record per 20 ms packet: a u16 little-endian length, then the RTP payload exactly as the media
// layer sends it. A record of length 0 stands for a lost packet and is concealed on decoding
// (G.722 plays silence there: spandsp has no concealment). A trailing part packet of the input
// is coded with silence after it, as the audio stand-in's microphone gives silence after its
// file ends.
//
// Settings: those of ref_coders.h.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "ref_coders.h"

namespace {

using refcoders::Bytes;
using refcoders::Coder;
using refcoders::Fail;
using refcoders::MakeCoder;
using refcoders::Options;
using refcoders::Pcm;

uint32_t Le32(const uint8_t *p)
{
    return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24;
}
uint16_t Le16(const uint8_t *p)
{
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

Bytes ReadFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw Fail("cannot read " + path);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string &path, const Bytes &data)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char *>(data.data()),
              static_cast<std::streamsize>(data.size()));
    if (!out)
        throw Fail("cannot write " + path);
}

// RIFF WAVE: "RIFF" size "WAVE", then chunks (id, u32 size, data padded to even length); the
// "fmt " chunk: format 1 (PCM), channels, rate, byte rate, block align, bits per sample.
Pcm ReadWav(const std::string &path, int rate)
{
    const Bytes b = ReadFile(path);
    if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 ||
        std::memcmp(b.data() + 8, "WAVE", 4) != 0)
        throw Fail(path + ": not a RIFF WAVE file");
    bool fmtSeen = false;
    for (size_t at = 12; at + 8 <= b.size();) {
        const uint32_t size = Le32(&b[at + 4]);
        const size_t body = at + 8;
        if (size > b.size() - body)
            throw Fail(path + ": chunk runs past the end");
        if (std::memcmp(&b[at], "fmt ", 4) == 0) {
            if (size < 16)
                throw Fail(path + ": short fmt chunk");
            const int format = Le16(&b[body]), channels = Le16(&b[body + 2]);
            const int hz = static_cast<int>(Le32(&b[body + 4])), bits = Le16(&b[body + 14]);
            if (format != 1 || channels != 1 || bits != 16)
                throw Fail(path + ": not mono 16-bit PCM");
            if (hz != rate)
                throw Fail(path + ": " + std::to_string(hz) + " Hz, the codec takes " +
                           std::to_string(rate));
            fmtSeen = true;
        } else if (std::memcmp(&b[at], "data", 4) == 0) {
            if (!fmtSeen)
                throw Fail(path + ": data before fmt");
            Pcm pcm(size / 2);
            for (size_t i = 0; i < pcm.size(); ++i)
                pcm[i] = static_cast<int16_t>(Le16(&b[body + 2 * i]));
            return pcm;
        }
        at = body + size + (size & 1);
    }
    throw Fail(path + ": no data chunk");
}

void Put16(Bytes *b, uint32_t v)
{
    b->push_back(static_cast<uint8_t>(v));
    b->push_back(static_cast<uint8_t>(v >> 8));
}

void Put32(Bytes *b, uint32_t v)
{
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}

void WriteWav(const std::string &path, const Pcm &pcm, int rate)
{
    const uint32_t dataBytes = static_cast<uint32_t>(pcm.size() * 2);
    Bytes b{'R', 'I', 'F', 'F'};
    Put32(&b, 36 + dataBytes);
    b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    Put32(&b, 16);
    Put16(&b, 1);  // PCM
    Put16(&b, 1);  // mono
    Put32(&b, static_cast<uint32_t>(rate));
    Put32(&b, static_cast<uint32_t>(rate) * 2);
    Put16(&b, 2);
    Put16(&b, 16);
    b.insert(b.end(), {'d', 'a', 't', 'a'});
    Put32(&b, dataBytes);
    for (int16_t s : pcm)
        Put16(&b, static_cast<uint16_t>(s));
    WriteFile(path, b);
}

struct CodecRow {
    const char *name;
    int rate;      // Hz
    int lastMode;  // the highest --mode; -1 takes none
};
constexpr CodecRow kCodecs[] = {{"G722", 16000, -1},
                                {"G729", 8000, -1},
                                {"AMR", 8000, 7},
                                {"AMR-WB", 16000, 8},
                                {"OPUS", 16000, -1}};

void Encode(Coder &c, int rate, const std::string &in, const std::string &out)
{
    Pcm pcm = ReadWav(in, rate);
    const size_t packet = static_cast<size_t>(rate / 50);
    pcm.resize((pcm.size() + packet - 1) / packet * packet, 0);
    Bytes records;
    for (size_t at = 0; at < pcm.size(); at += packet) {
        const Bytes payload = c.Encode(&pcm[at]);
        if (payload.empty() || payload.size() > 0xFFFF)
            throw Fail("encoder gave no payload");
        Put16(&records, static_cast<uint32_t>(payload.size()));
        records.insert(records.end(), payload.begin(), payload.end());
    }
    WriteFile(out, records);
}

void Decode(Coder &c, int rate, const std::string &in, const std::string &out)
{
    const Bytes records = ReadFile(in);
    Pcm pcm;
    for (size_t at = 0; at < records.size();) {
        if (records.size() - at < 2)
            throw Fail(in + ": record length cut off");
        const size_t n = Le16(&records[at]);
        at += 2;
        if (records.size() - at < n)
            throw Fail(in + ": record runs past the end");
        c.Decode(Bytes(records.begin() + static_cast<std::ptrdiff_t>(at),
                       records.begin() + static_cast<std::ptrdiff_t>(at + n)),
                 &pcm);
        at += n;
    }
    WriteWav(out, pcm, rate);
}

int Usage()
{
    std::fprintf(stderr,
                 "usage: codec_ref encode CODEC IN.wav OUT.bin [--mode N] [--octet-align 0|1] "
                 "[--bitrate BPS] [--complexity N]\n"
                 "       codec_ref decode CODEC IN.bin OUT.wav [--octet-align 0|1]\n"
                 "CODEC: G722, G729, AMR, AMR-WB, OPUS\n");
    return 2;
}

int OptionValue(const std::string &text)
{
    char *end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || v < 0 || v > 1000000)
        throw Fail("bad number " + text);
    return static_cast<int>(v);
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc < 5)
        return Usage();
    const std::string op = argv[1], name = argv[2];
    const CodecRow *row = nullptr;
    for (const CodecRow &r : kCodecs) {
        if (name == r.name)
            row = &r;
    }
    if (row == nullptr || (op != "encode" && op != "decode"))
        return Usage();
    try {
        Options o;
        for (int i = 5; i < argc; i += 2) {
            const std::string key = argv[i];
            if (i + 1 >= argc)
                return Usage();
            const int v = OptionValue(argv[i + 1]);
            if (key == "--mode") {
                o.mode = v;
            } else if (key == "--octet-align") {
                o.octet = v;
            } else if (key == "--bitrate") {
                o.bitrate = v;
            } else if (key == "--complexity") {
                o.complexity = v;
            } else {
                return Usage();
            }
        }
        if (o.mode > row->lastMode || o.octet > 1)
            return Usage();
        std::unique_ptr<Coder> coder = MakeCoder(name, o);
        if (op == "encode") {
            Encode(*coder, row->rate, argv[3], argv[4]);
        } else {
            Decode(*coder, row->rate, argv[3], argv[4]);
        }
    } catch (const Fail &e) {
        std::fprintf(stderr, "codec_ref: %s\n", e.what());
        return 1;
    }
    return 0;
}
