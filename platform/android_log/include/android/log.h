#ifndef NUV_PLATFORM_ANDROID_LOG_H_
#define NUV_PLATFORM_ANDROID_LOG_H_

/* Stand-in for the device's log library: the same entry points, writing to standard error. */

#include <stdarg.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef enum android_LogPriority {
    ANDROID_LOG_UNKNOWN = 0,
    ANDROID_LOG_DEFAULT,
    ANDROID_LOG_VERBOSE,
    ANDROID_LOG_DEBUG,
    ANDROID_LOG_INFO,
    ANDROID_LOG_WARN,
    ANDROID_LOG_ERROR,
    ANDROID_LOG_FATAL,
    ANDROID_LOG_SILENT
} android_LogPriority;

/* Each call writes one line "priority/tag: text" to standard error; the result is the
   number of bytes written, or a negative value when nothing could be written. */
__attribute__((visibility("default"))) int __android_log_write(int prio, const char *tag,
                                                               const char *text);
__attribute__((visibility("default"))) int __android_log_print(int prio, const char *tag,
                                                               const char *fmt, ...)
    __attribute__((format(printf, 3, 4)));
__attribute__((visibility("default"))) int __android_log_vprint(int prio, const char *tag,
                                                                const char *fmt, va_list ap);

#ifdef __cplusplus
}
#endif

#endif
