#ifndef LOGRID_IMPL_H_
#define LOGRID_IMPL_H_

#include <atomic>
#include <cstdint>
#include <cstdio>

#include "log_file.h"
#include "logrid.h"
#include "logrid_mutex.h"

namespace logrid {

constexpr int kLineBufSize = 16384;  // longest line 16,383 bytes including CR LF
constexpr int kInfoBufSize = 260;    // trace prefix
constexpr int kTagSize = 256;
constexpr int kEarlyLineSize = 1024;  // stack buffer of a line formatted by the caller

class LogWriter;
struct LineTicket;

// The file logger behind the Logrid interface: one object per registered path text.
//
// A record is built on the thread that logs (the usual short line on its stack, a longer one
// in the log's line buffer under the log's own buffer lock) and handed to the log's writer
// (LogWriter), which runs the open-or-rotate step and writes it, on the caller's thread or, under
// contention, with the lines of other callers. No step takes the registry's lock, and no call
// into the system is made under the buffer lock. The setters store atomics, or copy under the
// buffer lock, so that a setter racing a writer is harmless.
class LogridImpl : public Logrid {
public:
    LogridImpl();
    explicit LogridImpl(const char *path);
    ~LogridImpl() override;
    LogridImpl(const LogridImpl &) = delete;
    LogridImpl &operator=(const LogridImpl &) = delete;

    void TraceOut(const char *module, const char *function, const char *file, int line,
                  tagE_LOG_LEVEL level, const char *format, ...) override
        __attribute__((format(printf, 7, 8)));
    void TraceOut(const char *module, const char *function, const char *file, int line,
                  tagE_LOG_LEVEL level, const wchar_t *format, ...) override;
    void TraceOutV(const char *module, const char *function, const char *file, int line,
                   tagE_LOG_LEVEL level, const char *format, va_list args) override
        __attribute__((format(printf, 7, 0)));
    void TraceOutV(const char *module, const char *function, const char *file, int line,
                   tagE_LOG_LEVEL level, const wchar_t *format, va_list args) override;
    void FTraceOut(const char *module, const char *function, const char *file, int line,
                   bool enter) override;
    void Pause() override;
    void Resume() override;
    void SetMaxSizeKB(int kilobytes) override;
    void SetFileCount(int count) override;
    void FlushLogToFile() override;
    void SetPrintLevel(tagE_LOG_LEVEL level) override;
    void SetPrintTag(const char *tag) override;
    void SetPrintStrategy(int bits) override;

    // Closes the file and pauses the log for good: used when the registry lets go of an
    // object that a Logrid_Open caller may still hold, and at unload (untilMs: see
    // LogWriter::Close).
    void Retire(int64_t untilMs = 0);

private:
    // The record, wide record and trace steps (logrid_record.cpp). Each hands its log's writer
    // exactly one line or one check, so that the open-or-rotate step runs once per record,
    // written or not.
    void TraceOut_C(const char *module, const char *function, const char *file, int line,
                    tagE_LOG_LEVEL level, const char *format, va_list args)
        __attribute__((format(printf, 7, 0)));
    void TraceOut_C(const char *module, const char *function, const char *file, int line,
                    tagE_LOG_LEVEL level, const wchar_t *format, va_list args);
    // A line built in the shared line buffer is queued under the buffer lock; *ticket (which
    // holds the call's deadline) is then what the caller awaits once it has let the lock go.
    bool WriteContent(const char *module, const char *function, const char *file, int line,
                      tagE_LOG_LEVEL level, const char *format, va_list args, LineTicket *ticket)
        __attribute__((format(printf, 7, 0)));
    bool WriteContent(const char *module, const char *function, const char *file, int line,
                      tagE_LOG_LEVEL level, const wchar_t *format, va_list args,
                      LineTicket *ticket);
    void WriteFunContent(const char *module, const char *function, const char *file, int line,
                         bool enter);
    int FormatEarly(const char *module, const char *function, const char *file, int line,
                    tagE_LOG_LEVEL level, const char *format, va_list args, char *out, int outSize)
        __attribute__((format(printf, 7, 0)));
    void OutputLine(tagE_LOG_LEVEL level, const char *text, int len, LineTicket *ticket);
    void AndroidLine(int priority, const char *text, const char *word);

    // Path handling (logrid_path.cpp).
    static void ParseModuleName(const char *path, char *dir, char *name);
    static void ParseFileName(const char *path, char *dir, char *name);
    static bool Rel2Abs(const char *rel, const char *base, char *out);
    static bool CreateFolder(const char *dir);
    static bool DirectoryExist(const char *path, bool &notFound);
    static bool CreateLogDirectory(const char *path);
    static void SetDefaultLogPosition(const char *base, char *dir, char *name);
    static void FixupPath(char *text);

    bool CheckLevel(int level) const;

    std::atomic<bool> m_bPaused;
    std::atomic<int> m_iPrintLevel;
    std::atomic<int> m_iStrategy;
    Mutex m_bufLock;  // the line buffer and the Android tag
    char m_szTag[kTagSize];
    char *m_pLogBuf;
    LogWriter *m_pWriter;  // owned; see ~LogridImpl
};

}  // namespace logrid

#endif
