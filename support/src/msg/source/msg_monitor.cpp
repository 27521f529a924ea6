// The monitor, module "msg": it makes and lays out the shared area, owns the application
// table, and serves module creation and destruction and the other commands on the host's
// thread that runs OSAK_MSGP_Main, until a quit command arrives.
#include <errno.h>

#include "msg_priv.h"

MSG_S_ModuleHead g_msg_ModuleHead = {};
int32_t g_msg_ShmID = -1;
uint32_t g_msg_QuitFlag = 0;
uint32_t g_msg_msgp_runing = 0;

namespace {

// Set while one OSAK_MSGP_Main runs, from its start to its end: a second one is refused.
uint32_t s_ulActive = 0;

// Words of a region, each set to the same value.
void Fill(uint32_t *pulWords, uint32_t ulCount, uint32_t ulValue)
{
    for (uint32_t i = 0; i < ulCount; ++i) {
        pulWords[i] = ulValue;
    }
}

// Start steps 3 to 7: the header and every record's place and free state.
void LayOut(MSG_S_ShmHead *pstShm, uint32_t ulLength)
{
    memset(pstShm, 0, ulLength);
    MSGP_InitShmHead(pstShm);
    uint32_t c0 = pstShm->ulAppNum;
    uint32_t c1 = pstShm->ulMidNum;
    uint32_t ulRowBytes = c0 * msg::BitmapWords(pstShm) * sizeof(uint32_t);
    uint32_t ulBitmaps =
        pstShm->ulMCOffset + sizeof(OSAK_S_Mutex) + pstShm->ulMCNum * sizeof(MSG_S_MCGroup);
    for (uint32_t g = 0; g < pstShm->ulMCNum; ++g) {
        msg::MCGroupAt(pstShm, g)->ulBitmapOffset = ulBitmaps + g * ulRowBytes;
    }
    msg::InitAreaLocks(pstShm);
    for (uint32_t i = 0; i < c0; ++i) {
        MSG_S_AppEntry *pstApp = msg::AppAt(pstShm, i);
        pstApp->ulTraceSlotOffset =
            pstShm->ulTraceSlotOffset + i * pstShm->ulTraceNum * sizeof(uint32_t);
        pstApp->ulStatOffset = pstShm->ulMidOffset + i * 2 * c1 * sizeof(uint32_t);
        pstApp->ulMidOffset = pstApp->ulStatOffset + c1 * sizeof(uint32_t);
        Fill(msg::MidWords(pstShm, pstApp), c1, MSG_MID_FREE);
        pstApp->iQueueID = -1;
    }
    for (uint32_t i = 0; i < c0; ++i) {
        msg::ExtraAt(pstShm, i)->iQueueID = -1;
    }
    for (uint32_t i = 0; i < pstShm->ulListenNum; ++i) {
        msg::ListenAt(pstShm, i)->iQueueID = -1;
    }
}

// Stop step 16: every queue the monitor made.
void RemoveQueues(MSG_S_ShmHead *pstShm)
{
    for (uint32_t i = 0; i < pstShm->ulAppNum; ++i) {
        MSG_S_AppEntry *pstApp = msg::AppAt(pstShm, i);
        int32_t iQueue = msg::Ld(pstApp->iQueueID);
        if (iQueue == -1) {
            continue;
        }
        if (OSAK_MsgCtl(iQueue, OSAK_IPC_RMID, nullptr) != 0) {
            MSG_LOG(msg::kLogMinor, OSAK_MSG_ERR_QUE_DEL, "fail to delete the message queue");
        }
        msg::St(pstApp->iQueueID, -1);
    }
    msg::AreaGuard guard(pstShm, msg::AreaLock::Extra);
    for (uint32_t i = 0; i < pstShm->ulAppNum; ++i) {
        MSG_S_ExtraApp *pstExtra = msg::ExtraAt(pstShm, i);
        int32_t iQueue = msg::Ld(pstExtra->iQueueID);
        if (iQueue == -1) {
            continue;
        }
        // A reserved name's queue that a module used is gone with the module's already.
        if (OSAK_MsgCtl(iQueue, OSAK_IPC_RMID, nullptr) != 0 && errno != EINVAL && errno != EIDRM) {
            MSG_LOG(msg::kLogMinor, OSAK_MSG_ERR_QUE_DEL,
                    "fail to delete the message queue of pExtraApp");
        }
        msg::St(pstExtra->iQueueID, -1);
    }
}

}  // namespace

extern "C" {

MSG_S_ShmHead *MSGP_GetShareHead(uint32_t ulSize)
{
    int iShm = nuv_MSG_ShmGet(MSG_SHM_KEY, ulSize, 0x3FF);
    if (iShm == -1) {
        return nullptr;
    }
    g_msg_ShmID = iShm;
    return static_cast<MSG_S_ShmHead *>(nuv_MSG_ShmAt(iShm, nullptr, 0));
}

uint32_t MSGP_ReleaseShareHead(MSG_S_ShmHead *pstShm)
{
    if (pstShm == nullptr) {
        return 0;
    }
    nuv_MSG_ShmDt(pstShm);
    return nuv_MSG_ShmCtl(g_msg_ShmID, OSAK_IPC_RMID, nullptr) == 0 ? 0 : 1;
}

uint32_t MSGP_Init(void)
{
    msg::St(g_msg_QuitFlag, 0);
    int iRet = nuv_MSG_ShmInit();
    if (iRet != 0) {
        return static_cast<uint32_t>(iRet);
    }
    uint32_t ulLength = MSGP_GetSharedMemLen();
    MSG_S_ShmHead *pstShm = ulLength != 0 ? MSGP_GetShareHead(ulLength) : nullptr;
    if (pstShm == nullptr) {
        MSG_LOG(msg::kLogFail, OSAK_MSG_ERR_SHM_GET, "fail to open the shared memory");
        return OSAK_MSG_ERR_SHM_GET;
    }
    LayOut(pstShm, ulLength);  // its locks are destroyed when the block is freed

    int iQueue = OSAK_MsgGet(0, 0x3FF);
    if (iQueue < 0) {
        MSGP_ReleaseShareHead(pstShm);
        MSG_LOG(msg::kLogFail, OSAK_MSG_ERR_QUE_CREATE, "fail to create the message queue of msg");
        return OSAK_MSG_ERR_QUE_CREATE;
    }
    if (msg::SetQueueLimit(iQueue, g_msg_Config[MSG_CFG_MSGP_BYTES]) != 0) {
        MSGP_ReleaseShareHead(pstShm);
        OSAK_MsgCtl(iQueue, OSAK_IPC_RMID, nullptr);
        MSG_LOG(msg::kLogMinor, OSAK_MSG_ERR_QUE_CTL,
                "fail to set of the ulLength of the message queue ");
        return OSAK_MSG_ERR_QUE_CTL;
    }

    MSG_S_AppEntry *pstMonitor = msg::AppAt(pstShm, 0);
    pstMonitor->iQueueID = iQueue;
    pstMonitor->ulMidNum = pstShm->ulMidNum;
    pstMonitor->ulByteLimit = g_msg_Config[MSG_CFG_MSGP_BYTES];
    pstMonitor->ulMsgCount = g_msg_Config[MSG_CFG_MSGP_COUNT];
    msg::NameSet(pstMonitor->acName, MSG_MONITOR_NAME);

    if (MSG_InitDataByName(&g_msg_ModuleHead, pstShm, pstMonitor) != 0) {
        OSAK_MsgCtl(iQueue, OSAK_IPC_RMID, nullptr);
        MSGP_ReleaseShareHead(pstShm);
        MSG_LOG(msg::kLogFail, OSAK_MSG_ERR_INIT_DATA, "fail to init global data of process");
        return OSAK_MSG_ERR_INIT_DATA;
    }
    return 0;
}

uint32_t OSAK_MSGP_Main(void)
{
    uint32_t ulIdle = 0;
    if (!__atomic_compare_exchange_n(&s_ulActive, &ulIdle, 1u, false, __ATOMIC_ACQ_REL,
                                     __ATOMIC_ACQUIRE)) {
        return OSAK_MSG_ERR_EXIST;  // a monitor already runs in this process
    }
    uint32_t ulRet = MSGP_Init();
    if (ulRet != 0) {
        msg::St(s_ulActive, 0);
        return ulRet;
    }
    g_msg_ModuleHead.ulPid = static_cast<uint32_t>(OSAK_GetPID());
    msg::St(g_msg_ModuleHead.ulRefCount, 1);
    MSG_S_ShmHead *pstShm = g_msg_ModuleHead.pstShm;

    ulRet = msg_MonitorMsgQInit();
    if (ulRet != 0) {
        OSAK_Printf("msg_MonitorMsgQInit err=%x\r\n", ulRet);
    }
    OSAK_MSG_RegisterMIDByName(MSG_MONITOR_NAME, 0, MSG_MsgProc);
    msg::St(g_msg_msgp_runing, 1);
    while (msg::Ld(g_msg_QuitFlag) == 0) {
        OSAK_MSG_GetAndDispatchByName(MSG_MONITOR_NAME, 0);
    }

    msg_MonitorDestory();
    RemoveQueues(pstShm);
    msg::St(g_msg_ModuleHead.ulRefCount, 0);
    // Modules the host left attached keep the area (and its locks) until they are destroyed.
    nuv_MSG_ShmDt(pstShm);
    nuv_MSG_ShmCtl(g_msg_ShmID, OSAK_IPC_RMID, nullptr);
    msg::ReleaseModuleData(&g_msg_ModuleHead);
    g_msg_ModuleHead = MSG_S_ModuleHead{};
    msg::St(g_msg_msgp_runing, 0);
    msg::St(s_ulActive, 0);
    return 0;
}

uint32_t OSAK_MSGP_Uninit(void)
{
    MSG_S_ShmHead *pstShm = nullptr;
    uint32_t ulRet = MSG_GetShmHead(&pstShm);
    if (ulRet != 0) {
        MSG_LOG(msg::kLogFail, ulRet, "MSG_GetShmHead error!\n");
        return ulRet;
    }
    MSG_S_AppEntry *pstMonitor = msg_findProc(pstShm, MSG_MONITOR_NAME);
    int32_t iQueue = pstMonitor != nullptr ? msg::Ld(pstMonitor->iQueueID) : -1;
    nuv_MSG_ShmDt(pstShm);
    if (iQueue == -1) {
        MSG_LOG(msg::kLogFail, OSAK_MSG_ERR_MONITOR_QUE, "MSG_GetMsgpMsqID error!\n");
        return OSAK_MSG_ERR_MONITOR_QUE;
    }
    if (msg::SendCommand(iQueue, MSG_QUIT_SENDER_NAME, MSG_SYS_QUIT, MSG_QUIT_SENDER_NAME, 0, 0) !=
        0) {
        MSG_LOG(msg::kLogFail, OSAK_MSG_ERR_MONITOR_QUE, "OSAK_MsgSnd error!\n");
        return OSAK_MSG_ERR_SEND_MEMBER;
    }
    return 0;
}

uint32_t OSAK_MSGP_IsRuning(void)
{
    return msg::Ld(g_msg_msgp_runing);
}

}  // extern "C"
