// WriteLog: one log statement as one line for the host's log function.
#include <stdarg.h>

#include "log_clock.h"
#include "logrid_trace.h"
#include "nuv_os_adapter.h"

namespace {
constexpr int kHostLineSize = 4096;
constexpr int kTimeSize = 64;
}  // namespace

void WriteLog(LogOutputFunc func, const _LogBasicInfo *info, ...)
{
    if (func == nullptr || info == nullptr || info->function == nullptr ||
        info->format == nullptr || info->tag == nullptr) {
        return;
    }
    char timeText[kTimeSize];
    logrid::FormatLocalTime(timeText, kTimeSize);  // stays empty when local time is unavailable

    char line[kHostLineSize];
    int head = nuv_snprintf_s(line, kHostLineSize, kHostLineSize - 1, "[%s][T:%lu][%s:%d]",
                              timeText, logrid::CachedThreadId(), info->function, info->line);
    if (head < 1 || head > kHostLineSize - 1) {
        return;
    }
    va_list args;
    va_start(args, info);
    int room = kHostLineSize - head;
    int body = nuv_vsnprintf_s(line + head, room, room - 1, info->format, args);
    va_end(args);
    if (body < 1) {
        return;  // an empty message, or one that does not fit whole
    }
    func(info->level, info->tag, "%s", line);
}
