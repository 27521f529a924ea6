// Writing a file a host names (a snapshot, a document) on a thread of its own, waited for with
// a bound: regular files only, checked before anything is made, and saved whole or not at all.
// The bytes go into a new file beside the target, flushed to the storage, which then takes the
// target's place in one rename: a save that fails or is given up leaves the last good file as
// it was and nothing of its own behind.
#include "osak_host_file.h"

#include "osak_host_file_job.h"
#include "osak_text_arg.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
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

// The new file of a save is named ".<name>.save-<pid>-<n>" beside its target: the start of
// those names for a target.
std::string TempPrefix(const std::string &target)
{
    const size_t slash = target.rfind('/');
    const std::string name = target.substr(slash == std::string::npos ? 0 : slash + 1);
    return "." + name.substr(0, kNameKept) + ".save-";
}

// The pid of a temp file name "<prefix><pid>-<n>", or 0 when the name is not one.
pid_t TempPid(const char *pcName, const std::string &prefix)
{
    if (strncmp(pcName, prefix.c_str(), prefix.size()) != 0) {
        return 0;
    }
    const char *p = pcName + prefix.size();
    char *end = nullptr;
    errno = 0;
    const long pid = strtol(p, &end, 10);
    if (end == p || *end != '-' || errno != 0 || pid <= 0 || pid > INT32_MAX ||
        !(p[0] >= '0' && p[0] <= '9')) {
        return 0;
    }
    const char *n = end + 1;
    if (*n == '\0') {
        return 0;
    }
    for (; *n != '\0'; ++n) {
        if (*n < '0' || *n > '9') {
            return 0;
        }
    }
    return static_cast<pid_t>(pid);
}

// Whether the descriptor and the path are still the same file.
bool SameFile(int fd, const std::string &path)
{
    struct stat byFd;
    struct stat byPath;
    return fstat(fd, &byFd) == 0 && lstat(path.c_str(), &byPath) == 0 &&
           byFd.st_dev == byPath.st_dev && byFd.st_ino == byPath.st_ino;
}

// Removes the new files that saves of the target left when their process died mid-way (a
// SIGKILL leaves one for good, and a snapshot's is megabytes). A saver holds a lock on its new
// file from making it to putting it in place: a file nobody holds a lock on belongs to no live
// saver, whatever process now has the pid in its name (pids are reused). Where the file system
// has no locks, a file whose pid no process has any more is one of the dead.
void RemoveDeadTemps(const std::string &target)
{
    const std::string prefix = TempPrefix(target);
    const std::string folder = FolderOf(target);
    DIR *dir = opendir(folder.c_str());
    if (dir == nullptr) {
        return;
    }
    std::vector<std::pair<std::string, pid_t>> found;
    for (struct dirent *e = readdir(dir); e != nullptr; e = readdir(dir)) {
        const pid_t pid = TempPid(e->d_name, prefix);
        if (pid != 0) {
            found.push_back({folder + "/" + e->d_name, pid});
        }
    }
    closedir(dir);
    for (const auto &temp : found) {
        // Either way of opening serves the lock: a save may have given its file a mode that
        // lets its owner write it but not read it.
        const int flags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
        int fd = open(temp.first.c_str(), O_RDONLY | flags);
        if (fd < 0 && errno == EACCES) {
            fd = open(temp.first.c_str(), O_WRONLY | flags);
        }
        struct stat st;
        if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            if (fd >= 0) {
                close(fd);
            }
            continue;
        }
        bool bDead = false;
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
            bDead = true;
        } else if (errno != EWOULDBLOCK && errno != EINTR) {
            // No locks here: the pid tells.
            bDead = temp.second != getpid() && kill(temp.second, 0) != 0 && errno == ESRCH;
        }
        // Still the file that was looked at: a saver that made it meanwhile finds it gone
        // once it holds its lock, and makes another.
        if (bDead && SameFile(fd, temp.first)) {
            unlink(temp.first.c_str());
        }
        close(fd);
    }
}

// Gives the new file the replaced file's owner, group and mode as far as the caller may: the
// OSAK_HOST_FILE_*_NOT_KEPT flags of what it could not give.
uint32_t GiveOldAttributes(int fd, const struct stat *pstOld)
{
    // Owner and group at once where the caller may give both; else the group alone, which a
    // member of the group may give (a shared file then stays open to its group); the mode
    // after, since a change of owner clears the set-id bits.
    if (fchown(fd, pstOld->st_uid, pstOld->st_gid) != 0) {
        int iKept = fchown(fd, static_cast<uid_t>(-1), pstOld->st_gid);
        (void)iKept;
    }
    int iKept = fchmod(fd, pstOld->st_mode & 07777);
    (void)iKept;
    struct stat stNew;
    if (fstat(fd, &stNew) != 0) {
        return OSAK_HOST_FILE_OWNER_NOT_KEPT | OSAK_HOST_FILE_GROUP_NOT_KEPT |
               OSAK_HOST_FILE_MODE_NOT_KEPT;
    }
    uint32_t uiNotKept = 0;
    if (stNew.st_uid != pstOld->st_uid) {
        uiNotKept |= OSAK_HOST_FILE_OWNER_NOT_KEPT;
    }
    if (stNew.st_gid != pstOld->st_gid) {
        uiNotKept |= OSAK_HOST_FILE_GROUP_NOT_KEPT;
    }
    if ((stNew.st_mode & 07777) != (pstOld->st_mode & 07777)) {
        uiNotKept |= OSAK_HOST_FILE_MODE_NOT_KEPT;
    }
    return uiNotKept;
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
    // Of a save that answered OSAK_HOST_FILE_OK: what of the replaced file was not kept.
    uint32_t NotKept() const { return m_uiNotKept; }

private:
    int CheckTarget(const std::string &target, struct stat *pstOld, bool *pbExists);
    int MakeNew(const std::string &target, const struct stat *pstOld, std::string *pNew);
    int WriteNew(int fd);

    std::string m_path;
    std::vector<uint8_t> m_bytes;  // the caller's, copied: the caller may go while this waits
    uint32_t m_uiNotKept = 0;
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

// Makes the new file beside the target, with a name nobody else uses, and holds a lock on it
// until it is closed (a later save removes only files nobody holds): the target's mode, group
// and owner when it replaces one (as far as the caller may give them), else 0666 less the
// umask. Its descriptor, or -1 with errno set.
int WriteJob::MakeNew(const std::string &target, const struct stat *pstOld, std::string *pNew)
{
    const size_t slash = target.rfind('/');
    const std::string head = target.substr(0, slash == std::string::npos ? 0 : slash + 1) +
                             TempPrefix(target) + std::to_string(getpid()) + "-";
    for (int i = 0; i < 100; ++i) {
        *pNew = head + std::to_string(g_uiSaves.fetch_add(1));
        const mode_t mode = pstOld != nullptr ? S_IRUSR | S_IWUSR : 0666;
        const int fd =
            open(pNew->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, mode);
        if (fd < 0 && errno == EEXIST) {
            continue;
        }
        if (fd < 0) {
            return -1;
        }
        if (flock(fd, LOCK_EX | LOCK_NB) != 0 && (errno == EWOULDBLOCK || errno == EINTR)) {
            // Another save took it for a dead one's in the moment before the lock: it goes.
            close(fd);
            continue;
        }
        if (!SameFile(fd, *pNew)) {
            close(fd);  // removed in that moment
            continue;
        }
        if (pstOld != nullptr) {
            m_uiNotKept = GiveOldAttributes(fd, pstOld);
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
    RemoveDeadTemps(target);
    std::string fresh;
    const int fd = MakeNew(target, bExists ? &stOld : nullptr, &fresh);
    if (fd < 0) {
        return errno == ENOSPC || errno == EDQUOT ? OSAK_HOST_FILE_WRITE_FAIL
                                                  : OSAK_HOST_FILE_NO_FILE;
    }
    iResult = WriteNew(fd);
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
    // Closed (and the lock let go) only once the file is in place or removed. Its bytes were
    // flushed and checked by fsync before the rename.
    close(fd);
    return iResult;
}

}  // namespace

extern "C" int OSAK_HostFileWriteEx(const char *pcPath, const void *pvData, uint32_t uiLength,
                                    uint32_t uiWaitMs, uint32_t *puiNotKept)
{
    if (puiNotKept != nullptr) {
        *puiNotKept = 0;
    }
    if (osak::IsNullOrEmpty(pcPath) || (pvData == nullptr && uiLength != 0)) {
        return OSAK_HOST_FILE_PARAM;
    }
    std::shared_ptr<WriteJob> job;
    try {
        job = std::make_shared<WriteJob>(pcPath, pvData, uiLength);
    } catch (const std::exception &) {
        return OSAK_HOST_FILE_NO_MEMORY;
    }
    const int iResult = osak::RunHostFileJob(job, uiWaitMs);
    if (iResult == OSAK_HOST_FILE_OK && puiNotKept != nullptr) {
        *puiNotKept = job->NotKept();  // the job has ended: RunHostFileJob saw its answer
    }
    return iResult;
}

extern "C" int OSAK_HostFileWrite(const char *pcPath, const void *pvData, uint32_t uiLength,
                                  uint32_t uiWaitMs)
{
    return OSAK_HostFileWriteEx(pcPath, pvData, uiLength, uiWaitMs, nullptr);
}
