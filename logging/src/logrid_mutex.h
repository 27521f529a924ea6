#ifndef LOGRID_MUTEX_H_
#define LOGRID_MUTEX_H_

#include "nuv_os_adapter.h"

namespace logrid {

// A recursive mutex on the heap. Lock and Unlock do nothing once it has been released.
class Mutex {
public:
    Mutex();
    ~Mutex();
    Mutex(const Mutex &) = delete;
    Mutex &operator=(const Mutex &) = delete;

    void Lock();
    void Unlock();

private:
    OSAK_S_Mutex *m_pMutex;
};

// Scoped lock with an explicit early Unlock.
class Locker {
public:
    explicit Locker(Mutex *mutex) : m_pMutex(mutex), m_bHeld(false) { Lock(); }
    ~Locker() { Unlock(); }
    Locker(const Locker &) = delete;
    Locker &operator=(const Locker &) = delete;

    void Lock()
    {
        if (!m_bHeld && m_pMutex != nullptr) {
            m_pMutex->Lock();
            m_bHeld = true;
        }
    }
    void Unlock()
    {
        if (m_bHeld) {
            m_pMutex->Unlock();
            m_bHeld = false;
        }
    }

private:
    Mutex *m_pMutex;
    bool m_bHeld;
};

}  // namespace logrid

#endif
