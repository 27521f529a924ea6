// Reading a file a host names on a reader thread of its own, waited for with a bound; the
// thread that work on such files runs on.
#include "osak_host_file.h"

#include "osak_host_file_gate.h"
#include "osak_host_file_job.h"
#include "osak_text_arg.h"

#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <system_error>
#include <thread>

namespace {

// Threads left with a file that hangs, not yet ended. Trivially destroyed: a left thread may
// end while the process exits.
std::atomic<uint32_t> g_uiLeft{0};
std::atomic<OsakHostFileGate> g_pfnGate{nullptr};

void Release(OSAK_S_HostFile *pstFile)
{
    free(pstFile->pucData);
    *pstFile = OSAK_S_HostFile{};
}

// Reads until `want` bytes are in, repeating partial and interrupted reads.
bool ReadAll(int fd, uint8_t *pucOut, size_t want)
{
    size_t got = 0;
    while (got < want) {
        ssize_t n = read(fd, pucOut + got, want - got);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;  // an error, or the file shrank since it was opened
        }
        got += static_cast<size_t>(n);
    }
    return true;
}

// A file whose size the kernel does not report (st_size 0: /proc, a few of /sys) read to its
// end as it gives its bytes, up to one byte past the bound, so that a longer one is told apart.
// Its size is then the bytes it gave.
int ReadUnsized(int fd, uint32_t uiMaxBytes, uint32_t uiFlags, OSAK_S_HostFile *pstFile)
{
    const uint64_t ullLimit = static_cast<uint64_t>(uiMaxBytes) + 1;
    uint64_t ullGot = 0;
    uint8_t *pucData = nullptr;
    uint64_t ullCap = 0;
    while (ullGot < ullLimit) {
        if (ullGot == ullCap) {
            const uint64_t ullGrown = std::min<uint64_t>(ullCap == 0 ? 4096 : ullCap * 2, ullLimit);
            auto *pucGrown =
                ullGrown > SIZE_MAX
                    ? nullptr
                    : static_cast<uint8_t *>(realloc(pucData, static_cast<size_t>(ullGrown)));
            if (pucGrown == nullptr) {
                free(pucData);
                return OSAK_HOST_FILE_NO_MEMORY;
            }
            pucData = pucGrown;
            ullCap = ullGrown;
        }
        const ssize_t n = read(fd, pucData + ullGot, static_cast<size_t>(ullCap - ullGot));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            free(pucData);
            return OSAK_HOST_FILE_READ_FAIL;
        }
        if (n == 0) {
            break;
        }
        ullGot += static_cast<uint64_t>(n);
    }
    pstFile->ullFileSize = ullGot;
    if (ullGot > uiMaxBytes && (uiFlags & OSAK_HOST_FILE_HEAD) == 0) {
        free(pucData);
        return OSAK_HOST_FILE_TOO_LARGE;
    }
    const uint32_t uiKept = ullGot < uiMaxBytes ? static_cast<uint32_t>(ullGot) : uiMaxBytes;
    if (uiKept == 0) {
        free(pucData);
        return OSAK_HOST_FILE_OK;
    }
    pstFile->pucData = pucData;
    pstFile->uiLength = uiKept;
    return OSAK_HOST_FILE_OK;
}

int ReadOpened(int fd, uint32_t uiMaxBytes, uint32_t uiFlags, OSAK_S_HostFile *pstFile)
{
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        return OSAK_HOST_FILE_NOT_REGULAR;
    }
    const int iFlags = fcntl(fd, F_GETFL);
    if (iFlags < 0 || fcntl(fd, F_SETFL, iFlags & ~O_NONBLOCK) != 0) {
        return OSAK_HOST_FILE_READ_FAIL;
    }
    if (st.st_size == 0) {
        return ReadUnsized(fd, uiMaxBytes, uiFlags, pstFile);
    }
    pstFile->ullFileSize = static_cast<uint64_t>(st.st_size);
    if (pstFile->ullFileSize > uiMaxBytes && (uiFlags & OSAK_HOST_FILE_HEAD) == 0) {
        return OSAK_HOST_FILE_TOO_LARGE;
    }
    const uint32_t want = pstFile->ullFileSize < uiMaxBytes
                              ? static_cast<uint32_t>(pstFile->ullFileSize)
                              : uiMaxBytes;
    if (want == 0) {
        return OSAK_HOST_FILE_OK;
    }
    auto *pucData = static_cast<uint8_t *>(malloc(want));
    if (pucData == nullptr) {
        return OSAK_HOST_FILE_NO_MEMORY;
    }
    if (!ReadAll(fd, pucData, want)) {
        free(pucData);
        return OSAK_HOST_FILE_READ_FAIL;
    }
    pstFile->pucData = pucData;
    pstFile->uiLength = want;
    return OSAK_HOST_FILE_OK;
}

// Everything that may wait on the file.
int ReadFile(const std::string &path, uint32_t uiMaxBytes, uint32_t uiFlags,
             OSAK_S_HostFile *pstFile)
{
    osak::PassHostFileGate(path.c_str());
    // What is no regular file is not even opened: opening a device may act on it.
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
        return OSAK_HOST_FILE_NO_FILE;
    }
    if (!S_ISREG(st.st_mode)) {
        return OSAK_HOST_FILE_NOT_REGULAR;
    }
    // The path may name something else by now: the type is checked again on the descriptor.
    // O_NONBLOCK: a pipe put there meanwhile does not hold the open up waiting for a writer;
    // O_NOCTTY: a terminal does not become the process's controlling terminal.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return OSAK_HOST_FILE_NO_FILE;
    }
    const int iResult = ReadOpened(fd, uiMaxBytes, uiFlags, pstFile);
    close(fd);
    if (iResult != OSAK_HOST_FILE_OK) {
        const uint64_t ullSize = pstFile->ullFileSize;
        Release(pstFile);
        pstFile->ullFileSize = ullSize;
    }
    return iResult;
}

class ReadJob : public osak::HostFileJob {
public:
    ReadJob(const char *pcPath, uint32_t uiMaxBytes, uint32_t uiFlags)
        : m_path(pcPath), m_uiMaxBytes(uiMaxBytes), m_uiFlags(uiFlags)
    {
    }
    int Work() override { return ReadFile(m_path, m_uiMaxBytes, m_uiFlags, &m_stFile); }
    void Drop() override { Release(&m_stFile); }
    // Once the job has answered within the wait: what it read, now the caller's.
    OSAK_S_HostFile Take()
    {
        OSAK_S_HostFile stFile = m_stFile;
        m_stFile = OSAK_S_HostFile{};
        return stFile;
    }

private:
    std::string m_path;
    uint32_t m_uiMaxBytes;
    uint32_t m_uiFlags;
    OSAK_S_HostFile m_stFile{};
};

}  // namespace

namespace osak {

void HostFileJob::Thread(const std::shared_ptr<HostFileJob> &job)
{
    pthread_setname_np(pthread_self(), "NuvHostFile");
    const int iResult = job->Work();
    bool bLeft = false;
    {
        std::lock_guard<std::mutex> lock(job->m_mu);
        bLeft = job->m_bLeft.load();
        if (bLeft) {
            job->Drop();
        } else {
            job->m_iResult = iResult;
        }
        job->m_bDone = true;
    }
    job->m_answered.notify_all();
    if (bLeft) {
        g_uiLeft.fetch_sub(1);
    }
}

int RunHostFileJob(const std::shared_ptr<HostFileJob> &job, uint32_t uiWaitMs)
{
    // Files that hang would otherwise leave a thread behind with every call.
    if (g_uiLeft.load() >= OSAK_HOST_FILE_MAX_LEFT) {
        return OSAK_HOST_FILE_BUSY;
    }
    std::thread worker;
    try {
        worker = std::thread(HostFileJob::Thread, job);
    } catch (const std::exception &) {  // no memory, or no thread
        return OSAK_HOST_FILE_NO_MEMORY;
    }
    std::unique_lock<std::mutex> lock(job->m_mu);
    if (!job->m_answered.wait_for(lock, std::chrono::milliseconds(uiWaitMs),
                                  [&] { return job->m_bDone; })) {
        // Counted until the file answers; then the thread drops what the work made.
        job->m_bLeft.store(true);
        g_uiLeft.fetch_add(1);
        lock.unlock();
        worker.detach();
        return OSAK_HOST_FILE_TIMEOUT;
    }
    const int iResult = job->m_iResult;
    lock.unlock();
    worker.join();  // it has answered: only its last lines are left
    return iResult;
}

void PassHostFileGate(const char *pcPath)
{
    if (OsakHostFileGate pfnGate = g_pfnGate.load()) {
        pfnGate(pcPath);
    }
}

}  // namespace osak

void osak_SetHostFileGate(OsakHostFileGate pfnGate)
{
    g_pfnGate.store(pfnGate);
}

uint32_t osak_HostFileThreadsLeft(void)
{
    return g_uiLeft.load();
}

extern "C" int OSAK_HostFileRead(const char *pcPath, uint32_t uiMaxBytes, uint32_t uiFlags,
                                 uint32_t uiWaitMs, OSAK_S_HostFile *pstFile)
{
    if (pstFile == nullptr) {
        return OSAK_HOST_FILE_PARAM;
    }
    *pstFile = OSAK_S_HostFile{};
    if (osak::IsNullOrEmpty(pcPath)) {
        return OSAK_HOST_FILE_PARAM;
    }
    std::shared_ptr<ReadJob> job;
    try {
        job = std::make_shared<ReadJob>(pcPath, uiMaxBytes, uiFlags);
    } catch (const std::exception &) {
        return OSAK_HOST_FILE_NO_MEMORY;
    }
    const int iResult = osak::RunHostFileJob(job, uiWaitMs);
    if (iResult != OSAK_HOST_FILE_TIMEOUT) {
        *pstFile = job->Take();  // the thread has ended: nothing else touches the job
    }
    return iResult;
}

extern "C" void OSAK_HostFileFree(OSAK_S_HostFile *pstFile)
{
    if (pstFile != nullptr) {
        Release(pstFile);
    }
}

extern "C" const char *OSAK_HostFileResultText(int iResult)
{
    static const char *const kTexts[] = {
        "ok",
        "cannot be opened",
        "not a regular file",
        "larger than its bound",
        "read failed",
        "no answer in time",
        "too many files that do not answer",
        "no memory",
        "no path",
        "write failed",
    };
    if (iResult < 0 || static_cast<size_t>(iResult) >= sizeof(kTexts) / sizeof(kTexts[0])) {
        return "unknown";
    }
    return kTexts[iResult];
}
