// LogridImpl: construction, settings, pause and resume.
#include "logrid_impl.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "log_manager.h"
#include "nuv_os_adapter.h"

namespace logrid {

LogridImpl::LogridImpl()
    : m_bPaused(false),
      m_bFirstWrite(true),
      m_szFileName(),
      m_szDirectory(),
      m_pFile(nullptr),
      m_iPrintLevel(E_LOG_DEBUG),
      m_iMaxSize(kDefaultMaxSize),
      m_iFileCount(1),
      m_szTag(),
      m_iStrategy(LOGRID_PRINT_FILE),
      m_pLogBuf(nullptr),
      m_lFileSize(0),
      m_iLinesSinceResync(0)
{
    m_pLogBuf = static_cast<char *>(OSAK_MemMallocS(kLineBufSize, 0, __LINE__, __FILE__));
}

LogridImpl::LogridImpl(const char *path) : LogridImpl()
{
    ParseModuleName(path, m_szDirectory, m_szFileName);
}

LogridImpl::~LogridImpl()
{
    Locker lock(g_logridMutex);
    CloseLogFile(m_pFile);
    m_pFile = nullptr;
    OSAK_MemFreeD(m_pLogBuf, __LINE__, __FILE__);
    m_pLogBuf = nullptr;
}

void LogridImpl::Retire()
{
    Locker lock(g_logridMutex);
    CloseLogFile(m_pFile);
    m_pFile = nullptr;
    m_bFirstWrite = true;
    m_bPaused.store(true, std::memory_order_relaxed);
}

void LogridImpl::Pause()
{
    m_bPaused.store(true, std::memory_order_relaxed);
}

void LogridImpl::Resume()
{
    Locker lock(g_logridMutex);
    if (!LogManagerAlive()) {
        return;
    }
    char path[kPathMax];
    if (FullPath(path, sizeof(path)) && OSAK_Access(path, F_OK) != 0 && errno == ENOENT) {
        // The file is gone (or was never made): start a new one. No header line here; the
        // header step runs only for a closed stream.
        CloseLogFile(m_pFile);
        m_pFile = OpenLogFile(path, "ab+");
        if (m_pFile == nullptr) {
            nuv_strcpy_s(m_szFileName, sizeof(m_szFileName), "MyLog.log");
            if (FullPath(path, sizeof(path))) {
                m_pFile = OpenLogFile(path, "ab+");
            }
        }
        ResyncFileSize();
    }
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
    m_iMaxSize.store(bytes, std::memory_order_relaxed);
}

void LogridImpl::SetFileCount(int count)
{
    if (count > 0) {
        m_iFileCount.store(count, std::memory_order_relaxed);
    }
}

void LogridImpl::FlushLogToFile()
{
    Locker lock(g_logridMutex);
    if (LogManagerAlive() && m_pFile != nullptr) {
        OSAK_Fflush(m_pFile);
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
    // The record step reads the tag under the lock.
    Locker lock(g_logridMutex);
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

bool LogridImpl::FullPath(char *out, int outSize) const
{
    return nuv_snprintf_s(out, outSize, outSize - 1, "%s%s", m_szDirectory, m_szFileName) > 0;
}

// Only a regular file is taken, and the open never waits: a pipe without a reader would
// otherwise hold the open (or, opened for reading too, every write once its 64 KiB are full)
// under the one lock every log of the process writes under. A pipe, a device or a folder is
// refused at once (errno EINVAL when the open itself went through), and the log writes
// nothing until a regular file takes the name's place. Mode "a" writes, "ab+" reads too; both
// append and create the file when it is missing.
FILE *LogridImpl::OpenLogFile(const char *path, const char *mode)
{
    const int access = strchr(mode, '+') != nullptr ? O_RDWR : O_WRONLY;
    int fd = OSAK_Open(path, access | O_CREAT | O_APPEND | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) {
        return nullptr;
    }
    OSAK_S_Stat st;
    if (OSAK_FStat(fd, &st) != 0 || !S_ISREG(st.uiMode)) {
        OSAK_Close(fd);
        errno = EINVAL;
        return nullptr;
    }
    FILE *stream = fdopen(fd, mode);
    if (stream == nullptr) {
        int err = errno;
        OSAK_Close(fd);
        errno = err;
    }
    return stream;
}

void LogridImpl::CloseLogFile(FILE *stream)
{
    if (stream != nullptr) {
        OSAK_Fclose(stream);
    }
}

void LogridImpl::WriteLogToFile(FILE *stream, const char *text, int length)
{
    if (stream == nullptr || length < 1) {
        return;
    }
    OSAK_Fwrite(text, 1, static_cast<uint32_t>(length), stream);
    OSAK_Fflush(stream);
    m_lFileSize += length;
}

void LogridImpl::ResyncFileSize()
{
    m_lFileSize = m_pFile != nullptr ? GetLogFileSize(m_pFile) : 0;
    m_iLinesSinceResync = 0;
}

}  // namespace logrid
