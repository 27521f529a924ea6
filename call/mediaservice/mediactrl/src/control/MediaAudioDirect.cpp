// Audio control: the settings and queries that go straight to the audio service on the
// caller's thread, one service function each.
#include <inttypes.h>

#include "MediaAudio.h"
#include "MediaAudioCall.h"

namespace {

int Result(uint32_t ulResult)
{
    return static_cast<int>(ulResult);
}

}  // namespace

int CAudio::ConnectTC(char *pszText, int &riNumber) const
{
    return Result(MMA_CALL(0, MMAConnectTC, pszText, &riNumber));
}

int CAudio::DisConnectTC() const
{
    return Result(MMA_CALL(0, MMADisConnectTC));
}

int CAudio::SetEnableAudioEngine(uint32_t /*uiSwitch*/) const
{
    return Result(MMA_CALL(0, MMASetEnabeAudioEngine));
}

int CAudio::GetDeviceNum(uint32_t uiType, uint32_t &ruiCount) const
{
    return Result(MMA_CALL(0, MMAGetNumDevices, uiType, &ruiCount));
}

int CAudio::PxtInitSubTunnel() const
{
    return Result(MMA_CALL(0, MMAPxtInitSubTunnel));
}

int CAudio::PxtUninitSubTunnel() const
{
    return Result(MMA_CALL(0, MMAPxtUninitSubTunnel));
}

int CAudio::PxtBindSubTunnel(int iValue) const
{
    return Result(MMA_CALL(0, MMAPxtBindSubTunnel, static_cast<uint32_t>(iValue)));
}

int CAudio::GetSpeakerVolume(uint32_t uiIndex, uint32_t *puiVolume) const
{
    return Result(MMA_CALL(0, MMAGetSpeakerVolume, uiIndex, puiVolume));
}

int CAudio::SetSpeakerVolume(uint32_t uiIndex, uint32_t uiVolume) const
{
    return Result(MMA_CALL(0, MMASetSpeakerVolume, uiIndex, uiVolume));
}

int CAudio::GetMicroPhoneVolume(uint32_t uiIndex, uint32_t *puiVolume) const
{
    return Result(MMA_CALL(0, MMAGetMicrophoneVolume, uiIndex, puiVolume));
}

int CAudio::SetMicroPhoneVolume(uint32_t uiIndex, uint32_t uiVolume) const
{
    return Result(MMA_CALL(0, MMASetMicrophoneVolume, uiIndex, uiVolume));
}

int CAudio::SetDeviceVolumeScale(uint32_t uiDevice, float fScale) const
{
    return Result(MMA_CALL(0, MMASetDeviceVolumeScale, uiDevice, fScale));
}

int CAudio::GetDeviceVolumeScale(uint32_t uiDevice, float *pfScale) const
{
    return Result(MMA_CALL(0, MMAGetDeviceVolumeScale, uiDevice, pfScale));
}

int CAudio::SetTouseRedPtSwitch(uint32_t uiSwitch) const
{
    return Result(MMA_CALL(0, MMASetTouseRedPtValueSwitch, uiSwitch));
}

int CAudio::EnableUpDownSpeed(uint32_t uiSwitch) const
{
    return Result(MMA_CALL(0, MMAEnableUpDownSpeed, uiSwitch));
}

int CAudio::SetNetworkType(uint32_t uiType) const
{
    return Result(MMA_CALL(0, MMASetNetworkType, uiType));
}

int CAudio::SetNetAte(int iMode) const
{
    return Result(MMA_CALL(0, MMASetNetAte, static_cast<uint32_t>(iMode)));
}

int CAudio::GetDeviceStautus(uint32_t &ruiStatus) const
{
    return Result(MMA_CALL(0, MMAGetDeviveStatus, &ruiStatus));
}

int CAudio::SetAudioPlayDelay(int iDelay) const
{
    return Result(MMA_CALL(0, MMASetAudioPlayDelay, iDelay));
}

int CAudio::GetAudioMode(uint32_t &ruiMode) const
{
    return Result(MMA_CALL(0, MMAGetAudioMode, &ruiMode));
}

int CAudio::SetSpkDevMute(int iSwitch) const
{
    return Result(MMA_CALL(0, MMASetSpkDevMute, iSwitch));
}

int CAudio::SetMicDevMute(int iSwitch) const
{
    return Result(MMA_CALL(0, MMASetMicDevMute, iSwitch));
}

int CAudio::SetWaveoutMute(int iSwitch) const
{
    return Result(MMA_CALL(0, MMASetWaveoutMute, iSwitch));
}

int CAudio::GetMicDevMute(int *piSwitch) const
{
    return Result(MMA_CALL(0, MMAGetMicDevMute, piSwitch));
}

int CAudio::GetSpkDevMute(int *piSwitch) const
{
    return Result(MMA_CALL(0, MMAGetSpkDevMute, piSwitch));
}

int CAudio::GetWaveoutMute(int *piSwitch) const
{
    return Result(MMA_CALL(0, MMAGetWaveoutMute, piSwitch));
}

int CAudio::GetVersion(char *pszVersion, uint32_t uiVersionLen, char *pszTCVersion,
                       uint32_t uiTCVersionLen) const
{
    return Result(
        MMA_CALL(0, MMAGetVersion, pszVersion, uiVersionLen, pszTCVersion, uiTCVersionLen));
}

int CAudio::GetTCLog() const
{
    return Result(MMA_CALL(0, MMAGetTCLog));
}

int CAudio::CreateRTPIndex(uint32_t /*uiValue1*/, uint32_t /*uiValue2*/, uint32_t /*uiValue3*/,
                           uint32_t /*uiValue4*/) const
{
    return Result(MMA_CALL(0, MMAGetIndex));
}

int CAudio::SetRtpBandWidthLimitMode(_MEDIA_BWLIMITMODE_E enMode) const
{
    return Result(MMA_CALL(0, MMASetRtpBwLimitMode, static_cast<uint32_t>(enMode)));
}

int CAudio::SetLinkType(uint32_t uiLinkType) const
{
    MEDIASERVICE_LOG(E_LOG_INFO, "SetLinkType LinkType = %u", uiLinkType);
    return Result(MMA_CALL(0, MMASetLinkType, uiLinkType));
}

int CAudio::SetAudioAnr(uint32_t uiValue1, uint16_t usValue2, uint16_t usValue3) const
{
    MEDIASERVICE_LOG(E_LOG_INFO, "SetAudioAnr(%x, %d, %d)", uiValue1, usValue2, usValue3);
    return Result(MMA_CALL(0, MMASetAnr, uiValue1, usValue2, usValue3));
}

int CAudio::SetH460Type(uint8_t ucType) const
{
    MEDIASERVICE_LOG(E_LOG_INFO, "SetH460Type(%d)", ucType);
    return Result(MMA_CALL(0, MMASetH460Type, ucType));
}

int CAudio::SetMultiplexMode(uint32_t uiMode) const
{
    MEDIASERVICE_LOG(E_LOG_INFO, "SetMultiplexMode(%u)", uiMode);
    return Result(MMA_CALL(0, MMASetMultiplexMode, uiMode));
}

int CAudio::GetSpeakOutputLevel(uint32_t /*uiIndex*/, uint32_t *puiLevel) const
{
    MEDIASERVICE_TRACE("GetSpeakOutputLevel");
    uint32_t ulResult = MMA_CALL(0, MMAGetSpeakerOutLevel, puiLevel);
    if (ulResult != 0) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "GetSpeakOutputLevel failed");
    }
    return Result(ulResult);
}

int CAudio::GetMicroInputLevel(uint32_t uiIndex, uint32_t *puiLevel) const
{
    MEDIASERVICE_TRACE("GetMicroInputLevel");
    MEDIASERVICE_LOG(E_LOG_INFO, "GetMicroInputLevel iIdx = %u", uiIndex);
    uint32_t ulResult = MMA_CALL(0, MMAGetMicInputLevel, puiLevel);
    if (ulResult != 0) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "GetMicroInputLevel failed");
    }
    return Result(ulResult);
}

int CAudio::SetKwtOrPxtTunnel(uint32_t /*uiKind*/) const
{
    MEDIASERVICE_TRACE("SetKwtOrPxtTunnel");
    uint32_t ulResult = MMA_CALL(0, MMAInitTunnel);
    if (ulResult != 0) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "set InitTunnel failed");
    }
    return Result(ulResult);
}

int CAudio::SetRedLevel(uint32_t uiLevel) const
{
    MEDIASERVICE_TRACE("SetRedLevel");
    MEDIASERVICE_LOG(E_LOG_INFO, "SetRedLevel level = %u", uiLevel);
    uint32_t ulResult = MMA_CALL(0, MMASetRedunLevel, uiLevel);
    if (ulResult != 0) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "SetRedLevel failed");
    }
    return Result(ulResult);
}

int CAudio::SetNetInfoInterval(uint32_t uiSeconds) const
{
    MEDIASERVICE_TRACE("SetNetInfoInterval");
    MEDIASERVICE_LOG(E_LOG_INFO, "SetNetInfoInterval %u", uiSeconds);
    uint32_t ulResult = MMA_CALL(0, MMASetNetInterval, uiSeconds);
    if (ulResult != 0) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "SetNetInfoInterval failed");
    }
    return Result(ulResult);
}

int CAudio::SetAudioCloseWait(int iMilliseconds)
{
    MEDIASERVICE_TRACE("SetAudioCloseWait");
    // The service waits this long after a channel's full close; Close waits for it as well.
    m_uiCloseWaitMs = static_cast<uint32_t>(iMilliseconds);
    uint32_t ulResult = MMA_CALL(0, MMASetCloseWait, static_cast<uint32_t>(iMilliseconds));
    if (ulResult != 0) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "SetAudioCloseWait failed, errcode: %u", ulResult);
    }
    return Result(ulResult);
}

int CAudio::SetNetQosInfo(const _SET_QOS_INFO *pstQosInfo) const
{
    MEDIASERVICE_TRACE("SetNetQosInfo");
    uint32_t ulResult = MMA_CALL(0, MMASetQosInfo, const_cast<_SET_QOS_INFO *>(pstQosInfo));
    if (ulResult != 0) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "SetNetQosInfo failed");
    }
    return Result(ulResult);
}

int CAudio::SetRecordFunc(uintptr_t ulRecordFunc) const
{
    MEDIASERVICE_TRACE("SetRecordFunc");
    MEDIASERVICE_LOG(E_LOG_INFO, "SetRecordFunc address = %" PRIxPTR, ulRecordFunc);
    uint32_t ulResult = MMA_CALL(0, MMASetRecordCallBack, ulRecordFunc);
    if (ulResult != 0) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "SetRecordFunc failed");
    }
    return Result(ulResult);
}

int CAudio::SetRoute(int iRoute) const
{
    MEDIASERVICE_TRACE("SetRoute");
    MEDIASERVICE_LOG(E_LOG_INFO, "CAudio::SetRoute, route: %d", iRoute);
    uint32_t ulResult = MMA_CALL(0, MMASetRouting, static_cast<uint32_t>(iRoute));
    if (ulResult != 0) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "MMASetRouting failed, errcode: %d", Result(ulResult));
    }
    return Result(ulResult);
}

int CAudio::SetEnableAudioRoute(uint32_t uiSwitch) const
{
    MEDIASERVICE_TRACE("SetEnableAudioRoute");
    MEDIASERVICE_LOG(E_LOG_INFO, "CAudio::SetEnableAudioRoute, enable: %u", uiSwitch);
    uint32_t ulResult = MMA_CALL(0, MMASetEnableAudioRoute, uiSwitch);
    if (ulResult != 0) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "MMASetEnableAudioRoute failed, errcode: %d",
                         Result(ulResult));
    }
    return Result(ulResult);
}

int CAudio::GetInputRoute(uint32_t &ruiRoute) const
{
    MEDIASERVICE_TRACE("GetInputRoute");
    return Result(MMA_CALL(0, MMAGetInputRoute, &ruiRoute));
}

int CAudio::GetOutputRoute(uint32_t &ruiRoute) const
{
    MEDIASERVICE_TRACE("GetOutputRoute");
    return Result(MMA_CALL(0, MMAGetOutputRoute, &ruiRoute));
}

int CAudio::PauseFileConf(uint32_t uiValue) const
{
    MEDIASERVICE_TRACE("PauseFileConf");
    return Result(MMA_CALL(0, MMAPausePlayFileConf, uiValue));
}

int CAudio::StopPlayFileConf() const
{
    MEDIASERVICE_TRACE("StopPlayFileConf");
    return Result(MMA_CALL(0, MMAStopPlayFileConf));
}

int CAudio::SetEnableAutoTest(uint32_t uiSwitch) const
{
    MEDIASERVICE_TRACE("SetEnableAutoTest");
    return Result(MMA_CALL(0, MMAEnableAutoTest, uiSwitch));
}

int CAudio::SetOpenSLESMode(int iMode) const
{
    MEDIASERVICE_TRACE("SetOpenSLESMode");
    return Result(MMA_CALL(0, MMASetOpenSLESMode, static_cast<uint32_t>(iMode)));
}

int CAudio::SetDotdataCollectDuration(uint32_t uiDuration) const
{
    MEDIASERVICE_TRACE("SetDotdataCollectDuration");
    uint32_t ulResult = MMA_CALL(0, MMASetDotdataCollectDuration, uiDuration);
    if (ulResult != 0) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "SetDotdataCollectDuration failed, errcode: %u", ulResult);
    }
    return Result(ulResult);
}

int CAudio::SetAudioSendECPkt(uint32_t uiSwitch) const
{
    MEDIASERVICE_TRACE("SetAudioSendECPkt");
    return Result(MMA_CALL(0, MMASetEnableECPkt, uiSwitch));
}

int CAudio::SetSendEmptyAudioPktEnable(uint32_t uiSwitch) const
{
    MEDIASERVICE_TRACE("SetSendEmptyAudioPktEnable");
    return Result(MMA_CALL(0, MMASetSendEmptyAudioPktEnable, uiSwitch));
}

int CAudio::SetAudioEnableChipEncrypt(uint32_t uiSwitch) const
{
    MEDIASERVICE_TRACE("SetAudioEnableChipEncrypt");
    return Result(MMA_CALL(0, MMAEnableChipEncrypt, uiSwitch));
}
