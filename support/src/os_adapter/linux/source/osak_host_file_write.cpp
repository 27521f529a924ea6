// Writing a file a host names (a snapshot, a document) on a thread of its own, waited for with
// a bound: regular files only, opened without blocking and checked on the descriptor before
// anything is cut or written.
#include "osak_host_file.h"

#include "osak_host_file_job.h"
#include "osak_text_arg.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Bytes written at a time: a write left by its caller stops at the next piece.
constexpr size_t kWritePiece = 256 * 1024;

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
    int WriteOpened(int fd);

    std::string m_path;
    std::vector<uint8_t> m_bytes;  // the caller's, copied: the caller may go while this waits
};

int WriteJob::Work()
{
    osak::PassHostFileGate(m_path.c_str());
    // What exists and is no regular file is not even opened: opening a device may act on it,
    // and a pipe would take the bytes. A missing file is made.
    struct stat st;
    if (stat(m_path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        return OSAK_HOST_FILE_NOT_REGULAR;
    }
    if (Left()) {
        return OSAK_HOST_FILE_TIMEOUT;  // answered too late: the file is not even made
    }
    // Not cut at the open: the path may name something else by now, checked on the descriptor
    // first. O_NONBLOCK: a pipe put there meanwhile does not hold the open up waiting for a
    // reader; O_NOCTTY: a terminal does not become the process's controlling terminal.
    const int fd =
        open(m_path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) {
        return OSAK_HOST_FILE_NO_FILE;
    }
    const int iResult = WriteOpened(fd);
    const bool bClosed = close(fd) == 0;
    return iResult == OSAK_HOST_FILE_OK && !bClosed ? OSAK_HOST_FILE_WRITE_FAIL : iResult;
}

int WriteJob::WriteOpened(int fd)
{
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        return OSAK_HOST_FILE_NOT_REGULAR;
    }
    const int iFlags = fcntl(fd, F_GETFL);
    if (iFlags < 0 || fcntl(fd, F_SETFL, iFlags & ~O_NONBLOCK) != 0 || Left() ||
        ftruncate(fd, 0) != 0) {
        return OSAK_HOST_FILE_WRITE_FAIL;
    }
    size_t done = 0;
    while (done < m_bytes.size()) {
        if (Left()) {
            return OSAK_HOST_FILE_WRITE_FAIL;  // nobody waits for the rest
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
    return OSAK_HOST_FILE_OK;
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
