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

}  // namespace

int32_t LoadPlay(const _ZEV_FILE_PARAMS_STRU *file, int32_t format, float scale, int32_t loop,
                 FilePlay *out)
{
    if (file == nullptr || file->pData == nullptr) {
        return ZEV_ERR_NULL_ARG;
    }
    if (file->uiKind != ZEV_FILE_BY_NAME || loop < -1 || !(scale >= 0.0f) || scale > 10.0f ||
        format < 0 || format > 2) {
        return ZEV_ERR_BAD_VALUE;
    }
    out->fScale = scale;
    return PlaySource::Open(static_cast<const char *>(file->pData), format, loop, &out->source);
}

bool PullPlay(FilePlay &play, size_t count, int32_t rate, std::vector<int16_t> *out)
{
    // The file's own samples for this stretch, then converted to the rate asked for.
    const int32_t fileRate = play.source->Rate();
    size_t want = static_cast<size_t>(
        std::ceil(static_cast<double>(count) * fileRate / static_cast<double>(rate)));
    std::vector<int16_t> raw(want, 0);
    bool ended = false;
    const size_t took = play.source->Take(raw.data(), want, &ended);
    if (play.fScale != 1.0f) {
        for (size_t i = 0; i < took; ++i) {
            raw[i] = Saturate(raw[i] * static_cast<double>(play.fScale));
        }
    }
    std::vector<int16_t> conv;
    play.resampler.Convert(raw.data(), raw.size(), fileRate, rate, &conv);
    conv.resize(count, 0);
    out->insert(out->end(), conv.begin(), conv.end());
    return !ended;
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
    return RecordFile::Open(static_cast<const char *>(file->pData), rate, eightBit ? 8 : 16,
                            &rec->file);
}

int32_t CloseRecorder(Recorder *rec)
{
    return rec->file ? rec->file->Close() : ZEV_OK;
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
