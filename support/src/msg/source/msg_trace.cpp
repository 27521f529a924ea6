// Traces: trace records name a tracer module and filters on source and destination; every
// message that matches is copied to the tracer (and to "cli" when it exists), whose trace
// callback receives the copy.
#include "msg_priv.h"

namespace {

// Trace slots looked at per message.
constexpr uint32_t kSlotsLooked = 30;

bool FilterMatches(const char *pcFilter, const char *pcName)
{
    return msg::NameEmpty(pcFilter) || msg::NameIs(pcFilter, pcName);
}

bool MidMatches(const int32_t &iFilter, uint32_t ulMID)
{
    int32_t iMID = msg::Ld(iFilter);
    return iMID == MSG_ANY_MID || static_cast<uint32_t>(iMID) == ulMID;
}

bool Listed(MSG_S_AppEntry *const *ppstList, uint32_t n, const MSG_S_AppEntry *pstApp)
{
    for (uint32_t i = 0; i < n; ++i) {
        if (ppstList[i] == pstApp) {
            return true;
        }
    }
    return false;
}

}  // namespace

extern "C" {

uint32_t OSAK_MSG_RegisterTraceByName(const char *pcAppName, OSAK_MSG_ProcFun pfnTrace)
{
    msg::ModuleRef ref;
    uint32_t ulRet = msg::UseModule(pcAppName, &ref);
    if (ulRet != 0) {
        return ulRet;
    }
    if (pfnTrace == nullptr) {
        return OSAK_MSG_ERR_NULL;
    }
    __atomic_store_n(&ref.Head()->pfnTrace, pfnTrace, __ATOMIC_RELEASE);
    return 0;
}

uint32_t OSAK_MSG_UnRegTraceByName(const char *pcAppName)
{
    msg::ModuleRef ref;
    uint32_t ulRet = msg::UseModule(pcAppName, &ref);
    if (ulRet != 0) {
        return ulRet;
    }
    __atomic_store_n(&ref.Head()->pfnTrace, nullptr, __ATOMIC_RELEASE);
    return 0;
}

uint32_t OSAK_MSG_RegisterTrace(OSAK_MSG_ProcFun pfnTrace)
{
    char acName[MSG_NAME_LEN];
    return msg::NewestName(acName) ? OSAK_MSG_RegisterTraceByName(acName, pfnTrace)
                                   : OSAK_MSG_ERR_NULL;
}

uint32_t OSAK_MSG_UnRegTrace(void)
{
    char acName[MSG_NAME_LEN];
    return msg::NewestName(acName) ? OSAK_MSG_UnRegTraceByName(acName) : OSAK_MSG_ERR_NULL;
}

uint32_t msg_getTracerByQue(MSG_S_ShmHead *pstShm, MSG_S_AppEntry *pstSrc, const char *pcSrcApp,
                            uint32_t ulSrcMID, const char *pcDstApp, uint32_t ulDstMID,
                            MSG_S_AppEntry **ppstTracers)
{
    if (pstShm == nullptr || pstSrc == nullptr || ppstTracers == nullptr) {
        return 0;
    }
    MSG_S_AppEntry *pstCli = msg_findProc(pstShm, MSG_CLI_NAME);
    __atomic_fetch_and(&pstSrc->ulFlags, ~MSG_APP_TRACED, __ATOMIC_ACQ_REL);
    bool bActive = false;
    uint32_t n = 0;
    const uint32_t *pulSlots = msg::TraceSlots(pstShm, pstSrc);
    uint32_t ulSlots = pstShm->ulTraceNum < kSlotsLooked ? pstShm->ulTraceNum : kSlotsLooked;
    for (uint32_t k = 0; k < ulSlots; ++k) {
        uint32_t ulOffset = msg::Ld(pulSlots[k]);
        if (ulOffset == 0) {
            continue;
        }
        auto *pstRecord = msg::At<MSG_S_TraceRecord>(pstShm, ulOffset);
        uint32_t ulTracer = msg::Ld(pstRecord->ulTracerOffset);
        if (ulTracer == 0) {
            continue;
        }
        bActive = true;
        if (!FilterMatches(pstRecord->acSrcApp, pcSrcApp) ||
            !MidMatches(pstRecord->iSrcMID, ulSrcMID) ||
            !FilterMatches(pstRecord->acDstApp, pcDstApp) ||
            !MidMatches(pstRecord->iDstMID, ulDstMID)) {
            continue;
        }
        auto *pstTracer = msg::At<MSG_S_AppEntry>(pstShm, ulTracer);
        if (n < MSG_TRACER_MAX && !Listed(ppstTracers, n, pstTracer)) {
            ppstTracers[n++] = pstTracer;
        }
    }
    if (bActive) {
        __atomic_fetch_or(&pstSrc->ulFlags, MSG_APP_TRACED, __ATOMIC_ACQ_REL);
    }
    if (n != 0 && n < MSG_TRACER_MAX && pstCli != nullptr && !Listed(ppstTracers, n, pstCli)) {
        ppstTracers[n++] = pstCli;
    }
    return n;
}

}  // extern "C"
