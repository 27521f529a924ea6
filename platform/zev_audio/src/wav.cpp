// RIFF/WAVE: "RIFF" size "WAVE", then chunks of a four-byte id and a little-endian length,
// padded to even length. "fmt " gives format (1 = PCM), channels, rate and bits; "data" the
// samples.
#include "wav.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <utility>

namespace zev {
namespace {

constexpr size_t kHeaderBytes = 44;
// A WAV has a few chunks ahead of its samples (fmt, fact, LIST, ...); a file made of chunk
// headers is not walked to its end.
constexpr int kMaxChunksBeforeData = 64;
constexpr size_t kFlushBytes = 16384;
// The RIFF size field counts 36 header bytes and the samples in 32 bits.
constexpr uint64_t kMaxDataBytes = 0xFFFFFFFFull - 36;

uint32_t Le32(const uint8_t *p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

uint16_t Le16(const uint8_t *p)
{
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

void Put32(uint8_t *p, uint32_t v)
{
    for (int i = 0; i < 4; ++i) {
        p[i] = static_cast<uint8_t>(v >> (8 * i));
    }
}

void Put16(uint8_t *p, uint16_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

// Bytes that `io` (one read or write from byte `done` on) moved, called until `len` are done or
// a call moves nothing (the end of the file, a full disk).
template <typename Io>
size_t Transfer(size_t len, Io io)
{
    size_t done = 0;
    while (done < len) {
        ssize_t n = io(done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        done += static_cast<size_t>(n);
    }
    return done;
}

size_t ReadAt(int fd, uint64_t at, void *buf, size_t len)
{
    return Transfer(len, [&](size_t done) {
        return pread(fd, static_cast<uint8_t *>(buf) + done, len - done,
                     static_cast<off_t>(at + done));
    });
}

size_t WriteAll(int fd, const uint8_t *buf, size_t len)
{
    return Transfer(len, [&](size_t done) { return write(fd, buf + done, len - done); });
}

// A file that keeps what is written into it: a regular file on storage. The kernel's own file
// systems (process and device state, tracing, control groups) show files as regular that take
// no recording: their writes fail, or act on the kernel, once the recording has started.
bool HoldsWrites(int fd)
{
    struct stat st;
    struct statfs fs;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || fstatfs(fd, &fs) != 0) {
        return false;
    }
    static const uint32_t kKernelFileSystems[] = {
        PROC_SUPER_MAGIC, SYSFS_MAGIC,        DEBUGFS_MAGIC,       TRACEFS_MAGIC,
        SECURITYFS_MAGIC, CGROUP_SUPER_MAGIC, CGROUP2_SUPER_MAGIC, BPF_FS_MAGIC,
        PSTOREFS_MAGIC,   SELINUX_MAGIC,      EFIVARFS_MAGIC,
    };
    const uint32_t type = static_cast<uint32_t>(fs.f_type);
    return std::find(std::begin(kKernelFileSystems), std::end(kKernelFileSystems), type) ==
           std::end(kKernelFileSystems);
}

}  // namespace

bool WavReader::OpenFile(const std::string &path, uint64_t *pSize)
{
    Close();
    // Without O_NONBLOCK, opening a pipe waits until something opens its other end.
    fd_ = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) {
        problem_ = "cannot be opened";
        return false;
    }
    struct stat st;
    if (fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
        Close();
        problem_ = "is not a regular file";
        return false;
    }
    *pSize = static_cast<uint64_t>(st.st_size);
    problem_ = "";
    return true;
}

bool WavReader::Open(const std::string &path)
{
    uint64_t size = 0;
    if (!OpenFile(path, &size)) {
        return false;
    }
    uint8_t head[16];
    if (ReadAt(fd_, 0, head, 12) != 12 || std::memcmp(head, "RIFF", 4) != 0 ||
        std::memcmp(head + 8, "WAVE", 4) != 0) {
        Close();
        problem_ = "is not a PCM WAV";
        return false;
    }
    bool haveFmt = false;
    uint64_t at = 12;
    for (int chunk = 0; chunk <= kMaxChunksBeforeData && size - at >= 8; ++chunk) {
        uint8_t id[8];
        if (ReadAt(fd_, at, id, 8) != 8) {
            break;
        }
        uint64_t len = Le32(id + 4);
        uint64_t body = at + 8;
        len = std::min(len, size - body);  // a data chunk cut short: take what is there
        if (std::memcmp(id, "fmt ", 4) == 0) {
            if (len < 16 || ReadAt(fd_, body, head, 16) != 16 || Le16(head) != 1) {
                break;
            }
            channels_ = Le16(head + 2);
            rate_ = static_cast<int32_t>(Le32(head + 4));
            bits_ = Le16(head + 14);
            if (channels_ < 1 || rate_ <= 0 || (bits_ != 8 && bits_ != 16)) {
                break;
            }
            haveFmt = true;
        } else if (std::memcmp(id, "data", 4) == 0) {
            if (!haveFmt) {
                break;
            }
            dataAt_ = body;
            samples_ = len / static_cast<uint64_t>(bits_ / 8);
            return true;
        }
        at = body + len + (len & 1);
        if (at > size) {
            break;
        }
    }
    Close();
    problem_ = "is not a PCM WAV";
    return false;
}

bool WavReader::OpenRaw(const std::string &path, int32_t rate)
{
    uint64_t size = 0;
    if (!OpenFile(path, &size)) {
        return false;
    }
    rate_ = rate;
    channels_ = 1;
    bits_ = 16;
    dataAt_ = 0;
    samples_ = size / 2;
    return true;
}

void WavReader::Close()
{
    if (fd_ >= 0) {
        close(fd_);
    }
    fd_ = -1;
    rate_ = channels_ = 0;
    bits_ = 16;
    dataAt_ = samples_ = 0;
}

size_t WavReader::Read(uint64_t at, int16_t *out, size_t count)
{
    if (fd_ < 0 || at >= samples_) {
        return 0;
    }
    count = static_cast<size_t>(std::min<uint64_t>(count, samples_ - at));
    const size_t width = static_cast<size_t>(bits_ / 8);
    bytes_.resize(count * width);
    size_t got = ReadAt(fd_, dataAt_ + at * width, bytes_.data(), bytes_.size()) / width;
    for (size_t i = 0; i < got; ++i) {
        out[i] = width == 2 ? static_cast<int16_t>(Le16(&bytes_[2 * i]))
                            : static_cast<int16_t>((bytes_[i] - 128) * 256);
    }
    return got;
}

bool WavWriter::Begin(int fd, int32_t rate, int32_t bits)
{
    Adopt(fd, rate, bits);
    const uint8_t header[kHeaderBytes] = {0};  // filled in by Close
    return WriteAll(fd_, header, sizeof(header)) == sizeof(header);
}

void WavWriter::Adopt(int fd, int32_t rate, int32_t bits)
{
    fd_ = fd;
    rate_ = rate;
    bits_ = bits == 8 ? 8 : 16;
    samples_ = written_ = 0;
    failed_ = false;
    claimed_ = true;
    pending_.clear();
}

WavWriter &WavWriter::operator=(WavWriter &&other)
{
    if (this != &other) {
        (void)Close();
        fd_ = other.fd_;
        path_ = std::move(other.path_);
        made_ = other.made_;
        rate_ = other.rate_;
        bits_ = other.bits_;
        samples_ = other.samples_;
        written_ = other.written_;
        failed_ = other.failed_;
        pending_ = std::move(other.pending_);
        other.fd_ = -1;
        other.made_ = false;
        other.pending_.clear();
    }
    return *this;
}

bool WavWriter::Open(const std::string &path, int32_t rate, int32_t bits,
                     const std::function<bool()> &wanted)
{
    (void)Close();
    // O_TRUNC waits for the regular-file test: it would empty nothing else, but the open of a
    // pipe without O_NONBLOCK waits for its reader, under the engine's lock.
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) {
        return false;
    }
    if (!HoldsWrites(fd) || (wanted && !wanted()) || ftruncate(fd, 0) != 0) {
        close(fd);
        return false;
    }
    made_ = false;
    if (!Begin(fd, rate, bits)) {
        close(fd_);
        fd_ = -1;
        return false;
    }
    return true;
}

bool WavWriter::OpenRecording(const std::string &path, int32_t rate, int32_t bits)
{
    (void)Close();
    // Made when it is missing (O_EXCL says whether this call made it); a file that is there is
    // opened as it is. O_NONBLOCK: a pipe without a reader refuses the open (ENXIO) instead of
    // waiting for one. A file removed between the two opens is tried again.
    int fd = -1;
    bool made = false;
    for (int attempt = 0; attempt < 3 && fd < 0; ++attempt) {
        fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NONBLOCK | O_CLOEXEC, 0666);
        if (fd >= 0) {
            made = true;
            break;
        }
        if (errno != EEXIST) {
            return false;
        }
        fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0 && errno != ENOENT) {
            return false;
        }
    }
    if (fd < 0 || !HoldsWrites(fd)) {
        if (fd >= 0) {
            close(fd);  // a pipe with a reader, a device, a kernel file: nothing made here
        }
        return false;
    }
    path_ = path;
    made_ = made;
    if (!made) {
        // The host's file: untouched until the recording has started (Claim).
        Adopt(fd, rate, bits);
        claimed_ = false;
        return true;
    }
    if (!Begin(fd, rate, bits)) {
        Discard();
        return false;
    }
    return true;
}

bool WavWriter::Claim()
{
    if (fd_ < 0) {
        return false;
    }
    if (claimed_) {
        return !failed_;
    }
    claimed_ = true;
    // The header first, then whatever the file held behind it goes.
    const uint8_t header[kHeaderBytes] = {0};  // filled in by Close
    if (lseek(fd_, 0, SEEK_SET) != 0 || WriteAll(fd_, header, sizeof(header)) != sizeof(header) ||
        ftruncate(fd_, static_cast<off_t>(kHeaderBytes)) != 0) {
        failed_ = true;
        return false;
    }
    return true;
}

void WavWriter::Discard()
{
    if (fd_ >= 0) {
        close(fd_);
        fd_ = -1;
    }
    if (made_) {
        unlink(path_.c_str());
        made_ = false;
    }
    claimed_ = true;
    pending_.clear();
}

void WavWriter::Write(const int16_t *pcm, size_t count)
{
    if (fd_ < 0 || count == 0 || !claimed_) {
        return;
    }
    samples_ += count;
    if (failed_) {
        return;
    }
    size_t at = pending_.size();
    if (bits_ == 16) {
        pending_.resize(at + count * 2);
        for (size_t i = 0; i < count; ++i) {
            Put16(&pending_[at + 2 * i], static_cast<uint16_t>(pcm[i]));
        }
    } else {
        pending_.resize(at + count);
        for (size_t i = 0; i < count; ++i) {
            pending_[at + i] = static_cast<uint8_t>((pcm[i] >> 8) + 128);
        }
    }
    if (pending_.size() >= kFlushBytes) {
        (void)Flush();
    }
}

bool WavWriter::Flush()
{
    if (!failed_ && !pending_.empty()) {
        size_t took = WriteAll(fd_, pending_.data(), pending_.size());
        written_ += took;
        failed_ = took != pending_.size();
    }
    pending_.clear();
    return !failed_;
}

bool WavWriter::Close()
{
    if (fd_ < 0) {
        return true;
    }
    if (!claimed_) {
        Discard();  // a recording that never started: the file stays as it was
        return false;
    }
    bool ok = Flush();
    // The header counts whole samples of what the file took: a write cut short mid-sample
    // leaves a byte that is cut off.
    const uint64_t width = static_cast<uint64_t>(bits_ / 8);
    uint64_t data = std::min(written_, kMaxDataBytes);
    data -= data % width;
    uint8_t h[kHeaderBytes];
    std::memcpy(h, "RIFF", 4);
    Put32(h + 4, static_cast<uint32_t>(36 + data));
    std::memcpy(h + 8, "WAVEfmt ", 8);
    Put32(h + 16, 16);
    Put16(h + 20, 1);
    Put16(h + 22, 1);
    Put32(h + 24, static_cast<uint32_t>(rate_));
    Put32(h + 28, static_cast<uint32_t>(rate_) * static_cast<uint32_t>(width));
    Put16(h + 32, static_cast<uint16_t>(width));
    Put16(h + 34, static_cast<uint16_t>(bits_));
    std::memcpy(h + 36, "data", 4);
    Put32(h + 40, static_cast<uint32_t>(data));
    // The header's place was taken when the file was opened: writing it needs no room.
    if (pwrite(fd_, h, sizeof(h), 0) != static_cast<ssize_t>(sizeof(h))) {
        ok = false;
    }
    if (data != written_ && ftruncate(fd_, static_cast<off_t>(kHeaderBytes + data)) != 0) {
        ok = false;
    }
    if (close(fd_) != 0) {
        ok = false;
    }
    fd_ = -1;
    return ok;
}

}  // namespace zev
