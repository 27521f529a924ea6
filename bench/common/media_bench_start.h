#ifndef MEDIA_BENCH_START_H_
#define MEDIA_BENCH_START_H_

// The start of the media benchmarks: the service libraries are found through LD_LIBRARY_PATH,
// which is read when a program starts, and the service needs the bus monitor running.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "nuv_msg.h"

namespace nuvbench {

// Starts the program again with LD_LIBRARY_PATH set to `dir` unless it is set so already;
// returns false when that fails.
inline bool WithLibraryPath(char **argv, const char *dir)
{
    const char *path = getenv("LD_LIBRARY_PATH");
    if (path != nullptr && strcmp(path, dir) == 0) {
        return true;
    }
    setenv("LD_LIBRARY_PATH", dir, 1);
    execv("/proc/self/exe", argv);
    perror("execv");
    return false;
}

// The bus monitor on a thread of its own for the life of the object.
class BusMonitor {
public:
    BusMonitor() : thread_([] { OSAK_MSGP_Main(); })
    {
        while (OSAK_MSGP_IsRuning() == 0) {
            std::this_thread::yield();
        }
    }
    ~BusMonitor()
    {
        OSAK_MSGP_Uninit();
        thread_.join();
    }
    BusMonitor(const BusMonitor &) = delete;
    BusMonitor &operator=(const BusMonitor &) = delete;

private:
    std::thread thread_;
};

}  // namespace nuvbench

#endif
