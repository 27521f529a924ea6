// The history of failed audio engine calls of the RTC media layer.
#include <stdio.h>
#include <string.h>

#include <mutex>

#include "logrid_trace.h"
#include "nuv_os_adapter.h"
#include "rtc_media.h"

char CRTCAudioCommon::s_ucZEVApiErrInfo[RTC_ZEV_ERR_SLOT_NUM][RTC_ZEV_ERR_SLOT_SIZE] = {};
uint32_t CRTCAudioCommon::s_uiZEVApiErrIndex = 0;
uint32_t CRTCAudioCommon::s_bNotifyWhenCallZEVApiErr = 0;

namespace {

// Host threads and the audio thread record at once.
std::mutex g_errHistoryMutex;

}  // namespace

CRTCAudioCommon::CRTCAudioCommon() = default;

CRTCAudioCommon::~CRTCAudioCommon() = default;

void CRTCAudioCommon::ZEVApiCallError(int32_t iResult, const char *pszName)
{
    if (iResult == 0) {
        return;
    }
    // The engine's own code for the failure, which may differ from what the call returned.
    int32_t iCode = 0;
    (void)ZEV_GetLastError(&iCode);
    char acTime[64] = {};
    GetCurTime(acTime, sizeof(acTime));
    char acText[RTC_ZEV_ERR_SLOT_SIZE];
    (void)snprintf(acText, sizeof(acText), "<%s> err>>%s:ret(%d)\r", acTime,
                   pszName != nullptr ? pszName : "", iCode);

    std::lock_guard<std::mutex> lock(g_errHistoryMutex);
    char *pSlot = s_ucZEVApiErrInfo[s_uiZEVApiErrIndex % RTC_ZEV_ERR_SLOT_NUM];
    if (strnlen(pSlot, RTC_ZEV_ERR_SLOT_SIZE) + strlen(acText) + 1 >= RTC_ZEV_ERR_SLOT_SIZE) {
        // The next slot, emptied first: a reused slot starts afresh instead of keeping the texts
        // of five slots ago.
        ++s_uiZEVApiErrIndex;
        pSlot = s_ucZEVApiErrInfo[s_uiZEVApiErrIndex % RTC_ZEV_ERR_SLOT_NUM];
        memset(pSlot, 0, RTC_ZEV_ERR_SLOT_SIZE);
    }
    (void)nuv_strcat_s(pSlot, RTC_ZEV_ERR_SLOT_SIZE, acText);
    s_bNotifyWhenCallZEVApiErr = 1;
}
