// Logrid_Open and Logrid_Close: the object front end of the registry.
#include "log_manager.h"
#include "logrid_impl.h"

using logrid::g_logridMutex;
using logrid::LogManager;

Logrid::~Logrid() = default;

Logrid *Logrid_Open(const char *path)
{
    if (path == nullptr) {
        return nullptr;
    }
    // Built outside the lock: the constructor creates the directory. When two threads open
    // the same new path at once, the later registration destroys its own object.
    auto *candidate = new logrid::LogridImpl(path);
    LogManager &mgr = LogManager::instance();
    Logrid *log = nullptr;
    {
        // Registration and the shared mark in one step, so that Logrid_CloseLog on the same
        // entry cannot free the object before this caller holds it.
        logrid::Locker lock(g_logridMutex);
        log = mgr.ShareLogPtr(mgr.PutLogPtr(path, candidate));
    }
    if (log != nullptr) {
        log->Resume();
    }
    return log;
}

void Logrid_Close(Logrid *&log)
{
    logrid::Locker lock(g_logridMutex);
    if (log != nullptr && logrid::LogManagerAlive()) {
        log->Pause();
    }
}

void Logrid_Close(const char *path)
{
    if (path == nullptr || path[0] == '\0') {
        return;
    }
    logrid::Locker lock(g_logridMutex);
    if (!logrid::LogManagerAlive()) {
        return;
    }
    int id = -1;
    Logrid *log = LogManager::instance().GetLogPtr(path, id);
    if (log != nullptr) {
        log->Pause();
    }
}
