// The writers of the logs: the writing role that callers take in turn, the queue of the lines
// that found it held, and the bounded waits (see log_writer.h).
//
// A log's queue entry, 8-byte aligned in the buffer:
//   kind (4) | text length (4) | n (4) | unused (4) | seq (8) | text, padded to 8 bytes
// n is, for a line, how many lines were dropped just before it; for a check, how many checks.
#include "log_writer.h"

#include <limits.h>
#include <linux/futex.h>
#include <sched.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cstring>

#include "nuv_os_adapter.h"

namespace logrid {

struct LogWriter::Entry {
    uint32_t kind;
    uint32_t len;
    uint32_t n;
    uint32_t unused;
    uint64_t seq;
};

// The log's lock for a scope. The code inside may let it go around a call into the system and
// take it again; a wait returns without it.
class LogWriter::Hold {
public:
    explicit Hold(LogWriter &w) : m_mu(&w.m_mu) { pthread_mutex_lock(m_mu); }
    ~Hold() { Unlock(); }
    Hold(const Hold &) = delete;
    Hold &operator=(const Hold &) = delete;

    void Lock()
    {
        if (!m_held) {
            pthread_mutex_lock(m_mu);
            m_held = true;
        }
    }
    void Unlock()
    {
        if (m_held) {
            pthread_mutex_unlock(m_mu);
            m_held = false;
        }
    }

private:
    pthread_mutex_t *m_mu;
    bool m_held = true;
};

namespace {

// Rounds of other callers' lines the holder of the role writes before it hands the role to a
// caller still waiting for its line: its own call is not held up for long by others' lines.
constexpr int kRoundsBeforeHandOff = 4;

// A waiting caller looks at its line, pausing the processor between looks, as long as the
// holder makes progress, and sleeps once it has made none for kSpinNs: a holder writes a round
// in a few microseconds, a sleep and wake-up cost more than that on both sides, and a holder
// that has made no progress for that long is likely off its processor, which a looking caller
// would only keep from it.
constexpr int64_t kSpinNs = 30000;

// Under contention, the callers the holder has just served log their next lines at once: the
// holder waits up to kMergeNs for them before it takes the next round, so that one write carries
// the lines of every thread logging rather than of every other one.
constexpr int64_t kMergeNs = 3000;

inline void CpuRelax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__) || defined(__arm__)
    asm volatile("yield" ::: "memory");
#endif
}

// Looks until `ready` holds, for `ns` at most; whether it does.
template <typename Ready>
bool SpinFor(int64_t ns, Ready ready)
{
    const int64_t end = MonotonicNs() + ns;
    do {
        for (int i = 0; i < 32; ++i) {
            if (ready()) {
                return true;
            }
            CpuRelax();
        }
    } while (MonotonicNs() < end);
    return ready();
}

// Sleeps while *word holds `seen`, for up to `ms` milliseconds or until woken.
void FutexWait(std::atomic<uint32_t> *word, uint32_t seen, int64_t ms)
{
    struct timespec ts;
    ts.tv_sec = static_cast<time_t>(ms / 1000);
    ts.tv_nsec = static_cast<long>(ms % 1000) * 1000000L;
#if defined(__NR_futex_time64) && !defined(__LP64__)
    // A 32-bit target built with a 64-bit time_t.
    if (sizeof(ts.tv_sec) > sizeof(long)) {
        syscall(__NR_futex_time64, word, FUTEX_WAIT_PRIVATE, seen, &ts, nullptr, 0);
        return;
    }
#endif
    syscall(SYS_futex, word, FUTEX_WAIT_PRIVATE, seen, &ts, nullptr, 0);
}

void FutexWakeAll(std::atomic<uint32_t> *word)
{
    syscall(SYS_futex, word, FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
}

// The processor the calling thread is on when that is the only one it may run on, else -1.
// Its set is looked up again every second: it seldom changes.
int OnlyCpu()
{
    thread_local int64_t s_checkedMs = 0;
    thread_local bool s_one = false;
    const int64_t now = MonotonicMs();
    if (s_checkedMs == 0 || now - s_checkedMs >= 1000) {
        cpu_set_t set;
        s_one = sched_getaffinity(0, sizeof(set), &set) == 0 && CPU_COUNT(&set) == 1;
        s_checkedMs = now;
    }
    return s_one ? sched_getcpu() : -1;
}

}  // namespace

int64_t LogWriter::CallDeadline()
{
    return MonotonicMs() + kWaitCapMs;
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
      m_closeFile(false),
      m_unownedUpTo(0),
      m_maxAwaited(0),
      m_roomWaiters(0),
      m_maxSize(kDefaultMaxSize),
      m_file(dir, name)
{
    // Held for a few instructions at a time by many threads: spinning a little beats sleeping.
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
#ifdef PTHREAD_ADAPTIVE_MUTEX_INITIALIZER_NP
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_ADAPTIVE_NP);
#endif
    pthread_mutex_init(&m_mu, &attr);
    pthread_mutexattr_destroy(&attr);
}

LogWriter::~LogWriter()
{
    OSAK_MemFreeD(m_fill, __LINE__, __FILE__);
    OSAK_MemFreeD(m_spare, __LINE__, __FILE__);
    pthread_mutex_destroy(&m_mu);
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

bool LogWriter::HasWork() const
{
    return m_fillUsed > 0 || m_dropped > 0 || m_closeFile;
}

// Whether the holder of the role has sat in one call into the system for kStallMs.
bool LogWriter::Stuck(int64_t nowMs) const
{
    const int64_t t = m_file.CallStartedMs();
    return t != 0 && nowMs - t >= kStallMs;
}

// Waits until `done` holds, m_mu held on entry and let go on return: false when the holder of
// the role has been stuck in one call for kStallMs (unless `evenStuck`), or at the caller's
// deadline (MonotonicMs). A caller that may write (`mayWrite`: it holds no buffer another thread
// waits for) takes the role when it falls free with work left, so that lines handed over never
// wait for a thread that has gone. A caller waiting for its line (`seq`) is one the holder may
// hand the role to, and returns as soon as the line is written, without the lock.
template <typename Done>
bool LogWriter::WaitFor(Hold &hold, Done done, bool mayWrite, uint64_t seq, int64_t deadline,
                        bool evenStuck)
{
    if (seq > m_maxAwaited) {
        m_maxAwaited = seq;
    }
    for (;;) {
        const bool ok = done();
        const int64_t now = MonotonicMs();
        const bool giveUp = now >= deadline || (!evenStuck && Stuck(now));
        if (!ok && !giveUp && mayWrite && !m_role.load(std::memory_order_relaxed) && HasWork()) {
            TakeRole();
            Drain(hold, deadline);
            if (seq != 0 && m_written.load(std::memory_order_acquire) >= seq) {
                return true;
            }
            hold.Lock();
            continue;
        }
        if (ok || giveUp) {
            // A line left behind is written by the holder, or by the next caller that takes the
            // role once a holder past its deadline has let it go.
            if (!ok && seq > m_unownedUpTo) {
                m_unownedUpTo = seq;
            }
            hold.Unlock();
            return ok;
        }
        int64_t until = now + kStallMs < deadline ? now + kStallMs : deadline;
        const int64_t call = m_file.CallStartedMs();
        if (!evenStuck && call != 0 && call + kStallMs < until) {
            until = call + kStallMs > now ? call + kStallMs : now + 1;
        }
        const uint32_t seen = m_wake.load(std::memory_order_relaxed) >> 1;
        hold.Unlock();
        if (seq != 0) {
            Sleep(until, [&] {
                return m_written.load(std::memory_order_acquire) >= seq ||
                       !m_role.load(std::memory_order_acquire);
            });
            if (m_written.load(std::memory_order_acquire) >= seq) {
                return true;
            }
        } else {
            Sleep(until, [&] { return m_wake.load(std::memory_order_acquire) >> 1 != seen; });
        }
        hold.Lock();
    }
}

// Looks for `news` while the holder makes progress, then sleeps on m_wake until untilMs at most
// (m_mu not held).
template <typename News>
void LogWriter::Sleep(int64_t untilMs, News news)
{
    const int cpu = OnlyCpu();
    if (cpu >= 0 && cpu == m_holderCpu.load(std::memory_order_relaxed)) {
        // The holder shares the one processor this caller may run on: it goes on only once the
        // callers let the processor go, and callers put to sleep and woken together come back
        // ahead of the thread that woke them (with 64 threads on one core, the 63 callers of a
        // round kept a holder whose own line was long written from the processor for seconds).
        // Callers that yield instead take their turns with the holder, none of them asleep.
        do {
            sched_yield();
            if (news()) {
                return;
            }
        } while (MonotonicMs() < untilMs);
        return;
    }
    uint64_t progress = m_written.load(std::memory_order_relaxed);
    while (!SpinFor(kSpinNs, news)) {
        const uint64_t now = m_written.load(std::memory_order_relaxed);
        if (now == progress) {
            break;
        }
        progress = now;
    }
    // The low bit of m_wake marks a caller that may sleep on it, set after the word was read and
    // before the last look: a holder moving the word on after that sees the mark and wakes it,
    // and one that moved it before makes the mark fail or the kernel refuse the sleep.
    uint32_t word = m_wake.load(std::memory_order_acquire);
    for (;;) {
        const int64_t ms = untilMs - MonotonicMs();
        if (ms <= 0 || news()) {
            return;
        }
        if ((word & 1) != 0 ||
            m_wake.compare_exchange_weak(word, word | 1, std::memory_order_acq_rel)) {
            FutexWait(&m_wake, word | 1, ms);
            return;
        }
    }
}

// Moves m_wake on: the callers waiting for the log look again, and those asleep are woken.
void LogWriter::WakeWaiters()
{
    if ((m_wake.fetch_add(2, std::memory_order_acq_rel) & 1) != 0) {
        m_wake.fetch_and(~1u, std::memory_order_relaxed);
        FutexWakeAll(&m_wake);
    }
}

void LogWriter::TakeRole()
{
    m_role.store(true, std::memory_order_relaxed);
    m_holderCpu.store(sched_getcpu(), std::memory_order_relaxed);
}

// An entry written directly by the caller that found the role free and nothing queued, else
// queued and waited for until the caller's deadline (m_mu held).
void LogWriter::Submit(Hold &hold, Kind kind, const char *text, int len, int64_t deadline)
{
    if (!m_role.load(std::memory_order_relaxed) && !HasWork()) {
        TakeRole();
        const uint64_t seq = ++m_lastSeq;
        hold.Unlock();
        RunChecks(m_pendingChecks.exchange(0, std::memory_order_relaxed));
        RunEntry(kind, text, len, kind == kLine ? 0 : 1);  // nothing dropped: nothing queued
        m_file.Settle();
        hold.Lock();
        m_written.store(seq, std::memory_order_release);
        Drain(hold, deadline);
        return;
    }
    const uint64_t seq = Put(hold, kind, text, len, deadline, true);
    if (seq != 0) {
        WaitFor(
            hold, [&] { return m_written.load(std::memory_order_acquire) >= seq; }, true, seq,
            deadline);
    }
}

// Queues an entry (m_mu held); its seq, or 0 when it was not queued (the log was closed
// meanwhile, or no room while its file is stuck or by the deadline). Calls into the system
// only as the holder of the role, which a caller that may write (`mayWrite`) takes to make room.
uint64_t LogWriter::Put(Hold &hold, Kind kind, const char *text, int len, int64_t deadline,
                        bool mayWrite)
{
    if (kind == kCheck && m_lastCheck != nullptr) {
        ++m_lastCheck->n;  // joins the check queued last, still at the end of the queue
        return m_lastSeq;
    }
    const uint32_t need = EntrySize(len);
    bool room = EnsureBuffers();
    while (room && m_fillUsed + need > kQueueBytes) {
        // Full: the holder empties it unless the file is stuck.
        ++m_roomWaiters;
        room = WaitFor(
            hold, [&] { return m_closed || m_fillUsed + need <= kQueueBytes; }, mayWrite, 0,
            deadline);
        hold.Lock();
        --m_roomWaiters;
        room = room && (!m_closed || kind == kReopen);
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
    m_fillCount.store(m_fillCount.load(std::memory_order_relaxed) + 1, std::memory_order_release);
    m_lastCheck = kind == kCheck ? e : nullptr;
    return e->seq;
}

void LogWriter::Line(const char *text, int len)
{
    const int64_t deadline = CallDeadline();
    Hold hold(*this);
    if (!m_closed) {
        Submit(hold, kLine, text, len, deadline);
    }
}

void LogWriter::Queue(const char *text, int len, LineTicket *ticket)
{
    Hold hold(*this);
    ticket->seq = m_closed ? 0 : Put(hold, kLine, text, len, ticket->deadlineMs, false);
}

void LogWriter::Await(const LineTicket &ticket)
{
    if (ticket.seq == 0) {
        return;
    }
    Hold hold(*this);
    WaitFor(
        hold, [&] { return m_written.load(std::memory_order_acquire) >= ticket.seq; }, true,
        ticket.seq, ticket.deadlineMs);
}

void LogWriter::Check()
{
    if (m_quiet.load(std::memory_order_acquire)) {
        // The step touches no file: the next thread that writes the log runs it.
        m_pendingChecks.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    const int64_t deadline = CallDeadline();
    Hold hold(*this);
    if (!m_closed) {
        Submit(hold, kCheck, nullptr, 0, deadline);
    }
}

void LogWriter::Reopen()
{
    const int64_t deadline = CallDeadline();
    Hold hold(*this);
    m_closed = false;
    m_closeFile = false;  // a close not yet made is not made
    Submit(hold, kReopen, nullptr, 0, deadline);
}

void LogWriter::Flush()
{
    const int64_t deadline = CallDeadline();
    Hold hold(*this);
    const uint64_t seq = m_lastSeq;
    WaitFor(
        hold, [&] { return m_written.load(std::memory_order_acquire) >= seq; }, false, 0, deadline);
}

bool LogWriter::Close(int64_t untilMs)
{
    const int64_t deadline = untilMs != 0 ? untilMs : CallDeadline();
    Hold hold(*this);
    m_closed = true;
    m_closeFile = true;
    return WaitFor(
        hold, [&] { return !m_closeFile && !m_role.load(std::memory_order_relaxed); }, true, 0,
        deadline, untilMs != 0);
}

// The holder of the role (m_mu held on entry, let go on return and around the writing): what is
// queued, round by round, then the close. After a few rounds it hands the role to a caller still
// waiting for its line, once the lines whose callers stopped waiting are written. Past the
// holder's own deadline it writes one more round (all that was queued while its own write took
// long) and lets the role go, whatever is left: a caller waiting for its line, or the next one
// that logs, takes the role for it.
void LogWriter::Drain(Hold &hold, int64_t deadline)
{
    int rounds = 0;
    uint32_t served = 0;      // entries of the round written last
    bool finalRound = false;  // the round written last was the holder's last
    for (;;) {
        if (m_fillUsed > 0 || m_dropped > 0) {
            const uint64_t written = m_written.load(std::memory_order_relaxed);
            if (finalRound || (rounds >= kRoundsBeforeHandOff && written >= m_unownedUpTo &&
                               m_maxAwaited > written)) {
                break;
            }
            finalRound = MonotonicMs() >= deadline;
            if (served > 0) {
                const uint32_t want = m_fillCount.load(std::memory_order_relaxed) + served;
                hold.Unlock();
                SpinFor(kMergeNs,
                        [&] { return m_fillCount.load(std::memory_order_acquire) >= want; });
                hold.Lock();
            }
            char *buf = m_fillUsed > 0 ? m_fill : nullptr;
            const uint32_t used = m_fillUsed;
            const uint64_t last = m_lastSeq;
            // Lines dropped since the last one queued went missing after all of these.
            const unsigned drops = m_dropped;
            m_dropped = 0;
            served = m_fillCount.load(std::memory_order_relaxed);
            if (buf != nullptr) {
                m_fill = m_spare;
                m_spare = nullptr;
                m_fillUsed = 0;
                m_fillCount.store(0, std::memory_order_relaxed);
                m_lastCheck = nullptr;
            }
            // The lines of the round before, and room for callers that waited for it.
            const bool wake = rounds > 0 || (buf != nullptr && m_roomWaiters > 0);
            hold.Unlock();
            if (wake) {
                WakeWaiters();
            }
            Process(buf, used, drops);
            hold.Lock();
            if (buf != nullptr) {
                m_spare = buf;
            }
            m_written.store(last, std::memory_order_release);
            ++rounds;
            continue;
        }
        if (m_closeFile) {
            m_closeFile = false;
            if (m_file.IsOpen()) {
                hold.Unlock();
                m_file.Close();
                hold.Lock();
            }
            continue;
        }
        break;
    }
    // Work left behind keeps filtered records on the way that takes the role.
    m_quiet.store(!HasWork() && m_file.Quiet(m_maxSize.load(std::memory_order_relaxed)),
                  std::memory_order_release);
    m_role.store(false, std::memory_order_release);
    hold.Unlock();
    WakeWaiters();
}

void LogWriter::RunChecks(uint32_t n)
{
    for (uint32_t i = 0; i < n; ++i) {
        m_file.OpenOrRotate(m_maxSize.load(std::memory_order_relaxed),
                            static_cast<unsigned>(m_fileCount.load(std::memory_order_relaxed)));
    }
}

void LogWriter::RunEntry(Kind kind, const char *text, int len, unsigned n)
{
    switch (kind) {
    case kLine:
        RunChecks(1);
        m_file.Dropped(n);
        m_file.Add(text, len);
        break;
    case kCheck:
        RunChecks(n);
        break;
    case kReopen:
        m_file.Reopen();
        break;
    }
}

void LogWriter::Process(const char *buf, uint32_t used, unsigned dropsAtEnd)
{
    RunChecks(m_pendingChecks.exchange(0, std::memory_order_relaxed));
    for (uint32_t off = 0; off < used;) {
        const auto *e = reinterpret_cast<const Entry *>(buf + off);
        off += EntrySize(static_cast<int>(e->len));
        RunEntry(static_cast<Kind>(e->kind), reinterpret_cast<const char *>(e + 1),
                 static_cast<int>(e->len), e->n);
    }
    m_file.Dropped(dropsAtEnd);
    m_file.Settle();
}

}  // namespace logrid
