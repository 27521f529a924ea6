#include "osak_file.h"

#include "nuv_test_file_kinds.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <set>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using nuvtest::IsDir;
using nuvtest::ReadFile;
using nuvtest::ScratchDir;
using nuvtest::WriteFile;

namespace {

// Runs a body with the working directory switched to a folder, then switches back.
template <typename F>
void InDir(const std::string &dir, F body)
{
    char old[PATH_MAX];
    ASSERT_NE(getcwd(old, sizeof(old)), nullptr);
    ASSERT_EQ(chdir(dir.c_str()), 0);
    body();
    ASSERT_EQ(chdir(old), 0);
}

}  // namespace

TEST(MkDirP, CreatesEveryComponent)
{
    ScratchDir d;
    struct Case {
        std::string path;
        std::vector<std::string> made;  // relative to the scratch folder
    };
    const Case cases[] = {
        {"ab/cd/ef", {"ab", "ab/cd", "ab/cd/ef"}},
        {"a/b", {"a", "a/b"}},                 // a one-letter last component is created too
        {"bare", {"bare"}},                    // so is a path without any separator
        {"x\\y", {"x", "x/y"}},                // backslashes separate like slashes
        {"p//q///r/", {"p", "p/q", "p/q/r"}},  // repeated separators collapse
        {"ab/cd/ef", {"ab/cd/ef"}},            // an existing path is fine
    };
    InDir(d.Path(), [&] {
        for (const Case &c : cases) {
            EXPECT_EQ(OSAK_MkDir_P(c.path.c_str(), 0755), 0) << c.path;
            for (const std::string &m : c.made) {
                EXPECT_TRUE(IsDir(m)) << c.path << " -> " << m;
            }
        }
        EXPECT_EQ(OSAK_MkDir_P(".", 0755), 0);
        EXPECT_EQ(OSAK_MkDir_P("..", 0755), 0);
    });
    // An absolute path with doubled slashes.
    std::string abs = d.Path() + "//xy//zz";
    EXPECT_EQ(OSAK_MkDir_P(abs.c_str(), 0755), 0);
    EXPECT_TRUE(IsDir(d / "xy"));
    EXPECT_TRUE(IsDir(d / "xy/zz"));
}

TEST(MkDirP, ReportsAPathThatCannotBeMade)
{
    ScratchDir d;
    WriteFile(d / "file", "x");
    std::string under = d / "file/sub";
    EXPECT_EQ(OSAK_MkDir_P(under.c_str(), 0755), -1);
    std::string isFile = d / "file";
    EXPECT_EQ(OSAK_MkDir_P(isFile.c_str(), 0755), -1);
    EXPECT_EQ(OSAK_MkDir_P(nullptr, 0755), -1);
    EXPECT_EQ(OSAK_MkDir_P("", 0755), -1);
}

TEST(RelPath, CanonicalPathAndBufferSize)
{
    ScratchDir d;
    ASSERT_EQ(mkdir((d / "sub").c_str(), 0755), 0);
    char real[PATH_MAX];
    ASSERT_NE(realpath(d.Path().c_str(), real), nullptr);
    std::string expected = std::string(real) + "/sub";
    std::string messy = d.Path() + "/./sub/../sub//";

    std::vector<char> exact(expected.size());
    EXPECT_EQ(OSAK_RelPath(messy.c_str(), exact.data(), static_cast<uint32_t>(exact.size())), 1);
    std::vector<char> fits(expected.size() + 1);
    EXPECT_EQ(OSAK_RelPath(messy.c_str(), fits.data(), static_cast<uint32_t>(fits.size())), 0);
    EXPECT_EQ(std::string(fits.data()), expected);

    char buf[PATH_MAX];
    EXPECT_EQ(OSAK_RelPath(nullptr, buf, sizeof(buf)), 1);
    EXPECT_EQ(OSAK_RelPath("", buf, sizeof(buf)), 1);
    EXPECT_EQ(OSAK_RelPath(messy.c_str(), nullptr, sizeof(buf)), 1);
}

// A file about to be written (a snapshot, a recording) does not exist yet: its folder is
// resolved and its name kept. A missing folder is still an error.
TEST(RelPath, NewFileInAnExistingFolder)
{
    ScratchDir d;
    char real[PATH_MAX];
    ASSERT_NE(realpath(d.Path().c_str(), real), nullptr);
    char buf[PATH_MAX];
    std::string newFile = d.Path() + "/./new.jpg";
    EXPECT_EQ(OSAK_RelPath(newFile.c_str(), buf, sizeof(buf)), 0);
    EXPECT_EQ(std::string(buf), std::string(real) + "/new.jpg");
    InDir(d.Path(), [&] {
        EXPECT_EQ(OSAK_RelPath("bare.bin", buf, sizeof(buf)), 0);
        EXPECT_EQ(std::string(buf), std::string(real) + "/bare.bin");
    });
    std::string missing = d.Path() + "/nofolder/new.jpg";
    EXPECT_EQ(OSAK_RelPath(missing.c_str(), buf, sizeof(buf)), 1);
    std::string dots = d.Path() + "/nofolder/..";
    EXPECT_EQ(OSAK_RelPath(dots.c_str(), buf, sizeof(buf)), 1);
}

TEST(CopyFile, CopiesContentAndPermissions)
{
    ScratchDir d;
    mode_t oldMask = umask(022);  // the target's bits pass the process mask like any new file
    for (size_t size : {0u, 1u, 511u, 512u, 513u, 5000u}) {
        std::string data;
        for (size_t i = 0; i < size; ++i) {
            data += static_cast<char>((i * 37 + size) & 0xFF);
        }
        std::string src = d / ("src" + std::to_string(size));
        std::string dst = d / ("dst" + std::to_string(size));
        WriteFile(src, data);
        ASSERT_EQ(chmod(src.c_str(), 0640), 0);
        EXPECT_EQ(OSAK_CopyFile(src.c_str(), dst.c_str()), 0) << size;
        EXPECT_EQ(ReadFile(dst), data) << size;
        struct stat st;
        ASSERT_EQ(stat(dst.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0640u) << size;
    }
    // An existing longer target is truncated to the copy.
    WriteFile(d / "long", std::string(3000, 'z'));
    EXPECT_EQ(OSAK_CopyFile((d / "src1").c_str(), (d / "long").c_str()), 0);
    EXPECT_EQ(ReadFile(d / "long"), ReadFile(d / "src1"));
    umask(oldMask);
}

TEST(CopyFile, FailuresLeaveTheSourceAlone)
{
    ScratchDir d;
    std::string src = d / "src";
    WriteFile(src, "precious");
    // Copying a file onto itself (by any name) must not truncate it.
    EXPECT_EQ(OSAK_CopyFile(src.c_str(), src.c_str()), -1);
    std::string alias = d.Path() + "/./src";
    EXPECT_EQ(OSAK_CopyFile(src.c_str(), alias.c_str()), -1);
    ASSERT_EQ(link(src.c_str(), (d / "hard").c_str()), 0);
    EXPECT_EQ(OSAK_CopyFile(src.c_str(), (d / "hard").c_str()), -1);
    EXPECT_EQ(ReadFile(src), "precious");

    EXPECT_EQ(OSAK_CopyFile((d / "missing").c_str(), (d / "out").c_str()), -1);
    EXPECT_EQ(OSAK_CopyFile(src.c_str(), (d / "nofolder/out").c_str()), -1);
    EXPECT_EQ(OSAK_CopyFile(nullptr, (d / "out").c_str()), -1);
    EXPECT_EQ(OSAK_CopyFile(src.c_str(), ""), -1);
    // A source that cannot be read (a folder) is reported, not taken for an empty file.
    EXPECT_EQ(OSAK_CopyFile(d.Path().c_str(), (d / "out").c_str()), -1);
}

TEST(Directory, StreamsListingsAndSorting)
{
    ScratchDir d;
    for (const char *name : {"b", "a", "c"}) {
        WriteFile(d / name, name);
    }
    DIR *dir = OSAK_OpenDir(d.Path().c_str());
    ASSERT_NE(dir, nullptr);
    EXPECT_GE(OSAK_DirFd(dir), 0);
    EXPECT_EQ(OSAK_TellDir(dir), 0);
    OSAK_SeekDir(dir, 5);
    std::set<std::string> seen;
    while (struct dirent *e = OSAK_ReadDir(dir)) {
        seen.insert(e->d_name);
    }
    EXPECT_EQ(seen, (std::set<std::string>{".", "..", "a", "b", "c"}));

    OSAK_RewindDir(dir);
    std::set<std::string> again;
    struct dirent entry;
    struct dirent *result = nullptr;
    while (OSAK_ReadDir_S(dir, &entry, &result) == 0 && result != nullptr) {
        EXPECT_EQ(result, &entry);
        again.insert(entry.d_name);
    }
    EXPECT_EQ(again, seen);
    EXPECT_EQ(result, nullptr);
    EXPECT_EQ(OSAK_CloseDir(dir), 0);

    struct dirent **list = nullptr;
    int n = OSAK_ScanDir(
        d.Path().c_str(), &list, [](const struct dirent *e) { return e->d_name[0] != '.' ? 1 : 0; },
        OSAK_Alphasort);
    ASSERT_EQ(n, 3);
    EXPECT_STREQ(list[0]->d_name, "a");
    EXPECT_STREQ(list[1]->d_name, "b");
    EXPECT_STREQ(list[2]->d_name, "c");
    const struct dirent *a = list[0];
    const struct dirent *b = list[1];
    const struct dirent *none = nullptr;
    EXPECT_LT(OSAK_Alphasort(&a, &b), 0);
    EXPECT_EQ(OSAK_Alphasort(&none, &b), -1);
    EXPECT_EQ(OSAK_Alphasort(&a, &none), 1);
    EXPECT_EQ(OSAK_Versionsort(&a, &b), 38);
    EXPECT_EQ(OSAK_Versionsort(&none, &b), -1);
    EXPECT_EQ(OSAK_Versionsort(&a, &none), 1);
    OSAK_DestoryNameList(list, n);
    OSAK_DestoryNameList(nullptr, 3);
}

TEST(Directory, RefusedArguments)
{
    struct dirent entry;
    struct dirent *result;
    struct dirent **list;
    EXPECT_EQ(OSAK_OpenDir(nullptr), nullptr);
    EXPECT_EQ(OSAK_OpenDir(""), nullptr);
    EXPECT_EQ(OSAK_CloseDir(nullptr), -1);
    EXPECT_EQ(OSAK_ReadDir(nullptr), nullptr);
    EXPECT_EQ(OSAK_ReadDir_S(nullptr, &entry, &result), -1);
    EXPECT_EQ(OSAK_DirFd(nullptr), -1);
    EXPECT_EQ(OSAK_TellDir(nullptr), -1);
    OSAK_RewindDir(nullptr);
    EXPECT_EQ(OSAK_ScanDir(nullptr, &list, nullptr, nullptr), -1);
    EXPECT_EQ(OSAK_ScanDir("/", nullptr, nullptr, nullptr), -1);
    for (auto fn : {OSAK_RmDir, OSAK_ChDir, OSAK_Remove}) {
        EXPECT_EQ(fn(nullptr), -1);
        EXPECT_EQ(fn(""), -1);
    }
    EXPECT_EQ(OSAK_MkDir("", 0755), -1);
    EXPECT_EQ(OSAK_Access(nullptr, F_OK), -1);
    EXPECT_EQ(OSAK_Rename("", "x"), -1);
    EXPECT_EQ(OSAK_Rename("x", nullptr), -1);
    EXPECT_EQ(OSAK_GetCwd(nullptr, 100), nullptr);
}

TEST(Directory, PathOperations)
{
    ScratchDir d;
    std::string sub = d / "sub";
    EXPECT_EQ(OSAK_MkDir(sub.c_str(), 0700), 0);
    EXPECT_EQ(OSAK_MkDir(sub.c_str(), 0700), -1);
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(OSAK_Access(sub.c_str(), W_OK), 0);
    std::string moved = d / "moved";
    EXPECT_EQ(OSAK_Rename(sub.c_str(), moved.c_str()), 0);
    char cwd[PATH_MAX];
    char here[PATH_MAX];
    ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
    EXPECT_EQ(OSAK_ChDir(moved.c_str()), 0);
    ASSERT_EQ(OSAK_GetCwd(here, sizeof(here)), here);
    char real[PATH_MAX];
    ASSERT_NE(realpath(moved.c_str(), real), nullptr);
    EXPECT_STREQ(here, real);
    ASSERT_EQ(chdir(cwd), 0);
    EXPECT_EQ(OSAK_RmDir(moved.c_str()), 0);
    WriteFile(d / "f", "x");
    EXPECT_EQ(OSAK_Remove((d / "f").c_str()), 0);
    EXPECT_EQ(OSAK_Access((d / "f").c_str(), F_OK), -1);
}

TEST(Stream, ReadWriteSeekAndFormat)
{
    ScratchDir d;
    std::string path = d / "s.txt";
    FILE *f = OSAK_Fopen(path.c_str(), "w+");
    ASSERT_NE(f, nullptr);
    EXPECT_GE(OSAK_Fileno(f), 0);
    EXPECT_EQ(OSAK_Fputc('A', f), 'A');
    EXPECT_GE(OSAK_Fputs("bc\n", f), 0);
    EXPECT_EQ(OSAK_Fprintf(f, "%d-%s\n", 42, "x"), 5);
    EXPECT_EQ(OSAK_Fwrite("0123456789", 1, 10, f), 10u);
    EXPECT_EQ(OSAK_Fflush(f), 0);
    EXPECT_EQ(OSAK_Ftell(f), 19);

    OSAK_Rewind(f);
    EXPECT_EQ(OSAK_Fgetc(f), 'A');
    char line[16];
    EXPECT_EQ(OSAK_Fgets(line, sizeof(line), f), line);
    EXPECT_STREQ(line, "bc\n");
    fpos_t pos;
    EXPECT_EQ(OSAK_Fgetpos(f, &pos), 0);
    EXPECT_EQ(OSAK_Fseek(f, -10, SEEK_END), 0);
    char digits[11] = {0};
    EXPECT_EQ(OSAK_Fread(digits, 1, 10, f), 10u);
    EXPECT_STREQ(digits, "0123456789");
    EXPECT_EQ(OSAK_Fgetc(f), EOF);
    EXPECT_NE(OSAK_Feof(f), 0);
    EXPECT_EQ(OSAK_Ferror(f), 0);
    OSAK_Clearerr(f);
    EXPECT_EQ(OSAK_Feof(f), 0);
    EXPECT_EQ(OSAK_Fsetpos(f, &pos), 0);
    EXPECT_EQ(OSAK_Fgets(line, sizeof(line), f), line);
    EXPECT_STREQ(line, "42-x\n");
    EXPECT_EQ(OSAK_Fclose(f), 0);

    FILE *tmp = OSAK_TmpFile();
    ASSERT_NE(tmp, nullptr);
    EXPECT_EQ(OSAK_Fwrite("xyz", 1, 3, tmp), 3u);
    EXPECT_EQ(OSAK_Fclose(tmp), 0);

    testing::internal::CaptureStdout();
    EXPECT_EQ(OSAK_Printf("n=%u", 7u), 3);
    fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "n=7");
}

TEST(Stream, NullStreamsAndEmptyTexts)
{
    char buf[8];
    fpos_t pos{};
    EXPECT_EQ(OSAK_Fopen(nullptr, "r"), nullptr);
    EXPECT_EQ(OSAK_Fopen("", "r"), nullptr);
    EXPECT_EQ(OSAK_Fopen("x", ""), nullptr);
    for (auto fn : {OSAK_Fflush, OSAK_Fclose, OSAK_Fgetc, OSAK_Feof, OSAK_Ferror, OSAK_Fileno}) {
        EXPECT_EQ(fn(nullptr), -1);
    }
    EXPECT_EQ(OSAK_Fputc('a', nullptr), -1);
    EXPECT_EQ(OSAK_Fgets(buf, sizeof(buf), nullptr), nullptr);
    EXPECT_EQ(OSAK_Fgets(nullptr, sizeof(buf), stdin), nullptr);
    EXPECT_EQ(OSAK_Fputs(nullptr, stdout), -1);
    EXPECT_EQ(OSAK_Fputs("x", nullptr), -1);
    EXPECT_EQ(OSAK_Fread(buf, 1, 1, nullptr), 0u);
    EXPECT_EQ(OSAK_Fread(nullptr, 1, 1, stdin), 0u);
    EXPECT_EQ(OSAK_Fwrite(buf, 1, 1, nullptr), 0u);
    EXPECT_EQ(OSAK_Fwrite(nullptr, 1, 1, stdout), 0u);
    EXPECT_EQ(OSAK_Fseek(nullptr, 0, SEEK_SET), -1);
    EXPECT_EQ(OSAK_Ftell(nullptr), -1);
    OSAK_Rewind(nullptr);
    OSAK_Clearerr(nullptr);
    EXPECT_EQ(OSAK_Fgetpos(nullptr, &pos), -1);
    EXPECT_EQ(OSAK_Fgetpos(stdin, nullptr), -1);
    EXPECT_EQ(OSAK_Fsetpos(nullptr, &pos), -1);
    EXPECT_EQ(OSAK_Fsetpos(stdin, nullptr), -1);
    EXPECT_EQ(OSAK_Fprintf(nullptr, "x"), -1);
    EXPECT_EQ(OSAK_Fprintf(stdout, "%s", ""), 0);
    EXPECT_EQ(OSAK_Printf(nullptr), -1);
}

TEST(Descriptor, ReadWriteSeekTruncate)
{
    ScratchDir d;
    std::string path = d / "fd.bin";
    int fd = OSAK_Open(path.c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(OSAK_Write(fd, "hello world", 11), 11);
    EXPECT_EQ(OSAK_LSeek(fd, 6, SEEK_SET), 6);
    char buf[8] = {0};
    EXPECT_EQ(OSAK_Read(fd, buf, 5), 5);
    EXPECT_STREQ(buf, "world");
    EXPECT_EQ(OSAK_Ftruncate(fd, 5), 0);
    OSAK_S_Stat st;
    EXPECT_EQ(OSAK_FStat(fd, &st), 0);
    EXPECT_EQ(st.ulSize, 5u);
    int avail = -1;
    EXPECT_EQ(OSAK_Ioctl(fd, FIONREAD, &avail), 0);
    EXPECT_EQ(OSAK_Close(fd), 0);
    EXPECT_EQ(OSAK_Close(fd), -1);

    int c = OSAK_Creat((d / "c.bin").c_str(), 0600);
    ASSERT_GE(c, 0);
    EXPECT_EQ(OSAK_CloseHandle(c), 0);

    EXPECT_EQ(OSAK_Open("", O_RDONLY, 0), -1);
    EXPECT_EQ(OSAK_Open(nullptr, O_RDONLY, 0), -1);
    EXPECT_EQ(OSAK_Creat("", 0600), -1);
    EXPECT_EQ(OSAK_Read(0, nullptr, 1), -1);
    EXPECT_EQ(OSAK_Write(1, nullptr, 1), -1);
}

// Only a regular file opens, at once whatever stands at the path: a pipe nobody writes (which a
// plain open waits on for good), a folder and a device are -1 with EINVAL and leave no
// descriptor open; a missing file keeps the open's own error.
TEST(Descriptor, OpenRegularOpensOnlyARegularFile)
{
    ScratchDir d;
    const std::string file = d / "regular";
    nuvtest::WriteFile(file, "x");
    const int fd = OSAK_OpenRegular(file.c_str(), O_RDONLY, 0);
    ASSERT_GE(fd, 0);
    EXPECT_NE(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
    EXPECT_EQ(OSAK_Close(fd), 0);
    for (nuvtest::FileKind kind : nuvtest::kFileKinds) {
        SCOPED_TRACE(nuvtest::FileKindName(kind));
        const std::string path = d / ("kind" + std::to_string(static_cast<int>(kind)));
        ASSERT_TRUE(nuvtest::MakeFileKind(path, kind));
        errno = 0;
        EXPECT_EQ(OSAK_OpenRegular(path.c_str(), O_RDONLY, 0), -1);
        EXPECT_EQ(errno, EINVAL);
        EXPECT_EQ(nuvtest::DescriptorsOpenOn(path), 0);
    }
    errno = 0;
    EXPECT_EQ(OSAK_OpenRegular((d / "missing").c_str(), O_RDONLY, 0), -1);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(OSAK_OpenRegular(nullptr, O_RDONLY, 0), -1);
}

// Every kind of fcntl command gets its argument as it needs it: none, an int, or a pointer
// (a lock record, which a 32-bit read of the argument would lose on 64-bit targets).
TEST(Descriptor, FcntlPassesEachKindOfArgument)
{
    ScratchDir d;
    int fd = open((d / "lock").c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(fd, 0);

    int flags = OSAK_Fcntl(fd, F_GETFL);
    EXPECT_EQ(flags & O_ACCMODE, O_RDWR);
    EXPECT_EQ(OSAK_Fcntl(fd, F_SETFL, flags | O_NONBLOCK), 0);
    EXPECT_NE(OSAK_Fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
    EXPECT_EQ(OSAK_Fcntl(fd, F_SETFD, FD_CLOEXEC), 0);
    EXPECT_EQ(OSAK_Fcntl(fd, F_GETFD), FD_CLOEXEC);

    int dup = OSAK_Fcntl(fd, F_DUPFD, 100);
    EXPECT_GE(dup, 100);
    close(dup);

    struct flock lk;
    memset(&lk, 0, sizeof(lk));
    lk.l_type = F_WRLCK;
    lk.l_whence = SEEK_SET;
    lk.l_len = 10;
    EXPECT_EQ(OSAK_Fcntl(fd, F_SETLK, &lk), 0);
    struct flock probe;
    memset(&probe, 0, sizeof(probe));
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    probe.l_len = 10;
    // Our own lock never conflicts with us: the record comes back unlocked.
    EXPECT_EQ(OSAK_Fcntl(fd, F_GETLK, &probe), 0);
    EXPECT_EQ(probe.l_type, F_UNLCK);
    close(fd);
}

TEST(FileInfo, StatRecordAndFileSize)
{
    EXPECT_EQ(sizeof(OSAK_S_Stat), 72u);
    ScratchDir d;
    std::string path = d / "five";
    WriteFile(path, "12345");
    ASSERT_EQ(chmod(path.c_str(), 0604), 0);
    struct stat sys;
    ASSERT_EQ(stat(path.c_str(), &sys), 0);
    OSAK_S_Stat st;
    memset(&st, 0xAB, sizeof(st));
    ASSERT_EQ(OSAK_Stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.ulDev, static_cast<uint64_t>(sys.st_dev));
    EXPECT_EQ(st.ulIno, static_cast<uint64_t>(sys.st_ino));
    EXPECT_EQ(st.uiMode, static_cast<uint32_t>(sys.st_mode));
    EXPECT_EQ(st.uiMode & 0777, 0604u);
    EXPECT_EQ(st.uiNLink, 1u);
    EXPECT_EQ(st.ulUid, static_cast<uint64_t>(sys.st_uid));
    EXPECT_EQ(st.ulGid, static_cast<uint64_t>(sys.st_gid));
    EXPECT_EQ(st.ulSize, 5u);
    EXPECT_EQ(st.ulATime, static_cast<uint64_t>(sys.st_atime));
    EXPECT_EQ(st.ulMTime, static_cast<uint64_t>(sys.st_mtime));
    EXPECT_EQ(st.ulCTime, static_cast<uint64_t>(sys.st_ctime));

    EXPECT_EQ(OSAK_Stat((d / "missing").c_str(), &st), ENOENT);
    EXPECT_EQ(OSAK_Stat(nullptr, &st), -1);
    EXPECT_EQ(OSAK_Stat(path.c_str(), nullptr), -1);
    EXPECT_EQ(OSAK_FStat(-1, &st), EBADF);
    EXPECT_EQ(OSAK_FStat(0, nullptr), -1);

    uint32_t size = 0;
    EXPECT_EQ(OSAK_GetFileSize(path.c_str(), &size), 0);
    EXPECT_EQ(size, 5u);
    EXPECT_EQ(OSAK_GetFileSize((d / "missing").c_str(), &size), 1);
    EXPECT_EQ(OSAK_GetFileSize("", &size), -1);
    EXPECT_EQ(OSAK_GetFileSize(path.c_str(), nullptr), -1);
}
