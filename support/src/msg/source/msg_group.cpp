// Multicast groups: names that a message can be sent to, reaching every MID that joined, in
// every module. A group's bitmap has one row of W words per application entry; bit k of a row
// marks MID slot k of that application.
#include "msg_priv.h"

extern "C" {

MSG_S_MCGroup *MSG_FindMCGroup(MSG_S_ShmHead *pstShm, const char *pcGroupName)
{
    if (pstShm == nullptr || !msg::NameValid(pcGroupName)) {
        return nullptr;
    }
    for (uint32_t g = 0; g < pstShm->ulMCNum; ++g) {
        MSG_S_MCGroup *pstGroup = msg::MCGroupAt(pstShm, g);
        if (msg::NameIs(pstGroup->acName, pcGroupName)) {
            return pstGroup;
        }
    }
    return nullptr;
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
