// The reference coders (ref_coders.h).
#include "ref_coders.h"

#include <cstring>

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
#include <spandsp/bit_operations.h>
#include <spandsp/g711.h>
#include <spandsp/g722.h>
#include <vo-amrwbenc/enc_if.h>

namespace refcoders {
namespace {

class G722 : public Coder {
public:
    G722() : enc_(g722_encode_init(nullptr, 64000, 0)), dec_(g722_decode_init(nullptr, 64000, 0)) {}
    int Rate() const override { return 16000; }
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
    int Rate() const override { return 8000; }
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

// The storage frames in one payload, their ToC entries first (F 1 on all but the last).
Bytes PackAmrFrames(const AmrVariant &v, const std::vector<Bytes> &storage, bool octet)
{
    BitWriter w;
    w.Put(15, 4);  // CMR
    w.Put(0, octet ? 4 : 0);
    for (size_t k = 0; k < storage.size(); ++k) {
        w.Put(k + 1 < storage.size() ? 1 : 0, 1);  // F
        w.Put(storage[k][0] >> 3 & 15, 4);         // FT
        w.Put(storage[k][0] >> 2 & 1, 1);          // Q
        if (octet)
            w.Align();
    }
    for (const Bytes &frame : storage) {
        const unsigned ft = frame[0] >> 3 & 15;
        for (int i = 0; i < v.bits[ft]; ++i)
            w.Put(frame[1 + i / 8] >> (7 - i % 8) & 1, 1);
        if (octet)
            w.Align();
    }
    return w.bytes();
}

Bytes PackAmr(const AmrVariant &v, const Bytes &storage, bool octet)
{
    return PackAmrFrames(v, {storage}, octet);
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
    int Rate() const override { return lib_.samples * 50; }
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
    explicit Opus(const Options &o) : rate_(o.rate)
    {
        int err = 0;
        enc_ = opus_encoder_create(rate_, 1, OPUS_APPLICATION_VOIP, &err);
        if (err != OPUS_OK)
            throw Fail("opus_encoder_create failed");
        dec_ = opus_decoder_create(rate_, 1, &err);
        if (err != OPUS_OK)
            throw Fail("opus_decoder_create failed");
        opus_encoder_ctl(enc_, OPUS_SET_BITRATE(o.bitrate));
        opus_encoder_ctl(enc_, OPUS_SET_BANDWIDTH(OPUS_AUTO));
        opus_encoder_ctl(enc_, OPUS_SET_VBR(1));
        opus_encoder_ctl(enc_, OPUS_SET_VBR_CONSTRAINT(0));
        opus_encoder_ctl(enc_, OPUS_SET_COMPLEXITY(o.complexity));
        opus_encoder_ctl(enc_, OPUS_SET_INBAND_FEC(o.fec));
        opus_encoder_ctl(enc_, OPUS_SET_DTX(0));
        opus_encoder_ctl(enc_, OPUS_SET_PACKET_LOSS_PERC(o.lossPercent));
        opus_encoder_ctl(enc_, OPUS_SET_LSB_DEPTH(16));
    }
    ~Opus() override
    {
        opus_encoder_destroy(enc_);
        opus_decoder_destroy(dec_);
    }
    int Rate() const override { return rate_; }
    Bytes Encode(const int16_t *pcm) override
    {
        Bytes packet(1500);
        const int n = opus_encode(enc_, pcm, rate_ / 50, packet.data(), 1500);
        if (n < 0)
            throw Fail(std::string("opus_encode: ") + opus_strerror(n));
        packet.resize(static_cast<size_t>(n));
        return packet;
    }
    void Decode(const Bytes &payload, Pcm *out) override
    {
        Pcm pcm(static_cast<size_t>(rate_ / 50 * 6));  // 120 ms, the longest packet
        const int n = payload.empty() ? opus_decode(dec_, nullptr, 0, pcm.data(), rate_ / 50, 0)
                                      : opus_decode(dec_, payload.data(),
                                                    static_cast<opus_int32>(payload.size()),
                                                    pcm.data(), static_cast<int>(pcm.size()), 0);
        if (n < 0)
            throw Fail(std::string("opus_decode: ") + opus_strerror(n));
        out->insert(out->end(), pcm.begin(), pcm.begin() + n);
    }

private:
    int rate_;
    OpusEncoder *enc_ = nullptr;
    OpusDecoder *dec_ = nullptr;
};

// RFC 3551 G.711: one byte a sample at 8000 Hz; a lost packet plays silence.
class G711 : public Coder {
public:
    explicit G711(bool ulaw) : ulaw_(ulaw) {}
    int Rate() const override { return 8000; }
    Bytes Encode(const int16_t *pcm) override
    {
        Bytes codes(160);
        for (size_t i = 0; i < codes.size(); ++i)
            codes[i] = ulaw_ ? linear_to_ulaw(pcm[i]) : linear_to_alaw(pcm[i]);
        return codes;
    }
    void Decode(const Bytes &payload, Pcm *out) override
    {
        if (payload.empty()) {
            out->resize(out->size() + 160, 0);
            return;
        }
        for (uint8_t code : payload)
            out->push_back(ulaw_ ? ulaw_to_linear(code) : alaw_to_linear(code));
    }

private:
    bool ulaw_;
};

}  // namespace

std::unique_ptr<Coder> MakeCoder(const std::string &name, const Options &o)
{
    if (name == "PCMU" || name == "PCMA")
        return std::make_unique<G711>(name == "PCMU");
    if (name == "G722")
        return std::make_unique<G722>();
    if (name == "G729")
        return std::make_unique<G729>();
    if (name == "AMR")
        return std::make_unique<Amr>(kOpencoreAmrNb, o.mode, o.octet != 0);
    if (name == "AMR-WB")
        return std::make_unique<Amr>(kVoOpencoreAmrWb, o.mode, o.octet != 0);
    if (name == "OPUS")
        return std::make_unique<Opus>(o);
    return nullptr;
}

Bytes JoinPayloads(const std::string &name, const std::vector<Bytes> &payloads, bool octet)
{
    if (name == "AMR" || name == "AMR-WB") {
        const AmrVariant &v = name == "AMR" ? kAmrNb : kAmrWb;
        std::vector<Bytes> frames;
        for (const Bytes &p : payloads) {
            for (Bytes &f : SplitAmr(v, p, octet))
                frames.push_back(std::move(f));
        }
        return PackAmrFrames(v, frames, octet);
    }
    if (name == "OPUS") {
        OpusRepacketizer *rp = opus_repacketizer_create();
        for (const Bytes &p : payloads) {
            if (opus_repacketizer_cat(rp, p.data(), static_cast<opus_int32>(p.size())) != OPUS_OK) {
                opus_repacketizer_destroy(rp);
                throw Fail("opus_repacketizer_cat refused a packet");
            }
        }
        Bytes out(1500);
        const opus_int32 n =
            opus_repacketizer_out(rp, out.data(), static_cast<opus_int32>(out.size()));
        opus_repacketizer_destroy(rp);
        if (n < 0)
            throw Fail(std::string("opus_repacketizer_out: ") + opus_strerror(n));
        out.resize(static_cast<size_t>(n));
        return out;
    }
    Bytes out;
    for (const Bytes &p : payloads)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

std::vector<int> AmrFrameTypes(bool wideband, const Bytes &payload, bool octet)
{
    std::vector<int> types;
    for (const Bytes &frame : SplitAmr(wideband ? kAmrWb : kAmrNb, payload, octet))
        types.push_back(frame[0] >> 3 & 15);
    return types;
}

}  // namespace refcoders
