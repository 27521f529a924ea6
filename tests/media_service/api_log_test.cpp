// The media API's log switches: the records are written by api_records.py from their field
// lists, the host log function is the capture's; the service log's file, level and size and
// the engine log settings as the switches leave them.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "api_fixture.h"
#include "nuv_test_fifo.h"
#include "nuv_test_file_lock.h"
#include "nuv_test_file_kinds.h"
#include "nuv_test_files.h"

namespace {

using apitest::ApiTest;

// One folder for the file logs of these tests.
const nuvtest::ScratchDir &LogDir()
{
    static nuvtest::ScratchDir dir;
    return dir;
}

const std::string kLongPath(256, 'a');

// The records of these tests by key, written by api_records.py in one run.
const std::map<std::string, std::string> &RecordHex()
{
    static const std::map<std::string, std::string> records = [] {
        const std::string d = LogDir().Path();
        const std::vector<std::pair<std::string, std::string>> wanted = {
            {"log defaults", "tagMEDIA_LOG_SET uiSwitch=1 acLogPath=" + d + " cLogLevel=7"},
            {"log sized",
             "tagMEDIA_LOG_SET uiSwitch=1 acLogPath=" + d + " cLogLevel=2 uiFileSizeKB=10"},
            {"log host", "tagMEDIA_LOG_SET uiSwitch=1 cMode=1"},
            {"log long", "tagMEDIA_LOG_SET uiSwitch=1 acLogPath=" + kLongPath},
            {"log long mode 2", "tagMEDIA_LOG_SET uiSwitch=1 cMode=2 acLogPath=" + kLongPath},
            {"log folder", "tagMEDIA_LOG_SET uiSwitch=1 acLogPath=" + d},
            {"log folder/", "tagMEDIA_LOG_SET uiSwitch=1 acLogPath=" + d + "/"},
            {"log off", "tagMEDIA_LOG_SET uiSwitch=0 cMode=1 acLogPath=" + d},
            {"support level 0",
             "tagMEDIA_SUPPORT_LOG_SET iAudioLogLevel=0 iAudioMaxSize=100 "
             "iAudioTrace=-1 iVideoLogLevel=2 iVideoMaxSize=50"},
            {"support sized",
             "tagMEDIA_SUPPORT_LOG_SET iAudioLogLevel=3 iAudioMaxSize=100 "
             "iAudioTrace=1"},
            {"support long", "tagMEDIA_SUPPORT_LOG_SET acLogPath=" + std::string(256, 'b')},
            {"media", "tagMEDIA_MEDIA_LOG_SET acLogPath=" + d +
                          " iAudioLogLevel=2 iAudioMaxSize=64 cLogLevel=1 uiFileSizeKB=2 "
                          "uiFileNum=4"},
        };
        std::string input;
        for (const auto &row : wanted) {
            input += row.second + "\n";
        }
        int status = -1;
        const std::string out =
            nuvtest::RunCommand("python3 " API_RECORDS_PY " batch --ptr " +
                                    std::to_string(sizeof(void *)) + " <<'END'\n" + input + "END\n",
                                &status);
        EXPECT_EQ(status, 0);
        std::map<std::string, std::string> hex;
        size_t at = 0;
        for (const auto &row : wanted) {
            const size_t end = out.find('\n', at);
            hex[row.first] = out.substr(at, end - at);
            at = end == std::string::npos ? end : end + 1;
        }
        return hex;
    }();
    return records;
}

template <class T>
T ApiRecord(const std::string &key)
{
    const std::string &hex = RecordHex().at(key);
    T record;
    memset(&record, 0, sizeof(record));
    EXPECT_EQ(hex.size(), 2 * sizeof(T)) << key;
    for (size_t i = 0; i + 1 < hex.size() && i / 2 < sizeof(T); i += 2) {
        reinterpret_cast<uint8_t *>(&record)[i / 2] =
            static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16));
    }
    return record;
}

// The files in a folder.
std::vector<std::string> FilesIn(const std::string &folder)
{
    std::vector<std::string> names;
    if (DIR *dir = opendir(folder.c_str())) {
        while (struct dirent *e = readdir(dir)) {
            if (e->d_name[0] != '.') {
                names.push_back(e->d_name);
            }
        }
        closedir(dir);
    }
    return names;
}

void HostLog(unsigned int, const char *, const char *, ...) {}

class ApiLogTest : public ApiTest {
protected:
    void TearDown() override
    {
        tagMEDIA_LOG_SET off = {};
        EXPECT_EQ(MEDIA_SetLog(&off), MEDIA_RET_OK);
        ApiTest::TearDown();
    }
};

TEST_F(ApiLogTest, TheServiceLogSwitchTakesTheRecordsFields)
{
    struct Row {
        const char *what;
        const char *record;
        int result;
        uint32_t sizeKB;  // what the switch keeps (when the result is 0)
        int32_t level;
    } const rows[] = {
        {"defaults kept", "log defaults", 0, 5120, -1},
        {"size in KB as given, level 2", "log sized", 0, 10, 2},
        {"host function mode without a function", "log host", 3, 0, 0},
        {"a path that fills its field", "log long", 3, 0, 0},
        {"and in another file mode", "log long mode 2", 3, 0, 0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        memset(&g_stServiceLogSwitch, 0, sizeof(g_stServiceLogSwitch));
        const auto record = ApiRecord<tagMEDIA_LOG_SET>(row.record);
        ASSERT_EQ(MEDIA_SetLog(&record), row.result);
        if (row.result == 0) {
            EXPECT_EQ(g_stServiceLogSwitch.uiMaxSizeKB, row.sizeKB);
            EXPECT_EQ(g_stServiceLogSwitch.iLevel, row.level);
            EXPECT_EQ(std::string(g_stServiceLogSwitch.acLogDir), LogDir().Path() + "/");
        } else {
            EXPECT_EQ(g_stServiceLogSwitch.uiSwitch, 0u);  // the switch was not reached
        }
    }
}

TEST_F(ApiLogTest, AFolderWithOrWithoutItsSlashHoldsOneLogFile)
{
    for (const char *folder : {"log folder", "log folder/"}) {
        const auto on = ApiRecord<tagMEDIA_LOG_SET>(folder);
        ASSERT_EQ(MEDIA_SetLog(&on), MEDIA_RET_OK);
        EXPECT_NE(GetMediaServiceGlobal()->g_Logrid.load(), nullptr);
        // Switched off with any other contents: the file log is closed.
        const auto off = ApiRecord<tagMEDIA_LOG_SET>("log off");
        ASSERT_EQ(MEDIA_SetLog(&off), MEDIA_RET_OK);
        EXPECT_EQ(GetMediaServiceGlobal()->g_Logrid.load(), nullptr);
    }
    EXPECT_EQ(FilesIn(LogDir().Path()), std::vector<std::string>{"ZEV_Media.log"});
}

TEST_F(ApiLogTest, AHostFunctionWithoutOneKeepsThePreviousSink)
{
    auto host = ApiRecord<tagMEDIA_LOG_SET>("log host");
    host.pfnLogFunc = &HostLog;
    ASSERT_EQ(MEDIA_SetLog(&host), MEDIA_RET_OK);
    host.pfnLogFunc = nullptr;
    EXPECT_EQ(MEDIA_SetLog(&host), MEDIA_RET_NULL_PARAM);
    EXPECT_EQ(GetMediaServiceGlobal()->g_pfnLogOutput.load(), &HostLog);
    EXPECT_EQ(GetMediaServiceGlobal()->g_logMode.load(), 1u);
}

TEST_F(ApiLogTest, TheEngineLogSettingsKeepTheirDefaultsWhereTheRecordSaysSo)
{
    struct Row {
        const char *what;
        const char *record;
        int result;
        tagMEDIA_ZEV_LOG_PARAMS want;  // level, size, trace, video level, video size
    } const rows[] = {
        {"level 0 keeps the audio size, a negative trace is 0",
         "support level 0",
         0,
         {0, 5, 0, 2, 50}},
        {"both above 0 taken", "support sized", 0, {3, 100, 1, 0, 5}},
        {"a path that fills its field", "support long", 3, {}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        memset(&g_ZEVLogParams, 0, sizeof(g_ZEVLogParams));
        const auto record = ApiRecord<tagMEDIA_SUPPORT_LOG_SET>(row.record);
        ASSERT_EQ(MEDIA_SetSupportLog(&record), row.result);
        EXPECT_EQ(memcmp(&g_ZEVLogParams, &row.want, sizeof(row.want)), 0)
            << g_ZEVLogParams.iAudioLogLevel << " " << g_ZEVLogParams.iAudioMaxSize << " "
            << g_ZEVLogParams.iAudioTrace << " " << g_ZEVLogParams.iVideoLogLevel << " "
            << g_ZEVLogParams.iVideoMaxSize;
    }
    EXPECT_EQ(MEDIA_SetSupportLog(nullptr), MEDIA_RET_NULL_PARAM);
}

TEST_F(ApiLogTest, TheMediaLogSetsAFileAndTheEngineLogs)
{
    const auto record = ApiRecord<tagMEDIA_MEDIA_LOG_SET>("media");
    ASSERT_EQ(MEDIA_SetMediaLog(&record), MEDIA_RET_OK);
    EXPECT_EQ(g_stServiceLogSwitch.uiSwitch, 1u);
    EXPECT_EQ(g_stServiceLogSwitch.uiMode, 0u);
    EXPECT_EQ(g_stServiceLogSwitch.uiMaxSizeKB, 2u);
    EXPECT_EQ(g_stServiceLogSwitch.uiFileCount, 4u);
    EXPECT_EQ(g_stServiceLogSwitch.iLevel, 1);
    EXPECT_EQ(g_ZEVLogParams.iAudioLogLevel, 2);
    EXPECT_EQ(g_ZEVLogParams.iAudioMaxSize, 64);
    EXPECT_EQ(FilesIn(LogDir().Path()), std::vector<std::string>{"ZEV_Media.log"});
    EXPECT_EQ(MEDIA_SetMediaLog(nullptr), MEDIA_RET_NULL_PARAM);
}

// A service log file record in `folder`, switched on with everything else given.
tagMEDIA_LOG_SET FileLog(const std::string &folder, uint32_t sizeKB = 0, uint32_t files = 0,
                         uint8_t level = 7)
{
    tagMEDIA_LOG_SET record;
    memset(&record, 0, sizeof(record));
    record.uiSwitch = 1;
    snprintf(record.acLogPath, sizeof(record.acLogPath), "%s", folder.c_str());
    record.cLogLevel = level;
    record.uiFileSizeKB = sizeKB;
    record.uiFileNum = files;
    return record;
}

// uiFileSizeKB is kilobytes: a log of 1 KB with 3 older files rotates at 1 KB, and after many
// lines the folder holds the live file and three older ones of about 1 KB each.
TEST_F(ApiLogTest, AServiceLogOfOneKilobyteRotatesAtOneKilobyte)
{
    nuvtest::ScratchDir folder;
    const tagMEDIA_LOG_SET record = FileLog(folder.Path(), 1, 3, E_LOG_DEBUG);
    ASSERT_EQ(MEDIA_SetLog(&record), MEDIA_RET_OK);
    ASSERT_NE(GetMediaServiceGlobal()->g_Logrid.load(), nullptr);
    // Each switch of the open log writes its lines (trace lines at level 3 among them).
    for (int i = 0; i < 100; ++i) {
        ASSERT_EQ(MEDIA_SetLog(&record), MEDIA_RET_OK);
    }
    std::vector<std::string> files = FilesIn(folder.Path());
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"ZEV_Media.log", "ZEV_Media_1.log",
                                               "ZEV_Media_2.log", "ZEV_Media_3.log"}));
    for (const std::string &name : files) {
        const size_t size = nuvtest::ReadFile(folder / name).size();
        EXPECT_GT(size, 0u) << name;
        EXPECT_LE(size, 2048u) << name;  // 1 KB and the line that crossed it
    }
}

// Another program's lock on the service log file: a reader of another user holding a read lock
// while the service logs, and a writer holding a write lock when MEDIA_SetLog opens the file.
// Eight threads log into the service log and the host polls MEDIA_GetRecvRtpNum for a session
// that does not exist (each poll writes a line) meanwhile: no call waits for the lock, which a
// writer waiting for it had held for the whole hold of 1.5 s, and every line of the eight
// threads is in the file, once.
TEST_F(ApiLogTest, AnotherProgramsLockOnTheLogFileHoldsUpNoCall)
{
    constexpr int kHoldMs = 1500, kThreads = 8, kMostLines = 5000;
    constexpr long kCallBoundMs = 1000;
    const _MediaInit init = svctest::MakeInit(1, 0);
    ASSERT_EQ(MEDIA_Init(&init), MEDIA_RET_OK);
    for (const bool openUnderLock : {false, true}) {
        SCOPED_TRACE(openUnderLock ? "a write lock when the switch opens the file"
                                   : "a read lock while the service logs");
        nuvtest::ScratchDir folder;
        const std::string path = folder / "ZEV_Media.log";
        ASSERT_EQ(chmod(folder.Path().c_str(), 0755), 0);  // the reader may be another user
        nuvtest::WriteFile(path, "");
        ASSERT_EQ(chmod(path.c_str(), 0644), 0);
        const tagMEDIA_LOG_SET record = FileLog(folder.Path(), 1024 * 1024, 1, E_LOG_DEBUG);
        if (!openUnderLock) {
            ASSERT_EQ(MEDIA_SetLog(&record), MEDIA_RET_OK);
        }
        nuvtest::FileLockHolder holder(
            path,
            openUnderLock ? nuvtest::FileLockHolder::kWriter : nuvtest::FileLockHolder::kReader,
            kHoldMs);
        ASSERT_TRUE(holder.Held());
        const auto opening = std::chrono::steady_clock::now();
        if (openUnderLock) {
            ASSERT_EQ(MEDIA_SetLog(&record), MEDIA_RET_OK);
        }
        const long openMs = static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                  std::chrono::steady_clock::now() - opening)
                                                  .count());
        Logrid *log = GetMediaServiceGlobal()->g_Logrid.load();
        ASSERT_NE(log, nullptr);
        std::vector<int> logged(kThreads, 0);
        nuvtest::TimedCalls calls(kThreads + 1, [&](int t, int n) {
            if (t == kThreads) {
                unsigned long audio = 0, video = 0;
                EXPECT_NE(MEDIA_GetRecvRtpNum(0xFFFFFFF0u, &audio, &video), MEDIA_RET_OK);
            } else {
                log->TraceOut("Host", "Fn", "lock.cpp", 1, E_LOG_INFO, "lock t%d n%d", t, n);
                logged[t] = n + 1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));  // pace, not a wait
            return n + 1 < kMostLines;
        });
        EXPECT_TRUE(holder.Gone());
        EXPECT_LT(calls.Stop(), kCallBoundMs);
        EXPECT_LT(openMs, kCallBoundMs);
        tagMEDIA_LOG_SET off = {};
        ASSERT_EQ(MEDIA_SetLog(&off), MEDIA_RET_OK);

        std::map<std::pair<int, int>, int> seen;
        std::istringstream lines(nuvtest::ReadFile(path));
        for (std::string line; std::getline(lines, line);) {
            int t = -1, n = -1;
            const size_t at = line.find("]lock t");
            if (at != std::string::npos &&
                sscanf(line.c_str() + at, "]lock t%d n%d", &t, &n) == 2) {
                ++seen[{t, n}];
            }
            EXPECT_NE(line, "\r") << "an empty line";
            EXPECT_EQ(line.find("lines dropped"), std::string::npos) << line;
        }
        size_t expected = 0;
        for (int t = 0; t < kThreads; ++t) {
            for (int n = 0; n < logged[t]; ++n) {
                const auto it = seen.find({t, n});
                EXPECT_TRUE(it != seen.end() && it->second == 1) << "t" << t << " n" << n;
            }
            expected += static_cast<size_t>(logged[t]);
        }
        EXPECT_EQ(seen.size(), expected);
        EXPECT_GT(expected, static_cast<size_t>(kThreads)) << "the threads hardly logged";
    }
}

// A service log file that cannot be written refuses the switch (1) and leaves the service
// without a file log, at once: a pipe nobody reads (whose lines would have held every log line
// of the process once it filled), a device, a folder in the file's place, a file in the
// folder's, a folder that cannot be written, and a path the file logger cannot hold (it would
// have gone to its fallback file under the working folder).
TEST_F(ApiLogTest, AServiceLogFileThatCannotBeWrittenRefusesTheSwitch)
{
    nuvtest::ScratchDir scratch;
    struct Row {
        const char *what;
        std::function<std::string(const std::string &)> make;  // the folder to log in
    };
    const auto kind = [](nuvtest::FileKind k) {
        return [k](const std::string &dir) {
            EXPECT_EQ(mkdir(dir.c_str(), 0700), 0);
            EXPECT_TRUE(nuvtest::MakeFileKind(dir + "/ZEV_Media.log", k));
            return dir;
        };
    };
    std::unique_ptr<nuvtest::UnwritableFolder> unwritable;
    const Row rows[] = {
        {"a pipe", kind(nuvtest::FileKind::kPipe)},
        {"a device", kind(nuvtest::FileKind::kDevice)},
        {"a folder", kind(nuvtest::FileKind::kFolder)},
        {"a file as the folder",
         [](const std::string &dir) {
             nuvtest::WriteFile(dir, "x");
             return dir;
         }},
        {"a folder that cannot be written",
         [&](const std::string &dir) {
             unwritable = std::make_unique<nuvtest::UnwritableFolder>(dir);
             return dir;
         }},
        {"a path too long for the logger",
         [](const std::string &dir) { return dir + "/" + std::string(250 - dir.size(), 'd'); }},
    };
    int n = 0;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        const std::string folder = row.make(scratch / ("f" + std::to_string(n++)));
        ASSERT_LT(folder.size(), sizeof(tagMEDIA_LOG_SET::acLogPath));
        const tagMEDIA_LOG_SET record = FileLog(folder);
        auto set =
            std::make_unique<nuvtest::CallOnThread>([record] { return MEDIA_SetLog(&record); });
        ASSERT_TRUE(set->Wait(nuvtest::kBoundMs)) << "the switch waits on the file";
        EXPECT_EQ(set->Result(), MEDIA_RET_FAIL);
        EXPECT_EQ(GetMediaServiceGlobal()->g_Logrid.load(), nullptr);
        EXPECT_EQ(nuvtest::DescriptorsOpenOn(folder + "/ZEV_Media.log"), 0);
        // Off again, so that the next row meets no open logger (which would keep its file).
        const tagMEDIA_LOG_SET off = {};
        EXPECT_EQ(MEDIA_SetLog(&off), MEDIA_RET_OK);
        unwritable.reset();
    }
    // A folder that can be written takes the log again.
    const tagMEDIA_LOG_SET record = FileLog(scratch / "fine");
    EXPECT_EQ(MEDIA_SetLog(&record), MEDIA_RET_OK);
    EXPECT_NE(GetMediaServiceGlobal()->g_Logrid.load(), nullptr);
}

// The record module's layout is the header's: each field read back where the C++ wrote it.
TEST(ApiRecords, TheHeadersLayoutIsTheFieldListsLayout)
{
    tagMEDIA_MEDIA_LOG_SET record;
    memset(&record, 0, sizeof(record));
    strcpy(record.acLogPath, "/x");
    record.iAudioLogLevel = 1;
    record.iAudioMaxSize = 2;
    record.iAudioTrace = -3;
    record.iVideoLogLevel = 4;
    record.iVideoMaxSize = 5;
    record.cLogLevel = 6;
    record.uiFileSizeKB = 7;
    record.uiFileNum = 8;
    std::string hex;
    char byte[3];
    for (size_t i = 0; i < sizeof(record); ++i) {
        snprintf(byte, sizeof(byte), "%02x", reinterpret_cast<const uint8_t *>(&record)[i]);
        hex += byte;
    }
    int status = -1;
    const std::string out =
        nuvtest::RunCommand("python3 " API_RECORDS_PY " read tagMEDIA_MEDIA_LOG_SET --ptr " +
                                std::to_string(sizeof(void *)) + " " + hex,
                            &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(out,
              "acLogPath=/x\niAudioLogLevel=1\niAudioMaxSize=2\niAudioTrace=-3\niVideoLogLevel=4\n"
              "iVideoMaxSize=5\naucReserved=000000000000000000000000\ncLogLevel=6\n"
              "uiFileSizeKB=7\nuiFileNum=8\n");
}

}  // namespace
