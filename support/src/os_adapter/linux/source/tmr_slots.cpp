// Free lists of the timer handle tables. A handle is the address of its slot, so validating
// one is a range check and one load; freed slots go to the tail so that a handle is reused as
// late as possible.

#include "tmr_internal.h"

uintptr_t *tmr_SlotTableNew(uint32_t ulCount, uintptr_t *&rpHead, uintptr_t *&rpTail)
{
    // The allocator takes a 32-bit size.
    if (ulCount == 0 || ulCount > UINT32_MAX / sizeof(uintptr_t)) {
        return nullptr;
    }
    uintptr_t *pTable = static_cast<uintptr_t *>(TMR_ALLOC(ulCount * sizeof(uintptr_t)));
    if (pTable == nullptr) {
        return nullptr;
    }
    for (uint32_t i = 0; i + 1 < ulCount; ++i) {
        pTable[i] = reinterpret_cast<uintptr_t>(&pTable[i + 1]);
    }
    pTable[ulCount - 1] = 0;
    rpHead = &pTable[0];
    rpTail = &pTable[ulCount - 1];
    return pTable;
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
