// Multicast groups: names that a message can be sent to, reaching every MID that joined, in
// every module. A group's bitmap has one row of W words per application entry; bit k of a row
// marks MID slot k of that application.
#include "msg_priv.h"

namespace {

// The checks shared by creation and removal of a group: 0 with the area, else the code.
uint32_t GroupArgs(const char *pcGroupName, MSG_S_ShmHead **ppstShm)
{
    if (pcGroupName == nullptr) {
        return OSAK_MSG_ERR_NULL;
    }
    if (!msg::NameValid(pcGroupName)) {
        return OSAK_MSG_ERR_PARA;
    }
    *ppstShm = msg::AreaOfProcess();
    return *ppstShm != nullptr ? 0 : OSAK_MSG_ERR_NULL;
}

}  // namespace

extern "C" {

uint32_t OSAK_MSG_GroupCreate(const char *pcGroupName)
{
    MSG_S_ShmHead *pstShm = nullptr;
    uint32_t ulRet = GroupArgs(pcGroupName, &pstShm);
    if (ulRet != 0) {
        return ulRet;
    }
    msg::AreaGuard guard(pstShm, msg::AreaLock::MC);
    if (MSG_FindMCGroup(pstShm, pcGroupName) != nullptr) {
        return OSAK_MSG_ERR_GROUP_EXIST;
    }
    for (uint32_t g = 0; g < pstShm->ulMCNum; ++g) {
        MSG_S_MCGroup *pstGroup = msg::MCGroupAt(pstShm, g);
        if (!msg::NameEmpty(pstGroup->acName)) {
            continue;
        }
        if (pstGroup->ulBitmapOffset == 0) {
            break;
        }
        // The bitmap is cleared first: senders that see the name see no old members.
        uint32_t *pulBitmap = msg::At<uint32_t>(pstShm, pstGroup->ulBitmapOffset);
        uint32_t ulWords = pstShm->ulAppNum * msg::BitmapWords(pstShm);
        for (uint32_t w = 0; w < ulWords; ++w) {
            msg::St(pulBitmap[w], 0);
        }
        msg::NameSet(pstGroup->acName, pcGroupName);
        return 0;
    }
    return OSAK_MSG_ERR_GROUP_FULL;
}

uint32_t OSAK_MSG_GroupDestroy(const char *pcGroupName)
{
    MSG_S_ShmHead *pstShm = nullptr;
    uint32_t ulRet = GroupArgs(pcGroupName, &pstShm);
    if (ulRet != 0) {
        return ulRet;
    }
    msg::AreaGuard guard(pstShm, msg::AreaLock::MC);
    MSG_S_MCGroup *pstGroup = MSG_FindMCGroup(pstShm, pcGroupName);
    if (pstGroup == nullptr) {
        return OSAK_MSG_ERR_GROUP_NONE;
    }
    msg::NameSet(pstGroup->acName, nullptr);
    return 0;
}

uint32_t OSAK_MSG_UserDoByName(const char *pcAppName, const char *pcGroupName, uint32_t ulMID,
                               uint32_t ulOperation)
{
    msg::ModuleRef ref;
    uint32_t ulRet = msg::UseModule(pcAppName, &ref);
    if (ulRet != 0) {
        return ulRet;
    }
    if (pcGroupName == nullptr) {
        return OSAK_MSG_ERR_NULL;
    }
    if (!msg::NameValid(pcGroupName) || ulMID > MSG_MAX_MID) {
        return OSAK_MSG_ERR_PARA;
    }
    MSG_S_ModuleHead *pstHead = ref.Head();
    MSG_S_ShmHead *pstShm = pstHead->pstShm;
    MSG_S_MCGroup *pstGroup = MSG_FindMCGroup(pstShm, pcGroupName);
    if (pstGroup == nullptr) {
        return OSAK_MSG_ERR_GROUP_NONE;
    }
    int32_t iSlot = msg::FindMidSlot(pstShm, pstHead->pstApp, ulMID);
    if (iSlot < 0) {
        return OSAK_MSG_ERR_MID_NOT_REG;
    }
    uint32_t ulWords = msg::BitmapWords(pstShm);
    uint32_t *pulWord = msg::At<uint32_t>(pstShm, pstGroup->ulBitmapOffset) +
                        msg::AppIndex(pstShm, pstHead->pstApp) * ulWords +
                        static_cast<uint32_t>(iSlot) / 32;
    uint32_t ulBit = 1u << (static_cast<uint32_t>(iSlot) % 32);
    msg::AreaGuard guard(pstShm, msg::AreaLock::MC);
    switch (ulOperation) {
    case 0:
        __atomic_fetch_or(pulWord, ulBit, __ATOMIC_ACQ_REL);
        return 0;
    case 1:
        __atomic_fetch_and(pulWord, ~ulBit, __ATOMIC_ACQ_REL);
        return 0;
    default:
        return (msg::Ld(*pulWord) & ulBit) != 0 ? 0 : OSAK_MSG_ERR_NOT_MEMBER;
    }
}

uint32_t OSAK_MSG_UserDo(const char *pcGroupName, uint32_t ulMID, uint32_t ulOperation)
{
    char acName[MSG_NAME_LEN];
    return msg::NewestName(acName) ? OSAK_MSG_UserDoByName(acName, pcGroupName, ulMID, ulOperation)
                                   : OSAK_MSG_ERR_NO_MODULE;
}

MSG_S_MCGroup *MSG_FindMCGroup(MSG_S_ShmHead *pstShm, const char *pcGroupName)
{
    if (pstShm == nullptr || !msg::NameValid(pcGroupName)) {
        return nullptr;
    }
    return msg::FindNamed(
        pstShm->ulMCNum, [pstShm](uint32_t g) { return msg::MCGroupAt(pstShm, g); }, pcGroupName);
}

uint32_t MSG_MCSend(MSG_S_ShmHead *pstShm, MSG_S_MCGroup *pstGroup, MSG_S_Packet *pstPacket,
                    uint32_t ulSize)
{
    if (pstShm == nullptr || pstGroup == nullptr || pstPacket == nullptr) {
        return OSAK_MSG_ERR_NULL;
    }
    uint32_t ulWords = msg::BitmapWords(pstShm);
    uint32_t *pulBitmap = msg::At<uint32_t>(pstShm, pstGroup->ulBitmapOffset);
    uint32_t ulRet = 0;
    // A module receives its own multicasts, as it receives its own broadcasts.
    for (uint32_t i = 0; i < pstShm->ulAppNum; ++i) {
        uint32_t *pulRow = pulBitmap + i * ulWords;
        bool bMember = false;
        for (uint32_t w = 0; w < ulWords && !bMember; ++w) {
            bMember = msg::Ld(pulRow[w]) != 0;
        }
        if (!bMember) {
            continue;
        }
        MSG_S_AppEntry *pstApp = msg::AppAt(pstShm, i);
        pstPacket->ulMCOffset = msg::OffsetIn(pstShm, pulRow);
        char acName[MSG_NAME_LEN];
        msg::NameGet(acName, pstApp->acName);
        memcpy(pstPacket->stBlock.acDstApp, acName, MSG_NAME_LEN);
        bool bGroup = !msg::NameEmpty(pstApp->acGroupName);
        int32_t iQueue = msg::QueueOfEntry(pstShm, pstApp, false);
        if (iQueue == -1 || msg::SendPacket(iQueue, pstPacket, ulSize) != 0) {
            ulRet = bGroup ? OSAK_MSG_ERR_SEND : OSAK_MSG_ERR_MC_SEND;
        }
    }
    return ulRet;
}

}  // extern "C"
