#include <android/log.h>

#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

// One letter per priority, as the device's log viewer shows them.
char PriorityLetter(int prio)
{
    static const char kLetters[] = "??VDIWEFS";
    if (prio < 0 || prio > ANDROID_LOG_SILENT) {
        return '?';
    }
    return kLetters[prio];
}

}  // namespace

extern "C" int __android_log_write(int prio, const char *tag, const char *text)
{
    std::string line;
    line += PriorityLetter(prio);
    line += '/';
    line += tag != nullptr ? tag : "";
    line += ": ";
    line += text != nullptr ? text : "";
    line += '\n';
    // One write per line keeps lines of concurrent writers whole.
    ssize_t n = write(STDERR_FILENO, line.data(), line.size());
    return n < 0 ? -1 : static_cast<int>(n);
}

extern "C" int __android_log_vprint(int prio, const char *tag, const char *fmt, va_list ap)
{
    char buf[1024];
    if (fmt == nullptr) {
        return -1;
    }
    vsnprintf(buf, sizeof(buf), fmt, ap);
    return __android_log_write(prio, tag, buf);
}

extern "C" int __android_log_print(int prio, const char *tag, const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    int n = __android_log_vprint(prio, tag, fmt, ap);
    va_end(ap);
    return n;
}
