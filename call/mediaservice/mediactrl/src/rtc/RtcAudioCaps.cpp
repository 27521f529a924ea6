// Capability queries of the RTC media layer's audio: engine version, devices and codecs.
#include <string.h>

#include <algorithm>
#include <new>

#include "MediaAudioCaps.h"
#include "RtcAudioEngine.h"
#include "RtcMediaLog.h"
#include "nuv_os_adapter.h"
#include "rtc_media.h"

namespace {

constexpr size_t kVersionLen = 128;
constexpr size_t kCodecNameBound = 30;
// The report counts codecs in a byte: a longer list would outgrow its count.
constexpr uint32_t kMaxCodecEntries = UINT8_MAX;
constexpr uint8_t kMinVolume = 0;
constexpr uint8_t kMaxVolume = 100;
constexpr int8_t kMinPitch = -10;
constexpr int8_t kMaxPitch = 10;

bool Started()
{
    return (CRTCAudio::s_bRTCAudioInited.load() & kRtcAudioStarted) != 0;
}

}  // namespace

int32_t CRTCAudio::RTCAudioGetNumCodecs(uint32_t *puiNumCodecs)
{
    if (!Started()) {
        RTCMEDIA_LOG(E_LOG_ERROR, "mma is uninit!");
        return 2;
    }
    if (puiNumCodecs == nullptr) {
        RTCMEDIA_LOG(E_LOG_ERROR, "puiNumCodecs is null!");
        return 0;
    }
    int32_t iCount = 0;
    int32_t ret = ZEV_GetNofCodecs(&iCount);
    if (ret != 0) {
        RtcAudioCodecCountFailed(ret);
        return 0;
    }
    *puiNumCodecs = static_cast<uint32_t>(std::max(iCount, 0));
    return 0;
}

int32_t RTCAudioGetCodecCapsInfo(uint32_t uiIndex, _ZEV_CODEC_PARAMS_STRU *pstCodec)
{
    if (pstCodec == nullptr) {
        RTCMEDIA_LOG(E_LOG_ERROR, "pstCodecCaps is null!");
        return 0;
    }
    _ZEV_ENCODE_MODE_STRU stMode;
    memset(&stMode, 0, sizeof(stMode));
    int32_t ret = ZEV_GetCodecInfor(static_cast<int32_t>(uiIndex), pstCodec, &stMode);
    if (ret != 0) {
        CRTCAudioCommon::ZEVApiCallError(ret, "ZEV_GetCodecInfor");
        RTCMEDIA_LOG(E_LOG_ERROR, "err>ZEV_GetCodecInfor error");
        return 0;
    }
    // The engine's name may fill its field without a terminator.
    pstCodec->cCodecName[sizeof(pstCodec->cCodecName) - 1] = '\0';
    if (strcmp(pstCodec->cCodecName, "OPUS16K") == 0) {
        (void)nuv_strcpy_s(pstCodec->cCodecName, sizeof(pstCodec->cCodecName), "opus");
    }
    RTCMEDIA_LOG(E_LOG_INFO,
                 "codec %u: %s pt:%d rate:%d channels:%d bitrate:%d packet:%d complexity:%d "
                 "fec:%d loss:%d vad:%d hpf:%d",
                 uiIndex, pstCodec->cCodecName, pstCodec->iPayloadType, pstCodec->iSampleFreq,
                 pstCodec->iChannels, pstCodec->iRate, pstCodec->iPacketSize, pstCodec->eComplexity,
                 pstCodec->cFecFlag, pstCodec->cLossPercent, stMode.iVadFlag, stMode.iHpfFlag);
    return 0;
}

void CRTCAudio::RTCAudioGetCodecsCaps(_AudioCapsInfo *pstInfo)
{
    if (pstInfo == nullptr) {
        RTCMEDIA_LOG(E_LOG_ERROR, "pstAudioCapsInfo is null!");
        return;
    }
    uint32_t uiCount = 0;
    (void)RTCAudioGetNumCodecs(&uiCount);
    uiCount = std::min(uiCount, kMaxCodecEntries);
    pstInfo->uiCodecNum = static_cast<uint8_t>(uiCount);
    pstInfo->pstCodec = nullptr;
    if (uiCount != 0) {
        _AudioCodecInfo *pstCodec = new (std::nothrow) _AudioCodecInfo[uiCount];
        if (pstCodec == nullptr) {
            pstInfo->uiCodecNum = 0;
            RTCMEDIA_LOG(E_LOG_ERROR, "pstAudioCodec is null!");
            return;
        }
        memset(pstCodec, 0, sizeof(*pstCodec) * uiCount);
        for (uint32_t i = 0; i < uiCount; ++i) {
            _ZEV_CODEC_PARAMS_STRU stCodec;
            memset(&stCodec, 0, sizeof(stCodec));
            (void)RTCAudioGetCodecCapsInfo(i, &stCodec);
            (void)nuv_strncpy_s(pstCodec[i].acCodecName, kCodecNameBound, stCodec.cCodecName,
                                kCodecNameBound - 1);
            pstCodec[i].uiPayloadType = static_cast<uint32_t>(stCodec.iPayloadType) & 0xFFu;
        }
        pstInfo->pstCodec = pstCodec;
    }
    pstInfo->uiMinVolume = kMinVolume;
    pstInfo->uiMaxVolume = kMaxVolume;
    pstInfo->iMinPitch = kMinPitch;
    pstInfo->iMaxPitch = kMaxPitch;
}

int32_t CRTCAudio::RTCAudioGetNumOfDevices(unsigned long, uint32_t *puiNumOfDevices)
{
    if (!Started()) {
        RTCMEDIA_LOG(E_LOG_ERROR, "rtc audio is uninit!");
        return 2;
    }
    if (puiNumOfDevices == nullptr) {
        RTCMEDIA_LOG(E_LOG_ERROR, "puiNumOfDevices is null!");
        return 0;
    }
    // The engine has one microphone and one speaker.
    *puiNumOfDevices = 1;
    return 0;
}

int32_t CRTCAudio::RTCAudioGetDeviceName(uint32_t uiType, uint32_t, char *pszDeviceName,
                                         uint32_t uiSize)
{
    if (!Started()) {
        RTCMEDIA_LOG(E_LOG_ERROR, "mma is uninit!");
        return 2;
    }
    if (pszDeviceName == nullptr) {
        RTCMEDIA_LOG(E_LOG_ERROR, "pstDeviceName is null!");
        return 0;
    }
    const char *pszName = (uiType & kMediaAudioCapture) != 0    ? "microphone"
                          : (uiType & kMediaAudioPlayback) != 0 ? "speaker"
                                                                : "";
    (void)nuv_strcpy_s(pszDeviceName, uiSize, pszName);
    return 0;
}

void CRTCAudio::RTCAudioGetDeviceCapsByType(uint32_t uiType, _AudioCapsInfo *pstInfo)
{
    if (pstInfo == nullptr) {
        RTCMEDIA_LOG(E_LOG_ERROR, "pstAudioCapsInfo is null!");
        return;
    }
    uint32_t uiCount = 0;
    if (RTCAudioGetNumOfDevices(uiType, &uiCount) != 0) {
        RTCMEDIA_LOG(E_LOG_ERROR, "Get audio device number failed");
        return;
    }
    const bool bInput = uiType == kMediaAudioCapture;
    uint8_t &ucNum = bInput ? pstInfo->stDeviceInfo.uiInputNum : pstInfo->stDeviceInfo.uiOutputNum;
    _DeviceInfo *&pstList =
        bInput ? pstInfo->stDeviceInfo.pstInput : pstInfo->stDeviceInfo.pstOutput;
    ucNum = 0;
    pstList = nullptr;
    if (uiCount == 0) {
        return;
    }
    auto *pstDevice = static_cast<_DeviceInfo *>(
        OSAK_MemMallocD(static_cast<uint32_t>(sizeof(_DeviceInfo) * uiCount), __LINE__, __FILE__));
    if (pstDevice == nullptr) {
        RTCMEDIA_LOG(E_LOG_ERROR, "pstDevice is null.");
        return;
    }
    memset(pstDevice, 0, sizeof(_DeviceInfo) * uiCount);
    ucNum = static_cast<uint8_t>(uiCount);
    pstList = pstDevice;
    for (uint32_t i = 0; i < uiCount; ++i) {
        pstDevice[i].ucCaptureIndex = static_cast<uint8_t>(i);
        if (RTCAudioGetDeviceName(uiType, i, pstDevice[i].strName,
                                  static_cast<uint32_t>(sizeof(pstDevice[i].strName))) != 0) {
            RTCMEDIA_LOG(E_LOG_ERROR, "Get audio device name failed");
        }
        if (bInput) {
            RTCMEDIA_LOG(E_LOG_INFO, "mic Index:%u, Device Name:%s", i, pstDevice[i].strName);
        } else {
            RTCMEDIA_LOG(E_LOG_INFO, "spk Index:%u, Device Name:%s", i, pstDevice[i].strName);
        }
    }
}

int32_t CRTCAudio::RTCAudioGetAudioCaps(_AudioCapsInfo *pstInfo)
{
    if (pstInfo == nullptr) {
        RTCMEDIA_LOG(E_LOG_ERROR, "pstAudioCapsInfo is null!");
        return -1;
    }
    char acVersion[kVersionLen] = {};
    if (ZEV_GetVersion(acVersion, sizeof(acVersion)) == 0) {
        acVersion[sizeof(acVersion) - 1] = '\0';
        RTCMEDIA_LOG(E_LOG_INFO, "ZEV_GetVersion:%s", acVersion);
        (void)nuv_strcpy_s(pstInfo->acVersion, sizeof(pstInfo->acVersion), acVersion);
    } else {
        RTCMEDIA_LOG(E_LOG_ERROR, "ZEV_GetVersion err");
    }
    RTCAudioGetDeviceCapsByType(kMediaAudioCapture, pstInfo);
    RTCAudioGetDeviceCapsByType(kMediaAudioPlayback, pstInfo);
    RTCAudioGetCodecsCaps(pstInfo);
    return 0;
}
