#ifndef NUV_VIDEO_CAPTURE_H_
#define NUV_VIDEO_CAPTURE_H_

// Capture rules shared by the video service (libZEV_SVC_Video) and the RTC media layer
// (libZEV_Media), which each compile this code: the device id of a camera id text, the choice
// of a camera capability for a wanted size and rate, and the limits of the capture parameters
// handed to the engine. Nothing here logs or calls the engine; the callers do both, each with
// its own texts.

#include <stdint.h>

#include "zev_video.h"

namespace nuvvideo {

// The picture sizes a capture takes.
constexpr uint32_t kMinSide = 96;
constexpr uint32_t kMaxWidth = 1920;
constexpr uint32_t kMaxHeight = 1200;
// Camera capabilities looked at per camera.
constexpr uint32_t kMaxCapabilities = 60;
// The fastest rate handed to the engine's capture.
constexpr uint32_t kCaptureRateLimit = 20;

// The device id of a camera id text: the CRC-32 register of IEEE 802.3 (reflected polynomial
// 0xEDB88320, preset to all ones) after the text, without the final inversion, top bit
// cleared; that is the complement of zlib's crc32 of the text, masked to 31 bits. 0 for a null
// or empty text.
uint32_t CameraDeviceId(const char *pcId);

// Whether a capability lies within the sizes a capture takes.
inline bool CapabilitySizeFits(uint32_t uiWidth, uint32_t uiHeight)
{
    return uiWidth >= kMinSide && uiWidth <= kMaxWidth && uiHeight >= kMinSide &&
           uiHeight <= kMaxHeight;
}

// One pass over a camera's capabilities for a wanted width, height and rate. The caller reads
// each capability, skips the ones it refuses (failed read, too slow, out of size) and offers
// the others in index order; Chosen then names the best one.
//
// A capability's class says whether it covers the wanted size (W >= w0 and H >= h0), is fast
// enough (F >= f0) and has the wanted aspect (W x h0 == H x w0, 32-bit products):
//
//   class  covers  fast  aspect   better when    on equal area
//     1     yes    yes    yes     smaller area   lower rate
//     2     yes    yes    no      smaller area   lower rate
//     3     yes    no     yes     smaller area   higher rate
//     4     yes    no     no      smaller area   higher rate
//     5     no     yes    yes     larger area    lower rate
//     6     no     yes    no      larger area    lower rate
//     7     no     no     yes     larger area    higher rate
//     8     no     no     no      larger area    higher rate
//
// The first capability of a class is its best until one is strictly better; the chosen one is
// the best of the lowest class that has one.
class CapabilityChooser {
public:
    static constexpr uint32_t kClasses = 8;
    // A faster capability competes (and is kept) at this rate.
    static constexpr uint32_t kMaxRate = 60;

    CapabilityChooser(uint32_t uiWidth, uint32_t uiHeight, uint32_t uiFrameRate);

    // Cuts the rate of pstCap to kMaxRate, then classifies it. A square capability (W == H) is
    // never a candidate: 0. Otherwise its class, 1 to 8.
    uint32_t Offer(uint32_t uiIndex, ZEV_V_CAMERA_CAPABILITY *pstCap);
    // The class of the chosen capability (0 when none) with its index and its values as
    // offered.
    uint32_t Chosen(uint32_t *puiIndex, ZEV_V_CAMERA_CAPABILITY *pstCap) const;

private:
    struct Best {
        bool bSet = false;
        uint32_t uiIndex = 0;
        uint64_t ullArea = 0;
        ZEV_V_CAMERA_CAPABILITY stCap{};
    };
    uint32_t m_uiWidth;
    uint32_t m_uiHeight;
    uint32_t m_uiFrameRate;
    Best m_astBest[kClasses];
};

// The capture parameters for a capability: width into 96..1920, height into 96..1200, the
// rate held at 20.
struct CaptureSize {
    uint32_t uiWidth;
    uint32_t uiHeight;
    uint32_t uiFrameRate;
};
CaptureSize ClampCaptureSize(uint32_t uiWidth, uint32_t uiHeight, uint32_t uiFrameRate);

// Degrees of a rotation code: 0..3 give 0, 90, 180, 270; any other code is degrees already.
uint32_t RotationDegrees(uint32_t uiCode);

// A running capture is stopped and started again around new parameters that are larger than
// its current ones in height, width or rate.
inline bool CaptureMustGrow(const ZEV_V_CAPTURE_PARAMS &stNew, const ZEV_V_CAPTURE_PARAMS &stOld)
{
    return stNew.uiHeight > stOld.uiHeight || stNew.uiWidth > stOld.uiWidth ||
           stNew.uiFrameRate > stOld.uiFrameRate;
}

}  // namespace nuvvideo

#endif
