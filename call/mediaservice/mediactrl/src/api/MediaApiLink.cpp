// The media API's diagnosis and firewall calls: the debug dump, the thin-client link of the
// audio service, and the tunnel choice of the media sockets.
#include <string>

#include "MediaApiFrame.h"
#include "MediaApiRecords.h"
#include "MediaAudio.h"
#include "MediaPreOpen.h"
#include "MediaRequestVideo.h"
#include "MediaServiceImpl.h"
#include "nuv_media_api.h"
#include "nuv_safe.h"

namespace {

/* The address field that MEDIA_GetTCIpAddr fills: an IPv4 text. */
constexpr size_t kTcAddrField = 16;
constexpr uint32_t kAddrTypeIpv4 = 2;

CMediaService *Service()
{
    return GetMediaServiceGlobal()->m_pMediaService;
}

}  // namespace

// Frame: bare with the service gate. A null buffer or length: 0 and nothing written.
int MEDIA_ExecDebugCommand(NUV_DEBUG_COMMAND enCmd, int iArgc, char **ppArgv, char *pCmdBuff,
                           uint32_t *puiLen)
{
    MEDIA_SERVICE_GATE();
    if (pCmdBuff == nullptr || puiLen == nullptr) {
        MEDIAAPI_LOG(E_LOG_ERROR, "pCmdBuff NULL !");
        return MEDIA_RET_OK;
    }
    const int iResult = Service()->ExecDebugCommand(enCmd, iArgc, ppArgv, pCmdBuff, puiLen);
    if (iResult != 0) {
        MEDIAAPI_LOG(E_LOG_ERROR, "ExecDebugCommand fail, cmd:%d, ret:%d", static_cast<int>(enCmd),
                     iResult);
    }
    return iResult;
}

// Frame: check-and-release without entry trace, silent.
int MEDIA_ConnectTC(char *pszParam, int *piReason)
{
    MEDIA_CHECKED_FRAME_UNTRACED(kMediaSilent);
    if (!MEDIA_FRAME_STARTED()) {
        return MEDIA_RET_NOT_INIT;
    }
    if (pszParam == nullptr || piReason == nullptr) {
        return MEDIA_RET_NULL_PARAM;
    }
    const CAudio *pAudio = MediaApiAudio();
    if (pAudio == nullptr) {
        return MEDIA_RET_FAIL;
    }
    const int iResult = pAudio->ConnectTC(pszParam, *piReason);
    if (iResult != 0) {
        MEDIAAPI_LOG(E_LOG_ERROR, "ConnectTC fail! iRet:%d, iReason %d", iResult, *piReason);
        return MEDIA_RET_FAIL;
    }
    MEDIAAPI_LOG(E_LOG_INFO, "ConnectTC success! iRet:%d", iResult);
    return MEDIA_RET_OK;
}

// Frame: check-and-release without entry trace, silent.
int MEDIA_DisconnectTC(void)
{
    MEDIA_CHECKED_FRAME_UNTRACED(kMediaSilent);
    if (!MEDIA_FRAME_STARTED()) {
        return MEDIA_RET_NOT_INIT;
    }
    const CAudio *pAudio = MediaApiAudio();
    if (pAudio == nullptr) {
        return MEDIA_RET_FAIL;
    }
    const int iResult = pAudio->DisConnectTC();
    if (iResult != 0) {
        MEDIAAPI_LOG(E_LOG_ERROR, "DisConnectTC fail! iRet:%d", iResult);
        return MEDIA_RET_FAIL;
    }
    MEDIAAPI_LOG(E_LOG_INFO, "DisConnectTC success! iRet:%d", iResult);
    return MEDIA_RET_OK;
}

// Frame: check-and-release.
int MEDIA_GetTCLog(void)
{
    MEDIA_CHECKED_FRAME(kMediaNotInit);
    if (!MEDIA_FRAME_STARTED()) {
        return MEDIA_RET_NOT_INIT;
    }
    const CAudio *pAudio = MediaApiAudio();
    if (pAudio == nullptr) {
        return MEDIA_RET_FAIL;
    }
    if (pAudio->GetTCLog() != 0) {
        MEDIAAPI_LOG(E_LOG_ERROR, "GetTCLog fail");
        return MEDIA_RET_FAIL;
    }
    MEDIAAPI_LOG(E_LOG_INFO, "GetTCLog success");
    return MEDIA_RET_OK;
}

// Frame: check-and-release. A text that does not fit the IPv4 field arrives empty.
int MEDIA_GetTCIpAddr(_MEDIA_NET_ADDR_S *pstNetAddr)
{
    MEDIA_CHECKED_FRAME(kMediaNotInit);
    if (!MEDIA_FRAME_STARTED()) {
        return MEDIA_RET_NOT_INIT;
    }
    if (pstNetAddr == nullptr) {
        MEDIAAPI_LOG(E_LOG_ERROR, "pstNetAddr is NULL");
        return MEDIA_RET_NULL_PARAM;
    }
    const CAudio *pAudio = MediaApiAudio();
    if (pAudio == nullptr) {
        return MEDIA_RET_FAIL;
    }
    std::string strAddr;
    uint32_t uiPort = 0;
    if (pAudio->GetIPAddr(strAddr, uiPort) != 0) {
        MEDIAAPI_LOG(E_LOG_ERROR, "GetIPAddr fail");
        return MEDIA_RET_FAIL;
    }
    pstNetAddr->enAddrType = kAddrTypeIpv4;
    if (nuv_strcpy_s(pstNetAddr->unAddrIP.addrIpV4, kTcAddrField, strAddr.c_str()) != 0) {
        pstNetAddr->unAddrIP.addrIpV4[0] = '\0';
    }
    pstNetAddr->usRtpPort = static_cast<uint16_t>(uiPort);
    MEDIAAPI_LOG(E_LOG_INFO, "GetIPAddr(%d, %s, %d) success", static_cast<int>(kAddrTypeIpv4),
                 MaskedAddr(pstNetAddr->unAddrIP.addrIpV4).ac, static_cast<int>(uiPort));
    return MEDIA_RET_OK;
}

// Frame: check-and-release.
int MEDIA_SetFireWallMode(const uint32_t *pstPxtFlag)
{
    MEDIA_CHECKED_FRAME(kMediaNotInit);
    if (!MEDIA_FRAME_STARTED()) {
        return MEDIA_RET_NOT_INIT;
    }
    if (pstPxtFlag == nullptr) {
        MEDIAAPI_LOG(E_LOG_ERROR, "pstPxtFlag is null!");
        return MEDIA_RET_NULL_PARAM;
    }
    CSetPxtTunnel request;
    request.m_uiAudioMode = pstPxtFlag[0];
    request.m_uiVideoMode = pstPxtFlag[1];
    MEDIAAPI_LOG(E_LOG_INFO, "SetPXTTunnel audio: %u, video: %u", request.m_uiAudioMode,
                 request.m_uiVideoMode);
    if (Service()->SetPxtTunnel(&request) != 0) {
        MEDIAAPI_LOG(E_LOG_ERROR, "SetKWTTunnel fail");
        return MEDIA_RET_FAIL;
    }
    return MEDIA_RET_OK;
}

// Frame: traced-only with the service gate.
int MEDIA_SetPxtTunnelForDataconf(uint32_t uiSessionId, _MEDIA_DATACONF_ACTION_E enAction)
{
    MEDIA_TRACED_FRAME();
    MEDIA_SERVICE_GATE();
    if (Service()->SetPxtTunnelForDataconf(uiSessionId, enAction) != 0) {
        MEDIAAPI_LOG(E_LOG_ERROR, "SetPxtTunnelForDataconf fail");
        return MEDIA_RET_FAIL;
    }
    return MEDIA_RET_OK;
}
