// The feeder of every capture source but the camera: a thread that hands the engine capture one
// picture per interval (a black default picture, a BMP file, or the show-bitmap store's image),
// or, with nothing to show, sends the empty RTP packet on the video sockets so that the path
// stays open.

#include <algorithm>
#include <cstring>

#include "mmv_capture.h"
#include "mmv_service.h"
#include "rtc_media_socket.h"

namespace {

constexpr uint32_t kDefaultIntervalMs = 33;
constexpr uint32_t kPictureIntervalMs = 500;
constexpr uint32_t kMsPerSecond = 1000;
// A stop is seen within this time even while a long interval is waited out.
constexpr uint32_t kSleepSliceMs = 10;

constexpr uint32_t kSideAlign = 16;
constexpr uint8_t kChromaNeutral = 0x80;

// RTP version 2, payload type 120, sequence number, time stamp and SSRC 0.
constexpr uint8_t kEmptyPacket[12] = {0x80, 0x78, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

bool FromStore(uint32_t enCaptureType)
{
    return enCaptureType == MMV_CAPTURE_DATA || enCaptureType == MMV_CAPTURE_ZENTA_AUX;
}

uint32_t RoundUp(uint32_t v, uint32_t step)
{
    return v % step == 0 ? v : (v / step + 1) * step;
}

// What the feeder hands over; pucOwned is the buffer the thread allocated.
struct Feed {
    ZEV_V_FRAME stFrame;
    uint8_t *pucOwned;
};

// The black picture at the capture's size: Y 0, both chroma planes 0x80.
bool PrepareDefault(const tagMMVINSTANCE *pstMmv, Feed *pstFeed)
{
    uint32_t width =
        std::clamp(RoundUp(pstMmv->stCaptureCaps.uiWidth, kSideAlign), kMmvMinSide, kMmvMaxWidth);
    uint32_t height =
        std::clamp(RoundUp(pstMmv->stCaptureCaps.uiHeight, kSideAlign), kMmvMinSide, kMmvMaxHeight);
    uint32_t luma = width * height;
    uint32_t length = luma * 3 / 2;
    auto *buf = static_cast<uint8_t *>(OSAK_MemMallocS(length, 0, __LINE__, __FILE__));
    if (buf == nullptr) {
        MMV_LOG_ERR("err>malloc buffer err");
        return false;
    }
    MMV_LOG_INFO("MMVActiveCapture param:%dx%d", width, height);
    memset(buf + luma, kChromaNeutral, length - luma);
    pstFeed->stFrame = {ZEV_V_FORMAT_I420, width, height, buf, length};
    pstFeed->pucOwned = buf;
    return true;
}

// The BMP picture, or the default picture when the file cannot be read; false ends the feeder.
bool PreparePicture(const tagMMVINSTANCE *pstMmv, Feed *pstFeed)
{
    tagVIDEOBMPINFO info;
    memset(&info, 0, sizeof(info));
    if (VideoBmpReader(pstMmv->acCaptureFile, nullptr, 0, &info) != 0) {
        MMV_LOG_ERR("err>VideoBmpReader err, use default frame");
        return PrepareDefault(pstMmv, pstFeed);
    }
    if (info.uiWidth % kSideAlign != 0 || info.uiHeight % kSideAlign != 0 ||
        info.uiWidth < kMmvMinSide || info.uiWidth > kMmvMaxWidth || info.uiHeight < kMmvMinSide ||
        info.uiHeight > kMmvMaxHeight) {
        MMV_LOG_ERR("err>bmp width or height error:%dx%d", info.uiWidth, info.uiHeight);
        return false;
    }
    uint32_t length = info.uiWidth * info.uiHeight * 3;
    auto *buf = static_cast<uint8_t *>(OSAK_MemMallocD(length, __LINE__, __FILE__));
    if (buf == nullptr) {
        MMV_LOG_ERR("err>malloc bmp buffer err");
        return false;
    }
    MMV_LOG_INFO("bmp type:%d,%dx%d", info.uiBitCount, info.uiWidth, info.uiHeight);
    if (VideoBmpReader(pstMmv->acCaptureFile, buf, length, &info) != 0) {
        MMV_LOG_ERR("err>VideoBmpReader err");
        OSAK_MemFreeD(buf, __LINE__, __FILE__);
        return false;
    }
    pstFeed->stFrame = {ZEV_V_FORMAT_RGB24, info.uiWidth, info.uiHeight, buf, length};
    pstFeed->pucOwned = buf;
    return true;
}

bool Prepare(const tagMMVINSTANCE *pstMmv, Feed *pstFeed)
{
    memset(pstFeed, 0, sizeof(*pstFeed));
    switch (MmvCaptureType(pstMmv)) {
    case MMV_CAPTURE_EMPTY: {
        // Never handed to the engine: the empty type sends empty packets.
        uint32_t w = pstMmv->stCaptureCaps.uiWidth;
        uint32_t h = pstMmv->stCaptureCaps.uiHeight;
        pstFeed->stFrame = {ZEV_V_FORMAT_RGB24, w, h, nullptr, w * h * 3};
        return true;
    }
    case MMV_CAPTURE_DATA:
    case MMV_CAPTURE_ZENTA_AUX:
        // Taken from the store on every pass.
        return true;
    case MMV_CAPTURE_PICTURE:
        return PreparePicture(pstMmv, pstFeed);
    default:
        return PrepareDefault(pstMmv, pstFeed);
    }
}

void SendEmptyPackets()
{
    RtcMediaSendTo(RTC_MEDIA_VIDEO_RTP, kEmptyPacket, sizeof(kEmptyPacket));
    RtcMediaSendTo(RTC_MEDIA_VIDEO_RTCP, kEmptyPacket, sizeof(kEmptyPacket));
}

// One pass: the picture to the engine, or the empty packets when there is none.
void FeedOnce(const tagMMVINSTANCE *pstMmv, const ZEV_V_FRAME &stFrame)
{
    if (stFrame.pucData == nullptr) {
        if (MmvCaptureType(pstMmv) != MMV_CAPTURE_ZENTA_AUX) {
            SendEmptyPackets();
        }
        return;
    }
    if (pstMmv->hCapture != nullptr) {
        int32_t ret = ZEV_V_Capture_InputData(pstMmv->hCapture, &stFrame);
        if (ret != ZEV_V_OK) {
            MMV_ZEV_ERR("err>>ZEV_V_Capture_InputData,ret(%d)", ret);
        }
    }
}

// Waits the interval out, or less when the feeder is told to stop.
void Pause(tagMMVINSTANCE *pstMmv, uint32_t uiIntervalMs)
{
    uint32_t waited = 0;
    while (waited < uiIntervalMs && MmvFlagGet(&pstMmv->bCaptureThreadExit) == 0) {
        uint32_t slice =
            uiIntervalMs - waited < kSleepSliceMs ? uiIntervalMs - waited : kSleepSliceMs;
        OSAK_SleepMs(slice);
        waited += slice;
    }
}

// The encoder's frame rate: a stream open copies it under the list lock, also after its preview
// started this feeder.
uint32_t EncoderRate(tagMMVINSTANCE *pstMmv)
{
    MmvListed listed(pstMmv);
    return pstMmv->uiEncFrameRate;
}

}  // namespace

void VideoGetCaptureInterval(uint32_t enCaptureType, const uint32_t *puiFrameRate,
                             uint32_t *puiInterval)
{
    switch (enCaptureType) {
    case MMV_CAPTURE_DEFAULT:
    case MMV_CAPTURE_EMPTY:
    case MMV_CAPTURE_DATA:
    case MMV_CAPTURE_ZENTA_AUX: {
        uint32_t rate = *puiFrameRate;
        uint32_t interval = rate == 0 ? kDefaultIntervalMs : kMsPerSecond / rate;
        // Above 1000 fps the division gives 0: the feeder would never wait.
        *puiInterval = interval == 0 ? 1 : interval;
        break;
    }
    case MMV_CAPTURE_PICTURE:
        *puiInterval = kPictureIntervalMs;
        break;
    default:
        *puiInterval = kDefaultIntervalMs;
        break;
    }
}

void *MMVActiveCapture(void *pvMmv)
{
    OSAK_PthreadSetName("MMVActiveCapture");
    auto *pstMmv = static_cast<tagMMVINSTANCE *>(pvMmv);
    if (pstMmv == nullptr) {
        MMV_LOG_ERR("err>input is null");
        return nullptr;
    }
    const uint32_t type = MmvCaptureType(pstMmv);
    MMV_LOG_INFO("%s", MmvCaptureTypeLine(type));
    if (type == MMV_CAPTURE_CAMERA) {
        MMV_LOG_ERR("err>wrong capture type:%d", type);
        return nullptr;
    }
    uint32_t rate = EncoderRate(pstMmv);
    uint32_t interval = 0;
    VideoGetCaptureInterval(type, &rate, &interval);
    MMV_LOG_INFO("preparing capture data");
    Feed feed;
    if (!Prepare(pstMmv, &feed)) {
        return nullptr;
    }
    MMV_LOG_INFO("enter capture loop");
    MMV_LOG_INFO("%s", MmvCaptureTypeLine(type));
    while (MmvFlagGet(&pstMmv->bCaptureThreadExit) == 0) {
        if (FromStore(type)) {
            // The host may replace the image at any time; the store's lock keeps it while the
            // engine reads it.
            MdStoreView store;
            feed.stFrame = {ZEV_V_FORMAT_RGB24, store.Width(), store.Height(), store.Data(),
                            store.Size()};
            if (feed.stFrame.uiLength == 0) {
                feed.stFrame.pucData = nullptr;
            }
            rate = EncoderRate(pstMmv);
            VideoGetCaptureInterval(type, &rate, &interval);
            FeedOnce(pstMmv, feed.stFrame);
        } else {
            FeedOnce(pstMmv, feed.stFrame);
        }
        Pause(pstMmv, interval);
    }
    MMV_LOG_INFO("leave capture loop");
    pstMmv->stCaptureCaps.uiWidth = feed.stFrame.uiWidth;
    pstMmv->stCaptureCaps.uiHeight = feed.stFrame.uiHeight;
    OSAK_MemFreeD(feed.pucOwned, __LINE__, __FILE__);
    MMV_LOG_INFO("MMVActiveCapture leave");
    return nullptr;
}
