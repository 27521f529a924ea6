// The queue-block watch: a periodic timer of the OS adapter looks at every module queue the
// monitor made; a queue that nobody read since the last look and that holds more messages than
// then is reported as blocked, at every look until it is read.
#include <stdio.h>

#include <vector>

#include "msg_priv.h"

namespace {

constexpr uint32_t kMinPeriodMs = 15000;
constexpr int kStopWaitMs = 10000;

OSAK_S_Mutex s_stWatchLock = OSAK_MUTEX_INITIALIZER;
MSG_S_QMonitor *s_pstWatch = nullptr;  // C0 records, null while the watch is off
uint32_t s_ulWatchNum = 0;
OSAK_RelTimerHandle s_hWatchTimer = nullptr;
OSAK_MSG_QBlockFun s_pfnBlockHook = nullptr;

// One look at a record (watch lock held): true when its queue is blocked, with its status.
bool Check(MSG_S_QMonitor *pstRecord, MSG_S_QueueStat *pstStat)
{
    if (OSAK_MsgCtl(pstRecord->iQueueID, OSAK_IPC_STAT, pstStat) != 0) {
        MSG_LOG(msg::kLogFail, 0, "OSAK_MsgCtl ERR");
        return false;
    }
    if (pstStat->ullRcvTime == pstRecord->ullRcvTime && pstStat->ullMsgs > pstRecord->ulMsgs) {
        return true;  // the record keeps the earlier look, so the report repeats
    }
    pstRecord->ullRcvTime = pstStat->ullRcvTime;
    pstRecord->ulMsgs = static_cast<uint32_t>(pstStat->ullMsgs);
    return false;
}

// A blocked queue to report once the watch lock is released.
struct Blocked {
    uint32_t ulQueueID;
    char acName[MSG_NAME_LEN];
    MSG_S_QueueStat stStat;
};

// The completion of the timer's stop, which the stopping thread waits for.
struct StopDone {
    OSAK_S_Sem stSem;
};

void TimerStopped(void *pArg)
{
    OSAK_SemPost(&static_cast<StopDone *>(pArg)->stSem);
}

// Takes the timer out of the adapter's wheel and waits (bounded) until its callback can no
// longer run; then frees it. False when the callback may still come.
bool StopTimer(OSAK_RelTimerHandle hTimer)
{
    StopDone stDone;
    bool bStopped = true;
    if (OSAK_SemInit(&stDone.stSem, 0, 0) == 0) {
        // A refused stop means the timer is gone with the timer service already.
        if (OSAK_StopRelTimer_Safe(hTimer, TimerStopped, &stDone) == 0) {
            bStopped = OSAK_SemWaitTimeOut(&stDone.stSem, kStopWaitMs) == 0;
        }
        if (bStopped) {
            OSAK_SemDestroy(&stDone.stSem);
        }
    } else {
        bStopped = false;
    }
    OSAK_FreeRelTimer(hTimer);
    return bStopped;
}

}  // namespace

extern "C" {

uint32_t msg_MonitorCheckMsgQBlock(MSG_S_QMonitor *pstRecord)
{
    if (pstRecord == nullptr || pstRecord->iQueueID == -1) {
        return 0;
    }
    MSG_S_QueueStat stStat;
    msg::MutexGuard guard(&s_stWatchLock);
    return Check(pstRecord, &stStat) ? 1 : 0;
}

void msg_MonitorTimerProcess(void *pUserData)
{
    (void)pUserData;
    std::vector<Blocked> blocked;
    {
        msg::MutexGuard guard(&s_stWatchLock);
        for (uint32_t i = 0; s_pstWatch != nullptr && i < s_ulWatchNum; ++i) {
            MSG_S_QMonitor *pstRecord = &s_pstWatch[i];
            Blocked b;
            if (pstRecord->iQueueID != -1 && Check(pstRecord, &b.stStat)) {
                b.ulQueueID = static_cast<uint32_t>(pstRecord->iQueueID);
                memcpy(b.acName, pstRecord->acName, MSG_NAME_LEN);
                blocked.push_back(b);
            }
        }
    }
    // Reported outside the lock: the hook is the host's code.
    for (Blocked &b : blocked) {
        OSAK_MSG_MsgQBlock(b.ulQueueID, b.acName, &b.stStat);
    }
}

uint32_t msg_MonitorMsgQInit(void)
{
    if (g_msg_Config[MSG_CFG_WATCH_PERIOD] < kMinPeriodMs) {
        g_msg_Config[MSG_CFG_WATCH_PERIOD] = kMinPeriodMs;
    }
    uint32_t ulNum = g_msg_Config[MSG_CFG_APP_NUM];
    auto *pstList = static_cast<MSG_S_QMonitor *>(
        OSAK_MemMallocS(static_cast<uint32_t>(sizeof(MSG_S_QMonitor) * (ulNum != 0 ? ulNum : 1)), 0,
                        __LINE__, __FILE_NAME__));
    if (pstList == nullptr) {
        return OSAK_MSG_ERR_MALLOC;
    }
    for (uint32_t i = 0; i < ulNum; ++i) {
        pstList[i].iQueueID = -1;
    }
    {
        msg::MutexGuard guard(&s_stWatchLock);
        if (s_pstWatch != nullptr) {
            MSG_LOG(msg::kLogFail, 1, "QMonitorList is not null");
            MSG_FREE(pstList);
            return 1;
        }
        s_pstWatch = pstList;
        s_ulWatchNum = ulNum;
    }
    // The timer service is called outside the watch lock: its tick thread holds its hook lock
    // while it runs the watch's callback, which takes the watch lock. One order, hook then
    // watch. (Start and stop both run on the monitor's thread, so the list published above is
    // not taken back by anyone meanwhile.)
    OSAK_RelTimerHandle hTimer = nullptr;
    if (OSAK_StartTimerTask(nullptr, nullptr) != 0 ||
        (hTimer = OSAK_CreateRelTimerM(msg_MonitorTimerProcess, OSAK_RELTM_PERIODIC, __LINE__,
                                       __FILE_NAME__)) == nullptr ||
        OSAK_StartRelTimer(hTimer, g_msg_Config[MSG_CFG_WATCH_PERIOD], nullptr) != 0) {
        if (hTimer != nullptr) {
            OSAK_FreeRelTimer(hTimer);
        }
        msg::MutexGuard guard(&s_stWatchLock);
        MSG_FREE(s_pstWatch);
        s_pstWatch = nullptr;
        s_ulWatchNum = 0;
        return OSAK_MSG_ERR_WATCH_TIMER;
    }
    msg::MutexGuard guard(&s_stWatchLock);
    s_hWatchTimer = hTimer;
    return 0;
}

void msg_MonitorDestory(void)
{
    OSAK_RelTimerHandle hTimer;
    {
        msg::MutexGuard guard(&s_stWatchLock);
        hTimer = s_hWatchTimer;
        s_hWatchTimer = nullptr;
    }
    // Not under the watch lock: the timer's callback takes it.
    bool bStopped = hTimer == nullptr || StopTimer(hTimer);
    msg::MutexGuard guard(&s_stWatchLock);
    if (!bStopped) {
        // The callback may still run: its list stays allocated rather than freed under it.
        MSG_LOG(msg::kLogFail, OSAK_MSG_ERR_WATCH_TIMER, "watch timer not stopped in time");
        return;
    }
    MSG_FREE(s_pstWatch);
    s_pstWatch = nullptr;
    s_ulWatchNum = 0;
}

uint32_t msg_MonitorDelMsgQ(int32_t iQueueID)
{
    msg::MutexGuard guard(&s_stWatchLock);
    if (s_pstWatch == nullptr) {
        MSG_LOG(msg::kLogFail, OSAK_MSG_ERR_NOT_INIT, "monitor not init");
        return OSAK_MSG_ERR_NOT_INIT;
    }
    for (uint32_t i = 0; i < s_ulWatchNum; ++i) {
        if (s_pstWatch[i].iQueueID == iQueueID) {
            s_pstWatch[i] = MSG_S_QMonitor{};
            s_pstWatch[i].iQueueID = -1;
            return 0;
        }
    }
    return OSAK_MSG_ERR_PARA;
}

void OSAK_MSG_MsgQBlock(uint32_t ulQueueID, const char *pcAppName, MSG_S_QueueStat *pstStat)
{
    OSAK_MSG_QBlockFun pfnHook = __atomic_load_n(&s_pfnBlockHook, __ATOMIC_ACQUIRE);
    if (pfnHook != nullptr) {
        pfnHook(ulQueueID, pcAppName, pstStat);
        return;
    }
    if (pstStat != nullptr) {
        fprintf(stderr,
                "[warning]happend a MsgQ block. msgQid=[%u],pcAppName=[%s],pid=[%d], current msg "
                "num=[%ld]\r\n",
                ulQueueID, pcAppName != nullptr ? pcAppName : "", pstStat->iPid,
                static_cast<long>(pstStat->ullMsgs));
    }
}

uint32_t OSAK_MSG_RegMsgQBlock(OSAK_MSG_QBlockFun pfnHook)
{
    __atomic_store_n(&s_pfnBlockHook, pfnHook, __ATOMIC_RELEASE);
    return 0;
}

}  // extern "C"

namespace msg {

void WatchQueue(int32_t iQueueID, const char *pcAppName)
{
    msg::MutexGuard guard(&s_stWatchLock);
    for (uint32_t i = 0; s_pstWatch != nullptr && i < s_ulWatchNum; ++i) {
        if (s_pstWatch[i].iQueueID == -1) {
            s_pstWatch[i] = MSG_S_QMonitor{};
            s_pstWatch[i].iQueueID = iQueueID;
            nuv_strncpy_s(s_pstWatch[i].acName, MSG_NAME_LEN, pcAppName, MSG_NAME_LEN - 1);
            return;
        }
    }
}

}  // namespace msg
