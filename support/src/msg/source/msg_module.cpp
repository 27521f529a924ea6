// Modules of this process: the list of their contexts, creation and destruction through the
// monitor, and the registration of handlers per MID.
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "msg_priv.h"

namespace {

using Clock = std::chrono::steady_clock;

// The list: circular, newest at the front, under one lock. Nodes in use outside the lock are
// pinned (ulUsers, raised under the lock, lowered without it) and freed only once unpinned.
// Every send and every dispatch looks its module up: lookups share the lock, so that the
// threads of one conversation never wait for each other, and only a change of the list holds
// it alone.
MSG_S_ModuleList s_stList = {&s_stList, &s_stList, {}, {}, 0};
pthread_rwlock_t s_stListLock = PTHREAD_RWLOCK_INITIALIZER;

constexpr uint32_t kPollMs = 10;
constexpr auto kMonitorWait = std::chrono::seconds(10);
constexpr uint32_t kUnpinPolls = 10000;
// How long a creation or destruction of a name waits for the one under way: longer than the
// bounds of either (the monitor's 10 s, and a destruction's 10 s for the module's users).
constexpr auto kTurnWait = std::chrono::seconds(30);

// The monitor's changes of the application table, counted: a creation or destruction that
// polls the table sleeps until the next change or for the poll interval, whichever is first.
struct TableChanges {
    std::mutex mutex;
    std::condition_variable cond;
    uint64_t ullCount = 0;
} s_stChanges;

uint64_t TableChangeCount()
{
    std::lock_guard<std::mutex> lock(s_stChanges.mutex);
    return s_stChanges.ullCount;
}

// Sleeps for at most one poll interval, less when the table changed since the count was seen.
void AwaitTableChange(uint64_t ullSeen)
{
    std::unique_lock<std::mutex> lock(s_stChanges.mutex);
    s_stChanges.cond.wait_for(lock, std::chrono::milliseconds(kPollMs),
                              [ullSeen] { return s_stChanges.ullCount != ullSeen; });
}

// Polls the application table until done() holds or the monitor's 10 s are out: whether it
// held.
template <class Done>
bool PollTable(Done done)
{
    const Clock::time_point end = Clock::now() + kMonitorWait;
    for (;;) {
        uint64_t ullSeen = TableChangeCount();
        if (done()) {
            return true;
        }
        if (Clock::now() >= end) {
            return false;
        }
        AwaitTableChange(ullSeen);
    }
}

// Creations and destructions of one name take turns: each holds the name for its whole course
// (the monitor's answer, the node's set-up or removal), and one that finds the name held waits
// for its turn, at most kTurnWait. So none builds into a node that another frees, nor frees
// one twice. Other names are not held up.
class NameTurn {
public:
    explicit NameTurn(const char *pcAppName)
    {
        nuv_strncpy_s(m_acName, MSG_NAME_LEN, pcAppName, MSG_NAME_LEN - 1);
        std::unique_lock<std::mutex> lock(s_mutex);
        m_bHeld = s_cond.wait_for(lock, kTurnWait, [this] { return !Taken(); });
        if (m_bHeld) {
            m_pstNext = s_pstHolders;
            s_pstHolders = this;
        }
    }
    ~NameTurn()
    {
        if (!m_bHeld) {
            return;
        }
        {
            std::lock_guard<std::mutex> lock(s_mutex);
            for (NameTurn **pp = &s_pstHolders; *pp != nullptr; pp = &(*pp)->m_pstNext) {
                if (*pp == this) {
                    *pp = m_pstNext;
                    break;
                }
            }
        }
        s_cond.notify_all();
    }
    NameTurn(const NameTurn &) = delete;
    NameTurn &operator=(const NameTurn &) = delete;

    // False when the turn did not come within the bound (logged).
    bool Held() const
    {
        if (!m_bHeld) {
            MSG_LOG(msg::kLogFail, OSAK_MSG_ERR_NOT_INIT, "appname is being created or destroyed");
        }
        return m_bHeld;
    }

private:
    // s_mutex held.
    bool Taken() const
    {
        for (const NameTurn *t = s_pstHolders; t != nullptr; t = t->m_pstNext) {
            if (strncmp(t->m_acName, m_acName, MSG_NAME_LEN) == 0) {
                return true;
            }
        }
        return false;
    }

    static std::mutex s_mutex;
    static std::condition_variable s_cond;
    static NameTurn *s_pstHolders;
    char m_acName[MSG_NAME_LEN] = {};
    NameTurn *m_pstNext = nullptr;
    bool m_bHeld = false;
};
std::mutex NameTurn::s_mutex;
std::condition_variable NameTurn::s_cond;
NameTurn *NameTurn::s_pstHolders = nullptr;

// Holds the list lock to look at the list.
class ListGuard : public msg::RWLockGuard {
public:
    ListGuard() : RWLockGuard(&s_stListLock, kShared) {}
};

// Holds the list lock to change the list.
class ListChange : public msg::RWLockGuard {
public:
    ListChange() : RWLockGuard(&s_stListLock, kAlone) {}
};

// List lock held.
MSG_S_ModuleList *FindNode(const char *pcAppName)
{
    if (pcAppName == nullptr) {
        return nullptr;
    }
    for (MSG_S_ModuleList *n = s_stList.pstNext; n != &s_stList; n = n->pstNext) {
        if (strncmp(n->acName, pcAppName, MSG_NAME_LEN) == 0) {
            return n;
        }
    }
    return nullptr;
}

bool IsMonitorName(const char *pcAppName)
{
    return pcAppName != nullptr && strcmp(pcAppName, MSG_MONITOR_NAME) == 0;
}

// The node of a list module (never the monitor's), pinned.
msg::ModuleRef NodeByName(const char *pcAppName);

// Unlinks the node, waits (bounded) until nobody uses it, then releases its data when asked
// and frees it (true). A node still in use after the bound is left allocated rather than freed
// under its user (false).
bool RemoveNode(MSG_S_ModuleList *pstNode, bool bReleaseData)
{
    {
        ListChange guard;
        if (pstNode->pstNext != nullptr) {
            pstNode->pstPrev->pstNext = pstNode->pstNext;
            pstNode->pstNext->pstPrev = pstNode->pstPrev;
            pstNode->pstNext = nullptr;
            pstNode->pstPrev = nullptr;
        }
    }
    for (uint32_t i = 0;; ++i) {
        if (msg::Ld(pstNode->ulUsers) == 0) {
            break;
        }
        if (i == kUnpinPolls) {
            MSG_LOG(msg::kLogFail, OSAK_MSG_ERR_NOT_INIT, "module still in use, not freed");
            return false;
        }
        OSAK_SleepMs(1);
    }
    if (bReleaseData) {
        msg::ReleaseModuleData(&pstNode->stHead);
    }
    MSG_FREE(pstNode);
    return true;
}

// A request to the monitor's queue.
int SendToMonitor(MSG_S_ShmHead *pstShm, const char *pcSender, uint32_t ulCmd,
                  const char *pcAppName, uint32_t ulArg1, uint32_t ulArg2)
{
    return msg::SendCommand(msg::Ld(msg::AppAt(pstShm, 0)->iQueueID), pcSender, ulCmd, pcAppName,
                            ulArg1, ulArg2);
}

void Detach(MSG_S_ShmHead *pstShm)
{
    nuv_MSG_ShmDt(pstShm);
}

bool EntryReady(const MSG_S_AppEntry *pstApp, uint32_t ulMaxBytes, uint32_t ulMaxMsgs)
{
    return ulMaxBytes == 0 || ulMaxMsgs == 0 || msg::Ld(pstApp->iQueueID) != -1;
}

// Creation with the context of the module's node (or a blank one) from step 5 on.
uint32_t Create(const char *pcAppName, uint32_t ulMaxBytes, uint32_t ulMaxMsgs)
{
    msg::ModuleRef ref = NodeByName(pcAppName);
    MSG_S_ModuleList *pstNode = ref.Node();
    MSG_S_ModuleHead stBlank = {};
    MSG_S_ModuleHead *pstCtx = pstNode != nullptr ? &pstNode->stHead : &stBlank;
    if (pstCtx->pstApp != nullptr && !msg::NameIs(pstCtx->pstApp->acName, pcAppName)) {
        // The monitor gave the entry away: the context is stale.
        msg::ReleaseModuleData(pstCtx);
        *pstCtx = MSG_S_ModuleHead{};
    }
    pstCtx->ulPid = static_cast<uint32_t>(OSAK_GetPID());
    ref.Reset();  // removals below must not wait for this call's own pin

    uint32_t ulRefs = msg::Ld(pstCtx->ulRefCount);
    MSG_S_ShmHead *pstShm = pstCtx->pstShm;
    if (ulRefs == 0) {
        uint32_t ulRet = MSG_GetShmHead(&pstShm);
        if (ulRet != 0) {
            return ulRet;
        }
        if (msg_findProc(pstShm, pcAppName) != nullptr) {
            MSG_LOG(msg::kLogFail, OSAK_MSG_ERR_EXIST, "appname is existed");
            Detach(pstShm);
            if (pstNode != nullptr) {
                RemoveNode(pstNode, false);
            }
            return OSAK_MSG_ERR_EXIST;
        }
    } else {
        int32_t iQueue = msg::Ld(pstCtx->pstApp->iQueueID);
        if (iQueue != -1 || ulMaxBytes == 0 || ulMaxMsgs == 0) {
            __atomic_fetch_add(&pstCtx->ulRefCount, 1u, __ATOMIC_ACQ_REL);
            return 0;
        }
    }

    if (SendToMonitor(pstShm, pcAppName, MSG_INIT, pcAppName, ulMaxBytes, ulMaxMsgs) != 0) {
        if (ulRefs == 0) {
            Detach(pstShm);
        }
        if (pstNode != nullptr) {
            RemoveNode(pstNode, false);
        }
        MSG_LOG(msg::kLogFail, OSAK_MSG_ERR_SEND, "msgsnd failed!\n");
        return OSAK_MSG_ERR_SEND;
    }

    MSG_S_AppEntry *pstApp = nullptr;
    if (PollTable([&] {
            pstApp = msg_findProc(pstShm, pcAppName);
            return pstApp != nullptr && EntryReady(pstApp, ulMaxBytes, ulMaxMsgs);
        })) {
        if (ulRefs != 0) {
            __atomic_fetch_add(&pstCtx->ulRefCount, 1u, __ATOMIC_ACQ_REL);
            return 0;
        }
        if (pstNode == nullptr) {
            pstNode = MSG_AddModuleHead(pcAppName, pstCtx);
            if (pstNode == nullptr) {
                return 1;
            }
        }
        uint32_t ulRet = MSG_InitDataByName(&pstNode->stHead, pstShm, pstApp);
        if (ulRet != 0) {
            SendToMonitor(pstShm, pcAppName, MSG_DESTROY, pcAppName, ulMaxBytes, ulMaxMsgs);
            Detach(pstShm);
            MSG_LOG(msg::kLogFail, OSAK_MSG_ERR_INIT_DATA, "fail to init global data of process");
            RemoveNode(pstNode, false);
            return OSAK_MSG_ERR_INIT_DATA;
        }
        msg::St(pstNode->stHead.ulRefCount, 1);
        return 0;
    }

    if (ulRefs == 0) {
        SendToMonitor(pstShm, pcAppName, MSG_DESTROY, pcAppName, ulMaxBytes, ulMaxMsgs);
        Detach(pstShm);
        if (pstNode != nullptr) {
            pstNode->stHead = MSG_S_ModuleHead{};
        }
    }
    MSG_LOG(msg::kLogFail, OSAK_MSG_ERR_QUE_CREATE, "time is out,fail to creat queue");
    if (pstNode != nullptr) {
        RemoveNode(pstNode, false);
    }
    return OSAK_MSG_ERR_QUE_CREATE;
}

}  // namespace

namespace msg {

void NoteTableChange()
{
    {
        std::lock_guard<std::mutex> lock(s_stChanges.mutex);
        s_stChanges.ullCount++;
    }
    s_stChanges.cond.notify_all();
}

int SendCommand(int32_t iQueue, const char *pcSender, uint32_t ulCmd, const char *pcAppName,
                uint32_t ulArg1, uint32_t ulArg2)
{
    MSG_S_Packet stPacket = {};
    stPacket.llType = MSG_TYPE_COMMAND;
    nuv_strncpy_s(stPacket.stBlock.acSrcApp, MSG_NAME_LEN, pcSender, MSG_NAME_LEN - 1);
    nuv_strcpy_s(stPacket.stBlock.acDstApp, MSG_NAME_LEN, MSG_MONITOR_NAME);
    stPacket.stBlock.ulLength = sizeof(MSG_S_Command);
    MSG_S_Command stCmd = {};
    stCmd.ulCmd = ulCmd;
    nuv_strncpy_s(stCmd.acName, MSG_NAME_LEN, pcAppName, MSG_NAME_LEN - 1);
    stCmd.ulArg1 = ulArg1;
    stCmd.ulArg2 = ulArg2;
    memcpy(stPacket.aucData, &stCmd, sizeof(stCmd));
    return OSAK_MsgSnd(iQueue, &stPacket, MSG_PACKET_HEAD - sizeof(int64_t) + sizeof(stCmd), 0);
}

int SetQueueLimit(int32_t iQueue, uint32_t ulLimit)
{
    MSG_S_QueueStat stStat = {};
    if (OSAK_MsgCtl(iQueue, OSAK_IPC_STAT, &stStat) != 0) {
        return -1;
    }
    stStat.ullLimit = ulLimit;
    return OSAK_MsgCtl(iQueue, OSAK_IPC_SET, &stStat);
}

ModuleRef &ModuleRef::operator=(ModuleRef &&o) noexcept
{
    if (this != &o) {
        Reset();
        m_pstHead = o.m_pstHead;
        m_pstNode = o.m_pstNode;
        o.m_pstHead = nullptr;
        o.m_pstNode = nullptr;
    }
    return *this;
}

void ModuleRef::Reset()
{
    if (m_pstNode != nullptr) {
        __atomic_fetch_sub(&m_pstNode->ulUsers, 1u, __ATOMIC_RELEASE);
    }
    m_pstNode = nullptr;
    m_pstHead = nullptr;
}

ModuleRef ModuleRef::PinLocked(MSG_S_ModuleList *pstNode)
{
    if (pstNode == &s_stList) {
        return ModuleRef();
    }
    __atomic_fetch_add(&pstNode->ulUsers, 1u, __ATOMIC_RELAXED);
    return ModuleRef(&pstNode->stHead, pstNode);
}

ModuleRef ModuleRef::ByName(const char *pcAppName)
{
    if (IsMonitorName(pcAppName)) {
        return ModuleRef(&g_msg_ModuleHead, nullptr);
    }
    return NodeByName(pcAppName);
}

ModuleRef ModuleRef::Newest()
{
    ListGuard guard;
    return PinLocked(s_stList.pstNext);
}

ModuleRef ModuleRef::Oldest()
{
    ListGuard guard;
    return PinLocked(s_stList.pstPrev);
}

uint32_t UseModule(const char *pcAppName, ModuleRef *pRef)
{
    if (pcAppName == nullptr) {
        return OSAK_MSG_ERR_NULL;
    }
    *pRef = ModuleRef::ByName(pcAppName);
    return Usable(*pRef);
}

bool NewestName(char (&acName)[MSG_NAME_LEN])
{
    ModuleRef ref = ModuleRef::Newest();
    if (!ref) {
        return false;
    }
    memcpy(acName, ref.Node()->acName, MSG_NAME_LEN);
    return true;
}

uint32_t Usable(const ModuleRef &ref)
{
    if (!ref) {
        return OSAK_MSG_ERR_NO_MODULE;
    }
    return Created(ref.Head()) ? 0 : OSAK_MSG_ERR_NOT_INIT;
}

ModuleRef NamedModule(MSG_S_ModuleHead *pstReceiver, const MSG_S_Block *pstMsg)
{
    char acName[MSG_NAME_LEN];
    memcpy(acName, pstMsg->acDstApp, MSG_NAME_LEN);
    acName[MSG_NAME_LEN - 1] = '\0';
    if (Created(pstReceiver) && NameIs(pstReceiver->pstApp->acName, acName)) {
        return ModuleRef::Borrowed(pstReceiver);
    }
    return ModuleRef::ByName(acName);
}

ModuleRef SourceModule(const char *pcAppName)
{
    ModuleRef ref = ModuleRef::ByName(pcAppName);
    if (ref && (ref.Node() != nullptr || MonitorHere())) {
        return ref;
    }
    return ModuleRef::Oldest();
}

void ReleaseModuleData(MSG_S_ModuleHead *pstHead)
{
    Msg_DeinitCtxtByQue(pstHead);
    if (pstHead->ppfnProc != nullptr) {
        MSG_FREE(pstHead->ppfnProc);
        pstHead->ppfnProc = nullptr;
    }
    if (pstHead->pstApp != nullptr) {
        OSAK_MutexDestroy(&pstHead->stLock);
    }
}

}  // namespace msg

namespace {

msg::ModuleRef NodeByName(const char *pcAppName)
{
    ListGuard guard;
    MSG_S_ModuleList *n = FindNode(pcAppName);
    return msg::ModuleRef::PinLocked(n != nullptr ? n : &s_stList);
}

}  // namespace

extern "C" {

MSG_S_ModuleList *MSG_AddModuleHead(const char *pcAppName, const MSG_S_ModuleHead *pstHead)
{
    if (pcAppName == nullptr || pstHead == nullptr) {
        return nullptr;
    }
    auto *n = static_cast<MSG_S_ModuleList *>(
        OSAK_MemMallocS(sizeof(MSG_S_ModuleList), 0, __LINE__, __FILE_NAME__));
    if (n == nullptr) {
        return nullptr;
    }
    nuv_strncpy_s(n->acName, MSG_NAME_LEN, pcAppName, MSG_NAME_LEN - 1);
    n->stHead = *pstHead;
    ListChange guard;
    n->pstNext = s_stList.pstNext;
    n->pstPrev = &s_stList;
    s_stList.pstNext->pstPrev = n;
    s_stList.pstNext = n;
    return n;
}

void MSG_DelModuleHead(MSG_S_ModuleList *pstNode)
{
    if (pstNode != nullptr) {
        RemoveNode(pstNode, false);
    }
}

MSG_S_ModuleList *MSG_GetModuleListStructByName(const char *pcAppName)
{
    ListGuard guard;
    return FindNode(pcAppName);
}

MSG_S_ModuleHead *MSG_GetModuleHeadByName(const char *pcAppName)
{
    if (IsMonitorName(pcAppName)) {
        return &g_msg_ModuleHead;
    }
    ListGuard guard;
    MSG_S_ModuleList *n = FindNode(pcAppName);
    return n != nullptr ? &n->stHead : nullptr;
}

MSG_S_ModuleHead *MSG_GetFirstModuleHead(void)
{
    ListGuard guard;
    return s_stList.pstPrev != &s_stList ? &s_stList.pstPrev->stHead : nullptr;
}

const char *MSG_GetFirstModuleName(void)
{
    ListGuard guard;
    return s_stList.pstNext != &s_stList ? s_stList.pstNext->acName : nullptr;
}

uint32_t MSG_GetMyProcIndex(const MSG_S_ModuleHead *pstHead)
{
    if (!msg::Created(pstHead) || pstHead->pstApp == nullptr) {
        return 0;
    }
    return msg::AppIndex(pstHead->pstShm, pstHead->pstApp);
}

uint32_t MSG_GetShmHead(MSG_S_ShmHead **ppstShmHead)
{
    if (ppstShmHead == nullptr) {
        MSG_LOG(msg::kLogFail, OSAK_MSG_ERR_NULL, "ppstShmHead is null");
        return OSAK_MSG_ERR_NULL;
    }
    int iShm = nuv_MSG_ShmGet(MSG_SHM_KEY, 0, 0x3FF);
    if (iShm == -1) {
        MSG_LOG(msg::kLogFail, OSAK_MSG_ERR_SHM_GET, "fail to get the shared memory");
        return OSAK_MSG_ERR_SHM_GET;
    }
    auto *pstShm = static_cast<MSG_S_ShmHead *>(nuv_MSG_ShmAt(iShm, nullptr, 0));
    if (pstShm == nullptr) {
        return OSAK_MSG_ERR_SHM_AT;
    }
    *ppstShmHead = pstShm;
    return 0;
}

uint32_t MSG_InitDataByName(MSG_S_ModuleHead *pstHead, MSG_S_ShmHead *pstShm,
                            MSG_S_AppEntry *pstApp)
{
    if (pstHead == nullptr || pstShm == nullptr || pstApp == nullptr) {
        return OSAK_MSG_ERR_NULL;
    }
    OSAK_MutexInit(&pstHead->stLock, nullptr);
    msg::St(pstHead->ulRefCount, 0);  // senders on other threads read it to see the module ready
    pstHead->ulMidNum = 0;
    pstHead->pstShm = pstShm;
    pstHead->pstAppTable = msg::AppAt(pstShm, 0);
    pstHead->pstApp = pstApp;
    pstHead->pfnTrace = nullptr;
    pstHead->pCloneList = nullptr;
    pstHead->ppfnProc = nullptr;
    if (Msg_InitCtxtByQue(pstHead) != 0) {
        OSAK_MutexDestroy(&pstHead->stLock);
        pstHead->pstApp = nullptr;
        return OSAK_MSG_ERR_CLONE_LIST;
    }
    uint32_t ulSlots = msg::Ld(pstApp->ulMidNum);
    size_t size = sizeof(OSAK_MSG_ProcFun) * (ulSlots != 0 ? ulSlots : 1);
    pstHead->ppfnProc = static_cast<OSAK_MSG_ProcFun *>(
        OSAK_MemMallocS(static_cast<uint32_t>(size), 0, __LINE__, __FILE_NAME__));
    if (pstHead->ppfnProc == nullptr) {
        Msg_DeinitCtxtByQue(pstHead);
        OSAK_MutexDestroy(&pstHead->stLock);
        pstHead->pstApp = nullptr;
        MSG_LOG(msg::kLogFail, OSAK_MSG_ERR_MALLOC, "fail to allocate memory");
        return OSAK_MSG_ERR_MALLOC;
    }
    return 0;
}

uint32_t OSAK_MSG_Init(const char *pcAppName, uint32_t ulMaxBytes, uint32_t ulMaxMsgs)
{
    if (pcAppName == nullptr) {
        return OSAK_MSG_ERR_NULL;
    }
    if (!msg::NameValid(pcAppName)) {
        return OSAK_MSG_ERR_PARA;
    }
    NameTurn turn(pcAppName);
    if (!turn.Held()) {
        return OSAK_MSG_ERR_EXIST;
    }
    return Create(pcAppName, ulMaxBytes, ulMaxMsgs);
}

uint32_t OSAK_MSG_ForciblyInit(const char *pcAppName, uint32_t ulMaxBytes, uint32_t ulMaxMsgs)
{
    if (pcAppName == nullptr) {
        return OSAK_MSG_ERR_NULL;
    }
    if (!msg::NameValid(pcAppName)) {
        return OSAK_MSG_ERR_PARA;
    }
    // A module of this process asks the monitor to remove whatever entry holds the name.
    char acHelper[MSG_NAME_LEN];
    nuv_sprintf_s(acHelper, sizeof(acHelper), "%s_%d", "FD", OSAK_GetPID());
    if (OSAK_MSG_Init(acHelper, ulMaxBytes, ulMaxMsgs) != 0) {
        MSG_LOG(msg::kLogFail, OSAK_MSG_ERR_INIT_DATA, "Init Free msg fail");
    } else {
        MSG_S_Command stCmd = {};
        stCmd.ulCmd = MSG_SYS_DESTROY;
        nuv_strcpy_s(stCmd.acName, sizeof(stCmd.acName), pcAppName);
        uint32_t ulRet = OSAK_MSG_SynSend(&stCmd, sizeof(stCmd), acHelper, 0, MSG_MONITOR_NAME, 0,
                                          3000, nullptr);
        if (ulRet != 0) {
            MSG_LOG(msg::kLogFail, ulRet, "OSAK_MSG_SynSend fail");
        }
        ulRet = OSAK_MSG_DestroyByName(acHelper);
        if (ulRet != 0) {
            MSG_LOG(msg::kLogFail, ulRet, "OSAK_MSG_DestroyByName fail");
        }
    }
    return OSAK_MSG_Init(pcAppName, ulMaxBytes, ulMaxMsgs);
}

uint32_t OSAK_MSG_InitEx(const char *pcAppName, uint32_t ulMaxBytes, uint32_t ulMaxMsgs,
                         int32_t *piQueueID)
{
    uint32_t ulRet = OSAK_MSG_Init(pcAppName, ulMaxBytes, ulMaxMsgs);
    if (ulRet != 0 || piQueueID == nullptr) {
        return ulRet;
    }
    msg::ModuleRef ref = NodeByName(pcAppName);
    if (!ref || ref.Head()->pstApp == nullptr) {
        return OSAK_MSG_ERR_NO_MODULE;
    }
    *piQueueID = msg::Ld(ref.Head()->pstApp->iQueueID);
    return 0;
}

uint32_t OSAK_MSG_DestroyByName(const char *pcAppName)
{
    if (pcAppName == nullptr) {
        return OSAK_MSG_ERR_NULL;
    }
    // A name longer than a node's never names one; the turn is taken by the node's name.
    if (!msg::NameValid(pcAppName)) {
        return OSAK_MSG_ERR_NO_MODULE;
    }
    NameTurn turn(pcAppName);
    if (!turn.Held()) {
        return OSAK_MSG_ERR_NOT_INIT;
    }
    msg::ModuleRef ref = NodeByName(pcAppName);
    if (!ref) {
        return OSAK_MSG_ERR_NO_MODULE;
    }
    MSG_S_ModuleList *pstNode = ref.Node();
    MSG_S_ModuleHead *pstHead = ref.Head();
    uint32_t ulRefs = msg::Ld(pstHead->ulRefCount);
    if (ulRefs == 0) {
        return OSAK_MSG_ERR_NOT_INIT;
    }
    if (__atomic_sub_fetch(&pstHead->ulRefCount, 1u, __ATOMIC_ACQ_REL) != 0) {
        return 0;
    }
    ref.Reset();

    MSG_S_ShmHead *pstShm = pstHead->pstShm;
    char acName[MSG_NAME_LEN];
    msg::NameGet(acName, pstHead->pstApp->acName);
    if (SendToMonitor(pstShm, acName, MSG_DESTROY, acName, 0, 0) != 0) {
        MSG_LOG(msg::kLogMinor, OSAK_MSG_ERR_SEND, "fail to send message of destruction");
    }
    // A monitor that has stopped (the area was removed under the module) answers nothing:
    // its table stays as it was.
    if (!PollTable(
            [&] { return msg_findProc(pstShm, acName) == nullptr || msg::ShmRemoved(pstShm); })) {
        MSG_LOG(msg::kLogMinor, OSAK_MSG_ERR_MONITOR_QUE,
                "fail to deal with  message of destruction");
    }
    // The node goes first: a removed area is freed at its last detach, and whoever still used
    // the node may read the area until then. A node left to its users keeps the area too.
    if (RemoveNode(pstNode, true) && nuv_MSG_ShmDt(pstShm) != 0) {
        MSG_LOG(msg::kLogMinor, OSAK_MSG_ERR_SHM_DT, "fail to deal with MUnMap");
    }
    return 0;
}

uint32_t OSAK_MSG_Destroy(void)
{
    char acName[MSG_NAME_LEN];
    return msg::NewestName(acName) ? OSAK_MSG_DestroyByName(acName) : OSAK_MSG_ERR_NO_MODULE;
}

uint32_t OSAK_MSG_RegisterMIDByName(const char *pcAppName, uint32_t ulMID, OSAK_MSG_ProcFun pfnProc)
{
    msg::ModuleRef ref;
    uint32_t ulRet = msg::UseModule(pcAppName, &ref);
    if (ulRet != 0) {
        return ulRet;
    }
    MSG_S_ModuleHead *pstHead = ref.Head();
    if (pfnProc == nullptr) {
        return OSAK_MSG_ERR_NULL;
    }
    if (ulMID > MSG_MAX_MID) {
        return OSAK_MSG_ERR_PARA;
    }
    MSG_S_ShmHead *pstShm = pstHead->pstShm;
    uint32_t *pulMids = msg::MidWords(pstShm, pstHead->pstApp);
    uint32_t ulSlots = msg::Ld(pstHead->pstApp->ulMidNum);
    OSAK_MutexLock(&pstHead->stLock);
    int32_t iSlot = msg::FindMidSlot(pstShm, pstHead->pstApp, ulMID);
    if (iSlot < 0) {
        for (uint32_t k = (ulMID == 0 ? 0 : 1); k < ulSlots; ++k) {
            if (msg::Ld(pulMids[k]) == MSG_MID_FREE) {
                iSlot = static_cast<int32_t>(k);
                pstHead->ulMidNum++;
                break;
            }
        }
    }
    if (iSlot >= 0) {
        // The handler first: a dispatcher that sees the MID finds its handler.
        __atomic_store_n(&pstHead->ppfnProc[iSlot], pfnProc, __ATOMIC_RELEASE);
        msg::St(pulMids[iSlot], ulMID);
    }
    OSAK_MutexUnLock(&pstHead->stLock);
    if (iSlot < 0) {
        MSG_LOG(msg::kLogFail, OSAK_MSG_ERR_MID_FULL, "fail to find idle block");
        return OSAK_MSG_ERR_MID_FULL;
    }
    return 0;
}

uint32_t OSAK_MSG_RegisterMID(uint32_t ulMID, OSAK_MSG_ProcFun pfnProc)
{
    char acName[MSG_NAME_LEN];
    return msg::NewestName(acName) ? OSAK_MSG_RegisterMIDByName(acName, ulMID, pfnProc)
                                   : OSAK_MSG_ERR_NO_MODULE;
}

uint32_t OSAK_MSG_UnRegMIDByName(const char *pcAppName, uint32_t ulMID)
{
    if (pcAppName == nullptr) {
        return OSAK_MSG_ERR_NOT_INIT;
    }
    msg::ModuleRef ref = NodeByName(pcAppName);
    uint32_t ulRet = msg::Usable(ref);
    if (ulRet != 0) {
        return ulRet;
    }
    MSG_S_ModuleHead *pstHead = ref.Head();
    if (ulMID > MSG_MAX_MID) {
        return OSAK_MSG_ERR_PARA;
    }
    MSG_S_ShmHead *pstShm = pstHead->pstShm;
    MSG_S_AppEntry *pstApp = pstHead->pstApp;
    OSAK_MutexLock(&pstHead->stLock);
    int32_t iSlot = msg::FindMidSlot(pstShm, pstApp, ulMID);
    if (iSlot < 0) {
        OSAK_MutexUnLock(&pstHead->stLock);
        MSG_LOG(msg::kLogFail, OSAK_MSG_ERR_MID_NONE, "cann't find the ulMID in the shared memory");
        return OSAK_MSG_ERR_MID_NONE;
    }
    uint32_t *pulStats = msg::StatWords(pstShm, pstApp);
    uint32_t ulStat = msg::Ld(pulStats[iSlot]);
    if (ulStat != 0) {
        auto *pstRecord = msg::At<MSG_S_StatRecord>(pstShm, ulStat);
        msg::St(pstRecord->ulMID, 0);
        msg::St(pstRecord->ulAppOffset, 0);
        msg::St(pulStats[iSlot], 0);
        bool bAny = false;
        for (uint32_t k = 0; k < pstShm->ulMidNum; ++k) {
            bAny = bAny || msg::Ld(pulStats[k]) != 0;
        }
        if (!bAny) {
            __atomic_fetch_and(&pstApp->ulFlags, ~MSG_APP_STAT, __ATOMIC_ACQ_REL);
        }
    }
    msg::St(msg::MidWords(pstShm, pstApp)[iSlot], MSG_MID_FREE);
    __atomic_store_n(&pstHead->ppfnProc[iSlot], nullptr, __ATOMIC_RELEASE);
    pstHead->ulMidNum--;
    OSAK_MutexUnLock(&pstHead->stLock);

    uint32_t ulRow = msg::AppIndex(pstShm, pstApp) * msg::BitmapWords(pstShm);
    uint32_t ulWord = static_cast<uint32_t>(iSlot) / 32;
    uint32_t ulBit = 1u << (static_cast<uint32_t>(iSlot) % 32);
    msg::AreaGuard guard(pstShm, msg::AreaLock::MC);
    for (uint32_t g = 0; g < pstShm->ulMCNum; ++g) {
        uint32_t *pulRow =
            msg::At<uint32_t>(pstShm, msg::MCGroupAt(pstShm, g)->ulBitmapOffset) + ulRow;
        __atomic_fetch_and(&pulRow[ulWord], ~ulBit, __ATOMIC_ACQ_REL);
    }
    return 0;
}

uint32_t OSAK_MSG_UnRegMID(uint32_t ulMID)
{
    char acName[MSG_NAME_LEN];
    return msg::NewestName(acName) ? OSAK_MSG_UnRegMIDByName(acName, ulMID)
                                   : OSAK_MSG_ERR_NO_MODULE;
}

uint32_t OSAK_MSG_GetAppName(char *pcAppName)
{
    if (pcAppName == nullptr) {
        return OSAK_MSG_ERR_NULL;
    }
    if (msg::MonitorHere()) {
        nuv_strcpy_s(pcAppName, MSG_NAME_LEN, MSG_MONITOR_NAME);
        return 0;
    }
    msg::ModuleRef ref = msg::ModuleRef::Oldest();
    if (!ref || !msg::Created(ref.Head())) {
        return OSAK_MSG_ERR_NOT_INIT;
    }
    nuv_strncpy_s(pcAppName, MSG_NAME_LEN, ref.Node()->acName, MSG_NAME_LEN - 1);
    return 0;
}

}  // extern "C"
