// RIFF/WAVE: "RIFF" size "WAVE", then chunks of a four-byte id and a little-endian length,
// padded to even length. "fmt " gives format (1 = PCM), channels, rate and bits; "data" the
// samples.
#include "wav.h"

#include <cstring>

namespace zev {
namespace {

uint32_t Le32(const uint8_t *p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

uint16_t Le16(const uint8_t *p)
{
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

void Put32(uint8_t *p, uint32_t v)
{
    for (int i = 0; i < 4; ++i) {
        p[i] = static_cast<uint8_t>(v >> (8 * i));
    }
}

void Put16(uint8_t *p, uint16_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

bool ReadAll(const std::string &path, std::vector<uint8_t> *bytes)
{
    FILE *f = fopen(path.c_str(), "rb");
    if (f == nullptr) {
        return false;
    }
    uint8_t buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof(buf), f)) > 0) {
        bytes->insert(bytes->end(), buf, buf + n);
    }
    fclose(f);
    return true;
}

}  // namespace

bool ReadWav(const std::string &path, WavData *out)
{
    std::vector<uint8_t> b;
    if (!ReadAll(path, &b) || b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 ||
        std::memcmp(b.data() + 8, "WAVE", 4) != 0) {
        return false;
    }
    bool haveFmt = false;
    size_t at = 12;
    while (b.size() - at >= 8) {
        const uint8_t *id = b.data() + at;
        size_t len = Le32(id + 4);
        size_t body = at + 8;
        if (len > b.size() - body) {
            len = b.size() - body;  // a data chunk cut short: take what is there
        }
        if (std::memcmp(id, "fmt ", 4) == 0) {
            if (len < 16 || Le16(b.data() + body) != 1) {
                return false;
            }
            out->iChannels = Le16(b.data() + body + 2);
            out->iRate = static_cast<int32_t>(Le32(b.data() + body + 4));
            out->iBits = Le16(b.data() + body + 14);
            if (out->iChannels < 1 || out->iRate <= 0 || (out->iBits != 8 && out->iBits != 16)) {
                return false;
            }
            haveFmt = true;
        } else if (std::memcmp(id, "data", 4) == 0) {
            if (!haveFmt) {
                return false;
            }
            const uint8_t *p = b.data() + body;
            if (out->iBits == 16) {
                for (size_t i = 0; i + 1 < len; i += 2) {
                    out->samples.push_back(static_cast<int16_t>(Le16(p + i)));
                }
            } else {
                for (size_t i = 0; i < len; ++i) {
                    out->samples.push_back(static_cast<int16_t>((p[i] - 128) * 256));
                }
            }
            return true;
        }
        at = body + len + (len & 1);
        if (at > b.size()) {
            break;
        }
    }
    return false;
}

bool WavWriter::Open(const std::string &path, int32_t rate, int32_t bits)
{
    Close();
    file_ = fopen(path.c_str(), "wb");
    if (file_ == nullptr) {
        return false;
    }
    rate_ = rate;
    bits_ = bits == 8 ? 8 : 16;
    samples_ = 0;
    uint8_t header[44] = {0};
    fwrite(header, 1, sizeof(header), file_);  // filled in by Close
    return true;
}

void WavWriter::Write(const int16_t *pcm, size_t count)
{
    if (file_ == nullptr || count == 0) {
        return;
    }
    if (bits_ == 16) {
        buf_.resize(count * 2);
        for (size_t i = 0; i < count; ++i) {
            Put16(&buf_[2 * i], static_cast<uint16_t>(pcm[i]));
        }
    } else {
        buf_.resize(count);
        for (size_t i = 0; i < count; ++i) {
            buf_[i] = static_cast<uint8_t>((pcm[i] >> 8) + 128);
        }
    }
    fwrite(buf_.data(), 1, buf_.size(), file_);
    samples_ += count;
}

void WavWriter::Close()
{
    if (file_ == nullptr) {
        return;
    }
    uint32_t bytesPerSample = static_cast<uint32_t>(bits_ / 8);
    uint32_t dataLen = static_cast<uint32_t>(samples_ * bytesPerSample);
    uint8_t h[44];
    std::memcpy(h, "RIFF", 4);
    Put32(h + 4, 36 + dataLen);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    Put32(h + 16, 16);
    Put16(h + 20, 1);
    Put16(h + 22, 1);
    Put32(h + 24, static_cast<uint32_t>(rate_));
    Put32(h + 28, static_cast<uint32_t>(rate_) * bytesPerSample);
    Put16(h + 32, static_cast<uint16_t>(bytesPerSample));
    Put16(h + 34, static_cast<uint16_t>(bits_));
    std::memcpy(h + 36, "data", 4);
    Put32(h + 40, dataLen);
    fseek(file_, 0, SEEK_SET);
    fwrite(h, 1, sizeof(h), file_);
    fclose(file_);
    file_ = nullptr;
}

}  // namespace zev
