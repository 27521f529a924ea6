// Size-based rotation into numbered backups.
#include <algorithm>
#include <map>

#include "logrid_test_util.h"

using namespace logrid_test;

namespace {

std::vector<std::string> Names(const std::string &folder)
{
    std::vector<std::string> names;
    for (const auto &e : fs::directory_iterator(folder)) {
        names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> Names(const TempDir &dir)
{
    return Names(dir.Path());
}

// Messages of every record in the files, oldest file first, checking that every line is a
// header or a whole record.
std::vector<std::string> Messages(const std::vector<std::string> &files)
{
    std::vector<std::string> messages;
    for (const std::string &f : files) {
        for (const std::string &l : ReadLines(f)) {
            if (std::regex_match(l, HeaderRe())) {
                continue;
            }
            Record r;
            EXPECT_TRUE(MatchRecord(l, &r)) << f << ": " << l;
            messages.push_back(r.message);
        }
    }
    return messages;
}

}  // namespace

TEST(Rotation, FilesRotateToNumberedBackupsInOrderWithoutLosingOrCuttingALine)
{
    TempDir dir;
    const int kBackups = 60;
    Logrid *log = StartLog(dir / "app.log", E_LOG_DEBUG, 1, kBackups);
    const int kLines = 400;  // about 50 KB: some 45 rotations, all kept
    for (int i = 0; i < kLines; ++i) {
        log->TraceOut("Mod", "Fn", "rot.cpp", 1, E_LOG_INFO, "seq=%05d %s", i,
                      "padding-padding-padding");
    }
    std::vector<std::string> names = Names(dir);
    int backups = static_cast<int>(names.size()) - 1;
    ASSERT_GT(backups, 30);
    ASSERT_LT(backups, kBackups);

    std::vector<std::string> files;  // oldest first: app_N.log .. app_1.log, app.log
    for (int n = backups; n >= 1; --n) {
        std::string f = dir / ("app_" + std::to_string(n) + ".log");
        ASSERT_TRUE(fs::exists(f)) << f;
        // A file rotates once it has reached the size, before the next line goes in.
        EXPECT_GE(fs::file_size(f), 1024u) << f;
        EXPECT_LT(fs::file_size(f), 1024u + 200u) << f;
        EXPECT_TRUE(std::regex_match(ReadLines(f)[0], HeaderRe())) << f;
        files.push_back(f);
    }
    files.push_back(dir / "app.log");
    EXPECT_TRUE(std::regex_match(ReadLines(files.back())[0], HeaderRe()));

    std::vector<std::string> messages = Messages(files);
    ASSERT_EQ(messages.size(), static_cast<size_t>(kLines));
    for (int i = 0; i < kLines; ++i) {
        char want[64];
        snprintf(want, sizeof(want), "seq=%05d padding-padding-padding", i);
        ASSERT_EQ(messages[i], want);
    }
}

TEST(Rotation, ExistingBackupsShiftUpAndTheOldestIsDeleted)
{
    TempDir dir;
    WriteFile(dir / "app.log", std::string(2000, 'L') + "\n");
    WriteFile(dir / "app_1.log", "one\n");
    WriteFile(dir / "app_2.log", "two\n");
    WriteFile(dir / "app_3.log", "three\n");
    std::string path = dir / "app.log";
    Logrid *log = Logrid_Open(path.c_str());
    LogStartParam p{path.c_str(), 1, 3, E_LOG_DEBUG};
    ASSERT_GT(Logrid_StartLog(&p), 0);
    log->TraceOut("M", "F", "f.cpp", 1, E_LOG_INFO,
                  "first");  // appended: the file is checked before it
    log->TraceOut("M", "F", "f.cpp", 1, E_LOG_INFO, "second");  // the size test rotates first

    EXPECT_EQ(Names(dir),
              (std::vector<std::string>{"app.log", "app_1.log", "app_2.log", "app_3.log"}));
    EXPECT_EQ(ReadFile(dir / "app_3.log"), "two\n");
    EXPECT_EQ(ReadFile(dir / "app_2.log"), "one\n");
    std::string oldLive = ReadFile(dir / "app_1.log");
    EXPECT_EQ(oldLive.rfind(std::string(2000, 'L') + "\n", 0), 0u);
    EXPECT_NE(oldLive.find("]first\r\n"), std::string::npos);
    std::vector<std::string> live = ReadLines(dir / "app.log");
    ASSERT_EQ(live.size(), 2u);
    EXPECT_TRUE(std::regex_match(live[0], HeaderRe()));
    EXPECT_NE(live[1].find("]second\r"), std::string::npos);
}

// With backup count 3, one rotation: only the live file and files named exactly stem_N plus
// the live extension move up, and the one numbered 3 is deleted. Files of other extensions or
// spellings keep their names and contents, also with the numbers 1 to 3.
TEST(Rotation, OnlyTheLogsOwnBackupsAreTouched)
{
    struct Case {
        const char *live;
        std::map<std::string, std::string> untouched;  // name -> content
        std::map<std::string, std::string> backups;    // name -> content, before
        std::map<std::string, std::string> after;      // the backups after the rotation
    };
    const std::string live(1100, 'x');
    const Case cases[] = {
        {"app.log",
         {{"app_0.log", "zero"},
          {"app_00.log", "zero digits"},
          {"app_01.log", "leading zero"},
          {"app_x.log", "letter"},
          {"app_.log", "no digits"},
          {"app_4.log", "beyond count"},
          {"zzz_1.app", "somebody else"},
          {"myapp_1.log", "other stem"},
          {"app_1", "no extension"},
          {"app_1.txt", "other extension"},
          {"app_3.db", "other extension at the count"},
          {"app_2.log.gz", "more after the extension"},
          {"app_1.LOG", "extension in other case"},
          {"app_99999999999.log", "huge"}},
         {{"app_1.log", "one"}, {"app_3.log", "three"}},
         {{"app_1.log", live}, {"app_2.log", "one"}}},
        {"applog",
         {{"applog_1.txt", "an extension where the live name has none"},
          {"applog_3.db", "the same at the count"},
          {"applog_1x", "more after the number"},
          {"applog.1", "no underscore"}},
         {{"applog_2", "two"}, {"applog_3", "three"}},
         {{"applog_1", live}, {"applog_3", "two"}}},
    };
    for (const Case &c : cases) {
        TempDir dir;
        for (const auto &files : {c.untouched, c.backups}) {
            for (const auto &[name, text] : files) {
                WriteFile(dir / name, text);
            }
        }
        Logrid *log = StartLog(dir / c.live, E_LOG_DEBUG, 1, 3);
        WriteFile(dir / c.live, live);  // StartLog emptied it
        log->TraceOut("M", "F", "f.cpp", 1, E_LOG_INFO, "opens");
        log->TraceOut("M", "F", "f.cpp", 1, E_LOG_INFO, "rotates");

        std::vector<std::string> want = {c.live};
        for (const auto &files : {c.untouched, c.after}) {
            for (const auto &[name, text] : files) {
                want.push_back(name);
                EXPECT_EQ(ReadFile(dir / name).substr(0, text.size()), text)
                    << c.live << ": " << name;
            }
        }
        std::sort(want.begin(), want.end());
        EXPECT_EQ(Names(dir), want) << c.live;
    }
}

TEST(Rotation, ANameWithoutExtensionRotatesInsteadOfFallingSilent)
{
    TempDir dir;
    Logrid *log = StartLog(dir / "applog", E_LOG_DEBUG, 1, 2);
    const int kLines = 60;  // about 7 KB: more than three files' worth
    for (int i = 0; i < kLines; ++i) {
        log->TraceOut("M", "F", "f.cpp", 1, E_LOG_INFO, "line %03d %s", i,
                      "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxx");
    }
    EXPECT_EQ(Names(dir), (std::vector<std::string>{"applog", "applog_1", "applog_2"}));
    std::vector<std::string> messages =
        Messages({dir / "applog_2", dir / "applog_1", dir / "applog"});
    ASSERT_FALSE(messages.empty());
    // The newest lines are all there, in order, up to the last one written.
    EXPECT_EQ(messages.back(), "line 059 xxxxxxxxxxxxxxxxxxxxxxxxxxxxxx");
    int first = std::stoi(messages.front().substr(5, 3));
    for (size_t i = 0; i < messages.size(); ++i) {
        EXPECT_EQ(std::stoi(messages[i].substr(5, 3)), first + static_cast<int>(i));
    }
}

static void Outputf(int id, int line, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    Logrid_Outputf(id, "M", E_LOG_INFO, "F", "f.cpp", line, format, args);
    va_end(args);
}

// A size of 0 or below would rotate on every line, and one beyond 2,097,151 KB would
// overflow the byte count (4,194,304 KB to 0): neither is taken literally.
TEST(Rotation, SizesOfZeroOrBelowAndSizesBeyondIntAreNotTakenLiterally)
{
    struct Case {
        int kilobytes;
        bool rotates;  // within about 2 KB of lines
    };
    const Case cases[] = {
        {0, false},       {-1, false},      {-2097152, false}, {1, true},
        {2097151, false}, {2097152, false}, {4194304, false},  {INT32_MAX, false},
    };
    for (const Case &c : cases) {
        TempDir dir;
        std::string path = dir / "size.log";
        LogStartParam p{path.c_str(), 0, 5, E_LOG_DEBUG};
        int id = Logrid_StartLog(&p);
        Logrid_SetMaxSizeKB(id, c.kilobytes);
        for (int i = 0; i < 20; ++i) {
            Outputf(id, i, "line %d of about ninety bytes", i);
        }
        EXPECT_EQ(fs::exists(dir / "size_1.log"), c.rotates) << c.kilobytes;
        EXPECT_EQ(Messages({dir / "size_2.log", dir / "size_1.log", dir / "size.log"}).size(), 20u);
        Logrid_CloseLog(id);
    }
}

// The host deleted the log's files, or put an empty folder in the place of the log's folder,
// before the file reached its size: the rotation has nothing to move and starts the file anew.
TEST(Rotation, FilesGoneBeforeTheRotationStartTheFileAnew)
{
    for (bool replaceFolder : {false, true}) {
        SCOPED_TRACE(replaceFolder ? "folder replaced" : "files deleted");
        TempDir dir;
        const std::string folder = dir / "logs";
        ASSERT_TRUE(fs::create_directory(folder));
        const std::string path = folder + "/app.log";
        Logrid *log = StartLog(path, E_LOG_DEBUG, 1, 2);
        for (int i = 0; i < 6; ++i) {  // about 850 bytes
            log->TraceOut("M", "F", "f.cpp", 1, E_LOG_INFO, "before %d %s", i,
                          std::string(60, 'b').c_str());
        }
        if (replaceFolder) {
            fs::remove_all(folder);
            ASSERT_TRUE(fs::create_directory(folder));
        } else {
            ASSERT_TRUE(fs::remove(path));
        }
        const int kAfter = 5;  // past the size once: the rotation comes among these
        for (int i = 0; i < kAfter; ++i) {
            log->TraceOut("M", "F", "f.cpp", 1, E_LOG_INFO, "after %d %s", i,
                          std::string(60, 'a').c_str());
        }
        EXPECT_EQ(Names(folder), std::vector<std::string>{"app.log"});
        const std::vector<std::string> lines = ReadLines(path);
        ASSERT_GE(lines.size(), 2u);
        EXPECT_TRUE(std::regex_match(lines[0], HeaderRe())) << lines[0];
        std::vector<std::string> messages = Messages({path});
        EXPECT_EQ(messages.back(), "after 4 " + std::string(60, 'a'));
    }
}
