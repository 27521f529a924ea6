// The id-based front end: plain functions that name a log by its registry id. Each runs
// under g_stLogridMutex; the registry operations inside take g_logridMutex. A line is written
// outside both, into the log pinned under them, so that a file that stops answering holds only
// the thread writing it, never the other logs' lines or a close.
#include "logrid_id.h"

#include "log_manager.h"
#include "logrid_impl.h"

using logrid::g_stLogridMutex;
using logrid::Locker;
using logrid::LogManager;

int Logrid_StartLog(const LogStartParam *param)
{
    if (param == nullptr || param->name == nullptr) {
        return 0;
    }
    Locker lock(g_stLogridMutex);
    LogManager &mgr = LogManager::instance();
    int id = mgr.PutLogPtr(param->name, new logrid::LogridImpl(param->name));
    Logrid *log = mgr.GetLogPtr(id);
    if (log == nullptr) {
        return id;
    }
    // No Resume here: the file is opened, with its header line, by the first record, and a
    // log paused before stays paused.
    if (param->maxSizeKB > 0) {
        log->SetMaxSizeKB(param->maxSizeKB);
    }
    if (param->fileCount > 0) {
        log->SetFileCount(param->fileCount);
    }
    log->SetPrintLevel(static_cast<tagE_LOG_LEVEL>(param->level));
    return id;
}

void Logrid_CloseLog(int id)
{
    Locker lock(g_stLogridMutex);
    LogManager::instance().DelLogPtr(id);
}

void Logrid_SetPrintLevel(int id, int level)
{
    Locker lock(g_stLogridMutex);
    Logrid *log = LogManager::instance().GetLogPtr(id);
    if (log != nullptr) {
        log->SetPrintLevel(static_cast<tagE_LOG_LEVEL>(level));
    }
}

void Logrid_SetMaxSizeKB(int id, int kilobytes)
{
    Locker lock(g_stLogridMutex);
    Logrid *log = LogManager::instance().GetLogPtr(id);
    if (log != nullptr) {
        log->SetMaxSizeKB(kilobytes);
    }
}

void Logrid_FlushLog(int id)
{
    Locker lock(g_stLogridMutex);
    Logrid *log = LogManager::instance().GetLogPtr(id);
    if (log != nullptr) {
        log->FlushLogToFile();
    }
}

void Logrid_Outputf(int id, const char *module, int level, const char *function, const char *file,
                    int line, const char *format, va_list args)
{
    LogManager &mgr = LogManager::instance();
    logrid::LogNode *node = nullptr;
    {
        Locker lock(g_stLogridMutex);
        node = mgr.PinLogPtr(id);
    }
    if (node != nullptr) {
        node->log->TraceOutV(module, function, file, line, static_cast<tagE_LOG_LEVEL>(level),
                             format, args);
        mgr.UnpinLogPtr(node);
    }
}
