// The operation history of the timer service: a ring of 512 records that a debugging build may
// fill (timer created, timer deleted) and a text dump of it, newest first.

#include <stddef.h>
#include <string.h>

#include "tmr_internal.h"

static_assert(sizeof(OSAK_S_OperateRec) == 52, "history record");
static_assert(offsetof(OSAK_S_OperateRec, ulParam1) == 44, "history record parameters");
static_assert(sizeof(OSAK_S_OperateHistory) == 512 * 52 + 4, "history ring");

NUV_OSAK_API OSAK_S_OperateHistory s_stOperateHistory;

namespace {

const char *OperateName(int32_t iOperate)
{
    static const char *const apcNames[] = {"None", "CreateTm", "DeleteTm"};
    if (iOperate < 0 || iOperate > OSAK_OPREC_DELETE) {
        return "undefined";
    }
    return apcNames[iOperate];
}

}  // namespace

int OSAK_InitOperateHistory(void)
{
    (void)nuv_memset_s(&s_stOperateHistory, sizeof(s_stOperateHistory), 0,
                       sizeof(s_stOperateHistory));
    return 0;
}

void OSAK_AddOperateRec(const OSAK_S_OperateRec *pstRec)
{
    if (pstRec == nullptr) {
        return;
    }
    int32_t iAt = s_stOperateHistory.iNext;
    if (iAt < 0 || iAt >= OSAK_OPERATE_HISTORY_LEN) {
        iAt = 0;
    }
    s_stOperateHistory.astRec[iAt] = *pstRec;
    s_stOperateHistory.iNext = iAt + 1;
}

int OSAK_DumpOperateHistory(char *pcBuf, uint32_t ulSize)
{
    if (pcBuf == nullptr || ulSize == 0) {
        return -1;
    }
    (void)nuv_memset_s(pcBuf, ulSize, 0, ulSize);
    int iRet = nuv_sprintf_s(pcBuf, ulSize, "Timer operate history:\n%14s %10s %10s %10s %5s %s\n",
                             "Time", "Operate", "Param1", "Param2", "Tid", "TName");
    int32_t iNext = s_stOperateHistory.iNext;
    if (iNext < 0 || iNext > OSAK_OPERATE_HISTORY_LEN) {
        iNext = 0;
    }
    for (int32_t n = 1; n <= OSAK_OPERATE_HISTORY_LEN; ++n) {
        const OSAK_S_OperateRec &rstRec =
            s_stOperateHistory
                .astRec[(iNext - n + 2 * OSAK_OPERATE_HISTORY_LEN) % OSAK_OPERATE_HISTORY_LEN];
        if (rstRec.iOperate == OSAK_OPREC_NONE) {
            continue;
        }
        size_t len = strnlen(pcBuf, ulSize);
        if (len >= ulSize - 1) {
            break;
        }
        // Time counts 10 ms units.
        int32_t iHours = rstRec.iTime / 360000;
        int32_t iSecs = rstRec.iTime / 100 - iHours * 3600;
        char szName[sizeof(rstRec.szTName) + 1] = {0};
        (void)nuv_memcpy_s(szName, sizeof(szName), rstRec.szTName, sizeof(rstRec.szTName));
        iRet = nuv_sprintf_s(
            pcBuf + len, ulSize - len, "  %04d:%02d:%02d(%03d) %10s 0x%08x 0x%08x %5d %s\n", iHours,
            iSecs / 60, iSecs % 60, (rstRec.iTime % 100) * 10, OperateName(rstRec.iOperate),
            rstRec.ulParam1, rstRec.ulParam2, rstRec.iTid, szName);
    }
    return iRet;
}
