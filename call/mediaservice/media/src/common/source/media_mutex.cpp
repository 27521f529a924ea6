// The media library's recursive lock over the OS adapter.

#include "media_mutex.h"

#include "osak_mem.h"

MediaMutex::MediaMutex() : m_pstMutex(nullptr)
{
    m_pstMutex =
        static_cast<OSAK_S_Mutex *>(OSAK_MemMallocD(sizeof(OSAK_S_Mutex), __LINE__, __FILE__));
    if (m_pstMutex != nullptr) {
        (void)OSAK_MutexInitRecursive(m_pstMutex);
    }
}

MediaMutex::MediaMutex(const MediaMutex &) : MediaMutex() {}

MediaMutex::~MediaMutex()
{
    // Taking the lock once makes the destructor wait for a thread still inside.
    Lock();
    Unlock();
    if (m_pstMutex != nullptr) {
        (void)OSAK_MutexDestroy(m_pstMutex);
        OSAK_MemFreeD(m_pstMutex, __LINE__, __FILE__);
        m_pstMutex = nullptr;
    }
}

void MediaMutex::Lock()
{
    if (m_pstMutex != nullptr) {
        (void)OSAK_MutexLock(m_pstMutex);
    }
}

void MediaMutex::Unlock() const
{
    if (m_pstMutex != nullptr) {
        (void)OSAK_MutexUnLock(m_pstMutex);
    }
}

bool MediaMutex::TryLock()
{
    return m_pstMutex == nullptr || OSAK_MutexTryLock(m_pstMutex) == 0;
}
