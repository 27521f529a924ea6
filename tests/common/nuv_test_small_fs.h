#ifndef NUV_TEST_SMALL_FS_H_
#define NUV_TEST_SMALL_FS_H_

// A small file system that a test can fill: a tmpfs of a fixed size, mounted by `unshare -Urm`
// in a user and mount namespace of its own (no rights needed beyond those of user
// namespaces) over a scratch folder. The test process stays outside and reaches it through the
// holder's root, as the proc file system shows it for the holder's pid, with the scratch
// folder below it; the holder waits on its standard input, and the mount goes with it when the
// test closes that pipe. A machine that cannot make one (no
// unshare, user namespaces turned off) says why, for the test to skip.

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "nuv_test_files.h"

extern char **environ;

namespace nuvtest {

class SmallFileSystem {
public:
    // `inodes`, when not 0, also bounds the files it holds (its root folder counts as one).
    SmallFileSystem(const ScratchDir &dir, unsigned kilobytes, unsigned inodes = 0)
        : folder_(dir / "small")
    {
        if (mkdir(folder_.c_str(), 0700) != 0) {
            why_ = "no folder to mount on";
            return;
        }
        int toHolder[2];
        int fromHolder[2];
        if (pipe2(toHolder, O_CLOEXEC) != 0 || pipe2(fromHolder, O_CLOEXEC) != 0) {
            why_ = "no pipes";
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, toHolder[0], 0);
        posix_spawn_file_actions_adddup2(&actions, fromHolder[1], 1);
        const std::string limits =
            "size=" + std::to_string(kilobytes) + "k" +
            (inodes != 0 ? ",nr_inodes=" + std::to_string(inodes) : std::string());
        const std::string script =
            "mount -t tmpfs -o " + limits + " tmpfs '" + folder_ + "' && echo ready && read x";
        const char *argv[] = {"unshare", "-Urm", "sh", "-c", script.c_str(), nullptr};
        const int rc = posix_spawnp(&pid_, "unshare", &actions, nullptr,
                                    const_cast<char *const *>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(toHolder[0]);
        close(fromHolder[1]);
        toHolder_ = toHolder[1];
        if (rc != 0) {
            pid_ = -1;
            close(fromHolder[0]);
            why_ = "unshare cannot be started";
            return;
        }
        // "ready", or nothing when unshare or the mount was refused.
        char line[16] = {};
        struct pollfd p = {fromHolder[0], POLLIN, 0};
        if (poll(&p, 1, kBoundMs) == 1) {
            const ssize_t n = read(fromHolder[0], line, sizeof(line) - 1);
            line[n > 0 ? n : 0] = '\0';
        }
        close(fromHolder[0]);
        if (std::string(line) != "ready\n") {
            why_ = "no tmpfs in a namespace of its own (unshare -Urm refused)";
            return;
        }
        root_ = "/proc/" + std::to_string(pid_) + "/root" + folder_;
    }
    ~SmallFileSystem()
    {
        if (toHolder_ >= 0) {
            close(toHolder_);  // the holder's read ends, and the mount with it
        }
        if (pid_ > 0) {
            int status = 0;
            waitpid(pid_, &status, 0);
        }
    }
    SmallFileSystem(const SmallFileSystem &) = delete;
    SmallFileSystem &operator=(const SmallFileSystem &) = delete;

    // Empty when it is mounted; else why not.
    const std::string &Why() const { return why_; }
    // A path in it, as the test process reaches it.
    std::string operator/(const std::string &leaf) const { return root_ + "/" + leaf; }
    // Bytes still free (tmpfs counts whole pages).
    unsigned long long FreeBytes() const
    {
        struct statvfs st;
        if (statvfs(root_.c_str(), &st) != 0) {
            return 0;
        }
        return static_cast<unsigned long long>(st.f_bavail) * st.f_frsize;
    }
    // Fills it with a file of that name until `leave` bytes are free.
    void FillLeaving(const std::string &name, unsigned long long leave)
    {
        const unsigned long long free = FreeBytes();
        ASSERT_GE(free, leave);
        WriteFile(*this / name, std::string(free - leave, 'f'));
        ASSERT_EQ(FreeBytes(), leave);
    }

private:
    std::string folder_;
    std::string root_;
    std::string why_;
    pid_t pid_ = -1;
    int toHolder_ = -1;
};

}  // namespace nuvtest

#endif
