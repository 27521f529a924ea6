// The header step and size-based rotation.
//
// With backup count N a log is the live file plus stem_1 .. stem_N, each with the live
// file's extension: app.log, app_1.log (newest backup) .. app_N.log (oldest). A name without
// an extension rotates the same way: app, app_1 .. app_N.
#include <android/log.h>
#include <errno.h>
#include <limits.h>
#include <stdint.h>

#include <cstdlib>
#include <cstring>

#include "log_clock.h"
#include "log_file.h"
#include "nuv_os_adapter.h"

namespace logrid {
namespace {

const char kSelfTag[] = "rtc_sdk_logrid";

// Number of a backup entry: the entry is exactly stem, "_", a number as rotation writes it
// (decimal, no leading zero) and the live file's extension (nothing for a live name without
// one). 0 for any other entry: a file of another extension, or with more after the number,
// is somebody else's and is neither deleted nor renamed. Numbers beyond UINT_MAX saturate,
// so they count as above any backup count.
unsigned BackupNumber(const char *entry, size_t stemLen, const char *ext)
{
    if (entry[stemLen] != '_') {
        return 0;
    }
    const char *p = entry + stemLen + 1;
    unsigned long long value = 0;
    const char *digits = p;
    for (; *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + static_cast<unsigned>(*p - '0');
        if (value > UINT_MAX) {
            value = UINT_MAX;
        }
    }
    if (p == digits || *digits == '0' || strcmp(p, ext) != 0) {
        return 0;
    }
    return static_cast<unsigned>(value);
}

// The renames one rotation has to make, kept in a plain growable array (no standard
// containers: their instantiations would leak into the library's exported symbols).
struct Rename {
    unsigned number;
    char name[kPathMax];
};

class RenameList {
public:
    ~RenameList() { OSAK_MemFreeD(m_items, __LINE__, __FILE__); }
    bool Add(unsigned number, const char *name)
    {
        if (m_count == m_capacity && !Grow()) {
            return false;
        }
        Rename &r = m_items[m_count];
        if (nuv_strcpy_s(r.name, sizeof(r.name), name) != 0) {
            return false;
        }
        r.number = number;
        ++m_count;
        return true;
    }
    // Highest number first, so that no backup overwrites another. An empty list (the files were
    // deleted, or the folder replaced) has no array to sort, and one entry needs no sorting.
    void SortDescending()
    {
        if (m_count < 2) {
            return;
        }
        qsort(m_items, m_count, sizeof(Rename), [](const void *a, const void *b) {
            unsigned x = static_cast<const Rename *>(a)->number;
            unsigned y = static_cast<const Rename *>(b)->number;
            return x > y ? -1 : (x < y ? 1 : 0);
        });
    }
    size_t Count() const { return m_count; }
    const Rename &operator[](size_t i) const { return m_items[i]; }

private:
    bool Grow()
    {
        size_t capacity = m_capacity == 0 ? 8 : m_capacity * 2;
        auto *items = static_cast<Rename *>(
            OSAK_MemMallocD(static_cast<unsigned>(capacity * sizeof(Rename)), __LINE__, __FILE__));
        if (items == nullptr) {
            return false;
        }
        if (m_count > 0) {
            memcpy(items, m_items, m_count * sizeof(Rename));
        }
        OSAK_MemFreeD(m_items, __LINE__, __FILE__);
        m_items = items;
        m_capacity = capacity;
        return true;
    }

    Rename *m_items = nullptr;
    size_t m_count = 0;
    size_t m_capacity = 0;
};

bool JoinPath(char *out, const char *dir, const char *name)
{
    return nuv_snprintf_s(out, kPathMax, kPathMax - 1, "%s%s", dir, name) > 0;
}

}  // namespace

void LogFile::FirstWriteFile()
{
    if (!m_bFirstWrite) {
        return;
    }
    char path[kPathMax];
    if (!FullPath(path, sizeof(path))) {
        m_bFirstWrite = false;  // a name that never fits: nothing to try again
        return;
    }
    if (m_fd < 0) {
        m_fd = OpenLogFile(path, true);
        int err = errno;
        // A failed open stays failed for the records that try it again (a pipe at the name, no
        // descriptor left, a full disk): reported once, and again when its cause changes.
        if (m_fd >= 0 || err != m_openErr) {
            char errText[128] = "";
            OSAK_StrError_S(errText, sizeof(errText), err);
            // The Android log may be a pipe that nobody reads: a file call like the others.
            FileCall call(*this);
            __android_log_print(ANDROID_LOG_ERROR, kSelfTag,
                                "FirstWriteFile, fHandle:%lu, errno:%d, %s",
                                static_cast<unsigned long>(m_fd >= 0 ? m_fd : 0), err, errText);
        }
        m_openErr = m_fd >= 0 ? 0 : err;
        if (m_fd < 0) {
            return;  // the flag stays set: the next record tries again
        }
        Opened();
    }
    m_bFirstWrite = false;
    char timeText[64];
    char header[128];
    if (FormatLocalTime(timeText, sizeof(timeText)) <= 0) {
        int err = errno;
        char errText[128] = "";
        OSAK_StrError_S(errText, sizeof(errText), err);
        FileCall call(*this);
        __android_log_print(ANDROID_LOG_ERROR, kSelfTag,
                            "FirstWriteFile, szCurTime is null, m_pLogBuf:%p, errno:%d, %s",
                            static_cast<void *>(header), err, errText);
        return;
    }
    int len = nuv_snprintf_s(header, sizeof(header), sizeof(header) - 1, "Logrid(v3.0), %s%s\r\n",
                             "Begin Time:", timeText);
    WriteNow(header, len);
}

long LogFile::GetLogFileSize(int fd)
{
    // Every line is written as it is taken, so the size on disk is the end position. One
    // status query instead of seeking to the end and back.
    OSAK_S_Stat st;
    FileCall call(*this);
    if (OSAK_FStat(fd, &st) != 0) {
        return -1;
    }
    return st.ulSize > static_cast<uint64_t>(LONG_MAX) ? LONG_MAX : static_cast<long>(st.ulSize);
}

// Splits the live file name at its last ".": stem before it, extension from it on (empty
// when there is no ".").
bool LogFile::SplitStem(char *stem, int stemSize, const char **ext) const
{
    const char *dot = strrchr(m_szFileName, '.');
    size_t stemLen =
        dot != nullptr ? static_cast<size_t>(dot - m_szFileName) : strlen(m_szFileName);
    if (stemLen == 0 || stemLen >= static_cast<size_t>(stemSize)) {
        return false;
    }
    memcpy(stem, m_szFileName, stemLen);
    stem[stemLen] = '\0';
    *ext = dot != nullptr ? dot : "";
    return true;
}

void LogFile::BackUpLogFileChecked(int maxSize, unsigned count)
{
    if (++m_iLinesSinceResync >= kSizeResyncLines || m_lFileSize >= maxSize) {
        ResyncFileSize();  // writes what is queued first
    }
    if (m_lFileSize < maxSize) {
        return;
    }
    char stem[kPathMax];
    const char *ext = nullptr;
    if (!SplitStem(stem, sizeof(stem), &ext)) {
        return;  // keep writing to the live file rather than fall silent
    }
    DIR *dir = nullptr;
    {
        FileCall call(*this);
        dir = OSAK_OpenDir(m_szDirectory);
    }
    if (dir == nullptr) {
        return;
    }
    CloseLogFile(m_fd);
    m_fd = -1;

    const size_t stemLen = strlen(stem);
    RenameList renames;
    char from[kPathMax];
    char to[kPathMax];
    {
        FileCall call(*this);
        for (struct dirent *e = OSAK_ReadDir(dir); e != nullptr; e = OSAK_ReadDir(dir)) {
            const char *name = e->d_name;
            // Only the live file and entries named exactly stem_N.ext: a name that merely
            // contains the stem, or ends in another extension, belongs to somebody else.
            if (strncmp(name, stem, stemLen) != 0) {
                continue;
            }
            unsigned number = 0;
            if (strcmp(name, m_szFileName) != 0) {
                number = BackupNumber(name, stemLen, ext);
                if (number == 0) {
                    continue;
                }
            }
            if (number == count) {
                if (JoinPath(from, m_szDirectory, name)) {
                    OSAK_Remove(from);
                }
            } else if (number < count) {
                renames.Add(number, name);
            }
        }
        OSAK_CloseDir(dir);
    }

    renames.SortDescending();
    for (size_t i = 0; i < renames.Count(); ++i) {
        const Rename &r = renames[i];
        char newName[kPathMax];
        if (nuv_snprintf_s(newName, sizeof(newName), sizeof(newName) - 1, "%s%s%u%s", stem, "_",
                           r.number + 1, ext) <= 0 ||
            !JoinPath(from, m_szDirectory, r.name) || !JoinPath(to, m_szDirectory, newName)) {
            continue;
        }
        FileCall call(*this);
        OSAK_Rename(from, to);
    }

    // Make sure the live file exists. It is not truncated: when the rename above failed, the
    // old lines stay and the next line tries again.
    char path[kPathMax];
    if (FullPath(path, sizeof(path))) {
        CloseLogFile(OpenLogFile(path, false));
    }
    m_bFirstWrite = true;
    FirstWriteFile();
}

}  // namespace logrid
