// The picture reader of the RTC video capture: 24-bit BMP files, read by the reader shared with
// the video service (nuv_bmp_reader.h, over nuv_bmp_file.h, which draws the fields) into the
// layer's log. Only the headers and the pixel rows are read; the pixels start at bfOffBits and
// each stored row is padded to 4 bytes.

#include "RtcMediaLog.h"
#include "nuv_os_adapter.h"
#include "rtc_media.h"

#define NUV_BMP_LOG_ERR(format, ...) RTCMEDIA_LOG(E_LOG_ERROR, format, ##__VA_ARGS__)
#define NUV_BMP_LOG_INFO(format, ...) RTCMEDIA_LOG(E_LOG_INFO, format, ##__VA_ARGS__)
#include "nuv_bmp_reader.h"

int32_t CRTCVideoCapture::VideoBmpReader(const char *pcPath, uint8_t *pucDst, uint32_t uiDstLen,
                                         tagCAPTURE_BMP_INFO *pstBmpInfo)
{
    return nuvbmp::ReadFile(pcPath, pucDst, uiDstLen, pstBmpInfo);
}

void CRTCVideoCapture::ReverseRGB888(uint8_t *pucDst, uint32_t uiDstLen, const uint8_t *pucSrc,
                                     uint32_t uiWidth, uint32_t uiHeight)
{
    if (pucDst == nullptr || pucSrc == nullptr || uiWidth == 0 || uiHeight == 0) {
        return;
    }
    const size_t rowBytes = static_cast<size_t>(uiWidth) * 3;
    if (static_cast<uint64_t>(rowBytes) * uiHeight > uiDstLen) {
        return;
    }
    for (uint32_t i = 0; i < uiHeight; i++) {
        const size_t at = (uiHeight - 1 - i) * rowBytes;
        (void)nuv_memcpy_s(pucDst + at, uiDstLen - at, pucSrc + i * rowBytes, rowBytes);
    }
}
