// The bus's configuration, its log line and its replaceable hooks.
#include <stdio.h>

#include "msg_priv.h"

uint32_t g_msg_Config[MSG_CFG_NUM] = {16, 16, 12, 16, 32, 16384, 1024, 16, 10, 60000};
OSAK_MSG_LogFun g_pfnMsgLogFunc = nullptr;
OSAK_MSG_ExcDebugExFun g_pfnExcDebugExFunc = nullptr;
OSAK_MSG_ExcGetFileDirFun g_pfnExcGetFileDirFunc = nullptr;
OSAK_MSG_ShowModInfoFun g_pfnMsgShowModInfoFunc = nullptr;
uint32_t g_ulExcFileNum = 10;
uint32_t g_ulExcFlashSpace = 0x100000;
const char *g_pcExcFileTag = "blackboxlog";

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

void EXC_DebugEx(uint64_t ullArg1, uint64_t ullArg2, uint64_t ullArg3, uint64_t ullArg4, ...)
{
    OSAK_MSG_ExcDebugExFun pfnDebug = __atomic_load_n(&g_pfnExcDebugExFunc, __ATOMIC_ACQUIRE);
    if (pfnDebug == nullptr) {
        return;
    }
    va_list args;
    va_start(args, ullArg4);
    pfnDebug(ullArg1, ullArg2, ullArg3, ullArg4, args);
    va_end(args);
}

uint32_t OSAK_MSG_RegExcDebugEx(OSAK_MSG_ExcDebugExFun pfnDebug)
{
    __atomic_store_n(&g_pfnExcDebugExFunc, pfnDebug, __ATOMIC_RELEASE);
    return 0;
}

const char *OSAK_EXC_GetFileDir(void)
{
    OSAK_MSG_ExcGetFileDirFun pfnGetDir =
        __atomic_load_n(&g_pfnExcGetFileDirFunc, __ATOMIC_ACQUIRE);
    return pfnGetDir != nullptr ? pfnGetDir() : "./nuv";
}

uint32_t OSAK_MSG_RegExcGetFileDir(OSAK_MSG_ExcGetFileDirFun pfnGetDir)
{
    __atomic_store_n(&g_pfnExcGetFileDirFunc, pfnGetDir, __ATOMIC_RELEASE);
    return 0;
}

}  // extern "C"
