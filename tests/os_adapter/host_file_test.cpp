// Files a host names, read whole or their head, and written: what each kind of path gives, and
// that none of them holds the caller up (the waits on a file that does not answer are in the
// seam tests).
#include "osak_host_file.h"

#include "nuv_test_fifo.h"
#include "nuv_test_small_fs.h"
#include "test_support.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

using nuvtest::ScratchDir;
using nuvtest::WriteFile;

namespace {

constexpr uint32_t kHostFileBound = 4096;

struct HostRead {
    int result = -1;
    std::string bytes;
    uint64_t size = 0;
};

HostRead ReadHost(const std::string &path, uint32_t max = kHostFileBound, uint32_t flags = 0)
{
    OSAK_S_HostFile file;
    HostRead r;
    r.result = OSAK_HostFileRead(path.c_str(), max, flags, OSAK_HOST_FILE_WAIT_MS, &file);
    if (file.pucData != nullptr) {
        r.bytes.assign(reinterpret_cast<const char *>(file.pucData), file.uiLength);
    }
    EXPECT_EQ(file.pucData == nullptr, file.uiLength == 0);
    r.size = file.ullFileSize;
    OSAK_HostFileFree(&file);
    EXPECT_EQ(file.pucData, nullptr);
    return r;
}

std::string HostPattern(size_t n)
{
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) {
        s[i] = static_cast<char>(i * 7 + 3);
    }
    return s;
}

}  // namespace

TEST(HostFile, EachKindOfPath)
{
    ScratchDir d;
    const std::string fits = HostPattern(kHostFileBound);
    WriteFile(d / "fits", fits);
    WriteFile(d / "empty", "");
    WriteFile(d / "over", HostPattern(kHostFileBound + 1));
    // A few gigabytes that take no room: read whole they would take that much memory.
    WriteFile(d / "huge", "");
    const uint64_t kHuge = 3ull << 30;
    ASSERT_EQ(truncate((d / "huge").c_str(), static_cast<off_t>(kHuge)), 0);
    WriteFile(d / "locked", "secret");
    ASSERT_EQ(chmod((d / "locked").c_str(), 0), 0);
    ASSERT_EQ(mkdir((d / "folder").c_str(), 0700), 0);
    ASSERT_EQ(symlink((d / "fits").c_str(), (d / "link").c_str()), 0);
    // A pipe nobody writes to, and one whose writer never writes: opened for reading without
    // O_NONBLOCK, the first would wait for a writer and the second for data, for good.
    nuvtest::BlockingFifo lonely(d / "lonely");
    nuvtest::BlockingFifo quiet(d / "quiet");
    const int writer = open(quiet.Path().c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(symlink(lonely.Path().c_str(), (d / "pipe-link").c_str()), 0);

    struct Case {
        std::string what, path;
        int result;
        uint64_t size;  // the file's size reported
        std::string bytes;
    };
    // Root reads a file whatever its permissions say.
    const bool root = geteuid() == 0;
    const Case cases[] = {
        {"a file of the bound", d / "fits", OSAK_HOST_FILE_OK, kHostFileBound, fits},
        {"a link to it", d / "link", OSAK_HOST_FILE_OK, kHostFileBound, fits},
        {"an empty file", d / "empty", OSAK_HOST_FILE_OK, 0, ""},
        {"one byte over", d / "over", OSAK_HOST_FILE_TOO_LARGE, kHostFileBound + 1, ""},
        {"three sparse gigabytes", d / "huge", OSAK_HOST_FILE_TOO_LARGE, kHuge, ""},
        {"missing", d / "none", OSAK_HOST_FILE_NO_FILE, 0, ""},
        {"unreadable", d / "locked", root ? OSAK_HOST_FILE_OK : OSAK_HOST_FILE_NO_FILE,
         root ? 6u : 0u, root ? "secret" : ""},
        {"a folder", d / "folder", OSAK_HOST_FILE_NOT_REGULAR, 0, ""},
        {"a pipe nobody writes to", lonely.Path(), OSAK_HOST_FILE_NOT_REGULAR, 0, ""},
        {"a link to that pipe", d / "pipe-link", OSAK_HOST_FILE_NOT_REGULAR, 0, ""},
        {"a pipe whose writer is silent", quiet.Path(), OSAK_HOST_FILE_NOT_REGULAR, 0, ""},
        {"an endless device", "/dev/zero", OSAK_HOST_FILE_NOT_REGULAR, 0, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const HostRead r = ReadHost(c.path);
        EXPECT_EQ(r.result, c.result) << OSAK_HostFileResultText(r.result);
        EXPECT_EQ(r.size, c.size);
        EXPECT_TRUE(r.bytes == c.bytes);
    }
    close(writer);

    // The head of a longer file, up to the bound.
    const HostRead head = ReadHost(d / "over", kHostFileBound, OSAK_HOST_FILE_HEAD);
    EXPECT_EQ(head.result, OSAK_HOST_FILE_OK);
    EXPECT_EQ(head.size, kHostFileBound + 1u);
    EXPECT_TRUE(head.bytes == fits);
    const HostRead hugeHead = ReadHost(d / "huge", 54, OSAK_HOST_FILE_HEAD);
    EXPECT_EQ(hugeHead.result, OSAK_HOST_FILE_OK);
    EXPECT_EQ(hugeHead.size, kHuge);
    EXPECT_TRUE(hugeHead.bytes == std::string(54, '\0'));
    const HostRead small = ReadHost(d / "fits", 1u << 20, OSAK_HOST_FILE_HEAD);
    EXPECT_TRUE(small.bytes == fits);
}

// Each kind of path written with a few pieces' worth of bytes, on a thread of its own (a pipe
// opened as it should not be would hold it): only regular files, made or replaced whole; what
// is not one is left as it was.
TEST(HostFile, EachKindOfPathWritten)
{
    ScratchDir d;
    const std::string bytes = HostPattern(600 * 1024 + 17);
    WriteFile(d / "older", HostPattern(700 * 1024));
    WriteFile(d / "target", "old");
    ASSERT_EQ(symlink((d / "target").c_str(), (d / "link").c_str()), 0);
    WriteFile(d / "readonly", "kept");
    ASSERT_EQ(chmod((d / "readonly").c_str(), 0444), 0);
    ASSERT_EQ(mkdir((d / "folder").c_str(), 0700), 0);
    // A pipe nobody reads, and one whose reader never reads: opened for writing without
    // O_NONBLOCK, the first would wait for a reader, and writes to the second would fill it
    // and wait for good.
    nuvtest::BlockingFifo lonely(d / "lonely");
    nuvtest::BlockingFifo quiet(d / "quiet");
    const int reader = open(quiet.Path().c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    ASSERT_EQ(symlink(lonely.Path().c_str(), (d / "pipe-link").c_str()), 0);
    ASSERT_EQ(symlink((d / "nothing").c_str(), (d / "dangling").c_str()), 0);

    const bool root = geteuid() == 0;  // root writes a file whatever its permissions say
    struct Case {
        std::string what, path;
        int result;
        std::string where;  // the file that then holds the bytes; empty: none
    };
    const Case cases[] = {
        {"a new file", d / "new", OSAK_HOST_FILE_OK, d / "new"},
        {"a longer file replaced", d / "older", OSAK_HOST_FILE_OK, d / "older"},
        {"a link to a file", d / "link", OSAK_HOST_FILE_OK, d / "target"},
        {"a read-only file", d / "readonly", root ? OSAK_HOST_FILE_OK : OSAK_HOST_FILE_NO_FILE,
         root ? d / "readonly" : ""},
        {"in a missing folder", d / "none/new", OSAK_HOST_FILE_NO_FILE, ""},
        {"a link that names nothing", d / "dangling", OSAK_HOST_FILE_NO_FILE, ""},
        {"a folder", d / "folder", OSAK_HOST_FILE_NOT_REGULAR, ""},
        {"a pipe nobody reads", lonely.Path(), OSAK_HOST_FILE_NOT_REGULAR, ""},
        {"a link to that pipe", d / "pipe-link", OSAK_HOST_FILE_NOT_REGULAR, ""},
        {"a pipe whose reader is silent", quiet.Path(), OSAK_HOST_FILE_NOT_REGULAR, ""},
        {"a device that is always full", "/dev/full", OSAK_HOST_FILE_NOT_REGULAR, ""},
        {"a device that takes everything", "/dev/null", OSAK_HOST_FILE_NOT_REGULAR, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        nuvtest::CallOnThread &write = lonely.Run([&] {
            return OSAK_HostFileWrite(c.path.c_str(), bytes.data(),
                                      static_cast<uint32_t>(bytes.size()),
                                      OSAK_HOST_FILE_WRITE_WAIT_MS);
        });
        ASSERT_TRUE(write.Wait(nuvtest::kBoundMs));
        EXPECT_EQ(write.Result(), c.result) << OSAK_HostFileResultText(write.Result());
        if (!c.where.empty()) {
            EXPECT_TRUE(nuvtest::ReadFile(c.where) == bytes);
        }
    }
    EXPECT_EQ(nuvtest::ReadFile(d / "readonly"), root ? bytes : "kept");
    struct stat st;
    ASSERT_EQ(stat((d / "readonly").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0444u) << "a replaced file keeps its mode";
    ASSERT_EQ(lstat((d / "link").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << "a link keeps naming the file it named";
    EXPECT_NE(access((d / "nothing").c_str(), F_OK), 0);
    for (const auto &e : std::filesystem::directory_iterator(d.Path())) {
        EXPECT_EQ(e.path().filename().string().find(".save-"), std::string::npos) << e.path();
    }
    EXPECT_TRUE(lonely.StillAPipe());
    EXPECT_TRUE(quiet.StillAPipe());
    char byte = 0;
    EXPECT_LE(read(reader, &byte, 1), 0) << "nothing went into the pipe";
    close(reader);

    // No bytes: an empty file, made or replaced.
    for (const char *name : {"older", "empty"}) {
        EXPECT_EQ(OSAK_HostFileWrite((d / name).c_str(), nullptr, 0, OSAK_HOST_FILE_WRITE_WAIT_MS),
                  OSAK_HOST_FILE_OK);
        EXPECT_EQ(nuvtest::ReadFile(d / name), "");
    }
}

// A write the storage refuses half way (here the process's file size limit, as a full disk
// would) is reported, never taken for done.
TEST(HostFile, AWriteTheStorageRefusesFails)
{
    ScratchDir d;
    struct rlimit before;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    struct rlimit small = before;
    small.rlim_cur = 4096;
    void (*oldHandler)(int) = signal(SIGXFSZ, SIG_IGN);  // the write fails with EFBIG instead
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const std::string bytes = HostPattern(8192);
    const int result =
        OSAK_HostFileWrite((d / "big").c_str(), bytes.data(), static_cast<uint32_t>(bytes.size()),
                           OSAK_HOST_FILE_WRITE_WAIT_MS);
    const int fits =
        OSAK_HostFileWrite((d / "small").c_str(), bytes.data(), 4096, OSAK_HOST_FILE_WRITE_WAIT_MS);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &before), 0);
    signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(result, OSAK_HOST_FILE_WRITE_FAIL) << OSAK_HostFileResultText(result);
    EXPECT_EQ(fits, OSAK_HOST_FILE_OK);
}

// Files whose size the kernel does not report (0) but which give their bytes when read: read
// to their end, never taken for empty; one longer than the bound is refused, or gives its head.
TEST(HostFile, ProcFilesAreReadAsTheyGiveTheirBytes)
{
    for (const char *path : {"/proc/self/status", "/proc/version"}) {
        SCOPED_TRACE(path);
        const std::string expected = nuvtest::ReadFile(path);
        ASSERT_GT(expected.size(), 16u);
        const HostRead whole = ReadHost(path, 1u << 20);
        EXPECT_EQ(whole.result, OSAK_HOST_FILE_OK) << OSAK_HostFileResultText(whole.result);
        EXPECT_EQ(whole.size, whole.bytes.size());
        if (std::string(path) == "/proc/version") {
            EXPECT_EQ(whole.bytes, expected);
        } else {  // the figures of a live process change between two reads: its lines stand
            EXPECT_EQ(whole.bytes.substr(0, whole.bytes.find('\n')),
                      expected.substr(0, expected.find('\n')));
            EXPECT_NE(whole.bytes.find("\nPid:"), std::string::npos);
            EXPECT_EQ(whole.bytes.back(), '\n');
        }
        const HostRead over = ReadHost(path, 16);
        EXPECT_EQ(over.result, OSAK_HOST_FILE_TOO_LARGE);
        EXPECT_EQ(over.bytes, "");
        EXPECT_EQ(over.size, 17u);
        const HostRead head = ReadHost(path, 16, OSAK_HOST_FILE_HEAD);
        EXPECT_EQ(head.result, OSAK_HOST_FILE_OK);
        EXPECT_EQ(head.bytes, expected.substr(0, 16));
    }
}

// Saves on a small file system that fills up: one that does not fit fails and leaves what was
// there byte for byte (an old file, a link to it, no file at all) and nothing of its own, not
// even the room it took; once there is room the same save replaces the file whole.
TEST(HostFile, ASaveThatDoesNotFitLeavesTheLastGoodFile)
{
    ScratchDir d;
    nuvtest::SmallFileSystem fs(d, 192);
    if (!fs.Why().empty()) {
        GTEST_SKIP() << fs.Why();
    }
    const std::string old = HostPattern(10000);
    WriteFile(fs / "old.xml", old);
    ASSERT_EQ(symlink("old.xml", (fs / "link.xml").c_str()), 0);
    // Room for a part of the new bytes: the save fails half way, not at its first write.
    ASSERT_NO_FATAL_FAILURE(fs.FillLeaving("filler", 8192));
    const std::string bytes = HostPattern(65536);
    auto listing = [&] {
        std::vector<std::string> names;
        for (const auto &e : std::filesystem::directory_iterator(fs / "")) {
            names.push_back(e.path().filename());
        }
        std::sort(names.begin(), names.end());
        return names;
    };
    const std::vector<std::string> before = listing();
    auto save = [&](const std::string &name) {
        return OSAK_HostFileWrite((fs / name).c_str(), bytes.data(),
                                  static_cast<uint32_t>(bytes.size()),
                                  OSAK_HOST_FILE_WRITE_WAIT_MS);
    };
    for (const char *name : {"old.xml", "link.xml", "new.xml"}) {
        SCOPED_TRACE(name);
        const int result = save(name);
        EXPECT_EQ(result, OSAK_HOST_FILE_WRITE_FAIL) << OSAK_HostFileResultText(result);
        EXPECT_TRUE(nuvtest::ReadFile(fs / "old.xml") == old);
        EXPECT_EQ(listing(), before);
        EXPECT_EQ(fs.FreeBytes(), 8192u);
        struct stat st;
        EXPECT_EQ(lstat((fs / "link.xml").c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode));
    }

    ASSERT_EQ(unlink((fs / "filler").c_str()), 0);
    EXPECT_EQ(save("link.xml"), OSAK_HOST_FILE_OK);
    EXPECT_TRUE(nuvtest::ReadFile(fs / "old.xml") == bytes);
    EXPECT_EQ(save("new.xml"), OSAK_HOST_FILE_OK);
    EXPECT_TRUE(nuvtest::ReadFile(fs / "new.xml") == bytes);
    EXPECT_EQ(listing(), std::vector<std::string>({"link.xml", "new.xml", "old.xml"}));
}

namespace {

// The names in a folder that begin with the text.
std::vector<std::string> NamesStartingWith(const std::string &folder, const std::string &head)
{
    std::vector<std::string> names;
    for (const auto &e : std::filesystem::directory_iterator(folder)) {
        const std::string name = e.path().filename();
        if (name.compare(0, head.size(), head) == 0) {
            names.push_back(name);
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

// A process killed (SIGKILL, as Android's low-memory killer sends) in the middle of its 2 MB
// saves leaves its new file beside the target; the next save of the target removes it, and
// every such file nobody holds, whatever process has the pid in its name now, but not the new
// file of a saver that still lives (here one stopped mid-save), nor a name of another form.
TEST(HostFile, ASaveRemovesWhatAKilledSaveLeft)
{
    NUV_SKIP_THREADS_IN_A_FORKED_CHILD();
    ScratchDir d;
    const std::string target = d / "snap.jpg";
    WriteFile(target, "old");
    struct Stray {
        const char *name;
        bool removed;
    } strays[] = {
        {".snap.jpg.save-1-5", true},  // pid 1 lives: its pid was given again
        {".snap.jpg.save-1-5x", false}, {".snap.jpg.save-1-", false},
        {".snap.jpg.save-1", false},    {".snap.jpg.save-+1-5", false},
        {".other.jpg.save-1-5", false}, {"snap.jpg.save-1-5", false},
    };
    for (const Stray &s : strays) {
        WriteFile(d / s.name, "left");
    }
    ASSERT_EQ(mkdir((d / ".snap.jpg.save-2-2").c_str(), 0700), 0);

    const std::string snapshot = HostPattern(2 << 20);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        alarm(60);  // bounds the child should the test not end it
        for (;;) {
            OSAK_HostFileWrite(target.c_str(), snapshot.data(),
                               static_cast<uint32_t>(snapshot.size()),
                               OSAK_HOST_FILE_WRITE_WAIT_MS);
        }
    }
    const std::string childHead = ".snap.jpg.save-" + std::to_string(child) + "-";
    // Whether the child's new file is there and held by its lock. Stopped between making the
    // file and taking the lock, the child holds nothing yet: a save then rightly takes the
    // file for a dead one's (the child makes another once it runs on).
    auto childHoldsItsFile = [&] {
        const std::vector<std::string> names = NamesStartingWith(d.Path(), childHead);
        if (names.size() != 1) {
            return false;
        }
        const int fd = open((d / names[0]).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            return false;
        }
        const bool bHeld = flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
        close(fd);  // lets go of the lock should it have been taken
        return bHeld;
    };
    // Stopped while it holds its new file: in the middle of a save.
    const bool caught = nuvtest::Eventually([&] {
        if (NamesStartingWith(d.Path(), childHead).empty()) {
            return false;
        }
        int status = 0;
        if (kill(child, SIGSTOP) != 0 || waitpid(child, &status, WUNTRACED) != child) {
            return false;
        }
        if (childHoldsItsFile()) {
            return true;
        }
        kill(child, SIGCONT);
        return false;
    });
    const std::string saved = HostPattern(1000);
    auto save = [&] {
        return OSAK_HostFileWrite(target.c_str(), saved.data(), static_cast<uint32_t>(saved.size()),
                                  OSAK_HOST_FILE_WRITE_WAIT_MS);
    };
    if (caught) {
        EXPECT_EQ(save(), OSAK_HOST_FILE_OK);
        EXPECT_EQ(NamesStartingWith(d.Path(), childHead).size(), 1u) << "a live saver's file";
    }
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(caught) << "no save of the child seen under way";
    ASSERT_EQ(NamesStartingWith(d.Path(), childHead).size(), 1u) << "left by the killed save";

    EXPECT_EQ(save(), OSAK_HOST_FILE_OK);
    EXPECT_TRUE(nuvtest::ReadFile(target) == saved);
    EXPECT_TRUE(NamesStartingWith(d.Path(), childHead).empty());
    for (const Stray &s : strays) {
        EXPECT_EQ(access((d / s.name).c_str(), F_OK) != 0, s.removed) << s.name;
    }
    EXPECT_TRUE(nuvtest::IsDir(d / ".snap.jpg.save-2-2")) << "not a file";
}

// A save by a user who may write the file but does not own it (uid 1000, a member of group
// 3000) keeps the file's mode always, its group where the saver may give it, and tells what it
// could not keep: a shared 0660 file of 65534:3000 stays open to its group, not 1000:1000.
TEST(HostFile, ANonOwnersSaveKeepsTheGroupAndTheMode)
{
    NUV_SKIP_THREADS_IN_A_FORKED_CHILD();
    if (geteuid() != 0) {
        GTEST_SKIP() << "not root: the save is made by a child that becomes another user";
    }
    ScratchDir d;
    ASSERT_EQ(chmod(d.Path().c_str(), 0777), 0);
    struct Case {
        const char *name;
        uid_t uid;
        gid_t gid;
        mode_t mode;
        uint32_t notKept;
    } cases[] = {
        {"shared", 65534, nuvtest::kSharedGid, 0660, OSAK_HOST_FILE_OWNER_NOT_KEPT},
        {"shared, set-group-id", 65534, nuvtest::kSharedGid, 02660, OSAK_HOST_FILE_OWNER_NOT_KEPT},
        {"own", nuvtest::kOtherUid, nuvtest::kSharedGid, 0640, 0},
        {"of another group", 65534, 4000, 0666,
         OSAK_HOST_FILE_OWNER_NOT_KEPT | OSAK_HOST_FILE_GROUP_NOT_KEPT},
    };
    for (const Case &c : cases) {
        WriteFile(d / c.name, "old");
        ASSERT_EQ(chown((d / c.name).c_str(), c.uid, c.gid), 0);
        ASSERT_EQ(chmod((d / c.name).c_str(), c.mode), 0);
    }
    int results[2];
    ASSERT_EQ(pipe(results), 0);
    const int status = nuvtest::RunAsOtherUser([&] {
        for (const Case &c : cases) {
            int answer[2] = {-1, -1};
            uint32_t notKept = 0;
            answer[0] = OSAK_HostFileWriteEx((d / c.name).c_str(), "new", 3,
                                             OSAK_HOST_FILE_WRITE_WAIT_MS, &notKept);
            answer[1] = static_cast<int>(notKept);
            if (write(results[1], answer, sizeof(answer)) != sizeof(answer)) {
                return 3;
            }
        }
        return 0;
    });
    close(results[1]);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        int answer[2] = {-1, -1};
        ASSERT_EQ(read(results[0], answer, sizeof(answer)), static_cast<ssize_t>(sizeof(answer)));
        EXPECT_EQ(answer[0], OSAK_HOST_FILE_OK) << OSAK_HostFileResultText(answer[0]);
        EXPECT_EQ(static_cast<uint32_t>(answer[1]), c.notKept);
        EXPECT_EQ(nuvtest::ReadFile(d / c.name), "new");
        struct stat st;
        ASSERT_EQ(stat((d / c.name).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.mode);
        EXPECT_EQ(st.st_gid,
                  (c.notKept & OSAK_HOST_FILE_GROUP_NOT_KEPT) != 0 ? nuvtest::kOtherGid : c.gid);
        EXPECT_EQ(st.st_uid, nuvtest::kOtherUid);
    }
    close(results[0]);
}

TEST(HostFile, ArgumentsAndTexts)
{
    OSAK_S_HostFile file;
    file.pucData = reinterpret_cast<uint8_t *>(&file);  // cleared before anything else
    EXPECT_EQ(OSAK_HostFileRead(nullptr, 1, 0, 0, &file), OSAK_HOST_FILE_PARAM);
    EXPECT_EQ(file.pucData, nullptr);
    EXPECT_EQ(OSAK_HostFileRead("", 1, 0, 0, &file), OSAK_HOST_FILE_PARAM);
    EXPECT_EQ(OSAK_HostFileRead("/dev/null", 1, 0, 0, nullptr), OSAK_HOST_FILE_PARAM);
    OSAK_HostFileFree(nullptr);
    EXPECT_EQ(OSAK_HostFileWrite(nullptr, "x", 1, 0), OSAK_HOST_FILE_PARAM);
    EXPECT_EQ(OSAK_HostFileWrite("", "x", 1, 0), OSAK_HOST_FILE_PARAM);
    EXPECT_EQ(OSAK_HostFileWrite("/dev/null", nullptr, 1, 0), OSAK_HOST_FILE_PARAM);
    EXPECT_STREQ(OSAK_HostFileResultText(OSAK_HOST_FILE_WRITE_FAIL), "write failed");
    EXPECT_STREQ(OSAK_HostFileResultText(OSAK_HOST_FILE_NOT_REGULAR), "not a regular file");
    EXPECT_STREQ(OSAK_HostFileResultText(OSAK_HOST_FILE_TIMEOUT), "no answer in time");
    EXPECT_STREQ(OSAK_HostFileResultText(-1), "unknown");
    EXPECT_STREQ(OSAK_HostFileResultText(OSAK_HOST_FILE_WRITE_FAIL + 1), "unknown");
}
