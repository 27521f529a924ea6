#ifndef NUV_TEST_FILE_KINDS_H_
#define NUV_TEST_FILE_KINDS_H_

// What may stand where a host or an environment names a file, other than a regular file: a pipe
// nobody opens the other end of, a folder, a device (a link to /dev/zero, which reads and
// writes without end), and a folder this process cannot write. With descriptors of the process
// that a node has open, a test tells whether the code opened what it should have left alone.

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <utility>

#include "nuv_test_files.h"

namespace nuvtest {

enum class FileKind { kPipe, kFolder, kDevice };

inline const char *FileKindName(FileKind kind)
{
    switch (kind) {
    case FileKind::kPipe:
        return "a pipe";
    case FileKind::kFolder:
        return "a folder";
    case FileKind::kDevice:
        return "a device";
    }
    return "?";
}

constexpr FileKind kFileKinds[] = {FileKind::kPipe, FileKind::kFolder, FileKind::kDevice};

// Puts a node of that kind at `path` (nothing may be there yet); true when it did.
inline bool MakeFileKind(const std::string &path, FileKind kind)
{
    switch (kind) {
    case FileKind::kPipe:
        return mkfifo(path.c_str(), 0600) == 0;
    case FileKind::kFolder:
        return mkdir(path.c_str(), 0700) == 0;
    case FileKind::kDevice:
        return symlink("/dev/zero", path.c_str()) == 0;
    }
    return false;
}

// How many descriptors of this process are open on the node at `path` (a link followed).
inline int DescriptorsOpenOn(const std::string &path)
{
    struct stat target;
    if (stat(path.c_str(), &target) != 0) {
        return 0;
    }
    int count = 0;
    if (DIR *dir = opendir("/proc/self/fd")) {
        const int own = dirfd(dir);
        while (struct dirent *e = readdir(dir)) {
            const int fd = atoi(e->d_name);
            struct stat st;
            if (e->d_name[0] != '.' && fd != own && fstat(fd, &st) == 0 &&
                st.st_dev == target.st_dev && st.st_ino == target.st_ino) {
                ++count;
            }
        }
        closedir(dir);
    }
    return count;
}

// A folder this process cannot write, made at `path`: a read-only file system mounted on it
// when the process runs as root (whom permissions do not stop; CI does), else a folder without
// write permission. Put back at the end.
class UnwritableFolder {
public:
    explicit UnwritableFolder(std::string path) : path_(std::move(path))
    {
        if (mkdir(path_.c_str(), 0700) != 0) {
            ADD_FAILURE() << "cannot make " << path_;
            return;
        }
        if (geteuid() == 0) {
            int status = -1;
            const std::string out =
                RunCommand("mount -t tmpfs -o ro,size=16k tmpfs '" + path_ + "' 2>&1", &status);
            mounted_ = status == 0;
            EXPECT_TRUE(mounted_) << out;
        } else {
            EXPECT_EQ(chmod(path_.c_str(), 0500), 0);
        }
    }
    ~UnwritableFolder()
    {
        if (mounted_) {
            (void)RunCommand("umount '" + path_ + "'");
        } else {
            (void)chmod(path_.c_str(), 0700);
        }
    }
    UnwritableFolder(const UnwritableFolder &) = delete;
    UnwritableFolder &operator=(const UnwritableFolder &) = delete;

    const std::string &Path() const { return path_; }
    std::string operator/(const std::string &leaf) const { return path_ + "/" + leaf; }

private:
    std::string path_;
    bool mounted_ = false;
};

}  // namespace nuvtest

#endif
