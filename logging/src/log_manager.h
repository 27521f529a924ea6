#ifndef LOG_MANAGER_H_
#define LOG_MANAGER_H_

#include <atomic>

#include "logrid.h"
#include "logrid_mutex.h"

namespace logrid {

// Guards the registry. No write, flush, reopen or rotation of a log takes it: each log has its
// own writer (log_writer.h). Recursive, and never released, so that a thread still using the
// registry while the process exits finds a working lock.
extern Mutex *const g_logridMutex;
// Guards the id-based functions; taken before g_logridMutex.
extern Mutex *const g_stLogridMutex;
// True from load until the registry is torn down at unload. The operations of a log test it
// first; a log torn down takes no more lines (its writer is closed).
extern std::atomic<bool> g_bLogManagerInit;

inline bool LogManagerAlive()
{
    return g_bLogManagerInit.load(std::memory_order_acquire);
}

// One registry entry.
struct LogNode {
    int id;
    LogNode *next;
    Logrid *log;   // owned by the entry
    char *path;    // owned copy of the path text
    Mutex *mutex;  // created and released with the entry; nothing locks it
    bool shared;   // handed out by Logrid_Open: the caller may hold it until the process ends
    int pins;      // threads logging into it through its id (PinLogPtr)
};

// The process-wide registry: one object per path text, ids 1, 2, 3... never reused.
class LogManager {
public:
    static LogManager &instance() { return m_instance; }

    void addRef();
    void release();

    Logrid *GetLogPtr(const char *path, int &id);
    Logrid *GetLogPtr(int id);
    Logrid *GetCurrentLogPtr();
    int PutLogPtr(const char *path, Logrid *log);
    void DelLogPtr(int id);
    void DelLogPtr(const Logrid *log);
    void DelLogPtr(const char *path);
    bool IsLogExist(const char *path);
    void SetCurrentLog(int id);
    void SetCurrentLog(Logrid *log);

    // Marks the object under this id as handed out to a Logrid_Open caller and returns it.
    Logrid *ShareLogPtr(int id);
    // The entry of this id, kept alive until UnpinLogPtr even when it is unregistered
    // meanwhile, so that a line can be written into it without the registry's locks (a file
    // that stops answering then holds nobody else); null when there is none.
    LogNode *PinLogPtr(int id);
    void UnpinLogPtr(LogNode *node);

    ~LogManager();

private:
    LogManager();
    LogNode *Unlink(LogNode *node);
    void DestroyNode(LogNode *node);
    static void FreeNode(LogNode *node);

    int m_iRef;
    int m_iLastId;
    Logrid *m_pCurrent;
    LogNode *m_pHead;
    // Objects unregistered while a Logrid_Open caller may still hold them: closed and paused,
    // kept until the process ends so that the caller's pointer stays valid.
    LogNode *m_pRetired;
    // Objects unregistered while pinned: closed, freed by the last UnpinLogPtr.
    LogNode *m_pDoomed;

    static LogManager m_instance;
};

}  // namespace logrid

#endif
