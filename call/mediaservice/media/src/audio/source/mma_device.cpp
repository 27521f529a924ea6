// Devices, volume and mute: the device list, the per-channel volume, gain and mute, the
// process-wide mute through the device volume scales, the speaker volume, the voice processing
// modes and the per-channel play-file and record-file switches of the device record.

#include <string.h>

#include <atomic>
#include <cmath>

#include "mma_channel.h"
#include "mma_error_ring.h"
#include "mma_instance.h"
#include "mma_log.h"
#include "mma_record.h"
#include "mma_service.h"
#include "mma_settings.h"
#include "zev_audio.h"

std::atomic<float> g_fDviVolumeScale{1.0f};
std::atomic<float> g_fDvoVolumeScale{1.0f};

namespace {

constexpr uint32_t kMicGroup = 0xFF000FFFu;
constexpr uint32_t kSpkGroup = 0xFFFFF000u;
constexpr uint32_t kMaxVolume = 100;
constexpr float kMaxScale = 10.0f;
constexpr uint32_t kDeviceMic = 1;
constexpr uint32_t kDeviceSpk = 2;
constexpr uint32_t kCapsMic = 0x1;
constexpr uint32_t kCapsSpk = 0x1000;
constexpr uint32_t kOptionEc = 0x4;
constexpr uint32_t kOptionNr = 0x8;
constexpr uint32_t kOptionAgc = 0x40;
constexpr uint32_t kOptionRecordLocal = 0x40000;
constexpr uint32_t kOptionRecordRemote = 0x80000;
constexpr uint32_t kMaxNrMode = 4;
constexpr uint32_t kRecordNameBytes = 256;

// Clamps a volume or gain field to 100 in the caller's record.
uint32_t Clamp100(uint32_t *puiValue)
{
    if (*puiValue > kMaxVolume) {
        *puiValue = kMaxVolume;
    }
    return *puiValue;
}

// Into 0..10; an infinity clamps like any value beyond an end. A scale that is not a number has
// no place in the range: false, and nothing may store or apply it.
bool ClampScale(float fScale, float *pfOut)
{
    if (std::isnan(fScale)) {
        return false;
    }
    *pfOut = fScale > kMaxScale ? kMaxScale : (fScale < 0.0f ? 0.0f : fScale);
    return true;
}

// Remembers the scale in force before a mute, when the engine's answer is one.
void RememberScale(std::atomic<float> &rStore, float fScale)
{
    float scale = 0.0f;
    if (ClampScale(fScale, &scale)) {
        rStore.store(scale);
    }
}

void ModifyMicVolume(tagMMAINSTANCE *pstMma, tagMMAVOLUME *pstVolume, uint32_t uiMask)
{
    int32_t channel = pstMma->iChannel.load();
    if ((uiMask & MMA_VOLUME_MASK_MIC_VOLUME) != 0) {
        (void)Clamp100(&pstVolume->uiMicVolume);  // the device volume is the platform's
    }
    if ((uiMask & MMA_VOLUME_MASK_MIC_GAIN) != 0) {
        float scale = static_cast<float>(Clamp100(&pstVolume->uiMicGain)) / 10.0f;
        int32_t ret = ZEV_SetChannelInputVolumeScale(channel, scale);
        if (ret == 0) {
            MMA_LOG_INFO("ZEV_SetChannelInputVolumeScale success:%f", static_cast<double>(scale));
        } else {
            MMACallZevInterfaceError(ret, "ZEV_SetChannelInputVolumeScale");
            MMA_LOG_ERR("ZEV_SetChannelInputVolumeScale fail:%f", static_cast<double>(scale));
        }
    }
    if ((uiMask & MMA_VOLUME_MASK_MUTE) != 0) {
        unsigned long option = pstVolume->ulMuteOption;
        MMA_LOG_INFO("mic option(%08x)", static_cast<unsigned>(option & 0xFFFFu));
        int32_t mute = (option & MMA_MUTE_MIC) != 0 ? 1 : 0;
        int32_t ret = ZEV_SetChannelMute(channel, mute);
        MMACallZevInterfaceError(ret, "ZEV_SetChannelMute");
        MMA_LOG_INFO("ZEV_SetChannelMute(%d),iMute:%d, ret:%d", static_cast<int>(channel),
                     static_cast<int>(mute), static_cast<int>(ret));
        pstMma->ulVolumeOption.store(option);
    }
}

void SetOutputScale(int32_t channel, float fScale)
{
    int32_t ret = ZEV_SetChannelOutputVolumeScale(channel, fScale);
    if (ret != 0) {
        MMACallZevInterfaceError(ret, "ZEV_SetChannelOutputVolumeScale");
        MMA_LOG_ERR("err>ZEV_SetChannelOutputVolumeScale fail channel:%d",
                    static_cast<int>(channel));
    }
}

void ModifySpkVolume(tagMMAINSTANCE *pstMma, tagMMAVOLUME *pstVolume, uint32_t uiMask)
{
    int32_t channel = pstMma->iChannel.load();
    unsigned long option = pstVolume->ulMuteOption;
    if ((uiMask & MMA_VOLUME_MASK_SPK_VOLUME) != 0) {
        int32_t ret = ZEV_SetSpeakerVolume(Clamp100(&pstVolume->uiSpkVolume));
        MMACallZevInterfaceError(ret, "ZEV_SetSpeakerVolume");
        MMA_LOG_INFO("ZEV_SetSpeakerVolume(%u) ret(%d)", pstVolume->uiSpkVolume,
                     static_cast<int>(ret));
    }
    if ((uiMask & MMA_VOLUME_MASK_SPK_GAIN) != 0) {
        pstMma->fOutGain = static_cast<float>(Clamp100(&pstVolume->uiSpkGain)) / 10.0f;
        float scale = pstMma->fOutGain;
        if ((option & MMA_MUTE_SPK) != 0) {
            MMA_LOG_INFO("setting out gain(%f) & muting speaker...", static_cast<double>(scale));
            scale = 0.0f;
        } else {
            MMA_LOG_INFO("setting out gain(%f)", static_cast<double>(scale));
        }
        SetOutputScale(channel, scale);
    }
    if ((uiMask & MMA_VOLUME_MASK_MUTE) != 0) {
        MMA_LOG_INFO("spk option(%08x)", static_cast<unsigned>((option >> 16) & 0xFFFFu));
        float scale;
        if ((option & MMA_MUTE_SPK) != 0) {
            MMA_LOG_INFO("muting speaker...");
            pstMma->fLastOutGain = pstMma->fOutGain;
            scale = 0.0f;
        } else {
            MMA_LOG_INFO("unmuting speaker...");
            scale = pstMma->fOutGain != 0.0f ? pstMma->fOutGain : pstMma->fLastOutGain;
        }
        SetOutputScale(channel, scale);
        pstMma->ulVolumeOption.store(option);
    }
}

// Automatic gain control from option bit 0x40; 0 or 1.
uint32_t OnSetMicAGCStatu(uint32_t uiOption)
{
    int32_t mode = (uiOption & kOptionAgc) != 0 ? 1 : 0;
    MMA_LOG_INFO("OnSetMicAGCStatu(%d)", static_cast<int>(mode));
    int32_t ret = ZEV_SetAGCStatus(mode);
    if (ret != 0) {
        MMACallZevInterfaceError(ret, "ZEV_SetAGCStatus");
        MMA_LOG_ERR("err>ZEV_SetAGCStatus error! iMode:%d", static_cast<int>(mode));
        return MMA_FAIL;
    }
    MMA_LOG_INFO("ZEV_SetAGCStatus(%d) success", static_cast<int>(mode));
    return MMA_OK;
}

uint32_t OnGetDeviceCaps(uint32_t uiDeviceType, uint32_t uiIndex, tagMMADEVICECAPS *pstDeviceCaps)
{
    if (!MMAIsInited()) {
        MMA_LOG_ERR("mma is uninit!");
        return MMA_ERR_UNINIT;
    }
    if (pstDeviceCaps == nullptr) {
        MMA_LOG_ERR("pstDeviceCaps is null!");
        return MMA_ERR_PARAM;
    }
    char name[sizeof(pstDeviceCaps->acDeviceName)] = {};
    if ((uiDeviceType & kCapsMic) != 0) {
        memcpy(name, "microphone", sizeof("microphone"));
        MMA_LOG_INFO("mic index:%u,name:%s", uiIndex, name);
    } else if ((uiDeviceType & kCapsSpk) != 0) {
        memcpy(name, "speaker", sizeof("speaker"));
        MMA_LOG_INFO("spk index:%u,name:%s", uiIndex, name);
    }
    memcpy(pstDeviceCaps->acDeviceName, name, sizeof(name));
    return MMA_OK;
}

uint32_t ModifyGlobalDevice(const tagMMADEVICE *pstDevice)
{
    MMA_LOG_INFO("modify global device");
    uint32_t mask = static_cast<uint32_t>(pstDevice->ulDeviceMask);
    tagMMADEVICECAPS caps;
    if ((mask & MMA_DEVICE_MASK_IN_DEVICE) != 0) {
        uint32_t ret = OnGetDeviceCaps(kCapsMic, pstDevice->uiInDeviceId, &caps);
        if (ret != 0) {
            MMA_LOG_ERR("err>OnGetDeviceCaps failed:%d", static_cast<int>(ret));
            return ret;
        }
    }
    if ((mask & MMA_DEVICE_MASK_OUT_DEVICE) != 0) {
        uint32_t ret = OnGetDeviceCaps(kCapsSpk, pstDevice->uiOutDeviceId, &caps);
        if (ret != 0) {
            MMA_LOG_ERR("err>OnGetDeviceCaps failed:%d", static_cast<int>(ret));
            return ret;
        }
    }
    if (OnSetMicAGCStatu(pstDevice->uiOption) != 0) {
        MMA_LOG_ERR("err>SetMicAGCStatus failed, errcode: %d", 1);
    }
    return MMA_OK;
}

void PlayAudioFile(tagMMAINSTANCE *pstMma, const tagMMADEVICE *pstDevice)
{
    int32_t channel = pstMma->iChannel.load();
    char name[sizeof(pstDevice->szPlayFile)];
    memcpy(name, pstDevice->szPlayFile, sizeof(name));
    name[sizeof(name) - 1] = '\0';
    if (name[0] != '\0') {
        _ZEV_FILE_PARAMS_STRU file;
        memset(&file, 0, sizeof(file));
        file.uiKind = ZEV_FILE_BY_NAME;
        file.pData = name;
        int32_t ret = ZEV_PlayPCM(&pstMma->iPlayIndex, &file, 0, 1, 1.0f);
        MMACallZevInterfaceError(ret, "ZEV_PlayPCM");
        MMA_LOG_INFO("ZEV_PlayPCM ret:%d, PlayIndex:%d", static_cast<int>(ret),
                     static_cast<int>(pstMma->iPlayIndex));
        ret = ZEV_PlayPCMToRemote(channel, &file, 0, 0, 1, 1.0f);
        MMACallZevInterfaceError(ret, "ZEV_PlayPCMToRemote");
        MMA_LOG_INFO("ZEV_PlayPCMToRemote ret:%d channel:%d", static_cast<int>(ret),
                     static_cast<int>(channel));
        return;
    }
    int32_t ret = ZEV_StopPlayingFile(pstMma->iPlayIndex);
    MMA_LOG_INFO("ZEV_StopPlayingFile(%d) ret:%d", static_cast<int>(pstMma->iPlayIndex),
                 static_cast<int>(ret));
    ret = ZEV_StopPlayingFileToRemote(channel);
    MMA_LOG_INFO("ZEV_StopPlayingFileToRemote(%d) ret:%d", static_cast<int>(channel),
                 static_cast<int>(ret));
}

void ModifyDeviceOption(uint32_t uiOption)
{
    if ((uiOption & kOptionEc) != 0) {
        int32_t ret = ZEV_SetECStatus(2);
        MMACallZevInterfaceError(ret, "ZEV_SetECStatus");
        MMA_LOG_INFO("ZEV_SetECStatus(%d)", static_cast<int>(ret));
    }
    if ((uiOption & kOptionNr) != 0) {
        uint32_t mode = (uiOption >> 8) & 0xFFu;
        if (mode > kMaxNrMode) {
            mode = 0;
        }
        int32_t ret = ZEV_SetNRStatus(static_cast<int32_t>(mode));
        MMACallZevInterfaceError(ret, "ZEV_SetNRStatus");
        MMA_LOG_INFO("ZEV_SetNRStatus(%d):%d", static_cast<int>(mode), static_cast<int>(ret));
    }
}

// The record direction of the device option: the local side, the remote side or both.
uint32_t RecordSwitchOf(uint32_t uiOption)
{
    bool local = (uiOption & kOptionRecordLocal) != 0;
    bool remote = (uiOption & kOptionRecordRemote) != 0;
    if (local && !remote) {
        return MMA_SWITCH_SEND;
    }
    if (remote && !local) {
        return MMA_SWITCH_RECV;
    }
    return MMA_SWITCH_BOTH;
}

void RecordFileSwitch(tagMMAINSTANCE *pstMma, const tagMMADEVICE *pstDevice)
{
    char name[kRecordNameBytes];
    memcpy(name, pstDevice->szRecordFile, sizeof(name));
    name[sizeof(name) - 1] = '\0';
    if (name[0] == '\0') {
        (void)RecordWavfileStop(pstMma);
        return;
    }
    if (RecordWavfileStart(pstMma, name, RecordSwitchOf(pstDevice->uiOption), nullptr, 0) == 0) {
        MMARaiseChannelEvent(pstMma, MMA_RECORD_START, name, kRecordNameBytes);
    }
}

uint32_t ModifySessionDevice(void *hMma, const tagMMADEVICE *pstDevice)
{
    MMA_LOG_INFO("modify session device");
    if (CheckInstance(hMma) == 0) {
        MMA_LOG_ERR("can not find the instance!");
        return MMA_FAIL;
    }
    tagMMAINSTANCE *pstMma = static_cast<tagMMAINSTANCE *>(hMma);
    uint32_t mask = static_cast<uint32_t>(pstDevice->ulDeviceMask);
    if ((mask & MMA_DEVICE_MASK_PLAY_FILE) != 0) {
        PlayAudioFile(pstMma, pstDevice);
    }
    if ((mask & MMA_DEVICE_MASK_OPTION) != 0) {
        ModifyDeviceOption(pstDevice->uiOption);
        (void)OnSetMicAGCStatu(pstDevice->uiOption);
    }
    if ((mask & MMA_DEVICE_MASK_RECORD_FILE) != 0) {
        RecordFileSwitch(pstMma, pstDevice);
    }
    return MMA_OK;
}

}  // namespace

extern "C" {

uint32_t MMAGetNumDevices(uint32_t uiDeviceType, uint32_t *puiNumDevices)
{
    (void)uiDeviceType;
    if (!MMAIsInited()) {
        MMA_LOG_ERR("mma is uninit!");
        return MMA_ERR_UNINIT;
    }
    if (puiNumDevices == nullptr) {
        MMA_LOG_ERR("puiNumDevices is null!");
        return MMA_ERR_PARAM;
    }
    *puiNumDevices = 1;
    return MMA_OK;
}

uint32_t MMAGetDeviceCaps(uint32_t uiDeviceType, uint32_t uiIndex, tagMMADEVICECAPS *pstDeviceCaps)
{
    return OnGetDeviceCaps(uiDeviceType, uiIndex, pstDeviceCaps);
}

uint32_t MMAModifyVolume(void *hMma, tagMMAVOLUME *pstVolume)
{
    uint32_t check =
        MMACheckChannel(hMma, true, MMA_ERR_NULL_HANDLE, "hMma or pstVolume is null!", pstVolume);
    if (check != 0) {
        return check;
    }
    tagMMAINSTANCE *pstMma = static_cast<tagMMAINSTANCE *>(hMma);
    uint32_t mask = static_cast<uint32_t>(pstVolume->ulVolumeMask);
    if ((mask & kMicGroup) != 0) {
        ModifyMicVolume(pstMma, pstVolume, mask);
    }
    if ((mask & kSpkGroup) != 0) {
        ModifySpkVolume(pstMma, pstVolume, mask);
    }
    MMA_LOG_INFO("MMAModifyVolume()");
    return MMA_OK;
}

uint32_t MMASetGlobalMute(uint32_t iDviVolume, uint32_t iDvoVolume, uint32_t iDeviceOption)
{
    MMA_LOG_INFO("iDeviceOption: 0x%x  iDviVolume:%d  iDvoVolume:%d", iDeviceOption,
                 static_cast<int>(iDviVolume), static_cast<int>(iDvoVolume));
    if (iDeviceOption == kDeviceMic) {
        if (iDviVolume == 1) {
            float scale = 0.0f;
            (void)ZEV_GetMicVolumeScale(&scale);
            if (scale == 0.0f) {
                return MMA_OK;  // already muted: the remembered scale stays
            }
            RememberScale(g_fDviVolumeScale, scale);
            MMA_LOG_INFO("ZEV_GetMicVolumeScale:%f", static_cast<double>(scale));
            int32_t ret = ZEV_SetMicVolumeScale(0.0f);
            MMA_LOG_INFO("ZEV_SetMicVolumeScale isDviVolume = :%d zevResult = %d", 1,
                         static_cast<int>(ret));
            if (ret == 0) {
                return MMA_OK;
            }
            MMACallZevInterfaceError(ret, "ZEV_SetMicVolumeScale");
            return MMA_FAIL;
        }
        if (iDviVolume == 0) {
            float scale = g_fDviVolumeScale.load();
            int32_t ret = ZEV_SetMicVolumeScale(scale);
            if (ret == 0) {
                return MMA_OK;
            }
            MMACallZevInterfaceError(ret, "ZEV_SetMicVolumeScale");
            MMA_LOG_ERR("ZEV_SetMicVolumeScale fail! volumesa = :%f isDviVolume = :%d ret = %d",
                        static_cast<double>(scale), 0, static_cast<int>(ret));
            MMA_LOG_ERR("SetMicVolumeScale fail!");
            return MMA_FAIL;
        }
        return MMA_OK;
    }
    if (iDeviceOption == kDeviceSpk) {
        if (iDvoVolume == 1) {
            MMA_LOG_INFO("ZEV_GetSpeakerVolumeScale start");
            float scale = 0.0f;
            (void)ZEV_GetSpeakerVolumeScale(&scale);
            if (scale == 0.0f) {
                return MMA_OK;
            }
            RememberScale(g_fDvoVolumeScale, scale);
            MMA_LOG_INFO("ZEV_GetSpeakerVolumeScale:%f", static_cast<double>(scale));
            int32_t ret = ZEV_SetSpeakerVolumeScale(0.0f);
            MMA_LOG_INFO("ZEV_SetSpeakerVolumeScale isDvoVolume = :%d zevResult = %d", 1,
                         static_cast<int>(ret));
            if (ret == 0) {
                return MMA_OK;
            }
            MMA_LOG_ERR("ZEV_SetSpeakerVolumeScale fail!");
            return MMA_FAIL;
        }
        if (iDvoVolume == 0) {
            float scale = g_fDvoVolumeScale.load();
            int32_t ret = ZEV_SetSpeakerVolumeScale(scale);
            if (ret == 0) {
                return MMA_OK;
            }
            MMA_LOG_ERR("ZEV_SetSpeakerVolumeScale fail! volume = :%f isDvoVolume = :%d ret = %d",
                        static_cast<double>(scale), 0, static_cast<int>(ret));
            MMA_LOG_ERR("SetSpeakerVolumeScale fail!");
            return MMA_FAIL;
        }
    }
    return MMA_OK;
}

uint32_t MMASetDeviceVolumeScale(uint32_t uiDevice, float fScale)
{
    float scale = 0.0f;
    if (!ClampScale(fScale, &scale)) {
        // Stored, it would be replayed by the unmute and read by the statistics thread.
        MMA_LOG_ERR("MMASetDeviceVolumeScale: scale of device %u is not a number", uiDevice);
        return MMA_ERR_PARAM;
    }
    if (uiDevice == kDeviceSpk) {
        g_fDvoVolumeScale.store(scale);
        int32_t ret = ZEV_SetSpeakerVolumeScale(scale);
        MMA_LOG_INFO("ZEV_SetSpeakerVolumeScale:%f ret=%x", static_cast<double>(scale),
                     static_cast<unsigned>(ret));
    } else if (uiDevice == kDeviceMic) {
        g_fDviVolumeScale.store(scale);
        int32_t ret = ZEV_SetMicVolumeScale(scale);
        MMA_LOG_INFO("ZEV_SetMicVolumeScale:%f ret=%x", static_cast<double>(scale),
                     static_cast<unsigned>(ret));
    }
    return MMA_OK;
}

uint32_t MMAGetDeviceVolumeScale(uint32_t uiDevice, float *pfScale)
{
    if (pfScale == nullptr) {
        MMA_LOG_ERR("pfScale is null!");
        return MMA_ERR_PARAM;
    }
    float scale = 0.0f;
    if (uiDevice == kDeviceSpk) {
        int32_t ret = ZEV_GetSpeakerVolumeScale(&scale);
        MMA_LOG_INFO("ZEV_GetSpeakerVolumeScale:%f ret=%x", static_cast<double>(scale),
                     static_cast<unsigned>(ret));
    } else if (uiDevice == kDeviceMic) {
        int32_t ret = ZEV_GetMicVolumeScale(&scale);
        MMA_LOG_INFO("ZEV_GetMicVolumeScale:%f ret=%x", static_cast<double>(scale),
                     static_cast<unsigned>(ret));
    }
    *pfScale = scale;
    return MMA_OK;
}

uint32_t MMASetSpeakerVolume(uint32_t uiIndex, uint32_t uiVolume)
{
    MMA_LOG_INFO("MMASetSpeakerVolume(%u,%u)", uiIndex, uiVolume);
    int32_t ret = ZEV_SetSpeakerVolume(uiVolume > kMaxVolume ? kMaxVolume : uiVolume);
    if (ret != 0) {
        MMACallZevInterfaceError(ret, "ZEV_SetSpeakerVolume");
        MMA_LOG_ERR("ZEV_SetSpeakerVolume fail! ret(%d)", static_cast<int>(ret));
        return MMA_FAIL;
    }
    MMA_LOG_INFO("ZEV_SetSpeakerVolume ok!");
    return MMA_OK;
}

uint32_t MMAGetSpeakerVolume(uint32_t uiIndex, uint32_t *puiVolume)
{
    (void)uiIndex;
    if (puiVolume == nullptr) {
        MMA_LOG_ERR("puiVolume is null!");
        return MMA_ERR_PARAM;
    }
    uint8_t volume = 0;
    int32_t ret = ZEV_GetSpeakerVolume(&volume);
    if (ret != 0) {
        MMACallZevInterfaceError(ret, "ZEV_GetSpeakerVolume");
        MMA_LOG_ERR("err>ZEV_GetSpeakerVolume(%d)", static_cast<int>(ret));
        return MMA_FAIL;
    }
    *puiVolume = volume;
    MMA_LOG_INFO("MMAGetSpeakerVolume(%d)", static_cast<int>(volume));
    return MMA_OK;
}

uint32_t MMASetMicrophoneVolume(uint32_t uiIndex, uint32_t uiVolume)
{
    MMA_LOG_INFO("MMASetMicrophoneVolume(%u,%u)", uiIndex, uiVolume);
    return MMA_OK;
}

uint32_t MMAGetMicrophoneVolume(uint32_t uiIndex, uint32_t *puiVolume)
{
    (void)uiIndex;
    if (puiVolume == nullptr) {
        MMA_LOG_ERR("puiVolume is null!");
        return MMA_ERR_PARAM;
    }
    *puiVolume = 0;
    return MMA_OK;
}

uint32_t MMAModifyDevice(void *hMma, tagMMADEVICE *pstDevice)
{
    if (!MMAIsInited()) {
        MMA_LOG_ERR("mma is uninit!");
        return MMA_ERR_UNINIT;
    }
    if (pstDevice == nullptr) {
        MMA_LOG_ERR("pstDevice is null!");
        return MMA_ERR_PARAM;
    }
    return hMma == nullptr ? ModifyGlobalDevice(pstDevice) : ModifySessionDevice(hMma, pstDevice);
}

uint32_t MMASetDownAudioANR(void *hMma, uint32_t uiSwitch)
{
    MMA_LOG_INFO("MMASetDownAudioANR bOpenDownAnr %d", static_cast<int>(uiSwitch));
    uint32_t check = MMACheckChannel(hMma, true, MMA_ERR_PARAM, "hMma is null!");
    if (check != 0) {
        return check;
    }
    (void)ZEV_EnableHowlingCheck(1, static_cast<int32_t>(uiSwitch));
    int32_t ret = ZEV_SetDownNRStatus(uiSwitch == 1 ? 1 : 0);
    if (ret != 0) {
        MMA_LOG_ERR("MMASetDownAudioANR fail! ret(%d)", static_cast<int>(ret));
        MMACallZevInterfaceError(ret, "ZEV_SetDownNRStatus");
        return MMA_FAIL;
    }
    return MMA_OK;
}

uint32_t MMASetTouseRedPtValueSwitch(uint32_t uiSwitch)
{
    MMA_LOG_INFO("g_bUseREDPtValue(%d)", static_cast<int>(uiSwitch));
    MMASetUseRedPtValue(uiSwitch);
    return MMA_OK;
}

uint32_t MMAShareBGM(void)
{
    return MMA_OK;
}

uint32_t MMASetEnabeAudioEngine(void)
{
    return MMA_OK;
}

}  // extern "C"
