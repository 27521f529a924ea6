// The bus's configuration, its log line and its replaceable hooks.
#include <stdio.h>

#include "msg_priv.h"

uint32_t g_msg_Config[MSG_CFG_NUM] = {16, 16, 12, 16, 32, 16384, 1024, 16, 10, 60000};
OSAK_MSG_LogFun g_pfnMsgLogFunc = nullptr;

extern "C" {

uint32_t OSAK_MSGSetMaxConfigArray(const uint32_t *pulConfig)
{
    if (pulConfig == nullptr || OSAK_MSGP_IsRuning() != 0) {
        return 1;
    }
    memcpy(g_msg_Config, pulConfig, sizeof(g_msg_Config));
    return 0;
}

void OSAK_MSG_Log(uint32_t ulLevel, uint32_t ulCode, const char *pcFile, uint32_t ulLine,
                  const char *pcText)
{
    OSAK_MSG_LogFun pfnLog = __atomic_load_n(&g_pfnMsgLogFunc, __ATOMIC_ACQUIRE);
    if (pfnLog != nullptr) {
        pfnLog(ulLevel, ulCode, pcFile, ulLine, pcText);
        return;
    }
    fprintf(stderr, "msglog(%u)[%s:%u]:ret:0x%x, info:%s\n", ulLevel,
            pcFile != nullptr ? pcFile : "", ulLine, ulCode, pcText != nullptr ? pcText : "");
}

uint32_t OSAK_MSG_RegMsgLog(OSAK_MSG_LogFun pfnLog)
{
    __atomic_store_n(&g_pfnMsgLogFunc, pfnLog, __ATOMIC_RELEASE);
    return 0;
}

}  // extern "C"
