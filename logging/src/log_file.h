#ifndef LOG_FILE_H_
#define LOG_FILE_H_

#include <sys/uio.h>

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace logrid {

constexpr int kPathMax = 260;  // file name and directory buffers, terminator included
constexpr int kSizeResyncLines = 64;
constexpr int kDefaultMaxSize = 5 * 1024 * 1024;

// Milliseconds on the monotonic clock, in steps of a few, never 0 (0 marks "no file call
// running").
int64_t MonotonicMs();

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
    // Whether the next size test can be made without the file system: the file is open and
    // below maxSize, so a filtered record has nothing to wait for.
    bool Quiet(int maxSize) const { return m_fd >= 0 && m_lFileSize < maxSize; }
    // Queues one line for the next gathered write; the text must stay put until Flush. Lines
    // dropped before it are told first, by a note line of the library's own: "<n> lines
    // dropped". A line while the file could not be opened counts as dropped.
    void Add(const char *text, int len);
    // Writes the queued lines with as few writev calls as it takes. A line that does not reach
    // the file whole (a full disk, an I/O error) counts as dropped, and what the storage took of
    // it is cut off again.
    void Flush();
    // Lines the log had to drop before they reached this file (its file did not answer).
    void Dropped(unsigned n) { m_dropped += n; }
    // The end of a run of work: the drop note when one is owed and the file is open, then Flush.
    void Settle();
    // Resume's step: a file that no longer exists is made anew, without a header line (or
    // "MyLog.log" beside it when that fails).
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
    bool EndCutLine();
    void Opened();
    void ResyncFileSize();
    void QueueDropNote();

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
    int m_noteIov;         // index of the queued note in m_iov, -1 when none is queued
    unsigned m_noteCount;  // the lines the queued note tells of
    int m_lineEndOwed;     // bytes of "\r\n" still owed to end the file's last line
    int m_openErr;         // errno of the last failed open reported, 0 after one that worked
};

}  // namespace logrid

#endif
