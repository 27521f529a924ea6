#include "MediaRequestVideo.h"

#include <string.h>

#include "MediaRequest.h"
#include "MediaServiceLog.h"

namespace {

/* The capture rotation that the host set, in the device's m_uiParamMask. */
constexpr uint32_t kDeviceMaskRotation = 0x20;

/* What a request gives of the capture device. */
struct VideoDeviceRequest {
    const CMediaVideoDevice &rDevice;
    int32_t iCaptureIndex; /* -1: no camera given */
    uint32_t uiRotation;
    uint32_t uiUniDeviceID;
    const std::string &rPicFile;
    const std::string &rCameraName;
    const std::string &rCameraId;
};

/* The request's camera, not a picture. */
void TakeCamera(CMediaVideoDevice &rTarget, const VideoDeviceRequest &rReq)
{
    rTarget.m_uiCaptureId = rReq.rDevice.m_uiCaptureId;
    rTarget.m_uiUniDeviceID = rReq.uiUniDeviceID;
    rTarget.m_uiFlag = (rTarget.m_uiFlag & ~MMV_DEVICE_PICTURE) | MMV_DEVICE_CAMERA;
}

void MergeDeviceOnly(CMediaVideoDevice &rTarget, const VideoDeviceRequest &rReq)
{
    if (rReq.rDevice.m_uiFlag == MMV_DEVICE_DATA || rReq.iCaptureIndex < 0) {
        return;
    }
    TakeCamera(rTarget, rReq);
    MEDIASERVICE_LOG(E_LOG_INFO,
                     "bConfigDeviceOnly Set Use DeviceID: %u, m_uiUniDeviceID:%u, Set LargeView "
                     "Capture Rotation,new:%u, old:%u",
                     rTarget.m_uiCaptureId, rTarget.m_uiUniDeviceID, rReq.uiRotation,
                     rTarget.m_uiVideoOrient);
    if ((rReq.rDevice.m_uiParamMask & kDeviceMaskRotation) != 0) {
        rTarget.m_uiVideoOrient = rReq.uiRotation;
    }
    rTarget.m_strFileInName.clear();
}

/* The first of: a data source, a camera (by index or by name), a picture file. */
void MergeDevice(CMediaVideoDevice &rTarget, const VideoDeviceRequest &rReq)
{
    if (rReq.rDevice.m_uiFlag == MMV_DEVICE_DATA) {
        rTarget.m_uiFlag = MMV_DEVICE_DATA;
        rTarget.m_uiCaptureId = rReq.rDevice.m_uiCaptureId;
        return;
    }
    if (rReq.iCaptureIndex >= 0 || !rReq.rCameraName.empty()) {
        TakeCamera(rTarget, rReq);
        MEDIASERVICE_LOG(E_LOG_INFO, "Set Use DeviceID: %u, m_uiUniDeviceID:%u",
                         rTarget.m_uiCaptureId, rTarget.m_uiUniDeviceID);
        if ((rReq.rDevice.m_uiParamMask & kDeviceMaskRotation) != 0) {
            MEDIASERVICE_LOG(E_LOG_INFO, "Set LargeView Capture Rotation,new:%u, old:%u",
                             rReq.uiRotation, rTarget.m_uiVideoOrient);
            rTarget.m_uiVideoOrient = rReq.uiRotation;
        }
        rTarget.m_strFileInName.clear();
        if (!rReq.rCameraName.empty()) {
            rTarget.m_strCameraName = rReq.rCameraName;
            rTarget.m_strCameraId = rReq.rCameraId;
            MEDIASERVICE_LOG(E_LOG_INFO, "cameraName:%s, cameraId:%s",
                             rTarget.m_strCameraName.c_str(), rTarget.m_strCameraId.c_str());
        }
        return;
    }
    if (!rReq.rPicFile.empty()) {
        rTarget.m_strFileInName = rReq.rPicFile;
        rTarget.m_uiFlag = (rTarget.m_uiFlag & ~MMV_DEVICE_CAMERA) | MMV_DEVICE_PICTURE;
    }
}

/* The render's mask becomes the request's, whatever it holds; the members it names follow.
 * `side` is "local" or "remote". */
void MergeRender(CMediaVideoRender &rTarget, const CMediaVideoRender &rReq, const char *side)
{
    const uint32_t uiMask = rReq.m_uiParamMask;
    rTarget.m_uiParamMask = uiMask;
    if ((uiMask & MMV_RENDER_WINDOW) != 0) {
        rTarget.m_hRender = rReq.m_hRender;
    }
    if ((uiMask & MMV_RENDER_DISPLAY_TYPE) != 0) {
        rTarget.m_uiDisplayType = rReq.m_uiDisplayType;
        MEDIASERVICE_LOG(E_LOG_INFO, "%s display:%u", side, rTarget.m_uiDisplayType);
    }
    if ((uiMask & MMV_RENDER_ORIENTATION) != 0) {
        rTarget.m_uiOrientation = rReq.m_uiOrientation;
        MEDIASERVICE_LOG(E_LOG_INFO, "%s render oritation:%u", side, rTarget.m_uiOrientation);
    }
    if ((uiMask & MMV_RENDER_MIRROR) != 0) {
        rTarget.m_uiMirrorType = rReq.m_uiMirrorType;
        MEDIASERVICE_LOG(E_LOG_INFO, "%s mirror:%u", side, rTarget.m_uiMirrorType);
    }
    if ((uiMask & MMV_RENDER_ROTATE) != 0) {
        rTarget.m_uiRotateType = rReq.m_uiRotateType;
        MEDIASERVICE_LOG(E_LOG_INFO, "%s rotate:%u", side, rTarget.m_uiRotateType);
    }
    if ((uiMask & MMV_RENDER_START_IMAGE) != 0) {
        rTarget.m_strStartImage = rReq.m_strStartImage;
    }
}

void MergeSsrcRenders(CMediaVideoParams &rTarget, const CMediaVideoParams &rReq)
{
    const size_t num = sizeof(rReq.m_astSsrcRender) / sizeof(rReq.m_astSsrcRender[0]);
    for (size_t i = 0; i < num; ++i) {
        const tagMediaSsrcRender &rEntry = rReq.m_astSsrcRender[i];
        if (rEntry.ulRender == 0) {
            continue;
        }
        rTarget.m_astSsrcRender[i] = rEntry;
        MEDIASERVICE_LOG(E_LOG_INFO, "(ssrc:%u, render:%u,index:%u)", rEntry.uiSsrc,
                         static_cast<unsigned int>(rEntry.ulRender), static_cast<unsigned int>(i));
    }
}

void MergeOsd(CMediaVideoParams &rTarget, const CMediaVideoParams &rReq)
{
    const tagMMVOSDPARAMS &rOsd = rReq.m_stOsdParams;
    if (rOsd.uiOsdSet == 0) {
        return;
    }
    rTarget.m_stOsdParams = rOsd;
    /* The host's text need not be terminated within its field. */
    MEDIASERVICE_LOG(E_LOG_INFO, "set OSD param, acOsdString:%.*s, bEnable:%u",
                     static_cast<int>(strnlen(rOsd.acOsdString, sizeof(rOsd.acOsdString))),
                     rOsd.acOsdString, rOsd.bEnable);
}

void MergeFull(CMediaVideoParams &rTarget, const VideoDeviceRequest &rDevice,
               const CMediaVideoParams &rReq)
{
    MergeDevice(rTarget.m_Device, rDevice);
    MergeRender(rTarget.m_LocalRender, rReq.m_LocalRender, "local");
    MergeRender(rTarget.m_RemoteRender, rReq.m_RemoteRender, "remote");
    MergeSsrcRenders(rTarget, rReq);
    MergeOsd(rTarget, rReq);
}

}  // namespace

CGetVideoCaps::CGetVideoCaps() : m_iResult(0), m_uiSessionId(0), m_uiReserved1(0), m_uiReserved2(0)
{
}

CGetVideoCaps::~CGetVideoCaps() = default;
MEDIA_REQUEST_PARSE_RESULT(CGetVideoCaps)

CSetVideoCaps::CSetVideoCaps()
    : m_iResult(0),
      m_uiSessionId(0),
      m_iCaptureIndex(-1),
      m_uiCaptureRotation(0),
      m_uiUniDeviceID(0)
{
    memset(&m_Params.m_stOsdParams, 0, sizeof(m_Params.m_stOsdParams));
}

CSetVideoCaps::~CSetVideoCaps() = default;
MEDIA_REQUEST_PARSE_RESULT(CSetVideoCaps)

void CSetVideoCaps::SetParams(CMediaVideoParams **ppParams, unsigned int bConfigDeviceOnly)
{
    if (ppParams == nullptr || *ppParams == nullptr) {
        return;
    }
    const VideoDeviceRequest device = {m_Params.m_Device, m_iCaptureIndex, m_uiCaptureRotation,
                                       m_uiUniDeviceID,   m_strPicFile,    m_strCameraName,
                                       m_strCameraId};
    if (bConfigDeviceOnly != 0) {
        MergeDeviceOnly((*ppParams)->m_Device, device);
        return;
    }
    MergeFull(**ppParams, device, m_Params);
}

CStartVideoPreview::CStartVideoPreview()
    : m_iResult(0), m_uiPreviewId(0), m_iCaptureIndex(0), m_uiRotation(0)
{
}

CStartVideoPreview::~CStartVideoPreview() = default;
MEDIA_REQUEST_PARSE_RESULT(CStartVideoPreview)

void CStartVideoPreview::SetParams(CMediaVideoParams **ppParams)
{
    if (ppParams == nullptr || *ppParams == nullptr) {
        return;
    }
    static const std::string kNoCamera;
    const VideoDeviceRequest device = {
        m_Params.m_Device, m_iCaptureIndex, m_uiRotation, m_Params.m_Device.m_uiUniDeviceID,
        m_strPicFile,      kNoCamera,       kNoCamera};
    MergeDevice((*ppParams)->m_Device, device);
    MergeRender((*ppParams)->m_LocalRender, m_Params.m_LocalRender, "local");
}

CStopVideoPreview::CStopVideoPreview() : m_iResult(0), m_uiPreviewId(0) {}
CStopVideoPreview::~CStopVideoPreview() = default;
MEDIA_REQUEST_PARSE_RESULT(CStopVideoPreview)

CVideoControl::CVideoControl()
    : m_uiSessionId(0), m_uiOption(0), m_uiModule(0), m_bSync(0), m_iReserved(-1)
{
}

CVideoControl::~CVideoControl() = default;
MEDIA_REQUEST_PARSE_RESULT(CVideoControl)

CGetDataOperation::CGetDataOperation()
    : m_iResult(0), m_uiSessionId(0), m_uiDirection(0), m_uiSwitch(0)
{
}

CGetDataOperation::~CGetDataOperation() = default;
MEDIA_REQUEST_PARSE_RESULT(CGetDataOperation)

CSetPxtTunnel::CSetPxtTunnel() : m_iResult(0), m_uiAudioMode(0), m_uiVideoMode(0) {}
CSetPxtTunnel::~CSetPxtTunnel() = default;
MEDIA_REQUEST_PARSE_RESULT(CSetPxtTunnel)

CSessVideoStatistic::CSessVideoStatistic()
    : m_uiSessionId(0),
      m_uiSendFrameRate(0),
      m_uiRecvFrameRate(0),
      m_uiSendBitRate(0),
      m_uiRecvBitRate(0),
      m_uiSendLossRate(0),
      m_uiSendDelay(0),
      m_uiSendJitter(0),
      m_ullChr1(0),
      m_uiRecvLossRate(0),
      m_uiRecvDelay(0),
      m_uiRecvJitter(0),
      m_ullChr2(0),
      m_ullChr3(0),
      m_bEncrypted(0)
{
}

CSessVideoStatistic::~CSessVideoStatistic() = default;

CGetDataCaps::CGetDataCaps() : m_iResult(0), m_uiSessionId(0) {}
CGetDataCaps::~CGetDataCaps() = default;
MEDIA_REQUEST_PARSE_RESULT(CGetDataCaps)

CSetDataCaps::CSetDataCaps()
    : m_iResult(0),
      m_uiSessionId(0),
      m_iCaptureIndex(-1),
      m_uiCaptureRotation(0),
      m_uiUniDeviceID(0)
{
}

CSetDataCaps::~CSetDataCaps() = default;
MEDIA_REQUEST_PARSE_RESULT(CSetDataCaps)

void CSetDataCaps::SetParams(CMediaVideoParams **ppParams)
{
    if (ppParams == nullptr || *ppParams == nullptr) {
        return;
    }
    const VideoDeviceRequest device = {m_Params.m_Device, m_iCaptureIndex, m_uiCaptureRotation,
                                       m_uiUniDeviceID,   m_strPicFile,    m_strCameraName,
                                       m_strCameraId};
    MergeFull(**ppParams, device, m_Params);
}
