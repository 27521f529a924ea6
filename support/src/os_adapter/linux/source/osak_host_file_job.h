#ifndef OSAK_HOST_FILE_JOB_H_
#define OSAK_HOST_FILE_JOB_H_

// The work on a file a host names (OSAK_HostFileRead, OSAK_HostFileWrite) runs on a thread of
// its own that the caller waits for with a bound; internal to the library.

#include <stdint.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace osak {

// What a caller and the thread doing its file's work share; the thread may outlive the wait.
class HostFileJob {
public:
    virtual ~HostFileJob() = default;
    // On the thread: everything that may wait on the file; an OSAK_HOST_FILE_ result.
    virtual int Work() = 0;
    // On the thread, once the caller has stopped waiting: releases what Work made.
    virtual void Drop() {}
    // Whether the caller has stopped waiting; the work may end early then.
    bool Left() const { return m_bLeft.load(); }

private:
    friend int RunHostFileJob(const std::shared_ptr<HostFileJob> &job, uint32_t uiWaitMs);
    static void Thread(const std::shared_ptr<HostFileJob> &job);
    std::mutex m_mu;
    std::condition_variable m_answered;
    bool m_bDone = false;  // Work has returned and its result is here
    std::atomic<bool> m_bLeft{false};
    int m_iResult = 0;
};

// Runs the job's Work on a thread of its own and waits for it at most uiWaitMs: its result,
// or OSAK_HOST_FILE_TIMEOUT (the job left to its thread), OSAK_HOST_FILE_BUSY (too many jobs
// left so still wait on their files: no thread started) or OSAK_HOST_FILE_NO_MEMORY.
int RunHostFileJob(const std::shared_ptr<HostFileJob> &job, uint32_t uiWaitMs);

// Calls the test gate (osak_host_file_gate.h) when one is set.
void PassHostFileGate(const char *pcPath);

}  // namespace osak

#endif
