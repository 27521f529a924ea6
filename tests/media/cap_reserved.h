#ifndef CAP_RESERVED_H_
#define CAP_RESERVED_H_

// Finds a non-zero reserved byte anywhere in a capability set. Shared by the tests and the
// fuzz target; plain C++ over the public records only.

#include <cstddef>
#include <cstdint>

#include "media_cap_set.h"

namespace captest {

// The name of the first reserved field of the set that holds a non-zero byte, or null.
inline const char *NonZeroReserved(const tagMEDIA_CAP_SET &s)
{
    struct Check {
        const char *name;
        const void *p;
        size_t n;
    };
    auto nonZero = [](const void *p, size_t n) {
        const auto *b = static_cast<const uint8_t *>(p);
        for (size_t i = 0; i < n; ++i) {
            if (b[i] != 0) {
                return true;
            }
        }
        return false;
    };
#define CAP_RESERVED(field)             \
    {                                   \
#field, &(field), sizeof(field) \
    }
    const tagMEDIA_AUDIO_CAP_SET &a = s.stAudio;
    const Check audio[] = {
        CAP_RESERVED(a.ucReserved1),
        CAP_RESERVED(a.aucReserved2),
        CAP_RESERVED(a.ucReserved3),
        CAP_RESERVED(a.aucReserved4),
        CAP_RESERVED(a.aucReserved5),
        CAP_RESERVED(a.aucReserved6),
        CAP_RESERVED(a.aucReserved7),
        CAP_RESERVED(a.stExtAudio1.aucReserved),
        CAP_RESERVED(a.stExtAudio2.aucReserved),
        CAP_RESERVED(s.stData.aucReserved1),
        CAP_RESERVED(s.stData.aucReserved2),
        CAP_RESERVED(s.stData.aucReserved3),
        CAP_RESERVED(s.stUserInput.aucReserved1),
        CAP_RESERVED(s.stUserInput.aucReserved2),
        CAP_RESERVED(s.aucReserved1),
        CAP_RESERVED(s.aucReserved2),
    };
    for (const Check &c : audio) {
        if (nonZero(c.p, c.n)) {
            return c.name;
        }
    }
    for (const tagMEDIA_AACLD_CAP &e : a.astAACLD) {
        if (nonZero(e.aucReserved, sizeof(e.aucReserved))) {
            return "astAACLD[].aucReserved";
        }
    }
    const tagMEDIA_VIDEO_CAP_SET *videos[] = {&s.stVideo, &s.stSecondVideo};
    for (const tagMEDIA_VIDEO_CAP_SET *pv : videos) {
        const tagMEDIA_VIDEO_CAP_SET &v = *pv;
        const Check video[] = {
            CAP_RESERVED(v.aucReserved1),
            CAP_RESERVED(v.aucReserved2),
            CAP_RESERVED(v.aucReserved3),
            CAP_RESERVED(v.aucReserved4),
            CAP_RESERVED(v.stMpeg4.aucReserved),
            CAP_RESERVED(v.stMpeg.aucReserved),
            CAP_RESERVED(v.stVideoOption.aucReserved),
        };
        for (const Check &c : video) {
            if (nonZero(c.p, c.n)) {
                return c.name;
            }
        }
        for (const tagMEDIA_H263_CAP &f : v.astH263) {
            if (f.ucReserved != 0) {
                return "astH263[].ucReserved";
            }
        }
        for (const tagMEDIA_H264_CAP_DETAIL &d : v.astH264) {
            if (nonZero(d.aucReserved, sizeof(d.aucReserved))) {
                return "astH264[].aucReserved";
            }
        }
    }
#undef CAP_RESERVED
    return nullptr;
}

}  // namespace captest

#endif
