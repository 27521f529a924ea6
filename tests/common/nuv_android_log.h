#ifndef NUV_TEST_ANDROID_LOG_H_
#define NUV_TEST_ANDROID_LOG_H_

// What the libraries hand to Android's log library (Debian's liblog): for the life of a
// capture its logger hook takes every line, with the priority, tag and text as they were
// passed, and the minimum priority is lowered to verbose (liblog drops debug lines by
// default). Afterwards liblog writes to standard error again, as it does on a desktop host.

#include <android/log.h>

#include <mutex>
#include <string>
#include <vector>

namespace nuvtest {

class AndroidLogCapture {
public:
    struct Line {
        int priority;
        std::string tag;
        std::string text;
    };

    AndroidLogCapture() : minimum_(__android_log_get_minimum_priority())
    {
        {
            std::lock_guard<std::mutex> lock(Mutex());
            Caught().clear();
        }
        __android_log_set_minimum_priority(ANDROID_LOG_VERBOSE);
        __android_log_set_logger(&Catch);
    }
    ~AndroidLogCapture()
    {
        __android_log_set_logger(&__android_log_stderr_logger);
        __android_log_set_minimum_priority(minimum_);
    }
    AndroidLogCapture(const AndroidLogCapture &) = delete;
    AndroidLogCapture &operator=(const AndroidLogCapture &) = delete;

    std::vector<Line> Lines() const
    {
        std::lock_guard<std::mutex> lock(Mutex());
        return Caught();
    }
    // Each line as the device's log viewer shows it: "P/tag: text" and a line end, P the
    // priority's letter.
    std::string Text() const
    {
        static const char kLetters[] = "??VDIWEFS";
        std::string all;
        for (const Line &l : Lines()) {
            const bool known = l.priority >= 0 && l.priority <= ANDROID_LOG_SILENT;
            all += known ? kLetters[l.priority] : '?';
            all += "/" + l.tag + ": " + l.text + "\n";
        }
        return all;
    }

private:
    static void Catch(const struct __android_logger_data *data, const char *message)
    {
        std::lock_guard<std::mutex> lock(Mutex());
        Caught().push_back({data->priority, data->tag != nullptr ? data->tag : "",
                            message != nullptr ? message : ""});
    }
    static std::mutex &Mutex()
    {
        static std::mutex m;
        return m;
    }
    static std::vector<Line> &Caught()
    {
        static std::vector<Line> lines;
        return lines;
    }

    int minimum_;
};

}  // namespace nuvtest

#endif
