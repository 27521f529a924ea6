// The device lists sent after a device change: the audio inputs and outputs (audio events 4
// and 5) and the cameras (video event 9), each list in a block of _DeviceInfo entries that the
// dispatcher releases once the host callback has returned.
#include <string.h>

#include <algorithm>
#include <string>

#include "MediaAudio.h"
#include "MediaAudioCaps.h"
#include "MediaCallBack.h"
#include "MediaServiceGlobal.h"
#include "MediaServiceImpl.h"
#include "MediaServiceLog.h"
#include "MediaVideo.h"
#include "MediaVideoDefine.h"
#include "nuv_os_adapter.h"

namespace {

/* The count byte holds at most this many entries; a longer list is cut so that the count,
 * the block and the entries written agree. */
constexpr size_t kMaxDevices = 255;
constexpr size_t kNameCapacity = 255;

template <class Entry>
uint8_t DeviceCount(uint32_t ulReported, const std::vector<Entry> &rEntries)
{
    return static_cast<uint8_t>(
        std::min<size_t>({static_cast<size_t>(ulReported), rEntries.size(), kMaxDevices}));
}

/* A cleared block of n entries; null for none or when it cannot be allocated. */
_DeviceInfo *AllocDevices(uint8_t ucCount)
{
    if (ucCount == 0) {
        return nullptr;
    }
    const uint32_t ulSize = static_cast<uint32_t>(ucCount * sizeof(_DeviceInfo));
    auto *pstBlock = static_cast<_DeviceInfo *>(OSAK_MemMallocD(ulSize, __LINE__, __FILE__));
    if (pstBlock != nullptr) {
        memset(pstBlock, 0, ulSize);
    }
    return pstBlock;
}

void FreeDevices(_DeviceInfo *&rpstBlock)
{
    if (rpstBlock != nullptr) {
        OSAK_MemFreeD(rpstBlock, __LINE__, __FILE__);
        rpstBlock = nullptr;
    }
}

void SetEntry(_DeviceInfo &rEntry, uint8_t ucIndex, const std::string &rName)
{
    rEntry.ucCaptureIndex = ucIndex;
    (void)nuv_strcpy_s(rEntry.strName, kNameCapacity, rName.c_str());
}

/* Fills one audio list (inputs or outputs): the block with its entries and their log lines.
 * False when the block cannot be allocated. The lines keep literal formats: the host log
 * takes a statement's format once. */
bool FillAudioList(const std::vector<std::unique_ptr<CMediaAudioDeviceCaps>> &rEntries,
                   uint8_t ucCount, bool bInput, _DeviceInfo *&rpstBlock)
{
    rpstBlock = nullptr;
    if (ucCount == 0) {
        return true;
    }
    rpstBlock = AllocDevices(ucCount);
    if (rpstBlock == nullptr) {
        return false;
    }
    for (uint8_t i = 0; i < ucCount; ++i) {
        SetEntry(rpstBlock[i], i, rEntries[i]->m_strDeviceName);
        if (bInput) {
            MEDIASERVICE_LOG(E_LOG_INFO, "InputIndex:%u, InputName:%s", i, rpstBlock[i].strName);
        } else {
            MEDIASERVICE_LOG(E_LOG_INFO, "OutputIndex:%u, OutputName:%s", i, rpstBlock[i].strName);
        }
    }
    return true;
}

}  // namespace

int CMediaCallBack::ProcessAudioDeviceInfo(const CMediaAudioDeviceCapsList &rList,
                                           tagMEDIA_NTF_AUDIO_DEVICES &rInfo) const
{
    rInfo.ucInputNum = DeviceCount(rList.m_uiInputNum, rList.m_vecInput);
    rInfo.ucOutputNum = DeviceCount(rList.m_uiOutputNum, rList.m_vecOutput);
    MEDIASERVICE_LOG(E_LOG_INFO, "InputNum:%d", rInfo.ucInputNum);
    if (!FillAudioList(rList.m_vecInput, rInfo.ucInputNum, true, rInfo.pstInput)) {
        return 4;
    }
    MEDIASERVICE_LOG(E_LOG_INFO, "OutputNum:%d", rInfo.ucOutputNum);
    if (!FillAudioList(rList.m_vecOutput, rInfo.ucOutputNum, false, rInfo.pstOutput)) {
        FreeDevices(rInfo.pstInput);
        return 4;
    }
    return 0;
}

void CMediaCallBack::ProcessAudioDeviceChange(uint32_t /*ulSsd*/, const void * /*pvParam*/,
                                              _CallBackParams &rParams) const
{
    CMediaService *pService = GetMediaServiceGlobal()->m_pMediaService;
    if (pService == nullptr || pService->GetAudioPtr() == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "g_MediaService is null!");
        return;
    }
    CMediaAudioDeviceCapsList list;
    (void)pService->GetAudioPtr()->GetDeviceCaps(list);
    tagMEDIA_NTF_AUDIO_DEVICES stInfo = MediaNtfRead<tagMEDIA_NTF_AUDIO_DEVICES>(rParams);
    if (ProcessAudioDeviceInfo(list, stInfo) != 0) {
        // The record goes out again as the bare change, without lists.
        MEDIASERVICE_LOG(E_LOG_ERROR, "ProcessAudioDeviceChange failed!");
        return;
    }
    stInfo.uiType = MEDIA_NTF_AUDIO_DEVICE_LIST;
    MediaNtfWrite(rParams, stInfo);
}

int CMediaCallBack::ProcessVideoDeviceInfo(const CMediaVideoDeviceCapsList &rList,
                                           tagMEDIA_NTF_VIDEO_DEVICES &rInfo) const
{
    rInfo.ucCaptureNum = DeviceCount(rList.m_uiCaptureNum, rList.m_vecCapture);
    MEDIASERVICE_LOG(E_LOG_INFO, "CaptureNum:%d", rInfo.ucCaptureNum);
    rInfo.pstCapture = nullptr;
    if (rInfo.ucCaptureNum == 0) {
        return 0;
    }
    rInfo.pstCapture = AllocDevices(rInfo.ucCaptureNum);
    if (rInfo.pstCapture == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "pstCapture malloc fail!");
        return 4;
    }
    for (uint8_t i = 0; i < rInfo.ucCaptureNum; ++i) {
        const CMediaVideoCaptureCaps &rCamera = *rList.m_vecCapture[i];
        _DeviceInfo &rEntry = rInfo.pstCapture[i];
        SetEntry(rEntry, i, rCamera.m_strDeviceName);
        rEntry.uiOrientation = rCamera.m_uiOrientation;
        rEntry.uiDeviceID = rCamera.m_uiDeviceId;
        MEDIASERVICE_LOG(E_LOG_INFO, "CaptureIndex:%u, Orientation:%u, strName:%s, uiDeviceID:%u",
                         i, rEntry.uiOrientation, rEntry.strName, rEntry.uiDeviceID);
    }
    return 0;
}

void CMediaCallBack::ProcessVideoDeviceChange(uint32_t ulSsd, const void *pvParam,
                                              _CallBackParams &rParams) const
{
    CMediaService *pService = GetMediaServiceGlobal()->m_pMediaService;
    if (pService == nullptr || pService->GetVideoPtr() == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "g_MediaService is null!");
        return;
    }
    // An event without data reports a change with no device lost.
    const uint32_t bIsDeviceLost = pvParam != nullptr ? MediaNtfReadU32(pvParam, 0) : 0;
    CMediaVideoDeviceCapsList list;
    (void)pService->GetVideoPtr()->GetDeviceCaps(list);
    tagMEDIA_NTF_VIDEO_DEVICES stInfo = MediaNtfRead<tagMEDIA_NTF_VIDEO_DEVICES>(rParams);
    stInfo.uiSessionId = ulSsd;
    stInfo.bIsDeviceLost = bIsDeviceLost;
    MEDIASERVICE_LOG(E_LOG_INFO, "ssd:%u, bIsDeviceLost:%d", ulSsd, bIsDeviceLost);
    if (ProcessVideoDeviceInfo(list, stInfo) == 0) {
        stInfo.uiType = MEDIA_NTF_VIDEO_DEVICE_CHANGE;
    } else {
        MEDIASERVICE_LOG(E_LOG_ERROR, "ProcessVideoDeviceChange failed!");
    }
    MediaNtfWrite(rParams, stInfo);
}

void CMediaCallBack::ReleaseAudioDeviceLists(_CallBackParams &rParams)
{
    tagMEDIA_NTF_AUDIO_DEVICES stInfo = MediaNtfRead<tagMEDIA_NTF_AUDIO_DEVICES>(rParams);
    FreeDevices(stInfo.pstInput);
    FreeDevices(stInfo.pstOutput);
    MediaNtfWrite(rParams, stInfo);
}

void CMediaCallBack::ReleaseVideoDeviceList(_CallBackParams &rParams)
{
    tagMEDIA_NTF_VIDEO_DEVICES stInfo = MediaNtfRead<tagMEDIA_NTF_VIDEO_DEVICES>(rParams);
    FreeDevices(stInfo.pstCapture);
    MediaNtfWrite(rParams, stInfo);
}
