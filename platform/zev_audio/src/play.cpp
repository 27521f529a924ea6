#include "play.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace zev {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kToneAmplitude = 10362.0;  // -10 dBFS for each of the two tones

int16_t Saturate(double v)
{
    return static_cast<int16_t>(std::clamp<double>(std::lround(v), -32768.0, 32767.0));
}

bool ReadRaw(const char *path, std::vector<int16_t> *out)
{
    FILE *f = fopen(path, "rb");
    if (f == nullptr) {
        return false;
    }
    uint8_t buf[4096];
    size_t n;
    uint8_t carry = 0;
    bool haveCarry = false;
    while ((n = fread(buf, 1, sizeof(buf), f)) > 0) {
        for (size_t i = 0; i < n; ++i) {
            if (haveCarry) {
                out->push_back(static_cast<int16_t>(carry | buf[i] << 8));
            } else {
                carry = buf[i];
            }
            haveCarry = !haveCarry;
        }
    }
    fclose(f);
    return true;
}

}  // namespace

int32_t LoadPlay(const _ZEV_FILE_PARAMS_STRU *file, int32_t format, float scale, int32_t loop,
                 FilePlay *out)
{
    if (file == nullptr || file->pData == nullptr) {
        return ZEV_ERR_NULL_ARG;
    }
    if (file->uiKind != ZEV_FILE_BY_NAME || loop < -1 || !(scale >= 0.0f) || scale > 10.0f) {
        return ZEV_ERR_BAD_VALUE;
    }
    const char *path = static_cast<const char *>(file->pData);
    out->pcm.clear();
    switch (format) {
    case 0:
    case 2:
        if (!ReadRaw(path, &out->pcm)) {
            return ZEV_ERR_FILE;
        }
        out->iRate = format == 0 ? 8000 : 16000;
        break;
    case 1: {
        WavData w;
        if (!ReadWav(path, &w) || w.iChannels != 1) {
            return ZEV_ERR_FILE;
        }
        out->pcm = std::move(w.samples);
        out->iRate = w.iRate;
        break;
    }
    default:
        return ZEV_ERR_BAD_VALUE;
    }
    out->pos = 0;
    out->iLoopsLeft = loop;
    out->fScale = scale;
    return ZEV_OK;
}

bool PullPlay(FilePlay &play, size_t count, int32_t rate, std::vector<int16_t> *out)
{
    // The file's own samples for this stretch, then converted to the rate asked for.
    size_t want = static_cast<size_t>(
        std::ceil(static_cast<double>(count) * play.iRate / static_cast<double>(rate)));
    std::vector<int16_t> raw;
    bool playing = !play.pcm.empty();
    while (raw.size() < want && playing) {
        if (play.pos >= play.pcm.size()) {
            if (play.iLoopsLeft == 0) {
                playing = false;
                break;
            }
            if (play.iLoopsLeft > 0) {
                --play.iLoopsLeft;
            }
            play.pos = 0;
        }
        size_t take = std::min(want - raw.size(), play.pcm.size() - play.pos);
        for (size_t i = 0; i < take; ++i) {
            raw.push_back(Saturate(play.pcm[play.pos + i] * static_cast<double>(play.fScale)));
        }
        play.pos += take;
    }
    bool more = playing && !(play.pos >= play.pcm.size() && play.iLoopsLeft == 0);
    raw.resize(want, 0);
    std::vector<int16_t> conv;
    play.resampler.Convert(raw.data(), raw.size(), play.iRate, rate, &conv);
    conv.resize(count, 0);
    out->insert(out->end(), conv.begin(), conv.end());
    return more;
}

int32_t OpenRecorder(const _ZEV_FILE_PARAMS_STRU *file, const _ZEV_CODEC_PARAMS_STRU *codec,
                     Recorder *rec)
{
    if (file == nullptr || file->pData == nullptr || codec == nullptr) {
        return ZEV_ERR_NULL_ARG;
    }
    int32_t rate = codec->iSampleFreq > 0 ? codec->iSampleFreq : 8000;
    if (rate < 8000 || rate > 48000 || rate % 100 != 0) {
        return ZEV_ERR_BAD_VALUE;
    }
    rec->iRate = rate;
    if (file->uiKind == ZEV_FILE_CALLBACK) {
        // The descriptor holds the address of the caller's copy of the callback: take the
        // callback itself now, the copy may not outlive this call.
        std::memcpy(&rec->pfnCallback, file->pData, sizeof(rec->pfnCallback));
        return rec->pfnCallback != nullptr ? ZEV_OK : ZEV_ERR_NULL_ARG;
    }
    if (file->uiKind != ZEV_FILE_BY_NAME) {
        return ZEV_ERR_BAD_VALUE;
    }
    bool eightBit = std::strncmp(codec->cCodecName, "L8", sizeof(codec->cCodecName)) == 0;
    if (!rec->wav.Open(static_cast<const char *>(file->pData), rate, eightBit ? 8 : 16)) {
        return ZEV_ERR_FILE;
    }
    return ZEV_OK;
}

int32_t DtmfEventOf(int32_t digit)
{
    if (digit >= 0 && digit <= 15) {
        return digit;
    }
    if (digit >= '0' && digit <= '9') {
        return digit - '0';
    }
    switch (digit) {
    case '*':
        return 10;
    case '#':
        return 11;
    case 'A':
    case 'B':
    case 'C':
    case 'D':
        return 12 + (digit - 'A');
    default:
        return -1;
    }
}

void AddDtmfTone(int32_t event, int32_t rate, size_t offset, int16_t *pcm, size_t count)
{
    // Rows 697, 770, 852, 941 Hz; columns 1209, 1336, 1477, 1633 Hz.
    static const double kRow[4] = {697, 770, 852, 941};
    static const double kCol[4] = {1209, 1336, 1477, 1633};
    // Event code -> keypad position (row, column).
    static const int kPos[16][2] = {{3, 1}, {0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}, {1, 2}, {2, 0},
                                    {2, 1}, {2, 2}, {3, 0}, {3, 2}, {0, 3}, {1, 3}, {2, 3}, {3, 3}};
    if (event < 0 || event > 15) {
        return;
    }
    double lo = kRow[kPos[event][0]], hi = kCol[kPos[event][1]];
    for (size_t i = 0; i < count; ++i) {
        double t = static_cast<double>(offset + i) / rate;
        double v = kToneAmplitude * (std::sin(2 * kPi * lo * t) + std::sin(2 * kPi * hi * t));
        pcm[i] = Saturate(pcm[i] + v);
    }
}

}  // namespace zev
