// Queries of the audio service that read a value from the engine or answer a fixed value.

#include <string.h>

#include "mma_error_ring.h"
#include "mma_log.h"
#include "mma_service.h"
#include "zev_audio.h"

namespace {

constexpr uint32_t kVersionRoom = 128;
// What MMAGetIPAddr and MMAGetTCLog answer: the service reports no address and no TC log.
constexpr uint32_t kNoIpAddr = 10;
constexpr uint32_t kNoTcLog = 15;

// A level the engine measures: its failure recorded under the engine function's name.
uint32_t ReadLevel(int32_t (*read)(uint32_t *), const char *name, const char *okLine,
                   uint32_t *level)
{
    if (level == nullptr) {
        MMA_LOG_ERR("puiLevel is null!");
        return MMA_ERR_PARAM;
    }
    int32_t ret = read(level);
    if (ret != 0) {
        MMACallZevInterfaceError(ret, name);
        MMA_LOG_ERR("err>%s error", name);
        return MMA_FAIL;
    }
    MMA_LOG_DBG(okLine, static_cast<int>(*level));
    return MMA_OK;
}

}  // namespace

extern "C" {

uint32_t MMAGetVersion(char *pszVersion, uint32_t uiVersionLen, char *pszTCVersion,
                       uint32_t uiTCVersionLen)
{
    if (!MMAIsInited()) {
        return MMA_ERR_UNINIT;
    }
    if (pszVersion == nullptr || pszTCVersion == nullptr) {
        MMA_LOG_ERR("---pszVersion or pszTCVersion is NULL!");
        return MMA_ERR_PARAM;
    }
    if (uiVersionLen < kVersionRoom || uiTCVersionLen < kVersionRoom) {
        MMA_LOG_ERR("uiVersionLen or uiTCVersionLen is short");
        return MMA_ERR_PARAM;
    }
    char version[kVersionRoom + 1] = {};
    if (ZEV_GetVersion(version, kVersionRoom) != 0) {
        MMA_LOG_ERR("ZEV_GetVersion err");
        return MMA_FAIL;
    }
    size_t n = strnlen(version, kVersionRoom - 1);  // the caller's room is at least 128
    memcpy(pszVersion, version, n);
    pszVersion[n] = '\0';
    MMA_LOG_INFO("ZEV_GetVersion right");
    memset(pszTCVersion, 0, uiTCVersionLen);
    MMA_LOG_INFO(" pszTCVersion=%s  uiTCVersionLen=%d", pszTCVersion,
                 static_cast<int>(uiTCVersionLen));
    return MMA_OK;
}

uint32_t MMAGetMicInputLevel(uint32_t *puiLevel)
{
    return ReadLevel(ZEV_GetInputLevel, "ZEV_GetInputLevel", "InputLevel: %d", puiLevel);
}

uint32_t MMAGetSpeakerOutLevel(uint32_t *puiLevel)
{
    return ReadLevel(ZEV_GetOutputLevel, "ZEV_GetOutputLevel",
                     "MMAGetSpeakerOutLevel, OutPutLevel: %d", puiLevel);
}

uint32_t MMAGetDeviveStatus(uint32_t *puiStatus)
{
    if (puiStatus == nullptr) {
        MMA_LOG_ERR("puiStatus is null!");
        return MMA_ERR_PARAM;
    }
    uint32_t type = 0;
    if (ZEV_GetConnectDevType(&type) != 0) {
        MMA_LOG_ERR("err>ZEV_GetConnectDevType error");
        return MMA_FAIL;
    }
    *puiStatus = type;
    return MMA_OK;
}

uint32_t MMAGetIPAddr(char *pszIp, uint16_t *pusPort)
{
    if (!MMAIsInited()) {
        MMA_LOG_ERR("mma is uninit!");
        return MMA_ERR_UNINIT;
    }
    if (pszIp == nullptr || pusPort == nullptr) {
        MMA_LOG_ERR("pstrIP or pusPort is null!");
        return MMA_ERR_PARAM;
    }
    return kNoIpAddr;
}

uint32_t MMAGetTCLog(void)
{
    if (!MMAIsInited()) {
        MMA_LOG_ERR("mma is uninit!");
        return MMA_ERR_UNINIT;
    }
    return kNoTcLog;
}

}  // extern "C"
