// Log settings of the video service and the engine: the engine's log level, size and folder,
// its auto-test log, and the network adaptation mode.

#include <cstring>

#include "mmv_service.h"

char g_acEngineLogPath[MMV_ENGINE_LOG_PATH_SIZE] = "";
std::atomic<uint32_t> g_uiZevLogLevel{0};
std::atomic<uint32_t> g_uiZevLogSize{0};
std::atomic<uint32_t> g_uiDotdataCollectDuration{0};

namespace {

// Engine log level by service log level 0..3; any other level gives 1.
constexpr uint32_t kEngineLevels[] = {2, 2, 3, 4};
constexpr uint32_t kEngineLevelOther = 1;
constexpr uint32_t kBytesPerMB = 1048576;
// A word of the engine record the engine expects; its meaning is the engine's.
constexpr uint32_t kEngineSetting = 95;

// Results of ZEV_V_Engine_GetInitParams that delivered the record.
bool InitParamsRead(int32_t ret)
{
    return ret == ZEV_V_OK || ret == ZEV_V_PARTIAL;
}

}  // namespace

void MmvFillEngineRecord(ZEV_V_INIT_PARAMS *pstRecord, uint32_t uiLevel, uint32_t uiSizeMB,
                         const char *pcPath, uint32_t bAutoTestLog)
{
    memset(pstRecord, 0, sizeof(*pstRecord));
    pstRecord->uiLogLevel = uiLevel < sizeof(kEngineLevels) / sizeof(kEngineLevels[0])
                                ? kEngineLevels[uiLevel]
                                : kEngineLevelOther;
    // The engine takes one byte more than the whole megabytes.
    pstRecord->uiLogSize = uiSizeMB * kBytesPerMB + 1;
    nuv_strcpy_s(pstRecord->acLogPath, sizeof(pstRecord->acLogPath), pcPath);
    pstRecord->uiSetting = kEngineSetting;
    pstRecord->bEnableAutoTestLog = bAutoTestLog;
}

extern "C" {

ZEV_SVC_VIDEO_API uint32_t MMVSetLog(uint32_t uiLevel, uint32_t uiSizeMB)
{
    g_uiZevLogLevel.store(uiLevel);
    g_uiZevLogSize.store(uiSizeMB);
    return 0;
}

ZEV_SVC_VIDEO_API void MMVUpdateZevLogParams(uint32_t uiLevel, uint32_t uiSizeMB)
{
    int mode = MediaLogGetMode(MEDIA_LOG_VIDEO);
    if (mode == MEDIA_LOG_MODE_HOST) {
        MMV_LOG_INFO("video log mode is callback, so return!");
        return;
    }
    if (mode != 0) {
        return;
    }
    // The auto-test log runs while no dot data is collected.
    uint32_t autoTest = g_uiDotdataCollectDuration.load() == 0 ? 1 : 0;
    ZEV_V_INIT_PARAMS record;
    MmvFillEngineRecord(&record, uiLevel, uiSizeMB, g_acEngineLogPath, autoTest);
    int32_t ret = ZEV_V_Engine_SetParams(&record);
    if (ret != ZEV_V_OK) {
        MMV_ZEV_ERR("err>ZEV_V_Engine_SetParams:ret(%d)", ret);
    }
}

ZEV_SVC_VIDEO_API void MMVUpdateLogParams(uint32_t uiLevel, uint32_t uiSize)
{
    if (MediaLogGetMode(MEDIA_LOG_VIDEO) == MEDIA_LOG_MODE_HOST) {
        MMV_LOG_INFO("video log mode is callback, so return!");
        return;
    }
    if (MediaLogUpdateParams(MEDIA_LOG_VIDEO, static_cast<int>(uiLevel),
                             static_cast<int>(uiSize)) != 0) {
        MMV_LOG_ERR("update video log level fail");
    }
    if (MediaLogUpdateParams(MEDIA_LOG_VIDEO_TRACE, static_cast<int>(uiLevel),
                             static_cast<int>(uiSize)) != 0) {
        MMV_LOG_ERR("update video trace log level fail");
    }
    MMVUpdateZevLogParams(uiLevel, g_uiZevLogSize.load());
}

ZEV_SVC_VIDEO_API void MMVZevAutoTestLogSwitch(uint32_t uiValue)
{
    ZEV_V_INIT_PARAMS record;
    memset(&record, 0, sizeof(record));
    int32_t ret = ZEV_V_Engine_GetInitParams(&record);
    if (!InitParamsRead(ret)) {
        // Without the engine's record a write would replace its log settings with zeros.
        MMV_ZEV_ERR("err>ZEV_V_Engine_GetInitParams:ret(%d)", ret);
        return;
    }
    uint32_t wanted = uiValue == 0 ? 1 : 0;
    if (record.bEnableAutoTestLog == wanted) {
        MMV_LOG_INFO("same value(%u), return", wanted);
        return;
    }
    record.bEnableAutoTestLog = wanted;
    ret = ZEV_V_Engine_SetParams(&record);
    if (ret != ZEV_V_OK) {
        MMV_ZEV_ERR("err>ZEV_V_Engine_SetParams:ret(%d)", ret);
        return;
    }
    MMV_LOG_INFO("stInitParams.bEnableAutoTestLog:%d", wanted);
}

ZEV_SVC_VIDEO_API uint32_t MMVSetDotdataCollectDuration(uint32_t uiDuration)
{
    if (g_bMmvInited.load() == 0) {
        MMV_LOG_ERR("mmv is uninit!");
        return 2;
    }
    g_uiDotdataCollectDuration.store(uiDuration);
    MMV_LOG_INFO("uiDuration: %u", uiDuration);
    MMVZevAutoTestLogSwitch(uiDuration);
    return 0;
}

ZEV_SVC_VIDEO_API void MMVEnableNetAte(int iMode)
{
    if (g_bMmvInited.load() == 0) {
        MMV_LOG_ERR("mmv is uninit!");
        return;
    }
    int32_t ret = ZEV_V_Engine_SetNetATEMode(iMode);
    if (ret != ZEV_V_OK) {
        MMV_ZEV_ERR("err>ZEV_V_Engine_SetNetATEMode:ret(%d)", ret);
        return;
    }
    MMV_LOG_INFO("ZEV_V_Engine_SetNetATEMode(netATE:%d) ok", iMode);
}

}  // extern "C"
