// Copying a file by descriptors.
#include "osak_file.h"

#include "osak_text_arg.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr size_t kBlock = 512;

// Reads one block, repeating a read interrupted by a signal. -1 on error.
ssize_t ReadBlock(int fd, char *buf)
{
    ssize_t n;
    do {
        n = read(fd, buf, kBlock);
    } while (n < 0 && errno == EINTR);
    return n;
}

// Writes all of buf, continuing partial and interrupted writes. false on error.
bool WriteAll(int fd, const char *buf, size_t len)
{
    while (len > 0) {
        ssize_t n = write(fd, buf, len);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        buf += n;
        len -= static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

extern "C" int OSAK_CopyFile(const char *pcSource, const char *pcTarget)
{
    if (osak::IsNullOrEmpty(pcSource) || osak::IsNullOrEmpty(pcTarget)) {
        return -1;
    }
    int in = open(pcSource, O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        return -1;
    }
    struct stat src;
    if (fstat(in, &src) != 0) {
        close(in);
        return -1;
    }
    // Opening the source itself as the target would truncate it before a byte is read.
    struct stat dst;
    if (stat(pcTarget, &dst) == 0 && dst.st_dev == src.st_dev && dst.st_ino == src.st_ino) {
        close(in);
        errno = EINVAL;
        return -1;
    }
    int out = open(pcTarget, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, src.st_mode & 0777);
    if (out < 0) {
        close(in);
        return -1;
    }
    char buf[kBlock];
    bool failed = false;
    for (;;) {
        ssize_t n = ReadBlock(in, buf);
        if (n == 0) {
            break;
        }
        if (n < 0 || !WriteAll(out, buf, static_cast<size_t>(n))) {
            failed = true;
            break;
        }
    }
    close(in);
    if (close(out) != 0) {
        failed = true;
    }
    return failed ? -1 : 0;
}
