// Reading a file a host names on a reader thread of its own, waited for with a bound.
#include "osak_host_file.h"

#include "osak_host_file_gate.h"
#include "osak_text_arg.h"

#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

namespace {

// Reader threads left with a file that hangs, not yet ended. Trivially destroyed: a left thread
// may end while the process exits.
std::atomic<uint32_t> g_uiLeft{0};
std::atomic<OsakHostFileGate> g_pfnGate{nullptr};

// What the caller and its reader thread share; the thread may outlive the caller's wait.
struct Shared {
    std::mutex mu;
    std::condition_variable answered;
    bool bDone = false;  // the thread has put its result here
    bool bLeft = false;  // the caller stopped waiting: the thread frees what it read
    int iResult = OSAK_HOST_FILE_READ_FAIL;
    OSAK_S_HostFile stFile{};
};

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

int ReadOpened(int fd, uint32_t uiMaxBytes, uint32_t uiFlags, OSAK_S_HostFile *pstFile)
{
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        return OSAK_HOST_FILE_NOT_REGULAR;
    }
    pstFile->ullFileSize = static_cast<uint64_t>(st.st_size);
    if (pstFile->ullFileSize > uiMaxBytes && (uiFlags & OSAK_HOST_FILE_HEAD) == 0) {
        return OSAK_HOST_FILE_TOO_LARGE;
    }
    const int iFlags = fcntl(fd, F_GETFL);
    if (iFlags < 0 || fcntl(fd, F_SETFL, iFlags & ~O_NONBLOCK) != 0) {
        return OSAK_HOST_FILE_READ_FAIL;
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

// The reader thread's work: everything that may wait on the file.
int ReadFile(const std::string &path, uint32_t uiMaxBytes, uint32_t uiFlags,
             OSAK_S_HostFile *pstFile)
{
    if (OsakHostFileGate pfnGate = g_pfnGate.load()) {
        pfnGate(path.c_str());
    }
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

void ReaderThread(const std::shared_ptr<Shared> &shared, const std::string &path,
                  uint32_t uiMaxBytes, uint32_t uiFlags)
{
    pthread_setname_np(pthread_self(), "NuvHostFile");
    OSAK_S_HostFile stFile{};
    const int iResult = ReadFile(path, uiMaxBytes, uiFlags, &stFile);
    bool bLeft = false;
    {
        std::lock_guard<std::mutex> lock(shared->mu);
        bLeft = shared->bLeft;
        if (bLeft) {
            Release(&stFile);
        } else {
            shared->iResult = iResult;
            shared->stFile = stFile;
        }
        shared->bDone = true;
    }
    shared->answered.notify_all();
    if (bLeft) {
        g_uiLeft.fetch_sub(1);
    }
}

}  // namespace

void osak_SetHostFileGate(OsakHostFileGate pfnGate)
{
    g_pfnGate.store(pfnGate);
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
    // Files that hang would otherwise leave a thread behind with every read.
    if (g_uiLeft.load() >= OSAK_HOST_FILE_MAX_LEFT) {
        return OSAK_HOST_FILE_BUSY;
    }
    std::shared_ptr<Shared> shared;
    std::thread reader;
    try {
        shared = std::make_shared<Shared>();
        reader = std::thread(ReaderThread, shared, std::string(pcPath), uiMaxBytes, uiFlags);
    } catch (const std::exception &) {  // no memory, or no thread
        return OSAK_HOST_FILE_NO_MEMORY;
    }
    std::unique_lock<std::mutex> lock(shared->mu);
    if (!shared->answered.wait_for(lock, std::chrono::milliseconds(uiWaitMs),
                                   [&] { return shared->bDone; })) {
        // Counted until the file answers; then the thread frees what it read.
        shared->bLeft = true;
        g_uiLeft.fetch_add(1);
        lock.unlock();
        reader.detach();
        return OSAK_HOST_FILE_TIMEOUT;
    }
    *pstFile = shared->stFile;
    shared->stFile = OSAK_S_HostFile{};
    const int iResult = shared->iResult;
    lock.unlock();
    reader.join();  // it has answered: only its last lines are left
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
    };
    if (iResult < 0 || static_cast<size_t>(iResult) >= sizeof(kTexts) / sizeof(kTexts[0])) {
        return "unknown";
    }
    return kTexts[iResult];
}
