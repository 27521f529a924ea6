// Video control: the cameras, codecs and capture capabilities the video service reports,
// gathered on the caller's thread. One camera or codec that fails does not end a query.
#include <string.h>

#include <memory>
#include <new>

#include "MediaCapsQuery.h"
#include "MediaVideo.h"
#include "MediaVideoCall.h"
#include "MediaVideoDefine.h"

namespace {

/* The codec list's count is 16 bits wide. */
constexpr uint32_t kMaxCodecs = 0xFFFF;

}  // namespace

int CVideo::GetDeviceCaps(CMediaVideoDeviceCapsList &rCapsList)
{
    rCapsList.Clear();
    rCapsList.m_uiCaptureNum = 0;
    uint32_t ulCount = 0;
    int iResult = static_cast<int>(GetDeviceNum(ulCount));
    if (iResult != 0) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "GetNumDevices failed:%d", iResult);
        return iResult;
    }
    // Cleared once: a camera whose query fails is skipped.
    tagMMVCAPTURECAPS stCaps;
    memset(&stCaps, 0, sizeof(stCaps));
    for (uint32_t i = 0; i < ulCount; ++i) {
        if (MMV_CALL(0, MMVGetCaptureCaps, i, &stCaps) != 0) {
            MEDIASERVICE_LOG(E_LOG_ERROR, "Get video device caps failed");
            continue;
        }
        (void)rCapsList.AddDeviceCaps(stCaps);
        ++rCapsList.m_uiCaptureNum;
    }
    return 0;
}

int CVideo::GetCodecsCaps(CMediaVideoCodecCapsList &rCapsList)
{
    rCapsList.Clear();
    // The service writes a 32-bit count; the list keeps 16 bits of it, and its entries stay as
    // many.
    uint32_t ulCount = 0;
    uint32_t ulResult = MMV_CALL(0, MMVGetCodecsCount, &ulCount);
    ulCount = MediaWalkableCount(ulCount, kMaxCodecs);
    rCapsList.m_usCodecNum = static_cast<uint16_t>(ulCount);
    if (ulResult != 0) {
        return static_cast<int>(ulResult);
    }
    // Cleared once: a codec whose query fails is added as the one before left the record.
    tagMMVCODECCAPS stCaps;
    memset(&stCaps, 0, sizeof(stCaps));
    for (uint32_t i = 0; i < ulCount; ++i) {
        ulResult = MMV_CALL(0, MMVGetCodecCaps, i, &stCaps);
        (void)rCapsList.AddCodecCaps(stCaps);
    }
    return static_cast<int>(ulResult);
}

int CVideo::GetCaptureCaps(CMediaVideoCaptureInfo &rCaptureInfo)
{
    MEDIASERVICE_TRACE("GetCaptureCaps");
    uint32_t ulCount = 0;
    uint32_t ulResult = GetDeviceNum(ulCount);
    if (ulResult != 0) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "getCaptureCount failed, errcode: %u", ulResult);
        return -1;
    }
    MEDIASERVICE_LOG(E_LOG_INFO, "MMVGetCaptureCount %u", ulCount);
    for (uint32_t i = 0; i < ulCount; ++i) {
        tagMMVCAPTUREINFO stInfo;
        memset(&stInfo, 0, sizeof(stInfo));
        stInfo.uiCaptureId = i;
        std::unique_ptr<CMediaVideoCapsSet> pSet(new (std::nothrow) CMediaVideoCapsSet());
        if (pSet == nullptr) {
            MEDIASERVICE_LOG(E_LOG_ERROR, "captureindex: %u, malloc memory failed", i);
            continue;
        }
        ulResult = MMV_CALL(0, MMVGetCaptureCapsCount, &stInfo);
        if (ulResult != 0) {
            MEDIASERVICE_LOG(E_LOG_ERROR, "GetCaptureCapsCount failed, errcode: %u", ulResult);
            continue;
        }
        pSet->m_strCameraName = MediaFieldText(stInfo.acCameraName);
        for (uint32_t j = 0; j < stInfo.uiCapsNum; ++j) {
            _tagMMVCAPS stCaps;
            memset(&stCaps, 0, sizeof(stCaps));
            ulResult = MMV_CALL(0, MMVEnumCaptureCaps, i, j, &stCaps);
            if (ulResult != 0) {
                MEDIASERVICE_LOG(E_LOG_ERROR, "EnumCaptureCaps failed, errcode: %u", ulResult);
                continue;
            }
            pSet->pushBack(stCaps);
        }
        rCaptureInfo.insert(i, pSet.release());
    }
    return 0;
}
