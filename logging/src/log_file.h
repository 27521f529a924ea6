#ifndef LOG_FILE_H_
#define LOG_FILE_H_

#include <sys/types.h>
#include <sys/uio.h>

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace logrid {

constexpr int kPathMax = 260;  // file name and directory buffers, terminator included
constexpr int kSizeResyncLines = 64;
constexpr int kDefaultMaxSize = 5 * 1024 * 1024;
// Whether other writers have a log's file open is looked up again before a write once this long
// has passed since the last look (see LogFile): a writer that opens the file is known to the
// others at their first write a millisecond after, for a system call per millisecond of writing.
constexpr int64_t kProbeNs = 1000000;
// The longest a writer waits for a lock on its file, and only while another writer of ours holds
// it for a moment (cutting a line off, or writing in its turn). A lock another program holds on
// the file (a reader's lockf or fcntl lock) is never waited for: the writer then writes as one
// that shares the file without taking turns.
constexpr int64_t kLockWaitNs = 50 * 1000000;
// The two locks a writer of a log file takes on it (open file description locks, which lock
// ranges of offsets whatever the file holds there): the open lock, on the offsets below kTurnAt,
// which every writer holds shared while it has the file open and exclusively while it cuts a
// line off, and the turn, on the offset kTurnAt, which a writer alone with the file holds shared
// and writers that share the file hold exclusively around each write.
constexpr off_t kTurnAt = static_cast<off_t>(1) << (sizeof(off_t) * 8 - 2);

// Milliseconds on the monotonic clock, in steps of a few, never 0 (0 marks "no file call
// running").
int64_t MonotonicMs();
// Nanoseconds on the monotonic clock (read through the vDSO, without a system call).
int64_t MonotonicNs();

// The file of one log: opening it, its header line, the size test, rotation and the writes.
// Only the thread holding the log's writing role (log_writer.cpp) touches it, so nothing here
// takes a lock; a file that stops answering holds up that thread and nothing else.
//
// Every call into the system that may wait on the storage (open, status, directory scan,
// rename, remove, write, close, the Android report) runs inside a FileCall, which marks its
// start: the other callers of the log judge from it whether the holder is stuck in one call
// (see LogWriter).
class LogFile {
public:
    LogFile(const char *dir, const char *name);
    ~LogFile();
    LogFile(const LogFile &) = delete;
    LogFile &operator=(const LogFile &) = delete;

    // The open-or-rotate step that runs before every record, written or filtered: an open file
    // that reached maxSize bytes rotates into stem_1 .. stem_count; a closed one is opened
    // with its header line while the first-write flag is set, which stays set until an open
    // works: a record after a failed open (the first, or a rotation's) tries again.
    void OpenOrRotate(int maxSize, unsigned count);
    bool IsOpen() const { return m_fd >= 0; }
    // Whether the next size test can be made without the file system: the file is open, has
    // its header line and is below maxSize, so a filtered record has nothing to wait for.
    bool Quiet(int maxSize) const { return m_fd >= 0 && !m_bFirstWrite && m_lFileSize < maxSize; }
    // Queues one line for the next gathered write; the text must stay put until Flush. Lines
    // dropped before it are told first, by a note line of the library's own: "<n> lines
    // dropped". A line while the file could not be opened counts as dropped.
    void Add(const char *text, int len);
    // Writes the queued lines with as few writev calls as it takes. A line that does not reach
    // the file whole (a full disk, an I/O error) counts as dropped. What the storage took of it
    // is cut off again when no other writer has the file open; otherwise the line is ended where
    // it stands, since another writer's lines may already follow it (see the sharing below).
    void Flush();
    // Lines the log had to drop before they reached this file (its file did not answer).
    void Dropped(unsigned n) { m_dropped += n; }
    // The end of a run of work: the drop note when one is owed and the file is open, then Flush.
    void Settle();
    // Resume's step: a file that no longer exists is made anew (or "MyLog.log" beside it when
    // that fails); the next record starts it with the header line.
    void Reopen();
    // Closes the file; the next record opens it again with a header line.
    void Close();
    // When the call into the system running now began (MonotonicMs); 0 when none runs. Read
    // by any thread.
    int64_t CallStartedMs() const { return m_callStart.load(std::memory_order_acquire); }

private:
    // Marks one call into the system that may wait on the storage. Never nested: the mark is
    // cleared when the call returns.
    class FileCall {
    public:
        explicit FileCall(LogFile &file) : m_start(file.m_callStart)
        {
            m_start.store(MonotonicMs(), std::memory_order_release);
        }
        ~FileCall() { m_start.store(0, std::memory_order_release); }
        FileCall(const FileCall &) = delete;
        FileCall &operator=(const FileCall &) = delete;

    private:
        std::atomic<int64_t> &m_start;
    };

    // Header and rotation steps (logrid_rotate.cpp).
    void FirstWriteFile();
    void BackUpLogFileChecked(int maxSize, unsigned count);
    long GetLogFileSize(int fd);
    bool SplitStem(char *stem, int stemSize, const char **ext) const;

    bool FullPath(char *out, int outSize) const;
    int OpenLogFile(const char *path, bool readToo);
    void CloseLogFile(int fd);
    // One line written at once, outside the gathered writes (the header, a drop note).
    bool WriteNow(const char *text, int len);
    void CutBack(size_t partial);
    void EndCut(int entry, bool turn);
    bool EndLastLine(bool turn);
    void Opened();
    void ResyncFileSize();
    void QueueDropNote();

    // Sharing the file with other writers (other processes, or another log object on the same
    // file), through open file description locks (dropped by the kernel with the descriptor).
    // Every writer holds the open lock shared while it has the file open; a writer whose line
    // the storage cut short cuts the part off again, as if alone, only while it holds that lock
    // exclusively, which no other writer can take or hold meanwhile. Otherwise the part stays
    // and is ended with a line end. Whether others have the file open is looked up when it is
    // opened, at each size measure and after kProbeNs. A writer alone holds the turn (another
    // lock) shared; while others have the file open, each write takes the turn exclusively
    // (held around one write and the look before it): it looks at the file's end first and ends
    // a line another writer left cut short, within its own turn. No lock is waited for longer
    // than kLockWaitNs, and none another program holds at all: a writer that cannot have its
    // locks writes its lines without them, and without looking at the file's end.
    void Probe();
    void ProbeWhenDue();
    void SetShared(bool others);
    bool TakeTurn();
    void LetTurnGo();
    bool TakeAlone();
    void LetAloneGo();
    int LineEndOwedByFile();

    int m_fd;
    bool m_bFirstWrite;
    char m_szFileName[kPathMax];
    char m_szDirectory[kPathMax];
    // Size of the open file as last measured plus what this object wrote since; measured
    // again every kSizeResyncLines records (another object may append to the same file) and
    // before any rotation, so that only the size on disk decides.
    long m_lFileSize;
    int m_iLinesSinceResync;
    std::atomic<int64_t> m_callStart;

    static constexpr int kMaxIov = 256;  // well under IOV_MAX
    static constexpr int kNoteSize = 512;
    struct iovec m_iov[kMaxIov];
    int m_iovCount;
    unsigned m_dropped;  // lines not in the file since the last note
    char m_note[kNoteSize];
    int m_noteIov;           // index of the queued note in m_iov, -1 when none is queued
    unsigned m_noteCount;    // the lines the queued note tells of
    int m_lineEndOwed;       // bytes of "\r\n" still owed to end the file's last line
    int m_openErr;           // errno of the last failed open reported, 0 after one that worked
    bool m_locked;           // this writer holds its shared lock on the open file
    bool m_shared;           // others have the file open, or it cannot be told
    bool m_turnWaitGivenUp;  // the last wait for the turn came to nothing: no wait until it is had
    short m_turn;            // the turn as this writer holds it: F_UNLCK, F_RDLCK or F_WRLCK
    off_t m_cutEnd;          // where the part of this writer's cut line ends, -1 when none
    int64_t m_probedNs;      // when it was last looked up whether others have the file open
};

}  // namespace logrid

#endif
