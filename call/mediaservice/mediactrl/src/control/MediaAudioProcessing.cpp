// Audio control: routes, the equalisers, echo cancellation, tunnel packet repeats and the
// address query, on the caller's thread.
#include <string.h>

#include "MediaAecParams.h"
#include "MediaAudio.h"
#include "MediaAudioCall.h"
#include "MediaAudioEqConfig.h"

namespace {

constexpr uint32_t kEqUp = 1;
constexpr uint32_t kEqDown = 2;
/* What the equaliser calls give for a direction they do not know or a missing function. */
constexpr uint32_t kEqFailed = 1;

/* The address text the service may write, without room for more. */
constexpr size_t kIpAddrText = 16;

}  // namespace

int CAudio::GetIPAddr(std::string &rstrAddr, uint32_t &ruiPort) const
{
    char acAddr[kIpAddrText] = {};
    uint16_t usPort = 0;
    if (MMA_CALL(0, MMAGetIPAddr, acAddr, &usPort) != 0) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "MMAGetIPAddr fail");
        return -1;
    }
    rstrAddr.assign(acAddr, strnlen(acAddr, sizeof(acAddr)));
    ruiPort = usPort;
    return 0;
}

int CAudio::GetRoute(int *piRoute) const
{
    MEDIASERVICE_TRACE("GetRoute");
    if (piRoute == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "%s PTR is Null.", "piRoute");
        return -1;
    }
    uint32_t ulRoute = UINT32_MAX;  // -1: what a missing function reports
    uint32_t ulResult = MMA_CALL(0, MMAGetRouting, &ulRoute);
    if (ulResult == 0) {
        *piRoute = static_cast<int>(ulRoute);
    }
    MEDIASERVICE_LOG(E_LOG_INFO, "CAudio::GetRoute, route value: %d", *piRoute);
    return static_cast<int>(ulResult);
}

int CAudio::SetEQParams(const CMediaEqConfig &rConfig) const
{
    MEDIASERVICE_TRACE("SetEQParams");
    tagAUDIOEQCONFIG stConfig;
    memset(&stConfig, 0, sizeof(stConfig));
    rConfig.convertConfig(&stConfig);
    if (rConfig.m_uiDirection == kEqUp) {
        return static_cast<int>(MMA_CALL(kEqFailed, MMASetUpEqParams, &stConfig));
    }
    if (rConfig.m_uiDirection == kEqDown) {
        return static_cast<int>(MMA_CALL(kEqFailed, MMASetDownEqParams, &stConfig));
    }
    return static_cast<int>(kEqFailed);
}

int CAudio::GetEQParams(CMediaEqConfig &rConfig) const
{
    MEDIASERVICE_TRACE("GetEQParams");
    tagAUDIOEQCONFIG stConfig;
    memset(&stConfig, 0, sizeof(stConfig));
    uint32_t ulResult = kEqFailed;
    if (rConfig.m_uiDirection == kEqUp) {
        ulResult = MMA_CALL(kEqFailed, MMAGetUpEqParams, &stConfig);
    } else if (rConfig.m_uiDirection == kEqDown) {
        ulResult = MMA_CALL(kEqFailed, MMAGetDownEqParams, &stConfig);
    }
    // Also after a failure: the values are then those of the cleared record.
    rConfig.copyConfig(&stConfig);
    return static_cast<int>(ulResult);
}

int CAudio::SetAECParams(const CMeidaAecParams &rParams) const
{
    MEDIASERVICE_TRACE("SetAECParams");
    tagMMAAECPARAMS stAec;
    memset(&stAec, 0, sizeof(stAec));
    stAec.ucCngMode = rParams.m_ucCngMode;
    stAec.ucPureDelay = rParams.m_ucPureDelay;
    stAec.usNearAllPassEnergy = rParams.m_usNearAllPassEnergy;
    stAec.ucNearCleanSupEnergy = rParams.m_ucNearCleanSupEnergy;
    stAec.ucMode = rParams.m_ucMode;
    stAec.ucSampleRate = rParams.m_ucSampleRate;
    return static_cast<int>(MMA_CALL(0, MMASetAecParams, &stAec));
}

int CAudio::SetAudioPktRedNumInPxt(const tagMedia_S_AUDIO_PKT_RED_NUM_PXT *pstRedNum) const
{
    MEDIASERVICE_TRACE("SetAudioPktRedNumInPxt");
    if (pstRedNum == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "%s PTR is Null.", "pstRedNum");
        return -1;
    }
    tagMedia_S_AUDIO_PKT_RED_NUM_PXT stRedNum;
    stRedNum.uiOpusPktRedNum = pstRedNum->uiOpusPktRedNum;
    stRedNum.uiOtherCodecPktRedNum = pstRedNum->uiOtherCodecPktRedNum;
    return static_cast<int>(MMA_CALL(0, MMASetAudioPktRedNumInPxt, &stRedNum));
}
