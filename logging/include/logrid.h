#ifndef LOGRID_H_
#define LOGRID_H_

#ifndef __cplusplus
#error "logrid.h is a C++ header"
#endif

/* The log-file interface of libnuv_logrid.
 *
 * A log is opened by the text of its path with Logrid_Open. One object exists per path
 * text for the whole process: every library that opens the same text gets the same object
 * and writes into the same file. Logrid_Close only pauses a log; the pointer stays valid
 * for the life of the process. */

#include <stdarg.h>
#include <wchar.h>

#include "logrid_export.h"

/* Record levels. A record is written when its level is at most the log's print level. The
 * underlying type is fixed so that any int a caller passes is a valid value. */
enum tagE_LOG_LEVEL : int {
    E_LOG_ERROR = 0,   /* "Err" */
    E_LOG_WARNING = 1, /* "War" */
    E_LOG_INFO = 2,    /* "Inf" */
    E_LOG_DEBUG = 3    /* "Dbg" */
};

/* Output selection bits of SetPrintStrategy. */
enum {
    LOGRID_PRINT_FILE = 1,   /* records go to the log file */
    LOGRID_PRINT_ANDROID = 2 /* records go to the Android log */
};

/* One log file. The order of the operations is the order of the table of virtual
 * operations and must not change. None of them reports a failure. */
class NUV_LOGRID_API Logrid {
public:
    /* One record line: "[time][P:pid/T:tid][Lvl][module][file:line function]message\r\n". */
    virtual void TraceOut(const char *module, const char *function, const char *file, int line,
                          tagE_LOG_LEVEL level, const char *format, ...)
        __attribute__((format(printf, 7, 8))) = 0;
    /* The same with a wide format; written to the file only, after "Content:". */
    virtual void TraceOut(const char *module, const char *function, const char *file, int line,
                          tagE_LOG_LEVEL level, const wchar_t *format, ...) = 0;
    virtual void TraceOutV(const char *module, const char *function, const char *file, int line,
                           tagE_LOG_LEVEL level, const char *format, va_list args)
        __attribute__((format(printf, 7, 0))) = 0;
    virtual void TraceOutV(const char *module, const char *function, const char *file, int line,
                           tagE_LOG_LEVEL level, const wchar_t *format, va_list args) = 0;
    /* One "Enter" or "Leave" line; written only at print level 3. */
    virtual void FTraceOut(const char *module, const char *function, const char *file, int line,
                           bool enter) = 0;
    virtual ~Logrid();
    /* Records are dropped until Resume. */
    virtual void Pause() = 0;
    /* Reopens a file that no longer exists and lets records through again. */
    virtual void Resume() = 0;
    /* Rotation threshold in kilobytes; values of 0 or below are ignored. */
    virtual void SetMaxSizeKB(int kilobytes) = 0;
    /* Number of numbered backups kept (stem_1 newest .. stem_N oldest); 0 or below is ignored. */
    virtual void SetFileCount(int count) = 0;
    virtual void FlushLogToFile() = 0;
    virtual void SetPrintLevel(tagE_LOG_LEVEL level) = 0;
    /* Tag of the Android log output, at most 255 characters. */
    virtual void SetPrintTag(const char *tag) = 0;
    /* LOGRID_PRINT_FILE and/or LOGRID_PRINT_ANDROID. */
    virtual void SetPrintStrategy(int bits) = 0;
};

/* The registered log for this path text, resumed; null for a null path. */
NUV_LOGRID_API Logrid *Logrid_Open(const char *path);
/* Pauses the log. The reference is left as it is and the object stays registered. */
NUV_LOGRID_API void Logrid_Close(Logrid *&log);
/* Pauses the log registered under this path text. */
NUV_LOGRID_API void Logrid_Close(const char *path);

#endif
