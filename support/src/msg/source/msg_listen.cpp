// Listen groups: a set of member modules whose messages (answers excepted) all go to the
// group's own queue, dispatched by the one thread that calls OSAK_MSG_GetAndDispatchGroup.
// That thread's synchronous requests to a member run at once, as to its own module.
#include "msg_priv.h"

namespace {

// The record of the group of a module, or null.
MSG_S_ListenGroup *GroupOfModule(MSG_S_ShmHead *pstShm, const char *pcAppName)
{
    MSG_S_AppEntry *pstApp = msg_findProc(pstShm, pcAppName);
    if (pstApp == nullptr || msg::NameEmpty(pstApp->acGroupName)) {
        return nullptr;
    }
    char acGroup[MSG_NAME_LEN];
    msg::NameGet(acGroup, pstApp->acGroupName);
    return MSG_FindListenGroup(pstShm, acGroup);
}

// Free record, or null (listen-group lock held).
MSG_S_ListenGroup *FreeGroup(MSG_S_ShmHead *pstShm)
{
    for (uint32_t i = 0; i < pstShm->ulListenNum; ++i) {
        MSG_S_ListenGroup *pstGroup = msg::ListenAt(pstShm, i);
        if (msg::NameEmpty(pstGroup->acName)) {
            return pstGroup;
        }
    }
    return nullptr;
}

// Runs the messages already waiting in a member's own queue, before they go to the group's.
void DrainMember(const char *pcMember)
{
    if (msg::NameValid(pcMember)) {
        while (msg_GetAndDispatchByName(pcMember, 1, 0) == 0) {
        }
    }
}

}  // namespace

extern "C" {

MSG_S_ListenGroup *MSG_FindListenGroup(MSG_S_ShmHead *pstShm, const char *pcGroupName)
{
    if (pstShm == nullptr || !msg::NameValid(pcGroupName)) {
        return nullptr;
    }
    return msg::FindNamed(
        pstShm->ulListenNum, [pstShm](uint32_t i) { return msg::ListenAt(pstShm, i); },
        pcGroupName);
}

uint32_t msg_updateThreadId(const char *pcGroupName)
{
    if (pcGroupName == nullptr) {
        return OSAK_MSG_ERR_NULL;
    }
    MSG_S_ShmHead *pstShm = msg::AreaOfProcess();
    MSG_S_ListenGroup *pstGroup = MSG_FindListenGroup(pstShm, pcGroupName);
    if (pstGroup == nullptr) {
        return OSAK_MSG_ERR_LISTEN_GROUP;
    }
    msg::AreaGuard guard(pstShm, msg::AreaLock::Listen);
    msg::SetGroupThread(pstGroup, msg::ThreadHandle());
    return 0;
}

uint32_t msg_IsSameThread(const char *pcAppName)
{
    uint64_t ullThread = msg_getGroupThreadID(pcAppName);
    return ullThread != 0 && ullThread == msg::ThreadHandle() ? 1 : 0;
}

uint64_t msg_getGroupThreadID(const char *pcAppName)
{
    MSG_S_ShmHead *pstShm = msg::AreaOfProcess();
    MSG_S_ListenGroup *pstGroup = GroupOfModule(pstShm, pcAppName);
    if (pstGroup == nullptr) {
        return 0;
    }
    msg::AreaGuard guard(pstShm, msg::AreaLock::Listen);
    return msg::GroupThread(pstGroup);
}

uint32_t msg_IsSameGroup(const char *pcAppName1, const char *pcAppName2)
{
    if (pcAppName1 == nullptr || pcAppName2 == nullptr) {
        return OSAK_MSG_ERR_NOT_INIT;
    }
    MSG_S_ShmHead *pstShm = msg::AreaOfProcess();
    MSG_S_AppEntry *pstApp1 = msg_findProc(pstShm, pcAppName1);
    MSG_S_AppEntry *pstApp2 = msg_findProc(pstShm, pcAppName2);
    if (pstApp1 == nullptr || pstApp2 == nullptr || msg::NameEmpty(pstApp1->acGroupName)) {
        return 0;
    }
    char acGroup[MSG_NAME_LEN];
    msg::NameGet(acGroup, pstApp1->acGroupName);
    return msg::NameIs(pstApp2->acGroupName, acGroup) ? 1 : 0;
}

uint32_t OSAK_MSG_RegListenGroup(int32_t iMemberNum, const char *const *ppcMembers,
                                 const char *pcGroupName, uint32_t ulMaxBytes, uint32_t ulMaxMsgs)
{
    if (ppcMembers == nullptr || iMemberNum == 0 || pcGroupName == nullptr) {
        return OSAK_MSG_ERR_NULL;
    }
    if (!msg::NameValid(pcGroupName)) {
        return OSAK_MSG_ERR_PARA;
    }
    MSG_S_ShmHead *pstShm = msg::AreaOfProcess();
    if (pstShm == nullptr) {
        return OSAK_MSG_ERR_SHM_AT;
    }
    // A record has C8 member names: more would be written into the next record.
    if (iMemberNum < 0 || static_cast<uint32_t>(iMemberNum) > pstShm->ulListenMember) {
        return OSAK_MSG_ERR_PARA;
    }
    MSG_S_ListenGroup *pstGroup;
    {
        msg::AreaGuard guard(pstShm, msg::AreaLock::Listen);
        if (MSG_FindListenGroup(pstShm, pcGroupName) != nullptr) {
            return OSAK_MSG_ERR_GROUP_EXIST;
        }
        pstGroup = FreeGroup(pstShm);
        if (pstGroup == nullptr) {
            return OSAK_MSG_ERR_GROUP_FULL;
        }
        msg::St(pstGroup->ulMemberNum, static_cast<uint32_t>(iMemberNum));
        msg::NameSet(pstGroup->acName, pcGroupName);
    }
    // Not under the lock: the monitor takes it while it makes the group's module.
    uint32_t ulRet = OSAK_MSG_Init(pcGroupName, ulMaxBytes, ulMaxMsgs);
    if (ulRet != 0) {
        MSG_LOG(msg::kLogFail, ulRet, "fail to int the group msgQueue");
        return ulRet;
    }
    MSG_S_AppEntry *pstGroupApp = msg_findProc(pstShm, pcGroupName);
    if (pstGroupApp == nullptr) {
        MSG_LOG(msg::kLogFail, 0, "fail to int the group msgQueue");
        return 0;
    }
    msg::St(pstGroup->iQueueID, msg::Ld(pstGroupApp->iQueueID));
    for (int32_t i = 0; i < iMemberNum; ++i) {
        DrainMember(ppcMembers[i]);
    }
    msg::AreaGuard guard(pstShm, msg::AreaLock::Listen);
    for (int32_t i = 0; i < iMemberNum; ++i) {
        const char *pcMember = ppcMembers[i];
        if (!msg::NameValid(pcMember)) {
            return OSAK_MSG_ERR_PARA;  // the members written so far stay
        }
        msg::NameSet(msg::ListenMember(pstGroup, static_cast<uint32_t>(i)), pcMember);
        MSG_S_AppEntry *pstApp = msg_findProc(pstShm, pcMember);
        if (pstApp != nullptr) {
            msg::NameSet(pstApp->acGroupName, pcGroupName);
        }
    }
    return 0;
}

uint32_t OSAK_MSG_UnregListenGroup(const char *pcGroupName)
{
    if (pcGroupName == nullptr) {
        return OSAK_MSG_ERR_NULL;
    }
    if (!msg::NameValid(pcGroupName)) {
        return OSAK_MSG_ERR_PARA;
    }
    MSG_S_ShmHead *pstShm = msg::AreaOfProcess();
    if (pstShm == nullptr) {
        return OSAK_MSG_ERR_NULL;
    }
    {
        msg::AreaGuard guard(pstShm, msg::AreaLock::Listen);
        MSG_S_ListenGroup *pstGroup = MSG_FindListenGroup(pstShm, pcGroupName);
        if (pstGroup == nullptr) {
            return OSAK_MSG_ERR_LISTEN_GROUP;
        }
        uint32_t ulMembers = msg::Ld(pstGroup->ulMemberNum);
        for (uint32_t j = 0; j < ulMembers && j < pstShm->ulListenMember; ++j) {
            char *pcSlot = msg::ListenMember(pstGroup, j);
            char acMember[MSG_NAME_LEN];
            msg::NameGet(acMember, pcSlot);
            MSG_S_AppEntry *pstApp = msg_findProc(pstShm, acMember);
            if (pstApp != nullptr) {
                msg::NameSet(pstApp->acGroupName, nullptr);
            }
            msg::NameSet(pcSlot, nullptr);
        }
        msg::NameSet(pstGroup->acName, nullptr);
        msg::SetGroupThread(pstGroup, 0);
        msg::St(pstGroup->ulMemberNum, 0);
        msg::St(pstGroup->iQueueID, -1);
    }
    // Not under the lock: destruction waits for the monitor, which takes it.
    OSAK_MSG_DestroyByName(pcGroupName);
    return 0;
}

uint32_t Msg_FindGroupName(MSG_S_ShmHead *pstShm, const char *pcAppName, char *pcGroupName)
{
    if (pcAppName == nullptr || pstShm == nullptr) {
        return OSAK_MSG_ERR_NULL;
    }
    if (pcGroupName == nullptr) {
        return OSAK_MSG_ERR_NOT_INIT;
    }
    MSG_S_AppEntry *pstApp = msg_findProc(pstShm, pcAppName);
    if (pstApp == nullptr || msg::NameEmpty(pstApp->acGroupName)) {
        return OSAK_MSG_ERR_LISTEN_GROUP;
    }
    char acGroup[MSG_NAME_LEN];
    msg::NameGet(acGroup, pstApp->acGroupName);
    memcpy(pcGroupName, acGroup, MSG_NAME_LEN);
    return 0;
}

uint32_t MSG_GetGroupName(const char *pcAppName, char *pcGroupName)
{
    if (pcAppName == nullptr) {
        return OSAK_MSG_ERR_NULL;
    }
    return Msg_FindGroupName(msg::AreaOfProcess(), pcAppName, pcGroupName);
}

uint32_t msg_FillGroupName(MSG_S_ShmHead *pstShm, const char *pcAppName, const char *pcGroupName)
{
    if (pstShm == nullptr || pcAppName == nullptr) {
        return OSAK_MSG_ERR_NULL;
    }
    MSG_S_AppEntry *pstApp = msg_findProc(pstShm, pcAppName);
    if (pstApp == nullptr) {
        return OSAK_MSG_ERR_APP_NONE;
    }
    msg::NameSet(pstApp->acGroupName, pcGroupName);
    return 0;
}

}  // extern "C"
