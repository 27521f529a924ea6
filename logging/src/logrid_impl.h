#ifndef LOGRID_IMPL_H_
#define LOGRID_IMPL_H_

#include <atomic>
#include <cstdio>

#include "logrid.h"

namespace logrid {

constexpr int kPathMax = 260;        // file name and directory buffers, terminator included
constexpr int kLineBufSize = 16384;  // longest line 16,383 bytes including CR LF
constexpr int kInfoBufSize = 260;    // time block and trace prefix
constexpr int kTagSize = 256;
constexpr int kDefaultMaxSize = 5 * 1024 * 1024;
constexpr int kSizeResyncLines = 64;
constexpr int kEarlyLineSize = 1024;  // stack buffer of a line formatted before the lock

// The file logger behind the Logrid interface: one object per registered path text.
//
// Every step that touches the stream, the line buffer or the file system runs under
// g_logridMutex, and so do the pause flag and the settings' readers; the setters store
// atomics so that a setter racing a writer is harmless.
class LogridImpl : public Logrid {
public:
    LogridImpl();
    explicit LogridImpl(const char *path);
    ~LogridImpl() override;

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
    // object that a Logrid_Open caller may still hold, and at unload.
    void Retire();

private:
    // The record, wide record and trace steps.
    void TraceOut_C(const char *module, const char *function, const char *file, int line,
                    tagE_LOG_LEVEL level, const char *format, va_list args)
        __attribute__((format(printf, 7, 0)));
    void TraceOut_C(const char *module, const char *function, const char *file, int line,
                    tagE_LOG_LEVEL level, const wchar_t *format, va_list args);
    // Opens or rotates the file and runs one write step, both under the log lock, unless the
    // log is paused or torn down (logrid_record.cpp). The open-or-rotate and write steps
    // below run only inside it and take no lock of their own.
    template <typename Write>
    void Record(Write write);
    void OpenOrRotate();
    int StartRecordLine(const char *module, const char *function, const char *file, int line,
                        tagE_LOG_LEVEL level);
    void WriteContent(const char *module, const char *function, const char *file, int line,
                      tagE_LOG_LEVEL level, const char *format, va_list args)
        __attribute__((format(printf, 7, 0)));
    void WriteContent(const char *module, const char *function, const char *file, int line,
                      tagE_LOG_LEVEL level, const wchar_t *format, va_list args);
    void WriteFunContent(const char *module, const char *function, const char *file, int line,
                         bool enter);
    int WriteBaseInfo(const char *module, const char *levelWord, const char *function,
                      const char *file, int line, char *out, int outSize);
    int BuildPrefix(const char *module, const char *levelWord, const char *function,
                    const char *file, int line, char *out, int outSize);
    int FormatEarly(const char *module, const char *function, const char *file, int line,
                    tagE_LOG_LEVEL level, const char *format, va_list args, char *out, int outSize)
        __attribute__((format(printf, 7, 0)));
    void WriteFormatted(tagE_LOG_LEVEL level, const char *text, int len);
    void OutputLine(tagE_LOG_LEVEL level, const char *text, int len);
    static int GetBasicInfo(char *out, int outSize);

    // Header and rotation steps (logrid_rotate.cpp), inside Record.
    void FirstWriteFile();
    void BackUpLogFileChecked();
    long GetLogFileSize(FILE *stream);
    bool SplitStem(char *stem, int stemSize, const char **ext) const;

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
    bool FullPath(char *out, int outSize) const;
    static FILE *OpenLogFile(const char *path, const char *mode);
    static void CloseLogFile(FILE *stream);
    void WriteLogToFile(FILE *stream, const char *text, int length);
    void ResyncFileSize();

    std::atomic<bool> m_bPaused;
    bool m_bFirstWrite;
    char m_szFileName[kPathMax];
    char m_szDirectory[kPathMax];
    FILE *m_pFile;
    std::atomic<int> m_iPrintLevel;
    std::atomic<int> m_iMaxSize;
    std::atomic<int> m_iFileCount;
    char m_szTag[kTagSize];
    std::atomic<int> m_iStrategy;
    char *m_pLogBuf;
    // Size of the open file as last measured plus what this object wrote since; measured
    // again every kSizeResyncLines lines (another object may append to the same file) and
    // before any rotation, so that only the size on disk decides.
    long m_lFileSize;
    int m_iLinesSinceResync;
};

}  // namespace logrid

#endif
