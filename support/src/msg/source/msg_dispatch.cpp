// Dispatch of a whole message to its handler (or trace callback, or multicast members), the
// acknowledgement of synchronous requests, and cloned contexts for answers given later.
#include <utility>

#include "msg_priv.h"

namespace {

// A clone: the 64 bytes from the packet's type to the end of the context header, and the word
// behind them that carries the acknowledgement's result.
constexpr uint32_t kCloneSize = MSG_PACKET_HEAD + sizeof(uint32_t);

// The context's destination module name, terminated whatever the packet held.
void DstName(const MSG_S_Block *pstMsg, char (&acName)[MSG_NAME_LEN])
{
    memcpy(acName, pstMsg->acDstApp, MSG_NAME_LEN);
    acName[MSG_NAME_LEN - 1] = '\0';
}

uint32_t DispatchMulticast(MSG_S_ModuleHead *pstModule, MSG_S_Block *pstMsg, uint32_t ulRow)
{
    MSG_S_ShmHead *pstShm = pstModule->pstShm;
    uint32_t ulWords = msg::BitmapWords(pstShm);
    if (ulRow % sizeof(uint32_t) != 0 || ulRow > pstShm->ulTotalLen ||
        ulWords * sizeof(uint32_t) > pstShm->ulTotalLen - ulRow) {
        return OSAK_MSG_ERR_PARA;
    }
    const uint32_t *pulRow = msg::At<uint32_t>(pstShm, ulRow);
    for (uint32_t k = 0; k < pstShm->ulMidNum; ++k) {
        if ((msg::Ld(pulRow[k / 32]) >> (k % 32) & 1u) == 0) {
            continue;
        }
        OSAK_MSG_ProcFun pfn = msg::HandlerAt(pstModule, k);
        if (pfn != nullptr) {
            pfn(pstMsg);
        }
    }
    return 0;
}

}  // namespace

namespace msg {

ModuleRef Recipient(MSG_S_ModuleHead *pstReceiver, const MSG_S_Block *pstMsg)
{
    // A message names the module it is for (the member, for a listen group's queue); a trace
    // copy is for the tracer that received it, whatever destination it names.
    if ((pstMsg->ulFlags & MSG_FLAG_TRACE) == 0 && pstMsg->acDstApp[0] != '\0') {
        ModuleRef named = NamedModule(pstReceiver, pstMsg);
        return named && Created(named.Head()) ? std::move(named) : ModuleRef();
    }
    return ModuleRef::Borrowed(pstReceiver);
}

uint32_t DispatchTo(MSG_S_Block *pstMsg, MSG_S_ModuleHead *pstModule)
{
    if (!Created(pstModule)) {
        // The module the message is for is being destroyed (its queue not yet removed), or is
        // gone: a request to it ends as one whose destination is not found.
        return OSAK_MSG_ERR_NO_DEST;
    }
    if ((pstMsg->ulFlags & MSG_FLAG_TRACE) != 0) {
        OSAK_MSG_ProcFun pfnTrace = __atomic_load_n(&pstModule->pfnTrace, __ATOMIC_ACQUIRE);
        if (pfnTrace == nullptr) {
            return OSAK_MSG_ERR_NO_TRACE_FUN;
        }
        pfnTrace(pstMsg);
        return 0;
    }
    uint32_t ulRow = PacketOf(pstMsg)->ulMCOffset;
    if (ulRow != 0) {
        return DispatchMulticast(pstModule, pstMsg, ulRow);
    }
    MSG_S_ShmHead *pstShm = pstModule->pstShm;
    int32_t iSlot = FindMidSlot(pstShm, pstModule->pstApp, pstMsg->ulMID);
    OSAK_MSG_ProcFun pfn =
        iSlot >= 0 ? HandlerAt(pstModule, static_cast<uint32_t>(iSlot)) : nullptr;
    if (pfn == nullptr && Ld(MidWords(pstShm, pstModule->pstApp)[0]) == 0) {
        pfn = HandlerAt(pstModule, 0);  // MID 0 takes what no handler of its own takes
    }
    if (pfn == nullptr) {
        return OSAK_MSG_ERR_NO_HANDLER;
    }
    pfn(pstMsg);
    return 0;
}

}  // namespace msg

extern "C" {

uint32_t msg_DispatchByQue(MSG_S_Block *pstMsg, MSG_S_ModuleHead *pstModule)
{
    if (pstMsg == nullptr || (pstModule == nullptr && ((pstMsg->ulFlags & MSG_FLAG_TRACE) != 0 ||
                                                       pstMsg->acDstApp[0] == '\0'))) {
        return OSAK_MSG_ERR_NULL;
    }
    msg::ModuleRef recipient = msg::Recipient(pstModule, pstMsg);
    return msg::DispatchTo(pstMsg, recipient.Head());
}

MSG_S_StatRecord *msg_getStatByQue(MSG_S_ModuleHead *pstModule, uint32_t ulMID)
{
    if (!msg::Created(pstModule)) {
        return nullptr;
    }
    MSG_S_ShmHead *pstShm = pstModule->pstShm;
    int32_t iSlot = msg::FindMidSlot(pstShm, pstModule->pstApp, ulMID);
    if (iSlot < 0) {
        return nullptr;
    }
    uint32_t ulOffset = msg::Ld(msg::StatWords(pstShm, pstModule->pstApp)[iSlot]);
    return ulOffset != 0 ? msg::At<MSG_S_StatRecord>(pstShm, ulOffset) : nullptr;
}

uint32_t Msg_SynAck(MSG_S_Block *pstMsg, uint32_t ulResult)
{
    if (pstMsg == nullptr) {
        return OSAK_MSG_ERR_NULL;
    }
    int iSent = msg::SendAck(pstMsg, ulResult);
    if (iSent == msg::kNoRequester) {
        return OSAK_MSG_ERR_NO_DEST;
    }
    if (iSent != 0) {
        MSG_LOG(msg::kLogFail, static_cast<uint32_t>(iSent), "send ack msg error.");
        return OSAK_MSG_ERR_SEND_MEMBER;
    }
    return 0;
}

uint32_t msg_CtxtNodeCmp(const void *pCondition, void *pItem)
{
    return pCondition == pItem ? 0 : 1;
}

void msg_CtxtNodeFree(void *pItem)
{
    msg::WipeFree(pItem, kCloneSize);
}

uint32_t Msg_InitCtxtByQue(MSG_S_ModuleHead *pstModule)
{
    if (pstModule == nullptr) {
        return OSAK_MSG_ERR_NULL;
    }
    pstModule->pCloneList = nullptr;
    if (OSAK_DLinkList_Init(msg_CtxtNodeCmp, msg_CtxtNodeFree, &pstModule->pCloneList) != 0) {
        pstModule->pCloneList = nullptr;
        return OSAK_MSG_ERR_CLONE_LIST;
    }
    return 0;
}

void Msg_DeinitCtxtByQue(MSG_S_ModuleHead *pstModule)
{
    if (pstModule != nullptr && pstModule->pCloneList != nullptr) {
        OSAK_DLinkList_Deinit(pstModule->pCloneList, OSAK_DLL_FreeUserNode_Yes);
        pstModule->pCloneList = nullptr;
    }
}

uint32_t OSAK_MSG_CloneCtxt(MSG_S_Block *pstMsg, MSG_S_Block **ppstClone)
{
    if (pstMsg == nullptr || ppstClone == nullptr) {
        return OSAK_MSG_ERR_NULL;
    }
    if ((pstMsg->ulFlags & MSG_FLAG_CLONE) != 0) {
        return OSAK_MSG_ERR_IS_CLONE;
    }
    if ((pstMsg->ulFlags & MSG_FLAG_CLONED) != 0) {
        return OSAK_MSG_ERR_CLONED;
    }
    if ((pstMsg->ulFlags & MSG_FLAG_ANSWERED) != 0) {
        return OSAK_MSG_ERR_ANSWERED;
    }
    auto *pucCopy = static_cast<uint8_t *>(OSAK_MemMallocS(kCloneSize, 0, __LINE__, __FILE_NAME__));
    if (pucCopy == nullptr) {
        return OSAK_MSG_ERR_MALLOC;
    }
    memcpy(pucCopy, msg::PacketOf(pstMsg), MSG_PACKET_HEAD);
    char acName[MSG_NAME_LEN];
    DstName(pstMsg, acName);
    msg::ModuleRef module = msg::ModuleRef::ByName(acName);
    if (!module || !msg::Created(module.Head())) {
        MSG_FREE(pucCopy);
        return OSAK_MSG_ERR_CTXT_MODULE;
    }
    // Handlers of one module may run on its thread and on requesting threads at once.
    MSG_S_ModuleHead *pstModule = module.Head();
    OSAK_MutexLock(&pstModule->stLock);
    uint32_t ulRet =
        OSAK_DLinkList_Insert(pstModule->pCloneList, pucCopy, OSAK_DLL_Insert_After_LastNode);
    OSAK_MutexUnLock(&pstModule->stLock);
    if (ulRet != 0) {
        MSG_FREE(pucCopy);
        return OSAK_MSG_ERR_MALLOC;
    }
    auto *pstClone = &reinterpret_cast<MSG_S_Packet *>(pucCopy)->stBlock;
    pstClone->ulFlags |= MSG_FLAG_CLONE;
    pstMsg->ulFlags |= MSG_FLAG_CLONED;
    *ppstClone = pstClone;
    return 0;
}

uint32_t OSAK_MSG_ReleaseCtxt(MSG_S_Block *pstClone)
{
    if (pstClone == nullptr) {
        return OSAK_MSG_ERR_NULL;
    }
    if ((pstClone->ulFlags & MSG_FLAG_CLONE) == 0) {
        return OSAK_MSG_ERR_NOT_CLONE;
    }
    char acName[MSG_NAME_LEN];
    DstName(pstClone, acName);
    msg::ModuleRef module = msg::ModuleRef::ByName(acName);
    if (!module || !msg::Created(module.Head())) {
        return OSAK_MSG_ERR_CTXT_MODULE;
    }
    MSG_S_ModuleHead *pstModule = module.Head();
    void *pSaved = msg::PacketOf(pstClone);
    void *pItem = nullptr;
    OSAK_MutexLock(&pstModule->stLock);
    uint32_t ulRemoved =
        OSAK_DLinkList_Remove(pstModule->pCloneList, pSaved, msg_CtxtNodeCmp, &pItem);
    OSAK_MutexUnLock(&pstModule->stLock);
    if (ulRemoved == 0 && pItem != pSaved) {
        OSAK_Printf("Assert at: <%s>[%d]\r\n", __FILE_NAME__, __LINE__);
    }

    uint32_t ulRet = 0;
    uint32_t ulFlags = pstClone->ulFlags;
    if ((ulFlags & MSG_FLAG_SYNC) != 0 && (ulFlags & MSG_FLAG_ANSWERED) == 0) {
        int iSent = msg::SendAck(pstClone, ulRemoved);
        if (iSent == msg::kNoRequester) {
            ulRet = OSAK_MSG_ERR_NO_DEST;
        } else if (iSent != 0) {
            MSG_LOG(msg::kLogFail, static_cast<uint32_t>(iSent), "send ack msg error.");
            ulRet = OSAK_MSG_ERR_SEND_MEMBER;
        }
    }
    // Only a clone still in the list is ours to free: a second release finds none.
    if (ulRemoved == 0) {
        msg_CtxtNodeFree(pItem);
    }
    return ulRet;
}

}  // extern "C"
