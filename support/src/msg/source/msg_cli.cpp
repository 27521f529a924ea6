// The monitor's commands for tools: statistics, traces, the queue and application listings and
// reserved names. Each answers the requester with a reply head (and records), as the response
// of a synchronous request or as a reply to its MID 0.
#include <limits.h>

#include "msg_priv.h"

namespace {

constexpr uint32_t kReplyPriority = 2;
constexpr uint32_t kNamesOffset = sizeof(MSG_S_Command);  // names of the reserve commands

MSG_S_ShmHead *Area()
{
    return msg::LdPtr(g_msg_ModuleHead.pstShm);
}

// One command being answered.
struct Request {
    MSG_S_Block *pstMsg;
    uint32_t ulCmd;
    const char *pcReplyFail;  // logged when the reply cannot be sent; null: nothing logged
    MSG_S_Command stCmd;      // the first 24 bytes of the payload, name terminated
};

uint32_t Refuse(const Request &r, uint32_t ulCode, const char *pcText);

// Reads a command: 0, or the code of a refused payload shorter than ulMinLength.
uint32_t Open(MSG_S_Block *pstMsg, const char *pcReplyFail, uint32_t ulMinLength, Request *pr)
{
    *pr = Request{};
    if (pstMsg == nullptr) {
        return OSAK_MSG_ERR_NULL;
    }
    pr->pstMsg = pstMsg;
    pr->pcReplyFail = pcReplyFail;
    if (pstMsg->ulLength >= sizeof(uint32_t)) {
        memcpy(&pr->ulCmd, MSG_BLOCK_DATA(pstMsg), sizeof(pr->ulCmd));
    }
    if (!msg::ReadCommand(pstMsg, ulMinLength, &pr->stCmd)) {
        return Refuse(*pr, OSAK_MSG_ERR_PARA, "invalid message length");
    }
    return 0;
}

// Sends the reply head and records: 0, or OSAK_MSG_ERR_SEND (logged).
uint32_t Answer(const Request &r, int32_t iStatus, uint32_t ulResult, const void *pRecords,
                uint32_t ulBytes)
{
    uint32_t ulSize = sizeof(MSG_S_ReplyHead) + ulBytes;
    auto *pucReply = static_cast<uint8_t *>(MSG_ALLOC(ulSize));
    if (pucReply == nullptr) {
        return OSAK_MSG_ERR_MALLOC;
    }
    MSG_S_ReplyHead stHead = {};
    stHead.ulCode =
        r.ulCmd == MSG_APP_DEL_KEEP ? MSG_REPLY_CODE(MSG_APP_DEL) : MSG_REPLY_CODE(r.ulCmd);
    stHead.iStatus = iStatus;
    stHead.ulResult = ulResult;
    memcpy(pucReply, &stHead, sizeof(stHead));
    if (ulBytes != 0) {
        memcpy(pucReply + sizeof(stHead), pRecords, ulBytes);
    }
    uint32_t ulRet = OSAK_MSG_SendResp(r.pstMsg, pucReply, ulSize, kReplyPriority);
    MSG_FREE(pucReply);
    if (ulRet == 0) {
        return 0;
    }
    if (r.pcReplyFail != nullptr) {
        MSG_LOG(msg::kLogFail, OSAK_MSG_ERR_SEND, r.pcReplyFail);
    }
    return OSAK_MSG_ERR_SEND;
}

uint32_t Done(const Request &r, int32_t iStatus = 0)
{
    return Answer(r, iStatus, 0, nullptr, 0);
}

// A failed command: logged and answered with status -1 and the code.
uint32_t Refuse(const Request &r, uint32_t ulCode, const char *pcText)
{
    MSG_LOG(msg::kLogFail, ulCode, pcText);
    Answer(r, -1, ulCode, nullptr, 0);
    return ulCode;
}

// The entry of the command's module and the statistics word of its MID's slot; a code when
// either is missing.
uint32_t FindStatWord(const Request &r, const char *pcNoMid, MSG_S_AppEntry **ppstApp,
                      uint32_t **ppulStat)
{
    MSG_S_ShmHead *pstShm = Area();
    *ppstApp = msg_findProc(pstShm, r.stCmd.acName);
    if (*ppstApp == nullptr) {
        return Refuse(r, OSAK_MSG_ERR_APP_NONE, "cann't find target");
    }
    int32_t iSlot = msg::FindMidSlot(pstShm, *ppstApp, r.stCmd.ulArg2);
    if (iSlot < 0) {
        return Refuse(r, OSAK_MSG_ERR_MID_NONE, pcNoMid);
    }
    *ppulStat = &msg::StatWords(pstShm, *ppstApp)[iSlot];
    return 0;
}

MSG_S_StatRecord *FreeStat(MSG_S_ShmHead *pstShm)
{
    for (uint32_t i = 0; i < pstShm->ulStatNum; ++i) {
        MSG_S_StatRecord *pstStat = msg::StatAt(pstShm, i);
        if (msg::Ld(pstStat->ulAppOffset) == 0) {
            return pstStat;
        }
    }
    return nullptr;
}

void ClearStatFlagIfNone(MSG_S_ShmHead *pstShm, MSG_S_AppEntry *pstApp)
{
    const uint32_t *pulStats = msg::StatWords(pstShm, pstApp);
    for (uint32_t k = 0; k < pstShm->ulMidNum; ++k) {
        if (msg::Ld(pulStats[k]) != 0) {
            return;
        }
    }
    __atomic_fetch_and(&pstApp->ulFlags, ~MSG_APP_STAT, __ATOMIC_ACQ_REL);
}

void ZeroCounters(MSG_S_StatRecord *pstStat)
{
    for (uint32_t &c : pstStat->aulCount) {
        msg::St(c, 0);
    }
}

void AddStatItem(MSG_S_ShmHead *pstShm, const MSG_S_StatRecord *pstStat, MSG_S_StatItem *pstItem)
{
    *pstItem = MSG_S_StatItem{};
    const auto *pstOwner = msg::At<MSG_S_AppEntry>(pstShm, msg::Ld(pstStat->ulAppOffset));
    msg::NameGet(pstItem->acName, pstOwner->acName);
    pstItem->ulMID = msg::Ld(pstStat->ulMID);
    for (uint32_t c = 0; c < MSG_STAT_NUM; ++c) {
        pstItem->aulCount[c] = msg::Ld(pstStat->aulCount[c]);
    }
}

// Sets or clears a trace record's slot in the entries its source filter names.
void SetTraceSlots(MSG_S_ShmHead *pstShm, MSG_S_TraceRecord *pstRecord, uint32_t ulIndex, bool bSet)
{
    bool bAny = msg::NameEmpty(pstRecord->acSrcApp);
    char acSrc[MSG_NAME_LEN];
    msg::NameGet(acSrc, pstRecord->acSrcApp);
    for (uint32_t i = 0; i < pstShm->ulAppNum; ++i) {
        MSG_S_AppEntry *pstApp = msg::AppAt(pstShm, i);
        if (!bAny && !msg::NameIs(pstApp->acName, acSrc)) {
            continue;
        }
        msg::St(msg::TraceSlots(pstShm, pstApp)[ulIndex],
                bSet ? msg::OffsetIn(pstShm, pstRecord) : 0);
        if (bSet) {
            __atomic_fetch_or(&pstApp->ulFlags, MSG_APP_TRACED, __ATOMIC_ACQ_REL);
        }
    }
}

void ClearTraceRecord(MSG_S_TraceRecord *pstRecord)
{
    msg::St(pstRecord->ulTracerOffset, 0);
    msg::NameSet(pstRecord->acSrcApp, nullptr);
    msg::NameSet(pstRecord->acDstApp, nullptr);
    msg::St(pstRecord->iSrcMID, MSG_ANY_MID);
    msg::St(pstRecord->iDstMID, MSG_ANY_MID);
}

// The reserve commands' names: count n at the first argument, n names of 12 bytes after the
// 24-byte head. False when the payload is shorter than the count says.
bool ReservedNames(const Request &r, uint32_t *pulCount)
{
    uint32_t ulCount = r.stCmd.ulArg1;
    uint32_t ulRoom = (r.pstMsg->ulLength - kNamesOffset) / MSG_NAME_LEN;  // no wrap for any n
    if (ulCount > ulRoom) {
        return false;
    }
    *pulCount = ulCount;
    return true;
}

void NameAt(const Request &r, uint32_t i, char (&acName)[MSG_NAME_LEN])
{
    memcpy(acName, MSG_BLOCK_DATA(r.pstMsg) + kNamesOffset + i * MSG_NAME_LEN, MSG_NAME_LEN);
    acName[MSG_NAME_LEN - 1] = '\0';
}

void RemoveQueue(int32_t iQueue)
{
    if (iQueue != -1) {
        OSAK_MsgCtl(iQueue, OSAK_IPC_RMID, nullptr);
        msg_MonitorDelMsgQ(iQueue);
    }
}

uint32_t DoAppDel(const Request &r)
{
    uint32_t ulCount;
    if (!ReservedNames(r, &ulCount)) {
        return Refuse(r, OSAK_MSG_ERR_PARA, "invalid pMsg length");
    }
    MSG_S_ShmHead *pstShm = Area();
    {
        msg::AreaGuard guard(pstShm, msg::AreaLock::Extra);
        for (uint32_t n = 0; n < ulCount; ++n) {
            char acName[MSG_NAME_LEN];
            NameAt(r, n, acName);
            MSG_S_ExtraApp *pstExtra =
                msg::NameValid(acName) ? msg::FindExtra(pstShm, acName) : nullptr;
            if (pstExtra == nullptr) {
                continue;
            }
            int32_t iExtraQueue = msg::Ld(pstExtra->iQueueID);
            MSG_S_AppEntry *pstApp = msg_findProc(pstShm, acName);
            if (pstApp != nullptr) {
                int32_t iQueue = msg::Ld(pstApp->iQueueID);
                if (iQueue != iExtraQueue) {
                    RemoveQueue(iQueue);
                }
                msg::St(pstApp->iQueueID, -1);
                msg::St(pstApp->ulByteLimit, 0);
                msg::NameSet(pstApp->acName, nullptr);
            }
            RemoveQueue(iExtraQueue);
            msg::St(pstExtra->iQueueID, -1);
            if (r.ulCmd == MSG_APP_DEL) {
                msg::NameSet(pstExtra->acName, nullptr);
            }
        }
    }
    return Done(r);
}

uint32_t DoCliStartStat(const Request &r)
{
    MSG_S_AppEntry *pstApp = nullptr;
    uint32_t *pulStat = nullptr;
    if (uint32_t ulRet = FindStatWord(r, "cann't find MID", &pstApp, &pulStat)) {
        return ulRet;
    }
    MSG_S_ShmHead *pstShm = Area();
    uint32_t &ulOffset = *pulStat;
    if (msg::Ld(ulOffset) != 0) {
        return Refuse(r, OSAK_MSG_ERR_EXIST, "stat already exist");
    }
    MSG_S_StatRecord *pstStat = FreeStat(pstShm);
    if (pstStat == nullptr) {
        return Refuse(r, OSAK_MSG_ERR_STAT_FULL, "cann't find stat");
    }
    ZeroCounters(pstStat);
    msg::St(pstStat->ulMID, r.stCmd.ulArg2);
    msg::St(pstStat->ulAppOffset, msg::OffsetIn(pstShm, pstApp));
    msg::St(ulOffset, msg::OffsetIn(pstShm, pstStat));
    if (Done(r) != 0) {
        msg::St(ulOffset, 0);
        msg::St(pstStat->ulAppOffset, 0);
        return OSAK_MSG_ERR_SEND;
    }
    __atomic_fetch_or(&pstApp->ulFlags, MSG_APP_STAT, __ATOMIC_ACQ_REL);
    return 0;
}

uint32_t DoCliStopStat(const Request &r)
{
    MSG_S_AppEntry *pstApp = nullptr;
    uint32_t *pulStat = nullptr;
    if (uint32_t ulRet = FindStatWord(r, "cann't find MID", &pstApp, &pulStat)) {
        return ulRet;
    }
    MSG_S_ShmHead *pstShm = Area();
    uint32_t &ulOffset = *pulStat;
    if (msg::Ld(ulOffset) == 0) {
        return Refuse(r, OSAK_MSG_ERR_EXIST, "the stat is null");
    }
    auto *pstStat = msg::At<MSG_S_StatRecord>(pstShm, msg::Ld(ulOffset));
    msg::St(ulOffset, 0);
    msg::St(pstStat->ulMID, 0);
    msg::St(pstStat->ulAppOffset, 0);
    ClearStatFlagIfNone(pstShm, pstApp);
    return Done(r);
}

uint32_t DoCliClearStat(const Request &r)
{
    MSG_S_AppEntry *pstApp = nullptr;
    uint32_t *pulStat = nullptr;
    if (uint32_t ulRet = FindStatWord(r, "cann't find the MID", &pstApp, &pulStat)) {
        return ulRet;
    }
    MSG_S_ShmHead *pstShm = Area();
    uint32_t ulOffset = msg::Ld(*pulStat);
    if (ulOffset == 0) {
        return Refuse(r, OSAK_MSG_ERR_STAT_NONE, "the stat is null");
    }
    ZeroCounters(msg::At<MSG_S_StatRecord>(pstShm, ulOffset));
    return Done(r);
}

uint32_t DoCliShowStat(const Request &r)
{
    MSG_S_ShmHead *pstShm = Area();
    auto *pstItems = static_cast<MSG_S_StatItem *>(
        MSG_ALLOC(static_cast<uint32_t>(sizeof(MSG_S_StatItem) * (pstShm->ulStatNum + 1))));
    if (pstItems == nullptr) {
        return OSAK_MSG_ERR_MALLOC;
    }
    uint32_t n = 0;
    uint32_t ulRet = 0;
    if (r.stCmd.acName[0] == '\0') {
        for (uint32_t i = 0; i < pstShm->ulStatNum; ++i) {
            MSG_S_StatRecord *pstStat = msg::StatAt(pstShm, i);
            if (msg::Ld(pstStat->ulAppOffset) != 0) {
                AddStatItem(pstShm, pstStat, &pstItems[n++]);
            }
        }
    } else if (MSG_S_AppEntry *pstApp = msg_findProc(pstShm, r.stCmd.acName); pstApp == nullptr) {
        ulRet = Refuse(r, OSAK_MSG_ERR_APP_NONE,
                       "cann't find the block of process in the shared memory");
    } else {
        const uint32_t *pulStats = msg::StatWords(pstShm, pstApp);
        const uint32_t *pulMids = msg::MidWords(pstShm, pstApp);
        bool bAll = r.stCmd.ulArg2 == 0xFFFFFFFFu;
        bool bMidFound = bAll;
        for (uint32_t k = 0; k < pstShm->ulMidNum && n < pstShm->ulStatNum; ++k) {
            if (!bAll && msg::Ld(pulMids[k]) != r.stCmd.ulArg2) {
                continue;
            }
            bMidFound = true;
            uint32_t ulOffset = msg::Ld(pulStats[k]);
            if (ulOffset != 0) {
                AddStatItem(pstShm, msg::At<MSG_S_StatRecord>(pstShm, ulOffset), &pstItems[n++]);
            } else if (!bAll) {
                ulRet = Refuse(r, OSAK_MSG_ERR_STAT_NONE,
                               "cann't find the stat array of the MID in the shared memory");
            }
        }
        if (!bMidFound) {
            ulRet = Refuse(r, OSAK_MSG_ERR_MID_NONE, "cann't find the MID in the shared memory");
        }
    }
    if (ulRet == 0) {
        ulRet = Answer(r, static_cast<int32_t>(n), 0, pstItems, n * sizeof(MSG_S_StatItem));
    }
    MSG_FREE(pstItems);
    return ulRet;
}

uint32_t DoCliSetTrace(const Request &r)
{
    MSG_S_TraceCommand stTrace;
    memcpy(&stTrace, MSG_BLOCK_DATA(r.pstMsg), sizeof(stTrace));
    stTrace.acSrcApp[MSG_NAME_LEN - 1] = '\0';
    stTrace.acDstApp[MSG_NAME_LEN - 1] = '\0';
    MSG_S_ShmHead *pstShm = Area();
    MSG_S_AppEntry *pstTracer = msg_findProc(pstShm, r.stCmd.acName);
    if (pstTracer == nullptr) {
        return Refuse(r, OSAK_MSG_ERR_APP_NONE, "cann't find target");
    }
    uint32_t ulIndex = 0;
    while (ulIndex < pstShm->ulTraceNum &&
           msg::Ld(msg::TraceAt(pstShm, ulIndex)->ulTracerOffset) != 0) {
        ++ulIndex;
    }
    if (ulIndex == pstShm->ulTraceNum) {
        return Refuse(r, OSAK_MSG_ERR_TRACE_FULL, "cann't find idle block");
    }
    // The record is complete before any slot points at it.
    MSG_S_TraceRecord *pstRecord = msg::TraceAt(pstShm, ulIndex);
    msg::St(pstRecord->ulIndex, ulIndex);
    msg::NameSet(pstRecord->acSrcApp, stTrace.acSrcApp);
    msg::St(pstRecord->iSrcMID, stTrace.iSrcMID);
    msg::NameSet(pstRecord->acDstApp, stTrace.acDstApp);
    msg::St(pstRecord->iDstMID, stTrace.iDstMID);
    msg::St(pstRecord->ulTracerOffset, msg::OffsetIn(pstShm, pstTracer));
    SetTraceSlots(pstShm, pstRecord, ulIndex, true);
    if (Answer(r, static_cast<int32_t>(ulIndex), 0, nullptr, 0) != 0) {
        SetTraceSlots(pstShm, pstRecord, ulIndex, false);
        ClearTraceRecord(pstRecord);
        return OSAK_MSG_ERR_SEND;
    }
    return 0;
}

uint32_t DoCliResetTrace(const Request &r)
{
    MSG_S_ShmHead *pstShm = Area();
    uint32_t ulIndex = r.stCmd.ulArg1;
    if (ulIndex >= pstShm->ulTraceNum) {
        return Refuse(r, OSAK_MSG_ERR_PARA, "targetID is invalid");
    }
    MSG_S_TraceRecord *pstRecord = msg::TraceAt(pstShm, ulIndex);
    if (msg::Ld(pstRecord->ulTracerOffset) == 0) {
        return Refuse(r, OSAK_MSG_ERR_TRACE_FREE, "cann't find idle trace");
    }
    SetTraceSlots(pstShm, pstRecord, ulIndex, false);
    ClearTraceRecord(pstRecord);
    return Done(r);
}

uint32_t DoCliClearTrace(const Request &r)
{
    MSG_S_ShmHead *pstShm = Area();
    for (uint32_t i = 0; i < pstShm->ulAppNum; ++i) {
        MSG_S_AppEntry *pstApp = msg::AppAt(pstShm, i);
        uint32_t *pulSlots = msg::TraceSlots(pstShm, pstApp);
        for (uint32_t k = 0; k < pstShm->ulTraceNum; ++k) {
            msg::St(pulSlots[k], 0);
        }
        __atomic_fetch_and(&pstApp->ulFlags, ~MSG_APP_TRACED, __ATOMIC_ACQ_REL);
    }
    for (uint32_t k = 0; k < pstShm->ulTraceNum; ++k) {
        ClearTraceRecord(msg::TraceAt(pstShm, k));
    }
    return Done(r);
}

uint32_t DoCliShowTrace(const Request &r)
{
    MSG_S_ShmHead *pstShm = Area();
    auto *pstItems = static_cast<MSG_S_TraceItem *>(
        MSG_ALLOC(static_cast<uint32_t>(sizeof(MSG_S_TraceItem) * (pstShm->ulTraceNum + 1))));
    if (pstItems == nullptr) {
        return Refuse(r, OSAK_MSG_ERR_MALLOC, "malloc fail");
    }
    uint32_t n = 0;
    for (uint32_t k = 0; k < pstShm->ulTraceNum; ++k) {
        MSG_S_TraceRecord *pstRecord = msg::TraceAt(pstShm, k);
        uint32_t ulTracer = msg::Ld(pstRecord->ulTracerOffset);
        if (ulTracer == 0) {
            continue;
        }
        MSG_S_TraceItem &item = pstItems[n++];
        item = MSG_S_TraceItem{};
        item.ulIndex = msg::Ld(pstRecord->ulIndex);
        msg::NameGet(item.acTracer, msg::At<MSG_S_AppEntry>(pstShm, ulTracer)->acName);
        msg::NameGet(item.acSrcApp, pstRecord->acSrcApp);
        item.iSrcMID = msg::Ld(pstRecord->iSrcMID);
        msg::NameGet(item.acDstApp, pstRecord->acDstApp);
        item.iDstMID = msg::Ld(pstRecord->iDstMID);
    }
    uint32_t ulRet = Answer(r, static_cast<int32_t>(n), 0, pstItems, n * sizeof(MSG_S_TraceItem));
    MSG_FREE(pstItems);
    return ulRet;
}

uint32_t DoCliShowQueue(const Request &r)
{
    MSG_S_ShmHead *pstShm = Area();
    auto *pstItems = static_cast<MSG_S_QueueItem *>(
        MSG_ALLOC(static_cast<uint32_t>(sizeof(MSG_S_QueueItem) * (pstShm->ulAppNum + 1))));
    if (pstItems == nullptr) {
        return Refuse(r, OSAK_MSG_ERR_MALLOC, "malloc fail");
    }
    bool bOne = r.stCmd.acName[0] != '\0';
    uint32_t n = 0;
    uint32_t ulRet = 0;
    for (uint32_t i = 0; i < pstShm->ulAppNum && ulRet == 0; ++i) {
        MSG_S_AppEntry *pstApp = msg::AppAt(pstShm, i);
        bool bWanted =
            bOne ? msg::NameIs(pstApp->acName, r.stCmd.acName) : !msg::NameEmpty(pstApp->acName);
        if (!bWanted) {
            continue;
        }
        MSG_S_QueueStat stStat;
        if (OSAK_MsgCtl(msg::Ld(pstApp->iQueueID), OSAK_IPC_STAT, &stStat) != 0) {
            if (bOne) {
                ulRet = Refuse(r, OSAK_MSG_ERR_QUE_CTL, "fail to get queue info of the app");
            }
            continue;
        }
        MSG_S_QueueItem &item = pstItems[n++];
        msg::NameGet(item.acName, pstApp->acName);
        item.ulByteLimit = msg::Ld(pstApp->ulByteLimit);
        item.ulMsgCount = msg::Ld(pstApp->ulMsgCount);
        item.ulBytes = static_cast<uint32_t>(stStat.ullBytes);
        item.ulMsgs = static_cast<uint32_t>(stStat.ullMsgs);
    }
    if (ulRet == 0 && bOne && n == 0) {
        ulRet = Refuse(r, OSAK_MSG_ERR_APP_NONE, "cann't find target");
    }
    if (ulRet == 0) {
        ulRet = Answer(r, static_cast<int32_t>(n), 0, pstItems, n * sizeof(MSG_S_QueueItem));
    }
    MSG_FREE(pstItems);
    return ulRet;
}

uint32_t DoSysShowApp(const Request &r)
{
    MSG_S_ShmHead *pstShm = Area();
    auto *pcNames = static_cast<char *>(MSG_ALLOC(MSG_NAME_LEN * (pstShm->ulAppNum + 1)));
    if (pcNames == nullptr) {
        MSG_LOG(msg::kLogFail, OSAK_MSG_ERR_MALLOC, "fail to allocate memory");
        return OSAK_MSG_ERR_MALLOC;
    }
    uint32_t n = 0;
    for (uint32_t i = 0; i < pstShm->ulAppNum; ++i) {
        MSG_S_AppEntry *pstApp = msg::AppAt(pstShm, i);
        if (!msg::NameEmpty(pstApp->acName)) {
            char acName[MSG_NAME_LEN];
            msg::NameGet(acName, pstApp->acName);
            memcpy(pcNames + n++ * MSG_NAME_LEN, acName, MSG_NAME_LEN);
        }
    }
    uint32_t ulRet = Answer(r, static_cast<int32_t>(n), 0, pcNames, n * MSG_NAME_LEN);
    OSAK_Printf("out MSG_SYS_SHOWAPP ulRet=%x\r\n", ulRet);
    MSG_FREE(pcNames);
    return ulRet;
}

uint32_t DoAppAdd(const Request &r)
{
    uint32_t ulCount;
    if (!ReservedNames(r, &ulCount)) {
        return Refuse(r, OSAK_MSG_ERR_PARA, "invalid pMsg length");
    }
    MSG_S_ShmHead *pstShm = Area();
    {
        msg::AreaGuard guard(pstShm, msg::AreaLock::Extra);
        uint32_t ulFree = 0;
        for (uint32_t i = 0; i < pstShm->ulAppNum; ++i) {
            ulFree += msg::NameEmpty(msg::ExtraAt(pstShm, i)->acName) ? 1 : 0;
        }
        if (ulFree < ulCount) {
            return Refuse(r, OSAK_MSG_ERR_EXTRA_FULL, "pExtra area is full");
        }
        for (uint32_t n = 0; n < ulCount; ++n) {
            char acName[MSG_NAME_LEN];
            NameAt(r, n, acName);
            if (!msg::NameValid(acName)) {
                continue;
            }
            if (msg::FindExtra(pstShm, acName) != nullptr) {
                MSG_LOG(msg::kLogMinor, OSAK_MSG_ERR_EXIST,
                        "fail to add this app  because of this app already exit");
                continue;
            }
            for (uint32_t i = 0; i < pstShm->ulAppNum; ++i) {
                MSG_S_ExtraApp *pstExtra = msg::ExtraAt(pstShm, i);
                if (msg::NameEmpty(pstExtra->acName) && msg::Ld(pstExtra->iQueueID) == -1) {
                    msg::NameSet(pstExtra->acName, acName);
                    break;
                }
            }
        }
    }
    uint32_t ulRet = Done(r);
    if (ulRet != 0) {
        MSG_LOG(msg::kLogMinor, ulRet, "fail to send message of MSG_APP_ADD_RE");
    }
    return 0;
}

// Reads a request, refusing one shorter than its payload, and serves it.
uint32_t Serve(MSG_S_Block *pstMsg, const char *pcReplyFail, uint32_t ulMinLength,
               uint32_t (*pfnServe)(const Request &))
{
    Request r;
    uint32_t ulShort = Open(pstMsg, pcReplyFail, ulMinLength, &r);
    return ulShort != 0 ? ulShort : pfnServe(r);
}

}  // namespace

extern "C" {

uint32_t MSG_CliStartStatMsgProc(MSG_S_Block *pstMsg)
{
    return Serve(pstMsg, "fail to send message of MSG_CLI_STARTSTAT_RE", sizeof(MSG_S_Command),
                 DoCliStartStat);
}

uint32_t MSG_CliStopStatMsgProc(MSG_S_Block *pstMsg)
{
    return Serve(pstMsg, "fail to send pMsg of MSG_CLI_STOPSTAT_RE", sizeof(MSG_S_Command),
                 DoCliStopStat);
}

uint32_t MSG_CliClearStatMsgProc(MSG_S_Block *pstMsg)
{
    return Serve(pstMsg, "fail to send pMsg of MSG_CLI_CLEARSTAT_RE", sizeof(MSG_S_Command),
                 DoCliClearStat);
}

uint32_t MSG_CliShowStatMsgProc(MSG_S_Block *pstMsg)
{
    return Serve(pstMsg, nullptr, sizeof(MSG_S_Command), DoCliShowStat);
}

uint32_t MSG_CliSetTraceMsgProc(MSG_S_Block *pstMsg)
{
    return Serve(pstMsg, "fail to send message of MSG_CLI_SETTRACE_RE", sizeof(MSG_S_TraceCommand),
                 DoCliSetTrace);
}

uint32_t MSG_CliResetTraceMsgProc(MSG_S_Block *pstMsg)
{
    return Serve(pstMsg, "fail to send pMsg of MSG_CLI_RESETTRACE_RE", sizeof(MSG_S_Command),
                 DoCliResetTrace);
}

uint32_t MSG_CliClearTraceMsgProc(MSG_S_Block *pstMsg)
{
    return Serve(pstMsg, "fail to send pMsg of MSG_CLI_CLEARTRACE_RE", sizeof(MSG_S_Command),
                 DoCliClearTrace);
}

uint32_t MSG_CliShowTraceMsgProc(MSG_S_Block *pstMsg)
{
    return Serve(pstMsg, "fail to send pMsg of MSG_CLI_SHOWTRACE_RE", sizeof(MSG_S_Command),
                 DoCliShowTrace);
}

uint32_t MSG_CliShowQueueMsgProc(MSG_S_Block *pstMsg)
{
    return Serve(pstMsg, "fail to send pMsg of MSG_SYS_SHOWAPP_RE", sizeof(MSG_S_Command),
                 DoCliShowQueue);
}

uint32_t MSG_SysShowAppMsgProc(MSG_S_Block *pstMsg)
{
    return Serve(pstMsg, "fail to send pMsg of MSG_SYS_SHOWAPP_RE", sizeof(MSG_S_Command),
                 DoSysShowApp);
}

uint32_t MSG_AppAddMsgProc(MSG_S_Block *pstMsg)
{
    return Serve(pstMsg, nullptr, sizeof(MSG_S_Command), DoAppAdd);
}

uint32_t MSG_AppDelMsgProc(MSG_S_Block *pstMsg)
{
    return Serve(pstMsg, "fail to send pMsg of MSG_APP_DEL_RE", sizeof(MSG_S_Command), DoAppDel);
}

}  // extern "C"
