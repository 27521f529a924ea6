// Deferred calls: how every other thread hands work to the timer thread. A list is circular
// and doubly linked; each entry is one heap block {links, function, argument}.
//
// A run detaches the whole list under the list mutex and calls the entries after releasing
// it. A deferred call may therefore post to the list it is run from (a safe-stop completion
// callback may use the timer API); what it posts runs in the next run, as does whatever other
// threads post meanwhile.

#include "tmr_internal.h"
#include "tmr_list.h"

namespace {

OSAK_S_Tasklet *NewEntry(OSAK_TaskletFun pfnFunc, void *pArg)
{
    OSAK_S_Tasklet *pstEntry = static_cast<OSAK_S_Tasklet *>(TMR_ALLOC(sizeof(OSAK_S_Tasklet)));
    if (pstEntry != nullptr) {
        pstEntry->pfnFunc = pfnFunc;
        pstEntry->pArg = pArg;
    }
    return pstEntry;
}

int Post(OSAK_S_TaskletList *pstList, OSAK_TaskletFun pfnFunc, void *pArg, bool bFirst)
{
    if (pstList == nullptr || pfnFunc == nullptr) {
        return tmr_Fail(22);
    }
    OSAK_S_Tasklet *pstEntry = NewEntry(pfnFunc, pArg);
    if (pstEntry == nullptr) {
        return tmr_Fail(12);
    }
    OSAK_S_TaskletLink *pstHead = &pstList->stHead;
    OSAK_MutexLock(&pstList->stMutex);
    tmr_ListInsertBefore(&pstEntry->stLink, bFirst ? pstHead->pstNext : pstHead);
    OSAK_MutexUnLock(&pstList->stMutex);
    return 0;
}

// Moves every entry of the list (under its mutex) to the local head pstTo.
int Detach(OSAK_S_TaskletList *pstList, OSAK_S_TaskletLink *pstTo)
{
    tmr_ListInit(pstTo);
    OSAK_MutexLock(&pstList->stMutex);
    OSAK_S_TaskletLink *pstHead = &pstList->stHead;
    if (!tmr_ListEmpty(pstHead)) {
        pstTo->pstNext = pstHead->pstNext;
        pstTo->pstPrev = pstHead->pstPrev;
        pstTo->pstNext->pstPrev = pstTo;
        pstTo->pstPrev->pstNext = pstTo;
        tmr_ListInit(pstHead);
    }
    return OSAK_MutexUnLock(&pstList->stMutex);
}

}  // namespace

int tsklet_init(OSAK_S_TaskletList *pstList)
{
    if (pstList == nullptr) {
        return tmr_Fail(22);
    }
    tmr_ListInit(&pstList->stHead);
    return OSAK_MutexInit(&pstList->stMutex, nullptr);
}

int tsklet_invokelater(OSAK_S_TaskletList *pstList, OSAK_TaskletFun pfnFunc, void *pArg)
{
    return Post(pstList, pfnFunc, pArg, false);
}

int tsklet_invokefirst(OSAK_S_TaskletList *pstList, OSAK_TaskletFun pfnFunc, void *pArg)
{
    return Post(pstList, pfnFunc, pArg, true);
}

int tsklet_invokeall(OSAK_S_TaskletList *pstList)
{
    if (pstList == nullptr) {
        return tmr_Fail(22);
    }
    OSAK_S_TaskletLink stRun;
    int iRet = Detach(pstList, &stRun);
    while (!tmr_ListEmpty(&stRun)) {
        OSAK_S_TaskletLink *pstLink = stRun.pstNext;
        tmr_ListRemove(pstLink);
        OSAK_S_Tasklet *pstEntry = reinterpret_cast<OSAK_S_Tasklet *>(pstLink);
        pstEntry->pfnFunc(pstEntry->pArg);
        TMR_FREE(pstEntry);
    }
    return iRet;
}

int tsklet_delinit(OSAK_S_TaskletList *pstList)
{
    if (pstList == nullptr) {
        return tmr_Fail(22);
    }
    OSAK_S_TaskletLink stDrop;
    (void)Detach(pstList, &stDrop);
    OSAK_S_TaskletLink *pstLink = stDrop.pstNext;
    while (pstLink != &stDrop) {
        OSAK_S_TaskletLink *pstNext = pstLink->pstNext;
        TMR_FREE(pstLink);
        pstLink = pstNext;
    }
    OSAK_MutexDestroy(&pstList->stMutex);
    return 0;
}
