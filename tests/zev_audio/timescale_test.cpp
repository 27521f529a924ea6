// Time scaling at the pitch on loud steady sounds: tones at -6 dBFS peak (whose similarity sums
// passed 32 bits, so that the period taken was off the tone's own) and a chord, at 8000 and
// 16000 Hz, compressed and expanded by one period. Each is scaled, every seam within the
// signal's own largest sample step, and a tone keeps its phase across the seam within 10
// degrees. A 1 kHz tone, whose best lag lies at an end of the search range, is expanded too.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <complex>
#include <cstdint>
#include <vector>

#include "timescale.h"

namespace zevtest {
namespace {

using Pcm = std::vector<int16_t>;

constexpr double kPeak = 16422;  // -6 dBFS

struct Sound {
    const char *name;
    int32_t rate;
    std::vector<double> hz;  // one tone, or the notes of a chord
};

// The notes at equal amplitude, the sum at kPeak.
Pcm Make(const Sound &s, size_t n)
{
    std::vector<double> v(n);
    double most = 0;
    for (size_t i = 0; i < n; ++i) {
        for (size_t k = 0; k < s.hz.size(); ++k) {
            v[i] += std::sin(2 * M_PI * s.hz[k] * static_cast<double>(i) / s.rate + 0.7 * k);
        }
        most = std::max(most, std::fabs(v[i]));
    }
    Pcm pcm(n);
    for (size_t i = 0; i < n; ++i) {
        pcm[i] = static_cast<int16_t>(std::lround(v[i] * kPeak / most));
    }
    return pcm;
}

int LargestStep(const Pcm &pcm)
{
    int most = 0;
    for (size_t i = 1; i < pcm.size(); ++i) {
        most = std::max(most, std::abs(pcm[i] - pcm[i - 1]));
    }
    return most;
}

// The tone's phase over pcm[from, from + n), against a tone of `hz` starting at sample 0.
double PhaseAt(const Pcm &pcm, size_t from, size_t n, double hz, int32_t rate)
{
    std::complex<double> sum;
    for (size_t i = from; i < from + n; ++i) {
        sum += static_cast<double>(pcm[i]) *
               std::polar(1.0, -2 * M_PI * hz * static_cast<double>(i) / rate);
    }
    return std::arg(sum);
}

// The phase step (degrees, -180 to 180) between the first and the last 5 ms of what was scaled:
// a tone that plays on in phase across its seam keeps one phase throughout.
double PhaseBreak(const Pcm &pcm, double hz, int32_t rate)
{
    const auto n = static_cast<size_t>(rate / 200);
    const double d = PhaseAt(pcm, pcm.size() - n, n, hz, rate) - PhaseAt(pcm, 0, n, hz, rate);
    return std::remainder(d, 2 * M_PI) * 180 / M_PI;
}

TEST(TimeScale, LoudTonesAndAChordScaleBothWaysWithoutAClick)
{
    const Sound kSounds[] = {
        {"440 Hz at 8000 Hz", 8000, {440}},
        {"440 Hz at 16000 Hz", 16000, {440}},
        {"1 kHz at 8000 Hz", 8000, {1000}},
        {"1 kHz at 16000 Hz", 16000, {1000}},
        {"200 Hz at 16000 Hz", 16000, {200}},
        {"a major triad at 8000 Hz", 8000, {400, 500, 600}},
        {"a major triad at 16000 Hz", 16000, {400, 500, 600}},
        {"a chord at 16000 Hz", 16000, {200, 300, 400}},
    };
    for (const Sound &s : kSounds) {
        for (const bool expand : {false, true}) {
            SCOPED_TRACE(testing::Message() << s.name << (expand ? ", expanded" : ", compressed"));
            // 40 ms, more than a scaling looks at.
            const Pcm in = Make(s, static_cast<size_t>(s.rate) * 40 / 1000);
            Pcm out = in;
            const size_t p = expand ? zev::ExpandAtPitch(&out, 0, s.rate, false)
                                    : zev::CompressAtPitch(&out, 0, s.rate, false);
            const double steps =
                static_cast<double>(LargestStep(out)) / std::max(1, LargestStep(in));
            std::printf("%-26s %-10s period %3zu, largest step x%.3f, phase %+6.1f deg\n", s.name,
                        expand ? "expanded" : "compressed", p, steps,
                        s.hz.size() == 1 ? PhaseBreak(out, s.hz[0], s.rate) : 0.0);
            ASSERT_GT(p, 0u) << "not scaled";
            ASSERT_EQ(out.size(), expand ? in.size() + p : in.size() - p);
            // A period is whole samples, a tone's is not: the cross-fade of two stretches a
            // hundredth of a sample apart in phase may step a little past the signal's own.
            EXPECT_LE(LargestStep(out), LargestStep(in) * 1.01) << "a period of " << p;
            if (s.hz.size() == 1) {
                EXPECT_NEAR(PhaseBreak(out, s.hz[0], s.rate), 0, 10) << "a period of " << p;
            }
        }
    }
}

}  // namespace
}  // namespace zevtest
