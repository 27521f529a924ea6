// Time scaling at the pitch: the period is the lag at which a 10 ms template of the signal fits
// it best (normalised correlation on every sample at every lag of the range, in 64-bit sums:
// QZ_BRV_OPUS_FindsBestMatchAtEveryLag); one period goes out or in, the seam a cross-fade of at
// most 545 samples (QZ_BRV_OPUS_CrossFade) between two stretches a period apart, which a voiced
// signal makes alike.
//
//   compress:  x[0 .. P-F) | fade x[P-F .. P) into x[2P-F .. 2P) | x[2P .. n)      (n - P)
//   expand:    x[0 .. n-F) | fade x[n-F .. n) into x[n-P-F .. n-P) | x[n-P .. n)  (n + P)
#include "timescale.h"

#include <algorithm>
#include <cstring>

#include "wsola.h"

namespace zev {
namespace {

// How alike (Q14) two periods of speech must be for the seam to go unheard.
constexpr int32_t kAlike = 13107;     // 0.8
constexpr size_t kLongestFade = 545;  // what QZ_BRV_OPUS_CrossFade covers
// 15 ms at 48000 Hz.
constexpr size_t kLongestPeriod = 720;

// A period long enough for the cross-fade (60 samples at least; a shorter one is found as its
// multiple) from 2.5 ms, up to 15 ms; a 10 ms template (both within the search's limits).
struct Periods {
    size_t least, most, tpl;
};

Periods PeriodsAt(int32_t rate)
{
    const auto least = static_cast<size_t>(std::max(60, rate / 400));
    const size_t most = std::min(static_cast<size_t>(rate) * 15 / 1000,
                                 least + static_cast<size_t>(QZ_BRV_OPUS_WSOLA_LAGS));
    const size_t tpl = std::min(static_cast<size_t>(rate / 100),
                                static_cast<size_t>(QZ_BRV_OPUS_WSOLA_STRETCH_TPL));
    return {least, std::clamp(most, least, kLongestPeriod), tpl};
}

// The pitch period of pcm[from, end): where a template at its start repeats later, or one at its
// end repeats earlier (`fromEnd`); 0 when the stretch holds less than a scaling looks at or, but
// in a quiet stretch, when the two periods are not alike.
size_t PeriodOf(const std::vector<int16_t> &pcm, size_t from, int32_t rate, bool quiet,
                bool fromEnd)
{
    if (rate <= 0 || from > pcm.size()) {
        return 0;
    }
    const Periods s = PeriodsAt(rate);
    const size_t window = static_cast<size_t>(rate) * kScaleWindowMs / 1000;
    if (pcm.size() - from < std::max(window, s.most + s.tpl)) {
        return 0;
    }
    const int16_t *x = pcm.data() + from;
    const size_t n = pcm.size() - from;
    int32_t alike = 0;
    const auto lag = static_cast<size_t>(QZ_BRV_OPUS_FindsBestMatchAtEveryLag(
        fromEnd ? x + n - s.tpl : x, fromEnd ? x + n - s.tpl - s.most : x + s.least,
        static_cast<int>(s.tpl), static_cast<int>(s.most - s.least), &alike));
    if (!quiet && alike < kAlike) {
        return 0;
    }
    return fromEnd ? s.most - lag : s.least + lag;
}

}  // namespace

size_t CompressAtPitch(std::vector<int16_t> *pcm, size_t from, int32_t rate, bool quiet)
{
    const size_t p = PeriodOf(*pcm, from, rate, quiet, false);
    if (p == 0 || 2 * p > pcm->size() - from) {
        return 0;
    }
    int16_t *x = pcm->data() + from;
    const size_t f = std::min(p, kLongestFade);
    int16_t fade[kLongestFade];
    QZ_BRV_OPUS_CrossFade(x + 2 * p - f, x + p - f, fade, static_cast<int>(f));
    std::memcpy(x + p - f, fade, f * sizeof(int16_t));
    const auto at = pcm->begin() + static_cast<std::ptrdiff_t>(from + p);
    pcm->erase(at, at + static_cast<std::ptrdiff_t>(p));
    return p;
}

size_t ExpandAtPitch(std::vector<int16_t> *pcm, size_t from, int32_t rate, bool quiet, size_t fixed)
{
    const size_t p = PeriodOf(*pcm, from, rate, quiet, true);
    const size_t f = std::min(p, kLongestFade);
    if (p == 0 || fixed > pcm->size() || p + f > pcm->size() - from ||
        f > pcm->size() - std::max(from, fixed)) {
        return 0;
    }
    const size_t n = pcm->size() - from;
    int16_t *x = pcm->data() + from;
    int16_t fade[kLongestFade];
    QZ_BRV_OPUS_CrossFade(x + n - p - f, x + n - f, fade, static_cast<int>(f));
    int16_t period[kLongestPeriod];
    std::memcpy(period, x + n - p, p * sizeof(int16_t));
    std::memcpy(x + n - f, fade, f * sizeof(int16_t));
    pcm->insert(pcm->end(), period, period + p);
    return p;
}

}  // namespace zev
