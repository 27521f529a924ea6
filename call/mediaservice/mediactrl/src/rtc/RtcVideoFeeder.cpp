// The feeder thread of a picture capture ("RTCVActiveCapture"): hands the picture of the BMP
// file (or, when the file cannot be read, an all-zero frame record, for which the engine shows
// its default picture) to the engine capture every 500 ms until StopCapture ends it.

#include <string.h>

#include <chrono>

#include "RtcMediaLog.h"
#include "nuv_os_adapter.h"
#include "nuv_video_capture.h"
#include "rtc_media.h"

namespace {

constexpr uint32_t kFedFormat = ZEV_V_FORMAT_RGB24;  // 201
// Fed sides are multiples of this within the capture limits.
constexpr uint32_t kSideAlign = 16;

bool FedSideFits(uint32_t uiSide, uint32_t uiMax)
{
    return uiSide % kSideAlign == 0 && uiSide >= nuvvideo::kMinSide && uiSide <= uiMax;
}

}  // namespace

void *CRTCVideoCapture::RTCVActiveCapture(void *pArg)
{
    RTCMEDIA_LOG(E_LOG_INFO, "RTCVActiveCapture enter");
    (void)OSAK_PthreadSetName("RTCVActiveCapture");
    auto *pCapture = static_cast<CRTCVideoCapture *>(pArg);
    if (pCapture == nullptr) {
        RTCMEDIA_LOG(E_LOG_ERROR, "err>input is null");
        return nullptr;
    }
    pCapture->FeedPicture();
    pCapture->MarkFeederEnded();
    return nullptr;
}

bool CRTCVideoCapture::WaitInterval(unsigned uiIntervalMs)
{
    std::unique_lock<std::mutex> lock(m_FeederMutex);
    return !m_StopCv.wait_for(lock, std::chrono::milliseconds(uiIntervalMs),
                              [this] { return m_bStopThread.load() != 0; });
}

void CRTCVideoCapture::FeedPicture()
{
    const tagMEDIA_VIDEO_CAPTURE_TYPE type = m_enCaptureType;
    PrintCaptureType(type);
    if (type == MEDIA_VIDEO_CAPTURE_CAMERA) {
        RTCMEDIA_LOG(E_LOG_ERROR, "err>wrong capture type:%d", type);
        return;
    }
    unsigned interval = 0;
    GetActiveCaptureTimeInterval(&interval);
    RTCMEDIA_LOG(E_LOG_INFO, "preparing capture data");
    ZEV_V_FRAME frame;
    memset(&frame, 0, sizeof(frame));
    uint8_t *pucPixels = nullptr;
    if (type == MEDIA_VIDEO_CAPTURE_PICTURE) {
        char path[sizeof(m_acPicturePath)];
        {
            std::lock_guard<std::mutex> lock(m_FeederMutex);
            memcpy(path, m_acPicturePath, sizeof(path));
        }
        tagCAPTURE_BMP_INFO info;
        memset(&info, 0, sizeof(info));
        if (VideoBmpReader(path, nullptr, 0, &info) != 0) {
            RTCMEDIA_LOG(E_LOG_ERROR, "err>VideoBmpReader err, use default frame");
        } else {
            if (!FedSideFits(info.uiWidth, nuvvideo::kMaxWidth) ||
                !FedSideFits(info.uiHeight, nuvvideo::kMaxHeight)) {
                RTCMEDIA_LOG(E_LOG_ERROR, "err>bmp width or height error:%dx%d", info.uiWidth,
                             info.uiHeight);
                return;
            }
            frame.uiFormat = kFedFormat;
            frame.uiWidth = info.uiWidth;
            frame.uiHeight = info.uiHeight;
            frame.uiLength = info.uiWidth * info.uiHeight * 3;
            RTCMEDIA_LOG(E_LOG_INFO, "bmp type:%d,%dx%d", frame.uiFormat, frame.uiWidth,
                         frame.uiHeight);
            pucPixels =
                static_cast<uint8_t *>(OSAK_MemMallocS(frame.uiLength, 0, __LINE__, __FILE__));
            if (pucPixels == nullptr) {
                RTCMEDIA_LOG(E_LOG_ERROR, "err>malloc bmp buffer err");
                return;
            }
            if (VideoBmpReader(path, pucPixels, frame.uiLength, &info) != 0) {
                RTCMEDIA_LOG(E_LOG_ERROR, "err>VideoBmpReader err");
                OSAK_MemFreeD(pucPixels, __LINE__, __FILE__);
                return;
            }
            frame.pucData = pucPixels;
        }
    }
    RTCMEDIA_LOG(E_LOG_INFO, "enter capture loop");
    PrintCaptureType(type);
    while (m_bStopThread.load() == 0) {
        ZEV_V_HANDLE handle = m_hCapture;
        if (handle != nullptr) {
            int32_t ret = ZEV_V_Capture_InputData(handle, &frame);
            if (ret != ZEV_V_OK) {
                RTCMEDIA_LOG(E_LOG_ERROR, "err>>ZEV_V_Capture_InputData,ret(%d)", ret);
            }
        }
        if (!WaitInterval(interval)) {
            break;
        }
    }
    RTCMEDIA_LOG(E_LOG_INFO, "leave capture loop");
    if (pucPixels != nullptr) {
        OSAK_MemFreeD(pucPixels, __LINE__, __FILE__);
        RTCMEDIA_LOG(E_LOG_INFO, "[MEMORY]memory OSAK_MemFree-ed");
    }
    RTCMEDIA_LOG(E_LOG_INFO, "RTCVActiveCapture leave");
}
