// The media API's video control calls: key frames and TMMBR, the auxiliary stream, encoder
// settings, the application state, the video and data controls, the IPC handle, the capture
// hardware parameters, network adaptation, pictures, the capture index and face beauty.
#include <stdint.h>

#include "MediaApiCalls.h"
#include "MediaRequestVideo.h"

namespace {

/* The channel type of MEDIA_SetCabacEnableEx that selects the data encoder. */
constexpr uint32_t kCabacDataChannel = 2;

void FillVideoControl(CVideoControl &rRequest, const tagMEDIA_S_VIDEO_CONTROL &rRecord)
{
    rRequest.m_uiSessionId = rRecord.uiSessionId;
    rRequest.m_uiOption = rRecord.ucOption;
    rRequest.m_uiModule = rRecord.ucModule;
    rRequest.m_bSync = rRecord.uiSync;
}

/* The video controller for the hardware calls: 3 for a null record, 1 without a controller. */
int HardwareCheck(const tagMEDIA_S_HARDWARE_PARAMS *pstParams)
{
    MEDIA_API_RETURN_IF_NULL(pstParams, "pstParams is NULL");
    return MediaApiVideo() != nullptr ? MEDIA_RET_OK : MEDIA_RET_FAIL;
}

}  // namespace

// Frame: bare. Nothing to do.
int MEDIA_SendIdr(void)
{
    return MEDIA_RET_OK;
}

// Frame: bare. Nothing to do: TMMBR reaches the encoders through the engine's bandwidth report.
int MEDIA_SetTmmbr(void)
{
    return MEDIA_RET_OK;
}

// Frame: bare with the service gate. Only the bandwidth of the record is read; channel type 1
// is the data video.
int MEDIA_RecvTmmbr(uint32_t uiSessionId, uint32_t uiChannelType,
                    const tagMEDIA_S_TMMBR_REQ *pstTmmbrReq)
{
    MEDIA_SERVICE_GATE();
    MEDIA_API_RETURN_IF_NULL(pstTmmbrReq, "pstTmmbrReq is NULL");
    return MediaApiResult(MediaApiService()->RecvTmmbr(uiSessionId, static_cast<int>(uiChannelType),
                                                       pstTmmbrReq->uiBandwidth),
                          "RecvTmmbr fail");
}

// Frame: bare with the service gate. The service's answer unchanged.
int MEDIA_UpdateZentaAuxCodec(uint32_t uiSessionId, uint32_t uiWidth, uint32_t uiHeight,
                              uint32_t uiFrameRate)
{
    MEDIA_SERVICE_GATE();
    MEDIAAPI_LOG(E_LOG_INFO, "MEDIA_UpdateZentaAuxCodec ssd:%u, %ux%u@%ufps", uiSessionId, uiWidth,
                 uiHeight, uiFrameRate);
    return MediaApiService()->UpdateZentaAuxCodec(uiSessionId, uiWidth, uiHeight, uiFrameRate);
}

// Frame: bare with the service gate. The service's answer unchanged (so for the ones below).
int MEDIA_SetVideoResizeMode(uint32_t uiSessionId, uint32_t uiMode)
{
    MEDIA_SERVICE_GATE();
    return MediaApiService()->SetMainVideoEncResizeMode(uiSessionId, uiMode);
}

int MEDIA_SetVideoAppState(uint32_t uiState)
{
    MEDIA_SERVICE_GATE();
    return MediaApiService()->SetVideoAppState(uiState);
}

int MEDIA_SetNeedRemainFrame(uint32_t uiSessionId, uint32_t uiValue1, uint32_t uiValue2)
{
    MEDIA_SERVICE_GATE();
    return MediaApiService()->SetNeedRemainFrame(uiSessionId, uiValue1, uiValue2);
}

int MEDIA_GetVideoTmmbrBuffer(uint32_t uiSessionId, uint32_t *puiBuffer)
{
    MEDIA_SERVICE_GATE();
    return MediaApiService()->GetVideoTmmbrBuffer(uiSessionId, puiBuffer);
}

int MEDIA_SetVideoLinkedInfo(uint32_t uiSessionId, void *pvInfo, uint32_t uiLength)
{
    MEDIA_SERVICE_GATE();
    return MediaApiService()->SetMainVideoLinkedInfo(uiSessionId, pvInfo, uiLength);
}

int MEDIA_SetSendECPktEnable(uint32_t uiSwitch)
{
    MEDIA_SERVICE_GATE();
    return MediaApiService()->SetEnableSendECPkt(uiSwitch);
}

int MEDIA_SetVideoCabacEnable(uint32_t uiSwitch)
{
    MEDIA_SERVICE_GATE();
    return MediaApiService()->SetVideoCabacEnable(uiSwitch);
}

// Frame: checked, no entry trace, "g_bInitial false ".
int MEDIA_SetZentaAuxMTU(uint32_t uiSessionId, uint32_t uiMtu)
{
    MEDIA_API_CHECKED_UNTRACED(kMediaInitialFalse);
    return MediaApiResult(MediaApiService()->SetZentaAuxMTU(uiSessionId, uiMtu),
                          "SetZentaAuxMTU fail");
}

// Frame: checked, no entry trace, silent. Audio first: its refusal leaves the video untouched.
int MEDIA_SetDotdataCollectDuration(uint32_t uiDuration)
{
    MEDIA_API_CHECKED_UNTRACED(kMediaSilent);
    const CAudio *pAudio = MediaApiAudio();
    if (pAudio == nullptr) {
        return MEDIA_RET_FAIL;
    }
    int iResult = pAudio->SetDotdataCollectDuration(uiDuration);
    if (iResult != 0) {
        MEDIAAPI_LOG(E_LOG_ERROR, "pAudio->SetDotdataCollectDuration fail! iRet:%d, uiDuration %u",
                     iResult, uiDuration);
        return MEDIA_RET_FAIL;
    }
    const CVideo *pVideo = MediaApiVideo();
    if (pVideo == nullptr) {
        return MEDIA_RET_FAIL;
    }
    iResult = static_cast<int>(pVideo->SetDotdataCollectDuration(uiDuration));
    if (iResult != 0) {
        MEDIAAPI_LOG(E_LOG_ERROR, "pVideo->SetDotdataCollectDuration fail! iRet:%d, uiDuration %u",
                     iResult, uiDuration);
        return MEDIA_RET_FAIL;
    }
    MEDIAAPI_LOG(E_LOG_INFO, "MEDIA_SetDotdataCollectDuration success! iRet:%d", iResult);
    return MEDIA_RET_OK;
}

// Frame: checked.
int MEDIA_VideoControl(const tagMEDIA_S_VIDEO_CONTROL *pstVideoControl)
{
    MEDIA_API_CHECKED(kMediaNotInit);
    MEDIA_API_RETURN_IF_NULL(pstVideoControl, "pstVideoControl is null!");
    CVideoControl request;
    FillVideoControl(request, *pstVideoControl);
    MEDIAAPI_LOG(E_LOG_INFO, "VideoControl ssd: %u, option: %u, module: %u, Sync: %u",
                 request.m_uiSessionId, request.m_uiOption, request.m_uiModule, request.m_bSync);
    return MediaApiResult(MediaApiService()->VideoControl(&request), "VideoControl fail");
}

// Frame: checked.
int MEDIA_SecondVideoControl(const tagMEDIA_S_VIDEO_CONTROL *pstSecondVideoControl)
{
    MEDIA_API_CHECKED(kMediaNotInit);
    MEDIA_API_RETURN_IF_NULL(pstSecondVideoControl, "pstSecondVideoControl is null!");
    CVideoControl request;
    FillVideoControl(request, *pstSecondVideoControl);
    MEDIAAPI_LOG(E_LOG_INFO, "DataControl ssd: %u, option: %u, module: %u, Sync: %u",
                 request.m_uiSessionId, request.m_uiOption, request.m_uiModule, request.m_bSync);
    return MediaApiResult(MediaApiService()->DataControl(&request), "DataControl fail");
}

// Frame: checked.
int MEDIA_SecondVideoOperate(const tagMEDIA_S_DATA_OPERATE *pstSecondVideoOperate)
{
    MEDIA_API_CHECKED(kMediaNotInit);
    MEDIA_API_RETURN_IF_NULL(pstSecondVideoOperate, "pstSecondVideoOperate is null!");
    CGetDataOperation request;
    request.m_uiSessionId = pstSecondVideoOperate->uiSessionId;
    request.m_uiDirection = pstSecondVideoOperate->ucDirection;
    request.m_uiSwitch = pstSecondVideoOperate->ucSwitch;
    MEDIAAPI_LOG(E_LOG_INFO, "DataOperate ssD: %u, direction: %d, switch: %d",
                 request.m_uiSessionId, request.m_uiDirection, request.m_uiSwitch);
    return MediaApiResult(MediaApiService()->DataOperate(&request), "DataOperate fail");
}

// Frame: checked.
int MEDIA_SetIpcHandle(uint32_t uiHandle)
{
    MEDIA_API_CHECKED(kMediaNotInit);
    MEDIAAPI_LOG(E_LOG_INFO, "SetIpcHandle handle: %d", uiHandle);
    CVideo *pVideo = MediaApiVideo();
    if (pVideo == nullptr) {
        return MEDIA_RET_FAIL;
    }
    return MediaApiResult(pVideo->SetIpcHandle(uiHandle), "SetIpcHandle fail");
}

// Frame: traced. Logged only.
int MEDIA_SetHardwareParams(const tagMEDIA_S_HARDWARE_PARAMS *pstParams)
{
    MEDIA_TRACED_FRAME();
    int iResult = HardwareCheck(pstParams);
    if (iResult == MEDIA_RET_OK) {
        MEDIAAPI_LOG(E_LOG_INFO,
                     "SetHardwareParams ParamsMask: %x, bright %d, contrast %d, left %d, top %d, "
                     "width %d, height %d",
                     pstParams->iParamsMask, pstParams->iBright, pstParams->iContrast,
                     pstParams->iLeft, pstParams->iTop, pstParams->iWidth, pstParams->iHeight);
    }
    return iResult;
}

// Frame: traced. The record is logged (twice) and not written.
int MEDIA_GetHardwareParams(tagMEDIA_S_HARDWARE_PARAMS *pstParams)
{
    MEDIA_TRACED_FRAME();
    int iResult = HardwareCheck(pstParams);
    for (int i = 0; iResult == MEDIA_RET_OK && i < 2; ++i) {
        MEDIAAPI_LOG(E_LOG_INFO,
                     "GetHardwareParams bright %d, contrast %d, left %d, top %d, width %d, "
                     "height %d",
                     pstParams->iBright, pstParams->iContrast, pstParams->iLeft, pstParams->iTop,
                     pstParams->iWidth, pstParams->iHeight);
    }
    return iResult;
}

// Frame: locked. Posted to the video media thread.
void MEDIA_EnableVideoNetAte(uint32_t uiSwitch)
{
    MEDIA_LOCKED_FRAME();
    MEDIAAPI_LOG(E_LOG_INFO, "MEDIA_EnableVideoNetAte:%u", uiSwitch);
    if (const CVideo *pVideo = MediaApiVideo()) {
        pVideo->EnableNetAte(uiSwitch);
    }
}

// Frame: checked.
int MEDIA_SetReqIdrUpdateDataWin(uint32_t uiSwitch)
{
    MEDIA_API_CHECKED(kMediaNotInit);
    return MediaApiResult(MediaApiService()->SetReqIdrUpdateDataWin(uiSwitch),
                          "SetReqIdrUpdateDataWin fail");
}

// Frame: checked.
int MEDIA_TakePicture(uint32_t uiSessionId, uint32_t uiValue1, uint32_t uiValue2, uint32_t uiValue3,
                      const char *pszPath)
{
    MEDIA_API_CHECKED(kMediaNotInit);
    return MediaApiResult(
        MediaApiService()->TakePicture(uiSessionId, uiValue1, uiValue2, uiValue3, pszPath),
        "MEDIA_TakePicture fail");
}

// Frame: checked, silent.
int MEDIA_GetVideoIndex(uint32_t uiSessionId, uint32_t *puiIndex)
{
    MEDIA_API_CHECKED(kMediaSilent);
    MEDIA_API_RETURN_IF_NULL(puiIndex, "puiIndex is null");
    int iResult = MediaApiService()->GetVideoIndex(uiSessionId, puiIndex);
    if (iResult != 0) {
        MEDIAAPI_LOG(E_LOG_ERROR, "GetVideoIndex fail! iRet:%d", iResult);
        return MEDIA_RET_FAIL;
    }
    return MEDIA_RET_OK;
}

// Frame: traced with the service gate.
int MEDIA_SetCabacEnableEx(uint32_t uiSessionId, uint32_t uiEnable, uint32_t uiChannelType)
{
    MEDIA_TRACED_FRAME();
    MEDIA_SERVICE_GATE();
    const unsigned int uiData = uiChannelType == kCabacDataChannel ? 1 : 0;
    return MediaApiResult(MediaApiService()->SetCabacEnableEx(uiSessionId, uiEnable, uiData),
                          "SetCabacEnableEx fail");
}

// Frame: traced with the service gate.
int MEDIA_SetFaceBeauty(uint32_t uiSessionId, uint32_t uiLevel)
{
    MEDIA_TRACED_FRAME();
    MEDIA_SERVICE_GATE();
    return MediaApiResult(MediaApiService()->SetFaceBeauty(uiSessionId, uiLevel),
                          "MEDIA_SetFaceBeauty fail");
}
