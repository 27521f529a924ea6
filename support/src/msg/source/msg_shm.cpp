// The one shared-memory segment of the bus: a heap block handed out by reference, in the shape
// of System V's shmget/shmat/shmdt/shmctl. Every call runs under the record's lock.
#include "msg_priv.h"

MSG_S_ShareMem g_stShareMem = {0, -1, 0, 0, nullptr, OSAK_MUTEX_INITIALIZER};

namespace {

class ShmGuard {
public:
    ShmGuard() : m_iRet(OSAK_MutexLock(&g_stShareMem.stLock)) {}
    ~ShmGuard()
    {
        if (m_iRet == 0) {
            OSAK_MutexUnLock(&g_stShareMem.stLock);
        }
    }
    ShmGuard(const ShmGuard &) = delete;
    ShmGuard &operator=(const ShmGuard &) = delete;
    int Result() const { return m_iRet; }

private:
    int m_iRet;
};

// Lock held.
void ResetRecord()
{
    g_stShareMem.ulState = 0;
    g_stShareMem.iKey = -1;
    g_stShareMem.ulAttach = 0;
    g_stShareMem.ulSize = 0;
    g_stShareMem.pBlock = nullptr;
}

}  // namespace

extern "C" {

int nuv_MSG_ShmInit(void)
{
    ShmGuard guard;
    if (guard.Result() != 0) {
        return guard.Result();
    }
    ResetRecord();
    return 0;
}

int nuv_MSG_ShmGet(int32_t iKey, uint32_t ulSize, int iFlags)
{
    (void)iFlags;
    if (iKey == -1) {
        return -1;
    }
    ShmGuard guard;
    if (g_stShareMem.ulState == 1) {
        return g_stShareMem.iKey == iKey ? iKey : -1;
    }
    g_stShareMem.ulState = 1;
    g_stShareMem.iKey = iKey;
    g_stShareMem.ulAttach = 0;
    g_stShareMem.ulSize = ulSize;
    g_stShareMem.pBlock = nullptr;
    return iKey;
}

void *nuv_MSG_ShmAt(int iShmID, const void *pAddr, int iFlags)
{
    (void)pAddr;
    (void)iFlags;
    ShmGuard guard;
    if (g_stShareMem.ulState != 1 || g_stShareMem.iKey != iShmID) {
        return nullptr;
    }
    if (g_stShareMem.pBlock == nullptr) {
        if (g_stShareMem.ulSize == 0) {
            return nullptr;
        }
        g_stShareMem.pBlock = MSG_ALLOC(g_stShareMem.ulSize);
        if (g_stShareMem.pBlock == nullptr) {
            return nullptr;
        }
    }
    g_stShareMem.ulAttach++;
    return g_stShareMem.pBlock;
}

int nuv_MSG_ShmDt(const void *pBlock)
{
    ShmGuard guard;
    if (pBlock == nullptr || pBlock != g_stShareMem.pBlock || g_stShareMem.ulAttach == 0) {
        return 1;
    }
    g_stShareMem.ulAttach--;
    return 0;
}

int nuv_MSG_ShmCtl(int iShmID, int iCmd, void *pBuf)
{
    (void)pBuf;
    ShmGuard guard;
    if (g_stShareMem.pBlock == nullptr || g_stShareMem.ulState != 1 ||
        g_stShareMem.iKey != iShmID) {
        return 1;
    }
    if (iCmd == OSAK_IPC_RMID) {
        MSG_FREE(g_stShareMem.pBlock);
        ResetRecord();
        return 0;
    }
    return iCmd == OSAK_IPC_SET || iCmd == OSAK_IPC_STAT ? 1 : 0;
}

}  // extern "C"
