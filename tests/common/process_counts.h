#ifndef PROCESS_COUNTS_H_
#define PROCESS_COUNTS_H_

// What the process holds now, from /proc/self: its threads (by name) and its descriptors and
// sockets, to compare a state with an earlier one.
//
// A thread whose join has returned is still listed for a moment: the kernel lists it until its
// exit is through, and the user-mode emulator wakes the joiner before it ends its own thread for
// it (for milliseconds on a loaded machine). A count right after a join may so include it;
// ThreadsSettle waits, bounded, for what the join guarantees.

#include <dirent.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "nuv_test_files.h"

namespace proccount {

// Names of this process's threads (the kernel's 15 characters). A thread gone between the
// listing and the read of its name is left out.
inline std::vector<std::string> ThreadNames()
{
    std::vector<std::string> names;
    DIR *dir = opendir("/proc/self/task");
    while (struct dirent *e = dir != nullptr ? readdir(dir) : nullptr) {
        if (e->d_name[0] != '.') {
            std::string comm =
                nuvtest::ReadFile(std::string("/proc/self/task/") + e->d_name + "/comm");
            if (!comm.empty()) {
                names.push_back(comm.substr(0, comm.find('\n')));
            }
        }
    }
    if (dir != nullptr) {
        closedir(dir);
    }
    return names;
}

inline size_t Named(const std::vector<std::string> &names, const char *name)
{
    return static_cast<size_t>(std::count(names.begin(), names.end(), name));
}

// The names starting with `prefix`.
inline size_t NamedFrom(const std::vector<std::string> &names, const std::string &prefix)
{
    return static_cast<size_t>(std::count_if(names.begin(), names.end(), [&](const std::string &n) {
        return n.compare(0, prefix.size(), prefix) == 0;
    }));
}

// Waits (at most timeoutMs) until the names of the threads satisfy `settled`; the names last
// read go to *pLast when given. False when the bound passes first.
inline bool ThreadsSettle(const std::function<bool(const std::vector<std::string> &)> &settled,
                          std::vector<std::string> *pLast = nullptr,
                          int timeoutMs = nuvtest::kBoundMs)
{
    std::vector<std::string> names;
    bool ok = nuvtest::Eventually(
        [&] {
            names = ThreadNames();
            return settled(names);
        },
        timeoutMs);
    if (pLast != nullptr) {
        *pLast = names;
    }
    return ok;
}

// Entries of /proc/self/task, of /proc/self/fd, and the sockets among the latter.
struct Counts {
    size_t threads = 0;
    size_t descriptors = 0;
    size_t sockets = 0;
    bool operator==(const Counts &o) const
    {
        return threads == o.threads && descriptors == o.descriptors && sockets == o.sockets;
    }
};

inline std::ostream &operator<<(std::ostream &os, const Counts &c)
{
    return os << c.threads << " threads, " << c.descriptors << " descriptors, " << c.sockets
              << " sockets";
}

inline Counts CountNow()
{
    Counts c;
    c.threads = ThreadNames().size();
    DIR *dir = opendir("/proc/self/fd");
    while (struct dirent *e = dir != nullptr ? readdir(dir) : nullptr) {
        if (e->d_name[0] == '.') {
            continue;
        }
        ++c.descriptors;
        char target[128] = "";
        const std::string link = std::string("/proc/self/fd/") + e->d_name;
        if (readlink(link.c_str(), target, sizeof(target) - 1) > 0 &&
            strncmp(target, "socket:", 7) == 0) {
            ++c.sockets;
        }
    }
    if (dir != nullptr) {
        closedir(dir);
    }
    // The directory's own descriptor.
    --c.descriptors;
    return c;
}

}  // namespace proccount

#endif
