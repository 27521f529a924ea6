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
#include "log_writer.h"
#include "logrid_impl.h"
#include "logrid_trace.h"
#include "nuv_os_adapter.h"
#include "record_prefix.h"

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

void LogridImpl::TraceOut_C(const char *module, const char *function, const char *file, int line,
                            tagE_LOG_LEVEL level, const char *format, va_list args)
{
    if (format == nullptr || m_bPaused.load(std::memory_order_relaxed)) {
        return;
    }
    // The usual short line is built on the stack: its time block, ids, prefix and message
    // touch nothing shared. A longer one is built in the log's line buffer; anything else (a
    // filtered level, no output chosen, a line too long) is only a check for the writer.
    char early[kEarlyLineSize];
    va_list copy;
    va_copy(copy, args);
    int len = FormatEarly(module, function, file, line, level, format, copy, early, kEarlyLineSize);
    va_end(copy);
    if (len > 0) {
        OutputLine(level, early, len, nullptr);
        return;
    }
    // The call's wait is counted from here, the buffer lock's included.
    LineTicket ticket{0, LogWriter::CallDeadline()};
    bool written = false;
    {
        Locker lock(&m_bufLock);
        written = WriteContent(module, function, file, line, level, format, args, &ticket);
    }
    if (written) {
        m_pWriter->Await(ticket);
    } else {
        m_pWriter->Check();
    }
}

void LogridImpl::TraceOut_C(const char *module, const char *function, const char *file, int line,
                            tagE_LOG_LEVEL level, const wchar_t *format, va_list args)
{
    if (format == nullptr || m_bPaused.load(std::memory_order_relaxed)) {
        return;
    }
    // The call's wait is counted from here, the buffer lock's included.
    LineTicket ticket{0, LogWriter::CallDeadline()};
    bool written = false;
    {
        Locker lock(&m_bufLock);
        written = WriteContent(module, function, file, line, level, format, args, &ticket);
    }
    if (written) {
        m_pWriter->Await(ticket);
    } else {
        m_pWriter->Check();
    }
}

void LogridImpl::FTraceOut(const char *module, const char *function, const char *file, int line,
                           bool enter)
{
    if (file == nullptr || file[0] == '\0' || function == nullptr || function[0] == '\0' ||
        m_bPaused.load(std::memory_order_relaxed)) {
        return;
    }
    WriteFunContent(module == nullptr ? "" : module, function, file, line, enter);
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
static int GetBasicInfo(char *out, int outSize)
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

// GetBasicInfo, then "[%s][%s][%s:%d %s]" (level word, module, base name, line, function),
// without the module block when the module text is empty.
int BuildRecordPrefix(const char *module, const char *levelWord, const char *function,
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

// The whole line into the caller's buffer; 0 when the record has to go the long way (see
// TraceOut_C).
int LogridImpl::FormatEarly(const char *module, const char *function, const char *file, int line,
                            tagE_LOG_LEVEL level, const char *format, va_list args, char *out,
                            int outSize)
{
    int strategy = m_iStrategy.load(std::memory_order_relaxed);
    if ((strategy & (LOGRID_PRINT_FILE | LOGRID_PRINT_ANDROID)) == 0 || !CheckLevel(level) ||
        m_pLogBuf == nullptr) {
        return 0;
    }
    int len = BuildRecordPrefix(module, LevelOf(level).word, function, file, line, out, outSize);
    if (len == 0) {
        return 0;
    }
    return AppendMessage(out, outSize, len, format, args);
}

// Strategy bit 0: the file, through the writer (which drops it while the file is not open):
// written at once from the caller's own buffer, or queued from the shared one for a ticket;
// bit 1: the Android log. Without bit 0 the record is a check for the writer.
void LogridImpl::OutputLine(tagE_LOG_LEVEL level, const char *text, int len, LineTicket *ticket)
{
    int strategy = m_iStrategy.load(std::memory_order_relaxed);
    if ((strategy & LOGRID_PRINT_FILE) != 0) {
        if (ticket != nullptr) {
            m_pWriter->Queue(text, len, ticket);
        } else {
            m_pWriter->Line(text, len);
        }
    } else {
        m_pWriter->Check();
    }
    if ((strategy & LOGRID_PRINT_ANDROID) != 0) {
        AndroidLine(LevelOf(level).androidPriority, text, nullptr);
    }
}

// One line to the Android log under the log's tag: "%s\n" with a record line, or "%s[%s]"
// with a trace prefix and its word.
void LogridImpl::AndroidLine(int priority, const char *text, const char *word)
{
    char tag[kTagSize];
    {
        Locker lock(&m_bufLock);
        memcpy(tag, m_szTag, sizeof(tag));
    }
    if (word == nullptr) {
        __android_log_print(priority, tag, "%s\n", text);
    } else {
        __android_log_print(priority, tag, "%s[%s]", text, word);
    }
}

// The record step in the line buffer, under the buffer lock: false when the record is dropped
// (the level is filtered, no output is chosen, the prefix or the message does not fit).
// TraceOutV and TraceOut_C have already refused a null text or format.
bool LogridImpl::WriteContent(const char *module, const char *function, const char *file, int line,
                              tagE_LOG_LEVEL level, const char *format, va_list args,
                              LineTicket *ticket)
{
    int strategy = m_iStrategy.load(std::memory_order_relaxed);
    if (!CheckLevel(level) || m_pLogBuf == nullptr ||
        (strategy & (LOGRID_PRINT_FILE | LOGRID_PRINT_ANDROID)) == 0) {
        return false;
    }
    int len = BuildRecordPrefix(module, LevelOf(level).word, function, file, line, m_pLogBuf,
                                kLineBufSize);
    if (len == 0) {
        return false;
    }
    len = AppendMessage(m_pLogBuf, kLineBufSize, len, format, args);
    if (len == 0) {
        return false;
    }
    OutputLine(level, m_pLogBuf, len, ticket);
    return true;
}

bool LogridImpl::WriteContent(const char *module, const char *function, const char *file, int line,
                              tagE_LOG_LEVEL level, const wchar_t *format, va_list args,
                              LineTicket *ticket)
{
    // Wide records go to the file only, never to the Android log.
    if (!CheckLevel(level) || m_pLogBuf == nullptr ||
        (m_iStrategy.load(std::memory_order_relaxed) & LOGRID_PRINT_FILE) == 0) {
        return false;
    }
    int len = BuildRecordPrefix(module, LevelOf(level).word, function, file, line, m_pLogBuf,
                                kLineBufSize);
    if (len == 0) {
        return false;
    }
    constexpr int kContentLen = static_cast<int>(sizeof(kContent)) - 1;
    if (len + kContentLen >= kLineBufSize) {
        return false;
    }
    memcpy(m_pLogBuf + len, kContent, kContentLen);
    len += kContentLen;

    auto *wide = static_cast<wchar_t *>(
        OSAK_MemMallocD(kWideTempChars * sizeof(wchar_t), __LINE__, __FILE__));
    if (wide == nullptr) {
        return false;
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
        return false;
    }
    m_pWriter->Queue(m_pLogBuf, len, ticket);
    return true;
}

// A trace line: "<prefix with Dbg>[Enter]\r\n", only at print level 3 or more.
void LogridImpl::WriteFunContent(const char *module, const char *function, const char *file,
                                 int line, bool enter)
{
    int strategy = m_iStrategy.load(std::memory_order_relaxed);
    char prefix[kInfoBufSize];
    if (m_iPrintLevel.load(std::memory_order_relaxed) < E_LOG_DEBUG || m_pLogBuf == nullptr ||
        (strategy & (LOGRID_PRINT_FILE | LOGRID_PRINT_ANDROID)) == 0 ||
        BuildRecordPrefix(module, "Dbg", function, file, line, prefix, sizeof(prefix)) == 0) {
        m_pWriter->Check();
        return;
    }
    const char *word = enter ? "Enter" : "Leave";
    if ((strategy & LOGRID_PRINT_FILE) != 0) {
        char text[kInfoBufSize + 16];
        int len = nuv_snprintf_s(text, sizeof(text), sizeof(text) - 1, "%s[%s]%s", prefix, word,
                                 kLineEnd);
        if (len > 0) {
            m_pWriter->Line(text, len);
        } else {
            m_pWriter->Check();
        }
    } else {
        m_pWriter->Check();
    }
    if ((strategy & LOGRID_PRINT_ANDROID) != 0) {
        AndroidLine(ANDROID_LOG_DEBUG, prefix, word);
    }
}

}  // namespace logrid
