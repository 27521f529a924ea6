// The monitor's command handler (MID 0 of "msg") and the commands that make and remove
// modules' entries and queues. All of them run on the monitor's thread, one at a time.
#include "msg_priv.h"

namespace {

MSG_S_ShmHead *MonitorArea()
{
    return msg::LdPtr(g_msg_ModuleHead.pstShm);
}

// The command at the start of a payload; false (logged) when too short.
bool ReadCommand(const MSG_S_Block *pstMsg, MSG_S_Command *pstCmd)
{
    if (!msg::ReadCommand(pstMsg, sizeof(MSG_S_Command), pstCmd)) {
        MSG_LOG(msg::kLogFail, OSAK_MSG_ERR_PARA, "invalid message length");
        return false;
    }
    return true;
}

MSG_S_AppEntry *FirstFreeEntry(MSG_S_ShmHead *pstShm)
{
    for (uint32_t i = 0; i < pstShm->ulAppNum; ++i) {
        MSG_S_AppEntry *pstApp = msg::AppAt(pstShm, i);
        if (msg::NameEmpty(pstApp->acName)) {
            return pstApp;
        }
    }
    return nullptr;
}

// The queue a created module gets: a reserved name's, a new one, or none (-1). False when a
// queue was due but could not be made.
bool QueueForModule(MSG_S_ShmHead *pstShm, const MSG_S_Command &cmd, int32_t *piQueue)
{
    msg::AreaGuard guard(pstShm, msg::AreaLock::Extra);
    MSG_S_ExtraApp *pstExtra = msg::FindExtra(pstShm, cmd.acName);
    if (pstExtra != nullptr && msg::Ld(pstExtra->iQueueID) != -1) {
        *piQueue = msg::Ld(pstExtra->iQueueID);
        return true;
    }
    *piQueue = -1;
    if (cmd.ulArg1 == 0 || cmd.ulArg2 == 0) {
        return true;
    }
    int iQueue = OSAK_MsgGet(0, 0x3FF);
    if (iQueue < 0) {
        MSG_LOG(msg::kLogFail, OSAK_MSG_ERR_QUE_CREATE, "fail to create the message queue");
        return false;
    }
    if (msg::SetQueueLimit(iQueue, cmd.ulArg1) != 0) {
        OSAK_MsgCtl(iQueue, OSAK_IPC_RMID, nullptr);
        MSG_LOG(msg::kLogFail, OSAK_MSG_ERR_QUE_CTL, "fail to set the length of message queue");
        return false;
    }
    if (pstExtra != nullptr) {
        msg::St(pstExtra->iQueueID, iQueue);
    }
    msg::WatchQueue(iQueue, cmd.acName);
    *piQueue = iQueue;
    return true;
}

// The trace records whose source filter takes the module apply to it.
void ApplyTraces(MSG_S_ShmHead *pstShm, MSG_S_AppEntry *pstApp, const char *pcAppName)
{
    uint32_t *pulSlots = msg::TraceSlots(pstShm, pstApp);
    for (uint32_t k = 0; k < pstShm->ulTraceNum; ++k) {
        MSG_S_TraceRecord *pstRecord = msg::TraceAt(pstShm, k);
        if (msg::Ld(pstRecord->ulTracerOffset) == 0) {
            continue;
        }
        if (msg::NameEmpty(pstRecord->acSrcApp) || msg::NameIs(pstRecord->acSrcApp, pcAppName)) {
            msg::St(pulSlots[k], msg::OffsetIn(pstShm, pstRecord));
            __atomic_fetch_or(&pstApp->ulFlags, MSG_APP_TRACED, __ATOMIC_ACQ_REL);
        }
    }
}

// Everything of a removed module's entry: traces it collects, its trace slots, its multicast
// memberships, its statistics records and MIDs.
void ClearEntry(MSG_S_ShmHead *pstShm, MSG_S_AppEntry *pstApp)
{
    uint32_t ulAppOffset = msg::OffsetIn(pstShm, pstApp);
    for (uint32_t k = 0; k < pstShm->ulTraceNum; ++k) {
        MSG_S_TraceRecord *pstRecord = msg::TraceAt(pstShm, k);
        if (msg::Ld(pstRecord->ulTracerOffset) == ulAppOffset) {
            msg::St(pstRecord->ulTracerOffset, 0);
        }
    }
    uint32_t *pulSlots = msg::TraceSlots(pstShm, pstApp);
    for (uint32_t k = 0; k < pstShm->ulTraceNum; ++k) {
        msg::St(pulSlots[k], 0);
    }
    {
        uint32_t ulWords = msg::BitmapWords(pstShm);
        uint32_t ulRow = msg::AppIndex(pstShm, pstApp) * ulWords;
        msg::AreaGuard guard(pstShm, msg::AreaLock::MC);
        for (uint32_t g = 0; g < pstShm->ulMCNum; ++g) {
            uint32_t *pulRow =
                msg::At<uint32_t>(pstShm, msg::MCGroupAt(pstShm, g)->ulBitmapOffset) + ulRow;
            for (uint32_t w = 0; w < ulWords; ++w) {
                msg::St(pulRow[w], 0);
            }
        }
    }
    for (uint32_t i = 0; i < pstShm->ulStatNum; ++i) {
        MSG_S_StatRecord *pstStat = msg::StatAt(pstShm, i);
        if (msg::Ld(pstStat->ulAppOffset) == ulAppOffset) {
            msg::St(pstStat->ulAppOffset, 0);
        }
    }
    uint32_t *pulStats = msg::StatWords(pstShm, pstApp);
    uint32_t *pulMids = msg::MidWords(pstShm, pstApp);
    for (uint32_t k = 0; k < pstShm->ulMidNum; ++k) {
        msg::St(pulStats[k], 0);
        msg::St(pulMids[k], MSG_MID_FREE);
    }
    __atomic_store_n(&pstApp->ulFlags, 0u, __ATOMIC_RELEASE);
    msg::St(pstApp->ulMidNum, 0);
}

}  // namespace

extern "C" {

MSG_S_AppEntry *Msg_FindProcData(const char *pcAppName)
{
    return msg_findProc(MonitorArea(), pcAppName);
}

void msg_locateListGroup(MSG_S_ShmHead *pstShm, MSG_S_AppEntry *pstApp)
{
    if (pstShm == nullptr || pstApp == nullptr) {
        return;
    }
    char acName[MSG_NAME_LEN];
    msg::NameGet(acName, pstApp->acName);
    msg::AreaGuard guard(pstShm, msg::AreaLock::Listen);
    for (uint32_t i = 0; i < pstShm->ulListenNum; ++i) {
        MSG_S_ListenGroup *pstGroup = msg::ListenAt(pstShm, i);
        if (msg::NameEmpty(pstGroup->acName)) {
            continue;
        }
        uint32_t ulMembers = msg::Ld(pstGroup->ulMemberNum);
        for (uint32_t j = 0; j < ulMembers && j < pstShm->ulListenMember; ++j) {
            if (msg::NameIs(msg::ListenMember(pstGroup, j), acName)) {
                char acGroup[MSG_NAME_LEN];
                msg::NameGet(acGroup, pstGroup->acName);
                msg::NameSet(pstApp->acGroupName, acGroup);
                return;
            }
        }
    }
}

uint32_t MSG_InitMsgProc(MSG_S_Block *pstMsg)
{
    MSG_S_Command cmd;
    if (pstMsg == nullptr || !ReadCommand(pstMsg, &cmd)) {
        return OSAK_MSG_ERR_PARA;
    }
    if (!msg::NameValid(cmd.acName)) {
        MSG_LOG(msg::kLogFail, OSAK_MSG_ERR_PARA, "invalid app name");
        return OSAK_MSG_ERR_PARA;
    }
    MSG_S_ShmHead *pstShm = MonitorArea();
    MSG_S_AppEntry *pstApp = msg_findProc(pstShm, cmd.acName);
    bool bKnown = pstApp != nullptr;
    if (!bKnown) {
        pstApp = FirstFreeEntry(pstShm);
    }
    if (pstApp == nullptr) {
        MSG_LOG(msg::kLogFail, OSAK_MSG_ERR_APP_NONE, "no idle block");
        return OSAK_MSG_ERR_APP_NONE;
    }
    int32_t iQueue = bKnown ? msg::Ld(pstApp->iQueueID) : -1;
    if (iQueue == -1 && !QueueForModule(pstShm, cmd, &iQueue)) {
        return OSAK_MSG_ERR_QUE_CREATE;
    }
    // Everything before the name: a creator that finds the name finds the rest.
    msg::St(pstApp->ulMidNum, pstShm->ulMidNum);
    msg::St(pstApp->ulByteLimit, cmd.ulArg1);
    msg::St(pstApp->ulMsgCount, cmd.ulArg2);
    msg::St(pstApp->iQueueID, iQueue);
    msg::NameSet(pstApp->acName, cmd.acName);
    msg_locateListGroup(pstShm, pstApp);
    ApplyTraces(pstShm, pstApp, cmd.acName);
    return 0;
}

uint32_t MSG_DestroyMsgProc(MSG_S_Block *pstMsg)
{
    MSG_S_Command cmd;
    if (pstMsg == nullptr || !ReadCommand(pstMsg, &cmd)) {
        return OSAK_MSG_ERR_PARA;
    }
    MSG_S_ShmHead *pstShm = MonitorArea();
    MSG_S_AppEntry *pstApp = msg_findProc(pstShm, cmd.acName);
    // The monitor's own entry is not for removal.
    if (pstApp == nullptr || pstApp == msg::AppAt(pstShm, 0)) {
        MSG_LOG(msg::kLogFail, OSAK_MSG_ERR_APP_NONE, "cann't find target");
        return OSAK_MSG_ERR_APP_NONE;
    }
    int32_t iQueue = msg::Ld(pstApp->iQueueID);
    if (iQueue != -1) {
        if (OSAK_MsgCtl(iQueue, OSAK_IPC_RMID, nullptr) != 0) {
            MSG_LOG(msg::kLogMinor, OSAK_MSG_ERR_QUE_DEL, "fail to delete the message queue");
        }
        msg_MonitorDelMsgQ(iQueue);
    }
    msg::St(pstApp->iQueueID, -1);
    msg::St(pstApp->ulByteLimit, 0);
    msg::St(pstApp->ulMsgCount, 0);
    msg::NameSet(pstApp->acGroupName, nullptr);
    {
        msg::AreaGuard guard(pstShm, msg::AreaLock::Extra);
        for (uint32_t i = 0; i < pstShm->ulAppNum; ++i) {
            MSG_S_ExtraApp *pstExtra = msg::ExtraAt(pstShm, i);
            if (msg::NameIs(pstExtra->acName, cmd.acName)) {
                msg::St(pstExtra->iQueueID, -1);
            }
        }
    }
    ClearEntry(pstShm, pstApp);
    msg::NameSet(pstApp->acName, nullptr);  // last: the destroyer waits for the name to go
    return 0;
}

uint32_t MSG_MsgProc(MSG_S_Block *pstMsg)
{
    if (pstMsg == nullptr || pstMsg->ulLength < sizeof(uint32_t)) {
        return OSAK_MSG_ERR_PARA;
    }
    uint32_t ulCmd;
    memcpy(&ulCmd, MSG_BLOCK_DATA(pstMsg), sizeof(ulCmd));
    if (ulCmd == MSG_SYS_QUIT) {
        msg::St(g_msg_QuitFlag, 1);
        return 0;
    }
    static const struct {
        uint32_t ulCmd;
        OSAK_MSG_ProcFun pfn;
    } kCommands[] = {
        {MSG_INIT, MSG_InitMsgProc},
        {MSG_DESTROY, MSG_DestroyMsgProc},
        {MSG_SYS_DESTROY, MSG_DestroyMsgProc},
        {MSG_CLI_STARTSTAT, MSG_CliStartStatMsgProc},
        {MSG_CLI_STOPSTAT, MSG_CliStopStatMsgProc},
        {MSG_CLI_CLEARSTAT, MSG_CliClearStatMsgProc},
        {MSG_CLI_SHOWSTAT, MSG_CliShowStatMsgProc},
        {MSG_CLI_SETTRACE, MSG_CliSetTraceMsgProc},
        {MSG_CLI_RESETTRACE, MSG_CliResetTraceMsgProc},
        {MSG_CLI_CLEARTRACE, MSG_CliClearTraceMsgProc},
        {MSG_CLI_SHOWTRACE, MSG_CliShowTraceMsgProc},
        {MSG_CLI_SHOWQUEUE, MSG_CliShowQueueMsgProc},
        {MSG_SYS_SHOWAPP, MSG_SysShowAppMsgProc},
        {MSG_APP_ADD, MSG_AppAddMsgProc},
        {MSG_APP_DEL, MSG_AppDelMsgProc},
        {MSG_APP_DEL_KEEP, MSG_AppDelMsgProc},
    };
    for (const auto &c : kCommands) {
        if (c.ulCmd == ulCmd) {
            uint32_t ulRet = c.pfn(pstMsg);
            msg::NoteTableChange();  // wakes the creations and destructions that poll the table
            return ulRet;
        }
    }
    return 0;  // not a command of the monitor
}

}  // extern "C"
