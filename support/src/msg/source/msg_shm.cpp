// The one shared-memory segment of the bus: a heap block handed out by reference, in the shape
// of System V's shmget/shmat/shmdt/shmctl. Every call runs under the record's lock.
//
// As with System V, a segment removed while still attached (a host that stops the monitor
// before destroying its modules, or never destroys them) keeps its block until the last
// detach: those modules read their entries, MID words and the area's locks until they are
// destroyed, and must never read freed memory. The record is free for a new segment at once.
#include "msg_priv.h"

MSG_S_ShareMem g_stShareMem = {0, -1, 0, 0, nullptr, OSAK_MUTEX_INITIALIZER};

namespace {

using BlockRelease = void (*)(void *pBlock);

// A removed segment's block that modules still have attached.
struct Removed {
    Removed *pstNext;
    void *pBlock;
    uint32_t ulAttach;
    BlockRelease pfnRelease;
};

// Both under the record's lock.
Removed *s_pstRemoved = nullptr;
BlockRelease s_pfnRelease = nullptr;  // of the current segment's block

void FreeBlock(void *pBlock, BlockRelease pfnRelease)
{
    if (pfnRelease != nullptr) {
        pfnRelease(pBlock);
    }
    MSG_FREE(pBlock);
}

// Lock held. 0 when the block is a removed segment's and was attached; it goes with its last
// detach.
int DetachRemoved(const void *pBlock)
{
    for (Removed **pp = &s_pstRemoved; *pp != nullptr; pp = &(*pp)->pstNext) {
        Removed *r = *pp;
        if (r->pBlock != pBlock) {
            continue;
        }
        if (--r->ulAttach == 0) {
            *pp = r->pstNext;
            FreeBlock(r->pBlock, r->pfnRelease);
            MSG_FREE(r);
        }
        return 0;
    }
    return 1;
}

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
    s_pfnRelease = nullptr;
}

}  // namespace

namespace msg {

void ShmOnRelease(const void *pBlock, void (*pfnRelease)(void *pBlock))
{
    ShmGuard guard;
    if (pBlock != nullptr && pBlock == g_stShareMem.pBlock) {
        s_pfnRelease = pfnRelease;
    }
}

bool ShmRemoved(const void *pBlock)
{
    ShmGuard guard;
    return pBlock != g_stShareMem.pBlock || g_stShareMem.ulState != 1;
}

}  // namespace msg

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
    if (pBlock == nullptr) {
        return 1;
    }
    if (pBlock != g_stShareMem.pBlock) {
        return DetachRemoved(pBlock);
    }
    if (g_stShareMem.ulAttach == 0) {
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
        if (g_stShareMem.ulAttach == 0) {
            FreeBlock(g_stShareMem.pBlock, s_pfnRelease);
        } else if (auto *r = static_cast<Removed *>(MSG_ALLOC(sizeof(Removed)))) {
            *r = Removed{s_pstRemoved, g_stShareMem.pBlock, g_stShareMem.ulAttach, s_pfnRelease};
            s_pstRemoved = r;
        }
        // Without memory for the record the block is left to its modules, never freed under
        // them.
        ResetRecord();
        return 0;
    }
    return iCmd == OSAK_IPC_SET || iCmd == OSAK_IPC_STAT ? 1 : 0;
}

}  // extern "C"
