#ifndef LOG_WRITER_H_
#define LOG_WRITER_H_

#include <pthread.h>

#include <atomic>
#include <cstdint>

#include "log_file.h"

namespace logrid {

// How long a writer thread may sit in one call into the system (a write, an open, a rename)
// before it counts as stuck: storage that stopped answering. From then on no thread that
// logs waits for that file, and lines that find its queue full are dropped and counted.
constexpr int kStallMs = 100;
// The longest any caller waits for a writer, stuck or not.
constexpr int kWaitCapMs = 2000;
// Each of a log's two queue buffers. A line is at most 16,383 bytes.
constexpr uint32_t kQueueBytes = 128 * 1024;

struct Worker;

// The writer of one log. Threads that log put their finished lines into the log's queue and
// wait, for a bounded time, until a writer thread has written them; only writer threads open,
// rotate and write files (LogFile), so a file whose storage stops answering holds up the
// thread writing it and nothing else.
//
// Writer threads (log_writer.cpp): one for the process, started by the first line and ended
// when no log takes lines any more (every log closed or paused: joined by that close or pause)
// or at unload, takes the logs that have work in turn. When it has been stuck in a call for kStallMs,
// the next caller that waits leaves it to that log and starts another for the rest; the stuck
// one ends once its file answers and it has finished that log's run of work. A log is written
// by one thread at a time, so its lines keep their order.
//
// A log's queue is two buffers: a writer takes the one filled so far and writes it with a
// gathered writev per run of lines while callers fill the other. A caller waits until its line
// is written, so a line is in the file when its TraceOut returns, as before; it stops waiting
// once the thread writing its log has been stuck for kStallMs (at once when it already has
// been), and never waits longer than kWaitCapMs. A line that finds the queue full while its
// file is stuck is dropped and counted; the file says "<n> lines dropped" where they are
// missing once it answers again.
//
// Every field below that is not atomic is guarded by the writers' one lock (log_writer.cpp),
// which callers hold to queue and writer threads only between runs of work, never across a
// call into the system.
class LogWriter {
public:
    LogWriter(const char *dir, const char *name);
    LogWriter(const LogWriter &) = delete;
    LogWriter &operator=(const LogWriter &) = delete;

    void SetMaxSize(int bytes);
    void SetFileCount(int count);

    // A record line for the file: its open-or-rotate step, then the line.
    void Line(const char *text, int len);
    // A record that puts nothing into the file (filtered, Android only, dropped whole): the
    // open-or-rotate step all the same. Taken without a wait while the file is open and below
    // its size limit, since then the step touches no file.
    void Check();
    // Resume's step: a file that no longer exists is made anew. Lets a closed log take lines
    // again.
    void Reopen();
    // Waits, as a line does, until what was queued before is written.
    void Flush();
    // The log is paused: it takes no lines until Reopen, its file stays open.
    void Pause();
    // Closes the file after what is queued; takes no more lines until Reopen. Waits as a line
    // does; true when the file was closed in time.
    bool Close();
    // The log lets go of its writer (after Close): freed now, or by the thread that writes it
    // once its file answers.
    void Release();

    // At unload, after every log was closed: ends the writer threads, waiting as a line does;
    // a thread stuck on a file is let go.
    static void StopAll();

private:
    friend struct Pool;
    enum Kind : uint32_t { kLine, kCheck, kReopen };
    struct Entry;

    ~LogWriter();

    static uint32_t EntrySize(int len);

    // Callers, under the lock.
    uint64_t Put(Kind kind, const char *text, int len);
    bool EnsureBuffers();
    void MakeReady();
    bool Idle() const;
    bool HasWork() const;
    bool Stuck(int64_t now);
    template <typename Done>
    bool WaitUntil(Done done);

    // Under the lock: whether the log takes lines (the service thread ends when none does).
    void MarkClosed();
    void SetLive(bool live);
    void EndIdleService();

    // A writer thread, with the lock held on entry and exit: one run of this log's work.
    void Step(Worker *self);
    void Process(const char *buf, uint32_t used, unsigned dropsAtEnd);
    void RunChecks(uint32_t n);

    pthread_cond_t m_done;  // callers wait for their line, for room, for the close

    char *m_fill;   // the buffer callers fill
    char *m_spare;  // the other one; null while a writer thread writes it
    uint32_t m_fillUsed;
    Entry *m_lastCheck;  // a check entry at the end of m_fill, which the next check joins
    uint64_t m_lastSeq;  // of the last entry queued
    unsigned m_dropped;  // lines dropped since the last one queued
    bool m_closed;       // Close: no lines until Reopen
    bool m_live;         // counted among the logs that take lines
    bool m_closeFile;    // close the file once the queue is empty
    bool m_orphan;       // released while queued or written: the writer thread frees it
    bool m_fileOpen;     // as the writer thread last saw it
    bool m_ready;        // in the list of logs with work
    LogWriter *m_nextReady;
    Worker *m_worker;  // the writer thread working on it now

    std::atomic<uint64_t> m_written{0};        // seq of the last entry done
    std::atomic<uint32_t> m_pendingChecks{0};  // checks taken without the lock (see Check)
    std::atomic<bool> m_quiet{false};          // the file is open and below its limit
    std::atomic<int> m_maxSize;
    std::atomic<int> m_fileCount{1};

    LogFile m_file;  // only the writer thread working on the log touches it
};

}  // namespace logrid

#endif
