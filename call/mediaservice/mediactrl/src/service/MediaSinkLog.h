#ifndef MEDIA_SINK_LOG_H_
#define MEDIA_SINK_LOG_H_

/* The log statement and the function trace of libZEV_Media's own code. A sink is a global
 * object with three fields read afresh by every statement, without a lock:
 *     std::atomic<Logrid *> g_Logrid;             the file logger, or null
 *     std::atomic<LogOutputFunc> g_pfnLogOutput;  the host's log function, or null
 *     std::atomic<uint32_t> g_logMode;            1: through the host function
 * The service global (module "MediaService") and the RTC media layer's global ("RTCMedia")
 * are such sinks. The logger is loaded with acquire, so a thread that finds one sees it built.
 * A statement goes to exactly one place:
 *   1. log mode 1 and a host function: WriteLog with the module as tag and the host's
 *      syslog-style level (3 error, 4 warning, 6 info, 7 debug);
 *   2. otherwise an open file logger: its TraceOut with the module and the level 0 error,
 *      1 warning, 2 info, 3 debug;
 *   3. otherwise nothing, and nothing is formatted. */

#include <stdint.h>

#include <atomic>

#include "logrid.h"
#include "logrid_trace.h"

/* The host function's level for a file-logger level. */
constexpr unsigned int MediaHostLevel(tagE_LOG_LEVEL level)
{
    return level == E_LOG_ERROR ? 3u : level == E_LOG_WARNING ? 4u : level == E_LOG_INFO ? 6u : 7u;
}

#define MEDIA_SINK_LOG(pSink, module, level, format, ...) \
    MEDIA_SINK_LOG_AT(pSink, module, __FILE__, level, format, ##__VA_ARGS__)

/* The same, naming `file` as the source file of the line in the log file. */
#define MEDIA_SINK_LOG_AT(pSink, module, file, level, format, ...)                                 \
    do {                                                                                           \
        auto *pLogSink_ = (pSink);                                                                 \
        LogOutputFunc pfnLogHost_ = pLogSink_->g_pfnLogOutput.load(std::memory_order_relaxed);     \
        if (pLogSink_->g_logMode.load(std::memory_order_relaxed) == 1 && pfnLogHost_ != nullptr) { \
            static const _LogBasicInfo stLogInfo_ = {format, module, __func__, __LINE__,           \
                                                     MediaHostLevel(level)};                       \
            WriteLog(pfnLogHost_, &stLogInfo_, ##__VA_ARGS__);                                     \
        } else if (Logrid *pLogFile_ = pLogSink_->g_Logrid.load(std::memory_order_acquire)) {      \
            pLogFile_->TraceOut(module, __func__, file, __LINE__, level, format, ##__VA_ARGS__);   \
        }                                                                                          \
    } while (0)

/* Traces the entry and the exit of an operation on a sink (FunctionTrace of the logging
 * library). FunctionTrace reads the file logger through a plain pointer when the operation
 * ends; this object hands it a copy of the sink's logger that it refreshes from the atomic
 * field just before the exit line, so a logger opened or closed meanwhile is honoured. */
template <class Sink>
class CMediaSinkTrace {
public:
    CMediaSinkTrace(Sink *pSink, const char *pszModule, const char *pszFunction,
                    const char *pszFile, int iLine)
        : m_pSink(pSink),
          m_pLogger(pSink->g_Logrid.load(std::memory_order_acquire)),
          m_Trace(&m_pLogger, pszModule, pszFunction, pszFile, iLine,
                  pSink->g_pfnLogOutput.load(std::memory_order_relaxed),
                  static_cast<int>(pSink->g_logMode.load(std::memory_order_relaxed)),
                  const_cast<char *>(pszModule))
    {
    }
    /* The body runs before the members go: m_Trace writes its exit line afterwards. */
    ~CMediaSinkTrace() { m_pLogger = m_pSink->g_Logrid.load(std::memory_order_acquire); }

    CMediaSinkTrace(const CMediaSinkTrace &) = delete;
    CMediaSinkTrace &operator=(const CMediaSinkTrace &) = delete;

private:
    Sink *m_pSink;
    Logrid *m_pLogger;
    FunctionTrace m_Trace;
};

#endif
