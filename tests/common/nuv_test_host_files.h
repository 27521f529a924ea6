#ifndef NUV_TEST_HOST_FILES_H_
#define NUV_TEST_HOST_FILES_H_

// Paths of every kind a host may name where the layer reads a file of its own choosing (a start
// image, a picture) or writes one (a snapshot): a good file, pipes that never answer (nobody
// writes to or reads from one; the other's writer and reader is silent), a few sparse gigabytes,
// a folder, an endless device, a file without permissions and a missing one. Only the good file,
// and the unreadable one when the tests run as root (which reads it all the same), hold the
// picture the layer should take; a writer makes or replaces only the regular files (the good
// one, the sparse one, the missing one, and the one without permissions as root).

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "nuv_test_fifo.h"
#include "nuv_test_files.h"

namespace nuvtest {

class HostFileKinds {
public:
    struct Kind {
        std::string what;
        std::string path;
        bool taken;    // the layer reads the picture from it
        bool written;  // a writer makes or replaces it
    };

    // The good file and the unreadable one are copies of `picture`.
    HostFileKinds(const ScratchDir &dir, const std::string &picture)
        : lonely_(dir / "lonely.pipe"), quiet_(dir / "quiet.pipe")
    {
        const std::string bytes = ReadFile(picture);
        WriteFile(dir / "good.bmp", bytes);
        WriteFile(dir / "locked.bmp", bytes);
        EXPECT_EQ(chmod((dir / "locked.bmp").c_str(), 0), 0);
        WriteFile(dir / "huge.bmp", "");
        EXPECT_EQ(truncate((dir / "huge.bmp").c_str(), static_cast<off_t>(3ll << 30)), 0);
        EXPECT_EQ(mkdir((dir / "folder.bmp").c_str(), 0700), 0);
        writer_ = open(quiet_.Path().c_str(), O_RDWR | O_NONBLOCK);
        EXPECT_GE(writer_, 0);
        quiet_.AlsoFree(lonely_);
        const bool root = geteuid() == 0;
        kinds_ = {
            {"a good file", dir / "good.bmp", true, true},
            {"a pipe nobody writes to", lonely_.Path(), false, false},
            {"a pipe whose writer is silent", quiet_.Path(), false, false},
            {"three sparse gigabytes", dir / "huge.bmp", false, true},
            {"a folder", dir / "folder.bmp", false, false},
            {"an endless device", "/dev/zero", false, false},
            {"an unreadable file", dir / "locked.bmp", root, root},
            {"a missing file", dir / "missing.bmp", false, true},
        };
    }
    ~HostFileKinds()
    {
        if (writer_ >= 0) {
            close(writer_);
        }
    }
    HostFileKinds(const HostFileKinds &) = delete;
    HostFileKinds &operator=(const HostFileKinds &) = delete;

    const std::vector<Kind> &All() const { return kinds_; }
    // Starts a call that may wait on one of the pipes (when the layer opened one as it should
    // not); the pipes free it at the end and it is joined.
    CallOnThread &Run(std::function<int()> call) { return quiet_.Run(std::move(call)); }

private:
    // The calls are the quiet pipe's, which is destroyed first and frees the lonely one too.
    BlockingFifo lonely_;
    BlockingFifo quiet_;
    int writer_ = -1;
    std::vector<Kind> kinds_;
};

}  // namespace nuvtest

#endif
