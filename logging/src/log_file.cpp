// A log's file, written by the thread holding the log's writing role: opening and closing it, Resume's reopen, and the writes,
// gathered into one writev per run of queued lines. The header step and rotation are in
// logrid_rotate.cpp.
#include "log_file.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstring>

#include "log_write_gate.h"
#include "nuv_os_adapter.h"
#include "record_prefix.h"

namespace {

std::atomic<LogridWriteGate> g_writeGate{nullptr};
std::atomic<LogridWriteGate> g_cutGate{nullptr};

using logrid::kTurnAt;

std::atomic<bool> g_locksRefused{false};

struct flock LockRange(short type, bool turn)
{
    struct flock fl;
    memset(&fl, 0, sizeof(fl));
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = turn ? kTurnAt : 0;
    fl.l_len = turn ? 1 : kTurnAt;
    return fl;
}

// Whether the lock in the way of `type` on the open lock or the turn is another writer of ours
// holding that range exclusively: one cutting a line off or writing in its turn, which lets it
// go within a system call or two. A lock of another program (any other range, a whole-file lock
// of lockf or fcntl), or one of ours held shared, may stay for as long as its holder likes.
bool OursExclusive(int fd, short type, bool turn)
{
#ifdef F_OFD_GETLK
    struct flock fl = LockRange(type, turn);
    const struct flock ours = fl;
    return fcntl(fd, F_OFD_GETLK, &fl) == 0 &&
           (fl.l_type == F_UNLCK ||
            (fl.l_type == F_WRLCK && fl.l_start == ours.l_start && fl.l_len == ours.l_len));
#else
    (void)fd;
    (void)type;
    (void)turn;
    return false;
#endif
}

// Sets the open lock or the turn at once; false when it is refused or in the way.
bool TryLock(int fd, short type, bool turn)
{
#ifdef F_OFD_SETLK
    if (g_locksRefused.load(std::memory_order_relaxed)) {
        errno = EINVAL;  // as a file system without open file description locks answers
        return false;
    }
    struct flock fl = LockRange(type, turn);
    int rc;
    while ((rc = fcntl(fd, F_OFD_SETLK, &fl)) != 0 && errno == EINTR) {
    }
    return rc == 0;
#else
    (void)fd;
    (void)type;
    (void)turn;
    errno = EINVAL;
    return false;
#endif
}

// A wait for a lock that is in the way, never on anything another program holds: it goes on, up
// to waitNs, only while the lock in the way is another writer of ours holding it for a moment
// (OursExclusive), with pauses from 20 us up to 1 ms.
class LockWait {
public:
    explicit LockWait(int64_t waitNs) : m_until(waitNs > 0 ? logrid::MonotonicNs() + waitNs : 0) {}
    // After a try of `type` that failed: whether to try again, after a pause.
    bool Again(int fd, short type, bool turn)
    {
        if ((errno != EAGAIN && errno != EACCES) || m_until == 0 ||
            logrid::MonotonicNs() >= m_until || !OursExclusive(fd, type, turn)) {
            return false;
        }
        struct timespec pause = {0, m_pauseNs};
        nanosleep(&pause, nullptr);
        m_pauseNs = m_pauseNs < 1000000 ? m_pauseNs * 2 : m_pauseNs;
        return true;
    }

private:
    int64_t m_until;
    long m_pauseNs = 20000;
};

// Sets the open lock or the turn, waiting up to waitNs as LockWait does. Whether it is held.
bool FileLock(int fd, short type, bool turn, int64_t waitNs)
{
    LockWait wait(waitNs);
    for (;;) {
        if (TryLock(fd, type, turn)) {
            return true;
        }
        if (!wait.Again(fd, type, turn)) {
            return false;
        }
    }
}

void Unlock(int fd, bool turn)
{
#ifdef F_OFD_SETLK
    struct flock fl = LockRange(F_UNLCK, turn);
    while (fcntl(fd, F_OFD_SETLK, &fl) != 0 && errno == EINTR) {
    }
#else
    (void)fd;
    (void)turn;
#endif
}

}  // namespace

void logrid_SetWriteGate(LogridWriteGate gate)
{
    g_writeGate.store(gate);
}

void logrid_SetCutGate(LogridWriteGate gate)
{
    g_cutGate.store(gate);
}

void logrid_SetLocksRefused(bool refused)
{
    g_locksRefused.store(refused);
}

namespace logrid {

int64_t MonotonicNs()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

int64_t MonotonicMs()
{
    // The coarse clock (a few milliseconds' steps) is enough to judge a stall of 100 ms, and is
    // read without touching the hardware clock: it is read around every write.
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
    int64_t ms = static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
    return ms > 0 ? ms : 1;
}

LogFile::LogFile(const char *dir, const char *name)
    : m_fd(-1),
      m_bFirstWrite(true),
      m_szFileName(),
      m_szDirectory(),
      m_lFileSize(0),
      m_iLinesSinceResync(0),
      m_callStart(0),
      m_iov(),
      m_iovCount(0),
      m_dropped(0),
      m_note(),
      m_noteIov(-1),
      m_noteCount(0),
      m_lineEndOwed(0),
      m_openErr(0),
      m_locked(false),
      m_shared(false),
      m_turnWaitGivenUp(false),
      m_turn(F_UNLCK),
      m_cutEnd(-1),
      m_probedNs(0)
{
    nuv_strcpy_s(m_szDirectory, sizeof(m_szDirectory), dir);
    nuv_strcpy_s(m_szFileName, sizeof(m_szFileName), name);
}

LogFile::~LogFile()
{
    Close();
}

bool LogFile::FullPath(char *out, int outSize) const
{
    return nuv_snprintf_s(out, outSize, outSize - 1, "%s%s", m_szDirectory, m_szFileName) > 0;
}

// Only a regular file is taken, and the open never waits: a pipe without a reader would
// otherwise hold the open (or, opened for reading too, every write once its 64 KiB are full).
// A pipe, a device or a folder is refused at once (errno EINVAL when the open itself went
// through), and the log writes nothing until a regular file takes the name's place. Both
// modes append and create the file when it is missing.
int LogFile::OpenLogFile(const char *path, bool readToo)
{
    FileCall call(*this);
    // What is known to be something else is not even opened: every later record tries the open
    // again, and opening another program's pipe hands it a reader or a writer for a moment.
    OSAK_S_Stat st;
    if (OSAK_Stat(path, &st) == 0 && !S_ISREG(st.uiMode)) {
        errno = EINVAL;
        return -1;
    }
    const int access = readToo ? O_RDWR : O_WRONLY;
    return OSAK_OpenRegular(path, access | O_CREAT | O_APPEND, 0666);
}

void LogFile::CloseLogFile(int fd)
{
    if (fd >= 0) {
        FileCall call(*this);
        OSAK_Close(fd);
    }
}

void LogFile::OpenOrRotate(int maxSize, unsigned count)
{
    if (m_fd >= 0 && !m_bFirstWrite) {
        BackUpLogFileChecked(maxSize, count);
    } else {
        FirstWriteFile();
    }
}

void LogFile::Add(const char *text, int len)
{
    if (len < 1) {
        return;
    }
    if (m_fd < 0) {
        ++m_dropped;  // the open failed: the note tells of it once a later record opens the file
        return;
    }
    if (m_dropped > 0) {
        QueueDropNote();
    }
    if (m_iovCount == kMaxIov) {
        Flush();
    }
    m_iov[m_iovCount].iov_base = const_cast<char *>(text);
    m_iov[m_iovCount].iov_len = static_cast<size_t>(len);
    ++m_iovCount;
    m_lFileSize += len;
}

void LogFile::QueueDropNote()
{
    if (m_noteIov >= 0 || m_iovCount == kMaxIov) {
        Flush();  // the note's buffer holds a note still to be written
    }
    if (m_fd < 0 || m_dropped == 0) {
        return;
    }
    int len = BuildRecordPrefix("Logrid", "War", "Writer", __FILE__, __LINE__, m_note, kNoteSize);
    if (len == 0) {
        return;
    }
    int msg = nuv_snprintf_s(m_note + len, kNoteSize - len, kNoteSize - len - 1,
                             "%u lines dropped\r\n", m_dropped);
    if (msg <= 0) {
        return;
    }
    len += msg;
    m_noteIov = m_iovCount;
    m_noteCount = m_dropped;
    m_dropped = 0;
    m_iov[m_iovCount].iov_base = m_note;
    m_iov[m_iovCount].iov_len = static_cast<size_t>(len);
    ++m_iovCount;
    m_lFileSize += len;
}

void LogFile::Flush()
{
    if (m_iovCount == 0) {
        return;
    }
    int next = 0;  // the first line not yet written whole, or ended where it was cut
    if (m_fd >= 0) {
        FileCall call(*this);
        if (LogridWriteGate gate = g_writeGate.load()) {
            char path[kPathMax];
            gate(FullPath(path, sizeof(path)) ? path : "");
        }
        ProbeWhenDue();
        size_t partial = 0;  // bytes of line `next` already in the file
        bool alone = false;  // the file is this writer's alone until the end of the write
        bool turn = false;   // this writer's turn to write a file it shares
        while (next < m_iovCount) {
            if (m_shared && !turn) {
                turn = TakeTurn();
            }
            if (!EndLastLine(turn)) {
                break;
            }
            ssize_t n = writev(m_fd, m_iov + next, m_iovCount - next);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                break;
            }
            // Past the lines written whole; a line written in part goes on from where it stopped
            // when the file is this writer's alone.
            size_t done = static_cast<size_t>(n);
            while (next < m_iovCount && done >= m_iov[next].iov_len) {
                done -= m_iov[next].iov_len;
                ++next;
                partial = 0;
            }
            if (next < m_iovCount) {
                m_iov[next].iov_base = static_cast<char *>(m_iov[next].iov_base) + done;
                m_iov[next].iov_len -= done;
                partial += done;
            }
            if (next < m_iovCount && partial > 0 && !alone) {
                // Appending: the descriptor's offset is where the part just written ends.
                m_cutEnd = lseek(m_fd, 0, SEEK_CUR);
                // The turn goes however it is held (for this write, or shared all along while
                // alone): held here, it would keep the others from ending the cut line while this
                // writer is kept from it.
                LetTurnGo();
                turn = false;
                if (LogridWriteGate gate = g_cutGate.load()) {
                    char path[kPathMax];
                    gate(FullPath(path, sizeof(path)) ? path : "");
                }
                alone = TakeAlone();
                if (!alone) {
                    // Another writer may append behind the part at any moment: the rest of the
                    // line would land after its lines, and cutting the part off could take them.
                    turn = TakeTurn();
                    EndCut(next, turn);
                    ++next;
                    partial = 0;
                }
            }
        }
        if (next < m_iovCount && partial > 0) {
            CutBack(partial);
        }
        if (m_shared) {
            LetTurnGo();  // taken for this write, shared or not
        }
        if (alone) {
            LetAloneGo();
        }
    }
    // What did not reach the file: not counted in its size, and told by the next note.
    for (int i = next; i < m_iovCount; ++i) {
        m_lFileSize -= static_cast<long>(m_iov[i].iov_len);
        m_dropped += i == m_noteIov ? m_noteCount : 1;
    }
    m_iovCount = 0;
    m_noteIov = -1;
    m_noteCount = 0;
}

// A line the storage took only in part (a full disk) is cut off again, so that the file holds
// whole lines only and the next line, or the note that tells of the missing ones, starts a line
// of its own. Only while the file is this writer's alone (TakeAlone): another writer's lines may
// follow the part. Where the file cannot be cut (a program of another kind appended behind the
// part, or the storage refuses), the next write ends the cut line first. Inside the file call of
// the write.
void LogFile::CutBack(size_t partial)
{
    const off_t end = lseek(m_fd, 0, SEEK_CUR);  // appending: the end of the part just written
    struct stat st;
    if (end >= static_cast<off_t>(partial) && fstat(m_fd, &st) == 0 && st.st_size == end &&
        ftruncate(m_fd, end - static_cast<off_t>(partial)) == 0) {
        m_lFileSize -= static_cast<long>(partial);
        m_cutEnd = -1;
        return;
    }
    m_lineEndOwed = 2;
    m_cutEnd = end;
}

// A line the storage took only in part while other writers have the file open: the part stays
// and is ended with a line end of its own, now or, while the storage refuses, before the next
// write (of this writer or of another, which looks at the file's end first in its turn). The
// line counts as dropped, unless only its line end was missing: then it is whole once ended.
void LogFile::EndCut(int entry, bool turn)
{
    const size_t missing = m_iov[entry].iov_len;  // every line ends in "\r\n"
    m_lFileSize -= static_cast<long>(missing);
    if (missing > 2) {
        m_dropped += entry == m_noteIov ? m_noteCount : 1;  // a note's lines are told again
    }
    m_lineEndOwed = missing == 1 ? 1 : 2;
    EndLastLine(turn);
}

// Whether the file ends in a whole line, writing the end of a cut line first where one is owed.
// What is owed is read from the file's end only where no writer of the file can be in a write
// meanwhile: in the turn (whoever writes without taking turns holds the turn shared, see
// SetShared), where a line that another writer left cut short is ended too, and one that was
// ended meanwhile is not ended twice. A look at the file's end while another's write is under
// way (a write that crosses a page shows its first part first) would end a line that was never
// cut. Without the turn a writer ends only its own cut line, and only while the file still ends
// where its part did: a line end behind another's lines would be a line of its own.
bool LogFile::EndLastLine(bool turn)
{
    static const char kLineEnd[] = "\r\n";
    if (turn) {
        m_lineEndOwed = LineEndOwedByFile();
    } else if (m_lineEndOwed > 0 && m_shared) {
        struct stat st;
        if (m_cutEnd < 0 || fstat(m_fd, &st) != 0 || st.st_size != m_cutEnd) {
            m_lineEndOwed = 0;
        }
    }
    while (m_lineEndOwed > 0) {
        const ssize_t n = write(m_fd, kLineEnd + 2 - m_lineEndOwed, m_lineEndOwed);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        m_lineEndOwed -= static_cast<int>(n);
        m_lFileSize += n;
        if (m_cutEnd >= 0) {
            m_cutEnd += n;
        }
    }
    m_cutEnd = -1;
    return true;
}

// What the open file's last line lacks of its line end: 0, 1 ("\n") or 2.
int LogFile::LineEndOwedByFile()
{
    const off_t size = lseek(m_fd, 0, SEEK_END);
    char last = '\n';
    if (size > 0 && pread(m_fd, &last, 1, size - 1) != 1) {
        last = '\n';  // cannot be told: nothing is added
    }
    return last == '\n' ? 0 : (last == '\r' ? 1 : 2);
}

// Whether others have the file open: those holding their shared lock on it. A writer that holds
// no lock (the file system has none, or another program's lock was in the way when it opened
// the file, which is tried again here) cannot tell, and counts as sharing.
void LogFile::Probe()
{
    m_probedNs = MonotonicNs();
    if (!m_locked) {
        m_locked = FileLock(m_fd, F_RDLCK, false, 0);
    }
    bool others = true;
#ifdef F_OFD_GETLK
    if (m_locked) {
        struct flock fl = LockRange(F_WRLCK, false);
        others = fcntl(m_fd, F_OFD_GETLK, &fl) != 0 || fl.l_type != F_UNLCK;
    }
#endif
    SetShared(others);
}

void LogFile::ProbeWhenDue()
{
    if (MonotonicNs() - m_probedNs >= kProbeNs) {
        Probe();
    }
}

// A writer alone with the file writes without taking turns, holding the turn shared all along:
// a writer that opens the file meanwhile, and learns it shares it before this one does, finds
// the turn taken and does not look at the file's end while this one may be in a write. A writer
// that shares the file lets that go and takes the turn exclusively around each write. Coming to
// be alone it looks at the file's end once, in the turn (another writer that went may have left
// a cut line, or the last run died in a write), then keeps the turn shared.
void LogFile::SetShared(bool others)
{
    if (others) {
        LetTurnGo();
        m_shared = true;
        return;
    }
    if (!m_shared && m_turn == F_RDLCK) {
        return;
    }
    if (!m_locked || !FileLock(m_fd, F_WRLCK, true, 0)) {
        m_shared = true;  // another writer is in its turn: not alone after all
        return;
    }
    m_lineEndOwed = LineEndOwedByFile();
    m_cutEnd = -1;
    FileLock(m_fd, F_RDLCK, true, 0);  // made shared again in place: never fails
    m_turn = F_RDLCK;
    m_shared = false;
}

// Takes the turn to write a file this writer shares, for one write: looking at the file's end
// and writing are then one step for the others. Where it cannot be had exclusively (a writer
// that does not know yet that it shares the file holds it shared, or another program holds a
// read lock on the file), it is taken shared: the write goes without a look at the file's end,
// and no other writer looks meanwhile. Another writer of ours in its turn is waited for, up to
// kLockWaitNs, and only until the first wait that came to nothing, until the turn is had again:
// one stopped in its turn costs one such wait and not one a write. A lock of another program is
// not waited for; where the turn cannot be had at all, the writer writes its lines all the same.
// Whether the turn is this writer's alone.
bool LogFile::TakeTurn()
{
    LockWait wait(m_turnWaitGivenUp ? 0 : kLockWaitNs);
    for (;;) {
        if (TryLock(m_fd, F_WRLCK, true)) {
            m_turn = F_WRLCK;
            m_turnWaitGivenUp = false;
            return true;
        }
        const int err = errno;
        if (m_turn == F_RDLCK || TryLock(m_fd, F_RDLCK, true)) {
            m_turn = F_RDLCK;
            return false;
        }
        errno = err;
        if (!wait.Again(m_fd, F_WRLCK, true)) {
            m_turnWaitGivenUp = true;
            return false;
        }
    }
}

void LogFile::LetTurnGo()
{
    if (m_turn != F_UNLCK) {
        Unlock(m_fd, true);
        m_turn = F_UNLCK;
    }
}

// Takes the file for this writer alone: its open lock made exclusive, which fails at once while
// another writer holds its own (the lock is kept shared then). Other writers that open the file
// meanwhile wait for their lock, a moment, before they write or measure anything.
bool LogFile::TakeAlone()
{
    if (m_locked && FileLock(m_fd, F_WRLCK, false, 0)) {
        m_shared = false;
        return true;
    }
    SetShared(true);
    m_probedNs = MonotonicNs();
    return false;
}

// Made shared again in place (never fails), and the turn kept shared as a writer alone does.
void LogFile::LetAloneGo()
{
    FileLock(m_fd, F_RDLCK, false, 0);
    m_shared = true;
    SetShared(false);
}

void LogFile::Settle()
{
    if (m_dropped > 0 && m_fd >= 0) {
        QueueDropNote();
    }
    Flush();
}

bool LogFile::WriteNow(const char *text, int len)
{
    Flush();
    if (m_fd < 0 || len < 1) {
        return false;
    }
    m_iov[0].iov_base = const_cast<char *>(text);
    m_iov[0].iov_len = static_cast<size_t>(len);
    m_iovCount = 1;
    m_lFileSize += len;
    const unsigned before = m_dropped;
    Flush();
    if (m_dropped != before) {
        m_dropped = before;  // a header line that did not fit is no record lost
        return false;
    }
    return true;
}

void LogFile::Reopen()
{
    char path[kPathMax];
    if (!FullPath(path, sizeof(path))) {
        return;
    }
    int gone = 0;
    {
        FileCall call(*this);
        gone = OSAK_Access(path, F_OK) != 0 && errno == ENOENT;
    }
    if (!gone) {
        return;
    }
    // The file is gone (or was never made): start a new one, whose header line the next record
    // writes first, as for a file the header step opens. When no file can be made, the next
    // record tries again.
    Flush();
    CloseLogFile(m_fd);
    m_fd = OpenLogFile(path, true);
    if (m_fd < 0) {
        nuv_strcpy_s(m_szFileName, sizeof(m_szFileName), "MyLog.log");
        if (FullPath(path, sizeof(path))) {
            m_fd = OpenLogFile(path, true);
        }
    }
    m_bFirstWrite = true;
    Opened();
}

void LogFile::Close()
{
    Flush();
    CloseLogFile(m_fd);
    m_fd = -1;
    m_bFirstWrite = true;
}

// A file just opened for appending: this writer's shared lock on it (taken before anything is
// measured or written: a writer that has it exclusively may be cutting a line off, which is
// waited for a moment; another program's lock is not), its size, and whether it has the file
// alone, in which case its last line is looked at: one cut short (by a crash, by a full disk
// where it could not be cut off) is ended before anything else. A writer sharing the file looks
// at its end in its first turn.
void LogFile::Opened()
{
    m_locked = false;
    m_shared = true;
    m_turn = F_UNLCK;
    m_turnWaitGivenUp = false;
    m_lineEndOwed = 0;
    m_cutEnd = -1;
    if (m_fd >= 0) {
        FileCall call(*this);
        m_locked = FileLock(m_fd, F_RDLCK, false, kLockWaitNs);
    }
    ResyncFileSize();
}

void LogFile::ResyncFileSize()
{
    Flush();
    m_lFileSize = m_fd >= 0 ? GetLogFileSize(m_fd) : 0;
    m_iLinesSinceResync = 0;
    if (m_fd >= 0) {
        FileCall call(*this);
        Probe();
    }
}

}  // namespace logrid
