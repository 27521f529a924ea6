// Capture rules shared by the video service and the RTC media layer (nuv_video_capture.h).

#include <algorithm>
#include <array>

#include "nuv_video_capture.h"

namespace nuvvideo {

namespace {

constexpr uint32_t kCrcPoly = 0xEDB88320u;  // IEEE 802.3, reflected

constexpr std::array<uint32_t, 256> MakeCrcTable()
{
    std::array<uint32_t, 256> t{};
    for (uint32_t n = 0; n < 256; n++) {
        uint32_t c = n;
        for (int k = 0; k < 8; k++) {
            c = (c & 1u) != 0 ? kCrcPoly ^ (c >> 1) : c >> 1;
        }
        t[n] = c;
    }
    return t;
}

constexpr std::array<uint32_t, 256> kCrcTable = MakeCrcTable();

constexpr uint32_t kRotationDegrees[] = {0, 90, 180, 270};

// The class table of CapabilityChooser, by class 1..8.
struct ClassRule {
    bool bCovers;
    bool bFast;
};
constexpr ClassRule kClassRules[CapabilityChooser::kClasses] = {
    {true, true},  {true, true},  {true, false},  {true, false},
    {false, true}, {false, true}, {false, false}, {false, false}};

}  // namespace

uint32_t CameraDeviceId(const char *pcId)
{
    if (pcId == nullptr) {
        return 0;
    }
    uint32_t reg = 0xFFFFFFFFu;
    for (const auto *p = reinterpret_cast<const unsigned char *>(pcId); *p != 0; p++) {
        reg = kCrcTable[(reg ^ *p) & 0xFFu] ^ (reg >> 8);
    }
    // An empty text leaves the preset, whose masked value is not 0: it gets 0 explicitly.
    return pcId[0] == '\0' ? 0 : reg & 0x7FFFFFFFu;
}

CapabilityChooser::CapabilityChooser(uint32_t uiWidth, uint32_t uiHeight, uint32_t uiFrameRate)
    : m_uiWidth(uiWidth), m_uiHeight(uiHeight), m_uiFrameRate(uiFrameRate)
{
}

uint32_t CapabilityChooser::Offer(uint32_t uiIndex, ZEV_V_CAMERA_CAPABILITY *pstCap)
{
    pstCap->uiFrameRate = std::min(pstCap->uiFrameRate, kMaxRate);
    const uint32_t w = pstCap->uiWidth;
    const uint32_t h = pstCap->uiHeight;
    const uint32_t f = pstCap->uiFrameRate;
    if (w == h) {
        return 0;
    }
    const bool covers = w >= m_uiWidth && h >= m_uiHeight;
    const bool fast = f >= m_uiFrameRate;
    const bool aspect = w * m_uiHeight == h * m_uiWidth;  // 32-bit products
    const uint32_t cls = 1 + (covers ? 0 : 4) + (fast ? 0 : 2) + (aspect ? 0 : 1);
    const ClassRule &rule = kClassRules[cls - 1];
    Best &best = m_astBest[cls - 1];
    const uint64_t area = static_cast<uint64_t>(w) * h;
    bool better = !best.bSet;
    if (!better && area != best.ullArea) {
        better = rule.bCovers ? area < best.ullArea : area > best.ullArea;
    } else if (!better) {
        better = rule.bFast ? f < best.stCap.uiFrameRate : f > best.stCap.uiFrameRate;
    }
    if (better) {
        best.bSet = true;
        best.uiIndex = uiIndex;
        best.ullArea = area;
        best.stCap = *pstCap;
    }
    return cls;
}

uint32_t CapabilityChooser::Chosen(uint32_t *puiIndex, ZEV_V_CAMERA_CAPABILITY *pstCap) const
{
    for (uint32_t cls = 1; cls <= kClasses; cls++) {
        const Best &best = m_astBest[cls - 1];
        if (best.bSet) {
            *puiIndex = best.uiIndex;
            *pstCap = best.stCap;
            return cls;
        }
    }
    return 0;
}

CaptureSize ClampCaptureSize(uint32_t uiWidth, uint32_t uiHeight, uint32_t uiFrameRate)
{
    return {std::clamp(uiWidth, kMinSide, kMaxWidth), std::clamp(uiHeight, kMinSide, kMaxHeight),
            std::min(uiFrameRate, kCaptureRateLimit)};
}

uint32_t RotationDegrees(uint32_t uiCode)
{
    return uiCode < sizeof(kRotationDegrees) / sizeof(kRotationDegrees[0])
               ? kRotationDegrees[uiCode]
               : uiCode;
}

}  // namespace nuvvideo
