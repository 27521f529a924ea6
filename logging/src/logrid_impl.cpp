// LogridImpl: construction, settings, pause and resume.
#include "logrid_impl.h"

#include <limits.h>

#include <cstring>

#include "log_manager.h"
#include "log_writer.h"
#include "nuv_os_adapter.h"

namespace logrid {

LogridImpl::LogridImpl() : LogridImpl(nullptr) {}

LogridImpl::LogridImpl(const char *path)
    : m_bPaused(false),
      m_iPrintLevel(E_LOG_DEBUG),
      m_iStrategy(LOGRID_PRINT_FILE),
      m_bufLock(),
      m_szTag(),
      m_pLogBuf(nullptr),
      m_pWriter(nullptr)
{
    m_pLogBuf = static_cast<char *>(OSAK_MemMallocS(kLineBufSize, 0, __LINE__, __FILE__));
    char dir[kPathMax] = "";
    char name[kPathMax] = "";
    ParseModuleName(path, dir, name);  // nothing for a null path
    m_pWriter = new LogWriter(dir, name);
}

// Only the registry destroys a log, and only one that no Logrid_Open caller holds and no
// thread is logging into (LogManager's pins).
LogridImpl::~LogridImpl()
{
    m_pWriter->Close();
    delete m_pWriter;
    m_pWriter = nullptr;
    OSAK_MemFreeD(m_pLogBuf, __LINE__, __FILE__);
    m_pLogBuf = nullptr;
}

void LogridImpl::Retire(int64_t untilMs)
{
    m_bPaused.store(true, std::memory_order_relaxed);
    m_pWriter->Close(untilMs);
}

void LogridImpl::Pause()
{
    m_bPaused.store(true, std::memory_order_relaxed);
}

void LogridImpl::Resume()
{
    if (!LogManagerAlive()) {
        return;
    }
    m_pWriter->Reopen();
    m_bPaused.store(false, std::memory_order_relaxed);
}

void LogridImpl::SetMaxSizeKB(int kilobytes)
{
    // 0 or below would rotate the file on every line; above INT_MAX / 1024 the byte count
    // would overflow. Keep the size in force, or clamp to the largest byte count.
    if (kilobytes <= 0) {
        return;
    }
    int bytes = kilobytes > INT_MAX / 1024 ? INT_MAX : kilobytes * 1024;
    m_pWriter->SetMaxSize(bytes);
}

void LogridImpl::SetFileCount(int count)
{
    if (count > 0) {
        m_pWriter->SetFileCount(count);
    }
}

// Every line is handed to the system as it is written; this waits, bounded, for the lines
// still queued.
void LogridImpl::FlushLogToFile()
{
    if (LogManagerAlive()) {
        m_pWriter->Flush();
    }
}

void LogridImpl::SetPrintLevel(tagE_LOG_LEVEL level)
{
    m_iPrintLevel.store(level, std::memory_order_relaxed);
}

void LogridImpl::SetPrintTag(const char *tag)
{
    if (tag == nullptr) {
        return;
    }
    Locker lock(&m_bufLock);
    size_t len = strnlen(tag, kTagSize - 1);
    memcpy(m_szTag, tag, len);
    m_szTag[len] = '\0';
}

void LogridImpl::SetPrintStrategy(int bits)
{
    m_iStrategy.store(bits, std::memory_order_relaxed);
}

bool LogridImpl::CheckLevel(int level) const
{
    return level <= m_iPrintLevel.load(std::memory_order_relaxed);
}

}  // namespace logrid
