#ifndef LOGRID_TRACE_H_
#define LOGRID_TRACE_H_

#ifndef __cplusplus
#error "logrid_trace.h is a C++ header"
#endif

/* The host log-line formatter, the function tracer and the small utilities of libnuv_logrid. */

#include <wchar.h>

#include "logrid.h"
#include "logrid_export.h"

/* The host's line sink. The library always calls it with the format "%s" and one finished
 * line, without a line end. */
typedef void (*LogOutputFunc)(unsigned int level, const char *tag, const char *format, ...);

/* The static record of one log statement. */
struct _LogBasicInfo {
    const char *format;   /* message format */
    const char *tag;      /* tag handed to the host function */
    const char *function; /* function name */
    int line;             /* source line */
    unsigned int
        level; /* handed to the host function unchanged: 3 error, 4 warning, 6 info, 7 debug */
};

/* Formats "[time][T:tid][function:line]message" and hands it to `func` with the record's
 * level and tag. A line that cannot be built whole (empty message, longer than 4,095 bytes)
 * is not handed over. */
NUV_LOGRID_API void WriteLog(LogOutputFunc func, const _LogBasicInfo *info, ...);

/* Scoped tracer: the constructor traces the entry, the destructor the exit. In mode 1 with
 * a host function the lines go to that function (Enter at level 7, Leave at level 6);
 * otherwise to the logger that *logger holds at that moment, if any. The texts are kept by
 * pointer and must outlive the object. */
class NUV_LOGRID_API FunctionTrace {
public:
    FunctionTrace(Logrid **logger, const char *module, const char *function, const char *file,
                  int line, LogOutputFunc hostFunc, int mode, char *userTag);
    virtual ~FunctionTrace();

    FunctionTrace(const FunctionTrace &) = delete;
    FunctionTrace &operator=(const FunctionTrace &) = delete;

private:
    Logrid **m_ppLogger;
    int m_iLine;
    [[maybe_unused]] int m_iLevel; /* set to 2, never read: held for the object's layout */
    const char *m_pszFunction;
    const char *m_pszFile;
    const char *m_pszUserTag;
    const char *m_pszModule;
    LogOutputFunc m_pfnHostLog;
    int m_iMode;
};

/* Local time "YYYY-MM-DD hh:mm:ss.mmm"; nothing is written when local time is unavailable or
 * the text does not fit. */
NUV_LOGRID_API void GetCurTime(char *buffer, int size);
/* Kernel thread id of the caller. */
NUV_LOGRID_API unsigned long GetThreadID();
NUV_LOGRID_API unsigned long GetProcessID();
/* Directory of the running executable without a trailing "/"; 0 on success, -1 with an empty
 * text when it cannot be read whole. */
NUV_LOGRID_API int GetCurrentDir(char *buffer, int size);

/* Multibyte <-> wide conversions under the current character-type locale, retried under the
 * environment's locale (for the calling thread only) when they fail.
 * With a null destination `length` receives the units the whole source needs, without the
 * terminator; otherwise at most `length` units are written and `length` receives the number
 * written, or all ones when the text cannot be converted. */
NUV_LOGRID_API void MultCharToWideChar(wchar_t *destination, const char *source,
                                       unsigned long &length);
NUV_LOGRID_API void WideCharToMultiChar(char *destination, const wchar_t *source,
                                        unsigned long &length);
/* Kept for callers of the older interface: converts nothing and changes nothing. */
NUV_LOGRID_API void Utf8ToWideChar(wchar_t *destination, const char *source, unsigned long &length);

#endif
