#include "log_manager.h"

#include <cstring>

#include "log_writer.h"
#include "logrid_impl.h"

namespace logrid {

namespace {

// Under the writers' lock: the entry of that id or that path text, or null.
LogNode *NodeWithId(LogNode *head, int id)
{
    for (LogNode *n = head; n != nullptr; n = n->next) {
        if (n->id == id) {
            return n;
        }
    }
    return nullptr;
}

LogNode *NodeWithPath(LogNode *head, const char *path)
{
    for (LogNode *n = head; n != nullptr; n = n->next) {
        if (OSAK_StrCmp(n->path, path) == 0) {
            return n;
        }
    }
    return nullptr;
}

}  // namespace

// Load order: the id-function mutex, the registry (which raises g_bLogManagerInit), then the
// writers' mutex. Neither mutex is ever released: see ~LogManager.
Mutex *const g_stLogridMutex = new Mutex();
std::atomic<bool> g_bLogManagerInit{false};
LogManager LogManager::m_instance;
Mutex *const g_logridMutex = new Mutex();

LogManager::LogManager()
    : m_iRef(0),
      m_iLastId(0),
      m_pCurrent(nullptr),
      m_pHead(nullptr),
      m_pRetired(nullptr),
      m_pDoomed(nullptr)
{
    g_bLogManagerInit.store(true, std::memory_order_release);
}

// Unload. Other threads may still be writing (media threads at process exit), so the
// registry is torn down under both locks, which stay usable afterwards, and the log objects
// are closed but not freed: a thread that holds a pointer from Logrid_Open finds an inert
// object instead of freed memory. A closed log takes no more lines; a thread stuck writing one
// closes its file once the file answers.
LogManager::~LogManager()
{
    Locker idLock(g_stLogridMutex);
    Locker lock(g_logridMutex);
    g_bLogManagerInit.store(false, std::memory_order_release);
    // One bound for all the logs: a write in flight finishes before its log is let go, and
    // files that do not answer hold the exit 2 s at most in all.
    const int64_t until = MonotonicMs() + kWaitCapMs;
    for (LogNode *n = m_pHead; n != nullptr; n = n->next) {
        static_cast<LogridImpl *>(n->log)->Retire(until);
    }
    m_pCurrent = nullptr;
}

void LogManager::addRef()
{
    Locker lock(g_logridMutex);
    ++m_iRef;
}

void LogManager::release()
{
    Locker lock(g_logridMutex);
    --m_iRef;
}

Logrid *LogManager::GetLogPtr(const char *path, int &id)
{
    Locker lock(g_logridMutex);
    id = -1;
    if (path == nullptr) {
        return nullptr;
    }
    LogNode *n = NodeWithPath(m_pHead, path);
    if (n == nullptr) {
        return nullptr;
    }
    id = n->id;
    return n->log;
}

Logrid *LogManager::GetLogPtr(int id)
{
    Locker lock(g_logridMutex);
    LogNode *n = NodeWithId(m_pHead, id);
    return n != nullptr ? n->log : nullptr;
}

Logrid *LogManager::ShareLogPtr(int id)
{
    Locker lock(g_logridMutex);
    LogNode *n = NodeWithId(m_pHead, id);
    if (n == nullptr) {
        return nullptr;
    }
    n->shared = true;
    return n->log;
}

Logrid *LogManager::GetCurrentLogPtr()
{
    Locker lock(g_logridMutex);
    return m_pCurrent;
}

int LogManager::PutLogPtr(const char *path, Logrid *log)
{
    Locker lock(g_logridMutex);
    int id = -1;
    if (GetLogPtr(path, id) != nullptr) {
        delete log;  // the earlier registration wins
        return id;
    }
    if (path == nullptr) {
        delete log;
        return -1;
    }
    size_t len = strlen(path);
    auto *node = new LogNode{m_iLastId + 1, nullptr, log, new char[len + 1], new Mutex(), false, 0};
    memcpy(node->path, path, len + 1);
    LogNode **tail = &m_pHead;
    while (*tail != nullptr) {
        tail = &(*tail)->next;
    }
    *tail = node;
    m_iLastId = node->id;
    return node->id;
}

LogNode *LogManager::Unlink(LogNode *node)
{
    for (LogNode **p = &m_pHead; *p != nullptr; p = &(*p)->next) {
        if (*p == node) {
            *p = node->next;
            node->next = nullptr;
            return node;
        }
    }
    return nullptr;
}

// Destroys an unlinked entry. An object that a Logrid_Open caller may still hold is only
// closed and paused, and kept until the process ends; one that a thread is logging into
// through its id is closed, and freed by that thread's UnpinLogPtr.
void LogManager::DestroyNode(LogNode *node)
{
    if (node->shared || node->pins > 0) {
        static_cast<LogridImpl *>(node->log)->Retire();
        LogNode *&list = node->shared ? m_pRetired : m_pDoomed;
        node->next = list;
        list = node;
        return;
    }
    FreeNode(node);
}

void LogManager::FreeNode(LogNode *node)
{
    delete node->log;
    delete[] node->path;
    delete node->mutex;
    delete node;
}

LogNode *LogManager::PinLogPtr(int id)
{
    Locker lock(g_logridMutex);
    LogNode *n = NodeWithId(m_pHead, id);
    if (n != nullptr) {
        ++n->pins;
    }
    return n;
}

void LogManager::UnpinLogPtr(LogNode *node)
{
    Locker lock(g_logridMutex);
    if (--node->pins > 0 || node->shared) {
        return;
    }
    for (LogNode **p = &m_pDoomed; *p != nullptr; p = &(*p)->next) {
        if (*p == node) {
            *p = node->next;
            FreeNode(node);
            return;
        }
    }
}

void LogManager::DelLogPtr(int id)
{
    Locker lock(g_logridMutex);
    Logrid *log = GetLogPtr(id);
    if (log != nullptr) {
        DelLogPtr(static_cast<const Logrid *>(log));
    }
}

void LogManager::DelLogPtr(const Logrid *log)
{
    Locker lock(g_logridMutex);
    for (LogNode *n = m_pHead; n != nullptr; n = n->next) {
        if (n->log == log) {
            DestroyNode(Unlink(n));
            break;
        }
    }
    m_pCurrent = nullptr;
}

void LogManager::DelLogPtr(const char *path)
{
    Locker lock(g_logridMutex);
    if (path == nullptr) {
        return;
    }
    LogNode *n = NodeWithPath(m_pHead, path);
    if (n == nullptr) {
        return;
    }
    if (n->log == m_pCurrent) {
        m_pCurrent = nullptr;
    }
    DestroyNode(Unlink(n));
}

bool LogManager::IsLogExist(const char *path)
{
    int id = -1;
    return GetLogPtr(path, id) != nullptr;
}

void LogManager::SetCurrentLog(int id)
{
    Locker lock(g_logridMutex);
    m_pCurrent = GetLogPtr(id);
}

void LogManager::SetCurrentLog(Logrid *log)
{
    Locker lock(g_logridMutex);
    m_pCurrent = log;
}

}  // namespace logrid
