// Routing and mixing: a channel's conference status, and the device route and route manager of
// the engine.

#include "mma_error_ring.h"
#include "mma_instance.h"
#include "mma_log.h"
#include "mma_service.h"
#include "zev_audio.h"

extern "C" {

uint32_t MMASetMixing(void *hMma, uint32_t uiMixing)
{
    MMA_LOG_INFO("MMASetMixing(%p,%d)", hMma, static_cast<int>(uiMixing));
    uint32_t check = MMACheckChannel(hMma, true, MMA_ERR_NULL_HANDLE, "hMma is null!");
    if (check != 0) {
        return check;
    }
    int32_t channel = static_cast<tagMMAINSTANCE *>(hMma)->iChannel.load();
    int32_t ret = ZEV_SetConferenceStatus(channel, uiMixing);
    if (ret != 0) {
        MMACallZevInterfaceError(ret, "ZEV_SetConferenceStatus");
        MMA_LOG_ERR("err>ZEV_SetConferenceStatus, channel:%d retCode: %d",
                    static_cast<int>(channel), static_cast<int>(ret));
        return MMA_FAIL;
    }
    MMA_LOG_INFO("MMASetMixing()");
    return MMA_OK;
}

uint32_t MMASetRouting(uint32_t uiRoute)
{
    MMA_LOG_INFO("MMASetRouting(%d)", static_cast<int>(uiRoute));
    int32_t ret = ZEV_SetAudioRoute(uiRoute != 0 ? 1 : 0);
    if (ret != 0) {
        MMA_LOG_ERR("err>ZEV_SetAudioRoute, retCode: %d", static_cast<int>(ret));
        return MMA_FAIL;
    }
    MMA_LOG_INFO("MMASetRouting()");
    return MMA_OK;
}

uint32_t MMAGetRouting(uint32_t *puiRoute)
{
    MMA_LOG_INFO("MMAGetRouting Enter !");
    if (puiRoute == nullptr) {
        MMA_LOG_ERR("err>pRoute is null");
        return MMA_FAIL;
    }
    int32_t route = 0;
    int32_t ret = ZEV_GetAudioRoute(&route);
    if (ret != 0) {
        MMA_LOG_ERR("err>ZEV_GetAudioRoute, retCode: %d", static_cast<int>(ret));
        return MMA_FAIL;
    }
    *puiRoute = static_cast<uint32_t>(route);
    MMA_LOG_INFO("MMAGetRouting Leave !");
    return MMA_OK;
}

uint32_t MMASetEnableAudioRoute(uint32_t uiSwitch)
{
    MMA_LOG_INFO("MMASetEnableAudioRoute(%d)", static_cast<int>(uiSwitch));
    int32_t ret = ZEV_SetEnableAudioRouteManager(uiSwitch != 0 ? 1 : 0);
    if (ret != 0) {
        MMA_LOG_ERR("err>ZEV_SetEnableAudioRouteManager, retCode: %d", static_cast<int>(ret));
        return MMA_FAIL;
    }
    MMA_LOG_INFO("ZEV_SetEnableAudioRouteManager SUCCESS");
    return MMA_OK;
}

}  // extern "C"
