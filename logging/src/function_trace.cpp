// FunctionTrace: Enter on construction, Leave on destruction, to the host function (mode 1)
// or to the caller's logger.
#include "log_clock.h"
#include "log_manager.h"
#include "logrid_trace.h"
#include "nuv_os_adapter.h"

namespace {
constexpr int kTraceTimeSize = 260;
constexpr int kTraceLineSize = 4096;
constexpr unsigned int kEnterLevel = 7;  // syslog debug
constexpr unsigned int kLeaveLevel = 6;  // syslog info
const char kEmpty[] = "";

void TraceToHost(LogOutputFunc hostLog, unsigned int level, const char *tag, const char *function,
                 int line, const char *word)
{
    char timeText[kTraceTimeSize];
    logrid::FormatLocalTime(timeText, kTraceTimeSize);
    char text[kTraceLineSize];
    int n = nuv_snprintf_s(text, kTraceLineSize, kTraceLineSize - 1, "[%s][T:%lu][%s:%d]%s %s",
                           timeText, logrid::CachedThreadId(), function, line, word, function);
    if (n < 1) {
        return;
    }
    hostLog(level, tag, "%s", text);
}

void TraceToLogger(Logrid **logger, const char *module, const char *function, const char *file,
                   int line, bool enter)
{
    // The caller's pointer is read again at each use: a logger opened after the entry still
    // gets the exit line.
    if (logger == nullptr || *logger == nullptr || !logrid::LogManagerAlive()) {
        return;
    }
    (*logger)->FTraceOut(module, function, file, line, enter);
}

}  // namespace

FunctionTrace::FunctionTrace(Logrid **logger, const char *module, const char *function,
                             const char *file, int line, LogOutputFunc hostFunc, int mode,
                             char *userTag)
    : m_ppLogger(logger),
      m_iLine(0),
      m_iLevel(2),
      m_pszFunction(kEmpty),
      m_pszFile(kEmpty),
      m_pszUserTag(kEmpty),
      m_pszModule(kEmpty),
      m_pfnHostLog(hostFunc),
      m_iMode(mode)
{
    if (function == nullptr || file == nullptr || module == nullptr) {
        return;
    }
    m_pszFunction = function;
    m_pszFile = file;
    m_pszModule = module;
    m_iLine = line;
    if (m_iMode == 1 && m_pfnHostLog != nullptr) {
        if (userTag != nullptr) {
            m_pszUserTag = userTag;
        }
        TraceToHost(m_pfnHostLog, kEnterLevel, m_pszUserTag, m_pszFunction, m_iLine, "Enter");
        return;
    }
    TraceToLogger(m_ppLogger, m_pszModule, m_pszFunction, m_pszFile, m_iLine, true);
}

FunctionTrace::~FunctionTrace()
{
    if (m_iMode == 1 && m_pfnHostLog != nullptr) {
        TraceToHost(m_pfnHostLog, kLeaveLevel, m_pszUserTag, m_pszFunction, m_iLine, "Leave");
        return;
    }
    TraceToLogger(m_ppLogger, m_pszModule, m_pszFunction, m_pszFile, m_iLine, false);
}
