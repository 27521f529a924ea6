// The media API's audio processing calls: bandwidth limit, network adaptation, jitter buffer,
// close wait, keep-alive and chip-encryption switches, noise reduction, background music,
// redundancy, up/down speed, equaliser, echo cancellation, H.460, multiplex, MOS interval, play
// delay, audio mode, tunnel repeat counts and link type.
#include <stdint.h>

#include "MediaAecParams.h"
#include "MediaApiCalls.h"
#include "MediaAudioEqConfig.h"

namespace {

constexpr MediaApiMissing kBwLimitAudioNull{"pAudio NULL ", MEDIA_RET_FAIL};
constexpr int kEqBands = 10;

/* The audio service's record: the API record after its direction. */
tagAUDIOEQCONFIG EqServiceRecord(const tagMEDIA_S_EQ_CONFIG &rRecord)
{
    return {rRecord.uiSecondWord, rRecord.astRate[0], rRecord.astRate[1], rRecord.astRate[2]};
}

/* The head line ("SetEQParams" or "GetEQParams") and the ten band lines. */
void LogEq(const CMediaEqConfig &rConfig, bool bSet)
{
    const CMediaEqConfig::Rate *r = rConfig.m_astRate;
    if (bSet) {
        MEDIAAPI_LOG(E_LOG_INFO,
                     "SetEQParams setDirection %d, 8K(%d,%d,%d) 16K(%d,%d,%d) 48K(%d,%d,%d)",
                     rConfig.m_uiDirection, r[0].iValue1, r[0].iValue2, r[0].iValue3, r[1].iValue1,
                     r[1].iValue2, r[1].iValue3, r[2].iValue1, r[2].iValue2, r[2].iValue3);
    } else {
        MEDIAAPI_LOG(E_LOG_INFO,
                     "GetEQParams setDirection %d, 8K(%d,%d,%d) 16K(%d,%d,%d) 48K(%d,%d,%d)",
                     rConfig.m_uiDirection, r[0].iValue1, r[0].iValue2, r[0].iValue3, r[1].iValue1,
                     r[1].iValue2, r[1].iValue3, r[2].iValue1, r[2].iValue2, r[2].iValue3);
    }
    for (int b = 0; b < kEqBands; ++b) {
        MEDIAAPI_LOG(
            E_LOG_INFO, "index:%d 8K(%d,%d,%d) 16K(%d,%d,%d) 48K(%d,%d,%d)", b,
            r[0].astBand[b].uiBandWord, r[0].astBand[b].sBandHalf1, r[0].astBand[b].sBandHalf2,
            r[1].astBand[b].uiBandWord, r[1].astBand[b].sBandHalf1, r[1].astBand[b].sBandHalf2,
            r[2].astBand[b].uiBandWord, r[2].astBand[b].sBandHalf1, r[2].astBand[b].sBandHalf2);
    }
}

}  // namespace

// Frame: checked, no entry trace, "g_bInitial false ". The result follows the main video
// controller alone.
int MEDIA_SetRtpBandWidthLimitMode(_MEDIA_BWLIMITMODE_E enRtpBwLimitMode)
{
    MEDIA_API_CHECKED_UNTRACED(kMediaInitialFalse);
    const CAudio *pAudio = MediaApiAudio(kBwLimitAudioNull);
    if (pAudio == nullptr) {
        return kBwLimitAudioNull.iResult;
    }
    const unsigned int uiMode = static_cast<unsigned int>(enRtpBwLimitMode);
    MEDIAAPI_LOG(E_LOG_INFO, "MEDIA_SetRtpBandWidthLimitMode enRtpBwLimitMode: %u", uiMode);
    if (pAudio->SetRtpBandWidthLimitMode(enRtpBwLimitMode) != 0) {
        MEDIAAPI_LOG(E_LOG_ERROR, "SetRtpBandWidthLimitMode fail! enRtpBwLimitMode[%u]", uiMode);
    }
    if (MediaApiService()->GetVideoPtr() == nullptr) {
        MEDIAAPI_LOG(E_LOG_ERROR, "pVideo NULL ");
        return MEDIA_RET_FAIL;
    }
    return MEDIA_RET_OK;
}

// Frame: checked, no entry trace, silent.
int MEDIA_SetNetAte(int32_t iAteMode)
{
    MEDIA_API_CHECKED_UNTRACED(kMediaSilent);
    const CAudio *pAudio = MediaApiAudio();
    if (pAudio == nullptr) {
        return MEDIA_RET_FAIL;
    }
    int iResult = pAudio->SetNetAte(iAteMode);
    if (iResult != 0) {
        MEDIAAPI_LOG(E_LOG_ERROR, "SetNetAte fail! iRet:%d, atemode %d", iResult, iAteMode);
        return MEDIA_RET_FAIL;
    }
    MEDIAAPI_LOG(E_LOG_INFO, "SetNetAte success! iRet:%d", iResult);
    return MEDIA_RET_OK;
}

// Frame: checked, no entry trace, silent. A null record is refused before the controller.
int MEDIA_SetJitBuf_Params(const tagMEDIA_S_JITBUF_PARAMS *pstParams)
{
    MEDIA_API_CHECKED_UNTRACED(kMediaSilent);
    MEDIA_API_RETURN_IF_NULL(pstParams, "pstParams is NULL");
    const CAudio *pAudio = MediaApiAudio();
    if (pAudio == nullptr) {
        return MEDIA_RET_FAIL;
    }
    int iResult = pAudio->SetJitBuf_Params(pstParams);
    if (iResult != 0) {
        MEDIAAPI_LOG(E_LOG_ERROR, "SetJitBuf_Params fail! iRet:%d", iResult);
        return MEDIA_RET_FAIL;
    }
    MEDIAAPI_LOG(E_LOG_INFO, "SetJitBuf_Params success! iRet:%d", iResult);
    return MEDIA_RET_OK;
}

// Frame: checked, no entry trace, silent.
int MEDIA_SetAudioCloseWait(int32_t iCloseWait)
{
    MEDIA_API_CHECKED_UNTRACED(kMediaSilent);
    CAudio *pAudio = MediaApiAudio();
    if (pAudio == nullptr) {
        return MEDIA_RET_FAIL;
    }
    int iResult = pAudio->SetAudioCloseWait(iCloseWait);
    if (iResult != 0) {
        MEDIAAPI_LOG(E_LOG_ERROR, "MEDIA_SetAudioCloseWait fail! iRet:%d, iCloseWait %d", iResult,
                     iCloseWait);
        return MEDIA_RET_FAIL;
    }
    MEDIAAPI_LOG(E_LOG_INFO, "MEDIA_SetAudioCloseWait success! iRet:%d", iResult);
    return MEDIA_RET_OK;
}

// Frame: bare with the service gate. The service's answer unchanged.
int MEDIA_SetSendEmptyAudioPktEnable(uint32_t uiSwitch)
{
    MEDIA_SERVICE_GATE();
    return MediaApiService()->SetSendEmptyAudioPktEnable(uiSwitch);
}

// Frame: bare with the service gate. The service's answer unchanged.
int MEDIA_SetAudioEnableChipEncrypt(uint32_t uiSwitch)
{
    MEDIA_SERVICE_GATE();
    return MediaApiService()->SetAudioEnableChipEncrypt(uiSwitch);
}

// Frame: checked. The service's answer unchanged.
int MEDIA_SetAudioDownANR(uint32_t uiSessionId, uint32_t bDownAnr)
{
    MEDIA_API_CHECKED(kMediaNotInit);
    MEDIAAPI_LOG(E_LOG_INFO, "MEDIA_SetAudioDownANR start, bDownAnr = %u", bDownAnr);
    return MediaApiService()->SetAudioDownANR(uiSessionId, bDownAnr);
}

// Frame: checked. The service's answer unchanged.
int MEDIA_ShareBGM(uint32_t uiSessionId, uint32_t bOpen)
{
    MEDIA_API_CHECKED(kMediaNotInit);
    MEDIAAPI_LOG(E_LOG_INFO, "ShareBGM start, bOpen = %u", bOpen);
    return MediaApiService()->ShareBGM(uiSessionId, bOpen);
}

// Frame: checked, silent. The controller's answer unchanged; the controller lives as long as
// the service.
int MEDIA_SetAudioIsToUseRedPt(uint32_t uiSwitch)
{
    MEDIA_API_CHECKED(kMediaSilent);
    return MediaApiService()->GetAudioPtr()->SetTouseRedPtSwitch(uiSwitch);
}

// Frame: checked, silent. The controller's answer unchanged.
int MEDIA_EnableUpDownSpeed(uint32_t uiSwitch)
{
    MEDIA_API_CHECKED(kMediaSilent);
    return MediaApiService()->GetAudioPtr()->EnableUpDownSpeed(uiSwitch);
}

// Frame: checked.
int MEDIA_SetEQParams(const tagMEDIA_S_EQ_CONFIG *pstEqConfig)
{
    MEDIA_API_CHECKED(kMediaNotInit);
    MEDIA_API_RETURN_IF_NULL(pstEqConfig, "pstEqConfig is null!");
    CMediaEqConfig config;
    const tagAUDIOEQCONFIG stRecord = EqServiceRecord(*pstEqConfig);
    config.copyConfig(&stRecord);
    config.m_uiDirection = pstEqConfig->uiDirection;
    LogEq(config, true);
    return MediaApiAudioCall(kMediaAudioNull, "SetEQParams fail",
                             [&](CAudio &rAudio) { return rAudio.SetEQParams(config); });
}

// Frame: checked. The record's direction is read, never written.
int MEDIA_GetEQParams(tagMEDIA_S_EQ_CONFIG *pstEqConfig)
{
    MEDIA_API_CHECKED(kMediaNotInit);
    MEDIA_API_RETURN_IF_NULL(pstEqConfig, "pstEqConfig is null!");
    CMediaEqConfig config;
    config.m_uiDirection = pstEqConfig->uiDirection;
    MEDIAAPI_LOG(E_LOG_INFO, "GetEQParams setDirection %d", config.m_uiDirection);
    int iResult = MediaApiAudioCall(kMediaAudioNull, "GetEQParams fail",
                                    [&](CAudio &rAudio) { return rAudio.GetEQParams(config); });
    if (iResult == MEDIA_RET_OK) {
        tagAUDIOEQCONFIG stRecord = EqServiceRecord(*pstEqConfig);
        config.convertConfig(&stRecord);
        pstEqConfig->uiSecondWord = stRecord.uiSecondWord;
        pstEqConfig->astRate[0] = stRecord.stRate8k;
        pstEqConfig->astRate[1] = stRecord.stRate16k;
        pstEqConfig->astRate[2] = stRecord.stRate48k;
        LogEq(config, false);
    }
    return iResult;
}

// Frame: checked.
int MEDIA_SetAecParams(const tagMEDIA_S_AEC_PARAMS *pstAecParams)
{
    MEDIA_API_CHECKED(kMediaNotInit);
    MEDIA_API_RETURN_IF_NULL(pstAecParams, "pstAecParams is NULL");
    return MediaApiAudioCall(kMediaAudioNull, "SetAECParams fail", [&](CAudio &rAudio) {
        CMeidaAecParams params;
        params.m_ucCngMode = pstAecParams->ucCngMode;
        params.m_ucPureDelay = pstAecParams->ucPureDelay;
        params.m_usNearAllPassEnergy = pstAecParams->usNearAllPassEnergy;
        params.m_ucNearCleanSupEnergy = pstAecParams->ucNearCleanSupEnergy;
        params.m_ucMode = pstAecParams->ucMode;
        params.m_ucSampleRate = pstAecParams->ucSampleRate;
        MEDIAAPI_LOG(E_LOG_INFO,
                     "SetAECParams ucCngMode %d, ucPureDelay %d, usNearAllPassEnergy %d, "
                     "ucNearCleanSupEnergy %d, ucMode %d, ucSampleRate %d",
                     params.m_ucCngMode, params.m_ucPureDelay, params.m_usNearAllPassEnergy,
                     params.m_ucNearCleanSupEnergy, params.m_ucMode, params.m_ucSampleRate);
        return rAudio.SetAECParams(params);
    });
}

// Frame: checked.
int MEDIA_SetH460Type(uint8_t ucType)
{
    MEDIA_API_CHECKED(kMediaNotInit);
    return MediaApiAudioCall(kMediaAudioNull, "SetH460Type fail",
                             [&](CAudio &rAudio) { return rAudio.SetH460Type(ucType); });
}

// Frame: checked.
int MEDIA_SetMultiplexMode(uint32_t uiMode)
{
    MEDIA_API_CHECKED(kMediaNotInit);
    MEDIAAPI_LOG(E_LOG_INFO, "MEDIA_SetMultiplexMode uiCallId: %d", uiMode);
    return MediaApiAudioCall(kMediaAudioNull, "SetMultiplexMode fail",
                             [&](CAudio &rAudio) { return rAudio.SetMultiplexMode(uiMode); });
}

// Frame: checked.
int MEDIA_SetMosTime(uint32_t uiMosTime)
{
    MEDIA_API_CHECKED(kMediaNotInit);
    MEDIAAPI_LOG(E_LOG_INFO, "MEDIA_SetMosTime uiMosTime: %d", uiMosTime);
    return MediaApiAudioCall(kMediaAudioNull, "SetNetInfoInterval fail",
                             [&](CAudio &rAudio) { return rAudio.SetNetInfoInterval(uiMosTime); });
}

// Frame: checked.
int MEDIA_SetAudioPlayDelay(int32_t iDelay)
{
    MEDIA_API_CHECKED(kMediaNotInit);
    MEDIAAPI_LOG(E_LOG_INFO, "SetAudioPlayDelay delay: %d", iDelay);
    return MediaApiAudioCall(kMediaAudioNull, "SetAudioPlayDelay fail",
                             [&](CAudio &rAudio) { return rAudio.SetAudioPlayDelay(iDelay); });
}

// Frame: checked. The controller writes the caller's word itself.
int MEDIA_GetAudioMode(uint32_t *puiAuidoMode)
{
    MEDIA_API_CHECKED(kMediaNotInit);
    MEDIA_API_RETURN_IF_NULL(puiAuidoMode, "puiAuidoMode is NULL");
    int iResult = MediaApiAudioCall(kMediaAudioNull, "GetAudioMode fail", [&](CAudio &rAudio) {
        return rAudio.GetAudioMode(*puiAuidoMode);
    });
    if (iResult == MEDIA_RET_OK) {
        MEDIAAPI_LOG(E_LOG_INFO, "GetAudioMode(%u) success", *puiAuidoMode);
    }
    return iResult;
}

// Frame: checked, silent. A null record is refused before the controller.
int MEDIA_SetAudioPktRedNumInPxt(const tagMedia_S_AUDIO_PKT_RED_NUM_PXT *pstRedNum)
{
    MEDIA_API_CHECKED(kMediaSilent);
    MEDIA_API_RETURN_IF_NULL(pstRedNum, "pstRedNum is NULL");
    const CAudio *pAudio = MediaApiAudio();
    if (pAudio == nullptr) {
        return MEDIA_RET_FAIL;
    }
    int iResult = pAudio->SetAudioPktRedNumInPxt(pstRedNum);
    if (iResult != 0) {
        MEDIAAPI_LOG(E_LOG_ERROR, "SetAudioPktRedNumInPxt fail! iRet:%d", iResult);
        return MEDIA_RET_FAIL;
    }
    MEDIAAPI_LOG(E_LOG_INFO, "SetAudioPktRedNumInPxt success! iRet:%d", iResult);
    return MEDIA_RET_OK;
}

// Frame: checked, silent.
int MEDIA_SetLinkType(uint32_t uiLinkType)
{
    MEDIA_API_CHECKED(kMediaSilent);
    const CAudio *pAudio = MediaApiAudio();
    if (pAudio == nullptr) {
        return MEDIA_RET_FAIL;
    }
    int iResult = pAudio->SetLinkType(uiLinkType);
    if (iResult != 0) {
        MEDIAAPI_LOG(E_LOG_ERROR, "SetLinkType fail! iRet:%d", iResult);
        return MEDIA_RET_FAIL;
    }
    MEDIAAPI_LOG(E_LOG_INFO, "SetLinkType! iRet:%d", iResult);
    return MEDIA_RET_OK;
}
