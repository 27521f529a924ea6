#ifndef CAP_FIXTURES_H_
#define CAP_FIXTURES_H_

// Zeroed capability records and small builders for the capability tests.

#include <cstdint>
#include <cstring>
#include <memory>
#include <random>

#include "media_cap.h"

namespace captest {

// A zeroed record of any capability type.
template <typename T>
T Zeroed()
{
    T t;
    std::memset(&t, 0, sizeof(t));
    return t;
}

// Capability sets are 38 KB: keep them on the heap, zeroed.
inline std::unique_ptr<tagMEDIA_CAP_SET> NewCapSet()
{
    std::unique_ptr<tagMEDIA_CAP_SET> set(new tagMEDIA_CAP_SET);
    std::memset(set.get(), 0, sizeof(*set));
    return set;
}

inline tagMEDIA_H264_CAP_DETAIL H264(uint8_t profile, uint16_t level, uint16_t entry = 0)
{
    auto d = Zeroed<tagMEDIA_H264_CAP_DETAIL>();
    d.bValid = 1;
    d.ucProfile = profile;
    d.usLevel = level;
    d.usEntryNumber = entry;
    return d;
}

inline void SetCustom(tagMEDIA_H264_CAP_DETAIL &d, uint32_t mbps, uint32_t fs)
{
    d.bCustomMaxMBPS = 1;
    d.uiCustomMaxMBPS = mbps;
    d.bCustomMaxFS = 1;
    d.uiCustomMaxFS = fs;
}

inline tagMEDIA_H265_CAP_DETAIL H265(uint8_t profile, uint16_t level, uint32_t lumaPs = 0,
                                     uint16_t fps = 0, uint16_t entry = 0)
{
    auto d = Zeroed<tagMEDIA_H265_CAP_DETAIL>();
    d.bValid = 1;
    d.ucProfile = profile;
    d.usLevel = level;
    d.uiMaxLumaPs = lumaPs;
    d.usMaxFps = fps;
    d.usEntryNumber = entry;
    return d;
}

inline tagMEDIA_H264_EC_CAP EC(uint8_t pktMode, uint16_t level, uint8_t count0, uint8_t count1)
{
    auto e = Zeroed<tagMEDIA_H264_EC_CAP>();
    e.bValid = 1;
    e.ucPktMode = pktMode;
    e.usLevel = level;
    e.ucCount0 = count0;
    e.ucCount1 = count1;
    return e;
}

// Fills a record with random bytes.
template <typename T>
void Randomise(T &t, std::mt19937 &rng)
{
    auto *p = reinterpret_cast<uint8_t *>(&t);
    for (size_t i = 0; i < sizeof(T); ++i) {
        p[i] = static_cast<uint8_t>(rng());
    }
}

// The H.264 level codes that carry limits, in the level order.
constexpr uint16_t kH264LimitLevels[] = {10, 11, 12, 13, 20, 21, 211, 212, 22, 30, 301, 31, 32, 40};

}  // namespace captest

#endif
