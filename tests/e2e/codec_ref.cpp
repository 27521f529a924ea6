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
// Settings, by default those the media layer's channel uses: G.722 at 64 kbit/s; G.729 two
// 10-byte frames a packet, VAD off; AMR 12.2 (--mode 7) and AMR-WB 23.85 (--mode 8), DTX off,
// bandwidth-efficient (the audio service sets payload format 0; --octet-align 1 for the other
// form); Opus VoIP at 30000 bit/s, complexity 1, unconstrained VBR, 20 ms frames, no FEC or
// DTX.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

// bcg729's headers declare C functions without a C++ guard.
extern "C" {
#include <bcg729/decoder.h>
#include <bcg729/encoder.h>
}
#include <opencore-amrnb/interf_dec.h>
#include <opencore-amrnb/interf_enc.h>
#include <opencore-amrwb/dec_if.h>
#include <opus/opus.h>
#include <spandsp/telephony.h>
#include <spandsp/g722.h>
#include <vo-amrwbenc/enc_if.h>

namespace {

using Pcm = std::vector<int16_t>;
using Bytes = std::vector<uint8_t>;

struct Fail : std::runtime_error {
    using std::runtime_error::runtime_error;
};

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

struct Options {
    int mode = -1;  // AMR mode index; -1 takes the codec's default
    int octet = 0;  // AMR payload form: 1 octet-aligned, 0 bandwidth-efficient
    int bitrate = 30000;
    int complexity = 1;
};

// One codec: encode a 20 ms packet of samples into a payload; decode a payload, or conceal a
// lost packet (an empty payload), appending the samples.
class Coder {
public:
    virtual ~Coder() = default;
    virtual Bytes Encode(const int16_t *pcm) = 0;
    virtual void Decode(const Bytes &payload, Pcm *out) = 0;
};

class G722 : public Coder {
public:
    G722() : enc_(g722_encode_init(nullptr, 64000, 0)), dec_(g722_decode_init(nullptr, 64000, 0)) {}
    ~G722() override
    {
        g722_encode_free(enc_);
        g722_decode_free(dec_);
    }
    Bytes Encode(const int16_t *pcm) override
    {
        Bytes codes(160);
        codes.resize(static_cast<size_t>(g722_encode(enc_, codes.data(), pcm, 320)));
        return codes;
    }
    void Decode(const Bytes &payload, Pcm *out) override
    {
        if (payload.empty()) {
            out->resize(out->size() + 320, 0);
            return;
        }
        Pcm pcm(payload.size() * 2);
        pcm.resize(static_cast<size_t>(
            g722_decode(dec_, pcm.data(), payload.data(), static_cast<int>(payload.size()))));
        out->insert(out->end(), pcm.begin(), pcm.end());
    }

private:
    g722_encode_state_t *enc_;
    g722_decode_state_t *dec_;
};

// RFC 3551 G.729 payload: the 10-byte frames of the packet one after the other, an optional
// 2-byte Annex B SID frame last.
class G729 : public Coder {
public:
    G729() : enc_(initBcg729EncoderChannel(0)), dec_(initBcg729DecoderChannel()) {}
    ~G729() override
    {
        closeBcg729EncoderChannel(enc_);
        closeBcg729DecoderChannel(dec_);
    }
    Bytes Encode(const int16_t *pcm) override
    {
        Bytes payload;
        for (int f = 0; f < 2; ++f) {
            uint8_t bits[10];
            uint8_t len = 0;
            bcg729Encoder(enc_, pcm + 80 * f, bits, &len);
            payload.insert(payload.end(), bits, bits + len);
        }
        return payload;
    }
    void Decode(const Bytes &payload, Pcm *out) override
    {
        if (payload.empty()) {
            for (int f = 0; f < 2; ++f)
                Frame(nullptr, 0, out);
            return;
        }
        const size_t n = payload.size();
        if (n % 10 != 0 && n % 10 != 2)
            throw Fail("G.729 payload of " + std::to_string(n) + " bytes");
        for (size_t at = 0; at < n; at += 10) {
            Frame(&payload[at], n - at >= 10 ? 10 : 2, out);
        }
    }

private:
    void Frame(const uint8_t *bits, uint8_t len, Pcm *out)
    {
        int16_t pcm[80];
        bcg729Decoder(dec_, bits, len, bits == nullptr ? 1 : 0, len == 2 ? 1 : 0, 0, pcm);
        out->insert(out->end(), pcm, pcm + 80);
    }
    bcg729EncoderChannelContextStruct *enc_;
    bcg729DecoderChannelContextStruct *dec_;
};

// RFC 4867 payloads, one channel, no CRC or interleaving, in either form. Octet-aligned:
//
//   +-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+- ... -+- ...
//   |  CMR  |R R R R|F|  FT   |Q|P P| more ToC | each frame's bits, padded to whole bytes
//   +-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+- ... -+- ...
//
// Bandwidth-efficient: the same fields without the reserved and padding bits (ToC entries of
// 6 bits), the frames' bits one after the other, the last byte padded:
//
//   +-+-+-+-+-+-+-+-+-+-+- ... -+- ... -+-+-+
//   |  CMR  |F|  FT   |Q| more ToC | frames |P|
//   +-+-+-+-+-+-+-+-+-+-+- ... -+- ... -+-+-+
//
// The sender asks for no mode (CMR 15); F 1 means another ToC entry follows. A frame's bits
// are in order of importance (TS 26.101, 26.201), as in the storage-format frames that
// opencore and vo-amrwbenc read and write: a ToC byte with F 0, then the bits, padded. So a
// one-frame octet-aligned payload is 0xF0 followed by the storage frame.
struct AmrVariant {
    int bits[16];  // speech or SID bits per frame type; 0: none (14 speech lost, 15 no data)
    int lastType;  // the highest frame type with bits, the SID
    int lostType;  // what a lost packet is decoded as
};
constexpr AmrVariant kAmrNb = {{95, 103, 118, 134, 148, 159, 204, 244, 39}, 8, 15};
constexpr AmrVariant kAmrWb = {{132, 177, 253, 285, 317, 365, 397, 461, 477, 40}, 9, 14};
constexpr int kStorageBytes = 64;  // room for the longest storage frame

class BitWriter {
public:
    void Put(unsigned value, int n)
    {
        for (int i = n - 1; i >= 0; --i) {
            if (pos_ % 8 == 0)
                bytes_.push_back(0);
            if ((value >> i & 1) != 0)
                bytes_.back() |= static_cast<uint8_t>(0x80 >> pos_ % 8);
            ++pos_;
        }
    }
    void Align() { pos_ = (pos_ + 7) / 8 * 8; }
    const Bytes &bytes() const { return bytes_; }

private:
    Bytes bytes_;
    size_t pos_ = 0;
};

class BitReader {
public:
    explicit BitReader(const Bytes &b) : b_(b) {}
    unsigned Get(int n)
    {
        unsigned v = 0;
        for (int i = 0; i < n; ++i, ++pos_) {
            if (pos_ / 8 >= b_.size())
                throw Fail("AMR payload shorter than its ToC announces");
            v = v << 1 | (b_[pos_ / 8] >> (7 - pos_ % 8) & 1);
        }
        return v;
    }
    void Align() { pos_ = (pos_ + 7) / 8 * 8; }

private:
    const Bytes &b_;
    size_t pos_ = 0;
};

Bytes PackAmr(const AmrVariant &v, const Bytes &storage, bool octet)
{
    const unsigned ft = storage[0] >> 3 & 15, q = storage[0] >> 2 & 1;
    BitWriter w;
    w.Put(15, 4);  // CMR
    w.Put(0, octet ? 4 : 0);
    w.Put(0, 1);  // F: the only frame
    w.Put(ft, 4);
    w.Put(q, 1);
    if (octet)
        w.Align();
    for (int i = 0; i < v.bits[ft]; ++i)
        w.Put(storage[1 + i / 8] >> (7 - i % 8) & 1, 1);
    return w.bytes();
}

// The payload's frames as storage frames; an invalid frame type or a short payload throws.
std::vector<Bytes> SplitAmr(const AmrVariant &v, const Bytes &payload, bool octet)
{
    BitReader r(payload);
    r.Get(octet ? 8 : 4);  // CMR (and the reserved bits), not looked at
    std::vector<uint8_t> toc;
    for (bool more = true; more;) {
        more = r.Get(1) != 0;
        const unsigned ft = r.Get(4), q = r.Get(1);
        if (octet)
            r.Align();
        if (static_cast<int>(ft) > v.lastType && ft != 14 && ft != 15)
            throw Fail("AMR payload with frame type " + std::to_string(ft));
        toc.push_back(static_cast<uint8_t>(ft << 3 | q << 2));
        if (toc.size() > 12)
            throw Fail("AMR payload with more than 12 frames");
    }
    std::vector<Bytes> frames;
    for (uint8_t entry : toc) {
        Bytes frame(kStorageBytes, 0);
        frame[0] = entry;
        for (int i = 0; i < v.bits[entry >> 3]; ++i) {
            if (r.Get(1) != 0)
                frame[1 + i / 8] |= static_cast<uint8_t>(0x80 >> i % 8);
        }
        if (octet)
            r.Align();
        frames.push_back(std::move(frame));
    }
    return frames;
}

// The libraries' frame interfaces (storage-format frames in and out), no DTX.
struct AmrLibrary {
    const AmrVariant &variant;
    int samples;      // per frame
    int defaultMode;  // 12.2 and 23.85 kbit/s
    void *(*encoderInit)();
    void (*encoderExit)(void *);
    int (*encode)(void *, int mode, const int16_t *pcm, uint8_t *storage);
    void *(*decoderInit)();
    void (*decoderExit)(void *);
    void (*decode)(void *, const uint8_t *storage, int16_t *pcm);
};
const AmrLibrary kOpencoreAmrNb = {kAmrNb,
                                   160,
                                   MR122,
                                   [] { return Encoder_Interface_init(0); },
                                   Encoder_Interface_exit,
                                   [](void *s, int mode, const int16_t *pcm, uint8_t *storage) {
                                       return Encoder_Interface_Encode(s, static_cast<Mode>(mode),
                                                                       pcm, storage, 0);
                                   },
                                   Decoder_Interface_init,
                                   Decoder_Interface_exit,
                                   [](void *s, const uint8_t *storage, int16_t *pcm) {
                                       Decoder_Interface_Decode(s, storage, pcm, 0);
                                   }};
// vo-amrwbenc encodes, opencore-amrwb decodes.
const AmrLibrary kVoOpencoreAmrWb = {
    kAmrWb,
    320,
    8,
    E_IF_init,
    E_IF_exit,
    [](void *s, int mode, const int16_t *pcm, uint8_t *storage) {
        return E_IF_encode(s, mode, pcm, storage, 0);
    },
    D_IF_init,
    D_IF_exit,
    [](void *s, const uint8_t *storage, int16_t *pcm) { D_IF_decode(s, storage, pcm, 0); }};

class Amr : public Coder {
public:
    Amr(const AmrLibrary &lib, int mode, bool octet)
        : lib_(lib),
          mode_(mode < 0 ? lib.defaultMode : mode),
          octet_(octet),
          enc_(lib.encoderInit()),
          dec_(lib.decoderInit())
    {
    }
    ~Amr() override
    {
        lib_.encoderExit(enc_);
        lib_.decoderExit(dec_);
    }
    Bytes Encode(const int16_t *pcm) override
    {
        uint8_t storage[kStorageBytes];
        const int n = lib_.encode(enc_, mode_, pcm, storage);
        return PackAmr(lib_.variant, Bytes(storage, storage + n), octet_);
    }
    void Decode(const Bytes &payload, Pcm *out) override
    {
        std::vector<Bytes> frames{Bytes(kStorageBytes, 0)};
        frames[0][0] = static_cast<uint8_t>(lib_.variant.lostType << 3 | 4);
        if (!payload.empty())
            frames = SplitAmr(lib_.variant, payload, octet_);
        for (const Bytes &f : frames) {
            const size_t at = out->size();
            out->resize(at + static_cast<size_t>(lib_.samples));
            lib_.decode(dec_, f.data(), out->data() + at);
        }
    }

private:
    const AmrLibrary &lib_;
    int mode_;
    bool octet_;
    void *enc_;
    void *dec_;
};

class Opus : public Coder {
public:
    explicit Opus(const Options &o)
    {
        int err = 0;
        enc_ = opus_encoder_create(16000, 1, OPUS_APPLICATION_VOIP, &err);
        if (err != OPUS_OK)
            throw Fail("opus_encoder_create failed");
        dec_ = opus_decoder_create(16000, 1, &err);
        if (err != OPUS_OK)
            throw Fail("opus_decoder_create failed");
        opus_encoder_ctl(enc_, OPUS_SET_BITRATE(o.bitrate));
        opus_encoder_ctl(enc_, OPUS_SET_BANDWIDTH(OPUS_AUTO));
        opus_encoder_ctl(enc_, OPUS_SET_VBR(1));
        opus_encoder_ctl(enc_, OPUS_SET_VBR_CONSTRAINT(0));
        opus_encoder_ctl(enc_, OPUS_SET_COMPLEXITY(o.complexity));
        opus_encoder_ctl(enc_, OPUS_SET_INBAND_FEC(0));
        opus_encoder_ctl(enc_, OPUS_SET_DTX(0));
        opus_encoder_ctl(enc_, OPUS_SET_PACKET_LOSS_PERC(0));
        opus_encoder_ctl(enc_, OPUS_SET_LSB_DEPTH(16));
    }
    ~Opus() override
    {
        opus_encoder_destroy(enc_);
        opus_decoder_destroy(dec_);
    }
    Bytes Encode(const int16_t *pcm) override
    {
        Bytes packet(1500);
        const int n = opus_encode(enc_, pcm, 320, packet.data(), 1500);
        if (n < 0)
            throw Fail(std::string("opus_encode: ") + opus_strerror(n));
        packet.resize(static_cast<size_t>(n));
        return packet;
    }
    void Decode(const Bytes &payload, Pcm *out) override
    {
        Pcm pcm(1920);  // 120 ms at 16000 Hz, the longest packet
        const int n = payload.empty() ? opus_decode(dec_, nullptr, 0, pcm.data(), 320, 0)
                                      : opus_decode(dec_, payload.data(),
                                                    static_cast<opus_int32>(payload.size()),
                                                    pcm.data(), 1920, 0);
        if (n < 0)
            throw Fail(std::string("opus_decode: ") + opus_strerror(n));
        out->insert(out->end(), pcm.begin(), pcm.begin() + n);
    }

private:
    OpusEncoder *enc_ = nullptr;
    OpusDecoder *dec_ = nullptr;
};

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

std::unique_ptr<Coder> MakeCoder(const std::string &name, const Options &o)
{
    if (name == "G722")
        return std::make_unique<G722>();
    if (name == "G729")
        return std::make_unique<G729>();
    if (name == "AMR")
        return std::make_unique<Amr>(kOpencoreAmrNb, o.mode, o.octet != 0);
    if (name == "AMR-WB")
        return std::make_unique<Amr>(kVoOpencoreAmrWb, o.mode, o.octet != 0);
    return std::make_unique<Opus>(o);
}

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
