#ifndef LOG_CLOCK_H_
#define LOG_CLOCK_H_

namespace logrid {

// Writes the local time text "YYYY-MM-DD hh:mm:ss.mmm" with its terminator and returns its
// length; 0 (and an empty text when size allows) when local time is unavailable or the text
// does not fit.
int FormatLocalTime(char *out, int size);

// Kernel thread id and process id, cached per thread and per process.
unsigned long CachedThreadId();
unsigned long CachedProcessId();

}  // namespace logrid

#endif
