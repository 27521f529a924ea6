// The writers of the logs: the writing role that callers take in turn, the queue of the lines
// that found it held, and the bounded waits (see log_writer.h).
//
// A log's queue entry, 8-byte aligned in the buffer:
//   kind (4) | text length (4) | n (4) | unused (4) | seq (8) | text, padded to 8 bytes
// n is, for a line, how many lines were dropped just before it; for a check, how many checks.
#include "log_writer.h"

#include <time.h>

#include <cstring>
#include <cstdlib>

#include "nuv_os_adapter.h"

namespace logrid {

struct LogWriter::Entry {
    uint32_t kind;
    uint32_t len;
    uint32_t n;
    uint32_t unused;
    uint64_t seq;
};

// The log's lock for a scope; the code inside may let it go around a call into the system and
// take it again.
class LogWriter::Hold {
public:
    explicit Hold(LogWriter &w) : m_mu(&w.m_mu) { pthread_mutex_lock(m_mu); }
    ~Hold() { pthread_mutex_unlock(m_mu); }
    Hold(const Hold &) = delete;
    Hold &operator=(const Hold &) = delete;

private:
    pthread_mutex_t *m_mu;
};

namespace {

// Rounds of other callers' lines the holder of the role writes before it hands the role to a
// caller still waiting for its line: its own call is not held up for long by others' lines.
static int kRoundsBeforeHandOff = getenv("LG_ROUNDS") ? atoi(getenv("LG_ROUNDS")) : 4;

// A waiting caller looks at its line for up to kSpinNs, pausing the processor between looks,
// before it sleeps: a holder writes a round in a few microseconds, and a sleep and wake-up cost
// more than that on both sides.
static int64_t kSpinNs = getenv("LG_SPIN") ? atoll(getenv("LG_SPIN")) : 20000;

int64_t MonotonicNs()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

inline void CpuRelax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__) || defined(__arm__)
    asm volatile("yield" ::: "memory");
#endif
}

template <typename Ready>
void SpinFor(Ready ready)
{
    const int64_t end = MonotonicNs() + kSpinNs;
    for (;;) {
        for (int i = 0; i < 64; ++i) {
            if (ready()) {
                return;
            }
            CpuRelax();
        }
        if (MonotonicNs() >= end) {
            return;
        }
    }
}

// Waits on `cond` under `mu` until `untilMs` on the monotonic clock at most.
void TimedWait(pthread_cond_t *cond, pthread_mutex_t *mu, int64_t untilMs)
{
    struct timespec ts;
    ts.tv_sec = static_cast<time_t>(untilMs / 1000);
    ts.tv_nsec = static_cast<long>(untilMs % 1000) * 1000000L;
    pthread_cond_timedwait(cond, mu, &ts);
}

}  // namespace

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
      m_writersWaiting(0),
      m_sleepers(0),
      m_maxSize(kDefaultMaxSize),
      m_file(dir, name)
{
    pthread_mutex_init(&m_mu, nullptr);
    pthread_condattr_t attr;
    pthread_condattr_init(&attr);
    pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
    pthread_cond_init(&m_done, &attr);
    pthread_condattr_destroy(&attr);
}

LogWriter::~LogWriter()
{
    OSAK_MemFreeD(m_fill, __LINE__, __FILE__);
    OSAK_MemFreeD(m_spare, __LINE__, __FILE__);
    pthread_cond_destroy(&m_done);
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

// Waits (m_mu held) until `done` holds: false when the holder of the role has been stuck in one
// call for kStallMs, or after kWaitCapMs. A caller that may write (`mayWrite`: it holds no
// buffer another thread waits for) takes the role when it falls free with work left, so that
// lines handed over never wait for a thread that has gone.
template <typename Done>
bool LogWriter::WaitFor(Done done, bool mayWrite)
{
    const int64_t start = MonotonicMs();
    bool spin = true;
    for (;;) {
        if (mayWrite && !m_role.load(std::memory_order_relaxed) && HasWork()) {
            m_role.store(true, std::memory_order_relaxed);
            Drain();
            continue;
        }
        if (done()) {
            return true;
        }
        const int64_t now = MonotonicMs();
        if (Stuck(now) || now - start >= kWaitCapMs) {
            return false;
        }
        m_writersWaiting += mayWrite ? 1 : 0;
        if (spin) {
            pthread_mutex_unlock(&m_mu);
            SpinFor([&] { return done() || !m_role.load(std::memory_order_acquire); });
            pthread_mutex_lock(&m_mu);
        } else {
            int64_t until = now + kStallMs;
            if (start + kWaitCapMs < until) {
                until = start + kWaitCapMs;
            }
            const int64_t call = m_file.CallStartedMs();
            if (call != 0 && call + kStallMs < until) {
                until = call + kStallMs > now ? call + kStallMs : now + 1;
            }
            ++m_sleepers;
            TimedWait(&m_done, &m_mu, until);
            --m_sleepers;
        }
        spin = !spin;
        m_writersWaiting -= mayWrite ? 1 : 0;
    }
}

// Marks the entries up to `seq` written (m_mu held) and wakes the callers asleep on them.
void LogWriter::Publish(uint64_t seq)
{
    m_written.store(seq, std::memory_order_release);
    if (m_sleepers > 0) {
        pthread_cond_broadcast(&m_done);
    }
}

// An entry written directly by the caller that found the role free and nothing queued, else
// queued and waited for (m_mu held).
void LogWriter::Submit(Kind kind, const char *text, int len)
{
    if (!m_role.load(std::memory_order_relaxed) && !HasWork()) {
        m_role.store(true, std::memory_order_relaxed);
        const uint64_t seq = ++m_lastSeq;
        pthread_mutex_unlock(&m_mu);
        RunChecks(m_pendingChecks.exchange(0, std::memory_order_relaxed));
        RunEntry(kind, text, len, kind == kLine ? 0 : 1);  // nothing dropped: nothing queued
        m_file.Settle();
        pthread_mutex_lock(&m_mu);
        Publish(seq);
        Drain();
        return;
    }
    const uint64_t seq = Put(kind, text, len);
    if (seq != 0) {
        WaitFor([&] { return m_written.load(std::memory_order_acquire) >= seq; }, true);
    }
}

// Queues an entry (m_mu held); its seq, or 0 when it was not queued (the log was closed
// meanwhile, or no room while its file is stuck). Never calls into the system.
uint64_t LogWriter::Put(Kind kind, const char *text, int len)
{
    if (kind == kCheck && m_lastCheck != nullptr) {
        ++m_lastCheck->n;  // joins the check queued last, still at the end of the queue
        return m_lastSeq;
    }
    const uint32_t need = EntrySize(len);
    bool room = EnsureBuffers();
    while (room && m_fillUsed + need > kQueueBytes) {
        // Full: the holder empties it unless the file is stuck.
        room = WaitFor([&] { return m_closed || m_fillUsed + need <= kQueueBytes; }, false) &&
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
    return e->seq;
}

void LogWriter::Line(const char *text, int len)
{
    Hold hold(*this);
    if (!m_closed) {
        Submit(kLine, text, len);
    }
}

uint64_t LogWriter::Queue(const char *text, int len)
{
    Hold hold(*this);
    return m_closed ? 0 : Put(kLine, text, len);
}

void LogWriter::Await(uint64_t ticket)
{
    if (ticket == 0) {
        return;
    }
    Hold hold(*this);
    WaitFor([&] { return m_written.load(std::memory_order_acquire) >= ticket; }, true);
}

void LogWriter::Check()
{
    if (m_quiet.load(std::memory_order_acquire)) {
        // The step touches no file: the next thread that writes the log runs it.
        m_pendingChecks.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    Hold hold(*this);
    if (!m_closed) {
        Submit(kCheck, nullptr, 0);
    }
}

void LogWriter::Reopen()
{
    Hold hold(*this);
    m_closed = false;
    m_closeFile = false;  // a close not yet made is not made
    Submit(kReopen, nullptr, 0);
}

void LogWriter::Flush()
{
    Hold hold(*this);
    const uint64_t seq = m_lastSeq;
    WaitFor([&] { return m_written.load(std::memory_order_acquire) >= seq; }, false);
}

bool LogWriter::Close()
{
    Hold hold(*this);
    m_closed = true;
    m_closeFile = true;
    return WaitFor([&] { return !m_closeFile && !m_role.load(std::memory_order_relaxed); }, true);
}

// The holder of the role (m_mu held on entry and on return, let go for the writing): what is
// queued, round by round, then the close; a waiting caller takes over after a few rounds.
void LogWriter::Drain()
{
    int rounds = 0;
    for (;;) {
        if (m_fillUsed > 0 || m_dropped > 0) {
            if (rounds >= kRoundsBeforeHandOff && m_writersWaiting > 0) {
                break;
            }
            char *buf = m_fillUsed > 0 ? m_fill : nullptr;
            const uint32_t used = m_fillUsed;
            const uint64_t last = m_lastSeq;
            // Lines dropped since the last one queued went missing after all of these.
            const unsigned drops = m_dropped;
            m_dropped = 0;
            if (buf != nullptr) {
                m_fill = m_spare;
                m_spare = nullptr;
                m_fillUsed = 0;
                m_lastCheck = nullptr;
                if (m_sleepers > 0) {
                    pthread_cond_broadcast(&m_done);  // room for callers that waited for it
                }
            }
            pthread_mutex_unlock(&m_mu);
            Process(buf, used, drops);
            pthread_mutex_lock(&m_mu);
            if (buf != nullptr) {
                m_spare = buf;
            }
            Publish(last);
            ++rounds;
            continue;
        }
        if (m_closeFile) {
            m_closeFile = false;
            pthread_mutex_unlock(&m_mu);
            m_file.Close();
            pthread_mutex_lock(&m_mu);
            continue;
        }
        break;
    }
    m_quiet.store(m_file.Quiet(m_maxSize.load(std::memory_order_relaxed)),
                  std::memory_order_release);
    m_role.store(false, std::memory_order_release);
    if (m_sleepers > 0) {
        pthread_cond_broadcast(&m_done);
    }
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
