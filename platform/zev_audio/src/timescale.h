// Time scaling of decoded speech at its pitch, with which playout (playout.cpp) shortens or
// lengthens the delay it keeps while the far end talks: one pitch period taken out or put in, its
// seam cross-faded (overlap-add). The similarity search and the cross-fade are the WSOLA stage's
// of the Opus path (codecs/opus/src/wsola.h).
#ifndef ZEV_AUDIO_TIMESCALE_H
#define ZEV_AUDIO_TIMESCALE_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zev {

// The audio a scaling looks at: a pitch period of up to 15 ms and the 10 ms template that finds
// it, and room for the period twice.
constexpr uint32_t kScaleWindowMs = 30;

// Shortens pcm[from, end) by one pitch period where the signal there repeats at one (any signal
// when `quiet`: a seam in a pause or in noise is not heard): the period's seam cross-faded, what
// follows moved up. Returns the samples taken out, 0 when no period fits or the stretch holds
// less than kScaleWindowMs.
size_t CompressAtPitch(std::vector<int16_t> *pcm, size_t from, int32_t rate, bool quiet);
// Lengthens pcm[from, end) by one pitch period on the same terms: the last period repeated, the
// seam before it cross-faded, so that the stretch ends on its own last sample. The samples before
// `fixed` (audio already played, or already scaled) are only looked at: the seam's fade, at most
// a period, must lie after them, so that the audio decoded ahead need hold little more than a
// period. Returns the samples put in.
size_t ExpandAtPitch(std::vector<int16_t> *pcm, size_t from, int32_t rate, bool quiet,
                     size_t fixed = 0);

}  // namespace zev

#endif
