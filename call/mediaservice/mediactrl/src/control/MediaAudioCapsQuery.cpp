// Audio control: the engine version and the device and codec lists the audio service reports,
// gathered on the caller's thread.
#include <string.h>

#include "MediaAudio.h"
#include "MediaAudioCall.h"
#include "MediaAudioCaps.h"
#include "MediaCapsQuery.h"

namespace {

/* The codec index is 16 bits wide in the service's numbering. */
constexpr uint32_t kMaxCodecs = 0xFFFF;

}  // namespace

void CAudio::GetZevVersion(std::string &rstrVersion) const
{
    rstrVersion = m_strZevVersion;
}

int CAudio::GetDeviceCapsByType(uint32_t uiType, CMediaAudioDeviceCapsList &rList) const
{
    // Cleared once: the service writes the name only, and a failed index is skipped.
    tagMMADEVICECAPS stCaps;
    memset(&stCaps, 0, sizeof(stCaps));
    uint32_t ulCount = 0;
    int iResult = GetDeviceNum(uiType, ulCount);
    if (iResult != 0) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "GetNumDevices failed:%d", iResult);
        return iResult;
    }
    uint32_t ulAdded = 0;
    for (uint32_t i = 0; i < ulCount; ++i) {
        if (MMA_CALL(0, MMAGetDeviceCaps, uiType, i, &stCaps) != 0) {
            MEDIASERVICE_LOG(E_LOG_ERROR, "Get audio device caps failed");
            continue;
        }
        (void)rList.AddDeviceCaps(uiType, stCaps);
        ++ulAdded;
    }
    if (uiType == kMediaAudioCapture) {
        rList.m_uiInputNum = ulAdded;
    } else if (uiType == kMediaAudioPlayback) {
        rList.m_uiOutputNum = ulAdded;
    }
    return 0;
}

int CAudio::GetDeviceCaps(CMediaAudioDeviceCapsList &rList) const
{
    rList.Clear();
    int iResult = GetDeviceCapsByType(kMediaAudioCapture, rList);
    if (iResult != 0) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "GetDeviceCapsById input device failed:%d", iResult);
    }
    iResult = GetDeviceCapsByType(kMediaAudioPlayback, rList);
    if (iResult != 0) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "GetDeviceCapsById output device failed:%d", iResult);
        return iResult;
    }
    return 0;
}

int CAudio::GetCodecsCaps(CMediaAudioCodecCapsList &rList) const
{
    // Cleared once: an index that fails adds the record as the index before left it.
    tagMMACODECCAPS stCaps;
    memset(&stCaps, 0, sizeof(stCaps));
    uint32_t ulCount = 0;
    rList.Clear();
    uint32_t ulResult = MMA_CALL(0, MMAGetNumCodecs, &ulCount);
    if (ulResult != 0) {
        rList.m_uiCodecNum = ulCount;
        return static_cast<int>(ulResult);
    }
    // The media API reads the count and the entries together: they stay equal.
    ulCount = MediaWalkableCount(ulCount, kMaxCodecs);
    rList.m_uiCodecNum = ulCount;
    for (uint32_t i = 0; i < ulCount; ++i) {
        ulResult = MMA_CALL(0, MMAGetCodecCaps, i, &stCaps);
        (void)rList.AddCodecCaps(stCaps);
    }
    return static_cast<int>(ulResult);
}

int CAudio::GetCodecCaps(uint32_t uiPayloadType, CMediaAudioCodecCaps &rCaps) const
{
    uint32_t ulCount = 0;
    uint32_t ulResult = MMA_CALL(0, MMAGetNumCodecs, &ulCount);
    tagMMACODECCAPS stCaps;
    memset(&stCaps, 0, sizeof(stCaps));
    if (ulResult != 0) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "MMAGetNumCodecs failed");
        return -1;
    }
    ulCount = MediaWalkableCount(ulCount, kMaxCodecs);
    for (uint32_t i = 0; i < ulCount; ++i) {
        if (MMA_CALL(0, MMAGetCodecCaps, i, &stCaps) != 0) {
            MEDIASERVICE_LOG(E_LOG_ERROR, "MMAGetCodecCaps failed");
            continue;
        }
        if (stCaps.uiPayloadType == uiPayloadType) {
            rCaps.Convert(stCaps);
            return 0;
        }
    }
    return -1;
}

int CAudio::CodecListed(const std::string &rstrName) const
{
    uint32_t ulCount = 0;
    if (MMA_CALL(1, MMAGetNumCodecs, &ulCount) != 0 || ulCount == 0) {
        return -1;
    }
    ulCount = MediaWalkableCount(ulCount, kMaxCodecs);
    for (uint32_t i = 0; i < ulCount; ++i) {
        tagMMACODECCAPS stCaps;
        memset(&stCaps, 0, sizeof(stCaps));
        if (MMA_CALL(1, MMAGetCodecCaps, i, &stCaps) == 0 &&
            rstrName.compare(0, std::string::npos, stCaps.acCodecName,
                             strnlen(stCaps.acCodecName, sizeof(stCaps.acCodecName))) == 0) {
            return 1;
        }
    }
    return 0;
}
