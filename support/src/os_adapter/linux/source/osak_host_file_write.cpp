// Writing a file a host names (a snapshot, a document) on a thread of its own, waited for with
// a bound: regular files only, checked before anything is made, and saved whole or not at all.
// The bytes go into a new file beside the target, flushed to the storage, which then takes the
// target's place in one rename: a save that fails or is given up leaves the last good file as
// it was and nothing of its own behind.
#include "osak_host_file.h"

#include "osak_host_file_job.h"
#include "osak_text_arg.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

namespace {

// Bytes written at a time: a write left by its caller stops at the next piece.
constexpr size_t kWritePiece = 256 * 1024;
// Links followed from the path to the file it names, as the system's own bound.
constexpr int kMaxLinks = 40;
// Of the target's name, at most this much goes into the new file's name, which must stay
// within the system's bound on a name however long the target's is.
constexpr size_t kNameKept = 160;

std::atomic<uint32_t> g_uiSaves{0};

std::string FolderOf(const std::string &path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The file the path names, through links at its end: the file a link names is replaced, the
// link stays. Only the last component is followed (the folders stay as the caller named them,
// so that a path through a folder link or /proc/<pid>/root keeps its view). False for a link
// that names nothing (a save would put a file somewhere the caller did not name) or a loop.
bool FollowLinks(std::string *path)
{
    for (int i = 0; i < kMaxLinks; ++i) {
        struct stat st;
        if (lstat(path->c_str(), &st) != 0) {
            return errno == ENOENT;  // a new file at the path
        }
        if (!S_ISLNK(st.st_mode)) {
            return true;
        }
        char target[PATH_MAX];
        const ssize_t n = readlink(path->c_str(), target, sizeof(target) - 1);
        if (n <= 0) {
            return false;
        }
        target[n] = '\0';
        if (target[0] == '/') {
            *path = target;
        } else {
            *path = FolderOf(*path) + "/" + target;
        }
        if (stat(path->c_str(), &st) != 0) {
            return false;  // the link names nothing
        }
    }
    return false;
}

class WriteJob : public osak::HostFileJob {
public:
    WriteJob(const char *pcPath, const void *pvData, uint32_t uiLength)
        : m_path(pcPath),
          m_bytes(static_cast<const uint8_t *>(pvData),
                  static_cast<const uint8_t *>(pvData) + uiLength)
    {
    }
    int Work() override;

private:
    int CheckTarget(const std::string &target, struct stat *pstOld, bool *pbExists);
    int MakeNew(const std::string &target, const struct stat *pstOld, std::string *pNew);
    int WriteNew(int fd);

    std::string m_path;
    std::vector<uint8_t> m_bytes;  // the caller's, copied: the caller may go while this waits
};

// The file to replace: a regular file the caller may write, or none yet. It is opened (with
// O_NONBLOCK, without cutting it) only to check that it may be written and is a regular file
// on the descriptor: the path may name something else by now.
int WriteJob::CheckTarget(const std::string &target, struct stat *pstOld, bool *pbExists)
{
    // What exists and is no regular file is not even opened: opening a device may act on it,
    // and a pipe would take the bytes.
    *pbExists = stat(target.c_str(), pstOld) == 0;
    if (!*pbExists) {
        return errno == ENOENT ? OSAK_HOST_FILE_OK : OSAK_HOST_FILE_NO_FILE;
    }
    if (!S_ISREG(pstOld->st_mode)) {
        return OSAK_HOST_FILE_NOT_REGULAR;
    }
    // O_NOCTTY: a terminal put there meanwhile does not become the controlling terminal.
    const int fd = open(target.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return OSAK_HOST_FILE_NO_FILE;
    }
    const bool bRegular = fstat(fd, pstOld) == 0 && S_ISREG(pstOld->st_mode);
    close(fd);
    return bRegular ? OSAK_HOST_FILE_OK : OSAK_HOST_FILE_NOT_REGULAR;
}

// Makes the new file beside the target, with a name nobody else uses: the target's mode and
// owner when it replaces one (as far as the caller may give them), else 0666 less the umask.
// Its descriptor, or -1 with errno set.
int WriteJob::MakeNew(const std::string &target, const struct stat *pstOld, std::string *pNew)
{
    const size_t slash = target.rfind('/');
    const std::string name = target.substr(slash == std::string::npos ? 0 : slash + 1);
    const std::string head = target.substr(0, slash == std::string::npos ? 0 : slash + 1) + "." +
                             name.substr(0, kNameKept) + ".save-" + std::to_string(getpid()) + "-";
    for (int i = 0; i < 100; ++i) {
        *pNew = head + std::to_string(g_uiSaves.fetch_add(1));
        const mode_t mode = pstOld != nullptr ? S_IRUSR | S_IWUSR : 0666;
        const int fd =
            open(pNew->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, mode);
        if (fd < 0 && errno == EEXIST) {
            continue;
        }
        if (fd >= 0 && pstOld != nullptr) {
            // As far as the caller may: one that may write the file but not own it makes the
            // new one its own (fchown fails), with the old mode all the same.
            int iKept = fchown(fd, pstOld->st_uid, pstOld->st_gid);
            iKept = fchmod(fd, pstOld->st_mode & 07777);
            (void)iKept;
        }
        return fd;
    }
    errno = EEXIST;
    return -1;
}

int WriteJob::WriteNew(int fd)
{
    size_t done = 0;
    while (done < m_bytes.size()) {
        if (Left()) {
            return OSAK_HOST_FILE_TIMEOUT;  // nobody waits for the rest
        }
        const size_t piece = std::min(kWritePiece, m_bytes.size() - done);
        const ssize_t n = write(fd, m_bytes.data() + done, piece);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return OSAK_HOST_FILE_WRITE_FAIL;  // storage full, or an error of the device
        }
        done += static_cast<size_t>(n);
    }
    // On the storage before it takes the target's place: a crash then leaves one file or the
    // other, whole.
    return fsync(fd) == 0 ? OSAK_HOST_FILE_OK : OSAK_HOST_FILE_WRITE_FAIL;
}

int WriteJob::Work()
{
    osak::PassHostFileGate(m_path.c_str());
    std::string target = m_path;
    if (!FollowLinks(&target)) {
        return OSAK_HOST_FILE_NO_FILE;
    }
    struct stat stOld;
    bool bExists = false;
    int iResult = CheckTarget(target, &stOld, &bExists);
    if (iResult != OSAK_HOST_FILE_OK) {
        return iResult;
    }
    if (Left()) {
        return OSAK_HOST_FILE_TIMEOUT;  // answered too late: nothing is made
    }
    std::string fresh;
    const int fd = MakeNew(target, bExists ? &stOld : nullptr, &fresh);
    if (fd < 0) {
        return errno == ENOSPC || errno == EDQUOT ? OSAK_HOST_FILE_WRITE_FAIL
                                                  : OSAK_HOST_FILE_NO_FILE;
    }
    iResult = WriteNew(fd);
    if (close(fd) != 0 && iResult == OSAK_HOST_FILE_OK) {
        iResult = OSAK_HOST_FILE_WRITE_FAIL;
    }
    if (iResult == OSAK_HOST_FILE_OK) {
        osak::PassHostFileGate(fresh.c_str());
        if (Left()) {
            iResult = OSAK_HOST_FILE_TIMEOUT;
        } else if (rename(fresh.c_str(), target.c_str()) != 0) {
            iResult = OSAK_HOST_FILE_WRITE_FAIL;
        }
    }
    if (iResult != OSAK_HOST_FILE_OK) {
        unlink(fresh.c_str());
    }
    return iResult;
}

}  // namespace

extern "C" int OSAK_HostFileWrite(const char *pcPath, const void *pvData, uint32_t uiLength,
                                  uint32_t uiWaitMs)
{
    if (osak::IsNullOrEmpty(pcPath) || (pvData == nullptr && uiLength != 0)) {
        return OSAK_HOST_FILE_PARAM;
    }
    std::shared_ptr<WriteJob> job;
    try {
        job = std::make_shared<WriteJob>(pcPath, pvData, uiLength);
    } catch (const std::exception &) {
        return OSAK_HOST_FILE_NO_MEMORY;
    }
    return osak::RunHostFileJob(job, uiWaitMs);
}
