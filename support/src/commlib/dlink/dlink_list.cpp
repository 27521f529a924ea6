// Doubly linked list with a cursor: creation, insertion, search, cursor moves, removal and
// the walk. Every removal follows one cursor rule (see Unlink) so that a walk whose callback
// removes the current node goes on with the node after it.

#include "commlib_dlink.h"

#include <stddef.h>

#include "nuv_os_adapter.h"

#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(DLinkList_S_Node) == 12, "node layout of the 32-bit build");
static_assert(sizeof(DLinkList_S_Head) == 24, "head layout of the 32-bit build");
#endif
static_assert(offsetof(DLinkList_S_Head, ulTotalNum) == 3 * sizeof(void *), "head field order");

namespace {

DLinkList_S_Head *AsList(void *pList)
{
    return static_cast<DLinkList_S_Head *>(pList);
}

void FreeNode(DLinkList_S_Node *pstNode)
{
    OSAK_MemFreeD(pstNode, __LINE__, __FILE__);
}

// Unlinks a node and moves the cursor: to the successor when there is one, else to the
// predecessor (the node was the tail), null once the list is empty.
void Unlink(DLinkList_S_Head *pstList, DLinkList_S_Node *pstNode)
{
    DLinkList_S_Node *pstPrev = pstNode->pstruPNode;
    DLinkList_S_Node *pstNext = pstNode->pstruNNode;
    if (pstPrev != nullptr) {
        pstPrev->pstruNNode = pstNext;
    } else {
        pstList->pstruFirstNode = pstNext;
    }
    if (pstNext != nullptr) {
        pstNext->pstruPNode = pstPrev;
    } else {
        pstList->pstruLastNode = pstPrev;
    }
    pstList->pstruNow = pstNext != nullptr ? pstNext : pstPrev;
    pstList->ulTotalNum--;
}

// Unlinks the node, hands its item out and releases the node.
void *TakeItem(DLinkList_S_Head *pstList, DLinkList_S_Node *pstNode)
{
    void *pItem = pstNode->pstruUserNode;
    Unlink(pstList, pstNode);
    FreeNode(pstNode);
    return pItem;
}

DLinkList_S_Node *FindNode(DLinkList_S_Head *pstList, const void *pCondition,
                           OSAK_DLinkList_NodeCmp pfunCmp)
{
    for (DLinkList_S_Node *p = pstList->pstruFirstNode; p != nullptr; p = p->pstruNNode) {
        if (pfunCmp(pCondition, p->pstruUserNode) == 0) {
            return p;
        }
    }
    return nullptr;
}

void LinkBefore(DLinkList_S_Head *pstList, DLinkList_S_Node *pstAt, DLinkList_S_Node *pstNode)
{
    pstNode->pstruNNode = pstAt;
    pstNode->pstruPNode = pstAt->pstruPNode;
    if (pstAt->pstruPNode != nullptr) {
        pstAt->pstruPNode->pstruNNode = pstNode;
    } else {
        pstList->pstruFirstNode = pstNode;
    }
    pstAt->pstruPNode = pstNode;
}

void LinkAfter(DLinkList_S_Head *pstList, DLinkList_S_Node *pstAt, DLinkList_S_Node *pstNode)
{
    pstNode->pstruPNode = pstAt;
    pstNode->pstruNNode = pstAt->pstruNNode;
    if (pstAt->pstruNNode != nullptr) {
        pstAt->pstruNNode->pstruPNode = pstNode;
    } else {
        pstList->pstruLastNode = pstNode;
    }
    pstAt->pstruNNode = pstNode;
}

// Argument test, callback choice and search shared by Remove, Delete and Query: 0 with the
// first node that matches, else the error. *ppItem is cleared once the arguments pass.
uint32_t Search(DLinkList_S_Head *pstList, const void *pCondition, OSAK_DLinkList_NodeCmp pfunCmp,
                void **ppItem, DLinkList_S_Node **ppstNode)
{
    if (ppItem == nullptr || pstList == nullptr || pCondition == nullptr) {
        return OSAK_ERR_DLL_INVALID_PARA;
    }
    if (pfunCmp == nullptr) {
        pfunCmp = pstList->pfunCmpNode;
    }
    if (pfunCmp == nullptr) {
        return OSAK_ERR_DLL_INVALID_PARA;
    }
    if (pstList->ulTotalNum == 0) {
        return OSAK_ERR_DLL_NULL;
    }
    *ppItem = nullptr;
    *ppstNode = FindNode(pstList, pCondition, pfunCmp);
    return *ppstNode != nullptr ? 0 : OSAK_ERR_DLL_FIND;
}

// The head field a cursor or end call works on: pstruNow, pstruFirstNode or pstruLastNode.
using HeadNodeField = DLinkList_S_Node *DLinkList_S_Head::*;
// The node link a cursor move follows: pstruPNode or pstruNNode.
using NodeLinkField = DLinkList_S_Node *DLinkList_S_Node::*;

// The argument test of the cursor and end calls: 0 with the node the field names, else the
// error. *ppItem is cleared once the arguments pass.
uint32_t Locate(void *pList, void **ppItem, HeadNodeField pField, DLinkList_S_Node **ppstNode)
{
    DLinkList_S_Head *pstList = AsList(pList);
    if (pstList == nullptr || ppItem == nullptr) {
        return OSAK_ERR_DLL_INVALID_PARA;
    }
    *ppItem = nullptr;
    *ppstNode = pstList->*pField;
    return *ppstNode != nullptr ? 0 : OSAK_ERR_DLL_NULL;
}

// Hands out the item of the node the field names, leaving it in the list.
uint32_t PeekAt(void *pList, void **ppItem, HeadNodeField pField)
{
    DLinkList_S_Node *pstNode = nullptr;
    uint32_t ulRet = Locate(pList, ppItem, pField, &pstNode);
    if (ulRet != 0) {
        return ulRet;
    }
    *ppItem = pstNode->pstruUserNode;
    return 0;
}

// Takes the node the field names out of the list and hands out its item.
uint32_t TakeAt(void *pList, void **ppItem, HeadNodeField pField)
{
    DLinkList_S_Node *pstNode = nullptr;
    uint32_t ulRet = Locate(pList, ppItem, pField, &pstNode);
    if (ulRet != 0) {
        return ulRet;
    }
    *ppItem = TakeItem(AsList(pList), pstNode);
    return 0;
}

// Takes the node the field names out of the list and releases its item.
uint32_t DeleteAt(void *pList, HeadNodeField pField)
{
    void *pItem = nullptr;
    uint32_t ulRet = TakeAt(pList, &pItem, pField);
    if (ulRet == 0) {
        AsList(pList)->pfunFreeNode(pItem);
    }
    return ulRet;
}

// Moves the cursor one node along the link; ulEndErr when the cursor already stands at
// that end.
uint32_t Step(void *pList, NodeLinkField pLink, uint32_t ulEndErr)
{
    DLinkList_S_Head *pstList = AsList(pList);
    if (pstList == nullptr) {
        return OSAK_ERR_DLL_INVALID_PARA;
    }
    if (pstList->pstruNow == nullptr) {
        return OSAK_ERR_DLL_NULL;
    }
    DLinkList_S_Node *pstTo = pstList->pstruNow->*pLink;
    if (pstTo == nullptr) {
        return ulEndErr;
    }
    pstList->pstruNow = pstTo;
    return 0;
}

// Moves the cursor one node along the link and hands out the item it lands on.
uint32_t StepAndPeek(void *pList, void **ppItem, NodeLinkField pLink, uint32_t ulEndErr)
{
    if (pList == nullptr || ppItem == nullptr) {
        return OSAK_ERR_DLL_INVALID_PARA;
    }
    *ppItem = nullptr;
    uint32_t ulRet = Step(pList, pLink, ulEndErr);
    return ulRet != 0 ? ulRet : PeekAt(pList, ppItem, &DLinkList_S_Head::pstruNow);
}

}  // namespace

extern "C" {

uint32_t OSAK_DLinkList_Init(OSAK_DLinkList_NodeCmp pfunCmp, OSAK_DLinkList_FreeNode pfunFree,
                             void **ppList)
{
    if (pfunFree == nullptr || ppList == nullptr) {
        return OSAK_ERR_DLL_INVALID_PARA;
    }
    auto *pstList = static_cast<DLinkList_S_Head *>(
        OSAK_MemMallocS(sizeof(DLinkList_S_Head), 0, __LINE__, __FILE__));
    if (pstList == nullptr) {
        return OSAK_ERR_DLL_MEMORY;
    }
    pstList->pfunCmpNode = pfunCmp;
    pstList->pfunFreeNode = pfunFree;
    *ppList = pstList;
    return 0;
}

uint32_t OSAK_DLinkList_Deinit(void *pList, OSAK_E_DLL_FreeUserNode enFree)
{
    DLinkList_S_Head *pstList = AsList(pList);
    if (pstList == nullptr) {
        return OSAK_ERR_DLL_INVALID_PARA;
    }
    DLinkList_S_Node *p = pstList->pstruFirstNode;
    while (p != nullptr) {
        DLinkList_S_Node *pstNext = p->pstruNNode;
        if (enFree == OSAK_DLL_FreeUserNode_Yes) {
            pstList->pfunFreeNode(p->pstruUserNode);
        }
        FreeNode(p);
        p = pstNext;
    }
    OSAK_MemFreeD(pstList, __LINE__, __FILE__);
    return 0;
}

uint32_t OSAK_DLinkList_Insert(void *pList, void *pItem, OSAK_E_DLL_Insert_Position enPos)
{
    DLinkList_S_Head *pstList = AsList(pList);
    if (pstList == nullptr || pItem == nullptr) {
        return OSAK_ERR_DLL_INVALID_PARA;
    }
    // A position outside the enumeration is refused only when it matters: an empty list has
    // one place for the node whatever the position says.
    if (pstList->ulTotalNum != 0 && static_cast<uint32_t>(enPos) >= OSAK_DLL_Insert_BUTT) {
        return OSAK_ERR_DLL_INVALID_PARA;
    }
    auto *pstNode = static_cast<DLinkList_S_Node *>(
        OSAK_MemMallocS(sizeof(DLinkList_S_Node), 0, __LINE__, __FILE__));
    if (pstNode == nullptr) {
        return OSAK_ERR_DLL_MEMORY;
    }
    pstNode->pstruUserNode = pItem;
    if (pstList->ulTotalNum == 0) {
        pstList->pstruFirstNode = pstNode;
        pstList->pstruLastNode = pstNode;
    } else {
        switch (enPos) {
        case OSAK_DLL_Insert_Front_FirstNode:
            LinkBefore(pstList, pstList->pstruFirstNode, pstNode);
            break;
        case OSAK_DLL_Insert_After_LastNode:
            LinkAfter(pstList, pstList->pstruLastNode, pstNode);
            break;
        case OSAK_DLL_Insert_Front_CurNode:
            LinkBefore(pstList, pstList->pstruNow, pstNode);
            break;
        default:
            LinkAfter(pstList, pstList->pstruNow, pstNode);
            break;
        }
    }
    pstList->pstruNow = pstNode;
    pstList->ulTotalNum++;
    return 0;
}

uint32_t OSAK_DLinkList_Remove(void *pList, const void *pCondition, OSAK_DLinkList_NodeCmp pfunCmp,
                               void **ppItem)
{
    DLinkList_S_Head *pstList = AsList(pList);
    DLinkList_S_Node *pstNode = nullptr;
    uint32_t ulRet = Search(pstList, pCondition, pfunCmp, ppItem, &pstNode);
    if (ulRet != 0) {
        return ulRet;
    }
    *ppItem = TakeItem(pstList, pstNode);
    return 0;
}

uint32_t OSAK_DLinkList_Delete(void *pList, const void *pCondition, OSAK_DLinkList_NodeCmp pfunCmp)
{
    void *pItem = nullptr;
    uint32_t ulRet = OSAK_DLinkList_Remove(pList, pCondition, pfunCmp, &pItem);
    if (ulRet == 0) {
        AsList(pList)->pfunFreeNode(pItem);
    }
    return ulRet;
}

uint32_t OSAK_DLinkList_Query(void *pList, const void *pCondition, OSAK_DLinkList_NodeCmp pfunCmp,
                              void **ppItem)
{
    DLinkList_S_Head *pstList = AsList(pList);
    DLinkList_S_Node *pstNode = nullptr;
    uint32_t ulRet = Search(pstList, pCondition, pfunCmp, ppItem, &pstNode);
    if (ulRet != 0) {
        return ulRet;
    }
    pstList->pstruNow = pstNode;
    *ppItem = pstNode->pstruUserNode;
    return 0;
}

uint32_t OSAK_DLinkList_Get_NodeNumber(void *pList, uint32_t *pulNum)
{
    DLinkList_S_Head *pstList = AsList(pList);
    if (pstList == nullptr || pulNum == nullptr) {
        return OSAK_ERR_DLL_INVALID_PARA;
    }
    *pulNum = pstList->ulTotalNum;
    return 0;
}

uint32_t OSAK_DLinkList_Set_CurPtr(void *pList)
{
    DLinkList_S_Head *pstList = AsList(pList);
    if (pstList == nullptr) {
        return OSAK_ERR_DLL_INVALID_PARA;
    }
    pstList->pstruNow = pstList->pstruFirstNode;
    return 0;
}

uint32_t OSAK_DLinkList_Get_CurNode(void *pList, void **ppItem)
{
    return PeekAt(pList, ppItem, &DLinkList_S_Head::pstruNow);
}

uint32_t OSAK_DLinkList_PriorPtr(void *pList)
{
    return Step(pList, &DLinkList_S_Node::pstruPNode, OSAK_ERR_DLL_HEAD);
}

uint32_t OSAK_DLinkList_NextPtr(void *pList)
{
    return Step(pList, &DLinkList_S_Node::pstruNNode, OSAK_ERR_DLL_TAIL);
}

uint32_t OSAK_DLinkList_Get_PriorNode(void *pList, void **ppItem)
{
    return StepAndPeek(pList, ppItem, &DLinkList_S_Node::pstruPNode, OSAK_ERR_DLL_HEAD);
}

uint32_t OSAK_DLinkList_Get_NextNode(void *pList, void **ppItem)
{
    return StepAndPeek(pList, ppItem, &DLinkList_S_Node::pstruNNode, OSAK_ERR_DLL_TAIL);
}

uint32_t OSAK_DLinkList_Remove_CurNode(void *pList, void **ppItem)
{
    return TakeAt(pList, ppItem, &DLinkList_S_Head::pstruNow);
}

uint32_t OSAK_DLinkList_Delete_CurNode(void *pList)
{
    return DeleteAt(pList, &DLinkList_S_Head::pstruNow);
}

uint32_t OSAK_DLinkList_Get_HeadNode(void *pList, void **ppItem)
{
    return PeekAt(pList, ppItem, &DLinkList_S_Head::pstruFirstNode);
}

uint32_t OSAK_DLinkList_Get_TailNode(void *pList, void **ppItem)
{
    return PeekAt(pList, ppItem, &DLinkList_S_Head::pstruLastNode);
}

// Removing the head always leaves the cursor on the new head, wherever it stood: the
// successor rule of Unlink gives exactly that.
uint32_t OSAK_DLinkList_Remove_HeadNode(void *pList, void **ppItem)
{
    return TakeAt(pList, ppItem, &DLinkList_S_Head::pstruFirstNode);
}

uint32_t OSAK_DLinkList_Remove_TailNode(void *pList, void **ppItem)
{
    return TakeAt(pList, ppItem, &DLinkList_S_Head::pstruLastNode);
}

uint32_t OSAK_DLinkList_Delete_HeadNode(void *pList)
{
    return DeleteAt(pList, &DLinkList_S_Head::pstruFirstNode);
}

uint32_t OSAK_DLinkList_Delete_TailNode(void *pList)
{
    return DeleteAt(pList, &DLinkList_S_Head::pstruLastNode);
}

// The walk goes on at the current node's successor when the callback left the cursor where
// it was, else at the node the callback moved the cursor to (removing the current node moves
// it to the successor). Removing the tail moves the cursor back to the new tail, which was
// visited already: the walk ends there instead of calling the callback for it twice.
uint32_t OSAK_DLinkList_Process_List(void *pList, OSAK_DLinkList_ProcessFun pfunProcess,
                                     void *pCondition, void **ppOther)
{
    DLinkList_S_Head *pstList = AsList(pList);
    if (pstList == nullptr || pfunProcess == nullptr) {
        return OSAK_ERR_DLL_INVALID_PARA;
    }
    if (pstList->ulTotalNum == 0) {
        return OSAK_ERR_DLL_NULL;
    }
    DLinkList_S_Node *pstNode = pstList->pstruFirstNode;
    while (pstNode != nullptr) {
        DLinkList_S_Node *pstPrev = pstNode->pstruPNode;
        bool bWasTail = pstNode->pstruNNode == nullptr;
        pstList->pstruNow = pstNode;
        if (pfunProcess(pCondition, pstNode->pstruUserNode, ppOther) != 0) {
            return OSAK_ERR_DLL_BREAK;
        }
        DLinkList_S_Node *pstNow = pstList->pstruNow;
        if (pstNow == pstNode) {
            pstNode = pstNode->pstruNNode;
            continue;
        }
        // pstNode may be released here; it is compared, never read.
        bool bTailRemoved =
            bWasTail && pstNow != nullptr && pstNow == pstPrev && pstList->pstruLastNode == pstPrev;
        pstNode = bTailRemoved ? nullptr : pstNow;
    }
    return 0;
}

}  // extern "C"
