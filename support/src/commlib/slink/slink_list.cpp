// Fixed-capacity list: nodes live in an array that directly follows the head and are linked
// by index; unused nodes form a free chain through ulNNode. The cursor rules are those of the
// doubly linked list.

#include "commlib_slink.h"

#include <stddef.h>

#include "nuv_os_adapter.h"

#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(SLinkList_S_Node) == 12, "node layout of the 32-bit build");
static_assert(sizeof(SLinkList_S_Head) == 36, "head layout of the 32-bit build");
#endif
static_assert(offsetof(SLinkList_S_Head, pstruBase) == 24, "head field order");

namespace {

constexpr uint32_t kNone = OSAK_SLL_NO_NODE;

SLinkList_S_Head *AsList(void *pList)
{
    return static_cast<SLinkList_S_Head *>(pList);
}

SLinkList_S_Node &NodeAt(SLinkList_S_Head *pstList, uint32_t ulIndex)
{
    return pstList->pstruBase[ulIndex];
}

void ClearNode(SLinkList_S_Node &stNode)
{
    stNode.ulPNode = kNone;
    stNode.ulNNode = kNone;
    stNode.pstruUserNode = nullptr;
}

// Unlinks a node, moves the cursor (successor, else predecessor, else none) and gives the
// slot back to the front of the free chain so that the next insert reuses it.
void *TakeItem(SLinkList_S_Head *pstList, uint32_t ulIndex)
{
    SLinkList_S_Node &stNode = NodeAt(pstList, ulIndex);
    void *pItem = stNode.pstruUserNode;
    uint32_t ulPrev = stNode.ulPNode;
    uint32_t ulNext = stNode.ulNNode;
    if (ulPrev != kNone) {
        NodeAt(pstList, ulPrev).ulNNode = ulNext;
    } else {
        pstList->ulFirstNode = ulNext;
    }
    if (ulNext != kNone) {
        NodeAt(pstList, ulNext).ulPNode = ulPrev;
    } else {
        pstList->ulLastNode = ulPrev;
    }
    pstList->ulNow = ulNext != kNone ? ulNext : ulPrev;
    SLinkList_Insert_FreeNode(pstList, ulIndex);
    return pItem;
}

uint32_t FindNode(SLinkList_S_Head *pstList, const void *pCondition, OSAK_SLinkList_NodeCmp pfunCmp)
{
    for (uint32_t i = pstList->ulFirstNode; i != kNone; i = NodeAt(pstList, i).ulNNode) {
        if (pfunCmp(pCondition, NodeAt(pstList, i).pstruUserNode) == 0) {
            return i;
        }
    }
    return kNone;
}

void LinkBefore(SLinkList_S_Head *pstList, uint32_t ulAt, uint32_t ulNew)
{
    SLinkList_S_Node &stAt = NodeAt(pstList, ulAt);
    SLinkList_S_Node &stNew = NodeAt(pstList, ulNew);
    stNew.ulNNode = ulAt;
    stNew.ulPNode = stAt.ulPNode;
    if (stAt.ulPNode != kNone) {
        NodeAt(pstList, stAt.ulPNode).ulNNode = ulNew;
    } else {
        pstList->ulFirstNode = ulNew;
    }
    stAt.ulPNode = ulNew;
}

void LinkAfter(SLinkList_S_Head *pstList, uint32_t ulAt, uint32_t ulNew)
{
    SLinkList_S_Node &stAt = NodeAt(pstList, ulAt);
    SLinkList_S_Node &stNew = NodeAt(pstList, ulNew);
    stNew.ulPNode = ulAt;
    stNew.ulNNode = stAt.ulNNode;
    if (stAt.ulNNode != kNone) {
        NodeAt(pstList, stAt.ulNNode).ulPNode = ulNew;
    } else {
        pstList->ulLastNode = ulNew;
    }
    stAt.ulNNode = ulNew;
}

// Argument test, callback choice and search shared by Remove, Delete and Query: 0 with the
// index of the first node that matches, else the error. *ppItem is cleared once the arguments
// pass.
uint32_t Search(SLinkList_S_Head *pstList, const void *pCondition, OSAK_SLinkList_NodeCmp pfunCmp,
                void **ppItem, uint32_t *pulIndex)
{
    if (ppItem == nullptr || pstList == nullptr || pCondition == nullptr) {
        return OSAK_ERR_SLL_INVALID_PARA;
    }
    if (pfunCmp == nullptr) {
        pfunCmp = pstList->pfunCmpNode;
    }
    if (pfunCmp == nullptr) {
        return OSAK_ERR_SLL_INVALID_PARA;
    }
    if (pstList->ulUseNum == 0) {
        return OSAK_ERR_SLL_NULL;
    }
    *ppItem = nullptr;
    *pulIndex = FindNode(pstList, pCondition, pfunCmp);
    return *pulIndex != kNone ? 0 : OSAK_ERR_SLL_FIND;
}

uint32_t ReleaseTaken(SLinkList_S_Head *pstList, uint32_t ulRet, void *pItem)
{
    if (ulRet == 0 && pItem != nullptr) {
        pstList->pfunFreeNode(pItem);
    }
    return ulRet;
}

// The head field a cursor or end call works on: ulNow, ulFirstNode or ulLastNode.
using HeadIndexField = uint32_t SLinkList_S_Head::*;
// The node link a cursor move follows: ulPNode or ulNNode.
using NodeLinkField = uint32_t SLinkList_S_Node::*;

// The argument test of the cursor and end calls: 0 with the index the field holds, else the
// error. *ppItem is cleared once the arguments pass.
uint32_t Locate(void *pList, void **ppItem, HeadIndexField pField, uint32_t *pulIndex)
{
    SLinkList_S_Head *pstList = AsList(pList);
    if (pstList == nullptr || ppItem == nullptr) {
        return OSAK_ERR_SLL_INVALID_PARA;
    }
    *ppItem = nullptr;
    *pulIndex = pstList->*pField;
    return *pulIndex != kNone ? 0 : OSAK_ERR_SLL_NULL;
}

// Hands out the item of the node the field names, leaving it in the list.
uint32_t PeekAt(void *pList, void **ppItem, HeadIndexField pField)
{
    uint32_t ulIndex = kNone;
    uint32_t ulRet = Locate(pList, ppItem, pField, &ulIndex);
    if (ulRet != 0) {
        return ulRet;
    }
    *ppItem = NodeAt(AsList(pList), ulIndex).pstruUserNode;
    return 0;
}

// Takes the node the field names out of the list and hands out its item.
uint32_t TakeAt(void *pList, void **ppItem, HeadIndexField pField)
{
    uint32_t ulIndex = kNone;
    uint32_t ulRet = Locate(pList, ppItem, pField, &ulIndex);
    if (ulRet != 0) {
        return ulRet;
    }
    *ppItem = TakeItem(AsList(pList), ulIndex);
    return 0;
}

// Takes the node the field names out of the list and releases its item.
uint32_t DeleteAt(void *pList, HeadIndexField pField)
{
    void *pItem = nullptr;
    uint32_t ulRet = TakeAt(pList, &pItem, pField);
    return ReleaseTaken(AsList(pList), ulRet, pItem);
}

// Moves the cursor one node along the link; ulEndErr when the cursor already stands at
// that end.
uint32_t Step(void *pList, NodeLinkField pLink, uint32_t ulEndErr)
{
    SLinkList_S_Head *pstList = AsList(pList);
    if (pstList == nullptr) {
        return OSAK_ERR_SLL_INVALID_PARA;
    }
    if (pstList->ulNow == kNone) {
        return OSAK_ERR_SLL_NULL;
    }
    uint32_t ulTo = NodeAt(pstList, pstList->ulNow).*pLink;
    if (ulTo == kNone) {
        return ulEndErr;
    }
    pstList->ulNow = ulTo;
    return 0;
}

// Moves the cursor one node along the link and hands out the item it lands on.
uint32_t StepAndPeek(void *pList, void **ppItem, NodeLinkField pLink, uint32_t ulEndErr)
{
    if (pList == nullptr || ppItem == nullptr) {
        return OSAK_ERR_SLL_INVALID_PARA;
    }
    *ppItem = nullptr;
    uint32_t ulRet = Step(pList, pLink, ulEndErr);
    return ulRet != 0 ? ulRet : PeekAt(pList, ppItem, &SLinkList_S_Head::ulNow);
}

}  // namespace

extern "C" {

uint32_t SLinkList_Remove_FreeNode(void *pList)
{
    SLinkList_S_Head *pstList = AsList(pList);
    if (pstList == nullptr || pstList->ulFirstNoUseNode == kNone) {
        return kNone;
    }
    uint32_t ulIndex = pstList->ulFirstNoUseNode;
    SLinkList_S_Node &stNode = NodeAt(pstList, ulIndex);
    pstList->ulFirstNoUseNode = stNode.ulNNode;
    ClearNode(stNode);
    pstList->ulUseNum++;
    return ulIndex;
}

uint32_t SLinkList_Insert_FreeNode(void *pList, uint32_t ulIndex)
{
    SLinkList_S_Head *pstList = AsList(pList);
    if (pstList == nullptr || ulIndex == kNone || ulIndex >= pstList->ulTotalNum) {
        return OSAK_ERR_SLL_INVALID_PARA;
    }
    // The node is cleared by its own size: the 32-bit node is 12 bytes, and clearing a fixed
    // 16 there would wipe the next node's previous index.
    SLinkList_S_Node &stNode = NodeAt(pstList, ulIndex);
    stNode = SLinkList_S_Node{};
    stNode.ulNNode = pstList->ulFirstNoUseNode;
    pstList->ulFirstNoUseNode = ulIndex;
    pstList->ulUseNum--;
    return 0;
}

uint32_t OSAK_SLinkList_Init(uint32_t ulCapacity, OSAK_SLinkList_NodeCmp pfunCmp,
                             OSAK_SLinkList_FreeNode pfunFree, void **ppList)
{
    if (ulCapacity == 0 || pfunFree == nullptr || ppList == nullptr) {
        return OSAK_ERR_SLL_INVALID_PARA;
    }
    // Size in 64 bits: on a 32-bit build capacity x node size can exceed the address space.
    uint64_t ullSize =
        sizeof(SLinkList_S_Head) + static_cast<uint64_t>(ulCapacity) * sizeof(SLinkList_S_Node);
    if (ullSize > UINT32_MAX || ullSize > SIZE_MAX) {
        return OSAK_ERR_SLL_MEMORY;
    }
    auto *pstList = static_cast<SLinkList_S_Head *>(
        OSAK_MemMallocS(static_cast<uint32_t>(ullSize), 0, __LINE__, __FILE__));
    if (pstList == nullptr) {
        return OSAK_ERR_SLL_MEMORY;
    }
    pstList->pstruBase = reinterpret_cast<SLinkList_S_Node *>(pstList + 1);
    pstList->ulFirstNode = kNone;
    pstList->ulLastNode = kNone;
    pstList->ulNow = kNone;
    pstList->ulTotalNum = ulCapacity;
    pstList->ulUseNum = 0;
    pstList->ulFirstNoUseNode = 0;
    pstList->pfunCmpNode = pfunCmp;
    pstList->pfunFreeNode = pfunFree;
    for (uint32_t i = 0; i < ulCapacity; i++) {
        NodeAt(pstList, i).ulPNode = kNone;
        NodeAt(pstList, i).ulNNode = i + 1 < ulCapacity ? i + 1 : kNone;
    }
    *ppList = pstList;
    return 0;
}

uint32_t OSAK_SLinkList_Deinit(void *pList, OSAK_E_SLL_FreeUserNode enFree)
{
    SLinkList_S_Head *pstList = AsList(pList);
    if (pstList == nullptr) {
        return OSAK_ERR_SLL_INVALID_PARA;
    }
    if (enFree == OSAK_SLL_FreeUserNode_Yes) {
        for (uint32_t i = pstList->ulFirstNode; i != kNone; i = NodeAt(pstList, i).ulNNode) {
            pstList->pfunFreeNode(NodeAt(pstList, i).pstruUserNode);
        }
    }
    OSAK_MemFreeD(pstList, __LINE__, __FILE__);
    return 0;
}

uint32_t OSAK_SLinkList_Insert(void *pList, void *pItem, OSAK_E_SLL_Insert_Position enPos)
{
    SLinkList_S_Head *pstList = AsList(pList);
    if (pstList == nullptr || pItem == nullptr) {
        return OSAK_ERR_SLL_INVALID_PARA;
    }
    uint32_t ulNew = SLinkList_Remove_FreeNode(pstList);
    if (ulNew == kNone) {
        return OSAK_ERR_SLL_FULL;
    }
    if (pstList->ulFirstNode == kNone) {
        pstList->ulFirstNode = ulNew;
        pstList->ulLastNode = ulNew;
    } else {
        switch (enPos) {
        case OSAK_SLL_Insert_Front_FirstNode:
            LinkBefore(pstList, pstList->ulFirstNode, ulNew);
            break;
        case OSAK_SLL_Insert_After_LastNode:
            LinkAfter(pstList, pstList->ulLastNode, ulNew);
            break;
        case OSAK_SLL_Insert_Front_CurNode:
            LinkBefore(pstList, pstList->ulNow, ulNew);
            break;
        case OSAK_SLL_Insert_After_CurNode:
            LinkAfter(pstList, pstList->ulNow, ulNew);
            break;
        default:
            SLinkList_Insert_FreeNode(pstList, ulNew);
            return OSAK_ERR_SLL_INVALID_PARA;
        }
    }
    NodeAt(pstList, ulNew).pstruUserNode = pItem;
    pstList->ulNow = ulNew;
    return 0;
}

uint32_t OSAK_SLinkList_Remove(void *pList, const void *pCondition, OSAK_SLinkList_NodeCmp pfunCmp,
                               void **ppItem)
{
    SLinkList_S_Head *pstList = AsList(pList);
    uint32_t ulIndex = kNone;
    uint32_t ulRet = Search(pstList, pCondition, pfunCmp, ppItem, &ulIndex);
    if (ulRet != 0) {
        return ulRet;
    }
    *ppItem = TakeItem(pstList, ulIndex);
    return 0;
}

uint32_t OSAK_SLinkList_Delete(void *pList, const void *pCondition, OSAK_SLinkList_NodeCmp pfunCmp)
{
    void *pItem = nullptr;
    uint32_t ulRet = OSAK_SLinkList_Remove(pList, pCondition, pfunCmp, &pItem);
    return ReleaseTaken(AsList(pList), ulRet, pItem);
}

uint32_t OSAK_SLinkList_Query(void *pList, const void *pCondition, OSAK_SLinkList_NodeCmp pfunCmp,
                              void **ppItem)
{
    SLinkList_S_Head *pstList = AsList(pList);
    uint32_t ulIndex = kNone;
    uint32_t ulRet = Search(pstList, pCondition, pfunCmp, ppItem, &ulIndex);
    if (ulRet != 0) {
        return ulRet;
    }
    pstList->ulNow = ulIndex;
    *ppItem = NodeAt(pstList, ulIndex).pstruUserNode;
    return 0;
}

uint32_t OSAK_SLinkList_Get_ListSize(void *pList, uint32_t *pulSize)
{
    SLinkList_S_Head *pstList = AsList(pList);
    if (pstList == nullptr || pulSize == nullptr) {
        return OSAK_ERR_SLL_INVALID_PARA;
    }
    *pulSize = pstList->ulTotalNum;
    return 0;
}

uint32_t OSAK_SLinkList_Get_NodeNumber(void *pList, uint32_t *pulNum)
{
    SLinkList_S_Head *pstList = AsList(pList);
    if (pstList == nullptr || pulNum == nullptr) {
        return OSAK_ERR_SLL_INVALID_PARA;
    }
    *pulNum = pstList->ulUseNum;
    return 0;
}

uint32_t OSAK_SLinkList_Set_CurPtr(void *pList)
{
    SLinkList_S_Head *pstList = AsList(pList);
    if (pstList == nullptr) {
        return OSAK_ERR_SLL_INVALID_PARA;
    }
    pstList->ulNow = pstList->ulFirstNode;
    return 0;
}

uint32_t OSAK_SLinkList_Get_CurNode(void *pList, void **ppItem)
{
    return PeekAt(pList, ppItem, &SLinkList_S_Head::ulNow);
}

uint32_t OSAK_SLinkList_PriorPtr(void *pList)
{
    return Step(pList, &SLinkList_S_Node::ulPNode, OSAK_ERR_SLL_HEAD);
}

uint32_t OSAK_SLinkList_NextPtr(void *pList)
{
    return Step(pList, &SLinkList_S_Node::ulNNode, OSAK_ERR_SLL_TAIL);
}

uint32_t OSAK_SLinkList_Get_PriorNode(void *pList, void **ppItem)
{
    return StepAndPeek(pList, ppItem, &SLinkList_S_Node::ulPNode, OSAK_ERR_SLL_HEAD);
}

uint32_t OSAK_SLinkList_Get_NextNode(void *pList, void **ppItem)
{
    return StepAndPeek(pList, ppItem, &SLinkList_S_Node::ulNNode, OSAK_ERR_SLL_TAIL);
}

uint32_t OSAK_SLinkList_Remove_CurNode(void *pList, void **ppItem)
{
    return TakeAt(pList, ppItem, &SLinkList_S_Head::ulNow);
}

uint32_t OSAK_SLinkList_Delete_CurNode(void *pList)
{
    return DeleteAt(pList, &SLinkList_S_Head::ulNow);
}

uint32_t OSAK_SLinkList_Get_HeadNode(void *pList, void **ppItem)
{
    return PeekAt(pList, ppItem, &SLinkList_S_Head::ulFirstNode);
}

uint32_t OSAK_SLinkList_Get_TailNode(void *pList, void **ppItem)
{
    return PeekAt(pList, ppItem, &SLinkList_S_Head::ulLastNode);
}

uint32_t OSAK_SLinkList_Remove_HeadNode(void *pList, void **ppItem)
{
    return TakeAt(pList, ppItem, &SLinkList_S_Head::ulFirstNode);
}

uint32_t OSAK_SLinkList_Remove_TailNode(void *pList, void **ppItem)
{
    return TakeAt(pList, ppItem, &SLinkList_S_Head::ulLastNode);
}

uint32_t OSAK_SLinkList_Delete_HeadNode(void *pList)
{
    return DeleteAt(pList, &SLinkList_S_Head::ulFirstNode);
}

uint32_t OSAK_SLinkList_Delete_TailNode(void *pList)
{
    return DeleteAt(pList, &SLinkList_S_Head::ulLastNode);
}

// See the doubly linked walk: a callback that removes the tail ends the walk rather than
// having the new tail visited a second time.
uint32_t OSAK_SLinkList_Process_List(void *pList, OSAK_SLinkList_ProcessFun pfunProcess,
                                     void *pCondition, void **ppOther)
{
    SLinkList_S_Head *pstList = AsList(pList);
    if (pstList == nullptr || pfunProcess == nullptr) {
        return OSAK_ERR_SLL_INVALID_PARA;
    }
    if (pstList->ulUseNum == 0) {
        return OSAK_ERR_SLL_NULL;
    }
    uint32_t ulNode = pstList->ulFirstNode;
    while (ulNode != kNone) {
        uint32_t ulPrev = NodeAt(pstList, ulNode).ulPNode;
        bool bWasTail = NodeAt(pstList, ulNode).ulNNode == kNone;
        pstList->ulNow = ulNode;
        if (pfunProcess(pCondition, NodeAt(pstList, ulNode).pstruUserNode, ppOther) != 0) {
            return OSAK_ERR_SLL_BREAK;
        }
        uint32_t ulNow = pstList->ulNow;
        if (ulNow == ulNode) {
            ulNode = NodeAt(pstList, ulNode).ulNNode;
            continue;
        }
        bool bTailRemoved =
            bWasTail && ulNow != kNone && ulNow == ulPrev && pstList->ulLastNode == ulPrev;
        ulNode = bTailRemoved ? kNone : ulNow;
    }
    return 0;
}

}  // extern "C"
