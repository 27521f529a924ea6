#include "devices.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "file_threads.h"

namespace zev {
namespace {

constexpr double kPi = 3.14159265358979323846;

}  // namespace

void Resampler::Convert(const int16_t *in, size_t inCount, int32_t inRate, int32_t outRate,
                        std::vector<int16_t> *out)
{
    if (inRate == outRate || inRate <= 0 || outRate <= 0) {
        out->insert(out->end(), in, in + inCount);
        return;
    }
    double step = static_cast<double>(inRate) / outRate;
    // Input sample k of this block sits at position k + 1 after last_ (position 0).
    while (pos_ < static_cast<double>(inCount)) {
        size_t i = static_cast<size_t>(pos_);
        double frac = pos_ - static_cast<double>(i);
        double a = i == 0 ? last_ : in[i - 1];
        double b = in[i];
        out->push_back(static_cast<int16_t>(std::lround(a + (b - a) * frac)));
        pos_ += step;
    }
    pos_ -= static_cast<double>(inCount);
    if (inCount > 0) {
        last_ = in[inCount - 1];
    }
}

bool Microphone::Configure(const char *source, std::string *why)
{
    kind_ = Kind::kSilence;
    rate_ = 16000;
    pos_ = 0;
    blocks_ = 0;
    file_.clear();
    if (source == nullptr || *source == '\0' || std::strcmp(source, "silence") == 0) {
        return true;
    }
    if (std::strncmp(source, "tone:", 5) == 0) {
        char *end = nullptr;
        double hz = std::strtod(source + 5, &end);
        if (end == source + 5 || *end != ':') {
            *why = "tone needs tone:<Hz>:<dBFS>";
            return false;
        }
        const char *dbText = end + 1;
        double dbfs = std::strtod(dbText, &end);
        if (end == dbText || *end != '\0' || hz <= 0.0 || hz >= rate_ / 2.0 || dbfs > 0.0) {
            *why = "tone needs a frequency below 8000 Hz and a level of at most 0 dBFS";
            return false;
        }
        kind_ = Kind::kTone;
        toneHz_ = hz;
        toneAmp_ = 32767.0 * std::pow(10.0, dbfs / 20.0);
        return true;
    }
    const std::string file = std::string("microphone file ") + source;
    WavReader r;
    if (!r.Open(source)) {
        *why = file + " " + r.Problem();
        return false;
    }
    if (r.Channels() != 1 || r.Bits() != 16) {
        *why = file + " is not a mono 16-bit WAV";
        return false;
    }
    if (r.Rate() < kMinMicRate || r.Rate() > kMaxMicRate) {
        *why = file + " is at " + std::to_string(r.Rate()) + " Hz; the engine takes " +
               std::to_string(kMinMicRate) + " to " + std::to_string(kMaxMicRate) + " Hz";
        return false;
    }
    if (r.Samples() > static_cast<uint64_t>(r.Rate()) * kMaxMicSeconds) {
        *why = file + " is longer than " + std::to_string(kMaxMicSeconds) + " s";
        return false;
    }
    file_.resize(static_cast<size_t>(r.Samples()));
    file_.resize(r.Read(0, file_.data(), file_.size()));
    kind_ = Kind::kFile;
    rate_ = r.Rate();
    return true;
}

void Microphone::Read(std::vector<int16_t> *block)
{
    // Block k ends at sample (k + 1) * rate / 100, so that any rate keeps time exactly.
    const uint64_t end = (blocks_ + 1) * static_cast<uint64_t>(rate_) / 100;
    ++blocks_;
    size_t n = static_cast<size_t>(end - pos_);
    block->assign(n, 0);
    for (size_t i = 0; i < n; ++i, ++pos_) {
        switch (kind_) {
        case Kind::kSilence:
            break;
        case Kind::kTone:
            (*block)[i] = static_cast<int16_t>(
                std::lround(toneAmp_ * std::sin(2.0 * kPi * toneHz_ * pos_ / rate_)));
            break;
        case Kind::kFile:
            if (pos_ < file_.size()) {
                (*block)[i] = file_[pos_];
            }
            break;
        }
    }
}

bool ConfigureDevices(Devices *d, std::string *why)
{
    if (!d->mic.Configure(std::getenv("ZEV_AUDIO_MIC"), why)) {
        return false;
    }
    d->bMicStarted = false;
    const char *spk = std::getenv("ZEV_AUDIO_SPEAKER");
    d->speakerPath = spk != nullptr ? spk : "";
    d->iSpeakerRate = 16000;
    if (const char *rate = std::getenv("ZEV_AUDIO_SPEAKER_RATE"); rate != nullptr && *rate) {
        char *end = nullptr;
        long r = std::strtol(rate, &end, 10);
        if (*end != '\0' || r < 8000 || r > 48000 || r % 100 != 0) {
            *why = "ZEV_AUDIO_SPEAKER_RATE must be 8000 to 48000 in steps of 100";
            return false;
        }
        d->iSpeakerRate = static_cast<int32_t>(r);
    }
    const char *tap = std::getenv("ZEV_AUDIO_TAP_DIR");
    d->tapDir = tap != nullptr ? tap : "";
    struct stat st;
    if (!d->tapDir.empty() && (stat(d->tapDir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) ||
                               access(d->tapDir.c_str(), W_OK | X_OK) != 0)) {
        *why = "tap folder " + d->tapDir + " is not a folder the engine can write";
        return false;
    }
    // Last: a start refused for another reason leaves the speaker file as it was.
    d->bSpeakerStarted = false;
    d->speaker.reset();
    if (d->speakerPath.empty()) {
        return true;
    }
    d->speaker = DeviceFile::Wav(d->speakerPath, d->iSpeakerRate);
    switch (d->speaker->WaitOpen()) {
    case DeviceFile::Opened::kYes:
        return true;
    case DeviceFile::Opened::kRefused:
        *why = "speaker file " + d->speakerPath + " cannot be made or is not a regular file";
        break;
    case DeviceFile::Opened::kLate:
        // Its thread leaves the file as it was if it ever opens: the next start may be writing
        // it by then.
        d->speaker->Abandon();
        *why = "speaker file " + d->speakerPath + " did not open within " +
               std::to_string(kFileWaitMs) + " ms";
        break;
    }
    d->speaker.reset();
    return false;
}

FILE *OpenAppendRegular(const std::string &path)
{
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) {
        return nullptr;
    }
    struct stat st;
    FILE *f = nullptr;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        f = fdopen(fd, "a");
    }
    if (f == nullptr) {
        close(fd);
    }
    return f;
}

uint32_t Level(const int16_t *pcm, size_t count)
{
    int32_t peak = 0;
    for (size_t i = 0; i < count; ++i) {
        int32_t v = pcm[i] < 0 ? -static_cast<int32_t>(pcm[i]) : pcm[i];
        if (v > peak) {
            peak = v;
        }
    }
    if (peak == 0) {
        return 0;
    }
    double db = 20.0 * std::log10(peak / 32768.0);  // -90 .. 0
    double level = (db + 60.0) * 100.0 / 60.0;
    if (level < 0.0) {
        return 0;
    }
    return level > 100.0 ? 100 : static_cast<uint32_t>(std::lround(level));
}

}  // namespace zev
