// The relative timers' timing wheel. Arming, stopping and expiring a near timer are constant
// time; a far timer costs a walk of its bucket's far list when inserted and one decrement of
// the list's first node per revolution.

#include "tmr_wheel.h"

#include "tmr_internal.h"
#include "tmr_list.h"

namespace {

constexpr uint32_t kRevolutionBits = ~kTmrWheelMask;

TmrRelNode *NodeOf(TmrLink *pstLink)
{
    return reinterpret_cast<TmrRelNode *>(pstLink);
}

// Walks the far list: each walked node's revolutions are spent from the new position, so the
// node lands before the first one that waits longer (equal totals keep insertion order), and
// the node after it waits that much less.
void InsertFar(TmrLink *pstHead, TmrRelNode *pstNode)
{
    uint32_t ulPosition = pstNode->ulPosition;
    TmrLink *pstAt = pstHead->pstNext;
    for (; pstAt != pstHead; pstAt = pstAt->pstNext) {
        uint32_t ulWalked = NodeOf(pstAt)->ulPosition;
        if (ulPosition < ulWalked) {
            break;
        }
        ulPosition -= ulWalked & kRevolutionBits;
    }
    pstNode->ulPosition = ulPosition;
    tmr_ListInsertBefore(&pstNode->stLink, pstAt);
    if (pstAt != pstHead) {
        NodeOf(pstAt)->ulPosition -= ulPosition & kRevolutionBits;
    }
}

}  // namespace

uint32_t tmr_TicksOfMs(uint32_t ulMs)
{
    // In 64 bits: a duration within 5 ms of 2^32 must not wrap to one tick.
    uint64_t ullTicks = (static_cast<uint64_t>(ulMs) + 5u) / 10u;
    return ullTicks == 0 ? 1u : static_cast<uint32_t>(ullTicks);
}

void tmr_NodeSelfLink(TmrRelNode *pstNode)
{
    tmr_ListInit(&pstNode->stLink);
}

bool tmr_NodeIsLinked(const TmrRelNode *pstNode)
{
    return !tmr_ListEmpty(&pstNode->stLink);
}

int tmr_WheelInit(TmrWheel *pstWheel)
{
    pstWheel->ulCursor = 0;
    pstWheel->pstBuckets = static_cast<TmrBucket *>(TMR_ALLOC(sizeof(TmrBucket) * kTmrWheelSize));
    if (pstWheel->pstBuckets == nullptr) {
        return 12;
    }
    for (uint32_t i = 0; i < kTmrWheelSize; ++i) {
        tmr_ListInit(&pstWheel->pstBuckets[i].stNear);
        tmr_ListInit(&pstWheel->pstBuckets[i].stFar);
    }
    return 0;
}

void tmr_WheelRelease(TmrWheel *pstWheel)
{
    TMR_FREE(pstWheel->pstBuckets);
    pstWheel->pstBuckets = nullptr;
    pstWheel->ulCursor = 0;
}

void tmr_WheelInsert(TmrWheel *pstWheel, TmrRelNode *pstNode, uint32_t ulTicks)
{
    uint32_t ulBucket = (pstWheel->ulCursor + ulTicks) & kTmrWheelMask;
    TmrBucket *pstBucket = &pstWheel->pstBuckets[ulBucket];
    pstNode->ulPosition = ulBucket | (ulTicks & kRevolutionBits);
    pstNode->ulDueTick = pstWheel->ulCursor + ulTicks;
    if (ulTicks < kTmrWheelSize) {
        pstNode->iListKind = 0;
        tmr_ListInsertBefore(&pstNode->stLink, &pstBucket->stNear);
        return;
    }
    pstNode->iListKind = 1;
    InsertFar(&pstBucket->stFar, pstNode);
}

void tmr_WheelUnlink(TmrWheel *pstWheel, TmrRelNode *pstNode)
{
    if (!tmr_NodeIsLinked(pstNode)) {
        return;
    }
    TmrLink *pstNext = pstNode->stLink.pstNext;
    tmr_ListRemove(&pstNode->stLink);
    if (pstNode->iListKind == 1) {
        TmrLink *pstFarHead = &pstWheel->pstBuckets[pstNode->ulPosition & kTmrWheelMask].stFar;
        if (pstNext != pstFarHead) {
            NodeOf(pstNext)->ulPosition += pstNode->ulPosition & kRevolutionBits;
        }
    }
}

void tmr_WheelTurn(TmrWheel *pstWheel, void (*pfnFire)(TmrRelNode *))
{
    TmrBucket *pstBucket = &pstWheel->pstBuckets[pstWheel->ulCursor & kTmrWheelMask];
    TmrLink *pstHead = &pstBucket->stNear;
    for (TmrLink *pstAt = pstHead->pstNext; pstAt != pstHead;) {
        TmrLink *pstNext = pstAt->pstNext;
        tmr_WheelUnlink(pstWheel, NodeOf(pstAt));
        pfnFire(NodeOf(pstAt));
        pstAt = pstNext;
    }
    pstHead = &pstBucket->stFar;
    for (TmrLink *pstAt = pstHead->pstNext; pstAt != pstHead;) {
        TmrRelNode *pstNode = NodeOf(pstAt);
        if (pstNode->ulPosition > kTmrWheelMask) {
            // Only the first node counts down: the others wait beyond it.
            pstNode->ulPosition -= kTmrWheelSize;
            break;
        }
        TmrLink *pstNext = pstAt->pstNext;
        tmr_WheelUnlink(pstWheel, pstNode);
        pfnFire(pstNode);
        pstAt = pstNext;
    }
    pstWheel->ulCursor++;
}

void tmr_WheelDrain(TmrWheel *pstWheel, void (*pfnTake)(TmrRelNode *))
{
    if (pstWheel->pstBuckets == nullptr) {
        return;
    }
    for (uint32_t i = 0; i < kTmrWheelSize; ++i) {
        TmrLink *apstHeads[] = {&pstWheel->pstBuckets[i].stNear, &pstWheel->pstBuckets[i].stFar};
        for (TmrLink *pstHead : apstHeads) {
            while (!tmr_ListEmpty(pstHead)) {
                TmrRelNode *pstNode = NodeOf(pstHead->pstNext);
                tmr_WheelUnlink(pstWheel, pstNode);
                pfnTake(pstNode);
            }
        }
    }
}
