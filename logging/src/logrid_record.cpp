// Records and trace lines.
//
// A record line:
//   [2026-12-13 08:05:09.042][P:1200/T:1213][Inf][Mod][unit:12 Fn]message\r\n
//   time block               process/thread  level module base name, line, function
// The module block is left out when the module text is empty. A wide record has
// "Content:" before its message. A trace line is "<prefix with Dbg>[Enter]\r\n".
// A line that does not fit the 16,384-byte buffer (terminator included) is dropped whole.
#include <android/log.h>
#include <stdarg.h>

#include <cstring>

#include "log_clock.h"
#include "log_manager.h"
#include "logrid_impl.h"
#include "logrid_trace.h"
#include "nuv_os_adapter.h"

namespace logrid {
namespace {

constexpr int kWideTempChars = 16384;
const char kContent[] = "Content:";
const char kLineEnd[] = "\r\n";

struct LevelInfo {
    const char *word;
    int androidPriority;
};

// Indexed by tagE_LOG_LEVEL.
constexpr LevelInfo kLevels[] = {
    {"Err", ANDROID_LOG_ERROR},
    {"War", ANDROID_LOG_WARN},
    {"Inf", ANDROID_LOG_INFO},
    {"Dbg", ANDROID_LOG_DEBUG},
};
// A level outside 0..3 has no word of its own; its records are kept, marked as unknown.
constexpr LevelInfo kUnknownLevel = {"Unk", ANDROID_LOG_DEFAULT};

const LevelInfo &LevelOf(int level)
{
    if (level < 0 || level >= static_cast<int>(sizeof(kLevels) / sizeof(kLevels[0]))) {
        return kUnknownLevel;
    }
    return kLevels[level];
}

// Text after the last separator; empty when the path ends in one.
const char *BaseName(const char *path)
{
    const char *base = path;
    for (const char *p = path; *p != '\0'; ++p) {
        if (*p == '/' || *p == '\\') {
            base = p + 1;
        }
    }
    return base;
}

}  // namespace

void LogridImpl::TraceOut(const char *module, const char *function, const char *file, int line,
                          tagE_LOG_LEVEL level, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    TraceOutV(module, function, file, line, level, format, args);
    va_end(args);
}

void LogridImpl::TraceOut(const char *module, const char *function, const char *file, int line,
                          tagE_LOG_LEVEL level, const wchar_t *format, ...)
{
    va_list args;
    va_start(args, format);
    TraceOutV(module, function, file, line, level, format, args);
    va_end(args);
}

void LogridImpl::TraceOutV(const char *module, const char *function, const char *file, int line,
                           tagE_LOG_LEVEL level, const char *format, va_list args)
{
    if (!LogManagerAlive() || module == nullptr || function == nullptr || file == nullptr) {
        return;
    }
    TraceOut_C(module, function, file, line, level, format, args);
}

void LogridImpl::TraceOutV(const char *module, const char *function, const char *file, int line,
                           tagE_LOG_LEVEL level, const wchar_t *format, va_list args)
{
    if (!LogManagerAlive() || module == nullptr || function == nullptr || file == nullptr) {
        return;
    }
    TraceOut_C(module, function, file, line, level, format, args);
}

// One lock for the open-or-rotate step and the write step, so that no other line falls
// between the size test and this line.
template <typename Write>
void LogridImpl::Record(Write write)
{
    if (m_bPaused.load(std::memory_order_relaxed)) {
        return;
    }
    Locker lock(g_logridMutex);
    if (!LogManagerAlive() || m_bPaused.load(std::memory_order_relaxed)) {
        return;
    }
    OpenOrRotate();  // before the level filter: a dropped record may still open or rotate
    write();
}

void LogridImpl::TraceOut_C(const char *module, const char *function, const char *file, int line,
                            tagE_LOG_LEVEL level, const char *format, va_list args)
{
    if (format == nullptr || m_bPaused.load(std::memory_order_relaxed)) {
        return;
    }
    // The usual short line is built here, before the lock: its time block, ids, prefix and
    // message touch nothing shared, and with many threads logging the lock is held only
    // for the size test, the write and the flush. Anything else (a filtered level, no
    // output chosen, a line too long for the stack buffer) takes the record step below,
    // which decides under the lock as before.
    char early[kEarlyLineSize];
    va_list copy;
    va_copy(copy, args);
    int len = FormatEarly(module, function, file, line, level, format, copy, early, kEarlyLineSize);
    va_end(copy);
    if (len > 0) {
        Record([&] { WriteFormatted(level, early, len); });
        return;
    }
    Record([&] { WriteContent(module, function, file, line, level, format, args); });
}

void LogridImpl::TraceOut_C(const char *module, const char *function, const char *file, int line,
                            tagE_LOG_LEVEL level, const wchar_t *format, va_list args)
{
    if (format == nullptr) {
        return;
    }
    Record([&] { WriteContent(module, function, file, line, level, format, args); });
}

void LogridImpl::FTraceOut(const char *module, const char *function, const char *file, int line,
                           bool enter)
{
    if (file == nullptr || file[0] == '\0' || function == nullptr || function[0] == '\0') {
        return;
    }
    Record([&] { WriteFunContent(module == nullptr ? "" : module, function, file, line, enter); });
}

void LogridImpl::OpenOrRotate()
{
    if (m_pFile != nullptr) {
        BackUpLogFileChecked();
    } else {
        FirstWriteFile();
    }
}

// Builds the prefix by hand: it is on every line, and the general formatter costs more than
// the rest of the record. Every append is bounds-checked; a prefix that does not fit gives 0.
class PrefixWriter {
public:
    PrefixWriter(char *out, int size) : m_out(out), m_size(size), m_len(0), m_ok(size > 0) {}

    PrefixWriter &Text(const char *text)
    {
        size_t n = strlen(text);
        if (m_ok && n < static_cast<size_t>(m_size - m_len)) {
            memcpy(m_out + m_len, text, n);
            m_len += static_cast<int>(n);
        } else {
            m_ok = false;
        }
        return *this;
    }
    PrefixWriter &Char(char c)
    {
        char s[2] = {c, '\0'};
        return Text(s);
    }
    PrefixWriter &Unsigned(unsigned long long value)
    {
        char digits[24];
        char *p = digits + sizeof(digits);
        *--p = '\0';
        do {
            *--p = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value != 0);
        return Text(p);
    }
    PrefixWriter &Signed(int value)
    {
        if (value < 0) {
            Char('-');
            return Unsigned(0ULL - static_cast<unsigned long long>(static_cast<long long>(value)));
        }
        return Unsigned(static_cast<unsigned long long>(value));
    }
    // Length without the terminator, or 0 when something did not fit.
    int Finish()
    {
        if (!m_ok || m_len >= m_size) {
            if (m_size > 0) {
                m_out[0] = '\0';
            }
            return 0;
        }
        m_out[m_len] = '\0';
        return m_len;
    }

private:
    char *m_out;
    int m_size;
    int m_len;
    bool m_ok;
};

// "[time][P:%llu/T:%llu]"
int LogridImpl::GetBasicInfo(char *out, int outSize)
{
    char timeText[64];
    if (FormatLocalTime(timeText, sizeof(timeText)) <= 0) {
        return 0;
    }
    PrefixWriter w(out, outSize);
    w.Char('[').Text(timeText).Text("][P:").Unsigned(CachedProcessId()).Text("/T:");
    w.Unsigned(CachedThreadId()).Char(']');
    return w.Finish();
}

// The prefix, when the strategy gives the line somewhere to go (the file only while it is
// open).
int LogridImpl::WriteBaseInfo(const char *module, const char *levelWord, const char *function,
                              const char *file, int line, char *out, int outSize)
{
    int strategy = m_iStrategy.load(std::memory_order_relaxed);
    bool toFile = (strategy & LOGRID_PRINT_FILE) != 0 && m_pFile != nullptr;
    bool toAndroid = (strategy & LOGRID_PRINT_ANDROID) != 0;
    if (!toFile && !toAndroid) {
        return 0;
    }
    return BuildPrefix(module, levelWord, function, file, line, out, outSize);
}

// GetBasicInfo, then "[%s][%s][%s:%d %s]" (level word, module, base name, line, function),
// without the module block when the module text is empty.
int LogridImpl::BuildPrefix(const char *module, const char *levelWord, const char *function,
                            const char *file, int line, char *out, int outSize)
{
    const char *base = BaseName(file);
    if (base[0] == '\0') {
        return 0;
    }
    int n = GetBasicInfo(out, outSize);
    if (n == 0) {
        return 0;
    }
    PrefixWriter w(out + n, outSize - n);
    w.Char('[').Text(levelWord).Char(']');
    if (module[0] != '\0') {
        w.Char('[').Text(module).Char(']');
    }
    w.Char('[').Text(base).Char(':').Signed(line).Char(' ').Text(function).Char(']');
    int m = w.Finish();
    if (m == 0) {
        out[0] = '\0';
        return 0;
    }
    return n + m;
}

// Appends CR LF and the terminator to a buffer of bufSize bytes; false when they do not fit.
static bool EndLine(char *buf, int bufSize, int &len)
{
    if (len + static_cast<int>(sizeof(kLineEnd)) > bufSize) {
        return false;
    }
    memcpy(buf + len, kLineEnd, sizeof(kLineEnd));
    len += static_cast<int>(sizeof(kLineEnd)) - 1;
    return true;
}

// Message and CR LF after a prefix of len bytes; the line's length, 0 when either does not
// fit (the record is then dropped whole).
static int AppendMessage(char *buf, int bufSize, int len, const char *format, va_list args)
    __attribute__((format(printf, 4, 0)));
static int AppendMessage(char *buf, int bufSize, int len, const char *format, va_list args)
{
    int room = bufSize - len;
    if (room < 1) {
        return 0;
    }
    int msg = nuv_vsnprintf_s(buf + len, room, room - 1, format, args);
    if (msg < 0) {
        return 0;
    }
    len += msg;
    return EndLine(buf, bufSize, len) ? len : 0;
}

// The whole line into the caller's buffer, without the lock; 0 when the record has to go
// the long way (see TraceOut_C).
int LogridImpl::FormatEarly(const char *module, const char *function, const char *file, int line,
                            tagE_LOG_LEVEL level, const char *format, va_list args, char *out,
                            int outSize)
{
    int strategy = m_iStrategy.load(std::memory_order_relaxed);
    if ((strategy & (LOGRID_PRINT_FILE | LOGRID_PRINT_ANDROID)) == 0 || !CheckLevel(level)) {
        return 0;
    }
    int len = BuildPrefix(module, LevelOf(level).word, function, file, line, out, outSize);
    if (len == 0) {
        return 0;
    }
    return AppendMessage(out, outSize, len, format, args);
}

// The tests of the record step, then the output of a line that FormatEarly built.
void LogridImpl::WriteFormatted(tagE_LOG_LEVEL level, const char *text, int len)
{
    if (!CheckLevel(level) || m_pFile == nullptr || m_pLogBuf == nullptr) {
        return;
    }
    OutputLine(level, text, len);
}

// Strategy bit 0: the file, written and flushed; bit 1: the Android log.
void LogridImpl::OutputLine(tagE_LOG_LEVEL level, const char *text, int len)
{
    int strategy = m_iStrategy.load(std::memory_order_relaxed);
    if ((strategy & LOGRID_PRINT_FILE) != 0) {
        WriteLogToFile(m_pFile, text, len);
    }
    if ((strategy & LOGRID_PRINT_ANDROID) != 0) {
        __android_log_print(LevelOf(level).androidPriority, m_szTag, "%s\n", text);
    }
}

// The record prefix in the line buffer, or 0 when the record is dropped: the level is
// filtered, the file is not open or the prefix does not fit. TraceOutV and TraceOut_C have
// already refused a null text or format.
int LogridImpl::StartRecordLine(const char *module, const char *function, const char *file,
                                int line, tagE_LOG_LEVEL level)
{
    if (!CheckLevel(level) || m_pFile == nullptr || m_pLogBuf == nullptr) {
        return 0;
    }
    return WriteBaseInfo(module, LevelOf(level).word, function, file, line, m_pLogBuf,
                         kLineBufSize);
}

void LogridImpl::WriteContent(const char *module, const char *function, const char *file, int line,
                              tagE_LOG_LEVEL level, const char *format, va_list args)
{
    int len = StartRecordLine(module, function, file, line, level);
    if (len == 0) {
        return;
    }
    len = AppendMessage(m_pLogBuf, kLineBufSize, len, format, args);
    if (len == 0) {
        return;
    }
    OutputLine(level, m_pLogBuf, len);
}

void LogridImpl::WriteContent(const char *module, const char *function, const char *file, int line,
                              tagE_LOG_LEVEL level, const wchar_t *format, va_list args)
{
    int len = StartRecordLine(module, function, file, line, level);
    if (len == 0) {
        return;
    }
    constexpr int kContentLen = static_cast<int>(sizeof(kContent)) - 1;
    if (len + kContentLen >= kLineBufSize) {
        return;
    }
    memcpy(m_pLogBuf + len, kContent, kContentLen);
    len += kContentLen;

    auto *wide = static_cast<wchar_t *>(
        OSAK_MemMallocD(kWideTempChars * sizeof(wchar_t), __LINE__, __FILE__));
    if (wide == nullptr) {
        return;
    }
    bool ok = nuv_vswprintf_s(wide, kWideTempChars, format, args) >= 0;
    unsigned long need = 0;
    if (ok) {
        // Measure first: the conversion itself would stop short of a character that does
        // not fit, and a record is never cut.
        WideCharToMultiChar(nullptr, wide, need);
        ok = need != static_cast<unsigned long>(-1) &&
             need + sizeof(kLineEnd) <= static_cast<unsigned long>(kLineBufSize - len);
    }
    if (ok) {
        unsigned long written = need;
        WideCharToMultiChar(m_pLogBuf + len, wide, written);
        ok = written == need;
        len += ok ? static_cast<int>(written) : 0;
    }
    OSAK_MemFreeD(wide, __LINE__, __FILE__);
    if (!ok || !EndLine(m_pLogBuf, kLineBufSize, len)) {
        return;
    }
    // Wide records go to the file only, never to the Android log.
    if ((m_iStrategy.load(std::memory_order_relaxed) & LOGRID_PRINT_FILE) != 0) {
        WriteLogToFile(m_pFile, m_pLogBuf, len);
    }
}

void LogridImpl::WriteFunContent(const char *module, const char *function, const char *file,
                                 int line, bool enter)
{
    if (m_iPrintLevel.load(std::memory_order_relaxed) < E_LOG_DEBUG || m_pLogBuf == nullptr) {
        return;
    }
    char prefix[kInfoBufSize];
    if (WriteBaseInfo(module, "Dbg", function, file, line, prefix, sizeof(prefix)) == 0) {
        return;
    }
    const char *word = enter ? "Enter" : "Leave";
    int strategy = m_iStrategy.load(std::memory_order_relaxed);
    if ((strategy & LOGRID_PRINT_FILE) != 0 && m_pFile != nullptr) {
        int len = nuv_snprintf_s(m_pLogBuf, kLineBufSize, kLineBufSize - 1, "%s[%s]%s", prefix,
                                 word, kLineEnd);
        WriteLogToFile(m_pFile, m_pLogBuf, len);
    }
    if ((strategy & LOGRID_PRINT_ANDROID) != 0) {
        __android_log_print(ANDROID_LOG_DEBUG, m_szTag, "%s[%s]", prefix, word);
    }
}

}  // namespace logrid
