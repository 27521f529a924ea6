#include "logrid_mutex.h"

namespace logrid {

Mutex::Mutex() : m_pMutex(nullptr)
{
    auto *m =
        static_cast<OSAK_S_Mutex *>(OSAK_MemMallocS(sizeof(OSAK_S_Mutex), 0, __LINE__, __FILE__));
    if (m == nullptr) {
        return;
    }
    if (OSAK_MutexInitRecursive(m) != 0) {
        OSAK_MemFreeD(m, __LINE__, __FILE__);
        return;
    }
    m_pMutex = m;
}

Mutex::~Mutex()
{
    if (m_pMutex == nullptr) {
        return;
    }
    OSAK_MutexDestroy(m_pMutex);
    OSAK_MemFreeD(m_pMutex, __LINE__, __FILE__);
    m_pMutex = nullptr;
}

void Mutex::Lock()
{
    if (m_pMutex != nullptr) {
        OSAK_MutexLock(m_pMutex);
    }
}

void Mutex::Unlock()
{
    if (m_pMutex != nullptr) {
        OSAK_MutexUnLock(m_pMutex);
    }
}

}  // namespace logrid
