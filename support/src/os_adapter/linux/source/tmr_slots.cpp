// Free lists of the timer handle tables. A handle is the address of its slot, so validating
// one is a range check and one load; freed slots go to the tail so that a handle is reused as
// late as possible.

#include "tmr_internal.h"

void tmr_SlotChain(uintptr_t *pTable, uint32_t ulCount, uintptr_t *&rpHead, uintptr_t *&rpTail)
{
    if (pTable == nullptr || ulCount == 0) {
        rpHead = nullptr;
        rpTail = nullptr;
        return;
    }
    for (uint32_t i = 0; i + 1 < ulCount; ++i) {
        pTable[i] = reinterpret_cast<uintptr_t>(&pTable[i + 1]);
    }
    pTable[ulCount - 1] = 0;
    rpHead = &pTable[0];
    rpTail = &pTable[ulCount - 1];
}

uintptr_t *tmr_SlotTake(uintptr_t *&rpHead, uintptr_t *&rpTail)
{
    uintptr_t *pSlot = rpHead;
    if (pSlot == nullptr) {
        return nullptr;
    }
    rpHead = reinterpret_cast<uintptr_t *>(*pSlot);
    if (rpHead == nullptr) {
        rpTail = nullptr;
    }
    *pSlot = 0;
    return pSlot;
}

void tmr_SlotRelease(uintptr_t *pSlot, uintptr_t *&rpHead, uintptr_t *&rpTail)
{
    *pSlot = 0;
    if (rpTail == nullptr) {
        rpHead = pSlot;
    } else {
        *rpTail = reinterpret_cast<uintptr_t>(pSlot);
    }
    rpTail = pSlot;
}
