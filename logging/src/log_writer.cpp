// The writers of the logs: their queues, the process's writer threads and the bounded waits
// of the threads that log (see log_writer.h).
//
// A log's queue entry, 8-byte aligned in the buffer:
//   kind (4) | text length (4) | n (4) | unused (4) | seq (8) | text, padded to 8 bytes
// n is, for a line, how many lines were dropped just before it; for a check, how many checks.
#include "log_writer.h"

#include <errno.h>
#include <sched.h>
#include <signal.h>
#include <time.h>

#include <cstring>
#include <new>

#include "nuv_os_adapter.h"

namespace logrid {

// A writer thread.
struct Worker {
    pthread_t thread;
    std::atomic<int64_t> callStart{0};  // when its current call into the system began; 0 none
    bool captive = false;  // left to the log it is stuck on: ends after that log's run of work
    bool ended = false;
    bool letGo = false;  // detached at unload while stuck: frees itself at its end
    Worker *next = nullptr;
};

struct LogWriter::Entry {
    uint32_t kind;
    uint32_t len;
    uint32_t n;
    uint32_t unused;
    uint64_t seq;
};

// The writers' one lock and the writer threads. Never freed: a thread let go at unload may
// still use it while the process ends.
struct Pool {
    pthread_mutex_t mu;
    pthread_cond_t work;   // the service thread waits for a log with work
    pthread_cond_t ended;  // StopAll waits for the threads to end
    LogWriter *readyHead = nullptr;
    LogWriter *readyTail = nullptr;
    Worker *service = nullptr;  // the thread that takes the logs with work in turn
    Worker *workers = nullptr;  // every thread not yet joined
    bool sleeping = false;      // the service thread waits on `work`
    bool stopping = false;
    // Logs that take lines (neither closed nor paused). With none and no work the service
    // thread ends: a process whose logs are all closed or paused (MEDIA_Uninit pauses the
    // layer's) keeps no thread of the library, and the next line starts one again. (A log whose
    // file cannot be opened keeps it while it takes lines, so they do not start a thread each.)
    int liveLogs = 0;
    std::atomic<bool> anyReady{false};  // readyHead is not null, for a look without the lock

    Pool()
    {
        pthread_mutex_init(&mu, nullptr);
        pthread_condattr_t attr;
        pthread_condattr_init(&attr);
        pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
        pthread_cond_init(&work, &attr);
        pthread_cond_init(&ended, &attr);
        pthread_condattr_destroy(&attr);
    }

    void PushReady(LogWriter *log)
    {
        log->m_ready = true;
        log->m_nextReady = nullptr;
        if (readyTail != nullptr) {
            readyTail->m_nextReady = log;
        } else {
            readyHead = log;
        }
        readyTail = log;
        anyReady.store(true, std::memory_order_release);
    }
    LogWriter *PopReady()
    {
        LogWriter *log = readyHead;
        if (log != nullptr) {
            readyHead = log->m_nextReady;
            if (readyHead == nullptr) {
                readyTail = nullptr;
                anyReady.store(false, std::memory_order_release);
            }
            log->m_ready = false;
            log->m_nextReady = nullptr;
        }
        return log;
    }

    bool EnsureService();
    void ReplaceService();
    void JoinEnded();
    static void *WorkerMain(void *arg);
};

namespace {

Pool &P()
{
    static Pool *pool = new Pool();
    return *pool;
}

class PoolLock {
public:
    PoolLock() { pthread_mutex_lock(&P().mu); }
    ~PoolLock() { pthread_mutex_unlock(&P().mu); }
    PoolLock(const PoolLock &) = delete;
    PoolLock &operator=(const PoolLock &) = delete;
};

// Waits on `cond` under the writers' lock until `untilMs` on the monotonic clock at most.
void TimedWait(pthread_cond_t *cond, int64_t untilMs)
{
    struct timespec ts;
    ts.tv_sec = static_cast<time_t>(untilMs / 1000);
    ts.tv_nsec = static_cast<long>(untilMs % 1000) * 1000000L;
    pthread_cond_timedwait(cond, &P().mu, &ts);
}

int64_t MonotonicNs()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// Before a thread blocks for the other side of a hand-off it looks again for up to kSpinNs,
// yielding the processor between looks: a line written in a few microseconds then costs no
// sleep and wake-up on either side, and a thread that can run sooner is not held up.
constexpr int64_t kSpinNs = 50000;

template <typename Done>
bool SpinFor(Done done)
{
    const int64_t end = MonotonicNs() + kSpinNs;
    do {
        if (done()) {
            return true;
        }
        sched_yield();
    } while (MonotonicNs() < end);
    return done();
}

bool StuckSince(const Worker *w, int64_t now)
{
    if (w == nullptr) {
        return false;
    }
    const int64_t t = w->callStart.load(std::memory_order_acquire);
    return t != 0 && now - t >= kStallMs;
}

// When a wait should look again whether `w` is stuck.
int64_t JudgeAt(const Worker *w, int64_t now, int64_t until)
{
    if (w == nullptr) {
        return until;
    }
    const int64_t t = w->callStart.load(std::memory_order_acquire);
    if (t != 0 && t + kStallMs < until) {
        return t + kStallMs > now ? t + kStallMs : now + 1;
    }
    return until;
}

}  // namespace

// Joins the threads that have ended (the lock held: an ended thread only returns from its
// last lines, which take no lock).
void Pool::JoinEnded()
{
    for (Worker **w = &workers; *w != nullptr;) {
        Worker *done = *w;
        if (!done->ended) {
            w = &done->next;
            continue;
        }
        *w = done->next;
        pthread_join(done->thread, nullptr);
        delete done;
    }
}

// A service thread that takes the logs with work, started when there is none. The thread
// starts with every signal blocked: a host's handlers never run on it.
bool Pool::EnsureService()
{
    if (service != nullptr) {
        if (sleeping) {
            pthread_cond_signal(&work);
        }
        return true;
    }
    if (stopping) {
        return false;
    }
    JoinEnded();
    Worker *w = new (std::nothrow) Worker;
    if (w == nullptr) {
        return false;
    }
    sigset_t all;
    sigset_t old;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &old);
    const int rc = pthread_create(&w->thread, nullptr, &Pool::WorkerMain, w);
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    if (rc != 0) {
        delete w;
        return false;
    }
    w->next = workers;
    workers = w;
    service = w;
    return true;
}

// The service thread is stuck on one log's file: it is left to that log, and another takes the
// rest.
void Pool::ReplaceService()
{
    service->captive = true;
    service = nullptr;
    sleeping = false;
    EnsureService();
}

void *Pool::WorkerMain(void *arg)
{
    Worker *self = static_cast<Worker *>(arg);
    pthread_setname_np(pthread_self(), "LogridWriter");
    Pool &p = P();
    pthread_mutex_lock(&p.mu);
    bool spun = false;  // looked for more work before sleeping
    while (!self->captive) {
        LogWriter *log = p.PopReady();
        if (log != nullptr) {
            log->Step(self);
            if (log->HasWork()) {
                p.PushReady(log);
                p.EnsureService();  // this thread may be captive: the service takes it
            } else if (log->m_orphan) {
                delete log;  // released while queued: nobody else holds it
            }
            spun = false;
            continue;
        }
        if (p.stopping || (p.liveLogs == 0 && p.service == self)) {
            break;
        }
        if (!spun) {
            spun = true;
            pthread_mutex_unlock(&p.mu);
            SpinFor([&] { return p.anyReady.load(std::memory_order_acquire); });
            pthread_mutex_lock(&p.mu);
            continue;
        }
        spun = false;
        p.sleeping = true;
        pthread_cond_wait(&p.work, &p.mu);
        if (p.service == self) {
            p.sleeping = false;
        }
    }
    self->ended = true;
    if (p.service == self) {
        p.service = nullptr;
    }
    const bool letGo = self->letGo;
    pthread_cond_broadcast(&p.ended);
    pthread_mutex_unlock(&p.mu);
    if (letGo) {
        delete self;
    }
    return nullptr;
}

uint32_t LogWriter::EntrySize(int len)
{
    return (static_cast<uint32_t>(sizeof(Entry)) + static_cast<uint32_t>(len) + 7u) & ~7u;
}

LogWriter::LogWriter(const char *dir, const char *name)
    : m_fill(nullptr),
      m_spare(nullptr),
      m_fillUsed(0),
      m_lastCheck(nullptr),
      m_lastSeq(0),
      m_dropped(0),
      m_closed(false),
      m_live(false),
      m_closeFile(false),
      m_orphan(false),
      m_fileOpen(false),
      m_ready(false),
      m_nextReady(nullptr),
      m_worker(nullptr),
      m_maxSize(kDefaultMaxSize),
      m_file(dir, name)
{
    pthread_condattr_t attr;
    pthread_condattr_init(&attr);
    pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
    pthread_cond_init(&m_done, &attr);
    pthread_condattr_destroy(&attr);
    PoolLock lock;
    SetLive(true);
}

LogWriter::~LogWriter()
{
    OSAK_MemFreeD(m_fill, __LINE__, __FILE__);
    OSAK_MemFreeD(m_spare, __LINE__, __FILE__);
    pthread_cond_destroy(&m_done);
}

void LogWriter::SetMaxSize(int bytes)
{
    m_maxSize.store(bytes, std::memory_order_relaxed);
    // A lower limit may make the next filtered record rotate: let it take the slow way once.
    m_quiet.store(false, std::memory_order_release);
}

void LogWriter::SetFileCount(int count)
{
    m_fileCount.store(count, std::memory_order_relaxed);
}

bool LogWriter::EnsureBuffers()
{
    if (m_fill == nullptr) {
        m_fill = static_cast<char *>(OSAK_MemMallocD(kQueueBytes, __LINE__, __FILE__));
        m_spare = static_cast<char *>(OSAK_MemMallocD(kQueueBytes, __LINE__, __FILE__));
        if (m_fill == nullptr || m_spare == nullptr) {
            OSAK_MemFreeD(m_fill, __LINE__, __FILE__);
            OSAK_MemFreeD(m_spare, __LINE__, __FILE__);
            m_fill = nullptr;
            m_spare = nullptr;
        }
    }
    return m_fill != nullptr;
}

// Hands the log to the writer threads, unless one works on it already (it looks again when it
// is done) or it waits for one.
void LogWriter::MakeReady()
{
    Pool &p = P();
    if (!m_ready && m_worker == nullptr) {
        p.PushReady(this);
    }
    p.EnsureService();
}

bool LogWriter::HasWork() const
{
    return m_fillUsed > 0 || m_closeFile;
}

bool LogWriter::Idle() const
{
    return !m_fileOpen && m_fillUsed == 0 && m_worker == nullptr && !m_ready;
}

// Whether the thread writing this log is stuck in a call. Looking, it leaves a stuck service
// thread to the log it is stuck on, so that the other logs get a thread of their own.
bool LogWriter::Stuck(int64_t now)
{
    Pool &p = P();
    if (StuckSince(p.service, now)) {
        p.ReplaceService();
    }
    return StuckSince(m_worker, now);
}

// Waits (the lock held) until `done` holds: false when the thread writing this log has been
// stuck in one call for kStallMs, or after kWaitCapMs.
template <typename Done>
bool LogWriter::WaitUntil(Done done)
{
    const int64_t start = MonotonicMs();
    for (;;) {
        if (done()) {
            return true;
        }
        const int64_t now = MonotonicMs();
        if (Stuck(now) || now - start >= kWaitCapMs) {
            return false;
        }
        int64_t until = now + kStallMs;
        if (start + kWaitCapMs < until) {
            until = start + kWaitCapMs;
        }
        until = JudgeAt(m_worker, now, until);
        until = JudgeAt(P().service, now, until);
        TimedWait(&m_done, until);
    }
}

// Queues an entry and hands the log to a writer thread; its seq, or 0 when it was not queued
// (the log was closed meanwhile, no room while its file is stuck, no thread to write it).
uint64_t LogWriter::Put(Kind kind, const char *text, int len)
{
    if (kind == kCheck && m_lastCheck != nullptr) {
        ++m_lastCheck->n;  // joins the check queued last, still at the end of the queue
        return m_lastSeq;
    }
    const uint32_t need = EntrySize(len);
    bool room = EnsureBuffers();
    while (room && m_fillUsed + need > kQueueBytes) {
        // Full: a writer thread empties it unless the file is stuck.
        MakeReady();
        room = WaitUntil([&] { return m_closed || m_fillUsed + need <= kQueueBytes; }) &&
               (!m_closed || kind == kReopen);
    }
    if (!room) {
        if (kind == kLine && !m_closed) {
            ++m_dropped;
        }
        return 0;
    }
    auto *e = reinterpret_cast<Entry *>(m_fill + m_fillUsed);
    e->kind = kind;
    e->len = static_cast<uint32_t>(len);
    e->n = kind == kLine ? m_dropped : 1;
    e->unused = 0;
    e->seq = ++m_lastSeq;
    if (kind == kLine) {
        m_dropped = 0;
    }
    if (len > 0) {
        memcpy(e + 1, text, static_cast<size_t>(len));
    }
    m_fillUsed += need;
    m_lastCheck = kind == kCheck ? e : nullptr;
    MakeReady();
    return P().service != nullptr || m_worker != nullptr ? e->seq : 0;
}

void LogWriter::Line(const char *text, int len)
{
    uint64_t seq = 0;
    {
        PoolLock lock;
        if (m_closed) {
            return;
        }
        seq = Put(kLine, text, len);
    }
    if (seq == 0) {
        return;
    }
    auto written = [&] { return m_written.load(std::memory_order_acquire) >= seq; };
    if (SpinFor(written)) {
        return;
    }
    PoolLock lock;
    WaitUntil(written);
}

void LogWriter::Check()
{
    if (m_quiet.load(std::memory_order_acquire)) {
        // The step touches no file: the writer thread takes it with the next run of work.
        m_pendingChecks.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    PoolLock lock;
    if (m_closed) {
        return;
    }
    const uint64_t seq = Put(kCheck, nullptr, 0);
    if (seq != 0) {
        WaitUntil([&] { return m_written.load(std::memory_order_acquire) >= seq; });
    }
}

void LogWriter::Reopen()
{
    PoolLock lock;
    m_closed = false;
    SetLive(true);
    m_closeFile = false;  // a close not yet made is not made
    const uint64_t seq = Put(kReopen, nullptr, 0);
    if (seq != 0) {
        WaitUntil([&] { return m_written.load(std::memory_order_acquire) >= seq; });
    }
}

void LogWriter::Flush()
{
    PoolLock lock;
    const uint64_t seq = m_lastSeq;
    WaitUntil([&] { return m_written.load(std::memory_order_acquire) >= seq; });
}

bool LogWriter::Close()
{
    PoolLock lock;
    MarkClosed();
    if (Idle()) {
        EndIdleService();
        return true;
    }
    m_closeFile = true;
    MakeReady();
    if (!WaitUntil([&] { return !m_closeFile && m_worker == nullptr && m_fillUsed == 0; })) {
        return false;
    }
    EndIdleService();
    return true;
}

void LogWriter::MarkClosed()
{
    m_closed = true;
    SetLive(false);
}

void LogWriter::SetLive(bool live)
{
    if (m_live != live) {
        m_live = live;
        P().liveLogs += live ? 1 : -1;
    }
}

void LogWriter::Pause()
{
    PoolLock lock;
    SetLive(false);
    EndIdleService();
}

// No log takes lines any more: the service thread ends once it has done what is queued, and
// is joined before the close or pause returns, unless a log has work for it meanwhile. Under
// the lock.
void LogWriter::EndIdleService()
{
    Pool &p = P();
    const int64_t until = MonotonicMs() + kWaitCapMs;
    if (p.liveLogs == 0 && p.service != nullptr && p.sleeping) {
        pthread_cond_signal(&p.work);  // it looks again, and ends
    }
    while (p.liveLogs == 0 && p.service != nullptr && MonotonicMs() < until) {
        if (StuckSince(p.service, MonotonicMs())) {
            break;  // its file does not answer: it ends once it does
        }
        TimedWait(&p.ended, JudgeAt(p.service, MonotonicMs(), until));
    }
    p.JoinEnded();
}

void LogWriter::Release()
{
    {
        PoolLock lock;
        MarkClosed();
        if (!Idle()) {
            // Still queued, written or open: the writer thread frees it after the close.
            m_orphan = true;
            m_closeFile = true;
            MakeReady();
            return;
        }
    }
    delete this;
}

void LogWriter::StopAll()
{
    Pool &p = P();
    PoolLock lock;
    p.stopping = true;
    pthread_cond_broadcast(&p.work);
    const int64_t start = MonotonicMs();
    for (;;) {
        const int64_t now = MonotonicMs();
        bool waiting = false;
        int64_t until = now + kStallMs;
        if (start + kWaitCapMs < until) {
            until = start + kWaitCapMs;
        }
        for (Worker *w = p.workers; w != nullptr; w = w->next) {
            if (!w->ended && !StuckSince(w, now)) {
                waiting = true;
                until = JudgeAt(w, now, until);
            }
        }
        if (!waiting || now - start >= kWaitCapMs) {
            break;
        }
        TimedWait(&p.ended, until);
    }
    p.JoinEnded();
    // What is left is stuck on a file: it ends when the file answers, or with the process.
    while (Worker *w = p.workers) {
        p.workers = w->next;
        w->letGo = true;
        pthread_detach(w->thread);
    }
    p.service = nullptr;
}

// One run of this log's work on a writer thread: what is queued, else the close, else the
// checks taken without the lock. The lock is held on entry and on return, and let go for the
// work itself.
void LogWriter::Step(Worker *self)
{
    Pool &p = P();
    m_worker = self;
    m_file.SetCallClock(&self->callStart);
    if (m_fillUsed > 0) {
        char *buf = m_fill;
        const uint32_t used = m_fillUsed;
        const uint64_t last = m_lastSeq;
        // Lines dropped since the last one queued went missing after all of these.
        const unsigned drops = m_dropped;
        m_dropped = 0;
        m_fill = m_spare;
        m_spare = nullptr;
        m_fillUsed = 0;
        m_lastCheck = nullptr;
        pthread_cond_broadcast(&m_done);  // room for callers that waited for it
        pthread_mutex_unlock(&p.mu);
        Process(buf, used, drops);
        pthread_mutex_lock(&p.mu);
        m_spare = buf;
        m_written.store(last, std::memory_order_release);
    } else if (m_closeFile) {
        m_closeFile = false;
        pthread_mutex_unlock(&p.mu);
        m_file.Close();
        pthread_mutex_lock(&p.mu);
    } else {
        const uint32_t checks = m_pendingChecks.exchange(0, std::memory_order_relaxed);
        pthread_mutex_unlock(&p.mu);
        RunChecks(checks);
        pthread_mutex_lock(&p.mu);
    }
    m_fileOpen = m_file.IsOpen();
    m_quiet.store(m_file.Quiet(m_maxSize.load(std::memory_order_relaxed)),
                  std::memory_order_release);
    m_file.SetCallClock(nullptr);
    m_worker = nullptr;
    pthread_cond_broadcast(&m_done);
}

void LogWriter::RunChecks(uint32_t n)
{
    for (uint32_t i = 0; i < n; ++i) {
        m_file.OpenOrRotate(m_maxSize.load(std::memory_order_relaxed),
                            static_cast<unsigned>(m_fileCount.load(std::memory_order_relaxed)));
    }
}

void LogWriter::Process(const char *buf, uint32_t used, unsigned dropsAtEnd)
{
    RunChecks(m_pendingChecks.exchange(0, std::memory_order_relaxed));
    for (uint32_t off = 0; off < used;) {
        const auto *e = reinterpret_cast<const Entry *>(buf + off);
        off += EntrySize(static_cast<int>(e->len));
        switch (e->kind) {
        case kLine:
            RunChecks(1);
            m_file.Dropped(e->n);
            m_file.Add(reinterpret_cast<const char *>(e + 1), static_cast<int>(e->len));
            break;
        case kCheck:
            RunChecks(e->n);
            break;
        case kReopen:
            m_file.Reopen();
            break;
        }
    }
    m_file.Dropped(dropsAtEnd);
    m_file.Settle();
}

}  // namespace logrid
