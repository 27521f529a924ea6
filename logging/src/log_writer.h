#ifndef LOG_WRITER_H_
#define LOG_WRITER_H_

#include <pthread.h>

#include <atomic>
#include <cstdint>

#include "log_file.h"

namespace logrid {

// How long the thread writing a log may sit in one call into the system (a write, an open, a
// rename) before the log counts as stuck: storage that stopped answering. From then on no other
// thread waits for that file, and lines that find its queue full are dropped and counted.
constexpr int kStallMs = 100;
// The longest any caller waits for another thread's writing, stuck or not, counted from the
// start of its call whatever its line's way: waiting for room in the queue, for its line, and
// writing other callers' lines as the holder of the role.
constexpr int kWaitCapMs = 2000;
// Each of a log's two queue buffers. A line is at most 16,383 bytes.
constexpr uint32_t kQueueBytes = 128 * 1024;

// A line queued from a buffer the caller shares (LogWriter::Queue), and when its call stops
// waiting for it (LogWriter::CallDeadline, taken as the call begins).
struct LineTicket {
    uint64_t seq;
    int64_t deadlineMs;
};

// The writer of one log. The threads that log write its file themselves, one at a time: the
// thread that holds the log's writing role runs the open-or-rotate step and writes. A caller
// that finds the role free takes it and writes its own line with one call into the system, on
// its own thread; one that finds it held puts its finished line into the log's queue and
// waits, bounded, while the holder writes everything queued with one writev before it lets the
// role go (flat combining: under contention, one write carries many threads' lines). A line is
// therefore in the file when its call returns.
//
// A file that stops answering holds the one thread sitting in the call into the system: that
// caller stays in its own writing until the file answers, then writes what was queued meanwhile
// and returns. Once that call has lasted kStallMs, no other caller waits for the log: lines go
// into the queue while it has room, else they are dropped and counted, and the file says
// "<n> lines dropped" where they are missing once it answers. Other logs do not notice.
//
// The queue is two buffers: the holder takes the one filled so far and writes it while callers
// fill the other. Under contention the holder waits a moment for the callers it has just served
// to queue their next lines, so that one write carries a line of every thread logging; after a
// few rounds it hands the role to a caller still waiting for its line, so that no call is held
// for long by others' lines; past its own call's deadline it writes one more round and lets the
// role go. A waiting caller looks at its line while the holder makes progress, and sleeps on a
// futex otherwise; one that may run on one processor only, the holder's, yields it instead.
//
// Every field below that is not atomic is guarded by m_mu, which no thread holds across a call
// into the system; m_file is touched only by the holder of the role.
class LogWriter {
public:
    LogWriter(const char *dir, const char *name);
    // Only once no thread uses the log any more (see LogManager's pins).
    ~LogWriter();
    LogWriter(const LogWriter &) = delete;
    LogWriter &operator=(const LogWriter &) = delete;

    void SetMaxSize(int bytes);
    void SetFileCount(int count);

    // A record line for the file: its open-or-rotate step, then the line. The text is the
    // caller's own, used only during the call.
    void Line(const char *text, int len);
    // A record line built in a buffer the caller shares with other threads: copied into the
    // queue, with no call into the system, so that the caller can let the buffer go before
    // Await writes it. The ticket's seq is 0 when the line was not queued (the log is closed,
    // or the queue is full while its file is stuck or past the ticket's deadline).
    void Queue(const char *text, int len, LineTicket *ticket);
    // Returns once the line Queue gave this ticket for is written, as Line does.
    void Await(const LineTicket &ticket);
    // When a call that begins now stops waiting (MonotonicMs).
    static int64_t CallDeadline();
    // A record that puts nothing into the file (filtered, Android only, dropped whole): the
    // open-or-rotate step all the same. Taken without a wait while the file is open and below
    // its size limit, since then the step touches no file: the next writer runs it.
    void Check();
    // Resume's step: a file that no longer exists is made anew. Lets a closed log take lines
    // again.
    void Reopen();
    // Waits, as a line does, until what was queued before is written.
    void Flush();
    // Closes the file after what is queued and takes no more lines until Reopen. Waits as a
    // line does; when the file does not answer, the thread stuck writing it closes it once it
    // does. True when the file was closed in time.
    //
    // At unload (untilMs, on MonotonicMs, not 0) it waits until then for a holder that counts
    // as stuck too: a caller kept off the processor for a while under load finishes its write
    // before the process lets go of the log, and only a file that still does not answer by
    // then is left to its caller.
    bool Close(int64_t untilMs = 0);

private:
    enum Kind : uint32_t { kLine, kCheck, kReopen };
    struct Entry;
    class Hold;

    static uint32_t EntrySize(int len);

    // Under m_mu.
    void TakeRole();
    void Submit(Hold &hold, Kind kind, const char *text, int len, int64_t deadline);
    uint64_t Put(Hold &hold, Kind kind, const char *text, int len, int64_t deadline, bool mayWrite);
    bool EnsureBuffers();
    bool HasWork() const;
    bool Stuck(int64_t nowMs) const;
    template <typename Done>
    bool WaitFor(Hold &hold, Done done, bool mayWrite, uint64_t seq, int64_t deadline,
                 bool evenStuck = false);
    // Writes what is queued, holding the role (taken by the caller), and lets the role go and
    // the lock.
    void Drain(Hold &hold, int64_t deadline);

    // Without m_mu.
    template <typename News>
    void Sleep(int64_t untilMs, News news);
    void WakeWaiters();

    // The holder of the role, without m_mu.
    void RunEntry(Kind kind, const char *text, int len, unsigned n);
    void Process(const char *buf, uint32_t used, unsigned dropsAtEnd);
    void RunChecks(uint32_t n);

    pthread_mutex_t m_mu;

    char *m_fill;   // the buffer callers fill
    char *m_spare;  // the other one; null while the holder writes it
    uint32_t m_fillUsed;
    Entry *m_lastCheck;      // a check entry at the end of m_fill, which the next check joins
    uint64_t m_lastSeq;      // of the last entry queued or written directly
    unsigned m_dropped;      // lines dropped since the last one queued
    bool m_closed;           // Close: no lines until Reopen
    bool m_closeFile;        // close the file once the queue is empty
    uint64_t m_unownedUpTo;  // the last seq of a line whose caller stopped waiting for it
    uint64_t m_maxAwaited;   // the last seq a caller waited for
    int m_roomWaiters;       // callers waiting for room in the queue

    // On cache lines of their own: the waiting callers look at m_role and m_written all the
    // time, while callers queueing and the holder change the others.
    alignas(64) std::atomic<bool> m_role{false};  // a thread is writing the log
    std::atomic<uint64_t> m_written{0};           // seq of the last entry done
    std::atomic<int> m_holderCpu{-1};             // the processor it took the role on
    // Moved on (by 2) whenever lines were written, the role falls free or the queue has room
    // again: the futex word that waiting callers sleep on; its low bit marks a sleeper.
    alignas(64) std::atomic<uint32_t> m_wake{0};
    alignas(64) std::atomic<uint32_t> m_fillCount{0};  // entries in m_fill (m_mu to change)
    std::atomic<uint32_t> m_pendingChecks{0};          // checks taken without the lock
    std::atomic<bool> m_quiet{false};                  // the file is open and below its limit
    std::atomic<int> m_maxSize;
    std::atomic<int> m_fileCount{1};

    LogFile m_file;
};

}  // namespace logrid

#endif
