// The RTC video capture's life: settings, open, start, stop and close of the engine capture,
// and the calls exported for the host (encoder connection, output callback, type line).

#include <string.h>

#include "RtcMediaLog.h"
#include "RtcVideo.h"
#include "nuv_os_adapter.h"
#include "rtc_media.h"
#include "rtc_media_global.h"

namespace {

constexpr uint32_t kCaptureKind = ZEV_V_CAMERA1_SURFACETEXTURE;  // 102
constexpr uint32_t kCapabilityType = 100;
constexpr unsigned kPictureIntervalMs = 500;
constexpr unsigned kOtherIntervalMs = 33;

// The one engine call of both output-callback operations: the capture's output hook with no
// function (so no frame hook is installed) and the object as user value.
int32_t SetOutputHook(ZEV_V_HANDLE hCapture, const CRTCVideoCapture *pCapture)
{
    int32_t ret =
        ZEV_V_DFX_SetHookCallback(hCapture, nullptr, reinterpret_cast<uintptr_t>(pCapture),
                                  ZEV_V_HOOK_CAPTURE_OUTPUT, nullptr);
    if (ret == ZEV_V_OK) {
        RTCMEDIA_LOG(E_LOG_INFO, "%p OK", hCapture);
    }
    return ret;
}

}  // namespace

CRTCVideoCapture::CRTCVideoCapture()
    : m_hCapture(nullptr),
      m_enCaptureType(MEDIA_VIDEO_CAPTURE_CAMERA),
      m_bCaptureStarted(0),
      m_uiCaptureId(0),
      m_uiDeviceId(0),
      m_uiWidth(0),
      m_uiHeight(0),
      m_uiFrameRate(30),
      m_acPicturePath{},
      m_uiRotation(0),
      m_stCapability{},
      m_hCaptureThread(0),
      m_bStopThread(0),
      m_bFeederEnded(false)
{
}

CRTCVideoCapture::~CRTCVideoCapture()
{
    if (EndFeeder(RtcMediaDeleteWaitMs())) {
        return;
    }
    // Stuck in an outside call (the engine, the picture file, the host's log): it still uses
    // the object, which is not freed under it.
    RTCMEDIA_LOG(E_LOG_ERROR, "err>capture(%p) waits for its feeder before it goes",
                 static_cast<void *>(this));
    (void)OSAK_PthreadJoin(m_hCaptureThread, nullptr);
    m_hCaptureThread = 0;
}

bool CRTCVideoCapture::EndFeeder(uint32_t uiWaitMs)
{
    if (m_hCaptureThread == 0) {
        return true;
    }
    {
        // Under the feeder's lock, so that its wait cannot miss the flag.
        std::lock_guard<std::mutex> lock(m_FeederMutex);
        m_bStopThread = 1;
    }
    m_StopCv.notify_all();
    return RtcEndThread(&m_hCaptureThread, m_FeederMutex, m_StopCv, m_bFeederEnded,
                        RtcDeadline(uiWaitMs), "RTCVActiveCapture");
}

void CRTCVideoCapture::MarkFeederEnded()
{
    // Told under the lock: once the joiner sees the flag, the feeder touches the object no more.
    std::lock_guard<std::mutex> lock(m_FeederMutex);
    m_bFeederEnded = true;
    m_StopCv.notify_all();
}

void CRTCVideoCapture::SetCaptureCapability(tagCAPTURE_CAPABILITY *pstCaptureCap)
{
    if (pstCaptureCap == nullptr) {
        RTCMEDIA_LOG(E_LOG_ERROR, "pstCaptureCap is null.");
        return;
    }
    m_uiWidth = pstCaptureCap->uiWidth;
    m_uiHeight = pstCaptureCap->uiHeight;
    m_uiFrameRate = pstCaptureCap->uiFrameRate;
}

int32_t CRTCVideoCapture::SetCaptureInfo(const tagMEDIA_VIDEO_CAPTURE_INFO *pstCaptureInfo)
{
    if (pstCaptureInfo == nullptr) {
        RTCMEDIA_LOG(E_LOG_ERROR, "err>>SetCaptureInfo failed, pstCaptureInfo is null");
        return -1;
    }
    const uint32_t oldRotation = m_uiRotation;
    m_uiCaptureId = pstCaptureInfo->uiCaptureId;
    m_uiDeviceId = pstCaptureInfo->uiDeviceId;
    m_uiRotation = pstCaptureInfo->ucRotation;
    {
        std::lock_guard<std::mutex> lock(m_FeederMutex);
        m_enCaptureType = pstCaptureInfo->enCaptureType;
        RtcCopyPath(m_acPicturePath, pstCaptureInfo->acPicturePath);
    }
    if (m_bCaptureStarted != 0 && m_enCaptureType == MEDIA_VIDEO_CAPTURE_CAMERA &&
        m_uiRotation != oldRotation) {
        int32_t ret = SetCaptureParam(&m_stCapability);
        if (ret != 0) {
            RTCMEDIA_LOG(E_LOG_ERROR, "err>>SetCaptureInfo failed, SetCaptureParam ret = %d", ret);
            return ret;
        }
    }
    return 0;
}

int32_t CRTCVideoCapture::GetCaptureInfo(tagMEDIA_VIDEO_CAPTURE_INFO *pstCaptureInfo)
{
    if (pstCaptureInfo == nullptr) {
        RTCMEDIA_LOG(E_LOG_ERROR, "err>>GetCaptureInfo failed, pstCaptureInfo is null");
        return -1;
    }
    pstCaptureInfo->uiParamMask = 0xFFFFFFFFu;
    pstCaptureInfo->uiCaptureId = m_uiCaptureId;
    pstCaptureInfo->uiDeviceId = m_uiDeviceId;
    pstCaptureInfo->ucRotation = static_cast<uint8_t>(m_uiRotation);
    pstCaptureInfo->enCaptureType = m_enCaptureType;
    RtcCopyPath(pstCaptureInfo->acPicturePath, m_acPicturePath);
    return 0;
}

int32_t CRTCVideoCapture::ShouldCaptureRestart(const tagMEDIA_VIDEO_CAPTURE_INFO *pstCaptureInfo)
{
    if (pstCaptureInfo == nullptr) {
        return 0;
    }
    const tagMEDIA_VIDEO_CAPTURE_TYPE type = m_enCaptureType;
    if (pstCaptureInfo->enCaptureType != type) {
        RTCMEDIA_LOG(E_LOG_INFO, "Need to restart capture, type change from (%d) to (%d)", type,
                     pstCaptureInfo->enCaptureType);
        return 1;
    }
    if (type == MEDIA_VIDEO_CAPTURE_CAMERA) {
        if (pstCaptureInfo->uiCaptureId == m_uiCaptureId &&
            pstCaptureInfo->uiDeviceId == m_uiDeviceId) {
            return 0;
        }
        RTCMEDIA_LOG(
            E_LOG_INFO, "Need to restart capture, camera index change from (%d)-(%d) to (%d)-(%d)",
            m_uiCaptureId, m_uiDeviceId, pstCaptureInfo->uiCaptureId, pstCaptureInfo->uiDeviceId);
        return 1;
    }
    if (type == MEDIA_VIDEO_CAPTURE_PICTURE) {
        const char *newPath = pstCaptureInfo->acPicturePath;
        if (strncmp(newPath, m_acPicturePath, sizeof(m_acPicturePath)) == 0) {
            return 0;
        }
        RTCMEDIA_LOG(E_LOG_INFO, "Need to restart capture, picture path change from (%s) to (%.*s)",
                     m_acPicturePath, static_cast<int>(sizeof(pstCaptureInfo->acPicturePath)),
                     newPath);
        return 1;
    }
    return 0;
}

int32_t CRTCVideoCapture::EnableCapture()
{
    if (m_bCaptureStarted != 0) {
        RTCMEDIA_LOG(E_LOG_INFO, "Capture has been started.");
        return 0;
    }
    (void)OpenCapture();
    int32_t ret = StartCapture();
    if (ret != 0) {
        RTCMEDIA_LOG(E_LOG_ERROR, "StartCapture failed.");
        return ret;
    }
    m_bCaptureStarted = 1;
    return 0;
}

int32_t CRTCVideoCapture::DisableCapture()
{
    if (m_hCapture.load() == nullptr || m_bCaptureStarted == 0) {
        RTCMEDIA_LOG(E_LOG_INFO,
                     "Capture is not enabled, don't need to disable.(m_hCapture<%p>, "
                     "m_bCaptureStarted<%d>)",
                     m_hCapture.load(), m_bCaptureStarted);
        return 0;
    }
    int32_t ret = StopCapture();
    if (ret != 0) {
        RTCMEDIA_LOG(E_LOG_ERROR, "StopCapture failed.");
        return ret;
    }
    (void)CloseCapture();
    m_bCaptureStarted = 0;
    return 0;
}

int32_t CRTCVideoCapture::OpenCapture()
{
    ZEV_V_CAMERA_INFO camera;
    memset(&camera, 0, sizeof(camera));
    const tagMEDIA_VIDEO_CAPTURE_TYPE type = m_enCaptureType;
    if (type == MEDIA_VIDEO_CAPTURE_CAMERA) {
        RTCMEDIA_LOG(E_LOG_INFO, "ZEV_V_Engine_EnumCamera:uiCaptureId(%d)", m_uiCaptureId);
        int32_t ret = ZEV_V_Engine_EnumCamera(m_uiCaptureId, &camera);
        if (ret != ZEV_V_OK) {
            RTCMEDIA_LOG(E_LOG_ERROR,
                         "err>>ZEV_V_Engine_EnumCamera:ret(%d) capture change:from %d to %d ", ret,
                         type, MEDIA_VIDEO_CAPTURE_PICTURE);
            m_enCaptureType = MEDIA_VIDEO_CAPTURE_PICTURE;
            return OpenPictureCapture();
        }
        camera.szCameraName[sizeof(camera.szCameraName) - 1] = '\0';
        camera.szCameraID[sizeof(camera.szCameraID) - 1] = '\0';
        RTCMEDIA_LOG(E_LOG_INFO, "stCaptureName:%s, ID:%s", camera.szCameraName, camera.szCameraID);
        (void)OpenCameraCapture(&camera);
    } else if (type == MEDIA_VIDEO_CAPTURE_PICTURE) {
        (void)OpenPictureCapture();
    }
    return 0;
}

int32_t CRTCVideoCapture::OpenCameraCapture(ZEV_V_CAMERA_INFO *pstCameraInfo)
{
    memset(&m_stCapability, 0, sizeof(m_stCapability));
    RTCMEDIA_LOG(E_LOG_INFO, "ZEV_V_Capture_Create with type:%u name:%s id:%s", kCaptureKind,
                 pstCameraInfo->szCameraName, pstCameraInfo->szCameraID);
    ZEV_V_HANDLE handle = nullptr;
    int32_t ret = ZEV_V_Capture_Create(&handle, pstCameraInfo, kCaptureKind);
    if (ret != ZEV_V_OK) {
        RTCMEDIA_LOG(E_LOG_ERROR, "err>>ZEV_V_Capture_Create:ret(%d), capture change:from %d to %d",
                     ret, m_enCaptureType.load(), MEDIA_VIDEO_CAPTURE_PICTURE);
        m_enCaptureType = MEDIA_VIDEO_CAPTURE_PICTURE;
        return ret;
    }
    m_hCapture = handle;
    RTCMEDIA_LOG(E_LOG_INFO,
                 "ZEV_V_Capture_Create ok! pstMmv->hCapture:%x, capture size:%dx%d, framerate:%u",
                 RtcHex(handle), m_uiWidth, m_uiHeight, m_uiFrameRate);
    if (GetCameraCapability(&m_stCapability) == 0) {
        RTCMEDIA_LOG(E_LOG_ERROR,
                     "err>OpenCapture, err to find video capability, ZEV_V_Capture_Delete "
                     "hCapture:%x",
                     RtcHex(handle));
        ret = ZEV_V_Capture_Delete(handle);
        if (ret != ZEV_V_OK) {
            RTCMEDIA_LOG(E_LOG_ERROR, "err>ZEV_V_Capture_Delete:ret(%d)", ret);
        } else {
            RTCMEDIA_LOG(E_LOG_INFO, "ZEV_V_Capture_Delete ok");
        }
        m_hCapture = nullptr;
        return -1;
    }
    RTCMEDIA_LOG(E_LOG_INFO, "OpenCameraCapture, find video capability");
    m_stCapability.uiType = kCapabilityType;
    if (m_uiFrameRate != 0 && m_uiFrameRate < m_stCapability.uiFrameRate) {
        RTCMEDIA_LOG(E_LOG_INFO, "mobile device:reduce framerate from %d to %d",
                     m_stCapability.uiFrameRate, m_uiFrameRate);
        m_stCapability.uiFrameRate = m_uiFrameRate;
    }
    ret = SetCaptureParam(&m_stCapability);
    if (ret != 0) {
        RTCMEDIA_LOG(E_LOG_ERROR, "err>CaptureSetParams:ret(%d)", ret);
    }
    return ret;
}

int32_t CRTCVideoCapture::OpenPictureCapture()
{
    RTCMEDIA_LOG(E_LOG_INFO, "ZEV_V_Capture_Create with ZEV_V_CAMERA1_SURFACETEXTURE:");
    ZEV_V_HANDLE handle = nullptr;
    int32_t ret = ZEV_V_Capture_Create(&handle, nullptr, kCaptureKind);
    if (ret != ZEV_V_OK) {
        RTCMEDIA_LOG(E_LOG_ERROR, "err>ZEV_V_Capture_Create:ret(%d)", ret);
        return 0;
    }
    m_hCapture = handle;
    RTCMEDIA_LOG(E_LOG_INFO, "ZEV_V_Capture_Create ok! pstMmv->hCapture:%x", RtcHex(handle));
    return 0;
}

int32_t CRTCVideoCapture::StartCapture()
{
    ZEV_V_HANDLE handle = m_hCapture;
    RTCMEDIA_LOG(E_LOG_INFO, "ZEV_V_Capture_Start hCapture:%x", RtcHex(handle));
    int32_t ret = ZEV_V_Capture_Start(handle);
    if (ret != ZEV_V_OK) {
        RTCMEDIA_LOG(E_LOG_ERROR, "err>ZEV_V_Capture_Start:ret(%d)", ret);
        return -1;
    }
    RTCMEDIA_LOG(E_LOG_INFO, "ZEV_V_Capture_Start ok");
    if (m_enCaptureType == MEDIA_VIDEO_CAPTURE_CAMERA || m_hCaptureThread != 0) {
        // A feeder that runs already (StartCapture called again) keeps running alone.
        return 0;
    }
    {
        std::lock_guard<std::mutex> lock(m_FeederMutex);
        m_bStopThread = 0;
        m_bFeederEnded = false;
    }
    pthread_t thread = 0;
    if (OSAK_PthreadCreate(&thread, nullptr, RTCVActiveCapture, this) == 0) {
        m_hCaptureThread = thread;
    }
    RTCMEDIA_LOG(E_LOG_INFO, "pstMmv->hCaptureThread:0x%x",
                 static_cast<unsigned>(m_hCaptureThread));
    return 0;
}

int32_t CRTCVideoCapture::StopCapture()
{
    ZEV_V_HANDLE handle = m_hCapture;
    if (handle == nullptr) {
        RTCMEDIA_LOG(E_LOG_INFO, "Capture handle is null, don't need to stop");
        return 0;
    }
    int32_t ret = ZEV_V_Capture_Stop(handle);
    if (ret != ZEV_V_OK) {
        RTCMEDIA_LOG(E_LOG_ERROR, "err>ZEV_V_Capture_Stop: handle(%p) ret(%d)", handle, ret);
    } else {
        RTCMEDIA_LOG(E_LOG_INFO, "ZEV_V_Capture_Stop ok");
    }
    // A feeder runs for a picture capture; it is ended even when the type has turned into a
    // camera's under it (the host's own SetCaptureInfo), since the capture may be closed next.
    if (!EndFeeder(RtcMediaDeleteWaitMs())) {
        return -1;
    }
    return m_enCaptureType == MEDIA_VIDEO_CAPTURE_CAMERA ? 0 : ret;
}

int32_t CRTCVideoCapture::CloseCapture()
{
    ZEV_V_HANDLE handle = m_hCapture;
    if (handle == nullptr) {
        RTCMEDIA_LOG(E_LOG_INFO, "Capture handle is null, don't need to close");
        return 0;
    }
    RTCMEDIA_LOG(E_LOG_INFO, "ZEV_V_Capture_Delete &m_hCapture:(%x), m_hCapture:(%x)",
                 RtcHex(&m_hCapture), RtcHex(handle));
    int32_t ret = ZEV_V_Capture_Delete(handle);
    if (ret != ZEV_V_OK) {
        RTCMEDIA_LOG(E_LOG_ERROR, "err>ZEV_V_Capture_Delete:ret(%d)", ret);
        return 0;
    }
    m_hCapture = nullptr;
    return 0;
}

int32_t CRTCVideoCapture::ConnectEncoder(ZEV_V_HANDLE hEncChannel)
{
    ZEV_V_HANDLE handle = m_hCapture;
    if (handle == nullptr || hEncChannel == nullptr) {
        RTCMEDIA_LOG(E_LOG_ERROR, "m_hCapture(%x)or hEncChannel(%x) is null.", RtcHex(handle),
                     RtcHex(hEncChannel));
        return -1;
    }
    int32_t ret = ZEV_V_Capture_Connect(handle, hEncChannel);
    if (ret != ZEV_V_OK) {
        RTCMEDIA_LOG(E_LOG_ERROR, "err>ZEV_V_Capture_Connect(capture<%x>,encoder<%x>):ret(%d)",
                     RtcHex(handle), RtcHex(hEncChannel), ret);
    }
    return ret;
}

int32_t CRTCVideoCapture::RegisterCaptureOutputCallback()
{
    int32_t ret = SetOutputHook(m_hCapture, this);
    if (ret != ZEV_V_OK) {
        RTCMEDIA_LOG(E_LOG_ERROR,
                     "err>>reg ZEV_V_DFX_SetHookCallback(ZEV_V_HOOK_CAPTURE_OUTPUT):ret(%d)", ret);
        return -1;
    }
    return 0;
}

int32_t CRTCVideoCapture::DeRegisterCaptureOutputCallback()
{
    int32_t ret = SetOutputHook(m_hCapture, this);
    if (ret != ZEV_V_OK) {
        RTCMEDIA_LOG(E_LOG_ERROR,
                     "err>>dereg ZEV_V_DFX_SetHookCallback(ZEV_V_HOOK_CAPTURE_OUTPUT):ret(%d)",
                     ret);
        return -1;
    }
    return 0;
}

void CRTCVideoCapture::PrintCaptureType(tagMEDIA_VIDEO_CAPTURE_TYPE enCaptureType)
{
    if (enCaptureType == MEDIA_VIDEO_CAPTURE_CAMERA) {
        RTCMEDIA_LOG(E_LOG_INFO, "capture type:camera");
    } else if (enCaptureType == MEDIA_VIDEO_CAPTURE_PICTURE) {
        RTCMEDIA_LOG(E_LOG_INFO, "capture type:picture");
    } else {
        RTCMEDIA_LOG(E_LOG_INFO, "capture type:unknown");
    }
}

void CRTCVideoCapture::GetActiveCaptureTimeInterval(unsigned *puiInterval)
{
    if (puiInterval == nullptr) {
        return;
    }
    *puiInterval =
        m_enCaptureType == MEDIA_VIDEO_CAPTURE_PICTURE ? kPictureIntervalMs : kOtherIntervalMs;
}
